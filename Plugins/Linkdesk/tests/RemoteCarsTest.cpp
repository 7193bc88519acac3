/*
 * Tests the prediction and placement of remote cars without a host, window or network. Each test
 * builds driver entries and a frame description, passes them to PlaceRemoteCars, and reads from a
 * recording scene which instances were placed and which models were created and shown. Driver
 * entries keep their model pointer between calls, so calling twice with the same entries stands
 * for two frames. The prediction function is also tested directly with speeds and ages at and
 * beyond its limits.
 */
#include <gtest/gtest.h>

#include <map>

#include "RemoteCars.h"

namespace {

constexpr double SECOND = 1.0 / 86400.0;  // of a date-time
constexpr double NOW = 46000.5;

GLPointType At(float x, float y, float z) { return {x, y, z, 1}; }

// A scene that records what the per-frame step asked of it.
class TRecordingScene : public IRemoteCarScene {
 public:
  struct TModel : IZqUnknown {
    // The models are owned by the scene's vector, so the reference counts do nothing and a release
    // deletes nothing.
    int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
    int32_t _AddRef() override { return 1; }
    int32_t _Release() override { return 1; }
    std::string resource;
    GLPointType place;
    double yaw = 0, pitch = 0, roll = 0;
    bool moving = false;
    int shown = 0;
  };

  void PlaceProjectInstance(int modelIndex, const GLPointType& place, double yaw) override {
    instances[modelIndex] = {place, yaw};
  }
  IZqUnknown* CreateModel(const std::string& modelName) override {
    // Counts attempts, including those for unknown models that return null, which lets a test see
    // retries.
    ++creations;
    if (modelName != "Sedan" && modelName != "Truck") return nullptr;
    models.push_back(std::make_unique<TModel>());
    models.back()->resource = modelName;
    return models.back().get();
  }
  void ShowModel(IZqUnknown* model, const GLPointType& place, double yaw, double pitch, double roll,
                 bool created) override {
    auto* m = static_cast<TModel*>(model);
    m->place = place;
    m->yaw = yaw;
    m->pitch = pitch;
    m->roll = roll;
    // Only the first showing carries the created flag, so moving stays false if the step fails to
    // pass it.
    if (created) m->moving = true;
    ++m->shown;
  }

  std::map<int, std::pair<GLPointType, double>> instances;
  std::vector<std::unique_ptr<TModel>> models;
  int creations = 0;
};

TDriverInfRec Car(const std::string& name, int modelIndex, double speed, double age = 1.0) {
  TDriverInfRec car = NewDriverInf(name);
  car.ModelIndex = modelIndex;
  car.ModelName = "Sedan";
  car.position = At(10, 0, 20);
  // Deliberately of length 2: a step that forgot to normalise would move the car twice as far.
  car.direction = {0, 0, 2, 0};
  car.yawAngle = 0.5;
  car.pitchAngle = 0.1;
  car.rollAngle = -0.2;
  car.speedInMetresPerSecond = speed;
  car.receiveTime = NOW - age * SECOND;
  car.isUpdated = true;
  return car;
}

TRemoteCarFrame Frame(bool interpolating, const std::string& myName = "Alpha") {
  TRemoteCarFrame frame;
  frame.CarReceiving = true;
  frame.Interpolating = interpolating;
  frame.MyName = myName;
  frame.Now = NOW;
  // All labels count as enabled unless a test replaces this, so a skipped car was skipped for
  // another reason.
  frame.LabelEnabled = [](int) { return true; };
  return frame;
}

}  // namespace

TEST(RemoteCarsTest, DeadReckoningClampsTheSpeedAndUsesTheRealAge) {
  struct Case {
    const char* what;
    double speed, age, z;
  } cases[] = {
      {"fast cars go no faster than 300 km/h", 120, 1.0, 20 + 83.333333f},
      {"backwards stays put", -5, 1.0, 20},
      {"within the limits", 10, 0.5, 25},
      {"older than the freshness limit", 10, 61.5, 20 + 17.28f},
      {"stamped ahead of our clock", 10, -2.0, 20},
  };
  for (const Case& c : cases) {
    GLPointType p = NowPositionCalc(NOW - c.age * SECOND, c.speed, At(10, 0, 20), {0, 0, 2, 0}, NOW);
    EXPECT_NEAR(p.z, c.z, 1e-3) << c.what;
    EXPECT_FLOAT_EQ(p.x, 10) << c.what;
  }
  // The direction is normalised.
  GLPointType p = NowPositionCalc(NOW - SECOND, 5, At(0, 0, 0), {3, 0, 4, 0}, NOW);
  EXPECT_NEAR(p.x, 3, 1e-4);
  EXPECT_NEAR(p.z, 4, 1e-4);
  // No direction: no move.
  EXPECT_EQ(NowPositionCalc(NOW - SECOND, 5, At(1, 2, 3), {0, 0, 0, 0}, NOW), At(1, 2, 3));
}

TEST(RemoteCarsTest, PlacedCarsFollowTheInterpolatingOption) {
  for (bool interpolating : {true, false}) {
    std::vector<TDriverInfRec> cars = {Car("*Base", 1, 120), Car("Alpha", 2, 120)};
    TRecordingScene scene;
    // Only *Base is placed, because the frame's own name is Alpha.
    EXPECT_EQ(PlaceRemoteCars(cars, Frame(interpolating), scene), 1);
    ASSERT_EQ(scene.models.size(), 1u);
    const auto& model = *scene.models[0];
    float z = interpolating ? 20 + 83.333333f : 20;
    EXPECT_NEAR(model.place.z, z, 1e-3);
    EXPECT_NEAR(scene.instances.at(1).first.z, z, 1e-3);
    EXPECT_DOUBLE_EQ(scene.instances.at(1).second, 0.5);
    EXPECT_TRUE(model.moving);
    EXPECT_DOUBLE_EQ(model.pitch, 0.1);
    EXPECT_DOUBLE_EQ(model.roll, -0.2);
    EXPECT_FALSE(cars[0].isUpdated);
    // The next frame shows the same model again without creating another.
    PlaceRemoteCars(cars, Frame(interpolating), scene);
    EXPECT_EQ(scene.creations, 1);
    // The entry keeps its model pointer, so the second frame updates that model instead of asking
    // the scene for another.
    EXPECT_EQ(model.shown, 2);
  }
}

TEST(RemoteCarsTest, TheOwnEntryAndCarsWithoutAnInstanceMoveNothing) {
  std::vector<TDriverInfRec> cars = {Car("*Base", 1, 10), Car("Alpha", 2, 10), Car("Bravo", -1, 10)};
  TRecordingScene scene;
  // The first entry is the own one and the third has model index -1, which leaves Alpha with
  // instance 2 as the only car placed.
  EXPECT_EQ(PlaceRemoteCars(cars, Frame(true, "*Base"), scene), 1);
  EXPECT_EQ(scene.instances.count(1), 0u);
  EXPECT_EQ(scene.instances.count(2), 1u);
  EXPECT_EQ(scene.creations, 1);
  // A model resource the project lacks is tried again the next frame.
  cars[1].ModelName = "Bus";
  // Clearing the pointer makes the step ask for a model again. Bus is unknown, the pointer stays
  // null, and each of the two frames tries once: 1 + 2 = 3.
  cars[1].DrivingModel = nullptr;
  PlaceRemoteCars(cars, Frame(true, "*Base"), scene);
  PlaceRemoteCars(cars, Frame(true, "*Base"), scene);
  EXPECT_EQ(scene.creations, 3);
}

TEST(RemoteCarsTest, OfNineMembersEightArePlaced) {
  std::vector<TDriverInfRec> cars;
  for (int i = 0; i < 9; ++i) cars.push_back(Car("P" + std::to_string(i), i + 1, 0));
  TRecordingScene scene;
  // The ninth entry is ignored entirely: its instance 9 is not placed and its update mark stays
  // set.
  EXPECT_EQ(PlaceRemoteCars(cars, Frame(false, "nobody"), scene), 8);
  EXPECT_EQ(scene.instances.count(9), 0u);
  EXPECT_TRUE(cars[8].isUpdated);
  // Disabled labels and car receiving off leave the entries alone.
  TRemoteCarFrame frame = Frame(false, "nobody");
  // One enabled label lets one car through; with receiving off the count is zero whatever the
  // labels say.
  frame.LabelEnabled = [](int index) { return index == 3; };
  EXPECT_EQ(PlaceRemoteCars(cars, frame, scene), 1);
  frame.CarReceiving = false;
  EXPECT_EQ(PlaceRemoteCars(cars, frame, scene), 0);
}
