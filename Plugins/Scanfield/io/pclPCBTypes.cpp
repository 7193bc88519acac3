/*
 * Turns the records of a PCB file into bytes and back, one field at a time at fixed offsets, so
 * neither struct padding nor the machine's byte order reaches the file. Each Encode and its Decode
 * rely on the same offsets and must change together. The caller provides at least Size bytes, as
 * no length is passed in, and judges prefix and version itself, since Decode copies them as they
 * stand.
 */
#include "io/pclPCBTypes.h"

#include <algorithm>

#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

// The six doubles of a volume in field order.
void PutVolume(uint8_t* b, const TDoubleVolume& v) {
  // The fields are named here, while GetVolume fills them by position, so another member order in
  // TDoubleVolume would alter only the reading.
  const double fields[] = {v.y1, v.x1, v.z1, v.y2, v.x2, v.z2};
  for (size_t i = 0; i < 6; ++i) ZqPutLE<double>(b + 8 * i, fields[i]);
}

TDoubleVolume GetVolume(const uint8_t* b) {
  return {ZqGetLE<double>(b), ZqGetLE<double>(b + 8), ZqGetLE<double>(b + 16),
          ZqGetLE<double>(b + 24), ZqGetLE<double>(b + 32), ZqGetLE<double>(b + 40)};
}

}  // namespace

void pclPCB_HeaderType::Encode(uint8_t* b) const {
  std::copy(FormatPrefix.begin(), FormatPrefix.end(), b);
  std::copy(FormatVersion.begin(), FormatVersion.end(), b + 4);
  std::copy(Reserved.begin(), Reserved.end(), b + 8);
}

pclPCB_HeaderType pclPCB_HeaderType::Decode(const uint8_t* b) {
  pclPCB_HeaderType h;
  std::copy(b, b + 4, h.FormatPrefix.begin());
  std::copy(b + 4, b + 8, h.FormatVersion.begin());
  std::copy(b + 8, b + Size, h.Reserved.begin());
  return h;
}

void pclPCB_PropertyType::Encode(uint8_t* b) const {
  ZqPutLE<uint64_t>(b, PointCount);
  PutVolume(b + 8, BoundingVolume);
  PutVolume(b + 56, LawVolume);
  // A volume takes 6 * 8 = 48 bytes: 8 + 48 = 56 and 56 + 48 = 104, where the two single bytes
  // begin.
  b[104] = static_cast<uint8_t>(PointPrecision);
  b[105] = ContainKinds.Bits;
}

pclPCB_PropertyType pclPCB_PropertyType::Decode(const uint8_t* b) {
  pclPCB_PropertyType p;
  p.PointCount = ZqGetLE<uint64_t>(b);
  p.BoundingVolume = GetVolume(b + 8);
  p.LawVolume = GetVolume(b + 56);
  p.PointPrecision = static_cast<pclPCB_PointPrecisionType>(b[104]);
  p.ContainKinds.Bits = b[105];
  return p;
}

void pclPCB_Vertex3fType::Encode(uint8_t* b) const {
  ZqPutLE<float>(b, Pos.x);
  ZqPutLE<float>(b + 4, Pos.y);
  ZqPutLE<float>(b + 8, Pos.z);
  b[12] = Color.r;
  b[13] = Color.g;
  b[14] = Color.b;
  b[15] = Color.a;
  ZqPutLE<uint16_t>(b + 16, Strength);
}

pclPCB_Vertex3fType pclPCB_Vertex3fType::Decode(const uint8_t* b) {
  pclPCB_Vertex3fType v;
  v.Pos = {ZqGetLE<float>(b), ZqGetLE<float>(b + 4), ZqGetLE<float>(b + 8)};
  v.Color = {b[12], b[13], b[14], b[15]};
  v.Strength = ZqGetLE<uint16_t>(b + 16);
  return v;
}
