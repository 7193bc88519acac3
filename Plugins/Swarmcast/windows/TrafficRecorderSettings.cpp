/*
 * Builds and runs the recorder dialog, whose settings page and statistics page lie on top of each
 * other. The constructor creates the controls, sets the defaults and then attaches the handlers.
 * ButtonStartClick copies the choices into the shared recorder and starts it, or asks the plug-in
 * to stop a running recording. UpdateControls reads the recorder's state to pick the page in
 * front, and connects the recorder's OnChange to UpdateStatistics for as long as it records. The
 * recorder, not the dialog, holds the truth about whether a recording is running.
 */
#include "TrafficRecorderSettings.h"

#include <cmath>
#include <cstdio>

#include "SwarmcastResIDs.h"
#include "Vcl/DateUtils.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/TrafficRecorder.h"

namespace {

// TColor keeps red in the lowest byte and blue in the third, the reverse of the usual web order.
// That is why 0x00007F is a red.
constexpr TColor DARK_GREEN = 0x007F00;
constexpr TColor DARK_RED = 0x00007F;

TGroupBox* Group(TComponent* aOwner, TWinControl* aParent, const char* aName, int aText, int aLeft, int aTop,
                 int aWidth, int aHeight) {
  TGroupBox* box = CreateControl<TGroupBox>(aOwner, aParent, aName, aLeft, aTop, aWidth, aHeight);
  box->SetCaption(SwarmcastText(aText));
  return box;
}

// A text number of 0 leaves the caption as the control was created.
template <class T>
T* Captioned(TComponent* aOwner, TWinControl* aParent, const char* aName, int aText, int aLeft, int aTop, int aWidth,
             int aHeight) {
  T* control = CreateControl<T>(aOwner, aParent, aName, aLeft, aTop, aWidth, aHeight);
  if (aText) control->SetCaption(SwarmcastText(aText));
  return control;
}

}  // namespace

TFormTrafficRecorderSettings::TFormTrafficRecorderSettings(TComponent* aOwner,
                                                           TSwarmcastPlayerForWindows* aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName("FormTrafficRecorderSettings");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poOwnerFormCenter);
  SetClientWidth(395);
  SetClientHeight(278);
  SetCaption(SwarmcastText(TEXT_RECORDER_CAPTION));

  Panel1 = CreateControl<TPanel>(this, this, "Panel1", 8, 245, 379, 25);
  // Bottom alignment with margins of 8 agrees with the bounds given above: 278 - 8 - 25 = 245 for
  // the top and 395 - 16 = 379 for the width.
  Panel1->SetAlign(alBottom);
  Panel1->SetAlignWithMargins(true);
  Panel1->SetMargins(TMargins{8, 8, 8, 8});
  Panel1->SetBevelOuter(bvNone);
  ButtonStart = Captioned<TButton>(this, Panel1, "ButtonStart", TEXT_START, 0, 0, 75, 25);
  ButtonHelp = Captioned<TButton>(this, Panel1, "ButtonHelp", TEXT_HELP, 304, 0, 75, 25);
  ButtonHelp->SetAnchors({akTop, akRight});
  ButtonClose = Captioned<TButton>(this, Panel1, "ButtonClose", TEXT_CLOSE, 223, 0, 75, 25);
  ButtonClose->SetAnchors({akTop, akRight});

  SettingsPanel = CreateControl<TPanel>(this, this, "SettingsPanel", 0, 0, 395, 237);
  SettingsPanel->SetBevelOuter(bvNone);
  NameGroupBox = Group(this, SettingsPanel, "NameGroupBox", TEXT_SIMULATION_NAME, 8, 8, 379, 105);
  AutomaticNameRadioButton =
      Captioned<TRadioButton>(this, NameGroupBox, "AutomaticNameRadioButton", TEXT_AUTOMATIC_NAME, 12, 20, 355, 17);
  UserDefinedRadioButton =
      Captioned<TRadioButton>(this, NameGroupBox, "UserDefinedRadioButton", TEXT_USER_DEFINED, 12, 43, 355, 17);
  NameLabel = Captioned<TLabel>(this, NameGroupBox, "NameLabel", TEXT_NAME, 28, 72, 40, 13);
  NameEdit = CreateControl<TEdit>(this, NameGroupBox, "NameEdit", 76, 68, 291, 21);
  GroupBoxModel = Group(this, SettingsPanel, "GroupBoxModel", TEXT_MODELS_TO_RECORD, 8, 119, 379, 88);
  CheckVehicle = Captioned<TCheckBox>(this, GroupBoxModel, "CheckVehicle", TEXT_VEHICLES, 12, 20, 355, 17);
  CheckSignal = Captioned<TCheckBox>(this, GroupBoxModel, "CheckSignal", TEXT_TRAFFIC_LIGHTS, 12, 42, 355, 17);
  CheckCharacter = Captioned<TCheckBox>(this, GroupBoxModel, "CheckCharacter", TEXT_PEDESTRIANS, 12, 64, 355, 17);
  CheckBoxSubSampling =
      Captioned<TCheckBox>(this, SettingsPanel, "CheckBoxSubSampling", TEXT_SUB_SAMPLING, 12, 214, 375, 17);

  // Has the same bounds as SettingsPanel, so neither page is ever hidden: BringToFront alone
  // decides which one the user sees. A control added to one page must stay inside these bounds to
  // be covered by the other.
  StatsPanel = CreateControl<TPanel>(this, this, "StatsPanel", 0, 0, 395, 237);
  StatsPanel->SetBevelOuter(bvNone);
  RecordingTimeGroupBox = Group(this, StatsPanel, "RecordingTimeGroupBox", TEXT_RECORDING_TIME, 8, 8, 379, 64);
  TimeLabel = CreateControl<TLabel>(this, RecordingTimeGroupBox, "TimeLabel", 12, 24, 355, 24);
  // With automatic sizing the label would shrink to its text and centring would have no effect; a
  // fixed width of 355 keeps the time in the middle of the box.
  TimeLabel->SetAutoSize(false);
  TimeLabel->SetAlignment(taCenter);
  TFont big = TimeLabel->GetFont();
  big.Style = {fsBold};
  big.Size = 12;  // 16 pixels
  TimeLabel->SetFont(big);
  TimeLabel->SetCaption("00:00:00");
  StatisticsGroupBox = Group(this, StatsPanel, "StatisticsGroupBox", TEXT_STATISTICS, 8, 78, 379, 151);
  // Left edges shared by the column headings and the cells below them. They are 85 apart for
  // controls 80 wide, which leaves a gap of 5.
  const int columns[] = {120, 205, 290};
  VehiclesLabel = Captioned<TLabel>(this, StatisticsGroupBox, "VehiclesLabel", TEXT_VEHICLES, columns[0], 24, 80, 13);
  PedestriansLabel =
      Captioned<TLabel>(this, StatisticsGroupBox, "PedestriansLabel", TEXT_PEDESTRIANS, columns[1], 24, 80, 13);
  TrafficlightsLabel =
      Captioned<TLabel>(this, StatisticsGroupBox, "TrafficlightsLabel", TEXT_TRAFFIC_LIGHTS, columns[2], 24, 80, 13);
  RecordingLabel = Captioned<TLabel>(this, StatisticsGroupBox, "RecordingLabel", TEXT_RECORDING, 12, 52, 100, 13);
  ElementsLabel = Captioned<TLabel>(this, StatisticsGroupBox, "ElementsLabel", TEXT_ELEMENTS, 12, 80, 100, 13);
  StatesLabel = Captioned<TLabel>(this, StatisticsGroupBox, "StatesLabel", TEXT_STATES, 12, 108, 100, 13);
  // Holds the addresses of the member pointers, so that the loop below can fill the members
  // themselves. Rows are recording, elements and states; columns are vehicles, pedestrians and
  // traffic lights. The names table must keep the same order, or a member would end up with
  // another label's name.
  TLabel** cells[3][3] = {
      {&VehiclesRecordingLabel, &PedestriansRecordingLabel, &TrafficlightsRecordingLabel},
      {&VehiclesCountLabel, &PedestriansCountLabel, &TrafficlightsCountLabel},
      {&VehiclesStateCountLabel, &PedestriansStateCountLabel, &TrafficlightsStateCountLabel}};
  const char* names[3][3] = {
      {"VehiclesRecordingLabel", "PedestriansRecordingLabel", "TrafficlightsRecordingLabel"},
      {"VehiclesCountLabel", "PedestriansCountLabel", "TrafficlightsCountLabel"},
      {"VehiclesStateCountLabel", "PedestriansStateCountLabel", "TrafficlightsStateCountLabel"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      // The top follows the row captions made above: rows 0, 1 and 2 give 52, 80 and 108.
      TLabel* cell = CreateControl<TLabel>(this, StatisticsGroupBox, names[row][column], columns[column],
                                           52 + 28 * row, 80, 13);
      *cells[row][column] = cell;
    }
  TFont bold = VehiclesRecordingLabel->GetFont();
  bold.Style = {fsBold};
  for (TLabel* cell : {VehiclesRecordingLabel, PedestriansRecordingLabel, TrafficlightsRecordingLabel})
    cell->SetFont(bold);

  // The defaults are set before any handler is attached, so none of them runs here.
  // NameChoiceClick is therefore called by hand to bring the name field in line with the automatic
  // choice. With all three kinds ticked, the start button needs no such call.
  AutomaticNameRadioButton->SetChecked(true);
  for (TCheckBox* box : {CheckVehicle, CheckSignal, CheckCharacter}) box->SetChecked(true);
  NameEdit->SetText(SwarmcastText(TEXT_RECORDING_NAME) + " - " + DateToStr());
  NameChoiceClick();
  SettingsPanel->BringToFront();

  AutomaticNameRadioButton->OnClick = [this](TObject*) { NameChoiceClick(); };
  UserDefinedRadioButton->OnClick = [this](TObject*) { NameChoiceClick(); };
  for (TCheckBox* box : {CheckVehicle, CheckSignal, CheckCharacter})
    box->OnClick = [this](TObject*) { ModelKindClick(); };
  ButtonStart->OnClick = [this](TObject*) { ButtonStartClick(); };
  ButtonClose->OnClick = [this](TObject*) { Close(); };
  ButtonHelp->OnClick = [this](TObject*) {
    if (IZqApplicationServices* services = p_swarmcast ? p_swarmcast->ApplicationService() : nullptr)
      services->ShowHelp(HELP_TOPIC);
  };
  // Each showing takes this one setting afresh from the recorder, as it may have changed
  // elsewhere. The other fields keep what the dialog last held.
  OnShow = [this](TObject*) { CheckBoxSubSampling->SetChecked(TheTrafficRecorder().optimizeOutputSize()); };
  // Disabling ButtonClose does not cover the other ways to close a form, such as the title bar, so
  // the query refuses them too while a recording runs.
  OnCloseQuery = [](TObject*, bool& canClose) {
    canClose = !TheTrafficRecorder().recording();
    if (!canClose) MessageDlg(SwarmcastText(TEXT_STOP_BEFORE_CLOSING), mtError, TMsgDlgButtons{mbOK}, 0);
  };
  // Asks the recorder instead of assuming it is idle: a dialog made during a recording opens on
  // the statistics page and is connected to OnChange.
  UpdateControls();
}

TFormTrafficRecorderSettings::~TFormTrafficRecorderSettings() {
  // The recorder outlives the dialog: it must not call a refresh that is gone.
  TheTrafficRecorder().OnChange = nullptr;
}

// h, m and s are each totals for the whole time, so the larger units are subtracted when printing.
// For 3725.9 seconds they are 1, 62 and 3725, which gives 62 - 60 = 2 and 3725 - 3720 = 5, so
// "1:02:05". Fractions are cut, not rounded, and hours are neither padded nor limited to a day.
std::string TFormTrafficRecorderSettings::RecordingTimeText(double aSeconds) {
  const auto h = static_cast<long long>(std::trunc(aSeconds / 3600));
  const auto m = static_cast<long long>(std::trunc(aSeconds / 60));
  const auto s = static_cast<long long>(std::trunc(aSeconds));
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%.02lld:%.02lld", h, m - 60 * h, s - 60 * m);
  return text;
}

void TFormTrafficRecorderSettings::NameChoiceClick() {
  const bool own = UserDefinedRadioButton->GetChecked();
  NameLabel->SetEnabled(own);
  NameEdit->SetEnabled(own);
}

// At least one kind must be ticked to start; clearing the last of the three disables the button,
// and ticking any one enables it again.
void TFormTrafficRecorderSettings::ModelKindClick() {
  ButtonStart->SetEnabled(CheckVehicle->GetChecked() || CheckSignal->GetChecked() || CheckCharacter->GetChecked());
}

void TFormTrafficRecorderSettings::ButtonStartClick() {
  TrafficRecorderClass& recorder = TheTrafficRecorder();
  // One button serves both purposes, and the recorder's state decides which, not the caption.
  if (recorder.recording()) {
    if (p_swarmcast) p_swarmcast->StopRecording(true);
  } else {
    TimeLabel->SetCaption("");
    // The choices are handed over before StartRecording, so the recording begins with them. The
    // typed name is passed even when the automatic one is chosen; the flag set just before tells
    // the recorder which applies.
    recorder.SetVehicleRecord(CheckVehicle->GetChecked());
    recorder.SetSignalRecord(CheckSignal->GetChecked());
    recorder.SetCharacterRecord(CheckCharacter->GetChecked());
    recorder.SetRecordnameauto(AutomaticNameRadioButton->GetChecked());
    recorder.SetRecordname(NameEdit->GetText());
    recorder.SetOptimizeOutputSize(CheckBoxSubSampling->GetChecked());
    recorder.StartRecording();
  }
  // Reads the state again after the attempt, so the page and caption show what the recorder
  // actually did, not what was asked for.
  UpdateControls();
  // Called directly because, after a stop, UpdateControls has already cleared OnChange; this still
  // writes the last figures into the labels.
  UpdateStatistics();
}

void TFormTrafficRecorderSettings::UpdateControls() {
  TrafficRecorderClass& recorder = TheTrafficRecorder();
  if (recorder.recording()) {
    StatsPanel->BringToFront();
    ButtonStart->SetCaption(SwarmcastText(TEXT_STOP));
    ButtonClose->SetEnabled(false);
    // The handler captures this dialog, so it must not stay in the recorder once the dialog is
    // gone. Assigning it replaces whatever handler was there.
    recorder.OnChange = [this](TObject*) { UpdateStatistics(); };
  } else {
    SettingsPanel->BringToFront();
    ButtonStart->SetCaption(SwarmcastText(TEXT_START));
    ButtonClose->SetEnabled(true);
    recorder.OnChange = nullptr;
  }
}

void TFormTrafficRecorderSettings::UpdateStatistics() {
  const TrafficRecorderClass& recorder = TheTrafficRecorder();
  TimeLabel->SetCaption(RecordingTimeText(recorder.currentTime()));
  const TRecordingStats& stats = recorder.RecordingStats();
  // One entry per kind ties the recorder's figures to the three labels of its column, so a new
  // kind needs a new entry here and a new column in the constructor.
  struct TKind {
    bool recorded;
    int64_t elements, states;
    TLabel *recordingCell, *elementsCell, *statesCell;
  };
  // The flags come from the recorder and not from the check boxes, so the page shows what is set
  // for the recording itself.
  const TKind kinds[] = {
      {recorder.vehicleRecord(), stats.VehicleCount, stats.VehicleStateCount, VehiclesRecordingLabel,
       VehiclesCountLabel, VehiclesStateCountLabel},
      {recorder.characterRecord(), stats.CharacterCount, stats.CharacterStateCount, PedestriansRecordingLabel,
       PedestriansCountLabel, PedestriansStateCountLabel},
      {recorder.signalRecord(), stats.TrafficLightsCount, stats.TrafficLightsStateCount,
       TrafficlightsRecordingLabel, TrafficlightsCountLabel, TrafficlightsStateCountLabel}};
  for (const TKind& kind : kinds) {
    kind.recordingCell->SetCaption(SwarmcastText(kind.recorded ? TEXT_ON : TEXT_OFF));
    // Changes a copy of the label's own font, which keeps the bold style set in the constructor;
    // the colour takes effect when the copy is set back.
    TFont font = kind.recordingCell->GetFont();
    font.Color = kind.recorded ? DARK_GREEN : DARK_RED;
    kind.recordingCell->SetFont(font);
    kind.elementsCell->SetCaption(std::to_string(kind.elements));
    kind.statesCell->SetCaption(std::to_string(kind.states));
  }
}
