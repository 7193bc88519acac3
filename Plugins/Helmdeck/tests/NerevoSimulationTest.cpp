// The Nerevo rig controller: calibration, switches and the change events
// of its 10 ms step against records the I/O thread publishes, its outputs,
// settings and marker files; and opening a cabin through the thread.
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HelmdeckResIDs.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "NerevoRigTestSupport.h"
#include "NerevoSimulation.h"
#include "Vcl/ScriptedDialogs.h"

namespace {

// Runs the controller without hardware or a running thread. A test publishes input records the way
// the I/O thread would, calls Step by hand and then looks at the getters, the recorded events or
// the pending outputs.
class NerevoSimulationTest : public ::testing::Test {
 protected:
  TZqTestHost host;
  TZqTempFolder hostFolder;
  Owned<TZqNerevoSimulation> rig;
  std::vector<std::string> events;

  void SetUp() override {
    // Set before the controller is created, because marker files in this folder are read while it
    // is constructed.
    SetHostFolder(hostFolder.Path().string());
    // A thread object that is not open: the records are exchanged as they are.
    InputOutputThread = Create<TInputOutputThread>("I/O Thread").release();
    // Created last, when the global thread object it exchanges records with is there.
    rig = Create<TZqNerevoSimulation>();
  }
  void TearDown() override {
    // The controller goes before the thread object whose lock and records it uses.
    rig.reset();
    // Takes back the ownership that SetUp released into the global pointer. The object is
    // destroyed at the end of this method, after the global has been cleared. A test may have left
    // the pointer null.
    Owned<TInputOutputThread> thread(InputOutputThread);
    InputOutputThread = nullptr;
    SetHostFolder("");
  }
  // The steering type follows from the kind: _Kivra_Pryn_TRW makes it passive and
  // _Kivra_Vessa_Auto active. A test that wants another type has to set it after this call.
  void Kivra(KivraType kind) {
    rig->SetCurrentDSType(standardDS);
    rig->SetCurrentUSBDriversType(_Kivra);
    rig->SetCurrentKivraType(kind);
  }
  // Publishes idle inputs changed by `change`, as a cycle of the thread would.
  void Publish(const std::function<void(InputSynchroMembers&)>& change) {
    // The same lock guards the records for the thread and the controller, so a step sees a whole
    // record.
    std::lock_guard lock(InputOutputThread->myMembersCriticalSection);
    // Every call starts again from idle, where the switches read 1. Changes do not add up: a
    // button pressed in one call is released by the next one that does not mention it.
    InitInputMembers(IO_inputMembers);
    IO_inputMembers.hardConnected = true;
    IO_inputMembers.connectionStatus = 3;
    change(IO_inputMembers);
  }
  // Returns a copy taken under the lock, so a test can look at it without holding the lock.
  OutPutSynchroMembers Pending() {
    std::lock_guard lock(InputOutputThread->myMembersCriticalSection);
    return IO_outputMembers;
  }
  void Step() { rig->OnNerevoSimulation(nullptr); }
  // Turns each event into a short text, so that order and number can be compared in one go. Enums
  // appear as their numbers, and the clutch value is cut to a whole number.
  void Record() {
    auto name = [this](const std::string& text) { events.push_back(text); };
    rig->OnButtonDown = [=](TObject*, NerevoSimButtonType b) { name("down " + std::to_string(b)); };
    rig->OnButtonUp = [=](TObject*, NerevoSimButtonType b) { name("up " + std::to_string(b)); };
    rig->OnTransmissionTypeChange = [=](TObject*, TTransmissionType t) { name("transmission " + std::to_string(t)); };
    rig->OnClutchPedalChange = [=](TObject*, double c) { name("clutch " + std::to_string(static_cast<int>(c))); };
    rig->OnManualGearChange = [=](TObject*, NerevoSimManualGear g) { name("gear " + std::to_string(g)); };
    rig->OnAutoGearBoxStatusChange = [=](TObject*, NerevoSimAutoGearBoxStatus l) { name("lever " + std::to_string(l)); };
    rig->OnSteeringMoveMenu = [=](TObject*, NerevoSimSteeringMenuType m) { name("menu " + std::to_string(m)); };
  }
  // Hands over the events and empties the list, so the next check sees only what came after this
  // one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

// ------------------------------------------------------------ calibration

struct RateCase {
  float x, lo, hi;
  double rate;
};

class NerevoSimulationRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(NerevoSimulationRate, ClampsThenDividesByTheRange) {
  const RateCase& c = GetParam();
  EXPECT_DOUBLE_EQ(GetRate(c.x, c.lo, c.hi), c.rate);
}

// 300 lies halfway between 200 and 400 and gives 0.5; 100 and 900 are clamped to the ends. A range
// of 0.0005 or of nothing gives 0 instead of a division. With the ends reversed, 0, 7 and 100 all
// give -1.
INSTANTIATE_TEST_SUITE_P(NerevoSimulation, NerevoSimulationRate,
                         ::testing::Values(RateCase{300, 200, 400, 0.5}, RateCase{100, 200, 400, 0},
                                           RateCase{900, 200, 400, 1}, RateCase{500, 500, 500.0005f, 0},
                                           RateCase{7, 500, 500, 0}, RateCase{0, 10, 5, -1}, RateCase{7, 10, 5, -1},
                                           RateCase{100, 10, 5, -1}));

TEST_F(NerevoSimulationTest, EndsWithinAThousandthGiveZeroOrOneOnTheStandingRig) {
  Kivra(_Kivra_Pryn_TRW);
  // Equal ends leave no range to divide by. The standard rig answers 0, even though the raw 900
  // lies above both.
  rig->Mappings().accelerationMinNew = rig->Mappings().accelerationMaxNew = 500;
  Publish([](InputSynchroMembers& in) { in.analogInput[0] = 900; });
  Step();
  EXPECT_EQ(rig->GetAcceleration(), 0);
  rig->SetCurrentDSType(standingDS);
  // The same situation on the standing rig, which answers 1 for a raw value of 4 above the ends at
  // 3.
  rig->Mappings().StandingAccelerationMin = rig->Mappings().StandingAccelerationMax = 3;
  Publish([](InputSynchroMembers& in) { in.StandingDS_AnalogInputChn[2] = 4; });
  Step();
  EXPECT_EQ(rig->GetAcceleration(), 1);
}

TEST_F(NerevoSimulationTest, SteeringBeyondTheFullLockAngleIsExactlyOne) {
  Kivra(_Kivra_Vessa_Auto);  // active steering
  // The full lock angle is 540 by default: 600 is held at 1, and -270 gives -0.5.
  for (float angle : {600.0f, -600.0f, 540.0f, -270.0f}) {
    Publish([&](InputSynchroMembers& in) { in.SteerAngle = angle; });
    Step();
    EXPECT_EQ(rig->GetSteering(), std::clamp(angle / 540.0, -1.0, 1.0)) << angle;
  }
  rig->Mappings().steeringWheelReverse = true;
  // No step is needed for this: the reversal is applied when the value is read, and turns the -0.5
  // from the last angle into 0.5.
  EXPECT_EQ(rig->GetSteering(), 0.5);
  // A lock angle of zero or below cannot be divided by in a useful way and gives 0.
  for (int lock : {0, -90}) {
    rig->Mappings().maxSteeringAngle = lock;
    EXPECT_EQ(rig->GetSteering(), 0) << lock;
  }
}

TEST_F(NerevoSimulationTest, PassiveSteeringMapsTheThreePointsOntoMinusOneZeroOne) {
  Kivra(_Kivra_Pryn_TRW);  // passive
  // Each half has its own scale around the middle at 2047: 3071 gives (3071 - 2047) / (4095 -
  // 2047) = 0.5, and 5000 is held at 1.
  for (auto [raw, steering] : {std::pair{0, -1.0}, {2047, 0.0}, {4095, 1.0}, {5000, 1.0}, {3071, 0.5}}) {
    Publish([&](InputSynchroMembers& in) { in.analogInput[4] = static_cast<uint16_t>(raw); });
    Step();
    EXPECT_NEAR(rig->GetSteering(), steering, 1e-3) << raw;
  }
}

TEST_F(NerevoSimulationTest, AClutchlessRigReadsTheClutchUpOrReversedDown) {
  rig->SetCurrentDSType(standardDS);
  rig->SetCurrentUSBDriversType(_atm6124);
  // Without a clutch pedal the answer does not depend on the inputs, so no record is published and
  // no step is run.
  EXPECT_EQ(rig->GetClutch(), 1);
  rig->Mappings().clutchPedalReverse = true;
  EXPECT_EQ(rig->GetClutch(), 0);
}

// ------------------------------------------------------------ the step

TEST_F(NerevoSimulationTest, ATransmissionChangeRaisesTheClutchAndGearOrLeverEventsUnchanged) {
  Kivra(_Kivra_Pryn_TRW);
  Record();
  // Switches read 0 when closed. Input 40 selects the manual transmission here, and left idle it
  // means automatic.
  auto manual = [](InputSynchroMembers& in) {
    in.digitalInput[40] = 0;
    in.analogInput[2] = 1500;
    in.digitalInput[29] = in.digitalInput[27] = 0;  // C and A: first gear
  };
  auto automatic = [](InputSynchroMembers& in) { in.digitalInput[21] = 0; };  // D
  Publish(manual);
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"transmission 2", "clutch 1500", "gear 1"}));
  Publish(automatic);
  Step();
  // The automatic side reports its lever and no clutch or gear; 16 is lever position D.
  EXPECT_EQ(Take(), (std::vector<std::string>{"transmission 0", "lever 16"}));
  // Clutch and gear are the same as at the last manual step, yet they are raised again, because
  // the change of transmission itself calls for them. Repeating the step without a change raises
  // nothing.
  Publish(manual);
  Step();  // clutch and gear as two steps ago
  EXPECT_EQ(Take(), (std::vector<std::string>{"transmission 2", "clutch 1500", "gear 1"}));
  Step();
  EXPECT_EQ(Take(), std::vector<std::string>{});
  Publish(automatic);
  Step();  // the lever as before
  EXPECT_EQ(Take(), (std::vector<std::string>{"transmission 0", "lever 16"}));
}

TEST_F(NerevoSimulationTest, ButtonsRaiseOncePerChangeInMemberOrder) {
  Kivra(_Kivra_Pryn_TRW);
  Record();
  // The first step reports the starting state. It is taken out here so that the checks below see
  // button events alone.
  Step();
  Take();
  // Pressed and released between two steps: nothing.
  Publish([](InputSynchroMembers& in) { in.digitalInput[32] = 0; });
  // Replaces the pressed record before a step has looked at it. Steps compare with the previous
  // step, so the short press leaves no trace.
  Publish([](InputSynchroMembers&) {});
  Step();
  EXPECT_EQ(Take(), std::vector<std::string>{});
  // OK and UP at once: UP first.
  Publish([](InputSynchroMembers& in) { in.digitalInput[34] = in.digitalInput[32] = 0; });
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"down 1", "down 3"}));
  Step();
  EXPECT_EQ(Take(), std::vector<std::string>{});
  // Input 34, which is OK, stays closed while 32, which is UP, opens again. OK is held and raises
  // nothing.
  Publish([](InputSynchroMembers& in) { in.digitalInput[34] = 0; });
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"up 1"}));
}

TEST_F(NerevoSimulationTest, TheStandingRigRaisesItsMenuSteeringEveryStep) {
  rig->SetCurrentDSType(standingDS);
  // With the ends at 0 and 2 and the middle at 1, the steering is simply raw - 1.
  rig->Mappings().StandingSteerMin = 0;
  rig->Mappings().StandingSteerNormal = 1;
  rig->Mappings().StandingSteerMax = 2;
  Record();
  // The middle zone reaches 0.35 to either side: 0.65 and 1.35 still give menu 1, while 0.64 and
  // 1.36 leave it. The first two entries are equal to show that the event is raised again without
  // a change.
  for (auto [raw, menu] : {std::pair{0.65f, "menu 1"}, {0.65f, "menu 1"}, {0.64f, "menu 2"}, {1.35f, "menu 1"},
                           {1.36f, "menu 0"}}) {
    Publish([&](InputSynchroMembers& in) {
      in.StandingDS_AnalogInputChn[0] = raw;
      in.StandingDS_DigitalInputByte = 3;  // START and STOP up
    });
    Step();
    std::vector<std::string> seen = Take();
    EXPECT_EQ(seen, std::vector<std::string>{menu}) << raw;
  }
}

TEST_F(NerevoSimulationTest, IdleMetersReachTheThreadOnce) {
  struct Case {
    DSUSBDriversType box;
    uint32_t idle;
  };
  // The meters rest at another raw value on each box: a speed or RPM of zero is sent as 50 to the
  // atm6124 and as 0 to the Kivra.
  for (Case c : {Case{_atm6124, 50}, Case{_Kivra, 0}}) {
    rig->SetCurrentDSType(standardDS);
    rig->SetCurrentUSBDriversType(c.box);
    rig->SetSpeed(0);
    rig->SetRPM(0);
    Step();
    OutPutSynchroMembers out = Pending();
    EXPECT_TRUE(out.SetNextDataSPEED && out.SetNextDataRPM) << c.idle;
    EXPECT_EQ(out.nextDataSPEEDToSet, c.idle);
    EXPECT_EQ(out.nextDataRPMToSet, c.idle);
    // The idle value was handed over by the step before, so this one leaves both flags clear.
    Step();
    out = Pending();
    EXPECT_FALSE(out.SetNextDataSPEED || out.SetNextDataRPM) << c.idle;
    rig->SetRPM(3000);
    Step();
    Step();  // a value in use stays pending
    EXPECT_TRUE(Pending().SetNextDataRPM);
  }
}

TEST_F(NerevoSimulationTest, TheWheelTargetIsLimitedTo540) {
  Kivra(_Kivra_Vessa_Auto);
  // Angles beyond 540 either way are cut to the limit before they reach the thread; 100 passes
  // unchanged.
  for (auto [angle, sent] : {std::pair{600.0, 540.0}, {-600.0, -540.0}, {100.0, 100.0}}) {
    rig->SetSteerWheelTheta(angle, 2.7);
    Step();
    OutPutSynchroMembers out = Pending();
    EXPECT_TRUE(out.SetNextAngle);
    EXPECT_EQ(out.targetAngle, sent);
    // The control switch and the wheel parameters go out together with the angle.
    EXPECT_EQ(out.SteerWheelControlSwitch, 1);
    EXPECT_TRUE(out.SetNextSteerWheelParameter);
    EXPECT_EQ(out.inertiaMoment, 0.25);
  }
}

// One rig with the state of its key inputs and the position they should give. Inputs that belong
// to the other box are left idle.
struct KeyCase {
  const char* rig;
  uint16_t d24, d25;  // Kivra switches
  uint32_t din0;      // atm6124 word
  NerevoSimKeyStateType key;
};

TEST_F(NerevoSimulationTest, KeysReadFromTheirTwoSwitchesOrTheKeylessButton) {
  // Kivra switches count as closed at 0: both closed is ON, 24 alone ACC, 25 alone START, none
  // OFF. The atm6124 word works the other way round, with set bits: 3 is ON, 1 ACC, 2 START. On
  // the keyless rig 24 alone is the pressed button and gives ON; the other combinations tried give
  // OFF.
  const KeyCase cases[] = {
      {"Pryn", 0, 0, 0, nerevo_KEY_ON},     {"Pryn", 0, 1, 0, nerevo_KEY_ACC},  {"Pryn", 1, 0, 0, nerevo_KEY_START},
      {"Pryn", 1, 1, 0, nerevo_KEY_OFF},    {"atm", 1, 1, 3, nerevo_KEY_ON},    {"atm", 1, 1, 1, nerevo_KEY_ACC},
      {"atm", 1, 1, 2, nerevo_KEY_START},   {"atm", 1, 1, 0, nerevo_KEY_OFF},   {"keyless", 0, 1, 0, nerevo_KEY_ON},
      {"keyless", 0, 0, 0, nerevo_KEY_OFF}, {"keyless", 1, 1, 0, nerevo_KEY_OFF},
  };
  for (const KeyCase& c : cases) {
    std::string rigName = c.rig;
    rig->SetCurrentDSType(standardDS);
    rig->SetCurrentUSBDriversType(rigName == "atm" ? _atm6124 : _Kivra);
    rig->SetCurrentKivraType(rigName == "keyless" ? _Kivra_Vessa_Auto : _Kivra_Pryn_TRW);
    Publish([&](InputSynchroMembers& in) {
      in.digitalInput[24] = c.d24;
      in.digitalInput[25] = c.d25;
      in.dwDin[0] = c.din0;
    });
    Step();
    EXPECT_EQ(rig->GetKeyState(), c.key) << c.rig << " " << c.d24 << c.d25 << " " << c.din0;
  }
}

TEST_F(NerevoSimulationTest, TheEngineFollowsTheKeyOrTogglesOnTheKeylessButton) {
  Kivra(_Kivra_Pryn_TRW);
  // The second argument tells whether a drive is running. When it is not, the engine simply
  // follows the key: on at ON, off at ACC.
  rig->ChangeEngineStatusIfNecessary(nerevo_KEY_ON, false);
  EXPECT_TRUE(rig->GetEngineOn());
  rig->ChangeEngineStatusIfNecessary(nerevo_KEY_ACC, false);
  EXPECT_FALSE(rig->GetEngineOn());
  // Driving: only START to ON starts it, OFF stops it.
  auto keyWas = [&](uint16_t d24, uint16_t d25) {
    Publish([&](InputSynchroMembers& in) {
      in.digitalInput[24] = d24;
      in.digitalInput[25] = d25;
    });
    Step();
  };
  keyWas(0, 1);  // ACC
  rig->ChangeEngineStatusIfNecessary(nerevo_KEY_ON, true);
  EXPECT_FALSE(rig->GetEngineOn());
  keyWas(1, 0);  // START
  rig->ChangeEngineStatusIfNecessary(nerevo_KEY_ON, true);
  EXPECT_TRUE(rig->GetEngineOn());
  rig->ChangeEngineStatusIfNecessary(nerevo_KEY_OFF, true);
  EXPECT_FALSE(rig->GetEngineOn());

  Kivra(_Kivra_Vessa_Auto);  // keyless: a release of the button toggles
  keyWas(0, 1);              // pressed: ON
  // The key goes from ON to OFF, which on this rig is the release of the button. The engine was
  // stopped above, so the toggle starts it.
  rig->ChangeEngineStatusIfNecessary(nerevo_KEY_OFF, true);
  EXPECT_TRUE(rig->GetEngineOn());
}

// ------------------------------------------------------------ settings

TEST_F(NerevoSimulationTest, StoredCabinKindsReadBackAsThePlatform) {
  // Whatever kind is stored, a new controller begins as the motion platform. Another kind has to
  // be chosen after it has been created.
  for (NerevoDSType stored : {standardDS, standingDS, motionPlatform}) {
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "currentDSType", stored);
    auto fresh = Create<TZqNerevoSimulation>();
    EXPECT_EQ(fresh->GetCurrentDSType(), motionPlatform) << stored;
    fresh->SetCurrentDSType(stored);
    EXPECT_EQ(fresh->GetCurrentDSType(), stored);
  }
}

TEST_F(NerevoSimulationTest, MappingsRoundTripThroughTheStoreScaled) {
  TNerevoMappings& m = rig->Mappings();
  m.steeringResponsiveness = 1.57;
  m.StandardSteerNormalNew = 2050.125;
  m.StandingBrakeMax = 3.5;
  m.vibrationAmplitude = 2.5f;
  m.accelerationPedalReverse = true;
  m.ignoreParkBrake = true;  // read only: never written
  // Set after the mappings, as the steering type is kept outside of them but saved by the same
  // call.
  rig->SetcurrentSteeringType(_PassiveSteering);
  rig->SaveDefaultMappings();
  // Fractions are stored as scaled integers, and the scale depends on the value: 1.57 is kept as
  // 157 hundredths, 2050.125 as 2050125 thousandths.
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "", "steeringResponsiveness", 0), 157);
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "", "StandardSteerNormalNew", 0), 2050125);
  EXPECT_FALSE(globalEnvironment->ValueExists("Helmdeck", "", "ignoreParkBrake"));
  // The constructor reads the store, so a second controller shows what was really saved.
  auto fresh = Create<TZqNerevoSimulation>();
  const TNerevoMappings& f = fresh->Mappings();
  EXPECT_DOUBLE_EQ(f.steeringResponsiveness, 1.57);
  EXPECT_DOUBLE_EQ(f.StandardSteerNormalNew, 2050.125);
  EXPECT_DOUBLE_EQ(f.StandingBrakeMax, 3.5);
  EXPECT_EQ(f.vibrationAmplitude, 2.5f);
  EXPECT_TRUE(f.accelerationPedalReverse);
  EXPECT_FALSE(f.ignoreParkBrake);
  EXPECT_FALSE(f.carAnglesInMotion);
  EXPECT_EQ(fresh->GetCurrentSteeringType(), _PassiveSteering);
}

TEST_F(NerevoSimulationTest, ABuddyLendsItsMappingsButNotTheParkBrakeOrPlatformChoices) {
  auto buddy = Create<TZqNerevoSimulation>();
  buddy->Mappings().maxSteeringAngle = 450;
  buddy->Mappings().ignoreParkBrake = true;
  buddy->Mappings().filterRoadHeight = false;
  buddy->SetCurrentDSType(standardDS);
  buddy->SetCurrentKivraType(_Kivra_Pryn_ASWS);
  // Has to follow SetCurrentKivraType, which changes the steering type by itself.
  buddy->SetcurrentSteeringType(_ActiveSteering);
  buddy->carPitchMultiplicator = 0.9;
  rig->LoadMappingFromBuddy(buddy.get());
  EXPECT_EQ(rig->Mappings().maxSteeringAngle, 450);
  // These three stay as they were in the receiver: the park brake choice, the road height filter
  // and the pitch factor, which keeps its 0.4 although the buddy has 0.9.
  EXPECT_FALSE(rig->Mappings().ignoreParkBrake);
  EXPECT_TRUE(rig->Mappings().filterRoadHeight);
  EXPECT_EQ(rig->carPitchMultiplicator, 0.4);
  EXPECT_EQ(rig->GetCurrentKivraType(), _Kivra_Pryn_ASWS);
  EXPECT_EQ(rig->GetCurrentSteeringType(), _ActiveSteering);  // after the Kivra kind made it passive
  // Without a buddy the call changes nothing, and the 450 taken over before remains.
  rig->LoadMappingFromBuddy(nullptr);
  EXPECT_EQ(rig->Mappings().maxSteeringAngle, 450);
}

TEST_F(NerevoSimulationTest, TheQuenmarkMarkerReadsDExceptOnAVessaAutomaticBox) {
  // Has to be written before the controller is created, since the marker is looked up during
  // construction. The controller from SetUp does not know it and is replaced below.
  std::ofstream(HostFolderFile("QuenmarkCorrectionForDS.ini")) << "";
  auto marked = Create<TZqNerevoSimulation>();
  ASSERT_TRUE(marked->GetQuenmarkProblem());
  ASSERT_FALSE(marked->GetOstmereWiperCorrection());
  rig.reset();
  rig = std::move(marked);
  // Every lever input idle: P on a Vessa automatic box (18 = 1, 19 = 0 after this).
  auto parked = [](InputSynchroMembers& in) {
    in.digitalInput[19] = 0;
    in.dwDin[2] = 1u << 3;  // atm6124: P
  };
  struct Case {
    DSUSBDriversType box;
    KivraType kind;
    NerevoSimAutoGearBoxStatus lever;
  };
  // The lever stands at P in all four cases. With the marker the first three read D, and the Vessa
  // automatic box alone keeps P.
  for (Case c : {Case{_atm6124, _Kivra_Pryn_TRW, nerevo_GEAR_D}, Case{_Kivra, _Kivra_Pryn_TRW, nerevo_GEAR_D},
                 Case{_Kivra, _Kivra_Vessa_Manual, nerevo_GEAR_D}, Case{_Kivra, _Kivra_Vessa_Auto, nerevo_GEAR_P}}) {
    rig->SetCurrentDSType(standardDS);
    rig->SetCurrentUSBDriversType(c.box);
    rig->SetCurrentKivraType(c.kind);
    Publish(parked);
    Step();
    EXPECT_EQ(rig->GetAutoGearBoxStatus(), c.lever) << c.box << " " << c.kind;
  }
}

// ------------------------------------------------------------ a cabin

TEST_F(NerevoSimulationTest, AWheelThatStartsMakesTheControllerSteerActively) {
  // Removes the unopened thread object of the fixture, so that InitialiseHardware starts a real
  // one.
  Owned<TInputOutputThread> unopened(InputOutputThread);
  InputOutputThread = nullptr;
  unopened.reset();
  TSerialDataControl kivra;
  TTrwWheelControl trw;
  // The box has to sit on a port that the machine's port map lists, so both lines name COM4.
  RegisterComPorts({"COM4"});
  kivra.SetBoxPort("COM4");
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  // The answer is queued in advance, because the message appears inside InitialiseHardware and
  // nobody is there to close it.
  responder.ExpectMessage(HelmdeckText(TEXT_STEERING_WHEEL_INITIALISED), mrOk);
  Kivra(_Kivra_Pryn_TRW);
  // The starting point: passive by kind, so the active steering seen later comes from the wheel
  // having started.
  ASSERT_EQ(rig->GetCurrentSteeringType(), _PassiveSteering);
  std::vector<bool> connections;
  rig->OnConnectionChange = [&](TObject*, bool connected) { connections.push_back(connected); };
  ASSERT_TRUE(rig->InitialiseHardware());
  EXPECT_EQ(rig->GetCurrentSteeringType(), _ActiveSteering);
  ASSERT_TRUE(InputOutputThread && InputOutputThread->IsRunning());
  Step();  // waits for the thread's first cycle
  EXPECT_EQ(connections, std::vector<bool>{true});
  // Stops the thread and clears the global pointer, so TearDown finds nothing left to destroy.
  rig->ReleaseHardware();
  EXPECT_EQ(InputOutputThread, nullptr);
  EXPECT_FALSE(rig->GetInputMembers().hardConnected);
  responder.CheckAllAnswered();
}

// ------------------------------------------------------------ the platform cabin

TEST(NerevoSimulationPlatform, TheCabinsInputsArriveCalibratedThroughTheLink) {
  TZqTestHost host;
  TNerevoCabinSim cabin("127.0.0.2");
  COMMUNICATION_PORT = cabin.GetPort();
  SERVERIP = "127.0.0.2";
  LISTEN_IP = "127.0.0.1";
  auto link = Create<NerevoNetworkManagerClass>();
  // The controller reaches the platform through this global, so it is set before the controller is
  // created.
  TheNerevoNetworkManager = link.get();
  {
    auto rig = Create<TZqNerevoSimulation>();
    ASSERT_EQ(rig->GetCurrentDSType(), motionPlatform);  // what a fresh store gives
    std::vector<std::string> events;
    rig->OnConnectionChange = [&](TObject*, bool on) { events.push_back(on ? "connected" : "disconnected"); };
    rig->OnPedalChange = [&](TObject*, double a, double b) {
      events.push_back("pedals " + std::to_string(static_cast<int>(a)) + " " + std::to_string(static_cast<int>(b)));
    };
    rig->OnButtonDown = [&](TObject*, NerevoSimButtonType b) { events.push_back("down " + std::to_string(b)); };
    rig->OnKeyChange = [&](TObject*, NerevoSimKeyStateType k) { events.push_back("key " + std::to_string(k)); };
    ASSERT_TRUE(rig->InitialiseHardware());
    TCabinSimInputs inputs;
    inputs.steerAngle = 270;
    inputs.accel = 128;
    inputs.brake = 64;
    inputs.gear = nerevo_GEAR_R;
    inputs.digital = (1u << 15) | (1u << 14) | (1u << 10) | (1u << 3);  // key ON, panel light, wipers LO
    inputs.buttons = 0b101;                                             // UP and OK
    cabin.SetInputs(inputs);
    // Waits for the link to hold the new state, so that the single step below finds it.
    ASSERT_TRUE(WaitUntil([&] { return link->GetCabinInput().AccelInput == 128; }));
    rig->OnNerevoSimulation(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "pedals 128 64", "key 2", "down 1", "down 3"}));
    // The pedals run from 0 to 256: 128 gives 0.5 and 64 gives 0.25. The steering is 270 / 540 =
    // 0.5.
    EXPECT_EQ(rig->GetAcceleration(), 0.5);
    EXPECT_EQ(rig->GetBrake(), 0.25);
    EXPECT_EQ(rig->GetSteering(), 0.5);
    EXPECT_EQ(rig->GetAutoGearBoxStatus(), nerevo_GEAR_R);
    EXPECT_EQ(rig->GetLightStatus(), LightBit(nerevo_LIGHT_PANEL));
    EXPECT_EQ(rig->GetWipersStatus(), wiper_LO);
    // The platform cabin sends no clutch value, and the reading is 1.
    EXPECT_EQ(rig->GetClutch(), 1);
    rig->ReleaseHardware();
  }
  // Cleared before the link is destroyed, so that the global does not point at a dead object.
  TheNerevoNetworkManager = nullptr;
  link.reset();
  LISTEN_IP = "0.0.0.0";
  SERVERIP = "127.0.0.1";
  COMMUNICATION_PORT = 1234;
}

}  // namespace
