// The rig controller of the Nerevo simulators: it turns the raw signals of
// a standard cabin (atm6124 or Kivra box, through the USB I/O thread), a
// standing rig or the 3-DOF platform cabin (through the UDP link) into the
// driver's controls with change events every 10 ms, carries speed, engine
// speed, vibration and wheel commands to the rig, and keeps the rigs'
// calibration in the settings store (section "Helmdeck").
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "InputOutputThread.h"
#include "NerevoDSTypes.h"
#include "NerevoPlatformPackets.h"
#include "ZqPluginCore/ZqHelmdeck.h"

enum NerevoSimButtonType : uint8_t {
  nerevo_BTN_NONE = 0,
  nerevo_BTN_UP,
  nerevo_BTN_DOWN,
  nerevo_BTN_OK,
  nerevo_BTN_BACK,
  nerevo_BTN_ESC,
  nerevo_BTN_START,
  nerevo_BTN_STOP
};
// Bit n: member n.
using NerevoSimButtonTypeSet = uint8_t;
constexpr NerevoSimButtonTypeSet ButtonBit(NerevoSimButtonType button) {
  return static_cast<NerevoSimButtonTypeSet>(1u << button);
}
enum NerevoSimSteeringMenuType : int32_t { nerevo_left = 0, nerevo_middle = 1, nerevo_right = 2 };

// The kinds Helmdeck replaces when it reads them from the store, and by what.
inline constexpr NerevoDSTypeSet NON_SUPPORTED_NEREVO_DS_IN_64BIT{standardDS, standingDS};
inline constexpr NerevoDSType DEFAULT_64BIT_NEREVO_DS = motionPlatform;

using TNerevoSimButtonDownEvent = std::function<void(TObject* Sender, NerevoSimButtonType button)>;
using TNerevoSimButtonUpEvent = std::function<void(TObject* Sender, NerevoSimButtonType button)>;
using TNerevoSimSteeringMoveEvent = std::function<void(TObject* Sender, double steering)>;
using TNerevoSimSteeringMoveMenuEvent = std::function<void(TObject* Sender, NerevoSimSteeringMenuType where)>;
using TNerevoSimKeyChangeEvent = std::function<void(TObject* Sender, NerevoSimKeyStateType key)>;
using TNerevoSimPedalChangeEvent = std::function<void(TObject* Sender, double accelerator, double brake)>;
using TNerevoSimClutchPedalChangeEvent = std::function<void(TObject* Sender, double clutch)>;
using TNerevoSimTransmissionTypeChangeEvent = std::function<void(TObject* Sender, TTransmissionType kind)>;
using TNerevoSimStatusChangeEvent = std::function<void(TObject* Sender, int32_t status)>;
using TNerevoSimLightChangeEvent = std::function<void(TObject* Sender, NerevoSimLightStatusSet lights)>;
using TNerevoSimWipersChangeEvent = std::function<void(TObject* Sender, WiperStatusType wipers)>;
using TNerevoSimAutoGearChangeEvent = std::function<void(TObject* Sender, NerevoSimAutoGearBoxStatus lever)>;
using TNerevoSimManualGearChangeEvent = std::function<void(TObject* Sender, NerevoSimManualGear gear)>;
using TNerevoSimParkBrakeChangeEvent = std::function<void(TObject* Sender, bool on)>;
using TNerevoSimConnectionChangeEvent = std::function<void(TObject* Sender, bool connected)>;
using TNerevoSimSeatBeltEvent = std::function<void(TObject* Sender, bool fastened)>;

// The calibration and choices kept in the settings store; the properties
// of the controller, named as they are.
struct TNerevoMappings {
  double powerResponsiveness = 1.0, steeringResponsiveness = 1.3;
  int32_t maxSteeringAngle = 540;
  double accelerationMinOld = 73, accelerationMaxOld = 444, brakeMinOld = 260, brakeMaxOld = 673;
  double StandardSteerMinOld = 1005, StandardSteerNormalOld = 2045, StandardSteerMaxOld = 3133;
  double accelerationMinNew = 280, accelerationMaxNew = 1702, brakeMinNew = 728, brakeMaxNew = 1914;
  double clutchMin = 1207, clutchMax = 2278;
  bool ignoreParkBrake = false;
  double StandardSteerMinNew = 0, StandardSteerNormalNew = 2047, StandardSteerMaxNew = 4095;
  bool accelerationPedalReverse = false, brakePedalReverse = false, clutchPedalReverse = false,
       steeringWheelReverse = false;
  int32_t steeringReturnForce = 5;
  float vibrationAmplitude = 4, vibrationFrequency = 4;
  bool useButtonsForMenu = true;
  int32_t buttonNbOffset = 0;
  bool vibrationsEnabled = true;
  double StandingAccelerationMin = 2.964, StandingAccelerationMax = 4.323;
  double StandingBrakeMin = 2.884, StandingBrakeMax = 4.033;
  double StandingSteerMin = 1.306, StandingSteerNormal = 2.582, StandingSteerMax = 3.914;
  bool useMotionPlatform = false, carAnglesInMotion = true, filterMotionPlatformOutput = true,
       filterRoadHeight = true, filterVehicleAccelerations = true;
  double SteerWheelDelay = 0.2, SteerWheelInertia = 0.25, SteerWheelShiftMoment = 0.4, SteerWheelResisMoment = 0.35;
};

// The calibration rate of x between lo and hi (all as 32-bit floats): 0
// when the ends lie within 0.001, negative when lo is above hi.
double GetRate(float x, float lo, float hi);

class TZqNerevoSimulation : public TObject {
 public:
  static constexpr const char* SECTION = "Helmdeck";
  static constexpr const char* WIPER_MARKER_FILE = "WiperCorrectionForDS.ini";
  static constexpr const char* QUENMARK_MARKER_FILE = "QuenmarkCorrectionForDS.ini";

  // The owner is the plug-in object (or none); the marker files are looked
  // for in Helmdeck's host folder.
  explicit TZqNerevoSimulation(TObject* AOwner = nullptr);
  ~TZqNerevoSimulation() override;

  bool InitialiseHardware();
  void ReleaseHardware();
  void ResetValue();
  void StopDriving();
  void Calibrate();
  // The 10 ms step.
  void OnNerevoSimulation(TObject* Sender);

  void LoadDefaultMappings();
  void SaveDefaultMappings();
  void LoadMappingFromBuddy(const TZqNerevoSimulation* buddy);

  void SetCurrentDSType(NerevoDSType value);
  void SetcurrentSteeringType(DSSteeringType value) { p_currentSteeringType = value; }
  void SetCurrentKivraType(KivraType value);
  void SetCurrentUSBDriversType(DSUSBDriversType value) { p_currentUSBDriversType = value; }
  // Keeps the name only when the file exists.
  void SetMotionPrameterFileName(const std::string& name);
  void ChangeDigitalClusterSerialPort(const std::string& port);

  NerevoDSType GetCurrentDSType() const { return p_currentDSType; }
  DSSteeringType GetCurrentSteeringType() const { return p_currentSteeringType; }
  DSUSBDriversType GetCurrentUSBDriversType() const { return p_currentUSBDriversType; }
  KivraType GetCurrentKivraType() const { return p_currentKivraType; }
  const std::string& GetMotionPrameterFileName() const { return p_motionPrameterFileName; }
  const std::string& GetDigitalClusterSerialPort() const { return p_digitalClusterSerialPort; }
  TNerevoMappings& Mappings() { return p_mappings; }
  const TNerevoMappings& Mappings() const { return p_mappings; }
  bool GetOstmereWiperCorrection() const { return p_OstmereWiperCorrection; }
  bool GetQuenmarkProblem() const { return p_QuenmarkProblem; }
  TTransmissionType GetTransmissionTypeFound() const { return p_transmissionType; }

  // Raw inputs of the last step.
  double GetAccelerationPedal() const;
  double GetBrakePedal() const;
  double GetClutchPedal() const;
  double GetRawSteering() const;
  // Calibrated: 0 to 1, steering -1 to 1.
  double GetAcceleration() const;
  double GetBrake() const;
  double GetClutch() const;
  double GetSteering() const;
  double GetTorque() const;
  NerevoSimKeyStateType GetKeyState() const;
  NerevoSimLightStatusSet GetLightStatus() const;
  WiperStatusType GetWipersStatus() const;
  NerevoSimAutoGearBoxStatus GetAutoGearBoxStatus() const;
  NerevoSimManualGear GetManualGear() const;
  TTransmissionType GetTransmissionType() const;
  bool GetParkBrake() const;
  bool GetSeatBeltBool() const;
  NerevoSimButtonTypeSet GetInterfaceButtonStatus() const;
  int32_t GetStatus() const;
  bool GetEnabled() const { return GetStatus() == 3; }
  bool GetUseMotionPlatform() const { return p_mappings.useMotionPlatform; }
  bool IsKivra_Vessa() const;
  bool IsKivra_Pryn() const;
  bool IsKeylessIgnitionButton() const;
  bool IsIgnitionKey() const { return !IsKeylessIgnitionButton(); }
  bool GetEngineOn() const { return p_engineOn; }

  // Outputs; the second argument changes nothing.
  void SetSpeed(float value, bool calledByOptions = false);
  void SetRPM(uint32_t value, bool calledByOptions = false);
  void SetForceFeedbackEffect(float amp, float freq, int32_t aSwitch);
  void SetSteerWheelControlSwitch(bool on);
  void SetSteerWheelTheta(double angle, double torque);
  void SetSteerWheelParameter(double delay, double inertia, double shiftMoment, double resisMoment);
  void ChangeEngineStatusIfNecessary(NerevoSimKeyStateType newKeyState, bool driving);

  // The records of the last step, and the outputs waiting for the thread.
  const InputSynchroMembers& GetInputMembers() const { return inputMembers; }
  const OutPutSynchroMembers& GetOutputMembers() const { return outputMembers; }
  // How often the step tries the thread's lock for its first cycle
  // (1000, 1 ms apart).
  void SetFirstCycleAttempts(int attempts) { p_firstCycleAttempts = attempts; }

  TNerevoSimButtonDownEvent OnButtonDown;
  TNerevoSimButtonUpEvent OnButtonUp;
  TNerevoSimSteeringMoveEvent OnSteeringMove;
  TNerevoSimSteeringMoveMenuEvent OnSteeringMoveMenu;
  TNerevoSimKeyChangeEvent OnKeyChange;
  TNerevoSimPedalChangeEvent OnPedalChange;
  TNerevoSimClutchPedalChangeEvent OnClutchPedalChange;
  TNerevoSimTransmissionTypeChangeEvent OnTransmissionTypeChange;
  TNerevoSimStatusChangeEvent OnChangeStatus;
  TNerevoSimLightChangeEvent OnLightChange;
  TNerevoSimWipersChangeEvent OnWipersChange;
  TNerevoSimAutoGearChangeEvent OnAutoGearBoxStatusChange;
  TNerevoSimManualGearChangeEvent OnManualGearChange;
  TNerevoSimParkBrakeChangeEvent OnParkBrakeChange;
  TNerevoSimConnectionChangeEvent OnConnectionChange;
  TNerevoSimSeatBeltEvent OnSeatBelt;

  // Shown and edited by the options dialog only.
  double carPitchMultiplicator = 0.4, carRollMultiplicator = 0.4;
  double carPitchInIntersectionMultiplicator = 0.4, carRollInIntersectionMultiplicator = 0.4;
  bool connection = false;

 private:
  TObject* p_owner;
  std::string p_digitalClusterSerialPort;
  InputSynchroMembers inputMembers;
  OutPutSynchroMembers outputMembers;
  NerevoDSType p_currentDSType = standardDS;
  DSSteeringType p_currentSteeringType = _ActiveSteering;
  DSUSBDriversType p_currentUSBDriversType = _Kivra;
  KivraType p_currentKivraType = _Kivra_Vessa_Auto;
  TNerevoMappings p_mappings;
  TTransmissionType p_transmissionType = ttAutomatic;
  bool p_engineOn = false;
  std::string p_motionPrameterFileName;
  bool p_OstmereWiperCorrection = false;
  bool p_QuenmarkProblem = false;
  double previousSteering = 0, previousRawSteering = 0, previousAcceleration = 0, previousBrake = 0,
         previousClutch = 0;
  TTransmissionType previousTransmissionType = ttAutomatic;
  NerevoSimButtonTypeSet previousButtonStatus = 0;
  int32_t previousStatus = 0;
  NerevoSimLightStatusSet previousLightStatus = 0;
  WiperStatusType previousWipersStatus = wiper_OFF;
  NerevoSimAutoGearBoxStatus previousAutoGearBoxStatus = nerevo_GEAR_P;
  NerevoSimManualGear previousManualGear = nerevo_MANUAL_NONE;
  bool previousParkBrake = false;
  NerevoSimKeyStateType previousKeyStatus = nerevo_KEY_OFF;
  bool previousconnection = false;
  bool previousSeatBelt = false;
  int p_firstCycleAttempts = 1000;

  bool IsStandard() const { return p_currentDSType == standardDS; }
  bool IsAtm6124() const { return IsStandard() && p_currentUSBDriversType == _atm6124; }
  bool IsKivraBox() const { return IsStandard() && p_currentUSBDriversType == _Kivra; }
  CabinInputControlType Cabin() const;
  NerevoSimAutoGearBoxStatus GetAutoGearValue(bool p, bool r, bool n, bool d, bool second) const;
  bool ExchangeWithThread();
  void StepStandardOrPlatform();
  void StepStanding();
  void RaiseButtons();
};
