// What a car tells and keeps: its accelerations over each step, the raw
// 320-byte record, stored directions, its attitude apart from its angles,
// states kept until set again, and the values a replay sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "TestHost.h"
#include "Tour.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// NaN compares false with everything, so a range check written as "below or above the limits" lets
// it through. The refusal tests use it for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tolerance of 0 asks for equal values. The checks do not stop at the first failure, so all
// three axes are reported, each with the given text.
void ExpectVector(const TPoint3D& a, const TPoint3D& b, double tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A car at rest at the origin facing +z (wheel base 2.7), driven by the user.
class HostCarMotion : public ::testing::Test {
 protected:
  // The order matters: the world exists once the project does, and the driver is fetched after the
  // drive has started on this car. ZqMust ends the test early if there is no world.
  void SetUp() override {
    host->NewProject("Motion");
    world = ZqMust(host->World());
    car = world->CreateCar(nullptr, {0, 0, 0}, 0);
    world->StartDrive(*car);
    driver = host->GetMainForm()->GetMainDriver();
  }
  void Steps(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) host->Step(dt);
  }
  IZqCarInstance& Car() { return *car; }
  IZqVehicleLogs& Logs() { return *car; }
  // Every form a car answers its motion in gives these three vectors.
  void ExpectMotion(const TPoint3D& linear, const TPoint3D& velocity, const TPoint3D& acceleration,
                    const char* when) {
    // Adds the moment being checked to every failure below, as the same checks run several times
    // in one test. In the linear vector x is sideways, y up and z forward; in the angular ones x
    // is the turn about the vertical axis.
    SCOPED_TRACE(when);
    ExpectVector(Car().GetLinearAcceleration(), linear, 1e-6, "linear");
    ExpectVector(Car().GetAngularVelocity(), velocity, 1e-6, "angular velocity");
    ExpectVector(Car().GetAngularAcceleration(), acceleration, 1e-6, "angular acceleration");
    ExpectVector(ToPoint3D(Car().GetAccelerationVector()), linear, 1e-5, "acceleration vector");
    // The single-number form is the forward part only, so sideways and vertical acceleration do
    // not show in it.
    EXPECT_NEAR(Car().GetAcceleration(), linear.z, 1e-6);
    ExpectVector(ToPoint3D(Logs().GetLocalAcceleration()), linear, 1e-5, "logged linear");
    ExpectVector(ToPoint3D(Logs().GetRotSpeed()), velocity, 1e-5, "logged rotation speed");
    ExpectVector(ToPoint3D(Logs().GetRotAccel()), acceleration, 1e-5, "logged rotation acceleration");
  }
  TZqTestHost host;
  TZqHostWorld* world = nullptr;
  TZqHostCar* car = nullptr;
  IZqMainDriver* driver = nullptr;
};

// Throttle 1 gives 3 m/s2, so ten steps of 0.1 s reach 3 m/s.
TEST_F(HostCarMotion, AccelerationsOfTheHostModelByHand) {
  ExpectMotion({}, {}, {}, "before the first step");
  driver->SetThrottle(1);
  Steps(10);
  ExpectMotion({0, 0, 3}, {}, {}, "ten steps at throttle 1");

  // At 3 m/s, steering 0.5 turns the car right at 3 tan(0.25) / 2.7 rad/s.
  driver->SetThrottle(0);
  driver->SetSteering(0.5);
  // 3 x 0.255342 / 2.7 is 0.283713 rad/s, negative for a right turn. Sideways that gives 3 x
  // 0.283713 = 0.851140 m/s2, and reaching the rate within one 0.1 s step gives 2.837132 rad/s2.
  // Nothing slows the car at throttle 0, so the forward part is 0.
  Steps(1);
  ExpectMotion({-0.851140, 0, 0}, {-0.283713, 0, 0}, {-2.837132, 0, 0}, "first step of the turn");
  // The turn rate no longer changes, so the angular acceleration falls to 0 while the sideways
  // pull stays.
  Steps(1);
  ExpectMotion({-0.851140, 0, 0}, {-0.283713, 0, 0}, {}, "second step of the turn");

  // Losing the rate of -0.283713 within one step gives the same angular acceleration with the
  // opposite sign.
  driver->SetSteering(0);
  Steps(1);
  ExpectMotion({}, {}, {2.837132, 0, 0}, "straight again");
}

// The override sets only speed, yaw and position; the host works out the accelerations from their
// change over the step.
TEST_F(HostCarMotion, AnOverrideTurningTheCarGivesItsLateralAcceleration) {
  car->SetBeforePhysicsCallback([](IZqCarInstance*, bool& overridePhysics, double) { overridePhysics = true; });
  car->SetPhysicsOverrideCallback([](IZqCarInstance* c, double) {
    c->SetSpeedMS(10);
    c->SetYawAngle(c->GetYawAngle() + 0.01);
    c->SetPosition(c->GetPosition() + TPoint3D{0, 0.05, 0});
  });
  // Forward (10 - 0) / 0.1 = 100. The yaw changes by 0.01 in 0.1 s, so the rate is 0.1 and the
  // sideways part 10 x 0.1 = 1. The climb goes from 0 to 0.05 / 0.1 = 0.5 m/s, which is 5 m/s2.
  Steps(1);
  ExpectMotion({1.0, 5, 100}, {0.1, 0, 0}, {1, 0, 0}, "from rest to 10 m/s, climbing 0.5 m/s");
  // Speed, climb and turn rate repeat, so only the sideways part remains.
  Steps(1);
  ExpectMotion({1.0, 0, 0}, {0.1, 0, 0}, {}, "turning on at 10 m/s");
}

TEST_F(HostCarMotion, APlacementFromOutsideTheStepIsAResetUntilCleared) {
  EXPECT_TRUE(Car().IsPositionReset());  // placed at its start
  Car().Reset();
  // The override places the car too, but from inside the step. That is ordinary motion and must
  // not raise the flag again.
  Car().SetPhysicsOverrideCallback([](IZqCarInstance* c, double) { c->SetPosition(TPoint3D{0, 0, 1}, 3.0); });
  Car().SetBeforePhysicsCallback([](IZqCarInstance*, bool& override, double) { override = true; });
  Steps(1);
  EXPECT_FALSE(Car().IsPositionReset());
  // The same kind of call made between steps does raise it, and it stays up until Reset.
  Car().SetPosition(TPoint3D{5, 0, 5}, 3.0);
  EXPECT_TRUE(Car().IsPositionReset());
  Car().Reset();
  EXPECT_FALSE(Car().IsPositionReset());
}

TEST_F(HostCarMotion, DynamicsCallsOfAPluginModel) {
  EXPECT_THROW(Car().GetRoadHeight({0, 0, 0}, {1000, 0, 1000}), EZqError);  // no ground there
  EXPECT_EQ(Car().GetWheelFrictionX(0), 1);
  EXPECT_EQ(Car().GetWheelFrictionY(3), 1);
  // Wheels are numbered 0 to 3, so 4 and -1 are the first indexes outside the range.
  EXPECT_THROW(Car().GetWheelFrictionX(4), EZqError);
  EXPECT_THROW(Car().SetWheelSlip(-1, 0, 0), EZqError);
  Car().SetWheelState(2, TZqWheelState{0.1, 0, 0.2});
  // The third value of the wheel state is the slip ratio, while in SetWheelSlip below the third
  // argument is the slip angle.
  EXPECT_EQ(car->WheelState(2).SlipRatio, 0.2);
  Car().SetWheelSlip(2, 0.3, 0.4);
  EXPECT_EQ(car->WheelState(2).SlipAngle, 0.4);
  Car().SetDistance(12.5);
  EXPECT_EQ(Car().GetDistance(), 12.5);
  // Zero is the lower limit of a distance; negative and NaN values are refused.
  EXPECT_THROW(Car().SetDistance(-1), EZqError);
  EXPECT_THROW(Car().SetDistance(kNaN), EZqError);
  const TPoint3D p{3, 1, 4};
  EXPECT_EQ(Car().AdjustPosition(p).z, p.z);
}

TEST_F(HostCarMotion, TrafficFollowingACurveAcceleratesTowardsItsCentre) {
  const double radius = 100;
  // The number beside the 300 m length is the curvature, 1 / 100 per metre.
  TZqHostRoad* road = world->AddRoad("Ring", {}, 0, {{300, 1 / radius}}, 1, 3.5);
  TZqHostCar* traffic = world->AddTrafficVehicle(nullptr, *road->Lane(1), 10, 10);
  Steps(2);
  // Traffic's speed runs along the road's parameter: 10 m/s of it turn the
  // car by 10 / 100 rad/s, to the left.
  EXPECT_NEAR(traffic->GetAngularVelocity().x, 10 / radius, 1e-9);
  // Speed times turn rate: 10 x 0.1 = 1 m/s2. It is positive because the curve goes left, the
  // opposite of the right turn driven by hand. The speed is constant, so the forward part is 0.
  EXPECT_NEAR(traffic->GetLinearAcceleration().x, 100 / radius, 1e-9);
  EXPECT_NEAR(traffic->GetLinearAcceleration().z, 0, 1e-9);
}

TEST_F(HostCarMotion, SpeedsEngineSpeedsAndUserVariablesThatCannotBeAreRefused) {
  // 1000.5 and -1001 lie just outside the range and 1e308 far outside it. A refused value must
  // leave the speed at 0, not merely throw.
  for (double bad : {1e308, -1e308, 1000.5, -1001.0, kNaN}) {
    EXPECT_THROW(car->SetSpeedMS(bad), EZqError) << bad;
    EXPECT_EQ(car->GetSpeedMS(), 0) << bad;
  }
  // The limit itself is allowed. GetSpeed answers in km/h, so -1000 m/s reads as -1000 x 3.6 =
  // -3600.
  car->SetSpeedMS(-1000);
  EXPECT_EQ(car->GetSpeed(), -3600);
  EXPECT_THROW(Car().SetRPM(-5), EZqError);
  // The refused value leaves the engine speed the car started with.
  EXPECT_EQ(Car().GetRPM(), 800);
  EXPECT_THROW(host->SetUserVariable(0, kNaN), EZqError);
  EXPECT_THROW(host->SetUserVariable(0, std::numeric_limits<double>::infinity()), EZqError);
  EXPECT_EQ(host->GetUserVariable(0), 0);

  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("model add Red car 4 1.5 1.5 ff0000");
  // Counted before the refused line, so the check at the end shows that no half-made car stays in
  // the world.
  const size_t cars = world->Cars().size();
  // Catches by hand instead of using EXPECT_THROW because the text of the message is checked as
  // well.
  try {
    tour.Execute("car add X Red 0 0 0 1e308");
    ADD_FAILURE() << "accepted";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("speed must be a number from -1000 to 1000 m/s"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(world->Cars().size(), cars);
}

// ------------------------------------------------------------ state

class HostCarState : public HostCarMotion {};

TEST_F(HostCarState, TheRecordStandsAsSetUntilTheHostModelNextRuns) {
  VehicleLogInputType fresh;
  EXPECT_EQ(Car().GetLogValues().Distance, 0);
  // Makes the record differ from zero first, so the comparison proves that Initialize clears it.
  fresh.Distance = 1;
  fresh.Initialize();
  const VehicleLogInputType zero{};
  EXPECT_EQ(std::memcmp(&fresh, &zero, sizeof fresh), 0);

  uint8_t bytes[320];
  // Gives 3, 10, 17 and so on, wrapping past 255: byte 37 is 262 - 256 = 6. The pattern repeats
  // only after 256 bytes, so a field copied to a slightly wrong place shows up.
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  CarDynamicsStateType state;
  std::memcpy(&state, bytes, sizeof bytes);
  car->SetBeforePhysicsCallback([](IZqCarInstance*, bool& overridePhysics, double) { overridePhysics = true; });
  car->SetPhysicsOverrideCallback([&](IZqCarInstance* c, double) {
    // Sets the car's own speed, which is apart from the speed bytes in the record. The next stage
    // starts from this 4 m/s.
    c->SetSpeedMS(4);
    c->SetDynamicsState(state);
  });
  // Two steps show that the host does not write into the record while the override runs.
  Steps(2);
  VehicleLogInputType read = Car().GetLogValues();
  EXPECT_EQ(std::memcmp(&read, bytes, sizeof bytes), 0);

  // The host's model writes what it knows and keeps the rest.
  car->SetPhysicsOverrideCallback(nullptr);
  // The callback before physics still asks for an override, but with no override callback left the
  // host's model runs. Throttle 0.5 gives 1.5 m/s2, so one step takes the speed from 4 to 4 + 0.15
  // = 4.15 m/s.
  driver->SetThrottle(0.5);
  Steps(1);
  read = Car().GetLogValues();
  // Fields are read at fixed byte offsets, so moving one within the record breaks this test:
  // distance at 32, speed at 40, velocity at 48, linear acceleration at 64 and throttle at 160.
  uint8_t after[320];
  std::memcpy(after, &read, sizeof after);
  double distance, speed;
  std::memcpy(&distance, after + 32, 8);
  std::memcpy(&speed, after + 40, 8);
  EXPECT_EQ(distance, Car().GetDistanceTravelled());
  EXPECT_EQ(speed, Car().GetSpeedMS());
  EXPECT_NEAR(speed, 4.15, 1e-12);
  float velocity[4], linear[3];
  std::memcpy(velocity, after + 48, sizeof velocity);
  std::memcpy(linear, after + 64, sizeof linear);
  EXPECT_FLOAT_EQ(velocity[2], 4.15f);
  EXPECT_FLOAT_EQ(linear[2], 1.5f);
  double throttle;
  std::memcpy(&throttle, after + 160, 8);
  EXPECT_EQ(throttle, 0.5);
  // These ranges must still hold the pattern. Bytes 32 to 107 and 152 to 183 are left out, since
  // the host's model may write there.
  for (auto [from, to] : {std::pair{0, 32}, {108, 152}, {184, 320}})
    EXPECT_EQ(std::memcmp(after + from, bytes + from, static_cast<size_t>(to - from)), 0) << from;
}

TEST_F(HostCarState, TheAttitudePairStandsApartFromTheAngles) {
  IZqCarInstance& c = Car();
  // The same car seen through another interface, where SetPitch and SetRoll set the angles instead
  // of the separate attitude pair.
  IZqModelInstance& instance = *car;
  c.SetPitch(0.2);
  c.SetRoll(-0.3);
  EXPECT_EQ(c.GetPitchAngle(), 0);
  EXPECT_EQ(c.GetRollAngle(), 0);
  EXPECT_FLOAT_EQ(c.GetPitch(), 0.2f);
  EXPECT_FLOAT_EQ(c.GetRoll(), -0.3f);
  instance.SetPitch(0.2);
  instance.SetRoll(0.05);
  EXPECT_EQ(c.GetPitchAngle(), 0.2);
  EXPECT_EQ(c.GetRollAngle(), 0.05);
  EXPECT_EQ(static_cast<IZqLoggedVehicle&>(*car).GetPitch(), 0.2);  // the logs' pair is the angles
  // Still the value from the first call: setting the angle does not touch the pair until a step
  // runs.
  EXPECT_FLOAT_EQ(c.GetPitch(), 0.2f);
  EXPECT_THROW(c.SetPitch(std::numeric_limits<float>::quiet_NaN()), EZqError);

  // Heading 90 degrees, pitch angle 0.1: the nose goes down along +x.
  c.SetYawAngle(std::numbers::pi / 2);
  c.SetPitchAngle(0.1);
  // A positive pitch angle points the nose down, so y is -sin(0.1), about -0.0998, and cos(0.1),
  // about 0.995, is left along +x.
  ExpectVector(c.GetDirectionVector(), {std::cos(0.1), -std::sin(0.1), 0}, 1e-12, "direction");
  ExpectVector(ToPoint3D(c.GetBodyDirection()), {std::cos(0.1), -std::sin(0.1), 0}, 1e-7, "body direction");
  Steps(1);
  // The step refills the pair from the angles. Pitch changes sign, 0.1 becoming -0.1, while roll
  // keeps its sign.
  EXPECT_FLOAT_EQ(c.GetPitch(), -0.1f);
  EXPECT_FLOAT_EQ(c.GetRoll(), 0.05f);
  EXPECT_EQ(c.GetPitchAngle(), 0.1);
}

TEST_F(HostCarState, ADirectionSetDirectlyStandsUntilTheNextStep) {
  IZqCarInstance& c = Car();
  ExpectVector(c.GetDirectionVector(), {0, 0, 1}, 0, "a new car");
  // The length is 5, so the stored vector is 3/5 and 4/5.
  c.SetDirectionVector({3, 0, 4});
  ExpectVector(c.GetDirectionVector(), {0.6, 0, 0.8}, 1e-15, "kept as a unit vector");
  // Sets the body direction, which is stored separately from the direction vector.
  c.SetDirection3({0, 1, 0});
  ExpectVector(ToPoint3D(c.GetBodyDirection()), {0, 1, 0}, 0, "body direction");
  ExpectVector(c.GetDirectionVector(), {0.6, 0, 0.8}, 1e-15, "the other one stays");
  // None of these has a usable length: the first is zero, the second NaN, and the squares in the
  // third overflow to infinity.
  for (const TPoint3D& bad : {TPoint3D{}, TPoint3D{kNaN, 0, 1}, TPoint3D{1e308, 1e308, 0}})
    EXPECT_THROW(c.SetDirectionVector(bad), EZqError);
  EXPECT_THROW(c.SetBodyDirection({}), EZqError);
  // The angles were never changed, so the step brings both directions back to heading 0, along +z.
  Steps(1);
  ExpectVector(c.GetDirectionVector(), {0, 0, 1}, 1e-15, "after a step");
  ExpectVector(ToPoint3D(c.GetBodyDirection()), {0, 0, 1}, 1e-7, "body after a step");
}

TEST_F(HostCarState, WipersBeltAndTransmissionAreKeptThroughSteps) {
  IZqCarInstance& c = Car();
  EXPECT_FALSE(c.GetSeatBelt());
  EXPECT_EQ(c.GetWipers(), ZqWiper::Off);
  c.SetWipers(ZqWiper::High);
  // Both pairs of wiper calls work on one value, so what is set through one name is read through
  // the other. High is 2 and Low is 1.
  EXPECT_EQ(c.GetWiperStatus(), 2);
  c.SetWiperStatus(ZqWiper::Low);
  EXPECT_EQ(c.GetWipers(), 1);
  for (int bad : {3, -1, 255}) EXPECT_THROW(c.SetWipers(bad), EZqError) << bad;
  // A refused setting leaves the last good one in place.
  EXPECT_EQ(c.GetWipers(), 1);
  c.SetSeatBelt(true);
  c.SetTransmissionState(5);
  driver->SetThrottle(1);
  Steps(3);
  EXPECT_EQ(c.GetWipers(), 1);
  EXPECT_TRUE(c.GetSeatBelt());
  EXPECT_EQ(c.GetTransmissionState(), 5);
}

TEST_F(HostCarState, ValuesAReplaySetStandUntilTheHostModelNextRuns) {
  TZqHostRoad* road = world->AddRoad("Main", {}, 0, {{100, 0}}, 2, 3.5);
  road->SetSpeedLimit(50);
  TZqLaneFrame frame;
  // Places the car 20 m along lane 1, so the host's model has a real lane to find once the replay
  // ends.
  ASSERT_TRUE(road->Lane(1)->GetFrame(20, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame));
  car->SetPosition(frame.Position);
  struct {
    int lane = -1, limit = -1;
    double width = -1;
  } logged;
  // Only the address is used, as the key under which the handler is added, started and stopped.
  const char owner = 0;
  // Copies the values at the end of the frame, which shows that what the override sets is already
  // in place when logging reads it.
  host->LogServer().AddFrameEndHandler(&owner, [&] {
    logged = {Logs().GetLaneNumber(), Logs().GetSpeedLimit(), Logs().GetLaneWidth()};
  });
  host->LogServer().StartLogging({{&owner, TZqLogMethodKind::FrameEnd}});

  bool replay = true;
  // Captures replay by reference, so changing the variable later hands the car back to the host's
  // model without a new callback.
  car->SetBeforePhysicsCallback([&](IZqCarInstance*, bool& overridePhysics, double) { overridePhysics = replay; });
  car->SetPhysicsOverrideCallback([](IZqCarInstance* c, double) {
    c->SetLaneNumber(7);
    c->SetSpeedLimit(99);
    c->SetLaneWidth(9.5);
  });
  Steps(1);
  EXPECT_EQ(Logs().GetLaneNumber(), 7);
  EXPECT_EQ(Logs().GetSpeedLimit(), 99);
  EXPECT_EQ(Logs().GetLaneWidth(), 9.5);
  EXPECT_EQ(logged.lane, 7);
  EXPECT_EQ(logged.limit, 99);
  EXPECT_EQ(logged.width, 9.5);

  replay = false;
  // The model now overwrites all three from the road under the car: lane 1, its limit of 50 and
  // its lane width of 3.5.
  Steps(1);
  EXPECT_EQ(Logs().GetLaneNumber(), 1);
  EXPECT_EQ(Logs().GetSpeedLimit(), 50);
  EXPECT_EQ(Logs().GetLaneWidth(), 3.5);
  EXPECT_EQ(logged.lane, 1);
  // The handler writes to a local of this test and the fixture's host lives longer, so logging
  // stops before the local goes.
  host->LogServer().StopLogging({{&owner, TZqLogMethodKind::FrameEnd}});
}

}  // namespace

namespace {

// The nearest border models each side of the car, within 25 m along it.
TEST(HostBorderDistances, TakeTheNearestModelEachSideWithinReach) {
  TZqTestHost host;
  host->NewProject("Borders");
  TZqHostWorld& world = *ZqMust(host->World());
  // Facing +x, the car has -z on its left and +z on its right, so the sideways distance is simply
  // the size of z.
  TZqHostCar* car = world.CreateCar(nullptr, {0, 0, 0}, std::numbers::pi / 2);  // facing +x
  IZqObject* nearLeft = world.AddModelInstance(nullptr, {5, 0, -2});
  IZqObject* nearRight = world.AddModelInstance(nullptr, {5, 0, 3});
  IZqObject* farRight = world.AddModelInstance(nullptr, {-8, 0, 7});
  // Only 1 m to the side, nearer than any other model, but 100 m ahead and so beyond the 25 m
  // reach.
  IZqObject* outOfReach = world.AddModelInstance(nullptr, {100, 0, 1});
  IZqVehicleLogs& logs = *car;
  double left = -1, right = -1;
  IZqObject *leftModel = nullptr, *rightModel = nullptr;
  // The nearer right model comes after the farther one and the one out of reach comes first, so
  // taking the first match would give a wrong answer.
  logs.GetBorderDistances({outOfReach, farRight, nearRight, nearLeft}, left, right, leftModel, rightModel);
  EXPECT_NEAR(2, left, 1e-9);
  EXPECT_NEAR(3, right, 1e-9);
  EXPECT_EQ(nearLeft, leftModel);
  EXPECT_EQ(nearRight, rightModel);

  // No models, or none in reach: 0 and none on both sides.
  for (const std::vector<IZqObject*>& models : {std::vector<IZqObject*>{}, std::vector<IZqObject*>{outOfReach}}) {
    // The variables still hold 2, 3 and the models from the call above, so the zeros and nulls
    // must be written by this one.
    logs.GetBorderDistances(models, left, right, leftModel, rightModel);
    EXPECT_EQ(0, left);
    EXPECT_EQ(0, right);
    EXPECT_EQ(nullptr, leftModel);
    EXPECT_EQ(nullptr, rightModel);
  }
}

}  // namespace
