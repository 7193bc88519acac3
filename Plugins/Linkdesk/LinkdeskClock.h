// Linkdesk's wall clock: the local date and time that the logs, the event
// lines and the driver datagrams' stamps use. A test or the tour may put a
// clock of its own in its place.
#pragma once

#include <chrono>
#include <functional>
#include <string>

using TLinkdeskWallClock = std::function<std::chrono::system_clock::time_point()>;

// None puts the system clock back.
void SetLinkdeskWallClock(TLinkdeskWallClock clock);
std::chrono::system_clock::time_point LinkdeskNow();

// A local date-time broken into its fields.
struct TLocalDateTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
TLocalDateTime ToLocal(std::chrono::system_clock::time_point t);

// "yyyy/mm/dd_hh:nn:ss.zzz", as log lines begin.
std::string LogLineStamp(const TLocalDateTime& t);
// "yyyymmdd_hhnnss", as log file names hold it.
std::string LogFileStamp(const TLocalDateTime& t);
// The long time format of event lines, "hh:nn:ss".
std::string LongTimeText(const TLocalDateTime& t);

// Date-time as days since 1899-12-30, as the datagrams stamp it.
double ToDateTime(std::chrono::system_clock::time_point t);
