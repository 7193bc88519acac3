// The tour's rows for a rig: settings and services a rig reads at load,
// one module loaded and unloaded beside another, and the rig's values.
#include <gtest/gtest.h>

#include <memory>

#include "TestHelmdeck.h"
#include "TestHost.h"
#include "Tour.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/Environment.h"

namespace {

class HostTourRig : public ::testing::Test {
 protected:
  void SetUp() override {
    host->SetPluginFolder(TV_TEST_MODULE_DIR);
    tour = std::make_unique<TZqTour>(host.Host(), host.Folder().Path().string());
  }
  void TearDown() override {
    theHelmdeck = nullptr;
    ZqSetServices({});
  }
  std::string Run(const std::string& line) {
    const size_t from = host.LogText().size();
    tour->Execute(line);
    return host.LogText().substr(from);
  }
  std::string Refusal(const std::string& line) { return ZqTourRefusal(*tour, line); }
  bool Loaded(const std::string& file) const {
    for (const auto& p : host_const().Plugins())
      if (p->FileName() == file) return true;
    return false;
  }
  const TTerravoxHost& host_const() const { return const_cast<TZqTestHost&>(host).Host(); }

  TZqTestHost host;
  std::unique_ptr<TZqTour> tour;
};

using HostTourRigPlugins = HostTourRig;
using HostTourRigCabin = HostTourRig;

TEST_F(HostTourRigPlugins, SettingsAreWrittenToTheStoreTheRigReads) {
  EXPECT_EQ(Run("settings set Helmdeck - SERVERIP 127.0.0.2"), "setting Helmdeck/SERVERIP = \"127.0.0.2\"\n");
  EXPECT_EQ(Run("settings set Helmdeck Wheel Name SENSO Wheel  2"),
            "setting Helmdeck/Wheel/Name = \"SENSO Wheel  2\"\n");
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "SERVERIP", "?"), "127.0.0.2");
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "", "SERVERIP", -1), -1);
  EXPECT_EQ(globalEnvironment->ReadStringFrom("helmdeck", "wheel", "name", "?"), "SENSO Wheel  2");
  EXPECT_NE(Refusal("settings set Helmdeck - KEY").find("missing value"), std::string::npos);
  EXPECT_NE(Refusal("settings get Helmdeck - KEY").find("settings command"), std::string::npos);
}

TEST_F(HostTourRigPlugins, ServicesFillAndEmptyTheServiceTable) {
  EXPECT_EQ(Run("services set SensoDrv running"), "service SensoDrv running\n");
  EXPECT_EQ(Run("services set Other stopped"), "service Other stopped\n");
  EXPECT_EQ(Run("services set SensoDrv stopped"), "service SensoDrv stopped\n");
  std::vector<TZqServiceEntry> table = ZqGetServices();
  ASSERT_EQ(table.size(), 2u);
  for (const TZqServiceEntry& s : table) EXPECT_FALSE(s.running) << s.name;
  EXPECT_EQ(Run("services set sensodrv none"), "service sensodrv removed\n");
  table = ZqGetServices();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].name, "Other");
  EXPECT_NE(Refusal("services set X paused").find("service state"), std::string::npos);
}

TEST_F(HostTourRigPlugins, OneModuleUnloadsAndTheOtherKeepsItsHandlers) {
  EXPECT_EQ(Run("load RecordsEvents.so"), "plug-in RecordsEvents.so loaded\n");
  const size_t timeSteps = host->GetEventHandlers(ZqEvent::TimeStep).size();
  const size_t editorShows = host->GetEventHandlers(ZqEvent::EventEditorShow).size();
  ASSERT_GT(timeSteps, 0u);
  EXPECT_EQ(Run("load EditsEvents.so"), "plug-in EditsEvents.so loaded\n");
  ASSERT_GT(host->GetEventHandlers(ZqEvent::EventEditorShow).size(), editorShows);

  // It leaves its handlers to the host: taken out and named, as at exit.
  EXPECT_EQ(Run("unload EditsEvents.so"),
            "plug-in EditsEvents.so left event handlers at unload: 99, 100\nplug-in EditsEvents.so unloaded\n");
  EXPECT_FALSE(Loaded("EditsEvents.so"));
  EXPECT_TRUE(Loaded("RecordsEvents.so"));
  EXPECT_EQ(host->GetEventHandlers(ZqEvent::TimeStep).size(), timeSteps);
  EXPECT_EQ(host->GetEventHandlers(ZqEvent::EventEditorShow).size(), editorShows);
  Run("step 0.1");

  // Loaded again after its unload, as a fresh module.
  EXPECT_EQ(Run("load EditsEvents.so"), "plug-in EditsEvents.so loaded\n");
  Run("unload");
  EXPECT_TRUE(host->Plugins().empty());
}

TEST_F(HostTourRigPlugins, LeftoversOfAnUnloadedModuleArePurgedAndReported) {
  // What it registers hangs on a driven car.
  host->NewProject("p");
  host->Scene().SetDrivenCar(ZqMust(host->Scene().AddCar("Ego", 10, 5, 1), "car"));
  Run("load LeavesEverything.so");
  const std::string said = Run("unload LeavesEverything.so");
  EXPECT_NE(said.find("plug-in LeavesEverything.so left menu items at unload: 1\n"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("plug-in LeavesEverything.so unloaded\n")) << said;
  EXPECT_FALSE(host->MainForm().ClickMenuItem("Left behind"));
  EXPECT_TRUE(host->Plugins().empty());
}

TEST_F(HostTourRigPlugins, LoadAndUnloadRefuseWhatIsNoModuleOfTheFolder) {
  Run("load RecordsEvents.so");
  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"load RecordsEvents.so", "is loaded already"},
      {"load ../plugins/Tilehaul.so", "not \"../plugins/Tilehaul.so\""},
      {"load Absent.so", "Absent.so did not load"},
      {"load NoEntry.so", "NoEntry.so did not load"},
      {"unload Absent.so", "no plug-in Absent.so is loaded"},
      {"unload A.so B.so", "unexpected"},
  };
  for (const auto& c : cases)
    EXPECT_NE(Refusal(c.line).find(c.refusal), std::string::npos) << c.line << ": " << Refusal(c.line);
  EXPECT_EQ(host->Plugins().size(), 1u);
}

TEST_F(HostTourRigCabin, HelmdeckPrintsTheRigsValuesOrNone) {
  EXPECT_EQ(Run("helmdeck"), "helmdeck: none\n");
  TZqTestHelmdeck rig;
  rig.wheel = -90.5f;
  rig.throttle = 0.25f;
  rig.brake = 1;
  rig.appliedSteering = 0.125f;
  rig.appliedThrottle = 0.5f;
  rig.appliedBrake = 0;
  rig.lights = 6;
  rig.seatBelt = true;
  theHelmdeck = &rig;
  EXPECT_EQ(Run("helmdeck"),
            "helmdeck: hardware wheel -90.500 throttle 0.250 brake 1.000, applied steering 0.125 throttle 0.500 "
            "brake 0.000, lights 6, seat belt fastened\n");
  rig.seatBelt = false;
  EXPECT_NE(Run("helmdeck").find("seat belt open"), std::string::npos);
}

}  // namespace
