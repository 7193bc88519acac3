// The host's plan drawing for plug-ins' plan views, and the paint box's
// arcs, zooming and rulers, read back from the paint box's bitmap.
#include <gtest/gtest.h>

#include <cmath>

#include "HostProject.h"
#include "Roads.h"
#include "TestHost.h"
#include "Vcl/HostClock.h"
#include "WorldObjects.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqRuler.h"

namespace {

// A 101 x 101 box over the world square 0..100, one pixel a metre.
Owned<TZqPaintBox> MetreBox() {
  auto box = Create<TZqPaintBox>(nullptr);
  box->SetBounds(0, 0, 101, 101);
  box->SetWorldRect({100, 0, 0, 100});
  box->Clear();
  return box;
}

int CountOf(const TZqPaintBox& box, TColor colour) {
  int n = 0;
  for (int y = 0; y < box.GetHeight(); ++y)
    for (int x = 0; x < box.GetWidth(); ++x) n += box.GetBitmap().GetPixelColor(x, y) == colour;
  return n;
}

class HostPlanDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Plan");
    world = &host->Project()->World();
  }
  TZqTestHost host;
  TZqHostWorld* world = nullptr;
};

}  // namespace

TEST_F(HostPlanDrawing, InstancesAreTheirModelBoxTurnedByTheHeadingInPenColour) {
  host->Project()->Terrain().SetGrid(11, 11, 10, 10);  // H = 110
  TZqHostThreeDeeModel* model = world->AddModel("box", ZqModelKind::Scenery);
  model->SetBounds({-10, 0, -20}, {10, 2, 20});
  // At plan (50, 50): scene z = 110 - 50; turned a quarter, long side along x.
  TZqHostModelInstance* instance = world->AddModelInstance(model, {50, 0, 60});
  instance->SetYawAngle(std::numbers::pi / 2);
  auto box = MetreBox();
  box->GetCanvas()->GetPen().Color = clRed;
  instance->DrawInPlan(*box, 41);
  const TBitmap& b = box->GetBitmap();
  // Corners at x 30 and 70, plan y 40 and 60 (canvas rows 60 and 40).
  EXPECT_EQ(b.GetPixelColor(50, 40), clRed);
  EXPECT_EQ(b.GetPixelColor(30, 50), clRed);
  EXPECT_EQ(b.GetPixelColor(69, 60), clRed);
  EXPECT_NE(b.GetPixelColor(50, 30), clRed);
  EXPECT_NE(b.GetPixelColor(50, 50), clRed);
  // A hidden instance draws nothing.
  box->Clear();
  instance->SetVisible(false);
  instance->DrawInPlan(*box, 41);
  EXPECT_EQ(CountOf(*box, clRed), 0);
}

TEST_F(HostPlanDrawing, RoadsAndIntersectionsAreOutlinedInPlanCoordinates) {
  host->Project()->Terrain().SetGrid(11, 11, 10, 10);
  // Northwards (heading 0 faces +z, plan y falls) from plan (50, 90): two lanes of 5 m.
  TZqHostRoad* road = world->AddRoad("R", {50, 0, 20}, 0, {{60, 0}}, 2, 5, 2);
  TZqHostIntersection* crossing = world->AddIntersection("X", {20, 0, 90}, 10);
  auto box = MetreBox();
  box->GetCanvas()->GetPen().Color = clSilver;
  road->DrawInPlan(*box, 0);
  const TBitmap& b = box->GetBitmap();
  // Edges at x 45 and 55 from plan y 90 down to 30 (rows 10 to 70).
  EXPECT_EQ(b.GetPixelColor(45, 40), clSilver);
  EXPECT_EQ(b.GetPixelColor(55, 40), clSilver);
  EXPECT_EQ(b.GetPixelColor(50, 10), clSilver);
  EXPECT_NE(b.GetPixelColor(50, 40), clSilver);
  box->Clear();
  crossing->DrawInPlan(*box, 0);
  // Centre plan (20, 20), radius 10: row 80.
  EXPECT_EQ(b.GetPixelColor(30, 80), clSilver);
  EXPECT_EQ(b.GetPixelColor(20, 70), clSilver);
  EXPECT_NE(b.GetPixelColor(20, 80), clSilver);
}

TEST_F(HostPlanDrawing, ThePlanBackgroundCoversTheTerrainElseTheObjectsExtent) {
  IZqPlanBackground* background = host->Project()->GetPlanBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background, host->Project()->GetPlanBackground());
  auto buffer = Create<TZqPaintBox>(nullptr);
  // Without terrain: the objects' extent, in plan y = -z.
  world->AddIntersection("X", {20, 0, -40}, 5);
  world->AddModelInstance(world->AddModel("m", ZqModelKind::Scenery), {60, 0, -10});
  background->Prepare(*buffer, 64);
  EXPECT_EQ(buffer->GetWidth(), 64);
  EXPECT_EQ(buffer->GetHeight(), 64);
  const TDoubleRect objects = buffer->GetWorldRect();
  EXPECT_NEAR(objects.Left, 15, 1e-9);  // the intersection's west
  EXPECT_NEAR(objects.Top, 45, 1e-9);   // and north edge
  EXPECT_GT(objects.Right, 60);         // the instance's box about (60, 10)
  EXPECT_LT(objects.Bottom, 10);

  host->Project()->Terrain().SetGrid(21, 11, 10, 10);  // 210 x 110
  background->Prepare(*buffer, 50);
  const TDoubleRect terrain = buffer->GetWorldRect();
  EXPECT_EQ(terrain, (TDoubleRect{110, 0, 0, 210}));
  // Drawn into a view of a quarter of it: the terrain's colour everywhere.
  auto target = Create<TZqPaintBox>(nullptr);
  target->SetBounds(0, 0, 40, 40);
  target->SetWorldRect({60, 20, 20, 60});
  target->Clear();
  background->Draw(*buffer, *target);
  const TColor ground = buffer->GetBitmap().GetPixelColor(25, 25);
  EXPECT_NE(ground, clWhite);
  EXPECT_EQ(CountOf(*target, ground), 40 * 40);
}

TEST_F(HostPlanDrawing, TheWheelTurnedDownZoomsIn) {
  EXPECT_TRUE(host->MouseWheelZoomsIn(nullptr, {}, {10, 10}));
}

TEST(HostPlanDrawingPaintBox, ArcsRunAnticlockwiseBetweenTheirRays) {
  auto box = MetreBox();
  box->GetCanvas()->GetPen().Color = clBlack;
  // A quarter about (50, 50), radius 40, from east to north.
  box->DArc(10, 10, 90, 90, 100, 50, 50, 100);
  // Black within a pixel of the point.
  auto near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (box->GetBitmap().GetPixelColor(x + dx, y + dy) == clBlack) return true;
    return false;
  };
  EXPECT_TRUE(near(90, 50));  // east
  EXPECT_TRUE(near(50, 10));  // north
  const int d = static_cast<int>(std::lround(40 / std::sqrt(2.0)));
  EXPECT_TRUE(near(50 + d, 50 - d));    // north-east
  EXPECT_FALSE(near(50 - d, 50 - d));   // north-west
  EXPECT_FALSE(near(50, 90));           // south
  EXPECT_FALSE(near(50 + d, 50 + d));   // south-east
}

TEST(HostPlanDrawingPaintBox, WheelAndContinuousZoomStopAtTheLimitAndRulersFollow) {
  auto box = MetreBox();
  auto horizontal = Create<TZqRuler>(nullptr);
  auto vertical = Create<TZqRuler>(nullptr);
  vertical->SetOrientation(roVertical);
  box->SetRulers(horizontal.get(), vertical.get());
  EXPECT_DOUBLE_EQ(horizontal->GetMinimum(), 0);
  EXPECT_DOUBLE_EQ(horizontal->GetMaximum(), 100);
  box->SetZoomLimit(5);
  // About the point under the mouse: it stays where it was.
  box->MouseWheelZoomIn({25, 75});
  const TDoubleRect in = box->GetWorldRect();
  EXPECT_NEAR(std::abs(in.Right - in.Left), 80, 1e-9);
  const TDoublePoint under = box->CanvasToWorld(25, 75);
  EXPECT_NEAR(under.x, 25, 0.5);
  EXPECT_NEAR(under.y, 25, 0.5);
  EXPECT_NEAR(horizontal->GetMaximum() - horizontal->GetMinimum(), 80, 1e-9);
  EXPECT_NEAR(vertical->GetMaximum() - vertical->GetMinimum(), 80, 1e-9);
  box->MouseWheelZoomOut({25, 75});
  EXPECT_NEAR(std::abs(box->GetWorldRect().Right - box->GetWorldRect().Left), 100, 1e-9);

  box->StartDynamicZoomIn();
  EXPECT_TRUE(box->IsDynamicZooming());
  VclAdvanceClock(TZqPaintBox::DYNAMIC_ZOOM_INTERVAL / 1000.0);
  EXPECT_NEAR(std::abs(box->GetWorldRect().Right - box->GetWorldRect().Left), 80, 1e-9);
  VclAdvanceClock(5);  // far past the limit
  const double side = std::abs(box->GetWorldRect().Right - box->GetWorldRect().Left);
  EXPECT_GE(side, 5);
  EXPECT_LT(side, 5 * TZqPaintBox::ZOOM_STEP);
  box->StopDynamicZoom();
  EXPECT_FALSE(box->IsDynamicZooming());
  box->StartDynamicZoomOut();
  VclAdvanceClock(TZqPaintBox::DYNAMIC_ZOOM_INTERVAL / 1000.0);
  box->StopDynamicZoom();
  EXPECT_NEAR(std::abs(box->GetWorldRect().Right - box->GetWorldRect().Left), side * TZqPaintBox::ZOOM_STEP, 1e-9);
  // A ruler freed first is let go.
  horizontal.reset();
  box->MouseWheelZoomIn({50, 50});
  EXPECT_EQ(box->GetHorizontalRuler(), nullptr);
}
