/*
 * Paints real frames off screen and checks the pixels, events and errors that come out. Most tests
 * share a fixture: a 160 x 120 main view with a blue background, its eye five units before the
 * origin, and one registered plug-in object whose hooks each test fills in. Fake services hold the
 * objects and event handlers that the view asks for while painting. The remaining tests build
 * their own controls or cameras, for views made by the factory and for camera geometry. Scene
 * points are mostly projected to find their pixel, so those checks do not depend on worked-out
 * coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ZqGL/ZqGLEntry.h"
#include "ZqCore/ZqStreams.h"
#include "ZqGL/ZqGLText.h"
#include "ZqGL/ZqGLVBuffer.h"
#include "ZqHostView.h"
#include "ZqPNG.h"
#include "ZqPluginCore/ZqPluginClass.h"

namespace {

// Just enough of the host's services for painting: registered objects and
// event handlers.
class FakeServices : public IZqApplicationServices {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqUnknown, IZqApplicationServices>(this, iid, out)) return S_OK;
    return E_NOINTERFACE;
  }
  // A constant count, as the fixture holds this object as a plain member and no release may delete
  // it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int GetLanguage() override { return 1; }
  void LogMessage(int, int, const std::string&) override {}
  IZqProjectForRoad* GetProject() override { return nullptr; }
  std::string GetProjectFileName() override { return ""; }
  bool GetProjectChanged() override { return false; }
  void SetProjectChanged(bool) override {}
  IZqMainForm* GetMainForm() override { return nullptr; }
  IZqLogServer* GetLogServer() override { return nullptr; }
  std::string GetDataRootFolder() override { return ""; }
  std::string GetHostFolder() override { return ""; }
  void ShowHelp(int) override {}
  IZqTvCoordinateConvertor* GetCoordinateConvertor() override { return nullptr; }
  TZqProgressDlg* CreateProgressDialog() override { return nullptr; }
  void RegisterWaypointCommand(const TZqWaypointCommandAttributes&) override {}
  void UnregisterWaypointCommand(const std::string&) override {}
  std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() override { return {}; }
  double GetLaneWidth() override { return 3.5; }
  IZqClusterMaster* GetClusterMaster() override { return nullptr; }
  bool IsPresentationMode() override { return false; }
  bool IsSilentMode() override { return false; }
  bool IsPlanView(TObject*) override { return false; }
  double GetHeightReference() override { return 0; }
  int GetApplicationState() override { return ZQ_APP_STATE_IDLE; }
  void Lock() override {}
  void Unlock() override {}
  void ReportMessage(int, const std::string&) override {}
  void SetPhysicsMode(int) override {}
  int GetPhysicsMode() override { return 0; }
  IZqVisualOptionsRoot* GetVisualOptions() override { return nullptr; }
  IZqNavigationOptions* GetNavigationOptions() override { return nullptr; }
  IZqRenderingPropertyRegistry* GetRenderingPropertyRegistry() override { return nullptr; }
  void RegisterRenderer(const std::string&, const std::string&, const RendererClassRef&,
                        TFrameRendererSetting* (*)(TComponent*)) override {}
  void UnregisterRenderer(const std::string&) override {}
  IZqDisplayListManager* GetDisplayListManager() override { return nullptr; }
  void SetupViewCamera(TZqOpenGL*, bool) override {}
  // Keeps a bare pointer, so a test has to keep the object alive for as long as it paints.
  void RegisterPluginObject(TZqPluginClass* object) override { objects.push_back(object); }
  void UnregisterPluginObject(TZqPluginClass* object) override { std::erase(objects, object); }
  // Keeps the order of registration, which decides whose hook runs first; the test with a failing
  // hook depends on it.
  std::vector<IZqUnknown*> GetObjectsSupporting(const TGUID& iid) override {
    std::vector<IZqUnknown*> result;
    for (TZqPluginClass* object : objects) {
      void* out = nullptr;
      // The interface pointer only serves as a yes or no; the object itself goes into the result.
      if (object->QueryInterface(iid, &out) == S_OK) result.push_back(object);
    }
    return result;
  }
  void AddEventHandler(TZqEventHandler handler) override { handlers.push_back(std::move(handler)); }
  void RemoveEventHandler(PluginEventType event, const void* owner) override {
    std::erase_if(handlers, [&](const TZqEventHandler& h) { return h.event == event && h.owner == owner; });
  }
  void RemoveEventHandlers(const void* owner) override {
    std::erase_if(handlers, [&](const TZqEventHandler& h) { return h.owner == owner; });
  }
  // Returns copies, so a handler may add or remove handlers while the caller walks the list.
  std::vector<TZqEventHandler> GetEventHandlers(PluginEventType event) override {
    std::vector<TZqEventHandler> result;
    for (const TZqEventHandler& h : handlers)
      if (h.event == event) result.push_back(h);
    return result;
  }
  bool GetSimulationSwitch(int) override { return false; }
  void SetSimulationSwitch(int, bool) override {}
  double GetUserVariable(int) override { return 0; }
  void SetUserVariable(int, double) override {}

  std::vector<TZqPluginClass*> objects;
  std::vector<TZqEventHandler> handlers;
};

// A plug-in object whose three hooks run whatever the test gives them.
class TestGLPlugin : public TZqPluginClass, public IZqOpenGLPlugin {
 public:
  // Answers for the drawing interface first and leaves the rest to the base class. This answer is
  // what gets the object into the view's list of plug-ins.
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqOpenGLPlugin>(this, iid, out)) return S_OK;
    return TZqPluginClass::QueryInterface(iid, out);
  }
  void PaintScene(TZqOpenGL* view, ViewType type) override {
    // Calling an empty std::function throws, so a hook the test did not set is passed over.
    if (scene) scene(view, type);
  }
  void PaintHUD(TZqOpenGL* view, ViewType type) override {
    if (hud) hud(view, type);
  }
  void SetupCamera(TZqOpenGL* view, ViewType type) override {
    if (camera) camera(view, type);
  }
  std::function<void(TZqOpenGL*, ViewType)> scene, hud, camera;
};

struct RGBA {
  int r, g, b;
};

// Compares red, green and blue and ignores alpha. With the default tolerance a channel of 252
// still passes for 255.
bool Near(const uint8_t* p, RGBA c, int tolerance = 3) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

const RGBA kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kWhite{255, 255, 255}, kYellow{255, 255, 0};

void DrawTriangle(float z = 0) {
  // Lighting is off so that the colour arrives as pure red, whatever the view's lights are.
  glDisable(GL_LIGHTING);
  glColor3f(1, 0, 0);
  glBegin(GL_TRIANGLES);
  glVertex3f(-1, -1, z);
  glVertex3f(1, -1, z);
  glVertex3f(0, 1, z);
  glEnd();
}

// The services are declared before the view because the view's constructor takes their address,
// and they are destroyed after it.
class HostViewTest : public ::testing::Test {
 protected:
  HostViewTest() : view(160, 120, vtMain3D, &services) {
    TZqOpenGL* gl = view.GetOpenGL();
    gl->GetBackgroundColour()->Set(0, 0, 1);
    gl->GetCamera()->GetEyePoint()->Set(0, 0, 5);
    gl->GetCamera()->GetViewPoint()->Set(0, 0, 0);
    plugin = Create<TestGLPlugin>();
    services.RegisterPluginObject(plugin.get());
  }

  // The pixel where a scene point shows.
  const uint8_t* PixelAt(const TZqGLPixels& pixels, double x, double y, double z) {
    // Uses the camera as it stands now, so ask after the paint. The result points into the given
    // pixels and is good only as long as they live; a temporary lasts to the end of the calling
    // expression.
    double wx, wy, depth;
    EXPECT_TRUE(view.GetOpenGL()->ProjectToWindow(x, y, z, wx, wy, depth));
    return pixels.At(static_cast<int>(wx), static_cast<int>(wy));
  }

  FakeServices services;
  TZqHostView view;
  Owned<TestGLPlugin> plugin;
};

TEST_F(HostViewTest, PaintsPluginSceneUnderItsHeadsUpText) {
  plugin->scene = [](TZqOpenGL*, ViewType) { DrawTriangle(); };
  plugin->hud = [](TZqOpenGL*, ViewType) {
    glColor3f(1, 1, 1);
    ZqGLSetFont(ZqGLFontType{});
    ZqGLTextOut(4, 4, "HUD 42");
  };
  view.Paint();
  TZqGLPixels pixels = view.ReadPixels();
  ASSERT_EQ(pixels.Width, 160);
  ASSERT_EQ(pixels.Height, 120);

  // At height -0.33 the triangle is about 1.3 wide, so this point lies well inside it.
  EXPECT_TRUE(Near(PixelAt(pixels, 0, -0.33, 0), kRed));
  EXPECT_TRUE(Near(pixels.At(2, 117), kBlue)) << "bottom-left corner shows the background";
  EXPECT_TRUE(Near(pixels.At(157, 60), kBlue));

  // The box the text should fill, from its start at (4, 4) and the measured width and height.
  const int textRight = 4 + static_cast<int>(ZqGLTextWidth("HUD 42"));
  const int textBottom = 4 + static_cast<int>(ZqGLTextHeight());
  int inside = 0, outside = 0;
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x) {
      // The tolerance is wider here, to count pixels that are nearly but not fully white.
      if (!Near(pixels.At(x, y), kWhite, 10)) continue;
      (x >= 4 && x < textRight && y >= 4 && y < textBottom ? inside : outside)++;
    }
  EXPECT_GT(inside, 40) << "the text shows in the top-left corner";
  // Text drawn upside down or in the wrong corner would leave white pixels out here.
  EXPECT_EQ(outside, 0);
}

TEST_F(HostViewTest, RunsHooksAndPaintEventsInOrder) {
  std::vector<std::string> calls;
  // Makes a hook that notes its name. It keeps a reference to calls and the bare pointer to the
  // name, which is a string literal and so outlives the hook.
  auto note = [&](const char* what) {
    return [&calls, what](TZqOpenGL*, ViewType type) {
      EXPECT_EQ(type, vtMain3D);
      calls.push_back(what);
    };
  };
  plugin->scene = note("PaintScene");
  plugin->hud = note("PaintHUD");
  // An object that does not draw is not asked.
  auto other = Create<TZqPluginClass>();
  services.RegisterPluginObject(other.get());
  // The mode goes into the text, so one comparison checks both the order and the argument.
  HookEvent<ZqEvent::Before3DPaint>(&services, this,
                                    [&](int mode) { calls.push_back("Before3DPaint " + std::to_string(mode)); });
  HookEvent<ZqEvent::MainAfterPaint>(&services, this, [&] { calls.push_back("MainAfterPaint"); });
  // Hooked although a main view must not raise it: if it did, the extra entry would break the
  // comparison below.
  HookEvent<ZqEvent::PlanViewGLPaint>(&services, this, [&](TZqOpenGL*) { calls.push_back("PlanViewGLPaint"); });
  TZqOpenGL* seen = nullptr;
  plugin->camera = [&](TZqOpenGL* v, ViewType) {
    seen = v;
    calls.push_back("SetupCamera");
  };

  view.Paint();
  EXPECT_EQ(seen, view.GetOpenGL());
  EXPECT_EQ(calls, (std::vector<std::string>{"SetupCamera", "Before3DPaint 7168", "PaintScene", "PaintHUD",
                                             "MainAfterPaint"}));
  EXPECT_EQ(view.GetPaintCount(), 1);
}

TEST_F(HostViewTest, CameraMovedWhileSettingUpShowsInTheSameFrame) {
  // With this view point the eye looks almost along +x and the triangle is out of sight. Only the
  // second loading of the camera in Paint, after the hooks, can bring it back into this frame.
  view.GetOpenGL()->GetCamera()->GetViewPoint()->Set(100, 0, 0);  // looking away
  plugin->camera = [](TZqOpenGL* v, ViewType) {
    v->GetCamera()->GetViewPoint()->SetIt(1, 0);
    v->Changed();
  };
  plugin->scene = [](TZqOpenGL*, ViewType) { DrawTriangle(); };
  view.Paint();
  EXPECT_TRUE(Near(PixelAt(view.ReadPixels(), 0, -0.33, 0), kRed));
}

TEST_F(HostViewTest, HookThatFailsLeavesTheOthersTheirStateAndItsErrorComesAfterTheFrame) {
  plugin->scene = [](TZqOpenGL*, ViewType) {
    // Leaves one attribute push, two matrix pushes, lighting switched on and a shift of 1000 units
    // behind. Any of it reaching the next object would hide or discolour its triangle.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(1000, 0, 0);
    glPushMatrix();
    throw EZqError("drawing failed");
  };
  auto second = Create<TestGLPlugin>();
  second->scene = [](TZqOpenGL*, ViewType) { DrawTriangle(); };
  bool hudRan = false;
  second->hud = [&](TZqOpenGL*, ViewType) { hudRan = true; };
  // Registered after the fixture's object, so its hook runs right after the one that throws.
  services.RegisterPluginObject(second.get());

  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and raises again, so that EXPECT_THROW can check
          // the type.
          view.Paint();
        } catch (const EZqError& e) {
          EXPECT_STREQ(e.what(), "drawing failed");
          throw;
        }
      },
      EZqError);
  EXPECT_TRUE(hudRan);
  EXPECT_TRUE(Near(PixelAt(view.ReadPixels(), 0, -0.33, 0), kRed)) << "the second object drew in place";
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  // GL's model-view stack starts at depth 1 and its attribute stack at 0, so both are back to
  // empty.
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 0);

  // A second paint without the failing hook shows that the old error was not kept.
  plugin->scene = nullptr;
  EXPECT_NO_THROW(view.Paint());
}

TEST_F(HostViewTest, SnapshotRoundTripsThroughPNG) {
  plugin->scene = [](TZqOpenGL*, ViewType) { DrawTriangle(); };
  view.Paint();
  const std::string path = (std::filesystem::temp_directory_path() / "tv_views_snapshot.png").string();
  view.SnapshotPNG(path);
  TZqGLPixels read = ZqReadPNG(path);
  TZqGLPixels shown = view.ReadPixels();
  EXPECT_EQ(read.Width, shown.Width);
  EXPECT_EQ(read.Height, shown.Height);
  // PNG loses nothing, so the bytes must match exactly, alpha included.
  EXPECT_TRUE(read.RGBA == shown.RGBA);

  // A cut-off file and a file of something else are refused by name.
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes = ZqReadRest(in);
  }
  const std::string truncated = path + ".cut.png";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read. Half the file still has its signature, which takes the failure into libpng and through
  // its longjmp.
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  try {
    ZqReadPNG(truncated);
    ADD_FAILURE() << "a truncated file was read";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find(truncated), std::string::npos) << e.what();
  }
  const std::string text = path + ".txt";
  // Longer than eight bytes, so it is the signature comparison that refuses it and not a short
  // read.
  std::ofstream(text) << "not a picture at all";
  EXPECT_THROW(ZqReadPNG(text), EZqError);
  EXPECT_THROW(ZqReadPNG(path + ".missing"), EZqError);
  // The folder is missing, so opening the file fails before libpng is involved.
  EXPECT_THROW(view.SnapshotPNG("/nonexistent-folder/x.png"), EZqError);
  for (const std::string& p : {path, truncated, text}) std::filesystem::remove(p);
}

TEST_F(HostViewTest, FindsTheScenePointUnderAPixel) {
  plugin->scene = [](TZqOpenGL*, ViewType) {
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glVertex3f(-2, -2, 0);
    glVertex3f(2, -2, 0);
    glVertex3f(2, 2, 0);
    glVertex3f(-2, 2, 0);
    glEnd();
  };
  view.Paint();
  TZqOpenGL* gl = view.GetOpenGL();
  double wx, wy, depth;
  ASSERT_TRUE(gl->ProjectToWindow(0.5, 0.25, 0, wx, wy, depth));
  // The casts drop up to a pixel. At distance 5 the view is 2 x 5 x tan 22.5 = 4.14 units high
  // over 120 pixels, or about 0.035 a pixel, which the tolerance of 0.05 covers.
  GLPointClass p = gl->Find3DCoordinatesAtPos(static_cast<int>(wx), static_cast<int>(wy), 1.0f);
  EXPECT_NEAR(p.X(), 0.5, 0.05);
  EXPECT_NEAR(p.Y(), 0.25, 0.05);
  EXPECT_NEAR(p.Z(), 0, 0.01);
  // Where nothing was drawn the default depth (the far plane) is used.
  GLPointClass far = gl->Find3DCoordinatesAtPos(1, 1, 1.0f);
  // Pixel (1, 1) is outside the quad, whose edges end at 2 while the view reaches a little
  // further. The eye is at z = 5, so the point found lies over 1000 units away.
  EXPECT_GT(5 - far.Z(), 1000);
}

TEST_F(HostViewTest, PlanViewLooksStraightDownWithNorthUp) {
  TZqHostView plan(100, 100, vtPlan, &services);
  TZqOpenGL* gl = plan.GetOpenGL();
  gl->GetBackgroundColour()->Set(0, 0, 1);
  // A tenth of a unit a pixel, so one unit spans ten pixels and the view point sits at the centre,
  // (50, 50).
  gl->SetPlanScale(0.1);
  gl->GetCamera()->GetViewPoint()->Set(0, 0, 0);
  bool sceneCalled = false, afterPaint = false;
  // The fixture's object is registered with the services this view uses, so only the plan view
  // rule keeps its hook from running.
  plugin->scene = [&](TZqOpenGL*, ViewType) { sceneCalled = true; };
  HookEvent<ZqEvent::MainAfterPaint>(&services, this, [&] { afterPaint = true; });
  TZqOpenGL* painted = nullptr;
  HookEvent<ZqEvent::PlanViewGLPaint>(&services, this, [&](TZqOpenGL* v) {
    painted = v;
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);  // north-east of the centre: +x and -z
    glVertex3f(1, 0, -1);
    glVertex3f(2, 0, -1);
    glVertex3f(2, 0, -2);
    glVertex3f(1, 0, -2);
    glEnd();
  });
  plan.Paint();
  EXPECT_EQ(painted, gl);
  EXPECT_FALSE(sceneCalled);
  EXPECT_FALSE(afterPaint);
  TZqGLPixels pixels = plan.ReadPixels();
  // The quad covers x from 1 to 2, which is columns 60 to 70, and z from -1 to -2, which is rows
  // 40 down to 30. The two checks after this one would catch a picture mirrored both ways or just
  // top to bottom.
  EXPECT_TRUE(Near(pixels.At(65, 35), kRed));
  EXPECT_TRUE(Near(pixels.At(35, 65), kBlue));
  EXPECT_TRUE(Near(pixels.At(65, 65), kBlue));
}

TEST_F(HostViewTest, APlanViewsEyeIsTheCamerasHeightAndItsPictureStaysTheSame) {
  TZqHostView plan(100, 100, vtPlan, &services);
  TZqOpenGL* gl = plan.GetOpenGL();
  gl->SetPlanScale(0.1);
  GLCameraClass* camera = gl->GetCamera();
  camera->GetViewPoint()->Set(3, 2, -4);
  // How far the view point lies before the eye, as attenuated points see it.
  auto eyeDistance = [&] {
    const TZqGLMatrix m = gl->GetModelViewMatrix();
    // The third row of the column-major matrix gives the view point's z in eye space. That is
    // negative in front of the eye, hence the minus.
    return -(m[2] * 3 + m[6] * 2 + m[10] * -4 + m[14]);
  };
  auto where = [&](double x, double y, double z) {
    double wx = 0, wy = 0, depth = 0;
    EXPECT_TRUE(gl->ProjectToWindow(x, y, z, wx, wy, depth));
    return std::pair{wx, wy};
  };
  // The eye stands 9 - 2 = 7 above the view point, the distance expected below.
  camera->GetEyePoint()->Set(3, 9, -4);
  const auto near = where(4, 30, -5);
  const double nearDistance = eyeDistance();
  // An eye at or below the view point stands far above it instead.
  camera->GetEyePoint()->Set(3, 2, -4);
  // Compared exactly: moving the eye must not shift the picture by the least amount.
  EXPECT_EQ(where(4, 30, -5), near);
  EXPECT_NEAR(nearDistance, 7, 1e-6);
  EXPECT_GT(eyeDistance(), 1000);
  // A point well above the eye is still in the picture.
  double wx = 0, wy = 0, depth = 0;
  camera->GetEyePoint()->Set(3, 9, -4);
  // The point is at height 500 and the eye at 9, so an ordinary near plane would cut it off. A
  // depth strictly between 0 and 1 shows that it is kept.
  ASSERT_TRUE(gl->ProjectToWindow(3, 500, -4, wx, wy, depth));
  EXPECT_GT(depth, 0);
  EXPECT_LT(depth, 1);
}

TEST_F(HostViewTest, ViewsKeepTheirPixelsAndShareGLObjects) {
  // Has no services, so only the events of its own control run.
  TZqHostView other(32, 24, vtOther3D);
  other.GetOpenGL()->GetBackgroundColour()->Set(0, 1, 0);
  Owned<ZqGLVBufferObjectClass> quad;
  view.GetOpenGL()->OnPaint = [&](TZqOpenGL*) {
    // Made and uploaded in the first view's context...
    quad = Create<ZqGLVBufferObjectClass>(GL_QUADS);
    for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
      quad->AddDataVertices(x, y, 0);
      quad->AddDataColors(1, 1, 0, 1);
    }
    quad->UpdateOpenglBuffer();
  };
  // ...and drawn, without another upload, in the other's.
  other.GetOpenGL()->OnPaintHUD = [&](TZqOpenGL*) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Halves the quad, which then covers the middle half of the 32 x 24 view: columns 8 to 24 and
    // rows 6 to 18. Pixel (16, 12) is inside it and (2, 2) is outside.
    glScalef(0.5f, 0.5f, 1);
    // A buffer still waiting for an upload would be filled in this context, and the test would no
    // longer show any sharing.
    ASSERT_FALSE(quad->GetRefresh());
    quad->Draw();
  };
  view.Paint();
  other.Paint();
  // The hook refers to a local of this test, and the fixture's view outlives that.
  view.GetOpenGL()->OnPaint = nullptr;

  TZqGLPixels first = view.ReadPixels(), second = other.ReadPixels();
  EXPECT_EQ(second.Width, 32);
  // The first view only uploaded the quad and did not draw it, so its centre keeps the background.
  EXPECT_TRUE(Near(first.At(80, 60), kBlue));
  EXPECT_TRUE(Near(second.At(2, 2), kGreen));
  EXPECT_TRUE(Near(second.At(16, 12), kYellow));
  // Painting the second view did not touch the first one's pixels.
  EXPECT_TRUE(first.RGBA == view.ReadPixels().RGBA);
  quad.reset();
}

TEST_F(HostViewTest, RequestsToPaintAreKeptUntilTheHostPaints) {
  // A new view starts out needing a paint, so this first one clears the request.
  view.Paint();
  EXPECT_FALSE(view.NeedsPaint());
  EXPECT_FALSE(view.PaintIfNeeded());
  int refreshesInsidePaint = 0;
  plugin->scene = [&](TZqOpenGL* v, ViewType) {
    ++refreshesInsidePaint;
    v->Refresh();  // no paint within the paint
  };
  view.GetOpenGL()->Changed();
  EXPECT_TRUE(view.NeedsPaint());
  EXPECT_TRUE(view.PaintIfNeeded());
  // A paint nested inside the hook would have counted again.
  EXPECT_EQ(refreshesInsidePaint, 1);
  EXPECT_TRUE(view.NeedsPaint()) << "the refresh asked for inside the paint is still due";
  EXPECT_EQ(view.GetPaintCount(), 2);
}

TEST_F(HostViewTest, ResizingChangesWhatIsRead) {
  view.SetSize(80, 40);
  view.Paint();
  TZqGLPixels pixels = view.ReadPixels();
  EXPECT_EQ(pixels.Width, 80);
  EXPECT_EQ(pixels.Height, 40);
  // The last pixel of the new size, which shows that the background reached the far corner.
  EXPECT_TRUE(Near(pixels.At(79, 39), kBlue));
}

TEST(PluginOwnedView, GetsAnOffScreenContextFromTheHostFactory) {
  {
    // This control lives and dies before the factory is installed, so it cannot pick up a back end
    // later.
    auto orphan = Create<TZqOpenGL>();
    EXPECT_FALSE(orphan->MakeCurrent()) << "no factory, no context";
    EXPECT_TRUE(orphan->DumpToPixels().RGBA.empty());
  }
  TZqHostView::InstallBackEndFactory();
  auto preview = Create<TZqOpenGL>();
  // The bounds are set before there is a back end, so the view has to take its size from the
  // control when it is made.
  preview->SetBounds(0, 0, 40, 30);
  preview->GetBackgroundColour()->Set(0, 0, 0);
  int paints = 0;
  preview->OnPaint = [&](TZqOpenGL* v) {
    ++paints;
    EXPECT_EQ(v, preview.get());
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    glBegin(GL_TRIANGLES);  // covers the view's centre
    glVertex3f(-20, -20, 0);
    glVertex3f(20, -20, 0);
    glVertex3f(0, 20, 0);
    glEnd();
  };
  EXPECT_TRUE(preview->MakeCurrent());
  // The control paints at once here, without the host asking, so the count can be checked on the
  // next line.
  preview->Refresh();
  EXPECT_EQ(paints, 1);
  TZqGLPixels pixels = preview->DumpToPixels();
  ASSERT_EQ(pixels.Width, 40);
  ASSERT_EQ(pixels.Height, 30);
  EXPECT_TRUE(Near(pixels.At(20, 15), kYellow));
  // The factory is shared by all controls, so leaving it in place would change later tests.
  TZqHostView::RemoveBackEndFactory();
  preview.reset();
}

// ---------------------------------------------------------------- camera

TEST(ViewCamera, FrustumSortsSpheresInsidePartlyAndOutside) {
  auto gl = Create<TZqOpenGL>();
  gl->SetBounds(0, 0, 200, 100);
  gl->GetCamera()->GetEyePoint()->Set(0, 0, 10);
  gl->GetCamera()->GetViewPoint()->Set(0, 0, 0);
  TZqFrustum frustum;
  // Works from the control's matrices alone; neither a context nor a paint is needed.
  frustum.SetVisibleMatricies(gl.get());
  // The answer is 1 for a sphere wholly inside, 0 for one cut by the edge and -1 for one outside.
  // The last argument is the radius.
  EXPECT_EQ(frustum.SphereInFrustum(0, 0, 0, 0, 1), 1);
  EXPECT_EQ(frustum.SphereInFrustum(0, 0, 20, 0, 1), -1) << "behind the eye";
  EXPECT_EQ(frustum.SphereInFrustum(0, 0, -10000, 0, 1), -1) << "beyond the far distance";
  EXPECT_EQ(frustum.SphereInFrustum(0, 100, 0, 0, 1), -1) << "far above the view";
  // Half the vertical opening at distance 10 is 10 tan 22.5 = 4.14.
  EXPECT_EQ(frustum.SphereInFrustum(0, 4.14f, 0, 0, 1), 0);
}

TEST(ViewCamera, LookingStraightDownStillHasNorthUp) {
  auto gl = Create<TZqOpenGL>();
  gl->SetBounds(0, 0, 100, 100);
  gl->GetCamera()->GetEyePoint()->Set(0, 50, 0);
  gl->GetCamera()->GetViewPoint()->Set(0, 0, 0);
  // The line of sight is parallel to the vertical axis here. A cross product of the two is zero,
  // and normalising it would fill the matrix with values that are not finite.
  for (double v : gl->GetModelViewMatrix()) ASSERT_TRUE(std::isfinite(v));
  double wx, wy, depth;
  ASSERT_TRUE(gl->ProjectToWindow(0, 0, -10, wx, wy, depth));
  // The point lies due north of the view point, so it must stay in the middle column of the 100.
  EXPECT_NEAR(wx, 50, 0.01);
  EXPECT_LT(wy, 50) << "north (-z) is up";
  ASSERT_TRUE(gl->ProjectToWindow(10, 0, 0, wx, wy, depth));
  EXPECT_GT(wx, 50) << "east (+x) is right";
}

TEST(ViewCamera, SpinTurnsAboutTheViewPointWithoutFlipping) {
  GLCameraClass camera;
  camera.GetEyePoint()->Set(1, 0, 10);
  camera.GetViewPoint()->Set(1, 0, 0);
  camera.Spin(0, 90);  // a quarter turn from south of the view point to east of it
  // The eye starts 10 units from the view point at (1, 0, 0), so a quarter turn takes it to x = 1
  // + 10 = 11 and z = 0.
  EXPECT_NEAR(camera.EyePoint().X(), 11, 1e-4);
  EXPECT_NEAR(camera.EyePoint().Z(), 0, 1e-4);
  // 200 degrees would carry the eye over the top and turn the picture round, so the turn has to be
  // cut short.
  camera.Spin(1, 200);  // stops short of straight above
  const double dx = camera.EyePoint().X() - 1, dy = camera.EyePoint().Y(), dz = camera.EyePoint().Z();
  // However far the turn goes, the distance to the view point stays 10.
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 10, 1e-4);
  EXPECT_GT(dy, 0);
  EXPECT_GT(std::hypot(dx, dz), 1e-3) << "still on the side it was";
  // A point has no coordinate number 5, and asking for it raises an error instead of writing
  // elsewhere.
  EXPECT_THROW(camera.GetEyePoint()->SetIt(5, 1), EZqError);
}

}  // namespace
