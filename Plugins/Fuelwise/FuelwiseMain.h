// Fuelwise's plug-in object: registration, host events, the "ECODrive"
// ribbon group, starting and stopping the step log (by button, driving or
// scenario), saving it and asking for a result viewer by a posted message;
// the step-log callback, the live fuel-economy estimate and its panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EcoDriveCalculation.h"
#include "EcoDriveUtils.h"
#include "FuelwiseResourceForm.h"
#include "Vcl/AppEvnts.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "ZqPluginCore/ZqFuelwise.h"
#include "ZqPluginCore/ZqLogServer.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

class TFormForPanel;
class TFormCO2Output;
class TFormCO2Output2;
class TEcoDriveEvent;
class TTabSheet;
class TPageControl;
class TCustomForm;
struct IZqEvent;
struct IZqDBObject;
struct IZqRibbonGroup;
struct IZqCarInstance;
struct IZqScenarioClass;

// The private message that asks for the result viewers (wParam below).
inline constexpr uint32_t WM_FUELWISE = 0x0901;
inline constexpr uintptr_t FUELWISE_LOG_FINISHED = 1;
inline constexpr uintptr_t FUELWISE_SHOW_RANKING = 2;
inline constexpr uintptr_t FUELWISE_SHOW_ANALYSIS = 3;

// The settings store's section.
inline constexpr const char* FUELWISE_SECTION = "Fuelwise";

enum TEcoLogMode { lmNone, lmManual, lmDriving, lmScenario };
enum TEcoViewerType { evtNormarl, evtRanking };
// The step log's header line; the viewers compare a file's first line with it.
inline const std::string& GetHeaderLine() { return GetEcoLogHeader(); }

class TAPlugin : public TZqPluginClass, public IZqFuelwise {
 public:
  static constexpr int RIBBON_TAB = 10;
  static constexpr int RIBBON_ORDER = 3000;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  IZqApplicationServices* Services() const { return p_services; }

  // ---- IZqFuelwise
  bool GetLinkDrive() override;
  void SetLinkDrive(bool value) override;
  bool GetLinkScenario() override;
  void SetLinkScenario(bool value) override;
  bool GetAutoSave() override;
  void SetAutoSave(bool value) override;
  bool GetEcoDrivePanelVisible() override;
  void SetEcoDrivePanelVisible(bool value) override;
  bool GetShowViewerEnabled() override { return p_ShowViewerEnabled; }
  void SetShowViewerEnabled(bool value) override { p_ShowViewerEnabled = value; }
  void ShowNormarlViewer() override;
  void ShowRankingViewer() override;

  // ---- ribbon
  void LogStartClick();
  void LogSaveClick();
  void CO2CalcClick();
  void EcoLogSettingClick();
  void AbleMenus(bool enable);

  // ---- host events
  void StartDriving(IZqCarInstance* car);
  void StopDriving(IZqCarInstance* car);
  void SimStartScenario(IZqScenarioClass* scenario);
  void SimStopScenario(IZqScenarioClass* scenario, int32_t code);
  void TimeStep(double dt);
  void EventEditorShow(IZqEvent* event, TPageControl* pageControl);
  void EventEditorClose();
  void LogStartEventProcedure(const std::string& name, const void* data, int size);
  void LogStartEvent(IZqEvent* event);
  void LogStopEvent(IZqEvent* event);
  void ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing);

  // ---- the border models of the running scenario events
  void AddModelsForDistances(const std::vector<TGUID>& guids, const void* event);
  void RemoveModelsForEvent(const void* event);
  // The distinct models, in the order first added.
  std::vector<IZqObject*> DistinctBorderModels() const;
  size_t BorderEntryCount() const { return Models.size(); }

  // ---- the step log and the live state
  void OnLog(double dt, IZqObject* object, const TLogInstanceIdInformation& info);
  void CalcEco(double time, double distance, double speed);
  void OnMyTimer();
  // The private message; raises "Fuelwise: Unknown command" for another wParam.
  void AppMessage(TMsg& msg, bool& handled);

  // ---- what the tests and the tour see
  bool IsLogging() const { return isLogging; }
  TEcoLogMode GetEcoLogMode() const { return EcoLogMode; }
  const std::vector<std::string>& GetLogList() const { return LogList; }
  // The last saved log's file name.
  std::string SavedLogFileName() const { return SaveDialogLog ? SaveDialogLog->GetFileName() : std::string(); }
  const TEcoRankingParams& GetEcoRankingParams() const { return EcoRankingParams; }
  // The options dialog writes them here.
  TEcoRankingParams& EditEcoRankingParams() { return EcoRankingParams; }
  const TEcoModelCoefficients& Coefficients() const { return p_coefficients; }
  double AverageNenpi() const { return averageNenpiForDisplay; }
  int AverageNenpiCount() const { return averageNempiValueCount; }
  double RealtimeNenpi() const { return realtimeNenpi; }
  int SpeedMeterUnit() const { return p_speedMeterUnit; }
  TFormForPanel* PanelForm() const { return p_panelForm.get(); }
  TFormCO2Output* AnalysisViewer() const { return p_FormCO2Output.get(); }
  TFormCO2Output2* RankingViewer() const { return p_FormCO2Output2.get(); }
  TFormFuelwiseResource* ResourceForm() const { return p_resourceForm.get(); }
  TTimer* Timer() const { return myTimer.get(); }
  TEcoDriveEvent* FrameEcoDriveEvent() const { return p_FrameEcoDriveEvent; }
  TTabSheet* TabSheetEcoDriveEvent() const { return p_TabSheetEcoDriveEvent; }

 private:
  IZqApplicationServices* p_services = nullptr;
  Owned<TSaveDialog> SaveDialogLog;
  bool rewriteHeader = true;
  bool p_ShowViewerEnabled = true;
  TTabSheet* p_TabSheetEcoDriveEvent = nullptr;
  TEcoDriveEvent* p_FrameEcoDriveEvent = nullptr;
  std::vector<std::string> LogList;
  bool p_logListMade = false;  // made at the first start
  double LogTime = 0, distanceTraveled = 0;
  // One entry per (GUID, event) pair; events by their host identity.
  std::vector<TGUID> ModelGUIDS;
  std::vector<IZqObject*> Models;
  std::vector<const void*> Events;
  const void* lastEvent = nullptr;
  TEcoModelCoefficients p_coefficients;
  // Live calculation state.
  double p_acc_time = 0, p_acc_dist = 0, p_velo = 0;
  double p_acc_time_old = 0, p_acc_dist_old = 0, p_velo_old = 0;
  bool p_firstlog = true;
  double realtimeNenpi = 0, averageNenpiForDisplay = 0;
  int averageNempiValueCount = 0;
  Owned<TTimer> myTimer;
  double currentSimulationDTInSecs = 0;
  TZqLogMethods onLogMethods;
  IZqRibbonGroup* MenuECODrive = nullptr;
  TAdvGlowButton* ButtonStartLog = nullptr;
  TAdvGlowButton* ButtonStopLog = nullptr;
  TAdvGlowButton* ButtonCalcCO2 = nullptr;
  TAdvGlowButton* ButtonLogOption = nullptr;
  Owned<TApplicationEvents> AppEvents;
  int p_speedMeterUnit = smuKmPerHour;
  bool isLogging = false;
  TEcoLogMode EcoLogMode = lmNone;
  TEcoRankingParams EcoRankingParams;
  IZqLogServer* logServer = nullptr;
  Owned<TFormFuelwiseResource> p_resourceForm;
  Owned<TFormForPanel> p_panelForm;
  Owned<TFormCO2Output> p_FormCO2Output;
  Owned<TFormCO2Output2> p_FormCO2Output2;

  void AddEventHandlers();
  void AddRibbonGroup();
  void RemoveRibbonGroup();
  void ReadRankingParams();
  void ReadCoefficients();
  void PlacePanel();
  // The project's speed-meter unit; km/h without a project.
  int ProjectSpeedMeterUnit() const;
  // "<DataPath>/Log/LOGyymmdd-hhnnss.csv", with "-2", "-3" ... when taken.
  std::string AutomaticLogFileName() const;
  void WriteLogFile(const std::string& fileName, bool makeFolder) const;
  void PostFuelwiseMessage(uintptr_t command);
  void ShowAnalysisViewer();
  void ShowRankingViewerNow();
};

namespace Fuelwise {
extern Owned<TAPlugin> APlugin;
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Fuelwise
