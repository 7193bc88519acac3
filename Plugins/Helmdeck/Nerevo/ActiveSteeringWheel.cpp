/*
 * Drives a steering wheel through a device library loaded at run time. The facade chooses one of
 * two bindings from the KivraType and forwards its calls to it. A binding's LoadDlls fills its
 * function pointers, and each method tests its pointer first, so a missing library or export gives
 * zeros or no action instead of a crash. The working order is LoadDlls, InitialiseHardware, use,
 * then ReleaseHardware. The facade drops its binding on release, after which its calls do nothing
 * or return neutral values. Both bindings report status to callers as plain numbers, which one of
 * them translates from its library's codes.
 */
#include "ActiveSteeringWheel.h"

#include <chrono>
#include <thread>

#include "Windows/ZqDeviceLibrary.h"
#include "Vcl/Thread.h"

namespace {

// Release waits out status 6, checking every 50 ms, at most 1000 times.
void WaitWhileReleasing(ISteeringWheelClass& wheel) {
  // The longest wait is 1000 x 50 ms, about 50 seconds, and it blocks the calling thread. Without
  // a status export GetStatus gives 0 and the loop ends at once.
  for (int i = 0; i < 1000 && wheel.GetStatus() == 6; ++i) SleepMs(50);
}

}  // namespace

// ------------------------------------------------------------ NEREVO_ASWS

ActiveSteeringWheel_NEREVO_ASWS_Class::ActiveSteeringWheel_NEREVO_ASWS_Class()
    : frequency(PerformanceFrequency()) {}

void ActiveSteeringWheel_NEREVO_ASWS_Class::LoadDlls() {
  // A second call reuses the loaded library and only looks the exports up again. A failed load
  // returns quietly, so check HasAllExports afterwards.
  if (!libraryHandle) libraryHandle = LoadDeviceLibrary(DLL_NAME);
  if (!libraryHandle) return;
  GetDeviceProc(libraryHandle, "expASWS_GetStatus", expASWS_GetStatus);
  GetDeviceProc(libraryHandle, "expASWS_GetSteerAngle", expASWS_GetSteerAngle);
  GetDeviceProc(libraryHandle, "expASWS_GetSteerTorque", expASWS_GetSteerTorque);
  GetDeviceProc(libraryHandle, "expASWS_GetSteerVelocity", expASWS_GetSteerVelocity);
  GetDeviceProc(libraryHandle, "expASWS_SetActiveTorque", expASWS_SetActiveTorque);
  GetDeviceProc(libraryHandle, "expASWS_SetCalibration", expASWS_SetCalibration);
  GetDeviceProc(libraryHandle, "expASWS_SetDirectTorque", expASWS_SetDirectTorque);
  GetDeviceProc(libraryHandle, "expASWS_SetEffectOnOff", expASWS_SetEffectOnOff);
  GetDeviceProc(libraryHandle, "expASWS_SetTorqueValue", expASWS_SetTorqueValue);
  GetDeviceProc(libraryHandle, "expASWS_SetVehSpeed", expASWS_SetVehSpeed);
  GetDeviceProc(libraryHandle, "expASWS_Thread_Start", expASWS_Thread_Start);
  GetDeviceProc(libraryHandle, "expASWS_Thread_Stop", expASWS_Thread_Stop);
}

// True only with the complete set. The methods do not depend on it, since each guards its own
// pointer.
bool ActiveSteeringWheel_NEREVO_ASWS_Class::HasAllExports() const {
  return expASWS_GetStatus && expASWS_GetSteerAngle && expASWS_GetSteerTorque &&
         expASWS_GetSteerVelocity && expASWS_SetActiveTorque && expASWS_SetCalibration &&
         expASWS_SetDirectTorque && expASWS_SetEffectOnOff && expASWS_SetTorqueValue &&
         expASWS_SetVehSpeed && expASWS_Thread_Start && expASWS_Thread_Stop;
}

// Once the library is freed these addresses lead nowhere; null makes the guarded methods fall back
// to their neutral answers.
void ActiveSteeringWheel_NEREVO_ASWS_Class::ClearEntryPoints() {
  expASWS_GetStatus = nullptr;
  expASWS_GetSteerAngle = expASWS_GetSteerTorque = expASWS_GetSteerVelocity = nullptr;
  expASWS_SetActiveTorque = expASWS_SetDirectTorque = nullptr;
  expASWS_SetCalibration = expASWS_Thread_Stop = nullptr;
  expASWS_SetEffectOnOff = nullptr;
  expASWS_SetTorqueValue = expASWS_SetVehSpeed = nullptr;
  expASWS_Thread_Start = nullptr;
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::UnloadDlls() {
  if (!libraryHandle) {
    ClearEntryPoints();
    return;
  }
  // The library's own codes: 3 running, 0 stopped, -1 not started. A
  // library that never gets there is unloaded all the same.
  if (expASWS_GetStatus) {
    int polls = 0;
    // Reads the export directly because GetStatus translates: it turns both -1 and unknown codes
    // into 0, so the settled states could not be told apart there.
    for (;;) {
      int32_t own = expASWS_GetStatus();
      if (own == 3 || own == 0 || own == -1) break;
      // The count is raised before the test, so a limit of 3 allows three sleeps of 10 ms and
      // gives up on the fourth unsettled read.
      if (++polls > p_limits.unloadPolls) {
        LogDeviceProblem(std::string(DLL_NAME) + " did not settle before unloading (status " +
                         std::to_string(own) + ")");
        break;
      }
      SleepMs(10);
    }
  }
  // The library's thread must be told to stop before its code is unmapped, so this comes ahead of
  // FreeDeviceLibrary.
  if (expASWS_Thread_Stop) expASWS_Thread_Stop();
  // Runs calls that other threads have queued for the main thread. A thread waiting in Synchronize
  // could not finish otherwise, and only the main thread may do this.
  if (IsMainThread()) CheckSynchronize();
  // Leaves the stopped thread time to get out of the library's code before it is freed.
  SleepMs(p_limits.unloadPauseMs);
  FreeDeviceLibrary(libraryHandle);
  libraryHandle = nullptr;
  ClearEntryPoints();
}

// True means only that the start call was made. Whether the wheel got ready shows later in
// GetStatus, which SetActive polls.
bool ActiveSteeringWheel_NEREVO_ASWS_Class::InitialiseHardware() {
  if (!expASWS_Thread_Start) return false;
  expASWS_Thread_Start(0);
  return true;
}

// Stops the library's thread but keeps the library loaded and the pointers valid; freeing is left
// to UnloadDlls.
void ActiveSteeringWheel_NEREVO_ASWS_Class::ReleaseHardware() {
  WaitWhileReleasing(*this);
  if (expASWS_Thread_Stop) expASWS_Thread_Stop();
}

float ActiveSteeringWheel_NEREVO_ASWS_Class::GetAngle() {
  return expASWS_GetSteerAngle ? expASWS_GetSteerAngle() : 0.0f;
}

float ActiveSteeringWheel_NEREVO_ASWS_Class::GetTorque() {
  return expASWS_GetSteerTorque ? expASWS_GetSteerTorque() : 0.0f;
}

int32_t ActiveSteeringWheel_NEREVO_ASWS_Class::GetStatus() {
  if (!expASWS_GetStatus) return 0;
  // Translates the library's codes to the numbers used here: 6 is the one WaitWhileReleasing waits
  // out, 7 the ready state and 3 the active-torque state SetActive looks for. Any other code, -1
  // included, becomes 0, the same answer as for a missing export.
  switch (expASWS_GetStatus()) {
    case 0: return 4;
    case 1: return 6;
    case 2: return 1;
    case 3: return 7;
    case 4: return 3;
    case 5: return 2;
    default: return 0;
  }
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::SetSpeed(float value) {
  if (expASWS_SetVehSpeed) expASWS_SetVehSpeed(value);
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::SetEffect(const VibrationEffect& value) {
  // This library takes the amplitude a hundred times larger, so 0.5 is sent as 50. Only a switch_
  // of exactly 1 turns the effect on.
  if (expASWS_SetEffectOnOff)
    expASWS_SetEffectOnOff(value.amplitude * 100, value.frequency, value.switch_ == 1 ? 1 : 0);
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::SetDirectTorque(bool value) {
  if (expASWS_SetDirectTorque) expASWS_SetDirectTorque(value ? 1 : 0);
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::SetTorqueValue(float value) {
  // The same factor of 100 as in SetEffect: 0.25 is sent as 25. The other binding passes its
  // values unscaled.
  if (expASWS_SetTorqueValue) expASWS_SetTorqueValue(value * 100);
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::SetCalibration() {
  if (expASWS_SetCalibration) expASWS_SetCalibration();
}

// Works in two stages: wait for status 7, then request torque until status 3 shows. Both block the
// caller. Running out of time in the first is only logged and the request is still tried, so false
// comes from a missing export or from the second stage.
bool ActiveSteeringWheel_NEREVO_ASWS_Class::SetActive() {
  if (!expASWS_SetActiveTorque) return false;
  int64_t start = PerformanceCounter();
  while (GetStatus() != 7) {
    // Counter ticks divided by ticks per second give seconds: 5,000,000 ticks at 10,000,000 per
    // second is 0.5.
    if (static_cast<double>(PerformanceCounter() - start) / static_cast<double>(frequency) > p_limits.readySeconds) {
      LogDeviceProblem(std::string(DLL_NAME) + " never got ready for active torque");
      break;
    }
    SleepMs(1);
  }
  // The status is read again after each request, so with a limit of 3 there are three requests 10
  // ms apart and a fourth check before giving up.
  for (int attempt = 0; GetStatus() != 3; ++attempt) {
    if (attempt >= p_limits.torqueAttempts) {
      LogDeviceProblem(std::string(DLL_NAME) + " did not take active torque (status " +
                       std::to_string(GetStatus()) + ")");
      return false;
    }
    expASWS_SetActiveTorque(1);
    SleepMs(10);
  }
  return true;
}

void ActiveSteeringWheel_NEREVO_ASWS_Class::SetPassive() {
  // Sends the request once and does not wait for the status to change.
  if (expASWS_SetActiveTorque) expASWS_SetActiveTorque(0);
}

// ------------------------------------------------------------ TRW

void ActiveSteeringWheel_TRW_DLL_Class::LoadDlls() {
  if (!libraryHandle) libraryHandle = LoadDeviceLibrary(DLL_NAME);
  if (!libraryHandle) return;
  // These are decorated C++ names, which encode the parameter and return types, so they must match
  // the library letter for letter. The spelling "Thead" is part of the name and must stay.
  GetDeviceProc(libraryHandle, "?fnGetTRW_Status@@YAHXZ", fnGetTRW_Status);
  GetDeviceProc(libraryHandle, "?fnGetTRW_SteerAngle@@YAMXZ", fnGetTRW_SteerAngle);
  GetDeviceProc(libraryHandle, "?fnGetTRW_SteerTorque@@YAMXZ", fnGetTRW_SteerTorque);
  GetDeviceProc(libraryHandle, "?fnSetVehicle_Speed@@YAXM@Z", fnSetVehicle_Speed);
  GetDeviceProc(libraryHandle, "?fnSet_TRWThead_Start@@YAHXZ", fnSet_TRWThead_Start);
  GetDeviceProc(libraryHandle, "?fnSet_TRWThead_Stop@@YAXXZ", fnSet_TRWThead_Stop);
  GetDeviceProc(libraryHandle, "?fnSet_EffectOnOff@@YAXMMH@Z", fnSet_EffectOnOff);
  GetDeviceProc(libraryHandle, "?fnSet_DirectTorque@@YAXH@Z", fnSet_DirectTorque);
  GetDeviceProc(libraryHandle, "?fnSet_TorqueValue@@YAXM@Z", fnSet_TorqueValue);
}

bool ActiveSteeringWheel_TRW_DLL_Class::HasAllExports() const {
  return fnGetTRW_Status && fnGetTRW_SteerAngle && fnGetTRW_SteerTorque && fnSetVehicle_Speed &&
         fnSet_TRWThead_Start && fnSet_TRWThead_Stop && fnSet_EffectOnOff && fnSet_DirectTorque &&
         fnSet_TorqueValue;
}

void ActiveSteeringWheel_TRW_DLL_Class::ClearEntryPoints() {
  fnGetTRW_Status = fnSet_TRWThead_Start = nullptr;
  fnGetTRW_SteerAngle = fnGetTRW_SteerTorque = nullptr;
  fnSetVehicle_Speed = fnSet_TorqueValue = nullptr;
  fnSet_TRWThead_Stop = nullptr;
  fnSet_EffectOnOff = nullptr;
  fnSet_DirectTorque = nullptr;
}

// Frees the library at once, without waiting or stopping its thread; ReleaseHardware does that and
// has to come first.
void ActiveSteeringWheel_TRW_DLL_Class::UnloadDlls() {
  if (libraryHandle) FreeDeviceLibrary(libraryHandle);
  libraryHandle = nullptr;
  ClearEntryPoints();
}

bool ActiveSteeringWheel_TRW_DLL_Class::InitialiseHardware() {
  // Only the low byte of the result decides: 1 is success, while 0x100 counts as failure. A
  // missing export is a failure too.
  return fnSet_TRWThead_Start && (fnSet_TRWThead_Start() & 0xFF) != 0;
}

void ActiveSteeringWheel_TRW_DLL_Class::ReleaseHardware() {
  WaitWhileReleasing(*this);
  if (fnSet_TRWThead_Stop) fnSet_TRWThead_Stop();
}

float ActiveSteeringWheel_TRW_DLL_Class::GetAngle() { return fnGetTRW_SteerAngle ? fnGetTRW_SteerAngle() : 0.0f; }

float ActiveSteeringWheel_TRW_DLL_Class::GetTorque() {
  return fnGetTRW_SteerTorque ? fnGetTRW_SteerTorque() : 0.0f;
}

// Passed on untranslated, so this library's own codes are what callers and WaitWhileReleasing see.
int32_t ActiveSteeringWheel_TRW_DLL_Class::GetStatus() { return fnGetTRW_Status ? fnGetTRW_Status() : 0; }

void ActiveSteeringWheel_TRW_DLL_Class::SetSpeed(float value) {
  if (fnSetVehicle_Speed) fnSetVehicle_Speed(value);
}

void ActiveSteeringWheel_TRW_DLL_Class::SetEffect(const VibrationEffect& value) {
  // Amplitude and switch go through unchanged, with neither the factor of 100 nor the on/off
  // reduction of the other binding.
  if (fnSet_EffectOnOff) fnSet_EffectOnOff(value.amplitude, value.frequency, value.switch_);
}

void ActiveSteeringWheel_TRW_DLL_Class::SetDirectTorque(bool value) {
  if (fnSet_DirectTorque) fnSet_DirectTorque(value ? 1 : 0);
}

void ActiveSteeringWheel_TRW_DLL_Class::SetTorqueValue(float value) {
  if (fnSet_TorqueValue) fnSet_TorqueValue(value);
}

// ------------------------------------------------------------ facade

ActiveSteeringWheelClass::ActiveSteeringWheelClass(KivraType currentKivraType) {
  // Three types get the ASWS binding and every other value the TRW one. No library is loaded yet;
  // that waits for LoadDlls.
  switch (currentKivraType) {
    case _Kivra_Vessa_Auto:
    case _Kivra_Vessa_Manual:
    case _Kivra_Pryn_ASWS:
      p_steeringWheel = std::make_shared<ActiveSteeringWheel_NEREVO_ASWS_Class>();
      break;
    default:
      p_steeringWheel = std::make_shared<ActiveSteeringWheel_TRW_DLL_Class>();
  }
}

ActiveSteeringWheelClass::~ActiveSteeringWheelClass() = default;

void ActiveSteeringWheelClass::LoadDlls() {
  if (p_steeringWheel) p_steeringWheel->LoadDlls();
}
void ActiveSteeringWheelClass::UnloadDlls() {
  if (p_steeringWheel) p_steeringWheel->UnloadDlls();
}

bool ActiveSteeringWheelClass::InitialiseHardware() {
  if (!p_steeringWheel) return false;
  // A failing start must not escape to the caller, so any C++ exception becomes false. Only those
  // derived from std::exception are logged.
  try {
    return p_steeringWheel->InitialiseHardware();
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("Steering wheel did not start: ") + error.what());
    return false;
  } catch (...) {
    return false;
  }
}

void ActiveSteeringWheelClass::ReleaseHardware() {
  if (!p_steeringWheel) return;
  // The hardware is released while the binding still exists; only then is the facade's share
  // dropped. UnloadDlls on the facade does nothing after this, so anyone who needs to unload must
  // hold the binding themselves.
  p_steeringWheel->ReleaseHardware();
  p_steeringWheel.reset();  // the library stays loaded while anyone holds the binding
}

// A 0 from the getters can mean a true zero, a missing export or a binding already released.
float ActiveSteeringWheelClass::GetAngle() { return p_steeringWheel ? p_steeringWheel->GetAngle() : 0.0f; }
float ActiveSteeringWheelClass::GetTorque() { return p_steeringWheel ? p_steeringWheel->GetTorque() : 0.0f; }
int32_t ActiveSteeringWheelClass::GetStatus() { return p_steeringWheel ? p_steeringWheel->GetStatus() : 0; }
void ActiveSteeringWheelClass::SetSpeed(float value) {
  if (p_steeringWheel) p_steeringWheel->SetSpeed(value);
}
void ActiveSteeringWheelClass::SetEffect(const VibrationEffect& value) {
  if (p_steeringWheel) p_steeringWheel->SetEffect(value);
}
void ActiveSteeringWheelClass::SetDirectTorque(bool value) {
  if (p_steeringWheel) p_steeringWheel->SetDirectTorque(value);
}
void ActiveSteeringWheelClass::SetTorqueValue(float value) {
  if (p_steeringWheel) p_steeringWheel->SetTorqueValue(value);
}
bool ActiveSteeringWheelClass::NeedAutoCalibration() {
  return p_steeringWheel && p_steeringWheel->NeedAutoCalibration();
}
void ActiveSteeringWheelClass::SetCalibration() {
  if (p_steeringWheel) p_steeringWheel->SetCalibration();
}

void ActiveSteeringWheelClass::SetActive() {
  // Only the ASWS binding has active and passive torque, so for the other binding, or none, the
  // cast gives null and nothing happens. The bool result is dropped here; a failure shows in the
  // log and in GetStatus.
  if (auto* asws = dynamic_cast<ActiveSteeringWheel_NEREVO_ASWS_Class*>(p_steeringWheel.get()))
    asws->SetActive();
}

void ActiveSteeringWheelClass::SetPassive() {
  if (auto* asws = dynamic_cast<ActiveSteeringWheel_NEREVO_ASWS_Class*>(p_steeringWheel.get()))
    asws->SetPassive();
}

TSteeringWheelType ActiveSteeringWheelClass::GetSteeringWheelType() const {
  // Decided by the object's real type. With no binding the cast is null and the answer is _TRW, so
  // ask before ReleaseHardware.
  return dynamic_cast<ActiveSteeringWheel_NEREVO_ASWS_Class*>(p_steeringWheel.get()) ? _ASWS : _TRW;
}
