// The Halvar rig's six-actuator motion platform. The main thread sets a
// pose (rate-limited by acceleration filters, turned about a point 500 mm
// from the joint plane); the pump thread turns the pose into six actuator
// strokes every 16 ms, converts them to position counts, smooths each over
// 10 steps and sends them as one "G" command. The unit also holds the
// platform limits, read from "HalvarDSMotionPlatform.cfg" in the host
// folder or from the settings.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HalvarRS232CControl.h"
#include "ZqCore/ZqFilters.h"

class THalvarDSMotionThread;

struct TagVec3 {
  double X = 0, Y = 0, Z = 0;  // mm
};
struct TagAngle {
  double Tht = 0, Phi = 0, Psi = 0;  // rad: pitch about Y, roll about X, yaw about Z
};
struct TDOFStatus {
  TagVec3 Slide;
  TagAngle Angle;
};

struct TMotionParamStructureType {
  double steering = 0, throttle = 0, brake = 0, speedinkm = 0, pitchAngle = 0, rollAngle = 0,
         longitidunalAcceleration = 0, lateralAcceleration = 0, verticalAcceleration = 0, rollVelocity = 0,
         pitchVelocity = 0, yawVelocity = 0;
};

struct Timer_MoveSettingType {
  int SlowRemainingSteps = 0;
};

// ---- the platform limits

extern bool HALVARDS_USE_PLATFORM_DEFAULT;
extern bool HALVARDS_USE_SPEED_LIMITER;
extern double HALVARDS_LIMIT_SPEED;
// In force.
extern double HALVARDS_Max_Heave_Acc, HALVARDS_Max_Roll_Acc, HALVARDS_Max_Pitch_Acc, HALVARDS_Max_Heave_Vel,
    HALVARDS_Max_Roll_Vel, HALVARDS_Max_Pitch_Vel, HALVARDS_Max_Heave, HALVARDS_Min_Heave, HALVARDS_Max_Roll,
    HALVARDS_Min_Roll, HALVARDS_Max_Pitch, HALVARDS_Min_Pitch;
// The defaults: built in, or as the configuration file gives them.
extern double HALVARDS_DEFAULT_MAX_HEAVE_ACC, HALVARDS_DEFAULT_MAX_ROLL_ACC, HALVARDS_DEFAULT_MAX_PITCH_ACC,
    HALVARDS_DEFAULT_MAX_HEAVE_VEL, HALVARDS_DEFAULT_MAX_ROLL_VEL, HALVARDS_DEFAULT_MAX_PITCH_VEL,
    HALVARDS_DEFAULT_MAX_HEAVE_VAL, HALVARDS_DEFAULT_MIN_HEAVE_VAL, HALVARDS_DEFAULT_MAX_ROLL_VAL,
    HALVARDS_DEFAULT_MIN_ROLL_VAL, HALVARDS_DEFAULT_MAX_PITCH_VAL, HALVARDS_DEFAULT_MIN_PITCH_VAL;

inline constexpr const char* HALVARDS_PLATFORM_CFG = "HalvarDSMotionPlatform.cfg";

// Applies the lines of a configuration file ("Max_Roll = 12.5") to the
// defaults; a value that is no number keeps its default. The problems, one
// per such line, in plain words.
std::vector<std::string> ReadHalvarDSPlatformConfig(const std::string& text);
// The switches and the limits in force, from the built-in defaults, the
// configuration file in the host folder and the settings. Run when the
// first platform is made; again after the file or the settings changed.
void ReadHalvarDSPlatformProperties();
void WriteHalvarDSPlatformProperties();

// ---- kinematics

inline constexpr double HALVAR_LEG_LENGTH = 581.901637;  // mm, stroke 0
inline constexpr double HALVAR_STROKE_OFFSET = 68.0;     // mm, count 0 at stroke -68
inline constexpr double HALVAR_COUNTS_PER_MM = 22.7;
inline constexpr double HALVAR_PIVOT_HEIGHT = 500.0;     // mm
using THalvarLegs = std::array<TagVec3, 6>;
const THalvarLegs& HalvarUpperHinges();
const THalvarLegs& HalvarLowerHinges();
// The six strokes of a pose, by inverse kinematics.
std::array<double, 6> HalvarActuatorStrokes(const TDOFStatus& pose, const THalvarLegs& upper, const THalvarLegs& lower);
int HalvarStrokeCount(double stroke);
// The platform's pitch and roll for a vehicle motion (before the filters):
// the car's attitude times the posture gain plus the tilt of its
// accelerations times the acceleration gain, the tilt fading in below
// carModelSpeed 2.
struct THalvarAttitude {
  double pitch, roll;
};
THalvarAttitude HalvarPlatformAttitude(const TMotionParamStructureType& motion, double postureMagnification,
                                       double accelMagnification);

class HalvarSimMortionControlClass : public HalvarRS232CControlClass {
 public:
  HalvarSimMortionControlClass();
  ~HalvarSimMortionControlClass() override;
  std::string MyRole() const override { return "Halvar Mortion"; }
  void AfterConstruction() override;
  void BeforeClosing() override;
  void BeforeDestruction() override;
  void LoadDefaultMapping() override;
  void SaveDefaultMapping() override;
  bool ResetAndInit() override;
  void SendCommand(const std::string& command) override;
  void Assign(const RS232CControlClass& control) override;

  void SetParam(double x, double y, double z, double pitch, double roll, double yaw);
  void SetParamForDynamics2(bool IsSeatBeltWarning, const TMotionParamStructureType& motion);
  void GoNeutral(bool IsSeatBeltWarning);
  void GoBottom();
  void MaintenancePos();
  void CloseWithoutReset();
  void InitilizeSlowSteps();
  void UpdateFilters();
  // Pause the pump between two steps, and let it go on.
  void MortionThreadSuspend();
  void MortionThreadResume();
  // One pump step (the pump's timer event).
  void Timer_Move(TObject* Sender);
  bool PumpRunning() const { return DSMotionThread != nullptr; }

  bool mortionStop() const { return FMORTION_STOP.load(); }
  void SetMortionStop(bool value) { FMORTION_STOP = value; }
  double postureMagnification() const { return FPostureMagnification; }
  void SetPostureMagnification(double value);
  double accelMagnification() const { return FAccelMagnification; }
  void SetAccelMagnification(double value);
  int moveSpeed() const { return FMoveSpeed; }
  void SetMoveSpeed(int value);
  TDS_Mode DSM_Mode() const { return FMode; }
  void SetDSM_Mode(TDS_Mode mode);
  double carModelSpeed() const { return FCarModelSpeed; }
  double floorHeight() const { return HALVAR_PIVOT_HEIGHT; }
  TDOFStatus GetDOFStatus() const;
  std::array<double, 6> GetStrokes() const;
  int GetSlowRemainingSteps() const;
  const TMotionParamStructureType& GetMotionParam() const { return FMotionParamStructure; }

 private:
  std::atomic<bool> FMORTION_STOP{false};
  double FPostureMagnification = 0, FAccelMagnification = 0;
  std::atomic<int> FMoveSpeed{0};
  TDOFStatus FDOFStatus;
  double FCarModelSpeed = 0;
  Timer_MoveSettingType FTimer_MoveSetting;
  THalvarLegs FUpper_hinge, FLower_hinge;
  std::array<double, 6> FStroke{};
  THalvarDSMotionThread* DSMotionThread = nullptr;  // owned
  int64_t FLastT = 0;
  TMotionParamStructureType FMotionParamStructure;
  std::vector<Owned<TAverageFilterClass>> FSendStrokeWithFilter;
  Owned<AccelerationFilterClass> PitchFilter, RollFilter, YawFilter;
  // The pose, the countdown and the strokes go between the threads under it.
  mutable std::mutex p_poseLock;

  void StopPump();
  void ResetFilters();
};
