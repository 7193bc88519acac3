// Accumulates the axis-aligned bounding volume of points and volumes.
#pragma once

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

class ZQ_API ZqBoundingVolumeCalculatorClass : public TObject {
 public:
  // Empty: holds nothing until the first point.
  void Reset();
  // Holds exactly aVolume (its bounds in either order on each axis).
  void Reset(const TDoubleVolume& aVolume);

  // Points with a NaN coordinate are skipped: they would spoil every bound.
  void AddPoint(const TPoint3D& aPoint);
  void AddPoint(const TDoubleVolume& aVolume);

  bool IsEmpty() const { return p_Empty; }

  // Built as DoubleVolume builds it (upper y, lower x, upper z, lower y,
  // upper x, lower z). While empty, the volume, lower, upper and centroid
  // are all zero, at the origin.
  TDoubleVolume GetVolume() const;
  TPoint3D GetLower() const;
  TPoint3D GetUpper() const;
  TPoint3D GetCentroid() const;

 private:
  bool p_Empty = true;
  TPoint3D p_Lower, p_Upper;
};
