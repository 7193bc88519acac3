// The Halvar motion platform against its simulation on "COM7": the
// kinematics and counts of the fixed poses, vehicle motion into a pose,
// bringing the platform into operation and the pump's "G" commands, and
// the platform limits from the configuration file and the settings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "HalvarDSMotionThread.h"
#include "HalvarSimMortionControl.h"
#include "HalvarTestSupport.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// Drives the motion platform controller against the simulated unit of the base fixture,
// platformUnit. Some tests never open the port: they set a pose or a vehicle motion and check the
// pose, strokes and counts worked out from it. The others call Open, after which a pump sends a
// "G" line of six counts at each step, and they judge the commands and times the unit recorded.
// The platform limits are process-wide globals, so SetUp and TearDown read them anew around each
// test.
class HalvarMotionTest : public HalvarRigTest {
 protected:
  TZqTempFolder hostFolder;
  Owned<HalvarSimMortionControlClass> platform;

  void SetUp() override {
    HalvarRigTest::SetUp();
    SetHostFolder(hostFolder.Path().string());
    // The host folder must be set first, because this call looks there for the configuration file.
    // The fresh folder holds none until a test writes it.
    ReadHalvarDSPlatformProperties();
    platform = Create<HalvarSimMortionControlClass>();
  }
  void TearDown() override {
    platform.reset();
    HalvarRigTest::TearDown();
    SetHostFolder("");
    // The limits outlive the fixture. Without this second read, limits that one test takes from
    // its file or settings would reach tests that use another fixture.
    ReadHalvarDSPlatformProperties();
  }
  std::vector<int> CountsOfPose() {
    std::array<double, 6> strokes = HalvarActuatorStrokes(platform->GetDOFStatus(), HalvarUpperHinges(), HalvarLowerHinges());
    std::vector<int> counts;
    for (double s : strokes) counts.push_back(HalvarStrokeCount(s));
    return counts;
  }
  // The "G" commands the unit has had.
  std::vector<std::string> GLines() {
    std::vector<std::string> lines;
    for (const std::string& text : platformUnit.GetCommandTexts())
      if (text.rfind("G ", 0) == 0) lines.push_back(text);
    return lines;
  }
  // Waits until that many more "G" commands came.
  bool WaitForGLines(size_t more, int timeoutMs = 3000) {
    // Commands of every kind count from the moment of the call, so the number means "G" lines only
    // while the pump sends nothing else.
    size_t all = platformUnit.GetCommands().size() + more;
    return platformUnit.WaitForCommandCount(all, timeoutMs);
  }
  static std::string Six(int value) {
    std::string line = "G";
    for (int i = 0; i < 6; ++i) line += " " + std::to_string(value);
    return line;
  }
};

TEST_F(HalvarMotionTest, FixedPosesHaveTheirStrokesAndCounts) {
  platform->GoNeutral(false);
  // Neutral is the zero of the strokes and stands at count 1543. In each of the three fixed poses
  // all six counts agree.
  for (double stroke : HalvarActuatorStrokes(platform->GetDOFStatus(), HalvarUpperHinges(), HalvarLowerHinges()))
    EXPECT_NEAR(stroke, 0.0, 0.001);
  EXPECT_EQ(CountsOfPose(), std::vector<int>(6, 1543));
  EXPECT_EQ(platform->currentMode(), dsDriving);
  platform->GoBottom();
  EXPECT_EQ(CountsOfPose(), std::vector<int>(6, 129));
  EXPECT_EQ(platform->currentMode(), dsStandby);
  platform->MaintenancePos();
  EXPECT_EQ(CountsOfPose(), std::vector<int>(6, 2521));
  EXPECT_EQ(platform->currentMode(), dsCloseWithoutReset);
  // All strokes start at -68, count 0.
  for (double stroke : platform->GetStrokes()) EXPECT_EQ(stroke, -68.0);
}

TEST_F(HalvarMotionTest, TheFirstPoseUpdateTakesTheFiltersDefaultStep) {
  // Without a time base the filters step 0.01 s from rest: a pitch of
  // 0.1 rad asked at once moves the platform by a hair, not all the way.
  platform->SetParam(0, 0, 0, 0.1, -0.1, 0);
  // The reference has the default pitch limits, with a range of -6 to 6 degrees. The 0.1 rad asked
  // for is 5.73 degrees, so it lies within the range and only the rate limits hold it back.
  AccelerationFilterClass reference(DegToRad(30), DegToRad(30), DegToRad(-6), DegToRad(6));
  reference.ResetValues(0, 0.01);
  double expected = reference.FilterOrderInput(0, 0.1);
  TDOFStatus pose = platform->GetDOFStatus();
  EXPECT_DOUBLE_EQ(pose.Angle.Tht, expected);
  EXPECT_DOUBLE_EQ(pose.Angle.Phi, -expected);
  EXPECT_LT(pose.Angle.Tht, 0.001);
  // No slide was asked for, so both come from the tilt, as 500 times the sine of the angle. Roll
  // acts on Y with the opposite sign, so the negative roll gives a positive slide.
  EXPECT_NEAR(pose.Slide.X, 500 * std::sin(expected), 1e-12);
  EXPECT_NEAR(pose.Slide.Y, 500 * std::sin(expected), 1e-12);
}

TEST_F(HalvarMotionTest, VehicleMotionMovesThePlatformOnlyWhileDriving) {
  TMotionParamStructureType motion;
  // The value is in metres per second in spite of its name: carModelSpeed gives 10 x 3.6 = 36
  // below, and 2 gives 7.2.
  motion.speedinkm = 10;
  motion.pitchAngle = 0.05;
  motion.longitidunalAcceleration = 3;
  platform->GoBottom();
  TDOFStatus bottom = platform->GetDOFStatus();
  platform->SetParamForDynamics2(false, motion);
  EXPECT_EQ(platform->carModelSpeed(), 36.0);
  EXPECT_EQ(platform->GetDOFStatus().Slide.Z, bottom.Slide.Z);
  // GoNeutral sets the mode dsDriving, which must come before the next calls. In the standby left
  // by GoBottom, the call above took over the speed but left the pose alone.
  platform->GoNeutral(false);
  motion.speedinkm = 2;
  platform->SetParamForDynamics2(true, motion);  // the belt warning holds it
  EXPECT_EQ(platform->carModelSpeed(), 7.2);
  EXPECT_EQ(platform->GetDOFStatus().Angle.Tht, 0.0);
  platform->SetParamForDynamics2(false, motion);
  EXPECT_GT(platform->GetDOFStatus().Angle.Tht, 0.0);
  EXPECT_EQ(platform->GetMotionParam().speedinkm, 2.0);
}

// Of the last two arguments, 0.1 scales the vehicle's own angles and 0.5 the tilt that stands in
// for its acceleration.
TEST(HalvarMotionAttitude, TheTiltFadesInOverTheLowestSpeeds) {
  TMotionParamStructureType motion;
  motion.pitchAngle = 0.2;
  motion.rollAngle = -0.1;
  motion.longitidunalAcceleration = 4.9;  // 30 degrees of tilt
  motion.lateralAcceleration = -20;       // beyond 1 g: 90 degrees
  const double tilt = std::asin(0.5);
  // Speeds are in metres per second, so 1 / 3.6 is 1 km/h. The fade is 0.5 there and stays at 1
  // from 2 km/h on. At 1 km/h the pitch is 0.2 x 0.1 + 0.5236 x 0.5 x 0.5 = 0.1509 rad.
  struct TCase {
    double speedinkm, fade;
  } cases[] = {{0, 0}, {1 / 3.6, 0.5}, {2 / 3.6, 1}, {50, 1}};
  for (const TCase& c : cases) {
    motion.speedinkm = c.speedinkm;
    THalvarAttitude a = HalvarPlatformAttitude(motion, 0.1, 0.5);
    EXPECT_NEAR(a.pitch, 0.02 + tilt * c.fade * 0.5, 1e-12) << c.speedinkm;
    EXPECT_NEAR(a.roll, -0.01 - M_PI / 2 * c.fade * 0.5, 1e-12) << c.speedinkm;
  }
}

TEST_F(HalvarMotionTest, ResetAndInitSendsTheSequenceThenAGLineEvery16ms) {
  // The unit reports itself not ready for two polls and ready at the third, which is why "DM"
  // stands three times in the sequence below.
  platformUnit.SetPollsBeforeReady(2);
  platform->Open();
  ASSERT_TRUE(platform->PumpRunning());
  ASSERT_TRUE(WaitForGLines(30));
  std::vector<std::string> texts = platformUnit.GetCommandTexts();
  EXPECT_EQ(FoldRepeats(texts, "G "), (std::vector<std::string>{"DE", "*", "M 0 1", "M 1 1", "M 2 1", "M 3 1",
                                                                "M 4 1", "M 5 1", "DM", "DM", "DM", "DE", "P2 15", "G "}));
  // Resting at the bottom: once the averages fill, one value six times.
  EXPECT_EQ(GLines().back(), Six(129));
  // Each command ends in CR alone.
  std::string bytes = platformUnit.GetReceivedBytes();
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  EXPECT_EQ(bytes.rfind("DE\r*\rM 0 1\rM 1 1\rM 2 1\rM 3 1\rM 4 1\rM 5 1\rDM\rDM\rDM\rDE\rP2 15\rG ", 0), 0u);
  std::string stty = Stty(platformUnit);
  for (const char* setting : {" speed 38400 baud;", " cs8 ", " -parenb ", " -cstopb ", " -crtscts ", " -ixon ", " -ixoff "})
    EXPECT_NE(stty.find(setting), std::string::npos) << setting << " not in" << stty;

  // The step period: G lines over a second come about every 16 ms.
  std::vector<THalvarUnitCommand> commands = platformUnit.GetCommands();
  // The size of the first snapshot marks the last command already seen. Timing runs from that one,
  // at index first - 1, to the newest, which makes size - first intervals.
  size_t first = commands.size();
  ASSERT_TRUE(WaitForGLines(60, 5000));
  commands = platformUnit.GetCommands();
  double seconds = std::chrono::duration<double>(commands.back().time - commands[first - 1].time).count();
  double period = seconds / static_cast<double>(commands.size() - first);
  EXPECT_GT(period, 0.012);
  EXPECT_LT(period, 0.030);

  // The neutral pose reaches the platform, smoothed over ten steps.
  platform->GoNeutral(false);
  // Ten steps fill the average with neutral counts, and two more allow for a step that had already
  // read the old pose.
  ASSERT_TRUE(WaitForGLines(12));
  EXPECT_EQ(GLines().back(), Six(1543));

  // Paused between two steps, the pump sends nothing until resumed.
  platform->MortionThreadSuspend();
  size_t paused = platformUnit.GetCommands().size();
  EXPECT_FALSE(platformUnit.WaitForCommandCount(paused + 1, 100));
  platform->MortionThreadResume();
  EXPECT_TRUE(WaitForGLines(3));

  platform->Close();
  EXPECT_FALSE(platform->PumpRunning());
  size_t closed = platformUnit.GetCommands().size();
  EXPECT_TRUE(platformUnit.WaitForCommand("*", 1000));
  EXPECT_FALSE(platformUnit.WaitForCommandCount(closed + 1, 50));
  std::vector<std::string> errors = platform->GetErrorLogLines();
  ASSERT_EQ(errors.size(), 2u);
  // リセット前 means before the reset and リセット後 after it. Both lines show DE0, and "DE" is likewise
  // sent twice in the sequence above.
  EXPECT_NE(errors[0].find(" motion  リセット前:DE0"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find(" motion  リセット後:DE0"), std::string::npos) << errors[1];
}

TEST_F(HalvarMotionTest, StoppedMotionSendsTheSlowStartButNoPositions) {
  platform->Open();
  ASSERT_TRUE(WaitForGLines(2));
  // The order matters: stopping first keeps new positions out of the record, and clearing then
  // removes the "P2 15" sent by Open, which would end the wait below at once.
  platform->SetMortionStop(true);
  platformUnit.ClearCommands();
  platform->InitilizeSlowSteps();
  // Speed 10 for 99 steps, then the configured speed.
  ASSERT_TRUE(platformUnit.WaitForCommand("P2 15", 4000));
  std::vector<std::string> texts = platformUnit.GetCommandTexts();
  // A step already under way may still have sent its positions.
  if (!texts.empty() && texts.front().rfind("G ", 0) == 0) texts.erase(texts.begin());
  EXPECT_EQ(texts, (std::vector<std::string>{"P2 10", "P2 15"}));
  std::vector<THalvarUnitCommand> commands = platformUnit.GetCommands();
  // 99 steps of 16 ms take 1584 ms, so the two speed commands must lie more than 1400 ms apart.
  EXPECT_GT(commands.back().time - commands[commands.size() - 2].time, std::chrono::milliseconds(1400));
  EXPECT_EQ(platform->GetSlowRemainingSteps(), 0);
}

TEST_F(HalvarMotionTest, ThePumpReadsWholePoses) {
  platform->Open();
  ASSERT_TRUE(WaitForGLines(2));
  // Two poses that differ in every field the pump reads: any mixture of
  // them gives strokes of neither.
  TDOFStatus a, b;
  a.Slide = {30, -20, 10};
  b.Slide = {-10, 25, 60};
  auto strokesOf = [](const TDOFStatus& pose) {
    return HalvarActuatorStrokes(pose, HalvarUpperHinges(), HalvarLowerHinges());
  };
  const std::array<double, 6> strokesA = strokesOf(a), strokesB = strokesOf(b);
  const std::array<double, 6> bottom = platform->GetStrokes();
  size_t until = platformUnit.GetCommands().size() + 40;
  int checked = 0;
  while (platformUnit.GetCommands().size() < until) {
    const TDOFStatus& pose = checked % 2 ? a : b;
    // This thread writes poses while the pump reads them. With all angles 0 no tilt shifts the
    // slides, so the strokes can be compared exactly.
    platform->SetParam(pose.Slide.X, pose.Slide.Y, pose.Slide.Z, 0, 0, 0);
    std::array<double, 6> strokes = platform->GetStrokes();
    ASSERT_TRUE(strokes == strokesA || strokes == strokesB || strokes == bottom) << "a torn pose at " << checked;
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

TEST_F(HalvarMotionTest, AFailedWriteIsLoggedAndTheNextStepsSendFreshPositions) {
  platform->Open();
  ASSERT_TRUE(WaitForGLines(2));
  // A unit that stops reading: the line's queue fills and writes time out.
  platformUnit.SetReading(false);
  std::shared_ptr<Trs232c> port;
  ASSERT_TRUE(RS232CControlClass::GetRS232C("COM7", port));
  std::string filler(1 << 20, ' ');
  EXPECT_FALSE(port->rswrite(filler.data(), static_cast<int>(filler.size())));
  auto failed = [&] {
    std::vector<std::string> lines = platform->GetRS232CLogLines();
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find(",NG,G ") != std::string::npos; });
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!failed() && std::chrono::steady_clock::now() < end) platformUnit.WaitForCommandCount(SIZE_MAX, 50);
  ASSERT_TRUE(failed());
  platformUnit.SetReading(true);
  platform->GoNeutral(false);
  ASSERT_TRUE(platformUnit.WaitForCommand(Six(1543), 5000));
  EXPECT_TRUE(platform->PumpRunning());
}

TEST_F(HalvarMotionTest, ASilentPlatformStartsNoPump) {
  platformUnit.SetReplyMode(THalvarReplyMode::Silent);
  // The message must be expected before Open, which raises it when the first "DE" gets no answer.
  // Nothing of the reset sequence follows.
  dialogs.ExpectMessage("Halvar Mortionnot Active or Disconnect! ( COM7 )", mrOk);
  platform->Open();
  EXPECT_FALSE(platform->PumpRunning());
  EXPECT_EQ(WinMMRecordedBeepTypes(), (std::vector<UINT>{MB_ICONINFORMATION}));
  ASSERT_TRUE(platformUnit.WaitForCommandCount(1, 2000));
  EXPECT_EQ(platformUnit.GetCommandTexts(), (std::vector<std::string>{"DE"}));
}

TEST_F(HalvarMotionTest, TheConfigurationFileSetsTheDefaults) {
  // The stream is a temporary, so the file is closed and complete before the next statement reads
  // it. The blank value leaves Min_Roll at -9, and the line without "=" is passed over.
  std::ofstream(hostFolder.File(HALVARDS_PLATFORM_CFG))
      << "Min_Roll = \r\nMax_Roll = 12.5\r\nMax_Pitch = 4\nMax_Heave_Acc = 150\nnot a limit\n";
  ReadHalvarDSPlatformProperties();
  EXPECT_EQ(HALVARDS_Min_Roll, -9.0);
  EXPECT_EQ(HALVARDS_Max_Roll, 12.5);
  EXPECT_EQ(HALVARDS_Max_Pitch, 4.0);
  EXPECT_EQ(HALVARDS_Max_Heave_Acc, 150.0);
  EXPECT_EQ(HALVARDS_Max_Heave, 30.0);
  EXPECT_EQ(HALVARDS_LIMIT_SPEED, 60.0);
  std::vector<std::string> problems = ReadHalvarDSPlatformConfig("Max_Roll = 1\nMin_Roll = abc\n");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "line 2: Min_Roll \"abc\" is not a number; -9 kept");
  EXPECT_EQ(HALVARDS_DEFAULT_MAX_ROLL_VAL, 1.0);

  // Without the platform defaults the settings rule, scaled by 10000.
  HALVARDS_USE_PLATFORM_DEFAULT = false;
  HALVARDS_Max_Pitch = 5.5;
  HALVARDS_LIMIT_SPEED = 80;
  WriteHalvarDSPlatformProperties();
  const std::string sub = "HalvarDS\\COM_MOTION";
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "Max_Pitch", 0), 55000);
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "Limit_Speed", 0), 800000);
  // Overwriting the global first shows that 5.5 really comes back from the stored 55000.
  HALVARDS_Max_Pitch = 0;
  ReadHalvarDSPlatformProperties();
  EXPECT_FALSE(HALVARDS_USE_PLATFORM_DEFAULT);
  EXPECT_EQ(HALVARDS_Max_Pitch, 5.5);
  EXPECT_EQ(HALVARDS_LIMIT_SPEED, 80.0);
  // The filters take the limits in force.
  platform->UpdateFilters();
  platform->GoNeutral(false);
  platform->SetParam(0, 0, 0, 1.0, 0, 0);
  EXPECT_LE(platform->GetDOFStatus().Angle.Tht, DegToRad(5.5));
}

TEST_F(HalvarMotionTest, SettingsLiveUnderTheMotionSubsection) {
  EXPECT_EQ(platform->GetPortName(), "COM7");
  EXPECT_EQ(platform->GetTrq(), 60);
  EXPECT_DOUBLE_EQ(platform->postureMagnification(), 0.1);
  EXPECT_DOUBLE_EQ(platform->accelMagnification(), 0.1);
  EXPECT_EQ(platform->moveSpeed(), 15);
  EXPECT_EQ(platform->floorHeight(), 500);
  auto fresh = Create<HalvarSimMortionControlClass>();
  fresh->SaveToRegistry();
  // Within the tolerance of its clamped value a gain is no change.
  platform->SetPostureMagnification(0.1005);
  platform->SetAccelMagnification(0.35);
  platform->SetMoveSpeed(20);
  platform->SaveDefaultMapping();
  const std::string sub = "HalvarDS\\COM_MOTION";
  // Gains are stored as whole hundredths, so 0.35 becomes 35.
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "PostureMagnification", 0), 10);
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "AccelMagnification", 0), 35);
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "Motion_MoveSpeed", 0), 20);
  auto copy = Create<HalvarSimMortionControlClass>();
  platform->GoBottom();
  copy->Assign(*platform);
  EXPECT_EQ(copy->moveSpeed(), 20);
  EXPECT_EQ(copy->GetDOFStatus().Slide.Z, platform->GetDOFStatus().Slide.Z);
}

}  // namespace
