// The records of PCB files, the plug-in's own binary point files: a 64-byte
// header, a 106-byte property block with the point count and two bounding
// volumes, then one 18-byte vertex per point. Little-endian, no padding;
// each record is encoded and decoded field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ZqCore/ZqTypes.h"

struct pclPCB_HeaderType {
  static constexpr size_t Size = 64;

  std::array<uint8_t, 4> FormatPrefix{'P', 'C', 'B', 0};
  std::array<uint8_t, 4> FormatVersion{0, 9, 0, 0};
  std::array<uint8_t, 56> Reserved = Filled();

  void Encode(uint8_t* aBytes) const;
  static pclPCB_HeaderType Decode(const uint8_t* aBytes);

 private:
  static constexpr std::array<uint8_t, 56> Filled() {
    std::array<uint8_t, 56> bytes{};
    bytes.fill(0xFF);
    return bytes;
  }
};

enum class pclPCB_PointPrecisionType : uint8_t { _pclPPSingle, _pclPPDouble };
enum class pclPCB_DataKindType : uint8_t { _pclDK_Point, _pclDK_Color, _pclDK_Strength };

// A set of data kinds, one bit each by the kind's number.
struct pclPCB_DataKindSetType {
  uint8_t Bits = 0;
  constexpr bool Contains(pclPCB_DataKindType a) const { return (Bits >> static_cast<unsigned>(a)) & 1u; }
  constexpr void Include(pclPCB_DataKindType a) { Bits = static_cast<uint8_t>(Bits | (1u << static_cast<unsigned>(a))); }
  friend constexpr bool operator==(const pclPCB_DataKindSetType&, const pclPCB_DataKindSetType&) = default;
};

inline constexpr pclPCB_DataKindSetType pclPCB_AllDataKinds{7};

struct pclPCB_PropertyType {
  static constexpr size_t Size = 106;

  uint64_t PointCount = 0;
  TDoubleVolume BoundingVolume;  // of the positions as stored
  TDoubleVolume LawVolume;       // of the raw file coordinates
  pclPCB_PointPrecisionType PointPrecision = pclPCB_PointPrecisionType::_pclPPSingle;
  pclPCB_DataKindSetType ContainKinds = pclPCB_AllDataKinds;

  void Encode(uint8_t* aBytes) const;
  static pclPCB_PropertyType Decode(const uint8_t* aBytes);
};

struct pclPCB_Vertex3fType {
  static constexpr size_t Size = 18;

  TPoint3S Pos;
  TColor4B Color;
  uint16_t Strength = 0xFFFF;

  void Encode(uint8_t* aBytes) const;
  static pclPCB_Vertex3fType Decode(const uint8_t* aBytes);
};

// Where the vertices start.
inline constexpr size_t pclPCB_VertexOffset = pclPCB_HeaderType::Size + pclPCB_PropertyType::Size;
static_assert(pclPCB_VertexOffset == 170);
