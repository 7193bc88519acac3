// The washout motion of the Nerevo 3-DOF platform: each physics step the
// car's accelerations and tilt go through the host's washout filter, and
// its heave, roll and pitch go to the platform over the UDP link. Start and
// Stop run the platform's handshakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZqPluginCore/ZqServices.h"
#include "ZqWashout/ZqWashout.h"

class TZqNerevoSimulation;

class MotionControlClass : public TObject {
 public:
  // The rig controller gates the motion (GetUseMotionPlatform); the
  // services take the simulation switch. Either may be none.
  MotionControlClass(IZqApplicationServices* services, TZqNerevoSimulation* controller);
  ~MotionControlClass() override;

  void SendMovement(const TWashoutVector& linearAcceleration, const TWashoutVector& angularAcceleration,
                    const TWashoutVector& angularTilt);
  void Start();
  bool Stop();

  const TWashoutParameters& GetWashoutSettings() const { return p_washoutSettings; }
  void SetWashoutSettings(const TWashoutParameters& settings);
  // Imports and applies the file when it exists; else nothing changes.
  void SetParameterFileName(const std::string& name);

  IWashout* GetWashout() const { return p_washout; }
  // Another filter in place of the host's (tests).
  void UseWashout(Owned<TObject> object, IWashout* washout);
  // Milliseconds of a monotonic clock; a test may give its own.
  void SetClock(std::function<int64_t()> milliseconds);
  bool GetCanRun() const { return p_canRun; }

 private:
  IZqApplicationServices* p_services;
  TZqNerevoSimulation* p_controller;
  bool p_canRun = false;
  Owned<TObject> p_washoutObject;
  IWashout* p_washout = nullptr;
  TWashoutParameters p_washoutSettings;
  int64_t p_previousTime = 0;  // clock milliseconds of the previous movement; 0: none
  std::function<int64_t()> p_clock;

  // Seconds since the previous movement in whole milliseconds; 0 the first time.
  double CalculateDt();
};
