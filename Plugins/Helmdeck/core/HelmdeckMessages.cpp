/*
 * Keeps the installed message handler in one atomic pointer, which can be swapped while another
 * thread reads it.
 */
#include "HelmdeckMessages.h"

#include <atomic>

namespace {
std::atomic<THelmdeckMessageProc> messageProc{nullptr};
}  // namespace

void SetHelmdeckMessageProc(THelmdeckMessageProc proc) { messageProc = proc; }
THelmdeckMessageProc GetHelmdeckMessageProc() { return messageProc; }

bool HelmdeckMessage(THelmdeckMessage kind, const std::string& text, int timeOutSeconds) {
  // Read once, so the handler tested is the one called.
  const THelmdeckMessageProc proc = messageProc;
  return proc ? proc(kind, text, timeOutSeconds) : false;
}
