// The host's own scene as the views draw it, read back from the snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestHost.h"
#include "ZqPNG.h"

namespace {

// Builds a small world of a road, two cars and two crates, paints the host's views into PNG files
// and reads these back to check colours at chosen pixels. Plan() fixes scale and centre, so a
// world point has a known pixel: column 320 + 20 * (x - 20), row 240 + 20 * z, with +z running
// down the picture. A test changes the world first and then calls Plan(), which paints anew each
// time. Later tests also delete texts and models, watch the removal event and reopen a saved
// project.
constexpr double kPi = 3.14159265358979323846;

bool IsRed(const uint8_t* p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; }
bool IsBlue(const uint8_t* p) { return p[2] > 150 && p[0] < 60 && p[1] < 60; }
bool IsWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool IsRoadGrey(const uint8_t* p) {
  return std::abs(p[0] - 0x5a) < 8 && std::abs(p[1] - 0x5a) < 8 && std::abs(p[2] - 0x5a) < 8;
}

// Every pixel of the rectangle, 4 pixels in from its edges, passes.
template <class Test>
bool Inside(const TZqGLPixels& png, int c0, int c1, int r0, int r1, Test test) {
  // Both corners belong to the rectangle. One that spans fewer than 9 pixels either way leaves
  // nothing to test after the margins and passes.
  for (int r = r0 + 4; r <= r1 - 4; ++r)
    for (int c = c0 + 4; c <= c1 - 4; ++c)
      if (!test(png.At(c, r))) return false;
  return true;
}

class HostScene : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Scene");
    TZqHostWorld& world = host->Project()->World();
    // Later tests fetch these by index, so the order of creation matters: red is model 0, blue
    // model 1, Ego car 0 and Crate instance 0.
    TZqHostThreeDeeModel* red = world.AddModel("Red", ZqModelKind::Car);
    // The origin lies 0.8 m behind the front and 3.2 m ahead of the rear, so a car drawn the wrong
    // way round covers other pixels.
    red->SetBounds({-0.75, 0, -3.2}, {0.75, 1.5, 0.8});
    red->SetColour(0xff0000);
    TZqHostThreeDeeModel* blue = world.AddModel("Blue", ZqModelKind::Scenery);
    blue->SetBounds({-1, 0, -1}, {1, 2, 1});
    blue->SetColour(0x0000ff);
    world.AddRoad("Main", {0, 0, 0}, kPi / 2, {{100, 0}}, 2, 3.5);
    world.CreateCar(red, {20, 0, 1.75}, kPi / 2)->SetName("Ego");
    world.CreateCar(red, {10, 0, -1.75}, 0)->SetName("Turned");
    world.AddModelInstance(blue, {30, 0, -6})->SetName("Crate");
    hidden = world.AddModelInstance(blue, {40, 0, 6});
    hidden->SetVisible(false);
  }

  TZqGLPixels Plan() {
    TZqOpenGL* plan = host->PlanView().GetOpenGL();
    plan->SetPlanScale(0.05);
    GLPointClass* centre = plan->GetCamera()->GetViewPoint();
    centre->SetIt(1, 20);
    centre->SetIt(2, 0);
    centre->SetIt(3, 0);
    host->PaintViews();
    host->PlanView().SnapshotPNG(host.Folder().File("plan.png"));
    return ZqReadPNG(host.Folder().File("plan.png"));
  }

  TZqTestHost host;
  TZqHostModelInstance* hidden = nullptr;
};

TEST_F(HostScene, ThePlanViewShowsCarsObjectsRoadAndMarkingsWhereTheyStand) {
  const TZqGLPixels png = Plan();
  ASSERT_EQ(png.Width, 640);
  ASSERT_EQ(png.Height, 480);
  // Ego, heading 90: from 3.2 m behind its origin to 0.8 m ahead, along +x.
  EXPECT_TRUE(Inside(png, 256, 335, 260, 289, IsRed));
  // Column 345 is x 21.25, just beyond the front at 20.8; with the heading reversed the car would
  // reach 23.2 and cover it.
  EXPECT_FALSE(IsRed(png.At(345, 275)));
  // Turned, heading 0, stands upright.
  EXPECT_TRUE(Inside(png, 105, 134, 141, 220, IsRed));
  EXPECT_FALSE(IsRed(png.At(80, 205)));
  EXPECT_FALSE(IsRed(png.At(120, 232)));
  EXPECT_TRUE(Inside(png, 500, 539, 100, 139, IsBlue));
  EXPECT_TRUE(IsRoadGrey(png.At(40, 205)));
  int white = 0;
  // Row 240 is z 0, the line between the lanes. Both cars stay clear of it: Turned ends at row
  // 221, Ego starts at row 260.
  for (int c = 0; c < 640; ++c) white += IsWhite(png.At(c, 240)) ? 1 : 0;
  // Dashed: about half the row between the lanes.
  EXPECT_GT(white, 200);
  EXPECT_LT(white, 440);
}

TEST_F(HostScene, AHiddenObjectIsNotDrawn) {
  // At x 40 it would fall on column 720, outside the picture, so it first moves to column 520, row
  // 360. The check after SetVisible(true) shows that this is the right pixel.
  hidden->SetPosition({30, 0, 6});
  hidden->SetYawAngle(0);
  const TZqGLPixels png = Plan();
  EXPECT_FALSE(IsBlue(png.At(520, 360)));
  hidden->SetVisible(true);
  EXPECT_TRUE(IsBlue(Plan().At(520, 360)));
}

TEST_F(HostScene, The3DViewLooksAlongTheRoadAtTheCar) {
  GLCameraClass* camera = host->View3D().GetOpenGL()->GetCamera();
  // The view point is the middle of Ego's box: x (16.8 + 20.8) / 2 = 18.8, half its height of 1.5,
  // and its own z.
  const float eye[3] = {5, 6, 1.75f}, look[3] = {18.8f, 0.75f, 1.75f};
  for (int i = 0; i < 3; ++i) {
    camera->GetEyePoint()->SetIt(i + 1, eye[i]);
    camera->GetViewPoint()->SetIt(i + 1, look[i]);
  }
  host->PaintViews();
  host->View3D().SnapshotPNG(host.Folder().File("3d.png"));
  const TZqGLPixels png = ZqReadPNG(host.Folder().File("3d.png"));
  int red = 0;
  for (int r = 160; r < 320; ++r)
    for (int c = 213; c < 427; ++c) red += IsRed(png.At(c, r)) ? 1 : 0;
  EXPECT_GT(red, 100);
}

}  // namespace

namespace {

TEST_F(HostScene, PlaceholdersComeAndGoAndTextInstancesShowTheirText) {
  TZqHostProject& project = *host->Project();
  const int models = project.GetModelResourceCount();
  IZqThreeDeeStudio* dummy = project.CreateThreeDeeModel();
  dummy->SetName("Dummy");
  EXPECT_EQ(project.GetModelResourceCount(), models + 1);
  IZqTextObject* text = project.CreateTextObject("?");
  text->SetColour(0x00ff00);
  IZqTextInstance* shown = project.CreateTextInstance(text, 0, 0);
  ASSERT_NE(shown, nullptr);
  shown->SetPosition({35, 0, 5});  // 300 px right and 100 px down of the plan view's centre
  TZqGLPixels png = Plan();
  auto greenNear = [&](const TZqGLPixels& pixels) {
    int green = 0;
    // The instance stands at column 620, row 340; its text is looked for in the 20 rows above
    // that, up to the picture's right edge.
    for (int r = 320; r < 340; ++r)
      for (int c = 618; c < 640; ++c) {
        const uint8_t* p = pixels.At(c, r);
        green += p[1] > 200 && p[0] < 60 && p[2] < 60 ? 1 : 0;
      }
    return green;
  };
  EXPECT_GT(greenNear(png), 3);
  project.DeleteTextObject(text);  // its instance goes with it
  EXPECT_TRUE(project.TextInstances().empty());
  EXPECT_EQ(greenNear(Plan()), 0);
  project.DeleteThreeDeeModel(dummy);
  EXPECT_EQ(project.GetModelResourceCount(), models);
}

// The road's 0x5a is only 38 below 0x80 and passes too, so this check says nothing on the road.
// The crate stands off it, at row 120 against the road's rows 170 to 310.
bool IsGrey(const uint8_t* p) {
  return std::abs(p[0] - 0x80) < 40 && std::abs(p[1] - 0x80) < 40 && std::abs(p[2] - 0x80) < 40 &&
         std::abs(p[0] - p[2]) < 8;
}

TEST_F(HostScene, InstancesOfADeletedModelShowTheDefaultBoxAndItGoesOnce) {
  TZqHostProject& project = *host->Project();
  TZqHostWorld& world = project.World();
  TZqHostThreeDeeModel* blue = world.Models().at(1);
  TZqHostThreeDeeModel* red = world.Models().at(0);
  TZqHostModelInstance* crate = world.ModelInstances().at(0);
  TZqHostCar* ego = world.Cars().at(0);
  ego->SetTrailerModel(blue);
  std::vector<std::string> seen;
  // A suffix appears if blue is still listed or the crate still has its model when the event
  // comes, so a bare "82 Blue" proves that both were undone first.
  HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [&](IZqObject* o) {
    auto* model = Supports<IZqModelResource>(o);
    const bool listed = std::find(world.Models().begin(), world.Models().end(), blue) != world.Models().end();
    seen.push_back("82 " + (model ? model->GetName() : std::string("?")) + (listed ? " listed" : "") +
                   (crate->GetResource() ? " shown" : ""));
  });
  project.DeleteThreeDeeModel(blue);
  project.DeleteThreeDeeModel(blue);  // gone already: nothing
  EXPECT_EQ(seen, std::vector<std::string>{"82 Blue"});
  EXPECT_EQ(crate->GetResource(), nullptr);
  EXPECT_EQ(hidden->GetResource(), nullptr);
  EXPECT_EQ(ego->GetTrailerModel(), nullptr);
  EXPECT_EQ(ego->GetModel(), static_cast<IZqThreeDeeStudio*>(red));
  // It stays callable and changes nothing.
  blue->SetName("Renamed");
  EXPECT_EQ(blue->GetName(), "Blue");
  EXPECT_THROW(crate->SetModelResource(blue), EZqError);

  // Where the 2 m blue crate stood, the 1 m grey default box.
  const TZqGLPixels png = Plan();
  // The box covers 20 pixels each way round (520, 120); pixel (504, 104) lies within the former
  // crate but outside the box.
  EXPECT_TRUE(Inside(png, 510, 529, 110, 129, IsGrey));
  EXPECT_FALSE(IsBlue(png.At(504, 104)));
  EXPECT_FALSE(IsGrey(png.At(504, 104)));

  project.DeleteThreeDeeModel(red);  // cars too, the driven one's model included
  EXPECT_EQ(ego->GetModel(), nullptr);
  EXPECT_EQ(ego->GetResource(), nullptr);
  EXPECT_EQ(seen.back(), "82 Red");
  // Nothing is compared here: the step and the painting just have to get through with cars that
  // have no model.
  world.Step(0.1);
  Plan();
  // The handler refers to locals of this test while the host outlives them, so it has to go before
  // the test returns.
  UnhookEvent(&host.Host(), ZqEvent::ObjectRemoved, this);

  // Saved, they reopen showing none, no stand-in model made for them.
  const std::string file = host.Folder().File("left.tvp");
  host->SaveProject(file);
  const std::string listed = project.DescribeWorld();
  host->OpenProject(file);
  EXPECT_EQ(host->Project()->DescribeWorld(), listed);
  TZqHostWorld& reopened = *ZqMust(host->World());
  EXPECT_TRUE(reopened.Models().empty());
  EXPECT_EQ(reopened.Cars().at(0)->GetResource(), nullptr);
}

}  // namespace
