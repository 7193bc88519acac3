/*
 * Runs a timer event at a fixed period on its own thread. Execute compares the steady clock with a
 * schedule, and the pause flags pass between it and callers under p_lock, with p_changed waking
 * either side.
 */
#include "HalvarDSMotionThread.h"

#include <chrono>

THalvarDSMotionThread::THalvarDSMotionThread(bool CreateSuspended, TNotifyEvent timerEvent)
    : TThread(CreateSuspended), p_timerEvent(std::move(timerEvent)) {
  NameThreadForDebugging("Halvar pump");
}

void THalvarDSMotionThread::PauseSteps() {
  std::unique_lock lock(p_lock);
  p_pauseWanted = true;
  // The wish is already set, so a thread started later parks before its first step.
  if (!Started() || p_ended) return;
  // Only Execute sets p_paused, so calling this from the timer event would wait forever.
  p_changed.wait(lock, [&] { return p_paused || p_ended; });
}

void THalvarDSMotionThread::ResumeSteps() {
  {
    std::lock_guard lock(p_lock);
    p_pauseWanted = false;
  }
  p_changed.notify_all();
}

long THalvarDSMotionThread::GetStepCount() const {
  std::lock_guard lock(p_lock);
  return p_steps;
}

void THalvarDSMotionThread::TerminatedSet() {
  {
    std::lock_guard lock(p_lock);
    p_pauseWanted = false;
  }
  p_changed.notify_all();
}

void THalvarDSMotionThread::Execute() {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  double schedule = 0;
  while (!Terminated()) {
    {
      std::unique_lock lock(p_lock);
      if (p_pauseWanted) {
        p_paused = true;
        p_changed.notify_all();
        p_changed.wait(lock, [&] { return !p_pauseWanted || Terminated(); });
        p_paused = false;
        // Restarting the clock keeps the pause from being made up with a burst of steps.
        start = Clock::now();
        schedule = 0;
        continue;
      }
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // After a 50 ms step begun at 17 ms, about three steps follow at once.
    if (elapsed - schedule > HALVAR_PUMP_PERIOD_S) {
      if (p_timerEvent) p_timerEvent(nullptr);
      schedule += HALVAR_PUMP_PERIOD_S;
      std::lock_guard lock(p_lock);
      ++p_steps;
    } else {
      TThread::Sleep(1);
    }
  }
  std::lock_guard lock(p_lock);
  p_paused = false;
  p_ended = true;
  p_changed.notify_all();
}
