// What the device tests share: the device folder for a scope, a handle on
// a stand-in library's control interface, and bounded waits.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Windows/ZqDeviceLibrary.h"
#include "TestHost.h"

// Points the loader at a folder, and back at the built stand-ins after.
class TDeviceFolderScope {
 public:
  explicit TDeviceFolderScope(const std::string& folder) { SetDeviceFolder(folder); }
  ~TDeviceFolderScope() { SetDeviceFolder(TV_DEVICE_DIR); }
  TDeviceFolderScope(const TDeviceFolderScope&) = delete;
  TDeviceFolderScope& operator=(const TDeviceFolderScope&) = delete;
};

// A device folder with nothing in it (or what the test puts there).
class TZqTempFolderScope {
 public:
  TZqTempFolderScope() : p_scope(p_folder.Path().string()) {}
  std::string File(const std::string& name) const { return p_folder.File(name); }

 private:
  TZqTempFolder p_folder;
  TDeviceFolderScope p_scope;
};

// The built stand-in, opened beside the code under test: the same module,
// so its control functions reach the state the code works on.
class TStandIn {
 public:
  explicit TStandIn(const std::string& baseName);
  ~TStandIn();
  TStandIn(const TStandIn&) = delete;
  TStandIn& operator=(const TStandIn&) = delete;

  void* Symbol(const std::string& name) const;
  template <class F>
  F* Get(const std::string& name) const {
    return reinterpret_cast<F*>(Symbol(name));
  }

 private:
  void* p_handle;
};

// Polls the condition every millisecond for at most timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 2000);
