// The UDP text remote control: its commands as text, worked by a peer on
// loopback, the switch and the six status lines of a driving frame.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "HelmdeckMain.h"
#include "HelmdeckRemoteControl.h"
#include "Indy/IdUDPServer.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Thread.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/Environment.h"

namespace {

// The length goes along with the bytes, so a text holding a zero byte reaches the parser whole
// instead of ending there.
TRemoteCommand Parse(const std::string& text) {
  return ParseRemoteCommand(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

using K = TRemoteCommandKind;
// One text and the command expected from it. A field the command does not fill is expected as 0 or
// false, so a number landing in the wrong field fails the row as well.
struct TParseCase {
  std::string text;
  K kind;
  float value, torque;
  bool flag;
};

TEST(RemoteControlCommands, TextGivesTheCommandItsNumbersAndFlag) {
  // The angle command needs its comma: "90" alone is no command, while "90,x" is one with torque
  // 0. In "-4,5,6" all that follows the first comma is the torque text, and "5,6" is no number, so
  // it gives 0. The same goes for "0,75", "nan" and "1e300", which is beyond a float's range. The
  // 29-byte text has a zero byte after "0.5", and the "9" behind it must not count. Names match
  // from the first byte and with their case, but a stop command may have text after it.
  const TParseCase cases[] = {
      {"SetHardwareSteeringWheelAngle=12.5,3", K::SetHardwareSteeringWheelAngle, 12.5f, 3, false},
      {"SetHardwareSteeringWheelAngle=90", K::None, 0, 0, false},
      {"SetHardwareSteeringWheelAngle=90,x", K::SetHardwareSteeringWheelAngle, 90, 0, false},
      {"SetHardwareSteeringWheelAngle=-4,5,6", K::SetHardwareSteeringWheelAngle, -4, 0, false},
      {"SetDirectTorqueControl=1", K::SetDirectTorqueControl, 0, 0, true},
      {"SetDirectTorqueControl=TRUE", K::SetDirectTorqueControl, 0, 0, true},
      {"SetDirectTorqueControl=-2", K::SetDirectTorqueControl, 0, 0, true},
      {"SetDirectTorqueControl=yes", K::SetDirectTorqueControl, 0, 0, false},
      {"SetDirectTorqueControl=False", K::SetDirectTorqueControl, 0, 0, false},
      {"OverrideAppliedBrake=0.75", K::OverrideAppliedBrake, 0.75f, 0, false},
      {"OverrideAppliedBrake=0,75", K::OverrideAppliedBrake, 0, 0, false},
      {"OverrideAppliedThrottle=nan", K::OverrideAppliedThrottle, 0, 0, false},
      {"OverrideAppliedSteering=1e300", K::OverrideAppliedSteering, 0, 0, false},
      {std::string("OverrideAppliedSteering=0.5\0" "9", 29), K::OverrideAppliedSteering, 0.5f, 0, false},
      {" OverrideAppliedBrake=0.75", K::None, 0, 0, false},
      {"overrideappliedbrake=0.75", K::None, 0, 0, false},
      {"StopAppliedBrakeOverride and more", K::StopAppliedBrakeOverride, 0, 0, false},
      {"StopAppliedThrottleOverride", K::StopAppliedThrottleOverride, 0, 0, false},
      {"StopAppliedSteeringOverride", K::StopAppliedSteeringOverride, 0, 0, false},
      {"", K::None, 0, 0, false},
  };
  // The decimal separator is "." whatever locale the process runs in.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // Exact comparison of floats works here because the expected values are the floats nearest to
  // the same decimals.
  for (const TParseCase& c : cases) {
    const TRemoteCommand got = Parse(c.text);
    EXPECT_EQ(got.kind, c.kind) << c.text;
    EXPECT_EQ(got.value, c.value) << c.text;
    EXPECT_EQ(got.torque, c.torque) << c.text;
    EXPECT_EQ(got.flag, c.flag) << c.text;
  }
  // 0.1f widened to double is 0.10000000149011612, which at fifteen significant digits gives this
  // text. The check runs before the locale is put back, so the writing of numbers is tested under
  // the German comma too where that locale exists.
  EXPECT_EQ(RemoteNumberText(static_cast<double>(0.1f)), "0.100000001490116");
  // The locale belongs to the whole process, so leaving it set would change number handling in the
  // tests that run after this one.
  if (german) std::setlocale(LC_ALL, "C");
}

// A helmdeck that notes the wheel commands it gets.
class TWheelNoted : public TZqHelmdeck {
 public:
  // Both overrides write to one list and do not call the base class, so the list shows the order
  // across the two kinds of command.
  void SetDirectTorqueControl(bool on) override { calls.push_back(on ? "torque on" : "torque off"); }
  // The numbers are noted as text, so an angle of 90 with torque 0 reads "angle 90 torque 0" and a
  // whole sequence can be compared in one go.
  void SetHardwareSteeringWheelAngle(float angle, float torque) override {
    calls.push_back("angle " + RemoteNumberText(angle) + " torque " + RemoteNumberText(torque));
  }
  std::vector<std::string> calls;
};

class TMessagesNoted : public IZqDialogResponder {
 public:
  // Answers each dialog with OK at once, so code that shows an error goes on without a user, and
  // keeps the text for the test to look at.
  void Answer(TZqDialog& dialog) override {
    texts.push_back(dialog.Text);
    dialog.Result = mrOk;
  }
  std::vector<std::string> texts;
};

// Datagrams that reach a loopback listener of the test's own.
struct TReceiver {
  // The binding gets an address but no port, so the system picks a free one when the server goes
  // active, and Port() has to be asked after that.
  TReceiver() {
    TIdSocketHandle* binding = server->GetBindings().Add();
    binding->SetIP("127.0.0.1");
    // With this set the read handler runs on the listener's own thread and needs no pumping of the
    // main thread. That is why the lines are kept under a lock.
    server->SetThreadedEvent(true);
    server->OnUDPRead = [this](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle*) {
      std::lock_guard lock(mutex);
      lines.emplace_back(data.begin(), data.end());
    };
    // Activation comes last, since the binding and the handler must be in place before the first
    // datagram can arrive.
    server->SetActive(true);
  }
  TIdPort Port() const { return server->GetBindings().GetItem(0)->GetPort(); }
  size_t Count() {
    std::lock_guard lock(mutex);
    return lines.size();
  }
  Owned<TIdUDPServer> server = Create<TIdUDPServer>();
  // Guards the lines, which the listener thread appends to while the test thread counts or reads
  // them. A test that reads them directly has to take it too.
  std::mutex mutex;
  std::vector<std::string> lines;
};

class RemoteControl : public ::testing::Test {
 protected:
  // Writes the settings before a helmdeck exists, because the link is expected to be on as soon as
  // Make() returns. Listening port 0 leaves the choice of port to the system, so Send() asks the
  // link for the real one. The status lines are directed to the receiver's port.
  void SetUp() override {
    host.SetSettingsFolder((folder.Path() / "settings").string());
    ZqSetServices({});
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "RemoteControlListeningPort", 0);
    globalEnvironment->WriteStringTo("Helmdeck", "", "RemoteControlHostIP", "127.0.0.1");
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "RemoteHostPort", receiver.Port());
    globalEnvironment->WriteBoolTo("Helmdeck", "", "StartRemoteControl", true);
  }
  // The helmdeck goes first, while the plug-in and the services are still there for its
  // destructor.
  void TearDown() override {
    helmdeck.reset();
    Helmdeck::UnloadPlugin();
    ZqSetServices({});
  }
  // Settings a test wants to differ from SetUp() have to be written before this call.
  TWheelNoted& Make() {
    helmdeck = Create<TWheelNoted>();
    return *helmdeck;
  }
  THelmdeckRemoteControl& Link() { return *ZqMust(helmdeck->GetRemoteControl()); }
  // The commands sent by a Python peer from the address; true once the
  // listener has had them all on the main thread.
  bool Send(const char* from, const std::vector<std::string>& commands) {
    // Without python3 the answer is false, which the tests turn into a skip rather than a failure.
    if (std::system("command -v python3 >/dev/null") != 0) return false;
    std::string line = "python3 -c \"import socket,sys; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); "
                       "s.bind((sys.argv[1],0)); [s.sendto(c.encode('ascii'),('127.0.0.1',int(sys.argv[2]))) "
                       "for c in sys.argv[3:]]\" ";
    // The script takes the address to bind to, then the port, then one argument for each datagram.
    // The single quotes keep a leading space or a comma within its argument, so a command must not
    // contain a single quote itself.
    line += std::string(from) + " " + std::to_string(Link().GetRemoteControlListeningPort());
    for (const std::string& c : commands) line += " '" + c + "'";
    // The read count runs on over several calls, so the wait aims at a difference. A second batch
    // of nine starts from 9 and waits for 18. Dropped commands count as read too.
    const int before = Link().GetReadCount();
    if (std::system(line.c_str()) != 0) return false;
    const int want = before + static_cast<int>(commands.size());
    // The reads are handled on the main thread, which is the one waiting here, so the wait itself
    // has to pump the queue or the count would not move.
    return WaitUntil([&] {
      CheckSynchronize(1);
      return Link().GetReadCount() >= want;
    }, 5000);
  }

  TZqTempFolder folder;
  std::ostringstream log;
  TTerravoxHost host{log};
  TReceiver receiver;
  Owned<TWheelNoted> helmdeck;
};

TEST_F(RemoteControl, APythonPeerWorksTheCommandsFromTheRemoteHostOnly) {
  TWheelNoted& h = Make();
  ASSERT_TRUE(Link().GetActivateRemoteControl());
  const std::vector<std::string> commands = {
      "OverrideAppliedBrake=0.75",          "StopAppliedBrakeOverride",
      "SetHardwareSteeringWheelAngle=90",   "SetHardwareSteeringWheelAngle=90,x",
      "SetDirectTorqueControl=1",           "SetDirectTorqueControl=TRUE",
      "SetDirectTorqueControl=yes",         " OverrideAppliedThrottle=0.5",
      "OverrideAppliedSteering=-0.25"};
  if (!Send("127.0.0.1", commands)) GTEST_SKIP() << "no python3 to send from";
  // Stopping an override clears its flag but keeps its value, hence false together with 0.75.
  EXPECT_EQ(h.GetBrakeOverride(), std::make_pair(false, 0.75f));
  // The throttle command was sent with a leading space, so it is no command and the override stays
  // untouched.
  EXPECT_EQ(h.GetThrottleOverride(), std::make_pair(false, 0.0f));
  EXPECT_EQ(h.GetSteeringOverride(), std::make_pair(true, -0.25f));
  // Five wheel texts give four calls: "=90" lacks the comma and is ignored, and "yes" counts as
  // off.
  EXPECT_EQ(h.calls, (std::vector<std::string>{"angle 90 torque 0", "torque on", "torque on", "torque off"}));

  // The same from another loopback address: dropped, and said so.
  h.calls.clear();
  // Ended beforehand, so a steering command wrongly accepted from the other address would show as
  // the flag coming back.
  h.StopAppliedSteeringOverride();
  ASSERT_TRUE(Send("127.0.0.3", commands));
  EXPECT_EQ(Link().GetForeignCount(), static_cast<int>(commands.size()));
  EXPECT_TRUE(h.calls.empty());
  EXPECT_EQ(h.GetBrakeOverride(), std::make_pair(false, 0.75f));
  EXPECT_FALSE(h.GetSteeringOverride().first);
  EXPECT_NE(log.str().find("remote command from 127.0.0.3 dropped"), std::string::npos);
}

TEST_F(RemoteControl, ChangingTheHostPortSwitchesOffAndEndsOnlyTheRemoteOverrides) {
  TWheelNoted& h = Make();
  std::vector<bool> switched;
  Link().OnActivateRemoteControl = [&](bool on) { switched.push_back(on); };
  if (!Send("127.0.0.1", {"OverrideAppliedSteering=0.5", "OverrideAppliedBrake=0.5"})) GTEST_SKIP() << "no python3";
  // Set directly on the helmdeck and not through the link, so it must outlive the switch-off.
  h.OverrideAppliedThrottle(0.4f);
  h.OverrideAppliedBrake(0.3f);  // taken over in-process: no longer the remote's
  // Any port other than the present one will do, since it is the change that switches the link
  // off.
  Link().SetRemoteControlHostPort(static_cast<TIdPort>(receiver.Port() + 1));
  EXPECT_FALSE(Link().GetActivateRemoteControl());
  EXPECT_EQ(switched, std::vector<bool>{false});
  EXPECT_EQ(h.GetSteeringOverride(), std::make_pair(false, 0.5f));
  EXPECT_EQ(h.GetThrottleOverride(), std::make_pair(true, 0.4f));
  EXPECT_EQ(h.GetBrakeOverride(), std::make_pair(true, 0.3f));
}

TEST_F(RemoteControl, ATakenPortShowsTheErrorAndLeavesTheLinkOff) {
  TWheelNoted& h = Make();
  // Gives the link an override of its own, to see that it is ended although the new start fails.
  if (!Send("127.0.0.1", {"OverrideAppliedThrottle=0.5"})) GTEST_SKIP() << "no python3";
  TMessagesNoted noted;
  TDialogResponderScope scope(&noted);
  std::vector<bool> switched;
  Link().OnActivateRemoteControl = [&](bool on) { switched.push_back(on); };
  const TIdPort listening = Link().GetRemoteControlListeningPort();
  // The receiver already holds this port on the loopback address, so binding to it has to fail.
  Link().SetRemoteControlListeningPort(receiver.Port());
  Link().SetActivateRemoteControl(true);
  EXPECT_FALSE(Link().GetActivateRemoteControl());
  // The port change and the failed start together report "off" twice, and "on" is not reported in
  // between.
  EXPECT_EQ(switched, (std::vector<bool>{false, false}));
  ASSERT_EQ(noted.texts.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this is a "begins with"
  // test. What follows the heading is left open.
  EXPECT_EQ(noted.texts[0].rfind("Error encountered during the connection :\n\r", 0), 0u) << noted.texts[0];
  EXPECT_FALSE(h.GetThrottleOverride().first);
  EXPECT_NE(listening, 0);
}

// On the platform cabin simulated on 127.0.0.2, a frame of a drive.
TEST_F(RemoteControl, EachDrivingFrameSendsTheSixLinesInOrder) {
  // The cabin gets a loopback address of its own, and its port is asked for below. All of its
  // settings are written before Make().
  TNerevoCabinSim cabin{"127.0.0.2"};
  globalEnvironment->WriteStringTo("Helmdeck", "", "SERVERIP", "127.0.0.2");
  globalEnvironment->WriteStringTo("Helmdeck", "", "LISTEN_IP", "127.0.0.1");
  globalEnvironment->WriteIntegerTo("Helmdeck", "", "COMMUNICATION_PORT", cabin.GetPort());
  globalEnvironment->WriteIntegerTo("Helmdeck", "", "currentPluginDSType", Nerevo_MotionPlatform);
  TWheelNoted& h = Make();
  h.Initialise();
  ASSERT_TRUE(h.IsNerevoKind());
  host.NewProject("Drive");
  host.Scene().SetDrivenCar(ZqMust(host.Scene().AddCar("Ego", 20, 0, 1)));
  IZqMainDriver& driver = *ZqMust(host.GetMainForm()->GetMainDriver());
  driver.SetBrake(0.1);
  h.ManageDriver(&driver);
  // The lines arrive on the receiver's thread some time after the frame, so they are waited for
  // before the pause is tried.
  ASSERT_TRUE(WaitUntil([&] { return receiver.Count() >= 6; }));
  h.SetInPause(true);
  h.ManageDriver(&driver);  // paused: no frame, no lines
  helmdeck.reset();
  // These globals outlive the helmdeck, so the simulated cabin's address and port are replaced
  // before another test makes one.
  LISTEN_IP = "0.0.0.0";
  SERVERIP = "127.0.0.1";
  COMMUNICATION_PORT = 1234;
  std::lock_guard lock(receiver.mutex);
  // Exactly six, so the paused frame added none.
  ASSERT_EQ(receiver.lines.size(), 6u);
  const char* names[] = {"WheelAngleHardwareValue=", "AppliedSteeringValue=", "ThrottleHardwareValue=",
                         "AppliedThrottleValue=",    "BrakeHardwareValue=",   "AppliedBrakeValue="};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(receiver.lines[i].rfind(names[i], 0), 0u) << receiver.lines[i];
  // The value goes out as a float, so the expected text needs the same narrowing: a brake of 0.1
  // reads 0.100000001490116, not 0.1.
  EXPECT_EQ(receiver.lines[5], "AppliedBrakeValue=" + RemoteNumberText(static_cast<float>(driver.GetBrake())));
}

}  // namespace
