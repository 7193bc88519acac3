// Host take-over: a simulated car near the driven car handed to the host's
// traffic on the lane under it, hidden while that vehicle drives, and given
// back to its recording; the lane choice, the host deleting the vehicle,
// unlimited search and play-time resets.
#include <gtest/gtest.h>

#include <numbers>

#include "SwarmcastTestSupport.h"
#include "ZqPluginCore/ZqRoads.h"
#include "model/MicroSimSimulation.h"

namespace {

class TakeOver : public CollisionTestBase {
 protected:
  void SetUp() override {
    CollisionTestBase::SetUp();
    MicroSimPlayer().terravoxTakeOver = true;
    // One lane northwards in element axes (scene heading pi) along x = 0.
    road = TestWorld().AddRoad("North", {0, 0, 400}, std::numbers::pi, {{300, 0}}, 1, 3.5);
  }
  // The roads stay with the host: the next test gets a host of its own.
  void TearDown() override {
    owned.reset();
    CollisionTestBase::TearDown();
    ReleaseTestHost();
  }
  // Northwards along x = aX at 10 m/s from z = 0, placed at 5 s.
  MovingElementClass& Element(double aX = 0) {
    auto& e = dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
    for (int i = 0; i < 5; ++i) e.p_States.AddState(10.0 * i, "", "", {static_cast<float>(aX), 0, 100.0f * i, 1}, {}, true);
    e.p_Model = TestWorld().CreateCar(CarModel(), {aX, 0, 400}, 0);
    e.SetIsInRadius(true);
    return e;
  }
  bool Step(MovingElementClass& e, double t) { return e.UpdatePositionForDrawing(t, {}, false, true); }
  TZqHostRoad* road = nullptr;
  std::unique_ptr<SimulationClass> owned = std::make_unique<SimulationClass>();
  SimulationClass& simulation = *owned;
};

// A lane that holds every point, at a fixed lateral offset and heading.
class FakeLane : public IZqLane {
 public:
  FakeLane(double aOffset, double aHeading) : offset(aOffset), heading(aHeading) {}
  int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  IZqRoad* GetRoad() override { return nullptr; }
  int GetIndex() override { return 1; }
  double GetLength() override { return 100; }
  double GetWidth() override { return 3.5; }
  bool GetFrame(double, int, TZqLaneFrame& frame) override {
    frame.Direction = {std::sin(heading), 0, std::cos(heading)};
    return true;
  }
  double GetLaneParameter(double roadDistance) override { return roadDistance; }
  double ProjectPoint(const TPoint3D&, double aHint, double& aOffset) override {
    aOffset = offset;
    return aHint;
  }
  double offset, heading;
};

}  // namespace

TEST_F(TakeOver, WithAntiCollisionOffNoVehicleIsMadeAndAnExistingOneGoes) {
  MicroSimPlayer().antiCollision = false;
  MovingElementClass& e = Element();
  Step(e, 5);
  Step(e, 5.1);
  EXPECT_EQ(e.p_ModelCopy, nullptr);
  EXPECT_FALSE(e.p_Hidden);
  MicroSimPlayer().antiCollision = true;
  Step(e, 5.2);
  ASSERT_NE(e.p_ModelCopy, nullptr);
  IZqDBObject* vehicle = e.p_ModelCopy;
  MicroSimPlayer().antiCollision = false;
  Step(e, 5.3);
  EXPECT_EQ(e.p_ModelCopy, nullptr);
  EXPECT_TRUE(dynamic_cast<TZqHostModelInstance&>(*vehicle).Deleted());
  EXPECT_FALSE(e.p_Hidden);
}

TEST_F(TakeOver, TheVehicleLandsOnTheElementsLaneAndTheElementHides) {
  MovingElementClass& e = Element();
  Step(e, 5);
  ASSERT_NE(e.p_ModelCopy, nullptr);
  EXPECT_FALSE(e.p_Hidden);  // shown for the step that made it
  auto& vehicle = dynamic_cast<TZqHostCar&>(*e.p_ModelCopy);
  EXPECT_EQ(vehicle.TrafficLane(), road->Lane(1));
  EXPECT_NEAR(vehicle.TrafficT(), 50, 0.5);
  Step(e, 5.1);
  EXPECT_TRUE(e.p_Hidden);
}

TEST_F(TakeOver, NoRoadOrIntersectionUnderTheElementKeepsItShown) {
  MovingElementClass& e = Element(60);
  Step(e, 5);
  Step(e, 5.1);
  EXPECT_EQ(e.p_ModelCopy, nullptr);
  EXPECT_FALSE(e.p_Hidden);
  EXPECT_TRUE(e.isOnSim());
}

TEST_F(TakeOver, ANearerLaneWinsOnlyHeadingTheElementsWay) {
  MovingElementClass& e = Element();
  e.p_DrawingDirection.x = 0;
  const struct {
    double heading;
    bool second;
  } cases[] = {{0, true}, {0.9, true}, {1.1, false}, {std::numbers::pi, false}, {-0.9, true}};
  for (const auto& c : cases) {
    FakeLane first(1.5, 0), second(0.5, c.heading);
    double t = -1;
    IZqLane* chosen = e.ChooseLane({&first, &second}, 7, {}, t);
    EXPECT_EQ(chosen == &second, c.second) << c.heading;
    EXPECT_EQ(t, 7);
  }
}

TEST_F(TakeOver, InsideAnIntersectionTheVehicleTakesItsPath) {
  TZqHostRoad* out = TestWorld().AddRoad("Out", {0, 0, 400 - 320}, std::numbers::pi, {{50, 0}}, 1, 3.5);
  TZqHostIntersection* crossing = TestWorld().AddIntersection("X", {0, 0, 400 - 310}, 9);
  TZqHostIntersectionPath* path = crossing->AddPath(TGUID{}, *road->Lane(1), *out->Lane(1));
  MovingElementClass& e = Element();
  Step(e, 31);  // z 310: past the road's end, inside the intersection
  ASSERT_NE(e.p_ModelCopy, nullptr);
  EXPECT_EQ(static_cast<IZqLane*>(dynamic_cast<TZqHostCar&>(*e.p_ModelCopy).TrafficLane()), path->GetLane());
}

TEST_F(TakeOver, AVehicleTheHostDeletedIsNotRemadeUntilTheElementLeftTheRadius) {
  MovingElementClass& e = Element();
  Step(e, 5);
  ASSERT_NE(e.p_ModelCopy, nullptr);
  e.p_ModelCopy->Delete(true);
  EXPECT_EQ(e.p_ModelCopy, nullptr);
  EXPECT_TRUE(e.p_DontRemakeModelCopy);
  Step(e, 5.1);
  EXPECT_EQ(e.p_ModelCopy, nullptr);
  EXPECT_TRUE(e.p_Hidden);
  e.SetIsInRadius(false);
  e.SetIsInRadius(true);
  Step(e, 5.2);
  EXPECT_NE(e.p_ModelCopy, nullptr);
}

TEST_F(TakeOver, WithUnlimitedSearchTheElementStaysHiddenWhileItsVehicleExists) {
  MicroSimPlayer().unlimitedSearch = true;
  MovingElementClass& e = Element();
  Step(e, 5);
  ASSERT_NE(e.p_ModelCopy, nullptr);
  e.SetIsInRadius(false);
  e.CheckForModelInRadius({5000, 0, 5000, 1});
  EXPECT_TRUE(e.modelCopyInRadius);
  Step(e, 5.1);
  EXPECT_TRUE(e.p_Hidden);
  EXPECT_NE(e.p_ModelCopy, nullptr);
  // Without it the far vehicle goes and the element shows again.
  MicroSimPlayer().unlimitedSearch = false;
  e.CheckForModelInRadius({5000, 0, 5000, 1});
  Step(e, 5.2);
  EXPECT_EQ(e.p_ModelCopy, nullptr);
  EXPECT_FALSE(e.p_Hidden);
}

TEST_F(TakeOver, APlayTimeResetKeepsTheVehicleWhilePlayingAndRemovesItWhileStopped) {
  MovingElementClass& e = Element();
  Step(e, 5);
  ASSERT_NE(e.p_ModelCopy, nullptr);
  simulation.ResetTime();
  EXPECT_NE(e.p_ModelCopy, nullptr);
  MicroSimPlayer().status = MicroSimPlayerState::Stopped;
  simulation.ResetTime();
  EXPECT_EQ(e.p_ModelCopy, nullptr);
}
