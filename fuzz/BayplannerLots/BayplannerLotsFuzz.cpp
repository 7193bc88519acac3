// Reads lot definitions from any entries of a project's plug-in data: the
// input is key, value, key, value ... separated by NUL bytes; keys that
// begin with "Thumbnail_" are streams. What was read is saved and read
// again: the same definitions, and the unread ones kept, must come back.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "ParkingLotStorage.h"

namespace {

class TBufferStore final : public ParkingLotDataStore {
 public:
  std::string Get(const std::string& aKey) override {
    auto at = p_texts.find(aKey);
    return at == p_texts.end() ? std::string() : at->second;
  }
  void Set(const std::string& aKey, const std::string& aValue) override { p_texts[aKey] = aValue; }
  void Clear() override { p_texts.clear(); }
  bool GetStream(const std::string& aKey, std::string& aBytes) override {
    auto at = p_streams.find(aKey);
    if (at == p_streams.end()) return false;
    aBytes = at->second;
    return true;
  }
  void SetStream(const std::string& aKey, const std::string& aBytes) override { p_streams[aKey] = aBytes; }

 private:
  std::map<std::string, std::string> p_texts, p_streams;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const std::string input(reinterpret_cast<const char*>(aData), aSize);
  TBufferStore store;
  size_t from = 0;
  while (from < input.size()) {
    size_t keyEnd = input.find('\0', from);
    if (keyEnd == std::string::npos) break;
    size_t valueEnd = input.find('\0', keyEnd + 1);
    if (valueEnd == std::string::npos) valueEnd = input.size();
    const std::string key = input.substr(from, keyEnd - from), value = input.substr(keyEnd + 1, valueEnd - keyEnd - 1);
    if (key.rfind("Thumbnail_", 0) == 0)
      store.SetStream(key, value);
    else
      store.Set(key, value);
    from = valueEnd + 1;
  }
  ParkingLotLoadResult first = LoadParkingLots(store, {});
  for (const auto& lot : first.parkings)
    if (!lot->GetThumbnail()) std::abort();
  TBufferStore saved;
  SaveParkingLots(saved, "fuzz", first.parkings, first.unread);
  ParkingLotLoadResult second = LoadParkingLots(saved, {});
  if (second.parkings.size() != first.parkings.size() || second.unread.size() != first.unread.size()) std::abort();
  for (size_t i = 0; i < first.parkings.size(); ++i)
    if (second.parkings[i]->GetGuid() != first.parkings[i]->GetGuid() ||
        second.parkings[i]->GetName() != first.parkings[i]->GetName())
      std::abort();
  return 0;
}
