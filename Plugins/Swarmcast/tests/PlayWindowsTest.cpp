// The play windows over the plug-in object in the stand-in host: the play
// tab (its timeline values and table, the playback time text, the
// visibility and scale menus, adding and removing simulations), the docked
// toolbar (track bar, refresh, narrow layout) and the traffic recorder
// dialog.
#include <gtest/gtest.h>

#include <string>

#include "SwarmcastMain.h"
#include "SwarmcastTestSupport.h"
#include "TestHost.h"
#include "Vcl/Graphics.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "model/TrafficRecorder.h"
#include "windows/SwarmcastWindows.h"

namespace {

// The plug-in object in a host of its own, with a project open and the play
// tab made.
class PlayWindows : public ::testing::Test {
 protected:
  // This suite's fixture has a host as a member, so the test host shared with other suites is
  // released before the first of these tests makes its own.
  static void SetUpTestSuite() { ReleaseTestHost(); }
  void SetUp() override {
    host->NewProject("play");
    plugin = Create<TZqSwarmcast>();
    plugin->OpenPlayList();
    // Making the project and the tab may mark the project as changed. The flag is cleared so that
    // each test sees just the changes it causes.
    host->SetProjectChanged(false);
  }
  void TearDown() override {
    // The recorder is reached through a global function and is not part of the fixture. A test
    // that fails halfway through a recording would leave it running for the next one, so it is
    // stopped and emptied before the plug-in object goes.
    if (TheTrafficRecorder().recording()) TheTrafficRecorder().StopRecordingWithoutSaving();
    TheTrafficRecorder().DiscardRecording();
    plugin.reset();
  }
  TSwarmcastWindows& Windows() { return dynamic_cast<TSwarmcastWindows&>(plugin->Windows()); }
  TFormMicroSimPlaylist& Tab() { return *ZqMust(Windows().PlayTab()); }
  bool ProjectChanged() { return host->GetProjectChanged(); }
  // A simulation of the plug-in, not yet in the playlist.
  SimulationClass* Simulation(double aDuration, TimeUnitType aUnit = _second, double aStart = 0, double aScale = 1) {
    // The plug-in object owns the simulation; tests and the playlist work with the plain pointer.
    SimulationClass* s = plugin->Simulations().CreateSimulation();
    s->SetTimeUnit(aUnit);
    s->SetDuration(aDuration);
    s->SetTimeStart(aStart);
    s->SetTimeScale(aScale);
    // Comes last because the scaled unit follows from the unit and the scale set above:
    // milliseconds at scale 1000 give seconds.
    s->UpdateScaledTimeUnit();
    return s;
  }
  SimulationClass* Added(double aDuration, TimeUnitType aUnit = _second, double aStart = 0, double aScale = 1) {
    SimulationClass* s = Simulation(aDuration, aUnit, aStart, aScale);
    Tab().AddToPlayList(s);
    return s;
  }
  TPlaylistControlItem& Item(const SimulationClass* aSimulation) {
    // Timeline items carry their simulation's address as data, so an item is found by identity and
    // not by position, which shifts when others are removed.
    return *ZqMust(Tab().PlayListControl->FindControlByData(aSimulation));
  }
  // Clicks button i of the simulation's timeline item (0 colour, 1 solo,
  // 2 time, 3 delete).
  void ClickItemButton(const SimulationClass* aSimulation, int aButton) {
    TPlaylistControlItem& item = Item(aSimulation);
    const TRect b = item.ButtonRect(item.GetBounds(), aButton);
    // A button that is not shown has an empty rectangle. This assertion leaves just this helper,
    // so the calling test goes on after the failure.
    ASSERT_GT(b.Width(), 0) << "button " << aButton << " not shown";
    Tab().PlayListControl->Image->ClickAt(b.Left + 5, b.Top + 5);
  }
  PVirtualNode Row(int aIndex) {
    // Rows are walked in display order. Asking for a row past the last ends the loop with a null
    // node, which is then caught by ZqMust.
    PVirtualNode node = Tab().TreeViewSim->GetFirst();
    for (int i = 0; node && i < aIndex; ++i) node = Tab().TreeViewSim->GetNext(node);
    return ZqMust(node);
  }
  std::string Cell(int aRow, int aColumn) { return Tab().TreeViewSim->GetText(Row(aRow), aColumn); }

  // The host is declared before the plug-in object, so it is made first and destroyed last; the
  // plug-in needs it for its whole life.
  TZqTestHost host;
  Owned<TZqSwarmcast> plugin;
};

class MicroSimPlaylistTab : public PlayWindows {};
class MicroSimToolbarPanel : public PlayWindows {};
class TrafficRecorderDialogForm : public PlayWindows {};

// ------------------------------------------------------------ the play tab

TEST(MicroSimPlaylistTime, ThePlaybackTimeTextTakesTheUnitsOfItsTotal) {
  // Total and position are in hundredths of a second and speed is in percent, and both times are
  // divided by the speed. The units are chosen from the total and used for the position too, so
  // the two read alike.
  struct Case {
    int32_t total, position;
    double speed;
    const char* text;
  } cases[] = {
      {9000, 3060, 100, "0m 31s / 1m 30s"},
      {9000, 3060, 200, "15s 300ms / 45s 0ms"},
      {2100000000, 0, 50, "0y' 0m / 1y' 4m"},
      {720000, 0, 100, "0h 0m / 2h 0m"},
      {1, 0, 100, "0ms 0μs / 10ms 0μs"},
      {0, 0, 100, "00:00 / 00:00"},
      {9000, 3060, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, TFormMicroSimPlaylist::PlaybackTimeText(c.total, c.position, c.speed)) << c.total;
}

TEST_F(MicroSimPlaylistTab, ItMakesTheActivePlaylistAndFollowsTheClock) {
  TFormMicroSimPlaylist& tab = Tab();
  ASSERT_NE(tab.PlayList, nullptr);
  EXPECT_EQ(plugin->Animation().GetActivePlayList(), tab.PlayList);
  // The editor window holds the tab's panel on its play page.
  TFormMicroSimSettings* editor = dynamic_cast<TSwarmcastWindows&>(plugin->Windows()).Editor();
  EXPECT_EQ(tab.WholePanel->GetParent(), editor ? static_cast<TWinControl*>(editor->PlaylistSheet) : &tab);
  EXPECT_FALSE(tab.BtPlay->GetEnabled()) << "an empty playlist plays nothing";
  EXPECT_EQ(tab.TreeViewSim->GetHeader().GetColumns()[3]->GetText(), "Scaled Time Start");

  Added(90);
  EXPECT_TRUE(ProjectChanged());
  // Adding a simulation marks the project. The flag is cleared so that the check after the clock
  // changes covers the play time and the speed alone.
  host->SetProjectChanged(false);
  EXPECT_TRUE(tab.BtPlay->GetEnabled());
  EXPECT_DOUBLE_EQ(plugin->GetLength(), 90);
  // The timeline counts in hundredths of a second: 30.6 s is position 3060. The clock is set from
  // outside the tab, so this also shows that the tab is told.
  plugin->SetPlayTime(30.6);
  EXPECT_EQ(tab.PlayListControl->GetPosition(), 3060);
  EXPECT_EQ(tab.PlaybackTimeLabel->GetCaption(), "0m 31s / 1m 30s");
  plugin->SetSpeed(200);
  EXPECT_EQ(tab.SpeedSpinEdit->GetValue(), 200);
  EXPECT_EQ(tab.PlaybackTimeLabel->GetCaption(), "15s 300ms / 45s 0ms");
  EXPECT_FALSE(ProjectChanged()) << "the clock's own changes mark nothing";
  // Past the end the position stays at the length.
  plugin->SetPlayTime(120);
  EXPECT_EQ(tab.PlayListControl->GetPosition(), 9000);

  // Started through the plug-in object and not by the tab's button, yet the button and the bar
  // colour must follow. Pause and stop below go the other way, from the button to the plug-in.
  plugin->PlayMicroSimAnimation();
  EXPECT_TRUE(tab.BtPlay->GetDown());
  EXPECT_EQ(tab.PlayListControl->GetPositionBarColor(), TFormMicroSimPlaylist::PLAYING_BAR);
  tab.BtPause->Click();
  EXPECT_TRUE(plugin->IsMicroSimAnimationPaused());
  EXPECT_TRUE(tab.BtPause->GetDown());
  EXPECT_FALSE(tab.BtPlay->GetDown());
  EXPECT_EQ(tab.PlayListControl->GetPositionBarColor(), TFormMicroSimPlaylist::STOPPED_BAR);
  tab.BtStop->Click();
  EXPECT_EQ(tab.PlayListControl->GetPosition(), 0);
  EXPECT_FALSE(tab.BtPause->GetDown());

  // The user's speed and loop are the project's.
  tab.SpeedSpinEdit->SetTextAsUser("50");
  EXPECT_DOUBLE_EQ(plugin->GetSpeed(), 50);
  EXPECT_TRUE(ProjectChanged());
  host->SetProjectChanged(false);
  tab.BtLoop->Click();
  EXPECT_TRUE(plugin->GetLoop());
  EXPECT_TRUE(ProjectChanged());
}

TEST_F(MicroSimPlaylistTab, AScaledSimulationShowsItsScaledStartAndTheScaleMenuKeepsIt) {
  // At scale 1000 the 60000 ms last 60 s and the start of 5000 ms falls at 5 s. The timeline shows
  // this in hundredths of a second, as 500 and 6000.
  SimulationClass* s = Added(60000, _millisecond, 5000, 1000);
  ASSERT_EQ(s->GetScaledTimeUnit(), _second);
  EXPECT_EQ(Cell(0, TFormMicroSimPlaylist::COL_START), "5000ms");
  EXPECT_EQ(Cell(0, TFormMicroSimPlaylist::COL_LENGTH), "60000ms");
  EXPECT_EQ(Cell(0, TFormMicroSimPlaylist::COL_SCALED_START), "5s");
  EXPECT_EQ(Cell(0, TFormMicroSimPlaylist::COL_SCALED_LENGTH), "60s");
  EXPECT_EQ(Cell(0, TFormMicroSimPlaylist::COL_SCALE), "1 Sec : 1Second");
  EXPECT_EQ(Item(s).GetStart(), 500);
  EXPECT_EQ(Item(s).GetDuration(), 6000);

  host->SetProjectChanged(false);
  // The popup menu is shared by the items, so the click on this item's time button also settles
  // which simulation the menu acts on. Its entries are in the order of the time units, which is
  // why a unit serves as the index.
  ClickItemButton(s, 2);
  TPopupMenu& menu = *Tab().ScalePopupMenu;
  EXPECT_EQ(menu.GetPopupCount(), 1);
  EXPECT_TRUE(menu.GetItems()->GetItem(_second)->GetChecked());
  EXPECT_TRUE(ProjectChanged());
  // One second of play now covers a minute, so the scale is 60000 and the 60000 ms last 1 s. The
  // scaled start is kept at 5, which makes the whole playlist 5 + 1 = 6 s long.
  menu.GetItems()->GetItem(_minute)->Click();
  EXPECT_EQ(s->GetScaledTimeUnit(), _minute);
  EXPECT_DOUBLE_EQ(s->GetScaledStart(), 5);
  EXPECT_EQ(Item(s).GetDuration(), 100) << "60 times shorter";
  EXPECT_EQ(Cell(0, TFormMicroSimPlaylist::COL_SCALED_LENGTH), "1min");
  EXPECT_DOUBLE_EQ(plugin->GetLength(), 6);

  // The table's start cell takes a number in the simulation's own unit.
  TVirtualStringTree& tree = *Tab().TreeViewSim;
  // A click opens the editor at once. What is typed is the unscaled start in milliseconds: 120000
  // / 60000 gives a scaled start of 2 s and timeline position 200.
  tree.ClickCell(Row(0), TFormMicroSimPlaylist::COL_START);
  ASSERT_TRUE(tree.IsEditing());
  auto* link = dynamic_cast<TZqRealEditLink*>(tree.GetEditLink().get());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetSuffix(), "ms");
  EXPECT_EQ(link->GetDecimals(), 3);
  link->GetSpinEdit()->SetTextAsUser("120000");
  // The value reaches the simulation when the edit ends, not while it is typed.
  ASSERT_TRUE(tree.EndEditNode());
  EXPECT_DOUBLE_EQ(s->GetScaledStart(), 2);
  EXPECT_EQ(Item(s).GetStart(), 200);

  // The scale column picks a unit from its list.
  tree.ClickCell(Row(0), TFormMicroSimPlaylist::COL_SCALE);
  auto* combo = dynamic_cast<TComboEditLink*>(tree.GetEditLink().get());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetItemIndex(), _minute);
  // Back to seconds the length is 60 s again. As with the menu, the scaled start stays, now at the
  // 2 s typed before.
  combo->GetComboBox()->SelectItem(static_cast<int>(_second));
  ASSERT_TRUE(tree.EndEditNode());
  EXPECT_EQ(s->GetScaledTimeUnit(), _second);
  EXPECT_DOUBLE_EQ(s->GetScaledStart(), 2);
  EXPECT_EQ(Item(s).GetDuration(), 6000);
}

TEST_F(MicroSimPlaylistTab, SoloHidesTheOthersAndNormalBringsThemBack) {
  SimulationClass* a = Added(30);
  SimulationClass* b = Added(40);
  SimulationClass* c = Added(50);
  TPopupMenu& menu = *Tab().VisiblePopupMenu;
  ClickItemButton(b, 1);
  EXPECT_TRUE(menu.GetItems()->GetItem(0)->GetChecked()) << "Normal";
  // The entries are 0 normal, 1 invisible and 2 solo. Solo stores the playlist index of the item
  // clicked, here 1 for b. The others are hidden although the clock is not running, and their
  // timeline items are disabled with them.
  menu.GetItems()->GetItem(2)->Click();
  EXPECT_EQ(Tab().PlayList->p_Solo, 1);
  for (const SimulationClass* other : {a, c}) {
    EXPECT_FALSE(other->GetVisible());
    EXPECT_FALSE(Item(other).GetEnabled());
  }
  EXPECT_TRUE(b->GetVisible());
  EXPECT_TRUE(Item(b).GetEnabled());
  ClickItemButton(b, 1);
  EXPECT_TRUE(menu.GetItems()->GetItem(2)->GetChecked()) << "Solo";
  // Choosing normal on the solo one ends the solo for the whole playlist: the index goes to -1 and
  // the hidden ones are shown again.
  menu.GetItems()->GetItem(0)->Click();
  EXPECT_EQ(Tab().PlayList->p_Solo, -1);
  for (const SimulationClass* s : {a, b, c}) {
    EXPECT_TRUE(s->GetVisible());
    EXPECT_TRUE(Item(s).GetEnabled());
  }
  // Invisible hides one alone.
  ClickItemButton(c, 1);
  // Invisible acts on the clicked simulation alone and leaves the others as they were.
  menu.GetItems()->GetItem(1)->Click();
  EXPECT_FALSE(c->GetVisible());
  EXPECT_FALSE(Item(c).GetEnabled());
  EXPECT_TRUE(a->GetVisible());
}

TEST_F(MicroSimPlaylistTab, WhilePlayingTheTimeButtonsAreLockedAndTheStartStaysEditable) {
  SimulationClass* a = Added(30);
  SimulationClass* b = Added(30);
  TFormMicroSimPlaylist& tab = Tab();
  tab.BtPlay->Click();
  ASSERT_TRUE(plugin->IsMicroSimAnimationPlaying());
  // One flag locks the units: the time button of each item is disabled and the scale column
  // refuses to edit. The start column stays open, which the edit on row 1 shows.
  EXPECT_TRUE(tab.tUnitReadOnly);
  for (const SimulationClass* s : {a, b}) EXPECT_EQ(Item(s).Buttons[2].State, bsDisabled);
  ClickItemButton(a, 2);
  EXPECT_EQ(tab.ScalePopupMenu->GetPopupCount(), 0) << "the time button does nothing";
  TVirtualStringTree& tree = *tab.TreeViewSim;
  tree.ClickCell(Row(0), TFormMicroSimPlaylist::COL_SCALE);
  EXPECT_FALSE(tree.IsEditing());
  tree.ClickCell(Row(1), TFormMicroSimPlaylist::COL_START);
  EXPECT_TRUE(tree.IsEditing());
  // Ends the edit without taking a value, so that no open editor is left when the table is
  // painted.
  tree.CancelEditNode();
  // The scale column is painted read-only.
  TBitmap cells(800, 200);
  TZqCanvas canvas(cells);
  tree.PaintTo(canvas);
  const TRect scale = tree.GetDisplayRect(Row(0), TFormMicroSimPlaylist::COL_SCALE);
  const TRect start = tree.GetDisplayRect(Row(0), TFormMicroSimPlaylist::COL_START);
  EXPECT_EQ(cells.GetPixelColor(scale.Left + 2, scale.Top + 2), TFormMicroSimPlaylist::MONEY_GREEN);
  EXPECT_NE(cells.GetPixelColor(start.Left + 2, start.Top + 2), TFormMicroSimPlaylist::MONEY_GREEN);

  tab.BtStop->Click();
  EXPECT_FALSE(tab.tUnitReadOnly);
  EXPECT_EQ(Item(a).Buttons[2].State, bsUp);
}

TEST_F(MicroSimPlaylistTab, AddingAndRemovingKeepThePlayStatus) {
  SimulationClass* a = Added(30);
  TFormMicroSimPlaylist& tab = Tab();
  EXPECT_TRUE(ProjectChanged());
  host->SetProjectChanged(false);
  // Adding the same simulation a second time leaves the list, the timeline and the project flag
  // alone.
  tab.AddToPlayList(a);
  EXPECT_EQ(tab.PlayList->Count(), 1);
  EXPECT_EQ(tab.PlayListControl->ItemCount(), 1);
  EXPECT_FALSE(ProjectChanged()) << "already in the playlist";

  plugin->PlayMicroSimAnimation();
  // Added while playing: the clock goes on, and the length grows from 30 to 20 + 60 = 80 s.
  SimulationClass* b = Added(60, _second, 20);
  EXPECT_TRUE(plugin->IsMicroSimAnimationPlaying());
  EXPECT_EQ(tab.TreeViewSim->GetRootNodeCount(), 2u);
  EXPECT_DOUBLE_EQ(plugin->GetLength(), 80);
  // The timeline is fitted to show all of it.
  EXPECT_FLOAT_EQ(tab.PlayListControl->GetZoom(),
                  static_cast<float>(tab.PlayListControl->Image->GetWidth()) / 8000);

  // A press on a row's cross released elsewhere deletes nothing.
  TVirtualStringTree& tree = *tab.TreeViewSim;
  const TRect cross = tree.GetDisplayRect(Row(0), TFormMicroSimPlaylist::COL_DELETE);
  const TRect name = tree.GetDisplayRect(Row(0), TFormMicroSimPlaylist::COL_NAME);
  // Deleting needs both press and release on the cross, so a user can still back out by moving
  // away before letting go.
  tree.PressMouse(mbLeft, cross.Left + 5, cross.Top + 5);
  tree.ReleaseMouse(mbLeft, name.Left + 5, name.Top + 5);
  EXPECT_EQ(tab.PlayList->Count(), 2);
  // A full click removes the first row. One simulation is left, so playing goes on.
  tree.ClickCell(Row(0), TFormMicroSimPlaylist::COL_DELETE);
  EXPECT_FALSE(tab.PlayList->Contains(a));
  EXPECT_EQ(tab.PlayListControl->ItemCount(), 1);
  EXPECT_TRUE(plugin->IsMicroSimAnimationPlaying());

  // The item's delete button takes the last: playing stops.
  ClickItemButton(b, 3);
  EXPECT_EQ(tab.PlayList->Count(), 0);
  EXPECT_EQ(tab.PlayListControl->ItemCount(), 0);
  EXPECT_EQ(plugin->Animation().GetPlayStatus(), AnimationClass::Stopped);
  for (TControl* control : std::initializer_list<TControl*>{tab.BtPlay, tab.BtPause, tab.BtStop, tab.BtLoop,
                                                            tab.SpeedSpinEdit, tab.TreeViewSim})
    EXPECT_FALSE(control->GetEnabled()) << control->GetName();
}

// ------------------------------------------------------------ the toolbar

TEST_F(MicroSimToolbarPanel, TheTrackBarAndThePlayTimeConvertOverTheLength) {
  plugin->ShowHideToolbarMenuClick();
  TFormMicroSimToolbar& bar = *ZqMust(Windows().Toolbar());
  ASSERT_TRUE(bar.ToolbarPanel->IsShowing());
  EXPECT_FALSE(bar.BtPlay->GetEnabled());
  EXPECT_FALSE(bar.ScrollTime->GetEnabled());
  // Stays usable with an empty playlist, because it opens the window where simulations are added.
  EXPECT_TRUE(bar.BtPlayList->GetEnabled());
  Added(80);
  ASSERT_TRUE(bar.ScrollTime->GetEnabled());
  // The track bar has 10000 steps over the whole length: 5000 of 10000 over 80 s is 40 s, and in
  // the other direction 20 s is step 2500.
  bar.ScrollTime->SetPositionAsUser(5000);
  EXPECT_DOUBLE_EQ(plugin->GetPlayTime(), 40);
  plugin->SetPlayTime(20);
  EXPECT_EQ(bar.ScrollTime->GetPosition(), 2500);
  // A step back needs a play time above 0, so the button is enabled here and disabled again after
  // the stop.
  EXPECT_TRUE(bar.BtPrevStep->GetEnabled());

  // A refresh writes the controls and sends nothing back: the play time
  // between two track-bar steps and the speed between two whole numbers stay.
  plugin->SetPlayTime(20.001);
  // The playlist keeps speed as a factor and the plug-in object gives it in percent. Writing the
  // field directly tells no window, so the toolbar is refreshed by hand.
  plugin->Animation().GetActivePlayList()->p_Speed = 1.504;
  bar.UpdateControls();
  EXPECT_EQ(bar.ScrollTime->GetPosition(), 2500);
  EXPECT_EQ(bar.EditSpeed->GetText(), "150%");
  EXPECT_DOUBLE_EQ(plugin->GetPlayTime(), 20.001);
  EXPECT_DOUBLE_EQ(plugin->GetSpeed(), 150.4);
  // Typed by the user, the speed does go through to the plug-in object.
  bar.EditSpeed->SetTextAsUser("250");
  EXPECT_DOUBLE_EQ(plugin->GetSpeed(), 250);

  bar.BtPlay->Click();
  EXPECT_TRUE(plugin->IsMicroSimAnimationPlaying());
  EXPECT_TRUE(bar.BtPlay->GetDown());
  bar.BtStop->Click();
  EXPECT_FALSE(bar.BtPlay->GetDown());
  EXPECT_DOUBLE_EQ(plugin->GetPlayTime(), 0);
  EXPECT_FALSE(bar.BtPrevStep->GetEnabled());
}

TEST(MicroSimToolbarConversion, AnEmptyRangeConvertsToZero) {
  EXPECT_DOUBLE_EQ(ConvertPositionToAnimationValue(5000, 10000, 80), 40);
  EXPECT_EQ(ConvertAnimationValueToPosition(10000, 20, 80), 2500);
  // A range or a length of 0 would be a division by zero, so both directions give 0 instead.
  EXPECT_DOUBLE_EQ(ConvertPositionToAnimationValue(5000, 0, 80), 0);
  EXPECT_EQ(ConvertAnimationValueToPosition(10000, 20, 0), 0);
  // The result is far above what an int can hold. It is limited to the largest value, because
  // converting such a double to int is undefined.
  EXPECT_EQ(ConvertAnimationValueToPosition(10000, 1e300, 1), INT32_MAX);
}

TEST_F(MicroSimToolbarPanel, BelowFiveHundredAndOnePixelsTheButtonsScroll) {
  TFormMicroSimToolbar& bar = *ZqMust(Windows().Toolbar());
  EXPECT_EQ(bar.InnerPanel->GetParent(), bar.ToolbarPanel);
  EXPECT_FALSE(bar.ScrollBox->GetVisible());
  EXPECT_EQ(bar.ToolbarPanel->GetHeight(), 40);
  // 500 is the widest width that still scrolls and 501 the first that does not. The inner panel is
  // moved to another parent, not copied, so its buttons keep their state.
  bar.ToolbarPanel->SetWidth(500);
  EXPECT_EQ(bar.InnerPanel->GetParent(), bar.ScrollBox);
  EXPECT_TRUE(bar.ScrollBox->GetVisible());
  EXPECT_EQ(bar.InnerPanel->GetHeight(), 48);
  // The toolbar grows by the height of the horizontal scroll bar, so that the bar does not cover
  // the buttons. The size comes from the system and is not a fixed number.
  EXPECT_EQ(bar.ToolbarPanel->GetHeight(), 48 + GetSystemMetrics(SM_CYHSCROLL));
  bar.ToolbarPanel->SetWidth(501);
  EXPECT_EQ(bar.InnerPanel->GetParent(), bar.ToolbarPanel);
  EXPECT_FALSE(bar.ScrollBox->GetVisible());
  EXPECT_EQ(bar.ToolbarPanel->GetHeight(), 40);
}

TEST_F(MicroSimToolbarPanel, ItsLoopButtonAgreesWithThePlayTabs) {
  plugin->ShowHideToolbarMenuClick();
  TFormMicroSimToolbar& bar = *ZqMust(Windows().Toolbar());
  Added(30);
  host->SetProjectChanged(false);
  // Both windows show the one loop setting of the plug-in object, so a click in either must reach
  // the other. The toolbar's click leaves the project unmarked, while the same button on the play
  // tab marks it.
  bar.BtLoop->Click();
  EXPECT_TRUE(plugin->GetLoop());
  EXPECT_FALSE(ProjectChanged()) << "the toolbar's loop is the player's";
  EXPECT_TRUE(Tab().BtLoop->GetDown());
  Tab().BtLoop->Click();
  EXPECT_FALSE(plugin->GetLoop());
  EXPECT_FALSE(bar.BtLoop->GetDown());
  // A change from neither window updates both.
  plugin->SetLoop(true);
  EXPECT_TRUE(bar.BtLoop->GetDown());
  EXPECT_TRUE(Tab().BtLoop->GetDown());
  // The toolbar opens the playlist on the editor's play page.
  bar.BtPlayList->Click();
  EXPECT_TRUE(Windows().EditorShowing());
  EXPECT_EQ(Windows().EditorPage(), 2);
}

// ------------------------------------------------------------ the recorder dialog

TEST(TrafficRecorderDialogTime, TheRecordingTimeReadsHoursMinutesAndSeconds) {
  // 3725.9 s is 1 h, 2 min and 5.9 s. The fraction is cut off, not rounded, and the hours have no
  // leading zero.
  EXPECT_EQ(TFormTrafficRecorderSettings::RecordingTimeText(3725.9), "1:02:05");
  EXPECT_EQ(TFormTrafficRecorderSettings::RecordingTimeText(36000), "10:00:00");
  EXPECT_EQ(TFormTrafficRecorderSettings::RecordingTimeText(0), "0:00:00");
}

TEST_F(TrafficRecorderDialogForm, StartTakesTheOptionsAndCloseWaitsForTheStop) {
  // A fixed clock makes the automatic name predictable. The name is made when the dialog opens, so
  // the real clock can be put back right after that and does not stay replaced for other tests.
  ZqSetLocalTimeSource([] { return TZqLocalTime{2026, 12, 28, 10}; });
  plugin->StartStopRecordTrafficMenuClick();
  ZqSetLocalTimeSource(nullptr);
  TFormTrafficRecorderSettings& dialog = *ZqMust(Windows().RecorderDialog());
  EXPECT_TRUE(dialog.GetVisible());
  EXPECT_EQ(dialog.GetCaption(), "Micro Simulation Recorder");
  EXPECT_EQ(dialog.NameEdit->GetText(), "Micro Simulation Recording - 2026-12-28");
  EXPECT_FALSE(dialog.NameEdit->GetEnabled());
  // The name can be edited only with the user-defined choice; going back to automatic disables the
  // edit and its label again.
  dialog.UserDefinedRadioButton->Check();
  EXPECT_TRUE(dialog.NameEdit->GetEnabled());
  dialog.AutomaticNameRadioButton->Check();
  EXPECT_FALSE(dialog.NameLabel->GetEnabled());

  // Recording needs at least one kind of element. With none checked the start button is disabled,
  // and checking one is enough to enable it.
  for (TCheckBox* box : {dialog.CheckVehicle, dialog.CheckSignal, dialog.CheckCharacter}) box->Check(false);
  EXPECT_FALSE(dialog.ButtonStart->GetEnabled());
  dialog.CheckSignal->Check(true);
  EXPECT_TRUE(dialog.ButtonStart->GetEnabled());
  dialog.CheckVehicle->Check(true);

  // The recorder takes its options from the dialog at this click: vehicles and signals on,
  // characters off, and the automatic name. The same button then serves as the stop button.
  dialog.ButtonStart->Click();
  const TrafficRecorderClass& recorder = TheTrafficRecorder();
  ASSERT_TRUE(recorder.recording());
  EXPECT_TRUE(recorder.vehicleRecord());
  EXPECT_TRUE(recorder.signalRecord());
  EXPECT_FALSE(recorder.characterRecord());
  EXPECT_TRUE(recorder.recordnameauto());
  EXPECT_EQ(recorder.recordname(), "Micro Simulation Recording - 2026-12-28");
  EXPECT_EQ(dialog.ButtonStart->GetCaption(), "Stop");
  EXPECT_FALSE(dialog.ButtonClose->GetEnabled());
  // The last child of a parent is drawn on top, so this shows that the statistics cover the
  // options while recording.
  EXPECT_EQ(dialog.StatsPanel->GetParent()->GetControl(dialog.StatsPanel->GetParent()->GetControlCount() - 1),
            dialog.StatsPanel);
  EXPECT_EQ(dialog.VehiclesRecordingLabel->GetCaption(), "ON");
  // Colours are stored with red in the lowest byte, so 0x007F00 is a dark green for on and
  // 0x00007F a dark red for off.
  EXPECT_EQ(dialog.VehiclesRecordingLabel->GetFont().Color, 0x007F00);
  EXPECT_EQ(dialog.PedestriansRecordingLabel->GetCaption(), "OFF");
  EXPECT_EQ(dialog.PedestriansRecordingLabel->GetFont().Color, 0x00007F);
  EXPECT_EQ(dialog.TimeLabel->GetCaption(), "0:00:00");

  // A close while recording is refused.
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  responder.ExpectMessage("Please stop the recording before closing this window.", mrOk);
  dialog.Close();
  EXPECT_TRUE(dialog.GetVisible());
  EXPECT_TRUE(recorder.recording());

  // Stop with both the file dialog and the question cancelled goes on recording.
  responder.ExpectCancel(TZqDialogKind::SaveFile)
      .ExpectMessage("Are you sure you want to stop the recording without saving", mrNo);
  dialog.ButtonStart->Click();
  EXPECT_TRUE(recorder.recording());
  EXPECT_EQ(dialog.ButtonStart->GetCaption(), "Stop");
  EXPECT_EQ(dialog.StatsPanel->GetParent()->GetControl(dialog.StatsPanel->GetParent()->GetControlCount() - 1),
            dialog.StatsPanel);

  const TZqTempFolder folder;
  // With a file chosen the stop goes through, and the close button is enabled again. The file goes
  // into a temporary folder of the test.
  responder.ExpectSaveFile(folder.File("recorded.xml"));
  dialog.ButtonStart->Click();
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(dialog.ButtonStart->GetCaption(), "Start");
  EXPECT_TRUE(dialog.ButtonClose->GetEnabled());
  // The recorder outlives the dialog, so after the stop it must hold no callback that could still
  // lead to a closed window.
  EXPECT_FALSE(static_cast<bool>(TheTrafficRecorder().OnChange));
  dialog.ButtonClose->Click();
  EXPECT_FALSE(dialog.GetVisible());
  // Fails the test if an expected dialog never appeared.
  responder.CheckAllAnswered();
}

TEST_F(TrafficRecorderDialogForm, HelpOpensItsTopic) {
  plugin->StartStopRecordTrafficMenuClick();
  // The log may already hold text from opening the dialog. Searching from its present end makes
  // sure that the topic found comes from this click.
  const size_t start = host.LogText().size();
  Windows().RecorderDialog()->ButtonHelp->Click();
  EXPECT_NE(host.LogText().find("help: topic 10171", start), std::string::npos);
}

}  // namespace
