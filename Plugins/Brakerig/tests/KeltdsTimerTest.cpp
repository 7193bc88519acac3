// The timer thread's phase keeping, on a clock the test steps pass by pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "keltdsThreadTimer.h"

namespace {

// A clock whose time moves only when the test says, and whose timer makes
// exactly one pass each time the test lets it.
class TSteppedClock : public IkeltdsTimerClock {
 public:
  int64_t Counter() override {
    std::lock_guard lock(p_mutex);
    return p_now;
  }
  int64_t Frequency() override { return 1'000'000'000; }
  void Pause() override {
    std::unique_lock lock(p_mutex);
    ++p_paused;
    p_changed.notify_all();
    p_changed.wait(lock, [&] { return p_allowed >= p_paused || p_interrupted; });
  }
  void Interrupt() override {
    std::lock_guard lock(p_mutex);
    p_interrupted = true;
    p_changed.notify_all();
  }

  // Waits until the timer has made its first pass and rests.
  void WaitIdle() {
    std::unique_lock lock(p_mutex);
    p_changed.wait(lock, [&] { return p_paused > p_allowed; });
  }
  // One pass at that time (ms from the start), returning when it is over.
  void PassAt(double aMilliseconds) {
    WaitIdle();
    std::unique_lock lock(p_mutex);
    p_now = static_cast<int64_t>(aMilliseconds * 1e6);
    ++p_allowed;
    p_changed.notify_all();
    p_changed.wait(lock, [&] { return p_paused > p_allowed; });
  }

 private:
  std::mutex p_mutex;
  std::condition_variable p_changed;
  int64_t p_now = 0;
  uint64_t p_paused = 0;   // pauses entered
  uint64_t p_allowed = 0;  // pauses let go
  bool p_interrupted = false;
};

struct TimerStep {
  double at;                       // ms
  bool fires;
  std::optional<double> interval;  // set before the pass
};

struct TimerCase {
  const char* name;
  double interval;
  std::vector<TimerStep> steps;
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class KeltdsTimerPhase : public ::testing::TestWithParam<TimerCase> {};

TEST_P(KeltdsTimerPhase, FiresAtPeriodBoundaries) {
  const TimerCase& c = GetParam();
  TSteppedClock clock;
  auto timer = Create<keltdsThreadTimerClass>(clock);
  clock.WaitIdle();  // the pass at 0 ms, at interval 1000, fired nothing
  std::atomic<int> fired{0};
  timer->SetOnTimerEvent([&] { ++fired; });
  timer->SetInterval(c.interval);
  for (const TimerStep& step : c.steps) {
    if (step.interval) timer->SetInterval(*step.interval);
    const int before = fired;
    clock.PassAt(step.at);
    EXPECT_EQ(fired - before, step.fires ? 1 : 0) << "pass at " << step.at << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, KeltdsTimerPhase,
    ::testing::Values(
        // Late by 1.5 ms: the next is due 8 ms after the 8 ms boundary.
        TimerCase{"LatePass", 8, {{7.9, false, {}}, {9.5, true, {}}, {15.9, false, {}}, {16.0, true, {}}}},
        // The boundary at 8 ms is missed: one firing, the next at 24 ms.
        TimerCase{"MissedPeriod", 8, {{17, true, {}}, {23.9, false, {}}, {24, true, {}}, {31.5, false, {}}}},
        TimerCase{"IntervalZeroFiresEveryPass", 0, {{0, true, {}}, {1, true, {}}, {1, true, {}}, {2.5, true, {}}}},
        // The phase reference is the last firing at interval 0 (3 ms).
        TimerCase{"SwitchFromZeroKeepsPhase", 0,
                  {{1, true, {}}, {3, true, {}}, {10.9, false, 8.0}, {11, true, {}}, {18.9, false, {}},
                   {19, true, {}}}},
        TimerCase{"FirstFiringOnePeriodAfterStart", 1000, {{999, false, {}}, {1000, true, {}}}}));

TEST(KeltdsTimer, StartsWithIntervalOfASecondAndNoEvent) {
  TSteppedClock clock;
  auto timer = Create<keltdsThreadTimerClass>(clock);
  EXPECT_EQ(timer->GetInterval(), 1000);
  EXPECT_TRUE(timer->GetThreadedEvent());
  clock.PassAt(2000);  // due, but there is no event to call
  timer->SetInterval(8);
  EXPECT_EQ(timer->GetInterval(), 8);
}

TEST(KeltdsTimer, EventRunsOnTheTimerThread) {
  TSteppedClock clock;
  auto timer = Create<keltdsThreadTimerClass>(clock);
  clock.WaitIdle();
  std::thread::id ranOn;
  timer->SetOnTimerEvent([&] { ranOn = std::this_thread::get_id(); });
  timer->SetInterval(0);
  clock.PassAt(1);
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(KeltdsTimer, FreeingWhileTheEventRunsWaitsForIt) {
  auto timer = Create<keltdsThreadTimerClass>();
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> eventReturned{false};
  std::atomic<bool> once{false};
  timer->SetOnTimerEvent([&] {
    if (once.exchange(true)) return;
    entered.set_value();
    released.wait();
    eventReturned = true;
  });
  timer->SetInterval(0);
  entered.get_future().wait();

  std::promise<bool> freed;
  std::future<bool> freedResult = freed.get_future();
  std::thread freeing([&] {
    timer.reset();
    freed.set_value(eventReturned.load());
  });
  // The free is still waiting for the event.
  EXPECT_EQ(freedResult.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_TRUE(freedResult.get());  // it returned only after the event had
  freeing.join();
}

}  // namespace
