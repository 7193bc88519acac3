// The pose of moving objects and characters, and the lamps of signals.
#include <gtest/gtest.h>

#include <numbers>

#include "DRMovingObjects.h"
#include "DRRecordTestTools.h"
#include "DRTestFiles.h"
#include "TestHost.h"
#include "ZqPluginCore/ZqText.h"

using namespace drtest;

namespace {

using Pose = DRCustomMovingObjectClass::SaveDataType;

// The numbers are exact in binary, as float too, so tests can compare with EQ. The two flags
// differ, so that exchanging them would be noticed.
Pose SamplePose() {
  Pose p;
  p.position_x = 1.5;
  p.position_y = -2;
  p.position_z = 300.25;
  p.yawAngle = 0.5;
  p.rollAngle = -0.125;
  p.pitchAngle = 0.0625;
  p.dontPitch = true;
  p.dontRoll = false;
  p.CustomID = 0xA1B2C3D4;
  return p;
}

// The same pose as the file has it: six doubles are 48 bytes, two flag bytes make 50 and the ID
// makes 54. The order has to match that of the fields above.
Bytes SamplePoseBytes() {
  Bytes b;
  b.F64(1.5).F64(-2).F64(300.25).F64(0.5).F64(-0.125).F64(0.0625).U8(1).U8(0).Put<uint32_t>(0xA1B2C3D4);
  return b;
}

// The pose grew with the file version, so the version decides how many bytes belong to it. Reading
// too many or too few would put the reader in the wrong place for the next record.
TEST(DRPose, FiftyFourBytesWrittenAndReadByTheFilesVersion) {
  DRInstanceCollectionClass records;
  auto& moving = static_cast<DROtherMovingObjectClass&>(records.AddNew(ModelType::_mtOtherMoving, nullptr, nullptr, 4));
  moving.Pose() = SamplePose();
  const Bytes bytes = SamplePoseBytes();
  EXPECT_EQ(PayloadOf(moving), bytes.b);
  EXPECT_EQ(DRCustomMovingObjectClass::PoseSize, bytes.size());

  struct Case {
    int32_t version;
    uint64_t read;
  };
  // The versions on both sides of each change: the flags come with 10002 and the ID with 10004.
  for (Case c : {Case{10000, 48}, Case{10001, 48}, Case{10002, 50}, Case{10003, 50}, Case{10004, 54}, Case{10008, 54}}) {
    DRInstanceCollectionClass own;
    auto& fresh = static_cast<DRCharacterClass&>(own.AddNew(ModelType::_mtCharacter, nullptr, nullptr, 1));
    // The source has all 54 bytes in every case, so the count returned shows where the reader
    // stopped, not where the bytes ended.
    EXPECT_EQ(ReadBytes(bytes.b, [&](DRReader& r) { fresh.LoadFromStream(r, c.version); }), c.read) << c.version;
    Pose expected = SamplePose();
    if (c.version < 10002) expected.dontPitch = expected.dontRoll = false;
    if (c.version < 10004) expected.CustomID = 0;  // what a new record has
    EXPECT_EQ(fresh.Pose(), expected) << c.version;
  }
  // Cut short: an error naming the pose, and the record as it was.
  Bytes cut;
  // 24 of 54 bytes. The values differ from the sample, so one field taken over before the error
  // would show in the last check.
  cut.F64(1).F64(2).F64(3);
  EXPECT_THROW(ReadBytes(cut.b, [&](DRReader& r) { moving.LoadFromStream(r, 10008); }), EDRFormatError);
  EXPECT_EQ(moving.Pose(), SamplePose());
}

// The record holds the earlier frame and the reader gives the later one; the result replaces the
// earlier pose in the record.
TEST(DRPose, InterpolationTurnsTheShortWayAndTakesTheNearerCustomID) {
  DRInstanceCollectionClass records;
  auto& moving = static_cast<DROtherMovingObjectClass&>(records.AddNew(ModelType::_mtOtherMoving, nullptr, nullptr, 4));
  moving.Pose().yawAngle = 3.1;
  moving.Pose().position_x = 10;
  moving.Pose().CustomID = 1;
  moving.Pose().dontRoll = true;
  Bytes next;
  next.F64(20).F64(0).F64(0).F64(-3.1).F64(0.5).F64(0).U8(0).U8(0).Put<uint32_t>(2);
  // Time 3 is half way from 2 to 4: x goes from 10 to 15 on its way to 20, and the roll from 0 to
  // 0.25.
  ReadBytes(next.b, [&](DRReader& r) { moving.DoLinearInterpolation(r, 10008, 2, 4, 3); });
  EXPECT_NEAR(std::abs(moving.Pose().yawAngle), std::numbers::pi, 1e-12);
  EXPECT_DOUBLE_EQ(moving.Pose().position_x, 15);
  EXPECT_DOUBLE_EQ(moving.Pose().rollAngle, 0.25);
  EXPECT_EQ(moving.Pose().CustomID, 2u);     // half way: the later frame's
  EXPECT_TRUE(moving.Pose().dontRoll);       // the flags keep the earlier frame's
}

// The zero returned says that the reader has not moved, so the record itself can still be loaded
// from the same place.
TEST(DRPose, PreLoadPeeksThePositionAndYaw) {
  const Bytes bytes = SamplePoseBytes();
  TPoint3S at;
  float yaw = 0;
  EXPECT_EQ(ReadBytes(bytes.b, [&](DRReader& r) { DRCustomMovingObjectClass::PreLoadPosAndYaw(r, at, yaw); }), 0u);
  EXPECT_EQ(at, (TPoint3S{1.5f, -2.0f, 300.25f}));
  EXPECT_EQ(yaw, 0.5f);
}

class DRPoseHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Poses");
    world = host->World();
    box = world->AddModel("Box", ZqModelKind::Scenery);
  }
  TZqTestHost host;
  FakeRecorder recorder;
  TZqHostWorld* world = nullptr;
  TZqHostThreeDeeModel* box = nullptr;
  // Last of the members and so destroyed first, while the recorder and the host still exist.
  DRInstanceCollectionClass records;
};

TEST_F(DRPoseHost, AMovingObjectIsCapturedAndPlacedAgain) {
  TZqHostMovingObject* cart = world->CreateMovingObject(box, false);
  cart->SetPosition({1, 2, 3});
  cart->SetYawAngle(0.75);
  cart->SetRollAngle(0.125);
  cart->SetPitchAngle(-0.25);
  cart->SetCustomID(42);
  auto& record = static_cast<DRCustomMovingObjectClass&>(records.AddNew(ModelType::_mtOtherMoving, &host.Host(), cart, 0));
  record.GetInfoFromHostInstance();
  EXPECT_EQ(record.Pose().position_z, 3);
  EXPECT_EQ(record.Pose().yawAngle, 0.75);
  EXPECT_EQ(record.Pose().pitchAngle, -0.25);
  EXPECT_EQ(record.Pose().CustomID, 42u);

  // A placed model has no angles to give: only its position is kept.
  TZqHostModelInstance* post = world->AddModelInstance(box, {7, 0, 8});
  auto& still = static_cast<DRCustomMovingObjectClass&>(records.AddNew(ModelType::_mtOtherMoving, &host.Host(), post, 0));
  // Set to 1 beforehand, so that the 0 expected shows the capture clearing an angle the instance
  // cannot give, rather than leaving an old one.
  still.Pose().yawAngle = 1;
  still.GetInfoFromHostInstance();
  EXPECT_EQ(still.Pose().position_x, 7);
  EXPECT_EQ(still.Pose().yawAngle, 0);

  // Only three fields are changed; y and z must arrive as they were captured, 2 and 3.
  record.Pose().position_x = 9.5;
  record.Pose().yawAngle = -1;
  record.Pose().CustomID = 7;
  record.SetInfoToHostInstance();
  EXPECT_EQ(cart->GetPosition(), (TPoint3D{9.5, 2, 3}));
  EXPECT_EQ(cart->GetYawAngle(), -1);
  EXPECT_EQ(cart->GetCustomID(), 7);
}

TEST_F(DRPoseHost, TheKeepLevelSwitchesAreCapturedAndApplied) {
  IZqMovingObjectInstance& cart = *ZqMust(world->CreateMovingObject(box, false));
  auto& record = static_cast<DRCustomMovingObjectClass&>(records.AddNew(ModelType::_mtOtherMoving, &host.Host(), &cart, 0));
  cart.SetDontPitch(true);
  record.GetInfoFromHostInstance();
  EXPECT_TRUE(record.Pose().dontPitch);
  EXPECT_FALSE(record.Pose().dontRoll);
  // Both flags are turned round before they are applied, so the check fails if either is skipped
  // or if the two are exchanged.
  record.Pose().dontPitch = false;
  record.Pose().dontRoll = true;
  record.SetInfoToHostInstance();
  EXPECT_FALSE(cart.GetDontPitch());
  EXPECT_TRUE(cart.GetDontRoll());
}

// While a replay runs, the record has the last word on where the object is: the callback writes
// the pose over the host's own movement and switches the walker's autonomy off.
TEST_F(DRPoseHost, DuringAReplayTheMoveCallbackAppliesTheRecordAndStopsAWalker) {
  TZqHostQuakeIII* md3 = world->AddQuakeIII("Walker");
  TZqHostCharacter* walker = world->CreateCharacter(md3, nullptr);
  walker->SetAutonomous(true);
  recorder.state = DRStateType::_stPlaying;
  auto& record = static_cast<DRCharacterClass&>(records.AddNew(ModelType::_mtCharacter, &host.Host(), nullptr, 5));
  record.SetHostInstance(walker);  // installs the move callback while playing
  record.Pose().position_x = 4;
  record.MoveCallBack(0.1, walker);
  EXPECT_EQ(walker->GetPosition().x, 4);
  EXPECT_FALSE(walker->GetAutonomous());
  // The same call in another state must do nothing, so x stays at 4 and the 8 is not taken.
  recorder.state = DRStateType::_stRecording;
  record.Pose().position_x = 8;
  record.MoveCallBack(0.1, walker);  // not replaying: nothing applied
  EXPECT_EQ(walker->GetPosition().x, 4);
}

// A callback left behind would call into freed memory, so deleting a record has to remove it
// whatever state the recorder is in.
TEST_F(DRPoseHost, ARecordFreedAfterTheReplayStoppedTakesItsCallbackAlong) {
  TZqHostMovingObject* cart = world->CreateMovingObject(box, false);
  host->GetProject()->AddMovingObjectInstance(cart);
  recorder.state = DRStateType::_stPlaying;
  auto& record = static_cast<DRCustomMovingObjectClass&>(records.AddNew(ModelType::_mtOtherMoving, &host.Host(), nullptr, 8));
  record.SetHostInstance(cart);
  record.Pose().position_x = 3;
  host->Step(0.1);
  EXPECT_EQ(cart->GetPosition().x, 3);  // the host's move callback applied it
  recorder.state = DRStateType::_stStop;
  records.Delete(&record);
  // Playing again, so that a callback still installed would act: it would move the cart away from
  // the 1 set here.
  recorder.state = DRStateType::_stPlaying;
  cart->SetPosition({1, 0, 0});
  host->Step(0.1);  // nothing calls into the freed record
  EXPECT_EQ(cart->GetPosition().x, 1);
}

// ------------------------------------------------------------ signals

TEST(DRSignal, FourBytesOfLampBits) {
  DRInstanceCollectionClass records;
  auto& signal = static_cast<DRSignalClass&>(records.AddNew(ModelType::_mtSignal, nullptr, nullptr, 9));
  signal.SetSignalState(0x00000A03);
  EXPECT_EQ(PayloadOf(signal), Bytes().Put<uint32_t>(0xA03).b);
  Bytes next;
  next.Put<uint32_t>(0x7);
  // The four bytes are read even though nothing is taken from them, because the reader has to
  // stand at the next record. This holds at 0.9 too, where an ID would already be the later
  // frame's.
  EXPECT_EQ(ReadBytes(next.b, [&](DRReader& r) { signal.DoLinearInterpolation(r, 10008, 0, 1, 0.9); }), 4u);
  EXPECT_EQ(signal.SignalState(), 0xA03u);  // lamps do not interpolate
  ReadBytes(next.b, [&](DRReader& r) { signal.LoadFromStream(r, 10000); });
  EXPECT_EQ(signal.SignalState(), 0x7u);
}

class DRSignalHost : public DRPoseHost {};

// Three bits belong to each head, but the groups do not follow the heads' numbers: bits 0-2 are
// head 0, 3-5 head 2, 6-8 head 3 and 9-11 head 1. Within a group the lowest is red, then yellow,
// then green.
TEST_F(DRSignalHost, BitsReachTheirHeadsInBitOrder) {
  TZqHostThreeDeeModel* lights = world->AddModel("Lights", ZqModelKind::Signal);
  struct Case {
    uint32_t bits;
    std::array<uint8_t, 4> heads;
  };
  // The yellow bit sets the lamps where the others add to them, so it drops a red from the same
  // group. 0x038 has all three bits of head 2 and shows yellow and green; 0x005 has no yellow bit
  // and keeps its red.
  const Case cases[] = {
      {0x003, {ZqSignalLamp::Yellow, 0, 0, 0}},  // 16 added, then 4 set: the set wins
      {0x005, {ZqSignalLamp::Red | ZqSignalLamp::Green, 0, 0, 0}},
      {0x038, {0, 0, ZqSignalLamp::Yellow | ZqSignalLamp::Green, 0}},  // bits 3-5: head 2
      {0x008, {0, 0, ZqSignalLamp::Red, 0}},
      {0x1C0, {0, 0, 0, ZqSignalLamp::Yellow | ZqSignalLamp::Green}},
      {0xA00, {0, ZqSignalLamp::Red | ZqSignalLamp::Green, 0, 0}},  // bits 9-11: head 1
  };
  for (const Case& c : cases) {
    // A new signal for each case, since a state does not switch off the lamps of heads it has no
    // bits for.
    TZqHostModelInstance* signal = world->AddModelInstance(lights, {});
    auto& record = static_cast<DRSignalClass&>(records.AddNew(ModelType::_mtSignal, &host.Host(), signal, 0));
    record.SetSignalState(c.bits);
    record.SetInfoToHostInstance();
    for (int head = 0; head < 4; ++head) EXPECT_EQ(signal->GetSignalState(head), c.heads[head]) << c.bits << " " << head;
    record.GetInfoFromHostInstance();
  }
  // A clear state calls nothing: what the head shows stays.
  TZqHostModelInstance* signal = world->AddModelInstance(lights, {});
  signal->SetSignalLamps(1, ZqSignalLamp::Green);
  auto& record = static_cast<DRSignalClass&>(records.AddNew(ModelType::_mtSignal, &host.Host(), signal, 0));
  record.SetInfoToHostInstance();
  EXPECT_EQ(signal->GetSignalState(1), ZqSignalLamp::Green);
  record.GetInfoFromHostInstance();
  // Read back from the head: green on head 1 is the top bit of the last group, bit 11, which is
  // 0x800.
  EXPECT_EQ(record.SignalState(), 0x800u);
}

TEST_F(DRSignalHost, ASignalOnThePlaceholderShowsItsQuestionMarkAndNoLamps) {
  IZqProjectForRoad& project = *host->GetProject();
  recorder.dummyModel = project.CreateThreeDeeModel();
  recorder.dummyModel->SetName("Rewindor - Dummy 3D Model");
  recorder.dummyText = project.CreateTextObject("?");
  // An instance of the placeholder model itself, which is how the record knows that it stands for
  // a signal that was not found.
  TZqHostModelInstance* signal = world->AddModelInstance(recorder.dummyModel, {12, 3, 40});
  recorder.state = DRStateType::_stPlaying;
  auto& record = static_cast<DRSignalClass&>(records.AddNew(ModelType::_mtSignal, &host.Host(), signal, 3));
  ASSERT_NE(record.TextInstance(), nullptr);
  EXPECT_EQ(record.TextInstance()->GetTextObject()->GetText(), "?");
  EXPECT_FALSE(signal->GetVisible());  // the text stands in its place
  // All twelve bits are set, so a single lamp passed on to the placeholder would show.
  record.SetSignalState(0xFFF);
  record.SetInfoToHostInstance();
  EXPECT_EQ(record.TextInstance()->GetPosition(), (TPoint3S{12, 3, 40}));
  for (int head = 0; head < 4; ++head) EXPECT_EQ(signal->GetSignalState(head), 0);
  record.TextInstance()->SetPosition({1, 1, 1});
  record.SetInfoToHostInstance();  // placed once: it stays
  EXPECT_EQ(record.TextInstance()->GetPosition(), (TPoint3S{1, 1, 1}));

  // Freed during the replay with a made model: the placeholder leaves.
  record.SetCreateModel(true);
  records.Delete(&record);
  EXPECT_TRUE(signal->IsDeleted());
  EXPECT_TRUE(host->Project()->TextInstances().empty());
}

}  // namespace
