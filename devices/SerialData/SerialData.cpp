// Stand-in for SerialData.dll, the Kivra box on a serial port. The box is
// in this process: it answers only when opened on the port the control
// interface chose, and its serial line never leaves the library. Digital
// ("E", channels 1-48) and analog ("B", 1-6) inputs are set by a test;
// meter ("A") and digital output ("D") writes are recorded in order.
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TWrite {
  char kind;
  uint8_t channel;
  uint16_t value;
};

struct TBox {
  std::mutex lock;
  std::string boxPort;  // where the box answers; empty: nowhere
  std::string openPort;
  bool open = false;
  std::map<std::pair<char, uint8_t>, uint16_t> inputs;
  std::vector<TWrite> writes;
  std::vector<std::string> opens;
  int closes = 0;
  int reads = 0;
  bool Connected() const { return open && !boxPort.empty() && openPort == boxPort; }
};
TBox box;

}  // namespace

EXPORT bool NEREVODAQ_OPEN(const char* port) {
  std::lock_guard guard(box.lock);
  box.openPort = port ? port : "";
  box.opens.push_back(box.openPort);
  box.open = true;
  return true;
}
EXPORT void NEREVODAQ_CLOSE() {
  std::lock_guard guard(box.lock);
  box.open = false;
  ++box.closes;
}
EXPORT bool NEREVODAQ_GetData(char kind, uint8_t channel, uint16_t* value) {
  std::lock_guard guard(box.lock);
  ++box.reads;
  if (!box.Connected() || !value) return false;
  auto at = box.inputs.find({kind, channel});
  if (at == box.inputs.end()) return false;
  *value = at->second;
  return true;
}
EXPORT void NEREVODAQ_SetData(char kind, uint8_t channel, uint16_t value) {
  std::lock_guard guard(box.lock);
  if (box.Connected()) box.writes.push_back({kind, channel, value});
}
EXPORT bool NEREVODAQ_GetStats() {
  std::lock_guard guard(box.lock);
  return box.Connected();
}

// ------------------------------------------------------------ control

EXPORT void SerialSim_Reset() {
  std::lock_guard guard(box.lock);
  box.boxPort.clear();
  box.openPort.clear();
  box.open = false;
  box.inputs.clear();
  box.writes.clear();
  box.opens.clear();
  box.closes = 0;
  box.reads = 0;
}
EXPORT void SerialSim_SetBoxPort(const char* port) {
  std::lock_guard guard(box.lock);
  box.boxPort = port ? port : "";
}
EXPORT void SerialSim_SetInput(char kind, uint8_t channel, uint16_t value) {
  std::lock_guard guard(box.lock);
  box.inputs[{kind, channel}] = value;
}
// Copies up to `room` writes, oldest first; answers how many there are.
EXPORT int32_t SerialSim_Writes(char* kinds, uint8_t* channels, uint16_t* values, int32_t room) {
  std::lock_guard guard(box.lock);
  for (size_t i = 0; i < box.writes.size() && static_cast<int32_t>(i) < room; ++i) {
    kinds[i] = box.writes[i].kind;
    channels[i] = box.writes[i].channel;
    values[i] = box.writes[i].value;
  }
  return static_cast<int32_t>(box.writes.size());
}
// The ports opened, in order, joined by ','.
EXPORT int32_t SerialSim_Opens(char* text, int32_t room) {
  std::lock_guard guard(box.lock);
  std::string all;
  for (const std::string& port : box.opens) all += (all.empty() ? "" : ",") + port;
  if (room > 0) {
    size_t n = std::min(all.size(), static_cast<size_t>(room - 1));
    all.copy(text, n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(all.size());
}
EXPORT int32_t SerialSim_Reads() {
  std::lock_guard guard(box.lock);
  return box.reads;
}
EXPORT int32_t SerialSim_IsOpen() {
  std::lock_guard guard(box.lock);
  return box.open ? 1 : 0;
}
