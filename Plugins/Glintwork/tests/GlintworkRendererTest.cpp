// The sample renderer on the stand-in host's 3D view over Mesa: the four
// attachments, the scene program, the frame uniforms, the shader folder and
// stack around each scene, and the per-view property functions.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Controls.h"
#include "ZqGL/ZqGLShaders.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqViewOptions.h"
#include "core/CustomShaderSampleRenderer.h"
#include "core/CustomShaderSampleRenderingProperty.h"
#include "windows/F_CustomShaderSampleRendererSetting.h"

namespace {

// Must equal what the renderer class reports as its ID, which the last test checks.
constexpr const char* ID = "CustomShaderSample";

// Declares every frame uniform and uses it, so each stays active and can be
// read back; writes the property to output 0.
const char* VERTEX = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
const char* USES_ALL =
    "#version 120\n"
    "uniform vec2 MousePos; uniform int frameSizeInPixelX; uniform int frameSizeInPixelY;\n"
    "uniform float globalParameterArray[16]; uniform mat4 cameraMat; uniform int segMode;\n"
    "uniform float minValue; uniform float maxValue; uniform float nearPlane; uniform float farPlane;\n"
    "uniform float simulationTime; uniform int fogMode; uniform float renderingProperties[9];\n"
    "void main() { gl_FragData[0] = vec4(MousePos, float(frameSizeInPixelX + frameSizeInPixelY + segMode + fogMode),\n"
    "  globalParameterArray[3] + cameraMat[3][2] + minValue + maxValue + nearPlane + farPlane + simulationTime\n"
    "  + renderingProperties[0]); }\n";
// Has a single uniform, enough to tell whether a program received the frame uniforms.
const char* USES_FRAME_SIZE =
    "#version 120\nuniform int frameSizeInPixelX;\n"
    "void main() { gl_FragColor = vec4(float(frameSizeInPixelX)); }\n";

// Registers the renderer with the host directly, without the plug-in object, then selects it for
// the 3D view and paints. Results are read back in two ways: as pixels of the attachments, or as
// uniforms of programs a test has put into the global shader manager under the names the renderer
// looks for.
class GlintworkRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    store = Create<CustomShaderSampleRenderingPropertyClass>();
    store->SetProperty(0, DEFAULT_HUE_PROPERTY);
    SetLiveRenderingProperties(store.get());
    host->RegisterRenderer(ID, "Custom shader sample renderer", RendererClassRef::Of<CustomShaderSampleRendererClass>(),
                           FrameClassRefOf<TFrameCustomShaderSampleRendererSetting>());
    view = host->View3D().GetOpenGL();
  }
  void TearDown() override {
    // The order matters: the view first leaves the sample renderer, then the programs are freed
    // and the live store is cleared, so nothing is taken away while the renderer is still in use.
    host->SetViewRenderer("default");
    // The shader manager is global. A program left behind would be found by the next test, and the
    // one that expects the scene program to be missing would fail.
    for (const char* name : {CustomShaderSampleSingleSceneRendererClass::SCENE_PROGRAM, "Sky", "ShadingShadow", "HeadLight"})
      TheShaderManager->FreeShaderProgram(name);
    SetLiveRenderingProperties(nullptr);
  }
  void Tour(const std::string& script) {
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream in(script);
    ASSERT_EQ(tour.Run(in, "glintwork.tour"), 0) << host.LogText();
  }
  // A car of group Vehicle on a road over terrain, seen from behind.
  void DrawnWorld() {
    // The road's centre line is at z 150 with two lanes of 3.5, so the lane centres are 150 + 1.75
    // = 151.75, where the car stands, and 148.25, which stays empty.
    Tour("project new Glint\nterrain 41 41 5 0\n"
         "model add Red car 4 1.5 1.5 ff0000 0.8 group Vehicle\n"
         "road add Main straight 200 2 3.5 at 0 150 90\n"
         "car add Ego Red 20 151.75 90\n"
         "camera 5 6 151.75 18.8 0.75 151.75\n");
  }
  CustomShaderSampleRendererClass& Renderer() {
    // The cast on a reference throws if the view has another renderer, so ID must have been
    // selected before this is called.
    return dynamic_cast<CustomShaderSampleRendererClass&>(*ZqMust(host->View3D().GetRenderer()));
  }
  CustomShaderSampleSceneRendererClass& Scenes() {
    return dynamic_cast<CustomShaderSampleSceneRendererClass&>(*ZqMust(Renderer().GetSceneRendererObject()));
  }
  // A program of that name whose fragments use the uniforms given.
  ShaderProgramClass* Program(const std::string& name, const char* fragment) {
    // Created before the first paint, the program is found by its name and used in place of the
    // one the renderer would make.
    ShaderProgramClass* program = TheShaderManager->CreateShaderProgram(name);
    program->SetSources(VERTEX, fragment);
    return program;
  }
  GLint UniformInt(ShaderProgramClass* program, const char* name) {
    view->MakeCurrent();
    // -7 comes back when the program has no active uniform of that name. That differs from 0, the
    // value a uniform has after linking until someone sets it.
    GLint value = -7;
    const GLint at = program->GetUniformLocation(name);
    if (at >= 0) glGetUniformiv(program->GetProgramObject(), at, &value);
    return value;
  }
  std::array<GLfloat, 2> UniformVec2(ShaderProgramClass* program, const char* name) {
    view->MakeCurrent();
    std::array<GLfloat, 2> value{-7, -7};
    // Does not check the location first: for an unknown name OpenGL just records an error, and the
    // -7 values stay.
    glGetUniformfv(program->GetProgramObject(), program->GetUniformLocation(name), value.data());
    return value;
  }
  TPoint PixelOf(double x, double y, double z) {
    double wx = 0, wy = 0, depth = 0;
    // Gives the pixel a world point is drawn at, so that the tests can name places in the scene
    // instead of screen positions. The fractions are cut off.
    EXPECT_TRUE(view->ProjectToWindow(x, y, z, wx, wy, depth));
    return {static_cast<int>(wx), static_cast<int>(wy)};
  }

  TZqTestHost host;
  TZqOpenGL* view = nullptr;
  Owned<CustomShaderSampleRenderingPropertyClass> store;
};

// The hue circle is scaled to one byte: 20 gives 14.17, rounded to 14, and 180 gives 127.5,
// rounded to 128. The checks allow a difference of 1 because the graphics driver may round a half
// the other way.
int Grey(double hue) { return static_cast<int>(std::lround(hue / 360 * 255)); }

}  // namespace

TEST_F(GlintworkRenderer, TheSceneFillsFourAttachmentsWithTheSamplesValues) {
  DrawnWorld();
  host->SetViewRenderer(ID);
  host->View3D().Paint();
  // Picks the middle of the car's body, the empty lane at z 148.25, and bare terrain at z 120,
  // well clear of the road, which ends at 146.5.
  const TPoint car = PixelOf(20, 0.75, 151.75), road = PixelOf(60, 0.02, 148.25), terrain = PixelOf(60, 0, 120);
  const TZqGLPixels colour = host->View3D().ReadAttachment(0), hue = host->View3D().ReadAttachment(1),
                    normal = host->View3D().ReadAttachment(2), magenta = host->View3D().ReadAttachment(3);
  EXPECT_GT(colour.At(car.X, car.Y)[0], 200);
  EXPECT_LT(colour.At(car.X, car.Y)[1], 40);
  EXPECT_NEAR(hue.At(car.X, car.Y)[0], Grey(20), 1) << "group Vehicle";
  EXPECT_NEAR(hue.At(road.X, road.Y)[0], Grey(180), 1) << "road part Road";
  EXPECT_NEAR(hue.At(terrain.X, terrain.Y)[0], 0, 1) << "the default, -1, clamps to black";
  // The ground faces up: the eye-space normal leans towards +y.
  EXPECT_GT(normal.At(terrain.X, terrain.Y)[1], 150);
  // Attachment 3 gets the same magenta whatever is drawn, so three different surfaces must agree.
  for (const TPoint p : {car, road, terrain}) {
    const uint8_t* m = magenta.At(p.X, p.Y);
    EXPECT_EQ(m[0], 255);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 255);
  }
  // The view shows attachment 0.
  EXPECT_EQ(host->View3D().ReadPixels().RGBA, colour.RGBA);
  // There are four attachments, 0 to 3, and asking for a fifth is an error.
  EXPECT_THROW(host->View3D().ReadAttachment(4), EZqError);
}

TEST_F(GlintworkRenderer, TheSceneProgramIsMadeWhenMissingThenFound) {
  DrawnWorld();
  const std::string program = CustomShaderSampleSingleSceneRendererClass::SCENE_PROGRAM;
  // Shows that the first paint is what creates the program; without this check, a leftover one
  // would make the test pass.
  ASSERT_EQ(TheShaderManager->GetShaderProgram(program), nullptr);
  host->SetViewRenderer(ID);
  host->View3D().Paint();
  ShaderProgramClass* made = ZqMust(TheShaderManager->GetShaderProgram(program));
  EXPECT_TRUE(made->IsCompiled()) << made->GetLastError();
  host->View3D().Paint();
  // The same pointer means the second paint found the program and did not build another.
  EXPECT_EQ(TheShaderManager->GetShaderProgram(program), made);
  EXPECT_EQ(host->MainForm().ViewRenderingCount(), 2);
}

TEST_F(GlintworkRenderer, FogModeAndCursorGoToTheSceneProgram) {
  DrawnWorld();
  // Takes the place of the renderer's own scene program so that all frame uniforms stay active and
  // can be read.
  ShaderProgramClass* scene = Program(CustomShaderSampleSingleSceneRendererClass::SCENE_PROGRAM, USES_ALL);
  host->SetViewRenderer(ID);
  IZqVisualOptionsRoot* options = host->GetVisualOptions();
  struct Case {
    bool fog;
    int kind;
    GLint mode;
  };
  // The expected modes are OpenGL's fog constants: kind 0 is GL_EXP (2048), kind 1 is GL_EXP2
  // (2049) and kind 2 is GL_LINEAR (9729). With fog switched off the mode is 0, whatever the kind.
  for (const Case& c : {Case{false, 1, 0}, Case{true, 1, 2049}, Case{true, 0, 2048}, Case{true, 2, 9729}}) {
    options->SetOption(26, c.fog);
    options->SetFogType(c.kind);
    host->View3D().Paint();
    EXPECT_EQ(UniformInt(scene, "fogMode"), c.mode) << c.fog << " " << c.kind;
  }
  int32_t viewport[4];
  view->GetViewport(viewport);
  // Window coordinates count down from the top, while MousePos counts up from the bottom as a
  // fraction of the viewport. So y 0 becomes 1 and y at the full height becomes 0. A cursor
  // outside is not clamped: x -20 stays negative.
  Mouse->SetCursorPos(view->ClientToScreen({-20, 0}));
  host->View3D().Paint();
  const auto left = UniformVec2(scene, "MousePos");
  EXPECT_LT(left[0], 0) << "left of the viewport";
  EXPECT_FLOAT_EQ(left[1], 1) << "on the top edge";
  // The halving is an integer division, so the 0.5 expected below needs a viewport of even width.
  Mouse->SetCursorPos(view->ClientToScreen({viewport[2] / 2, viewport[3]}));
  host->View3D().Paint();
  const auto bottom = UniformVec2(scene, "MousePos");
  EXPECT_FLOAT_EQ(bottom[0], 0.5f);
  EXPECT_FLOAT_EQ(bottom[1], 0);
  EXPECT_EQ(UniformInt(scene, "frameSizeInPixelX"), viewport[2]);
}

TEST_F(GlintworkRenderer, ShadowAndHeadLightProgramsGetUniformsOnlyWithTheirOptions) {
  DrawnWorld();
  ShaderProgramClass* sky = Program("Sky", USES_FRAME_SIZE);
  ShaderProgramClass* shadow = Program("ShadingShadow", USES_FRAME_SIZE);
  ShaderProgramClass* headLight = Program("HeadLight", USES_FRAME_SIZE);
  view->MakeCurrent();
  // Compiled ahead of the paint because uniforms can be read only from a linked program, and these
  // three may not be drawn with at all.
  for (ShaderProgramClass* program : {sky, shadow, headLight}) program->Compile();
  host->SetViewRenderer(ID);
  host->View3D().Paint();
  int32_t viewport[4];
  view->GetViewport(viewport);
  EXPECT_EQ(UniformInt(sky, "frameSizeInPixelX"), viewport[2]);
  // 0 is the value a uniform has after linking, so it shows that nothing was written; an inactive
  // uniform would have read -7.
  EXPECT_EQ(UniformInt(shadow, "frameSizeInPixelX"), 0) << "option 25 off";
  EXPECT_EQ(UniformInt(headLight, "frameSizeInPixelX"), 0) << "option 54 off";
  // With options 25 and 54 on, the next paint must reach the two programs it skipped before.
  host->GetVisualOptions()->SetOption(25, true);
  host->GetVisualOptions()->SetOption(54, true);
  host->View3D().Paint();
  EXPECT_EQ(UniformInt(shadow, "frameSizeInPixelX"), viewport[2]);
  EXPECT_EQ(UniformInt(headLight, "frameSizeInPixelX"), viewport[2]);
  EXPECT_FALSE(shadow->GetExternalUniforms()) << "the flag is lowered after the update";
}

TEST_F(GlintworkRenderer, ShaderFoldersResolveAndThePreviousOneComesBack) {
  DrawnWorld();
  host->SetViewRenderer(ID);
  const std::string exe = TFrameCustomShaderSampleRendererSetting::ExecutableFolder();
  struct Case {
    std::string setting, during;
  };
  // Three ways to resolve the folder: an empty setting gives the sample's own folder below the
  // executable's, a relative one is put behind the executable's folder, and an absolute one is
  // used as it is.
  const Case cases[] = {{"", exe + "Shaders\\Plugins\\CustomShaderSample"},
                        {"MyShaders/Scene", exe + "MyShaders/Scene"},
                        {"/opt/shaders", "/opt/shaders"}};
  std::string during;
  // The folder is switched just for the length of the scene, so it has to be read from inside the
  // paint.
  view->OnPaint = [&](TZqOpenGL*) { during = TheShaderManager->GetShaderProjectFilesPath(); };
  for (const Case& c : cases) {
    // Set anew for every case, so that each paint has to put this value back itself.
    TheShaderManager->SetShaderProjectFilesPath("/previous");
    Renderer().GetSetting()->p_shaderDir = c.setting;
    host->View3D().Paint();
    // Both sides are brought to normal form, so a doubled slash does not count as a difference.
    EXPECT_EQ(std::filesystem::path(during).lexically_normal(),
              std::filesystem::path(c.during).lexically_normal()) << c.setting;
    EXPECT_EQ(TheShaderManager->GetShaderProjectFilesPath(), "/previous") << c.setting;
  }
  // The hook refers to local variables of this test and must be gone before they are.
  view->OnPaint = nullptr;
  TheShaderManager->SetShaderProjectFilesPath("");
}

TEST_F(GlintworkRenderer, TheShaderStackBalancesAfterEverySceneAlsoWhenAHookThrows) {
  DrawnWorld();
  host->SetViewRenderer(ID);
  TheShaderManager->SetShaderProjectFilesPath("/previous");
  // Starts at an impossible depth, so the check below also fails if the hook never ran.
  int depthInScene = -1;
  GLint drawBuffer = 0;
  // Throws in the middle of the scene, after noting the state. The renderer then has to undo its
  // shader level, folder and draw buffers while the exception passes through, not just at the
  // normal end.
  view->OnPaint = [&](TZqOpenGL*) {
    depthInScene = TheShaderManager->GetShaderStackDepth();
    glGetIntegerv(GL_DRAW_BUFFER3, &drawBuffer);
    throw EZqError("the scene fails");
  };
  EXPECT_THROW(host->View3D().Paint(), EZqError);
  view->OnPaint = nullptr;
  EXPECT_EQ(depthInScene, 1) << "the scene program's level";
  EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT3) << "GL_AUX2 on attachment 3";
  EXPECT_EQ(TheShaderManager->GetShaderStackDepth(), 0);
  EXPECT_EQ(TheShaderManager->GetShaderProjectFilesPath(), "/previous");
  // Reading the draw buffer needs the view's context to be current.
  view->MakeCurrent();
  GLint after = 0;
  glGetIntegerv(GL_DRAW_BUFFER0, &after);
  EXPECT_NE(after, GL_NONE) << "the window's buffer is back";
  TheShaderManager->SetShaderProjectFilesPath("");
}

TEST_F(GlintworkRenderer, OneSceneAtIndexOneAndTheViewsPropertiesLiveWithTheSceneRenderer) {
  host->NewProject("Glint");
  host->SetViewRenderer(ID);
  EXPECT_EQ(Scenes().GetSceneRendererCount(), 1);
  // Scene indexes start at 1, so with a count of 1 the one valid index is 1. A loop from 0 to
  // count - 1 would get null and miss the scene.
  EXPECT_NE(Scenes().GetSceneRenderer(1), nullptr);
  EXPECT_EQ(Scenes().GetSceneRenderer(0), nullptr);
  EXPECT_EQ(Scenes().GetSceneRenderer(2), nullptr);
  TZqHostRenderingProperties& registry = host->RenderingProperties();
  EXPECT_TRUE(registry.IsEnabled(view));
  float values[ZQ_RENDERING_PROPERTY_COUNT];
  // With neither object nor model the call still succeeds, and the value is the default, -1.
  ASSERT_TRUE(registry.ForInstance(view, nullptr, nullptr, values));
  EXPECT_EQ(values[0], -1) << "the default of property 0";
  // Changing the renderer has to remove the functions as well as disable them, since the registry
  // would otherwise keep calling for a renderer that is gone.
  host->SetViewRenderer("default");
  EXPECT_FALSE(registry.IsEnabled(view));
  EXPECT_FALSE(registry.HasFunctions(view));
}

TEST_F(GlintworkRenderer, AnotherOwnerOrSettingIsAnInvalidCast) {
  // The wrong owner is accepted when the renderer is made and rejected when GetView casts it.
  // SetRendererSetting likewise takes any renderer setting, and the mismatch comes up in
  // GetSetting.
  auto plain = Create<CustomRendererClass>(nullptr);
  auto renderer = Create<CustomShaderSampleRendererClass>(plain.get());
  EXPECT_THROW(renderer->GetView(), EZqError);
  renderer->SetRendererSetting(Create<CustomRendererSettingClass>());
  EXPECT_THROW(renderer->GetSetting(), EZqError);
  EXPECT_EQ(CustomShaderSampleRendererClass::GetRendererID(), "CustomShaderSample");
}
