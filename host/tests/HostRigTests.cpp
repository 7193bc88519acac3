// What a rig plug-in asks of the host: its light switches on the driven
// car, the 3D view's head lights within one paint, pictures over the 3D
// view, drives from a request, scenario pictures, the model editor's events,
// the service manager and the help viewer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "TestHelmdeck.h"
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

// Gives each test a fresh host with an open project. The groups below use it under other names or
// derive from it.
class TRigTest : public ::testing::Test {
 protected:
  void SetUp() override { host->NewProject("Rig"); }
  // A test may point this global at a helmdeck on its own stack, which is gone by now; it is
  // cleared before the host is destroyed and before the next test.
  void TearDown() override { theHelmdeck = nullptr; }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  IZqMainForm& Form() { return *host->GetMainForm(); }
  TZqTestHost host;
};

// ------------------------------------------------------------ lights

using HostRigLights = TRigTest;

// Each case starts with the left blinker and the high beam lit. Low alone must therefore switch
// both off as well as light the head lamps, and the brake lamp must come through unchanged.
TEST_F(HostRigLights, TheRigsSwitchesLightTheirLampsAndLeaveTheBrakeLight) {
  // One bit for each switch, so they combine: high with left is 4 + 16 = 20. The panel bit lights
  // no lamp of the car.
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
  // Runs the whole table twice, so that a lit brake lamp is shown to stay lit and a dark one to
  // stay dark.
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
  // The last case of the braking pass had no switch on, which left the brake lamp alone; the call
  // after the drive must not add to it.
  EXPECT_EQ(lamps.GetLightState(), ZqLight::Brake);
}

// A plug-in object that reads GL state while the scene is drawn.
class TSceneProbe : public TZqPluginClass, public IZqOpenGLPlugin {
 public:
  // Answers for the drawing interface this class adds and leaves every other request to the base
  // class.
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqOpenGLPlugin>(this, iid, out)) return S_OK;
    return TZqPluginClass::QueryInterface(iid, out);
  }
  // The array starts at -1, a value the test never sets, so a query that writes nothing shows up
  // in the comparison.
  void PaintScene(TZqOpenGL*, ViewType) override {
    GLfloat diffuse[4] = {-1, -1, -1, -1};
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    seen.push_back(diffuse[0]);
  }
  void PaintHUD(TZqOpenGL*, ViewType) override {}
  void SetupCamera(TZqOpenGL*, ViewType) override {}
  std::vector<float> seen;
};

// The lights are set through the host's light object but read back from GL itself. Were they
// passed on a paint late, the first reading would not be 0.25 and the second would not be 1.
TEST_F(HostRigLights, HeadLightsTheRigSetsShowInTheSamePaint) {
  TZqTestHelmdeck rig;
  float level = 0.25f;
  // Captures the level by reference, so the second paint picks up the new value without another
  // handler.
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
  // Unregistered while the probe still exists, since the host was given a plain pointer to it.
  host->UnregisterPluginObject(probe.get());
  EXPECT_EQ(probe->seen, (std::vector<float>{0.25f, 1.0f}));
}

// ------------------------------------------------------------ pictures over the 3D view

using HostRigHud = TRigTest;

// Builds distinct IDs for pictures. The number fills the last place of the final group, so it must
// be a single digit.
TGUID Id(int n) { return TGUID::Parse("{6A1F0C3E-2B7D-4E95-8C40-00000000000" + std::to_string(n) + "}"); }

// The seat-belt warning's look: red, with a white field from (20, 20).
Owned<TBitmap> Warning() {
  Owned<TBitmap> picture = Create<TBitmap>(512, 512);
  picture->Fill({255, 0, 0, 255});
  // The field ends at 491, which leaves 20 red pixels on the far sides too, as 0 to 19 do on the
  // near ones.
  for (int y = 20; y <= 512 - 21; ++y)
    for (int x = 20; x <= 512 - 21; ++x) picture->SetPixel(x, y, {255, 255, 255, 255});
  return picture;
}

Owned<TBitmap> Plain(TRGBA colour) {
  Owned<TBitmap> picture = Create<TBitmap>(8, 8);
  picture->Fill(colour);
  return picture;
}

// Leaves alpha out, so two snapshots are compared by colour alone.
struct TPixel {
  int r, g, b;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

class HostRigHudView : public HostRigHud {
 protected:
  // The 3D view as its snapshot shows it.
  Owned<TBitmap> Snapshot() {
    // Painted first so that the picture includes the latest changes. It then goes through a PNG
    // file, which each call overwrites, so a returned bitmap does not depend on later snapshots.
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
  // A texture of the project, which the test frees as a plug-in would.
  IZqTexture* Texture(const Owned<TBitmap>& picture) {
    // The object behind the interface is put into the list that owns it, and the caller gets only
    // the interface. That pointer is good until the list is cleared.
    IZqTexture* texture = ZqMust(host->GetProject()->CreateTexture(*picture));
    textures.emplace_back(texture->GetSelf());
    return texture;
  }
  // Declared in the derived class, so it is destroyed before the host in the base class, and the
  // textures go while their project is still there.
  std::vector<Owned<TObject>> textures;
  static HUDImageDetailType Place(IZqTexture* picture, double left, double right, double top, double bottom,
                                  double alpha) {
    // The edges are percentages of the view, so 0 to 50 across is its left half. An alpha of 1
    // covers what lies beneath.
    HUDImageDetailType place;
    place.Picture = picture;
    place.Left = left, place.Right = right, place.Top = top, place.Bottom = bottom, place.Alpha = alpha;
    return place;
  }
};

// The pixel at (4, 4) falls on the red border and the one at (320, 240) on the white field. The
// view's own colours are not assumed: after hiding, the pixels are compared with a snapshot taken
// before.
TEST_F(HostRigHudView, TheWarningShowsBlendedOverTheViewUntilHidden) {
  const Owned<TBitmap> before = Snapshot();
  IZqTexture* warning = Texture(Warning());
  Form().ShowImage(Place(warning, 0, 100, 0, 100, 0.5), Id(1));
  const Owned<TBitmap> shown = Snapshot();
  const TPixel edge = At(shown, 4, 4), middle = At(shown, 320, 240);
  // Red at half strength adds about 127 to the red channel alone, so a gap of 60 is left even if
  // the view beneath is somewhat less red than green or blue.
  EXPECT_GE(edge.r - edge.g, 60);
  EXPECT_GE(edge.r - edge.b, 60);
  // White at half strength gives 127 in each channel over black, and more over anything brighter.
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

// A plug-in may change or free its texture right after showing it, so the picture on the view must
// depend on neither.
TEST_F(HostRigHudView, TheHostKeepsItsOwnCopyOfThePicture) {
  IZqTexture* warning = Texture(Warning());
  Form().ShowImage(Place(warning, 0, 100, 0, 100, 0.5), Id(1));
  const Owned<TBitmap> shown = Snapshot();
  warning->SetImage(*Plain({0, 0, 255, 255}));  // changed, then freed, while shown
  textures.clear();
  const Owned<TBitmap> later = Snapshot();
  // The border, the field and the far corner are checked, so a copy that is only partly right is
  // noticed.
  for (auto [x, y] : {std::pair{4, 4}, {320, 240}, {639, 479}}) EXPECT_EQ(At(later, x, y), At(shown, x, y));
}

// Pictures are kept by ID in the order they were first shown, and that order decides which lies on
// top.
TEST_F(HostRigHudView, EachIdShowsItsPictureInItsPlace) {
  IZqTexture* red = Texture(Plain({255, 0, 0, 255}));
  IZqTexture* blue = Texture(Plain({0, 0, 255, 255}));
  IZqTexture* green = Texture(Plain({0, 255, 0, 255}));
  Form().ShowImage(Place(red, 0, 50, 0, 100, 1), Id(1));
  Form().ShowImage(Place(blue, 50, 100, 50, 100, 1), Id(2));
  Owned<TBitmap> shot = Snapshot();
  EXPECT_EQ(At(shot, 100, 100), (TPixel{255, 0, 0}));
  EXPECT_EQ(At(shot, 500, 400), (TPixel{0, 0, 255}));
  // This pixel belongs to the view itself, so it is only required to differ from both pictures.
  const TPixel outside = At(shot, 500, 100);  // right half, top: neither picture
  EXPECT_NE(outside, (TPixel{255, 0, 0}));
  EXPECT_NE(outside, (TPixel{0, 0, 255}));
  // A second show under an id replaces its picture, in its place in the
  // order: the later blue one still lies over it where they meet.
  Form().ShowImage(Place(green, 0, 75, 0, 100, 1), Id(1));
  EXPECT_EQ(host->MainForm().GetImageCount(), 2);
  shot = Snapshot();
  EXPECT_EQ(At(shot, 100, 100), (TPixel{0, 255, 0}));
  // Green now reaches 75 percent across, to x = 480 of 640, and blue starts at x = 320 and y =
  // 240. The point (400, 400) lies in both, and (400, 100) in green alone.
  EXPECT_EQ(At(shot, 400, 400), (TPixel{0, 0, 255}));
  EXPECT_EQ(At(shot, 400, 100), (TPixel{0, 255, 0}));
  // Without a picture the id's goes; a place that is no number is refused.
  Form().ShowImage(Place(nullptr, 0, 100, 0, 100, 1), Id(1));
  EXPECT_EQ(host->MainForm().GetImageCount(), 1);
  // The refused calls use a new ID, and the count afterwards shows that they added nothing.
  EXPECT_THROW(Form().ShowImage(Place(red, 0, NAN, 0, 100, 1), Id(3)), EZqError);
  EXPECT_THROW(Form().ShowImage(Place(red, 0, 100, 0, 100, INFINITY), Id(3)), EZqError);
  EXPECT_EQ(host->MainForm().GetImageCount(), 1);
}

// ------------------------------------------------------------ drives from a request

class HostRigDrive : public TRigTest {
 protected:
  // The base class opens the project first, as the model and the roads need its world.
  void SetUp() override {
    TRigTest::SetUp();
    red = World().AddModel("Red");
    // Both roads are 100 m long and straight with two lanes of 3.5 m. This one has two directions;
    // the other has one and lies 20 m to the side, so the x of a car tells which road it is on.
    two = World().AddRoad("Two", {}, 0, {{100, 0}}, 2, 3.5, 2);
    one = World().AddRoad("One", {20, 0, 0}, 0, {{100, 0}}, 2, 3.5, 1);
  }
  // Initialize sets the whole request up before the fields of interest are filled in. The distance
  // is fixed at 2 m, which makes a start from the near end z = 2 and from the far end z = 98.
  DriverDataType Request(TZqHostRoad* road, int lane, bool forwards) {
    DriverDataType request;
    request.Initialize();
    request.Road = road->GetSelf();
    request.Lane = lane;
    request.Distance = 2;
    request.DriveForwards = forwards ? 1 : 0;
    request.CarModel = red;
    return request;
  }
  // Where the driven car stands and which way it faces (+1 along the
  // roads, which run along +z; -1 against them).
  struct TStand {
    double x, z, facing;
  };
  TStand Driven() {
    TZqHostCar* car = ZqMust(World().DrivenCar());
    const TPoint3D p = car->GetPosition();
    // The cosine is 1 facing along +z and -1 facing back, and it gives the same result for half a
    // turn to either side, so the angle needs no normalising.
    return {p.x, p.z, std::cos(car->GetYaw())};
  }
  TZqHostThreeDeeModel* red = nullptr;
  TZqHostRoad* two = nullptr;
  TZqHostRoad* one = nullptr;
};

// The place across the road is half a lane from its middle, 3.5 / 2 = 1.75, and the place along it
// is 2 m from the end where the lane starts. A one-way road driven backwards is entered 2 m before
// its end, 100 - 2 = 98.
TEST_F(HostRigDrive, ARequestPlacesTheCarByDirectionAndLane) {
  const struct {
    const char* what;
    bool twoWays;
    int lane;
    bool forwards;
    double x, z, facing;
  } cases[] = {
      // Lane 1 lies right of +z, at -x; lane 2 at +x, from the end on a
      // road of two directions.
      {"two directions, forwards", true, 1, true, -1.75, 2, 1},
      {"two directions, backwards: lane 2 from the end", true, 1, false, 1.75, 98, -1},
      {"two directions, backwards from lane 2: lane 1, which runs from the start", true, 2, false, -1.75, 2, 1},
      {"one way, forwards", false, 1, true, 20 - 1.75, 2, 1},
      {"one way, backwards: before its end, facing back", false, 1, false, 20 - 1.75, 98, -1},
      {"one way, backwards on lane 2", false, 2, false, 20 + 1.75, 98, -1},
  };
  for (const auto& c : cases) {
    Form().SetViewMode(Request(c.twoWays ? two : one, c.lane, c.forwards), ZQ_VIEW_MODE_DRIVE, false);
    const TStand stand = Driven();
    EXPECT_NEAR(stand.x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(stand.z, c.z, 1e-9) << c.what;
    EXPECT_NEAR(stand.facing, c.facing, 1e-9) << c.what;
    // Ends the drive before the next case, so every request starts from the same state.
    Form().StopDrive();
  }
  // The roads have two lanes, so lane 3 is refused, and the refusal must not leave a drive
  // running.
  EXPECT_THROW(Form().SetViewMode(Request(two, 3, false), ZQ_VIEW_MODE_DRIVE, false), EZqError);
  EXPECT_FALSE(Form().IsDriving());
}

// Uses the tour's trace as the witness, since its log keeps the order in which the events were
// raised.
TEST_F(HostRigDrive, TheTraceShowsTheRequestBeforeTheDriveStarts) {
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("trace on");
  Form().SetViewMode(Request(two, 1, false), ZQ_VIEW_MODE_DRIVE, false);
  tour.Execute("trace off");
  std::vector<std::string> events;
  std::istringstream log(host.LogText());
  // Other events may be traced in between; just the request and the start are kept, in their order
  // in the log.
  for (std::string line; std::getline(log, line);)
    if (line.starts_with("event 59 ") || line.starts_with("event 55 ")) events.push_back(line);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "event 59 SetDriverData(road \"Two\", lane 1, at 2 m, backwards, model \"Red\")",
                        "event 55 StartDriving(car \"Red 1\")"}));
}

// The path contains a tab, which the file also uses between fields, so it has to be escaped and
// restored.
TEST_F(HostRigDrive, AScenarioPictureSurvivesSaveAndReopen) {
  World().AddScenario("Rush hour")->SetPicture("pictures/rush\thour.png");
  World().AddScenario("Quiet");
  const std::string file = host.Folder().File("rig.tvp");
  host->SaveProject(file);
  host->OpenProject(file);
  IZqProjectForRoad& project = *ZqMust(host->GetProject());
  // Scenarios are counted from 1 through this interface, so 1 and 2 are the two added above.
  ASSERT_EQ(project.GetScenarioCount(), 2);
  EXPECT_EQ(ZqMust(project.GetScenario(1))->GetPicture(), "pictures/rush\thour.png");
  EXPECT_EQ(ZqMust(project.GetScenario(2))->GetPicture(), "");
  // A picture of a scenario the file does not hold is refused with its line.
  std::string text = ZqReadFileBytes(file);
  const size_t at = text.find("scenariopicture\t{");
  ASSERT_NE(at, std::string::npos);
  // The text found is 17 characters long and ends with the opening brace, so this is the second
  // digit of the ID. Swapping it for a different digit keeps the ID well formed but makes it name
  // no scenario.
  text[at + 18] = text[at + 18] == '0' ? '1' : '0';
  const std::string bad = host.Folder().File("bad.tvp");
  std::ofstream(bad, std::ios::binary) << text;
  try {
    // Reaching the next statement means the file was accepted, which is reported as a failure of
    // its own; otherwise the message must tell what was wrong.
    host->OpenProject(bad);
    ADD_FAILURE() << "opened";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown scenario"), std::string::npos) << e.what();
  }
}

// ------------------------------------------------------------ windows of the platform

using HostRigWindows = TRigTest;

// Calls the hooked handlers by hand, with a model and without one, so a handler must cope with a
// null studio.
TEST_F(HostRigWindows, TheModelEditorsEventsGiveTheFormAndTheModel) {
  Owned<TForm> editor = Create<TForm>(nullptr);
  editor->SetName("FormThreeDeeModelEditor");
  TZqHostThreeDeeModel* model = World().AddModel("Red");
  std::vector<std::string> heard;
  // The fixture serves as the key of the hooks, and UnhookEvents removes them all by it. That must
  // happen before the test returns, because the handlers write to its local list.
  HookEvent<ZqEvent::ImportModelFormShow>(&host.Host(), this, [&](TCustomForm* form, IZqThreeDeeStudio* studio) {
    heard.push_back("show " + form->GetName() + " " + (studio ? studio->GetName() : "none"));
  });
  HookEvent<ZqEvent::ImportModelFormClose>(&host.Host(), this,
                                           [&](TCustomForm* form) { heard.push_back("close " + form->GetName()); });
  // Brings the model to its interface type, so that it and the null pointer can stand in one list.
  IZqThreeDeeStudio& red = *model;
  for (IZqThreeDeeStudio* studio : {&red, static_cast<IZqThreeDeeStudio*>(nullptr)}) {
    // The handler is stored without its type. The cast names the exact method type of the event
    // and throws if something else was stored.
    for (const TZqEventHandler& h : host->GetEventHandlers(ZqEvent::ImportModelFormShow))
      std::any_cast<const ZqEventTraits<ZqEvent::ImportModelFormShow>::Method&>(h.method)(editor.get(), studio);
    for (const TZqEventHandler& h : host->GetEventHandlers(ZqEvent::ImportModelFormClose))
      std::any_cast<const ZqEventTraits<ZqEvent::ImportModelFormClose>::Method&>(h.method)(editor.get());
  }
  UnhookEvents(&host.Host(), this);
  EXPECT_EQ(heard, (std::vector<std::string>{"show FormThreeDeeModelEditor Red", "close FormThreeDeeModelEditor",
                                             "show FormThreeDeeModelEditor none", "close FormThreeDeeModelEditor"}));
}

// Follows one editor through its life and records every event under a number, so the list shows
// both which events came and in what order.
TEST_F(HostRigWindows, TheModelEditorRaisesItsEventsWhileOpen) {
  TZqHostThreeDeeModel* red = World().AddModel("Red");
  TZqHostThreeDeeModel* blue = World().AddModel("Blue");
  std::vector<std::string> heard;
  auto name = [](IZqThreeDeeStudio* m) { return m ? m->GetName() : std::string("none"); };
  TTerravoxHost& h = host.Host();
  HookEvent<ZqEvent::ImportModelFormShow>(&h, this, [&](TCustomForm* form, IZqThreeDeeStudio* model) {
    // Asks the form for its model as well, to show that the model is already set when the show
    // event arrives.
    auto* editor = dynamic_cast<IFormImportModel*>(form);
    heard.push_back("8 " + form->GetName() + " " + name(model) + " " + name(editor ? editor->GetModel() : nullptr));
  });
  HookEvent<ZqEvent::ImportModelFormClose>(&h, this, [&](TCustomForm*) { heard.push_back("9"); });
  HookEvent<ZqEvent::ImportModelPageChange>(&h, this, [&](TPageControl* pages, TTabSheet* tab) {
    heard.push_back("11 " + pages->GetName() + " " + tab->GetName());
  });
  HookEvent<ZqEvent::ImportModelTypeChange>(&h, this, [&](int kind) { heard.push_back("13 " + std::to_string(kind)); });
  HookEvent<ZqEvent::ImportModelChanged>(&h, this, [&](IZqThreeDeeStudio* m) { heard.push_back("14 " + name(m)); });
  HookEvent<ZqEvent::ImportModelTestEnabled>(&h, this, [&](bool on) { heard.push_back(on ? "15 on" : "15 off"); });
  TZqHostModelEditor* editor = h.OpenModelEditor(red);
  // Opening it again on the same model returns the open editor and raises no second show event.
  EXPECT_EQ(h.OpenModelEditor(red), editor);
  // Adds a page as a plug-in might and turns to it, to show that the page event also covers pages
  // the host did not create.
  TTabSheet* extra = CreateComponent<TTabSheet>(editor->PageControl);
  extra->SetName("TabSheetExtra");
  extra->SetPageControl(editor->PageControl);
  editor->PageControl->SwitchPage(extra);
  // The kind is written to the model itself and announced by the event.
  h.SetModelEditorKind(ZqModelKind::Truck);
  EXPECT_EQ(red->GetKind(), ZqModelKind::Truck);
  h.SetModelEditorTestMode(true);
  EXPECT_TRUE(editor->GetTestMode());
  h.SetModelEditorTestMode(false);
  // Changing the model inside the open editor raises the changed event, with neither a close nor a
  // show.
  h.SetModelEditorModel(blue);
  IZqThreeDeeStudio& blueStudio = *blue;
  EXPECT_EQ(editor->GetModel(), &blueStudio);
  // Opening it on another model closes it first; closing the project closes it.
  h.OpenModelEditor(red);
  // Closing the project has to take the editor with it, because the editor refers to a model of
  // that project.
  host->CloseProject();
  EXPECT_EQ(h.ModelEditor(), nullptr);
  UnhookEvents(&h, this);
  EXPECT_EQ(heard, (std::vector<std::string>{"8 FormThreeDeeModelEditor Red Red", "11 PageControl TabSheetExtra",
                                             "13 4", "15 on", "15 off", "14 Blue", "9",
                                             "8 FormThreeDeeModelEditor Red Red", "9"}));
  // With no editor open there is nothing to set the kind of, and the call throws.
  EXPECT_THROW(h.SetModelEditorKind(ZqModelKind::Car), EZqError);
}

// The helper gives back the refusal's text, or "accepted" when the command ran, so one comparison
// serves both outcomes.
TEST_F(HostRigWindows, TheTourOpensTheModelEditorOnAModelUntilClosed) {
  TZqTour tour(host.Host(), host.Folder().Path().string());
  World().AddModel("Red car");
  World().AddQuakeIII("Walker");
  EXPECT_EQ(ZqTourRefusal(tour, "model close"), "the model editor is not open");
  EXPECT_NE(ZqTourRefusal(tour, "model edit").find("model edit takes a model name"), std::string::npos);
  // The character exists in the world but is not a 3D model, so its name is not found here.
  EXPECT_EQ(ZqTourRefusal(tour, "model edit Walker"), "no 3D model named \"Walker\"");
  // Everything after the command is taken as the name, so a name with a space needs no quotes.
  EXPECT_EQ(ZqTourRefusal(tour, "model edit Red car"), "accepted");
  TZqHostModelEditor& editor = *ZqMust(host->ModelEditor());
  EXPECT_EQ(ZqMust(editor.GetModel())->GetName(), "Red car");
  EXPECT_TRUE(editor.GetVisible());
  EXPECT_EQ(ZqTourRefusal(tour, "model close"), "accepted");
  EXPECT_EQ(host->ModelEditor(), nullptr);
}

// The names a rig looks for among the machine's services.
const char* const kWatched[] = {"RndPlusMouse", "iNexioTouchDriverService", "kcanl", "kcanv", "cusbp", "FTDIBUS",
                                "FTSER2K"};

class HostRigWindowsServices : public TRigTest {
 protected:
  // The service table is shared by the whole process, so it is emptied to keep it from reaching
  // later tests.
  void TearDown() override {
    ZqSetServices({});
    TRigTest::TearDown();
  }
  // Owns copies of the texts, because the records point into a buffer that the next batch
  // overwrites.
  struct TListed {
    std::string name, display;
    DWORD state;
    friend bool operator==(const TListed&, const TListed&) = default;
  };
  // One pass as a rig makes it, going on while the manager has more.
  std::vector<TListed> Enumerate(DWORD state, DWORD bufferSize, int* batches = nullptr) {
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    EXPECT_NE(manager, nullptr);
    // Made of 64-bit elements so that the records are aligned, with the size in bytes rounded up:
    // 40 bytes take 5 elements.
    std::vector<uint64_t> buffer((bufferSize + 7) / 8);
    auto* records = reinterpret_cast<ENUM_SERVICE_STATUS*>(buffer.data());
    const char* begin = reinterpret_cast<const char*>(buffer.data());
    std::vector<TListed> listed;
    // Zero starts at the beginning. The manager moves it on with each batch, so it has to live
    // outside the loop.
    DWORD resume = 0;
    for (int pass = 1;; ++pass) {
      DWORD needed = 0, returned = 0;
      const BOOL done =
          EnumServicesStatus(manager, SERVICE_DRIVER | SERVICE_WIN32 | SERVICE_INTERACTIVE_PROCESS, state, records,
                             bufferSize, &needed, &returned, &resume);
      for (DWORD i = 0; i < returned; ++i) {
        const ENUM_SERVICE_STATUS& r = records[i];
        // Every text lies in the buffer, behind the records.
        for (const char* text : {r.lpServiceName, r.lpDisplayName}) {
          // The first text may start only after the last record returned, or it would overwrite a
          // record.
          EXPECT_GE(text, begin + returned * sizeof(ENUM_SERVICE_STATUS));
          EXPECT_LT(text, begin + bufferSize);
        }
        listed.push_back({r.lpServiceName, r.lpDisplayName, r.ServiceStatus.dwCurrentState});
      }
      // The last batch sets the resume value back to 0, so the same variable could start a new
      // pass.
      if (done) {
        EXPECT_EQ(resume, 0u);
        if (batches) *batches = pass;
        break;
      }
      // Read before any other call to the platform, which could replace the error.
      EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
      EXPECT_GT(needed, 0u);
      EXPECT_GT(returned, 0u) << "no progress";
      // Without this a manager that returns nothing and still reports more data would keep the
      // loop running for ever.
      if (returned == 0) break;
    }
    EXPECT_EQ(CloseServiceHandle(manager), 1);
    return listed;
  }
};

// The table is too big for one call with the smaller buffer, so the batches must join without a
// gap or a repeat, in the table's order. The large buffer then has to take it in one batch.
TEST_F(HostRigWindowsServices, FourThousandServicesComeWholeInBatchesByState) {
  std::vector<TZqServiceEntry> table;
  std::vector<TListed> all, running, stopped;
  for (int i = 0; i < 4000 - 7; ++i) {
    std::string name = "Service" + std::to_string(i);
    // Pads every name to 60 characters. With the display name equal to it, each record carries 2 *
    // 61 = 122 bytes of text, about 488,000 for 4000 services, well over the 196,656 of the
    // buffer.
    name.resize(60, 'x');
    // Every third service runs, and the types alternate between drivers and ordinary services,
    // both of which the query asks for.
    table.push_back({name, i % 3 == 0, "", i % 2 ? SERVICE_WIN32_OWN_PROCESS : SERVICE_KERNEL_DRIVER});
  }
  for (int i = 0; i < 7; ++i) table.push_back({kWatched[i], i % 2 == 0, std::string("Driver ") + kWatched[i]});
  for (const TZqServiceEntry& s : table) {
    // An empty display name is listed as the service's own name, so the expected entry is built
    // the same way.
    const TListed l{s.name, s.displayName.empty() ? s.name : s.displayName,
                    s.running ? SERVICE_RUNNING : SERVICE_STOPPED};
    all.push_back(l);
    (s.running ? running : stopped).push_back(l);
  }
  ZqSetServices(table);
  int batches = 0;
  EXPECT_EQ(Enumerate(SERVICE_STATE_ALL, 196656, &batches), all);
  EXPECT_GT(batches, 1);
  EXPECT_EQ(Enumerate(SERVICE_ACTIVE, 196656), running);
  EXPECT_EQ(Enumerate(SERVICE_INACTIVE, 196656), stopped);
  EXPECT_EQ(Enumerate(SERVICE_STATE_ALL, 1 << 22, &batches), all);
  EXPECT_EQ(batches, 1);
  // Each pass closes its handle, so none may be left open.
  EXPECT_EQ(ZqOpenServiceHandles(), 0);
}

// The third command changes the first service in place: it stays ahead of the other in the list
// and is now stopped. The refused command must add no entry.
TEST_F(HostRigWindowsServices, TheTourFillsTheTable) {
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("service kcanl running");
  tour.Execute("service cusbp stopped");
  tour.Execute("service kcanl stopped");
  EXPECT_EQ(ZqTourRefusal(tour, "service FTDIBUS paused"),
            "bad service state \"paused\" (usage: service NAME running|stopped)");
  EXPECT_EQ(Enumerate(SERVICE_STATE_ALL, 512),
            (std::vector<TListed>{{"kcanl", "kcanl", SERVICE_STOPPED}, {"cusbp", "cusbp", SERVICE_STOPPED}}));
}

// Goes from opening to listing, and checks the error code after each refusal, since callers tell
// the cases apart by it.
TEST_F(HostRigWindowsServices, TheManagerRefusesWhatItDoesNotGrant) {
  ZqSetService({"kcanl", true, ""});
  ZqSetService({"kcanl", false, ""});  // changed, not added
  ASSERT_EQ(ZqGetServices().size(), 1u);
  const struct {
    const char* machine;
    const char* database;
    DWORD access;
    DWORD error;
  } refusals[] = {
      {nullptr, nullptr, SC_MANAGER_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_CREATE_SERVICE, ERROR_ACCESS_DENIED},
      {"\\\\cabin", nullptr, SC_MANAGER_ENUMERATE_SERVICE, RPC_S_SERVER_UNAVAILABLE},
      {nullptr, "ServicesFailed", SC_MANAGER_ENUMERATE_SERVICE, ERROR_DATABASE_DOES_NOT_EXIST},
  };
  // In the second row one right that is not granted refuses the whole request, although the other
  // would be granted alone.
  for (const auto& r : refusals) {
    // Cleared first, so that an error left by the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(OpenSCManager(r.machine, r.database, r.access), nullptr);
    EXPECT_EQ(GetLastError(), r.error);
  }
  DWORD needed = 0, returned = 0, resume = 0;
  std::vector<uint64_t> buffer(64);
  auto* records = reinterpret_cast<ENUM_SERVICE_STATUS*>(buffer.data());
  // Shares the counters and the resume value between calls, so each call goes on from where the
  // last one stopped unless the value is reset.
  auto enumerate = [&](SC_HANDLE manager, DWORD state, DWORD size) {
    return EnumServicesStatus(manager, SERVICE_DRIVER, state, records, size, &needed, &returned, &resume);
  };
  // The right to connect opens a handle, but listing needs a right of its own.
  SC_HANDLE connected = OpenSCManager(nullptr, "ServicesActive", SC_MANAGER_CONNECT);
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(enumerate(connected, SERVICE_STATE_ALL, 512), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CloseServiceHandle(connected), 1);
  // A closed handle is recognised as such, both when closed a second time and when used for a
  // listing.
  EXPECT_EQ(CloseServiceHandle(connected), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(enumerate(connected, SERVICE_STATE_ALL, 512), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The general read right includes listing, as the later calls with this handle show.
  SC_HANDLE reader = OpenSCManager(nullptr, nullptr, GENERIC_READ);
  ASSERT_NE(reader, nullptr);
  // The states are 1 for active, 2 for inactive and 3 for both, so 4 is none of them.
  EXPECT_EQ(enumerate(reader, 4, 512), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Too small for one record: nothing packed, the size it needs told.
  EXPECT_EQ(enumerate(reader, SERVICE_STATE_ALL, 40), 0);
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(returned, 0u);
  // The name also serves as display name, so it is counted twice, at 6 bytes each with its closing
  // zero.
  EXPECT_EQ(needed, sizeof(ENUM_SERVICE_STATUS) + 2 * sizeof("kcanl"));
  // Starts over from the first service after the failed calls.
  resume = 0;
  EXPECT_EQ(enumerate(reader, SERVICE_INACTIVE, 512), 1);
  ASSERT_EQ(returned, 1u);
  EXPECT_STREQ(records[0].lpServiceName, "kcanl");
  EXPECT_EQ(records[0].ServiceStatus.dwCurrentState, SERVICE_STOPPED);
  // No match is still a success: the call returns 1 with a count of 0.
  EXPECT_EQ(enumerate(reader, SERVICE_ACTIVE, 512), 1);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(CloseServiceHandle(reader), 1);
  EXPECT_EQ(ZqOpenServiceHandles(), 0);
}

class HostRigWindowsHelp : public TRigTest {
 protected:
  void TearDown() override {
    // The setting lives in an environment shared between tests, so a path written by one is
    // removed here.
    globalEnvironment->DeleteValue("Terravox", "", "HelpFile");
    TRigTest::TearDown();
  }
};

// Without a setting the file is looked for in the settings folder, and a written path takes its
// place at the next question.
TEST_F(HostRigWindowsHelp, HelpByContextOpensTheHostsHelpFile) {
  EXPECT_EQ(HtmlHelpFile(), (std::filesystem::path(ZqGetSettingsFolder()) / "Terravox.chm").string());
  EXPECT_NE(HtmlHelp(nullptr, HtmlHelpFile(), HH_HELP_CONTEXT, 10144), nullptr);
  globalEnvironment->WriteStringTo("Terravox", "", "HelpFile", "/opt/rig/Rig Manual.chm");
  EXPECT_EQ(HtmlHelpFile(), "/opt/rig/Rig Manual.chm");
  HtmlHelp(nullptr, HtmlHelpFile(), HH_HELP_CONTEXT, 10144);
  EXPECT_EQ(HtmlHelp(nullptr, "", HH_HELP_CONTEXT, 1), nullptr);  // no file, no help
  const std::string log = host.LogText();
  EXPECT_NE(log.find("help: file Terravox.chm, command 15, context 10144\n"), std::string::npos) << log;
  EXPECT_NE(log.find("help: file Rig Manual.chm, command 15, context 10144\n"), std::string::npos) << log;
  // The line end matters here: "context 1" alone would also match the two entries for context
  // 10144.
  EXPECT_EQ(log.find("context 1\n"), std::string::npos);
}

}  // namespace
