// Stand-in for TRW_DLL.dll. The vendor exports decorated C++ names, which
// the GNU linker reads as symbol versions; they are exported here under
// their plain aliases (fnGetTRW_Status for ?fnGetTRW_Status@@YAHXZ ...).
// Status codes: 0 stopped, 7 started and ready, 3 running with torque.
#include <cstdint>
#include <mutex>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TWheel {
  std::mutex lock;
  int32_t status = 0;
  int32_t startResult = 1;
  bool running = false;
  int readyPolls = 0;  // status polls since the start
  float angle = 0, torqueValue = 0, speed = 0, effectAmp = 0, effectFreq = 0;
  int32_t effectSwitch = 0, directTorque = 0;
  int startCalls = 0, stopCalls = 0;
};

TWheel wheel;

}  // namespace

EXPORT int32_t fnGetTRW_Status() {
  std::lock_guard guard(wheel.lock);
  // Ready a few polls after the start, then running.
  if (wheel.running && wheel.status == 7 && ++wheel.readyPolls > 3) wheel.status = 3;
  return wheel.status;
}
EXPORT float fnGetTRW_SteerAngle() {
  std::lock_guard guard(wheel.lock);
  return wheel.angle;
}
EXPORT float fnGetTRW_SteerTorque() {
  std::lock_guard guard(wheel.lock);
  return wheel.running ? wheel.torqueValue : 0.0f;
}
EXPORT void fnSetVehicle_Speed(float speed) {
  std::lock_guard guard(wheel.lock);
  wheel.speed = speed;
}
EXPORT int32_t fnSet_TRWThead_Start() {
  std::lock_guard guard(wheel.lock);
  ++wheel.startCalls;
  if ((wheel.startResult & 0xFF) != 0) {
    wheel.running = true;
    wheel.status = 7;
    wheel.readyPolls = 0;
  }
  return wheel.startResult;
}
EXPORT void fnSet_TRWThead_Stop() {
  std::lock_guard guard(wheel.lock);
  ++wheel.stopCalls;
  wheel.running = false;
  wheel.status = 0;
}
EXPORT void fnSet_EffectOnOff(float amplitude, float frequency, int32_t on) {
  std::lock_guard guard(wheel.lock);
  wheel.effectAmp = amplitude;
  wheel.effectFreq = frequency;
  wheel.effectSwitch = on;
}
EXPORT void fnSet_DirectTorque(int32_t on) {
  std::lock_guard guard(wheel.lock);
  wheel.directTorque = on;
}
EXPORT void fnSet_TorqueValue(float value) {
  std::lock_guard guard(wheel.lock);
  wheel.torqueValue = value;
}

// ------------------------------------------------------------ control

EXPORT void TRWSim_Reset() {
  std::lock_guard guard(wheel.lock);
  wheel.status = 0;
  wheel.startResult = 1;
  wheel.running = false;
  wheel.angle = wheel.torqueValue = wheel.speed = wheel.effectAmp = wheel.effectFreq = 0;
  wheel.effectSwitch = wheel.directTorque = 0;
  wheel.startCalls = wheel.stopCalls = 0;
}
// What the thread start answers (only its low byte tells success).
EXPORT void TRWSim_SetStartResult(int32_t result) {
  std::lock_guard guard(wheel.lock);
  wheel.startResult = result;
}
EXPORT void TRWSim_SetStatus(int32_t status) {
  std::lock_guard guard(wheel.lock);
  wheel.status = status;
}
EXPORT void TRWSim_SetAngle(float angle) {
  std::lock_guard guard(wheel.lock);
  wheel.angle = angle;
}
EXPORT void TRWSim_LastEffect(float* amplitude, float* frequency, int32_t* on) {
  std::lock_guard guard(wheel.lock);
  *amplitude = wheel.effectAmp;
  *frequency = wheel.effectFreq;
  *on = wheel.effectSwitch;
}
EXPORT float TRWSim_LastTorqueValue() {
  std::lock_guard guard(wheel.lock);
  return wheel.torqueValue;
}
EXPORT float TRWSim_LastSpeed() {
  std::lock_guard guard(wheel.lock);
  return wheel.speed;
}
EXPORT int32_t TRWSim_DirectTorque() {
  std::lock_guard guard(wheel.lock);
  return wheel.directTorque;
}
EXPORT int32_t TRWSim_StopCalls() {
  std::lock_guard guard(wheel.lock);
  return wheel.stopCalls;
}
