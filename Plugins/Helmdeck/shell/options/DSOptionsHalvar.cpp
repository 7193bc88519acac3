// The options dialog's Halvar pages: "HalvarDS Settings" (the cockpit
// buttons and seat belt shown live, the meters' adjustment, the serial
// ports, torques and factors, the CONTEC device names, belt lock and
// release) and "Halvar Motion Platform Properties" (pitch and roll limits,
// speed limiter); the events of the dialog's Halvar controller and the
// steering calibration of the cabin settings page.
#include <cmath>

#include "DSOptions.h"
#include "DSOptionsControls.h"
#include "HelmdeckResIDs.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"

namespace {

// The controls of one meter, paired by index: radio i decides whether field i is usable. It holds
// plain pointers to controls of the form, so a group is cheap to build anew for each event and
// owns nothing.
struct TMeterGroup {
  std::array<TRadioButton*, 3> radios;  // the two calibration points, then the test
  std::array<TZqFloatSpinEdit*, 3> fields;
};

// Each value field of a meter is usable exactly when its radio is selected.
void EnableMeterFields(const TMeterGroup& aMeter) {
  for (size_t i = 0; i < 3; ++i) aMeter.fields[i]->SetEnabled(aMeter.radios[i]->GetChecked());
}

// The first usable field (0 and 1 volts, 2 the test value), -1 for none.
int AdjustedField(const TMeterGroup& aMeter) {
  // The enabled state stands in for the selection here, so EnableMeterFields has to run first;
  // otherwise this finds the field of the radio chosen before.
  for (size_t i = 0; i < 3; ++i)
    if (aMeter.fields[i]->GetEnabled()) return static_cast<int>(i);
  return -1;
}

// A test speed or engine speed as the meters take it: whole, truncated.
int16_t WholeMeterValue(const TZqFloatSpinEdit* aField) {
  // A value of 87.9 becomes 87. The cast cannot overflow for the two test fields, whose ranges end
  // at 180 and 9000, well below the 32767 an int16_t holds.
  return static_cast<int16_t>(std::trunc(aField->GetValue()));
}

// Reads the form's members, so it is usable only after CreateHalvarPages has assigned them. The
// order 10 km/h, 100 km/h, test is what AdjustMeter relies on when it takes index 2 for the test
// value.
TMeterGroup SpeedMeterGroup(const TDSOptionsForm& aForm) {
  return {{aForm.RadioButtonHalvarDSSpeedAt10, aForm.RadioButtonHalvarDSSpeedAt100, aForm.RadioButtonHalvarDSSpeedTest},
          {aForm.RealSpinHalvarDSSpeedAt10, aForm.RealSpinHalvarDSSpeedAt100, aForm.RealSpinHalvarDSSpeedTest}};
}
TMeterGroup TachoMeterGroup(const TDSOptionsForm& aForm) {
  return {{aForm.RadioButtonHalvarDSTachoAt1000, aForm.RadioButtonHalvarDSTachoAt5000, aForm.RadioButtonHalvarDSTachoTest},
          {aForm.RealSpinHalvarDSTachoAt1000, aForm.RealSpinHalvarDSTachoAt5000, aForm.RealSpinHalvarDSTachoTest}};
}

// The usable field of the meter acts: a calibration point's volts go
// straight to the meter, the test value through the calibration in force.
void AdjustMeter(const TMeterGroup& aMeter, TZqHalvarSimulation& aHalvar, bool aSpeed) {
  // Brings the enabled state in line with the radios first, because the next step looks for the
  // usable field by that state.
  EnableMeterFields(aMeter);
  const int field = AdjustedField(aMeter);
  // With no radio selected nothing is sent, and the meter stays as it was.
  if (field < 0) return;
  HalvarDS_IOManagerClass& io = aHalvar.dsIOManager();
  if (field < 2) {
    const auto volts = static_cast<float>(aMeter.fields[static_cast<size_t>(field)]->GetValue());
    if (aSpeed) io.AdjustingSpeedMeter(volts);
    else io.AdjustingTachoMeter(volts);
  } else {
    // Index 2 is a speed or engine speed, not volts, so it goes through SetDSP instead of
    // Adjusting. With the speed test at 60 the meter is asked to show 60 km/h, which lets the user
    // check the two calibration points.
    const int16_t value = WholeMeterValue(aMeter.fields[2]);
    if (aSpeed) io.SetDSP_SpeedMeter(value);
    else io.SetDSP_TachoMeter(value);
  }
}

// Rounds to two decimals, halves away from zero: 12.346 becomes 12.35 and -0.125 becomes -0.13.
double Round2(double aValue) { return std::round(aValue * 100) / 100; }

// A pitch or roll limit field, its working copy (an index of
// copy_HALVARDS_LIMITS) and its default.
struct THalvarLimitField {
  TZqFloatSpinEdit* field;
  size_t copy;
  // A pointer, so the default is read when the field is filled and not when the table is built.
  const double* defaultValue;
};
// The one place that ties fields to indices of the copy. Filling the page and writing it back both
// loop over this table, so a wrong index here would stay unnoticed on the page but put the value
// in another limit's place. The indices do not follow the order on screen, and 0, 3, 6 and 7 are
// not touched from here.
std::array<THalvarLimitField, 8> HalvarLimitFields(const TDSOptionsForm& aForm) {
  return {{{aForm.SpinEditHalvarDSMaxPitch, 10, &HALVARDS_DEFAULT_MAX_PITCH_VAL},
           {aForm.SpinEditHalvarDSMinPitch, 11, &HALVARDS_DEFAULT_MIN_PITCH_VAL},
           {aForm.SpinEditHalvarDSMaxPitchVel, 5, &HALVARDS_DEFAULT_MAX_PITCH_VEL},
           {aForm.SpinEditHalvarDSMaxPitchAccel, 2, &HALVARDS_DEFAULT_MAX_PITCH_ACC},
           {aForm.SpinEditHalvarDSMaxRoll, 8, &HALVARDS_DEFAULT_MAX_ROLL_VAL},
           {aForm.SpinEditHalvarDSMinRoll, 9, &HALVARDS_DEFAULT_MIN_ROLL_VAL},
           {aForm.SpinEditHalvarDSMaxRollVel, 4, &HALVARDS_DEFAULT_MAX_ROLL_VEL},
           {aForm.SpinEditHalvarDSMaxRollAccel, 1, &HALVARDS_DEFAULT_MAX_ROLL_ACC}}};
}

}  // namespace

// ------------------------------------------------------------ the controls

void TDSOptionsForm::CreateHalvarPages() {
  // Builds both pages in code: controls first, then the form's members that name them, then most
  // of the handlers at the end, so that start values set on the way do not run handlers that need
  // controls not yet made. Most captions are left out here and set by UpdateHalvarControls.
  TTabSheet* page = TabSheetHalvarDSSettings;
  GroupBoxHalvarDSButtons = CreateControl<TGroupBox>(this, page, "GroupBoxHalvarDSButtons", 8, 8, 300, 70);
  // In the order of HalvarDSButtonType.
  const char* buttonNames[] = {"CheckBoxStart", "CheckBoxCancel", "CheckBoxLeft", "CheckBoxRight", "CheckBoxStop"};
  for (size_t i = 0; i < HalvarButtonBoxes.size(); ++i) {
    // Three boxes to a row: index 4, the stop button, gets column 1 and row 1, so it stands at
    // left 104 and top 44.
    const int column = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
    HalvarButtonBoxes[i] =
        CreateControl<TCheckBox>(this, GroupBoxHalvarDSButtons, buttonNames[i], 8 + 96 * column, 20 + 24 * row, 90, 17);
    // The box only displays the cockpit button. Its tick is set by ZqHalvarSimulation1Button, and
    // the user cannot change it.
    HalvarButtonBoxes[i]->SetEnabled(false);
  }
  // The named members point to the same boxes as the array, picked by enum value. A change to the
  // enum's order needs the same change in buttonNames above and in buttonTexts of
  // UpdateHalvarControls.
  CheckBoxStart = HalvarButtonBoxes[_halvarDS_SetButton];
  CheckBoxCancel = HalvarButtonBoxes[_halvarDS_CancelButton];
  CheckBoxLeft = HalvarButtonBoxes[_halvarDS_LeftButton];
  CheckBoxRight = HalvarButtonBoxes[_halvarDS_RightButton];
  CheckBoxStop = HalvarButtonBoxes[_halvarDS_StopButton];

  GroupBoxSeatbelt = CreateControl<TGroupBox>(this, page, "GroupBoxSeatbelt", 316, 8, 312, 70);
  CheckBoxHalvarDSSeatbelt = CreateControl<TCheckBox>(this, GroupBoxSeatbelt, "CheckBoxHalvarDSSeatbelt", 8, 20, 120, 17);
  CheckBoxHalvarDSSeatbelt->SetEnabled(false);
  ButtonHalvarSeatbeltLock = CreateControl<TButton>(this, GroupBoxSeatbelt, "ButtonHalvarSeatbeltLock", 140, 16, 75, 25);
  ButtonHalvarSeatbeltRelease =
      CreateControl<TButton>(this, GroupBoxSeatbelt, "ButtonHalvarSeatbeltRelease", 224, 16, 75, 25);

  // Builds one meter's box and returns its controls as a group; the box and the apply button come
  // back through the reference parameters. The first two fields take 0 to 20 volts in steps of
  // 0.01, the third a whole number from 0 to aTestMax.
  auto meter = [this, page](const char* aGroup, int aLeft, TGroupBox*& aBox, const char* const (&aRadioNames)[3],
                            const char* const (&aFieldNames)[3], const char* const (&aCaptions)[2], double aTestMax,
                            double aTestStep, const char* aTestUnit, const char* aApplyName, TButton*& aApply) {
    aBox = CreateControl<TGroupBox>(this, page, aGroup, aLeft, 84, 300, 130);
    TMeterGroup group{};
    for (size_t i = 0; i < 3; ++i) {
      const int top = 20 + 28 * static_cast<int>(i);
      group.radios[i] = CreateControl<TRadioButton>(this, aBox, aRadioNames[i], 8, top + 2, 100, 17);
      // Only the calibration points have fixed captions, and aCaptions has just two entries. The
      // test radio gets its text in UpdateHalvarControls.
      if (i < 2) group.radios[i]->SetCaption(aCaptions[i]);
      group.fields[i] = i < 2 ? DSOptionsNumber(this, aBox, aFieldNames[i], 120, top, 0, 20, 0.01, 2)
                              : DSOptionsNumber(this, aBox, aFieldNames[i], 120, top, 0, aTestMax, aTestStep, 0, 100);
    }
    group.fields[2]->SetSuffix(aTestUnit);
    aApply = CreateControl<TButton>(this, aBox, aApplyName, 220, 96, 70, 25);
    // The test value is the starting choice, so both voltage fields begin disabled. No click
    // handler is attached yet, so this sends nothing to the meter.
    group.radios[2]->SetChecked(true);
    EnableMeterFields(group);
    return group;
  };
  const TMeterGroup speed =
      meter("GroupBoxHalvarSpeedmeter", 8, GroupBoxHalvarSpeedmeter,
            {"RadioButtonHalvarDSSpeedAt10", "RadioButtonHalvarDSSpeedAt100", "RadioButtonHalvarDSSpeedTest"},
            {"RealSpinHalvarDSSpeedAt10", "RealSpinHalvarDSSpeedAt100", "RealSpinHalvarDSSpeedTest"},
            {"10 km/h", "100 km/h"}, 180, 1, " km/h", "ButtonHalvarDSSetSpeedParam1", ButtonHalvarDSSetSpeedParam1);
  const TMeterGroup tacho =
      meter("GroupBoxHalvarTachoMeter", 316, GroupBoxHalvarTachoMeter,
            {"RadioButtonHalvarDSTachoAt1000", "RadioButtonHalvarDSTachoAt5000", "RadioButtonHalvarDSTachoTest"},
            {"RealSpinHalvarDSTachoAt1000", "RealSpinHalvarDSTachoAt5000", "RealSpinHalvarDSTachoTest"},
            {"1000 rmp", "5000 rpm"}, 9000, 100, " RMP", "ButtonHalvarDSSetTachoParam", ButtonHalvarDSSetTachoParam);
  RadioButtonHalvarDSSpeedAt10 = speed.radios[0], RadioButtonHalvarDSSpeedAt100 = speed.radios[1];
  RadioButtonHalvarDSSpeedTest = speed.radios[2];
  RealSpinHalvarDSSpeedAt10 = speed.fields[0], RealSpinHalvarDSSpeedAt100 = speed.fields[1];
  RealSpinHalvarDSSpeedTest = speed.fields[2];
  RadioButtonHalvarDSTachoAt1000 = tacho.radios[0], RadioButtonHalvarDSTachoAt5000 = tacho.radios[1];
  RadioButtonHalvarDSTachoTest = tacho.radios[2];
  RealSpinHalvarDSTachoAt1000 = tacho.fields[0], RealSpinHalvarDSTachoAt5000 = tacho.fields[1];
  RealSpinHalvarDSTachoTest = tacho.fields[2];

  GroupMotion = CreateControl<TGroupBox>(this, page, "GroupMotion", 8, 220, 300, 160);
  LabelPortNameMotion = CreateControl<TLabel>(this, GroupMotion, "LabelPortNameMotion", 8, 24, 100, 13);
  EditPortNameMotion = CreateControl<TEdit>(this, GroupMotion, "EditPortNameMotion", 120, 20, 100, 21);
  LabelMotionMoveSpeed = CreateControl<TLabel>(this, GroupMotion, "LabelMotionMoveSpeed", 8, 52, 100, 13);
  LabelMotionMoveSpeed->SetHint("Need Restart");
  SpinEditMotionMoveSpeed = DSOptionsNumber(this, GroupMotion, "SpinEditMotionMoveSpeed", 120, 48, 0, 100, 1, 0);
  LabelHalvarMotionTorque = CreateControl<TLabel>(this, GroupMotion, "LabelHalvarMotionTorque", 8, 80, 100, 13);
  SpinEditMotionTorque = DSOptionsNumber(this, GroupMotion, "SpinEditMotionTorque", 120, 76, 0, 100, 1, 0);
  LabelAccelMagnification = CreateControl<TLabel>(this, GroupMotion, "LabelAccelMagnification", 8, 108, 100, 13);
  // The range of this field and of the posture field below starts at 0.01 and ends at 1, so
  // neither factor can be set to zero or above one here.
  SpinEditAccelMagnification =
      DSOptionsNumber(this, GroupMotion, "SpinEditAccelMagnification", 120, 104, 0.01, 1, 0.01, 2);
  LabelPostureMagnification = CreateControl<TLabel>(this, GroupMotion, "LabelPostureMagnification", 8, 136, 100, 13);
  SpinEditPostureMagnification =
      DSOptionsNumber(this, GroupMotion, "SpinEditPostureMagnification", 120, 132, 0.01, 1, 0.01, 2);

  GroupSteer = CreateControl<TGroupBox>(this, page, "GroupSteer", 316, 220, 312, 80);
  LabelPortNameSteer = CreateControl<TLabel>(this, GroupSteer, "LabelPortNameSteer", 8, 24, 100, 13);
  EditPortNameSteer = CreateControl<TEdit>(this, GroupSteer, "EditPortNameSteer", 120, 20, 100, 21);
  LabelHalvarSteerTorque = CreateControl<TLabel>(this, GroupSteer, "LabelHalvarSteerTorque", 8, 52, 100, 13);
  SpinEditSteerTorque = DSOptionsNumber(this, GroupSteer, "SpinEditSteerTorque", 120, 48, 0, 100, 1, 0);

  GroupBoxHalvarIO = CreateControl<TGroupBox>(this, page, "GroupBoxHalvarIO", 316, 306, 312, 80);
  LabelHalvarAnalogDeviceName = CreateControl<TLabel>(this, GroupBoxHalvarIO, "LabelHalvarAnalogDeviceName", 8, 24, 130, 13);
  EditAnaDevName = CreateControl<TEdit>(this, GroupBoxHalvarIO, "EditAnaDevName", 150, 20, 100, 21);
  LabelDigitalDeviceName = CreateControl<TLabel>(this, GroupBoxHalvarIO, "LabelDigitalDeviceName", 8, 52, 130, 13);
  EditDigiDevName = CreateControl<TEdit>(this, GroupBoxHalvarIO, "EditDigiDevName", 150, 48, 100, 21);

  // ---- the platform page
  TTabSheet* platform = TabSheetHalvarDSMotionFilterSettings;
  LabelMotionPlatformWarning = CreateControl<TLabel>(this, platform, "LabelMotionPlatformWarning", 8, 8, 300, 13);
  LabelMotionPlatformWarning->SetCaption("Motion platform Plugin not loaded");
  PageControlPlatformProperties =
      CreateControl<TPageControl>(this, platform, "PageControlPlatformProperties", 8, 28, 620, 440);
  TabSheet3 = CreateControl<TTabSheet>(this, PageControlPlatformProperties, "TabSheet3", 0, 0, 0, 0);
  TabSheet3->SetPageControl(PageControlPlatformProperties);
  PageControlPlatformProperties->SetActivePage(TabSheet3);
  CheckHalvarDSPlatformDefaults = CreateControl<TCheckBox>(this, TabSheet3, "CheckHalvarDSPlatformDefaults", 8, 8, 300, 17);
  // Builds the four limit rows of one axis. aLimit bounds the position fields on both sides, and
  // aFirst is the axis's first slot in HalvarLimitLabels. For roll, with 11 and 4, row 2 is the
  // minimum position: label 6, range -11 to 11, top 76.
  auto limits = [this](const char* aGroup, int aLeft, const char* const (&aNames)[4], double aLimit, size_t aFirst) {
    auto* group = CreateControl<TGroupBox>(this, TabSheet3, aGroup, aLeft, 32, 296, 140);
    std::array<TZqFloatSpinEdit*, 4> fields{};
    // Acceleration, maximum and minimum position, velocity.
    const double maxima[] = {300, aLimit, aLimit, 100};
    const double minima[] = {0, -aLimit, -aLimit, 0};
    const double steps[] = {5, 0.5, 0.5, 0.5};
    const char* units[] = {" deg/s^2", " deg", " deg", " deg/s"};
    for (size_t i = 0; i < 4; ++i) {
      const int top = 20 + 28 * static_cast<int>(i);
      HalvarLimitLabels[aFirst + i] = CreateControl<TLabel>(this, group, std::string(aNames[i]) + "Label", 8, top + 4, 150, 13);
      auto* panel = CreateControl<TPanel>(this, group, std::string("Panel") + aNames[i], 166, top, 116, 25);
      fields[i] = DSOptionsNumber(this, panel, aNames[i], 2, 2, minima[i], maxima[i], steps[i], 2, 110);
      fields[i]->SetSuffix(units[i]);
      // Attached after the field's own range is set. The handler reads all eight limit fields
      // through the form's members, which are assigned only once both groups are built, so no
      // value may be set on these fields before then.
      fields[i]->OnChange = [this](TObject*) { SpinEditHalvarDSPlatformSettingsChange(); };
    }
    return std::pair{group, fields};
  };
  // The names must follow the row order of the lambda: acceleration, maximum, minimum, velocity.
  // The assignments below take the fields back by the same positions, so both have to change
  // together.
  auto [pitchGroup, pitch] = limits("GroupBoxHalvarDSPitch", 8,
                                    {"SpinEditHalvarDSMaxPitchAccel", "SpinEditHalvarDSMaxPitch",
                                     "SpinEditHalvarDSMinPitch", "SpinEditHalvarDSMaxPitchVel"},
                                    10, 0);
  auto [rollGroup, roll] = limits("GroupBoxHalvarDSRoll", 312,
                                  {"SpinEditHalvarDSMaxRollAccel", "SpinEditHalvarDSMaxRoll", "SpinEditHalvarDSMinRoll",
                                   "SpinEditHalvarDSMaxRollVel"},
                                  11, 4);
  GroupBoxHalvarDSPitch = pitchGroup, GroupBoxHalvarDSRoll = rollGroup;
  SpinEditHalvarDSMaxPitchAccel = pitch[0], SpinEditHalvarDSMaxPitch = pitch[1];
  SpinEditHalvarDSMinPitch = pitch[2], SpinEditHalvarDSMaxPitchVel = pitch[3];
  SpinEditHalvarDSMaxRollAccel = roll[0], SpinEditHalvarDSMaxRoll = roll[1];
  SpinEditHalvarDSMinRoll = roll[2], SpinEditHalvarDSMaxRollVel = roll[3];
  CheckHalvarDSUseSpeedLimitter = CreateControl<TCheckBox>(this, TabSheet3, "CheckHalvarDSUseSpeedLimitter", 8, 184, 200, 17);
  SpinEditHalvarDSLimitSpeed = DSOptionsNumber(this, TabSheet3, "SpinEditHalvarDSLimitSpeed", 216, 182, 10, 200, 1, 0);
  SpinEditHalvarDSLimitSpeed->SetSuffix("km/h");
  SpinEditHalvarDSLimitSpeed->SetValue(10);

  // ---- handlers
  TabSheetHalvarDSSettings->OnShow = [this](TObject*) { TabSheetHalvarDSSettingsShow(); };
  // A meter's radios and fields share one handler. Choosing a radio therefore sends the value
  // already in its field at once, and editing the usable field sends the new value.
  for (TRadioButton* radio : speed.radios) radio->OnClick = [this](TObject*) { HalvarDSSpeedChange(); };
  for (TZqFloatSpinEdit* field : speed.fields) field->OnChange = [this](TObject*) { HalvarDSSpeedChange(); };
  for (TRadioButton* radio : tacho.radios) radio->OnClick = [this](TObject*) { HalvarDSTachoChange(); };
  for (TZqFloatSpinEdit* field : tacho.fields) field->OnChange = [this](TObject*) { HalvarDSTachoChange(); };
  ButtonHalvarDSSetSpeedParam1->OnClick = [this](TObject*) { SetHalvarSpeedMeter(); };
  ButtonHalvarDSSetTachoParam->OnClick = [this](TObject*) { SetHalvarTachoMeter(); };
  // These handlers are attached through a method of their own because UpdateHalvarControls has to
  // take them off and put them back while it fills the fields.
  BindHalvarSettingHandlers(true);
  // Device names, like the ports and torques, go into the dialog's own controller at each change,
  // so the controller is already up to date when OK copies it.
  EditAnaDevName->OnChange = [this](TObject*) {
    GetZqHalvarSimulation()->dsIOManager().SetAnalogDeviceName(EditAnaDevName->GetText());
  };
  EditDigiDevName->OnChange = [this](TObject*) {
    GetZqHalvarSimulation()->dsIOManager().SetDigitalDeviceName(EditDigiDevName->GetText());
  };
  // The click only leaves an order in the controller; nothing is sent to the belt from here.
  ButtonHalvarSeatbeltLock->OnClick = [this](TObject*) { GetZqHalvarSimulation()->FSeatbeltLockOrder = sloLock; };
  ButtonHalvarSeatbeltRelease->OnClick = [this](TObject*) { GetZqHalvarSimulation()->FSeatbeltLockOrder = sloRelease; };
  ButtonHalvarDSSteeringCalibrate->OnClick = [this](TObject*) { ButtonHalvarDSSteeringCalibrateClick(); };
  HalvarHardwareTimer->OnTimer = [this](TObject*) { HalvarHardwareTimerTimer(); };
  CheckHalvarDSPlatformDefaults->OnClick = [this](TObject*) { CheckHalvarDSPlatformDefaultsClick(); };
  CheckHalvarDSUseSpeedLimitter->OnClick = [this](TObject*) { CheckHalvarDSUseSpeedLimitterClick(); };
  SpinEditHalvarDSLimitSpeed->OnChange = [this](TObject*) {
    if (!updatingControls) copy_HALVARDS_LIMIT_SPEED = SpinEditHalvarDSLimitSpeed->GetValue();
  };
}

// Attaches or, with false, removes the handlers of the port, torque, speed and factor fields. Each
// handler writes a whole set of fields, not just its own, so they must be off while those fields
// are filled.
void TDSOptionsForm::BindHalvarSettingHandlers(bool aBound) {
  for (TEdit* port : {EditPortNameSteer, EditPortNameMotion})
    port->OnChange = aBound ? TNotifyEvent([this](TObject*) { EditPortNameChange(); }) : nullptr;
  for (TZqFloatSpinEdit* field : {SpinEditSteerTorque, SpinEditMotionMoveSpeed, SpinEditMotionTorque,
                                  SpinEditAccelMagnification, SpinEditPostureMagnification})
    field->OnChange = aBound ? TNotifyEvent([this](TObject*) { SpinEditSteerMotionChange(); }) : nullptr;
}

// ------------------------------------------------------------ the dialog's controller

void TDSOptionsForm::BindHalvarEvents() {
  // Needs the dialog's Halvar controller to exist. The events capture the form, so they must not
  // be raised once the form is gone.
  TZqHalvarSimulation& halvar = *ZqHalvarSimulation;
  halvar.OnButtonDown = [this](HalvarDSButtonType b) { ZqHalvarSimulation1Button(b, true); };
  halvar.OnButtonUp = [this](HalvarDSButtonType b) { ZqHalvarSimulation1Button(b, false); };
  halvar.SetOnSteeringMove([this](double x) { ZqHalvarSimulation1SteeringMove(x); });
  halvar.OnPedalTensionChange = [this](double a, double b) { ZqHalvarSimulation1PedalTensionChange(a, b); };
  halvar.OnSeatbeltChange = [this](bool on) { ZqHalvarSimulation1SeatbeltChange(on); };
}

void TDSOptionsForm::HalvarHardwareTimerTimer() {
  // Stopped while it reads, so a slow read never overlaps the next tick.
  HalvarHardwareTimer->SetEnabled(false);
  // Without a controller the read is skipped but the timer goes on, so reading begins by itself
  // once there is one.
  if (ZqHalvarSimulation) ZqHalvarSimulation->DSS_Timer_Read(HalvarHardwareTimer);
  HalvarHardwareTimer->SetEnabled(true);
}

void TDSOptionsForm::ZqHalvarSimulation1Button(HalvarDSButtonType aButton, bool aDown) {
  // Button values beyond the boxes are ignored instead of indexing past the array.
  if (aButton < HalvarButtonBoxes.size()) HalvarButtonBoxes[aButton]->SetChecked(aDown);
}

void TDSOptionsForm::ZqHalvarSimulation1SeatbeltChange(bool aSeatbelt) { CheckBoxHalvarDSSeatbelt->SetChecked(aSeatbelt); }

void TDSOptionsForm::ZqHalvarSimulation1SteeringMove(double aPosition) {
  // The position is a fraction of the largest steering angle: with a maximum of 450, 0.12345 gives
  // 55.5525, shown as 55.55. Without a controller the maximum counts as 0, and so the angle shown
  // is 0.
  const int maxAngle = ZqHalvarSimulation ? ZqHalvarSimulation->maxSteeringAngle() : 0;
  const double angle = Round2(aPosition * maxAngle);
  SpinEditSteeringValue->SetValue(angle);
  EditSteeringAngle->SetText(FloatToStr(angle) + IDS_DEGREES_SYMBOL);
}

void TDSOptionsForm::ButtonHalvarDSSteeringCalibrateClick() {
  if (!IsHalvar()) return;
  HalvarSimSteeringControlClass& steering = GetZqHalvarSimulation()->SteeringControler();
  // The timer's reads are held off so that they do not run during the calibration.
  HalvarHardwareTimer->SetEnabled(false);
  {
    // Restarts the timer also when the calibration throws. The inner block ends before the
    // centering command, so the timer is already enabled again when that command is given.
    const TZqScopeExit restart([this] { HalvarHardwareTimer->SetEnabled(true); });
    steering.Calibration();
  }
  steering.Command_Centering();
}

// ------------------------------------------------------------ filling

void TDSOptionsForm::UpdateHalvarControls() {
  TabSheetHalvarDSSettings->SetCaption(HelmdeckText(217));
  GroupBoxHalvarDSButtons->SetCaption(HelmdeckText(175));
  const int buttonTexts[] = {177, 78, 176, 178, 142};  // Start, Cancel, Left, Right, Stop
  for (size_t i = 0; i < HalvarButtonBoxes.size(); ++i) HalvarButtonBoxes[i]->SetCaption(HelmdeckText(buttonTexts[i]));
  GroupBoxHalvarSpeedmeter->SetCaption(HelmdeckText(172));
  GroupBoxHalvarTachoMeter->SetCaption(HelmdeckText(174));
  RadioButtonHalvarDSSpeedTest->SetCaption(HelmdeckText(117));
  RadioButtonHalvarDSTachoTest->SetCaption(HelmdeckText(117));
  ButtonHalvarDSSetSpeedParam1->SetCaption(HelmdeckText(173));
  ButtonHalvarDSSetTachoParam->SetCaption(HelmdeckText(173));
  GroupMotion->SetCaption(HelmdeckText(187));
  LabelPortNameMotion->SetCaption(HelmdeckText(182));
  LabelMotionMoveSpeed->SetCaption(HelmdeckText(188));
  LabelHalvarMotionTorque->SetCaption(HelmdeckText(183));
  LabelAccelMagnification->SetCaption(HelmdeckText(189));
  LabelPostureMagnification->SetCaption(HelmdeckText(190));
  GroupBoxSeatbelt->SetCaption(HelmdeckText(179));
  CheckBoxHalvarDSSeatbelt->SetCaption(HelmdeckText(52));
  ButtonHalvarSeatbeltLock->SetCaption(HelmdeckText(180));
  ButtonHalvarSeatbeltRelease->SetCaption(HelmdeckText(212));
  GroupSteer->SetCaption(HelmdeckText(181));
  LabelPortNameSteer->SetCaption(HelmdeckText(182));
  LabelHalvarSteerTorque->SetCaption(HelmdeckText(183));
  GroupBoxHalvarIO->SetCaption(HelmdeckText(184));
  LabelHalvarAnalogDeviceName->SetCaption(HelmdeckText(185));
  LabelDigitalDeviceName->SetCaption(HelmdeckText(186));
  TabSheet3->SetCaption(HelmdeckText(220));
  CheckHalvarDSPlatformDefaults->SetCaption(HelmdeckText(221));
  GroupBoxHalvarDSPitch->SetCaption(HelmdeckText(222));
  GroupBoxHalvarDSRoll->SetCaption(HelmdeckText(227));
  // In the order of HalvarLimitLabels: acceleration, maximum, minimum and velocity of pitch, then
  // the same for roll. The labels were stored at aFirst + i, so text 228 at index 4 belongs to the
  // roll acceleration.
  const int limitTexts[] = {223, 224, 225, 226, 228, 229, 230, 231};
  for (size_t i = 0; i < HalvarLimitLabels.size(); ++i) HalvarLimitLabels[i]->SetCaption(HelmdeckText(limitTexts[i]));
  CheckHalvarDSUseSpeedLimitter->SetCaption(HelmdeckText(233));
  // The captions above are set for every simulator type, as the pages always exist. The values
  // below come from a Halvar controller, so they are filled only for that type.
  if (!IsHalvar()) return;

  TZqHalvarSimulation& halvar = *GetZqHalvarSimulation();
  HalvarDS_IOManagerClass& io = halvar.dsIOManager();
  const THalvarDSAnalogIOClass& analog = io.Analog();
  RealSpinHalvarDSSpeedAt10->SetValue(analog.AoVoltAt10km_h);
  RealSpinHalvarDSSpeedAt100->SetValue(analog.AoVoltAt100km_h);
  RealSpinHalvarDSTachoAt1000->SetValue(analog.AoVoltAt1Krpm);
  RealSpinHalvarDSTachoAt5000->SetValue(analog.AoVoltAt5Krpm);
  EditAnaDevName->SetText(io.AnalogDeviceName());
  EditDigiDevName->SetText(io.DigitalDeviceName());
  // Filled one by one, these would write the half-filled page back into
  // the controller (the motion port taking the steer port's empty field).
  BindHalvarSettingHandlers(false);
  {
    // Puts the handlers back at the end of the block, also when filling a field throws; otherwise
    // later edits would no longer reach the controller.
    const TZqScopeExit rebind([this] { BindHalvarSettingHandlers(true); });
    EditPortNameSteer->SetText(halvar.DSS_PortName());
    SpinEditSteerTorque->SetValue(halvar.SteeringControler().GetTrq());
    EditPortNameMotion->SetText(halvar.DSM_PortName());
    HalvarSimMortionControlClass& motion = halvar.MortionControler();
    SpinEditMotionMoveSpeed->SetValue(motion.moveSpeed());
    SpinEditMotionTorque->SetValue(motion.GetTrq());
    SpinEditAccelMagnification->SetValue(motion.accelMagnification());
    SpinEditPostureMagnification->SetValue(motion.postureMagnification());
  }
  UpdateHalvarMotionPlatformControls();
}

void TDSOptionsForm::UpdateHalvarMotionPlatformControls() {
  // Each limit field's change handler copies all eight fields. Without the flag, setting the first
  // field would overwrite the other seven working copies with what their fields still showed,
  // before the loop got to them.
  TFlagScope updating(updatingControls, true);
  const bool defaults = copy_HALVARDS_USE_PLATFORM_DEFAULT;
  CheckHalvarDSPlatformDefaults->SetChecked(defaults);
  CheckHalvarDSUseSpeedLimitter->SetChecked(copy_HALVARDS_USE_SPEED_LIMITER);
  for (const THalvarLimitField& limit : HalvarLimitFields(*this)) {
    limit.field->SetValue(defaults ? *limit.defaultValue : copy_HALVARDS_LIMITS[limit.copy]);
    // With the defaults on, the working copies are overwritten too, so own limits entered earlier
    // are gone and unticking the box starts from the defaults. The value is read back from the
    // field, so the copy equals what the page shows.
    if (defaults) copy_HALVARDS_LIMITS[limit.copy] = limit.field->GetValue();
  }
  SpinEditHalvarDSLimitSpeed->SetValue(copy_HALVARDS_LIMIT_SPEED);
  // Follows the box ticked a few lines above, so the speed can be edited only while the limiter is
  // on.
  SpinEditHalvarDSLimitSpeed->SetEnabled(CheckHalvarDSUseSpeedLimitter->GetChecked());
  for (TGroupBox* group : {GroupBoxHalvarDSPitch, GroupBoxHalvarDSRoll}) {
    group->SetEnabled(!defaults);
    PassEnabledState(group, !defaults);
  }
}

void TDSOptionsForm::UpdateHalvarPlatformPageState() {
  // Three cases: with a platform the page is usable and the warning hidden; with a controller but
  // no platform the page is disabled and the warning shown; without a controller the page is
  // disabled and there is no warning.
  const bool withPlatform = ZqHalvarSimulation && ZqHalvarSimulation->UseMortionPlatform();
  PageControlPlatformProperties->SetEnabled(withPlatform);
  LabelMotionPlatformWarning->SetVisible(ZqHalvarSimulation && !withPlatform);
}

// ------------------------------------------------------------ the handlers

void TDSOptionsForm::TabSheetHalvarDSSettingsShow() {
  // Only brings the fields in line with the radios when the page appears; unlike the change
  // handlers it sends nothing to the meters.
  EnableMeterFields(SpeedMeterGroup(*this));
  EnableMeterFields(TachoMeterGroup(*this));
}

void TDSOptionsForm::HalvarDSSpeedChange() { AdjustMeter(SpeedMeterGroup(*this), *GetZqHalvarSimulation(), true); }
void TDSOptionsForm::HalvarDSTachoChange() { AdjustMeter(TachoMeterGroup(*this), *GetZqHalvarSimulation(), false); }

// Stores both calibration points before sending the test value, because the test value is
// converted with the points in force. In the other order the meter would still show it by the old
// calibration.
void TDSOptionsForm::SetHalvarSpeedMeter() {
  HalvarDS_IOManagerClass& io = GetZqHalvarSimulation()->dsIOManager();
  io.Analog().AoVoltAt10km_h = static_cast<float>(RealSpinHalvarDSSpeedAt10->GetValue());
  io.Analog().AoVoltAt100km_h = static_cast<float>(RealSpinHalvarDSSpeedAt100->GetValue());
  io.SetDSP_SpeedMeter(WholeMeterValue(RealSpinHalvarDSSpeedTest));
}

// Works like SetHalvarSpeedMeter, with the points at 1000 and 5000 rpm: points first, then the
// test value.
void TDSOptionsForm::SetHalvarTachoMeter() {
  HalvarDS_IOManagerClass& io = GetZqHalvarSimulation()->dsIOManager();
  io.Analog().AoVoltAt1Krpm = static_cast<float>(RealSpinHalvarDSTachoAt1000->GetValue());
  io.Analog().AoVoltAt5Krpm = static_cast<float>(RealSpinHalvarDSTachoAt5000->GetValue());
  io.SetDSP_TachoMeter(WholeMeterValue(RealSpinHalvarDSTachoTest));
}

// Serves both port fields and writes both names whichever one changed, so both fields must hold
// valid contents whenever it runs.
void TDSOptionsForm::EditPortNameChange() {
  TZqHalvarSimulation& halvar = *GetZqHalvarSimulation();
  halvar.SetDSS_PortName(EditPortNameSteer->GetText());
  halvar.SetDSM_PortName(EditPortNameMotion->GetText());
}

void TDSOptionsForm::SpinEditSteerMotionChange() {
  TZqHalvarSimulation& halvar = *GetZqHalvarSimulation();
  // Rounds to the nearest whole number, unlike the meters' test values: 29.9999 gives 30, where
  // truncation would give 29.
  auto whole = [](const TZqFloatSpinEdit* aField) { return static_cast<int>(std::lround(aField->GetValue())); };
  halvar.SteeringControler().SetTrq(whole(SpinEditSteerTorque));
  HalvarSimMortionControlClass& motion = halvar.MortionControler();
  motion.SetMoveSpeed(whole(SpinEditMotionMoveSpeed));
  motion.SetTrq(whole(SpinEditMotionTorque));
  motion.SetAccelMagnification(SpinEditAccelMagnification->GetValue());
  motion.SetPostureMagnification(SpinEditPostureMagnification->GetValue());
}

void TDSOptionsForm::CheckHalvarDSPlatformDefaultsClick() {
  // Filling the page sets this box too. The guard keeps a click event raised by that from asking
  // the question or starting another fill.
  if (updatingControls) return;
  if (CheckHalvarDSPlatformDefaults->GetChecked()) {
    copy_HALVARDS_USE_PLATFORM_DEFAULT = true;
  } else {
    // "No" keeps the defaults: the box is ticked again below.
    copy_HALVARDS_USE_PLATFORM_DEFAULT =
        TaskMessageDlg(HelmdeckText(99), HelmdeckText(100), mtConfirmation, mbYesNo, 0) != mrYes;
  }
  // Refills the page from the copies in either case: it restores the tick after a refusal, puts
  // the defaults in the fields when they are in use, and enables or disables the two groups.
  UpdateHalvarMotionPlatformControls();
}

void TDSOptionsForm::CheckHalvarDSUseSpeedLimitterClick() {
  // Needs no guard against filling: the fill sets the box from this same copy, so an event raised
  // by it only stores the value back.
  copy_HALVARDS_USE_SPEED_LIMITER = CheckHalvarDSUseSpeedLimitter->GetChecked();
  SpinEditHalvarDSLimitSpeed->SetEnabled(copy_HALVARDS_USE_SPEED_LIMITER);
}

void TDSOptionsForm::SpinEditHalvarDSPlatformSettingsChange() {
  // While the page is being filled, the fields are a mix of old and new values and must not be
  // copied.
  if (updatingControls) return;
  // Copies all eight fields whichever one changed, so one handler does for all of them and the
  // fields that did not change write back the value they show.
  for (const THalvarLimitField& limit : HalvarLimitFields(*this))
    copy_HALVARDS_LIMITS[limit.copy] = limit.field->GetValue();
}
