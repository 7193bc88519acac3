// The host's thread class: a worker that runs one cycle (Run) again and
// again between Start and Stop, and can be started again after a stop.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Vcl/Thread.h"

struct ZQ_API TZqThreadStartOptions {
  // Pause between two cycles, in milliseconds (cut short by Stop).
  unsigned CyclePauseMs = 0;
};

class ZQ_API TZqThread : public TThread {
 public:
  explicit TZqThread(const std::string& threadName, TZqThreadStartOptions options = {});
  // Stops the cycles and ends the worker while the object is whole.
  void BeforeDestruction() override;

  // Clears the stop flag and lets the cycles run (starting the worker the
  // first time). Raises EThread when the worker has ended with an error.
  void Start();
  // Sets the stop flag, wakes Sleep and returns once no cycle runs any
  // more; called from the worker itself it only sets the flag.
  void Stop();
  // The stop flag: set by Stop (and when the object goes), cleared by Start.
  bool StopRequested() const;
  // Cycles are running (started and not stopped).
  bool IsRunning() const;
  const std::string& GetThreadName() const { return p_name; }

  // The host thread's sleep: waits `milliseconds`, or less when Stop comes
  // meanwhile. True when it slept the whole time.
  bool Sleep(unsigned milliseconds);

 protected:
  // One cycle.
  virtual void Run() = 0;
  void Execute() final;
  void TerminatedSet() override;

 private:
  std::string p_name;
  TZqThreadStartOptions p_options;
  mutable std::mutex p_mutex;
  std::condition_variable p_wake;
  bool p_running = false;
  bool p_stopFlag = false;
  bool p_inCycle = false;
  std::thread::id p_workerId;

  void EndCycle(bool stop);
};
