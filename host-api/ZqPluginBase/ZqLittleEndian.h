// Fields of little-endian binary files and datagrams, read from and written
// to byte buffers one at a time, whatever the alignment of the buffer and
// the byte order of the machine.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <class T>
concept ZqLEField = (std::integral<T> || std::floating_point<T>) && (sizeof(T) <= 8);

// The unsigned integer of N bytes.
template <size_t N>
struct ZqLEBits;
template <>
struct ZqLEBits<1> { using type = uint8_t; };
template <>
struct ZqLEBits<2> { using type = uint16_t; };
template <>
struct ZqLEBits<4> { using type = uint32_t; };
template <>
struct ZqLEBits<8> { using type = uint64_t; };

template <class U>
constexpr U ZqByteSwap(U aValue) {
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>(v | (((aValue >> (8 * i)) & 0xFF) << (8 * (sizeof(U) - 1 - i))));
  return v;
}

// The field of type T at aBytes.
template <ZqLEField T>
inline T ZqGetLE(const uint8_t* aBytes) {
  using U = typename ZqLEBits<sizeof(T)>::type;
  U v;
  std::memcpy(&v, aBytes, sizeof(T));  // one load, at any alignment
  if constexpr (std::endian::native == std::endian::big) v = ZqByteSwap(v);
  return std::bit_cast<T>(v);
}

// Stores aValue at aBytes.
template <ZqLEField T>
inline void ZqPutLE(uint8_t* aBytes, T aValue) {
  using U = typename ZqLEBits<sizeof(T)>::type;
  const U v = std::bit_cast<U>(aValue);
  for (size_t i = 0; i < sizeof(T); ++i) aBytes[i] = static_cast<uint8_t>(v >> (8 * i));
}
