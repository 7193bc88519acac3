// The stand-in analog I/O library's set-up functions, for the tests.
#pragma once

#include <dlfcn.h>

#include "CaioSimulator.h"
#include "keltdsAUAPIAIO.h"

// The stand-in's set-up functions, from the same loaded library the wrapper uses.
struct TCaioSim {
  void* handle = dlopen(keltdsAioLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F* Get(const char* aName) {
    return reinterpret_cast<F*>(handle ? dlsym(handle, aName) : nullptr);
  }
  decltype(&CaioSimReset) Reset = Get<void()>("CaioSimReset");
  decltype(&CaioSimClearUnits) ClearUnits = Get<void()>("CaioSimClearUnits");
  decltype(&CaioSimAddUnit) AddUnit = Get<void(const char*, const char*, int)>("CaioSimAddUnit");
  decltype(&CaioSimSetVoltage) SetVoltage = Get<int(const char*, int, float)>("CaioSimSetVoltage");
  decltype(&CaioSimFailCall) FailCall = Get<void(const char*, int32_t)>("CaioSimFailCall");
  decltype(&CaioSimCallCount) CallCount = Get<int(const char*)>("CaioSimCallCount");
  decltype(&CaioSimLastInitName) LastInitName = Get<void(char*, int)>("CaioSimLastInitName");
  decltype(&CaioSimIsOpen) IsOpen = Get<int(const char*)>("CaioSimIsOpen");
  ~TCaioSim() {
    if (handle) dlclose(handle);
  }
};

