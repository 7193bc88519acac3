// Stand-in for USB1608Dev.DLL, the standing rig's unit "AIO000": three
// analog channels in volts and the digital byte that a test sets, opens
// that fail on request. Its decorated exports are found under their plain
// names.
#include <cstdint>
#include <cstring>
#include <mutex>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TUnit {
  std::mutex lock;
  bool open = false;
  int failingOpens = 0;  // the next opens that fail; -1: every one
  int opens = 0;
  float channels[3] = {0, 0, 0};
  int16_t digital = 12;
  bool readsFail = false;
};
TUnit unit;

}  // namespace

EXPORT int32_t fnExpDeviceOpen(char* device, int32_t) {
  std::lock_guard guard(unit.lock);
  ++unit.opens;
  bool fails = unit.failingOpens != 0 || !device || std::strcmp(device, "AIO000") != 0;
  if (unit.failingOpens > 0) --unit.failingOpens;
  unit.open = !fails;
  return unit.open ? 1 : 0;
}
EXPORT void fnExpDeviceClose() {
  std::lock_guard guard(unit.lock);
  unit.open = false;
}
EXPORT int32_t fnExpGetInputDiByte(int16_t* value) {
  std::lock_guard guard(unit.lock);
  if (!unit.open || unit.readsFail || !value) return 0;
  *value = unit.digital;
  return 1;
}
EXPORT int32_t fnExpGetReadAiChannel(uint32_t channel, float* value) {
  std::lock_guard guard(unit.lock);
  if (!unit.open || unit.readsFail || !value || channel > 2) return 0;
  *value = unit.channels[channel];
  return 1;
}

// ------------------------------------------------------------ control

EXPORT void USBSim_Reset() {
  std::lock_guard guard(unit.lock);
  unit.open = false;
  unit.failingOpens = 0;
  unit.opens = 0;
  unit.channels[0] = unit.channels[1] = unit.channels[2] = 0;
  unit.digital = 12;
  unit.readsFail = false;
}
// The next `count` opens fail; -1: every open until the next call.
EXPORT void USBSim_SetFailingOpens(int32_t count) {
  std::lock_guard guard(unit.lock);
  unit.failingOpens = count;
}
EXPORT void USBSim_SetChannel(uint32_t channel, float volts) {
  std::lock_guard guard(unit.lock);
  if (channel < 3) unit.channels[channel] = volts;
}
EXPORT void USBSim_SetDigital(int16_t value) {
  std::lock_guard guard(unit.lock);
  unit.digital = value;
}
EXPORT void USBSim_SetReadsFail(int32_t fail) {
  std::lock_guard guard(unit.lock);
  unit.readsFail = fail != 0;
}
EXPORT int32_t USBSim_Opens() {
  std::lock_guard guard(unit.lock);
  return unit.opens;
}
EXPORT int32_t USBSim_IsOpen() {
  std::lock_guard guard(unit.lock);
  return unit.open ? 1 : 0;
}
