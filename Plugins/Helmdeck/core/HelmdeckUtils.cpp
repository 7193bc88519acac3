/*
 * Works out the host program's folder and reads the serial ports from the registry's device map.
 * The folder is a mutex-guarded string with fallbacks that are tried at each call while it is
 * empty. The port functions keep no state and read the map again at each call.
 */
#include "HelmdeckUtils.h"

#include <filesystem>
#include <mutex>
#include <thread>

#include "Vcl/Strings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginCore/ZqServices.h"

namespace {
struct THostFolder {
  std::mutex lock;
  std::string folder;
};
// Built at the first call, so it exists even when another file's static initialiser asks for the
// folder.
THostFolder& HostFolder() {
  static THostFolder state;
  return state;
}
}  // namespace

void SetHostFolder(const std::string& folder) {
  std::lock_guard lock(HostFolder().lock);
  HostFolder().folder = folder;
}

std::string GetHostFolder() {
  {
    // The lock ends with this block, so the host is asked without holding it.
    std::lock_guard lock(HostFolder().lock);
    if (!HostFolder().folder.empty()) return HostFolder().folder;
  }
  if (theApplicationServices) return theApplicationServices->GetHostFolder();
  // With an error_code the read does not throw; when it fails, the current directory is used.
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path().string() : exe.parent_path().string();
}

std::string HostFolderFile(const std::string& fileName) {
  return (std::filesystem::path(GetHostFolder()) / fileName).string();
}

std::unique_ptr<TStringList> GetAvailableCOMPorts() {
  // Each level must be there, as when the keys are opened one by one.
  for (const char* path : {"HARDWARE", "HARDWARE\\DEVICEMAP", SERIAL_DEVICE_MAP_KEY})
    if (!TZqRegistryKey(path).Exists()) return nullptr;
  TZqRegistryKey key(SERIAL_DEVICE_MAP_KEY);
  // A map without values gives an empty list, not null, so GetLastAvailableCOMPort tests for both.
  auto ports = std::make_unique<TStringList>();
  for (const std::string& name : key.GetValueNames()) ports->Add(key.ReadString(name, ""));
  ports->Sort();  // the list compares without case
  return ports;
}

bool IsAValidCOMPort(const std::string& port) {
  std::unique_ptr<TStringList> ports = GetAvailableCOMPorts();
  if (!ports) return false;
  for (int i = 0; i < ports->GetCount(); ++i)
    if (ports->Get(i) == port) return true;
  return false;
}

std::string GetLastAvailableCOMPort() {
  std::unique_ptr<TStringList> ports = GetAvailableCOMPorts();
  if (!ports || ports->GetCount() == 0) return {};
  // With COM1, COM2 and COM10 the text order is COM1, COM10, COM2, and the result is COM2.
  return ports->Get(ports->GetCount() - 1);
}

std::string GetCOMPortDevice(const std::string& port) {
  if (port.empty() || !TZqRegistryKey(SERIAL_DEVICE_MAP_KEY).Exists()) return {};
  TZqRegistryKey key(SERIAL_DEVICE_MAP_KEY);
  for (const std::string& name : key.GetValueNames())
    if (key.ReadString(name, "") == port) return name;
  return {};
}

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
