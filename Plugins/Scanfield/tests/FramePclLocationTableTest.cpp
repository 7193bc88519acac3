// The location table: positions by method, editing, adding and deleting
// locations with the preview open, and camera moves following the focus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <string>

#include "CoordinateConvertor.h"
#include "TestHost.h"
#include "TestTools.h"
#include "Utils/pclPositionConverter.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudUtils.h"
#include "pictures/pclPicture.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "shell/CloudPointsPluginMain.h"
#include "windows/F_pclLocationTable.h"
#include "windows/F_pclPreviewWindow.h"

namespace {

using T = TFramePclLocationTable;

// These tests run the location table frame against a model and a host project, checking what its
// cells show and what typed text does to the locations. Attach gives the frame a collection and
// refreshes it; Row, Cell and Header then read the tree, with rows counted from 1 like the
// locations. The position columns change meaning with the chosen method, so expected values come
// from the frame's own converter or, in the last test, from the external cs2cs tool. The project's
// coordinate system has to be set before methods that depend on it are used. Other tests follow
// the camera, the preview window and deletion.
class FramePclLocationTable : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResourceStr();
    host->NewProject("Site");
    model = Create<PointCloudModelClass>(nullptr);
    frame = Create<TFramePclLocationTable>(nullptr);
    frame->OnChange = [this](TObject*) { ++changes; };
  }
  void TearDown() override {
    // The frame is released before the model because it may still hold the model's location
    // collection.
    frame.reset();
    model.reset();
  }
  void Attach(pclShootingLocationCollectionClass& aCollection) {
    frame->SetCollection(&aCollection);
    Refresh();
  }
  void Refresh() {
    frame->UpdateEditors(nullptr);
    // Enabled and checked states are worked out when the actions update, so a refresh of the cells
    // alone would leave them stale.
    frame->ActionList->UpdateActions();
  }
  pclShootingLocationClass* NewLocation(const TPoint3D& aPosition) {
    pclShootingLocationClass* location = model->Locations().AddNew();
    location->SetPosition(aPosition);
    return location;
  }
  PVirtualNode Row(int i) {
    // Row 1 is the first node and the loop takes i - 1 steps: Row(3) moves on twice. Running past
    // the end gives null, which ZqMust is there to catch.
    PVirtualNode node = frame->VSTree->GetFirst();
    while (node && i-- > 1) node = frame->VSTree->GetNext(node);
    return ZqMust(node, "row");
  }
  std::string Cell(int aRow, TColumnIndex aColumn) { return frame->VSTree->GetText(Row(aRow), aColumn); }
  std::string Header(TColumnIndex aColumn) { return frame->VSTree->GetHeader().GetColumns()[aColumn]->GetText(); }

  TZqTestHost host;
  Owned<PointCloudModelClass> model;
  Owned<TFramePclLocationTable> frame;
  int changes = 0;
};

}  // namespace

TEST_F(FramePclLocationTable, DMSShowsLatitudeAndLongitudeAndLocalShowsXAndYAgain) {
  // The degree methods need a geodetic datum and a plane zone, so the project gets JGD2011 zone 9
  // before the frame reads it.
  host->Project()->CoordinateSystemOption().SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  NewLocation({120.5, 3, -40.25});
  Attach(model->Locations());
  EXPECT_EQ(Header(T::colFirst), "X");
  EXPECT_EQ(Header(T::colSecond), "Y");
  ASSERT_TRUE(frame->ActionPmDMS->GetEnabled());
  frame->ActionPmDMS->Execute();
  EXPECT_EQ(Header(T::colFirst), "Latitude");
  EXPECT_EQ(Header(T::colSecond), "Longitude");
  // The cells and headers switch as soon as the method runs, but the tick on the action needs an
  // update.
  frame->ActionList->UpdateActions();
  EXPECT_TRUE(frame->ActionPmDMS->GetChecked());
  const DMSPointType dms = frame->GetConverter()->DPosToDMS({120.5, 3, -40.25});
  EXPECT_EQ(Cell(1, T::colFirst), LatitudeToStr(dms.Latitude));
  EXPECT_EQ(Cell(1, T::colSecond), LongitudeToStr(dms.Longitude));
  // Decimal degrees use the same headings as degrees, minutes and seconds; only going back to
  // local restores X and Y.
  frame->ActionPmDD->Execute();
  EXPECT_EQ(Header(T::colFirst), "Latitude");
  frame->ActionPmLocal->Execute();
  EXPECT_EQ(Header(T::colFirst), "X");
  EXPECT_EQ(Header(T::colSecond), "Y");
  const ZqPointType local = frame->GetConverter()->DPosToLOCAL({120.5, 3, -40.25});
  EXPECT_EQ(Cell(1, T::colFirst), FormatFixed(local.x, 3));
}

TEST_F(FramePclLocationTable, TKYIsEnabledOnlyWithATokyoSystem) {
  Attach(model->Locations());
  EXPECT_FALSE(frame->ActionPmTKY->GetEnabled());
  // Changing the project's system is enough. The next action update reads it again without
  // refilling the table.
  host->Project()->CoordinateSystemOption().SetTokyoSystem(9);
  frame->ActionList->UpdateActions();
  EXPECT_TRUE(frame->ActionPmTKY->GetEnabled());
}

TEST_F(FramePclLocationTable, HeightYawAndANewLocationEditAsTyped) {
  pclShootingLocationClass* location = NewLocation({7, 1, 9});
  Attach(model->Locations());
  frame->VSTree->SetText(Row(1), T::colHeight, "12.5");
  // Only the y component is the height, so typing 12.5 must leave x and z at 7 and 9.
  EXPECT_EQ(location->Position(), (TPoint3D{7, 12.5, 9}));
  frame->VSTree->SetText(Row(1), T::colYaw, "90");
  EXPECT_DOUBLE_EQ(location->YawAngle(), M_PI / 2);
  EXPECT_EQ(Cell(1, T::colYaw), "90.000");
  frame->VSTree->SetText(Row(1), T::colRoll, "-45");
  EXPECT_DOUBLE_EQ(location->RollAngle(), -M_PI / 4);
  // Height, yaw and roll each raised one change. The refused pitch below raises none, which is why
  // adding a location brings the count to 4.
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(frame->VSTree->SetText(Row(1), T::colPitch, "up"), EZqError);
  EXPECT_EQ(location->PitchAngle(), 0);
  frame->ActionAddNewLocation->Execute();
  ASSERT_EQ(frame->VSTree->GetRootNodeCount(), 2u);
  EXPECT_EQ(model->Locations().GetLocation(2)->Position(), (TPoint3D{0, 0, 0}));
  EXPECT_EQ(Cell(2, T::colHeight), "0.000");
  EXPECT_EQ(Cell(2, T::colFirst), "0.000");
  EXPECT_EQ(changes, 4);
}

TEST_F(FramePclLocationTable, XYAndDDEditsMoveTheLocationWhereTheConverterPutsThem) {
  host->Project()->CoordinateSystemOption().SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  pclShootingLocationClass* location = NewLocation({10, 2, 20});
  Attach(model->Locations());
  frame->ActionPmXY->Execute();
  // One coordinate is typed at a time. The frame has to combine it with the other one, convert the
  // pair back to a scene position and keep the height at 2.
  frame->VSTree->SetText(Row(1), T::colFirst, "-1500.25");
  const ZqPointType xy = frame->GetConverter()->DPosToXY(location->Position());
  EXPECT_NEAR(xy.x, -1500.25, 1e-6);
  EXPECT_EQ(location->Position().y, 2);
  frame->ActionPmDD->Execute();
  frame->VSTree->SetText(Row(1), T::colSecond, "139.75");
  const DDPointType dd = frame->GetConverter()->DPosToDD(location->Position());
  // The tolerance is in degrees: 1e-7 is roughly a centimetre on the ground.
  EXPECT_NEAR(dd.Longitude, 139.75, 1e-7);
  EXPECT_EQ(Cell(1, T::colSecond), "139.750000000");
}

TEST_F(FramePclLocationTable, ADMSEditOfALocationSouthOfTheEquatorStaysSouth) {
  host->Project()->CoordinateSystemOption().SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  auto converter = Create<pclPositionConverterClass>(host->GetProject());
  // Zone 9 has its origin at 36 degrees north. Going 4400 km south is about 39.6 degrees, which
  // ends near 3.6 degrees south of the equator.
  const TPoint3D south = converter->XYtoDPos(ZqPointType{-4400000, 0}, 0);
  pclShootingLocationClass* location = NewLocation(south);
  const double latitude = converter->DPosToDD(south).Latitude;
  ASSERT_LT(latitude, 0);
  Attach(model->Locations());
  frame->ActionPmDMS->Execute();
  const std::string text = Cell(1, T::colFirst);
  ASSERT_NE(text.find('S'), std::string::npos) << text;
  // The cell's own text is typed back unchanged. Were the S ignored, the location would jump to
  // the northern side, several degrees away and far beyond the 1e-4 tolerance that allows for
  // rounding in the text.
  frame->VSTree->SetText(Row(1), T::colFirst, text);
  EXPECT_NEAR(converter->DPosToDD(location->Position()).Latitude, latitude, 1e-4);
  EXPECT_EQ(Cell(1, T::colFirst), text);
}

TEST_F(FramePclLocationTable, WithSynchronisedCameraTheArrowKeysCarryTheCameraToEachLocation) {
  const TPoint3D places[] = {{5, 1, 5}, {-30, 2, 12}, {44, 0, -8}};
  for (const TPoint3D& p : places) NewLocation(p);
  Attach(model->Locations());
  frame->SetCameraOffset({0, 1.5, 0});
  GLCameraClass& camera = *host->View3D().GetOpenGL()->GetCamera();
  // Focusing the first row already moves the camera, so the loop presses the key only from its
  // second pass on: row 1 by focus, rows 2 and 3 by VK_DOWN.
  frame->VSTree->SetFocusedNode(Row(1));
  for (int i = 0; i < 3; ++i) {
    if (i > 0) frame->VSTree->PressKey(VK_DOWN);
    EXPECT_EQ(frame->GetCurrentLocation(), model->Locations().GetLocation(i + 1)) << i;
    EXPECT_FLOAT_EQ(camera.GetEyePoint()->X(), static_cast<float>(places[i].x)) << i;
    // The camera offset raises the eye 1.5 above the location, for example from 1 to 2.5 at the
    // first place.
    EXPECT_FLOAT_EQ(camera.GetEyePoint()->Y(), static_cast<float>(places[i].y + 1.5)) << i;
    EXPECT_FLOAT_EQ(camera.GetEyePoint()->Z(), static_cast<float>(places[i].z)) << i;
    // With no yaw and no pitch the camera looks along +z, and the view point lies one unit ahead
    // of the eye.
    EXPECT_FLOAT_EQ(camera.GetViewPoint()->Z(), static_cast<float>(places[i].z + 1)) << i;
  }
}

TEST_F(FramePclLocationTable, DeletingTheFocusedLocationWithThePreviewOpenShowsTheNewCurrentOneOrNothing) {
  pclRegisterPreviewWindow();
  Scanfield::LoadPlugin();
  TCloudPointAplugin& plugin = *ZqMust(Aplugin, "Aplugin");
  // This test uses the plug-in's own model rather than the fixture's, since the preview window
  // belongs to the plug-in object.
  pclShootingLocationCollectionClass& locations = ZqMust(plugin.GetModel())->Locations();
  for (int i = 0; i < 2; ++i) locations.AddNew();
  Attach(locations);
  frame->VSTree->SetFocusedNode(Row(1));
  frame->ActionShowPreviewWindow->Execute();
  EXPECT_FALSE(plugin.isPreviewWindowShowing()) << "the frame was given no plug-in object";
  // Showing the preview goes through this host. Without it the action runs and opens nothing, as
  // the check above establishes.
  frame->SetWindowHost(&plugin);
  frame->ActionShowPreviewWindow->Execute();
  ASSERT_TRUE(plugin.isPreviewWindowShowing());
  auto* preview = dynamic_cast<TFramePclPreviewWindow*>(
      ZqMust(plugin.GetPreviewForm())->FindComponent("FramePclPreviewWindow"));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetLocation(), locations.GetLocation(1));
  // The actions are refreshed so that the delete action sees the focused location before it is
  // executed.
  frame->ActionList->UpdateActions();
  frame->ActionDeleteLocation->Execute();
  ASSERT_EQ(locations.GetNumberOfLocations(), 1);
  EXPECT_EQ(frame->GetCurrentLocation(), frame->NodeLocation(frame->VSTree->GetFocusedNode()));
  // Frame, tree focus and preview must agree after the deletion; a preview left on the old
  // location would point at a freed object.
  EXPECT_EQ(preview->GetLocation(), frame->GetCurrentLocation());
  frame->ActionList->UpdateActions();
  frame->ActionDeleteAllLocations->Execute();
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
  EXPECT_EQ(frame->GetCurrentLocation(), nullptr);
  EXPECT_EQ(preview->GetLocation(), nullptr);
  EXPECT_EQ(preview->GetNumberOfViews(), 0);
  // The frame lives until TearDown, but this collection dies with the plug-in, so it is detached
  // before unloading.
  frame->SetCollection(nullptr);
  plugin.HidePreviewWindow();
  Scanfield::UnloadPlugin();
}

TEST_F(FramePclLocationTable, AReleaseOnTheDeleteImageDeletesTheLocationWithItsPictures) {
  auto* location = dynamic_cast<pclPictureLocationClass*>(NewLocation({1, 0, 1}));
  auto* map = model->Pictures().AddNew<pclStreetMapProxyClass>(location);
  ZqMust(location)->AddPicture(map);
  NewLocation({2, 0, 2});
  Attach(model->Locations());
  const TRect cell = frame->VSTree->GetDisplayRect(Row(1), T::colDelete);
  // One pixel inside the cell's left edge is still the delete column but not the image, so nothing
  // may go.
  frame->VSTree->OnMouseUp(frame->VSTree, mbLeft, {}, cell.Left + 1, (cell.Top + cell.Bottom) / 2);
  EXPECT_EQ(model->GetNumberOfLocations(), 2);
  frame->VSTree->OnMouseUp(frame->VSTree, mbLeft, {}, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  EXPECT_EQ(model->GetNumberOfLocations(), 1);
  // The street map is removed together with its location; the picture must not stay behind in the
  // model without one.
  EXPECT_EQ(model->GetNumberOfPictures(), 0);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 1u);
  EXPECT_EQ(changes, 1);
}

namespace {

// The two numbers cs2cs prints for "a b" from one system into another.
std::pair<double, double> Cs2cs(double a, double b, const std::string& aFrom, const std::string& aTo) {
  // The numbers go in through standard input, so a leading minus is not mistaken for an option.
  // Ten decimals on output keep degrees finer than the tolerances used below.
  const std::string command = "echo '" + FormatFixed(a, 9) + " " + FormatFixed(b, 9) + "' | cs2cs -f %.10f " + aFrom +
                              " " + aTo;
  FILE* pipe = popen(command.c_str(), "r");
  // NaN marks a failed run. No comparison with NaN holds, so a tool that does not start or prints
  // something unreadable fails the EXPECT_NEAR checks instead of passing by chance.
  double x = NAN, y = NAN;
  if (pipe) {
    if (std::fscanf(pipe, "%lf %lf", &x, &y) != 2) x = y = NAN;
    pclose(pipe);
  }
  return {x, y};
}

}  // namespace

TEST_F(FramePclLocationTable, XYTKYAndDDEditsAgreeWithCs2cs) {
  // The tool is an outside program, so its absence skips the test rather than failing it.
  if (!ZqToolInstalled("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  TZqHostCoordinateSystemOption& option = host->Project()->CoordinateSystemOption();
  option.SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  NewLocation({0, 4, 0});
  Attach(model->Locations());
  // X - Y typed, degrees read back: JGD2011 zone IX (EPSG:6677) to EPSG:6668.
  frame->ActionPmXY->Execute();
  frame->VSTree->SetText(Row(1), T::colFirst, "-25000.000");
  frame->VSTree->SetText(Row(1), T::colSecond, "12000.000");
  frame->ActionPmDD->Execute();
  // These EPSG systems list northing before easting and latitude before longitude, which is the
  // order of the table's two columns.
  const auto [lat, lon] = Cs2cs(-25000, 12000, "EPSG:6677", "EPSG:6668");
  // 1e-8 degrees is about a millimetre of latitude.
  EXPECT_NEAR(std::stod(Cell(1, T::colFirst)), lat, 1e-8);
  EXPECT_NEAR(std::stod(Cell(1, T::colSecond)), lon, 1e-8);
  // Degrees typed, X - Y read back.
  frame->VSTree->SetText(Row(1), T::colFirst, "35.9");
  frame->VSTree->SetText(Row(1), T::colSecond, "139.95");
  frame->ActionPmXY->Execute();
  const auto [x, y] = Cs2cs(35.9, 139.95, "EPSG:6668", "EPSG:6677");
  // Plane coordinates are in metres, so 2e-3 allows two millimetres.
  EXPECT_NEAR(std::stod(Cell(1, T::colFirst)), x, 2e-3);
  EXPECT_NEAR(std::stod(Cell(1, T::colSecond)), y, 2e-3);
  // The height given at the start has to survive all the horizontal edits.
  EXPECT_EQ(Cell(1, T::colHeight), "4.000");
  // Tokyo-datum X - Y typed (EPSG:30169), the project's X - Y read back.
  option.SetTokyoSystem(9);
  // The project's system changed behind the frame's back, so it is refreshed before the Tokyo
  // method is chosen.
  frame->UpdateEditors(nullptr);
  frame->ActionPmTKY->Execute();
  frame->VSTree->SetText(Row(1), T::colFirst, "-31000.000");
  frame->VSTree->SetText(Row(1), T::colSecond, "8000.000");
  frame->ActionPmXY->Execute();
  // The tool converts straight from the Tokyo plane to the JGD2011 plane, so this also checks the
  // datum shift and not just the projection.
  const auto [tx, ty] = Cs2cs(-31000, 8000, "EPSG:30169", "EPSG:6677");
  EXPECT_NEAR(std::stod(Cell(1, T::colFirst)), tx, 2e-3);
  EXPECT_NEAR(std::stod(Cell(1, T::colSecond)), ty, 2e-3);
}
