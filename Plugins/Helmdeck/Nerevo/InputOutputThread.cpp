/*
 * Runs a cycle of about 20 ms that reads one of two rigs, publishes the inputs in IO_inputMembers
 * and takes the pending commands from IO_outputMembers, both under myMembersCriticalSection.
 * InitialiseHardware chooses the rig, loads its libraries and opens it; ReleaseHardware closes and
 * unloads it again. On the standard rig the commands then drive the wheel, the meters and the
 * cluster, with AngleControl working out the wheel torque. The standard rig is touched in the
 * cycle only once hard_initialised is set, while the standing rig keeps trying to open itself.
 */
#include "InputOutputThread.h"

#include <algorithm>
#include <cmath>

#include "HelmdeckResIDs.h"
#include "HelmdeckMessages.h"
#include "Vcl/Strings.h"
#include "Windows/ZqDeviceLibrary.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/Environment.h"

TInputOutputThread* InputOutputThread = nullptr;
InputSynchroMembers IO_inputMembers;
OutPutSynchroMembers IO_outputMembers;

namespace {

// Codes of the atm6124 library.
constexpr int32_t kCodeDigitalOut = 2, kCodeRpmMeter = 8, kCodeSpeedMeter = 12;
// Read codes: i from 0 to 4 gives 2 to 10 here, and DinCode gives 18 to 24 for 0 to 3. They may
// equal the write codes above, because reading and writing use separate library functions.
constexpr int32_t ADCCode(int i) { return 2 + 2 * i; }
constexpr int32_t DinCode(int i) { return 18 + 2 * i; }
// The lamp bits of the atm6124 box that blink while the wheel is down.
constexpr int32_t kLampA = 3, kLampB = 6;
// The Kivra box's digital output that frames the wheel start.
constexpr uint8_t kWheelStartOutput = 10;
constexpr uint16_t kKivraMaxSpeed = 220, kKivraMaxRpm = 8000;
constexpr int kStatusConnected = 3;

void ShowError(int text) { HelmdeckMessage(THelmdeckMessage::Error, HelmdeckText(text)); }

double Sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// Negative times become 0, since a cast to unsigned would turn them into a very long wait.
uint32_t RoundMs(double ms) { return ms <= 0 ? 0 : static_cast<uint32_t>(std::lround(ms)); }

}  // namespace

// Sets the values that stay when a read fails, so digital inputs rest at 1, except index 11 at 0.
// SteerTorque survives the reset, which lets a cycle that cannot read the wheel publish the last
// known torque.
void InitInputMembers(InputSynchroMembers& record) {
  float torque = record.SteerTorque;
  record = InputSynchroMembers{};
  std::fill(std::begin(record.digitalInput), std::end(record.digitalInput), uint16_t{1});
  record.digitalInput[11] = 0;
  record.StandingDS_DigitalInputByte = 12;
  record.SteerTorque = torque;
}

// Clears the commands so that each is carried out once. The control switch is kept because it is a
// lasting state, which AngleControl compares with its own copy.
void InitOutputMembers(OutPutSynchroMembers& record) {
  int32_t controlSwitch = record.SteerWheelControlSwitch;
  record = OutPutSynchroMembers{};
  record.SteerWheelControlSwitch = controlSwitch;
}

void InitOutputRpmAndSpeedIfNecessary(OutPutSynchroMembers& record, bool isKivra) {
  uint32_t idle = isKivra ? 0 : IDLE_METER_ATM6124;
  if (record.nextDataRPMToSet == idle) record.SetNextDataRPM = false;
  if (record.nextDataSPEEDToSet == idle) record.SetNextDataSPEED = false;
}

TInputOutputThread::TInputOutputThread(const std::string& threadName, TZqThreadStartOptions startOptions)
    : TZqThread(threadName, startOptions), frequency(PerformanceFrequency()), p_counter(PerformanceCounter) {
  p_lastIOT = oldControlTime = newControlTime = dontAddTorqueTill = Now();
  std::lock_guard lock(myMembersCriticalSection);
  InitInputMembers(IO_inputMembers);
  InitOutputMembers(IO_outputMembers);
}

TInputOutputThread::~TInputOutputThread() = default;

void TInputOutputThread::SetCounter(std::function<int64_t()> counter) {
  // An empty function restores the performance counter. The stored times restart from the new
  // counter, because ticks of two counters cannot be subtracted from each other.
  p_counter = counter ? std::move(counter) : std::function<int64_t()>(PerformanceCounter);
  p_lastIOT = oldControlTime = newControlTime = dontAddTorqueTill = preSetTime = Now();
}

// ------------------------------------------------------------ libraries

bool TInputOutputThread::LoadDlls() {
  // By full path from the device folder; the process's folder stays as it is.
  try {
    // The &= does not short-circuit, so the remaining exports are still looked up after one is
    // missing. The wheel and the cluster load their own libraries without affecting this result.
    bool found = true;
    if (DSType == standardDS) {
      if (USBDriversType == _atm6124) {
        if (!p_atm6124Library) p_atm6124Library = LoadDeviceLibrary(ATM6124_DLL);
        found &= GetDeviceProc(p_atm6124Library, "?GSIF_Handshaking@@YAHXZ", fnHandshaking);
        found &= GetDeviceProc(p_atm6124Library, "?GSIF_GetData@@YAKH@Z", fnGetData);
        found &= GetDeviceProc(p_atm6124Library, "?GSIF_SetData@@YAHHK@Z", fnSetData);
      } else {
        if (!p_kivraLibrary) p_kivraLibrary = LoadDeviceLibrary(KIVRA_DLL);
        found &= GetDeviceProc(p_kivraLibrary, "NEREVODAQ_OPEN", StandardDSOpen);
        found &= GetDeviceProc(p_kivraLibrary, "NEREVODAQ_CLOSE", StandardDSClose);
        found &= GetDeviceProc(p_kivraLibrary, "NEREVODAQ_GetData", StandardDSGetData);
        found &= GetDeviceProc(p_kivraLibrary, "NEREVODAQ_SetData", StandardDSSetData);
        found &= GetDeviceProc(p_kivraLibrary, "NEREVODAQ_GetStats", StandardDSConnected);
      }
      if (p_activeSteeringWheel) p_activeSteeringWheel->LoadDlls();
      if (p_digitalCluster) p_digitalCluster->LoadDll();
    } else if (DSType == standingDS) {
      if (!p_standingLibrary) p_standingLibrary = LoadDeviceLibrary(STANDING_DLL);
      found &= GetDeviceProc(p_standingLibrary, "?fnExpDeviceOpen@@YAHPADH@Z", StandingDSOpen);
      found &= GetDeviceProc(p_standingLibrary, "?fnExpDeviceClose@@YAXXZ", StandingDSClose);
      found &= GetDeviceProc(p_standingLibrary, "?fnExpGetInputDiByte@@YAHPAF@Z", StandingDSGetDigitalInputByte);
      found &= GetDeviceProc(p_standingLibrary, "?fnExpGetReadAiChannel@@YAHIPAM@Z", StandingDSReadAnalogInputChannel);
    }
    return found;
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("The Nerevo box libraries did not load: ") + error.what());
    UnLoadDlls();
    return false;
  }
}

void TInputOutputThread::UnLoadDlls() {
  // Clears the function pointers together with their library, as they dangle once it is unloaded.
  // SetDSSET_OUT and ReleaseHardware test them for null before calling.
  if (DSType == standingDS) {
    FreeDeviceLibrary(p_standingLibrary);
    p_standingLibrary = nullptr;
    StandingDSOpen = nullptr;
    StandingDSClose = nullptr;
    StandingDSGetDigitalInputByte = nullptr;
    StandingDSReadAnalogInputChannel = nullptr;
    return;
  }
  FreeDeviceLibrary(p_atm6124Library);
  FreeDeviceLibrary(p_kivraLibrary);
  p_atm6124Library = p_kivraLibrary = nullptr;
  fnHandshaking = nullptr;
  fnGetData = nullptr;
  fnSetData = nullptr;
  StandardDSOpen = nullptr;
  StandardDSClose = nullptr;
  StandardDSGetData = nullptr;
  StandardDSSetData = nullptr;
  StandardDSConnected = nullptr;
  if (p_activeSteeringWheel) p_activeSteeringWheel->UnloadDlls();
  if (p_digitalCluster) p_digitalCluster->UnloadDLL();
}

// ------------------------------------------------------------ opening

bool TInputOutputThread::InitialiseHardware(NerevoDSType aDSType, DSSteeringType aSteeringType,
                                            DSUSBDriversType aUSBDriversType, KivraType aKivraType,
                                            const std::string& digitalClusterSerialPort) {
  DSType = aDSType;
  steeringType = aSteeringType;
  USBDriversType = aUSBDriversType;
  p_KivraType = aKivraType;
  if (hard_initialised) return true;
  if (DSType == standardDS) return InitialiseStandardRig(digitalClusterSerialPort);
  if (DSType == standingDS) return InitialiseStandingRig();
  return false;
}

bool TInputOutputThread::InitialiseStandardRig(const std::string& digitalClusterSerialPort) {
  if (!p_activeSteeringWheel) p_activeSteeringWheel = Create<ActiveSteeringWheelClass>(p_KivraType);
  if (!p_digitalCluster && IsVessa()) p_digitalCluster = std::make_unique<DigitalClusterClass>();
  bool success = false;
  try {
    if (LoadDlls()) {
      if (USBDriversType == _atm6124) {
        success = InitialiseAtm6124();
      } else {
        success = InitialiseKivra();
        // The result of opening the cluster is ignored: a rig without a working cluster still
        // starts.
        if (IsVessa() && p_digitalCluster) p_digitalCluster->Open(digitalClusterSerialPort);
      }
    }
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("The Nerevo standard rig did not open: ") + error.what());
    success = false;
  }
  // Any failure, a missing export or an exception included, closes what was opened and unloads the
  // libraries, so a retry starts from the beginning.
  if (!success) ReleaseHardware();
  return success;
}

bool TInputOutputThread::InitialiseAtm6124() {
  if (fnHandshaking() == 0) {
    ShowError(TEXT_CONTROL_BOARD_FAILED);
    return false;
  }
  bool wheelStarted = p_activeSteeringWheel->InitialiseHardware();
  if (wheelStarted) {
    if (steeringType == _PassiveSteering) {
      p_activeSteeringWheel->SetPassive();
    } else {
      p_activeSteeringWheel->SetActive();
      steeringType = _ActiveSteering;
      HelmdeckMessage(THelmdeckMessage::Information, HelmdeckText(TEXT_STEERING_WHEEL_INITIALISED), 10);
    }
  }
  // Passive steering is accepted without a wheel; otherwise the wheel must have started.
  if (steeringType == _PassiveSteering || wheelStarted) {
    lastLampTried = kLampA;
    SetDSSET_OUT(kLampA);
    fnHandshaking();
    hard_initialised = true;
    return true;
  }
  ShowError(TEXT_STEERING_WHEEL_FAILED);
  return false;
}

bool TInputOutputThread::OpenKivraPort(const std::string& port) {
  StandardDSOpen(port.c_str());
  if (p_kivraSettleMs > 0) SleepMs(p_kivraSettleMs);
  // Success is judged by the library's connection state after the settling pause, not by what the
  // open call returns.
  return StandardDSConnected();
}

bool TInputOutputThread::ConnectKivra() {
  std::string last =
      globalEnvironment ? globalEnvironment->ReadStringFrom("Helmdeck", "", LAST_KIVRA_PORT_KEY, "") : "";
  // Tries the remembered port first, then the list from its end: COM1, COM3, COM7 are tried as
  // COM7, COM3, COM1. The port is closed before each attempt because the previous one may have
  // left it open. The port found is remembered for the next start.
  if (!last.empty() && OpenKivraPort(last)) return true;
  std::unique_ptr<TStringList> ports = GetAvailableCOMPorts();
  if (!ports) return false;
  for (int i = ports->GetCount() - 1; i >= 0; --i) {
    StandardDSClose();
    if (OpenKivraPort(ports->Get(i))) {
      if (globalEnvironment) globalEnvironment->WriteStringTo("Helmdeck", "", LAST_KIVRA_PORT_KEY, ports->Get(i));
      return true;
    }
  }
  return false;
}

bool TInputOutputThread::InitialiseKivra() {
  StandardDSClose();
  if (!ConnectKivra()) {
    ShowError(TEXT_CONTROL_BOARD_FAILED);
    return false;
  }
  // A wheel that starts makes the steering active even when passive was asked for; passive is the
  // fallback when it does not start.
  if (p_activeSteeringWheel->InitialiseHardware()) {
    p_activeSteeringWheel->SetActive();
    steeringType = _ActiveSteering;
    // The output is 0 while the message for a self-calibrating wheel is up and 1 once the start is
    // done; ReleaseHardware sets it back to 0.
    StandardDSSetData('D', kWheelStartOutput, 0);
    if (p_activeSteeringWheel->NeedAutoCalibration())
      HelmdeckMessage(THelmdeckMessage::Information, HelmdeckText(TEXT_STEERING_WHEEL_INITIALISED), 10);
    StandardDSSetData('D', kWheelStartOutput, 1);
    hard_initialised = true;
    return true;
  }
  if (steeringType == _PassiveSteering) {
    hard_initialised = true;
    return true;
  }
  ShowError(TEXT_STEERING_WHEEL_FAILED);
  return false;
}

bool TInputOutputThread::OpenStandingUnit() {
  // The library takes a non-const char*, so it gets a writable local copy of the name.
  std::string device = STANDING_DEVICE;
  return StandingDSOpen(device.data(), 0) != 0;
}

bool TInputOutputThread::InitialiseStandingRig() {
  bool opened = false;
  try {
    if (LoadDlls()) {
      StandingDSClose();
      opened = OpenStandingUnit();
    } else {
      UnLoadDlls();
      return false;
    }
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("The Nerevo standing unit did not open: ") + error.what());
    opened = false;
  }
  // The library stays loaded after a failed open, unlike after a failed load, so that
  // RunStandingRig can try again later.
  if (!opened) {
    ShowError(TEXT_CANNOT_INITIALISE_HARDWARE);
    if (StandingDSClose) StandingDSClose();
    return false;
  }
  hard_initialised = true;
  return true;
}

void TInputOutputThread::SetDSSET_OUT(int32_t bit) {
  // Writes the whole output word with one bit set, which turns the others off: bit 3 writes 8, bit
  // 6 writes 64, a negative bit writes 0. The bit must be below 32.
  if (fnSetData) fnSetData(kCodeDigitalOut, bit < 0 ? 0 : uint32_t{1} << bit);
}

void TInputOutputThread::ReleaseHardware() {
  try {
    if (DSType == standardDS) {
      // Wheel, cluster and box are closed while their libraries are still loaded; the unloading
      // must come last. It stands outside the try block, so an exception while closing does not
      // skip it.
      if (steeringType == _ActiveSteering && p_activeSteeringWheel) p_activeSteeringWheel->ReleaseHardware();
      if (p_digitalCluster) p_digitalCluster->Close();
      if (USBDriversType == _atm6124) {
        SetDSSET_OUT(-1);
        if (fnHandshaking) fnHandshaking();
      } else {
        if (StandardDSSetData) StandardDSSetData('D', kWheelStartOutput, 0);
        if (StandardDSClose) StandardDSClose();
      }
    } else if (DSType == standingDS) {
      if (StandingDSClose) StandingDSClose();
    }
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("The Nerevo rig did not close cleanly: ") + error.what());
  }
  UnLoadDlls();
  // A released wheel has no binding left: the next start makes a new one.
  if (DSType == standardDS && steeringType == _ActiveSteering) p_activeSteeringWheel.reset();
  hard_initialised = false;
}

void TInputOutputThread::Calibrate() {
  if (p_activeSteeringWheel) p_activeSteeringWheel->SetCalibration();
}

void TInputOutputThread::ChangeDigitalClusterSerialPort(const std::string& port) {
  if (p_digitalCluster) p_digitalCluster->Open(port);
}

void TInputOutputThread::StopDriving() {
  if (p_digitalCluster) p_digitalCluster->ResetValues();
}

// ------------------------------------------------------------ the cycle

OutPutSynchroMembers TInputOutputThread::Publish(const InputSynchroMembers& inputs) {
  std::lock_guard lock(myMembersCriticalSection);
  IO_inputMembers = inputs;
  IO_inputMembers.updated = true;
  // Returned as a copy, so the slow device calls that follow run without the lock.
  OutPutSynchroMembers outputs = IO_outputMembers;
  // Taken and reset in one hold: what the controller hands over later
  // waits for the next cycle.
  InitOutputMembers(IO_outputMembers);
  return outputs;
}

void TInputOutputThread::Run() {
  int64_t t0 = Now();
  Sleep(waitTime);
  if (StopRequested()) {
    waitTime = 20;
    return;
  }
  try {
    int64_t t1 = Now();
    InputSynchroMembers inputs;
    {
      std::lock_guard lock(myMembersCriticalSection);
      // Fetched before InitInputMembers, which keeps this one field and resets the rest.
      inputs.SteerTorque = IO_inputMembers.SteerTorque;
    }
    InitInputMembers(inputs);
    if (DSType == standardDS && hard_initialised) RunStandardRig(inputs);
    else if (DSType == standingDS) RunStandingRig(inputs);
    p_lastIOT = Now();
    auto ms = [&](int64_t ticks) { return static_cast<double>(ticks) * 1000 / static_cast<double>(frequency); };
    double work = ms(p_lastIOT - t1);
    // Fills the cycle up to 20 ms: 6.4 ms of work leaves a wait of 14 ms, and 25 ms leaves none.
    waitTime = work >= 20 ? 0 : RoundMs(20 - work);
    // Counts whole cycles, sleep included, in milliseconds; the rigs compare it with 15000 and
    // 5000 and set it back to 0.
    lastConnectionCheck += RoundMs(ms(p_lastIOT - t0));
    if (p_cycleHook) p_cycleHook();
  } catch (...) {
    // The cycle ends; the next one starts after the previous wait.
  }
}

void TInputOutputThread::RunStandardRig(InputSynchroMembers& inputs) {
  bool active = steeringType == _ActiveSteering;
  // A passive rig reports 3 without asking the wheel. Angle and torque are read only from an
  // active wheel at status 3; otherwise the angle keeps its default.
  int32_t status = active ? p_activeSteeringWheel->GetStatus() : kStatusConnected;
  inputs.connectionStatus = status;
  if (status == kStatusConnected && active) {
    inputs.SteerAngle = p_activeSteeringWheel->GetAngle();
    inputs.SteerTorque = p_activeSteeringWheel->GetTorque();
  }
  // At most every 15 seconds the output changes between bits 3 and 6. The time also adds up while
  // the wheel is running, so the first change can come as soon as the status drops.
  if ((status == 0 || status == 4) && USBDriversType == _atm6124 && lastConnectionCheck >= 15000) {
    lastConnectionCheck = 0;
    lastLampTried = lastLampTried == kLampB ? kLampA : kLampB;
    SetDSSET_OUT(lastLampTried);
    fnHandshaking();
  }

  if (USBDriversType == _atm6124) {
    for (int i = 0; i < 4; ++i) inputs.dwDin[i] = fnGetData(DinCode(i));
    for (int i = 0; i < 5; ++i) inputs.dwADC[i] = fnGetData(ADCCode(i));
  } else {
    uint16_t value = 0;
    // Channels count from 1 and the arrays from 0. A failed read leaves the default from
    // InitInputMembers in place.
    for (uint8_t i = 1; i <= 48; ++i)
      if (StandardDSGetData('E', i, &value)) inputs.digitalInput[i - 1] = value;
    for (uint8_t i = 1; i <= 6; ++i)
      if (StandardDSGetData('B', i, &value)) inputs.analogInput[i - 1] = value;
  }

  inputs.hardConnected = hard_initialised;
  // The commands taken here were handed over before these inputs were published, so they answer an
  // earlier cycle.
  OutPutSynchroMembers outputs = Publish(inputs);

  // Runs for passive steering too, which keeps the previous angle and time current for the next
  // speed calculation.
  AngleControl(inputs, outputs, active);

  if (active && status == kStatusConnected) {
    if (outputs.SetNextSpeed)
      p_activeSteeringWheel->SetSpeed(AngleControlOn() ? std::max(outputs.nextSpeedToSet, 1.0f) : outputs.nextSpeedToSet);
    if (!AngleControlOn() && outputs.SetNextVibrationEffect)
      p_activeSteeringWheel->SetEffect(outputs.nextVibrationEffectToSet);
    // Torque is held at 0 until the pause after switching to direct torque is over. The sign is
    // reversed on sending: a computed 2.5 goes out as -2.5.
    bool torqueNow = AngleControlOn() && Now() > dontAddTorqueTill;
    p_activeSteeringWheel->SetTorqueValue(torqueNow ? -p_torqueSent : 0.0f);
  }

  if (USBDriversType == _atm6124) {
    for (uint32_t word : outputs.nextDataDOUTToSet) fnSetData(kCodeDigitalOut, word);
    if (outputs.SetNextDataSPEED) fnSetData(kCodeSpeedMeter, outputs.nextDataSPEEDToSet);
    if (outputs.SetNextDataRPM) fnSetData(kCodeRpmMeter, outputs.nextDataRPMToSet);
    fnHandshaking();
  } else {
    // The box and the cluster have different limits: a speed of 240 goes to the box as 220 and to
    // the cluster as 240, and 7500 rpm shows as 7500 and 7000. The INT32_MAX limit stops a huge
    // value from turning negative, which the cluster would clamp to 0.
    if (outputs.SetNextDataSPEED) {
      StandardDSSetData('A', 5, static_cast<uint16_t>(std::min<uint32_t>(outputs.nextDataSPEEDToSet, kKivraMaxSpeed)));
      if (p_digitalCluster) p_digitalCluster->SetSpeed(static_cast<int32_t>(std::min<uint32_t>(outputs.nextDataSPEEDToSet, INT32_MAX)));
    }
    if (outputs.SetNextDataRPM) {
      StandardDSSetData('A', 6, static_cast<uint16_t>(std::min<uint32_t>(outputs.nextDataRPMToSet, kKivraMaxRpm)));
      if (p_digitalCluster) p_digitalCluster->SetRPM(static_cast<int32_t>(std::min<uint32_t>(outputs.nextDataRPMToSet, INT32_MAX)));
    }
  }
}

void TInputOutputThread::RunStandingRig(InputSynchroMembers& inputs) {
  try {
    // Opening again doubles as the connection check: about every 5 seconds its result becomes
    // hard_initialised, which both connection fields below report.
    if (lastConnectionCheck >= 5000) {
      lastConnectionCheck = 0;
      hard_initialised = StandingDSOpen && OpenStandingUnit();
    }
    for (uint32_t channel = 0; channel < 3; ++channel) {
      tempSingle = 0;
      if (StandingDSReadAnalogInputChannel && StandingDSReadAnalogInputChannel(channel, &tempSingle) != 0)
        inputs.StandingDS_AnalogInputChn[channel] = tempSingle;
    }
    int16_t word = 0;
    if (StandingDSGetDigitalInputByte && StandingDSGetDigitalInputByte(&word) != 0) {
      // Only the low byte counts, and it is taken as signed: 0x01F3 gives -13.
      tempShort = static_cast<int8_t>(word & 0xFF);
      inputs.StandingDS_DigitalInputByte = tempShort;
    }
    inputs.connectionStatus = hard_initialised ? kStatusConnected : 0;
    inputs.hardConnected = hard_initialised;
  } catch (...) {
    // Published as far as it came.
  }
  // The returned commands are dropped, since this rig has nothing to drive, but taking them still
  // clears the shared record.
  Publish(inputs);
}

// Computes p_torqueSent, which turns the wheel to the target angle. It predicts the angle after
// the delay time, then chooses by distance and speed between full torque, resistance only, braking
// and holding. Angles are in degrees and times in seconds.
void TInputOutputThread::AngleControl(const InputSynchroMembers& inputs, const OutPutSynchroMembers& outputs,
                                      bool activeSteering) {
  int64_t t = Now();
  double f = static_cast<double>(frequency);
  double dt = static_cast<double>(t - oldControlTime) / f;
  oldControlTime = t;
  double theta = inputs.SteerAngle;

  if (outputs.SetNextSteerWheelParameter) {
    steerWheelDelayTime = outputs.delayTime;
    // Must be set before the deceleration is derived from it. With a maximum torque of 5 and an
    // inertia of 0.05 here, the limit is 5 * 0.8 / 0.05 = 80, which also scales the thresholds
    // below.
    steerWheelInertiaMoment = outputs.inertiaMoment / 1000;
    steerWheelResisTorque = outputs.ResisTorque;
    steerWheelWeightShift = outputs.weightShiftMoment;
    steerWheelMaxTorque = outputs.MaxTorque;
    // No finite deceleration limit without inertia: 0 until one comes.
    steerWheelDeaccelerate =
        steerWheelInertiaMoment > 0 ? steerWheelMaxTorque * 0.8 / steerWheelInertiaMoment : 0;
  }
  if (outputs.SetNextAngle) {
    steerWheelMaxTorque = outputs.MaxTorque;
    steerWheelTargetAngle = outputs.targetAngle;
  }
  if (activeSteering) {
    // The switch value arrives again in each cycle, so the wheel is called only when it changes.
    // Turning on starts a pause of 0.1 seconds without torque; turning off sends zero torque
    // before direct torque is disabled.
    if (outputs.SteerWheelControlSwitch == 1 && steerWheelControlSwitch != 1) {
      steerWheelControlSwitch = 1;
      p_activeSteeringWheel->SetDirectTorque(true);
      dontAddTorqueTill = t + static_cast<int64_t>(f * 0.1);
    } else if (outputs.SteerWheelControlSwitch == 2 && steerWheelControlSwitch != 2) {
      p_activeSteeringWheel->SetTorqueValue(0);
      steerWheelControlSwitch = 2;
      p_activeSteeringWheel->SetDirectTorque(false);
    }
  }

  double D = steerWheelDeaccelerate, M = steerWheelMaxTorque;
  // Written as negated comparisons so that NaN is caught too. The angle is still stored, because
  // the time was already moved on and the next speed needs both from the same cycle.
  if (!(dt > 0) || !(D > 0) || !std::isfinite(D)) {
    // Speed and stopping distance are undefined: send nothing.
    tempTorque = 0;
    p_torqueSent = 0;
    preAngle = theta;
    return;
  }
  // From 10 to 10.4 degrees in 0.02 s is 20 degrees per second. With a delay of 0.05 s the
  // predicted angle is 11, and with D = 80 stopping takes 400 / 160 = 2.5 degrees.
  double omega = (theta - preAngle) / dt;
  double predicted = theta + omega * steerWheelDelayTime;
  double stopping = omega * omega / (2 * D);

  if (steerWheelControlSwitch == 1 && t > dontAddTorqueTill) {
    double delta = steerWheelTargetAngle - predicted;
    double e = std::fabs(delta), sigma = Sign(delta);
    double R = steerWheelResisTorque, I = steerWheelInertiaMoment;
    // With these numbers the limit is 2.75 + 0.15 = 2.9 degrees. Farther away, full torque is
    // applied until the speed towards the target exceeds its limit, then only the resistance is
    // made up for. A wheel moving away has a negative speed here and gets full torque.
    if (e > 1.1 * stopping + 3 * D / 1600) {
      if (steerWheelSpeedLimit >= omega * sigma) {
        tempTorque = M * sigma;
        pattern = 1;
      } else {
        tempTorque = R * sigma;
        pattern = 2;
      }
    } else if (std::fabs(omega) > D / 40) {
      // Entering the braking phase restarts the timer; the deceleration is then recomputed each
      // time more than half the delay has passed.
      if (pattern != 3) preSetTime = t;
      if (static_cast<double>(t - preSetTime) / f > steerWheelDelayTime / 2) {
        // The deceleration that stops the wheel within the remaining distance: 20 degrees per
        // second with 2 degrees left and D = 80 gives 400 / (2 * 2.05), about 97.6. The added D /
        // 1600 avoids a division by zero at the target.
        tempAngularAccel = omega * omega / (2 * (e + D / 1600));
        preSetTime = t;
      }
      // Braking starts once the stopping distance plus D / 400 exceeds the distance left;
      // resistance alone is possible only in the first cycle of this phase. With R = 0.5, I = 0.05
      // and 97.6 the torque is 0.4 - 4.88 = -4.48, against the direction of the target.
      tempTorque = (pattern == 3 || stopping + D / 400 > e) ? (0.8 * R - I * tempAngularAccel) * sigma : R * sigma;
      pattern = 3;
    } else {
      // Near the target and slow, the torque is proportional to the error: M = 5 and D = 80 give
      // 12.5 per degree, so 0.2 degrees gives 2.5. The min limits only the positive side; the
      // limit on tau below covers the negative one.
      AdjustFactor = M / (D / 200);
      tempTorque = std::min(AdjustFactor * delta, M);
      pattern = 4;
    }
  }
  float tau = static_cast<float>(tempTorque + steerWheelWeightShift *
                                                  std::sin(DegToRad(predicted - steerWheelCenterAngle)));
  // Limits the sum, as the weight shift can push it past the maximum: -6.2 becomes -5 with M = 5.
  // NaN passes this comparison, so the finite check has to follow.
  if (std::fabs(tau) > M) tau = static_cast<float>(Sign(tau) * M);
  if (!std::isfinite(tau)) tau = 0;
  p_torqueSent = tau;
  preAngle = theta;
}
