/*
 * Keeps, for each mirrored value, the number of the host user variable it goes to. One index links
 * the enumerator, the registry name and the stored number.
 */
#include "keltdsUserVariableSettingsData.h"

// The order must follow TkeltdsUserVariable: voltInput is enumerator 14 and its name stands at
// index 14. A swapped pair would load each other's numbers.
const std::array<const char*, KELTDS_USER_VARIABLE_COUNT> KELTDS_USER_VARIABLE_NAMES{
    "strgAng",   "strgAngVel", "strgCarTrq", "strgCmdTrq",       "strgAmpTrq",
    "strgSnsTrq", "strgAngAcc", "brkStrk",    "brkStrkVel",       "brkCarFce",
    "brkCmdFce", "brkAmpFce",  "brkSnsFce",  "brkStrkAcc",       "voltInput",
    "averageVoltInput", "TerravoxACC", "TerravoxBrake", "TerravoxSteering", "SteeringDeg"};

TkeltdsUserVariableSettingsData::TkeltdsUserVariableSettingsData(std::string aKey)
    : TkeltdsCustomRegistry(std::move(aKey)) {
  // p_Numbers has no initializer of its own, so without this loop Number would read indeterminate
  // values before the first load.
  for (int i = 0; i < KELTDS_USER_VARIABLE_COUNT; ++i) p_Numbers[static_cast<size_t>(i)] = i;
}

int32_t TkeltdsUserVariableSettingsData::Number(TkeltdsUserVariable aValue) const {
  return p_Numbers[static_cast<size_t>(aValue)];
}

void TkeltdsUserVariableSettingsData::SetNumber(TkeltdsUserVariable aValue, int32_t aNumber) {
  p_Numbers[static_cast<size_t>(aValue)] = aNumber;
}

void TkeltdsUserVariableSettingsData::LoadFromRegistry() {
  for (int i = 0; i < KELTDS_USER_VARIABLE_COUNT; ++i)
    p_Numbers[static_cast<size_t>(i)] = LoadInteger(KELTDS_USER_VARIABLE_NAMES[static_cast<size_t>(i)], i);
  p_UserVariableEnable = LoadBoolean("UserVariableEnable", false);
}

void TkeltdsUserVariableSettingsData::SaveToRegistry() {
  for (size_t i = 0; i < p_Numbers.size(); ++i) SaveInteger(KELTDS_USER_VARIABLE_NAMES[i], p_Numbers[i]);
  SaveBoolean("UserVariableEnable", p_UserVariableEnable);
}
