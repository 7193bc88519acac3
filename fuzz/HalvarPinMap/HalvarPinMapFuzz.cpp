// Any bytes as the Halvar pin-map file: reading never fails, every wired
// pin has a port of 0 or more and a bit of 0 to 9, and a map written back
// reads back the same.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzTempFile.h"
#include "HalvarDSSignal.h"
#include "ZqPluginCore/ZqBase.h"

namespace {

const std::string& FileName() { return FuzzTempFileName("halvar-pin-map-fuzz"); }

using Digital = CustomHalvarDigitalSignalClass;
using Analog = CustomHalvarAnalogSignalClass;
constexpr bool (Digital::*DIGITAL_PINS[])(int8_t&, int8_t&) const = {
    &Digital::InputSeatbeltPin,      &Digital::InputReservingStopPin, &Digital::InputSetPin,
    &Digital::InputCancelPin,        &Digital::InputLeftPin,          &Digital::InputRightPin,
    &Digital::InputStopSWPin,        &Digital::OutputSeatbeltViewPin, &Digital::OutputSetPin,
    &Digital::OutputCancelPin,       &Digital::OutputLeftPin,         &Digital::OutputRightPin,
    &Digital::OutputMeterPowerPin,   &Digital::OutputMeterLightPin};
constexpr bool (Analog::*ANALOG_PINS[])(int8_t&, int8_t&) const = {
    &Analog::AnalogInputAcceleratorPin, &Analog::AnalogInputBrakePin,       &Analog::AnalogInputMainTorquePin,
    &Analog::AnalogInputSubTorquePin,   &Analog::AnalogOutputTachometerPin, &Analog::AnalogOutputSpeedmeterPin,
    &Analog::DigitalOutputStopPLPin,    &Analog::DigitalOutputIgnitionPin,  &Analog::DigitalOutputSeatbeltRollupPin,
    &Analog::DigitalOutputSeatbeltOpenPin};

// Each pin as port x 10 + bit, -1 when unwired; aborts on a pin out of shape.
template <class Map, class Pins>
std::vector<int> PinsOf(const Map& map, const Pins& pins) {
  std::vector<int> values;
  for (auto pin : pins) {
    int8_t port = 0, bit = 0;
    if (!(map.*pin)(port, bit)) {
      values.push_back(-1);
      continue;
    }
    if (port < 0 || bit < 0 || bit > 9) std::abort();
    values.push_back(port * 10 + bit);
  }
  return values;
}

void Write(const uint8_t* data, size_t size) {
  std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Write(data, size);
  UserHalvarDigitalSignalClass digital;
  UserHalvarAnalogSignalClass analog;
  digital.ReadFromIniFile(FileName());
  analog.ReadFromIniFile(FileName());
  if (analog.MaxPortNumber() != 1) std::abort();
  const std::vector<int> digitalPins = PinsOf(digital, DIGITAL_PINS);
  const std::vector<int> analogPins = PinsOf(analog, ANALOG_PINS);

  // Written into an empty file, both maps read back the same.
  Write(nullptr, 0);
  try {
    digital.WriteToIniFile(FileName());
    analog.WriteToIniFile(FileName());
  } catch (const EZqError&) {
    std::abort();  // numbers under fixed names always fit
  }
  UserHalvarDigitalSignalClass digitalBack;
  UserHalvarAnalogSignalClass analogBack;
  digitalBack.ReadFromIniFile(FileName());
  analogBack.ReadFromIniFile(FileName());
  if (digitalBack.MaxPortNumber() != digital.MaxPortNumber()) std::abort();
  if (PinsOf(digitalBack, DIGITAL_PINS) != digitalPins || PinsOf(analogBack, ANALOG_PINS) != analogPins)
    std::abort();
  return 0;
}
