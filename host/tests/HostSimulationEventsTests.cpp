// The world's events as a loaded plug-in sees them, in order and with their
// arguments: the steps of the simulation, drives, traffic and scenarios.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "Vcl/Controls.h"
#include "TestHelmdeck.h"
#include "ZqPluginCore/ZqHelmdeck.h"
#include "modules/EventRecorder.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the host with a recorder plug-in loaded and compares the text lines it keeps for the events
// and callbacks of steps, drives, traffic and scenarios. A test acts through World(), Form() or
// the project and then calls Take(), which hands over the lines and empties the recorder, so a
// comparison covers just what happened since the last one. SetUp loads the module before it makes
// the project and then clears what that recorded. The scenario fixture adds a car and a scenario
// on top of this and clears again.
class TEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/RecordsEvents.so")) << host.LogText();
    auto recorders = ObjectsSupporting<IZqEventRecorder>(&host.Host());
    ASSERT_EQ(recorders.size(), 1u);
    recorder = recorders[0];
    host->NewProject("Events");
    recorder->Clear();
  }
  // Tests point this global at a rig on their own stack. The host member is destroyed only after
  // TearDown, so the reset keeps it from reaching a rig that is gone.
  void TearDown() override { theHelmdeck = nullptr; }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  IZqMainForm& Form() { return *host->GetMainForm(); }
  Lines Take() {
    Lines lines = recorder->Lines();
    recorder->Clear();
    return lines;
  }
  // A car named Ego on road 1, lane 1, 10 m along at 5 m/s.
  TZqHostCar* Traffic(const char* name = "Ego", double t = 10, double speed = 5) {
    // Only the first call lays a road; later cars share it, as they would one the test had added
    // itself.
    if (World().Roads().empty()) World().AddRoad("Road", {}, 0, {{200, 0}}, 2, 3.5);
    TZqHostCar* car = World().AddTrafficVehicle(nullptr, *World().Roads()[0]->Lane(1), t, speed);
    car->SetName(name);
    return car;
  }
  TZqTestHost host;
  IZqEventRecorder* recorder = nullptr;
};

class HostSimulationEvents : public TEventsTest {};
class HostTraffic : public TEventsTest {};
class HostScenario : public TEventsTest {
 protected:
  void SetUp() override {
    TEventsTest::SetUp();
    car = World().CreateCar(nullptr, {}, 0);
    car->SetName("Ego");
    scenario = World().AddScenario("Rush hour");
    scenario->SetCar(car);
    // Start gets no end time and runs until the scenario stops, while Later runs from 0.25 s to
    // 0.45 s. The procedures' sizes count the characters without the closing zero.
    TZqHostEvent* start = scenario->AddEvent(TGUID{}, "Start", 0);
    start->AddProcedure("{SEAT}", "belt", 4);
    start->AddProcedure("{AUX}", "aux", 3);
    scenario->AddEvent(TGUID{}, "Later", 0.25, 0.45);
    recorder->Clear();
  }
  TZqHostCar* car = nullptr;
  TZqHostScenario* scenario = nullptr;
};

TEST_F(HostSimulationEvents, AStepRaisesItsEventsAndCallbacksInOrder) {
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  car->SetName("Ego");
  World().StartDrive(*car);
  EXPECT_EQ(Take(), (Lines{"226 0 Car 1 active", "55 Ego"}));  // named after it joined
  host->Step(0.05);
  // The physics callbacks and the drive input come between 66 and 69, the move between 69 and 67.
  // They need a driven car: with traffic alone a step gives just the five numbered lines.
  EXPECT_EQ(Take(), (Lines{"65 0.05", "66 0.05", "before-physics Ego 0.05", "drive-input 0.05",
                           "after-physics Ego 0.05", "69 0.05", "move Ego 0.05", "67 0.05", "70 0.05"}));
  EXPECT_TRUE(Form().IsSimulationRunning());
}

TEST_F(HostSimulationEvents, APausedSimulationOnlyTellsTheTimeStep) {
  Traffic();
  Take();
  Form().PauseSimulation();
  EXPECT_TRUE(Form().IsSimulationPaused());
  host->Step(0.1);
  EXPECT_EQ(Take(), (Lines{"70 0.1"}));
  EXPECT_NEAR(World().Cars()[0]->TrafficT(), 10, 0);
  Form().ResumeSimulation();
  host->Step(0.1);
  EXPECT_EQ(Take(), (Lines{"65 0.1", "66 0.1", "69 0.1", "67 0.1", "70 0.1"}));
  Form().StopSimulation();
  host->Step(0.1);
  EXPECT_EQ(Take(), (Lines{"70 0.1"}));
  Form().StartSimulation();
  EXPECT_TRUE(Form().IsSimulationRunning());
}

TEST_F(HostSimulationEvents, SetViewModeDrivesANewCarOfTheRequestsModel) {
  TZqHostRoad* road = World().AddRoad("Road", {}, 0, {{200, 0}}, 2, 3.5);
  TZqHostThreeDeeModel* van = World().AddModel("Van");
  Take();
  DriverDataType request;
  request.Initialize();
  request.Road = road->GetSelf();
  request.Lane = 2;
  request.Distance = 30;
  request.CarModel = van;
  Form().SetViewMode(request, ZQ_VIEW_MODE_DRIVE, false);
  Lines lines = Take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "59 lane 2 at 30");
  // The test gave the new car no name, so only the fixed start of these two lines is compared.
  EXPECT_EQ(lines[1].substr(0, 6), "226 0 ");
  EXPECT_EQ(lines[2].substr(0, 3), "55 ");
  IZqCarInstance* car = Form().GetMainDriver()->GetCar();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->GetModel(), static_cast<IZqThreeDeeStudio*>(van));
  EXPECT_NEAR(car->GetPosition().x, 1.75, 1e-9);  // lane 2 lies left of +z: +x
  EXPECT_NEAR(car->GetPosition().z, 30, 1e-9);
  EXPECT_EQ(Form().GetViewMode(), ZQ_VIEW_MODE_DRIVE);
  request.Road = nullptr;
  EXPECT_THROW(Form().SetViewMode(request, ZQ_VIEW_MODE_DRIVE, false), EZqError);
  // The request still has no road, which driving has just refused; following accepts it and keeps
  // the object set here.
  Form().SetFollowedObject(car);
  Form().SetViewMode(request, ZQ_VIEW_MODE_FOLLOW, false);
  EXPECT_EQ(Form().GetFollowedObject(), car);
}

TEST_F(HostSimulationEvents, TheRigManagesItsLightsWhileThe3DViewDraws) {
  TZqTestHelmdeck rig;
  theHelmdeck = &rig;
  host->PaintViews();
  EXPECT_EQ(rig.lit, (std::vector<TZqOpenGL*>{host->View3D().GetOpenGL()}));  // not for the plan view
}

TEST_F(HostSimulationEvents, TheRigDrivesEachStepAndHearsTheDriveEnd) {
  TZqTestHelmdeck rig;
  rig.driverThrottle = 1;
  theHelmdeck = &rig;
  TZqHostCar* car = World().CreateCar(nullptr, {}, 0);
  host->Step(0.1);
  EXPECT_TRUE(rig.calls.empty());  // nobody drives
  World().StartDrive(*car);
  host->Step(0.1);
  EXPECT_EQ(rig.calls, (Lines{"ManageDriver"}));
  // Throttle 1 for 0.1 s gives 0.3 m/s, an acceleration of 3 m/s per second.
  EXPECT_NEAR(car->GetSpeedMS(), 0.3, 1e-12);  // the rig's throttle moved it in the same step
  Form().StopDrive();
  EXPECT_FALSE(Form().IsDriving());
  EXPECT_EQ(rig.calls, (Lines{"ManageDriver", "StopDriving true"}));
}

TEST_F(HostSimulationEvents, JoystickContextsEditorWaypointsAndStatuses) {
  IZqJoystickInput* joystick = Form().GetMainDriver()->GetJoystickInput();
  joystick->PressButton(3);
  EXPECT_TRUE(joystick->IsButtonDown(3));
  joystick->ReleaseButton(3);
  EXPECT_THROW(joystick->PressButton(129), EZqError);
  World().AddContext("Day");
  World().AddContext("Night");
  Form().SetCurrentContext(2);
  Form().SetCurrentContext(2);  // no change, no event
  Form().SetCurrentContext(0);
  EXPECT_THROW(Form().SetCurrentContext(3), EZqError);
  // With two contexts 0 to 2 are valid, 0 meaning none. The list has four lines only, so the
  // repeated choice and the refused calls raise nothing.
  EXPECT_EQ(Take(), (Lines{"62 3", "63 3", "159 Night", "159 none"}));

  TZqHostScenario* scenario = World().AddScenario("S");
  TZqHostEvent* event = scenario->AddEvent(TGUID{}, "Brake test", 1);
  EXPECT_EQ(World().EditEvent(*event, mrOk), mrOk);
  World().EditEvent(*event, mrCancel);
  // The number after 100 is the dialog's result: mrOk is 1, mrCancel is 2.
  EXPECT_EQ(Take(), (Lines{"99 Brake test ActionsPageControl", "100 1", "99 Brake test ActionsPageControl", "100 2"}));

  TZqHostCar* car = Traffic("Bus", 10, 10);
  // At 10 m/s a step of 0.5 s moves the bus 5 m, to z 15, 20, 25 and 30. From the waypoint at z 21
  // that is 6, 1, 4 and 9 m, so one step only ends within the radius of 2. Both texts arrive in a
  // single 148 line.
  World().AddWaypoint({-1.75, 0, 21}, 2, {"* LOG START *", "* LOG STOP *"});
  Take();
  for (int i = 0; i < 4; ++i) host->Step(0.5);  // within 2 m of it after the second step only
  Lines lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "148 * LOG START *:Bus * LOG STOP *:Bus"), 1);
  auto passed = std::find(lines.begin(), lines.end(), "148 * LOG START *:Bus * LOG STOP *:Bus");
  ASSERT_NE(passed, lines.end());
  EXPECT_EQ(*(passed - 1), "66 0.5");  // after the world moved, before 69
  EXPECT_EQ(*(passed + 1), "69 0.5");

  car->SetActive(false);
  car->SetVisible(false);
  car->SetVisible(true);
  // The number after 226 tells the change: 3 for SetActive(false), 2 for hiding, 1 for showing,
  // and 0 where a car joins. The last word stays "inactive", since visibility leaves the activity
  // alone.
  EXPECT_EQ(Take(), (Lines{"226 3 Bus inactive", "226 2 Bus inactive", "226 1 Bus inactive"}));

  TZqHostThreeDeeModel* old = World().AddModel("Old");
  TZqHostThreeDeeModel* fresh = World().AddModel("Fresh");
  IZqModelInstance* placed = host->GetProject()->AddModelInstance(old, 0, 0);
  Take();
  World().MergeResources(old, fresh);
  EXPECT_EQ(Take(), (Lines{"225 Old by Fresh"}));
  EXPECT_EQ(placed->GetModelResource(), static_cast<IZqModelResource*>(fresh));
}

TEST_F(HostSimulationEvents, ACharacterThatGoesIsUnlistedBeforeEvent82) {
  IZqProjectForRoad* project = host->GetProject();
  IZqCharacterInstance* walker = project->CreateCharacterInstance(World().AddQuakeIII("Walker"), false);
  walker->SetName("Walker");
  project->AddCharacterInstance(walker);
  Take();
  walker->Delete(true);
  // Event 82 comes before the 226 line. That one still says "active", and no 226 3 appears:
  // deleting does not deactivate first.
  EXPECT_EQ(Take(), (Lines{"82 Walker deleted", "226 2 Walker active"}));
  EXPECT_TRUE(walker->IsDeleted());
  EXPECT_EQ(walker->GetName(), "Walker");  // still callable while held
}

TEST_F(HostTraffic, AVehicleStandsWhereItsSpeedTookItAndStaysWhilePaused) {
  TZqHostCar* car = ZqMust(Traffic("Ego", 10, 5));
  IZqCarInstance* vehicle = car;
  EXPECT_TRUE(car->IsAutoDriven());
  for (double dt : {0.1, 0.25, 0.4}) host->Step(dt);
  // The steps add up to 0.75 s, so 5 m/s gives 3.75 m on from 10. The road runs from the origin
  // along +z, so T and z agree, and lane 1 lies 1.75 m to its right, at -x.
  EXPECT_NEAR(car->TrafficT(), 10 + 5 * 0.75, 1e-12);
  EXPECT_NEAR(vehicle->GetPosition().z, 13.75, 1e-9);
  EXPECT_NEAR(vehicle->GetPosition().x, -1.75, 1e-9);
  Take();

  TSpeedButton* button = World().TrafficButton();
  EXPECT_EQ(button->GetName(), "ButtonTrafficMovement");
  EXPECT_TRUE(button->GetDown());
  World().SetTrafficPaused(true);
  EXPECT_TRUE(host->GetProject()->IsTrafficPaused());
  host->Step(1);
  EXPECT_NEAR(car->TrafficT(), 13.75, 1e-12);
  World().SetTrafficPaused(false);
  host->Step(0.2);
  EXPECT_NEAR(car->TrafficT(), 14.75, 1e-12);
  // Unlike a paused simulation, paused traffic leaves all the step events coming; only the
  // vehicles stand still.
  EXPECT_EQ(Take(), (Lines{"72 ButtonTrafficMovement up", "65 1", "66 1", "69 1", "67 1", "70 1",
                           "72 ButtonTrafficMovement down", "65 0.2", "66 0.2", "69 0.2", "67 0.2", "70 0.2"}));

  // Round the lane's end it starts again at its start.
  host->Step(40);
  EXPECT_NEAR(car->TrafficT(), 14.75 + 200 - 200, 1e-9);
}

TEST_F(HostTraffic, ClearResetRefreshStartAndStop) {
  TZqHostCar* a = Traffic("A", 10, 5);
  Traffic("B", 50, 5);
  // Made with CreateCar, so it does not count as traffic and has to outlast ClearTraffic below.
  TZqHostCar* parked = World().CreateCar(nullptr, {20, 0, 0}, 0);
  parked->SetName("Parked");
  host->Step(1);
  Take();
  host->GetProject()->ResetTraffic();
  EXPECT_EQ(Take(), (Lines{"81 reset flag false"}));
  EXPECT_NEAR(a->TrafficT(), 10, 0);
  host->GetProject()->RefreshTraffic();
  EXPECT_TRUE(Take().empty());

  World().StopTraffic();
  EXPECT_FALSE(host->GetProject()->IsTrafficRunning());
  host->Step(1);
  EXPECT_NEAR(a->TrafficT(), 10, 0);
  World().StartTraffic();
  // The list spans three calls: 181 comes from the stop, the five lines from a step with traffic
  // stopped, and 180 from the start.
  EXPECT_EQ(Take(), (Lines{"181", "65 1", "66 1", "69 1", "67 1", "70 1", "180"}));

  host->GetProject()->ClearTraffic();
  EXPECT_EQ(Take(), (Lines{"82 A deleted", "226 2 A active", "82 B deleted", "226 2 B active"}));
  ASSERT_EQ(World().Cars().size(), 1u);  // the car under the vehicle model stays
  EXPECT_TRUE(a->IsDeleted());
  // Switch 1 is kept for plug-ins that stop the host's own traffic.
  host->SetSimulationSwitch(1, true);
  EXPECT_TRUE(host->GetSimulationSwitch(1));
}

TEST_F(HostTraffic, AddedThroughTheProjectOnItsLane) {
  TZqHostRoad* road = World().AddRoad("Road", {}, 0, {{100, 0}}, 1, 3);
  IZqCarInstance* vehicle = nullptr;
  IZqProjectForRoad* project = host->GetProject();
  ASSERT_TRUE(project->AddTrafficVehicle(vehicle, nullptr, road->GetLane(1), 5, 2, true));
  EXPECT_NEAR(vehicle->GetPosition().z, 5, 1e-12);
  EXPECT_EQ(vehicle->GetSpeedMPS(), 2);
  // A null lane is answered with false, whereas a place beyond the lane's end, 101 on 100 m, or a
  // speed that is not a number throws.
  EXPECT_FALSE(project->AddTrafficVehicle(vehicle, nullptr, nullptr, 5, 2, true));
  EXPECT_THROW(project->AddTrafficVehicle(vehicle, nullptr, road->GetLane(1), 101, 2, true), EZqError);
  EXPECT_THROW(project->AddTrafficVehicle(vehicle, nullptr, road->GetLane(1), 5, NAN, true), EZqError);
}

TEST_F(HostScenario, StartRunsItsEventsAndStopEndsThem) {
  Form().StartScenario(scenario);
  // Start is due at 0, so it begins inside StartScenario, before any step, and its procedures run
  // in the order they were added.
  EXPECT_EQ(Take(), (Lines{"57 Rush hour", "55 Ego", "103 Start", "101 {SEAT} belt", "101 {AUX} aux"}));
  EXPECT_TRUE(Form().IsDriving());
  host->Step(0.1);
  host->Step(0.2);  // 0.3 s: "Later" starts
  host->Step(0.2);  // 0.5 s: and ends
  Lines lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "103 Later"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "104 Later"), 1);
  // Due events come after 67 and before 70.
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  // The first "70 0.2" closes the second step, which takes the time from 0.1 s to 0.3 s and so
  // past Later's start at 0.25 s.
  EXPECT_EQ(at("103 Later"), at("70 0.2") - 1);
  Form().StopScenario();
  // The stop closes Start, which has no end of its own. The 0 in the last line marks a plain stop;
  // a restart gives 1 there.
  EXPECT_EQ(Take(), (Lines{"104 Start", "56 Ego", "58 Rush hour 0"}));
  EXPECT_FALSE(Form().IsDriving());
}

TEST_F(HostScenario, StartingItAgainRestartsIt) {
  Form().StartScenario(scenario);
  Take();
  Form().StartScenario(scenario);
  // The running scenario is closed completely, event, drive and scenario in turn, before the same
  // one opens again.
  EXPECT_EQ(Take(), (Lines{"104 Start", "56 Ego", "58 Rush hour 1", "57 Rush hour", "55 Ego", "103 Start",
                           "101 {SEAT} belt", "101 {AUX} aux"}));
  EXPECT_THROW(Form().StartScenario(nullptr), EZqError);
}

TEST_F(HostScenario, StopDriveInARunningScenarioTellsTheRigFalse) {
  TZqTestHelmdeck rig;
  theHelmdeck = &rig;
  Form().StartScenario(scenario);
  Form().StopDrive();
  EXPECT_FALSE(Form().IsDriving());
  Form().StopScenario();
  // The drive ends inside a running scenario, which gives false where a drive on its own gives
  // true. StopScenario adds no second call, as nobody drives any more.
  EXPECT_EQ(rig.calls, (Lines{"StopDriving false"}));
}

TEST_F(HostScenario, ProceduresAreKeptInOrderAndRemovedByName) {
  // Events count from 1, so with two of them 0 and 3 give null. Procedures count from 0: index 2
  // below is the third, just added at the end.
  IZqEvent* event = scenario->GetEvent(1);
  EXPECT_EQ(scenario->GetEvent(0), nullptr);
  EXPECT_EQ(scenario->GetEvent(3), nullptr);
  IZqScenarioClass& owner = *scenario;
  EXPECT_EQ(Supports<IZqScenarioClass>(event->GetOwner()), &owner);
  event->AddProcedure("{SEAT}", "two", 3);
  EXPECT_EQ(event->GetProcedureCount(), 3);
  EXPECT_EQ(event->GetProcedureCountByName("{SEAT}"), 2);
  TZqEventProcedure p;
  ASSERT_TRUE(event->GetProcedure(2, p));
  EXPECT_EQ(p.Name, "{SEAT}");
  EXPECT_EQ(p.Size(), 3);
  EXPECT_FALSE(event->GetProcedure(3, p));
  EXPECT_FALSE(event->GetProcedure(-1, p));
  // Both procedures of that name go at once, leaving one of three, so the next call finds none and
  // returns false.
  EXPECT_TRUE(event->RemoveProcedure("{SEAT}"));
  EXPECT_FALSE(event->DeleteProcedure("{SEAT}"));
  EXPECT_EQ(event->GetProcedureCount(), 1);
  // Null data is refused with a size of 4 but accepted with 0, as below; a negative size is
  // refused too.
  EXPECT_THROW(event->AddProcedure("x", nullptr, 4), EZqError);
  EXPECT_THROW(event->AddProcedure("x", "y", -1), EZqError);
  event->AddProcedure("empty", nullptr, 0);
  EXPECT_EQ(event->GetMovingObjectInstanceCount(), 0);
  EXPECT_EQ(event->GetMovingObjectInstance(1), nullptr);
}

}  // namespace
