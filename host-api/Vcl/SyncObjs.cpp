/*
 * Keeps one flag under a mutex and wakes waiting threads through a condition variable; a waiter
 * that finds the flag set clears it again unless the event is manual-reset.
 */
#include "Vcl/SyncObjs.h"

#include <chrono>

TEvent::TEvent(bool manualReset, bool initialState) : p_manualReset(manualReset), p_set(initialState) {}

void TEvent::SetEvent() {
  {
    std::lock_guard lock(p_lock);
    p_set = true;
  }
  p_changed.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(p_lock);
  p_set = false;
}

TWaitResult TEvent::WaitFor(int timeoutMs) {
  std::unique_lock lock(p_lock);
  auto isSet = [this] { return p_set; };
  if (timeoutMs < 0)
    p_changed.wait(lock, isSet);
  else if (!p_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
    return TWaitResult::wrTimeout;
  // Still under the lock, so two waiters cannot both take one automatic signal.
  if (!p_manualReset) p_set = false;
  return TWaitResult::wrSignaled;
}

bool TEvent::IsSet() const {
  std::lock_guard lock(p_lock);
  return p_set;
}
