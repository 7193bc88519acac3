// Placing simulation points in the host world, and an element's state at a
// play time: intervals, the element clock, looping and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SwarmcastTestSupport.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "model/MicroSimSimulation.h"

namespace {

// Checks where simulation points land in the host world and what state an element has at a play
// time. The fixture holds a simulation and the test host's project; a test gives a moving element
// timed states, updates it for one time and compares the result with numbers worked out by hand.
// The second argument of UpdateCurrentState picks the result: true fills p_Current2DState for the
// plan view, false fills p_Current3DState and also moves the element's own clock. Later groups
// cover speed, ground following on two crossing roads, and the pixels drawn in the plan view.
constexpr double pi = std::numbers::pi;

// A project with 400 m of terrain north to south (H 400) and no world offset.
class PlacementWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    project = TestHost()->Project();
    project->Terrain().SetGrid(2, 10, 40, 40);
    project->CoordinateSystemOption().SetWorldOffset(0, 0);
  }
  // WorldCoordinatesLoseTheProjectOrigin moves the world offset to 1000, 2000. Putting it back
  // here, which also happens after a failed test, keeps it from shifting the points of a later
  // test on the same project.
  void TearDown() override { project->CoordinateSystemOption().SetWorldOffset(0, 0); }

  // The cast is to a reference, so an element of another type throws std::bad_cast here rather
  // than failing later in a test.
  MovingElementClass& NewMoving() {
    return dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
  }
  // The yaw is in radians and travels in the x component of the direction; the other components
  // stay 0.
  static void AddState(ElementClass& aElement, double aTime, GLPointType aPos, double aYaw = 0) {
    aElement.p_States.AddState(aTime, "", "", aPos, GLPointType{static_cast<float>(aYaw), 0, 0, 0}, true);
  }

  // decltype does not evaluate the call, so the host is first asked for its project in SetUp.
  decltype(TestHost()->Project()) project = nullptr;
  SimulationClass simulation;
};

// Compares x, y and z to a tenth of a millimetre and leaves the fourth component out.
void ExpectPoint(const GLPointType& aPoint, double x, double y, double z) {
  EXPECT_NEAR(aPoint.x, x, 1e-4);
  EXPECT_NEAR(aPoint.y, y, 1e-4);
  EXPECT_NEAR(aPoint.z, z, 1e-4);
}

}  // namespace

// ---------------------------------------------------------------- transformations

using SpatialTransformationPlacement = PlacementWorld;

TEST_F(SpatialTransformationPlacement, DefaultPlacementKeepsPointsAndTurnsTheYaw) {
  ASSERT_DOUBLE_EQ(TestHost()->GetHeightReference(), 400);
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {10, 0, 50, 1});
  // The states differ only in z, so reading 50 at time 0 shows that the first one was taken, not
  // the one at 150.
  AddState(car, 10, {10, 0, 150, 1});
  ASSERT_TRUE(car.UpdateCurrentState(0, false, false));
  ExpectPoint(car.p_Current3DState.p_finalPosition, 10, 0, 50);
  // The state was added with yaw 0: even the default placement adds half a turn to the direction
  // while the position stays as given.
  EXPECT_NEAR(car.p_Current3DState.p_finalDirection.x, pi, 1e-6);
  // The host's scene point of that position.
  EXPECT_NEAR(TestHost()->GetHeightReference() - car.p_Current3DState.p_finalPosition.z, 350, 1e-4);
}

// The point lies 10 m north of the centre (z 40 against 30). A quarter turn puts it 10 m east, at
// x 20 + 10 = 30 and z 30. The yaw drops from the default pi to pi / 2, so a positive angle is
// taken off the yaw.
TEST_F(SpatialTransformationPlacement, BasicAngleTurnsNorthToEastAboutTheCentre) {
  SpatialTransformationClass& basic = *simulation.GetBasicTransform();
  basic.p_center = {20, 0, 30, 0};
  basic.SetAngle(_Degree, 90);
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {20, 0, 40, 1});
  // An element needs two states to have an interval at all, so the same point is added again.
  AddState(car, 1, {20, 0, 40, 1});
  ASSERT_TRUE(car.UpdateCurrentState(0, false, false));
  ExpectPoint(car.p_Current3DState.p_finalPosition, 30, 0, 30);
  EXPECT_NEAR(car.p_Current3DState.p_finalDirection.x, pi / 2, 1e-6);
}

TEST_F(SpatialTransformationPlacement, ScaleAndTranslationApplyAboutTheCentre) {
  SpatialTransformationClass t;
  t.p_center = {10, 0, 10, 0};
  t.SetScale(2);
  // The second component shifts z and the third is a height, which the plan position leaves out.
  // With scale 2, x is 10 + (20 - 10) * 2 + 5 = 35, y is 1 * 2 = 2, and z is on the centre, so it
  // only moves by -3, from 10 to 7.
  t.translation = {5, -3, 7, 0};
  ExpectPoint(t.GetTranslatedPlanPosition({20, 1, 10, 1}), 35, 2, 7);
}

// With _World both the centre and the points are given in world coordinates. The offset comes off
// x and z, as in 1010 - 1000 = 10 and 2020 - 2000 = 20, while the height 5 is kept.
TEST_F(SpatialTransformationPlacement, WorldCoordinatesLoseTheProjectOrigin) {
  project->CoordinateSystemOption().SetWorldOffset(1000, 2000);
  SpatialTransformationClass t;
  t.coordSys = _World;
  t.p_center = {1010, 5, 2020, 0};
  ExpectPoint(t.GetCenter(), 10, 5, 20);
  ExpectPoint(t.GetTranslatedPlanPosition({1001, 3, 2002, 1}), 1, 3, 2);
}

TEST_F(SpatialTransformationPlacement, AutomaticCentreComesFromTheTargetZone) {
  SpatialTransformationClass t;
  t.automaticCenter = true;
  t.targetZone = TDoubleRect{100, 0, 300, 40};  // top, left, bottom, right
  // The centre is the middle of the zone: x (0 + 40) / 2 = 20 and z (100 + 300) / 2 = 200, with
  // height 0.
  ExpectPoint(t.GetCenter(), 20, 0, 200);
}

TEST_F(SpatialTransformationPlacement, AdditionalTransformationsApplyOnlyInsideTheirActiveZone) {
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {10, 0, 10, 1});
  AddState(car, 1, {10, 0, 10, 1});
  SpatialTransformationClass& extra = *simulation.AddTransformation();
  extra.targetZone = TDoubleRect{0, 0, 20, 20};
  extra.translation = {100, 0, 3, 0};
  extra.p_center = {0, 0, 0, 0};
  // In the expected values x is the moved position and y the height handed back. The first point
  // is inside the zone and gets 10 + 100 = 110 and height 3; with the transformation inactive, or
  // at x 30 outside the zone, the point stays and the height is 0.
  struct Case {
    bool active;
    GLPointType at;
    double x, y;
  } cases[] = {{true, {10, 0, 10, 1}, 110, 3}, {false, {10, 0, 10, 1}, 10, 0}, {true, {30, 0, 10, 1}, 30, 0}};
  for (const Case& c : cases) {
    extra.active = c.active;
    GLPointType pos = c.at, dir{};
    // Starts at -1 so that an expected height of 0 proves the call wrote it.
    double height = -1;
    car.GetTransformedPosDir(pos, dir, height, false);
    EXPECT_NEAR(pos.x, c.x, 1e-4);
    EXPECT_NEAR(height, c.y, 1e-9);
    EXPECT_NEAR(dir.x, pi, 1e-6);
  }
}

TEST_F(SpatialTransformationPlacement, ZoneTests) {
  const TDoubleRect zone{50, 0, 10, 20};  // z between 10 and 50 given in reverse order
  // Opposite corners of the zone count as inside, so the edges belong to it. Half a metre past the
  // right edge is outside, and so is a point whose x is not a number.
  EXPECT_TRUE(IsInTargetZone(zone, {0, 0, 10, 1}));
  EXPECT_TRUE(IsInTargetZone(zone, {20, 0, 50, 1}));
  EXPECT_FALSE(IsInTargetZone(zone, {20.5f, 0, 30, 1}));
  EXPECT_FALSE(IsInTargetZone(zone, {std::nanf(""), 0, 30, 1}));
  MovingElementClass& car = NewMoving();
  car.p_Position3D = {500, 0, 500, 1};
  EXPECT_FALSE(car.IsInDrawingZone(zone));
  // A rectangle of four times -1 sets no limit: the element at 500, 500 passes, though it fails
  // the real zone above.
  EXPECT_TRUE(car.IsInDrawingZone(TDoubleRect{-1, -1, -1, -1}));
}

// ---------------------------------------------------------------- state at a time

using ElementStateAtTime = PlacementWorld;

// A time shared by two intervals belongs to the later one, so 10 gives 1 to 2. The last time, 30,
// has no later interval and stays in 2 to 3. Times before the first or after the last state are
// invalid. The times jump back and forth, so the interval of the case before cannot stand in for
// the answer.
TEST_F(ElementStateAtTime, IntervalsAtTheEndsAndBeyond) {
  MovingElementClass& car = NewMoving();
  for (int i = 0; i < 4; ++i) AddState(car, i * 10, {static_cast<float>(i), 0, 0, 1});
  struct Case {
    double time;
    bool valid;
    int from, to;
  } cases[] = {{0, true, 0, 1}, {30, true, 2, 3}, {30.001, false, 0, 0}, {-1, false, 0, 0},
               {15, true, 1, 2}, {5, true, 0, 1}, {25, true, 2, 3}, {10, true, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(car.UpdateCurrentState(c.time, true, false), c.valid);
    EXPECT_EQ(car.p_Current2DState.p_Valid, c.valid);
    // The 0, 0 in the invalid cases only fill the table; the interval is not compared there.
    if (c.valid) {
      EXPECT_EQ(car.CurrentInterval.from, c.from);
      EXPECT_EQ(car.CurrentInterval.to, c.to);
    }
  }
  MovingElementClass& single = NewMoving();
  AddState(single, 0, {0, 0, 0, 1});
  // One state makes no interval, so even its own time is not valid.
  EXPECT_FALSE(single.UpdateCurrentState(0, true, false));
}

TEST_F(ElementStateAtTime, LoopingFoldsTheTimeAndAStateAtZeroDoesNotLoop) {
  MovingElementClass& car = NewMoving();
  car.p_Loop = true;
  AddState(car, 0, {0, 0, 0, 1});
  AddState(car, 10, {10, 0, 0, 1});
  ASSERT_TRUE(car.UpdateCurrentState(25, true, false));
  // The last state is at 10, so 25 folds to 5, halfway between x 0 and 10. p_Time still reports
  // the unfolded 25.
  EXPECT_NEAR(car.p_Current2DState.p_finalPosition.x, 5, 1e-5);
  EXPECT_DOUBLE_EQ(car.p_Current2DState.p_Time, 25);

  // With the last state at 0 or before there is no positive length to fold by. The time must come
  // back as the 5 it was, which lies beyond the last state and gives no valid state.
  for (double last : {0.0, -2.0}) {
    MovingElementClass& still = NewMoving();
    still.p_Loop = true;
    AddState(still, last - 1, {0, 0, 0, 1});
    AddState(still, last, {1, 0, 0, 1});
    EXPECT_FALSE(still.UpdateCurrentState(5, true, false));
    double u = 0;
    still.GetTimeForCurrentInterval(5, true, u);
    EXPECT_DOUBLE_EQ(u, 5);
  }
}

TEST_F(ElementStateAtTime, DirectionsMeetAcrossHalfATurn) {
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {0, 0, 0, 1}, DegToRad(179));
  AddState(car, 2, {0, 0, 0, 1}, DegToRad(-179));
  ASSERT_TRUE(car.UpdateCurrentState(1, true, false));
  // From 179 to -179 degrees the short way is 2 degrees, so the middle is half a turn. It may come
  // out as pi or -pi, hence the absolute value; a plain average would give 0.
  EXPECT_NEAR(std::fabs(car.p_Current2DState.GetPointDir().x), pi, 1e-5);
  // A quarter of the way from -179 to 179 degrees, again by the short side. The result is not
  // brought back into the range of -180 to 180.
  GLPointType d = FloatingStateClass::NewAngle({static_cast<float>(DegToRad(-179)), 0, 0, 0},
                                    {static_cast<float>(DegToRad(179)), 0, 0, 0}, 0.25);
  EXPECT_NEAR(d.x, DegToRad(180.5), 1e-5);  // -179.5 degrees
}

TEST_F(ElementStateAtTime, WithTheTransitionOffTheEarlierStateHolds) {
  MovingElementClass& car = NewMoving();
  car.SetTransitionActivated(false);
  AddState(car, 0, {0, 0, 0, 1}, 0.5);
  AddState(car, 10, {10, 0, 0, 1}, 1.5);
  ASSERT_TRUE(car.UpdateCurrentState(7, true, false));
  EXPECT_FLOAT_EQ(car.p_Current2DState.GetPointPos().x, 0);
  EXPECT_FLOAT_EQ(car.p_Current2DState.GetPointDir().x, 0.5f);
  EXPECT_FLOAT_EQ(car.p_Current2DState.p_finalPosition.x, 0);
  // The same states now blend, 7 tenths of the way from 0 to 10: switching the transition needs no
  // new states.
  car.SetTransitionActivated(true);
  ASSERT_TRUE(car.UpdateCurrentState(7, true, false));
  EXPECT_NEAR(car.p_Current2DState.p_finalPosition.x, 7, 1e-5);
}

TEST_F(ElementStateAtTime, ElementClockRunsAtItsSpeedAndRestartsAtZero) {
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {0, 0, 0, 1});
  AddState(car, 100, {100, 0, 0, 1});
  ASSERT_TRUE(car.UpdateCurrentState(10, false, false));
  EXPECT_TRUE(car.isOnSim());
  car.p_TimeSpeed = 0.5;
  ASSERT_TRUE(car.UpdateCurrentState(20, false, false));
  // The clock stood at 10. The next 10 s of play time count half, so it reaches 10 + 10 * 0.5 =
  // 15, and at 1 m/s that is also x.
  EXPECT_DOUBLE_EQ(car.p_LocalTime, 15);
  EXPECT_NEAR(car.p_Current3DState.p_finalPosition.x, 15, 1e-5);
  // The plan view reads the play time and leaves the clock alone.
  ASSERT_TRUE(car.UpdateCurrentState(40, true, false));
  EXPECT_DOUBLE_EQ(car.p_LocalTime, 15);
  // Play time 0 restarts the clock. Carrying on from 20 at half speed would have left it at 15 -
  // 10 = 5.
  ASSERT_TRUE(car.UpdateCurrentState(0, false, false));
  EXPECT_DOUBLE_EQ(car.p_LocalTime, 0);
  EXPECT_DOUBLE_EQ(car.p_GlobalTime, 0);
  car.BackOnSim();
  EXPECT_TRUE(car.isOnSim());
}

// ---------------------------------------------------------------- speed and ground

using ElementStateMotion = PlacementWorld;

TEST_F(ElementStateMotion, SpeedMatchesDifferencesWorkedByHand) {
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {0, 0, 0, 1});
  AddState(car, 10, {100, 0, 0, 1});
  AddState(car, 20, {300, 0, 0, 1});
  AddState(car, 30, {300, 0, 0, 1});
  ASSERT_TRUE(car.UpdateCurrentState(5, false, false));
  struct Case {
    double time, speed;
  } cases[] = {{5, 10}, {15, 12.5}, {12, 14}, {25, 0}};  // inside: 15 m/s blending into 10 m/s
  for (const Case& c : cases) EXPECT_NEAR(car.GetSpeed(c.time).x, c.speed, 1e-4) << c.time;
  simulation.SetLengthUnit(_Kilometer);
  EXPECT_NEAR(car.GetSpeed(5).x, 10000, 1e-2);
  simulation.SetLengthUnit(_Meter);
  simulation.SetTimeScale(2);
  // With time scale 2 the same 10 m take twice as long, which halves the speed. Unit and scale are
  // set back because the checks below count in metres and seconds.
  EXPECT_NEAR(car.GetSpeed(5).x, 5, 1e-5);
  simulation.SetTimeScale(1);

  ASSERT_TRUE(car.UpdateCurrentState(15, false, false));
  // The speed falls from 15 to 10 over the 10 s of the interval, which is -0.5.
  EXPECT_NEAR(car.GetAcceleration().x, -0.5, 1e-3);
  EXPECT_NEAR(car.GetSpeed().x, 12.5, 1e-4);
}

TEST_F(ElementStateMotion, InterfaceValuesFaceTheHostAndAreLocalToTheHeading) {
  MovingElementClass& walker = NewMoving();
  AddState(walker, 0, {0, 0, 0, 1});
  AddState(walker, 10, {0, 0, 100, 1});
  ASSERT_TRUE(walker.UpdateCurrentState(5, false, false));
  // Walking north raises z by 10 m/s in the plan, but the host's z runs the other way, so the sign
  // turns. In local values the walk ahead is a positive z.
  ExpectPoint(walker.GetSpeed(), 0, 0, -10);
  ExpectPoint(walker.GetDirection(), 0, 0, 1);
  ExpectPoint(walker.GetSpeedLocal(), 0, 0, 10);
  ExpectPoint(walker.GetAcceleration(), 0, 0, 0);
}

// Two states 5 m apart share time 0, so distance over time would divide by zero. Each value must
// stay finite, and the speed is 0, not the 50 m/s of the 5 m covered in the next 0.1 s.
TEST_F(ElementStateMotion, StatesAtOneTimeGiveNoNonNumbers) {
  MovingElementClass& car = NewMoving();
  AddState(car, 0, {0, 0, 0, 1});
  AddState(car, 0, {5, 0, 0, 1});
  AddState(car, 0.1, {10, 0, 0, 1});
  ASSERT_TRUE(car.UpdateCurrentState(0, false, false));
  IZqMicroSimElement& element = car;
  for (GLPointType v : {element.GetSpeed(), element.GetAcceleration(), element.GetDirection(),
                        element.GetSpeedLocal(), element.GetAccelerationLocal()}) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  }
  ExpectPoint(element.GetSpeed(), 0, 0, 0);
}

TEST_F(ElementStateMotion, GroundFollowingKeepsTheSurfaceOfTheBridge) {
  // Two roads crossing at scene (1050, 1200): the upper one 5 m over the lower.
  TZqHostWorld& world = TestWorld();
  world.AddRoad("Lower", {1000, 0, 1200}, pi / 2, {{100, 0}}, 2, 3.5);
  TZqHostRoad* upper = world.AddRoad("Upper", {1050, 0, 1150}, 0, {{100, 0}}, 2, 3.5);
  upper->SetProfile({{0, 5}, {100, 5}});
  // Turns the scene's z 1200 into the plan's northing, 400 - 1200 = -800.
  const float northing = static_cast<float>(400 - 1200);
  for (float level : {5.0f, 0.0f}) {
    MovingElementClass& car = NewMoving();
    AddState(car, 0, {1050, 0, northing, 1});
    AddState(car, 10, {1050, 0, northing, 1});
    // The states have height 0 in both rounds. Only the height the element already has tells
    // whether it is on the bridge or on the road below, and the update must keep it there.
    car.p_Position3D = {1050, level, northing, 1};
    car.UpdatePositionForDrawing(5, {}, true, true);
    ASSERT_TRUE(car.p_Current3DState.p_Valid);
    EXPECT_NEAR(car.p_Position3D.y, level, 1e-4);
    EXPECT_DOUBLE_EQ(car.previousposition3D.y, level);
  }
}

// ---------------------------------------------------------------- plan view

namespace {

// The bitmap is read by row first, then by column. The position is printed on failure because many
// checks share this helper.
void ExpectPixel(const TZqPaintBox& aBox, int x, int y, TColor aColor) {
  const auto& pixel = aBox.GetBitmap().ScanLine(y)[x];
  EXPECT_EQ(pixel.R, ColorRed(aColor)) << x << "," << y;
  EXPECT_EQ(pixel.G, ColorGreen(aColor)) << x << "," << y;
  EXPECT_EQ(pixel.B, ColorBlue(aColor)) << x << "," << y;
}

}  // namespace

// Places one car at rest in the middle of a 101 by 101 pixel box, so metres and pixels can be
// compared directly: world 50, 50 is pixel 50, 50. North is up, so a larger z means a smaller
// pixel row.
class ElementStatePlanView : public PlacementWorld {
 protected:
  void SetUp() override {
    PlacementWorld::SetUp();
    box.SetBounds(0, 0, 101, 101);
    box.SetBackgroundColor(clBlack);
    box.SetWorldRect({100, 0, 0, 100});  // a pixel per metre, north up
    box.Clear();
    AddState(car, 0, {50, 0, 50, 1});
    AddState(car, 10, {50, 0, 50, 1});
    car.p_Name = "Bus 7";
    car.Update2DPosition(5, {});
  }
  TZqPaintBox box{nullptr};
  // Created while the fixture is constructed, which works because the simulation in the base class
  // is built before it.
  MovingElementClass& car = NewMoving();
};

TEST_F(ElementStatePlanView, SelectionReachesThreePixels) {
  struct Case {
    TDoublePoint at;
    bool selected;
  } cases[] = {{{53, 50}, true}, {{54, 50}, false}, {{50, 47}, true}, {{47, 46}, false},
               {{std::nan(""), 50}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(car.IsSelected(box, car.p_Current2DState, c.at), c.selected) << c.at.x << "," << c.at.y;
}

TEST_F(ElementStatePlanView, DrawnElementShowsItsDotAndName) {
  car.Draw(box, 0, true);
  ExpectPixel(box, 50, 50, clCream);
  ExpectPixel(box, 52, 48, clCream);
  ExpectPixel(box, 56, 50, clBlack);
  const auto& texts = box.GetCanvas()->GetTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Bus 7");
  // The name starts one metre east and one metre south of the car, so it sits to the lower right
  // of the dot's centre.
  EXPECT_EQ(texts[0].At, box.WorldToCanvas(51, 49));

  // Outside its states an element draws nothing.
  box.Clear();
  // The last state is at 10, so 20 leaves the element without a valid state. The box was cleared
  // first, so a dot left from before cannot hide the result.
  car.Update2DPosition(20, {});
  car.Draw(box, 1, false);
  ExpectPixel(box, 50, 50, clBlack);
}

TEST_F(ElementStatePlanView, SelectedElementShowsItsFocusSquareAndPath) {
  car.DrawAsSelected(box, 1, false, {{10, 0, 10, 1}, {10, 0, 90, 1}});
  ExpectPixel(box, 50, 50, clSkyBlue);
  ExpectPixel(box, 54, 45, clSkyBlue);  // inside the square, beyond the dot
  ExpectPixel(box, 56, 50, clNavy);     // its edge, 7 pixels out
  ExpectPixel(box, 57, 50, clBlack);
  // The path runs along x 10 from z 10 to 90, and this is its middle; 10 pixels beside it the
  // background must remain.
  ExpectPixel(box, 10, 50, clSkyBlue);
  ExpectPixel(box, 20, 50, clBlack);
  EXPECT_EQ(box.GetCanvas()->GetPen().Width, 1);
}
