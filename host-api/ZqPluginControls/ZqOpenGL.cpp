/*
 * Turns a camera, a window size and a plan or perspective mode into OpenGL matrices, and hands
 * painting, resizing and reading back to an attached back end. Projecting a point, finding the
 * point under a pixel and the culling planes start from the same two matrices, so they agree with
 * one another. Matrices are column-major: row r of column c is element c * 4 + r. BackEnd() has
 * the shared factory make a missing back end at the first request that needs one.
 */
#include "ZqPluginControls/ZqOpenGL.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Vcl/Graphics.h"
#include "ZqCore/ZqGeometry.h"

namespace {

struct Vec3 {
  double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Scaled(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Of(const GLPointClass& p) { return {p.X(), p.Y(), p.Z()}; }

constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-9;

TZqGLMatrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// As gluLookAt, but a view straight along the up vector (or onto the eye
// itself) still gives a proper matrix: north (-z) becomes up then.
TZqGLMatrix LookAt(Vec3 eye, Vec3 centre, Vec3 up) {
  Vec3 f = centre - eye;
  double lf = Length(f);
  f = lf < kTiny ? Vec3{0, 0, -1} : Scaled(f, 1 / lf);
  Vec3 s = Cross(f, up);
  // The cross product grows with the length of up, hence the scaled limit. Looking straight down
  // with y up, f is (0, -1, 0) and this cross product gives s = (1, 0, 0), so u becomes (0, 0,
  // -1): east to the right, north up.
  if (Length(s) < kTiny * std::max(1.0, Length(up))) s = Cross(f, Vec3{0, 0, -1});
  if (Length(s) < kTiny) s = Cross(f, Vec3{1, 0, 0});
  s = Scaled(s, 1 / Length(s));
  Vec3 u = Cross(s, f);
  TZqGLMatrix m = Identity();
  m[0] = s.x, m[4] = s.y, m[8] = s.z;
  m[1] = u.x, m[5] = u.y, m[9] = u.z;
  m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
  m[12] = -Dot(s, eye), m[13] = -Dot(u, eye), m[14] = Dot(f, eye);
  return m;
}

TZqGLMatrix Perspective(double fovy, double aspect, double n, double f) {
  // Dividing by 360 halves the angle as it turns degrees into radians: 90 degrees gives tan 45 =
  // 1, so t is 1.
  double t = 1 / std::tan(fovy * kPi / 360);
  TZqGLMatrix m{};
  m[0] = t / aspect;
  m[5] = t;
  m[10] = (f + n) / (n - f);
  // Makes w the distance in front of the eye, which ProjectToWindow tests to reject points behind
  // it.
  m[11] = -1;
  m[14] = 2 * f * n / (n - f);
  return m;
}

TZqGLMatrix Ortho(double l, double r, double b, double t, double n, double f) {
  TZqGLMatrix m = Identity();
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  return m;
}

std::array<double, 4> Transform(const TZqGLMatrix& m, double x, double y, double z, double w) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
          m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w};
}

// The plan view's eye stands this high above the view point unless the
// camera's eye is above it, and the view shows this far either side of it.
constexpr double kPlanEyeHeight = 50000;

TZqOpenGLBackEndFactory& Factory() {
  static TZqOpenGLBackEndFactory factory;
  return factory;
}

void CheckComponent(int component) {
  if (component < 1 || component > 4)
    throw EZqError("GL point component " + std::to_string(component) + " out of range 1..4");
}

}  // namespace

// ---------------------------------------------------------------- records

float GLFourSinglesClass::GetIt(int component) const {
  CheckComponent(component);
  return p_C[static_cast<size_t>(component - 1)];
}

void GLFourSinglesClass::SetIt(int component, float value) {
  CheckComponent(component);
  p_C[static_cast<size_t>(component - 1)] = value;
}

GLLightsClass::GLLightsClass() {
  GLOneLightClass& eye = p_Lights[0];
  eye.SetOn(true);
  eye.SetEyeRelative(true);
  // The default position has z = 1 and w = 0, a direction; these two calls make it the point (0,
  // 0, 0), the eye itself.
  eye.GetPosition()->SetIt(3, 0);
  eye.GetPosition()->SetIt(4, 1);
  eye.GetAmbient()->Set(0.1f, 0.1f, 0.1f);
  eye.GetDiffuse()->Set(0.9f, 0.9f, 0.9f);
  eye.GetSpecular()->Set(0.9f, 0.9f, 0.9f);
}

GLOneLightClass* GLLightsClass::GetIt(int light) {
  int index = light - ZQ_GL_LIGHT0;
  if (index < 0 || index >= ZQ_GL_LIGHT_COUNT)
    throw EZqError("No GL light " + std::to_string(light) + " (GL_LIGHT0 to GL_LIGHT7)");
  return &p_Lights[static_cast<size_t>(index)];
}

// Takes the eye's offset apart into distance, heading (from +z towards +x) and elevation, changes
// one angle and puts it together again, so the distance stays. From the default eye (0, 10, 30) a
// yaw of 90 degrees leads to (30, 10, 0). Any direction but 0 and 1 leaves the camera alone.
void GLCameraClass::Spin(int direction, double degrees) {
  Vec3 centre = Of(p_ViewPoint), d = Of(p_Eye) - centre;
  double distance = Length(d);
  if (distance < kTiny) return;
  double horizontal = std::hypot(d.x, d.z);
  double heading = horizontal < kTiny ? 0 : std::atan2(d.x, d.z);
  double elevation = std::atan2(d.y, horizontal);
  if (direction == 0) {
    heading += DegToRad(degrees);
  } else if (direction == 1) {
    const double limit = DegToRad(89.5);
    // An eye at 80 degrees pitched by 20 stops at 89.5.
    elevation = std::clamp(elevation + DegToRad(degrees), -limit, limit);
  } else {
    return;
  }
  Vec3 e{centre.x + distance * std::cos(elevation) * std::sin(heading), centre.y + distance * std::sin(elevation),
         centre.z + distance * std::cos(elevation) * std::cos(heading)};
  p_Eye.Set(static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.z));
}

TZqOpenGLBackEnd::~TZqOpenGLBackEnd() = default;

// ---------------------------------------------------------------- view

TZqOpenGL::TZqOpenGL(TComponent* owner) : TCustomControl(owner) { TCustomControl::SetBounds(0, 0, 640, 480); }

TZqOpenGL::~TZqOpenGL() = default;

void TZqOpenGL::BeforeDestruction() {
  // The back end may refer to this view; it goes first.
  p_Destroying = true;
  p_OwnedBackEnd.reset();
  // p_Destroying has been set by now, so BackEnd() returns null from here on instead of having the
  // factory make another for a dying view.
  p_BackEnd = nullptr;
  TObject::BeforeDestruction();
}

void TZqOpenGL::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
  // A back end made later takes the size then.
  if (p_BackEnd) p_BackEnd->Resize(ViewWidth(), ViewHeight());
}

// At least 1, since the aspect ratio and the window conversions divide by these.
int TZqOpenGL::ViewWidth() const { return std::max(GetClientWidth(), 1); }
int TZqOpenGL::ViewHeight() const { return std::max(GetClientHeight(), 1); }

void TZqOpenGL::GetViewport(int32_t viewport[4]) const {
  viewport[0] = 0;
  viewport[1] = 0;
  viewport[2] = ViewWidth();
  viewport[3] = ViewHeight();
}

void TZqOpenGL::GetNearFar(double& nearPlane, double& farPlane) const {
  if (p_PlanView) {
    nearPlane = -kPlanEyeHeight;
    farPlane = kPlanEyeHeight;
    return;
  }
  // Keeps the range from being empty or touching the eye: near 0.1 with far 0.05 gives a far plane
  // of 0.2.
  nearPlane = std::max(p_Camera.GetNearDistance(), 1e-4);
  farPlane = std::max(p_Camera.GetFarDistance(), nearPlane * 2);
}

TZqGLMatrix TZqOpenGL::GetProjectionMatrix() const {
  double n, f;
  GetNearFar(n, f);
  if (p_PlanView) {
    // Half the visible size: 640 pixels at 0.5 a pixel reach 160 to either side.
    double hw = ViewWidth() * p_PlanScale / 2, hh = ViewHeight() * p_PlanScale / 2;
    return Ortho(-hw, hw, -hh, hh, n, f);
  }
  double fov = std::clamp(p_FieldOfView, 0.01, 179.0);
  return Perspective(fov, double(ViewWidth()) / ViewHeight(), n, f);
}

TZqGLMatrix TZqOpenGL::GetModelViewMatrix() const {
  Vec3 centre = Of(p_Camera.ViewPoint());
  if (p_PlanView) {
    // Straight down, so the picture is the same from any height; the
    // camera's own height counts for what the eye's distance changes
    // (attenuated point sizes).
    const double above = p_Camera.EyePoint().Y() - centre.y;
    // Only the eye's height is used, not its x and z; an eye level with the view point or below it
    // would not look down, so the fixed height takes its place.
    return LookAt({centre.x, centre.y + (above > 0 ? above : kPlanEyeHeight), centre.z}, centre, {0, 0, -1});
  }
  return LookAt(Of(p_Camera.EyePoint()), centre, {0, p_Camera.GetUpsideDown() ? -1.0 : 1.0, 0});
}

void TZqOpenGL::CalculateModelViewMatrix(int /*eye*/, TZqGLMatrix& modelView, TZqGLMatrix& inverse) const {
  modelView = GetModelViewMatrix();
  ZqGLInvert(modelView, inverse);
}

bool TZqOpenGL::ProjectToWindow(double x, double y, double z, double& wx, double& wy, double& depth) const {
  auto clip = Transform(ZqGLMultiply(GetProjectionMatrix(), GetModelViewMatrix()), x, y, z, 1);
  // In perspective w is zero or less at and behind the eye; in plan view it is 1, so no point is
  // refused. Points beside the window pass as well, with positions outside it.
  if (clip[3] <= kTiny) return false;
  double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
  wx = (nx + 1) / 2 * ViewWidth();
  wy = (1 - ny) / 2 * ViewHeight();
  depth = (nz + 1) / 2;
  return true;
}

GLPointClass TZqOpenGL::Find3DCoordinatesAtPos(int x, int y, float defaultDepth) const {
  float depth = defaultDepth;
  float drawn = 1;
  TZqOpenGLBackEnd* backEnd = BackEnd();
  // A depth of 1 means nothing was drawn there, so it leaves defaultDepth in place, as does a
  // pixel outside the view.
  if (backEnd && x >= 0 && y >= 0 && x < ViewWidth() && y < ViewHeight() && backEnd->ReadDepth(x, y, drawn) && drawn < 1)
    depth = drawn;
  return UnprojectAt(x, y, depth);
}

GLPointClass TZqOpenGL::UnprojectAt(int x, int y, double depth) const {
  TZqGLMatrix inverse;
  ZqGLInvert(ZqGLMultiply(GetProjectionMatrix(), GetModelViewMatrix()), inverse);
  // Adding 0.5 aims at the pixel's centre, and y is turned over as in ProjectToWindow. In a view
  // 640 wide, x = 0 gives -639/640.
  double nx = 2 * (x + 0.5) / ViewWidth() - 1, ny = 1 - 2 * (y + 0.5) / ViewHeight(), nz = 2 * depth - 1;
  auto p = Transform(inverse, nx, ny, nz, 1);
  if (std::fabs(p[3]) < kTiny) return GLPointClass(0, 0, 0, 1);
  return GLPointClass(static_cast<float>(p[0] / p[3]), static_cast<float>(p[1] / p[3]),
                      static_cast<float>(p[2] / p[3]), 1);
}

void TZqOpenGL::Changed() { Invalidate(); }

void TZqOpenGL::Invalidate() {
  if (TZqOpenGLBackEnd* backEnd = BackEnd()) backEnd->Invalidate();
}

void TZqOpenGL::Refresh() {
  if (TZqOpenGLBackEnd* backEnd = BackEnd()) backEnd->Paint();
}

bool TZqOpenGL::MakeCurrent() {
  TZqOpenGLBackEnd* backEnd = BackEnd();
  return backEnd && backEnd->MakeCurrent();
}

TZqGLPixels TZqOpenGL::DumpToPixels() {
  TZqOpenGLBackEnd* backEnd = BackEnd();
  return backEnd ? backEnd->ReadPixels() : TZqGLPixels{};
}

void TZqOpenGL::DumpToBitmap(TBitmap& bitmap) {
  TZqOpenGLBackEnd* backEnd = BackEnd();
  if (!backEnd) {
    bitmap.SetSize(0, 0);
    return;
  }
  if (!backEnd->HasPainted()) backEnd->Paint();
  const TZqGLPixels pixels = backEnd->ReadPixels();
  bitmap.SetSize(pixels.Width, pixels.Height);
  for (int y = 0; y < pixels.Height; ++y) {
    TRGBA* row = bitmap.ScanLine(y);
    for (int x = 0; x < pixels.Width; ++x) {
      const uint8_t* p = pixels.At(x, y);
      row[x] = TRGBA{p[0], p[1], p[2], p[3]};
    }
  }
}

void TZqOpenGL::SetBackEnd(TZqOpenGLBackEnd* backEnd) {
  // An attached back end stays the property of the caller, who must keep it alive as long as the
  // view uses it. After a null one, the factory supplies the next.
  p_OwnedBackEnd.reset();
  p_BackEnd = backEnd;
}

void TZqOpenGL::SetOwnedBackEnd(std::unique_ptr<TZqOpenGLBackEnd> backEnd) {
  p_OwnedBackEnd = std::move(backEnd);
  p_BackEnd = p_OwnedBackEnd.get();
}

TZqOpenGLBackEnd* TZqOpenGL::GetBackEnd() { return BackEnd(); }

TZqOpenGLBackEnd* TZqOpenGL::BackEnd() const {
  if (!p_BackEnd && !p_Destroying && Factory()) {
    // The pointer is still null while the factory runs, so the factory must not call anything on
    // the view that needs a back end. When it returns none, the next request asks it again.
    p_OwnedBackEnd = Factory()(const_cast<TZqOpenGL*>(this));
    p_BackEnd = p_OwnedBackEnd.get();
  }
  return p_BackEnd;
}

void TZqOpenGL::SetBackEndFactory(TZqOpenGLBackEndFactory factory) { Factory() = std::move(factory); }

// ---------------------------------------------------------------- frustum

void TZqFrustum::SetVisibleMatricies(const TZqOpenGL* view) {
  SetMatrices(view->GetProjectionMatrix(), view->GetModelViewMatrix());
}

void TZqFrustum::SetMatrices(const TZqGLMatrix& projection, const TZqGLMatrix& modelView) {
  TZqGLMatrix c = ZqGLMultiply(projection, modelView);
  auto row = [&](int i) { return std::array<double, 4>{c[i], c[4 + i], c[8 + i], c[12 + i]}; };
  auto combine = [](std::array<double, 4> a, std::array<double, 4> b, double sign) {
    std::array<double, 4> p{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    // Scaled to unit normals, so that a plane's value is a distance SphereInFrustum can compare
    // with the radius.
    double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (length > kTiny)
      for (double& v : p) v /= length;
    return p;
  };
  // A point is inside when each clip coordinate lies between -w and w, so row 3 plus or minus a
  // row gives a pair of planes: left and right, bottom and top, near and far.
  for (int axis = 0; axis < 3; ++axis) {
    p_Planes[static_cast<size_t>(axis * 2)] = combine(row(3), row(axis), 1);
    p_Planes[static_cast<size_t>(axis * 2 + 1)] = combine(row(3), row(axis), -1);
  }
}

int TZqFrustum::SphereInFrustum(float x, float y, float z, float /*w*/, float radius) const {
  int result = 1;
  for (const auto& p : p_Planes) {
    double d = p[0] * x + p[1] * y + p[2] * z + p[3];
    if (d < -radius) return -1;
    // Goes on after a partial hit, as a later plane may still exclude the sphere. With radius 5, a
    // distance of 3 gives 0 and -6 gives -1 at once. Near a corner a sphere outside the frustum
    // can still get 0, because each plane is tested alone.
    if (d < radius) result = 0;
  }
  return result;
}

// ---------------------------------------------------------------- matrices

TZqGLMatrix ZqGLMultiply(const TZqGLMatrix& a, const TZqGLMatrix& b) {
  TZqGLMatrix r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = s;
    }
  return r;
}

bool ZqGLInvert(const TZqGLMatrix& m, TZqGLMatrix& inverse) {
  // Gauss-Jordan with partial pivoting on [m | I].
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // m is copied out in full before inverse is written, so both may be the same matrix.
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) {
      inverse = Identity();
      return false;
    }
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    // Clears the column above the pivot as well as below, so the right half ends up as the inverse
    // without back substitution.
    for (int r = 0; r < 4; ++r)
      if (r != c && a[r][c] != 0) {
        double f = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
      }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inverse[c * 4 + r] = a[r][c + 4];
  return true;
}

TZqGLMatrix ZqGLPixelProjection(int width, int height) {
  // Bottom and top are swapped to make y run down: at height 480, y = 0 maps to 1 and y = 480 to
  // -1.
  return Ortho(0, std::max(width, 1), std::max(height, 1), 0, -1, 1);
}

namespace {

// The view, painted now; it covers what lies below it.
[[maybe_unused]] const bool registered = [] {
  RegisterControlPainter<TZqOpenGL>([](TZqOpenGL& view, TBitmap& bitmap) {
    view.Refresh();
    TBitmap painted;
    view.DumpToBitmap(painted);
    bitmap.Draw(0, 0, painted);
    // The scene may leave any alpha in its pixels, so the whole bitmap is made opaque after the
    // drawing.
    for (int y = 0; y < bitmap.GetHeight(); ++y)
      for (TRGBA* p = bitmap.ScanLine(y), *end = p + bitmap.GetWidth(); p != end; ++p) p->A = 255;
  });
  return true;
}();

}  // namespace
