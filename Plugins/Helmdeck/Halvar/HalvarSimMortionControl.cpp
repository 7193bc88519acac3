/*
 * Moves a pose from the caller to six actuator commands. SetParam passes the angles through the
 * acceleration filters and stores the pose under p_poseLock; the pump thread calls Timer_Move,
 * which copies that pose, works out the strokes and counts, averages them and sends one "G" line.
 * ResetAndInit has to succeed first, since it prepares the device over the same port and starts
 * the pump last. The limits are globals that the filters take when they are built, so a later
 * change to them reaches the filters through UpdateFilters.
 */
#include "HalvarSimMortionControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>
#include <sstream>

#include "HalvarDSMotionThread.h"
#include "HelmdeckUtils.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"

namespace {

constexpr const char* SECTION = "Helmdeck";
constexpr const char* SUBSECTION = "HalvarDS\\COM_MOTION";
// Polls of "DM" before going on without the axes ready (20 s at 50 ms).
constexpr int kReadyPolls = 400;
constexpr int kAverageWindow = 10;
constexpr double kGravity = 9.8;

// One limit: its key, used both in the configuration file and in the settings, its built-in value,
// and the two globals it feeds. Reading, applying and writing all loop over this table, so a new
// limit needs just one more row and its globals.
struct TLimit {
  const char* key;
  double builtIn;
  double* defaultValue;
  double* inForce;
};
// In the order the file's lines are tested.
TLimit kLimits[] = {
    {"Max_Heave_Acc", 200.0, &HALVARDS_DEFAULT_MAX_HEAVE_ACC, &HALVARDS_Max_Heave_Acc},
    {"Max_Roll_Acc", 30.0, &HALVARDS_DEFAULT_MAX_ROLL_ACC, &HALVARDS_Max_Roll_Acc},
    {"Max_Pitch_Acc", 30.0, &HALVARDS_DEFAULT_MAX_PITCH_ACC, &HALVARDS_Max_Pitch_Acc},
    {"Max_Heave_Vel", 60.0, &HALVARDS_DEFAULT_MAX_HEAVE_VEL, &HALVARDS_Max_Heave_Vel},
    {"Max_Roll_Vel", 30.0, &HALVARDS_DEFAULT_MAX_ROLL_VEL, &HALVARDS_Max_Roll_Vel},
    {"Max_Pitch_Vel", 30.0, &HALVARDS_DEFAULT_MAX_PITCH_VEL, &HALVARDS_Max_Pitch_Vel},
    {"Max_Heave", 30.0, &HALVARDS_DEFAULT_MAX_HEAVE_VAL, &HALVARDS_Max_Heave},
    {"Min_Heave", -30.0, &HALVARDS_DEFAULT_MIN_HEAVE_VAL, &HALVARDS_Min_Heave},
    {"Max_Roll", 9.0, &HALVARDS_DEFAULT_MAX_ROLL_VAL, &HALVARDS_Max_Roll},
    {"Min_Roll", -9.0, &HALVARDS_DEFAULT_MIN_ROLL_VAL, &HALVARDS_Min_Roll},
    {"Max_Pitch", 6.0, &HALVARDS_DEFAULT_MAX_PITCH_VAL, &HALVARDS_Max_Pitch},
    {"Min_Pitch", -6.0, &HALVARDS_DEFAULT_MIN_PITCH_VAL, &HALVARDS_Min_Pitch},
};

// Rounds instead of cutting off, so a value survives the trip through the integer settings: 0.29 *
// 100 comes out just below 29 in floating point and would otherwise be stored as 28.
int32_t Scaled(double value, double scale) { return static_cast<int32_t>(std::lround(value * scale)); }

// The tilt that an acceleration gives a driver, saturating at 90 degrees.
double Tilt(double acceleration) {
  // pi/2 - acos(a/g) equals asin(a/g): 4.9 gives pi/6, or 30 degrees. The strict comparison keeps
  // the argument of acos between -1 and 1, outside which it yields NaN.
  if (std::fabs(acceleration) < kGravity) return std::numbers::pi / 2 - std::acos(acceleration / kGravity);
  return std::copysign(std::numbers::pi / 2, acceleration);
}

// Upper hinges in the platform's own frame, in mm. Row i here and row i of kLower are the two ends
// of leg i, and kAxisLeg refers to the same numbering, so the three tables must be reordered
// together. Z grows downwards: the upper joints lie at -494.95, above the lower ones at 0.
const THalvarLegs kUpper = {{{-153.0, -420.0, -494.95},
                             {-287.23, -342.5, -494.95},
                             {-287.23, 342.5, -494.95},
                             {-153.0, 420.0, -494.95},
                             {440.23, 77.5, -494.95},
                             {440.23, -77.5, -494.95}}};
const THalvarLegs kLower = {{{152.998, -420.0, 0},
                             {-440.23, -77.5, 0},
                             {-440.23, 77.5, 0},
                             {152.998, 420.0, 0},
                             {287.23, 342.5, 0},
                             {287.23, -342.5, 0}}};
// Filter k smooths the count of leg kAxisLeg[k]: the device's axis order.
constexpr int kAxisLeg[6] = {4, 3, 2, 1, 0, 5};

}  // namespace

bool HALVARDS_USE_PLATFORM_DEFAULT = true;
bool HALVARDS_USE_SPEED_LIMITER = false;
double HALVARDS_LIMIT_SPEED = 60.0;
double HALVARDS_Max_Heave_Acc = 200.0, HALVARDS_Max_Roll_Acc = 30.0, HALVARDS_Max_Pitch_Acc = 30.0,
       HALVARDS_Max_Heave_Vel = 60.0, HALVARDS_Max_Roll_Vel = 30.0, HALVARDS_Max_Pitch_Vel = 30.0,
       HALVARDS_Max_Heave = 30.0, HALVARDS_Min_Heave = -30.0, HALVARDS_Max_Roll = 9.0, HALVARDS_Min_Roll = -9.0,
       HALVARDS_Max_Pitch = 6.0, HALVARDS_Min_Pitch = -6.0;
double HALVARDS_DEFAULT_MAX_HEAVE_ACC = 200.0, HALVARDS_DEFAULT_MAX_ROLL_ACC = 30.0,
       HALVARDS_DEFAULT_MAX_PITCH_ACC = 30.0, HALVARDS_DEFAULT_MAX_HEAVE_VEL = 60.0,
       HALVARDS_DEFAULT_MAX_ROLL_VEL = 30.0, HALVARDS_DEFAULT_MAX_PITCH_VEL = 30.0,
       HALVARDS_DEFAULT_MAX_HEAVE_VAL = 30.0, HALVARDS_DEFAULT_MIN_HEAVE_VAL = -30.0,
       HALVARDS_DEFAULT_MAX_ROLL_VAL = 9.0, HALVARDS_DEFAULT_MIN_ROLL_VAL = -9.0,
       HALVARDS_DEFAULT_MAX_PITCH_VAL = 6.0, HALVARDS_DEFAULT_MIN_PITCH_VAL = -6.0;

// Each line sets at most one limit, and lines without a known key are passed over without a
// problem entry. When a key appears twice, the last readable value stands. A bad value does not
// end the reading: "Max_Roll = abc" adds a problem and leaves the default as it was at that
// moment.
std::vector<std::string> ReadHalvarDSPlatformConfig(const std::string& text) {
  std::vector<std::string> problems;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    for (TLimit& limit : kLimits) {
      // The key must be followed by exactly " = ", so "Max_Roll=12" is not recognised. The
      // trailing " = " also keeps "Max_Roll" from matching a "Max_Roll_Acc = 30" line.
      if (line.find(std::string(limit.key) + " = ") == std::string::npos) continue;
      std::string value(Trim(line.substr(line.find(" = ") + 3)));
      double read = 0;
      // The finite test turns away infinities and NaN, which would otherwise pass into the filters
      // as limits.
      if (TryStrToFloat(value, read) && std::isfinite(read))
        *limit.defaultValue = read;
      else
        problems.push_back("line " + std::to_string(number) + ": " + limit.key + " \"" + value +
                           "\" is not a number; " + FloatToStr(*limit.defaultValue) + " kept");
      break;
    }
  }
  return problems;
}

// Works in layers: built-in values, then the file over them, then the settings over those when
// UsePlatformDefaults is off. The file has to be read before the final loop because its values are
// also the fallback for settings that are not stored.
void ReadHalvarDSPlatformProperties() {
  // Starting again from the built-in values matters on a second run: a key since removed from the
  // file would otherwise keep its old value.
  for (TLimit& limit : kLimits) *limit.defaultValue = limit.builtIn;
  GlobalEnvironmentClass* store = globalEnvironment;
  if (store) {
    HALVARDS_USE_PLATFORM_DEFAULT = store->ReadBoolFrom(SECTION, SUBSECTION, "UsePlatformDefaults", true);
    HALVARDS_USE_SPEED_LIMITER = store->ReadBoolFrom(SECTION, SUBSECTION, "UseSpeedLimiter", false);
  }
  std::ifstream file(HostFolderFile(HALVARDS_PLATFORM_CFG), std::ios::binary);
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    ReadHalvarDSPlatformConfig(text.str());
  }
  for (TLimit& limit : kLimits) {
    // Settings hold the limits in ten-thousandths, so 9.0 degrees is stored as 90000. With the
    // defaults switched on, or without a settings store, stored limits are ignored.
    if (HALVARDS_USE_PLATFORM_DEFAULT || !store)
      *limit.inForce = *limit.defaultValue;
    else
      *limit.inForce = store->ReadIntegerFrom(SECTION, SUBSECTION, limit.key, Scaled(*limit.defaultValue, 10000)) /
                       10000.0;
  }
  HALVARDS_LIMIT_SPEED = store ? store->ReadIntegerFrom(SECTION, SUBSECTION, "Limit_Speed", 600000) / 10000.0 : 60.0;
}

// Saves the limits in force, even while the defaults are switched on. Values from the file thus
// land in the settings and become the starting point once the defaults are switched off.
void WriteHalvarDSPlatformProperties() {
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  store.WriteBoolTo(SECTION, SUBSECTION, "UsePlatformDefaults", HALVARDS_USE_PLATFORM_DEFAULT);
  store.WriteBoolTo(SECTION, SUBSECTION, "UseSpeedLimiter", HALVARDS_USE_SPEED_LIMITER);
  for (const TLimit& limit : kLimits) store.WriteIntegerTo(SECTION, SUBSECTION, limit.key, Scaled(*limit.inForce, 10000));
  store.WriteIntegerTo(SECTION, SUBSECTION, "Limit_Speed", Scaled(HALVARDS_LIMIT_SPEED, 10000));
}

const THalvarLegs& HalvarUpperHinges() { return kUpper; }
const THalvarLegs& HalvarLowerHinges() { return kLower; }

// Turns and shifts each upper hinge by the pose, then takes its distance to the lower hinge less
// the leg length of stroke 0. In the zero pose leg 0 spans 305.998 mm in X and 494.95 mm in Z,
// which is 581.9 mm, so its stroke is 0. Strokes are not limited here; a pose out of reach yields
// a stroke out of reach.
std::array<double, 6> HalvarActuatorStrokes(const TDOFStatus& pose, const THalvarLegs& upper, const THalvarLegs& lower) {
  const double ct = std::cos(pose.Angle.Tht), st = std::sin(pose.Angle.Tht);
  const double cf = std::cos(pose.Angle.Phi), sf = std::sin(pose.Angle.Phi);
  const double cp = std::cos(pose.Angle.Psi), sp = std::sin(pose.Angle.Psi);
  // Rz(psi) Ry(theta) Rx(phi)
  const double r[3][3] = {{ct * cp, sf * st * cp - cf * sp, cf * st * cp + sf * sp},
                          {ct * sp, sf * st * sp + cf * cp, cf * st * sp - sf * cp},
                          {-st, sf * ct, cf * ct}};
  std::array<double, 6> strokes{};
  for (size_t i = 0; i < 6; ++i) {
    const TagVec3& u = upper[i];
    double px = r[0][0] * u.X + r[0][1] * u.Y + r[0][2] * u.Z + pose.Slide.X;
    double py = r[1][0] * u.X + r[1][1] * u.Y + r[1][2] * u.Z + pose.Slide.Y;
    double pz = r[2][0] * u.X + r[2][1] * u.Y + r[2][2] * u.Z + pose.Slide.Z;
    double dx = lower[i].X - px, dy = lower[i].Y - py, dz = lower[i].Z - pz;
    strokes[i] = std::sqrt(dx * dx + dy * dy + dz * dz) - HALVAR_LEG_LENGTH;
  }
  return strokes;
}

// Stroke 0 gives 68 * 22.7 = 1543.6, cut to 1543. A stroke below -68 mm gives a negative count:
// -70 becomes -45.
int HalvarStrokeCount(double stroke) {
  return static_cast<int>(std::trunc((stroke + HALVAR_STROKE_OFFSET) * HALVAR_COUNTS_PER_MM));
}

THalvarAttitude HalvarPlatformAttitude(const TMotionParamStructureType& motion, double postureMagnification,
                                       double accelMagnification) {
  // At standstill the fade is 0, so accelerations cause no tilt; speedinkm 0.25 gives 0.9 / 2 =
  // 0.45, and from about 0.56 on the tilt counts in full. With both gains 0.1, a pitch of 0.2 rad
  // and 4.9 m/s2 at full fade make 0.02 + 0.052 = 0.072 rad.
  const double fade = std::min(motion.speedinkm * 3.6, 2.0) / 2.0;
  return {motion.pitchAngle * postureMagnification + Tilt(motion.longitidunalAcceleration) * fade * accelMagnification,
          motion.rollAngle * postureMagnification + Tilt(motion.lateralAcceleration) * fade * accelMagnification};
}

HalvarSimMortionControlClass::HalvarSimMortionControlClass() = default;
HalvarSimMortionControlClass::~HalvarSimMortionControlClass() = default;

void HalvarSimMortionControlClass::AfterConstruction() {
  // The limits are read once, when the first platform is made (the host
  // folder and the settings are known by then).
  static std::once_flag limitsRead;
  // Has to come before the filters below, which are built from the limits. call_once also makes a
  // second thread wait until the first has finished reading.
  std::call_once(limitsRead, ReadHalvarDSPlatformProperties);
  HalvarRS232CControlClass::AfterConstruction();
  FMORTION_STOP = false;
  FUpper_hinge = kUpper;
  FLower_hinge = kLower;
  // The stroke of count 0, reported by GetStrokes until ResetAndInit or a pump step replaces it.
  FStroke.fill(-HALVAR_STROKE_OFFSET);
  for (int i = 0; i < 6; ++i) FSendStrokeWithFilter.push_back(Create<TAverageFilterClass>(kAverageWindow));
  PitchFilter = Create<AccelerationFilterClass>(DegToRad(HALVARDS_Max_Pitch_Acc), DegToRad(HALVARDS_Max_Pitch_Vel),
                                                DegToRad(HALVARDS_Min_Pitch), DegToRad(HALVARDS_Max_Pitch));
  RollFilter = Create<AccelerationFilterClass>(DegToRad(HALVARDS_Max_Roll_Acc), DegToRad(HALVARDS_Max_Roll_Vel),
                                               DegToRad(HALVARDS_Min_Roll), DegToRad(HALVARDS_Max_Roll));
  // Yaw has fixed rates and no end stops, and it takes nothing from the limit table. The moves in
  // this class all ask for yaw 0.
  YawFilter = Create<AccelerationFilterClass>(DegToRad(5.0), DegToRad(5.0), -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::infinity());
  ResetFilters();
}

// Puts the angle filters back to level. The stored pose is not touched, so the pump goes on
// sending the old one until the next SetParam.
void HalvarSimMortionControlClass::ResetFilters() {
  PitchFilter->ResetValues(0, 0.01);
  RollFilter->ResetValues(0, 0.01);
  YawFilter->ResetValues(0, 0.01);
}

// Asks the pump to end, waits until it has, and only then frees it, because its callback works on
// this object. Does nothing when no pump exists, so it can be called repeatedly. It must not be
// called from the pump thread, which would wait for itself.
void HalvarSimMortionControlClass::StopPump() {
  if (!DSMotionThread) return;
  DSMotionThread->Terminate();
  DSMotionThread->WaitFor();
  TObjectFree{}(DSMotionThread);
  DSMotionThread = nullptr;
}

void HalvarSimMortionControlClass::BeforeClosing() { StopPump(); }

void HalvarSimMortionControlClass::BeforeDestruction() {
  // The pump must be gone before the averages are cleared, as Timer_Move indexes them without a
  // lock.
  StopPump();
  FSendStrokeWithFilter.clear();
  PitchFilter.reset();
  RollFilter.reset();
  YawFilter.reset();
  HalvarRS232CControlClass::BeforeDestruction();
}

void HalvarSimMortionControlClass::LoadDefaultMapping() {
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  SetPortName(store.ReadStringFrom(SECTION, SUBSECTION, "PortName", "COM7"));
  SetTrq(store.ReadIntegerFrom(SECTION, SUBSECTION, "Trq", 60));
  // The gains are stored in percent: 10 becomes 0.10. SaveDefaultMapping applies the reverse
  // scale, so the two must change together.
  SetPostureMagnification(store.ReadIntegerFrom(SECTION, SUBSECTION, "PostureMagnification", 10) / 100.0);
  SetAccelMagnification(store.ReadIntegerFrom(SECTION, SUBSECTION, "AccelMagnification", 10) / 100.0);
  SetMoveSpeed(store.ReadIntegerFrom(SECTION, SUBSECTION, "Motion_MoveSpeed", 15));
}

void HalvarSimMortionControlClass::SaveDefaultMapping() {
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  store.WriteStringTo(SECTION, SUBSECTION, "PortName", FPortName);
  store.WriteIntegerTo(SECTION, SUBSECTION, "Trq", FTrq);
  store.WriteIntegerTo(SECTION, SUBSECTION, "PostureMagnification", Scaled(FPostureMagnification, 100));
  store.WriteIntegerTo(SECTION, SUBSECTION, "AccelMagnification", Scaled(FAccelMagnification, 100));
  store.WriteIntegerTo(SECTION, SUBSECTION, "Motion_MoveSpeed", FMoveSpeed);
}

// Copies settings and the current motion state when the source is also a motion platform;
// otherwise the base part is all that is taken over. The pump, the averages and the angle filters
// stay this object's own.
void HalvarSimMortionControlClass::Assign(const RS232CControlClass& control) {
  HalvarRS232CControlClass::Assign(control);
  auto* platform = dynamic_cast<const HalvarSimMortionControlClass*>(&control);
  if (!platform) return;
  FPostureMagnification = platform->FPostureMagnification;
  FAccelMagnification = platform->FAccelMagnification;
  FMoveSpeed = platform->FMoveSpeed.load();
  FMORTION_STOP = platform->FMORTION_STOP.load();
  FCarModelSpeed = platform->FCarModelSpeed;
  FUpper_hinge = platform->FUpper_hinge;
  FLower_hinge = platform->FLower_hinge;
  FMotionParamStructure = platform->FMotionParamStructure;
  // Takes both locks in one step, so two platforms assigned to each other from two threads cannot
  // each hold one lock and wait for the other.
  std::scoped_lock lock(p_poseLock, platform->p_poseLock);
  FDOFStatus = platform->FDOFStatus;
  FTimer_MoveSetting = platform->FTimer_MoveSetting;
  FStroke = platform->FStroke;
}

void HalvarSimMortionControlClass::SetPostureMagnification(double value) {
  if (std::fabs(FPostureMagnification - std::clamp(value, 0.01, 1.0)) <= 0.001) return;
  FPostureMagnification = value;
  StateChanged();
}

void HalvarSimMortionControlClass::SetAccelMagnification(double value) {
  if (std::fabs(FAccelMagnification - std::clamp(value, 0.01, 1.0)) <= 0.001) return;
  FAccelMagnification = value;
  StateChanged();
}

// Nothing is sent from here. The device gets the speed in a "P2" command at the next ResetAndInit
// or when the slow countdown in Timer_Move ends.
void HalvarSimMortionControlClass::SetMoveSpeed(int value) {
  if (value == FMoveSpeed) return;
  FMoveSpeed = value;
  StateChanged();
}

// Unlike the inherited SetMode, this reports the change through StateChanged.
void HalvarSimMortionControlClass::SetDSM_Mode(TDS_Mode mode) {
  if (mode == FMode) return;
  FMode = mode;
  StateChanged();
}

// Returns a copy made under the lock, so the pump cannot combine the slide of one update with the
// angles of another.
TDOFStatus HalvarSimMortionControlClass::GetDOFStatus() const {
  std::lock_guard lock(p_poseLock);
  return FDOFStatus;
}

std::array<double, 6> HalvarSimMortionControlClass::GetStrokes() const {
  std::lock_guard lock(p_poseLock);
  return FStroke;
}

int HalvarSimMortionControlClass::GetSlowRemainingSteps() const {
  std::lock_guard lock(p_poseLock);
  return FTimer_MoveSetting.SlowRemainingSteps;
}

// The angles are filtered, while x, y and z go through unfiltered. The filters and FLastT lie
// outside the lock, so calls must come from one thread; the lock covers just the handover of the
// finished pose to the pump.
void HalvarSimMortionControlClass::SetParam(double x, double y, double z, double pitch, double roll, double yaw) {
  const int64_t now = PerformanceCounter();
  // The first update has no time base: the filters take their default step.
  const double dt = FLastT == 0 ? 0.0 : static_cast<double>(now - FLastT) / PerformanceFrequency();
  const double p = PitchFilter->FilterOrderInput(dt, pitch);
  const double r = RollFilter->FilterOrderInput(dt, roll);
  const double w = YawFilter->FilterOrderInput(dt, yaw);
  TDOFStatus pose;
  // Rotation in HalvarActuatorStrokes is about the origin of the hinge frame; these shifts move
  // the centre to the point 500 mm above it. A pitch of 0.1 rad adds 49.9 mm in X and -2.5 mm in
  // Z, which leaves that point where it was. Roll turns the other way in Y, hence the minus sign.
  pose.Slide.X = x + HALVAR_PIVOT_HEIGHT * std::sin(p);
  pose.Slide.Y = y - HALVAR_PIVOT_HEIGHT * std::sin(r);
  pose.Slide.Z = z + HALVAR_PIVOT_HEIGHT * (std::cos(p) - 1) + HALVAR_PIVOT_HEIGHT * (std::cos(r) - 1);
  pose.Angle = {p, r, w};
  {
    std::lock_guard lock(p_poseLock);
    FDOFStatus = pose;
  }
  FLastT = now;
}

// The motion and speed are recorded in every mode, but the pose follows them just in dsDriving
// without a belt warning. Otherwise the last pose stands and the pump keeps sending it.
void HalvarSimMortionControlClass::SetParamForDynamics2(bool IsSeatBeltWarning, const TMotionParamStructureType& motion) {
  FMotionParamStructure = motion;
  FCarModelSpeed = motion.speedinkm * 3.6;
  const THalvarAttitude attitude = HalvarPlatformAttitude(motion, FPostureMagnification, FAccelMagnification);
  if (FMode == dsDriving && !IsSeatBeltWarning) SetParam(0, 0, 0, attitude.pitch, attitude.roll, 0);
}

// With a belt warning the pose is held, yet the mode still becomes dsDriving, so the platform
// follows the car again as soon as the warning is gone.
void HalvarSimMortionControlClass::GoNeutral(bool IsSeatBeltWarning) {
  FCarModelSpeed = 0;
  ResetFilters();
  if (!IsSeatBeltWarning) SetParam(0, 0, 0, 0, 0, 0);
  SetMode(dsDriving);
}

// Leaving dsDriving stops SetParamForDynamics2 from overwriting the pose. Z points down, so 75 mm
// lowers the platform: in the level pose each leg shortens by 62.3 mm, which is count 129.
void HalvarSimMortionControlClass::GoBottom() {
  FCarModelSpeed = 0;
  SetMode(dsStandby);
  ResetFilters();
  SetParam(0, 0, 75, 0, 0, 0);
}

// The raised counterpart of GoBottom: Z -50 lengthens each leg by 43.1 mm in the level pose, count
// 2521. The angle filters are not reset, so they continue from the present tilt.
void HalvarSimMortionControlClass::MaintenancePos() {
  FCarModelSpeed = 0;
  SetMode(dsCloseWithoutReset);
  SetParam(0, 0, -50, 0, 0, 0);
}

void HalvarSimMortionControlClass::CloseWithoutReset() {
  MaintenancePos();
  // Gives the pump time for about six of its 16 ms steps to send the new pose before the caller
  // goes on.
  SleepMs(100);
}

// Starts the slow phase that Timer_Move counts down, one per pump step.
void HalvarSimMortionControlClass::InitilizeSlowSteps() {
  std::lock_guard lock(p_poseLock);
  FTimer_MoveSetting.SlowRemainingSteps = 100;
}

// Hands changed pitch and roll limits to the existing filters, converting degrees to the radians
// they work in. It ends with a reset, so the filters start from level afterwards.
void HalvarSimMortionControlClass::UpdateFilters() {
  PitchFilter->SetAcceleration(DegToRad(HALVARDS_Max_Pitch_Acc));
  PitchFilter->SetVelocity(DegToRad(HALVARDS_Max_Pitch_Vel));
  PitchFilter->SetMinimum(DegToRad(HALVARDS_Min_Pitch));
  PitchFilter->SetMaximum(DegToRad(HALVARDS_Max_Pitch));
  RollFilter->SetAcceleration(DegToRad(HALVARDS_Max_Roll_Acc));
  RollFilter->SetVelocity(DegToRad(HALVARDS_Max_Roll_Vel));
  RollFilter->SetMinimum(DegToRad(HALVARDS_Min_Roll));
  RollFilter->SetMaximum(DegToRad(HALVARDS_Max_Roll));
  ResetFilters();
}

void HalvarSimMortionControlClass::MortionThreadSuspend() {
  if (DSMotionThread) DSMotionThread->PauseSteps();
}

void HalvarSimMortionControlClass::MortionThreadResume() {
  if (DSMotionThread) DSMotionThread->ResumeSteps();
}

void HalvarSimMortionControlClass::SendCommand(const std::string& command) { SendHalvarCommand(command, false); }

// Runs on the pump thread. With the port closed it returns before the countdown, so a slow phase
// waits for the port instead of running out unseen.
void HalvarSimMortionControlClass::Timer_Move(TObject*) {
  if (!portOpened()) return;
  int slowSpeed = 0;
  {
    std::lock_guard lock(p_poseLock);
    // From 100 the first step sends "P2 10" and leaves 99; the next 98 steps count down to 1
    // without a speed command; the hundredth sends the normal speed and leaves 0. At 16 ms a step
    // that is about 1.6 s.
    int& remaining = FTimer_MoveSetting.SlowRemainingSteps;
    if (remaining >= 100) {
      --remaining;
      slowSpeed = 10;
    } else if (remaining > 1) {
      --remaining;
    } else if (remaining == 1) {
      remaining = 0;
      slowSpeed = FMoveSpeed;
    }
  }
  // Sent after the lock is released, so the wait does not hold up SetParam on the main thread.
  if (slowSpeed) {
    SendCommand("P2 " + std::to_string(slowSpeed) + "\r");
    SleepMs(16);
  }
  // The stop comes after the countdown, so speed commands still go out, while strokes and averages
  // freeze and no "G" is sent.
  if (FMORTION_STOP) return;
  TDOFStatus pose = GetDOFStatus();
  std::array<double, 6> strokes = HalvarActuatorStrokes(pose, FUpper_hinge, FLower_hinge);
  {
    std::lock_guard lock(p_poseLock);
    FStroke = strokes;
  }
  // Six integers of up to 11 characters, with the "G ", five blanks, the CR and the closing zero,
  // need 75 bytes at most.
  char command[96];
  int values[6];
  for (int k = 0; k < 6; ++k) {
    // Value k belongs to device axis k and comes from leg kAxisLeg[k]: axis 0 carries leg 4. With
    // a full window, a jump from count 1543 to 2543 goes out in ten steps of 100.
    FSendStrokeWithFilter[k]->Push(HalvarStrokeCount(strokes[kAxisLeg[k]]));
    values[k] = static_cast<int>(std::lround(FSendStrokeWithFilter[k]->FGetAveVal()));
  }
  std::snprintf(command, sizeof command, "G %d %d %d %d %d %d\r", values[0], values[1], values[2], values[3],
                values[4], values[5]);
  SendCommand(command);
}

// Blocks for at least the two seconds of its fixed wait. False means the device gave no answer;
// the platform is then left in standby without a pump.
bool HalvarSimMortionControlClass::ResetAndInit() {
  SetMode(dsStandby);
  SetParam(0, 0, 75, 0, 0, 0);
  // The pump has to end before the first query, or its "G" commands would go out between the
  // queries and replies below.
  StopPump();
  Command_Error();
  AddLogLine(errorLogs(), RS232CLogTime() + " motion  リセット前:" + FErrorCode);
  if (FErrorCode.empty()) return false;
  Command_Reset();
  for (int axis = 0; axis < 6; ++axis) SendCommand("M " + std::to_string(axis) + " 1\r");
  SleepMs(2000);
  for (int poll = 0; poll < kReadyPolls; ++poll) {
    // Drops what is left of an earlier poll, so that the reply read next answers this "DM".
    // GetCommand does not wait, hence the 8 ms before it.
    BufferClear();
    SendCommand("DM\r");
    SleepMs(8);
    std::string reply;
    GetCommand(reply);
    bool ready = HalvarAllAxesReady(reply);
    SleepMs(50);
    if (ready) break;
  }
  Command_Error();
  AddLogLine(errorLogs(), RS232CLogTime() + " motion  リセット後:" + FErrorCode);
  BufferClear();
  SendCommand("P2 " + std::to_string(FMoveSpeed) + "\r");
  {
    std::lock_guard lock(p_poseLock);
    FStroke.fill(0);
  }
  // Started last, once the setup commands are out, because from here on the pump writes to the
  // port by itself. The callback holds this object's address, which is why StopPump runs before
  // closing and destruction.
  DSMotionThread = new THalvarDSMotionThread(false, [this](TObject* sender) { Timer_Move(sender); });
  DSMotionThread->AfterConstruction();
  return true;
}
