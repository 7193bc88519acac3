/*
 * Holds the windows object the core calls, a silent default at first, so callers need no null
 * check.
 */
#include "model/MicroSimWindows.h"

namespace {
TMicroSimWindows gSilentWindows;
TMicroSimWindows* gWindows = &gSilentWindows;
}  // namespace

TMicroSimWindows& MicroSimWindows() { return *gWindows; }

TMicroSimWindows* SetMicroSimWindows(TMicroSimWindows* aWindows) {
  // The silent default is reported as nullptr, which restores it when passed back.
  TMicroSimWindows* previous = gWindows == &gSilentWindows ? nullptr : gWindows;
  gWindows = aWindows ? aWindows : &gSilentWindows;
  return previous;
}
