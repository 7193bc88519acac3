// The stand-in host's scripted scene and its log server, as Tallybook and
// the other loggers meet them.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogServer.h"
#include "Scene.h"
#include "TestHost.h"

namespace {

// A host with a project open, whose world the scene shows.
struct TSceneHost {
  TSceneHost() { host->NewProject("Scene"); }
  TZqHostScene& Scene() { return host->Scene(); }
  // The returned function holds a pointer to this object, so the object must stay in place and
  // outlive any server built on it. The tests declare it before the server, which is therefore
  // destroyed first.
  TZqHostLogServer::TWorldSource World() {
    return [this] { return host->World(); };
  }
  TZqTestHost host;
};

void ExpectNear(const TPoint3D& a, const TPoint3D& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

// The object must support IZqInstance, as the result is used unchecked.
std::string NameOf(IZqObject* object) { return Supports<IZqInstance>(object)->GetName(); }

TEST(HostScene, CarsFollowTheRoadAndStartAgainAtItsEnd) {
  TSceneHost sh;
  TZqHostScene& scene = sh.Scene();
  scene.SetRoad(100, 0, 2, 4);
  TZqHostCar* a = scene.AddCar("A", 90, 20, 1);
  TZqHostCar* b = scene.AddCar("B", 10, -5, 2);
  // Two lanes of width 4 make a road 8 wide, which puts the lane centres 2 to either side of the
  // centre line.
  ExpectNear(a->GetPosition(), {90, 0, 2});  // lane 1 on the right (+z)
  ExpectNear(b->GetPosition(), {10, 0, -2});
  sh.host->Step(1);
  // 90 + 20 * 1 = 110 passes the road's end at 100 and comes round to 10.
  EXPECT_NEAR(a->TrafficT(), 10, 1e-9);
  EXPECT_NEAR(b->TrafficT(), 5, 1e-9);
  sh.host->Step(2);
  // 5 - 5 * 2 = -5, which wraps to 95.
  EXPECT_NEAR(b->TrafficT(), 95, 1e-9);  // backwards round the start

  // A curve to the left: a quarter circle of radius 100 ends at (100, 0, -100)
  // on the centre line.
  scene.SetRoad(50 * std::numbers::pi, 100, 1, 4);
  // A quarter of 2 * pi * 100 is 50 * pi, the road's whole length. The position asked for stays
  // 1e-9 short of it, because a position on the road is less than its length; the 1e-6 tolerance
  // absorbs the difference.
  TPoint3D end = scene.PositionAt(50 * std::numbers::pi - 1e-9, 1);
  EXPECT_NEAR(end.x, 100, 1e-6);
  EXPECT_NEAR(end.z, -100, 1e-6);
}

TEST(HostScene, RefusesWhatCannotBe) {
  TSceneHost sh;
  TZqHostScene& scene = sh.Scene();
  EXPECT_THROW(scene.SetRoad(0, 0, 1, 3), EZqError);
  EXPECT_THROW(scene.SetRoad(100, -1, 1, 3), EZqError);
  EXPECT_THROW(scene.SetRoad(100, 0, 0, 3), EZqError);
  EXPECT_THROW(scene.SetRoad(100, 0, 1, NAN), EZqError);
  // The full circle of radius 100 is about 628 long, less than 1000.
  EXPECT_THROW(scene.SetRoad(1000, 100, 1, 3), EZqError);  // longer than its circle
  scene.SetRoad(100, 0, 2, 3);
  scene.AddCar("A", 0, 1, 1);
  EXPECT_THROW(scene.AddCar("A", 5, 1, 1), EZqError);
  EXPECT_THROW(scene.AddCar("B", 5, 1, 3), EZqError);
  // The length itself is already off the road: valid positions run from 0 up to, but not
  // including, 100.
  EXPECT_THROW(scene.AddCar("B", 100, 1, 1), EZqError);
  EXPECT_THROW(scene.AddCar("B", 5, INFINITY, 1), EZqError);
  EXPECT_THROW(scene.AddCar("", 5, 1, 1), EZqError);
  // The refused calls must leave nothing behind, so just the first "A" remains.
  EXPECT_EQ(scene.Cars().size(), 1u);
}

TEST(HostScene, FrontVehicleIsTheNearestAheadInTheLane) {
  TSceneHost sh;
  TZqHostScene& scene = sh.Scene();
  scene.SetRoad(100, 0, 2, 3);
  TZqHostCar* ego = scene.AddCar("Ego", 80, 0, 1);
  scene.AddCar("Beside", 85, 0, 2);
  TZqHostCar* wrapped = scene.AddCar("Wrapped", 10, 0, 1);
  scene.AddCar("Behind", 50, 0, 1);
  EXPECT_EQ(scene.GetFrontVehicle(), nullptr);  // nobody drives
  scene.SetDrivenCar(ego);
  // Distance ahead is measured round the road's end: Wrapped is 10 - 80 + 100 = 30 ahead and
  // Behind is 70. Beside is just 5 ahead but in the other lane, so it doesn't count.
  EXPECT_EQ(scene.GetFrontVehicle(), wrapped);
  // Removing the driven car must also clear both ways of reaching it, or they would keep pointing
  // at a car that has left the scene.
  scene.RemoveCar("Ego");
  EXPECT_EQ(scene.GetDrivenCar(), nullptr);
  EXPECT_EQ(scene.GetMainDriver()->GetCar(), nullptr);
}

// Which cars a callback of those kinds and radius receives, as "name:code".
struct KindsCase {
  // Becomes part of the test's name, so it must be unique in the suite and use characters
  // GoogleTest accepts there.
  const char* name;
  TLogExportOptions kinds;
  double radius;
  bool driven;
  // Compared as a sequence, so the order of the calls counts as well.
  std::vector<std::string> expected;
};

// GoogleTest finds this by its name and signature, and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const KindsCase& c, std::ostream* os) { *os << c.name; }

class LogServerKinds : public ::testing::TestWithParam<KindsCase> {};

TEST_P(LogServerKinds, EachCarComesOnceUnderItsFirstKind) {
  TSceneHost sh;
  TZqHostScene& scene = sh.Scene();
  scene.SetRoad(1000, 0, 2, 3.5);
  TZqHostCar* ego = scene.AddCar("Ego", 100, 0, 1);
  scene.AddCar("Ahead", 130, 0, 1);
  scene.AddCar("Near", 90, 0, 2);
  scene.AddCar("Far", 600, 0, 2);
  if (GetParam().driven) scene.SetDrivenCar(ego);
  TZqHostLogServer server(sh.World());
  // Indexed by info.Kind, so the entries must keep the order of the kinds' values.
  static const char* const codes[] = {"uv", "fv", "so", "oo", "md", "mf"};
  std::vector<std::string> seen;
  // Just the address matters: it is the key that ties the callback to its entry in StartLogging.
  // The value is never read.
  int owner;
  server.AddLogCallback(
      &owner,
      [&](double, IZqObject* object, const TLogInstanceIdInformation& info) {
        EXPECT_EQ(info.ClientIndex, 0);
        EXPECT_EQ(info.ClientName, "Master");
        // The client's vehicle is the driven car in each call, whichever car the call is about.
        EXPECT_EQ(info.ClientVehicle, GetParam().driven ? static_cast<IZqObject*>(ego) : nullptr);
        seen.push_back(NameOf(object) + ":" + codes[info.Kind]);
      },
      GetParam().kinds, GetParam().radius);
  server.StartLogging({{&owner, TZqLogMethodKind::Object}});
  server.LogFrame(0.1);
  EXPECT_EQ(seen, GetParam().expected);
}

// Ego is at 100, so with radius 50 Ahead (30 away) and Near (10 behind) are surrounding, while Far
// (500 away) is not. Numeric options are bit sets in the order of the codes: 5 is bits 0 and 2,
// user and surrounding; 9 is bits 0 and 3, user and others. With nobody driving there is no centre
// to measure from, so even radius 5000 leaves each car under "oo".
INSTANTIATE_TEST_SUITE_P(
    Cases, LogServerKinds,
    ::testing::Values(
        KindsCase{"UserOnly", {loUserVehicle}, 200, true, {"Ego:uv"}},
        KindsCase{"UserAndSurrounding", TLogExportOptions(5), 50, true, {"Ego:uv", "Ahead:so", "Near:so"}},
        KindsCase{"FrontBeforeSurrounding", {loFrontVehicle, loSurroundingObjects}, 50, true, {"Ahead:fv", "Near:so"}},
        KindsCase{"UserAndOthers", TLogExportOptions(9), 0, true, {"Ego:uv", "Ahead:oo", "Near:oo", "Far:oo"}},
        KindsCase{"OthersAreWhatIsLeft", {loSurroundingObjects, loOtherObjects}, 50, true,
                  {"Ahead:so", "Near:so", "Far:oo"}},
        KindsCase{"NobodyDrives", TLogExportOptions(0x3F), 5000, false, {"Ego:oo", "Ahead:oo", "Near:oo", "Far:oo"}},
        KindsCase{"Pedestrians", {loPedestrianAreas, loFluxLines}, 5000, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostLogServer, CallsOnlyWhatIsStartedInFrameOrder) {
  TSceneHost sh;
  TZqHostScene& scene = sh.Scene();
  scene.SetRoad(100, 0, 1, 3);
  scene.SetDrivenCar(scene.AddCar("Ego", 0, 0, 1));
  TZqHostLogServer server(sh.World());
  std::vector<std::string> calls;
  int a, b;
  // The end handler is registered first and the start handlers last, so the expected order can
  // come from the frame's phases but not from registration.
  server.AddFrameEndHandler(&a, [&] { calls.push_back("end a"); });
  server.AddLogCallback(&a, [&](double dt, IZqObject*, const TLogInstanceIdInformation&) {
    calls.push_back("object a " + std::to_string(dt));
  }, {loUserVehicle}, 0);
  server.AddFrameStartExHandler(&a, [&](double) { calls.push_back("start ex a"); });
  server.AddFrameStartHandler(&a, [&] { calls.push_back("start a"); });
  server.AddFrameStartHandler(&b, [&] { calls.push_back("start b"); });

  // Registered but not started: no handler runs, and the frame isn't counted.
  server.LogFrame(0.5);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(server.GetFramesLogged(), 0);

  TZqLogMethods methodsOfA{{&a, TZqLogMethodKind::FrameStart}, {&a, TZqLogMethodKind::FrameStartEx},
                           {&a, TZqLogMethodKind::Object}, {&a, TZqLogMethodKind::FrameEnd}};
  server.StartLogging(methodsOfA);
  server.LogFrame(0.5);
  // Handler b is registered too but was not started, so it is absent. std::to_string writes six
  // decimals, hence 0.500000.
  EXPECT_EQ(calls, (std::vector<std::string>{"start a", "start ex a", "object a 0.500000", "end a"}));

  // Starts and stops pair up.
  server.StartLogging(methodsOfA);
  // Two starts less one stop leave one, so logging goes on until the second stop below.
  server.StopLogging(methodsOfA);
  EXPECT_TRUE(server.IsLogging());
  server.StopLogging({{&b, TZqLogMethodKind::FrameStart}});  // never started: nothing
  server.StopLogging(methodsOfA);
  EXPECT_FALSE(server.IsLogging());
  calls.clear();
  server.LogFrame(0.5);
  EXPECT_TRUE(calls.empty());
  // The one frame logged while started; the idle ones before and after add nothing.
  EXPECT_EQ(server.GetFramesLogged(), 1);
}

TEST(HostLogServer, AHandlerMayTakeItselfAndOthersAway) {
  TSceneHost sh;
  TZqHostScene& scene = sh.Scene();
  scene.SetRoad(100, 0, 1, 3);
  scene.SetDrivenCar(scene.AddCar("Ego", 0, 0, 1));
  TZqHostLogServer server(sh.World());
  int a, b;
  int objectCalls = 0;
  // Runs at the frame's start, before the object calls, and removes its own entry while the server
  // is calling it. The server must cope with its handlers changing in mid-frame and must not call
  // b later in that same frame.
  server.AddFrameStartHandler(&a, [&] {
    server.RemoveFrameStartHandler(&a);
    server.RemoveLogCallback(&b);
  });
  server.AddLogCallback(&b, [&](double, IZqObject*, const TLogInstanceIdInformation&) { ++objectCalls; },
                        {loUserVehicle}, 0);
  server.StartLogging({{&a, TZqLogMethodKind::FrameStart}, {&b, TZqLogMethodKind::Object}});
  server.LogFrame(0.1);
  // Both keys are still started here though their handlers are gone, which must be harmless.
  server.LogFrame(0.1);
  EXPECT_EQ(objectCalls, 0);
  EXPECT_TRUE(server.Callbacks().empty());
}

TEST(HostLogServer, TheHostLogsEachStepAndGivesItsServer) {
  TZqTestHost host;
  EXPECT_EQ(host->GetLogServer(), &host->LogServer());
  EXPECT_NE(Supports<IZqLogServer>(host->GetLogServer()), nullptr);
  host->NewProject("Log");
  host->Scene().SetRoad(100, 0, 1, 3);
  host->Scene().SetDrivenCar(host->Scene().AddCar("Ego", 0, 10, 1));
  int owner;
  std::vector<double> x;
  host->LogServer().AddLogCallback(&owner, [&](double, IZqObject* object, const TLogInstanceIdInformation&) {
    x.push_back(Supports<IZqInstance>(object)->GetPosition().x);
  }, {loUserVehicle}, 0);
  host->LogServer().StartLogging({{&owner, TZqLogMethodKind::Object}});
  // Step logs the frame itself, with no call to LogFrame. At speed 10 the car moves 5 per step, so
  // logging before the move would give 0 and 5 instead of 5 and 10.
  host->Step(0.5);
  host->Step(0.5);
  host->LogServer().StopLogging({{&owner, TZqLogMethodKind::Object}});
  host->LogServer().RemoveLogCallback(&owner);
  // Each frame sees the scene moved by its step.
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], 5, 1e-9);
  EXPECT_NEAR(x[1], 10, 1e-9);
  // The totals outlast the stop and the removal: two frames with one object each.
  EXPECT_EQ(host->LogServer().Describe(), "log server: idle, 2 frame(s), 2 object(s) logged\n");
}

}  // namespace
