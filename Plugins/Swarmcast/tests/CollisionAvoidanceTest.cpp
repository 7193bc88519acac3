// Collision avoidance with the driven car: stopping distances, the tests of
// one element against its partners, who yields, and the actions on the
// element clock; then the ribbons those tests compare and the front-car
// search.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SwarmcastTestSupport.h"
#include "model/MicroSimSimulation.h"

namespace {

class CollisionAvoidance : public CollisionTestBase {
 protected:
  // An element along x at aSpeed m/s from x0, states every 10 s, placed at
  // play time aTime; with the model given or none.
  MovingElementClass& Element(double aSpeed, IZqModelInstance* aModel, double aTime = 5, double x0 = 0,
                              int aStates = 4, double aZ = 0, double aY = 0) {
    auto& e = dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
    for (int i = 0; i < aStates; ++i)
      e.p_States.AddState(10.0 * i, "", "", {static_cast<float>(x0 + aSpeed * 10 * i), static_cast<float>(aY),
                                              static_cast<float>(aZ), 1}, {}, true);
    e.p_Model = aModel;
    Place(e, aTime);
    return e;
  }
  static void Place(MovingElementClass& e, double aTime) {
    e.UpdatePositionForDrawing(aTime, {}, false, true);
    e.p_LocalTime = e.p_GlobalTime = aTime;
  }
  IZqModelInstance* CarAt(IZqModelResource* aModel = nullptr) {
    return TestWorld().CreateCar(aModel ? aModel : CarModel(), {0, 0, 0}, 0);
  }
  SimulationClass simulation;
};

}  // namespace

TEST_F(CollisionAvoidance, StoppingDistancesFollowTheirTablesAndFreezeWhileBraking) {
  MovingElementClass& e = Element(10, nullptr);
  EXPECT_NEAR(e.TrueSpeed(), 10, 1e-9);
  EXPECT_NEAR(e.StopDistance(), 5.86, 1e-9);
  MovingElementClass& standing = Element(0, nullptr);
  EXPECT_EQ(standing.StopDistance(), 1);

  MovingElementClass& user = *simulation.GetUserCar();
  const struct {
    double speed, distance;
  } driven[] = {{10, 9.29}, {25, 44.9625}, {30, 150}, {0, 1}};
  for (const auto& c : driven) EXPECT_NEAR(user.StopDistance(c.speed), c.distance, 1e-9) << c.speed;

  // Braking keeps the distance of the moment it began.
  user.StopDistance(10);
  user.p_Action = _Slow;
  EXPECT_NEAR(user.StopDistance(25), 9.29, 1e-9);
  e.StopDistance();
  e.p_Action = _Slow;
  e.p_TimeSpeed = 0.5;
  EXPECT_NEAR(e.StopDistance(), 5.86, 1e-9);
  e.p_Action = _Nothing;
  EXPECT_NEAR(e.StopDistance(), 5 * 0.48600000000000004, 1e-9);
}

TEST_F(CollisionAvoidance, ElementsInStepAreNeverTestedAgainstEachOther) {
  // Head on, on one line: their ribbons overlap.
  MovingElementClass& a = Element(10, CarAt(), 5, 0);
  MovingElementClass& b = Element(-10, CarAt(), 5, 130);
  a.UpdateIntentRibbon();
  b.UpdateIntentRibbon();
  ASSERT_FALSE(a.p_IntentRibon.empty());
  a.ClearCollision();
  a.collide({&b});
  EXPECT_EQ(a.p_collision.car, nullptr);
  EXPECT_EQ(b.p_collision.car, nullptr);
  // Out of step, the same places collide.
  b.p_LocalTime = 5.2;
  b.p_TimeSpeed = 0.5;
  b.UpdateIntentRibbon();
  a.collide({&b});
  EXPECT_TRUE(a.p_collision.car == &b || b.p_collision.car == &a);
}

TEST_F(CollisionAvoidance, CellsOnDifferentLevelsDoNotCollide) {
  IZqModelResource* model = CarModel(2, 4, 1.5);  // 1.2 x 1.5 = 1.8
  for (const double dy : {1.7, 1.9}) {
    MovingElementClass& a = Element(10, CarAt(model), 5, 0);
    MovingElementClass& b = Element(-10, CarAt(model), 5, 130, 4, 0, static_cast<float>(dy));
    b.p_LocalTime = 5.2;
    b.p_TimeSpeed = 0.5;
    b.UpdateIntentRibbon();
    a.ClearCollision();
    b.ClearCollision();
    a.collide({&b});
    const bool collided = a.p_collision.car || b.p_collision.car;
    EXPECT_EQ(collided, dy < 1.8) << dy;  // 1.2 x 1.5
  }
}

TEST_F(CollisionAvoidance, AStandingPartnerNearByCollidesWhateverTheTimes) {
  MovingElementClass& a = Element(10, CarAt(), 5, 0);
  // Standing 5 m ahead: within 1.2 x 5.86.
  MovingElementClass& b = Element(0, CarAt(), 5, 55);
  b.p_LocalTime = 3;
  a.StopDistance();
  EXPECT_TRUE(a.trueCollide(1000, b, -1000));
  b.p_Position3D.x = 70;
  EXPECT_FALSE(a.trueCollide(1000, b, -1000));
}

TEST_F(CollisionAvoidance, BehindAStandingPartnerTheTimeSpeedReachesZero) {
  MovingElementClass& a = Element(10, CarAt(), 5, 0);
  MovingElementClass& b = Element(0, CarAt(), 5, 56);
  a.p_collision.car = &b;
  a.p_Action = _Slow;
  a.StopDistance();
  a.updateStopingDist();
  int steps = 0;
  while (a.p_TimeSpeed > 0 && steps < 1000) {
    a.Slow(0.05);
    ++steps;
    if (a.p_TimeSpeed > 0) {
      EXPECT_GE(a.TrueSpeed(), 0.2777777777777778 * 0.5);
    }
  }
  EXPECT_EQ(a.p_TimeSpeed, 0);
  EXPECT_LT(steps, 1000);
}

TEST_F(CollisionAvoidance, AccelerateStartsFromATinyTimeSpeedAndStaysBelowOne) {
  MovingElementClass& a = Element(10, CarAt(), 5);
  a.p_TimeSpeed = 0;
  a.p_LocalTime = 3;
  a.Accelerate(0);
  EXPECT_DOUBLE_EQ(a.p_TimeSpeed, 0.0001);
  for (int i = 0; i < 100; ++i) {
    a.Accelerate(0.5);
    EXPECT_LE(a.p_TimeSpeed, 1);
  }
  EXPECT_EQ(a.p_TimeSpeed, 1);
  EXPECT_FALSE(a.isOnSim());
  // Caught up: back on the recording.
  a.p_LocalTime = 5;
  a.Accelerate(0.5);
  EXPECT_TRUE(a.isOnSim());
}

TEST_F(CollisionAvoidance, BehindItsPreviousPartnerAnElementTakesThePartnersSpeed) {
  MovingElementClass& lead = Element(8, CarAt(), 5, 12);
  MovingElementClass& a = Element(10, CarAt(), 5, 0);
  a.p_TimeSpeed = 0.9;  // 9 m/s, behind its recording
  a.p_LocalTime = 4.9;
  a.p_previousColl.car = &lead;
  a.collide({});
  EXPECT_EQ(a.p_Action, _Nothing);
  EXPECT_NEAR(a.TrueSpeed(), 8, 1e-9);
  // Without a partner in front it catches up.
  MovingElementClass& b = Element(10, CarAt(), 5, 0);
  b.p_TimeSpeed = 0.9;
  b.p_LocalTime = 4.9;
  b.collide({});
  EXPECT_EQ(b.p_Action, _Acc);
}

TEST_F(CollisionAvoidance, PriorityHoldsWithZeroThirdComponents) {
  MovingElementClass& a = Element(10, CarAt(), 5, 0);
  MovingElementClass& b = Element(10, CarAt(), 5, 0, 4, 20);
  a.p_Current3DState.SetPointDir({1, 0, 0, 0});
  b.p_Current3DState.SetPointDir({0.5f, 0, 0, 0});
  EXPECT_TRUE(a.IHavePriority(b));
  EXPECT_TRUE(b.IHavePriority(a));
  // Crossing: on the right, the one coming from the right goes first.
  a.p_Current3DState.SetPointDir({1, 0, 0, 0});
  b.p_Current3DState.SetPointDir({0, 0, -1, 0});
  MicroSimPlayer().drivingSideRight = true;
  const bool right = a.IHavePriority(b);
  MicroSimPlayer().drivingSideRight = false;
  EXPECT_NE(right, a.IHavePriority(b));
}

// ------------------------------------------------------------ ribbons

using PathRibbon = CollisionAvoidance;

TEST_F(PathRibbon, AnElementWithoutModelResourceGetsItsCellsBySize) {
  MovingElementClass& e = Element(10, TestWorld().CreateCarWithoutModel({0, 0, 0}, 0));
  e.UpdateIntentRibbon();
  ASSERT_EQ(e.p_IntentRibon.size(), 14u);
  const double s = 3.1112698372208096;
  const TRibonElem& first = e.p_IntentRibon[0];
  EXPECT_NEAR(first.ribPt4.x - first.ribPt1.x, 2.2, 1e-5);
  EXPECT_NEAR(first.ribPt1.z - first.ribPt4.z, 2.2, 1e-5);
  EXPECT_NEAR(first.Centre().x, 50, 1e-4);
  for (size_t i = 1; i < e.p_IntentRibon.size(); ++i)
    EXPECT_NEAR(e.p_IntentRibon[i].Centre().x - e.p_IntentRibon[i - 1].Centre().x, s / 2, 1e-4);
  // Within its own length the cells carry the element's time, beyond it the
  // recorded timing.
  EXPECT_EQ(first.time, 5);
  EXPECT_NEAR(e.p_IntentRibon[13].time, e.p_IntentRibon[12].time + s / 2 / 10, 1e-9);
}

TEST_F(PathRibbon, NoCellsInTheLastIntervalOrWithTwoStates) {
  MovingElementClass& last = Element(10, CarAt(), 25);
  last.UpdateIntentRibbon();
  EXPECT_TRUE(last.p_IntentRibon.empty());
  MovingElementClass& two = Element(10, CarAt(), 5, 0, 2);
  two.UpdateIntentRibbon();
  EXPECT_TRUE(two.p_IntentRibon.empty());
}

TEST_F(PathRibbon, UpdatingKeepsCellsAheadAndRebuildsOnceTheRearLeftThem) {
  MovingElementClass& e = Element(10, CarAt(), 5);
  e.UpdateIntentRibbon();
  ASSERT_FALSE(e.p_IntentRibon.empty());
  const float firstX = e.p_IntentRibon[0].Centre().x;
  Place(e, 5.2);  // 2 m on
  e.UpdateIntentRibbon();
  // The cell holding the rear point moved to the front: the grid stands.
  const float kept = e.p_IntentRibon[0].Centre().x;
  EXPECT_NEAR(std::remainder(kept - firstX, 1.5556349186104048), 0, 1e-3);
  EXPECT_GT(kept, firstX);
  Place(e, 8);  // far past every cell
  e.UpdateIntentRibbon();
  EXPECT_NEAR(e.p_IntentRibon[0].Centre().x, 80 - 2, 1e-3);  // rear at |min z| 2 behind
}

TEST_F(PathRibbon, ABrakingElementsCellsBeyondItsRestPointNeverCollide) {
  // At 5 m/s it rests 0.486 x 25 m on, inside its ribbon.
  MovingElementClass& e = Element(5, CarAt(), 5);
  MovingElementClass& other = Element(5, CarAt(), 5, 200);
  other.p_LocalTime = 4;
  e.MakeRibbon(_Slow, e.p_TestRibon);
  ASSERT_FALSE(e.p_TestRibon.empty());
  int beyond = 0;
  for (const TRibonElem& cell : e.p_TestRibon) {
    const double d = cell.Centre().x - e.p_TestRibon[0].Centre().x;
    if (d > 0.486 * 25 + 0.01) {
      ++beyond;
      EXPECT_TRUE(std::isnan(cell.time));
      EXPECT_FALSE(e.trueCollide(cell.time, other, 4));
    } else if (d > 5) {
      EXPECT_EQ(cell.action, _Slow);
    }
  }
  EXPECT_GT(beyond, 0);
}

// The driven car standing at (0, 0, H - 100), heading north (element +z).
class PathRibbonUser : public CollisionAvoidance {
 protected:
  TZqHostCar& Drive(double aSpeed) {
    TZqHostCar& car = *TestWorld().CreateCar(CarModel(2, 4), {0, 0, 400 - 100}, std::numbers::pi);
    TestWorld().StartDrive(car);
    car.SetSpeedMS(aSpeed);
    return car;
  }
  void BuildUser(TZqHostCar& aCar, double aTime, double aDistance, bool aWatch) {
    MovingElementClass& user = *simulation.GetUserCar();
    user.AssignUserModel(&aCar);
    user.p_States.TakeAll();
    const double v = aCar.GetSpeedMetresPerSecond();
    user.p_States.AddState(aTime, "", "", {0, 0, 100, 1}, {0, 0, 1, 0}, true);
    user.p_States.AddState(aTime + (v == 0 ? 0 : aDistance / v), "", "",
                           {0, 0, static_cast<float>(100 + aDistance), 1}, {0, 0, 1, 0}, true);
    user.p_LocalTime = user.p_GlobalTime = aTime;
    user.ClearRibon();
    user.MakeUserRibon(aWatch);
  }
};

TEST_F(PathRibbonUser, AWatchRowIsTwentyWideWithAMiddleCell) {
  TZqHostCar& car = Drive(10);
  MovingElementClass& user = *simulation.GetUserCar();
  BuildUser(car, 2, 500, true);
  EXPECT_EQ(user.p_RibonWidthCellCount, 13);
  EXPECT_NEAR(user.p_RibonCellDist, 1.5556349186104048, 1e-6);
  const TRibonElem& middle = user.p_WatchRibon[6];
  EXPECT_EQ(middle.collumn, 7);
  // The row runs from 10 m on one side; its middle cell is the seventh.
  EXPECT_NEAR(std::abs(middle.Centre().x), 10 - 6 * 1.5556349186104048, 1e-3);
}

TEST_F(PathRibbonUser, IntentCellsWithoutAccelerationKeepTheCarsSpeed) {
  TZqHostCar& car = Drive(10);
  MovingElementClass& user = *simulation.GetUserCar();
  user.p_UserAcc = 0;
  BuildUser(car, 2, 9.29, false);
  ASSERT_GT(user.p_IntentRibon.size(), 5u);
  const double half = user.p_RibonCellDist;
  for (size_t i = 0; i < user.p_IntentRibon.size(); ++i) {
    const double d = static_cast<double>(i) * half;
    if (d > 4) {
      EXPECT_NEAR(user.p_IntentRibon[i].time, 2 + d / 10, 1e-6) << i;
    }
  }
}

TEST_F(PathRibbonUser, SteeringLeftBendsTheWatchRibbonLeftAndTurningOnTheSpotEndsIt) {
  TZqHostCar& car = Drive(10);
  car.Inputs().steering = -1;  // full left
  car.PhysicsStep(0.05);
  ASSERT_GT(car.GetAngularVelocity().x, 0);
  const TPoint3D heading = car.GetDirectionVector();
  BuildUser(car, 2, 500, true);
  MovingElementClass& user = *simulation.GetUserCar();
  ASSERT_FALSE(user.p_WatchRibon.empty());
  // Left of a car heading along u: the cross product's sign.
  const TRibonElem& far = user.p_WatchRibon[user.p_WatchRibon.size() - 7];
  const TRibonElem& near = user.p_WatchRibon[6];
  const double ux = heading.x, uz = -heading.z;
  const double dx = far.Centre().x - near.Centre().x, dz = far.Centre().z - near.Centre().z;
  // Left of (ux, uz) in element axes (x east, z north) is (-uz, ux).
  EXPECT_GT(dx * -uz + dz * ux, 0);

  // A fast yaw at a crawl turns the ribbon by 120 degrees within a few rows.
  user.p_OldUserRibonAngle = user.p_OldOldUserRibonAngle = 0;
  car.SetSpeedMS(0.01);
  BuildUser(car, 2, 500, true);
  const size_t rows = user.p_WatchRibon.size() / 13;
  EXPECT_LT(rows, 20u);
}

TEST_F(PathRibbonUser, ALaterCarInTheFirstTwoRowsNeverReplacesTheFrontCar) {
  TZqHostCar& car = Drive(10);
  BuildUser(car, 2, 500, true);
  MovingElementClass& user = *simulation.GetUserCar();
  MovingElementClass& far = Element(10, CarAt(), 5);
  MovingElementClass& close = Element(10, CarAt(), 5);
  far.p_Position3D = {0, 0, 100 + 20, 1};
  close.p_Position3D = user.p_WatchRibon[6].Centre();  // row 1, middle
  user.SearchFrontCar({&far, &close});
  EXPECT_EQ(simulation.GetFrontCarElement(), &far);
  user.SearchFrontCar({&close, &far});
  EXPECT_EQ(simulation.GetFrontCarElement(), &close);
}
