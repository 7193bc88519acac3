// Timers on the host clock: components without a window, usable by any
// unit (ExtCtrls.h brings them along for forms).
#pragma once

#include <cstdint>

#include "Vcl/Classes.h"

// Raises OnTimer every Interval milliseconds of the host clock
// (Vcl/HostClock.h) while enabled. Enabling it or changing its interval
// starts the count afresh. Main thread only.
class ZQ_API TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool GetEnabled() const { return p_enabled; }
  void SetEnabled(bool enabled);
  unsigned GetInterval() const { return p_interval; }
  void SetInterval(unsigned milliseconds);

  TNotifyEvent OnTimer;

 private:
  friend struct TTimerScheduler;
  bool p_enabled = true;
  unsigned p_interval = 1000;
  bool p_running = false;
  int64_t p_due = 0;      // microseconds of the host clock
  uint64_t p_order = 0;   // when it was started, for timers due together

  void Restart();
};
