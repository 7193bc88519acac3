// Host services of the driving simulation: waypoint commands, the lane
// width, the cluster of stations. The host's application services object
// answers IZqSimulationServices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqObject.h"

// A command a plug-in offers for the host's waypoints, as the host's
// waypoint-command attribute record describes it.
struct ZQ_API TZqWaypointCommandAttributes {
  std::string Name;
  uint8_t Flag = 0;  // the record's one flag byte; the meaning is the host's
};

// One command of a waypoint that an object reached (event 148).
struct ZQ_API TZqWaypointCommandEntry {
  std::string Command;
  IZqObject* Object = nullptr;  // the object that reached the waypoint
};

// The host's cluster of stations.
struct ZQ_API IZqClusterMaster : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{C41D7A93-2F6E-4B08-8D5A-6E9B1F3C27A5}");
  // 2: the stations drive together (multi-user mode).
  virtual int GetMode() = 0;
};

struct ZQ_API IZqSimulationServices : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5F0B92E4-8C1A-4D73-B6E5-3A7D0C4F81B9}");
  // Registering a name again replaces its attributes.
  virtual void RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes) = 0;
  virtual void UnregisterWaypointCommand(const std::string& name) = 0;
  virtual std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() = 0;
  // The lane width of the host's roads, metres.
  virtual double GetLaneWidth() = 0;
  // nullptr when the station is not part of a cluster.
  virtual IZqClusterMaster* GetClusterMaster() = 0;
};
