/*
 * Moves the host's cars and passes the driver's controls to them. A driven car goes through
 * PhysicsStep, which saves the state, runs the callbacks, moves the car by Model or an override,
 * derives its accelerations, and goes back to the saved state on failure. A traffic car is carried
 * along its lane by TrafficStep instead. The position is the front axle; the rear axle and the
 * trailer are derived from it and must follow whenever it or the heading changes. The main driver
 * keeps its own inputs and gears and copies them to the car through Apply.
 */
#include "Cars.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "World.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqHelmdeck.h"

namespace {

// Heading 0 looks along +z and a heading of pi / 2 along +x. As +x lies to the left, Right(0) is
// (-1, 0, 0).
TPoint3D Forward(double a) { return {std::sin(a), 0, std::cos(a)}; }
TPoint3D Right(double a) { return {-std::cos(a), 0, std::sin(a)}; }
TPoint3S Single(const TPoint3D& p) { return ToPoint3S(p); }

// The unit vector along a direction given from outside.
TPoint3D Unit(const TPoint3D& d, const char* what) {
  const TPoint3D u = Normalise(d);
  // Tests the result and not the input, so a zero vector, a NaN and a length that overflows are
  // all caught in one place.
  if (!std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z) || u == ZERO_VECTOR)
    throw EZqError(std::string("A car's ") + what + " must be a finite vector of some length");
  return u;
}

// A heading change in (-pi, pi], so traffic turning through north is no
// full turn.
double Turn(double from, double to) { return std::remainder(to - from, 2 * std::numbers::pi); }

constexpr double kMaxSpeed = 1000;  // m/s; beyond it km/h and the speed vector overflow in singles

double ClampInput(double v, double low, double high, const char* what) {
  // std::clamp would hand a NaN straight through, so it is refused first. Infinities are accepted
  // and end at the nearer bound.
  if (std::isnan(v)) throw EZqError(std::string("The ") + what + " must be a number");
  return std::clamp(v, low, high);
}

}  // namespace

TZqHostCar::TZqHostCar(TZqHostWorld& world, const TGUID& guid, int id, IZqThreeDeeStudio* model)
    : TZqHostMovingObject(world, guid, id, model), p_model(model) {
  if (model) p_wheelBase = model->GetVehicleParameters().WheelBase;
  // The wheel base must be known before this line, since the rear axle is placed that far behind
  // the front one.
  p_rear = p_position - p_wheelBase * Forward(p_yaw);
  p_moving = true;
  p_log.Initialize();
}

bool TZqHostCar::Answer(const TGUID& iid, void** out) {
  // The pedal interface is offered only while p_pedal is set; otherwise the request goes on to the
  // lists below and ends as unsupported unless the base class knows it.
  if (p_pedal && AnswerInterface<IZqPedalVehicle>(this, iid, out)) return true;
  return AnswerInterface<IZqCarInstance, IZqVehicleLogs, IZqCarAutoControl>(this, iid, out) ||
         TZqHostMovingObject::Answer(iid, out);
}

void TZqHostCar::SetPedalTorque(double torque) {
  // The value is checked before the car's life, here and in the setters below, so a bad value
  // raises even on a deleted car, while a good one is then quietly ignored.
  CheckFinite(torque, "pedal torque");
  if (Alive()) p_pedalTorque = torque;
}

std::string TZqHostCar::GetModelName() {
  IZqModelResource* model = GetResource();
  return model ? model->GetName() : std::string();
}


// ------------------------------------------------------------ pose

void TZqHostCar::SetPosition(const TPoint3D& position) {
  CheckFinite(position, "position");
  if (!Alive()) return;
  p_position = position;
  p_rear = position - p_wheelBase * Forward(p_yaw);
  // Marks a jump made from outside. Moves made by a callback during PhysicsStep are part of the
  // motion and do not count as one.
  if (!p_inPhysicsStep) p_positionReset = true;
  PoseTrailer();
}

// Turns the car about its front axle: the position stays and the rear axle swings round, taking
// the trailer with it.
void TZqHostCar::SetYawAngle(double angle) {
  CheckFinite(angle, "heading");
  if (!Alive()) return;
  p_yaw = angle;
  p_rear = p_position - p_wheelBase * Forward(p_yaw);
  AlignDirections();
  PoseTrailer();
}

void TZqHostCar::SetPitchAngle(double angle) {
  CheckFinite(angle, "pitch");
  if (!Alive()) return;
  p_pitch = angle;
  AlignDirections();
}

// Derives both direction vectors from heading and pitch, replacing any set directly. A positive
// pitch points the nose down: heading 0 and pitch 0.1 give about (0, -0.0998, 0.995).
void TZqHostCar::AlignDirections() {
  const double c = std::cos(p_pitch);
  p_direction = {std::sin(p_yaw) * c, -std::sin(p_pitch), std::cos(p_yaw) * c};
  p_bodyDirection = Single(p_direction);
}

// Changes the vector only, not the heading or the pitch, and lasts until the next AlignDirections,
// which the angle setters, Model and PlaceAt call.
void TZqHostCar::SetDirectionVector(const TPoint3D& direction) {
  const TPoint3D u = Unit(direction, "direction");
  if (Alive()) p_direction = u;
}

void TZqHostCar::SetBodyDirection(const GLPointType3& direction) {
  const TPoint3D u = Unit(ToPoint3D(direction), "body direction");
  if (Alive()) p_bodyDirection = Single(u);
}

void TZqHostCar::SetAttitudePitch(float pitch) {
  CheckFinite(pitch, "pitch");
  if (Alive()) p_attitudePitch = pitch;
}

void TZqHostCar::SetAttitudeRoll(float roll) {
  CheckFinite(roll, "roll");
  if (Alive()) p_attitudeRoll = roll;
}

void TZqHostCar::CheckSpeed(double speed) {
  // Written as a negated comparison so that a NaN, for which every comparison is false, is refused
  // as well.
  if (!(std::abs(speed) <= kMaxSpeed))
    throw EZqError("A car's speed must be a number from -1000 to 1000 m/s, not " + FloatToStr(speed));
}

void TZqHostCar::SetSpeedMS(double speed) {
  CheckSpeed(speed);
  if (Alive()) p_speed = speed;
}

void TZqHostCar::SetEngineRPM(double rpm) {
  CheckFinite(rpm, "engine speed");
  if (rpm < 0) throw EZqError("A car's engine speed cannot be negative");
  if (Alive()) p_rpm = rpm;
}

// Wheels 0 and 1 are front left and right, 2 and 3 rear left and right. With a track of 1.5 and
// heading 0, wheel 0 lies at x + 0.75, as left is +x. An index out of range gives the zero point,
// where the wheel state methods raise.
TPoint3D TZqHostCar::GetWheelPosition(int index) {
  if (index < 0 || index > 3) return {};
  const double track = p_model ? p_model->GetVehicleParameters().Track : TZqVehicleParameters().Track;
  const TPoint3D axle = index < 2 ? p_position : p_rear;
  const double side = (index % 2 == 0 ? -0.5 : 0.5) * track;
  return axle + side * Right(p_yaw);
}

void TZqHostCar::SetVehicleModel(IZqThreeDeeStudio* model) {
  if (!Alive()) return;
  if (model && !p_world.Owns(model)) throw EZqError("The model belongs to another project");
  p_model = model;
  // The base class keeps its own pointer to the model, so both must change together.
  p_resource = model;
  p_wheelBase = model ? model->GetVehicleParameters().WheelBase : DEFAULT_WHEEL_BASE;
  // A new wheel base moves the rear axle while the front one stays, so the trailer has to be
  // placed again.
  p_rear = p_position - p_wheelBase * Forward(p_yaw);
  PoseTrailer();
}

// ------------------------------------------------------------ trailer

void TZqHostCar::SetTrailerModel(IZqThreeDeeStudio* model) {
  if (!Alive()) return;
  if (model && !p_world.Owns(model)) throw EZqError("The trailer's model belongs to another project");
  // Setting the same model again keeps the trailer with its heading, pitch and GUID. With no
  // trailer and a null model it also ends here.
  if (GetTrailerModel() == model) return;
  // The member is cleared before the removal, so code reached from Remove no longer finds the old
  // trailer through this car.
  if (TZqHostModelInstance* old = std::exchange(p_trailer, nullptr)) p_world.Remove(old);
  p_trailerAngleSet = false;
  p_trailerPitch = 0;
  if (!model) return;
  p_trailer = p_world.MakeTrailer(model);
  PoseTrailer();
}

IZqThreeDeeStudio* TZqHostCar::GetTrailerModel() {
  return p_trailer && p_trailer->GetResource() ? Supports<IZqThreeDeeStudio>(p_trailer->GetResource()) : nullptr;
}

void TZqHostCar::SetTrailerGUID(const TGUID& guid) {
  if (Alive() && p_trailer) p_trailer->SetGUID(guid);
}

void TZqHostCar::SetTrailerAngle(double heading) {
  CheckFinite(heading, "trailer heading");
  if (!Alive()) return;
  p_trailerAngle = heading;
  // Marks the heading as given from outside; replacing or removing the trailer clears the mark
  // again.
  p_trailerAngleSet = true;
  PoseTrailer();
}

void TZqHostCar::SetTrailerPitchAngle(double angle) {
  CheckFinite(angle, "trailer pitch");
  if (!Alive()) return;
  p_trailerPitch = angle;
  PoseTrailer();
}

// Measures from the model's origin, which sits at the hitch, back to its rearmost point: a lowest
// z of -6.5 gives 6.5. A model lying wholly in front of its origin gives 0.
double TZqHostCar::GetTrailerLength() {
  IZqModelResource* model = p_trailer ? p_trailer->GetResource() : nullptr;
  return model ? std::max(0.0, -model->GetBoundsMin().z) : 0;
}

// Hangs the trailer at the car's rear axle. Every method that moves p_rear must end here or the
// trailer stays behind. A trailer deleted on its own is left alone.
void TZqHostCar::PoseTrailer() {
  if (!p_trailer || p_trailer->Deleted()) return;
  p_trailer->SetPosition(p_rear);
  p_trailer->SetYawAngle(GetTrailerAngle());
  p_trailer->SetPitchAngle(p_trailerPitch);
}

// ------------------------------------------------------------ inputs

void TZqHostCar::SetInput(TInputs& inputs, double TInputs::*field, double value, const char* what) {
  // One routine serves the wished and the applied inputs. The member pointer tells steering, from
  // -1 to 1, from the pedals, from 0 to 1.
  value = ClampInput(value, field == &TInputs::steering ? -1 : 0, 1, what);
  if (Alive()) inputs.*field = value;
}

void TZqHostCar::SetSteering(double value) { SetInput(p_input, &TInputs::steering, value, "steering"); }
void TZqHostCar::SetThrottle(double value) { SetInput(p_input, &TInputs::throttle, value, "throttle"); }
void TZqHostCar::SetBrake(double value) { SetInput(p_input, &TInputs::brake, value, "brake"); }
void TZqHostCar::SetClutch(double value) { SetInput(p_input, &TInputs::clutch, value, "clutch"); }
void TZqHostCar::SetParkBrake(double value) { SetInput(p_input, &TInputs::park, value, "park brake"); }
// The applied values hold until the next successful pass through PhysicsStep, which works them out
// anew from the wished inputs and the drive input callback.
void TZqHostCar::SetAppliedSteering(double value) { SetInput(p_applied, &TInputs::steering, value, "steering"); }
void TZqHostCar::SetAppliedThrottle(double value) { SetInput(p_applied, &TInputs::throttle, value, "throttle"); }
void TZqHostCar::SetAppliedBrake(double value) { SetInput(p_applied, &TInputs::brake, value, "brake"); }
void TZqHostCar::SetAppliedClutch(double value) { SetInput(p_applied, &TInputs::clutch, value, "clutch"); }

// ------------------------------------------------------------ gears

void TZqHostCar::SetAutoGear(int status) { p_autoGear = status; }
void TZqHostCar::SetManualGear(int gear) { p_manualGear = gear; }

// Gives 1 for forward, -1 for reverse and 0 for no drive. With external gears only the manual gear
// counts; otherwise park, neutral and unknown values all give 0.
int TZqHostCar::DriveDirection() const {
  if (p_externalGears) return p_manualGear == ZQ_MANUAL_REVERSE ? -1 : p_manualGear == ZQ_MANUAL_NEUTRAL ? 0 : 1;
  switch (p_autoGear) {
    case ZqDriverGear::Reverse: return -1;
    case ZqDriverGear::Drive:
    case ZqDriverGear::Second:
    case ZqDriverGear::Low: return 1;
    default: return 0;
  }
}

int TZqHostCar::GetAutoGearBoxStatus() {
  if (p_externalGears)
    return p_manualGear == ZQ_MANUAL_REVERSE   ? ZqCarGear::Reverse
           : p_manualGear == ZQ_MANUAL_NEUTRAL ? ZqCarGear::Neutral
                                               : ZqCarGear::Drive;
  switch (p_autoGear) {
    case ZqDriverGear::Reverse: return ZqCarGear::Reverse;
    case ZqDriverGear::Drive: return ZqCarGear::Drive;
    case ZqDriverGear::Second:
    case ZqDriverGear::Low: return ZqCarGear::Second;
    default: return ZqCarGear::Neutral;  // park shows as neutral
  }
}

int TZqHostCar::GetShiftPosition() {
  switch (p_autoGear) {
    case ZqDriverGear::Park: return 0;
    case ZqDriverGear::Reverse: return 1;
    case ZqDriverGear::Neutral: return 2;
    case ZqDriverGear::Drive: return 3;
    case ZqDriverGear::Second: return 4;
    default: return 5;
  }
}

// A manual gear is reported by its number, so third gives 3. The automatic box has no single gears
// and gives just -1, 0 or 1.
int TZqHostCar::GetGearNumber() {
  if (p_externalGears)
    return p_manualGear == ZQ_MANUAL_REVERSE ? -1 : p_manualGear == ZQ_MANUAL_NEUTRAL ? 0 : p_manualGear;
  const int d = DriveDirection();
  return d;
}

// ------------------------------------------------------------ replay values

void TZqHostCar::SetSpeedLimit(double kmh) {
  CheckFinite(kmh, "speed limit");
  p_replaySpeedLimit = kmh;
  // A single flag covers all five replay values: once one is set, the getters for lane and speed
  // limit return stored values for all of them instead of asking the world. The next Model step
  // clears it.
  p_replayValues = true;
}
void TZqHostCar::SetLaneNumber(int lane) {
  p_replayLane = lane;
  p_replayValues = true;
}
void TZqHostCar::SetLaneWidth(double width) {
  CheckFinite(width, "lane width");
  p_replayLaneWidth = width;
  p_replayValues = true;
}
void TZqHostCar::SetLaneCurvature(double curvature) {
  CheckFinite(curvature, "lane curvature");
  p_replayLaneCurvature = curvature;
  p_replayValues = true;
}
void TZqHostCar::SetLaneDirection(const TPoint3D& direction) {
  CheckFinite(direction, "lane direction");
  // Kept at the length given; it is not normalised.
  p_replayLaneDirection = direction;
  p_replayValues = true;
}
void TZqHostCar::SetLogValues(const VehicleLogInputType& values) {
  // Replaces the whole record. After a step with the host's own model FillLogValues writes its
  // fields over it, so lasting values belong to steps run by an override.
  if (Alive()) p_log = values;
}

void TZqHostCar::SetTransmissionState(uint8_t state) {
  if (Alive()) p_transmissionState = state;
}

void TZqHostCar::SetWiperStatus(int status) {
  if (status < ZqWiper::Off || status > ZqWiper::High)
    throw EZqError("A car's wipers are 0 (off), 1 (low) or 2 (high), not " + std::to_string(status));
  if (Alive()) p_wiperStatus = status;
}

void TZqHostCar::SetSeatBelt(bool fastened) {
  if (Alive()) p_seatBelt = fastened;
}

void TZqHostCar::UpdateRoadPosition(const TPoint3D& position, double) { SetPosition(position); }

namespace {
void CheckWheel(int index) {
  if (index < 0 || index > 3) throw EZqError("A car's wheels are 0 to 3, not " + std::to_string(index));
}
}  // namespace

double TZqHostCar::GetWheelFrictionX(int index) {
  CheckWheel(index);
  return 1.0;
}
double TZqHostCar::GetWheelFrictionY(int index) {
  CheckWheel(index);
  return 1.0;
}

double TZqHostCar::GetRoadHeight(const TPoint3D& reference, const TPoint3D& point) {
  CheckFinite(reference, "reference");
  CheckFinite(point, "point");
  HeightResultType best;
  HeightResultArrayType all;
  // The height of the reference point goes into the search together with the point. Finding no
  // ground raises, as 0 would pass for a real height.
  if (!p_world.GroundHeights(best, all, point, reference.y, true, 1.0, ZqGround::AllKinds))
    throw EZqError("no ground under (" + std::to_string(point.x) + ", " + std::to_string(point.z) + ")");
  return best.Height;
}

void TZqHostCar::SetDistance(double metres) {
  CheckFinite(metres, "distance");
  if (metres < 0) throw EZqError("A car's distance cannot be below 0");
  if (Alive()) p_travelled = metres;
}

void TZqHostCar::SetWheelSlip(int index, double slipRatio, double slipAngle) {
  CheckWheel(index);
  if (Alive()) {
    p_wheels[index].SlipRatio = slipRatio;
    p_wheels[index].SlipAngle = slipAngle;
  }
}
void TZqHostCar::SetWheelState(int index, const TZqWheelState& state) {
  CheckWheel(index);
  if (Alive()) p_wheels[index] = state;
}
TZqWheelState TZqHostCar::WheelState(int index) const {
  CheckWheel(index);
  return p_wheels[index];
}

// ------------------------------------------------------------ callbacks

void TZqHostCar::SetBeforePhysicsCallback(TZqBeforePhysicsCallback callback) {
  if (!Alive()) return;
  p_before = std::move(callback);
  // The return address must be taken in this method itself to name the caller's module; inside a
  // shared helper it would point back here. PurgeModule later uses the tag to drop callbacks whose
  // module goes away.
  p_beforeModule = ZqModuleOfCaller(__builtin_return_address(0));
}
void TZqHostCar::SetPhysicsOverrideCallback(TZqPhysicsOverrideCallback callback) {
  if (!Alive()) return;
  p_override = std::move(callback);
  p_overrideModule = ZqModuleOfCaller(__builtin_return_address(0));
}
void TZqHostCar::SetAfterDoPhysics(TZqAfterPhysicsCallback callback) {
  if (!Alive()) return;
  p_after = std::move(callback);
  p_afterModule = ZqModuleOfCaller(__builtin_return_address(0));
}
void TZqHostCar::SetCalculateDriveInput(TZqDriveInputCallback callback) {
  if (!Alive()) return;
  p_driveInput = std::move(callback);
  p_driveInputModule = ZqModuleOfCaller(__builtin_return_address(0));
}

void TZqHostCar::AddBeforeDestroyHandler(const void* owner, TZqBeforeDestroyHandler handler) {
  if (Alive())
    ZqPutOwnedCallback(p_beforeDestroy, owner, std::move(handler), ZqModuleOfCaller(__builtin_return_address(0)));
}

void TZqHostCar::RemoveBeforeDestroyHandler(const void* owner) {
  // Matches by owner, so the same pointer that was used for adding must be given. An unknown owner
  // changes nothing.
  std::erase_if(p_beforeDestroy, [&](const auto& h) { return h.owner == owner; });
}

// Drops whatever the module has registered on the car and on its trailer, and returns the total. A
// new callback member needs its own term here, or it could be called after its module is unloaded.
int TZqHostCar::PurgeModule(TZqModuleTag module) {
  return TZqHostMovingObject::PurgeModule(module) + (p_trailer ? p_trailer->PurgeModule(module) : 0) +
         ZqPurgeCallback(p_before, p_beforeModule, module) +
         ZqPurgeCallback(p_override, p_overrideModule, module) + ZqPurgeCallback(p_after, p_afterModule, module) +
         ZqPurgeCallback(p_driveInput, p_driveInputModule, module) + ZqPurgeModule(p_beforeDestroy, module);
}

void TZqHostCar::Announce() {
  // The list is moved out first, so a handler that adds or removes handlers does not disturb the
  // loop, and a second call finds none left to run.
  auto handlers = std::move(p_beforeDestroy);
  p_beforeDestroy.clear();
  for (auto& h : handlers)
    if (h.callback) p_world.Guard("destroy", h.module, [&] { h.callback(this); });
  TZqHostMovingObject::Announce();
}

void TZqHostCar::DropCallbacks() {
  TZqHostMovingObject::DropCallbacks();
  p_before = nullptr;
  p_override = nullptr;
  p_after = nullptr;
  p_driveInput = nullptr;
  p_beforeDestroy.clear();
}

// ------------------------------------------------------------ the vehicle model

TZqHostCar::TState TZqHostCar::Save() const {
  // The values go into TState by position, so their order must match the fields' order there.
  // Anything a step changes that must be undone on failure has to be added here and in Restore.
  return {p_position, p_rear, p_yaw, p_pitch, p_roll, p_speed, p_rpm, p_travelled, p_applied, p_motion};
}

void TZqHostCar::Restore(const TState& s) {
  p_position = s.position;
  p_rear = s.rear;
  p_yaw = s.yaw;
  p_pitch = s.pitch;
  p_roll = s.roll;
  p_speed = s.speed;
  p_rpm = s.rpm;
  p_travelled = s.travelled;
  p_applied = s.applied;
  p_motion = s.motion;
  PoseTrailer();
}

// Derives speeds and accelerations by comparing the car with its state before the step. A zero,
// negative or NaN dt leaves the last values, as there is nothing to divide by.
void TZqHostCar::Measure(const TState& before, double dt) {
  if (!(dt > 0)) return;
  const double v = p_speed;
  // From 3.1 to -3.1 rad the plain difference is -6.2, but the turn is only 0.083; without Turn
  // the yaw rate would jump by 62 rad/s at 0.1 s a step.
  const double yawRate = Turn(before.yaw, p_yaw) / dt;
  const double verticalSpeed = (p_position.y - before.position.y) / dt;
  const TPoint3D angular{yawRate, (p_pitch - before.pitch) / dt, (p_roll - before.roll) / dt};
  // Sideways comes from turning, speed times yaw rate: 20 m/s at 0.1 rad/s gives 2 m/s². Upward is
  // the change of vertical speed, and forward the change of speed: 10 to 10.3 m/s in 0.1 s gives 3
  // m/s².
  p_motion.linear = {v * yawRate, (verticalSpeed - before.motion.verticalSpeed) / dt, (v - before.speed) / dt};
  p_motion.angularAcceleration = (angular - before.motion.angularVelocity) / dt;
  p_motion.angularVelocity = angular;
  p_motion.verticalSpeed = verticalSpeed;
}

bool TZqHostCar::Finite() const {
  for (double v : {p_position.x, p_position.y, p_position.z, p_rear.x, p_rear.z, p_yaw, p_speed, p_rpm})
    if (!std::isfinite(v)) return false;
  return true;
}

// A simple two-axle model: the rear axle rolls along the heading and the steered front axle turns
// it. Heading comes first, then the rear axle, then the front one placed a wheel base ahead, so
// the distance between them stays exact.
void TZqHostCar::Model(double dt) {
  const double L = p_wheelBase;
  // Full steering turns the front wheels by 0.5 rad.
  const double delta = 0.5 * p_applied.steering;
  // Full throttle gives 3 m/s², less as the clutch is pressed, and nothing in neutral or with the
  // engine off.
  const double drive = p_engineOn ? 3 * p_applied.throttle * (1 - p_applied.clutch) * DriveDirection() : 0;
  double v = p_speed + drive * dt;
  // The stronger of the two brakes counts, not their sum; full braking takes 8 m/s².
  const double fall = 8 * std::max(p_applied.brake, p_input.park) * dt;
  // Braking stops at zero and does not push the car the other way: at 0.5 m/s a full brake would
  // take 0.8 in 0.1 s, so the speed becomes 0. Reversing works the same with the signs turned.
  v = v > 0 ? std::max(0.0, v - fall) : std::min(0.0, v + fall);
  // Steering to the right is positive while a positive heading turns left, hence the minus. A
  // standing car does not turn, and in reverse the turn changes sign with v.
  p_yaw -= v * std::tan(delta) / L * dt;
  p_rear = p_rear + v * dt * Forward(p_yaw);
  p_position = p_rear + L * Forward(p_yaw);
  // Both axles get the ground height under the front one, so the model keeps the car level along
  // its length.
  p_position.y = p_rear.y = p_world.GroundHeight(p_position.x, p_position.z);
  p_speed = v;
  // Idles at 800 and adds 100 for each m/s while in gear: 20 m/s gives 2800.
  p_rpm = !p_engineOn ? 0 : DriveDirection() == 0 ? 800 : 800 + 100 * std::abs(v);
  p_travelled += std::abs(v) * dt;
  // The car has moved by itself, so lane and speed limit are looked up in the world again.
  p_replayValues = false;
  AlignDirections();
  p_attitudePitch = static_cast<float>(-p_pitch);
  p_attitudeRoll = static_cast<float>(p_roll);
}

void TZqHostCar::FillLogValues() {
  p_log.Distance = p_travelled;
  p_log.Speed = p_speed;
  // The speed runs along p_direction, which can slope, so the logged velocity has a vertical part
  // on a pitched car.
  const TPoint3D velocity = p_speed * Normalise(p_direction);
  p_log.Velocity = {static_cast<float>(velocity.x), static_cast<float>(velocity.y), static_cast<float>(velocity.z), 0};
  p_log.LinearAcceleration = Single(p_motion.linear);
  p_log.AngularAcceleration = Single(p_motion.angularAcceleration);
  p_log.AngularVelocity = Single(p_motion.angularVelocity);
  // Logs the driver's own inputs and not the applied ones, so changes made by the drive input
  // callback do not show here.
  p_log.Steering = p_input.steering;
  p_log.Throttle = p_input.throttle;
  p_log.Brake = p_input.brake;
  p_log.Clutch = p_input.clutch;
}

// Returns false only when the step failed and was undone; a deleted car counts as done. A callback
// may delete the car, which is why Alive is asked again before each later stage.
bool TZqHostCar::PhysicsStep(double dt) {
  if (!Alive()) return true;
  const TState saved = Save();
  struct TInStep {
    // Binds to p_inPhysicsStep itself, as the assignment yields the member, so the flag is cleared
    // on every way out, exceptions included.
    bool& flag;
    ~TInStep() { flag = false; }
  } inStep{p_inPhysicsStep = true};
  std::string why;
  bool overridePhysics = false;
  // The callback is copied into the lambda, so it may replace or clear itself while it runs
  // without destroying the code being executed.
  bool ok = !p_before || p_world.Guard("physics", p_beforeModule, [&, before = p_before] {
    before(this, overridePhysics, dt);
  });
  // The drive input callback works on these copies, so the driver's own inputs stay as they were
  // set.
  double throttle = p_input.throttle, brake = p_input.brake, steering = p_input.steering, clutch = p_input.clutch;
  if (ok && p_driveInput && Alive())
    ok = p_world.Guard("physics", p_driveInputModule, [&, driveInput = p_driveInput] {
      driveInput(dt, throttle, brake, steering, clutch);
    });
  // Must come before the clamps below, which would let a NaN through into the model.
  if (ok && (!std::isfinite(throttle) || !std::isfinite(brake) || !std::isfinite(steering) || !std::isfinite(clutch))) {
    ok = false;
    why = "the drive input gave a value that is not a finite number";
  } else if (ok && Alive()) {
    // Callback values out of range are cut, so a steering of 1.4 is applied as 1. The park brake
    // does not go through the callback.
    p_applied = {std::clamp(steering, -1.0, 1.0), std::clamp(throttle, 0.0, 1.0), std::clamp(brake, 0.0, 1.0),
                 std::clamp(clutch, 0.0, 1.0), p_input.park};
    // The override runs only if the before callback asked for it and one is set; a request without
    // an override still gets the host's own model.
    const bool hostModel = !(overridePhysics && p_override);
    if (hostModel)
      Model(dt);
    else
      ok = p_world.Guard("physics", p_overrideModule, [&, physics = p_override] { physics(this, dt); });
    // Checked for both ways of moving the car, so an override that leaves a NaN is undone like any
    // other failure.
    if (ok && !Finite()) {
      ok = false;
      why = "the step left a value that is not a finite number";
    } else if (ok && Alive()) {
      // Needs the state from before the step. After an override the motion is measured too, but
      // the log is left to the callback.
      Measure(saved, dt);
      if (hostModel) FillLogValues();
    }
  }
  if (!ok) {
    // Brings back pose, speed, applied inputs and motion together, so the next step starts from
    // the last good state.
    Restore(saved);
    p_world.Report("car " + p_name + " stays as it was" + (why.empty() ? std::string() : ": " + why));
  }
  // Also runs after a failed step, and then sees the restored car.
  if (p_after && Alive()) p_world.Guard("physics", p_afterModule, [&, after = p_after] { after(this, dt); });
  PoseTrailer();
  return ok;
}

// ------------------------------------------------------------ traffic

void TZqHostCar::SetTraffic(TZqHostLane* lane, double t, double speed) {
  p_lane = lane;
  // A null lane takes the car out of traffic but leaves its speed and pose.
  if (!lane) return;
  p_speed = speed;
  p_startT = t;
  PlaceAt(t);
}

void TZqHostCar::PlaceAt(double t) {
  if (!p_lane) return;
  TZqLaneFrame frame;
  // Without a frame the car keeps its place and its t, so the two do not drift apart.
  if (!p_lane->GetFrame(t, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame)) return;
  p_t = t;
  p_position = frame.Position;
  // The inverse of Forward: the x part comes first, so a lane along +x gives a heading of pi / 2.
  p_yaw = std::atan2(frame.Direction.x, frame.Direction.z);
  p_rear = p_position - p_wheelBase * frame.Direction;
  AlignDirections();
  PoseTrailer();
}

void TZqHostCar::SetEnabled(bool enabled) {
  if (Alive()) p_autoControl = enabled;
}

void TZqHostCar::TrafficStep(double dt) {
  if (!p_lane || !Alive() || !p_autoControl) return;
  // Saved for Measure alone; a traffic step is not undone.
  const TState before = Save();
  const double length = p_lane->GetLength();
  // The lane is run as a loop: on 100 m, from 99.5 with 1 m to go, the car comes out at 0.5.
  // std::fmod keeps the sign, so driving backward from 0.2 gives -0.8, which the next line turns
  // into 99.2.
  double t = std::fmod(p_t + p_speed * dt, length);
  if (t < 0) t += length;
  PlaceAt(t);
  p_travelled += std::abs(p_speed) * dt;
  p_rpm = 800 + 100 * std::abs(p_speed);
  Measure(before, dt);
}

// ------------------------------------------------------------ logs

TPoint3S TZqHostCar::GetDirection() { return Single(Forward(p_yaw)); }
TPoint3S TZqHostCar::GetSpeedVector() { return Single(p_speed * Forward(p_yaw)); }
// One over the turning radius, by the same steering rule as Model and positive to the right.
// Steering 0.2 on a wheel base of 2.5 gives about 0.04, a radius of 25 m.
float TZqHostCar::GetTurningCurvature() {
  return static_cast<float>(std::tan(0.5 * p_applied.steering) / p_wheelBase);
}

bool TZqHostCar::IsInIntersection() { return p_world.InIntersection(p_position); }

IZqRoad* TZqHostCar::GetRoad() {
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? &at.lane->Road() : nullptr;
}

IZqRoad* TZqHostCar::GetLatestRoad() { return GetRoad(); }

double TZqHostCar::GetDistanceAlongRoad() {
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? at.lane->RoadDistance(at.t) : 0;
}

double TZqHostCar::GetDistanceAlongLatestRoad() { return GetDistanceAlongRoad(); }

double TZqHostCar::GetOffsetFromRoadCenter() {
  TZqLaneLocation at = p_world.Locate(*this);
  if (!at.lane) return 0;
  // A backward lane faces against the road, so its offset changes sign. A lane at 1.75 with the
  // car 0.3 off its centre gives 2.05 forward and 1.45 backward.
  return at.lane->RoadOffset() + (at.lane->Backward() ? -at.offset : at.offset);
}

double TZqHostCar::GetCarriagewayWidth() {
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? at.lane->Road().Width() : 0;
}

// Offsets are positive to the right, so on a width of 7 an offset of 1.45 leaves 4.95 to the left
// and 2.05 to the right. Beyond the border the distance becomes negative.
double TZqHostCar::GetDistanceToLeftBorder() {
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? GetCarriagewayWidth() / 2 + GetOffsetFromRoadCenter() : 0;
}

double TZqHostCar::GetDistanceToRightBorder() {
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? GetCarriagewayWidth() / 2 - GetOffsetFromRoadCenter() : 0;
}

void TZqHostCar::GetBorderDistances(const std::vector<IZqObject*>& models, double& left, double& right,
                                    IZqObject*& leftModel, IZqObject*& rightModel) {
  // Forward f = (sin a, 0, cos a); right r = (-cos a, 0, sin a), as a
  // positive heading turns left.
  constexpr double kReach = 25;  // metres ahead or behind
  const double fx = std::sin(p_yaw), fz = std::cos(p_yaw);
  const double rx = -fz, rz = fx;
  // A distance of 0 with a null model means that nothing was found on that side.
  left = right = 0;
  leftModel = rightModel = nullptr;
  for (IZqObject* model : models) {
    IZqPositionedObject* placed = Supports<IZqPositionedObject>(model);
    if (!placed) continue;
    const TPoint3D q = placed->GetPosition();
    const double dx = q.x - p_position.x, dz = q.z - p_position.z;
    // Splits the way to the model into a part along the car and a part across it; anything more
    // than 25 m ahead or behind is left out.
    if (std::abs(dx * fx + dz * fz) > kReach) continue;
    const double across = dx * rx + dz * rz;
    // The nearest model on each side wins, judged by its position and not its extent. At heading 0
    // a model 4 m towards -x has across = 4 and counts as right; one exactly in line counts for
    // neither side.
    if (across > 0 && (!rightModel || across < right)) {
      right = across;
      rightModel = model;
    } else if (across < 0 && (!leftModel || -across < left)) {
      left = -across;
      leftModel = model;
    }
  }
}

double TZqHostCar::GetOffsetFromLaneCenter() { return p_world.Locate(*this).offset; }

int TZqHostCar::GetLaneNumber() {
  if (p_replayValues) return p_replayLane;
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? at.lane->GetIndex() : 0;
}

double TZqHostCar::GetLaneWidth() {
  if (p_replayValues) return p_replayLaneWidth;
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? at.lane->GetWidth() : 0;
}

TPoint3S TZqHostCar::GetLaneDirection() {
  if (p_replayValues) return Single(p_replayLaneDirection);
  TZqLaneLocation at = p_world.Locate(*this);
  TZqLaneFrame frame;
  if (!at.lane || !at.lane->GetFrame(at.t, ZQ_FRAME_DIRECTION, frame)) return {};
  return Single(frame.Direction);
}

float TZqHostCar::GetLaneCurvature() {
  if (p_replayValues) return static_cast<float>(p_replayLaneCurvature);
  TZqLaneLocation at = p_world.Locate(*this);
  TZqLaneFrame frame;
  if (!at.lane || !at.lane->GetFrame(at.t, ZQ_FRAME_DIRECTION, frame)) return 0;
  return static_cast<float>(frame.Curvature);
}

int TZqHostCar::GetSpeedLimit() {
  // The fraction is cut off and not rounded, so 79.9 is reported as 79.
  if (p_replayValues) return static_cast<int>(p_replaySpeedLimit);
  TZqLaneLocation at = p_world.Locate(*this);
  return at.lane ? static_cast<int>(at.lane->Road().GetSpeedLimit()) : 0;
}

// ------------------------------------------------------------ the driver

int32_t TZqHostMainDriver::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqMainDriver, IZqJoystickInput>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

IZqCarInstance* TZqHostMainDriver::GetCar() { return p_world.DrivenCar(); }
int TZqHostMainDriver::GetDriverMode() { return p_world.DriverMode(); }

// The pedals and the steering are only stored here; they reach the car with the next Apply. The
// gear and engine setters call Apply themselves.
void TZqHostMainDriver::SetSteering(double value) { p_input.steering = ClampInput(value, -1, 1, "steering"); }
void TZqHostMainDriver::SetThrottle(double value) { p_input.throttle = ClampInput(value, 0, 1, "throttle"); }
void TZqHostMainDriver::SetBrake(double value) { p_input.brake = ClampInput(value, 0, 1, "brake"); }
void TZqHostMainDriver::SetClutch(double value) { p_input.clutch = ClampInput(value, 0, 1, "clutch"); }
void TZqHostMainDriver::SetParkBrake(double value) { p_input.park = ClampInput(value, 0, 1, "park brake"); }

void TZqHostMainDriver::SetAutoGearBoxStatus(int status) {
  // An unknown gear raises before anything is stored, so driver and car keep the old one.
  switch (status) {
    case ZqDriverGear::Park:
    case ZqDriverGear::Reverse:
    case ZqDriverGear::Neutral:
    case ZqDriverGear::Drive:
    case ZqDriverGear::Second:
    case ZqDriverGear::Low: break;
    default: throw EZqError("No automatic gear " + std::to_string(status));
  }
  p_autoGear = status;
  if (TZqHostCar* car = p_world.DrivenCar()) Apply(*car);
}

void TZqHostMainDriver::SetManualGear(int gear) {
  if (gear < 1 || gear > ZQ_MANUAL_REVERSE) throw EZqError("No manual gear " + std::to_string(gear));
  p_manualGear = gear;
  if (TZqHostCar* car = p_world.DrivenCar()) Apply(*car);
}

void TZqHostMainDriver::SetExternalGearControl(bool external) {
  p_external = external;
  if (TZqHostCar* car = p_world.DrivenCar()) Apply(*car);
}

// Translates the rig's switch byte into the car's lamp bits. A car with head lamp and brake light
// on, given only the left winker, ends with brake light and left blinker.
uint32_t ZqRigLamps(uint32_t lamps, uint8_t status) {
  // The rig's switches own these lamps; the brake light and the rest stay.
  constexpr uint32_t kSwitched = ZqLight::Head | ZqLight::HighBeam | ZqLight::RightBlinker | ZqLight::LeftBlinker;
  const auto on = [status](NerevoSimLightStatus light) { return (status & LightBit(light)) != 0; };
  lamps &= ~kSwitched;
  // High beam alone also lights the head lamp, since the lamp bits treat high beam as an addition
  // to it.
  if (on(nerevo_LIGHT_LOW_BEAM) || on(nerevo_LIGHT_HIGH_BEAM)) lamps |= ZqLight::Head;
  if (on(nerevo_LIGHT_HIGH_BEAM)) lamps |= ZqLight::HighBeam;
  if (on(nerevo_LIGHT_RIGHT_WINKER)) lamps |= ZqLight::RightBlinker;
  if (on(nerevo_LIGHT_LEFT_WINKER)) lamps |= ZqLight::LeftBlinker;
  return lamps;
}

void TZqHostMainDriver::SetLights(uint32_t lights) {
  if (TZqHostCar* car = p_world.DrivenCar())
    car->SetLights(ZqRigLamps(car->GetLightState(), static_cast<uint8_t>(lights)));
}

void TZqHostMainDriver::SetEngineOn() {
  p_engineOn = true;
  if (TZqHostCar* car = p_world.DrivenCar()) Apply(*car);
}

void TZqHostMainDriver::SetEngineOff() {
  p_engineOn = false;
  if (TZqHostCar* car = p_world.DrivenCar()) Apply(*car);
}

namespace {
constexpr int kButtons = 128;
void CheckButton(int button) {
  if (button < 1 || button > kButtons)
    throw EZqError("Joystick buttons are 1 to " + std::to_string(kButtons) + ", not " + std::to_string(button));
}
}  // namespace

void TZqHostMainDriver::PressButton(int button) {
  CheckButton(button);
  // Rigs may report a held button again and again; only the change from up to down raises an
  // event.
  if (p_buttons.test(static_cast<size_t>(button - 1))) return;
  // The state is set before the event, so a handler that asks IsButtonDown gets the new answer.
  // Buttons count from 1 and the bits from 0.
  p_buttons.set(static_cast<size_t>(button - 1));
  RaiseEvent<ZqEvent::JoystickButtonDown>(&p_world.Services(), button);
}

void TZqHostMainDriver::ReleaseButton(int button) {
  CheckButton(button);
  if (!p_buttons.test(static_cast<size_t>(button - 1))) return;
  p_buttons.reset(static_cast<size_t>(button - 1));
  RaiseEvent<ZqEvent::JoystickButtonUp>(&p_world.Services(), button);
}

bool TZqHostMainDriver::IsButtonDown(int button) {
  // A number out of range is simply not down here, whereas pressing or releasing it raises.
  return button >= 1 && button <= kButtons && p_buttons.test(static_cast<size_t>(button - 1));
}

// Starts every car from the same state: inputs at rest, automatic in drive, engine on. Settings
// from the car driven before do not carry over.
void TZqHostMainDriver::TakeCar(TZqHostCar& car) {
  p_input = {};
  p_autoGear = ZqDriverGear::Drive;
  p_manualGear = 1;
  p_external = false;
  p_engineOn = true;
  Apply(car);
}

void TZqHostMainDriver::Apply(TZqHostCar& car) {
  // A reference to the car's own inputs, so the assignment below replaces them all at once, the
  // park brake included.
  TZqHostCar::TInputs& in = car.Inputs();
  in = p_input;
  car.SetAutoGear(p_autoGear);
  car.SetManualGear(p_manualGear);
  car.SetExternalGears(p_external);
  car.SetEngine(p_engineOn);
}
