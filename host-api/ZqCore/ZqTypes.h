// The host's core records: points, colours, rectangles, volumes, frame specs
// and geographic angles. Plain aggregates, laid out as the host's records.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

// ---------------------------------------------------------------- points

// A point or vector in scene coordinates, metres.
struct ZQ_API TPoint3D {
  double x = 0, y = 0, z = 0;
  friend constexpr bool operator==(const TPoint3D&, const TPoint3D&) = default;
};

// The same in single precision, for points stored in bulk.
struct ZQ_API TPoint3S {
  float x = 0, y = 0, z = 0;
  friend constexpr bool operator==(const TPoint3S&, const TPoint3S&) = default;
};

// Three singles as the GL code passes them; the same record as TPoint3S.
using GLPointType3 = TPoint3S;

// Four singles; w is 1 for positions and 0 for directions.
struct ZQ_API GLPointType {
  float x = 0, y = 0, z = 0, w = 0;
  friend constexpr bool operator==(const GLPointType&, const GLPointType&) = default;
};

struct ZQ_API GLPoint2D {
  double x = 0, y = 0;
  friend constexpr bool operator==(const GLPoint2D&, const GLPoint2D&) = default;
};

struct ZQ_API TDoublePoint {
  double x = 0, y = 0;
  friend constexpr bool operator==(const TDoublePoint&, const TDoublePoint&) = default;
};

// A two-value position of the host's coordinate convertor (plane x and y).
struct ZQ_API ZqPointType {
  double x = 0, y = 0;
  friend constexpr bool operator==(const ZqPointType&, const ZqPointType&) = default;
};

constexpr TPoint3D ToPoint3D(const TPoint3S& p) { return {p.x, p.y, p.z}; }
constexpr TPoint3S ToPoint3S(const TPoint3D& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// ---------------------------------------------------------------- colours

struct ZQ_API TColor4B {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend constexpr bool operator==(const TColor4B&, const TColor4B&) = default;
};

struct ZQ_API TColor3B {
  uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const TColor3B&, const TColor3B&) = default;
};

// A colour seen in a picture; a carries the weight of the colour.
struct ZQ_API TColor3BA {
  uint8_t r = 0, g = 0, b = 0;
  float a = 0;
  friend constexpr bool operator==(const TColor3BA&, const TColor3BA&) = default;
};

// Black with weight 0.
inline constexpr TColor3BA ZERO_COLOR3BA{0, 0, 0, 0.0f};

// Mixes two colours in the Windows layout 0x00BBGGRR (red in the low byte):
// aValue at aMin gives aColour1, at aMax aColour2, in between each channel
// linearly (rounded); aValue outside the range is taken at its nearer end.
// System colour numbers (high byte set) are not resolved here.
ZQ_API uint32_t BlendColour(uint32_t aColour1, uint32_t aColour2, double aMin, double aMax,
                            double aValue);

// ---------------------------------------------------------------- rectangles, volumes

// Field order as the host holds it: Top and Bottom bound y, Left and Right x.
struct ZQ_API TDoubleRect {
  double Top = 0, Left = 0, Bottom = 0, Right = 0;
  friend constexpr bool operator==(const TDoubleRect&, const TDoubleRect&) = default;
};

// An axis-aligned box. Fields 1 and 4 bound y, 2 and 5 bound x, 3 and 6
// bound z; DoubleVolume and the bounding-volume calculator put the upper y,
// the lower x and the upper z first. Other producers may hold either order.
struct ZQ_API TDoubleVolume {
  double y1 = 0, x1 = 0, z1 = 0, y2 = 0, x2 = 0, z2 = 0;
  friend constexpr bool operator==(const TDoubleVolume&, const TDoubleVolume&) = default;
};

constexpr TDoubleVolume DoubleVolume(double aUpperY, double aLowerX, double aUpperZ,
                                     double aLowerY, double aUpperX, double aLowerZ) {
  return {aUpperY, aLowerX, aUpperZ, aLowerY, aUpperX, aLowerZ};
}

// Extent of each axis, never negative whatever the order of the bounds.
ZQ_API TPoint3D GetSize(const TDoubleVolume& aVolume);
// Mean of the two bounds of each axis.
ZQ_API TPoint3D GetCentroid(const TDoubleVolume& aVolume);
// The volume moved by aOffset.
ZQ_API TDoubleVolume Offset(const TDoubleVolume& aVolume, const TPoint3D& aOffset);
// Each bound multiplied by the scale of its axis.
ZQ_API TDoubleVolume operator*(const TDoubleVolume& aVolume, const TPoint3D& aScale);

// ---------------------------------------------------------------- frames

// A frame given by points: its Z axis along Normal, its origin at Origin;
// the X axis points from the origin towards XAxisPoint (taken into the plane
// normal to Z). When XAxisPoint gives no direction (it lies on the normal
// line through the origin) the Y axis points towards YAxisPoint instead.
struct ZQ_API CoordinateSystemSpecType {
  TPoint3D Normal, Origin, XAxisPoint, YAxisPoint;
};

// ---------------------------------------------------------------- geographic angles

// Whole degrees and minutes and the seconds; the angle is negative when any
// part is negative, and its size is |Degrees| + |Minutes|/60 + |Seconds|/3600.
struct ZQ_API DMSType {
  int32_t Degrees = 0, Minutes = 0;
  double Seconds = 0;
  friend constexpr bool operator==(const DMSType&, const DMSType&) = default;
};

inline constexpr DMSType DMS_ZERO{0, 0, 0.0};

struct ZQ_API DMSPointType {
  DMSType Longitude, Latitude;
  friend constexpr bool operator==(const DMSPointType&, const DMSPointType&) = default;
};

// Decimal degrees.
struct ZQ_API DDPointType {
  double Latitude = 0, Longitude = 0;
  friend constexpr bool operator==(const DDPointType&, const DDPointType&) = default;
};

ZQ_API double DMSToDegrees(const DMSType& aDMS);
// The sign goes on the first non-zero part; seconds within a nanosecond of
// a full minute carry into the minutes. A value that is not a finite number
// of degrees within the integer range gives 0 degrees, 0 minutes and NaN
// seconds, so that a failed conversion stays visible as such.
ZQ_API DMSType DegreesToDMS(double aDegrees);
