/*
 * Compares a counter with the last period boundary on a thread of its own and runs the event once
 * the interval has passed. Other threads change the interval and the event under separate locks,
 * so a long event does not block SetInterval.
 */
#include "keltdsThreadTimer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

class TSteadyClock : public IkeltdsTimerClock {
 public:
  int64_t Counter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t Frequency() override { return 1'000'000'000; }
  void Pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  void Interrupt() override {}
};

// elapsed >= interval, or short of it by no more than the larger of 1e-12
// and 1e-12 of the smaller magnitude.
bool Reached(double aElapsed, double aInterval) {
  if (aElapsed >= aInterval) return true;
  double epsilon = std::max(1e-12, 1e-12 * std::min(std::fabs(aElapsed), std::fabs(aInterval)));
  return aInterval - aElapsed <= epsilon;
}

}  // namespace

IkeltdsTimerClock& keltdsSteadyClock() {
  static TSteadyClock clock;
  return clock;
}

keltdsThreadTimerClass::keltdsThreadTimerClass(IkeltdsTimerClock& aClock)
    : TThread(false), p_Clock(aClock) {
  NameThreadForDebugging("keltdsTimer");
}

// TThread's BeforeDestruction has ended and joined the thread.
keltdsThreadTimerClass::~keltdsThreadTimerClass() = default;

double keltdsThreadTimerClass::GetInterval() const {
  std::lock_guard lock(p_IntervalCS);
  return p_Interval;
}

void keltdsThreadTimerClass::SetInterval(double aValue) {
  std::lock_guard lock(p_IntervalCS);
  if (aValue != p_Interval) p_Interval = aValue;
}

bool keltdsThreadTimerClass::GetThreadedEvent() const {
  std::lock_guard lock(p_ThreadedEventCS);
  return p_ThreadedEvent;
}

void keltdsThreadTimerClass::SetOnTimerEvent(TTimerEvent aEvent) {
  std::lock_guard lock(FOnTimerEventCS);
  FOnTimerEvent = std::move(aEvent);
}

void keltdsThreadTimerClass::DoExecute() {
  // The mutex is not recursive, so an event must not call SetOnTimerEvent itself.
  std::lock_guard lock(FOnTimerEventCS);
  if (FOnTimerEvent) FOnTimerEvent();
}

// The steady clock's Interrupt does nothing, so with it the thread notices termination only after
// its current sleep.
void keltdsThreadTimerClass::TerminatedSet() { p_Clock.Interrupt(); }

void keltdsThreadTimerClass::Execute() {
  // Set before the loop, so IsTimerThread already answers correctly in the first event.
  p_ThreadId = std::this_thread::get_id();
  const int64_t frequency = p_Clock.Frequency();
  const double f = static_cast<double>(frequency);
  p_PreviousCounter = p_Clock.Counter();
  while (!Terminated()) {
    const int64_t now = p_Clock.Counter();
    const double elapsed = static_cast<double>((now - p_PreviousCounter) * 1000) / f;
    const double interval = GetInterval();
    if (Reached(elapsed, interval)) {
      if (interval > 0) {
        // What is left past the last boundary; whole periods are skipped.
        const double rest = elapsed - interval * std::trunc(elapsed / interval);
        p_PreviousCounter = now - static_cast<int64_t>(rest * f / 1000);
      } else {
        // Without a positive interval there is no phase to keep, and the division above must be
        // avoided.
        p_PreviousCounter = now;
      }
      if (GetThreadedEvent()) DoExecute();
    }
    p_Clock.Pause();
  }
}
