// What the drive recorder asks of other plug-ins (per-frame data they hand
// it while recording and take back on replay, a clock of their own) and
// what it offers them: the replayed driven car.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Vcl/VclTypes.h"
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

// The recorder's replay camera and followed car, as other plug-ins see
// them: the same members, in the same order, as the recorder's own.
enum class ZqDRCameraViewType : uint8_t { _cvFix, _cvCockpit, _cvRearView, _cvSatelliteView };
enum class ZqDRFollowCarType : uint8_t { _fcDrivingCar, _fcSpecifiedID };

struct IZqContext;

// The recorder and player, for the host and other plug-ins. Handlers are
// registered and removed by their owner.
struct ZQ_API IZqRewindor : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A5A609F6-A0AA-499E-807C-6D32D3B5172F}");
  using StateChangeMethod = std::function<void()>;

  virtual TObject* GetSelf() = 0;
  // The recorder's state: 0 stopped, 1 recording, 2 recording with the
  // drive, 3 recording paused, 4 playing, 5 playing paused.
  virtual uint8_t GetState() = 0;
  virtual double GetTotalTimes() = 0;
  virtual double GetCurrentTime() = 0;
  virtual double GetReplaySpeedFactor() = 0;
  virtual void SetReplaySpeedFactor(double factor) = 0;
  // True when the toolbar's speed field does not have the keyboard focus.
  virtual bool GetExited() = 0;
  virtual ZqDRCameraViewType GetCameraView() = 0;
  virtual void SetCameraView(ZqDRCameraViewType view) = 0;
  virtual ZqDRFollowCarType GetFollowCarType() = 0;
  virtual void SetFollowCarType(ZqDRFollowCarType type) = 0;
  virtual int32_t GetFollowCarID() = 0;
  virtual void SetFollowCarID(int32_t id) = 0;
  virtual IZqRewindorDrivingCar* GetDrivingCar() = 0;
  // The main window's camera distance; 0 without a main window.
  virtual void SetSpinDistance(double distance) = 0;
  virtual double GetSpinDistance() = 0;
  virtual void SetSpinYaw(double yaw) = 0;
  virtual double GetSpinYaw() = 0;
  virtual void SetSpinPitch(double pitch) = 0;
  virtual double GetSpinPitch() = 0;
  virtual bool GetUseChapterEvent() = 0;
  virtual void SetUseChapterEvent(bool use) = 0;
  virtual IZqRewindorCustomTimer* GetCustomTimer() = 0;
  // nullptr removes the timer.
  virtual void SetCustomTimer(IZqRewindorCustomTimer* timer) = 0;
  virtual double GetTimeOffset() = 0;
  // The cursor's screen position while the toolbar shows: leaving the
  // toolbar gives the keys back to the 3D view.
  virtual void LoseFocus(TPoint mousePoint) = 0;
  virtual void ResizeToolbar() = 0;
  virtual void Rec() = 0;
  virtual void RecInSyncWithDriving() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void Abort() = 0;
  virtual void Replay() = 0;
  virtual void Jump(double time) = 0;
  virtual void BeginJump() = 0;
  virtual void EndJump() = 0;
  virtual void RecRestart() = 0;
  virtual void ClearReplayData() = 0;
  virtual void ChangeContext(IZqContext* context) = 0;
  virtual bool LoadFromFile(const std::string& fileName) = 0;
  virtual bool SaveToFile(const std::string& fileName) = 0;
  virtual void RegisterStateChangeHandler(const void* owner, StateChangeMethod method) = 0;
  virtual void UnRegisterStateChangeHandler(const void* owner) = 0;
  // The chapter names, in the order made.
  virtual void ParseChapterList(std::vector<std::string>& names) = 0;
  virtual void ReplayByChapter(const std::string& name) = 0;
  virtual void ClearChapterList() = 0;
  virtual void RegisterBlobObject(IZqRewindorBlobObject* object, int32_t id) = 0;
  virtual void UnRegisterBlobObject(int32_t id) = 0;
};
