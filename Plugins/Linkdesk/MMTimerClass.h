// A periodic timer over the multimedia timer service. Its events fire on the
// service's timer thread, which only hands each tick to the main thread;
// OnTimer runs there, with the timer as sender. Running exactly while
// p_TimerID is not 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Vcl/Classes.h"

class TMMTimerClass : public TObject {
 public:
  // Enabled, interval 1000, resolution 0; starts at once.
  TMMTimerClass();
  ~TMMTimerClass() override;

  bool GetEnabled() const { return p_Enabled; }
  void SetEnabled(bool enabled) { ChangeEnabled(enabled); }
  uint32_t GetInterval() const { return p_Interval; }
  void SetInterval(uint32_t milliseconds) { ChangeInterval(milliseconds); }
  // 0 stands for the interval.
  uint32_t GetResolution() const { return p_Resolution; }
  void SetResolution(uint32_t milliseconds) { ChangeResolution(milliseconds); }
  int32_t GetTimerID() const { return p_TimerID; }

  void ChangeEnabled(bool enabled);
  // Clamped to the device's period range; a running timer restarts.
  void ChangeInterval(uint32_t milliseconds);
  // At least the device minimum, at most the interval.
  void ChangeResolution(uint32_t milliseconds);

  static uint32_t GetMinPeriod();
  static uint32_t GetMaxPeriod();

  TNotifyEvent OnTimer;

 private:
  // Lives on in ticks already handed to the main thread, so that a tick
  // arriving after the timer went is dropped.
  struct TGate {
    std::atomic<TMMTimerClass*> timer;
  };
  static void Callback(uint32_t id, uint32_t message, uintptr_t user, uintptr_t, uintptr_t);
  void SetMMTimer();
  void KillMMTimer();

  bool p_Enabled = true;
  uint32_t p_Interval = 1000;
  uint32_t p_Resolution = 0;
  int32_t p_TimerID = 0;
  uint32_t p_period = 0;  // the period requested at the start
  std::shared_ptr<TGate> p_gate;
};
