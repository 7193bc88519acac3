// Settings of the analog I/O unit that reads the accelerator pedal: its
// device name, the pedal's input channel (0 to 7), and when the unit and
// its log run.
#pragma once

#include "keltdsCustomRegistry.h"

// The setters change only the object in memory: a change is stored by SaveToRegistry, and
// LoadFromRegistry overwrites whatever was not saved.
class TkeltdsAnalogUnitSettingsData : public TkeltdsCustomRegistry {
 public:
  using TkeltdsCustomRegistry::TkeltdsCustomRegistry;

  std::string GetRepositoryName() const override { return "keltdsAnalogUnitSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  const std::string& DeviceName() const { return p_AnalogUnitDeviceName; }
  void SetDeviceName(const std::string& aValue) { p_AnalogUnitDeviceName = aValue; }
  int32_t DevicePort() const { return p_AnalogUnitDevicePort; }
  // Any number is kept as given, here and when loading, so holding to the channel range is up to
  // the callers.
  void SetDevicePort(int32_t aValue) { p_AnalogUnitDevicePort = aValue; }
  bool ConnectEnable() const { return p_AnalogUnitConnectEnable; }
  void SetConnectEnable(bool aValue) { p_AnalogUnitConnectEnable = aValue; }
  bool ConnectOnlyOnDriving() const { return p_AnalogUnitConnectOnlyOnDriving; }
  void SetConnectOnlyOnDriving(bool aValue) { p_AnalogUnitConnectOnlyOnDriving = aValue; }
  bool LogEnable() const { return p_AnalogUnitLogEnable; }
  void SetLogEnable(bool aValue) { p_AnalogUnitLogEnable = aValue; }
  bool LogOnlyOnDriving() const { return p_AnalogUnitLogOnlyOnDriving; }
  void SetLogOnlyOnDriving(bool aValue) { p_AnalogUnitLogOnlyOnDriving = aValue; }

 private:
  // These initial values equal the defaults in LoadFromRegistry, so an object that was not loaded
  // yet has the same settings as one loaded without stored values. Change both together.
  std::string p_AnalogUnitDeviceName;
  int32_t p_AnalogUnitDevicePort = 0;
  bool p_AnalogUnitConnectEnable = false;
  bool p_AnalogUnitConnectOnlyOnDriving = false;
  bool p_AnalogUnitLogEnable = false;
  bool p_AnalogUnitLogOnlyOnDriving = false;
};
