/*
 * Builds the frame's spin edits from the table WASHOUT_CONTROLS and carries values between them
 * and p_settings. A control sits in p_controls at the position of its table entry, while the
 * entry's index names the value in the settings array. Values go out to the controls through
 * UpdateControls, which raises p_showing so that the change handlers stay quiet, and come back one
 * at a time through ValueSpinChange. Captions are looked up by component name, so the controls
 * have to exist before DoFormShow runs.
 */
#include "FrameMotionPlatformSetting.h"

#include "HelmdeckResIDs.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int S = waSurge, W = waSway, H = waHeave, Y = waYaw;
// The limits take three values to an axis: kind 0 is the position, 1 the speed, 2 the
// acceleration. CreateControls divides by the same 3 to get column and row back, so the two must
// change together.
constexpr int L(int axis, int kind) { return 3 * axis + kind; }
// The value is also the row in the parameter group, 0 to 9. Heave and yaw have no control for
// value 9.
constexpr int C(int channel, int value) { return WASHOUT_CHANNEL_BASE + WASHOUT_CHANNEL_VALUES * channel + value; }
// The three yaw controls the form gives no maximum.
constexpr double OPEN_MAX = 100000;

// Captions by text number.
struct TCaption {
  // Has to equal the name given to CreateControl letter for letter; a mismatch goes unreported and
  // leaves the caption unset.
  const char* name;
  int text;
};
// A new label needs an entry here as well as its line in CreateControls.
constexpr TCaption CAPTIONS[] = {
    {"useDefaultCheckBox", 302}, {"ImportButton", 303}, {"ExportButton", 304}, {"ResetButton", 305},
    {"GroupBoxLimits", 306}, {"LabelLimitsPosition", 307}, {"LabelLimitsSpeed", 308},
    {"LabelLimitsAcceleration", 309}, {"LabelLimitsSurge", 310}, {"LabelLimitsSway", 311},
    {"LabelLimitsHeave", 312}, {"LabelYawLmit", 313}, {"LabelLimitsPitch", 314}, {"LabelLimitsRoll", 315},
    {"GroupBoxParameters", 316}, {"LabelParametersJerkThreshold", 317},
    {"LabelParametersAccelerationTime", 318}, {"LabelParametersAcceleration", 319},
    {"LabelParametersPositionThreshold", 320}, {"LabelParametersStoppingAcceleration", 321},
    {"LabelParametersMaxJerk", 322}, {"LabelParametersWishedAccelerationFactor", 323},
    {"LabelParametersTiltCompensationFactor", 324}, {"LabelParametersAccelerationSmoothing", 325},
    {"LabelParametersAngleSmoothingFactor", 326}, {"LabelParametersWidthAngleFactor", 327},
    {"LabelParametersSurge", 328}, {"LabelParametersSway", 329}, {"LabelParametersHeave", 330},
    {"LabelParametersYaw", 331}, {"LabelParametersPitch", 332}, {"LabelParametersRoll", 333},
};

}  // namespace

// Units: "m", "m/s", "m/s2" as shown; "deg" stands for the degree sign.
const std::array<TWashoutControlSpec, WASHOUT_CONTROL_COUNT> WASHOUT_CONTROLS{{
    {"surgePositionSpin", L(S, 0), 0, 100, 1, 0, "m", false},
    {"surgeSpeedSpin", L(S, 1), 0, 1000, 1, 0, "m/s", false},
    {"surgeAccSpin", L(S, 2), 0, 10000, 1, 0, "m/s²", false},
    {"swayPositionSpin", L(W, 0), 0, 100, 1, 0, "m", false},
    {"swaySpeedSpin", L(W, 1), 0, 1000, 1, 0, "m/s", false},
    {"swayAccSpin", L(W, 2), 0, 10000, 1, 0, "m/s²", false},
    {"heavePositionSpin", L(H, 0), 0, 100, 1, 0, "m", false},
    {"heaveSpeedSpin", L(H, 1), 0, 1000, 1, 0, "m/s", false},
    {"heaveAccSpin", L(H, 2), 0, 10000, 1, 0, "m/s²", false},
    {"yawPositionSpin", L(Y, 0), 0, 10, 1, 0, "deg", true},
    {"yawSpeedSpin", L(Y, 1), 0, 100, 1, 0, "deg/s", true},
    {"yawAccSpin", L(Y, 2), 0, 360, 1, 0, "deg/s²", true},
    {"pitchPositionSpin", L(waPitch, 0), 0, 10, 1, 0, "deg", true},
    {"pitchSpeedSpin", L(waPitch, 1), 0, 100, 1, 0, "deg/s", true},
    {"pitchAccSpin", L(waPitch, 2), 0, 360, 1, 0, "deg/s²", true},
    {"rollPositionSpin", L(waRoll, 0), 0, 10, 1, 0, "deg", true},
    {"rollSpeedSpin", L(waRoll, 1), 0, 100, 1, 0, "deg/s", true},
    {"rollAccSpin", L(waRoll, 2), 0, 360, 1, 0, "deg/s²", true},
    // surge
    {"surgeJerkSpin", C(S, 0), 0, 100, 1, 0, "m", false},
    {"surgeAccTimeSpin", C(S, 1), 0, 10, 0.1, 1, "s", false},
    {"surgeAccelerationSpin", C(S, 2), 0, 1, 0.01, 2, "m/s²", false},
    {"surgePositionThresholdSpin", C(S, 3), 0, 1, 0.001, 3, "m", false},
    {"surgeStoppingAcceleration", C(S, 4), 0, 100, 1, 0, "m/s²", false},
    {"surgeMaxJerkSpin", C(S, 5), 0, 100, 1, 0, "m", false},
    {"surgeWishedAccFactorSpin", C(S, 6), 0, 100, 0.1, 2, "m/s²", false},
    {"surgeTiltCompensationFactorSpin", C(S, 7), 0, 10, 0.1, 1, "", false},
    {"surgeImputAccelerationSmoothingSpin", C(S, 8), 0, 1000, 100, 0, "", false},
    {"surgeAngleSmoothingFactorSpin", C(S, 9), 0, 10000, 100, 0, "", false},
    // sway
    {"swayJerkSpin", C(W, 0), 0, 100, 1, 0, "m", false},
    {"swayAccTimeSpin", C(W, 1), 0, 10, 0.1, 2, "s", false},
    {"swayAccelerationSpin", C(W, 2), 0, 1, 0.01, 2, "m/s²", false},
    {"swayPositionThresholdSpin", C(W, 3), 0, 1, 0.001, 3, "m", false},
    {"swayStoppingAcceleration", C(W, 4), 0, 100, 1, 0, "m/s²", false},
    {"swayMaxJerkSpin", C(W, 5), 0, 100, 1, 0, "m", false},
    {"swayWishedAccFactorSpin", C(W, 6), 0, 100, 0.1, 2, "m/s²", false},
    {"swayTiltCompensationFactorSpin", C(W, 7), 0, 10, 0.1, 1, "", false},
    {"swayImputAccelerationSmoothingSpin", C(W, 8), 0, 1000, 100, 0, "", false},
    {"swayAngleSmoothingFactorSpin", C(W, 9), 0, 10000, 100, 0, "", false},
    // heave
    {"heaveJerkSpin", C(H, 0), 0, 100, 1, 0, "m", false},
    {"heaveAccTimeSpin", C(H, 1), 0, 10, 0.1, 1, "s", false},
    {"heaveAccelerationSpin", C(H, 2), 0, 1, 0.01, 2, "m/s²", false},
    {"heavePositionThresholdSpin", C(H, 3), 0, 1, 0.001, 3, "m", false},
    {"heaveStoppingAcceleration", C(H, 4), 0, 100, 1, 0, "m/s²", false},
    {"heaveMaxJerkSpin", C(H, 5), 0, 100, 1, 0, "m", false},
    {"heaveWishedAccFactorSpin", C(H, 6), 0, 100, 0.1, 2, "m/s²", false},
    {"heaveTiltCompensationFactorSpin", C(H, 7), 0, 10, 0.1, 1, "", false},
    {"heaveImputAccelerationSmoothingSpin", C(H, 8), 0, 1000, 100, 0, "", false},
    // yaw
    {"yawJerkSpin", C(Y, 0), -180, 100, 0.1, 1, "deg", true},
    {"yawAccTimeSpin", C(Y, 1), 0, 10, 1, 0, "s", false},
    {"yawAccelerationSpin", C(Y, 2), 0, 10, 1, 0, "deg/s²", true},
    {"yawPositionThresholdSpin", C(Y, 3), 0, OPEN_MAX, 1, 0, "deg", true},
    {"yawStoppingAcceleration", C(Y, 4), 0, OPEN_MAX, 1, 0, "deg/s²", true},
    {"yawMaxJerkSpin", C(Y, 5), 0, 1000, 1, 0, "deg", true},
    {"yawWishedAccFactorSpin", C(Y, 6), 0, OPEN_MAX, 0.1, 2, "deg/s²", false},
    {"yawTiltCompensationFactorSpin", C(Y, 7), 0, 10, 0.1, 1, "", false},
    {"yawImputAccelerationSmoothingSpin", C(Y, 8), 0, 1000000, 100, 0, "", false},
    // tilt
    {"pitchWishedAngleFactorSpin", WASHOUT_PITCH_WISHED_ANGLE_FACTOR, 0, 10, 0.1, 1, "", false},
    {"rollWishedAngleFactorSpin", WASHOUT_ROLL_WISHED_ANGLE_FACTOR, 0, 10, 0.1, 1, "", false},
}};

// The values are not filled in here: the controls show the settings once SetSettings or
// UpdateControls is called.
TZqMotionPlatformSettingsFrame::TZqMotionPlatformSettingsFrame(TComponent* aOwner) : TFrame(aOwner) {
  SetName("ZqMotionPlatformSettingsFrame");
  SetBounds(0, 0, 640, 520);
  CreateControls();
  DoFormShow();
}

// Positions are computed: a spin's index gives its group, column and row, and the headings use the
// same steps. Coordinates count from the parent's corner. The frame is the owner of the controls,
// so the raw pointers kept here need no deletion.
void TZqMotionPlatformSettingsFrame::CreateControls() {
  useDefaultCheckBox = CreateControl<TCheckBox>(this, this, "useDefaultCheckBox", 8, 8, 120, 17);
  ImportButton = CreateControl<TButton>(this, this, "ImportButton", 200, 4, 110, 25);
  ExportButton = CreateControl<TButton>(this, this, "ExportButton", 316, 4, 110, 25);
  ResetButton = CreateControl<TButton>(this, this, "ResetButton", 432, 4, 80, 25);
  GroupBoxLimits = CreateControl<TGroupBox>(this, this, "GroupBoxLimits", 8, 36, 624, 110);
  GroupBoxParameters = CreateControl<TGroupBox>(this, this, "GroupBoxParameters", 8, 152, 624, 360);

  // Limits: a column per axis, a row per kind.
  static const char* const limitColumns[] = {"LabelLimitsSurge", "LabelLimitsSway", "LabelLimitsHeave",
                                             "LabelYawLmit", "LabelLimitsPitch", "LabelLimitsRoll"};
  static const char* const limitRows[] = {"LabelLimitsPosition", "LabelLimitsSpeed", "LabelLimitsAcceleration"};
  // The headings have to stand in the order of the axis numbers, since a spin's column is its
  // index divided by 3.
  for (int axis = 0; axis < 6; ++axis)
    CreateControl<TLabel>(this, GroupBoxLimits, limitColumns[axis], 110 + 84 * axis, 16, 80, 13);
  // Labels start at 36 where the spins start at 32, which centres a label 13 high on a spin 21
  // high. The parameter rows do the same.
  for (int kind = 0; kind < 3; ++kind)
    CreateControl<TLabel>(this, GroupBoxLimits, limitRows[kind], 8, 36 + 24 * kind, 100, 13);
  static const char* const channelColumns[] = {"LabelParametersSurge", "LabelParametersSway",
                                               "LabelParametersHeave", "LabelParametersYaw"};
  // The order is that of the value argument of C: entry 3, the position threshold, labels the
  // controls made with value 3.
  static const char* const channelRows[] = {
      "LabelParametersJerkThreshold", "LabelParametersAccelerationTime", "LabelParametersAcceleration",
      "LabelParametersPositionThreshold", "LabelParametersStoppingAcceleration", "LabelParametersMaxJerk",
      "LabelParametersWishedAccelerationFactor", "LabelParametersTiltCompensationFactor",
      "LabelParametersAccelerationSmoothing", "LabelParametersAngleSmoothingFactor"};
  for (int channel = 0; channel < 4; ++channel)
    CreateControl<TLabel>(this, GroupBoxParameters, channelColumns[channel], 200 + 100 * channel, 16, 90, 13);
  for (int row = 0; row < 10; ++row)
    CreateControl<TLabel>(this, GroupBoxParameters, channelRows[row], 8, 36 + 26 * row, 180, 13);
  // The two tilt factors get a row of their own below the ten channel rows, whose last spin ends
  // at 32 + 26 * 9 + 21 = 287.
  CreateControl<TLabel>(this, GroupBoxParameters, "LabelParametersPitch", 200, 300, 90, 13);
  CreateControl<TLabel>(this, GroupBoxParameters, "LabelParametersRoll", 300, 300, 90, 13);
  CreateControl<TLabel>(this, GroupBoxParameters, "LabelParametersWidthAngleFactor", 8, 320, 180, 13);

  const std::string degrees = IDS_DEGREES_SYMBOL;
  for (size_t i = 0; i < WASHOUT_CONTROLS.size(); ++i) {
    const TWashoutControlSpec& spec = WASHOUT_CONTROLS[i];
    TWinControl* parent = GroupBoxParameters;
    int left = 0, top = 0;
    // Undoes L: index 13 gives column 13 / 3 = 4 and row 13 % 3 = 1, so left is 446 and top is 56.
    if (spec.index < WASHOUT_CHANNEL_BASE) {
      parent = GroupBoxLimits;
      left = 110 + 84 * (spec.index / 3);
      top = 32 + 24 * (spec.index % 3);
    } else if (spec.index < WASHOUT_PITCH_WISHED_ANGLE_FACTOR) {
      // Undoes C: with ten values to a channel, offset 23 is channel 2 and value 3, so left is 400
      // and top is 110.
      const int offset = spec.index - WASHOUT_CHANNEL_BASE;
      left = 200 + 100 * (offset / WASHOUT_CHANNEL_VALUES);
      top = 32 + 26 * (offset % WASHOUT_CHANNEL_VALUES);
    } else {
      // Puts the pitch factor at 200 and, as long as its index is one higher, the roll factor at
      // 300 under its heading.
      left = 200 + 100 * (spec.index - WASHOUT_PITCH_WISHED_ANGLE_FACTOR);
      top = 316;
    }
    auto* edit = CreateControl<TZqFloatSpinEdit>(this, parent, spec.name, left, top, 92, 21);
    edit->SetMinValue(spec.minValue);
    edit->SetMaxValue(spec.maxValue);
    edit->SetEnforceRange(true);
    edit->SetIncrement(spec.increment);
    edit->SetDecimals(spec.decimals);
    std::string unit = spec.unit;
    // Replaces just the three leading letters, so "deg/s²" becomes the degree sign followed by
    // "/s²".
    if (unit.starts_with("deg")) unit = degrees + unit.substr(3);
    // The space parts number and unit; a factor without a unit gets no suffix at all.
    if (!unit.empty()) edit->SetSuffix(" " + unit);
    // Hooked after range and decimals are set, so a change raised by those calls can't reach
    // ValueSpinChange while p_controls[i] is still null. The lambda refers to the table entry
    // itself; a copy would break the pointer arithmetic in ValueSpinChange.
    edit->OnChange = [this, &spec](TObject*) { ValueSpinChange(spec); };
    p_controls[i] = edit;
  }

  useDefaultCheckBox->OnClick = [this](TObject*) { useDefaultCheckBoxClick(); };
  ImportButton->OnClick = [this](TObject*) { ImportButtonClick(); };
  ExportButton->OnClick = [this](TObject*) { ExportButtonClick(); };
  ResetButton->OnClick = [this](TObject*) { ResetButtonClick(); };

  OpenDialog1 = CreateComponent<TOpenDialog>(this);
  OpenDialog1->SetFilter("INI File (.ini)|*.ini");
  SaveDialog1 = CreateComponent<TSaveDialog>(this);
  SaveDialog1->SetFilter("INI File|*.ini");
  // A name typed without an extension gets .ini, so the import filter finds the file again.
  SaveDialog1->SetDefaultExt("ini");
}

void TZqMotionPlatformSettingsFrame::DoFormShow() {
  // Has to come before the loop, which fetches the texts. Without host services the language stays
  // as it was.
  if (auto* services = theApplicationServices) HelmdeckRes.SetLanguage(services->GetLanguage());
  for (const TCaption& caption : CAPTIONS)
    if (auto* control = dynamic_cast<TControl*>(FindComponent(caption.name)))
      control->SetCaption(HelmdeckText(caption.text));
}

// Searches, because index and table position drift apart: the heave slot without a control puts
// the yaw channel values one position behind their indices.
TZqFloatSpinEdit* TZqMotionPlatformSettingsFrame::ValueControl(int aIndex) const {
  for (size_t i = 0; i < WASHOUT_CONTROLS.size(); ++i)
    if (WASHOUT_CONTROLS[i].index == aIndex) return p_controls[i];
  return nullptr;
}

// Replaces the whole object, the custom set and the switch included, so edits not yet fetched with
// GetSettings are lost.
void TZqMotionPlatformSettingsFrame::SetSettings(const TWashoutParameters& aSettings) {
  p_settings = aSettings;
  UpdateControls();
}

void TZqMotionPlatformSettingsFrame::UpdateControls() {
  // The earlier state is put back instead of false, so a nested call doesn't wake the handlers
  // while the outer one is still filling.
  const bool wasShowing = p_showing;
  p_showing = true;
  // Without the catch an exception would leave p_showing set, and later edits by the user would be
  // dropped silently.
  try {
    useDefaultCheckBox->SetChecked(p_settings.useDefault);
    for (size_t i = 0; i < WASHOUT_CONTROLS.size(); ++i) {
      const TWashoutControlSpec& spec = WASHOUT_CONTROLS[i];
      const double stored = p_settings.GetCurrentSettings()[static_cast<size_t>(spec.index)];
      // A stored 0.1745 rad shows as about 10 degrees; ValueSpinChange converts it back.
      p_controls[i]->SetValue(spec.radians ? RadToDeg(stored) : stored);
    }
  } catch (...) {
    p_showing = wasShowing;
    throw;
  }
  p_showing = wasShowing;
}

// aSpec has to be an element of WASHOUT_CONTROLS, as its address gives the position of the
// control.
void TZqMotionPlatformSettingsFrame::ValueSpinChange(const TWashoutControlSpec& aSpec) {
  if (p_showing) return;
  // Starts from the whole set in force, so the custom set becomes that set with one value changed.
  // The switch useDefault is not touched.
  WashoutSettingsType values = p_settings.GetCurrentSettings();
  // For heavePositionSpin, the seventh entry, the difference is 6 and p_controls[6] is read.
  const double shown = p_controls[static_cast<size_t>(&aSpec - WASHOUT_CONTROLS.data())]->GetValue();
  values[static_cast<size_t>(aSpec.index)] = aSpec.radians ? DegToRad(shown) : shown;
  p_settings.customSettings = values;
}

// In the VCL, setting Checked from code raises OnClick as a click does, so the guard is needed
// here too.
void TZqMotionPlatformSettingsFrame::useDefaultCheckBoxClick() {
  if (p_showing) return;
  p_settings.useDefault = useDefaultCheckBox->GetChecked();
}

// Cancel leaves settings, file name and controls alone. The name is recorded after the import, so
// an import that throws keeps the former one.
void TZqMotionPlatformSettingsFrame::ImportButtonClick() {
  if (!OpenDialog1->Execute()) return;
  const std::string file = OpenDialog1->GetFileName();
  p_settings.ImportINIFile(file);
  p_parameterFileName = file;
  UpdateControls();
}

// Exports p_settings and not the rounded numbers on display. Nothing shown changes, so no refresh
// follows.
void TZqMotionPlatformSettingsFrame::ExportButtonClick() {
  if (!SaveDialog1->Execute()) return;
  const std::string file = SaveDialog1->GetFileName();
  p_settings.ExportTo(file);
  p_parameterFileName = file;
}

// The parameter file name survives a reset and still gives the file last imported or exported.
void TZqMotionPlatformSettingsFrame::ResetButtonClick() {
  p_settings.ResetToDefaultValues();
  UpdateControls();
}
