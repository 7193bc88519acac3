/*
 * Holds an affine transform as a column-major 4x4 matrix together with its inverse. Changes to the
 * matrix pass through SetMatrix, which recomputes the inverse, so the two stay in step. The Apply
 * operations build a small matrix and hand it to PreMultiply, so each acts after what is already
 * there, along the outer axes. Setting a frame from axes or points first makes them perpendicular
 * unit vectors and throws before anything is stored when they do not define one. Calls that need
 * the inverse obtain it through CheckedInverse.
 */
#include "ZqCore/ZqLinearTransform.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Element (row, column) of a column-major matrix.
inline double& At(double* m, int row, int column) { return m[column * 4 + row]; }
inline double At(const double* m, int row, int column) { return m[column * 4 + row]; }

// Leaves out the bottom row, so the matrix is taken as affine with last row 0 0 0 1.
TPoint3D Apply(const double* m, const TPoint3D& p) {
  return {At(m, 0, 0) * p.x + At(m, 0, 1) * p.y + At(m, 0, 2) * p.z + At(m, 0, 3),
          At(m, 1, 0) * p.x + At(m, 1, 1) * p.y + At(m, 1, 2) * p.z + At(m, 1, 3),
          At(m, 2, 0) * p.x + At(m, 2, 1) * p.y + At(m, 2, 2) * p.z + At(m, 2, 3)};
}

// Inverse of an affine matrix; false when its linear part is singular.
bool InvertAffine(const double* m, double* inv) {
  double a = At(m, 0, 0), b = At(m, 0, 1), c = At(m, 0, 2);
  double d = At(m, 1, 0), e = At(m, 1, 1), f = At(m, 1, 2);
  double g = At(m, 2, 0), h = At(m, 2, 1), i = At(m, 2, 2);
  // Cofactors already placed in transposed order, so dividing by the determinant gives the inverse
  // of the linear part directly.
  double c00 = e * i - f * h, c01 = c * h - b * i, c02 = b * f - c * e;
  double c10 = f * g - d * i, c11 = a * i - c * g, c12 = c * d - a * f;
  double c20 = d * h - e * g, c21 = b * g - a * h, c22 = a * e - b * d;
  double det = a * c00 + b * c10 + c * c20;
  // Only an exactly zero or non-finite determinant is refused; inv is then left unwritten.
  if (det == 0.0 || !std::isfinite(det)) return false;
  double k = 1.0 / det;
  double l[3][3] = {{c00 * k, c01 * k, c02 * k}, {c10 * k, c11 * k, c12 * k},
                    {c20 * k, c21 * k, c22 * k}};
  std::memcpy(inv, kIdentity, sizeof kIdentity);
  for (int r = 0; r < 3; ++r) {
    // The inverse's translation is minus the inverted linear part times the old one: scale 2 with
    // shift 6 inverts to scale 0.5 with shift -3.
    double t = 0.0;
    for (int col = 0; col < 3; ++col) {
      At(inv, r, col) = l[r][col];
      t -= l[r][col] * At(m, col, 3);
    }
    At(inv, r, 3) = t;
  }
  return true;
}

void Multiply(const double* a, const double* b, double* out) {
  // Built in a local array so that out may be the same matrix as a or b. The product applies b
  // first, then a.
  double r[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += At(a, row, k) * At(b, k, col);
      At(r, row, col) = s;
    }
  std::memcpy(out, r, sizeof r);
}

void Rotation(int aAxis, double aDegrees, double* out) {
  double s, c;
  SinCosDegrees(aDegrees, s, c);
  std::memcpy(out, kIdentity, sizeof kIdentity);
  // Cyclic order keeps the turn right-handed: axis 2 (Z) gives i = 0, j = 1, so X turns towards Y,
  // and axis 1 (Y) turns Z towards X.
  int i = (aAxis + 1) % 3, j = (aAxis + 2) % 3;  // i turns towards j
  At(out, i, i) = c;
  At(out, i, j) = -s;
  At(out, j, i) = s;
  At(out, j, j) = c;
}

// Fills m with the frame of the orthonormal axes x, y and the origin.
void FrameMatrix(const TPoint3D& origin, const TPoint3D& x, const TPoint3D& y, double* m) {
  TPoint3D z = CrossProduct(x, y);
  const TPoint3D columns[4] = {x, y, z, origin};
  std::memcpy(m, kIdentity, sizeof kIdentity);
  for (int col = 0; col < 4; ++col) {
    At(m, 0, col) = columns[col].x;
    At(m, 1, col) = columns[col].y;
    At(m, 2, col) = columns[col].z;
  }
}

// The part of v perpendicular to the unit vector n, normalised; zero when
// v has (next to) no such part.
TPoint3D PerpendicularUnit(const TPoint3D& v, const TPoint3D& n) {
  // The threshold follows the length of v, so what rounding leaves of a vector parallel to n
  // counts as zero instead of being blown up into a random direction.
  return Normalise(v - n * DotProduct(v, n), 1e-12 * VectorLength(v));
}

bool Orthonormal(const TPoint3D& x, const TPoint3D& y) {
  // About 45 times the spacing of doubles at 1, which leaves room for the rounding of axes that
  // were normalised before.
  constexpr double kTolerance = 1e-14;
  return std::abs(DotProduct(x, x) - 1) <= kTolerance && std::abs(DotProduct(y, y) - 1) <= kTolerance &&
         std::abs(DotProduct(x, y)) <= kTolerance;
}

}  // namespace

ZqLinearTransformClass::ZqLinearTransformClass() { SetMatrix(kIdentity); }

void ZqLinearTransformClass::SetMatrix(const double aM[16]) {
  std::memcpy(p_M, aM, sizeof p_M);
  // A singular matrix is still stored, and p_Inverse then keeps its earlier contents; read it only
  // through CheckedInverse.
  p_Invertible = InvertAffine(p_M, p_Inverse);
}

// The operation lands on the left, so order matters: after a shift by (1, 0, 0), a turn of 90
// about Z carries the origin on to (0, 1, 0).
void ZqLinearTransformClass::PreMultiply(const double aOp[16]) {
  double r[16];
  Multiply(aOp, p_M, r);
  SetMatrix(r);
}

const double* ZqLinearTransformClass::CheckedInverse() const {
  if (!p_Invertible) throw EZqError("The coordinate system cannot be inverted");
  return p_Inverse;
}

void ZqLinearTransformClass::SetTransformationWith(const TPoint3D& aOrigin,
                                                   const TPoint3D& aUnitX,
                                                   const TPoint3D& aUnitY) {
  // X keeps its direction and Y gives way: X (1, 0, 0) with Y (1, 1, 0) yields Y (0, 1, 0).
  TPoint3D x = Normalise(aUnitX);
  TPoint3D y = PerpendicularUnit(aUnitY, x);
  if (x == ZERO_VECTOR || y == ZERO_VECTOR)
    throw EZqError("The X and Y axes of a coordinate system must span a plane");
  // Once more, so that nearly parallel axes still come out perpendicular to
  // the last digit.
  y = PerpendicularUnit(y, x);
  // Axes that are orthonormal already (a frame written out and read back) are
  // kept bit for bit: normalising them again would drift their last digits on
  // every save and reopen.
  if (Orthonormal(aUnitX, aUnitY)) {
    x = aUnitX;
    y = aUnitY;
  }
  double m[16];
  FrameMatrix(aOrigin, x, y, m);
  SetMatrix(m);
}

void ZqLinearTransformClass::SetTransformationWith(const CoordinateSystemSpecType& aSpec) {
  TPoint3D z = Normalise(aSpec.Normal);
  if (z == ZERO_VECTOR) throw EZqError("The normal of a coordinate system must not be zero");
  // The X point need not lie in the plane. With normal (0, 0, 5), origin 0 and X point (3, 0, 2),
  // the part along the normal drops out and x is (1, 0, 0); the Y point is then not consulted.
  TPoint3D x = PerpendicularUnit(aSpec.XAxisPoint - aSpec.Origin, z);
  TPoint3D y;
  if (x != ZERO_VECTOR) {
    y = CrossProduct(z, x);
  } else {
    // The X point lies on the normal through the origin, so the Y point sets the direction
    // instead. The factor order in y x z keeps the frame right-handed.
    y = PerpendicularUnit(aSpec.YAxisPoint - aSpec.Origin, z);
    if (y == ZERO_VECTOR)
      throw EZqError("The axis points of a coordinate system lie on its normal");
    x = CrossProduct(y, z);
  }
  double m[16];
  FrameMatrix(aSpec.Origin, x, y, m);
  SetMatrix(m);
}

void ZqLinearTransformClass::ApplyTranslation(const TPoint3D& d) {
  ApplyTranslation(d.x, d.y, d.z);
}

void ZqLinearTransformClass::ApplyTranslation(double dx, double dy, double dz) {
  double op[16];
  std::memcpy(op, kIdentity, sizeof kIdentity);
  const double d[3] = {dx, dy, dz};
  for (int i = 0; i < 3; ++i) At(op, i, 3) = d[i];
  PreMultiply(op);
}

void ZqLinearTransformClass::ApplyRotation(int aAxis, double aDegrees) {
  double op[16];
  Rotation(aAxis, aDegrees, op);
  PreMultiply(op);
}

void ZqLinearTransformClass::ApplyRotationX(double aDegrees) { ApplyRotation(0, aDegrees); }
void ZqLinearTransformClass::ApplyRotationY(double aDegrees) { ApplyRotation(1, aDegrees); }
void ZqLinearTransformClass::ApplyRotationZ(double aDegrees) { ApplyRotation(2, aDegrees); }

// Scales about the outer origin, so the frame's own origin moves too: at (1, 0, 0) with sx = 3 it
// goes to (3, 0, 0). A zero factor leaves the transform without an inverse.
void ZqLinearTransformClass::ApplyScale(double sx, double sy, double sz) {
  double op[16];
  std::memcpy(op, kIdentity, sizeof kIdentity);
  const double s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i) At(op, i, i) = s[i];
  PreMultiply(op);
}

// Passing the object itself works, since the product is finished in a local array before p_M is
// overwritten.
void ZqLinearTransformClass::ApplyTransformation(const ZqLinearTransformClass& aTransform) {
  PreMultiply(aTransform.p_M);
}

// Throws when aTransform has no inverse, before this transform is changed.
void ZqLinearTransformClass::ApplyUnTransformation(const ZqLinearTransformClass& aTransform) {
  PreMultiply(aTransform.CheckedInverse());
}

void ZqLinearTransformClass::Assign(const ZqLinearTransformClass& aSource) {
  // Self-assignment is skipped because memcpy must not be given overlapping memory.
  if (&aSource != this) SetMatrix(aSource.p_M);
}

TMatrix4D ZqLinearTransformClass::GetMatrix() const {
  TMatrix4D r;
  std::memcpy(r.m, p_M, sizeof p_M);
  return r;
}

TPoint3D ZqLinearTransformClass::GetBasisOrigin() const {
  return {At(p_M, 0, 3), At(p_M, 1, 3), At(p_M, 2, 3)};
}

// Normalised because scaling can stretch the columns; a column scaled to zero comes back as
// ZERO_VECTOR.
TPoint3D ZqLinearTransformClass::GetUnitXVector() const {
  return Normalise({At(p_M, 0, 0), At(p_M, 1, 0), At(p_M, 2, 0)});
}

TPoint3D ZqLinearTransformClass::GetUnitYVector() const {
  return Normalise({At(p_M, 0, 1), At(p_M, 1, 1), At(p_M, 2, 1)});
}

TPoint3D ZqLinearTransformClass::GetUnitZVector() const {
  return Normalise({At(p_M, 0, 2), At(p_M, 1, 2), At(p_M, 2, 2)});
}

TPoint3D ZqLinearTransformClass::Transform(const TPoint3D& aPoint) const {
  return Apply(p_M, aPoint);
}

TPoint3D ZqLinearTransformClass::UnTransform(const TPoint3D& aPoint) const {
  return Apply(CheckedInverse(), aPoint);
}

// OpenGL reads matrices column by column too, so p_M goes in without transposing. It multiplies
// the current matrix, which needs a current context and the wanted matrix mode.
void ZqLinearTransformClass::ApplyToOpenGL() const { glMultMatrixd(p_M); }
