// Stand-in for NEREVO_ASWS.dll: an active steering wheel run by its own
// control thread. The library's status codes: -1 not started, 2 starting,
// 3 ready, 4 running with active torque, 1 calibrating, 0 stopped.
// The wheel is a rotating mass with damping, driven by the torque asked for
// while active torque is on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr double kInertia = 0.05;      // kg m²
constexpr double kDamping = 0.5;       // N m s/rad
// A torque value of 100 gives 5 N m, which the damping balances at 10 rad/s, about 573 degrees/s.
constexpr double kTorquePerUnit = 0.05;  // N m per torque unit
constexpr double kMaxAngle = 450;      // degrees either way
constexpr double kStep = 0.001;        // s

struct TWheel {
  // Guards the fields below except running, which is atomic so that Loop can test it without the
  // lock.
  std::mutex lock;
  std::thread worker;
  std::atomic<bool> running{false};
  int status = -1;
  int forced = 0;
  bool isForced = false;
  bool neverReady = false;
  // Steps since the last Enter; they time the starting and calibrating states.
  int stepsInState = 0;
  // The status to return to after calibration, 3 or 4.
  int resumeStatus = 3;
  double angle = 0, velocity = 0;  // degrees, degrees/s
  float torqueValue = 0, vehSpeed = 0, effectAmp = 0, effectFreq = 0;
  int effectOn = 0, directTorque = 0, activeTorque = 0, startArgument = -1;
  int activeTorqueCalls = 0, calibrationCalls = 0;

  // Advances the state and then the motion by one step of 1 ms. The motion is worked out in every
  // status, so without active torque a turning wheel coasts down.
  void Step() {
    std::lock_guard guard(lock);
    ++stepsInState;
    // Ready on the 20th step after the start. If neverReady is cleared later than that, the next
    // step makes the wheel ready.
    if (status == 2 && !neverReady && stepsInState >= 20) Enter(3);
    if (status == 1 && stepsInState >= 30) Enter(resumeStatus);
    double torque = status == 4 ? torqueValue * kTorquePerUnit : 0;
    // Velocity is kept in degrees/s, so it is turned into radians for the damping, and the
    // acceleration back into degrees below. From rest, 5 N m gives 100 rad/s², or about 5.7
    // degrees/s after one step.
    double acceleration = (torque - kDamping * velocity * 3.14159265358979 / 180) / kInertia;
    velocity += acceleration * 180 / 3.14159265358979 * kStep;
    angle = std::clamp(angle + velocity * kStep, -kMaxAngle, kMaxAngle);
    // The end stop takes the speed away. The exact comparison works because clamp returns the
    // limit itself.
    if (angle == kMaxAngle || angle == -kMaxAngle) velocity = 0;
  }
  // Every status change goes through here, so the step count restarts with it. Callers hold the
  // lock.
  void Enter(int s) {
    status = s;
    stepsInState = 0;
  }
  // Call it without the lock: the worker takes the lock in Step, and joining it while holding the
  // lock could wait for ever. Calling it with no worker does nothing more than clear the flag.
  void Stop() {
    running = false;
    if (worker.joinable()) worker.join();
  }
  ~TWheel() { Stop(); }
};

TWheel wheel;

void Loop() {
  while (wheel.running) {
    wheel.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
  }
}

}  // namespace

EXPORT int32_t expASWS_GetStatus() {
  std::lock_guard guard(wheel.lock);
  // A forced code only hides the real status, which goes on changing and still decides what the
  // other calls do.
  return wheel.isForced ? wheel.forced : wheel.status;
}
EXPORT float expASWS_GetSteerAngle() {
  std::lock_guard guard(wheel.lock);
  return static_cast<float>(wheel.angle);
}
EXPORT float expASWS_GetSteerTorque() {
  std::lock_guard guard(wheel.lock);
  // In the units of SetTorqueValue, not N m.
  return wheel.status == 4 ? wheel.torqueValue : 0.0f;
}
EXPORT float expASWS_GetSteerVelocity() {
  std::lock_guard guard(wheel.lock);
  return static_cast<float>(wheel.velocity);
}
EXPORT void expASWS_SetActiveTorque(int32_t on) {
  std::lock_guard guard(wheel.lock);
  ++wheel.activeTorqueCalls;
  wheel.activeTorque = on;
  // Only ready to running and back are switched; in other states the call is just counted and
  // stored.
  if (on == 1 && wheel.status == 3) wheel.Enter(4);
  if (on == 0 && wheel.status == 4) wheel.Enter(3);
}
EXPORT void expASWS_SetCalibration() {
  std::lock_guard guard(wheel.lock);
  ++wheel.calibrationCalls;
  // Ignored but still counted in other states, so a second call during calibration cannot make 1
  // the status to resume. From status 4 the wheel is at 4 again after 30 steps.
  if (wheel.status == 3 || wheel.status == 4) {
    wheel.resumeStatus = wheel.status;
    wheel.angle = 0;
    wheel.Enter(1);
  }
}
EXPORT void expASWS_SetDirectTorque(int32_t on) {
  std::lock_guard guard(wheel.lock);
  // Kept for the tests to read back; the wheel model does not use it, nor the effect or the
  // vehicle speed.
  wheel.directTorque = on;
}
EXPORT void expASWS_SetEffectOnOff(float amplitude, float frequency, int32_t on) {
  std::lock_guard guard(wheel.lock);
  wheel.effectAmp = amplitude;
  wheel.effectFreq = frequency;
  wheel.effectOn = on;
}
EXPORT void expASWS_SetTorqueValue(float value) {
  std::lock_guard guard(wheel.lock);
  wheel.torqueValue = value;
}
EXPORT void expASWS_SetVehSpeed(float speed) {
  std::lock_guard guard(wheel.lock);
  wheel.vehSpeed = speed;
}
EXPORT void expASWS_Thread_Start(int32_t argument) {
  {
    std::lock_guard guard(wheel.lock);
    wheel.startArgument = argument;
    // One worker at a time: assigning over a joinable std::thread would end the program. The
    // argument is recorded even then.
    if (wheel.running) return;
    wheel.Enter(2);
  }
  // Set before the thread exists, or Loop could find it false and return at once.
  wheel.running = true;
  wheel.worker = std::thread(Loop);
}
EXPORT void expASWS_Thread_Stop() {
  // Joined before the lock is taken, and before the status is set, so no later step can change the
  // 0.
  wheel.Stop();
  std::lock_guard guard(wheel.lock);
  wheel.Enter(0);
}

// ------------------------------------------------------------ control

EXPORT void ASWSSim_Reset() {
  // The worker must be gone first, as in Thread_Stop.
  wheel.Stop();
  std::lock_guard guard(wheel.lock);
  wheel.Enter(-1);
  wheel.isForced = wheel.neverReady = false;
  wheel.angle = wheel.velocity = 0;
  wheel.torqueValue = wheel.vehSpeed = wheel.effectAmp = wheel.effectFreq = 0;
  wheel.effectOn = wheel.directTorque = wheel.activeTorque = 0;
  wheel.startArgument = -1;
  wheel.activeTorqueCalls = wheel.calibrationCalls = 0;
}
// The wheel stays in its starting state.
EXPORT void ASWSSim_SetNeverReady(int32_t on) {
  std::lock_guard guard(wheel.lock);
  wheel.neverReady = on != 0;
}
// GetStatus answers code while forced.
EXPORT void ASWSSim_ForceStatus(int32_t forced, int32_t code) {
  std::lock_guard guard(wheel.lock);
  wheel.isForced = forced != 0;
  wheel.forced = code;
}
EXPORT int32_t ASWSSim_ThreadRunning() { return wheel.running ? 1 : 0; }
EXPORT int32_t ASWSSim_ThreadStartArgument() {
  std::lock_guard guard(wheel.lock);
  return wheel.startArgument;
}
EXPORT void ASWSSim_LastEffect(float* amplitude, float* frequency, int32_t* on) {
  std::lock_guard guard(wheel.lock);
  *amplitude = wheel.effectAmp;
  *frequency = wheel.effectFreq;
  *on = wheel.effectOn;
}
EXPORT float ASWSSim_LastTorqueValue() {
  std::lock_guard guard(wheel.lock);
  // The last value asked for, whatever the status, unlike GetSteerTorque.
  return wheel.torqueValue;
}
EXPORT float ASWSSim_LastVehSpeed() {
  std::lock_guard guard(wheel.lock);
  return wheel.vehSpeed;
}
EXPORT int32_t ASWSSim_DirectTorque() {
  std::lock_guard guard(wheel.lock);
  return wheel.directTorque;
}
EXPORT int32_t ASWSSim_ActiveTorqueCalls() {
  std::lock_guard guard(wheel.lock);
  return wheel.activeTorqueCalls;
}
EXPORT int32_t ASWSSim_CalibrationCalls() {
  std::lock_guard guard(wheel.lock);
  return wheel.calibrationCalls;
}
// Puts the wheel at rest at that angle (degrees).
EXPORT void ASWSSim_SetAngle(float angle) {
  std::lock_guard guard(wheel.lock);
  // An angle beyond 450 either way is cut back by the next step.
  wheel.angle = angle;
  wheel.velocity = 0;
}
