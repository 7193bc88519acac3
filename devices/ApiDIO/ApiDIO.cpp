// Stand-in for the older CONTEC digital I/O library (ApiDIO.dll): the
// device of drive 0, group 0, with two 8-bit input and two 8-bit output
// ports, reached by a handle. A test sets the inputs, reads the outputs
// and the calls made, in order.
//
// Library functions, 0 on success or an error code:
//   DioOpen(out handle, drive, group), DioClose(handle)
//   DioInpByte(handle, port, out value), DioInpBit(handle, bit, out value)
//   DioOutByte(handle, port, value), DioOutBit(handle, bit, value)
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum : uint32_t { API_ERR_NO_DEVICE = 2, API_ERR_IN_USE = 3, API_ERR_HANDLE = 6, API_ERR_PORT = 7 };
constexpr int kPorts = 2;
constexpr int64_t kHandle = 0x5A10;

struct TUnit {
  std::mutex lock;
  bool open = false;
  uint8_t inputs[kPorts] = {0, 0};
  uint8_t outputs[kPorts] = {0, 0};
  std::vector<std::string> calls;

  void Note(const char* function, const std::string& arguments) { calls.push_back(std::string(function) + " " + arguments); }
  bool Valid(int64_t handle) const { return open && handle == kHandle; }
};
TUnit unit;

std::string Args(long long a, long long b) { return std::to_string(a) + " " + std::to_string(b); }

}  // namespace

EXPORT uint32_t DioOpen(int64_t* handle, uint16_t drive, uint16_t group) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioOpen", Args(drive, group));
  if (!handle) return API_ERR_HANDLE;
  if (drive != 0 || group != 0) return API_ERR_NO_DEVICE;
  if (unit.open) return API_ERR_IN_USE;
  unit.open = true;
  *handle = kHandle;
  return 0;
}

EXPORT uint32_t DioClose(int64_t handle) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioClose", std::to_string(handle));
  if (!unit.Valid(handle)) return API_ERR_HANDLE;
  unit.open = false;
  return 0;
}

EXPORT uint32_t DioInpByte(int64_t handle, uint16_t port, uint8_t* value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioInpByte", std::to_string(port));
  if (!unit.Valid(handle)) return API_ERR_HANDLE;
  if (port >= kPorts || !value) return API_ERR_PORT;
  *value = unit.inputs[port];
  return 0;
}

EXPORT uint32_t DioInpBit(int64_t handle, uint16_t bit, uint8_t* value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioInpBit", std::to_string(bit));
  if (!unit.Valid(handle)) return API_ERR_HANDLE;
  if (bit >= kPorts * 8 || !value) return API_ERR_PORT;
  *value = (unit.inputs[bit / 8] >> (bit % 8)) & 1;
  return 0;
}

EXPORT uint32_t DioOutByte(int64_t handle, uint16_t port, uint8_t value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioOutByte", Args(port, value));
  if (!unit.Valid(handle)) return API_ERR_HANDLE;
  if (port >= kPorts) return API_ERR_PORT;
  unit.outputs[port] = value;
  return 0;
}

EXPORT uint32_t DioOutBit(int64_t handle, uint16_t bit, uint8_t value) {
  std::lock_guard guard(unit.lock);
  unit.Note("DioOutBit", Args(bit, value));
  if (!unit.Valid(handle)) return API_ERR_HANDLE;
  if (bit >= kPorts * 8) return API_ERR_PORT;
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  unit.outputs[bit / 8] = value ? (unit.outputs[bit / 8] | mask) : (unit.outputs[bit / 8] & ~mask);
  return 0;
}

// ---- control, for the tests

EXPORT void ApiDioSimReset() {
  std::lock_guard guard(unit.lock);
  unit.open = false;
  std::memset(unit.inputs, 0, sizeof unit.inputs);
  std::memset(unit.outputs, 0, sizeof unit.outputs);
  unit.calls.clear();
}
EXPORT void ApiDioSimSetInputBit(int port, int bit, int value) {
  std::lock_guard guard(unit.lock);
  if (port < 0 || port >= kPorts || bit < 0 || bit > 7) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  unit.inputs[port] = value ? (unit.inputs[port] | mask) : (unit.inputs[port] & ~mask);
}
EXPORT int ApiDioSimOutputByte(int port) {
  std::lock_guard guard(unit.lock);
  return port >= 0 && port < kPorts ? unit.outputs[port] : -1;
}
// The calls since the reset, one line each. Writes what fits and answers
// the size the whole text needs.
EXPORT int ApiDioSimCallLog(char* buffer, int size) {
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
