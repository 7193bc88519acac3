// Stand-in for GSIF_DLL.dll, the atm6124 box: words read by code (analog
// inputs at 2, 4, ... 10, digital input words at 18, ... 24) that a test
// sets, every write recorded in order, and a handshake that fails on
// request. Its decorated exports are found under their plain names.
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TBox {
  std::mutex lock;
  std::map<int32_t, uint32_t> words;
  std::vector<std::pair<int32_t, uint32_t>> writes;
  bool handshakeFails = false;
  int handshakes = 0;
};
TBox box;

}  // namespace

EXPORT int32_t GSIF_Handshaking() {
  std::lock_guard guard(box.lock);
  ++box.handshakes;
  return box.handshakeFails ? 0 : 1;
}
EXPORT uint32_t GSIF_GetData(int32_t code) {
  std::lock_guard guard(box.lock);
  auto at = box.words.find(code);
  return at == box.words.end() ? 0 : at->second;
}
EXPORT int32_t GSIF_SetData(int32_t code, uint32_t value) {
  std::lock_guard guard(box.lock);
  box.writes.emplace_back(code, value);
  return 1;
}

// ------------------------------------------------------------ control

EXPORT void GSIFSim_Reset() {
  std::lock_guard guard(box.lock);
  box.words.clear();
  box.writes.clear();
  box.handshakeFails = false;
  box.handshakes = 0;
}
EXPORT void GSIFSim_SetWord(int32_t code, uint32_t value) {
  std::lock_guard guard(box.lock);
  box.words[code] = value;
}
EXPORT void GSIFSim_SetHandshakeFails(int32_t fails) {
  std::lock_guard guard(box.lock);
  box.handshakeFails = fails != 0;
}
EXPORT int32_t GSIFSim_Handshakes() {
  std::lock_guard guard(box.lock);
  return box.handshakes;
}
// Copies up to `room` writes, oldest first; answers how many there are.
EXPORT int32_t GSIFSim_Writes(int32_t* codes, uint32_t* values, int32_t room) {
  std::lock_guard guard(box.lock);
  for (size_t i = 0; i < box.writes.size() && static_cast<int32_t>(i) < room; ++i) {
    codes[i] = box.writes[i].first;
    values[i] = box.writes[i].second;
  }
  return static_cast<int32_t>(box.writes.size());
}
