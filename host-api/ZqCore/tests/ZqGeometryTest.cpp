/*
 * Checks the point, volume, angle and colour records and the vector functions that work on them,
 * using small inputs whose results can be worked out by hand. The first namespace works mainly in
 * double precision on TPoint3D, the second on GLPointType and on the polar form of GLPoint2D. Each
 * has its own ExpectNear, and the type of the second argument picks the overload when the expected
 * value is a bare brace list. Results that must come out exactly use EXPECT_EQ, and rounded ones
 * use a tolerance. The tests share no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqTypes.h"

namespace {

// Compares false with everything, itself included, so a NaN result has to be checked with
// std::isnan and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectNear(const TPoint3D& expected, const TPoint3D& actual, double tolerance = 1e-12) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(ZqTypes, RecordsHaveTheHostLayout) {
  // These are checked while compiling, so a record that changes size stops the build before a test
  // can run. TColor3BA is 8 bytes because its float has to start at offset 4, which leaves one
  // padding byte after the three colour bytes.
  static_assert(sizeof(TPoint3D) == 24 && sizeof(TPoint3S) == 12);
  static_assert(sizeof(GLPointType) == 16 && sizeof(GLPoint2D) == 16);
  static_assert(sizeof(TColor4B) == 4 && sizeof(TColor3B) == 3 && sizeof(TColor3BA) == 8);
  static_assert(sizeof(TDoubleRect) == 32 && sizeof(TDoubleVolume) == 48);
  static_assert(sizeof(DMSType) == 16);
  // Field order of a volume: upper y, lower x, upper z, lower y, upper x, lower z.
  TDoubleVolume v = DoubleVolume(1, 2, 3, 4, 5, 6);
  // Reads the record as six consecutive doubles starting at y1. Argument number i + 1 must land in
  // field i, so swapping two fields or two constructor arguments shows up as a wrong number.
  const double* fields = &v.y1;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(i + 1, fields[i]);
  EXPECT_EQ((TColor3BA{0, 0, 0, 0.0f}), ZERO_COLOR3BA);
  EXPECT_EQ((DMSType{0, 0, 0.0}), DMS_ZERO);
}

TEST(ZqTypes, VolumeSizeCentroidOffsetAndScale) {
  // y from -1 to 3, x from 10 to 14, z from -6 to -2.
  TDoubleVolume v = DoubleVolume(3, 10, -2, -1, 14, -6);
  // Points are ordered x, y, z although the volume starts with y. The centroid is the middle of
  // each pair: x (10 + 14) / 2 = 12, y (3 - 1) / 2 = 1, z (-2 - 6) / 2 = -4.
  EXPECT_EQ((TPoint3D{4, 4, 4}), GetSize(v));
  EXPECT_EQ((TPoint3D{12, 1, -4}), GetCentroid(v));
  // The same box with its bounds held the other way round.
  TDoubleVolume reversed = DoubleVolume(-1, 14, -6, 3, 10, -2);
  // The size stays positive for swapped bounds, so callers need not sort them first.
  EXPECT_EQ(GetSize(v), GetSize(reversed));
  EXPECT_EQ(GetCentroid(v), GetCentroid(reversed));

  // The offset is x, y, z: y 3 + 1 = 4, x 10 + 2 = 12, z -2 + 3 = 1 for the first three fields.
  EXPECT_EQ(DoubleVolume(4, 12, 1, 0, 16, -3), Offset(v, {2, 1, 3}));
  // Scaling multiplies the bounds themselves, so it works about the origin and moves the box as
  // well: x from 10..14 becomes 20..28, not a box that grows around its old centre.
  EXPECT_EQ(DoubleVolume(9, 20, -8, -3, 28, -24), (v * TPoint3D{2, 3, 4}));
}

TEST(ZqTypes, DegreesMinutesSeconds) {
  struct Case {
    DMSType dms;
    double degrees;
  };
  // An integer zero has no sign, so an angle between -1 and 0 degrees carries its minus on the
  // first part that is not zero: -0.5 is 0, -30, 0 and -0.01 is 0, 0, -36.
  const Case cases[] = {
      {{35, 10, 0.0}, 35.0 + 10.0 / 60.0},
      {{-35, 10, 20.5}, -(35.0 + 10.0 / 60.0 + 20.5 / 3600.0)},
      {{0, -30, 0.0}, -0.5},
      {{0, 0, -36.0}, -0.01},
      {{139, 45, 0.0}, 139.75},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.degrees, DMSToDegrees(c.dms));
    // The way back must give the same parts, including which of them holds the sign.
    DMSType back = DegreesToDMS(c.degrees);
    EXPECT_EQ(c.dms.Degrees, back.Degrees) << c.degrees;
    EXPECT_EQ(c.dms.Minutes, back.Minutes) << c.degrees;
    EXPECT_NEAR(c.dms.Seconds, back.Seconds, 1e-9) << c.degrees;
  }
  // Any negative part makes the whole angle negative.
  EXPECT_DOUBLE_EQ(-35.5, DMSToDegrees({35, -30, 0.0}));
  // A value a hair below a full minute does not give 60 seconds.
  DMSType carried = DegreesToDMS(35.0 + 10.0 / 60.0 - 1e-15);
  EXPECT_EQ(35, carried.Degrees);
  EXPECT_EQ(10, carried.Minutes);
  EXPECT_LT(carried.Seconds, 1e-6);
  // A failed conversion stays a failure.
  EXPECT_TRUE(std::isnan(DMSToDegrees(DegreesToDMS(kNaN))));
  // 1e300 is finite but fails like a NaN, and the failure is reported in Seconds, so that is the
  // field to test.
  EXPECT_TRUE(std::isnan(DegreesToDMS(1e300).Seconds));
}

TEST(ZqTypes, BlendColour) {
  // Red sits in the lowest byte and blue in the third, so 0xF0E0D0 is red 208, green 224, blue
  // 240. The arguments are first colour, second colour, both ends of the range, and the value.
  const uint32_t black = 0x000000, background = 0xF0E0D0, red = 0x0000FF;
  EXPECT_EQ(black, BlendColour(black, background, 0, 1, 0));
  EXPECT_EQ(background, BlendColour(black, background, 0, 1, 1));
  EXPECT_EQ(0x787068u, BlendColour(black, background, 0, 1, 0.5));
  // Each channel is blended by itself: red 255 + 0.25 * (208 - 255) = 243.25, which gives 243,
  // green 0.25 * 224 = 56, blue 0.25 * 240 = 60.
  EXPECT_EQ(0x3C38F3u, BlendColour(red, background, 0, 1, 0.25));  // 243, 56, 60
  // Outside the range the nearer end holds; a NaN or an empty range gives the first.
  EXPECT_EQ(background, BlendColour(black, background, 0, 1, 7));
  EXPECT_EQ(black, BlendColour(black, background, 0, 1, -7));
  EXPECT_EQ(black, BlendColour(black, background, 0, 1, kNaN));
  EXPECT_EQ(black, BlendColour(black, background, 1, 1, 1));
}

TEST(ZqGeometry, Arithmetic) {
  // The inputs and results are all exact in binary, which is why EXPECT_EQ works here without a
  // tolerance.
  TPoint3D a{1, 2, 3}, b{-4, 5, 0.5};
  EXPECT_EQ((TPoint3D{-3, 7, 3.5}), a + b);
  EXPECT_EQ((TPoint3D{5, -3, 2.5}), a - b);
  EXPECT_EQ((TPoint3D{2, 4, 6}), a * 2.0);
  EXPECT_EQ((TPoint3D{0.5, 1, 1.5}), a / 2.0);
  EXPECT_EQ((TPoint3D{-1, -2, -3}), -a);
  EXPECT_EQ(7.5, DotProduct(a, b));
  EXPECT_EQ((TPoint3D{0, 0, 1}), CrossProduct({1, 0, 0}, {0, 1, 0}));  // right-handed
  EXPECT_EQ((TPoint3D{-14, -12.5, 13}), CrossProduct(a, b));
  EXPECT_EQ(13.0, VectorLength({3, 4, 12}));
  EXPECT_EQ(5.0, Distance({1, 1, 1}, {4, 5, 1}));
  EXPECT_EQ((TDoublePoint{4, -1}), (TDoublePoint{1, 2} + TDoublePoint{3, -3}));
}

TEST(ZqGeometry, NormaliseAndComparisons) {
  ExpectNear({0.6, 0.8, 0}, Normalise({3, 4, 0}));
  EXPECT_EQ(ZERO_VECTOR, Normalise(ZERO_VECTOR));
  // The second argument is the length below which a vector counts as having no direction: 0.0005
  // gives zero, while 0.002 is stretched to unit length.
  EXPECT_EQ(ZERO_VECTOR, Normalise({0.0005, 0, 0}, 0.001));
  ExpectNear({1, 0, 0}, Normalise({0.002, 0, 0}, 0.001));

  // The tolerance applies to each axis and includes its limit. All three differences are exactly
  // 0.5, although the distance between the points is about 0.87.
  EXPECT_TRUE(PointsEqual({1, 2, 3}, {1.5, 2.5, 2.5}, 0.5));
  EXPECT_FALSE(PointsEqual({1, 2, 3}, {1, 2, 3.6}, 0.5));
  // A NaN coordinate must make the points unequal, so the comparison may not be turned round into
  // a search for a difference that is too large.
  EXPECT_FALSE(PointsEqual({1, 2, 3}, {1, 2, kNaN}, 0.5));

  EXPECT_TRUE(Parallel({0, 2, 0}, {0, 1, 0}, 1e-6));
  // Opposite directions count as parallel too.
  EXPECT_TRUE(Parallel({0, -2, 0}, {0, 1, 0}, 1e-6));
  EXPECT_TRUE(Parallel({1e-7, 1, 0}, {0, 1, 0}, 1e-6));
  EXPECT_FALSE(Parallel({1e-5, 1, 0}, {0, 1, 0}, 1e-6));
  // The zero vector passes as parallel, so a caller that needs a real direction has to check the
  // length separately.
  EXPECT_TRUE(Parallel(ZERO_VECTOR, {0, 1, 0}, 1e-6));
}

TEST(ZqGeometry, IntersectPlaneAndLine) {
  TPoint3D hit{-1, -1, -1};
  // The plane z = 2 and the vertical line through (3, 4).
  ASSERT_TRUE(IntersectPlaneAndLine({0, 0, 2}, {0, 0, 5}, {3, 4, 0}, {3, 4, 1}, hit));
  // The normal has length 5 here; its length must cancel out of the result.
  EXPECT_EQ((TPoint3D{3, 4, 2}), hit);
  // Beyond the two points of the line as well.
  ASSERT_TRUE(IntersectPlaneAndLine({0, 0, -10}, {0, 0, 1}, {1, 1, 0}, {2, 1, 1}, hit));
  // Reaching z = -10 takes -10 steps of (1, 0, 1) from (1, 1, 0), which gives x = 1 - 10 = -9.
  EXPECT_EQ((TPoint3D{-9, 1, -10}), hit);
  // Parallel to the plane, or no line at all: no answer and hit untouched.
  hit = {7, 7, 7};
  EXPECT_FALSE(IntersectPlaneAndLine({0, 0, 2}, {0, 0, 1}, {0, 0, 0}, {1, 1, 0}, hit));
  EXPECT_FALSE(IntersectPlaneAndLine({0, 0, 2}, {0, 0, 1}, {1, 1, 1}, {1, 1, 1}, hit));
  // The sevens show that hit is written only on success, so a caller may keep an earlier value in
  // it.
  EXPECT_EQ((TPoint3D{7, 7, 7}), hit);
}

TEST(ZqGeometry, Atan2AndRotatePoint) {
  // Both parts are below the limit given as third argument, so the angle is 0, where std::atan2
  // would answer three quarters of pi from the signs of mere noise.
  EXPECT_EQ(0.0, Atan2(1e-60, -1e-60, 1e-50));
  EXPECT_DOUBLE_EQ(std::atan2(1e-40, 1.0), Atan2(1e-40, 1.0, 1e-50));
  EXPECT_DOUBLE_EQ(std::numbers::pi / 2, Atan2(1, 0, 1e-50));

  struct Case {
    TDoublePoint p;
    double degrees;
    TDoublePoint expected;
  };
  const Case cases[] = {
      {{1, 0}, 90, {0, 1}},  {{1, 0}, -90, {0, -1}}, {{2, 3}, 180, {-2, -3}},
      {{2, 3}, 360, {2, 3}}, {{1, 0}, 450, {0, 1}},
  };
  // Whole quarter turns are compared without a tolerance. The cosine of pi / 2 computed in doubles
  // is about 6e-17 and not 0, so a plain sine and cosine would miss these.
  for (const Case& c : cases) EXPECT_EQ(c.expected, RotatePoint(c.p, c.degrees)) << c.degrees;
  TDoublePoint p = RotatePoint({1, 0}, 30);
  EXPECT_DOUBLE_EQ(std::sqrt(3.0) / 2, p.x);
  EXPECT_DOUBLE_EQ(0.5, p.y);
}

TEST(ZqGeometry, GLPoints) {
  EXPECT_EQ((GLPointType{1.5f, -2.0f, 3.0f, 1.0f}), GLPointFrom(TPoint3D{1.5, -2, 3}));
  EXPECT_EQ((GLPointType{1.0f, 2.0f, 3.0f, 1.0f}), GLPointFrom(1.0f, 2.0f, 3.0f));
  EXPECT_EQ((TPoint3S{0.5f, 1.0f, 2.0f}), ToPoint3S({0.5, 1, 2}));
  EXPECT_EQ((TPoint3D{0.5, 1, 2}), ToPoint3D(TPoint3S{0.5f, 1.0f, 2.0f}));
}

TEST(ZqGeometry, RotateMatrixAboutAxis) {
  // 90 degrees about +Z takes X to Y; stored column by column.
  TGLMatrix4f r = ZqRotateMatrixAboutAxis(90, GLPointFrom(0, 0, 2));
  // Index 1 is row 1 of the first column, the Y part of where X goes. At takes the row first, so
  // At(0, 1) is element 4, the -1. The axis has length 2 and must be brought to unit length, or
  // the matrix would not be a pure rotation.
  const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(expected[i], r.m[i]) << i;
  EXPECT_FLOAT_EQ(-1.0f, r.At(0, 1));
  // About (1, 1, 1) by 120 degrees the axes cycle: X to Y, Y to Z.
  TGLMatrix4f cyc = ZqRotateMatrixAboutAxis(120, GLPointFrom(1, 1, 1));
  EXPECT_NEAR(1.0f, cyc.At(1, 0), 1e-6);
  EXPECT_NEAR(1.0f, cyc.At(2, 1), 1e-6);
  EXPECT_NEAR(1.0f, cyc.At(0, 2), 1e-6);
  // No axis, no rotation.
  TGLMatrix4f none = ZqRotateMatrixAboutAxis(45, GLPointType{});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(TGLMatrix4f{}.m[i], none.m[i]);
}

}  // namespace

namespace {

void ExpectNear(const GLPointType& expected, const GLPointType& actual, double tolerance = 1e-6) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
  // w tells a point (1) from a direction (0) and gets no tolerance.
  EXPECT_EQ(expected.w, actual.w);
}

TEST(ZqGLPointArithmetic, VectorOperations) {
  GLPointType a{1, 2, 3, 1}, b{4, 6, 3, 1};
  // The difference of two points is a direction, so w becomes 0. A sum and a scaled point keep w
  // at 1, not 2, and normalising drops it to 0.
  ExpectNear({-3, -4, 0, 0}, ZqDifference(a, b));
  ExpectNear({5, 8, 6, 1}, ZqAdd(a, b));
  ExpectNear({2, 4, 6, 1}, ZqScale(a, 2));
  ExpectNear({0.6f, 0.8f, 0, 0}, ZqNormalize({3, 4, 0, 1}));
  ExpectNear(GLZERO, ZqNormalize(GLZERO));  // no direction, no non-number
  ExpectNear({0, 0, 1, 0}, ZqCrossProduct({1, 0, 0, 0}, {0, 1, 0, 0}));
  EXPECT_DOUBLE_EQ(5.0, ZqDistance(a, b));
  EXPECT_EQ((GLPointType{1, 2, 3, 4}), AsGLPointType(1, 2, 3, 4));
}

TEST(ZqGLPointArithmetic, TurnsAboutTheDownAxisCarryXTowardsZ) {
  const GLPointType down{0, -1, 0, 0};
  const double quarter = std::numbers::pi / 2;
  // Seen about the downward axis, a positive quarter turn takes +x to +z, the sense that
  // ZqFindRotateRadians measures in.
  ExpectNear({0, 0, 1, 1}, ZqRotateAbout({1, 0, 0, 1}, GLZERO, down, quarter));
  // About a pivot, and right-handed about +z as glRotate turns.
  ExpectNear({2, 1, 5, 1}, ZqRotateAbout({3, 0, 5, 1}, {2, 0, 5, 0}, {0, 0, 1, 0}, quarter));
  // A zero axis leaves the point where it was.
  ExpectNear({3, 0, 5, 1}, ZqRotateAbout({3, 0, 5, 1}, GLZERO, GLZERO, quarter));

  struct Case {
    GLPointType from, to;
    double radians;
  } cases[] = {
      {{0, 0, -1, 0}, {0, 0, 1, 0}, std::numbers::pi},
      {{1, 0, 0, 0}, {0, 0, 1, 0}, quarter},
      {{1, 0, 0, 0}, {0, 0, -1, 0}, 3 * quarter},
      {{0, 0, -1, 0}, {0, 0, -2, 0}, 0},
      {{0, 0, 1, 0}, {0, 5, 0, 0}, 0},  // no direction in the ground plane
  };
  for (const Case& c : cases) {
    // The turn runs from 0 up to a full circle and is not signed: from +x to -z is three quarters,
    // not minus one quarter. Height and length play no part.
    double turn = ZqFindRotateRadians(c.from, c.to);
    EXPECT_NEAR(c.radians, turn, 1e-12);
    // The turn found carries one onto the other.
    GLPointType turned = ZqRotateAbout(c.from, GLZERO, down, turn);
    // Normalising both sides removes the differing lengths and sets both w to 0. The case whose
    // target points straight up is left out because no turn about the vertical can reach it.
    if (c.to.x != 0 || c.to.z != 0) ExpectNear(ZqNormalize(c.to), ZqNormalize(turned));
  }
}

TEST(ZqGLPointArithmetic, PolarFormTurnsBack) {
  for (GLPoint2D p : {GLPoint2D{1, 0}, GLPoint2D{0, 2}, GLPoint2D{-3, 0}, GLPoint2D{-1, -1}, GLPoint2D{0.3, -4}}) {
    GLPoint2D polar = ZqToPolar(p);
    // In the polar form x is the angle and y the length. The point (-3, 0) lies on the seam and
    // must give +pi, so the lower bound is strict and the upper one is not.
    EXPECT_GT(polar.x, -std::numbers::pi);
    EXPECT_LE(polar.x, std::numbers::pi);
    EXPECT_NEAR(std::hypot(p.x, p.y), polar.y, 1e-12);
    GLPoint2D back = ZqFromPolar(polar);
    EXPECT_NEAR(p.x, back.x, 1e-12);
    EXPECT_NEAR(p.y, back.y, 1e-12);
  }
  EXPECT_NEAR(std::numbers::pi / 2, ZqToPolar({0, 1}).x, 1e-15);
}

}  // namespace
