// Car records: the 508-byte block at its offsets, the trailer block,
// interpolation, lights, capture from and replay into the stand-in host's
// cars; and the driver's inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "DRCars.h"
#include "DRModelBinding.h"
#include "DRModelCatalogue.h"
#include "DRRecordTestTools.h"
#include "DRTestFiles.h"
#include "TestHelmdeck.h"
#include "TestHost.h"
#include "ZqPluginCore/ZqHelmdeck.h"

using namespace drtest;

namespace {

// Checks a car's recorded state on its way to bytes and back, and from the host's cars and back.
// The sample helpers describe one block twice, as a struct and as bytes put together by hand, so
// the writer is held against a layout it did not produce. Tests without a fixture work on bare
// records. Those on DRCarHost capture live objects with GetInfoFromHostInstance and replay records
// either by stepping the host or by calling SetInfoToHostInstance. The driver's inputs are tested
// last, first as bytes and then against a rig.
constexpr TGUID kTrailerGUID = TGUID::Parse("{0A0B0C0D-1111-2222-3344-556677889900}");
// The first three GUID fields are stored low byte first, so 0A0B0C0D becomes 0D 0C 0B 0A; the last
// eight bytes keep their written order.
const std::vector<uint8_t> kTrailerGUIDBytes = {0x0D, 0x0C, 0x0B, 0x0A, 0x11, 0x11, 0x22, 0x22,
                                                0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00};

// The marks in the first and the last reserved byte show that the whole 320-byte record is
// carried, including bytes the recorder gives no meaning to.
VehicleLogInputType SampleLogValues() {
  VehicleLogInputType v;
  v.Reserved0[0] = 0xAB;
  v.Distance = 32.5;
  v.Velocity = {1, 2, 3, 0};
  v.Gear = 3;
  v.Steering = 0.25;
  v.WheelBase = 2.7;
  v.Reserved200[119] = 0xCD;
  return v;
}

// The same record's 320 bytes, put at their offsets by hand.
std::vector<uint8_t> SampleLogValueBytes() {
  std::vector<uint8_t> b(320, 0);
  // The argument's type decides how many bytes are written: 32.5 fills eight, 1.0f fills four.
  // Hence the explicit int32_t for the gear.
  auto at = [&](size_t offset, auto value) { std::memcpy(&b[offset], &value, sizeof value); };
  b[0] = 0xAB;
  at(32, 32.5);
  at(48, 1.0f);
  at(52, 2.0f);
  at(56, 3.0f);
  at(144, int32_t{3});
  at(152, 0.25);
  at(192, 2.7);
  b[319] = 0xCD;
  return b;
}

// The eight control values run from 0.1 to 0.8, so two swapped fields would show. The trailer id
// is 0, which keeps the trailer block out of the payload; tests that want one set the id
// themselves.
DRCar10004Class::SaveDataType SampleBlock() {
  DRCar10004Class::SaveDataType d;
  d.lightState = 0x5000;
  d.steering = 0.1;
  d.throttle = 0.2;
  d.brake = 0.3;
  d.Clutch = 0.4;
  d.appliedSteering = 0.5;
  d.appliedThrottle = 0.6;
  d.appliedBrake = 0.7;
  d.appliedClutch = 0.8;
  d.speed = 50;
  d.headLight = true;
  d.dynamicsEnabled = true;
  d.bodyRollAngle = 0.01;
  d.bodyPitchAngle = -0.02;
  d.LogValues = SampleLogValues();
  d.TransmissionState = 3;
  d.WiperStatus = 2;
  d.direction = {0, 0, 1, 0};
  d.BodyDirection = {0.5f, 0, 0.5f};
  d.speedInMetresPerSecond = 13.75;
  d.SpeedLimit = 60;
  d.RPM = 2100;
  d.laneNumber = 2;
  d.laneWidth = 3.5;
  d.laneDirection = {1, 0, 0, 0};
  d.laneCurvature = 0.002f;
  d.VehicleModelResourceID = 7;
  d.TrailerResourceID = 0;
  return d;
}

// The block written field after field as the table lists them.
Bytes SampleBlockBytes(int16_t aMovements, int32_t aTrailerID) {
  Bytes b;
  b.Put<uint32_t>(0x5000);
  // Nine doubles after the 4-byte lights end at offset 76.
  for (double v : {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 50.0}) b.F64(v);
  // Two flags and two angles bring the movement count to offset 94 and the 320-byte log record to
  // 96.
  b.U8(1).U8(1).F64(0.01).F64(-0.02).Put<int16_t>(aMovements).Raw(SampleLogValueBytes());
  // Starts at 416: two bytes, then four floats of direction and three of body direction, ending at
  // 446.
  b.U8(3).U8(2).F32(0).F32(0).F32(1).F32(0).F32(0.5f).F32(0).F32(0.5f);
  b.F64(13.75).F64(60).F64(2100).Put<int16_t>(2).F64(3.5).F32(1).F32(0).F32(0).F32(0).F32(0.002f);
  // These two ids fill bytes 500 to 507 and complete the 508.
  b.I32(7).I32(aTrailerID);
  return b;
}

// Copies the bytes out because fields are packed, such as the double at offset 78, and cannot be
// read through a typed pointer. Only the first byte is range-checked, so the caller must leave
// room for the whole value.
template <class T>
T ValueAt(const std::vector<uint8_t>& aBytes, size_t aOffset) {
  T v;
  std::memcpy(&v, &aBytes.at(aOffset), sizeof v);
  return v;
}

// A zero pose, then the bytes.
std::vector<uint8_t> WithPose(const Bytes& aRest) {
  // 54 bytes is the pose in current files: six doubles, two single bytes and a 4-byte value.
  std::vector<uint8_t> b(54 + aRest.size(), 0);
  std::copy(aRest.b.begin(), aRest.b.end(), b.begin() + 54);
  return b;
}

// The cast relies on the collection making a DRCar10004Class for _mtCar. There is no host and no
// instance behind the record, so these cars are data only. A second record in the same collection
// needs an id other than the default 1.
DRCar10004Class& NewCar(DRInstanceCollectionClass& aRecords, int32_t aID = 1) {
  return static_cast<DRCar10004Class&>(aRecords.AddNew(ModelType::_mtCar, nullptr, nullptr, aID));
}

TEST(DRCarBlock, FiveHundredAndEightBytesWithEveryFieldAtItsOffset) {
  DRInstanceCollectionClass records;
  DRCar10004Class& car = NewCar(records);
  car.Data() = SampleBlock();
  // Each movement takes 10 bytes, a 2-byte index and a double, so the payload is 54 + 508 + 20 =
  // 582 bytes.
  car.Movements() = {{1, 0.5}, {2, -0.5}};
  const std::vector<uint8_t> payload = PayloadOf(car);
  ASSERT_EQ(payload.size(), 54 + 508 + 2 * 10u);  // no trailer block without a trailer
  const std::vector<uint8_t> block(payload.begin() + 54, payload.begin() + 54 + 508);
  // SampleBlock sets no movement count; the 2 expected here comes from the length of the list when
  // the record is written.
  EXPECT_EQ(block, SampleBlockBytes(2, 0).b);
  struct Field {
    size_t offset;
    double value;
  };
  for (Field f : {Field{4, 0.1}, Field{28, 0.4}, Field{68, 50}, Field{78, 0.01}, Field{446, 13.75}, Field{462, 2100},
                  Field{472, 3.5}})
    EXPECT_EQ(ValueAt<double>(block, f.offset), f.value) << f.offset;
  EXPECT_EQ(ValueAt<int16_t>(block, 94), 2);
  EXPECT_EQ(ValueAt<int32_t>(block, 96 + 144), 3);  // the host's record, kept as it was
  EXPECT_EQ(block[417], 2);
  EXPECT_EQ(ValueAt<float>(block, 496), 0.002f);
  EXPECT_EQ(ValueAt<int32_t>(block, 500), 7);
  EXPECT_EQ(ValueAt<int16_t>(payload, 562), 1);  // the movements follow the block
  EXPECT_EQ(ValueAt<double>(payload, 564), 0.5);

  DRCar10004Class& back = NewCar(records, 2);
  // The byte count matters as much as the values: reading too few or too many would put the next
  // record of a frame out of step.
  EXPECT_EQ(ReadBytes(payload, [&](DRReader& r) { back.LoadFromStream(r, 10008); }), payload.size());
  EXPECT_EQ(PayloadOf(back), payload);
  // The new record took on model 7, so the model counts as changed; the trailer id read is 0, and
  // no trailer change is flagged.
  EXPECT_TRUE(back.VehicleModelModified());
  EXPECT_FALSE(back.TrailerModified());
  EXPECT_EQ(back.GetMovement(2), (SaveHierarchyMovementType{2, -0.5}));
}

TEST(DRCarBlock, ATrailerBlockOfThirtyFourBytesOnlyWithATrailer) {
  DRInstanceCollectionClass records;
  DRCar10004Class& car = NewCar(records);
  car.Data() = SampleBlock();
  car.Data().TrailerResourceID = 3;
  car.TrailerData() = {kTrailerGUID, 0.75, -0.125, 0};
  car.TrailerMovements() = {{1, 2.5}};
  const std::vector<uint8_t> payload = PayloadOf(car);
  // The 34 bytes are a 16-byte GUID, two doubles and a 2-byte count; the single trailer movement
  // adds 10.
  ASSERT_EQ(payload.size(), 54 + 508 + 34 + 10u);
  Bytes trailer;
  // The two equal int16 values differ in meaning: the first is the number of movements, the second
  // the index of the one that follows.
  trailer.Raw(kTrailerGUIDBytes).F64(0.75).F64(-0.125).Put<int16_t>(1).Put<int16_t>(1).F64(2.5);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin() + 562, payload.end()), trailer.b);

  DRCar10004Class& back = NewCar(records, 2);
  ReadBytes(payload, [&](DRReader& r) { back.LoadFromStream(r, 10008); });
  EXPECT_TRUE(back.TrailerModified());
  EXPECT_EQ(back.TrailerData().TrailerInstanceGUID, kTrailerGUID);
  EXPECT_EQ(PayloadOf(back), payload);
}

TEST(DRCarBlock, CountsThatLieEndTheRecordWithAnError) {
  DRInstanceCollectionClass records;
  DRCar10004Class& car = NewCar(records);
  car.Data() = SampleBlock();
  car.Pose().position_x = 5;  // the zero poses below would move it
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Each payload breaks off at another point. 400 movements would need 4000 bytes where none
  // follow, the first trailer block has 20 of its 34 bytes, and the second is complete but
  // promises 9 movements that are absent.
  std::vector<Case> cases = {
      {"movements past the block", WithPose(SampleBlockBytes(400, 0))},
      {"negative movements", WithPose(SampleBlockBytes(-1, 0))},
      {"a trailer block cut short", WithPose(SampleBlockBytes(0, 4).Zeros(20))},
      {"trailer movements past the block", WithPose(SampleBlockBytes(0, 4).Zeros(32).Put<int16_t>(9))},
      {"a cut block", WithPose(Bytes().Zeros(300))},
  };
  // The written form covers pose, block and movements together, so one comparison finds any
  // partial change.
  const std::vector<uint8_t> before = PayloadOf(car);
  for (const Case& c : cases) {
    EXPECT_THROW(ReadBytes(c.bytes, [&](DRReader& r) { car.LoadFromStream(r, 10008); }), EDRFormatError) << c.name;
    // The times are valid, 0.5 between 0 and 1, so the exception comes from the bytes.
    // Interpolation has to read the whole next record before it changes its own.
    EXPECT_THROW(ReadBytes(c.bytes, [&](DRReader& r) { car.DoLinearInterpolation(r, 10008, 0, 1, 0.5); }),
                 EDRFormatError)
        << c.name;
    EXPECT_EQ(PayloadOf(car), before) << c.name;  // the record keeps what it held
  }
}

// The next frame of a sample car, with changes.
std::vector<uint8_t> NextFrame(DRCar10004Class::SaveDataType aData, double aTrailerAngle = 0) {
  // The collection may be local because only the bytes leave. The trailer angle reaches them only
  // if aData names a trailer, since the trailer block is otherwise left out.
  DRInstanceCollectionClass records;
  DRCar10004Class& next = NewCar(records);
  next.Data() = aData;
  next.TrailerData().TrailerAngle = aTrailerAngle;
  return PayloadOf(next);
}

TEST(DRCarInterpolation, HalfWayTakesTheLaterGearLaneAndModel) {
  DRCar10004Class::SaveDataType later = SampleBlock();
  later.steering = 0.3;
  later.TransmissionState = 4;
  later.LogValues.Gear = 4;
  later.laneNumber = 3;
  later.laneWidth = 3.0;
  later.VehicleModelResourceID = 8;
  later.lightState = 0;
  later.headLight = false;
  const std::vector<uint8_t> next = NextFrame(later);
  for (double t : {0.25, 0.5}) {
    // A fresh record for each time, because interpolation overwrites the values it starts from.
    DRInstanceCollectionClass records;
    DRCar10004Class& car = NewCar(records);
    car.Data() = SampleBlock();
    ReadBytes(next, [&](DRReader& r) { car.DoLinearInterpolation(r, 10008, 0, 1, t); });
    const bool late = t >= 0.5;
    EXPECT_DOUBLE_EQ(car.Data().steering, 0.1 + 0.2 * t) << t;
    EXPECT_EQ(car.Data().TransmissionState, late ? 4 : 3) << t;
    EXPECT_EQ(car.Data().LogValues.Gear, late ? 4 : 3) << t;
    EXPECT_EQ(car.Data().laneNumber, late ? 3 : 2) << t;
    // The width is a double but switches together with the lane number; a blend such as 3.25 would
    // fit neither lane.
    EXPECT_EQ(car.Data().laneWidth, late ? 3.0 : 3.5) << t;
    EXPECT_EQ(car.Data().VehicleModelResourceID, late ? 8 : 7) << t;
    // The model counts as changed only once the later id has been taken, not while the next frame
    // merely announces it.
    EXPECT_EQ(car.VehicleModelModified(), late) << t;
    EXPECT_EQ(car.Data().lightState, 0x5000u) << t;  // the earlier frame's lights stand
    EXPECT_TRUE(car.Data().headLight) << t;
  }
  DRInstanceCollectionClass records;
  DRCar10004Class& car = NewCar(records);
  // Start and end are both 2, so the interval has no length and no fraction can be worked out;
  // this raises an error instead of dividing by zero.
  EXPECT_THROW(ReadBytes(next, [&](DRReader& r) { car.DoLinearInterpolation(r, 10008, 2, 2, 2); }), EZqError);
}

TEST(DRCarInterpolation, ATrailerInTheNextFrameTurnsFromZero) {
  DRCar10004Class::SaveDataType later = SampleBlock();
  later.TrailerResourceID = 5;
  const std::vector<uint8_t> next = NextFrame(later, 1.0);
  DRInstanceCollectionClass records;
  DRCar10004Class& car = NewCar(records);
  car.Data() = SampleBlock();
  // The trailer block is read to its end even though the record has no trailer of its own yet.
  EXPECT_EQ(ReadBytes(next, [&](DRReader& r) { car.DoLinearInterpolation(r, 10008, 0, 1, 0.25); }), next.size());
  // From 0 (no trailer yet) towards 1, along the chord of the unit circle.
  EXPECT_NEAR(car.TrailerData().TrailerAngle, std::atan2(0.25 * std::sin(1.0), 0.75 + 0.25 * std::cos(1.0)), 1e-12);
  EXPECT_EQ(car.Data().TrailerResourceID, 0);  // the trailer itself comes half way
  // The fraction is (0.75 - 0.25) / (1 - 0.25), about 0.67, which is past the half, so the trailer
  // id is taken.
  ReadBytes(next, [&](DRReader& r) { car.DoLinearInterpolation(r, 10008, 0.25, 1, 0.75); });
  EXPECT_EQ(car.Data().TrailerResourceID, 5);
  EXPECT_TRUE(car.TrailerModified());
}

TEST(DRCarOlder, RecordsOfOlderFilesReadByVersionAndInterpolate) {
  // Pose, lights, four doubles, head light, a trailer's five doubles, then
  // from 10001 body dynamics.
  auto payload = [](bool aTrailer, bool aDynamics, int32_t aVersion, double aSteering, double aAngle) {
    Bytes b;
    b.F64(1).F64(2).F64(3).F64(0).F64(0).F64(0);
    // The pose grew with the versions: 48 bytes at first, 50 from 10002 and 54 from 10004.
    if (aVersion >= 10002) b.U8(0).U8(0);
    if (aVersion >= 10004) b.Put<uint32_t>(0);
    // The last byte here tells whether the trailer's five doubles follow. They are absent, not
    // zero, when there is no trailer.
    b.Put<uint32_t>(0x1000).F64(aSteering).F64(0.5).F64(0).F64(30).U8(1).U8(aTrailer ? 1 : 0);
    if (aTrailer) b.F64(aAngle).F64(0.1).F64(4).F64(5).F64(6);
    if (aVersion >= 10001) {
      // Files before 10001 lack even this flag; later ones carry it always and the two angles only
      // when it is set.
      b.U8(aDynamics ? 1 : 0);
      if (aDynamics) b.F64(0.01).F64(0.02);
    }
    return b.b;
  };
  struct Case {
    int32_t version;
    bool trailer, dynamics;
  };
  // The version 10000 case has no dynamics because that layout has no place for them; the others
  // mix the two optional parts.
  for (Case c : {Case{10000, true, false}, Case{10001, false, true}, Case{10003, true, true}, Case{10008, false, false}}) {
    DRInstanceCollectionClass records;
    auto& car = static_cast<DRCar10003Class&>(records.AddNew(ModelType::_mtCarV130304, nullptr, nullptr, 1));
    const std::vector<uint8_t> bytes = payload(c.trailer, c.dynamics, c.version, 0.2, 0.5);
    EXPECT_EQ(ReadBytes(bytes, [&](DRReader& r) { car.LoadFromStream(r, c.version); }), bytes.size()) << c.version;
    EXPECT_EQ(car.Pose().position_z, 3) << c.version;
    EXPECT_EQ(car.Data().lightState, 0x1000u) << c.version;
    EXPECT_EQ(car.Data().speed, 30) << c.version;
    EXPECT_EQ(car.Data().hasTrailer, c.trailer) << c.version;
    // 6 is the last of the trailer's five doubles, so a slip anywhere before it would show here.
    EXPECT_EQ(car.Data().pivotPosition_z, c.trailer ? 6 : 0) << c.version;
    EXPECT_EQ(car.Data().bodyPitchAngle, c.dynamics ? 0.02 : 0) << c.version;
    const std::vector<uint8_t> next = payload(c.trailer, c.dynamics, c.version, 0.6, 0.7);
    EXPECT_EQ(ReadBytes(next, [&](DRReader& r) { car.DoLinearInterpolation(r, c.version, 0, 1, 0.5); }), next.size());
    EXPECT_DOUBLE_EQ(car.Data().steering, 0.4) << c.version;
    if (c.trailer) {
      // Half way along the chord lies on the bisector of the two angles, so 0.5 and 0.7 give 0.6
      // apart from rounding.
      EXPECT_NEAR(car.Data().trailerAngle, 0.6, 1e-12) << c.version;
    }
  }
}

TEST(DRCarLights, BlinkersAndBrakeAgainstWhatTheCarShows) {
  using S = DRLightCall::Switch;
  struct Case {
    const char* name;
    uint32_t shown, recorded;
    std::vector<DRLightCall> calls;
  };
  const uint32_t L = DRCarLight::LeftBlinker, R = DRCarLight::RightBlinker, B = DRCarLight::Brake;
  // A recorded brake light gives a call only if the car does not show it yet, but an unrecorded
  // one is switched off even when it is not lit, as in the first row. A blinker that is recorded
  // and shown is left alone. Two recorded blinkers become one hazard call in place of two blinker
  // calls.
  const Case cases[] = {
      {"both recorded, one shown: hazard lights once", L, L | R, {{S::HazardLights, true}, {S::BrakeLight, false}}},
      {"both recorded and shown", L | R | B, L | R | B, {}},
      {"left recorded, right shown", R, L, {{S::LeftBlinker, true}, {S::RightBlinker, false}, {S::BrakeLight, false}}},
      {"left recorded and shown, brake new", L, L | B, {{S::BrakeLight, true}}},
      {"right recorded, left shown", L | B, R | B, {{S::RightBlinker, true}, {S::LeftBlinker, false}}},
      {"none recorded",
       L | B,
       0,
       {{S::LeftBlinker, false}, {S::RightBlinker, false}, {S::HazardLights, false}, {S::BrakeLight, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DRCarLightCalls(c.shown, c.recorded).List(), c.calls) << c.name;
}

// ------------------------------------------------------------ with the host

// A Nerevo rig with its controls set.
struct FakeRig : TZqTestHelmdeck {
  // The pedal values differ from those the tests give the host, so a result tells which source it
  // came from. The rig takes effect only once theHelmdeck points to it.
  FakeRig() {
    seatBelt = true;
    wheel = -0.5f;
    throttle = 0.75f;
    brake = 0.25f;
    lights = 0x10;
    handBrake = true;
    key = 2;
    wipers = 1;
  }
};

class DRCarHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The project has to exist before its world is fetched and models are added to it.
    host->NewProject("Cars");
    world = host->World();
    sedan = world->AddModel("Sedan", ZqModelKind::Car);
    box = world->AddModel("Box", ZqModelKind::Scenery);
    // Capture stores models as ids in this collection, so the records need it before the first car
    // is captured.
    records.SetModelResourceCollection(&resources);
  }
  // The pointer is global and the rigs are locals of the tests, so it would otherwise dangle into
  // the next test.
  void TearDown() override { theHelmdeck = nullptr; }
  // Members are destroyed in reverse order, so the records go first, while the model resources and
  // the host they refer to still exist.
  TZqTestHost host;
  FakeRecorder recorder;
  TZqHostWorld* world = nullptr;
  TZqHostThreeDeeModel* sedan = nullptr;
  TZqHostThreeDeeModel* box = nullptr;
  DRModelResourceCollectionClass resources;
  DRInstanceCollectionClass records;
};

TEST_F(DRCarHost, AWorldCarIsCapturedWithItsTrailer) {
  IZqCarInstance& car = *ZqMust(world->CreateCar(sedan, {3, 0, 40}, 0.5));
  car.SetTrailerModel(box);
  car.SetTrailerAngle(0.25);
  car.SetTrailerPitchAngle(0.125);
  auto& record = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, &host.Host(), &car, 0));
  record.GetInfoFromHostInstance();
  // The car and its trailer each add their model to the table. The record keeps only the ids,
  // which lead back to the models through FindByID.
  ASSERT_EQ(resources.NumberOfResources(), 2);
  EXPECT_EQ(ZqMust(resources.FindByID(record.Data().VehicleModelResourceID))->Name, "Sedan");
  EXPECT_EQ(ZqMust(resources.FindByID(record.Data().TrailerResourceID))->Name, "Box");
  EXPECT_EQ(record.TrailerData().TrailerInstanceGUID, car.GetTrailer()->GetGUID());
  EXPECT_EQ(record.TrailerData().TrailerAngle, 0.25);
  EXPECT_EQ(record.TrailerData().TrailerPitchAngle, 0.125);
  EXPECT_EQ(record.Pose().yawAngle, 0.5);
  // The trailer adds its fixed 34 bytes and nothing more, as neither model has moving parts here.
  EXPECT_EQ(PayloadOf(record).size(), 54 + 508 + 34u);
  // Captured again, the models keep their resources.
  record.GetInfoFromHostInstance();
  EXPECT_EQ(resources.NumberOfResources(), 2);
}

TEST_F(DRCarHost, AnObjectThatIsNoCarKeepsItsPartsAndZeroCarValues) {
  TZqHostMovingObject* crane = world->CreateMovingObject(box, false);
  crane->Movements().Add("Boom", 0.5);
  crane->SetLeftBlinker(true);
  auto& record = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, &host.Host(), crane, 0));
  // The steering and model id set below stand for values left from an earlier capture. They must
  // come out as 0, or an object that is no car would be saved with a car's data.
  record.Data().steering = 0.5;
  record.Data().VehicleModelResourceID = 3;
  record.GetInfoFromHostInstance();
  EXPECT_EQ(record.GetNumberOfMovements(), 1);
  // Movement indices count from 1, so the first part added, the boom, is 1.
  EXPECT_EQ(record.GetMovement(1), (SaveHierarchyMovementType{1, 0.5}));
  EXPECT_EQ(record.Data().lightState, DRCarLight::LeftBlinker);
  EXPECT_EQ(record.Data().steering, 0);
  EXPECT_EQ(record.Data().VehicleModelResourceID, 0);
  EXPECT_EQ(PayloadOf(record).size(), 54 + 508 + 10u);
}

TEST_F(DRCarHost, AnOlderCarsTrailerFollowsItsRecordAndGoesWithIt) {
  TZqHostMovingObject* car = world->CreateMovingObject(sedan, true);
  TZqHostMovingObject* trailer = world->CreateMovingObject(box, true);
  host->GetProject()->AddMovingObjectInstance(car);
  host->GetProject()->AddMovingObjectInstance(trailer);
  recorder.state = DRStateType::_stPlaying;
  auto& record = static_cast<DRCar10003Class&>(records.AddNew(ModelType::_mtCarV130304, &host.Host(), car, 0));
  record.SetTrailerInstance(trailer);
  // The values follow the order of the older payload: lights, four doubles, head light, trailer
  // flag, then angle, pitch and the pivot at 7, 0, 9, and last the body dynamics.
  record.Data() = {DRCarLight::RightBlinker, 0, 0, 0, 0, false, true, 0.25, 0.125, 7, 0, 9, false, 0, 0};
  // The record is not called directly; stepping the host while the recorder is playing makes it
  // place the trailer.
  host->Step(0.1);
  EXPECT_EQ(trailer->GetPosition(), (TPoint3D{7, 0, 9}));
  EXPECT_EQ(trailer->GetYawAngle(), 0.25);
  EXPECT_EQ(trailer->GetLightState() & DRCarLight::RightBlinker, DRCarLight::RightBlinker);
  // The length runs from the foremost to the rearmost point of both models in their own
  // coordinates, so it is the span of the two and not their sum.
  EXPECT_EQ(record.GetCarLength(), std::max(sedan->GetBoundsMax().z, box->GetBoundsMax().z) -
                                       std::min(sedan->GetBoundsMin().z, box->GetBoundsMin().z));
  // The record takes the trailer it was given down with it.
  records.Delete(&record);
  EXPECT_TRUE(trailer->IsDeleted());
}

TEST_F(DRCarHost, TheDriversCarTakesTheRigsPedalsAndBlinkers) {
  TZqHostCar* car = ZqMust(world->CreateCar(sedan, {0, 0, 0}, 0));
  world->StartDrive(*car);
  FakeRig rig;
  theHelmdeck = &rig;
  auto& record = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, &host.Host(), car, 0));
  record.GetInfoFromHostInstance();
  EXPECT_EQ(record.Data().steering, -0.5);
  EXPECT_EQ(record.Data().throttle, 0.75);
  EXPECT_EQ(record.Data().lightState, DRCarLight::LeftBlinker | DRCarLight::Brake);
  EXPECT_TRUE(record.Data().dynamicsEnabled);  // the driver's car always
  // Without the simulator flag the pedals come from the host, where none is pressed. The 0.75 of
  // the first capture has to give way to 0.
  rig.simulator = false;
  record.GetInfoFromHostInstance();
  EXPECT_EQ(record.Data().throttle, 0);
}

TEST_F(DRCarHost, AReplayCarStandsAtItsRecordedPoseAndGoesWithItsRecord) {
  DRCarModelV140000Class info(21);
  info.IndexOf3DModel = 1;
  info._3DModelGUID = sedan->GetGUID();
  info.centerOfGravityHeight = 0.5;
  DRCar10004Class::SaveDataType block = SampleBlock();
  // The sample's model id 7 means nothing in this table, so the block gets the id the sedan was
  // really added under.
  block.VehicleModelResourceID = resources.AddNew(DRHostModelResourceOf(sedan)).ID;
  block.LogValues = {};
  // This collection serves only to produce the bytes; the record that drives the replay car is
  // added to the fixture's own collection further down.
  DRInstanceCollectionClass scratch;
  DRCar10004Class& recorded = NewCar(scratch);
  recorded.Data() = block;
  recorded.Pose().position_x = 12;
  recorded.Pose().position_z = 30;
  recorded.Pose().yawAngle = 1;
  const std::vector<uint8_t> payload = PayloadOf(recorded);

  recorder.state = DRStateType::_stPlaying;
  ZqMemoryByteSource source(payload);
  DRReader reader(source);
  // The pose is peeked from the stream so that the car is created in its place. The reader must
  // not move, because LoadFromStream later reads the same bytes from the start.
  auto* car = Supports<IZqCarInstance>(ZqMust(info.PopulateInstance(true, &reader)));
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(reader.Position(), 0u);  // the pose was only peeked
  EXPECT_EQ(car->GetControlKind(), 2);
  EXPECT_TRUE(car->GetReplayFlag());
  EXPECT_FALSE(ZqMust(Supports<IZqCarAutoControl>(car))->GetEnabled());
  EXPECT_EQ(car->GetPosition(), (TPoint3D{12, 0, 30}));

  auto& record = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, &host.Host(), nullptr, 21));
  record.SetCreateModel(true);
  record.SetHostInstance(car);
  record.LoadFromStream(reader, 10008);
  // The car was created at 12. Moving the record to 14 proves that the step takes the pose from
  // the record and does not just leave the car where it was made.
  record.Pose().position_x = 14;  // where the record stands now
  host->Step(0.1);
  EXPECT_EQ(car->GetPosition(), (TPoint3D{14, 0, 30}));
  EXPECT_EQ(car->GetYawAngle(), 1);
  EXPECT_EQ(car->GetTransmissionState(), 3);
  EXPECT_EQ(car->GetWiperStatus(), 2);
  // Only the three bits under test are compared, since the car may show other lights as well.
  EXPECT_EQ(car->GetLightState() & (DRCarLight::Brake | DRCarLight::LeftBlinker | DRCarLight::RightBlinker),
            DRCarLight::Brake | DRCarLight::LeftBlinker);
  EXPECT_EQ(car->GetPluginData(DRControlledByPluginDataID, "HeadLightControlledByPlugin"), "True");
  // The car's speed comes from the recorded 50 km/h, about 13.89 m/s, and not from the block's own
  // 13.75 m/s.
  EXPECT_NEAR(car->GetSpeedMS(), 50 / 3.6, 1e-9);
  // Without a trailer the length is the car model's extent alone.
  EXPECT_EQ(record.GetCarLength(), sedan->GetBoundsMax().z - sedan->GetBoundsMin().z);

  records.Delete(&record);
  EXPECT_TRUE(Supports<IZqModelInstance>(car)->IsDeleted());
}

TEST_F(DRCarHost, AReplayCarGetsItsTrailerFromTheRecordAndTheTrailerTable) {
  IZqCarInstance& car = *ZqMust(world->CreateCar(sedan, {0, 0, 0}, 0));  // its trailer instance, not its logs'
  recorder.state = DRStateType::_stPlaying;
  auto& record = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, &host.Host(), &car, 0));
  record.Data().direction = {0, 0, 1, 0};
  record.SetTrailerResourceID(resources.AddNew(DRHostModelResourceOf(box)).ID);
  // The recorded GUID is handed on to the trailer that is created, so later frames and the
  // recorder's table can find the same one.
  record.TrailerData() = {kTrailerGUID, 0.5, 0, 0};
  record.SetInfoToHostInstance();
  ASSERT_NE(car.GetTrailer(), nullptr);
  EXPECT_EQ(car.GetTrailer()->GetGUID(), kTrailerGUID);
  EXPECT_EQ(car.GetTrailerAngle(), 0.5);
  EXPECT_EQ(recorder.FindTrailer(kTrailerGUID), car.GetTrailer());
  // Id 0 means no trailer: the next transfer removes it from the car and also from the recorder's
  // table.
  record.SetTrailerResourceID(0);
  record.SetInfoToHostInstance();
  EXPECT_EQ(car.GetTrailer(), nullptr);
  EXPECT_TRUE(recorder.trailers.empty());
}

// ------------------------------------------------------------ driver operation

TEST(DRDriverOperation, SeventyFiveBytesWhenDrivingAndOneWhenNot) {
  // A new operation is not driving, and then the flag byte is the whole record.
  DRDriverOperationClass op;
  EXPECT_EQ(Bytes().U8(0).b, [&] {
    DRWriter w;
    op.SaveToStream(w);
    return w.Data();
  }());
  auto& d = op.Data();
  // The sizes add up to 75: flag 1, car id 4, three doubles 24, lights 4, gear 4, one byte,
  // acceleration 16, speed and distance 16, and five single bytes.
  d = {true, 17, 0.1, 0.2, 0.3, 0x1000, 3, 16, {1, 2, 3, 0}, 12.5, 1000, true, 0x10, true, 2, 1};
  DRWriter w;
  op.SaveToStream(w);
  Bytes expected;
  expected.U8(1).I32(17).F64(0.1).F64(0.2).F64(0.3).Put<uint32_t>(0x1000).I32(3).U8(16);
  expected.F32(1).F32(2).F32(3).F32(0).F64(12.5).F64(1000).U8(1).U8(0x10).U8(1).U8(2).U8(1);
  EXPECT_EQ(w.Data(), expected.b);
  EXPECT_EQ(w.Size(), DRDriverOperationClass::DrivingSize);

  DRDriverOperationClass old;  // 10000 has no wiper byte
  // Dropping the wiper byte, the last one, leaves the 74 bytes of a version 10000 record.
  std::vector<uint8_t> v10000(expected.b.begin(), expected.b.end() - 1);
  EXPECT_EQ(ReadBytes(v10000, [&](DRReader& r) { old.LoadFromStream(r, 10000); }), 74u);
  EXPECT_EQ(old.Data().keyStatus, 2);
  EXPECT_EQ(old.Data().wiperStatus, 0);
  // The same bytes are one short for 10001, which has to raise an error and not fill in a zero.
  EXPECT_THROW(ReadBytes(v10000, [&](DRReader& r) { old.LoadFromStream(r, 10001); }), EDRFormatError);
}

TEST(DRDriverOperation, InterpolatesOnlyTheSameCarsInputs) {
  DRDriverOperationClass op, next;
  op.Data() = {true, 17, 0.0, 0.0, 0.0, 0, 3, 16, {0, 0, 0, 0}, 10, 100, false, 0, false, 1, 0};
  next.Data() = {true, 17, 1.0, 0.5, 0.0, 0x1000, 4, 32, {2, 0, 0, 0}, 20, 200, true, 0, true, 2, 1};
  DRWriter w;
  next.SaveToStream(w);
  // Both frames belong to car 17, so half way the steering goes from 0 to 0.5, the acceleration
  // from 0 to 1 and the distance from 100 to 150.
  ReadBytes(w.Data(), [&](DRReader& r) { op.DoLinearInterpolation(r, 10008, 0, 1, 0.5); });
  EXPECT_EQ(op.Data().steering, 0.5);
  EXPECT_EQ(op.Data().acceleration.x, 1);
  EXPECT_EQ(op.Data().distance, 150);
  EXPECT_EQ(op.Data().simAutoGear, 32);  // taken at once
  EXPECT_EQ(op.Data().gear, 3);          // kept
  // The seat belt still has the earlier frame's value at the half.
  EXPECT_FALSE(op.Data().seatBelt);

  next.Data().carInstanceID = 18;  // another car: only the rig's switches move
  next.Data().keyStatus = 3;
  DRWriter other;
  next.SaveToStream(other);
  ReadBytes(other.Data(), [&](DRReader& r) { op.DoLinearInterpolation(r, 10008, 0, 1, 0.75); });
  // The next frame says 1.0, but blending the inputs of car 17 with those of car 18 would describe
  // neither, so the steering stays.
  EXPECT_EQ(op.Data().steering, 0.5);
  EXPECT_EQ(op.Data().keyStatus, 3);
}

TEST_F(DRCarHost, TheDriverOperationTakesTheRigWithTheHelmdeckAndTheLogsWithout) {
  TZqHostCar* car = ZqMust(world->CreateCar(sedan, {0, 0, 0}, 0));
  world->StartDrive(*car);
  // The host's pedal is set to 0.5 against the rig's 0.75, so the later checks can tell the two
  // sources apart.
  host->GetMainForm()->GetMainDriver()->SetThrottle(0.5);
  // The car needs a step under throttle before it has any acceleration to record.
  host->Step(0.1);
  DRDriverOperationClass op;
  op.GetInfoFromVehicleLogs(car, car->GetID());
  EXPECT_TRUE(op.Data().nowDriving);
  EXPECT_EQ(op.Data().carInstanceID, car->GetID());
  EXPECT_EQ(op.Data().throttle, 0.5);
  EXPECT_EQ(op.Data().acceleration.z, car->GetLocalAcceleration().z);
  EXPECT_GT(op.Data().acceleration.z, 0);
  EXPECT_EQ(op.Data().speed, car->GetSpeed());

  FakeRig rig;
  theHelmdeck = &rig;
  // Emptied first, so that nothing from the capture without a rig can pass for a value of the rig.
  op.Clear();
  op.GetInfoFromVehicleLogs(car, car->GetID());
  EXPECT_EQ(op.Data().steering, -0.5);
  EXPECT_EQ(op.Data().throttle, 0.75);
  EXPECT_EQ(op.Data().brake, 0.25);
  EXPECT_TRUE(op.Data().seatBelt);
  EXPECT_EQ(op.Data().lightStatus, 0x10);
  EXPECT_EQ(op.Data().simAutoGear, 16);
  EXPECT_TRUE(op.Data().handBrake);
  EXPECT_EQ(op.Data().keyStatus, 2);
  EXPECT_EQ(op.Data().wiperStatus, 1);

  rig.simulator = false;  // a game controller: the host's pedals, zero switches
  // There is no Clear before this call, so the zeros below show that a capture resets the switches
  // itself and does not keep the rig's last ones.
  op.GetInfoFromVehicleLogs(car, car->GetID());
  EXPECT_EQ(op.Data().throttle, 0.5);
  EXPECT_FALSE(op.Data().seatBelt);
  EXPECT_EQ(op.Data().simAutoGear, 0);
  EXPECT_FALSE(op.Data().handBrake);
  EXPECT_EQ(op.Data().keyStatus, 0);
  EXPECT_EQ(op.Data().wiperStatus, 0);
}

}  // namespace
