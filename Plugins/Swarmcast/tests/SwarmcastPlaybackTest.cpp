// Playback in the stand-in host: the commands without a playlist, the play
// clock against the host's traffic, the host's own traffic switch and the
// no-traffic button, the followed element's path in the 3D view, camera
// moves, and queued textures applied as the view sets up its camera.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "SwarmcastMain.h"
#include "SwarmcastStandInWindows.h"
#include "SwarmcastTestSupport.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "World.h"
#include "WorldObjects.h"
#include "model/MicroSimMaterial.h"
#include "model/TrafficRecorder.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

// A car of type Car driving 5 m/s east on scene z 1.75 (northing -1.75) for
// 90 s; the state at 80 s hidden.
std::string CarFile() {
  std::string states;
  // Ten states, at 0, 10 and so on to 90 s, each at x = 5 * t, so 20 s puts the car at x = 100.
  // With the one at 80 s hidden, nine visible states remain, which the path test counts.
  for (int t = 0; t <= 90; t += 10)
    states += "<St T=\"" + std::to_string(t) + "\"" + (t == 80 ? " Invisible=\"True\"" : "") + "><P>" +
              std::to_string(5 * t) + " -1.75 0</P><D>90 0 0</D></St>";
  return NativeFile("<Simulation Name=\"Cars\"><Units AngularUnit=\"Degree\" LengthUnit=\"Meter\" TimeUnit=\"Second\"/>"
                    "<Frames><Frame Time=\"0\" Length=\"90\"><MovingElmt Name=\"car\" ID=\"1\" Type=\"Car\">" +
                    states + "</MovingElmt></Frame></Frames></Simulation>");
}

// Each test gets its own host with a new project and its own plug-in registered there. Tests that
// need something to play call PlayedSimulation() first; the others run with an empty playlist.
class SwarmcastPlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ReleaseTestHost(); }
  void SetUp() override {
    host = std::make_unique<TZqTestHost>();
    (*host)->NewProject("play");
    // The host comes first, because the plug-in is registered with it; TearDown goes the other way
    // round.
    plugin = Create<TZqSwarmcast>();
    (*host)->RegisterPluginObject(plugin.get());
  }
  void TearDown() override {
    // The recorder is reached through a global function and does not belong to the plug-in, so a
    // recording left by a test that failed midway would reach the next one. It is ended here
    // without saving.
    if (TheTrafficRecorder().recording()) TheTrafficRecorder().StopRecordingWithoutSaving();
    TheTrafficRecorder().DiscardRecording();
    (*host)->UnregisterPluginObject(plugin.get());
    // Released only after it is unregistered, as the host was given a plain pointer to it, and
    // before the host itself goes.
    plugin.reset();
    host.reset();
  }
  TZqHostWorld& World() { return *ZqMust((*host)->World()); }
  IZqApplicationServices& Services() { return host->Host(); }
  // The car file in the stand-in's playlist, shown with a Sedan 1.5 m high.
  SimulationClass& PlayedSimulation() {
    TZqHostThreeDeeModel* sedan = World().AddModel("Sedan");
    // The height of 1.5 matters later: the path is expected at half of it, 0.75 above the ground.
    sedan->SetBounds({-0.9, 0, -4.5}, {0.9, 1.5, 0});
    plugin->Profiles().push_back(Create<ProfileClass>());
    plugin->Profiles().back()->AddModel()->model = sedan;
    // The name matches Type="Car" in the file, which ties the loaded element to the profile
    // holding the Sedan.
    plugin->EntityTypes().push_back(Create<InstanceTypeClass>("Car"));
    plugin->EntityTypes().back()->SetProfile(plugin->Profiles().back().get());
    plugin->InitAnimation();
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot stand in a
    // function that returns a reference.
    EXPECT_TRUE(plugin->Simulations().LoadFromFile(WriteText(folder, "cars.xml", CarFile()), _Quorvel, 0));
    SimulationClass& simulation = *plugin->Simulations().p_List.back();
    // Comes after the load, because the elements that receive a profile exist only once the file
    // has been read.
    plugin->AssignProfiles();
    plugin->Windows().AddToPlayList(&simulation);
    return simulation;
  }
  ElementClass& Car(SimulationClass& aSimulation) { return *aSimulation.GetElements()->GetElement(0); }

  TZqTempFolder folder;
  std::unique_ptr<TZqTestHost> host;
  Owned<TZqSwarmcast> plugin;
};

}  // namespace

TEST_F(SwarmcastPlaybackTest, CommandsWithoutAnActivePlaylistDoNothingButStopEndsARecording) {
  TZqSwarmcast& p = *plugin;
  // Set by hand as a marker. A refresh with the no-traffic button up would turn the switch off, so
  // finding it still on shows that none took place.
  Services().SetSimulationSwitch(1, true);
  p.PlayMicroSimAnimation();
  EXPECT_FALSE(p.IsMicroSimAnimationPlaying());
  p.PauseMicroSimAnimation();
  EXPECT_FALSE(p.IsMicroSimAnimationPaused());
  EXPECT_TRUE(Services().GetSimulationSwitch(1)) << "no refresh without a playlist";

  TheTrafficRecorder().StartRecording();
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  // The answers are queued before the stop, in the order the dialogs appear: OK to the message,
  // then a file name for the recording.
  responder.ExpectMessage("The simulation recording needs to be closed.", mrOk).ExpectSaveFile(folder.File("r.xml"));
  p.StopMicroSimAnimation();
  responder.CheckAllAnswered();
  EXPECT_FALSE(TheTrafficRecorder().recording());
  EXPECT_TRUE(Services().GetSimulationSwitch(1));
}

TEST_F(SwarmcastPlaybackTest, TheClockStandsWhileHostTrafficIsPausedOrStoppedButTheModelsFollowIt) {
  SimulationClass& simulation = PlayedSimulation();
  TZqSwarmcast& p = *plugin;
  p.PlayMicroSimAnimation();
  ASSERT_TRUE(p.IsMicroSimAnimationPlaying());
  World().StopTraffic();
  ASSERT_FALSE(World().TrafficRunning());
  (*host)->Step(0.5);
  EXPECT_EQ(p.GetPlayTime(), 0) << "host traffic not running";
  // The play time is set by hand while the clock stands. The next step leaves it at 4 but still
  // moves the model: 4 s at 5 m/s gives x = 20.
  p.SetPlayTime(4);
  (*host)->Step(0.5);
  EXPECT_EQ(p.GetPlayTime(), 4);
  ASSERT_NE(Car(simulation).p_Model, nullptr);
  EXPECT_NEAR(Car(simulation).p_Model->GetPosition().x, 20, 1e-4) << "moved to the play time";

  World().StartTraffic();
  // Ten steps of 0.1 s take the clock from 4 to 5 s and the car to x = 25. The tolerance absorbs
  // the rounding of the repeated sums.
  for (int i = 0; i < 10; ++i) (*host)->Step(0.1);
  EXPECT_NEAR(p.GetPlayTime(), 5, 1e-9);
  EXPECT_NEAR(Car(simulation).p_Model->GetPosition().x, 25, 1e-4);

  // Pausing the host's traffic movement pauses playback (event 72).
  World().SetTrafficPaused(true);
  EXPECT_TRUE(p.IsMicroSimAnimationPaused());
  // Playing again lifts the plug-in's own pause, yet the clock still waits for the host, whose
  // traffic is paused.
  p.PlayMicroSimAnimation();
  (*host)->Step(0.5);
  EXPECT_NEAR(p.GetPlayTime(), 5, 1e-9) << "host traffic paused";
  World().SetTrafficPaused(false);
  (*host)->Step(0.5);
  EXPECT_NEAR(p.GetPlayTime(), 5.5, 1e-9);
}

TEST_F(SwarmcastPlaybackTest, StoppingRefreshesHostTrafficOnlyFromPlayingAndClearsTheSwitch) {
  PlayedSimulation();
  TZqSwarmcast& p = *plugin;
  TZqHostRoad* road = World().AddRoad("Main", {0, 0, 0}, std::numbers::pi / 2, {{200, 0}}, 1, 3.5);
  TZqHostCar* traffic = World().AddTrafficVehicle(World().AddModel("Van"), *road->Lane(1), 10, 0);
  const TPoint3D home = traffic->GetPosition();
  // Moved by hand away from its place on the lane. A refresh puts the vehicle back, so its x tells
  // whether one has run.
  traffic->SetPosition({150, 0, home.z});
  p.StopMicroSimAnimation();
  EXPECT_EQ(traffic->GetPosition().x, 150) << "stopped already: no refresh";

  TSwarmcastStandInWindows& w = p.Windows();
  p.PlayMicroSimAnimation();
  EXPECT_FALSE(Services().GetSimulationSwitch(1)) << "the button is up";
  w.SetNoTrafficButtonDown(true);
  EXPECT_FALSE(Services().GetSimulationSwitch(1)) << "until the next refresh";
  // Called for its side effect: it brings on the refresh that carries the button's state over to
  // the switch.
  p.SetLoop(false);
  EXPECT_TRUE(Services().GetSimulationSwitch(1));
  p.PauseMicroSimAnimation();
  EXPECT_TRUE(Services().GetSimulationSwitch(1)) << "paused is not stopped";
  // The button is still down here, so the switch is cleared by the stop and not by the button.
  p.StopMicroSimAnimation();
  EXPECT_FALSE(Services().GetSimulationSwitch(1));
  EXPECT_NEAR(traffic->GetPosition().x, home.x, 1e-9) << "refreshed";
  // Playing with the button down switches the host's traffic off at once.
  p.PlayMicroSimAnimation();
  EXPECT_TRUE(Services().GetSimulationSwitch(1));
}

TEST_F(SwarmcastPlaybackTest, ASelectedModelDrawsItsElementsPathOrangeTwoPixelsWideLiftedByHalfItsHeight) {
  SimulationClass& simulation = PlayedSimulation();
  TZqSwarmcast& p = *plugin;
  World().StartTraffic();
  p.PlayMicroSimAnimation();
  p.SetPlayTime(2);
  (*host)->Step(0.01);
  ElementClass& car = Car(simulation);
  ASSERT_NE(car.p_Model, nullptr);
  (*host)->MainForm().SetSelected(car.p_Model);
  TZqOpenGL& view = *(*host)->View3D().GetOpenGL();
  // Unlit, so that shading does not alter the colours read back below.
  view.SetLighting(false);
  // The camera looks across the road at x = 200, far from the car near x = 10. The path runs along
  // x and so crosses the picture sideways, and one pixel column cuts through its width.
  view.GetCamera()->GetEyePoint()->Set(200, 20, -30);
  view.GetCamera()->GetViewPoint()->Set(200, 0, 1.75);
  (*host)->View3D().Paint();
  EXPECT_EQ(p.FollowedElement(), &car);
  // The visible states placed in the world, the hidden one left out.
  ASSERT_EQ(p.ModelPath().size(), 9u);
  EXPECT_FLOAT_EQ(p.ModelPath()[1].x, 50);
  // Index 8 is the state at 90 s, 5 * 90 = 450; the hidden one at 80 s would have given 400.
  EXPECT_FLOAT_EQ(p.ModelPath()[8].x, 450);
  const TZqGLPixels pixels = (*host)->View3D().ReadPixels();
  auto orange = [&](int aX, int aY) {
    const uint8_t* c = pixels.At(aX, aY);
    return c[0] > 250 && c[1] > 120 && c[1] < 135 && c[2] < 5;
  };
  double wx = 0, wy = 0, depth = 0;
  // A point on the expected line: x = 200, half the model's height, and scene z 1.75 for northing
  // -1.75.
  ASSERT_TRUE(view.ProjectToWindow(200, 0.75, 1.75, wx, wy, depth));
  const int x = static_cast<int>(wx);
  int rows = 0, first = -1;
  for (int y = 0; y < pixels.Height; ++y)
    if (orange(x, y)) {
      ++rows;
      if (first < 0) first = y;
    }
  EXPECT_EQ(rows, 2);
  // With two rows hit, first + 1 is the border between them, the middle of the line, which is
  // compared with the projected height.
  EXPECT_LE(std::abs(first + 1 - wy), 1.5) << "at half the model's height";

  // A selected model whose element is hidden ends the following.
  (*host)->MainForm().SetSelected(nullptr);
  (*host)->View3D().Paint();
  EXPECT_EQ(p.FollowedElement(), nullptr);
  car.p_Model->SetVisible(false);
  (*host)->MainForm().SetSelected(car.p_Model);
  // Followed by hand although its model is hidden. The selected model still belongs to the
  // followed element, so painting keeps it without another look-up.
  p.SetFollowedElement(&car);
  (*host)->View3D().Paint();
  EXPECT_EQ(p.FollowedElement(), &car) << "still its model: not asked again";
  (*host)->MainForm().SetSelected(World().AddModelInstance(World().AddModel("Box", ZqModelKind::Scenery), {}));
  (*host)->View3D().Paint();
  (*host)->MainForm().SetSelected(car.p_Model);
  (*host)->View3D().Paint();
  // Selecting the box in between broke the match, so the car's model was looked up afresh and,
  // being hidden, gave no element.
  EXPECT_EQ(p.FollowedElement(), nullptr);
}

TEST_F(SwarmcastPlaybackTest, TheFollowedElementSetsTheCameraFromItsModel) {
  SimulationClass& simulation = PlayedSimulation();
  TZqSwarmcast& p = *plugin;
  p.PlayMicroSimAnimation();
  (*host)->Step(0.01);
  ElementClass& car = Car(simulation);
  p.SetFollowedElement(nullptr);
  p.SetFollowedElementDistance(7);
  // An element made directly in the simulation, with no model to take a distance or angles from.
  ElementClass& bare = *simulation.GetElements()->NewElement("FixedElmt");
  p.SetFollowedElement(&bare);
  EXPECT_EQ(p.FollowedElementDistance(), 7) << "no model: distance and angles kept";
  ASSERT_NE(car.p_Model, nullptr);
  p.SetFollowedElement(&car);
  EXPECT_EQ(p.FollowedElementDistance(), 31.5);
  // A quarter of pi, that is 45 degrees in radians.
  EXPECT_EQ(p.FollowedElementLatitude(), 0.7853981633974483);
  EXPECT_EQ(p.GetElementFromModel(car.p_Model), &car);
  p.StopMicroSimAnimation();
  EXPECT_EQ(p.FollowedElement(), nullptr);
  EXPECT_EQ(p.GetElementFromModel(car.p_Model), nullptr) << "only while playing";
}

TEST_F(SwarmcastPlaybackTest, ACameraMoveOverAPlanPointKeepsHeightAndDirection) {
  GLCameraClass& camera = *(*host)->View3D().GetOpenGL()->GetCamera();
  camera.GetEyePoint()->Set(10, 30, 50);
  camera.GetViewPoint()->Set(20, 0, 60);
  const double h = Services().GetHeightReference();
  plugin->ChangeCameraPosition(100, 200);
  // The view point starts at (10, -30, 10) from the eye and keeps that offset. Plan point (100,
  // 200) puts the eye at x = 100, z = h - 200, and the view point at x = 110, z = h - 190.
  EXPECT_FLOAT_EQ(camera.GetEyePoint()->GetIt(1), 100);
  EXPECT_FLOAT_EQ(camera.GetEyePoint()->GetIt(2), 30);
  EXPECT_FLOAT_EQ(camera.GetEyePoint()->GetIt(3), static_cast<float>(h - 200));
  EXPECT_FLOAT_EQ(camera.GetViewPoint()->GetIt(1), 110);
  EXPECT_FLOAT_EQ(camera.GetViewPoint()->GetIt(2), 0);
  EXPECT_FLOAT_EQ(camera.GetViewPoint()->GetIt(3), static_cast<float>(h - 190));
  // The form with six numbers sets eye and view point directly in scene coordinates: the third
  // number arrives as z = 3, without the height reference.
  plugin->ChangeCameraPosition(1, 2, 3, 4, 5, 6);
  EXPECT_FLOAT_EQ(camera.GetEyePoint()->GetIt(3), 3);
  EXPECT_FLOAT_EQ(camera.GetViewPoint()->GetIt(1), 4);
}

TEST_F(SwarmcastPlaybackTest, AQueuedPictureReachesItsTextureWhenTheViewSetsUpItsCamera) {
  SimulationClass& simulation = PlayedSimulation();
  // The history and the queue are static, shared by all materials, so both are emptied before this
  // test counts on them.
  MicroSimMaterialClass::ClearMaterialUpdateHistory();
  MicroSimMaterialClass::UpdateAllTextures();
  TBitmap picture;
  picture.SetSize(8, 4);
  picture.SaveToFile(folder.File("new wall.png"));
  TBitmap old;
  // Two pixels wide against eight in the new picture, so the texture's width tells which of them
  // it holds.
  old.SetSize(2, 2);
  TZqHostThreeDeeModel* house = World().AddModel("house", ZqModelKind::Scenery);
  TZqHostTexture* wall = house->AddTexture("Wall.bmp", old);
  TZqHostModelInstance* model = World().AddModelInstance(house, {});
  MicroSimMaterialClass material;
  material.p_Name = "Wall";
  material.p_FilePath = "new wall.png";
  material.p_parentSimulation = &simulation;
  // This only queues the picture; the texture changes when the view is painted.
  material.SetToModel(model);
  plugin->PlayMicroSimAnimation();
  (*host)->Step(0.1);
  EXPECT_EQ(wall->GetWidth(), 2) << "not in a step";
  (*host)->View3D().Paint();
  EXPECT_EQ(wall->GetWidth(), 8);

  // A missing picture is named once, and again after a stop.
  const size_t logStart = host->LogText().size();
  material.p_FilePath = "gone.png";
  // Counts from logStart on, so that messages logged earlier do not matter.
  auto named = [&] {
    size_t count = 0;
    for (size_t at = host->LogText().find("Could not find file : ", logStart); at != std::string::npos;
         at = host->LogText().find("Could not find file : ", at + 1))
      ++count;
    return count;
  };
  // Queued and painted twice, yet logged once, because the history remembers the missing file.
  for (int i = 0; i < 2; ++i) {
    material.SetToModel(model);
    (*host)->View3D().Paint();
  }
  EXPECT_EQ(named(), 1u);
  // Stopping forgets that history, so the same file is reported a second time.
  plugin->StopMicroSimAnimation();
  material.SetToModel(model);
  (*host)->View3D().Paint();
  EXPECT_EQ(named(), 2u);
  // Leaves no remembered file behind for later tests, as the history outlives this fixture.
  MicroSimMaterialClass::ClearMaterialUpdateHistory();
}
