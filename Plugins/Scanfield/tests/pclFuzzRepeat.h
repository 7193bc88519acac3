// Fuzz inputs that stand for large files, so that leaf splitting and root
// growth are reached: "RPT1", the header's length (uint16, little-endian),
// a repeat count (uint32), the header's bytes, then a record pattern that
// is written that many times after the header. With aVary, copy i has the
// low bytes of i mixed into its first two bytes, so that binary records
// differ from copy to copy. At most 8 KiB: the fuzz build's octree leaves
// hold 64 records, and an input of near-equal records, which splits cubes
// level by level down to the smallest, must stay cheap enough to be read
// a thousand times a second.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

inline constexpr uint32_t pclFuzzMaxRepeat = 1024;
inline constexpr size_t pclFuzzMaxExpanded = size_t{8} << 10;

// The bytes the input stands for: itself unless it is a repeat input.
inline std::vector<uint8_t> pclFuzzExpand(const uint8_t* aData, size_t aSize, bool aVary) {
  constexpr size_t head = 10;
  if (aSize < head || std::memcmp(aData, "RPT1", 4) != 0) return {aData, aData + aSize};
  const size_t headerLength = std::min<size_t>(aData[4] | static_cast<size_t>(aData[5]) << 8, aSize - head);
  uint32_t repeat = 0;
  for (int i = 0; i < 4; ++i) repeat |= static_cast<uint32_t>(aData[6 + i]) << (8 * i);
  const uint8_t* header = aData + head;
  const uint8_t* pattern = header + headerLength;
  const size_t patternLength = aSize - head - headerLength;
  std::vector<uint8_t> bytes(header, header + headerLength);
  if (patternLength == 0) return bytes;
  repeat = std::min<uint32_t>(repeat, pclFuzzMaxRepeat);
  repeat = static_cast<uint32_t>(std::min<size_t>(repeat, pclFuzzMaxExpanded / patternLength));
  bytes.reserve(headerLength + patternLength * repeat);
  for (uint32_t i = 0; i < repeat; ++i) {
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), pattern, pattern + patternLength);
    if (aVary) {
      bytes[at] ^= static_cast<uint8_t>(i);
      if (patternLength > 1) bytes[at + 1] ^= static_cast<uint8_t>(i >> 8);
    }
  }
  return bytes;
}
