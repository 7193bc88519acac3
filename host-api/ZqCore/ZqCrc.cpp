/*
 * Computes a checksum over memory or a stream by passing the running value from one piece to the
 * next.
 */
#include "ZqCore/ZqCrc.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

uint32_t CRC_FromBytes(const void* aData, size_t aSize, uint32_t aCRC) {
  auto bytes = static_cast<const Bytef*>(aData);
  uLong crc = aCRC;
  while (aSize > 0) {
    // zlib takes the length as a uInt, so a larger size is fed in several chunks.
    auto chunk = static_cast<uInt>(std::min<size_t>(aSize, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, bytes, chunk);
    bytes += chunk;
    aSize -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

uint32_t CRC_FromBytes(std::span<const uint8_t> aBytes, uint32_t aCRC) {
  return CRC_FromBytes(aBytes.data(), aBytes.size(), aCRC);
}

uint32_t CRC_FromStream(std::istream& aStream, uint32_t aCRC) {
  aStream.clear();
  aStream.seekg(0, std::ios::beg);
  aStream.clear();  // a stream that cannot seek reads on from where it is
  char buffer[65536];
  uint32_t crc = aCRC;
  // The last, partly filled read fails but still delivers bytes, which gcount reports.
  while (aStream.read(buffer, sizeof buffer) || aStream.gcount() > 0)
    crc = CRC_FromBytes(buffer, static_cast<size_t>(aStream.gcount()), crc);
  // Reaching the end sets eof and fail; only a real read error is left standing.
  aStream.clear(aStream.rdstate() & std::ios::badbit);
  return crc;
}
