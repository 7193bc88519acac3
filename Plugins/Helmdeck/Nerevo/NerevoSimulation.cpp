/*
 * Turns the raw readings of several simulator rigs into calibrated values and change events, and
 * sends speed, rpm, vibration and steering commands back. The motion platform is reached through
 * TheNerevoNetworkManager, the other rigs through an I/O thread whose input and output blocks are
 * swapped under its lock. OnNerevoSimulation is one step: the exchange comes first, then the
 * getters are compared with the previous values and the callbacks raised for what differs. Setters
 * for the thread's rigs just queue values that the next exchange hands over. The settings table
 * drives both loading and saving of the calibration.
 */
#include "NerevoSimulation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <variant>

#include "HelmdeckUtils.h"
#include "NerevoNetworkManager.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Compared with steering rounded to hundredths: 0.35 still counts as the middle, 0.36 as right.
constexpr double kStandingMenuBand = 0.35;

// Shifting a 32-bit word by 32 or more is undefined, so such a bit number answers false.
bool Bit(uint32_t word, unsigned n) { return n < 32 && ((word >> n) & 1u) != 0; }

// For contacts that pull the input to 0 when they are made. Some inputs below work the other way
// round and are compared with 1 instead.
bool Closed(uint16_t input) { return input == 0; }

double Sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// Ties to even, as the host's rounding to a number of decimals does.
double RoundTo(double value, double scale) { return std::nearbyint(value * scale) / scale; }

// ------------------------------------------------------------ settings table

enum class TKeyKind { Number, Flag, Kind, ReadOnlyFlag, Text };

// One stored setting. Fractions are kept as integers: the store holds the field times the scale,
// so 130 with scale 100 is 1.3 in memory. Rows with an empty field are handled by their kind.
struct TMappingKey {
  const char* key;
  std::variant<double TNerevoMappings::*, int32_t TNerevoMappings::*, float TNerevoMappings::*,
               bool TNerevoMappings::*, std::monostate>
      field;
  int scale;          // 1: the integer as it is
  double stored;      // the default as stored (a number or 0/1)
  TKeyKind kind = TKeyKind::Number;
};

using M = TNerevoMappings;
// Loading and saving both walk this table, so a new setting needs just a row here. The key is the
// name in the store; renaming one drops the value saved under the old name. A row for an integer
// field needs scale 1, because loading takes that integer unscaled while saving multiplies it.
const TMappingKey kMappingKeys[] = {
    {"steeringResponsiveness", &M::steeringResponsiveness, 100, 130},
    {"powerResponsiveness", &M::powerResponsiveness, 100, 100},
    {"maxSteeringAngle", &M::maxSteeringAngle, 1, 540},
    {"accelerationMin", &M::accelerationMinOld, 1, 73},
    {"accelerationMax", &M::accelerationMaxOld, 1, 444},
    {"brakeMin", &M::brakeMinOld, 1, 260},
    {"brakeMax", &M::brakeMaxOld, 1, 673},
    {"accelerationMinNew", &M::accelerationMinNew, 1, 280},
    {"accelerationMaxNew", &M::accelerationMaxNew, 1, 1702},
    {"brakeMinNew", &M::brakeMinNew, 1, 728},
    {"brakeMaxNew", &M::brakeMaxNew, 1, 1914},
    {"clutchMin", &M::clutchMin, 1, 1207},
    {"clutchMax", &M::clutchMax, 1, 2278},
    {"accelerationPedalReverse", &M::accelerationPedalReverse, 1, 0, TKeyKind::Flag},
    {"brakePedalReverse", &M::brakePedalReverse, 1, 0, TKeyKind::Flag},
    {"clutchPedalReverse", &M::clutchPedalReverse, 1, 0, TKeyKind::Flag},
    {"steeringWheelReverse", &M::steeringWheelReverse, 1, 0, TKeyKind::Flag},
    {"useButtonsForMenu", &M::useButtonsForMenu, 1, 1, TKeyKind::Flag},
    {"buttonNbOffset", &M::buttonNbOffset, 1, 0},
    {"StandardSteerMin", &M::StandardSteerMinOld, 1000, 1005000},
    {"StandardSteerNormal", &M::StandardSteerNormalOld, 1000, 2045000},
    {"StandardSteerMax", &M::StandardSteerMaxOld, 1000, 3133000},
    {"StandardSteerMinNew", &M::StandardSteerMinNew, 1000, 0},
    {"StandardSteerNormalNew", &M::StandardSteerNormalNew, 1000, 2047000},
    {"StandardSteerMaxNew", &M::StandardSteerMaxNew, 1000, 4095000},
    {"vibrationsEnabled", &M::vibrationsEnabled, 1, 1, TKeyKind::Flag},
    {"useMotionPlatform", &M::useMotionPlatform, 1, 0, TKeyKind::Flag},
    {"carAnglesInMotion", &M::carAnglesInMotion, 1, 0, TKeyKind::Flag},
    {"SteerWheelDelay", &M::SteerWheelDelay, 1000, 200},
    {"SteerWheelInertia", &M::SteerWheelInertia, 1000, 250},
    {"SteerWheelShiftMoment", &M::SteerWheelShiftMoment, 1000, 400},
    {"SteerWheelResisMoment", &M::SteerWheelResisMoment, 1000, 350},
    {"steeringReturnForce", &M::steeringReturnForce, 1, 5},
    {"vibrationAmplitude", &M::vibrationAmplitude, 100, 400},
    {"vibrationFrequency", &M::vibrationFrequency, 100, 400},
    {"currentSteeringType", std::monostate{}, 1, 0, TKeyKind::Kind},
    {"currentDSType", std::monostate{}, 1, 0, TKeyKind::Kind},
    {"currentUSBDriversType", std::monostate{}, 1, 0, TKeyKind::Kind},
    {"StandingAccelerationMin", &M::StandingAccelerationMin, 1000, 2964},
    {"StandingAccelerationMax", &M::StandingAccelerationMax, 1000, 4323},
    {"StandingBrakeMin", &M::StandingBrakeMin, 1000, 2884},
    {"StandingBrakeMax", &M::StandingBrakeMax, 1000, 4033},
    {"StandingSteerMin", &M::StandingSteerMin, 1000, 1306},
    {"StandingSteerNormal", &M::StandingSteerNormal, 1000, 2582},
    {"StandingSteerMax", &M::StandingSteerMax, 1000, 3914},
    {"ignoreParkBrake", &M::ignoreParkBrake, 1, 0, TKeyKind::ReadOnlyFlag},
    {"MotionParameterFile", std::monostate{}, 1, 0, TKeyKind::Text},
};

// Rounds rather than truncates, since a product such as 0.29 * 100 falls just short of 29. The
// range test is negated so that a NaN fails it too; NaN and anything outside 32 bits are stored as
// 0.
int32_t Stored(double value, int scale) {
  double scaled = std::round(value * scale);
  if (!(scaled >= INT32_MIN && scaled <= INT32_MAX)) return 0;
  return static_cast<int32_t>(scaled);
}

}  // namespace

// Where x lies between lo and hi, from 0 to 1, with x outside the range held at its ends; lo is
// expected below hi. With 280 and 1702, x = 991 gives 711 / 1422 = 0.5. A range of 0.001 or less
// answers 0 instead of dividing by almost nothing.
double GetRate(float x, float lo, float hi) {
  float clamped = std::min(std::max(x, lo), hi);
  float range = std::fabs(hi - lo);
  return range > 0.001f ? static_cast<double>((clamped - lo) / range) : 0.0;
}

// ------------------------------------------------------------ life

TZqNerevoSimulation::TZqNerevoSimulation(TObject* AOwner) : p_owner(AOwner) {
  LoadDefaultMappings();
  InitInputMembers(inputMembers);
  InitOutputMembers(outputMembers);
  // Only whether each marker file exists counts.
  std::error_code error;
  // With the error code passed in, a path that cannot be examined counts as absent instead of
  // throwing out of the constructor.
  p_OstmereWiperCorrection = std::filesystem::exists(HostFolderFile(WIPER_MARKER_FILE), error);
  p_QuenmarkProblem = std::filesystem::exists(HostFolderFile(QUENMARK_MARKER_FILE), error);
}

TZqNerevoSimulation::~TZqNerevoSimulation() = default;

// Forgetting the previous buttons makes a button that is still held raise OnButtonDown again at
// the next step. The other previous values stay, so their events still depend on a real
// difference.
void TZqNerevoSimulation::ResetValue() {
  InitInputMembers(inputMembers);
  InitOutputMembers(outputMembers);
  previousButtonStatus = 0;
}

// Does nothing until InitialiseHardware has made the I/O thread; Calibrate behaves the same way.
void TZqNerevoSimulation::StopDriving() {
  if (InputOutputThread) InputOutputThread->StopDriving();
}

void TZqNerevoSimulation::Calibrate() {
  if (InputOutputThread) InputOutputThread->Calibrate();
}

// ------------------------------------------------------------ settings

void TZqNerevoSimulation::LoadDefaultMappings() {
  // Without an environment the members keep the values they already have.
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  for (const TMappingKey& k : kMappingKeys) {
    if (k.kind == TKeyKind::Text) {
      p_motionPrameterFileName = store.ReadStringFrom(SECTION, "", k.key, "");
      continue;
    }
    if (k.kind == TKeyKind::Kind) {
      std::string key = k.key;
      // A kind the store cannot name keeps the current one.
      if (key == "currentSteeringType") {
        int32_t v = store.ReadIntegerFrom(SECTION, "", k.key, p_currentSteeringType);
        if (v >= _ActiveSteering && v <= _UnknownSteering) p_currentSteeringType = static_cast<DSSteeringType>(v);
      } else if (key == "currentDSType") {
        int32_t v = store.ReadIntegerFrom(SECTION, "", k.key, p_currentDSType);
        // Assigned directly and not through SetCurrentDSType: that setter could replace the
        // steering type, which an earlier row of the table has just loaded.
        if (v >= standardDS && v <= motionPlatform) p_currentDSType = static_cast<NerevoDSType>(v);
        // Runs after the range test, so it also replaces an unsupported kind that was kept because
        // the stored number was out of range.
        if (NON_SUPPORTED_NEREVO_DS_IN_64BIT.Contains(p_currentDSType)) p_currentDSType = DEFAULT_64BIT_NEREVO_DS;
      } else {
        int32_t v = store.ReadIntegerFrom(SECTION, "", k.key, p_currentUSBDriversType);
        if (v == _atm6124 || v == _Kivra) p_currentUSBDriversType = static_cast<DSUSBDriversType>(v);
      }
      continue;
    }
    // The type of the member pointer picks the store call at compile time. Rows without a field
    // never get here, as their kinds were dealt with above.
    std::visit(
        [&](auto field) {
          using F = decltype(field);
          if constexpr (std::is_same_v<F, bool M::*>) {
            p_mappings.*field = store.ReadBoolFrom(SECTION, "", k.key, k.stored != 0);
          } else if constexpr (!std::is_same_v<F, std::monostate>) {
            // The default is given in stored units, so it passes through the same division as a
            // stored value: 1005000 with scale 1000 becomes 1005.
            int32_t v = store.ReadIntegerFrom(SECTION, "", k.key, static_cast<int32_t>(k.stored));
            using V = std::remove_reference_t<decltype(p_mappings.*field)>;
            if constexpr (std::is_same_v<V, int32_t>)
              p_mappings.*field = v;
            else
              p_mappings.*field = static_cast<V>(static_cast<double>(v) / k.scale);
          }
        },
        k.field);
  }
}

void TZqNerevoSimulation::SaveDefaultMappings() {
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  for (const TMappingKey& k : kMappingKeys) {
    std::string key = k.key;
    switch (k.kind) {
      // Loaded but not written back, so a change made in memory does not reach the store. The
      // continue goes on to the next row of the table and skips the visit below.
      case TKeyKind::ReadOnlyFlag: continue;
      case TKeyKind::Text: store.WriteStringTo(SECTION, "", k.key, p_motionPrameterFileName); continue;
      case TKeyKind::Kind:
        store.WriteIntegerTo(SECTION, "", k.key,
                             key == "currentSteeringType" ? static_cast<int32_t>(p_currentSteeringType)
                             : key == "currentDSType"     ? static_cast<int32_t>(p_currentDSType)
                                                          : static_cast<int32_t>(p_currentUSBDriversType));
        continue;
      default: break;
    }
    std::visit(
        [&](auto field) {
          using F = decltype(field);
          if constexpr (std::is_same_v<F, bool M::*>) {
            store.WriteBoolTo(SECTION, "", k.key, p_mappings.*field);
          } else if constexpr (!std::is_same_v<F, std::monostate>) {
            // The reverse of the division at loading: 1.3 with scale 100 goes out as 130.
            store.WriteIntegerTo(SECTION, "", k.key, Stored(static_cast<double>(p_mappings.*field), k.scale));
          }
        },
        k.field);
  }
}

// Copies the calibration and the choice of hardware from another simulation. The motion parameter
// file name and the live readings stay as they are, and a null buddy changes nothing.
void TZqNerevoSimulation::LoadMappingFromBuddy(const TZqNerevoSimulation* buddy) {
  if (!buddy) return;
  const TNerevoMappings& b = buddy->p_mappings;
  // Everything but the park-brake switch and the platform's filter choices.
  bool ignoreParkBrake = p_mappings.ignoreParkBrake, filterOutput = p_mappings.filterMotionPlatformOutput,
       filterRoad = p_mappings.filterRoadHeight, filterAccelerations = p_mappings.filterVehicleAccelerations;
  // Copying the whole struct brings new settings along by themselves; the four that belong to this
  // object are put back afterwards.
  p_mappings = b;
  p_mappings.ignoreParkBrake = ignoreParkBrake;
  p_mappings.filterMotionPlatformOutput = filterOutput;
  p_mappings.filterRoadHeight = filterRoad;
  p_mappings.filterVehicleAccelerations = filterAccelerations;
  p_currentDSType = buddy->p_currentDSType;
  p_currentUSBDriversType = buddy->p_currentUSBDriversType;
  // This setter may choose a steering type by itself, so it runs before the buddy's steering type
  // is copied. In the other order the buddy's choice could be overwritten.
  SetCurrentKivraType(buddy->p_currentKivraType);
  p_currentSteeringType = buddy->p_currentSteeringType;
  p_digitalClusterSerialPort = buddy->p_digitalClusterSerialPort;
}

// ------------------------------------------------------------ kinds

void TZqNerevoSimulation::SetCurrentDSType(NerevoDSType value) {
  // Choosing the same kind again is no change, so a steering type set since then survives.
  if (value == p_currentDSType) return;
  p_currentDSType = value;
  // The kind decides the steering type where just one fits. For other kinds the present steering
  // type is kept.
  if (p_currentDSType == motionPlatform || IsKivra_Vessa()) p_currentSteeringType = _ActiveSteering;
  else if (IsKivra_Pryn()) p_currentSteeringType = _PassiveSteering;
}

void TZqNerevoSimulation::SetCurrentKivraType(KivraType value) {
  if (value == p_currentKivraType) return;
  p_currentKivraType = value;
  // Both tests also ask for a Kivra box. With other hardware selected the type is merely
  // remembered and the steering type stays.
  if (IsKivra_Vessa()) p_currentSteeringType = _ActiveSteering;
  else if (IsKivra_Pryn()) p_currentSteeringType = _PassiveSteering;
}

void TZqNerevoSimulation::SetMotionPrameterFileName(const std::string& name) {
  std::error_code error;
  // A name that is not an existing regular file is ignored and the previous one kept. The error
  // code keeps a bad path from throwing.
  if (std::filesystem::is_regular_file(name, error)) p_motionPrameterFileName = name;
}

bool TZqNerevoSimulation::IsKivra_Vessa() const {
  return IsKivraBox() && (p_currentKivraType == _Kivra_Vessa_Auto || p_currentKivraType == _Kivra_Vessa_Manual);
}

bool TZqNerevoSimulation::IsKivra_Pryn() const {
  return IsKivraBox() && (p_currentKivraType == _Kivra_Pryn_ASWS || p_currentKivraType == _Kivra_Pryn_TRW);
}

bool TZqNerevoSimulation::IsKeylessIgnitionButton() const {
  // The first test is needed because the Kivra type keeps its value while other hardware is
  // selected.
  return IsKivra_Vessa() && p_currentKivraType == _Kivra_Vessa_Auto;
}

// ------------------------------------------------------------ hardware

bool TZqNerevoSimulation::InitialiseHardware() {
  // The platform has no I/O thread: its inputs come from the network manager, and it is always
  // steered actively. Without a manager the call fails.
  if (p_currentDSType == motionPlatform) {
    bool ok = false;
    if (TheNerevoNetworkManager) {
      TheNerevoNetworkManager->ConnectNetwork();
      p_currentSteeringType = _ActiveSteering;
      ok = TheNerevoNetworkManager->InitializeCabin();
    }
    connection = ok;
    // A handshake that stopped halfway is undone, so the cabin is not left partly started.
    if (!ok) ReleaseHardware();
    return ok;
  }
  // The raw pointer owns the thread from here until ReleaseHardware takes it back. After a failed
  // start the object is kept, and the next attempt uses it again.
  if (!InputOutputThread) InputOutputThread = Create<TInputOutputThread>("I/O Thread").release();
  bool ok = InputOutputThread->InitialiseHardware(p_currentDSType, p_currentSteeringType, p_currentUSBDriversType,
                                                  p_currentKivraType, p_digitalClusterSerialPort);
  if (ok) {
    // The thread has the last word on the steering type. It is read back because GetRawSteering
    // and GetSteering choose their source and calibration by it.
    p_currentSteeringType = InputOutputThread->GetSteeringType();
    InputOutputThread->Start();
  }
  inputMembers.hardConnected = ok;
  return ok;
}

void TZqNerevoSimulation::ReleaseHardware() {
  // Goes by the current kind, so release the hardware before changing the kind. After a change to
  // the motion platform this branch would release the cabin and leave the I/O thread running.
  if (p_currentDSType == motionPlatform) {
    if (TheNerevoNetworkManager) TheNerevoNetworkManager->ReleaseCabin();
    return;
  }
  if (!InputOutputThread) return;
  // The thread is stopped before its hardware is released, so that its loop is not working with
  // devices that are being closed.
  InputOutputThread->Stop();
  InputOutputThread->ReleaseHardware();
  // Takes ownership back from the raw pointer. The member is cleared before the thread is
  // destroyed, so it does not point at a dead object in between.
  Owned<TInputOutputThread> thread(InputOutputThread);
  InputOutputThread = nullptr;
  thread.reset();
  inputMembers.hardConnected = false;
}

void TZqNerevoSimulation::ChangeDigitalClusterSerialPort(const std::string& port) {
  // Remembered in any case, since InitialiseHardware passes it on; a running Vessa thread is told
  // at once.
  p_digitalClusterSerialPort = port;
  if (IsKivra_Vessa() && InputOutputThread && InputOutputThread->IsRunning())
    InputOutputThread->ChangeDigitalClusterSerialPort(port);
}

// ------------------------------------------------------------ raw inputs

CabinInputControlType TZqNerevoSimulation::Cabin() const {
  // Asks the manager afresh at each call, so two getters in one step may see different datagrams.
  // A getter that needs several bits takes the word once. Without a manager all fields are zero.
  return TheNerevoNetworkManager ? TheNerevoNetworkManager->GetCabinInput() : CabinInputControlType{};
}

// The reading in the rig's own units; GetAcceleration does the calibration. The standing rig
// numbers its channels the other way round: 2 is the accelerator, 1 the brake and 0 the steering.
double TZqNerevoSimulation::GetAccelerationPedal() const {
  switch (p_currentDSType) {
    case standardDS: return IsAtm6124() ? inputMembers.dwADC[0] : inputMembers.analogInput[0];
    case standingDS: return inputMembers.StandingDS_AnalogInputChn[2];
    default: return Cabin().AccelInput;
  }
}

double TZqNerevoSimulation::GetBrakePedal() const {
  switch (p_currentDSType) {
    case standardDS: return IsAtm6124() ? inputMembers.dwADC[1] : inputMembers.analogInput[1];
    case standingDS: return inputMembers.StandingDS_AnalogInputChn[1];
    default: return Cabin().BrakeInput;
  }
}

// The other rigs have no clutch reading, and GetClutch does not use this 0 for them.
double TZqNerevoSimulation::GetClutchPedal() const { return IsKivraBox() ? inputMembers.analogInput[2] : 0; }

double TZqNerevoSimulation::GetRawSteering() const {
  switch (p_currentDSType) {
    case standardDS: {
      double raw = 0;
      // An angle with active steering, a plain channel reading with passive steering, and 0 when
      // the steering type is neither. The reverse switch below acts on the standard rig alone.
      if (p_currentSteeringType == _ActiveSteering) raw = inputMembers.SteerAngle;
      else if (p_currentSteeringType == _PassiveSteering)
        raw = IsAtm6124() ? inputMembers.dwADC[4] : inputMembers.analogInput[4];
      return p_mappings.steeringWheelReverse ? -raw : raw;
    }
    case standingDS: return inputMembers.StandingDS_AnalogInputChn[0];
    default: return Cabin().steerAngle;
  }
}

double TZqNerevoSimulation::GetTorque() const {
  return IsStandard() && p_currentSteeringType == _ActiveSteering ? inputMembers.SteerTorque : 0;
}

int32_t TZqNerevoSimulation::GetStatus() const {
  return p_currentDSType == motionPlatform ? Cabin().connectionStatus : inputMembers.connectionStatus;
}

bool TZqNerevoSimulation::GetSeatBeltBool() const {
  switch (p_currentDSType) {
    // On the Kivra box this input is true at 1, unlike the park brake, which is on at 0.
    case standardDS: return IsAtm6124() ? Bit(inputMembers.dwDin[2], 1) : inputMembers.digitalInput[1] == 1;
    case standingDS: return false;
    // The same bit as SEAT_BELT_BIT of the packet header.
    default: return Bit(Cabin().DigitalInput, 6);
  }
}

bool TZqNerevoSimulation::GetParkBrake() const {
  switch (p_currentDSType) {
    case standardDS:
      // The ignore switch belongs to the second arm alone, so it has no effect on the Atm6124 box
      // or the platform.
      return IsAtm6124() ? Bit(inputMembers.dwDin[2], 0)
                         : Closed(inputMembers.digitalInput[0]) && !p_mappings.ignoreParkBrake;
    case standingDS: return false;
    default: return Bit(Cabin().DigitalInput, 7);
  }
}

// ------------------------------------------------------------ calibrated inputs

double TZqNerevoSimulation::GetAcceleration() const {
  float r = static_cast<float>(GetAccelerationPedal());
  const TNerevoMappings& m = p_mappings;
  double result = 0;
  switch (p_currentDSType) {
    case standardDS:
      // Each box has its own pair of limits, because the two deliver different raw ranges for the
      // same pedal.
      result = IsAtm6124() ? GetRate(r, static_cast<float>(m.accelerationMinOld), static_cast<float>(m.accelerationMaxOld))
                           : GetRate(r, static_cast<float>(m.accelerationMinNew), static_cast<float>(m.accelerationMaxNew));
      break;
    case standingDS:
      // This pedal's reading falls as it is pressed: with the default limits 4.323 gives 0 and
      // 2.964 gives 1.
      result = 1 - GetRate(r, static_cast<float>(m.StandingAccelerationMin), static_cast<float>(m.StandingAccelerationMax));
      break;
    // The cabin's value is scaled but not clamped: 128 gives 0.5.
    default: result = r / 256.0; break;
  }
  // Applied last, so the switch turns the result round on each of the rigs.
  return m.accelerationPedalReverse ? 1 - result : result;
}

double TZqNerevoSimulation::GetBrake() const {
  float r = static_cast<float>(GetBrakePedal());
  const TNerevoMappings& m = p_mappings;
  double result = 0;
  switch (p_currentDSType) {
    case standardDS:
      // Built like GetAcceleration with the brake's limits: with 728 and 1914 a raw 1321 gives 593
      // / 1186 = 0.5.
      result = IsAtm6124() ? GetRate(r, static_cast<float>(m.brakeMinOld), static_cast<float>(m.brakeMaxOld))
                           : GetRate(r, static_cast<float>(m.brakeMinNew), static_cast<float>(m.brakeMaxNew));
      break;
    case standingDS:
      result = 1 - GetRate(r, static_cast<float>(m.StandingBrakeMin), static_cast<float>(m.StandingBrakeMax));
      break;
    default: result = r / 256.0; break;
  }
  return m.brakePedalReverse ? 1 - result : result;
}

double TZqNerevoSimulation::GetClutch() const {
  // Runs against the raw reading: with the default limits 1207 gives 1 and 2278 gives 0. Rigs
  // without a Kivra box answer 1, or 0 when the reverse switch is set.
  double result = 1;
  if (IsKivraBox())
    result = 1 - std::fabs(GetRate(static_cast<float>(GetClutchPedal()), static_cast<float>(p_mappings.clutchMin),
                                   static_cast<float>(p_mappings.clutchMax)));
  return p_mappings.clutchPedalReverse ? 1 - result : result;
}

double TZqNerevoSimulation::GetSteering() const {
  float r = static_cast<float>(GetRawSteering());
  const TNerevoMappings& m = p_mappings;
  // Scales the two sides separately, because the centre need not lie midway: low to centre becomes
  // -1 to 0, centre to high 0 to 1. With 1005, 2045 and 3133, a raw 1525 gives 520 / 1040 - 1 =
  // -0.5 and 2589 gives 544 / 1088 = 0.5.
  auto sided = [&](double low, double centre, double high) {
    float l = static_cast<float>(low), n = static_cast<float>(centre), h = static_cast<float>(high);
    return r < n ? GetRate(r, l, n) - 1 : GetRate(r, n, h);
  };
  // These rigs report an angle, which is divided by the full-lock angle instead of being fitted to
  // three calibration points.
  bool angular = p_currentDSType == motionPlatform || (IsStandard() && p_currentSteeringType == _ActiveSteering);
  if (angular) {
    // No full-lock angle: no steering.
    if (m.maxSteeringAngle <= 0) return 0;
    double lock = m.maxSteeringAngle;
    // With a lock of 540, an angle of 270 gives 0.5 and 700 gives 1. The clamp needs a lock that
    // is not negative, which the test above ensures.
    return std::clamp(static_cast<double>(r), -lock, lock) / lock;
  }
  if (IsStandard() && p_currentSteeringType == _PassiveSteering)
    return IsAtm6124() ? sided(m.StandardSteerMinOld, m.StandardSteerNormalOld, m.StandardSteerMaxOld)
                       : sided(m.StandardSteerMinNew, m.StandardSteerNormalNew, m.StandardSteerMaxNew);
  // The sign is turned because this rig's reading grows towards the side that counts as negative:
  // with the default points 3.248 gives -0.5.
  if (p_currentDSType == standingDS) return -sided(m.StandingSteerMin, m.StandingSteerNormal, m.StandingSteerMax);
  return 0;
}

// ------------------------------------------------------------ switches

NerevoSimKeyStateType TZqNerevoSimulation::GetKeyState() const {
  if (p_currentDSType == standingDS) return nerevo_KEY_ON;
  const uint16_t* d = inputMembers.digitalInput;
  // Answers just ON or OFF. ChangeEngineStatusIfNecessary switches the engine over when this falls
  // from ON back to OFF.
  if (IsKeylessIgnitionButton()) return d[24] == 0 && d[25] == 1 ? nerevo_KEY_ON : nerevo_KEY_OFF;
  bool a = false, b = false;
  if (p_currentDSType == motionPlatform) {
    uint16_t word = Cabin().DigitalInput;
    a = Bit(word, 15);
    b = Bit(word, 14);
  } else if (IsKivraBox()) {
    a = Closed(d[24]);
    b = Closed(d[25]);
  } else if (IsAtm6124()) {
    a = Bit(inputMembers.dwDin[0], 0);
    b = Bit(inputMembers.dwDin[0], 1);
  } else {
    return nerevo_KEY_ON;
  }
  // Two contacts code four positions: both for ON, the first alone for ACC, the second alone for
  // START, none for OFF. The pair must be tested first, or ON would read as ACC.
  if (a && b) return nerevo_KEY_ON;
  if (a) return nerevo_KEY_ACC;
  if (b) return nerevo_KEY_START;
  return nerevo_KEY_OFF;
}

NerevoSimLightStatusSet TZqNerevoSimulation::GetLightStatus() const {
  NerevoSimLightStatusSet set = 0;
  auto on = [&](bool lit, NerevoSimLightStatus light) {
    if (lit) set |= LightBit(light);
  };
  // The low five bits are taken over as the finished set, so LightBit must number the lights in
  // the order of this word.
  if (IsAtm6124()) return static_cast<NerevoSimLightStatusSet>(inputMembers.dwDin[3] & 0x1F);
  if (IsKivraBox()) {
    const uint16_t* d = inputMembers.digitalInput;
    // The panel light is on at 1, while the other light inputs are on at 0.
    on(d[11] == 1, nerevo_LIGHT_PANEL);
    on(Closed(d[9]), nerevo_LIGHT_LOW_BEAM);
    on(Closed(d[10]), nerevo_LIGHT_HIGH_BEAM);
    // Input 3 lights both winkers, whatever inputs 12 and 13 say.
    on(Closed(d[12]) || Closed(d[3]), nerevo_LIGHT_LEFT_WINKER);
    on(Closed(d[13]) || Closed(d[3]), nerevo_LIGHT_RIGHT_WINKER);
  } else if (p_currentDSType == motionPlatform) {
    uint16_t word = Cabin().DigitalInput;
    on(Bit(word, 10), nerevo_LIGHT_PANEL);
    on(Bit(word, 9), nerevo_LIGHT_LOW_BEAM);
    on(Bit(word, 8), nerevo_LIGHT_HIGH_BEAM);
    on(Bit(word, 11), nerevo_LIGHT_RIGHT_WINKER);
    on(Bit(word, 12), nerevo_LIGHT_LEFT_WINKER);
  }
  return set;
}

WiperStatusType TZqNerevoSimulation::GetWipersStatus() const {
  if (IsAtm6124()) {
    uint32_t word = inputMembers.dwDin[3];
    return Bit(word, 6) ? wiper_LO : Bit(word, 5) ? wiper_HI : wiper_OFF;
  }
  if (IsKivraBox()) {
    const uint16_t* d = inputMembers.digitalInput;
    // With the marker file present, inputs 16 and 17 are read, input 17 counts at 1, and HI wins
    // over LO. Without it, inputs 15 and 16 are read and LO wins.
    if (p_OstmereWiperCorrection) return Closed(d[16]) ? wiper_HI : d[17] == 1 ? wiper_LO : wiper_OFF;
    return Closed(d[15]) ? wiper_LO : Closed(d[16]) ? wiper_HI : wiper_OFF;
  }
  if (p_currentDSType == motionPlatform) {
    uint16_t word = Cabin().DigitalInput;
    return Bit(word, 3) ? wiper_LO : Bit(word, 4) ? wiper_HI : wiper_OFF;
  }
  return wiper_OFF;
}

NerevoSimAutoGearBoxStatus TZqNerevoSimulation::GetAutoGearValue(bool p, bool r, bool n, bool d, bool second) const {
  // With the marker file present the lever inputs passed in are ignored and D is reported.
  if (p_QuenmarkProblem) return nerevo_GEAR_D;
  // The first contact found wins, in the order P, R, N, D, 2. With none made the lever counts as
  // being in L.
  if (p) return nerevo_GEAR_P;
  if (r) return nerevo_GEAR_R;
  if (n) return nerevo_GEAR_N;
  if (d) return nerevo_GEAR_D;
  if (second) return nerevo_GEAR_2;
  return nerevo_GEAR_L;
}

NerevoSimAutoGearBoxStatus TZqNerevoSimulation::GetAutoGearBoxStatus() const {
  const uint16_t* d = inputMembers.digitalInput;
  if (IsAtm6124()) {
    uint32_t w = inputMembers.dwDin[2];
    return GetAutoGearValue(Bit(w, 3), Bit(w, 4), Bit(w, 5), Bit(w, 6), Bit(w, 7));
  }
  if (IsKivraBox() && p_currentKivraType == _Kivra_Vessa_Auto) {
    // Two inputs code the lever here: 1 and 0 are P, 1 and 1 are R, 0 and 1 are N, and 0 and 0
    // fall through to D. This path does not use GetAutoGearValue, so the Quenmark marker has no
    // effect on it.
    if (d[18] == 1 && d[19] == 0) return nerevo_GEAR_P;
    if (d[18] == 1 && d[19] == 1) return nerevo_GEAR_R;
    if (d[18] == 0 && d[19] == 1) return nerevo_GEAR_N;
    return nerevo_GEAR_D;
  }
  if (IsKivraBox())
    return GetAutoGearValue(Closed(d[18]), Closed(d[19]), Closed(d[20]), Closed(d[21]), Closed(d[22]));
  // The cabin's number is used as the enum value unchanged, so the numbering of the enum must
  // match the cabin's.
  if (p_currentDSType == motionPlatform) return static_cast<NerevoSimAutoGearBoxStatus>(Cabin().GearInput);
  return nerevo_GEAR_D;
}

NerevoSimManualGear TZqNerevoSimulation::GetManualGear() const {
  if (!IsKivraBox()) return nerevo_MANUAL_NONE;
  const uint16_t* d = inputMembers.digitalInput;
  // Four contacts code the gate: c or dd alone is 3 or 4, adding a gives 1 or 2, adding b gives 5
  // or R, and none is neutral. The pairs are tested before the single contacts, or 1 and 5 would
  // both read as 3.
  bool a = Closed(d[27]), b = Closed(d[28]), c = Closed(d[29]), dd = Closed(d[30]);
  if (dd && b) return nerevo_MANUAL_R;
  if (c && a) return static_cast<NerevoSimManualGear>(1);
  if (dd && a) return static_cast<NerevoSimManualGear>(2);
  if (c && b) return static_cast<NerevoSimManualGear>(5);
  if (c) return static_cast<NerevoSimManualGear>(3);
  if (dd) return static_cast<NerevoSimManualGear>(4);
  return nerevo_MANUAL_N;
}

TTransmissionType TZqNerevoSimulation::GetTransmissionType() const {
  // On a Pryn box a contact on input 40 tells the gearbox kind; for Vessa the configured type
  // decides it.
  if (IsKivra_Pryn()) return Closed(inputMembers.digitalInput[40]) ? ttManual : ttAutomatic;
  if (IsKivra_Vessa() && p_currentKivraType == _Kivra_Vessa_Manual) return ttManual;
  return ttAutomatic;
}

NerevoSimButtonTypeSet TZqNerevoSimulation::GetInterfaceButtonStatus() const {
  NerevoSimButtonTypeSet set = 0;
  auto press = [&](bool pressed, NerevoSimButtonType button) {
    if (pressed) set |= ButtonBit(button);
  };
  // The order in which each rig's inputs are listed below. Entry i of an input list belongs to
  // button i here, so the two must be changed together.
  constexpr NerevoSimButtonType kOrder[] = {nerevo_BTN_UP, nerevo_BTN_DOWN, nerevo_BTN_OK, nerevo_BTN_BACK,
                                            nerevo_BTN_ESC};
  const uint16_t* d = inputMembers.digitalInput;
  if (IsKivra_Vessa()) {
    constexpr int kInputs[] = {34, 35, 38, 32, 37};
    for (int i = 0; i < 5; ++i) press(Closed(d[kInputs[i]]), kOrder[i]);
  } else if (IsKivra_Pryn()) {
    for (int i = 0; i < 5; ++i) press(Closed(d[32 + i]), kOrder[i]);
  } else if (IsAtm6124()) {
    for (int i = 0; i < 5; ++i) press(Bit(inputMembers.dwDin[0], static_cast<unsigned>(3 + i)), kOrder[i]);
  } else if (p_currentDSType == motionPlatform) {
    uint8_t word = Cabin().ButtonInput;
    for (int i = 0; i < 5; ++i) press(Bit(word, static_cast<unsigned>(i)), kOrder[i]);
  } else if (p_currentDSType == standingDS) {
    // This rig has a start and a stop button and no menu keys. A bit at 0 means pressed.
    auto byte = static_cast<uint32_t>(inputMembers.StandingDS_DigitalInputByte);
    press(!Bit(byte, 0), nerevo_BTN_START);
    press(!Bit(byte, 1), nerevo_BTN_STOP);
  }
  return set;
}

// ------------------------------------------------------------ outputs

void TZqNerevoSimulation::SetSpeed(float value, bool) {
  float v = std::fabs(value);
  if (IsStandard()) {
    int32_t force = p_mappings.steeringReturnForce;
    outputMembers.SetNextSpeed = true;
    // A return force of 5 passes the speed unchanged, higher settings multiply it and lower ones
    // divide it: 60 becomes 180 at force 7 and 20 at force 3. Below 5 the divisor is at least 2,
    // so it cannot reach zero.
    outputMembers.nextSpeedToSet = force >= 5 ? v * static_cast<float>(force - 4) : v / static_cast<float>(6 - force);
    // The Atm6124 box takes a scaled value from 50 to 1500: a speed of 100 gives 671, and standing
    // still gives 50. The Kivra box gets the rounded speed itself.
    uint32_t n = IsAtm6124() ? static_cast<uint32_t>(std::clamp(std::lround(v * 6.709), 50L, 1500L))
                             : static_cast<uint32_t>(std::lround(v));
    outputMembers.SetNextDataSPEED = true;
    outputMembers.nextDataSPEEDToSet = n;
  } else if (p_currentDSType == motionPlatform && TheNerevoNetworkManager) {
    try {
      TheNerevoNetworkManager->SendSpeed(static_cast<float>(std::clamp(std::lround(v), 0L, 220L)));
    } catch (...) {
      // A speed that does not go out is not worth an error.
    }
  }
}

void TZqNerevoSimulation::SetRPM(uint32_t value, bool) {
  if (IsStandard()) {
    // The Atm6124 meter value: 4000 rpm gives 1318, and 100 rpm gives 33, which is raised to 50.
    // The Kivra box takes the rpm as it is.
    uint32_t n = IsAtm6124() ? static_cast<uint32_t>(std::clamp(std::lround(value * 0.3295), 50L, 2700L)) : value;
    outputMembers.SetNextDataRPM = true;
    outputMembers.nextDataRPMToSet = n;
  } else if (p_currentDSType == motionPlatform && TheNerevoNetworkManager) {
    TheNerevoNetworkManager->SendRPM(std::min<uint32_t>(value, 8000));
  }
}

void TZqNerevoSimulation::SetForceFeedbackEffect(float amp, float freq, int32_t aSwitch) {
  // Both rigs get the clamped values. For the standard rig the effect is stored with its flag, so
  // a second call before the next exchange replaces the first.
  amp = std::clamp(amp, 0.0f, 8.0f);
  freq = std::clamp(freq, 0.0f, 20.0f);
  if (IsStandard()) {
    outputMembers.SetNextVibrationEffect = true;
    outputMembers.nextVibrationEffectToSet = VibrationEffect{amp, freq, aSwitch};
  } else if (p_currentDSType == motionPlatform && TheNerevoNetworkManager) {
    TheNerevoNetworkManager->SendVibration(amp, freq, aSwitch);
  }
}

void TZqNerevoSimulation::SetSteerWheelControlSwitch(bool on) {
  if (on) {
    // The switch value is 1 for on and 2 for off. Switching on also queues the stored wheel
    // parameters again, so the wheel starts with the current ones.
    outputMembers.SteerWheelControlSwitch = 1;
    SetSteerWheelParameter(p_mappings.SteerWheelDelay, p_mappings.SteerWheelInertia, p_mappings.SteerWheelShiftMoment,
                           p_mappings.SteerWheelResisMoment);
  } else {
    outputMembers.SteerWheelControlSwitch = 2;
  }
}

void TZqNerevoSimulation::SetSteerWheelTheta(double angle, double torque) {
  // An angle needs the wheel control on, so this turns it on and queues the wheel parameters along
  // with the angle.
  SetSteerWheelControlSwitch(true);
  outputMembers.SetNextAngle = true;
  outputMembers.MaxTorque = torque;
  // Held to 540 either way with the sign kept: -600 becomes -540.
  outputMembers.targetAngle = std::fabs(angle) > 540 ? Sign(angle) * 540 : angle;
}

void TZqNerevoSimulation::SetSteerWheelParameter(double delay, double inertia, double shiftMoment,
                                                 double resisMoment) {
  // Kept in the mappings as well as queued, so the next switch-on repeats them and
  // SaveDefaultMappings stores them.
  p_mappings.SteerWheelDelay = delay;
  p_mappings.SteerWheelInertia = inertia;
  p_mappings.SteerWheelShiftMoment = shiftMoment;
  p_mappings.SteerWheelResisMoment = resisMoment;
  outputMembers.SetNextSteerWheelParameter = true;
  outputMembers.delayTime = delay;
  outputMembers.inertiaMoment = inertia;
  outputMembers.weightShiftMoment = shiftMoment;
  outputMembers.ResisTorque = resisMoment;
}

// Call this before previousKeyStatus takes the new state, since two of the rules depend on the
// change from one key state to the next.
void TZqNerevoSimulation::ChangeEngineStatusIfNecessary(NerevoSimKeyStateType newKeyState, bool driving) {
  if (IsKeylessIgnitionButton()) {
    // The push button switches the engine over on its release, so holding it down has no further
    // effect.
    if (previousKeyStatus == nerevo_KEY_ON && newKeyState == nerevo_KEY_OFF) p_engineOn = !p_engineOn;
  } else if (!driving) {
    // While not driving the engine simply follows the key. While driving it starts on the step
    // from START back to ON and stops at OFF; ACC leaves it as it was.
    p_engineOn = newKeyState == nerevo_KEY_ON;
  } else if (previousKeyStatus == nerevo_KEY_START && newKeyState == nerevo_KEY_ON) {
    p_engineOn = true;
  } else if (newKeyState == nerevo_KEY_OFF) {
    p_engineOn = false;
  }
}

// ------------------------------------------------------------ the step

bool TZqNerevoSimulation::ExchangeWithThread() {
  TInputOutputThread* thread = InputOutputThread;
  // Also the normal case on the motion platform, whose getters ask the cabin directly. The blocks
  // are reset so that no old readings remain, and the step goes on.
  if (!thread) {
    InitInputMembers(inputMembers);
    InitOutputMembers(outputMembers);
    return true;
  }
  if (thread->isHardInitialised()) {
    bool updated = false;
    // Waits for the thread's first reading, about a millisecond per attempt. The lock is held just
    // for the look at the flag and not during the sleep, so the thread can get in to publish.
    for (int attempt = 0; attempt < p_firstCycleAttempts && !updated; ++attempt) {
      {
        std::lock_guard lock(thread->myMembersCriticalSection);
        updated = IO_inputMembers.updated;
      }
      if (!updated) SleepMs(1);
    }
    // Ends the whole step: no events are raised from blank readings, and the queued outputs stay
    // for the next exchange.
    if (!updated) return false;
  }
  {
    std::lock_guard lock(thread->myMembersCriticalSection);
    inputMembers = IO_inputMembers;
    // The copy below replaces the thread's whole output block. An angle the thread has not yet
    // used is fetched back first, or it would be lost; a newly queued angle takes its place.
    if (!outputMembers.SetNextAngle) {
      outputMembers.SetNextAngle = IO_outputMembers.SetNextAngle;
      outputMembers.MaxTorque = IO_outputMembers.MaxTorque;
      outputMembers.targetAngle = IO_outputMembers.targetAngle;
    }
    // The same rescue for wheel parameters that are still waiting.
    if (!outputMembers.SetNextSteerWheelParameter) {
      outputMembers.SetNextSteerWheelParameter = IO_outputMembers.SetNextSteerWheelParameter;
      outputMembers.delayTime = IO_outputMembers.delayTime;
      outputMembers.inertiaMoment = IO_outputMembers.inertiaMoment;
      outputMembers.ResisTorque = IO_outputMembers.ResisTorque;
      outputMembers.weightShiftMoment = IO_outputMembers.weightShiftMoment;
    }
    IO_outputMembers = outputMembers;
    // The requests now lie with the thread. Left set, these flags would queue the same angle and
    // parameters again at each exchange and block the fetch above.
    outputMembers.SetNextAngle = false;
    outputMembers.SetNextSteerWheelParameter = false;
  }
  // Idle meter values go out once.
  InitOutputRpmAndSpeedIfNecessary(outputMembers, IsKivraBox());
  return true;
}

void TZqNerevoSimulation::RaiseButtons() {
  NerevoSimButtonTypeSet now = GetInterfaceButtonStatus();
  // Bits that are set now and were not before are presses, the reverse are releases: from 0110 to
  // 0011, bit 0 goes down and bit 2 goes up. The casts are needed because ~ widens a small type to
  // int.
  NerevoSimButtonTypeSet down = static_cast<NerevoSimButtonTypeSet>(now & ~previousButtonStatus);
  NerevoSimButtonTypeSet up = static_cast<NerevoSimButtonTypeSet>(previousButtonStatus & ~now);
  // Stored before the callbacks, so a handler that leads back here does not meet the same presses
  // again.
  previousButtonStatus = now;
  // Presses are raised before releases, each group in enum order. The shift relies on ButtonBit
  // using the enum value as the bit number.
  for (int b = nerevo_BTN_NONE; b <= nerevo_BTN_STOP; ++b)
    if ((down >> b) & 1u && OnButtonDown) OnButtonDown(this, static_cast<NerevoSimButtonType>(b));
  for (int b = nerevo_BTN_NONE; b <= nerevo_BTN_STOP; ++b)
    if ((up >> b) & 1u && OnButtonUp) OnButtonUp(this, static_cast<NerevoSimButtonType>(b));
}

void TZqNerevoSimulation::OnNerevoSimulation(TObject*) {
  if (!ExchangeWithThread()) return;
  if (p_currentDSType == standingDS) StepStanding();
  else StepStandardOrPlatform();
}

namespace {
// Stores the new value and raises when it differs (or when forced).
template <class T, class F>
void RaiseOnChange(T& previous, T value, bool force, const F& raise) {
  bool changed = !(previous == value);
  // Stored before raising, so a handler that looks at the previous value finds the new one.
  previous = value;
  if (changed || force) raise(value);
}
}  // namespace

void TZqNerevoSimulation::StepStandardOrPlatform() {
  // The link alone is not enough: a cabin that reports connection status 4 also counts as
  // disconnected.
  if (p_currentDSType == motionPlatform)
    connection = TheNerevoNetworkManager && TheNerevoNetworkManager->IsCurrentConnectionOK() &&
                 Cabin().connectionStatus != 4;
  else
    connection = inputMembers.hardConnected;
  RaiseOnChange(previousconnection, connection, false, [&](bool v) {
    if (OnConnectionChange) OnConnectionChange(this, v);
  });
  RaiseOnChange(previousStatus, GetStatus(), false, [&](int32_t v) {
    if (OnChangeStatus) OnChangeStatus(this, v);
  });

  double accel = GetAccelerationPedal(), brake = GetBrakePedal();
  // A change of either pedal raises one event with both raw readings, not the calibrated ones.
  if (accel != previousAcceleration || brake != previousBrake) {
    previousAcceleration = accel;
    previousBrake = brake;
    if (OnPedalChange) OnPedalChange(this, accel, brake);
  }

  p_transmissionType = GetTransmissionType();
  // Must be worked out before the next call overwrites the previous type.
  bool transmissionChanged = p_transmissionType != previousTransmissionType;
  RaiseOnChange(previousTransmissionType, p_transmissionType, false, [&](TTransmissionType v) {
    if (OnTransmissionTypeChange) OnTransmissionTypeChange(this, v);
  });
  // Only the controls of the current gearbox kind are watched. After a change of kind their events
  // are forced, because the remembered values may be old and happen to equal the present ones.
  if (p_transmissionType == ttManual) {
    RaiseOnChange(previousClutch, GetClutchPedal(), transmissionChanged, [&](double v) {
      if (OnClutchPedalChange) OnClutchPedalChange(this, v);
    });
    RaiseOnChange(previousManualGear, GetManualGear(), transmissionChanged, [&](NerevoSimManualGear v) {
      if (OnManualGearChange) OnManualGearChange(this, v);
    });
  } else {
    RaiseOnChange(previousAutoGearBoxStatus, GetAutoGearBoxStatus(), transmissionChanged,
                  [&](NerevoSimAutoGearBoxStatus v) {
                    if (OnAutoGearBoxStatusChange) OnAutoGearBoxStatusChange(this, v);
                  });
  }

  double raw = static_cast<float>(GetRawSteering());
  double steering = GetSteering();
  // Both values are compared: a new calibration raises the event with the wheel at rest, and so
  // does turning beyond full lock, where the calibrated value no longer moves. The handler gets
  // the calibrated value.
  if (raw != previousRawSteering || steering != previousSteering) {
    previousRawSteering = raw;
    previousSteering = steering;
    if (OnSteeringMove) OnSteeringMove(this, steering);
  }

  RaiseOnChange(previousLightStatus, GetLightStatus(), false, [&](NerevoSimLightStatusSet v) {
    if (OnLightChange) OnLightChange(this, v);
  });
  RaiseOnChange(previousWipersStatus, GetWipersStatus(), false, [&](WiperStatusType v) {
    if (OnWipersChange) OnWipersChange(this, v);
  });
  NerevoSimKeyStateType key = GetKeyState();
  // The handler runs before the previous state is replaced, so ChangeEngineStatusIfNecessary
  // called from it still sees which position the key came from.
  if (key != previousKeyStatus && OnKeyChange) OnKeyChange(this, key);
  previousKeyStatus = key;
  RaiseOnChange(previousSeatBelt, GetSeatBeltBool(), false, [&](bool v) {
    if (OnSeatBelt) OnSeatBelt(this, v);
  });
  RaiseButtons();
  RaiseOnChange(previousParkBrake, GetParkBrake(), false, [&](bool v) {
    if (OnParkBrakeChange) OnParkBrakeChange(this, v);
  });
}

void TZqNerevoSimulation::StepStanding() {
  connection = inputMembers.hardConnected;
  RaiseOnChange(previousconnection, connection, false, [&](bool v) {
    if (OnConnectionChange) OnConnectionChange(this, v);
  });
  RaiseOnChange(previousStatus, GetStatus(), false, [&](int32_t v) {
    if (OnChangeStatus) OnChangeStatus(this, v);
  });
  // Rounded to thousandths before the comparison so that small jitter raises nothing: 2.9641 and
  // 2.9644 are both 2.964.
  double accel = RoundTo(GetAccelerationPedal(), 1000), brake = RoundTo(GetBrakePedal(), 1000);
  if (accel != previousAcceleration || brake != previousBrake) {
    previousAcceleration = accel;
    previousBrake = brake;
    if (OnPedalChange) OnPedalChange(this, accel, brake);
  }
  // Hundredths are enough here, and the comparison, the event and the menu position below all use
  // the rounded value.
  double steering = RoundTo(GetSteering(), 100);
  if (steering != previousSteering) {
    previousSteering = steering;
    if (OnSteeringMove) OnSteeringMove(this, steering);
  }
  NerevoSimSteeringMenuType where = steering < -kStandingMenuBand  ? nerevo_left
                                    : steering > kStandingMenuBand ? nerevo_right
                                                                   : nerevo_middle;
  // Raised at each step and not just on a change, so a handler can time how long the handlebar
  // stays to one side.
  if (OnSteeringMoveMenu) OnSteeringMoveMenu(this, where);
  RaiseButtons();
}
