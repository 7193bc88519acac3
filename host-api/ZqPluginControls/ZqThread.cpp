#include "ZqPluginControls/ZqThread.h"

#include <chrono>

TZqThread::TZqThread(const std::string& threadName, TZqThreadStartOptions options)
    : TThread(true), p_name(threadName), p_options(options) {
  NameThreadForDebugging(threadName);
}

void TZqThread::BeforeDestruction() {
  {
    std::lock_guard lock(p_mutex);
    p_running = false;
    p_stopFlag = true;
  }
  p_wake.notify_all();
  TThread::BeforeDestruction();
}

void TZqThread::Start() {
  if (Finished()) {
    std::string error = GetFatalErrorText();
    throw EThread("The thread \"" + p_name + "\" has ended" + (error.empty() ? "" : ": " + error));
  }
  {
    std::lock_guard lock(p_mutex);
    p_stopFlag = false;
    p_running = true;
  }
  p_wake.notify_all();
  if (!Started()) TThread::Start();
}

void TZqThread::Stop() {
  std::unique_lock lock(p_mutex);
  p_stopFlag = true;
  p_running = false;
  p_wake.notify_all();
  if (!Started() || Finished()) return;
  // From the worker itself (inside Run) waiting would never end.
  if (std::this_thread::get_id() == p_workerId) return;
  p_wake.wait(lock, [&] { return !p_inCycle || Finished(); });
}

bool TZqThread::StopRequested() const {
  std::lock_guard lock(p_mutex);
  return p_stopFlag;
}

bool TZqThread::IsRunning() const {
  std::lock_guard lock(p_mutex);
  return p_running;
}

bool TZqThread::Sleep(unsigned milliseconds) {
  std::unique_lock lock(p_mutex);
  return !p_wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [&] { return p_stopFlag || Terminated(); });
}

void TZqThread::TerminatedSet() {
  { std::lock_guard lock(p_mutex); }
  p_wake.notify_all();
}

void TZqThread::EndCycle(bool stop) {
  {
    std::lock_guard lock(p_mutex);
    p_inCycle = false;
    if (stop) p_running = false;
  }
  p_wake.notify_all();
}

void TZqThread::Execute() {
  {
    std::lock_guard lock(p_mutex);
    p_workerId = std::this_thread::get_id();
  }
  for (;;) {
    {
      std::unique_lock lock(p_mutex);
      p_wake.wait(lock, [&] { return p_running || Terminated(); });
      if (Terminated()) break;
      p_inCycle = true;
    }
    try {
      Run();
    } catch (...) {
      EndCycle(true);  // the worker ends with the error (GetFatalErrorText)
      throw;
    }
    EndCycle(false);
    if (p_options.CyclePauseMs > 0) Sleep(p_options.CyclePauseMs);
  }
}
