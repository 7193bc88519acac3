// Events threads wait on: set, reset, and waited for with a time-out.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Vcl/Classes.h"

enum class TWaitResult { wrSignaled, wrTimeout };

class ZQ_API TEvent : public TObject {
 public:
  // A manual-reset event stays set until ResetEvent; an automatic one lets
  // one waiter through and resets itself.
  explicit TEvent(bool manualReset = true, bool initialState = false);
  void SetEvent();
  void ResetEvent();
  // Waits up to timeoutMs milliseconds (negative: without end).
  TWaitResult WaitFor(int timeoutMs);
  bool IsSet() const;

 private:
  mutable std::mutex p_lock;
  std::condition_variable p_changed;
  bool p_manualReset;
  bool p_set;
};
