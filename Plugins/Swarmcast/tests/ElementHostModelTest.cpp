// Elements driving their host models: the per-frame move callback (pose,
// hiding when stopped, character animations, the camera), instances the
// host deletes, models loaded from the simulation's folder, checks against
// changed profiles, and what a saved project keeps of playback.
#include <gtest/gtest.h>

#include <numbers>

#include "SwarmcastTestSupport.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "model/MicroSimPaths.h"
#include "model/MicroSimSimulation.h"

namespace {

// Gives a test its own simulation and helpers that build an element, tie it to a profile and reach
// the test host's instance behind it. MicroSimPlayer() outlives the fixture, so it is reset before
// and after: a status left at Playing would change what the next test's move callbacks do.
class ElementModelHost : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHost()->Project()->Terrain().SetGrid(2, 10, 40, 40);  // H 400
    MicroSimPlayer() = MicroSimPlayerState{};
  }
  void TearDown() override { MicroSimPlayer() = MicroSimPlayerState{}; }
  // An element standing at (10, 0, 50) from 0 s to 10 s, evaluated at 5 s.
  template <class E = MovingElementClass>
  E& NewElement(const std::string& aAnimation = "", const char* aClass = "MovingElementClass") {
    // The cast to a reference throws std::bad_cast when E and aClass do not fit together, so both
    // have to be changed together.
    auto& element = dynamic_cast<E&>(*simulation.GetElements()->NewElement(aClass));
    element.p_States.AddState(0, "", aAnimation, {10, 0, 50, 1}, {}, true);
    element.p_States.AddState(10, "", aAnimation, {10, 0, 50, 1}, {}, true);
    element.UpdatePositionForDrawing(5, {}, false, true);
    return element;
  }
  // An element of a profile holding the one model.
  template <class E = MovingElementClass>
  E& ElementOf(IZqDBObject* aModel, const std::string& aAnimation = "", const char* aClass = "MovingElementClass") {
    auto profile = Create<ProfileClass>();
    profile->AddModel()->model = aModel;
    E& element = NewElement<E>(aAnimation, aClass);
    // The element's type gets a plain pointer, so the address is taken before ownership moves into
    // profiles, which keeps the profile alive for the test.
    element.p_InstanceType->SetProfile(profile.get());
    profiles.push_back(std::move(profile));
    return element;
  }
  static TZqHostModelInstance& Host(IZqModelInstance* aInstance) {
    return dynamic_cast<TZqHostModelInstance&>(*ZqMust(aInstance));
  }
  // Members are destroyed in reverse order, so the simulation and its elements go first, while the
  // profiles they point to still exist. Swapping the two declarations would turn that round.
  std::vector<Owned<ProfileClass>> profiles;
  SimulationClass simulation;
};

}  // namespace

TEST_F(ElementModelHost, TheMoveCallbackPosesTheInstanceAndHidesItOnceStopped) {
  TZqHostThreeDeeModel* model = TestWorld().AddModel("callback car");
  MovingElementClass& car = ElementOf(model);
  // The x, y and z of this direction come back from the instance as yaw, pitch and roll. It is set
  // after ElementOf, which has already evaluated the element.
  car.p_DrawingDirection = {1.5f, 0.1f, -0.05f, 0};
  ASSERT_EQ(car.PickNewInstance(), 1);
  TZqHostModelInstance& instance = Host(car.GetModel());
  ASSERT_TRUE(instance.HasMoveCallback());
  IZqMainForm& form = *theApplicationServices->GetMainForm();
  form.SetFollowInstance(&instance);

  MicroSimPlayer().status = MicroSimPlayerState::Playing;
  instance.CallMove(0.02);
  const TPoint3D at = instance.GetPosition();
  EXPECT_NEAR(at.x, 10, 1e-6);
  // The host's z runs the other way from the height reference: 400 - 50 = 350.
  EXPECT_NEAR(at.z, 350, 1e-6);
  EXPECT_NEAR(instance.GetYawAngle(), 1.5, 1e-6);
  EXPECT_NEAR(dynamic_cast<TZqHostMovingObject&>(instance).GetPitchAngle(), 0.1, 1e-6);
  EXPECT_NEAR(dynamic_cast<TZqHostMovingObject&>(instance).GetRollAngle(), -0.05, 1e-6);
  EXPECT_TRUE(instance.GetMoving());
  EXPECT_TRUE(instance.GetVisible());
  EXPECT_TRUE(form.GetFollowing());

  // Stopped: hidden at the next frame, and the camera lets it go.
  MicroSimPlayer().status = MicroSimPlayerState::Stopped;
  instance.CallMove(0.02);
  EXPECT_FALSE(instance.GetVisible());
  EXPECT_TRUE(car.GetHidden());
  EXPECT_FALSE(form.GetFollowing());
  form.SetFollowInstance(nullptr);

  // An invalid state leaves the pose alone.
  car.UpdatePositionForDrawing(20, {}, false, true);
  car.p_Position3D = {99, 0, 99, 1};
  instance.CallMove(0.02);
  EXPECT_NEAR(instance.GetPosition().x, 10, 1e-6);
}

// Two names split by a comma set legs and torso apart, 14 and 7 here, while MD3_BOTH_DEAD1 sets
// both to 1. Walk changes nothing on an MD3 character, so like an empty text it leaves the
// starting pair 22 and 11.
TEST_F(ElementModelHost, CharactersTakeTheStatesAnimations) {
  TZqHostQuakeIII* md3 = TestWorld().AddQuakeIII("walker");
  struct Case {
    const char* animation;
    int leg, torso;  // after the first frame; the character starts at 22, 11
  } cases[] = {{"MD3_LEGS_WALK,MD3_TORSO_ATTACK", 14, 7}, {"Walk", 22, 11}, {"", 22, 11}, {"MD3_BOTH_DEAD1", 1, 1}};
  for (const Case& c : cases) {
    MovingElementClass& walker = ElementOf(md3, c.animation);
    ASSERT_EQ(walker.PickNewInstance(), 1) << c.animation;
    auto& character = dynamic_cast<TZqHostCharacter&>(Host(walker.GetModel()));
    EXPECT_TRUE(character.Transient());
    // Switched on first so that the check after the move shows the callback turning it off.
    character.SetAutonomous(true);
    MicroSimPlayer().status = MicroSimPlayerState::Playing;
    character.CallMove(0.02);
    EXPECT_EQ(character.GetLegAnimation(), c.leg) << c.animation;
    EXPECT_EQ(character.GetTorsoAnimation(), c.torso) << c.animation;
    EXPECT_EQ(walker.savedLower, c.leg);
    EXPECT_EQ(walker.savedUpper, c.torso);
    EXPECT_FALSE(character.GetAutonomous());
    // Without animations of its own it keeps what it was given.
    if (std::string(c.animation).empty()) {
      // 15 and 6 are set from outside, and the next move brings back 22 and 11, the pair the
      // element saved on the first frame. Such a change lasts until the next callback.
      character.SetAnimations(15, 6);
      character.CallMove(0.02);
      EXPECT_EQ(character.GetLegAnimation(), 22);
      EXPECT_EQ(character.GetTorsoAnimation(), 11);
    }
  }

  TZqHostFBXScene* scene = TestWorld().AddFBXScene("dancer");
  // Wave is the one animation added to the scene. Run matches no added name and comes out as
  // animation type 3, while Wave is played by its name with type 0.
  scene->AddAnimation("Wave");
  MovingElementClass& waving = ElementOf(scene, "Wave");
  MovingElementClass& running = ElementOf(scene, "Run");
  for (MovingElementClass* e : {&waving, &running}) ASSERT_EQ(e->PickNewInstance(), 1);
  auto& waver = dynamic_cast<TZqHostCharacter&>(Host(waving.GetModel()));
  auto& runner = dynamic_cast<TZqHostCharacter&>(Host(running.GetModel()));
  // The player is still Playing from the loop above; if it were Stopped, the callback would hide
  // the instances.
  waver.CallMove(0.02);
  runner.CallMove(0.02);
  EXPECT_EQ(waver.GetAnimationName(), "Wave");
  EXPECT_EQ(waver.FBXAnimationType(), 0);
  EXPECT_EQ(runner.FBXAnimationType(), 3);
  EXPECT_EQ(running.savedFbxAnim, 3);
}

TEST_F(ElementModelHost, AnInstanceTheHostDeletedIsMadeAgainAtTheNextPick) {
  TZqHostThreeDeeModel* model = TestWorld().AddModel("deleted car");
  for (const char* kind : {"MovingElementClass", "FixedElementClass"}) {
    ElementClass& element = ElementOf<ElementClass>(model, "", kind);
    ASSERT_EQ(element.PickNewInstance(), 1) << kind;
    IZqModelInstance* first = element.GetModel();
    // Deletes from the host's side. The element must drop its pointer and set firstCheckForModel
    // again, or the next pick would return -1, as it does for an element that still has its
    // instance.
    first->Delete(true);
    EXPECT_EQ(element.GetModel(), nullptr) << kind;
    EXPECT_TRUE(element.firstCheckForModel);
    ASSERT_EQ(element.PickNewInstance(), 1);
    EXPECT_NE(element.GetModel(), first);
    EXPECT_FALSE(element.GetModel()->IsDeleted());
  }
  // Deleting it through the element, and destroying the element, free the
  // moving instance; a fixed element's own object stays and is let go.
  MovingElementClass& car = ElementOf(model);
  car.PickNewInstance();
  IZqModelInstance* made = car.GetModel();
  car.DeleteModel();
  EXPECT_TRUE(made->IsDeleted());
  EXPECT_TRUE(car.firstCheckForModel);
  car.PickNewInstance();
  made = car.GetModel();
  TZqHostModelInstance* signal = TestWorld().AddModelInstance(TestWorld().AddModel("held", ZqModelKind::Signal), {});
  {
    auto element = Create<FixedElementClass>();
    EXPECT_EQ(element->Associate(signal), 1);
    EXPECT_FALSE(element->firstCheckForModel);
    signal->SetPluginData(26, "ControlledByPlugin", "True");
  }
  EXPECT_FALSE(signal->IsDeleted());
  // The destructor leaves the mark empty, whereas an element that hands a signal back and lives on
  // writes False.
  EXPECT_EQ(signal->GetPluginData(26, "ControlledByPlugin"), "");
  // RemoveElement hands over the ownership and reset() destroys the element at once, so car must
  // not be used after this line. The callback has to be gone too, since it would run on a
  // destroyed element.
  simulation.GetElements()->RemoveElement(simulation.GetElements()->IndexOf(&car)).reset();
  EXPECT_TRUE(made->IsDeleted());
  EXPECT_FALSE(Host(made).HasMoveCallback());
}

TEST_F(ElementModelHost, SignalsGoBackToTheHostWhenTheElementLetsThemGo) {
  TZqHostThreeDeeModel* model = TestWorld().AddModel("signal post", ZqModelKind::Signal);
  TZqHostModelInstance* signal = TestWorld().AddModelInstance(model, {});
  FixedElementClass& head = NewElement<FixedElementClass>("", "FixedElementClass");
  // The state starting at 0 s governs the evaluation at 5 s, so its value is enough. The element
  // is evaluated again because NewElement did so while the value was empty.
  head.p_States.GetState(0)->p_Value = "Red";
  head.UpdatePositionForDrawing(5, {}, false, true);
  head.Associate(signal);
  head.Move(0.02);
  EXPECT_EQ(signal->GetPluginData(26, "ControlledByPlugin"), "True");
  // Taken over by the host while playing: handed back, lamps left alone.
  MicroSimPlayer() = {MicroSimPlayerState::Playing, true, true};
  head.Move(0.02);
  EXPECT_EQ(signal->GetPluginData(26, "ControlledByPlugin"), "False");
  EXPECT_EQ(signal->GetSignalState(0), 16);
  MicroSimPlayer() = {};
  head.Move(0.02);
  // Evaluated while not playing, or outside its states: released and dark.
  struct Case {
    double time;
    bool playing, released;
  } cases[] = {{5, true, false}, {5, false, true}, {20, true, true}};
  // The signal stays controlled and lit when the state is valid and the simulation plays. Losing
  // either condition is enough to release it: not playing at 5 s, or playing at 20 s.
  for (const Case& c : cases) {
    // Put back for each case, since a release in the case before leaves False and 0, and the next
    // release would then pass without doing anything.
    signal->SetPluginData(26, "ControlledByPlugin", "True");
    signal->SetSignalLamps(0, 16);
    head.UpdatePositionForDrawing(c.time, {}, false, c.playing);
    EXPECT_EQ(signal->GetPluginData(26, "ControlledByPlugin"), c.released ? "False" : "True") << c.time;
    EXPECT_EQ(signal->GetSignalState(0), c.released ? 0 : 16) << c.time;
  }
  EXPECT_EQ(head.Separate(), -1);
  EXPECT_TRUE(head.firstCheckForModel);
}

TEST_F(ElementModelHost, MeshFilesAreLoadedFromTheSimulationsFolderOnce) {
  TZqTempFolder folder;
  // Mesh paths are relative to the folder of this file, so models\bus.3ds is read from
  // sims/models/bus.3ds. The path has to be set before an element picks its model.
  simulation.SetFileFullPath(WriteText(folder, "sims/town.xml", ""));
  WriteText(folder, "sims/models/bus.3ds", "TerravoxModel\t1\nmodel\ttruck\tBus\tffff00\t-1.2\t0\t-10\t1.2\t3\t1\n");
  WriteText(folder, "sims/models/tram.RM", "TerravoxModel\t1\nmodel\tobject\tTram\tffffff\t-1\t0\t-20\t1\t3\t1\n");
  WriteText(folder, "sims/people/man.pk3", "TerravoxModel\t1\nmodel\tcharacter\tMan\t808080\t0\t0\t0\t1\t2\t1\n");
  WriteText(folder, "sims/models/broken.3ds", "TerravoxModel\t1\nmodel\ttruck\tBus\n");
  // The file is complete and does exist, so its place above the simulation's folder is what keeps
  // ..\outside.3ds from loading.
  WriteText(folder, "outside.3ds", "TerravoxModel\t1\nmodel\ttruck\tOut\tffff00\t0\t0\t0\t1\t1\t1\n");
  IZqProjectForRoad& project = *TestHost()->Project();
  struct Case {
    const char* mesh;
    const char* name;  // "" for none
  } cases[] = {{"models\\bus.3ds", "Bus"}, {"models/tram.RM", "Tram"}, {"people\\man.pk3", "Man"},
               {"models\\broken.3ds", ""}, {"..\\outside.3ds", ""}, {"models\\missing.3ds", ""},
               {"models\\bus.fbx", ""}};
  for (const Case& c : cases) {
    const int models = project.GetThreeDeeModelCount(), characters = project.GetQuakeIIIModelCount();
    MovingElementClass& element = NewElement();
    element.p_Mesh3D = c.mesh;
    element.PickNewInstance();
    IZqModelResource* shown = element.GetModel() ? element.GetModel()->GetModelResource() : nullptr;
    EXPECT_EQ(shown ? shown->GetName() : "", c.name) << c.mesh;
    // The counts are added up because man.pk3 becomes a Quake III model and the others 3D models.
    // A failed load must leave no model behind, so the sum grows by 1 or by 0.
    EXPECT_EQ(project.GetThreeDeeModelCount() + project.GetQuakeIIIModelCount() - models - characters,
              *c.name ? 1 : 0) << c.mesh;
    if (shown) {
      EXPECT_EQ(shown->GetPluginData(26, "Filename"), SimulationPathFileName(c.mesh));
    }
  }
  // The next element finds the loaded model by its file name.
  const int models = project.GetThreeDeeModelCount();
  MovingElementClass& next = NewElement();
  next.p_Mesh3D = "models\\bus.3ds";
  ASSERT_EQ(next.PickNewInstance(), 1);
  EXPECT_EQ(next.GetModel()->GetModelResource()->GetName(), "Bus");
  EXPECT_EQ(project.GetThreeDeeModelCount(), models);
}

// CheckForModelUpdates deletes an instance whose model the profile no longer holds. In all three
// cases it leaves firstCheckForModel true, even where the instance is kept.
TEST_F(ElementModelHost, ACheckDeletesInstancesThatNoLongerShowTheWantedModel) {
  TZqHostThreeDeeModel* kept = TestWorld().AddModel("kept model");
  TZqHostThreeDeeModel* other = TestWorld().AddModel("other model");
  struct Case {
    const char* what;
    IZqDBObject* profiled;  // the profile's model after the change; nullptr: an empty profile
    bool deleted, forgotten;
  } cases[] = {{"same model", kept, false, false},
               {"changed model", other, true, false},
               {"emptied profile", nullptr, true, true}};
  for (const Case& c : cases) {
    MovingElementClass& car = ElementOf(kept);
    ASSERT_EQ(car.PickNewInstance(), 1);
    IZqModelInstance* instance = car.GetModel();
    ProfileClass& profile = *car.p_InstanceType->GetProfile();
    // ElementOf made this profile for this car alone, so the change does not reach the cars of
    // other cases.
    if (c.profiled) profile.p_PropModel[0]->model = c.profiled;
    else profile.p_PropModel.clear();
    car.CheckForModelUpdates();
    EXPECT_TRUE(car.firstCheckForModel) << c.what;
    EXPECT_EQ(instance->IsDeleted(), c.deleted) << c.what;
    // The host's destroy callback lets every deleted instance go.
    EXPECT_EQ(car.GetModel() == nullptr, c.deleted) << c.what;
  }
}

TEST_F(ElementModelHost, AProjectSavedDuringPlayKeepsNoInstanceOfPlayback) {
  TZqHostThreeDeeModel* car = TestWorld().AddModel("played car");
  TZqHostQuakeIII* walker = TestWorld().AddQuakeIII("played walker");
  TZqHostFBXScene* dancer = TestWorld().AddFBXScene("played dancer");
  MicroSimPlayer().status = MicroSimPlayerState::Playing;
  std::vector<IZqModelInstance*> made;
  for (IZqDBObject* model : std::initializer_list<IZqDBObject*>{car, walker, dancer}) {
    MovingElementClass& element = ElementOf(model);
    ASSERT_EQ(element.PickNewInstance(), 1);
    made.push_back(element.GetModel());
  }
  TZqTempFolder folder;
  const std::string file = folder.File("played.tvp");
  TestHost()->SaveProject(file);
  const std::string text = ReadText(file);
  for (IZqModelInstance* instance : made) {
    EXPECT_FALSE(instance->IsDeleted());
    EXPECT_EQ(text.find(instance->GetGUID().ToString()), std::string::npos) << text;
  }
  // The model itself is saved. This also proves that the file has content, as an empty text would
  // satisfy the searches above.
  EXPECT_NE(text.find(car->GetGUID().ToString()), std::string::npos);
}

// ---------------------------------------------------------------- a simulation's host models

TEST_F(ElementModelHost, HidingAPlayingSimulationStopsItsHostModels) {
  MovingElementClass& car = ElementOf(TestWorld().AddModel("stopped car"));
  ASSERT_EQ(car.PickNewInstance(), 1);
  IZqModelInstance* carModel = car.GetModel();
  TZqHostModelInstance* signal = TestWorld().AddModelInstance(TestWorld().AddModel("stopped signal", ZqModelKind::Signal), {});
  TZqHostModelInstance* post = TestWorld().AddModelInstance(TestWorld().AddModel("stopped post", ZqModelKind::Scenery), {});
  // Associate binds objects the host already had, unlike the car's instance, which the element
  // made. That difference decides what is deleted at the end.
  NewElement<FixedElementClass>("", "FixedElementClass").Associate(signal);
  NewElement<FixedElementClass>("", "FixedElementClass").Associate(post);
  signal->SetPluginData(26, "ControlledByPlugin", "True");
  signal->SetSignalLamps(0, 16);
  simulation.IsPlaying = true;
  simulation.SetVisible(true);  // as it was: nothing happens
  EXPECT_TRUE(simulation.IsPlaying);
  EXPECT_TRUE(carModel->GetVisible());

  // Hiding also ends playback. The car and the scenery post become invisible, but the signal stays
  // in view and is darkened and handed back instead.
  simulation.SetVisible(false);
  EXPECT_FALSE(simulation.IsPlaying);
  EXPECT_FALSE(carModel->GetVisible());
  EXPECT_FALSE(post->GetVisible());
  EXPECT_TRUE(signal->GetVisible());
  EXPECT_EQ(signal->GetSignalState(0), 0);
  EXPECT_EQ(signal->GetPluginData(26, "ControlledByPlugin"), "False");

  // Stopping the signals alone, resetting and deleting the moving ones.
  signal->SetPluginData(26, "ControlledByPlugin", "True");
  simulation.StopControlSignals();
  EXPECT_EQ(signal->GetPluginData(26, "ControlledByPlugin"), "False");
  carModel->SetVisible(true);
  simulation.SetInvisibleModels();
  EXPECT_FALSE(carModel->GetVisible());
  // Reset clears the position but keeps the element, so car can still be read. After
  // DeleteElements it cannot, and the checks go through the host's pointers.
  simulation.Reset();
  EXPECT_EQ(car.p_Position3D, GLPointType{});
  simulation.DeleteElements();
  EXPECT_TRUE(carModel->IsDeleted());
  EXPECT_FALSE(signal->IsDeleted());
  EXPECT_FALSE(post->IsDeleted());
}

namespace {

void ExpectPixel(const TZqPaintBox& aBox, int x, int y, TColor aColor) {
  const auto& pixel = aBox.GetBitmap().ScanLine(y)[x];
  EXPECT_EQ(ColorFromRGB(pixel.R, pixel.G, pixel.B), aColor) << x << "," << y;
}

}  // namespace

// The rectangle holds low z, low x, high z, high x: points at x 10, z 20 and x 30, z 60 give 20,
// 10, 60, 30. Four times -1 means there is nothing to bound.
TEST_F(ElementModelHost, ThePlanOutlineBoundsTheElementsShown) {
  EXPECT_EQ(simulation.GetTransRect(), (TDoubleRect{-1, -1, -1, -1}));
  for (GLPointType at : {GLPointType{10, 0, 20, 1}, GLPointType{30, 0, 60, 1}, GLPointType{90, 0, 90, 1}}) {
    MovingElementClass& e = NewElement();
    e.p_States.GetState(0)->SetPointPos(at);
    e.p_States.GetState(1)->SetPointPos(at);
    if (at.x == 90) e.p_States.GetState(1)->p_Time = 4;  // over before the time shown
  }
  simulation.Update2DPositions(5);
  EXPECT_EQ(simulation.GetTransRect(), (TDoubleRect{20, 10, 60, 30}));

  TZqPaintBox box{nullptr};
  // 101 pixels cover the world from 0 to 100 with both ends, so the column is x and the row is 100
  // - z: world z 20 lands in row 80.
  box.SetBounds(0, 0, 101, 101);
  box.SetBackgroundColor(clBlack);
  box.SetWorldRect({100, 0, 0, 100});  // a pixel per metre, north up
  box.Clear();
  simulation.GetBasicTransform()->p_center = {20, 0, 40, 1};
  simulation.DrawTranslationRect(box, clRed, bsClear);
  EXPECT_EQ(simulation.GetStoredTransRect(), (TDoubleRect{20, 10, 60, 30}));
  ExpectPixel(box, 20, 80, clRed);  // the lower edge, y 20
  ExpectPixel(box, 30, 50, clRed);  // the right edge, x 30
  // World x 15, z 30 lies inside the outline, which bsClear leaves unfilled.
  ExpectPixel(box, 15, 70, clBlack);
  ExpectPixel(box, 25, 60, clMoneyGreen);  // the cross' arm at the centre (20, 40)
  ExpectPixel(box, 20, 60, clGreen);
  // Pen and brush must be back at their usual values for whatever is drawn next on this canvas,
  // even after a call with bsClear.
  EXPECT_EQ(box.GetCanvas()->GetPen().Width, 1);
  EXPECT_EQ(box.GetCanvas()->GetBrush().Style, bsSolid);
}

TEST_F(ElementModelHost, APictureElementTellsWhatIsWrongWithItsPicture) {
  TZqTempFolder folder;
  // Pictures are looked up beside this file. One case names a file that is not there, the other a
  // file that is there but holds no picture, and the messages differ.
  simulation.SetFileFullPath(WriteText(folder, "town.xml", ""));
  WriteText(folder, "broken.png", "not a picture");
  auto& picture = dynamic_cast<ImageElementClass&>(*simulation.GetElements()->NewElement("ImageElementClass"));
  picture.p_Name = "Sign";
  picture.p_States.AddState(0, "", "", {}, {}, true);
  picture.p_States.AddState(10, "", "", {}, {}, true);
  picture.Update2DPosition(5, {});
  TZqPaintBox box{nullptr};
  box.SetBounds(0, 0, 101, 101);
  box.SetWorldRect({100, 0, 0, 100});
  struct Case {
    const char* location;
    std::string text;
  } cases[] = {{"missing.png", "Cannot find a image file : missing.png"},
               {"broken.png", "Cannot load image file : broken.png"}};
  for (const Case& c : cases) {
    // The canvas collects texts over several calls, so it is cleared to leave the current case's
    // message alone.
    box.GetCanvas()->ClearTexts();
    picture.p_imageLocation = c.location;
    picture.Draw(box, 1, true);
    const auto& texts = box.GetCanvas()->GetTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, c.text);
    EXPECT_EQ(texts[0].At, (TPoint{0, 0}));
  }
}
