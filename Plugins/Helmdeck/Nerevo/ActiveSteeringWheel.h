// The active (force-feedback) steering wheels of the Nerevo boxes, each
// driven by its vendor library, behind one interface; the facade picks the
// library from the box kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "HelmdeckUtils.h"
#include "ZqPluginCore/ZqBase.h"

// A vibration effect; switch 1 turns it on.
struct VibrationEffect {
  float amplitude = 0;
  float frequency = 0;
  int32_t switch_ = 0;
};

enum TSteeringWheelType { _ASWS, _TRW };

// Status codes are the TRW library's: 3 running with active torque, 7 ready
// for torque, 6 releasing, 0 no status.
class ISteeringWheelClass {
 public:
  virtual ~ISteeringWheelClass() = default;
  virtual void LoadDlls() = 0;
  virtual void UnloadDlls() = 0;
  virtual bool InitialiseHardware() = 0;
  virtual void ReleaseHardware() = 0;
  virtual float GetAngle() = 0;
  virtual float GetTorque() = 0;
  virtual int32_t GetStatus() = 0;
  virtual void SetSpeed(float value) = 0;
  virtual void SetEffect(const VibrationEffect& value) = 0;
  virtual void SetDirectTorque(bool value) = 0;
  virtual void SetTorqueValue(float value) = 0;
  virtual bool NeedAutoCalibration() = 0;
  virtual void SetCalibration() = 0;
  virtual TObject* GetSelf() = 0;
};

// How long the NEREVO_ASWS binding waits for its library.
struct TASWSWaitLimits {
  double readySeconds = 1000;  // activation: status 7
  int torqueAttempts = 1000;   // activation: status 3, 10 ms apart
  int unloadPolls = 500;       // unloading: the library's own status, 10 ms apart
  int unloadPauseMs = 400;     // after the thread stop, before unloading
};

// A binding going away leaves its library loaded: only UnloadDlls unloads
// it, once the library's thread has stopped.
class ActiveSteeringWheel_NEREVO_ASWS_Class : public TObject, public ISteeringWheelClass {
 public:
  static constexpr const char* DLL_NAME = "NEREVO_ASWS.dll";
  ActiveSteeringWheel_NEREVO_ASWS_Class();

  void LoadDlls() override;
  void UnloadDlls() override;
  bool InitialiseHardware() override;
  void ReleaseHardware() override;
  float GetAngle() override;
  float GetTorque() override;
  int32_t GetStatus() override;
  void SetSpeed(float value) override;
  void SetEffect(const VibrationEffect& value) override;
  void SetDirectTorque(bool value) override;
  void SetTorqueValue(float value) override;
  bool NeedAutoCalibration() override { return false; }
  void SetCalibration() override;
  TObject* GetSelf() override { return this; }

  // Waits until the wheel is ready, then asks for active torque until it
  // runs with it (status 3). False when a wait ran out (logged).
  bool SetActive();
  void SetPassive();

  void SetWaitLimits(const TASWSWaitLimits& limits) { p_limits = limits; }
  bool IsLoaded() const { return libraryHandle != nullptr; }
  // Every export was found.
  bool HasAllExports() const;

 private:
  void* libraryHandle = nullptr;
  int64_t frequency;  // counter ticks per second
  int32_t (*expASWS_GetStatus)() = nullptr;
  float (*expASWS_GetSteerAngle)() = nullptr;
  float (*expASWS_GetSteerTorque)() = nullptr;
  float (*expASWS_GetSteerVelocity)() = nullptr;
  void (*expASWS_SetActiveTorque)(int32_t) = nullptr;
  void (*expASWS_SetCalibration)() = nullptr;
  void (*expASWS_SetDirectTorque)(int32_t) = nullptr;
  void (*expASWS_SetEffectOnOff)(float, float, int32_t) = nullptr;
  void (*expASWS_SetTorqueValue)(float) = nullptr;
  void (*expASWS_SetVehSpeed)(float) = nullptr;
  void (*expASWS_Thread_Start)(int32_t) = nullptr;
  void (*expASWS_Thread_Stop)() = nullptr;
  TASWSWaitLimits p_limits;

  void ClearEntryPoints();
};

class ActiveSteeringWheel_TRW_DLL_Class : public TObject, public ISteeringWheelClass {
 public:
  static constexpr const char* DLL_NAME = "TRW_DLL.dll";

  void LoadDlls() override;
  void UnloadDlls() override;
  bool InitialiseHardware() override;
  void ReleaseHardware() override;
  float GetAngle() override;
  float GetTorque() override;
  int32_t GetStatus() override;
  void SetSpeed(float value) override;
  void SetEffect(const VibrationEffect& value) override;
  void SetDirectTorque(bool value) override;
  void SetTorqueValue(float value) override;
  bool NeedAutoCalibration() override { return true; }
  void SetCalibration() override {}
  TObject* GetSelf() override { return this; }

  bool IsLoaded() const { return libraryHandle != nullptr; }
  bool HasAllExports() const;

 private:
  void* libraryHandle = nullptr;
  int32_t (*fnGetTRW_Status)() = nullptr;
  float (*fnGetTRW_SteerAngle)() = nullptr;
  float (*fnGetTRW_SteerTorque)() = nullptr;
  void (*fnSetVehicle_Speed)(float) = nullptr;
  int32_t (*fnSet_TRWThead_Start)() = nullptr;
  void (*fnSet_TRWThead_Stop)() = nullptr;
  void (*fnSet_EffectOnOff)(float, float, int32_t) = nullptr;
  void (*fnSet_DirectTorque)(int32_t) = nullptr;
  void (*fnSet_TorqueValue)(float) = nullptr;

  void ClearEntryPoints();
};

// Passes every call to the binding of the box kind; after ReleaseHardware
// it has none (a new start needs a new facade).
class ActiveSteeringWheelClass : public TObject, public ISteeringWheelClass {
 public:
  explicit ActiveSteeringWheelClass(KivraType currentKivraType);
  ~ActiveSteeringWheelClass() override;

  void LoadDlls() override;
  void UnloadDlls() override;
  bool InitialiseHardware() override;
  void ReleaseHardware() override;
  float GetAngle() override;
  float GetTorque() override;
  int32_t GetStatus() override;
  void SetSpeed(float value) override;
  void SetEffect(const VibrationEffect& value) override;
  void SetDirectTorque(bool value) override;
  void SetTorqueValue(float value) override;
  bool NeedAutoCalibration() override;
  void SetCalibration() override;
  TObject* GetSelf() override { return this; }

  void SetActive();
  void SetPassive();
  TSteeringWheelType GetSteeringWheelType() const;
  // The binding in use, none after ReleaseHardware.
  ISteeringWheelClass* GetBinding() const { return p_steeringWheel.get(); }

 private:
  std::shared_ptr<ISteeringWheelClass> p_steeringWheel;
};
