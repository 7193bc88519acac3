// The options dialog's Halvar pages against the simulated serial units and
// the CONTEC stand-ins (the kind is never offered, so the tests choose it):
// the cockpit shown live, belt orders, meter adjustment, the settings
// fields, the platform limits and the steering calibration.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ContecTestSupport.h"
#include "DSOptions.h"
#include "HalvarTestSupport.h"
#include "HelmdeckMain.h"
#include "HelmdeckResIDs.h"
#include "Vcl/HostClock.h"
#include "Windows/WinSvc.h"
#include "ZqCore/ZqStrings.h"

namespace {

class HalvarPages : public HalvarRigTest {
 protected:
  TZqTempFolder hostFolder;
  std::unique_ptr<TContecStandIns> sims;
  Owned<TDSOptionsForm> dialog;
  // The platform globals the dialog commits on OK, put back afterwards.
  bool keptDefaults = false, keptLimiter = false;
  double keptSpeed = 0;
  std::array<double, 12> keptLimits{};

  void SetUp() override {
    HalvarRigTest::SetUp();
    SetHostFolder(hostFolder.Path().string());
    ZqSetServices({});
    sims = std::make_unique<TContecStandIns>();
    // The process reads the platform limits when it makes its first
    // platform: made here, so that a test's own limits stay.
    Create<HalvarSimMortionControlClass>().reset();
    // The values are kept only now, after the first platform has read them, so that TearDown
    // restores the limits really in force.
    keptDefaults = HALVARDS_USE_PLATFORM_DEFAULT, keptLimiter = HALVARDS_USE_SPEED_LIMITER;
    keptSpeed = HALVARDS_LIMIT_SPEED;
    for (size_t i = 0; i < keptLimits.size(); ++i) keptLimits[i] = *Limit(i);
    Helmdeck::LoadPlugin();
    // The plug-in object exists only once LoadPlugin has run, so the kind is chosen after it and
    // before a test makes the dialog.
    ZqMust(ZqHelmdeck.get())->SetCurrentDSType(halvar_XPSimulator);
  }
  void TearDown() override {
    dialog.reset();
    Helmdeck::UnloadPlugin();
    sims.reset();
    HALVARDS_USE_PLATFORM_DEFAULT = keptDefaults, HALVARDS_USE_SPEED_LIMITER = keptLimiter;
    HALVARDS_LIMIT_SPEED = keptSpeed;
    for (size_t i = 0; i < keptLimits.size(); ++i) *Limit(i) = keptLimits[i];
    HalvarRigTest::TearDown();
    SetHostFolder("");
  }
  // The limit globals in the order of the dialog's working copies.
  static double* Limit(size_t i) {
    // The index must be below 12. The tests rely on this order when they look into the working
    // copies: 1 is the roll acceleration, 9 the smallest roll, 10 the largest pitch and 11 the
    // smallest pitch. A pointer is returned so that the same table serves for saving and for
    // restoring.
    double* const limits[12] = {&HALVARDS_Max_Heave_Acc, &HALVARDS_Max_Roll_Acc, &HALVARDS_Max_Pitch_Acc,
                                &HALVARDS_Max_Heave_Vel, &HALVARDS_Max_Roll_Vel,  &HALVARDS_Max_Pitch_Vel,
                                &HALVARDS_Max_Heave,     &HALVARDS_Min_Heave,     &HALVARDS_Max_Roll,
                                &HALVARDS_Min_Roll,      &HALVARDS_Max_Pitch,     &HALVARDS_Min_Pitch};
    return limits[i];
  }
  // The dialog shown (not modally), as the options command makes it.
  TDSOptionsForm& Open() {
    dialog = Create<TDSOptionsForm>(nullptr, *ZqHelmdeck);
    dialog->Show();
    return *dialog;
  }
  TZqHalvarSimulation& Halvar() { return *dialog->GetZqHalvarSimulation(); }
  // The controller's cockpit and steering port open, without bringing the
  // steering unit into operation.
  static void OpenCockpit(TZqHalvarSimulation& halvar) {
    halvar.dsIOManager().DS_IO_Open();
    ASSERT_TRUE(halvar.dsIOManager().Opened());
    HalvarSimSteeringControlClass& steering = halvar.SteeringControler();
    // This makes the port but sends no initialisation commands. The port is then looked up by its
    // name, set to 38400 baud and opened by hand.
    steering.CreateAndInitialiseRS232C();
    std::shared_ptr<Trs232c> port;
    ASSERT_TRUE(RS232CControlClass::GetRS232C("COM6", port));
    port->bps = 38400;
    ASSERT_TRUE(port->rsopen());
  }
  // The dialog's controller as a rig connected with its platform leaves it
  // (the ports here lead nowhere, so connecting is quick).
  void ConnectedWithPlatform() {
    // A second controller goes through the connection, so the dialog's own never touches the
    // ports. What the attempt leaves behind, above all the mark that the platform is in use, is
    // handed over by Assign, and FormShow makes the dialog look at it again.
    Owned<TZqHalvarSimulation> rig = Create<TZqHalvarSimulation>();
    rig->SetDSS_PortName("COM98");
    rig->SetDSM_PortName("COM99");
    // The expectations follow the order in which DSConnect raises the messages: the platform on
    // COM99 first, then the steering on COM98.
    dialogs.ExpectMessage("( COM99 )", mrOk).ExpectMessage("( COM98 )", mrOk);
    rig->DSConnect(true);
    rig->DSDisConnect();
    ASSERT_TRUE(rig->UseMortionPlatform());
    Halvar().Assign(*rig);
    dialog->FormShow();
  }
  void Tick(int times = 1) {
    // One step equals the 10 ms interval of halvarSimTimer, so each tick gives the controller one
    // step.
    for (int i = 0; i < times; ++i) VclAdvanceClock(0.01);
  }
  void ShowPage(TTabSheet* page) { dialog->TntPageControlDSOptions->SetActivePage(page); }
  std::vector<double> LimitFields() const {
    std::vector<double> values;
    // Pitch comes first, then roll, each as largest, smallest, velocity and acceleration.
    // DEFAULT_LIMITS and the lists in the tests use the same order, which differs from that of
    // Limit(). Heave has no place in this list.
    for (TZqFloatSpinEdit* field : {dialog->SpinEditHalvarDSMaxPitch, dialog->SpinEditHalvarDSMinPitch,
                                    dialog->SpinEditHalvarDSMaxPitchVel, dialog->SpinEditHalvarDSMaxPitchAccel,
                                    dialog->SpinEditHalvarDSMaxRoll, dialog->SpinEditHalvarDSMinRoll,
                                    dialog->SpinEditHalvarDSMaxRollVel, dialog->SpinEditHalvarDSMaxRollAccel})
      values.push_back(field->GetValue());
    return values;
  }
  std::string Setting(const std::string& sub, const std::string& key) {
    // The fallback text tells a setting that was never written from one stored as "0".
    return globalEnvironment->ReadStringFrom("Helmdeck", sub, key, "(none)");
  }
};

// In the order of LimitFields: pitch from -6 to 6 and roll from -9 to 9, each with 30 for velocity
// and for acceleration.
const std::vector<double> DEFAULT_LIMITS{6, -6, 30, 30, 9, -9, 30, 30};

// ------------------------------------------------------------ the cockpit live

TEST_F(HalvarPages, ButtonsAndSeatBeltTickAndUntickAsTheStandInsChange) {
  Open();
  OpenCockpit(Halvar());
  EXPECT_TRUE(dialog->halvarSimTimer->GetEnabled());
  ShowPage(dialog->TabSheetHalvarDSSettings);
  EXPECT_EQ(dialog->GroupBoxHalvarDSButtons->GetCaption(), "Buttons (read only)");
  // The cockpit's input bits: Start 2, Cancel 3, Left 4, Right 5, Stop 6.
  const std::pair<int, TCheckBox*> buttons[] = {{2, dialog->CheckBoxStart}, {3, dialog->CheckBoxCancel},
                                                {4, dialog->CheckBoxLeft},  {5, dialog->CheckBoxRight},
                                                {6, dialog->CheckBoxStop}};
  for (const auto& [bit, box] : buttons) {
    EXPECT_FALSE(box->GetEnabled()) << box->GetCaption();
    sims->SetInput(0, bit, true);
    Tick();
    EXPECT_TRUE(box->GetChecked()) << box->GetCaption();
    // The other four boxes must stay clear, which would expose two buttons mapped to the same bit.
    for (const auto& [other, otherBox] : buttons)
      if (other != bit) {
        EXPECT_FALSE(otherBox->GetChecked()) << otherBox->GetCaption();
      }
    sims->SetInput(0, bit, false);
    Tick();
    EXPECT_FALSE(box->GetChecked()) << box->GetCaption();
  }
  EXPECT_EQ(dialog->CheckBoxHalvarDSSeatbelt->GetCaption(), "Seat Belt");
  sims->SetInput(0, 0, true);
  Tick();
  EXPECT_TRUE(dialog->CheckBoxHalvarDSSeatbelt->GetChecked());
  sims->SetInput(0, 0, false);
  Tick();
  EXPECT_FALSE(dialog->CheckBoxHalvarDSSeatbelt->GetChecked());
}

TEST_F(HalvarPages, TheDialogsControllerRunsOnItsTwoTimersUntilTheKindChanges) {
  Open();
  ASSERT_NE(dialog->ExistingHalvarSimulation(), nullptr);
  EXPECT_EQ(dialog->halvarSimTimer->GetInterval(), 10u);
  EXPECT_EQ(dialog->HalvarHardwareTimer->GetInterval(), 16u);
  OpenCockpit(Halvar());
  // Clearing the record makes sure that the "DG" awaited below comes from the hardware timer's
  // poll and not from something sent earlier.
  steeringUnit.ClearCommands();
  sims->SetInput(0, 2, true);
  // 16 ms is enough for both timers to fire: the 10 ms one reads the button, and the 16 ms one
  // polls the steering.
  VclAdvanceClock(0.016);
  EXPECT_TRUE(dialog->CheckBoxStart->GetChecked());
  EXPECT_TRUE(steeringUnit.WaitForCommand("DG", 2000));
  EXPECT_TRUE(dialog->HalvarHardwareTimer->GetEnabled());
  // Choosing another kind drops the Halvar controller. Both timers must stop with it, since they
  // have nothing left to run.
  dialog->ComboBoxSimulatorType->SelectItem("USB Game controller");
  EXPECT_EQ(dialog->ExistingHalvarSimulation(), nullptr);
  EXPECT_FALSE(dialog->halvarSimTimer->GetEnabled());
  EXPECT_FALSE(dialog->HalvarHardwareTimer->GetEnabled());
}

TEST_F(HalvarPages, LockAndReleasePulseTheSolenoidOutputs) {
  Open();
  OpenCockpit(Halvar());
  ShowPage(dialog->TabSheetHalvarDSSettings);
  // The lock (roll-up) solenoid on bit 2 of the analog board, the release on bit 3.
  const std::pair<TButton*, int> orders[] = {{dialog->ButtonHalvarSeatbeltLock, 2},
                                             {dialog->ButtonHalvarSeatbeltRelease, 3}};
  for (const auto& [button, bit] : orders) {
    button->Click();
    EXPECT_EQ(sims->OutputBit(bit), 0) << "driven only by the next step";
    Tick();
    EXPECT_EQ(sims->OutputBit(bit), 1) << button->GetCaption();
    // 5 - bit names the other solenoid: 2 gives 3 and 3 gives 2. The two outputs must not be
    // driven together.
    EXPECT_EQ(sims->OutputBit(5 - bit), 0);
    // With the tick above this makes 22 steps, or 0.22 s, by which time the pulse has to be over
    // and the order cleared.
    Tick(21);
    EXPECT_EQ(sims->OutputBit(bit), 0) << button->GetCaption();
    EXPECT_EQ(Halvar().FSeatbeltLockOrder, sloNone);
  }
  EXPECT_EQ(dialog->ButtonHalvarSeatbeltLock->GetCaption(), "Lock");
  EXPECT_EQ(dialog->ButtonHalvarSeatbeltRelease->GetCaption(), "Release");
}

TEST_F(HalvarPages, TheSteeringShowsItsAngleOnTheCabinPage) {
  Open();
  OpenCockpit(Halvar());
  Halvar().SetMaxSteeringAngle(540);
  HalvarSimSteeringControlClass& steering = Halvar().SteeringControler();
  // The count lies 1000 away from the stored centre, so the angle is certain not to be 0.
  const int count = steering.GetCenterValue() - 1000;
  steeringUnit.SetSteeringCount(count);
  // A poll reads the reply that came to the one before.
  for (int poll = 0; poll < 3 && steering.GetCH2Value() != count; ++poll) {
    // The first advance lets the hardware timer send a poll, WaitForInput holds until the reply
    // lies in the port, and the second advance reads it. Three rounds are the limit, so that a
    // missing reply fails the check below and does not hang the test.
    VclAdvanceClock(0.016);
    WaitForInput("COM6");
    VclAdvanceClock(0.016);
  }
  ASSERT_EQ(steering.GetCH2Value(), count);
  const double position = HalvarSteeringOfCount(count, steering.GetCenterValue(), steering.GetR360Value(),
                                                steering.GetL360Value());
  // The angle is first rounded to hundredths, and the whole degrees are rounded from that value. A
  // position of 0.1234 gives 66.636, shown as 66.64 in the text field and as 67 in the spin field.
  const double angle = std::round(position * 540 * 100) / 100;
  EXPECT_NE(angle, 0);
  EXPECT_EQ(dialog->SpinEditSteeringValue->GetValue(), std::round(angle));
  EXPECT_EQ(dialog->EditSteeringAngle->GetText(), FloatToStr(angle) + "°");
  EXPECT_TRUE(dialog->HalvarHardwareTimer->GetEnabled());
}

// ------------------------------------------------------------ meters

TEST_F(HalvarPages, MeterFieldsActOnlyWithTheirRadioAndApplyStoresBothVoltages) {
  Open();
  OpenCockpit(Halvar());
  ShowPage(dialog->TabSheetHalvarDSSettings);
  THalvarDSAnalogIOClass& analog = Halvar().dsIOManager().Analog();
  struct TMeter {
    const char* name;
    std::array<TRadioButton*, 3> radios;
    std::array<TZqFloatSpinEdit*, 3> fields;
    TButton* apply;
    int channel;
    // These point at the calibration in the controller itself, so reading through them always
    // shows what is stored at that moment.
    float *low, *high;
    double test;             // a test value
    double atDefaults;       // its volts through the stored calibration
    double low2, high2;      // a new calibration
    double afterApply;       // the test value's volts through it
  };
  // The expected volts lie on the straight line through the two calibration points. For speed, 55
  // is 45 above 10, so the stored pair gives 0.4 + 45 x 2.1 / 90 = 1.45 V and the new one 0.8 + 45
  // x 2.2 / 90 = 1.9 V. The tacho at 3000 goes from 2.65 V to 3.0 V.
  const TMeter meters[] = {
      {"speed",
       {dialog->RadioButtonHalvarDSSpeedAt10, dialog->RadioButtonHalvarDSSpeedAt100, dialog->RadioButtonHalvarDSSpeedTest},
       {dialog->RealSpinHalvarDSSpeedAt10, dialog->RealSpinHalvarDSSpeedAt100, dialog->RealSpinHalvarDSSpeedTest},
       dialog->ButtonHalvarDSSetSpeedParam1, 1, &analog.AoVoltAt10km_h, &analog.AoVoltAt100km_h,
       55, 0.4 + 45 * 2.1 / 90, 0.8, 3.0, 0.8 + 45 * 2.2 / 90},
      {"tacho",
       {dialog->RadioButtonHalvarDSTachoAt1000, dialog->RadioButtonHalvarDSTachoAt5000, dialog->RadioButtonHalvarDSTachoTest},
       {dialog->RealSpinHalvarDSTachoAt1000, dialog->RealSpinHalvarDSTachoAt5000, dialog->RealSpinHalvarDSTachoTest},
       dialog->ButtonHalvarDSSetTachoParam, 0, &analog.AoVoltAt1Krpm, &analog.AoVoltAt5Krpm,
       3000, 0.5 + 2000 * 4.3 / 4000, 1.0, 5.0, 1.0 + 2000 * 4.0 / 4000},
  };
  for (const TMeter& m : meters) {
    SCOPED_TRACE(m.name);
    // At start "Test" is selected: only its field is usable.
    const float storedHigh = *m.high;
    EXPECT_FLOAT_EQ(static_cast<float>(m.fields[0]->GetValue()), *m.low);
    EXPECT_FLOAT_EQ(static_cast<float>(m.fields[1]->GetValue()), storedHigh);
    EXPECT_FALSE(m.fields[0]->GetEnabled());
    EXPECT_FALSE(m.fields[1]->GetEnabled());
    EXPECT_TRUE(m.fields[2]->GetEnabled());
    m.fields[2]->SetTextAsUser(FloatToStr(m.test));
    Tick();
    EXPECT_NEAR(sims->OutputVolts(m.channel), m.atDefaults, 1e-4);

    // A calibration point's volts go straight to the meter.
    m.radios[0]->Click();
    EXPECT_TRUE(m.fields[0]->GetEnabled());
    EXPECT_FALSE(m.fields[2]->GetEnabled());
    m.fields[0]->SetTextAsUser(FloatToStr(m.low2));
    // No tick comes before this check: with its radio selected, the field drives the output as
    // soon as it is edited.
    EXPECT_NEAR(sims->OutputVolts(m.channel), m.low2, 1e-6);
    // The other point's field, its radio not selected, leaves the meter alone.
    m.fields[1]->SetValue(m.high2);
    Tick();
    EXPECT_NEAR(sims->OutputVolts(m.channel), m.low2, 1e-6);
    EXPECT_EQ(*m.high, storedHigh) << "stored only by Apply";

    // Back to "Test": the test value through the calibration still stored.
    m.radios[2]->Click();
    Tick();
    // Both fields already hold new volts, yet the output returns to the old line, because the test
    // value goes through the stored calibration and not through the fields.
    EXPECT_NEAR(sims->OutputVolts(m.channel), m.atDefaults, 1e-4);
    // Apply stores both points and shows the test value through them.
    m.apply->Click();
    EXPECT_FLOAT_EQ(*m.low, static_cast<float>(m.low2));
    EXPECT_FLOAT_EQ(*m.high, static_cast<float>(m.high2));
    Tick();
    EXPECT_NEAR(sims->OutputVolts(m.channel), m.afterApply, 1e-4);
  }
  // Shown again, each page's fields are usable exactly with their radio.
  dialog->RealSpinHalvarDSSpeedAt100->SetEnabled(true);
  ShowPage(dialog->TntTabSheetSettings);
  ShowPage(dialog->TabSheetHalvarDSSettings);
  EXPECT_FALSE(dialog->RealSpinHalvarDSSpeedAt100->GetEnabled());
  EXPECT_EQ(dialog->ButtonHalvarDSSetSpeedParam1->GetCaption(), "Apply");
}

// ------------------------------------------------------------ settings fields

TEST_F(HalvarPages, FillingThePageWritesNothingBackTheFieldsWriteAllFiveAndBothPorts) {
  // The dialog is made but not yet shown, so the controller can be given its odd values before the
  // fields are filled from it.
  dialog = Create<TDSOptionsForm>(nullptr, *ZqHelmdeck);
  TZqHalvarSimulation& halvar = Halvar();
  // Values the fields cannot hold: a write-back would change them.
  halvar.SteeringControler().SetTrq(150);
  halvar.MortionControler().SetMoveSpeed(120);
  halvar.MortionControler().SetTrq(130);
  halvar.MortionControler().SetAccelMagnification(0.005);
  halvar.SetDSS_PortName("COM8");
  halvar.SetDSM_PortName("COM9");
  halvar.dsIOManager().SetAnalogDeviceName("AIO007");
  dialog->Show();
  EXPECT_EQ(dialog->EditPortNameSteer->GetText(), "COM8");
  EXPECT_EQ(dialog->EditPortNameMotion->GetText(), "COM9");
  EXPECT_EQ(dialog->SpinEditSteerTorque->GetValue(), 100);
  EXPECT_EQ(dialog->EditAnaDevName->GetText(), "AIO007");
  EXPECT_EQ(dialog->EditDigiDevName->GetText(), "DIO000");
  // The torque field shows 100, the top of its range, while the controller still holds 150.
  // Filling the page must not count as an edit.
  EXPECT_EQ(halvar.SteeringControler().GetTrq(), 150);
  EXPECT_EQ(halvar.MortionControler().moveSpeed(), 120);
  EXPECT_EQ(halvar.MortionControler().GetTrq(), 130);
  EXPECT_EQ(halvar.MortionControler().accelMagnification(), 0.005);
  EXPECT_EQ(halvar.DSM_PortName(), "COM9");

  ShowPage(dialog->TabSheetHalvarDSSettings);
  // A single edit writes all five fields. The torque is rounded from 40.6 to 41, and the fields
  // not touched hand over their clamped values: 120 becomes 100, 130 becomes 100 and 0.005 becomes
  // 0.01.
  dialog->SpinEditSteerTorque->SetTextAsUser("40.6");
  EXPECT_EQ(halvar.SteeringControler().GetTrq(), 41);
  EXPECT_EQ(halvar.MortionControler().moveSpeed(), 100);
  EXPECT_EQ(halvar.MortionControler().GetTrq(), 100);
  EXPECT_EQ(halvar.MortionControler().accelMagnification(), 0.01);
  dialog->SpinEditPostureMagnification->SetTextAsUser("0.35");
  EXPECT_EQ(halvar.MortionControler().postureMagnification(), 0.35);
  dialog->EditPortNameMotion->SetTextAsUser("COM12");
  EXPECT_EQ(halvar.DSM_PortName(), "COM12");
  // Editing one port name writes both, so the steering port must come back unchanged as COM8.
  EXPECT_EQ(halvar.DSS_PortName(), "COM8");
  dialog->EditDigiDevName->SetTextAsUser("DIO003");
  EXPECT_EQ(halvar.dsIOManager().DigitalDeviceName(), "DIO003");
  EXPECT_EQ(dialog->LabelMotionMoveSpeed->GetHint(), "Need Restart");
  EXPECT_EQ(dialog->GroupBoxHalvarIO->GetCaption(), "I/O");
}

// ------------------------------------------------------------ the platform page

TEST_F(HalvarPages, ThePlatformPageIsUsableOnlyAfterTheRigWasConnectedWithItsPlatform) {
  Open();
  EXPECT_TRUE(dialog->LabelMotionPlatformWarning->GetVisible());
  EXPECT_EQ(dialog->LabelMotionPlatformWarning->GetCaption(), "Motion platform Plugin not loaded");
  EXPECT_FALSE(dialog->PageControlPlatformProperties->GetEnabled());
  ConnectedWithPlatform();
  EXPECT_FALSE(dialog->LabelMotionPlatformWarning->GetVisible());
  EXPECT_TRUE(dialog->PageControlPlatformProperties->GetEnabled());
  EXPECT_EQ(dialog->TabSheet3->GetCaption(), "Platform Properties");
  // Without a Halvar controller there is neither page nor warning.
  ZqHelmdeck->SetCurrentDSType(Nerevo_MotionPlatform);
  dialog->ReleaseHalvarSimulation();
  dialog->FormShow();
  EXPECT_FALSE(dialog->LabelMotionPlatformWarning->GetVisible());
  EXPECT_FALSE(dialog->PageControlPlatformProperties->GetEnabled());
}

TEST_F(HalvarPages, UntickingUseDefaultAndAnsweringNoLeavesItTickedWithTheDefaults) {
  // The global has to be set before Open, because the dialog takes its working copies from it.
  HALVARDS_USE_PLATFORM_DEFAULT = true;
  Open();
  ConnectedWithPlatform();
  ShowPage(dialog->TabSheetHalvarDSMotionFilterSettings);
  EXPECT_EQ(LimitFields(), DEFAULT_LIMITS);
  EXPECT_FALSE(dialog->SpinEditHalvarDSMaxRoll->GetEnabled());
  EXPECT_FALSE(dialog->GroupBoxHalvarDSPitch->GetEnabled());
  // The expectation is queued first, since unticking the box raises the question inside Check and
  // waits for the answer there. The handler also looks at the caption and the warning text before
  // it answers No.
  dialogs.Expect(TZqDialogKind::Message, "Do you really want to change the default settings?", [](TZqDialog& box) {
    EXPECT_EQ(box.Caption, "Confirmation Window");
    EXPECT_NE(box.Text.find("Wrong values can reduce the safety"), std::string::npos);
    box.Result = mrNo;
  });
  dialog->CheckHalvarDSPlatformDefaults->Check(false);
  dialogs.CheckAllAnswered();
  EXPECT_TRUE(dialog->CheckHalvarDSPlatformDefaults->GetChecked());
  EXPECT_TRUE(dialog->copy_HALVARDS_USE_PLATFORM_DEFAULT);
  EXPECT_EQ(LimitFields(), DEFAULT_LIMITS);
  EXPECT_FALSE(dialog->SpinEditHalvarDSMinPitch->GetEnabled());

  // Yes: the fields are usable and edit the working copies, which OK stores.
  dialogs.ExpectMessage("Do you really want to change the default settings?", mrYes);
  dialog->CheckHalvarDSPlatformDefaults->Check(false);
  EXPECT_FALSE(dialog->CheckHalvarDSPlatformDefaults->GetChecked());
  EXPECT_TRUE(dialog->SpinEditHalvarDSMinPitch->GetEnabled());
  dialog->SpinEditHalvarDSMaxPitch->SetTextAsUser("7.5");
  dialog->SpinEditHalvarDSMinRoll->SetTextAsUser("-12");
  // Index 10 is the largest pitch and index 9 the smallest roll, as listed in Limit().
  EXPECT_EQ(dialog->copy_HALVARDS_LIMITS[10], 7.5);
  EXPECT_EQ(dialog->copy_HALVARDS_LIMITS[9], -11);  // the field's range
  dialog->ButtonOK->Click();
  EXPECT_FALSE(HALVARDS_USE_PLATFORM_DEFAULT);
  EXPECT_EQ(HALVARDS_Max_Pitch, 7.5);
  // Limits are stored multiplied by 10000, so 7.5 becomes 75000.
  EXPECT_EQ(Setting("HalvarDS\\COM_MOTION", "Max_Pitch"), "75000");
  EXPECT_EQ(Setting("HalvarDS\\COM_MOTION", "UsePlatformDefaults"), "0");
}

TEST_F(HalvarPages, WithUseDefaultTickedTheLimitsAreDisabledUntickedTheyShowTheWorkingCopies) {
  HALVARDS_USE_PLATFORM_DEFAULT = false;
  // These are in the order of LimitFields, and each differs from its default, so a field showing
  // the wrong source is noticed.
  const std::vector<double> own{5, -4.5, 20, 25, 8, -7, 15, 100};
  HALVARDS_Max_Pitch = own[0], HALVARDS_Min_Pitch = own[1], HALVARDS_Max_Pitch_Vel = own[2];
  HALVARDS_Max_Pitch_Acc = own[3], HALVARDS_Max_Roll = own[4], HALVARDS_Min_Roll = own[5];
  HALVARDS_Max_Roll_Vel = own[6], HALVARDS_Max_Roll_Acc = own[7];
  Open();
  ConnectedWithPlatform();
  ShowPage(dialog->TabSheetHalvarDSMotionFilterSettings);
  EXPECT_FALSE(dialog->CheckHalvarDSPlatformDefaults->GetChecked());
  EXPECT_EQ(LimitFields(), own);
  for (TZqFloatSpinEdit* field : {dialog->SpinEditHalvarDSMaxPitch, dialog->SpinEditHalvarDSMaxRollAccel})
    EXPECT_TRUE(field->GetEnabled());
  // Ticking the box again asks no question, unlike unticking it, so no message is expected here.
  dialog->CheckHalvarDSPlatformDefaults->Check(true);
  EXPECT_EQ(LimitFields(), DEFAULT_LIMITS);
  EXPECT_FALSE(dialog->SpinEditHalvarDSMaxPitch->GetEnabled());
  EXPECT_FALSE(dialog->SpinEditHalvarDSMaxRollAccel->GetEnabled());
  EXPECT_EQ(dialog->copy_HALVARDS_LIMITS[11], -6);  // the working copies took the defaults
  EXPECT_EQ(dialog->copy_HALVARDS_LIMITS[1], 30);
  EXPECT_EQ(HALVARDS_Max_Pitch, own[0]);  // until OK
}

TEST_F(HalvarPages, TheSpeedLimitFieldIsUsableExactlyWithTheLimiter) {
  HALVARDS_USE_SPEED_LIMITER = false;
  HALVARDS_LIMIT_SPEED = 60;
  Open();
  ConnectedWithPlatform();
  ShowPage(dialog->TabSheetHalvarDSMotionFilterSettings);
  EXPECT_EQ(dialog->SpinEditHalvarDSLimitSpeed->GetValue(), 60);
  EXPECT_FALSE(dialog->SpinEditHalvarDSLimitSpeed->GetEnabled());
  dialog->CheckHalvarDSUseSpeedLimitter->Check(true);
  EXPECT_TRUE(dialog->copy_HALVARDS_USE_SPEED_LIMITER);
  dialog->SpinEditHalvarDSLimitSpeed->SetTextAsUser("45");
  EXPECT_EQ(dialog->copy_HALVARDS_LIMIT_SPEED, 45);
  // Refreshing the controls must take the speed from the working copy. The global still holds 60
  // until OK, and a refill from there would lose the 45.
  dialog->UpdateControls();
  EXPECT_EQ(dialog->copy_HALVARDS_LIMIT_SPEED, 45);
  ShowPage(dialog->TabSheetHalvarDSMotionFilterSettings);
  // Switching the limiter off only disables the field. The 45 survives the round and is what OK
  // stores.
  dialog->CheckHalvarDSUseSpeedLimitter->Check(false);
  EXPECT_FALSE(dialog->SpinEditHalvarDSLimitSpeed->GetEnabled());
  dialog->CheckHalvarDSUseSpeedLimitter->Check(true);
  dialog->ButtonOK->Click();
  EXPECT_TRUE(HALVARDS_USE_SPEED_LIMITER);
  EXPECT_EQ(HALVARDS_LIMIT_SPEED, 45);
  EXPECT_EQ(Setting("HalvarDS\\COM_MOTION", "Limit_Speed"), "450000");
}

// ------------------------------------------------------------ steering calibration

TEST_F(HalvarPages, SteeringCalibrationWalksItsMessagesAndOkStoresTheRigsThreeCounts) {
  TZqHelmdeck& helmdeck = *ZqHelmdeck;
  // The menu command runs the dialog itself, so the whole session happens in this handler while
  // MenuOptionsClick is still waiting.
  dialogs.ExpectForm("DSOptionsForm", [this](TCustomForm& form) {
    auto& options = dynamic_cast<TDSOptionsForm&>(form);
    TZqHalvarSimulation& halvar = *options.GetZqHalvarSimulation();
    OpenCockpit(halvar);
    EXPECT_TRUE(options.ButtonHalvarDSSteeringCalibrate->GetVisible());
    EXPECT_EQ(options.ButtonHalvarDSSteeringCalibrate->GetCaption(), "Steering Calibration");
    // Builds the answer to one message: it turns the simulated wheel to the given count before
    // pressing OK, as the calibration reads the count once the message is closed. The count is
    // captured by value because each of the three handlers keeps its own.
    auto turnTo = [this, &options](int count) {
      return [this, &options, count](TZqDialog& box) {
        EXPECT_FALSE(options.HalvarHardwareTimer->GetEnabled()) << "no polls while calibrating";
        steeringUnit.SetSteeringCount(count);
        box.Result = mrOk;
      };
    };
    // The wheel goes from the centre to one turn right and then two turns left, which ends one
    // turn left of the centre. The counts fit this: 2400 - 2550 = -150 and 2400 + 2550 = 4950.
    dialogs.Expect(TZqDialogKind::Message, HelmdeckText(TEXT_HALVAR_TURN_TO_CENTRE), turnTo(2400))
        .Expect(TZqDialogKind::Message, HelmdeckText(TEXT_HALVAR_TURN_ONE_RIGHT), turnTo(-150))
        .Expect(TZqDialogKind::Message, HelmdeckText(TEXT_HALVAR_TURN_TWO_LEFT), turnTo(4950))
        .ExpectMessage(HelmdeckText(TEXT_HALVAR_APPLY_SETTINGS), mrYes)
        .ExpectMessage(HelmdeckText(TEXT_HALVAR_SETTINGS_APPLIED), mrOk);
    steeringUnit.ClearCommands();
    options.ButtonHalvarDSSteeringCalibrate->Click();
    HalvarSimSteeringControlClass& steering = halvar.SteeringControler();
    EXPECT_EQ(steering.GetCenterValue(), 2400);
    EXPECT_EQ(steering.GetR360Value(), -150);
    EXPECT_EQ(steering.GetL360Value(), 4950);
    EXPECT_TRUE(options.HalvarHardwareTimer->GetEnabled());
    // Centred on the new centre afterwards.
    EXPECT_TRUE(steeringUnit.WaitForCommand("G 2400", 2000));
    // Up to here only the dialog's controller has the new counts. OK hands them to the rig's
    // controller and to the settings, both checked after MenuOptionsClick returns.
    options.ButtonOK->Click();
    return mrNone;
  });
  helmdeck.MenuOptionsClick();
  dialogs.CheckAllAnswered();
  HalvarSimSteeringControlClass& rig = ZqMust(helmdeck.GetHalvarSimulation())->SteeringControler();
  EXPECT_EQ(rig.GetCenterValue(), 2400);
  EXPECT_EQ(rig.GetR360Value(), -150);
  EXPECT_EQ(rig.GetL360Value(), 4950);
  EXPECT_EQ(Setting("HalvarDS\\COM_STEER", "steeringCenter"), "2400");
}

TEST_F(HalvarPages, SteeringCalibrationAnsweredNoKeepsTheCounts) {
  Open();
  OpenCockpit(Halvar());
  HalvarSimSteeringControlClass& steering = Halvar().SteeringControler();
  const std::array<int, 3> before{steering.GetCenterValue(), steering.GetR360Value(), steering.GetL360Value()};
  dialogs.ExpectMessage(HelmdeckText(TEXT_HALVAR_TURN_TO_CENTRE), mrOk)
      .ExpectMessage(HelmdeckText(TEXT_HALVAR_TURN_ONE_RIGHT), mrOk)
      .ExpectMessage(HelmdeckText(TEXT_HALVAR_TURN_TWO_LEFT), mrOk)
      .ExpectMessage(HelmdeckText(TEXT_HALVAR_APPLY_SETTINGS), mrNo)
      .ExpectMessage(HelmdeckText(TEXT_HALVAR_SETTINGS_CANCELLED), mrOk);
  // The wheel stays at 1234 through all three messages. Had the counts been applied in spite of
  // the No, all three would read 1234.
  steeringUnit.SetSteeringCount(1234);
  dialog->ButtonHalvarDSSteeringCalibrate->Click();
  dialogs.CheckAllAnswered();
  EXPECT_EQ((std::array<int, 3>{steering.GetCenterValue(), steering.GetR360Value(), steering.GetL360Value()}), before);
  // The polls stop during calibration and have to start again after a refusal too.
  EXPECT_TRUE(dialog->HalvarHardwareTimer->GetEnabled());
}

}  // namespace
