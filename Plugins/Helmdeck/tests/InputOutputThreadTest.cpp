// The Nerevo USB I/O thread against the stand-ins of the box libraries and
// of the wheels, one cycle (Run) at a time on a test clock.
#include <cmath>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HelmdeckResIDs.h"
#include "InputOutputThread.h"
#include "NerevoRigTestSupport.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqCore/ZqGeometry.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr int64_t kMs = PerformanceFrequency() / 1000;

class InputOutputThreadTest : public ::testing::Test {
 protected:
  TZqTestHost host;
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
  TSerialDataControl kivra;
  TGsifControl atm;
  TUsb1608Control standing;
  TAswsWheelControl asws;
  TTrwWheelControl trw;
  TClusterControl cluster;
  Owned<TInputOutputThread> thread = Create<TInputOutputThread>("I/O Thread");
  int64_t clock = 1000 * kMs;
  int64_t stepPerRead = 0;  // what each reading of the counter adds

  void SetUp() override {
    // The published records outlive thread objects; the control switch of
    // an earlier test would stay in them.
    HandOver([](OutPutSynchroMembers& out) { out = OutPutSynchroMembers{}; });
    thread->SetKivraSettleMs(0);
    thread->SetCounter([this] { return clock += stepPerRead; });
    RegisterComPorts({"COM1", "COM3", "COM7"});
  }
  void TearDown() override {
    if (thread->isHardInitialised()) thread->ReleaseHardware();
    thread.reset();
    responder.CheckAllAnswered();
  }
  void Cycle(int64_t ms = 20) {
    clock += ms * kMs;
    thread->Run();
  }
  void HandOver(const std::function<void(OutPutSynchroMembers&)>& change) {
    std::lock_guard lock(thread->myMembersCriticalSection);
    change(IO_outputMembers);
  }
  InputSynchroMembers Inputs() {
    std::lock_guard lock(thread->myMembersCriticalSection);
    return IO_inputMembers;
  }
  void ExpectError(int text) { responder.ExpectMessage(HelmdeckText(text), mrOk); }
  // The wheel-start box: answered OK, its time-out noted.
  void ExpectWheelStartBox(int& timeOut) {
    responder.Expect(TZqDialogKind::Message, HelmdeckText(TEXT_STEERING_WHEEL_INITIALISED), [&](TZqDialog& d) {
      timeOut = d.TimeOut;
      EXPECT_EQ(d.Type, mtInformation);
      d.Result = mrOk;
    });
  }
  bool OpenKivra(KivraType kind, DSSteeringType steering, const std::string& clusterPort = "COM1") {
    return thread->InitialiseHardware(standardDS, steering, _Kivra, kind, clusterPort);
  }
};

// ------------------------------------------------------------ opening

TEST_F(InputOutputThreadTest, KivraAStoredPortThatAnswersOpensAlone) {
  kivra.SetBoxPort("COM3");
  globalEnvironment->WriteStringTo("Helmdeck", "", "lastUsedKivraCOMPort", "COM3");
  trw.SetStartResult(0);
  ASSERT_TRUE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  EXPECT_EQ(kivra.Opens(), "COM3");
  EXPECT_TRUE(thread->isHardInitialised());
  EXPECT_EQ(thread->GetSteeringType(), _PassiveSteering);
}

TEST_F(InputOutputThreadTest, KivraPortsGoFromTheLastListedToTheFirstAndTheOneThatAnswersIsKept) {
  kivra.SetBoxPort("COM3");
  globalEnvironment->WriteStringTo("Helmdeck", "", "lastUsedKivraCOMPort", "COM9");
  trw.SetStartResult(0);
  ASSERT_TRUE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  EXPECT_EQ(kivra.Opens(), "COM9,COM7,COM3");
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "lastUsedKivraCOMPort", ""), "COM3");
}

TEST_F(InputOutputThreadTest, KivraWithoutABoxShowsText72AndReleases) {
  trw.SetStartResult(0);
  ExpectError(TEXT_CONTROL_BOARD_FAILED);
  EXPECT_FALSE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  EXPECT_EQ(kivra.Opens(), "COM7,COM3,COM1");
  EXPECT_FALSE(thread->isHardInitialised());
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "lastUsedKivraCOMPort", ""), "");
}

TEST_F(InputOutputThreadTest, PassiveSteeringOpensWithoutAWheelAndActiveSteeringFailsWithText73) {
  kivra.SetBoxPort("COM1");
  trw.SetStartResult(0);
  ASSERT_TRUE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  thread->ReleaseHardware();
  ExpectError(TEXT_STEERING_WHEEL_FAILED);
  EXPECT_FALSE(OpenKivra(_Kivra_Pryn_TRW, _ActiveSteering));
  EXPECT_FALSE(thread->isHardInitialised());
  // Released at once: the wheel-start output is off, the box closed.
  EXPECT_EQ(kivra.Writes().back(), "D10=0");
}

TEST_F(InputOutputThreadTest, AWheelThatStartsMakesTheSteeringActiveAfterText8WithTimeOut10) {
  kivra.SetBoxPort("COM1");
  int timeOut = 0;
  ExpectWheelStartBox(timeOut);
  ASSERT_TRUE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  EXPECT_EQ(timeOut, 10);
  EXPECT_EQ(thread->GetSteeringType(), _ActiveSteering);
  EXPECT_THAT(kivra.Writes(), ElementsAre("D10=0", "D10=1"));
}

TEST_F(InputOutputThreadTest, Atm6124OpensWithTheLampOnOrFailsWithText72) {
  trw.SetStartResult(0);
  ASSERT_TRUE(thread->InitialiseHardware(standardDS, _PassiveSteering, _atm6124, _Kivra_Pryn_TRW, ""));
  EXPECT_EQ(atm.Writes(), (std::vector<std::pair<int32_t, uint32_t>>{{2, 1u << 3}}));
  EXPECT_EQ(atm.Handshakes(), 2);
  thread->ReleaseHardware();
  EXPECT_EQ(atm.Writes().back(), (std::pair<int32_t, uint32_t>{2, 0}));

  atm.Reset();
  atm.SetHandshakeFails(1);
  ExpectError(TEXT_CONTROL_BOARD_FAILED);
  EXPECT_FALSE(thread->InitialiseHardware(standardDS, _PassiveSteering, _atm6124, _Kivra_Pryn_TRW, ""));
  EXPECT_FALSE(thread->isHardInitialised());
}

TEST_F(InputOutputThreadTest, Atm6124WithAnActiveWheelShowsText8AndSteersActively) {
  int timeOut = 0;
  ExpectWheelStartBox(timeOut);
  ASSERT_TRUE(thread->InitialiseHardware(standardDS, _ActiveSteering, _atm6124, _Kivra_Pryn_ASWS, ""));
  EXPECT_EQ(timeOut, 10);
  EXPECT_EQ(thread->GetSteeringType(), _ActiveSteering);
}

TEST_F(InputOutputThreadTest, BoxLibrariesLoadByFullPathAndAMissingExportFailsNamingIt) {
  // A "SerialData" that is in truth another library: none of its exports.
  TZqTempFolderScope folder;
  std::filesystem::create_symlink(std::string(TV_DEVICE_DIR) + "/GSIF_DLL.so", folder.File("SerialData.so"));
  std::filesystem::path before = std::filesystem::current_path();
  ClearDeviceLog();
  EXPECT_FALSE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  EXPECT_EQ(std::filesystem::current_path(), before);
  std::vector<std::string> log = DeviceLogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("NEREVODAQ_GetStats") != std::string::npos; }));
}

TEST_F(InputOutputThreadTest, StandingUnitThatDoesNotOpenShowsText82) {
  standing.SetFailingOpens(-1);
  ExpectError(TEXT_CANNOT_INITIALISE_HARDWARE);
  EXPECT_FALSE(thread->InitialiseHardware(standingDS, _PassiveSteering, _Kivra, _Kivra_Vessa_Auto, ""));
  standing.SetFailingOpens(0);
  EXPECT_TRUE(thread->InitialiseHardware(standingDS, _PassiveSteering, _Kivra, _Kivra_Vessa_Auto, ""));
  // Open stays open.
  EXPECT_TRUE(thread->InitialiseHardware(standingDS, _PassiveSteering, _Kivra, _Kivra_Vessa_Auto, ""));
  EXPECT_EQ(standing.Opens(), 2);
}

// ------------------------------------------------------------ cycles

TEST_F(InputOutputThreadTest, KivraCyclePublishesTheInputsThatAnswer) {
  kivra.SetBoxPort("COM1");
  trw.SetStartResult(0);
  ASSERT_TRUE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  kivra.SetInput('E', 1, 0);
  kivra.SetInput('E', 48, 7);
  kivra.SetInput('B', 1, 1500);
  kivra.SetInput('B', 6, 4095);
  Cycle();
  InputSynchroMembers in = Inputs();
  EXPECT_TRUE(in.updated);
  EXPECT_TRUE(in.hardConnected);
  EXPECT_EQ(in.connectionStatus, 3);
  EXPECT_EQ(in.digitalInput[0], 0);
  EXPECT_EQ(in.digitalInput[47], 7);
  EXPECT_EQ(in.digitalInput[5], 1);   // no answer: idle
  EXPECT_EQ(in.digitalInput[11], 0);  // idle
  EXPECT_EQ(in.analogInput[0], 1500);
  EXPECT_EQ(in.analogInput[5], 4095);
  EXPECT_EQ(in.analogInput[2], 0);
  EXPECT_EQ(thread->GetWaitTime(), 20u);  // no time passed in the work
}

TEST_F(InputOutputThreadTest, Rpm9000ReachesAKivraBoxAs8000AndTheClusterAs7000) {
  kivra.SetBoxPort("COM1");
  ASSERT_TRUE(OpenKivra(_Kivra_Vessa_Auto, _ActiveSteering));
  HandOver([](OutPutSynchroMembers& out) {
    out.SetNextDataRPM = true;
    out.nextDataRPMToSet = 9000;
    out.SetNextDataSPEED = true;
    out.nextDataSPEEDToSet = 300;
  });
  Cycle();
  EXPECT_THAT(kivra.Writes(), Contains("A6=8000"));
  EXPECT_THAT(kivra.Writes(), Contains("A5=220"));
  EXPECT_THAT(cluster.Calls(), Contains("SET 5 7000"));
  EXPECT_THAT(cluster.Calls(), Contains("SET 6 250"));
  // Taken once: the next cycle writes nothing more.
  size_t writes = kivra.Writes().size();
  Cycle();
  EXPECT_EQ(kivra.Writes().size(), writes);
}

TEST_F(InputOutputThreadTest, OutputsHandedOverRightAfterTheCopyReachTheNextCycle) {
  kivra.SetBoxPort("COM1");
  trw.SetStartResult(0);
  ASSERT_TRUE(OpenKivra(_Kivra_Pryn_TRW, _PassiveSteering));
  bool handed = false;
  thread->SetCycleHook([&] {
    if (handed) return;
    handed = true;
    HandOver([](OutPutSynchroMembers& out) {
      out.SetNextDataRPM = true;
      out.nextDataRPMToSet = 1234;
    });
  });
  Cycle();
  EXPECT_THAT(kivra.Writes(), Not(Contains("A6=1234")));
  Cycle();
  EXPECT_THAT(kivra.Writes(), Contains("A6=1234"));
}

TEST_F(InputOutputThreadTest, Atm6124CycleReadsByCodeAndWritesTheMeters) {
  trw.SetStartResult(0);
  ASSERT_TRUE(thread->InitialiseHardware(standardDS, _PassiveSteering, _atm6124, _Kivra_Pryn_TRW, ""));
  for (int i = 0; i < 5; ++i) atm.SetWord(2 + 2 * i, 100u + static_cast<uint32_t>(i));
  for (int i = 0; i < 4; ++i) atm.SetWord(18 + 2 * i, 0x10u + static_cast<uint32_t>(i));
  HandOver([](OutPutSynchroMembers& out) {
    out.nextDataDOUTToSet = {5, 6};
    out.SetNextDataSPEED = true;
    out.nextDataSPEEDToSet = 77;
    out.SetNextDataRPM = true;
    out.nextDataRPMToSet = 555;
  });
  int handshakes = atm.Handshakes();
  Cycle();
  InputSynchroMembers in = Inputs();
  EXPECT_EQ(in.dwADC[0], 100u);
  EXPECT_EQ(in.dwADC[4], 104u);
  EXPECT_EQ(in.dwDin[0], 0x10u);
  EXPECT_EQ(in.dwDin[3], 0x13u);
  std::vector<std::pair<int32_t, uint32_t>> writes = atm.Writes();
  using TWrites = std::vector<std::pair<int32_t, uint32_t>>;
  TWrites expected{{2, 5}, {2, 6}, {12, 77}, {8, 555}};
  EXPECT_EQ(TWrites(writes.end() - 4, writes.end()), expected);
  EXPECT_EQ(atm.Handshakes(), handshakes + 1);
}

TEST_F(InputOutputThreadTest, Atm6124BlinksItsLampsEvery15sWhileTheWheelIsDown) {
  int timeOut = 0;
  ExpectWheelStartBox(timeOut);
  ASSERT_TRUE(thread->InitialiseHardware(standardDS, _ActiveSteering, _atm6124, _Kivra_Pryn_ASWS, ""));
  auto forceStatus = asws.lib.Get<void(int32_t, int32_t)>("ASWSSim_ForceStatus");
  forceStatus(1, 0);  // the library stopped: status 4
  stepPerRead = 7500 * kMs;  // 15 s a cycle
  size_t before = atm.Writes().size();
  Cycle(0);  // the first cycle only counts the time
  Cycle(0);
  Cycle(0);
  std::vector<std::pair<int32_t, uint32_t>> writes = atm.Writes();
  std::vector<uint32_t> lamps;
  for (size_t i = before; i < writes.size(); ++i)
    if (writes[i].first == 2) lamps.push_back(writes[i].second);
  EXPECT_EQ(lamps, (std::vector<uint32_t>{1u << 6, 1u << 3}));
  EXPECT_EQ(Inputs().connectionStatus, 4);
  forceStatus(0, 0);
}

TEST_F(InputOutputThreadTest, StandingCycleReadsTheUnitAndReopensItEveryFiveSeconds) {
  ASSERT_TRUE(thread->InitialiseHardware(standingDS, _PassiveSteering, _Kivra, _Kivra_Vessa_Auto, ""));
  standing.SetChannel(0, 2.5f);
  standing.SetChannel(2, 4.25f);
  standing.SetDigital(0x01F3);  // its low byte, sign-extended: -13
  stepPerRead = 2500 * kMs;     // each cycle: 2.5 s of work, 5 s in all
  Cycle(0);
  InputSynchroMembers in = Inputs();
  EXPECT_EQ(in.StandingDS_AnalogInputChn[0], 2.5f);
  EXPECT_EQ(in.StandingDS_AnalogInputChn[2], 4.25f);
  EXPECT_EQ(in.StandingDS_DigitalInputByte, -13);
  EXPECT_EQ(in.connectionStatus, 3);
  EXPECT_EQ(thread->GetWaitTime(), 0u);
  EXPECT_EQ(standing.Opens(), 1);

  standing.SetReadsFail(1);
  standing.SetFailingOpens(-1);
  Cycle(0);  // five seconds since the last check: opened again, in vain
  in = Inputs();
  EXPECT_EQ(standing.Opens(), 2);
  EXPECT_EQ(in.StandingDS_DigitalInputByte, 12);
  EXPECT_EQ(in.StandingDS_AnalogInputChn[0], 0.0f);
  EXPECT_EQ(in.connectionStatus, 0);
  EXPECT_FALSE(in.hardConnected);
}

// ------------------------------------------------------------ angle control

class InputOutputThreadAngle : public InputOutputThreadTest {
 protected:
  void SetUp() override {
    InputOutputThreadTest::SetUp();
    kivra.SetBoxPort("COM1");
    ASSERT_TRUE(OpenKivra(_Kivra_Pryn_ASWS, _ActiveSteering));
  }
  void Parameters(double maxTorque) {
    HandOver([&](OutPutSynchroMembers& out) {
      out.SetNextSteerWheelParameter = true;
      out.delayTime = 0.2;
      out.inertiaMoment = 250;
      out.ResisTorque = 0.35;
      out.weightShiftMoment = 0.4;
      out.MaxTorque = maxTorque;
    });
  }
  void Target(double angle, double maxTorque) {
    HandOver([&](OutPutSynchroMembers& out) {
      out.SetNextAngle = true;
      out.targetAngle = angle;
      out.MaxTorque = maxTorque;
    });
  }
  void SwitchOn() {
    HandOver([](OutPutSynchroMembers& out) { out.SteerWheelControlSwitch = 1; });
  }
  // The torque the wheel was last given, in the thread's unit.
  float SentTorque() { return asws.LastTorqueValue() / 100; }
};

TEST_F(InputOutputThreadAngle, NoTorqueFor100msAfterSwitchingOn) {
  Cycle();
  Parameters(2.7);
  Target(90, 2.7);
  SwitchOn();
  Cycle();  // on at this cycle's time
  EXPECT_EQ(asws.DirectTorque(), 1);
  for (int i = 0; i < 5; ++i) {
    Cycle();
    EXPECT_EQ(SentTorque(), 0.0f) << (i + 1) * 20 << " ms";
  }
  Cycle();
  EXPECT_FLOAT_EQ(SentTorque(), -2.7f);
}

TEST_F(InputOutputThreadAngle, ATargetEqualToThePredictedAngleLeavesOnlyTheWeightShift) {
  asws.SetAngle(30);
  Cycle();
  Parameters(2.7);
  SwitchOn();
  for (int i = 0; i < 6; ++i) Cycle();  // on, then 100 ms without torque: the wheel rests at 30
  EXPECT_EQ(SentTorque(), 0.0f);
  Target(30, 2.7);  // at rest: the predicted angle is 30
  Cycle();
  EXPECT_NEAR(SentTorque(), -0.4 * std::sin(DegToRad(30)), 1e-5);
}

TEST_F(InputOutputThreadAngle, NoTargetGivesATorqueAboveTheLimit) {
  Cycle();
  Parameters(2.7);
  SwitchOn();
  for (int i = 0; i < 6; ++i) Cycle();
  for (double limit : {2.7, 0.3})
    for (double target : {-540.0, -200.0, -30.0, -1.0, 0.0, 1.0, 30.0, 200.0, 540.0}) {
      Target(target, limit);
      for (int i = 0; i < 4; ++i) {
        Cycle();
        float torque = SentTorque();
        ASSERT_TRUE(std::isfinite(torque));
        ASSERT_LE(std::fabs(torque), limit + 1e-6) << "target " << target << " limit " << limit;
      }
    }
}

TEST_F(InputOutputThreadAngle, TheTorqueStaysZeroWithoutADecelerationLimitOrWithoutTime) {
  Cycle();
  Target(90, 2.7);  // no parameters yet: no inertia, no deceleration limit
  SwitchOn();
  for (int i = 0; i < 8; ++i) Cycle();
  EXPECT_EQ(SentTorque(), 0.0f);
  Parameters(2.7);
  Cycle();
  EXPECT_FLOAT_EQ(SentTorque(), -2.7f);
  Cycle(0);  // no time since the last cycle
  EXPECT_EQ(SentTorque(), 0.0f);
}

}  // namespace
