// A module apart from the rig plug-in, as Rewindor is: it finds the rig's
// interface through the host-held global by its IID and calls methods 1 to
// 8, 20 and 24 in slot order.
#include <cstdio>

#include "ZqPluginCore/ZqHelmdeck.h"

extern "C" __attribute__((visibility("default"))) int ReadHelmdeckSlots(char* text, int size) {
  IZqHelmdeck* rig = nullptr;
  if (!theHelmdeck || theHelmdeck->QueryInterface(IZqHelmdeck::IID, reinterpret_cast<void**>(&rig)) != S_OK || !rig)
    return 1;
  const bool belt = rig->GetSeatBeltFasten();
  const float wheel = rig->GetWheelAngleHardwareValue();
  const float throttle = rig->GetThrottleHardwareValue();
  const float brake = rig->GetBrakeHardwareValue();
  const int lights = rig->GetLightStatus();
  const int gear = rig->GetCurrentAutoGearBoxStatus();
  const bool handBrake = rig->GetHandBrake();
  const int key = rig->GetKeyStatus();
  const bool simulator = rig->IsCurrentTypeDriveSimulator();
  int wipers = -1;
  const bool hasWipers = rig->GetWipersStatus(wipers);
  std::snprintf(text, static_cast<size_t>(size),
                "belt %d, wheel %.3f, throttle %.3f, brake %.3f, lights %d, gear %d, hand brake %d, key %d, "
                "simulator %d, wipers %d %d",
                belt, static_cast<double>(wheel), static_cast<double>(throttle), static_cast<double>(brake), lights,
                gear, handBrake, key, simulator, hasWipers, wipers);
  return 0;
}
