// The play step of a simulation: which moving elements take part in
// collision avoidance, how many are tested per step, the user car made from
// the driven car, and a simulated car stopping behind the driven car.
#include <gtest/gtest.h>

#include <numbers>

#include "SwarmcastTestSupport.h"
#include "model/MicroSimSimulation.h"

namespace {

class PlayStep : public CollisionTestBase {
 protected:
  void SetUp() override {
    CollisionTestBase::SetUp();
    simulation.IsPlaying = true;
    simulation.SetDuration(40);
  }
  // Northwards along x = aX at aSpeed m/s from z = 0, a state every 10 s.
  MovingElementClass& Element(double aSpeed, IZqModelInstance* aModel, double aX = 0) {
    auto& e = dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
    for (int i = 0; i < 5; ++i)
      e.p_States.AddState(10.0 * i, "", "", {static_cast<float>(aX), 0, static_cast<float>(aSpeed * 10 * i), 1}, {},
                          true);
    e.p_Model = aModel;
    return e;
  }
  // The driven car at element point (x, 0, z), heading north.
  TZqHostCar& Drive(double aX, double aZ, double aSpeed = 0) {
    TZqHostCar& car = *TestWorld().CreateCar(CarModel(), {aX, 0, 400 - aZ}, std::numbers::pi);
    TestWorld().StartDrive(car);
    car.SetSpeedMS(aSpeed);
    return car;
  }
  SimulationClass simulation;
};

}  // namespace

TEST_F(PlayStep, TheTestBudgetFollowsThePreviousCountAndTheStepLength) {
  const struct {
    int candidates, previous;
    double dt;
    int budget;
  } cases[] = {{10, 10, 0.5, 4}, {10, 10, 0.1, 10}, {10, 10, 10, 1}, {10, 0, 0.5, 10},
               {10, 10, 0, 10},  {10, 5, 0.4, 2},   {10, 15, 0.4, 8}};  // 2.5 and 7.5 to even
  for (const auto& c : cases)
    EXPECT_EQ(SimulationClass::TestBudget(c.candidates, c.previous, c.dt), c.budget)
        << c.candidates << " " << c.previous << " " << c.dt;
}

TEST_F(PlayStep, RationedTestsResumeWhereThePreviousStepStopped) {
  std::vector<MovingElementClass*> candidates;
  MovingElementClass marker;
  for (int i = 0; i < 10; ++i) {
    MovingElementClass& e = Element(10, nullptr);
    e.p_collision.car = &marker;
    candidates.push_back(&e);
  }
  simulation.p_indiceTestCar = 8;
  simulation.p_prevTestedCar = 10;
  simulation.p_dt = 0.5;
  simulation.TestCandidates(candidates, {});
  std::vector<int> cleared;
  for (int i = 0; i < 10; ++i)
    if (!candidates[static_cast<size_t>(i)]->p_collision.car) cleared.push_back(i);
  EXPECT_EQ(cleared, (std::vector<int>{0, 1, 8, 9}));
  EXPECT_EQ(simulation.p_indiceTestCar, 2);
  EXPECT_EQ(simulation.p_prevTestedCar, 4);
}

TEST_F(PlayStep, OnlyCarModelsTakePartAndTimeZeroClearsTheRibbons) {
  Drive(0, 100);
  MovingElementClass& car = Element(10, TestWorld().CreateCar(CarModel(), {0, 0, 400}, 0));
  TZqHostThreeDeeModel* scenery = TestWorld().AddModel("bench", ZqModelKind::Scenery);
  MovingElementClass& plain = Element(10, TestWorld().AddModelInstance(scenery, {0, 0, 400}), 3);
  simulation.MoveTransientElements(4.9);
  simulation.MoveTransientElements(5);
  EXPECT_TRUE(car.p_isInRadius);
  EXPECT_FALSE(car.p_IntentRibon.empty());
  EXPECT_FALSE(plain.p_isInRadius);
  EXPECT_TRUE(plain.p_IntentRibon.empty());
  simulation.MoveTransientElements(0);
  EXPECT_TRUE(car.p_IntentRibon.empty());
}

TEST_F(PlayStep, AStandingDrivenCarGivesTwoUserStatesAtOneTime) {
  Drive(0, 100);
  simulation.MoveTransientElements(3);
  MovingElementClass& user = *simulation.GetUserCar();
  ASSERT_EQ(user.p_States.Count(), 2);
  EXPECT_EQ(user.p_States.GetState(0)->p_Time, 3);
  EXPECT_EQ(user.p_States.GetState(1)->p_Time, 3);
  EXPECT_NEAR(user.p_States.GetState(0)->GetPointPos().z, 100, 1e-3);
  EXPECT_EQ(user.p_LocalTime, 3);
}

TEST_F(PlayStep, TheDrivenCarOutlivesTheSimulation) {
  TZqHostCar& car = Drive(0, 100);
  {
    SimulationClass other;
    other.MoveTransientElements(1);
    ASSERT_NE(other.GetUserCar()->p_Model, nullptr);
  }
  EXPECT_FALSE(car.Deleted());
}

TEST_F(PlayStep, ASimulatedCarStopsBehindTheBrakedDrivenCarAndMovesOffAfterIt) {
  TZqHostCar& driven = Drive(0, 100);
  MovingElementClass& e = Element(10, TestWorld().CreateCar(CarModel(), {0, 0, 400}, 0));
  double t = 0;
  double closest = 1e9;
  bool stopped = false;
  for (int i = 0; i < 300; ++i) {
    t += 0.05;
    simulation.MoveTransientElements(t);
    if (e.p_Current3DState.p_Valid) closest = std::min(closest, 100.0 - e.p_Position3D.z);
    if (e.p_TimeSpeed == 0) stopped = true;
  }
  EXPECT_TRUE(stopped);
  EXPECT_GT(closest, 2.0);  // never into the driven car (4 m long, origin in the middle)
  EXPECT_LT(e.p_TimeSpeed, 1);
  // The driven car drives away at 15 m/s: the element moves off and gets
  // back to its recorded speed.
  driven.SetSpeedMS(15);
  double z = 100;
  for (int i = 0; i < 200; ++i) {
    t += 0.05;
    z += 15 * 0.05;
    driven.SetPosition({0, 0, 400 - z});
    simulation.MoveTransientElements(t);
  }
  EXPECT_EQ(e.p_TimeSpeed, 1);
  EXPECT_GT(e.p_Position3D.z, 100);
}
