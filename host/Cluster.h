// The host's cluster of stations: a mode and named stations, each with the
// car its user drives. It answers GetClusterMaster once a mode was set; it
// is not kept with the project.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginCore/ZqSimulation.h"

class TZqHostCar;

class TZqHostCluster final : public IZqClusterMaster {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  int GetMode() override { return p_mode; }
  int GetStationCount() override { return static_cast<int>(p_stations.size()); }
  std::string GetStationName(int station) override;

  struct TStation {
    std::string name;
    TZqHostCar* car;
  };
  bool ModeSet() const { return p_modeSet; }
  // A negative mode raises EZqError.
  void SetMode(int mode);
  // A station of that name gets the car anew; an empty name or "Master",
  // or no car, raises EZqError.
  void SetStation(const std::string& name, TZqHostCar* car);
  const std::vector<TStation>& Stations() const { return p_stations; }
  // A car that left the world leaves its station without a vehicle.
  void Forget(const TZqHostCar* car);

 private:
  int p_mode = 0;
  bool p_modeSet = false;
  std::vector<TStation> p_stations;
};
