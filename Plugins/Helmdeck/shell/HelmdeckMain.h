// Helmdeck's plug-in object: registration, the host events it hooks, its
// ribbon group, the seat-belt warning picture, the choice of the rig at
// load and the per-frame driving that the host calls through IZqHelmdeck.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "CarSimPhysicsModel.h"
#include "HelmdeckEventPages.h"
#include "HelmdeckRemoteControl.h"
#include "MotionControl.h"
#include "NerevoSimulation.h"
#include "TerravoxPhysicsModel.h"
#include "ZqHalvarSimulation.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqHelmdeck.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "Windows/WinTypes.h"

class TTimer;
class TTabSheet;
class TPageControl;
class TZqCanvas;
class TFormHelmdeckResource;
class TAdvGlowButton;
class TSENSOWheelThread;
class TFrameVehicle;
class TTabSheet;
class TCustomForm;
struct IFormImportModel;
struct IZqThreeDeeStudio;
struct IZqRibbonGroup;
struct IZqTexture;

enum DSType : int32_t {
  gameControllerDS = 0,
  Nerevo_StandardDS = 1,
  Nerevo_StandingDS = 2,
  Nerevo_MotionPlatform = 3,
  halvar_XPSimulator = 4
};
using DSTypeSet = TSet<DSType>;
enum SimulationModeType : int32_t { _smtNone = 0, _smtScenario = 1, _smtDriving = 2 };
enum driverEnum : int32_t {
  _driverConflict2 = 0,
  _driverConflict3,
  _driverStandardDS1,
  _driverStandardDS2,
  _driverStandingDS1,
  _driverStandardDS_NewUSB1,
  _driverStandardDS_NewUSB2
};
enum DriverStatusType : int32_t { _uninstalled = 0, _inactive = 1, _active = 2 };

inline constexpr DSTypeSet NON_SUPPORTED_DS_IN_64BIT{Nerevo_StandingDS, halvar_XPSimulator};
inline constexpr DSType DEFAULT_64BIT_DS = gameControllerDS;
inline constexpr uint16_t REMOTE_CONTROL_DEFAULT_PORT = 3100;
// The watched driver services, by driverEnum.
inline constexpr std::array<const char*, 7> DRIVER_NAMES{
    "RndPlusMouse", "iNexioTouchDriverService", "kcanl", "kcanv", "cusbp", "FTDIBUS", "FTSER2K"};
// The display names of the rig kinds, filled from the text table.
extern std::array<std::string, 5> DS_TYPE_NAMES;

// Helmdeck's plug-in data id on models and projects.
inline constexpr int HELMDECK_DATA_ID = 21;
// The road effect the rig plays (FeedBackEffectType bit of its second member).
inline constexpr uint8_t FEEDBACK_CORRUGATED = 2;
inline constexpr uint8_t FULL_EFFECT_SET = 3;

class TZqHelmdeck : public TZqPluginClass, public IZqHelmdeck {
 public:
  static constexpr int RIBBON_TAB = 10;
  static constexpr int RIBBON_ORDER = 2000;
  static constexpr const char* SECTION = "Helmdeck";

  TZqHelmdeck();
  ~TZqHelmdeck() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  // nullptr when the host offers no services.
  IZqApplicationServices* Services() const { return TerravoxApplicationService; }

  // ---- IZqHelmdeck, in slot order
  bool GetSeatBeltFasten() override;
  float GetWheelAngleHardwareValue() override;
  float GetThrottleHardwareValue() override;
  float GetBrakeHardwareValue() override;
  uint8_t GetLightStatus() override;
  int GetCurrentAutoGearBoxStatus() override;
  bool GetHandBrake() override;
  int GetKeyStatus() override;
  void SetDirectTorqueControl(bool on) override;
  void SetHardwareSteeringWheelAngle(float angle, float maxTorque) override;
  void OverrideAppliedSteering(float value) override;
  void StopAppliedSteeringOverride() override;
  float GetAppliedSteeringValue() override;
  void OverrideAppliedThrottle(float value) override;
  float GetAppliedThrottleValue() override;
  void StopAppliedThrottleOverride() override;
  void OverrideAppliedBrake(float value) override;
  float GetAppliedBrakeValue() override;
  void StopAppliedBrakeOverride() override;
  bool IsCurrentTypeDriveSimulator() override;
  int GetCurrentTransmissionType() override;
  void OnEffect(IZqMainDriver* driver, uint8_t effects, bool start) override;
  void ManageLights(TZqOpenGL* view) override;
  bool GetWipersStatus(int& status) override;
  void ManageDriver(IZqMainDriver* driver) override;
  void StopDriving(bool flag) override;
  void SetCarSimIMPAuxParam(int index, int32_t value) override;
  int32_t GetCarSimIMPAuxParam(int index) override;

  // ---- rig selection
  DSType GetCurrentDSType() const { return p_currentDSType; }
  void SetCurrentDSType(DSType kind);
  void Initialise();
  void AnalyseDrivers();
  DriverStatusType GetDriverStatus(driverEnum driver) const { return driverList[driver]; }
  // The Halvar controller, made on first use; only for the Halvar kind.
  TZqHalvarSimulation* GetHalvarSimulation();
  void SetupZqHalvarSimulation();
  void ReleaseZqHalvarSimulation();
  void UpdateHalvarDSMotionFilter();

  // ---- host events
  void ProjectCreated();
  void ProjectDestroy();
  void StartDriving(IZqCarInstance* car);
  void PrepareCar(IZqCarInstance* car);
  void AbleMenus(bool enable);
  void MenuOptionsClick();
  void MenuSelectsimulationClick();

  // ---- drives and scenarios from the cabin
  void MenuPauseSimulationClick() { PauseMenu(); }
  void MenuSelectScenarioClick();
  void MenuSelectTrackClick() { SelectTrack(); }
  void MenuMainSimulationClick();
  void SelectSimulationType();
  void SelectScenario();
  void SelectTrack();
  void PauseMenu();
  // Event 57: what the user now runs is a scenario.
  void StartScenario(IZqScenarioClass* scenario);
  // Event 59: the host's drive description.
  void SetDriverData(const DriverDataType& data);
  // A fresh description with the fields the car menu sets.
  DriverDataType GetPluginDriverData() const;
  const DriverDataType& GetDriverData() const { return driverData; }
  const void* GetSelectedScenario() const { return SelectedScenario; }
  bool GetPauseSimulationEnabled() const { return p_pauseSimulationEnabled; }

  // ---- the rig controller's events
  void ZqNerevoSimulation1SteeringMove(double angle);
  void ZqNerevoSimulation1PedalChange();
  void ZqNerevoSimulation1ClutchPedalChange();
  void ZqNerevoSimulation1ParkBrakeChange();
  void ZqNerevoSimulation1ManualGearChange(NerevoSimManualGear gear);
  void ZqNerevoSimulation1AutoGearBoxStatusChange(NerevoSimAutoGearBoxStatus status);
  void ZqNerevoSimulation1ButtonDown(NerevoSimButtonType button);
  void ZqNerevoSimulation1ButtonUp(NerevoSimButtonType button);
  void EngineKeyHasChanged(NerevoSimKeyStateType key);
  void ApplyDrivingInput();
  void ZqHalvarSimulation1SteeringMove(double angle);
  void ZqHalvarSimulation1PedalChange(double accel, double brake);
  void ZqHalvarSimulation1ButtonUp(HalvarDSButtonType button);

  // ---- what others read
  TZqNerevoSimulation* GetNerevoSimulation() const { return ZqNerevoSimulation1.get(); }
  MotionControlClass* GetMotionControl() const { return TheMotionControlClass.get(); }
  TerravoxPhysicsModelClass* GetTerravoxPhysicsModel() const { return p_theTerravoxPhysicsModel.get(); }
  CarSimPhysicsModelClass* GetCarSimPhysicsModel() const { return p_carSimPhysicsModel.get(); }
  // The driver left the car (event 56): CarSim lets go of it.
  void LeaveCar();
  // The host's 3D model editor opens (8) and closes (9): the vehicle page,
  // which with its tab is there while the editor is open, none else.
  void FormImportModelShow(TCustomForm* form, IZqThreeDeeStudio* model);
  void FormImportModelClose();
  TFrameVehicle* GetVehicleFrame() const { return p_VehicleFrame; }
  TTabSheet* GetVehicleTab() const { return p_TabSheetVehicleEditor; }
  IFormImportModel* GetModelEditor() const { return p_form; }
  TTimer* GetNerevoSimTimer() const { return nerevoSimTimer.get(); }
  TTimer* GetHalvarSimTimer() const { return halvarSimTimer.get(); }
  TTimer* GetHalvarHardwareTimer() const { return halvarHardwareTimer.get(); }
  // The Halvar controller when it exists, without making one.
  TZqHalvarSimulation* ExistingHalvarSimulation() const { return p_HalvarSimulation.get(); }
  IZqRibbonGroup* GetMenuDS() const { return MenuDS; }
  TAdvGlowButton* GetButtonDSOption() const { return ButtonDSOption; }
  TAdvGlowButton* GetButtonDSSimulation() const { return ButtonDSSimulation; }
  IZqTexture* GetSeatBeltPicture() const { return fastenYourSeatBeltText; }
  bool GetWarningImageDisplayed() const { return p_warningImageDisplayed; }
  const TGUID& GetWarningImageID() const { return p_warningImageID; }
  bool GetEffectCorrugatedPlayed() const { return effectCorrugatedPlayed; }
  bool GetInPause() const { return inPause; }
  void SetInPause(bool paused) { inPause = paused; }
  SimulationModeType GetLastSimulationType() const { return p_lastSimulationType; }
  // Whether the controller's kind is a Nerevo one (1 to 3).
  bool IsNerevoKind() const;
  // The SENSO-Wheel exists and is in use.
  bool SENSOWheelInUse() const;
  IZqMainForm* GetMainForm() const { return TerravoxMainForm; }
  // The UDP text remote control; none before AfterConstruction.
  THelmdeckRemoteControl* GetRemoteControl() const { return RemoteControl.get(); }
  // Whether each override is on, and its value.
  std::pair<bool, float> GetSteeringOverride() const { return {overridingAppliedWheelAngle, overridenAngle}; }
  std::pair<bool, float> GetThrottleOverride() const { return {overridingAppliedThrottle, overridenThrottle}; }
  std::pair<bool, float> GetBrakeOverride() const { return {overridingAppliedBrake, overridenBrake}; }
  // ---- the scenario event editor's "Helmdeck" tab and the actions
  void EventEditorShow2(IZqEvent* event, TPageControl* pageControl);
  void EventEditorShow3(IZqEvent* event, TPageControl* pageControl);
  void EventEditorClose3(TCustomForm* form);
  void ScenarioEventStart2(const std::string& name, const void* data, int size);
  void ScenarioEventStart3(const std::string& name, const void* data, int size);
  TTabSheet* GetHelmdeckEventTabSheet() const { return HelmdeckEventTabSheet; }
  TFrameSeatbeltControll* GetSeatbeltFrame() const { return seatbeltcontrollFrame; }
  TFrameCarSimAuxEvent* GetCarSimAuxFrame() const { return CarsimAuxEventFrame; }
  const TCarSimAuxEventStatus& GetCarSimAuxEventStatus() const { return CarSimAuxEventStatus; }
  // The owner of the second pair of handlers of events 99 and 101.
  const void* CarSimAuxOwner() const { return &p_carSimAuxOwner; }

 private:
  IZqApplicationServices* TerravoxApplicationService = nullptr;
  IZqMainForm* TerravoxMainForm = nullptr;
  DriverDataType driverData;
  const void* SelectedScenario = nullptr;  // GetSelf of the scenario last started
  SimulationModeType p_lastSimulationType = _smtNone;
  bool inPause = false;
  bool effectCorrugatedPlayed = false;
  HUDImageDetailType p_warningImage;
  TGUID p_warningImageID;
  bool p_warningImageDisplayed = false;
  Owned<TerravoxPhysicsModelClass> p_theTerravoxPhysicsModel;
  Owned<CarSimPhysicsModelClass> p_carSimPhysicsModel;
  DSType p_currentDSType = gameControllerDS;
  bool p_pauseSimulationEnabled = false;
  bool overridingAppliedBrake = false, overridingAppliedThrottle = false, overridingAppliedWheelAngle = false;
  float overridenBrake = 0, overridenThrottle = 0, overridenAngle = 0;
  Owned<TFormHelmdeckResource> FormHelmdeckResource;
  IZqRibbonGroup* MenuDS = nullptr;
  TAdvGlowButton* ButtonDSOption = nullptr;
  TAdvGlowButton* ButtonDSSimulation = nullptr;
  Owned<TZqHalvarSimulation> p_HalvarSimulation;
  Owned<TTimer> nerevoSimTimer;
  Owned<TZqNerevoSimulation> ZqNerevoSimulation1;
  Owned<TTimer> halvarSimTimer, halvarHardwareTimer;
  std::array<DriverStatusType, 7> driverList{};
  Owned<MotionControlClass> TheMotionControlClass;
  IZqTexture* fastenYourSeatBeltText = nullptr;
  // The CarSim inputs in force: from the last CarSim action or page.
  TCarSimAuxEventStatus CarSimAuxEventStatus;
  TTabSheet* HelmdeckEventTabSheet = nullptr;
  TFrameSeatbeltControll* seatbeltcontrollFrame = nullptr;
  TFrameCarSimAuxEvent* CarsimAuxEventFrame = nullptr;
  char p_carSimAuxOwner = 0;
  std::unique_ptr<THelmdeckRemoteControl> RemoteControl;
  IFormImportModel* p_form = nullptr;
  TTabSheet* p_TabSheetVehicleEditor = nullptr;
  TFrameVehicle* p_VehicleFrame = nullptr;

  IZqMainDriver* MainDriver() const;
  // The main driver's car; none without services, driver or car.
  IZqCarInstance* DrivenCar() const;
  // The main driver while the host drives (and it has a car), else none.
  IZqMainDriver* DrivingDriver(bool withCar) const;
  void AddEventHandlers();
  void RemoveEventHandlers();
  void AddRibbonGroup();
  void FreeSeatBeltPicture();
  void ShowWarningImage();
  void HideWarningImage();
  bool GetNeedHighSpeedPhysics() const;
  void ReadSENSOWheelSettings();
  void WriteSENSOWheelSettings();
  // One pass of AnalyseDrivers over the services in that state.
  void AnalyseDriversPass(DWORD state, DriverStatusType found);
  void SetHalvarTimers(bool enabled);
  // The car menu for the chosen road and direction; starts the drive on OK.
  void SelectCar(const void* road, bool forwards);
  // The cabin's menu button: the pause menu during a run, else the kinds.
  void CabinMenuButton();
  // One step of the rig kind's controller.
  void StepController(bool withHalvar);
  // Pausing and resuming the SENSO-Wheel around a menu, when in use.
  void PauseWheel(bool pause);
  // The Halvar controller while the kind is the Halvar one and it exists.
  TZqHalvarSimulation* HalvarInUse() const;
};

// The seat-belt warning: red, a white field from (20, 20), the two lines
// centred in the upper and lower halves, the font shrunk until each fits.
void DrawSeatBeltWarning(TZqCanvas& canvas, const std::string& first, const std::string& second);

// The one plug-in object, or none.
extern Owned<TZqHelmdeck> ZqHelmdeck;

namespace Helmdeck {
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Helmdeck
