/*
 * Holds the cluster mode and an ordered list of uniquely named stations with borrowed car
 * pointers, where number 0 is the master and the list's entries count from 1.
 */
#include "Cluster.h"

#include "ZqCore/ZqStrings.h"

int32_t TZqHostCluster::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqClusterMaster>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

std::string TZqHostCluster::GetStationName(int station) {
  if (station == 0) return "Master";
  if (station < 1 || station > GetStationCount()) return {};
  // Station 1 is p_stations[0]; with two stations, 2 gives the second name and 3 an empty string.
  return p_stations[static_cast<size_t>(station - 1)].name;
}

void TZqHostCluster::SetMode(int mode) {
  if (mode < 0) throw EZqError("A cluster mode cannot be negative");
  p_mode = mode;
  p_modeSet = true;
}

void TZqHostCluster::SetStation(const std::string& name, TZqHostCar* car) {
  if (name.empty() || name == "Master") throw EZqError("A station needs a name other than \"Master\"");
  if (!car) throw EZqError("A station needs a car");
  // Replacing the car in place keeps the name unique and the station's number unchanged.
  for (TStation& s : p_stations)
    if (s.name == name) {
      s.car = car;
      return;
    }
  p_stations.push_back({name, car});
}

void TZqHostCluster::Forget(const TZqHostCar* car) {
  for (TStation& s : p_stations)
    if (s.car == car) s.car = nullptr;
}
