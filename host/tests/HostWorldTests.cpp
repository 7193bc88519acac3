// The world's objects: lists from 1, instances made and added, objects that
// go while plug-ins hold them, logged interfaces, sounds, weather and the
// services the world answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "Vcl/Thread.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqHelmdeck.h"

namespace {

// Drives a test host's world through the interfaces a plug-in would hold and checks what comes
// back. The fixture opens a fresh project for each test; tests make objects through World() or the
// project, step the host, then read the state. Where announcements matter, handlers append strings
// to a local vector, so one comparison checks both content and order. The tests outside the
// fixture build their own host or sound services, because they need control over its lifetime or
// no project at all.
class HostWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("World");
    project = host->GetProject();
  }
  // Asks the host on each call instead of keeping a reference, since tests close the project
  // halfway through.
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  // Notes the events an object's going raises.
  void Watch(std::vector<std::string>& seen) {
    // The fixture is the owner of the hook, and UnhookEvent takes the same owner to remove it. The
    // vector is captured by reference, so it must outlive every object whose removal can still be
    // announced. The leading number is the event's own.
    HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [&seen](IZqObject* o) {
      seen.push_back("82 " + Supports<IZqInstance>(o)->GetName());
    });
    HookEvent<ZqEvent::StopDriving>(&host.Host(), this, [&seen](IZqCarInstance* c) {
      seen.push_back("56 " + c->GetName());
    });
  }
  TZqTestHost host;
  // Set once in SetUp and not updated: after CloseProject the host answers null, while this field
  // keeps the old address.
  IZqProjectForRoad* project = nullptr;
};

TEST_F(HostWorld, ProjectListsCountFromOneAndAnswerNothingOutOfRange) {
  TZqHostThreeDeeModel* tree = World().AddModel("Tree", ZqModelKind::Scenery);
  TZqHostQuakeIII* walker = World().AddQuakeIII("Walker");
  TZqHostFBXScene* dancer = World().AddFBXScene("Dancer");
  IZqModelInstance* placed = project->AddModelInstance(tree, 3, 4);
  // A character is made and listed by two calls, whereas AddModelInstance does both at once.
  IZqCharacterInstance* character = project->CreateCharacterInstance(walker, false);
  project->AddCharacterInstance(character);
  World().AddScenario("Morning");
  World().AddContext("Summer");

  EXPECT_EQ(project->GetThreeDeeModelCount(), 1);
  EXPECT_EQ(project->GetThreeDeeModel(1), static_cast<IZqThreeDeeStudio*>(tree));
  EXPECT_EQ(project->GetQuakeIIIModel(1), static_cast<IZqQuakeIII*>(walker));
  EXPECT_EQ(project->GetFBXScene(1), static_cast<IZqFBXScene*>(dancer));
  EXPECT_EQ(project->GetModelInstance(1), placed);
  EXPECT_EQ(project->GetCharacterInstance(1), character);
  EXPECT_EQ(ZqMust(project->GetScenario(1))->GetName(), "Morning");
  EXPECT_EQ(ZqMust(project->GetContext(1))->GetName(), "Summer");
  IZqCustomObjectInstance* lot = project->CreateCustomObjectInstance("Lot", {}, {}, true);
  EXPECT_EQ(project->GetCustomObject(0), lot);  // custom objects count from 0
  EXPECT_EQ(project->GetCustomObject(1), nullptr);
  EXPECT_EQ(project->GetCustomObject(-1), nullptr);
  EXPECT_EQ(project->GetCustomObjectCount(), 1);
  // Each list filled above holds one entry, so 0 and 2 are the positions just below and just above
  // the only valid one. The roadside list was given nothing.
  for (int i : {0, 2}) {
    EXPECT_EQ(project->GetModelResource(i), nullptr);
    EXPECT_EQ(project->GetQuakeIII(i), nullptr);
    EXPECT_EQ(project->GetFBXScene(i), nullptr);
    EXPECT_EQ(project->GetModelInstance(i), nullptr);
    EXPECT_EQ(project->GetRoadsideInstance(i), nullptr);
    EXPECT_EQ(project->GetCharacterInstance(i), nullptr);
    EXPECT_EQ(project->GetScenario(i), nullptr);
    EXPECT_EQ(project->GetContext(i), nullptr);
  }
  // A model instance stands at the easting and H minus the northing.
  EXPECT_EQ(placed->GetPosition(), (TPoint3D{3, 0, -4}));
  // The first instance was placed with no grid, where H counts as 0, so northing 4 gave z = -4.
  // This grid makes H 11 * 10 = 110 and the ground 1.5 high, so northing 14 gives z = 110 - 14 =
  // 96 and y = 1.5.
  host->Project()->Terrain().SetGrid(11, 11, 10, 10, 1.5);
  IZqModelInstance* second = project->AddModelInstance(tree, 3, 14);
  EXPECT_EQ(second->GetPosition(), (TPoint3D{3, 1.5, 96}));  // H = 110
}

TEST_F(HostWorld, ObjectsKeepTheirIdentityGUIDAndPluginData) {
  IZqMovingObjectInstance* a = project->CreateMovingObject(World().DefaultCarModel(), false);
  IZqMovingObjectInstance* b = project->CreateMovingObject(World().DefaultCarModel(), true);
  // The expected side turns to null if the object lacks IZqLoggedVehicle, so this line checks the
  // interface as well as the shared identity.
  EXPECT_EQ(ZqMust(Supports<IZqInstance>(a))->GetSelf(), Supports<IZqLoggedVehicle>(a) ? a->GetSelf() : nullptr);
  EXPECT_NE(a->GetSelf(), b->GetSelf());
  EXPECT_NE(a->GetGUID(), b->GetGUID());
  // IDs grow in the order of making, and a was made before b.
  EXPECT_LT(a->GetID(), b->GetID());
  auto* db = Supports<IZqDBObject>(a);
  ASSERT_NE(db, nullptr);
  // Written through one interface and read back through another, to show that both reach the same
  // store. After the clear, a missing key reads as an empty string.
  db->SetPluginData(26, "FixedID", "7");
  EXPECT_EQ(a->GetPluginData(26, "FixedID"), "7");
  a->ClearPluginData(26);
  EXPECT_EQ(a->GetPluginData(26, "FixedID"), "");
  // Find leads from the interface pointer to the host's own object. The keyword goes in as "Bus"
  // and is found as "bus", so matching ignores case.
  World().Find(a)->AddKeyword("Bus");
  EXPECT_TRUE(a->HasKeyword("bus"));
  EXPECT_FALSE(b->HasKeyword("bus"));
  // The project's own GUID stays as long as the project.
  EXPECT_EQ(project->GetGUID(), project->GetGUID());
}

TEST_F(HostWorld, VehicleModelsCarryTheirParametersAsPluginData) {
  TZqHostThreeDeeModel* bus = World().AddModel("Bus", ZqModelKind::Truck);
  bus->SetPluginData(ZQ_VEHICLE_DATA_ID, "wheelBase", "5.5");
  // Text that is no number leaves Track at its default, and the valid wheel base beside it is
  // still taken: one bad entry does not spoil the set.
  bus->SetPluginData(ZQ_VEHICLE_DATA_ID, "Track", "not a number");
  TZqVehicleParameters p = bus->GetVehicleParameters();
  EXPECT_EQ(p.WheelBase, 5.5);
  EXPECT_EQ(p.Track, TZqVehicleParameters().Track);
  IZqCarInstance* car = nullptr;
  ASSERT_TRUE(project->CreateCarInstance(car, bus, nullptr, {}, 0));
  EXPECT_EQ(car->GetWheelBase(), 5.5);
  EXPECT_EQ(car->GetModel(), static_cast<IZqThreeDeeStudio*>(bus));
  // A model that is no vehicle makes no car; one of another project raises.
  TZqHostThreeDeeModel* tree = World().AddModel("Tree", ZqModelKind::Scenery);
  // The variable still points to the bus made above. A refusal must overwrite it with null, or a
  // caller could go on using the earlier car.
  EXPECT_FALSE(project->CreateCarInstance(car, tree, nullptr, {}, 0));
  EXPECT_EQ(car, nullptr);
  // Built directly instead of through AddModel, so the project does not know it. Its kind is Car,
  // which means the exception comes from the ownership and not from the kind.
  TZqHostThreeDeeModel stranger(TGUID{}, ZqModelKind::Car, "Stranger");
  EXPECT_THROW(project->CreateMovingObject(&stranger, false), EZqError);
  EXPECT_THROW(project->CreateCarInstance(car, &stranger, nullptr, {}, 0), EZqError);
}

TEST_F(HostWorld, AnObjectThatGoesLeavesItsListsIsAnnouncedAndStaysCallable) {
  std::vector<std::string> seen;
  Watch(seen);
  IZqCharacterInstance* walker = project->CreateCharacterInstance(World().AddQuakeIII("Walker"), false);
  walker->SetName("Walker");
  project->AddCharacterInstance(walker);
  int moves = 0;
  walker->SetMoveCallback([&](double, IZqModelInstance*) { ++moves; });
  // Notes whether the list is already empty when the callback runs, which fixes the order: first
  // the removal from the list, then the destroy callbacks. The name must still be readable at that
  // moment.
  walker->AddDestroyCallback(this, [&](IZqDBObject* o) {
    seen.push_back("destroyed " + Supports<IZqInstance>(o)->GetName() +
                   (project->GetCharacterInstanceCount() == 0 ? " unlisted" : " listed"));
  });
  host->Step(0.1);
  EXPECT_EQ(moves, 1);

  walker->Delete(true);
  // ObjectRemoved comes before the object's own destroy callbacks.
  EXPECT_EQ(seen, (std::vector<std::string>{"82 Walker", "destroyed Walker unlisted"}));
  EXPECT_EQ(project->GetCharacterInstanceCount(), 0);
  EXPECT_TRUE(walker->IsDeleted());
  host->Step(0.1);
  EXPECT_EQ(moves, 1);  // no more callbacks
  // The pointer stays valid after the delete. The setter is ignored and the position reads as
  // zeros, not as the last place the walker stood.
  walker->SetPosition({1, 2, 3});  // callable, changing nothing
  EXPECT_EQ(walker->GetPosition(), (TPoint3D{}));
  walker->Delete(true);  // a second time: nothing
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_THROW(project->AddCharacterInstance(walker), EZqError);
}

TEST_F(HostWorld, ADrivenCarThatGoesEndsTheDriveFirst) {
  std::vector<std::string> seen;
  Watch(seen);
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  car->SetName("Ego");
  World().StartDrive(*car);
  project->RemoveMovingObject(car);
  // StopDriving must come first, so that its handlers are told of the car before its removal is
  // announced.
  EXPECT_EQ(seen, (std::vector<std::string>{"56 Ego", "82 Ego"}));
  EXPECT_FALSE(host->GetMainForm()->IsDriving());
  // The driver outlives the car and merely has none; only closing the project takes the driver
  // away too.
  EXPECT_EQ(host->GetMainForm()->GetMainDriver()->GetCar(), nullptr);
  EXPECT_THROW(World().StartDrive(*car), EZqError);
}

TEST_F(HostWorld, ObjectsMayGoInsideTheirOwnCallbacksDuringAStep) {
  std::vector<std::string> seen;
  Watch(seen);
  TZqHostCar* a = World().CreateCar(nullptr, {}, 0);
  a->SetName("A");
  TZqHostCar* b = World().CreateCar(nullptr, {10, 0, 0}, 0);
  b->SetName("B");
  int bCalls = 0;
  // The callback deletes the car it is running for and then another car that the same step has yet
  // to reach. The step has to survive both while it is going through the cars.
  a->SetAfterDoPhysics([&](IZqCarInstance* self, double) {
    self->Delete(true);
    project->RemoveMovingObject(b);
  });
  b->SetBeforePhysicsCallback([&](IZqCarInstance*, bool&, double) { ++bCalls; });
  host->Step(0.1);
  EXPECT_EQ(seen, (std::vector<std::string>{"82 A", "82 B"}));
  // Zero shows two things: A's physics is finished before B's begins, and a car removed in between
  // is skipped. Had the step called every before-physics callback first, this would be 1.
  EXPECT_EQ(bCalls, 0);
  EXPECT_TRUE(World().Cars().empty());
  EXPECT_TRUE(a->IsDeleted() && b->IsDeleted());
}

TEST_F(HostWorld, ClosingTheProjectAnnouncesEveryObjectBeforeItGoes) {
  std::vector<std::string> seen;
  Watch(seen);
  HookEvent<ZqEvent::ProjectDestroy>(&host.Host(), this, [&] { seen.push_back("79"); });
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  car->SetName("Ego");
  World().StartDrive(*car);
  IZqModelInstance* tree = project->AddModelInstance(World().AddModel("Tree", 0), 0, 0);
  tree->SetName("Tree");
  host->CloseProject();
  // The drive ends first, then the car and the tree are announced, and the project's own event
  // comes last, when its objects have already been reported.
  EXPECT_EQ(seen, (std::vector<std::string>{"56 Ego", "82 Ego", "82 Tree", "79"}));
  // The handlers refer to a local vector that dies before the fixture's host does, so they are
  // taken off here.
  UnhookEvent(&host.Host(), ZqEvent::ObjectRemoved, this);
  UnhookEvent(&host.Host(), ZqEvent::StopDriving, this);
  UnhookEvent(&host.Host(), ZqEvent::ProjectDestroy, this);
}

TEST_F(HostWorld, TheProjectMayCloseInsideAStep) {
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  int after = 0;
  // Closes the project from within a car's callback, while the step is still working on that
  // project's world.
  car->SetAfterDoPhysics([&](IZqCarInstance*, double) { host->CloseProject(); });
  HookEvent<ZqEvent::AfterTransientMove>(&host.Host(), this, [&](double) { ++after; });
  host->Step(0.1);  // the rest of the step runs on the closed world
  // The step under way still raises its closing event once. The next step has no project and
  // raises it no more, so the count stays at 1.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(host->GetProject(), nullptr);
  host->Step(0.1);
  EXPECT_EQ(after, 1);
  UnhookEvent(&host.Host(), ZqEvent::AfterTransientMove, this);
}

TEST_F(HostWorld, CarsMovingObjectsAndCharactersAnswerTheLoggedInterfaces) {
  TZqHostRoad* road = World().AddRoad("Road", {}, 0, {{200, 1.0 / 300}}, 2, 3.5);
  IZqLane* lane1 = road->GetLane(1);
  TZqLaneFrame frame;
  // The request has to fill Right as well as Position and Direction, since the car is placed with
  // all three.
  ASSERT_TRUE(lane1->GetFrame(60, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame));
  // Moves the car 0.5 to the right of the lane centre, in the horizontal plane only. With x as the
  // first argument, atan2 gives yaw 0 for a direction along +z and pi/2 for one along +x.
  TZqHostCar* car = World().CreateCar(nullptr, frame.Position + TPoint3D{0.5 * frame.Right.x, 0, 0.5 * frame.Right.z},
                                      std::atan2(frame.Direction.x, frame.Direction.z));
  // The queries start from the interface a plug-in holds, not from the host's concrete class.
  IZqCarInstance& asCar = *car;
  auto* logs = Supports<IZqVehicleLogs>(&asCar);
  ASSERT_NE(logs, nullptr);
  EXPECT_NEAR(logs->GetOffsetFromLaneCenter(), 0.5, 1e-9);
  EXPECT_EQ(logs->GetLaneNumber(), 1);
  EXPECT_EQ(logs->GetRoad(), static_cast<IZqRoad*>(road));
  // The 60 was measured along the lane, so it is converted to a distance along the road before
  // comparing.
  EXPECT_NEAR(logs->GetDistanceAlongRoad(), road->Lane(1)->RoadDistance(60), 1e-9);
  // The lane is 3.5 wide, so its centre lies 1.75 from the road's centre. Adding the 0.5 gives
  // 2.25, which leaves 3.5 - 2.25 = 1.25 to the right border.
  EXPECT_NEAR(logs->GetOffsetFromRoadCenter(), 1.75 + 0.5, 1e-9);
  EXPECT_NEAR(logs->GetDistanceToRightBorder(), 3.5 - 2.25, 1e-9);
  EXPECT_EQ(logs->GetLaneWidth(), 3.5);
  EXPECT_EQ(logs->GetSpeedLimit(), 50);
  // Lane 1 lies on the outside of the bend: its radius is 300 + 1.75 = 301.75, and its curvature
  // is a little less than the road's.
  EXPECT_NEAR(logs->GetLaneCurvature(), 1 / (300 + 1.75), 1e-7);
  EXPECT_EQ(logs->GetShiftPosition(), 3);
  auto* logged = Supports<IZqLoggedVehicle>(&asCar);
  ASSERT_NE(logged, nullptr);
  EXPECT_EQ(logged->GetModel(), static_cast<IZqModelResource*>(World().DefaultCarModel()));

  IZqMovingObjectInstance* box = project->CreateMovingObject(World().AddModel("Box", 0), false);
  box->SetPosition({1, 2, 3});
  box->SetYawAngle(0.25);
  auto* loggedBox = Supports<IZqLoggedVehicle>(box);
  ASSERT_NE(loggedBox, nullptr);
  EXPECT_EQ(loggedBox->GetPosition(), (TPoint3D{1, 2, 3}));
  EXPECT_EQ(loggedBox->GetYaw(), 0.25);
  EXPECT_EQ(loggedBox->GetID(), box->GetID());
  EXPECT_TRUE(loggedBox->IsActive());
  // A moving object that is no car gives its position and yaw for logging, but has no lane or road
  // values to offer.
  EXPECT_EQ(Supports<IZqVehicleLogs>(box), nullptr);

  IZqCharacterInstance* walker = project->CreateFBXCharacterInstance(World().AddFBXScene("Walker"), false);
  project->AddFBXInstance(walker);
  auto* loggedWalker = Supports<IZqLoggedVehicle>(walker);
  ASSERT_NE(loggedWalker, nullptr);
  // An FBX character answers null for the plain model; its scene is given as the animated model
  // instead, and it has no separate body model.
  EXPECT_EQ(loggedWalker->GetModel(), nullptr);
  ASSERT_NE(Supports<IZqLoggedCharacter>(walker), nullptr);
  EXPECT_EQ(ZqMust(Supports<IZqLoggedCharacter>(walker))->GetAnimatedModel(), static_cast<IZqModelResource*>(walker->GetFBXScene()));
  EXPECT_EQ(ZqMust(Supports<IZqLoggedCharacter>(walker))->GetBodyModel(), nullptr);
  EXPECT_NE(Supports<IZqLoggedModelInstance>(project->AddModelInstance(nullptr, 0, 0)), nullptr);
}

TEST_F(HostWorld, SoundsAreMadeFromNamesInsideTheBuildersFolderOnly) {
  ASSERT_EQ(theSoundServices, static_cast<IZqSoundServices*>(&host->Sounds()));
  IZqSoundBuilder* builder = theSoundServices->CreateSoundBuilder();
  builder->Reset();
  builder->SetFolder(ZqALSubDir::_alsdCars);
  builder->Set3D();
  builder->SetGain(0.5);
  IZqSound* sound = nullptr;
  // Each bad name stands behind a good one, so a single refusal must reject the whole set and
  // leave the sound null. "a/../../b.wav" goes down one folder and up two, ending one above the
  // start.
  for (const char* bad : {"/etc/passwd", "../secret.wav", "a/../../b.wav", "\\\\server\\x.wav", "C:\\x.wav", ""}) {
    EXPECT_FALSE(builder->Create(sound, {"ok.wav", bad})) << bad;
    EXPECT_EQ(sound, nullptr);
  }
  // Going up is allowed as long as the path stays inside: "engine/../horn.wav" goes down one and
  // up one, ending in the builder's folder.
  ASSERT_TRUE(builder->Create(sound, {"engine/idle.wav", "engine/../horn.wav"}));
  EXPECT_TRUE(sound->GetIn3D());
  EXPECT_EQ(sound->GetGain(), 0.5);
  EXPECT_EQ(sound->GetFolder(), ZqALSubDir::_alsdCars);
  sound->Play();
  EXPECT_TRUE(sound->IsPlaying());
  sound->Stop();
  EXPECT_TRUE(sound->IsStopped());
  EXPECT_EQ(theSoundServices->GetSounds(), (std::vector<IZqSound*>{sound}));
  sound->Delete();
  EXPECT_TRUE(theSoundServices->GetSounds().empty());
  sound->Play();  // callable, changing nothing
  EXPECT_FALSE(sound->IsPlaying());
  const auto& calls = host->Sounds().Calls();
  // The count is still 1 although Play was called twice, because the call on the deleted sound did
  // nothing. The log names the sound by its first file.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "engine/idle.wav: play"), 1);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "refused: ../secret.wav"), calls.end());
}

// A recording keeps a sound's folder as one byte: every member of the table
// comes back, and a byte outside it makes no sound.
TEST(HostReplayServicesSounds, FoldersComeFromTheOneByteTable) {
  TZqHostSoundServices services;
  for (int i = 0; i < ZqALSubDirCount; ++i) {
    const auto folder = static_cast<ZqALSubDir>(i);
    services.Reset();
    services.SetFolder(folder);
    IZqSound* sound = nullptr;
    ASSERT_TRUE(services.Create(sound, {"a.wav"})) << i;
    EXPECT_EQ(sound->GetFolder(), folder);
    // Only entry 0, the sound folder itself, has an empty name. A value outside the table also
    // gives an empty name, so the name alone cannot tell the two apart.
    EXPECT_EQ(ZqALSubDirName(folder).empty(), i == 0);
  }
  // Valid values run from 0 to the count less one, so the count itself is the first one outside.
  services.SetFolder(static_cast<ZqALSubDir>(ZqALSubDirCount));
  IZqSound* sound = nullptr;
  EXPECT_FALSE(services.Create(sound, {"a.wav"}));
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(ZqALSubDirName(static_cast<ZqALSubDir>(200)), "");
  services.Reset();  // back to the sound folder itself
  ASSERT_TRUE(services.Create(sound, {"b.wav"}));
  EXPECT_EQ(sound->GetFolder(), ZqALSubDir::_alsdRoot);
}

// Messages from a worker wait for the main thread; the lock is counted.
TEST(HostReplayServicesMessages, ReportedFromAnyThreadLoggedOnTheMainOne) {
  TZqTestHost test;
  TTerravoxHost& host = test.Host();
  host.ReportMessage(ZQ_REPORT_INFORMATION, "at once");
  std::thread worker([&] { host.ReportMessage(ZQ_REPORT_ERROR, "from a worker"); });
  // Joining first makes sure the message has been queued, so its absence from the reports shows
  // that it is waiting and not merely late.
  worker.join();
  EXPECT_EQ(host.Reports(), std::vector<std::string>{"0: at once"});
  CheckSynchronize();
  EXPECT_EQ(host.Reports(), (std::vector<std::string>{"0: at once", "2: from a worker"}));

  host.Lock();
  host.Lock();
  EXPECT_EQ(host.LockDepth(), 2);
  host.Unlock();
  host.Unlock();
  EXPECT_EQ(host.LockDepth(), 0);
  // Two locks were matched by two unlocks, so a third has nothing to release and raises instead of
  // taking the depth below zero.
  EXPECT_THROW(host.Unlock(), EZqError);
}

// A message still queued when its host is gone is dropped.
TEST(HostReplayServicesMessages, AQueuedMessageOutlivingItsHostIsDropped) {
  {
    // The inner block ends the host's life while the worker's message is still in the queue.
    TZqTestHost test;
    std::thread worker([&] { test.Host().ReportMessage(ZQ_REPORT_WARNING, "late"); });
    worker.join();
  }
  CheckSynchronize();  // runs the queued message without a host
  // Nothing is left to compare: reaching this line is the result.
  SUCCEED();
}

TEST_F(HostWorld, WeatherFieldsAndTheWiperOriginAxes) {
  IZqWeather* weather = project->GetWeather();
  weather->SetRain(true);
  // Compared exactly below, so the value has to be kept as a double; 0.7 passed through a float
  // would come back changed.
  weather->SetHeaviness(0.7);
  weather->SetWiperOrigin(1, 0.25f);
  weather->SetWiperOrigin(2, -0.5f);
  EXPECT_TRUE(weather->GetRain());
  EXPECT_EQ(weather->GetHeaviness(), 0.7);
  EXPECT_EQ(weather->GetWiperOrigin(1), 0.25f);
  EXPECT_EQ(weather->GetWiperOrigin(2), -0.5f);
  EXPECT_THROW(weather->GetWiperOrigin(3), EZqError);
  // NaN is refused on entry, as it would slip through ordinary range comparisons, which are false
  // for it.
  EXPECT_THROW(weather->SetWiperMaxAngle(NAN), EZqError);
}

TEST_F(HostWorld, ServicesTellTheStateLocksAndHeightReference) {
  EXPECT_EQ(host->GetApplicationState(), ZQ_APP_STATE_IDLE);
  EXPECT_EQ(host->GetHeightReference(), 0);
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  World().StartDrive(*car);
  EXPECT_EQ(host->GetApplicationState(), ZQ_APP_STATE_DRIVING);
  EXPECT_EQ(host->GetMainForm()->GetMainDriver()->GetDriverMode(), ZQ_DRIVER_MODE_DRIVING);
  host->GetMainForm()->StopDrive();
  EXPECT_FALSE(host->GetMainForm()->IsDriving());
  EXPECT_EQ(host->GetApplicationState(), ZQ_APP_STATE_IDLE);

  host->Lock();
  host->Lock();
  host->Unlock();
  host->Unlock();
  EXPECT_THROW(host->Unlock(), EZqError);
  host->SetPhysicsMode(2);
  EXPECT_EQ(host->GetPhysicsMode(), 2);
  host->SetSimulationSwitch(0, true);
  EXPECT_TRUE(host->GetSimulationSwitch(0));
  host->CloseProject();
  // The main form is still there to be asked once the project is closed, but it has no driver any
  // more.
  EXPECT_EQ(host->GetMainForm()->GetMainDriver(), nullptr);
  EXPECT_FALSE(host->GetMainForm()->IsSimulationRunning());
}

}  // namespace

// A replay clears the host's own traffic and holds it back with switch 1;
// a refresh after the switch went off brings every car back where it was.
TEST(HostReplayServicesTraffic, ClearedTrafficComesBackOnlyWithSwitchOneOff) {
  TZqTestHost test;
  test->NewProject("Traffic");
  test->Scene().SetRoad(1000, 0, 2, 3.5);
  test->Scene().AddCar("A", 100, 10, 1);
  test->Scene().AddCar("B", 300, 12, 2);
  IZqProjectForRoad& project = *test->GetProject();
  // Set before the clear, so that the refresh and the step that follow both run with the traffic
  // held back.
  test->SetSimulationSwitch(1, true);
  project.ClearTraffic();
  project.RefreshTraffic();
  test->Step(0.1);
  EXPECT_TRUE(test->Scene().Cars().empty());  // held back while the switch is on
  test->SetSimulationSwitch(1, false);
  // Asks again, since the earlier refresh was made while the switch was on. The cars are looked
  // for after a step.
  project.RefreshTraffic();
  test->Step(0.1);
  ASSERT_EQ(test->Scene().Cars().size(), 2u);
  EXPECT_NE(test->Scene().FindCar("A"), nullptr);
  EXPECT_NE(test->Scene().FindCar("B"), nullptr);
}
