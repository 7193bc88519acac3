// The host's linear (affine) transform: a local frame placed in an outer one.
//
// Conventions, fixed once for every user:
// - Right-handed frames and rotations: the local Z axis is X x Y, and a
//   positive angle turns Y towards Z about X, Z towards X about Y and X
//   towards Y about Z (as glRotate does). Angles are in degrees.
// - Every Apply* composes in the OUTER frame: it acts on the points after
//   the transform built so far. So ApplyRotationZ(a) followed by
//   ApplyTranslation(t) rotates points first, then moves them; a sequence of
//   Apply* calls reads in the order the points undergo them. (OpenGL's
//   glRotate/glTranslate compose in the local frame, so the same placement
//   is written to GL in the reverse call order; ApplyToOpenGL hides this.)
// - ApplyTransformation(A) makes the transform "this, then A"; in matrix
//   terms M := A * M, and ApplyUnTransformation(A) makes M := inverse(A) * M.
// - GetMatrix gives the host's layout: rows 0 to 2 are the images of the
//   local X, Y and Z unit vectors (scaled), row 3 the origin, so that
//   outer = local * M with local as a row (x, y, z, 1). Its memory is exactly
//   OpenGL's column-major order of the usual column-vector matrix.
#pragma once

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

struct ZQ_API TMatrix4D {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const double* Data() const { return &m[0][0]; }
  friend bool operator==(const TMatrix4D&, const TMatrix4D&) = default;
};

class ZQ_API ZqLinearTransformClass : public TObject {
 public:
  ZqLinearTransformClass();  // the identity

  // The frame with its origin at aOrigin, its X axis along aUnitX and its Y
  // axis in the plane of aUnitX and aUnitY (both are normalised, and Y is
  // made perpendicular to X). Raises EZqError, leaving the transform as it
  // was, when the two give no plane.
  void SetTransformationWith(const TPoint3D& aOrigin, const TPoint3D& aUnitX,
                             const TPoint3D& aUnitY);
  // The frame of a spec record (see CoordinateSystemSpecType); EZqError as above.
  void SetTransformationWith(const CoordinateSystemSpecType& aSpec);

  void ApplyTranslation(const TPoint3D& aOffset);
  void ApplyTranslation(double dx, double dy, double dz);
  // About the outer frame's axes through its origin.
  void ApplyRotationX(double aDegrees);
  void ApplyRotationY(double aDegrees);
  void ApplyRotationZ(double aDegrees);
  // Along the outer frame's axes, about its origin.
  void ApplyScale(double sx, double sy, double sz);
  void ApplyTransformation(const ZqLinearTransformClass& aTransform);
  // EZqError when aTransform cannot be inverted (a zero scale).
  void ApplyUnTransformation(const ZqLinearTransformClass& aTransform);
  void Assign(const ZqLinearTransformClass& aSource);

  TMatrix4D GetMatrix() const;
  TPoint3D GetBasisOrigin() const;
  // The directions of the local axes in the outer frame, unit length
  // whatever the scale; ZERO_VECTOR for an axis scaled to nothing.
  TPoint3D GetUnitXVector() const;
  TPoint3D GetUnitYVector() const;
  TPoint3D GetUnitZVector() const;

  // Local point to the outer frame.
  virtual TPoint3D Transform(const TPoint3D& aPoint) const;
  // Outer point to the local frame; EZqError when the transform cannot be
  // inverted.
  virtual TPoint3D UnTransform(const TPoint3D& aPoint) const;
  // Multiplies the current OpenGL matrix by this transform, so that local
  // coordinates drawn afterwards land where Transform puts them.
  virtual void ApplyToOpenGL() const;

 private:
  void ApplyRotation(int aAxis, double aDegrees);  // 0, 1, 2: X, Y, Z
  void PreMultiply(const double aOp[16]);
  void SetMatrix(const double aM[16]);
  const double* CheckedInverse() const;

  // Both column-major, column-vector convention (GL order). The inverse is
  // kept up to date by every change, so the const operations never write.
  double p_M[16];
  double p_Inverse[16];
  bool p_Invertible = true;
};
