// A rig plug-in's side of the host, for the tests of what the host asks
// of the rig and when.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqHelmdeck.h"

// A rig plug-in's interface, noting what the host asks of it.
class TFakeHelmdeck : public IZqHelmdeck {
 public:
  // Only the two interfaces named here are answered, both with this object; a query for anything
  // else fails with E_NOINTERFACE.
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqUnknown, IZqHelmdeck>(this, iid, out)) return S_OK;
    return E_NOINTERFACE;
  }
  // Counting is switched off: releasing never frees the rig, so the test that made it decides its
  // lifetime and must outlast the host's use of it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  // The readings from here on are constants, so nothing a test sets can change what the controls
  // report. What can be varied is the driver's throttle and the light callback.
  bool GetSeatBeltFasten() override { return false; }
  float GetWheelAngleHardwareValue() override { return 0; }
  float GetThrottleHardwareValue() override { return 0; }
  float GetBrakeHardwareValue() override { return 0; }
  uint8_t GetLightStatus() override { return 0; }
  int GetCurrentAutoGearBoxStatus() override { return 16; }
  bool GetHandBrake() override { return false; }
  int GetKeyStatus() override { return 0; }
  void SetDirectTorqueControl(bool) override {}
  void SetHardwareSteeringWheelAngle(float, float) override {}
  void OverrideAppliedSteering(float) override {}
  void StopAppliedSteeringOverride() override {}
  float GetAppliedSteeringValue() override { return 0; }
  void OverrideAppliedThrottle(float) override {}
  float GetAppliedThrottleValue() override { return 0; }
  void StopAppliedThrottleOverride() override {}
  void OverrideAppliedBrake(float) override {}
  float GetAppliedBrakeValue() override { return 0; }
  void StopAppliedBrakeOverride() override {}
  bool IsCurrentTypeDriveSimulator() override { return true; }
  int GetCurrentTransmissionType() override { return 0; }
  void OnEffect(IZqMainDriver*, uint8_t, bool) override {}
  void ManageLights(TZqOpenGL* view) override {
    // The view is stored first, so a callback that looks at lit sees the current call included.
    lit.push_back(view);
    if (onLights) onLights(view);
  }
  // Reports no wiper state and leaves the caller's variable untouched.
  bool GetWipersStatus(int&) override { return false; }
  void ManageDriver(IZqMainDriver* driver) override {
    // The call is noted before the throttle is handed over, so it stays on record even if
    // SetThrottle throws. The driver must not be null.
    calls.push_back("ManageDriver");
    driver->SetThrottle(throttle);
  }
  // The flag becomes part of the text, so "StopDriving true" and "StopDriving false" can be told
  // apart.
  void StopDriving(bool flag) override { calls.push_back(std::string("StopDriving ") + (flag ? "true" : "false")); }
  void SetCarSimIMPAuxParam(int, int32_t) override {}
  int32_t GetCarSimIMPAuxParam(int) override { return -1; }

  std::vector<std::string> calls;
  // Goes to the driver in ManageDriver. It is separate from the hardware throttle reading, which
  // stays 0.
  double throttle = 0;
  std::vector<TZqOpenGL*> lit;  // the views ManageLights was given
  std::function<void(TZqOpenGL*)> onLights;
};
