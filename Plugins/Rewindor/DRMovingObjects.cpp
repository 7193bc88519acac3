/*
 * Carries the poses of moving objects and the lamp states of signals between the host and a
 * recording. While recording, GetInfoFromHostInstance copies the host's state into the record and
 * DoSaveToStream writes it. For a replay LoadFromStream must come first, because
 * DoLinearInterpolation blends the loaded pose with the next frame's before SetInfoToHostInstance
 * pushes the result to the host. Moving objects also hook the host's move callback, which applies
 * the pose again while a replay runs.
 */
#include "DRMovingObjects.h"

#include <cmath>

#include "DRRecorderLink.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqText.h"

namespace {

// Positions pass through single precision both when taken from the host and when applied, so a
// recorded position is not rounded a second time on its way back.
TPoint3S Narrow(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace

// ------------------------------------------------------------ pose

DRCustomMovingObjectClass::SaveDataType DRReadPose(DRReader& aReader, int32_t aVersion,
                                                   const DRCustomMovingObjectClass::SaveDataType& aBefore) {
  // Starting from aBefore lets the fields an older file lacks keep their earlier values. The
  // payload is 48 bytes before version 10002, 50 before 10004 and 54 from then on, so a wrong
  // aVersion would leave the reader inside a record.
  DRCustomMovingObjectClass::SaveDataType p = aBefore;
  p.position_x = aReader.Double("a pose");
  p.position_y = aReader.Double("a pose");
  p.position_z = aReader.Double("a pose");
  p.yawAngle = aReader.Double("a pose");
  p.rollAngle = aReader.Double("a pose");
  p.pitchAngle = aReader.Double("a pose");
  if (aVersion >= 10002) {
    p.dontPitch = aReader.Bool("a pose");
    p.dontRoll = aReader.Bool("a pose");
  }
  if (aVersion >= 10004) p.CustomID = aReader.Get<uint32_t>("a pose");
  return p;
}

// Takes no version: all 54 bytes (6 x 8 + 2 + 4) are written, which DRReadPose expects from
// version 10004 on. The order must match its reads.
void DRWritePose(DRWriter& aWriter, const DRCustomMovingObjectClass::SaveDataType& aPose) {
  for (double v : {aPose.position_x, aPose.position_y, aPose.position_z, aPose.yawAngle, aPose.rollAngle,
                   aPose.pitchAngle})
    aWriter.Double(v);
  aWriter.Bool(aPose.dontPitch);
  aWriter.Bool(aPose.dontRoll);
  aWriter.Put(aPose.CustomID);
}

void DRCustomMovingObjectClass::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  p_Pose = DRReadPose(aReader, aVersion, p_Pose);
}

void DRCustomMovingObjectClass::DoSaveToStream(DRWriter& aWriter) const { DRWritePose(aWriter, p_Pose); }

// The reader must stand at the next frame's pose while p_Pose holds the earlier frame. With p_Pose
// as the fallback, a field absent from an old file is equal on both sides of the blend.
void DRCustomMovingObjectClass::DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1,
                                                      double t) {
  InterpolatePose(DRReadPose(aReader, aVersion, p_Pose), t0, t1, t);
}

// dontPitch and dontRoll are left out, so they keep the earlier frame's values. The pose is
// overwritten in place: a second call would start from the blended values, not from the earlier
// frame.
void DRCustomMovingObjectClass::InterpolatePose(const SaveDataType& aNext, double t0, double t1, double t) {
  p_Pose.position_x = CalcLinear(p_Pose.position_x, aNext.position_x, t0, t1, t);
  p_Pose.position_y = CalcLinear(p_Pose.position_y, aNext.position_y, t0, t1, t);
  p_Pose.position_z = CalcLinear(p_Pose.position_z, aNext.position_z, t0, t1, t);
  p_Pose.yawAngle = CalcAngleLinear(p_Pose.yawAngle, aNext.yawAngle, t0, t1, t);
  p_Pose.rollAngle = CalcLinear(p_Pose.rollAngle, aNext.rollAngle, t0, t1, t);
  p_Pose.pitchAngle = CalcLinear(p_Pose.pitchAngle, aNext.pitchAngle, t0, t1, t);
  p_Pose.CustomID = GetExtreme(p_Pose.CustomID, aNext.CustomID, t0, t1, t);
}

void DRCustomMovingObjectClass::GetInfoFromHostInstance() {
  IZqInstance* host = HostInstance();
  if (!host) return;
  const TPoint3D at = host->GetPosition();
  const TPoint3S single = Narrow(at.x, at.y, at.z);
  p_Pose.position_x = single.x;
  p_Pose.position_y = single.y;
  p_Pose.position_z = single.z;
  if (auto* moving = Supports<IZqMovingObjectInstance>(host)) {
    p_Pose.yawAngle = moving->GetYawAngle();
    p_Pose.rollAngle = moving->GetRollAngle();
    p_Pose.pitchAngle = moving->GetPitchAngle();
    p_Pose.dontPitch = moving->GetDontPitch();
    p_Pose.dontRoll = moving->GetDontRoll();
    p_Pose.CustomID = static_cast<uint32_t>(moving->GetCustomID());
  } else {
    // A host that is no moving object has no angles to give; zeroing them keeps the values of an
    // earlier call out of the recording.
    p_Pose.yawAngle = p_Pose.rollAngle = p_Pose.pitchAngle = 0;
    p_Pose.dontPitch = p_Pose.dontRoll = false;
    p_Pose.CustomID = 0;
  }
}

void DRCustomMovingObjectClass::ApplyPose() {
  IZqInstance* host = HostInstance();
  if (!host) return;
  const TPoint3S at = Narrow(p_Pose.position_x, p_Pose.position_y, p_Pose.position_z);
  host->SetPosition({at.x, at.y, at.z});
  if (auto* moving = Supports<IZqMovingObjectInstance>(host)) {
    moving->SetYawAngle(p_Pose.yawAngle);
    moving->SetRollAngle(p_Pose.rollAngle);
    moving->SetPitchAngle(p_Pose.pitchAngle);
    moving->SetDontPitch(p_Pose.dontPitch);
    moving->SetDontRoll(p_Pose.dontRoll);
    // Reverses the cast made when the ID was taken: -1 is recorded as 4294967295 and returns as
    // -1.
    moving->SetCustomID(static_cast<int>(p_Pose.CustomID));
  }
  if (TextInstance()) TextInstance()->SetPosition(at);
}

void DRCustomMovingObjectClass::SetInfoToHostInstance() { ApplyPose(); }

// The lambda holds a bare this, so the callback has to be cleared before the record goes away. It
// calls the virtual MoveCallBack, which lets a character add its own step.
void DRCustomMovingObjectClass::SetupCallbackFunctions(IZqInstance* aHostInstance) {
  if (auto* moving = Supports<IZqMovingObjectInstance>(aHostInstance))
    moving->SetMoveCallback([this](double aStep, IZqModelInstance* aObject) { MoveCallBack(aStep, aObject); });
}

void DRCustomMovingObjectClass::ClearCallbackFunctions(IZqInstance* aHostInstance) {
  if (auto* moving = Supports<IZqMovingObjectInstance>(aHostInstance)) moving->SetMoveCallback(nullptr);
}

// Outside a replay the host's own movement stands.
void DRCustomMovingObjectClass::MoveCallBack(double /*aStep*/, IZqModelInstance* /*aObject*/) {
  if (HostInstance() && DRIsReplaying()) SetInfoToHostInstance();
}

void DRCustomMovingObjectClass::DeleteHostInstance() {
  DRCustomModelInstanceClass::DeleteHostInstance();
  // A moving object the base class leaves bound is deleted here, then unbound so that the record
  // keeps no pointer to it.
  if (auto* moving = Supports<IZqMovingObjectInstance>(HostInstance())) {
    moving->Delete(true);
    UnbindHostInstance();
  }
}

// The first 32 bytes, x, y, z and yaw, are laid out alike in all versions, so no version is
// needed.
void DRCustomMovingObjectClass::PreLoadPosAndYaw(DRReader& aReader, TPoint3S& aPosition, float& aYaw) {
  const uint64_t at = aReader.Position();
  const double x = aReader.Double("a pose"), y = aReader.Double("a pose"), z = aReader.Double("a pose");
  aYaw = static_cast<float>(aReader.Double("a pose"));
  aPosition = Narrow(x, y, z);
  aReader.SetPosition(at, "a pose");
}

void DRCharacterClass::MoveCallBack(double aStep, IZqModelInstance* aObject) {
  DRCustomMovingObjectClass::MoveCallBack(aStep, aObject);
  IZqInstance* host = HostInstance();
  // A hidden character keeps its autonomous setting, although the base call has already applied
  // its pose.
  if (!host || !DRIsReplaying() || !host->GetVisible()) return;
  auto* character = Supports<IZqCharacterInstance>(host);
  if (character && character->GetAutonomous()) character->SetAutonomous(false);
}

// ------------------------------------------------------------ signals

namespace {
// Bit i of a signal's state: its head, its lamp, and whether it is set (or
// added to what the head shows).
struct SignalLampBit {
  int head;
  uint8_t lamp;
  bool set;
};
// The index is the bit number. Heads do not follow in numeric order: bits 0 to 2 belong to head 0,
// 3 to 5 to head 2, 6 to 8 to head 3 and 9 to 11 to head 1.
constexpr SignalLampBit kSignalBits[12] = {
    {0, ZqSignalLamp::Red, false}, {0, ZqSignalLamp::Yellow, true}, {0, ZqSignalLamp::Green, false},
    {2, ZqSignalLamp::Red, false}, {2, ZqSignalLamp::Yellow, true}, {2, ZqSignalLamp::Green, false},
    {3, ZqSignalLamp::Red, false}, {3, ZqSignalLamp::Yellow, true}, {3, ZqSignalLamp::Green, false},
    {1, ZqSignalLamp::Red, false}, {1, ZqSignalLamp::Yellow, true}, {1, ZqSignalLamp::Green, false}};
}  // namespace

void DRSignalClass::LoadFromStream(DRReader& aReader, int32_t /*aVersion*/) {
  p_SignalState = aReader.Get<uint32_t>("a signal's state");
}

void DRSignalClass::DoSaveToStream(DRWriter& aWriter) const { aWriter.Put(p_SignalState); }

// Lamp bits cannot be blended, so the earlier frame's state stays. The next frame's 4 bytes are
// still skipped to leave the reader after the payload.
void DRSignalClass::DoLinearInterpolation(DRReader& aReader, int32_t /*aVersion*/, double, double, double) {
  aReader.Skip(4, "a signal's state");
}

void DRSignalClass::GetInfoFromHostInstance() {
  if (auto* model = Supports<IZqModelInstance>(HostInstance())) p_SignalState = model->GetSignalState();
}

void DRSignalClass::SetInfoToHostInstance() {
  IZqInstance* host = HostInstance();
  if (!host) return;
  if (IZqTextInstance* text = TextInstance()) {
    const TPoint3S at = text->GetPosition();
    if (std::abs(at.x) < 1e-5 || std::abs(at.y) < 1e-5 || std::abs(at.z) < 1e-5) {
      const TPoint3D p = host->GetPosition();
      text->SetPosition(Narrow(p.x, p.y, p.z));
    }
    return;
  }
  auto* model = Supports<IZqModelInstance>(host);
  if (!model) return;
  // State 0x201 has bits 0 and 9 set and so addresses red on heads 0 and 1. Bits from 12 up are
  // saved and loaded but have no effect here.
  for (uint32_t bit = 0; bit < 12; ++bit) {
    if (!(p_SignalState & (1u << bit))) continue;
    const SignalLampBit& b = kSignalBits[bit];
    if (b.set) model->SetSignalLamps(b.head, b.lamp);
    else model->AddSignalLamps(b.head, b.lamp);
  }
}
