// The USB I/O thread of the Nerevo cabins: it opens the box of a standard
// rig (atm6124 or Kivra) or the standing rig's unit through their vendor
// libraries, then every 20 ms publishes the raw inputs, writes the pending
// outputs (meters, wheel speed and effect, lamps) and runs the active
// wheel's angle control. The rig controller exchanges the two records with
// it under myMembersCriticalSection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ActiveSteeringWheel.h"
#include "DigitalCluster.h"
#include "HelmdeckUtils.h"
#include "NerevoDSTypes.h"
#include "Windows/ZqDeviceLibrary.h"
#include "ZqPluginControls/ZqThread.h"

struct InputSynchroMembers {
  uint32_t dwDin[4] = {};
  uint32_t dwADC[5] = {};
  uint16_t digitalInput[48] = {};
  uint16_t analogInput[6] = {};
  float SteerAngle = 0;
  float SteerTorque = 0;
  int32_t connectionStatus = 0;
  int32_t StandingDS_DigitalInputByte = 0;
  float StandingDS_AnalogInputChn[3] = {};
  bool hardConnected = false;
  bool updated = false;
};

struct OutPutSynchroMembers {
  std::vector<uint32_t> nextDataDOUTToSet;
  int16_t digitalOutput[16] = {};
  int16_t analogOutput[7] = {};
  bool SetNextSpeed = false;
  float nextSpeedToSet = 0;
  bool SetNextDataRPM = false;
  uint32_t nextDataRPMToSet = 0;
  bool SetNextDataSPEED = false;
  uint32_t nextDataSPEEDToSet = 0;
  bool SetNextVibrationEffect = false;
  VibrationEffect nextVibrationEffectToSet;
  bool SetNextAngle = false;
  double MaxTorque = 0;
  double targetAngle = 0;
  int32_t SteerWheelControlSwitch = 0;
  bool SetNextSteerWheelParameter = false;
  double delayTime = 0, inertiaMoment = 0, ResisTorque = 0, weightShiftMoment = 0;
};

// Idle inputs: every digital input 1 but [11] 0, the standing byte 12,
// everything else 0; SteerTorque keeps its value.
void InitInputMembers(InputSynchroMembers& record);
// Idle outputs: no words, flags false, values 0; the control switch stays.
void InitOutputMembers(OutPutSynchroMembers& record);
// Drops the meter values that equal the idle one (0 on a Kivra box, else 50).
void InitOutputRpmAndSpeedIfNecessary(OutPutSynchroMembers& record, bool isKivra);

inline constexpr uint32_t IDLE_METER_ATM6124 = 50;

class TInputOutputThread : public TZqThread {
 public:
  static constexpr const char* ATM6124_DLL = "GSIF_DLL.dll";
  static constexpr const char* KIVRA_DLL = "SerialData.dll";
  static constexpr const char* STANDING_DLL = "USB1608Dev.DLL";
  static constexpr const char* STANDING_DEVICE = "AIO000";
  static constexpr const char* LAST_KIVRA_PORT_KEY = "lastUsedKivraCOMPort";

  explicit TInputOutputThread(const std::string& threadName, TZqThreadStartOptions startOptions = {});
  ~TInputOutputThread() override;

  // Main thread, before the thread starts. Shows texts 72, 73 or 82 on a
  // failure, after which the devices are released again.
  bool InitialiseHardware(NerevoDSType aDSType, DSSteeringType aSteeringType, DSUSBDriversType aUSBDriversType,
                          KivraType aKivraType, const std::string& digitalClusterSerialPort);
  // Main thread, after the thread stopped.
  void ReleaseHardware();
  // One cycle; public so that tests run one at a time.
  void Run() override;

  void Calibrate();
  void ChangeDigitalClusterSerialPort(const std::string& port);
  void StopDriving();

  bool isHardInitialised() const { return hard_initialised; }
  DSSteeringType GetSteeringType() const { return steeringType; }

  // Guards IO_inputMembers and IO_outputMembers.
  std::mutex myMembersCriticalSection;

  // How long an opened Kivra port settles before it is asked (400 ms).
  void SetKivraSettleMs(int milliseconds) { p_kivraSettleMs = milliseconds; }
  // The performance counter the cycle and the angle control read; a test
  // may give its own (PerformanceFrequency() ticks a second).
  void SetCounter(std::function<int64_t()> counter);
  // Called at the end of every cycle that got that far (benchmarks).
  void SetCycleHook(std::function<void()> hook) { p_cycleHook = std::move(hook); }
  uint32_t GetWaitTime() const { return waitTime; }
  ActiveSteeringWheelClass* GetActiveSteeringWheel() const { return p_activeSteeringWheel.get(); }
  DigitalClusterClass* GetDigitalCluster() const { return p_digitalCluster.get(); }

 private:
  NerevoDSType DSType = standardDS;
  DSSteeringType steeringType = _ActiveSteering;
  DSUSBDriversType USBDriversType = _Kivra;
  KivraType p_KivraType = _Kivra_Vessa_Auto;
  int32_t lastLampTried = -1;
  std::atomic<bool> hard_initialised{false};  // the standing rig reopens on the worker
  uint32_t waitTime = 0;
  uint32_t lastConnectionCheck = 0;
  int64_t frequency;
  int64_t p_lastIOT;
  float tempSingle = 0;
  int16_t tempShort = 0;
  double preAngle = 0;
  double steerWheelDelayTime = 0.2;
  double steerWheelResisTorque = 0.35;
  double steerWheelWeightShift = 0.4;
  double steerWheelCenterAngle = 0;
  int32_t steerWheelControlSwitch = 0;
  double steerWheelMaxTorque = 2.7;
  double steerWheelDeaccelerate = 0;
  double steerWheelTargetAngle = 0;
  double steerWheelSpeedLimit = 100000;
  double steerWheelInertiaMoment = 0;
  int64_t oldControlTime, newControlTime, dontAddTorqueTill;
  double tempTorque = 0;
  int32_t pattern = 1;
  double AdjustFactor = 1.0;
  double tempAngularAccel = 0;
  int64_t preSetTime = 0;
  Owned<ActiveSteeringWheelClass> p_activeSteeringWheel;
  std::unique_ptr<DigitalClusterClass> p_digitalCluster;

  HMODULE p_atm6124Library = nullptr, p_kivraLibrary = nullptr, p_standingLibrary = nullptr;
  int32_t (*fnHandshaking)() = nullptr;
  uint32_t (*fnGetData)(int32_t code) = nullptr;
  int32_t (*fnSetData)(int32_t code, uint32_t value) = nullptr;
  bool (*StandardDSOpen)(const char* port) = nullptr;
  void (*StandardDSClose)() = nullptr;
  bool (*StandardDSGetData)(char kind, uint8_t channel, uint16_t* value) = nullptr;
  void (*StandardDSSetData)(char kind, uint8_t channel, uint16_t value) = nullptr;
  bool (*StandardDSConnected)() = nullptr;
  int32_t (*StandingDSOpen)(char* device, int32_t flags) = nullptr;
  void (*StandingDSClose)() = nullptr;
  int32_t (*StandingDSGetDigitalInputByte)(int16_t* value) = nullptr;
  int32_t (*StandingDSReadAnalogInputChannel)(uint32_t channel, float* value) = nullptr;

  int p_kivraSettleMs = 400;
  std::function<int64_t()> p_counter;
  std::function<void()> p_cycleHook;
  float p_torqueSent = 0;  // tau of the last angle-control step

  int64_t Now() const { return p_counter(); }
  bool IsKivra() const { return USBDriversType == _Kivra; }
  bool IsVessa() const { return p_KivraType == _Kivra_Vessa_Auto || p_KivraType == _Kivra_Vessa_Manual; }
  bool LoadDlls();
  void UnLoadDlls();
  bool InitialiseStandardRig(const std::string& digitalClusterSerialPort);
  bool InitialiseAtm6124();
  bool InitialiseKivra();
  bool ConnectKivra();
  bool OpenKivraPort(const std::string& port);
  bool InitialiseStandingRig();
  bool OpenStandingUnit();
  void SetDSSET_OUT(int32_t bit);
  void RunStandardRig(InputSynchroMembers& inputs);
  void RunStandingRig(InputSynchroMembers& inputs);
  // Publishes the inputs; answers the pending outputs, which it resets in
  // the same hold of the lock.
  OutPutSynchroMembers Publish(const InputSynchroMembers& inputs);
  void AngleControl(const InputSynchroMembers& inputs, const OutPutSynchroMembers& outputs, bool activeSteering);
  bool AngleControlOn() const { return steerWheelControlSwitch == 1; }
};

// The one thread object (or none), and the two records it publishes.
extern TInputOutputThread* InputOutputThread;
extern InputSynchroMembers IO_inputMembers;
extern OutPutSynchroMembers IO_outputMembers;
