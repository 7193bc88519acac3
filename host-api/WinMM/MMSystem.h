// The multimedia timer service: timer events with a delay in milliseconds,
// periodic or one-shot, whose callbacks run on the service's own timer
// thread; the system timer resolution as counted period requests; the
// device's period range; and the system beep.
//
// The service's clock is std::chrono::steady_clock until
// WinMMUseManualClock(true); then it stands still until WinMMAdvanceClock
// moves it on, which returns once every callback that fell due meanwhile has
// run (in due order, on the timer thread). Beeps are not played but recorded
// with the host clock's time (Vcl/HostClock.h).
#pragma once

#include <cstdint>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

using MMRESULT = uint32_t;
using UINT = uint32_t;
using DWORD_PTR = uintptr_t;

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;

inline constexpr UINT TIME_ONESHOT = 0;
inline constexpr UINT TIME_PERIODIC = 1;

// The periods the device offers, in milliseconds.
struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};

inline constexpr UINT WINMM_PERIOD_MIN = 1;
inline constexpr UINT WINMM_PERIOD_MAX = 1000000;

// uTimerID: the event's id; dwUser: the user data given to timeSetEvent.
using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// MMSYSERR_INVALPARAM without caps or with a size smaller than TIMECAPS.
ZQ_API MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
// A period outside the device's range answers TIMERR_NOCANDO and counts
// nothing; ending a period that was never begun likewise.
ZQ_API MMRESULT timeBeginPeriod(UINT period);
ZQ_API MMRESULT timeEndPeriod(UINT period);
// The id of the new event (never 0), or 0 when the delay is outside the
// device's range or there is no callback. A periodic event first fires one
// delay after it was set.
ZQ_API UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// After it returns the event's callback no longer runs (unless it is the
// callback itself that kills it). MMSYSERR_INVALPARAM for an unknown id.
ZQ_API MMRESULT timeKillEvent(UINT id);
// Milliseconds of the service's clock.
ZQ_API uint32_t timeGetTime();

// ---- the stand-in's controls

ZQ_API void WinMMUseManualClock(bool manual);
ZQ_API void WinMMAdvanceClock(double seconds);
// Period requests begun and not yet ended, over all periods or for one.
ZQ_API int WinMMOutstandingPeriodRequests();
ZQ_API int WinMMOutstandingPeriodRequests(UINT period);
// Events set and not yet killed (one-shot events count until they fired).
ZQ_API int WinMMActiveEventCount();

// ---- the system beep

inline constexpr UINT MB_OK = 0;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
// Records a beep of that type at the host clock's time.
ZQ_API bool MessageBeep(UINT type);
ZQ_API std::vector<double> WinMMRecordedBeeps();
// The types of the recorded beeps, in the same order.
ZQ_API std::vector<UINT> WinMMRecordedBeepTypes();
ZQ_API void WinMMClearRecordedBeeps();
