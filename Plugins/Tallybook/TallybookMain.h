// Tallybook's plug-in object: registration, host events, the ribbon group,
// the waypoint commands, the log-run state and starting and stopping log
// runs at the host's log server; columns and plots for other plug-ins.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "LogExportPlotters.h"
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
struct IZqScenarioClass;
struct IZqDBObject;
class TTabSheet;
class TPageControl;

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
  // The host events handled, in the order the handlers are added.
  static constexpr PluginEventType HOOKED_EVENTS[15] = {
      ZqEvent::NewProject,       ZqEvent::WaypointCommand, ZqEvent::StopDriving,      ZqEvent::LogStartEvent,
      ZqEvent::LogStopEvent,     ZqEvent::EventEditorShow, ZqEvent::EventEditorClose, ZqEvent::EventProcedureStart,
      ZqEvent::StartScenario,    ZqEvent::StopScenario,    ZqEvent::MainAfterPaint,   ZqEvent::AbleMenus,
      ZqEvent::JoystickButtonDown, ZqEvent::JoystickButtonUp, ZqEvent::ResourcesMerged};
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
  void LogStart(const std::string& name, const void* data, int size);
  void StartScenario(IZqScenarioClass* scenario);
  void StopLogAtStopScenario(IZqScenarioClass* scenario, int32_t code);
  void MainAfterPaint();
  void JoystickButtonDown(int button);
  void JoystickButtonUp(int button);
  void ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing);

  // ---- log-server callbacks
  void OnLogServerStartFrameEx(double dt);
  void OnLogServerPushLog(double dt, IZqObject* object, const TLogInstanceIdInformation& info);

  // ---- state of the log run, read by the row building and the writers
  TTabSheet* p_TabSheetLogExport = nullptr;
  bool p_Logging = false;
  std::string p_currentFileName;
  bool p_Scenario_Running = false;
  bool p_ShowProfile = false, p_startLog = false, p_stopLog = false;  // under the lock
  std::mutex p_LogExportCriticalSection;
  std::vector<const void*> runningEvents;  // identities of running log events
  double p_savedLaneWidth = 0;
  IZqLogServer* logServer = nullptr;
  double simulationTime = 0;
  TZqLogMethods onLogMethods;
  bool inMultiUserMode = false;
  std::vector<std::vector<LogItemType>> hostOutputList;
  std::string p_columnSeparator = ",";
  bool p_firstLog = false;
  double p_lastLogT = 0;
  double p_lastLogSimulationT = 0;
  bool p_firstFrame = false;
  std::string p_nowTime;
  std::string p_startTime;
  std::array<bool, 33> p_UpJoystickButtons{};    // 1..32
  std::array<bool, 33> p_DownJoystickButtons{};  // 1..32
  Owned<PlottersManagerClass> p_realtimePlotters;
  bool p_SetButtonStatusStartLog = false, p_SetButtonStatusStopLog = false;
  std::vector<OnCollectLogHeaderProc> p_HeaderProcList;
  std::vector<OnCollectLogFrameProc> p_FrameProcList;
  std::vector<Owned<ZqLoggerDictionaryClass>> p_LoggerDictList;
  std::vector<std::string> p_AdditionalKeys;
  std::vector<int> p_CallBackProcOrderList;
  IZqRibbonGroup* MenuLogExport = nullptr;
  TGlowButton* ButtonExportOption = nullptr;
  TGlowButton* ButtonStart = nullptr;
  TGlowButton* ButtonStop = nullptr;
  TGlowButton* ButtonEdit = nullptr;
  TLogExportDriverInfo DriverProfile;
  TLogStatus LogStatus;

 private:
  Owned<TFormTallybookResource> p_resourceForm;

  void LoadSettings();
  void AddEventHandlers();
  void RemoveEventHandlers();
  void AddRibbonGroup();
  void RemoveRibbonGroup();
  void ClearJoystickButtons();
  const void* DrivenCarIdentity() const;
};

// "yyyy-MM-dd hh:nn:ss.zzz" of the local time now.
std::string LogTimeStampNow();

namespace Tallybook {
extern Owned<TTallybook> ATallybook;
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Tallybook
