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
// at the moment it fired and passes the exception on. Negative steps
// raise EZqError.
//
// A modal loop dispatches timers, so while a timer handler has a modal
// form or message box up (TVclModalLoop) the clock may move on from inside
// it: due timers fire, only a timer whose handler is running waits until
// it returned (then it fires once, at once, for all the ticks it missed,
// and counts on from there as before). The clock never runs
// backwards: a step ends at the later of its own end and where the steps
// taken inside it left the clock. A step from a timer handler with no
// modal loop of its own up raises EZqError.
ZQ_API void VclAdvanceClock(double seconds);

// Held while a modal form or dialog is up (the dialog responder's turn);
// AskDialogResponder holds one for every dialog, so plug-ins need nothing
// of their own. Main thread only.
class ZQ_API TVclModalLoop {
 public:
  TVclModalLoop();
  ~TVclModalLoop();
  TVclModalLoop(const TVclModalLoop&) = delete;
  TVclModalLoop& operator=(const TVclModalLoop&) = delete;
};

// Seconds until the next timer is due; none while no timer runs.
ZQ_API std::optional<double> VclNextTimerDue();

// How many timers are running (enabled, with an interval above 0).
ZQ_API int VclRunningTimerCount();
