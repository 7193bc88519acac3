/*
 * Checks the multimedia timer class by itself and then the chat window that uses such timers. The
 * first group moves the WinMM clock by hand and pumps the main thread's queue, so tick counts are
 * exact and no test waits in real time. Every timer there must also give back its period request,
 * which the fixture compares before and after each test. The window group runs on the shared
 * Linkdesk fixture and covers timer start state, layout, sounds and the pin, with the sounds
 * driven by the separate VCL clock.
 */
#include <gtest/gtest.h>

#include "LinkdeskTestSupport.h"
#include "MMTimerClass.h"
#include "Vcl/HostClock.h"
#include "Vcl/Thread.h"
#include "WinMM/MMSystem.h"

namespace {

// The timer service's clock is moved by hand; ticks reach OnTimer when the
// main thread pumps its queue.
class MMTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock has to be on before a test creates a timer, since a timer starts running on
    // creation.
    WinMMUseManualClock(true);
    requestsBefore = WinMMOutstandingPeriodRequests();
  }
  void TearDown() override {
    // The timers are locals of the test body, so they are already destroyed here and a request
    // still outstanding was leaked by one of them.
    EXPECT_EQ(WinMMOutstandingPeriodRequests(), requestsBefore);
    WinMMUseManualClock(false);
  }
  static void Advance(double seconds) {
    WinMMAdvanceClock(seconds);
    // Keeps pumping until nothing is queued, so all ticks due within the advance have reached
    // OnTimer when this returns.
    while (CheckSynchronize()) {
    }
  }
  int requestsBefore = 0;
};

}  // namespace

TEST_F(MMTimerTest, StartsAtOnceAndTicksOnTheMainThread) {
  Owned<TMMTimerClass> timer = Create<TMMTimerClass>();
  EXPECT_TRUE(timer->GetEnabled());
  EXPECT_EQ(timer->GetInterval(), 1000u);
  EXPECT_EQ(timer->GetResolution(), 0u);
  EXPECT_NE(timer->GetTimerID(), 0);
  EXPECT_EQ(WinMMOutstandingPeriodRequests(1000), 1);
  std::vector<TObject*> senders;
  bool onMain = true;
  timer->OnTimer = [&](TObject* sender) {
    senders.push_back(sender);
    onMain = onMain && IsMainThread();
  };
  // At 1000 ms, 3.5 seconds hold three full intervals, at 1, 2 and 3 seconds; the remaining half
  // gives no tick.
  Advance(3.5);
  EXPECT_EQ(senders, (std::vector<TObject*>{timer.get(), timer.get(), timer.get()}));
  EXPECT_TRUE(onMain);
  timer->SetEnabled(false);
  EXPECT_EQ(timer->GetTimerID(), 0);
  Advance(2);
  EXPECT_EQ(senders.size(), 3u);
}

TEST_F(MMTimerTest, IntervalsAreClampedAndARunningTimerRestarts) {
  Owned<TMMTimerClass> timer = Create<TMMTimerClass>();
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { ++ticks; };
  // Out-of-range values are pulled to the nearest limit and not rejected: 0 becomes the minimum
  // period, one above the maximum becomes the maximum.
  timer->SetInterval(0);
  EXPECT_EQ(timer->GetInterval(), TMMTimerClass::GetMinPeriod());
  timer->SetInterval(TMMTimerClass::GetMaxPeriod() + 1);
  EXPECT_EQ(timer->GetInterval(), TMMTimerClass::GetMaxPeriod());

  // Running: the new interval holds from now, with its own period.
  timer->SetInterval(100);
  int32_t id = timer->GetTimerID();
  // 0.25 s at 100 ms ticks at 100 and 200 ms. The 50 ms left over are lost in the restart below,
  // where 0.1 s at 40 ms adds ticks at 40 and 80 ms, making four.
  Advance(0.25);
  EXPECT_EQ(ticks, 2);
  timer->SetInterval(40);
  EXPECT_NE(timer->GetTimerID(), id);
  EXPECT_EQ(WinMMOutstandingPeriodRequests(100), 0);
  EXPECT_EQ(WinMMOutstandingPeriodRequests(40), 1);
  Advance(0.1);
  EXPECT_EQ(ticks, 4);

  // Stopped: only stored.
  timer->SetEnabled(false);
  timer->SetInterval(250);
  EXPECT_EQ(timer->GetTimerID(), 0);
  EXPECT_EQ(WinMMOutstandingPeriodRequests(250), 0);
  timer->SetEnabled(true);
  // Exactly one interval of 250 ms passes, so a tick due at the very end of an advance counts, and
  // the total goes from four to five.
  Advance(0.25);
  EXPECT_EQ(ticks, 5);
}

TEST_F(MMTimerTest, ResolutionIsHeldBetweenTheMinimumAndTheInterval) {
  Owned<TMMTimerClass> timer = Create<TMMTimerClass>();
  timer->SetInterval(50);
  // The upper limit is the interval, so 80 is cut to 50.
  timer->SetResolution(80);
  EXPECT_EQ(timer->GetResolution(), 50u);
  // A new timer reports resolution 0, but setting 0 explicitly gives the minimum period, and the
  // period request follows that resolution.
  timer->SetResolution(0);
  EXPECT_EQ(timer->GetResolution(), TMMTimerClass::GetMinPeriod());
  EXPECT_EQ(WinMMOutstandingPeriodRequests(TMMTimerClass::GetMinPeriod()), 1);
}

TEST_F(MMTimerTest, PeriodRequestsBalanceAfterAnySequence) {
  {
    Owned<TMMTimerClass> a = Create<TMMTimerClass>();
    Owned<TMMTimerClass> b = Create<TMMTimerClass>();
    const struct {
      int which;
      int action;  // 0 enable, 1 disable, 2 interval, 3 resolution
      // The steps include repeated enables and disables and changes to a stopped timer, the places
      // where a request could be taken or released twice. Both timers are running after the last
      // step, so their destruction has to release two requests.
      uint32_t value;
    } steps[] = {{0, 1, 0},  {0, 0, 0},  {0, 0, 0},  {1, 2, 30}, {1, 3, 10}, {0, 2, 0},  {1, 1, 0},
                 {1, 2, 70}, {1, 0, 0},  {0, 3, 5},  {0, 1, 0},  {0, 1, 0},  {1, 3, 90}, {0, 0, 0}};
    for (const auto& s : steps) {
      TMMTimerClass* t = s.which == 0 ? a.get() : b.get();
      if (s.action == 0) t->SetEnabled(true);
      if (s.action == 1) t->SetEnabled(false);
      if (s.action == 2) t->SetInterval(s.value);
      if (s.action == 3) t->SetResolution(s.value);
      int running = (a->GetTimerID() != 0) + (b->GetTimerID() != 0);
      // One request per running timer: after the first step only b runs, so the count is one above
      // the start, and enabling a twice brings it to two, not three.
      EXPECT_EQ(WinMMOutstandingPeriodRequests(), requestsBefore + running);
    }
  }
  Advance(0.5);  // a tick queued before the timers went is dropped
}

namespace {

// Gives the window tests the shared host and dialog responder under a suite name of their own; the
// manual WinMM clock is not switched on here.
class MMTimerWindowTest : public TLinkdeskTestBase {};

}  // namespace

TEST_F(MMTimerWindowTest, TheWindowsMultimediaTimersStartDisabled) {
  Owned<TFormChat> chat = ShowChat("0");
  for (TMMTimerClass* t : {chat->MMTimerLandscape(), chat->MMTimerCPS(), chat->MMTimerNDS()}) {
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->GetEnabled());
    EXPECT_EQ(t->GetTimerID(), 0);
  }
  EXPECT_EQ(chat->MMTimerLandscape()->GetInterval(), 100u);
  EXPECT_EQ(chat->MMTimerCPS()->GetInterval(), 100u);
  chat->Close();
  // The accessor gives null once the window is closed, so callers cannot keep using a timer across
  // a close.
  EXPECT_EQ(chat->MMTimerNDS(), nullptr);
}

TEST_F(MMTimerWindowTest, LayoutFollowsTheChatSizeAndTheReceiveOptions) {
  // Expected sizes follow from the chat size: display is 60 + 50 * size, middle is display + 30,
  // and the page starts at display + 150. The page is 200 high with the options and 170 without,
  // and the window adds 70 below. Size 3 without options gives 210, 240, 360, 170 and 360 + 170 +
  // 70 = 600.
  struct Case {
    int size;
    bool options;
    int window, display, middle, pageTop, pageHeight;
  } cases[] = {
      {0, true, 480, 60, 90, 210, 200},  {0, false, 450, 60, 90, 210, 170},
      {3, false, 600, 210, 240, 360, 170}, {2, true, 580, 160, 190, 310, 200},
  };
  Owned<TFormChat> chat = ShowChat("0");
  for (const Case& c : cases) {
    chat->ChangeChatSize(c.size);
    chat->ShowReceiveOptions(c.options);
    EXPECT_EQ(chat->GetHeight(), c.window) << c.size << c.options;
    EXPECT_EQ(chat->MemoChat->GetHeight(), c.display);
    EXPECT_EQ(chat->MemoMember->GetHeight(), c.display);
    EXPECT_EQ(chat->PanelMiddle->GetHeight(), c.middle);
    EXPECT_EQ(chat->PageControl->GetTop(), c.pageTop);
    EXPECT_EQ(chat->PageControl->GetHeight(), c.pageHeight);
    EXPECT_EQ(chat->PanelRecvOption->GetVisible(), c.options);
  }
  // The up arrow makes the panel smaller.
  chat->ChangeChatSize(2);
  chat->UpDownChatSize->ClickArrow(btNext);
  EXPECT_EQ(chat->Settings().ChatSize, 1);
  // The caption still belongs to shown options, as the last case left them visible.
  EXPECT_EQ(chat->BtnRecvOption->GetCaption(), "<<Receive Options");
  chat->Close();
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Linkdesk", "Linkdesk", "ChatSize", -1), 1);
}

TEST_F(MMTimerWindowTest, SoundsBeepTheirCountAHundredMillisecondsApart) {
  // The counts are stored before the window is created: 0 means silent, 2 means two beeps.
  WriteSetting("LogOnSound", "0");
  WriteSetting("LogOffSound", "2");
  Owned<TFormChat> chat = ShowChat("0");
  WinMMClearRecordedBeeps();
  chat->PlayLogOnSound();
  VclAdvanceClock(1);
  EXPECT_TRUE(WinMMRecordedBeeps().empty());
  double start = VclClockSeconds();
  chat->PlayLogOffSound();
  VclAdvanceClock(1);
  std::vector<double> beeps = WinMMRecordedBeeps();
  ASSERT_EQ(beeps.size(), 2u);
  // The first beep comes one timer interval after the call, not at once, and the timer switches
  // itself off after the last.
  EXPECT_NEAR(beeps[0] - start, 0.1, 1e-9);
  EXPECT_NEAR(beeps[1] - start, 0.2, 1e-9);
  EXPECT_FALSE(chat->TimerLogOff->GetEnabled());
  chat->Close();
}

TEST_F(MMTimerWindowTest, ThePinKeepsTheWindowOnTopAndIsSaved) {
  Owned<TFormChat> chat = ShowChat("0");
  int height = chat->GetHeight(), top = chat->GetTop();
  chat->BtnPin->Click();
  EXPECT_EQ(chat->GetFormStyle(), fsStayOnTop);
  // Changing the form style must not move or resize the window.
  EXPECT_EQ(chat->GetHeight(), height);
  EXPECT_EQ(chat->GetTop(), top);
  chat->Close();
  EXPECT_TRUE(globalEnvironment->ReadBoolFrom("Linkdesk", "Linkdesk", "ChatPinned", false));
  chat->Show();
  // The same form is shown again after closing, and its pin button has to come up pressed, so the
  // next click releases it.
  EXPECT_TRUE(chat->BtnPin->GetDown());
  chat->BtnPin->Click();
  EXPECT_EQ(chat->GetFormStyle(), fsNormal);
  chat->Close();
}
