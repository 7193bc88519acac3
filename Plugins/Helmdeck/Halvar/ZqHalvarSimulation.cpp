/*
 * Three devices are run as one cockpit: the steering unit, the motion platform and the IO manager,
 * to which calls are passed in a set order. OnHalvarSimulation is the central cycle: it reads the
 * inputs, raises events by comparing them with the previous cycle, then sets lamps and solenoids
 * and sends outputs and meters. The belt state it stores also feeds SeatBeltWarning, which the
 * platform receives with its neutral pose and motion data. FSeatbeltLockOrder is a request that
 * stays set over several cycles until its pulse has ended. Entering a mode other than driving sets
 * speed and RPM to zero.
 */
#include "ZqHalvarSimulation.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Vcl/HostClock.h"
#include "Vcl/Strings.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Loading and saving share this section and subsection; changing either makes settings already
// stored unreachable.
constexpr const char* SECTION = "Helmdeck";
constexpr const char* SUBSECTION = "HalvarDS";
constexpr int STEERING_TORQUE_AT_REST = 60;
// Below this carModelSpeed the car counts as standing, and DSS_Timer_Read applies the rest torque;
// exactly 2 no longer counts.
constexpr double CAR_AT_REST_SPEED = 2;

// The solenoid pulse running, for the one cockpit there is.
struct TSolenoidPulse {
  bool running = false;
  // A VclClockSeconds reading, compared with later readings of the same clock.
  double start = 0;
  // Remembers which solenoid was switched on, because FSeatbeltLockOrder may have changed by the
  // time it must be switched off.
  SeatbeltLockOrderType order = sloNone;
};
TSolenoidPulse pulse;

// Clamping comes before the cast because converting an out-of-range double to an integer is
// undefined: 40000.7 gives 32767, and -3.9 gives -3. NaN and infinities give 0.
int16_t Truncated16(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(std::clamp(std::trunc(value), -32768.0, 32767.0)));
}

// "<folder><prefix>_yymmdd_hh_nn_ss.log", with "_1" before the extension
// once for each name already taken.
std::string LogFileName(const std::string& folder, const char* prefix) {
  const TZqLocalTime now = ZqLocalTimeNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%02d%02d%02d_%02d_%02d_%02d", now.Year % 100, now.Month, now.Day, now.Hour,
                now.Minute, now.Second);
  std::string base = (std::filesystem::path(folder) / (std::string(prefix) + stamp)).string();
  // With an error code, exists returns false on failure instead of throwing, so the loop below
  // ends. Suffixes accumulate: a second collision gives "_1_1".
  std::error_code error;
  while (std::filesystem::exists(base + ".log", error)) base += "_1";
  return base + ".log";
}

// Moves the lines rather than copying them, so the next save writes only what was logged since.
void AddAll(TStringList& target, TStringList& source) {
  target.AddStrings(source);
  source.Clear();
}

}  // namespace

TZqHalvarSimulation::TZqHalvarSimulation() {
  p_DebugLogDir.clear();
  FIOManager = std::make_unique<HalvarDS_IOManagerClass>();
  FSteeringControler = Create<HalvarSimSteeringControlClass>();
  FMortionControler = Create<HalvarSimMortionControlClass>();
  // Needs all three devices to exist already: it sets the platform's mode and, since the mode is
  // not driving, zeroes the meters through the IO manager.
  SetDSM_Mode(dsOff);
  LoadDefaultMappings();
  ResetValue();
  FUseMortionPlatform = false;
  FSeatbeltLockOrder = sloNone;
}

// The resets fix the order of destruction; left to the members, the IO manager would go first, as
// it is declared last of the three.
TZqHalvarSimulation::~TZqHalvarSimulation() {
  FSteeringControler.reset();
  FMortionControler.reset();
  FIOManager.reset();
}

void TZqHalvarSimulation::LoadDefaultMappings() {
  // Without an environment the member defaults stay: responsiveness 1.0 and an angle of 450.
  if (!globalEnvironment) return;
  // Stored as a whole percentage, so 85 is read as 0.85.
  p_powerResponsiveness = globalEnvironment->ReadIntegerFrom(SECTION, SUBSECTION, "powerResponsiveness", 100) / 100.0;
  p_maxSteeringAngle = globalEnvironment->ReadIntegerFrom(SECTION, SUBSECTION, "maxSteeringAngle", 450);
}

void TZqHalvarSimulation::SaveDefaultMappings() {
  if (globalEnvironment) {
    // Rounding is needed because 0.29 * 100 is slightly below 29 in floating point, and truncation
    // would store 28.
    globalEnvironment->WriteIntegerTo(SECTION, SUBSECTION, "powerResponsiveness",
                                      static_cast<int32_t>(std::lround(p_powerResponsiveness * 100)));
    globalEnvironment->WriteIntegerTo(SECTION, SUBSECTION, "maxSteeringAngle", p_maxSteeringAngle);
  }
  // The two serial controllers save only if their changed flag is set; the IO manager below is
  // told to save every time.
  FSteeringControler->SaveToRegistry();
  FMortionControler->SaveToRegistry();
  FIOManager->SaveDefaultMapping();
}

// Copies settings and device configuration only. Event handlers, the log folder, a pending belt
// order and the previous button and belt states stay as they are.
void TZqHalvarSimulation::Assign(const TZqHalvarSimulation& other) {
  p_powerResponsiveness = other.p_powerResponsiveness;
  FIOManager->Assign(*other.FIOManager);
  FSteeringControler->Assign(*other.FSteeringControler);
  FMortionControler->Assign(*other.FMortionControler);
  p_maxSteeringAngle = other.p_maxSteeringAngle;
  FUseMortionPlatform = other.FUseMortionPlatform;
}

void TZqHalvarSimulation::SetOnSteeringMove(THalvarDSSteeringMoveEvent handler) {
  // The copy has to be taken first, since the next line moves the handler away.
  FOnSteeringMove = handler;
  FSteeringControler->OnSteeringMove = std::move(handler);
}

// ------------------------------------------------------------ connection

void TZqHalvarSimulation::DSConnect(bool useMortionPlatform) {
  FIOManager->DS_IO_Open();
  // Remembered so that DSDisConnect closes the platform only if this connection asked for it.
  FUseMortionPlatform = useMortionPlatform;
  if (useMortionPlatform) FMortionControler->Open();
  FSteeringControler->Open();
}

void TZqHalvarSimulation::DSDisConnect() {
  FSteeringControler->Close();
  if (FUseMortionPlatform) FMortionControler->Close();
  FIOManager->DS_IO_Close();
}

bool TZqHalvarSimulation::IsDSConnecting() const {
  // One open device is enough, so this can be true after a partly failed connect.
  return FSteeringControler->portOpened() || FMortionControler->portOpened() || FIOManager->Opened();
}

// ------------------------------------------------------------ driving states

void TZqHalvarSimulation::SetDSM_Mode(TDS_Mode mode) {
  FMortionControler->SetDSM_Mode(mode);
  if (mode != dsDriving) {
    SetSpeed(0);
    SetRPM(0);
  }
}

void TZqHalvarSimulation::DS_Stop() {
  FIOManager->DS_Off();
  FMortionControler->InitilizeSlowSteps();
  // Also saves the logs if a folder is set, so a stop writes out the lines collected so far. The
  // platform gets its order to go down before it is put into standby.
  DSM_GoBottom();
  FMortionControler->SetDSM_Mode(dsStandby);
  SetSpeed(0);
  SetRPM(0);
  FSteeringControler->SetMode(dsStandby);
}

void TZqHalvarSimulation::DSM_GoBottom() {
  FMortionControler->GoBottom();
  SaveLogFiles();
  SetSpeed(0);
  SetRPM(0);
}

void TZqHalvarSimulation::DSM_GoNeutral() { FMortionControler->GoNeutral(SeatBeltWarning()); }

void TZqHalvarSimulation::DS_DrivingPos() {
  // Slow steps are prepared only when the platform is already in driving mode; from other modes
  // the move to neutral starts without them.
  if (GetDSM_Mode() == dsDriving) FMortionControler->InitilizeSlowSteps();
  DSM_GoNeutral();
  FSteeringControler->Command_Centering();
}

void TZqHalvarSimulation::DS_Reset_StopMode() {
  FMortionControler->ReStart();
  FSteeringControler->ReStart();
}

void TZqHalvarSimulation::CloseWithoutMotionReset() {
  FMortionControler->CloseWithoutReset();
  SetSpeed(0);
  SetRPM(0);
}

// ------------------------------------------------------------ per frame and per tick

void TZqHalvarSimulation::DSM_SetParamForDynamics2(TMotionParamStructureType motion) {
  FMortionControler->SetParamForDynamics2(SeatBeltWarning(), motion);
}

void TZqHalvarSimulation::SetSpeed(double speed) { FIOManager->SetDSP_SpeedMeter(Truncated16(speed)); }
void TZqHalvarSimulation::SetRPM(double rpm) { FIOManager->SetDSP_TachoMeter(Truncated16(rpm)); }

// Uses the belt state of the last cockpit cycle. It starts as false, so once the steering port is
// open the warning holds until a cycle has read a fastened belt; with the port closed there is no
// warning.
bool TZqHalvarSimulation::SeatBeltWarning() const { return FSteeringControler->portOpened() && !previousSeatBelt; }

void TZqHalvarSimulation::GetPedals(double& accelTension, double& brakeTension, double& accel, double& brake) {
  if (FIOManager->AnalogInitialized()) {
    FIOManager->GetAnalogValues(accelTension, brakeTension, accel, brake);
  } else {
    // Callers get zeros rather than variables left unset when the analog inputs are not
    // initialised.
    accelTension = brakeTension = accel = brake = 0;
  }
}

void TZqHalvarSimulation::DSS_Timer_Read(TObject*) {
  FSteeringControler->ReadSteeringPosition();
  // The steering unit's own mode is tested here, not the platform's. The torque is sent again on
  // each tick for as long as the car stands.
  if (FSteeringControler->currentMode() == dsDriving && FMortionControler->carModelSpeed() < CAR_AT_REST_SPEED)
    FSteeringControler->Command_Trq(STEERING_TORQUE_AT_REST);
}

void TZqHalvarSimulation::OnHalvarSimulation(TObject*) {
  HalvarDS_IOManagerClass& io = *FIOManager;
  io.DigitalIOInpByteAll();

  double accelTension = 0, brakeTension = 0, accel = 0, brake = 0;
  GetPedals(accelTension, brakeTension, accel, brake);
  const bool steeringOpen = FSteeringControler->portOpened();
  // Pedal values are reported on each cycle, changed or not, but only while the steering port is
  // open.
  if (OnPedalChange && steeringOpen) OnPedalChange(accel, brake);
  if (OnPedalTensionChange && steeringOpen) OnPedalTensionChange(accelTension, brakeTension);

  const HalvarDSButtonTypeSet buttons = io.GetDigitalButtonStatus();
  for (int b = _halvarDS_SetButton; b <= _halvarDS_StopButton; ++b) {
    const auto button = static_cast<HalvarDSButtonType>(b);
    // A press is a bit set now and clear in the previous cycle: with Set held before and Set and
    // Left held now, only Left is reported.
    if ((buttons & HalvarButtonBit(button)) && !(previousButtonStatus & HalvarButtonBit(button))) {
      // The stop button toggles the motion stop, so one press stops and the next releases; this
      // happens before the handler is called.
      if (button == _halvarDS_StopButton) SetMOTION_STOP(!MOTION_STOP());
      if (OnButtonDown) OnButtonDown(button);
    }
  }
  // A separate pass, so the presses of a cycle are reported before its releases.
  for (int b = _halvarDS_SetButton; b <= _halvarDS_StopButton; ++b) {
    const auto button = static_cast<HalvarDSButtonType>(b);
    if (!(buttons & HalvarButtonBit(button)) && (previousButtonStatus & HalvarButtonBit(button)) && OnButtonUp)
      OnButtonUp(button);
  }
  // Must follow both loops, as an earlier update would hide the changes they look for.
  previousButtonStatus = buttons;

  const bool belt = io.GetDigitalWearSeatbelt();
  if (OnSeatbeltChange && belt != previousSeatBelt) OnSeatbeltChange(belt);
  // Stored after the event, so a handler that asks SeatBeltWarning still gets the former state,
  // while the lamp below already shows the new one.
  previousSeatBelt = belt;

  THalvarDSDigitalIOClass& digital = io.Digital();
  digital.Out_SeatBeltLamp = SeatBeltWarning();
  SolenoidPulse();
  // These four lamps light while their buttons are held; the stop button has none here.
  digital.Out_SetLamp = buttons & HalvarButtonBit(_halvarDS_SetButton);
  digital.Out_LeftLamp = buttons & HalvarButtonBit(_halvarDS_LeftButton);
  digital.Out_RightLamp = buttons & HalvarButtonBit(_halvarDS_RightButton);
  digital.Out_CancelLamp = buttons & HalvarButtonBit(_halvarDS_CancelButton);
  io.DigitalIOOutByteAll();
  io.SendMeters();
}

// A lock order drives the roll-up solenoid and a release order the open pin; sloNone does nothing.
void TZqHalvarSimulation::SolenoidOutput(SeatbeltLockOrderType order, bool on) {
  if (order == sloLock) {
    if (on)
      FIOManager->SeatbeltRollUpOn();
    else
      FIOManager->SeatbeltRollUpOff();
  } else if (order == sloRelease) {
    if (on)
      FIOManager->SeatbeltOpenPinOn();
    else
      FIOManager->SeatbeltOpenPinOff();
  }
}

// Called once per cockpit cycle and never waits: one call switches the solenoid on, later calls
// compare the clock, and the first one past the limit switches it off. A pulse started at 5.00 s
// is still on at 5.15 and ends at the first call after 5.20. Repeating the same order during its
// pulse does not lengthen it.
void TZqHalvarSimulation::SolenoidPulse() {
  if (FSeatbeltLockOrder == sloNone) return;
  // A new order ends the other order's pulse first, so the two solenoids
  // are never driven together.
  if (pulse.running && pulse.order != FSeatbeltLockOrder) {
    SolenoidOutput(pulse.order, false);
    pulse.running = false;
  }
  const double now = VclClockSeconds();
  // Also reached right after another order's pulse was cut short, so the new one starts in the
  // same call.
  if (!pulse.running) {
    SolenoidOutput(FSeatbeltLockOrder, true);
    pulse = {true, now, FSeatbeltLockOrder};
  } else if (now - pulse.start > HALVAR_SOLENOID_PULSE_SECONDS) {
    SolenoidOutput(FSeatbeltLockOrder, false);
    pulse.running = false;
    // Clearing the order makes it a single pulse; left set, the next call would start another.
    FSeatbeltLockOrder = sloNone;
  }
}

// ------------------------------------------------------------ logs

void TZqHalvarSimulation::SaveLogFiles() {
  if (p_DebugLogDir.empty()) return;
  std::filesystem::create_directories(p_DebugLogDir);
  HalvarSimSteeringControlClass& steeringUnit = *FSteeringControler;
  HalvarSimMortionControlClass& platform = *FMortionControler;
  // The lists are read and emptied directly, without the log lock, so the platform's pump thread
  // must not add lines meanwhile.
  platform.MortionThreadSuspend();
  try {
    TStringList first;
    first.Add("SteeringControler_errorLogs");
    AddAll(first, steeringUnit.errorLogs());
    first.Add("");
    first.Add("MortionControler_errorLogs");
    AddAll(first, platform.errorLogs());
    first.SaveToFile(LogFileName(p_DebugLogDir, "DE_Command_"));

    TStringList second;
    AddAll(second, platform.rs232cLogs());
    second.SaveToFile(LogFileName(p_DebugLogDir, "Motion_"));

    TStringList third;
    const std::string dashes = "//---------------------------------------------------------";
    third.Add(dashes);
    third.Add("//Filter param");
    const std::pair<const char*, double> limits[] = {
        {"//  Max_Roll_Acc=", HALVARDS_Max_Roll_Acc},   {"//  Max_Roll_Vel=", HALVARDS_Max_Roll_Vel},
        {"//  Min_Roll=", HALVARDS_Min_Roll},           {"//  Max_Roll=", HALVARDS_Max_Roll},
        {"//  Max_Pitch_Acc=", HALVARDS_Max_Pitch_Acc}, {"//  Max_Pitch_Vel=", HALVARDS_Max_Pitch_Vel},
        {"//  Min_Pitch=", HALVARDS_Min_Pitch},         {"//  Max_Pitch=", HALVARDS_Max_Pitch}};
    // Each limit is written with three decimals, so 0.5 becomes "0.500"; these lines head the
    // parameter log.
    for (const auto& [label, value] : limits) third.Add(label + FormatFloat("0.000", value));
    third.Add(dashes);
    AddAll(third, platform.paramLogs());
    third.SaveToFile(LogFileName(p_DebugLogDir, "Motion_SetParam_"));

    TStringList fourth;
    AddAll(fourth, steeringUnit.rs232cLogs());
    fourth.SaveToFile(LogFileName(p_DebugLogDir, "Steering_"));
  } catch (...) {
    // A failed write must not leave the platform suspended, so it is resumed before the exception
    // goes on to the caller.
    platform.MortionThreadResume();
    throw;
  }
  platform.MortionThreadResume();
}
