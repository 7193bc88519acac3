/*
 * Answers which port and bit each cockpit signal uses, from a built-in table or from an INI file.
 * In both cases a pin is a single number that UserOneSignalType splits by ten. The key tables, the
 * standard pins and the parsed entries share one index, the signal enumerators of the header, so
 * their orders must agree. A user map starts with every entry unwired, is filled by
 * ReadFromIniFile and then answers through Pin; WriteToIniFile joins the parts again.
 */
#include "HalvarDSSignal.h"

#include <filesystem>

#include "Vcl/IniFiles.h"
#include "ZqPluginCore/ZqBase.h"

namespace {

struct TKey {
  const char* section;
  const char* key;
};
// Position i belongs to enumerator i of HalvarAnalogSignal. Too many rows fail to compile, but a
// missing row would leave null key pointers at the end.
constexpr std::array<TKey, HALVAR_ANALOG_SIGNALS> ANALOG_KEYS{{
    {"AnalogAnalogInput", "AnalogInputAcceleratorPin"},
    {"AnalogAnalogInput", "AnalogInputBrakePin"},
    {"AnalogAnalogInput", "AnalogInputMainTorquePin"},
    {"AnalogAnalogInput", "AnalogInputSubTorquePin"},
    {"AnalogAnalogOutput", "AnalogOutputTachometerPin"},
    {"AnalogAnalogOutput", "AnalogOutputSpeedmeterPin"},
    {"AnalogDigitalOutputSection", "DigitalOutputStopPLPin"},
    {"AnalogDigitalOutputSection", "DigitalOutputIgnitionPin"},
    {"AnalogDigitalOutputSection", "DigitalOutputSeatbeltRollupPin"},
    {"AnalogDigitalOutputSection", "DigitalOutputSeatbeltOpenPin"},
}};
// The same pairing with HalvarDigitalSignal. Rows 2 and 8 are keyed "InputStartPin" and
// "OutputStartPin" but serve hdInSet and hdOutSet.
constexpr std::array<TKey, HALVAR_DIGITAL_SIGNALS> DIGITAL_KEYS{{
    {"DigitalInput", "InputSeatbeltPin"},
    {"DigitalInput", "InputReservingStopPin"},
    {"DigitalInput", "InputStartPin"},
    {"DigitalInput", "InputCancelPin"},
    {"DigitalInput", "InputLeftPin"},
    {"DigitalInput", "InputRightPin"},
    {"DigitalInput", "InputStopSWPin"},
    {"DigitalOutput", "OutputSeatbeltViewPin"},
    {"DigitalOutput", "OutputStartPin"},
    {"DigitalOutput", "OutputCancelPin"},
    {"DigitalOutput", "OutputLeftPin"},
    {"DigitalOutput", "OutputRightPin"},
    {"DigitalOutput", "OutputMeterPowerPin"},
    {"DigitalOutput", "OutputMeterLightPin"},
}};
constexpr const char* DIGITAL_SECTION = "Digital";
constexpr const char* MAX_PORT_KEY = "MaxPortNumber";

// Keeps the low byte and reads it as signed: 12 stays 12, 255 becomes -1, 300 becomes 44.
int8_t Low8(int32_t value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)); }

bool FromMix(int8_t value, int8_t& port, int8_t& bit) {
  UserOneSignalType entry;
  entry.Parse(value);
  return entry.GetData(port, bit);
}

// A map file is read only when it is there.
bool ReadableMap(const std::string& textFile) {
  // With the error_code overload a file system error does not throw its own exception: a missing
  // file, a folder or an unreachable path all end in the same assertion.
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(textFile, error);
  if (!exists) throw EZqAssertionFailed("This file does not exist.", __FILE__, __LINE__);
  return exists;
}

template <size_t N>
void ReadEntries(const TMemIniFile& file, const std::array<TKey, N>& keys, std::array<UserOneSignalType, N>& data) {
  // The present value is the default, so a key absent from the file keeps its pin. An untouched
  // entry gives -11, which parses back to -1 and -1 and stays unwired.
  for (size_t i = 0; i < N; ++i)
    data[i].Parse(Low8(file.ReadInteger(keys[i].section, keys[i].key, data[i].ToMixData())));
}

template <size_t N>
void WriteEntries(TMemIniFile& file, const std::array<TKey, N>& keys, const std::array<UserOneSignalType, N>& data) {
  for (size_t i = 0; i < N; ++i) file.WriteInteger(keys[i].section, keys[i].key, data[i].ToMixData());
}

}  // namespace

// Zeros repeat because analog inputs, analog outputs and digital outputs are numbered separately.
const std::array<int8_t, HALVAR_ANALOG_SIGNALS> STANDARD_HALVAR_ANALOG_PINS{0, 1, 2, 3, 0, 1, 0, 1, 2, 3};
// Inputs take 0 to 6 on port 0; an output such as 12 means port 1, bit 2.
const std::array<int8_t, HALVAR_DIGITAL_SIGNALS> STANDARD_HALVAR_DIGITAL_PINS{0, 1, 2, 3, 4, 5, 6, 0, 12, 13, 14, 15, 16, 17};

// ------------------------------------------------------------ one entry

void UserOneSignalType::Initialise() {
  parsed = false;
  portNumber = -1;
  bitPosition = -1;
}

void UserOneSignalType::Parse(int8_t value) {
  // Division goes toward zero, so -5 gives port 0 and bit -5. That is why both parts are tested
  // for a negative sign.
  portNumber = static_cast<int8_t>(value / 10);
  bitPosition = static_cast<int8_t>(value - 10 * portNumber);
  parsed = portNumber >= 0 && bitPosition >= 0;
}

int8_t UserOneSignalType::ToMixData() const { return Low8(portNumber * 10 + bitPosition); }

bool UserOneSignalType::GetData(int8_t& port, int8_t& bit) const {
  // Both outputs are written even when the answer is false, so callers must test the result before
  // using them.
  port = portNumber;
  bit = bitPosition;
  return parsed;
}

// ------------------------------------------------------------ the maps

bool StandardHalvarAnalogSignalClass::Pin(HalvarAnalogSignal signal, int8_t& portNumber, int8_t& bitPosition) const {
  return FromMix(STANDARD_HALVAR_ANALOG_PINS[static_cast<size_t>(signal)], portNumber, bitPosition);
}

bool StandardHalvarDigitalSignalClass::Pin(HalvarDigitalSignal signal, int8_t& portNumber, int8_t& bitPosition) const {
  return FromMix(STANDARD_HALVAR_DIGITAL_PINS[static_cast<size_t>(signal)], portNumber, bitPosition);
}

void UserHalvarAnalogSignalClass::AfterConstruction() {
  FParsed = false;
  for (UserOneSignalType& entry : FData) entry.Initialise();
}

void UserHalvarAnalogSignalClass::ReadFromIniFile(const std::string& textFile) {
  FParsed = false;
  if (!ReadableMap(textFile)) return;
  const TMemIniFile file(textFile);
  ReadEntries(file, ANALOG_KEYS, FData);
}

void UserHalvarAnalogSignalClass::WriteToIniFile(const std::string& textFile) const {
  TMemIniFile file(textFile);
  WriteEntries(file, ANALOG_KEYS, FData);
  // TMemIniFile works in memory; without UpdateFile nothing reaches the disk.
  file.UpdateFile();
}

bool UserHalvarAnalogSignalClass::Pin(HalvarAnalogSignal signal, int8_t& portNumber, int8_t& bitPosition) const {
  return FData[static_cast<size_t>(signal)].GetData(portNumber, bitPosition);
}

void UserHalvarDigitalSignalClass::AfterConstruction() {
  FParsed = false;
  FMaxNumber = 0;
  for (UserOneSignalType& entry : FData) entry.Initialise();
}

void UserHalvarDigitalSignalClass::ReadFromIniFile(const std::string& textFile) {
  FParsed = false;
  if (!ReadableMap(textFile)) return;
  const TMemIniFile file(textFile);
  // Only the low byte counts, so 256 reads as 0 and leaves the map unparsed, although the entries
  // are still read.
  FMaxNumber = static_cast<uint8_t>(file.ReadInteger(DIGITAL_SECTION, MAX_PORT_KEY, FMaxNumber) & 0xFF);
  FParsed = FMaxNumber != 0;
  ReadEntries(file, DIGITAL_KEYS, FData);
}

void UserHalvarDigitalSignalClass::WriteToIniFile(const std::string& textFile) const {
  TMemIniFile file(textFile);
  // Writes the raw field, not MaxPortNumber(), so a number given by SetMaxNumber is saved even
  // before any file was read.
  file.WriteInteger(DIGITAL_SECTION, MAX_PORT_KEY, FMaxNumber);
  WriteEntries(file, DIGITAL_KEYS, FData);
  file.UpdateFile();
}

bool UserHalvarDigitalSignalClass::Pin(HalvarDigitalSignal signal, int8_t& portNumber, int8_t& bitPosition) const {
  return FData[static_cast<size_t>(signal)].GetData(portNumber, bitPosition);
}
