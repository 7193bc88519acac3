// The serial device controllers and the Halvar line protocol: ports shared
// by name, Open and Close with their messages and beep, commands sent and
// logged, replies read whole, and the reply splitter.
#include <regex>
#include <string>
#include <vector>

#include "HalvarSimMortionControl.h"
#include "HalvarSimSteeringControl.h"
#include "HalvarTestSupport.h"

namespace {

// A Halvar device that is ready as soon as its port opens.
class TProbeControl : public HalvarRS232CControlClass {
 public:
  std::string MyRole() const override { return "Probe"; }
  // COM6 is the port that steeringUnit answers on, so whatever a probe sends can be checked on
  // that unit.
  void LoadDefaultMapping() override { SetPortName("COM6"); }
  void SaveDefaultMapping() override {}
  // Nothing is sent here, so opening a probe leaves no bytes on the line and the byte-exact tests
  // see just the commands they send themselves.
  bool ResetAndInit() override { return true; }
  void SendCommand(const std::string& command) override { SendHalvarCommand(command, true); }
};

class HalvarProtocolTest : public HalvarRigTest {
 protected:
  // Sends a query and reads the reply once it has come.
  std::string Ask(HalvarRS232CControlClass& control, const std::string& query) {
    // The CR is added here, so callers pass the bare query. The wait is needed because GetCommand
    // returns an empty string when no whole reply has come yet.
    control.SendCommand(query + "\r");
    EXPECT_TRUE(WaitForInput(control.GetCurrentRS232CPortName()));
    std::string reply;
    control.GetCommand(reply);
    return reply;
  }
};

// One reply with what both parsers should make of it; position counts only when hasPosition is
// true.
struct TReplyCase {
  const char* reply;
  bool hasPosition;
  int position;
  bool ready;
};

// The position is the first field after the name, and it must be a number as a whole, so "24x"
// gives none. Readiness needs six fields that are exactly 3: five are too few, "33" does not
// count, and a seventh field is ignored.
TEST(HalvarProtocolReplies, FieldsSplitAtCommasAndBlanks) {
  const TReplyCase cases[] = {
      {"DG 2430", true, 2430, false},       {"DG,-70", true, -70, false},
      {"DG \"4930\"", true, 4930, false},   {"DG", false, 0, false},
      {"DG abc", false, 0, false},          {"DG 24x", false, 0, false},
      {"", false, 0, false},                {"DM 3 3 3 3 3 3", true, 3, true},
      {"DM,3,3,3,3,3,3,0", true, 3, true},  {"DM 3 3 3 3 3", true, 3, false},
      {"DM 3 3 3 3 3 0", true, 3, false},   {"DM 0 3 3 3 3 33", true, 0, false},
  };
  for (const TReplyCase& c : cases) {
    // The odd start value shows that a reply without a position leaves the caller's variable
    // untouched.
    int position = -12345;
    EXPECT_EQ(HalvarPositionOfReply(c.reply, position), c.hasPosition) << c.reply;
    EXPECT_EQ(position, c.hasPosition ? c.position : -12345) << c.reply;
    EXPECT_EQ(HalvarAllAxesReady(c.reply), c.ready) << c.reply;
  }
  // Quotes keep a blank inside one field and are themselves removed.
  EXPECT_EQ(HalvarReplyFields("DM 3,\"a b\""), (std::vector<std::string>{"DM", "3", "a b"}));
}

TEST_F(HalvarProtocolTest, AMissingPortBeepsAndSaysSo) {
  // The platform's COM7 has to be gone before Open, which then finds no such port.
  Unregister(platformUnit);
  auto platform = Create<HalvarSimMortionControlClass>();
  dialogs.ExpectMessage("COM PortName(Halvar Mortion) not found! ( COM7 )", mrOk);
  platform->Open();
  EXPECT_FALSE(platform->portOpened());
  EXPECT_EQ(WinMMRecordedBeepTypes(), (std::vector<UINT>{MB_ICONINFORMATION}));
  // The port stays registered, closed: a later Open retries.
  EXPECT_EQ(platform->GetCurrentRS232CPortName(), "COM7");
  EXPECT_TRUE(platformUnit.GetCommandTexts().empty());
}

TEST_F(HalvarProtocolTest, ASecondOpenOnlySaysTheDeviceIsOpen) {
  auto probe = Create<TProbeControl>();
  probe->Open();
  ASSERT_TRUE(probe->portOpened());
  // The message is queued before the call that shows it. Unlike a missing port, a second Open
  // makes no beep.
  dialogs.ExpectMessage("already portOpened", mrOk);
  probe->Open();
  EXPECT_TRUE(WinMMRecordedBeeps().empty());
}

TEST_F(HalvarProtocolTest, ControllersOfOnePortShareItAndACloseEndsItForBoth) {
  auto first = Create<TProbeControl>();
  auto second = Create<TProbeControl>();
  first->Open();
  dialogs.ExpectMessage("already portOpened", mrOk);
  second->Open();
  ASSERT_TRUE(second->portOpened());
  // Holding the port in a keeps the object alive after Close has removed it from the registry, so
  // its closed state can still be checked; b only serves the lookup that must fail.
  std::shared_ptr<Trs232c> a, b;
  ASSERT_TRUE(RS232CControlClass::GetRS232C("COM6", a));
  EXPECT_EQ(Ask(*second, "DE"), "DE0");
  // Made after the port was registered, it takes it at once.
  auto third = Create<TProbeControl>();
  EXPECT_EQ(third->GetCurrentRS232CPortName(), "COM6");
  EXPECT_TRUE(third->portOpened());

  first->Close();
  EXPECT_FALSE(RS232CControlClass::GetRS232C("COM6", b));
  EXPECT_FALSE(a->IsOpen());
  EXPECT_FALSE(second->portOpened());
  EXPECT_FALSE(third->portOpened());
  // The close resets the device.
  EXPECT_TRUE(steeringUnit.WaitForCommand("*", 2000));
  second->Close();  // nothing registered: nothing to do
}

// While the port is open a new name only marks the settings as changed: "DE" still reaches the
// unit on COM6. After Close and Open the same probe talks to COM7, where "DG" arrives.
TEST_F(HalvarProtocolTest, ANewPortNameTakesEffectAtTheNextOpen) {
  auto probe = Create<TProbeControl>();
  probe->Open();
  probe->SetPortName("COM7");
  EXPECT_TRUE(probe->GetChanged());
  probe->SendCommand("DE\r");
  ASSERT_TRUE(steeringUnit.WaitForCommand("DE", 2000));
  probe->Close();
  probe->Open();
  probe->SendCommand("DG\r");
  ASSERT_TRUE(platformUnit.WaitForCommand("DG", 2000));
}

TEST_F(HalvarProtocolTest, ALateReplyIsReadWholeByTheNextRead) {
  auto probe = Create<TProbeControl>();
  probe->Open();
  steeringUnit.SetReplyMode(THalvarReplyMode::Held);
  probe->SendCommand("DE\r");
  ASSERT_TRUE(steeringUnit.WaitForCommand("DE", 2000));
  // Starting from "x" tells a reply that was set to empty from one that was never written.
  std::string reply = "x";
  probe->GetCommand(reply);
  EXPECT_EQ(reply, "");
  steeringUnit.ReleaseHeldReplies();
  ASSERT_TRUE(WaitForInput("COM6"));
  probe->GetCommand(reply);
  EXPECT_EQ(reply, "DE0");

  // Half a reply is kept until its CR comes, so it is never read as a
  // shorter number.
  steeringUnit.SendRaw("DG 24");
  ASSERT_TRUE(WaitForInput("COM6"));
  probe->GetCommand(reply);
  EXPECT_EQ(reply, "");
  // This piece ends the kept half and brings a second whole line. The read joins "DG 24" and "30"
  // to "DG 2430" and drops "DG 99".
  steeringUnit.SendRaw("30\rDG 99\r");
  ASSERT_TRUE(WaitForInput("COM6"));
  probe->GetCommand(reply);
  EXPECT_EQ(reply, "DG 2430");
  // What followed the CR was purged.
  EXPECT_EQ(probe->rxdatalen_RS232C(), 0);
  // A purge drops half a reply too.
  steeringUnit.SendRaw("DG 24");
  ASSERT_TRUE(WaitForInput("COM6"));
  probe->GetCommand(reply);
  // Without this the kept "DG 24" would be joined to the next line, and the read would give "DG
  // 24DE3".
  probe->BufferClear();
  steeringUnit.SendRaw("DE3\r");
  ASSERT_TRUE(WaitForInput("COM6"));
  probe->GetCommand(reply);
  EXPECT_EQ(reply, "DE3");
}

TEST_F(HalvarProtocolTest, ALineWithoutCRIsDroppedWithAnError) {
  auto probe = Create<TProbeControl>();
  probe->Open();
  std::string noise(1500, 'x');
  steeringUnit.SendRaw(noise);
  std::string reply;
  // The noise may arrive in several pieces, so it is read until the error line appears, at most
  // 100 times. Each read waits for input first, since a read that finds nothing proves nothing.
  for (int i = 0; i < 100 && probe->GetErrorLogLines().empty(); ++i) {
    ASSERT_TRUE(WaitForInput("COM6"));
    probe->GetCommand(reply);
  }
  ASSERT_EQ(probe->GetErrorLogLines().size(), 1u);
  EXPECT_NE(probe->GetErrorLogLines()[0].find(",reply without CR dropped,1025"), std::string::npos);
  steeringUnit.SendRaw("\rDE0\r");
}

TEST_F(HalvarProtocolTest, CommandsAreLoggedWithTheirTimeAndOutcome) {
  auto steering = Create<HalvarSimSteeringControlClass>();
  auto platform = Create<HalvarSimMortionControlClass>();
  // Not open: the steering logs the dropped command, the platform does not.
  steering->SendCommand("DG\r");
  platform->SendCommand("DG\r");
  ASSERT_EQ(steering->GetErrorLogLines().size(), 1u);
  // A log line is the time with milliseconds, the outcome and the command without its CR. The
  // whole line must match, so any extra text would fail.
  EXPECT_TRUE(std::regex_match(steering->GetErrorLogLines()[0], std::regex(R"(\d\d:\d\d:\d\d\.\d{3},not opened,DG)")));
  EXPECT_TRUE(platform->GetErrorLogLines().empty());
  EXPECT_TRUE(steering->GetRS232CLogLines().empty());

  auto probe = Create<TProbeControl>();
  probe->Open();
  // The leading blank is sent as given but left out of the log line, as the two checks on this
  // command show.
  probe->SendCommand(" P8 30\r");
  ASSERT_EQ(probe->GetRS232CLogLines().size(), 1u);
  EXPECT_TRUE(std::regex_match(probe->GetRS232CLogLines()[0], std::regex(R"(\d\d:\d\d:\d\d\.\d{3},OK,P8 30)")));
  // Too long for the device's send buffer: refused, not cut.
  probe->SendCommand("G " + std::string(1100, '1') + "\r");
  EXPECT_NE(probe->GetRS232CLogLines().back().find(",NG,G 111"), std::string::npos);
  ASSERT_TRUE(steeringUnit.WaitForCommand(" P8 30", 2000));
  // The exact bytes also prove that no part of the refused long command went out.
  EXPECT_EQ(steeringUnit.GetReceivedBytes(), " P8 30\r");
}

TEST_F(HalvarProtocolTest, LogsKeepTheirNewestLines) {
  auto steering = Create<HalvarSimSteeringControlClass>();
  // The port is never opened, so each send leaves one line in the error log. Ten more than the
  // limit are sent, numbered from 0, so G 0 to G 9 fall out and G 10 becomes the oldest line.
  for (int i = 0; i < RS232C_LOG_MAX_LINES + 10; ++i) steering->SendCommand("G " + std::to_string(i) + "\r");
  std::vector<std::string> lines = steering->GetErrorLogLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(RS232C_LOG_MAX_LINES));
  EXPECT_NE(lines.front().find(",not opened,G 10"), std::string::npos);
  EXPECT_NE(lines.back().find(",not opened,G " + std::to_string(RS232C_LOG_MAX_LINES + 9)), std::string::npos);
  EXPECT_EQ(steering->errorLogs().GetCount(), RS232C_LOG_MAX_LINES);
}

TEST_F(HalvarProtocolTest, TheCommonCommandsHaveTheirExactBytes) {
  auto probe = Create<TProbeControl>();
  probe->Open();
  probe->SetTrq(45);
  probe->Command_Reset();
  probe->Command_Trq();
  probe->Command_Trq(10);
  // A torque above the one set goes out as the set one: 90 is sent as P8 45, while the 10 before
  // it passes unchanged.
  probe->Command_Trq(90);
  probe->Command_Error();
  EXPECT_EQ(probe->GetErrorCode(), "DE0");
  // With no answer the error code becomes empty; the "DE0" read before is not kept.
  steeringUnit.SetReplyMode(THalvarReplyMode::Silent);
  probe->Command_Error();
  EXPECT_EQ(probe->GetErrorCode(), "");
  // Six commands are one reset, three torques and two error queries, so GetErrorCode sends nothing
  // of its own.
  ASSERT_TRUE(steeringUnit.WaitForCommandCount(6, 2000));
  EXPECT_EQ(steeringUnit.GetReceivedBytes(), "*\rP8 45\rP8 10\rP8 45\rDE\rDE\r");
}

}  // namespace
