// The record base: interpolation functions, the collection, the order guard
// of the log callbacks and the static model-instance record.
#include <gtest/gtest.h>

#include <numbers>

#include "DRMovingObjects.h"
#include "DRRecordTestTools.h"
#include "DRTestFiles.h"
#include "TestHost.h"

using namespace drtest;

namespace {

// The interpolation functions take two values, the two times they belong to and the time asked
// for. The cases cover a time between the frames, one at the second frame and one past it, then a
// span too short to divide by.
TEST(DRInstanceInterpolation, LinearAngleAndExtremeValues) {
  // Time 1.5 lies a quarter of the way from 1 to 3, so 0 to 10 gives 2.5.
  EXPECT_DOUBLE_EQ(CalcLinear(0, 10, 1, 3, 1.5), 2.5);
  EXPECT_DOUBLE_EQ(CalcLinear(4, 2, 0, 1, 1), 2);
  EXPECT_DOUBLE_EQ(CalcLinear(4, 2, 0, 1, 2), 0);  // beyond the next frame it goes on
  // A heading across +-pi turns the short way: through pi at the middle.
  EXPECT_NEAR(std::abs(CalcAngleLinear(3.1, -3.1, 0, 1, 0.5)), std::numbers::pi, 1e-12);
  // The short way from 3.1 to -3.1 is 2 pi - 6.2, about 0.083, so a quarter of it gives about
  // 3.121. Blending the plain numbers would give 1.55, a heading on the other side.
  EXPECT_NEAR(CalcAngleLinear(3.1, -3.1, 0, 1, 0.25), 3.1 + (2 * std::numbers::pi - 6.2) / 4, 1e-3);
  EXPECT_NEAR(CalcAngleLinear(0.2, 0.6, 0, 1, 0.5), 0.4, 1e-12);
  // GetExtreme picks one of the two values and never a blend, which suits data that has no meaning
  // in between, such as an ID.
  EXPECT_EQ(GetExtreme(1, 2, 0, 1, 0.49), 1);
  EXPECT_EQ(GetExtreme(1, 2, 0, 1, 0.5), 2);  // the later value at the middle
  // Both functions must refuse a span of 1e-10 rather than divide by it. The try block is used
  // instead of EXPECT_THROW because the message is checked too.
  for (auto f : {&CalcLinear, &CalcAngleLinear}) {
    try {
      f(1, 2, 5, 5 + 1e-10, 5);
      ADD_FAILURE() << "interpolated";
    } catch (const EZqError& e) {
      EXPECT_STREQ(e.what(), "Linear interpolate error");
    }
  }
}

TEST(DRInstanceLogOrder, OnlyTheLogServersOrderIsEntered) {
  using S = DRLogStateType;
  struct Case {
    S from, to;
    bool allowed;
  };
  // From each state reached by allowed steps: none -> start -> push -> end.
  const Case cases[] = {{S::_drLogNone, S::_drLogPush, false},       {S::_drLogNone, S::_drLogEndFrame, false},
                        {S::_drLogNone, S::_drLogStartFrame, true},  {S::_drLogStartFrame, S::_drLogNone, false},
                        {S::_drLogStartFrame, S::_drLogPush, true},  {S::_drLogPush, S::_drLogPush, true},
                        {S::_drLogPush, S::_drLogStartFrame, false}, {S::_drLogPush, S::_drLogNone, false},
                        {S::_drLogPush, S::_drLogEndFrame, true},    {S::_drLogEndFrame, S::_drLogPush, false},
                        {S::_drLogEndFrame, S::_drLogStartFrame, true}, {S::_drLogEndFrame, S::_drLogNone, true}};
  // The steps that bring a fresh client to each starting state. The end state is reached straight
  // from start, without a push, so this path also proves that step, which has no row in the table
  // above.
  const std::map<S, std::vector<S>> pathTo = {{S::_drLogNone, {}},
                                              {S::_drLogStartFrame, {S::_drLogStartFrame}},
                                              {S::_drLogPush, {S::_drLogStartFrame, S::_drLogPush}},
                                              {S::_drLogEndFrame, {S::_drLogStartFrame, S::_drLogEndFrame}}};
  for (const Case& c : cases) {
    // A new client for each row, so that no row depends on the state an earlier one left behind.
    DRLogStateClientClass client;
    for (S step : pathTo.at(c.from)) ASSERT_TRUE(client.ChangeState(step));
    EXPECT_EQ(client.ChangeState(c.to), c.allowed) << int(c.from) << " -> " << int(c.to);
    // A refused change must leave the state as it was, or a single callback out of order would
    // upset the order of those that follow.
    EXPECT_EQ(client.Current(), c.allowed ? c.to : c.from);
  }
}

class DRInstanceHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Records");
    world = host->World();
    lights = world->AddModel("Lights", ZqModelKind::Signal);
  }
  TZqTestHost host;
  TZqHostWorld* world = nullptr;
  TZqHostThreeDeeModel* lights = nullptr;
  // Declared after the host and so destroyed before it: the records go while the host whose
  // instances they were given still exists.
  DRInstanceCollectionClass records;
};

// A record can be found by two keys, the host instance's ID and the recording ID, and neither may
// occur twice.
TEST_F(DRInstanceHost, TheCollectionKeysRecordsByHostAndRecordingID) {
  TZqHostModelInstance* a = world->AddModelInstance(lights, {});
  TZqHostModelInstance* b = world->AddModelInstance(lights, {5, 0, 0});
  DRInstanceClass& ra = records.AddNew(ModelType::_mtModelInstance, &host.Host(), a, 0);
  EXPECT_EQ(ra.RecordingID(), a->GetID());  // 0 takes the host's id
  DRInstanceClass& rb = records.AddNew(ModelType::_mtSignal, &host.Host(), b, 77);
  EXPECT_EQ(records.FindByRecordingID(77), &rb);
  EXPECT_EQ(records.FindByInstanceID(b->GetID()), &rb);
  // ID 78 is free, so it is the instance that is refused here; in the next line the instance is
  // new and it is ID 77 that is taken.
  EXPECT_THROW(records.AddNew(ModelType::_mtSignal, &host.Host(), a, 78), EZqError);  // a has one
  EXPECT_THROW(records.AddNew(ModelType::_mtSignal, &host.Host(), world->AddModelInstance(lights, {}), 77), EZqError);
  EXPECT_EQ(records.GetNumberOfInstances(), 2);
  // Positions count from 1, in the order of adding.
  EXPECT_EQ(&records.GetInstance(2), &rb);

  // Set to false first, so that the true expected below can only come from ResetHandleds.
  rb.SetHandled(false);
  records.ResetHandleds();
  EXPECT_TRUE(rb.Handled());  // signals and model instances stay handled
  // Delete frees the record, so ra must not be used after this. Both lookups have to forget it,
  // hence the two checks by a's ID.
  records.Delete(&ra);
  EXPECT_FALSE(records.ContainsByInstanceID(a->GetID()));
  EXPECT_EQ(records.FindByRecordingID(a->GetID()), nullptr);
  EXPECT_EQ(records.GetNumberOfInstances(), 1);
  records.Clear();
  EXPECT_EQ(records.FindByRecordingID(77), nullptr);
}

TEST_F(DRInstanceHost, AModelInstanceWritesItsMovementsAndReadsThemBack) {
  TZqHostModelInstance* gate = world->AddModelInstance(lights, {});
  gate->Movements().Add("Barrier", 0.25);
  gate->Movements().Add("Door", -1.5);
  auto& record = static_cast<DRModelInstanceClass&>(records.AddNew(ModelType::_mtModelInstance, &host.Host(), gate, 0));
  record.GetInfoFromHostInstance();
  DRWriter w;
  record.SaveToStream(w);
  Bytes expected;
  // Header first: four bytes of ID and one of kind. Then a 16-bit count and, per movement, its
  // 16-bit number from 1 and its value as a double. The names are not written.
  expected.I32(gate->GetID()).U8(5).Put<int16_t>(2).Put<int16_t>(1).F64(0.25).Put<int16_t>(2).F64(-1.5);
  EXPECT_EQ(w.Data(), expected.b);
  // The payload leaves out the five header bytes: 2 for the count and 10 for each of the two
  // movements, 22 in all.
  EXPECT_EQ(PayloadOf(record).size(), 2u + 10 * 2);

  // The next frame: same count, values move; another count is taken whole.
  Bytes next;
  // At 0.5 between times 0 and 1, 0.25 and 1.25 give 0.75, and -1.5 and 0.5 give -0.5.
  next.Put<int16_t>(2).Put<int16_t>(1).F64(1.25).Put<int16_t>(2).F64(0.5);
  ReadBytes(next.b, [&](DRReader& r) { record.DoLinearInterpolation(r, 10008, 0, 1, 0.5); });
  EXPECT_EQ(record.Movements()[0].CurrentValue, 0.75);
  EXPECT_EQ(record.Movements()[1].CurrentValue, -0.5);
  record.SetInfoToHostInstance();
  EXPECT_EQ(gate->GetMovements()->GetValue(1), 0.75);
  Bytes one;
  // One movement against two held: there are no pairs to blend, so the 9 arrives unblended
  // although the time is half way.
  one.Put<int16_t>(1).Put<int16_t>(2).F64(9);
  ReadBytes(one.b, [&](DRReader& r) { record.DoLinearInterpolation(r, 10008, 0, 1, 0.5); });
  ASSERT_EQ(record.NumberOfMovements(), 1);
  EXPECT_EQ(record.Movements()[0], (SaveHierarchyMovementType{2, 9}));
}

TEST(DRInstanceFrame, ARecordThatLiesAboutItsSizeEndsTheFrameWithAnError) {
  DRInstanceCollectionClass records;
  // With neither host nor instance the record can still load, so only the reading is tested.
  auto& record =
      static_cast<DRModelInstanceClass&>(records.AddNew(ModelType::_mtModelInstance, nullptr, nullptr, 3));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // 30000 movements would need 300000 bytes, but only ten follow the count.
  cases.push_back({"more movements than bytes", Bytes().Put<int16_t>(30000).Put<int16_t>(1).F64(1)});
  cases.push_back({"a negative count", Bytes().Put<int16_t>(-2)});
  // A movement takes ten bytes, a number and a double; here a four-byte float ends it after six.
  cases.push_back({"a cut movement", Bytes().Put<int16_t>(1).Put<int16_t>(1).F32(1)});
  for (const Case& c : cases) {
    uint64_t read = 0;
    ZqMemoryByteSource source(c.bytes.b);
    DRReader reader(source);
    EXPECT_THROW(record.LoadFromStream(reader, 10008), EDRFormatError) << c.name;
    read = reader.Position();
    EXPECT_LE(read, c.bytes.size()) << c.name;
    // The same record serves all three cases, so anything kept from one failed load would show
    // here.
    EXPECT_EQ(record.NumberOfMovements(), 0) << c.name;  // nothing taken from the bad record
  }
}

TEST(DRInstanceFrame, HeadersEndAtTheMarkerAndNameKnownKinds) {
  Bytes frame;
  // A frame of one signal header, then -1 in the place of an ID. The marker has no kind byte after
  // it, and reading it returns false instead of failing.
  frame.I32(12).U8(3).I32(-1);
  ZqMemoryByteSource source(frame.b);
  DRReader reader(source);
  int32_t id = 0;
  ModelType kind{};
  ASSERT_TRUE(DRInstanceClass::PreLoadFromStream(reader, id, kind));
  EXPECT_EQ(id, 12);
  EXPECT_EQ(kind, ModelType::_mtSignal);
  EXPECT_FALSE(DRInstanceClass::PreLoadFromStream(reader, id, kind));
  Bytes bad;
  // Kind 6 names no record kind. It must raise an error, since without a known kind the length of
  // the payload that follows cannot be told either.
  bad.I32(12).U8(6);
  ZqMemoryByteSource badSource(bad.b);
  DRReader badReader(badSource);
  EXPECT_THROW(DRInstanceClass::PreLoadFromStream(badReader, id, kind), EDRFormatError);
}

}  // namespace
