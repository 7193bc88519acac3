// The stand-in host's world, one per project: model resources, instances,
// cars under the main driver, roads, traffic, scenarios, contexts, weather,
// and the simulation that moves it all one step at a time.
//
// A step while the simulation runs (Step):
//   theHelmdeck->ManageDriver during a drive; events 65, 66; car physics;
//   traffic unless stopped or paused; 148 for each waypoint a car reached;
//   69; every move callback; 67; the scenario events that became due (103,
//   then 101 per procedure) or ended (104); 70. The host then logs a frame
//   and pumps its main thread. A stopped or paused simulation raises only 70.
//
// An object that goes (Remove: by a plug-in, a callback, ClearTraffic or the
// project's close) leaves every list first, then is announced: 56 if it was
// driven, 82, its destroy callbacks. It gets no more callbacks, answers
// IsDeleted true and stays allocated until the world goes.
//
// Callbacks of world objects are guarded as event handlers are: one that
// throws is reported ("move callback of FILE failed: TEXT") and the others,
// the step and the removal go on; the first failure is raised once the
// world's outermost work is done (after a step: once the host logged the
// frame and pumped its thread; never while the project closes).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Cars.h"
#include "Cluster.h"
#include "Pedestrians.h"
#include "Roads.h"
#include "Scenarios.h"
#include "Vcl/Buttons.h"
#include "WorldObjects.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"

class TZqHostTerrain;

// Where a car is on the lanes.
struct TZqLaneLocation {
  TZqHostLane* lane = nullptr;  // nullptr: on no lane
  double t = 0;
  double offset = 0;  // right of the lane's centre
};

class TZqHostWorld {
 public:
  TZqHostWorld(IZqApplicationServices& services, const TGUID& guid, TZqHostTerrain& terrain, std::ostream& report);
  ~TZqHostWorld();
  TZqHostWorld(const TZqHostWorld&) = delete;
  TZqHostWorld& operator=(const TZqHostWorld&) = delete;

  const TGUID& GUID() const { return p_guids.Base(); }
  TZqGUIDSource& GUIDs() { return p_guids; }
  // The number the next instance gets; a project read back restores it.
  int NextID() const { return p_nextID; }
  void SetNextID(int id) { p_nextID = id; }
  IZqApplicationServices& Services() { return p_services; }
  // Told to the host's log: callbacks that failed, values refused.
  void Report(const std::string& text);
  // Runs a callback a module set on a world object; kind names it in the
  // report ("move", "physics", "destroy"). False when it threw.
  template <class F>
  bool Guard(const char* kind, TZqModuleTag module, F&& call) {
    try {
      call();
      return true;
    } catch (...) {
      CallbackFailed(kind, module);
      return false;
    }
  }
  // Raises the first callback failure kept, outside the world's work.
  void RaiseCallbackError();

  // ---- resources
  TZqHostThreeDeeModel* AddModel(const std::string& name, int kind = ZqModelKind::Car);
  TZqHostQuakeIII* AddQuakeIII(const std::string& name);
  TZqHostFBXScene* AddFBXScene(const std::string& name);
  const std::vector<TZqHostThreeDeeModel*>& Models() const { return p_models; }
  // A model leaves its list; every instance that showed it then shows none
  // (the default box), and 82 follows. It stays allocated, callable and
  // unchanged until the world goes. Nothing for a model not listed.
  void RemoveModel(IZqModelResource* model);
  const std::vector<TZqHostQuakeIII*>& QuakeIIIs() const { return p_quakes; }
  const std::vector<TZqHostFBXScene*>& FBXScenes() const { return p_fbxScenes; }
  // The model cars get when none is named.
  TZqHostThreeDeeModel* DefaultCarModel();
  bool Owns(IZqModelResource* resource) const;
  // Raises 225 and points every instance of the replaced model at the
  // replacing one.
  void MergeResources(TZqHostThreeDeeModel* replaced, TZqHostThreeDeeModel* replacing);

  // ---- instances
  TZqHostModelInstance* AddModelInstance(IZqModelResource* model, const TPoint3D& position, bool roadside = false);
  TZqHostMovingObject* CreateMovingObject(IZqModelResource* model, bool transient);
  TZqHostCharacter* CreateCharacter(IZqQuakeIII* md3, IZqFBXScene* fbx, bool transient = false);
  // A character whose model left the project, as a project reads it back.
  TZqHostCharacter* CreateCharacterWithoutModel();
  // Puts a made instance into its list (226, kind 0); listing twice or a
  // deleted instance raises.
  void List(TZqHostModelInstance* instance, TZqInstanceList list);
  TZqHostCar* CreateCar(IZqModelResource* model, const TPoint3D& position, double yaw);
  // A car whose model left the project, as a project reads it back.
  TZqHostCar* CreateCarWithoutModel(const TPoint3D& position, double yaw);
  // A car's trailer: an instance of the model in no list.
  TZqHostModelInstance* MakeTrailer(IZqThreeDeeStudio* model);
  TZqHostCar* AddTrafficVehicle(IZqModelResource* model, TZqHostLane& lane, double t, double speed);
  // Traffic the host makes itself (the tour, the scene): kept as a
  // definition, so the car comes back after ClearTraffic (see RefreshTraffic).
  TZqHostCar* AddHostTraffic(const std::string& name, IZqModelResource* model, TZqHostLane& lane, double t,
                             double speed);
  // Takes an instance out of the world as the header says; nothing for one
  // already gone or not of this world.
  void Remove(TZqHostModelInstance* instance);
  // The world's own instance behind an interface; nullptr for others.
  TZqHostModelInstance* Find(IZqUnknown* object) const;
  const std::vector<TZqHostModelInstance*>& ModelInstances() const { return p_modelInstances; }
  // The height reference H of plan coordinates (plan y = H - z).
  double PlanHeight() const;
  const std::vector<TZqHostModelInstance*>& RoadsideInstances() const { return p_roadside; }
  const std::vector<TZqHostCharacter*>& Characters() const { return p_characters; }
  const std::vector<TZqHostCar*>& Cars() const { return p_cars; }
  // Listed cars, moving objects and characters, in the order listed.
  const std::vector<TZqHostMovingObject*>& Movers() const { return p_movers; }
  // Told when a status changes (226).
  void StatusChanged(TZqHostModelInstance& instance, int kind);

  // ---- pedestrian counters, updated after each step's moves
  TZqHostDensityArea* AddArea(const std::string& name, double x0, double z0, double x1, double z1);
  TZqHostFluxLine* AddLine(const std::string& name, double x0, double z0, double x1, double z1);
  const std::vector<TZqHostDensityArea*>& Areas() const { return p_areas; }
  const std::vector<TZqHostFluxLine*>& Lines() const { return p_lines; }
  // Takes an area or a line out (82); nothing for one already gone.
  void Remove(TZqHostPedestrianCounter* counter);

  // ---- the cluster of stations (never kept with the project)
  TZqHostCluster& Cluster() { return p_cluster; }

  // ---- roads and ground
  TZqHostRoad* AddRoad(const std::string& name, const TPoint3D& start, double heading,
                       std::vector<TZqHostRoad::TPiece> pieces, int laneCount, double laneWidth,
                       int directionCount = 1);
  // Lays road `index` (from 1) out anew, keeping its name and place in the
  // list; traffic on it moves to the new lanes (same lane or the last one,
  // the same parameter or where the shorter lane starts again). The old road
  // stays allocated for whoever holds it.
  TZqHostRoad* ReplaceRoad(int index, const TPoint3D& start, double heading, std::vector<TZqHostRoad::TPiece> pieces,
                           int laneCount, double laneWidth, int directionCount = 1);
  const std::vector<std::unique_ptr<TZqHostRoad>>& Roads() const { return p_roads; }
  // A road of the road editor (AddNewRoad): "Road N", two lanes of 3.5 m
  // both ways, 1 m from the origin until its plan is committed.
  TZqHostRoad* AddNewRoad();
  // How plan points reach the scene (the project's world offsets).
  void SetPlanToScene(std::function<void(double& x, double& z)> planToScene);
  // Road `index` (from 1) leaves the list (event 23, kind 1, after); it
  // stays allocated for whoever holds it. Raises EZqError out of range.
  void DeleteRoad(int index);
  // Road `other` is merged into road `into` and leaves the list (event 23,
  // kind 2: into, other). Raises EZqError out of range or for one road.
  void MergeRoads(int into, int other);
  // ---- sections, counted from 1
  TZqHostSection* AddSection(const std::string& name = "");
  const std::vector<TZqHostSection*>& Sections() const { return p_sections; }
  TZqHostSection* Section(int index) const;
  // Section `index` leaves the list; the things and bases on it keep it.
  // Nothing out of range.
  void DeleteSection(int index);
  // Replaces section `oldIndex` by `newIndex` (0: by none): the old one
  // leaves the list, roads' things and bases move to the new one, then
  // event 25.
  void ExchangeSection(int oldIndex, int newIndex);
  TZqHostIntersection* AddIntersection(const std::string& name, const TPoint3D& centre, double radius);
  const std::vector<std::unique_ptr<TZqHostIntersection>>& Intersections() const { return p_intersections; }
  HeightResultArrayType Heights(double x, double z, int kinds);
  double GroundHeight(double x, double z);
  bool GroundHeights(HeightResultType& best, HeightResultArrayType& all, const TPoint3D& point, double previousY,
                     bool usePrevious, double step, int kinds);
  // The lane a point is on (its centre nearest within half a lane).
  TZqLaneLocation Locate(const TPoint3D& position, double hint = 0) const;
  TZqLaneLocation Locate(TZqHostCar& car) const;
  bool InIntersection(const TPoint3D& position) const;
  bool DrivingSideRight() const { return p_drivingSideRight; }
  void SetDrivingSideRight(bool right) { p_drivingSideRight = right; }

  // ---- the driver
  TZqHostMainDriver& Driver() { return p_driver; }
  TZqHostCar* DrivenCar() const { return p_driven; }
  int DriverMode() const { return p_driven ? ZQ_DRIVER_MODE_DRIVING : ZQ_DRIVER_MODE_NONE; }
  // Ends a drive under way, then the user takes the car: 55.
  void StartDrive(TZqHostCar& car);
  // 56, then theHelmdeck's StopDriving(flag); nothing when nobody drives.
  void EndDrive(bool flag = true);
  // What the main form's StopDrive does.
  void StopDrive();
  // The car nearest ahead of the driven one in its lane, looking round the
  // lane's end; nullptr when nobody drives or nobody is ahead.
  TZqHostCar* FrontVehicle() const;
  void SetViewMode(const DriverDataType& request, int mode);
  int ViewMode() const { return p_viewMode; }
  void SetFollowed(IZqObject* object) { p_followed = object; }
  IZqObject* Followed() const { return p_followed; }

  // ---- traffic
  void StartTraffic();  // 180
  void StopTraffic();   // 181
  bool TrafficRunning() const { return p_trafficRunning; }
  // The traffic movement button: down while traffic moves; 72 on a change.
  void SetTrafficPaused(bool paused);
  bool TrafficPaused() const { return p_trafficPaused; }
  TSpeedButton* TrafficButton() const { return p_trafficButton.get(); }
  // Every traffic car goes (82, destroy callbacks).
  void ClearTraffic();
  // Traffic cars back on their lanes; the first step after it with switch 1
  // (no host traffic) off makes the host's own traffic that ClearTraffic
  // took again: new cars of the same names, at the lane place and speed
  // each had when it went. Cars plug-ins added never come back.
  void RefreshTraffic();
  void ResetTraffic();
  bool ResetFlag() const { return p_resetting; }
  TZqHostWaypoint* AddWaypoint(const TPoint3D& position, double radius, std::vector<std::string> commands);
  const std::vector<TZqHostWaypoint*>& Waypoints() const { return p_waypoints; }

  // ---- scenarios, contexts, weather
  TZqHostScenario* AddScenario(const std::string& name);
  const std::vector<std::unique_ptr<TZqHostScenario>>& Scenarios() const { return p_scenarios; }
  void StartScenario(TZqHostScenario& scenario);
  void StopScenario();
  TZqHostScenario* RunningScenario() const { return p_scenario; }
  double ScenarioTime() const { return p_scenarioTime; }
  TZqHostContext* AddContext(const std::string& name);
  const std::vector<std::unique_ptr<TZqHostContext>>& Contexts() const { return p_contexts; }
  // From 1, 0 for none; 159 when it changes. Out of range raises.
  void SetCurrentContext(int index);
  int CurrentContext() const { return p_context; }
  TZqHostWeather& Weather() { return p_weather; }
  // Opens the event editor on an event: 99 with its actions page control;
  // shows it modally for the dialog responder to work on, or closes it at
  // once with `answer` when one is given; then 100 with the closed form.
  // Returns its modal result. A responder that fails closes it as Cancel.
  int EditEvent(TZqHostEvent& event, std::optional<int> answer = std::nullopt);

  // ---- simulation
  void StartSimulation();
  void StopSimulation();
  void PauseSimulation() { p_paused = true; }
  void ResumeSimulation() { p_paused = false; }
  // Traffic back to its start (81), the scenario and the drive ended.
  void ResetSimulation();
  bool SimulationRunning() const { return p_running; }
  bool SimulationPaused() const { return p_paused; }
  // One step; true when the world moved (the host then logs a frame).
  bool Step(double dt);
  // Everything leaves, announced as it goes (the project closes).
  void Close();
  // Drops the callbacks a module set on the listed objects; returns how
  // many went.
  int PurgeModule(TZqModuleTag module);

 private:
  template <PluginEventType E, class... Args>
  void Raise(Args&&... args) {
    RaiseEvent<E>(&p_services, std::forward<Args>(args)...);
  }
  template <class T, class... Args>
  T* Make(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = object.get();
    p_objects.push_back(std::move(object));
    return raw;
  }
  void CallbackFailed(const char* kind, TZqModuleTag module);
  // Work that runs callbacks; the outermost raises their first failure.
  template <class F>
  void Working(F&& work) {
    ++p_workDepth;
    try {
      work();
    } catch (...) {
      --p_workDepth;
      throw;
    }
    --p_workDepth;
    RaiseCallbackError();
  }
  TZqHostCar* MakeCar(IZqThreeDeeStudio* model, const TPoint3D& position, double yaw);
  void Unlist(TZqHostModelInstance* instance);
  void ReturnTraffic();
  void RemoveNow(TZqHostModelInstance* instance);
  void MoveCars(double dt);
  void CountPedestrians();
  void PassWaypoints();
  void RunScenarioEvents();
  void StartEvent(TZqHostEvent& event);
  void EndRunningEvents();

  IZqApplicationServices& p_services;
  TZqGUIDSource p_guids;
  TZqHostTerrain& p_terrain;
  std::ostream& p_report;
  int p_nextID = 1;
  // Every object the world made, deleted ones too, until the world goes.
  std::vector<std::unique_ptr<TZqHostDBObject>> p_objects;
  std::vector<TZqHostThreeDeeModel*> p_models;
  std::vector<TZqHostQuakeIII*> p_quakes;
  std::vector<TZqHostFBXScene*> p_fbxScenes;
  TZqHostThreeDeeModel* p_defaultCarModel = nullptr;
  std::vector<TZqHostModelInstance*> p_modelInstances, p_roadside;
  std::vector<TZqHostCharacter*> p_characters;
  std::vector<TZqHostCar*> p_cars;
  std::vector<TZqHostMovingObject*> p_movers;
  std::vector<TZqHostDensityArea*> p_areas;
  std::vector<TZqHostFluxLine*> p_lines;
  TZqHostCluster p_cluster;
  std::vector<TZqHostModelInstance*> p_all;  // listed instances, in order
  std::vector<std::unique_ptr<TZqHostRoad>> p_roads;
  std::vector<std::unique_ptr<TZqHostRoad>> p_oldRoads;
  std::function<void(double&, double&)> p_planToScene;
  std::vector<TZqHostSection*> p_sections;
  int p_sectionsMade = 0;
  std::vector<std::unique_ptr<TZqHostIntersection>> p_intersections;
  std::vector<TZqHostWaypoint*> p_waypoints;
  // The host's own traffic; car is nullptr while it is gone.
  struct TTrafficDefinition {
    std::string name;
    IZqModelResource* model;
    TGUID road;
    int lane;
    double t, speed;
    TZqHostCar* car;
  };
  std::vector<TTrafficDefinition> p_hostTraffic;
  bool p_trafficToReturn = false;
  std::vector<std::unique_ptr<TZqHostScenario>> p_scenarios;
  std::vector<std::unique_ptr<TZqHostContext>> p_contexts;
  TZqHostWeather p_weather;
  TZqHostMainDriver p_driver{*this};
  TZqHostCar* p_driven = nullptr;
  int p_viewMode = ZQ_VIEW_MODE_PLAIN;
  IZqObject* p_followed = nullptr;
  int p_context = 0;
  bool p_drivingSideRight = true;
  bool p_running = true;
  bool p_paused = false;
  bool p_trafficRunning = true;
  bool p_trafficPaused = false;
  bool p_resetting = false;
  bool p_closing = false;
  int p_workDepth = 0;
  std::exception_ptr p_callbackError;
  Owned<TSpeedButton> p_trafficButton;
  TZqHostScenario* p_scenario = nullptr;
  double p_scenarioTime = 0;
};
