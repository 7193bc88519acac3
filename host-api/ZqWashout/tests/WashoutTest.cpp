// The washout filter against responses worked by hand from the equations
// its header states, its limits and its return to neutral, and the
// parameter file.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZqCore/ZqGeometry.h"
#include "ZqWashout/ZqWashout.h"

namespace {

// Seconds per step for the table and jerk cases. The expected lists below hold one value per step,
// so kSteps must match their length of six; a larger count would read past their ends.
constexpr double kDt = 0.1;
constexpr int kSteps = 6;

// The cast is there because the index functions return int while the array takes an unsigned
// index. Pitch speed, for example, lands at 3 * 4 + 1 = 13.
void SetLimit(WashoutSettingsType& s, TWashoutAxis axis, TWashoutLimitKind kind, double value) {
  s[static_cast<size_t>(WashoutLimitIndex(axis, kind))] = value;
}
// Meant for surge to yaw only. Heave's maximum jerk lands at 18 + 10 * 2 + 5 = 43, but pitch as a
// channel would give 58 and silently overwrite the wished angle factors.
void SetValue(WashoutSettingsType& s, TWashoutAxis channel, TWashoutChannelValue value, double v) {
  s[static_cast<size_t>(WashoutChannelIndex(channel, value))] = v;
}

// Wide limits, no return, no jerk limit, 100 ms smoothing, factor 2, a
// 0.1 s onset; then what each channel of the table changes.
WashoutSettingsType TableSettings() {
  // What the lines below leave out stays zero, and that zero is what switches the return and the
  // jerk limit off, so any new setting must be weighed against the worked numbers in kTable.
  WashoutSettingsType s{};
  for (int axis = waSurge; axis <= waRoll; ++axis)
    for (int kind = wlPosition; kind <= wlAcceleration; ++kind)
      SetLimit(s, static_cast<TWashoutAxis>(axis), static_cast<TWashoutLimitKind>(kind), 100);
  for (int c = waSurge; c <= waYaw; ++c) {
    auto channel = static_cast<TWashoutAxis>(c);
    SetValue(s, channel, wcInputSmoothing, 100);
    SetValue(s, channel, wcWishedAccelerationFactor, 2);
    SetValue(s, channel, wcAccelerationTime, 0.1);
  }
  // Pitch: tilt factor 1, 100 ms angle smoothing, car pitch at half.
  SetValue(s, waSurge, wcTiltCompensationFactor, 1);
  // The surge channel's tilt comes out as pitch and the sway channel's as roll, so the angle
  // settings sit in those two channels while the angle limits sit under waPitch and waRoll.
  SetValue(s, waSurge, wcAngleSmoothing, 100);
  SetLimit(s, waPitch, wlPosition, 1);
  SetLimit(s, waPitch, wlSpeed, 10);
  s[WASHOUT_PITCH_WISHED_ANGLE_FACTOR] = 0.5;
  // Sway: no smoothing, factor 1; roll: tilt factor 2 rate-limited to 0.05 rad/s.
  SetValue(s, waSway, wcInputSmoothing, 0);
  SetValue(s, waSway, wcWishedAccelerationFactor, 1);
  SetValue(s, waSway, wcTiltCompensationFactor, 2);
  SetLimit(s, waRoll, wlPosition, 1);
  // At 0.1 s a step this lets the roll tilt grow by 0.005 rad. With the car's own roll of 0.015625
  // the first sway row is 0.020625, and the second, with both doubled, 0.04125.
  SetLimit(s, waRoll, wlSpeed, 0.05);
  s[WASHOUT_ROLL_WISHED_ANGLE_FACTOR] = 1;
  // Heave: factor 0.5, a 0.3 s onset; yaw: factor 1, 300 ms smoothing, 0.2 s onset.
  SetValue(s, waHeave, wcWishedAccelerationFactor, 0.5);
  SetValue(s, waHeave, wcAccelerationTime, 0.3);
  SetValue(s, waYaw, wcWishedAccelerationFactor, 1);
  SetValue(s, waYaw, wcInputSmoothing, 300);
  SetValue(s, waYaw, wcAccelerationTime, 0.2);
  return s;
}

// One row of the table: which channel is driven, by which input shape, and the six poses expected.
// The tilt stays empty for heave and yaw, which makes the test skip the angle check.
struct TableCase {
  const char* name;
  TWashoutAxis channel;
  bool ramp;  // input 0.5 * step number, else a step of 1
  std::vector<double> position;
  std::vector<double> tilt;  // pitch for surge, roll for sway
};

// Worked from the header's equations, dt 0.1, the car's pitch and roll
// 1/64 rad per step. Surge's first step: s = 0.5 * 1, x = 2 * 0.5 = 1,
// h = 0.5 * (0 + 1 - 0) = 0.5, a = 0.5, v = 0.05, p = 0.005.
const TableCase kTable[] = {
    {"SurgeStep", waSurge, false,
     {0.005000000000000001, 0.015000000000000003, 0.028750000000000005, 0.045000000000000005, 0.062812500000000007,
      0.08156250000000001},
     {0.033305405324448208, 0.079357263311120529, 0.12540912129779283, 0.1650877529533531, 0.19679985169502329,
      0.22134207081419244}},
    {"SurgeRamp", waSurge, true,
     {0.0025000000000000005, 0.010000000000000002, 0.024375000000000004, 0.046875000000000014, 0.078281250000000024,
      0.11906250000000003},
     {0.020558952662224104, 0.060237584317784365, 0.11903589496668078, 0.19376727144335731, 0.28044844729086893,
      0.37549448269796515}},
    {"SwayStep", waSway, false,
     {0.005000000000000001, 0.012500000000000002, 0.021250000000000005, 0.030625000000000006, 0.040312500000000008,
      0.050156250000000013},
     {0.020625000000000001, 0.041250000000000002, 0.061874999999999999, 0.082500000000000004, 0.10312500000000001,
      0.12375}},
    {"SwayRamp", waSway, true,
     {0.0025000000000000005, 0.0087500000000000008, 0.019375000000000003, 0.034687500000000003, 0.054843750000000004,
      0.079921875000000003},
     {0.020625000000000001, 0.041250000000000002, 0.061874999999999999, 0.082500000000000004, 0.10312500000000001,
      0.12375}},
    {"HeaveStep", waHeave, false,
     {0.0018749999999999999, 0.0060937500000000002, 0.0125390625, 0.020888671875000001, 0.030783691406250001,
      0.041896362304687504},
     {}},
    {"HeaveRamp", waHeave, true,
     {0.00093749999999999997, 0.0039843750000000001, 0.01025390625, 0.0206982421875, 0.036090087890624997,
      0.057038269042968742},
     {}},
    {"YawStep", waYaw, false,
     {0.0016666666666666668, 0.0056944444444444447, 0.012233796296296295, 0.021150655864197527, 0.03217986432613168,
      0.04501281319658778},
     {}},
    {"YawRamp", waYaw, true,
     {0.00083333333333333339, 0.0036805555555555554, 0.0097974537037037041, 0.020372781635802473,
      0.036462713798868313, 0.058969120397162206},
     {}},
};

// Builds one step's input with a single channel driven. The input order differs from the output
// order: surge is the third linear value, sway the first and heave the second, while yaw is the
// first angular one.
WashoutInputType InputFor(TWashoutAxis channel, float value, float carAngle) {
  WashoutInputType in;
  in.dt = kDt;
  switch (channel) {
    case waSurge: in.linearAcceleration[2] = value; break;
    case waSway: in.linearAcceleration[0] = value; break;
    case waHeave: in.linearAcceleration[1] = value; break;
    default: in.angularAcceleration[0] = value; break;
  }
  // Pitch and roll get the same car angle, so one call serves both the surge and the sway rows;
  // the settings' wished angle factors decide how much of it shows.
  in.angularTilt[1] = in.angularTilt[2] = carAngle;
  return in;
}

class WashoutTable : public ::testing::TestWithParam<TableCase> {};

// The first surge pitch can be retraced from x = 1 and h = 0.5: the remaining 0.5 over 9.80665 is
// 0.050986, angle smoothing halves it to 0.025493, and half the car's 0.015625 adds 0.0078125,
// together 0.033305.
TEST_P(WashoutTable, ProcessFollowsTheWorkedResponseStepByStep) {
  const TableCase& c = GetParam();
  // One filter runs through all six steps, since each pose builds on the state the step before
  // left behind.
  auto washout = Create<ZqWashoutClass>(TableSettings());
  for (int k = 0; k < kSteps; ++k) {
    // The ramp runs 0.5, 1, 1.5 up to 3. These values and the multiples of 1/64 are exact in a
    // float, so the input adds no rounding that the 1e-12 tolerance would notice.
    float value = c.ramp ? 0.5f * static_cast<float>(k + 1) : 1.0f;
    WashoutOutputType out{};
    ASSERT_FALSE(washout->Process(InputFor(c.channel, value, 0.015625f * static_cast<float>(k + 1)), out));
    // The three channels that are not driven must stay at zero, which shows that no input leaks
    // into another axis.
    for (int axis = 0; axis < 4; ++axis)
      EXPECT_NEAR(out[static_cast<size_t>(axis)], axis == c.channel ? c.position[static_cast<size_t>(k)] : 0, 1e-12)
          << "axis " << axis << " step " << k;
    if (!c.tilt.empty()) {
      size_t tiltAxis = c.channel == waSurge ? 4 : 5;
      EXPECT_NEAR(out[tiltAxis], c.tilt[static_cast<size_t>(k)], 1e-12) << "step " << k;
    }
  }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Washout, WashoutTable, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<TableCase>& c) { return std::string(c.param.name); });

TEST(WashoutChannel, JerkLimitAndReturnTermFollowTheWorkedResponse) {
  // Surge alone: no smoothing, factor 1, a 0.5 s onset, jerk at most 5,
  // return acceleration 2 at the 1 m limit (k = 2), threshold 0.001.
  WashoutSettingsType s = TableSettings();
  SetValue(s, waSurge, wcInputSmoothing, 0);
  SetValue(s, waSurge, wcWishedAccelerationFactor, 1);
  SetValue(s, waSurge, wcAccelerationTime, 0.5);
  // A jerk of 5 allows a rise of 0.5 in 0.1 s, so the first step works with 0.5 instead of 3. The
  // onset keeps 0.5 / 0.6 of it, 0.41667, and two integrations over 0.1 s give the first expected
  // 0.0041667.
  SetValue(s, waSurge, wcMaxJerk, 5);
  SetValue(s, waSurge, wcReturnAcceleration, 2);
  SetValue(s, waSurge, wcPositionThreshold, 0.001);
  SetLimit(s, waSurge, wlPosition, 1);
  const double expected[kSteps] = {0.0041666666666666675, 0.014710377586911313, 0.032510076566594881,
                                   0.057568731713807317, 0.089341414933528443, 0.12696814853310667};
  auto washout = Create<ZqWashoutClass>(s);
  for (int k = 0; k < kSteps; ++k) {
    WashoutOutputType out{};
    ASSERT_FALSE(washout->Process(InputFor(waSurge, 3, 0), out));
    EXPECT_NEAR(out[0], expected[k], 1e-12) << "step " << k;
  }
}

// A rough drive: random accelerations with steps, on every input.
std::vector<WashoutInputType> RoughDrive(int steps, double dt, uint32_t seed, float scale) {
  // A fixed seed repeats the same drive on every run, so a broken limit fails at the same step
  // again.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jump(-scale, scale);
  std::vector<WashoutInputType> drive;
  WashoutInputType in;
  in.dt = dt;
  for (int i = 0; i < steps; ++i) {
    // New values come at step 0 and then every 50 steps, and are held in between. At 1 ms a step
    // that is a jump every 50 ms, with time for speed and position to build up.
    if (i % 50 == 0)
      for (auto* v : {&in.linearAcceleration, &in.angularAcceleration, &in.angularTilt})
        for (float& x : *v) x = jump(random);
    drive.push_back(in);
  }
  return drive;
}

// Runs 20 s of rough driving twice, with the default limits and then with tight ones, and looks at
// the filter's inner state as well as at the pose, because speed and acceleration do not appear in
// the output.
TEST(WashoutLimits, PositionSpeedAndAccelerationStayWithinEveryLimit) {
  for (bool tight : {false, true}) {
    WashoutSettingsType s = DefaultWashoutSettings();
    if (tight) {
      for (int c = waSurge; c <= waYaw; ++c) {
        SetLimit(s, static_cast<TWashoutAxis>(c), wlPosition, 0.2);
        SetLimit(s, static_cast<TWashoutAxis>(c), wlSpeed, 0.5);
        SetLimit(s, static_cast<TWashoutAxis>(c), wlAcceleration, 3);
        // A 5 s onset lets accelerations fade only slowly, so the inputs of up to 40 push hard
        // against the limits of 3, 0.5 and 0.2.
        SetValue(s, static_cast<TWashoutAxis>(c), wcAccelerationTime, 5);
      }
      SetLimit(s, waPitch, wlPosition, 0.02);
      SetLimit(s, waRoll, wlPosition, 0.03);
    }
    auto washout = Create<ZqWashoutClass>(s);
    for (const WashoutInputType& in : RoughDrive(20000, 0.001, tight ? 7 : 3, 40)) {
      WashoutOutputType out{};
      ASSERT_FALSE(washout->Process(in, out));
      for (int c = waSurge; c <= waYaw; ++c) {
        auto axis = static_cast<TWashoutAxis>(c);
        ZqWashoutClass::TChannelState state = washout->GetChannelState(axis);
        // Position and acceleration are compared without tolerance, so the filter has to clamp the
        // very values it hands out; only the speed check allows for rounding.
        ASSERT_LE(std::fabs(out[static_cast<size_t>(c)]), s[static_cast<size_t>(WashoutLimitIndex(axis, wlPosition))]);
        ASSERT_LE(std::fabs(state.speed), s[static_cast<size_t>(WashoutLimitIndex(axis, wlSpeed))] + 1e-12);
        ASSERT_LE(std::fabs(state.acceleration), s[static_cast<size_t>(WashoutLimitIndex(axis, wlAcceleration))]);
      }
      // Pitch and roll follow the four channels in the output, at 4 and 5. Only their angle is
      // checked here, not their rate.
      for (size_t t = 0; t < 2; ++t) {
        auto axis = t == 0 ? waPitch : waRoll;
        ASSERT_LE(std::fabs(out[4 + t]), s[static_cast<size_t>(WashoutLimitIndex(axis, wlPosition))] + 1e-15);
      }
    }
  }
}

TEST(WashoutReturn, ASustainedAccelerationReturnsThePositionWhileTheTiltHolds) {
  WashoutSettingsType s = DefaultWashoutSettings();
  SetLimit(s, waSurge, wlPosition, 1);
  SetValue(s, waSurge, wcWishedAccelerationFactor, 1);
  SetValue(s, waSurge, wcReturnAcceleration, 4);
  SetValue(s, waSurge, wcPositionThreshold, 0.001);
  // At 3 degrees per second a tilt of 2 / g, about 11.7 degrees, needs some 3.9 s to build up,
  // well inside the minute this test runs.
  SetLimit(s, waPitch, wlSpeed, DegToRad(3));
  auto washout = Create<ZqWashoutClass>(s);
  WashoutOutputType out{};
  WashoutInputType in = InputFor(waSurge, 2, 0);
  // Replaces the 0.1 s of InputFor; 6000 steps of 0.01 s make 60 s of constant acceleration.
  in.dt = 0.01;
  double peak = 0;
  for (int i = 0; i < 6000; ++i) {
    ASSERT_FALSE(washout->Process(in, out));
    // The peak is kept because a platform that never moved would also pass the checks at the end.
    peak = std::max(peak, std::fabs(out[0]));
  }
  EXPECT_GT(peak, 0.05);  // the onset moved the platform
  // The return may stop anywhere within the position threshold, so the rest position is checked
  // against that threshold and not against zero.
  EXPECT_LE(std::fabs(out[0]), 0.001 + 1e-9);
  EXPECT_NEAR(washout->GetChannelState(waSurge).speed, 0, 1e-6);
  // Tilt factor 1: asin-free small angle 2 / g, within the 3 degree limit.
  double tilt = std::min(2 / 9.80665, s[static_cast<size_t>(WashoutLimitIndex(waPitch, wlPosition))]);
  EXPECT_NEAR(out[4], tilt, 1e-9);
}

TEST(WashoutProcess, NoPoseWithoutTimeOrForInputsThatAreNotFinite) {
  auto washout = Create<ZqWashoutClass>(TableSettings());
  WashoutOutputType out{};
  // One good step first, so the last output differs from neutral and the check after the loop can
  // tell an untouched state from a reset one.
  ASSERT_FALSE(washout->Process(InputFor(waSurge, 1, 0), out));
  WashoutOutputType before = out;
  WashoutInputType zero = InputFor(waSurge, 1, 0);
  zero.dt = 0;
  WashoutInputType nan = InputFor(waSurge, std::nanf(""), 0);
  WashoutInputType infinite = InputFor(waSurge, 1, 0);
  infinite.dt = INFINITY;
  for (const WashoutInputType& in : {zero, nan, infinite}) {
    WashoutOutputType untouched{};
    // Process returns true when it gives no pose, and the caller's output must then stay as it was
    // passed in.
    EXPECT_TRUE(washout->Process(in, untouched));
    EXPECT_EQ(untouched, WashoutOutputType{});
  }
  // Refused inputs must leave the last good pose in place; only the explicit Reset below brings it
  // back to neutral.
  EXPECT_EQ(washout->GetLastOutput(), before);
  washout->Reset();
  EXPECT_EQ(washout->GetLastOutput(), WashoutOutputType{});
  EXPECT_EQ(washout->GetChannelState(waSurge).position, 0);
}

TEST(WashoutProcess, StatesBeyondADoublesRangeGoBackToNeutral) {
  WashoutSettingsType s = TableSettings();
  // Smoothing makes 4.5 of the input 9, and 4.5 * 1e308 is beyond the largest double, about
  // 1.8e308, so the wished acceleration overflows from the first step on.
  SetValue(s, waSurge, wcWishedAccelerationFactor, 1e308);
  SetValue(s, waSurge, wcTiltCompensationFactor, 1e308);
  auto washout = Create<ZqWashoutClass>(s);
  for (int k = 0; k < 3; ++k) {
    WashoutOutputType out{};
    // An overflow inside the filter still counts as a pose, unlike an input that is not finite:
    // the channel returns to neutral and the pitch stays within its limit of 1.
    ASSERT_FALSE(washout->Process(InputFor(waSurge, 9, 0), out));
    for (double v : out) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(out[0], 0);
    EXPECT_LE(std::fabs(out[4]), 1);
  }
}

TEST(WashoutSettings, ChannelSettingsTakeTheValuesFromThe19thOn) {
  WashoutSettingsType first{}, second{};
  // Every value differs and none is zero, so a shift by one place or a skipped value shows up:
  // index 18 must read 18.5.
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<double>(i) + 0.5;
  auto washout = Create<ZqWashoutClass>(first);
  washout->ApplyChannelSettings(WashoutChannelPart(second));
  WashoutSettingsType now = washout->GetSettings();
  // The channel part reaches to the end of the set, so the two wished angle factors at 58 and 59
  // come along with the forty channel values.
  for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], i < 18 ? 0 : second[i]) << i;
  washout->ApplySettings(second);
  EXPECT_EQ(washout->GetSettings(), second);
  IWashout* asInterface = Supports<IWashout>(washout.get());
  EXPECT_EQ(asInterface, static_cast<IWashout*>(washout.get()));
}

// ------------------------------------------------------------ parameters

class WashoutParameterFile : public ::testing::Test {
 protected:
  // The process id keeps test runs going on at the same time out of each other's folder, which
  // TearDown deletes with all its content.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("washout-test-" + std::to_string(getpid()));
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string File(const std::string& name) const { return (folder / name).string(); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the import opens the file.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(File(name)) << text; }
};

TEST_F(WashoutParameterFile, InitiateGivesTheDefaultsInForce) {
  TWashoutParameters p;
  // Before Initiate the flag is false, so the custom set is in force, and that is still all zero.
  EXPECT_EQ(p.GetCurrentSettings(), WashoutSettingsType{});
  p.Initiate();
  EXPECT_TRUE(p.useDefault);
  EXPECT_EQ(p.GetCurrentSettings(), DefaultWashoutSettings());
  // A custom value can be changed while the defaults are in force, but it shows only once the flag
  // is cleared.
  p.customSettings[3] = 99;
  EXPECT_EQ(p.GetCurrentSettings(), DefaultWashoutSettings());
  p.useDefault = false;
  EXPECT_EQ(p.GetCurrentSettings()[3], 99);
  p.ResetToDefaultValues();
  EXPECT_TRUE(p.useDefault);
  EXPECT_EQ(p.customSettings, DefaultWashoutSettings());
}

TEST_F(WashoutParameterFile, AnExportedFileImportsToTheSame60ValuesAndFlag) {
  for (bool flag : {false, true}) {
    TWashoutParameters out;
    out.Initiate();
    out.useDefault = flag;
    // Dividing by 3 gives values with no short decimal form, of both signs and several magnitudes,
    // so the exact comparison below fails if the export drops digits. The first is -17.3 / 8 / 3,
    // about -0.7208.
    for (size_t i = 0; i < out.customSettings.size(); ++i)
      out.customSettings[i] = std::ldexp(static_cast<double>(i) - 17.3, static_cast<int>(i % 7) - 3) / 3;
    out.ExportTo(File("w.ini"));
    TWashoutParameters in;
    in.Initiate();
    // Starts from the opposite flag, so the match below can only come from the file.
    in.useDefault = !flag;
    in.ImportINIFile(File("w.ini"));
    EXPECT_EQ(in.customSettings, out.customSettings);
    EXPECT_EQ(in.useDefault, flag);
  }
  // Reads the file left by the last pass of the loop, to check its section and key names and not
  // just that reading undoes writing.
  std::stringstream text;
  text << std::ifstream(File("w.ini")).rdbuf();
  std::string all = text.str();
  EXPECT_NE(all.find("[Limits]"), std::string::npos);
  EXPECT_NE(all.find("RollAcceleration="), std::string::npos);
  EXPECT_NE(all.find("[Yaw]"), std::string::npos);
  EXPECT_NE(all.find("RollWishedAngleFactor="), std::string::npos);
}

TEST_F(WashoutParameterFile, KeysTheFileLacksKeepTheirValues) {
  // Sections may be missing or hold a single key, and blanks around the equals sign are allowed.
  Write("part.ini", "[Washout]\nUseDefault=0\n[Heave]\nMaxJerk=2.5\n[Tilt]\nPitchWishedAngleFactor = 0.25\n");
  TWashoutParameters p;
  p.Initiate();
  p.ImportINIFile(File("part.ini"));
  WashoutSettingsType expected = DefaultWashoutSettings();
  expected[static_cast<size_t>(WashoutChannelIndex(waHeave, wcMaxJerk))] = 2.5;
  expected[WASHOUT_PITCH_WISHED_ANGLE_FACTOR] = 0.25;
  EXPECT_EQ(p.customSettings, expected);
  EXPECT_FALSE(p.useDefault);
}

TEST_F(WashoutParameterFile, BadFilesRaiseNamingWhatIsWrongAndChangeNothing) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[Limits]\nSurgePosition=12\nSurgeSpeed=fast\n", "Limits/SurgeSpeed"},
      {"[Sway]\nMaxJerk=1e999\n", "Sway/MaxJerk"},
      {"[Yaw]\nAcceleration=nan\n", "Yaw/Acceleration"},
      {"[Washout]\nUseDefault=yes\n[Limits]\nSurgePosition=12\n", "Washout/UseDefault"},
  };
  // Two of the files hold a valid SurgePosition next to the bad value, one before it and one
  // after. The parameters must still equal the copy taken before, so an import may not store
  // values as it reads them.
  for (const Case& c : cases) {
    Write("bad.ini", c.text);
    TWashoutParameters p;
    p.Initiate();
    TWashoutParameters before = p;
    try {
      p.ImportINIFile(File("bad.ini"));
      ADD_FAILURE() << c.text;
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.ini"), std::string::npos) << e.what();
    }
    EXPECT_EQ(p, before);
  }
  TWashoutParameters p;
  p.Initiate();
  EXPECT_THROW(p.ImportINIFile(File("missing.ini")), EZqError);
  // A folder's path exists but cannot be read as a file, so it must raise just like a missing
  // file.
  EXPECT_THROW(p.ImportINIFile(folder.string()), EZqError);
  EXPECT_THROW(p.ExportTo(File("no-such-folder/w.ini")), EZqError);
}

}  // namespace
