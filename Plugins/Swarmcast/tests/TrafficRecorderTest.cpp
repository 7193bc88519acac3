// The traffic recorder on the stand-in host's world: which states thinning
// keeps, light and animation texts, signals, pausing, and a recording
// written in frames that reads back where the world had its cars.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "SwarmcastTestSupport.h"
#include "model/TrafficRecorder.h"

namespace {

constexpr double kStep = 0.1;

class TrafficRecorderWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHost()->Project()->Terrain().SetGrid(2, 10, 40, 40);  // H 400
    model = TestWorld().AddModel("recorded car");
  }
  void TearDown() override {
    if (recorder.recording()) recorder.StopRecordingWithoutSaving();
    for (TZqHostModelInstance* instance : made) TestWorld().Remove(instance);
  }
  // A traffic car on a road of one lane from (5000, 0, 200), heading along +x.
  TZqHostCar* TrafficCar(std::vector<TZqHostRoad::TPiece> aPieces, double aSpeed) {
    TZqHostRoad* road = TestWorld().AddRoad("recorder road", {5000, 0, 200}, std::numbers::pi / 2, std::move(aPieces), 1, 3.5);
    TZqHostCar* car = TestWorld().AddTrafficVehicle(model, *road->Lane(1), 0, aSpeed);
    made.push_back(car);
    return car;
  }
  // The recorded element of a host object, nullptr before its first state.
  ElementClass* Recorded(int aID) const {
    SimulationClass* simulation = recorder.GetCurrentSimulation();
    if (!simulation) return nullptr;
    for (const auto& element : simulation->GetElements()->elementlist)
      if (element->p_ID == aID) return element.get();
    return nullptr;
  }
  // The logged states' numbers (the first logged is 0) that were kept.
  std::vector<int> KeptSteps(int aID) const {
    std::vector<int> kept;
    ElementClass* element = Recorded(aID);
    if (!element) return kept;
    for (int i = 0; i < element->p_States.Count(); ++i)
      kept.push_back(static_cast<int>(std::lround(element->p_States.GetState(i)->p_Time / kStep)) - 1);
    return kept;
  }
  TrafficRecorderClass recorder;
  TZqHostThreeDeeModel* model = nullptr;
  std::vector<TZqHostModelInstance*> made;
};

}  // namespace

TEST(TrafficRecorderTexts, LightSetsAnimationsAndAutomaticNames) {
  EXPECT_EQ(TrafficRecorderClass::LightStateToString(ZqLight::MainRed | ZqLight::LeftBlinker), "Red,LeftBlinker");
  EXPECT_EQ(TrafficRecorderClass::LightStateToString(0), "");
  EXPECT_EQ(TrafficRecorderClass::LightStateToString(0x7FFF),
            "Red,Yellow,Green,StraightRed,StraightYellow,StraightGreen,RightRed,RightYellow,RightGreen,"
            "LeftRed,LeftYellow,LeftGreen,LeftBlinker,RightBlinker,Brake");
  EXPECT_EQ(TrafficRecorderClass::LightStateToString(ZqLight::Head | ZqLight::Brake), "Brake");

  const std::vector<std::tuple<int, int, std::string>> animations = {
      {14, 11, "MD3_LEGS_WALK,MD3_TORSO_STAND"}, {3, 11, "MD3_BOTH_DEAD2"}, {3, 99, "MD3_BOTH_DEAD2"},
      {0, 6, "MD3_BOTH_DEATH1"}, {24, 12, "MD3_LEGS_TURN,MD3_TORSO_STAND2"}, {13, 2, "MD3_LEGS_WALKCR"},
      {6, 11, ""}, {25, 11, ""}};
  for (const auto& [legs, torso, text] : animations) EXPECT_EQ(MD3AnimationText(legs, torso), text) << legs << " " << torso;

  const std::vector<std::pair<std::string, std::string>> names = {
      {"out/city.run.xml", "city.run"}, {"C:\\runs\\town.xml", "town"}, {"out/noext", ""}, {"a.b\\c/d.e.f", "d.e"}};
  for (const auto& [file, name] : names) EXPECT_EQ(TrafficRecorderClass::AutomaticName(file), name) << file;
}

TEST_F(TrafficRecorderWorld, EvenDrivingKeepsTheFirstAndLastTwoStatesAndEveryLightChange) {
  TZqHostCar* steady = TrafficCar({{300, 0}}, 10);
  TZqHostCar* blinking = TrafficCar({{300, 0}}, 10);
  recorder.StartRecording();
  TPoint3D first;
  for (int i = 0; i < 20; ++i) {
    if (i == 8) blinking->SetLeftBlinker(true);
    TestHost()->Step(kStep);
    if (i == 0) first = steady->GetPosition();
  }
  EXPECT_NEAR(steady->GetPosition().z, first.z, 1e-6) << "the road runs along x";
  EXPECT_NEAR(steady->GetPosition().x, first.x + 19, 1e-6);
  EXPECT_EQ(KeptSteps(steady->GetID()), (std::vector<int>{0, 18, 19}));
  EXPECT_EQ(KeptSteps(blinking->GetID()), (std::vector<int>{0, 8, 18, 19}));
  EXPECT_EQ(ZqMust(Recorded(blinking->GetID()))->p_States.GetState(1)->p_Value, "LeftBlinker");
  const ElementClass& element = *ZqMust(Recorded(steady->GetID()));
  EXPECT_EQ(element.p_Description, "recorded car");  // and the type name
  EXPECT_EQ(element.p_Mesh3D, "recorded car.rm");
  EXPECT_GE(recorder.RecordingStats().VehicleCount, 2);
}

TEST_F(TrafficRecorderWorld, AStopAndGoCarKeepsOnlyWhereItStartsAndStops) {
  TZqHostCar* car = TrafficCar({{300, 0}}, 0);
  recorder.StartRecording();
  for (int i = 0; i < 20; ++i) {
    car->SetSpeedMS(i >= 5 && i < 15 ? 10 : 0);
    TestHost()->Step(kStep);
  }
  EXPECT_EQ(KeptSteps(car->GetID()), (std::vector<int>{0, 4, 14, 18, 19}));
}

// Each row worked by hand, 0.8 m a step: on an arc of radius R a step turns
// the path and the yaw by 0.8 / R; thinning tests once more than 1 m lies
// behind the last kept state.
//   R 20: 0.04 a step, 0.08 x 1.6 m > 0.05 after two steps: every second.
//   R 100: 0.008 a step, 0.016 x 1.6 < 0.05, 0.024 x 2.4 > 0.05: every third.
//   straight, 0.1 m/s faster each step: 0.2 < 1 km/h, 0.3 > 1 km/h: every third.
TEST_F(TrafficRecorderWorld, ArcsAndSpeedChangesKeepTheStatesTheThresholdsGive) {
  struct Row {
    const char* what;
    std::vector<TZqHostRoad::TPiece> pieces;
    bool accelerates;
    std::vector<int> kept;
  };
  const std::vector<Row> rows = {
      {"radius 20", {{30, 1.0 / 20}}, false, {0, 2, 4, 6, 8, 10, 11}},
      {"radius 100", {{30, 1.0 / 100}}, false, {0, 3, 6, 9, 10, 11}},
      {"accelerating", {{300, 0}}, true, {0, 3, 6, 9, 10, 11}},
  };
  for (const Row& row : rows) {
    TZqHostCar* car = TrafficCar(row.pieces, 8);
    recorder.StartRecording();
    for (int i = 0; i < 12; ++i) {
      if (row.accelerates) car->SetSpeedMS(8 + 0.1 * i);
      TestHost()->Step(kStep);
    }
    EXPECT_EQ(KeptSteps(car->GetID()), row.kept) << row.what;
    recorder.StopRecordingWithoutSaving();
  }
}

// A character the test walks along x, turning 0.03 a step: it has no speed
// of its own, so the second state (speed 0, then 8 m/s) counts as a start;
// then the yaw's 0.06 < 4 degrees < 0.09 keeps every third.
TEST_F(TrafficRecorderWorld, ACharacterKeepsItsStartItsTurnsAndItsFirstAnimation) {
  TZqHostCharacter* walker = TestWorld().CreateCharacter(TestWorld().AddQuakeIII("walker"), nullptr);
  TestWorld().List(walker, TZqInstanceList::Character);
  made.push_back(walker);
  walker->SetAnimations(14, 11);
  recorder.StartRecording();
  for (int i = 0; i < 12; ++i) {
    walker->SetPosition({6000 + 0.8 * i, 0, 100});
    walker->SetYawAngle(0.03 * i);
    TestHost()->Step(kStep);
  }
  EXPECT_EQ(KeptSteps(walker->GetID()), (std::vector<int>{0, 1, 4, 7, 10, 11}));
  const ElementClass& element = *ZqMust(Recorded(walker->GetID()));
  EXPECT_EQ(element.p_Description, "walker");
  EXPECT_EQ(element.p_States.GetState(0)->p_CharAnimation, "MD3_LEGS_WALK,MD3_TORSO_STAND");
  EXPECT_EQ(element.p_States.GetState(1)->p_CharAnimation, "");
  // The yaw the player reads: pi - the host's, as a single, within a half
  // turn: pi itself rounds up and comes out as -pi.
  EXPECT_NEAR(element.p_States.GetState(0)->GetPointDir().x, -std::numbers::pi, 1e-6);
  EXPECT_NEAR(element.p_States.GetState(1)->GetPointDir().x, std::numbers::pi - 0.03, 1e-6);
  EXPECT_GE(recorder.RecordingStats().CharacterCount, 1);
}

TEST_F(TrafficRecorderWorld, ARecordingStartedWhilePausedWaitsForTheUnpause) {
  TZqHostCar* car = TrafficCar({{300, 0}}, 10);
  recorder.PauseRecording();
  recorder.StartRecording();
  for (int i = 0; i < 5; ++i) TestHost()->Step(kStep);
  EXPECT_EQ(recorder.currentTime(), 0);
  EXPECT_EQ(Recorded(car->GetID()), nullptr);
  recorder.UnPauseRecording();
  TestHost()->Step(kStep);
  EXPECT_NEAR(recorder.currentTime(), kStep, 1e-12);
  ASSERT_NE(Recorded(car->GetID()), nullptr);
  EXPECT_EQ(ZqMust(Recorded(car->GetID()))->p_States.Count(), 1);
}

TEST_F(TrafficRecorderWorld, AFileThatCannotBeWrittenKeepsTheRecordingUntilSaved) {
  TZqHostCar* car = TrafficCar({{300, 0}}, 10);
  recorder.SetRecordnameauto(true);
  recorder.StartRecording();
  for (int i = 0; i < 30; ++i) TestHost()->Step(kStep);
  RecordingLog log;
  const std::string blocked = TestHost().Folder().File("no such folder/run.xml");
  EXPECT_FALSE(recorder.StopRecording(blocked));
  EXPECT_FALSE(recorder.recording());
  EXPECT_TRUE(recorder.HasUnsavedRecording());
  EXPECT_FALSE(recorder.LastSaveError().empty());
  EXPECT_TRUE(log.Mentions(blocked));
  // Stopped: the world moves on without it.
  TestHost()->Step(kStep);

  const std::string file = TestHost().Folder().File("second try.run.xml");
  EXPECT_TRUE(recorder.SaveRecording(file));
  EXPECT_FALSE(recorder.HasUnsavedRecording());
  SimulationListClass list;
  ASSERT_TRUE(list.LoadFromFile(file, _Quorvel, -1));
  EXPECT_EQ(ZqMust(list.GetSimulation(0))->GetName(), "second try.run");
  bool found = false;
  for (const auto& element : ZqMust(list.GetSimulation(0))->GetElements()->elementlist)
    if (element->p_ID == car->GetID()) found = element->p_States.Count() == 3;
  EXPECT_TRUE(found);
}

// A minute of the world: traffic on a lane, the driven car, a character the
// test walks and a signal switched every 10 s.
TEST_F(TrafficRecorderWorld, AMinuteOfTheWorldReadsBackWhereTheWorldHadItsCars) {
  TZqHostCar* traffic = TrafficCar({{100, 0}, {200, 1.0 / 60}}, 12);
  TZqHostCar* driven = TestWorld().CreateCar(model, {7000, 0, 300}, 0.3);
  made.push_back(driven);
  TestWorld().StartDrive(*driven);
  TZqHostCharacter* walker = TestWorld().CreateCharacter(TestWorld().AddQuakeIII("minute walker"), nullptr);
  TestWorld().List(walker, TZqInstanceList::Character);
  made.push_back(walker);
  TZqHostModelInstance* signal =
      TestWorld().AddModelInstance(TestWorld().AddModel("minute signal", ZqModelKind::Signal), {5100, 0, 190});
  made.push_back(signal);
  signal->SetSignalLamps(0, ZqSignalLamp::Red);

  recorder.SetRecordnameauto(true);
  recorder.StartRecording();
  std::map<int, std::map<int, TPoint3D>> world;  // id -> step -> position
  for (int i = 0; i < 600; ++i) {
    if (i % 100 == 99) signal->SetSignalLamps(0, (i / 100) % 2 ? ZqSignalLamp::Red : ZqSignalLamp::Green);
    driven->SetSpeedMS(5 + 3 * std::sin(i * 0.02));
    walker->SetPosition({6000 + 0.15 * i, 0, 120 + 5 * std::sin(i * 0.01)});
    walker->SetYawAngle(i * 0.01);
    TestHost()->Step(kStep);
    world[traffic->GetID()][i] = traffic->GetPosition();
    world[driven->GetID()][i] = driven->GetPosition();
  }
  TestWorld().EndDrive();
  EXPECT_NEAR(recorder.currentTime(), 60, 1e-9);
  EXPECT_GE(recorder.RecordingStats().TrafficLightsStateCount, 7);
  const std::string file = TestHost().Folder().File("out/city.run.xml");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  ASSERT_TRUE(recorder.StopRecording(file));

  const std::string text = ReadText(file);
  size_t frames = 0;
  for (size_t at = text.find("<Frame "); at != std::string::npos; at = text.find("<Frame ", at + 1)) ++frames;
  EXPECT_GE(frames, 6u);  // 0 to 60 s, and one from 60 s for the states at its end
  EXPECT_LE(frames, 7u);
  EXPECT_NE(text.find("Length=\"10\""), std::string::npos);

  SimulationListClass list;
  ASSERT_TRUE(list.LoadFromFile(file, _Quorvel, -1));
  SimulationClass& simulation = *ZqMust(list.GetSimulation(0));
  EXPECT_EQ(simulation.GetName(), "city.run");
  const double h = TestHost()->GetHeightReference();
  std::map<int, int> checked;
  for (const auto& element : simulation.GetElements()->elementlist) {
    auto cars = world.find(static_cast<int>(element->p_ID));
    if (element->p_ID == signal->GetID()) {
      std::vector<std::string> values;
      for (int i = 0; i < element->p_States.Count(); ++i) values.push_back(element->p_States.GetState(i)->p_Value);
      EXPECT_EQ(values, (std::vector<std::string>{"Red", "Green", "Red", "Green", "Red", "Green", "Red"}));
      EXPECT_NEAR(element->p_States.GetState(1)->p_Time, 10, 1e-6);
      continue;
    }
    if (element->p_ID == walker->GetID()) {
      EXPECT_GT(element->p_States.Count(), 2);
      continue;
    }
    if (cars == world.end()) continue;
    for (int i = 0; i < element->p_States.Count(); ++i) {
      const StateClass& state = *element->p_States.GetState(i);
      const int step = static_cast<int>(std::lround(state.p_Time / kStep)) - 1;
      ASSERT_TRUE(cars->second.count(step)) << state.p_Time;
      const TPoint3D at = cars->second.at(step);
      const GLPointType placed = element->GetTranslatedPosition(state.GetPointPos());
      EXPECT_NEAR(placed.x, at.x, 0.01);
      EXPECT_NEAR(placed.y, at.y, 0.01);
      EXPECT_NEAR(h - placed.z, at.z, 0.01);
      ++checked[static_cast<int>(element->p_ID)];
    }
  }
  // Thinned, but more than first and last: the bend and the speed changes.
  EXPECT_GT(checked[traffic->GetID()], 3);
  EXPECT_LT(checked[traffic->GetID()], 300);
  EXPECT_GT(checked[driven->GetID()], 3);
}
