// Tallybook's plug-in object in the stand-in host: its handlers, ribbon
// group and waypoint commands, log runs at the host's log server, and the
// columns other plug-ins supply.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TallybookMain.h"
#include "TestHost.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Controls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

// A host that notes the handlers added and removed, in order.
class TRecordingHost : public TTerravoxHost {
 public:
  using TTerravoxHost::TTerravoxHost;
  // The event is noted before the handler is moved on, because the moved-from object should not be
  // read afterwards. The base call keeps the host delivering events as usual.
  void AddEventHandler(TZqEventHandler handler) override {
    added.push_back(handler.event);
    TTerravoxHost::AddEventHandler(std::move(handler));
  }
  // Owners are kept as bare addresses to compare with. They are not followed, so an entry may
  // outlive the object it names.
  void RemoveEventHandlers(const void* owner) override {
    removedOwners.push_back(owner);
    TTerravoxHost::RemoveEventHandlers(owner);
  }
  std::vector<PluginEventType> added;
  std::vector<const void*> removedOwners;
};

// Tallybook's object made in this process, in a host of its own with a
// project open and a scene with a driven car and two others.
class InProcess : public ::testing::Test {
 protected:
  // The options and the column catalogue are globals shared by the tests in this process, so both
  // are rebuilt here. Other is 30 ahead of Ego in the same lane and Far is 450 away in the other
  // lane: a radius of 50 takes in the first and leaves out the second.
  void SetUp() override {
    std::filesystem::create_directories(folder.Path() / "data");
    host.SetDataRootFolder((folder.Path() / "data").string());
    host.SetSettingsFolder((folder.Path() / "settings").string());
    TheLogExportOptions = LogExportOptionsType{};
    TheLogExportOptions.Initialize();
    BuildAllContents();
    host.NewProject("Test");
    host.Scene().SetRoad(500, 0, 2, 3.5);
    ego = host.Scene().AddCar("Ego", 0, 10, 1);
    other = host.Scene().AddCar("Other", 30, 10, 1);
    host.Scene().AddCar("Far", 450, 10, 2);
    host.Scene().SetDrivenCar(ego);
  }
  // The object goes first, while the host and the message hook still exist. The hook is a global
  // and would otherwise carry over into the next test.
  void TearDown() override {
    tallybook.reset();
    LogExportShowMessage = nullptr;
  }

  // Making the object is left to the test, since some must first write a settings file, add a
  // ribbon group or take the services away.
  TTallybook& Make() {
    tallybook = Create<TTallybook>();
    return *tallybook;
  }
  IZqRibbonTab& Tab() { return *host.GetMainForm()->GetRibbonTab(TTallybook::RIBBON_TAB); }
  // Start and stop requests from waypoints, and the enabled state of the buttons, are acted on in
  // this event. A test calls it where it needs those to take effect.
  void Paint() { RaiseEvent<ZqEvent::MainAfterPaint>(&host); }

  // The order of these members matters: the host writes to the log and so comes after it, and the
  // object uses the host and so comes last. Destruction runs the other way round.
  TZqTempFolder folder;
  std::ostringstream log;
  TRecordingHost host{log};
  TZqHostCar* ego = nullptr;
  TZqHostCar* other = nullptr;
  Owned<TTallybook> tallybook;
};

TEST_F(InProcess, HandlersAreAddedInOrderAndAllRemoved) {
  Make();
  // The plots' step first: their manager comes before the handlers.
  const std::vector<PluginEventType> expected{67, 73, 148, 56, 103, 104, 99, 100, 101, 57, 58, 40, 209, 62, 63, 225};
  // Comparing whole vectors checks the order as well as the set, so a new handler has to be put at
  // its right place in the list above.
  EXPECT_EQ(host.added, expected);
  for (PluginEventType e : expected) EXPECT_EQ(host.GetEventHandlers(e).size(), 1u) << int(e);
  // The address is taken now because the pointer is null after the reset.
  const void* owner = tallybook.get();
  tallybook.reset();
  // Let go of by owner: every handler goes, whatever events it was under.
  EXPECT_EQ(host.removedOwners, (std::vector<const void*>{owner}));
  for (PluginEventType e : expected) EXPECT_TRUE(host.GetEventHandlers(e).empty()) << int(e);
}

TEST_F(InProcess, WaypointCommandsComeAndGoWithTheObject) {
  Make();
  std::vector<TZqWaypointCommandAttributes> commands = host.Scene().GetWaypointCommands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].Name, "* SET PROFILE *");
  EXPECT_EQ(commands[1].Name, "* LOG START *");
  EXPECT_EQ(commands[2].Name, "* LOG STOP *");
  for (const auto& c : commands) EXPECT_EQ(c.Flag, 1);
  // 3.5 is the lane width SetUp gave the road, picked up by the object without any run having
  // started.
  EXPECT_EQ(tallybook->SavedLaneWidth(), 3.5);
  tallybook.reset();
  EXPECT_TRUE(host.Scene().GetWaypointCommands().empty());
}

TEST_F(InProcess, EditProfileShowsOneDialogWithTheSimulationPaused) {
  Make();
  // Control 3 is the last of the four ribbon buttons, the one for editing the profile.
  TControl* edit = Tab().GetGroup(0)->GetControl()->GetControl(3);
  edit->Click();
  TFormLogExportUserProfile* form = tallybook->UserProfileForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_TRUE(host.GetMainForm()->IsSimulationPaused());
  // The dialog is tied to the object's own driver profile: after OK the filtered text, T01 for
  // T0/1, can be read back from DriverProfile.
  form->EditUser->TypeText("T0/1");
  form->ButtonOK->Click();
  EXPECT_FALSE(host.GetMainForm()->IsSimulationPaused());
  EXPECT_EQ(tallybook->DriverProfile().UserIdentifier, "T01");
  edit->Click();
  EXPECT_EQ(tallybook->UserProfileForm(), form);  // made once, shown again
  EXPECT_TRUE(form->GetVisible());
}

TEST_F(InProcess, RibbonGroupHoldsTheFourButtonsInOrder) {
  // This group is added first but has the higher order number, 2000 against 1000. Tallybook's
  // group must therefore land in front of it by order, not by time of adding.
  IZqRibbonGroup* before = Tab().AddGroup("Later", 2000);
  Make();
  ASSERT_EQ(Tab().GetGroupCount(), 2);
  IZqRibbonGroup* group = Tab().GetGroup(0);
  EXPECT_EQ(Tab().GetGroup(1), before);
  EXPECT_EQ(group->GetName(), "LogExport");
  EXPECT_EQ(group->GetOrder(), 1000);
  EXPECT_EQ(group->GetCaption(), "Log export");
  // Four buttons of 60 take up 240 of this width.
  EXPECT_EQ(group->GetWidth(), 244);
  TWinControl* panel = group->GetControl();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetName(), "PanelTallybookResource");
  EXPECT_EQ(panel->GetLeft(), 0);
  EXPECT_EQ(panel->GetTop(), 0);
  struct Expected {
    const char* name;
    const char* caption;
  } expected[] = {{"LogExportOptionsMenu", "Options"},
                  {"LogExportStart", "Start logs"},
                  {"LogExportStop", "Stop logs"},
                  {"LogExportEdit", "Edit profile"}};
  ASSERT_EQ(panel->GetControlCount(), 4);
  // The buttons stand edge to edge, with left edges at 0, 60, 120 and 180.
  for (int i = 0; i < 4; ++i) {
    TControl* button = panel->GetControl(i);
    EXPECT_EQ(button->GetName(), expected[i].name);
    EXPECT_EQ(button->GetCaption(), expected[i].caption);
    EXPECT_EQ(button->GetHint(), expected[i].caption);
    EXPECT_EQ(button->GetLeft(), i * 60);
    EXPECT_EQ(button->GetWidth(), 60);
    EXPECT_EQ(button->GetHeight(), 72);
  }
  // With a project open, everything but stopping can be done.
  EXPECT_TRUE(tallybook->StartButton()->GetEnabled());
  EXPECT_FALSE(tallybook->StopButton()->GetEnabled());

  // Four pictures of 32 x 32, each its own; a disabled button shows a grey
  // one of its own.
  auto same = [](const TBitmap& a, const TBitmap& b) {
    // Sizes are compared first, so the loops below can't read outside the second picture.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x)
        if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
  };
  const TBitmap* shown[4] = {};
  const TImageList* images = nullptr;
  for (int i = 0; i < 4; ++i) {
    auto* button = dynamic_cast<TAdvGlowButton*>(panel->GetControl(i));
    ASSERT_NE(button, nullptr);
    // The first button's list is the reference; the other three must share it rather than hold
    // lists of their own.
    if (i == 0) images = button->GetImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(button->GetImages(), images);
    shown[i] = button->GetShownPicture();
    ASSERT_NE(shown[i], nullptr) << i;
    EXPECT_EQ(shown[i]->GetWidth(), 32);
    EXPECT_EQ(shown[i]->GetHeight(), 32);
    EXPECT_EQ(shown[i]->GetPixel(0, 0).A, 0) << i;  // the corner is transparent
    // Each picture is compared with those before it, which covers all six pairs.
    for (int j = 0; j < i; ++j) EXPECT_FALSE(same(*shown[i], *shown[j])) << i << " " << j;
  }
  ASSERT_EQ(images->GetCount(), 4);
  // Button 2 is the stop button, disabled while nothing is logged. What it shows must therefore
  // differ from picture 2 of the shared list.
  EXPECT_FALSE(same(*shown[2], images->GetImage(2)));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Grey means equal red, green and blue. Fully transparent pixels are skipped, since their
      // colour isn't seen.
      const TRGBA p = shown[2]->GetPixel(x, y);
      if (p.A) {
        EXPECT_TRUE(p.R == p.G && p.G == p.B) << x << "," << y;
      }
    }
  // Only the object's own group may go; the one added by the test must remain, as the same object.
  tallybook.reset();
  ASSERT_EQ(Tab().GetGroupCount(), 1);
  EXPECT_EQ(Tab().GetGroup(0), before);
}

TEST_F(InProcess, WithoutServicesNothingIsRegistered) {
  // The services pointer is null just while the object is made, and is put back before the checks.
  // The object has to cope with that in its constructor and stay usable.
  theApplicationServices = nullptr;
  Make();
  theApplicationServices = &host;
  EXPECT_TRUE(host.added.empty());
  EXPECT_EQ(Tab().GetGroupCount(), 0);
  EXPECT_TRUE(host.Scene().GetWaypointCommands().empty());
  // Asked for its interfaces it still answers them.
  EXPECT_NE(Supports<IZqTallybook>(static_cast<TZqPluginClass*>(tallybook.get())), nullptr);
  tallybook.reset();
}

TEST_F(InProcess, ButtonsStartAndStopOneLogRun) {
  Make();
  // The handler is called directly, and the button is still enabled on the second call because no
  // paint has come between. The guard against a second run must therefore lie in the start itself,
  // not in the button's state.
  tallybook->StartButton()->OnClick(tallybook->StartButton());
  tallybook->StartButton()->OnClick(tallybook->StartButton());  // a second press does nothing
  ASSERT_TRUE(tallybook->IsLogging());
  auto callbacks = host.LogServer().Callbacks();
  ASSERT_EQ(callbacks.size(), 1u);
  // No settings file was written, so these are the defaults: the user's vehicle alone and a radius
  // of 200.
  EXPECT_EQ(callbacks[0].kinds, TLogExportOptions{loUserVehicle});
  EXPECT_EQ(callbacks[0].radius, 200);
  EXPECT_TRUE(callbacks[0].started);
  // A log method is identified by its owner together with its kind, so the same object could
  // register other kinds beside this one.
  EXPECT_TRUE(host.LogServer().IsStarted({tallybook.get(), TZqLogMethodKind::FrameStartEx}));

  // The buttons follow at the next paint.
  EXPECT_TRUE(tallybook->StartButton()->GetEnabled());
  Paint();
  EXPECT_FALSE(tallybook->StartButton()->GetEnabled());
  EXPECT_TRUE(tallybook->StopButton()->GetEnabled());

  // Three steps of 0.1 give frames at times 0, 0.1 and 0.2, which is why the simulation time below
  // is 0.2 and not 0.3.
  for (int i = 0; i < 3; ++i) host.Step(0.1);
  EXPECT_EQ(host.LogServer().GetFramesLogged(), 3);
  EXPECT_EQ(host.LogServer().GetObjectsLogged(), 3);  // the user's vehicle only
  EXPECT_NEAR(tallybook->SimulationTime(), 0.2, 1e-12);  // the first frame is time 0
  // The text depends on the clock, so just its length is checked.
  EXPECT_EQ(tallybook->NowTime().size(), 23u);

  tallybook->StopButton()->OnClick(tallybook->StopButton());
  EXPECT_FALSE(tallybook->IsLogging());
  EXPECT_FALSE(host.LogServer().IsLogging());
  // Stopping also unregisters: no callback stays behind at the server and the object's own list of
  // methods is empty.
  EXPECT_TRUE(host.LogServer().Callbacks().empty());
  EXPECT_TRUE(tallybook->LogMethods().empty());
  Paint();
  EXPECT_TRUE(tallybook->StartButton()->GetEnabled());
  EXPECT_FALSE(tallybook->StopButton()->GetEnabled());
  // A further step after the stop leaves the count at 3.
  host.Step(0.1);
  EXPECT_EQ(host.LogServer().GetFramesLogged(), 3);
}

TEST_F(InProcess, KindsAndRadiusComeFromTheSettings) {
  // The settings are on disk before the object exists. The two LogExportObjects switches add the
  // front vehicle and the surrounding objects to the user's vehicle, which is logged without a
  // switch here, and RADIUS replaces the default 200.
  WriteBytes(folder.Path() / "data" / "Data" / "Tallybook.ini",
             "[COMMON]\r\nLogExportObjects1=1\r\nLogExportObjects2=1\r\nRADIUS=50\r\nNUM_OF_HOST=0\r\n"
             "[MASTER]\r\nNUMBER_OF_ITEMS=0\r\n");
  Make();
  tallybook->InitializeAndStartLogs();
  auto callbacks = host.LogServer().Callbacks();
  ASSERT_EQ(callbacks.size(), 1u);
  EXPECT_EQ(callbacks[0].kinds, (TLogExportOptions{loUserVehicle, loFrontVehicle, loSurroundingObjects}));
  EXPECT_EQ(callbacks[0].radius, 50);
  // Other qualifies twice, as the car in front and as an object 30 away within the radius of 50,
  // yet counts once. With Ego that makes 2.
  host.Step(0.1);
  // Ego, the car in front of it; the far one is neither near nor asked for.
  EXPECT_EQ(host.LogServer().GetObjectsLogged(), 2);
  tallybook->StopLogs();
}

TEST_F(InProcess, StoppingDrivingEndsTheRunUnlessAScenarioRuns) {
  Make();
  tallybook->InitializeAndStartLogs();
  // With a scenario running, the end of driving is not the end of the run; the scenario's own end
  // decides.
  RaiseEvent<ZqEvent::StartScenario>(&host, nullptr);
  RaiseEvent<ZqEvent::StopDriving>(&host, nullptr);
  EXPECT_TRUE(tallybook->IsLogging());
  // A last argument of 1 leaves both the scenario and the run going. The same event with 0,
  // further down, ends both.
  RaiseEvent<ZqEvent::StopScenario>(&host, nullptr, 1);
  EXPECT_TRUE(tallybook->IsLogging());
  EXPECT_TRUE(tallybook->IsScenarioRunning());
  RaiseEvent<ZqEvent::StopScenario>(&host, nullptr, 0);
  EXPECT_FALSE(tallybook->IsLogging());
  EXPECT_FALSE(tallybook->IsScenarioRunning());
  tallybook->InitializeAndStartLogs();
  // No scenario is running this time, so the end of driving stops the run at once.
  RaiseEvent<ZqEvent::StopDriving>(&host, nullptr);
  EXPECT_FALSE(tallybook->IsLogging());
}

// One event procedure block and what it should lead to. Byte 0 asks for the profile and byte 1
// starts output. The name labels the test, and OtherName also selects a foreign procedure name.
struct ProcedureCase {
  const char* name;
  std::vector<uint8_t> data;
  bool logging;
  bool profileRequest;
};

// GoogleTest finds this by argument-dependent lookup and uses it in its messages. Without it the
// struct would be printed as raw bytes.
void PrintTo(const ProcedureCase& c, std::ostream* os) { *os << c.name; }

class EventProcedure : public InProcess, public ::testing::WithParamInterface<ProcedureCase> {};

TEST_P(EventProcedure, StartsStopsOrAsksForTheProfile) {
  Make();
  std::string name = std::string(GetParam().name) == "OtherName" ? "Someone.Else" : TALLYBOOK_EVENT_PROCEDURE;
  // The length travels with the data and must be respected: the one-byte block has no byte 1 to
  // read, and it changes nothing.
  RaiseEvent<ZqEvent::EventProcedureStart>(&host, name, GetParam().data.data(),
                                           static_cast<int>(GetParam().data.size()));
  // Byte 0 takes precedence: the block 1, 1 leaves a profile request and starts no run. No paint
  // is needed here, unlike for waypoint commands, since a start by this route takes effect at
  // once.
  EXPECT_EQ(tallybook->IsLogging(), GetParam().logging);
  EXPECT_EQ(tallybook->ProfileRequested(), GetParam().profileRequest);
  tallybook->StopLogs();
}

// The case names become part of the test names, so they must be unique and may hold letters and
// digits but no spaces.
INSTANTIATE_TEST_SUITE_P(Data, EventProcedure,
                         ::testing::Values(ProcedureCase{"OutputOn", {0, 1}, true, false},
                                           ProcedureCase{"ProfileWins", {1, 1}, false, true},
                                           ProcedureCase{"Profile", {1, 0}, false, true},
                                           ProcedureCase{"Off", {0, 0}, false, false},
                                           ProcedureCase{"ShortBlock", {0}, false, false},
                                           ProcedureCase{"OtherName", {0, 1}, false, false}),
                         [](const auto& aInfo) { return std::string(aInfo.param.name); });

TEST_F(InProcess, EventProcedureOffStopsARun) {
  Make();
  tallybook->InitializeAndStartLogs();
  // The block 0, 0 means stop, not merely no request: it leaves an idle object idle, as the Off
  // case shows, and ends a run that is on.
  uint8_t off[2] = {0, 0};
  RaiseEvent<ZqEvent::EventProcedureStart>(&host, std::string(TALLYBOOK_EVENT_PROCEDURE), off, 2);
  EXPECT_FALSE(tallybook->IsLogging());
}

TEST_F(InProcess, WaypointCommandsOfTheDrivenCarWaitForThePaint) {
  Make();
  // Delivers a single command as if the given car had reached its waypoint. The car matters as
  // much as the name, because commands of cars other than the driven one are ignored.
  auto reach = [&](TZqHostCar* car, const char* command) {
    std::vector<TZqWaypointCommandEntry> entries{{command, car}};
    RaiseEvent<ZqEvent::WaypointCommand>(&host, nullptr, entries);
  };
  reach(other, WAYPOINT_LOG_START);
  EXPECT_FALSE(tallybook->StartRequested());
  reach(ego, WAYPOINT_LOG_STOP);  // idle: no request
  EXPECT_FALSE(tallybook->StopRequested());
  reach(ego, "* LOG START");  // names compare exactly
  EXPECT_FALSE(tallybook->StartRequested());
  // The command just sets a request. The run begins at the next paint, which also clears the
  // request so that it is carried out once.
  reach(ego, WAYPOINT_LOG_START);
  EXPECT_TRUE(tallybook->StartRequested());
  EXPECT_FALSE(tallybook->IsLogging());
  Paint();
  EXPECT_TRUE(tallybook->IsLogging());
  EXPECT_FALSE(tallybook->StartRequested());

  // The same stop command that works further down is dropped here, and it is not kept for later:
  // no request is left behind when the scenario ends.
  RaiseEvent<ZqEvent::StartScenario>(&host, nullptr);
  reach(ego, WAYPOINT_LOG_STOP);  // ignored while a scenario runs
  EXPECT_FALSE(tallybook->StopRequested());
  RaiseEvent<ZqEvent::StopScenario>(&host, nullptr, 0);

  // Makes sure a run is on, because a stop command is taken up only while logging.
  tallybook->InitializeAndStartLogs();
  reach(ego, WAYPOINT_LOG_STOP);
  Paint();
  EXPECT_FALSE(tallybook->IsLogging());

  // Ego still exists but is no longer driven, so its command counts as little as Other's did.
  host.Scene().SetDrivenCar(nullptr);
  reach(ego, WAYPOINT_SET_PROFILE);  // nobody drives
  EXPECT_FALSE(tallybook->ProfileRequested());
}

TEST_F(InProcess, RunningLogEventsComeAndGoOneAtATime) {
  Make();
  TZqHostScenario* scenario = host.World()->AddScenario("Scenario");
  IZqEvent* withLines = scenario->AddEvent(TGUID{}, "with lines", 0);
  IZqEvent* without = scenario->AddEvent(TGUID{}, "without", 0);
  // Data under Tallybook's id is what makes an event count. The second event has none and is left
  // out when it starts.
  withLines->SetPluginData(TALLYBOOK_DATA_ID, "ModelType_0", "Event");
  RaiseEvent<ZqEvent::LogStartEvent>(&host, withLines);
  // The same event started twice is listed twice, and one stop takes away one entry, not both.
  RaiseEvent<ZqEvent::LogStartEvent>(&host, withLines);
  RaiseEvent<ZqEvent::LogStartEvent>(&host, without);
  EXPECT_EQ(tallybook->RunningEvents(), (std::vector<IZqEvent*>{withLines, withLines}));
  RaiseEvent<ZqEvent::LogStopEvent>(&host, withLines);
  EXPECT_EQ(tallybook->RunningEvents(), (std::vector<IZqEvent*>{withLines}));
  // One event is still listed here. The end of a run empties the list even though no stop event
  // came for it.
  tallybook->InitializeAndStartLogs();
  tallybook->StopLogs();
  EXPECT_TRUE(tallybook->RunningEvents().empty());
}

TEST_F(InProcess, JoystickButtonsOutsideTheRangeChangeNothing) {
  Make();
  // Valid buttons are 1 to 32. The values tried are the nearest ones outside, 0 and 33, and two
  // further off; any of them used as an index unchecked could touch the wrong entry or memory
  // beyond the list.
  for (int button : {0, 33, -1, 1000}) {
    RaiseEvent<ZqEvent::JoystickButtonDown>(&host, button);
    RaiseEvent<ZqEvent::JoystickButtonUp>(&host, button);
  }
  EXPECT_EQ(std::count(tallybook->JoystickButtonsDown().begin(), tallybook->JoystickButtonsDown().end(), true), 0);
  EXPECT_EQ(std::count(tallybook->JoystickButtonsUp().begin(), tallybook->JoystickButtonsUp().end(), true), 0);
  // Both ends of the range are used. The button number is the index itself, with nothing
  // subtracted, so entry 32 must exist and entry 0 stays unused.
  RaiseEvent<ZqEvent::JoystickButtonDown>(&host, 32);
  RaiseEvent<ZqEvent::JoystickButtonUp>(&host, 1);
  EXPECT_TRUE(tallybook->JoystickButtonsDown()[32]);
  EXPECT_TRUE(tallybook->JoystickButtonsUp()[1]);
  // A press noted before the run does not survive it.
  tallybook->InitializeAndStartLogs();
  tallybook->StopLogs();  // a run's end clears them
  EXPECT_FALSE(tallybook->JoystickButtonsDown()[32]);
}

TEST_F(InProcess, LogTabGoesIntoTheExtensionsPages) {
  Make();
  // Rebuilds the nesting of the event editor: outer pages, one sheet, a panel, and inside it the
  // extensions pages. The inner components are owned by the outer control and are freed with it.
  Owned<TPageControl> actions = Create<TPageControl>(nullptr);
  actions->SetName("ActionsPageControl");
  TTabSheet* page = CreateComponent<TTabSheet>(actions.get());
  page->SetPageControl(actions.get());
  TPanel* panel = CreateComponent<TPanel>(actions.get());
  panel->SetParent(page);
  TPageControl* extensions = CreateComponent<TPageControl>(actions.get());
  extensions->SetName("ExtensionsPageControl");
  extensions->SetParent(panel);

  RaiseEvent<ZqEvent::EventEditorShow>(&host, nullptr, actions.get());
  ASSERT_EQ(extensions->GetPageCount(), 1);
  EXPECT_EQ(extensions->GetPage(0)->GetCaption(), "Log");
  // The outer control keeps its single page, so the tab went to the inner one, although the event
  // handed over the outer one.
  EXPECT_EQ(actions->GetPageCount(), 1);
  // Closing takes the tab out again and needs no form for it. The cast gives the null pointer the
  // type the event expects.
  RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr));
  EXPECT_EQ(extensions->GetPageCount(), 0);

  Owned<TPageControl> wrong = Create<TPageControl>(nullptr);
  wrong->SetName("SomethingElse");
  // The control handed over must bear the expected name. Another name is a broken assumption about
  // the host and raises an assertion instead of being passed over.
  EXPECT_THROW(RaiseEvent<ZqEvent::EventEditorShow>(&host, nullptr, wrong.get()), EZqAssertionFailed);
}

// ------------------------------------------------------------ columns of other plug-ins

// A plug-in supplying columns through IZqTallybook.
struct Supplier {
  // The keys are read through the object at every call, so a test can change them between two
  // refreshes. That also means the object must stay in place while it is registered.
  std::vector<std::string> keys;
  std::vector<std::pair<TLogExportOption, const void*>> called;

  // Each call builds a new value with a new function inside. What two calls have in common is the
  // object's address and the 0, which is how a later value can still unregister an earlier one.
  OnCollectLogHeaderProc Header() {
    return {this, 0, [this](ZqLoggerDictionaryClass* d) {
              for (const std::string& k : keys) d->SetItem(k, "");
            }};
  }
  OnCollectLogFrameProc Frame() {
    return {this, 0, [this](ZqLoggerDictionaryClass* d, TLogExportOption kind, IZqObject* object) {
              // Notes the kind and the identity of the object, then fills in a value per key, so a
              // test can see both that it was asked and what was taken over.
              called.emplace_back(kind, object->GetSelf());
              for (const std::string& k : keys) d->SetItem(k, "value of " + k);
            }};
  }
};

TEST_F(InProcess, SuppliedColumnsJoinEveryOutputAndLeaveWithTheirSupplier) {
  Make();
  // This output keeps the column list Initialize gave it, while the master is cut down to Time. A
  // long and a short list are thus followed through the same changes.
  HostInfoType off;
  off.Initialize();
  off.exportLogContents.ExportIt = false;
  TheLogExportOptions.AddHost(off);
  TheLogExportOptions.masterInfo.exportLogContents.Contents = {*AllContents.Find("Time")};

  Supplier supplier{{"fuel", "co2"}, {}};
  IZqTallybook* api = Supports<IZqTallybook>(static_cast<TZqPluginClass*>(tallybook.get()));
  ASSERT_NE(api, nullptr);
  api->RegisterOnCollectLogHeaderProcedure(supplier.Header());
  api->RegisterOnCollectLogProcedure(supplier.Frame());
  // Registering alone adds no columns. The catalogue is refreshed first and the outputs after it,
  // since they refer to the catalogue's entries.
  tallybook->UpdateAllContents();
  tallybook->UpdateExportContents();

  // The catalogue has 641 columns of its own, numbered from 0. The two supplied ones take 641 and
  // 642, which makes 643.
  EXPECT_EQ(AllContents.Count(), 643);
  EXPECT_EQ(AllContents.Find("fuel")->globalIndex, 641);
  EXPECT_EQ(AllContents.Find("co2")->globalIndex, 642);
  EXPECT_EQ(AllContents.Find("co2")->id, _liIDUserVariable);
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents),
            (std::vector<std::string>{"Time", "fuel", "co2"}));
  std::vector<std::string> hostNames = Names(TheLogExportOptions.hostInfoList[0].exportLogContents.Contents);
  ASSERT_EQ(hostNames.size(), 643u);
  EXPECT_EQ(hostNames.back(), "co2");
  EXPECT_EQ(tallybook->CallBackProcOrder(), (std::vector<int>{0}));
  EXPECT_EQ(tallybook->LoggerDictionaries().size(), 1u);

  // The full-width list has every column, blank where the output chose none.
  ExportLogContentsType onlyFuel;
  onlyFuel.AddContent(*AllContents.Find("fuel"));
  // The position in this list equals the global index. Fuel was chosen and keeps its entry at 641;
  // co2 was not, so 642 is blank but still carries its index, and later columns would not shift.
  std::vector<LogItemType> full = tallybook->SetBLANK(onlyFuel);
  ASSERT_EQ(full.size(), 643u);
  EXPECT_EQ(full[641].name, "fuel");
  EXPECT_EQ(full[642].id, _liIDBlank);
  EXPECT_EQ(full[642].name, "");
  EXPECT_EQ(full[642].globalIndex, 642);

  // While logging, each logged object is handed to the supplier.
  tallybook->InitializeAndStartLogs();
  host.Step(0.1);
  host.Step(0.1);
  tallybook->StopLogs();
  // Two steps with just the user's vehicle logged make two calls, although Other is within the
  // default radius.
  ASSERT_EQ(supplier.called.size(), 2u);
  EXPECT_EQ(supplier.called[0], std::make_pair(loUserVehicle, ego->GetSelf()));
  EXPECT_EQ(tallybook->LoggerDictionaries()[0]->GetItem("co2"), "value of co2");

  // A column no longer supplied leaves every output; refreshing again keeps
  // one dictionary per supplier.
  supplier.keys = {"fuel"};
  // The refresh is done twice on purpose: dictionaries are matched to suppliers, not added anew,
  // so their number stays at 1.
  tallybook->UpdateAllContents();
  tallybook->UpdateExportContents();
  tallybook->UpdateAllContents();
  tallybook->UpdateExportContents();
  EXPECT_EQ(tallybook->LoggerDictionaries().size(), 1u);
  EXPECT_FALSE(AllContents.Contains("co2"));
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents),
            (std::vector<std::string>{"Time", "fuel"}));
  EXPECT_EQ(TheLogExportOptions.hostInfoList[0].exportLogContents.Contents.size(), 642u);
  // Supplied again later, it comes back at the end.
  supplier.keys = {"co2", "fuel"};
  // This call alone brings the outputs in line. Fuel keeps its place although co2 is now supplied
  // ahead of it, and co2, having left in between, is appended.
  tallybook->UpdateAllContents();
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents),
            (std::vector<std::string>{"Time", "fuel", "co2"}));

  // A supplier that stops supplying altogether takes its columns along.
  api->UnRegisterOnCollectLogHeaderProcedure(supplier.Header());
  api->UnRegisterOnCollectLogProcedure(supplier.Frame());
  api->UnRegisterOnCollectLogProcedure(supplier.Frame());  // not there any more: ignored
  // The dictionary goes as soon as the supplier is unregistered, while its columns stay until the
  // refresh below.
  EXPECT_TRUE(tallybook->LoggerDictionaries().empty());
  tallybook->UpdateAllContents();
  tallybook->UpdateExportContents();
  EXPECT_EQ(AllContents.Count(), 641);
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents), (std::vector<std::string>{"Time"}));
  EXPECT_TRUE(tallybook->CallBackProcOrder().empty());
}

TEST_F(InProcess, SuppliersPairByIndexAfterOneLeaves) {
  Make();
  // Emptied so that the order of pairs depends on the supplied columns alone.
  TheLogExportOptions.masterInfo.exportLogContents.Contents.clear();
  Supplier first{{"a"}, {}}, second{{"b"}, {}};
  tallybook->RegisterOnCollectLogHeaderProcedure(first.Header());
  tallybook->RegisterOnCollectLogProcedure(first.Frame());
  tallybook->RegisterOnCollectLogHeaderProcedure(second.Header());
  tallybook->RegisterOnCollectLogProcedure(second.Frame());
  tallybook->UpdateAllContents();
  tallybook->UpdateExportContents();
  EXPECT_EQ(tallybook->CallBackProcOrder(), (std::vector<int>{0, 1}));

  // Header and frame procedures are paired by position, so both of a supplier's must be removed
  // together. Otherwise the remaining supplier would be asked for the wrong columns.
  tallybook->UnRegisterOnCollectLogHeaderProcedure(first.Header());
  tallybook->UnRegisterOnCollectLogProcedure(first.Frame());
  // The second supplier moves from position 1 to 0, and its columns still hold the old number
  // until this refresh.
  tallybook->UpdateAllContents();
  tallybook->UpdateExportContents();
  // "b" is now the columns of pair 0, and pair 0 is asked for them.
  EXPECT_EQ(AllContents.Find("b")->subIndex, 0);
  EXPECT_EQ(tallybook->CallBackProcOrder(), (std::vector<int>{0}));
  // Called directly, so no run is needed. If the old position were still in use, this would miss
  // the second supplier.
  tallybook->UpdateValueOfAdditionalItems(loUserVehicle, ego);
  EXPECT_TRUE(first.called.empty());
  EXPECT_EQ(second.called.size(), 1u);
}

TEST_F(InProcess, ASuppliedNameThatIsACatalogueColumnStaysTheCatalogues) {
  Make();
  // One name is already in the catalogue and one is new, to tell the two cases apart in one
  // refresh.
  Supplier clash{{"RPM", "own"}, {}};
  tallybook->RegisterOnCollectLogHeaderProcedure(clash.Header());
  tallybook->UpdateAllContents();
  EXPECT_EQ(AllContents.Find("RPM")->id, _liIDRPM);
  EXPECT_EQ(tallybook->AdditionalKeys(), (std::vector<std::string>{"own"}));
  // Removing a supplier takes away just the keys that were counted as additional. RPM was not
  // among them and must survive, which leaves the count at 641.
  tallybook->UnRegisterOnCollectLogHeaderProcedure(clash.Header());
  tallybook->UpdateAllContents();
  EXPECT_TRUE(AllContents.Contains("RPM"));
  EXPECT_EQ(AllContents.Count(), 641);
}

TEST_F(InProcess, PlotMethodsReachThePlotList) {
  Make();
  EXPECT_EQ(tallybook->GetNumberPlotterColumns(), 3);
  tallybook->SetNumberPlotterColumns(2);
  EXPECT_EQ(tallybook->GetNumberPlotterColumns(), 2);
  // Speed is added first with 2 and rpm second with 1, and the names come out as rpm, speed: the
  // number sets the order, not the time of adding.
  tallybook->AddPlotter({}, "speed", 2);
  tallybook->AddPlotter({}, "rpm", 1);
  EXPECT_EQ(tallybook->Plotters().PlotterNames(), (std::vector<std::string>{"rpm", "speed"}));
  tallybook->DeletePlotter("rpm");
  // Deleting a name that isn't there is accepted and leaves the list as it is.
  tallybook->DeletePlotter("none");
  EXPECT_EQ(tallybook->Plotters().PlotterNames(), (std::vector<std::string>{"speed"}));
}

// ------------------------------------------------------------ the module

// The ribbon button of that caption, from the host's ribbon.
TControl* RibbonButton(TTerravoxHost& host, const std::string& caption) {
  // Groups without a control are passed over. The first match wins, and a caption found nowhere
  // gives null, which Press turns into a test failure.
  IZqRibbonTab* tab = host.GetMainForm()->GetRibbonTab(TTallybook::RIBBON_TAB);
  for (int g = 0; g < tab->GetGroupCount(); ++g)
    if (TWinControl* panel = tab->GetGroup(g)->GetControl())
      for (int i = 0; i < panel->GetControlCount(); ++i)
        if (panel->GetControl(i)->GetCaption() == caption) return panel->GetControl(i);
  return nullptr;
}

// A user can't press a disabled button, so that is checked before the handler is called. A failed
// assertion leaves this function but not the test that called it.
void Press(TControl* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->GetEnabled());
  button->OnClick(button);
}

TEST(TallybookModule, LoadsBesideTheOtherPlugins) {
  TZqTestHost host;
  ASSERT_TRUE(host.LoadPlugin("Tilehaul"));
  ASSERT_TRUE(host.LoadPlugin("Tallybook")) << host.LogText();
  ASSERT_TRUE(host.LoadPlugin("Cuesheet"));
  // Tallybook was loaded second, hence index 1. From here on the tests go through a loaded module
  // and the host, and not through an object they made themselves.
  const TZqLoadedPlugin& plugin = *host->Plugins()[1];
  EXPECT_EQ(plugin.name, "Tallybook");
  EXPECT_EQ(plugin.id, "Tallybook");
  EXPECT_EQ(plugin.version, "14.1.0");
  std::vector<IZqUnknown*> tallybooks = host->GetObjectsSupporting(IZqTallybook::IID);
  ASSERT_EQ(tallybooks.size(), 1u);
  EXPECT_EQ(host->OwnerOf(tallybooks[0])->name, "Tallybook");
  EXPECT_EQ(host->GetObjectsSupporting(IZqOpenGLPlugin::IID).size(), 1u);
  host->UnloadAllPlugins();
  // Nothing may be left in the host after unloading, since a remaining group or handler would
  // point into code that is gone.
  EXPECT_EQ(host->MainForm().GetRibbonTab(TTallybook::RIBBON_TAB)->GetGroupCount(), 0);
  EXPECT_TRUE(host->GetEventHandlers(ZqEvent::MainAfterPaint).empty());
}

TEST(TallybookModule, RibbonButtonsRunALogAndUnloadingStopsIt) {
  TZqTestHost host;
  ASSERT_TRUE(host.LoadPlugin("Tallybook")) << host.LogText();
  // No project: nothing to log yet.
  EXPECT_FALSE(RibbonButton(host.Host(), "Start logs")->GetEnabled());
  host->NewProject("Drive");
  host->Scene().SetRoad(300, 100, 2, 3.5);
  TZqHostCar* ego = host->Scene().AddCar("Ego", 0, 12, 1);
  host->Scene().AddCar("Other", 100, 12, 2);
  host->Scene().SetDrivenCar(ego);
  // The test wrote no settings file, yet by the time a project is open there is one.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(host->GetDataRootFolder()) / "Data" / "Tallybook.ini"));

  Press(RibbonButton(host.Host(), "Start logs"));
  auto callbacks = host->LogServer().Callbacks();
  ASSERT_EQ(callbacks.size(), 1u);
  EXPECT_EQ(callbacks[0].kinds, TLogExportOptions{loUserVehicle});
  EXPECT_EQ(callbacks[0].radius, 200);
  // Five steps log one vehicle each. Other is 100 away and within the radius, but its kind wasn't
  // asked for, so the total is 5 and not 10.
  for (int i = 0; i < 5; ++i) host->Step(0.05);
  EXPECT_EQ(host->LogServer().GetObjectsLogged(), 5);
  // Without this paint the stop button would still be disabled and Press would fail. The one after
  // the stop does the same for the start button.
  RaiseEvent<ZqEvent::MainAfterPaint>(&host.Host());
  Press(RibbonButton(host.Host(), "Stop logs"));
  EXPECT_FALSE(host->LogServer().IsLogging());
  RaiseEvent<ZqEvent::MainAfterPaint>(&host.Host());

  Press(RibbonButton(host.Host(), "Start logs"));
  EXPECT_TRUE(host->LogServer().IsLogging());
  // Unloaded in the middle of a run: the module has to stop logging and take back its callbacks by
  // itself.
  host->UnloadAllPlugins();
  EXPECT_FALSE(host->LogServer().IsLogging());
  EXPECT_TRUE(host->LogServer().Callbacks().empty());
  host->Step(0.05);  // nothing of the module is called any more
  EXPECT_EQ(host->LogServer().GetObjectsLogged(), 5);
}

TEST(TallybookModule, ARepairedSettingsFileIsToldInAMessageBox) {
  TZqTestHost host;
  std::filesystem::path ini = std::filesystem::path(host->GetDataRootFolder()) / "Data" / "Tallybook.ini";
  // The count says 3 but there are sections for two hosts. The repair goes by the sections and
  // writes 2 back.
  WriteBytes(ini, "[COMMON]\r\nNUM_OF_HOST=3\r\n[MASTER]\r\nNUMBER_OF_ITEMS=1\r\nITEM1=Time\r\n"
                  "[HOST1]\r\nNUMBER_OF_ITEMS=0\r\n[HOST2]\r\nNUMBER_OF_ITEMS=0\r\n");
  TScriptedDialogResponder responder;
  responder.ExpectMessage("There are difference between the value of NUM_OF_HOST", mrOk);
  // The responder is put in place before loading, so the message is answered whether it comes with
  // the load or with the project.
  TDialogResponderScope scope(&responder);
  ASSERT_TRUE(host.LoadPlugin("Tallybook")) << host.LogText();
  host->NewProject("Repair");
  responder.CheckAllAnswered();
  // The line ending is part of the search, so a value such as 20 would not pass for 2.
  EXPECT_NE(ReadBytes(ini).find("NUM_OF_HOST=2\r\n"), std::string::npos);
  host->UnloadAllPlugins();
}

}  // namespace
