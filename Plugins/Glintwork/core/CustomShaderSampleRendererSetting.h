// The sample renderer's setting: shader reloading, the output the shader
// produces, its value range and the shader folder, kept as a versioned chunk
// behind the host's own data in the renderer-setting stream.
#pragma once

#include <cstdint>
#include <string>

#include "ZqPluginCore/ZqRenderers.h"

struct CustomShaderSampleRendererSettingDataType {
  bool reloadShader = false;
  // Bytes 1 to 3 of the record in the chunk: zero here, kept as read.
  uint8_t padding[3] = {};
  int32_t outputType = 0;
  float maxValue = 10.0f;
  float minValue = 0.0f;
};

class CustomShaderSampleRendererSettingClass : public CustomRendererSettingClass {
 public:
  static constexpr int32_t DATA_VERSION = 10100;
  // Chunks older than this hold the record only.
  static constexpr int32_t FOLDER_VERSION = 10100;
  static constexpr int64_t RECORD_SIZE = 16;
  // Header, record and the count of an empty folder.
  static constexpr int64_t EMPTY_CHUNK_SIZE = RendererSettingHeaderType::SIZE + RECORD_SIZE + 2;
  static const RendererSettingHeaderIDType DATA_ID;

  void AfterConstruction() override;
  void SaveToStream(TStream& aStream) override;
  // Fewer than 25 bytes behind the host's data, or a chunk of another tag,
  // keep the values. A chunk of this tag whose size or folder does not fit
  // the stream is not read: the values stay, EZqError says why.
  void LoadFromStream(TStream& aStream) override;
  // Takes the record of another setting of this class; the folder stays.
  void Assign(const CustomRendererSettingClass& aSource) override;

  bool GetReloadShader() const { return p_settingDatas.reloadShader; }
  void SetReloadShader(bool aValue) { p_settingDatas.reloadShader = aValue; }
  int32_t GetOutputType() const { return p_settingDatas.outputType; }
  void SetOutputType(int32_t aValue) { p_settingDatas.outputType = aValue; }
  float GetMaxValue() const { return p_settingDatas.maxValue; }
  void SetMaxValue(float aValue) { p_settingDatas.maxValue = aValue; }
  float GetMinValue() const { return p_settingDatas.minValue; }
  void SetMinValue(float aValue) { p_settingDatas.minValue = aValue; }
  const CustomShaderSampleRendererSettingDataType& GetSettingDatas() const { return p_settingDatas; }

  CustomShaderSampleRendererSettingDataType p_settingDatas;
  // Empty: the default folder; relative: to the executable's folder.
  std::string p_shaderDir;
};
