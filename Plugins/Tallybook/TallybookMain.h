// Tallybook's plug-in object: registration, host events, the ribbon group,
// the waypoint commands, the log-run state and starting and stopping log
// runs at the host's log server; columns and plots for other plug-ins.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "LogExportOutputThread.h"
#include "LogExportPlotters.h"
#include "LogExportUserProfile.h"
#include "TallybookResourceForm.h"
#include "TallybookOptions.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqLogServer.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqSimulation.h"
#include "ZqPluginCore/ZqTallybook.h"

struct IZqRibbonGroup;
struct IZqEvent;
struct IZqSceneObject;
struct IZqCharacterInstance;
struct IZqVehicleLogs;
struct IZqDensityArea;
struct IZqFluxLine;
struct IZqPedalVehicle;
struct IZqModelInstance;
struct IZqScenarioClass;
struct IZqDBObject;
class TTabSheet;
class TPageControl;
class TFrameLogExport;

// Tallybook's plug-in data id.
inline constexpr int TALLYBOOK_DATA_ID = 50;
// The scenario event procedure that starts and stops log runs.
inline constexpr const char* TALLYBOOK_EVENT_PROCEDURE = "DalvexLogPlugin.LogExport";
inline constexpr const char* WAYPOINT_SET_PROFILE = "* SET PROFILE *";
inline constexpr const char* WAYPOINT_LOG_START = "* LOG START *";
inline constexpr const char* WAYPOINT_LOG_STOP = "* LOG STOP *";

// The driver profile used in the log file names.
struct TLogExportDriverInfo {
  std::string UserIdentifier;
  uint16_t male_female = 0;
  uint16_t age = 0;
  uint16_t driving_years = 0;
};

// The data of the event procedure: byte 0 Profile, byte 1 OutputOn.
struct TLogStatus {
  bool Profile = false;
  bool OutputOn = false;
};

class TTallybook : public TZqPluginClass, public IZqTallybook, public IZqOpenGLPlugin {
 public:
  static constexpr int RIBBON_TAB = 10;
  static constexpr int RIBBON_ORDER = 1000;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  // The host's services, read at each use; nullptr when the host has none.
  IZqApplicationServices* Services() const { return theApplicationServices; }

  // ---- IZqTallybook
  int GetNumberPlotterColumns() override;
  void SetNumberPlotterColumns(int columns) override;
  void AddPlotter(GetVariableValueProc callback, const std::string& variableName, int displayOrder) override;
  void DeletePlotter(const std::string& variableName) override;
  void RegisterOnCollectLogHeaderProcedure(const OnCollectLogHeaderProc& procedure) override;
  void UnRegisterOnCollectLogHeaderProcedure(const OnCollectLogHeaderProc& procedure) override;
  void RegisterOnCollectLogProcedure(const OnCollectLogFrameProc& procedure) override;
  void UnRegisterOnCollectLogProcedure(const OnCollectLogFrameProc& procedure) override;

  // ---- IZqOpenGLPlugin
  void PaintScene(TZqOpenGL* view, ViewType viewType) override;
  void PaintHUD(TZqOpenGL* view, ViewType viewType) override;
  void SetupCamera(TZqOpenGL* view, ViewType viewType) override;

  // ---- log runs
  // Starts a log run; nothing while one runs or without a log server.
  void InitializeAndStartLogs();
  // Ends the log run; nothing while idle or without a log server.
  void StopLogs();
  void AbleMenus(bool enabled);
  void LogOptionsClick();
  void EditUserProfile();

  // ---- the columns other plug-ins supply
  void UpdateAllContents();
  void UpdateExportContents();
  // One entry per column of AllContents in globalIndex order: the column
  // where `contents` chose it, a blank one (no name) otherwise.
  std::vector<LogItemType> SetBLANK(const ExportLogContentsType& contents) const;
  void UpdateValueOfAdditionalItems(TLogExportOption kind, IZqObject* object);

  // ---- host events
  void NewProjectEvent();
  void ActivateWayPointCommand(IZqObject* waypoint, const std::vector<TZqWaypointCommandEntry>& commands);
  void StopDrivingEvent(IZqCarInstance* car);
  void LogStartEvent(IZqEvent* event);
  void LogStopEvent(IZqEvent* event);
  void EventEditorShow(IZqEvent* event, TPageControl* pageControl);
  void EventEditorClose();
  // Moving-object numbers of the Log page's event lines held within their
  // event's moving objects; -1 (dropped on save) for an event without any.
  void CheckEventModels();
  void LogStart(const std::string& name, const void* data, int size);
  void StartScenario(IZqScenarioClass* scenario);
  void StopLogAtStopScenario(IZqScenarioClass* scenario, int32_t code);
  void MainAfterPaint();
  void JoystickButtonDown(int button);
  void JoystickButtonUp(int button);
  void ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing);

  // ---- log-server callbacks
  void OnLogServerStartFrameEx(double dt);
  // One logged object: the interval gate, then its row to each UDP host and
  // to the CSV file.
  void OnLogServerPushLog(double dt, IZqObject* object, const TLogInstanceIdInformation& info);

  // ---- rows
  // Whether the current frame is logged under the log interval.
  bool PassesLogInterval();
  // The object's row over those columns, the distance cells included, no
  // trailing separator; empty for an object that is no scene object.
  std::string BuildLogRow(const std::vector<LogItemType>& columns, IZqObject* object,
                          const TLogInstanceIdInformation& info);
  // The fractions of the vehicle's width beyond the left and the right
  // edge of its lane; false (both 0) when its width is unknown.
  bool CalculateLaneOverlap(double& left, double& right, IZqVehicleLogs* logs) const;

  // ---- log files
  // "Log_<start>_<road>_<user>_<g>_<age>_<years>" in the log folder.
  std::string GetCurrentFileNameWithPath() const;
  // The log folder, made with its parents when missing.
  std::string CreateExportPath() const;
  // The stream and file of an object's rows.
  int GetStreamFileName(const TLogInstanceIdInformation& info, std::string& fileName) const;
  // The CSV output's column names, quoted, without a line end.
  std::string GetFileHeader() const;
  const std::string& CurrentFileName() const { return p_currentFileName; }
  FileOutputThreadClass* OutputThread() const { return p_outputThread.get(); }

  // ---- UDP hosts
  void InitializeUDPClients();
  void TerminateUDPClients();

  // ---- the run's state, as the tests and the host's views see it
  bool IsLogging() const { return p_logging; }
  bool IsScenarioRunning() const { return p_scenarioRunning; }
  // What the event procedure asked for, waiting for the next frame.
  bool StartRequested();
  bool StopRequested();
  bool ProfileRequested();
  // The running log events, one entry per start.
  const std::vector<IZqEvent*>& RunningEvents() const { return p_runningEvents; }
  double SavedLaneWidth() const { return p_savedLaneWidth; }
  // Seconds of the run so far, and the time stamp of its last row.
  double SimulationTime() const { return p_simulationTime; }
  const std::string& NowTime() const { return p_nowTime; }
  // The callbacks the log server calls while a run goes on.
  const TZqLogMethods& LogMethods() const { return p_onLogMethods; }
  // Buttons 1 to 32 pressed and released since the last row.
  const std::array<bool, 33>& JoystickButtonsDown() const { return p_downJoystickButtons; }
  const std::array<bool, 33>& JoystickButtonsUp() const { return p_upJoystickButtons; }
  PlottersManagerClass& Plotters() const { return *p_realtimePlotters; }
  TLogExportDriverInfo& DriverProfile() { return p_driverProfile; }
  // The Log page of the open scenario event editor; nullptr otherwise.
  TFrameLogExport* FrameLogExport() const { return p_FrameLogExport; }
  const TLogStatus& LogStatus() const { return p_logStatus; }
  // nullptr until the profile was first asked for.
  TFormLogExportUserProfile* UserProfileForm() const { return p_FormLogExportUserProfile.get(); }
  bool InMultiUserMode() const { return p_inMultiUserMode; }
  // One dictionary per header procedure, and the order their columns go in.
  const std::vector<Owned<ZqLoggerDictionaryClass>>& LoggerDictionaries() const { return p_loggerDictList; }
  const std::vector<int>& CallBackProcOrder() const { return p_callBackProcOrderList; }
  const std::vector<std::string>& AdditionalKeys() const { return p_additionalKeys; }
  TGlowButton* StartButton() const { return p_buttonStart; }
  TGlowButton* StopButton() const { return p_buttonStop; }

 private:
  // The Log page and its frame while the event editor is open; the sheet
  // owns the frame.
  TFrameLogExport* p_FrameLogExport = nullptr;
  TTabSheet* p_tabSheetLogExport = nullptr;
  // The state of the log run, read by the row building and the writers.
  bool p_logging = false;
  std::string p_currentFileName;
  bool p_scenarioRunning = false;
  bool p_showProfile = false, p_startLog = false, p_stopLog = false;  // under the lock
  std::mutex p_logExportLock;
  std::vector<IZqEvent*> p_runningEvents;
  double p_savedLaneWidth = 0;
  IZqLogServer* p_logServer = nullptr;
  double p_simulationTime = 0;
  TZqLogMethods p_onLogMethods;
  bool p_inMultiUserMode = false;
  std::vector<std::vector<LogItemType>> p_hostOutputList;
  std::string p_columnSeparator = ",";
  bool p_firstLog = false;
  double p_lastLogT = 0;
  double p_lastLogSimulationT = 0;
  bool p_firstFrame = false;
  std::string p_nowTime;
  std::string p_startTime;
  std::array<bool, 33> p_upJoystickButtons{};    // 1..32
  std::array<bool, 33> p_downJoystickButtons{};  // 1..32
  Owned<PlottersManagerClass> p_realtimePlotters;
  bool p_setButtonStatusStartLog = false, p_setButtonStatusStopLog = false;
  std::vector<OnCollectLogHeaderProc> p_headerProcList;
  std::vector<OnCollectLogFrameProc> p_frameProcList;
  std::vector<Owned<ZqLoggerDictionaryClass>> p_loggerDictList;
  std::vector<std::string> p_additionalKeys;
  std::vector<int> p_callBackProcOrderList;
  IZqRibbonGroup* p_menuLogExport = nullptr;
  TGlowButton* p_buttonExportOption = nullptr;
  TGlowButton* p_buttonStart = nullptr;
  TGlowButton* p_buttonStop = nullptr;
  TGlowButton* p_buttonEdit = nullptr;
  TLogExportDriverInfo p_driverProfile;
  // Made at the first request, shown modelessly on each.
  Owned<TFormLogExportUserProfile> p_FormLogExportUserProfile;
  TLogStatus p_logStatus;
  Owned<FileOutputThreadClass> p_outputThread;
  std::vector<IZqModelInstance*> p_modelInstListScriptable;
  // The row under construction and the views of its object.
  struct TRowViews {
    IZqObject* object = nullptr;
    const TLogInstanceIdInformation* info = nullptr;
    double heightReference = 0;
    IZqSceneObject* scene = nullptr;
    IZqCharacterInstance* character = nullptr;
    IZqVehicleLogs* logs = nullptr;
    IZqDensityArea* area = nullptr;
    IZqFluxLine* flux = nullptr;
    IZqPedalVehicle* pedal = nullptr;
  };
  std::string p_row;
  TRowViews p_views;
  // UDP hosts already told about a failed send in this run.
  std::vector<bool> p_udpHostReported;

  void AppendCell(const std::string& text);
  bool AppendPluginCell(const LogItemType& column);
  bool AppendPedalCell(const LogItemType& column);
  bool AppendGeneralCell(const LogItemType& column);
  bool AppendVehicleLogCell(const LogItemType& column);
  bool AppendCollisionCell(const LogItemType& column);
  bool AppendDensityAreaCell(const LogItemType& column);
  bool AppendFluxLineCell(const LogItemType& column);
  bool AppendRawInputCell(const LogItemType& column);
  void AppendDistanceCells();
  void SendRowToHosts(IZqObject* object, const TLogInstanceIdInformation& info);
  void ReportLostBytes(const std::vector<TLostLogBytes>& lost);

  Owned<TFormTallybookResource> p_resourceForm;

  void LoadSettings();
  void AddEventHandlers();
  void AddRibbonGroup();
  void RemoveRibbonGroup();
  void ClearJoystickButtons();
  const void* DrivenCarIdentity() const;
};

// "yyyy-MM-dd hh:nn:ss.zzz" of the local time now.
std::string LogTimeStampNow();

// Each of \ / : * ? " < > | becomes '@', and control characters go, so the
// text can stand in a file name.
std::string RemoveInvalidSymbol(const std::string& text);
// The text as one quoted CSV cell, its quotes doubled.
std::string QuotedCell(const std::string& text);
// A number as the rows write it: at most 15 significant digits, '.' as the
// decimal mark.
std::string LogNumber(double value);

namespace Tallybook {
extern Owned<TTallybook> ATallybook;
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Tallybook
