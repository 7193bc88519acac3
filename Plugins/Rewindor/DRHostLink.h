// What the recorder's core asks of the host beyond host-api: reporting a
// message to the host, and the few project services the recorded sections
// and catalogues replay into. The stand-in host and the plug-in object bind
// these; tests give their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZqPluginCore/ZqBase.h"

// The host's message report (kind 9 is an error); safe from any thread.
using DRReportMessageProc = std::function<void(int aKind, const std::string& aText)>;
// Replaces the report; an empty one restores the default, which writes to
// standard error.
void DRSetReportMessage(DRReportMessageProc aProc);
void DRReportMessage(int aKind, const std::string& aText);
constexpr int DRReportKindError = 9;

// The project's contexts, counted from 1, and the main form's switch.
struct DRHostContexts {
  virtual ~DRHostContexts() = default;
  virtual int32_t GetContextCount() = 0;
  virtual TGUID GetContextGUID(int32_t aIndex) = 0;
  virtual void SetCurrentContext(int32_t aIndex) = 0;
};

// The host's visual options by number.
struct DRHostVisualOptions {
  virtual ~DRHostVisualOptions() = default;
  virtual bool GetOption(int32_t aOption) = 0;
  virtual void SetOption(int32_t aOption, bool aValue) = 0;
};

// The project's 3D models and FBX scenes, counted from 1, as the resource
// catalogue binds to them.
struct DRHostModelLists {
  virtual ~DRHostModelLists() = default;
  virtual int32_t GetThreeDeeModelCount() = 0;
  virtual void* GetThreeDeeModel(int32_t aIndex) = 0;
  virtual TGUID GetThreeDeeModelGUID(int32_t aIndex) = 0;
  virtual int32_t GetFBXSceneCount() = 0;
  virtual void* GetFBXScene(int32_t aIndex) = 0;
  virtual TGUID GetFBXSceneGUID(int32_t aIndex) = 0;
};

// A host model resource offered to the catalogue.
struct DRHostModelResource {
  void* Object = nullptr;
  bool IsThreeDeeStudio = false;
  TGUID GUID;
  std::string Name;
};

// The weather and wiper settings as a recording keeps them.
struct DRWeatherSetting {
  bool rain = false;
  double heaviness = 0;
  float flakeSize = 0;
  float noiseSize = 0;
  float thickness = 0;
  bool drawSnowParicles = false;
  bool useSnowTexture = false;
  uint8_t wiperStatus = 0;  // the host's WiperStatusType
  friend bool operator==(const DRWeatherSetting&, const DRWeatherSetting&) = default;
};

struct DRWiperSetting {
  float customWiperSpeed = 0;
  float wiperMaxAngle = 0;
  float wiperOrigin_x = 0;
  float wiperOrigin_y = 0;
  float customWiperIntervalRatio = 0;
  float wiperOuterLengthRatio = 0;
  float wiperInnerLengthRatio = 0;
  float wiperAlphaRatio = 0;
  bool wiperDrawTwo = false;
  float wiperDistance = 0;
  uint8_t wiperShape = 0;  // the host's WiperShapeType
  float wiperVerticalAngle = 0;
  float wiperDistanceFromEye = 0;
  friend bool operator==(const DRWiperSetting&, const DRWiperSetting&) = default;
};

// The project's weather object.
struct DRHostWeather {
  virtual ~DRHostWeather() = default;
  virtual void GetSettings(DRWeatherSetting& aWeather, DRWiperSetting& aWiper) = 0;
  // Applies every field, in record order.
  virtual void SetSettings(const DRWeatherSetting& aWeather, const DRWiperSetting& aWiper) = 0;
  virtual void SetWipersStatus(uint8_t aStatus) = 0;
};
