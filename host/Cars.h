// The world's cars on a kinematic bicycle model, and the user's driver.
//
// Each physics step of a car (TZqHostCar::PhysicsStep):
//   1. the before-physics callback, then the drive-input callback (the
//      driver's inputs in, what the car applies out);
//   2. with an override callback and the flag raised, the callback moves
//      the car in place of 3 to 6;
//   3. d = 0.5 * steering; drive = 3 * throttle * (1 - clutch) m/s², forward
//      in D, "2", L and gears 1 to 5, backward in R, none in N and P or with
//      the engine off; v += drive * dt;
//   4. |v| falls by 8 * max(brake, park brake) * dt, never past 0;
//   5. heading -= v * tan(d) / L * dt; the rear axle moves by
//      v * (sin a, 0, cos a) * dt; the position (the front axle) is L ahead
//      of it, at the ground's height;
//   6. RPM = 800 + 100 * |v| in a gear, 800 in N and P, 0 with the engine off;
//      the values a replay set go; the direction vectors follow heading and
//      pitch angle, the attitude pair the angles; the raw record takes the
//      fields the model knows;
//   7. the accelerations are measured over the step, whoever moved the car;
//   8. the after-physics callback, always.
// A callback that leaves a value that is not finite leaves the car as it
// was before the step; the world reports it.
//
// Traffic vehicles follow their lane at their speed instead, starting again
// at the lane's start when they pass its end.
#pragma once

#include <bitset>

#include "WorldObjects.h"
#include "ZqPluginCore/ZqPedalVehicle.h"

class TZqHostCar final : public TZqHostMovingObject,
                         public virtual IZqCarInstance,
                         public virtual IZqVehicleLogs,
                         public virtual IZqCarAutoControl,
                         public virtual IZqPedalVehicle {
 public:
  static constexpr double DEFAULT_WHEEL_BASE = 2.7;
  std::string GetHostClassName() override { return "CarInstanceClass"; }

  // ---- a pedal vehicle: a car made one answers IZqPedalVehicle
  bool IsPedalVehicle() const { return p_pedal; }
  void MakePedalVehicle() { p_pedal = true; }
  double GetPedalTorque() override { return p_pedalTorque; }
  // A torque that is not finite raises EZqError.
  void SetPedalTorque(double torque) override;
  std::string GetModelName() override;
  TPoint3D GetPosition() override { return p_position; }

  TZqHostCar(TZqHostWorld& world, const TGUID& guid, int id, IZqThreeDeeStudio* model);

  // ---- pose
  void SetPosition(const TPoint3D& position) override;
  void SetYawAngle(double angle) override;
  void SetPitchAngle(double angle) override;
  TPoint3D GetDirectionVector() override { return p_direction; }
  void SetDirectionVector(const TPoint3D& direction) override;
  GLPointType3 GetBodyDirection() override { return p_bodyDirection; }
  void SetBodyDirection(const GLPointType3& direction) override;
  float GetAttitudePitch() override { return p_attitudePitch; }
  void SetAttitudePitch(float pitch) override;
  float GetAttitudeRoll() override { return p_attitudeRoll; }
  void SetAttitudeRoll(float roll) override;
  TPoint3D GetLinearAcceleration() override { return p_motion.linear; }
  TPoint3D GetAngularVelocity() override { return p_motion.angularVelocity; }
  TPoint3D GetAngularAcceleration() override { return p_motion.angularAcceleration; }
  double GetSpeed() override { return p_speed * 3.6; }
  double GetSpeedMetresPerSecond() override { return p_speed; }
  void SetSpeedMS(double speed) override;
  double GetEngineRPM() override { return p_rpm; }
  void SetEngineRPM(double rpm) override;
  double GetWheelBase() override { return p_wheelBase; }
  TPoint3D GetWheelPosition(int index) override;
  double GetDistanceTravelled() override { return p_travelled; }
  bool GetSkipFlag() override { return p_skipFlag; }
  void SetSkipFlag(bool on) { p_skipFlag = on; }
  double GetAcceleration() override { return p_motion.linear.z; }

  // ---- inputs
  double GetSteering() override { return p_input.steering; }
  double GetThrottle() override { return p_input.throttle; }
  double GetBrake() override { return p_input.brake; }
  double GetClutch() override { return p_input.clutch; }
  double GetParkBrake() override { return p_input.park; }
  void SetSteering(double value) override;
  void SetThrottle(double value) override;
  void SetBrake(double value) override;
  void SetClutch(double value) override;
  void SetParkBrake(double value) override;
  double GetAppliedSteering() override { return p_applied.steering; }
  double GetAppliedThrottle() override { return p_applied.throttle; }
  double GetAppliedBrake() override { return p_applied.brake; }
  double GetAppliedClutch() override { return p_applied.clutch; }
  void SetAppliedSteering(double value) override;
  void SetAppliedThrottle(double value) override;
  void SetAppliedBrake(double value) override;
  void SetAppliedClutch(double value) override;

  int GetAutoGearBoxStatus() override;
  bool GetHeadLight() override { return (p_lights & ZqLight::Head) != 0; }
  void SetHeadLight(bool on) override { SetLight(ZqLight::Head, on); }
  IZqThreeDeeStudio* GetModel() override { return p_model; }
  void SetVehicleModel(IZqThreeDeeStudio* model) override;
  bool IsAutoDriven() override { return p_lane != nullptr; }
  bool IsDriven() override { return p_driven; }
  void SetTrafficFlag(bool traffic) override { p_trafficFlag = traffic; }
  void SetControlKind(int kind) override { p_controlKind = kind; }
  int GetControlKind() override { return p_controlKind; }

  VehicleLogInputType GetLogValues() override { return p_log; }
  void SetLogValues(const VehicleLogInputType& values) override;
  void SetSpeedLimit(double kmh) override;
  void SetLaneNumber(int lane) override;
  void SetLaneWidth(double width) override;
  void SetLaneCurvature(double curvature) override;
  void SetLaneDirection(const TPoint3D& direction) override;
  uint8_t GetTransmissionState() override { return p_transmissionState; }
  void SetTransmissionState(uint8_t state) override;
  int GetWiperStatus() override { return p_wiperStatus; }
  void SetWiperStatus(int status) override;
  bool GetSeatBelt() override { return p_seatBelt; }
  void SetSeatBelt(bool fastened) override;
  void UpdateRoadPosition(const TPoint3D& position, double searchRadius) override;

  void SetBeforePhysicsCallback(TZqBeforePhysicsCallback callback) override;
  void SetPhysicsOverrideCallback(TZqPhysicsOverrideCallback callback) override;
  void SetAfterDoPhysics(TZqAfterPhysicsCallback callback) override;
  void SetCalculateDriveInput(TZqDriveInputCallback callback) override;
  void AddBeforeDestroyHandler(const void* owner, TZqBeforeDestroyHandler handler) override;
  void RemoveBeforeDestroyHandler(const void* owner) override;

  // ---- trailer (also the logs' angles)
  void SetTrailerModel(IZqThreeDeeStudio* model) override;
  IZqThreeDeeStudio* GetTrailerModel() override;
  IZqModelInstance* GetTrailerInstance() override { return p_trailer; }
  void SetTrailerGUID(const TGUID& guid) override;
  TPoint3D GetHitchPosition() override { return p_rear; }
  double GetTrailerAngle() override { return p_trailerAngleSet ? p_trailerAngle : p_yaw; }
  void SetTrailerAngle(double heading) override;
  double GetTrailerPitchAngle() override { return p_trailerPitch; }
  void SetTrailerPitchAngle(double angle) override;
  double GetTrailerLength() override;
  TZqHostModelInstance* Trailer() const { return p_trailer; }
  // The trailer went on its own.
  void DropTrailer() { p_trailer = nullptr; }
  // Whether its heading was set, or follows the car's.
  bool TrailerAngleSet() const { return p_trailerAngleSet; }

  // ---- IZqCarAutoControl
  void SetEnabled(bool enabled) override;
  bool GetEnabled() override { return p_autoControl; }

  // ---- IZqVehicleLogs
  std::string GetName() override { return p_name; }
  TPoint3D GetLogPosition() override { return p_position; }
  TPoint3S GetDirection() override;
  double GetRPM() override { return p_rpm; }
  bool IsAutomaticControl() override { return IsAutoDriven(); }
  bool IsManualTransmission() override { return p_externalGears; }
  int GetShiftPosition() override;
  int GetGearNumber() override;
  int GetGear() override { return GetGearNumber(); }
  TPoint3S GetSpeedVector() override;
  double GetSpeedInKmPerHour() override { return GetSpeed(); }
  double GetSpeedInMetresPerSecond() override { return p_speed; }
  TPoint3S GetLocalAcceleration() override { return ToPoint3S(p_motion.linear); }
  TPoint3S GetBodyRotSpeed() override { return GetRotSpeed(); }
  TPoint3S GetBodyRotAccel() override { return {}; }
  TPoint3S GetRotSpeed() override { return ToPoint3S(p_motion.angularVelocity); }
  TPoint3S GetRotAccel() override { return ToPoint3S(p_motion.angularAcceleration); }
  float GetSteeringVelocity() override { return 0; }
  float GetTurningCurvature() override;
  bool IsAutoDriving() override { return IsAutoDriven(); }
  double GetDragForce() override { return 0; }
  double GetMass() override { return 1500; }
  float GetBodyPitchAngle() override { return p_bodyPitch; }
  float GetBodyRollAngle() override { return p_bodyRoll; }
  uint32_t GetLightState() override { return p_lights; }
  float GetCenterOfGravityHeight() override { return p_cogHeight; }
  float GetCenterOfGravityPosition() override { return p_cogPosition; }
  float GetRollAxisHeight() override { return p_rollAxisHeight; }
  // The trailer's model, for the logs; IZqCarInstance::GetTrailer is the
  // trailer itself.
  IZqModelResource* GetTrailer() override { return p_trailer ? p_trailer->GetResource() : nullptr; }
  double GetTrailerWheelbase() override { return GetTrailerLength(); }
  bool IsInIntersection() override;
  bool IsDrivingForwards() override { return p_speed >= 0; }
  IZqRoad* GetRoad() override;
  IZqRoad* GetLatestRoad() override;
  double GetDistanceAlongRoad() override;
  double GetDistanceAlongLatestRoad() override;
  double GetDistanceToLeftBorder() override;
  double GetDistanceToRightBorder() override;
  double GetCarriagewayWidth() override;
  double GetOffsetFromRoadCenter() override;
  double GetOffsetFromLaneCenter() override;
  double GetRoadLongitudinalSlope() override { return 0; }
  double GetRoadLateralSlope() override { return 0; }
  int GetLaneNumber() override;
  double GetLaneWidth() override;
  TPoint3S GetLaneDirection() override;
  float GetLaneCurvature() override;
  int GetSpeedLimit() override;
  IZqModelResource* GetModelResource() override { return GetResource(); }
  void GetBorderDistances(const std::vector<IZqObject*>& models, double& left, double& right,
                          IZqObject*& leftModel, IZqObject*& rightModel) override;

  // ---- the host's side
  struct TInputs {
    double steering = 0, throttle = 0, brake = 0, clutch = 0, park = 0;
  };
  void SetDriven(bool driven) { p_driven = driven; }
  // The gearbox as the driver sets it (ZqDriverGear, manual gears).
  void SetAutoGear(int status);
  int AutoGear() const { return p_autoGear; }
  void SetManualGear(int gear);
  int ManualGear() const { return p_manualGear; }
  void SetExternalGears(bool external) { p_externalGears = external; }
  void SetEngine(bool on) { p_engineOn = on; }
  bool EngineOn() const { return p_engineOn; }
  TInputs& Inputs() { return p_input; }
  // One step of the vehicle model with its callbacks; false when a
  // callback left a value that is not finite (the car is as before).
  bool PhysicsStep(double dt);

  // Traffic: the car follows a lane from t at speed (m/s); nullptr ends it.
  void SetTraffic(TZqHostLane* lane, double t, double speed);
  TZqHostLane* TrafficLane() const { return p_lane; }
  double TrafficT() const { return p_t; }
  double TrafficStartT() const { return p_startT; }
  void TrafficStep(double dt);
  // Back to where traffic first put it.
  void ResetTraffic() { PlaceAt(p_startT); }
  void PlaceAt(double t);

  void Announce() override;
  void DropCallbacks() override;
  int PurgeModule(TZqModuleTag module) override;

  // What SetSpeedMS takes; raises for anything else.
  static void CheckSpeed(double speed);

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  // What a step changes of the car's motion, measured over it.
  struct TMotion {
    TPoint3D linear, angularVelocity, angularAcceleration;
    double verticalSpeed = 0;
  };
  struct TState {
    TPoint3D position, rear;
    double yaw, pitch, roll, speed, rpm, travelled;
    TInputs applied;
    TMotion motion;
  };
  TState Save() const;
  void Restore(const TState& s);
  bool Finite() const;
  // +1 forward, -1 backward, 0 no drive (neutral, park).
  int DriveDirection() const;
  void Model(double dt);
  // The accelerations from the state before the step to now.
  void Measure(const TState& before, double dt);
  // The trailer to the hitch, facing and pitched as set.
  void PoseTrailer();
  // Direction vectors from heading and pitch angle.
  void AlignDirections();
  // The raw record's fields the host's model knows.
  void FillLogValues();
  // Clamped to its range (-1..1 for steering, else 0..1); a gone car keeps
  // what it had.
  void SetInput(TInputs& inputs, double TInputs::*field, double value, const char* what);

  IZqThreeDeeStudio* p_model;

  bool p_pedal = false;

  double p_pedalTorque = 0;
  double p_wheelBase = DEFAULT_WHEEL_BASE;
  TPoint3D p_rear;
  double p_speed = 0;
  double p_rpm = 800;
  double p_travelled = 0;
  bool p_skipFlag = false;
  TMotion p_motion;
  TPoint3D p_direction{0, 0, 1};
  GLPointType3 p_bodyDirection{0, 0, 1};
  float p_attitudePitch = 0, p_attitudeRoll = 0;
  VehicleLogInputType p_log;
  TInputs p_input, p_applied;
  int p_autoGear = ZqDriverGear::Drive;
  int p_manualGear = 1;
  bool p_externalGears = false;
  bool p_engineOn = true;
  bool p_driven = false;
  bool p_trafficFlag = false;
  bool p_autoControl = true;
  int p_controlKind = 0;
  uint8_t p_transmissionState = 0;
  int p_wiperStatus = ZqWiper::Off;
  bool p_seatBelt = false;
  // Values a replay set, shown until the host's own model next runs.
  bool p_replayValues = false;
  double p_replaySpeedLimit = 0, p_replayLaneWidth = 0, p_replayLaneCurvature = 0;
  int p_replayLane = 0;
  TPoint3D p_replayLaneDirection;

  TZqHostModelInstance* p_trailer = nullptr;
  double p_trailerAngle = 0, p_trailerPitch = 0;
  bool p_trailerAngleSet = false;

  TZqHostLane* p_lane = nullptr;
  double p_t = 0, p_startT = 0;

  TZqBeforePhysicsCallback p_before;
  TZqPhysicsOverrideCallback p_override;
  TZqAfterPhysicsCallback p_after;
  TZqDriveInputCallback p_driveInput;
  TZqModuleTag p_beforeModule = nullptr, p_overrideModule = nullptr, p_afterModule = nullptr,
               p_driveInputModule = nullptr;
  std::vector<TZqOwnedCallback<TZqBeforeDestroyHandler>> p_beforeDestroy;
};

// A car's lamps (ZqLight bits) with a rig's light switches (Panel, Low
// Beam, High Beam, Right and Left Winker) applied: either beam lights the
// head light, High Beam also the high beam, each winker its blinker; the
// panel has no lamp, and the brake light and every other bit are kept.
uint32_t ZqRigLamps(uint32_t lamps, uint8_t status);

// The user at the wheel of the world's driven car.
class TZqHostMainDriver final : public IZqMainDriver, public IZqJoystickInput {
 public:
  explicit TZqHostMainDriver(TZqHostWorld& world) : p_world(world) {}
  virtual ~TZqHostMainDriver() = default;
  TZqHostMainDriver(const TZqHostMainDriver&) = delete;
  TZqHostMainDriver& operator=(const TZqHostMainDriver&) = delete;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  IZqCarInstance* GetCar() override;
  int GetDriverMode() override;
  double GetSteering() override { return p_input.steering; }
  double GetThrottle() override { return p_input.throttle; }
  double GetBrake() override { return p_input.brake; }
  double GetClutch() override { return p_input.clutch; }
  double GetParkBrake() override { return p_input.park; }
  void SetSteering(double value) override;
  void SetThrottle(double value) override;
  void SetBrake(double value) override;
  void SetClutch(double value) override;
  void SetParkBrake(double value) override;
  void SetAutoGearBoxStatus(int status) override;
  int GetAutoGearBoxStatus() override { return p_autoGear; }
  void SetManualGear(int gear) override;
  int GetManualGear() override { return p_manualGear; }
  void SetExternalGearControl(bool external) override;
  bool GetExternalGearControl() override { return p_external; }
  void MarkDriverInputActive() override { p_inputActive = true; }
  void MarkDriverInputInactive() override { p_inputActive = false; }
  bool IsDriverInputActive() override { return p_inputActive; }
  // The rig's light switches (NerevoSimLightStatusSet bits) on the driven
  // car's lamps: ZqRigLamps.
  void SetLights(uint32_t lights) override;
  void SwapSeats() override { p_swapped = !p_swapped; }
  void SetEngineOn() override;
  void SetEngineOff() override;
  bool IsEngineOn() override { return p_engineOn; }
  IZqJoystickInput* GetJoystickInput() override { return this; }

  // ---- IZqJoystickInput: buttons 1 to 128; 62 and 63 only on a change
  void PressButton(int button) override;
  void ReleaseButton(int button) override;
  bool IsButtonDown(int button) override;

  // ---- the host's side
  // A drive begins: a new car stands in D with the engine on and the
  // driver's hands off.
  void TakeCar(TZqHostCar& car);
  // Each step of a drive: the car takes the inputs.
  void Apply(TZqHostCar& car);
  bool SeatsSwapped() const { return p_swapped; }

 private:
  TZqHostWorld& p_world;
  TZqHostCar::TInputs p_input;
  int p_autoGear = ZqDriverGear::Drive;
  int p_manualGear = 1;
  bool p_external = false;
  bool p_inputActive = false;
  bool p_swapped = false;
  bool p_engineOn = true;
  std::bitset<128> p_buttons;
};
