// What the Halvar serial tests share: a host with its own settings, the
// simulated steering unit and platform registered in the device map as
// "COM6" and "COM7", a scripted dialog responder, and bounded waits on a
// port's input.
#pragma once

#include <poll.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "HalvarUnitSim.h"
#include "HelmdeckUtils.h"
#include "RS232CControl.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "WinMM/MMSystem.h"
#include "ZqPluginControls/Environment.h"

class HalvarRigTest : public ::testing::Test {
 protected:
  TZqTestHost host;  // its own settings and registry
  THalvarUnitSim steeringUnit;
  THalvarUnitSim platformUnit;
  TScriptedDialogResponder dialogs;
  TDialogResponderScope dialogScope{&dialogs};

  void SetUp() override {
    Register("COM6", steeringUnit);
    Register("COM7", platformUnit);
    WinMMClearRecordedBeeps();
  }
  void TearDown() override {
    RS232CControlClass::FinalizeRS232CObjectList();
    EXPECT_EQ(dialogs.GetPendingCount(), 0) << "dialogs expected but not shown";
    EXPECT_TRUE(dialogs.GetUnexpected().empty()) << dialogs.GetUnexpected().front();
  }
  static void Register(const std::string& port, const THalvarUnitSim& unit) {
    TZqRegistryKey(SERIAL_DEVICE_MAP_KEY).WriteString(unit.DevicePath(), port);
  }
  static void Unregister(const THalvarUnitSim& unit) {
    TZqRegistryKey(SERIAL_DEVICE_MAP_KEY).DeleteValue(unit.DevicePath());
  }
  // Waits (at most timeoutMs) until the port has input waiting.
  static bool WaitForInput(int handle, int timeoutMs = 2000) {
    pollfd wait{handle, POLLIN, 0};
    return poll(&wait, 1, timeoutMs) > 0 && (wait.revents & POLLIN);
  }
  static bool WaitForInput(const std::string& portName, int timeoutMs = 2000) {
    std::shared_ptr<Trs232c> port;
    return RS232CControlClass::GetRS232C(portName, port) && WaitForInput(port->getcommhandle(), timeoutMs);
  }
  // The line settings as `stty` reports them on the unit's device.
  static std::string Stty(const THalvarUnitSim& unit);
};

// The texts of the commands in `texts` with repeats of `repeated` folded
// into one (the polls of "DM", the steps of "G").
std::vector<std::string> FoldRepeats(const std::vector<std::string>& texts, const std::string& repeated);
