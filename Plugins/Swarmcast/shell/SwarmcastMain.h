// Swarmcast's plug-in object: registration, IZqSwarmcast, the host events it
// hooks, its ribbon group and 3D-view popup item, the docked player toolbar,
// the collision options and settings, and the model objects it owns: the
// simulations, the play clock with its playlists, the element types and the
// profiles.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/MicroSimAnimation.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimSimulationList.h"
#include "model/MicroSimWindows.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqSwarmcast.h"
#include "shell/SwarmcastForWindows.h"
#include "shell/SwarmcastPlayerForWindows.h"

class TFormSwarmcastResource;
class TXMLDocument;
class TXMLSwarmcastSettingsType;
class TSwarmcastStandInWindows;
class TAdvGlowButton;
class TSpeedButton;
class TWinControl;
class TMenuItem;
struct IZqRibbonGroup;
struct IZqMainForm;
struct IZqScenarioClass;
struct IZqObject;
struct IZqDBObject;

// Speed (per cent) and loop saved when a scenario starts.
struct MicrosimState {
  bool loop = false;
  double speed = 0;
};

class TZqSwarmcast : public TZqPluginClass,
                     public IZqSwarmcast,
                     public IZqOpenGLPlugin,
                     public MicroSimPluginObject,
                     public TSwarmcastForWindows,
                     public TSwarmcastPlayerForWindows {
 public:
  static constexpr int RIBBON_TAB = 6;
  static constexpr int RIBBON_ORDER = 3000;
  static constexpr const char* SECTION = "Swarmcast";
  // The collision options of a project without settings of its own.
  static constexpr int DEFAULT_COLLISION_RADIUS = 250;

  TZqSwarmcast();
  ~TZqSwarmcast() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  IZqApplicationServices* Services() const { return p_applicationService; }
  IZqApplicationServices* ApplicationService() override { return p_applicationService; }

  // ---- IZqSwarmcast, in slot order
  double GetPlayTime() override;
  void SetPlayTime(double aValue) override;
  double GetLength() override;
  double GetSpeed() override;
  void SetSpeed(double aPercent) override;
  bool GetLoop() override;
  void SetLoop(bool aValue) override;
  bool GetExited() override;
  bool IsModelUsed(IZqThreeDeeStudio* aModel) override;
  bool IsFBXSceneUsed(IZqFBXScene* aScene) override;
  bool IsMicroSimAnimationPlaying() override;
  bool IsMicroSimAnimationPaused() override;
  bool CanPlayMicroSimAnimation() override;
  void NextStepMicroSimAnimation() override;
  void PauseMicroSimAnimation() override;
  void PlayMicroSimAnimation() override;
  void PrevStepMicroSimAnimation() override;
  void StopMicroSimAnimation() override;
  void InitAnimation() override;
  void OpenPlayList() override;
  void LoseFocus(const TPoint& aPoint) override;
  void ResizeToolbar() override;
  int GetSimulationCount() override;
  IZqMicroSimSimulation* GetSimulation(int aIndex) override;
  bool GetAllowRecognizeMicroSimVehicle() override { return p_AllowRecognizeMicroSimVehicle; }
  bool getWatchFrontCar() override { return p_WatchFrontCar; }
  void setWatchFrontCar(bool aValue) override;

  // ---- IZqOpenGLPlugin
  // The followed element's path and labels, or a near element's labels.
  void PaintScene(TZqOpenGL* aView, ViewType aType) override;
  void PaintHUD(TZqOpenGL*, ViewType) override {}
  // The queued texture changes, while the view's context is current.
  void SetupCamera(TZqOpenGL* aView, ViewType aType) override;

  // ---- MicroSimPluginObject
  std::recursive_mutex& MovingModelCriticalSection() override { return p_movingModelCriticalSection; }

  // ---- the model objects
  AnimationClass& Animation() override { return *p_Animation; }
  AnimationClass* PlayClock() override { return p_Animation.get(); }
  void MarkProjectChanged() override;
  SimulationListClass& Simulations() { return *p_Simulations; }
  std::vector<Owned<InstanceTypeClass>>& EntityTypes() { return p_EntityTypes; }
  std::vector<Owned<ProfileClass>>& Profiles() { return p_Profiles; }
  ElementClass* FollowedElement() const { return p_FollowedElement; }
  // The element the 3D camera follows; nullptr stops following. One with a
  // host model sets the camera's distance and angles.
  void SetFollowedElement(ElementClass* aElement) override;
  // The followed element's path: its visible states placed in the world.
  void UpdatePathPositions(ElementClass* aElement);
  const std::vector<GLPointType>& ModelPath() const { return modelPath; }
  // The element of the active playlist bound to the instance, while
  // playing or paused; none for a hidden model.
  ElementClass* GetElementFromModel(IZqModelInstance* aInstance);
  // Over a plan point, keeping the camera's height and viewing direction.
  void ChangeCameraPosition(double aX, double aY);
  void ChangeCameraPosition(double aEyeX, double aEyeY, double aEyeZ, double aViewPointX, double aViewPointY,
                            double aViewPointZ);
  // The follow camera's distance (metres) and angles (radians).
  double FollowedElementDistance() const { return p_FollowedElementDistance; }
  double FollowedElementLatitude() const { return p_FollowedElementLatitude; }
  double FollowedElementLongitude() const { return p_FollowedElementLongitude; }
  void SetFollowedElementDistance(double aValue) override { p_FollowedElementDistance = aValue; }
  void SetFollowedElementLatitude(double aValue) override { p_FollowedElementLatitude = aValue; }
  void SetFollowedElementLongitude(double aValue) override { p_FollowedElementLongitude = aValue; }
  bool DrivingSideisRightlyRight() const { return p_drivingSideisRightlyRight; }
  bool paramChangedForPath() const { return p_paramChangedForPath; }
  void SetparamChangedForPath(bool aValue) { p_paramChangedForPath = aValue; }

  // ---- options, each inside the collision lock
  bool GetAntiCollision();
  void SetAntiCollision(bool aValue);
  bool GetUnlimitedSearch();
  void SetUnlimitedSearch(bool aValue);
  bool GetBackToRawSimulation();
  void SetBackToRawSimulation(bool aValue);
  int GetCollisionRadius();
  void SetCollisionRadius(int aValue);
  bool GetTerravoxTakeOver();
  // Turning take-over off while playing removes the model copies the host's
  // traffic took over.
  void SetterravoxTakeOver(bool aValue);
  void SetAllowRecognizeMicroSimVehicle(bool aValue);
  int RegistryReadInteger(const std::string& aSubSection, const std::string& aKey, int aDefault) override;
  void RegistryWriteInteger(const std::string& aSubSection, const std::string& aKey, int aValue) override;
  bool RegistryReadBool(const std::string& aSubSection, const std::string& aKey, bool aDefault);
  void RegistryWriteBool(const std::string& aSubSection, const std::string& aKey, bool aValue);

  // ---- host events
  void ProjectCreated();
  void ProjectDestroyed();
  void ProjectBeforeSave(const std::string& aFileName);
  // The settings document: the steps of reading and writing it.
  void LoadEntityTypesAndProfiles();
  void SaveEntityTypesAndProfiles();
  // The simulations as the document lists them, nullptr for one that did
  // not load.
  std::vector<SimulationClass*> LoadSimulations();
  void SaveSimulations(const std::string& aProjectFile);
  void LoadPlaylist(const std::vector<SimulationClass*>& aStored);
  void SavePlaylist();
  // The bound root; bound anew (empty) when no project was read yet.
  TXMLSwarmcastSettingsType Settings();
  // A stored simulation path as a file, and a file as a stored path.
  static std::string SimulationFileOf(const std::string& aStored, const std::string& aProjectFile);
  static std::string StoredSimulationPath(const std::string& aFile, const std::string& aProjectFile);
  void RemoveObjectFromModelList(IZqObject* aObject);
  void UpdateProfiles(IZqObject* aObject);
  void UpdateSimulations(IZqObject* aObject);
  void SimStartScenario(IZqScenarioClass* aScenario);
  void SimStopScenario(IZqScenarioClass* aScenario, int aCode);
  void TrafficStarted();
  void TrafficStopped();
  void ReplaceMergedResources(IZqDBObject* aTarget, IZqDBObject* aSubject);
  void EnableControls();
  void AssignProfiles();

  // ---- ribbon buttons and popup item
  void SimOpenMenuItemMenuClick();
  void StartStopRecordTrafficMenuClick();
  void ShowHideToolbarMenuClick();

  // Ends a traffic recording through the save dialog; without cancelling,
  // asks until the recording is saved or its loss confirmed.
  void StopRecording(bool aCanCancelStop) override;

  // ---- playback and the project's simulations
  void UpdatePlayForms() override;
  // Host events 72, 65 and 69.
  void UpdateForTrafficMovements(TSpeedButton* aButton);
  void MoveNonTransient(double aStep);
  void MoveTransient(double aStep);
  void LoadSimulationsAndPlaylist();
  // The active playlist of the play clock, none without one.
  PlayListClass* ActivePlayList() const;

  // ---- what the tests and the tour see
  IZqRibbonGroup* GetMenuMicroSim() const { return MenuMicroSim; }
  TFormSwarmcastResource* ResourceForm() const { return FormSwarmcastResource.get(); }
  TMenuItem* ShowToolbarMenuItem() const { return p_showToolbarMenuItem.get(); }
  TWinControl* Toolbar() const { return toolbar; }
  TSwarmcastStandInWindows& Windows() const { return *p_windows; }
  bool SettingsBound() const { return p_XMLSettingsBound; }
  bool SimulationsAndPlaylistLoaded() const { return p_SimulationsAndPlaylistLoaded; }
  const MicrosimState& SavedScenarioState() const { return saveStateForScenario; }
  bool GetExitedFlag() const { return Exited; }

 private:
  IZqApplicationServices* p_applicationService = nullptr;
  IZqMainForm* p_mainForm = nullptr;
  Owned<TMenuItem> p_showToolbarMenuItem;
  std::recursive_mutex p_movingModelCriticalSection;
  std::recursive_mutex p_CollisionCriticalSection;
  Owned<AnimationClass> p_Animation;
  Owned<SimulationListClass> p_Simulations;
  std::vector<Owned<InstanceTypeClass>> p_EntityTypes;
  std::vector<Owned<ProfileClass>> p_Profiles;
  // The project's settings document is bound; its simulations come later.
  bool p_XMLSettingsBound = false;
  std::unique_ptr<TXMLDocument> p_XMLDocument;
  bool p_SimulationsAndPlaylistLoaded = false;
  // The stored simulations could not be read whole: saving keeps them.
  bool p_keepStoredSimulations = false;
  ElementClass* p_FollowedElement = nullptr;
  std::vector<GLPointType> modelPath;
  // Set when teardown begins: the traffic switch is left alone from then.
  bool p_tearingDown = false;
  double p_FollowedElementDistance = 0;
  double p_FollowedElementLatitude = 0;
  double p_FollowedElementLongitude = 0;
  bool p_drivingSideisRightlyRight = true;
  int p_collisionRadius = DEFAULT_COLLISION_RADIUS;
  bool p_paramChangedForPath = false;
  bool p_antiCollision = false, p_unlimitedSearch = false, p_terravoxTakeOver = false;
  bool p_BackToRawSimulation = true;
  MicrosimState saveStateForScenario;
  bool p_AllowRecognizeMicroSimVehicle = true;
  bool p_WatchFrontCar = true;
  TWinControl* toolbar = nullptr;
  bool Exited = false;
  IZqRibbonGroup* MenuMicroSim = nullptr;
  TAdvGlowButton* ButtonMicroSimOpen = nullptr;
  TAdvGlowButton* ButtonRecordTraffic = nullptr;
  TAdvGlowButton* ButtonShowToolBar = nullptr;
  Owned<TFormSwarmcastResource> FormSwarmcastResource;
  std::unique_ptr<TSwarmcastStandInWindows> p_windows;
  TMicroSimWindows* p_previousWindows = nullptr;

  void BindSettingsDocument();
  void AddEventHandlers();
  void RemoveEventHandlers();
  void AddRibbonGroup();
  IZqProjectForRoad* Project() const;
  // Whether some proportioned model of some profile shows that resource.
  bool IsResourceUsed(IZqUnknown* aResource) const;
  // Tells each simulation whether the front-car watch is on.
  void SpreadWatchFrontCar();
  void CopyOptionsToPlayer();
};

// The one plug-in object, or none.
extern Owned<TZqSwarmcast> APlugin;

namespace Swarmcast {
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Swarmcast
