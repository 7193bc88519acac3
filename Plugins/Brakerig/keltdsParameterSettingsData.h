// Which of the unit's inputs replace the driver's, with their limits
// (steering in degrees, brake in metres, accelerator in volts), and the
// auto-connect switch.
#pragma once

#include "keltdsCustomRegistry.h"

// Keeps the switches and limits in memory, while the inherited Load and Save methods do the
// registry access. A setter changes only its field: the change reaches the registry when
// SaveToRegistry runs, and LoadFromRegistry replaces every field, dropping what was not saved. The
// setters check nothing, so a minimum above its maximum is kept as given.
class TkeltdsParameterSettingsData : public TkeltdsCustomRegistry {
 public:
  using TkeltdsCustomRegistry::TkeltdsCustomRegistry;

  std::string GetRepositoryName() const override { return "keltdsParameterSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  // The dynamics model asks for this and the other two input switches at each drive-input call, so
  // a change takes effect without a save.
  bool SteeringEnable() const { return p_SteeringEnable; }
  void SetSteeringEnable(bool aValue) { p_SteeringEnable = aValue; }
  float SteeringMax() const { return p_SteeringMax; }
  void SetSteeringMax(float aValue) { p_SteeringMax = aValue; }
  float SteeringMin() const { return p_SteeringMin; }
  void SetSteeringMin(float aValue) { p_SteeringMin = aValue; }
  bool BrakeEnable() const { return p_BrakeEnable; }
  void SetBrakeEnable(bool aValue) { p_BrakeEnable = aValue; }
  float BrakeMax() const { return p_BrakeMax; }
  void SetBrakeMax(float aValue) { p_BrakeMax = aValue; }
  float BrakeMin() const { return p_BrakeMin; }
  void SetBrakeMin(float aValue) { p_BrakeMin = aValue; }
  bool ACCEnable() const { return p_ACCEnable; }
  void SetACCEnable(bool aValue) { p_ACCEnable = aValue; }
  float ACCMax() const { return p_ACCMax; }
  void SetACCMax(float aValue) { p_ACCMax = aValue; }
  float ACCMin() const { return p_ACCMin; }
  void SetACCMin(float aValue) { p_ACCMin = aValue; }
  bool AutoConnect() const { return p_AutoConnect; }
  void SetAutoConnect(bool aValue) { p_AutoConnect = aValue; }
  // Kept with the group; nothing in the link uses it.
  bool GameControllerEnable() const { return p_GameControllerEnable; }
  void SetGameControllerEnable(bool aValue) { p_GameControllerEnable = aValue; }

 private:
  // Passes 0 as the default, so an absent, unreadable or too large value looks the same as a
  // stored 0.
  float LoadFloat(const std::string& aName) const;

  // These initial values equal the defaults used when loading, so a new object matches one loaded
  // from an empty registry.
  bool p_SteeringEnable = false;
  float p_SteeringMax = 0;
  float p_SteeringMin = 0;
  bool p_BrakeEnable = false;
  float p_BrakeMax = 0;
  float p_BrakeMin = 0;
  bool p_ACCEnable = false;
  float p_ACCMax = 0;
  float p_ACCMin = 0;
  bool p_AutoConnect = false;
  bool p_GameControllerEnable = false;
};
