/*
 * Runs the log export: it answers the host's events, starts and stops log runs, and turns logged
 * objects into CSV rows and UDP messages. InitializeAndStartLogs settles the columns, the file
 * name and the clients and registers with the log server, which then calls OnLogServerStartFrameEx
 * for the time and OnLogServerPushLog for the rows until StopLogs. Waypoint commands and profile
 * requests only set flags under p_logExportLock, and MainAfterPaint carries them out. Columns live
 * in the shared AllContents and TheLogExportOptions, so UpdateAllContents has to run before
 * UpdateExportContents.
 */
#include "TallybookMain.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "LogExportFrame.h"
#include "LogExportSettings.h"
#include "TallybookResourceForm.h"
#include "TallybookTexts.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqTabSheet.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqScenario.h"

std::string LogTimeStampNow() {
  using namespace std::chrono;
  // Seconds and milliseconds both come from this one time point; two separate readings could
  // straddle a second and give a stamp that jumps back.
  system_clock::time_point now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];
  // Fixed widths keep the layout constant: 7 ms is written as ".007". GetCurrentFileNameWithPath
  // relies on the first 19 characters being the date and the time down to the second.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}

// Makes a text usable inside a file name: control characters are dropped and reserved ones become
// '@', so "A/B:1" gives "A@B@1". Bytes above 0x7F pass unchanged, which keeps UTF-8 names whole.
std::string RemoveInvalidSymbol(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes above 0x7F are negative and would be dropped by the test below
    // as if they were control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    result.push_back(std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos ? c : '@');
  }
  return result;
}

// ------------------------------------------------------------ construction


void TTallybook::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_setButtonStatusStartLog = p_setButtonStatusStopLog = false;
  p_tabSheetLogExport = nullptr;
  p_logging = p_scenarioRunning = false;
  p_driverProfile = {};
  p_showProfile = p_startLog = p_stopLog = false;
  // Created before the services are tested, because the plotter methods of IZqTallybook use it
  // without a null check.
  p_realtimePlotters = Create<PlottersManagerClass>(Services());

  p_headerProcList.clear();
  p_frameProcList.clear();
  p_loggerDictList.clear();
  p_additionalKeys.clear();
  p_callBackProcOrderList.clear();
  ClearJoystickButtons();

  IZqApplicationServices* services = Services();
  if (!services) return;
  LoadTallybookTexts(services->GetLanguage());
  // Set before LoadSettings, which reports a settings file it cannot read through this function.
  LogExportShowMessage = [](const std::string& message) { ShowMessage(message); };
  // Without an open project the settings wait for NewProjectEvent.
  if (ZqOpenProject(services)) LoadSettings();
  p_logServer = services->GetLogServer();
  AddEventHandlers();
  for (const char* command : {WAYPOINT_SET_PROFILE, WAYPOINT_LOG_START, WAYPOINT_LOG_STOP})
    services->RegisterWaypointCommand({command, 1});
  p_savedLaneWidth = services->GetLaneWidth();
  AbleMenus(ZqOpenProject(services) != nullptr);
  AddRibbonGroup();
}

void TTallybook::BeforeDestruction() {
  // A Log page still open would outlive the plug-in's code: it goes now,
  // saving its lines.
  EventEditorClose();
  p_headerProcList.clear();
  p_frameProcList.clear();
  p_loggerDictList.clear();
  p_additionalKeys.clear();
  p_callBackProcOrderList.clear();
  // What was registered with the host is taken back here. The event handlers capture this object,
  // so none may stay hooked once it is gone.
  if (Services()) {
    RemoveRibbonGroup();
    UnhookEvents(Services(), this);
    for (const char* command : {WAYPOINT_SET_PROFILE, WAYPOINT_LOG_START, WAYPOINT_LOG_STOP})
      Services()->UnregisterWaypointCommand(command);
  }
  // The dialog refers to p_driverProfile and its callbacks capture this object, so it is destroyed
  // while both still exist.
  p_FormLogExportUserProfile.reset();
  p_realtimePlotters.reset();
  TZqPluginClass::BeforeDestruction();
}

int32_t TTallybook::QueryInterface(const TGUID& iid, void** out) {
  // The plug-in's own two interfaces are tried first; all other requests go to the base class.
  if (AnswerInterface<IZqTallybook, IZqOpenGLPlugin>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

void TTallybook::AddEventHandlers() {
  // Each handler is registered under this object as its key, which lets BeforeDestruction remove
  // them all with a single UnhookEvents call.
  IZqApplicationServices* s = Services();
  HookEvent<ZqEvent::NewProject>(s, this, [this] { NewProjectEvent(); });
  HookEvent<ZqEvent::WaypointCommand>(s, this, [this](IZqObject* waypoint,
                                                      const std::vector<TZqWaypointCommandEntry>& commands) {
    ActivateWayPointCommand(waypoint, commands);
  });
  HookEvent<ZqEvent::StopDriving>(s, this, [this](IZqCarInstance* car) { StopDrivingEvent(car); });
  HookEvent<ZqEvent::LogStartEvent>(s, this, [this](IZqEvent* event) { LogStartEvent(event); });
  HookEvent<ZqEvent::LogStopEvent>(s, this, [this](IZqEvent* event) { LogStopEvent(event); });
  HookEvent<ZqEvent::EventEditorShow>(s, this, [this](IZqEvent* event, TPageControl* pageControl) {
    EventEditorShow(event, pageControl);
  });
  HookEvent<ZqEvent::EventEditorClose>(s, this, [this](TCustomForm*) { EventEditorClose(); });
  HookEvent<ZqEvent::EventProcedureStart>(s, this, [this](const std::string& name, const void* data, int size) {
    LogStart(name, data, size);
  });
  HookEvent<ZqEvent::StartScenario>(s, this, [this](IZqScenarioClass* scenario) { StartScenario(scenario); });
  HookEvent<ZqEvent::StopScenario>(s, this, [this](IZqScenarioClass* scenario, int32_t code) {
    StopLogAtStopScenario(scenario, code);
  });
  HookEvent<ZqEvent::MainAfterPaint>(s, this, [this] { MainAfterPaint(); });
  HookEvent<ZqEvent::AbleMenus>(s, this, [this](bool enabled) { AbleMenus(enabled); });
  HookEvent<ZqEvent::JoystickButtonDown>(s, this, [this](int button) { JoystickButtonDown(button); });
  HookEvent<ZqEvent::JoystickButtonUp>(s, this, [this](int button) { JoystickButtonUp(button); });
  HookEvent<ZqEvent::ResourcesMerged>(s, this, [this](IZqDBObject* replaced, IZqDBObject* replacing) {
    ReplaceMergedResources(replaced, replacing);
  });
}

void TTallybook::AddRibbonGroup() {
  IZqMainForm* mainForm = Services()->GetMainForm();
  IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  // The form supplies the panel, the images and the four buttons that the ribbon group shows.
  if (!p_resourceForm) p_resourceForm = Create<TFormTallybookResource>(nullptr);
  if (!tab) return;
  p_menuLogExport = tab->AddGroup("LogExport", RIBBON_ORDER);
  p_menuLogExport->SetCaption(TallybookText(100));
  p_menuLogExport->SetStyle(0);
  p_menuLogExport->SetWidth(p_resourceForm->PanelTallybookResource->GetWidth() + 4);
  p_menuLogExport->SetControl(p_resourceForm->PanelTallybookResource);
  p_menuLogExport->SetImages(p_resourceForm->ImageListLogExport);
  p_menuLogExport->SetImageIndex(0);
  p_resourceForm->PanelTallybookResource->SetLeft(0);
  p_resourceForm->PanelTallybookResource->SetTop(0);

  // Ties a button to its component name, its text number and the method it runs. The first member
  // is a reference, so the loop below fills the plug-in's own button fields.
  struct Setup {
    TGlowButton*& field;
    TGlowButton* button;
    const char* name;
    int text;
    void (TTallybook::*click)();
  };
  Setup buttons[] = {
      {p_buttonExportOption, p_resourceForm->ButtonExportOption, "LogExportOptionsMenu", 101, &TTallybook::LogOptionsClick},
      {p_buttonStart, p_resourceForm->ButtonStart, "LogExportStart", 102, &TTallybook::InitializeAndStartLogs},
      {p_buttonStop, p_resourceForm->ButtonStop, "LogExportStop", 103, &TTallybook::StopLogs},
      {p_buttonEdit, p_resourceForm->ButtonEdit, "LogExportEdit", 104, &TTallybook::EditUserProfile},
  };
  for (Setup& b : buttons) {
    b.field = b.button;
    b.button->SetName(b.name);
    b.button->SetCaption(TallybookText(b.text));
    b.button->SetHint(TallybookText(b.text));
    // The method pointer is copied into the handler, since the table is a local that is gone by
    // the time of a click.
    b.button->OnClick = [this, click = b.click](TObject*) { (this->*click)(); };
  }
  // The buttons show the project's state from the start.
  AbleMenus(ZqOpenProject(Services()) != nullptr);
}

void TTallybook::RemoveRibbonGroup() {
  // Cleared before the form goes, because AbleMenus and MainAfterPaint take a non-null field for a
  // live button.
  p_buttonExportOption = p_buttonStart = p_buttonStop = p_buttonEdit = nullptr;
  p_resourceForm.reset();
  if (!p_menuLogExport) return;
  IZqMainForm* mainForm = Services()->GetMainForm();
  if (IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr) tab->RemoveGroup(p_menuLogExport);
  p_menuLogExport = nullptr;
}

// Looks at the request without consuming it; MainAfterPaint is what clears the flag.
bool TTallybook::StartRequested() {
  std::lock_guard lock(p_logExportLock);
  return p_startLog;
}

bool TTallybook::StopRequested() {
  std::lock_guard lock(p_logExportLock);
  return p_stopLog;
}

bool TTallybook::ProfileRequested() {
  std::lock_guard lock(p_logExportLock);
  return p_showProfile;
}

// ------------------------------------------------------------ IZqTallybook

int TTallybook::GetNumberPlotterColumns() { return p_realtimePlotters->GetNumberOfDisplayCol(); }

void TTallybook::SetNumberPlotterColumns(int columns) { p_realtimePlotters->SetNumberOfDisplayCol(columns); }

void TTallybook::AddPlotter(GetVariableValueProc callback, const std::string& variableName, int displayOrder) {
  p_realtimePlotters->AddPlotter(std::move(callback), variableName, displayOrder);
}

void TTallybook::DeletePlotter(const std::string& variableName) { p_realtimePlotters->DeletePlotter(variableName); }

void TTallybook::RegisterOnCollectLogHeaderProcedure(const OnCollectLogHeaderProc& procedure) {
  // The position in this list is the supplier's number: UpdateAllContents stores it as subIndex in
  // the supplier's columns, and UpdateValueOfAdditionalItems uses it to find the frame procedure.
  // Header and frame procedures therefore have to be registered in the same order.
  p_headerProcList.push_back(procedure);
}

void TTallybook::UnRegisterOnCollectLogHeaderProcedure(const OnCollectLogHeaderProc& procedure) {
  auto it = std::find_if(p_headerProcList.begin(), p_headerProcList.end(),
                         [&](const OnCollectLogHeaderProc& p) { return p.SameAs(procedure); });
  if (it == p_headerProcList.end()) return;
  size_t index = static_cast<size_t>(it - p_headerProcList.begin());
  p_headerProcList.erase(it);
  // The dictionary at the same position goes too, so the two lists stay aligned. The dictionary
  // list can be the shorter one, since only UpdateAllContents fills it.
  if (index < p_loggerDictList.size()) p_loggerDictList.erase(p_loggerDictList.begin() + static_cast<long>(index));
}

void TTallybook::RegisterOnCollectLogProcedure(const OnCollectLogFrameProc& procedure) {
  p_frameProcList.push_back(procedure);
}

void TTallybook::UnRegisterOnCollectLogProcedure(const OnCollectLogFrameProc& procedure) {
  auto it = std::find_if(p_frameProcList.begin(), p_frameProcList.end(),
                         [&](const OnCollectLogFrameProc& p) { return p.SameAs(procedure); });
  if (it != p_frameProcList.end()) p_frameProcList.erase(it);
}

// ------------------------------------------------------------ IZqOpenGLPlugin

void TTallybook::PaintScene(TZqOpenGL*, ViewType) {}

void TTallybook::PaintHUD(TZqOpenGL* view, ViewType) {
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  // Plotters are drawn in the main form's own view only; other OpenGL views that ask for a HUD get
  // nothing from here.
  if (mainForm && view && view == mainForm->GetOpenGL() && p_realtimePlotters) p_realtimePlotters->Draw(view);
}

void TTallybook::SetupCamera(TZqOpenGL*, ViewType) {}

// ------------------------------------------------------------ columns of other plug-ins

void TTallybook::UpdateAllContents() {
  // Collects the columns of other plug-ins afresh and carries the difference into the master
  // output and every host. If the suppliers gave A and B before and now give B and C, then C is
  // added to each output, A is deleted from each, and B is left as the user had it.
  LogExportOptionsType& options = TheLogExportOptions;
  // The old additional columns go first, so that the numbering below starts right after the
  // columns that remain and the same keys can be added again.
  for (const std::string& key : p_additionalKeys) AllContents.Remove(key);
  int32_t nextIndex = AllContents.Count();
  std::vector<std::string> previous = std::move(p_additionalKeys);
  // A vector that has been moved from has no guaranteed content, so it is emptied explicitly.
  p_additionalKeys.clear();
  p_loggerDictList.clear();

  auto forEachOutput = [&](auto&& apply) {
    apply(options.masterInfo.exportLogContents);
    for (HostInfoType& host : options.hostInfoList) apply(host.exportLogContents);
  };

  for (size_t i = 0; i < p_headerProcList.size(); ++i) {
    // An empty header procedure still gets its dictionary, because p_loggerDictList must have one
    // entry for each entry of p_headerProcList at the same index.
    Owned<ZqLoggerDictionaryClass> dictionary = Create<ZqLoggerDictionaryClass>();
    dictionary->SetIsMakingHeader(true);
    if (p_headerProcList[i].Proc) p_headerProcList[i].Proc(dictionary.get());
    dictionary->SetIsMakingHeader(false);
    for (const std::string& key : dictionary->GetKeys()) {
      // A name that a column has already (a catalogue column or another
      // supplier's) stays that column's.
      LogItemType column{_liIDUserVariable, key, nextIndex, static_cast<int32_t>(i), false, loUserVehicle};
      if (!AllContents.Add(column)) continue;
      ++nextIndex;
      p_additionalKeys.push_back(key);
      // A key known from the last pass is not added to the outputs again; otherwise a column the
      // user had removed would come back at each update.
      auto known = std::find(previous.begin(), previous.end(), key);
      if (known == previous.end())
        forEachOutput([&](ExportLogContentsType& contents) { contents.AddContent(column); });
      else
        previous.erase(known);
    }
    p_loggerDictList.push_back(std::move(dictionary));
  }
  // Keys still in this list were not supplied this time.
  for (const std::string& gone : previous)
    forEachOutput([&](ExportLogContentsType& contents) { contents.Delete(gone); });
}

void TTallybook::UpdateExportContents() {
  LogExportOptionsType& options = TheLogExportOptions;
  // Collects the numbers of the suppliers whose columns some output has chosen, so that only their
  // procedures run for a row. Outputs that are switched off count as well, since ExportIt is not
  // looked at here.
  p_callBackProcOrderList.clear();
  std::unordered_set<std::string> additional(p_additionalKeys.begin(), p_additionalKeys.end());
  auto update = [&](ExportLogContentsType& contents) {
    // Columns that no longer exist are removed first, which is what makes the unchecked
    // dereference of Find below valid.
    std::erase_if(contents.Contents, [](const LogItemType& c) { return !AllContents.Contains(c.name); });
    for (LogItemType& c : contents.Contents) {
      if (!additional.count(c.name)) continue;
      // The column's procedure pair as it is now.
      c = *AllContents.Find(c.name);
      // A supplier is entered once, however many of its columns are chosen: two columns of
      // supplier 0 in the master and one in a host still give a single call per row.
      if (std::find(p_callBackProcOrderList.begin(), p_callBackProcOrderList.end(), c.subIndex) ==
          p_callBackProcOrderList.end())
        p_callBackProcOrderList.push_back(c.subIndex);
    }
  };
  update(options.masterInfo.exportLogContents);
  for (HostInfoType& host : options.hostInfoList) update(host.exportLogContents);
}

std::vector<LogItemType> TTallybook::SetBLANK(const ExportLogContentsType& contents) const {
  // Gives a host the full column list in global order, with the columns it did not choose turned
  // into blanks. With a, b, c in global order and c, a chosen, the result is a, blank, c, so a
  // column has the same position for each host whatever that host selected.
  std::unordered_set<std::string> chosen;
  for (const LogItemType& c : contents.Contents) chosen.insert(c.name);
  std::vector<LogItemType> result = AllContents.InGlobalOrder();
  for (LogItemType& c : result)
    if (!chosen.count(c.name)) {
      c.id = _liIDBlank;
      c.name.clear();
    }
  return result;
}

void TTallybook::UpdateValueOfAdditionalItems(TLogExportOption kind, IZqObject* object) {
  // Lets the chosen suppliers put this object's values into their dictionaries. OnLogServerPushLog
  // calls it before it builds any row.
  for (int k : p_callBackProcOrderList) {
    size_t index = static_cast<size_t>(k);
    // A header procedure without a partner has its columns filled by nobody.
    if (index >= p_frameProcList.size() || index >= p_loggerDictList.size()) continue;
    if (p_frameProcList[index].Proc) p_frameProcList[index].Proc(p_loggerDictList[index].get(), kind, object);
  }
}

// ------------------------------------------------------------ log runs

void TTallybook::AbleMenus(bool enabled) {
  // The button fields are null before the ribbon group is built, after it is removed, and when the
  // host has no such tab.
  if (p_buttonExportOption) p_buttonExportOption->SetEnabled(enabled);
  if (p_buttonEdit) p_buttonEdit->SetEnabled(enabled);
  // Start and Stop exclude each other: with a project open and a run going on, Start is off and
  // Stop is on.
  if (p_buttonStart) p_buttonStart->SetEnabled(enabled && !p_logging);
  if (p_buttonStop) p_buttonStop->SetEnabled(enabled && p_logging);
}

void TTallybook::InitializeAndStartLogs() {
  // A start during a run is ignored, so the callers need not check for one.
  if (p_logging || !p_logServer) return;
  // The columns are brought up to date first, because the host rows prepared below and the CSV
  // header are derived from them.
  UpdateAllContents();
  UpdateExportContents();
  if (TheLogExportOptions.masterInfo.exportLogContents.ExportIt) {
    CreateExportPath();
    // The name is taken once and kept for the whole run; a stamp taken for each row would scatter
    // the rows over many files.
    p_currentFileName = GetCurrentFileNameWithPath();
  }
  InitializeUDPClients();

  // One entry for each host, in the same order, because SendRowToHosts reads both lists with one
  // index. A host that does not export gets an empty list to hold its place.
  p_hostOutputList.clear();
  for (const HostInfoType& host : TheLogExportOptions.hostInfoList)
    p_hostOutputList.push_back(host.exportLogContents.ExportIt ? SetBLANK(host.exportLogContents)
                                                             : std::vector<LogItemType>{});

  p_logging = true;
  // Lets the first row of the run through without the interval test.
  p_firstLog = true;
  p_lastLogT = 0;
  p_lastLogSimulationT = 0;
  p_columnSeparator = ",";
  p_firstFrame = true;

  // Kept in a member because StopLogging has to be given the same methods again.
  p_onLogMethods = {{this, TZqLogMethodKind::FrameStartEx}, {this, TZqLogMethodKind::Object}};
  p_logServer->AddFrameStartExHandler(this, [this](double dt) { OnLogServerStartFrameEx(dt); });
  // The radius is divided as a double, so a setting of 2500 is passed as 2.5 and not cut to 2.
  p_logServer->AddLogCallback(
      this,
      [this](double dt, IZqObject* object, const TLogInstanceIdInformation& info) {
        OnLogServerPushLog(dt, object, info);
      },
      TheLogExportOptions.LogExportObjects, static_cast<double>(TheLogExportOptions.LogRadius) / 1000);

  p_simulationTime = 0;
  p_startTime = LogTimeStampNow();
  p_outputThread = Create<FileOutputThreadClass>();
  p_outputThread->SetBufferSize(TheLogExportOptions.masterInfo.LogBufferSize);
  // Comes after the handlers, the start time and the writer are in place, since the server may
  // call back from here on.
  p_logServer->StartLogging(p_onLogMethods);
  // The buttons themselves are switched by MainAfterPaint.
  p_setButtonStatusStartLog = true;

  IZqClusterMaster* cluster = Services()->GetClusterMaster();
  // Without a cluster master the run counts as single-user, and GetStreamFileName sends all rows
  // to one file.
  p_inMultiUserMode = cluster && cluster->GetMode() == 2;
}

void TTallybook::StopLogs() {
  // Does nothing when no run is active, so the events that end a run can call it unconditionally.
  if (!p_logging || !p_logServer) return;
  TerminateUDPClients();
  p_logServer->StopLogging(p_onLogMethods);
  p_setButtonStatusStopLog = true;
  ClearJoystickButtons();
  p_logServer->RemoveFrameStartExHandler(this);
  p_logServer->RemoveLogCallback(this);
  if (p_outputThread) {
    // The remaining rows are flushed before the thread is told to end. The list of what could not
    // be written is held locally, because it is reported after the writer has been freed.
    std::vector<TLostLogBytes> lost = p_outputThread->FlushLastBytesToFilesAndFreeStreams();
    p_outputThread->Terminate();
    // The thread must have finished before its object is freed.
    p_outputThread->WaitFor();
    p_outputThread.reset();
    ReportLostBytes(lost);
  }
  p_onLogMethods.clear();
  p_logging = false;
  p_runningEvents.clear();
}

void TTallybook::OnLogServerStartFrameEx(double dt) {
  // The first frame marks time zero and its dt is not counted: three frames of 0.02 each give 0,
  // 0.02 and 0.04. Its clock time is the start stamp, so both clocks begin together.
  if (p_firstFrame) {
    p_firstFrame = false;
    p_simulationTime = 0;
    p_nowTime = p_startTime;
  } else {
    p_simulationTime += dt;
    p_nowTime = LogTimeStampNow();
  }
}

void TTallybook::OnLogServerPushLog(double, IZqObject* object, const TLogInstanceIdInformation& info) {
  // The first row passes at once; later ones are dropped for file and hosts alike when the
  // interval has not passed.
  if (p_firstLog)
    p_firstLog = false;
  else if (!PassesLogInterval())
    return;
  const ExportLogContentsType& csv = TheLogExportOptions.masterInfo.exportLogContents;
  int stream = 0;
  std::string fileName;
  if (csv.ExportIt) {
    stream = GetStreamFileName(info, fileName);
    std::error_code error;
    // The test is made for each row because in multi-user mode a further file can become due in
    // the middle of a run, when a new client's first row arrives. The header is written only when
    // the file is new.
    if (!std::filesystem::exists(fileName, error)) {
      // A file that cannot be made here keeps its rows in the writer, which
      // reports them at the stop.
      std::ofstream(fileName, std::ios::binary) << GetFileHeader() << "\r\n";
    }
  }
  // Must come before both outputs, as the additional columns are filled here once for this object.
  UpdateValueOfAdditionalItems(info.Kind, object);
  SendRowToHosts(object, info);
  if (csv.ExportIt && p_outputThread) {
    // Uses the same column list as GetFileHeader, so cells and headings line up. Hosts instead get
    // the blanked global order from p_hostOutputList.
    std::string row = BuildLogRow(csv.Contents, object, info);
    row.append("\r\n");
    p_outputThread->AddStringToStream(stream, fileName, row);
  }
}

void TTallybook::ReportLostBytes(const std::vector<TLostLogBytes>& lost) {
  if (!LogExportShowMessage) return;
  // One message for each file, with its name and the number of bytes that were lost.
  for (const TLostLogBytes& l : lost) LogExportShowMessage(TallybookTextWith(105, {l.FileName, IntToStr(l.Bytes)}));
}

// ------------------------------------------------------------ log files

std::string TTallybook::CreateExportPath() const {
  std::string folder = (Services() ? Services()->GetDataRootFolder() : std::string()) + "/Log/";
  std::error_code error;
  // The overload with an error code does not throw, and a folder that exists already is no error.
  std::filesystem::create_directories(folder, error);
  return folder;
}

std::string TTallybook::GetCurrentFileNameWithPath() const {
  std::string stamp;
  // Cuts off the milliseconds and keeps the digits only, so a time of 09:05:03 adds "090503" to
  // the name.
  for (char c : LogTimeStampNow().substr(0, 19))
    if (c >= '0' && c <= '9') stamp.push_back(c);
  // Stays in the name when the main form, the driver, the car or its road is missing.
  std::string road = "Unknown Road";
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  IZqCarInstance* car = driver ? driver->GetCar() : nullptr;
  if (IZqVehicleLogs* logs = Supports<IZqVehicleLogs>(car))
    if (IZqRoad* onRoad = logs->GetRoad()) road = RemoveInvalidSymbol(onRoad->GetName());
  const TLogExportDriverInfo& d = p_driverProfile;
  // The name has no extension yet; GetStreamFileName adds the ending. A user "A:1", female, aged
  // 30 with 12 years of driving ends it in "_A@1_1_30_12".
  return (Services() ? Services()->GetDataRootFolder() : std::string()) + "/Log/" + "Log_" + stamp + "_" + road + "_" +
         RemoveInvalidSymbol(d.UserIdentifier) + "_" + std::to_string(d.male_female) + "_" + std::to_string(d.age) +
         "_" + std::to_string(d.driving_years);
}

int TTallybook::GetStreamFileName(const TLogInstanceIdInformation& info, std::string& fileName) const {
  if (!p_inMultiUserMode) {
    fileName = p_currentFileName + ".csv";
    return 0;
  }
  // Tested before the client index, so other moving objects share one file whichever client they
  // come with.
  if (info.Kind == loOtherObjects) {
    fileName = p_currentFileName + ".OtherMovingObjects.csv";
    return 0;
  }
  if (info.ClientIndex <= 0) {
    fileName = p_currentFileName + ".User_Master.csv";
    return 1;
  }
  fileName = p_currentFileName + ".User_" + RemoveInvalidSymbol(info.ClientName) + "_" +
             std::to_string(info.ClientIndex) + ".csv";
  return info.ClientIndex + 1;
}

std::string TTallybook::GetFileHeader() const {
  std::string header;
  // The heading has no line end; the caller adds it when it creates the file.
  for (const LogItemType& column : TheLogExportOptions.masterInfo.exportLogContents.Contents) {
    if (!header.empty()) header.push_back(',');
    header.append(QuotedCell(column.name));
  }
  return header;
}

// ------------------------------------------------------------ UDP hosts

void TTallybook::InitializeUDPClients() {
  std::vector<HostInfoType>& hosts = TheLogExportOptions.hostInfoList;
  // One flag for each host, set once its failure has been shown, so that a dead host does not
  // bring up a message for every row.
  p_udpHostReported.assign(hosts.size(), false);
  for (size_t i = 0; i < hosts.size(); ++i) {
    HostInfoType& host = hosts[i];
    if (!host.exportLogContents.ExportIt) continue;
    if (!host.UDPClient.Client) host.UDPClient.Client = Create<TIdUDPClient>(nullptr);
    TIdUDPClient& client = *host.UDPClient.Client;
    // Caught for each host separately, so one that cannot be set up stops neither the others nor
    // the run.
    try {
      client.SetHost(host.UDPHostIP);
      client.SetPort(static_cast<TIdPort>(host.UDPHostPort));
      client.SetActive(true);
    } catch (const std::exception& e) {
      // Not connected: the host is skipped for the whole run.
      p_udpHostReported[i] = true;
      if (LogExportShowMessage)
        LogExportShowMessage(TallybookTextWith(106, {host.UDPHostIP + ":" + std::to_string(host.UDPHostPort), e.what()}));
    }
  }
}

void TTallybook::TerminateUDPClients() {
  for (HostInfoType& host : TheLogExportOptions.hostInfoList) {
    // Frees the clients that InitializeUDPClients made; the next run creates new ones from the
    // settings of that time.
    if (!host.exportLogContents.ExportIt || !host.UDPClient.Client) continue;
    host.UDPClient.Client->SetActive(false);
    host.UDPClient.Client.reset();
  }
}

void TTallybook::SendRowToHosts(IZqObject* object, const TLogInstanceIdInformation& info) {
  std::vector<HostInfoType>& hosts = TheLogExportOptions.hostInfoList;
  for (size_t i = 0; i < hosts.size() && i < p_hostOutputList.size(); ++i) {
    HostInfoType& host = hosts[i];
    TIdUDPClient* client = host.UDPClient.get();
    // Passes over hosts that are switched off, have no client or could not be activated at the
    // start.
    if (!host.exportLogContents.ExportIt || !client || !client->GetActive()) continue;
    if (host.ExportOnlyForSpecifiedMachines) {
      // "Master" in the list stands for client index 0, and other entries are compared with the
      // client's name. With "Master" and "PC2" listed, rows of index 0 and of the client PC2 are
      // sent. An empty list lets nothing through, while a host without the filter gets every row.
      bool takes = std::any_of(host.ClusterClientMachineNames.begin(), host.ClusterClientMachineNames.end(),
                               [&](const std::string& name) {
                                 return (name == "Master" && info.ClientIndex == 0) || name == info.ClientName;
                               });
      if (!takes) continue;
    }
    std::string row = BuildLogRow(p_hostOutputList[i], object, info);
    try {
      // Each row is sent as a buffer of its own, without the line end that the CSV file gets.
      client->SendBuffer(TIdBytes(row.begin(), row.end()));
    } catch (const std::exception& e) {
      // The host misses this row; the others and the file still get theirs.
      if (i < p_udpHostReported.size() && !p_udpHostReported[i]) {
        // Later rows are still tried after a failure; only the message is not repeated.
        p_udpHostReported[i] = true;
        if (LogExportShowMessage)
          LogExportShowMessage(
              TallybookTextWith(106, {host.UDPHostIP + ":" + std::to_string(host.UDPHostPort), e.what()}));
      }
    }
  }
}

void TTallybook::LogOptionsClick() {
  Owned<TFormLogExportSettings> dialog = Create<TFormLogExportSettings>(nullptr);
  // Brought up to date before the dialog is shown, so that it offers the columns the other
  // plug-ins supply now.
  UpdateAllContents();
  UpdateExportContents();
  if (dialog->ShowModal() != mrOk) return;
  try {
    // Reached only after OK. If the file cannot be written, the user is told and the changed
    // options stay in force in memory.
    TheLogExportOptions.ExportToIniFile();
  } catch (const std::exception& e) {
    if (LogExportShowMessage) LogExportShowMessage(e.what());
  }
}

void TTallybook::EditUserProfile() {
  if (!ZqOpenProject(Services())) return;
  // The dialog is created at the first request and then reused, so its fields keep what was typed.
  if (!p_FormLogExportUserProfile) {
    // Looks the main form up at each pause and resume instead of holding a pointer to it. The two
    // callbacks take copies of this lambda, since it is a local.
    auto mainForm = [this] { return Services() ? Services()->GetMainForm() : nullptr; };
    p_FormLogExportUserProfile = Create<TFormLogExportUserProfile>(
        nullptr, p_driverProfile,
        [mainForm] {
          if (IZqMainForm* form = mainForm()) form->PauseSimulation();
        },
        [mainForm] {
          if (IZqMainForm* form = mainForm()) form->ResumeSimulation();
        });
  }
  p_FormLogExportUserProfile->Show();
}

// ------------------------------------------------------------ host events

void TTallybook::NewProjectEvent() { LoadSettings(); }

void TTallybook::LoadSettings() {
  // A settings file that cannot be read or written is the user's to hear
  // about; the plug-in goes on with what it holds.
  try {
    TheLogExportOptions.ImportData();
  } catch (const std::exception& e) {
    if (LogExportShowMessage) LogExportShowMessage(e.what());
  }
}

const void* TTallybook::DrivenCarIdentity() const {
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  IZqCarInstance* car = driver ? driver->GetCar() : nullptr;
  // Serves only for comparison: two interface pointers to one object can differ, whereas GetSelf
  // identifies the object. Null means that no car is being driven.
  return car ? car->GetSelf() : nullptr;
}

void TTallybook::ActivateWayPointCommand(IZqObject*, const std::vector<TZqWaypointCommandEntry>& commands) {
  // While a scenario runs, waypoint commands are ignored and logging is left to its events.
  if (p_scenarioRunning) return;
  const void* driven = DrivenCarIdentity();
  if (!driven) return;
  // Only flags are set here; the next MainAfterPaint opens the dialog or starts and stops the run.
  std::lock_guard lock(p_logExportLock);
  for (const TZqWaypointCommandEntry& entry : commands) {
    // A command counts only when the driven car set it off, not when other traffic passes the
    // waypoint.
    if (!entry.Object || entry.Object->GetSelf() != driven) continue;
    // A stop is noted only during a run. Start and stop in one list with no run active therefore
    // leave just the start request.
    if (entry.Command == WAYPOINT_SET_PROFILE)
      p_showProfile = true;
    else if (entry.Command == WAYPOINT_LOG_START && p_logServer)
      p_startLog = true;
    else if (entry.Command == WAYPOINT_LOG_STOP && p_logServer && p_logging)
      p_stopLog = true;
  }
}

void TTallybook::StopDrivingEvent(IZqCarInstance*) {
  // During a scenario the run goes on when driving stops; StopLogAtStopScenario ends it.
  if (!p_scenarioRunning) StopLogs();
}

void TTallybook::LogStartEvent(IZqEvent* event) {
  if (!event) return;
  // Only events with stored ModelType_0 data are followed.
  if (!event->GetPluginData(TALLYBOOK_DATA_ID, "ModelType_0").empty()) p_runningEvents.push_back(event);
}

void TTallybook::LogStopEvent(IZqEvent* event) {
  if (!event) return;
  const void* self = event->GetSelf();
  // Compared by identity, as the host may pass another interface pointer for the same event. An
  // event that was not followed is ignored.
  auto it = std::find_if(p_runningEvents.begin(), p_runningEvents.end(),
                         [self](IZqEvent* running) { return running->GetSelf() == self; });
  if (it != p_runningEvents.end()) p_runningEvents.erase(it);
}

void TTallybook::EventEditorShow(IZqEvent* event, TPageControl* pageControl) {
  ZQ_ASSERT(pageControl != nullptr && pageControl->GetName() == "ActionsPageControl");
  int budget = 1000;
  TPageControl* target = ZqFindExtensionsPageControl(pageControl, budget);
  // The page goes beside the other extensions' pages when such a page control is found, otherwise
  // directly into the one the host passed.
  if (!target) target = pageControl;
  // The sheet and the frame are created once and kept until EventEditorClose; a further show only
  // attaches the sheet again.
  if (!p_tabSheetLogExport) {
    p_tabSheetLogExport = CreateComponent<TTabSheet>(target);
    p_tabSheetLogExport->SetName("TabSheetLogExport");
  }
  p_tabSheetLogExport->SetPageControl(target);
  p_tabSheetLogExport->SetCaption("Log");
  if (!p_FrameLogExport) {
    p_FrameLogExport = CreateComponent<TFrameLogExport>(p_tabSheetLogExport, event, p_logStatus);
    p_FrameLogExport->SetParent(p_tabSheetLogExport);
    // The bounds are set before the anchors, which then hold the margin of 5 at the right and the
    // bottom when the sheet is resized.
    p_FrameLogExport->SetBounds(0, 0, p_tabSheetLogExport->GetWidth() - 5, p_tabSheetLogExport->GetHeight() - 5);
    p_FrameLogExport->SetAnchors({akLeft, akTop, akRight, akBottom});
    p_FrameLogExport->ShowState();
  }
}

void TTallybook::CheckEventModels() {
  if (!p_FrameLogExport) return;
  // Adjusts lines that refer to a moving object their event no longer has: with three objects
  // left, a choice of 5 becomes 3, and with none left it becomes -1. Values within the count are
  // untouched.
  for (TLogLine& line : p_FrameLogExport->p_logLines) {
    if (line.modelType != "Event") continue;
    // A line without a valid event (-1) has nothing to check.
    if (line.argument1 < 0 || static_cast<size_t>(line.argument1) >= p_FrameLogExport->p_eventList.size()) continue;
    auto* event = Supports<IZqEvent>(p_FrameLogExport->p_eventList[static_cast<size_t>(line.argument1)].object);
    if (!event) continue;
    int count = event->GetMovingObjectCount();
    if (line.argument2 > count) line.argument2 = count > 0 ? count : -1;
  }
}

void TTallybook::EventEditorClose() {
  // Has to precede the freeing of the frame, so that the corrected lines are the ones saved.
  CheckEventModels();
  if (p_FrameLogExport) {
    // Freeing the frame saves its lines.
    TFrameLogExport* frame = p_FrameLogExport;
    // The member is cleared first, so nothing called during the teardown reaches a frame that is
    // half gone. The frame is freed before the sheet because the sheet owns it and would free it
    // as well.
    p_FrameLogExport = nullptr;
    frame->SetParent(nullptr);
    frame->Free();
  }
  if (!p_tabSheetLogExport) return;
  TTabSheet* sheet = p_tabSheetLogExport;
  p_tabSheetLogExport = nullptr;
  sheet->SetPageControl(nullptr);
  sheet->Free();
}

void TTallybook::LogStart(const std::string& name, const void* data, int size) {
  // The host announces other plug-ins' event procedures here too.
  if (name != TALLYBOOK_EVENT_PROCEDURE) return;
  TFrameLogExport::TCommand command = LogCommandOf(static_cast<const uint8_t*>(data), size);
  // The profile dialog waits for the next MainAfterPaint, while start and stop take effect within
  // the event itself.
  if (command == TFrameLogExport::cmdSetProfile) {
    std::lock_guard lock(p_logExportLock);
    p_showProfile = true;
  } else if (command == TFrameLogExport::cmdStartLogs) {
    InitializeAndStartLogs();
  } else {
    // Any command other than the two above ends the run.
    StopLogs();
  }
}

void TTallybook::StartScenario(IZqScenarioClass*) {
  // From here on, waypoint commands and the end of driving no longer act on the log.
  p_scenarioRunning = true;
  UpdateAllContents();
  UpdateExportContents();
}

void TTallybook::StopLogAtStopScenario(IZqScenarioClass*, int32_t code) {
  // Only code 0 counts as the end of the scenario; with any other code it is still taken as
  // running and the log continues.
  p_scenarioRunning = code != 0;
  if (code == 0) StopLogs();
}

void TTallybook::MainAfterPaint() {
  bool showProfile, startLog, stopLog;
  {
    // The requests are copied and cleared under the lock but carried out after it is released.
    // Opening a dialog or stopping a run can take long, and a request arriving meanwhile is kept
    // for the next paint.
    std::lock_guard lock(p_logExportLock);
    showProfile = p_showProfile;
    startLog = p_startLog;
    stopLog = p_stopLog;
    p_showProfile = p_startLog = p_stopLog = false;
  }
  if (showProfile) EditUserProfile();
  // Start comes before stop. If both were requested, a run already going ignores the start and is
  // then ended.
  if (startLog) InitializeAndStartLogs();
  if (stopLog) StopLogs();
  // The buttons follow the run here. When a run has started and stopped since the last paint, the
  // second block has the final word and leaves Start enabled.
  if (p_setButtonStatusStartLog) {
    p_setButtonStatusStartLog = false;
    if (p_buttonStart) p_buttonStart->SetEnabled(false);
    if (p_buttonStop) p_buttonStop->SetEnabled(true);
  }
  if (p_setButtonStatusStopLog) {
    p_setButtonStatusStopLog = false;
    if (p_buttonStop) p_buttonStop->SetEnabled(false);
    if (p_buttonStart) p_buttonStart->SetEnabled(true);
  }
}

void TTallybook::JoystickButtonDown(int button) {
  // The button number is used directly as the index, so entry 0 stays unused. Numbers outside 1 to
  // 32 are ignored.
  if (button >= 1 && button <= 32) p_downJoystickButtons[static_cast<size_t>(button)] = true;
}

void TTallybook::JoystickButtonUp(int button) {
  if (button >= 1 && button <= 32) p_upJoystickButtons[static_cast<size_t>(button)] = true;
}

void TTallybook::ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing) {
  // Concerns only an open Log page, whose lines may refer to the replaced object.
  if (p_FrameLogExport) p_FrameLogExport->ReplaceMergedResources(replaced, replacing);
}

void TTallybook::ClearJoystickButtons() {
  p_upJoystickButtons.fill(false);
  p_downJoystickButtons.fill(false);
}

// ------------------------------------------------------------ package

namespace Tallybook {

// The single plug-in instance, which LoadPlugin and UnloadPlugin hand to the shared helpers.
Owned<TTallybook> ATallybook;

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Tallybook";
  id = "Tallybook";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() { LoadPluginObject(ATallybook); }

void UnloadPlugin() {
  // A log run in progress ends before the object goes.
  if (ATallybook && ATallybook->Services()) ATallybook->StopLogs();
  UnloadPluginObject(ATallybook);
}

}  // namespace Tallybook
