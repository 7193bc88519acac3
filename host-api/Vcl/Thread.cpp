/*
 * Runs a TThread's Execute on its own std::thread and carries work back to the main thread through
 * one process-wide queue. Workers append items and signal `arrived`; CheckSynchronize takes them
 * off in order, runs them with the lock released and, for items with a waiter, reports the outcome
 * through `done`. The end of a worker is announced under the same mutex and on the same condition,
 * so WaitFor on the main thread can sleep until there is either work or nothing left to wait for.
 */
#include "Vcl/Thread.h"

#include <pthread.h>

#include <chrono>
#include <deque>
#include <memory>

namespace {

// Shared by the queued item and the blocked worker; both fields are touched only under the queue's
// mutex.
struct TSyncWaiter {
  bool done = false;
  std::exception_ptr error;
};

struct TSyncItem {
  TThread* thread = nullptr;
  TThreadProcedure procedure;
  std::shared_ptr<TSyncWaiter> waiter;  // set for Synchronize
};

// The main-thread queue. `arrived` wakes the main thread (new work, or a
// worker that finished); `done` wakes workers waiting in Synchronize.
struct TMainQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::condition_variable done;
  std::deque<TSyncItem> items;
  std::thread::id mainThread = std::this_thread::get_id();
};

TMainQueue& MainQueue() {
  static TMainQueue* queue = new TMainQueue;  // lives as long as the process
  return *queue;
}

// The library is loaded by the main thread: take it as such.
const bool gMainThreadKnown = (MainQueue(), true);

void Push(TSyncItem item) {
  TMainQueue& q = MainQueue();
  {
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(item));
  }
  q.arrived.notify_all();
}

std::string ErrorText(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

bool IsMainThread() {
  (void)gMainThreadKnown;
  TMainQueue& q = MainQueue();
  std::lock_guard lock(q.mutex);
  return q.mainThread == std::this_thread::get_id();
}

void SetMainThread() {
  TMainQueue& q = MainQueue();
  std::lock_guard lock(q.mutex);
  q.mainThread = std::this_thread::get_id();
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) throw EThread("CheckSynchronize called outside the main thread");
  TMainQueue& q = MainQueue();
  size_t pending = 0;
  {
    std::unique_lock lock(q.mutex);
    // The predicate ignores the wake-up of a finished worker, which signals `arrived` without
    // adding an item.
    if (timeoutMs > 0)
      q.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return !q.items.empty(); });
    pending = q.items.size();
  }
  bool ran = false;
  // Only what was queued before this call: work queued by the work itself
  // waits for the next pump.
  for (; pending > 0; --pending) {
    TSyncItem item;
    {
      std::lock_guard lock(q.mutex);
      // Procedures run unlocked, so a nested pump or RemoveQueuedEvents may have shortened the
      // queue since the count was taken.
      if (q.items.empty()) break;
      item = std::move(q.items.front());
      q.items.pop_front();
    }
    ran = true;
    if (!item.waiter) {
      // An exception here leaves CheckSynchronize at once; the item is already off the queue and
      // does not run again.
      item.procedure();
      continue;
    }
    std::exception_ptr error;
    try {
      item.procedure();
    } catch (...) {
      error = std::current_exception();
    }
    {
      // Hands the error over and lets go of it under the lock, so the
      // waiting worker alone holds it from then on.
      std::lock_guard lock(q.mutex);
      item.waiter->error = std::move(error);
      item.waiter->done = true;
      item.waiter.reset();
      item.procedure = nullptr;
    }
    // Workers in Synchronize share this condition, so all are woken and each checks its own
    // waiter.
    q.done.notify_all();
  }
  return ran;
}

// ---------------------------------------------------------------- TThread

TThread::TThread(bool createSuspended) : p_createSuspended(createSuspended) {}

TThread::~TThread() {
  // Normally done in BeforeDestruction; this covers a plain delete.
  if (p_thread.joinable() && p_thread.get_id() != std::this_thread::get_id()) {
    // Sets the flag directly: at this stage a derived TerminatedSet can no longer be reached.
    p_terminated = true;
    Join();
  }
}

void TThread::AfterConstruction() {
  TObject::AfterConstruction();
  if (!p_createSuspended) Start();
}

void TThread::BeforeDestruction() {
  RemoveQueuedEvents(this);
  std::thread::id worker;
  {
    std::lock_guard lock(p_mutex);
    worker = p_thread.get_id();
  }
  // WaitFor throws for the worker's own thread and for one that frees itself, so neither is waited
  // for here.
  if (p_started && worker != std::this_thread::get_id() && !p_freeOnTerminate) {
    Terminate();
    WaitFor();
  }
  TObject::BeforeDestruction();
}

void TThread::Start() {
  std::lock_guard lock(p_mutex);
  if (p_started) throw EThread("Cannot call Start on a running or finished thread");
  p_started = true;
  p_thread = std::thread([this] { Run(); });
}

void TThread::Terminate() {
  p_terminated = true;
  TerminatedSet();
}

void TThread::Run() {
  {
    std::lock_guard lock(p_mutex);  // Start has stored p_thread
    // Linux allows 16 bytes including the closing zero and refuses a longer name outright, hence
    // the cut to 15.
    if (!p_debugName.empty())
      pthread_setname_np(pthread_self(), p_debugName.substr(0, 15).c_str());
  }
  std::exception_ptr fatal;
  try {
    Execute();
  } catch (...) {
    fatal = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    // An error from OnTerminate is kept only when Execute raised none, so the first cause
    // survives.
    if (!fatal) fatal = std::current_exception();
  }
  bool freeSelf;
  {
    std::lock_guard lock(p_mutex);
    p_fatal = fatal;
    p_fatalText = ErrorText(fatal);
    freeSelf = p_freeOnTerminate;
    // Must come before the object is freed: destroying a std::thread that is still joinable ends
    // the process.
    if (freeSelf) p_thread.detach();
  }
  TMainQueue& q = MainQueue();
  {
    // The flag is atomic, yet set under the queue's mutex: otherwise WaitFor could test it, miss
    // the notification that follows and sleep on.
    std::lock_guard lock(q.mutex);
    p_finished = true;
  }
  q.arrived.notify_all();
  if (freeSelf) TObjectFree{}(this);
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(this, [this] { OnTerminate(this); });
}

int TThread::WaitFor() {
  if (p_freeOnTerminate) throw EThread("Cannot wait for a thread that frees itself");
  if (!p_started) return p_returnValue;
  if (p_thread.get_id() == std::this_thread::get_id())
    throw EThread("A thread cannot wait for itself");
  if (IsMainThread()) {
    TMainQueue& q = MainQueue();
    // Joining at once would deadlock with a worker blocked in Synchronize, so the queue is pumped
    // until the worker is finished. The lock is taken only for the sleep, because CheckSynchronize
    // locks the same mutex itself.
    while (!p_finished) {
      CheckSynchronize();
      std::unique_lock lock(q.mutex);
      q.arrived.wait(lock, [&] { return p_finished.load() || !q.items.empty(); });
    }
  }
  Join();
  return p_returnValue;
}

void TThread::Join() {
  if (p_thread.joinable()) p_thread.join();
}

std::exception_ptr TThread::GetFatalException() const {
  std::lock_guard lock(p_mutex);
  return p_fatal;
}

std::string TThread::GetFatalErrorText() const {
  std::lock_guard lock(p_mutex);
  return p_fatalText;
}

// Run reads the name once, before Execute, so it has to be set before the thread starts to take
// effect.
void TThread::NameThreadForDebugging(const std::string& name) {
  std::lock_guard lock(p_mutex);
  p_debugName = name;
}

void TThread::Queue(TThread* thread, TThreadProcedure procedure) {
  if (IsMainThread()) {
    procedure();
    return;
  }
  Push({thread, std::move(procedure), nullptr});
}

void TThread::ForceQueue(TThread* thread, TThreadProcedure procedure) {
  Push({thread, std::move(procedure), nullptr});
}

void TThread::Synchronize(TThread* thread, TThreadProcedure procedure) {
  if (IsMainThread()) {
    procedure();
    return;
  }
  auto waiter = std::make_shared<TSyncWaiter>();
  Push({thread, std::move(procedure), waiter});
  TMainQueue& q = MainQueue();
  std::unique_lock lock(q.mutex);
  q.done.wait(lock, [&] { return waiter->done; });
  if (waiter->error) std::rethrow_exception(waiter->error);
}

void TThread::RemoveQueuedEvents(TThread* thread) {
  TMainQueue& q = MainQueue();
  std::lock_guard lock(q.mutex);
  // Synchronize items stay: their worker waits for them.
  std::erase_if(q.items, [&](const TSyncItem& item) { return item.thread == thread && !item.waiter; });
}

void TThread::Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
