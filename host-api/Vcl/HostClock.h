// The clock that timers run on. It stands still until the host (or a test)
// moves it on; nothing here reads the wall clock. Main thread only.
#pragma once

#include <optional>

#include "ZqPluginCore/ZqBase.h"

// Seconds the clock has been moved on since the process started.
ZQ_API double VclClockSeconds();

// Moves the clock on. Every timer that falls due meanwhile fires in time
// order (timers due at the same moment in the order they were started),
// as often as its interval passed. A handler that raises stops the clock
// at the moment it fired and passes the exception on. Negative steps and
// a step from inside a timer handler raise EZqError.
ZQ_API void VclAdvanceClock(double seconds);

// Seconds until the next timer is due; none while no timer runs.
ZQ_API std::optional<double> VclNextTimerDue();

// How many timers are running (enabled, with an interval above 0).
ZQ_API int VclRunningTimerCount();
