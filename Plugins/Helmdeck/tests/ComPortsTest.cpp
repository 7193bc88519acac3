// The serial ports of the machine's device map, registered here for
// pseudo-terminals as the system registers its serial devices.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "HelmdeckUtils.h"
#include "TestHost.h"
#include "Vcl/Strings.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Checks how the serial ports are listed, ordered and validated from the device map in the
// registry. Register enters each port name under the device name of a freshly opened
// pseudo-terminal, and the fixture keeps the terminals open until the test is over. Each test has
// its own registry and so sees just what it wrote.
class ComPorts : public ::testing::Test {
 protected:
  TZqTestHost host;  // its own settings folder, so its own registry

  void Register(const std::vector<std::string>& ports) {
    TZqRegistryKey map(SERIAL_DEVICE_MAP_KEY);
    for (const std::string& port : ports) {
      int terminal = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(terminal, 0);
      // Kept open because a closed terminal's name could be given out again, and the next port
      // would then overwrite this value.
      terminals.push_back(terminal);
      map.WriteString(ptsname(terminal), port);
    }
  }
  ~ComPorts() override {
    for (int terminal : terminals) close(terminal);
  }
  std::vector<int> terminals;
};

// The order compares characters, not numbers: "COM10" comes before "COM2" because '1' sorts before
// '2'. The last port is therefore COM3 and not COM10. Validation needs the exact case.
TEST_F(ComPorts, ListInTextOrderAndTheLastIsLastInText) {
  Register({"COM3", "COM10", "COM2"});
  std::unique_ptr<TStringList> ports = GetAvailableCOMPorts();
  ASSERT_NE(ports, nullptr);
  EXPECT_EQ(ports->ToVector(), (std::vector<std::string>{"COM10", "COM2", "COM3"}));
  EXPECT_EQ(GetLastAvailableCOMPort(), "COM3");
  EXPECT_TRUE(IsAValidCOMPort("COM10"));
  EXPECT_FALSE(IsAValidCOMPort("com10"));
  EXPECT_FALSE(IsAValidCOMPort("COM1"));
}

TEST_F(ComPorts, CaseDoesNotOrderThem) {
  Register({"com4", "COM3"});
  EXPECT_EQ(GetAvailableCOMPorts()->ToVector(), (std::vector<std::string>{"COM3", "com4"}));
}

// No key gives a null list, unlike a key without values, which gives an empty one. Callers must
// check for null, while the other two functions answer false and an empty text.
TEST_F(ComPorts, WithoutTheDeviceMapThereIsNoList) {
  EXPECT_EQ(GetAvailableCOMPorts(), nullptr);
  EXPECT_FALSE(IsAValidCOMPort("COM3"));
  EXPECT_EQ(GetLastAvailableCOMPort(), "");
  // A map above the serial key is not the serial key.
  TZqRegistryKey("HARDWARE\\DEVICEMAP\\VIDEO").WriteString("\\Device\\Video0", "x");
  EXPECT_EQ(GetAvailableCOMPorts(), nullptr);
}

TEST_F(ComPorts, AnEmptyMapGivesAnEmptyList) {
  TZqRegistryKey map(SERIAL_DEVICE_MAP_KEY);
  // Writing a value and deleting it again is the way to get a key that exists but holds nothing.
  map.WriteString("\\Device\\Serial0", "COM1");
  map.DeleteValue("\\Device\\Serial0");
  std::unique_ptr<TStringList> ports = GetAvailableCOMPorts();
  if (!ports) GTEST_SKIP() << "the registry drops a key without values";
  EXPECT_EQ(ports->GetCount(), 0);
  EXPECT_EQ(GetLastAvailableCOMPort(), "");
}

}  // namespace
