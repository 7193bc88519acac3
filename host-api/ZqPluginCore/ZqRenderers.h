// The host's renderer settings: the setting object a renderer names, the
// header of the chunks renderers append to the host's setting stream, and
// the frame the renderer-settings dialog shows for a renderer.
#pragma once

#include <cstdint>

#include "Vcl/Classes.h"
#include "Vcl/Forms.h"
#include "ZqPluginBase/ZqLittleEndian.h"
#include "ZqPluginCore/ZqBase.h"

// The tag of a renderer's chunk: 16 single-byte characters, no terminator.
struct RendererSettingHeaderIDType {
  char id[16] = {};
  friend bool operator==(const RendererSettingHeaderIDType&, const RendererSettingHeaderIDType&) = default;
};

// The 24 bytes in front of each chunk: its whole size (header included),
// its tag and its version, little-endian.
struct RendererSettingHeaderType {
  static constexpr int64_t SIZE = 24;
  int32_t dataSize = 0;
  RendererSettingHeaderIDType dataID;
  int32_t dataVersion = 0;

  void ToBytes(uint8_t* aBytes) const {
    ZqPutLE<int32_t>(aBytes, dataSize);
    for (int i = 0; i < 16; ++i) aBytes[4 + i] = static_cast<uint8_t>(dataID.id[i]);
    ZqPutLE<int32_t>(aBytes + 20, dataVersion);
  }
  static RendererSettingHeaderType FromBytes(const uint8_t* aBytes) {
    RendererSettingHeaderType h;
    h.dataSize = ZqGetLE<int32_t>(aBytes);
    for (int i = 0; i < 16; ++i) h.dataID.id[i] = static_cast<char>(aBytes[4 + i]);
    h.dataVersion = ZqGetLE<int32_t>(aBytes + 20);
    return h;
  }
};

// A renderer's setting. The host's own data is a 4-byte version; renderers
// append their chunks behind it.
class ZQ_API CustomRendererSettingClass : public TObject {
 public:
  static constexpr int32_t BASE_VERSION = 1;

  virtual void SaveToStream(TStream& aStream) {
    uint8_t bytes[4];
    ZqPutLE<int32_t>(bytes, p_baseVersion);
    if (aStream.Write(bytes, 4) != 4) throw EZqError("The stream took only part of a renderer setting");
  }
  // A stream too short for the version keeps it and leaves the position.
  virtual void LoadFromStream(TStream& aStream) {
    const int64_t start = aStream.GetPosition();
    uint8_t bytes[4];
    if (aStream.GetSize() - start < 4) return;
    aStream.Read(bytes, 4);
    p_baseVersion = ZqGetLE<int32_t>(bytes);
  }
  virtual void Assign(const CustomRendererSettingClass& aSource) { p_baseVersion = aSource.p_baseVersion; }
  virtual void Initialize() {}

  int32_t GetBaseVersion() const { return p_baseVersion; }

 private:
  int32_t p_baseVersion = BASE_VERSION;
};

// The page of a renderer in the host's renderer-settings dialog. The host
// hands it either a live setting or the setting's memory stream.
class ZQ_API TFrameRendererSetting : public TFrame {
 public:
  explicit TFrameRendererSetting(TComponent* aOwner) : TFrame(aOwner) {}

  virtual void SetSettingStream(TMemoryStream* aStream) = 0;
  virtual TMemoryStream* GetSettingStream() = 0;
  // Shows the setting in the controls.
  void UpdateEditors() { DoUpdateEditors(); }

 protected:
  virtual void DoUpdateEditors() = 0;
};
