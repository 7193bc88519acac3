// Stand-in for the CONTEC digital I/O library (CDIO.dll): one unit
// "DIO000" with two 8-bit input ports and two 8-bit output ports. Bits are
// numbered across the ports (bit 9 is port 1, bit 1). A test sets the
// inputs (the cockpit's buttons and belt switch), reads the outputs back
// (its lamps) and the calls made, in order.
//
// Library functions, 0 on success or an error code:
//   DioInit(name, out id), DioExit(id)
//   DioInpByte(id, port, out value), DioInpBit(id, bit, out value)
//   DioOutByte(id, port, value), DioOutBit(id, bit, value)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum : int32_t {
  DIO_ERR_DEVICE_NAME = 10001,
  DIO_ERR_DEVICE_IN_USE = 10002,
  DIO_ERR_DEVICE_ID = 10003,
  DIO_ERR_PORT = 10004,
  DIO_ERR_NULL_BUFFER = 10007,
};
constexpr int kPorts = 2;

struct TUnit {
  std::mutex lock;
  bool open = false;
  int16_t id = -1;
  int16_t nextId = 1;
  uint8_t inputs[kPorts] = {0, 0};
  uint8_t outputs[kPorts] = {0, 0};
  std::vector<std::string> calls;
  int32_t failOpen = 0;

  void Reset() {
    open = false;
    id = -1;
    nextId = 1;
    std::memset(inputs, 0, sizeof inputs);
    std::memset(outputs, 0, sizeof outputs);
    calls.clear();
    failOpen = 0;
  }
  void Note(const char* function, const std::string& arguments) { calls.push_back(std::string(function) + " " + arguments); }
  bool Valid(int16_t aId) const { return open && aId == id; }
};
TUnit unit;

std::string Args(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

}  // namespace

EXPORT int32_t DioInit(const char* name, int16_t* id) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioInit", name ? name : "");
  if (unit.failOpen) return unit.failOpen;
  if (!id) return DIO_ERR_NULL_BUFFER;
  if (!name || std::strcmp(name, "DIO000") != 0) return DIO_ERR_DEVICE_NAME;
  if (unit.open) return DIO_ERR_DEVICE_IN_USE;
  unit.open = true;
  unit.id = unit.nextId++;
  *id = unit.id;
  return 0;
}

EXPORT int32_t DioExit(int16_t id) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioExit", std::to_string(id));
  if (!unit.Valid(id)) return DIO_ERR_DEVICE_ID;
  unit.open = false;
  return 0;
}

EXPORT int32_t DioInpByte(int16_t id, int16_t port, uint8_t* value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioInpByte", std::to_string(port));
  if (!unit.Valid(id)) return DIO_ERR_DEVICE_ID;
  if (port < 0 || port >= kPorts) return DIO_ERR_PORT;
  if (!value) return DIO_ERR_NULL_BUFFER;
  *value = unit.inputs[port];
  return 0;
}

EXPORT int32_t DioInpBit(int16_t id, int16_t bit, uint8_t* value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioInpBit", std::to_string(bit));
  if (!unit.Valid(id)) return DIO_ERR_DEVICE_ID;
  if (bit < 0 || bit >= kPorts * 8) return DIO_ERR_PORT;
  if (!value) return DIO_ERR_NULL_BUFFER;
  *value = (unit.inputs[bit / 8] >> (bit % 8)) & 1;
  return 0;
}

EXPORT int32_t DioOutByte(int16_t id, int16_t port, uint8_t value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioOutByte", Args(port, value));
  if (!unit.Valid(id)) return DIO_ERR_DEVICE_ID;
  if (port < 0 || port >= kPorts) return DIO_ERR_PORT;
  unit.outputs[port] = value;
  return 0;
}

EXPORT int32_t DioOutBit(int16_t id, int16_t bit, uint8_t value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioOutBit", Args(bit, value));
  if (!unit.Valid(id)) return DIO_ERR_DEVICE_ID;
  if (bit < 0 || bit >= kPorts * 8) return DIO_ERR_PORT;
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  unit.outputs[bit / 8] = value ? (unit.outputs[bit / 8] | mask) : (unit.outputs[bit / 8] & ~mask);
  return 0;
}

// ---- control, for the tests

// Closed, every port 0, no calls noted.
EXPORT void CdioSimReset() {
  std::lock_guard guard(unit.lock);
  unit.Reset();
}
// Sets one input bit (a button or the belt switch).
EXPORT void CdioSimSetInputBit(int port, int bit, int value) {
  std::lock_guard guard(unit.lock);
  if (port < 0 || port >= kPorts || bit < 0 || bit > 7) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  unit.inputs[port] = value ? (unit.inputs[port] | mask) : (unit.inputs[port] & ~mask);
}
// The byte last written to an output port (-1 for no such port).
EXPORT int CdioSimOutputByte(int port) {
  std::lock_guard guard(unit.lock);
  return port >= 0 && port < kPorts ? unit.outputs[port] : -1;
}
EXPORT int CdioSimIsOpen() {
  std::lock_guard guard(unit.lock);
  return unit.open ? 1 : 0;
}
// Every later DioInit answers the code; 0 clears it.
EXPORT void CdioSimFailOpen(int32_t code) {
  std::lock_guard guard(unit.lock);
  unit.failOpen = code;
}
// The calls since the reset, one line each ("DioOutByte 1 4"). Writes what
// fits and answers the size the whole text needs.
EXPORT int CdioSimCallLog(char* buffer, int size) {
  std::lock_guard guard(unit.lock);
  std::string text;
  for (const std::string& line : unit.calls) text += line + "\n";
  if (buffer && size > 0) {
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size()) + 1;
}
EXPORT void CdioSimClearCallLog() {
  std::lock_guard guard(unit.lock);
  unit.calls.clear();
}
