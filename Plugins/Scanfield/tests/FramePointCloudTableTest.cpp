// The point-cloud table worked as a user would: rows and commands, deleting
// and the current cloud, the visibility toggle, presentation mode, keys that
// open the cell editor, position edits through the converter, and the text
// and PCB exports.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FileSizeLimit.h"
#include "HostProject.h"
#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "TestTools.h"
#include "Utils/pclPositionConverter.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStreams.h"
#include "io/pclCustomPCLReader.h"
#include "io/pclPCBWriter.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"
#include "windows/F_PointCloudTable.h"
#include "windows/pclWindowUtils.h"

namespace fs = std::filesystem;

namespace {

// Answers file dialogs with the function given; any other dialog fails.
class TFileDialogs : public IZqDialogResponder {
 public:
  // Set by the test before a command opens a dialog. It fills in Files and Result as the user
  // would.
  std::function<void(TZqDialog&)> OnSave;
  void Answer(TZqDialog& aDialog) override {
    ASSERT_EQ(aDialog.Kind, TZqDialogKind::SaveFile) << aDialog.Describe();
    // An empty function is reported with the dialog's description instead of throwing when it is
    // called.
    ASSERT_TRUE(OnSave) << aDialog.Describe();
    OnSave(aDialog);
  }
};

// Remembers the working folder on construction and goes back to it on destruction, also when a
// test ends early on a failed assertion.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() : p_folder(fs::current_path()) {}
  ~KeepCurrentFolder() { fs::current_path(p_folder); }

 private:
  fs::path p_folder;
};

// Opened as binary so that the bytes are compared as they stand in the file, without translation
// of line ends.
std::string ReadFile(const fs::path& aPath) {
  std::ifstream stream(aPath, std::ios::binary);
  return ZqReadRest(stream);
}

// Each coordinate is a multiple of a power of two for the steps used here, so it survives
// narrowing to float exactly. The colours wrap at 256: from i = 26 on, red starts again, with 260
// stored as 4.
std::vector<PCLPointAndColorType> SomePoints(int aCount, double aStep) {
  std::vector<PCLPointAndColorType> points;
  for (int i = 0; i < aCount; ++i)
    points.push_back({{i * aStep, 0.5 * i, -0.25 * i},
                      {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)}});
  return points;
}

// SetUp attaches the model at once but does not fill the tree, so a test adds its clouds and then
// calls Refresh before it touches rows or commands. Rows and clouds are counted from 1.
class FramePointCloudTable : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResourceStr();
    host->NewProject("Site");
    folder = host.Folder().Path() / "work";
    fs::create_directories(folder);
    // Files named without a folder, both by the tests and in the proposals of the export dialog,
    // now land in the work folder.
    fs::current_path(folder);
    // Collects the texts of message boxes, so that tests can count and read them.
    pclSetMessageBoxHandler([this](pclMsgDlgType, const std::string& aText) { messages.push_back(aText); });
    model = Create<PointCloudModelClass>(nullptr);
    frame = Create<TFramePointCloudTable>(nullptr);
    frame->OnChangeCurrent = [this](TObject*) { ++currentChanges; };
    frame->SetModel(model.get());
  }
  // The frame goes before the model it points to. The message handler is removed last, since it
  // writes into this fixture and has to stay valid while the other two are torn down.
  void TearDown() override {
    frame.reset();
    model.reset();
    pclSetMessageBoxHandler(nullptr);
  }

  // With aPoints = 0 nothing is loaded at all, which is how tests get a cloud that has only a file
  // name.
  pclPointCloudProxyClass* AddCloud(const std::string& aName, int aPoints = 5) {
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    cloud->SetName(aName);
    if (aPoints > 0) cloud->infLoadPointAndColors(SomePoints(aPoints, 1.0));
    return cloud;
  }
  // A cloud whose points are in a PCB file and not loaded.
  pclPointCloudProxyClass* AddPcbCloud(const std::string& aName, const fs::path& aFile) {
    {
      // Writer and source live only in this block, so the file is complete and nothing of the
      // source is left when the second cloud is pointed at it. That cloud gets just the name; its
      // points are read when something needs them.
      auto source = Create<pclPointCloudProxyClass>(nullptr);
      source->infLoadPointAndColors(SomePoints(40, 0.125));
      auto writer = Create<pclPCBWriterClass>(source.get(), aFile.string());
      writer->Execute();
    }
    pclPointCloudProxyClass* cloud = AddCloud(aName, 0);
    cloud->SetFilename(aFile.string());
    return cloud;
  }
  // Rows first, then actions, so that the commands are judged by the rows now shown.
  void Refresh() {
    frame->UpdateEditors(nullptr);
    frame->ActionList->UpdateActions();
  }
  // Counted from 1, by walking from the first node. A number past the end leaves null for ZqMust.
  PVirtualNode Row(int i) {
    PVirtualNode node = frame->VSTree->GetFirst();
    while (node && i-- > 1) node = frame->VSTree->GetNext(node);
    return ZqMust(node, "row");
  }
  std::string Cell(int aRow, TColumnIndex aColumn) { return frame->VSTree->GetText(Row(aRow), aColumn); }
  // Works only while a project is open. The cast to a reference throws if the project is not the
  // host's own kind.
  TZqHostCoordinateSystemOption& Option() {
    return dynamic_cast<TZqHostProject&>(*ZqMust(host->GetProject())).CoordinateSystemOption();
  }

  // Declared first, so it records the folder before SetUp changes it and is destroyed after all
  // the other members.
  KeepCurrentFolder keep;
  TZqTestHost host;
  fs::path folder;
  std::vector<std::string> messages;
  Owned<PointCloudModelClass> model;
  Owned<TFramePointCloudTable> frame;
  // Counts OnChangeCurrent. SetCurrentPointCloud may add to it, so a test that needs an exact
  // number sets it to 0 first.
  int currentChanges = 0;
};

}  // namespace

// Showing and hiding all needs at least one cloud. The choice of positioning method needs none:
// local is available and checked from the start.
TEST_F(FramePointCloudTable, AnEmptyModelDisablesShowAllHideAllAndTheCloudCommands) {
  Refresh();
  EXPECT_EQ(frame->ImageList->GetCount(), 4);  // the arrows and the crosses
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
  for (TAction* a : {frame->ActionShowAll, frame->ActionHideAll, frame->ActionShowNodes, frame->ActionHideNodes,
                     frame->ActionLookAt, frame->ActionExportIt, frame->ActionExportToPCBFile,
                     frame->ActionDeleteSelNodes, frame->ActionViewSettingAs})
    EXPECT_FALSE(a->GetEnabled()) << a->GetName();
  EXPECT_TRUE(frame->ActionPmLocal->GetEnabled());
  EXPECT_TRUE(frame->ActionPmLocal->GetChecked());
  AddCloud("a");
  Refresh();
  EXPECT_TRUE(frame->ActionShowAll->GetEnabled());
  EXPECT_TRUE(frame->ActionHideAll->GetEnabled());
}

// The cells show formatted values: 1234 points become "1,234", numbers get three decimals, and the
// yaw turns from radians into degrees, 0.5 * 180 / pi = 28.648. The height column shows the
// origin's y, not its z.
TEST_F(FramePointCloudTable, RowsShowTheCloudsInModelOrder) {
  pclPointCloudProxyClass* a = AddCloud("north", 1234);
  a->SetOrigin({1.5, 2.25, 3});
  a->SetAngle(0.5);
  AddCloud("south");
  Refresh();
  ASSERT_EQ(frame->VSTree->GetRootNodeCount(), 2u);
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colName), "north");
  EXPECT_EQ(Cell(2, TFramePointCloudTable::colName), "south");
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colPoints), "1,234");
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colType), "Normal");
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colFirst), "1.500");
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colHeight), "2.250");
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colYaw), "28.648");
  EXPECT_EQ(Cell(1, TFramePointCloudTable::colGPSTimeMin), "0.000");
  EXPECT_EQ(frame->VSTree->GetHeader().GetColumns()[TFramePointCloudTable::colName]->GetText(), "Name");
  EXPECT_EQ(frame->VSTree->GetHeader().GetHeight(), 21);
  EXPECT_EQ(frame->VSTree->GetDefaultNodeHeight(), 23);
}

// With a, b, c and b current, deleting b leaves c in row 2 and current. Deleting c leaves no next
// row, so a becomes current; deleting a leaves none.
TEST_F(FramePointCloudTable, DeletingTheCurrentCloudMakesTheNextRowCurrentElseThePreviousElseNone) {
  AddCloud("a");
  pclPointCloudProxyClass* b = AddCloud("b");
  pclPointCloudProxyClass* c = AddCloud("c");
  frame->SetCurrentPointCloud(b);
  Refresh();
  frame->VSTree->ClickCell(Row(2), TFramePointCloudTable::colDelete);
  ASSERT_EQ(model->GetNumberOfPointClouds(), 2);
  EXPECT_EQ(frame->GetCurrentPointCloud(), c);
  frame->VSTree->ClickCell(Row(2), TFramePointCloudTable::colDelete);
  ASSERT_EQ(model->GetNumberOfPointClouds(), 1);
  EXPECT_EQ(frame->GetCurrentPointCloud(), model->GetPointCloud(1));
  frame->VSTree->ClickCell(Row(1), TFramePointCloudTable::colDelete);
  EXPECT_EQ(model->GetNumberOfPointClouds(), 0);
  EXPECT_EQ(frame->GetCurrentPointCloud(), nullptr);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
  // A lower bound, as making b current at the start may have counted as well.
  EXPECT_GE(currentChanges, 3);
}

TEST_F(FramePointCloudTable, DeleteSelectedOnEveryRowLeavesNoneCurrentAndRaisesOnChangeCurrent) {
  for (const char* name : {"a", "b", "c"}) AddCloud(name);
  frame->SetCurrentPointCloud(model->GetPointCloud(2));
  Refresh();
  frame->VSTree->SelectAll();
  frame->VSTree->SetFocus();
  // Selection and focus are both in place before the actions are updated, so the command is judged
  // with them.
  frame->ActionList->UpdateActions();
  ASSERT_TRUE(frame->ActionDeleteSelNodes->GetEnabled());
  currentChanges = 0;
  frame->ActionDeleteSelNodes->Execute();
  EXPECT_EQ(model->GetNumberOfPointClouds(), 0);
  EXPECT_EQ(frame->GetCurrentPointCloud(), nullptr);
  // Deleting three clouds at once reports a single change, not one for each cloud that might have
  // become current in between.
  EXPECT_EQ(currentChanges, 1);
}

// The current cloud c has d after it, but d is being deleted too, so the search has to skip it. No
// unselected row follows, so the choice falls back to a, the nearest one before.
TEST_F(FramePointCloudTable, DeleteSelectedMovesTheCurrentCloudPastTheSelection) {
  for (const char* name : {"a", "b", "c", "d"}) AddCloud(name);
  pclPointCloudProxyClass* a = model->GetPointCloud(1);
  frame->SetCurrentPointCloud(model->GetPointCloud(3));
  Refresh();
  frame->VSTree->ClearSelection();
  for (int row : {2, 3, 4}) frame->VSTree->SetSelected(Row(row), true);
  frame->VSTree->SetFocus();
  frame->ActionDeleteSelNodes->Execute();
  ASSERT_EQ(model->GetNumberOfPointClouds(), 1);
  EXPECT_EQ(frame->GetCurrentPointCloud(), a);
}

// Loading reports progress, and the sink uses that moment to click the same cell again, as a user
// could while the program is busy. The inner click must return false and leave the load alone.
TEST_F(FramePointCloudTable, ASecondVisibilityClickWhileLoadingIsIgnored) {
  pclPointCloudProxyClass* cloud = AddPcbCloud("scan", folder / "scan.pcb");
  cloud->SetViewing(false);
  Refresh();
  int inner = 0;
  // Starts as true so that a sink that is never called shows up as a failure.
  bool innerChanged = true;
  TZqProgressLog::TSink old = ZqProgressLog().SetSink([&](const TZqProgressEntry& aEntry) {
    // Only Section entries are counted, and only the first one clicks. A second load started by
    // the inner click would report another section, so inner == 1 below shows that one load ran.
    if (aEntry.Step != TZqProgressStep::Section || inner++ > 0) return;
    innerChanged = frame->DoActionByControl(Row(1), TFramePointCloudTable::colView);
  });
  const bool changed = frame->DoActionByControl(Row(1), TFramePointCloudTable::colView);
  // Put back before the checks, because the sink refers to locals of this test.
  ZqProgressLog().SetSink(old);
  EXPECT_TRUE(changed);
  EXPECT_EQ(inner, 1);
  EXPECT_FALSE(innerChanged);
  EXPECT_TRUE(cloud->GetViewing());
  EXPECT_TRUE(cloud->GetHasInstance());
  // Loading over, the column works again.
  EXPECT_TRUE(frame->DoActionByControl(Row(1), TFramePointCloudTable::colView));
  EXPECT_FALSE(cloud->GetViewing());
}

// Showing the cloud needs its points, and nothing has written gone.pcb. The failed load returns
// false, leaves the cloud hidden, tells the user and marks the row as having no file.
TEST_F(FramePointCloudTable, AMissingFileShowsTheCloudHiddenAgain) {
  pclPointCloudProxyClass* cloud = AddCloud("gone", 0);
  cloud->SetFilename((folder / "gone.pcb").string());
  cloud->SetViewing(false);
  Refresh();
  EXPECT_FALSE(frame->DoActionByControl(Row(1), TFramePointCloudTable::colView));
  EXPECT_FALSE(cloud->GetViewing());
  EXPECT_FALSE(messages.empty());
  EXPECT_TRUE(frame->FileNotFound(Row(1)));
}

// The clicks and keys used here do act in normal mode, as other tests in this file show, so their
// lack of effect comes from the presentation flag.
TEST_F(FramePointCloudTable, InPresentationModeOnlyTheVisibilityColumnWorks) {
  pclPointCloudProxyClass* cloud = AddCloud("a");
  frame->SetPresentation(true);
  Refresh();
  TVirtualStringTree& tree = *frame->VSTree;
  tree.ClickCell(Row(1), TFramePointCloudTable::colMouseMove);
  EXPECT_FALSE(cloud->GetEditEnabled());
  tree.ClickCell(Row(1), TFramePointCloudTable::colDelete);
  EXPECT_EQ(model->GetNumberOfPointClouds(), 1);
  EXPECT_EQ(tree.GetImageIndex(Row(1), ikNormal, TFramePointCloudTable::colDelete), 3);
  tree.SetFocusedColumn(TFramePointCloudTable::colName);
  // A plain character would open the editor on the name column, which is why that column is
  // focused first.
  tree.PressKey(0, {}, 'x');
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_FALSE(tree.EditNode(Row(1), TFramePointCloudTable::colHeight));
  // Walks through every column, so a newly added one must also be disabled in presentation mode or
  // this fails.
  for (TColumnIndex c = 0; c < TFramePointCloudTable::ColumnCount; ++c)
    EXPECT_EQ(frame->IsColumnEnabled(c), c == TFramePointCloudTable::colView) << c;
  // Click and space on the visibility column.
  tree.ClickCell(Row(1), TFramePointCloudTable::colView);
  EXPECT_FALSE(cloud->GetViewing());
  tree.SetFocusedColumn(TFramePointCloudTable::colView);
  // The click above hid the cloud, so the space has to show it again.
  tree.PressKey(VK_SPACE);
  EXPECT_TRUE(cloud->GetViewing());
}

TEST_F(FramePointCloudTable, AReleaseOutsideTheCellsImageDoesNothing) {
  pclPointCloudProxyClass* cloud = AddCloud("a");
  Refresh();
  const TRect cell = frame->VSTree->GetDisplayRect(Row(1), TFramePointCloudTable::colMouseMove);
  // One pixel in from the corner is inside the cell but beside its image; the image lies around
  // the middle, where the next click lands.
  frame->VSTree->ClickAt(cell.Left + 1, cell.Top + 1);
  EXPECT_FALSE(cloud->GetEditEnabled());
  frame->VSTree->ClickAt((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  EXPECT_TRUE(cloud->GetEditEnabled());
  EXPECT_EQ(frame->VSTree->GetImageIndex(Row(1), ikNormal, TFramePointCloudTable::colMouseMove), 1);
  frame->VSTree->ClickAt((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2, mbRight);
  // Editing was already on, so a right click that acted would have switched it off.
  EXPECT_TRUE(cloud->GetEditEnabled());
}

TEST_F(FramePointCloudTable, ADigitOnAHeightCellOpensTheEditorHoldingIt) {
  pclPointCloudProxyClass* cloud = AddCloud("a");
  Refresh();
  TVirtualStringTree& tree = *frame->VSTree;
  tree.SetFocus();
  tree.SetFocusedNode(Row(1));
  tree.SetFocusedColumn(TFramePointCloudTable::colHeight);
  // For digits the key code equals the character, so '7' is passed as both. The editor must start
  // with the typed digit in place of the old height, or the first key would be lost.
  tree.PressKey('7', {}, '7');
  ASSERT_TRUE(tree.IsEditing());
  EXPECT_EQ(ZqMust(tree.GetEditLink()->GetEditor())->GetText(), "7");
  ZqMust(dynamic_cast<TEdit*>(tree.GetEditLink()->GetEditor()))->SetTextAsUser("7.5");
  // The value reaches the cloud only when editing ends; the height goes into the origin's y.
  ASSERT_TRUE(tree.EndEditNode());
  EXPECT_EQ(cloud->GetOrigin().y, 7.5);
  // A full stop starts no editing; a letter only on the name.
  tree.PressKey(0, {}, '.');
  EXPECT_FALSE(tree.IsEditing());
  tree.PressKey(0, {}, 'k');
  EXPECT_FALSE(tree.IsEditing());
  tree.SetFocusedColumn(TFramePointCloudTable::colName);
  tree.PressKey(0, {}, 'k');
  EXPECT_TRUE(tree.IsEditing());
}

// A method is offered only if the project has the system it needs: the Tokyo one for TKY, a
// geographic one for DMS and DD. XY stays available even with no project.
TEST_F(FramePointCloudTable, PositioningMethodsFollowTheProjectsSystems) {
  AddCloud("a");
  Refresh();
  EXPECT_FALSE(frame->ActionPmTKY->GetEnabled());
  EXPECT_TRUE(frame->ActionPmDMS->GetEnabled());  // a new project has its plane zone's geographic system
  Option().ClearGeographicSystem();
  Refresh();
  EXPECT_FALSE(frame->ActionPmDMS->GetEnabled());
  EXPECT_FALSE(frame->ActionPmDD->GetEnabled());
  Option().SetTokyoSystem(9);
  Option().SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  Refresh();
  EXPECT_TRUE(frame->ActionPmTKY->GetEnabled());
  EXPECT_TRUE(frame->ActionPmDD->GetEnabled());
  frame->ActionPmDD->Execute();
  // Execute switches the method and the headings; the check marks follow when the actions are
  // updated.
  frame->ActionList->UpdateActions();
  EXPECT_TRUE(frame->ActionPmDD->GetChecked());
  EXPECT_FALSE(frame->ActionPmLocal->GetChecked());
  EXPECT_EQ(frame->VSTree->GetHeader().GetColumns()[TFramePointCloudTable::colFirst]->GetText(), "Latitude");
  host->CloseProject();
  Refresh();
  for (TAction* a : {frame->ActionPmTKY, frame->ActionPmDMS, frame->ActionPmDD}) EXPECT_FALSE(a->GetEnabled());
  EXPECT_TRUE(frame->ActionPmXY->GetEnabled());
}

TEST_F(FramePointCloudTable, PositionEditsGoThroughTheConverterAndANonFiniteResultLeavesTheOrigin) {
  Option().SetWorldOffset(-12500, -36200);
  Option().SetTerrainNorthSouthDistance(800);
  Option().SetTokyoSystem(9);
  // The fixture attached the model before these options were set. Detaching and attaching it again
  // lets the frame start from the new ones.
  frame->SetModel(nullptr);
  frame->SetModel(model.get());
  pclPointCloudProxyClass* cloud = AddCloud("a");
  cloud->SetOrigin({10, 4, 20});
  Refresh();
  const pclPositionConverterClass& conv = *ZqMust(frame->GetConverter());
  TVirtualStringTree& tree = *frame->VSTree;
  // One edit per method. The typed text goes in through the cell, and read turns the resulting
  // origin back with the same converter, so each case is a round trip. The meaning of the first
  // and second column depends on the method: x and y, or latitude and longitude. The last case is
  // 139 + 40 / 60 + 30.25 / 3600 = 139.675069444.
  struct Case {
    TAction* method;
    TColumnIndex column;
    const char* typed;
    std::function<double(const TPoint3D&)> read;
    double expected, tolerance;
  } cases[] = {
      {frame->ActionPmXY, TFramePointCloudTable::colFirst, "-35000.25",
       [&](const TPoint3D& p) { return conv.DPosToXY(p).x; }, -35000.25, 1e-6},
      {frame->ActionPmTKY, TFramePointCloudTable::colSecond, "-12000.5",
       [&](const TPoint3D& p) { return conv.DPosToTKY(p).y; }, -12000.5, 1e-2},
      {frame->ActionPmDD, TFramePointCloudTable::colFirst, "35.687654321",
       [&](const TPoint3D& p) { return conv.DPosToDD(p).Latitude; }, 35.687654321, 1e-9},
      {frame->ActionPmDMS, TFramePointCloudTable::colSecond, "139° 40' 30.250\" E",
       [&](const TPoint3D& p) { return DMSToDegrees(conv.DPosToDMS(p).Longitude); }, 139.675069444, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The method must be chosen before the text is set, since it decides how the cell reads that
    // text.
    c.method->Execute();
    const double height = cloud->GetOrigin().y;
    tree.SetText(Row(1), c.column, c.typed);
    EXPECT_NEAR(c.read(cloud->GetOrigin()), c.expected, c.tolerance);
    // Compared exactly: an edit in the plane must not touch the height, not even by rounding.
    EXPECT_EQ(cloud->GetOrigin().y, height);
  }
  // A latitude outside the converter's domain leaves the origin.
  frame->ActionPmDD->Execute();
  // A latitude of 1000 has no finite position. The edit is dropped without an exception, unlike
  // text that cannot be read, and the origin must be the same to the last bit.
  const TPoint3D before = cloud->GetOrigin();
  tree.SetText(Row(1), TFramePointCloudTable::colFirst, "1000");
  EXPECT_EQ(cloud->GetOrigin(), before);
  // Text that is no number raises and changes nothing.
  EXPECT_THROW(tree.SetText(Row(1), TFramePointCloudTable::colHeight, "high"), EZqError);
  EXPECT_EQ(cloud->GetOrigin(), before);
}

// With 0 degrees a sign on the degrees would vanish, so the hemisphere has to be carried by the
// letter. The value is -(30 + 15 / 60) / 60, about -0.504 degrees.
TEST_F(FramePointCloudTable, ADmsEditSouthOfTheEquatorStaysSouth) {
  pclPointCloudProxyClass* cloud = AddCloud("a");
  Refresh();
  frame->ActionPmDMS->Execute();
  frame->VSTree->SetText(Row(1), TFramePointCloudTable::colFirst, "0° 30' 15.000\" S");
  const DMSPointType dms = ZqMust(frame->GetConverter())->DPosToDMS(cloud->GetOrigin());
  EXPECT_NEAR(DMSToDegrees(dms.Latitude), -(30 + 15.0 / 60) / 60, 1e-5);
  EXPECT_NE(Cell(1, TFramePointCloudTable::colFirst).find('S'), std::string::npos)
      << Cell(1, TFramePointCloudTable::colFirst);
}

// Compares the converter with an outside tool, which the round trips above cannot do: two matching
// errors, there and back, would cancel. A machine without the tool skips the test.
TEST_F(FramePointCloudTable, PositionEditsAgreeWithCs2cs) {
  if (!ZqToolInstalled("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  pclPointCloudProxyClass* cloud = AddCloud("a");
  Refresh();
  frame->ActionPmXY->Execute();
  frame->VSTree->SetText(Row(1), TFramePointCloudTable::colFirst, "-25000.000");
  // Each edit sets one coordinate and keeps the other, so two are needed to reach the point.
  frame->VSTree->SetText(Row(1), TFramePointCloudTable::colSecond, "12000.000");
  frame->ActionPmDD->Execute();
  const double latitude = std::stod(Cell(1, TFramePointCloudTable::colFirst));
  const double longitude = std::stod(Cell(1, TFramePointCloudTable::colSecond));
  // JGD2011 zone IX (EPSG:6677, X north first) to JGD2011 geographic (EPSG:6668).
  FILE* pipe = popen("echo '-25000 12000' | cs2cs -f %.10f EPSG:6677 EPSG:6668", "r");
  ASSERT_NE(pipe, nullptr);
  double lat = 0, lon = 0;
  // Just the first two numbers are read. cs2cs prints ten decimals, finer than the 1e-8 degrees
  // allowed below, which is about a millimetre on the ground.
  ASSERT_EQ(std::fscanf(pipe, "%lf %lf", &lat, &lon), 2);
  pclose(pipe);
  EXPECT_NEAR(latitude, lat, 1e-8);
  EXPECT_NEAR(longitude, lon, 1e-8);
  (void)cloud;
}

// The number is added to the base name and not to the last proposal: after "site.csv.v21" comes
// "site.csv.v22", not "site.csv.v212".
TEST_F(FramePointCloudTable, ACloudWithoutFileWhoseNameCsvExistsProposesName1ThenName2) {
  pclPointCloudProxyClass* cloud = AddCloud("site.csv.v2");
  frame->SetCurrentPointCloud(cloud);
  Refresh();
  std::vector<std::string> proposed;
  TFileDialogs dialogs;
  dialogs.OnSave = [&](TZqDialog& aDialog) {
    proposed.push_back(aDialog.Files.empty() ? "" : aDialog.Files.front());
    EXPECT_EQ(aDialog.Filter, "All files|*.*");
    // Cancelling keeps the command from writing, so the only files that exist are the ones this
    // test makes.
    aDialog.Result = mrCancel;
  };
  TDialogResponderScope scope(&dialogs);
  frame->ActionExportIt->Execute();
  // The unnamed stream closes at the end of the statement, so the file is there before the next
  // command looks for it.
  std::ofstream("site.csv.v2.csv") << "x";
  frame->ActionExportIt->Execute();
  std::ofstream("site.csv.v21.csv") << "x";
  frame->ActionExportIt->Execute();
  // The base name ends at the last dot, not where ".csv" first occurs.
  ASSERT_EQ(proposed.size(), 3u);
  EXPECT_EQ(fs::path(proposed[0]).filename(), "site.csv.v2.csv");
  EXPECT_EQ(fs::path(proposed[1]).filename(), "site.csv.v21.csv");
  EXPECT_EQ(fs::path(proposed[2]).filename(), "site.csv.v22.csv");
}

// German writes a decimal comma, and the separator is a comma as well. A number formatted by the
// locale would break into two fields, so the script prints the number of fields, 6, before each
// row.
TEST_F(FramePointCloudTable, ATextExportUnderAGermanLocaleReadsBackThroughPythonsCsvModule) {
  if (!ZqToolInstalled("python3")) GTEST_SKIP() << "python3 is not installed";
  // Copied into a string, because the next setlocale call may overwrite the text returned here.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  pclPointCloudProxyClass* cloud = AddCloud("scan", 3);
  frame->SetCurrentPointCloud(cloud);
  pclExportFileFormatSettingClass& format = model->Settings().ExportFileFormat();
  format.SetUsesImportSettings(false);
  format.SetColOrder({1, 2, 3, 4, 5, 6});
  format.SetSeparator(pclSeparatorType::_stCOMMA);
  format.SetPointDecimalPlace(2);
  format.SetColorDecimalPlace(1);
  // Colours are scaled from 0..255 to 0..1 with one decimal: a red of 10 gives 0.039 and prints as
  // 0.0, a red of 20 gives 0.078 and prints as 0.1.
  format.SetColorStrengthMin(0);
  format.SetColorStrengthMax(1);
  Refresh();
  const std::string target = (folder / "out.csv").string();
  TFileDialogs dialogs;
  dialogs.OnSave = [&](TZqDialog& aDialog) {
    aDialog.Files = {target};
    aDialog.Result = mrOk;
  };
  {
    TDialogResponderScope scope(&dialogs);
    frame->ActionExportIt->Execute();
  }
  // The usual locale is back before the results are checked, so a failed assertion below cannot
  // leave later tests with the German one.
  std::setlocale(LC_ALL, old.c_str());
  ASSERT_TRUE(fs::exists(target));
  const std::string script = folder.string() + "/read.py";
  std::ofstream(script) << "import csv,sys\n"
                           "for row in csv.reader(open(sys.argv[1], newline='')):\n"
                           "    print(len(row), ' '.join(row))\n";
  FILE* pipe = popen(("python3 '" + script + "' '" + target + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  // The third column has the opposite sign of the points given: z = -0.25 is written as 0.25.
  EXPECT_EQ(output,
            "6 0.00 0.00 0.00 0.0 1.0 0.0\n"
            "6 1.00 0.50 0.25 0.0 1.0 0.0\n"
            "6 2.00 1.00 0.50 0.1 1.0 0.0\n");
}

// Source and target are the same file here. The points have to be loaded before it is replaced,
// and no own.pcb.writing may be left beside it.
TEST_F(FramePointCloudTable, APcbExportOfAnUnloadedPcbCloudRewritesItWithTheSamePoints) {
  const fs::path file = folder / "own.pcb";
  pclPointCloudProxyClass* cloud = AddPcbCloud("own", file);
  ASSERT_FALSE(cloud->GetHasInstance());
  Refresh();
  frame->VSTree->SetSelected(Row(1), true);
  frame->ActionList->UpdateActions();
  ASSERT_TRUE(frame->ActionExportToPCBFile->GetEnabled());
  frame->ActionExportToPCBFile->Execute();
  // The text after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(cloud->GetHasInstance());
  EXPECT_FALSE(fs::exists(folder / "own.pcb.writing"));
  // A fresh cloud reads the points back from disk, so the check does not rest on what the first
  // one holds in memory.
  auto reread = Create<pclPointCloudProxyClass>(nullptr);
  reread->SetFilename(file.string());
  ASSERT_TRUE(reread->EnsureRealSubject(nullptr));
  const std::vector<PCLPointAndColorType> expected = SomePoints(40, 0.125);
  ASSERT_EQ(reread->GetNumberOfPoints(), 40);
  for (int i = 0; i < 40; ++i) {
    const GLPointType3 p = reread->GetPoint(i);
    // Points are kept as float, so the expected doubles are narrowed in the same way and then
    // compared exactly. Unlike in the text export, z keeps its sign.
    EXPECT_EQ(p.x, static_cast<float>(expected[static_cast<size_t>(i)].Point.x)) << i;
    EXPECT_EQ(p.y, static_cast<float>(expected[static_cast<size_t>(i)].Point.y)) << i;
    EXPECT_EQ(p.z, static_cast<float>(expected[static_cast<size_t>(i)].Point.z)) << i;
    EXPECT_EQ(reread->GetPixel(i), expected[static_cast<size_t>(i)].Color) << i;
  }
}

// The points are in memory, so loading cannot be what fails; only the writing can. Each export
// must report once and leave the earlier file byte for byte.
TEST_F(FramePointCloudTable, AFailingPcbExportLeavesTheOldTargetAsItWas) {
  pclPointCloudProxyClass* cloud = AddCloud("scan", 8);
  // The PCB export takes its target from this name, with the extension changed to .pcb.
  cloud->SetFilename((folder / "scan.csv").string());
  std::ofstream(folder / "scan.pcb", std::ios::binary) << "old target";
  // The new file cannot be written.
  Refresh();
  frame->VSTree->SetSelected(Row(1), true);
  {
    // Allows files no bytes at all. It lasts only for the block, so that the checks and the next
    // setup run without it.
    TZqFileSizeLimit full(0);
    frame->ActionExportToPCBFile->Execute();
  }
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(ReadFile(folder / "scan.pcb"), "old target");
  // The text export alike.
  std::ofstream(folder / "out.txt", std::ios::binary) << "old text";
  // The text export works on the current cloud, where the PCB export works on the selected rows.
  frame->SetCurrentPointCloud(cloud);
  TFileDialogs dialogs;
  dialogs.OnSave = [&](TZqDialog& aDialog) {
    aDialog.Files = {(folder / "out.txt").string()};
    aDialog.Result = mrOk;
  };
  TDialogResponderScope scope(&dialogs);
  {
    TZqFileSizeLimit full(0);
    frame->ActionExportIt->Execute();
  }
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(ReadFile(folder / "out.txt"), "old text");
}

TEST_F(FramePointCloudTable, AnExportWhosePointsCannotBeLoadedIsSkippedWithAMessage) {
  pclPointCloudProxyClass* cloud = AddCloud("gone", 0);
  cloud->SetFilename((folder / "gone.pcb").string());
  Refresh();
  frame->VSTree->SetSelected(Row(1), true);
  frame->ActionExportToPCBFile->Execute();
  EXPECT_FALSE(fs::exists(folder / "gone.pcb"));
  // At least one message, as the failed load may add its own. Only the last must say that the
  // cloud was not exported.
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("not exported"), std::string::npos) << messages.back();
}

// Slots run from 0 to 15, so 16 and 2000000000 become 15 and -3 becomes 0, while 15 is kept. The
// last two columns are not stored and keep their defaults, 5 and 6. A temporary settings folder
// holds the values.
TEST(FramePointCloudTableExportSettings, StoredColumnNumbersOutsideTheSixteenSlotsAreClampedOnLoad) {
  TZqTempFolder settings;
  ZqSetSettingsFolder(settings.Path().string());
  ZqReloadSettings();
  {
    // The key is closed at the end of the block, before the settings object reads the values.
    TZqRegistryKey key(pclSettingsKey() + "\\ExportFileFormat");
    key.WriteInteger("FileCoordinate_X", 16);
    key.WriteInteger("FileCoordinate_Y", -3);
    key.WriteInteger("FileCoordinate_Z", 15);
    key.WriteInteger("FileCoordinate_R", 2000000000);
  }
  auto format = Create<pclExportFileFormatSettingClass>();
  format->LoadFromRegistry();
  EXPECT_EQ(format->ColOrder(), (pclColOrderType{15, 0, 15, 15, 5, 6}));
  ZqReloadSettings();
}

// A centre line refers to its cloud, so that cloud may not be deleted. Image 3 is the grey cross
// and 2 the active one; the free cloud is deleted to show that the column itself still works.
TEST_F(FramePointCloudTable, ACloudUsedByACentreLineShowsTheGreyCrossAndStays) {
  pclPointCloudProxyClass* used = AddCloud("used");
  AddCloud("free");
  ZqMust(model->AppendNewRoad(used), "centre line");
  Refresh();
  TVirtualStringTree& tree = *frame->VSTree;
  EXPECT_EQ(tree.GetImageIndex(Row(1), ikNormal, TFramePointCloudTable::colDelete), 3);
  EXPECT_EQ(tree.GetImageIndex(Row(2), ikNormal, TFramePointCloudTable::colDelete), 2);
  tree.ClickCell(Row(1), TFramePointCloudTable::colDelete);
  EXPECT_EQ(model->IndexOfPointCloud(used), 1);
  tree.ClickCell(Row(2), TFramePointCloudTable::colDelete);
  EXPECT_EQ(model->GetNumberOfPointClouds(), 1);
}
