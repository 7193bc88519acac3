// The measuring window: rows started by their buttons, points picked by
// still left clicks in the host's 3D view, the row's markers and its three
// distances, and the mark that keeps the host from selecting after a
// measuring click.
#include <gtest/gtest.h>

#include <string>

#include "HostProject.h"
#include "Terrain.h"
#include "TestHost.h"
#include "ViewInput.h"
#include "Tour.h"
#include "core/CPPPluginResIDs.h"
#include "shell/CloudPointsPluginMain.h"
#include "windows/pclMeasureForm.h"

namespace {

// A marker is painted in the first colour while its point is the next to be picked, and in the
// second otherwise.
constexpr TRGBA kWaiting{255, 223, 223, 255};
constexpr TRGBA kWindow{255, 255, 255, 255};

class FormPCLMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare captions, so the language is set and the strings are loaded before the
    // window is made.
    CPPPluginRes.SetLanguage(1);
    LoadResourceStr();
    form = Create<TFormPCLMeasure>(nullptr);
    form->Show();
    view = host->View3D().GetOpenGL();
  }
  // A still left click at a pixel of the host's 3D view.
  void Click(int x, int y, TObject* sender = nullptr) {
    // Press and release come at the same pixel, which is what makes the click a still one. Another
    // sender can be passed to show that only the 3D view's clicks count.
    form->GLMouseDown(sender ? sender : view, mbLeft, {ssLeft}, x, y);
    form->GLMouseUp(sender ? sender : view, mbLeft, {}, x, y);
  }
  TPoint3D Under(int x, int y) {
    // The expected point is asked of the view itself, so the comparison holds whatever the scene
    // shows at that pixel.
    const GLPointClass p = view->Find3DCoordinatesAtPos(x, y, 1.0f);
    return {p.X(), p.Y(), p.Z()};
  }
  // Renders the marker and reads one pixel of it, so the tests see the colour really painted.
  static TRGBA Marker(TShape* shape) { return shape->Render()->GetPixel(12, 10); }

  // Members are destroyed in reverse order, so the form goes before the host it was made on. The
  // view belongs to the host and is only borrowed.
  TZqTestHost host;
  Owned<TFormPCLMeasure> form;
  TZqOpenGL* view = nullptr;
};

}  // namespace

TEST_F(FormPCLMeasure, FiveRowsStackedInAToolWindowNumberedOnTheirButtons) {
  EXPECT_EQ(form->GetCaption(), "Measure Tool");
  EXPECT_EQ(form->GetClientWidth(), 466);
  EXPECT_EQ(form->GetClientHeight(), 165);
  EXPECT_EQ(form->GetFormStyle(), fsStayOnTop);
  for (int i = 1; i <= TFormPCLMeasure::ROW_COUNT; ++i) {
    TFramePclMeasure* row = form->GetMeasure(i);
    EXPECT_EQ(row->GetSerialNumber(), i);
    EXPECT_EQ(row->ButtonMeasure->GetCaption(), "Measure " + std::to_string(i));
    EXPECT_EQ(row->GetLeft(), 8);
    // Rows are 31 pixels apart, so the fifth starts at 8 + 4 x 31 = 132. With a height of 25 and a
    // margin of 8 it ends at the client height of 165.
    EXPECT_EQ(row->GetTop(), 8 + (i - 1) * 31);
    // A count of -1 marks a row not yet started; a started row that waits for its first point has
    // 0.
    EXPECT_EQ(row->GetSetCount(), -1);
    EXPECT_FALSE(row->ShapeP1->GetVisible());
  }
  EXPECT_EQ(form->FramePclMeasure5->GetTop() + form->FramePclMeasure5->GetHeight() + 8, 165);
  EXPECT_FALSE(form->GetIsRequireMouseMessage());
  // A row outside the window has no serial number to show, so its caption is the bare word.
  auto alone = Create<TFramePclMeasure>(nullptr);
  alone->UpdateEditors(nullptr);
  EXPECT_EQ(alone->ButtonMeasure->GetCaption(), "Measure");
}

TEST_F(FormPCLMeasure, TwoStillClicksFillTheRowWhichThenLetsTheMouseGo) {
  TFramePclMeasure* row = form->FramePclMeasure1;
  // The button makes its row the current one, and as long as there is a current row the window
  // asks for the mouse.
  row->ButtonMeasure->Click();
  EXPECT_EQ(form->GetCurrentMeasure(), row);
  EXPECT_TRUE(form->GetIsRequireMouseMessage());
  EXPECT_TRUE(row->ShapeP1->GetVisible());
  EXPECT_EQ(Marker(row->ShapeP1), kWaiting);
  EXPECT_EQ(Marker(row->ShapeP2), kWindow);
  Click(100, 120);
  EXPECT_EQ(row->GetSetCount(), 1);
  EXPECT_EQ(row->GetPoint(1), Under(100, 120));
  EXPECT_EQ(Marker(row->ShapeP1), kWindow);
  EXPECT_EQ(Marker(row->ShapeP2), kWaiting);
  EXPECT_EQ(row->EditDistance->GetText(), "");
  Click(300, 200);
  EXPECT_EQ(row->GetSetCount(), 2);
  EXPECT_EQ(row->GetPoint(2), Under(300, 200));
  EXPECT_NE(row->EditDistance->GetText(), "");
  // Complete: no current row, so the main window gets the clicks again.
  EXPECT_EQ(form->GetCurrentMeasure(), nullptr);
  EXPECT_FALSE(form->GetIsRequireMouseMessage());
  EXPECT_FALSE(row->ShapeP1->GetVisible());
  EXPECT_FALSE(row->GetActive());
  // SetPoint answers whether the row is complete. Here it already is, so the answer is true and
  // the point is dropped.
  EXPECT_TRUE(row->SetPoint({9, 9, 9}));
  EXPECT_EQ(row->GetPoint(2), Under(300, 200));
}

TEST_F(FormPCLMeasure, ACompleteRowShowsTheHorizontalHeightAndStraightDistances) {
  TFramePclMeasure* row = form->FramePclMeasure3;
  // Clear alone readies a row for points, without its button and without making it the window's
  // current row.
  row->Clear();
  EXPECT_FALSE(row->SetPoint({0, 0, 0}));
  EXPECT_TRUE(row->SetPoint({3, 4, 0}));
  // The y axis points up: from (0, 0, 0) to (3, 4, 0) the horizontal part is 3, the height 4 and
  // the straight distance the root of 9 + 16, which is 5.
  EXPECT_EQ(row->EditDeltaW->GetText(), "3.000 m");
  EXPECT_EQ(row->EditDeltaH->GetText(), "4.000 m");
  EXPECT_EQ(row->EditDistance->GetText(), "5.000 m");
  EXPECT_DOUBLE_EQ(row->GetDistance(), 5);
  EXPECT_TRUE(row->SetPoint({7, 7, 7}));  // complete: nothing more stored
  EXPECT_EQ(row->GetPoint(2), (TPoint3D{3, 4, 0}));
  EXPECT_TRUE(row->EditDeltaW->GetReadOnly());
  EXPECT_EQ(row->EditDeltaW->GetAlignment(), taRightJustify);
  // Points are numbered from 1, and a row has two.
  EXPECT_THROW(row->GetPoint(3), EZqError);
  row->Clear();
  EXPECT_EQ(row->EditDeltaW->GetText(), "");
}

TEST_F(FormPCLMeasure, StartingRowTwoWhileRowOneWaitsForP2KeepsRowOnesP1) {
  TFramePclMeasure* one = form->FramePclMeasure1;
  TFramePclMeasure* two = form->FramePclMeasure2;
  one->ButtonMeasure->Click();
  Click(50, 60);
  const TPoint3D p1 = one->GetPoint(1);
  ASSERT_EQ(one->GetSetCount(), 1);
  // Starting another row ends the first one's turn but does not clear it: its count stays 1 and
  // later clicks go to row two.
  two->ButtonMeasure->Click();
  EXPECT_EQ(form->GetCurrentMeasure(), two);
  EXPECT_FALSE(one->GetActive());
  EXPECT_FALSE(one->ShapeP1->GetVisible());
  EXPECT_EQ(one->GetSetCount(), 1);
  EXPECT_EQ(one->GetPoint(1), p1);
  EXPECT_TRUE(two->GetActive());
  EXPECT_EQ(two->GetSetCount(), 0);
  EXPECT_EQ(Marker(two->ShapeP1), kWaiting);
  Click(70, 80);
  EXPECT_EQ(two->GetSetCount(), 1);
  EXPECT_EQ(one->GetSetCount(), 1);
}

TEST_F(FormPCLMeasure, AMovedReleaseARightClickOrAnotherSenderSetNoPoint) {
  TFramePclMeasure* row = form->FramePclMeasure4;
  row->ButtonMeasure->Click();
  form->GLMouseDown(view, mbLeft, {ssLeft}, 10, 10);
  // Released one pixel to the right of the press, which is enough to make it a drag and not a
  // pick.
  form->GLMouseUp(view, mbLeft, {}, 11, 10);
  form->GLMouseDown(view, mbRight, {ssRight}, 10, 10);
  form->GLMouseUp(view, mbRight, {}, 10, 10);
  auto other = Create<TFramePclMeasure>(nullptr);
  Click(10, 10, other.get());
  form->GLMouseMove(view, {ssLeft}, 10, 10);
  EXPECT_EQ(row->GetSetCount(), 0);
  // None of these events set a point, so none may cost the host a selection either.
  EXPECT_TRUE(form->GetOpenGLSelectEnabled());
}

TEST_F(FormPCLMeasure, AMeasuringClickSkipsTheHostsNextSelectionOnce) {
  form->FramePclMeasure1->ButtonMeasure->Click();
  EXPECT_TRUE(form->GetOpenGLSelectEnabled());
  Click(10, 10);
  // Reading the mark also resets it: the first read after a measuring click gives false, the next
  // one true. Code that asks must therefore do so once per selection.
  EXPECT_FALSE(form->GetOpenGLSelectEnabled());
  EXPECT_TRUE(form->GetOpenGLSelectEnabled());
}

TEST_F(FormPCLMeasure, ClicksOnTheHostsGroundStoreTheScenePointsUnderTheCursor) {
  // The host hands its 3D view's mouse to the window as the plug-in object
  // does while a row is current.
  host->NewProject("measure");
  ZqMust(host->Project())->Terrain().SetGrid(21, 21, 2, 2, 1.5);
  view->GetCamera()->GetEyePoint()->Set(20, 30, 60);
  view->GetCamera()->GetViewPoint()->Set(20, 0, 20);
  // Painted after the camera is placed, so that the pixels projected below and the points picked
  // there belong to the same view.
  host->PaintViews();
  HookEvent<ZqEvent::MouseDown3D>(&host.Host(), this, [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    // The window is asked on each event, so the forwarding stops by itself once the row is
    // complete.
    if (form->GetIsRequireMouseMessage()) form->GLMouseDown(s, b, sh, x, y);
  });
  HookEvent<ZqEvent::MouseUp3D>(&host.Host(), this, [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    if (form->GetIsRequireMouseMessage()) form->GLMouseUp(s, b, sh, x, y);
  });
  // The handler turns the one-time mark into the host's skip flag; reading it here uses it up, and
  // the selection after that goes through.
  HookEvent<ZqEvent::Before3DSelection>(&host.Host(), this,
                                        [this](int, bool& skip) { skip = !form->GetOpenGLSelectEnabled(); });
  TZqHostViewInput input(host.Host());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, depth = 0;
  // Works backwards from two known ground points 20 apart to the pixels to click. Cutting those to
  // whole pixels moves the picked points a little, hence the tolerances below.
  ASSERT_TRUE(view->ProjectToWindow(10, 1.5, 20, x1, y1, depth));
  ASSERT_TRUE(view->ProjectToWindow(30, 1.5, 20, x2, y2, depth));
  form->FramePclMeasure1->ButtonMeasure->Click();
  input.Click(static_cast<int>(x1), static_cast<int>(y1));
  EXPECT_EQ(input.LastSelection(), "skipped by a plug-in");
  input.Click(static_cast<int>(x2), static_cast<int>(y2));
  EXPECT_EQ(input.LastSelection(), "skipped by a plug-in");
  TFramePclMeasure* row = form->FramePclMeasure1;
  ASSERT_EQ(row->GetSetCount(), 2);
  EXPECT_NEAR(row->GetPoint(1).x, 10, 0.2);
  EXPECT_NEAR(row->GetPoint(1).y, 1.5, 0.05);
  EXPECT_NEAR(row->GetPoint(2).x, 30, 0.2);
  EXPECT_NEAR(row->GetDistance(), 20, 0.4);
  // The row is complete: the next click is the host's again.
  input.Click(static_cast<int>(x1), static_cast<int>(y1));
  EXPECT_EQ(input.LastSelection(), "deselected (terrain)");
  // The handlers hold a pointer to this fixture, so they are taken off the host before the fixture
  // is destroyed.
  UnhookEvents(&host.Host(), this);
}

// The plug-in object's measuring window is this one: made by the ribbon
// button (or the first HUD paint), and the host's selection after a
// measuring click is skipped once through event 157.
TEST(FormPCLMeasurePlugin, TheRibbonButtonShowsItAndAMeasuringClickSkipsTheHostsSelectionOnce) {
  TZqTestHost host;
  host->NewProject("measure");
  Scanfield::LoadPlugin();
  struct TUnload {
    // Declared after the host, so it runs first on leaving the test, also when an exception ends
    // it early, and the plug-in unloads while the host is still there.
    ~TUnload() { Scanfield::UnloadPlugin(); }
  } unload;
  TCloudPointAplugin* plugin = ZqMust(Aplugin);
  host->PaintViews();  // the HUD paint makes it, hidden
  IScanfieldMeasureWindow* window = ZqMust(plugin->MeasureFormIfAny());
  // The plug-in hands its window out as an interface; the cast proves that the form behind it is
  // this class.
  auto* form = ZqMust(dynamic_cast<TFormPCLMeasure*>(window->GetForm()));
  EXPECT_FALSE(form->GetVisible());
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("click Measure");
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(form->GetCaption(), "Measure Tool");
  EXPECT_EQ(form->FramePclMeasure2->ButtonMeasure->GetCaption(), "Measure 2");

  form->FramePclMeasure1->ButtonMeasure->Click();
  TZqOpenGL* view = host->View3D().GetOpenGL();
  form->GLMouseDown(view, mbLeft, {ssLeft}, 40, 40);
  form->GLMouseUp(view, mbLeft, {}, 40, 40);
  // A skipped selection answers -1, any other at least 0, so two calls in a row show that the mark
  // was used up by the first.
  EXPECT_EQ(host->Select3D(), -1) << "skipped after the measuring click";
  EXPECT_GE(host->Select3D(), 0) << "and only once";
}
