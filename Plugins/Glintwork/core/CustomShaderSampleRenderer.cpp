/*
 * Wraps each scene of a 3D view in a custom shader setup and undoes it afterwards. The renderer
 * finds its view and setting, the scene renderer registers property callbacks for that view and
 * owns one single scene, and that scene does the work for each frame. It collects the frame's
 * values once, switches the shader folder, activates the scene program and sends the values to it
 * and to the host's effect programs. BeforeSceneRendering and AfterSceneRendering must run as a
 * pair, since two flags carry from one to the other what has to be restored.
 */
#include "CustomShaderSampleRenderer.h"

#include <array>
#include <filesystem>

#include "ZqCore/ZqScopeExit.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqGL/ZqGLShaders.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqViewOptions.h"
#include "Windows/WinSystem.h"
#include "core/GlintworkPropertyFunctions.h"

namespace {

constexpr int OPTION_SHADING_SHADOW = 25, OPTION_FOG = 26, OPTION_HEAD_LIGHT = 54;

// The host's effect programs that get the frame uniforms too, after the
// scene program.
constexpr const char* EFFECT_PROGRAMS[] = {"Sky", "Bloom", "Shoreline", "windParticle", "FbxAnimation"};

// The scene is drawn into the back buffer and three auxiliary buffers at once; entry n receives
// the fragment output n.
constexpr GLenum SCENE_DRAW_BUFFERS[4] = {GL_BACK_LEFT, GL_AUX0, GL_AUX1, GL_AUX2};

// Null when the host offers no services or no registry. Callers then leave the property functions
// out and carry on.
IZqRenderingPropertyRegistry* Registry() {
  IZqApplicationServices* services = GlintworkServices();
  return services ? services->GetRenderingPropertyRegistry() : nullptr;
}

}  // namespace

IZqApplicationServices* GlintworkServices() { return Supports<IZqApplicationServices>(ApplicationServices); }

// ---------------------------------------------------------------- renderer

RendererSettingClassRef CustomShaderSampleRendererClass::GetRendererSettingClassRef() {
  return SettingClassRefOf<CustomShaderSampleRendererSettingClass>();
}

SceneRendererClassRef CustomShaderSampleRendererClass::GetSceneRendererRef() {
  return SceneRendererClassRefOf<CustomShaderSampleSceneRendererClass>();
}

// Having no setting is allowed and gives null, so callers must check and use their own defaults.
// Only a setting of a foreign class throws.
CustomShaderSampleRendererSettingClass* CustomShaderSampleRendererClass::GetSetting() const {
  CustomRendererSettingClass* setting = GetRendererSetting();
  if (!setting) return nullptr;
  auto* own = dynamic_cast<CustomShaderSampleRendererSettingClass*>(setting);
  if (!own) throw EZqError("Invalid class typecast: the renderer's setting is not the sample renderer's");
  return own;
}

TZqOpenGL* CustomShaderSampleRendererClass::GetView() const {
  auto* view = dynamic_cast<TZqOpenGL*>(GetOwner());
  if (!view) throw EZqError("Invalid class typecast: the renderer's owner is not a 3D view");
  return view;
}

// ---------------------------------------------------------------- scene renderer

CustomShaderSampleSceneRendererClass::CustomShaderSampleSceneRendererClass(CustomRendererClass* aParent)
    : CustomSceneRendererClass(aParent) {}

CustomShaderSampleSceneRendererClass::~CustomShaderSampleSceneRendererClass() = default;

CustomShaderSampleRendererClass& CustomShaderSampleSceneRendererClass::Renderer() const {
  auto* renderer = dynamic_cast<CustomShaderSampleRendererClass*>(GetParent());
  if (!renderer) throw EZqError("Invalid class typecast: the scene renderer's parent is not the sample renderer");
  return *renderer;
}

CustomShaderSampleRendererSettingClass* CustomShaderSampleSceneRendererClass::GetSetting() const {
  return Renderer().GetSetting();
}

// The callbacks capture this object, so they may stay registered only until BeforeDestruction. The
// view is enabled last, once all three functions are in place. Without a registry the scene is
// still made and can render.
void CustomShaderSampleSceneRendererClass::AfterConstruction() {
  CustomSceneRendererClass::AfterConstruction();
  p_SceneRenderer = Create<CustomShaderSampleSingleSceneRendererClass>(this);
  IZqRenderingPropertyRegistry* registry = Registry();
  if (!registry) return;
  TZqOpenGL* view = Renderer().GetView();
  registry->SetDefaultFunction(view, [this](int32_t i) { return FuncRenderingPropertyDefault(i); });
  registry->SetInstanceFunction(view, [this](IZqDBObject* o, IZqDBObject* m, int32_t i, double& v) {
    return FuncRenderingPropertyForInstance(o, m, i, v);
  });
  registry->SetRoadPartFunction(view, [this](IZqRoad* r, IZqRoadThing* t, TRoadPart p, int32_t i, double& v) {
    return FuncRenderingPropertyForRoadPart(r, t, p, i, v);
  });
  registry->SetEnabled(view, true);
}

void CustomShaderSampleSceneRendererClass::BeforeDestruction() {
  p_SceneRenderer.reset();
  if (IZqRenderingPropertyRegistry* registry = Registry()) {
    TZqOpenGL* view = Renderer().GetView();
    // Switched off before the functions are emptied, the reverse of AfterConstruction, so the view
    // is never enabled with only some of them set.
    registry->SetEnabled(view, false);
    registry->SetDefaultFunction(view, {});
    registry->SetInstanceFunction(view, {});
    registry->SetRoadPartFunction(view, {});
  }
  CustomSceneRendererClass::BeforeDestruction();
}

CustomSingleSceneRendererClass* CustomShaderSampleSceneRendererClass::GetSceneRenderer(int32_t aIndex) {
  // Scene indexes start at 1, so with a count of 1 index 0 gives null.
  return aIndex == 1 ? p_SceneRenderer.get() : nullptr;
}

double CustomShaderSampleSceneRendererClass::FuncRenderingPropertyDefault(int32_t aIndex) {
  return ::FuncRenderingPropertyDefault(aIndex);
}

bool CustomShaderSampleSceneRendererClass::FuncRenderingPropertyForInstance(IZqDBObject* aObject,
                                                                            IZqDBObject* aModel, int32_t aIndex,
                                                                            double& aValue) {
  return ::FuncRenderingPropertyForInstance(aObject, aModel, aIndex, aValue, GlintworkServices());
}

bool CustomShaderSampleSceneRendererClass::FuncRenderingPropertyForRoadPart(IZqRoad* aRoad,
                                                                            IZqRoadThing* aRoadThing,
                                                                            TRoadPart aPart, int32_t aIndex,
                                                                            double& aValue) {
  return ::FuncRenderingPropertyForRoadPart(aRoad, aRoadThing, aPart, aIndex, aValue);
}

// ---------------------------------------------------------------- single scene

struct CustomShaderSampleSingleSceneRendererClass::FrameUniforms {
  float mouse[2] = {};
  int32_t frameWidth = 0, frameHeight = 0;
  // Stays all zero when there is no live property store.
  std::array<float, CustomShaderSampleRenderingPropertyClass::GLOBAL_PARAMETER_COUNT> globals{};
  TZqGLMatrixF camera{};
  float nearPlane = 0, farPlane = 0;
  // Holds the OpenGL constant of the fog equation, or 0 for no fog and for an unknown fog type.
  int32_t fogMode = 0;
};

CustomShaderSampleSingleSceneRendererClass::CustomShaderSampleSingleSceneRendererClass(
    CustomSceneRendererClass* aParent)
    : CustomSingleSceneRendererClass(aParent) {
  QueryPerformanceFrequency(p_frequency);
  // Time zero is the creation of this object, so the time sent to the shaders is real time since
  // then and runs on independently of any simulation clock.
  QueryPerformanceCounter(p_startTime);
}

CustomShaderSampleSceneRendererClass& CustomShaderSampleSingleSceneRendererClass::Scenes() const {
  auto* scenes = dynamic_cast<CustomShaderSampleSceneRendererClass*>(GetParent());
  if (!scenes) throw EZqError("Invalid class typecast: the scene's parent is not the sample scene renderer");
  return *scenes;
}

CustomShaderSampleRendererSettingClass* CustomShaderSampleSingleSceneRendererClass::GetSetting() const {
  return Scenes().GetSetting();
}

std::string CustomShaderSampleSingleSceneRendererClass::ResolveShaderFolder(const std::string& aSettingFolder,
                                                                            const std::string& aExeFolder) {
  namespace fs = std::filesystem;
  // With the program in C:\App, an empty setting gives the default folder below C:\App, "My" gives
  // C:\App\My, and D:\Glsl is used unchanged.
  if (aSettingFolder.empty()) return (fs::path(aExeFolder) / DEFAULT_SHADER_DIR).string();
  if (fs::path(aSettingFolder).is_absolute()) return aSettingFolder;
  return (fs::path(aExeFolder) / aSettingFolder).string();
}

void CustomShaderSampleSingleSceneRendererClass::BeforeSceneRendering() {
  // Cleared before anything can throw, so a frame that fails early does not make
  // AfterSceneRendering undo the steps of the frame before.
  p_folderHeld = p_shaderPushed = false;
  int64_t counter = 0;
  QueryPerformanceCounter(counter);
  // Ticks divided by ticks a second give seconds: 2,500,000 ticks at a frequency of 10,000,000 are
  // 0.25.
  p_simTime = static_cast<double>(counter - p_startTime) / static_cast<double>(p_frequency);

  IZqApplicationServices* services = GlintworkServices();
  TZqOpenGL* view = Scenes().Renderer().GetView();
  CustomShaderSampleRendererSettingClass* setting = GetSetting();

  FrameUniforms u;
  int32_t viewport[4] = {};
  view->GetViewport(viewport);
  TPoint cursor;
  GetCursorPos(cursor);
  cursor = view->ScreenToClient(cursor);
  u.mouse[0] = static_cast<float>(cursor.X - viewport[0]) / static_cast<float>(viewport[2]);
  // Window coordinates grow downwards and the shader's upwards, so y is flipped. In an 800 by 600
  // viewport at 0, 0 the cursor at 200, 150 gives 0.25 and 0.75. Outside the viewport the values
  // leave the range 0 to 1.
  u.mouse[1] = static_cast<float>(viewport[1] + viewport[3] - cursor.Y) / static_cast<float>(viewport[3]);
  if (CustomShaderSampleRenderingPropertyClass* store = GetLiveRenderingProperties())
    u.globals = store->GetGlobalParametersArray();
  TZqGLMatrix modelView, inverse;
  view->CalculateModelViewMatrix(0, modelView, inverse);
  u.camera = ZqConvert(modelView);
  u.frameWidth = viewport[2];
  u.frameHeight = viewport[3];
  double nearPlane = 0, farPlane = 0;
  view->GetNearFar(nearPlane, farPlane);
  u.nearPlane = static_cast<float>(nearPlane);
  u.farPlane = static_cast<float>(farPlane);
  IZqVisualOptionsRoot* options = services ? services->GetVisualOptions() : nullptr;
  if (options && options->GetOption(OPTION_FOG)) {
    switch (options->GetFogType()) {
      case 0: u.fogMode = GL_EXP; break;
      case 1: u.fogMode = GL_EXP2; break;
      case 2: u.fogMode = GL_LINEAR; break;
      default: u.fogMode = 0; break;
    }
  }

  // The host's folder is saved before it is replaced, and the flag is set first, so it is put back
  // even if resolving or setting the new one throws.
  p_holdShaderProjectFilesPath = TheShaderManager->GetShaderProjectFilesPath();
  p_folderHeld = true;
  TheShaderManager->SetShaderProjectFilesPath(
      ResolveShaderFolder(setting ? setting->p_shaderDir : "",
                          std::filesystem::path(GetModuleFileName()).parent_path().string()));
  if (IZqMainForm* form = services ? services->GetMainForm() : nullptr) form->NotifyViewRendering(view);

  // The program is looked up by name and created only when the manager has none. This comes after
  // the folder switch, so a new program is created with the sample's folder in force.
  p_ShaderProgram = TheShaderManager->GetShaderProgram(SCENE_PROGRAM);
  if (!p_ShaderProgram) {
    p_ShaderProgram = TheShaderManager->CreateShaderProgram(SCENE_PROGRAM);
    p_ShaderProgram->SetExternalUniforms(true);
  }
  // Recompiling also has to wait for the folder switch, and it covers all of the manager's
  // programs, not just the scene's.
  if (setting && setting->GetReloadShader()) TheShaderManager->CompileAllPrograms();

  TheShaderManager->PushActiveShader();
  // Set only after the push has succeeded, so AfterSceneRendering never pops an entry that was not
  // pushed.
  p_shaderPushed = true;
  if (p_ShaderProgram && !p_ShaderProgram->UseShader()) p_ShaderProgram->UseShader();

  // Only the scene program is sent the fog mode.
  SendUniforms(SCENE_PROGRAM, u, true);
  for (const char* name : EFFECT_PROGRAMS) SendUniforms(name, u, false);
  // These two programs are served only while their view option is on.
  if (options && options->GetOption(OPTION_SHADING_SHADOW)) SendUniforms("ShadingShadow", u, false);
  if (options && options->GetOption(OPTION_HEAD_LIGHT)) SendUniforms("HeadLight", u, false);

  // Chosen before the clear because glClear wipes the colour buffers currently selected for
  // drawing; in the other order the auxiliary buffers would keep the last frame's contents.
  ZqGLDrawBuffers(4, SCENE_DRAW_BUFFERS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CustomShaderSampleSingleSceneRendererClass::SendUniforms(const std::string& aProgram,
                                                              const FrameUniforms& u, bool aWithFog) {
  ShaderProgramClass* program = TheShaderManager->GetShaderProgram(aProgram);
  // A program the host has not created is skipped, so the list of effect names may hold more than
  // are in use.
  if (!program) return;
  TheShaderManager->PushActiveShader();
  // Runs on the early return and on an exception too, which keeps pushes and pops balanced and
  // makes the program that was active before current again.
  TZqScopeExit pop([&] {
    program->SetExternalUniforms(false);
    TheShaderManager->PopActiveShader();
  });
  program->SetExternalUniforms(true);
  program->UseShader();
  ShaderProgramClass* active = TheShaderManager->GetActiveShaderProgram();
  // With no program active there is nothing to receive the values, so none are sent.
  if (!active) return;
  CustomShaderSampleRendererSettingClass* setting = GetSetting();
  active->SetUniformVariable2f("MousePos", u.mouse[0], u.mouse[1]);
  active->SetUniformVariable1i("frameSizeInPixelX", u.frameWidth);
  active->SetUniformVariable1i("frameSizeInPixelY", u.frameHeight);
  // The length comes from the array itself and so follows GLOBAL_PARAMETER_COUNT; the shader's
  // array has to match it.
  active->SetUniformVariable1fv("globalParameterArray[0]", static_cast<GLsizei>(u.globals.size()), u.globals.data());
  active->SetUniformMatrixVariable4fv("cameraMat", 1, false, u.camera.data());
  // Without a setting the output type and both range limits are sent as 0.
  active->SetUniformVariable1i("segMode", setting ? setting->GetOutputType() : 0);
  active->SetUniformVariable1f("minValue", setting ? setting->GetMinValue() : 0.0f);
  active->SetUniformVariable1f("maxValue", setting ? setting->GetMaxValue() : 0.0f);
  active->SetUniformVariable1f("nearPlane", u.nearPlane);
  active->SetUniformVariable1f("farPlane", u.farPlane);
  active->SetUniformVariable1f("simulationTime", static_cast<float>(p_simTime));
  if (aWithFog) active->SetUniformVariable1i("fogMode", u.fogMode);
}

void CustomShaderSampleSingleSceneRendererClass::AfterSceneRendering() {
  // Each step undone once, and only what BeforeSceneRendering did: a scene
  // that failed early leaves the host's stack and folder as they were.
  TZqScopeExit folder([this] {
    // Held in a scope guard so that the host's folder returns even if a call below throws; it is
    // therefore the last step to run.
    if (p_folderHeld) TheShaderManager->SetShaderProjectFilesPath(p_holdShaderProjectFilesPath);
    p_folderHeld = false;
  });
  // Drops the four-buffer selection, then selects the back buffer alone, so that later drawing
  // does not reach the auxiliary buffers.
  ZqGLDrawBuffers(0, nullptr);
  ZqGLDrawBuffer(GL_BACK);
  if (p_shaderPushed) {
    // Cleared before the pop, so a second call cannot pop the host's own entry.
    p_shaderPushed = false;
    TheShaderManager->PopActiveShader();
  }
}
