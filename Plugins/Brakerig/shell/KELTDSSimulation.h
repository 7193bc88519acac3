// The link controller: owns the unit link, the pedal unit, the ribbon and
// its forms, the logs and the drive-input override. It connects by command
// or around each drive, turns the unit's steering angle and brake stroke
// and the pedal's voltage into the driven car's inputs, sends the car's
// speed and engine speed back, and mirrors twenty values into host user
// variables at every time step.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Vcl/Strings.h"
#include "ZqCore/ZqFilters.h"
#include "keltdsAUDeviceManager.h"
#include "keltdsDynamicsModel.h"
#include "keltdsLogManager.h"
#include "keltdsRiboonsManager.h"
#include "keltdsUDPManager.h"

struct IZqCarInstance;
class TkeltdsUDPSettingData;
class TkeltdsAnalogUnitSettingsData;
class TkeltdsParameterSettingsData;
class TkeltdsUserVariableSettingsData;

// The twenty values mirrored into host user variables, in the order of
// the user-variable group.
struct TPluginDataType {
  float strgAng = 0, strgAngVel = 0, strgCarTrq = 0, strgCmdTrq = 0, strgAmpTrq = 0, strgSnsTrq = 0,
        strgAngAcc = 0;
  float brkStrk = 0, brkStrkVel = 0, brkCarFce = 0, brkCmdFce = 0, brkAmpFce = 0, brkSnsFce = 0,
        brkStrkAcc = 0;
  float voltInput = 0, averageVoltInput = 0, TerravoxACC = 0, TerravoxBrake = 0, TerravoxSteering = 0,
        SteeringDeg = 0;
};

// The scaled inputs (double arithmetic, as the limits compare).
float keltdsScaleSteering(double aDegrees, double aSteeringMax);
float keltdsScaleBrake(double aStroke, double aBrakeMin, double aBrakeMax);
float keltdsScaleACC(double aVolts, double aACCMin, double aACCMax);

class TKELTDSSimulation : public TObject {
 public:
  static constexpr int THROTTLE_WINDOW = 6;
  static constexpr int USER_VARIABLE_COUNT = 512;

  TKELTDSSimulation();
  // Closes the link; writes the logs that run and closes an open pedal unit.
  ~TKELTDSSimulation() override;

  // ---- the ribbon's commands
  void StartUDP();
  void StopUDP();
  void StartAU();
  void StopAU();

  // ---- host events
  void OnStartDriving(IZqCarInstance* aCar);
  void OnStopDriving(IZqCarInstance* aCar);
  void OnTimeStep(double aDt);
  void ProjectLoaded();
  void AbleMenus(bool aEnabled);

  // ---- car callbacks
  void OnBeforeDoPhysics(IZqCarInstance* aCar, bool& aOverrideDoPhysics, double aDt);
  void OnAfterDoPhysics(IZqCarInstance* aCar, double aDt);

  // The unit's steering angle (degrees) and brake stroke (metres) of the
  // last datagram taken over.
  float InputSteering = 0;
  float InputBrake = 0;

  bool IsUDPConnected() const { return p_UPDIsConnected; }
  bool IsAnalogUnitConnected() const { return p_AnalogUnitIsConnected; }
  bool IsDriving() const { return p_IsDriving; }
  float CurrentSteeringInput() const { return p_CurrentSteeringInput; }
  float CurrentBrakeInput() const { return p_CurrentBrakeInput; }
  float CurrentACCInput() const { return p_CurrentACCInput; }
  float VoltInput() const { return p_VoltInput; }
  float InputACC() const { return p_InputACC; }
  const TInputMaxMinValueType& InputMaxMinValue() const { return p_InputMaxMinValue; }
  const TPluginDataType& PluginData() const { return p_PluginData; }
  TUDPSendDataType SendData();
  // Lines each running log holds; -1 for a log that does not run.
  int UDPSendLogLines();
  int UDPGetLogLines();
  int AnalogUnitLogLines();

  TkeltdsUDPManager& UDPManager() { return *p_UDPManager; }
  keltdsDynamicsModelClass& DynamicsModel() { return *p_DynamicsModel; }
  keltdsRiboonsManagerClass& RiboonsManager() { return *p_RiboonsManager; }
  keltdsAUDeviceManagerClass& AnalogUnit() { return *p_CDADeviceManager; }

 private:
  using TLogClock = TkeltdsLogClock;
  struct TUnwrittenLog {
    std::string FileName;
    TkeltdsLogKind Kind;
    Owned<TStringList> Lines;
  };

  void StartConnectUDP();
  void StopConnectUDP();
  void StartConnectAnalogUnit();
  void StopConnectAnalogUnit();
  bool UDPLogRuleHolds() const;
  bool AULogRuleHolds() const;
  void StartUDPLog();
  void StopUDPLog();
  void StartAULog();
  void StopAULog();
  // The logs' lists go, and their running flags.
  void EndUDPLog();
  void EndAULog();
  // Writes a log taken away from the running ones; one that cannot be
  // written is reported once and kept, to be written with the next.
  void WriteLog(TkeltdsLogKind aKind, TLogClock::time_point aStart, Owned<TStringList> aLines);
  void WriteUnwrittenLogs();

  void RefreshLimits();
  void TakeOverSteering(const TUDPGetDataType& aReceived);
  void TakeOverBrake(const TUDPGetDataType& aReceived);
  void ReadPedal();
  IZqCarInstance* MainDriverCar() const;

  void RefreshData();
  void OnSendDataLoging();
  void OnGetDataLoging();

  Owned<TkeltdsUDPManager> p_UDPManager;
  Owned<keltdsDynamicsModelClass> p_DynamicsModel;
  Owned<keltdsRiboonsManagerClass> p_RiboonsManager;
  Owned<keltdsAUDeviceManagerClass> p_CDADeviceManager;
  Owned<keltdsLogManagerClass> p_LogManager;
  Owned<TAverageFilterClass> FThrottle;
  TkeltdsUDPSettingData* p_UDPSetting;
  TkeltdsAnalogUnitSettingsData* p_AnalogUnitSettings;
  TkeltdsParameterSettingsData* p_ParameterSettings;
  TkeltdsUserVariableSettingsData* p_UserVaribaleSettings;
  TInputMaxMinValueType p_InputMaxMinValue;
  float p_CurrentSteeringInput = 0;
  float p_CurrentBrakeInput = 0;
  float p_CurrentACCInput = 0;
  float p_VoltInput = 0;
  float p_InputACC = 0;
  std::string p_DeviceName;
  bool p_UPDIsConnected = false;
  bool p_AnalogUnitIsConnected = false;
  bool p_IsDriving = false;
  TLogClock::time_point p_UDPSendLogStart, p_UDPGetLogStart, p_AnalogUnitLogStart;
  Owned<TStringList> p_UDPSendLog, p_UDPGetLog, p_AnalogUnitLog;
  bool p_UDPSendLoging = false;
  bool p_UDPGetLoging = false;
  bool p_AnalogUnitLoging = false;
  TUDPSendDataType p_UDPSendData;
  TPluginDataType p_PluginData;
  std::mutex p_SendDataCS;
  std::mutex p_LogCS;
  std::vector<TUnwrittenLog> p_UnwrittenLogs;
  // Callbacks left on a car outlive this object: they check it is still there.
  std::shared_ptr<TKELTDSSimulation*> p_Self;
};
