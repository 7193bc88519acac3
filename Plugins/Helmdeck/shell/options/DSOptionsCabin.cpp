// The options dialog's page "Cabin Settings": response curves, the steering
// and pedal calibration fields of each rig kind, their live readings and
// the auto calibration.
#include <cmath>

#include "DSOptions.h"
#include "DSOptionsControls.h"
#include "HelmdeckResIDs.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"

namespace {

// New range, decimals and unit, keeping the step.
void Range(TZqFloatSpinEdit* aEdit, double aMin, double aMax, int aDecimals, const std::string& aUnit = "") {
  // Limits, decimals and suffix are replaced together, so a field that served one rig kind keeps
  // no format from the last one. UpdateCabinControls calls this before it loads values.
  aEdit->SetMinValue(aMin);
  aEdit->SetMaxValue(aMax);
  aEdit->SetDecimals(aDecimals);
  // The unit gets a leading space, so "V" shows as " V" after the number. An empty unit clears the
  // suffix, which removes a unit left from an earlier rig kind.
  aEdit->SetSuffix(aUnit.empty() ? "" : " " + aUnit);
}

// Rounds to three decimals, halves away from zero: 1.2346 becomes 1234.6, then 1235, then 1.235.
double Round3(double aValue) { return std::round(aValue * 1000) / 1000; }

}  // namespace

// Builds the page once and hooks up its handlers. It has to run before UpdateCabinControls,
// PaintBoxPaint or the live reading handlers, since they dereference the control pointers set here
// without a check. Most captions, and the final ranges and visibility, come later from
// UpdateCabinControls, because they depend on the rig kind.
void TDSOptionsForm::CreateCabinControls() {
  TTabSheet* page = TntTabSheetSettings;
  GroupBoxSteering = CreateControl<TGroupBox>(this, page, "GroupBoxSteering", 8, 8, 300, 300);
  TGroupBox* s = GroupBoxSteering;
  LabelSteeringResponsiveness = CreateControl<TLabel>(this, s, "LabelSteeringResponsiveness", 8, 20, 100, 13);
  SpinEditSteeringResponsiveness = DSOptionsNumber(this, s, "SpinEditSteeringResponsiveness", 120, 16, 1, 5, 0.1, 2);
  SpinEditSteeringResponsiveness->SetValue(1);
  PaintBoxSteeringRes = CreateControl<TZqPaintBox>(this, s, "PaintBoxSteeringRes", 208, 16, 84, 84);
  RadioButtonActive = CreateControl<TRadioButton>(this, s, "RadioButtonActive", 8, 108, 80, 17);
  RadioButtonPassive = CreateControl<TRadioButton>(this, s, "RadioButtonPassive", 96, 108, 80, 17);
  TntCheckBoxEnableVibrations = CreateControl<TCheckBox>(this, s, "TntCheckBoxEnableVibrations", 8, 132, 160, 17);
  TntCheckBoxEnableVibrations->SetChecked(true);
  LabelSteeringWheelReverse = CreateControl<TLabel>(this, s, "LabelSteeringWheelReverse", 180, 134, 60, 13);
  LabelSteeringWheelReverse->SetCaption("Reverse");
  CheckBoxSteeringWheelReverse = CreateControl<TCheckBox>(this, s, "CheckBoxSteeringWheelReverse", 250, 132, 17, 17);
  static const char* const labels[] = {"LabelSteeringParam1", "LabelSteeringParam2", "LabelSteeringParam3"};
  static const char* const fields[] = {"SpinEditSteeringParam1", "SpinEditSteeringParam2", "SpinEditSteeringParam3"};
  static const double steps[] = {10, 1, 1};
  for (int i = 0; i < 3; ++i) {
    LabelSteeringParam[static_cast<size_t>(i)] = CreateControl<TLabel>(this, s, labels[i], 8, 160 + 28 * i, 110, 13);
    // The range of 0 to 1080 is just a start value; UpdateCabinControls sets new limits for each
    // rig kind that shows the field.
    SpinEditSteeringParam[static_cast<size_t>(i)] = DSOptionsNumber(this, s, fields[i], 120, 156 + 28 * i, 0, 1080, steps[i], 0, 100);
    // The index is captured by value because the loop variable is gone when the handler fires.
    // Handlers count the fields from 1, so array slot 0 reports as field 1.
    SpinEditSteeringParam[static_cast<size_t>(i)]->OnChange = [this, i](TObject*) { SpinEditSteeringParamChange(i + 1); };
  }
  LabelHandleValue = CreateControl<TLabel>(this, s, "LabelHandleValue", 8, 248, 110, 13);
  SpinEditSteeringValue = DSOptionsNumber(this, s, "SpinEditSteeringValue", 120, 244, -1080, 1080, 1, 0, 100);
  SpinEditSteeringValue->SetReadOnly(true);

  GroupBoxPedals = CreateControl<TGroupBox>(this, page, "GroupBoxPedals", 316, 8, 312, 110);
  LabelPowerResponsiveness = CreateControl<TLabel>(this, GroupBoxPedals, "LabelPowerResponsiveness", 8, 20, 100, 13);
  SpinEditPowerResponsiveness = DSOptionsNumber(this, GroupBoxPedals, "SpinEditPowerResponsiveness", 120, 16, 1, 5, 0.1, 2);
  SpinEditPowerResponsiveness->SetValue(1);
  PaintBoxPowerRes = CreateControl<TZqPaintBox>(this, GroupBoxPedals, "PaintBoxPowerRes", 208, 16, 84, 84);

  GroupBoxCalibration = CreateControl<TGroupBox>(this, page, "GroupBoxCalibration", 316, 124, 312, 130);
  TGroupBox* c = GroupBoxCalibration;
  // Builds one pedal row and stores the new controls straight in the form's members, which are
  // passed as references to pointers. Capturing by reference is fine here because the lambda is
  // used only inside this method. The tops 36, 64 and 92 put the rows 28 pixels apart.
  auto row = [&](const char* aLabel, const char* aValue, const char* aMin, const char* aMax, const char* aReverse,
                 int aTop, TLabel*& aRowLabel, TZqFloatSpinEdit*& aValueEdit, TZqFloatSpinEdit*& aMinEdit,
                 TZqFloatSpinEdit*& aMaxEdit, TCheckBox*& aReverseBox) {
    aRowLabel = CreateControl<TLabel>(this, c, aLabel, 8, aTop + 4, 70, 13);
    aValueEdit = DSOptionsNumber(this, c, aValue, 80, aTop, 0, 10000, 10, 0, 64);
    aValueEdit->SetReadOnly(true);
    aMinEdit = DSOptionsNumber(this, c, aMin, 148, aTop, 0, 10000, 10, 0, 64);
    aMaxEdit = DSOptionsNumber(this, c, aMax, 216, aTop, 0, 10000, 10, 0, 64);
    aReverseBox = CreateControl<TCheckBox>(this, c, aReverse, 286, aTop + 2, 17, 17);
  };
  row("LabelAcceleratorCalib", "SpinEditAccValue", "SpinEditAccelerationMin", "SpinEditAccelerationMax",
      "CheckBoxAccPedalReverse", 36, LabelAcceleratorCalib, SpinEditAccValue, SpinEditAccelerationMin,
      SpinEditAccelerationMax, CheckBoxAccPedalReverse);
  row("LabelBrakeCalib", "SpinEditBrakeValue", "SpinEditBrakeMin", "SpinEditBrakeMax", "CheckBoxBrakePedalReverse",
      64, LabelBrakeCalib, SpinEditBrakeValue, SpinEditBrakeMin, SpinEditBrakeMax, CheckBoxBrakePedalReverse);
  row("LabelClutchCalib", "SpinEditClutchValue", "SpinEditClutchMin", "SpinEditClutchMax",
      "CheckBoxClutchPedalReverse", 92, LabelClutchCalib, SpinEditClutchValue, SpinEditClutchMin, SpinEditClutchMax,
      CheckBoxClutchPedalReverse);

  GroupBoxCabinButtonsSettings = CreateControl<TGroupBox>(this, page, "GroupBoxCabinButtonsSettings", 316, 260, 312, 80);
  TGroupBox* b = GroupBoxCabinButtonsSettings;
  RadioButtonUseButtonForMenu = CreateControl<TRadioButton>(this, b, "RadioButtonUseButtonForMenu", 8, 18, 290, 17);
  RadioButtonUseButtonForSimulation =
      CreateControl<TRadioButton>(this, b, "RadioButtonUseButtonForSimulation", 8, 36, 290, 17);
  LabelButtonNbOffset = CreateControl<TLabel>(this, b, "LabelButtonNbOffset", 8, 58, 150, 13);
  FloatSpinEditButtonOffset = DSOptionsNumber(this, b, "FloatSpinEditButtonOffset", 200, 54, 0, 100, 1, 0, 60);

  TntButtonReset = CreateControl<TButton>(this, page, "TntButtonReset", 8, 316, 120, 25);
  TntButtonCalibrate = CreateControl<TButton>(this, page, "TntButtonCalibrate", 136, 316, 120, 25);
  ButtonHalvarDSSteeringCalibrate = CreateControl<TButton>(this, page, "ButtonHalvarDSSteeringCalibrate", 8, 348, 160, 25);

  SpinEditSteeringResponsiveness->OnChange = [this](TObject*) { SpinEditSteeringResponsivenessChange(); };
  SpinEditPowerResponsiveness->OnChange = [this](TObject*) { SpinEditPowerResponsivenessChange(); };
  // The four accelerator and brake limits share one handler, which reads all of them again. It
  // therefore does not need to know which field changed.
  for (TZqFloatSpinEdit* pedal : {SpinEditAccelerationMin, SpinEditAccelerationMax, SpinEditBrakeMin, SpinEditBrakeMax})
    pedal->OnChange = [this](TObject*) { SpinEditPedalChange(); };
  for (TZqFloatSpinEdit* clutch : {SpinEditClutchMin, SpinEditClutchMax})
    clutch->OnChange = [this](TObject*) { SpinEditClutchChange(); };
  for (TCheckBox* box : {CheckBoxAccPedalReverse, CheckBoxBrakePedalReverse, CheckBoxClutchPedalReverse,
                         CheckBoxSteeringWheelReverse})
    box->OnClick = [this](TObject*) { ReverseClick(); };
  TntCheckBoxEnableVibrations->OnClick = [this](TObject*) {
    // The updatingControls test keeps a click raised while the controls are being loaded from
    // writing back to the mappings.
    if (!updatingControls) ZqNerevoSimulation1->Mappings().vibrationsEnabled = TntCheckBoxEnableVibrations->GetChecked();
  };
  for (TRadioButton* radio : {RadioButtonUseButtonForMenu, RadioButtonUseButtonForSimulation})
    radio->OnClick = [this](TObject*) {
      // One flag stands for both radio buttons. Each of them reads the menu button's state, so the
      // stored result is the same whichever of the two raised the click.
      if (!updatingControls)
        ZqNerevoSimulation1->Mappings().useButtonsForMenu = RadioButtonUseButtonForMenu->GetChecked();
    };
  FloatSpinEditButtonOffset->OnChange = [this](TObject*) {
    if (!updatingControls)
      ZqNerevoSimulation1->Mappings().buttonNbOffset =
          static_cast<int32_t>(std::lround(FloatSpinEditButtonOffset->GetValue()));
  };
  RadioButtonActive->OnClick = [this](TObject*) { RadioButtonSteeringKindClick(true); };
  RadioButtonPassive->OnClick = [this](TObject*) { RadioButtonSteeringKindClick(false); };
  TntButtonReset->OnClick = [this](TObject*) { ButtonResetClick(); };
  TntButtonCalibrate->OnClick = [this](TObject*) { ButtonCalibrateClick(); };
  // Both curves use the same painter; the box passed in tells it which exponent field to read.
  PaintBoxSteeringRes->OnPaint = [this](TObject*) { PaintBoxPaint(PaintBoxSteeringRes); };
  PaintBoxPowerRes->OnPaint = [this](TObject*) { PaintBoxPaint(PaintBoxPowerRes); };
}

// Returns a reference, so the same lookup serves for loading the fields in UpdateCabinControls and
// for storing them in SpinEditSteeringParamChange. Fields count from 1 and field 2 is the normal
// position in each branch. A number other than 1 or 2 falls through to the third field.
double& TDSOptionsForm::SteeringParamValue(int aField) {
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  if (IsStanding()) return aField == 1 ? m.StandingSteerMin : aField == 2 ? m.StandingSteerNormal : m.StandingSteerMax;
  // Here the order is turned round: field 1 holds the maximum and field 3 the minimum.
  // ZqNerevoSimulation1SteeringMove relies on the same order when it picks the smallest and
  // largest field, so the two must change together.
  if (IsAtm6124())
    return aField == 1 ? m.StandardSteerMaxOld : aField == 2 ? m.StandardSteerNormalOld : m.StandardSteerMinOld;
  // The Kivra box: left (smallest reading) first, so a calibrated wheel
  // reads -1 at its left end.
  return aField == 1 ? m.StandardSteerMinNew : aField == 2 ? m.StandardSteerNormalNew : m.StandardSteerMaxNew;
}

// Loads the page from the settings of the current rig kind: captions and visibility first, then
// ranges, then values, then the live steering. Setting a value can raise the change handlers, and
// SpinEditPedalChange stores four fields at a time. The handlers' guards must hold them off
// meanwhile, or limits not loaded yet would be written to the mappings.
void TDSOptionsForm::UpdateCabinControls() {
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  const bool standard = IsStandard(), standing = IsStanding(), platform = IsPlatform(), halvar = IsHalvar();
  const bool passive = standard && IsPassive();
  // A platform counts as active steering, while a standing rig is neither active nor passive and
  // gets its own branch below.
  const bool active = (standard && !IsPassive()) || platform;
  const char* const degrees = IDS_DEGREES_SYMBOL.c_str();

  GroupBoxSteering->SetCaption(HelmdeckText(33));
  LabelSteeringResponsiveness->SetCaption(HelmdeckText(22));
  LabelPowerResponsiveness->SetCaption(HelmdeckText(22));
  RadioButtonActive->SetCaption(HelmdeckText(127));
  RadioButtonPassive->SetCaption(HelmdeckText(128));
  TntCheckBoxEnableVibrations->SetCaption(HelmdeckText(39));
  LabelHandleValue->SetCaption(HelmdeckText(29));
  GroupBoxPedals->SetCaption(HelmdeckText(24));
  GroupBoxCalibration->SetCaption(HelmdeckText(211));
  LabelAcceleratorCalib->SetCaption(HelmdeckText(25));
  LabelBrakeCalib->SetCaption(HelmdeckText(30));
  LabelClutchCalib->SetCaption(HelmdeckText(206));
  GroupBoxCabinButtonsSettings->SetCaption(HelmdeckText(334));
  RadioButtonUseButtonForMenu->SetCaption(HelmdeckText(335));
  RadioButtonUseButtonForSimulation->SetCaption(HelmdeckText(336));
  LabelButtonNbOffset->SetCaption(HelmdeckText(337));
  TntButtonReset->SetCaption(HelmdeckText(90));
  TntButtonCalibrate->SetCaption(HelmdeckText(69));
  ButtonHalvarDSSteeringCalibrate->SetCaption(HelmdeckText(238));

  TntButtonReset->SetVisible(!platform);
  TntButtonCalibrate->SetVisible(!platform);
  ButtonHalvarDSSteeringCalibrate->SetVisible(halvar);
  // The choice between active and passive steering is offered only on a standard rig for which
  // IsKivra_Pryn holds; elsewhere both radio buttons are hidden.
  const bool pryn = standard && ZqNerevoSimulation1->IsKivra_Pryn();
  RadioButtonActive->SetVisible(pryn);
  RadioButtonPassive->SetVisible(pryn);
  // Visible and enabled follow different rules: a passive rig still shows the vibration box, but
  // greyed out, while on Halvar it is hidden.
  TntCheckBoxEnableVibrations->SetVisible(!halvar);
  TntCheckBoxEnableVibrations->SetEnabled(active);
  GroupBoxSteeringControl->SetVisible(active);
  GroupBoxVibrationEffects->SetVisible(active);
  if (active) PassEnabledState(GroupBoxVibrationEffects, true);

  // Steering fields: (label text, min, max, decimals, unit) per field.
  struct TField {
    int text;
    double minValue, maxValue;
    int decimals;
    const char* unit = "";
  };
  std::array<TField, 3> shown{};
  // Says how many entries of shown are in use. Active steering sets 2, the passive and standing
  // kinds set 3, and other kinds leave it at 0, which hides all three fields. The value limits and
  // unit beside it apply to the live steering reading.
  int count = 0;
  double valueMin = -1080, valueMax = 1080;
  int valueDecimals = 0;
  const char* valueUnit = degrees;
  if (active) {
    shown[0] = {23, 0, 1080, 0, degrees};
    shown[1] = {83, 0, 10, 0, ""};
    count = 2;
  } else if (passive && IsAtm6124()) {
    shown = {{{86, -100000, 100000, 3, ""}, {85, -100000, 100000, 3, ""}, {84, -100000, 100000, 3, ""}}};
    count = 3, valueMin = -100000, valueMax = 100000, valueDecimals = 3, valueUnit = "";
  } else if (passive) {
    shown = {{{96, -100000, 100000, 0, ""}, {97, -100000, 100000, 0, ""}, {98, -100000, 100000, 0, ""}}};
    count = 3, valueMin = -100000, valueMax = 100000, valueDecimals = 0, valueUnit = "";
  } else if (standing) {
    shown = {{{86, -10000, 10000, 3, "V"}, {85, -10000, 10000, 3, "V"}, {84, -10000, 10000, 3, "V"}}};
    count = 3, valueMin = -10000, valueMax = 10000, valueDecimals = 3, valueUnit = "V";
    SpinEditSteeringParam[0]->SetIncrement(0.1);
  }
  // A hidden field is skipped, so it keeps its old caption, range and value. Code that reads the
  // fields must therefore check the rig kind first, as SpinEditSteeringParamChange does.
  for (size_t i = 0; i < 3; ++i) {
    const bool visible = static_cast<int>(i) < count;
    LabelSteeringParam[i]->SetVisible(visible);
    SpinEditSteeringParam[i]->SetVisible(visible);
    if (!visible) continue;
    LabelSteeringParam[i]->SetCaption(HelmdeckText(shown[i].text));
    // The limits go in before the values below, because a passive setting such as -4000 lies
    // outside the 0 to 1080 given at creation.
    Range(SpinEditSteeringParam[i], shown[i].minValue, shown[i].maxValue, shown[i].decimals, shown[i].unit);
  }
  Range(SpinEditSteeringValue, valueMin, valueMax, valueDecimals, valueUnit);
  // With active steering the first two fields hold an angle and a return force. In the three-field
  // kinds they hold calibration readings, which SteeringParamValue finds for the rig.
  if (active) {
    SpinEditSteeringParam[0]->SetValue(m.maxSteeringAngle);
    SpinEditSteeringParam[1]->SetValue(m.steeringReturnForce);
  } else if (count == 3) {
    for (int i = 0; i < 3; ++i) SpinEditSteeringParam[static_cast<size_t>(i)]->SetValue(SteeringParamValue(i + 1));
  }
  if (active) RadioButtonActive->SetChecked(true);
  else if (passive) RadioButtonPassive->SetChecked(true);

  // Pedal fields.
  const bool pedals = !platform;
  for (TControl* c : std::initializer_list<TControl*>{SpinEditAccelerationMin, SpinEditAccelerationMax,
                                                      SpinEditBrakeMin, SpinEditBrakeMax})
    c->SetVisible(pedals);
  // Standing rigs show pedals in volts and may go below zero. The others start at 0, with three
  // decimals on Halvar and whole numbers elsewhere. The two live readings get the same format as
  // the limits they are compared with.
  for (TZqFloatSpinEdit* e : {SpinEditAccValue, SpinEditBrakeValue, SpinEditAccelerationMin, SpinEditAccelerationMax,
                              SpinEditBrakeMin, SpinEditBrakeMax}) {
    if (standing) Range(e, -10000, 10000, 3, "V");
    else Range(e, 0, 10000, halvar ? 3 : 0);
  }
  // Clears readings left from the previous rig kind. The pedals stay at 0 until the next pedal
  // event, while the steering is refreshed near the end of this method.
  SpinEditAccValue->SetValue(0);
  SpinEditBrakeValue->SetValue(0);
  SpinEditSteeringValue->SetValue(0);
  // IsAtm6124 is asked before the general standard case because both can hold at once. With the
  // order swapped, such a rig would load the limits ending in New. SpinEditPedalChange tests in
  // the same order, so values are stored where they were loaded from.
  if (IsAtm6124()) {
    SpinEditAccelerationMin->SetValue(m.accelerationMinOld), SpinEditAccelerationMax->SetValue(m.accelerationMaxOld);
    SpinEditBrakeMin->SetValue(m.brakeMinOld), SpinEditBrakeMax->SetValue(m.brakeMaxOld);
  } else if (standard) {
    SpinEditAccelerationMin->SetValue(m.accelerationMinNew), SpinEditAccelerationMax->SetValue(m.accelerationMaxNew);
    SpinEditBrakeMin->SetValue(m.brakeMinNew), SpinEditBrakeMax->SetValue(m.brakeMaxNew);
  } else if (standing) {
    SpinEditAccelerationMin->SetValue(m.StandingAccelerationMin);
    SpinEditAccelerationMax->SetValue(m.StandingAccelerationMax);
    SpinEditBrakeMin->SetValue(m.StandingBrakeMin), SpinEditBrakeMax->SetValue(m.StandingBrakeMax);
  } else if (halvar && ZqHalvarSimulation) {
    const THalvarDSAnalogIOClass& analog = ZqHalvarSimulation->dsIOManager().Analog();
    SpinEditAccelerationMin->SetValue(analog.min_AccTension), SpinEditAccelerationMax->SetValue(analog.max_AccTension);
    SpinEditBrakeMin->SetValue(analog.min_BrakeTension), SpinEditBrakeMax->SetValue(analog.max_BrakeTension);
  }
  const bool clutch = standard && IsManual();
  for (TControl* c : std::initializer_list<TControl*>{LabelClutchCalib, SpinEditClutchValue, SpinEditClutchMin,
                                                      SpinEditClutchMax, CheckBoxClutchPedalReverse})
    c->SetVisible(clutch);
  if (clutch) {
    SpinEditClutchMin->SetValue(m.clutchMin);
    SpinEditClutchMax->SetValue(m.clutchMax);
    SpinEditClutchValue->SetValue(0);
  }
  // The two radio buttons mirror one flag, so they are set to opposite states.
  if (!halvar) {
    RadioButtonUseButtonForMenu->SetChecked(m.useButtonsForMenu);
    RadioButtonUseButtonForSimulation->SetChecked(!m.useButtonsForMenu);
    FloatSpinEditButtonOffset->SetValue(m.buttonNbOffset);
  }
  if (halvar && ZqHalvarSimulation) {
    SpinEditSteeringResponsiveness->SetValue(ZqHalvarSimulation->GetDSS_SteeringResponsiveness());
    SpinEditPowerResponsiveness->SetValue(ZqHalvarSimulation->powerResponsiveness());
  } else {
    SpinEditSteeringResponsiveness->SetValue(m.steeringResponsiveness);
    SpinEditPowerResponsiveness->SetValue(m.powerResponsiveness);
  }
  TntCheckBoxEnableVibrations->SetChecked(m.vibrationsEnabled);
  CheckBoxAccPedalReverse->SetChecked(m.accelerationPedalReverse);
  CheckBoxBrakePedalReverse->SetChecked(m.brakePedalReverse);
  CheckBoxClutchPedalReverse->SetChecked(m.clutchPedalReverse);
  CheckBoxSteeringWheelReverse->SetChecked(m.steeringWheelReverse);
  // Sends the current steering through the live handler, so the reading does not stay at the 0 set
  // above until the wheel next moves.
  if (!halvar && p_helmdeck.GetCurrentDSType() != gameControllerDS)
    ZqNerevoSimulation1SteeringMove(ZqNerevoSimulation1->GetSteering());
  // The curves are repainted here because the responsiveness handlers return before their own
  // Repaint when Live() is false.
  PaintBoxSteeringRes->Repaint();
  PaintBoxPowerRes->Repaint();
}

// ------------------------------------------------------------ the fields' handlers

void TDSOptionsForm::SpinEditSteeringResponsivenessChange() {
  // The guard comes first, so changes that arrive while Live() is false are neither drawn nor
  // stored. Repainting before the value is stored works because PaintBoxPaint reads the exponent
  // from the field and not from the mappings.
  if (!Live()) return;
  PaintBoxSteeringRes->Repaint();
  const double value = SpinEditSteeringResponsiveness->GetValue();
  if (IsHalvar()) {
    if (ZqHalvarSimulation) ZqHalvarSimulation->SteeringControler().SetResponsiveness(value);
  } else {
    ZqNerevoSimulation1->Mappings().steeringResponsiveness = value;
  }
}

void TDSOptionsForm::SpinEditPowerResponsivenessChange() {
  if (!Live()) return;
  PaintBoxPowerRes->Repaint();
  const double value = SpinEditPowerResponsiveness->GetValue();
  // Halvar takes the value in its simulation object, and the other rigs take it in the mappings.
  // UpdateCabinControls reads it back from the same two places.
  if (IsHalvar()) {
    if (ZqHalvarSimulation) ZqHalvarSimulation->SetPowerResponsiveness(value);
  } else {
    ZqNerevoSimulation1->Mappings().powerResponsiveness = value;
  }
}

void TDSOptionsForm::SpinEditSteeringParamChange(int aField) {
  if (!Live() || IsHalvar()) return;
  const double value = SpinEditSteeringParam[static_cast<size_t>(aField - 1)]->GetValue();
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  // Active steering stores whole numbers and uses fields 1 and 2 only. Passive and standing values
  // are stored unrounded, in the slot SteeringParamValue picks for the field.
  if (IsStandard() && !IsPassive()) {
    if (aField == 1) m.maxSteeringAngle = static_cast<int32_t>(std::lround(value));
    if (aField == 2) m.steeringReturnForce = static_cast<int32_t>(std::lround(value));
  } else if ((IsStandard() && IsPassive()) || IsStanding()) {
    SteeringParamValue(aField) = value;
  }
}

// Stores all four limits on a change to one of them, so the other three fields must already hold
// valid values. Precision depends on the rig: standard kinds round to whole numbers (412.6 is
// stored as 413), standing rigs keep the volts as entered, and Halvar rounds to three decimals.
void TDSOptionsForm::SpinEditPedalChange() {
  if (!Live()) return;
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  const double accMin = SpinEditAccelerationMin->GetValue(), accMax = SpinEditAccelerationMax->GetValue();
  const double brakeMin = SpinEditBrakeMin->GetValue(), brakeMax = SpinEditBrakeMax->GetValue();
  auto whole = [](double v) { return static_cast<double>(std::lround(v)); };
  if (IsAtm6124()) {
    m.accelerationMinOld = whole(accMin), m.accelerationMaxOld = whole(accMax);
    m.brakeMinOld = whole(brakeMin), m.brakeMaxOld = whole(brakeMax);
  } else if (IsStandard()) {
    m.accelerationMinNew = whole(accMin), m.accelerationMaxNew = whole(accMax);
    m.brakeMinNew = whole(brakeMin), m.brakeMaxNew = whole(brakeMax);
  } else if (IsStanding()) {
    m.StandingAccelerationMin = accMin, m.StandingAccelerationMax = accMax;
    m.StandingBrakeMin = brakeMin, m.StandingBrakeMax = brakeMax;
  } else if (IsHalvar() && ZqHalvarSimulation) {
    // Taken as a reference, so the limits are written into the simulation's own object.
    THalvarDSAnalogIOClass& analog = ZqHalvarSimulation->dsIOManager().Analog();
    analog.min_AccTension = Round3(accMin), analog.max_AccTension = Round3(accMax);
    analog.min_BrakeTension = Round3(brakeMin), analog.max_BrakeTension = Round3(brakeMax);
  }
}

void TDSOptionsForm::SpinEditClutchChange() {
  if (!Live() || !IsKivra()) return;
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  m.clutchMin = static_cast<double>(std::lround(SpinEditClutchMin->GetValue()));
  m.clutchMax = static_cast<double>(std::lround(SpinEditClutchMax->GetValue()));
}

// Copies all four boxes on each click. Boxes that did not change just store the value they already
// had.
void TDSOptionsForm::ReverseClick() {
  if (!Live()) return;
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  m.accelerationPedalReverse = CheckBoxAccPedalReverse->GetChecked();
  m.brakePedalReverse = CheckBoxBrakePedalReverse->GetChecked();
  m.clutchPedalReverse = CheckBoxClutchPedalReverse->GetChecked();
  m.steeringWheelReverse = CheckBoxSteeringWheelReverse->GetChecked();
}

void TDSOptionsForm::RadioButtonSteeringKindClick(bool aActive) {
  // UpdateControls below may set these radio buttons again and raise further clicks. The
  // changingMode flag turns those away, so the hardware is not switched a second time from inside
  // the first switch.
  if (changingMode || updatingControls) return;
  TFlagScope mode(changingMode, true);
  TRadioButton* clicked = aActive ? RadioButtonActive : RadioButtonPassive;
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  const DSSteeringType kind = aActive ? _ActiveSteering : _PassiveSteering;
  // Clicking the kind that is already in use leaves the hardware alone.
  if (clicked->GetChecked() && rig.GetCurrentSteeringType() != kind) {
    // The connection state is noted before the release, so only a rig that was open is opened
    // again. The steering type changes between release and initialisation, so the hardware starts
    // up with the new kind.
    const bool open = rig.connection;
    if (open) rig.ReleaseHardware();
    rig.SetcurrentSteeringType(kind);
    if (open) rig.InitialiseHardware();
  }
  // The timers are stopped while the controls are reloaded and are started again even if the
  // steering kind did not change.
  SetTimers(false);
  UpdateControls();
  SetTimers(true);
}

// ------------------------------------------------------------ live readings

void TDSOptionsForm::ZqNerevoSimulation1PedalChange(double aAccelerator, double aBrake) {
  // The parameters are raw pedal readings for the number fields, while the live display uses the
  // simulation's own positions shaped by the response exponent. A position of 0.5 with exponent 2
  // is shown as 0.25. The fabs is needed because pow gives NaN for a negative base with a
  // fractional exponent.
  const double power = ZqNerevoSimulation1->Mappings().powerResponsiveness;
  ShowLivePedals(std::pow(std::fabs(ZqNerevoSimulation1->GetAcceleration()), power),
                 std::pow(std::fabs(ZqNerevoSimulation1->GetBrake()), power));
  SpinEditAccValue->SetValue(aAccelerator);
  SpinEditBrakeValue->SetValue(aBrake);
  if (!calibrating) return;
  // During calibration the limits only widen. ButtonCalibrateClick starts both at the current
  // reading, so a start at 500 followed by 480 and 900 ends as 480 to 900.
  if (aAccelerator < SpinEditAccelerationMin->GetValue()) SpinEditAccelerationMin->SetValue(aAccelerator);
  if (aAccelerator > SpinEditAccelerationMax->GetValue()) SpinEditAccelerationMax->SetValue(aAccelerator);
  if (aBrake < SpinEditBrakeMin->GetValue()) SpinEditBrakeMin->SetValue(aBrake);
  if (aBrake > SpinEditBrakeMax->GetValue()) SpinEditBrakeMax->SetValue(aBrake);
}

void TDSOptionsForm::ZqNerevoSimulation1ClutchPedalChange(double aClutch) {
  if (!IsStandard()) return;
  // The clutch is shown inverted, as a percentage: position 0 gives 100 and position 1 gives 0.
  // With exponent 2, a position of 0.5 gives (1 - 0.25) * 100 = 75.
  ShowLiveClutch(
      (1 - std::pow(std::fabs(ZqNerevoSimulation1->GetClutch()), ZqNerevoSimulation1->Mappings().powerResponsiveness)) *
      100);
  SpinEditClutchValue->SetValue(aClutch);
  if (!calibrating || !IsManual()) return;
  if (aClutch < SpinEditClutchMin->GetValue()) SpinEditClutchMin->SetValue(aClutch);
  if (aClutch > SpinEditClutchMax->GetValue()) SpinEditClutchMax->SetValue(aClutch);
}

void TDSOptionsForm::ZqNerevoSimulation1SteeringMove(double aSteering) {
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  if (rig.GetStatus() == 3) {
    // The sign is split off before pow and put back afterwards, so left and right get the same
    // curve and a negative steering value cannot give NaN. With exponent 2, -0.5 becomes -0.25.
    const double shaped = static_cast<float>((aSteering < 0 ? -1 : 1) *
                                             std::pow(std::fabs(aSteering), rig.Mappings().steeringResponsiveness));
    ShowLiveSteering(&shaped);
    const double raw = rig.GetRawSteering();
    // Standing rigs show the raw value as it is, and the others round it to two decimals, so
    // 12.346 becomes 12.35.
    SpinEditSteeringValue->SetValue(IsStanding() ? raw : std::round(raw * 100) / 100);
  } else {
    SpinEditSteeringValue->SetValue(0);
    // A null pointer stands for no reading, as opposed to a wheel that is centred at 0.
    ShowLiveSteering(nullptr);
  }
  if (!calibrating) return;
  const double r = static_cast<float>(rig.GetRawSteering());
  TZqFloatSpinEdit* first = SpinEditSteeringParam[0];
  TZqFloatSpinEdit* third = SpinEditSteeringParam[2];
  // Which field takes the smallest reading.
  TZqFloatSpinEdit* smallest = nullptr;
  TZqFloatSpinEdit* largest = nullptr;
  // On this rig the third field is the minimum, so the roles are swapped to match
  // SteeringParamValue.
  if (IsStandard() && IsPassive() && IsAtm6124()) smallest = third, largest = first;
  else if ((IsStandard() && IsPassive()) || IsStanding()) smallest = first, largest = third;
  // Active steering and platforms have no end positions to learn, so no field is changed.
  if (!smallest) return;
  if (r < smallest->GetValue()) smallest->SetValue(r);
  if (r > largest->GetValue()) largest->SetValue(r);
  // The middle field follows each reading, so the last wheel position before the dialog closes
  // becomes the normal one. Starting at 100 and moving to -300, 400 and back to 20 gives -300, 20
  // and 400.
  SpinEditSteeringParam[1]->SetValue(r);
}

void TDSOptionsForm::ZqHalvarSimulation1PedalTensionChange(double aAccelerator, double aBrake) {
  if (!IsHalvar()) return;
  // Only the display is rounded here. The limits are compared with the full reading, and
  // SpinEditPedalChange rounds them when it stores them.
  SpinEditAccValue->SetValue(Round3(aAccelerator));
  SpinEditBrakeValue->SetValue(Round3(aBrake));
  if (!calibrating) return;
  if (aAccelerator < SpinEditAccelerationMin->GetValue()) SpinEditAccelerationMin->SetValue(aAccelerator);
  if (aAccelerator > SpinEditAccelerationMax->GetValue()) SpinEditAccelerationMax->SetValue(aAccelerator);
  if (aBrake < SpinEditBrakeMin->GetValue()) SpinEditBrakeMin->SetValue(aBrake);
  if (aBrake > SpinEditBrakeMax->GetValue()) SpinEditBrakeMax->SetValue(aBrake);
}

// ------------------------------------------------------------ auto calibration

void TDSOptionsForm::ButtonCalibrateClick() {
  // Calibration works through the fields themselves. They are saved, set to the current readings,
  // widened by the live handlers while the dialog is open, and then either kept or restored. The
  // change handlers carry each step on to the stored settings.
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  const bool halvar = IsHalvar();
  TZqFloatSpinEdit* const pedalFields[] = {SpinEditAccelerationMin, SpinEditAccelerationMax, SpinEditBrakeMin,
                                           SpinEditBrakeMax, SpinEditClutchMin, SpinEditClutchMax};
  std::array<double, 6> pedals{};
  std::array<float, 3> steering{};
  // The backup is taken before the fields are overwritten, rounded in the way SpinEditPedalChange
  // rounds for Halvar and the standard rigs.
  for (size_t i = 0; i < pedals.size(); ++i)
    pedals[i] = halvar ? Round3(pedalFields[i]->GetValue()) : static_cast<double>(std::lround(pedalFields[i]->GetValue()));
  for (size_t i = 0; i < 3; ++i) steering[i] = static_cast<float>(SpinEditSteeringParam[i]->GetValue());

  const bool passive = !halvar && (IsStanding() || IsPassive());
  if (halvar) {
    if (ZqHalvarSimulation) {
      // GetPedals fills all four variables, but only the two tensions are used, as the limits are
      // kept in that unit.
      double accTension = 0, brakeTension = 0, accel = 0, brake = 0;
      ZqHalvarSimulation->GetPedals(accTension, brakeTension, accel, brake);
      // Minimum and maximum both start at the present reading. Since the live handlers can only
      // widen a range, one that was too wide would otherwise never shrink.
      SpinEditAccelerationMin->SetValue(accTension), SpinEditAccelerationMax->SetValue(accTension);
      SpinEditBrakeMin->SetValue(brakeTension), SpinEditBrakeMax->SetValue(brakeTension);
    }
  } else {
    SpinEditAccelerationMin->SetValue(rig.GetAccelerationPedal());
    SpinEditAccelerationMax->SetValue(rig.GetAccelerationPedal());
    SpinEditBrakeMin->SetValue(rig.GetBrakePedal());
    SpinEditBrakeMax->SetValue(rig.GetBrakePedal());
    if (IsManual()) {
      SpinEditClutchMin->SetValue(rig.GetClutchPedal());
      SpinEditClutchMax->SetValue(rig.GetClutchPedal());
    }
    // All three steering fields start at the same reading, so it does not matter here which of
    // them is the minimum on this rig.
    if (passive)
      for (TZqFloatSpinEdit* field : SpinEditSteeringParam) field->SetValue(rig.GetRawSteering());
  }
  // The flag is raised only after the fields have their start values, and it stays up while the
  // modal dialog waits. Pedal and steering events that arrive in that time reach the live
  // handlers, which do the measuring.
  TFlagScope calibration(calibrating, true);
  const TModalResult answer = MessageDlg(HelmdeckText(!halvar && passive ? 88 : 71), mtInformation, mbOKCancel, 0);
  if (answer == mrOk) {
    if (halvar) {
      // Raises the learned minimum by 0.1, so the lowest reading seen lies just below it: 0.52
      // becomes 0.62. The maximum stays as measured.
      SpinEditAccelerationMin->SetValue(SpinEditAccelerationMin->GetValue() + 0.1);
      SpinEditBrakeMin->SetValue(SpinEditBrakeMin->GetValue() + 0.1);
    } else {
      rig.Calibrate();
    }
  } else {
    // Cancel puts back what was saved. Halvar restores only the first four fields, because its
    // clutch and steering fields were not touched above.
    const size_t count = halvar ? 4 : 6;
    for (size_t i = 0; i < count; ++i) pedalFields[i]->SetValue(pedals[i]);
    if (!halvar)
      for (size_t i = 0; i < 3; ++i) SpinEditSteeringParam[i]->SetValue(steering[i]);
  }
}

// ------------------------------------------------------------ response curves

double TDSOptionsForm::CurveTop(double aResponsiveness) {
  // Half the height of the plot: the curve's end value at 100 plus a margin of about a tenth.
  // Exponent 1 gives 100 + 10 = 110, and exponent 2 gives 10000 + 1000 = 11000.
  const double top = std::pow(100.0, aResponsiveness);
  return top + std::round(top / 10);
}

void TDSOptionsForm::PaintBoxPaint(TZqPaintBox* aBox) {
  TZqFloatSpinEdit* field = aBox == PaintBoxSteeringRes ? SpinEditSteeringResponsiveness
                            : aBox == PaintBoxPowerRes ? SpinEditPowerResponsiveness
                            : aBox == SENSOWheelResZqPaintBox ? SENSOWheelResZqRealSpinEdit
                                                        : nullptr;
  // A box without a matching field has no exponent to draw, so it is left unpainted.
  if (!field) return;
  const double r = field->GetValue();
  const double top = std::pow(100.0, r);
  const double window = CurveTop(r);
  // The axes need separate scales because the height grows with the exponent while the width stays
  // at 110 either side. With exponent 2 the plot is 11000 high each way, and a shared scale would
  // squeeze the curve into a thin line.
  aBox->SetIndependentAxes(true);
  aBox->SetWorldRect({window, -110, -window, 110});
  TZqCanvas& canvas = *aBox->GetCanvas();
  canvas.GetBrush().Color = clWhite;
  // The background is filled before the axes and the curve, which would otherwise be painted over.
  canvas.FillRect(aBox->GetClientRect());
  canvas.GetPen().Color = clBlue;
  aBox->DMoveTo(-100, 0);
  aBox->DLineTo(100, 0);
  aBox->DMoveTo(0, -top);
  aBox->DLineTo(0, top);
  canvas.GetPen().Color = clRed;
  // Draws 201 points, one for each whole x, with the sign handled apart from the power so that the
  // curve is symmetric about the origin. With exponent 2, x = -50 gives -2500, a quarter of the
  // way to the end value of -10000. With exponent 1 it is a straight line.
  for (int x = -100; x <= 100; ++x) {
    const double y = (x < 0 ? -1 : 1) * std::pow(std::abs(static_cast<double>(x)), r);
    // The first point only places the pen; otherwise a line would run in from the end of the
    // vertical axis.
    if (x == -100) aBox->DMoveTo(x, y);
    else aBox->DLineTo(x, y);
  }
}
