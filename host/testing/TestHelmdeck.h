// A driving-simulator rig for tests to publish in theHelmdeck: its controls
// answer the values set here, and it notes what the host asks of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqHelmdeck.h"
#include "ZqPluginCore/ZqCars.h"

class TZqTestHelmdeck : public IZqHelmdeck {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    // Both interfaces are answered with this same object; any other id gets E_NOINTERFACE.
    if (AnswerInterface<IZqUnknown, IZqHelmdeck>(this, iid, out)) return S_OK;
    return E_NOINTERFACE;
  }
  // The count is fixed at 1 and releasing never deletes the rig, so the test owns it and must keep
  // it alive for as long as the host can reach it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  bool GetSeatBeltFasten() override { return seatBelt; }
  float GetWheelAngleHardwareValue() override { return wheel; }
  float GetThrottleHardwareValue() override { return throttle; }
  float GetBrakeHardwareValue() override { return brake; }
  uint8_t GetLightStatus() override { return lights; }
  int GetCurrentAutoGearBoxStatus() override { return autoGear; }
  bool GetHandBrake() override { return handBrake; }
  int GetKeyStatus() override { return key; }
  void SetDirectTorqueControl(bool) override {}
  void SetHardwareSteeringWheelAngle(float, float) override {}
  // The override calls are neither noted nor applied: after OverrideAppliedSteering(0.3) the
  // applied value is still whatever the test put in appliedSteering.
  void OverrideAppliedSteering(float) override {}
  void StopAppliedSteeringOverride() override {}
  float GetAppliedSteeringValue() override { return appliedSteering; }
  void OverrideAppliedThrottle(float) override {}
  float GetAppliedThrottleValue() override { return appliedThrottle; }
  void StopAppliedThrottleOverride() override {}
  void OverrideAppliedBrake(float) override {}
  float GetAppliedBrakeValue() override { return appliedBrake; }
  void StopAppliedBrakeOverride() override {}
  bool IsCurrentTypeDriveSimulator() override { return simulator; }
  int GetCurrentTransmissionType() override { return 0; }
  void OnEffect(IZqMainDriver*, uint8_t, bool) override {}
  void ManageLights(TZqOpenGL* view) override {
    // Noted before the callback runs, so onLights already finds this view at the end of lit.
    lit.push_back(view);
    if (onLights) onLights(view);
  }
  bool GetWipersStatus(int& status) override {
    // Any negative value means no report, and status is then left as the caller had it; 0 and
    // above are passed on unchanged.
    if (wipers < 0) return false;
    status = wipers;
    return true;
  }
  void ManageDriver(IZqMainDriver* driver) override {
    // Noted before the driver is touched. The driver must not be null, as it is used unchecked.
    calls.push_back("ManageDriver");
    driver->SetThrottle(driverThrottle);
  }
  // Shares one list with ManageDriver, so a test can check their order, for example "ManageDriver"
  // followed by "StopDriving true".
  void StopDriving(bool flag) override { calls.push_back(std::string("StopDriving ") + (flag ? "true" : "false")); }
  void SetCarSimIMPAuxParam(int, int32_t) override {}
  int32_t GetCarSimIMPAuxParam(int) override { return -1; }

  // What the rig's controls give.
  bool simulator = true;
  bool seatBelt = false;
  // The throttle here, appliedThrottle and driverThrottle are independent: setting one does not
  // move the others.
  float wheel = 0, throttle = 0, brake = 0;
  float appliedSteering = 0, appliedThrottle = 0, appliedBrake = 0;
  uint8_t lights = 0;  // NerevoSimLightStatusSet bits
  int autoGear = 16;
  bool handBrake = false;
  int key = 0;
  int wipers = -1;  // none reported
  // The throttle ManageDriver hands the driver.
  double driverThrottle = 0;

  // Holds ManageDriver and StopDriving only; light calls go to lit.
  std::vector<std::string> calls;
  std::vector<TZqOpenGL*> lit;  // the views ManageLights was given
  std::function<void(TZqOpenGL*)> onLights;
};
