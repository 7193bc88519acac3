#include "DeviceTestSupport.h"

#include <dlfcn.h>

#include <stdexcept>

#include "HelmdeckMessageBoxes.h"

namespace {
// Every test starts on the built stand-ins, the device code's messages
// shown as the loaded plug-in shows them.
const bool g_deviceFolderSet = [] {
  SetDeviceFolder(TV_DEVICE_DIR);
  SetHelmdeckMessageProc(&HelmdeckMessageBoxes);
  return true;
}();
}  // namespace

TStandIn::TStandIn(const std::string& baseName)
    : p_handle(dlopen((std::string(TV_DEVICE_DIR) + "/" + baseName + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!p_handle) throw std::runtime_error("stand-in " + baseName + " did not load: " + dlerror());
}

TStandIn::~TStandIn() { dlclose(p_handle); }

void* TStandIn::Symbol(const std::string& name) const {
  void* symbol = dlsym(p_handle, name.c_str());
  if (!symbol) throw std::runtime_error("stand-in has no " + name);
  return symbol;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    // Reached after the condition has failed, so a condition that already holds gives true even
    // with a timeout of 0.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
