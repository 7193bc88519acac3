/*
 * Computes on colours, box volumes and geographic angles without shared state, each function
 * depending only on its arguments. Volumes keep their y, x, z field order throughout, and the two
 * angle conversions agree on where a minus sign may stand.
 */
#include "ZqCore/ZqTypes.h"

#include <cmath>
#include <limits>

uint32_t BlendColour(uint32_t aColour1, uint32_t aColour2, double aMin, double aMax,
                     double aValue) {
  double t = 0.0;
  if (aMax != aMin && !std::isnan(aValue)) t = (aValue - aMin) / (aMax - aMin);
  if (!(t > 0.0)) t = 0.0;  // also catches NaN from infinite bounds
  if (t > 1.0) t = 1.0;
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    double c1 = (aColour1 >> shift) & 0xFF;
    double c2 = (aColour2 >> shift) & 0xFF;
    // With t kept within 0 to 1, c stays within 0 to 255 and cannot spill into the next channel; 0
    // and 255 at t = 0.5 give 127.5, rounded to 128.
    auto c = static_cast<uint32_t>(std::lround(c1 + (c2 - c1) * t));
    result |= c << shift;
  }
  return result;
}

TPoint3D GetSize(const TDoubleVolume& v) {
  return {std::fabs(v.x2 - v.x1), std::fabs(v.y1 - v.y2), std::fabs(v.z1 - v.z2)};
}

TPoint3D GetCentroid(const TDoubleVolume& v) {
  return {(v.x1 + v.x2) * 0.5, (v.y1 + v.y2) * 0.5, (v.z1 + v.z2) * 0.5};
}

TDoubleVolume Offset(const TDoubleVolume& v, const TPoint3D& d) {
  return {v.y1 + d.y, v.x1 + d.x, v.z1 + d.z, v.y2 + d.y, v.x2 + d.x, v.z2 + d.z};
}

TDoubleVolume operator*(const TDoubleVolume& v, const TPoint3D& s) {
  return {v.y1 * s.y, v.x1 * s.x, v.z1 * s.z, v.y2 * s.y, v.x2 * s.x, v.z2 * s.z};
}

double DMSToDegrees(const DMSType& a) {
  // Widened to double before abs, because the lowest int32_t has no positive counterpart.
  double size = std::abs(static_cast<double>(a.Degrees)) +
                std::abs(static_cast<double>(a.Minutes)) / 60.0 + std::fabs(a.Seconds) / 3600.0;
  bool negative = a.Degrees < 0 || a.Minutes < 0 || a.Seconds < 0;
  return negative ? -size : size;
}

DMSType DegreesToDMS(double aDegrees) {
  // Staying below 2147483647 leaves room for the carry that may add one degree before the cast.
  if (!std::isfinite(aDegrees) || std::fabs(aDegrees) >= 2147483647.0)
    return {0, 0, std::numeric_limits<double>::quiet_NaN()};
  double size = std::fabs(aDegrees);
  double degrees = std::floor(size);
  double minutesAll = (size - degrees) * 60.0;
  double minutes = std::floor(minutesAll);
  double seconds = (minutesAll - minutes) * 60.0;
  // 2.3 leaves 17 minutes and 59.9999999999 seconds through rounding; this turns it into 18
  // minutes and 0 seconds.
  if (seconds >= 60.0 - 1e-9) {
    seconds = 0.0;
    minutes += 1.0;
  }
  if (minutes >= 60.0) {
    minutes -= 60.0;
    degrees += 1.0;
  }
  DMSType r{static_cast<int32_t>(degrees), static_cast<int32_t>(minutes), seconds};
  // An integer 0 cannot hold a minus, so -0.5 becomes 0, -30, 0, which DMSToDegrees reads back as
  // -0.5.
  if (aDegrees < 0) {
    if (r.Degrees != 0)
      r.Degrees = -r.Degrees;
    else if (r.Minutes != 0)
      r.Minutes = -r.Minutes;
    else
      r.Seconds = -r.Seconds;
  }
  return r;
}
