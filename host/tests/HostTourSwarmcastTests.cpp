// The tour's swarmcast rows: the player's clock through the interface it
// publishes, and a clear refusal while no player is loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestHost.h"
#include "Tour.h"
#include "ZqPluginCore/ZqMicroSim.h"
#include "ZqPluginCore/ZqSwarmcast.h"

namespace {

// Runs the tour's swarmcast command against a fake player and compares the printed rows with the
// state the fake holds. A test puts its player into the global theMicroSimulationPlugin, the tour
// reaches it through IZqSwarmcast, and the fixture's Run hands back the log text that one command
// added. The fake simulation supplies fixed figures for the row printed below the status line. The
// fixture clears the global after each test, so a test that sets no player meets the tour without
// one.
class FakeSimulation final : public IZqMicroSimSimulation {
 public:
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  // The counts are constant because the player holds this object as a plain member; AddRef and
  // Release do not decide its lifetime.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int GetElementCount() override { return 3; }
  IZqMicroSimElement* GetElement(int) override { return nullptr; }
  IZqMicroSimElement* GetFrontCar() override { return nullptr; }
  std::string GetSimulationName() override { return "Peak"; }
  void GetPlacement(double& scale, double& rotation, TPoint3D& translation) override {
    scale = 2, rotation = 30, translation = {1, 2, 0.5};
  }
};

// Records the calls and keeps a clock of its own.
class FakePlayer final : public IZqSwarmcast {
 public:
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetPlayTime() override { return time; }
  void SetPlayTime(double value) override { time = value; }
  double GetLength() override { return 90; }
  double GetSpeed() override { return speed; }
  void SetSpeed(double percent) override { speed = percent; }
  bool GetLoop() override { return loop; }
  void SetLoop(bool value) override { loop = value; }
  bool GetExited() override { return true; }
  bool IsModelUsed(IZqThreeDeeStudio*) override { return false; }
  bool IsFBXSceneUsed(IZqFBXScene*) override { return false; }
  // Playing and paused are both read from status, so they cannot both be true. With status 2, the
  // starting value, neither holds and the tour prints "stopped".
  bool IsMicroSimAnimationPlaying() override { return status == 0; }
  bool IsMicroSimAnimationPaused() override { return status == 1; }
  bool CanPlayMicroSimAnimation() override { return true; }
  void NextStepMicroSimAnimation() override {}
  void PauseMicroSimAnimation() override { status = 1; }
  void PlayMicroSimAnimation() override { status = 0; }
  void PrevStepMicroSimAnimation() override {}
  void StopMicroSimAnimation() override { status = 2; }
  void InitAnimation() override { calls.push_back("init"); }
  void OpenPlayList() override {}
  void LoseFocus(const TPoint&) override {}
  void ResizeToolbar() override {}
  int GetSimulationCount() override { return 1; }
  // The valid index is 0, in line with GetSimulationCount, while the printed row counts from 1.
  IZqMicroSimSimulation* GetSimulation(int index) override { return index == 0 ? &simulation : nullptr; }
  bool GetAllowRecognizeMicroSimVehicle() override { return true; }
  bool getWatchFrontCar() override { return false; }
  void setWatchFrontCar(bool) override {}

  double time = 0, speed = 100;
  bool loop = false;
  int status = 2;
  // Filled by InitAnimation alone; the other controls are checked through status, time, speed and
  // loop.
  std::vector<std::string> calls;
  FakeSimulation simulation;
};

class HostTourSwarmcast : public ::testing::Test {
 protected:
  void SetUp() override { tour = std::make_unique<TZqTour>(host.Host(), host.Folder().Path().string()); }
  // The player is a local of the test body and is already destroyed here, so the global must not
  // carry its address into the next test.
  void TearDown() override { theMicroSimulationPlugin = nullptr; }
  std::string Run(const std::string& line) {
    // The log keeps growing during a test, so its length beforehand marks where this command's
    // output starts.
    const size_t from = host.LogText().size();
    tour->Execute(line);
    return host.LogText().substr(from);
  }
  TZqTestHost host;
  std::unique_ptr<TZqTour> tour;
};

}  // namespace

TEST_F(HostTourSwarmcast, RowsDriveThePlayersClockAndShowIt) {
  FakePlayer player;
  theMicroSimulationPlugin = &player;
  EXPECT_EQ(Run("swarmcast init"),
            "swarmcast stopped, time 0.00 of 90.00, speed 100 %, loop off\n"
            "  simulation 1 \"Peak\": 3 element(s), scale 2, rotation 30.0, at 1.00 2.00 0.50\n");
  EXPECT_EQ(player.calls, std::vector<std::string>{"init"});
  Run("swarmcast play");
  EXPECT_EQ(player.status, 0);
  Run("swarmcast time 12.5");
  Run("swarmcast speed 250");
  const std::string shown = Run("swarmcast loop on");
  // The text is cut at the first newline to leave out the simulation row. The line also carries
  // what the earlier commands set: 12.5 is printed as 12.50 and the speed stays a percentage.
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "swarmcast playing, time 12.50 of 90.00, speed 250 %, loop on");
  Run("swarmcast pause");
  EXPECT_EQ(player.status, 1);
  Run("swarmcast stop");
  EXPECT_EQ(player.status, 2);
  EXPECT_NE(ZqTourRefusal(*tour, "swarmcast loop maybe").find("bad loop"), std::string::npos);
  EXPECT_NE(ZqTourRefusal(*tour, "swarmcast show extra").find("unexpected \"extra\""), std::string::npos);
}

TEST_F(HostTourSwarmcast, WithoutThePlayerTheRowIsRefused) {
  EXPECT_NE(ZqTourRefusal(*tour, "swarmcast show").find("the traffic-simulation player is not loaded"),
            std::string::npos);
}
