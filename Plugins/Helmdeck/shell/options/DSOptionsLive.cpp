// The options dialog's live pages: "Drive Simulator -> Terravox" mirrors
// what the rig sends, "Terravox -> Drive Simulator" sends the counters'
// test values, a vibration effect and the digital cluster's port.
#include <cmath>
#include <iterator>

#include "DSOptions.h"
#include "DSOptionsControls.h"
#include "HelmdeckResIDs.h"
#include "HelmdeckUtils.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"

namespace {

// The form is passed as owner and a group box as parent, so the coordinates count from the group's
// corner. Boxes created with an empty caption stay blank until UpdateLiveControls sets their text
// from HelmdeckText.
TCheckBox* Box(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop,
               const std::string& aCaption) {
  auto* box = CreateControl<TCheckBox>(aOwner, aParent, aName, aLeft, aTop, 110, 17);
  box->SetCaption(aCaption);
  return box;
}

// The name is a std::string because the gear rows build theirs from a prefix and the gear letter.
// The width of 40 fits the 46-pixel spacing of those rows.
TRadioButton* Radio(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop,
                    const std::string& aCaption) {
  auto* radio = CreateControl<TRadioButton>(aOwner, aParent, aName, aLeft, aTop, 40, 17);
  radio->SetCaption(aCaption);
  return radio;
}

// Exactly the entry at the index selected, none for an index out of range.
template <size_t N>
void SelectOne(const std::array<TRadioButton*, N>& aRadios, int aIndex) {
  // Each radio is written, so an earlier selection is cleared in the same pass. With six radios,
  // index 2 ticks the third and unticks the rest; index -1 matches no position and leaves the
  // whole row blank, which the gear handlers use for a lever state they can't place.
  for (size_t i = 0; i < N; ++i) aRadios[i]->SetChecked(static_cast<int>(i) == aIndex);
}

}  // namespace

// Builds the controls of both live pages and then attaches the handlers of the input page. It has
// to run before BindLiveEvents, UpdateLiveControls and the ShowLive methods, because they use the
// control pointers without a null check. The handlers come last, so creating the controls and
// giving them their first values runs none of them.
void TDSOptionsForm::CreateLiveControls() {
  TTabSheet* out = TntTabSheetOutput;
  // The output page is a display: disabling the sheet keeps the user from clicking its boxes and
  // radios, while code can still set them as the rig's events arrive.
  out->SetEnabled(false);
  GroupBoxIgnitionKey = CreateControl<TGroupBox>(this, out, "GroupBoxIgnitionKey", 8, 8, 120, 100);
  CheckBoxKEY_ACC = Box(this, GroupBoxIgnitionKey, "CheckBoxKEY_ACC", 8, 20, "ACC");
  CheckBoxKEY_ON = Box(this, GroupBoxIgnitionKey, "CheckBoxKEY_ON", 8, 40, "ON");
  CheckBoxKEY_OFF = Box(this, GroupBoxIgnitionKey, "CheckBoxKEY_OFF", 8, 60, "OFF");
  CheckBoxKEY_START = Box(this, GroupBoxIgnitionKey, "CheckBoxKEY_START", 8, 80, "START");
  TntGroupBoxMisc = CreateControl<TGroupBox>(this, out, "TntGroupBoxMisc", 136, 8, 120, 60);
  CheckBoxParkBrake = Box(this, TntGroupBoxMisc, "CheckBoxParkBrake", 8, 20, "");
  CheckBoxSeatBelt = Box(this, TntGroupBoxMisc, "CheckBoxSeatBelt", 8, 40, "");
  // Takes the same corner as GroupBoxIgnitionKey. The two may overlap because UpdateLiveControls
  // shows one or the other, never both, whenever it sets them.
  GroupBoxStartButton = CreateControl<TGroupBox>(this, out, "GroupBoxStartButton", 8, 8, 120, 44);
  CheckBox_Vessa_StartState = Box(this, GroupBoxStartButton, "CheckBox_Vessa_StartState", 8, 20, "START");
  GroupBoxLights = CreateControl<TGroupBox>(this, out, "GroupBoxLights", 264, 8, 120, 120);
  // The order is a contract with two other places: OnLightChange takes the position in LightBoxes
  // as the bit number in the light set, and UpdateLiveControls pairs the captions by the same
  // position. The right winker comes before the left one.
  const char* lightNames[] = {"CheckBoxPanel", "CheckBoxLowBeam", "CheckBoxHighBeam", "CheckBoxRightWinker",
                              "CheckBoxLeftWinker"};
  for (size_t i = 0; i < std::size(lightNames); ++i)
    LightBoxes[i] = Box(this, GroupBoxLights, lightNames[i], 8, 20 + 20 * static_cast<int>(i), "");
  // The named members point to the same boxes as the array, so either way of access changes the
  // same control.
  CheckBoxPanel = LightBoxes[0], CheckBoxLowBeam = LightBoxes[1], CheckBoxHighBeam = LightBoxes[2];
  CheckBoxRightWinker = LightBoxes[3], CheckBoxLeftWinker = LightBoxes[4];
  GroupBoxWipers = CreateControl<TGroupBox>(this, out, "GroupBoxWipers", 392, 8, 80, 80);
  RadioButtonWipersOFF = Radio(this, GroupBoxWipers, "RadioButtonWipersOFF", 8, 20, "OFF");
  RadioButtonWipersLO = Radio(this, GroupBoxWipers, "RadioButtonWipersLO", 8, 40, "LO");
  RadioButtonWipersHI = Radio(this, GroupBoxWipers, "RadioButtonWipersHI", 8, 60, "HI");
  // Shows a definite state until the first wiper event arrives.
  RadioButtonWipersOFF->SetChecked(true);
  GroupBoxAutogear = CreateControl<TGroupBox>(this, out, "GroupBoxAutogear", 8, 136, 300, 44);
  // The position of a gear here is the index that OnAutoGearBoxStatusChange works out from the
  // lever value, so a gear added or moved must change there too. The last two entries, "2" and
  // "L", are the ones UpdateLiveControls hides by index for one rig type.
  const char* autoGears[] = {"P", "R", "N", "D", "2", "L"};
  for (size_t i = 0; i < AutoGearRadios.size(); ++i)
    AutoGearRadios[i] = Radio(this, GroupBoxAutogear, std::string("RadioButtonAutoGear") + autoGears[i],
                              8 + 46 * static_cast<int>(i), 20, autoGears[i]);
  // Shares its corner with GroupBoxAutogear; UpdateLiveControls shows this group for the standing
  // rig, and in its standing branch hides the gear group.
  GroupBoxGameButton = CreateControl<TGroupBox>(this, out, "GroupBoxGameButton", 8, 136, 200, 44);
  CheckSTARTButton = Box(this, GroupBoxGameButton, "CheckSTARTButton", 8, 20, "START");
  CheckSTOPButton = Box(this, GroupBoxGameButton, "CheckSTOPButton", 100, 20, "STOP");
  GroupBoxManualGear = CreateControl<TGroupBox>(this, out, "GroupBoxManualGear", 8, 188, 340, 44);
  // The rig's gear value is one more than the position here: 1 to 5 are the numbered gears, 6 is
  // "N" and 7 is "R".
  const char* manualGears[] = {"1", "2", "3", "4", "5", "N", "R"};
  for (size_t i = 0; i < ManualGearRadios.size(); ++i)
    ManualGearRadios[i] = Radio(this, GroupBoxManualGear, std::string("RadioButtonManualGear") + manualGears[i],
                                8 + 46 * static_cast<int>(i), 20, manualGears[i]);
  GroupBoxCockpiTButtons = CreateControl<TGroupBox>(this, out, "GroupBoxCockpiTButtons", 480, 8, 120, 120);
  // Same order as the button codes from nerevo_BTN_UP to nerevo_BTN_ESC, since
  // ZqNerevoSimulation1Button subtracts the first code to get the index.
  const char* cockpitNames[] = {"CheckBoxUp", "CheckBoxDown", "CheckBoxOK", "CheckBoxBack", "CheckBoxEsc"};
  const char* cockpitCaptions[] = {"Up (1)", "Down (2)", "OK (3)", "Back (4)", "Esc (5)"};
  for (size_t i = 0; i < CockpitBoxes.size(); ++i)
    CockpitBoxes[i] =
        Box(this, GroupBoxCockpiTButtons, cockpitNames[i], 8, 20 + 20 * static_cast<int>(i), cockpitCaptions[i]);

  GroupBoxSteeringWheelAndPedals =
      CreateControl<TGroupBox>(this, out, "GroupBoxSteeringWheelAndPedals", 8, 240, 600, 130);
  TGroupBox* p = GroupBoxSteeringWheelAndPedals;
  // Gives the three pedal gauges one position and width, so their bars line up. Their own text is
  // off because the edit field to the right shows the value with two decimals.
  auto gauge = [this](TWinControl* aParent, const char* aName, int aTop, TColor aColor) {
    auto* g = CreateControl<TGauge>(this, aParent, aName, 100, aTop, 300, 17);
    g->SetForeColor(aColor);
    g->SetShowText(false);
    return g;
  };
  LabelAccelerator = CreateControl<TLabel>(this, p, "LabelAccelerator", 8, 20, 90, 13);
  GaugeAcceleratorPedal = gauge(p, "GaugeAcceleratorPedal", 20, clGreen);
  EditAccelerator = CreateControl<TEdit>(this, p, "EditAccelerator", 410, 18, 90, 21);
  LabelBrake = CreateControl<TLabel>(this, p, "LabelBrake", 8, 44, 90, 13);
  GaugeBrakePedal = gauge(p, "GaugeBrakePedal", 44, clRed);
  EditBrake = CreateControl<TEdit>(this, p, "EditBrake", 410, 42, 90, 21);
  LabelSteeringAngle = CreateControl<TLabel>(this, p, "LabelSteeringAngle", 8, 68, 90, 13);
  TrackBarSteeringWheelAngle = CreateControl<TTrackBar>(this, p, "TrackBarSteeringWheelAngle", 100, 66, 300, 21);
  // Matches the hundredths ShowLiveSteering writes: -100 is full lock one way, 0 the centre, 100
  // full lock the other way.
  TrackBarSteeringWheelAngle->SetMin(-100);
  TrackBarSteeringWheelAngle->SetMax(100);
  EditSteeringAngle = CreateControl<TEdit>(this, p, "EditSteeringAngle", 410, 66, 90, 21);
  // The clutch row has a panel of its own so that one SetVisible call hides label, gauge and edit
  // together. Tops inside it count from the panel: the gauge at 4 in a panel at 92 stands at 96 in
  // the group.
  PanelMiscClutchPedal = CreateControl<TPanel>(this, p, "PanelMiscClutchPedal", 0, 92, 600, 30);
  LabelClutchPedal = CreateControl<TLabel>(this, PanelMiscClutchPedal, "LabelClutchPedal", 8, 4, 90, 13);
  GaugeClutchPedal = gauge(PanelMiscClutchPedal, "GaugeClutchPedal", 4, clGray);
  EditClutch = CreateControl<TEdit>(this, PanelMiscClutchPedal, "EditClutch", 410, 2, 90, 21);

  TTabSheet* in = TntTabSheetInput;
  TntGroupBoxCounters = CreateControl<TGroupBox>(this, in, "TntGroupBoxCounters", 8, 8, 300, 80);
  LabelRPM = CreateControl<TLabel>(this, TntGroupBoxCounters, "LabelRPM", 8, 24, 100, 13);
  SpinEditEngineRPM = DSOptionsNumber(this, TntGroupBoxCounters, "SpinEditEngineRPM", 120, 20, 0, 8000, 100, 0);
  LabelSpeedMeter = CreateControl<TLabel>(this, TntGroupBoxCounters, "LabelSpeedMeter", 8, 52, 100, 13);
  SpinEditSpeed = DSOptionsNumber(this, TntGroupBoxCounters, "SpinEditSpeed", 120, 48, 0, 250, 5, 0);
  GroupBoxVibrationEffects = CreateControl<TGroupBox>(this, in, "GroupBoxVibrationEffects", 316, 8, 300, 110);
  LabelAmplitude = CreateControl<TLabel>(this, GroupBoxVibrationEffects, "LabelAmplitude", 8, 24, 100, 13);
  SpinEditAmplitude = DSOptionsNumber(this, GroupBoxVibrationEffects, "SpinEditAmplitude", 120, 20, 0, 8, 1, 3);
  LabelFrequency = CreateControl<TLabel>(this, GroupBoxVibrationEffects, "LabelFrequency", 8, 52, 100, 13);
  SpinEditFrequency = DSOptionsNumber(this, GroupBoxVibrationEffects, "SpinEditFrequency", 120, 48, 0, 20, 1, 3);
  ButtonTestVib = CreateControl<TButton>(this, GroupBoxVibrationEffects, "ButtonTestVib", 8, 78, 100, 25);
  ButtonDefaultVibrations =
      CreateControl<TButton>(this, GroupBoxVibrationEffects, "ButtonDefaultVibrations", 120, 78, 120, 25);
  GroupBoxDigitalCluster = CreateControl<TGroupBox>(this, in, "GroupBoxDigitalCluster", 8, 200, 300, 60);
  LabelDigitalClusterSerialPort =
      CreateControl<TLabel>(this, GroupBoxDigitalCluster, "LabelDigitalClusterSerialPort", 8, 24, 100, 13);
  ComboBoxDigitalClusterSerialPort =
      CreateControl<TComboBox>(this, GroupBoxDigitalCluster, "ComboBoxDigitalClusterSerialPort", 120, 20, 120, 21);
  // A pure drop-down list takes no typed text, so a chosen index always refers to an entry in the
  // list.
  ComboBoxDigitalClusterSerialPort->SetStyle(csDropDownList);

  // Live() gates the sending, so a change made while it is false stays in the field. The value is
  // made non-negative and rounded before the cast, because a negative number has no place in the
  // unsigned argument; 2350.0 goes out as 2350.
  SpinEditEngineRPM->OnChange = [this](TObject*) {
    if (Live()) ZqNerevoSimulation1->SetRPM(static_cast<uint32_t>(std::lround(std::fabs(SpinEditEngineRPM->GetValue()))), true);
  };
  SpinEditSpeed->OnChange = [this](TObject*) {
    if (Live()) ZqNerevoSimulation1->SetSpeed(static_cast<float>(SpinEditSpeed->GetValue()), true);
  };
  // One handler serves both fields. While a test is running, a change to either sends both values
  // again, so the wheel follows the fields without a new press of the button. Outside a test the
  // fields send nothing.
  for (TZqFloatSpinEdit* field : {SpinEditAmplitude, SpinEditFrequency})
    field->OnChange = [this](TObject*) {
      if (Live() && testingWheelVib && ZqNerevoSimulation1->GetStatus() == 3) SendVibration(1);
    };
  ButtonTestVib->OnClick = [this](TObject*) { ButtonTestVibClick(); };
  // Stores the two field values in the rig's mappings and sends nothing to the wheel.
  // UpdateLiveControls reads the same two mappings back into the fields.
  ButtonDefaultVibrations->OnClick = [this](TObject*) {
    TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
    m.vibrationAmplitude = static_cast<float>(SpinEditAmplitude->GetValue());
    m.vibrationFrequency = static_cast<float>(SpinEditFrequency->GetValue());
  };
  ComboBoxDigitalClusterSerialPort->OnChange = [this](TObject*) {
    // FillClusterPortList sets this flag while it rebuilds the list; without the check, refilling
    // could be taken for the user's choice and change the port.
    if (updatingControls) return;
    const int index = ComboBoxDigitalClusterSerialPort->GetItemIndex();
    // An index of -1 means nothing is selected, and there is then no entry to read.
    if (index >= 0) ZqNerevoSimulation1->ChangeDigitalClusterSerialPort(ComboBoxDigitalClusterSerialPort->GetItems()[index]);
  };
}

// Points the rig's events at this form's controls, replacing handlers set there before. The
// lambdas hold the form's pointer, so they may run only while the form and its live controls
// exist. The rig pointer must be set, as it is dereferenced at once.
void TDSOptionsForm::BindLiveEvents() {
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  rig.OnButtonDown = [this](TObject*, NerevoSimButtonType b) { ZqNerevoSimulation1Button(b, true); };
  rig.OnButtonUp = [this](TObject*, NerevoSimButtonType b) { ZqNerevoSimulation1Button(b, false); };
  rig.OnKeyChange = [this](TObject*, NerevoSimKeyStateType key) { ZqNerevoSimulation1KeyChange(key); };
  rig.OnLightChange = [this](TObject*, NerevoSimLightStatusSet lights) {
    // Bit i belongs to box i. A light set of 10, binary 01010, ticks low beam and right winker and
    // unticks the other three.
    for (size_t i = 0; i < LightBoxes.size(); ++i) LightBoxes[i]->SetChecked((lights >> i) & 1u);
  };
  rig.OnWipersChange = [this](TObject*, WiperStatusType wipers) {
    RadioButtonWipersLO->SetChecked(wipers == wiper_LO);
    RadioButtonWipersHI->SetChecked(wipers == wiper_HI);
    // OFF is the fallback: a status that is neither LO nor HI ticks it, so one of the three radios
    // is always selected.
    RadioButtonWipersOFF->SetChecked(wipers != wiper_LO && wipers != wiper_HI);
  };
  rig.OnAutoGearBoxStatusChange = [this](TObject*, NerevoSimAutoGearBoxStatus lever) {
    int index = -1;
    // The lever value is a single bit starting at 2: 2 gives index 0 ("P"), 16 gives 3 ("D"), 64
    // gives 5 ("L"). A value that equals none of the six, such as 0 or two bits at once, leaves -1
    // and clears the row.
    for (int i = 0; i < 6; ++i)
      if (static_cast<int>(lever) == (2 << i)) index = i;
    SelectOne(AutoGearRadios, index);
  };
  rig.OnManualGearChange = [this](TObject*, NerevoSimManualGear gear) {
    const int g = static_cast<int>(gear);
    // The range test comes before the subtraction: 7 becomes index 6 ("R"), while 0 or 8 becomes
    // -1 and blanks the row.
    SelectOne(ManualGearRadios, g >= 1 && g <= 7 ? g - 1 : -1);
  };
  rig.OnParkBrakeChange = [this](TObject*, bool on) { CheckBoxParkBrake->SetChecked(on); };
  rig.OnSeatBelt = [this](TObject*, bool fastened) { CheckBoxSeatBelt->SetChecked(!fastened); };
}

void TDSOptionsForm::ZqNerevoSimulation1Button(NerevoSimButtonType aButton, bool aDown) {
  // The range check keeps the index inside CockpitBoxes and relies on the five codes being
  // consecutive. A button outside the range that is neither START nor STOP changes nothing.
  if (aButton >= nerevo_BTN_UP && aButton <= nerevo_BTN_ESC) CockpitBoxes[aButton - nerevo_BTN_UP]->SetChecked(aDown);
  if (aButton == nerevo_BTN_START) CheckSTARTButton->SetChecked(aDown);
  if (aButton == nerevo_BTN_STOP) CheckSTOPButton->SetChecked(aDown);
}

void TDSOptionsForm::ZqNerevoSimulation1KeyChange(NerevoSimKeyStateType aKey) {
  // A rig with an ignition key shows one of four key positions; a key value matching none of them
  // clears all four boxes. A rig without one has a single start box, ticked for nerevo_KEY_ON and
  // cleared for any other value.
  if (ZqNerevoSimulation1->IsIgnitionKey()) {
    CheckBoxKEY_OFF->SetChecked(aKey == nerevo_KEY_OFF);
    CheckBoxKEY_ACC->SetChecked(aKey == nerevo_KEY_ACC);
    CheckBoxKEY_ON->SetChecked(aKey == nerevo_KEY_ON);
    CheckBoxKEY_START->SetChecked(aKey == nerevo_KEY_START);
  } else {
    CheckBox_Vessa_StartState->SetChecked(aKey == nerevo_KEY_ON);
  }
}

// Amplitude and frequency are read from the fields at the moment of the call, whatever the switch:
// callers pass 1 to run the effect and 0 to end it.
void TDSOptionsForm::SendVibration(int32_t aSwitch) {
  ZqNerevoSimulation1->SetForceFeedbackEffect(static_cast<float>(SpinEditAmplitude->GetValue()),
                                              static_cast<float>(SpinEditFrequency->GetValue()), aSwitch);
}

void TDSOptionsForm::ButtonTestVibClick() {
  // The button is a toggle, with testingWheelVib as its state. Stopping comes first and doesn't
  // ask for the rig's status, so a running test can be ended even after the status has changed.
  if (testingWheelVib) {
    ButtonTestVib->SetCaption(HelmdeckText(117));
    testingWheelVib = false;
    SendVibration(0);
    return;
  }
  if (ZqNerevoSimulation1->GetStatus() != 3) return;
  // The user has to confirm before the wheel moves. Any answer but Yes, including closing the box,
  // leaves the flag and the caption as they were.
  if (MessageDlg(HelmdeckText(59), mtWarning, {mbYes, mbNo}, 0) != mrYes) return;
  SendVibration(1);
  ButtonTestVib->SetCaption(HelmdeckText(142));
  testingWheelVib = true;
}

// Brings both pages in line with the present rig: first which groups are visible, then the test
// values, then the captions. It also ends a running vibration test, so it is more than a repaint
// and must not be called just to refresh a text.
void TDSOptionsForm::UpdateLiveControls() {
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  const bool vessaAuto = IsKivra() && rig.GetCurrentKivraType() == _Kivra_Vessa_Auto;
  const bool vessaManual = IsKivra() && rig.GetCurrentKivraType() == _Kivra_Vessa_Manual;
  const bool pryn = IsKivra() && rig.IsKivra_Pryn();
  const bool manual = IsManual();
  GroupBoxGameButton->SetVisible(IsStanding());
  // The three branches are exclusive, and the first one that holds decides. If none does, these
  // groups keep the visibility they had before the call.
  if (IsStandard() && !IsAtm6124()) {
    GroupBoxAutogear->SetVisible(vessaAuto || (pryn && !manual));
    // Index 4 onwards is "2" and "L". They go for the Vessa automatic and come back for other
    // types, because the same radios are used again when the rig changes.
    for (size_t i = 4; i < AutoGearRadios.size(); ++i) AutoGearRadios[i]->SetVisible(!vessaAuto);
    GroupBoxManualGear->SetVisible(vessaManual || (pryn && manual));
    GroupBoxStartButton->SetVisible(vessaAuto);
    GroupBoxIgnitionKey->SetVisible(!vessaAuto);
  } else if (IsStanding()) {
    for (TGroupBox* group : {GroupBoxAutogear, GroupBoxManualGear, GroupBoxStartButton, GroupBoxIgnitionKey})
      group->SetVisible(false);
  } else if (IsPlatform()) {
    GroupBoxAutogear->SetVisible(true);
    for (TRadioButton* radio : AutoGearRadios) radio->SetVisible(true);
    GroupBoxManualGear->SetVisible(false);
    GroupBoxStartButton->SetVisible(false);
    GroupBoxIgnitionKey->SetVisible(true);
  }
  for (TGroupBox* group : {GroupBoxLights, GroupBoxWipers, GroupBoxCockpiTButtons}) group->SetVisible(!IsStanding());
  if (IsStandard()) CheckBoxParkBrake->SetVisible(true);
  if (IsStanding()) TntGroupBoxMisc->SetVisible(false);
  if (IsPlatform()) TntGroupBoxMisc->SetVisible(true);
  // Set outside the branches, so switching to a rig that is not one of the two Vessa types also
  // hides it.
  GroupBoxDigitalCluster->SetVisible(vessaAuto || vessaManual);

  // The flag is cleared before the fields are filled below; otherwise the change handler of
  // amplitude or frequency could start the effect again with switch 1. The stop command goes out
  // even if no test was running.
  testingWheelVib = false;
  SendVibration(0);
  SpinEditEngineRPM->SetValue(0);
  SpinEditSpeed->SetValue(0);
  SpinEditAmplitude->SetValue(rig.Mappings().vibrationAmplitude);
  SpinEditFrequency->SetValue(rig.Mappings().vibrationFrequency);

  const std::pair<TGroupBox*, int> groups[] = {
      {GroupBoxIgnitionKey, 43}, {TntGroupBoxMisc, 50}, {GroupBoxStartButton, 300}, {GroupBoxLights, 44},
      {GroupBoxWipers, 205}, {GroupBoxAutogear, 42}, {GroupBoxGameButton, 87}, {GroupBoxManualGear, 207},
      {GroupBoxCockpiTButtons, 53}, {TntGroupBoxCounters, 55}, {GroupBoxVibrationEffects, 58},
      {GroupBoxDigitalCluster, 244}};
  for (const auto& [group, text] : groups) group->SetCaption(HelmdeckText(text));
  CheckBoxParkBrake->SetCaption(HelmdeckText(51));
  CheckBoxSeatBelt->SetCaption(HelmdeckText(52));
  // Texts in the order of LightBoxes, so 49 belongs to the right winker and 48 to the left one;
  // sorting the numbers would swap the two captions.
  const int lightTexts[] = {45, 46, 47, 49, 48};
  for (size_t i = 0; i < LightBoxes.size(); ++i) LightBoxes[i]->SetCaption(HelmdeckText(lightTexts[i]));
  GroupBoxSteeringWheelAndPedals->SetCaption(HelmdeckText(246));
  LabelAccelerator->SetCaption(HelmdeckText(25));
  LabelBrake->SetCaption(HelmdeckText(30));
  LabelSteeringAngle->SetCaption(HelmdeckText(40));
  LabelClutchPedal->SetCaption(HelmdeckText(206));
  // A standard rig shows the clutch row just with a manual gearbox, a standing one not at all.
  // When neither holds, the row keeps its visibility.
  if (IsStandard()) PanelMiscClutchPedal->SetVisible(manual);
  if (IsStanding()) PanelMiscClutchPedal->SetVisible(false);
  LabelRPM->SetCaption(HelmdeckText(56));
  LabelSpeedMeter->SetCaption(HelmdeckText(57));
  LabelAmplitude->SetCaption(HelmdeckText(60));
  LabelFrequency->SetCaption(HelmdeckText(61));
  ButtonTestVib->SetCaption(HelmdeckText(117));
  ButtonDefaultVibrations->SetCaption(HelmdeckText(81));
  LabelDigitalClusterSerialPort->SetCaption(HelmdeckText(245));
}

// Takes both pedals as fractions where 1 is fully pressed. 0.4567 is shown as "45.67 %" and moves
// the gauge to 46, as the gauge takes whole steps.
void TDSOptionsForm::ShowLivePedals(double aAccelerator, double aBrake) {
  EditAccelerator->SetText(FormatFixed(aAccelerator * 100, 2) + " %");
  GaugeAcceleratorPedal->SetProgress(static_cast<int>(std::lround(aAccelerator * 100)));
  EditBrake->SetText(FormatFixed(aBrake * 100, 2) + " %");
  GaugeBrakePedal->SetProgress(static_cast<int>(std::lround(aBrake * 100)));
}

void TDSOptionsForm::ShowLiveClutch(double aClutch) {
  EditClutch->SetText(FormatFixed(aClutch, 2) + " %");
  GaugeClutchPedal->SetProgress(static_cast<int>(std::lround(aClutch)));
}

// A null pointer means there is no value to show: the text is emptied and the bar goes to the
// centre. This keeps "no value" apart from a true 0, which reads "0.00 %". A value of -0.253 shows
// "-25.30 %" with the bar at -25.
void TDSOptionsForm::ShowLiveSteering(const double* aShaped) {
  EditSteeringAngle->SetText(aShaped ? FormatFixed(*aShaped * 100, 2) + " %" : "");
  TrackBarSteeringWheelAngle->SetPosition(aShaped ? static_cast<int>(std::lround(*aShaped * 100)) : 0);
}

void TDSOptionsForm::FillClusterPortList() {
  // Held until the method returns, early return included, so that the list's change handler
  // ignores the clearing and the new selection.
  TFlagScope updating(updatingControls, true);
  ComboBoxDigitalClusterSerialPort->GetItems().Clear();
  ComboBoxDigitalClusterSerialPort->SetItemIndex(-1);
  std::unique_ptr<TStringList> ports = GetAvailableCOMPorts();
  // Without a port list the box stays empty with nothing selected; the old entries are gone by
  // then, so no outdated port can be picked.
  if (!ports) return;
  ComboBoxDigitalClusterSerialPort->GetItems().AddStrings(*ports);
  // IndexOf gives -1 when the rig's configured port is not among those found. The box then shows
  // no selection, and the rig keeps its setting until the user picks another port.
  ComboBoxDigitalClusterSerialPort->SetItemIndex(
      ComboBoxDigitalClusterSerialPort->GetItems().IndexOf(ZqNerevoSimulation1->GetDigitalClusterSerialPort()));
}
