// Elements on host models: picking a profile's model by weight, the wheel
// geometry a binding takes, and the lamps and lights an element switches.
#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <vector>

#include "SwarmcastTestSupport.h"
#include "model/MicroSimSimulation.h"

namespace {

// Signal heads and car lights recording every call before the host acts.
struct LampCall {
  char op;  // 'S' set, 'A' add
  int head;
  int lamps;
  friend bool operator==(const LampCall&, const LampCall&) = default;
};

// The overrides log a call and then pass it to the base class, so a test can check both the order
// of the calls and the lamp state that results.
class RecordingSignal final : public TZqHostModelInstance {
 public:
  using TZqHostModelInstance::TZqHostModelInstance;
  void SetSignalLamps(int head, uint8_t lamps) override {
    calls.push_back({'S', head, lamps});
    TZqHostModelInstance::SetSignalLamps(head, lamps);
  }
  void AddSignalLamps(int head, uint8_t lamps) override {
    calls.push_back({'A', head, lamps});
    TZqHostModelInstance::AddSignalLamps(head, lamps);
  }
  std::vector<LampCall> calls;
};

class RecordingCar final : public TZqHostMovingObject {
 public:
  using TZqHostMovingObject::TZqHostMovingObject;
  void SetLeftBlinker(bool on) override {
    Record("left", on);
    TZqHostMovingObject::SetLeftBlinker(on);
  }
  void SetRightBlinker(bool on) override {
    Record("right", on);
    TZqHostMovingObject::SetRightBlinker(on);
  }
  void SetHazardLights(bool on) override {
    Record("hazard", on);
    TZqHostMovingObject::SetHazardLights(on);
  }
  void SetBrakeLight(bool on) override {
    Record("brake", on);
    TZqHostMovingObject::SetBrakeLight(on);
  }
  std::vector<std::string> calls;

 private:
  void Record(const char* aName, bool on) { calls.push_back(std::string(aName) + (on ? "+" : "-")); }
};

class ElementModelTest : public ::testing::Test {
 protected:
  void SetUp() override { TestHost()->Project()->Terrain().SetGrid(2, 10, 40, 40); }  // H 400
  template <class E>
  E& NewElement(const char* aClass, const std::string& aValue) {
    auto& element = dynamic_cast<E&>(*simulation.GetElements()->NewElement(aClass));
    element.p_States.AddState(0, aValue, "", {}, {}, true);
    element.p_States.AddState(10, aValue, "", {}, {}, true);
    // 5 s lies between the two states, so Move later finds a valid state that carries aValue.
    EXPECT_TRUE(element.UpdateCurrentState(5, false, false));
    return element;
  }
  SimulationClass simulation;
};

}  // namespace

// An entry's chance is its weight over the total: with 1, 3 and 0 the total is 4, so 4000 draws
// should give about 1000, 3000 and 0 picks. The first two may be off by 200.
TEST_F(ElementModelTest, WeightsShareThePicksAndZeroNeverPicks) {
  std::array<TZqHostThreeDeeModel*, 3> models{};
  ProfileClass profile;
  const int weights[] = {1, 3, 0};
  for (int i = 0; i < 3; ++i) {
    models[static_cast<size_t>(i)] = TestWorld().AddModel("weighted " + std::to_string(i));
    ProportionedModelClass* m = profile.AddModel();
    m->weight = weights[i];
    m->model = models[static_cast<size_t>(i)];
  }
  EXPECT_EQ(profile.GetTotalWeight(), 4);
  InstanceTypeClass type("Car");
  EXPECT_EQ(type.PickAModel(), nullptr);
  type.SetProfile(&profile);
  // The fixed seed repeats the same engine output from run to run, so the tolerance does not fail
  // by chance.
  std::mt19937 engine(7);
  std::array<int, 3> picks{};
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    IZqDBObject* picked = type.PickAModel(engine);
    for (size_t k = 0; k < 3; ++k)
      if (picked == models[k]) ++picks[k];
  }
  EXPECT_NEAR(picks[0], draws / 4, draws / 20);
  EXPECT_NEAR(picks[1], draws * 3 / 4, draws / 20);
  EXPECT_EQ(picks[2], 0);
  EXPECT_EQ(picks[0] + picks[1], draws);
  // The clone points to the same profile, not to a copy, so a change to the profile reaches both
  // types.
  EXPECT_EQ(type.Clone()->GetProfile(), &profile);

  ProfileClass empty;
  // An entry exists, but the total weight is 0, so the pick is null, as for a type without a
  // profile.
  empty.AddModel()->weight = 0;
  type.SetProfile(&empty);
  EXPECT_EQ(type.PickAModel(engine), nullptr);

  profile.ReplaceMergedResources(models[1], models[0]);
  EXPECT_EQ(profile.p_PropModel[1]->model, models[0]);
}

// Wheel data that reads as a number wins; otherwise the model's bounds stand in. With wheelBase
// 2.7, front is 0 and wheelBase -2.7; with an empty text or x they are the z bounds 1 and -3.5. A
// track of abc falls back to the width, 0.9 + 0.9 = 1.8.
TEST_F(ElementModelTest, BindingTakesTheModelsWheelGeometry) {
  TZqHostThreeDeeModel* model = TestWorld().AddModel("wheelbase car");
  model->SetBounds({-0.9, 0, -3.5}, {0.9, 1.4, 1});
  struct Case {
    const char* wheelBase;
    const char* track;
    float front, base, width;
  } cases[] = {{"2.7", "abc", 0, -2.7f, 1.8f}, {"", "1.55", 1, -3.5f, 1.55f}, {"x", "", 1, -3.5f, 1.8f}};
  for (const Case& c : cases) {
    model->SetPluginData(8, "wheelBase", c.wheelBase);
    model->SetPluginData(8, "Track", c.track);
    MovingElementClass& car = NewElement<MovingElementClass>("MovingElementClass", "");
    TZqHostMovingObject* instance = TestWorld().CreateMovingObject(model, true);
    EXPECT_EQ(car.SetModelInstance(instance), 1);
    EXPECT_FLOAT_EQ(car.front, c.front) << c.wheelBase;
    EXPECT_FLOAT_EQ(car.wheelBase, c.base) << c.wheelBase;
    EXPECT_FLOAT_EQ(car.trackWidth, c.width) << c.track;
    // The result tells what changed: 1 for a newly bound instance, 0 for the same one again, -1
    // for letting go, which also puts front and wheelBase back to 0.5 and -0.5.
    EXPECT_EQ(car.SetModelInstance(instance), 0);
    EXPECT_EQ(car.SetModelInstance(nullptr), -1);
    EXPECT_FLOAT_EQ(car.front, 0.5f);
    EXPECT_FLOAT_EQ(car.wheelBase, -0.5f);
  }
  // Vehicle data is the moving cars' alone.
  model->SetPluginData(8, "wheelBase", "2.7");
  FixedElementClass& fixed = NewElement<FixedElementClass>("FixedElementClass", "");
  fixed.SetModelInstance(TestWorld().AddModelInstance(model, {}));
  EXPECT_FLOAT_EQ(fixed.front, 1);
  EXPECT_FLOAT_EQ(fixed.wheelBase, -3.5f);
}

TEST_F(ElementModelTest, SignalsSwitchTheirHeadsInOrder) {
  TZqHostThreeDeeModel* model = TestWorld().AddModel("signal", ZqModelKind::Signal);
  RecordingSignal signal(TestWorld(), TGUID{}, 90001, model);
  FixedElementClass& head = NewElement<FixedElementClass>("FixedElementClass", "Red,LeftGreen");
  head.SetModelInstance(&signal);
  head.Move(0.02);
  // The value is split at the comma, one part per head. Head 0 is first set to 0, then Red adds 16
  // to head 0 and LeftGreen adds 1 to head 1.
  EXPECT_EQ(signal.calls, (std::vector<LampCall>{{'S', 0, 0}, {'A', 0, 16}, {'A', 1, 1}}));
  EXPECT_EQ(signal.GetPluginData(26, "ControlledByPlugin"), "True");
  EXPECT_EQ(signal.GetSignalState(0), 16);
  EXPECT_EQ(signal.GetSignalState(1), 1);
  // The signal is a local that ends before the fixture's simulation, so the element has to let go
  // of it first.
  head.SetModelInstance(nullptr);
}

// Both blinkers together mean the hazard lights: from dark that gives hazard+, but with the left
// blinker already lit no hazard call follows. With no light wanted, all four are switched off
// although they are dark.
TEST_F(ElementModelTest, CarLightsFollowTheStateWithoutRepeatingWhatIsOn) {
  TZqHostThreeDeeModel* model = TestWorld().AddModel("blinking car");
  struct Case {
    const char* value;
    uint32_t lit;  // what the car shows before the frame
    std::vector<std::string> calls;
  } cases[] = {
      {"LeftBlinker,RightBlinker", ZqLight::LeftBlinker, {"brake-"}},
      {"LeftBlinker,RightBlinker", 0, {"hazard+", "brake-"}},
      {"", 0, {"left-", "right-", "hazard-", "brake-"}},
      {"LeftBlinker,Brake", ZqLight::LeftBlinker | ZqLight::Brake, {}},
      {"RightBlinker,Brake", 0, {"right+", "brake+"}},
  };
  int id = 90100;
  for (const Case& c : cases) {
    RecordingCar car(TestWorld(), TGUID{}, ++id, model);
    // The qualified call goes past the recording override, so preparing the lights leaves calls
    // empty.
    if (c.lit & ZqLight::LeftBlinker) car.TZqHostMovingObject::SetLeftBlinker(true);
    if (c.lit & ZqLight::Brake) car.TZqHostMovingObject::SetBrakeLight(true);
    MovingElementClass& element = NewElement<MovingElementClass>("MovingElementClass", c.value);
    element.SetModelInstance(&car);
    element.Move(0.02);
    EXPECT_EQ(car.calls, c.calls) << c.value;
    // Lights off are switched off again on every frame.
    if (std::string(c.value).empty()) {
      car.calls.clear();
      element.Move(0.02);
      EXPECT_EQ(car.calls, c.calls);
    }
    // The car ends with this pass of the loop, while the element lives on in the simulation.
    element.SetModelInstance(nullptr);
  }
}

TEST_F(ElementModelTest, NewInstancesStandWhereTheElementIsShown) {
  ProfileClass profile;
  profile.AddModel()->model = TestWorld().AddModel("placed car");
  for (const char* kind : {"MovingElementClass", "FixedElementClass"}) {
    ElementClass& element = *simulation.GetElements()->NewElement(kind);
    element.p_States.AddState(0, "", "", {10, 0, 50, 1}, {}, true);
    element.p_States.AddState(10, "", "", {10, 0, 50, 1}, {}, true);
    element.p_InstanceType->SetProfile(&profile);
    // The position has to be evaluated before the pick, because the new instance is placed from it
    // without waiting for a move: z 50 becomes 400 - 50 = 350.
    element.UpdatePositionForDrawing(5, {}, false, true);
    ASSERT_EQ(element.PickNewInstance(), 1) << kind;
    EXPECT_FALSE(element.firstCheckForModel);
    // A second pick returns -1 because the element already has its instance.
    EXPECT_EQ(element.PickNewInstance(), -1);
    IZqModelInstance* instance = element.GetModel();
    EXPECT_EQ(Supports<IZqMovingObjectInstance>(instance) != nullptr, std::string(kind) == "MovingElementClass");
    const TPoint3D at = instance->GetPosition();
    EXPECT_NEAR(at.x, 10, 1e-6) << kind;
    EXPECT_NEAR(at.z, 350, 1e-6) << kind;
    // The states hold an empty direction, which comes out as a yaw of pi, not 0.
    EXPECT_NEAR(instance->GetYawAngle(), std::numbers::pi, 1e-6) << kind;
    instance->Delete(true);
  }
}

// The folder does not count in the search: models\car.3ds matches the stored Filename car.3ds.
// Once a profile is set, the mesh is passed over even though it would be found.
TEST_F(ElementModelTest, AProfileWinsOverTheMeshFileWhichIsFoundByItsName) {
  TZqHostThreeDeeModel* loaded = TestWorld().AddModel("mesh car");
  loaded->SetPluginData(26, "Filename", "car.3ds");
  ProfileClass profile;
  TZqHostThreeDeeModel* profiled = TestWorld().AddModel("profile car");
  profile.AddModel()->model = profiled;
  struct Case {
    const char* mesh;
    bool withProfile;
    IZqModelResource* expected;
  } cases[] = {{"models\\car.3ds", false, loaded}, {"car.3ds", true, profiled}, {"truck.FBX", false, nullptr},
               {"..\\car2.3ds", false, nullptr}};
  for (const Case& c : cases) {
    MovingElementClass& car = NewElement<MovingElementClass>("MovingElementClass", "");
    car.p_Mesh3D = c.mesh;
    if (c.withProfile) car.p_InstanceType->SetProfile(&profile);
    car.PickNewInstance();
    EXPECT_EQ(car.GetModel() ? car.GetModel()->GetModelResource() : nullptr, c.expected) << c.mesh;
    // A pick that finds no model leaves the flag true, so the element still counts as unchecked.
    EXPECT_EQ(car.firstCheckForModel, c.expected == nullptr);
    if (car.GetModel()) car.GetModel()->Delete(true);
  }
}
