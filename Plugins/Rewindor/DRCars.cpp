/*
 * Records cars and the driver's controls and puts them back during a replay. Capturing copies the
 * host's state into a save record, saving encodes that record with its movements, and loading
 * decodes it again. Interpolation blends the loaded frame with the next one from the stream, so a
 * frame must be loaded first. Applying then writes the record to the host, for current cars from
 * the physics hooks. Model changes are only flagged by loading and interpolation, and carried out
 * when the record is applied. Older cars use a field-by-field layout with optional parts instead
 * of fixed blocks.
 */
#include "DRCars.h"

#include <cmath>
#include <cstring>

#include "DRModelBinding.h"
#include "DRRecorderLink.h"
#include "ZqPluginCore/ZqHelmdeck.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// Offsets are in bytes, not in elements of T. The block layouts below rest on these two helpers.
template <class T>
T At(const uint8_t* aBytes, size_t aOffset) {
  return ZqGetLE<T>(aBytes + aOffset);
}
template <class T>
void PutAt(uint8_t* aBytes, size_t aOffset, T aValue) {
  ZqPutLE(aBytes + aOffset, aValue);
}

GLPointType GetGLPoint(const uint8_t* b, size_t at) {
  return {At<float>(b, at), At<float>(b, at + 4), At<float>(b, at + 8), At<float>(b, at + 12)};
}
void PutGLPoint(uint8_t* b, size_t at, const GLPointType& p) {
  PutAt(b, at, p.x);
  PutAt(b, at + 4, p.y);
  PutAt(b, at + 8, p.z);
  PutAt(b, at + 12, p.w);
}
TPoint3S GetPoint3S(const uint8_t* b, size_t at) { return {At<float>(b, at), At<float>(b, at + 4), At<float>(b, at + 8)}; }
void PutPoint3S(uint8_t* b, size_t at, const TPoint3S& p) {
  PutAt(b, at, p.x);
  PutAt(b, at + 4, p.y);
  PutAt(b, at + 8, p.z);
}
// The fourth component is 0 because this is a direction, not a position.
GLPointType Direction(const TPoint3D& d) {
  return {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z), 0};
}
GLPointType Direction(const TPoint3S& d) { return {d.x, d.y, d.z, 0}; }
// Leaves w out, so a direction counts as missing when its three axes are 0.
bool IsZero(const GLPointType& p) { return p.x == 0 && p.y == 0 && p.z == 0; }

// The user's car, or none while nobody drives.
IZqCarInstance* MainDriverCar(IZqApplicationServices* aServices) {
  // Each step may be missing, so a null at any of them ends in null, which callers compare with a
  // car that is not null.
  IZqMainForm* form = aServices ? aServices->GetMainForm() : nullptr;
  IZqMainDriver* driver = form ? form->GetMainDriver() : nullptr;
  return driver ? driver->GetCar() : nullptr;
}

// theHelmdeck when it drives a simulator rig, read at each use.
IZqHelmdeck* SimulatorRig() {
  // The global is read once into a local, so the test and the returned pointer concern the same
  // object.
  IZqHelmdeck* rig = theHelmdeck;
  return rig && rig->IsCurrentTypeDriveSimulator() ? rig : nullptr;
}

}  // namespace

// ------------------------------------------------------------ blocks

void DREncodeLogValues(const VehicleLogInputType& v, uint8_t* b) {
  // Writes at fixed offsets counted from the start of the log values. The car block holds them
  // from byte 96 up to the next field at 416, which leaves them 320 bytes. The reserved stretches
  // are copied too, so a record that is loaded and saved again keeps bytes this code has no
  // meaning for.
  std::memcpy(b, v.Reserved0, sizeof v.Reserved0);
  PutAt(b, 32, v.Distance);
  PutAt(b, 40, v.Speed);
  PutGLPoint(b, 48, v.Velocity);
  PutPoint3S(b, 64, v.LinearAcceleration);
  std::memcpy(b + 76, v.Reserved76, sizeof v.Reserved76);
  PutPoint3S(b, 80, v.AngularAcceleration);
  std::memcpy(b + 92, v.Reserved92, sizeof v.Reserved92);
  PutPoint3S(b, 96, v.AngularVelocity);
  std::memcpy(b + 108, v.Reserved108, sizeof v.Reserved108);
  PutAt(b, 144, v.Gear);
  std::memcpy(b + 148, v.Reserved148, sizeof v.Reserved148);
  PutAt(b, 152, v.Steering);
  PutAt(b, 160, v.Throttle);
  PutAt(b, 168, v.Brake);
  PutAt(b, 176, v.Clutch);
  PutAt(b, 184, v.StateValue);
  PutAt(b, 192, v.WheelBase);
  std::memcpy(b + 200, v.Reserved200, sizeof v.Reserved200);
}

// The mirror of DREncodeLogValues. An offset changed in one must be changed in the other, or saved
// recordings read back wrong.
VehicleLogInputType DRDecodeLogValues(const uint8_t* b) {
  VehicleLogInputType v;
  std::memcpy(v.Reserved0, b, sizeof v.Reserved0);
  v.Distance = At<double>(b, 32);
  v.Speed = At<double>(b, 40);
  v.Velocity = GetGLPoint(b, 48);
  v.LinearAcceleration = GetPoint3S(b, 64);
  std::memcpy(v.Reserved76, b + 76, sizeof v.Reserved76);
  v.AngularAcceleration = GetPoint3S(b, 80);
  std::memcpy(v.Reserved92, b + 92, sizeof v.Reserved92);
  v.AngularVelocity = GetPoint3S(b, 96);
  std::memcpy(v.Reserved108, b + 108, sizeof v.Reserved108);
  v.Gear = At<int32_t>(b, 144);
  std::memcpy(v.Reserved148, b + 148, sizeof v.Reserved148);
  v.Steering = At<double>(b, 152);
  v.Throttle = At<double>(b, 160);
  v.Brake = At<double>(b, 168);
  v.Clutch = At<double>(b, 176);
  v.StateValue = At<double>(b, 184);
  v.WheelBase = At<double>(b, 192);
  std::memcpy(v.Reserved200, b + 200, sizeof v.Reserved200);
  return v;
}

// The fields are packed without gaps, so many doubles lie at offsets that are no multiple of 8:
// steering starts at 4, right after the four bytes of lightState. That is why the fields go one by
// one instead of as a copy of the struct. The last one, TrailerResourceID, ends at byte 508, and
// the buffer must hold at least that much.
void DREncodeCarBlock(const DRCar10004Class::SaveDataType& d, uint8_t* b) {
  PutAt(b, 0, d.lightState);
  PutAt(b, 4, d.steering);
  PutAt(b, 12, d.throttle);
  PutAt(b, 20, d.brake);
  PutAt(b, 28, d.Clutch);
  PutAt(b, 36, d.appliedSteering);
  PutAt(b, 44, d.appliedThrottle);
  PutAt(b, 52, d.appliedBrake);
  PutAt(b, 60, d.appliedClutch);
  PutAt(b, 68, d.speed);
  PutAt<uint8_t>(b, 76, d.headLight ? 1 : 0);
  PutAt<uint8_t>(b, 77, d.dynamicsEnabled ? 1 : 0);
  PutAt(b, 78, d.bodyRollAngle);
  PutAt(b, 86, d.bodyPitchAngle);
  PutAt(b, 94, d.NumberOfMovements);
  // The log values use offsets of their own, so they get a pointer moved to their start: their
  // Gear at 144 lands at byte 240 of the car block.
  DREncodeLogValues(d.LogValues, b + 96);
  PutAt(b, 416, d.TransmissionState);
  PutAt(b, 417, d.WiperStatus);
  PutGLPoint(b, 418, d.direction);
  PutPoint3S(b, 434, d.BodyDirection);
  PutAt(b, 446, d.speedInMetresPerSecond);
  PutAt(b, 454, d.SpeedLimit);
  PutAt(b, 462, d.RPM);
  PutAt(b, 470, d.laneNumber);
  PutAt(b, 472, d.laneWidth);
  PutGLPoint(b, 480, d.laneDirection);
  PutAt(b, 496, d.laneCurvature);
  PutAt(b, 500, d.VehicleModelResourceID);
  PutAt(b, 504, d.TrailerResourceID);
}

// Reads the layout of DREncodeCarBlock. It checks no length, so the caller must have read a whole
// block first, as ReadCarPayload does.
DRCar10004Class::SaveDataType DRDecodeCarBlock(const uint8_t* b) {
  DRCar10004Class::SaveDataType d;
  d.lightState = At<uint32_t>(b, 0);
  d.steering = At<double>(b, 4);
  d.throttle = At<double>(b, 12);
  d.brake = At<double>(b, 20);
  d.Clutch = At<double>(b, 28);
  d.appliedSteering = At<double>(b, 36);
  d.appliedThrottle = At<double>(b, 44);
  d.appliedBrake = At<double>(b, 52);
  d.appliedClutch = At<double>(b, 60);
  d.speed = At<double>(b, 68);
  // Any byte other than 0 counts as true, though the encoder writes only 0 and 1.
  d.headLight = At<uint8_t>(b, 76) != 0;
  d.dynamicsEnabled = At<uint8_t>(b, 77) != 0;
  d.bodyRollAngle = At<double>(b, 78);
  d.bodyPitchAngle = At<double>(b, 86);
  d.NumberOfMovements = At<int16_t>(b, 94);
  d.LogValues = DRDecodeLogValues(b + 96);
  d.TransmissionState = At<uint8_t>(b, 416);
  d.WiperStatus = At<uint8_t>(b, 417);
  d.direction = GetGLPoint(b, 418);
  d.BodyDirection = GetPoint3S(b, 434);
  d.speedInMetresPerSecond = At<double>(b, 446);
  d.SpeedLimit = At<double>(b, 454);
  d.RPM = At<double>(b, 462);
  d.laneNumber = At<int16_t>(b, 470);
  d.laneWidth = At<double>(b, 472);
  d.laneDirection = GetGLPoint(b, 480);
  d.laneCurvature = At<float>(b, 496);
  d.VehicleModelResourceID = At<int32_t>(b, 500);
  d.TrailerResourceID = At<int32_t>(b, 504);
  return d;
}

// Takes 34 bytes: the GUID up to 16, two doubles up to 32, and the 16-bit movement count.
void DREncodeTrailerBlock(const DRCar10004Class::TrailerSaveDataType& d, uint8_t* b) {
  DRPutGUID(b, d.TrailerInstanceGUID);
  PutAt(b, 16, d.TrailerAngle);
  PutAt(b, 24, d.TrailerPitchAngle);
  PutAt(b, 32, d.NumberOfMovements);
}

DRCar10004Class::TrailerSaveDataType DRDecodeTrailerBlock(const uint8_t* b) {
  DRCar10004Class::TrailerSaveDataType d;
  d.TrailerInstanceGUID = DRGetGUID(b);
  d.TrailerAngle = At<double>(b, 16);
  d.TrailerPitchAngle = At<double>(b, 24);
  d.NumberOfMovements = At<int16_t>(b, 32);
  return d;
}

// ------------------------------------------------------------ lights

DRLightCalls DRCarLightCalls(uint32_t aShown, uint32_t aRecorded) {
  using namespace DRCarLight;
  using S = DRLightCall::Switch;
  // Compares the lights the car shows with the recorded ones and lists the switches to call. An
  // "on" is listed only when the light is not yet showing, so a frame that repeats the same lights
  // does not switch them on again. At most four calls result: three for the blinkers and one for
  // the brake light.
  DRLightCalls out;
  const bool left = aRecorded & LeftBlinker, right = aRecorded & RightBlinker;
  if (left && right) {
    // Both blinkers recorded means hazard lights. A car showing only one of them still gets the
    // call, since both bits must be set to skip it.
    if ((aShown & (LeftBlinker | RightBlinker)) != (LeftBlinker | RightBlinker)) out.Add(S::HazardLights, true);
  } else if (left) {
    // Going from right to left gives two calls: left on, then right off. If left already shows
    // alone, there are none.
    if (!(aShown & LeftBlinker)) out.Add(S::LeftBlinker, true);
    if (aShown & RightBlinker) out.Add(S::RightBlinker, false);
  } else if (right) {
    if (!(aShown & RightBlinker)) out.Add(S::RightBlinker, true);
    if (aShown & LeftBlinker) out.Add(S::LeftBlinker, false);
  } else {
    // With no blinker recorded, all three switches are turned off without looking at what shows,
    // so the hazard switch is released along with the two blinkers.
    out.Add(S::LeftBlinker, false);
    out.Add(S::RightBlinker, false);
    out.Add(S::HazardLights, false);
  }
  if (aRecorded & Brake) {
    if (!(aShown & Brake)) out.Add(S::BrakeLight, true);
  } else {
    // Like the blinkers, the brake light is turned off without a check of its present state.
    out.Add(S::BrakeLight, false);
  }
  return out;
}

void DRApplyCarLights(IZqMovingObjectInstance& aCar, uint32_t aLightState) {
  // The car's lights are read once, before any switch is called, so the list does not change while
  // it is worked through.
  const DRLightCalls calls = DRCarLightCalls(aCar.GetLightState(), aLightState);
  for (size_t i = 0; i < calls.count; ++i) {
    const DRLightCall& c = calls.calls[i];
    switch (c.which) {
      case DRLightCall::Switch::LeftBlinker: aCar.SetLeftBlinker(c.on); break;
      case DRLightCall::Switch::RightBlinker: aCar.SetRightBlinker(c.on); break;
      case DRLightCall::Switch::HazardLights: aCar.SetHazardLights(c.on); break;
      case DRLightCall::Switch::BrakeLight: aCar.SetBrakeLight(c.on); break;
    }
  }
}

void DRApplyHeadLight(IZqMovingObjectInstance& aCar, bool aOn) {
  static const std::string kKey = "HeadLightControlledByPlugin";
  // The headlight is asked for through a plug-in data entry, not a setter. The entry is read
  // first, so a car already marked "True" gets no second write while the light stays on.
  const std::string now = aCar.GetPluginData(DRControlledByPluginDataID, kKey);
  if (aOn && now != "True") aCar.SetPluginData(DRControlledByPluginDataID, kKey, "True");
  else if (!aOn && !now.empty()) aCar.SetPluginData(DRControlledByPluginDataID, kKey, "");
}

namespace {
void ApplyBodyDynamics(IZqMovingObjectInstance& aCar, bool aOn, double aRoll, double aPitch) {
  aCar.SetBodyDynamics(aOn);
  // With dynamics off the angles are not sent, and the host is only told that they no longer
  // apply.
  if (!aOn) return;
  aCar.SetBodyRollAngle(static_cast<float>(aRoll));
  aCar.SetBodyPitchAngle(static_cast<float>(aPitch));
}

// Length is measured along z and height along y, from the bounds of the model resource. An
// instance or a resource that is missing gives 0.
double ModelExtent(IZqInstance* aInstance, bool aLength) {
  IZqModelResource* model = aInstance ? aInstance->GetResource() : nullptr;
  if (!model) return 0;
  const TPoint3D lo = model->GetBoundsMin(), hi = model->GetBoundsMax();
  return aLength ? std::abs(hi.z - lo.z) : std::abs(hi.y - lo.y);
}
}  // namespace

// ------------------------------------------------------------ current cars

void DRCar10004Class::SetVehicleModelResourceID(int32_t aID) {
  // An equal ID leaves the flag as it is. The flag therefore says that a change is waiting for
  // ApplyModels, which would otherwise set the model again on each applied frame.
  if (aID == FSaveData.VehicleModelResourceID) return;
  FSaveData.VehicleModelResourceID = aID;
  p_VehicleModelModified = true;
}

void DRCar10004Class::SetTrailerResourceID(int32_t aID) {
  // Works as for the vehicle model, with a flag of its own, so a new trailer does not cause the
  // car's model to be set again.
  if (aID == FSaveData.TrailerResourceID) return;
  FSaveData.TrailerResourceID = aID;
  p_TrailerModified = true;
}

double DRCar10004Class::GetCarLength() const { return ModelExtent(HostInstance(), true); }
double DRCar10004Class::GetCarHeight() const { return ModelExtent(HostInstance(), false); }

// Writes what the base class saves, the car block, the movements, and then the trailer part if
// there is one. ReadCarPayload expects this order.
void DRCar10004Class::DoSaveToStream(DRWriter& aWriter) const {
  DRCustomMovingObjectClass::DoSaveToStream(aWriter);
  SaveDataType data = FSaveData;
  // The count is filled in on a copy, because the method is const and the block must state the
  // number of movements that follow it.
  data.NumberOfMovements = GetNumberOfMovements();
  // Starting from zeros gives any byte the encoder does not set a fixed value.
  std::array<uint8_t, BlockSize> block{};
  DREncodeCarBlock(data, block.data());
  aWriter.Bytes(block.data(), block.size());
  DRWriteMovements(aWriter, p_Movements);
  // The ID in the block already tells the reader that no trailer follows, so nothing more may be
  // written here.
  if (FSaveData.TrailerResourceID == ZERO_DRModelResourceID) return;
  TrailerSaveDataType trailer = FTrailerSaveData;
  // The count is taken from the list itself, since the reader uses it to find the end of the
  // trailer's movements.
  trailer.NumberOfMovements = static_cast<int16_t>(p_TrailerMovements.size());
  std::array<uint8_t, TrailerBlockSize> tb{};
  DREncodeTrailerBlock(trailer, tb.data());
  aWriter.Bytes(tb.data(), tb.size());
  DRWriteMovements(aWriter, p_TrailerMovements);
}

namespace {
// A car's payload after the pose, read whole before anything changes.
struct CarPayload {
  DRCar10004Class::SaveDataType data;
  DRMovementList movements;
  // Filled only when data.TrailerResourceID names a trailer; the same goes for the list below.
  DRCar10004Class::TrailerSaveDataType trailer;
  DRMovementList trailerMovements;
};

// Reads the parts in the order DoSaveToStream wrote them. The block comes first because it holds
// both the number of movements and the ID that decides whether a trailer block follows.
CarPayload ReadCarPayload(DRReader& aReader) {
  CarPayload p;
  std::array<uint8_t, DRCar10004Class::BlockSize> block;
  aReader.Bytes(block.data(), block.size(), "a car's block");
  p.data = DRDecodeCarBlock(block.data());
  p.movements = DRReadMovements(aReader, p.data.NumberOfMovements, "a car's movements");
  if (p.data.TrailerResourceID != ZERO_DRModelResourceID) {
    std::array<uint8_t, DRCar10004Class::TrailerBlockSize> tb;
    aReader.Bytes(tb.data(), tb.size(), "a car's trailer block");
    p.trailer = DRDecodeTrailerBlock(tb.data());
    p.trailerMovements = DRReadMovements(aReader, p.trailer.NumberOfMovements, "a trailer's movements");
  }
  return p;
}
}  // namespace

// The pose and the payload are read into locals first. If the data ends early, the reader raises
// before a member has changed, and the object keeps its former frame whole.
void DRCar10004Class::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  const auto pose = DRReadPose(aReader, aVersion, Pose());
  CarPayload p = ReadCarPayload(aReader);
  Pose() = pose;
  const int32_t vehicle = p.data.VehicleModelResourceID, trailer = p.data.TrailerResourceID;
  // The old IDs are put into the new record before it is taken over, so that the setters below
  // still see a difference. With 3 loaded before and 5 now, SetVehicleModelResourceID(5) finds 3
  // and sets its flag; had the record brought the 5 along, the change would go unnoticed and the
  // model would stay.
  p.data.VehicleModelResourceID = FSaveData.VehicleModelResourceID;
  p.data.TrailerResourceID = FSaveData.TrailerResourceID;
  FSaveData = p.data;
  SetVehicleModelResourceID(vehicle);
  SetTrailerResourceID(trailer);
  p_Movements = std::move(p.movements);
  FTrailerSaveData = p.trailer;
  p_TrailerMovements = std::move(p.trailerMovements);
}

void DRCar10004Class::DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) {
  // The next frame is read whole before anything moves.
  const auto nextPose = DRReadPose(aReader, aVersion, Pose());
  // The record in memory stands for time t0 and the one in the stream for t1. The blend overwrites
  // the former, so another time between the same two frames needs the first frame loaded again.
  const CarPayload next = ReadCarPayload(aReader);
  InterpolatePose(nextPose, t0, t1, t);
  DRInterpolateMovements(p_Movements, next.movements, t0, t1, t);
  SaveDataType& d = FSaveData;
  const SaveDataType& n = next.data;
  // The pointers to members name the plain numbers that are blended. A new double in the record is
  // not blended unless it is added here.
  for (auto field : {&SaveDataType::steering, &SaveDataType::throttle, &SaveDataType::brake, &SaveDataType::Clutch,
                     &SaveDataType::appliedSteering, &SaveDataType::appliedThrottle, &SaveDataType::appliedBrake,
                     &SaveDataType::appliedClutch, &SaveDataType::speed})
    d.*field = CalcLinear(d.*field, n.*field, t0, t1, t);
  // Without a trailer in the next frame there is nothing to blend towards, and the present angles
  // and movements stand.
  if (n.TrailerResourceID != ZERO_DRModelResourceID) {
    // The trailer's angle goes through CalcAngleLinear, unlike its pitch, which is blended as a
    // plain number.
    FTrailerSaveData.TrailerAngle = CalcAngleLinear(FTrailerSaveData.TrailerAngle, next.trailer.TrailerAngle, t0, t1, t);
    FTrailerSaveData.TrailerPitchAngle =
        CalcLinear(FTrailerSaveData.TrailerPitchAngle, next.trailer.TrailerPitchAngle, t0, t1, t);
    DRInterpolateMovements(p_TrailerMovements, next.trailerMovements, t0, t1, t);
  }
  // The next frame's body angles count only if its dynamics were on. The flag itself is not taken
  // over here, and neither are lightState and headLight: they stay as loaded.
  if (n.dynamicsEnabled) {
    d.bodyRollAngle = CalcLinear(d.bodyRollAngle, n.bodyRollAngle, t0, t1, t);
    d.bodyPitchAngle = CalcLinear(d.bodyPitchAngle, n.bodyPitchAngle, t0, t1, t);
  }
  // What follows has no sensible value in between, such as a model ID or a lane number, and is
  // taken over whole. Between frames at 10 and 12, a time of 10.5 keeps the first frame's values
  // and 11.5 takes the next one's.
  if (!DRAtLeastHalfWay(t0, t1, t)) return;
  // The setters are used here so that a changed ID also sets the flag ApplyModels looks at.
  SetVehicleModelResourceID(n.VehicleModelResourceID);
  SetTrailerResourceID(n.TrailerResourceID);
  d.LogValues = n.LogValues;
  d.TransmissionState = n.TransmissionState;
  d.WiperStatus = n.WiperStatus;
  d.direction = n.direction;
  d.BodyDirection = n.BodyDirection;
  d.speedInMetresPerSecond = n.speedInMetresPerSecond;
  d.SpeedLimit = n.SpeedLimit;
  d.RPM = n.RPM;
  d.laneNumber = n.laneNumber;
  d.laneWidth = n.laneWidth;
  d.laneDirection = n.laneDirection;
  d.laneCurvature = n.laneCurvature;
}

// Captures the host's state for saving. The base class takes its part first; without a host the
// record keeps what it held.
void DRCar10004Class::GetInfoFromHostInstance() {
  DRCustomMovingObjectClass::GetInfoFromHostInstance();
  IZqInstance* host = HostInstance();
  if (!host) return;
  SaveDataType& d = FSaveData;
  auto* car = Supports<IZqCarInstance>(host);
  // Tells the user's own car from the others, since only that one takes values from a simulator
  // rig and has its body angles recorded regardless of the model's options.
  const bool mainCar = car && car == MainDriverCar(Services());
  if (auto* moving = Supports<IZqMovingObjectInstance>(host)) {
    IZqModelResource* model = host->GetResource();
    const bool modelMoves = model && (model->GetPhysicsOptions() & ZqPhysicsOption::BodyDynamics);
    // For other objects both sides must agree: the instance must have body dynamics and its model
    // must allow them. The user's car skips both tests.
    d.dynamicsEnabled = mainCar || (moving->HasBodyDynamics() && modelMoves);
    if (d.dynamicsEnabled) {
      d.bodyRollAngle = moving->GetBodyRollAngle();
      // The user's car can come here without body dynamics, and then its body pitch is read
      // directly. Otherwise the pitch angle is taken with its sign turned, so 2 is recorded as -2.
      d.bodyPitchAngle = moving->HasBodyDynamics() ? -moving->GetPitchAngle() : moving->GetBodyPitchAngle();
    }
    d.lightState = moving->GetLightState();
  } else {
    d.lightState = 0;
  }
  auto* model = Supports<IZqModelInstance>(host);
  // Done before the test for a car, so the moving parts of other model instances are recorded too.
  p_Movements = DRCaptureMovements(model ? model->GetMovements() : nullptr);
  if (!car) {
    // What a car record holds of an object that is no car.
    const uint32_t light = d.lightState;
    // These values and lightState apply to any moving object, so they are kept aside while the
    // rest of the record is cleared.
    const bool dynamics = d.dynamicsEnabled;
    const double roll = d.bodyRollAngle, pitch = d.bodyPitchAngle;
    // Clearing the whole record drops controls, model IDs and lane values that an earlier capture
    // may have left.
    d = SaveDataType{};
    d.lightState = light;
    d.dynamicsEnabled = dynamics;
    d.bodyRollAngle = roll;
    d.bodyPitchAngle = pitch;
    d.LogValues.Initialize();
    FTrailerSaveData = {};
    p_TrailerMovements.clear();
    return;
  }
  d.steering = car->GetSteering();
  d.throttle = car->GetThrottle();
  d.brake = car->GetBrake();
  d.Clutch = car->GetClutch();
  d.appliedSteering = car->GetAppliedSteering();
  d.appliedThrottle = car->GetAppliedThrottle();
  d.appliedBrake = car->GetAppliedBrake();
  d.appliedClutch = car->GetAppliedClutch();
  d.speed = car->GetSpeed();
  d.headLight = car->GetHeadLight();
  if (mainCar) {
    if (IZqHelmdeck* rig = SimulatorRig()) {
      // The rig's own readings replace the car's steering, throttle and brake. The applied values
      // read above stay those of the car.
      d.steering = rig->GetWheelAngleHardwareValue();
      d.throttle = rig->GetThrottleHardwareValue();
      d.brake = rig->GetBrakeHardwareValue();
      const uint8_t switches = rig->GetLightStatus();
      // This replaces the light state read from the host, it does not add to it. The left switch
      // wins when both are set: 0x18 gives LeftBlinker only.
      d.lightState = (switches & 0x10) ? DRCarLight::LeftBlinker : (switches & 0x08) ? DRCarLight::RightBlinker : 0;
      // The brake light follows the pedal above a threshold: a reading of 0.05 leaves it off, 0.3
      // turns it on.
      if (d.brake > 0.1) d.lightState |= DRCarLight::Brake;
    }
  }
  DRModelResourceCollectionClass* resources = ModelResources();
  // Assigned directly and not through the setter, so capturing a car does not ask ApplyModels to
  // change its model. Without a resource collection the former ID stays.
  if (resources) d.VehicleModelResourceID = DRResourceIDOf(*resources, host->GetResource());
  d.LogValues = car->GetLogValues();
  d.TransmissionState = car->GetTransmissionState();
  d.WiperStatus = static_cast<uint8_t>(car->GetWiperStatus());
  d.direction = Direction(car->GetDirectionVector());
  d.BodyDirection = car->GetBodyDirection();
  d.speedInMetresPerSecond = car->GetSpeedMPS();
  d.RPM = car->GetEngineRPM();
  // What the car's own interface has no getter for comes from its logs.
  if (auto* logs = Supports<IZqVehicleLogs>(host)) {
    d.SpeedLimit = logs->GetSpeedLimit();
    // Narrowed because the block keeps the lane number in 16 bits.
    d.laneNumber = static_cast<int16_t>(logs->GetLaneNumber());
    d.laneWidth = logs->GetLaneWidth();
    d.laneDirection = Direction(logs->GetLaneDirection());
    d.laneCurvature = logs->GetLaneCurvature();
  }
  if (IZqThreeDeeStudio* trailerModel = car->GetTrailerModel()) {
    // The trailer's model decides whether there is a trailer. Without a resource collection the ID
    // is the zero one, and DoSaveToStream then leaves the trailer part out.
    d.TrailerResourceID = resources ? DRResourceIDOf(*resources, trailerModel) : ZERO_DRModelResourceID;
    IZqModelInstance* trailer = car->GetTrailer();
    // The model can be there without an instance; the GUID is then the default one and the
    // movement capture gets a null list.
    FTrailerSaveData.TrailerInstanceGUID = trailer ? trailer->GetGUID() : TGUID{};
    FTrailerSaveData.TrailerAngle = car->GetTrailerAngle();
    FTrailerSaveData.TrailerPitchAngle = car->GetTrailerPitchAngle();
    p_TrailerMovements = DRCaptureMovements(trailer ? trailer->GetMovements() : nullptr);
  } else {
    // Clears the traces of a trailer that has since been unhooked; the zero ID is what keeps
    // DoSaveToStream from writing a trailer block.
    d.TrailerResourceID = ZERO_DRModelResourceID;
    FTrailerSaveData = {};
    p_TrailerMovements.clear();
  }
}

// Puts the record onto the host in steps of growing demand: the pose, then body angles and lights
// for a moving object, then controls and models for a car. An object that is no car stops after
// the second step.
void DRCar10004Class::SetInfoToHostInstance() {
  ApplyPose();
  IZqInstance* host = HostInstance();
  if (!host) return;
  if (auto* moving = Supports<IZqMovingObjectInstance>(host)) {
    ApplyBodyDynamics(*moving, FSaveData.dynamicsEnabled, FSaveData.bodyRollAngle, FSaveData.bodyPitchAngle);
    DRApplyCarLights(*moving, FSaveData.lightState);
    DRApplyHeadLight(*moving, FSaveData.headLight);
  }
  auto* car = Supports<IZqCarInstance>(host);
  if (!car) return;
  ApplyCarValues(*car);
  ApplyModels(*car);
}

// Sends the record's numbers to the car. The speed is kept in km/h and divided by 3.6 for the
// host, so 90 becomes 25 metres per second; speedInMetresPerSecond is not sent, as it jumps at
// half way instead of being blended.
void DRCar10004Class::ApplyCarValues(IZqCarInstance& aCar) {
  const SaveDataType& d = FSaveData;
  aCar.SetSteering(d.steering);
  aCar.SetThrottle(d.throttle);
  aCar.SetBrake(d.brake);
  aCar.SetClutch(d.Clutch);
  aCar.SetAppliedSteering(d.appliedSteering);
  aCar.SetAppliedThrottle(d.appliedThrottle);
  aCar.SetAppliedBrake(d.appliedBrake);
  aCar.SetAppliedClutch(d.appliedClutch);
  // The host keeps one speed; the interpolated one stands.
  aCar.SetSpeedMS(d.speed / 3.6);
  // A frame without movements leaves the car's moving parts as they are.
  if (!p_Movements.empty()) DRApplyMovements(aCar.GetMovements(), p_Movements);
  aCar.SetLogValues(d.LogValues);
  aCar.SetTransmissionState(d.TransmissionState);
  aCar.SetWiperStatus(d.WiperStatus);
  // A car that was no car in its frame has no directions to show.
  if (!IsZero(d.direction)) aCar.SetDirectionVector({d.direction.x, d.direction.y, d.direction.z});
  // Widened with a 0 because IsZero takes four components. A zero vector would give the car no
  // direction at all, so it is held back.
  if (!IsZero({d.BodyDirection.x, d.BodyDirection.y, d.BodyDirection.z, 0})) aCar.SetBodyDirection(d.BodyDirection);
  aCar.SetSpeedLimit(d.SpeedLimit);
  aCar.SetEngineRPM(d.RPM);
  aCar.SetLaneNumber(d.laneNumber);
  aCar.SetLaneWidth(d.laneWidth);
  aCar.SetLaneDirection({d.laneDirection.x, d.laneDirection.y, d.laneDirection.z});
  aCar.SetLaneCurvature(d.laneCurvature);
  // The road position is looked up from the recorded pose, not from the position the host reports.
  const TPoint3S at{static_cast<float>(Pose().position_x), static_cast<float>(Pose().position_y),
                    static_cast<float>(Pose().position_z)};
  aCar.UpdateRoadPosition({at.x, at.y, at.z}, 1000.0);
}

void DRCar10004Class::ApplyModels(IZqCarInstance& aCar) {
  // The flag is cleared even if no model is found for the ID. The lookup thus runs once per change
  // and not on each frame, and the car keeps the model it has.
  if (p_VehicleModelModified) {
    if (FSaveData.VehicleModelResourceID != ZERO_DRModelResourceID)
      if (IZqThreeDeeStudio* model = DRThreeDeeModelOf(ModelResources(), FSaveData.VehicleModelResourceID))
        aCar.SetVehicleModel(model);
    p_VehicleModelModified = false;
  }
  if (p_TrailerModified) {
    IZqThreeDeeStudio* model = DRThreeDeeModelOf(ModelResources(), FSaveData.TrailerResourceID);
    // The old trailer is fetched and taken off the recorder before the model is set, because after
    // that GetTrailer may return another instance or none.
    if (IZqModelInstance* old = aCar.GetTrailer(); old && gDriveRecorder) gDriveRecorder->RemoveTrailer(old);
    aCar.SetTrailerModel(model);
    if (IZqModelInstance* trailer = aCar.GetTrailer()) {
      // The recorded GUID is set before AddTrailer, so the recorder receives the new trailer with
      // the identity it had in the recording.
      aCar.SetTrailerGUID(FTrailerSaveData.TrailerInstanceGUID);
      if (gDriveRecorder) gDriveRecorder->AddTrailer(trailer);
    }
    p_TrailerModified = false;
  }
  // Outside the flag on purpose of the data: the angles and movements change from frame to frame
  // while the model stays the same.
  if (FSaveData.TrailerResourceID != ZERO_DRModelResourceID) {
    aCar.SetTrailerAngle(FTrailerSaveData.TrailerAngle);
    aCar.SetTrailerPitchAngle(FTrailerSaveData.TrailerPitchAngle);
    if (IZqModelInstance* trailer = aCar.GetTrailer())
      if (!p_TrailerMovements.empty()) DRApplyMovements(trailer->GetMovements(), p_TrailerMovements);
  }
}

void DRCar10004Class::SetupCallbackFunctions(IZqInstance* aHostInstance) {
  // The base class runs first, so that the null set below also removes a move callback it may have
  // installed on the car.
  DRCustomMovingObjectClass::SetupCallbackFunctions(aHostInstance);
  auto* car = Supports<IZqCarInstance>(aHostInstance);
  if (!car) return;
  // The car is driven from its physics hooks, not its move callback.
  car->SetMoveCallback(nullptr);
  // Asks the host to use the override hook in place of its own physics for this car.
  car->SetBeforePhysicsCallback([](IZqCarInstance*, bool& aOverride, double) { aOverride = true; });
  // The hook holds a plain pointer to this object, so ClearCallbackFunctions has to run before the
  // object goes away. The frame is applied only while a replay runs.
  car->SetPhysicsOverrideCallback([this](IZqCarInstance*, double) {
    if (HostInstance() && DRIsReplaying()) SetInfoToHostInstance();
  });
}

void DRCar10004Class::ClearCallbackFunctions(IZqInstance* aHostInstance) {
  DRCustomMovingObjectClass::ClearCallbackFunctions(aHostInstance);
  if (auto* car = Supports<IZqCarInstance>(aHostInstance)) {
    // Removes both hooks that SetupCallbackFunctions placed, since one of them refers to this
    // object.
    car->SetBeforePhysicsCallback(nullptr);
    car->SetPhysicsOverrideCallback(nullptr);
  }
}

void DRCar10004Class::MoveCallBack(double aStep, IZqModelInstance* aObject) {
  if (IZqInstance* host = HostInstance()) {
    // The distance is taken before the base class callback gets its chance to move the host.
    const TPoint3D at = host->GetPosition();
    const double dx = at.x - Pose().position_x, dy = at.y - Pose().position_y, dz = at.z - Pose().position_z;
    // The way from the host's position to the recorded one, divided by the step, is the speed
    // needed. In a step of 0.02, a gap of 0.05 gives 2.5 and counts as moving; 0.01 gives 0.5 and
    // does not. The lower bound on the step prevents a division by zero.
    const bool moving = std::sqrt(dx * dx + dy * dy + dz * dz) / std::max(aStep, 1e-6) > 1.0;
    // Called only on a change, so a car that keeps moving is not told so again at each step.
    if (auto* m = Supports<IZqMovingObjectInstance>(host); m && m->GetMoving() != moving) m->SetMoving(moving);
  }
  DRCustomMovingObjectClass::MoveCallBack(aStep, aObject);
}

// ------------------------------------------------------------ older cars

namespace {
// Reads a record whose length depends on its flags and version. d comes in by value and serves as
// the default: parts missing from the stream keep what the caller passed, which is the present
// record when loading and an empty one when interpolating.
DRCar10003Class::SaveDataType ReadOldCar(DRReader& r, int32_t aVersion, DRCar10003Class::SaveDataType d) {
  const char* what = "an older car record";
  d.lightState = r.Get<uint32_t>(what);
  d.steering = r.Double(what);
  d.throttle = r.Double(what);
  d.brake = r.Double(what);
  d.speed = r.Double(what);
  d.headLight = r.Bool(what);
  d.hasTrailer = r.Bool(what);
  // The trailer numbers are in the stream only behind a true flag. Reading them without it would
  // shift all fields that follow.
  if (d.hasTrailer) {
    d.trailerAngle = r.Double(what);
    d.trailerPitchAngle = r.Double(what);
    d.pivotPosition_x = r.Double(what);
    d.pivotPosition_y = r.Double(what);
    d.pivotPosition_z = r.Double(what);
  }
  // Records below version 10001 end before this flag, so reading it there would eat into the data
  // behind them.
  if (aVersion >= 10001) {
    d.dynamicsEnabled = r.Bool(what);
    if (d.dynamicsEnabled) {
      d.bodyRollAngle = r.Double(what);
      d.bodyPitchAngle = r.Double(what);
    }
  }
  return d;
}
}  // namespace

void DRCar10003Class::BeforeDestruction() {
  DRCustomMovingObjectClass::BeforeDestruction();
  if (p_TrailerInstance) {
    // The callback is removed first because it refers to this object, and deleting the trailer
    // must not call back into it.
    p_TrailerInstance->SetMoveCallback(nullptr);
    p_TrailerInstance->Delete(true);
    p_TrailerInstance = nullptr;
  }
}

void DRCar10003Class::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  const auto pose = DRReadPose(aReader, aVersion, Pose());
  // ReadOldCar works on a copy, so a read that raises leaves both the record and the pose
  // unchanged.
  FSaveData = ReadOldCar(aReader, aVersion, FSaveData);
  Pose() = pose;
  p_Version = aVersion;
}

void DRCar10003Class::DoSaveToStream(DRWriter& aWriter) const {
  DRCustomMovingObjectClass::DoSaveToStream(aWriter);
  const SaveDataType& d = FSaveData;
  aWriter.Put(d.lightState);
  // The order here and below must match ReadOldCar, which has only the two flags to find its way
  // by.
  for (double v : {d.steering, d.throttle, d.brake, d.speed}) aWriter.Double(v);
  aWriter.Bool(d.headLight);
  aWriter.Bool(d.hasTrailer);
  if (d.hasTrailer)
    for (double v : {d.trailerAngle, d.trailerPitchAngle, d.pivotPosition_x, d.pivotPosition_y, d.pivotPosition_z})
      aWriter.Double(v);
  // Written whatever version was loaded, so these bytes have to be read back as version 10001 or
  // later.
  aWriter.Bool(d.dynamicsEnabled);
  if (d.dynamicsEnabled) {
    aWriter.Double(d.bodyRollAngle);
    aWriter.Double(d.bodyPitchAngle);
  }
}

void DRCar10003Class::DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) {
  const auto nextPose = DRReadPose(aReader, aVersion, Pose());
  // Starts from an empty record and not from the present one, so values missing from the next
  // frame are not mistaken for its own.
  const SaveDataType n = ReadOldCar(aReader, aVersion, SaveDataType{});
  InterpolatePose(nextPose, t0, t1, t);
  SaveDataType& d = FSaveData;
  d.steering = CalcLinear(d.steering, n.steering, t0, t1, t);
  d.throttle = CalcLinear(d.throttle, n.throttle, t0, t1, t);
  d.brake = CalcLinear(d.brake, n.brake, t0, t1, t);
  d.speed = CalcLinear(d.speed, n.speed, t0, t1, t);
  // Only numbers are blended in this class. The lights and the flags stay those of the loaded
  // frame up to the next load.
  if (n.hasTrailer) {
    d.trailerAngle = CalcAngleLinear(d.trailerAngle, n.trailerAngle, t0, t1, t);
    d.trailerPitchAngle = CalcLinear(d.trailerPitchAngle, n.trailerPitchAngle, t0, t1, t);
    d.pivotPosition_x = CalcLinear(d.pivotPosition_x, n.pivotPosition_x, t0, t1, t);
    d.pivotPosition_y = CalcLinear(d.pivotPosition_y, n.pivotPosition_y, t0, t1, t);
    d.pivotPosition_z = CalcLinear(d.pivotPosition_z, n.pivotPosition_z, t0, t1, t);
  }
  // The version is tested as well, since below 10001 the flag was not read from the stream.
  if (aVersion >= 10001 && n.dynamicsEnabled) {
    d.bodyRollAngle = CalcLinear(d.bodyRollAngle, n.bodyRollAngle, t0, t1, t);
    d.bodyPitchAngle = CalcLinear(d.bodyPitchAngle, n.bodyPitchAngle, t0, t1, t);
  }
}

// Sets the pose, body angles and lights only; steering, throttle and speed are not sent to the
// host. The trailer is placed separately, from its own move callback.
void DRCar10003Class::SetInfoToHostInstance() {
  ApplyPose();
  if (auto* moving = Supports<IZqMovingObjectInstance>(HostInstance())) {
    ApplyBodyDynamics(*moving, FSaveData.dynamicsEnabled, FSaveData.bodyRollAngle, FSaveData.bodyPitchAngle);
    DRApplyCarLights(*moving, FSaveData.lightState);
    DRApplyHeadLight(*moving, FSaveData.headLight);
  }
}

void DRCar10003Class::SetTrailerInstance(IZqMovingObjectInstance* aTrailer) {
  // The former trailer is released from its callback but not deleted. Passing null simply detaches
  // it.
  if (p_TrailerInstance) p_TrailerInstance->SetMoveCallback(nullptr);
  p_TrailerInstance = aTrailer;
  if (aTrailer)
    aTrailer->SetMoveCallback([this](double aStep, IZqModelInstance* aObject) { MoveCallBackTrailer(aStep, aObject); });
}

void DRCar10003Class::MoveCallBackTrailer(double, IZqModelInstance*) {
  if (!p_TrailerInstance || !DRIsReplaying()) return;
  const SaveDataType& d = FSaveData;
  // The trailer is placed at the recorded pivot itself, not relative to the car, and shows the
  // same lights as the car.
  p_TrailerInstance->SetPosition({static_cast<float>(d.pivotPosition_x), static_cast<float>(d.pivotPosition_y),
                                  static_cast<float>(d.pivotPosition_z)});
  p_TrailerInstance->SetYawAngle(d.trailerAngle);
  p_TrailerInstance->SetPitchAngle(d.trailerPitchAngle);
  DRApplyCarLights(*p_TrailerInstance, d.lightState);
}

double DRCar10003Class::GetCarLength() const {
  IZqModelResource* model = HostInstance() ? HostInstance()->GetResource() : nullptr;
  if (!model) return 0;
  double lo = model->GetBoundsMin().z, hi = model->GetBoundsMax().z;
  if (IZqModelResource* trailer = p_TrailerInstance ? p_TrailerInstance->GetResource() : nullptr) {
    // The length spans both z ranges: a car from -2 to 2 with a trailer from -5 to 1 gives 7.
    lo = std::min(lo, trailer->GetBoundsMin().z);
    hi = std::max(hi, trailer->GetBoundsMax().z);
  }
  return std::abs(hi - lo);
}

// ------------------------------------------------------------ driver operation

void DRDriverOperationClass::GetInfoFromVehicleLogs(IZqUnknown* aLogged, int32_t aCarInstanceID) {
  // Takes the logged values first and lets a simulator rig replace the controls afterwards. If the
  // object has no logs, the fields read from them keep their former values.
  SaveDataType& d = FSaveData;
  d.nowDriving = true;
  d.carInstanceID = aCarInstanceID;
  if (auto* logs = Supports<IZqVehicleLogs>(aLogged)) {
    d.steering = logs->GetSteering();
    d.throttle = logs->GetThrottle();
    d.brake = logs->GetBrake();
    d.lightState = logs->GetLightState();
    d.gear = logs->GetGear();
    d.acceleration = Direction(logs->GetLocalAcceleration());
    d.speed = logs->GetSpeed();
    d.distance = logs->GetDistance();
  }
  IZqHelmdeck* rig = SimulatorRig();
  if (!rig) {
    // Without a rig nothing can report these, so they are reset and do not carry over from a time
    // when one was connected.
    d.seatBelt = false;
    d.simAutoGear = 0;
    d.handBrake = false;
    d.keyStatus = 0;
    d.wiperStatus = 0;
    return;
  }
  // The rig's readings replace the logged steering, throttle and brake, so this must come after
  // the logs are read.
  d.steering = rig->GetWheelAngleHardwareValue();
  d.throttle = rig->GetThrottleHardwareValue();
  d.brake = rig->GetBrakeHardwareValue();
  d.seatBelt = rig->GetSeatBeltFasten();
  d.lightStatus = rig->GetLightStatus();
  d.simAutoGear = static_cast<uint8_t>(rig->GetCurrentAutoGearBoxStatus());
  d.handBrake = rig->GetHandBrake();
  d.keyStatus = static_cast<uint8_t>(rig->GetKeyStatus());
  // Starts from the present status, which therefore survives when the rig has no reading to give.
  int wipers = d.wiperStatus;
  if (rig->GetWipersStatus(wipers)) d.wiperStatus = static_cast<uint8_t>(wipers);
}

void DRDriverOperationClass::SaveToStream(DRWriter& w) const {
  const SaveDataType& d = FSaveData;
  w.Bool(d.nowDriving);
  // Without a driver the record is this one byte. With one it takes 75 bytes, in the order Read
  // expects.
  if (!d.nowDriving) return;
  w.Int32(d.carInstanceID);
  w.Double(d.steering);
  w.Double(d.throttle);
  w.Double(d.brake);
  w.Put(d.lightState);
  w.Int32(d.gear);
  w.Byte(d.simAutoGear);
  for (float v : {d.acceleration.x, d.acceleration.y, d.acceleration.z, d.acceleration.w}) w.Float(v);
  w.Double(d.speed);
  w.Double(d.distance);
  w.Bool(d.seatBelt);
  w.Byte(d.lightStatus);
  w.Bool(d.handBrake);
  w.Byte(d.keyStatus);
  w.Byte(d.wiperStatus);
}

// Fills a fresh record, so LoadFromStream replaces the present one only after the whole read has
// succeeded. A record without a driver returns at once with the default values.
DRDriverOperationClass::SaveDataType DRDriverOperationClass::Read(DRReader& r, int32_t aVersion) {
  const char* what = "the driver operation";
  SaveDataType d;
  d.nowDriving = r.Bool(what);
  if (!d.nowDriving) return d;
  d.carInstanceID = r.Int32(what);
  d.steering = r.Double(what);
  d.throttle = r.Double(what);
  d.brake = r.Double(what);
  d.lightState = r.Get<uint32_t>(what);
  d.gear = r.Int32(what);
  d.simAutoGear = r.Byte(what);
  d.acceleration.x = r.Float(what);
  d.acceleration.y = r.Float(what);
  d.acceleration.z = r.Float(what);
  d.acceleration.w = r.Float(what);
  d.speed = r.Double(what);
  d.distance = r.Double(what);
  d.seatBelt = r.Bool(what);
  d.lightStatus = r.Byte(what);
  d.handBrake = r.Bool(what);
  d.keyStatus = r.Byte(what);
  // Older records are one byte shorter here; the wiper status then keeps its default.
  if (aVersion >= 10001) d.wiperStatus = r.Byte(what);
  return d;
}

void DRDriverOperationClass::LoadFromStream(DRReader& aReader, int32_t aVersion) { FSaveData = Read(aReader, aVersion); }

void DRDriverOperationClass::DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1,
                                                   double t) {
  const SaveDataType n = Read(aReader, aVersion);
  // When nobody drives in the next frame, its other fields are defaults, and blending would pull
  // the controls towards them.
  if (!n.nowDriving) return;
  SaveDataType& d = FSaveData;
  // These are states and not amounts, so they are taken from the next frame at once, without
  // waiting for half way.
  d.simAutoGear = n.simAutoGear;
  d.keyStatus = n.keyStatus;
  d.wiperStatus = n.wiperStatus;
  // Numbers of two different cars must not be mixed: distances of 5000 and 20 would give values
  // that belong to neither. The loaded values stand until the next frame is loaded.
  if (n.carInstanceID != d.carInstanceID) return;
  d.steering = CalcLinear(d.steering, n.steering, t0, t1, t);
  d.throttle = CalcLinear(d.throttle, n.throttle, t0, t1, t);
  d.brake = CalcLinear(d.brake, n.brake, t0, t1, t);
  d.acceleration.x = static_cast<float>(CalcLinear(d.acceleration.x, n.acceleration.x, t0, t1, t));
  d.acceleration.y = static_cast<float>(CalcLinear(d.acceleration.y, n.acceleration.y, t0, t1, t));
  d.acceleration.z = static_cast<float>(CalcLinear(d.acceleration.z, n.acceleration.z, t0, t1, t));
  d.speed = CalcLinear(d.speed, n.speed, t0, t1, t);
  d.distance = CalcLinear(d.distance, n.distance, t0, t1, t);
}
