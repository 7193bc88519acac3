// The host user variable (0 to 511) into which each of the twenty mirrored
// values is written, and the switch that turns the mirroring on.
#pragma once

#include <array>

#include "keltdsCustomRegistry.h"

// The twenty mirrored values, in the order of their registry values.
enum class TkeltdsUserVariable {
  strgAng, strgAngVel, strgCarTrq, strgCmdTrq, strgAmpTrq, strgSnsTrq, strgAngAcc,
  brkStrk, brkStrkVel, brkCarFce, brkCmdFce, brkAmpFce, brkSnsFce, brkStrkAcc,
  voltInput, averageVoltInput, TerravoxACC, TerravoxBrake, TerravoxSteering, SteeringDeg
};
constexpr int KELTDS_USER_VARIABLE_COUNT = 20;

// The registry value name of each ("strgAng" ... "SteeringDeg").
extern const std::array<const char*, KELTDS_USER_VARIABLE_COUNT> KELTDS_USER_VARIABLE_NAMES;

class TkeltdsUserVariableSettingsData : public TkeltdsCustomRegistry {
 public:
  explicit TkeltdsUserVariableSettingsData(std::string aKey = keltdsRegistryKey());

  std::string GetRepositoryName() const override { return "keltdsUserVariableSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  // The user-variable number of a value (strgAngNumber ... SteeringDegNumber);
  // by default its place in the list, 0 to 19.
  int32_t Number(TkeltdsUserVariable aValue) const;
  void SetNumber(TkeltdsUserVariable aValue, int32_t aNumber);
  bool UserVariableEnable() const { return p_UserVariableEnable; }
  void SetUserVariableEnable(bool aValue) { p_UserVariableEnable = aValue; }

 private:
  std::array<int32_t, KELTDS_USER_VARIABLE_COUNT> p_Numbers;
  bool p_UserVariableEnable = false;
};
