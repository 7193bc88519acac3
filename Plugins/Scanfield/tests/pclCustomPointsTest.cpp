/*
 * Draws a recording point store into an off-screen Mesa context and checks the OpenGL state
 * before, during and after the draw. Draw is called on the base class, which sets its state, hands
 * over to the overridden DoDraw and puts the state back; DoDraw copies what it finds into fields
 * that the tests read once Draw has returned or thrown. One context and one pixel buffer serve the
 * whole suite, so GL state carries over from test to test. A last test, which needs no context,
 * covers the plain base class.
 */
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/PointCloudSettings.h"
#include "ZqGL/ZqGLEntry.h"
#include "stores/pclCustomPoints.h"

namespace {

// The five switches Draw is expected to touch. The defaulted comparison lets a test check them as
// one value.
struct GLState {
  bool lighting, colorMaterial, blend, cullFace, programPointSize;
  friend bool operator==(const GLState&, const GLState&) = default;
};

GLState ReadState() {
  return {glIsEnabled(GL_LIGHTING) == GL_TRUE, glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE,
          glIsEnabled(GL_BLEND) == GL_TRUE, glIsEnabled(GL_CULL_FACE) == GL_TRUE,
          glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE) == GL_TRUE};
}

// Writes the five switches whether on or off, so nothing left by an earlier draw shows up in a
// test's starting state.
void Apply(const GLState& s) {
  auto set = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  set(GL_LIGHTING, s.lighting);
  set(GL_COLOR_MATERIAL, s.colorMaterial);
  set(GL_BLEND, s.blend);
  set(GL_CULL_FACE, s.cullFace);
  set(GL_VERTEX_PROGRAM_POINT_SIZE, s.programPointSize);
}

// A store that remembers what GL looked like while it drew.
class RecordingPoints : public pclCustomPointsClass {
 public:
  using pclCustomPointsClass::pclCustomPointsClass;
  // The first test expects the volume here as soon as Create returns. That needs the call to come
  // after construction, because a virtual call made in the base constructor would not reach this
  // override.
  void AllocProperties() override { allocatedWith = GetVolume(); }
  int GetNumberOfPoints() override { return 0; }

  TDoubleVolume allocatedWith{};
  GLState during{};
  GLfloat pointSize = 0;
  // -1 means not read: without a current program DoDraw leaves both as they are.
  GLint colorMode = -1, isPoint = -1;
  bool fail = false;

 protected:
  void DoDraw(TZqOpenGL*, PointCloudViewSettingClass&) override {
    during = ReadState();
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program) {
      glGetUniformiv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "colorMode"), &colorMode);
      glGetUniformiv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "isPoint"), &isPoint);
    }
    // Thrown only after the recording, so the exception leaves through Draw while its changed
    // state is still in force.
    if (fail) throw EZqError("draw failed");
  }
};

class PointsDraw : public ::testing::Test {
 protected:
  // The 16 by 16 size must agree with the buffer below. GL calls in the tests need this context to
  // be current, so a failed assertion here stops the setup.
  static void SetUpTestSuite() {
    context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, 16, 16));
  }
  static void TearDownTestSuite() {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(context);
  }
  // The context outlives a single test, so a program left in use by one would otherwise still be
  // current in the next.
  void SetUp() override { glUseProgram(0); }

  // Builds a minimal program whose gl_PointSize uses all five uniforms. A linker may drop a
  // uniform that does not affect the output; its location would then be -1 and the queries would
  // leave their variables unchanged.
  static GLuint PointProgram() {
    const char* vs =
        "#version 120\nuniform int colorMode; uniform int isPoint; uniform float pointSize;"
        "uniform vec2 pointSizeLimit; uniform vec3 pointAtt;"
        "void main() { gl_Position = ftransform();"
        " gl_PointSize = pointSize * float(isPoint + colorMode) + pointSizeLimit.x + pointAtt.z; }";
    const char* fs = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }";
    GLuint program = glCreateProgram();
    for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
      GLuint shader = glCreateShader(type);
      glShaderSource(shader, 1, &src, nullptr);
      glCompileShader(shader);
      glAttachShader(program, shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    return program;
  }

  inline static OSMesaContext context = nullptr;
  // Mesa renders straight into this memory, so it has to outlive the context: 16 * 16 pixels of
  // four one-byte channels, 1024 bytes.
  inline static std::vector<unsigned char> buffer = std::vector<unsigned char>(16 * 16 * 4);
};

}  // namespace

TEST_F(PointsDraw, StateIsSetForTheStoreAndPutBackAfterwards) {
  auto view = Create<PointCloudViewSettingClass>();
  auto points = Create<RecordingPoints>(DoubleVolume(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(points->allocatedWith, DoubleVolume(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(points->NumberOfPoints(), 0);

  // The four low bits run through the 16 combinations of the first four switches; mask 5, for
  // example, starts with lighting and blending on. Each is drawn lit and unlit, 32 draws in all.
  for (int mask = 0; mask < 16; ++mask) {
    for (bool lit : {true, false}) {
      GLState before{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0, false};
      Apply(before);
      view->SetLighting(lit);
      view->SetPointSize(7);
      points->Draw(nullptr, *view);
      // What the store sees depends on the view's lighting alone, not on the starting mask.
      EXPECT_EQ(points->during, (GLState{lit, lit, false, false, true})) << mask << lit;
      EXPECT_EQ(points->pointSize, 7.0f);
      GLState after = ReadState();
      // Cull face is always on afterwards; the rest is as it was.
      GLState expected = before;
      expected.cullFace = true;
      EXPECT_EQ(after, expected) << mask << lit;
    }
  }
  // The size limits and the attenuation are not put back: they still hold after the last draw.
  // att[2] is the quadratic term.
  GLfloat limits[2] = {0, 0};
  glGetFloatv(GL_POINT_SIZE_MAX, &limits[1]);
  glGetFloatv(GL_POINT_SIZE_MIN, &limits[0]);
  EXPECT_EQ(limits[0], 1.0f);
  EXPECT_EQ(limits[1], 50.0f);
  GLfloat att[3] = {0, 0, 0};
  glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, att);
  EXPECT_EQ(att[2], 0.025f);
}

TEST_F(PointsDraw, AFailingStoreLeavesTheStateRestored) {
  auto view = Create<PointCloudViewSettingClass>();
  view->SetLighting(false);
  auto points = Create<RecordingPoints>(TDoubleVolume{});
  points->fail = true;
  // Lighting starts on while the view asks for it off, so Draw has a change to undo even when the
  // store throws. Culling starts off and still ends up on.
  GLState before{true, false, true, false, false};
  Apply(before);
  EXPECT_THROW(points->Draw(nullptr, *view), EZqError);
  EXPECT_EQ(ReadState(), (GLState{true, false, true, true, false}));
}

TEST_F(PointsDraw, ShaderUniformsFollowTheDraw) {
  GLuint program = PointProgram();
  glUseProgram(program);
  auto view = Create<PointCloudViewSettingClass>();
  auto points = Create<RecordingPoints>(TDoubleVolume{});
  view->SetLighting(true);
  points->Draw(nullptr, *view);
  EXPECT_EQ(points->colorMode, LIGHTING_COLOR);
  EXPECT_EQ(points->isPoint, 1);
  view->SetLighting(false);
  points->Draw(nullptr, *view);
  EXPECT_EQ(points->colorMode, NO_LIGHTING);
  // Read from the program after Draw has returned: both uniforms have been reset, so later drawing
  // with this program is not taken for points.
  GLint colorMode = -1, isPoint = -1;
  glGetUniformiv(program, glGetUniformLocation(program, "colorMode"), &colorMode);
  glGetUniformiv(program, glGetUniformLocation(program, "isPoint"), &isPoint);
  EXPECT_EQ(colorMode, LIGHTING_MATERIAL);
  EXPECT_EQ(isPoint, 0);
  GLfloat size = 0, att[3] = {0, 0, 0};
  glGetUniformfv(program, glGetUniformLocation(program, "pointSize"), &size);
  glGetUniformfv(program, glGetUniformLocation(program, "pointAtt"), att);
  // No size was set on this view, so 5 is the size a new view starts with.
  EXPECT_EQ(size, 5.0f);
  EXPECT_EQ(att[2], 0.025f);
  // Unbound first, since GL puts off deleting a program that is still in use.
  glUseProgram(0);
  glDeleteProgram(program);
}

// The base keeps its volume, but the point access tried here is left to derived stores and raises
// EAbstractError.
TEST(pclCustomPointsClass, TheBaseAnswersNothingOfItsOwn) {
  auto base = Create<pclCustomPointsClass>(DoubleVolume(1, 0, 1, 0, 1, 0));
  EXPECT_EQ(base->GetVolume(), DoubleVolume(1, 0, 1, 0, 1, 0));
  EXPECT_THROW(base->NumberOfPoints(), EAbstractError);
  EXPECT_THROW(base->Centroid(), EAbstractError);
  EXPECT_THROW(base->GetPoint(1), EAbstractError);
  EXPECT_THROW(base->GetColor(1), EAbstractError);
  EXPECT_THROW(base->SetColor(1, TColor4B{}), EAbstractError);
  pclPointDataType p{};
  EXPECT_THROW(base->AddData(p), EAbstractError);
}
