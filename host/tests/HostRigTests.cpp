// What a rig plug-in asks of the host: its light switches on the driven
// car, the 3D view's head lights within one paint, pictures over the 3D
// view, drives from a request, scenario pictures, the model editor's events,
// the service manager and the help viewer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "FakeRig.h"
#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Forms.h"
#include "Windows/HtmlHelp.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqTexture.h"

namespace {

class TRigTest : public ::testing::Test {
 protected:
  void SetUp() override { host->NewProject("Rig"); }
  void TearDown() override { theHelmdeck = nullptr; }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  IZqMainForm& Form() { return *host->GetMainForm(); }
  TZqTestHost host;
};

// ------------------------------------------------------------ lights

using HostRigLights = TRigTest;

TEST_F(HostRigLights, TheRigsSwitchesLightTheirLampsAndLeaveTheBrakeLight) {
  constexpr uint8_t panel = 1, low = 2, high = 4, right = 8, left = 16;
  const struct {
    uint8_t status;
    uint32_t lamps;
  } cases[] = {
      {low, ZqLight::Head},
      {high | left, ZqLight::Head | ZqLight::HighBeam | ZqLight::LeftBlinker},
      {low | high, ZqLight::Head | ZqLight::HighBeam},
      {right, ZqLight::RightBlinker},
      {panel, 0},
      {0, 0},
  };
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  World().StartDrive(*car);
  IZqMovingObjectInstance& lamps = *car;
  for (bool braking : {false, true})
    for (const auto& c : cases) {
      // Lamps the switches do not own stay as they were.
      car->SetLights(ZqLight::LeftBlinker | ZqLight::HighBeam | (braking ? ZqLight::Brake : 0));
      World().Driver().SetLights(c.status);
      EXPECT_EQ(lamps.GetLightState(), c.lamps | (braking ? ZqLight::Brake : 0))
          << "status " << int{c.status} << (braking ? " braking" : "");
    }
  World().StopDrive();
  World().Driver().SetLights(low);  // nobody drives: nothing to light
  EXPECT_EQ(lamps.GetLightState(), ZqLight::Brake);
}

// A plug-in object that reads GL state while the scene is drawn.
class TSceneProbe : public TZqPluginClass, public IZqOpenGLPlugin {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqOpenGLPlugin>(this, iid, out)) return S_OK;
    return TZqPluginClass::QueryInterface(iid, out);
  }
  void PaintScene(TZqOpenGL*, ViewType) override {
    GLfloat diffuse[4] = {-1, -1, -1, -1};
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    seen.push_back(diffuse[0]);
  }
  void PaintHUD(TZqOpenGL*, ViewType) override {}
  void SetupCamera(TZqOpenGL*, ViewType) override {}
  std::vector<float> seen;
};

TEST_F(HostRigLights, HeadLightsTheRigSetsShowInTheSamePaint) {
  TFakeHelmdeck rig;
  float level = 0.25f;
  rig.onLights = [&](TZqOpenGL* view) {
    GLOneLightClass* light = view->GetLights()->GetIt(ZQ_GL_LIGHT0 + 2);
    light->SetOn(true);
    light->GetDiffuse()->Set(level, level, level, 1);
  };
  theHelmdeck = &rig;
  Owned<TSceneProbe> probe = Create<TSceneProbe>();
  host->RegisterPluginObject(probe.get());
  host->View3D().Paint();
  level = 1;
  host->View3D().Paint();
  host->UnregisterPluginObject(probe.get());
  EXPECT_EQ(probe->seen, (std::vector<float>{0.25f, 1.0f}));
}

// ------------------------------------------------------------ pictures over the 3D view

using HostRigHud = TRigTest;

TGUID Id(int n) { return TGUID::Parse("{6A1F0C3E-2B7D-4E95-8C40-00000000000" + std::to_string(n) + "}"); }

// The seat-belt warning's look: red, with a white field from (20, 20).
Owned<TBitmap> Warning() {
  Owned<TBitmap> picture = Create<TBitmap>(512, 512);
  picture->Fill({255, 0, 0, 255});
  for (int y = 20; y <= 512 - 21; ++y)
    for (int x = 20; x <= 512 - 21; ++x) picture->SetPixel(x, y, {255, 255, 255, 255});
  return picture;
}

Owned<TBitmap> Plain(TRGBA colour) {
  Owned<TBitmap> picture = Create<TBitmap>(8, 8);
  picture->Fill(colour);
  return picture;
}

struct TPixel {
  int r, g, b;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

class HostRigHudView : public HostRigHud {
 protected:
  // The 3D view as its snapshot shows it.
  Owned<TBitmap> Snapshot() {
    host->View3D().Paint();
    const std::string file = host.Folder().File("hud.png");
    host->View3D().SnapshotPNG(file);
    Owned<TBitmap> shot = Create<TBitmap>();
    shot->LoadFromFile(file);
    return shot;
  }
  static TPixel At(const Owned<TBitmap>& shot, int x, int y) {
    const TRGBA p = shot->GetPixel(x, y);
    return {p.R, p.G, p.B};
  }
  IZqTexture* Texture(const Owned<TBitmap>& picture) { return ZqMust(host->GetProject()->CreateTexture(*picture)); }
  static HUDImageDetailType Place(IZqTexture* picture, double left, double right, double top, double bottom,
                                  double alpha) {
    HUDImageDetailType place;
    place.Picture = picture;
    place.Left = left, place.Right = right, place.Top = top, place.Bottom = bottom, place.Alpha = alpha;
    return place;
  }
};

TEST_F(HostRigHudView, TheWarningShowsBlendedOverTheViewUntilHidden) {
  const Owned<TBitmap> before = Snapshot();
  IZqTexture* warning = Texture(Warning());
  Form().ShowImage(Place(warning, 0, 100, 0, 100, 0.5), Id(1));
  const Owned<TBitmap> shown = Snapshot();
  const TPixel edge = At(shown, 4, 4), middle = At(shown, 320, 240);
  EXPECT_GE(edge.r - edge.g, 60);
  EXPECT_GE(edge.r - edge.b, 60);
  EXPECT_GE(middle.r, 127);
  EXPECT_GE(middle.g, 127);
  EXPECT_GE(middle.b, 127);
  Form().HideImage(Id(1));
  Form().HideImage(Id(2));  // shows nothing: ignored
  const Owned<TBitmap> after = Snapshot();
  EXPECT_EQ(At(after, 4, 4), At(before, 4, 4));
  EXPECT_EQ(At(after, 320, 240), At(before, 320, 240));
  EXPECT_EQ(host->MainForm().GetImageCount(), 0);
}

TEST_F(HostRigHudView, TheHostKeepsItsOwnCopyOfThePicture) {
  IZqTexture* warning = Texture(Warning());
  Form().ShowImage(Place(warning, 0, 100, 0, 100, 0.5), Id(1));
  const Owned<TBitmap> shown = Snapshot();
  warning->SetImage(*Plain({0, 0, 255, 255}));  // changed, then freed, while shown
  Owned<TObject> gone(warning->GetSelf());
  gone.reset();
  const Owned<TBitmap> later = Snapshot();
  for (auto [x, y] : {std::pair{4, 4}, {320, 240}, {639, 479}}) EXPECT_EQ(At(later, x, y), At(shown, x, y));
}

TEST_F(HostRigHudView, EachIdShowsItsPictureInItsPlace) {
  IZqTexture* red = Texture(Plain({255, 0, 0, 255}));
  IZqTexture* blue = Texture(Plain({0, 0, 255, 255}));
  IZqTexture* green = Texture(Plain({0, 255, 0, 255}));
  Form().ShowImage(Place(red, 0, 50, 0, 100, 1), Id(1));
  Form().ShowImage(Place(blue, 50, 100, 50, 100, 1), Id(2));
  Owned<TBitmap> shot = Snapshot();
  EXPECT_EQ(At(shot, 100, 100), (TPixel{255, 0, 0}));
  EXPECT_EQ(At(shot, 500, 400), (TPixel{0, 0, 255}));
  const TPixel outside = At(shot, 500, 100);  // right half, top: neither picture
  EXPECT_NE(outside, (TPixel{255, 0, 0}));
  EXPECT_NE(outside, (TPixel{0, 0, 255}));
  // A second show under an id replaces its picture, in its place in the
  // order: the later blue one still lies over it where they meet.
  Form().ShowImage(Place(green, 0, 75, 0, 100, 1), Id(1));
  EXPECT_EQ(host->MainForm().GetImageCount(), 2);
  shot = Snapshot();
  EXPECT_EQ(At(shot, 100, 100), (TPixel{0, 255, 0}));
  EXPECT_EQ(At(shot, 400, 400), (TPixel{0, 0, 255}));
  EXPECT_EQ(At(shot, 400, 100), (TPixel{0, 255, 0}));
  // Without a picture the id's goes; a place that is no number is refused.
  Form().ShowImage(Place(nullptr, 0, 100, 0, 100, 1), Id(1));
  EXPECT_EQ(host->MainForm().GetImageCount(), 1);
  EXPECT_THROW(Form().ShowImage(Place(red, 0, NAN, 0, 100, 1), Id(3)), EZqError);
  EXPECT_THROW(Form().ShowImage(Place(red, 0, 100, 0, 100, INFINITY), Id(3)), EZqError);
  EXPECT_EQ(host->MainForm().GetImageCount(), 1);
}

}  // namespace
