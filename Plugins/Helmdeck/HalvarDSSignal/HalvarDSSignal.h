// Where each Halvar cockpit signal is wired on the two CONTEC boards: a
// port and a bit (or channel) per signal. The standard maps hold the
// wiring of the rig as built; the user maps read "HalvarDS_IO.ini" in the
// host folder, where a pin is written as port x 10 + bit and a negative
// value leaves the signal unwired.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A bare file name without its folder; the read and write methods take the path they are given.
inline constexpr const char* HALVARDS_IO_INI = "HalvarDS_IO.ini";

// One pin in split form. A new entry is unwired, with both parts at -1. The two parts are kept
// even when parsed is false, so that ToMixData can hand back the value that was parsed: -5 is held
// as 0 and -5 and returns as -5.
struct UserOneSignalType {
  bool parsed = false;
  int8_t portNumber = -1;
  int8_t bitPosition = -1;

  void Initialise();
  // port = value / 10 (toward zero), bit = value - 10 x port.
  void Parse(int8_t value);
  // port x 10 + bit, kept to 8 bits (an initialised entry gives -11).
  int8_t ToMixData() const;
  // The result says only that neither part is negative. There is no upper limit here: 18 gives
  // port 1 and bit 8, so a check against the real ports is up to the user of the pin.
  bool GetData(int8_t& port, int8_t& bit) const;
};

// The interface the analog board class holds its map by. Each accessor fills the two references
// and returns whether the signal is wired; on false the references hold no usable pin.
class CustomHalvarAnalogSignalClass {
 public:
  virtual ~CustomHalvarAnalogSignalClass() = default;
  // Not virtual, unlike the digital counterpart: every analog map answers 1, whatever its entries
  // say.
  uint8_t MaxPortNumber() const { return 1; }
  virtual bool AnalogInputAcceleratorPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool AnalogInputBrakePin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool AnalogInputMainTorquePin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool AnalogInputSubTorquePin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool AnalogOutputTachometerPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool AnalogOutputSpeedmeterPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool DigitalOutputStopPLPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool DigitalOutputIgnitionPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool DigitalOutputSeatbeltRollupPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool DigitalOutputSeatbeltOpenPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
};

// The digital counterpart, with the same contract for its accessors. Here the port number varies
// with the map, so each map supplies it.
class CustomHalvarDigitalSignalClass {
 public:
  virtual ~CustomHalvarDigitalSignalClass() = default;
  virtual uint8_t MaxPortNumber() const = 0;
  virtual bool InputSeatbeltPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool InputReservingStopPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool InputSetPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool InputCancelPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool InputLeftPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool InputRightPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool InputStopSWPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputSeatbeltViewPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputSetPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputCancelPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputLeftPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputRightPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputMeterPowerPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
  virtual bool OutputMeterLightPin(int8_t& portNumber, int8_t& bitPosition) const = 0;
};

// The entries of the two files, in the order of their keys.
enum HalvarAnalogSignal : int {
  // The order is a contract: each value indexes the key table, the standard pins and the map's
  // entries alike. A new signal must go into all of them at the same place, before the last name,
  // which is the count (10) and sizes the arrays.
  haAccelerator, haBrake, haMainTorque, haSubTorque, haTachometer, haSpeedmeter, haStopPL, haIgnition,
  haSeatbeltRollup, haSeatbeltOpen, HALVAR_ANALOG_SIGNALS
};
// The same contract for the digital board: seven inputs at 0 to 6, seven outputs at 7 to 13, and
// the count of 14 last.
enum HalvarDigitalSignal : int {
  hdInSeatbelt, hdInReservingStop, hdInSet, hdInCancel, hdInLeft, hdInRight, hdInStopSW, hdOutSeatbeltView,
  hdOutSet, hdOutCancel, hdOutLeft, hdOutRight, hdOutMeterPower, hdOutMeterLight, HALVAR_DIGITAL_SIGNALS
};
using AnalogIniFileType = std::array<UserOneSignalType, HALVAR_ANALOG_SIGNALS>;
using DigitalIniFileType = std::array<UserOneSignalType, HALVAR_DIGITAL_SIGNALS>;

// The standard wiring as the files write it, per entry.
extern const std::array<int8_t, HALVAR_ANALOG_SIGNALS> STANDARD_HALVAR_ANALOG_PINS;
// A const at namespace scope is private to its source file by default; this extern declaration is
// what lets others link to the definition.
extern const std::array<int8_t, HALVAR_DIGITAL_SIGNALS> STANDARD_HALVAR_DIGITAL_PINS;

// A map whose accessors answer from one lookup by entry.
class EntryHalvarAnalogSignalClass : public CustomHalvarAnalogSignalClass {
 public:
  // Each accessor differs only in its enumerator. A wrong one would compile and silently answer
  // with another signal's pin.
  bool AnalogInputAcceleratorPin(int8_t& p, int8_t& b) const override { return Pin(haAccelerator, p, b); }
  bool AnalogInputBrakePin(int8_t& p, int8_t& b) const override { return Pin(haBrake, p, b); }
  bool AnalogInputMainTorquePin(int8_t& p, int8_t& b) const override { return Pin(haMainTorque, p, b); }
  bool AnalogInputSubTorquePin(int8_t& p, int8_t& b) const override { return Pin(haSubTorque, p, b); }
  bool AnalogOutputTachometerPin(int8_t& p, int8_t& b) const override { return Pin(haTachometer, p, b); }
  bool AnalogOutputSpeedmeterPin(int8_t& p, int8_t& b) const override { return Pin(haSpeedmeter, p, b); }
  bool DigitalOutputStopPLPin(int8_t& p, int8_t& b) const override { return Pin(haStopPL, p, b); }
  bool DigitalOutputIgnitionPin(int8_t& p, int8_t& b) const override { return Pin(haIgnition, p, b); }
  bool DigitalOutputSeatbeltRollupPin(int8_t& p, int8_t& b) const override { return Pin(haSeatbeltRollup, p, b); }
  bool DigitalOutputSeatbeltOpenPin(int8_t& p, int8_t& b) const override { return Pin(haSeatbeltOpen, p, b); }

 protected:
  // The one method a concrete analog map must supply. It is protected, so outside callers go
  // through the named accessors.
  virtual bool Pin(HalvarAnalogSignal signal, int8_t& portNumber, int8_t& bitPosition) const = 0;
};

// Holds no data of its own: each call splits the number from the constant table again, and every
// standard pin is wired.
class StandardHalvarAnalogSignalClass : public EntryHalvarAnalogSignalClass {
 protected:
  bool Pin(HalvarAnalogSignal signal, int8_t& portNumber, int8_t& bitPosition) const override;
};

// Holds its own entries, which start unwired, so each accessor returns false until a file supplies
// a pin that is not negative.
class UserHalvarAnalogSignalClass : public EntryHalvarAnalogSignalClass {
 public:
  // Nothing calls AfterConstruction automatically in C++, so the constructor does. It can also be
  // called later to reset the map to unwired.
  UserHalvarAnalogSignalClass() { AfterConstruction(); }
  void AfterConstruction();
  // Fails its assertion when the file is missing.
  void ReadFromIniFile(const std::string& textFile);
  // Unwired entries are written too, as negative numbers, and come back unwired when read.
  void WriteToIniFile(const std::string& textFile) const;
  bool Parsed() const { return FParsed; }

 protected:
  bool Pin(HalvarAnalogSignal signal, int8_t& portNumber, int8_t& bitPosition) const override;

 private:
  bool FParsed = false;
  AnalogIniFileType FData;
};

// Maps the fourteen digital accessors onto one Pin lookup, as the analog class above does.
class EntryHalvarDigitalSignalClass : public CustomHalvarDigitalSignalClass {
 public:
  bool InputSeatbeltPin(int8_t& p, int8_t& b) const override { return Pin(hdInSeatbelt, p, b); }
  bool InputReservingStopPin(int8_t& p, int8_t& b) const override { return Pin(hdInReservingStop, p, b); }
  bool InputSetPin(int8_t& p, int8_t& b) const override { return Pin(hdInSet, p, b); }
  bool InputCancelPin(int8_t& p, int8_t& b) const override { return Pin(hdInCancel, p, b); }
  bool InputLeftPin(int8_t& p, int8_t& b) const override { return Pin(hdInLeft, p, b); }
  bool InputRightPin(int8_t& p, int8_t& b) const override { return Pin(hdInRight, p, b); }
  bool InputStopSWPin(int8_t& p, int8_t& b) const override { return Pin(hdInStopSW, p, b); }
  bool OutputSeatbeltViewPin(int8_t& p, int8_t& b) const override { return Pin(hdOutSeatbeltView, p, b); }
  bool OutputSetPin(int8_t& p, int8_t& b) const override { return Pin(hdOutSet, p, b); }
  bool OutputCancelPin(int8_t& p, int8_t& b) const override { return Pin(hdOutCancel, p, b); }
  bool OutputLeftPin(int8_t& p, int8_t& b) const override { return Pin(hdOutLeft, p, b); }
  bool OutputRightPin(int8_t& p, int8_t& b) const override { return Pin(hdOutRight, p, b); }
  bool OutputMeterPowerPin(int8_t& p, int8_t& b) const override { return Pin(hdOutMeterPower, p, b); }
  bool OutputMeterLightPin(int8_t& p, int8_t& b) const override { return Pin(hdOutMeterLight, p, b); }

 protected:
  virtual bool Pin(HalvarDigitalSignal signal, int8_t& portNumber, int8_t& bitPosition) const = 0;
};

class StandardHalvarDigitalSignalClass : public EntryHalvarDigitalSignalClass {
 public:
  // The standard pins lie on ports 0 and 1, the highest being 17, so this is a count of ports and
  // not the highest port.
  uint8_t MaxPortNumber() const override { return 2; }

 protected:
  bool Pin(HalvarDigitalSignal signal, int8_t& portNumber, int8_t& bitPosition) const override;
};

// Keeps the port count apart from the pins: Pin answers from the entries alone, while
// MaxPortNumber() also needs a file read with a non-zero count. A map filled only through the
// setters therefore has pins but reports 0 ports.
class UserHalvarDigitalSignalClass : public EntryHalvarDigitalSignalClass {
 public:
  UserHalvarDigitalSignalClass() { AfterConstruction(); }
  void AfterConstruction();
  // 0 until a file with a non-zero "MaxPortNumber" was read.
  uint8_t MaxPortNumber() const override { return FParsed ? FMaxNumber : 0; }
  // Throws like the analog map when the file is missing; FParsed is cleared first, so
  // MaxPortNumber() then answers 0 while the earlier entries stay.
  void ReadFromIniFile(const std::string& textFile);
  void WriteToIniFile(const std::string& textFile) const;
  // Does not mark the map as parsed. The value goes into the next written file and is the default
  // when a file lacks the key: after SetMaxNumber(2), reading such a file gives 2 ports.
  void SetMaxNumber(uint8_t value) { FMaxNumber = value; }
  // Takes the joined form, so 13 means port 1, bit 3, and a negative value unwires the signal. The
  // signal is not range-checked; the count name must not be passed.
  void SetEntry(HalvarDigitalSignal signal, int8_t value) { FData[static_cast<size_t>(signal)].Parse(value); }

 protected:
  bool Pin(HalvarDigitalSignal signal, int8_t& portNumber, int8_t& bitPosition) const override;

 private:
  bool FParsed = false;
  uint8_t FMaxNumber = 0;
  DigitalIniFileType FData;
};
