// The plug-in object and the step log: ribbon group, handlers, starting,
// stopping and saving by button, driving and scenario, the file written,
// and the private message.
#include <clocale>

#include "FuelwiseFixture.h"
#include <fstream>

#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

using EcoLogRun = FuelwiseRun;

TEST_F(EcoLogRun, TheRibbonGroupHoldsFourButtonsThatFollowAbleMenusAndLogging) {
  TAPlugin& p = Load();
  IZqRibbonTab* tab = ZqMust(host.GetMainForm()->GetRibbonTab(10));
  IZqRibbonGroup* group = nullptr;
  // The group is looked up by name, so the test doesn't depend on how many groups share the tab or
  // where this one stands. A missing group leaves null for the assertion that follows.
  for (int i = 0; i < tab->GetGroupCount(); ++i)
    if (tab->GetGroup(i)->GetName() == "ECODrive") group = tab->GetGroup(i);
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(3000, group->GetOrder());
  EXPECT_EQ("ECO Drive", group->GetCaption());
  TFormFuelwiseResource& r = *p.ResourceForm();
  EXPECT_EQ(r.PanelFuelwiseResource, group->GetControl());
  const std::vector<std::pair<TAdvGlowButton*, std::string>> buttons = {
      {r.ButtonStartLog, "EcoLogStart"}, {r.ButtonStopLog, "EcoLogSave"},
      {r.ButtonCalcCO2, "EcoCalcCO2"},   {r.ButtonLogOption, "EcoLogOption"}};
  for (const auto& [button, name] : buttons) EXPECT_EQ(name, button->GetName());
  EXPECT_EQ("Stop to Save", r.ButtonStopLog->GetCaption());

  // One digit for each button in the order of the list above: start, stop, calculate, options.
  // "1011" is the idle state and "0111" the logging one.
  auto states = [&] {
    std::string s;
    for (const auto& b : buttons) s += b.first->GetEnabled() ? '1' : '0';
    return s;
  };
  EXPECT_EQ("1011", states());
  RaiseEvent<ZqEvent::AbleMenus>(&host, false);
  EXPECT_EQ("0000", states());
  RaiseEvent<ZqEvent::AbleMenus>(&host, true);
  r.ButtonStartLog->Click();
  EXPECT_TRUE(p.IsLogging());
  EXPECT_EQ("0111", states());
  // Enabling the menus again during a log must restore the logging state. Switching all four
  // buttons on would allow a second start.
  RaiseEvent<ZqEvent::AbleMenus>(&host, true);
  EXPECT_EQ("0111", states());
}

// This test takes a host of its own instead of the fixture's, because it unloads the plug-in
// itself and then inspects what is left in the host.
TEST(EcoLogModule, HooksItsEventsAndLetsGoOfThemAtUnload) {
  TZqTestHost loaded;
  ASSERT_TRUE(loaded.LoadPlugin("Fuelwise"));
  auto hooked = [&](PluginEventType event) { return !loaded->GetEventHandlers(event).empty(); };
  const std::vector<PluginEventType> events{55, 56, 57, 58, 99, 100, 101, 103, 104, 70, 209, 225};
  ASSERT_EQ(1u, loaded->GetEventHandlers(55).size());
  // The single handler of event 55 supplies the owner under which the plug-in hooked its events.
  // The vectors are compared element by element, so the order of the list counts as well as its
  // content.
  EXPECT_EQ(events, loaded->HookedEvents(loaded->GetEventHandlers(55)[0].owner));
  EXPECT_EQ(1u, loaded->GetObjectsSupporting(IZqFuelwise::IID).size());
  loaded->UnloadAllPlugins();
  // Emptiness is checked for the whole event, not just for this owner, which works because no
  // other handlers are present in this host.
  for (PluginEventType event : events) EXPECT_FALSE(hooked(event)) << int(event);
  EXPECT_TRUE(loaded->GetObjectsSupporting(IZqFuelwise::IID).empty());
}

TEST_F(EcoLogRun, AnAutoSavedLogHoldsTheHeaderAndOneRowPerStep) {
  TAPlugin& p = Load();
  p.SetShowViewerEnabled(false);
  Drive();
  p.LogStartClick();
  Driver().SetThrottle(0.5);
  Steps(600);
  p.LogSaveClick();
  // Saving leaves work in the message queue. Pumping it here shows that, with the viewer disabled,
  // nothing opens later.
  CheckSynchronize();

  ASSERT_EQ(std::vector<std::string>{"LOG260304-050607.csv"}, LogFiles());
  const std::vector<std::string> lines = Lines(LogFolder() / "LOG260304-050607.csv");
  // 600 steps give 600 rows below the header.
  ASSERT_EQ(601u, lines.size());
  EXPECT_EQ(GetHeaderLine(), lines[0]);
  // The header is also spelled out, since the comparison before it uses the same function that
  // wrote the file and would not notice a changed column title.
  EXPECT_EQ(GetHeaderLine(),
            "Time(s),Vehicle Name,Road Name,Travelled Distance (m),Speed(km/h),Steering Wheel Angle(-1..1),"
            "Acceleration(m/s^2),Accelerate (0..1),Brake (0..1),X Pos(m),Y Pos(m),Z Pos(m),"
            "Distance to the left border(m),Distance to the right border(m)");
  std::vector<std::string> first = Cells(lines[1]);
  ASSERT_EQ(14u, first.size());
  EXPECT_EQ("0", first[0]);
  EXPECT_EQ("Ego", first[1]);
  EXPECT_EQ("0", first[3]);
  // Positions with four decimals, a blank after the inner commas; no
  // border models give zeros.
  EXPECT_EQ(' ', first[10][0]);
  EXPECT_EQ(" 0.0000", first[13]);
  EXPECT_EQ("0.0000", first[12]);
  const TPoint3D at = ego->GetLogPosition();
  std::vector<std::string> last = Cells(lines.back());
  EXPECT_EQ(FormatFixed(at.x, 4), last[9]);
  // The file's axes are not the scene's: Y is the height reference minus the scene's z, and Z is
  // the scene's y. X is taken over unchanged.
  EXPECT_EQ(" " + FormatFixed(host.GetHeightReference() - at.z, 4), last[10]);
  EXPECT_EQ(" " + FormatFixed(at.y, 4), last[11]);
  EXPECT_EQ("0.5", last[7]);
  // The first row is at time 0, so 600 rows span 599 steps of 0.05 s, which is 29.95 s.
  EXPECT_NEAR(599 * 0.05, StrToFloat(last[0]), 1e-9);
  EXPECT_GT(StrToFloat(last[3]), 10);

  // A second log saved in the same second keeps the first.
  p.LogStartClick();
  Steps(3);
  p.LogSaveClick();
  CheckSynchronize();
  // The name has a resolution of one second, so a repeat gets the suffix "-2". It is listed first
  // because '-' sorts before '.'.
  EXPECT_EQ((std::vector<std::string>{"LOG260304-050607-2.csv", "LOG260304-050607.csv"}), LogFiles());
  EXPECT_EQ(4u, Lines(LogFolder() / "LOG260304-050607-2.csv").size());
  EXPECT_EQ(601u, Lines(LogFolder() / "LOG260304-050607.csv").size());
}

TEST_F(EcoLogRun, DrivingBackwardsLowersTheDistance) {
  TAPlugin& p = Load();
  Drive();
  Driver().SetAutoGearBoxStatus(ZqDriverGear::Reverse);
  Driver().SetThrottle(1);
  p.LogStartClick();
  Steps(40);
  const std::vector<std::string>& rows = p.GetLogList();
  // Header plus 40 steps, so rows[20] is the twentieth step.
  ASSERT_EQ(41u, rows.size());
  EXPECT_LT(StrToFloat(Cells(rows.back())[4]), 0);
  // The distance is signed: it must fall from the middle of the drive to its end and finish below
  // zero. A sum of absolute distances would fail both checks.
  EXPECT_LT(StrToFloat(Cells(rows.back())[3]), StrToFloat(Cells(rows[20])[3]));
  EXPECT_LT(StrToFloat(Cells(rows.back())[3]), 0);
}

TEST(EcoLogRows, CellsAreWrittenInGeneralFormatWithQuotedNamesOnlyWhereNeeded) {
  TEcoLogRow row;
  // The sum is a little above 0.3 as a double; fifteen significant digits hide that. The same
  // fifteen digits make the float 0.1f visible as 0.100000001490116.
  row.time = 0.1 + 0.2;
  row.vehicle = "Ego";
  row.road = "Main";
  row.distance = 12.5;
  row.speed = -3;
  row.steering = 0.25;
  row.acceleration = 0.1f;
  row.throttle = 1;
  row.brake = 0;
  row.position = {1.23456, -7, 0.00004};
  row.left = 2;
  row.right = 3.14159;
  EXPECT_EQ("0.3,Ego,Main,12.5,-3,0.25,0.100000001490116,1,0,1.2346, -7.0000, 0.0000,2.0000, 3.1416",
            FormatEcoLogRow(row));
  // Very small values switch to an exponent without padding, "E-7". The name with a comma is
  // quoted and its inner quotes doubled, while the empty road leaves just two commas in a row.
  row.acceleration = 1.5e-7f;
  row.vehicle = "Car, \"red\"";
  row.road.clear();
  const std::string line = FormatEcoLogRow(row);
  EXPECT_EQ(0u, line.find("0.3,\"Car, \"\"red\"\"\",,12.5,-3,0.25,1.50000005305628E-7,1,0,")) << line;
  // The viewer reads the right cells behind a quoted name.
  TEcoLogValues v = ReadEcoLogValues(line, 2);
  EXPECT_EQ(12.5, v.distance);
  EXPECT_EQ(-3, v.speed);
  EXPECT_FLOAT_EQ(1.5e-7f, static_cast<float>(v.acceleration));

  // '.' whatever the locale.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Both locales write a decimal comma, which would split a number into two cells. Where neither
  // is installed this part is passed over.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
    row.vehicle = "Ego";
    EXPECT_EQ(0u, FormatEcoLogRow(row).find("0.3,Ego,,12.5,-3,0.25,"));
    EXPECT_NE(std::string::npos, FormatEcoLogRow(row).find("1.2346, -7.0000"));
  }
  // The locale is process-wide, so later tests would inherit it. The old name was copied into a
  // string because a further setlocale call may overwrite the returned text.
  std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(EcoLogRun, ACancelledSaveDialogWritesNothingAndOpensNoViewer) {
  TAPlugin& p = Load();
  p.SetAutoSave(false);
  EXPECT_FALSE(p.GetAutoSave());
  Drive();
  p.LogStartClick();
  Steps(5);
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  responder.ExpectCancel(TZqDialogKind::SaveFile);
  p.LogSaveClick();
  CheckSynchronize();
  responder.CheckAllAnswered();
  EXPECT_TRUE(LogFiles().empty());
  EXPECT_EQ(nullptr, p.AnalysisViewer());
  // Cancelling drops the file but still ends the log: starting is possible again and stopping is
  // not.
  EXPECT_TRUE(p.ResourceForm()->ButtonStartLog->GetEnabled());
  EXPECT_FALSE(p.ResourceForm()->ButtonStopLog->GetEnabled());
}

TEST_F(EcoLogRun, LinkedStartsAndStopsLeaveAManualLogAndFollowTheirOwn) {
  TAPlugin& p = Load();
  p.SetShowViewerEnabled(false);
  p.SetLinkDrive(true);
  p.SetLinkScenario(true);
  // A manual log survives driving's start and stop.
  p.LogStartClick();
  Drive();
  Steps(2);
  // Taking the driven car away is what ends driving.
  host.Scene().SetDrivenCar(nullptr);
  EXPECT_TRUE(p.IsLogging());
  // lmNone is the mode of a manual log as well as of no log at all, so it has to be read together
  // with IsLogging. Linked stops act on a log of their own mode, and that's why this one goes on.
  EXPECT_EQ(lmNone, p.GetEcoLogMode());
  p.LogSaveClick();
  CheckSynchronize();

  // Driving-linked: starts and stops with the drive.
  Drive();
  EXPECT_TRUE(p.IsLogging());
  EXPECT_EQ(lmDriving, p.GetEcoLogMode());
  Steps(2);
  host.Scene().SetDrivenCar(nullptr);
  EXPECT_FALSE(p.IsLogging());
  // The message posted by the save is handled here, before the next log begins.
  CheckSynchronize();

  // Scenario-linked: a stop with a non-zero argument keeps it running.
  p.SetLinkDrive(false);
  // With the drive link off this Drive starts no log, so the scenario below is the one that claims
  // the mode.
  Drive();
  RaiseEvent<ZqEvent::StartScenario>(&host, static_cast<IZqScenarioClass*>(nullptr));
  EXPECT_EQ(lmScenario, p.GetEcoLogMode());
  RaiseEvent<ZqEvent::StopScenario>(&host, static_cast<IZqScenarioClass*>(nullptr), 1);
  EXPECT_TRUE(p.IsLogging());
  Steps(2);
  RaiseEvent<ZqEvent::StopScenario>(&host, static_cast<IZqScenarioClass*>(nullptr), 0);
  EXPECT_FALSE(p.IsLogging());
  EXPECT_EQ(lmNone, p.GetEcoLogMode());
}

TEST_F(EcoLogRun, ALinkedStartWithoutAProjectLeavesTheModeFree) {
  TAPlugin& p = Load();
  p.SetLinkScenario(true);
  host.CloseProject();
  RaiseEvent<ZqEvent::StartScenario>(&host, static_cast<IZqScenarioClass*>(nullptr));
  // A start that fails for want of a project must not leave lmScenario behind, or the mode would
  // name a log that isn't running.
  EXPECT_FALSE(p.IsLogging());
  EXPECT_EQ(lmNone, p.GetEcoLogMode());
  // With a project again, the next linked start logs.
  host.NewProject("Again");
  RaiseEvent<ZqEvent::StartScenario>(&host, static_cast<IZqScenarioClass*>(nullptr));
  EXPECT_TRUE(p.IsLogging());
  EXPECT_EQ(lmScenario, p.GetEcoLogMode());
}

TEST_F(EcoLogRun, ThePrivateMessageOpensTheViewerOrRaisesForAnUnknownCommand) {
  TAPlugin& p = Load();
  Drive();
  p.LogStartClick();
  Steps(10);
  p.LogSaveClick();
  EXPECT_EQ(nullptr, p.AnalysisViewer());  // not before the pump
  CheckSynchronize();
  ASSERT_NE(nullptr, p.AnalysisViewer());
  EXPECT_TRUE(p.AnalysisViewer()->GetVisible());
  EXPECT_EQ("LOG260304-050607.csv", p.AnalysisViewer()->LabelFile->GetCaption());
  // Opening the viewer hides the live panel; with viewers disabled the panel stays.
  EXPECT_FALSE(p.GetEcoDrivePanelVisible());

  PostMessage(nullptr, WM_FUELWISE, 4, 0);
  // The posted command is handled inside the pump, so the exception comes out of CheckSynchronize
  // and not out of PostMessage. ADD_FAILURE is reached only when nothing was thrown.
  try {
    CheckSynchronize();
    ADD_FAILURE() << "no exception";
  } catch (const EZqError& e) {
    EXPECT_STREQ("Fuelwise: Unknown command", e.what());
  }
}

TEST_F(EcoLogRun, WithViewersDisabledASaveOpensNothingAndKeepsThePanel) {
  TAPlugin& p = Load();
  TZqPluginClass& object = p;
  // The call goes through the base class and the queried interface, the way another plug-in would
  // reach this one.
  IZqFuelwise* fuelwise = Supports<IZqFuelwise>(&object);
  ASSERT_NE(nullptr, fuelwise);
  fuelwise->SetShowViewerEnabled(false);
  Drive();
  p.LogStartClick();
  Steps(5);
  p.LogSaveClick();
  CheckSynchronize();
  EXPECT_EQ(nullptr, p.AnalysisViewer());
  EXPECT_TRUE(fuelwise->GetEcoDrivePanelVisible());
  EXPECT_EQ(1u, LogFiles().size());
}

TEST_F(EcoLogRun, RankingParametersComeFromTheIniFileAndTheSettings) {
  {
    // The enclosing block closes the file, so its text is on disk before the plug-in is loaded and
    // reads it.
    std::ofstream ini(folder.Path() / "host" / "ecoDriveSettings.ini");
    ini << "[EcoDrive]\nFuelCostUnit=1\nFuelCostValue=5\nGasFeeALiter=1.5\nCurrencySign=EUR\n";
  }
  Setting("prmFuelCostUnit", "1");
  Setting("prmAccLimit", "2.5");
  Setting("prmBrakeLimit", "fast");
  TAPlugin& p = Load();
  const TEcoRankingParams& r = p.GetEcoRankingParams();
  EXPECT_EQ(fcuLiterPer100Km, r.iNenpiUnit);
  // The target of 5 comes from the ini file in L/100 km, whereas dNenpi is held in km/L: 100 / 5 =
  // 20.
  EXPECT_DOUBLE_EQ(100 / 5.0, r.dNenpi);
  EXPECT_EQ(1.5, r.dGasFeeALitter);
  EXPECT_EQ("EUR", r.sCurrency_sign);
  EXPECT_EQ(2.5, r.dAccLimit);
  EXPECT_EQ(4, r.dBrakeLimit);  // not a number: the default
  // The reference r points into the plug-in and is dead from here on. Loading afresh makes the
  // next setting count.
  plugin.reset();

  // A target of 0 L/100 km is no target, not an infinite economy.
  Setting("prmNenpi", "0");
  // Converting 0 L/100 km would be 100 / 0, so zero is kept as zero.
  EXPECT_EQ(0, Load().GetEcoRankingParams().dNenpi);
}

}  // namespace
