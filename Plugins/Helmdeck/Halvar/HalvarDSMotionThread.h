// The Halvar platform's pump: a thread that calls its timer event every
// 16 ms of the steady clock, with catch-up steps after a step that
// overran, sleeping 1 ms between looks at the schedule. It can be paused
// between two steps.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Vcl/Thread.h"

inline constexpr double HALVAR_PUMP_PERIOD_S = 0.016;

class THalvarDSMotionThread : public TThread {
 public:
  // The timer event is called with no sender.
  THalvarDSMotionThread(bool CreateSuspended, TNotifyEvent timerEvent);

  // Returns once the current step (if any) has finished; no step starts
  // until ResumeSteps. The schedule starts afresh at the resume.
  void PauseSteps();
  void ResumeSteps();
  // Steps run so far.
  long GetStepCount() const;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  TNotifyEvent p_timerEvent;
  mutable std::mutex p_lock;
  std::condition_variable p_changed;
  bool p_pauseWanted = false;
  bool p_paused = false;
  bool p_ended = false;
  long p_steps = 0;
};
