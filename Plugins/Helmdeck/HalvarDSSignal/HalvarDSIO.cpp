/*
 * Drives the analog and the digital board of a driving console: pedals and buttons come in, meter
 * voltages, lamps and seat belt outputs go out. A pin map, read from an ini file if there is one
 * and standard otherwise, tells where signals are wired, while device names and voltage limits
 * come from the environment. Setting a meter or a lamp flag changes memory alone; SendMeters and
 * DigitalIOOutByteAll bring it to the boards. Button queries likewise look at the bytes fetched by
 * the last DigitalIOInpByteAll. The manager holds one object per board and opens them before
 * initializing.
 */
#include "HalvarDSIO.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "HelmdeckUtils.h"
#include "ZqPluginControls/Environment.h"

namespace {

constexpr const char* SECTION = "Helmdeck";
constexpr const char* ANALOG_SUBSECTION = "HalvarDS\\Analog";
constexpr const char* DIGITAL_SUBSECTION = "HalvarDS\\Digital";
constexpr int PEDAL_CHANNELS = 8;
constexpr int FILTER_SAMPLES = 10;

bool MapFileExists(const std::string& fileName) {
  // With the error_code form a missing or unreadable path gives false instead of an exception. An
  // empty name or a folder also leads to the standard map.
  std::error_code error;
  return !fileName.empty() && std::filesystem::is_regular_file(fileName, error);
}

double ReadMilli(const char* key, int32_t byDefault) {
  // Stored as whole thousandths: 4800 is read as 4.8.
  return globalEnvironment->ReadIntegerFrom(SECTION, ANALOG_SUBSECTION, key, byDefault) / 1000.0;
}
void WriteMilli(const char* key, double value) {
  // Digits beyond the third decimal are cut off, not rounded: 1.2345 is stored as 1234 and comes
  // back as 1.234.
  globalEnvironment->WriteIntegerTo(SECTION, ANALOG_SUBSECTION, key, static_cast<int32_t>(std::trunc(value * 1000.0)));
}

// (volts - min) / (max - min) within 0..1; 0 when the two limits are equal.
double PedalValue(double volts, double minimum, double maximum) {
  // Guards the division. Limits in reverse order still work: from 5 to 1, a voltage of 2 gives (2
  // - 5) / (1 - 5) = 0.75.
  if (maximum == minimum) return 0;
  return std::clamp((volts - minimum) / (maximum - minimum), 0.0, 1.0);
}

}  // namespace

std::string HalvarDSSignalFileName() { return HostFolderFile(HALVARDS_IO_INI); }

// ------------------------------------------------------------ analog board

THalvarDSAnalogIOClass::THalvarDSAnalogIOClass(const std::string& ASignalIniFileName) {
  // Must come first, since the board object below is built with the device name read here.
  LoadDefaultMapping();
  FThrottle = Create<TAverageFilterClass>(FILTER_SAMPLES);
  FBrake = Create<TAverageFilterClass>(FILTER_SAMPLES);
  Initialized = false;
  if (MapFileExists(ASignalIniFileName)) {
    // Filled through a local pointer of the derived type, then handed to FSignal, which knows just
    // the common base.
    auto map = std::make_unique<UserHalvarAnalogSignalClass>();
    map->ReadFromIniFile(ASignalIniFileName);
    FSignal = std::move(map);
  } else {
    FSignal = std::make_unique<StandardHalvarAnalogSignalClass>();
  }
  FContec = std::make_unique<ContecAnalogClass>(FDeviceName);
  FBeltLock = false;
}

THalvarDSAnalogIOClass::~THalvarDSAnalogIOClass() = default;

// The numbers are defaults in thousandths of a volt, used for keys that are not stored. The keys
// must match those in SaveDefaultMapping, or saved values would not be found again.
void THalvarDSAnalogIOClass::LoadDefaultMapping() {
  FDeviceName = globalEnvironment->ReadStringFrom(SECTION, ANALOG_SUBSECTION, "Device_Name", "AIO000");
  AoVoltAt1Krpm = static_cast<float>(ReadMilli("VoltAt1K", 500));
  AoVoltAt5Krpm = static_cast<float>(ReadMilli("VoltAt5K", 4800));
  AoVoltAt10km_h = static_cast<float>(ReadMilli("VoltAt10km", 400));
  AoVoltAt100km_h = static_cast<float>(ReadMilli("VoltAt100km", 2500));
  max_AccTension = ReadMilli("max_AccTension", 1000);
  max_BrakeTension = ReadMilli("max_BrakeTension", 1000);
  min_AccTension = ReadMilli("min_AccTension", 0);
  min_BrakeTension = ReadMilli("min_BrakeTension", 0);
}

void THalvarDSAnalogIOClass::SaveDefaultMapping() const {
  globalEnvironment->WriteStringTo(SECTION, ANALOG_SUBSECTION, "Device_Name", FDeviceName);
  WriteMilli("VoltAt1K", AoVoltAt1Krpm);
  WriteMilli("VoltAt5K", AoVoltAt5Krpm);
  WriteMilli("VoltAt10km", AoVoltAt10km_h);
  WriteMilli("VoltAt100km", AoVoltAt100km_h);
  WriteMilli("max_AccTension", max_AccTension);
  WriteMilli("max_BrakeTension", max_BrakeTension);
  WriteMilli("min_AccTension", min_AccTension);
  WriteMilli("min_BrakeTension", min_BrakeTension);
}

// Copies settings and the last known states. The pin map, the board object and the two pedal
// filters stay this object's own.
void THalvarDSAnalogIOClass::Assign(const THalvarDSAnalogIOClass& source) {
  FDeviceName = source.FDeviceName;
  AoVoltAt1Krpm = source.AoVoltAt1Krpm;
  AoVoltAt5Krpm = source.AoVoltAt5Krpm;
  AoVoltAt10km_h = source.AoVoltAt10km_h;
  AoVoltAt100km_h = source.AoVoltAt100km_h;
  max_AccTension = source.max_AccTension;
  max_BrakeTension = source.max_BrakeTension;
  min_AccTension = source.min_AccTension;
  min_BrakeTension = source.min_BrakeTension;
  MaxAoChannels = source.MaxAoChannels;
  AoVolt = source.AoVolt;
  FIgnition = source.FIgnition;
  FBeltLock = source.FBeltLock;
  FPilotLump = source.FPilotLump;
  FBeltRelease = source.FBeltRelease;
  FTachoMeter = source.FTachoMeter;
  FSpeedMeter = source.FSpeedMeter;
  MaxAiChannels = source.MaxAiChannels;
  Initialized = source.Initialized;
}

void THalvarDSAnalogIOClass::Open() { FContec->Open(); }
void THalvarDSAnalogIOClass::Close() { FContec->Close(); }

// Runs through the board set-up in a fixed order and stops at the first failing step, with the
// code in Ret and its text in ErrorString; Initialized is then left as it was.
void THalvarDSAnalogIOClass::Init() {
  if (!opened()) return;
  int8_t port = 0, bit = 0;
  auto step = [this](int32_t code) {
    if (code == 0) return true;
    Ret = code;
    Ret2 = FContec->GetErrorString(code, ErrorString);
    return false;
  };
  using TPin = bool (CustomHalvarAnalogSignalClass::*)(int8_t&, int8_t&) const;
  // Switches off each mapped digital output before the ranges are set. A signal the map does not
  // have is skipped, not treated as an error.
  for (TPin pin : {&CustomHalvarAnalogSignalClass::DigitalOutputStopPLPin,
                   &CustomHalvarAnalogSignalClass::DigitalOutputIgnitionPin,
                   &CustomHalvarAnalogSignalClass::DigitalOutputSeatbeltRollupPin,
                   &CustomHalvarAnalogSignalClass::DigitalOutputSeatbeltOpenPin})
    if ((FSignal.get()->*pin)(port, bit) && !step(FContec->OutputDoBit(bit, 0))) return;
  // SendMeters later uses this count as the number of voltages to send.
  if (!step(FContec->GetAoMaxChannels(MaxAoChannels))) return;
  if (!step(FContec->SetAoRangeAll(PM10))) return;
  if (!step(FContec->GetAiMaxChannels(MaxAiChannels))) return;
  if (!step(FContec->SetAiRangeAll(PM10))) return;
  Ret = 0;
  // Ignition goes on last, once all steps before it have succeeded.
  if (FSignal->DigitalOutputIgnitionPin(port, bit)) FContec->OutputDoBit(bit, 1);
  FIgnition = FPilotLump = true;
  FBeltLock = FBeltRelease = true;
  Initialized = true;
}

void THalvarDSAnalogIOClass::GetValues(double& resAccTension, double& resBrakeTension, double& accValue,
                                       double& brakeValue) {
  // One call fetches all eight channels, so both pedals come from the same reading.
  std::array<float, PEDAL_CHANNELS> volts{};
  const int32_t code = FContec->MultiAiEx(PEDAL_CHANNELS, volts.data());
  // A conversion still in progress is accepted as a usable reading. Any other code zeroes both
  // results but leaves the filters and the two voltages untouched, so one failed read does not
  // disturb the averages.
  if (code != 0 && code != CONTEC_AIO_DATA_CONVERTING) {
    accValue = brakeValue = 0;
    return;
  }
  int8_t port = 0, bit = 0;
  // Without a usable pin the caller's voltage stays and is what gets evaluated below, so both
  // voltage arguments need a value on entry.
  if (FSignal->AnalogInputAcceleratorPin(port, bit) && bit < PEDAL_CHANNELS) resAccTension = volts[static_cast<size_t>(bit)];
  if (FSignal->AnalogInputBrakePin(port, bit) && bit < PEDAL_CHANNELS) resBrakeTension = volts[static_cast<size_t>(bit)];
  // Clamped before averaging, so a voltage beyond the limits weighs no more than a fully pressed
  // pedal.
  FThrottle->Push(PedalValue(resAccTension, min_AccTension, max_AccTension));
  accValue = FThrottle->FGetAveVal();
  FBrake->Push(PedalValue(resBrakeTension, min_BrakeTension, max_BrakeTension));
  brakeValue = FBrake->FGetAveVal();
}

void THalvarDSAnalogIOClass::SetSpeedMeter(int16_t s) {
  double volts = 0;
  // Two straight pieces meeting at 10 km/h. With the default voltages 5 gives 5 * 0.4 / 10 = 0.2 V
  // and 55 gives 45 * 2.1 / 90 + 0.4 = 1.45 V. Above 100 the second piece simply continues;
  // negative speeds give 0 V.
  if (s < 0)
    volts = 0;
  else if (s < 10)
    volts = s * static_cast<double>(AoVoltAt10km_h) / 10;
  else
    volts = (s - 10) * (static_cast<double>(AoVoltAt100km_h) - AoVoltAt10km_h) / 90 + AoVoltAt10km_h;
  AoVolt[1] = static_cast<float>(volts);
  FSpeedMeter = s;
}

void THalvarDSAnalogIOClass::SetTachoMeter(int16_t r) {
  double volts = 0;
  // Built like the speed curve, with the bend at 1000 rpm: by default 500 gives 0.25 V and 3000
  // gives 2000 * 4.3 / 4000 + 0.5 = 2.65 V.
  if (r < 0)
    volts = 0;
  else if (r < 1000)
    volts = r * static_cast<double>(AoVoltAt1Krpm) / 1000;
  else
    volts = (r - 1000) * (static_cast<double>(AoVoltAt5Krpm) - AoVoltAt1Krpm) / 4000 + AoVoltAt1Krpm;
  AoVolt[0] = static_cast<float>(volts);
  FTachoMeter = r;
}

void THalvarDSAnalogIOClass::SendMeters() {
  if (!opened()) return;
  // A board may report more channels than the volts array holds.
  const auto channels = static_cast<int16_t>(std::clamp<int>(MaxAoChannels, 0, HALVAR_AO_CHANNELS));
  // Sends the meters together from the array, so a changed value for one repeats the last voltage
  // of the other.
  Ret = FContec->MultiAoEx(channels, AoVolt.data());
}

// Both voltages are set before the single send, so the needles drop together.
void THalvarDSAnalogIOClass::AllMeterOff() {
  SetTachoMeter(0);
  SetSpeedMeter(0);
  SendMeters();
}

void THalvarDSAnalogIOClass::AdjustingSpeedMeter(float value) {
  int8_t port = 0, bit = 0;
  if (!FSignal->AnalogOutputSpeedmeterPin(port, bit)) return;
  // The value is the voltage itself, past the km/h curve, and goes out at once. FSpeedMeter keeps
  // the last speed set.
  AoVolt[static_cast<size_t>(bit)] = value;
  SendMeters();
}

void THalvarDSAnalogIOClass::AdjustingTachoMeter(float value) {
  int8_t port = 0, bit = 0;
  if (!FSignal->AnalogOutputTachometerPin(port, bit)) return;
  // As for the speed meter: a plain voltage, with FTachoMeter left unchanged.
  AoVolt[static_cast<size_t>(bit)] = value;
  SendMeters();
}

void THalvarDSAnalogIOClass::SetSeatBeltRollupPin(bool bAgOn) {
  int8_t port = 0, bit = 0;
  if (!opened() || !FSignal->DigitalOutputSeatbeltRollupPin(port, bit)) return;
  FContec->OutputDoBit(bit, bAgOn ? 1 : 0);
  // Follows the request only when the board is open and the pin is mapped; otherwise the earlier
  // state stays. The board's return code is not taken into account.
  FBeltLock = bAgOn;
}

void THalvarDSAnalogIOClass::SetBeltOpenPin(bool bAgOn) {
  int8_t port = 0, bit = 0;
  if (!opened() || !FSignal->DigitalOutputSeatbeltOpenPin(port, bit)) return;
  FContec->OutputDoBit(bit, bAgOn ? 1 : 0);
  FBeltRelease = bAgOn;
}

// ------------------------------------------------------------ digital board

THalvarDSDigitalIOClass::THalvarDSDigitalIOClass(const std::string& ASignalIniFileName)
    : TContecDigitalClass(globalEnvironment->ReadStringFrom(SECTION, DIGITAL_SUBSECTION, "Device_Name", "DIO000")) {
  LoadDefaultMapping();
  if (MapFileExists(ASignalIniFileName)) {
    auto map = std::make_unique<UserHalvarDigitalSignalClass>();
    map->ReadFromIniFile(ASignalIniFileName);
    FSignal = std::move(map);
  } else {
    FSignal = std::make_unique<StandardHalvarDigitalSignalClass>();
  }
  // One byte per port of the map, so FSignal has to be in place before the buffers are sized.
  FDigitalInputs.assign(FSignal->MaxPortNumber(), 0);
  FDigitalOutputs.assign(FSignal->MaxPortNumber(), 0);
}

THalvarDSDigitalIOClass::~THalvarDSDigitalIOClass() {
  // Done here because the lamp flags and the pin map are gone by the time the base class is
  // destroyed.
  if (opened()) AllSwitchOff();
}

void THalvarDSDigitalIOClass::LoadDefaultMapping() {
  FDeviceName = globalEnvironment->ReadStringFrom(SECTION, DIGITAL_SUBSECTION, "Device_Name", "DIO000");
}

void THalvarDSDigitalIOClass::SaveDefaultMapping() const {
  globalEnvironment->WriteStringTo(SECTION, DIGITAL_SUBSECTION, "Device_Name", FDeviceName);
}

void THalvarDSDigitalIOClass::Assign(const TContecDigitalClass& source) {
  // A source of another kind throws std::bad_cast here, before anything has been changed.
  const auto& digital = dynamic_cast<const THalvarDSDigitalIOClass&>(source);
  TContecDigitalClass::Assign(source);
  FDeviceName = digital.FDeviceName;
  FOut_PanelACCPower = digital.FOut_PanelACCPower;
  Out_SeatBeltLamp = digital.Out_SeatBeltLamp;
  Out_SetLamp = digital.Out_SetLamp;
  Out_CancelLamp = digital.Out_CancelLamp;
  Out_LeftLamp = digital.Out_LeftLamp;
  Out_RightLamp = digital.Out_RightLamp;
  // Only what both maps have in common: the sizes stay this map's.
  std::copy_n(digital.FDigitalInputs.begin(), std::min(FDigitalInputs.size(), digital.FDigitalInputs.size()),
              FDigitalInputs.begin());
  std::copy_n(digital.FDigitalOutputs.begin(), std::min(FDigitalOutputs.size(), digital.FDigitalOutputs.size()),
              FDigitalOutputs.begin());
}

void THalvarDSDigitalIOClass::Open() {
  // An open board is closed first, so calling this twice starts a new session.
  if (opened()) Close();
  DigitalIOOpen();
}

void THalvarDSDigitalIOClass::Initialize() {
  if (opened()) Close();
  DigitalIOOpen();
  AllSwitchOff();
  // Set after the outputs were written as zeros, so panel power reaches the board with the next
  // DigitalIOOutByteAll.
  FOut_PanelACCPower = true;
}

void THalvarDSDigitalIOClass::AllSwitchOff() {
  FOut_PanelACCPower = false;
  Out_SeatBeltLamp = Out_SetLamp = Out_CancelLamp = Out_LeftLamp = Out_RightLamp = false;
  DigitalIOOutByteAll();
}

// Takes a snapshot of the input ports; call it before asking for buttons or the seat belt, or the
// answers describe the previous one.
void THalvarDSDigitalIOClass::DigitalIOInpByteAll() {
  for (size_t port = 0; port < FDigitalInputs.size(); ++port)
    DigitalIOInpByte(static_cast<uint16_t>(port), FDigitalInputs[port]);
}

bool THalvarDSDigitalIOClass::WiredPin(TPinAccessor accessor, int8_t& port, int8_t& bit) const {
  // Serves inputs and outputs alike. The port limit protects the buffer access and the bit limit
  // keeps shifts within one byte.
  return (FSignal.get()->*accessor)(port, bit) && port < FSignal->MaxPortNumber() && bit <= 7 &&
         static_cast<size_t>(port) < FDigitalOutputs.size();
}

void THalvarDSDigitalIOClass::DigitalIOOutByteAll() {
  // Rebuilt from zero each time, so a lamp whose flag was cleared goes dark without separate code.
  // Two lamps on bits 1 and 3 of the same port combine to 0x0A.
  std::fill(FDigitalOutputs.begin(), FDigitalOutputs.end(), uint8_t{0});
  const std::pair<bool, TPinAccessor> wanted[] = {
      {FOut_PanelACCPower, &CustomHalvarDigitalSignalClass::OutputMeterPowerPin},
      {Out_SeatBeltLamp, &CustomHalvarDigitalSignalClass::OutputSeatbeltViewPin},
      {Out_SetLamp, &CustomHalvarDigitalSignalClass::OutputSetPin},
      {Out_CancelLamp, &CustomHalvarDigitalSignalClass::OutputCancelPin},
      {Out_LeftLamp, &CustomHalvarDigitalSignalClass::OutputLeftPin},
      {Out_RightLamp, &CustomHalvarDigitalSignalClass::OutputRightPin}};
  for (const auto& [on, accessor] : wanted) {
    int8_t port = 0, bit = 0;
    if (on && WiredPin(accessor, port, bit))
      FDigitalOutputs[static_cast<size_t>(port)] |= static_cast<uint8_t>(1u << bit);
  }
  // Ports with no lamp on are written too, as zero; that is how outputs are switched off.
  for (size_t port = 0; port < FDigitalOutputs.size(); ++port)
    DigitalIOOutByte(static_cast<uint16_t>(port), FDigitalOutputs[port]);
}

bool THalvarDSDigitalIOClass::InputSet(TPinAccessor accessor) const {
  int8_t port = 0, bit = 0;
  // A set bit means active: a port byte of 0x04 with bit 2 gives (0x04 >> 2) & 1 = 1. An unmapped
  // input reads as false.
  return WiredPin(accessor, port, bit) && static_cast<size_t>(port) < FDigitalInputs.size() &&
         ((FDigitalInputs[static_cast<size_t>(port)] >> bit) & 1) != 0;
}

// Collects the pressed buttons as one bit each, so several held at once appear together; 0 means
// none.
HalvarDSButtonTypeSet THalvarDSDigitalIOClass::GetInterfaceButtonStatus() const {
  HalvarDSButtonTypeSet set = 0;
  const std::pair<HalvarDSButtonType, TPinAccessor> buttons[] = {
      {_halvarDS_SetButton, &CustomHalvarDigitalSignalClass::InputSetPin},
      {_halvarDS_CancelButton, &CustomHalvarDigitalSignalClass::InputCancelPin},
      {_halvarDS_LeftButton, &CustomHalvarDigitalSignalClass::InputLeftPin},
      {_halvarDS_RightButton, &CustomHalvarDigitalSignalClass::InputRightPin},
      {_halvarDS_StopButton, &CustomHalvarDigitalSignalClass::InputStopSWPin}};
  for (const auto& [button, accessor] : buttons)
    if (InputSet(accessor)) set |= HalvarButtonBit(button);
  return set;
}

bool THalvarDSDigitalIOClass::GetInterfaceWearSeatbelt() const {
  return InputSet(&CustomHalvarDigitalSignalClass::InputSeatbeltPin);
}

// ------------------------------------------------------------ the manager

HalvarDS_IOManagerClass::HalvarDS_IOManagerClass() {
  // Both boards take their pin maps from the same file.
  const std::string file = HalvarDSSignalFileName();
  FHalvarAnalog = std::make_unique<THalvarDSAnalogIOClass>(file);
  FHalvarDigital = std::make_unique<THalvarDSDigitalIOClass>(file);
}

HalvarDS_IOManagerClass::~HalvarDS_IOManagerClass() {
  FHalvarAnalog.reset();
  FHalvarDigital.reset();
}

void HalvarDS_IOManagerClass::Assign(const HalvarDS_IOManagerClass& source) {
  FHalvarAnalog->Assign(*source.FHalvarAnalog);
  FHalvarDigital->Assign(*source.FHalvarDigital);
}

void HalvarDS_IOManagerClass::LoadDefaultMapping() {
  FHalvarAnalog->LoadDefaultMapping();
  FHalvarDigital->LoadDefaultMapping();
}

void HalvarDS_IOManagerClass::SaveDefaultMapping() const {
  FHalvarAnalog->SaveDefaultMapping();
  FHalvarDigital->SaveDefaultMapping();
}

void HalvarDS_IOManagerClass::DS_IO_Open() {
  FHalvarAnalog->Open();
  FHalvarDigital->Open();
  // DS_Initialize needs an open analog board, as Init returns early otherwise. The digital board
  // is closed and opened once more there, by Initialize.
  DS_Initialize();
}

// Closes without resetting the meters. DS_Off has to be called before this, because SendMeters
// does nothing on a closed board.
void HalvarDS_IOManagerClass::DS_IO_Close() {
  FHalvarAnalog->Close();
  FHalvarDigital->Close();
}

void HalvarDS_IOManagerClass::DS_Initialize() {
  FHalvarAnalog->Init();
  FHalvarDigital->Initialize();
}

void HalvarDS_IOManagerClass::DS_Off() {
  FHalvarAnalog->AllMeterOff();
  FHalvarDigital->AllSwitchOff();
}

// Remembers the value and works out the voltage; the needle moves with the next SendMeters.
void HalvarDS_IOManagerClass::SetDSP_SpeedMeter(int16_t value) {
  FSpeedMeter = value;
  if (FHalvarAnalog) FHalvarAnalog->SetSpeedMeter(value);
}

void HalvarDS_IOManagerClass::SetDSP_TachoMeter(int16_t value) {
  FTachoMeter = value;
  if (FHalvarAnalog) FHalvarAnalog->SetTachoMeter(value);
}
