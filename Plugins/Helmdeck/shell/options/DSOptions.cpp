/*
 * Runs the dialog in which the user picks the kind of rig, switches its hardware on or off and
 * edits its settings. The constructor builds the controls, then FormCreate makes the dialog's own
 * Nerevo controller; the Halvar controller is made on demand. FormShow loads the platform globals
 * into working copies and starts the timers that step the controllers, UpdateControls redraws from
 * the current state, and ButtonOKClick validates, commits and saves. Two flags are shared
 * throughout: updatingControls marks values filled in by code, changingMode marks a change of rig
 * in progress.
 */
#include "DSOptions.h"

#include <algorithm>
#include <cctype>

#include "HalvarSimMortionControl.h"
#include "HelmdeckResIDs.h"
#include "NerevoNetworkManager.h"
#include "SENSOWheelThread.h"
#include "Vcl/Dialogs.h"
#include "Windows/HtmlHelp.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/UnicodeRes.h"

// Set at the end of the constructor and cleared by the destructor, so it is null whenever no
// dialog exists.
TDSOptionsForm* FormDSOptions = nullptr;
bool calibrating = false;

namespace {

// The twelve Halvar platform limits, in the order of their working copies.
double* const HALVAR_LIMITS[12] = {
    &HALVARDS_Max_Heave_Acc, &HALVARDS_Max_Roll_Acc, &HALVARDS_Max_Pitch_Acc, &HALVARDS_Max_Heave_Vel,
    &HALVARDS_Max_Roll_Vel,  &HALVARDS_Max_Pitch_Vel, &HALVARDS_Max_Heave,    &HALVARDS_Min_Heave,
    &HALVARDS_Max_Roll,      &HALVARDS_Min_Roll,      &HALVARDS_Max_Pitch,    &HALVARDS_Min_Pitch};

// The Halvar pedal voltage limits the I/O manager starts with.
constexpr double HALVAR_DEFAULT_MAX_TENSION = 1.0;
constexpr double HALVAR_DEFAULT_MIN_TENSION = 0.0;

// The status texts 0 to 7.
std::string StatusText(int32_t aStatus) {
  // Statuses 0 to 6 map to consecutive texts, so status 3 shows text 65. A status outside 0 to 7
  // shows the same text as status 0.
  if (aStatus >= 0 && aStatus <= 6) return HelmdeckText(62 + aStatus);
  if (aStatus == 7) return "ready";
  return HelmdeckText(62);
}

// The three characters of address group i (blanks where the text is short).
std::string AddressGroup(const std::string& aText, int aGroup) {
  // Groups are found by column and not by their dots: group 2 of "127.  0.  0.  1" starts at
  // column 8. The length test keeps substr from throwing on short text, and the padding lets
  // callers index three characters without a check.
  std::string group = aText.size() > static_cast<size_t>(4 * aGroup) ? aText.substr(4 * aGroup, 3) : "";
  group.resize(3, ' ');
  return group;
}

}  // namespace

// ------------------------------------------------------------ text rules

std::string NormalisedPortText(const std::string& aText) {
  // Leading zeros go but the last character stays: "0080" becomes "80" and "000" becomes "0".
  // Empty text becomes "0". Whether the text is a number at all is left to ValidPortText.
  if (aText.size() < 2) return aText.empty() ? "0" : aText;
  std::string text = aText;
  while (text.size() > 1 && text.front() == '0') text.erase(0, 1);
  return text;
}

// Brings the four groups to a fixed width of three, right-aligned with blanks, so that the result
// can be fed back in and read by column again.
std::string NormalisedAddressText(const std::string& aText) {
  std::string out;
  for (int g = 0; g < 4; ++g) {
    std::string group = AddressGroup(aText, g);
    // Digits move right past blanks. A single digit arrives in one pass, but two digits need the
    // second: "20 " becomes "2 0" and then " 20".
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < 2; ++i)
        if (std::isdigit(static_cast<unsigned char>(group[i])) && group[i + 1] == ' ') std::swap(group[i], group[i + 1]);
    // Leading zeros turn into blanks up to the first other digit, and the third character is left
    // alone, so "007" becomes "  7" and "000" becomes "  0".
    for (size_t i = 0; i < 2 && (group[i] == '0' || group[i] == ' '); ++i) group[i] = ' ';
    // A group left empty counts as zero once it is normalised, whereas InvalidAddressGroup rejects
    // it in text that has not been through here.
    if (group == "   ") group = "  0";
    if (g) out += '.';
    out += group;
  }
  return out;
}

// Returns the index, 0 to 3, of the first bad group, or -1 when all four are good. Callers must
// therefore test for >= 0, since 0 already means a fault in the first group.
int InvalidAddressGroup(const std::string& aText) {
  for (int g = 0; g < 4; ++g) {
    const std::string group = AddressGroup(aText, g);
    if (group == "   ") return g;
    int value = 0;
    for (const char c : group) {
      // Blanks are skipped wherever they stand, so "  7" reads as 7. With three characters at most
      // the value cannot exceed 999, and the accumulation cannot overflow.
      if (c == ' ') continue;
      if (!std::isdigit(static_cast<unsigned char>(c))) return g;
      value = value * 10 + (c - '0');
    }
    if (value >= 256) return g;
  }
  return -1;
}

bool ValidPortText(const std::string& aText) {
  int value = 0;
  // Both ends are included: 0 and 65535 pass, 65536 and text that is no integer do not. This range
  // is what lets CheckValidNetworkConfig convert the value to a port without loss.
  return TryStrToInt(aText, value) && value >= 0 && value <= 65535;
}

// ------------------------------------------------------------ life cycle

TDSOptionsForm::TDSOptionsForm(TComponent* aOwner, TZqHelmdeck& aHelmdeck) : TForm(aOwner), p_helmdeck(aHelmdeck) {
  SetName("DSOptionsForm");
  SetCaption("Drive Simulator Options");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(660);
  SetClientHeight(640);
  // This call must come first, because the tab sheets it makes are the parents of the controls
  // that the later calls create.
  CreateFrameControls();
  CreateCabinControls();
  CreateRemoteControlGroup();
  CreateHalvarPages();
  CreatePlatformPage();
  CreateLiveControls();
  CreateSENSOWheelPage();
  CreateSteeringControlGroup();
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  // Comes after all the controls exist, since it places the platform frame on one of the tab
  // sheets and gives a timer its handler.
  FormCreate();
  FormDSOptions = this;
}

TDSOptionsForm::~TDSOptionsForm() {
  // Runs while the controls are still there, so the timers can be stopped before the controllers
  // they call are freed.
  FormDestroy();
  if (FormDSOptions == this) FormDSOptions = nullptr;
}

void TDSOptionsForm::CreateFrameControls() {
  LabeDSType = CreateControl<TLabel>(this, this, "LabeDSType", 8, 12, 120, 13);
  ComboBoxSimulatorType = CreateControl<TComboBox>(this, this, "ComboBoxSimulatorType", 136, 8, 200, 21);
  ComboBoxSimulatorType->SetStyle(csDropDownList);
  LabelTolmarType = CreateControl<TLabel>(this, this, "LabelTolmarType", 352, 12, 90, 13);
  ComboBoxTolmarType = CreateControl<TComboBox>(this, this, "ComboBoxTolmarType", 448, 8, 200, 21);
  ComboBoxTolmarType->SetStyle(csDropDownList);
  PanelConnection = CreateControl<TPanel>(this, this, "PanelConnection", 8, 36, 644, 32);
  LabelStatus = CreateControl<TLabel>(this, PanelConnection, "LabelStatus", 8, 9, 60, 13);
  EditStatus = CreateControl<TEdit>(this, PanelConnection, "EditStatus", 72, 5, 200, 21);
  EditStatus->SetReadOnly(true);
  ButtonActivateSteering = CreateControl<TButton>(this, PanelConnection, "ButtonActivateSteering", 400, 4, 110, 25);
  ButtonDeactivateSteering = CreateControl<TButton>(this, PanelConnection, "ButtonDeactivateSteering", 520, 4, 110, 25);

  TntPageControlDSOptions = CreateControl<TPageControl>(this, this, "TntPageControlDSOptions", 8, 76, 644, 520);
  // The order of the calls to this helper is the order of the tabs. UpdateControls hides and shows
  // the sheets but does not reorder them.
  auto page = [this](const char* aName) {
    TTabSheet* sheet = CreateControl<TTabSheet>(this, TntPageControlDSOptions, aName, 0, 0, 0, 0);
    sheet->SetPageControl(TntPageControlDSOptions);
    return sheet;
  };
  TntTabSheetSettings = page("TntTabSheetSettings");
  TabSheetHalvarDSSettings = page("TabSheetHalvarDSSettings");
  TntTabSheetOutput = page("TntTabSheetOutput");
  TntTabSheetInput = page("TntTabSheetInput");
  TabSheetMotionPlatform = page("TabSheetMotionPlatform");
  TntTabSheetSENSOWheel = page("TntTabSheetSENSOWheel");
  TabSheetHalvarDSMotionFilterSettings = page("TabSheetHalvarDSMotionFilterSettings");
  MotionPlatformTabSheet = page("MotionPlatformTabSheet");
  // The platform frame is made later, in FormCreate, so this page must not be activated through
  // the control before then.
  TntPageControlDSOptions->OnChange = [this](TObject*) {
    if (TntPageControlDSOptions->GetActivePage() == MotionPlatformTabSheet) p_motionPlatformFrame->Repaint();
  };

  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 410, 606, 75, 25);
  ButtonOK->SetDefault(true);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 492, 606, 75, 25);
  ButtonCancel->SetCancel(true);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 574, 606, 75, 25);

  ComboBoxSimulatorType->OnChange = [this](TObject*) { ComboBoxSimulatorTypeChange(); };
  ComboBoxTolmarType->OnChange = [this](TObject*) { ComboBoxTolmarTypeChange(); };
  ButtonActivateSteering->OnClick = [this](TObject*) { ButtonActivateSteeringClick(); };
  ButtonDeactivateSteering->OnClick = [this](TObject*) { ButtonDeactivateSteeringClick(); };
  ButtonOK->OnClick = [this](TObject*) { ButtonOKClick(); };
  ButtonCancel->OnClick = [this](TObject*) { ButtonCancelClick(); };
  ButtonHelp->OnClick = [this](TObject*) { ButtonHelpClick(); };

  // The timers start disabled because their controllers do not exist yet. Intervals are in
  // milliseconds, so 10 asks for about a hundred ticks a second.
  auto timer = [this](unsigned aInterval) {
    TTimer* t = CreateComponent<TTimer>(this);
    t->SetEnabled(false);
    t->SetInterval(aInterval);
    return t;
  };
  Timer1 = timer(10);
  halvarSimTimer = timer(10);
  HalvarHardwareTimer = timer(16);
  SENSOWheelTimer = timer(10);
}

void TDSOptionsForm::FormCreate() {
  updatingControls = false;
  // This controller belongs to the dialog and lasts until FormDestroy. Most update methods use it
  // without a null check, so it has to exist before the first FormShow.
  ZqNerevoSimulation1 = Create<TZqNerevoSimulation>(&p_helmdeck);
  BindControllerEvents();
  Timer1->OnTimer = [this](TObject* sender) { ZqNerevoSimulation1->OnNerevoSimulation(sender); };
  // The remote control belongs to the plug-in object and the callback captures this dialog, which
  // is why FormDestroy takes it away again.
  if (THelmdeckRemoteControl* remote = p_helmdeck.GetRemoteControl())
    remote->OnActivateRemoteControl = [this](bool active) { HelmdeckActivateRemoteControl(active); };
  changingMode = false;
  p_motionPlatformFrame = CreateComponent<TZqMotionPlatformSettingsFrame>(this);
  p_motionPlatformFrame->SetParent(MotionPlatformTabSheet);
  p_motionPlatformFrame->SetAlign(alClient);
}

void TDSOptionsForm::BindControllerEvents() {
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  rig.OnChangeStatus = [this](TObject*, int32_t status) { ZqNerevoSimulation1ChangeStatus(status); };
  rig.OnPedalChange = [this](TObject*, double a, double b) { ZqNerevoSimulation1PedalChange(a, b); };
  rig.OnClutchPedalChange = [this](TObject*, double c) { ZqNerevoSimulation1ClutchPedalChange(c); };
  rig.OnSteeringMove = [this](TObject*, double s) { ZqNerevoSimulation1SteeringMove(s); };
  // A changed transmission can affect controls in several places, so everything is refreshed,
  // which also brings the first page to the front.
  rig.OnTransmissionTypeChange = [this](TObject*, TTransmissionType) { UpdateControls(); };
  BindLiveEvents();
}

void TDSOptionsForm::FormDestroy() {
  // The callback goes first, so that a remote control switched on or off during the teardown no
  // longer reaches this form.
  if (THelmdeckRemoteControl* remote = p_helmdeck.GetRemoteControl()) remote->OnActivateRemoteControl = nullptr;
  // Timer1's handler uses the Nerevo controller without a check; the timers must be off before the
  // controller is released.
  SetTimers(false);
  ZqNerevoSimulation1.reset();
  ReleaseHalvarSimulation();
}

void TDSOptionsForm::SetTimers(bool aEnabled) {
  Timer1->SetEnabled(aEnabled);
  // The Halvar timers run only while their controller exists; Timer1 follows the argument alone.
  halvarSimTimer->SetEnabled(aEnabled && ZqHalvarSimulation);
  HalvarHardwareTimer->SetEnabled(aEnabled && ZqHalvarSimulation);
}

// ------------------------------------------------------------ the Halvar controller

void TDSOptionsForm::SetupHalvarSimulation() {
  // A second call changes nothing, so callers need not know whether the controller is already
  // there.
  if (ZqHalvarSimulation) return;
  ZqHalvarSimulation = Create<TZqHalvarSimulation>();
  BindHalvarEvents();
  halvarSimTimer->SetEnabled(false);
  HalvarHardwareTimer->SetEnabled(false);
  // The handler is replaced while the timer is off. It tests the pointer again on each tick,
  // because the controller can be released and made anew while the dialog is open.
  halvarSimTimer->OnTimer = [this](TObject* sender) {
    if (ZqHalvarSimulation) ZqHalvarSimulation->OnHalvarSimulation(sender);
  };
  // Both timers start as soon as the controller exists, before any DSConnect.
  halvarSimTimer->SetEnabled(true);
  HalvarHardwareTimer->SetEnabled(true);
}

TZqHalvarSimulation* TDSOptionsForm::GetZqHalvarSimulation() {
  // Asking through this getter creates the controller and starts its timers. Code that only wants
  // to know whether there is one tests the member instead.
  if (!ZqHalvarSimulation) SetupHalvarSimulation();
  return ZqHalvarSimulation.get();
}

void TDSOptionsForm::ReleaseHalvarSimulation() {
  // Stopping the timers first ensures that no tick is due for a controller that is gone.
  halvarSimTimer->SetEnabled(false);
  HalvarHardwareTimer->SetEnabled(false);
  ZqHalvarSimulation.reset();
}

// ------------------------------------------------------------ showing

void TDSOptionsForm::CopyCurrentPlatformSettings() {
  // The pages edit these copies, and CommitPlatformSettings writes them back on OK. Cancel can
  // therefore drop them without undoing anything in the globals.
  copy_USE_PLATFORM_DEFAULT = USE_PLATFORM_DEFAULT;
  copy_COMMUNICATION_PORT = static_cast<uint16_t>(COMMUNICATION_PORT);
  copy_SERVERIP = SERVERIP;
}

void TDSOptionsForm::CopyCurrentHalvarDSPlatformSettings() {
  copy_HALVARDS_USE_PLATFORM_DEFAULT = HALVARDS_USE_PLATFORM_DEFAULT;
  copy_HALVARDS_USE_SPEED_LIMITER = HALVARDS_USE_SPEED_LIMITER;
  copy_HALVARDS_LIMIT_SPEED = HALVARDS_LIMIT_SPEED;
  // The position in HALVAR_LIMITS ties a copy to its global, here and in CommitPlatformSettings.
  // Reordering that table also changes which limit an index means for code that uses the copies.
  for (size_t i = 0; i < copy_HALVARDS_LIMITS.size(); ++i) copy_HALVARDS_LIMITS[i] = *HALVAR_LIMITS[i];
}

void TDSOptionsForm::FormShow() {
  // The table is rebuilt at each show, and clearing it first leaves a kind that gets no entry
  // below without pages.
  for (auto& pages : p_pageTable) pages.clear();
  // The game controller has a page only when there is a SENSO wheel interface; without one its
  // list stays empty and UpdateControls hides the whole page control.
  if (SENSOWheelInterface) p_pageTable[gameControllerDS] = {TntTabSheetSENSOWheel};
  p_pageTable[Nerevo_StandardDS] = {TntTabSheetSettings, TntTabSheetOutput, TntTabSheetInput};
  p_pageTable[Nerevo_StandingDS] = {TntTabSheetSettings, TntTabSheetOutput};
  p_pageTable[Nerevo_MotionPlatform] = {TntTabSheetSettings, TntTabSheetOutput, TntTabSheetInput,
                                        TabSheetMotionPlatform, MotionPlatformTabSheet};
  p_pageTable[halvar_XPSimulator] = {TntTabSheetSettings, TabSheetHalvarDSSettings,
                                     TabSheetHalvarDSMotionFilterSettings};
  // A change of rig calls FormShow with changingMode set. The wheel values kept earlier then stay
  // as they are, instead of being replaced halfway through the session.
  if (SENSOWheelInterface && !changingMode) KeepSENSOWheelValues();
  CopyCurrentPlatformSettings();
  CopyCurrentHalvarDSPlatformSettings();
  {
    // Refilling the lists can raise change events; with the flag set, ComboBoxSimulatorTypeChange
    // ignores them and does not start switching hardware.
    TFlagScope mode(changingMode, true);
    ComboBoxSimulatorType->GetItems().Clear();
    // Kinds without 64-bit support are left out, so an index in this list is not a DSType value.
    // For that reason the selection is set and read back by name.
    for (int kind = gameControllerDS; kind <= halvar_XPSimulator; ++kind)
      if (!NON_SUPPORTED_DS_IN_64BIT.Contains(static_cast<DSType>(kind)))
        ComboBoxSimulatorType->GetItems().Add(DS_TYPE_NAMES[static_cast<size_t>(kind)]);
    ComboBoxTolmarType->GetItems().Clear();
    for (int text : {241, 242, 243}) ComboBoxTolmarType->GetItems().Add(HelmdeckText(text));
    // Here the index does equal the Kivra type, and ComboBoxTolmarTypeChange casts it straight
    // back, so the three texts must keep the order of that enumeration.
    ComboBoxTolmarType->SetItemIndex(ZqNerevoSimulation1->GetCurrentKivraType());
    UpdateControls();
    FillClusterPortList();
    Timer1->SetEnabled(true);
    if (ZqHalvarSimulation) {
      halvarSimTimer->SetEnabled(true);
      HalvarHardwareTimer->SetEnabled(true);
    }
  }
  UpdateHalvarPlatformPageState();
  ButtonActiveDeactiveSetup();
}

void TDSOptionsForm::PassEnabledState(TWinControl* aGroup, bool aEnabled) {
  // Walks down through all nested containers but leaves aGroup itself alone, so callers enable the
  // sheet separately. The output page is skipped together with everything inside it.
  for (int i = 0; i < aGroup->GetControlCount(); ++i) {
    TControl* child = aGroup->GetControl(i);
    if (child == TntTabSheetOutput) continue;
    child->SetEnabled(aEnabled);
    if (auto* inner = dynamic_cast<TWinControl*>(child)) PassEnabledState(inner, aEnabled);
  }
}

void TDSOptionsForm::UpdateControls() {
  // The setters below can fire the controls' own events. The handlers that test this flag then
  // know the value came from the program and store nothing.
  TFlagScope updating(updatingControls, true);
  UnicodeResClass::SetFont(this);
  const DSType kind = p_helmdeck.GetCurrentDSType();
  // Looked up by name because unsupported kinds are missing from the list; such a kind gives index
  // -1, which leaves nothing selected.
  ComboBoxSimulatorType->SetItemIndex(ComboBoxSimulatorType->GetItems().IndexOf(DS_TYPE_NAMES[static_cast<size_t>(kind)]));

  const std::vector<TTabSheet*>& pages = PagesOf(kind);
  TntPageControlDSOptions->SetVisible(!pages.empty());
  if (!pages.empty()) {
    for (int i = 0; i < TntPageControlDSOptions->GetPageCount(); ++i) {
      TTabSheet* sheet = TntPageControlDSOptions->GetPage(i);
      sheet->SetTabVisible(std::find(pages.begin(), pages.end(), sheet) != pages.end());
    }
    // Each refresh returns to the first page of the kind, so a page that has just been hidden
    // cannot remain the active one.
    TntPageControlDSOptions->SetActivePage(pages.front());
  }
  const bool tolmar = kind == Nerevo_StandardDS;
  LabelTolmarType->SetVisible(tolmar);
  ComboBoxTolmarType->SetVisible(tolmar);
  PanelConnection->SetVisible(kind != gameControllerDS);
  UpdateCabinControls();
  UpdateHalvarControls();
  if (kind == Nerevo_MotionPlatform) {
    // A sheet and its children have separate enabled states, hence the two calls for each page.
    TabSheetMotionPlatform->SetEnabled(true);
    PassEnabledState(TabSheetMotionPlatform, true);
    TntTabSheetInput->SetEnabled(true);
    PassEnabledState(TntTabSheetInput, true);
    CheckBoxMotionPlatform->SetChecked(ZqNerevoSimulation1->GetUseMotionPlatform());
    UpdatePlatformControls();
  }
  UpdateRemoteControlGroup();
  UpdateLiveControls();
  UpdateSteeringControlValues();

  SetCaption(HelmdeckText(19));
  LabeDSType->SetCaption(HelmdeckText(91));
  LabelTolmarType->SetCaption(HelmdeckText(240));
  LabelStatus->SetCaption(HelmdeckText(37));
  ButtonActivateSteering->SetCaption(HelmdeckText(35));
  ButtonDeactivateSteering->SetCaption(HelmdeckText(36));
  ButtonOK->SetCaption(HelmdeckText(77));
  ButtonCancel->SetCaption(HelmdeckText(78));
  ButtonHelp->SetCaption(HelmdeckText(79));
  const std::pair<TTabSheet*, int> tabs[] = {
      {TntTabSheetSettings, 21}, {TabSheetHalvarDSSettings, 217}, {TntTabSheetOutput, 41},
      {TntTabSheetInput, 54}, {TabSheetMotionPlatform, 1003}, {TntTabSheetSENSOWheel, 219},
      {TabSheetHalvarDSMotionFilterSettings, 218}, {MotionPlatformTabSheet, 301}};
  for (const auto& [sheet, text] : tabs) sheet->SetCaption(HelmdeckText(text));

  ZqNerevoSimulation1ChangeStatus(ZqNerevoSimulation1->GetStatus());
  UpdateSENSOWheelControls();
  PaintBoxSteeringRes->Repaint();
}

void TDSOptionsForm::ZqNerevoSimulation1ChangeStatus(int32_t aStatus) { EditStatus->SetText(StatusText(aStatus)); }

// ------------------------------------------------------------ rig kind

void TDSOptionsForm::ComboBoxSimulatorTypeChange() {
  // Leaves when the list is being filled by FormShow or a switch is already under way.
  if (changingMode) return;
  TFlagScope mode(changingMode, true);
  const std::string chosen = ComboBoxSimulatorType->GetText();
  const auto found = std::find(DS_TYPE_NAMES.begin(), DS_TYPE_NAMES.end(), chosen);
  // The name search must succeed before the cast below; an unknown or empty text ends the method
  // before any controller is touched.
  if (found == DS_TYPE_NAMES.end()) return;
  const auto kind = static_cast<DSType>(found - DS_TYPE_NAMES.begin());
  const DSType current = p_helmdeck.GetCurrentDSType();
  // The handler is detached before the Halvar controller is freed, and SetupHalvarSimulation
  // attaches it again. Choosing the Halvar rig therefore starts with a fresh controller, even if
  // it was the current kind.
  halvarSimTimer->OnTimer = nullptr;
  ReleaseHalvarSimulation();
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  switch (kind) {
    case gameControllerDS:
      // The range test relies on the Nerevo kinds being neighbours in DSType. Coming from another
      // kind, the Nerevo controller holds no hardware that this switch has to release.
      if (current >= Nerevo_StandardDS && current <= Nerevo_MotionPlatform) rig.ReleaseHardware();
      p_helmdeck.SetCurrentDSType(gameControllerDS);
      // The timer rests during the switch, and FormShow starts it again after refreshing the
      // pages.
      Timer1->SetEnabled(false);
      FormShow();
      break;
    case Nerevo_StandardDS:
      if (current == Nerevo_StandardDS) break;
      p_helmdeck.SetCurrentDSType(Nerevo_StandardDS);
      p_helmdeck.AnalyseDrivers();
      // One active conflict alone does not raise the error; both have to be active together.
      if (p_helmdeck.GetDriverStatus(_driverConflict2) == _active &&
          p_helmdeck.GetDriverStatus(_driverConflict3) == _active) {
        MessageDlg(HelmdeckText(89), mtError, {mbOK}, 0);
        break;
      }
      // The order matters: the hardware is released while the controller still knows its old kind,
      // then the kind changes, then the new hardware is opened.
      rig.ReleaseHardware();
      rig.SetCurrentDSType(standardDS);
      rig.InitialiseHardware();
      Timer1->SetEnabled(false);
      FormShow();
      break;
    case Nerevo_StandingDS:
      // Never offered: the cabin's box needs no pause here.
      if (current == Nerevo_StandingDS) break;
      p_helmdeck.SetCurrentDSType(Nerevo_StandingDS);
      rig.ReleaseHardware();
      rig.SetCurrentDSType(standingDS);
      rig.InitialiseHardware();
      Timer1->SetEnabled(false);
      FormShow();
      break;
    case Nerevo_MotionPlatform:
      // Choosing the platform again just refreshes the controls. Unlike FormShow, UpdateControls
      // does not reload the working copies, so address and port edits stay on the page.
      if (current != Nerevo_MotionPlatform) {
        p_helmdeck.SetCurrentDSType(Nerevo_MotionPlatform);
        rig.ReleaseHardware();
        rig.SetCurrentDSType(motionPlatform);
        rig.InitialiseHardware();
      }
      UpdateControls();
      break;
    case halvar_XPSimulator:
      p_helmdeck.SetCurrentDSType(halvar_XPSimulator);
      SetupHalvarSimulation();
      UpdateControls();
      break;
  }
}

void TDSOptionsForm::ComboBoxTolmarTypeChange() {
  TFlagScope mode(changingMode, true);
  TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  // Same order as for a change of rig: release under the old type, set the new one, then open the
  // hardware again.
  rig.ReleaseHardware();
  rig.SetCurrentKivraType(static_cast<KivraType>(ComboBoxTolmarType->GetItemIndex()));
  UpdateControls();
  rig.InitialiseHardware();
}

void TDSOptionsForm::ButtonActivateSteeringClick() {
  if (p_helmdeck.IsNerevoKind()) {
    ZqNerevoSimulation1->InitialiseHardware();
  } else if (IsHalvar()) {
    // The getter is used on purpose here, since the controller may not exist yet; on deactivation
    // the pointer is tested instead, so that switching off does not create one.
    GetZqHalvarSimulation()->DSConnect(true);
    halvarSimTimer->SetEnabled(true);
    HalvarHardwareTimer->SetEnabled(true);
    ButtonActiveDeactiveSetup();
  }
  UpdateControls();
}

void TDSOptionsForm::ButtonDeactivateSteeringClick() {
  if (p_helmdeck.IsNerevoKind()) {
    ZqNerevoSimulation1->ReleaseHardware();
    ZqNerevoSimulation1ChangeStatus(ZqNerevoSimulation1->GetStatus());
  } else if (IsHalvar() && ZqHalvarSimulation) {
    // The ticks are stopped before the rig is halted and disconnected, so no timer step runs
    // between those calls or after them.
    halvarSimTimer->SetEnabled(false);
    HalvarHardwareTimer->SetEnabled(false);
    ZqHalvarSimulation->DS_Stop();
    ZqHalvarSimulation->DSDisConnect();
    ButtonActiveDeactiveSetup();
  }
}

void TDSOptionsForm::ButtonActiveDeactiveSetup() {
  if (!IsHalvar()) return;
  // A missing controller counts as not connecting, which leaves activation available. For the
  // Halvar rig exactly one of the two buttons is enabled; for other kinds the method leaves both
  // untouched.
  const bool connecting = ZqHalvarSimulation && ZqHalvarSimulation->IsDSConnecting();
  ButtonActivateSteering->SetEnabled(!connecting);
  ButtonDeactivateSteering->SetEnabled(connecting);
}

// ------------------------------------------------------------ OK, Cancel, Reset, Help

void TDSOptionsForm::CommitPlatformSettings() {
  // The counterpart of the two copy methods: a setting added there has to be added here too, or
  // edits to it are lost on OK.
  USE_PLATFORM_DEFAULT = copy_USE_PLATFORM_DEFAULT;
  COMMUNICATION_PORT = copy_COMMUNICATION_PORT;
  SERVERIP = copy_SERVERIP;
  HALVARDS_USE_PLATFORM_DEFAULT = copy_HALVARDS_USE_PLATFORM_DEFAULT;
  HALVARDS_USE_SPEED_LIMITER = copy_HALVARDS_USE_SPEED_LIMITER;
  for (size_t i = 0; i < copy_HALVARDS_LIMITS.size(); ++i) *HALVAR_LIMITS[i] = copy_HALVARDS_LIMITS[i];
  HALVARDS_LIMIT_SPEED = copy_HALVARDS_LIMIT_SPEED;
}

void TDSOptionsForm::ButtonOKClick() {
  // With invalid input the dialog stays open and no working copy is committed. The remote-control
  // fields are checked for every kind of rig, including those whose input page is hidden.
  if (!CheckValidNetworkConfig()) return;
  // The globals must hold the new values before the two writers save them and before the network
  // connects below.
  CommitPlatformSettings();
  WritePlatformProperties();
  WriteHalvarDSPlatformProperties();
  NerevoNetworkManagerClass* network = TheNerevoNetworkManager;
  const DSType kind = p_helmdeck.GetCurrentDSType();
  if (kind == Nerevo_MotionPlatform) {
    if (network) {
      // The filters are updated before the connection is made. For the other kinds the network is
      // disconnected, so at most the motion platform leaves the dialog connected.
      network->UpdateFilters();
      network->ConnectNetwork();
    }
  } else {
    if (kind == halvar_XPSimulator) p_helmdeck.UpdateHalvarDSMotionFilter();
    if (network) network->DisconnectNetwork(false);
  }
  SetModalResult(mrOk);
}

void TDSOptionsForm::ButtonCancelClick() {
  // The wheel has its own reset because its values are not among the working copies, which are
  // dropped simply by not committing them.
  if (SENSOWheelInterface) SENSOWheelReset();
  SetModalResult(mrCancel);
}

void TDSOptionsForm::FormClose() {
  ButtonTestVib->SetCaption(HelmdeckText(117));
  // Speed, engine speed and vibration go to zero first, so a test that is still running does not
  // outlast the dialog.
  SpinEditEngineRPM->SetValue(0);
  SpinEditSpeed->SetValue(0);
  SendVibration(0);
  testingWheelVib = false;
  // One more controller step follows the zeroes before the timer stops. It is skipped when the
  // timer was already off.
  if (Timer1->GetEnabled()) ZqNerevoSimulation1->OnNerevoSimulation(this);
  Timer1->SetEnabled(false);
  halvarSimTimer->SetEnabled(false);
  HalvarHardwareTimer->SetEnabled(false);
  Repaint();
}

void TDSOptionsForm::ButtonResetClick() {
  // No controller step should see half-reset mappings, so the timer is off until FormShow, the
  // last call here, starts it again.
  Timer1->SetEnabled(false);
  TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  const TNerevoMappings defaults;
  const bool accReverse = m.accelerationPedalReverse, brakeReverse = m.brakePedalReverse,
             clutchReverse = m.clutchPedalReverse;
  // These values go straight into the live controller's mappings and not into working copies, so
  // they apply without waiting for OK.
  m.steeringResponsiveness = 1.3;
  m.powerResponsiveness = 1;
  m.maxSteeringAngle = 540;
  m.accelerationMinOld = 73, m.accelerationMaxOld = 444, m.brakeMinOld = 260, m.brakeMaxOld = 673;
  m.accelerationMinNew = 280, m.accelerationMaxNew = 1702, m.brakeMinNew = 728, m.brakeMaxNew = 1914;
  m.clutchMin = 1207, m.clutchMax = 2278;
  m.StandardSteerMinOld = 1005, m.StandardSteerNormalOld = 2045, m.StandardSteerMaxOld = 3133;
  m.StandardSteerMinNew = 0, m.StandardSteerNormalNew = 2047, m.StandardSteerMaxNew = 4095;
  m.vibrationsEnabled = true;
  m.steeringWheelReverse = false;
  m.steeringReturnForce = 5;
  m.vibrationAmplitude = 4, m.vibrationFrequency = 4;
  m.StandingAccelerationMin = 2.964, m.StandingAccelerationMax = 4.323;
  m.StandingBrakeMin = 2.884, m.StandingBrakeMax = 4.033;
  m.StandingSteerMin = 1.306, m.StandingSteerNormal = 2.582, m.StandingSteerMax = 3.914;
  m.useButtonsForMenu = true;
  m.buttonNbOffset = 0;
  m.accelerationPedalReverse = accReverse, m.brakePedalReverse = brakeReverse, m.clutchPedalReverse = clutchReverse;
  // The Halvar controller keeps its own responsiveness and largest angle, so the same three
  // defaults are set there a second time. Its timers also restart in FormShow.
  if (IsHalvar() && ZqHalvarSimulation) {
    halvarSimTimer->SetEnabled(false);
    HalvarHardwareTimer->SetEnabled(false);
    TZqHalvarSimulation& halvar = *ZqHalvarSimulation;
    halvar.SteeringControler().SetResponsiveness(1.3);
    halvar.SetPowerResponsiveness(1);
    halvar.SetMaxSteeringAngle(540);
    // The Halvar pedals read volts: their own defaults, not the Kivra counts.
    THalvarDSAnalogIOClass& analog = halvar.dsIOManager().Analog();
    analog.max_AccTension = HALVAR_DEFAULT_MAX_TENSION;
    analog.min_AccTension = HALVAR_DEFAULT_MIN_TENSION;
    analog.max_BrakeTension = HALVAR_DEFAULT_MAX_TENSION;
    analog.min_BrakeTension = HALVAR_DEFAULT_MIN_TENSION;
  }
  FormShow();
}

void TDSOptionsForm::ButtonHelpClick() {
  // Without an application or a main form the help window simply gets no owner.
  TCustomForm* mainForm = Application ? Application->GetMainForm() : nullptr;
  HtmlHelp(mainForm ? mainForm->GetHandle() : nullptr, HtmlHelpFile(), HH_HELP_CONTEXT, 10144);
}

// ------------------------------------------------------------ the remote-control group

void TDSOptionsForm::CreateRemoteControlGroup() {
  GroupBoxDrivingRemoteControl =
      CreateControl<TGroupBox>(this, TntTabSheetInput, "GroupBoxDrivingRemoteControl", 8, 300, 620, 150);
  TGroupBox* g = GroupBoxDrivingRemoteControl;
  LabelRemoteControlStatus = CreateControl<TLabel>(this, g, "LabelRemoteControlStatus", 12, 20, 300, 13);
  CheckBoxStartRemoteControl = CreateControl<TCheckBox>(this, g, "CheckBoxStartRemoteControl", 320, 18, 280, 17);
  // The click handler is attached further down, so this initial tick writes no setting;
  // UpdateRemoteControlGroup later shows the real value.
  CheckBoxStartRemoteControl->SetChecked(true);
  LabelWheelControlListeningPort = CreateControl<TLabel>(this, g, "LabelWheelControlListeningPort", 12, 48, 200, 13);
  EditListeningPort = CreateControl<TEdit>(this, g, "EditListeningPort", 220, 44, 80, 21);
  LabelWheelControlHostIP = CreateControl<TLabel>(this, g, "LabelWheelControlHostIP", 12, 76, 200, 13);
  EditRemoteHostIP = CreateControl<TMaskEdit>(this, g, "EditRemoteHostIP", 220, 72, 120, 21);
  // In the mask a 9 is an optional digit, the 1 keeps the dots in the text and the underscore
  // marks a blank. The text thus has its groups at columns 0, 4, 8 and 12, where AddressGroup
  // looks for them.
  EditRemoteHostIP->SetEditMask("999.999.999.999;1;_");
  LabelWheelControlHostPort = CreateControl<TLabel>(this, g, "LabelWheelControlHostPort", 12, 104, 200, 13);
  EditRemoteHostPort = CreateControl<TEdit>(this, g, "EditRemoteHostPort", 220, 100, 80, 21);
  ButtonActivateRemoteControl = CreateControl<TButton>(this, g, "ButtonActivateRemoteControl", 360, 70, 160, 25);
  ButtonStopRemoteControl = CreateControl<TButton>(this, g, "ButtonStopRemoteControl", 360, 100, 160, 25);

  auto digitsOnly = [](TObject*, char& key) {
    // Setting the key to zero discards it. Backspace arrives as a character too and has to be let
    // through, or the field could not be corrected.
    if (key != '\b' && !std::isdigit(static_cast<unsigned char>(key))) key = '\0';
  };
  EditListeningPort->OnKeyPress = digitsOnly;
  EditRemoteHostPort->OnKeyPress = digitsOnly;
  // An edit takes away the red that CheckValidNetworkConfig gave the field. The pointer is
  // captured by value, because the loop variable is gone when the event comes.
  for (TEdit* edit : std::initializer_list<TEdit*>{EditListeningPort, EditRemoteHostIP, EditRemoteHostPort})
    edit->OnChange = [edit](TObject*) { edit->GetFont().Color = clBlack; };
  EditListeningPort->OnExit = [this](TObject*) { UpdateListeningPort(); };
  EditRemoteHostIP->OnExit = [this](TObject*) { UpdateRemoteHostIP(); };
  EditRemoteHostPort->OnExit = [this](TObject*) { UpdateRemoteHostPort(); };
  ButtonActivateRemoteControl->OnClick = [this](TObject*) {
    // The check also stores the fields in the remote control, so activation uses the ports and
    // address now on screen. Invalid fields leave it as it was.
    if (CheckValidNetworkConfig()) p_helmdeck.GetRemoteControl()->SetActivateRemoteControl(true);
  };
  ButtonStopRemoteControl->OnClick = [this](TObject*) { p_helmdeck.GetRemoteControl()->SetActivateRemoteControl(false); };
  CheckBoxStartRemoteControl->OnClick = [this](TObject*) {
    // UpdateRemoteControlGroup sets the box from the stored value; without this test that would
    // write the setting again.
    if (updatingControls) return;
    const bool start = CheckBoxStartRemoteControl->GetChecked();
    p_helmdeck.GetRemoteControl()->SetStartRemoteControl(start);
    // Saved at once, not on OK, so Cancel does not take it back.
    globalEnvironment->WriteBoolTo(TZqHelmdeck::SECTION, "", "StartRemoteControl", start);
  };
}

void TDSOptionsForm::HelmdeckActivateRemoteControl(bool aActive) {
  // Called by the remote control when its state changes and by UpdateRemoteControlGroup for the
  // present state. Exactly one of the two buttons is enabled afterwards.
  ButtonActivateRemoteControl->SetEnabled(!aActive);
  ButtonStopRemoteControl->SetEnabled(aActive);
  LabelRemoteControlStatus->SetCaption(HelmdeckText(239) + (aActive ? " ON" : " OFF"));
}

void TDSOptionsForm::UpdateRemoteControlGroup() {
  GroupBoxDrivingRemoteControl->SetCaption(HelmdeckText(166));
  CheckBoxStartRemoteControl->SetCaption(HelmdeckText(171));
  LabelWheelControlListeningPort->SetCaption(HelmdeckText(167));
  LabelWheelControlHostIP->SetCaption(HelmdeckText(168));
  LabelWheelControlHostPort->SetCaption(HelmdeckText(169));
  ButtonActivateRemoteControl->SetCaption(HelmdeckText(170));
  ButtonStopRemoteControl->SetCaption(HelmdeckText(142));
  THelmdeckRemoteControl* remote = p_helmdeck.GetRemoteControl();
  // The captions are set even when there is no remote control; the fields then keep what they
  // held.
  if (!remote) return;
  EditListeningPort->SetText(std::to_string(remote->GetRemoteControlListeningPort()));
  EditRemoteHostIP->SetText(remote->GetRemoteControlHostIP());
  EditRemoteHostPort->SetText(std::to_string(remote->GetRemoteControlHostPort()));
  HelmdeckActivateRemoteControl(remote->GetActivateRemoteControl());
  CheckBoxStartRemoteControl->SetChecked(remote->GetStartRemoteControl());
  // The values just filled in go through the same normalising as typed text does when the user
  // leaves a field.
  UpdateListeningPort();
  UpdateRemoteHostIP();
  UpdateRemoteHostPort();
}

void TDSOptionsForm::UpdateListeningPort() { EditListeningPort->SetText(NormalisedPortText(EditListeningPort->GetText())); }
void TDSOptionsForm::UpdateRemoteHostPort() {
  EditRemoteHostPort->SetText(NormalisedPortText(EditRemoteHostPort->GetText()));
}
void TDSOptionsForm::UpdateRemoteHostIP() { EditRemoteHostIP->SetText(NormalisedAddressText(EditRemoteHostIP->GetText())); }

bool TDSOptionsForm::CheckValidNetworkConfig() {
  // Does two jobs: it judges the three fields and, if all are good, passes them to the remote
  // control and saves them. A true result therefore means that they are already stored.
  bool valid = true;
  auto mark = [&valid](TControl* aField) {
    aField->GetFont().Color = clRed;
    valid = false;
  };
  // All three tests run without an early return, so every bad field turns red at once and one
  // message covers them.
  if (InvalidAddressGroup(EditRemoteHostIP->GetText()) >= 0) mark(EditRemoteHostIP);
  if (!ValidPortText(EditListeningPort->GetText())) mark(EditListeningPort);
  if (!ValidPortText(EditRemoteHostPort->GetText())) mark(EditRemoteHostPort);
  if (!valid) {
    MessageDlg("Port number or IP address is invalid !", mtWarning, {mbOK}, 0);
    return false;
  }
  // While the controls are being filled the answer is false without a message, and nothing is
  // stored.
  if (updatingControls) return false;
  THelmdeckRemoteControl* remote = p_helmdeck.GetRemoteControl();
  // With no remote control there is nothing to store, and OK may still go ahead.
  if (!remote) return true;
  GlobalEnvironmentClass* env = globalEnvironment;
  auto port = [](const std::string& aText) {
    int value = 0;
    // The text has passed ValidPortText by now, so it parses and fits a port; the default covers
    // text that does not parse.
    return static_cast<TIdPort>(TryStrToInt(aText, value) ? value : REMOTE_CONTROL_DEFAULT_PORT);
  };
  remote->SetRemoteControlListeningPort(port(EditListeningPort->GetText()));
  // What is saved is read back from the remote control, so the settings hold the value it actually
  // took. The address and the host port below follow the same pattern.
  env->WriteIntegerTo(TZqHelmdeck::SECTION, "", "RemoteControlListeningPort", remote->GetRemoteControlListeningPort());
  std::string address = EditRemoteHostIP->GetText();
  std::erase(address, ' ');
  remote->SetRemoteControlHostIP(address);
  env->WriteStringTo(TZqHelmdeck::SECTION, "", "RemoteControlHostIP", remote->GetRemoteControlHostIP());
  remote->SetRemoteControlHostPort(port(EditRemoteHostPort->GetText()));
  env->WriteIntegerTo(TZqHelmdeck::SECTION, "", "RemoteHostPort", remote->GetRemoteControlHostPort());
  return true;
}

// ------------------------------------------------------------ the 3-DOF platform page

void TDSOptionsForm::CreatePlatformPage() {
  TTabSheet* p = TabSheetMotionPlatform;
  CheckBoxMotionPlatform = CreateControl<TCheckBox>(this, p, "CheckBoxMotionPlatform", 12, 12, 300, 17);
  CheckBoxMotionPlatform->SetChecked(true);
  LabelPlatformIP = CreateControl<TLabel>(this, p, "LabelPlatformIP", 12, 44, 300, 13);
  EditPlatformIP = CreateControl<TEdit>(this, p, "EditPlatformIP", 320, 40, 200, 21);
  LabelUDPPort = CreateControl<TLabel>(this, p, "LabelUDPPort", 12, 72, 300, 13);
  SpinEditUDPCommunicationPort = CreateControl<TZqFloatSpinEdit>(this, p, "SpinEditUDPCommunicationPort", 320, 68, 100, 21);
  SpinEditUDPCommunicationPort->SetMinValue(0);
  SpinEditUDPCommunicationPort->SetMaxValue(65535);
  // With the range enforced from 0 to 65535, the conversion to 16 bits in the change handler loses
  // nothing.
  SpinEditUDPCommunicationPort->SetEnforceRange(true);
  SpinEditUDPCommunicationPort->SetDecimals(0);
  ButtonTestConnection = CreateControl<TButton>(this, p, "ButtonTestConnection", 320, 100, 140, 25);
  CheckBoxCarAnglesInMotion = CreateControl<TCheckBox>(this, p, "CheckBoxCarAnglesInMotion", 12, 140, 500, 17);

  CheckBoxMotionPlatform->OnClick = [this](TObject*) { CheckBoxMotionPlatformClick(); };
  EditPlatformIP->OnChange = [this](TObject*) {
    // Typing reaches the working copy alone; the global address changes on OK, or briefly during a
    // connection test.
    if (!updatingControls) copy_SERVERIP = EditPlatformIP->GetText();
  };
  SpinEditUDPCommunicationPort->OnChange = [this](TObject*) {
    if (!updatingControls) copy_COMMUNICATION_PORT = static_cast<uint16_t>(SpinEditUDPCommunicationPort->GetValue());
  };
  ButtonTestConnection->OnClick = [this](TObject*) { ButtonTestConnectionClick(); };
  CheckBoxCarAnglesInMotion->OnClick = [this](TObject*) {
    // This option goes straight into the controller's mappings, unlike the address and port beside
    // it, and so does not wait for OK.
    if (!updatingControls) ZqNerevoSimulation1->Mappings().carAnglesInMotion = CheckBoxCarAnglesInMotion->GetChecked();
  };
}

void TDSOptionsForm::UpdatePlatformControls() {
  TFlagScope updating(updatingControls, true);
  CheckBoxMotionPlatform->SetCaption(HelmdeckText(110));
  LabelPlatformIP->SetCaption(HelmdeckText(107));
  LabelUDPPort->SetCaption(HelmdeckText(108));
  ButtonTestConnection->SetCaption(HelmdeckText(109));
  CheckBoxCarAnglesInMotion->SetCaption(HelmdeckText(133));
  // Shows the working copies, not the globals, so a refresh keeps edits that are not committed
  // yet. The flag stops the change handlers from writing the values back.
  EditPlatformIP->SetText(copy_SERVERIP);
  SpinEditUDPCommunicationPort->SetValue(copy_COMMUNICATION_PORT);
  CheckBoxCarAnglesInMotion->SetChecked(ZqNerevoSimulation1->Mappings().carAnglesInMotion);
}

void TDSOptionsForm::CheckBoxMotionPlatformClick() {
  if (updatingControls) return;
  ZqNerevoSimulation1->Mappings().useMotionPlatform = CheckBoxMotionPlatform->GetChecked();
  if (ZqNerevoSimulation1->GetUseMotionPlatform() && IsPlatform())
    if (MotionControlClass* motion = p_helmdeck.GetMotionControl()) motion->Stop();
  UpdatePlatformControls();
}

void TDSOptionsForm::ButtonTestConnectionClick() {
  // TestConnection takes no arguments, so the edited address and port are put into the globals for
  // the length of the call. The kept values go back afterwards, and the working copies remain
  // uncommitted.
  const std::string keptAddress = SERVERIP;
  const int keptPort = COMMUNICATION_PORT;
  SERVERIP = copy_SERVERIP;
  COMMUNICATION_PORT = copy_COMMUNICATION_PORT;
  bool reached = false;
  try {
    // Without a network manager the test counts as not reached and shows the same text as a failed
    // connection.
    reached = TheNerevoNetworkManager && TheNerevoNetworkManager->TestConnection();
  } catch (...) {
    // The globals are restored on an exception too, before it is passed on; otherwise a failed
    // test would leave the uncommitted address in force.
    SERVERIP = keptAddress;
    COMMUNICATION_PORT = keptPort;
    throw;
  }
  SERVERIP = keptAddress;
  COMMUNICATION_PORT = keptPort;
  ShowMessage(HelmdeckText(reached ? 105 : 106));
}

// ------------------------------------------------------------ the controller's kind

bool TDSOptionsForm::IsStandard() const {
  // The plug-in and the controller each hold a kind and are set one after the other during a
  // switch, so both must agree before the standard cabin counts as current.
  return p_helmdeck.GetCurrentDSType() == Nerevo_StandardDS && ZqNerevoSimulation1->GetCurrentDSType() == standardDS;
}
// Kivra and atm6124 are two driver types of the standard rig. At most one of the two tests is
// true, and both are false for other kinds.
bool TDSOptionsForm::IsKivra() const { return IsStandard() && ZqNerevoSimulation1->GetCurrentUSBDriversType() == _Kivra; }
bool TDSOptionsForm::IsAtm6124() const {
  return IsStandard() && ZqNerevoSimulation1->GetCurrentUSBDriversType() == _atm6124;
}
bool TDSOptionsForm::IsStanding() const { return p_helmdeck.GetCurrentDSType() == Nerevo_StandingDS; }
bool TDSOptionsForm::IsPlatform() const { return p_helmdeck.GetCurrentDSType() == Nerevo_MotionPlatform; }
bool TDSOptionsForm::IsHalvar() const { return p_helmdeck.GetCurrentDSType() == halvar_XPSimulator; }
// This and IsManual ask the controller alone, whatever kind of rig is chosen. Callers that need a
// certain rig must test that as well.
bool TDSOptionsForm::IsPassive() const { return ZqNerevoSimulation1->GetCurrentSteeringType() == _PassiveSteering; }
bool TDSOptionsForm::IsManual() const { return ZqNerevoSimulation1->GetTransmissionType() == ttManual; }
// False while code fills the controls and whenever the controller's timer is stopped, as after
// FormClose.
bool TDSOptionsForm::Live() const { return !updatingControls && Timer1->GetEnabled(); }
