// What cars carry and how the world treats them: light bits, joystick
// buttons, automatic control, callbacks of world objects that throw, and
// traffic that comes back after the scene was cleared.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "Tour.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPNG.h"

namespace {

const std::string kThrowing = std::string(TV_TEST_MODULE_DIR) + "/ThrowsInCallbacks.so";

// A world with a road and a driven-less car park; events noted by number.
class HostCarWorld : public ::testing::Test {
 protected:
  // The road is made anew for each test because NewProject replaces what the host had open. Lanes
  // are numbered from 1, and the tests use lanes 1 and 2 of it.
  void SetUp() override {
    host->NewProject("Cars");
    world = ZqMust(host->World());
    road = world->AddRoad("Main", {}, 0, {{200, 0}}, 2, 3.5);
  }
  // The hooks capture this fixture, so they are taken off by owner before its vectors go away.
  void TearDown() override { host->RemoveEventHandlers(this); }
  void Note(PluginEventType event) { events.push_back(event); }
  // Records the end of a step as 67 and then 70, and each removal as 82 together with the name of
  // what went. Tests that care only about what happens later call it after their cars are set up,
  // so that the set-up leaves no entries.
  void Hook() {
    HookEvent<ZqEvent::AfterTransientMove>(&host.Host(), this, [this](double) { Note(67); });
    HookEvent<ZqEvent::TimeStep>(&host.Host(), this, [this](double) { Note(70); });
    HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [this](IZqObject* o) {
      Note(82);
      // An object that is no instance has no name to ask for; it is noted as "?" so that the
      // removal still counts.
      IZqInstance* instance = Supports<IZqInstance>(o);
      removed.push_back(instance ? instance->GetName() : std::string("?"));
    });
  }
  // Has the throwing module set a callback of that kind on the instance.
  void ThrowFrom(IZqModelInstance* instance, int which) {
    // The module is loaded once per test; a second call, as for cars A and B, reuses it. A failed
    // ASSERT here returns from this helper only, and the calling test runs on with its failure
    // marked.
    if (!loaded) {
      ASSERT_TRUE(host->LoadPluginModule(kThrowing)) << host.LogText();
      loaded = true;
    }
    // RTLD_NOLOAD gives a handle only if the module is already resident, so the function found is
    // in the very copy the host loaded. It still adds a reference, which the dlclose below gives
    // back without unloading the host's copy.
    void* module = dlopen(kThrowing.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    // The number passed on chooses the callback: the tests use 0 for move, 1 for after physics and
    // 2 for destroy.
    auto set = reinterpret_cast<void (*)(IZqModelInstance*, int)>(dlsym(module, "ThrowFromCallback"));
    ASSERT_NE(set, nullptr);
    set(instance, which);
    dlclose(module);
  }
  // Stands the car at x = 0 with heading 0, which points along +z: at 5 m/s a step of 0.1 s adds
  // 0.5 to z.
  TZqHostCar* Parked(const std::string& name, double z) {
    TZqHostCar* car = world->CreateCar(nullptr, {0, 0, z}, 0);
    car->SetName(name);
    return car;
  }
  TZqTestHost host;
  TZqHostWorld* world = nullptr;
  TZqHostRoad* road = nullptr;
  std::vector<PluginEventType> events;
  std::vector<std::string> removed;
  bool loaded = false;
};

// ------------------------------------------------------------ lights, buttons

using HostCarLights = HostCarWorld;

// Each setter must change its own bits and no others, so the whole state word is compared instead
// of testing single bits. The headlight is bit 16 and the high beam bit 15; the hazard lights have
// no bit of their own but are both blinkers together, 0x1000 | 0x2000 = 0x3000.
TEST_F(HostCarLights, EachLightHasItsOwnBit) {
  TZqHostCar* car = Parked("Ego", 0);
  // The loop below clears the lights through the driver, which acts on this car only once it is
  // the one being driven.
  world->StartDrive(*car);
  IZqMovingObjectInstance& lights = *car;
  static_cast<IZqCarInstance&>(*car).SetHeadLight(true);
  EXPECT_EQ(lights.GetLightState(), 1u << 16);
  EXPECT_TRUE(static_cast<IZqCarInstance&>(*car).GetHeadLight());
  static_cast<IZqCarInstance&>(*car).SetHeadLight(false);
  car->SetLights(ZqLight::HighBeam);
  EXPECT_EQ(lights.GetLightState(), 1u << 15);
  EXPECT_FALSE(static_cast<IZqCarInstance&>(*car).GetHeadLight());
  const struct {
    // A pointer to member keeps the table short and still calls the car's own override, since the
    // call goes through the interface reference.
    void (IZqMovingObjectInstance::*set)(bool);
    uint32_t bit;
  } cases[] = {{&IZqMovingObjectInstance::SetLeftBlinker, 0x1000},
               {&IZqMovingObjectInstance::SetRightBlinker, 0x2000},
               {&IZqMovingObjectInstance::SetBrakeLight, 0x4000},
               {&IZqMovingObjectInstance::SetHazardLights, 0x3000}};
  for (const auto& c : cases) {
    // Starts from nothing lit; otherwise the high beam set above would still be in the first value
    // compared.
    world->Driver().SetLights(0);
    (lights.*c.set)(true);
    EXPECT_EQ(lights.GetLightState(), c.bit);
    (lights.*c.set)(false);
    EXPECT_EQ(lights.GetLightState(), 0u);
  }
}

// Pairs hold the event number, 62 for down and 63 for up, and the button. Two presses and two
// releases of 107 give one event each, because the repeats change nothing; 128 is the highest
// valid button.
TEST_F(HostCarLights, ButtonsOneTo128RaiseOnlyOnAChange) {
  std::vector<std::pair<int, int>> raised;
  HookEvent<ZqEvent::JoystickButtonDown>(&host.Host(), this, [&](int b) { raised.push_back({62, b}); });
  HookEvent<ZqEvent::JoystickButtonUp>(&host.Host(), this, [&](int b) { raised.push_back({63, b}); });
  IZqJoystickInput& joystick = *world->Driver().GetJoystickInput();
  joystick.PressButton(107);
  EXPECT_TRUE(joystick.IsButtonDown(107));
  joystick.PressButton(107);
  joystick.ReleaseButton(107);
  joystick.ReleaseButton(107);
  joystick.PressButton(128);
  EXPECT_EQ(raised, (std::vector<std::pair<int, int>>{{62, 107}, {63, 107}, {62, 128}}));
  // Just below, just above and negative: pressing or releasing such a button throws, but asking
  // about one only answers false, so a caller may query without checking the range.
  for (int bad : {0, 129, -1}) {
    EXPECT_THROW(joystick.PressButton(bad), EZqError) << bad;
    EXPECT_THROW(joystick.ReleaseButton(bad), EZqError) << bad;
    EXPECT_FALSE(joystick.IsButtonDown(bad));
  }
}

TEST_F(HostCarLights, TrafficLeavesACarWhoseAutomaticControlIsOff) {
  TZqHostCar* car = world->AddTrafficVehicle(nullptr, *road->Lane(1), 10, 5);
  ASSERT_NE(car, nullptr);
  // Through a reference: a pointer cast checks for null, which GCC then warns about.
  IZqCarInstance& asCar = *car;
  // Automatic control is a separate interface found on the car, and it starts enabled for traffic.
  auto* control = ZqMust(Supports<IZqCarAutoControl>(&asCar));
  EXPECT_TRUE(control->GetEnabled());
  control->SetEnabled(false);
  const TPoint3D stood = car->GetPosition();
  // Ten steps at 5 m/s would cover 5 m, so a car that is still being driven could not pass the
  // exact comparison below.
  for (int i = 0; i < 10; ++i) host->Step(0.1);
  EXPECT_EQ(car->GetPosition(), stood);
  control->SetEnabled(true);
  host->Step(0.1);
  // One step moves it 5 * 0.1 = 0.5 m: the time spent switched off is not made up.
  EXPECT_NEAR(car->GetPosition().z, stood.z + 0.5, 1e-9);
}

// ------------------------------------------------------------ callbacks

using HostCarCallbacks = HostCarWorld;

// First is created before Second and its callback throws, so Second's count shows that the step
// went on to the remaining cars. Events 67 and 70 still follow, and only after that does the error
// reach the caller.
TEST_F(HostCarCallbacks, AThrowingMoveCallbackIsReportedAndTheStepGoesOn) {
  TZqHostCar* first = Parked("First", 0);
  TZqHostCar* second = Parked("Second", 10);
  ThrowFrom(first, 0);
  int moves = 0;
  second->SetMoveCallback([&](double, IZqModelInstance*) { ++moves; });
  Hook();
  TZqTour tour(host.Host(), host.Folder().Path().string());
  EXPECT_THROW(tour.Execute("step 0.1"), EZqError);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(events, (std::vector<PluginEventType>{67, 70}));
  EXPECT_NE(host.LogText().find("move callback of ThrowsInCallbacks.so failed: the move broke\n"), std::string::npos)
      << host.LogText();
  // Reported once, raised once: the next step is a plain one.
  events.clear();
  // This step throws as well, and again Second is not skipped: moves goes from 1 to 2.
  EXPECT_THROW(host->Step(0.1), EZqError);
  EXPECT_EQ(moves, 2);
}

// An int carries no message and is no std::exception, so a catch for exceptions alone would let it
// cut the step short. The test therefore accepts any type thrown and checks the log only up to
// "failed: ".
TEST_F(HostCarCallbacks, AnAfterPhysicsCallbackThrowingAnIntLeavesTheOtherCarsMoving) {
  TZqHostCar* first = Parked("First", 0);
  TZqHostCar* second = Parked("Second", 10);
  first->SetSpeedMS(5);
  second->SetSpeedMS(5);
  ThrowFrom(first, 1);
  EXPECT_ANY_THROW(host->Step(0.1));
  // The throwing car has moved too, 0 + 5 * 0.1, because its callback runs after the physics has
  // been applied.
  EXPECT_NEAR(first->GetPosition().z, 0.5, 1e-9);
  EXPECT_NEAR(second->GetPosition().z, 10.5, 1e-9);
  EXPECT_NE(host.LogText().find("physics callback of ThrowsInCallbacks.so failed: "), std::string::npos)
      << host.LogText();
}

// Both cars throw on the way out, so clearing has to survive the first failure and also the
// second. The command still ends in an error, but with the list empty and event 82 raised for A
// and then B.
TEST_F(HostCarCallbacks, ThrowingDestroyCallbacksDoNotStopTrafficClearing) {
  TZqHostCar* a = world->AddTrafficVehicle(nullptr, *road->Lane(1), 10, 5);
  TZqHostCar* b = world->AddTrafficVehicle(nullptr, *road->Lane(2), 20, 5);
  a->SetName("A");
  b->SetName("B");
  ThrowFrom(a, 2);
  ThrowFrom(b, 2);
  Hook();
  TZqTour tour(host.Host(), host.Folder().Path().string());
  EXPECT_THROW(tour.Execute("traffic clear"), EZqError);
  EXPECT_TRUE(world->Cars().empty());
  EXPECT_EQ(removed, (std::vector<std::string>{"A", "B"}));
  // The car objects can still be asked after their removal; being deleted is a state they report,
  // not the end of their memory at that moment.
  EXPECT_TRUE(a->IsDeleted() && b->IsDeleted());
  const std::string log = host.LogText();
  const size_t once = log.find("destroy callback of ThrowsInCallbacks.so failed: the goodbye broke\n");
  ASSERT_NE(once, std::string::npos) << log;
  // Searching from one past the first hit makes this find the second car's report and not the
  // first one again.
  EXPECT_NE(log.find("destroy callback of ThrowsInCallbacks.so failed", once + 1), std::string::npos);
}

// ------------------------------------------------------------ traffic

class HostTrafficReturn : public HostCarWorld {
 protected:
  // A and B from the tour, C from a plug-in; then the scene is cleared.
  void Clear() {
    // The model has to exist before the traffic lines name it. A drives in lane 1 from 10 m at 5
    // m/s, B stands in lane 2 at 30 m, and C is added through the plug-in interface so that the
    // tests can tell the two origins apart.
    tour.Execute("model add Red car 4 1.5 1.5 ff0000");
    tour.Execute("traffic add A Red Main 1 10 5");
    tour.Execute("traffic add B Red Main 2 30 0");
    IZqCarInstance* c = nullptr;
    ASSERT_TRUE(host->GetProject()->AddTrafficVehicle(c, nullptr, road->GetLane(1), 50, 5, true));
    ZqMust(c)->SetName("C");
    host->Step(0.1);  // A goes to 10.5 m
    tour.Execute("traffic clear");
    ASSERT_TRUE(world->Cars().empty());
  }
  // Gives the names in the order of the world's list, so comparisons also check that order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (TZqHostCar* car : world->Cars()) names.push_back(car->GetName());
    return names;
  }
  TZqTour tour{host.Host(), host.Folder().Path().string()};
};

// A and B return with the lane, place and speed they had when cleared; C, added through the
// plug-in interface, does not.
TEST_F(HostTrafficReturn, TheHostsOwnTrafficComesBackWhereItWent) {
  Clear();
  tour.Execute("traffic refresh");
  EXPECT_TRUE(world->Cars().empty());  // not before the next step
  host->Step(0.1);
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  TZqHostCar* a = world->Cars()[0];
  EXPECT_EQ(a->TrafficLane(), road->Lane(1));
  // Still 10.5, where the clearing found it: the step that brings a car back does not also drive
  // it. The following step does, to 11.
  EXPECT_NEAR(a->TrafficT(), 10.5, 1e-9);
  EXPECT_EQ(a->GetSpeedMetresPerSecond(), 5);
  EXPECT_EQ(world->Cars()[1]->TrafficLane(), road->Lane(2));
  EXPECT_NEAR(world->Cars()[1]->TrafficT(), 30, 1e-9);
  EXPECT_NE(host.Host().Project()->DescribeWorld().find("car " + std::to_string(a->GetID()) + " \"A\""),
            std::string::npos);
  // Once back they drive on, and stay.
  host->Step(0.1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_NEAR(a->TrafficT(), 11, 1e-9);
}

// The refresh stays pending while switch 1 is on. Once it is off, the next step brings A and B
// back without a second refresh.
TEST_F(HostTrafficReturn, WithTheHostsTrafficSwitchedOffNoneComesBack) {
  Clear();
  host->SetSimulationSwitch(1, true);
  tour.Execute("traffic refresh");
  host->Step(0.1);
  EXPECT_TRUE(world->Cars().empty());
  // A car a plug-in deleted itself is gone for good.
  host->SetSimulationSwitch(1, false);
  host->Step(0.1);
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  // Removing A directly differs from clearing: the later clear and refresh bring back only B,
  // which was still there to be cleared.
  world->Remove(world->Cars()[0]);
  tour.Execute("traffic clear");
  tour.Execute("traffic refresh");
  host->Step(0.1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
}

// ------------------------------------------------------------ trailers

// Red, heading 90 at (20, 0, 1.75), pulls Box: a 2-m box reaching 2 m
// behind its origin.
class HostTrailer : public HostCarWorld {
 protected:
  // The base set-up must come first, as the models and the car go into the project and world it
  // makes. Each model is added before the line that uses it.
  void SetUp() override {
    HostCarWorld::SetUp();
    tour.Execute("model add Red car 4 1.5 1.5 ff0000 0.8");
    tour.Execute("model add Box object 2 2 2 00ff00 0");
    tour.Execute("car add Ego Red 20 1.75 90");
    tour.Execute("car trailer Ego Box");
    car = &FindCar("Ego");
  }
  // Throws instead of returning null, so a missing car ends the test with its name. The reference
  // is to the world's own car and must be looked up again after a project is reopened.
  TZqHostCar& FindCar(const std::string& name) {
    for (TZqHostCar* c : world->Cars())
      if (c->GetName() == name) return *c;
    throw std::logic_error("no car " + name);
  }
  IZqCarInstance& Car() { return *car; }
  // Cuts this car's line out of the world description. The space after the number keeps car 1 from
  // matching car 10, and a car not listed gives an empty line.
  std::string CarLine() {
    const std::string all = host.Host().Project()->DescribeWorld();
    const size_t at = all.find("car " + std::to_string(car->GetID()) + " ");
    return at == std::string::npos ? "" : all.substr(at, all.find('\n', at) - at);
  }
  TZqTour tour{host.Host(), host.Folder().Path().string()};
  TZqHostCar* car = nullptr;
};

// With heading 90 the car points along +x, so the hitch lies behind it at a smaller x: 20 - 2.7 =
// 17.3, with z unchanged. The trailer's origin sits exactly on the hitch.
TEST_F(HostTrailer, HitchedAtTheRearAxleFacingTheCarUntilSet) {
  IZqModelInstance* trailer = ZqMust(Car().GetTrailer());
  for (const TPoint3D& p : {Car().GetHitchPosition(), trailer->GetPosition()}) {
    EXPECT_NEAR(p.x, 17.3, 1e-9);
    EXPECT_NEAR(p.y, 0, 1e-9);
    EXPECT_NEAR(p.z, 1.75, 1e-9);
  }
  EXPECT_NEAR(RadToDeg(Car().GetTrailerAngle()), 90, 1e-9);
  EXPECT_EQ(Car().GetTrailerLength(), 2);
  EXPECT_EQ(Car().GetTrailerModel()->GetName(), "Box");
  EXPECT_TRUE(world->ModelInstances().empty());  // in no list
  // The trailer's angle is a heading in the world, not one relative to the car: 80 reads back as
  // 80 although the car faces 90.
  Car().SetTrailerAngle(DegToRad(80));
  Car().SetTrailerPitch(0.05);
  EXPECT_NEAR(RadToDeg(trailer->GetYawAngle()), 80, 1e-9);
  EXPECT_NEAR(ZqMust(Supports<IZqSceneObject>(trailer))->GetPitch(), 0.05, 1e-12);
  // The logging interface must report the same trailer and angles as the car interface.
  IZqVehicleLogs& logs = *car;
  EXPECT_EQ(ZqMust(logs.GetTrailer())->GetName(), "Box");
  EXPECT_NEAR(RadToDeg(logs.GetTrailerAngle()), 80, 1e-9);
  EXPECT_EQ(logs.GetTrailerPitchAngle(), 0.05);
  EXPECT_NE(CarLine().find("trailer \"Box\" heading 80"), std::string::npos) << CarLine();

  // It follows the car as the car moves.
  car->SetSpeedMS(10);
  host->Step(0.1);
  // 10 m/s for 0.1 s moves hitch and trailer 1 m along x, from 17.3 to 18.3. The heading that was
  // set stays at 80 and is not turned back to the car's.
  EXPECT_NEAR(trailer->GetPosition().x, 18.3, 1e-9);
  EXPECT_NEAR(RadToDeg(trailer->GetYawAngle()), 80, 1e-9);
}

// The order of removal matters to listeners: the trailer is reported before the car that pulls it.
// Its name is read beforehand because the car has no trailer to ask afterwards.
TEST_F(HostTrailer, ItGoesWithItsCarFirst) {
  const std::string trailer = ZqMust(Car().GetTrailer())->GetName();
  Hook();
  Car().Delete(true);
  EXPECT_EQ(removed, (std::vector<std::string>{trailer, "Ego"}));
  EXPECT_TRUE(Car().GetTrailer() == nullptr);

  // Unhitching takes the trailer alone.
  tour.Execute("car add Other Red 0 0 0");
  tour.Execute("car trailer Other Box");
  removed.clear();
  tour.Execute("car trailer Other none");
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_TRUE(FindCar("Other").Trailer() == nullptr);
  EXPECT_THROW(tour.Execute("car trailer Other Nothing"), EZqError);
}

// The trailer comes back with the same GUID and pitch, and the whole description line, car number
// included, is unchanged.
TEST_F(HostTrailer, KeptWithItsCarThroughSaveAndReopen) {
  Car().SetTrailerPitch(0.02);
  const TGUID guid = ZqMust(Car().GetTrailer())->GetGUID();
  const std::string line = CarLine();
  const std::string file = host.Folder().File("trailer.tvp");
  host->SaveProject(file);
  host->OpenProject(file);
  // Opening a project replaces the world and its cars, so both pointers are fetched again before
  // use.
  world = ZqMust(host->World());
  car = &FindCar("Ego");
  ASSERT_NE(Car().GetTrailer(), nullptr);
  EXPECT_EQ(Car().GetTrailer()->GetGUID(), guid);
  EXPECT_EQ(Car().GetTrailerPitchAngle(), 0.02);
  EXPECT_EQ(CarLine(), line);
  // The first round saved a trailer still facing its car's way; this one proves that a heading set
  // apart from the car's 90 is kept too.
  Car().SetTrailerAngle(DegToRad(80));
  host->SaveProject(file);
  host->OpenProject(file);
  world = ZqMust(host->World());
  car = &FindCar("Ego");
  EXPECT_NEAR(RadToDeg(Car().GetTrailerAngle()), 80, 1e-9);
}

TEST_F(HostTrailer, ThePlanShowsItBehindTheHitch) {
  TZqOpenGL* plan = host->PlanView().GetOpenGL();
  plan->SetPlanScale(0.05);  // 20 pixels a metre, x = 20 at column 320, z = 0 at row 240
  GLPointClass* centre = plan->GetCamera()->GetViewPoint();
  centre->SetIt(1, 20);
  centre->SetIt(2, 0);
  centre->SetIt(3, 0);
  host->PaintViews();
  host->PlanView().SnapshotPNG(host.Folder().File("plan.png"));
  const TZqGLPixels png = ZqReadPNG(host.Folder().File("plan.png"));
  // Turns world metres into a pixel: x = 16.3 is column 320 - 74 = 246, and z = 1.75 is row 240 +
  // 35 = 275. The loose colour limits leave room for shading.
  auto green = [&](double x, double z) {
    const uint8_t* p = png.At(static_cast<int>(320 + 20 * (x - 20)), static_cast<int>(240 + 20 * z));
    return p[1] > 150 && p[0] < 60 && p[2] < 60;
  };
  // The box reaches from the hitch at 17.3 back to 15.3, so 16.3 is on it and 14.3 is past its
  // end.
  EXPECT_TRUE(green(17.3 - 1, 1.75));
  EXPECT_FALSE(green(17.3 - 3, 1.75));
}

}  // namespace
