// What the host's services say of the driving simulation: waypoint commands
// and the cluster of stations.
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
  // The stations besides the master.
  virtual int GetStationCount() = 0;
  // Station c's name, from 1; 0 is "Master", "" out of range.
  virtual std::string GetStationName(int station) = 0;
};
