/*
 * Tests how a camera, sun and light view travels between stations as a comma-separated line. The
 * first group covers the text form alone: field order, reading back, optional parts and rejected
 * fields. The second runs a real hosting chat window against a peer process on loopback, where a
 * received line is first stored and reaches the camera, sun and light only when ViewStep runs.
 * That step also captures the own view, which the send buttons then transmit. Wall clock and host
 * clock are both moved by the tests, so rates and tick counts are exact.
 */
#include <gtest/gtest.h>

#include "ViewShare.h"
#include "ZqCore/ZqCommaText.h"

namespace {

// 2024-03-15 13:45:30 as days since 1899-12-30.
constexpr double SUN_TIME = 45366.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0;

// The values differ from the defaults and mostly from each other, so a swapped or dropped field
// shows up in the comparisons.
TViewRecords SampleView() {
  TViewRecords v;
  v.Camera = {false, 100, 50, 200, 0.5, 0, -3.25, 45, true, false, 6};
  v.Sun = {true, false, true, SUN_TIME};
  v.Light.IsOn = true;
  v.Light.Diffuse_r = 0.9;
  v.Light.Ambient_g = 0.1;
  v.Light.Specular_a = 1;
  return v;
}

std::vector<std::string> Fields(const std::string& line) { return ZqSplitCommaText(line); }

TEST(ViewSharePayload, TwentyEightFieldsInTheirOrder) {
  std::vector<std::string> f = Fields(HostCameraLine(SampleView()));
  // Index 0 is the tag, so payload field n sits at index n: eye 1 to 3, view point 4 to 6, sun 10
  // to 14, light switch 15, colours 16 to 27 and move mode 28.
  ASSERT_EQ(f.size(), 1 + VIEW_PAYLOAD_FIELDS);
  EXPECT_EQ(f[0], "<Camera>");
  EXPECT_EQ(f[1], "100");
  EXPECT_EQ(f[4], "0.5");
  EXPECT_EQ(f[6], "-3.25");
  EXPECT_EQ(f[7], "45");
  // Flags are written as -1 for true and 0 for false.
  EXPECT_EQ(f[8], "-1");
  EXPECT_EQ(f[9], "0");
  EXPECT_EQ(f[10], "-1");
  EXPECT_EQ(f[13], "2024/03/15");
  EXPECT_EQ(f[14], "13:45:30");
  EXPECT_EQ(f[15], "-1");
  EXPECT_EQ(f[16], "0.9");   // diffuse first
  EXPECT_EQ(f[21], "0.1");   // then ambient
  EXPECT_EQ(f[27], "1");     // specular last
  EXPECT_EQ(f[28], "mSatellite");

  std::vector<std::string> sync = Fields(SyncLine(SampleView(), "{G}", "Alpha"));
  // Tag, 28 payload fields, then the sender's id and name: 31 in all.
  ASSERT_EQ(sync.size(), 31u);
  EXPECT_EQ(sync[0], "<Sync>");
  EXPECT_EQ(sync[29], "{G}");
  EXPECT_EQ(sync[30], "Alpha");
  EXPECT_EQ(SyncStartLine("Alpha"), "<SyncStart>,Alpha");
  EXPECT_EQ(SyncEndLine("Alpha"), "<SyncEnd>,Alpha");
}

TEST(ViewSharePayload, MidnightStillGivesTwoSunFields) {
  TViewRecords v = SampleView();
  // A whole number of days has no time part. If the time were left out, all later fields would
  // move up one place and the light would be read from the wrong ones.
  v.Sun.dateTime = 45366.0;
  std::vector<std::string> f = Fields(HostCameraLine(v));
  ASSERT_EQ(f.size(), 1 + VIEW_PAYLOAD_FIELDS);
  EXPECT_EQ(f[13], "2024/03/15");
  EXPECT_EQ(f[14], "00:00:00");
  EXPECT_EQ(SunDateText(0), "1899/12/30");
}

TEST(ViewSharePayload, ReadsBackWhatItWrote) {
  const TViewRecords sent = SampleView();
  TViewRecords got;
  // The 1 skips the tag, and the two flags ask for the sun and the light to be taken as well.
  ASSERT_TRUE(ReadViewPayload(Fields(HostCameraLine(sent)), 1, {true, true}, got));
  EXPECT_EQ(got.Camera.Eye_x, 100);
  EXPECT_EQ(got.Camera.ViewPoint_z, -3.25);
  EXPECT_TRUE(got.Camera.UpsideDown);
  EXPECT_EQ(got.Camera.MoveMode, 6);
  EXPECT_TRUE(got.Sun.UseDateTime && !got.Sun.ChangewithTIme && got.Sun.UseComputerTime);
  // The text carries whole seconds, so the time can come back up to half a second off.
  EXPECT_NEAR(got.Sun.dateTime, SUN_TIME, 0.5 / 86400);
  EXPECT_TRUE(got.Light.IsOn);
  EXPECT_EQ(got.Light.Diffuse_r, 0.9);
  EXPECT_EQ(got.Light.Ambient_g, 0.1);
  EXPECT_EQ(got.Light.Specular_a, 1);
}

TEST(ViewSharePayload, SunAndLightOnlyWhenTaken) {
  TViewRecords got;
  // Values set beforehand prove that parts not taken keep what the receiver had instead of being
  // reset.
  got.Sun.dateTime = 7;
  got.Light.Diffuse_r = 0.25;
  ASSERT_TRUE(ReadViewPayload(Fields(HostCameraLine(SampleView())), 1, {false, false}, got));
  EXPECT_EQ(got.Camera.Eye_z, 200);
  EXPECT_EQ(got.Sun.dateTime, 7);
  EXPECT_FALSE(got.Sun.UseDateTime);
  EXPECT_EQ(got.Light.Diffuse_r, 0.25);
  EXPECT_FALSE(got.Light.IsOn);
}

TEST(ViewSharePayload, FlagsAndMoveModesAsTheyAreRead) {
  struct {
    // Any readable number counts, with zero as false, so 2 is true and 0.0 false. Other words and
    // an empty field are errors, not false.
    const char* text;
    bool ok, value;
  } flags[] = {{"0", true, false}, {"False", true, false}, {"false", true, false}, {"-1", true, true},
               {"True", true, true}, {"2", true, true},     {"0.0", true, false},  {"yes", false, false},
               {"", false, false}};
  for (const auto& c : flags) {
    std::vector<std::string> f = Fields(HostCameraLine(SampleView()));
    f[8] = c.text;
    TViewRecords got;
    EXPECT_EQ(ReadViewPayload(f, 1, {}, got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got.Camera.UpsideDown, c.value) << c.text;
    }
  }
  for (int mode = 0; mode <= 6; ++mode) EXPECT_EQ(MoveModeOf(MoveModeName(mode)), mode);
  // Names match by exact case, and an unknown one gives mode 0 instead of an error. An unknown
  // number likewise turns into mNone.
  EXPECT_EQ(MoveModeOf("mWhirl"), 0);
  EXPECT_EQ(MoveModeOf("mspin"), 0);
  EXPECT_EQ(MoveModeName(42), "mNone");
}

TEST(ViewSharePayload, AnUnreadableFieldFailsTheWholeLine) {
  const std::vector<std::string> good = Fields(HostCameraLine(SampleView()));
  struct {
    size_t field;
    const char* text;
    TViewReceipt take;
  } cases[] = {
      {1, "east", {}},          {7, "NAN", {}},
      {13, "2024-03-15", {true, false}}, {14, "25:00:00", {true, false}},
      {13, "2024/02/30", {true, false}}, {20, "bright", {false, true}},
      {15, "maybe", {false, true}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> f = good;
    f[c.field] = c.text;
    TViewRecords got;
    got.Camera.Eye_x = -8;
    EXPECT_FALSE(ReadViewPayload(f, 1, c.take, got)) << c.field << " " << c.text;
    // In most cases the eye field is readable and would give 100. That -8 survives shows nothing
    // is stored until the whole line has been read.
    EXPECT_EQ(got.Camera.Eye_x, -8) << c.field;
  }
  // A bad sun field counts only where the sun is taken.
  std::vector<std::string> f = good;
  f[13] = "soon";
  TViewRecords got;
  EXPECT_TRUE(ReadViewPayload(f, 1, {false, true}, got));
  // A short line reads nothing.
  f = good;
  // Drops the move mode at the end, leaving 27 payload fields.
  f.pop_back();
  EXPECT_FALSE(ReadViewPayload(f, 1, {}, got));
}

TEST(ViewSharePayload, RateFigure) {
  const double second = 1.0 / 86400;
  // The rate is one divided by the gap in seconds: 0.1 s gives 10.00 and 3 s gives 0.33. A zero
  // gap gives 0.00 instead of a division by zero.
  EXPECT_EQ(ViewRateText(1 + 0.1 * second, 1), "10.00");
  EXPECT_EQ(ViewRateText(1 + 3 * second, 1), "0.33");
  EXPECT_EQ(ViewRateText(1, 1), "0.00");
}

}  // namespace

// ---------------------------------------------------------------- stations

#include "ChatPeerProcess.h"
#include "LinkdeskClock.h"
#include "LinkdeskTestSupport.h"
#include "MainForm.h"
#include "World.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

// Base hosts with a project open; Alpha, a loopback peer, shares views.
class ViewShareStationTest : public TLinkdeskTestBase {
 protected:
  void SetUp() override {
    if (!PythonAvailable()) GTEST_SKIP() << "python3 is missing: the loopback peers cannot run";
    host->NewProject("Views");
    // The hook reads the member at each call, so a test moves time by adding to wall.
    SetLinkdeskWallClock([this] { return wall; });
    base = HostAs("Base");
    ASSERT_TRUE(base->Hosting());
    alpha = std::make_unique<TChatPeerProcess>(base->Host()->Port());
    alpha->Send("<Connect>,{A},Alpha");
    // The member list shows that the host has accepted Alpha; the host's own name carries a star
    // in it.
    ASSERT_TRUE(alpha->WaitForLine("got: <InUser>,*Base,Alpha"));
    view = host->GetMainForm()->GetOpenGL();
    project = ZqOpenProject(&host.Host());
  }
  void TearDown() override {
    // Also runs after a skipped SetUp, when both pointers are still empty. The clock hook captures
    // the fixture, so it must be removed before the fixture is destroyed.
    alpha.reset();
    base.reset();
    SetLinkdeskWallClock(nullptr);
    TLinkdeskTestBase::TearDown();
  }

  // Alpha sends a view line of the sample view with eye x and move mode.
  void AlphaSends(const std::string& tag, double eyeX, const std::string& moveMode = "mSpin") {
    TViewRecords v = SampleView();
    v.Camera.Eye_x = eyeX;
    // All tags are built from the Sync form, with id and name at the end; tag and move mode are
    // then overwritten by index.
    std::vector<std::string> f = Fields(SyncLine(v, "{A}", "Alpha"));
    f[0] = tag;
    f[28] = moveMode;
    // The running number keeps each mark unique, so the wait below cannot be satisfied by the echo
    // of an earlier call.
    const size_t before = ++sent;
    alpha->Send(ZqJoinDelimitedText(f));
    // A line after it that the host relays back shows the view line was handled.
    alpha->Send("<Message>,Alpha,mark" + std::to_string(before));
    // A failed assertion here leaves only this helper; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(alpha->WaitForLine("got: <Message>,Alpha,mark" + std::to_string(before)));
  }

  std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
  Owned<TFormChat> base;
  std::unique_ptr<TChatPeerProcess> alpha;
  TZqOpenGL* view = nullptr;
  IZqProjectForRoad* project = nullptr;
  size_t sent = 0;
};

TEST_F(ViewShareStationTest, SyncAtATenthOfASecondMovesTheCameraAndShowsTheRate) {
  base->SetViewReceipt(true);
  AlphaSends("<Sync>", 100);
  EXPECT_FALSE(base->BtnSendContinuously->GetEnabled());
  EXPECT_FALSE(base->BtnSuspendSending->GetEnabled());
  // The two lines arrive 100 ms apart on the wall clock, which gives 1 / 0.1 = 10.00 per second.
  wall += std::chrono::milliseconds(100);
  AlphaSends("<Sync>", 120, "mLook");
  // The rate timer runs on the host's clock.
  host->Step(0.1);
  EXPECT_EQ(base->LabelRate->GetCaption(), "10.00 receive/sec");

  base->ViewStep(*view, project);
  // Both lines came in before this step, and the later one with eye x 120 is the one applied.
  EXPECT_EQ(view->GetCamera()->GetEyePoint()->GetIt(1), 120);
  EXPECT_EQ(view->GetCamera()->GetEyePoint()->GetIt(3), 200);
  EXPECT_EQ(view->GetCamera()->GetViewPoint()->GetIt(3), -3.25f);
  EXPECT_TRUE(view->GetCamera()->GetUpsideDown());
  EXPECT_EQ(view->GetCamera()->GetMoveMode(), 2);
  EXPECT_EQ(view->GetFieldOfView(), 45);
}

TEST_F(ViewShareStationTest, SunAndEyeLightChangeOnlyWithTheirOptions) {
  // A known sun time and the current light colour are kept, so that a camera line received without
  // options can be shown to change neither.
  project->SetSunDateTime(40000.25);
  GLOneLightClass* light = view->GetLights()->GetIt(ZQ_GL_LIGHT0);
  const float diffuse = light->GetDiffuse()->GetIt(1);
  base->SetViewReceipt(true);
  AlphaSends("<Camera>", 7, "mWhirl");
  base->ViewStep(*view, project);
  EXPECT_EQ(view->GetCamera()->GetEyePoint()->GetIt(1), 7);
  EXPECT_EQ(view->GetCamera()->GetMoveMode(), 0);  // mNone
  EXPECT_EQ(project->GetSunDateTime(), 40000.25);
  EXPECT_EQ(light->GetDiffuse()->GetIt(1), diffuse);

  base->PageControl->SetActivePage(base->TabSheetLandscape);
  base->BtnRecvOption->Click();
  // Options apply to lines received afterwards, so each stage below sends a new line before its
  // step.
  base->CheckBoxSunPosition->Check(true);
  EXPECT_EQ(base->LabelRecvOption->GetCaption(), "Option:Sun Position");
  AlphaSends("<Camera>", 8);
  base->ViewStep(*view, project);
  EXPECT_NEAR(project->GetSunDateTime(), SUN_TIME, 1.0 / 86400);
  EXPECT_TRUE(project->GetUseDateTime());
  EXPECT_EQ(light->GetDiffuse()->GetIt(1), diffuse);

  // Checking All switches on the remaining option too, and both the single option and All are
  // stored in the settings.
  base->CheckBoxAll->Check(true);
  EXPECT_EQ(base->LabelRecvOption->GetCaption(), "Option:Sun Position,Eye Light");
  EXPECT_EQ(globalEnvironment->ReadBoolFrom("Linkdesk", "Linkdesk", "RecvOption_EyeLight", false), true);
  EXPECT_EQ(globalEnvironment->ReadBoolFrom("Linkdesk", "Linkdesk", "RecvOption_All", false), true);
  AlphaSends("<Camera>", 9);
  base->ViewStep(*view, project);
  EXPECT_FLOAT_EQ(light->GetDiffuse()->GetIt(1), 0.9f);
  EXPECT_FLOAT_EQ(light->GetAmbient()->GetIt(2), 0.1f);
}

TEST_F(ViewShareStationTest, SendOnceSendsTheOwnCapturedView) {
  view->GetCamera()->GetEyePoint()->SetIt(1, 1);
  view->GetCamera()->GetEyePoint()->SetIt(2, 2);
  view->GetCamera()->GetEyePoint()->SetIt(3, 3);
  // Puts the eye at 1, 2, 3 into the own view record, which is what the send button reads.
  base->ViewStep(*view, project);  // captures
  base->SetViewReceipt(true);
  // No ViewStep follows, so the received eye x of 100 stays pending. The line sent next must still
  // start with 1, which shows that received and own views are held apart.
  AlphaSends("<Camera>", 100);  // waits to be applied
  base->BtnSendOnce->Click();
  std::string line;
  ASSERT_TRUE(alpha->WaitUntil([&](const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
      if (l.rfind("got: <Camera>,", 0) == 0) line = l.substr(5);
    return !line.empty();
  }));
  std::vector<std::string> f = Fields(line);
  ASSERT_EQ(f.size(), 1 + VIEW_PAYLOAD_FIELDS);
  EXPECT_EQ(f[1], "1");
  EXPECT_EQ(f[2], "2");
  EXPECT_EQ(f[3], "3");
}

TEST_F(ViewShareStationTest, SyncEndReenablesTheSendButtonsWithReceiptOff) {
  base->SetViewReceipt(true);
  alpha->Send("<SyncStart>,Alpha");
  ASSERT_TRUE(PumpUntil([&] { return Shows(*base, "Alpha start synchronizing."); }));
  EXPECT_FALSE(base->BtnSendContinuously->GetEnabled());
  base->BtnSendContinuously->SetEnabled(false);
  base->BtnSuspendSending->SetEnabled(false);
  base->CheckBoxRecvLandscape->SetChecked(false);
  // Disabled again after the receive box is cleared, so the buttons can only be enabled by the
  // SyncEnd line and not by that change.
  base->BtnSendContinuously->SetEnabled(false);
  base->BtnSuspendSending->SetEnabled(false);
  alpha->Send("<SyncEnd>,Alpha");
  ASSERT_TRUE(PumpUntil([&] { return Shows(*base, "Alpha stop synchronizing."); }));
  EXPECT_TRUE(base->BtnSendContinuously->GetEnabled());
  EXPECT_TRUE(base->BtnSuspendSending->GetEnabled());
}

TEST_F(ViewShareStationTest, ContinuousSendingTicksOnTheHostClock) {
  base->EdtInterval->SetText("100");
  base->BtnSendContinuously->Click();
  EXPECT_EQ(base->BtnSendContinuously->GetCaption(), "Sending");
  ASSERT_TRUE(alpha->WaitForLine("got: <SyncStart>,Base"));
  // Three steps of 100 ms at an interval of 100 ms give three Sync lines; SyncStart does not match
  // the pattern counted below, because of the comma.
  for (int i = 0; i < 3; ++i) host->Step(0.1);
  ASSERT_TRUE(alpha->WaitUntil([](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("got: <Sync>,", 0) == 0; }) == 3;
  }));
  base->BtnSuspendSending->Click();
  ASSERT_TRUE(alpha->WaitForLine("got: <SyncEnd>,Base"));
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Linkdesk", "Linkdesk", "IntervalofLandscape", 0), 100);
}

TEST_F(ViewShareStationTest, RelayedViewLinesNameTheSendersMember) {
  TChatPeerProcess bravo(base->Host()->Port());
  bravo.Send("<Connect>,{B},Bravo");
  ASSERT_TRUE(bravo.WaitForLine("got: <InUser>,*Base,Alpha,Bravo"));
  // Alpha signs its lines with a name that is not its own. The host relays them under the member
  // name of the connection they came from and leaves the id as sent.
  std::vector<std::string> f = Fields(SyncLine(SampleView(), "{A}", "Mallory"));
  alpha->Send(ZqJoinDelimitedText(f));
  alpha->Send("<SyncStart>,Mallory");
  f[30] = "Alpha";
  EXPECT_TRUE(bravo.WaitForLine("got: " + ZqJoinDelimitedText(f)));
  EXPECT_TRUE(bravo.WaitForLine("got: <SyncStart>,Alpha"));
}

TEST_F(ViewShareStationTest, ReceiptStartsAndStopsTheSimulation) {
  TZqHostMainForm& mainForm = host->MainForm();
  // Drops calls recorded during SetUp, so the list compared below holds those of the two switches
  // and nothing else.
  mainForm.ClearRecordedCalls();
  base->SetViewReceipt(true);
  base->SetViewReceipt(false);
  EXPECT_EQ(mainForm.RecordedCalls(), (std::vector<std::string>{"StartSimulation", "StopSimulation"}));
}

TEST_F(ViewShareStationTest, AnUnreadableViewLineEndsItsConnection) {
  base->SetViewReceipt(true);
  std::vector<std::string> f = Fields(CameraLine(SampleView(), "{A}", "Alpha"));
  // The eye field must be a number. The station does not skip the damaged line but closes the
  // connection, which the peer reports as closed.
  f[1] = "east";
  alpha->Send(ZqJoinDelimitedText(f));
  EXPECT_TRUE(alpha->WaitForLine("closed"));
}

}  // namespace
