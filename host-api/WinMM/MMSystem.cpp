/*
 * Runs multimedia timer callbacks on one worker thread, counts timer period requests, and records
 * beeps instead of sounding them. The public functions pass timer work to a single shared service,
 * whose thread picks the earliest event, sleeps until it is due and calls it without holding the
 * lock. The service's clock either follows real time or, for repeatable runs, moves only when
 * advanced by hand; an advance returns once the callbacks due by then have run. Manual mode has to
 * be chosen first, since advancing does nothing otherwise. Timers, periods and beeps each have
 * their own lock.
 */
#include "WinMM/MMSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "Vcl/HostClock.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TEvent {
  UINT id;
  UINT delay;
  bool periodic;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  double due;  // milliseconds of the service clock
};

// One timer thread serves every event. Its clock is milliseconds since the
// service started, read from steady_clock or moved on by hand.
class TTimerService {
 public:
  TTimerService() : p_start(Clock::now()) {}
  ~TTimerService() {
    {
      std::lock_guard<std::mutex> lock(p_mutex);
      // The flag is set under the lock so that the worker cannot check it, miss the notification
      // and then sleep for good.
      p_quit = true;
    }
    p_wake.notify_all();
    if (p_thread.joinable()) p_thread.join();
  }

  UINT Set(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic) {
    std::lock_guard<std::mutex> lock(p_mutex);
    // The thread starts with the first event or manual advance, so a program without timers never
    // has one.
    if (!p_thread.joinable()) p_thread = std::thread([this] { Run(); });
    UINT id = ++p_lastId;
    // Zero is skipped when the counter wraps, because it means failure to callers of timeSetEvent
    // and "none firing" in p_firing.
    if (id == 0) id = ++p_lastId;
    p_events[id] = {id, delay, periodic, callback, user, NowLocked() + delay};
    p_wake.notify_all();
    return id;
  }

  // After a true result the callback is no longer running, so its data may be released, unless the
  // callback itself made the call: waiting then would never end. The caller must not hold a lock
  // the callback needs. A one-shot leaves the map before it fires, so killing it by then gives
  // false.
  bool Kill(UINT id) {
    std::unique_lock<std::mutex> lock(p_mutex);
    if (p_events.erase(id) == 0) return false;
    if (std::this_thread::get_id() != p_thread.get_id())
      p_idle.wait(lock, [&] { return p_firing != id; });
    return true;
  }

  int Count() {
    std::lock_guard<std::mutex> lock(p_mutex);
    return static_cast<int>(p_events.size());
  }

  void UseManual(bool manual) {
    std::lock_guard<std::mutex> lock(p_mutex);
    if (manual == p_manual) return;
    double now = NowLocked();
    // A manual clock starts on a whole millisecond, so that steps of whole
    // milliseconds sum exactly to the due times of events set on it.
    if (manual) now = std::floor(now);
    p_manual = manual;
    // Both start at the same moment, so nothing falls due until the clock is advanced.
    p_manualNow = p_target = now;
    if (!manual) {
      // A manual time beyond the clock's own age cannot be told from it: keep what fits.
      const Clock::time_point wall = Clock::now();
      const double fits = std::chrono::duration<double, std::milli>(wall.time_since_epoch()).count();
      // The start is placed so that real time goes on from the manual time: at 5000 ms it lies
      // five seconds before now.
      p_start = wall - std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double, std::milli>(std::min(now, fits)));
    }
    p_wake.notify_all();
  }

  void Advance(double seconds) {
    std::unique_lock<std::mutex> lock(p_mutex);
    if (!p_manual || seconds <= 0) return;
    if (!p_thread.joinable()) p_thread = std::thread([this] { Run(); });
    p_target += seconds * 1000.0;
    p_wake.notify_all();
    // Both conditions are needed. For an event due exactly at the target, the clock reaches the
    // target before the callback has run. A callback must not advance the clock itself, as it
    // would wait for its own end.
    p_idle.wait(lock, [&] { return p_manualNow >= p_target && p_firing == 0; });
  }

  uint32_t Now() {
    std::lock_guard<std::mutex> lock(p_mutex);
    // Going through a 64-bit integer makes the value wrap at 2^32 ms, about 49.7 days; converting
    // a larger double directly would be undefined.
    return static_cast<uint32_t>(static_cast<int64_t>(NowLocked()));
  }

 private:
  // The caller must hold p_mutex.
  double NowLocked() const {
    if (p_manual) return p_manualNow;
    return std::chrono::duration<double, std::milli>(Clock::now() - p_start).count();
  }

  // The strict comparison over a map ordered by id lets the lower id go first when two events are
  // due together. The pointer holds only until the event is erased.
  TEvent* NextDue() {
    TEvent* next = nullptr;
    for (auto& [id, e] : p_events)
      if (!next || e.due < next->due) next = &e;
    return next;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(p_mutex);
    while (!p_quit) {
      TEvent* next = NextDue();
      if (p_manual) {
        if (next && next->due <= p_target) {
          // An event may already be overdue when manual mode begins, and the clock must not step
          // back to it.
          p_manualNow = std::max(p_manualNow, next->due);
        } else {
          // Nothing more is due up to the target, so the clock jumps there and a waiting Advance
          // may return.
          p_manualNow = p_target;
          p_idle.notify_all();
          p_wake.wait(lock);
          continue;
        }
      } else if (!next) {
        p_wake.wait(lock);
        continue;
      } else if (NowLocked() < next->due) {
        auto due = p_start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double, std::milli>(next->due));
        // A new event or a mode change ends this wait early, so the loop chooses again instead of
        // firing.
        p_wake.wait_until(lock, due);
        continue;
      }
      // A copy is needed because the entry may be erased while the callback runs unlocked.
      TEvent fired = *next;
      // The period is added to the due time, not to the current time, so late calls do not add up:
      // a delay of 10 gives 10, 20, 30.
      if (fired.periodic)
        next->due += fired.delay;
      else
        p_events.erase(fired.id);
      p_firing = fired.id;
      // Callbacks may set and kill events, which takes this same lock.
      lock.unlock();
      fired.callback(fired.id, 0, fired.user, 0, 0);
      lock.lock();
      p_firing = 0;
      p_idle.notify_all();
    }
  }

  std::mutex p_mutex;
  // p_wake rouses the worker; p_idle rouses callers waiting in Kill or Advance.
  std::condition_variable p_wake, p_idle;
  std::thread p_thread;
  std::map<UINT, TEvent> p_events;
  UINT p_lastId = 0;
  UINT p_firing = 0;
  bool p_quit = false;
  bool p_manual = false;
  double p_manualNow = 0, p_target = 0;
  Clock::time_point p_start;
};

TTimerService& Service() {
  static TTimerService service;
  return service;
}

std::mutex periodLock;
std::map<UINT, int> periodRequests;

std::mutex beepLock;
// Entries at the same index in these two lists belong to the same beep.
std::vector<double> beeps;
std::vector<UINT> beepTypes;

bool InRange(UINT period) { return period >= WINMM_PERIOD_MIN && period <= WINMM_PERIOD_MAX; }

}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return MMSYSERR_INVALPARAM;
  caps->wPeriodMin = WINMM_PERIOD_MIN;
  caps->wPeriodMax = WINMM_PERIOD_MAX;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  if (!InRange(period)) return TIMERR_NOCANDO;
  std::lock_guard<std::mutex> lock(periodLock);
  ++periodRequests[period];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  std::lock_guard<std::mutex> lock(periodLock);
  auto it = periodRequests.find(period);
  if (it == periodRequests.end()) return TIMERR_NOCANDO;
  // Used-up periods are removed, so an end without a matching begin is refused.
  if (--it->second == 0) periodRequests.erase(it);
  return TIMERR_NOERROR;
}

// The second argument is ignored. The delay must lie within the supported period range, and 0
// reports failure.
UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (!callback || !InRange(delay)) return 0;
  return Service().Set(delay, callback, user, (flags & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT id) { return Service().Kill(id) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM; }

uint32_t timeGetTime() { return Service().Now(); }

void WinMMUseManualClock(bool manual) { Service().UseManual(manual); }
void WinMMAdvanceClock(double seconds) { Service().Advance(seconds); }

int WinMMOutstandingPeriodRequests() {
  std::lock_guard<std::mutex> lock(periodLock);
  int total = 0;
  for (auto& [period, count] : periodRequests) total += count;
  return total;
}

int WinMMOutstandingPeriodRequests(UINT period) {
  std::lock_guard<std::mutex> lock(periodLock);
  auto it = periodRequests.find(period);
  return it == periodRequests.end() ? 0 : it->second;
}

int WinMMActiveEventCount() { return Service().Count(); }

bool MessageBeep(UINT type) {
  std::lock_guard<std::mutex> lock(beepLock);
  beeps.push_back(VclClockSeconds());
  beepTypes.push_back(type);
  return true;
}

std::vector<double> WinMMRecordedBeeps() {
  std::lock_guard<std::mutex> lock(beepLock);
  return beeps;
}

std::vector<UINT> WinMMRecordedBeepTypes() {
  std::lock_guard<std::mutex> lock(beepLock);
  return beepTypes;
}

void WinMMClearRecordedBeeps() {
  std::lock_guard<std::mutex> lock(beepLock);
  beeps.clear();
  beepTypes.clear();
}
