// What the drive recorder asks of other plug-ins (per-frame data they hand
// it while recording and take back on replay, a clock of their own) and
// what it offers them: the replayed driven car.
#pragma once

#include <cstdint>

#include "ZqCore/ZqTypes.h"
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

struct IZqMovingObjectInstance;

// The driven car of the replayed frame: its host object and the driver's
// inputs as recorded. Every value is zero (none) while no recorded driven
// car is replayed.
struct ZQ_API IZqRewindorDrivingCar : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{6D74AC3F-29BD-411D-8773-99CBED200242}");
  virtual IZqMovingObjectInstance* GetInstance() = 0;
  virtual double GetSteering() = 0;
  virtual double GetThrottle() = 0;
  virtual double GetBrake() = 0;
  virtual uint32_t GetLightState() = 0;
  virtual int32_t GetGear() = 0;
  virtual bool GetSimAutoGear() = 0;
  virtual GLPointType GetAcceleration() = 0;
  virtual double GetSpeed() = 0;
  // The replay time of the frame.
  virtual double GetTime() = 0;
  virtual double GetDistance() = 0;
  virtual bool GetSeatBelt() = 0;
  virtual uint8_t GetLightStatus() = 0;
  virtual bool GetHandBrake() = 0;
  virtual uint8_t GetKeyStatus() = 0;
  virtual uint8_t GetWiperStatus() = 0;
};
