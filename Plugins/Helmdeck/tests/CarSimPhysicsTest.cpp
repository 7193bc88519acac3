// The CarSim physics model on a host car against the solver stand-in: the
// frame's solver time, the handlers, the inputs it sends, what it writes
// back into the car and the outputs to the rig.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "CarSimPhysicsModel.h"
#include "CarSimTestSupport.h"
#include "HelmdeckMain.h"
#include "HelmdeckMessages.h"
#include "NerevoSimulation.h"
#include "SENSOWheelThread.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqCars.h"

namespace {

std::vector<std::string> g_messages;
// A free function, because the message hook is replaced as a whole and has no access to the
// fixture. That is why the texts go into a global list, which SetUp empties.
bool Record(THelmdeckMessage, const std::string& text, int) {
  g_messages.push_back(text);
  return false;
}

class CarSimPhysics : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    // Remembers the hook in place before replacing it, so that TearDown can put it back.
    saved = GetHelmdeckMessageProc();
    SetHelmdeckMessageProc(&Record);
    host->NewProject("CarSim");
    car = ZqMust(host->Scene().AddCar("Ego", 20, 0, 1));
    host->Scene().SetDrivenCar(car);
    // The simfile path is stored with the car's model, where the physics model looks it up when it
    // starts a run.
    Model().SetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile", simfile);
    host->GetMainForm()->StartSimulation();
  }
  void TearDown() override {
    physics.reset();
    SetHelmdeckMessageProc(saved);
    SENSOWheel_GameController = false;
  }
  IZqThreeDeeStudio& Model() { return *ZqMust(car->GetModel()); }
  IZqMainDriver& Driver() { return *ZqMust(host->Scene().GetMainDriver()); }
  // Creates the physics model and hands it the fixture's car. Version "2016.1" makes it read the
  // AX_SM family of accelerations, which the record test sets.
  CarSimPhysicsModelClass& Take(TZqNerevoSimulation* rig = nullptr) {
    physics = Create<CarSimPhysicsModelClass>(rig, nullptr);
    physics->SetUseCarSimVersion("2016.1");
    physics->SetCarInstance(car);
    return *physics;
  }

  // Declared first and so destroyed last. The simfile below is written into its folder and the car
  // belongs to its scene.
  TZqTestHost host;
  TCarSimSolverStandIn standIn;
  std::string simfile = WriteSimfile(host.Folder().File("car.sim"));
  TZqHostCar* car = nullptr;
  Owned<CarSimPhysicsModelClass> physics;
  THelmdeckMessageProc saved = nullptr;
};

// Without a start delay the first frame makes 0.02 + 1.0 seconds of solver time, which is 1020
// steps. The tolerance allows one step more or less.
TEST_F(CarSimPhysics, FirstFrameRunsItsTimeAndTheSettlingSecond) {
  CarSimPhysicsModelClass& model = Take();
  host->Step(0.02);
  const double simulated = std::max(0.0, 0.02 - model.GetStartDelay()) + 1.0;
  EXPECT_EQ(standIn.Runs(), 1);
  EXPECT_NEAR(standIn.Steps(), simulated / 0.001, 1.01);
  EXPECT_NEAR(model.GetFullSimulationTime(), standIn.Steps() * 0.001, 1e-9);
  // The time left over is zero or slightly negative: steps are taken until the frame's time is
  // used up, so the overshoot stays under one step.
  EXPECT_LE(model.GetFloatingCalcTime(), 0);
  EXPECT_GT(model.GetFloatingCalcTime(), -0.001);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(CarSimPhysics, WithThePlatformAFrameSimulatesAtMost15ms) {
  auto rig = Create<TZqNerevoSimulation>();
  rig->Mappings().useMotionPlatform = true;
  CarSimPhysicsModelClass& model = Take(rig.get());
  // Takes the settling second out of the way, so that the loop counts ordinary frames alone.
  host->Step(0.02);
  for (int frame = 0; frame < 3; ++frame) {
    const int before = standIn.Steps();
    host->Step(0.04);
    // A frame of 40 ms is cut to 15 ms, or 15 steps. The overshoot carried between frames can move
    // this by one.
    EXPECT_NEAR(standIn.Steps() - before, 15, 1) << frame;
    EXPECT_LE(model.GetFloatingCalcTime(), 0);
    EXPECT_GT(model.GetFloatingCalcTime(), -0.001);
  }
}

// Accepts a point or a comma as decimal separator. Zero, negative, non-finite and unreadable texts
// all give 1, so the factor is always a positive finite number.
TEST_F(CarSimPhysics, HeightFactorReadsBothSeparatorsAndDefaultsToOne) {
  struct Case {
    const char* text;
    double factor;
  };
  for (Case c : {Case{"", 1}, Case{"0.5", 0.5}, Case{"0,5", 0.5}, Case{"2", 2}, Case{"0", 1}, Case{"-2", 1},
                 Case{"nan", 1}, Case{"inf", 1}, Case{"abc", 1}})
    EXPECT_EQ(CarSimHeightFactor(c.text), c.factor) << c.text;
  CarSimPhysicsModelClass& model = Take();
  host->Step(0.02);
  EXPECT_EQ(model.GetHeightMultiplier(), 1);
  const TPoint3D p{5, 2, 7};
  EXPECT_EQ(model.ToCarSimSpace(p).y, p.y);
}

// When called for a car that is not its own, the model takes the handler off that car and leaves
// the override flag false. The counting handler stands in for it and must not be called by the
// later physics step.
TEST_F(CarSimPhysics, AnotherCarLosesTheHandlerAndKeepsItsPhysics) {
  CarSimPhysicsModelClass& model = Take();
  TZqHostCar* other = ZqMust(host->Scene().AddCar("Other", 60, 0, 1));
  int calls = 0;
  other->SetBeforePhysicsHandler([&](IZqCarInstance*, bool&, double) { ++calls; });
  bool overridePhysics = false;
  model.BeforeDoPhysics(other, overridePhysics, 0.02);
  EXPECT_FALSE(overridePhysics);
  other->PhysicsStep(0.02);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(standIn.Runs(), 0);
}

// Traffic is driven by the host. The model is created directly here because Take would give it the
// fixture's car.
TEST_F(CarSimPhysics, AnAutoDrivenCarKeepsHostPhysics) {
  TZqHostCar* traffic =
      ZqMust(host->World()->AddTrafficVehicle(car->GetResource(), *host->Scene().Road().Lane(1), 5, 3));
  physics = Create<CarSimPhysicsModelClass>(nullptr, nullptr);
  physics->SetCarInstance(traffic);
  bool overridePhysics = false;
  physics->BeforeDoPhysics(traffic, overridePhysics, 0.02);
  EXPECT_FALSE(overridePhysics);
  EXPECT_EQ(standIn.Runs(), 0);
}

TEST_F(CarSimPhysics, GearStatusGivesTheTransmissionMode) {
  // Pairs of gear status and mode. Both 0 and 5 give 1, the value for statuses outside the four
  // particular ones.
  const int modes[][2] = {{3, 4}, {4, 2}, {1, -1}, {2, 0}, {0, 1}, {5, 1}};
  for (const auto& m : modes) EXPECT_EQ(CarSimTransmissionMode(m[0]), m[1]) << m[0];
  Take();
  host->Step(0.02);
  Driver().SetAutoGearBoxStatus(ZqDriverGear::Reverse);
  host->Step(0.02);
  EXPECT_EQ(standIn.Variable("IMP_MODE_TRANS"), -1);
}

// While settling, the model sends no throttle and a brake value of 15000000 whatever the driver
// does. The driver's brake of 0.5 stands for 7500000.
TEST_F(CarSimPhysics, InputsWhileSettlingThenTheDriversBrake) {
  Take();
  Driver().SetThrottle(1);
  Driver().SetBrake(0.5);
  host->Step(0.0);  // the settling second alone (its last step may drive)
  EXPECT_LE(standIn.Variable("IMP_THROTTLE_ENGINE"), 0.1);
  // The average spans ten samples, and at most the last one may be the driver's. That bounds the
  // brake at 0.9 * 15000000 + 0.1 * 7500000 = 14250000 and the throttle at 0.1.
  EXPECT_GE(standIn.Variable("IMP_PCON_BK"), 0.9 * 15000000 + 0.1 * 7500000);
  host->Step(0.02);  // twenty steps: the average holds only the driver's brake
  EXPECT_DOUBLE_EQ(standIn.Variable("IMP_PCON_BK"), 7500000);
  EXPECT_DOUBLE_EQ(standIn.Variable("IMP_THROTTLE_ENGINE"), 1);
}

// The wheel gets no torque until the solver time has passed 1.5 s. Damping follows the speed in
// km/h but is held between 40 and 200, so 30 gives 40, 120 gives 120 and 250 gives 200.
TEST_F(CarSimPhysics, SENSOWheelDampingAndTorque) {
  auto wheel = Create<TSENSOWheelThread>("SENSO-Wheel");
  SENSOWheelInterface = wheel.get();
  SENSOWheel_GameController = true;
  wheel->SetGainTorque(100);
  Take();
  standIn.Variable("M_SW") = -2;
  host->Step(0.02);
  EXPECT_EQ(wheel->GetSteeringTorque(), 0);
  // With the first frame this makes 25 * 0.02 = 0.5 s on top of the settling second.
  for (int frame = 0; frame < 24; ++frame) host->Step(0.02);  // to 1.5 s
  EXPECT_EQ(wheel->GetSteeringTorque(), 0);
  struct Case {
    double kmh;
    int damping;
  };
  for (Case c : {Case{30, 40}, Case{120, 120}, Case{250, 200}}) {
    // The solver's speed is in m/s.
    standIn.Variable("VX") = c.kmh / 3.6;
    host->Step(0.02);
    EXPECT_EQ(wheel->GetDamping(), c.damping) << c.kmh;
  }
  // The solver's moment of -2 reaches the wheel with its sign turned.
  EXPECT_GT(wheel->GetSteeringTorque(), 0);
  // Cleared before the wheel goes out of scope, because the physics model is still alive until
  // TearDown.
  SENSOWheelInterface = nullptr;
}

// Builds the expected 320-byte record by hand and compares it byte for byte, which pins each
// offset and type. The chosen accelerations and rates are exact in binary, so narrowing them to
// float loses nothing.
TEST_F(CarSimPhysics, DynamicsRecordHoldsTheSolverValuesAtTheirOffsets) {
  Take();
  host->Step(0.02);
  Driver().SetThrottle(0.25);
  standIn.Variable("AX_SM") = 1.25;
  standIn.Variable("AY_SM") = -0.5;
  standIn.Variable("AZ_SM") = 9.75;
  standIn.Variable("AAX") = 0.125;
  standIn.Variable("AAY") = 0.25;
  standIn.Variable("AAZ") = 0.375;
  standIn.Variable("AVX") = 1.5;
  standIn.Variable("AVY") = 2.5;
  standIn.Variable("AVZ") = 3.5;
  standIn.Variable("GEARSTAT") = 4.5;  // halves to even: 4
  host->Step(0.02);
  const VehicleLogInputType got = car->GetLogValues();
  const double v = standIn.Variable("VX_SM");
  // Starts as zeros, so every byte not written below, gaps included, must be zero in the record
  // too.
  unsigned char want[320] = {};
  auto put = [&](size_t at, const auto& value) { std::memcpy(want + at, &value, sizeof value); };
  // Taken from the record itself, so the byte comparison cannot judge it. The distance is checked
  // on its own at the end.
  put(32, got.Distance);
  put(40, v);
  // Velocity is the solver's speed laid along the car's direction, stored as three floats and a
  // zero.
  const TPoint3D d = Normalise(car->GetDirectionVector()) * v;
  const float velocity[4] = {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z), 0};
  put(48, velocity);
  // Solver axes arrive reordered: the linear values as Y, negated Z, X, and the angular
  // accelerations and rates as Z, Y, X. Each group of three is followed by four zero bytes.
  const float accelerations[9] = {-0.5f, -9.75f, 1.25f, 0.375f, 0.25f, 0.125f, 3.5f, 2.5f, 1.5f};
  put(64, accelerations[0]), put(68, accelerations[1]), put(72, accelerations[2]);
  put(80, accelerations[3]), put(84, accelerations[4]), put(88, accelerations[5]);
  put(96, accelerations[6]), put(100, accelerations[7]), put(104, accelerations[8]);
  put(144, int32_t{2});
  const double inputs[4] = {0, 0.25, 0, 0};
  put(152, inputs);
  put(184, 0.0);
  put(192, standIn.Variable("LX_AXLE(2)"));
  EXPECT_EQ(std::memcmp(&got, want, 320), 0);
  // Both distances are summed in small steps, so they may differ by about a millisecond of travel
  // at the two speeds.
  EXPECT_NEAR(got.Distance, car->GetDistanceTravelled(), 2 * (v + car->GetSpeedMS()) * 0.0005);
  EXPECT_GT(got.Distance, 0);
}

TEST_F(CarSimPhysics, TheCarFollowsTheSolverAndAPlacedCarRestarts) {
  CarSimPhysicsModelClass& model = Take();
  const TPoint3D start = car->GetPosition();
  Driver().SetThrottle(1);
  host->Step(0.02);
  for (int frame = 0; frame < 50; ++frame) host->Step(0.02);
  const double travelled = Distance(car->GetPosition(), start);
  // XO is used as the distance itself, which holds because the run starts near zero on that axis.
  EXPECT_NEAR(travelled, std::abs(standIn.Variable("XO")), 0.05);
  EXPECT_GT(travelled, 0.5);
  EXPECT_NEAR(car->GetSpeedMS(), standIn.Variable("VX"), 1e-9);
  // Engine speed is the solver's value times ten, rounded to a whole number, so 120 would become
  // 1200.
  EXPECT_NEAR(car->GetRPM(), std::nearbyint(standIn.Variable("AV_ENG") * 10), 1e-9);

  car->SetPosition(start);  // from outside the physics step
  host->Step(0.02);
  EXPECT_EQ(standIn.Runs(), 2);
  // A new run has done its settling second and one frame, about 1.02 s. Had the old run gone on,
  // the clock would stand near 2 s.
  EXPECT_LT(model.GetFullSimulationTime(), 1.05);
  EXPECT_NEAR(Distance(car->GetPosition(), start), 0, 0.01);
}

// The failed start is reported once. The model then lets go of the car, so the second step neither
// repeats the message nor keeps the host from driving.
TEST_F(CarSimPhysics, ARunThatCannotStartLeavesTheCarToTheHost) {
  WriteSimfile(simfile, "no library named here");
  CarSimPhysicsModelClass& model = Take();
  Driver().SetThrottle(1);
  host->Step(0.5);
  // Asserted and not just expected, because the next line reads the first entry.
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("DLLFILE"), std::string::npos);
  EXPECT_EQ(model.GetCarInstance(), nullptr);
  host->Step(0.5);
  EXPECT_EQ(g_messages.size(), 1u);
  EXPECT_GT(car->GetSpeedMS(), 0);  // the host's own model drove it
  EXPECT_EQ(CarSimCtrl, nullptr);
}

}  // namespace
