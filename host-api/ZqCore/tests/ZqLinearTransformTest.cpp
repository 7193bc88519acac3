#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqLinearTransform.h"

// Mesa keeps a few allocations of its own for the life of the process; the
// leak checker of sanitized builds is told they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

constexpr double kDegrees = 57.29577951308232;  // per radian, as the callers convert

void ExpectNear(const TPoint3D& expected, const TPoint3D& actual, double tolerance = 1e-9) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(ZqLinearTransform, RotationsAreRightHanded) {
  struct Case {
    int axis;
    TPoint3D in, out;
  };
  // +90 degrees turns Y to Z about X, Z to X about Y, X to Y about Z.
  const Case cases[] = {
      {0, {0, 1, 0}, {0, 0, 1}}, {0, {0, 0, 1}, {0, -1, 0}}, {1, {0, 0, 1}, {1, 0, 0}},
      {1, {1, 0, 0}, {0, 0, -1}}, {2, {1, 0, 0}, {0, 1, 0}}, {2, {0, 1, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    ZqLinearTransformClass t;
    if (c.axis == 0) t.ApplyRotationX(90);
    if (c.axis == 1) t.ApplyRotationY(90);
    if (c.axis == 2) t.ApplyRotationZ(90);
    EXPECT_EQ(c.out, t.Transform(c.in)) << "axis " << c.axis;
  }
}

TEST(ZqLinearTransform, ApplyComposesInTheOuterFrame) {
  // Rotation then translation: points turn first, then move.
  ZqLinearTransformClass t;
  t.ApplyRotationZ(90);
  t.ApplyTranslation(10, 0, 0);
  EXPECT_EQ((TPoint3D{10, 1, 0}), t.Transform({1, 0, 0}));
  // The other order moves first and then turns the moved point.
  ZqLinearTransformClass u;
  u.ApplyTranslation(10, 0, 0);
  u.ApplyRotationZ(90);
  EXPECT_EQ((TPoint3D{0, 11, 0}), u.Transform({1, 0, 0}));
  // Scale acts on what was built so far, about the outer origin.
  t.ApplyScale(2, 3, 4);
  EXPECT_EQ((TPoint3D{20, 3, 0}), t.Transform({1, 0, 0}));
  EXPECT_EQ((TPoint3D{20, 0, 0}), t.GetBasisOrigin());
}

TEST(ZqLinearTransform, FrameFromOriginAndAxes) {
  ZqLinearTransformClass t;
  t.SetTransformationWith({1, 2, 3}, {0, 0, -1}, {1, 0, 0});
  EXPECT_EQ((TPoint3D{1, 2, 3}), t.GetBasisOrigin());
  EXPECT_EQ((TPoint3D{0, 0, -1}), t.GetUnitXVector());
  EXPECT_EQ((TPoint3D{1, 0, 0}), t.GetUnitYVector());
  EXPECT_EQ((TPoint3D{0, -1, 0}), t.GetUnitZVector());  // X x Y
  EXPECT_EQ((TPoint3D{3, -1, 2}), t.Transform({1, 2, 3}));
  // The matrix holds the axes as rows and the origin last.
  const TMatrix4D m = t.GetMatrix();
  const double rows[4][4] = {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rows[r][c], m.m[r][c]) << r << "," << c;

  // Axes that are neither unit nor perpendicular are straightened, X first.
  t.SetTransformationWith({0, 0, 0}, {2, 0, 0}, {1, 5, 0});
  EXPECT_EQ((TPoint3D{1, 0, 0}), t.GetUnitXVector());
  EXPECT_EQ((TPoint3D{0, 1, 0}), t.GetUnitYVector());
}

TEST(ZqLinearTransform, FrameFromSpecRecord) {
  // As a scan plane sets it: normal, origin, origin, origin + (0, 1, 0).
  const TPoint3D p1{4, 5, 6};
  ZqLinearTransformClass t;
  t.SetTransformationWith(CoordinateSystemSpecType{{2, 0, 2}, p1, p1, p1 + TPoint3D{0, 1, 0}});
  const double h = std::sqrt(0.5);
  EXPECT_EQ(p1, t.GetBasisOrigin());
  ExpectNear({h, 0, h}, t.GetUnitZVector(), 1e-15);
  ExpectNear({0, 1, 0}, t.GetUnitYVector(), 1e-15);
  ExpectNear({h, 0, -h}, t.GetUnitXVector(), 1e-15);
  // A Y point off the plane gives the in-plane direction closest to it.
  t.SetTransformationWith(CoordinateSystemSpecType{{0, 0, 1}, p1, p1, p1 + TPoint3D{0, 1, 7}});
  ExpectNear({0, 1, 0}, t.GetUnitYVector(), 1e-15);
  ExpectNear({1, 0, 0}, t.GetUnitXVector(), 1e-15);
  // An X point, when it gives a direction, fixes the X axis.
  t.SetTransformationWith(CoordinateSystemSpecType{{0, 0, 1}, {}, {0, 3, 0}, {1, 0, 0}});
  ExpectNear({0, 1, 0}, t.GetUnitXVector(), 1e-15);
  ExpectNear({-1, 0, 0}, t.GetUnitYVector(), 1e-15);
}

TEST(ZqLinearTransform, DegenerateFramesAreRefusedAndChangeNothing) {
  ZqLinearTransformClass t;
  t.ApplyTranslation(1, 2, 3);
  EXPECT_THROW(t.SetTransformationWith({}, {1, 0, 0}, {2, 0, 0}), EZqError);
  EXPECT_THROW(t.SetTransformationWith({}, {0, 0, 0}, {0, 1, 0}), EZqError);
  EXPECT_THROW(t.SetTransformationWith(CoordinateSystemSpecType{{0, 0, 0}, {}, {1, 0, 0}, {}}),
               EZqError);
  EXPECT_THROW(
      t.SetTransformationWith(CoordinateSystemSpecType{{0, 0, 1}, {}, {0, 0, 2}, {0, 0, -3}}),
      EZqError);
  EXPECT_EQ((TPoint3D{1, 2, 3}), t.GetBasisOrigin());
  EXPECT_EQ((TPoint3D{1, 0, 0}), t.GetUnitXVector());
}

TEST(ZqLinearTransform, UnTransformUndoesTransform) {
  ZqLinearTransformClass frames[4];
  frames[1].SetTransformationWith({100, -20, 3.5}, {0, 0, -1}, {1, 0, 0});
  frames[2].ApplyRotationZ(17);
  frames[2].ApplyRotationX(-63);
  frames[2].ApplyTranslation(5, 6, 7);
  frames[2].ApplyRotationY(200);
  frames[3].ApplyScale(2, 0.5, -3);
  frames[3].ApplyRotationX(33);
  frames[3].ApplyTranslation(-1e4, 2e3, 0.25);
  const TPoint3D points[] = {{0, 0, 0}, {1, 2, 3}, {-1234.5, 0.001, 987.25}};
  for (const auto& t : frames)
    for (const TPoint3D& p : points) {
      ExpectNear(p, t.UnTransform(t.Transform(p)));
      ExpectNear(p, t.Transform(t.UnTransform(p)));
    }
  // Nothing is left to invert once an axis is scaled to nothing.
  ZqLinearTransformClass flat;
  flat.ApplyScale(1, 0, 1);
  EXPECT_EQ((TPoint3D{1, 0, 3}), flat.Transform({1, 2, 3}));
  EXPECT_THROW(flat.UnTransform({1, 2, 3}), EZqError);
  ZqLinearTransformClass t;
  EXPECT_THROW(t.ApplyUnTransformation(flat), EZqError);
}

TEST(ZqLinearTransform, ApplyTransformationAndAssign) {
  ZqLinearTransformClass a, b;
  a.ApplyRotationY(30);
  a.ApplyTranslation(1, 2, 3);
  b.ApplyScale(2, 2, 2);
  b.ApplyRotationZ(45);
  const TPoint3D p{3, -4, 5};

  ZqLinearTransformClass copy;  // identity, then a: a copy of a
  copy.ApplyTransformation(a);
  EXPECT_EQ(a.GetMatrix(), copy.GetMatrix());

  ZqLinearTransformClass both;  // a, then b
  both.Assign(a);
  both.ApplyTransformation(b);
  ExpectNear(b.Transform(a.Transform(p)), both.Transform(p));
  both.ApplyUnTransformation(b);
  ExpectNear(a.Transform(p), both.Transform(p));

  // The unit vectors stay unit under scale.
  ExpectNear({std::sqrt(0.5), std::sqrt(0.5), 0}, b.GetUnitXVector(), 1e-15);
}

struct Placement {
  TPoint3D origin, centroid;
  double yaw, pitch, roll;  // radians
  TPoint3D scale;
};

// How a point cloud builds its transform from its placement.
void BuildCloudTransform(ZqLinearTransformClass& t, const Placement& p) {
  t.SetTransformationWith(p.origin, {0, 0, -1}, {1, 0, 0});
  TPoint3D c = t.Transform(p.centroid);
  t.ApplyTranslation(-c);
  t.ApplyRotationZ(p.roll * kDegrees);
  t.ApplyRotationX(p.pitch * kDegrees);
  t.ApplyRotationY(p.yaw * kDegrees);
  t.ApplyTranslation(c);
  t.ApplyScale(p.scale.x, p.scale.y, p.scale.z);
}

// How the cloud derives its placement back from its transform.
Placement DerivePlacement(const ZqLinearTransformClass& cloud, const TPoint3D& centroid) {
  ZqLinearTransformClass t;
  t.ApplyTransformation(cloud);
  auto read = [&](double m[9]) {
    TMatrix4D matrix = t.GetMatrix();
    for (int k = 0; k < 9; ++k) m[k] = matrix.m[k / 3][k % 3];
  };
  double m[9];
  read(m);
  Placement p;
  p.centroid = centroid;
  p.scale = {std::hypot(m[0], m[3], m[6]), std::hypot(m[1], m[4], m[7]),
             std::hypot(m[2], m[5], m[8])};
  t.ApplyScale(1 / p.scale.x, 1 / p.scale.y, 1 / p.scale.z);
  read(m);
  const double halfPi = 1.5707963267948966;
  if (std::fabs(m[1] + 1) < 0.001) {
    p.pitch = -halfPi, p.yaw = std::atan2(-m[5], m[3]), p.roll = 0;
  } else if (std::fabs(1 - m[1]) < 0.001) {
    p.pitch = halfPi, p.yaw = std::atan2(-m[5], m[3]), p.roll = 0;
  } else {
    p.pitch = std::asin(m[1]), p.roll = std::atan2(m[4], -m[7]), p.yaw = std::atan2(-m[0], -m[2]);
  }
  TPoint3D c = t.Transform(centroid);
  t.ApplyTranslation(-c);
  t.ApplyRotationY(-p.yaw * kDegrees);
  t.ApplyRotationX(-p.pitch * kDegrees);
  t.ApplyRotationZ(-p.roll * kDegrees);
  t.ApplyTranslation(c);
  p.origin = t.GetBasisOrigin();
  return p;
}

TEST(ZqLinearTransform, CloudPlacementTurnsAboutItsCentreAndDerivesBack) {
  const Placement cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0, 0, 0, {1, 1, 1}},
      {{100, 20, -300}, {5, 6, 7}, 0.7, 0, 0, {1, 1, 1}},
      {{100, 20, -300}, {5, 6, 7}, -2.5, 0.4, 1.1, {1, 1, 1}},
      {{-7, 0.5, 12}, {-3, 40, 2}, 3.0, -1.2, -2.9, {1, 1, 1}},
      {{10, 20, 30}, {1, 2, 3}, 1.0, 0.3, -0.2, {2, 2, 2}},
      {{10, 20, 30}, {1, 2, 3}, -0.4, -0.5, 0.6, {0.5, 2, 3}},
  };
  for (const Placement& in : cases) {
    ZqLinearTransformClass t;
    BuildCloudTransform(t, in);
    if (in.scale == TPoint3D{1, 1, 1}) {
      ZqLinearTransformClass unturned;
      unturned.SetTransformationWith(in.origin, {0, 0, -1}, {1, 0, 0});
      ExpectNear(unturned.Transform(in.centroid), t.Transform(in.centroid));
    }
    Placement out = DerivePlacement(t, in.centroid);
    EXPECT_NEAR(in.yaw, out.yaw, 1e-9);
    EXPECT_NEAR(in.pitch, out.pitch, 1e-9);
    EXPECT_NEAR(in.roll, out.roll, 1e-9);
    ExpectNear(in.scale, out.scale);
    ExpectNear(in.origin, out.origin);
  }
}

TEST(ZqLinearTransform, AxisRotationSplitsIntoRollPitchYaw) {
  // A rotation about any axis, taken apart as a cloud does it, is the same
  // as roll about Z, then pitch about X, then yaw about Y.
  struct Case {
    double degrees;
    TPoint3D axis;
  };
  const Case cases[] = {{30, {0, 1, 0}}, {-50, {1, 0, 0}}, {70, {0, 0, 1}},
                        {40, {1, 2, 3}}, {-125, {-2, 1, 0.5}}};
  for (const Case& c : cases) {
    TGLMatrix4f r = ZqRotateMatrixAboutAxis(c.degrees, GLPointFrom(c.axis));
    double rk[9];
    for (int k = 0; k < 9; ++k) rk[k] = r.At(k / 3, k % 3);
    ASSERT_LT(std::fabs(rk[5]), 0.999);  // not at the poles
    double pitch = -std::asin(rk[5]), yaw = std::atan2(rk[2], rk[8]),
           roll = std::atan2(rk[3], rk[4]);
    ZqLinearTransformClass t;
    t.ApplyRotationZ(roll * kDegrees);
    t.ApplyRotationX(pitch * kDegrees);
    t.ApplyRotationY(yaw * kDegrees);
    TMatrix4D m = t.GetMatrix();
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        EXPECT_NEAR(r.At(row, col), m.m[col][row], 2e-6) << c.degrees << " " << row << col;
  }
}

// ---------------------------------------------------------------- OpenGL

class ZqLinearTransformGL : public ::testing::Test {
 protected:
  void SetUp() override {
    p_Context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    ASSERT_NE(nullptr, p_Context);
    p_Buffer.resize(16 * 16 * 4);
    ASSERT_TRUE(OSMesaMakeCurrent(p_Context, p_Buffer.data(), GL_UNSIGNED_BYTE, 16, 16));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    if (!p_Context) return;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(p_Context);
  }
  static TMatrix4D ModelView() {
    TMatrix4D m;
    glGetDoublev(GL_MODELVIEW_MATRIX, &m.m[0][0]);
    return m;
  }
  // GL keeps its matrices in single precision.
  static void ExpectMatrixNear(const TMatrix4D& expected, const TMatrix4D& actual) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(expected.m[r][c], actual.m[r][c], 1e-6 * std::max(1.0, std::fabs(expected.m[r][c])))
            << r << "," << c;
  }

  OSMesaContext p_Context = nullptr;
  std::vector<unsigned char> p_Buffer;
};

TEST_F(ZqLinearTransformGL, ApplyToOpenGLLoadsTheSameMatrix) {
  ZqLinearTransformClass t;
  t.SetTransformationWith({1, 2, 3}, {0, 0, -1}, {1, 0, 0});
  t.ApplyRotationY(25);
  t.ApplyScale(2, 3, 4);
  t.ApplyToOpenGL();
  ExpectMatrixNear(t.GetMatrix(), ModelView());
}

TEST_F(ZqLinearTransformGL, ApplyToOpenGLMultipliesWhatIsThere) {
  // A view matrix already in place: the transform's local points go through
  // the transform first and then through the view.
  glTranslated(100, 200, 300);
  ZqLinearTransformClass t;
  t.ApplyRotationZ(90);
  t.ApplyTranslation(1, 0, 0);
  t.ApplyToOpenGL();
  ZqLinearTransformClass expected;
  expected.Assign(t);
  expected.ApplyTranslation(100, 200, 300);
  ExpectMatrixNear(expected.GetMatrix(), ModelView());
}

TEST_F(ZqLinearTransformGL, ApplyOrderIsTheReverseOfGLCallOrder) {
  ZqLinearTransformClass t;
  t.ApplyRotationX(-40);
  t.ApplyRotationY(30);
  t.ApplyTranslation(1, 2, 3);
  glTranslated(1, 2, 3);
  glRotated(30, 0, 1, 0);
  glRotated(-40, 1, 0, 0);
  ExpectMatrixNear(t.GetMatrix(), ModelView());
}

TEST_F(ZqLinearTransformGL, RotateMatrixAboutAxisMatchesGlRotate) {
  const GLPointType axis = GLPointFrom(1, -2, 0.5f);
  glRotatef(37, axis.x, axis.y, axis.z);
  GLfloat gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  TGLMatrix4f ours = ZqRotateMatrixAboutAxis(37, axis);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(gl[i], ours.m[i], 1e-6) << i;
}

}  // namespace
