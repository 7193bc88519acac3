// The plug-in object with the Halvar rig chosen (the kind is never offered,
// so the tests choose it): projects connect and time the rig, the pedal
// handler's speed limiter, and the feed of the host physics into the rig.
#include <string>

#include "ContecTestSupport.h"
#include "HalvarTestSupport.h"
#include "HelmdeckCabinMenus.h"
#include "HelmdeckMain.h"
#include "Vcl/Dialogs.h"
#include "TerravoxHost.h"
#include "Vcl/HostClock.h"
#include "Vcl/Timers.h"
#include "Windows/WinSvc.h"

namespace {

class HelmdeckHalvarTest : public HalvarRigTest {
 protected:
  TZqTempFolder hostFolder;
  std::unique_ptr<TContecStandIns> sims;

  void SetUp() override {
    HalvarRigTest::SetUp();
    SetHostFolder(hostFolder.Path().string());
    ZqSetServices({});
    sims = std::make_unique<TContecStandIns>();
  }
  void TearDown() override {
    Helmdeck::UnloadPlugin();
    sims.reset();
    HALVARDS_USE_SPEED_LIMITER = false;
    HALVARDS_LIMIT_SPEED = 60;
    HalvarRigTest::TearDown();
    SetHostFolder("");
  }
  TZqHelmdeck& LoadWithHalvar() {
    Helmdeck::LoadPlugin();
    TZqHelmdeck& helmdeck = *ZqMust(ZqHelmdeck.get());
    helmdeck.SetCurrentDSType(halvar_XPSimulator);
    return helmdeck;
  }
  TZqHostCar& Drive(double speed) {
    if (!host->GetProject()) host->NewProject("Drive");
    TZqHostCar* car = ZqMust(host->Scene().AddCar("Ego", 20, speed, 1));
    host->Scene().SetDrivenCar(car);
    return *car;
  }
  IZqMainDriver& Driver() { return *ZqMust(host->GetMainForm()->GetMainDriver()); }
};

TEST_F(HelmdeckHalvarTest, ANewProjectConnectsTheRigAndStartsItsTimersClosingItStopsAll) {
  TZqHelmdeck& helmdeck = LoadWithHalvar();
  TZqHalvarSimulation& rig = *ZqMust(helmdeck.GetHalvarSimulation());
  ASSERT_NE(helmdeck.GetHalvarSimTimer(), nullptr);
  EXPECT_FALSE(helmdeck.GetHalvarSimTimer()->GetEnabled());
  host->NewProject("Halvar");
  EXPECT_TRUE(rig.SteeringControler().portOpened());
  EXPECT_TRUE(rig.MortionControler().portOpened());
  EXPECT_TRUE(rig.dsIOManager().Opened());
  EXPECT_TRUE(helmdeck.GetHalvarSimTimer()->GetEnabled());
  EXPECT_TRUE(helmdeck.GetHalvarHardwareTimer()->GetEnabled());
  // The cockpit timer runs the cycle (a held Set button lights its lamp),
  // the hardware timer polls the steering.
  steeringUnit.ClearCommands();
  sims->SetInput(0, 2, true);
  VclAdvanceClock(0.02);
  EXPECT_EQ(sims->OutputByte(1) & (1 << 2), 1 << 2);
  EXPECT_TRUE(steeringUnit.WaitForCommand("DG", 2000));
  EXPECT_FALSE(helmdeck.GetSeatBeltFasten());
  // A drive begun unbelted shows the warning and keeps the platform out
  // of driving; fastened, the next frame takes the warning away.
  TZqHostCar& car = Drive(0);
  EXPECT_TRUE(helmdeck.GetWarningImageDisplayed());
  EXPECT_NE(rig.GetDSM_Mode(), dsDriving);
  sims->SetInput(0, 0, true);
  VclAdvanceClock(0.02);
  EXPECT_TRUE(helmdeck.GetSeatBeltFasten());
  helmdeck.ManageDriver(&Driver());
  EXPECT_FALSE(helmdeck.GetWarningImageDisplayed());
  EXPECT_TRUE(car.GetSeatBelt());
  host->Scene().SetDrivenCar(nullptr);

  host->CloseProject();
  EXPECT_FALSE(helmdeck.GetHalvarSimTimer()->GetEnabled());
  EXPECT_FALSE(helmdeck.GetHalvarHardwareTimer()->GetEnabled());
  EXPECT_EQ(rig.SteeringControler().currentMode(), dsStandby);
  EXPECT_FALSE(rig.IsDSConnecting());
  EXPECT_FALSE(sims->AnalogOpen());
  EXPECT_EQ(sims->OutputByte(1), 0);  // DS_Stop switched the lamps off first
}

TEST_F(HelmdeckHalvarTest, TheSpeedLimiterHoldsTheThrottleAboveTheLimitSpeed) {
  globalEnvironment->WriteBoolTo("Helmdeck", "HalvarDS\\COM_MOTION", "UseSpeedLimiter", true);
  globalEnvironment->WriteIntegerTo("Helmdeck", "HalvarDS\\COM_MOTION", "Limit_Speed", 300000);
  ReadHalvarDSPlatformProperties();
  ASSERT_TRUE(HALVARDS_USE_SPEED_LIMITER);
  ASSERT_EQ(HALVARDS_LIMIT_SPEED, 30);
  host->NewProject("Limit");  // before the kind is chosen: the rig stays unconnected
  TZqHelmdeck& helmdeck = LoadWithHalvar();
  helmdeck.GetHalvarSimulation();
  TZqHostCar& car = Drive(40 / 3.6);
  helmdeck.ZqHalvarSimulation1PedalChange(0.8, 0.5);
  EXPECT_EQ(Driver().GetThrottle(), 0);
  EXPECT_DOUBLE_EQ(Driver().GetBrake(), 0.5);
  car.SetSpeedMS(20 / 3.6);
  helmdeck.ZqHalvarSimulation1PedalChange(0.8, 0);
  EXPECT_DOUBLE_EQ(Driver().GetThrottle(), 0.8);
  // The steering, shaped by the unit's responsiveness.
  helmdeck.GetHalvarSimulation()->SteeringControler().SetResponsiveness(2);
  helmdeck.ZqHalvarSimulation1SteeringMove(-0.5);
  EXPECT_DOUBLE_EQ(Driver().GetSteering(), -0.25);
  // Paused: the pedals are left alone.
  helmdeck.SetInPause(true);
  helmdeck.ZqHalvarSimulation1PedalChange(0.1, 0.9);
  EXPECT_DOUBLE_EQ(Driver().GetThrottle(), 0.8);
}

TEST_F(HelmdeckHalvarTest, TheHostPhysicsFeedsTheRigsMotionSpeedAndEngineSpeed) {
  host->NewProject("Feed");  // before the kind is chosen: the rig stays unconnected
  TZqHelmdeck& helmdeck = LoadWithHalvar();
  TZqHalvarSimulation& rig = *helmdeck.GetHalvarSimulation();
  TZqHostCar& car = Drive(0);
  EXPECT_EQ(rig.GetDSM_Mode(), dsDriving);  // no steering unit, so no belt interlock
  TerravoxPhysicsModelClass& hook = *ZqMust(helmdeck.GetTerravoxPhysicsModel());
  car.SetSpeedMS(-5);  // backwards, 18 km/h
  car.SetRPM(12000);
  hook.AfterDoPhysics(&car, 0.01);
  EXPECT_EQ(rig.dsIOManager().DSP_SpeedMeter(), 18);
  EXPECT_EQ(rig.dsIOManager().DSP_TachoMeter(), 9000);
  EXPECT_EQ(rig.MortionControler().GetMotionParam().speedinkm, 0);
  car.SetSpeedMS(100);
  car.SetRPM(2500);
  car.SetPitch(0.1f);
  car.SetRoll(0.2f);
  hook.AfterDoPhysics(&car, 0.01);
  EXPECT_EQ(rig.dsIOManager().DSP_SpeedMeter(), 200);
  EXPECT_EQ(rig.dsIOManager().DSP_TachoMeter(), 2500);
  const TMotionParamStructureType& motion = rig.MortionControler().GetMotionParam();
  EXPECT_DOUBLE_EQ(motion.speedinkm, 360);
  EXPECT_FLOAT_EQ(static_cast<float>(motion.pitchAngle), 0.1f);
  EXPECT_FLOAT_EQ(static_cast<float>(motion.rollAngle), -0.2f);
  // Each frame the driving step sends the car's own values again.
  car.SetSpeedMS(10);
  helmdeck.ManageDriver(&Driver());
  EXPECT_EQ(rig.dsIOManager().DSP_SpeedMeter(), 36);
  // Stopping the drive sends the platform down and releases the belt.
  helmdeck.StopDriving(true);
  EXPECT_EQ(rig.FSeatbeltLockOrder, sloRelease);
  EXPECT_EQ(rig.GetDSM_Mode(), dsStandby);
  EXPECT_EQ(rig.dsIOManager().DSP_SpeedMeter(), 0);
}

TEST_F(HelmdeckHalvarTest, TheRigIsOnlyAskedForUnderTheHalvarKind) {
  Helmdeck::LoadPlugin();
  TZqHelmdeck& helmdeck = *ZqMust(ZqHelmdeck.get());
  try {
    helmdeck.GetHalvarSimulation();
    FAIL() << "the Halvar rig was handed out under another kind";
  } catch (const EZqAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Please call the halvarsimulation when currentDSType is halvar_XPSimulator."),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(helmdeck.ExistingHalvarSimulation(), nullptr);
  EXPECT_FALSE(helmdeck.GetSeatBeltFasten());
}

}  // namespace

namespace {

using ScenarioEventPagesHalvar = HelmdeckHalvarTest;

TEST_F(ScenarioEventPagesHalvar, SeatBeltActionsOrderTheLockAndReleaseOfAWholeBlock) {
  TZqHelmdeck& helmdeck = LoadWithHalvar();
  TZqHalvarSimulation& rig = *ZqMust(helmdeck.GetHalvarSimulation());
  struct Case {
    std::vector<uint8_t> block;
    SeatbeltLockOrderType order;
  };
  // Each from no order: other statuses and short blocks leave it.
  for (const Case& c : {Case{{1, 0, 0, 0}, sloLock}, Case{{2, 0, 0, 0}, sloRelease}, Case{{3, 0, 0, 0}, sloNone},
                        Case{{1, 0, 0}, sloNone}, Case{{1, 0, 0, 0, 0}, sloLock}}) {
    rig.FSeatbeltLockOrder = sloNone;
    RaiseEvent<ZqEvent::EventProcedureStart>(&host.Host(), std::string(SEATBELT_PROCEDURE_NAME),
                                             static_cast<const void*>(c.block.data()), static_cast<int>(c.block.size()));
    EXPECT_EQ(rig.FSeatbeltLockOrder, c.order) << c.block.size() << " " << int(c.block[0]);
  }
}

}  // namespace

namespace {

using CabinMenusHalvar = HelmdeckHalvarTest;

// Presses the Halvar buttons in a menu as the rig reports them.
class THalvarPresses : public IZqDialogResponder {
 public:
  explicit THalvarPresses(TZqHalvarSimulation& rig) : p_rig(rig) {}
  void Answer(TZqDialog& dialog) override {
    seen.push_back(dialog.Form->GetName());
    // The menu's timer runs the rig, the plug-in's rests.
    timersWhileOpen.push_back({ZqHelmdeck->GetHalvarSimTimer()->GetEnabled(),
                               ZqMust(dynamic_cast<TCabinMenuForm*>(dialog.Form))->GetHalvarSimTimer()->GetEnabled()});
    for (HalvarDSButtonType button : presses) p_rig.OnButtonUp(button);
    if (dialog.Form->GetModalResult() == mrNone) dialog.Form->SetModalResult(mrCancel);
  }
  std::vector<HalvarDSButtonType> presses;
  std::vector<std::string> seen;
  std::vector<std::pair<bool, bool>> timersWhileOpen;

 private:
  TZqHalvarSimulation& p_rig;
};

TEST_F(CabinMenusHalvar, AMenuTakesTheHalvarButtonsAndGivesThemBack) {
  TZqHelmdeck& helmdeck = LoadWithHalvar();
  TZqHalvarSimulation& rig = *ZqMust(helmdeck.GetHalvarSimulation());
  host->NewProject("Halvar");
  ASSERT_TRUE(helmdeck.GetHalvarSimTimer()->GetEnabled());
  THalvarPresses presses(rig);
  TDialogResponderScope scope(&presses);
  presses.presses = {_halvarDS_RightButton, _halvarDS_StopButton, _halvarDS_SetButton};
  FormPauseMenu = Create<TFormPauseMenu>(nullptr).release();
  FormPauseMenu->ShowModal();
  EXPECT_EQ(FormPauseMenu->selection, _pmrRestart);
  EXPECT_EQ(presses.timersWhileOpen, (std::vector<std::pair<bool, bool>>{{false, true}}));
  EXPECT_TRUE(helmdeck.GetHalvarSimTimer()->GetEnabled());
  EXPECT_FALSE(FormPauseMenu->GetHalvarSimTimer()->GetEnabled());
  FreeCabinMenu(FormPauseMenu);
  // The Set button is the plug-in's again: before a run it opens the kinds.
  presses.presses.clear();
  rig.OnButtonUp(_halvarDS_SetButton);
  EXPECT_EQ(presses.seen, (std::vector<std::string>{"FormPauseMenu", "FormSimSelect"}));
}

}  // namespace
