/*
 * Runs a SENSO wheel over a PCAN USB channel. AfterConstruction loads the library, Initialize
 * opens a channel, and Start steps the wheel to running before it launches the worker, so they
 * must come in that order. Each Run cycle picks a control module from the last status and sends it
 * through Exchange, whose reply supplies the status for the next choice. The lock covers the
 * channel and the message buffers; methods holding it call others that take it again, so it must
 * stay recursive.
 */
#include "SENSOWheelThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "HelmdeckUtils.h"
#include "Windows/ZqDeviceLibrary.h"
#include "HelmdeckMessages.h"

TSENSOWheelThread* SENSOWheelInterface = nullptr;
bool SENSOWheel_GameController = false;

namespace {

constexpr uint16_t kRunning = 0x10 | 0x4;
constexpr uint16_t kEnabled = 0x10 | 0x2;
constexpr uint16_t kFault = 0x10 | 0x8;
constexpr uint16_t kReferenced = 0x2000 | 0x40 | 0x4;
constexpr int kPasses = 100;
// Referencing gives up after this long (seconds).
constexpr double kReferencingLimit = 20000;

}  // namespace

TSENSOWheelThread::TSENSOWheelThread(const std::string& threadName, TZqThreadStartOptions startOptions)
    : TZqThread(threadName, startOptions) {
  using period = std::chrono::steady_clock::period;
  // Seconds per steady_clock tick, 1e-9 where a tick is a nanosecond. Run multiplies
  // PerformanceCounter differences by it, so both must count at the same rate.
  frequencyInv = static_cast<double>(period::num) / static_cast<double>(period::den);
}

void TSENSOWheelThread::AfterConstruction() {
  TZqThread::AfterConstruction();
  DLLHandle = LoadDeviceLibrary(DLL_NAME);
  if (DLLHandle) {
    bool all = GetDeviceProc(DLLHandle, "CAN_Initialize", p_PCAN_Init);
    // The lookup stands before "&& all" so that it is made even when an earlier one failed.
    all = GetDeviceProc(DLLHandle, "CAN_Write", p_PCAN_Write) && all;
    all = GetDeviceProc(DLLHandle, "CAN_Read", p_PCAN_Read) && all;
    all = GetDeviceProc(DLLHandle, "CAN_Uninitialize", p_PCAN_Uninit) && all;
    if (!all) FreeLibrary();  // a library without its calls is no library
  }
  if (!DLLHandle) ShowError(std::string("DLL_ERROR:") + DLL_NAME);
}

// The order matters: the worker must have ended before the channel closes, and Uninitialize needs
// the library still loaded to call it.
void TSENSOWheelThread::BeforeDestruction() {
  TZqThread::Stop();
  Uninitialize();
  FreeLibrary();
  TZqThread::BeforeDestruction();
}

// Clears the entry points along with the handle, because the other methods test just DLLHandle
// before they call through them.
void TSENSOWheelThread::FreeLibrary() {
  if (DLLHandle) FreeDeviceLibrary(DLLHandle);
  DLLHandle = nullptr;
  p_PCAN_Init = nullptr;
  p_PCAN_Write = nullptr;
  p_PCAN_Read = nullptr;
  p_PCAN_Uninit = nullptr;
}

void TSENSOWheelThread::ShowError(const std::string& text) {
  LogDeviceProblem(text);
  if (IsMainThread()) {
    HelmdeckMessage(THelmdeckMessage::Error, text);
  } else {
    // The text is captured by value, since the queued call can run after the caller's string is
    // gone.
    TThread::Queue(nullptr, [text] { HelmdeckMessage(THelmdeckMessage::Error, text); });
  }
}

// Tries the USB channels in order and keeps the first that opens; if none does, the error shows
// the code of the last one tried. It also returns false when a channel is already open, leaving
// that one as it is.
bool TSENSOWheelThread::Initialize() {
  std::lock_guard lock(p_canLock);
  if (isActiveSENSOWheel || !DLLHandle) return false;
  TPCANStatus result = SENSO_NOT_OPEN;
  bool found = false;
  for (TPCANHandle channel = PCAN_USBBUS1; channel <= PCAN_USBBUS8 && !found; ++channel) {
    result = p_PCAN_Init(channel, PCANBaudrate, 0, 0, 0);
    if (result == PCAN_ERROR_OK) {
      PCANHandle = channel;
      found = true;
    }
  }
  if (!found) {
    ShowError("PCAN_Init error : error code " + std::to_string(result));
    return false;
  }
  // Must be set before the first Exchange, which otherwise returns SENSO_NOT_OPEN.
  isActiveSENSOWheel = true;
  isPause = false;
  W_controlModule = SENSO_CM_IDLE;
  result = Exchange(SENSO_SETUP_ID);
  if (result == PCAN_ERROR_OK) result = Exchange(SENSO_REQUEST_ID);
  if (result != PCAN_ERROR_OK) {
    Uninitialize();
    return false;
  }
  return true;
}

void TSENSOWheelThread::Uninitialize() {
  std::lock_guard lock(p_canLock);
  if (!isActiveSENSOWheel || !DLLHandle) return;
  TPCANStatus result = p_PCAN_Uninit(PCANHandle);
  if (result != PCAN_ERROR_OK) ShowError("PCAN_Uninit error : error code " + std::to_string(result));
  // Marked closed even if the library reported an error, so later exchanges are refused and a
  // second call does nothing.
  isActiveSENSOWheel = false;
  isPause = false;
}

// Sends one message and takes the next one received as its reply, without matching ids. An empty
// queue is polled about every millisecond until REPLY_WAIT_MS has passed; other read errors return
// at once.
TPCANStatus TSENSOWheelThread::Exchange(uint32_t id) {
  std::lock_guard lock(p_canLock);
  if (!isActiveSENSOWheel || !DLLHandle) return SENSO_NOT_OPEN;
  switch (id) {
    case SENSO_SETUP_ID:
      writePCANMsg = EncodeSENSOSetup({W_controlModule, W_endStopPositions, W_positionOffset,
                                       W_continuousTorqueLimit, W_peakTorqueLimit});
      break;
    case SENSO_TORQUE_ID:
      // A pause overrides the desired torque alone; friction, damping and spring stiffness still
      // go out.
      writePCANMsg = EncodeSENSOTorque(
          {isPause ? 0 : W_desiredTorque.load(), W_friction, W_damping, W_springStiffness});
      break;
    default:
      writePCANMsg = TPCANMsg{};
      writePCANMsg.ID = id;
      writePCANMsg.MSGTYPE = PCAN_MESSAGE_STANDARD;
      writePCANMsg.LEN = 0;
  }
  TPCANStatus result = p_PCAN_Write(PCANHandle, &writePCANMsg);
  if (result != PCAN_ERROR_OK) return result;
  SleepMs(1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REPLY_WAIT_MS);
  TPCANTimestamp timestamp;
  for (;;) {
    result = p_PCAN_Read(PCANHandle, &readPCANMsg, &timestamp);
    if (result != PCAN_ERROR_QRCVEMPTY) break;
    if (std::chrono::steady_clock::now() >= deadline) return SENSO_NO_REPLY;
    SleepMs(1);
  }
  if (result == PCAN_ERROR_OK) {
    // Filled with the present values first, because a reply carries some of the fields and all are
    // written back below. A position reply thus keeps the old status.
    TSENSOWheelReadings readings{SENSOWheelStatus, isEndStopsActive, R_position, R_steeringVelocity,
                                 R_actualTorque, R_encoderResolution};
    if (DecodeSENSOReply(readPCANMsg, readings) == TSENSOReply::TooShort)
      LogDeviceProblem("SENSO-Wheel reply " + std::to_string(readPCANMsg.ID) + " too short (" +
                       std::to_string(readPCANMsg.LEN) + " bytes)");
    SENSOWheelStatus = readings.status;
    isEndStopsActive = readings.statusSeen;
    R_position = readings.position;
    R_steeringVelocity = readings.steeringVelocity;
    R_actualTorque = readings.actualTorque;
    R_encoderResolution = readings.encoderResolution;
  }
  return result;
}

uint8_t TSENSOWheelThread::EnableStep() const { return Shows(kFault) ? SENSO_CM_CLEAR : SENSO_CM_ENABLE; }

// Repeats enabling, then RUN, until the status shows running. A pass makes at most 100 exchanges,
// so the whole makes up to 10,000, each with at least a 1 ms sleep, while the caller holds the
// lock.
TPCANStatus TSENSOWheelThread::BringUp() {
  TPCANStatus result = SENSO_NOTHING_EXCHANGED;
  for (int pass = 0; pass < kPasses && !Shows(kRunning); ++pass) {
    int exchanges = 0;
    for (; exchanges < kPasses && !Shows(kEnabled); ++exchanges) {
      W_controlModule = EnableStep();
      result = Exchange(SENSO_SETUP_ID);
      // A wheel that does not answer will not answer the next time either.
      if (result != PCAN_ERROR_OK) return result;
    }
    // A used-up inner loop skips RUN. If its hundredth exchange did enable the wheel, the next
    // pass sends RUN straight away.
    if (exchanges < kPasses) {
      W_controlModule = SENSO_CM_RUN;
      result = Exchange(SENSO_SETUP_ID);
      if (result != PCAN_ERROR_OK) return result;
    }
  }
  return result;
}

bool TSENSOWheelThread::Start() {
  TPCANStatus result;
  {
    std::lock_guard lock(p_canLock);
    result = BringUp();
  }
  if (result != PCAN_ERROR_OK) return false;
  TZqThread::Start();
  return true;
}

// Climbs to enabled as BringUp does, then sends IDLE in place of RUN. The first failed exchange
// ends it, so a silent wheel costs one reply wait and not thousands.
void TSENSOWheelThread::Park() {
  for (int pass = 0; pass < kPasses; ++pass) {
    int exchanges = 0;
    for (; exchanges < kPasses && !Shows(kEnabled); ++exchanges) {
      W_controlModule = EnableStep();
      if (Exchange(SENSO_SETUP_ID) != PCAN_ERROR_OK) return;
    }
    if (exchanges < kPasses) {
      W_controlModule = SENSO_CM_IDLE;
      if (Exchange(SENSO_SETUP_ID) != PCAN_ERROR_OK) return;
    }
  }
}

void TSENSOWheelThread::Stop() {
  // Zeroed before the worker is stopped, so a torque message built in the meantime carries 0.
  W_desiredTorque = 0;
  copy_position = 0;
  isPositionReferencing = false;
  // The worker first (outside the lock, which its cycle takes): a cycle
  // after parking would enable the wheel again.
  TZqThread::Stop();
  std::lock_guard lock(p_canLock);
  Park();
}

// The flag holds the output at 0 even if SetDesiredTorque is called during the pause. As the old
// torque is dropped, EndPause resumes with 0 or with whatever was set meanwhile.
void TSENSOWheelThread::Pause() {
  isPause = true;
  W_desiredTorque = 0;
}

void TSENSOWheelThread::EndPause() { isPause = false; }

void TSENSOWheelThread::Calibrate() {
  // Stored before the flag: Run reads it as soon as the flag is set, and an old start time could
  // end the referencing at once.
  posRefStartTime = PerformanceCounter();
  isPositionReferencing = true;
}

// Share of the end-stop angle: with end stops at 540, 270 degrees gives 0.5 and 600 is cut to 1.
double TSENSOWheelThread::GetSteeringPosition() const {
  double position = R_position * DEGREES_PER_COUNT / W_endStopPositions;
  return std::clamp(position, -1.0, 1.0);
}

// True once a status reply has been decoded, as Exchange carries the flag from call to call.
// During referencing it runs Start first, and Calibrate afterwards restarts the referencing clock.
bool TSENSOWheelThread::GetEndStopsActive() {
  std::lock_guard lock(p_canLock);
  if (isPositionReferencing) {
    Start();
    Exchange(SENSO_SETUP_ID);
    Exchange(SENSO_SETUP_ID);
    bool active = isEndStopsActive;
    Calibrate();
    return active;
  }
  Exchange(SENSO_SETUP_ID);
  Exchange(SENSO_SETUP_ID);
  return isEndStopsActive;
}

void TSENSOWheelThread::Run() {
  {
    std::unique_lock lock(p_canLock);
    if (isActiveSENSOWheel && DLLHandle) {
      // A local copy, so that the module chosen and the decision to send torque agree even if
      // Calibrate sets the flag during the cycle.
      bool referencing = isPositionReferencing;
      if (referencing) {
        double elapsed = static_cast<double>(PerformanceCounter() - posRefStartTime) * frequencyInv;
        if (Shows(kReferenced) || elapsed > kReferencingLimit) {
          // Completion and timeout both end here. Clearing the local copy as well lets this same
          // cycle go on to the torque message.
          isPositionReferencing = false;
          referencing = false;
          if (!Start()) {
            Stop();
            Uninitialize();
          }
        } else if ((SENSOWheelStatus & 0x40) && (SENSOWheelStatus & (0x2 | 0x4))) {
          // Under way but not yet complete: 0x44 lands here because it lacks the 0x2000 that
          // kReferenced includes.
          W_controlModule = SENSO_CM_REFERENCE_RUN;
        } else if (Shows(0x40 | 0x8)) {
          // A fault during referencing has its own clear code, distinct from the SENSO_CM_CLEAR
          // used below.
          W_controlModule = SENSO_CM_REFERENCE_CLEAR;
        } else {
          W_controlModule = SENSO_CM_REFERENCE_START;
        }
      } else if (Shows(kFault)) {
        W_controlModule = SENSO_CM_CLEAR;
      } else if ((SENSOWheelStatus & 0x10) && !(SENSOWheelStatus & (0x1 | 0x2 | 0x4 | 0x8))) {
        // Needs 0x10 with none of the four low bits: 0x10 qualifies, 0x12 does not and falls
        // through to RUN.
        W_controlModule = SENSO_CM_ENABLE;
      } else {
        W_controlModule = SENSO_CM_RUN;
      }
      Exchange(SENSO_SETUP_ID);
      // No torque is sent while referencing.
      if (!referencing) Exchange(SENSO_TORQUE_ID);
      return;
    }
  }
  // Reached with the lock released, so Initialize on another thread need not wait out the sleep.
  Sleep(10);  // nothing to talk to
}

void TSENSOWheelThread::SetEndStopPositions(uint16_t value) {
  // The lower bound also keeps GetSteeringPosition from dividing by zero.
  W_endStopPositions = std::clamp<uint16_t>(value, 10, 1440);
}
void TSENSOWheelThread::SetPositionOffset(int16_t value) {
  W_positionOffset = std::clamp<int16_t>(value, -359, 359);
}
void TSENSOWheelThread::SetPeakTorqueLimit(uint8_t value) { W_peakTorqueLimit = std::min<uint8_t>(value, 100); }
// The range fits a signed 16-bit value, so the low 16 bits that go out lose nothing; 20000 becomes
// 14500.
void TSENSOWheelThread::SetDesiredTorque(int32_t value) { W_desiredTorque = std::clamp(value, -14500, 14500); }
void TSENSOWheelThread::SetFriction(uint16_t value) { W_friction = std::min<uint16_t>(value, 5000); }
void TSENSOWheelThread::SetDamping(uint16_t value) { W_damping = std::min<uint16_t>(value, 500); }
void TSENSOWheelThread::SetSpringStiffness(uint16_t value) {
  W_springStiffness = std::min<uint16_t>(value, 2500);
}
void TSENSOWheelThread::SetResponsiveness(float value) { U_responsiveness = std::clamp(value, 1.0f, 5.0f); }
void TSENSOWheelThread::SetHysteresis(float value) { U_hysteresis = std::max(value, 0.0f); }
void TSENSOWheelThread::SetGainTorque(float value) { U_gain_torque = std::max(value, 0.0f); }
void TSENSOWheelThread::SetCopyPosition(double value) { copy_position = std::clamp(value, -1.0, 1.0); }
