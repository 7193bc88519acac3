// Bayplanner's plug-in object in the stand-in host: its handlers and menu,
// placing lots from the detail tool, the lot objects' callbacks, the
// selection box, the model tool, saving and reopening, and unloading.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include <gtest/gtest.h>

#include "BayplannerMain.h"
#include "PLFrameReceiveModel.h"
#include "ParkingTestDrawings.h"
#include "RecordingHost.h"
#include "TestHost.h"
#include "Tour.h"
#include "Vcl/ComCtrls.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginControls/ZqTabSheet.h"

namespace {

// A 3 m wide, 12 m deep lot with a 4 m outline and 0.5 m stops.
Owned<ParkingLotClass> SmallLot(const std::string& aName) {
  // The drawing's lengths are in thousandths of a metre: 3000 by 12000 gives the 3 by 12 extent
  // that the handle test measures.
  Owned<ParkingLotClass> lot = LotFromBody(ElementXml("outline", 0, RectangleNodes(0, 0, 3000, 12000)));
  lot->SetName(aName);
  lot->SetElementThickness(pekOutline, 4);
  lot->SetElementThickness(pekStop, 0.5);
  return lot;
}

// Gives each test a host with an open project and a plug-in made after it. The tests fill
// plugin->parkings themselves and then place lots through OpenParkingPage and Put.
class BayplannerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("bay");
    plugin = Create<TZqBayplanner>();
  }
  // The plug-in goes while the host and its project are still there, since its destructor saves
  // into the project.
  void TearDown() override { plugin.reset(); }

  TZqHostProject& Project() { return *ZqMust(host->Project()); }
  // The detail tool open on the "Parking Lot" page with the plug-in's lots.
  void OpenParkingPage() {
    TZqHostDetailTool* tool = host->OpenDetailTool();
    // Opening the tool is not enough: the host's own page is in front at first, and placing is
    // refused until this page is active.
    tool->PageControl->SetActivePage(ZqMust(plugin->TabSheetReceiveModel()));
  }
  // Raises the event that the host sends for a put model. `placed` starts false, so the result
  // tells whether the plug-in took the point.
  bool Put(double x, double z) {
    bool placed = false;
    RaiseEvent<ZqEvent::DefaultModelPut>(&host.Host(), x, z, placed);
    return placed;
  }
  // The index is the position in the project's list, so deleting an object moves the later ones
  // down by one.
  TZqHostCustomObjectInstance& Object(int index) { return *ZqMust(Project().CustomObjects().Get(index)); }
  IZqCustomObjectInstance* Lot(int index) { return &static_cast<IZqCustomObjectInstance&>(Object(index)); }
  std::string Data(int index, const char* key) { return Object(index).GetPluginData(BAYPLANNER_DATA_ID, key); }

  // Declared before the plug-in, so it is also destroyed after it.
  TZqTestHost host;
  Owned<TZqBayplanner> plugin;
};

}  // namespace

using BayplannerHost = BayplannerHostTest;

TEST(BayplannerHostEvents, HandlersComeInTheirOrderAndTheMenuFollowsEvent209) {
  std::ostringstream log;
  TZqRecordingHost host(log);
  host.NewProject("p");
  {
    // The inner scope ends the plug-in while the recording host lives on, so that its removals can
    // be checked below.
    auto plugin = Create<TZqBayplanner>();
    // Compared as a whole sequence, so a handler added in another place fails the test as much as
    // a missing one.
    EXPECT_EQ(host.added, (std::vector<PluginEventType>{90, 91, 93, 95, 96, 92, 166, 73, 75, 79, 209}));
    const auto& items = host.MainForm().MenuItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "MenuParkingLot");
    EXPECT_EQ(items[0].caption, "Load Parking Lot");
    EXPECT_TRUE(items[0].enabled);
    RaiseEvent<ZqEvent::AbleMenus>(&host, false);
    EXPECT_FALSE(host.MainForm().MenuItems()[0].enabled);
    RaiseEvent<ZqEvent::AbleMenus>(&host, true);
    EXPECT_TRUE(host.MainForm().MenuItems()[0].enabled);
  }
  // Handlers are removed in the order in which they were added, not in reverse.
  EXPECT_EQ(host.removed, host.added);
  EXPECT_TRUE(host.MainForm().MenuItems().empty());
  for (PluginEventType e : {90, 91, 92, 166, 209}) EXPECT_TRUE(host.GetEventHandlers(e).empty()) << int(e);
}

TEST_F(BayplannerHost, PlacingNeedsTheParkingLotPageInFrontAndALotChosen) {
  // Each refusal has its own cause: no tool, then another page in front, then an empty list of
  // lots. The count of 0 further down confirms that none of them left an object behind.
  EXPECT_FALSE(Put(1, 1));  // no detail tool
  TZqHostDetailTool* tool = host->OpenDetailTool();
  ASSERT_NE(plugin->TabSheetReceiveModel(), nullptr);
  EXPECT_EQ(plugin->TabSheetReceiveModel()->GetCaption(), "Parking Lot");
  EXPECT_EQ(plugin->TabSheetReceiveModel()->GetPageControl(), tool->PageControl);
  EXPECT_FALSE(Put(1, 1));  // the host's own page is in front
  tool->PageControl->SetActivePage(plugin->TabSheetReceiveModel());
  EXPECT_FALSE(Put(1, 1));  // no lot to choose
  EXPECT_FALSE(plugin->FrameReceiveModelSheet()->ComboBoxParkingLot->GetEnabled());
  host->CloseDetailTool();
  EXPECT_EQ(plugin->TabSheetReceiveModel(), nullptr);
  EXPECT_EQ(plugin->FrameReceiveModelSheet(), nullptr);
  EXPECT_EQ(Project().GetCustomObjectCount(), 0);

  // Added while the tool is closed; opening the page then offers this lot and makes it the current
  // one without a user's choice.
  plugin->parkings.push_back(SmallLot("Visitors"));
  OpenParkingPage();
  EXPECT_EQ(plugin->FrameReceiveModelSheet()->GetCurrentParkingLot(), plugin->parkings[0].get());
  ASSERT_TRUE(Put(10, 20));
  ASSERT_EQ(Project().GetCustomObjectCount(), 1);
  TZqHostCustomObjectInstance& first = Object(0);
  EXPECT_EQ(first.GetClassName(), "parkinglot_receivingface");
  EXPECT_EQ(first.GetName(), "Visitors At (10.00, 20.00)");
  EXPECT_TRUE(first.GetVisible());
  EXPECT_TRUE(first.KeepWithProject());
  // The two numbers put are x and z; the lot stands at height 0.
  EXPECT_EQ(first.GetPosition(), (TPoint3S{10, 0, 20}));
  EXPECT_EQ(Data(0, "target"), "parkinglot");
  EXPECT_EQ(Data(0, "NUMBER"), "1");
  EXPECT_EQ(Data(0, "PARKINGID"), plugin->parkings[0]->GetGuid().ToString());
  EXPECT_EQ(Data(0, "PARKING_COBJECTINSID"), first.GetGUID().ToString());
  ASSERT_EQ(plugin->parkingInstances.size(), 1u);
  EXPECT_EQ(plugin->parkingInstances[0]->parking->GetCObjectInsId(), first.GetGUID());

  ASSERT_TRUE(Put(30, 20));
  EXPECT_EQ(Data(1, "NUMBER"), "2");
  Project().DeleteCustomObjectInstance(Lot(0));
  EXPECT_EQ(plugin->parkingInstances.size(), 1u);
  ASSERT_TRUE(Put(50, 20));
  // The number is the count of lots plus one. After the first of two lots is deleted one is left,
  // so the next gets 2 again, and the number does not identify a lot. Index 1 is the new lot, as
  // the older one moved to index 0.
  EXPECT_EQ(Data(1, "NUMBER"), "2");
  EXPECT_EQ(plugin->parkingInstances.size(), 2u);
}

TEST_F(BayplannerHost, AGroundClickWithTheDetailToolShownPlacesTheChosenLot) {
  plugin->parkings.push_back(SmallLot("Staff"));
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("terrain 41 41 5 0");
  TZqOpenGL* view = host->MainForm().GetOpenGLControl();
  view->GetCamera()->GetEyePoint()->Set(0, 30, 40);
  view->GetCamera()->GetViewPoint()->Set(0, 0, 0);
  // Painting sets up the view's matrices, which the projection below depends on.
  host->View3D().Paint();
  double wx = 0, wy = 0, depth = 0;
  // Finds the pixel of the ground point (2, 0, 3), so that the click can be checked against a
  // known place.
  ASSERT_TRUE(view->ProjectToWindow(2, 0, 3, wx, wy, depth));
  host->ViewInput().Click(static_cast<int>(wx), static_cast<int>(wy));
  // The same click is made twice; only the open parking page makes the difference between
  // selecting and placing.
  EXPECT_EQ(Project().GetCustomObjectCount(), 0);  // no detail tool: a plain selection
  OpenParkingPage();
  host->ViewInput().Click(static_cast<int>(wx), static_cast<int>(wy));
  ASSERT_EQ(Project().GetCustomObjectCount(), 1);
  EXPECT_EQ(host->ViewInput().LastSelection(), "model put");
  // The click is cut to whole pixels and projected back onto the terrain, hence the wide
  // tolerance.
  EXPECT_NEAR(Object(0).GetPosition().x, 2, 0.3);
  EXPECT_NEAR(Object(0).GetPosition().z, 3, 0.3);
}

TEST_F(BayplannerHost, Event166SetsTheAskedCallbacksAndAlwaysDestroyAndExport) {
  IZqCustomObjectInstance* lot = Project().CreateCustomObjectInstance("parkinglot_receivingface", {}, {}, true);
  // This entry marks the object as a lot; the marker below has none and is left alone even though
  // all four flags are set for it.
  Supports<IZqPersistentObject>(lot)->SetPluginData(BAYPLANNER_DATA_ID, "target", "parkinglot");
  IZqCustomObjectInstance* other = Project().CreateCustomObjectInstance("marker", {}, {}, true);
  // The flags stand for click, draw, resize and edit, in that order, as the expectations below
  // show.
  RaiseEvent<ZqEvent::CustomObjectClickDraw>(&host.Host(), lot, false, true, false, true);
  RaiseEvent<ZqEvent::CustomObjectClickDraw>(&host.Host(), other, true, true, true, true);
  EXPECT_FALSE(Object(0).HasOnClick());
  EXPECT_TRUE(Object(0).HasOnDraw());
  EXPECT_FALSE(Object(0).HasOnResize());
  EXPECT_TRUE(Object(0).HasOnEdit());
  // Export and destroy have no flag in the event and are set for a lot in any case.
  EXPECT_TRUE(Object(0).HasOnExport());
  EXPECT_EQ(Object(0).DestroyHandlerCount(), 1);
  EXPECT_FALSE(Object(1).HasOnDraw());
  EXPECT_EQ(Object(1).DestroyHandlerCount(), 0);
  // A lot object with no record draws nothing and exports nothing.
  EXPECT_TRUE(Object(0).ExportGeometricalData().Objects.empty());
}

TEST_F(BayplannerHost, DeletingALotThatWasNeverLinkedRemovesNoRecordAndForgetsTheClickedObject) {
  plugin->parkings.push_back(SmallLot("Visitors"));
  OpenParkingPage();
  ASSERT_TRUE(Put(0, 0));
  // Made directly in the project and not through Put, so it is marked as a lot but has no entry in
  // parkingInstances.
  IZqCustomObjectInstance* stray = Project().CreateCustomObjectInstance("parkinglot_receivingface", {}, {}, true);
  Supports<IZqPersistentObject>(stray)->SetPluginData(BAYPLANNER_DATA_ID, "target", "parkinglot");
  RaiseEvent<ZqEvent::CustomObjectClickDraw>(&host.Host(), stray, true, true, true, true);
  Object(0).Click();
  EXPECT_EQ(plugin->ClickedObject(), Lot(0));
  host->CloseModelTool(true);  // cancelled: the lot stays remembered
  EXPECT_EQ(plugin->ClickedObject(), Lot(0));
  int removed = 0;
  // Counts a removal only if the clicked object is already forgotten at that moment. A final count
  // of 1 therefore proves the order as well as the event.
  HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [&](IZqObject*) {
    // The object is still there while the host tells of it.
    removed += plugin->ClickedObject() == nullptr;
  });
  Project().DeleteCustomObjectInstance(stray);
  // The handler refers to the local counter, so it must be gone before the test returns.
  UnhookEvents(&host.Host(), this);
  EXPECT_EQ(removed, 1);
  // The placed lot keeps its record, but the clicked object is forgotten although it was the stray
  // that was deleted.
  EXPECT_EQ(plugin->parkingInstances.size(), 1u);
  EXPECT_EQ(plugin->ClickedObject(), nullptr);
}

TEST_F(BayplannerHost, TheHandleOfALotIsItsBoundingSphereAboutItsCentre) {
  plugin->parkings.push_back(SmallLot("Visitors"));
  OpenParkingPage();
  ASSERT_TRUE(Put(100, 50));
  const GLPointType mn = plugin->parkingInstances[0]->parking->GetMinimums();
  const GLPointType mx = plugin->parkingInstances[0]->parking->GetMaximums();
  // These extents are checked first because the numbers below are built on them.
  ASSERT_FLOAT_EQ(mx.x - mn.x, 3);
  ASSERT_FLOAT_EQ(mx.y - mn.y, 4);
  ASSERT_FLOAT_EQ(mx.z - mn.z, 12);
  // The box measures 3 by 4 by 12, so its diagonal is the root of 9 + 16 + 144, which is 13. The
  // radius is that diagonal divided by 1.5, about 8.67.
  EXPECT_NEAR(Object(0).GetRadius(), 13 / 1.5, 1e-5);
  const TPoint3S m = Object(0).GetMarkerPosition();
  // Half of each extent, 1.5, 2 and 6, leads from the minimum to the centre. The z offset is
  // subtracted, as the lot's z runs against the scene's.
  EXPECT_NEAR(m.x, 100 + mn.x + 1.5, 1e-4);
  EXPECT_NEAR(m.y, mn.y + 2, 1e-4);
  EXPECT_NEAR(m.z, 50 - (mn.z + 6), 1e-4);
  // Turned a quarter left and scaled twice: the sphere grows and turns.
  Object(0).MoveByUser({100, 0, 50}, 0, std::numbers::pi / 2, 0, 0);
  Object(0).SetScale(2);
  Object(0).UpdateInstance();
  // Scale 2 doubles the diagonal from 13 to 26; the turn does not affect it.
  EXPECT_NEAR(Object(0).GetRadius(), 26 / 1.5, 1e-4);
  const TPoint3S turned = Object(0).GetMarkerPosition();
  // The quarter turn swaps the two offsets: the centre's z now shifts the marker along x, and its
  // x shifts it along z, both doubled by the scale.
  EXPECT_NEAR(turned.x, 100 - 2 * (mn.z + 6), 1e-3);
  EXPECT_NEAR(turned.z, 50 - 2 * (mn.x + 1.5), 1e-3);
}

TEST_F(BayplannerHost, AClickOpensTheModelToolWithoutPitchAndRoll) {
  plugin->parkings.push_back(SmallLot("Visitors"));
  OpenParkingPage();
  ASSERT_TRUE(Put(0, 0));
  host->View3D().Paint();  // the view's matrices as the user sees it
  Object(0).Click();
  TZqHostModelTool* tool = ZqMust(host->ModelTool());
  EXPECT_EQ(tool->GetObject(), &static_cast<IZqUnknown&>(*Lot(0)));
  EXPECT_FALSE(tool->EditPitch->GetVisible());
  EXPECT_FALSE(tool->EditRoll->GetVisible());
  EXPECT_TRUE(tool->EditYaw->GetVisible());
  EXPECT_EQ(plugin->ClickedObject(), Lot(0));
  // The screen point is the object's pixel in the view.
  TZqOpenGL* view = host->MainForm().GetOpenGLControl();
  double wx = 0, wy = 0, depth = 0;
  ASSERT_TRUE(view->ProjectToWindow(0, 0, 0, wx, wy, depth));
  const TPoint expected = view->ClientToScreen({static_cast<int>(wx), static_cast<int>(wy)});
  // One pixel of tolerance covers the cut to whole window coordinates.
  EXPECT_NEAR(host->MainForm().LastModelTool().x, expected.X, 1);
  EXPECT_NEAR(host->MainForm().LastModelTool().y, expected.Y, 1);
  host->CloseModelTool(false);
  // Closing without cancelling forgets the lot, whereas a cancelled tool keeps it remembered.
  EXPECT_EQ(plugin->ClickedObject(), nullptr);
  // Another object's model tool keeps its edits.
  IZqCustomObjectInstance* marker = Project().CreateCustomObjectInstance("marker", {}, {}, true);
  // Pitch and roll are hidden for lots only, so a plain marker must still show them.
  host->MainForm().ShowModelTool(marker, 0, 0);
  EXPECT_TRUE(ZqMust(host->ModelTool())->EditPitch->GetVisible());
}

TEST_F(BayplannerHost, ASelectedLotShowsTheYellowBox) {
  plugin->parkings.push_back(SmallLot("Visitors"));
  // A dark grey surface, so that the lot itself adds no yellow pixels to the count.
  plugin->parkings[0]->SetElementColor(pekOutline, 0x404040);
  OpenParkingPage();
  ASSERT_TRUE(Put(0, 0));
  TZqOpenGL* view = host->MainForm().GetOpenGLControl();
  view->GetCamera()->GetEyePoint()->Set(-8, 14, 20);
  view->GetCamera()->GetViewPoint()->Set(1.5, 0, -6);
  // Yellow pixels, and the lowest and highest row (from the top) holding one.
  auto yellow = [&] {
    host->View3D().Paint();
    const TZqGLPixels pixels = host->View3D().ReadPixels();
    // These start values lie outside the picture, so the first yellow pixel replaces both.
    int count = 0, highest = pixels.Height, lowest = -1;
    for (int y = 0; y < pixels.Height; ++y)
      for (int x = 0; x < pixels.Width; ++x) {
        const uint8_t* p = pixels.At(x, y);
        // Red and green must be bright and blue less than half of red: (200, 200, 50) counts,
        // (200, 200, 150) does not.
        if (p[0] > 120 && p[1] > 120 && p[2] < 0.5 * p[0]) {
          ++count;
          highest = std::min(highest, y);
          lowest = std::max(lowest, y);
        }
      }
    return std::make_tuple(count, highest, lowest);
  };
  // The baseline: with nothing selected no pixel may pass the colour test, or the later count
  // would prove nothing.
  EXPECT_EQ(std::get<0>(yellow()), 0);
  host->MainForm().SetSelected(Supports<IZqPositionedObject>(Lot(0)));
  const auto [count, highest, lowest] = yellow();
  EXPECT_GT(count, 100);
  // The box reaches below the ground, to minY - maxY: lower on the screen
  // than the lot's near edge on the ground.
  const GLPointType mn = plugin->parkingInstances[0]->parking->GetMinimums();
  double wx = 0, wy = 0, depth = 0;
  ASSERT_TRUE(view->ProjectToWindow(1.5, 0, -mn.z, wx, wy, depth));
  // Rows count from the top, so a larger row is lower on the screen.
  EXPECT_GT(lowest, static_cast<int>(wy));
  host->MainForm().SetSelected(nullptr);
  EXPECT_EQ(std::get<0>(yellow()), 0);
}

TEST_F(BayplannerHost, UnloadingHidesEveryLotAndLoadingAgainShowsThemWithTheirDefinitions) {
  plugin->parkings.push_back(SmallLot("Visitors"));
  OpenParkingPage();
  ASSERT_TRUE(Put(0, 0));
  ASSERT_TRUE(Put(20, 0));
  host->CloseDetailTool();
  // Destroying the plug-in writes the definitions to the project, hides the lots and takes its
  // callbacks off them.
  plugin.reset();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Object(i).GetVisible());
    EXPECT_FALSE(Object(i).HasOnDraw());
    EXPECT_EQ(Object(i).DestroyHandlerCount(), 0);
  }
  EXPECT_EQ(Project().GetPluginData(BAYPLANNER_DATA_ID, "Name_0"), "Visitors");
  plugin = Create<TZqBayplanner>();
  // The project was open before this plug-in existed, so the test itself asks it to read the
  // stored definitions.
  plugin->NewProjectOnInitial();
  ASSERT_EQ(plugin->parkings.size(), 1u);
  // Both placed lots are linked to the one definition again.
  EXPECT_EQ(plugin->parkingInstances.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Object(i).GetVisible());
    EXPECT_TRUE(Object(i).HasOnDraw());
  }
}

TEST(BayplannerHostReopen, ASavedProjectReopensInANewHostWithItsLotsLinkedAndDrawn) {
  TZqTempFolder folder;
  const std::string file = folder.File("bay.tvp");
  TGUID definition;
  {
    // This host is gone before the second one opens the file, so everything checked later must
    // have come from disk.
    TZqTestHost host;
    host->NewProject("bay");
    auto plugin = Create<TZqBayplanner>();
    plugin->parkings.push_back(SmallLot("Visitors"));
    auto thumbnail = Create<TBitmap>(58, 58);
    thumbnail->Fill(TRGBA{10, 200, 30, 255});
    // One odd pixel away from the centre shows up a flipped image: in a 58 by 58 bitmap, mirroring
    // would move it to (52, 7) or (5, 50).
    thumbnail->SetPixel(5, 7, TRGBA{250, 1, 2, 255});
    plugin->parkings[0]->SetThumbnail(std::move(thumbnail));
    definition = plugin->parkings[0]->GetGuid();
    host->OpenDetailTool()->PageControl->SetActivePage(plugin->TabSheetReceiveModel());
    for (double x : {0.0, 20.0}) {
      bool placed = false;
      RaiseEvent<ZqEvent::DefaultModelPut>(&host.Host(), x, 0.0, placed);
      ASSERT_TRUE(placed);
    }
    // Saved while the plug-in is still alive, so the definitions have to be written as part of
    // saving the project.
    host->SaveProject(file);
  }
  TZqTestHost host;
  host->OpenProject(file);
  auto plugin = Create<TZqBayplanner>();
  plugin->NewProjectOnInitial();
  TZqHostProject& project = *ZqMust(host->Project());
  EXPECT_FALSE(project.GetPluginData(BAYPLANNER_DATA_ID, "ParkingLotClass_0").empty());
  // Two placed lots share one definition, so only index 0 is stored; the empty answer at index 1
  // is what ends the load.
  EXPECT_EQ(project.GetPluginData(BAYPLANNER_DATA_ID, "ParkingLotClass_1"), "");
  ASSERT_EQ(plugin->parkings.size(), 1u);
  EXPECT_EQ(plugin->parkings[0]->GetGuid(), definition);
  const TBitmap& thumbnail = *ZqMust(plugin->parkings[0]->GetThumbnail());
  ASSERT_EQ(thumbnail.GetWidth(), 58);
  ASSERT_EQ(thumbnail.GetHeight(), 58);
  EXPECT_EQ(thumbnail.GetPixel(5, 7), (TRGBA{250, 1, 2, 255}));
  EXPECT_EQ(thumbnail.GetPixel(57, 57), (TRGBA{10, 200, 30, 255}));
  ASSERT_EQ(plugin->parkingInstances.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    TZqHostCustomObjectInstance& object = *ZqMust(project.CustomObjects().Get(i));
    EXPECT_TRUE(object.GetVisible());
    EXPECT_TRUE(object.HasOnDraw());
    EXPECT_NEAR(object.GetRadius(), 13 / 1.5, 1e-5);  // linked: the handle was asked for anew
    // The object's GUID must lead back to its record, or the lot would be visible without being
    // linked.
    EXPECT_NE(GetParkingLot(plugin->parkingInstances, object.GetGUID()), nullptr);
  }
}

TEST(BayplannerHostModule, TheModuleLoadsItsDefinitionsIntoAnOpenProjectAndGivesThemBackOnUnloading) {
  TZqTempFolder folder;
  const std::string file = folder.File("module.tvp");
  {
    TZqTestHost host;
    host->NewProject("bay");
    auto plugin = Create<TZqBayplanner>();
    plugin->parkings.push_back(SmallLot("Visitors"));
    host->OpenDetailTool()->PageControl->SetActivePage(plugin->TabSheetReceiveModel());
    bool placed = false;
    RaiseEvent<ZqEvent::DefaultModelPut>(&host.Host(), 5.0, 5.0, placed);
    ASSERT_TRUE(placed);
    host->CloseDetailTool();
    plugin.reset();  // saves into the project
    host->SaveProject(file);
  }
  TZqTestHost host;
  host->OpenProject(file);
  // Taken before the module is loaded and used until after it is unloaded, so all the checks see
  // the same object.
  TZqHostCustomObjectInstance& lot = *ZqMust(host->Project()->CustomObjects().Get(0));
  EXPECT_FALSE(lot.GetVisible());  // hidden when the plug-in went
  // No separate call follows to read the definitions, unlike in the tests above: loading the
  // module into an open project must do it.
  ASSERT_TRUE(host.LoadPlugin("Bayplanner")) << host.LogText();
  const TZqLoadedPlugin& module = *host->Plugins().back();
  EXPECT_EQ(module.name, "Bayplanner (Pavix Parking drawing system 1.2)");
  EXPECT_EQ(module.id, "Bayplanner");
  EXPECT_EQ(module.version, "14.1.0");
  const auto& items = host->MainForm().MenuItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].caption, "Load Parking Lot");
  EXPECT_TRUE(lot.GetVisible());
  EXPECT_TRUE(lot.HasOnDraw());
  EXPECT_NEAR(lot.GetRadius(), 13 / 1.5, 1e-5);
  // Exactly one handler for each event; here the order is not checked.
  for (PluginEventType e : {90, 91, 92, 93, 95, 96, 166, 73, 75, 79, 209})
    EXPECT_EQ(host->GetEventHandlers(e).size(), 1u) << int(e);
  ASSERT_TRUE(host->UnloadPluginModule("Bayplanner.so"));
  EXPECT_FALSE(lot.GetVisible());
  EXPECT_FALSE(lot.HasOnDraw());
  EXPECT_TRUE(host->MainForm().MenuItems().empty());
  // The definitions remain in the project after the module is gone, ready for the next load.
  EXPECT_EQ(host->Project()->GetPluginData(BAYPLANNER_DATA_ID, "Name_0"), "Visitors");
}
