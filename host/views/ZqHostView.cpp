/*
 * Paints the host's views into memory through off-screen Mesa contexts, one for each view, all in
 * the share group of one hidden root context. A table from context to buffer lets code holding
 * nothing but a context make it current again; Resize fills a view's entry, so a view must be
 * sized once before MakeCurrent can succeed. Paint runs a frame from camera to heads-up layer and
 * passes the hooks through Guarded, which puts the GL state back and keeps the first exception
 * until the frame is done. Under a renderer the scene goes to a framebuffer object first and is
 * copied to the view's buffer at the end. The buffer starts with the bottom row, so the reading
 * methods turn it over.
 */
#include "ZqHostView.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "ZqCore/ZqScopeExit.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqGL/ZqGLShaders.h"
#include "ZqGL/ZqGLText.h"
#include "ZqPNG.h"

namespace {

// Where each of our contexts draws, to make it current again.
struct ContextTarget {
  // Not owned: the bytes belong to a view's p_Buffer or to the root's static pixel, so an entry
  // has to be replaced when they move.
  void* buffer;
  int width, height;
};
std::map<OSMesaContext, ContextTarget>& Targets() {
  static std::map<OSMesaContext, ContextTarget> targets;
  return targets;
}

// Answers false for a context without an entry as well as when Mesa refuses. The entry is looked
// up anew at each call, so the buffer and size are those Resize stored last.
bool MakeTargetCurrent(OSMesaContext context) {
  auto it = Targets().find(context);
  if (it == Targets().end()) return false;
  return OSMesaMakeCurrent(context, it->second.buffer, GL_UNSIGNED_BYTE, it->second.width, it->second.height);
}

// Every view shares its GL objects with this hidden 1 x 1 context, which
// lives as long as the process: objects plug-ins keep never lose their
// share group, and GL calls outside any paint still find a context.
OSMesaContext RootContext() {
  // One RGBA pixel, the whole of the 1 x 1 target. It is static because the context goes on
  // drawing there after this function returns.
  static uint8_t pixel[4];
  // The lambda runs on the first call, and again on the next one if it threw. A successful first
  // call leaves the root current.
  static OSMesaContext root = [] {
    OSMesaContext c = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    if (!c) throw EZqError("Cannot create an off-screen OpenGL context");
    Targets()[c] = {pixel, 1, 1};
    if (!MakeTargetCurrent(c)) throw EZqError("Cannot make the off-screen OpenGL context current");
    // With libGL ahead of Mesa's off-screen library, GL calls go to a
    // dispatcher that knows no context and do nothing at all.
    if (!glGetString(GL_VERSION))
      throw EZqError(
          "OpenGL calls do not reach the off-screen context: a module of this process links libGL "
          "ahead of libOSMesa");
    return c;
  }();
  return root;
}

// The views the factory made that still live; each takes itself off.
std::vector<TZqHostView*>& FactoryViews() {
  // Pointers without ownership: the control owns its back end. The factory adds an entry and the
  // view's destructor removes it, so whatever is listed still lives.
  static std::vector<TZqHostView*> views;
  return views;
}

// Restores the context that was current before reading another view.
class CurrentContextGuard {
 public:
  CurrentContextGuard() : p_Saved(OSMesaGetCurrentContext()) {}
  ~CurrentContextGuard() {
    // A saved context whose view has died meanwhile has no entry left, so MakeTargetCurrent
    // answers false and the present context stays.
    if (p_Saved && OSMesaGetCurrentContext() != p_Saved) MakeTargetCurrent(p_Saved);
  }

 private:
  OSMesaContext p_Saved;
};

// How deep GL's stacks and the shader manager's stack are at one moment. Guarded takes one before
// a hook and Restore pops back down to it. Restore cannot push, so a hook must not pop below the
// depth it found.
struct StackDepths {
  GLint modelView = 0, projection = 0, texture = 0, attrib = 0, clientAttrib = 0, shaders = 0;
  ShaderProgramClass* program = nullptr;

  static StackDepths Now() {
    StackDepths d;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d.modelView);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &d.projection);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &d.texture);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &d.attrib);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &d.clientAttrib);
    d.shaders = TheShaderManager->GetShaderStackDepth();
    d.program = TheShaderManager->GetActiveShaderProgram();
    return d;
  }

  // Pops what a hook left pushed and puts back the matrices and program.
  void Restore(const TZqGLMatrix& projectionMatrix, const TZqGLMatrix& modelViewMatrix) const {
    while (ZqGLIn2DTextMode()) ZqGLEnd2DTextMode();
    // Counted only after text mode has ended: had ending it popped anything, earlier counts would
    // pop too much.
    StackDepths now = Now();
    // With 0 found before the hook and 2 now, this pops twice. Attributes go first because popping
    // them can change the matrix mode, which the steps below then set themselves.
    for (GLint i = now.attrib; i > attrib; --i) glPopAttrib();
    for (GLint i = now.clientAttrib; i > clientAttrib; --i) glPopClientAttrib();
    glMatrixMode(GL_TEXTURE);
    for (GLint i = now.texture; i > texture; --i) glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    for (GLint i = now.projection; i > projection; --i) glPopMatrix();
    // Popping does not undo a matrix changed without a push, so the saved one is loaded over
    // whatever is on top.
    glLoadMatrixd(projectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    for (GLint i = now.modelView; i > modelView; --i) glPopMatrix();
    glLoadMatrixd(modelViewMatrix.data());
    for (int i = now.shaders; i > shaders; --i) TheShaderManager->PopActiveShader();
    // Compared after the pops, since those may already have brought the right program back.
    if (TheShaderManager->GetActiveShaderProgram() != program) {
      if (program)
        program->UseShader();
      else
        TheShaderManager->UseNoShader();
    }
    // Asks GL itself, to catch a program that a hook bound with glUseProgram directly while the
    // manager reports none.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (!program && current) glUseProgram(0);
  }
};

TZqGLMatrix IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

}  // namespace

TZqHostView::TZqHostView(int width, int height, ViewType type, IZqApplicationServices* services)
    : p_Type(type), p_Services(services) {
  p_OwnedView = Create<TZqOpenGL>();
  p_View = p_OwnedView.get();
  // The control now holds a pointer to this object, which the destructor takes back before the
  // control goes.
  p_View->SetBackEnd(this);
  if (type == vtPlan) {
    p_View->SetPlanView(true);
    p_View->SetLighting(false);
  }
  CreateContext();
  // Comes last because it leads to Resize, which files the buffer under p_Context; the context has
  // to exist by then.
  p_View->SetBounds(0, 0, width, height);
}

TZqHostView::TZqHostView(TZqOpenGL* view, ViewType type, IZqApplicationServices* services)
    : p_View(view), p_Type(type), p_Services(services) {
  CreateContext();
  // The control already has its bounds, so the buffer is made from them here. A control still at 0
  // x 0 gets a 1 x 1 buffer.
  Resize(view->GetWidth(), view->GetHeight());
}

// The order matters: the renderer goes first, then the framebuffer while its context lives, then
// an owned control, and the context last.
TZqHostView::~TZqHostView() {
  std::erase(FactoryViews(), this);
  // The renderer lets go of the view (its registrations) while it stands.
  p_Renderer.reset();
  DeleteSceneTarget();
  // In the other case the control owns this object, and must not be touched or freed from here.
  if (p_OwnedView) {
    p_View->SetBackEnd(nullptr);
    p_OwnedView.reset();
  }
  if (p_Context) {
    // Falls back to the root, so that no destroyed context stays current and later GL calls still
    // find one.
    if (OSMesaGetCurrentContext() == p_Context) MakeTargetCurrent(RootContext());
    Targets().erase(p_Context);
    OSMesaDestroyContext(p_Context);
  }
}

void TZqHostView::CreateContext() {
  // Sharing with the root puts the view in the common group. The new context is not made current
  // and has no target until Resize runs.
  p_Context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, RootContext());
  if (!p_Context) throw EZqError("Cannot create an off-screen OpenGL context for a view");
}

void TZqHostView::Resize(int width, int height) {
  // A collapsed control still needs a buffer Mesa can draw to: 0 x 30 becomes 1 x 30, which is 120
  // bytes.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The same size keeps the buffer with its pixels and asks for no paint.
  if (width == p_BufferWidth && height == p_BufferHeight) return;
  const bool current = OSMesaGetCurrentContext() == p_Context;
  // Four bytes a pixel, so 160 x 120 takes 76,800. The assignment clears the old picture and may
  // move the memory, hence the new table entry below.
  p_Buffer.assign(static_cast<size_t>(width) * height * 4, 0);
  p_BufferWidth = width;
  p_BufferHeight = height;
  Targets()[p_Context] = {p_Buffer.data(), width, height};
  // Mesa keeps drawing into the buffer it was given; never leave it the old one.
  if (current) MakeCurrent();
  p_NeedsPaint = true;
}

bool TZqHostView::MakeCurrent() { return MakeTargetCurrent(p_Context); }

// Leaves GL_MODELVIEW as the matrix mode either way. Without the eye, the model-view matrix stays
// as the caller had it.
void TZqHostView::LoadViewCamera(const TZqOpenGL& view, bool withEye) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(view.GetProjectionMatrix().data());
  glMatrixMode(GL_MODELVIEW);
  if (withEye) glLoadMatrixd(view.GetModelViewMatrix().data());
}

void TZqHostView::LoadCamera() { LoadViewCamera(*p_View, true); }

// Needs the camera's model-view matrix loaded, because GL transforms light positions by it at the
// moment they are set.
void TZqHostView::ApplySceneState() {
  const float* background = p_View->GetBackgroundColour()->Data();
  glClearColor(background[0], background[1], background[2], background[3]);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  if (p_View->GetDepthTest()) {
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets a surface drawn later show over one at exactly the same depth.
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glShadeModel(p_View->GetSmoothShading() ? GL_SMOOTH : GL_FLAT);
  glFrontFace(p_View->GetReversedWinding() ? GL_CW : GL_CCW);
  // Rescales normals to unit length after the model-view matrix, so scaled objects are not lit too
  // bright or too dark.
  glEnable(GL_NORMALIZE);
  // Makes glColor set the ambient and diffuse material, so drawing code can colour lit surfaces
  // without glMaterial.
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

  GLLightsClass* lights = p_View->GetLights();
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lights->GetGlobalAmbient()->Data());
  for (int i = 0; i < ZQ_GL_LIGHT_COUNT; ++i) {
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
    GLOneLightClass* light = lights->GetIt(ZQ_GL_LIGHT0 + i);
    if (!light->GetOn()) {
      // Switched off explicitly, since a light left on by an earlier frame would stay on in this
      // context.
      glDisable(id);
      continue;
    }
    glEnable(id);
    glLightfv(id, GL_AMBIENT, light->GetAmbient()->Data());
    glLightfv(id, GL_DIFFUSE, light->GetDiffuse()->Data());
    glLightfv(id, GL_SPECULAR, light->GetSpecular()->Data());
    glLightf(id, GL_CONSTANT_ATTENUATION, light->GetConstantAttenuation());
    glLightf(id, GL_LINEAR_ATTENUATION, light->GetLinearAttenuation());
    glLightf(id, GL_QUADRATIC_ATTENUATION, light->GetQuadraticAttenuation());
    glLightf(id, GL_SPOT_CUTOFF, light->GetSpotCutoff());
    glLightf(id, GL_SPOT_EXPONENT, light->GetSpotExponent());
    // Positions are taken in the eye space of the model-view matrix current now.
    std::optional<TZqGLMatrixScope> eye;
    // With the identity loaded, the position counts from the eye and the light travels with the
    // viewer; otherwise the camera's matrix fixes it in the world. The scope lasts to the end of
    // the iteration, past both calls that use the matrix.
    if (light->GetEyeRelative()) {
      eye.emplace();
      glLoadIdentity();
    }
    glLightfv(id, GL_POSITION, light->GetPosition()->Data());
    glLightfv(id, GL_SPOT_DIRECTION, light->GetSpotDirection()->Data());
  }
  if (p_View->GetLighting())
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
}

// Runs one hook and comes back normally even if it throws. Calls may nest: inside a renderer's
// scene, each drawing hook returns to the state BeforeSceneRendering left, and the outer call then
// undoes that as well.
template <class Hook>
void TZqHostView::Guarded(Hook&& hook) {
  // Kept separately because Restore ends in GL_MODELVIEW whatever mode the hook found.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  TZqGLMatrix projection, modelView;
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
  StackDepths depths = StackDepths::Now();
  try {
    hook();
  } catch (...) {
    // Later errors are dropped, as they may only follow from the first.
    if (!p_FirstError) p_FirstError = std::current_exception();
  }
  // A hook may have painted another view; this one must be current again.
  if (OSMesaGetCurrentContext() != p_Context) MakeCurrent();
  // Putting the program back calls into the shader manager, so a failure there is caught too and
  // does not hide the hook's own.
  try {
    depths.Restore(projection, modelView);
  } catch (...) {
    if (!p_FirstError) p_FirstError = std::current_exception();
  }
  glMatrixMode(static_cast<GLenum>(mode));
}

void TZqHostView::Paint(IZqApplicationServices* services) {
  if (p_Painting) {
    // Asked again from inside this paint: once more afterwards.
    p_NeedsPaint = true;
    return;
  }
  p_Painting = true;
  p_NeedsPaint = false;
  p_FirstError = nullptr;
  // Clears the flag on every way out, including the throws below; otherwise the view would refuse
  // each later paint.
  TZqScopeExit done([this] { p_Painting = false; });

  if (!MakeCurrent()) throw EZqError("Cannot make the view's OpenGL context current");
  TZqOpenGL* view = p_View;
  const bool plan = view->IsPlanView();
  // A main view whose control has been switched to plan view counts as a plan and raises no main
  // view events.
  const bool main = p_Type == vtMain3D && !plan;
  auto guarded = [this](auto&& hook) { Guarded(hook); };
  // A handler's failure is kept as a hook's is, and the paint goes on.
  auto guardedHandler = [this](const TZqEventHandler&, const auto& call) { Guarded(call); };

  std::vector<IZqOpenGLPlugin*> plugins;
  // Left empty for plan views, so the plug-in loops below do nothing there.
  if (services && !plan) plugins = ObjectsSupporting<IZqOpenGLPlugin>(services);

  // Bound before the clear in ApplySceneState, so that the clear reaches the renderer's
  // attachments and not the view's own buffer.
  if (Rendered()) BindSceneTarget();
  glViewport(0, 0, p_BufferWidth, p_BufferHeight);
  glMatrixMode(GL_MODELVIEW);
  LoadCamera();

  if (view->OnSetupCamera) guarded([&] { view->OnSetupCamera(view); });
  for (IZqOpenGLPlugin* plugin : plugins) guarded([&] { plugin->SetupCamera(view, p_Type); });
  LoadCamera();

  if (p_LightsHook) guarded([&] { p_LightsHook(view); });
  // Called outside any guard, because a guard would pop or reload what has to last for the whole
  // scene.
  ApplySceneState();
  if (main && services) RaiseEventGuarded<ZqEvent::Before3DPaint>(services, guardedHandler, view->GetRenderMode());

  if (!Rendered()) {
    DrawScene(plugins);
  } else if (CustomSceneRendererClass* scenes = p_Renderer->GetSceneRendererObject()) {
    guarded([&] { scenes->BeforeRenderingAllScenes(); });
    // Read once, so scenes added while drawing wait for the next frame. The scenes are numbered
    // from 1, and a missing one is skipped.
    const int32_t count = scenes->GetSceneRendererCount();
    for (int32_t i = 1; i <= count; ++i) {
      CustomSingleSceneRendererClass* scene = scenes->GetSceneRenderer(i);
      if (!scene) continue;
      // One guard over the three: what BeforeSceneRendering pushes stays
      // for the scene, and AfterSceneRendering runs whatever failed before.
      guarded([&] {
        // Errors from the drawing hooks are already kept inside DrawScene, so what lands here is
        // chiefly a failing BeforeSceneRendering, which skips the drawing of that scene.
        std::exception_ptr failure;
        try {
          scene->BeforeSceneRendering();
          DrawScene(plugins);
        } catch (...) {
          failure = std::current_exception();
        }
        scene->AfterSceneRendering();
        if (failure) std::rethrow_exception(failure);
      });
    }
    guarded([&] { scenes->AfterRenderingAllScenes(); });
  }
  if (plan && services) RaiseEventGuarded<ZqEvent::PlanViewGLPaint>(services, guardedHandler, view);

  // The heads-up layer: pixels over the view, nothing hides it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  // Set outside the guards, so each heads-up hook starts from the same matrices, where one unit is
  // one pixel.
  glLoadMatrixd(ZqGLPixelProjection(p_BufferWidth, p_BufferHeight).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(IdentityMatrix().data());
  if (view->OnPaintHUD) guarded([&] { view->OnPaintHUD(view); });
  for (IZqOpenGLPlugin* plugin : plugins) guarded([&] { plugin->PaintHUD(view, p_Type); });

  if (Rendered()) ShowSceneTarget();
  // Completes the drawing, so the buffer holds the whole frame before MainAfterPaint handlers or
  // ReadPixels look at it.
  glFinish();
  // Counts frames in which a hook failed too, since they were completed.
  ++p_PaintCount;
  if (main && services) RaiseEventGuarded<ZqEvent::MainAfterPaint>(services, guardedHandler);

  if (p_FirstError) {
    std::exception_ptr error = p_FirstError;
    // Cleared before raising, so the view does not hold on to an exception already passed to the
    // caller.
    p_FirstError = nullptr;
    std::rethrow_exception(error);
  }
}

// Runs once a frame for the host's own drawing, and once for each scene under a renderer.
void TZqHostView::DrawScene(const std::vector<IZqOpenGLPlugin*>& plugins) {
  TZqOpenGL* view = p_View;
  auto guarded = [this](auto&& hook) { Guarded(hook); };
  if (view->OnPaint) guarded([&] { view->OnPaint(view); });
  if (p_HostScene) guarded([&] { p_HostScene(view); });
  for (IZqOpenGLPlugin* plugin : plugins) guarded([&] { plugin->PaintScene(view, p_Type); });
}

// Either the view's type or the control's switch makes it a plan, and a plan ignores the renderer.
bool TZqHostView::Rendered() const { return p_Renderer && !p_View->IsPlanView() && p_Type != vtPlan; }

void TZqHostView::SetRenderer(Owned<CustomRendererClass> renderer, std::string id) {
  CurrentContextGuard guard;
  // The old renderer goes first: its scene renderer unregisters what the
  // new one registers for this view.
  p_Renderer.reset();
  p_RendererID.clear();
  p_Renderer = std::move(renderer);
  if (p_Renderer) p_RendererID = std::move(id);
  // A change from one renderer to another keeps the framebuffer, which BindSceneTarget reuses if
  // the size still fits.
  if (!p_Renderer && MakeCurrent()) DeleteSceneTarget();
  p_NeedsPaint = true;
}

void TZqHostView::BindSceneTarget() {
  // Renderbuffers have a fixed size, so after a resize the whole set is made anew.
  if (p_Framebuffer && (p_TargetWidth != p_BufferWidth || p_TargetHeight != p_BufferHeight)) DeleteSceneTarget();
  if (!p_Framebuffer) {
    glGenFramebuffers(1, &p_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, p_Framebuffer);
    glGenRenderbuffers(ATTACHMENT_COUNT, p_ColourBuffers);
    for (int i = 0; i < ATTACHMENT_COUNT; ++i) {
      glBindRenderbuffer(GL_RENDERBUFFER, p_ColourBuffers[i]);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, p_BufferWidth, p_BufferHeight);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_RENDERBUFFER,
                                p_ColourBuffers[i]);
    }
    glGenRenderbuffers(1, &p_DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, p_DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, p_BufferWidth, p_BufferHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, p_DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Recorded before the status check; on failure DeleteSceneTarget sets the sizes and names back
    // to 0, and the next paint tries again.
    p_TargetWidth = p_BufferWidth;
    p_TargetHeight = p_BufferHeight;
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      DeleteSceneTarget();
      throw EZqError("The renderer's framebuffer is incomplete: status " + std::to_string(status));
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, p_Framebuffer);
  ZqGLDrawBuffer(GL_BACK);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void TZqHostView::ShowSceneTarget() {
  // The window shows attachment 0, with the scene's depth for ReadDepth.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, p_Framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Both rectangles are equal, so nothing is scaled. GL accepts no filter but GL_NEAREST when
  // depth is copied.
  glBlitFramebuffer(0, 0, p_BufferWidth, p_BufferHeight, 0, 0, p_BufferWidth, p_BufferHeight,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ZqGLDrawBuffer(GL_BACK);
  glReadBuffer(ZqGLMapDrawBuffer(GL_BACK));
  glGetError();  // a depth format the window does not share leaves its depth alone
}

void TZqHostView::DeleteSceneTarget() {
  // Returns before touching any context, so views that had no renderer can call this freely.
  if (!p_Framebuffer) return;
  CurrentContextGuard guard;
  // Framebuffer objects are not shared between contexts, so this one can only be deleted in the
  // view's own.
  if (OSMesaGetCurrentContext() != p_Context) MakeCurrent();
  glDeleteFramebuffers(1, &p_Framebuffer);
  glDeleteRenderbuffers(ATTACHMENT_COUNT, p_ColourBuffers);
  glDeleteRenderbuffers(1, &p_DepthBuffer);
  p_Framebuffer = p_DepthBuffer = 0;
  for (unsigned& b : p_ColourBuffers) b = 0;
  p_TargetWidth = p_TargetHeight = 0;
}

TZqGLPixels TZqHostView::ReadAttachment(int index) {
  // Attachment 0 was copied to the view's buffer by the paint, so it can be read from there, with
  // or without a renderer.
  if (index == 0) return ReadPixels();
  if (index < 0 || index >= ATTACHMENT_COUNT || !p_Framebuffer)
    throw EZqError("The view has no attachment " + std::to_string(index));
  CurrentContextGuard guard;
  if (!MakeCurrent()) throw EZqError("Cannot make the view's OpenGL context current");
  TZqGLPixels pixels;
  pixels.Width = p_TargetWidth;
  pixels.Height = p_TargetHeight;
  std::vector<uint8_t> bottomUp(static_cast<size_t>(p_TargetWidth) * p_TargetHeight * 4);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, p_Framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index));
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, p_TargetWidth, p_TargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPopClientAttrib();
  // The read buffer is state of the framebuffer object, so it is put back while that object is
  // still bound.
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  ZqGLCheckError("Reading a renderer attachment");
  pixels.RGBA.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(p_TargetWidth) * 4;
  // GL delivers the bottom row first: with 120 rows, row 0 of the result comes from row 119.
  for (int y = 0; y < p_TargetHeight; ++y)
    std::memcpy(&pixels.RGBA[static_cast<size_t>(y) * row],
                &bottomUp[static_cast<size_t>(p_TargetHeight - 1 - y) * row], row);
  return pixels;
}

void TZqHostView::SnapshotPNG(const std::string& path, int attachment) {
  ZqWritePNG(path, ReadAttachment(attachment));
}

bool TZqHostView::PaintIfNeeded() {
  if (!p_NeedsPaint) return false;
  Paint();
  return true;
}

TZqGLPixels TZqHostView::ReadPixels() {
  // Needed only if someone has drawn in this context since the last paint, which finished its own
  // drawing. The current context is left as it is.
  if (OSMesaGetCurrentContext() == p_Context) glFinish();
  TZqGLPixels pixels;
  pixels.Width = p_BufferWidth;
  pixels.Height = p_BufferHeight;
  pixels.RGBA.resize(p_Buffer.size());
  const size_t row = static_cast<size_t>(p_BufferWidth) * 4;
  for (int y = 0; y < p_BufferHeight; ++y)
    std::memcpy(&pixels.RGBA[static_cast<size_t>(y) * row],
                &p_Buffer[static_cast<size_t>(p_BufferHeight - 1 - y) * row], row);
  return pixels;
}

bool TZqHostView::ReadDepth(int x, int y, float& depth) {
  if (x < 0 || y < 0 || x >= p_BufferWidth || y >= p_BufferHeight) return false;
  CurrentContextGuard guard;
  if (!MakeCurrent()) return false;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // y counts from the top and GL from the bottom, so with 120 rows y = 0 reads GL's row 119.
  glReadPixels(x, p_BufferHeight - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  glPopClientAttrib();
  return glGetError() == GL_NO_ERROR;
}

void TZqHostView::SnapshotPNG(const std::string& path) { ZqWritePNG(path, ReadPixels()); }

void TZqHostView::InstallBackEndFactory() { InstallBackEndFactory({}); }

void TZqHostView::InstallBackEndFactory(std::function<void(TZqOpenGL*)> hostScene) {
  // The factory keeps its own copy of hostScene, as it is called long after this method has
  // returned.
  TZqOpenGL::SetBackEndFactory([hostScene](TZqOpenGL* view) {
    auto made = std::make_unique<TZqHostView>(view, vtPreview, nullptr);
    if (hostScene) made->SetHostScene(hostScene);
    FactoryViews().push_back(made.get());
    return made;
  });
}

void TZqHostView::RemoveBackEndFactory() { TZqOpenGL::SetBackEndFactory({}); }

// Views made during the walk wait for the next call. An error from one paint ends the walk, and
// the views not reached stay due.
int TZqHostView::PaintPendingFactoryViews() {
  int painted = 0;
  // A paint may make or free views: walk a copy, skipping the ones gone.
  const std::vector<TZqHostView*> views = FactoryViews();
  for (TZqHostView* view : views)
    if (std::find(FactoryViews().begin(), FactoryViews().end(), view) != FactoryViews().end() &&
        view->PaintIfNeeded())
      ++painted;
  return painted;
}
