// The driving-simulator interface a rig plug-in publishes in the host-held
// global theHelmdeck. The host calls ManageDriver every step of a drive and
// StopDriving when a drive ends.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

// The values a rig's controls produce, as the host's driver takes them.
enum NerevoSimKeyStateType : int32_t { nerevo_KEY_OFF = 0, nerevo_KEY_ACC = 1, nerevo_KEY_ON = 2, nerevo_KEY_START = 3 };
// Bits of NerevoSimLightStatusSet.
enum NerevoSimLightStatus : uint8_t {
  nerevo_LIGHT_PANEL = 0,
  nerevo_LIGHT_LOW_BEAM = 1,
  nerevo_LIGHT_HIGH_BEAM = 2,
  nerevo_LIGHT_RIGHT_WINKER = 3,
  nerevo_LIGHT_LEFT_WINKER = 4
};
using NerevoSimLightStatusSet = uint8_t;
constexpr NerevoSimLightStatusSet LightBit(NerevoSimLightStatus light) {
  return static_cast<NerevoSimLightStatusSet>(1u << light);
}
enum WiperStatusType : uint8_t { wiper_OFF = 0, wiper_LO = 1, wiper_HI = 2 };
enum NerevoSimAutoGearBoxStatus : int32_t {
  nerevo_GEAR_P = 2,
  nerevo_GEAR_R = 4,
  nerevo_GEAR_N = 8,
  nerevo_GEAR_D = 16,
  nerevo_GEAR_2 = 32,
  nerevo_GEAR_L = 64
};
// 0 none, 1 to 5, 6 neutral, 7 reverse.
enum NerevoSimManualGear : int32_t { nerevo_MANUAL_NONE = 0, nerevo_MANUAL_N = 6, nerevo_MANUAL_R = 7 };
enum TTransmissionType : int32_t { ttAutomatic = 0, ttManual = 2 };

struct IZqMainDriver;
class TZqOpenGL;

struct ZQ_API IZqHelmdeck : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{52FF42C9-948F-41E2-9A79-1FECE854708A}");
  virtual bool GetSeatBeltFasten() = 0;
  virtual float GetWheelAngleHardwareValue() = 0;
  virtual float GetThrottleHardwareValue() = 0;
  virtual float GetBrakeHardwareValue() = 0;
  virtual uint8_t GetLightStatus() = 0;  // NerevoSimLightStatusSet bits
  virtual int GetCurrentAutoGearBoxStatus() = 0;
  virtual bool GetHandBrake() = 0;
  virtual int GetKeyStatus() = 0;
  virtual void SetDirectTorqueControl(bool on) = 0;
  virtual void SetHardwareSteeringWheelAngle(float angle, float maxTorque) = 0;
  virtual void OverrideAppliedSteering(float value) = 0;
  virtual void StopAppliedSteeringOverride() = 0;
  virtual float GetAppliedSteeringValue() = 0;
  virtual void OverrideAppliedThrottle(float value) = 0;
  virtual float GetAppliedThrottleValue() = 0;
  virtual void StopAppliedThrottleOverride() = 0;
  virtual void OverrideAppliedBrake(float value) = 0;
  virtual float GetAppliedBrakeValue() = 0;
  virtual void StopAppliedBrakeOverride() = 0;
  virtual bool IsCurrentTypeDriveSimulator() = 0;
  virtual int GetCurrentTransmissionType() = 0;
  virtual void OnEffect(IZqMainDriver* driver, uint8_t effects, bool start) = 0;
  virtual void ManageLights(TZqOpenGL* view) = 0;
  virtual bool GetWipersStatus(int& status) = 0;
  virtual void ManageDriver(IZqMainDriver* driver) = 0;
  virtual void StopDriving(bool flag) = 0;
  virtual void SetCarSimIMPAuxParam(int index, int32_t value) = 0;
  virtual int32_t GetCarSimIMPAuxParam(int index) = 0;
};

// Set by the rig plug-in at load, cleared at unload; read at each use.
extern ZQ_API IZqHelmdeck* theHelmdeck;
