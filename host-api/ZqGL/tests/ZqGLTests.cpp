/*
 * Draws with shaders, vertex buffers, text and helpers into a 64 x 64 off-screen image and checks
 * the pixels that result; the tessellator tests need no context and check areas instead. The
 * context renders into a plain byte vector, so a pixel is read directly from memory once GL has
 * finished. The matrices, a few switches, the colour and the image are reset before each drawing
 * test, which is why the tests can name exact pixels. The shader manager and the text font are
 * shared by the whole process, so tests that change them clean up afterwards.
 */
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqGL/ZqGLShaders.h"
#include "ZqGL/ZqGLTesselator.h"
#include "ZqGL/ZqGLText.h"
#include "ZqGL/ZqGLVBuffer.h"

namespace {

constexpr int W = 64, H = 64;

// An off-screen context of its own, pixels in 2D: (0, 0) is the bottom-left
// corner and one unit is one pixel.
class GLTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Asks for 24 depth bits, 8 stencil bits and no accumulation buffer, and shares no objects
    // with another context.
    context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    ASSERT_NE(context, nullptr);
    // GL writes straight into the vector's memory, so the vector must not be resized while this
    // context is current.
    ASSERT_TRUE(OSMesaMakeCurrent(context, framebuffer.data(), GL_UNSIGNED_BYTE, W, H));
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "GL calls must reach the off-screen context";
  }
  static void TearDownTestSuite() {
    // The order matters: programs are GL objects and are freed while their context is still
    // current, and the context is released before it is destroyed.
    TheShaderManager->UseNoShader();
    for (const std::string& name : TheShaderManager->GetProgramNames()) TheShaderManager->FreeShaderProgram(name);
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(context);
  }

  void SetUp() override {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit becomes one pixel with y upwards. Only z from -1 to 1 is visible, so a test that
    // draws deeper shapes has to widen this range.
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
  }

  // x, y from the bottom-left corner.
  static const uint8_t* Pixel(int x, int y) {
    // Waits until all drawing has reached the memory. Rows run from the bottom up: pixel (10, 10)
    // starts at byte (10 * 64 + 10) * 4 = 2600.
    glFinish();
    return &framebuffer[(static_cast<size_t>(y) * W + x) * 4];
  }
  static bool Lit(int x, int y) {
    const uint8_t* p = Pixel(x, y);
    // Values up to 16 count as black. Alpha is left out because the clear sets it to full
    // everywhere.
    return p[0] > 16 || p[1] > 16 || p[2] > 16;
  }
  static int LitCount(int x0, int y0, int x1, int y1) {
    // The upper bounds are exclusive: (10, 36) to (22, 44) covers 12 x 8 = 96 pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Lit(x, y);
    return n;
  }
  static void FullQuad() {
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(W, 0);
    glVertex2f(W, H);
    glVertex2f(0, H);
    glEnd();
  }

  // Shared with the derived fixture. The two suites run one after the other, and each creates and
  // destroys its own context through these members.
  static OSMesaContext context;
  static std::vector<uint8_t> framebuffer;
};
OSMesaContext GLTest::context = nullptr;
std::vector<uint8_t> GLTest::framebuffer(W* H * 4);

// ---------------------------------------------------------------- shaders

// Generic attribute 0 is the vertex position; "shade" comes per vertex.
const char* kVertex = R"(#version 120
attribute vec2 corner;
attribute float shade;
varying float vShade;
void main() {
  vShade = shade;
  gl_Position = gl_ModelViewProjectionMatrix * vec4(corner, 0.0, 1.0);
})";
// Uniforms start at zero after linking, so a test that leaves tint or scale unset gets black from
// this shader.
const char* kFragment = R"(#version 120
uniform vec4 tint;
uniform float scale;
varying float vShade;
void main() { gl_FragColor = tint * scale * vShade; })";

class ShaderTest : public GLTest {
 protected:
  void TearDown() override {
    while (TheShaderManager->GetShaderStackDepth() > 0) TheShaderManager->PopActiveShader();
    // Comes after the pops, because a pop can make a saved program current again. Freeing the
    // programs keeps them from turning up under the same name, or in CompileAllPrograms, in the
    // next test.
    TheShaderManager->UseNoShader();
    for (const std::string& name : TheShaderManager->GetProgramNames()) TheShaderManager->FreeShaderProgram(name);
    TheShaderManager->SetShaderProjectFilesPath("");
  }
};

TEST_F(ShaderTest, CompiledProgramDrawsWithItsUniformsAndAttributes) {
  ShaderProgramClass* program = TheShaderManager->CreateShaderProgram("Tint");
  EXPECT_EQ(TheShaderManager->CreateShaderProgram("Tint"), program) << "one program per name";
  program->SetSources(kVertex, kFragment);
  // Attribute bindings take effect when a program is linked, so they are made before UseShader,
  // which compiles the program here.
  program->BindAttributeLocation(0, "corner");
  program->BindAttributeLocation(5, "shade");
  ASSERT_TRUE(program->UseShader()) << program->GetLastError();
  EXPECT_EQ(TheShaderManager->GetActiveShaderProgram(), program);
  EXPECT_EQ(program->GetAttributeLocation("shade"), 5);
  EXPECT_EQ(program->GetAttributeLocation("nothing"), -1);
  EXPECT_TRUE(program->SetUniformVariable4f("tint", 0.2f, 1.0f, 0.4f, 1.0f));
  EXPECT_TRUE(program->SetUniformVariable1f("scale", 0.5f));
  EXPECT_FALSE(program->SetUniformVariable1i("colorMode", 1)) << "no such uniform: nothing set";

  glBegin(GL_QUADS);
  for (auto [x, y] : {std::pair{0, 0}, {W, 0}, {W, H}, {0, H}}) {
    // Setting attribute 0 between glBegin and glEnd completes the vertex, so the shade has to come
    // first. The other way round, the first corner would take whatever value the attribute had
    // before.
    glVertexAttrib1f(5, 0.5f);
    glVertexAttrib2f(0, static_cast<float>(x), static_cast<float>(y));
  }
  glEnd();
  // The tint (0.2, 1, 0.4) times scale 0.5 and shade 0.5 is (0.05, 0.25, 0.1), which times 255
  // gives about 13, 64 and 26.
  const uint8_t* p = Pixel(32, 32);
  EXPECT_NEAR(p[0], 13, 2);
  EXPECT_NEAR(p[1], 64, 2);
  EXPECT_NEAR(p[2], 26, 2);
}

TEST_F(ShaderTest, BrokenSourcesGiveTheCompilerAndLinkerLog) {
  ShaderProgramClass* bad = TheShaderManager->CreateShaderProgram("Broken");
  // The semicolon missing after vec4(1.0) is the error. The vertex source is good, so the message
  // has to blame the fragment stage.
  bad->SetSources(kVertex, "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }\n");
  try {
    bad->Compile();
    FAIL() << "a syntax error compiled";
  } catch (const EZqShaderError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("\"Broken\""), std::string::npos) << text;
    EXPECT_NE(text.find("fragment shader failed to compile"), std::string::npos) << text;
    EXPECT_NE(text.find("error"), std::string::npos) << "the compiler's own log: " << text;
  }
  EXPECT_FALSE(bad->IsCompiled());
  // UseShader reports the same failure by returning false and filling GetLastError, where Compile
  // throws.
  EXPECT_FALSE(bad->UseShader());
  EXPECT_NE(bad->GetLastError().find("failed to compile"), std::string::npos);
  EXPECT_EQ(TheShaderManager->GetActiveShaderProgram(), nullptr);

  ShaderProgramClass* unlinked = TheShaderManager->CreateShaderProgram("Unlinked");
  // This vertex source compiles but has no main, so the failure appears only at linking.
  unlinked->SetSources("#version 120\nvoid helper() {}\n", kFragment);
  EXPECT_THROW(
      {
        try {
          unlinked->Compile();
        } catch (const EZqShaderError& e) {
          EXPECT_NE(std::string(e.what()).find("failed to link"), std::string::npos) << e.what();
          // Thrown on so that EXPECT_THROW sees it after the text has been checked.
          throw;
        }
      },
      EZqShaderError);
}

TEST_F(ShaderTest, ProgramsReadTheShaderFolderAndRecompileFromIt) {
  const auto folder = std::filesystem::temp_directory_path() / "tv_zqgl_shaders";
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // program reads it.
  std::ofstream(folder / "Scene.vert") << kVertex;
  std::ofstream(folder / "Scene.frag") << kFragment;
  // Folders are given the host's way, with backslashes.
  std::string path = folder.string();
  std::replace(path.begin(), path.end(), '/', '\\');
  TheShaderManager->SetShaderProjectFilesPath(path);
  EXPECT_EQ(TheShaderManager->GetShaderProjectFilesPath(), path);

  ShaderProgramClass* scene = TheShaderManager->CreateShaderProgram("Scene");
  scene->BindAttributeLocation(0, "corner");
  ASSERT_TRUE(scene->UseShader()) << scene->GetLastError();
  // No files of this name are in the folder. The program stays registered, which gives
  // CompileAllPrograms one failure to report beside Scene.
  ShaderProgramClass* missing = TheShaderManager->CreateShaderProgram("Missing");
  EXPECT_FALSE(missing->UseShader());
  EXPECT_NE(missing->GetLastError().find("no sources"), std::string::npos) << missing->GetLastError();

  // A changed file shows after recompiling; the broken one is reported
  // without stopping the others, and the current program stays current.
  std::ofstream(folder / "Scene.frag") << "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }";
  // Scene has to be current before the recompile, because the check below expects it to stay so.
  scene->UseShader();
  EXPECT_FALSE(TheShaderManager->CompileAllPrograms());
  EXPECT_NE(TheShaderManager->GetCompileErrors().find("\"Missing\""), std::string::npos);
  EXPECT_EQ(TheShaderManager->GetCompileErrors().find("\"Scene\""), std::string::npos);
  EXPECT_EQ(TheShaderManager->GetActiveShaderProgram(), scene);
  glBegin(GL_QUADS);
  for (auto [x, y] : {std::pair{0, 0}, {W, 0}, {W, H}, {0, H}})
    glVertexAttrib2f(0, float(x), float(y));
  glEnd();
  // The earlier fragment source would give black, as its uniforms were never set. Full blue
  // therefore shows that the changed file was read.
  EXPECT_EQ(Pixel(10, 10)[2], 255);
  EXPECT_EQ(Pixel(10, 10)[0], 0);
  std::filesystem::remove_all(folder);
}

TEST_F(ShaderTest, ActiveProgramIsSavedAndRestored) {
  ShaderProgramClass* a = TheShaderManager->CreateShaderProgram("A");
  ShaderProgramClass* b = TheShaderManager->CreateShaderProgram("B");
  a->SetSources(kVertex, kFragment);
  b->SetSources(kVertex, kFragment);
  ASSERT_TRUE(a->UseShader());
  TheShaderManager->PushActiveShader();
  ASSERT_TRUE(b->UseShader());
  // The stack now holds A below B, so the pops bring back B first and then A, whatever was current
  // in between.
  TheShaderManager->PushActiveShader();
  TheShaderManager->UseNoShader();
  TheShaderManager->PopActiveShader();
  EXPECT_EQ(TheShaderManager->GetActiveShaderProgram(), b);
  TheShaderManager->PopActiveShader();
  EXPECT_EQ(TheShaderManager->GetActiveShaderProgram(), a);
  // Asks GL itself as well, since the manager's own record could differ from the program GL really
  // uses.
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), a->GetProgramObject());
  // Both saved entries are used up, so a further pop raises an error.
  EXPECT_THROW(TheShaderManager->PopActiveShader(), EZqError);

  // A program freed while saved is not restored.
  TheShaderManager->PushActiveShader();
  // A is current and also on the stack at this point, so the pop has to cope with an entry whose
  // program is gone.
  TheShaderManager->FreeShaderProgram("A");
  TheShaderManager->PopActiveShader();
  EXPECT_EQ(TheShaderManager->GetActiveShaderProgram(), nullptr);
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
}

// ---------------------------------------------------------------- buffers

TEST_F(GLTest, VertexBufferUploadsOnlyWhatIsMarkedAndRecolours) {
  ZqGLVBufferObjectClass buffer(GL_TRIANGLES);
  // A right triangle over the lower left half: (10, 10) lies inside, while (60, 60) lies beyond
  // the slanted edge, where x + y = 64.
  for (auto [x, y] : {std::pair{0.f, 0.f}, {64.f, 0.f}, {0.f, 64.f}}) {
    buffer.AddDataVertices(x, y, 0);
    buffer.AddDataNormals(0, 0, 1);
    buffer.AddDataColors(1, 0, 0, 1);
  }
  EXPECT_TRUE(buffer.GetRefresh());
  buffer.UpdateOpenglBuffer();
  EXPECT_FALSE(buffer.GetRefresh());
  buffer.Draw();
  EXPECT_EQ(Pixel(10, 10)[0], 255);
  EXPECT_EQ(Pixel(60, 60)[0], 0);

  buffer.SetOneForAllDataColors(0, 1, 0, 1);
  EXPECT_TRUE(buffer.GetRefresh());
  buffer.Draw();  // uploads the new colours first
  EXPECT_FALSE(buffer.GetRefresh());
  EXPECT_EQ(Pixel(10, 10)[1], 255);
  EXPECT_EQ(Pixel(10, 10)[0], 0);

  // Marks the normals although their data did not change, as a caller would to force a new upload.
  buffer.SetRefreshNeeded(false, true, false, false);
  EXPECT_TRUE(buffer.GetRefresh());
  buffer.ClearData(true, true, true, true);
  EXPECT_EQ(buffer.GetVertexCount(), 0);
  buffer.Draw();  // nothing to draw, nothing drawn
}

TEST_F(GLTest, RunLengthDrawsSeparateStrips) {
  // Two bands of a quad strip, far apart; drawn as one strip they would be
  // joined by a quad across the gap.
  ZqGLVBufferObjectClass bands(GL_QUAD_STRIP);
  // The bands cover x from 4 to 20 and from 44 to 60, so x = 32 lies in the gap between them.
  for (float x0 : {4.f, 44.f}) {
    bands.AddDataVertices(x0, 20, 0);
    bands.AddDataVertices(x0, 40, 0);
    bands.AddDataVertices(x0 + 16, 20, 0);
    bands.AddDataVertices(x0 + 16, 40, 0);
  }
  bands.Draw();
  EXPECT_TRUE(Lit(32, 30)) << "one sequence joins the bands";
  // Run again by hand to wipe the joined picture before the second drawing; the buffer keeps its
  // data.
  SetUp();
  // The eight vertices now split into two runs, starting at 0 and 4.
  bands.SetRunLength(4);
  bands.Draw();
  EXPECT_TRUE(Lit(10, 30));
  EXPECT_TRUE(Lit(50, 30));
  EXPECT_FALSE(Lit(32, 30)) << "runs of four keep the bands apart";
}

TEST_F(GLTest, PartsShorterThanTheVerticesAreLeftOut) {
  ZqGLVBufferObjectClass buffer(GL_TRIANGLES);
  buffer.AddDataVertices(0, 0, 0);
  buffer.AddDataVertices(64, 0, 0);
  buffer.AddDataVertices(0, 64, 0);
  buffer.AddDataColors(0, 0, 1, 1);  // one colour for three vertices
  // Yellow has no blue, so blue in the pixel would show that the single stored colour had been
  // used.
  glColor3f(1, 1, 0);
  buffer.Draw();
  const uint8_t* p = Pixel(10, 10);
  EXPECT_EQ(p[0], 255) << "drawn in the current colour";
  EXPECT_EQ(p[2], 0);
  // The export applies the same rule: three vertices give nine floats, and the colour list with 4
  // of the 12 floats needed comes out empty.
  ZqGeometricalDataExportObject out;
  buffer.ExportGeometricalData(out);
  EXPECT_EQ(out.Vertices.size(), 9u);
  EXPECT_TRUE(out.Colors.empty());
}

TEST_F(GLTest, CopyIsIndependentAndExportsTheSameGeometry) {
  ZqGLVBufferObjectClass buffer(GL_QUADS, GL_STATIC_DRAW);
  buffer.AddDataVertices(1, 2, 3);
  buffer.AddDataNormals(0, 1, 0);
  buffer.AddDataColors(0.5f, 0.5f, 0.5f, 1);
  buffer.AddDataTextureCoords(0.25f, 0.75f);
  // The texture name 7 need not exist, since this test never draws; it is just stored and handed
  // on.
  buffer.SetTexture(GL_TEXTURE_2D, 7, nullptr);
  buffer.SetRunLength(4);
  buffer.UpdateOpenglBuffer();
  Owned<ZqGLVBufferObjectClass> copy = buffer.Copy();
  EXPECT_TRUE(copy->GetRefresh()) << "a copy has its own GL buffers to fill";
  EXPECT_FALSE(buffer.GetRefresh());
  // The copy must grow alone, which shows that its lists are not shared with the source.
  copy->AddDataVertices(4, 5, 6);
  EXPECT_EQ(buffer.GetVertexCount(), 1);
  EXPECT_EQ(copy->GetVertexCount(), 2);

  ZqGeometricalDataExportObject a, b;
  buffer.ExportGeometricalData(a);
  // A fresh copy is taken because the first one now has a second vertex.
  Owned<ZqGLVBufferObjectClass> again = buffer.Copy();
  again->ExportGeometricalData(b);
  EXPECT_EQ(a.Primitive, static_cast<GLenum>(GL_QUADS));
  EXPECT_EQ(a.RunLength, 4);
  EXPECT_EQ(a.Vertices, (std::vector<GLfloat>{1, 2, 3}));
  EXPECT_EQ(a.TextureCoords, (std::vector<GLfloat>{0.25f, 0.75f}));
  EXPECT_EQ(a.TextureName, 7u);
  EXPECT_EQ(a.Vertices, b.Vertices);
  EXPECT_EQ(a.Normals, b.Normals);
  EXPECT_EQ(a.Colors, b.Colors);
}

// ---------------------------------------------------------------- tessellator

double TriangleArea(const ZqGLTessTriangle& t) {
  // In the x-z plane, as ground outlines lie.
  double ax = t.P[1].X - t.P[0].X, az = t.P[1].Z - t.P[0].Z;
  double bx = t.P[2].X - t.P[0].X, bz = t.P[2].Z - t.P[0].Z;
  // Half the cross product of two edges. The absolute value makes the result independent of the
  // direction in which GLU winds the triangle.
  return std::fabs(ax * bz - az * bx) / 2;
}

TEST(ZqGLTesselator, FillsAConcaveOutlineExactly) {
  ZqGLTesselatorClass tess;
  // An L: 3 x 3 with a 2 x 2 corner cut away, area 5.
  for (auto [x, z] : {std::pair{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}) tess.AddVertex(x, 0, z, 0);
  ASSERT_TRUE(tess.Tesselate());
  // A simple outline of n corners splits into n - 2 triangles, so six corners give four.
  ASSERT_EQ(tess.GetTesselateTriangleCount(), 4);
  double area = 0;
  for (int i = 0; i < tess.GetTesselateTriangleCount(); ++i) area += TriangleArea(tess.GetTesselateTriangle(i));
  EXPECT_NEAR(area, 5, 1e-9);
  // Valid indices run from 0 to 3, so 4 is the first one outside.
  EXPECT_THROW(tess.GetTesselateTriangle(4), EZqError);

  // A bow tie crosses itself: GLU adds the crossing point.
  ZqGLTesselatorClass bow;
  for (auto [x, z] : {std::pair{0, 0}, {2, 2}, {2, 0}, {0, 2}}) bow.AddVertex(x, 0, z, 0);
  ASSERT_TRUE(bow.Tesselate());
  area = 0;
  for (int i = 0; i < bow.GetTesselateTriangleCount(); ++i) area += TriangleArea(bow.GetTesselateTriangle(i));
  // The diagonals cross at (1, 1), leaving a left and a right triangle, each with base 2 and
  // height 1. Their areas of 1 add up to 2.
  EXPECT_NEAR(area, 2, 1e-9);

  ZqGLTesselatorClass line;
  line.AddVertex(0, 0, 0);
  line.AddVertex(1, 0, 0);
  // Two points enclose nothing, so the call returns before GLU is involved.
  EXPECT_FALSE(line.Tesselate());
  EXPECT_EQ(line.GetTesselateTriangleCount(), 0);

  // Coordinates that are no numbers, or beyond GLU's range, fail rather
  // than reach GLU (which crashes on them).
  for (double bad : {std::nan(""), HUGE_VAL, -1e151}) {
    ZqGLTesselatorClass odd;
    // Just the third corner carries the bad value. NaN and infinity fail the range test, and so
    // does -1e151, which lies outside GLU's limit of 1e150.
    for (auto [x, z] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {bad, 2.0}, {0.0, 2.0}}) odd.AddVertex(x, 0, z, 0);
    EXPECT_FALSE(odd.Tesselate()) << bad;
    EXPECT_EQ(odd.GetTesselateTriangleCount(), 0);
  }
}

// ---------------------------------------------------------------- text

TEST_F(GLTest, TextDrawsInsideTheBoxItsMeasuresGive) {
  ZqGLFontType font;
  font.Size = 8;  // one texel per glyph pixel
  ZqGLSetFont(font);
  EXPECT_EQ(ZqGLTextWidth("AB"), 12);
  EXPECT_EQ(ZqGLTextHeight(), 8);
  // Five bytes but three characters, each 6 pixels wide at this size. Counting bytes would give
  // 30.
  EXPECT_EQ(ZqGLTextWidth("\xC3\xA9t\xC3\xA9"), 18) << "one character per UTF-8 sequence";

  ZqGLBegin2DTextMode(W, H);
  EXPECT_TRUE(ZqGLIn2DTextMode());
  ZqGLTextOut(10, 20, "Ab");  // top-left corner, y down
  ZqGLEnd2DTextMode();
  EXPECT_FALSE(ZqGLIn2DTextMode());
  ZqGLEnd2DTextMode();  // nothing open: nothing happens
  GLint depth = 0;
  // A depth of 1 means that text mode left no matrix pushed, and that the surplus end did not pop
  // one either.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);

  // In bottom-up rows the text box spans y from 64 - 28 to 64 - 20.
  EXPECT_GT(LitCount(10, 36, 22, 44), 15);
  // Four areas around the text box, below, above, left and right, together cover the rest of the
  // image, so one stray pixel fails the test.
  EXPECT_EQ(LitCount(0, 0, W, 36) + LitCount(0, 44, W, H) + LitCount(0, 36, 10, 44) + LitCount(22, 36, W, 44), 0);
  // 'A' has its apex in the middle column of the top row and a bar on row 4.
  EXPECT_TRUE(Lit(12, 43));
  EXPECT_FALSE(Lit(10, 43));
  // Rows are counted from 1 at the top: row 1 is y = 43 and row 4 is y = 40. Columns 10 and 14 are
  // the two ends of the bar.
  EXPECT_TRUE(Lit(10, 40) && Lit(14, 40));

  // Twice the size: twice the width.
  font.Size = 16;
  ZqGLSetFont(font);
  EXPECT_EQ(ZqGLTextWidth("AB"), 24);
  // The font outlives the test, so the default is put back for whatever runs next.
  ZqGLSetFont(ZqGLFontType{});
}

TEST_F(GLTest, TextAtAScenePointLandsAtItsWindowPosition) {
  ZqGLFontType font;
  font.Size = 8;
  ZqGLSetFont(font);
  EXPECT_TRUE(ZqGLTextOut3D(20, 30, 0, "I"));
  // The scene point (20, 30) is also window pixel (20, 30) in this projection, so one 6 x 8
  // character fills at most x 20 to 26 and y 30 to 38.
  EXPECT_GT(LitCount(20, 30, 26, 38), 4);
  EXPECT_EQ(LitCount(0, 0, W, 30), 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The eye sits at the origin and looks along negative z, so the point at z = 5 is behind it.
  gluPerspective(60, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  EXPECT_FALSE(ZqGLTextOut3D(0, 0, 5, "behind")) << "behind the eye";
  ZqGLSetFont(ZqGLFontType{});
}

// ---------------------------------------------------------------- helpers

// Bound with texturing on, the white texture leaves a shape its colour;
// the binding in force before it was made is kept.
TEST_F(GLTest, TheWhiteTextureKeepsAShapesColour) {
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  const unsigned white = ZqGLWhiteTexture();
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), other);
  EXPECT_EQ(ZqGLWhiteTexture(), white) << "made once";
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, white);
  // By default GL multiplies the texture colour by the current colour, and multiplying by white
  // changes nothing: green 0.5 stays at about 128.
  glColor4f(1, 0.5f, 0, 1);
  glRectf(0, 0, W, H);
  glDisable(GL_TEXTURE_2D);
  const uint8_t* p = Pixel(W / 2, H / 2);
  EXPECT_EQ(p[0], 255);
  EXPECT_NEAR(p[1], 128, 1);
  EXPECT_EQ(p[2], 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &other);
}

TEST_F(GLTest, StipplePatternsFillTheirShareOfPixels) {
  glEnable(GL_POLYGON_STIPPLE);
  // A stipple pattern is 32 x 32 bits, or 128 bytes, so 1024 bytes on lies pattern 8. It sets 64 *
  // 8 = 512 of 1024 bits, hence half of the pixels.
  glPolygonStipple(reinterpret_cast<const GLubyte*>(ZqStippleMask.data()) + 1024);
  FullQuad();
  glDisable(GL_POLYGON_STIPPLE);
  EXPECT_EQ(LitCount(0, 0, W, H), W * H / 2);
  EXPECT_NE(Lit(0, 0), Lit(1, 0)) << "a checkerboard";
  EXPECT_NE(Lit(0, 0), Lit(0, 1));
  for (int k : {0, 4, 16}) {
    int bits = 0;
    for (uint8_t byte : ZqStippleMask[static_cast<size_t>(k)]) bits += __builtin_popcount(byte);
    // Pattern k fills k sixteenths of the 1024 bits: none for 0, 256 for 4 and all for 16.
    EXPECT_EQ(bits, 64 * k);
  }
}

TEST_F(GLTest, ArrowLineRunsAlongX) {
  const float cyan[4] = {0, 0.75f, 0.75f, 1};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -100, 100);  // the round arrow reaches out of the plane
  glMatrixMode(GL_MODELVIEW);
  // With the scale of 4 below, the line starts at pixel (8, 32) and its 12 units span 48 pixels.
  // It ends at x = 56, so 52 is still on it and 60 is past it.
  glTranslatef(8, 32, 0);
  glScalef(4, 4, 4);
  glRotatef(-90, 0, 1, 0);  // as callers turn it onto a normal...
  glRotatef(90, 0, 1, 0);   // ...and back
  int shaftCalls = 0, headCalls = 0;
  ZqGLDrawArrowLine(0.25f, 12, cyan, cyan, false, true, [&] { ++shaftCalls; }, [&] { ++headCalls; });
  EXPECT_EQ(shaftCalls, 1);
  EXPECT_EQ(headCalls, 1);
  EXPECT_TRUE(Lit(12, 32)) << "shaft";
  EXPECT_TRUE(Lit(52, 32)) << "head";
  EXPECT_FALSE(Lit(60, 32)) << "ends at its length";
  EXPECT_FALSE(Lit(12, 40)) << "thin";
  // The colour arrives unchanged by lighting: 0.75 * 255 is about 191.
  EXPECT_NEAR(Pixel(12, 32)[1], 191, 2);
}

}  // namespace

TEST_F(GLTest, AMatrixScopeGivesTheMatrixBackHoweverItsDrawingEnds) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(1, 2, 3);
  // Returns the stack depth along with the matrix. The values alone could match while a pushed
  // entry was left behind.
  auto state = [] {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    std::vector<double> m(16);
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    return std::pair{depth, m};
  };
  const auto before = state();
  {
    TZqGLMatrixScope matrix;
    glRotated(30, 0, 1, 0);
    EXPECT_EQ(state().first, before.first + 1);
  }
  // The doubles are compared exactly, which works for a matrix taken back from the stack but might
  // fail for one rotated back by the opposite angle.
  EXPECT_EQ(state(), before);
  EXPECT_THROW(
      {
        TZqGLMatrixScope matrix;
        glScaled(2, 2, 2);
        throw std::runtime_error("drawing failed");
      },
      std::runtime_error);
  // The exception leaves the block before EXPECT_THROW catches it, so the scope object has been
  // destroyed by now and the scaling must be gone.
  EXPECT_EQ(state(), before);
}
