// The host's views with a plug-in that draws: pixels read back and the PNG
// that terravox-host writes.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "MainForm.h"
#include "TestHost.h"
#include "Korvan/ZqSingleDockPanel.h"
#include "Vcl/Forms.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPNG.h"
#include "ZqPluginCore/ZqCustomObjects.h"

namespace {

// Checks that drawing code reaches the pixels, read from the view in this process and from the PNG
// of a separately started host, and that the dock strip sizes the forms put into it. The drawing
// comes from a plug-in module or a custom object's draw handler. The camera looks at the origin
// from 5 m, and a few pixels are then tested for red or white. Content has to be loaded and the
// camera set before the paint whose pixels are read.
const std::string kDrawing = std::string(TV_TEST_MODULE_DIR) + "/drawing/DrawsTriangle.so";

// SetIt counts the coordinates from 1, hence i + 1. The eye ends at (0, 0, 5) and the view point
// at the origin.
void LookAtOrigin(TTerravoxHost& host) {
  GLCameraClass* camera = host.View3D().GetOpenGL()->GetCamera();
  const float eye[3] = {0, 0, 5};
  for (int i = 0; i < 3; ++i) {
    camera->GetEyePoint()->SetIt(i + 1, eye[i]);
    camera->GetViewPoint()->SetIt(i + 1, 0);
  }
}

// Limits in place of exact colours leave room for small differences in rendering.
bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool IsWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// Counts white pixels in the heads-up corner where the plug-in writes text.
int WhiteInTextCorner(const TZqGLPixels& pixels) {
  // Text covers just some of the pixels, and which ones depends on the font, so callers compare
  // the count with a low limit and not with an exact number.
  int white = 0;
  for (int y = 5; y < 30; ++y)
    for (int x = 5; x < 60; ++x) white += IsWhite(pixels.At(x, y)) ? 1 : 0;
  return white;
}

TEST(HostViews, APluginsTriangleAndTextReachThePixels) {
  TZqTestHost host;
  ASSERT_TRUE(host->LoadPluginModule(kDrawing)) << host.LogText();
  LookAtOrigin(host.Host());
  host->View3D().Paint();
  TZqGLPixels pixels = host->View3D().ReadPixels();
  ASSERT_EQ(pixels.Width, 640);
  ASSERT_EQ(pixels.Height, 480);
  // Just below the middle, inside the triangle. The two points near the corners show that the
  // picture is not simply red all over.
  EXPECT_TRUE(IsRed(pixels.At(320, 250)));
  EXPECT_FALSE(IsRed(pixels.At(5, 470)));
  EXPECT_FALSE(IsRed(pixels.At(635, 5)));
  EXPECT_GT(WhiteInTextCorner(pixels), 10);

  // Once unloaded, nothing of it is drawn any more.
  host->UnloadAllPlugins();
  host->View3D().Paint();
  pixels = host->View3D().ReadPixels();
  // The same pixel and corner as before, so it is the unloading and the new paint that removed the
  // drawing.
  EXPECT_FALSE(IsRed(pixels.At(320, 250)));
  EXPECT_EQ(WhiteInTextCorner(pixels), 0);
}

TEST(HostViews, TheTourWritesWhatTheViewShowsAsPNG) {
  TZqTempFolder folder;
  const std::string tour = folder.File("tour.txt");
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the host process reads it.
  std::ofstream(tour) << "camera 0 0 5 0 0 0\npaint\nsnapshot 3d view.png\n";
  const std::string command = std::string(TV_HOST_EXE) + " --plugins " + TV_TEST_MODULE_DIR + "/drawing --out " +
                              folder.Path().string() + " " + tour + " > " + folder.File("log.txt") + " 2>&1";
  // The host runs as a process of its own and has to exit with 0 before its picture is read.
  ASSERT_EQ(std::system(command.c_str()), 0);
  TZqGLPixels png = ZqReadPNG(folder.File("view.png"));
  ASSERT_EQ(png.Width, 640);
  EXPECT_TRUE(IsRed(png.At(320, 250)));
  EXPECT_FALSE(IsRed(png.At(5, 470)));
  EXPECT_GT(WhiteInTextCorner(png), 10);
}

}  // namespace

namespace {

TEST(HostViews, TheProjectsCustomObjectsDrawInTheScene) {
  TZqTestHost host;
  host->NewProject("p");
  IZqCustomObjectInstance* object =
      host->GetProject()->CreateCustomObjectInstance("marker", TPoint3S{0, 0, 0}, TPoint3S{0, 0, 0}, false);
  object->SetVisible(true);
  std::vector<DrawModeType> drawn;
  object->SetOnDraw([&](IZqCustomObjectInstance* instance, DrawModeType mode, TZqOpenGL* view) {
    EXPECT_EQ(instance, object);
    EXPECT_EQ(view, host->View3D().GetOpenGL());
    drawn.push_back(mode);
    // Without this the scene's lighting would change the colour, and the red given next might miss
    // the limits of IsRed.
    glDisable(GL_LIGHTING);
    glColor3ub(255, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex3d(-1, -1, 0);
    glVertex3d(1, -1, 0);
    glVertex3d(0, 1, 0);
    glEnd();
  });
  LookAtOrigin(host.Host());
  host->View3D().Paint();
  // One paint calls the handler exactly once, in normal mode.
  EXPECT_EQ(drawn, std::vector<DrawModeType>{DrawModeType::dmNormal});
  EXPECT_TRUE(IsRed(host->View3D().ReadPixels().At(320, 250)));

  host->GetProject()->DeleteCustomObjectInstance(object);
  host->View3D().Paint();
  // The handler is not called after the deletion, so the count stays at 1 although the view was
  // painted again.
  EXPECT_EQ(drawn.size(), 1u);
}

}  // namespace

TEST(HostViews, ADockedFrameFillsTheStripAlongTheMainWindowsFoot) {
  TZqTestHost host;
  TZqHostMainForm& main = host->MainForm();
  TFrame* frame = nullptr;
  // The callback makes the frame with the owner it is given, and the call hands the frame back
  // through the reference. Both results are checked before they are used.
  TCustomForm* form = main.CreateDockableFrameEx(
      [](TComponent* owner) {
        auto* made = CreateComponent<TFrame>(owner);
        made->SetName("FramePreview");
        made->SetBounds(0, 0, 320, 200);
        return made;
      },
      frame, "Preview", bsSizeable, true);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(frame, nullptr);
  // Before docking it has the frame's size; docked, the strip's.
  EXPECT_EQ(form->GetClientWidth(), 320);
  EXPECT_EQ(form->GetClientHeight(), 200);
  EXPECT_EQ(form->GetName(), "DockFramePreview");
  main.GetDockPanel()->AddDockClient(form);
  EXPECT_TRUE(form->GetVisible());
  TWinControl* strip = main.GetDockPanel();
  ASSERT_NE(strip->GetParent(), nullptr);
  // The sizes are compared link by link, from parent to strip to form to frame, so the test holds
  // for any width of the main window.
  EXPECT_EQ(strip->GetWidth(), strip->GetParent()->GetClientWidth());
  EXPECT_EQ(form->GetWidth(), strip->GetClientWidth());
  EXPECT_GT(form->GetHeight(), 200);
  EXPECT_EQ(frame->GetWidth(), form->GetClientWidth());
  form->Close();
}
