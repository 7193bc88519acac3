// The options dialog's page "SENSO-Wheel Settings" (switching the wheel of
// the game-controller rig, its live position, end stops, offset,
// responsiveness and motor settings, all applied to the wheel at once) and
// the group "Steering wheel control" of the page "Terravox -> Drive
// Simulator" (the angle command of the rig's active wheel).
#include <algorithm>
#include <cmath>

#include "DSOptions.h"
#include "DSOptionsControls.h"
#include "HelmdeckResIDs.h"
#include "SENSOWheelThread.h"
#include "Vcl/Dialogs.h"

namespace {

// The bar's range: the wheel's position -1 to 1 in hundredths.
constexpr int kBarMaximum = 100;
// Set offset takes no angle beyond a full turn either way.
constexpr double kOffsetLimit = 360;
// The wide blank before the unit of the wheel-parameter fields.
const std::string IDEOGRAPHIC_SPACE = "\u3000";

// The label is set 4 pixels below the given top, so a label and a field created with the same aTop
// stand level: 20 for both puts the label at 24.
TLabel* Caption(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop, int aWidth = 150) {
  return CreateControl<TLabel>(aOwner, aParent, aName, aLeft, aTop + 4, aWidth, 13);
}

// The page's fields are of the kind its form names "ZqRealSpinEdit".
template <class TField = TZqRealSpinEdit>
TField* Field(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop, double aMin,
              double aMax, double aStep, int aDecimals, const std::string& aUnit, int aWidth = 100) {
  // Passes range, step and decimals on to DSOptionsNumber and adds the unit as a suffix. The
  // field's range also matters to the handlers, which narrow the value to small integer types
  // without a check of their own.
  TField* edit = DSOptionsNumber<TField>(aOwner, aParent, aName, aLeft, aTop, aMin, aMax, aStep, aDecimals, aWidth);
  edit->SetSuffix(aUnit);
  return edit;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. A
// plain cast would cut 2.9 down to 2.
int32_t Whole(double aValue) { return static_cast<int32_t>(std::lround(aValue)); }

void ShowError(const std::string& aText) { MessageDlg(aText, mtError, {mbOK}, 0); }

}  // namespace

// ------------------------------------------------------------ the SENSO-Wheel page

void TDSOptionsForm::CreateSENSOWheelPage() {
  // Creates the controls first and connects them at the end, so the starting values set on the way
  // reach no handler. The handlers test SENSOWheelInterface when they run, which lets the page be
  // built with no wheel present.
  TTabSheet* page = TntTabSheetSENSOWheel;
  SENSOWheelCheckBox = CreateControl<TCheckBox>(this, page, "SENSOWheelCheckBox", 8, 8, 200, 17);
  PaneSensoWheel = CreateControl<TPanel>(this, page, "PaneSensoWheel", 8, 32, 620, 440);
  TPanel* pane = PaneSensoWheel;

  SENSOWheelCaribrationGroupBox = CreateControl<TGroupBox>(this, pane, "SENSOWheelCaribrationGroupBox", 8, 8, 604, 150);
  TGroupBox* c = SENSOWheelCaribrationGroupBox;
  SENSOWheelSWLabel = Caption(this, c, "SENSOWheelSWLabel", 8, 20, 110);
  SENSOWheelSWTrackBar = CreateControl<TTrackBar>(this, c, "SENSOWheelSWTrackBar", 120, 20, 420, 25);
  SENSOWheelSWTrackBar->SetRange(-kBarMaximum, kBarMaximum);
  // The bar shows the position and is moved by the timer; the user can't steer with it.
  SENSOWheelSWTrackBar->SetEnabled(false);
  SENSOWheelMinLabel = CreateControl<TLabel>(this, c, "SENSOWheelMinLabel", 120, 48, 60, 13);
  SENSOWheelMaxLabel = CreateControl<TLabel>(this, c, "SENSOWheelMaxLabel", 500, 48, 60, 13);
  SENSOWheelPositionOffsetLabel = Caption(this, c, "SENSOWheelPositionOffsetLabel", 8, 72);
  // Shows the offset with the opposite sign to the one the wheel and copy_SENSOWheel_Pos_Offset
  // hold, so every transfer between field and wheel has to negate it.
  SENSOWheelPositionOffsetZqRealSpinEdit =
      Field(this, c, "SENSOWheelPositionOffsetZqRealSpinEdit", 160, 72, -359, 359, 1, 0, " deg");
  SENSOWheelSetOffsetButton = CreateControl<TButton>(this, c, "SENSOWheelSetOffsetButton", 280, 70, 110, 25);
  SENSOWheelEndStopPositionsLabel = Caption(this, c, "SENSOWheelEndStopPositionsLabel", 8, 104);
  SENSOWheelEndStopPositionsZqRealSpinEdit =
      Field(this, c, "SENSOWheelEndStopPositionsZqRealSpinEdit", 160, 104, 10, 1440, 1, 0, " deg");
  // The lowest allowed angle stands in the field until UpdateSENSOWheelControls loads the one from
  // the wheel.
  SENSOWheelEndStopPositionsZqRealSpinEdit->SetValue(10);
  SENSOWheelCalibrateButton = CreateControl<TButton>(this, c, "SENSOWheelCalibrateButton", 280, 102, 110, 25);

  SENSOWheelResGroupBox = CreateControl<TGroupBox>(this, pane, "SENSOWheelResGroupBox", 8, 166, 296, 150);
  TGroupBox* r = SENSOWheelResGroupBox;
  SENSOWheelResLabel = Caption(this, r, "SENSOWheelResLabel", 8, 20, 100);
  SENSOWheelResZqRealSpinEdit = Field(this, r, "SENSOWheelResZqRealSpinEdit", 110, 20, 1, 5, 0.1, 1, "", 70);
  SENSOWheelResZqRealSpinEdit->SetValue(1);
  SENSOWheelHysteresisLabel = Caption(this, r, "SENSOWheelHysteresisLabel", 8, 52, 100);
  SENSOWheelHysteresisZqRealSpinEdit =
      Field(this, r, "SENSOWheelHysteresisZqRealSpinEdit", 110, 52, 0, 5, 0.01, 2, " Nm", 70);
  SENSOWheelResZqPaintBox = CreateControl<TZqPaintBox>(this, r, "SENSOWheelResZqPaintBox", 196, 20, 84, 84);

  SENSOWheelMotorSettingGroupBox =
      CreateControl<TGroupBox>(this, pane, "SENSOWheelMotorSettingGroupBox", 312, 166, 300, 230);
  TGroupBox* m = SENSOWheelMotorSettingGroupBox;
  SENSOWheelFrictionLabel = Caption(this, m, "SENSOWheelFrictionLabel", 8, 20);
  SENSOWheelFrictionZqRealSpinEdit = Field(this, m, "SENSOWheelFrictionZqRealSpinEdit", 160, 20, 0, 5000, 1, 0, " mNm");
  SENSOWheelSpringStiffnessLabel = Caption(this, m, "SENSOWheelSpringStiffnessLabel", 8, 48);
  SENSOWheelSpringStiffnessZqRealSpinEdit =
      Field(this, m, "SENSOWheelSpringStiffnessZqRealSpinEdit", 160, 48, 0, 2500, 1, 0, " mNm/deg");
  SENSOWheelDampingLabel = Caption(this, m, "SENSOWheelDampingLabel", 8, 76, 80);
  // Sits in the damping row between a shortened label and the field: the label ends at 88, where
  // the box begins, and the box ends at 158, just before the field at 160.
  SENSOWheelCheckBoxConstantDamping =
      CreateControl<TCheckBox>(this, m, "SENSOWheelCheckBoxConstantDamping", 88, 78, 70, 17);
  SENSOWheelDampingZqRealSpinEditNew =
      Field(this, m, "SENSOWheelDampingZqRealSpinEditNew", 160, 76, 0, 500, 1, 0, " mNm/rev/min");
  SENSOWheelContinuousTorqueLimitLabel = Caption(this, m, "SENSOWheelContinuousTorqueLimitLabel", 8, 104);
  SENSOWheelContinuousTorqueLimitZqRealSpinEdit =
      Field(this, m, "SENSOWheelContinuousTorqueLimitZqRealSpinEdit", 160, 104, 0, 200, 1, 0, " %");
  SENSOWheelPeakTorqueLimitLabel = Caption(this, m, "SENSOWheelPeakTorqueLimitLabel", 8, 132);
  SENSOWheelPeakTorqueLimitZqRealSpinEdit =
      Field(this, m, "SENSOWheelPeakTorqueLimitZqRealSpinEdit", 160, 132, 0, 100, 1, 0, " %");
  SENSOWheelGainTorqueLabel = Caption(this, m, "SENSOWheelGainTorqueLabel", 8, 160);
  SENSOWheelZqRealSpinEditGainTorque =
      Field(this, m, "SENSOWheelZqRealSpinEditGainTorque", 160, 160, 0, 200, 1, 0, " %");

  // The timer must exist before this method runs; here it just gets its handler. It is switched on
  // and off along with the wheel.
  SENSOWheelTimer->OnTimer = [this](TObject*) { SENSOWheelTimerTimer(); };
  SENSOWheelCheckBox->OnClick = [this](TObject*) { SENSOWheelCheckBoxClick(); };
  SENSOWheelCalibrateButton->OnClick = [this](TObject*) { SENSOWheelCalibrateButtonClick(); };
  SENSOWheelSetOffsetButton->OnClick = [this](TObject*) { SENSOWheelSetOffsetButtonClick(); };
  SENSOWheelResZqPaintBox->OnPaint = [this](TObject*) { PaintBoxPaint(SENSOWheelResZqPaintBox); };

  SENSOWheelPositionOffsetZqRealSpinEdit->OnChange = [this](TObject*) {
    // Keeps the offset in the copy without sending it; the wheel gets it when
    // SENSOWheelCalibrateButtonClick runs. An entry of 30 is kept as -30.
    if (SENSOWheelInterface) copy_SENSOWheel_Pos_Offset = -Whole(SENSOWheelPositionOffsetZqRealSpinEdit->GetValue());
  };
  SENSOWheelEndStopPositionsZqRealSpinEdit->OnChange = [this](TObject*) {
    TSENSOWheelThread* wheel = SENSOWheelInterface;
    if (!wheel) return;
    const int32_t angle = Whole(SENSOWheelEndStopPositionsZqRealSpinEdit->GetValue());
    // End stops take effect while the user edits, not first at calibration. The field's range of
    // 10 to 1440 fits the 16-bit argument, so the cast loses nothing.
    wheel->SetEndStopPositions(static_cast<uint16_t>(angle));
    // The two labels name the ends of the position bar, so they have to follow the angle: with 450
    // the left end reads -450 and the right end 450.
    SENSOWheelMinLabel->SetCaption(std::to_string(-angle) + IDS_DEGREES_SYMBOL);
    SENSOWheelMaxLabel->SetCaption(std::to_string(angle) + IDS_DEGREES_SYMBOL);
  };
  SENSOWheelResZqRealSpinEdit->OnChange = [this](TObject*) {
    if (!SENSOWheelInterface) return;
    SENSOWheelResZqPaintBox->Repaint();
    SENSOWheelInterface->SetResponsiveness(static_cast<float>(SENSOWheelResZqRealSpinEdit->GetValue()));
  };
  SENSOWheelHysteresisZqRealSpinEdit->OnChange = [this](TObject*) {
    if (SENSOWheelInterface)
      SENSOWheelInterface->SetHysteresis(static_cast<float>(SENSOWheelHysteresisZqRealSpinEdit->GetValue()));
  };
  // The motor settings: each field to its setter, as a whole number.
  using TWholeSetter = void (*)(TSENSOWheelThread&, int32_t);
  // The lambdas capture nothing and so convert to plain function pointers, which lets one table
  // hold setters of different argument types. The casts rely on the field ranges: up to 5000 fits
  // 16 bits, and the two torque limits, up to 200 and 100, fit 8 bits. A limit raised above 255
  // would wrap round unless the setter's type grew with it.
  const std::pair<TZqFloatSpinEdit*, TWholeSetter> motor[] = {
      {SENSOWheelFrictionZqRealSpinEdit,
       [](TSENSOWheelThread& w, int32_t v) { w.SetFriction(static_cast<uint16_t>(v)); }},
      {SENSOWheelDampingZqRealSpinEditNew,
       [](TSENSOWheelThread& w, int32_t v) { w.SetDamping(static_cast<uint16_t>(v)); }},
      {SENSOWheelSpringStiffnessZqRealSpinEdit,
       [](TSENSOWheelThread& w, int32_t v) { w.SetSpringStiffness(static_cast<uint16_t>(v)); }},
      {SENSOWheelContinuousTorqueLimitZqRealSpinEdit,
       [](TSENSOWheelThread& w, int32_t v) { w.SetContinuousTorqueLimit(static_cast<uint8_t>(v)); }},
      {SENSOWheelPeakTorqueLimitZqRealSpinEdit,
       [](TSENSOWheelThread& w, int32_t v) { w.SetPeakTorqueLimit(static_cast<uint8_t>(v)); }},
      {SENSOWheelZqRealSpinEditGainTorque,
       [](TSENSOWheelThread& w, int32_t v) { w.SetGainTorque(static_cast<float>(v)); }},
  };
  // The table is a local array, gone when the method returns, while the handlers live on with the
  // fields. Each handler therefore captures its own copies of the field pointer and the setter;
  // C++17 also doesn't let a lambda capture the names of a structured binding.
  for (const auto& [field, setter] : motor) {
    TZqFloatSpinEdit* edit = field;
    TWholeSetter set = setter;
    edit->OnChange = [edit, set](TObject*) {
      // The interface is looked up at each change instead of being captured, so the handler works
      // with the wheel present at that moment and does nothing if there is none.
      if (SENSOWheelInterface) set(*SENSOWheelInterface, Whole(edit->GetValue()));
    };
  }
  SENSOWheelCheckBoxConstantDamping->OnClick = [this](TObject*) {
    if (!SENSOWheelInterface) return;
    const bool constant = SENSOWheelCheckBoxConstantDamping->GetChecked();
    // The damping field follows this box: with constant damping off it is disabled, though it
    // still shows its value. UpdateSENSOWheelControls applies the same rule when the page is
    // refreshed.
    SENSOWheelInterface->ConstantDamping = constant;
    SENSOWheelDampingZqRealSpinEditNew->SetEnabled(constant);
  };
}

// Takes the snapshot that SENSOWheelReset later writes back, so it has to run before the user can
// change anything on the page. It dereferences the wheel unchecked: the caller must make sure
// there is one.
void TDSOptionsForm::KeepSENSOWheelValues() {
  const TSENSOWheelThread& wheel = *SENSOWheelInterface;
  copy_SENSOWheel_Res = wheel.GetResponsiveness();
  copy_SENSOWheel_Hys = wheel.GetHysteresis();
  copy_SENSOWheel_Fric = wheel.GetFriction();
  copy_SENSOWheel_Damp = wheel.GetDamping();
  copy_SENSOWheel_Spr = wheel.GetSpringStiffness();
  copy_SENSOWheel_CLimit = wheel.GetContinuousTorqueLimit();
  copy_SENSOWheel_PLimit = wheel.GetPeakTorqueLimit();
  // Whether the wheel was in use is kept too, as ticking or unticking the box takes effect at once
  // and has to be undone like a changed value.
  copy_SENSOWheel_GameController = SENSOWheel_GameController;
}

// Loads captions and values, then decides whether the page can be used. Fields are loaded from the
// wheel itself, not from the kept copies, so they show what is in force. With no wheel the
// captions are still set and the fields keep what they show.
void TDSOptionsForm::UpdateSENSOWheelControls() {
  SENSOWheelCheckBox->SetCaption(HelmdeckText(191));
  SENSOWheelCaribrationGroupBox->SetCaption(HelmdeckText(192));
  SENSOWheelCalibrateButton->SetCaption(HelmdeckText(193));
  SENSOWheelSWLabel->SetCaption(HelmdeckText(194));
  SENSOWheelSetOffsetButton->SetCaption(HelmdeckText(195));
  SENSOWheelPositionOffsetLabel->SetCaption(HelmdeckText(196));
  SENSOWheelEndStopPositionsLabel->SetCaption(HelmdeckText(197));
  SENSOWheelResGroupBox->SetCaption(HelmdeckText(22));
  SENSOWheelResLabel->SetCaption(HelmdeckText(22));
  SENSOWheelHysteresisLabel->SetCaption(HelmdeckText(198));
  SENSOWheelMotorSettingGroupBox->SetCaption(HelmdeckText(199));
  SENSOWheelFrictionLabel->SetCaption(HelmdeckText(200));
  SENSOWheelDampingLabel->SetCaption(HelmdeckText(201));
  SENSOWheelSpringStiffnessLabel->SetCaption(HelmdeckText(202));
  SENSOWheelContinuousTorqueLimitLabel->SetCaption(HelmdeckText(203));
  SENSOWheelPeakTorqueLimitLabel->SetCaption(HelmdeckText(204));
  SENSOWheelCheckBoxConstantDamping->SetCaption(HelmdeckText(215));
  SENSOWheelGainTorqueLabel->SetCaption(HelmdeckText(216));

  TSENSOWheelThread* wheel = SENSOWheelInterface;
  if (wheel) {
    SENSOWheelPositionOffsetZqRealSpinEdit->SetValue(-wheel->GetPositionOffset());
    // Set from the wheel after the field, so the copy holds the wheel's exact offset whatever the
    // field's change handler stored a moment earlier. An offset of -20 stays -20 here and shows as
    // 20 in the field.
    copy_SENSOWheel_Pos_Offset = wheel->GetPositionOffset();
    const int angle = wheel->GetEndStopPositions();
    SENSOWheelEndStopPositionsZqRealSpinEdit->SetValue(angle);
    SENSOWheelMaxLabel->SetCaption(std::to_string(angle) + HelmdeckText(20));
    SENSOWheelMinLabel->SetCaption(std::to_string(-angle) + HelmdeckText(20));
    SENSOWheelFrictionZqRealSpinEdit->SetValue(wheel->GetFriction());
    SENSOWheelCheckBoxConstantDamping->SetChecked(wheel->ConstantDamping);
    SENSOWheelDampingZqRealSpinEditNew->SetValue(wheel->GetDamping());
    SENSOWheelSpringStiffnessZqRealSpinEdit->SetValue(wheel->GetSpringStiffness());
    SENSOWheelContinuousTorqueLimitZqRealSpinEdit->SetValue(wheel->GetContinuousTorqueLimit());
    SENSOWheelPeakTorqueLimitZqRealSpinEdit->SetValue(wheel->GetPeakTorqueLimit());
    SENSOWheelZqRealSpinEditGainTorque->SetValue(wheel->GetGainTorque());
    SENSOWheelResZqRealSpinEdit->SetValue(wheel->GetResponsiveness());
    SENSOWheelHysteresisZqRealSpinEdit->SetValue(wheel->GetHysteresis());
  }
  // The wheel belongs to the game-controller rig. With another rig selected it is stopped and
  // released before the page is greyed out, so it doesn't keep running with no control left to
  // switch it off. The flag tested inside prevents stopping a wheel that isn't in use.
  if (!wheel || p_helmdeck.GetCurrentDSType() != gameControllerDS) {
    if (wheel && SENSOWheel_GameController) {
      wheel->Stop();
      wheel->Uninitialize();
      SENSOWheel_GameController = false;
    }
    SENSOWheelCheckBox->SetChecked(false);
    SENSOWheelCheckBox->SetEnabled(false);
    SENSOWheelTimer->SetEnabled(false);
    PaneSensoWheel->SetEnabled(false);
    PassEnabledState(PaneSensoWheel, false);
  } else {
    SENSOWheelCheckBox->SetEnabled(true);
    // The box, the timer and the pane all follow the one flag, so the page can't show a wheel as
    // switched on while its position stands still. The box itself stays enabled, as it is the way
    // to switch the wheel on.
    const bool inUse = SENSOWheel_GameController;
    SENSOWheelCheckBox->SetChecked(inUse);
    SENSOWheelTimer->SetEnabled(inUse);
    if (inUse) TntPageControlDSOptions->SetEnabled(true);
    PaneSensoWheel->SetEnabled(inUse);
    PassEnabledState(PaneSensoWheel, inUse);
  }
  // The bar only shows; the damping field takes a value only for constant damping.
  SENSOWheelSWTrackBar->SetEnabled(false);
  // Comes after the PassEnabledState calls above so that it has the last word on this field. Three
  // things must hold: a wheel, constant damping and a ticked box.
  SENSOWheelDampingZqRealSpinEditNew->SetEnabled(wheel && wheel->ConstantDamping && SENSOWheelCheckBox->GetChecked());
  SENSOWheelResZqPaintBox->Repaint();
}

// Switches the wheel on or off as soon as the box is clicked. SENSOWheel_GameController records
// the outcome, and the closing UpdateControls call brings the dialog in line with it, whether
// switching worked or not.
void TDSOptionsForm::SENSOWheelCheckBoxClick() {
  TSENSOWheelThread* wheel = SENSOWheelInterface;
  // The box set by code switches nothing.
  if (!wheel || updatingControls) return;
  if (SENSOWheelCheckBox->GetChecked()) {
    if (!SENSOWheel_GameController) {
      // Start and the flag depend on Initialize succeeding; the timer begins polling after Start,
      // so it shows a running wheel.
      if (wheel->Initialize()) {
        SENSOWheel_GameController = true;
        wheel->Start();
        SENSOWheelTimer->SetEnabled(true);
        // Inactive end stops bring up a message and nothing more: the wheel stays switched on.
        if (!wheel->GetEndStopsActive()) ShowError("EndStops is not active");
      } else {
        {
          // Clearing the box can raise its click event again. With the flag set, that nested call
          // returns at once instead of taking the off branch for a wheel that never started. The
          // inner block ends the flag's scope before the message box opens, so it isn't held while
          // the user reads.
          TFlagScope untick(updatingControls, true);
          SENSOWheelCheckBox->SetChecked(false);
        }
        ShowError("Cannot initialize SENSO-Wheel");
      }
    }
  } else {
    // The reverse of switching on: the wheel is stopped first and released after that.
    wheel->Stop();
    wheel->Uninitialize();
    SENSOWheel_GameController = false;
    SENSOWheelTimer->SetEnabled(false);
  }
  UpdateControls();
}

void TDSOptionsForm::SENSOWheelTimerTimer() {
  if (!SENSOWheelInterface) return;
  const int maximum = std::abs(SENSOWheelSWTrackBar->GetMax());
  // The position, -1 to 1, is scaled by the bar's own maximum, so a change of kBarMaximum needs no
  // change here. With a maximum of 100, 0.254 gives 25.
  const int p = static_cast<int>(std::lround(SENSOWheelInterface->GetSteeringPosition() * maximum));
  SENSOWheelSWTrackBar->SetPosition(p);
  // The selection colours the stretch from the centre to the pointer. At 25 it runs from 0 to 25,
  // at -40 from -40 to 0; min and max keep the start at or below the end on both sides.
  SENSOWheelSWTrackBar->SetSelStart(std::min(0, p));
  SENSOWheelSWTrackBar->SetSelEnd(std::max(0, p));
}

// Makes the present settings final for the wheel in a fixed order: check that it stands within the
// end stops, set them, send the kept offset, calibrate. A refusal at the check leaves before any
// of these calls.
void TDSOptionsForm::SENSOWheelCalibrateButtonClick() {
  TSENSOWheelThread* wheel = SENSOWheelInterface;
  if (!wheel) return;
  // The angle from the counts: the relative position stops at the end stops
  // in use, which the field has already set, and would hide a wheel beyond them.
  const int32_t present = Whole(std::fabs(wheel->GetPosition() * TSENSOWheelThread::DEGREES_PER_COUNT));
  const int32_t endStops = Whole(SENSOWheelEndStopPositionsZqRealSpinEdit->GetValue());
  // Both sides are whole degrees, so a wheel exactly at the limit passes. At 95.4 degrees the
  // wheel counts as 95: end stops of 95 are accepted, 90 are refused.
  if (endStops < present) {
    ShowError("Steering position exceeds EndStopPositions");
    return;
  }
  wheel->SetEndStopPositions(static_cast<uint16_t>(endStops));
  // Read back instead of taken from the field, so the labels show the angle the wheel reports.
  const int angle = wheel->GetEndStopPositions();
  SENSOWheelMaxLabel->SetCaption(std::to_string(angle));
  SENSOWheelMinLabel->SetCaption(std::to_string(-angle));
  // Here the offset typed in the field or taken by the Set offset button first reaches the wheel.
  // It has to be there before Calibrate is called.
  wheel->SetPositionOffset(static_cast<int16_t>(copy_SENSOWheel_Pos_Offset));
  wheel->Calibrate();
}

// Takes the wheel's present angle as the new offset, so the user can turn the wheel to the wanted
// place instead of typing a number. It changes the field and the copy; the wheel itself is told at
// the next calibration.
void TDSOptionsForm::SENSOWheelSetOffsetButtonClick() {
  TSENSOWheelThread* wheel = SENSOWheelInterface;
  if (!wheel) return;
  // The relative position times the end-stop angle gives degrees, and subtracting the offset in
  // force takes it out again. With end stops of 450, position 0.1 and offset -20 this is 45 + 20 =
  // 65, so the copy becomes -65 and the field 65.
  const double p = wheel->GetSteeringPosition() * wheel->GetEndStopPositions() - wheel->GetPositionOffset();
  // Both limits count as inside: exactly 360 passes, 360.5 is refused. The check uses the
  // unrounded angle, and a refusal leaves field and copy untouched.
  if (p > kOffsetLimit || p < -kOffsetLimit) {
    ShowError("Steering position is out of range(-360 - 360)");
    return;
  }
  const int32_t a = Whole(p);
  copy_SENSOWheel_Pos_Offset = -a;
  SENSOWheelPositionOffsetZqRealSpinEdit->SetValue(a);
}

// Undoes the changes the page applied at once, by writing the values from KeepSENSOWheelValues
// back to the wheel. That method must have run before, or the copies hold nothing worth restoring.
// The fields are not touched here.
void TDSOptionsForm::SENSOWheelReset() {
  TSENSOWheelThread* wheel = SENSOWheelInterface;
  if (!wheel) return;
  wheel->SetResponsiveness(copy_SENSOWheel_Res);
  wheel->SetHysteresis(copy_SENSOWheel_Hys);
  wheel->SetFriction(copy_SENSOWheel_Fric);
  wheel->SetDamping(copy_SENSOWheel_Damp);
  wheel->SetSpringStiffness(copy_SENSOWheel_Spr);
  wheel->SetContinuousTorqueLimit(copy_SENSOWheel_CLimit);
  wheel->SetPeakTorqueLimit(copy_SENSOWheel_PLimit);
  // After the values, the on/off state is put back. A wheel switched on since the snapshot is
  // stopped and released; if the state is the same as then, neither branch runs.
  if (!copy_SENSOWheel_GameController && SENSOWheel_GameController) {
    wheel->Stop();
    wheel->Uninitialize();
    SENSOWheel_GameController = false;
  } else if (copy_SENSOWheel_GameController && !SENSOWheel_GameController) {
    SENSOWheel_GameController = true;
    wheel->Initialize();
    wheel->Start();
  }
}

// ------------------------------------------------------------ the steering-wheel control group

void TDSOptionsForm::CreateSteeringControlGroup() {
  // Stands on the input page that CreateLiveControls also fills, right under the vibration group,
  // which ends at 118 while this one starts at 120. A taller vibration group would run into it.
  GroupBoxSteeringControl =
      CreateControl<TGroupBox>(this, TntTabSheetInput, "GroupBoxSteeringControl", 316, 120, 300, 178);
  TGroupBox* g = GroupBoxSteeringControl;
  LabelSteeringWheelControlExpl = CreateControl<TLabel>(this, g, "LabelSteeringWheelControlExpl", 8, 14, 284, 26);
  LabelSteeringWheelControlExpl->SetWordWrap(true);
  GroupBoxAngleControlTest = CreateControl<TGroupBox>(this, g, "GroupBoxAngleControlTest", 8, 42, 284, 70);
  TGroupBox* t = GroupBoxAngleControlTest;
  LabelMaxTorque = Caption(this, t, "LabelMaxTorque", 8, 14, 70);
  // This group names TZqFloatSpinEdit as the field type, in place of the template's default used
  // on the wheel page.
  SpinEditTorque = Field<TZqFloatSpinEdit>(this, t, "SpinEditTorque", 76, 14, 0, 8, 0.1, 1, " Nm", 64);
  LabelAngleControlCommand = Caption(this, t, "LabelAngleControlCommand", 146, 14, 50);
  SpinEditAngle =
      Field<TZqFloatSpinEdit>(this, t, "SpinEditAngle", 200, 14, -360, 360, 1, 0, " " + IDS_DEGREES_SYMBOL, 76);
  ButtonTestWheelControl = CreateControl<TButton>(this, t, "ButtonTestWheelControl", 76, 40, 64, 25);
  ButtonStopWheelControl = CreateControl<TButton>(this, t, "ButtonStopWheelControl", 200, 40, 64, 25);
  LabelDelaySteeringWheelControl = Caption(this, g, "LabelDelaySteeringWheelControl", 8, 118, 60);
  SpinEditDelay = Field<TZqFloatSpinEdit>(this, g, "SpinEditDelay", 70, 118, 0, 0.5, 0.01, 3, " sec", 72);
  LabelIntertiaMoment = Caption(this, g, "LabelIntertiaMoment", 148, 118, 60);
  SpinEditInertia =
      Field<TZqFloatSpinEdit>(this, g, "SpinEditInertia", 210, 118, 0, 10, 0.01, 2, IDEOGRAPHIC_SPACE + "g m^2", 82);
  LabelShiftMoment = Caption(this, g, "LabelShiftMoment", 8, 146, 60);
  SpinEditShift =
      Field<TZqFloatSpinEdit>(this, g, "SpinEditShift", 70, 146, 0, 1, 0.01, 2, IDEOGRAPHIC_SPACE + "N m", 72);
  LabelResistiveMoment = Caption(this, g, "LabelResistiveMoment", 148, 146, 60);
  SpinEditResis =
      Field<TZqFloatSpinEdit>(this, g, "SpinEditResis", 210, 146, 0, 1, 0.01, 2, IDEOGRAPHIC_SPACE + "N m", 82);

  ButtonTestWheelControl->OnClick = [this](TObject*) { ButtonTestWheelControlClick(); };
  // Enter in the angle field does the same as the test button, so a series of angles can be tried
  // from the keyboard. Other keys pass through untouched.
  SpinEditAngle->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
    if (key == VK_RETURN) ButtonTestWheelControlClick();
  };
  ButtonStopWheelControl->OnClick = [this](TObject*) { ButtonStopWheelControlClick(); };
  // The four fields share one handler because the rig takes these parameters together in a single
  // call. Torque and angle are left out: they are sent with the test button.
  for (TZqFloatSpinEdit* field : {SpinEditDelay, SpinEditInertia, SpinEditShift, SpinEditResis})
    field->OnChange = [this](TObject*) { SteerWheelParameterChanged(); };
}

// Sets the group's texts and loads the four parameters from the rig's mappings. Torque and angle
// have no mapping here and keep what the user entered, so a refresh doesn't disturb a test.
void TDSOptionsForm::UpdateSteeringControlValues() {
  GroupBoxSteeringControl->SetCaption(HelmdeckText(159));
  LabelSteeringWheelControlExpl->SetCaption(HelmdeckText(208));
  GroupBoxAngleControlTest->SetCaption(HelmdeckText(164));
  LabelMaxTorque->SetCaption(HelmdeckText(213));
  LabelAngleControlCommand->SetCaption(HelmdeckText(40));
  ButtonTestWheelControl->SetCaption(HelmdeckText(117));
  ButtonStopWheelControl->SetCaption(HelmdeckText(142));
  LabelDelaySteeringWheelControl->SetCaption(HelmdeckText(160));
  LabelIntertiaMoment->SetCaption(HelmdeckText(161));
  LabelShiftMoment->SetCaption(HelmdeckText(162));
  LabelResistiveMoment->SetCaption(HelmdeckText(163));
  const TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  SpinEditDelay->SetValue(m.SteerWheelDelay);
  SpinEditInertia->SetValue(m.SteerWheelInertia);
  SpinEditShift->SetValue(m.SteerWheelShiftMoment);
  SpinEditResis->SetValue(m.SteerWheelResisMoment);
}

// Sends the target angle together with the torque from the field next to it. Both are read at the
// press, so a later edit has no effect until the next press or Enter.
void TDSOptionsForm::ButtonTestWheelControlClick() {
  ZqNerevoSimulation1->SetSteerWheelTheta(SpinEditAngle->GetValue(), SpinEditTorque->GetValue());
}

// Switches the angle control off and leaves the fields alone, so the same command can be sent
// again with the test button.
void TDSOptionsForm::ButtonStopWheelControlClick() { ZqNerevoSimulation1->SetSteerWheelControlSwitch(false); }

void TDSOptionsForm::SteerWheelParameterChanged() {
  // Fields filled by code must not send. The four are loaded one after another, so after the first
  // SetValue a call from here would pair the new delay with three old values. Code that fills them
  // therefore needs updatingControls set around it.
  if (updatingControls) return;
  ZqNerevoSimulation1->SetSteerWheelParameter(SpinEditDelay->GetValue(), SpinEditInertia->GetValue(),
                                              SpinEditShift->GetValue(), SpinEditResis->GetValue());
}
