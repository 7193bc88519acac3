// The cabin menus and the drives and scenarios the plug-in object starts
// from them: what each menu lists and gives, how the rig's buttons, the
// standing rig's steering and the keys move and choose, how a menu borrows
// the rig, and what the plug-in does with the results.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HelmdeckCabinMenus.h"
#include "HelmdeckMain.h"
#include "InputOutputThread.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Graphics.h"
#include "Vcl/Timers.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

using TMenuAct = std::function<void(TCabinMenuForm&)>;

// Works each menu shown as the test asks, by its name; Esc for the others.
class TMenuDriver : public IZqDialogResponder {
 public:
  // Stands in for the user while a menu is modal: it notes the menu, runs the act kept for its
  // name and makes sure the menu closes. What an act expects of the modal result is therefore
  // checked before the closing Esc.
  void Answer(TZqDialog& dialog) override {
    TCabinMenuForm& form = *ZqMust(dynamic_cast<TCabinMenuForm*>(dialog.Form), "a cabin menu");
    seen.push_back(form.GetName());
    // Looked up with find, since operator[] would add an empty act for a menu the test didn't
    // mention.
    const auto act = acts.find(form.GetName());
    if (act != acts.end()) act->second(form);
    // An act that chose or cancelled has set a result already. For the others Esc ends the modal
    // showing, which would otherwise wait for input.
    if (form.GetModalResult() == mrNone) Key(form, 27);
  }
  // The handler takes a variable, as the VCL's key handlers do, so the by-value parameter lets
  // callers pass a literal such as 27.
  static void Key(TCabinMenuForm& form, char key) { form.DrawGrid1KeyPress(key); }
  // An act stays in force for later showings of the same menu until a test assigns another.
  std::map<std::string, TMenuAct> acts;
  // Names in the order of showing, menus without an act included, so a test can tell which menus
  // were skipped.
  std::vector<std::string> seen;
};

// Keys used here: '2' moves down, '8' moves up, '\r' chooses and '\x1b' cancels. The string is
// captured by value because the act runs after the caller's argument is gone.
TMenuAct Keys(std::string keys) {
  return [keys](TCabinMenuForm& form) {
    for (char k : keys) TMenuDriver::Key(form, k);
  };
}

// Gives each test a loaded plug-in, a host with an empty project and a driver that answers the
// menus. Tests act through helmdeck or a menu and then read driver.seen and requests.
class CabinMenus : public ::testing::Test {
 protected:
  // The plug-in is loaded first, as helmdeck is taken from the global it leaves behind. The hook
  // is registered under this, the key by which TearDown removes it.
  void SetUp() override {
    ZqSetServices({});
    Helmdeck::LoadPlugin();
    helmdeck = ZqMust(ZqHelmdeck.get());
    host->NewProject("Cabin");
    HookEvent<ZqEvent::SetDriverData>(&host.Host(), this, [this](const DriverDataType& d) { requests.push_back(d); });
  }
  // The handler writes to requests, so it goes before the plug-in is unloaded. The host is a
  // member and still exists during both steps.
  void TearDown() override {
    host->RemoveEventHandlers(this);
    Helmdeck::UnloadPlugin();
    ZqSetServices({});
  }
  // Asked anew at each call, so no pointer to a world is kept across a change of project.
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  // The tests vary just the name and the directions: with 1 the plug-in skips the direction menu,
  // with 2 it asks.
  TZqHostRoad* Road(const std::string& name, int directions) {
    return World().AddRoad(name, {0, 0, 0}, 0, {{200, 0}}, 2, 3.5, directions);
  }
  // The menu made as the plug-in makes it, shown modally.
  template <class T>
  T& Shown(T*& global, TMenuAct act) {
    // The global takes over ownership here and FreeCabinMenu gives it up. A form that exists
    // already is shown again, so tests can check that nothing carries over from one showing to the
    // next.
    if (!global) global = Create<T>(nullptr).release();
    // Registered after the form is made, because the key is the form's own name.
    driver.acts[global->GetName()] = std::move(act);
    global->ShowModal();
    return *global;
  }

  TZqTestHost host;
  TMenuDriver driver;
  // Declared after driver, so it is destroyed first and doesn't outlast the responder it points
  // to.
  TDialogResponderScope scope{&driver};
  // Not owned; valid from SetUp until TearDown unloads the plug-in.
  TZqHelmdeck* helmdeck = nullptr;
  std::vector<DriverDataType> requests;
};

// ------------------------------------------------------------ the menus

TEST_F(CabinMenus, ARoadMenuWithoutRoadsShowsOneEmptyRowWhoseChoiceGivesNoRoad) {
  // The row count stays at 1 because a VCL grid can't have zero rows. Enter on that row still
  // closes with mrOk, so a caller has to test selectedRoad as well as the result.
  TFormRoadSelect& menu = Shown(FormRoadSelect, [](TCabinMenuForm& form) {
    EXPECT_EQ(form.DrawGrid1->GetRowCount(), 1);
    TMenuDriver::Key(form, 13);
  });
  EXPECT_EQ(menu.GetModalResult(), mrOk);
  EXPECT_EQ(menu.selectedRoad, nullptr);
  EXPECT_EQ(menu.GetName(), "FormRoadSelect");
  EXPECT_EQ(menu.GetFormStyle(), fsStayOnTop);
  EXPECT_EQ(menu.GetPosition(), poScreenCenter);
  EXPECT_EQ(menu.LabelTitle->GetCaption(), "Select a Road ");
  // Frees the form and clears the global, so menu dangles from here on and the checks on it come
  // first.
  FreeCabinMenu(FormRoadSelect);
  EXPECT_EQ(FormRoadSelect, nullptr);
}

TEST_F(CabinMenus, WithOneRowNoMoveChangesTheRow) {
  TZqHostRoad* only = Road("Track", 1);
  TFormRoadSelect& menu = Shown(FormRoadSelect, [](TCabinMenuForm& form) {
    // The menu has a controller of its own, and its kind decides whether steering counts.
    TZqNerevoSimulation& own = *ZqMust(form.GetOwnController());
    for (NerevoSimButtonType b : {nerevo_BTN_UP, nerevo_BTN_DOWN}) form.ZqNerevoSimulation1ButtonUp(b);
    TMenuDriver::Key(form, '8');
    TMenuDriver::Key(form, '2');
    // Steering moves rows on the standing kind, so that kind is set before the sweep is tried.
    own.SetCurrentDSType(standingDS);
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_right);
    EXPECT_EQ(form.GetLastSteeringPos(), nerevo_middle);  // not remembered
    EXPECT_EQ(form.DrawGrid1->GetRow(), 0);
    TMenuDriver::Key(form, 13);
  });
  EXPECT_EQ(menu.selectedRoad, only->GetSelf());
}

TEST_F(CabinMenus, TheSimulationKindMenuChoosesOnlyARowWithSomethingToRun) {
  Road("Track", 1);  // a road, no scenario: row 0 is grey
  // Enter on the grey row leaves the result at mrNone, so the menu stays open until the Esc.
  TFormSimSelect& menu = Shown(FormSimSelect, [](TCabinMenuForm& form) {
    TMenuDriver::Key(form, 13);
    EXPECT_EQ(form.GetModalResult(), mrNone);
    TMenuDriver::Key(form, 27);
  });
  EXPECT_EQ(menu.SelectedMode, _smtNone);
  // The same form is shown again; one step down reaches Free Driving, which the road makes
  // available.
  Shown(FormSimSelect, Keys("2\r"));
  EXPECT_EQ(menu.SelectedMode, _smtDriving);
  EXPECT_EQ(menu.GetClientWidth(), 476);
  EXPECT_EQ(menu.DrawGrid1->GetDefaultRowHeight(), 100);
}

TEST_F(CabinMenus, RowsAreDrawnWhiteOnBlackTheFocusedOneMarkedSkyBlue) {
  Road("Track", 1);  // no scenario: its row is grey
  // Paints the grid into a bitmap of its own size and reads back texts and pixels, so the check
  // needs no screen.
  Shown(FormSimSelect, [](TCabinMenuForm& form) {
    TBitmap bitmap;
    bitmap.SetSize(form.DrawGrid1->GetWidth(), form.DrawGrid1->GetHeight());
    TZqCanvas canvas(bitmap);
    form.DrawGrid1->PaintTo(canvas);
    // Guards the indexing below. A failed ASSERT returns from this lambda alone, and the driver's
    // Esc then closes the menu.
    ASSERT_EQ(canvas.GetTexts().size(), 2u);
    EXPECT_EQ(canvas.GetTexts()[0].Text, "Scenario mode");
    EXPECT_EQ(canvas.GetTexts()[0].Color, clGray);
    EXPECT_EQ(canvas.GetTexts()[0].At.X, 50);
    EXPECT_EQ(canvas.GetTexts()[1].Text, "Free Driving");
    EXPECT_EQ(canvas.GetTexts()[1].Color, clWhite);
    // Row 1 starts at y = 100 and the text is centred in its height of 100: a text 20 high would
    // stand at 140.
    EXPECT_EQ(canvas.GetTexts()[1].At.Y, 100 + (100 - canvas.TextHeight("Free Driving")) / 2);
    // Both samples are taken at x = 20, halfway down rows 0 and 1, so the focus is the one
    // difference between them.
    EXPECT_EQ(canvas.GetPixel(20, 50), clSkyBlue);    // row 0 has the focus
    EXPECT_EQ(canvas.GetPixel(20, 150), clBlack);
    EXPECT_EQ(canvas.GetPixel(40, 10), clSkyBlue);    // the frame's corner
    EXPECT_EQ(canvas.GetPixel(45, 50), clBlack);      // inside the frame
    TMenuDriver::Key(form, 27);
  });
}

// The standing kind obeys START and STOP and ignores the other four buttons tried. The standard
// and platform kinds go by UP, DOWN, OK and ESC and ignore START, STOP and BACK.
TEST_F(CabinMenus, NerevoButtonsActByTheKindOfTheMenusOwnController) {
  struct Case {
    NerevoDSType kind;
    NerevoSimButtonType button;
    // The row expected after the button, starting from row 1.
    int row;
    TModalResult result;
  };
  // Starting from row 1 leaves room both ways, so UP shows as 0, DOWN as 2 and an ignored button
  // as 1.
  const Case cases[] = {
      {standingDS, nerevo_BTN_UP, 1, mrNone},       {standingDS, nerevo_BTN_DOWN, 1, mrNone},
      {standingDS, nerevo_BTN_OK, 1, mrNone},       {standingDS, nerevo_BTN_ESC, 1, mrNone},
      {standingDS, nerevo_BTN_START, 1, mrOk},      {standingDS, nerevo_BTN_STOP, 1, mrCancel},
      {standardDS, nerevo_BTN_START, 1, mrNone},    {motionPlatform, nerevo_BTN_STOP, 1, mrNone},
      {standardDS, nerevo_BTN_UP, 0, mrNone},       {motionPlatform, nerevo_BTN_DOWN, 2, mrNone},
      {motionPlatform, nerevo_BTN_OK, 1, mrOk},     {standardDS, nerevo_BTN_ESC, 1, mrCancel},
      {standardDS, nerevo_BTN_BACK, 1, mrNone},
  };
  for (const Case& c : cases) {
    TFormPauseMenu& menu = Shown(FormPauseMenu, [&c](TCabinMenuForm& form) {
      // The form is reused from case to case, so kind and row are set again in each pass.
      form.GetOwnController()->SetCurrentDSType(c.kind);
      form.DrawGrid1->SetRow(1);
      form.ZqNerevoSimulation1ButtonUp(c.button);
      EXPECT_EQ(form.DrawGrid1->GetRow(), c.row) << c.kind << " " << int(c.button);
      // Read inside the act, since the driver's Esc would afterwards turn mrNone into a cancel.
      EXPECT_EQ(form.GetModalResult(), c.result) << c.kind << " " << int(c.button);
    });
    // Row 1 is Restart. A case that leaves the menu open, such as DOWN to row 2, is ended by Esc
    // and so gives Resume.
    EXPECT_EQ(menu.selection, c.result == mrOk ? _pmrRestart : _pmrResume);
  }
}

TEST_F(CabinMenus, TheStandingRigsSteeringMovesOneRowASweep) {
  Shown(FormPauseMenu, [](TCabinMenuForm& form) {
    form.GetOwnController()->SetCurrentDSType(standingDS);
    // The second report to the same side is part of the same sweep: row 0 becomes 1, not 2.
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_right);
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_right);
    EXPECT_EQ(form.DrawGrid1->GetRow(), 1);
    // Back at the middle the next sweep counts again, and two reports to the left move from row 1
    // to 0.
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_middle);
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_left);
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_left);
    EXPECT_EQ(form.DrawGrid1->GetRow(), 0);
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_middle);
    form.ZqNerevoSimulation1SteeringMoveMenu(nerevo_left);  // wraps round
    EXPECT_EQ(form.DrawGrid1->GetRow(), 3);
  });
}

TEST_F(CabinMenus, ButtonsOfAHiddenMenuChangeNothing) {
  helmdeck->SetCurrentDSType(halvar_XPSimulator);
  // Made directly, because Shown would display it. Assigning the global also places the form where
  // the plug-in looks for it.
  TFormPauseMenu& menu = *(FormPauseMenu = Create<TFormPauseMenu>(nullptr).release());
  // Four rows leave room to move, so a button that did act would show up in the row check below.
  menu.DrawGrid1->SetRowCount(4);
  menu.DrawGrid1->SetRow(0);
  menu.ZqHalvarSimulation1ButtonUp(_halvarDS_RightButton);
  menu.ZqHalvarSimulation1ButtonUp(_halvarDS_SetButton);
  menu.ZqNerevoSimulation1ButtonUp(nerevo_BTN_DOWN);
  // A variable, because the handler takes the key by reference.
  char enter = 13;
  menu.DrawGrid1KeyPress(enter);
  EXPECT_EQ(menu.DrawGrid1->GetRow(), 0);
  EXPECT_EQ(menu.GetModalResult(), mrNone);
}

TEST_F(CabinMenus, CancelledDirectionMeansForwardsCancelledPauseResumes) {
  // '2' puts the focus on the backwards row before Esc, which shows that the result doesn't follow
  // the focus.
  EXPECT_TRUE(Shown(FormDriveDirSelect, Keys("2\x1b")).driveForwards);
  FreeCabinMenu(FormDriveDirSelect);  // as the plug-in does after each use
  EXPECT_FALSE(Shown(FormDriveDirSelect, Keys("2\r")).driveForwards);
  // Esc with the focus on row 2 gives Resume and not that row's Menu.
  TFormPauseMenu& pause = Shown(FormPauseMenu, Keys("22\x1b"));
  EXPECT_EQ(pause.selection, _pmrResume);
  // The rows are Resume, Restart, Menu and Exit. '8' from row 0 wraps round to row 3. The form is
  // reused, so this also needs each showing to begin at row 0.
  for (const auto& [keys, selection] : std::vector<std::pair<std::string, PauseMenuResultType>>{
           {"\r", _pmrResume}, {"2\r", _pmrRestart}, {"22\r", _pmrMenu}, {"8\r", _pmrExit}}) {
    Shown(FormPauseMenu, Keys(keys));
    EXPECT_EQ(pause.selection, selection) << keys.size();
  }
}

TEST_F(CabinMenus, AMenuGivesThePluginsNerevoTimerBackAsItFoundIt) {
  helmdeck->SetCurrentDSType(Nerevo_MotionPlatform);
  TTimer& main = *ZqMust(helmdeck->GetNerevoSimTimer());
  // Both states are tried, since a menu that simply switched the timer on at the end would pass
  // with true alone.
  for (bool before : {false, true}) {
    main.SetEnabled(before);
    Shown(FormPauseMenu, [&](TCabinMenuForm& form) {
      // While the menu is open its own timer runs in place of the plug-in's, and after closing its
      // own is off again.
      EXPECT_FALSE(main.GetEnabled());
      EXPECT_TRUE(form.GetNerevoSimTimer()->GetEnabled());
    });
    EXPECT_EQ(main.GetEnabled(), before);
    EXPECT_FALSE(FormPauseMenu->GetNerevoSimTimer()->GetEnabled());
  }
}

TEST_F(CabinMenus, ClosingResetsTheIOThreadsInputExceptInTheSimulationKindMenu) {
  helmdeck->SetCurrentDSType(Nerevo_StandardDS);
  Owned<TInputOutputThread> thread = Create<TInputOutputThread>("I/O Thread");
  // The menus reach the thread through this global, so it has to be set before one is shown.
  InputOutputThread = thread.get();
  // Reads under the lock that guards the shared input and returns a copy, so the lock is free
  // again before the comparison.
  const auto held = [&] {
    std::lock_guard lock(thread->myMembersCriticalSection);
    return IO_inputMembers.dwDin[0];
  };
  const auto hold = [&] {
    std::lock_guard lock(thread->myMembersCriticalSection);
    IO_inputMembers.dwDin[0] = 0x28;  // two buttons held
  };
  hold();
  // The value is not held again before the road menu, because this showing has to leave it alone.
  Shown(FormSimSelect, Keys("\x1b"));
  EXPECT_EQ(held(), 0x28u);
  Shown(FormRoadSelect, Keys("\x1b"));
  EXPECT_EQ(held(), 0u);
  // The thread object dies at the end of this body, before TearDown runs, so the global is cleared
  // first.
  InputOutputThread = nullptr;
}

TEST_F(CabinMenus, TheCarMenuListsVehicleModelsAndGivesTheFocusedOne) {
  World().AddModel("Crate", ZqModelKind::Scenery);
  World().AddModel("Red", ZqModelKind::Car);
  IZqModelResource* lorry = World().AddModel("Lorry", ZqModelKind::Truck);
  // The scenery model is left out, which makes Red row 0 and the lorry row 1.
  TFormCarSelect& menu = Shown(FormCarSelect, [](TCabinMenuForm& form) {
    EXPECT_EQ(form.DrawGrid1->GetRowCount(), 2);
    TMenuDriver::Key(form, '2');
    TMenuDriver::Key(form, 13);
  });
  EXPECT_EQ(menu.selectedModel, lorry);
  // Cancelling the same form clears the lorry chosen in the showing before.
  Shown(FormCarSelect, Keys("\x1b"));
  EXPECT_EQ(menu.selectedModel, nullptr);
}

// ------------------------------------------------------------ cabin control

using CabinControl = CabinMenus;

TEST_F(CabinControl, AOneWayRoadSkipsTheDirectionMenuAndTheRequestCarriesTheTable) {
  // One direction, so no direction menu appears and the request keeps DriveForwards at 1.
  TZqHostRoad* track = Road("Track", 1);
  IZqModelResource* red = World().AddModel("Red", ZqModelKind::Car);
  driver.acts["FormRoadSelect"] = Keys("\r");
  driver.acts["FormCarSelect"] = Keys("\r");
  helmdeck->SelectTrack();
  EXPECT_EQ(driver.seen, (std::vector<std::string>{"FormRoadSelect", "FormCarSelect"}));
  // Stops the test when nothing was sent, as requests[0] would then be out of range.
  ASSERT_EQ(requests.size(), 1u);
  const DriverDataType& d = requests[0];
  EXPECT_EQ(d.Kind, 1);
  EXPECT_EQ(d.Road, track->GetSelf());
  EXPECT_EQ(d.Lane, 1);
  EXPECT_EQ(d.Index, 0);
  EXPECT_EQ(d.Reserved, 0);
  EXPECT_EQ(d.Distance, 2.0);
  EXPECT_EQ(d.DriveForwards, 1);
  EXPECT_EQ(d.Flag1, 0);
  EXPECT_EQ(d.Flag2, 1);
  EXPECT_EQ(d.CarModel, red);
  EXPECT_EQ(d.Object, nullptr);
  EXPECT_EQ(d.Last, 3);
  // The host took the request up, so the test covers the start of the drive as well as the fields.
  EXPECT_TRUE(host->GetMainForm()->IsDriving());
  EXPECT_EQ(helmdeck->GetLastSimulationType(), _smtDriving);
  // The menus are freed after use.
  EXPECT_EQ(FormRoadSelect, nullptr);
  EXPECT_EQ(FormCarSelect, nullptr);
}

TEST_F(CabinControl, ATwoWayRoadAsksTheDirection) {
  Road("Track", 2);
  World().AddModel("Red", ZqModelKind::Car);
  driver.acts["FormSimSelect"] = Keys("2\r");
  driver.acts["FormRoadSelect"] = Keys("\r");
  // Row 1 is backwards, which arrives in the request as DriveForwards 0.
  driver.acts["FormDriveDirSelect"] = Keys("2\r");
  driver.acts["FormCarSelect"] = Keys("\r");
  helmdeck->SelectSimulationType();
  EXPECT_EQ(driver.seen,
            (std::vector<std::string>{"FormSimSelect", "FormRoadSelect", "FormDriveDirSelect", "FormCarSelect"}));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].DriveForwards, 0);
  EXPECT_EQ(Mouse->GetCursorPos().X, 10000);
  EXPECT_EQ(Mouse->GetCursorPos().Y, 10000);
}

TEST_F(CabinControl, CancelStartsNothingAndThePointerGoesOutOfSight) {
  Road("Track", 2);
  // A known place on the screen, so the move to 10000, 10000 is seen to come from the plug-in.
  Mouse->SetCursorPos({5, 5});
  // The road menu gets no act, so the driver cancels it, and the direction and car menus must not
  // follow.
  driver.acts["FormSimSelect"] = Keys("2\r");
  helmdeck->SelectSimulationType();
  EXPECT_EQ(driver.seen, (std::vector<std::string>{"FormSimSelect", "FormRoadSelect"}));
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(Mouse->GetCursorPos().X, 10000);
  EXPECT_EQ(Mouse->GetCursorPos().Y, 10000);
  // No project: no menu.
  host->CloseProject();
  // Without this the names from the first half would hide whether a menu opened after the project
  // was closed.
  driver.seen.clear();
  helmdeck->SelectSimulationType();
  helmdeck->SelectTrack();
  EXPECT_TRUE(driver.seen.empty());
}

TEST_F(CabinControl, RestartOfAFreeDriveStopsAndStartsItAgain) {
  Road("Track", 2);
  World().AddModel("Red", ZqModelKind::Car);
  driver.acts["FormRoadSelect"] = Keys("\r");
  // Backwards is the choice that differs from the default, so the restart is seen to keep it.
  driver.acts["FormDriveDirSelect"] = Keys("2\r");
  driver.acts["FormCarSelect"] = Keys("\r");
  helmdeck->SelectTrack();
  ASSERT_EQ(requests.size(), 1u);
  // Row 1 of the pause menu is Restart; row 3, reached with '8' below, is Exit.
  driver.acts["FormPauseMenu"] = Keys("2\r");
  helmdeck->PauseMenu();
  // One more request means the drive was started afresh and not merely resumed.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Road, requests[0].Road);
  EXPECT_EQ(requests[1].DriveForwards, 0);
  EXPECT_EQ(requests[1].Kind, 1);
  EXPECT_TRUE(host->GetMainForm()->IsDriving());
  EXPECT_FALSE(helmdeck->GetInPause());
  // Exit ends the drive.
  driver.acts["FormPauseMenu"] = Keys("8\r");
  helmdeck->PauseMenu();
  EXPECT_FALSE(host->GetMainForm()->IsDriving());
}

TEST_F(CabinControl, RestartWhileTheHostStillDrivesDoesNothingMore) {
  Road("Track", 1);
  World().AddModel("Red", ZqModelKind::Car);
  driver.acts["FormRoadSelect"] = Keys("\r");
  driver.acts["FormCarSelect"] = Keys("\r");
  helmdeck->SelectTrack();
  ASSERT_EQ(requests.size(), 1u);
  // A host that drives on after the stop: another drive starts as one ends.
  const DriverDataType again = requests[0];
  bool restarting = true;
  // Registered under its own key, so it can be removed without the fixture's hook that counts
  // requests.
  HookEvent<ZqEvent::StopDriving>(&host.Host(), &restarting, [&](IZqCarInstance*) {
    // Lets the first stop alone start a drive; later stops, such as one from TearDown, pass
    // through.
    if (!std::exchange(restarting, false)) return;
    host->GetMainForm()->SetViewMode(again, ZQ_VIEW_MODE_DRIVE, false);
  });
  driver.acts["FormPauseMenu"] = Keys("2\r");
  helmdeck->PauseMenu();
  host->RemoveEventHandlers(&restarting);
  // The first drive and the one from the hook make two. A restart by the plug-in would make three.
  EXPECT_EQ(requests.size(), 2u);  // the host's own, none from the plug-in
}

TEST_F(CabinControl, RestartOfAScenarioNoLongerInTheProjectStartsNothing) {
  // Built on the stack and not through AddScenario, so the project doesn't know it, yet it stays
  // alive for the whole test.
  TZqHostScenario gone(TGUID{}, "Gone");
  IZqScenarioClass& scenario = gone;
  // Raised as the host does when a scenario starts, which makes the plug-in remember it.
  RaiseEvent<ZqEvent::StartScenario>(&host.Host(), &scenario);
  EXPECT_EQ(helmdeck->GetLastSimulationType(), _smtScenario);
  EXPECT_EQ(helmdeck->GetSelectedScenario(), gone.GetSelf());
  int started = 0;
  // Hooked after that first event, so started counts just what the restart causes.
  HookEvent<ZqEvent::StartScenario>(&host.Host(), &started, [&](IZqScenarioClass*) { ++started; });
  driver.acts["FormPauseMenu"] = Keys("2\r");
  helmdeck->PauseMenu();
  host->RemoveEventHandlers(&started);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(helmdeck->GetSelectedScenario(), gone.GetSelf());
}

TEST_F(CabinControl, StartOnAStandingCabinOpensThePauseMenuDuringARunElseTheKinds) {
  // START and STOP count on the standing kind, so it is set before any button.
  helmdeck->SetCurrentDSType(Nerevo_StandingDS);
  Road("Track", 1);
  World().AddModel("Red", ZqModelKind::Car);
  // No run yet, so START opens the kinds. The menu has no act and is cancelled, which leaves the
  // plug-in idle.
  helmdeck->ZqNerevoSimulation1ButtonUp(nerevo_BTN_START);
  EXPECT_EQ(driver.seen, (std::vector<std::string>{"FormSimSelect"}));
  // STOP before a run ends nothing.
  helmdeck->ZqNerevoSimulation1ButtonUp(nerevo_BTN_STOP);
  driver.acts["FormRoadSelect"] = Keys("\r");
  driver.acts["FormCarSelect"] = Keys("\r");
  helmdeck->SelectTrack();
  ASSERT_TRUE(helmdeck->GetPauseSimulationEnabled());
  driver.seen.clear();
  // With a run going START opens the pause menu instead; the driver's Esc there means Resume, so
  // the drive is still on for STOP below.
  helmdeck->ZqNerevoSimulation1ButtonUp(nerevo_BTN_START);
  helmdeck->ZqNerevoSimulation1ButtonUp(nerevo_BTN_ESC);  // not the standing cabin's
  EXPECT_EQ(driver.seen, (std::vector<std::string>{"FormPauseMenu"}));
  helmdeck->ZqNerevoSimulation1ButtonUp(nerevo_BTN_STOP);
  EXPECT_FALSE(host->GetMainForm()->IsDriving());
  EXPECT_FALSE(helmdeck->GetPauseSimulationEnabled());
}

TEST_F(CabinControl, TheScenarioMenuStartsTheChosenScenarioAndRestartStartsItAgain) {
  World().AddScenario("Morning");
  TZqHostScenario* evening = World().AddScenario("Evening");
  std::vector<std::string> started;
  // Records names instead of a count, so the restart is seen to start the same scenario. The local
  // vector's address is the key and the hook is removed before the vector goes.
  HookEvent<ZqEvent::StartScenario>(&host.Host(), &started, [&](IZqScenarioClass* s) { started.push_back(s->GetName()); });
  // Row 0 is the scenario mode, which can be chosen because the project now has scenarios.
  driver.acts["FormSimSelect"] = Keys("\r");
  driver.acts["FormScenarioListSelection"] = [](TCabinMenuForm& form) {
    EXPECT_EQ(form.DrawGrid1->GetRowCount(), 2);
    EXPECT_EQ(form.GetClientWidth(), 426);
    TMenuDriver::Key(form, '2');
    TMenuDriver::Key(form, 13);
  };
  helmdeck->SelectSimulationType();
  EXPECT_EQ(driver.seen, (std::vector<std::string>{"FormSimSelect", "FormScenarioListSelection"}));
  EXPECT_EQ(started, std::vector<std::string>{"Evening"});
  EXPECT_EQ(helmdeck->GetSelectedScenario(), evening->GetSelf());
  EXPECT_EQ(helmdeck->GetLastSimulationType(), _smtScenario);
  // The pause menu belongs to a run, so the steps below mean something only when pausing is
  // enabled.
  ASSERT_TRUE(helmdeck->GetPauseSimulationEnabled());
  driver.acts["FormPauseMenu"] = Keys("2\r");
  helmdeck->PauseMenu();
  EXPECT_EQ(started, (std::vector<std::string>{"Evening", "Evening"}));
  // Exit stops the scenario; the kept one goes with the run.
  driver.acts["FormPauseMenu"] = Keys("8\r");
  helmdeck->PauseMenu();
  host->RemoveEventHandlers(&started);
  EXPECT_EQ(World().RunningScenario(), nullptr);
}

TEST_F(CabinControl, TheDriveButtonOpensTheKindsWithTheSimulationPaused) {
  Road("Track", 1);
  IZqMainForm& main = *host->GetMainForm();
  // The simulation has to run first, or the pause could not be told from a simulation that was
  // never started.
  main.StartSimulation();
  bool pausedWhileOpen = false;
  // Looks at the state while the menu is open and chooses nothing; the driver's Esc then closes
  // it.
  driver.acts["FormSimSelect"] = [&](TCabinMenuForm&) { pausedWhileOpen = main.IsSimulationPaused(); };
  ZqMust(helmdeck->GetButtonDSSimulation())->Click();
  EXPECT_EQ(driver.seen, std::vector<std::string>{"FormSimSelect"});
  EXPECT_TRUE(pausedWhileOpen);
  // The pause ends with the menu even though no kind was chosen.
  EXPECT_FALSE(main.IsSimulationPaused());
}

TEST_F(CabinControl, TheHostsDescriptionKeepsThePluginsOwnFields) {
  DriverDataType host59;
  // Kind and Last get values unlike the plug-in's own 0, so taking them over by mistake would
  // show.
  host59.Kind = 9;
  host59.Lane = 2;
  host59.Distance = 7.5;
  host59.DriveForwards = 0;
  host59.Last = 8;
  // Lane, distance and direction are taken from the host's description; Kind and Last stay as the
  // plug-in had them.
  helmdeck->SetDriverData(host59);
  const DriverDataType request = helmdeck->GetPluginDriverData();
  EXPECT_EQ(request.Kind, 0);
  EXPECT_EQ(request.Lane, 2);
  EXPECT_EQ(request.Distance, 7.5);
  EXPECT_EQ(request.DriveForwards, 0);
  EXPECT_EQ(request.Last, 0);
}

}  // namespace
