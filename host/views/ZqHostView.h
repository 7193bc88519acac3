// The stand-in host's GL views: each an off-screen Mesa context of its own
// size behind a TZqOpenGL control. All views share GL objects (buffers,
// textures, programs), so what a plug-in makes in one view draws in every
// other; painting or reading one view leaves the others' pixels alone.
#pragma once

#include <functional>
#include <string>

#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqRenderers.h"
#include "ZqPluginCore/ZqServices.h"

struct osmesa_context;

class TZqHostView final : public TZqOpenGLBackEnd {
 public:
  // A view with a control of its own, width x height pixels. A vtPlan view
  // is a plan view without lighting.
  TZqHostView(int width, int height, ViewType type, IZqApplicationServices* services = nullptr);
  // The back end of a control that someone else owns (a plug-in's preview);
  // the control owns this object then.
  TZqHostView(TZqOpenGL* view, ViewType type, IZqApplicationServices* services = nullptr);
  ~TZqHostView() override;
  TZqHostView(const TZqHostView&) = delete;
  TZqHostView& operator=(const TZqHostView&) = delete;

  TZqOpenGL* GetOpenGL() const { return p_View; }
  ViewType GetViewType() const { return p_Type; }
  // The services whose registered objects and event handlers take part in
  // painting; none: only the control's own events run.
  void SetServices(IZqApplicationServices* services) { p_Services = services; }
  IZqApplicationServices* GetServices() const { return p_Services; }
  // What the host itself draws in the scene (its custom objects), after the
  // control's OnPaint and before the plug-ins' PaintScene.
  void SetHostScene(std::function<void(TZqOpenGL*)> draw) { p_HostScene = std::move(draw); }
  // What sets the view's lights for this frame (a rig's head lights), once
  // the camera stands and before the lights go to GL.
  void SetLightsHook(std::function<void(TZqOpenGL*)> hook) { p_LightsHook = std::move(hook); }
  void SetSize(int width, int height) { p_View->SetBounds(p_View->GetLeft(), p_View->GetTop(), width, height); }

  // One frame:
  //  1. the context is made current, the camera's matrices loaded;
  //  2. camera hooks: the control's OnSetupCamera, then SetupCamera of every
  //     registered IZqOpenGLPlugin object (3D views only); the camera is
  //     loaded again, so what they moved shows in this frame;
  //  3. the lights hook; clear to the control's background, lights and
  //     switches set;
  //  4. main view: event Before3DPaint with the render mode;
  //  5. scene: OnPaint, the host's scene, then PaintScene of every plug-in
  //     object (3D views); plan views raise PlanViewGLPaint instead. Under
  //     a renderer, for each of its scenes 1 to count: BeforeSceneRendering,
  //     the scene, AfterSceneRendering (also when the scene failed), all
  //     drawn into the renderer's four attachments;
  //  6. heads-up layer in pixels, top-left origin: OnPaintHUD, PaintHUD;
  //  7. main view: event MainAfterPaint.
  // Each hook runs with the GL stacks it found and gets them back as it
  // found them, so one that fails or forgets a pop does not spoil the
  // others; the first error is raised again once the frame is complete.
  void Paint(IZqApplicationServices* services);
  void Paint() override { Paint(p_Services); }
  // Paints when something asked for it since the last paint.
  bool PaintIfNeeded();
  bool NeedsPaint() const { return p_NeedsPaint; }
  int GetPaintCount() const { return p_PaintCount; }
  bool HasPainted() const override { return p_PaintCount > 0; }

  // What the last paint left, RGBA, top row first.
  TZqGLPixels ReadPixels() override;
  // Writes ReadPixels as a PNG file; raises EZqError when it cannot.
  void SnapshotPNG(const std::string& path);

  // ---- a renderer in place of the host's own drawing (3D views only)
  // The view owns it; nullptr puts the host's drawing back. Under one the
  // view draws into a framebuffer object of ATTACHMENT_COUNT RGBA colour
  // attachments and a depth buffer (ZqGLDrawBuffers maps the window's back
  // and auxiliary buffers onto them); the view shows attachment 0.
  static constexpr int ATTACHMENT_COUNT = 4;
  void SetRenderer(Owned<CustomRendererClass> renderer, std::string id);
  CustomRendererClass* GetRenderer() const { return p_Renderer.get(); }
  // "" under the host's own drawing.
  const std::string& GetRendererID() const { return p_RendererID; }
  // What the last paint left in an attachment; 0 is ReadPixels. EZqError
  // for an attachment the view has not got.
  TZqGLPixels ReadAttachment(int index);
  void SnapshotPNG(const std::string& path, int attachment);

  bool MakeCurrent() override;
  void Invalidate() override { p_NeedsPaint = true; }
  void Resize(int width, int height) override;
  bool ReadDepth(int x, int y, float& depth) override;

  // Controls that plug-ins create get a view of this kind, without
  // services, at their first need.
  static void InstallBackEndFactory();
  static void RemoveBackEndFactory();
  // The views the factory made that asked for a paint paint now (with the
  // host's scene when the factory was given one); answers how many did.
  static void InstallBackEndFactory(std::function<void(TZqOpenGL*)> hostScene);
  static int PaintPendingFactoryViews();

  // Loads the view's projection into the current GL context and, with
  // aWithEye, its camera's model-view.
  static void LoadViewCamera(const TZqOpenGL& view, bool withEye);

 private:
  void CreateContext();
  void LoadCamera();
  bool Rendered() const;
  void BindSceneTarget();
  void ShowSceneTarget();
  void DeleteSceneTarget();
  // The scene: the control's and host's drawing and the plug-ins'.
  void DrawScene(const std::vector<IZqOpenGLPlugin*>& plugins);
  void ApplySceneState();
  template <class Hook>
  void Guarded(Hook&& hook);

  Owned<TZqOpenGL> p_OwnedView;
  TZqOpenGL* p_View = nullptr;
  ViewType p_Type;
  IZqApplicationServices* p_Services = nullptr;
  osmesa_context* p_Context = nullptr;
  std::vector<uint8_t> p_Buffer;  // bottom row first, as Mesa draws
  int p_BufferWidth = 0, p_BufferHeight = 0;
  bool p_Painting = false;
  bool p_NeedsPaint = true;
  int p_PaintCount = 0;
  std::exception_ptr p_FirstError;
  std::function<void(TZqOpenGL*)> p_HostScene;
  std::function<void(TZqOpenGL*)> p_LightsHook;
  Owned<CustomRendererClass> p_Renderer;
  std::string p_RendererID;
  // The renderer's framebuffer object, of this view's context, and its size.
  unsigned p_Framebuffer = 0;
  unsigned p_ColourBuffers[ATTACHMENT_COUNT] = {};
  unsigned p_DepthBuffer = 0;
  int p_TargetWidth = 0, p_TargetHeight = 0;
};
