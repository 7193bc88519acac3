// The Halvar rig controller against the simulated serial units and the
// CONTEC stand-ins: the cockpit cycle (buttons, belt, lamps, solenoid
// pulses, meters), the steering poll, connecting, and the device logs.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ContecTestSupport.h"
#include "HalvarTestSupport.h"
#include "Vcl/HostClock.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqHalvarSimulation.h"

namespace {

class HalvarSimulationTest : public HalvarRigTest {
 protected:
  TZqTempFolder hostFolder;
  std::unique_ptr<TContecStandIns> sims;
  Owned<TZqHalvarSimulation> rig;
  std::vector<std::string> events;

  void SetUp() override {
    HalvarRigTest::SetUp();
    SetHostFolder(hostFolder.Path().string());
    sims = std::make_unique<TContecStandIns>();
    rig = Create<TZqHalvarSimulation>();
    rig->OnButtonDown = [this](HalvarDSButtonType b) { events.push_back("down " + std::to_string(b)); };
    rig->OnButtonUp = [this](HalvarDSButtonType b) { events.push_back("up " + std::to_string(b)); };
    rig->OnSeatbeltChange = [this](bool on) { events.push_back(on ? "belt on" : "belt off"); };
    rig->OnPedalChange = [this](double a, double b) { pedals.push_back({a, b}); };
  }
  void TearDown() override {
    rig.reset();
    sims.reset();
    ZqSetLocalTimeSource({});
    HalvarRigTest::TearDown();
    SetHostFolder("");
  }
  // The cockpit open and the steering port open, without bringing the
  // serial units into operation.
  void OpenCockpit() {
    rig->dsIOManager().DS_IO_Open();
    ASSERT_TRUE(rig->dsIOManager().Opened());
    OpenSteeringPort();
  }
  void OpenSteeringPort() {
    HalvarSimSteeringControlClass& steering = rig->SteeringControler();
    // This registers the port, so it has to come before the lookup below, which would otherwise
    // find nothing.
    steering.CreateAndInitialiseRS232C();
    std::shared_ptr<Trs232c> port;
    ASSERT_TRUE(RS232CControlClass::GetRS232C("COM6", port));
    port->bps = 38400;
    ASSERT_TRUE(port->rsopen());
  }
  // Calls the cycle handler directly, so the number of cycles is exact.
  void Cycle(int times = 1) {
    for (int i = 0; i < times; ++i) rig->OnHalvarSimulation(nullptr);
  }
  // Switches one bit of digital input port 0; bit 6 is the stop button.
  void Press(int bit, bool on) { sims->SetInput(0, bit, on); }
  std::vector<std::pair<double, double>> pedals;
};

TEST_F(HalvarSimulationTest, TheStopButtonTogglesMotionStopOncePerPress) {
  OpenCockpit();
  ASSERT_FALSE(rig->MOTION_STOP());
  Press(6, true);
  // Three cycles with the button held must give one toggle, since only the change from up to down
  // counts.
  Cycle(3);
  EXPECT_TRUE(rig->MOTION_STOP());
  Press(6, false);
  Cycle();
  EXPECT_TRUE(rig->MOTION_STOP());
  Press(6, true);
  Cycle(2);
  EXPECT_FALSE(rig->MOTION_STOP());
  // The second press is never released, so the list ends with a "down".
  EXPECT_EQ(events, (std::vector<std::string>{"down 4", "up 4", "down 4"}));
}

TEST_F(HalvarSimulationTest, AHeldButtonIsPressedAgainAfterResetValue) {
  OpenCockpit();
  Press(2, true);
  Press(4, true);
  Cycle(2);
  // Forgets which buttons were down without raising "up" events. The next cycle therefore sees
  // both held buttons as new presses and reports "down 0" and "down 2" a second time.
  rig->ResetValue();
  Cycle();
  Press(2, false);
  Cycle();
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "down 2", "down 0", "down 2", "up 0"}));
  // The lamps follow the buttons held: the Left lamp at port 1, bit 4.
  EXPECT_EQ(sims->OutputByte(1), (1 << 4) | (1 << 6));
}

TEST_F(HalvarSimulationTest, TheBeltInputRaisesItsEventAndTheWarningLamp) {
  OpenCockpit();
  Cycle();
  EXPECT_TRUE(rig->SeatBeltWarning());
  EXPECT_EQ(sims->OutputByte(0), 1);  // the warning lamp
  sims->SetInput(0, 0, true);
  // The second cycle shows that an unchanged belt input raises no further event. The open belt
  // seen in the first cycle raised none either.
  Cycle(2);
  EXPECT_FALSE(rig->SeatBeltWarning());
  EXPECT_EQ(sims->OutputByte(0), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"belt on"}));
}

TEST_F(HalvarSimulationTest, PedalsAreReportedOnlyWhileTheSteeringPortIsOpen) {
  // The boards are open but the steering port is not, so the first cycle reads the inputs yet
  // reports no pedals.
  rig->dsIOManager().DS_IO_Open();
  sims->SetVolts(0, 1.0f);
  Cycle();
  EXPECT_TRUE(pedals.empty());
  EXPECT_FALSE(rig->SeatBeltWarning());  // no interlock without the steering unit
  OpenSteeringPort();
  Cycle();
  ASSERT_EQ(pedals.size(), 1u);
  EXPECT_DOUBLE_EQ(pedals[0].first, 1.0);
}

// Output bit 2 drives the lock and bit 3 the release. The clock is moved in steps of 0.01 s, and a
// pulse of 0.2 s can only end in a cycle, so the bit may drop up to one step late: from 0.2 to
// 0.21 s. The small tolerances cover rounding in the summed clock.
TEST_F(HalvarSimulationTest, ALockOrderDrivesTheLockBitForAPulseThenEnds) {
  OpenCockpit();
  rig->FSeatbeltLockOrder = sloLock;
  const double start = VclClockSeconds();
  double off = -1;
  // Ends when the bit drops, or after 40 steps (0.4 s), so a pulse that never ends fails the
  // checks below instead of hanging the test.
  for (int tick = 0; tick < 40 && off < 0; ++tick) {
    Cycle();
    if (tick == 0) {
      EXPECT_EQ(sims->OutputBit(2), 1);
    }
    if (sims->OutputBit(2) == 0) off = VclClockSeconds() - start;
    VclAdvanceClock(0.01);
  }
  EXPECT_GE(off, 0.2 - 1e-9);
  EXPECT_LE(off, 0.21 + 1e-9);
  EXPECT_EQ(rig->FSeatbeltLockOrder, sloNone);
  EXPECT_EQ(sims->OutputBit(3), 0);
  // The order has reset itself to sloNone, so another cycle must not start a second pulse.
  Cycle();
  EXPECT_EQ(sims->OutputBit(2), 0);
}

TEST_F(HalvarSimulationTest, ANewOrderFirstEndsTheOtherOrdersPulse) {
  OpenCockpit();
  rig->FSeatbeltLockOrder = sloRelease;
  Cycle();
  EXPECT_EQ(sims->OutputBit(3), 1);
  VclAdvanceClock(0.05);
  // Given 0.05 s into the release pulse. The same cycle drops bit 3 and raises bit 2, so the two
  // solenoids are not driven together.
  rig->FSeatbeltLockOrder = sloLock;
  Cycle();
  EXPECT_EQ(sims->OutputBit(3), 0);
  EXPECT_EQ(sims->OutputBit(2), 1);
  VclAdvanceClock(0.21);
  Cycle();
  EXPECT_EQ(sims->OutputBit(2), 0);
  EXPECT_EQ(rig->FSeatbeltLockOrder, sloNone);
}

TEST_F(HalvarSimulationTest, StandbyZeroesBothMetersAtOnce) {
  OpenCockpit();
  rig->SetDSM_Mode(dsDriving);
  // Meter values are cut towards zero, not rounded: 99.9 becomes 99 and -5.5 becomes -5.
  rig->SetSpeed(99.9);
  rig->SetRPM(-5.5);
  EXPECT_EQ(rig->dsIOManager().DSP_SpeedMeter(), 99);
  EXPECT_EQ(rig->dsIOManager().DSP_TachoMeter(), -5);
  rig->SetRPM(3000);
  Cycle();
  EXPECT_GT(sims->OutputVolts(1), 0.0f);
  EXPECT_GT(sims->OutputVolts(0), 0.0f);
  // The stored values are zero at once, but the output voltages follow only with the next cycle.
  rig->SetDSM_Mode(dsStandby);
  EXPECT_EQ(rig->dsIOManager().DSP_SpeedMeter(), 0);
  EXPECT_EQ(rig->dsIOManager().DSP_TachoMeter(), 0);
  Cycle();
  EXPECT_EQ(sims->OutputVolts(0), 0.0f);
  EXPECT_EQ(sims->OutputVolts(1), 0.0f);
}

TEST_F(HalvarSimulationTest, TheSteeringPollHoldsTheWheelWhileTheCarStands) {
  OpenCockpit();
  rig->SteeringControler().SetMode(dsDriving);
  rig->DSS_Timer_Read(nullptr);
  ASSERT_TRUE(steeringUnit.WaitForCommand("P8 30", 2000));
  EXPECT_EQ(steeringUnit.GetCommandTexts().front(), "DG");
  // Without this the "P8 30" from the driving poll would satisfy the last check.
  steeringUnit.ClearCommands();
  rig->SteeringControler().SetMode(dsStandby);
  rig->DSS_Timer_Read(nullptr);
  ASSERT_TRUE(steeringUnit.WaitForCommand("DG", 2000));
  // Checked after the "DG" has arrived, with a short wait, because absence can only be shown by
  // letting some time pass.
  EXPECT_FALSE(steeringUnit.WaitForCommand("P8 30", 50));
}

TEST_F(HalvarSimulationTest, WithoutALogFolderGoingToTheBottomWritesNoFile) {
  rig->SteeringControler().errorLogs().Add("kept");
  rig->DSM_GoBottom();
  EXPECT_TRUE(std::filesystem::is_empty(hostFolder.Path()));
  // The line stays in memory: a log is emptied only when it has been written out.
  EXPECT_EQ(rig->SteeringControler().errorLogs().GetCount(), 1);
}

TEST_F(HalvarSimulationTest, GoingToTheBottomWritesTheFourLogsAClashAddingAnUnderscoreOne) {
  // The frozen time gives both calls the same stamp, 260304_05_06_07, so the second set of files
  // has to take the "_1" names.
  ZqSetLocalTimeSource([] { return TZqLocalTime{2026, 3, 4, 5, 6, 7, 0}; });
  const std::filesystem::path logs = hostFolder.Path() / "logs";
  rig->SetDebugLogDir(logs.string());
  rig->SteeringControler().errorLogs().Add("steering trouble");
  rig->MortionControler().paramLogs().Add("a pose");
  rig->DSM_GoBottom();
  rig->DSM_GoBottom();
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) names.insert(entry.path().filename().string());
  const std::set<std::string> expected{
      "DE_Command__260304_05_06_07.log",     "DE_Command__260304_05_06_07_1.log",
      "Motion__260304_05_06_07.log",         "Motion__260304_05_06_07_1.log",
      "Motion_SetParam__260304_05_06_07.log", "Motion_SetParam__260304_05_06_07_1.log",
      "Steering__260304_05_06_07.log",       "Steering__260304_05_06_07_1.log"};
  EXPECT_EQ(names, expected);
  std::ifstream first(logs / "DE_Command__260304_05_06_07.log");
  std::vector<std::string> lines;
  // The files end their lines in CR LF, and getline leaves the CR, so each line is cut there.
  for (std::string line; std::getline(first, line);) lines.push_back(line.substr(0, line.find('\r')));
  EXPECT_EQ(lines, (std::vector<std::string>{"SteeringControler_errorLogs", "steering trouble", "",
                                             "MortionControler_errorLogs"}));
  const std::string text = ZqReadFileBytes((logs / "Motion_SetParam__260304_05_06_07.log").string());
  EXPECT_NE(text.find("//Filter param"), std::string::npos);
  EXPECT_NE(text.find("//  Max_Pitch="), std::string::npos);
  EXPECT_NE(text.find("a pose"), std::string::npos);
  EXPECT_EQ(rig->SteeringControler().errorLogs().GetCount(), 0);  // emptied once copied
}

TEST_F(HalvarSimulationTest, ConnectingOpensTheCockpitAndTheSteeringUnit) {
  // With false the platform's port stays closed, while the boards and the steering unit are
  // brought up.
  rig->DSConnect(false);
  EXPECT_TRUE(rig->IsDSConnecting());
  EXPECT_TRUE(rig->SteeringControler().portOpened());
  EXPECT_FALSE(rig->MortionControler().portOpened());
  EXPECT_TRUE(rig->dsIOManager().AnalogInitialized());
  EXPECT_EQ(rig->SteeringControler().currentMode(), dsDriving);
  rig->DS_Stop();
  EXPECT_EQ(rig->SteeringControler().currentMode(), dsStandby);
  EXPECT_EQ(rig->GetDSM_Mode(), dsStandby);
  rig->DSDisConnect();
  EXPECT_FALSE(rig->IsDSConnecting());
  EXPECT_FALSE(sims->AnalogOpen());
  EXPECT_FALSE(sims->DigitalOpen());
}

TEST_F(HalvarSimulationTest, TheFixedPosesSetThePlatformsMode) {
  OpenCockpit();
  rig->SetDSM_Mode(dsDriving);
  rig->SetSpeed(80);
  rig->DS_DrivingPos();
  EXPECT_EQ(rig->GetDSM_Mode(), dsDriving);
  EXPECT_EQ(rig->MortionControler().GetSlowRemainingSteps(), 100);  // a slow start
  EXPECT_TRUE(steeringUnit.WaitForCommand("G 2430", 2000));  // centred
  rig->CloseWithoutMotionReset();
  EXPECT_EQ(rig->GetDSM_Mode(), dsCloseWithoutReset);
  EXPECT_EQ(rig->dsIOManager().DSP_SpeedMeter(), 0);
  // Brings both the platform and the steering back to driving after the close mode.
  rig->DS_Reset_StopMode();
  EXPECT_EQ(rig->GetDSM_Mode(), dsDriving);
  EXPECT_EQ(rig->SteeringControler().currentMode(), dsDriving);
}

TEST_F(HalvarSimulationTest, SettingsAndAssignCopyTheRigsValues) {
  rig->SetPowerResponsiveness(1.456);
  rig->SetMaxSteeringAngle(540);
  // The value is saved as hundredths in a whole number: 1.456 becomes 146, and a rig created
  // afterwards loads it as 1.46.
  rig->SaveDefaultMappings();
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "HalvarDS", "powerResponsiveness", 0), 146);
  Owned<TZqHalvarSimulation> copy = Create<TZqHalvarSimulation>();
  EXPECT_DOUBLE_EQ(copy->powerResponsiveness(), 1.46);
  EXPECT_EQ(copy->maxSteeringAngle(), 540);
  copy->SetPowerResponsiveness(2);
  copy->dsIOManager().Analog().AoVoltAt5Krpm = 4.5f;
  // Copies from the second rig into the first, including the analog settings held by its I/O
  // manager.
  rig->Assign(*copy);
  EXPECT_DOUBLE_EQ(rig->powerResponsiveness(), 2);
  EXPECT_FLOAT_EQ(rig->dsIOManager().Analog().AoVoltAt5Krpm, 4.5f);
}

}  // namespace
