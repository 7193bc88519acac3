// The washout motion against the simulated platform cabin: the time base,
// the handshakes of Start and Stop, the poses sent, and the parameters.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "MotionControl.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "NerevoSimulation.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// Notes each step's time and answers a fixed pose.
class TRecordingWashout : public TObject, public IWashout {
 public:
  std::vector<double> dts;
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IWashout, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void ApplySettings(const WashoutSettingsType&) override {}
  WashoutSettingsType GetSettings() override { return {}; }
  void ApplyChannelSettings(const WashoutChannelPartType&) override {}
  WashoutOutputType GetLastOutput() override { return {}; }
  void Reset() override { ++resets; }
  bool Process(const WashoutInputType& input, WashoutOutputType& output) override {
    dts.push_back(input.dt);
    output = {0, 0, 12, 0, DegToRad(1.5), DegToRad(-2)};
    return false;
  }
  int resets = 0;
};

class MotionControlTest : public ::testing::Test {
 protected:
  TZqTestHost host;
  TNerevoCabinSim cabin{"127.0.0.2"};
  Owned<NerevoNetworkManagerClass> link;
  Owned<TZqNerevoSimulation> rig;
  Owned<MotionControlClass> motion;
  int64_t clock = 1000;

  void SetUp() override {
    COMMUNICATION_PORT = cabin.GetPort();
    SERVERIP = "127.0.0.2";
    LISTEN_IP = "127.0.0.1";
    PLATFORM_DEFAULTS = PLATFORM_LIMITS = TPlatformLimits();
    link = Create<NerevoNetworkManagerClass>();
    TheNerevoNetworkManager = link.get();
    rig = Create<TZqNerevoSimulation>();
    rig->Mappings().useMotionPlatform = true;
    motion = Create<MotionControlClass>(&host.Host(), rig.get());
    motion->SetClock([this] { return clock; });
  }
  void TearDown() override {
    motion.reset();
    TheNerevoNetworkManager = nullptr;
    link.reset();
    LISTEN_IP = "0.0.0.0";
    SERVERIP = "127.0.0.1";
    COMMUNICATION_PORT = 1234;
  }
  TRecordingWashout& Record() {
    auto washout = Create<TRecordingWashout>();
    TRecordingWashout& recording = *washout;
    motion->UseWashout(std::move(washout), &recording);
    return recording;
  }
  void Move(float surge = 0) { motion->SendMovement({0, 0, surge, 0}, {}, {}); }
};

TEST_F(MotionControlTest, TheTimeBaseIsAMonotonicClockInWholeMilliseconds) {
  ASSERT_TRUE(link->TestConnection());
  TRecordingWashout& washout = Record();
  motion->Start();
  EXPECT_EQ(washout.resets, 1);
  Move();  // the first after Start
  clock += 15;
  Move();
  Move();  // the same millisecond
  rig->Mappings().useMotionPlatform = false;
  clock += 15;
  Move();  // gated: nothing computed, the time base stays
  rig->Mappings().useMotionPlatform = true;
  clock += 25;
  Move();
  EXPECT_EQ(washout.dts, (std::vector<double>{0, 0.015, 0, 0.040}));
  motion->Start();  // starts the time base again
  clock += 10;
  Move();
  EXPECT_EQ(washout.dts.back(), 0);
}

TEST_F(MotionControlTest, NothingIsComputedBeforeStart) {
  ASSERT_TRUE(link->TestConnection());
  TRecordingWashout& washout = Record();
  Move();
  EXPECT_TRUE(washout.dts.empty());
  EXPECT_FALSE(motion->GetCanRun());
}

TEST_F(MotionControlTest, StartAndStopRunTheirHandshakesAgainstTheCabin) {
  ASSERT_TRUE(link->TestConnection());
  motion->Start();
  EXPECT_EQ(cabin.GetCommands(), (std::vector<uint8_t>{0, 5, 2, 5, 2, 4}));
  EXPECT_TRUE(host->GetSimulationSwitch(0));
  ASSERT_TRUE(WaitUntil([&] { return link->GetMotionInput().PlatformStatus == 3; }));

  // A real washout: the pose the filter gives reaches the link in degrees.
  for (int i = 0; i < 20; ++i) {
    clock += 10;
    Move(3);
  }
  WashoutOutputType pose = motion->GetWashout()->GetLastOutput();
  EXPECT_GT(pose[4], 0);
  EXPECT_NEAR(link->GetLastPitchSend(), RadToDeg(pose[4]), 1e-9);
  EXPECT_NEAR(link->GetLastHeaveSend(), pose[2], 1e-9);

  EXPECT_TRUE(motion->Stop());
  EXPECT_EQ(cabin.GetCommands(), (std::vector<uint8_t>{0, 5, 2, 5, 2, 4, 5, 2, 5}));
  EXPECT_FALSE(host->GetSimulationSwitch(0));
  EXPECT_TRUE(motion->GetCanRun());  // Stop parks the platform, it does not stop the motion
}

TEST_F(MotionControlTest, WithoutALinkStartAndStopRunThroughAndNothingIsSent) {
  TRecordingWashout& washout = Record();
  motion->Start();
  EXPECT_TRUE(motion->Stop());
  Move();
  EXPECT_TRUE(washout.dts.empty());
  EXPECT_EQ(cabin.GetReceivedCount(), 0);
}

TEST_F(MotionControlTest, ParametersReachTheFilterAndAFileIsTakenOnlyWhenItExists) {
  TWashoutParameters custom;
  custom.Initiate();
  custom.useDefault = false;
  custom.customSettings[0] = 12;
  custom.customSettings[40] = 0.75;
  motion->SetWashoutSettings(custom);
  EXPECT_EQ(motion->GetWashout()->GetSettings(), custom.customSettings);

  TZqTempFolder folder;
  TWashoutParameters exported = custom;
  exported.customSettings[59] = 0.5;
  exported.ExportTo(folder.File("motion.ini"));
  motion->SetParameterFileName(folder.File("missing.ini"));
  EXPECT_EQ(motion->GetWashoutSettings(), custom);
  motion->SetParameterFileName(folder.File("motion.ini"));
  EXPECT_EQ(motion->GetWashoutSettings().customSettings, exported.customSettings);
  EXPECT_EQ(motion->GetWashout()->GetSettings()[59], 0.5);
}

}  // namespace
