/*
 * Reads and writes the analog unit's settings as named values. Each name must be the same in both
 * methods, or a saved setting would not be found again.
 */
#include "keltdsAnalogUnitSettingsData.h"

// A number or flag whose stored text cannot be read gets the same default as a missing one.
void TkeltdsAnalogUnitSettingsData::LoadFromRegistry() {
  p_AnalogUnitDeviceName = LoadString("DeviceName", "");
  p_AnalogUnitDevicePort = LoadInteger("DevicePort", 0);
  p_AnalogUnitConnectEnable = LoadBoolean("ConnectEnable", false);
  p_AnalogUnitConnectOnlyOnDriving = LoadBoolean("ConnectOnlyOnDriving", false);
  p_AnalogUnitLogEnable = LoadBoolean("LogEnable", false);
  p_AnalogUnitLogOnlyOnDriving = LoadBoolean("LogOnlyOnDriving", false);
}

void TkeltdsAnalogUnitSettingsData::SaveToRegistry() {
  SaveString("DeviceName", p_AnalogUnitDeviceName);
  SaveInteger("DevicePort", p_AnalogUnitDevicePort);
  SaveBoolean("ConnectEnable", p_AnalogUnitConnectEnable);
  SaveBoolean("ConnectOnlyOnDriving", p_AnalogUnitConnectOnlyOnDriving);
  SaveBoolean("LogEnable", p_AnalogUnitLogEnable);
  SaveBoolean("LogOnlyOnDriving", p_AnalogUnitLogOnlyOnDriving);
}
