/*
 * Answers cursor, performance counter and program file queries from the host's Mouse, the steady
 * clock and the Application.
 */
#include "Windows/WinSystem.h"

#include <chrono>

#include "Vcl/Controls.h"
#include "Vcl/Forms.h"

BOOL GetCursorPos(TPoint& point) {
  // Without a mouse object the caller's point stays unchanged.
  if (!Mouse) return 0;
  point = Mouse->GetCursorPos();
  return 1;
}

BOOL QueryPerformanceFrequency(int64_t& frequency) {
  // The period is a fraction of a second, so its inverse is the counts per second.
  frequency = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
  return 1;
}

BOOL QueryPerformanceCounter(int64_t& count) {
  count = std::chrono::steady_clock::now().time_since_epoch().count();
  return 1;
}

std::string GetModuleFileName() { return Application->GetExeName(); }
