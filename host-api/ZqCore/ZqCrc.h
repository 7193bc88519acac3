// The host's stream checksum: CRC-32 as zlib and PNG compute it (IEEE
// 802.3 polynomial, reflected, initial and final XOR 0xFFFFFFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>

#include "ZqPluginCore/ZqBase.h"

// aCRC continues an earlier checksum (0 to start), so that the checksum of
// a then b is CRC_FromBytes(b, CRC_FromBytes(a)).
ZQ_API uint32_t CRC_FromBytes(std::span<const uint8_t> aBytes, uint32_t aCRC = 0);
ZQ_API uint32_t CRC_FromBytes(const void* aData, size_t aSize, uint32_t aCRC = 0);

// Over the whole stream, from its start to its end, whatever its position;
// the stream is left at its end. A stream that cannot seek is read from
// where it stands.
ZQ_API uint32_t CRC_FromStream(std::istream& aStream, uint32_t aCRC = 0);
