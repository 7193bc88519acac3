/*
 * Wraps one periodic timeSetEvent, started and ended only in SetMMTimer and KillMMTimer. A tick
 * goes from Callback through the main thread's queue to OnTimer, and the shared gate links the two
 * threads: it holds the timer's address until the destructor clears it. p_Enabled tells what was
 * asked for, p_TimerID whether an event exists.
 */
#include "MMTimerClass.h"

#include <algorithm>

#include "Vcl/Thread.h"
#include "WinMM/MMSystem.h"

namespace {

TIMECAPS DevCaps() {
  TIMECAPS caps{WINMM_PERIOD_MIN, WINMM_PERIOD_MAX};
  timeGetDevCaps(&caps, sizeof caps);
  return caps;
}

}  // namespace

uint32_t TMMTimerClass::GetMinPeriod() { return DevCaps().wPeriodMin; }
uint32_t TMMTimerClass::GetMaxPeriod() { return DevCaps().wPeriodMax; }

TMMTimerClass::TMMTimerClass() : p_gate(std::make_shared<TGate>()) {
  p_gate->timer = this;
  SetMMTimer();
}

TMMTimerClass::~TMMTimerClass() {
  KillMMTimer();
  p_gate->timer = nullptr;
}

void TMMTimerClass::ChangeEnabled(bool enabled) {
  if (enabled == p_Enabled) return;
  p_Enabled = enabled;
  if (enabled)
    SetMMTimer();
  else
    KillMMTimer();
}

void TMMTimerClass::ChangeInterval(uint32_t milliseconds) {
  milliseconds = std::clamp(milliseconds, GetMinPeriod(), GetMaxPeriod());
  if (milliseconds == p_Interval) return;
  p_Interval = milliseconds;
  // An event keeps the interval it was created with, so a running one is replaced; a stopped timer
  // only remembers the value for its next start.
  if (p_TimerID != 0) {
    KillMMTimer();
    SetMMTimer();
  }
}

void TMMTimerClass::ChangeResolution(uint32_t milliseconds) {
  // The interval has the last word: at interval 10 a request for 50 becomes 10.
  milliseconds = std::min(std::max(milliseconds, GetMinPeriod()), p_Interval);
  if (milliseconds == p_Resolution) return;
  p_Resolution = milliseconds;
  if (p_TimerID != 0) {
    KillMMTimer();
    SetMMTimer();
  }
}

void TMMTimerClass::SetMMTimer() {
  if (p_TimerID != 0) return;
  uint32_t period = p_Resolution == 0 ? p_Interval : p_Resolution;
  // Each successful timeBeginPeriod needs a timeEndPeriod with the same value, which p_period
  // keeps for KillMMTimer. If the request fails, the event is still tried and p_period stays 0.
  bool begun = timeBeginPeriod(period) == TIMERR_NOERROR;
  UINT id = timeSetEvent(p_Interval, period, Callback, reinterpret_cast<DWORD_PTR>(p_gate.get()), TIME_PERIODIC);
  if (id == 0) {
    if (begun) timeEndPeriod(period);
    return;
  }
  p_period = begun ? period : 0;
  p_TimerID = static_cast<int32_t>(id);
}

void TMMTimerClass::KillMMTimer() {
  if (p_TimerID == 0) return;
  timeKillEvent(static_cast<UINT>(p_TimerID));
  if (p_period != 0) timeEndPeriod(p_period);
  p_period = 0;
  p_TimerID = 0;
}

void TMMTimerClass::Callback(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  // The user data is the timer's gate; the timer outlives its event, since
  // killing the event waits for a callback that runs.
  TMMTimerClass* timer = reinterpret_cast<TGate*>(user)->timer.load();
  if (!timer) return;
  std::shared_ptr<TGate> keep = timer->p_gate;
  TThread::Queue(nullptr, [keep] {
    if (TMMTimerClass* live = keep->timer.load())
      if (live->OnTimer) live->OnTimer(live);
  });
}
