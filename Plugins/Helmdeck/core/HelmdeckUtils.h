// The Nerevo data-acquisition box kinds, the host program's folder and the
// serial ports the machine has.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class TStringList;

// The performance counter: steady-clock ticks, PerformanceFrequency() of
// them a second.
inline int64_t PerformanceCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
constexpr int64_t PerformanceFrequency() {
  using period = std::chrono::steady_clock::period;
  return period::den / period::num;
}
// The device code's plain sleep (the worker threads sleep through TZqThread).
void SleepMs(int milliseconds);

enum KivraType : int { _Kivra_Vessa_Auto = 0, _Kivra_Vessa_Manual, _Kivra_Pryn_ASWS, _Kivra_Pryn_TRW };

// The folder of the host program, where its device settings files lie.
// Until it is set: the host's, or without a host the folder of the running
// executable.
void SetHostFolder(const std::string& folder);
std::string GetHostFolder();
// A file of that name in the host folder.
std::string HostFolderFile(const std::string& fileName);

// The key of the machine's serial device map: each value's name is a device
// path, its data the port name ("COM7").
inline constexpr const char* SERIAL_DEVICE_MAP_KEY = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The port names of the device map sorted as text without regard to case
// (COM10 before COM2); none when the map is missing.
std::unique_ptr<TStringList> GetAvailableCOMPorts();
// The list has exactly that name (case-sensitive).
bool IsAValidCOMPort(const std::string& port);
// The last name of the sorted list; empty without ports.
std::string GetLastAvailableCOMPort();
// The device path the map gives for that port name (case-sensitive); empty
// when the map has no such port.
std::string GetCOMPortDevice(const std::string& port);
