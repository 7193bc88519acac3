// What the Nerevo rig tests share: the stand-ins of the box libraries and
// of the wheels with their control interfaces, a test clock for the I/O
// thread, and the machine's serial ports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "DeviceTestSupport.h"
#include "HelmdeckUtils.h"
#include "ZqPluginControls/Environment.h"

struct TSerialDataControl {
  TStandIn lib{"SerialData"};
  void (*Reset)() = lib.Get<void()>("SerialSim_Reset");
  void (*SetBoxPort)(const char*) = lib.Get<void(const char*)>("SerialSim_SetBoxPort");
  void (*SetInput)(char, uint8_t, uint16_t) = lib.Get<void(char, uint8_t, uint16_t)>("SerialSim_SetInput");
  // Fills three parallel arrays and returns a count. The last argument is the room in each array.
  int32_t (*WritesInto)(char*, uint8_t*, uint16_t*, int32_t) =
      lib.Get<int32_t(char*, uint8_t*, uint16_t*, int32_t)>("SerialSim_Writes");
  int32_t (*OpensInto)(char*, int32_t) = lib.Get<int32_t(char*, int32_t)>("SerialSim_Opens");
  TSerialDataControl() { Reset(); }
  ~TSerialDataControl() { Reset(); }
  // "A5=220" for each write, in order.
  std::vector<std::string> Writes() const {
    char kinds[512];
    uint8_t channels[512];
    uint16_t values[512];
    // Keeps the loop inside the arrays whatever count is returned. Writes past the first 512 are
    // not reported.
    int32_t n = std::min(WritesInto(kinds, channels, values, 512), 512);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i)
      out.push_back(std::string(1, kinds[i]) + std::to_string(channels[i]) + "=" + std::to_string(values[i]));
    return out;
  }
  std::string Opens() const {
    char text[512];
    OpensInto(text, sizeof text);
    return text;
  }
};

// Built like TSerialDataControl: lib comes first, and the state in the library is cleared before
// and after use.
struct TGsifControl {
  TStandIn lib{"GSIF_DLL"};
  void (*Reset)() = lib.Get<void()>("GSIFSim_Reset");
  void (*SetWord)(int32_t, uint32_t) = lib.Get<void(int32_t, uint32_t)>("GSIFSim_SetWord");
  void (*SetHandshakeFails)(int32_t) = lib.Get<void(int32_t)>("GSIFSim_SetHandshakeFails");
  int32_t (*Handshakes)() = lib.Get<int32_t()>("GSIFSim_Handshakes");
  int32_t (*WritesInto)(int32_t*, uint32_t*, int32_t) = lib.Get<int32_t(int32_t*, uint32_t*, int32_t)>("GSIFSim_Writes");
  TGsifControl() { Reset(); }
  ~TGsifControl() { Reset(); }
  // (code, value) of each write, in order.
  std::vector<std::pair<int32_t, uint32_t>> Writes() const {
    int32_t codes[512];
    uint32_t values[512];
    // The same bound as above: no more than 512 pairs are read from the arrays.
    int32_t n = std::min(WritesInto(codes, values, 512), 512);
    std::vector<std::pair<int32_t, uint32_t>> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(codes[i], values[i]);
    return out;
  }
};

struct TUsb1608Control {
  TStandIn lib{"USB1608Dev"};
  void (*Reset)() = lib.Get<void()>("USBSim_Reset");
  void (*SetFailingOpens)(int32_t) = lib.Get<void(int32_t)>("USBSim_SetFailingOpens");
  void (*SetChannel)(uint32_t, float) = lib.Get<void(uint32_t, float)>("USBSim_SetChannel");
  void (*SetDigital)(int16_t) = lib.Get<void(int16_t)>("USBSim_SetDigital");
  void (*SetReadsFail)(int32_t) = lib.Get<void(int32_t)>("USBSim_SetReadsFail");
  int32_t (*Opens)() = lib.Get<int32_t()>("USBSim_Opens");
  TUsb1608Control() { Reset(); }
  ~TUsb1608Control() { Reset(); }
};

// Lets a test set the angle the wheel reports and read back the torque it was last given.
struct TAswsWheelControl {
  TStandIn lib{"NEREVO_ASWS"};
  void (*Reset)() = lib.Get<void()>("ASWSSim_Reset");
  void (*SetAngle)(float) = lib.Get<void(float)>("ASWSSim_SetAngle");
  float (*LastTorqueValue)() = lib.Get<float()>("ASWSSim_LastTorqueValue");
  int32_t (*DirectTorque)() = lib.Get<int32_t()>("ASWSSim_DirectTorque");
  TAswsWheelControl() { Reset(); }
  ~TAswsWheelControl() { Reset(); }
};

// The start result set here decides how starting the wheel turns out, until the next Reset.
struct TTrwWheelControl {
  TStandIn lib{"TRW_DLL"};
  void (*Reset)() = lib.Get<void()>("TRWSim_Reset");
  void (*SetStartResult)(int32_t) = lib.Get<void(int32_t)>("TRWSim_SetStartResult");
  TTrwWheelControl() { Reset(); }
  ~TTrwWheelControl() { Reset(); }
};

// Reset needs a port name here. Both ends use COM1, so a test that picks another port does not
// leave it behind.
struct TClusterControl {
  TStandIn lib{"Cluster_Serial"};
  void (*Reset)(const char*) = lib.Get<void(const char*)>("ClusterSim_Reset");
  int32_t (*CallCount)() = lib.Get<int32_t()>("ClusterSim_CallCount");
  int32_t (*Call)(int32_t, char*, int32_t) = lib.Get<int32_t(int32_t, char*, int32_t)>("ClusterSim_Call");
  TClusterControl() { Reset("COM1"); }
  ~TClusterControl() { Reset("COM1"); }
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    char text[128];
    // There is no count to ask for first: the loop asks for call 0, 1, 2 and so on until Call
    // answers 0. Each text is copied out before the buffer is used again.
    for (int32_t i = 0; Call(i, text, sizeof text); ++i) out.push_back(text);
    return out;
  }
};

// The serial device map of the machine holds these ports.
inline void RegisterComPorts(const std::vector<std::string>& ports) {
  TZqRegistryKey map(SERIAL_DEVICE_MAP_KEY);
  int i = 0;
  // The value name is numbered by position and the port is its data: {"COM4"} gives
  // \Device\Serial0 = COM4.
  for (const std::string& port : ports) map.WriteString("\\Device\\Serial" + std::to_string(i++), port);
}
