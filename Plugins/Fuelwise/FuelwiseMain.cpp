/*
 * Runs the plug-in object inside the host: it hooks host events, fills the ribbon group, records a
 * driving log and shows fuel economy live. LogStartClick resets the log state and starts the log
 * server; OnLog then appends a line per step and feeds CalcEco, whose average OnMyTimer displays.
 * LogSaveClick stops, writes the file and posts messages that AppMessage turns into viewers.
 * Linked driving and scenarios use these same two handlers, with EcoLogMode recording which of
 * them began the log. Scenario events meanwhile maintain the border models that OnLog measures
 * against.
 */
#include "FuelwiseMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "CO2Output.h"
#include "CO2Output2.h"
#include "EcoDriveChangeParameter.h"
#include "EcoDriveEventFrame.h"
#include "FuelwiseTexts.h"
#include "Vcl/IniFiles.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqTabSheet.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqScenario.h"
#include "panelForm.h"

namespace {

std::string ReadSetting(const std::string& key, const std::string& defaultValue) {
  return globalEnvironment->ReadStringFrom(FUELWISE_SECTION, "", key, defaultValue);
}

// A target entered in L/100 km as km/L; 0 (or less) is no target, as
// 0 km/L is.
double TargetInKmPerLiter(double entered, uint8_t unit) {
  // Both units describe the same target: 5 L/100 km becomes 100 / 5 = 20 km/L. Zero is caught
  // before the division.
  if (unit != fcuLiterPer100Km) return entered;
  return entered > 0 ? 100 / entered : 0;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

// ------------------------------------------------------------ construction

void TAPlugin::AfterConstruction() {
  // Texts are loaded before anything that shows or stores one: the ribbon captions and the default
  // currency sign both come from FuelwiseText. Without application services the object is still
  // built, but it has no log callback, event hooks or ribbon group.
  TZqPluginClass::AfterConstruction();
  AppEvents = Create<TApplicationEvents>(nullptr);
  AppEvents->OnMessage = [this](TMsg& msg, bool& handled) { AppMessage(msg, handled); };

  p_services = Supports<IZqApplicationServices>(ApplicationServices);
  if (p_services) {
    logServer = p_services->GetLogServer();
    LoadFuelwiseTexts(p_services->GetLanguage());
  }
  if (!p_panelForm) p_panelForm = Create<TFormForPanel>(nullptr);

  isLogging = false;
  EcoLogMode = lmNone;
  LogTime = distanceTraveled = currentSimulationDTInSecs = 0;
  rewriteHeader = true;

  if (p_services) {
    onLogMethods = {{this, TZqLogMethodKind::Object}};
    // The callback stays registered for the object's whole life, not just during a log; OnLog
    // itself drops steps while isLogging is false. The first argument is the key that
    // BeforeDestruction removes it by.
    if (logServer)
      logServer->AddLogCallback(
          this, [this](double dt, IZqObject* object, const TLogInstanceIdInformation& info) { OnLog(dt, object, info); },
          TLogExportOptions{loUserVehicle}, 0.0);
    AddEventHandlers();
    if (ZqOpenProject(p_services)) AbleMenus(true);
  }

  ReadRankingParams();
  ReadCoefficients();

  p_firstlog = true;
  myTimer = Create<TTimer>(nullptr);
  // The timer stays off until LogStartClick enables it, then refreshes the panel about 20 times a
  // second.
  myTimer->SetEnabled(false);
  myTimer->SetInterval(50);
  myTimer->OnTimer = [this](TObject*) { OnMyTimer(); };
  p_ShowViewerEnabled = true;

  SaveDialogLog = Create<TSaveDialog>(nullptr);
  SaveDialogLog->SetFilter("Comma Separated Values *.csv|*.csv");
  SaveDialogLog->SetDefaultExt("csv");
  if (p_services) {
    AddRibbonGroup();
    // Loaded into an open project, the buttons show its state at once.
    if (ZqOpenProject(p_services)) AbleMenus(true);
  }
  p_speedMeterUnit = smuKmPerHour;
}

// Sources of calls go before the things they use: the message hook and the timer are dropped
// first, so neither can reach a form that is already freed. The ribbon group is removed while the
// resource form that owns its panel still exists. p_services and logServer are cleared near the
// end because the steps before need them.
void TAPlugin::BeforeDestruction() {
  AppEvents.reset();
  LogList.clear();
  if (myTimer) {
    myTimer->SetEnabled(false);
    myTimer->OnTimer = nullptr;
    myTimer.reset();
  }
  if (p_services) RemoveRibbonGroup();
  p_resourceForm.reset();
  p_panelForm.reset();
  p_FormCO2Output.reset();
  p_FormCO2Output2.reset();
  EventEditorClose();
  if (logServer) {
    // Logging is stopped while the callback is still registered, and just when a log is running,
    // which pairs it with the StartLogging in LogStartClick.
    if (isLogging) logServer->StopLogging(onLogMethods);
    logServer->RemoveLogCallback(this);
  }
  isLogging = false;
  if (p_services) UnhookEvents(p_services, this);
  SaveDialogLog.reset();
  p_services = nullptr;
  logServer = nullptr;
  TZqPluginClass::BeforeDestruction();
}

// The plug-in's own interface is answered here; other requests go on to the base class.
int32_t TAPlugin::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqFuelwise>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

// The hooks are registered with this object as their key, the same key BeforeDestruction hands to
// UnhookEvents. The lambdas capture the raw pointer, so the hooks must not outlive the object.
void TAPlugin::AddEventHandlers() {
  IZqApplicationServices* s = p_services;
  HookEvent<ZqEvent::StartDriving>(s, this, [this](IZqCarInstance* car) { StartDriving(car); });
  HookEvent<ZqEvent::StopDriving>(s, this, [this](IZqCarInstance* car) { StopDriving(car); });
  HookEvent<ZqEvent::StartScenario>(s, this, [this](IZqScenarioClass* scenario) { SimStartScenario(scenario); });
  HookEvent<ZqEvent::StopScenario>(s, this, [this](IZqScenarioClass* scenario, int32_t code) {
    SimStopScenario(scenario, code);
  });
  HookEvent<ZqEvent::EventEditorShow>(s, this, [this](IZqEvent* event, TPageControl* pageControl) {
    EventEditorShow(event, pageControl);
  });
  HookEvent<ZqEvent::EventEditorClose>(s, this, [this](TCustomForm*) { EventEditorClose(); });
  HookEvent<ZqEvent::EventProcedureStart>(s, this, [this](const std::string& name, const void* data, int size) {
    LogStartEventProcedure(name, data, size);
  });
  HookEvent<ZqEvent::LogStartEvent>(s, this, [this](IZqEvent* event) { LogStartEvent(event); });
  HookEvent<ZqEvent::LogStopEvent>(s, this, [this](IZqEvent* event) { LogStopEvent(event); });
  HookEvent<ZqEvent::TimeStep>(s, this, [this](double dt) { TimeStep(dt); });
  HookEvent<ZqEvent::AbleMenus>(s, this, [this](bool enable) { AbleMenus(enable); });
  HookEvent<ZqEvent::ResourcesMerged>(s, this, [this](IZqDBObject* replaced, IZqDBObject* replacing) {
    ReplaceMergedResources(replaced, replacing);
  });
}

// When the ribbon tab is missing, the group is skipped but the buttons are still wired up on the
// resource form, so the button fields are valid either way.
void TAPlugin::AddRibbonGroup() {
  IZqMainForm* mainForm = p_services->GetMainForm();
  IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  if (!p_resourceForm) p_resourceForm = Create<TFormFuelwiseResource>(nullptr);
  if (tab) {
    MenuECODrive = tab->AddGroup("ECODrive", RIBBON_ORDER);
    MenuECODrive->SetCaption(FuelwiseText(200));
    MenuECODrive->SetWidth(p_resourceForm->PanelFuelwiseResource->GetWidth() + 4);
    MenuECODrive->SetControl(p_resourceForm->PanelFuelwiseResource);
    MenuECODrive->SetImages(p_resourceForm->ImageListEcoDrive);
    p_resourceForm->PanelFuelwiseResource->SetLeft(0);
    p_resourceForm->PanelFuelwiseResource->SetTop(0);
  }
  struct Setup {
    // A reference to the member itself, so that the loop below can set ButtonStartLog and the
    // others through the table.
    TAdvGlowButton*& field;
    TAdvGlowButton* button;
    const char* name;
    int text;
    void (TAPlugin::*click)();
    // Start and stop begin disabled; AbleMenus enables the right one once a project is open.
    bool enabled;
  };
  Setup buttons[] = {
      {ButtonStartLog, p_resourceForm->ButtonStartLog, "EcoLogStart", 201, &TAPlugin::LogStartClick, false},
      {ButtonStopLog, p_resourceForm->ButtonStopLog, "EcoLogSave", 202, &TAPlugin::LogSaveClick, false},
      {ButtonCalcCO2, p_resourceForm->ButtonCalcCO2, "EcoCalcCO2", 203, &TAPlugin::CO2CalcClick, true},
      {ButtonLogOption, p_resourceForm->ButtonLogOption, "EcoLogOption", 204, &TAPlugin::EcoLogSettingClick, true},
  };
  for (Setup& b : buttons) {
    b.field = b.button;
    b.button->SetName(b.name);
    b.button->SetCaption(FuelwiseText(b.text));
    b.button->SetHint(FuelwiseText(b.text));
    b.button->SetEnabled(b.enabled);
    // The click handler is copied into the lambda, because the table it comes from is gone when
    // this method returns.
    b.button->OnClick = [this, click = b.click](TObject*) { (this->*click)(); };
  }
}

void TAPlugin::RemoveRibbonGroup() {
  // The buttons belong to the resource form, which BeforeDestruction frees right after this. The
  // null pointers make AbleMenus and the other users skip them.
  ButtonStartLog = ButtonStopLog = ButtonCalcCO2 = ButtonLogOption = nullptr;
  if (!MenuECODrive) return;
  IZqMainForm* mainForm = p_services->GetMainForm();
  if (IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr) tab->RemoveGroup(MenuECODrive);
  MenuECODrive = nullptr;
}

// Values are layered: built-in defaults first, then the ini file in the host folder, then the
// settings store, where a later source replaces an earlier one. The target is kept in km/L
// whatever unit it was entered in, while iNenpiUnit remembers the unit for display.
void TAPlugin::ReadRankingParams() {
  TEcoRankingParams& p = EcoRankingParams;
  p = TEcoRankingParams{};
  p.sCurrency_sign = FuelwiseText(148);

  // Initial values beside the host program.
  double raw = 10;  // the target as entered, in its unit
  const std::string folder = p_services ? p_services->GetHostFolder() : std::string();
  if (!folder.empty()) {
    TIniFile ini((std::filesystem::path(folder) / "ecoDriveSettings.ini").string());
    p.iNenpiUnit = static_cast<uint8_t>(ini.ReadInteger("EcoDrive", "FuelCostUnit", 0) == fcuLiterPer100Km);
    // NAN marks text that is not a number, so that the check below can tell it from a real entry
    // and fall back to 10.
    raw = EcoNumberDef(ini.ReadString("EcoDrive", "FuelCostValue", "10"), NAN);
    if (std::isfinite(raw))
      p.dNenpi = TargetInKmPerLiter(raw, p.iNenpiUnit);
    else
      raw = 10;
    p.dGasFeeALitter = EcoNumberDef(ini.ReadString("EcoDrive", "GasFeeALiter", "115.05"), 115.05);
    p.sCurrency_sign = ini.ReadString("EcoDrive", "CurrencySign", p.sCurrency_sign);
  }
  // The stored target is in the stored unit; without one the entered value
  // stands (not the km/L it became, which would be converted twice).
  const int32_t unit = globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "prmFuelCostUnit", 0);
  p.iNenpiUnit = static_cast<uint8_t>(unit == fcuLiterPer100Km);
  // With 5 in the ini file, L/100 km as the stored unit and no stored target, raw is 5 and the
  // result is 20 km/L. Starting from the converted 20 would give 100 / 20 = 5 km/L.
  p.dNenpi = TargetInKmPerLiter(EcoNumberDef(ReadSetting("prmNenpi", FloatToStr(raw)), raw), p.iNenpiUnit);
  struct Key {
    const char* name;
    double TEcoRankingParams::*field;
    double defaultValue;
  };
  const Key keys[] = {
      {"prmHaisyutu", &TEcoRankingParams::dHaisyutu, 0},
      {"prmPenartyHiayutu", &TEcoRankingParams::dPenartyHiayutu, 1},
      {"prmAccLimit", &TEcoRankingParams::dAccLimit, 4},
      {"prmPenartyAccelate", &TEcoRankingParams::dPenartyAccelate, 1},
      {"prmBrakeLimit", &TEcoRankingParams::dBrakeLimit, 4},
      {"prmPenartyBrake", &TEcoRankingParams::dPenartyBrake, 1},
      {"prmAB_Border", &TEcoRankingParams::dAB_Border, 80},
      {"prmBC_Border", &TEcoRankingParams::dBC_Border, 50},
      {"prmMileageAYear", &TEcoRankingParams::dMileageAYear, 5000},
  };
  // The default text is deliberately not a number, so a missing key and an unreadable one both end
  // at the table's default value.
  for (const Key& k : keys) p.*k.field = EcoNumberDef(ReadSetting(k.name, "NotaNumber"), k.defaultValue);
  p.dGasFeeALitter = EcoNumberDef(ReadSetting("prmGasFeeALitter", FloatToStr(p.dGasFeeALitter)), 115.05);
  p.sCurrency_sign = ReadSetting("pCurrency_sign", p.sCurrency_sign);
}

void TAPlugin::ReadCoefficients() {
  // A stored text that is not a number is an error.
  TEcoModelCoefficients& c = p_coefficients;
  c.p1 = StrToFloat(ReadSetting("p1", "0.3"));
  c.p2 = StrToFloat(ReadSetting("p2", "0.028"));
  c.p3 = StrToFloat(ReadSetting("p3", "0.056"));
  c.kc = StrToFloat(ReadSetting("kc", "0.00231"));
}

// ------------------------------------------------------------ IZqFuelwise

bool TAPlugin::GetLinkDrive() { return globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "LinkDrive", false); }
void TAPlugin::SetLinkDrive(bool value) { globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "LinkDrive", value); }
// Like the other link and save options, this is read from the store at each call and never cached,
// so a change made in the dialog counts from the next host event.
bool TAPlugin::GetLinkScenario() {
  return globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "LinkScenario", false);
}
void TAPlugin::SetLinkScenario(bool value) {
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "LinkScenario", value);
}
bool TAPlugin::GetAutoSave() { return globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "AutoSave", true); }
void TAPlugin::SetAutoSave(bool value) { globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "AutoSave", value); }

bool TAPlugin::GetEcoDrivePanelVisible() { return p_panelForm && p_panelForm->EcoDrivePanel->GetVisible(); }

// The unit label is refreshed just when the panel is shown with a project open, since the unit
// belongs to the project. Hiding the panel leaves the label alone.
void TAPlugin::SetEcoDrivePanelVisible(bool value) {
  if (!p_panelForm) return;
  p_panelForm->EcoDrivePanel->SetVisible(value);
  if (value && ZqOpenProject(p_services))
    p_panelForm->Label_Speed_Unit->SetCaption(ProjectSpeedMeterUnit() == smuMilesPerHour ? "mph" : "km/h");
}

void TAPlugin::ShowNormarlViewer() { PostFuelwiseMessage(FUELWISE_SHOW_ANALYSIS); }
void TAPlugin::ShowRankingViewer() { PostFuelwiseMessage(FUELWISE_SHOW_RANKING); }

// Posting returns at once and AppMessage acts later from the message loop. A log that ends inside
// a host event therefore opens its viewer after that event's handler has returned.
void TAPlugin::PostFuelwiseMessage(uintptr_t command) {
  PostMessage(Application->GetMainForm(), WM_FUELWISE, command, 0);
}

// Without a project or meter settings the answer is km/h.
int TAPlugin::ProjectSpeedMeterUnit() const {
  IZqProjectForRoad* project = ZqOpenProject(p_services);
  IZqMeterSettings* meters = project ? project->GetMeterSettings() : nullptr;
  return meters ? meters->GetSpeedMeterUnit() : smuKmPerHour;
}

// ------------------------------------------------------------ ribbon

void TAPlugin::AbleMenus(bool enable) {
  if (ButtonLogOption) ButtonLogOption->SetEnabled(enable);
  if (ButtonCalcCO2) ButtonCalcCO2->SetEnabled(enable);
  // Start and stop exclude each other: isLogging decides which one is enabled. A button may still
  // be null before AddRibbonGroup has run, hence the tests.
  if (ButtonStartLog) ButtonStartLog->SetEnabled(enable && !isLogging);
  if (ButtonStopLog) ButtonStopLog->SetEnabled(enable && isLogging);
}

void TAPlugin::LogStartClick() {
  if (!ZqOpenProject(p_services)) {
    // A linked start that finds no project must not leave its mode behind,
    // or linked logging would never start again.
    EcoLogMode = lmNone;
    return;
  }
  LogList.clear();
  // Tells LogSaveClick that a log was started at all; until then it writes no file and opens no
  // viewer.
  p_logListMade = true;
  // Makes OnLog put the header line in front of this log's first row.
  rewriteHeader = true;
  if (ButtonStartLog) ButtonStartLog->SetEnabled(false);
  if (ButtonStopLog) ButtonStopLog->SetEnabled(true);
  LogTime = distanceTraveled = currentSimulationDTInSecs = 0;
  // The live estimate belongs to this log: no step against the last one.
  p_firstlog = true;
  realtimeNenpi = averageNenpiForDisplay = 0;
  averageNempiValueCount = 0;
  // Set before the server starts, because OnLog ignores steps that arrive while it is false.
  isLogging = true;
  if (logServer) logServer->StartLogging(onLogMethods);

  IZqMainForm* mainForm = p_services->GetMainForm();
  TZqOpenGL* view = mainForm ? mainForm->GetOpenGLControl() : nullptr;
  TPanel* panel = p_panelForm->EcoDrivePanel;
  // The panel is moved into the 3D view before it is placed, as PlacePanel measures against its
  // parent and does nothing without one.
  if (view && panel->GetParent() != view) panel->SetParent(view);
  // A panel that is already showing keeps its place; the stored position applies when it has to be
  // shown.
  if (!panel->GetVisible()) {
    PlacePanel();
    SetEcoDrivePanelVisible(true);
  }
  myTimer->SetEnabled(true);
}

// In a view of 1000 by 700 a panel of 200 by 100 gets farX 800, farY 600, midX 400 and midY 300.
// The default index 7 is the bottom right corner, and the default margins of -10 bring it to 790,
// 590. Margins are plain offsets: at the left or top edge a positive one moves the panel inwards.
void TAPlugin::PlacePanel() {
  TPanel* panel = p_panelForm->EcoDrivePanel;
  TWinControl* view = panel->GetParent();
  if (!view) return;
  const int farX = view->GetWidth() - panel->GetWidth(), farY = view->GetHeight() - panel->GetHeight();
  const int midX = farX / 2, midY = farY / 2;
  int left = farX, top = farY;
  // The positions run down the left side, then top and bottom centre, then down the right side.
  // The exact centre has no index, and an unknown one means bottom right.
  switch (globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelPosIdx", 7)) {
    case 0: left = 0, top = 0; break;
    case 1: left = 0, top = midY; break;
    case 2: left = 0, top = farY; break;
    case 3: left = midX, top = 0; break;
    case 4: left = midX, top = farY; break;
    case 5: left = farX, top = 0; break;
    case 6: left = farX, top = midY; break;
    default: break;
  }
  left += globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelMarginX", -10);
  top += globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelMarginY", -10);
  panel->SetLeft(left);
  panel->SetTop(top);
}

std::string TAPlugin::AutomaticLogFileName() const {
  const std::string dataPath =
      ReadSetting("DataPath", p_services ? p_services->GetDataRootFolder() : std::string());
  const std::filesystem::path folder = std::filesystem::path(dataPath) / "Log";
  const TZqLocalTime t = ZqLocalTimeNow();
  const std::string stem = "LOG" + TwoDigits(t.Year) + TwoDigits(t.Month) + TwoDigits(t.Day) + "-" +
                           TwoDigits(t.Hour) + TwoDigits(t.Minute) + TwoDigits(t.Second);
  // A log saved in the same second is kept: the new one takes a number.
  std::string name = stem + ".csv";
  std::error_code error;
  // The overload with an error code does not throw: a folder that can't be examined counts as
  // holding no such file, which ends the loop.
  for (int n = 2; std::filesystem::exists(folder / name, error); ++n) name = stem + "-" + std::to_string(n) + ".csv";
  return (folder / name).string();
}

// The lines are joined with CR LF and converted from UTF-8 to the ANSI code page in one piece,
// then written with a single call.
void TAPlugin::WriteLogFile(const std::string& fileName, bool makeFolder) const {
  if (makeFolder) {
    std::error_code error;
    // This makes one level, the Log folder itself; the data path above it must exist already. A
    // failure here is not reported by this call.
    std::filesystem::create_directory(std::filesystem::path(fileName).parent_path(), error);
  }
  std::string text;
  for (const std::string& line : LogList) text.append(line).append("\r\n");
  ZqWriteFileAtomically(fileName, Utf8ToAnsi(text));
}

// Stops a log, whether by button or by a linked event. Recording ends first, so LogList can't grow
// while it is being written, and the mode returns to lmNone so that a linked start is possible
// again.
void TAPlugin::LogSaveClick() {
  myTimer->SetEnabled(false);
  isLogging = false;
  if (logServer) logServer->StopLogging(onLogMethods);
  EcoLogMode = lmNone;

  bool write = false, viewer = false;
  const bool automatic = GetAutoSave();
  if (automatic) {
    // The automatic name goes through the save dialog too, because both viewers later ask that
    // dialog which file to open.
    SaveDialogLog->SetFileName(AutomaticLogFileName());
    write = true;
    viewer = p_ShowViewerEnabled;
  } else if (SaveDialogLog->Execute()) {
    write = true;
    viewer = p_ShowViewerEnabled;
  }
  // A cancelled dialog leaves both flags false: nothing is written and no viewer opens, yet
  // logging has ended and the lines stay in memory until the next start clears them.
  if (write && p_logListMade) {
    if (LogList.empty())
      ShowMessage("Log is Empty.");
    else
      WriteLogFile(SaveDialogLog->GetFileName(), automatic);
  }
  if (viewer && p_logListMade)
    PostFuelwiseMessage(globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "EcoViewerType", 0) == evtRanking
                            ? FUELWISE_SHOW_RANKING
                            : FUELWISE_SHOW_ANALYSIS);
  // Posted after the viewer's message, and also after a cancel, since its handler is what turns
  // the start button back on.
  PostFuelwiseMessage(FUELWISE_LOG_FINISHED);
}

void TAPlugin::CO2CalcClick() {
  if (!p_FormCO2Output) p_FormCO2Output = Create<TFormCO2Output>(nullptr, *this);
  p_FormCO2Output->Show();
}

void TAPlugin::EcoLogSettingClick() {
  // Created anew for each use and freed on return, so its fields are read afresh every time.
  Owned<TFormChangeParameter> dialog = Create<TFormChangeParameter>(nullptr, *this);
  dialog->ShowModal();
}

// ------------------------------------------------------------ host events

void TAPlugin::StartDriving(IZqCarInstance*) {
  // A log started by hand leaves EcoLogMode at lmNone, so isLogging is tested as well; otherwise
  // driving off would clear the running log. The mode is set before LogStartClick, which takes it
  // back if no project is open.
  if (EcoLogMode != lmNone || !GetLinkDrive() || isLogging) return;
  EcoLogMode = lmDriving;
  p_speedMeterUnit = ProjectSpeedMeterUnit();
  LogStartClick();
}

void TAPlugin::StopDriving(IZqCarInstance*) {
  // Ends just the log that driving began; one started by hand or by a scenario runs on. If the
  // link option was switched off meanwhile, the log waits for the save button.
  if (EcoLogMode == lmDriving && GetLinkDrive() && isLogging) LogSaveClick();
}

void TAPlugin::SimStartScenario(IZqScenarioClass*) {
  if (EcoLogMode != lmNone || !GetLinkScenario() || isLogging) return;
  EcoLogMode = lmScenario;
  p_speedMeterUnit = ProjectSpeedMeterUnit();
  LogStartClick();
}

void TAPlugin::SimStopScenario(IZqScenarioClass*, int32_t code) {
  // A scenario that stops with a code other than 0 leaves the log running.
  if (code == 0 && EcoLogMode == lmScenario && GetLinkScenario() && isLogging) LogSaveClick();
}

void TAPlugin::TimeStep(double) {}

// ------------------------------------------------------------ border models

void TAPlugin::EventEditorShow(IZqEvent* event, TPageControl* pageControl) {
  if (!event || !pageControl) return;
  int budget = 1000;
  TPageControl* target = ZqFindExtensionsPageControl(pageControl, budget);
  if (!target) target = pageControl;
  if (!p_TabSheetEcoDriveEvent) {
    p_TabSheetEcoDriveEvent = CreateComponent<TZqTabSheet>(target);
    p_TabSheetEcoDriveEvent->SetName("TabSheetEcoDriveEvent");
  }
  p_TabSheetEcoDriveEvent->SetPageControl(target);
  p_TabSheetEcoDriveEvent->SetCaption(FuelwiseText(153));
  // The frame keeps the event it was created with, so EventEditorClose must run before the page
  // can serve another event.
  if (!p_FrameEcoDriveEvent) {
    p_FrameEcoDriveEvent = CreateComponent<TEcoDriveEvent>(p_TabSheetEcoDriveEvent, event);
    p_FrameEcoDriveEvent->SetParent(p_TabSheetEcoDriveEvent);
  }
}

void TAPlugin::EventEditorClose() {
  if (p_FrameEcoDriveEvent) {
    TEcoDriveEvent* frame = p_FrameEcoDriveEvent;
    // The field is cleared before Free, so a call arriving during destruction finds no frame. The
    // frame goes before the sheet, which owns it and would otherwise free it and leave this
    // pointer dangling.
    p_FrameEcoDriveEvent = nullptr;
    frame->SetParent(nullptr);
    frame->Free();
  }
  if (!p_TabSheetEcoDriveEvent) return;
  TTabSheet* sheet = p_TabSheetEcoDriveEvent;
  p_TabSheetEcoDriveEvent = nullptr;
  sheet->SetPageControl(nullptr);
  sheet->Free();
}

void TAPlugin::ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing) {
  if (p_FrameEcoDriveEvent) p_FrameEcoDriveEvent->ReplaceMergedResources(replaced, replacing);
}

// The event is remembered by its GetSelf pointer, which serves as an identity to compare and is
// not used to reach the event.
void TAPlugin::LogStartEvent(IZqEvent* event) { lastEvent = event ? event->GetSelf() : nullptr; }

// The host's notice carries a procedure name and data but no event, so the models are credited to
// the event that started last.
void TAPlugin::LogStartEventProcedure(const std::string& name, const void* data, int size) {
  if (name != DISTANCE_MODEL_PROCEDURE || !lastEvent) return;
  AddModelsForDistances(GUIDListFromProcedure(data, size), lastEvent);
}

void TAPlugin::LogStopEvent(IZqEvent* event) {
  if (event) RemoveModelsForEvent(event->GetSelf());
  lastEvent = nullptr;
}

// Models, ModelGUIDS and Events are parallel lists: index i describes one entry in all three, so
// they must grow and shrink together. A GUID that matches no instance in the project adds nothing.
void TAPlugin::AddModelsForDistances(const std::vector<TGUID>& guids, const void* event) {
  IZqProjectForRoad* project = ZqOpenProject(p_services);
  if (!project) return;
  for (const TGUID& guid : guids) {
    if (guid == TGUID{}) continue;
    bool held = false;
    // A repeat within one event is skipped, but the same model under a second event gets its own
    // entry. It then remains measured when one of the two events stops.
    for (size_t i = 0; i < Models.size() && !held; ++i) held = ModelGUIDS[i] == guid && Events[i] == event;
    if (held) continue;
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i) {
      IZqModelInstance* instance = project->GetModelInstance(i);
      if (!instance || ModelInstanceGUID(instance) != guid) continue;
      Models.push_back(instance);
      ModelGUIDS.push_back(guid);
      Events.push_back(event);
      break;
    }
  }
}

void TAPlugin::RemoveModelsForEvent(const void* event) {
  // Runs from the end, because erasing entry i shifts just those after it, which have been visited
  // already.
  for (size_t i = Models.size(); i-- > 0;) {
    if (Events[i] != event) continue;
    Models.erase(Models.begin() + static_cast<std::ptrdiff_t>(i));
    ModelGUIDS.erase(ModelGUIDS.begin() + static_cast<std::ptrdiff_t>(i));
    Events.erase(Events.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// A model held by two events is passed on once. Identity is compared through GetSelf, since two
// interface pointers can differ and still mean the same object.
std::vector<IZqObject*> TAPlugin::DistinctBorderModels() const {
  std::vector<IZqObject*> models;
  for (IZqObject* model : Models)
    if (std::none_of(models.begin(), models.end(), [&](IZqObject* m) { return m->GetSelf() == model->GetSelf(); }))
      models.push_back(model);
  return models;
}

// ------------------------------------------------------------ the private message

void TAPlugin::AppMessage(TMsg& msg, bool& handled) {
  // Other messages pass through untouched, with handled left as it was.
  if (msg.message != WM_FUELWISE) return;
  handled = true;
  switch (msg.wParam) {
    case FUELWISE_LOG_FINISHED:
      // With viewers enabled the live panel is hidden at the end of a log; without them it stays
      // up.
      SetEcoDrivePanelVisible(!p_ShowViewerEnabled);
      if (ButtonStartLog) ButtonStartLog->SetEnabled(true);
      if (ButtonStopLog) ButtonStopLog->SetEnabled(false);
      break;
    case FUELWISE_SHOW_RANKING:
      SetEcoDrivePanelVisible(false);
      ShowRankingViewerNow();
      break;
    case FUELWISE_SHOW_ANALYSIS:
      SetEcoDrivePanelVisible(false);
      ShowAnalysisViewer();
      break;
    default:
      throw EZqError("Fuelwise: Unknown command");
  }
}

// The form is created at first use and then kept, so a later log reloads the same window. The file
// name comes from the save dialog, whether it was picked or generated.
void TAPlugin::ShowAnalysisViewer() {
  if (!p_FormCO2Output) p_FormCO2Output = Create<TFormCO2Output>(nullptr, *this);
  p_FormCO2Output->SetFormStyle(fsStayOnTop);
  p_FormCO2Output->CalcImmediatry(SaveDialogLog->GetFileName());
  p_FormCO2Output->SetSpeedMeterUnit(p_speedMeterUnit);
  p_FormCO2Output->Show();
}

void TAPlugin::ShowRankingViewerNow() {
  if (!p_FormCO2Output2) p_FormCO2Output2 = Create<TFormCO2Output2>(nullptr, *this);
  p_FormCO2Output2->SetFormStyle(fsStayOnTop);
  p_FormCO2Output2->CalcImmediatry(SaveDialogLog->GetFileName());
  p_FormCO2Output2->Show();
}

// ------------------------------------------------------------ the step log

void TAPlugin::OnLog(double dt, IZqObject* object, const TLogInstanceIdInformation& info) {
  currentSimulationDTInSecs = dt;
  // Just the user's vehicle of client 0 is logged; other steps add neither time nor distance.
  if (!isLogging || info.Kind != loUserVehicle || info.ClientIndex != 0) return;
  if (rewriteHeader) {
    LogList.push_back(GetHeaderLine());
    rewriteHeader = false;
    currentSimulationDTInSecs = 0;  // the first row has time 0
  }
  LogTime += currentSimulationDTInSecs;
  IZqVehicleLogs* logs = Supports<IZqVehicleLogs>(object);
  if (!logs) return;
  const double speed = logs->GetSpeedInKmPerHour();
  // Speed is in km/h, so dividing by 3.6 gives metres: 72 km/h over 0.05 s adds 1 m. The first row
  // adds nothing, its step having been set to 0.
  distanceTraveled += speed * currentSimulationDTInSecs / 3.6;

  TEcoLogRow row;
  row.time = LogTime;
  row.vehicle = logs->GetName();
  if (IZqRoad* road = logs->GetRoad()) row.road = road->GetName();
  row.distance = distanceTraveled;
  row.speed = speed;
  row.steering = logs->GetSteering();
  row.acceleration = logs->GetLocalAcceleration().z;
  row.throttle = logs->GetThrottle();
  row.brake = logs->GetBrake();
  const TPoint3D at = logs->GetLogPosition();
  // The last two axes change places and z is turned round against the height reference: with a
  // reference of 100, z = 30 is logged as 70.
  row.position = {at.x, p_services->GetHeightReference() - at.z, at.y};
  IZqObject *leftModel = nullptr, *rightModel = nullptr;
  logs->GetBorderDistances(DistinctBorderModels(), row.left, row.right, leftModel, rightModel);
  LogList.push_back(FormatEcoLogRow(row));
  CalcEco(LogTime, distanceTraveled, speed);
}

// Estimates fuel from the time, distance and gain in squared speed since the previous call. At a
// steady 20 m/s for 0.05 s the default coefficients give 0.3 * 0.05 + 0.028 * 1 = 0.043, and 1 /
// 0.043 is about 23.3 km/L.
void TAPlugin::CalcEco(double time, double distance, double speed) {
  p_acc_time = time;
  p_acc_dist = distance;
  p_velo = speed / 3.6;
  // The first step has no predecessor to subtract, so it just stores its values as the old ones
  // for the next call.
  if (p_firstlog) {
    p_firstlog = false;
    averageNempiValueCount = 0;
    realtimeNenpi = 0;
  } else {
    const double dt = p_acc_time - p_acc_time_old, dD = p_acc_dist - p_acc_dist_old;
    // Speeding up costs fuel, but slowing down counts as 0 and not as a credit. From 20 to 21 m/s
    // the gain is 441 - 400 = 41.
    const double d = p_velo > p_velo_old ? p_velo * p_velo - p_velo_old * p_velo_old : 0;
    const double fuel = p_coefficients.p1 * dt + p_coefficients.p2 * dD + p_coefficients.p3 * d;
    const double nenpi = dD / fuel;
    // A step that burnt nothing has no economy: it leaves the average be.
    if (fuel != 0 && std::isfinite(nenpi)) {
      realtimeNenpi = nenpi;
      // A running mean: an average of 20 over 3 values and a new 24 give (60 + 24) / 4 = 21. The
      // count stops at 100, after which a new value always weighs 1/101 and old ones fade out.
      averageNenpiForDisplay =
          (averageNenpiForDisplay * averageNempiValueCount + realtimeNenpi) / (averageNempiValueCount + 1);
      if (averageNempiValueCount < 100) ++averageNempiValueCount;
    }
  }
  p_acc_time_old = p_acc_time;
  p_acc_dist_old = p_acc_dist;
  p_velo_old = p_velo;
}

// Speed and pedals are read from the car at each tick, while the economy is the average CalcEco
// left behind. The display unit is looked up each time too, so a changed setting shows without
// restarting the log.
void TAPlugin::OnMyTimer() {
  TFormForPanel& f = *p_panelForm;
  IZqMainForm* mainForm = p_services ? p_services->GetMainForm() : nullptr;
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  IZqCarInstance* car = driver ? driver->GetCar() : nullptr;
  const bool per100 = EcoRankingParams.iNenpiUnit == fcuLiterPer100Km;
  // An average of 0 has no L/100 km: it shows as 0.
  auto economy = [&](double average) {
    const double shown = per100 ? (average != 0 ? 100 / average : 0) : average;
    return FuelwiseText(145) + " " + FormatFloat("00.0", std::isfinite(shown) ? shown : 0) +
           (per100 ? " L/100km" : " km/L");
  };
  // Without a car the panel is set to zeros, so it doesn't go on showing the last values.
  if (!car) {
    f.Label_Speed->SetCaption(FormatFloat("000.", 0));
    f.Label_Nenpi->SetCaption(economy(0));
    f.AccBar.Show(0);
    f.BrkBar.Show(0);
    return;
  }
  double speed = car->GetSpeed();
  if (ProjectSpeedMeterUnit() == smuMilesPerHour) speed /= 1.609344;
  f.Label_Speed->SetCaption(FormatFloat("000.", speed));
  f.Label_Nenpi->SetCaption(economy(averageNenpiForDisplay));
  // The bars take whole percentages: a throttle of 0.456 shows as 46.
  f.AccBar.Show(static_cast<int>(std::lround(car->GetThrottle() * 100)));
  f.BrkBar.Show(static_cast<int>(std::lround(car->GetBrake() * 100)));
}

// ------------------------------------------------------------ package

namespace Fuelwise {

// The single plug-in object; LoadPlugin and UnloadPlugin pass this same variable to the host
// library's helpers.
Owned<TAPlugin> APlugin;

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Fuelwise";
  id = "Fuelwise";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() { LoadPluginObject(APlugin); }

void UnloadPlugin() { UnloadPluginObject(APlugin); }

}  // namespace Fuelwise
