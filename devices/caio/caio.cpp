/*
 * Answers the Aio device calls from simulated units held in memory. An Aio call locks the one
 * shared TSimulator, passes through Enter, which counts and logs it and may cut it short with a
 * preset failure code, and then checks its arguments before touching a unit. AioInit finds a unit
 * by name and hands out an id; the reads, writes and range settings find it again by that id until
 * AioExit closes it. The CaioSim calls work from the other side: they set up units by name, feed
 * input voltages, inspect outputs and arrange failures, whether a unit is open or not. Outputs are
 * not wired back to inputs, so a written voltage shows up through CaioSimOutputVoltage and not in
 * an analog read.
 */
#include "CaioSimulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Upper limit for the input and output channels of a unit, and for how many values the
// multi-channel output calls write into the log.
constexpr int kMaxChannels = 64;
constexpr int kNameBuffer = 257;
constexpr int kErrorBuffer = 256;

// One simulated device. The vectors are sized once in Add to match channels, aoChannels and
// doBits, so a check against those counts is what keeps an index inside its vector.
struct TUnit {
  std::string name;
  std::string product;
  int channels = 0;
  // Input voltages as set, not limited to the range; the reads clamp them.
  std::vector<float> volts;
  std::vector<int16_t> aiRanges;
  int aoChannels = 0;
  int reportedAo = -1;  // what AioGetAoMaxChannels reports instead, when set
  // Last voltage written to each output, in volts even when it was written as binary data.
  std::vector<float> aoVolts;
  std::vector<int16_t> aoRanges;
  int doBits = 0;
  std::vector<int> bits;
  bool open = false;
  // Keeps its last value after AioExit, so it means something only while open is true.
  int16_t id = 0;
  int16_t method = 0;
  int16_t range = 0;
};

// All state behind the calls. The members do no locking themselves: a caller must hold mutex, and
// must not take it again while holding it, because std::mutex is not recursive.
struct TSimulator {
  std::mutex mutex;
  std::vector<TUnit> units;
  // Codes that stop a call before it does its work, by function name; see Enter.
  std::map<std::string, int32_t> failures;
  std::map<std::string, int> calls;
  // Codes returned after the work is done, by function name. The four analog input reads consult
  // this map, through Answer.
  std::map<std::string, int32_t> answers;
  std::vector<std::string> callLog;
  // Name given to the latest AioInit that got past Enter, kept even if that name matched no unit.
  std::string lastInitName;
  int16_t nextId = 1;

  TSimulator() { Reset(); }

  // Restores the starting state, two closed units with no outputs on the second. The constructor
  // uses it too, so a fresh simulator and a reset one are the same.
  void Reset() {
    units.clear();
    failures.clear();
    calls.clear();
    answers.clear();
    callLog.clear();
    lastInitName.clear();
    nextId = 1;
    Add("AIO000", "SIM-AI8", 8, 2, 4);
    Add("AIO001", "SIM-AI4", 4, 0, 0);
  }

  // Counts are forced into range instead of refused: 0 inputs become 1, 100 become 64, and 20
  // digital bits become 16. Adding may reallocate units, so a TUnit pointer must not be kept
  // across this call.
  void Add(const char* aName, const char* aProduct, int aChannels, int aOutputs, int aBits) {
    TUnit unit;
    unit.name = aName ? aName : "";
    unit.product = aProduct ? aProduct : "";
    unit.channels = std::clamp(aChannels, 1, kMaxChannels);
    unit.volts.assign(static_cast<size_t>(unit.channels), 0.0f);
    unit.aiRanges.assign(static_cast<size_t>(unit.channels), 0);
    unit.aoChannels = std::clamp(aOutputs, 0, kMaxChannels);
    unit.aoVolts.assign(static_cast<size_t>(unit.aoChannels), 0.0f);
    unit.aoRanges.assign(static_cast<size_t>(unit.aoChannels), 0);
    unit.doBits = std::clamp(aBits, 0, 16);
    unit.bits.assign(static_cast<size_t>(unit.doBits), 0);
    units.push_back(std::move(unit));
  }

  // Finds open and closed units alike. With duplicate names the one added first wins, and a null
  // name matches nothing.
  TUnit* ByName(const char* aName) {
    for (TUnit& u : units)
      if (aName && u.name == aName) return &u;
    return nullptr;
  }

  // The open test matters because a closed unit still carries its old id; without it, calls would
  // go on working after AioExit.
  TUnit* ById(int16_t aId) {
    for (TUnit& u : units)
      if (u.open && u.id == aId) return &u;
    return nullptr;
  }

  // Counts the call; the failure set for it, if any.
  int32_t Enter(const char* aFunction, const std::string& aArguments = {}) {
    // Counting and logging come before the failure lookup, so a call that is made to fail still
    // appears in both. The log line is the name, then the arguments after a space, as in
    // "AioSingleAi 3".
    ++calls[aFunction];
    callLog.push_back(aArguments.empty() ? std::string(aFunction) : std::string(aFunction) + " " + aArguments);
    auto f = failures.find(aFunction);
    return f == failures.end() ? 0 : f->second;
  }

  // The code a call that did its work answers (0 unless one was set).
  int32_t Answer(const char* aFunction) const {
    auto a = answers.find(aFunction);
    return a == answers.end() ? 0 : a->second;
  }
};

TSimulator& Sim() {
  // Built on first use; the language guarantees that this happens once, even if several threads
  // arrive together.
  static TSimulator sim;
  return sim;
}

// Copies the text into a buffer of that size, always zero-terminated.
void CopyOut(const std::string& aText, char* aBuffer, int aSize) {
  // With no room even for the terminator, nothing is written.
  if (!aBuffer || aSize <= 0) return;
  // One byte is held back for the terminator: "AIO000" into a buffer of 4 becomes "AIO".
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

// The 16-bit conversion of the stand-in: -limit .. +limit over 0 .. 65535.
int32_t ToBinary(float aVolts, int16_t aRange) {
  const float limit = RangeLimit(aRange);
  // Clamping first keeps the result within 0 .. 65535 for voltages beyond the range.
  const float v = std::clamp(aVolts, -limit, limit);
  // Shifts the voltage to 0 .. 2 * limit, then scales and rounds it. With range 1, 2.5 V gives 7.5
  // / 10 * 65535 = 49151.25, so 49151. With range 0, 0 V lands on 32767.5, which lround takes away
  // from zero to 32768.
  return static_cast<int32_t>(std::lround((v + limit) / (2 * limit) * 65535.0f));
}
// Inverse of ToBinary up to rounding: 32768 in range 0 comes back as about 0.00015 V, not exactly
// 0. Data outside 0 .. 65535 is clamped to the nearest end first.
float FromBinary(int32_t aData, int16_t aRange) {
  const float limit = RangeLimit(aRange);
  return static_cast<float>(std::clamp(aData, 0, 65535)) / 65535.0f * 2 * limit - limit;
}

// Four fixed decimals give voltages one form in the call log: 1.5 becomes "1.5000".
std::string Text(double aValue) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", aValue);
  return buffer;
}

}  // namespace

extern "C" {

int32_t AioInit(const char* aDeviceName, int16_t* aId) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  // A null name is logged as the bare function name.
  if (int32_t f = s.Enter("AioInit", aDeviceName ? aDeviceName : "")) return f;
  s.lastInitName = aDeviceName ? aDeviceName : "";
  // Checked before the unit is opened, so a caller that could not receive the id does not leave
  // the unit marked as in use.
  if (!aId) return CAIO_ERR_NULL_BUFFER;
  TUnit* unit = s.ByName(aDeviceName);
  if (!unit) return CAIO_ERR_DEVICE_NAME;
  // A unit has one user at a time; a second AioInit is refused until AioExit.
  if (unit->open) return CAIO_ERR_DEVICE_IN_USE;
  unit->open = true;
  // Reopening a unit gives it a new id, so the id from the earlier opening no longer finds it.
  unit->id = s.nextId++;
  *aId = unit->id;
  return 0;
}

int32_t AioExit(int16_t aId) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioExit", std::to_string(aId))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  // Voltages, ranges and bits stay as they are and are still there when the unit is opened again.
  // A second AioExit with the same id gets CAIO_ERR_DEVICE_ID, since ById passes over closed
  // units.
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
  // Overwrites any range set earlier for a single channel; a later AioSetAiRange can again change
  // one of them.
  std::fill(unit->aiRanges.begin(), unit->aiRanges.end(), aRange);
  return 0;
}

// Reads channels 0 .. aCount - 1 in volts. The count is checked before the buffer, so a bad count
// together with a null buffer reports the count.
int32_t AioMultiAiEx(int16_t aId, int16_t aCount, float* aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioMultiAiEx")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aCount < 1 || aCount > unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aVolts) return CAIO_ERR_NULL_BUFFER;
  for (int i = 0; i < aCount; ++i) {
    const float limit = RangeLimit(unit->aiRanges[static_cast<size_t>(i)]);
    // An input beyond its range reads as the limit: 7 V in range 1 gives 5 V.
    aVolts[i] = std::clamp(unit->volts[static_cast<size_t>(i)], -limit, limit);
  }
  // The buffer is already filled here, so a code set with CaioSimAnswerCall arrives together with
  // valid data, unlike a failure from Enter, which leaves the buffer untouched.
  return s.Answer("AioMultiAiEx");
}

// Same channels as AioMultiAiEx, but as 16-bit data in which each channel is scaled by its own
// range. The same voltage therefore gives different numbers on channels with different ranges.
int32_t AioMultiAi(int16_t aId, int16_t aCount, int32_t* aData) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioMultiAi", std::to_string(aCount))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aCount < 1 || aCount > unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aData) return CAIO_ERR_NULL_BUFFER;
  for (int i = 0; i < aCount; ++i)
    aData[i] = ToBinary(unit->volts[static_cast<size_t>(i)], unit->aiRanges[static_cast<size_t>(i)]);
  return s.Answer("AioMultiAi");
}

int32_t AioSingleAi(int16_t aId, int16_t aChannel, int32_t* aData) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSingleAi", std::to_string(aChannel))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  // A channel index counts from 0, so on a unit with 8 inputs the last valid one is 7.
  if (aChannel < 0 || aChannel >= unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aData) return CAIO_ERR_NULL_BUFFER;
  *aData = ToBinary(unit->volts[static_cast<size_t>(aChannel)], unit->aiRanges[static_cast<size_t>(aChannel)]);
  return s.Answer("AioSingleAi");
}

int32_t AioSingleAiEx(int16_t aId, int16_t aChannel, float* aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSingleAiEx", std::to_string(aChannel))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aVolts) return CAIO_ERR_NULL_BUFFER;
  const float limit = RangeLimit(unit->aiRanges[static_cast<size_t>(aChannel)]);
  *aVolts = std::clamp(unit->volts[static_cast<size_t>(aChannel)], -limit, limit);
  return s.Answer("AioSingleAiEx");
}

int32_t AioSetAiRange(int16_t aId, int16_t aChannel, int16_t aRange) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSetAiRange", std::to_string(aChannel) + " " + std::to_string(aRange))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  // An accepted code is stored as given and AioGetAiRange returns it unchanged, even where
  // RangeLimit has no case of its own for it and scales it as 10 V.
  if (aRange < 0 || aRange > 150) return CAIO_ERR_ARGUMENT;
  unit->aiRanges[static_cast<size_t>(aChannel)] = aRange;
  return 0;
}

int32_t AioGetAiRange(int16_t aId, int16_t aChannel, int16_t* aRange) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioGetAiRange", std::to_string(aChannel))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->channels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aRange) return CAIO_ERR_NULL_BUFFER;
  *aRange = unit->aiRanges[static_cast<size_t>(aChannel)];
  return 0;
}

int32_t AioGetAoMaxChannels(int16_t aId, int16_t* aChannels) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioGetAoMaxChannels")) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (!aChannels) return CAIO_ERR_NULL_BUFFER;
  *aChannels = static_cast<int16_t>(unit->reportedAo >= 0 ? unit->reportedAo : unit->aoChannels);
  return 0;
}

int32_t AioSetAoRange(int16_t aId, int16_t aChannel, int16_t aRange) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSetAoRange", std::to_string(aChannel) + " " + std::to_string(aRange))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->aoChannels) return CAIO_ERR_CHANNEL_COUNT;
  if (aRange < 0 || aRange > 150) return CAIO_ERR_ARGUMENT;
  // Affects later binary writes; a voltage already held in aoVolts is not rescaled.
  unit->aoRanges[static_cast<size_t>(aChannel)] = aRange;
  return 0;
}

int32_t AioSetAoRangeAll(int16_t aId, int16_t aRange) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSetAoRangeAll", std::to_string(aRange))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aRange < 0 || aRange > 150) return CAIO_ERR_ARGUMENT;
  std::fill(unit->aoRanges.begin(), unit->aoRanges.end(), aRange);
  return 0;
}

int32_t AioGetAoRange(int16_t aId, int16_t aChannel, int16_t* aRange) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioGetAoRange", std::to_string(aChannel))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->aoChannels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aRange) return CAIO_ERR_NULL_BUFFER;
  *aRange = unit->aoRanges[static_cast<size_t>(aChannel)];
  return 0;
}

int32_t AioMultiAoEx(int16_t aId, int16_t aCount, const float* aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  std::string arguments = std::to_string(aCount);
  // The values are logged before any check, so a refused call still shows what it tried to write,
  // as in "AioMultiAoEx 2 1.5000 -3.0000". A null array logs the count alone. The array must hold
  // aCount values even when the unit has fewer outputs.
  for (int i = 0; aVolts && i < aCount && i < kMaxChannels; ++i) arguments += " " + Text(aVolts[i]);
  if (int32_t f = s.Enter("AioMultiAoEx", arguments)) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aCount < 1 || aCount > unit->aoChannels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aVolts) return CAIO_ERR_NULL_BUFFER;
  // Outputs from aCount upwards keep their earlier voltage. The values are stored as given,
  // without regard to the output range.
  for (int i = 0; i < aCount; ++i) unit->aoVolts[static_cast<size_t>(i)] = aVolts[i];
  return 0;
}

int32_t AioMultiAo(int16_t aId, int16_t aCount, const int32_t* aData) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  std::string arguments = std::to_string(aCount);
  for (int i = 0; aData && i < aCount && i < kMaxChannels; ++i) arguments += " " + std::to_string(aData[i]);
  if (int32_t f = s.Enter("AioMultiAo", arguments)) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aCount < 1 || aCount > unit->aoChannels) return CAIO_ERR_CHANNEL_COUNT;
  if (!aData) return CAIO_ERR_NULL_BUFFER;
  // Data is turned into volts with the range in force now: 65535 is 10 V in range 0 and 5 V in
  // range 1.
  for (int i = 0; i < aCount; ++i)
    unit->aoVolts[static_cast<size_t>(i)] = FromBinary(aData[i], unit->aoRanges[static_cast<size_t>(i)]);
  return 0;
}

int32_t AioSingleAoEx(int16_t aId, int16_t aChannel, float aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSingleAoEx", std::to_string(aChannel) + " " + Text(aVolts))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->aoChannels) return CAIO_ERR_CHANNEL_COUNT;
  unit->aoVolts[static_cast<size_t>(aChannel)] = aVolts;
  return 0;
}

int32_t AioSingleAo(int16_t aId, int16_t aChannel, int32_t aData) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioSingleAo", std::to_string(aChannel) + " " + std::to_string(aData))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  if (aChannel < 0 || aChannel >= unit->aoChannels) return CAIO_ERR_CHANNEL_COUNT;
  // Storing volts lets CaioSimOutputVoltage give the same kind of answer for binary and voltage
  // writes.
  unit->aoVolts[static_cast<size_t>(aChannel)] = FromBinary(aData, unit->aoRanges[static_cast<size_t>(aChannel)]);
  return 0;
}

int32_t AioOutputDoBit(int16_t aId, int16_t aBit, int16_t aValue) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioOutputDoBit", std::to_string(aBit) + " " + std::to_string(aValue))) return f;
  TUnit* unit = s.ById(aId);
  if (!unit) return CAIO_ERR_DEVICE_ID;
  // A unit without digital outputs has doBits 0, so any bit is refused here.
  if (aBit < 0 || aBit >= unit->doBits) return CAIO_ERR_CHANNEL_COUNT;
  if (aValue != 0 && aValue != 1) return CAIO_ERR_ARGUMENT;
  unit->bits[static_cast<size_t>(aBit)] = aValue;
  return 0;
}

int32_t AioQueryDeviceName(int16_t aIndex, char* aDeviceName, char* aDevice) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (int32_t f = s.Enter("AioQueryDeviceName")) return f;
  if (!aDeviceName || !aDevice) return CAIO_ERR_NULL_BUFFER;
  // Needs no open unit. A caller can list the units by counting up from 0 until CAIO_ERR_NO_DEVICE
  // comes back.
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= s.units.size()) return CAIO_ERR_NO_DEVICE;
  const TUnit& unit = s.units[static_cast<size_t>(aIndex)];
  // No size is passed in, so both buffers must have room for kNameBuffer bytes: up to 256
  // characters and the terminator.
  CopyOut(unit.name, aDeviceName, kNameBuffer);
  CopyOut(unit.product, aDevice, kNameBuffer);
  return 0;
}

int32_t AioGetErrorString(int32_t aCode, char* aText) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  // This call is counted, logged and can be made to fail like the others, so asking for a text
  // also adds a line to the call log.
  if (int32_t f = s.Enter("AioGetErrorString", std::to_string(aCode))) return f;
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
    case CAIO_DATA_CONVERTING: text = "The data is being converted"; break;
    default: text = "Unknown error code " + std::to_string(aCode); break;
  }
  // The caller's buffer must have room for kErrorBuffer bytes, as its size is not passed in.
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
  // Open units go too, so their ids stop working. Failures, answers, counts, the log and nextId
  // are kept, unlike with CaioSimReset.
  s.units.clear();
}

void CaioSimAddUnit(const char* aName, const char* aProduct, int aChannels) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  s.Add(aName, aProduct, aChannels, 0, 0);
}

void CaioSimAddOutputUnit(const char* aName, const char* aProduct, int aChannels, int aOutputs, int aBits) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  s.Add(aName, aProduct, aChannels, aOutputs, aBits);
}

void CaioSimAnswerCall(const char* aFunction, int32_t aCode) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  if (!aFunction) return;
  // Code 0 removes the entry; any other code stays in force for each later call until it is
  // replaced, removed or reset.
  if (aCode == 0)
    s.answers.erase(aFunction);
  else
    s.answers[aFunction] = aCode;
}

int CaioSimReportOutputChannels(const char* aName, int aCount) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  TUnit* unit = s.ByName(aName);
  if (!unit) return -1;
  // A count of -1 or less removes the override. The upper limit is the largest value that fits the
  // int16_t result of AioGetAoMaxChannels.
  unit->reportedAo = std::clamp(aCount, -1, 32767);
  return 0;
}

float CaioSimOutputVoltage(const char* aName, int aChannel) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  TUnit* unit = s.ByName(aName);
  // An unknown unit or channel gives 0, the same as an output standing at 0 V.
  if (!unit || aChannel < 0 || aChannel >= unit->aoChannels) return 0;
  return unit->aoVolts[static_cast<size_t>(aChannel)];
}

int CaioSimOutputBit(const char* aName, int aBit) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  TUnit* unit = s.ByName(aName);
  // Here -1 can be told apart from a real bit, which is 0 or 1.
  if (!unit || aBit < 0 || aBit >= unit->doBits) return -1;
  return unit->bits[static_cast<size_t>(aBit)];
}

int CaioSimCallLog(char* aBuffer, int aSize) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  std::string text;
  for (const std::string& line : s.callLog) text += line + "\n";
  CopyOut(text, aBuffer, aSize);
  // Returns the size needed for the whole log with its terminator, whatever was copied. A caller
  // can ask with a null buffer first and then call again with enough room. A log holding just
  // "AioInit AIO000" needs 14 + 1 for the line break + 1 = 16.
  return static_cast<int>(text.size()) + 1;
}

void CaioSimClearCallLog() {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  // The counts behind CaioSimCallCount are kept.
  s.callLog.clear();
}

int CaioSimSetVoltage(const char* aName, int aChannel, float aVolts) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  TUnit* unit = s.ByName(aName);
  if (!unit || aChannel < 0 || aChannel >= unit->channels) return -1;
  // Kept unclamped, so the range at the time of reading decides: 7 V reads as 5 V in range 1 and
  // as 7 V after a change to range 0.
  unit->volts[static_cast<size_t>(aChannel)] = aVolts;
  return 0;
}

void CaioSimFailCall(const char* aFunction, int32_t aCode) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  // Works like CaioSimAnswerCall, but the code is returned from Enter, before the call changes or
  // reads a unit.
  if (!aFunction) return;
  if (aCode == 0)
    s.failures.erase(aFunction);
  else
    s.failures[aFunction] = aCode;
}

int CaioSimCallCount(const char* aFunction) {
  TSimulator& s = Sim();
  std::lock_guard lock(s.mutex);
  // A null name or a function not called since the last reset counts as 0; calls that failed are
  // included.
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
