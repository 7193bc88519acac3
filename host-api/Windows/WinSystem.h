// The window system's cursor, the high-resolution performance counter and
// the program's own file.
#pragma once

#include <cstdint>
#include <string>

#include "Vcl/VclTypes.h"
#include "Windows/WinTypes.h"

// The cursor in screen pixels, as the host's mouse has it.
ZQ_API BOOL GetCursorPos(TPoint& point);
// A steady clock in nanoseconds: the frequency is 1e9 counts a second.
ZQ_API BOOL QueryPerformanceFrequency(int64_t& frequency);
ZQ_API BOOL QueryPerformanceCounter(int64_t& count);
// The running program's file, as the application knows it.
ZQ_API std::string GetModuleFileName();
