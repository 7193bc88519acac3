// The Halvar rig as one object for the plug-in core: the serial steering
// unit, the serial motion platform and the CONTEC cockpit. It connects and
// disconnects them, polls the steering, runs the 10 ms cockpit cycle
// (pedals, buttons, seat belt, lamps, belt solenoids, meters), passes the
// car's motion to the platform, moves it to its fixed poses and writes the
// device logs. Main thread only; the platform's pump is its one other
// thread.
#pragma once

#include <functional>
#include <string>

#include "HalvarDSIO.h"
#include "HalvarSimMortionControl.h"
#include "HalvarSimSteeringControl.h"

using THalvarDSPedalChangeEvent = std::function<void(double accel, double brake)>;
using THalvarDSPedalTensionChangeEvent = std::function<void(double accel, double brake)>;
using THalvarDSButtonDownEvent = std::function<void(HalvarDSButtonType Button)>;
using THalvarDSButtonUpEvent = std::function<void(HalvarDSButtonType Button)>;
using THalvarDSSeatbeltChangeEvent = std::function<void(bool Seatbelt)>;

enum SeatbeltLockOrderType { sloNone, sloLock, sloRelease };

// How long a seat-belt solenoid is driven.
inline constexpr double HALVAR_SOLENOID_PULSE_SECONDS = 0.2;

class TZqHalvarSimulation : public TObject {
 public:
  TZqHalvarSimulation();
  ~TZqHalvarSimulation() override;

  void LoadDefaultMappings();
  void SaveDefaultMappings();
  void Assign(const TZqHalvarSimulation& other);

  // ---- connection
  void DSConnect(bool useMortionPlatform);
  void DSDisConnect();
  bool IsDSConnecting() const;

  // ---- driving states
  void SetDSM_Mode(TDS_Mode mode);
  TDS_Mode GetDSM_Mode() const { return FMortionControler->DSM_Mode(); }
  void DS_Stop();
  void DSM_GoBottom();
  void DSM_GoNeutral();
  void DS_DrivingPos();
  void DS_Reset_StopMode();
  void CloseWithoutMotionReset();
  bool MOTION_STOP() const { return FMortionControler->mortionStop(); }
  void SetMOTION_STOP(bool value) { FMortionControler->SetMortionStop(value); }

  // ---- per frame and per tick
  void DSM_SetParamForDynamics2(TMotionParamStructureType motion);
  // Truncated toward zero to 16 bits.
  void SetSpeed(double speed);
  void SetRPM(double rpm);
  void DSS_Timer_Read(TObject* Sender);
  void OnHalvarSimulation(TObject* Sender);
  bool SeatBeltWarning() const;
  void GetPedals(double& accelTension, double& brakeTension, double& accel, double& brake);
  // Buttons still held count as newly pressed at the next cycle.
  void ResetValue() { previousButtonStatus = 0; }
  // Writes the four device logs into DebugLogDir (nothing while it is empty).
  void SaveLogFiles();

  // ---- the devices and settings
  HalvarSimSteeringControlClass& SteeringControler() { return *FSteeringControler; }
  HalvarSimMortionControlClass& MortionControler() { return *FMortionControler; }
  HalvarDS_IOManagerClass& dsIOManager() { return *FIOManager; }
  const std::string& DebugLogDir() const { return p_DebugLogDir; }
  void SetDebugLogDir(const std::string& folder) { p_DebugLogDir = folder; }
  double powerResponsiveness() const { return p_powerResponsiveness; }
  void SetPowerResponsiveness(double value) { p_powerResponsiveness = value; }
  int maxSteeringAngle() const { return p_maxSteeringAngle; }
  void SetMaxSteeringAngle(int value) { p_maxSteeringAngle = value; }
  bool UseMortionPlatform() const { return FUseMortionPlatform; }
  double GetDSS_SteeringResponsiveness() const { return FSteeringControler->GetResponsiveness(); }
  float steering() const { return FSteeringControler->steeringPosition(); }
  const std::string& DSS_PortName() const { return FSteeringControler->GetPortName(); }
  void SetDSS_PortName(const std::string& name) { FSteeringControler->SetPortName(name); }
  const std::string& DSM_PortName() const { return FMortionControler->GetPortName(); }
  void SetDSM_PortName(const std::string& name) { FMortionControler->SetPortName(name); }

  void SetOnSteeringMove(THalvarDSSteeringMoveEvent handler);
  THalvarDSPedalChangeEvent OnPedalChange;
  THalvarDSPedalTensionChangeEvent OnPedalTensionChange;
  THalvarDSButtonDownEvent OnButtonDown;
  THalvarDSButtonUpEvent OnButtonUp;
  THalvarDSSeatbeltChangeEvent OnSeatbeltChange;

  SeatbeltLockOrderType FSeatbeltLockOrder = sloNone;

 private:
  Owned<HalvarSimSteeringControlClass> FSteeringControler;
  Owned<HalvarSimMortionControlClass> FMortionControler;
  std::unique_ptr<HalvarDS_IOManagerClass> FIOManager;
  THalvarDSSteeringMoveEvent FOnSteeringMove;
  HalvarDSButtonTypeSet previousButtonStatus = 0;
  bool previousSeatBelt = false;
  std::string p_DebugLogDir;
  double p_powerResponsiveness = 1.0;
  int p_maxSteeringAngle = 450;
  bool FUseMortionPlatform = false;

  void SolenoidPulse();
  void SolenoidOutput(SeatbeltLockOrderType order, bool on);
};
