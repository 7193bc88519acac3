// The local time of day, read through one clock so that tests can fix it
// (file names stamped with the time are then known in advance).
#pragma once

#include <functional>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API TZqLocalTime {
  int Year = 0, Month = 0, Day = 0;                  // month and day from 1
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Now, from the source set last, or the system's local time.
ZQ_API TZqLocalTime ZqLocalTimeNow();
// A source answering every later ZqLocalTimeNow; an empty one puts the
// system clock back.
ZQ_API void ZqSetLocalTimeSource(std::function<TZqLocalTime()> source);
