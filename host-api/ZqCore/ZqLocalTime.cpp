/*
 * Answers from an installed source when there is one and otherwise splits the system clock into
 * local calendar fields; one mutex guards both replacing and calling the source.
 */
#include "ZqCore/ZqLocalTime.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {
std::mutex& SourceLock() {
  static std::mutex lock;
  return lock;
}
std::function<TZqLocalTime()>& Source() {
  static std::function<TZqLocalTime()> source;
  return source;
}
}  // namespace

TZqLocalTime ZqLocalTimeNow() {
  {
    std::lock_guard lock(SourceLock());
    // The source runs with the lock held, so it must not call ZqLocalTimeNow or
    // ZqSetLocalTimeSource itself: std::mutex is not recursive.
    if (Source()) return Source()();
  }
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  TZqLocalTime t;
  t.Year = local.tm_year + 1900;
  t.Month = local.tm_mon + 1;
  t.Day = local.tm_mday;
  t.Hour = local.tm_hour;
  t.Minute = local.tm_min;
  t.Second = local.tm_sec;
  t.Millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

void ZqSetLocalTimeSource(std::function<TZqLocalTime()> source) {
  std::lock_guard lock(SourceLock());
  Source() = std::move(source);
}
