// The input is a border-model procedure's data, handed over with its own
// size and with sizes around it (the host keeps whatever size was stored).
// The tab's boxes take only 64 bytes, and those round-trip; a running
// event takes size div 16 GUIDs, filled only for a positive multiple of
// 16; nothing is read past the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "EcoDriveUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // A copy of exactly the size, so a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* at = bytes.empty() ? nullptr : bytes.data();
  for (int told : {static_cast<int>(size), static_cast<int>(size) - 16, -1}) {
    if (told > static_cast<int>(size)) continue;
    const GUIDArray boxes = GUIDArrayFromProcedure(at, told);
    if (told == 64) {
      if (GUIDArrayToBytes(boxes) != std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64)) std::abort();
    } else {
      for (const TGUID& g : boxes)
        if (g != TGUID{}) std::abort();
    }
    const std::vector<TGUID> list = GUIDListFromProcedure(at, told);
    if (list.size() != static_cast<size_t>(told > 0 ? told / 16 : 0)) std::abort();
    if (told > 0 && told % 16 == 0)
      for (size_t i = 0; i < list.size(); ++i) {
        uint8_t back[GUID_SIZE];
        GUIDToBytes(list[i], back);
        if (std::memcmp(back, at + i * GUID_SIZE, GUID_SIZE) != 0) std::abort();
      }
  }
  return 0;
}
