// The Halvar cockpit's pin maps: the standard wiring, and the user maps
// read from and written to "HalvarDS_IO.ini".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "HalvarDSSignal.h"
#include "TestHost.h"

namespace {

// A pin as the tests compare it: whether it is assigned, and its port and bit.
struct TPin {
  bool assigned;
  int port, bit;
  bool operator==(const TPin&) const = default;
};
// Lets a failed comparison print a pin as port.bit, such as 1.2, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TPin& p) {
  return out << (p.assigned ? "" : "unassigned ") << p.port << "." << p.bit;
}

// Calls one of the map's pin accessors through a member pointer. An unassigned pin always comes
// back as port 0, bit 0, so a comparison does not depend on what the accessor left in its two
// outputs.
template <class Map, class Accessor>
TPin PinOf(const Map& map, Accessor accessor) {
  int8_t port = 0, bit = 0;
  const bool assigned = (map.*accessor)(port, bit);
  return assigned ? TPin{true, port, bit} : TPin{false, 0, 0};
}

class HalvarSignalMapTest : public ::testing::Test {
 protected:
  // Must stay declared before file, whose initialiser asks this folder for the path.
  TZqTempFolder folder;
  std::string file = folder.File(HALVARDS_IO_INI);

  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before a map reads it.
  void Write(const std::string& text) const { std::ofstream(file) << text; }
};

using Digital = CustomHalvarDigitalSignalClass;
using Analog = CustomHalvarAnalogSignalClass;

TEST_F(HalvarSignalMapTest, TheStandardMapsHoldTheRigsWiring) {
  const StandardHalvarDigitalSignalClass digital;
  EXPECT_EQ(digital.MaxPortNumber(), 2);
  EXPECT_EQ(PinOf(digital, &Digital::InputSeatbeltPin), (TPin{true, 0, 0}));
  EXPECT_EQ(PinOf(digital, &Digital::InputSetPin), (TPin{true, 0, 2}));
  EXPECT_EQ(PinOf(digital, &Digital::InputStopSWPin), (TPin{true, 0, 6}));
  EXPECT_EQ(PinOf(digital, &Digital::OutputSeatbeltViewPin), (TPin{true, 0, 0}));
  EXPECT_EQ(PinOf(digital, &Digital::OutputSetPin), (TPin{true, 1, 2}));
  EXPECT_EQ(PinOf(digital, &Digital::OutputMeterLightPin), (TPin{true, 1, 7}));
  const StandardHalvarAnalogSignalClass analog;
  EXPECT_EQ(PinOf(analog, &Analog::AnalogInputBrakePin), (TPin{true, 0, 1}));
  EXPECT_EQ(PinOf(analog, &Analog::AnalogOutputTachometerPin), (TPin{true, 0, 0}));
  EXPECT_EQ(PinOf(analog, &Analog::DigitalOutputSeatbeltOpenPin), (TPin{true, 0, 3}));
}

// A value holds the port in its tens and the bit in its units: 17 is port 1, bit 7, and 5 is port
// 0, bit 5. It is kept in a signed byte, so 130 becomes 130 - 256 = -126. Negative, missing and
// non-numeric values all leave the pin unassigned. The InputSetPin and OutputSetPin accessors read
// the keys InputStartPin and OutputStartPin.
TEST_F(HalvarSignalMapTest, ValuesSplitIntoPortAndBitWithWrapAndSign) {
  Write("[Digital]\nMaxPortNumber=2\n[DigitalInput]\nInputStartPin=5\nInputCancelPin=-3\nInputLeftPin=17\n"
        "[DigitalOutput]\nOutputMeterLightPin=130\nOutputStartPin=12\nOutputLeftPin=x\n");
  UserHalvarDigitalSignalClass map;
  map.ReadFromIniFile(file);
  EXPECT_EQ(map.MaxPortNumber(), 2);
  EXPECT_EQ(PinOf(map, &Digital::InputSetPin), (TPin{true, 0, 5}));
  EXPECT_EQ(PinOf(map, &Digital::InputCancelPin), (TPin{false, 0, 0}));
  EXPECT_EQ(PinOf(map, &Digital::InputLeftPin), (TPin{true, 1, 7}));
  EXPECT_EQ(PinOf(map, &Digital::OutputMeterLightPin), (TPin{false, 0, 0}));  // 130 wraps to -126
  EXPECT_EQ(PinOf(map, &Digital::OutputSetPin), (TPin{true, 1, 2}));
  EXPECT_EQ(PinOf(map, &Digital::OutputLeftPin), (TPin{false, 0, 0}));  // not a number
  EXPECT_EQ(PinOf(map, &Digital::InputSeatbeltPin), (TPin{false, 0, 0}));  // missing
}

TEST_F(HalvarSignalMapTest, OnlyMaxPortNumberGivesPortsWithEveryPinUnassigned) {
  Write("[Digital]\nMaxPortNumber=2\n");
  UserHalvarDigitalSignalClass map;
  map.ReadFromIniFile(file);
  EXPECT_EQ(map.MaxPortNumber(), 2);
  // The pointers all have one type, so inputs and outputs can be checked in the same loop.
  for (auto accessor : {&Digital::InputSeatbeltPin, &Digital::InputSetPin, &Digital::InputStopSWPin,
                        &Digital::OutputSetPin, &Digital::OutputMeterPowerPin, &Digital::OutputMeterLightPin})
    EXPECT_FALSE(PinOf(map, accessor).assigned);
}

TEST_F(HalvarSignalMapTest, NoPortsWithoutANonZeroMaxPortNumber) {
  // The first text has a pin but no port count. In the second, 256 wraps to 0 in a byte, which is
  // the same as having no ports.
  for (const char* text : {"[DigitalInput]\nInputStartPin=2\n", "[Digital]\nMaxPortNumber=256\n"}) {
    Write(text);
    UserHalvarDigitalSignalClass map;
    map.ReadFromIniFile(file);
    EXPECT_EQ(map.MaxPortNumber(), 0) << text;
  }
}

TEST_F(HalvarSignalMapTest, TheAnalogMapHasOnePortWhateverTheFileSays) {
  // The digital section's port count stands in the same file on purpose: the analog map must still
  // report one port.
  Write("[Digital]\nMaxPortNumber=5\n[AnalogAnalogInput]\nAnalogInputAcceleratorPin=3\n"
        "[AnalogDigitalOutputSection]\nDigitalOutputIgnitionPin=-1\n");
  UserHalvarAnalogSignalClass map;
  map.ReadFromIniFile(file);
  EXPECT_EQ(map.MaxPortNumber(), 1);
  EXPECT_EQ(PinOf(map, &Analog::AnalogInputAcceleratorPin), (TPin{true, 0, 3}));
  EXPECT_FALSE(PinOf(map, &Analog::DigitalOutputIgnitionPin).assigned);
  EXPECT_FALSE(PinOf(map, &Analog::AnalogInputBrakePin).assigned);
}

TEST_F(HalvarSignalMapTest, AMissingFileFailsTheAssertion) {
  UserHalvarDigitalSignalClass map;
  try {
    map.ReadFromIniFile(folder.File("none.ini"));
    // Reached only if the read did not throw; it records the failure and leaves the test.
    FAIL() << "a missing file was read";
  } catch (const EZqAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("This file does not exist."), std::string::npos);
  }
  // The failed read leaves the map without ports.
  EXPECT_EQ(map.MaxPortNumber(), 0);
}

TEST_F(HalvarSignalMapTest, AWrittenMapReadsBackTheSameAlsoWithConfigparser) {
  // The file starts with a comment and a foreign section, so that writing the maps has something
  // to preserve.
  Write("; kept\n[Other]\nkey=1\n");
  UserHalvarDigitalSignalClass map;
  map.SetMaxNumber(2);
  map.SetEntry(hdInSet, 5);
  map.SetEntry(hdOutMeterPower, 16);
  map.WriteToIniFile(file);
  UserHalvarAnalogSignalClass analog;
  // Written second into the same file, it must keep the digital sections already there, which the
  // reads below check.
  analog.WriteToIniFile(file);

  UserHalvarDigitalSignalClass back;
  back.ReadFromIniFile(file);
  EXPECT_EQ(back.MaxPortNumber(), 2);
  EXPECT_EQ(PinOf(back, &Digital::InputSetPin), (TPin{true, 0, 5}));
  EXPECT_EQ(PinOf(back, &Digital::OutputMeterPowerPin), (TPin{true, 1, 6}));
  EXPECT_FALSE(PinOf(back, &Digital::InputSeatbeltPin).assigned);

  // Another reader of ini files sees the same numbers; the file's other
  // content stays.
  const std::string script = folder.File("read.py");
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser()\n"
                           "c.read(sys.argv[1])\n"
                           "print(c['Digital']['MaxPortNumber'], c['DigitalInput']['InputStartPin'],\n"
                           "      c['DigitalOutput']['OutputMeterPowerPin'], c['DigitalInput']['InputSeatbeltPin'],\n"
                           "      c['AnalogAnalogOutput']['AnalogOutputTachometerPin'], c['Other']['key'])\n";
  // Error output is folded into the pipe, so a missing python3 or a script error shows up in the
  // compared text.
  const std::string command = "python3 " + script + " " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  // The read goes on until the script ends or 255 bytes have come. Only the n bytes received are
  // compared.
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  // A pin that was never set is written as -11, which is negative and so reads back as unassigned.
  EXPECT_EQ(std::string(buffer, n), "2 5 16 -11 -11 1\n");
}

}  // namespace
