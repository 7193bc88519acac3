// What the log server reports beyond cars, built through the plug-in
// interfaces: pedestrian areas and flux lines, pedal vehicles, collision
// tests, the stations of a cluster and the moving objects of events.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "ZqPluginCore/ZqCollision.h"
#include "ZqPluginCore/ZqPedalVehicle.h"
#include "ZqPluginCore/ZqPedestrians.h"

namespace {

// Each test starts with a new project and a character model to make walkers from. The pointers
// belong to that project's world, so the test that opens another project asks the host for the
// world again.
class HostLogKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Log kinds");
    world = ZqMust(host->World());
    walker = world->AddQuakeIII("Walker");
  }
  // Places a character on the ground plane, where x and z count and the height y is 0, and enters
  // it in the world's list of characters.
  TZqHostCharacter* Walker(double x, double z) {
    TZqHostCharacter* c = world->CreateCharacter(walker, nullptr);
    world->List(c, TZqInstanceList::Character);
    c->SetPosition({x, 0, z});
    return c;
  }
  TZqHostCar* Car(const std::string& name, double x, double z) {
    TZqHostCar* car = world->CreateCar(nullptr, {x, 0, z}, 0);
    car->SetName(name);
    return car;
  }
  // What one callback of the given kinds received in one logged frame.
  struct TLogged {
    // Objects and vehicles are kept as the addresses GetSelf gives, and the tests compare them
    // with GetSelf of the expected object. The vehicle is null when the callback got none.
    const void* object;
    TLogExportOption kind;
    int station;
    std::string name;
    const void* vehicle;
  };
  // Runs one step with a callback for the given kinds and returns its records in the order they
  // came. The same key, this, is used to add, start, stop and remove.
  std::vector<TLogged> LogOnce(TLogExportOptions kinds) {
    std::vector<TLogged> got;
    IZqLogServer* server = host->GetLogServer();
    server->AddLogCallback(
        this,
        [&](double, IZqObject* o, const TLogInstanceIdInformation& info) {
          got.push_back({o->GetSelf(), info.Kind, info.ClientIndex, info.ClientName,
                         info.ClientVehicle ? info.ClientVehicle->GetSelf() : nullptr});
        },
        kinds, 100);
    server->StartLogging({{this, TZqLogMethodKind::Object}});
    host->Step(0.1);
    server->StopLogging({{this, TZqLogMethodKind::Object}});
    // The callback writes into the local got, so it must be gone before this method returns.
    server->RemoveLogCallback(this);
    return got;
  }
  TZqTestHost host;
  TZqHostWorld* world = nullptr;
  TZqHostQuakeIII* walker = nullptr;
};

// The area spans x 0 to 10 and z 0 to 4, a surface of 40. Two walkers stand inside; the third, at
// x 12, does not count. Moving one out to x 10.5 changes the count with the next step, not at
// once.
TEST_F(HostLogKinds, AnAreaCountsTheCharactersInsideAfterAStep) {
  Walker(1, 1);
  TZqHostCharacter* leaving = Walker(9.5, 3.5);
  Walker(12, 1);  // outside
  IZqDensityArea& area =
      *ZqMust(Supports<IZqDensityArea>(static_cast<IZqDBObject*>(world->AddArea("Plaza", 0, 0, 10, 4))));
  host->Step(0.1);
  EXPECT_EQ(area.GetPedestriansNumber(), 2);
  EXPECT_DOUBLE_EQ(area.GetSurface(), 40);
  leaving->SetPosition({10.5, 0, 3.5});
  EXPECT_EQ(area.GetPedestriansNumber(), 2) << "counted after the step, not before";
  host->Step(0.1);
  EXPECT_EQ(area.GetPedestriansNumber(), 1);
  // A scene object at its centre, named, with no model.
  IZqSceneObject& scene = *ZqMust(Supports<IZqSceneObject>(&area));
  // The centre of 0 to 10 and 0 to 4 is x 5, z 2.
  EXPECT_EQ(scene.GetPosition().x, 5);
  EXPECT_EQ(scene.GetPosition().z, 2);
  EXPECT_EQ(scene.GetDescription(), "Plaza");
  EXPECT_GT(scene.GetID(), 0);
  EXPECT_EQ(scene.GetModelResource(), nullptr);
}

// The line runs along z 0 from x -5 to x 5. A crossing is found by comparing where a walker stood
// at one step with where it stands at the next.
TEST_F(HostLogKinds, ALineCountsCrossingsAndAveragesThemFromItsStart) {
  IZqFluxLine& line = *ZqMust(Supports<IZqFluxLine>(static_cast<IZqDBObject*>(world->AddLine("Gate", -5, 0, 5, 0))));
  TZqHostCharacter* c = Walker(0, -1);
  // This first step gives the walker a starting side, at z -1, before it moves.
  host->Step(0.1);
  for (double z : {1.0, -1.0}) {  // across and back
    c->SetPosition({0, 0, z});
    host->Step(0.1);
  }
  // At x 7 the walker changes sides beyond the end at x 5, so the count stays at 2.
  for (double z : {-1.0, 1.0}) {  // past the line's end: no crossing
    c->SetPosition({7, 0, z});
    host->Step(0.1);
  }
  EXPECT_EQ(line.GetPedestriansNumber(), 2);
  // Two crossings in the 4 seconds since the start at 0 give 0.5. With no time passed, as in the
  // next check, the answer is 0.
  EXPECT_DOUBLE_EQ(line.GetAverageFlux(4), 0.5);
  EXPECT_EQ(line.GetAverageFlux(0), 0);
  // A new start also sets the count back to 0, and at time 4 no time has passed since then.
  line.SetAverageStart(4);
  EXPECT_EQ(line.GetAverageFlux(4), 0);
  EXPECT_EQ(line.GetPedestriansNumber(), 0);
  // Stopping on the line and going on is one crossing.
  for (double z : {1.0, 0.0, -1.0}) {
    c->SetPosition({1, 0, z});
    host->Step(0.1);
  }
  // Going from z 1 to 0 and on to -1 takes two steps, but the stop on the line itself must not
  // count as a crossing of its own.
  EXPECT_EQ(line.GetPedestriansNumber(), 1);
}

// A flat rectangle, a line between equal points, and infinite or NaN coordinates are refused, and
// none of them may leave an entry in the world's lists.
TEST_F(HostLogKinds, CountersRefuseShapesThatSpanNothingAndNumbersThatAreNotFinite) {
  EXPECT_THROW(world->AddArea("Flat", 0, 0, 10, 0), EZqError);
  EXPECT_THROW(world->AddLine("Dot", 3, 3, 3, 3), EZqError);
  EXPECT_THROW(world->AddArea("Far", 0, 0, INFINITY, 4), EZqError);
  EXPECT_THROW(world->AddLine("Nan", 0, NAN, 1, 1), EZqError);
  EXPECT_TRUE(world->Areas().empty());
  EXPECT_TRUE(world->Lines().empty());
  TZqHostFluxLine* line = world->AddLine("Gate", 0, 0, 1, 0);
  EXPECT_THROW(line->SetAverageStart(NAN), EZqError);
}

TEST_F(HostLogKinds, ACounterThatGoesIsAnnounced) {
  TZqHostDensityArea* area = world->AddArea("Plaza", 0, 0, 10, 4);
  std::vector<std::string> removed;
  // The handler is keyed by the fixture and writes into the local list, so it is removed before
  // the test ends. The counter must still answer for its name while its removal is announced.
  HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [&](IZqObject* o) {
    IZqSceneObject* scene = Supports<IZqSceneObject>(o);
    removed.push_back(scene ? scene->GetDescription() : "?");
  });
  world->Remove(area);
  // Removing it a second time must do nothing: the list below holds one announcement.
  world->Remove(area);
  host->RemoveEventHandlers(this);
  EXPECT_EQ(removed, std::vector<std::string>{"Plaza"});
  EXPECT_TRUE(world->Areas().empty());
}

TEST_F(HostLogKinds, FootprintsCollideWhenTheyOverlapOrTouch) {
  // Default car bounds: 1.8 m across, from 3.7 m behind to 0.9 m ahead.
  TZqHostCar* a = Car("A", 0, 0);
  TZqHostCar* ahead = Car("Ahead", 0, 4.55);   // its rear 0.05 m into a's front
  TZqHostCar* beside = Car("Beside", 1.9, 0);  // 0.1 m to the side
  IZqCollisionObject& test = *ZqMust(Supports<IZqCollisionObject>(&static_cast<IZqModelInstance&>(*a)));
  IZqModelInstance* aheadI = ahead;
  IZqModelInstance* besideI = beside;
  EXPECT_TRUE(test.TestCollision(aheadI, nullptr));
  EXPECT_FALSE(test.TestCollision(besideI, nullptr));
  // After a quarter turn its length lies across x. Its rear now reaches 1.9 - 3.7 = -1.8, right
  // across the other car, where before there was a gap of 0.1.
  beside->SetYawAngle(std::numbers::pi / 2);
  EXPECT_TRUE(test.TestCollision(besideI, nullptr));
  // The excluded object never collides, on either side.
  EXPECT_FALSE(test.TestCollision(aheadI, aheadI));
  EXPECT_FALSE(test.TestCollision(aheadI, &static_cast<IZqModelInstance&>(*a)));
  // Excluding a third object makes no difference to the pair being tested.
  EXPECT_TRUE(test.TestCollision(aheadI, besideI));
  EXPECT_FALSE(test.TestCollision(&static_cast<IZqModelInstance&>(*a), nullptr)) << "itself";
  // Touching counts; a moving object answers too.
  TZqHostThreeDeeModel* box = world->AddModel("Box", ZqModelKind::Scenery);
  // The box is 2 m wide, reaching 1 m to either side of its position.
  box->SetBounds({-1, 0, -1}, {1, 1, 1});
  TZqHostMovingObject* crate = world->CreateMovingObject(box, false);
  world->List(crate, TZqInstanceList::Moving);
  // The right side of the box is at -1.9 + 1 = -0.9, exactly the left side of the car. Moved on to
  // -1.91 it leaves a gap of 0.01 and no longer collides.
  crate->SetPosition({-1.9, 0, 0});
  IZqCollisionObject& crateTest = *ZqMust(Supports<IZqCollisionObject>(&static_cast<IZqModelInstance&>(*crate)));
  EXPECT_TRUE(crateTest.TestCollision(&static_cast<IZqModelInstance&>(*a), nullptr));
  crate->SetPosition({-1.91, 0, 0});
  EXPECT_FALSE(crateTest.TestCollision(&static_cast<IZqModelInstance&>(*a), nullptr));
}

// A car answers for IZqPedalVehicle only once it has been made one. A torque of NaN is refused and
// the earlier 42.5 kept.
TEST_F(HostLogKinds, APedalVehicleKeepsItsTorque) {
  TZqHostCar* bike = Car("Bike", 3, 4);
  EXPECT_EQ(Supports<IZqPedalVehicle>(&static_cast<IZqModelInstance&>(*bike)), nullptr);
  bike->MakePedalVehicle();
  IZqPedalVehicle& pedal = *ZqMust(Supports<IZqPedalVehicle>(&static_cast<IZqModelInstance&>(*bike)));
  pedal.SetPedalTorque(42.5);
  EXPECT_EQ(pedal.GetPedalTorque(), 42.5);
  EXPECT_THROW(pedal.SetPedalTorque(NAN), EZqError);
  EXPECT_EQ(pedal.GetPedalTorque(), 42.5);
  EXPECT_EQ(pedal.GetModelName(), bike->GetResource()->GetName());
  EXPECT_EQ(pedal.GetPosition().z, 4);
  EXPECT_NE(Supports<IZqVehicleLogs>(&pedal), nullptr);
}

// Station 0 is the master with the driven car, and the named stations follow from 1. In mode 2
// their cars are logged as user vehicles with their own number and name; in mode 1 they count
// among the master's other objects.
TEST_F(HostLogKinds, InMultiUserModeEachStationLogsItsOwnCar) {
  TZqHostCar* driven = Car("Ego", 0, 0);
  TZqHostCar* car2 = Car("Two", 10, 0);
  TZqHostCar* car3 = Car("Three", 20, 0);
  world->StartDrive(*driven);
  EXPECT_EQ(host->GetClusterMaster(), nullptr) << "no cluster before a mode is set";
  world->Cluster().SetMode(2);
  world->Cluster().SetStation("A", car2);
  world->Cluster().SetStation("B", car3);
  IZqClusterMaster& cluster = *ZqMust(host->GetClusterMaster());
  EXPECT_EQ(cluster.GetMode(), 2);
  // The count leaves out the master, so the names run from 0 to 2 and number 3 is empty.
  EXPECT_EQ(cluster.GetStationCount(), 2);
  EXPECT_EQ(cluster.GetStationName(0), "Master");
  EXPECT_EQ(cluster.GetStationName(2), "B");
  EXPECT_EQ(cluster.GetStationName(3), "");
  world->AddArea("Plaza", 0, 0, 10, 4);
  world->AddLine("Gate", 0, 0, 1, 0);

  // Goes through IZqModelInstance to get the address that the logged records are compared with.
  auto self = [](TZqHostCar* c) { return static_cast<IZqModelInstance&>(*ZqMust(c)).GetSelf(); };
  const std::vector<TLogged> users = LogOnce({loUserVehicle});
  ASSERT_EQ(users.size(), 3u);
  const struct {
    TZqHostCar* car;
    int station;
    const char* name;
  } expected[] = {{driven, 0, "Master"}, {car2, 1, "A"}, {car3, 2, "B"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(users[i].object, self(expected[i].car));
    EXPECT_EQ(users[i].kind, loUserVehicle);
    EXPECT_EQ(users[i].station, expected[i].station);
    EXPECT_EQ(users[i].name, expected[i].name);
    EXPECT_EQ(users[i].vehicle, self(expected[i].car));
  }

  // Areas and lines only when asked, after the movers, from the master.
  const std::vector<TLogged> all = LogOnce({loUserVehicle, loOtherObjects, loPedestrianAreas, loFluxLines});
  // Three cars, then the area and the line.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3].kind, loPedestrianAreas);
  EXPECT_EQ(all[4].kind, loFluxLines);
  EXPECT_EQ(all[4].station, 0);
  // An area or line has no car of its own; the line's record carries the car driven at the master.
  EXPECT_EQ(all[4].vehicle, self(driven));
  EXPECT_EQ(all[3].object, static_cast<IZqDBObject*>(world->Areas()[0])->GetSelf());

  // In another mode the stations' cars are the master's again.
  world->Cluster().SetMode(1);
  const std::vector<TLogged> single = LogOnce({loUserVehicle, loOtherObjects});
  // The same three cars as before, but only the driven one is still a user vehicle.
  ASSERT_EQ(single.size(), 3u);
  EXPECT_EQ(single[1].kind, loOtherObjects);
  EXPECT_EQ(single[1].station, 0);
}

// Moving objects and their instances are both counted from 1. Without an instance number the first
// one is meant. Numbers out of range give null or a count of 0 and do not throw.
TEST_F(HostLogKinds, AnEventsMovingObjectHasInstances) {
  TZqHostScenario* s = world->AddScenario("S");
  TZqHostEvent* e = s->AddEvent(world->GUIDs().Next(), "Crossing", 0, -1);
  TZqHostCharacter* first = Walker(0, 0);
  TZqHostCharacter* second = Walker(1, 0);
  e->AddMovingObject({first, second});
  IZqEvent& event = *e;
  EXPECT_EQ(event.GetMovingObjectCount(), 1);
  EXPECT_EQ(event.GetMovingObjectInstanceCount(1), 2);
  EXPECT_EQ(event.GetMovingObjectInstance(1, 1), first);
  EXPECT_EQ(event.GetMovingObjectInstance(1, 2), second);
  EXPECT_EQ(event.GetMovingObjectInstance(1), first);
  EXPECT_EQ(event.GetMovingObjectInstance(1, 3), nullptr);
  EXPECT_EQ(event.GetMovingObjectInstance(2, 1), nullptr);
  EXPECT_EQ(event.GetMovingObjectInstanceCount(2), 0);
  EXPECT_EQ(event.GetMovingObjectInstanceCount(0), 0);
  // The type is spelled out to choose the version that takes a list, as there is also one for a
  // single object. An empty list is refused.
  EXPECT_THROW(e->AddMovingObject(std::vector<IZqMovingObjectInstance*>{}), EZqError);
}

// Saves a world, opens the file and saves again. The description, the parts checked one by one and
// the bytes of the second file must all match the first.
TEST_F(HostLogKinds, AProjectKeepsEventObjectsCountersAndPedalTorques) {
  TZqHostCar* bike = Car("Bike", 3, 4);
  bike->MakePedalVehicle();
  bike->SetPedalTorque(12.25);
  TZqHostCharacter* first = Walker(1, 1);
  TZqHostCharacter* second = Walker(2, 1);
  TZqHostEvent* e = world->AddScenario("S")->AddEvent(world->GUIDs().Next(), "Crossing", 1, -1);
  e->AddMovingObject({first, second});
  e->AddMovingObject(bike);
  TZqHostDensityArea* area = world->AddArea("Plaza", 0, 0, 10, 4);
  area->SetPluginData(4, "k", "v");
  world->AddLine("Gate", -5, 0, 5, 0)->SetAverageStart(2.5);
  TZqTempFolder folder;
  host->SaveProject(folder.File("a.tvp"));
  const std::string described = host->Project()->DescribeWorld();
  // Copied now, because the pointers belong to the world that opening the project replaces.
  const TGUID areaGUID = area->GetGUID(), secondGUID = second->GetGUID();

  host->OpenProject(folder.File("a.tvp"));
  TZqHostWorld& w = *ZqMust(host->World());
  EXPECT_EQ(host->Project()->DescribeWorld(), described);
  ASSERT_EQ(w.Areas().size(), 1u);
  EXPECT_EQ(w.Areas()[0]->GetPluginData(4, "k"), "v");
  // No step has run since the project was opened, yet the walkers at (1, 1) and (2, 1) are already
  // counted.
  EXPECT_EQ(w.Areas()[0]->GetPedestriansNumber(), 2);
  EXPECT_EQ(w.Areas()[0]->GetGUID(), areaGUID);
  ASSERT_EQ(w.Lines().size(), 1u);
  EXPECT_EQ(w.Lines()[0]->AverageStart(), 2.5);
  IZqEvent& event = *ZqMust(w.Scenarios()[0]->GetEvent(1));
  ASSERT_EQ(event.GetMovingObjectCount(), 2);
  ASSERT_EQ(event.GetMovingObjectInstanceCount(1), 2);
  // The instances are new objects after opening, so they are matched by GUID and not by address.
  EXPECT_EQ(Supports<IZqInstance>(event.GetMovingObjectInstance(1, 2))->GetGUID(), secondGUID);
  auto* pedal = Supports<IZqPedalVehicle>(event.GetMovingObjectInstance(2));
  ASSERT_NE(pedal, nullptr);
  EXPECT_EQ(pedal->GetPedalTorque(), 12.25);
  host->SaveProject(folder.File("b.tvp"));
  // Equal bytes show that reading lost nothing and that the order of the records is stable.
  EXPECT_EQ(ZqReadFileBytes(folder.File("b.tvp")), ZqReadFileBytes(folder.File("a.tvp")));
}

}  // namespace
