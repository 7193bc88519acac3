// Worker threads and the main-thread queue. Work handed to the main thread
// (Queue, Synchronize) runs only when the main thread pumps the queue with
// CheckSynchronize (the host's loop does, and WaitFor on the main thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Vcl/Classes.h"

using TThreadProcedure = std::function<void()>;

class ZQ_API EThread : public EZqError {
 public:
  using EZqError::EZqError;
};

// The thread that runs the host's loop: the one that loaded this library,
// until SetMainThread names another.
ZQ_API bool IsMainThread();
ZQ_API void SetMainThread();

// Runs the work queued for the main thread so far (main thread only). With
// a timeout it first waits up to that many milliseconds for work to come.
// True when anything ran. A queued procedure that raises passes its
// exception on; what remains queued runs at the next call.
ZQ_API bool CheckSynchronize(int timeoutMs = 0);

class ZQ_API TThread : public TObject {
 public:
  // A thread made suspended starts with Start; otherwise it starts as soon
  // as construction is complete (in AfterConstruction).
  explicit TThread(bool createSuspended = true);
  ~TThread() override;
  void AfterConstruction() override;
  // Terminates and waits while the object is still whole.
  void BeforeDestruction() override;

  void Start();
  // Sets the Terminated flag; Execute is expected to look at it.
  void Terminate();
  // Waits until Execute has returned; on the main thread it pumps the
  // main-thread queue meanwhile, so a worker blocked in Synchronize ends.
  int WaitFor();

  bool Terminated() const { return p_terminated.load(); }
  bool Started() const { return p_started; }
  bool Finished() const { return p_finished.load(); }
  int GetReturnValue() const { return p_returnValue; }
  // The thread frees itself after Execute (and OnTerminate); such a thread
  // must not be held by an Owned pointer. Off by default.
  bool GetFreeOnTerminate() const { return p_freeOnTerminate; }
  void SetFreeOnTerminate(bool value) { p_freeOnTerminate = value; }
  // What Execute raised, if anything; the thread ended there.
  std::exception_ptr GetFatalException() const;
  std::string GetFatalErrorText() const;
  // Runs on the main thread (synchronized) after Execute.
  TNotifyEvent OnTerminate;

  // Hands a procedure to the main thread and goes on. On the main thread
  // it runs at once (ForceQueue queues it all the same).
  void Queue(TThreadProcedure procedure) { Queue(this, std::move(procedure)); }
  // Hands a procedure to the main thread and waits until it ran there; its
  // exception is raised here. On the main thread it runs at once.
  void Synchronize(TThreadProcedure procedure) { Synchronize(this, std::move(procedure)); }
  static void Queue(TThread* thread, TThreadProcedure procedure);
  static void ForceQueue(TThread* thread, TThreadProcedure procedure);
  static void Synchronize(TThread* thread, TThreadProcedure procedure);
  // Drops what the thread queued and the main thread has not run yet.
  static void RemoveQueuedEvents(TThread* thread);
  static void Sleep(int milliseconds);

 protected:
  virtual void Execute() = 0;
  // Raises OnTerminate on the main thread.
  virtual void DoTerminate();
  // Called by Terminate, on the terminating thread, to wake waits.
  virtual void TerminatedSet() {}
  void SetReturnValue(int value) { p_returnValue = value; }
  // Names the worker for debuggers (at most 15 characters show).
  void NameThreadForDebugging(const std::string& name);

 private:
  std::thread p_thread;
  std::atomic<bool> p_terminated{false};
  std::atomic<bool> p_finished{false};
  bool p_started = false;
  bool p_createSuspended;
  bool p_freeOnTerminate = false;
  int p_returnValue = 0;
  std::string p_debugName;
  mutable std::mutex p_mutex;
  std::exception_ptr p_fatal;
  std::string p_fatalText;

  void Run();
  void Join();
};
