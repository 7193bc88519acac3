// What the drive recorder asks of other plug-ins: per-frame data they hand
// it while recording and take back on replay, and a clock of their own.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqRewindorBlobObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{4E8B2D17-9A3C-4F60-B5E1-7C0D92A6F3B8}");
  // The provider's data for the frame being recorded; the recorder copies
  // the bytes at once. Size 0 is no data.
  virtual void GetFrameData(int32_t& id, int32_t& size, const void*& data) = 0;
  // Replayed data; the bytes are valid for the duration of the call.
  virtual void SetFrameData(int32_t id, int32_t size, const void* data) = 0;
};

struct ZQ_API IZqRewindorCustomTimer : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A3F60C5E-2B7D-4198-8E4A-D51C3F9B0672}");
  virtual double GetRecordingTime() = 0;
  virtual double GetReplayTime() = 0;
  // Whether GetReplayTime already counts the replay's offset.
  virtual bool GetReplayTimeIncludesOffset() = 0;
};
