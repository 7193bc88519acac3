// The OpenGL view control as plug-ins see it: a window control whose client
// area is the GL area, with a camera, lights, the projection, and requests
// to paint. Panels parented into it lie over the picture. The context and
// the painting itself belong to a back end that the host attaches (or that
// the host's factory makes for a view a plug-in places on its form), so this
// unit makes no GL calls and plug-ins never see the host's side.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Vcl/Controls.h"
#include "ZqPluginCore/ZqBase.h"

class TBitmap;

class TZqOpenGL;

// Column-major 4 x 4, as OpenGL keeps matrices.
using TZqGLMatrix = std::array<double, 16>;

// GL numbers the view's interface uses.
constexpr int32_t ZQ_GL_RENDER = 0x1C00;  // GL_RENDER
constexpr int32_t ZQ_GL_SELECT = 0x1C02;  // GL_SELECT
constexpr int32_t ZQ_GL_LIGHT0 = 0x4000;  // GL_LIGHT0
constexpr int ZQ_GL_LIGHT_COUNT = 8;

// Four single-precision components, numbered 1 to 4 in GetIt and SetIt.
class ZQ_API GLFourSinglesClass {
 public:
  float GetIt(int component) const;  // raises EZqError outside 1..4
  void SetIt(int component, float value);
  const float* Data() const { return p_C.data(); }

 protected:
  GLFourSinglesClass(float a, float b, float c, float d) : p_C{a, b, c, d} {}
  std::array<float, 4> p_C;
};

// A point (w = 1) or direction (w = 0).
class ZQ_API GLPointClass : public GLFourSinglesClass {
 public:
  GLPointClass(float x = 0, float y = 0, float z = 0, float w = 1) : GLFourSinglesClass(x, y, z, w) {}
  void Set(float x, float y, float z) {
    p_C[0] = x;
    p_C[1] = y;
    p_C[2] = z;
  }
  float X() const { return p_C[0]; }
  float Y() const { return p_C[1]; }
  float Z() const { return p_C[2]; }
  float W() const { return p_C[3]; }
};

// Red, green, blue, alpha in 0..1.
class ZQ_API GLColourClass : public GLFourSinglesClass {
 public:
  GLColourClass(float r = 0, float g = 0, float b = 0, float a = 1) : GLFourSinglesClass(r, g, b, a) {}
  void Set(float r, float g, float b, float a = 1) { p_C = {r, g, b, a}; }
};

class ZQ_API GLOneLightClass {
 public:
  bool GetOn() const { return p_On; }
  void SetOn(bool on) { p_On = on; }
  GLColourClass* GetAmbient() { return &p_Ambient; }
  GLColourClass* GetDiffuse() { return &p_Diffuse; }
  GLColourClass* GetSpecular() { return &p_Specular; }
  // w = 1: a point light; w = 0: a direction. In eye coordinates when the
  // light is eye-relative (it moves with the camera), otherwise in the scene.
  GLPointClass* GetPosition() { return &p_Position; }
  GLPointClass* GetSpotDirection() { return &p_SpotDirection; }
  bool GetEyeRelative() const { return p_EyeRelative; }
  void SetEyeRelative(bool on) { p_EyeRelative = on; }
  float GetSpotCutoff() const { return p_SpotCutoff; }  // 180: no spot
  void SetSpotCutoff(float degrees) { p_SpotCutoff = degrees; }
  float GetSpotExponent() const { return p_SpotExponent; }
  void SetSpotExponent(float e) { p_SpotExponent = e; }
  float GetConstantAttenuation() const { return p_Attenuation[0]; }
  void SetConstantAttenuation(float v) { p_Attenuation[0] = v; }
  float GetLinearAttenuation() const { return p_Attenuation[1]; }
  void SetLinearAttenuation(float v) { p_Attenuation[1] = v; }
  float GetQuadraticAttenuation() const { return p_Attenuation[2]; }
  void SetQuadraticAttenuation(float v) { p_Attenuation[2] = v; }

 private:
  bool p_On = false;
  GLColourClass p_Ambient{0, 0, 0, 1};
  GLColourClass p_Diffuse{0, 0, 0, 1};
  GLColourClass p_Specular{0, 0, 0, 1};
  GLPointClass p_Position{0, 0, 1, 0};
  GLPointClass p_SpotDirection{0, 0, -1, 0};
  bool p_EyeRelative = false;
  float p_SpotCutoff = 180;
  float p_SpotExponent = 0;
  std::array<float, 3> p_Attenuation{1, 0, 0};
};

// The view's eight lights. Light 0 starts as the eye light: on, at the eye,
// ambient 0.1, diffuse and specular 0.9; the others start off.
class ZQ_API GLLightsClass {
 public:
  GLLightsClass();
  // light: GL_LIGHT0 .. GL_LIGHT7; raises EZqError for any other number.
  GLOneLightClass* GetIt(int light);
  GLColourClass* GetGlobalAmbient() { return &p_GlobalAmbient; }

 private:
  std::array<GLOneLightClass, ZQ_GL_LIGHT_COUNT> p_Lights;
  GLColourClass p_GlobalAmbient{0.2f, 0.2f, 0.2f, 1};
};

// The camera: an eye point looking at a view point, y up (down when upside
// down), with the nearest and farthest distances it shows.
class ZQ_API GLCameraClass {
 public:
  GLPointClass* GetEyePoint() { return &p_Eye; }
  GLPointClass* GetViewPoint() { return &p_ViewPoint; }
  const GLPointClass& EyePoint() const { return p_Eye; }
  const GLPointClass& ViewPoint() const { return p_ViewPoint; }

  // Turns the eye about the view point by degrees: direction 0 is yaw
  // (about the vertical), 1 is pitch (up and down, stopping short of the
  // vertical so the camera never flips).
  void Spin(int direction, double degrees);

  // How mouse drags move the camera (1 spin, 2 look about, 3 pan,
  // 4 in and out, 6 satellite); kept for the host's navigation.
  int GetMoveMode() const { return p_MoveMode; }
  void SetMoveMode(int mode) { p_MoveMode = mode; }
  bool GetUpsideDown() const { return p_UpsideDown; }
  void SetUpsideDown(bool on) { p_UpsideDown = on; }
  bool GetFlyingRoll() const { return p_FlyingRoll; }
  void SetFlyingRoll(bool on) { p_FlyingRoll = on; }
  double GetNearDistance() const { return p_Near; }
  void SetNearDistance(double d) { p_Near = d; }
  double GetFarDistance() const { return p_Far; }
  void SetFarDistance(double d) { p_Far = d; }

 private:
  GLPointClass p_Eye{0, 10, 30};
  GLPointClass p_ViewPoint{0, 0, 0};
  int p_MoveMode = 1;
  bool p_UpsideDown = false;
  bool p_FlyingRoll = false;
  double p_Near = 0.1;
  double p_Far = 5000;
};

// Pixels read back from a view: RGBA bytes, top row first.
struct ZQ_API TZqGLPixels {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> RGBA;
  const uint8_t* At(int x, int y) const { return &RGBA[(static_cast<size_t>(y) * Width + x) * 4]; }
};

// What the host implements behind a view.
class ZQ_API TZqOpenGLBackEnd {
 public:
  virtual ~TZqOpenGLBackEnd();
  virtual bool MakeCurrent() = 0;
  virtual void Paint() = 0;       // paint now
  virtual void Invalidate() = 0;  // paint at the host's next chance
  virtual void Resize(int width, int height) = 0;
  // The depth buffer at a pixel (top-left origin) of the last paint.
  virtual bool ReadDepth(int x, int y, float& depth) = 0;
  virtual TZqGLPixels ReadPixels() = 0;
  // Whether it painted at least once.
  virtual bool HasPainted() const { return true; }
};

using TZqOpenGLEvent = std::function<void(TZqOpenGL* sender)>;
using TZqOpenGLBackEndFactory = std::function<std::unique_ptr<TZqOpenGLBackEnd>(TZqOpenGL* view)>;

class ZQ_API TZqOpenGL : public TCustomControl {
 public:
  // 640 x 480 until placed.
  explicit TZqOpenGL(TComponent* owner = nullptr);
  ~TZqOpenGL() override;
  void BeforeDestruction() override;

  GLCameraClass* GetCamera() { return &p_Camera; }
  GLLightsClass* GetLights() { return &p_Lights; }
  GLColourClass* GetBackgroundColour() { return &p_Background; }

  // The viewport is (0, 0, client width, client height), at least 1 x 1;
  // the back end follows the size.
  void SetBounds(int left, int top, int width, int height) override;
  void GetViewport(int32_t viewport[4]) const;

  // Vertical opening angle of the perspective, in degrees.
  double GetFieldOfView() const { return p_FieldOfView; }
  void SetFieldOfView(double degrees) { p_FieldOfView = degrees; }

  // A plan view looks straight down on the view point's x and z, north
  // (towards -z) up, showing planScale metres per pixel.
  bool IsPlanView() const { return p_PlanView; }
  void SetPlanView(bool on) { p_PlanView = on; }
  double GetPlanScale() const { return p_PlanScale; }
  void SetPlanScale(double metresPerPixel) { p_PlanScale = metresPerPixel; }

  // What the host enables before the scene; plug-ins may change GL state
  // while they draw, the host sets these again for every paint.
  bool GetLighting() const { return p_Lighting; }
  void SetLighting(bool on) { p_Lighting = on; }
  bool GetDepthTest() const { return p_DepthTest; }
  void SetDepthTest(bool on) { p_DepthTest = on; }
  bool GetSmoothShading() const { return p_SmoothShading; }
  void SetSmoothShading(bool on) { p_SmoothShading = on; }
  // Mirrored scenes swap which winding faces the viewer.
  bool GetReversedWinding() const { return p_ReversedWinding; }
  void SetReversedWinding(bool on) { p_ReversedWinding = on; }

  // GL_RENDER while painting for the screen, GL_SELECT in picking passes.
  int32_t GetRenderMode() const { return p_RenderMode; }
  void SetRenderMode(int32_t mode) { p_RenderMode = mode; }

  // The matrices the host loads for this view from the camera and size.
  TZqGLMatrix GetProjectionMatrix() const;
  TZqGLMatrix GetModelViewMatrix() const;
  // For an eye (0: the centre eye; the stand-in host has no stereo eyes):
  // the model-view matrix and its inverse.
  void CalculateModelViewMatrix(int eye, TZqGLMatrix& modelView, TZqGLMatrix& inverse) const;
  void GetNearFar(double& nearPlane, double& farPlane) const;
  // Window position (top-left origin, pixels) and depth (0..1) of a scene
  // point; false when it lies behind the eye.
  bool ProjectToWindow(double x, double y, double z, double& wx, double& wy, double& depth) const;
  // The scene point under a pixel: the depth drawn there in the last paint,
  // or defaultDepth (1 is the far plane) where nothing was drawn or the
  // depth cannot be read.
  GLPointClass Find3DCoordinatesAtPos(int x, int y, float defaultDepth) const;
  // The scene point at a pixel's centre and a depth (0 near, 1 far plane).
  GLPointClass UnprojectAt(int x, int y, double depth) const;

  // The scene or camera changed: paint at the next chance.
  void Changed();
  void Invalidate();
  // Paint now (a request made while painting is kept for afterwards).
  void Refresh();
  void Repaint() { Refresh(); }
  // Makes the view's GL context current; false when it has none.
  bool MakeCurrent();
  // What the last paint left in the view.
  TZqGLPixels DumpToPixels();
  // The last paint as a bitmap of the client size; a view that never
  // painted paints first. Empty without a back end.
  void DumpToBitmap(TBitmap& bitmap);

  // Drawing of the view's owner, called by the host's paint: the camera
  // hook first, then the scene, then the heads-up layer.
  TZqOpenGLEvent OnSetupCamera;
  TZqOpenGLEvent OnPaint;
  TZqOpenGLEvent OnPaintHUD;

  // The host's side. A view without one gets one from the factory, when
  // the host has installed a factory, at its first need.
  void SetBackEnd(TZqOpenGLBackEnd* backEnd);
  void SetOwnedBackEnd(std::unique_ptr<TZqOpenGLBackEnd> backEnd);
  TZqOpenGLBackEnd* GetBackEnd();
  static void SetBackEndFactory(TZqOpenGLBackEndFactory factory);

 private:
  GLCameraClass p_Camera;
  GLLightsClass p_Lights;
  GLColourClass p_Background{0.55f, 0.7f, 0.85f, 1};
  double p_FieldOfView = 45;
  bool p_PlanView = false;
  double p_PlanScale = 1;
  bool p_Lighting = true, p_DepthTest = true, p_SmoothShading = true, p_ReversedWinding = false;
  int32_t p_RenderMode = ZQ_GL_RENDER;
  TZqOpenGLBackEnd* BackEnd() const;  // made by the factory when missing
  mutable TZqOpenGLBackEnd* p_BackEnd = nullptr;
  mutable std::unique_ptr<TZqOpenGLBackEnd> p_OwnedBackEnd;
  bool p_Destroying = false;
  int ViewWidth() const;
  int ViewHeight() const;
};

// The view frustum of a view, for culling bounding spheres.
class ZQ_API TZqFrustum : public TObject {
 public:
  // Takes the view's current projection and model-view matrices.
  void SetVisibleMatricies(const TZqOpenGL* view);
  void SetMatrices(const TZqGLMatrix& projection, const TZqGLMatrix& modelView);
  // 1: wholly inside, 0: partly, -1: wholly outside. w is ignored.
  int SphereInFrustum(float x, float y, float z, float w, float radius) const;

 private:
  std::array<std::array<double, 4>, 6> p_Planes{};  // inside: a x + b y + c z + d >= 0
};

// Matrix helpers the view uses, for the host's back ends.
ZQ_API TZqGLMatrix ZqGLMultiply(const TZqGLMatrix& a, const TZqGLMatrix& b);
// false (identity) when m is singular.
ZQ_API bool ZqGLInvert(const TZqGLMatrix& m, TZqGLMatrix& inverse);
// Pixels, top-left origin, for the heads-up layer.
ZQ_API TZqGLMatrix ZqGLPixelProjection(int width, int height);
