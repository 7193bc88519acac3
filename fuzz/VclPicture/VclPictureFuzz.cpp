// Any bytes read as a PNG or BMP give a bitmap of a positive size whose
// every row is there, or fail with a clear error that leaves the bitmap as
// it was. Pictures whose header claims above 16 million pixels are left
// out: they cost memory, not new paths through the readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Vcl/Graphics.h"

namespace {

uint32_t BigEndian(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
int64_t LittleEndian(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

bool Huge(uint64_t w, uint64_t h) {
  constexpr uint64_t kLimit = uint64_t{1} << 24;
  return w != 0 && h > kLimit / w;
}

bool Huge(const uint8_t* data, size_t size) {
  if (size >= 24 && std::memcmp(data, "\x89PNG", 4) == 0) return Huge(BigEndian(data + 16), BigEndian(data + 20));
  if (size >= 26 && data[0] == 'B' && data[1] == 'M')
    return Huge(static_cast<uint64_t>(std::abs(LittleEndian(data + 18))),
                static_cast<uint64_t>(std::abs(LittleEndian(data + 22))));
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (Huge(aData, aSize)) return 0;
  TBitmap bitmap(3, 2);
  try {
    bitmap.LoadFromMemory(aData, aSize);
  } catch (const EZqError&) {
    if (bitmap.GetWidth() != 3 || bitmap.GetHeight() != 2) std::abort();
    return 0;
  }
  if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) std::abort();
  if (bitmap.GetPixel(bitmap.GetWidth() - 1, bitmap.GetHeight() - 1).A > 255) std::abort();
  return 0;
}
