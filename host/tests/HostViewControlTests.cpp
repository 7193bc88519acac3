// The 3D view as a window control in the main window: panels parented into
// it, the window's rectangles and the pointer, views on a plug-in's form;
// the follow camera and its distance; visual options; the selection; roads
// standing on the terrain and drawn only where the view shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "CustomObjects.h"
#include "HostProject.h"
#include "SceneDrawing.h"
#include "Terrain.h"
#include "TestHost.h"
#include "Tour.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Graphics.h"
#include "Vcl/StdCtrls.h"
#include "World.h"
#include "ZqHostView.h"
#include "ZqPluginCore/ZqViewOptions.h"

namespace {

// Builds a complete test host for each test and checks its 3D view as a control: who gets the
// mouse and keys, where the camera stands, what a click selects and what is drawn. The fixture
// opens a project and keeps the main form's view; a test then changes the world or the camera,
// sends simulated input or a tour script, and reads back events, selection, log text or pixels. A
// scene point is projected with the camera as it stands, so the camera must be set before a click
// is aimed.
constexpr double kPi = std::numbers::pi;

// GoogleTest makes a new fixture object for each test, so host, project and hooks start fresh. The
// aliases further down reuse this class under other suite names, so a change here reaches those
// suites too.
class HostViewTest : public ::testing::Test {
 protected:
  // The view is fetched once, after the project exists; the tests count on it staying the main
  // form's view for their whole run.
  void SetUp() override {
    host->NewProject("view");
    view = host->MainForm().GetOpenGLControl();
  }
  // Handlers are hooked with the fixture as their owner, so this one call drops them while the
  // host member still exists.
  void TearDown() override { UnhookEvents(&host.Host(), this); }

  TZqHostWorld& World() { return *ZqMust(host->World()); }
  // Each call makes a new tour, so nothing carries over between calls except what the host itself
  // keeps. The log length is taken before the run, and the result holds just the text this script
  // added.
  std::string Tour(const std::string& script) {
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream in(script);
    const size_t from = host.LogText().size();
    EXPECT_EQ(tour.Run(in, "view.tour"), 0) << host.LogText().substr(from);
    return host.LogText().substr(from);
  }
  // The eye stands 0.01 m off in z, so the line of sight does not run exactly along the y axis.
  // Looking straight along an up vector leaves a camera no way to tell how the picture is turned.
  void LookDownAt(TZqOpenGL* gl, double x, double z, double height) {
    gl->GetCamera()->GetViewPoint()->Set(static_cast<float>(x), 0, static_cast<float>(z));
    gl->GetCamera()->GetEyePoint()->Set(static_cast<float>(x), static_cast<float>(height), static_cast<float>(z + 0.01));
  }
  // Cuts the projected position down to whole pixels. A failed ASSERT leaves just this helper,
  // with px and py unchanged, and the calling test goes on. The function returns void because
  // ASSERT needs that.
  void PixelOf(double x, double y, double z, int& px, int& py) {
    double wx = 0, wy = 0, depth = 0;
    ASSERT_TRUE(view->ProjectToWindow(x, y, z, wx, wy, depth));
    px = static_cast<int>(wx);
    py = static_cast<int>(wy);
  }

  TZqTestHost host;
  // Not owned: the control belongs to the host's main form.
  TZqOpenGL* view = nullptr;
};

// ---------------------------------------------------------------- control

using HostViewControl = HostViewTest;

TEST_F(HostViewControl, APanelDockedAtTheFootTakesTheMouseInItsRectangleAndTheRestStaysTheView) {
  EXPECT_EQ(view, host->MainForm().GetOpenGL());
  EXPECT_EQ(view->GetParent(), host->MainForm().GetMainWindow());
  EXPECT_EQ(view->GetClientRect(), Bounds(0, 0, 640, 480));
  Owned<TPanel> panel = Create<TPanel>(nullptr);
  panel->SetParent(view);
  // Bottom alignment keeps the height and takes the width from the parent, so in a 640 by 480 view
  // the panel's top lies at 480 - 40 = 440.
  panel->SetHeight(40);
  panel->SetAlign(alBottom);
  EXPECT_EQ(panel->GetBoundsRect(), Bounds(0, 440, 640, 40));

  std::vector<std::string> heard;
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    heard.push_back("panel down " + std::to_string(x) + " " + std::to_string(y));
  };
  panel->OnClick = [&](TObject*) { heard.push_back("panel click"); };
  HookEvent<ZqEvent::MouseUp3D>(&host.Host(), this, [&](TObject* sender, TMouseButton, TShiftState, int x, int y) {
    heard.push_back("35 at " + std::to_string(x) + " " + std::to_string(y) + (sender == view ? " from the view" : ""));
  });
  // The panel hears positions relative to its own corner: 460 - 440 = 20. The exact list below
  // also shows that the view's mouse event stays silent for this click.
  host->ViewInput().Click(320, 460);
  EXPECT_EQ(heard, (std::vector<std::string>{"panel down 320 20", "panel click"}));
  heard.clear();
  host->ViewInput().Click(320, 200);
  EXPECT_EQ(heard, (std::vector<std::string>{"35 at 320 200 from the view"}));

  // A hidden panel leaves its rectangle to the view.
  heard.clear();
  panel->Hide();
  host->ViewInput().Click(320, 460);
  EXPECT_EQ(heard, (std::vector<std::string>{"35 at 320 460 from the view"}));
}

// The same kind of key press is sent twice, before and after the edit takes the focus. Because the
// whole list is compared, F9 arriving at the plug-in event as well as at the edit would fail the
// test.
TEST_F(HostViewControl, KeysGoToThePanelControlWithTheFocusElseToThePlugins) {
  Owned<TPanel> panel = Create<TPanel>(nullptr);
  panel->SetParent(view);
  panel->SetAlign(alBottom);
  TEdit* edit = CreateControl<TEdit>(panel.get(), panel.get(), "SpeedEdit", 4, 4, 60, 20);
  std::vector<std::string> heard;
  edit->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { heard.push_back("edit " + std::to_string(key)); };
  HookEvent<ZqEvent::KeyDown>(&host.Host(), this, [&](TObject*, uint16_t& key, TShiftState) {
    heard.push_back("32 " + std::to_string(key));
  });
  host->ViewInput().PressKey(VK_F8);
  edit->SetFocus();
  host->ViewInput().PressKey(VK_F9);
  EXPECT_EQ(heard, (std::vector<std::string>{"32 " + std::to_string(VK_F8), "edit " + std::to_string(VK_F9)}));
}

TEST_F(HostViewControl, TheWindowsRectanglesAndThePointerOnTheScreen) {
  IZqMainForm& form = host->MainForm();
  TCustomForm* window = ZqMust(form.GetMainWindow());
  EXPECT_TRUE(window->GetVisible());
  Owned<TForm> other = Create<TForm>(nullptr);
  // Showing a second form makes it the active one, so the focus call after it has something to
  // change; without it the last check could pass on a window that was active all along.
  other->Show();
  EXPECT_EQ(Screen->GetActiveForm(), other.get());
  window->SetFocus();
  EXPECT_EQ(Screen->GetActiveForm(), window);
  const TRect outer = form.GetBoundsRect(), inner = form.GetWindow();
  EXPECT_GT(outer.Width(), 0);
  EXPECT_TRUE(inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
              inner.Bottom <= outer.Bottom);
  // The view lies inside the window's client area.
  const TPoint corner = view->ClientToScreen({0, 0});
  EXPECT_TRUE(corner.X >= inner.Left && corner.Y >= inner.Top);
  EXPECT_TRUE(corner.X + 640 <= inner.Right && corner.Y + 480 <= inner.Bottom);
  // The last point lies outside the view on both axes. It must come back unchanged too, so the
  // conversion may shift a point but not clamp it to the client area.
  for (TPoint p : {TPoint{0, 0}, TPoint{10, 20}, TPoint{639, 479}, TPoint{-5, 700}})
    EXPECT_EQ(view->ScreenToClient(view->ClientToScreen(p)), p);

  // The expected text stops before the screen numbers, since these depend on where the window
  // stands. The next check covers them by converting the cursor position back.
  EXPECT_NE(Tour("mouse 10 20\n").find("mouse at 10 20 (screen "), std::string::npos);
  EXPECT_EQ(view->ScreenToClient(Mouse->GetCursorPos()), (TPoint{10, 20}));
  // The pointer follows the view's mouse.
  host->ViewInput().Hover(300, 100);
  EXPECT_EQ(view->ScreenToClient(Mouse->GetCursorPos()), (TPoint{300, 100}));
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // Execute throws on a line it cannot take, while Run gives back a result that is 0 on success.
  // One argument too few and one too many are both refused.
  EXPECT_THROW(tour.Execute("mouse 10"), EZqError);
  EXPECT_THROW(tour.Execute("mouse 10 20 30"), EZqError);
}

// The form is not shown and nothing is painted before the dump, so DumpToBitmap has to render the
// scene by itself.
TEST_F(HostViewControl, AViewOnAPluginsFormDumpsTheSceneBeforeAnyPaint) {
  host->Scene().Road();  // 1000 m along +x from the origin
  Owned<TForm> form = Create<TForm>(nullptr);
  TZqOpenGL* own = CreateControl<TZqOpenGL>(form.get(), form.get(), "Preview", 8, 8, 200, 150);
  LookDownAt(own, 50, 0, 30);
  Owned<TBitmap> bitmap = Create<TBitmap>();
  own->DumpToBitmap(*bitmap);
  ASSERT_EQ(bitmap->GetWidth(), 200);
  ASSERT_EQ(bitmap->GetHeight(), 150);
  // The road's grey, lit: equal channels.
  const TRGBA road = bitmap->GetPixel(100, 75);
  EXPECT_EQ(road.R, road.G);
  EXPECT_EQ(road.G, road.B);
  // An unpainted black bitmap would also have equal channels, so the brightness check is what
  // shows that something was drawn.
  EXPECT_GT(road.R, 40);
  // It paints again when it changed, at the host's next paint.
  TZqHostView* back = ZqMust(dynamic_cast<TZqHostView*>(own->GetBackEnd()));
  const int paints = back->GetPaintCount();
  own->Changed();
  host->PaintViews();
  EXPECT_EQ(back->GetPaintCount(), paints + 1);
  // A second paint without a change must not raise the count: the view is drawn again on demand,
  // not at each host paint.
  host->PaintViews();
  EXPECT_EQ(back->GetPaintCount(), paints + 1);
}

// ---------------------------------------------------------------- camera

using HostViewCamera = HostViewTest;

TEST_F(HostViewCamera, AFollowedCarHasTheEyeBehindItUntilFollowingStops) {
  IZqMainForm& form = host->MainForm();
  EXPECT_EQ(form.GetCameraDistance(), 10);
  // Heading pi / 2 faces along +x, so the place 10 m behind a car at x = 20 is x = 10. The eye is
  // expected 2 m up, at the car's own z.
  TZqHostCar* car = World().CreateCar(World().AddModel("Sedan"), {20, 0, 1.75}, kPi / 2);
  form.SetFollowInstance(car);
  EXPECT_EQ(form.GetFollowInstance(), static_cast<IZqObject*>(car));
  EXPECT_EQ(form.GetFollowedObject(), static_cast<IZqObject*>(car));
  form.SetCameraDistance(10);
  // The camera is read after a paint, so the test does not depend on which of the calls before it
  // moves the eye.
  host->View3D().Paint();
  const GLPointClass& eye = view->GetCamera()->EyePoint();
  const GLPointClass& at = view->GetCamera()->ViewPoint();
  EXPECT_NEAR(eye.X(), 10, 1e-4);
  EXPECT_NEAR(eye.Y(), 2, 1e-4);
  EXPECT_NEAR(eye.Z(), 1.75, 1e-4);
  EXPECT_NEAR(at.X(), 20, 1e-4);
  EXPECT_NEAR(at.Y(), 0, 1e-4);
  EXPECT_NEAR(at.Z(), 1.75, 1e-4);

  form.SetFollowing(false);
  // The car moves after following has stopped. If the paint still followed, the view point would
  // go to x = 60 and the eye to another place; both must stay at the old 20 and 10.
  car->SetPosition({60, 0, 30});
  host->View3D().Paint();
  EXPECT_NEAR(view->GetCamera()->EyePoint().X(), 10, 1e-4);
  EXPECT_NEAR(view->GetCamera()->ViewPoint().X(), 20, 1e-4);

  EXPECT_TRUE(car->IsMovable());
  // Through a reference: a pointer cast checks for null, which GCC then warns about.
  IZqModelInstance& carInstance = *car;
  EXPECT_NE(Supports<IZqCameraTarget>(&carInstance), nullptr);
  // The counterpart of the car: an instance that cannot move does not offer the camera target
  // interface either, so IsMovable and Supports have to agree.
  TZqHostModelInstance* crate = World().AddModelInstance(World().AddModel("Crate", 0), {0, 0, 0});
  EXPECT_FALSE(crate->IsMovable());
  IZqModelInstance& crateInstance = *crate;
  EXPECT_EQ(Supports<IZqCameraTarget>(&crateInstance), nullptr);
}

TEST_F(HostViewCamera, TheDistanceMovesTheEyeAlongItsLineOfSightAndTheStatesAreKept) {
  IZqMainForm& form = host->MainForm();
  view->GetCamera()->GetViewPoint()->Set(1, 0, 0);
  // The eye is (0, 3, 4) away from the view point, a length of 5. Distance 10 doubles that offset
  // to (0, 6, 8) and leaves the view point where it is, which puts the eye at (1, 6, 8).
  view->GetCamera()->GetEyePoint()->Set(1, 3, 4);
  form.SetCameraDistance(10);
  EXPECT_EQ(form.GetCameraDistance(), 10);
  EXPECT_NEAR(view->GetCamera()->EyePoint().X(), 1, 1e-5);
  EXPECT_NEAR(view->GetCamera()->EyePoint().Y(), 6, 1e-5);
  EXPECT_NEAR(view->GetCamera()->EyePoint().Z(), 8, 1e-5);
  // Bad distances are ignored without an exception, and both the stored distance and the eye keep
  // their values. NaN has its own case because it compares false with everything, so a plain test
  // for less than zero would let it through.
  for (double bad : {-1.0, std::nan("")}) {
    form.SetCameraDistance(bad);
    EXPECT_EQ(form.GetCameraDistance(), 10);
    EXPECT_NEAR(view->GetCamera()->EyePoint().Y(), 6, 1e-5);
  }
  EXPECT_EQ(form.GetViewState(), 0);
  form.SetViewState(1);
  EXPECT_EQ(form.GetViewState(), 1);
  form.SetViewFlag(true);
  EXPECT_TRUE(form.GetViewFlag());
  IZqNavigationOptions* navigation = ZqMust(host->GetNavigationOptions());
  EXPECT_EQ(navigation->GetNavigationMode(), 0);
  navigation->SetNavigationMode(3);
  EXPECT_EQ(navigation->GetNavigationMode(), 3);
}

// ---------------------------------------------------------------- options

using HostVisualOptions = HostViewTest;

TEST_F(HostVisualOptions, OptionsStartOffAndTheTourSetsThemAndTheFog) {
  IZqVisualOptionsRoot* options = ZqMust(host->GetVisualOptions());
  for (int n : {25, 26, 54, 70}) EXPECT_FALSE(options->GetOption(n)) << n;
  EXPECT_EQ(options->GetFogType(), ZQ_FOG_NONE);
  // Option 54 is switched on and off again in one script, so its final state shows that "off"
  // works and not just that the option started off.
  const std::string out = Tour("visual 25 on\nvisual 54 on\nvisual 54 off\nvisual fog 1\n");
  EXPECT_NE(out.find("visual option 25 on\n"), std::string::npos) << out;
  EXPECT_NE(out.find("visual option 54 off\n"), std::string::npos) << out;
  EXPECT_NE(out.find("visual fog 1\n"), std::string::npos) << out;
  EXPECT_TRUE(options->GetOption(25));
  EXPECT_FALSE(options->GetOption(54));
  EXPECT_EQ(options->GetFogType(), 1);
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // Each line breaks one rule: a missing state, a word other than on or off, a negative number, a
  // fog type out of range, and a word too many.
  for (const char* bad : {"visual 25", "visual 25 maybe", "visual -1 on", "visual fog 3", "visual 25 on now"})
    EXPECT_THROW(tour.Execute(bad), EZqError) << bad;
  // The setter itself checks the range, not just the tour command, and a refused value leaves fog
  // type 1 in place.
  EXPECT_THROW(options->SetFogType(-1), EZqError);
  EXPECT_EQ(options->GetFogType(), 1);
}

// ---------------------------------------------------------------- selection

using HostSelection = HostViewTest;

TEST_F(HostSelection, AStillClickSelectsACarOrACustomObjectsHandleAndTheSelectionGoesWithItsObject) {
  IZqMainForm& form = host->MainForm();
  Tour("terrain 41 41 5 0\n");  // ground under the cursor
  view->GetCamera()->GetEyePoint()->Set(0, 20, 40);
  view->GetCamera()->GetViewPoint()->Set(0, 0, 0);
  TZqHostCar* car = World().CreateCar(World().AddModel("Sedan"), {0, 0, 0}, 0);
  car->SetName("Red");
  EXPECT_EQ(form.GetSelectedObject(), nullptr);
  int x = 0, y = 0;
  PixelOf(0, 0, 0, x, y);
  host->ViewInput().Click(x, y);
  EXPECT_EQ(form.GetSelectedInstance(), static_cast<IZqModelInstance*>(car));
  EXPECT_EQ(form.GetSelectedObject(), static_cast<IZqPositionedObject*>(car));
  // Another tour reads the same selection.
  EXPECT_NE(Tour("view3d selection\n").find("selection: Red\n"), std::string::npos);

  IZqCustomObjectInstance* lot =
      ZqMust(host->Project())->CustomObjects().Create("Lot", {8, 0, 8}, {0, 0, 0}, false);
  lot->SetName("Lot");
  lot->SetVisible(true);
  lot->SetRadius(2);
  int clicks = 0;
  // The comparison adds 1 just when the handler is given this very object, so a call for another
  // object would not be counted.
  lot->SetOnClick([&](IZqCustomObjectInstance* clicked, int32_t) { clicks += clicked == lot; });
  host->View3D().Paint();  // what the user sees under the cursor
  // Half a metre beside the centre but well within the radius of 2: the handle is hit as an area,
  // not as a single point.
  PixelOf(8.5, 0, 8, x, y);
  host->ViewInput().Click(x, y);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.GetSelectedObject(), Supports<IZqPositionedObject>(lot));
  // A custom object is not a model instance. Selecting it must therefore clear the instance answer
  // while GetSelectedObject returns the object.
  EXPECT_EQ(form.GetSelectedInstance(), nullptr);
  EXPECT_EQ(host->ViewInput().LastSelection(), "selected custom object Lot");

  // A handle as large as the eye's distance is not picked.
  lot->SetRadius(100);
  PixelOf(8, 0, 8, x, y);
  host->ViewInput().Click(x, y);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.GetSelectedObject(), nullptr);

  PixelOf(0, 0, 0, x, y);
  host->ViewInput().Click(x, y);
  ASSERT_EQ(form.GetSelectedInstance(), static_cast<IZqModelInstance*>(car));
  // The car was selected again just before, so this removes the selected object. Both answers must
  // turn null and not keep a pointer to something that has left the world.
  World().Remove(car);
  EXPECT_EQ(form.GetSelectedInstance(), nullptr);
  EXPECT_EQ(form.GetSelectedObject(), nullptr);
}

// ---------------------------------------------------------------- roads

using HostRoadsOnTerrain = HostViewTest;

TEST_F(HostRoadsOnTerrain, RoadsAndIntersectionsStandOnTheTerrainAndRankAboveIt) {
  // 41 nodes 5 m apart span 200 m, at a height of 2. The road and the crossing are given y = 0, so
  // each 2 read back below comes from the terrain.
  Tour("terrain 41 41 5 2\n");
  TZqHostRoad* road = World().AddRoad("Main", {0, 0, 100}, kPi / 2, {{200, 0}}, 2, 3.5);
  World().AddIntersection("Cross", {150, 0, 100}, 10);
  TZqHostCar* car = World().AddTrafficVehicle(World().AddModel("Sedan"), *road->Lane(1), 50, 0);
  EXPECT_NEAR(car->GetPosition().y, 2, 1e-9);
  EXPECT_NEAR(road->GetHeightAtDistance(50), 2, 1e-9);
  EXPECT_NEAR(road->GetPositionAtDistance(50, 1).y, 2, 1e-9);

  IZqProjectForRoad* project = host->GetProject();
  struct Case {
    double x, z;
    int kind;
  };
  // The first point is on the centre line, the second 1 m from the crossing's centre where the
  // road runs too, the third 50 m off the road. All three surfaces are 2 high, so rank and not
  // height decides the best kind.
  for (const Case& c : {Case{50, 100, ZqGround::Road}, Case{150, 101, ZqGround::Intersection},
                        Case{50, 150, ZqGround::Terrain}}) {
    HeightResultType best;
    HeightResultArrayType all;
    ASSERT_TRUE(project->GetGroundHeights(best, all, {c.x, 10, c.z}, 10, false, 0.5, 0.001, ZqGround::AllKinds, false));
    EXPECT_EQ(best.Kind, c.kind) << c.x << " " << c.z;
    EXPECT_NEAR(best.Height, 2, 1e-9);
  }

  // The plan view shows the road's grey where the road is, over the terrain.
  TZqOpenGL* plan = host->PlanView().GetOpenGL();
  plan->GetCamera()->GetViewPoint()->Set(100, 0, 100);  // away from the car
  // At 0.1 m a pixel, 10 pixels from the middle are 1 m and 60 are 6 m. The middle of the 640 by
  // 480 picture shows the view point (100, 0, 100), on the centre line.
  plan->SetPlanScale(0.1);
  host->PlanView().Paint();
  const TZqGLPixels pixels = host->PlanView().ReadPixels();
  const uint8_t* p = pixels.At(320, 240 + 10);  // 1 m right of the centre line
  // Packs the three channels into one number, so a single comparison covers the exact colour:
  // 0x5a, or 90, in each.
  EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], 0x5a5a5a);
  const uint8_t* beside = pixels.At(320, 240 + 60);  // 6 m away: the terrain
  EXPECT_NE((beside[0] << 16) | (beside[1] << 8) | beside[2], 0x5a5a5a);
}

TEST_F(HostRoadsOnTerrain, OnlyTheRoadPiecesTheViewShowsAreSent) {
  // Rebuilds road 1 with the given length, looks down at x = 500 from 20 m and returns the count
  // of the last paint. The road must exist before the first call.
  auto piecesSent = [&](double length) {
    World().ReplaceRoad(1, {}, kPi / 2, {{length, 0}}, 2, 3.5);
    LookDownAt(view, 500, 0, 20);
    host->View3D().Paint();
    return ZqLastRoadPiecesSent();
  };
  host->Scene().Road();
  const int short_ = piecesSent(1000);
  const int long_ = piecesSent(100000);
  // Guards the comparison below: two counts of zero would also be equal, although nothing had been
  // drawn.
  EXPECT_GT(short_, 0);
  EXPECT_LT(short_, 10);
  EXPECT_EQ(long_, short_);
  // Seen from far above, the long road sends only what the view holds.
  view->GetCamera()->GetEyePoint()->Set(500, 2000, 0.01f);
  host->View3D().Paint();
  EXPECT_LT(ZqLastRoadPiecesSent(), 1000);
}

}  // namespace
