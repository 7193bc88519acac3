// The editor window: opening, the simulation tree with its bindings,
// deleting and saving, enabling; the plan view with its zooming, picking,
// time bar and details, read back from the paint box's bitmap.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>

#include "SwarmcastMain.h"
#include "SwarmcastResIDs.h"
#include "SwarmcastTestSupport.h"
#include "Vcl/ScriptedDialogs.h"
#include "WorldObjects.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "model/MicroSimElements.h"
#include "windows/MicroSimSettings.h"
#include "windows/SwarmcastWindows.h"

namespace {

// The event hook's lambda captures nothing, so what it sees is gathered in this static list. The
// list lasts from test to test and is cleared by the test that uses it.
std::vector<PluginEventType>& RaisedEvents() {
  static std::vector<PluginEventType> events;
  return events;
}

// Fixture for four test suites, three of them under other names for it. Each test gets its own
// host, project and plug-in object; helpers add simulations and host instances, Open brings up the
// editor, and Rows and Binding read its tree. Tests add their simulations before Open, so the
// window starts with them.
class MicroSimSettingsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ReleaseTestHost(); }
  void SetUp() override {
    host->NewProject("editor");
    // 200 m square: H = 200.
    host->Project()->Terrain().SetGrid(20, 20, 10, 10);
    // The plug-in object is made once the project has its 20 cells of 10 m each way. Plan y runs
    // against scene z, so the tests convert between them with 200 - z.
    plugin = Create<TZqSwarmcast>();
  }
  void TearDown() override {
    // The hook goes first so that unloading raises nothing into a finished test. UnloadPlugin runs
    // while the object still exists, then the object goes, and the host member last of all.
    ZqEventRaised = nullptr;
    Swarmcast::UnloadPlugin();
    plugin.reset();
  }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  TFormMicroSimSettings& Open() {
    plugin->SimOpenMenuItemMenuClick();
    return *ZqMust(dynamic_cast<TSwarmcastWindows&>(plugin->Windows()).Editor());
  }
  // A simulation of fixed elements with those IDs, each at a plan point,
  // visible from time 0.
  SimulationClass& AddSimulation(const std::string& aName, const std::vector<int64_t>& aIDs) {
    SimulationClass& s = *plugin->Simulations().CreateSimulation();
    s.SetName(aName);
    s.SetDuration(90);
    for (size_t i = 0; i < aIDs.size(); ++i) {
      ElementClass& e = *s.GetElements()->NewElement("FixedElementClass");
      e.p_ID = aIDs[i];
      e.p_Name = "E" + std::to_string(aIDs[i]);
      // Elements stand 20 m apart, at x 50, 70, 90 and so on, with plan y 100.
      const float x = 50 + 20 * static_cast<float>(i);
      // Equal states at 0 and at the end of the 90 s keep the element still and visible for the
      // whole duration.
      e.p_States.AddState(0, "", "", {x, 0, 100, 0}, {0, 0, 1, 0}, true);
      e.p_States.AddState(90, "", "", {x, 0, 100, 0}, {0, 0, 1, 0}, true);
      e.p_Position2D = {x, 0, 100, 0};
    }
    // Has to follow the last change to the elements; tests that add more call it again before
    // opening the window.
    s.ResetTabFilter();
    return s;
  }
  static std::vector<std::string> Rows(TVirtualStringTree& aTree) {
    std::vector<std::string> rows;
    // Walks the whole tree in display order and indents each row by two spaces per level, so one
    // string shows both text and depth: a binding row at level 2 starts with four spaces.
    for (PVirtualNode n = aTree.GetFirst(); n; n = aTree.GetNext(n))
      rows.push_back(std::string(2 * aTree.GetNodeLevel(n), ' ') + aTree.GetText(n, NoColumn));
    return rows;
  }
  // The level-2 node under element row `aElement` of simulation row `aSimulation`.
  static PVirtualNode Binding(TVirtualStringTree& aTree, int aSimulation, int aElement) {
    // Both indexes count the rows now shown, from 0, so under the filter they can differ from the
    // element's place in the simulation. The rows must exist, as nothing here checks for null.
    PVirtualNode s = aTree.GetFirstChild(nullptr);
    for (int i = 0; i < aSimulation; ++i) s = s->GetNextSibling();
    PVirtualNode e = s->GetFirstChild();
    for (int i = 0; i < aElement; ++i) e = e->GetNextSibling();
    return e->GetFirstChild();
  }
  TZqHostModelInstance* Instance(const std::string& aName, const TPoint3D& aAt, bool aRoadside = false) {
    TZqHostModelInstance* m = World().AddModelInstance(World().AddModel(aName, ZqModelKind::Scenery), aAt, aRoadside);
    m->SetName(aName);
    return m;
  }

  // Declared before the plug-in object, because members are destroyed in reverse order and the
  // host has to outlive it.
  TZqTestHost host;
  Owned<TZqSwarmcast> plugin;
};

using MicroSimSettingsTree = MicroSimSettingsWindow;
using MicroSimSettingsDelete = MicroSimSettingsWindow;
using MicroSimPlanView = MicroSimSettingsWindow;

}  // namespace

// ------------------------------------------------------------ the window

TEST_F(MicroSimSettingsWindow, OpensCentredOnTheMainFormThenWhereItWasClosed) {
  TFormMicroSimSettings& w = Open();
  const TRect main = host->MainForm().GetBoundsRect();
  EXPECT_TRUE(w.GetVisible());
  EXPECT_EQ(w.GetLeft(), main.Left + (main.Width() - w.GetWidth()) / 2);
  EXPECT_EQ(w.GetTop(), main.Top + (main.Height() - w.GetHeight()) / 2);
  EXPECT_EQ(w.GetCaption(), SwarmcastText(123));
  // The play tab's panel is on the third page.
  TFormMicroSimPlaylist* tab = dynamic_cast<TSwarmcastWindows&>(plugin->Windows()).PlayTab();
  EXPECT_EQ(tab->WholePanel->GetParent(), w.PlaylistSheet);
  // The place at the close is the one to return to. Moving the hidden window to 500, 500 must not
  // count, so the next opening is at 33, 44.
  w.SetBounds(33, 44, w.GetWidth(), w.GetHeight());
  w.Close();
  EXPECT_FALSE(w.GetVisible());
  w.SetBounds(500, 500, w.GetWidth(), w.GetHeight());
  plugin->SimOpenMenuItemMenuClick();
  EXPECT_EQ(w.GetLeft(), 33);
  EXPECT_EQ(w.GetTop(), 44);
  plugin->OpenPlayList();
  EXPECT_EQ(w.SimulationPageControl->GetActivePageIndex(), TFormMicroSimSettings::PAGE_PLAY);
}

TEST_F(MicroSimSettingsWindow, WithoutSimulationsTheDependentControlsAreOffAndTheTimeEmpty) {
  TFormMicroSimSettings& w = Open();
  EXPECT_EQ(w.TreeViewSimulation->GetTotalCount(), 0u);
  for (TControl* c : std::initializer_list<TControl*>{w.BTSelectZone, w.btFilter, w.btShowLabels, w.TrackBar,
                                                      w.AngleSpinEdit, w.ComboSN, w.ButtonSave, w.ButtonAddTrans,
                                                      w.btDelete, w.BtTargetElement, w.btAddInPlaylist})
    EXPECT_FALSE(c->GetEnabled()) << c->GetName();
  EXPECT_EQ(w.TimeLabel->GetCaption(), "");
  EXPECT_EQ(w.SimulationPageControl->GetActivePageIndex(), 0);
}

TEST_F(MicroSimSettingsWindow, HelpShowsItsTopic) {
  TFormMicroSimSettings& w = Open();
  w.HelpButton->Click();
  EXPECT_NE(host.LogText().find("help: topic 10170"), std::string::npos);
}

TEST(MicroSimSettingsTime, CountsEveryUnitFromTheFirstReached) {
  // Units start at the largest one reached, and the smaller ones follow without padding: 3605 s is
  // 1 h, 0 min and 5 s, so "1:0:5.000", and 3725.5 is 3600 + 2 * 60 + 5.5. Below a minute only
  // seconds show, with three decimals.
  const std::pair<double, std::string> cases[] = {
      {0, "0.000"},           {59.5, "59.500"},       {60, "1:0.000"},        {90, "1:30.000"},
      {3600, "1:0:0.000"},    {3605, "1:0:5.000"},    {3725.5, "1:2:5.500"},  {86400, "1" + IDS_CHAR_TUNIT(_day) + " 0:0:0.000"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TFormMicroSimSettings::TimeText(seconds), text) << seconds;
}

// ------------------------------------------------------------ the tree and binding

TEST_F(MicroSimSettingsTree, ShowsSimulationsTheirFixedElementsAndBindings) {
  SimulationClass& a = AddSimulation("Crossing", {7, 9});
  AddSimulation("Other", {3});
  a.GetElements()->NewElement("MovingElementClass")->p_ID = 11;  // not listed
  a.ResetTabFilter();
  // Only element 7 is bound, so its row carries the instance's name while the others show text 27,
  // the one for no model.
  a.GetElements()->GetElement(0)->Associate(Instance("lamp", {0, 0, 0}));
  TFormMicroSimSettings& w = Open();
  EXPECT_EQ(Rows(*w.TreeViewSimulation),
            (std::vector<std::string>{"Crossing", "  7", "    lamp", "  9", "    " + SwarmcastText(27), "Other", "  3",
                                      "    " + SwarmcastText(27)}));
  // Checking a simulation makes it current, alone among its siblings.
  PVirtualNode first = w.TreeViewSimulation->GetFirstChild(nullptr);
  w.TreeViewSimulation->ClickCheck(first);
  EXPECT_EQ(w.GetSimulation(), &a);
  // The check marks act as a radio group: this click has to clear the first simulation's mark by
  // itself.
  w.TreeViewSimulation->ClickCheck(first->GetNextSibling());
  EXPECT_FALSE(w.TreeViewSimulation->IsChecked(first));
  EXPECT_NE(w.GetSimulation(), &a);
  EXPECT_TRUE(w.btDelete->GetEnabled());
  EXPECT_TRUE(w.TrackBar->GetEnabled());
}

TEST_F(MicroSimSettingsTree, CandidatesComeNearestFirstEqualDistancesInListOrder) {
  SimulationClass& s = AddSimulation("S", {1});
  // The element's plan point is (50, plan y 100): scene z = 200 - 100.
  Instance("far", {90, 0, 100});
  Instance("near", {55, 0, 100});
  Instance("tie", {45, 0, 100});
  // A roadside instance competes on the same terms. The distances from (50, 100) are 40 for far, 5
  // for near and tie, and 20 for side.
  Instance("side", {50, 0, 80}, true);
  TFormMicroSimSettings& w = Open();
  std::vector<std::string> names;
  // near was added before tie, and that order must survive the sorting by distance.
  for (IZqModelInstance* m : w.SetClosestModelsList(*s.GetElements()->GetElement(0))) names.push_back(m->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"near", "tie", "side", "far"}));
  // The cell editor offers them under "No model assigned".
  w.TreeViewSimulation->ClickCell(Binding(*w.TreeViewSimulation, 0, 0), NoColumn);
  ASSERT_TRUE(w.TreeViewSimulation->IsEditing());
  auto* combo = dynamic_cast<TComboEditLink*>(w.TreeViewSimulation->GetEditLink().get());
  ASSERT_NE(combo, nullptr);
  // The four instances and the entry for none, which comes first.
  EXPECT_EQ(combo->GetPickList().GetCount(), 5);
  EXPECT_EQ(combo->GetPickList()[0], SwarmcastText(27));
  EXPECT_EQ(combo->GetPickList()[1], "near");
}

TEST_F(MicroSimSettingsTree, BindingKeepsTheCountAndTheFilterListsEveryElementAgain) {
  SimulationClass& s = AddSimulation("S", {1, 2});
  Instance("lamp", {0, 0, 0});
  Instance("post", {10, 0, 0});
  TFormMicroSimSettings& w = Open();
  TVirtualStringTree& tree = *w.TreeViewSimulation;
  tree.ClickCheck(tree.GetFirstChild(nullptr));
  // SetText stands in for a finished edit: the text is matched to an instance by name and the
  // element bound to it.
  tree.SetText(Binding(tree, 0, 0), NoColumn, "lamp");
  EXPECT_EQ(s.GetNumberOfFixedAssociated(), 1);
  EXPECT_EQ(tree.GetText(Binding(tree, 0, 0), NoColumn), "lamp");
  EXPECT_TRUE(host->Project()->GetModified());
  // This lets lamp go and takes post, one down and one up, so the count stays at 1.
  tree.SetText(Binding(tree, 0, 0), NoColumn, "post");  // rebinding
  EXPECT_EQ(s.GetNumberOfFixedAssociated(), 1);
  // Element 2 is unbound already, so clearing it must not lower the count.
  tree.SetText(Binding(tree, 0, 1), NoColumn, SwarmcastText(27));  // nothing to let go
  EXPECT_EQ(s.GetNumberOfFixedAssociated(), 1);

  // Filter down: only the unbound element; binding it releases the filter.
  w.btFilter->Click();
  ASSERT_TRUE(w.btFilter->GetDown());
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"S", "  2", "    " + SwarmcastText(27)}));
  // Row 0 is now element 2, since element 1 is filtered out. Afterwards element 1 is listed first
  // again, so the same index means another element.
  tree.SetText(Binding(tree, 0, 0), NoColumn, "lamp");
  EXPECT_FALSE(w.btFilter->GetDown());
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"S", "  1", "    post", "  2", "    lamp"}));
  EXPECT_EQ(s.GetNumberOfFixedAssociated(), 2);
  tree.SetText(Binding(tree, 0, 1), NoColumn, SwarmcastText(27));
  EXPECT_EQ(s.GetNumberOfFixedAssociated(), 1);
}

TEST_F(MicroSimSettingsTree, ARemovedHostInstanceUnbindsEveryElementBoundToIt) {
  SimulationClass& s = AddSimulation("S", {1, 2, 3});
  TZqHostModelInstance* lamp = Instance("lamp", {0, 0, 0});
  Instance("post", {10, 0, 0});
  TFormMicroSimSettings& w = Open();
  TVirtualStringTree& tree = *w.TreeViewSimulation;
  tree.SetText(Binding(tree, 0, 0), NoColumn, "lamp");
  // One instance may serve several elements; the count is of bound elements, not instances, and so
  // reaches 3.
  tree.SetText(Binding(tree, 0, 1), NoColumn, "lamp");
  tree.SetText(Binding(tree, 0, 2), NoColumn, "post");
  ASSERT_EQ(s.GetNumberOfFixedAssociated(), 3);
  // Removing lamp on the host side has to reach the two elements bound to it: 3 - 2 = 1 is left.
  // The test does not fill the tree again, so its rows must follow too.
  lamp->Delete(true);
  EXPECT_EQ(s.GetNumberOfFixedAssociated(), 1);
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"S", "  1", "    " + SwarmcastText(27), "  2",
                                                  "    " + SwarmcastText(27), "  3", "    post"}));
}

// ------------------------------------------------------------ delete and save

TEST_F(MicroSimSettingsDelete, TheOnlySimulationLeavesAnEmptyTreeAndNoneCurrent) {
  AddSimulation("S", {1});
  TFormMicroSimSettings& w = Open();
  w.TreeViewSimulation->ClickCheck(w.TreeViewSimulation->GetFirstChild(nullptr));
  TScriptedDialogResponder answers;
  // Answers are queued before the click, since the message box opens inside it. The scope object
  // below sends dialogs to this responder until the test ends.
  answers.ExpectMessage(SwarmcastText(12), mrYes);
  TDialogResponderScope scope(&answers);
  w.btDelete->Click();
  answers.CheckAllAnswered();
  EXPECT_EQ(plugin->Simulations().Count(), 0);
  EXPECT_EQ(w.TreeViewSimulation->GetTotalCount(), 0u);
  EXPECT_EQ(w.GetSimulation(), nullptr);
  EXPECT_FALSE(w.btDelete->GetEnabled());
}

TEST_F(MicroSimSettingsDelete, OneOfSeveralLeavesTheOthersUncheckedAndTheTimeAtZero) {
  AddSimulation("A", {1});
  AddSimulation("B", {2});
  AddSimulation("C", {3});
  TFormMicroSimSettings& w = Open();
  TVirtualStringTree& tree = *w.TreeViewSimulation;
  tree.ClickCheck(tree.GetFirstChild(nullptr)->GetNextSibling());
  // A time above 0 is needed first, or the reset to 0 after the deletion would prove nothing.
  w.TrackBar->SetPosition(30000);
  ASSERT_GT(w.TrackTime, 0);
  TScriptedDialogResponder answers;
  answers.ExpectMessage(SwarmcastText(13), mrYes);
  TDialogResponderScope scope(&answers);
  w.btDelete->Click();
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"A", "  1", "    " + SwarmcastText(27), "C", "  3",
                                                  "    " + SwarmcastText(27)}));
  EXPECT_EQ(tree.GetFirstChecked(), nullptr);
  EXPECT_EQ(w.GetSimulation(), nullptr);
  EXPECT_EQ(w.TrackTime, 0);
}

TEST_F(MicroSimSettingsDelete, CancelDeletesNothingButResetsTrafficAndMarksTheProject) {
  AddSimulation("A", {1});
  TFormMicroSimSettings& w = Open();
  // Cleared, and the paints counted, so that what changes afterwards comes from the cancelled
  // click.
  host->Project()->SetModified(false);
  const int paints = w.PaintBox->GetScreenUpdateCount();
  ZqEventRaised = [](PluginEventType e, const std::vector<std::any>&) { RaisedEvents().push_back(e); };
  RaisedEvents().clear();
  TScriptedDialogResponder answers;
  // No simulation is checked, so the question is the one about deleting all; cancelling it must
  // leave all three rows: simulation, element and binding.
  answers.ExpectMessage(SwarmcastText(14), mrCancel);
  TDialogResponderScope scope(&answers);
  w.btDelete->Click();
  ZqEventRaised = nullptr;
  EXPECT_EQ(plugin->Simulations().Count(), 1);
  EXPECT_EQ(w.TreeViewSimulation->GetTotalCount(), 3u);
  EXPECT_TRUE(host->Project()->GetModified());
  EXPECT_GT(w.PaintBox->GetScreenUpdateCount(), paints);
  EXPECT_NE(std::find(RaisedEvents().begin(), RaisedEvents().end(), ZqEvent::ResetTraffic), RaisedEvents().end());
}

TEST_F(MicroSimSettingsDelete, DeletingTheFollowedElementsSimulationEndsTheFollowing) {
  SimulationClass& a = AddSimulation("A", {1});
  AddSimulation("B", {2});
  TFormMicroSimSettings& w = Open();
  w.TreeViewSimulation->ClickCheck(w.TreeViewSimulation->GetFirstChild(nullptr));
  // The plug-in object keeps a pointer to the followed element, so the deletion has to clear it or
  // it would outlive the element.
  plugin->SetFollowedElement(a.GetElements()->GetElement(0));
  TScriptedDialogResponder answers;
  answers.ExpectMessage(SwarmcastText(12), mrYes);
  TDialogResponderScope scope(&answers);
  w.btDelete->Click();
  EXPECT_EQ(plugin->FollowedElement(), nullptr);
  // Without a current simulation every one goes.
  ElementClass* kept = plugin->Simulations().GetSimulation(0)->GetElements()->GetElement(0);
  // The first deletion left B unchecked, so the next click asks about all simulations.
  plugin->SetFollowedElement(kept);
  answers.ExpectMessage(SwarmcastText(14), mrYes);
  w.btDelete->Click();
  EXPECT_EQ(plugin->FollowedElement(), nullptr);
  EXPECT_EQ(plugin->Simulations().Count(), 0);
}

TEST_F(MicroSimSettingsDelete, SavingWritesANativeFileThatLoadsBackEqual) {
  AddSimulation("Saved", {4, 5});
  TFormMicroSimSettings& w = Open();
  const std::string file = host.Folder().File("saved.xml");
  TScriptedDialogResponder answers;
  // With nothing checked, saving only shows this message; no file dialog is expected and no file
  // written.
  answers.ExpectMessage(SwarmcastText(147), mrOk);
  TDialogResponderScope scope(&answers);
  w.SaveSelectedClick();  // nothing selected
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(w.MenuItemSaveSelected->GetEnabled());
  w.TreeViewSimulation->ClickCheck(w.TreeViewSimulation->GetFirstChild(nullptr));
  answers.ExpectSaveFile(file);
  w.SaveSelectedClick();
  answers.CheckAllAnswered();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(plugin->Simulations().Count(), 1);  // still the plug-in's
  // A separate list, so that what is compared came from the file and not from the plug-in's
  // simulations.
  SimulationListClass back;
  ASSERT_TRUE(back.LoadFromFile(file, _Quorvel, -1));
  ASSERT_EQ(back.Count(), 1);
  SimulationClass& s = *back.GetSimulation(0);
  EXPECT_EQ(s.GetName(), "Saved");
  ASSERT_EQ(s.GetElements()->GetCount(), 2);
  EXPECT_EQ(s.GetElements()->GetElement(0)->p_ID, 4);
  EXPECT_EQ(s.GetElements()->GetElement(1)->p_ID, 5);
  EXPECT_DOUBLE_EQ(s.GetDuration(), plugin->Simulations().GetSimulation(0)->GetDuration());
}

// ------------------------------------------------------------ the plan view

TEST_F(MicroSimPlanView, DraggingZoomsInDownwardOutUpwardAndBackReturns) {
  TFormMicroSimSettings& w = Open();
  TZqPaintBox& box = *w.PaintBox;
  const TDoubleRect whole = box.GetWorldRect();
  // The rectangle is given as top, left, bottom, right, with y growing upward, so the whole
  // terrain is 200, 0, 0, 200.
  EXPECT_EQ(whole, (TDoubleRect{200, 0, 0, 200}));
  // The corners are converted before the mouse moves, because the zoom changes what CanvasToWorld
  // returns for the same pixels.
  const TDoublePoint a = box.CanvasToWorld(300, 100), b = box.CanvasToWorld(500, 300);
  box.PressMouse(mbLeft, 300, 100);
  box.MoveMouse(500, 300, {ssLeft});
  box.ReleaseMouse(mbLeft, 500, 300);
  const TDoubleRect first = box.GetWorldRect();
  EXPECT_EQ(first, (TDoubleRect{a.y, a.x, b.y, b.x}));
  // Upward: the dragged rectangle grown by the view's size on each side.
  const double vw = first.Right - first.Left, vh = first.Top - first.Bottom;
  const TDoublePoint c = box.CanvasToWorld(600, 400), d = box.CanvasToWorld(700, 300);
  box.PressMouse(mbLeft, 600, 400);
  box.ReleaseMouse(mbLeft, 700, 300);
  const TDoubleRect second = box.GetWorldRect();
  EXPECT_NEAR(second.Left, c.x - vw, 1e-9);
  EXPECT_NEAR(second.Right, d.x + vw, 1e-9);
  EXPECT_NEAR(second.Top, d.y + vh, 1e-9);
  EXPECT_NEAR(second.Bottom, c.y - vh, 1e-9);
  // Each click takes back one zoom, the latest first.
  w.btIgnore->Click();
  EXPECT_EQ(box.GetWorldRect(), first);
  w.btIgnore->Click();
  EXPECT_EQ(box.GetWorldRect(), whole);
  // A drag of less than 100 square pixels is a click: no zoom.
  box.PressMouse(mbLeft, 300, 100);
  // The drag covers 5 * 10 = 50 square pixels, below the limit of 100.
  box.ReleaseMouse(mbLeft, 305, 110);
  EXPECT_EQ(box.GetWorldRect(), whole);
  EXPECT_TRUE(w.SelectedFromPaintbox);
}

TEST_F(MicroSimPlanView, AClickOnNothingLeavesTheDetailsEmptyAndPicksWhatItHits) {
  SimulationClass& s = AddSimulation("S", {1, 2});
  TFormMicroSimSettings& w = Open();
  w.TreeViewSimulation->ClickCheck(w.TreeViewSimulation->GetFirstChild(nullptr));
  TZqPaintBox& box = *w.PaintBox;
  box.ClickAt(5, 5);
  EXPECT_EQ(s.GetElements()->p_SelectedIndex, -1);
  EXPECT_EQ(w.ElementStaticText->GetCaption(), "");
  EXPECT_FALSE(w.BtTargetElement->GetEnabled());
  // On the second element's dot: it is picked and focused in the tree.
  ElementClass& e = *s.GetElements()->GetElement(1);
  // An element without a valid state at the current time has no dot to hit, so this is checked
  // before the click.
  ASSERT_TRUE(e.p_Current2DState.p_Valid);
  const TPoint at = box.WorldToCanvas(e.p_Position2D.x, e.p_Position2D.z);
  // One pixel beside the centre must still count as a hit.
  box.ClickAt(at.X + 1, at.Y);
  EXPECT_EQ(s.GetElements()->p_SelectedIndex, 1);
  EXPECT_EQ(w.TreeViewSimulation->GetText(w.TreeViewSimulation->GetFocusedNode(), NoColumn), "2");
}

TEST_F(MicroSimPlanView, DetailsFollowTheEditorTimeAndAnInvisibleElementIsNeitherDrawnNorKept) {
  SimulationClass& s = AddSimulation("S", {1});
  ElementClass& e = *s.GetElements()->GetElement(0);
  e.p_Description = "signal head";
  e.p_InstanceType->p_Name = "light";
  e.p_States.AddState(45, "green", "", {50, 0, 100, 0}, {0.5f, 0, 0, 0}, true);
  e.p_States.AddState(60, "", "", {50, 0, 100, 0}, {0, 0, 1, 0}, false);
  ElementClass& late = *s.GetElements()->NewElement("FixedElementClass");
  late.p_ID = 8;
  late.p_Name = "E8";
  late.p_States.AddState(80, "", "", {150, 0, 100, 0}, {0, 0, 1, 0}, true);
  // The helper already added states at 0 and 90, so the ones at 45 and 60 went in after 90;
  // sorting gives 0, 45, 60, 90.
  e.p_States.SortByTime();
  s.ResetTabFilter();
  TFormMicroSimSettings& w = Open();
  TVirtualStringTree& tree = *w.TreeViewSimulation;
  PVirtualNode root = tree.GetFirstChild(nullptr);
  tree.ClickCell(root->GetFirstChild(), NoColumn);  // element 1
  ASSERT_EQ(s.GetElements()->p_SelectedIndex, 0);
  EXPECT_EQ(w.ElementStaticText->GetCaption(), " E1 " + SwarmcastText(16) + "\r\n " + SwarmcastText(17) +
                                                   " light\r\n " + SwarmcastText(18) + " signal head\r\n " +
                                                   SwarmcastText(21));
  EXPECT_TRUE(w.BtTargetElement->GetEnabled());
  // At 45 s the stored state shows.
  w.TrackBar->SetPosition(32767);
  // The time is set by hand, because a slider position may miss 45 s exactly; Display then shows
  // the details for it.
  w.SIndex = 1;
  w.TrackTime = 45;
  w.Display();
  EXPECT_EQ(w.TimeLabel->GetCaption(), "45.000");
  // The plan's Y is the state's third coordinate and Z its second, the height: {50, 0, 100} reads
  // X 50, Y 100, Z 0.
  EXPECT_EQ(w.StateStaticText->GetCaption(), " " + SwarmcastText(22) + " green\r\n " + SwarmcastText(23) + " " +
                                                 SwarmcastText(19) + "\r\n X: 50.000   Y: 100.000   Z: 0.000\r\n " +
                                                 SwarmcastText(24) + ": 0.500   " + SwarmcastText(25) + ": 0.000   " +
                                                 SwarmcastText(26) + ": 0.000");
  // The late element's states begin after the editor time: no state.
  tree.ClickCell(root->GetFirstChild()->GetNextSibling(), NoColumn);
  EXPECT_EQ(w.ElementStaticText->GetCaption().substr(0, 4), " E8 ");
  EXPECT_EQ(w.StateStaticText->GetCaption(), "");
  EXPECT_FALSE(w.StateStaticText->GetEnabled());

  // Invisible from 60 s: neither drawn nor kept selected.
  tree.ClickCell(root->GetFirstChild(), NoColumn);
  // Noted while the element is visible, as the pixel is compared after it has gone.
  const TPoint at = w.PaintBox->WorldToCanvas(e.p_Position2D.x, e.p_Position2D.z);
  // This is 70 s of the 90 s, past the change to invisible at 60 s. The multiplication has to come
  // first, since 70 / 90 is 0 in whole numbers.
  w.TrackBar->SetPosition(TFormMicroSimSettings::TRACK_MAX * 70 / 90);
  EXPECT_EQ(s.GetElements()->p_SelectedIndex, -1);
  EXPECT_EQ(w.PaintBox->GetBitmap().GetPixelColor(at.X, at.Y),
            w.PaintBox->GetBitmap().GetPixelColor(at.X + 30, at.Y + 30));
  w.TrackBar->SetPosition(TFormMicroSimSettings::TRACK_MAX);
  EXPECT_EQ(w.TimeLabel->GetCaption(), "1:30.000");
}

TEST_F(MicroSimPlanView, ZoneOutlineRoadAndCameraArcShowAtTheirPixels) {
  SimulationClass& s = AddSimulation("S", {1});
  World().AddRoad("R", {20, 0, 100}, std::numbers::pi / 2, {{100, 0}}, 2, 4, 2);  // plan y 96..104, x 20..120
  TFormMicroSimSettings& w = Open();
  w.TreeViewSimulation->ClickCheck(w.TreeViewSimulation->GetFirstChild(nullptr));
  TZqPaintBox& box = *w.PaintBox;
  s.SetZone({160, 140, 120, 180});
  GLCameraClass& camera = *host->MainForm().GetOpenGL()->GetCamera();
  camera.GetEyePoint()->Set(100, 0, 100);  // plan (100, 100)
  camera.GetViewPoint()->Set(100, 0, 90);  // 10 m towards plan north
  // The zone and the camera were changed directly, so the plan is redrawn before its pixels are
  // read.
  w.PaintBox->Repaint();
  if (const char* dump = std::getenv("SW_DUMP")) box.SaveToFile(dump);
  const TBitmap& b = box.GetBitmap();
  const TPoint zone = box.WorldToCanvas(160, 120);
  EXPECT_EQ(b.GetPixelColor(zone.X, zone.Y - 1), clMoneyGreen);
  const TPoint road = box.WorldToCanvas(70, 104);  // the left edge
  EXPECT_EQ(b.GetPixelColor(road.X, road.Y), clSilver);
  // r = 50 + 10; the arc's middle straight ahead, the ring grey behind.
  const TPoint ahead = box.WorldToCanvas(100, 160), behind = box.WorldToCanvas(100, 40);
  // The radius is 60 about the camera at (100, 100), which puts the tested points at plan y 160
  // and 40.
  EXPECT_EQ(b.GetPixelColor(ahead.X, ahead.Y), clBlack);
  EXPECT_EQ(b.GetPixelColor(behind.X, behind.Y), clGray);
  // A drag in zone mode sets the playing zone.
  w.BTSelectZone->Click();
  ASSERT_TRUE(w.zoneSelectionMode);
  const TPoint p = box.WorldToCanvas(10, 190), q = box.WorldToCanvas(30, 170);
  box.PressMouse(mbLeft, p.X, p.Y);
  box.ReleaseMouse(mbLeft, q.X, q.Y);
  const TDoubleRect zoneNow = s.GetZone();
  // Canvas points are whole pixels, so the way to the canvas and back may shift an edge; half a
  // metre is allowed.
  EXPECT_NEAR(zoneNow.Left, 10, 0.5);
  EXPECT_NEAR(zoneNow.Top, 190, 0.5);
  EXPECT_NEAR(zoneNow.Right, 30, 0.5);
  EXPECT_NEAR(zoneNow.Bottom, 170, 0.5);
}

TEST_F(MicroSimPlanView, TheCameraFollowsAMovableModelElseLooksDownFrom30Metres) {
  SimulationClass& s = AddSimulation("S", {1, 2});
  TZqHostThreeDeeModel* model = World().AddModel("car", ZqModelKind::Car);
  TZqHostMovingObject* mover = World().CreateMovingObject(model, false);
  World().List(mover, TZqInstanceList::Moving);
  // The first element gets a movable object, the second stays without a model; the same button has
  // to treat them differently.
  ASSERT_EQ(s.GetElements()->GetElement(0)->Associate(mover), 1);
  TFormMicroSimSettings& w = Open();
  TVirtualStringTree& tree = *w.TreeViewSimulation;
  PVirtualNode root = tree.GetFirstChild(nullptr);
  tree.ClickCell(root->GetFirstChild(), NoColumn);
  w.DetailPageControlImage->ClickAt(10, 60);  // the element details
  ASSERT_EQ(w.DetailTab, 1);
  w.BtTargetElement->Click();
  EXPECT_EQ(plugin->FollowedElement(), s.GetElements()->GetElement(0));
  IZqMainForm& main = *ZqMust(host->GetMainForm());
  EXPECT_TRUE(ZqSameObject(main.GetFollowedObject(), mover));
  EXPECT_EQ(main.GetViewMode(), ZQ_VIEW_MODE_FOLLOW);
  EXPECT_DOUBLE_EQ(main.GetCameraDistance(), 10);

  tree.ClickCell(root->GetFirstChild()->GetNextSibling(), NoColumn);
  ElementClass& still = *s.GetElements()->GetElement(1);
  w.BtTargetElement->Click();
  const GLCameraClass& camera = *host->MainForm().GetOpenGL()->GetCamera();
  // Ground height is asked for in scene coordinates, so plan y is turned into z as 200 - y.
  const double g = host->Project()->GetGroundHeight(still.p_Position2D.x, 200 - still.p_Position2D.z);
  EXPECT_FLOAT_EQ(camera.EyePoint().X(), still.p_Position2D.x);
  // The eye is 30 m above the ground and the view point at ground height.
  EXPECT_FLOAT_EQ(camera.EyePoint().Y(), static_cast<float>(g + 30));
  EXPECT_FLOAT_EQ(camera.EyePoint().Z(), 200 - still.p_Position2D.z);
  EXPECT_FLOAT_EQ(camera.ViewPoint().Y(), static_cast<float>(g));
}
