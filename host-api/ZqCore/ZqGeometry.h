// Vector arithmetic and small geometric helpers of the host's core.
// Rotations are right-handed: a positive angle about an axis turns the next
// axis towards the one after it (X towards Y about Z), as glRotate does.
#pragma once

#include <numbers>

#include "ZqCore/ZqTypes.h"

inline constexpr TPoint3D ZERO_VECTOR{0, 0, 0};

constexpr double DegToRad(double aDegrees) { return aDegrees * (std::numbers::pi / 180.0); }
constexpr double RadToDeg(double aRadians) { return aRadians * (180.0 / std::numbers::pi); }

constexpr TPoint3D operator+(const TPoint3D& a, const TPoint3D& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr TPoint3D operator-(const TPoint3D& a, const TPoint3D& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr TPoint3D operator-(const TPoint3D& a) { return {-a.x, -a.y, -a.z}; }
constexpr TPoint3D operator*(const TPoint3D& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr TPoint3D operator*(double s, const TPoint3D& a) { return a * s; }
constexpr TPoint3D operator/(const TPoint3D& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

constexpr TDoublePoint operator+(const TDoublePoint& a, const TDoublePoint& b) {
  return {a.x + b.x, a.y + b.y};
}
constexpr TDoublePoint operator-(const TDoublePoint& a, const TDoublePoint& b) {
  return {a.x - b.x, a.y - b.y};
}

constexpr double DotProduct(const TPoint3D& a, const TPoint3D& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr TPoint3D CrossProduct(const TPoint3D& a, const TPoint3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
ZQ_API double VectorLength(const TPoint3D& a);
ZQ_API double Distance(const TPoint3D& a, const TPoint3D& b);

// The unit vector along a; ZERO_VECTOR when a is no longer than aMinLength
// (so a zero vector never divides by zero).
ZQ_API TPoint3D Normalise(const TPoint3D& a, double aMinLength = 0.0);

// True when every coordinate differs by at most aTolerance.
ZQ_API bool PointsEqual(const TPoint3D& a, const TPoint3D& b, double aTolerance);

// True when a and b lie on one line through the origin, pointing the same or
// opposite ways: |unit(a) x unit(b)| <= aTolerance. A zero vector is taken
// as parallel to anything.
ZQ_API bool Parallel(const TPoint3D& a, const TPoint3D& b, double aTolerance);

// Where the line through aLinePoint1 and aLinePoint2 meets the plane through
// aPlanePoint with normal aPlaneNormal; false (aIntersection untouched) when
// the line runs parallel to the plane or the inputs are degenerate.
ZQ_API bool IntersectPlaneAndLine(const TPoint3D& aPlanePoint, const TPoint3D& aPlaneNormal,
                                  const TPoint3D& aLinePoint1, const TPoint3D& aLinePoint2,
                                  TPoint3D& aIntersection);

// atan2 that answers 0 when both |y| and |x| are below aEpsilon.
ZQ_API double Atan2(double y, double x, double aEpsilon);

// The 2D point turned counter-clockwise (x towards y) about the origin.
ZQ_API TDoublePoint RotatePoint(const TDoublePoint& aPoint, double aDegrees);

// A position in single precision, w = 1.
ZQ_API GLPointType GLPointFrom(const TPoint3D& aPoint);
ZQ_API GLPointType GLPointFrom(float x, float y, float z);

// A 4x4 single-precision matrix as OpenGL keeps it: column by column, so
// At(row, column) = m[column * 4 + row] in the usual column-vector sense.
struct ZQ_API TGLMatrix4f {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  constexpr float At(int aRow, int aColumn) const { return m[aColumn * 4 + aRow]; }
};

// The rotation by aDegrees about aAxis (normalised here; the fourth value is
// ignored), as glRotatef builds it. A zero axis gives the identity.
ZQ_API TGLMatrix4f ZqRotateMatrixAboutAxis(double aDegrees, const GLPointType& aAxis);

// The turn by aRadians about the up axis (0, 1, 0), as glRotatef builds it
// from the angle in degrees.
ZQ_API TGLMatrix4f ZqRotateMatrixY(float aRadians);
// The matrix times the point (x, y, z, w), in single precision.
ZQ_API GLPointType ZqMultiplyF(const TGLMatrix4f& aMatrix, const GLPointType& aPoint);

// Sine and cosine of an angle in degrees, exact at multiples of 90 degrees.
ZQ_API void SinCosDegrees(double aDegrees, double& aSin, double& aCos);

// ---------------------------------------------------------------- GLPointType arithmetic
// These act on x, y and z; the results are directions (w = 0) unless said
// otherwise. Angles are radians and follow the right-handed rule above, so
// about the down axis (0, -1, 0) a positive turn carries +x towards +z.

inline constexpr GLPointType GLZERO{0, 0, 0, 0};

ZQ_API GLPointType AsGLPointType(float x, float y, float z, float w = 0);
// a - b.
ZQ_API GLPointType ZqDifference(const GLPointType& a, const GLPointType& b);
// a + b; w is a's.
ZQ_API GLPointType ZqAdd(const GLPointType& a, const GLPointType& b);
// a * s; w is a's.
ZQ_API GLPointType ZqScale(const GLPointType& a, float s);
// The unit vector along a; GLZERO for a zero vector, never a non-number.
ZQ_API GLPointType ZqNormalize(const GLPointType& a);
ZQ_API GLPointType ZqCrossProduct(const GLPointType& a, const GLPointType& b);
ZQ_API double ZqDistance(const GLPointType& a, const GLPointType& b);
// aPoint turned about the line through aPivot along aAxis by aRadians; w is
// aPoint's. A zero axis leaves the point where it is.
ZQ_API GLPointType ZqRotateAbout(const GLPointType& aPoint, const GLPointType& aPivot,
                                 const GLPointType& aAxis, double aRadians);
// The turn about the down axis (0, -1, 0) that carries aFrom's direction in
// the ground plane (x, z) onto aTo's, in [0, 2 pi); 0 when either has no
// direction in that plane.
ZQ_API double ZqFindRotateRadians(const GLPointType& aFrom, const GLPointType& aTo);

// Plane polar form of (x, y): x = the angle from the x axis towards the y
// axis, in (-pi, pi], y = the radius. ZqFromPolar turns it back.
ZQ_API GLPoint2D ZqToPolar(const GLPoint2D& aPoint);
ZQ_API GLPoint2D ZqFromPolar(const GLPoint2D& aPolar);
