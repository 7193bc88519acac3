// The main window in the stand-in host: its buttons in and out of
// presentation mode, "Open Files..." under both filters, camera-rig
// configuration files, refreshes, and the 3D view's clicks and keys at
// pixel positions of the host's view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <GL/glu.h>

#include "TestHost.h"
#include "HostEditorForms.h"
#include "ViewInput.h"
#include "Vcl/ShortCuts.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudSettings.h"
#include "model/pclPointCloudProxy.h"
#include "pclCloudTestFiles.h"
#include "pclRoadTestScan.h"
#include "pictures/pclConfiguratin.h"
#include "planes/PointsPlane.h"
#include "roads/PCLRoad.h"
#include "roads/PCLUserReferencePoint.h"
#include "roads/pclSection.h"
#include "shell/CloudPointsPluginMain.h"
#include "roads/pclAnalysisProjectModel.h"
#include "roads/pclTrajectoryWrapper.h"
#include "windows/AnalysisProjectCreationForm.h"
#include "windows/F_AnalysisProjectTable.h"
#include "windows/F_PointCloudTable.h"
#include "windows/F_RoadTable.h"
#include "windows/F_SectionTable.h"
#include "windows/PointCloudMainForm.h"

namespace fs = std::filesystem;

namespace {

// Base fixture. Tests reach the window and the model through the global Aplugin, so both accessors
// are usable only between SetUp, which loads the plug-in, and TearDown, which unloads it.
class FormPointCloudMain : public ::testing::Test {
 protected:
  // The project and the installed main form are in place before the plug-in loads. Loading does
  // not make the main window: until Window() is called, MainFormIfAny() is null, and one of the
  // key tests relies on that.
  void SetUp() override {
    host->NewProject("scan");
    ScanfieldInstallMainForm();
    Scanfield::LoadPlugin();
  }
  // Aplugin is null if a test has already unloaded the plug-in, so the unload is conditional. The
  // responder is checked after the unload, so a dialog that was expected but did not come up fails
  // the test that scripted it.
  void TearDown() override {
    if (Aplugin) Scanfield::UnloadPlugin();
    responder.CheckAllAnswered();
  }

  // GetMainForm makes the window on demand, so the first call here has a side effect that some
  // tests want for its own sake. The plug-in hands out an interface; the cast reaches the concrete
  // form, whose controls the tests drive directly.
  TFormPointCloudMain& Window() {
    IScanfieldMainWindow* window = ZqMust(ZqMust(Aplugin)->GetMainForm(), "main window");
    return *ZqMust(dynamic_cast<TFormPointCloudMain*>(window->GetForm()), "TFormPointCloudMain");
  }
  PointCloudModelClass& Model() { return *ZqMust(ZqMust(Aplugin)->GetModel(), "model"); }
  fs::path Folder() const { return host.Folder().Path(); }

  // Writes five green points one unit apart along x, from (10, 20, 3) to (14, 20, 3), and returns
  // the full path. Configuration files name the same cloud by its bare file name instead, relative
  // to this folder.
  std::string WriteCloud(const std::string& aName) {
    std::vector<pclFilePoint> points;
    for (int i = 0; i < 5; ++i) points.push_back({{10.0 + i, 20.0, 3.0}, {0, 255, 0}});
    pclWriteWholeFile(Folder() / aName, pclPointLines(points));
    return (Folder() / aName).string();
  }
  // A configuration file of those lines, with an empty photo log beside it.
  std::string WriteConfiguration(const std::string& aName, const std::string& aLines) {
    // The log is written on each call with the same empty content, so several configurations can
    // share it. It must lie in the same folder, because the lines refer to it by its bare name.
    pclWriteWholeFile(Folder() / "empty.log", "");
    pclWriteWholeFile(Folder() / aName, aLines);
    return (Folder() / aName).string();
  }
  int Configurations() { return Model().Configurations()->GetNumberOfConfiguratins(); }

  // Declaration order matters here: members are destroyed in reverse, so the scope that points at
  // the responder ends first, then the responder, and the host last.
  TZqTestHost host;
  TScriptedDialogResponder responder;
  TDialogResponderScope answering{&responder};
};

}  // namespace

TEST_F(FormPointCloudMain, TheFilterIsThePointFileExtensionsThenConfigurationFiles) {
  EXPECT_EQ(Window().OpenFilesFilter(),
            "Layser Data(*.dat;*.csv;*.xyz;*.txt;*.asc;*.zqdat;*.pcb;*.las)|"
            "*.dat;*.csv;*.xyz;*.txt;*.asc;*.zqdat;*.pcb;*.las|Configuration(*.cfg)|*.cfg");
  // The filter is built from the settings at the time of the call. With the extensions cut to one,
  // both the label and the mask of the first entry follow, while the configuration entry stays as
  // it was.
  Model().Settings().FileFormat().SetFileExtensions("*.xyz");
  EXPECT_EQ(Window().OpenFilesFilter(), "Layser Data(*.xyz)|*.xyz|Configuration(*.cfg)|*.cfg");
}

TEST_F(FormPointCloudMain, CaptionsPagesAndTheHiddenPictureTab) {
  TFormPointCloudMain& window = Window();
  EXPECT_EQ(window.GetCaption(), "Scanfield");
  EXPECT_EQ(window.btnOpenFiles->GetCaption(), "Open Files...");
  EXPECT_EQ(window.btnNewTerrainPatch->GetCaption(), "Create Terrain patch");
  // As in the VCL, the page count includes pages whose tab is hidden, such as the two checked
  // below.
  EXPECT_EQ(window.PageControl->GetPageCount(), 9);
  EXPECT_EQ(window.TabSheetRenderOption->GetCaption(), "Render Option");
  EXPECT_FALSE(window.TabSheetPicture->GetTabVisible());
  EXPECT_FALSE(window.AnalysisProjects->GetTabVisible());
  EXPECT_FALSE(window.NewAnalysisProjectbtn->GetVisible());
}

TEST_F(FormPointCloudMain, TheHiddenAnalysisPageHoldsItsFrameAndTheHiddenButtonMakesAProject) {
  TFormPointCloudMain& window = Window();
  window.UpdateEditors(nullptr);
  TFrameAnalysisProjectTable& frame = *ZqMust(window.FrameAnalysisProjectTable);
  EXPECT_EQ(frame.GetParent(), window.AnalysisProjects);
  EXPECT_EQ(frame.GetAlign(), alClient);
  EXPECT_EQ(window.NewAnalysisProjectbtn->GetCaption(), "New Analysis Project");
  IZqRoad* road = nullptr;
  ZqMust(host->GetProject())->AddNewRoad(road);
  road->AddPlanPoint(0, 0, false);
  road->AddPlanPoint(0, 100, false);
  ASSERT_TRUE(road->CommitPlan(false));
  // The callback acts as the user and presses OK itself. Returning mrNone leaves the result that
  // the button has set, rather than forcing one from the script.
  responder.ExpectForm("AnalysisProjectCreationForm", [&](TCustomForm& f) {
    auto& dialog = dynamic_cast<TAnalysisProjectCreationForm&>(f);
    dialog.ProjectName->SetTextAsUser("Survey");
    dialog.ComboBox1->SetTextAsUser(road->GetName());
    dialog.okbtn->Click();
    return mrNone;
  });
  // The button is never shown: its handler is what a click would run.
  ASSERT_TRUE(window.NewAnalysisProjectbtn->OnClick);
  window.NewAnalysisProjectbtn->OnClick(window.NewAnalysisProjectbtn);
  // Analysis projects are counted from 0 in the frame, unlike clouds, roads and sections in the
  // model, which are counted from 1.
  ASSERT_EQ(frame.GetProjectCount(), 1);
  EXPECT_EQ(ZqMust(dynamic_cast<TTrajectoryWrapperRoadClass*>(ZqMust(frame.GetAnalysisProject(0))->GetTrajectory()))
                ->GetRoad(),
            road);
}

TEST_F(FormPointCloudMain, PointFilesOpenAsCloudsAndTheFirstBecomesCurrent) {
  const std::string a = WriteCloud("a.txt"), b = WriteCloud("b.txt");
  responder.ExpectOpenFiles({a, b}, 1);
  TFormPointCloudMain& window = Window();
  // Starting on another page makes the later check of the active page meaningful: opening the
  // files has to switch to the cloud page.
  window.PageControl->SetActivePage(window.TabSheetRegion);
  window.btnOpenFilesClick();
  ASSERT_EQ(Model().GetNumberOfPointClouds(), 2);
  EXPECT_EQ(window.GetCurrentPointCloud(), Model().GetPointCloud(1));
  EXPECT_EQ(window.PageControl->GetActivePage(), window.TabSheetPointCloud);
  EXPECT_TRUE(window.btnNewRoad->GetEnabled());
}

TEST_F(FormPointCloudMain, InPresentationModeTheCreatingCommandsAreOffAndSettingsStay) {
  Model().LoadPointCloudFromFiles({WriteCloud("a.txt")}, nullptr);
  TFormPointCloudMain& window = Window();
  // The table must receive the model before a cloud can be chosen in it, hence a refresh before
  // the choice. The one after it brings the buttons into line with the chosen cloud.
  window.UpdateEditors(nullptr);
  window.FramePointCloudTable->SetCurrentPointCloud(Model().GetPointCloud(1));
  window.UpdateEditors(nullptr);
  EXPECT_TRUE(window.btnOpenFiles->GetEnabled());
  EXPECT_TRUE(window.btnNewRoad->GetEnabled());
  EXPECT_TRUE(window.btnNewTerrainPatch->GetEnabled());
  EXPECT_TRUE(window.FrameRoadTable->GetEditable());
  host->SetPresentationMode(true);
  // The mode is set in the host, and the window is then refreshed by hand before its buttons are
  // read.
  window.UpdateEditors(nullptr);
  EXPECT_FALSE(window.btnOpenFiles->GetEnabled());
  EXPECT_FALSE(window.btnNewRoad->GetEnabled());
  EXPECT_FALSE(window.btnNewTerrainPatch->GetEnabled());
  EXPECT_TRUE(window.btnSettings->GetEnabled());
  EXPECT_FALSE(window.FrameRoadTable->GetEditable());
  EXPECT_FALSE(window.FrameSectionTable->GetEditable());
  EXPECT_TRUE(window.btnHelp->GetEnabled());
  EXPECT_TRUE(window.BtnColorMapping->GetEnabled());
}

TEST_F(FormPointCloudMain, ConfigurationFilesAddConfigurationsAndOpenTheirCloudOncePerMention) {
  WriteCloud("scan.txt");
  const std::string first =
      WriteConfiguration("first.cfg", "PhotoLog=empty.log\nName=Rig\nPointsCloud=scan.txt\nPhotoStreamCount=0\n");
  const std::string second = WriteConfiguration("second.cfg", "PhotoLog=empty.log\nPointsCloud=scan.txt\nPhotoFOV=90\n");
  const std::string none = WriteConfiguration("none.cfg", "Name=No log\nPointsCloud=scan.txt\n");
  // The file without a log stands in the middle to show that it is passed over without ending the
  // loop. The two others both name scan.txt, and it is opened for each of them: two configurations
  // and two clouds from one file, with no check for duplicates.
  responder.ExpectOpenFiles({first, none, second}, 2);
  Window().btnOpenFilesClick();
  ASSERT_EQ(Configurations(), 2);
  const pclConfiguratinClass* rig = Model().Configurations()->GetConfiguratin(1);
  EXPECT_EQ(rig->Name(), "Rig");
  EXPECT_EQ(rig->GetNumberOfStreams(), 0);
  // Without "PhotoFOV" the default settings' field of view.
  EXPECT_DOUBLE_EQ(rig->SaveData().FOV, Model().Settings().Defaults().PictureFOV());
  // The file gives the angle in degrees and the configuration keeps radians, so 90 becomes pi / 2.
  EXPECT_NEAR(Model().Configurations()->GetConfiguratin(2)->SaveData().FOV, M_PI / 2, 1e-12);
  EXPECT_EQ(Model().GetNumberOfPointClouds(), 2);
}

TEST_F(FormPointCloudMain, AFileWithoutPhotoLogAddsNothingAndOpensNoCloud) {
  WriteCloud("scan.txt");
  Window().OpenFilesForConfiguration({WriteConfiguration("none.cfg", "Name=No log\nPointsCloud=scan.txt\n")});
  EXPECT_EQ(Configurations(), 0);
  EXPECT_EQ(Model().GetNumberOfPointClouds(), 0);
}

TEST_F(FormPointCloudMain, PointFilesUnderTheConfigurationFilterAreSkipped) {
  // The filter index decides how the chosen files are read, not their extension. A point file
  // chosen under filter 2 is treated as a configuration, has no log line, and so adds nothing.
  responder.ExpectOpenFiles({WriteCloud("scan.txt")}, 2);
  Window().btnOpenFilesClick();
  EXPECT_EQ(Configurations(), 0);
  EXPECT_EQ(Model().GetNumberOfPointClouds(), 0);
}

TEST_F(FormPointCloudMain, ANumberThatDoesNotParseEndsTheReadingAndKeepsEarlierConfigurations) {
  const std::string good = WriteConfiguration("good.cfg", "PhotoLog=empty.log\n");
  // The log line comes before the bad number, so this file has already met the condition for a
  // configuration when the parse fails. The count of 1 shows that the half-read one is not added.
  const std::string bad = WriteConfiguration("bad.cfg", "PhotoLog=empty.log\nPhotoFOV=wide\n");
  EXPECT_THROW(Window().OpenFilesForConfiguration({good, bad}), EZqError);
  EXPECT_EQ(Configurations(), 1);
}

TEST_F(FormPointCloudMain, ARefreshFromTheCloudTableLeavesTheCloudTableAlone) {
  TFormPointCloudMain& window = Window();
  window.UpdateEditors(nullptr);
  Owned<PointCloudModelClass> other = Create<PointCloudModelClass>(nullptr);
  window.SetModel(other.get());
  // The argument names the editor that asked for the refresh, and that editor is skipped. The
  // table therefore still holds the old model although the window already has the new one; a null
  // sender updates it too.
  window.UpdateEditors(window.FramePointCloudTable);
  EXPECT_EQ(window.FramePointCloudTable->GetModel(), &Model());
  window.UpdateEditors(nullptr);
  EXPECT_EQ(window.FramePointCloudTable->GetModel(), other.get());
  // The window and its frames must return to the plug-in's model before the test ends, because the
  // other model is destroyed with its local owner and they would be left pointing at it.
  window.SetModel(&Model());
  window.UpdateEditors(nullptr);
}

TEST_F(FormPointCloudMain, HelpShowsItsTopic) {
  Window().Show();
  Window().btnHelp->Click();
  EXPECT_NE(host.LogText().find("help: topic 10219"), std::string::npos) << host.LogText();
}

TEST_F(FormPointCloudMain, ANewCentreLineIsOnTheCurrentCloudAndShowsItsPage) {
  Model().LoadPointCloudFromFiles({WriteCloud("a.txt")}, nullptr);
  TFormPointCloudMain& window = Window();
  window.UpdateEditors(nullptr);
  window.FramePointCloudTable->SetCurrentPointCloud(Model().GetPointCloud(1));
  window.btnNewRoadClick();
  ASSERT_EQ(Model().GetNumberofRoads(), 1);
  EXPECT_EQ(window.GetCurrentRoad(), Model().GetRoad(1));
  EXPECT_EQ(window.GetCurrentRoad()->PointCloud(), Model().GetPointCloud(1));
  EXPECT_EQ(window.PageControl->GetActivePage(), window.TabSheetRoad);
  // The new centre line becomes current without any plane being chosen on it.
  EXPECT_EQ(window.GetCurrentPlane(), nullptr);
}

// ---------------------------------------------------------------- keys and clicks without reference points

TEST_F(FormPointCloudMain, DeleteWithoutAMainWindowChangesNothingAndPassesTheKeyOn) {
  // The key goes in by reference: the handler sets it to 0 when it has used it, and an unchanged
  // value lets the host act on it. Popup item 2 is the delete command, and it stays invisible
  // while there is no main window.
  uint16_t key = VK_DELETE;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(key, VK_DELETE);
  EXPECT_EQ(Aplugin->MainFormIfAny(), nullptr);
  EXPECT_FALSE(ZqMust(Aplugin->GetPopupItem(2))->GetVisible());
}

TEST_F(FormPointCloudMain, AKeyWhoseItemCannotRunIsPassedOn) {
  // Called just to make the window. That makes the delete item visible, but with no reference
  // point to delete it is disabled, so the key is still not used.
  Window();
  uint16_t key = VK_DELETE;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(key, VK_DELETE);
  EXPECT_TRUE(ZqMust(Aplugin->GetPopupItem(2))->GetVisible());
  EXPECT_FALSE(ZqMust(Aplugin->GetPopupItem(2))->GetEnabled());
}

TEST_F(FormPointCloudMain, AClickFarFromEveryCandidatePicksNothing) {
  TFormPointCloudMain& window = Window();
  // Press and release at the same pixel form a still click, the gesture that picks.
  Aplugin->FormMainOpenGLMouseDown(nullptr, mbLeft, {ssLeft}, 10, 10);
  Aplugin->FormMainOpenGLMouseUp(nullptr, mbLeft, {}, 10, 10);
  EXPECT_FALSE(window.GetHandledMouse());
  // An unhandled click must leave the host's command alone, so any value other than 0 will do
  // here. A handled click turns it into 0, which the view tests see as "command 0".
  int command = 3;
  Aplugin->FormMainModelClick(nullptr, command);
  EXPECT_EQ(command, 3);
}

TEST_F(FormPointCloudMain, WithoutEditableCloudsMovesAndTurnsAreNotHandled) {
  Model().LoadPointCloudFromFiles({WriteCloud("a.txt")}, nullptr);
  bool handled = false;
  Aplugin->FormMainOpenGLMove(nullptr, 1, 2, 3, handled);
  EXPECT_FALSE(handled);
  Aplugin->FormMainOpenGLRotate(nullptr, 90, handled);
  EXPECT_FALSE(handled);
}

// ---------------------------------------------------------------- reference points set by clicks in the 3D view

namespace {

// A short mobile-mapping cloud with a centre line on it, painted in the
// host's 3D view so that its points have window pixels.
class FormPointCloudMainView : public FormPointCloudMain {
 protected:
  void SetUp() override {
    // The base SetUp comes first because Model() and Window() need the loaded plug-in.
    FormPointCloudMain::SetUp();
    // Five straight profiles of eleven points each give five planes, one per profile, so plane k
    // belongs to profile k - 1 in the scan's own counting.
    scan.Profiles = 5;
    scan.Bend = 0;
    scan.Spacing = 2;
    scan.PointsPerProfile = 11;
    cloud = Model().AppendNewPointCloud();
    scan.FillCloud(*cloud);
    ASSERT_EQ(cloud->GetNumberOfPlanes(), 5);
    window = &Window();
    window->UpdateEditors(nullptr);
    // A new centre line is attached to the current cloud, so the cloud is chosen before the button
    // runs.
    window->FramePointCloudTable->SetCurrentPointCloud(cloud);
    window->btnNewRoadClick();
    road = ZqMust(window->GetCurrentRoad());
    const TDoubleVolume v = Model().CalculateVolume();
    const TPoint3D c{(v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2, (v.z1 + v.z2) / 2};
    auto& camera = *host->View3D().GetOpenGL()->GetCamera();
    // The eye stands 12 behind and 12 above the centre of the volume, so the view looks down at 45
    // degrees from about 17 units away. The camera is set before the paint, since the pixels
    // computed later must match the view that was painted.
    camera.GetEyePoint()->Set(static_cast<float>(c.x), static_cast<float>(c.y + 12), static_cast<float>(c.z + 12));
    camera.GetViewPoint()->Set(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
    host->PaintViews();
  }
  // The window pixel of the plane's i-th point (from 1), as the pick sees it.
  TPoint Pixel(PointsPlaneClass* aPlane, int i) {
    double model[16], projection[16];
    int32_t viewport[4];
    cloud->GetPickMatrix(model, projection, viewport);
    const TPoint3D p = aPlane->GetPoint(i);
    double wx = 0, wy = 0, wz = 0;
    EXPECT_EQ(gluProject(p.x, p.y, p.z, model, projection, viewport, &wx, &wy, &wz), GL_TRUE);
    // gluProject measures y upwards from the bottom edge, whereas mouse positions count down from
    // the top, so y is flipped: in a view 600 high, a result of 150 becomes row 450. Rounding
    // keeps the click within half a pixel of the point.
    return {static_cast<int>(std::lround(wx)), static_cast<int>(std::lround(viewport[3] - wy))};
  }
  // Sets the reference point of plane k (from 1) by a click on its middle point.
  void ClickMiddleOf(int k) {
    PointsPlaneClass* plane = cloud->GetPlane(k);
    // The plane is made current before the click so that its points are the ones offered for
    // picking.
    window->SetCurrentPlane(plane);
    // Middle() counts points from 0 and GetPoint from 1, hence the added one.
    const TPoint p = Pixel(plane, scan.Middle() + 1);
    input.Click(p.X, p.Y);
  }

  pclRoadTestScan scan;
  pclPointCloudProxyClass* cloud = nullptr;
  TFormPointCloudMain* window = nullptr;
  PCLRoadClass* road = nullptr;
  // Built after the base class, so the host it refers to already exists and outlives it.
  TZqHostViewInput input{host.Host()};
};

}  // namespace

TEST_F(FormPointCloudMainView, AStillClickOnAPlanePointSetsItsReferencePointAndKeepsTheHostsSelection) {
  ClickMiddleOf(2);
  ASSERT_EQ(road->GetNumberOfURPoints(), 1);
  EXPECT_EQ(road->GetURPoint(1)->Plane(), cloud->GetPlane(2));
  // Index takes the profile and the point from 0, so plane 2 is profile 1.
  EXPECT_EQ(road->GetURPoint(1)->PointIndex(), scan.Index(1, scan.Middle()));
  EXPECT_TRUE(window->GetHandledMouse());
  EXPECT_EQ(input.LastSelection(), "kept (command 0)");
  // The trace runs again: the current object is the line item on that plane.
  ASSERT_NE(window->GetCurrentLineItem(), nullptr);
  EXPECT_EQ(window->GetCurrentPlane(), cloud->GetPlane(2));
  // A click on a neighbouring point of the same plane moves the point.
  window->SetCurrentPlane(cloud->GetPlane(2));
  const TPoint p = Pixel(cloud->GetPlane(2), scan.Middle() + 3);
  input.Click(p.X, p.Y);
  // A plane carries one reference point per centre line: the second click replaces the index
  // instead of adding a point. Pixel was asked for Middle() + 3 counted from 1, which is Middle()
  // + 2 in the index.
  ASSERT_EQ(road->GetNumberOfURPoints(), 1);
  EXPECT_EQ(road->GetURPoint(1)->PointIndex(), scan.Index(1, scan.Middle() + 2));
}

TEST_F(FormPointCloudMainView, OnAReferencePointThePlanePointUnderItWins) {
  // The reference point and its line item lie on the plane point, at the
  // same distance from the click: the plane point is taken, so the point
  // is set again and the trace runs, leaving its line item current (the
  // reference point would have made its plane current instead).
  ClickMiddleOf(2);
  window->SetCurrentPlane(cloud->GetPlane(2));
  // Choosing the plane has cleared the current line item, so the one found after the click can
  // come only from the trace that this click started.
  ASSERT_EQ(window->GetCurrentLineItem(), nullptr);
  const TPoint p = Pixel(cloud->GetPlane(2), scan.Middle() + 1);
  input.Click(p.X, p.Y);
  EXPECT_TRUE(window->GetHandledMouse());
  ASSERT_EQ(road->GetNumberOfURPoints(), 1);
  EXPECT_EQ(road->GetURPoint(1)->PointIndex(), scan.Index(1, scan.Middle()));
  ASSERT_NE(window->GetCurrentLineItem(), nullptr);
  EXPECT_EQ(window->GetCurrentLineItem()->GetPlane(), cloud->GetPlane(2));
}

TEST_F(FormPointCloudMainView, AClickFarFromThePlanePicksNothingAndADragPicksNothing) {
  window->SetCurrentPlane(cloud->GetPlane(2));
  const TPoint p = Pixel(cloud->GetPlane(2), 1);
  input.Click(p.X + 200, p.Y + 200);
  EXPECT_FALSE(window->GetHandledMouse());
  EXPECT_EQ(road->GetNumberOfURPoints(), 0);
  // The drag ends exactly on a plane point, so it would pick if the release position alone
  // counted. Five pixels of travel are enough to rule it out as a click.
  input.Drag(p.X - 5, p.Y, p.X, p.Y);
  EXPECT_EQ(road->GetNumberOfURPoints(), 0);
  // -1 stands for no hot spot.
  EXPECT_EQ(window->GetHotSpotPointIndex(), -1);
}

TEST_F(FormPointCloudMainView, HoveringAPlanePointMakesItTheHotSpot) {
  window->SetCurrentPlane(cloud->GetPlane(3));
  const TPoint p = Pixel(cloud->GetPlane(3), 1);
  input.Hover(p.X, p.Y);
  // The first point of plane 3 is profile 2, point 0. Hovering needs no button and sets no
  // reference point; moving away resets the index.
  EXPECT_EQ(window->GetHotSpotPointIndex(), scan.Index(2, 0));
  input.Hover(p.X + 300, p.Y + 300);
  EXPECT_EQ(window->GetHotSpotPointIndex(), -1);
}

TEST_F(FormPointCloudMainView, DeletingTheLastReferencePointMakesTheNewLastCurrentAndTheOnlyOneClears) {
  ClickMiddleOf(2);
  ClickMiddleOf(4);
  ASSERT_EQ(road->GetNumberOfURPoints(), 2);
  // The clicks leave a line item current, so the plane is chosen again to direct the delete at its
  // reference point.
  window->SetCurrentPlane(cloud->GetPlane(4));
  uint16_t key = VK_DELETE;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  // The item ran: the host must not delete its selection too.
  EXPECT_EQ(key, 0);
  ASSERT_EQ(road->GetNumberOfURPoints(), 1);
  EXPECT_EQ(window->GetCurrentPlane(), cloud->GetPlane(2));
  // No plane is chosen in between: the first deletion left plane 2 current, and this one acts on
  // it. This time the key takes the host's own route rather than a direct call to the handler.
  EXPECT_TRUE(input.PressKey(VK_DELETE));
  EXPECT_EQ(road->GetNumberOfURPoints(), 0);
  EXPECT_EQ(window->GetCurrentPlane(), nullptr);
}

TEST_F(FormPointCloudMainView, PreviousAndNextStepBetweenReferencePoints) {
  // Planes 2 and 4 stay without reference points, so a step from 3 to 5 shows that the commands go
  // from reference point to reference point and not from plane to plane.
  ClickMiddleOf(1);
  ClickMiddleOf(3);
  ClickMiddleOf(5);
  window->SetCurrentPlane(cloud->GetPlane(3));
  uint16_t key = VK_F8;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(window->GetCurrentPlane(), cloud->GetPlane(5));
  // The key must be loaded again, since the step before has set it to 0.
  key = VK_F7;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(window->GetCurrentPlane(), cloud->GetPlane(3));
  // Past the last one the key goes on to the host.
  window->SetCurrentPlane(cloud->GetPlane(5));
  key = VK_F8;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(key, VK_F8);
}

TEST_F(FormPointCloudMainView, ACancelledNewSectionLeavesNoSectionAndNoHostSection) {
  ClickMiddleOf(2);
  ClickMiddleOf(4);
  ASSERT_NE(window->GetCurrentLineItem(), nullptr);
  IZqProjectForRoad& project = *ZqMust(host->GetProject());
  // A host section of the user's own comes after the one made for the new
  // section: the cancel must not delete it.
  IZqSection* mine = nullptr;
  // The callback runs while the editor is open, after the plug-in has made its own host section,
  // so the user's section becomes the last one.
  responder.ExpectForm("FormSectionEditor", [&project, &mine](TCustomForm&) {
    mine = project.AddNewSection();
    return mrCancel;
  });
  // Taken before the key press, so it counts neither the plug-in's section nor the user's.
  const int before = project.GetNumberOfSections();
  uint16_t key = VK_F5;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Model().GetNumberOfSections(), 0);
  ASSERT_EQ(project.GetNumberOfSections(), before + 1);
  // The count alone would not reveal a wrong deletion. Starting from 0 there are two sections
  // during the dialog, and removing either leaves one; the identity of the last shows that the
  // user's survived.
  EXPECT_EQ(project.GetSection(project.GetNumberOfSections()), mine);
}

TEST_F(FormPointCloudMainView, ACancelledNewSectionOnABoundCentreLineLeavesTheHostRoadAsBefore) {
  ClickMiddleOf(2);
  ClickMiddleOf(4);
  ASSERT_NE(window->GetCurrentLineItem(), nullptr);
  IZqProjectForRoad& project = *ZqMust(host->GetProject());
  IZqRoad* hostRoad = nullptr;
  project.AddNewRoad(hostRoad);
  hostRoad->AddPlanPoint(0, 0, false);
  hostRoad->AddPlanPoint(0, 400, false);
  ASSERT_TRUE(hostRoad->CommitPlan(false));
  IZqSection* base = project.AddNewSection();
  hostRoad->SetBaseSection(base);
  IZqRoadThing* users = nullptr;
  // The host road gets content of its own before it is bound, so that the cancel has something to
  // lose: a base section and one thing that uses it.
  hostRoad->AddSectionThing(users, 3, base);
  road->SetRoadInstance(hostRoad);
  // Binding does not copy the host road's things into the centre line, so any that appear later
  // come from the section command.
  ASSERT_EQ(road->GetNumberOfThings(), 0);
  responder.ExpectForm("FormSectionEditor", mrCancel);
  uint16_t key = VK_F5;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  // The cancel has to undo both sides: nothing remains on the centre line, and the host road keeps
  // exactly the user's thing and its base section.
  EXPECT_EQ(road->GetNumberOfThings(), 0);
  ASSERT_EQ(hostRoad->GetNumberOfThings(), 1);
  EXPECT_EQ(hostRoad->GetThing(1), users);
  EXPECT_EQ(hostRoad->GetBaseSection(), base);
  EXPECT_EQ(Model().GetNumberOfSections(), 0);
}

TEST_F(FormPointCloudMainView, F5OnAnExistingSectionOpensTheEditorForIt) {
  ClickMiddleOf(2);
  ClickMiddleOf(4);
  // The first press is accepted, which creates the section that the second press must find again
  // instead of making another.
  responder.ExpectForm("FormSectionEditor", mrOk);
  uint16_t key = VK_F5;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  ASSERT_EQ(Model().GetNumberOfSections(), 1);
  pclSectionClass* section = Model().GetSection(1);
  IZqSection* hostSection = section->SectionInstance();
  ASSERT_NE(hostSection, nullptr);
  // Stays null if the editor does not open, and since the host section was checked to be non-null,
  // the comparison below would then fail.
  IZqSection* shown = nullptr;
  responder.ExpectForm("FormSectionEditor", [&shown](TCustomForm& aForm) {
    shown = dynamic_cast<TZqHostSectionEditor&>(aForm).GetSection();
    return mrCancel;
  });
  key = VK_F5;
  Aplugin->FormMainKeyDown(nullptr, key, {});
  EXPECT_EQ(shown, hostSection);
  // Cancelled on an existing section: nothing changes.
  ASSERT_EQ(Model().GetNumberOfSections(), 1);
  EXPECT_EQ(Model().GetSection(1)->SectionInstance(), hostSection);
}

TEST_F(FormPointCloudMain, TheViewMovesAndTurnsOnlyEditableClouds) {
  Model().LoadPointCloudFromFiles({WriteCloud("a.txt"), WriteCloud("b.txt")}, nullptr);
  pclPointCloudProxyClass* moving = Model().GetPointCloud(2);
  moving->SetEditEnabled(true);
  // Both origins are copied before the move, so the comparisons are with the old positions. The
  // first cloud must match exactly because nothing is added to it.
  const TPoint3D still = Model().GetPointCloud(1)->GetOrigin(), before = moving->GetOrigin();
  TZqHostViewInput input(host.Host());
  EXPECT_TRUE(input.MoveView(1, 2, 3));
  EXPECT_EQ(Model().GetPointCloud(1)->GetOrigin().x, still.x);
  EXPECT_DOUBLE_EQ(moving->GetOrigin().x, before.x + 1);
  EXPECT_DOUBLE_EQ(moving->GetOrigin().z, before.z + 3);
  EXPECT_TRUE(input.TurnView(90));
  // Editing is switched off again on the same cloud, which shows that the flag is consulted at
  // each move and turn. With no editable cloud left, both report that they were not handled.
  moving->SetEditEnabled(false);
  EXPECT_FALSE(input.MoveView(1, 0, 0));
  EXPECT_FALSE(input.TurnView(90));
}

TEST_F(FormPointCloudMainView, TheHotSpotShowsMagentaAtTheHoveredPointWhileTheWindowShows) {
  window->Show();
  window->SetCurrentPlane(cloud->GetPlane(3));
  const TPoint p = Pixel(cloud->GetPlane(3), scan.Middle() + 1);
  input.Hover(p.X, p.Y);
  ASSERT_EQ(window->GetHotSpotPointIndex(), scan.Index(2, scan.Middle()));
  // Hovering has set the index; the view is painted again so that the mark is in the pixels read
  // back.
  host->PaintViews();
  const TZqGLPixels pixels = host->View3D().ReadPixels();
  auto magenta = [&](int y) {
    const uint8_t* c = pixels.At(p.X, y);
    // The limits leave a little room around pure magenta (255, 0, 255) for rounding in the frame
    // buffer.
    return c[0] > 240 && c[1] < 15 && c[2] > 240;
  };
  // Rows may count from either edge of the read-back.
  EXPECT_TRUE(magenta(p.Y) || magenta(pixels.Height - 1 - p.Y));
  window->Hide();
  host->PaintViews();
  const TZqGLPixels hidden = host->View3D().ReadPixels();
  const uint8_t* a = hidden.At(p.X, p.Y);
  const uint8_t* b = hidden.At(p.X, hidden.Height - 1 - p.Y);
  EXPECT_FALSE(a[0] > 240 && a[1] < 15 && a[2] > 240);
  EXPECT_FALSE(b[0] > 240 && b[1] < 15 && b[2] > 240);
}
