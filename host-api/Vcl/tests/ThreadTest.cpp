// Worker threads and the main-thread queue, posted messages; the host's cycling thread.
// Nothing here sleeps to wait: the tests wait on the events they expect.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "Vcl/AppEvnts.h"
#include "Vcl/SyncObjs.h"
#include "Vcl/Thread.h"
#include "ZqPluginControls/ZqThread.h"

namespace {

// A worker that runs a given body.
class TBodyThread : public TThread {
 public:
  // The base is told to start suspended, so Execute cannot run before p_body has been constructed;
  // the tests call Start themselves.
  explicit TBodyThread(std::function<void(TBodyThread&)> body) : TThread(true), p_body(std::move(body)) {}
  using TThread::SetReturnValue;

 protected:
  // The body gets the thread itself, so a lambda can queue work or watch for termination before
  // the variable holding the thread has been assigned.
  void Execute() override { p_body(*this); }

 private:
  std::function<void(TBodyThread&)> p_body;
};

// Pumps the main-thread queue until `done` holds (each pump waits for work).
void PumpUntil(const std::function<bool()>& done) {
  // The limit on rounds turns a condition that never comes true into a failed test instead of a
  // hang.
  for (int i = 0; i < 10000 && !done(); ++i) CheckSynchronize(50);
  // A failed assertion leaves only this function; the calling test goes on.
  ASSERT_TRUE(done());
}

TEST(ThreadTest, QueuedWorkRunsOnTheMainThread) {
  bool ran = false;
  std::thread::id ranOn;
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    t.Queue([&] {
      ran = true;
      ranOn = std::this_thread::get_id();
    });
  });
  worker->Start();
  worker->WaitFor();  // may already run it while it waits
  // This covers the case where WaitFor returned without running the queued work. In both cases it
  // ran on this thread, so ran needs no atomic.
  CheckSynchronize();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ThreadTest, QueuedWorkWaitsForCheckSynchronize) {
  std::atomic<bool> ran{false};
  std::promise<void> queued;
  std::promise<void> release;
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    t.Queue([&] { ran = true; });
    queued.set_value();
    // The worker is held inside its body so that the test can look at the queue while the thread
    // is still alive, without WaitFor running the work first.
    release.get_future().wait();
  });
  worker->Start();
  queued.get_future().wait();
  EXPECT_FALSE(ran);
  // The result tells whether any work was run, which is why the second call below returns false.
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_TRUE(ran);
  EXPECT_FALSE(CheckSynchronize());  // nothing left
  release.set_value();
  worker->WaitFor();
}

TEST(ThreadTest, SynchronizeBlocksTheWorkerUntilTheMainThreadRanIt) {
  std::atomic<int> stage{0};
  int value = 0;
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    stage = 1;
    // The main thread writes value and the worker reads it only after this call returns, so a
    // plain int is enough.
    t.Synchronize([&] { value = 42; });
    stage = 2;  // only after the main thread ran it
    t.SetReturnValue(value);
  });
  worker->Start();
  PumpUntil([&] { return value == 42; });
  // WaitFor returns what the worker passed to SetReturnValue.
  EXPECT_EQ(worker->WaitFor(), 42);
  EXPECT_EQ(stage, 2);
}

TEST(ThreadTest, ASynchronizedErrorGoesBackToTheWorker) {
  std::promise<std::string> seenByWorker;
  auto seen = seenByWorker.get_future();
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    try {
      // The exception is raised on the main thread but comes out of Synchronize on the worker,
      // where it can be caught like any other.
      t.Synchronize([] { throw EZqError("main thread refused"); });
      seenByWorker.set_value("nothing");
    } catch (const EZqError& e) {
      seenByWorker.set_value(e.what());
    }
  });
  worker->Start();
  // A wait of zero only polls. Blocking on the future here would keep this thread from pumping,
  // and the worker would wait for it forever.
  PumpUntil([&] { return seen.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_EQ(seen.get(), "main thread refused");
  worker->WaitFor();
}

TEST(ThreadTest, QueuedAndWorkerErrorsStayWhereTheyHappened) {
  std::promise<void> queued;
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    t.Queue([] { throw EZqError("queued work failed"); });
    queued.set_value();
    throw EZqError("worker failed");
  });
  worker->Start();
  // Once this returns, the failing work is certain to be in the queue, so the next call must meet
  // it.
  queued.get_future().wait();
  try {
    // No worker waits for queued work, so its exception comes out of the pump itself.
    CheckSynchronize();
    FAIL() << "the queued work's error was lost";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "queued work failed");
  }
  worker->WaitFor();  // the worker's own error does not cross over
  // The worker's exception ends its body and is kept only as text.
  EXPECT_EQ(worker->GetFatalErrorText(), "worker failed");
}

TEST(ThreadTest, TerminateIsSeenByExecuteAndOnTerminateRunsOnTheMainThread) {
  std::thread::id terminatedOn;
  std::promise<void> running;
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    // The signal comes before the loop, so the check of Finished below happens while the body is
    // still running.
    running.set_value();
    while (!t.Terminated()) std::this_thread::yield();
  });
  worker->OnTerminate = [&](TObject*) { terminatedOn = std::this_thread::get_id(); };
  worker->Start();
  running.get_future().wait();
  EXPECT_FALSE(worker->Finished());
  worker->Terminate();
  // Nothing else here pumps the queue, so OnTerminate has to be run by this wait, on the waiting
  // thread.
  worker->WaitFor();
  EXPECT_TRUE(worker->Finished());
  EXPECT_EQ(terminatedOn, std::this_thread::get_id());
  // A thread that has finished cannot be started a second time.
  EXPECT_THROW(worker->Start(), EThread);
}

TEST(ThreadTest, FreeingAThreadEndsItAndDropsWhatItQueued) {
  bool ran = false;
  std::promise<void> queued;
  auto worker = Create<TBodyThread>([&](TBodyThread& t) {
    // Passing the thread ties the work to it, which is what lets freeing the thread find and drop
    // it.
    TThread::ForceQueue(&t, [&] { ran = true; });
    queued.set_value();
    while (!t.Terminated()) std::this_thread::yield();
  });
  worker->Start();
  queued.get_future().wait();
  worker.reset();  // terminates, waits, drops its queued work
  CheckSynchronize();
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, WorkOnTheMainThreadRunsAtOnceUnlessForced) {
  int n = 0;
  // With no thread named, the calling thread decides: on the main thread both calls run their work
  // before returning, and only ForceQueue leaves it for the next pump.
  TThread::Queue(nullptr, [&] { ++n; });
  TThread::Synchronize(nullptr, [&] { ++n; });
  EXPECT_EQ(n, 2);
  TThread::ForceQueue(nullptr, [&] { ++n; });
  EXPECT_EQ(n, 2);
  CheckSynchronize();
  EXPECT_EQ(n, 3);
}

TEST(ThreadTest, CheckSynchronizeBelongsToTheMainThread) {
  // The launch policy matters: a deferred task would run inside get() on the main thread, where
  // the call is allowed.
  auto result = std::async(std::launch::async, [] {
    try {
      CheckSynchronize();
      return false;
    } catch (const EThread&) {
      return true;
    }
  });
  EXPECT_TRUE(result.get());
}

// ---------------------------------------------------------------- TZqThread

class TCountingThread : public TZqThread {
 public:
  // The worker calls Run again and again until it is stopped. Each call sleeps first, then counts
  // either as a full cycle or as one that saw the stop request.
  explicit TCountingThread(unsigned sleepMs) : TZqThread("I/O Thread"), p_sleepMs(sleepMs) {}
  std::atomic<int> cycles{0};
  std::atomic<int> stoppedCycles{0};
  std::promise<void> firstCycle;
  std::atomic<bool> signalled{false};

 protected:
  void Run() override {
    Sleep(p_sleepMs);
    if (StopRequested()) {
      ++stoppedCycles;
      return;
    }
    ++cycles;
    // A promise can be set only once and a second attempt throws, so the flag lets only the first
    // cycle through.
    if (!signalled.exchange(true)) firstCycle.set_value();
  }

 private:
  unsigned p_sleepMs;
};

TEST(ZqThreadTest, CyclesRunBetweenStartAndStopAndStartAgain) {
  auto thread = Create<TCountingThread>(0);
  EXPECT_FALSE(thread->IsRunning());
  EXPECT_EQ(thread->GetThreadName(), "I/O Thread");
  thread->Start();
  thread->firstCycle.get_future().wait();
  // Stop returns after the worker has left its cycle, so the counter is steady and the promise can
  // be replaced without a race.
  thread->Stop();
  EXPECT_TRUE(thread->StopRequested());
  EXPECT_FALSE(thread->IsRunning());
  int afterStop = thread->cycles;
  EXPECT_GE(afterStop, 1);
  // The flag and the promise are both renewed before Start; otherwise the new run would not signal
  // and the wait below would hang.
  thread->signalled = false;
  thread->firstCycle = std::promise<void>();
  thread->Start();
  EXPECT_FALSE(thread->StopRequested());
  thread->firstCycle.get_future().wait();
  thread->Stop();
  EXPECT_GT(thread->cycles, afterStop);
}

TEST(ZqThreadTest, StopCutsALongSleepShortAndTheCycleSeesTheStopFlag) {
  auto thread = Create<TCountingThread>(60 * 60 * 1000);  // an hour
  thread->Start();
  thread->Stop();  // returns at once: the sleep wakes
  EXPECT_EQ(thread->cycles, 0);
  // Stop may arrive before the worker has entered its first cycle, so zero is as valid as one.
  EXPECT_LE(thread->stoppedCycles, 1);
}

TEST(ZqThreadTest, FreeingARunningThreadEndsIt) {
  auto thread = Create<TCountingThread>(60 * 60 * 1000);
  thread->Start();
  // Freeing must wake the sleep as Stop does, or this line would block for an hour.
  thread.reset();
  SUCCEED();
}

class TFailingThread : public TZqThread {
 public:
  TFailingThread() : TZqThread("failing") {}

 protected:
  void Run() override { throw EZqError("device gone"); }
};

TEST(ZqThreadTest, ACycleThatRaisesEndsTheWorkerWithItsError) {
  auto thread = Create<TFailingThread>();
  thread->Start();
  // The wait ends without a Stop because the exception has already ended the worker.
  thread->WaitFor();
  EXPECT_EQ(thread->GetFatalErrorText(), "device gone");
  EXPECT_FALSE(thread->IsRunning());
  try {
    // The earlier error prevents a new start and is quoted in the exception.
    thread->Start();
    FAIL();
  } catch (const EThread& e) {
    EXPECT_NE(std::string(e.what()).find("device gone"), std::string::npos) << e.what();
  }
}

TEST(EventTest, ManualStaysSetAutomaticLetsOneThrough) {
  // The first argument chooses manual reset and the second the initial state. A wait of 0 only
  // looks at the state.
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(1), TWaitResult::wrTimeout);

  TEvent automatic(false, true);
  // A successful wait resets an automatic event, so the next one times out.
  EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(EventTest, AWaiterWakesWhenAnotherThreadSetsIt) {
  TEvent ready(true, false), go(true, false);
  auto waiter = std::async(std::launch::async, [&] {
    ready.SetEvent();
    return go.WaitFor(-1);
  });
  // This makes sure the other thread is running. It may not have reached its wait yet, but the
  // manual event stays set, so the wake cannot be lost.
  ASSERT_EQ(ready.WaitFor(10000), TWaitResult::wrSignaled);
  go.SetEvent();
  EXPECT_EQ(waiter.get(), TWaitResult::wrSignaled);
}

}  // namespace

namespace {

TEST(PostedMessages, ReachTheComponentsAtThePumpInOrderUntilOneHandlesThem) {
  std::vector<std::string> heard;
  auto first = std::make_unique<TApplicationEvents>(nullptr);
  auto second = std::make_unique<TApplicationEvents>(nullptr);
  first->OnMessage = [&](TMsg& msg, bool& handled) {
    heard.push_back("first " + std::to_string(msg.wParam));
    // Marking message 2 as handled keeps it from the second component, which is why "second 2" is
    // absent.
    handled = msg.wParam == 2;
  };
  second->OnMessage = [&](TMsg& msg, bool&) { heard.push_back("second " + std::to_string(msg.wParam)); };
  PostMessage(nullptr, 0x0901, 1, 0);
  PostMessage(nullptr, 0x0901, 2, 0);
  EXPECT_TRUE(heard.empty());  // nothing before the pump
  CheckSynchronize();
  EXPECT_EQ((std::vector<std::string>{"first 1", "second 1", "first 2"}), heard);

  // A component freed before the pump hears nothing; a raising handler's
  // exception comes out of the pump.
  PostMessage(nullptr, 0x0901, 3, 0);
  first.reset();
  // The handler is changed after posting and still gets the message, because handlers are called
  // only at the pump.
  second->OnMessage = [](TMsg&, bool&) { throw EZqError("refused"); };
  EXPECT_THROW(CheckSynchronize(), EZqError);
  EXPECT_EQ(3u, heard.size());
}

}  // namespace
