#include "LinkdeskClock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

std::mutex clockLock;
TLinkdeskWallClock wallClock;

}  // namespace

void SetLinkdeskWallClock(TLinkdeskWallClock clock) {
  std::lock_guard<std::mutex> lock(clockLock);
  wallClock = std::move(clock);
}

std::chrono::system_clock::time_point LinkdeskNow() {
  std::lock_guard<std::mutex> lock(clockLock);
  return wallClock ? wallClock() : std::chrono::system_clock::now();
}

TLocalDateTime ToLocal(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(floor<std::chrono::seconds>(t)));
  auto millis = duration_cast<milliseconds>(t - floor<std::chrono::seconds>(t)).count();
  std::tm local{};
  localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(millis)};
}

std::string LogLineStamp(const TLocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d_%02d:%02d:%02d.%03d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second, t.Millisecond);
  return text;
}

std::string LogFileStamp(const TLocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  return text;
}

std::string LongTimeText(const TLocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  return text;
}

double ToDateTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // 25569 days lie between 1899-12-30 and the Unix epoch.
  return 25569.0 + duration<double>(t.time_since_epoch()).count() / 86400.0;
}
