// The sample renderer: before the host draws a scene of its view it points
// the host's shader manager at the sample's GLSL folder, makes the scene
// program current, feeds it and the host's effect programs one set of
// frame uniforms and selects four draw buffers; afterwards it puts all of
// that back. It registers the rendering-property functions for its view.
#pragma once

#include <cstdint>
#include <string>

#include "ZqPluginCore/ZqRenderers.h"
#include "core/CustomShaderSampleRendererSetting.h"

class ShaderProgramClass;
struct IZqApplicationServices;

class CustomShaderSampleRendererClass : public CustomRendererClass {
 public:
  using CustomRendererClass::CustomRendererClass;
  static RendererSettingClassRef GetRendererSettingClassRef();
  static SceneRendererClassRef GetSceneRendererRef();
  static std::string GetRendererID() { return "CustomShaderSample"; }

  // EZqError (an invalid cast) for a setting of another class.
  CustomShaderSampleRendererSettingClass* GetSetting() const;
  void SetSetting(Owned<CustomShaderSampleRendererSettingClass> aSetting) { SetRendererSetting(std::move(aSetting)); }
  // The owner as the 3D view; EZqError (an invalid cast) for another owner.
  TZqOpenGL* GetView() const;
};

class CustomShaderSampleSingleSceneRendererClass;

class CustomShaderSampleSceneRendererClass : public CustomSceneRendererClass {
 public:
  explicit CustomShaderSampleSceneRendererClass(CustomRendererClass* aParent);
  ~CustomShaderSampleSceneRendererClass() override;
  // Makes the scene and registers the property functions for the view.
  void AfterConstruction() override;
  // Switches the view's properties off and takes the functions out.
  void BeforeDestruction() override;

  int32_t GetSceneRendererCount() override { return 1; }
  // The one scene for index 1; none for any other.
  CustomSingleSceneRendererClass* GetSceneRenderer(int32_t aIndex) override;
  void BeforeRenderingAllScenes() override {}
  void AfterRenderingAllScenes() override {}
  void SetRenderingRegion(SimulationEyeType aEye, int32_t& x, int32_t& y, int32_t& width, int32_t& height) override {
    CustomSceneRendererClass::SetRenderingRegion(aEye, x, y, width, height);
  }

  CustomShaderSampleRendererSettingClass* GetSetting() const;
  CustomShaderSampleRendererClass& Renderer() const;

  // The property functions, bound to this scene renderer.
  double FuncRenderingPropertyDefault(int32_t aIndex);
  bool FuncRenderingPropertyForInstance(IZqDBObject* aObject, IZqDBObject* aModel, int32_t aIndex, double& aValue);
  bool FuncRenderingPropertyForRoadPart(IZqRoad* aRoad, IZqRoadThing* aRoadThing, TRoadPart aPart, int32_t aIndex,
                                        double& aValue);

 private:
  Owned<CustomShaderSampleSingleSceneRendererClass> p_SceneRenderer;
};

class CustomShaderSampleSingleSceneRendererClass : public CustomSingleSceneRendererClass {
 public:
  static constexpr const char* SCENE_PROGRAM = "CustomShaderSample_Scene";
  // The default folder, under the host program's folder.
  static constexpr const char* DEFAULT_SHADER_DIR = "Shaders\\Plugins\\CustomShaderSample";

  explicit CustomShaderSampleSingleSceneRendererClass(CustomSceneRendererClass* aParent);
  void BeforeSceneRendering() override;
  // Restores what BeforeSceneRendering changed, as far as it got.
  void AfterSceneRendering() override;

  CustomShaderSampleRendererSettingClass* GetSetting() const;
  // The folder the setting names, resolved against the host program's folder.
  static std::string ResolveShaderFolder(const std::string& aSettingFolder, const std::string& aExeFolder);
  double GetSimTime() const { return p_simTime; }

 private:
  CustomShaderSampleSceneRendererClass& Scenes() const;
  struct FrameUniforms;
  void SendUniforms(const std::string& aProgram, const FrameUniforms& aUniforms, bool aWithFog);

  ShaderProgramClass* p_ShaderProgram = nullptr;
  std::string p_holdShaderProjectFilesPath;
  double p_simTime = 0;
  int64_t p_frequency = 1;
  int64_t p_startTime = 0;
  // How far the last BeforeSceneRendering got, for AfterSceneRendering.
  bool p_folderHeld = false;
  bool p_shaderPushed = false;
};

// The services the renderer asks the host through.
IZqApplicationServices* GlintworkServices();
