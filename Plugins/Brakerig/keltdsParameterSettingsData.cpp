/*
 * Moves the settings between the fields and registry values by name. Loading and saving must use
 * the same names, or a saved value is not found at the next load.
 */
#include "keltdsParameterSettingsData.h"

#include <cmath>
#include <limits>

// A number beyond the float range does not read as a float limit.
float TkeltdsParameterSettingsData::LoadFloat(const std::string& aName) const {
  double value = LoadDouble(aName, 0);
  // Converting such a double to float would be undefined; 1e39 gives 0, while an infinity or NaN
  // passes on to the cast.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(value);
}

void TkeltdsParameterSettingsData::LoadFromRegistry() {
  // Absent values read as false or 0, so an empty registry loads with every switch off.
  p_SteeringEnable = LoadBoolean("SteeringEnable", false);
  p_SteeringMax = LoadFloat("SteeringMax");
  p_SteeringMin = LoadFloat("SteeringMin");
  p_BrakeEnable = LoadBoolean("BrakeEnable", false);
  p_BrakeMax = LoadFloat("BrakeMax");
  p_BrakeMin = LoadFloat("BrakeMin");
  p_ACCEnable = LoadBoolean("ACCEnable", false);
  p_ACCMax = LoadFloat("ACCMax");
  p_ACCMin = LoadFloat("ACCMin");
  p_AutoConnect = LoadBoolean("AutoConnect", false);
  p_GameControllerEnable = LoadBoolean("GameControllerEnable", false);
}

void TkeltdsParameterSettingsData::SaveToRegistry() {
  SaveBoolean("SteeringEnable", p_SteeringEnable);
  // The float is widened here and narrowed again in LoadFloat; 15 digits exceed the 9 a float
  // needs to come back unchanged.
  SaveDouble("SteeringMax", p_SteeringMax);
  SaveDouble("SteeringMin", p_SteeringMin);
  SaveBoolean("BrakeEnable", p_BrakeEnable);
  SaveDouble("BrakeMax", p_BrakeMax);
  SaveDouble("BrakeMin", p_BrakeMin);
  SaveBoolean("ACCEnable", p_ACCEnable);
  SaveDouble("ACCMax", p_ACCMax);
  SaveDouble("ACCMin", p_ACCMin);
  SaveBoolean("AutoConnect", p_AutoConnect);
  SaveBoolean("GameControllerEnable", p_GameControllerEnable);
}
