// Fields of TIFF data in either byte order, read from and written to byte
// buffers one at a time: "II" little-endian, any other mark big-endian.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pclLittleEndian.h"

// The field of type T at aBytes; big-endian fields are turned round and
// read as little-endian ones.
template <pclLEField T>
inline T ExifGet(const uint8_t* aBytes, bool aBigEndian) {
  if (!aBigEndian) return pclGetLE<T>(aBytes);
  std::array<uint8_t, sizeof(T)> turned;
  std::reverse_copy(aBytes, aBytes + sizeof(T), turned.begin());
  return pclGetLE<T>(turned.data());
}

// Appends aValue in the byte order.
template <pclLEField T>
inline void ExifPut(std::vector<uint8_t>& aOut, T aValue, bool aBigEndian) {
  std::array<uint8_t, sizeof(T)> bytes;
  pclPutLE<T>(bytes.data(), aValue);
  if (aBigEndian) std::reverse(bytes.begin(), bytes.end());
  aOut.insert(aOut.end(), bytes.begin(), bytes.end());
}
