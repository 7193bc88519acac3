// The host's cars and the user's driver, as plug-ins see them.
//
// A car's position is its model's origin, the front axle. Steering runs from
// -1 to 1, right positive; throttle, brake, clutch and park brake from 0 to
// 1 (the host clamps them). GetSpeed is km/h, negative in reverse.
// A car's own axes: x to its left, y up, z forward. Rotation vectors are
// (yaw, pitch, roll), the yaw positive turning left.
#pragma once

#include <cmath>
#include <cstddef>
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

// The host's raw record of a car, 320 bytes: what its logs keep of it and
// what a dynamics model hands back each step. Bytes not named here belong
// to whoever set the record and are kept as given.
struct ZQ_API VehicleLogInputType {
  uint8_t Reserved0[32]{};
  double Distance = 0;            // 32: metres travelled
  double Speed = 0;               // 40: m/s
  GLPointType Velocity;           // 48: the unit direction times the speed
  TPoint3S LinearAcceleration;    // 64: car axes, m/s²
  uint8_t Reserved76[4]{};
  TPoint3S AngularAcceleration;   // 80: (yaw, pitch, roll), rad/s²
  uint8_t Reserved92[4]{};
  TPoint3S AngularVelocity;       // 96: (yaw, pitch, roll), rad/s
  uint8_t Reserved108[36]{};
  int32_t Gear = 0;               // 144
  uint8_t Reserved148[4]{};
  double Steering = 0, Throttle = 0, Brake = 0, Clutch = 0;  // 152 to 176: the driver's inputs
  double StateValue = 0;          // 184
  double WheelBase = 0;           // 192
  uint8_t Reserved200[120]{};

  void Initialize() { *this = VehicleLogInputType{}; }
};
static_assert(sizeof(VehicleLogInputType) == 320);
static_assert(offsetof(VehicleLogInputType, Velocity) == 48 && offsetof(VehicleLogInputType, AngularVelocity) == 96 &&
              offsetof(VehicleLogInputType, Gear) == 144 && offsetof(VehicleLogInputType, Steering) == 152 &&
              offsetof(VehicleLogInputType, WheelBase) == 192);
using CarDynamicsStateType = VehicleLogInputType;

// Wiper positions of a car.
namespace ZqWiper {
constexpr int Off = 0;
constexpr int Low = 1;
constexpr int High = 2;
}  // namespace ZqWiper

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
  // Two stored unit vectors, y the climb. Setting the heading or the pitch
  // angle, and each step of the host's own motion, set both to
  // (sin a cos p, -sin p, cos a cos p); a vector set directly stands until
  // then. A zero vector or one that is not finite raises.
  virtual TPoint3D GetDirectionVector() = 0;
  virtual void SetDirectionVector(const TPoint3D& direction) = 0;
  virtual GLPointType3 GetBodyDirection() = 0;
  virtual void SetBodyDirection(const GLPointType3& direction) = 0;
  void SetDirection3(const GLPointType3& direction) { SetBodyDirection(direction); }

  // The car's attitude, apart from the pitch and roll angles that pose its
  // model (SetPitchAngle, and SetPitch through IZqModelInstance). The host's
  // own model sets pitch := -pitch angle and roll := roll angle after its
  // step; a pair set here stands until then.
  float GetPitch() { return GetAttitudePitch(); }
  void SetPitch(float pitch) { SetAttitudePitch(pitch); }
  float GetRoll() { return GetAttitudeRoll(); }
  void SetRoll(float roll) { SetAttitudeRoll(roll); }
  virtual float GetAttitudePitch() = 0;
  virtual void SetAttitudePitch(float pitch) = 0;
  virtual float GetAttitudeRoll() = 0;
  virtual void SetAttitudeRoll(float roll) = 0;

  // Set by every step of the car (its model, an override, traffic); zero
  // before the first. With v the speed after the step and w = d(heading)/dt:
  // linear (v w, d(vertical speed)/dt, dv/dt) in car axes; angular velocity
  // (w, pitch rate, roll rate); angular acceleration its change per second.
  virtual TPoint3D GetLinearAcceleration() = 0;
  virtual TPoint3D GetAngularVelocity() = 0;
  virtual TPoint3D GetAngularAcceleration() = 0;
  GLPointType3 GetAccelerationVector() { return ToPoint3S(GetLinearAcceleration()); }

  virtual double GetSpeed() = 0;  // km/h
  virtual double GetSpeedMetresPerSecond() = 0;
  double GetSpeedMS() { return GetSpeedMetresPerSecond(); }
  double GetSpeedMPS() { return GetSpeedMetresPerSecond(); }
  // Beyond 1000 m/s either way raises.
  virtual void SetSpeedMS(double speed) = 0;
  virtual double GetEngineRPM() = 0;
  // Below 0 raises.
  double GetRPM() { return GetEngineRPM(); }
  virtual void SetEngineRPM(double rpm) = 0;
  void SetRPM(double rpm) { SetEngineRPM(rpm); }
  virtual double GetWheelBase() = 0;
  // Wheels from 0: front left, front right, rear left, rear right; the
  // origin for any other index.
  virtual TPoint3D GetWheelPosition(int index) = 0;
  virtual double GetDistanceTravelled() = 0;
  // Set while the host keeps the car out of what plug-ins act on (a car
  // being replaced or not yet placed); false for a car in play.
  virtual bool GetSkipFlag() = 0;
  virtual double GetAcceleration() = 0;  // m/s², along the heading: the linear one's z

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

  // ---- the raw record; the host's own model fills the fields it knows
  // after each of its steps (distance, speed, velocity, accelerations,
  // angular velocity, inputs); a record set here stands until then.
  virtual VehicleLogInputType GetLogValues() = 0;
  virtual void SetLogValues(const VehicleLogInputType& values) = 0;
  void SetDynamicsState(const CarDynamicsStateType& state) { SetLogValues(state); }

  // ---- values a replay sets, shown until the host's own model next runs
  virtual void SetSpeedLimit(double kmh) = 0;
  virtual void SetLaneNumber(int lane) = 0;
  virtual void SetLaneWidth(double width) = 0;
  virtual void SetLaneCurvature(double curvature) = 0;
  virtual void SetLaneDirection(const TPoint3D& direction) = 0;

  // ---- states a car keeps until they are set again
  virtual uint8_t GetTransmissionState() = 0;
  virtual void SetTransmissionState(uint8_t state) = 0;
  // ZqWiper; other values raise.
  virtual int GetWiperStatus() = 0;
  virtual void SetWiperStatus(int status) = 0;
  int GetWipers() { return GetWiperStatus(); }
  void SetWipers(int status) { SetWiperStatus(status); }
  virtual bool GetSeatBelt() = 0;
  virtual void SetSeatBelt(bool fastened) = 0;
  // Puts the car at a place and finds its road within that many metres.
  virtual void UpdateRoadPosition(const TPoint3D& position, double searchRadius) = 0;

  // ---- a trailer, hitched at the centre of the rear axle: a model instance
  // in no list, drawn as its model's box, facing GetTrailerAngle (a scene
  // heading, the car's until set) and pitched by GetTrailerPitchAngle. It
  // goes with its car, before it.
  // nullptr unhitches; a model of another project raises.
  virtual void SetTrailerModel(IZqThreeDeeStudio* model) = 0;
  virtual IZqThreeDeeStudio* GetTrailerModel() = 0;
  IZqModelInstance* GetTrailer() { return GetTrailerInstance(); }
  virtual IZqModelInstance* GetTrailerInstance() = 0;
  virtual void SetTrailerGUID(const TGUID& guid) = 0;
  virtual TPoint3D GetHitchPosition() = 0;
  virtual double GetTrailerAngle() = 0;
  virtual void SetTrailerAngle(double heading) = 0;
  virtual double GetTrailerPitchAngle() = 0;
  virtual void SetTrailerPitchAngle(double angle) = 0;
  void SetTrailerPitch(double angle) { SetTrailerPitchAngle(angle); }
  // How far its model reaches behind its origin; 0 without a trailer.
  virtual double GetTrailerLength() = 0;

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

// Cars answer it: disabled, the host's traffic leaves the car where it is
// (a plug-in drives it); enabled again, traffic moves it on.
struct ZQ_API IZqCarAutoControl : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{1893B76F-C655-4E85-97D7-303DB2DB4F32}");
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool GetEnabled() = 0;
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

// The user's joystick: buttons 1 to 128 (others raise), raising events 62
// and 63 when one goes down or up.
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
