// The link controller in the stand-in host: connecting around drives, the
// inputs it imposes, what it sends back, its logs and the user variables;
// against the unit simulator in a second process and the stand-in analog
// I/O library.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

#include "shell/KELTDSSimulation.h"
#include "KeltdsCaioSim.h"
#include "KeltdsUnitSimulator.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "World.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginControls/Environment.h"
#include "keltdsAnalogUnitSettingsData.h"
#include "keltdsParameterSettingsData.h"
#include "keltdsRegistrySettings.h"
#include "windows/keltdsSettingForm.h"
#include "keltdsUDPSettingData.h"
#include "windows/keltdsUserVariableForm.h"

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ scaling

struct ScaleCase {
  const char* what;
  float got, want;
};

// Steering is angle over lock, held within -1 and 1: 45 / 90 gives 0.5, and -100 / 90 is cut to
// -1. With no lock only the sign counts. Brake is the position between its limits, (0.3 - 0.1) /
// (0.5 - 0.1) = 0.5. Equal limits differ by pedal: the brake jumps to 1 above them, while the
// accelerator stays at 0 for equal or crossed limits.
TEST(KeltdsControllerScaling, LimitsAndTheirDegenerateCases) {
  const ScaleCase cases[] = {
      {"pi/2 rad against 90 degrees", keltdsScaleSteering(RadToDeg(std::numbers::pi / 2), 90), 1},
      {"half the lock", keltdsScaleSteering(45, 90), 0.5f},
      {"beyond the lock", keltdsScaleSteering(-100, 90), -1},
      {"no lock, to the left", keltdsScaleSteering(RadToDeg(0.1), 0), 1},
      {"no lock, to the right", keltdsScaleSteering(RadToDeg(-0.1), 0), -1},
      {"no lock, straight", keltdsScaleSteering(0, 0), 0},
      {"stroke at the minimum", keltdsScaleBrake(0.1, 0.1, 0.5), 0},
      {"stroke at the maximum", keltdsScaleBrake(0.5, 0.1, 0.5), 1},
      {"stroke half way", keltdsScaleBrake(0.3, 0.1, 0.5), 0.5f},
      {"equal limits, above", keltdsScaleBrake(0.4, 0.3, 0.3), 1},
      {"equal limits, equal", keltdsScaleBrake(0.3, 0.3, 0.3), 0},
      {"pedal half way", keltdsScaleACC(5, 0, 10), 0.5f},
      {"pedal limits crossed, 0 V", keltdsScaleACC(0, 10, 5), 0},
      {"pedal limits crossed, 5 V", keltdsScaleACC(5, 10, 5), 0},
      {"pedal limits crossed, 10 V", keltdsScaleACC(10, 10, 5), 0},
      {"pedal limits equal", keltdsScaleACC(7, 5, 5), 0},
  };
  for (const ScaleCase& c : cases) EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
}

// ------------------------------------------------------------ in the host

class KeltdsController : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings go to a temporary folder and are reloaded from there, so no test sees values
    // saved by another or by the user.
    ZqSetSettingsFolder(p_settings.Path().string());
    ZqReloadSettings();
    ASSERT_NE(caio.handle, nullptr);
    caio.Reset();
    host->NewProject("Brakerig");
    world = ZqMust(host->World());
    car = world->CreateCar(nullptr, {0, 0, 0}, 0);
    car->SetName("Ego");
  }
  void TearDown() override {
    // The controller goes first, while the simulator, the settings groups and the I/O library it
    // works with still exist. The dialog check comes last so that boxes shown during its
    // destruction are counted too.
    controller.reset();
    sim.reset();
    keltdsRegistrySettingsClass::Finalize();
    caio.Reset();
    responder.CheckAllAnswered();
  }

  // This and the next three return the shared settings groups themselves, so a change made here is
  // seen by the controller. It also has to be saved, because a drive reloads the groups from the
  // stored settings.
  static TkeltdsUDPSettingData& Udp() { return *keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>(); }
  static TkeltdsAnalogUnitSettingsData& Unit() {
    return *keltdsRegistrySettingsClass::GetRegistry<TkeltdsAnalogUnitSettingsData>();
  }
  static TkeltdsParameterSettingsData& Parameters() {
    return *keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>();
  }
  static TkeltdsUserVariableSettingsData& Variables() {
    return *keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>();
  }

  // The link to the simulator, receiving on a port the system chooses;
  // steering and brake on with a 90 degree lock and a 0 to 0.1 m stroke.
  void LinkSettings(bool aOnlyOnDriving) {
    // Started before the settings are filled in, because its port is needed as the send port.
    sim = std::make_unique<TUnitSimulator>();
    ASSERT_GT(sim->Port(), 0) << "the unit simulator did not start";
    Udp().SetSendIP("127.0.0.1");
    Udp().SetSendPort(sim->Port());
    Udp().SetRecvIP("127.0.0.1");
    Udp().SetRecvPort(0);
    Udp().SetConnectEnable(true);
    Udp().SetConnectOnlyOnDriving(aOnlyOnDriving);
    Udp().SaveToRegistry();
    Parameters().SetSteeringEnable(true);
    Parameters().SetSteeringMax(90);
    Parameters().SetBrakeEnable(true);
    Parameters().SetBrakeMin(0);
    // With these limits a stroke of 0.05 m scales to 0.5, and so does an angle of 45 degrees
    // against the lock of 90.
    Parameters().SetBrakeMax(0.1f);
    Parameters().SaveToRegistry();
  }
  // Call it after the settings are saved. The hook counts accepted datagrams, which is what
  // UnitSends waits for; it runs while the test thread is blocked in that wait, hence the lock.
  void Make() {
    controller = Create<TKELTDSSimulation>();
    controller->UDPManager().GetUDPServer()->SetOnAfterGetData([this](TObject*) {
      std::lock_guard lock(p_acceptedCS);
      ++p_accepted;
      p_acceptedChanged.notify_all();
    });
  }
  // The unit sends one datagram; true once the controller's link took it.
  bool UnitSends(float aAngle, float aStroke) {
    TUDPGetDataType d;
    d.msgID = 1;
    d.strgAng = aAngle;
    d.brkStrk = aStroke;
    // Not zero, so that this value would be noticed if it landed in a user variable it should not
    // reach.
    d.strgAngVel = 0.25f;
    int before;
    {
      // The count is taken before sending. Read afterwards, it could already include this
      // datagram, and the wait would run into its timeout.
      std::lock_guard lock(p_acceptedCS);
      before = p_accepted;
    }
    sim->Send(controller->UDPManager().GetListeningPort(), 108, "127.0.0.1", d);
    std::unique_lock lock(p_acceptedCS);
    // The predicate covers a datagram accepted before the wait began as well as spurious wake-ups.
    return p_acceptedChanged.wait_for(lock, std::chrono::seconds(5), [&] { return p_accepted > before; });
  }
  void Drive() { world->StartDrive(*car); }
  // Waits (at most 5 s) until the timer thread logged a datagram sent.
  bool SendLogged() {
    // The steady clock keeps the limit at 5 s even when the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (controller->UDPSendLogLines() < 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return controller->UDPSendLogLines() >= 1;
  }
  void ExpectBox(const std::string& aTextPart) {
    responder.Expect(TZqDialogKind::Message, aTextPart, [](TZqDialog& d) { d.Result = mrOk; });
  }
  std::vector<fs::path> LogFiles() {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(host->GetDataRootFolder()) / "Log" / "Brakerig";
    // Without the folder the list is simply empty, so a test can also call this when nothing was
    // written.
    if (fs::is_directory(folder))
      for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    // Directory order is unspecified. Sorted, the _UdpRecv file comes before the _UdpSend file of
    // the same link, which the tests rely on.
    std::sort(files.begin(), files.end());
    return files;
  }

  TZqTempFolder p_settings;
  TZqTestHost host;
  TScriptedDialogResponder responder;
  TDialogResponderScope answering{&responder};
  TCaioSim caio;
  TZqHostWorld* world = nullptr;
  TZqHostCar* car = nullptr;
  std::unique_ptr<TUnitSimulator> sim;
  Owned<TKELTDSSimulation> controller;
  // Declared after the controller and so destroyed before it. The accept hook uses these members,
  // which is why TearDown resets the controller explicitly instead of leaving it to the fixture's
  // destructor.
  std::mutex p_acceptedCS;
  std::condition_variable p_acceptedChanged;
  int p_accepted = 0;
};

TEST_F(KeltdsController, StartingToDriveWithoutACarChangesNothing) {
  LinkSettings(true);
  Make();
  // The link is set to open with a drive, so it would be open afterwards if a null car counted as
  // one.
  controller->OnStartDriving(nullptr);  // nobody is at the wheel
  EXPECT_FALSE(controller->IsDriving());
  EXPECT_FALSE(controller->IsUDPConnected());
}

TEST_F(KeltdsController, ALinkOnlyWhileDrivingOpensAndClosesWithTheDrive) {
  LinkSettings(true);
  Make();
  keltdsRiboonsManagerClass& ribbon = controller->RiboonsManager();
  // Not driving: the start button connects nothing and says why.
  responder.Expect(TZqDialogKind::Message, KELTDS_ONLY_ON_DRIVING_MESSAGE, [](TZqDialog& d) {
    EXPECT_EQ(d.Caption, "メッセージ");
    EXPECT_EQ(d.Type, mtInformation);
    EXPECT_TRUE(d.Buttons == TMsgDlgButtons{mbOK});
    d.Result = mrOk;
  });
  // The click has to come after the box is scripted, as it is shown during the click.
  ribbon.ButtonUDPStart->Click();
  EXPECT_FALSE(controller->IsUDPConnected());

  Drive();
  EXPECT_TRUE(controller->IsDriving());
  EXPECT_TRUE(controller->IsUDPConnected());
  // The buttons follow the link also when the drive opened it and no one clicked.
  EXPECT_FALSE(ribbon.ButtonUDPStart->GetEnabled());
  EXPECT_TRUE(ribbon.ButtonUDPStop->GetEnabled());
  world->EndDrive();
  EXPECT_FALSE(controller->IsDriving());
  EXPECT_FALSE(controller->IsUDPConnected());
  EXPECT_TRUE(ribbon.ButtonUDPStart->GetEnabled());
}

TEST_F(KeltdsController, TheUnitsInputsReplaceTheDriversOnlyWhileDrivingAndSwitchedOn) {
  LinkSettings(true);
  Make();
  Drive();
  // pi/4 rad is 45 degrees, half of the 90 degree lock; 0.05 m is half of the 0.1 m stroke. Both
  // inputs should therefore arrive as 0.5.
  ASSERT_TRUE(UnitSends(static_cast<float>(std::numbers::pi / 4), 0.05f));
  // The driver's values differ from 0.5, so the applied values tell which source won.
  world->Driver().SetThrottle(0.3);
  world->Driver().SetBrake(0.2);
  host->Step(0.05);
  EXPECT_FLOAT_EQ(controller->InputSteering, 45);
  EXPECT_NEAR(car->GetAppliedSteering(), 0.5, 1e-6);
  EXPECT_NEAR(car->GetAppliedBrake(), 0.5, 1e-6);
  EXPECT_NEAR(car->GetAppliedThrottle(), 0.3, 1e-9);  // the pedal unit is closed

  // With the steering switched off (as saved, reloaded at the next drive)
  // the driver's own steering goes through.
  world->EndDrive();
  // Changed between two drives, since the saved value takes effect at the start of the next one.
  Parameters().SetSteeringEnable(false);
  Parameters().SaveToRegistry();
  Drive();
  world->Driver().SetSteering(-0.25);
  ASSERT_TRUE(UnitSends(static_cast<float>(std::numbers::pi / 4), 0.05f));
  host->Step(0.05);
  EXPECT_NEAR(car->GetAppliedSteering(), -0.25, 1e-9);
  // The brake still comes from the unit: each input is replaced or passed on by its own switch.
  EXPECT_NEAR(car->GetAppliedBrake(), 0.5, 1e-6);
}

TEST_F(KeltdsController, ValuesThatAreNoNumbersKeepTheLastInputs) {
  LinkSettings(false);
  Make();
  // No drive is started in this test; the link opens by hand, and OnTimeStep is called directly
  // instead of through the host.
  controller->StartUDP();
  ASSERT_TRUE(controller->IsUDPConnected());
  ASSERT_TRUE(UnitSends(static_cast<float>(std::numbers::pi / 4), 0.05f));
  controller->OnTimeStep(0.05);
  ASSERT_FLOAT_EQ(controller->CurrentSteeringInput(), 0.5f);
  // The datagram is still accepted. Its NaN angle and infinite stroke are dropped one step later,
  // where the previous 45 degrees and 0.05 m stay in place.
  ASSERT_TRUE(UnitSends(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()));
  controller->OnTimeStep(0.05);
  EXPECT_FLOAT_EQ(controller->InputSteering, 45);
  // The scaled inputs are checked as well as the raw ones, because a NaN that got through would
  // spoil both.
  EXPECT_FLOAT_EQ(controller->CurrentSteeringInput(), 0.5f);
  EXPECT_FLOAT_EQ(controller->InputBrake, 0.05f);
  EXPECT_FLOAT_EQ(controller->CurrentBrakeInput(), 0.5f);
}

TEST_F(KeltdsController, AfterTheDriveTheDatagramsKeepTheLastSpeedAndEngineSpeed) {
  LinkSettings(false);
  Make();
  controller->StartUDP();
  Drive();
  world->Driver().SetThrottle(1);
  // Half a second at full throttle gets the car moving, so a kept speed can be told from one reset
  // to zero.
  for (int i = 0; i < 10; ++i) host->Step(0.05);
  // A copy, taken before EndDrive, to compare with what is sent after the drive.
  const TUDPSendDataType last = controller->SendData();
  EXPECT_GT(last.velx, 0);
  EXPECT_FLOAT_EQ(last.velx, static_cast<float>(car->GetSpeed()));
  world->EndDrive();
  ASSERT_TRUE(controller->IsUDPConnected());  // not only while driving
  sim->Count(0.05);  // drop what a slow machine left queued from before the drive
  std::vector<TUnitSimulator::TDatagram> got = sim->Collect(3, 5);
  ASSERT_EQ(got.size(), 3u);
  for (const TUnitSimulator::TDatagram& d : got) {
    ASSERT_EQ(d.fields.size(), 11u);
    EXPECT_EQ(d.fields[0], 16385);  // msgID
    EXPECT_EQ(d.fields[2], 8);      // appID
    EXPECT_EQ(d.fields[8], 80);     // dataLen
    // Fields 9 and 10 are the payload: the speed and the engine speed held from the last step of
    // the drive.
    EXPECT_FLOAT_EQ(static_cast<float>(d.fields[9]), last.velx);
    EXPECT_FLOAT_EQ(static_cast<float>(d.fields[10]), last.engRPM);
  }
}

TEST_F(KeltdsController, OpeningTheLinkMidDriveLogsBothWaysAndClosingWritesBoth) {
  LinkSettings(false);  // logging is off
  Make();
  Drive();
  // Opened by hand in the middle of a drive. Both directions are logged although the log switch is
  // off.
  controller->StartUDP();
  ASSERT_TRUE(UnitSends(0.1f, 0.01f));
  ASSERT_TRUE(SendLogged());
  EXPECT_GE(controller->UDPGetLogLines(), 1);
  controller->StopUDP();
  // The files are there while the drive is still running, so it is the stop that writes them, not
  // the end of the drive.
  const std::vector<fs::path> files = LogFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].filename().string().ends_with("_UdpRecv.csv")) << files[0];
  EXPECT_TRUE(files[1].filename().string().ends_with("_UdpSend.csv")) << files[1];
}

TEST_F(KeltdsController, MenusFollowTheLinksAndFalseChangesNoButton) {
  LinkSettings(false);
  Make();
  keltdsRiboonsManagerClass& ribbon = controller->RiboonsManager();
  std::vector<TAdvGlowButton*> buttons = {ribbon.ButtonUDPStart, ribbon.ButtonUDPStop, ribbon.ButtonAUStart,
                                          ribbon.ButtonAUStop, ribbon.ButtonSettings};
  // All are enabled first, so that any change made by AbleMenus(false) would be visible as a
  // disabled button.
  for (TAdvGlowButton* b : buttons) b->SetEnabled(true);
  controller->AbleMenus(false);
  for (TAdvGlowButton* b : buttons) EXPECT_TRUE(b->GetEnabled()) << b->GetName();
  // With true the states are worked out anew: the UDP link is allowed but closed, so it can be
  // started and not stopped.
  controller->AbleMenus(true);
  EXPECT_TRUE(ribbon.ButtonUDPStart->GetEnabled());
  EXPECT_FALSE(ribbon.ButtonUDPStop->GetEnabled());
  EXPECT_FALSE(ribbon.ButtonAUStart->GetEnabled());  // the pedal unit is switched off
  EXPECT_FALSE(ribbon.ButtonAUStop->GetEnabled());
  EXPECT_TRUE(ribbon.ButtonSettings->GetEnabled());
  Drive();
  // While driving the settings button is locked.
  controller->AbleMenus(true);
  EXPECT_FALSE(ribbon.ButtonSettings->GetEnabled());
}

TEST_F(KeltdsController, UserVariablesMirrorTheValuesOrAllReadZero) {
  LinkSettings(false);
  Variables().SetUserVariableEnable(true);
  // 511 is the highest number that is written and 512 the first that is not, as a number N has to
  // satisfy 0 <= N < 512.
  Variables().SetNumber(TkeltdsUserVariable::strgAng, 511);
  Variables().SetNumber(TkeltdsUserVariable::strgAngVel, 512);  // none
  Variables().SaveToRegistry();
  Make();
  controller->StartUDP();
  ASSERT_TRUE(UnitSends(static_cast<float>(std::numbers::pi / 4), 0.05f));
  // A marker in variable 1; it must survive the step, which shows that the value set to 512 is not
  // redirected there.
  host->SetUserVariable(1, -3);
  host->Step(0.05);
  // The same angle appears three ways: here in radians as received, in 18 scaled to 0.5 and in 19
  // as 45 degrees.
  EXPECT_FLOAT_EQ(static_cast<float>(host->GetUserVariable(511)), static_cast<float>(std::numbers::pi / 4));
  EXPECT_EQ(host->GetUserVariable(1), -3);  // strgAngVel goes nowhere
  EXPECT_NEAR(host->GetUserVariable(18), 0.5, 1e-6);  // TerravoxSteering
  EXPECT_FLOAT_EQ(static_cast<float>(host->GetUserVariable(19)), 45);  // SteeringDeg
  EXPECT_FLOAT_EQ(static_cast<float>(host->GetUserVariable(7)), 0.05f);  // brkStrk

  // Switched off: every variable reads 0 after each step, one set before too.
  controller->RiboonsManager().UserVariableForm()->SetUserVariableEnable(false);
  // The form and the settings group each hold the switch, so both are turned off.
  Variables().SetUserVariableEnable(false);
  // Set by the test and not by a mirrored value, to show that the zeroing covers the whole range.
  host->SetUserVariable(300, 7);
  host->Step(0.05);
  for (int n = 0; n < 512; ++n) ASSERT_EQ(host->GetUserVariable(n), 0) << n;
}

// ------------------------------------------------------------ faults

TEST_F(KeltdsController, AReceivePortInUseGivesOneBoxAndTheDriveGoesOn) {
  LinkSettings(true);
  // It keeps its port bound for the whole test, so the controller's attempt to receive there has
  // to fail.
  TUnitSimulator other;  // a socket on a port of its own
  Udp().SetRecvPort(other.Port());
  Udp().SaveToRegistry();
  Make();
  // The box has to name the address and port, so the user can tell which setting clashes.
  ExpectBox("127.0.0.1:" + std::to_string(other.Port()));
  Drive();
  EXPECT_TRUE(controller->IsDriving());
  EXPECT_FALSE(controller->IsUDPConnected());
  // The start button stays available, so the link can be tried again.
  EXPECT_TRUE(controller->RiboonsManager().ButtonUDPStart->GetEnabled());
  EXPECT_FALSE(controller->RiboonsManager().ButtonUDPStop->GetEnabled());
  // No further box is scripted: a step with the link closed should run quietly.
  host->Step(0.05);
}

TEST_F(KeltdsController, APedalReadThatFailsClosesThePedalUnit) {
  Unit().SetDeviceName("AIO000");
  Unit().SetConnectEnable(true);
  Unit().SaveToRegistry();
  Parameters().SetACCEnable(true);
  Parameters().SetACCMax(5);
  Parameters().SaveToRegistry();
  Make();
  controller->StartAU();
  ASSERT_TRUE(controller->IsAnalogUnitConnected());
  caio.SetVoltage("AIO000", 0, 2.5f);
  controller->OnTimeStep(0.05);
  // The reading in volts as it came from channel 0, before any scaling to the pedal's limits.
  EXPECT_FLOAT_EQ(controller->VoltInput(), 2.5f);
  // Set after one good step, so the failure hits a unit that is open and has been read.
  caio.FailCall("AioMultiAiEx", 7);
  responder.Expect(TZqDialogKind::Message, "", [](TZqDialog& d) { d.Result = mrOk; });
  controller->OnTimeStep(0.05);
  EXPECT_FALSE(controller->IsAnalogUnitConnected());
  // The failure leaves the buttons as a normal stop does, ready for a new start.
  EXPECT_TRUE(controller->RiboonsManager().ButtonAUStart->GetEnabled());
  EXPECT_FALSE(controller->RiboonsManager().ButtonAUStop->GetEnabled());
}

TEST_F(KeltdsController, ALogThatCannotBeWrittenIsReportedOnceAndKept) {
  LinkSettings(false);
  Udp().SetLogEnable(true);
  Udp().SaveToRegistry();
  // A file where the log folder should be.
  const fs::path logs = fs::path(host->GetDataRootFolder()) / "Log";
  // Only the parent is created; the next line puts a plain file where the Brakerig folder belongs,
  // which blocks writing without relying on file permissions.
  fs::create_directories(logs);
  std::ofstream(logs / "Brakerig") << "in the way";
  Make();
  controller->StartUDP();
  ASSERT_TRUE(UnitSends(0.1f, 0.01f));
  ASSERT_TRUE(SendLogged());
  // The send log's box comes first. Its line count is left out of the match because the timer
  // thread may have sent any number of datagrams, while exactly one was received.
  responder.Expect(TZqDialogKind::Message, "_UdpSend.csv (", [](TZqDialog& d) { d.Result = mrOk; });
  responder.Expect(TZqDialogKind::Message, "_UdpRecv.csv (1 lines) could not be written",
                   [](TZqDialog& d) { d.Result = mrOk; });
  controller->StopUDP();
  EXPECT_FALSE(controller->IsUDPConnected());  // the stop still closes the link
  // Once the way is clear, the kept lines go out with the next log, unasked.
  fs::remove(logs / "Brakerig");
  controller->StartUDP();
  // This stop writes the lines kept from the first session too. The unit sends nothing in the
  // second one, so a received line in the files can only be a kept one.
  controller->StopUDP();
  const std::vector<fs::path> files = LogFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(ZqReadFileBytes(files[0].string()).find("\r\n"), std::string::npos);
}

TEST_F(KeltdsController, UnloadingMidDriveWritesTheLogsAndLetsThePedalUnitGo) {
  LinkSettings(true);
  Udp().SetLogEnable(true);
  Udp().SetLogOnlyOnDriving(true);
  Udp().SaveToRegistry();
  Unit().SetDeviceName("AIO000");
  Unit().SetConnectEnable(true);
  Unit().SetConnectOnlyOnDriving(true);
  Unit().SetLogEnable(true);
  Unit().SetLogOnlyOnDriving(true);
  Unit().SaveToRegistry();
  Parameters().SetACCEnable(true);
  Parameters().SaveToRegistry();
  Make();
  Drive();
  // Only the drive opened the pedal unit; StartAU is not called.
  ASSERT_TRUE(controller->IsAnalogUnitConnected());
  ASSERT_TRUE(UnitSends(0.1f, 0.01f));
  ASSERT_TRUE(SendLogged());
  host->Step(0.05);
  // Makes sure that the pedal log has something to write, next to the two link logs.
  ASSERT_GE(controller->AnalogUnitLogLines(), 1);
  // Destroyed in mid-drive with both links open and no stop called, so the destructor alone has to
  // close them and write the logs.
  controller.reset();
  // One file each for datagrams received, datagrams sent and the pedal unit.
  EXPECT_EQ(LogFiles().size(), 3u);
  EXPECT_EQ(caio.IsOpen("AIO000"), 0);
  host->Step(0.05);  // the car's callbacks outlive the controller harmlessly
}

}  // namespace
