// Timers on the host clock: they fire only when the host moves the clock on.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "Vcl/ExtCtrls.h"
#include "Vcl/HostClock.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  // The moment each firing saw, in milliseconds since the test began.
  double start = VclClockSeconds();
  void Note(const std::string& name) {
    log.push_back(name + "@" + std::to_string(std::lround((VclClockSeconds() - start) * 1000)));
  }
  Owned<TTimer> Timer(const std::string& name, unsigned interval) {
    auto t = Create<TTimer>(nullptr);
    t->SetInterval(interval);
    t->OnTimer = [this, name](TObject*) { Note(name); };
    return t;
  }
};

TEST_F(TimerTest, FiresWhenTheClockPassesItsIntervalAndNotBefore) {
  auto timer = Timer("t", 100);
  VclAdvanceClock(0.099);
  EXPECT_TRUE(log.empty());
  VclAdvanceClock(0.001);
  EXPECT_EQ(log, (std::vector<std::string>{"t@100"}));
  // Several intervals in one step fire several times, at their moments.
  VclAdvanceClock(0.35);
  EXPECT_EQ(log, (std::vector<std::string>{"t@100", "t@200", "t@300", "t@400"}));
  EXPECT_NEAR(*VclNextTimerDue(), 0.05, 1e-9);
}

TEST_F(TimerTest, TimersFireInTimeOrderAndTogetherInStartOrder) {
  auto slow = Timer("slow", 30);
  auto fast = Timer("fast", 20);
  VclAdvanceClock(0.065);
  EXPECT_EQ(log, (std::vector<std::string>{"fast@20", "slow@30", "fast@40", "slow@60", "fast@60"}));
}

TEST_F(TimerTest, DisabledTimersStayQuietAndEnablingStartsTheCountAfresh) {
  auto timer = Timer("t", 100);
  timer->SetEnabled(false);
  VclAdvanceClock(0.5);
  EXPECT_TRUE(log.empty());
  timer->SetEnabled(true);
  VclAdvanceClock(0.15);
  timer->SetInterval(40);  // restarts from now (650 ms)
  VclAdvanceClock(0.05);
  EXPECT_EQ(log, (std::vector<std::string>{"t@600", "t@690"}));
  timer->SetInterval(0);
  EXPECT_EQ(VclRunningTimerCount(), 0);
  EXPECT_FALSE(VclNextTimerDue().has_value());
}

TEST_F(TimerTest, AHandlerMayStopOrFreeItsTimer) {
  auto once = Timer("once", 10);
  once->OnTimer = [&](TObject*) {
    Note("once");
    once->SetEnabled(false);
  };
  Owned<TTimer> freed = Timer("freed", 15);
  freed->OnTimer = [&](TObject*) {
    Note("freed");
    freed.reset();
  };
  VclAdvanceClock(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"once@10", "freed@15"}));
  EXPECT_EQ(VclRunningTimerCount(), 0);
}

TEST_F(TimerTest, OwnedTimerGoesWithItsOwner) {
  auto owner = Create<TComponent>(nullptr);
  auto* timer = CreateComponent<TTimer>(owner.get());
  timer->SetInterval(10);
  timer->OnTimer = [&](TObject*) { Note("t"); };
  owner.reset();
  VclAdvanceClock(0.1);
  EXPECT_TRUE(log.empty());
}

TEST_F(TimerTest, AFailingHandlerStopsTheClockAtItsMoment) {
  auto timer = Timer("t", 100);
  timer->OnTimer = [](TObject*) { throw EZqError("handler failed"); };
  EXPECT_THROW(VclAdvanceClock(1.0), EZqError);
  EXPECT_NEAR(VclClockSeconds() - start, 0.1, 1e-9);
  timer->OnTimer = [&](TObject*) { Note("t"); };
  VclAdvanceClock(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"t@200"}));
}

TEST_F(TimerTest, TheClockOnlyMovesOnAndNotFromInsideAHandler) {
  EXPECT_THROW(VclAdvanceClock(-0.1), EZqError);
  EXPECT_THROW(VclAdvanceClock(std::nan("")), EZqError);
  auto timer = Timer("t", 10);
  timer->OnTimer = [](TObject*) { VclAdvanceClock(1); };
  EXPECT_THROW(VclAdvanceClock(0.01), EZqError);
}

// A handler that opens a modal form with a timer of its own, as a menu
// polling the buttons does, while the clock moves on inside it.
TEST_F(TimerTest, AModalLoopInAHandlerRunsTheOtherTimersAndHoldsBackItsOwn) {
  Owned<TTimer> inner;
  auto opener = Timer("opener", 10);
  opener->OnTimer = [&](TObject*) {
    Note("opener");
    if (inner) return;
    inner = Timer("inner", 10);
    TVclModalLoop up;
    VclAdvanceClock(0.05);
    Note("closed");
  };
  VclAdvanceClock(0.01);
  // The opener missed 20 to 60 while its handler ran: one tick for them, at
  // once; the step ends where the inner one left the clock.
  EXPECT_EQ(log, (std::vector<std::string>{"opener@10", "inner@20", "inner@30", "inner@40", "inner@50", "inner@60",
                                           "closed@60", "opener@60"}));
  EXPECT_NEAR(VclClockSeconds() - start, 0.06, 1e-9);
  log.clear();
  // Both count on from their own starts.
  VclAdvanceClock(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"opener@70", "inner@70", "opener@80", "inner@80"}));
}

TEST_F(TimerTest, OnlyTheHandlerWithAModalLoopUpMayMoveTheClock) {
  auto opener = Timer("opener", 10);
  Owned<TTimer> inner;
  opener->OnTimer = [&](TObject*) {
    if (inner) return;
    inner = Timer("inner", 10);
    inner->OnTimer = [](TObject*) { VclAdvanceClock(0.01); };  // no modal loop of its own
    TVclModalLoop up;
    VclAdvanceClock(0.05);
  };
  EXPECT_THROW(VclAdvanceClock(0.01), EZqError);
  // The inner timer failed at its first tick; nothing is left firing.
  EXPECT_NEAR(VclClockSeconds() - start, 0.02, 1e-9);
  inner->SetEnabled(false);
  opener->OnTimer = [&](TObject*) { Note("opener"); };
  VclAdvanceClock(0.01);
  EXPECT_EQ(log, (std::vector<std::string>{"opener@20", "opener@30"}));
}

TEST_F(TimerTest, StepsPastTheClocksEndAreRefusedAndLeaveItWhereItWas) {
  VclAdvanceClock(9e12);
  const double at = VclClockSeconds();
  EXPECT_THROW(VclAdvanceClock(9e12), EZqError);
  EXPECT_THROW(VclAdvanceClock(1e300), EZqError);
  EXPECT_THROW(VclAdvanceClock(std::numeric_limits<double>::infinity()), EZqError);
  EXPECT_EQ(VclClockSeconds(), at);
}

}  // namespace
