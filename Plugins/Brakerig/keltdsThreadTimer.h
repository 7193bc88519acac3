// A periodic timer on a thread of its own, measured with a high-resolution
// counter. Firings keep their phase: the next one is due one period after
// the last period boundary, not after the late pass that fired, and
// periods missed entirely are skipped, not made up. Between passes the
// thread sleeps 1 ms, so interval 0 fires about every millisecond.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "Vcl/Thread.h"

// Where the timer takes its time from; tests step one by hand.
struct IkeltdsTimerClock {
  virtual ~IkeltdsTimerClock() = default;
  virtual int64_t Counter() = 0;    // counts
  virtual int64_t Frequency() = 0;  // counts per second
  // Between two passes (1 ms).
  virtual void Pause() = 0;
  // The timer is ending: a pause may return at once.
  virtual void Interrupt() = 0;
};

// std::chrono::steady_clock in nanoseconds, pausing with a 1 ms sleep.
IkeltdsTimerClock& keltdsSteadyClock();

class keltdsThreadTimerClass : public TThread {
 public:
  using TTimerEvent = std::function<void()>;

  // Starts running at once, interval 1000 ms and no event.
  explicit keltdsThreadTimerClass(IkeltdsTimerClock& aClock = keltdsSteadyClock());
  ~keltdsThreadTimerClass() override;

  // Milliseconds; 0 (or less) fires at every pass.
  double GetInterval() const;
  void SetInterval(double aValue);
  // The event runs on the timer thread.
  bool GetThreadedEvent() const;
  // The event is held locked while it runs, so it cannot be replaced (nor
  // the timer freed) mid-call: an event must not wait for a thread that is
  // setting the event.
  void SetOnTimerEvent(TTimerEvent aEvent);
  // The caller is the timer thread (its event is running).
  bool IsTimerThread() const { return p_ThreadId.load() == std::this_thread::get_id(); }

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void DoExecute();

  IkeltdsTimerClock& p_Clock;
  std::atomic<std::thread::id> p_ThreadId{};
  double p_Interval = 1000;
  mutable std::mutex p_IntervalCS;
  int64_t p_PreviousCounter = 0;  // counter at the last firing: the phase reference
  bool p_ThreadedEvent = true;
  mutable std::mutex p_ThreadedEventCS;
  TTimerEvent FOnTimerEvent;
  std::mutex FOnTimerEventCS;
};
