// The host's application services and the objects that carry plug-in data.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqSimulation.h"

class TZqPluginClass;
class TZqProgressDlg;
struct IZqMainForm;
struct IZqLogServer;
struct IZqCoordinateSystemOption;
struct IZqTvCoordinateConvertor;
struct IZqCustomObjectInstance;
struct IZqTerrain;
struct IZqDelaunay;
struct TPoint3S;

// A host object that keeps plug-in data: strings under a plug-in's numeric
// data id and a key, saved and loaded with the project.
struct ZQ_API IZqPersistentObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{9D0C2E71-5B7A-4C3E-8F41-2A6B0E9D7C15}");
  virtual std::string GetPluginData(int dataId, const std::string& key) = 0;  // "" when absent
  virtual void SetPluginData(int dataId, const std::string& key, const std::string& value) = 0;
  virtual void ClearPluginData(int dataId) = 0;
};

struct ZQ_API IZqProjectForRoad : virtual IZqPersistentObject {
  static constexpr TGUID IID = TGUID::Parse("{4F1B7A3C-2E8D-4B6A-9C05-7D3E1F2A8B64}");
  virtual std::string GetName() = 0;
  virtual void SetModified(bool modified) = 0;
  virtual bool GetModified() = 0;
  // How the project lies in the world (ZqPluginCore/ZqCoordinates.h).
  virtual IZqCoordinateSystemOption* GetCoordinateSystemOption() = 0;
  // Custom objects placed in the project's scene (ZqPluginCore/ZqCustomObjects.h):
  // a class or group name, a position, three angles and whether the host
  // keeps the object with the project. The project owns the object until it
  // is deleted; deleting an object the project does not hold does nothing.
  virtual IZqCustomObjectInstance* CreateCustomObjectInstance(const std::string& aClassName,
                                                              const TPoint3S& aPosition,
                                                              const TPoint3S& aAngles,
                                                              bool aKeepWithProject) = 0;
  virtual void DeleteCustomObjectInstance(IZqCustomObjectInstance* aInstance) = 0;
  // The project's terrain grid and its patches (ZqPluginCore/ZqTerrain.h).
  virtual IZqTerrain* GetTerrain() = 0;
  // A new, empty patch; the project owns it.
  virtual IZqDelaunay* NewTerrainPatch() = 0;
  // Triangulates the patches added to since the last call and sets the
  // terrain's heights under them from their surfaces.
  virtual void ApplyTerrainPatches() = 0;
};

constexpr int ZQ_USER_VARIABLE_COUNT = 512;

struct ZQ_API IZqApplicationServices : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{3C35C95C-84A9-4513-9FBD-C0A176CC7037}");

  virtual int GetLanguage() = 0;                       // 1 to 7
  virtual IZqProjectForRoad* GetProject() = 0;         // nullptr when no project is open
  virtual std::string GetProjectFileName() = 0;
  virtual bool GetProjectChanged() = 0;
  virtual void SetProjectChanged(bool changed) = 0;
  virtual IZqMainForm* GetMainForm() = 0;
  // Converts between the scene and the open project's plane and geodetic
  // coordinates (ZqPluginCore/ZqCoordinates.h); a host without one answers
  // nullptr.
  virtual IZqTvCoordinateConvertor* GetCoordinateConvertor() = 0;
  virtual IZqLogServer* GetLogServer() = 0;
  virtual std::string GetDataRootFolder() = 0;
  // The host's progress dialog, under which long work runs on the main
  // thread (Korvan/ZqProgressDlg.h). The host owns it and hands out the
  // same one each time: callers never free it. nullptr when there is none.
  virtual TZqProgressDlg* CreateProgressDialog() = 0;
  virtual void ShowHelp(int topic) = 0;

  // Commands a plug-in offers for the host's waypoints (event 148 brings
  // them); registering a name again replaces its attributes.
  virtual void RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes) = 0;
  virtual void UnregisterWaypointCommand(const std::string& name) = 0;
  virtual std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() = 0;
  // The lane width of the host's roads, metres.
  virtual double GetLaneWidth() = 0;
  // nullptr when the station is not part of a cluster.
  virtual IZqClusterMaster* GetClusterMaster() = 0;
  virtual bool IsPresentationMode() = 0;

  virtual void RegisterPluginObject(TZqPluginClass* object) = 0;
  virtual void UnregisterPluginObject(TZqPluginClass* object) = 0;
  // The registered objects that answer iid, in registration order.
  virtual std::vector<IZqUnknown*> GetObjectsSupporting(const TGUID& iid) = 0;

  virtual void AddEventHandler(TZqEventHandler handler) = 0;
  // Removes every handler of that owner under the event.
  virtual void RemoveEventHandler(PluginEventType event, const void* owner) = 0;
  // Removes every handler of that owner, under any event.
  virtual void RemoveEventHandlers(const void* owner) = 0;
  virtual std::vector<TZqEventHandler> GetEventHandlers(PluginEventType event) = 0;

  // Index 0: high-speed physics; index 1: host traffic generation off.
  virtual bool GetSimulationSwitch(int index) = 0;
  virtual void SetSimulationSwitch(int index, bool on) = 0;

  // Numbers 0 to 511; any other number raises EZqError.
  virtual double GetUserVariable(int number) = 0;
  virtual void SetUserVariable(int number, double value) = 0;
};

// Host globals: ApplicationServices is asked for the interface,
// theApplicationServices holds it.
extern ZQ_API IZqUnknown* ApplicationServices;
extern ZQ_API IZqApplicationServices* theApplicationServices;

// -------------------------------------------------- typed event helpers

template <PluginEventType E>
void HookEvent(IZqApplicationServices* services, const void* owner,
               typename ZqEventTraits<E>::Method method) {
  services->AddEventHandler(TZqEventHandler{E, owner, std::any(std::move(method))});
}

inline void UnhookEvent(IZqApplicationServices* services, PluginEventType event, const void* owner) {
  services->RemoveEventHandler(event, owner);
}

// Every handler the owner hooked, as a plug-in object lets go of the host.
inline void UnhookEvents(IZqApplicationServices* services, const void* owner) {
  services->RemoveEventHandlers(owner);
}

// Raises E for every handler, in order (as a plug-in does for others).
template <PluginEventType E, class... Args>
void RaiseEvent(IZqApplicationServices* services, Args&&... args) {
  for (const TZqEventHandler& h : services->GetEventHandlers(E))
    std::any_cast<const typename ZqEventTraits<E>::Method&>(h.method)(args...);
}

// The registered objects that answer I, already asked for it.
template <class I>
std::vector<I*> ObjectsSupporting(IZqApplicationServices* services) {
  std::vector<I*> result;
  for (IZqUnknown* object : services->GetObjectsSupporting(I::IID))
    if (I* i = Supports<I>(object)) result.push_back(i);
  return result;
}
