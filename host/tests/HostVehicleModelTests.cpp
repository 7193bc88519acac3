// The kinematic bicycle model of the world's cars, driven through the main
// driver, with its callbacks, gears and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestHost.h"

namespace {

// Drives a car of the host's world in fixed time steps and compares its motion with figures worked
// out by hand. The fixture puts the car under the main driver; a test sets inputs on the driver,
// steps the host, then reads position, speed, RPM and gear from the car. Callbacks set on the car
// can change the applied inputs or take the place of the model for a step. Inputs persist between
// steps, so a test has to reset a pedal before checking another one by itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectPoint(const TPoint3D& a, const TPoint3D& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A car at rest at the origin facing +z (wheel base 2.7), driven by the user.
class HostVehicleModel : public ::testing::Test {
 protected:
  // The order matters: the project comes first, then the car in its world, and StartDrive ties
  // that car to the main driver through which the tests steer.
  void SetUp() override {
    host->NewProject("Model");
    car = host->World()->CreateCar(nullptr, {0, 0, 0}, 0);
    host->World()->StartDrive(*car);
    driver = host->GetMainForm()->GetMainDriver();
  }
  void Steps(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) host->Step(dt);
  }
  TZqTestHost host;
  TZqHostCar* car = nullptr;
  IZqMainDriver* driver = nullptr;
};

TEST_F(HostVehicleModel, ThrottleSteeringAndBrakeByHand) {
  EXPECT_EQ(driver->GetCar(), static_cast<IZqCarInstance*>(car));
  EXPECT_EQ(car->GetWheelBase(), 2.7);
  EXPECT_EQ(car->GetAutoGearBoxStatus(), ZqCarGear::Drive);  // a new car stands in D, engine on
  EXPECT_TRUE(driver->IsEngineOn());

  driver->SetThrottle(1);
  Steps(10);
  // Full throttle adds 0.3 m/s per 0.1 s step, and each step moves the car with the speed already
  // raised: 0.03 * (1 + 2 + ... + 10) = 1.65, not the 1.5 of continuous motion.
  ExpectPoint(car->GetPosition(), {0, 0, 1.65}, 1e-9);
  EXPECT_NEAR(car->GetSpeedMS(), 3, 1e-12);
  EXPECT_NEAR(car->GetSpeed(), 10.8, 1e-9);
  EXPECT_NEAR(car->GetRPM(), 1100, 1e-9);
  EXPECT_NEAR(car->GetAppliedThrottle(), 1, 0);

  driver->SetThrottle(0);
  driver->SetSteering(0.5);
  Steps(10);
  // The figure is that of a 0.25 rad wheel angle at half steering: 3 m travelled / 2.7 wheel base
  // * tan(0.25) = 0.2837 rad. A right turn lowers the heading and takes the car towards -x.
  EXPECT_NEAR(static_cast<IZqCarInstance&>(*car).GetDirection(), -0.283713, 1e-6);  // turned right
  ExpectPoint(car->GetPosition(), {-1.220473, 0, 4.495781}, 1e-6);
  EXPECT_NEAR(car->GetSpeedMS(), 3, 1e-12);  // no drag

  driver->SetBrake(1);
  driver->SetSteering(0);
  // Full braking takes 0.8 m/s per step, so the speed runs 2.2, 1.4, 0.6 and then 0. The fourth
  // step would go below zero and has to end at exactly 0, or the brake would push the car
  // backwards.
  Steps(3);
  EXPECT_GT(car->GetSpeedMS(), 0);
  Steps(1);
  EXPECT_EQ(car->GetSpeedMS(), 0);
  const TPoint3D stopped = car->GetPosition();
  ExpectPoint(stopped, {-1.338041, 0, 4.898991}, 1e-6);
  // The brake is still fully on here, and a standing car must not creep in either direction.
  Steps(5);
  EXPECT_EQ(car->GetPosition(), stopped);
  EXPECT_EQ(car->GetSpeedMS(), 0);
}

TEST_F(HostVehicleModel, GearsSetWhichWayTheThrottleDrives) {
  struct Case {
    const char* name;
    int autoGear;     // 0: use the manual gear
    int manualGear;
    bool engineOn;
    double speed;     // after 1 s at full throttle
    double rpm;
    int shown;
  };
  const Case cases[] = {
      {"drive", ZqDriverGear::Drive, 0, true, 3, 1100, ZqCarGear::Drive},
      {"second", ZqDriverGear::Second, 0, true, 3, 1100, ZqCarGear::Second},
      {"low", ZqDriverGear::Low, 0, true, 3, 1100, ZqCarGear::Second},
      {"reverse", ZqDriverGear::Reverse, 0, true, -3, 1100, ZqCarGear::Reverse},
      {"neutral", ZqDriverGear::Neutral, 0, true, 0, 800, ZqCarGear::Neutral},
      {"park", ZqDriverGear::Park, 0, true, 0, 800, ZqCarGear::Neutral},
      {"engine off", ZqDriverGear::Drive, 0, false, 0, 0, ZqCarGear::Drive},
      {"manual third", 0, 3, true, 3, 1100, ZqCarGear::Drive},
      {"manual reverse", 0, ZQ_MANUAL_REVERSE, true, -3, 1100, ZqCarGear::Reverse},
      {"manual neutral", 0, ZQ_MANUAL_NEUTRAL, true, 0, 800, ZqCarGear::Neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new car at rest, so speed from the previous case cannot leak in. StartDrive
    // moves the same driver over to it.
    TZqHostCar* next = host->World()->CreateCar(nullptr, {}, 0);
    host->World()->StartDrive(*next);
    // Chooses which of the two gear settings counts: the manual gear with external control on, the
    // automatic one with it off.
    driver->SetExternalGearControl(c.autoGear == 0);
    if (c.autoGear) driver->SetAutoGearBoxStatus(c.autoGear);
    else driver->SetManualGear(c.manualGear);
    // Set in both directions for each case, since the "engine off" row would otherwise affect the
    // rows after it.
    c.engineOn ? driver->SetEngineOn() : driver->SetEngineOff();
    driver->SetThrottle(1);
    Steps(10);
    EXPECT_NEAR(next->GetSpeedMS(), c.speed, 1e-12);
    EXPECT_NEAR(next->GetRPM(), c.rpm, 1e-9);
    // The car shows fewer gears than the driver can choose: low appears as Second, park as Neutral
    // and manual third as Drive. Switching the engine off leaves the shown gear at Drive.
    EXPECT_EQ(next->GetAutoGearBoxStatus(), c.shown);
  }
  EXPECT_THROW(driver->SetAutoGearBoxStatus(3), EZqError);
  EXPECT_THROW(driver->SetManualGear(8), EZqError);
}

TEST_F(HostVehicleModel, ClutchAndParkBrakeTakeTheirShare) {
  driver->SetThrottle(1);
  driver->SetClutch(0.5);
  Steps(10);
  // Half clutch lets half the drive through: 3 m/s² * 0.5 for 1 s gives 1.5 m/s.
  EXPECT_NEAR(car->GetSpeedMS(), 1.5, 1e-12);
  driver->SetClutch(0);
  driver->SetThrottle(0);
  driver->SetParkBrake(0.25);  // 2 m/s² for 1 s
  // At 2 m/s² the 1.5 m/s are gone after 0.75 s; the remaining steps must hold the car at 0.
  Steps(10);
  EXPECT_NEAR(car->GetSpeedMS(), 0, 1e-12);
}

TEST_F(HostVehicleModel, AnOverrideCallbackMovesTheCarOnlyWhenTheFlagIsRaised) {
  bool raise = true;
  int overrides = 0;
  // raise is captured by reference, so the test can switch the override on and off later without
  // setting the callback again.
  car->SetBeforePhysicsCallback([&](IZqCarInstance*, bool& overridePhysics, double) { overridePhysics = raise; });
  car->SetPhysicsOverrideCallback([&](IZqCarInstance* c, double dt) {
    ++overrides;
    c->SetPosition({5, 0, c->GetPosition().z + 10 * dt});
    c->SetSpeedMS(10);
    c->SetRPM(2000);
  });
  driver->SetThrottle(1);
  Steps(2);
  EXPECT_EQ(overrides, 2);
  // Each 0.1 s step adds 10 * 0.1 = 1 to z, hence 2 after two steps.
  ExpectPoint(car->GetPosition(), {5, 0, 2}, 1e-12);  // the model did not run
  EXPECT_EQ(car->GetRPM(), 2000);

  raise = false;  // the callback alone changes nothing: the model runs
  Steps(1);
  EXPECT_EQ(overrides, 2);
  // The model goes on from the speed the override left: 10 plus 0.3 for one step at full throttle.
  EXPECT_NEAR(car->GetSpeedMS(), 10.3, 1e-12);

  // The flag alone, without an override callback, leaves the model running.
  raise = true;
  car->SetPhysicsOverrideCallback(nullptr);
  Steps(1);
  EXPECT_NEAR(car->GetSpeedMS(), 10.6, 1e-12);
}

TEST_F(HostVehicleModel, ADriveInputCallbackReplacesWhatTheCarApplies) {
  driver->SetThrottle(1);
  // The callback gets the inputs by reference and changes just what is applied in the step.
  // Throttle 1 becomes 0.5, so 1 s gives 1.5 m/s, while the driver's own value stays 1.
  car->SetCalculateDriveInput([](double, double& throttle, double& brake, double&, double&) {
    throttle *= 0.5;
    brake = 0;
  });
  Steps(10);
  EXPECT_NEAR(car->GetSpeedMS(), 1.5, 1e-12);
  EXPECT_EQ(car->GetThrottle(), 1);  // what the driver gave
  EXPECT_EQ(car->GetAppliedThrottle(), 0.5);
}

TEST_F(HostVehicleModel, ACallbackGivingNoNumberLeavesTheCarAsItWas) {
  driver->SetThrottle(1);
  Steps(5);
  const TPoint3D before = car->GetPosition();
  const double speed = car->GetSpeedMS();
  int afterCalls = 0;
  car->SetAfterPhysicsHandler([&](IZqCarInstance*, double) { ++afterCalls; });
  car->SetCalculateDriveInput([](double, double& throttle, double&, double&, double&) { throttle = kNaN; });
  // A value that is not finite in the drive input is logged and does not throw, unlike the
  // override case further down.
  Steps(1);
  EXPECT_EQ(car->GetPosition(), before);
  EXPECT_EQ(car->GetSpeedMS(), speed);
  EXPECT_EQ(afterCalls, 1);  // after-physics comes always
  EXPECT_NE(host.LogText().find("stays as it was: the drive input gave a value that is not a finite number"),
            std::string::npos);

  // An override callback that tries to set no number is refused there; the
  // step goes on and then raises what the callback met.
  car->SetCalculateDriveInput(nullptr);
  car->SetBeforePhysicsCallback([](IZqCarInstance*, bool& o, double) { o = true; });
  car->SetPhysicsOverrideCallback([](IZqCarInstance* c, double) {
    c->SetSpeedMS(99);
    c->SetPosition({kNaN, 0, 0});
  });
  EXPECT_THROW(Steps(1), EZqError);
  // The after-physics handler has run for this step too, although the step ended in an exception.
  EXPECT_EQ(afterCalls, 2);
  EXPECT_EQ(car->GetPosition(), before);
  EXPECT_EQ(car->GetSpeedMS(), speed);  // the part already set is undone
}

TEST_F(HostVehicleModel, InputsAreClampedAndNoNumberIsRefused) {
  driver->SetThrottle(2);
  driver->SetSteering(-7);
  driver->SetBrake(-1);
  EXPECT_EQ(driver->GetThrottle(), 1);
  EXPECT_EQ(driver->GetSteering(), -1);
  EXPECT_EQ(driver->GetBrake(), 0);
  // Out-of-range numbers are clamped, but a NaN has no nearest limit, so it is refused with an
  // exception.
  EXPECT_THROW(driver->SetClutch(kNaN), EZqError);
  EXPECT_THROW(car->SetYawAngle(INFINITY), EZqError);
  EXPECT_THROW(car->SetPosition({0, kNaN, 0}), EZqError);
  EXPECT_THROW(car->SetSpeedMS(kNaN), EZqError);
  // The refused position must not be stored in part: x and z of that call were valid numbers.
  EXPECT_EQ(car->GetPosition(), (TPoint3D{0, 0, 0}));
}

TEST_F(HostVehicleModel, TheCarStandsOnTheGround) {
  host->Project()->Terrain().SetGrid(21, 21, 5, 5, 3);
  driver->SetThrottle(1);
  // The height is taken from the terrain during a step, so one step is needed before y can be read
  // as 3.
  Steps(1);
  EXPECT_NEAR(car->GetPosition().y, 3, 1e-12);
  // Wheels: the front pair at the position, the rear pair one wheel base back.
  const TPoint3D rearLeft = car->GetWheelPosition(2);
  EXPECT_NEAR(car->GetPosition().z - rearLeft.z, 2.7, 1e-9);
  EXPECT_NEAR(rearLeft.x, 0.8, 1e-9);  // left of +z is +x; track 1.6
  // Wheels are numbered 0 to 3; an index past them gives the zero point and does not throw.
  EXPECT_EQ(car->GetWheelPosition(4), (TPoint3D{}));
}

}  // namespace
