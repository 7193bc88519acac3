// The host's cars and the user's driver, as plug-ins see them.
//
// A car's position is its model's origin, the front axle. Steering runs from
// -1 to 1, right positive; throttle, brake, clutch and park brake from 0 to
// 1 (the host clamps them). GetSpeed is km/h, negative in reverse.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqObject.h"

struct IZqCarInstance;
struct IZqRoad;

// Before the car's physics; raising the flag hands the step to the
// physics-override callback.
using TZqBeforePhysicsCallback = std::function<void(IZqCarInstance* car, bool& overridePhysics, double dt)>;
// In place of the car's physics: it sets pose, speed and engine speed.
using TZqPhysicsOverrideCallback = std::function<void(IZqCarInstance* car, double dt)>;
using TZqAfterPhysicsCallback = std::function<void(IZqCarInstance* car, double dt)>;
// The driver's inputs in, what the car applies out.
using TZqDriveInputCallback =
    std::function<void(double dt, double& throttle, double& brake, double& steering, double& clutch)>;
using TZqBeforeDestroyHandler = std::function<void(IZqDBObject* object)>;

// What a car's automatic gearbox shows.
namespace ZqCarGear {
constexpr int Reverse = 1;
constexpr int Neutral = 2;
constexpr int Drive = 3;
constexpr int Second = 4;
}  // namespace ZqCarGear

struct ZQ_API IZqCarInstance : virtual IZqMovingObjectInstance {
  static constexpr TGUID IID = TGUID::Parse("{3D9F6B21-7C4E-4A58-9E13-B2A0C5D8F746}");

  // ---- pose and motion
  TPoint3D GetDirectionVector() {
    double a = GetYawAngle();
    return {std::sin(a), 0, std::cos(a)};
  }
  virtual double GetSpeed() = 0;  // km/h
  virtual double GetSpeedMetresPerSecond() = 0;
  double GetSpeedMS() { return GetSpeedMetresPerSecond(); }
  double GetSpeedMPS() { return GetSpeedMetresPerSecond(); }
  virtual void SetSpeedMS(double speed) = 0;
  virtual double GetEngineRPM() = 0;
  double GetRPM() { return GetEngineRPM(); }
  virtual void SetEngineRPM(double rpm) = 0;
  void SetRPM(double rpm) { SetEngineRPM(rpm); }
  virtual double GetWheelBase() = 0;
  // Wheels from 0: front left, front right, rear left, rear right; the
  // origin for any other index.
  virtual TPoint3D GetWheelPosition(int index) = 0;
  virtual double GetDistanceTravelled() = 0;
  virtual double GetAcceleration() = 0;  // m/s², along the heading

  // ---- inputs: what the driver gives, and what the car applied last step
  virtual double GetSteering() = 0;
  virtual double GetThrottle() = 0;
  virtual double GetBrake() = 0;
  virtual double GetClutch() = 0;
  virtual double GetParkBrake() = 0;
  virtual void SetSteering(double value) = 0;
  virtual void SetThrottle(double value) = 0;
  virtual void SetBrake(double value) = 0;
  virtual void SetClutch(double value) = 0;
  virtual void SetParkBrake(double value) = 0;
  virtual double GetAppliedSteering() = 0;
  virtual double GetAppliedThrottle() = 0;
  virtual double GetAppliedBrake() = 0;
  virtual double GetAppliedClutch() = 0;
  virtual void SetAppliedSteering(double value) = 0;
  virtual void SetAppliedThrottle(double value) = 0;
  virtual void SetAppliedBrake(double value) = 0;
  virtual void SetAppliedClutch(double value) = 0;

  // ZqCarGear.
  virtual int GetAutoGearBoxStatus() = 0;
  virtual bool GetHeadLight() = 0;
  virtual void SetHeadLight(bool on) = 0;
  virtual IZqThreeDeeStudio* GetModel() = 0;
  virtual void SetVehicleModel(IZqThreeDeeStudio* model) = 0;
  // Traffic drives it.
  virtual bool IsAutoDriven() = 0;
  // The user drives it.
  virtual bool IsDriven() = 0;
  virtual void SetTrafficFlag(bool traffic) = 0;
  virtual void SetControlKind(int kind) = 0;
  virtual int GetControlKind() = 0;

  // ---- values a replay sets, shown until the car's physics next runs
  virtual void SetSpeedLimit(double kmh) = 0;
  virtual void SetLaneNumber(int lane) = 0;
  virtual void SetLaneWidth(double width) = 0;
  virtual void SetLaneCurvature(double curvature) = 0;
  virtual void SetLaneDirection(const TPoint3D& direction) = 0;
  virtual void SetTransmissionState(int state) = 0;
  virtual void SetWiperStatus(int status) = 0;
  // Puts the car at a place and finds its road within that many metres.
  virtual void UpdateRoadPosition(const TPoint3D& position, double searchRadius) = 0;

  // ---- callbacks; an empty function clears
  virtual void SetBeforePhysicsCallback(TZqBeforePhysicsCallback callback) = 0;
  void SetBeforeDoPhysics(TZqBeforePhysicsCallback callback) { SetBeforePhysicsCallback(std::move(callback)); }
  void SetBeforePhysicsHandler(TZqBeforePhysicsCallback callback) { SetBeforePhysicsCallback(std::move(callback)); }
  virtual void SetPhysicsOverrideCallback(TZqPhysicsOverrideCallback callback) = 0;
  void SetPhysicsOverrideHandler(TZqPhysicsOverrideCallback callback) {
    SetPhysicsOverrideCallback(std::move(callback));
  }
  virtual void SetAfterDoPhysics(TZqAfterPhysicsCallback callback) = 0;
  void SetAfterPhysicsHandler(TZqAfterPhysicsCallback callback) { SetAfterDoPhysics(std::move(callback)); }
  virtual void SetCalculateDriveInput(TZqDriveInputCallback callback) = 0;
  // Called as the car goes; by owner, as destroy callbacks.
  virtual void AddBeforeDestroyHandler(const void* owner, TZqBeforeDestroyHandler handler) = 0;
  virtual void RemoveBeforeDestroyHandler(const void* owner) = 0;
};

// The automatic gearbox as the driver sets it.
namespace ZqDriverGear {
constexpr int Park = 2;
constexpr int Reverse = 4;
constexpr int Neutral = 8;
constexpr int Drive = 16;
constexpr int Second = 32;
constexpr int Low = 64;
}  // namespace ZqDriverGear

// Manual gears 1 to 5, then these.
constexpr int ZQ_MANUAL_NEUTRAL = 6;
constexpr int ZQ_MANUAL_REVERSE = 7;

// The user's joystick: buttons from 1, raising events 62 and 63.
struct ZQ_API IZqJoystickInput : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5C2E8A07-F4B1-4D63-9E28-A7D0B3C6F195}");
  virtual void PressButton(int button) = 0;
  virtual void ReleaseButton(int button) = 0;
  virtual bool IsButtonDown(int button) = 0;
};

constexpr int ZQ_DRIVER_MODE_NONE = 0;
constexpr int ZQ_DRIVER_MODE_DRIVING = 3;

// The user at the wheel. Inputs are clamped; the car takes them each step.
struct ZQ_API IZqMainDriver : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A0E5C37B-4D1F-4B92-8C6A-19F7E2D4B053}");
  // The car the user drives; nullptr while nobody drives.
  virtual IZqCarInstance* GetCar() = 0;
  virtual int GetDriverMode() = 0;
  virtual double GetSteering() = 0;
  virtual double GetThrottle() = 0;
  virtual double GetBrake() = 0;
  virtual double GetClutch() = 0;
  virtual double GetParkBrake() = 0;
  virtual void SetSteering(double value) = 0;
  virtual void SetThrottle(double value) = 0;
  virtual void SetBrake(double value) = 0;
  virtual void SetClutch(double value) = 0;
  virtual void SetParkBrake(double value) = 0;
  // ZqDriverGear; other values raise EZqError.
  virtual void SetAutoGearBoxStatus(int status) = 0;
  virtual int GetAutoGearBoxStatus() = 0;
  // 1 to 5, ZQ_MANUAL_NEUTRAL, ZQ_MANUAL_REVERSE; used while the gears are
  // under external control.
  virtual void SetManualGear(int gear) = 0;
  virtual int GetManualGear() = 0;
  virtual void SetExternalGearControl(bool external) = 0;
  virtual bool GetExternalGearControl() = 0;
  // A plug-in gives the inputs; the host's own devices stay out.
  virtual void MarkDriverInputActive() = 0;
  virtual void MarkDriverInputInactive() = 0;
  virtual bool IsDriverInputActive() = 0;
  virtual void SetLights(uint32_t lights) = 0;
  virtual void SwapSeats() = 0;
  virtual void SetEngineOn() = 0;
  virtual void SetEngineOff() = 0;
  virtual bool IsEngineOn() = 0;
  virtual IZqJoystickInput* GetJoystickInput() = 0;
};

// A drive description, as the main form's SetViewMode takes it and event
// 59 delivers it.
struct ZQ_API DriverDataType {
  uint8_t Kind = 0;
  const void* Road = nullptr;  // GetSelf of the road to drive on
  int32_t Lane = 1;            // from 1 at the right edge
  int32_t Index = 0;
  int64_t Reserved = 0;
  double Distance = 0;  // metres along the lane
  uint8_t DriveForwards = 1;
  uint8_t Flag1 = 0;
  uint8_t Flag2 = 0;
  IZqModelResource* CarModel = nullptr;
  IZqObject* Object = nullptr;
  uint8_t Last = 0;

  void Initialize() { *this = DriverDataType(); }
};
