/*
 * Checks the timer service at exact times on the manual clock, then on the real clock, and last
 * the beep record. Tests on the fixture set events with Record as callback, move the clock on with
 * WinMMAdvanceClock and then read the TTicks that Record filled. They read it without a lock,
 * because the advance returns only after the callbacks that fell due have run. Totals shared by
 * the process are compared with their value before the test, and the beep record is cleared first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WinMM/MMSystem.h"

namespace {

struct TTicks {
  std::vector<uint32_t> at;
  std::thread::id thread;
};

// Runs on the timer thread; user carries the address of the test's TTicks, which must outlive the
// event.
void Record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* ticks = reinterpret_cast<TTicks*>(user);
  ticks->at.push_back(timeGetTime());
  ticks->thread = std::this_thread::get_id();
}

class MMSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { WinMMUseManualClock(true); }
  void TearDown() override { WinMMUseManualClock(false); }
};

}  // namespace

TEST_F(MMSystemTest, PeriodicEventsFireEachDelayOnTheTimerThreadUntilKilled) {
  TTicks ticks;
  uint32_t start = timeGetTime();
  UINT id = timeSetEvent(100, 10, Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  // 350 ms cover the due times 100, 200 and 300 but not 400, hence three ticks.
  WinMMAdvanceClock(0.35);
  ASSERT_EQ(ticks.at.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ticks.at[i] - start, 100 * (i + 1));
  EXPECT_NE(ticks.thread, std::this_thread::get_id());
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  WinMMAdvanceClock(1);
  EXPECT_EQ(ticks.at.size(), 3u);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST_F(MMSystemTest, OneShotEventsFireOnceAndEventsOutsideTheRangeAreRefused) {
  TTicks ticks;
  int before = WinMMActiveEventCount();
  UINT id = timeSetEvent(5, 0, Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  WinMMAdvanceClock(0.1);
  EXPECT_EQ(ticks.at.size(), 1u);
  // A one-shot event leaves the count by firing, with no timeKillEvent.
  EXPECT_EQ(WinMMActiveEventCount(), before);
  EXPECT_EQ(timeSetEvent(0, 0, Record, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(WINMM_PERIOD_MAX + 1, 0, Record, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
}

TEST_F(MMSystemTest, PeriodRequestsAreCountedPerPeriod) {
  int before = WinMMOutstandingPeriodRequests();
  EXPECT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
  EXPECT_EQ(WinMMOutstandingPeriodRequests(5), 2);
  EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
  // Two begins allow two ends, so the third finds no request left.
  EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO);
  EXPECT_EQ(WinMMOutstandingPeriodRequests(), before);
  TIMECAPS caps{};
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, WINMM_PERIOD_MIN);
  EXPECT_EQ(caps.wPeriodMax, WINMM_PERIOD_MAX);
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), MMSYSERR_INVALPARAM);
}

TEST(MMSystemRealClockTest, APeriodicEventRunsOnTheSteadyClock) {
  std::atomic<int> count{0};
  // A lambda converts to LPTIMECALLBACK only without captures, so it reaches the local count
  // through this static pointer.
  static std::atomic<int>* counter;
  counter = &count;
  UINT id = timeSetEvent(
      2, 0, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ++*counter; }, 0, TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  // Stops at the third tick; the 2000 rounds only bound the wait on a slow machine.
  for (int i = 0; i < 2000 && count < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // Read after the kill, when no callback can still raise it; the 10 ms below would hold about
  // five more periods.
  int after = count;
  EXPECT_GE(after, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(count, after);
}

TEST(MMSystemBeepTest, BeepsAreRecordedWithTheirType) {
  WinMMClearRecordedBeeps();
  EXPECT_TRUE(MessageBeep(MB_ICONINFORMATION));
  EXPECT_TRUE(MessageBeep(MB_OK));
  EXPECT_EQ(WinMMRecordedBeeps().size(), 2u);
  EXPECT_EQ(WinMMRecordedBeepTypes(), (std::vector<UINT>{MB_ICONINFORMATION, MB_OK}));
  WinMMClearRecordedBeeps();
  EXPECT_TRUE(WinMMRecordedBeepTypes().empty());
}
