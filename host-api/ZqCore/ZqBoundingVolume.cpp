/*
 * Grows a box by widening a lower and an upper corner with each point, while a separate flag tells
 * an empty box from one around the origin.
 */
#include "ZqCore/ZqBoundingVolume.h"

#include <algorithm>
#include <cmath>

void ZqBoundingVolumeCalculatorClass::Reset() {
  p_Empty = true;
  p_Lower = p_Upper = TPoint3D{};
}

void ZqBoundingVolumeCalculatorClass::Reset(const TDoubleVolume& aVolume) {
  Reset();
  AddPoint(aVolume);
}

void ZqBoundingVolumeCalculatorClass::AddPoint(const TPoint3D& p) {
  if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return;
  if (p_Empty) {
    // Merging the first point with the zero bounds would pull in the origin: (5, 5, 5) alone would
    // span 0 to 5.
    p_Lower = p_Upper = p;
    p_Empty = false;
    return;
  }
  p_Lower = {std::min(p_Lower.x, p.x), std::min(p_Lower.y, p.y), std::min(p_Lower.z, p.z)};
  p_Upper = {std::max(p_Upper.x, p.x), std::max(p_Upper.y, p.y), std::max(p_Upper.z, p.z)};
}

// Two opposite corners are enough, since the bounds are sorted on each axis separately.
void ZqBoundingVolumeCalculatorClass::AddPoint(const TDoubleVolume& v) {
  AddPoint(TPoint3D{v.x1, v.y1, v.z1});
  AddPoint(TPoint3D{v.x2, v.y2, v.z2});
}

TDoubleVolume ZqBoundingVolumeCalculatorClass::GetVolume() const {
  return DoubleVolume(p_Upper.y, p_Lower.x, p_Upper.z, p_Lower.y, p_Upper.x, p_Lower.z);
}

TPoint3D ZqBoundingVolumeCalculatorClass::GetLower() const { return p_Lower; }

TPoint3D ZqBoundingVolumeCalculatorClass::GetUpper() const { return p_Upper; }

TPoint3D ZqBoundingVolumeCalculatorClass::GetCentroid() const {
  return {(p_Lower.x + p_Upper.x) * 0.5, (p_Lower.y + p_Upper.y) * 0.5,
          (p_Lower.z + p_Upper.z) * 0.5};
}
