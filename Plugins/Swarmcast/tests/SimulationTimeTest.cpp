// Simulation time, merging and splitting of frames, preparation after
// reading, filters and transformations.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SwarmcastTestSupport.h"

namespace {

// An element of the class named, with states at the given times, at
// positions (time, 0, 0).
ElementClass* AddElement(FrameClass& aFrame, const std::string& aClass, int64_t aID,
                         std::initializer_list<double> aTimes) {
  // NewElement returns a raw pointer, which tests keep in order to edit states or to check later
  // that the same object was reused.
  ElementClass* e = aFrame.NewElement(aClass);
  e->p_ID = aID;
  e->p_Name = "E" + std::to_string(aID);
  // The x coordinate repeats the time, so a state at time 6 lies at x = 6 in whatever length unit
  // the simulation uses; the centre expected further down is worked out from this.
  for (double t : aTimes)
    e->p_States.AddState(t, "", "", {static_cast<float>(t), 0, 0, 0}, {}, true);
  return e;
}

FrameClass& AddFrame(SimulationClass& aSimulation, double aTime) {
  aSimulation.GetFrames()->AddFrame(Create<FrameClass>());
  FrameClass& frame = *aSimulation.GetFrames()->framelist.back();
  frame.time = aTime;
  return frame;
}

// Reads the states in stored order without sorting, so a comparison checks the order as well as
// the values.
std::vector<double> Times(const ElementClass& aElement) {
  std::vector<double> times;
  for (int i = 0; i < aElement.p_States.Count(); ++i) times.push_back(aElement.p_States.GetState(i)->p_Time);
  return times;
}

}  // namespace

TEST(SimulationTimeUnits, UpdateScaledTimeUnitChoosesTheNearestUnit) {
  struct Case {
    TimeUnitType unit;
    double scale;
    TimeUnitType shown;
    // How many of `unit` make one `shown`: 60 for a minute over seconds, 1/60 for a minute over
    // hours, 30 for a month over days.
    double newScale;
  } cases[] = {
      {_second, 1, _second, 1},          {_second, 2, _second, 1},
      {_second, 50, _minute, 60},        {_second, 45, _minute, 60},
      {_second, 30.5, _minute, 60},      {_second, 30, _second, 1},  // 30.5 s is a tie: the larger unit
      {_millisecond, 1000, _second, 1000}, {_minute, 1, _minute, 1},
      {_hour, 0.5, _minute, 1.0 / 60},   {_hour, 0.75, _hour, 1},            {_second, 60, _minute, 60},
      {_year, 3, _year, 1},              {_nanosecond, 0.25, _second, 0.25},  // below a nanosecond: unchanged
      {_day, 20, _month, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + " x " + std::to_string(c.scale));
    // A new simulation for each row, because the nanosecond row expects the shown unit to be left
    // as it was and must not inherit a previous row's result.
    SimulationClass s;
    s.SetTimeUnit(c.unit);
    s.SetTimeScale(c.scale);
    s.UpdateScaledTimeUnit();
    EXPECT_EQ(s.GetScaledTimeUnit(), c.shown);
    EXPECT_DOUBLE_EQ(s.GetTimeScale(), c.newScale);
  }
}

TEST(SimulationTimeUnits, ConversionsBetweenSimulationAndPlaylistTime) {
  SimulationClass s;
  s.SetTimeUnit(_minute);
  // With scale 4 the quotients are exact in binary, so plain equality is enough: 8 / 4 = 2 for the
  // start, 2 / 4 = 0.5 for the step.
  s.SetTimeScale(4);
  s.SetTimeStart(8);
  s.SetStep(2);
  EXPECT_EQ(s.ToTimeUnit(8), 2);
  EXPECT_EQ(s.ToRealTime(2), 8);
  // Two minutes are 120 seconds, and 120 / 4 gives 30; the start of 8 takes no part.
  EXPECT_EQ(s.ToSimulationTime(2), 30);
  EXPECT_EQ(s.GetScaledStart(), 2);
  EXPECT_EQ(s.GetScaledStep(), 0.5);
  // The scaled setter multiplies by the scale before storing: 3 * 4 = 12.
  s.SetScaledStart(3);
  EXPECT_EQ(s.GetTimeStart(), 12);
}

TEST(SimulationTimeFrames, MergeFramesJoinsElementsByIdInAscendingOrder) {
  SimulationClass s;
  FrameClass& first = AddFrame(s, 0);
  ElementClass* five = AddElement(first, "MovingElementClass", 5, {0, 1});
  // ID 2 is added after ID 5, so the expected order cannot come from insertion order.
  AddElement(first, "FixedElementClass", 2, {0});
  AddElement(AddFrame(s, 10), "MovingElementClass", 5, {10, 11});
  s.MergeFrames();
  EXPECT_EQ(s.GetFrames()->count(), 0);
  ASSERT_EQ(s.GetElementCount(), 2);
  EXPECT_EQ(s.GetElements()->GetElement(0)->p_ID, 2);
  ElementClass* merged = s.GetElements()->GetElement(1);
  // The element from the earlier frame is itself taken over and receives the later states, so a
  // pointer to it survives the merge.
  EXPECT_EQ(merged, five);
  // Back pointers must follow the move; otherwise they would still name the frame or state list
  // the object came from.
  EXPECT_EQ(merged->Parent, s.GetElements());
  EXPECT_EQ(Times(*merged), (std::vector<double>{0, 1, 10, 11}));
  for (int i = 0; i < merged->p_States.Count(); ++i) EXPECT_EQ(merged->p_States.GetState(i)->Parent, &merged->p_States);
}

// File order is the order in which the frames were added, here time 10 before time 0. Sorting 10,
// 12, 0, 10 must therefore be stable and keep the earlier frame's state ahead of the other one at
// 10.
TEST(SimulationTimeFrames, MergedStatesAreInTimeOrderAndEqualTimesKeepFileOrder) {
  SimulationClass s;
  AddElement(AddFrame(s, 10), "MovingElementClass", 1, {10, 12});
  ElementClass* early = AddElement(AddFrame(s, 0), "MovingElementClass", 1, {0, 10});
  early->p_States.GetState(1)->p_Value = "second at 10";
  s.MergeFrames();
  ElementClass& e = *s.GetElements()->GetElement(0);
  EXPECT_EQ(Times(e), (std::vector<double>{0, 10, 10, 12}));
  EXPECT_EQ(e.p_States.GetState(1)->p_Value, "");
  EXPECT_EQ(e.p_States.GetState(2)->p_Value, "second at 10");
}

TEST(SimulationTimeFrames, UpdateValuesConvertsUnitsOnceAndComputesTheSummary) {
  SimulationClass s;
  s.SetLengthUnit(_Millimeter);
  s.GetBasicTransform()->angularUnit = _Degree;
  FrameClass& frame = AddFrame(s, 0);
  ElementClass* a = AddElement(frame, "MovingElementClass", 1, {0, 2, 6});
  a->p_States.GetState(0)->SetPointPos({1000, 500, -2000, 0});
  a->p_States.GetState(0)->SetPointDir({180, 90, 0, 0});
  AddElement(frame, "MovingElementClass", 2, {1, 2});
  // The merged list is empty before this call, and UpdateValues converts nothing in a simulation
  // without elements.
  s.MergeFrames();
  s.UpdateValues();
  StateClass* first = s.GetElements()->GetElement(0)->p_States.GetState(0);
  EXPECT_FLOAT_EQ(first->GetPointPos().x, 1);
  EXPECT_FLOAT_EQ(first->GetPointPos().y, 0.5f);
  EXPECT_FLOAT_EQ(first->GetPointPos().z, -2);
  EXPECT_FLOAT_EQ(first->GetPointDir().x, static_cast<float>(std::numbers::pi));
  // Recording metre and radian as the new units is what keeps a second call from converting the
  // values again.
  EXPECT_EQ(s.GetLengthUnit(), _Meter);
  EXPECT_EQ(s.GetBasicTransform()->angularUnit, _Radian);
  // The step is the mean gap between neighbouring states of an element: 2 and 4 from times 0, 2,
  // 6, and 1 from times 1, 2, so 7 / 3.
  EXPECT_DOUBLE_EQ(s.GetStep(), (2.0 + 4.0 + 1.0) / 3);
  EXPECT_EQ(s.GetTabFilter(), (std::vector<int>{0, 1}));
  EXPECT_EQ(s.GetDuration(), 6);
  // Plan x from 0.001 to 1 (the other positions are their times in mm), plan y from -2 to 0.
  EXPECT_FLOAT_EQ(s.GetBasicTransform()->p_center.x, 0.5005f);
  EXPECT_FLOAT_EQ(s.GetBasicTransform()->p_center.z, -1);
  // Height is left out of the centring: one state is 0.5 m high, yet the centre stays at 0.
  EXPECT_EQ(s.GetBasicTransform()->p_center.y, 0);

  // A repeated conversion would show here as x = 0.001 instead of 1.
  s.UpdateValues();
  EXPECT_FLOAT_EQ(s.GetElements()->GetElement(0)->p_States.GetState(0)->GetPointPos().x, 1);
  EXPECT_FLOAT_EQ(s.GetElements()->GetElement(0)->p_States.GetState(0)->GetPointDir().x,
                  static_cast<float>(std::numbers::pi));
}

// The last state is at 3 and x runs from 0 to 3, so computed values would be 3 and 1.5; the preset
// 100 and 7 must win.
TEST(SimulationTimeFrames, UpdateValuesKeepsWhatIsAlreadySet) {
  SimulationClass s;
  s.SetDuration(100);
  s.GetBasicTransform()->p_center = {7, 0, 8, 0};
  AddElement(*s.GetElements(), "MovingElementClass", 1, {0, 3});
  s.UpdateValues();
  EXPECT_EQ(s.GetDuration(), 100);
  EXPECT_FLOAT_EQ(s.GetBasicTransform()->p_center.x, 7);

  SimulationClass empty;
  empty.SetLengthUnit(_Kilometer);
  empty.UpdateValues();
  EXPECT_EQ(empty.GetLengthUnit(), _Kilometer);
  EXPECT_TRUE(empty.GetBasicTransform()->CenterNotInitialized());
}

// Element 1 has no states and is passed over, so 100 from element 2 becomes zero for the others
// too. Element 3 starts earlier, at 99, and ends up at -1: the origin is not the smallest time.
TEST(SimulationTimeFrames, TrimTimesStartsAtTheFirstStateOfTheFirstElementWithStates) {
  SimulationClass s;
  AddElement(*s.GetElements(), "MovingElementClass", 1, {});
  AddElement(*s.GetElements(), "MovingElementClass", 2, {100, 101});
  AddElement(*s.GetElements(), "MovingElementClass", 3, {99, 105});
  s.TrimTimes();
  EXPECT_EQ(Times(*s.GetElements()->GetElement(1)), (std::vector<double>{0, 1}));
  EXPECT_EQ(Times(*s.GetElements()->GetElement(2)), (std::vector<double>{-1, 5}));
}

TEST(SimulationTimeFrames, SplitInFramesMovesTheStatesIntoFramesOfTheInterval) {
  SimulationClass s;
  ElementClass* car = AddElement(*s.GetElements(), "MovingElementClass", 4, {0, 5, 12, 25});
  car->p_Loop = true;
  car->p_Mesh3D = "car.3ds";
  car->SetTypeName("Car");
  StateClass* at12 = car->p_States.GetState(2);
  // The state at 30 sits exactly on the end of the last frame, 20 + 10, which shows that the end
  // is not part of that frame.
  AddElement(*s.GetElements(), "FixedElementClass", 9, {3, 30});
  AddElement(*s.GetElements(), "MovingElementClass", 11, {});
  s.SetDuration(25);
  s.SplitInFrames(10);

  ASSERT_EQ(s.GetFrames()->count(), 3);
  const double starts[] = {0, 10, 20};
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(s.GetFrames()->GetFrame(f)->time, starts[f]);
    EXPECT_EQ(s.GetFrames()->GetFrame(f)->duration, 10);
  }
  FrameClass& first = *s.GetFrames()->GetFrame(0);
  ASSERT_EQ(first.GetCount(), 2);
  EXPECT_EQ(Times(*first.GetElement(0)), (std::vector<double>{0, 5}));
  EXPECT_EQ(Times(*first.GetElement(1)), (std::vector<double>{3}));
  // The signal has no state from 10 to 20, so the car comes first in this frame.
  ElementClass& copy = *s.GetFrames()->GetFrame(1)->GetElement(0);
  EXPECT_TRUE(dynamic_cast<MovingElementClass*>(&copy));
  EXPECT_EQ(copy.p_Name, "E4");
  EXPECT_EQ(copy.p_ID, 4);
  EXPECT_TRUE(copy.p_Loop);
  EXPECT_EQ(copy.p_Mesh3D, "car.3ds");
  EXPECT_EQ(copy.GetTypeName(), "Car");
  EXPECT_EQ(copy.p_States.GetState(0), at12);  // moved, not copied
  EXPECT_EQ(at12->Parent, &copy.p_States);
  StateClass* last = s.GetFrames()->GetFrame(2)->GetElement(0)->p_States.GetState(0);
  EXPECT_EQ(last->p_Time, 25);
  // The flag marks the end of the element's whole track: the state at 12 is the last in its own
  // frame and still is not flagged.
  EXPECT_TRUE(last->p_lastState);
  EXPECT_FALSE(at12->p_lastState);
  // The signal's state at 30 lies past the last frame's end and is dropped.
  EXPECT_EQ(s.GetFrames()->GetFrame(2)->GetCount(), 1);
  for (int e = 0; e < s.GetElementCount(); ++e) EXPECT_EQ(s.GetElements()->GetElement(e)->p_States.Count(), 0);
}

TEST(SimulationTimeFrames, SplitInFramesSkipsEmptyIntervalsAndRefusesPictures) {
  SimulationClass s;
  AddElement(*s.GetElements(), "MovingElementClass", 1, {0, 1e6});
  s.SetDuration(1e6);
  // Steps of 0.5 up to 1e6 make two million intervals, of which just the two holding states become
  // frames.
  s.SplitInFrames(0.5);
  ASSERT_EQ(s.GetFrames()->count(), 2);
  EXPECT_EQ(s.GetFrames()->GetFrame(1)->time, 1e6);

  // Times that are not numbers, or too large to tell frames apart, end the split.
  SimulationClass odd;
  AddElement(*odd.GetElements(), "FixedElementClass", 1, {-1e308, NAN, 1e300});
  odd.SetDuration(INFINITY);
  // Adding 10 to -1e308 leaves the double unchanged, so a loop advancing by the interval alone
  // would never end.
  odd.SplitInFrames(10);
  ASSERT_EQ(odd.GetFrames()->count(), 1);
  EXPECT_EQ(odd.GetFrames()->GetFrame(0)->GetElement(0)->p_States.Count(), 1);

  SimulationClass pictures;
  AddElement(*pictures.GetElements(), "MovingElementClass", 1, {0, 1});
  AddElement(*pictures.GetElements(), "ImageElementClass", 2, {0});
  pictures.SetDuration(1);
  try {
    pictures.SplitInFrames(10);
    FAIL() << "no error";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Cannot make ElementClass instance");
  }
  // The moving element stands before the picture and still keeps both states, so a refused split
  // leaves neither frames nor moved states behind.
  EXPECT_EQ(pictures.GetFrames()->count(), 0);
  EXPECT_EQ(pictures.GetElements()->GetElement(0)->p_States.Count(), 2);
}

TEST(SimulationTimeFilter, FilterElementsByClassAndField) {
  SimulationClass s;
  TZqHostModelInstance* pole = TestModelInstance("Pole 1");
  AddElement(*s.GetElements(), "FixedElementClass", 0, {0});
  AddElement(*s.GetElements(), "FixedElementClass", 1, {0})->p_Model = pole;
  ElementClass* car = AddElement(*s.GetElements(), "MovingElementClass", 2, {0});
  car->p_Loop = true;
  car->SetTypeName("Bus");
  car->p_Current2DState.p_Valid = false;
  // 9 and -1 are no element indices and must be dropped, even in the != rows.
  const std::vector<int> all = {0, 1, 2, 9, -1};
  const auto& fixed = typeid(FixedElementClass);
  const auto& moving = typeid(MovingElementClass);
  // An empty field tests the class alone, so != gives the elements of other classes. With a field
  // named, elements of another class do not pass, and an empty Model value means that no model is
  // bound.
  struct Case {
    const std::type_info* cls;
    const char* field;
    const char* value;
    bool equals;
    std::vector<int> expected;
  } cases[] = {
      {&fixed, "Model", "", true, {0}},
      {&fixed, "Model", "", false, {1}},
      {&fixed, "Model", "Pole 1", true, {1}},
      {&fixed, "Model", "Pole 2", false, {0, 1}},
      {&fixed, "", "", true, {0, 1}},
      {&fixed, "", "", false, {2}},
      {&moving, "ID", "2", true, {2}},
      {&moving, "ID", "2", false, {}},
      {&moving, "InstanceType", "Bus", true, {2}},
      {&moving, "Loop", "", true, {2}},
      {&moving, "CurrentState", "", false, {2}},
      {&fixed, "CurrentState", "", true, {0, 1}},
      {&moving, "Colour", "red", true, {}},
      {&fixed, "ID", "", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls->name()) + " " + c.field + "=" + c.value + (c.equals ? " =" : " !="));
    EXPECT_EQ(s.FilterElements(*c.cls, c.field, c.value, c.equals, all), c.expected);
  }
  // The result follows the order of the indices passed in.
  EXPECT_EQ(s.FilterElements(fixed, "", "", true, {1, 0}), (std::vector<int>{1, 0}));
}

TEST(SimulationTimeFilter, IsOneElementAssociatedGivesAtMostThreeBoundFixedElements) {
  SimulationClass s;
  TZqHostModelInstance* model = TestModelInstance();
  AddElement(*s.GetElements(), "MovingElementClass", 0, {})->p_Model = model;
  for (int i = 1; i <= 5; ++i) AddElement(*s.GetElements(), "FixedElementClass", i, {})->p_Model = model;
  // Five fixed elements are bound, but the result stays empty until their number has been set.
  EXPECT_TRUE(s.IsOneElementAssociated().empty());
  s.SetNumberOfFixedAssociated(5);
  EXPECT_EQ(s.IsOneElementAssociated(), (std::vector<int>{1, 2, 3}));
  // Index 2 drops out with an invalid current state, and index 4 moves up to fill the third place.
  s.GetElements()->GetElement(2)->p_Current2DState.p_Valid = false;
  EXPECT_EQ(s.IsOneElementAssociated(), (std::vector<int>{1, 3, 4}));
}

TEST(SimulationTimeTransformations, ListEditsAndCopies) {
  SimulationClass s;
  SpatialTransformationClass* first = s.AddTransformation();
  EXPECT_TRUE(first->automaticCenter);
  first->SetScale(3);
  s.AddTransformation()->SetScale(4);
  EXPECT_EQ(s.GetNumberOfTransformations(), 2);
  EXPECT_THROW(s.GetTransformation(2), EZqAssertionFailed);
  EXPECT_THROW(s.DeleteTransformation(-1), EZqAssertionFailed);
  EXPECT_THROW(s.CopyTransformationsFrom(nullptr), EZqAssertionFailed);
  s.DeleteTransformation(0);
  EXPECT_EQ(s.GetTransformation(0)->GetScale(), 4);

  s.SetAtGroundLevel(true);
  s.GetBasicTransform()->north = _Xo;
  SimulationClass copy;
  // Two entries before the copy and one after it: the list is replaced, not extended.
  copy.AddTransformation();
  copy.AddTransformation();
  copy.CopyTransformationsFrom(&s);
  EXPECT_TRUE(copy.GetAtGroundLevel());
  EXPECT_EQ(copy.GetBasicTransform()->north, _Xo);
  ASSERT_EQ(copy.GetNumberOfTransformations(), 1);
  EXPECT_EQ(copy.GetTransformation(0)->GetScale(), 4);
  EXPECT_NE(copy.GetTransformation(0), s.GetTransformation(0));
  copy.ClearTransformations();
  EXPECT_EQ(copy.GetNumberOfTransformations(), 0);
}

TEST(SimulationTimeFrames, GenerateDirectionVectorsFacesTheNextPosition) {
  SimulationClass s;
  ElementClass* e = AddElement(*s.GetElements(), "MovingElementClass", 1, {0, 1, 2, 3});
  // The angle agrees with atan2(dx, dz): (0, 1) gives 0, (-1, 0) gives -pi/2 and (0, -1) gives pi.
  // The last state has no next position and repeats the previous angle.
  e->p_States.GetState(0)->SetPointPos({0, 0, 0, 0});
  e->p_States.GetState(1)->SetPointPos({0, 5, 1, 0});   // +z, the height ignored
  e->p_States.GetState(2)->SetPointPos({-1, 5, 1, 0});  // -x
  e->p_States.GetState(3)->SetPointPos({-1, 5, 0, 0});  // -z
  // A single state gives no direction, so the preset 0.3 must stay.
  ElementClass* single = AddElement(*s.GetElements(), "MovingElementClass", 2, {0});
  single->p_States.GetState(0)->SetPointDir({0.3f, 0, 0, 0});
  s.GenerateDirectionVectors();
  const float expected[] = {0, static_cast<float>(-std::numbers::pi / 2), static_cast<float>(std::numbers::pi),
                            static_cast<float>(std::numbers::pi)};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(e->p_States.GetState(i)->GetPointDir().x, expected[i]) << i;
  EXPECT_FLOAT_EQ(single->p_States.GetState(0)->GetPointDir().x, 0.3f);
}
