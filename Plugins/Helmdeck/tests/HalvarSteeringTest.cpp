// The Halvar steering unit against its simulation on "COM6": bringing it
// into operation, polling its position into a steering value, the guided
// calibration and its settings.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "HalvarSimSteeringControl.h"
#include "HalvarTestSupport.h"
#include "HelmdeckResIDs.h"

namespace {

// Milliseconds of the day of a log line's "hh:nn:ss.zzz".
int LogMilliseconds(const std::string& line) {
  // For example, "01:02:03.004" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
  int h = 0, m = 0, sec = 0, ms = 0;
  std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &sec, &ms);
  return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

// Holds a steering controller and the list of angles it reports, so a test can count the reports
// as well as read the last value.
class HalvarSteeringTest : public HalvarRigTest {
 protected:
  Owned<HalvarSimSteeringControlClass> steering = Create<HalvarSimSteeringControlClass>();
  std::vector<double> moves;

  void SetUp() override {
    HalvarRigTest::SetUp();
    steering->OnSteeringMove = [this](double angle) { moves.push_back(angle); };
  }
  // The port open without bringing the unit into operation.
  void OpenPortOnly() {
    steering->CreateAndInitialiseRS232C();
    std::shared_ptr<Trs232c> port;
    ASSERT_TRUE(RS232CControlClass::GetRS232C("COM6", port));
    // Open would set the speed; this path goes round it, so the speed is set by hand before the
    // port opens.
    port->bps = 38400;
    ASSERT_TRUE(port->rsopen());
  }
  // A poll, then the poll that reads its answer. The unit holds its
  // answers back until released, so none is lost to the purge that follows
  // a reply read.
  void Poll() {
    steeringUnit.SetReplyMode(THalvarReplyMode::Held);
    // The previous Poll left the answer to its second query held in the unit. Dropping it keeps an
    // old position from being read as the new one.
    steeringUnit.DropHeldReplies();
    // Waiting relative to this count lets Poll run again and again without clearing the unit's
    // command list.
    size_t sent = steeringUnit.GetCommands().size();
    steering->ReadSteeringPosition();
    ASSERT_TRUE(steeringUnit.WaitForCommandCount(sent + 1, 2000));
    steeringUnit.ReleaseHeldReplies();
    ASSERT_TRUE(WaitForInput("COM6"));
    // Reads the answer to the first query and sends a query of its own, so each Poll adds two "DG"
    // commands.
    steering->ReadSteeringPosition();
    // Its own query answered (and held) before anything else changes.
    ASSERT_TRUE(steeringUnit.WaitForCommandCount(sent + 2, 2000));
  }
};

TEST_F(HalvarSteeringTest, ResetAndInitSendsTheSequenceAt38400Baud8N1) {
  // Two "DM" answers say not ready and the third says ready, which gives the three "DM" commands
  // in the sequence below.
  steeringUnit.SetPollsBeforeReady(2);
  steering->Open();
  EXPECT_TRUE(steering->portOpened());
  EXPECT_EQ(steering->currentMode(), dsDriving);
  ASSERT_TRUE(steeringUnit.WaitForCommandCount(10, 2000));
  EXPECT_EQ(steeringUnit.GetCommandTexts(), (std::vector<std::string>{"DE", "*", "M 0 1", "DM", "DM", "DM", "G 2430",
                                                                      "P8 60", "P8 30", "DE"}));
  // The torque pause, as the command log stamps the two sends.
  std::vector<std::string> sent = steering->GetRS232CLogLines();
  ASSERT_EQ(sent.size(), 10u);
  // Entries 7 and 8 are "P8 60" and "P8 30"; the unit must hold the higher torque for at least 2.5
  // s before the lower one is sent.
  int pause = LogMilliseconds(sent[8]) - LogMilliseconds(sent[7]);
  if (pause < 0) pause += 24 * 3600 * 1000;  // over midnight
  EXPECT_GE(pause, 2500) << sent[7] << " " << sent[8];
  // Each command ends in CR alone.
  EXPECT_EQ(steeringUnit.GetReceivedBytes(), "DE\r*\rM 0 1\rDM\rDM\rDM\rG 2430\rP8 60\rP8 30\rDE\r");
  std::string stty = Stty(steeringUnit);
  // In stty's terms: 8 data bits, no parity, one stop bit, and neither hardware nor software flow
  // control.
  for (const char* setting : {" speed 38400 baud;", " cs8 ", " -parenb ", " -cstopb ", " -crtscts ", " -ixon ", " -ixoff "})
    EXPECT_NE(stty.find(setting), std::string::npos) << setting << " not in" << stty;
  std::vector<std::string> errors = steering->GetErrorLogLines();
  // The error log gets one line with the error code from before the reset and one from after it,
  // even when the code is DE0.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(" Halvar Steering リセット前:DE0"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find(" Halvar Steering リセット後:DE0"), std::string::npos) << errors[1];
}

TEST_F(HalvarSteeringTest, ASilentUnitIsReportedAndNotReset) {
  steeringUnit.SetReplyMode(THalvarReplyMode::Silent);
  dialogs.ExpectMessage("Halvar Steeringnot Active or Disconnect! ( COM6 )", mrOk);
  steering->Open();
  EXPECT_EQ(WinMMRecordedBeepTypes(), (std::vector<UINT>{MB_ICONINFORMATION}));
  ASSERT_TRUE(steeringUnit.WaitForCommandCount(1, 2000));
  // After the unanswered "DE" nothing more is sent, so a unit that does not answer is never reset
  // or moved.
  EXPECT_EQ(steeringUnit.GetCommandTexts(), (std::vector<std::string>{"DE"}));
  // The port stays open; the unit stays in standby.
  EXPECT_TRUE(steering->portOpened());
  EXPECT_EQ(steering->currentMode(), dsStandby);
}

// A count with the three calibrated counts and the steering value expected from them.
struct TSteeringCase {
  int count, center, right, left;
  float value;
};

// One full turn is worth 0.8, negative to the left. From centre 2430 to left 4930 is 2500 counts,
// so 3680 is half a turn: -(1250 / 2500) * 0.8 = -0.4. 6000 would give -1.14 and is held at -1.
// When the right count is not below the left one, the calibration is ignored: 1930 gives (2430 -
// 1930) / 2500 = 0.2, and -5000 gives 2.972 without a limit.
TEST(HalvarSteeringValues, CountsGiveSteeringValues) {
  const TSteeringCase cases[] = {
      {2430, 2430, -70, 4930, 0.0f},   {4930, 2430, -70, 4930, -0.8f}, {-70, 2430, -70, 4930, 0.8f},
      {6000, 2430, -70, 4930, -1.0f},  {-2000, 2430, -70, 4930, 1.0f}, {3680, 2430, -70, 4930, -0.4f},
      // Equal (or crossed) turns: the unit's fixed scale, unclamped.
      {1930, 100, 500, 500, 0.2f},     {-5000, 100, 500, 500, 2.972f}, {2430, 0, 900, 100, 0.0f},
  };
  for (const TSteeringCase& c : cases)
    EXPECT_NEAR(HalvarSteeringOfCount(c.count, c.center, c.right, c.left), c.value, 1e-6) << c.count;
}

TEST_F(HalvarSteeringTest, PollsReportChangesOnly) {
  OpenPortOnly();
  steeringUnit.SetSteeringCount(2430);
  Poll();
  EXPECT_EQ(steering->GetCH2Value(), 2430);
  EXPECT_EQ(steering->steeringPosition(), 0.0f);
  // The centre gives 0, which is also the starting value, so nothing has changed and nothing is
  // reported.
  EXPECT_TRUE(moves.empty());
  steeringUnit.SetSteeringCount(4930);
  Poll();
  EXPECT_NEAR(steering->steeringPosition(), -0.8f, 1e-6);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NEAR(moves[0], -0.8, 1e-6);
  // The poll does not purge: it reads the answer to the one before.
  EXPECT_EQ(steeringUnit.GetCommandTexts(), (std::vector<std::string>{"DG", "DG", "DG", "DG"}));
}

TEST_F(HalvarSteeringTest, AGarbledOrShortReplyKeepsTheLastValue) {
  OpenPortOnly();
  steeringUnit.SetSteeringCount(-70);
  Poll();
  ASSERT_NEAR(steering->steeringPosition(), 0.8f, 1e-6);
  // Every one of these must leave the last good count and value in place. Only the two with an
  // unreadable number are logged; a bare "DG" and an empty line are passed over silently, hence
  // two error lines from four replies.
  for (const char* garbled : {"DG abc\r", "DG\r", "\r", "DG 12x4\r"}) {
    steeringUnit.SetGarbledReply("DG", garbled);
    Poll();
    EXPECT_NEAR(steering->steeringPosition(), 0.8f, 1e-6) << garbled;
    EXPECT_EQ(steering->GetCH2Value(), -70) << garbled;
  }
  // The one report comes from the good poll before the loop.
  EXPECT_EQ(moves.size(), 1u);
  std::vector<std::string> errors = steering->GetErrorLogLines();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(",bad DG reply,DG abc"), std::string::npos);
  EXPECT_NE(errors[1].find(",bad DG reply,DG 12x4"), std::string::npos);
}

TEST_F(HalvarSteeringTest, CalibrationTakesTheCountsTheUserShows) {
  OpenPortOnly();
  // Builds the answer to one dialog: it turns the simulated wheel while the message is showing and
  // then presses OK, so the position read after the dialog is the new one.
  auto turnTo = [this](int count) {
    return [this, count](TZqDialog& dialog) {
      steeringUnit.SetSteeringCount(count);
      dialog.Result = mrOk;
    };
  };
  // The dialogs are expected in this order: centre, right, left, then the question and the
  // confirmation.
  dialogs.Expect(TZqDialogKind::Message, HelmdeckText(TEXT_HALVAR_TURN_TO_CENTRE), turnTo(2400))
      .Expect(TZqDialogKind::Message, HelmdeckText(TEXT_HALVAR_TURN_ONE_RIGHT), turnTo(-100))
      .Expect(TZqDialogKind::Message, HelmdeckText(TEXT_HALVAR_TURN_TWO_LEFT), turnTo(4900))
      .ExpectMessage("Apply the settings?", mrYes)
      .ExpectMessage("Settings applied", mrOk);
  steering->Calibration();
  EXPECT_EQ(steering->GetCenterValue(), 2400);
  EXPECT_EQ(steering->GetR360Value(), -100);
  EXPECT_EQ(steering->GetL360Value(), 4900);
  ASSERT_TRUE(steeringUnit.WaitForCommandCount(10, 2000));
  std::vector<std::string> texts = steeringUnit.GetCommandTexts();
  // Only the first four commands are compared by text. The other six are the position reads, two
  // for each of the three steps.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
            (std::vector<std::string>{"G 2430", "P8 30", "P2 30", "P8 10"}));
  EXPECT_EQ(texts.size(), 10u);  // and two position reads a step
}

TEST_F(HalvarSteeringTest, CancelAtTheRightTurnKeepsTheCounts) {
  OpenPortOnly();
  dialogs.ExpectMessage("Please turn the steering wheel to the center position.", mrOk)
      .ExpectMessage("Please turn the wheel one turn to the right.", mrCancel)
      .ExpectMessage("Settings cancelled", mrOk);
  // The centre step is answered with OK at 1000, yet the centre stays 2430: the counts are taken
  // over together at the end, not step by step.
  steeringUnit.SetSteeringCount(1000);
  steering->Calibration();
  EXPECT_EQ(steering->GetCenterValue(), 2430);
  EXPECT_EQ(steering->GetR360Value(), -70);
  EXPECT_EQ(steering->GetL360Value(), 4930);
}

TEST_F(HalvarSteeringTest, SettingsLiveUnderTheSteeringSubsection) {
  EXPECT_EQ(steering->GetPortName(), "COM6");
  EXPECT_EQ(steering->GetTrq(), 30);
  EXPECT_EQ(steering->GetResponsiveness(), 1.0);
  EXPECT_EQ(steering->GetFeedbackMagnification(), 4);
  steering->SetCenterValue(2500);
  steering->SetResponsiveness(0.75);
  steering->SetPortName("COM8");
  // Responsiveness is stored in hundredths, so 0.75 is saved as 75.
  steering->SaveToRegistry();
  const std::string sub = "HalvarDS\\COM_STEER";
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "steeringCenter", 0), 2500);
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", sub, "steeringResponsiveness", 0), 75);
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", sub, "PortName", ""), "COM8");
  // A new controller loads the saved settings when it is created, so it already has the changed
  // centre and port.
  auto again = Create<HalvarSimSteeringControlClass>();
  EXPECT_EQ(again->GetCenterValue(), 2500);
  EXPECT_EQ(again->GetPortName(), "COM8");
  auto copy = Create<HalvarSimSteeringControlClass>();
  copy->Assign(*again);
  EXPECT_EQ(copy->GetResponsiveness(), 0.75);
}

}  // namespace
