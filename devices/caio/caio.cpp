#include "CaioSimulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kMaxChannels = 64;
constexpr int kNameBuffer = 257;
constexpr int kErrorBuffer = 256;

struct TUnit {
  std::string name;
  std::string product;
  int channels = 0;
  std::vector<float> volts;
  bool open = false;
  int16_t id = 0;
  int16_t method = 0;
  int16_t range = 0;
};

struct TSimulator {
  std::mutex mutex;
  std::vector<TUnit> units;
  std::map<std::string, int32_t> failures;
  std::map<std::string, int> calls;
  std::string lastInitName;
  int16_t nextId = 1;

  TSimulator() { Reset(); }

  void Reset() {
    units.clear();
    failures.clear();
    calls.clear();
    lastInitName.clear();
    nextId = 1;
    Add("AIO000", "SIM-AI8", 8);
    Add("AIO001", "SIM-AI4", 4);
  }

  void Add(const char* aName, const char* aProduct, int aChannels) {
    TUnit unit;
    unit.name = aName ? aName : "";
    unit.product = aProduct ? aProduct : "";
    unit.channels = std::clamp(aChannels, 1, kMaxChannels);
    unit.volts.assign(static_cast<size_t>(unit.channels), 0.0f);
    units.push_back(std::move(unit));
  }

  TUnit* ByName(const char* aName) {
    for (TUnit& u : units)
      if (aName && u.name == aName) return &u;
    return nullptr;
  }

  TUnit* ById(int16_t aId) {
    for (TUnit& u : units)
      if (u.open && u.id == aId) return &u;
    return nullptr;
  }

  // Counts the call; the failure set for it, if any.
  int32_t Enter(const char* aFunction) {
    ++calls[aFunction];
    auto f = failures.find(aFunction);
    return f == failures.end() ? 0 : f->second;
  }
};

TSimulator& Sim() {
  static TSimulator sim;
  return sim;
}

// Copies the text into a buffer of that size, always zero-terminated.
void CopyOut(const std::string& aText, char* aBuffer, int aSize) {
  if (!aBuffer || aSize <= 0) return;
  size_t n = std::min(aText.size(), static_cast<size_t>(aSize - 1));
  std::memcpy(aBuffer, aText.data(), n);
  aBuffer[n] = '\0';
}

// Voltage a range code reads up to: 0 is +-10 V, 1 +-5 V, 2 +-2.5 V, ...;
// the stand-in treats every other code up to 50 as +-10 V.
float RangeLimit(int16_t aRange) {
  switch (aRange) {
    case 1: return 5.0f;
    case 2: return 2.5f;
    case 3: return 1.25f;
    default: return 10.0f;
  }
}

}  // namespace

extern "C" {

int32_t AioInit(const char* aDeviceName, int16_t* aId) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioInit")) return f;
  s.lastInitName = aDeviceName ? aDeviceName : "";
  if (!aId) return CAIO_ERR_NULL_BUFFER;
  TUnit* unit = s.ByName(aDeviceName);
  if (!unit) return CAIO_ERR_DEVICE_NAME;
  if (unit->open) return CAIO_ERR_DEVICE_IN_USE;
  unit->open = true;
  unit->id = s.nextId++;
  *aId = unit->id;
  return 0;
}

int32_t AioExit(int16_t aId) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioExit")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  unit->open = false;
  return 0;
}

int32_t AioSetAiInputMethod(int16_t aId, int16_t aMethod) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSetAiInputMethod")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aMethod != 0 && aMethod != 1) return CAIO_ERR_ARGUMENT;
  unit->method = aMethod;
  return 0;
}

int32_t AioGetAiMaxChannels(int16_t aId, int16_t* aChannels) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioGetAiMaxChannels")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (!aChannels) return CAIO_ERR_NULL_BUFFER;
  *aChannels = static_cast<int16_t>(unit->channels);
  return 0;
}

int32_t AioSetAiRangeAll(int16_t aId, int16_t aRange) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSetAiRangeAll")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aRange < 0 || aRange > 50) return CAIO_ERR_ARGUMENT;
  unit->range = aRange;
  return 0;
}

int32_t AioMultiAiEx(int16_t aId, int16_t aCount, float* aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioMultiAiEx")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aCount < 1 || aCount > unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aVolts) return CAIO_ERR_NULL_BUFFER;
  const float limit = RangeLimit(unit->range);
  for (int i = 0; i < aCount; ++i)
    aVolts[i] = std::clamp(unit->volts[static_cast<size_t>(i)], -limit, limit);
  return 0;
}

int32_t AioQueryDeviceName(int16_t aIndex, char* aDeviceName, char* aDevice) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioQueryDeviceName")) return f;
  if (!aDeviceName || !aDevice) return CAIO_ERR_NULL_BUFFER;
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= s.units.size()) return CAIO_ERR_NO_DEVICE;
  const TUnit& unit = s.units[static_cast<size_t>(aIndex)];
  CopyOut(unit.name, aDeviceName, kNameBuffer);
  CopyOut(unit.product, aDevice, kNameBuffer);
  return 0;
}

int32_t AioGetErrorString(int32_t aCode, char* aText) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioGetErrorString")) return f;
  if (!aText) return CAIO_ERR_NULL_BUFFER;
  std::string text;
  switch (aCode) {
    case 0: text = "Normal completed"; break;
    case CAIO_ERR_DEVICE_NAME: text = "The device name is not known"; break;
    case CAIO_ERR_DEVICE_IN_USE: text = "The device is already in use"; break;
    case CAIO_ERR_DEVICE_ID: text = "The device id is not valid"; break;
    case CAIO_ERR_ARGUMENT: text = "An argument is out of range"; break;
    case CAIO_ERR_CHANNEL_COUNT: text = "The channel count is out of range"; break;
    case CAIO_ERR_NO_DEVICE: text = "There is no device at that index"; break;
    case CAIO_ERR_NULL_BUFFER: text = "A buffer argument is missing"; break;
    default: text = "Unknown error code " + std::to_string(aCode); break;
  }
  CopyOut(text, aText, kErrorBuffer);
  return 0;
}

void CaioSimReset() {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  s.Reset();
}

void CaioSimClearUnits() {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  s.units.clear();
}

void CaioSimAddUnit(const char* aName, const char* aProduct, int aChannels) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  s.Add(aName, aProduct, aChannels);
}

int CaioSimSetVoltage(const char* aName, int aChannel, float aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  TUnit* unit = s.ByName(aName);
  if (!unit || aChannel < 0 || aChannel >= unit->channels) return -1;
  unit->volts[static_cast<size_t>(aChannel)] = aVolts;
  return 0;
}

void CaioSimFailCall(const char* aFunction, int32_t aCode) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (!aFunction) return;
  if (aCode == 0)
    s.failures.erase(aFunction);
  else
    s.failures[aFunction] = aCode;
}

int CaioSimCallCount(const char* aFunction) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  auto c = aFunction ? s.calls.find(aFunction) : s.calls.end();
  return c == s.calls.end() ? 0 : c->second;
}

void CaioSimLastInitName(char* aBuffer, int aSize) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  CopyOut(s.lastInitName, aBuffer, aSize);
}

int CaioSimIsOpen(const char* aName) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  TUnit* unit = s.ByName(aName);
  return unit && unit->open ? 1 : 0;
}

}  // extern "C"
