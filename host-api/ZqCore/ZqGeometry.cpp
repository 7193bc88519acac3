/*
 * Computes in double precision wherever lengths and angles matter, and narrows to float only when
 * a GLPointType or matrix is filled. Normalise is the common base: the rotation, cross-direction
 * and parallel tests lean on its answer of ZERO_VECTOR for input without a direction, and turn
 * that into an identity, an unmoved point or a plain true. Turns in degrees go through
 * SinCosDegrees so that quarter turns stay exact. The functions keep no state between calls.
 */
#include "ZqCore/ZqGeometry.h"

#include <cmath>
#include <numbers>

double VectorLength(const TPoint3D& a) { return std::sqrt(DotProduct(a, a)); }

double Distance(const TPoint3D& a, const TPoint3D& b) { return VectorLength(a - b); }

// The test is written as a negated "greater than" so that a NaN length also ends in ZERO_VECTOR.
// The separate check for 0 matters when aMinLength is negative, where the first test alone would
// let a division by zero through.
TPoint3D Normalise(const TPoint3D& a, double aMinLength) {
  double length = VectorLength(a);
  if (!(length > aMinLength) || length == 0.0) return ZERO_VECTOR;
  return a / length;
}

bool PointsEqual(const TPoint3D& a, const TPoint3D& b, double aTolerance) {
  return std::fabs(a.x - b.x) <= aTolerance && std::fabs(a.y - b.y) <= aTolerance &&
         std::fabs(a.z - b.z) <= aTolerance;
}

bool Parallel(const TPoint3D& a, const TPoint3D& b, double aTolerance) {
  TPoint3D ua = Normalise(a), ub = Normalise(b);
  if (ua == ZERO_VECTOR || ub == ZERO_VECTOR) return true;
  // For unit vectors the length of the cross product is the sine of the angle between them, so a
  // tolerance of 0.01 accepts directions about 0.57 degrees apart, or as far from opposite.
  return VectorLength(CrossProduct(ua, ub)) <= aTolerance;
}

bool IntersectPlaneAndLine(const TPoint3D& aPlanePoint, const TPoint3D& aPlaneNormal,
                           const TPoint3D& aLinePoint1, const TPoint3D& aLinePoint2,
                           TPoint3D& aIntersection) {
  TPoint3D direction = aLinePoint2 - aLinePoint1;
  double denominator = DotProduct(aPlaneNormal, direction);
  // Scaling the threshold by both lengths makes the test depend on the angle alone, not on units.
  // A zero normal or two equal line points give 0 > 0, which also answers false.
  double scale = VectorLength(aPlaneNormal) * VectorLength(direction);
  if (!(std::fabs(denominator) > 1e-12 * scale)) return false;
  // t counts in steps from point 1 to point 2 and is not limited to 0..1. With the plane z = 0 and
  // points at z = 2 and z = 1, t = -2 / -1 = 2 and the hit lies beyond point 2.
  double t = DotProduct(aPlaneNormal, aPlanePoint - aLinePoint1) / denominator;
  if (!std::isfinite(t)) return false;
  aIntersection = aLinePoint1 + direction * t;
  return true;
}

double Atan2(double y, double x, double aEpsilon) {
  if (std::fabs(y) < aEpsilon && std::fabs(x) < aEpsilon) return 0.0;
  return std::atan2(y, x);
}

void SinCosDegrees(double aDegrees, double& aSin, double& aCos) {
  // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 below, giving sine -1 and
  // cosine 0 exactly.
  double turn = std::fmod(aDegrees, 360.0);
  if (turn < 0) turn += 360.0;
  if (turn == 0.0) {
    aSin = 0.0, aCos = 1.0;
  } else if (turn == 90.0) {
    aSin = 1.0, aCos = 0.0;
  } else if (turn == 180.0) {
    aSin = 0.0, aCos = -1.0;
  } else if (turn == 270.0) {
    aSin = -1.0, aCos = 0.0;
  } else {
    // Taken from aDegrees, not turn: adding 360 to a tiny negative angle would round the angle
    // away.
    double radians = DegToRad(aDegrees);
    aSin = std::sin(radians);
    aCos = std::cos(radians);
  }
}

TDoublePoint RotatePoint(const TDoublePoint& p, double aDegrees) {
  double s, c;
  SinCosDegrees(aDegrees, s, c);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

GLPointType GLPointFrom(const TPoint3D& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f};
}

GLPointType GLPointFrom(float x, float y, float z) { return {x, y, z, 1.0f}; }

TGLMatrix4f ZqRotateMatrixAboutAxis(double aDegrees, const GLPointType& aAxis) {
  TGLMatrix4f r;
  TPoint3D u = Normalise({aAxis.x, aAxis.y, aAxis.z});
  if (u == ZERO_VECTOR) return r;
  double s, c;
  SinCosDegrees(aDegrees, s, c);
  // Axis-angle form of the rotation, worked out row by row in double and stored column by column.
  // A turn of 90 about Z has e[1][0] = 1 and e[0][1] = -1, which land in m[1] and m[4].
  double k = 1.0 - c;
  double e[3][3] = {
      {c + u.x * u.x * k, u.x * u.y * k - u.z * s, u.x * u.z * k + u.y * s},
      {u.y * u.x * k + u.z * s, c + u.y * u.y * k, u.y * u.z * k - u.x * s},
      {u.z * u.x * k - u.y * s, u.z * u.y * k + u.x * s, c + u.z * u.z * k}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      r.m[column * 4 + row] = static_cast<float>(e[row][column]);
  return r;
}

// ---------------------------------------------------------------- GLPointType arithmetic

GLPointType AsGLPointType(float x, float y, float z, float w) { return {x, y, z, w}; }

GLPointType ZqDifference(const GLPointType& a, const GLPointType& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// A positive angle carries +z towards +x here, the opposite sense to ZqFindRotateRadians, whose
// result needs its sign changed before it is passed in.
TGLMatrix4f ZqRotateMatrixY(float aRadians) {
  return ZqRotateMatrixAboutAxis(RadToDeg(aRadians), AsGLPointType(0, 1, 0));
}

// The result is not divided by w. A point with w = 0 skips the translation column and is turned as
// a direction.
GLPointType ZqMultiplyF(const TGLMatrix4f& aMatrix, const GLPointType& aPoint) {
  const float v[4] = {aPoint.x, aPoint.y, aPoint.z, aPoint.w};
  float r[4] = {};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) r[row] += aMatrix.At(row, column) * v[column];
  return {r[0], r[1], r[2], r[3]};
}

GLPointType ZqAdd(const GLPointType& a, const GLPointType& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }

GLPointType ZqScale(const GLPointType& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w}; }

GLPointType ZqNormalize(const GLPointType& a) {
  TPoint3D u = Normalise({a.x, a.y, a.z});
  return {static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z), 0.0f};
}

GLPointType ZqCrossProduct(const GLPointType& a, const GLPointType& b) {
  TPoint3D c = CrossProduct({a.x, a.y, a.z}, {b.x, b.y, b.z});
  return {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z), 0.0f};
}

double ZqDistance(const GLPointType& a, const GLPointType& b) {
  return Distance({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

GLPointType ZqRotateAbout(const GLPointType& aPoint, const GLPointType& aPivot, const GLPointType& aAxis,
                          double aRadians) {
  TPoint3D u = Normalise({aAxis.x, aAxis.y, aAxis.z});
  if (u == ZERO_VECTOR) return aPoint;
  // Rotation happens relative to the pivot, which is added back at the end: (2, 0, 0) about pivot
  // (1, 0, 0) and axis Z by pi/2 goes (1, 0, 0), (0, 1, 0), then (1, 1, 0).
  TPoint3D p{static_cast<double>(aPoint.x) - aPivot.x, static_cast<double>(aPoint.y) - aPivot.y,
             static_cast<double>(aPoint.z) - aPivot.z};
  // Rodrigues: p cos + (u x p) sin + u (u . p)(1 - cos).
  const double c = std::cos(aRadians), s = std::sin(aRadians);
  TPoint3D r = p * c + CrossProduct(u, p) * s + u * (DotProduct(u, p) * (1.0 - c));
  return {static_cast<float>(r.x + aPivot.x), static_cast<float>(r.y + aPivot.y),
          static_cast<float>(r.z + aPivot.z), aPoint.w};
}

double ZqFindRotateRadians(const GLPointType& aFrom, const GLPointType& aTo) {
  // About (0, -1, 0) the angle grows from +x towards +z: atan2(z, x).
  if ((aFrom.x == 0 && aFrom.z == 0) || (aTo.x == 0 && aTo.z == 0)) return 0.0;
  double turn = std::atan2(static_cast<double>(aTo.z), static_cast<double>(aTo.x)) -
                std::atan2(static_cast<double>(aFrom.z), static_cast<double>(aFrom.x));
  // From +z to +x the difference is 0 - pi/2, which becomes 3 pi/2.
  if (turn < 0) turn += 2 * std::numbers::pi;
  // A tiny negative turn plus 2 pi can round to 2 pi itself; this brings it back to 0 so the upper
  // bound stays excluded.
  if (turn >= 2 * std::numbers::pi) turn -= 2 * std::numbers::pi;
  return turn;
}

// (0, 2) becomes (pi/2, 2). The origin gives angle 0 and radius 0.
GLPoint2D ZqToPolar(const GLPoint2D& p) { return {std::atan2(p.y, p.x), std::hypot(p.x, p.y)}; }

GLPoint2D ZqFromPolar(const GLPoint2D& polar) {
  return {polar.y * std::cos(polar.x), polar.y * std::sin(polar.x)};
}
