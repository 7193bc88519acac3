// The serial port over a pseudo-terminal whose far end is a simulated
// Halvar unit: opening and closing, the line settings the device gets,
// block transfers with their time-outs, and line events handed to the main
// thread.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "HalvarTestSupport.h"
#include "Vcl/Thread.h"
#include "comthd.h"
#include "rs232c.h"

namespace {

class Rs232cTest : public HalvarRigTest {
 protected:
  Owned<Trs232c> port = Create<Trs232c>();
  // The base class sets the rig up first. COM6 is the port name behind which the steering unit
  // answers in the tests below.
  void SetUp() override {
    HalvarRigTest::SetUp();
    port->portname = "COM6";
  }
  // Reads the settings back through the port's own handle, so the port must be open. If the call
  // fails, the structure stays all zero.
  termios Line() {
    termios line{};
    tcgetattr(port->getcommhandle(), &line);
    return line;
  }
  // Pumps the main-thread queue until the condition holds (at most 2 s).
  static bool PumpUntil(const std::function<bool()>& condition) {
    // A steady clock keeps the limit right if the system time is changed. The condition is tested
    // before the time, so one that already holds succeeds without any pumping.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      CheckSynchronize(5);
    }
    return true;
  }
};

TEST_F(Rs232cTest, OpensOnceAndClosesOnce) {
  // A closed port answers -1 for its lengths, which sets it apart from an open port with nothing
  // waiting, where the length is 0.
  EXPECT_EQ(port->rxdatalen(), -1);
  EXPECT_EQ(port->txdatalen(), -1);
  EXPECT_EQ(port->getcommhandle(), -1);
  EXPECT_FALSE(port->rsclose());
  ASSERT_TRUE(port->rsopen());
  int handle = port->getcommhandle();
  EXPECT_GE(handle, 0);
  // A second open is refused and must leave the first handle in use, not replace or close it.
  EXPECT_FALSE(port->rsopen());
  EXPECT_EQ(port->getcommhandle(), handle);
  EXPECT_EQ(port->rxdatalen(), 0);
  // No handler, no comm thread.
  EXPECT_FALSE(port->HasCommThread());
  EXPECT_TRUE(port->rsclose());
  EXPECT_FALSE(port->rsclose());
  EXPECT_EQ(port->rxdatalen(), -1);
  EXPECT_FALSE(port->set_rts(true));
  EXPECT_FALSE(port->getcts());
}

TEST_F(Rs232cTest, APortMissingFromTheMapOpensOnceItIsThere) {
  port->portname = "COM9";
  port->debug = true;
  // The message is expected because debug is set. The tests that leave debug alone see a failed
  // open answer false with no dialog.
  dialogs.ExpectMessage(RS_OPEN_ERROR, mrOk);
  EXPECT_FALSE(port->rsopen());
  EXPECT_FALSE(port->IsOpen());
  // The name is looked up at each open, so the same object succeeds once the entry exists, without
  // being made anew.
  Register("COM9", platformUnit);
  EXPECT_TRUE(port->rsopen());
}

TEST_F(Rs232cTest, TheDeviceIsNotShared) {
  ASSERT_TRUE(port->rsopen());
  Owned<Trs232c> second = Create<Trs232c>();
  second->portname = "COM6";
  EXPECT_FALSE(second->rsopen());
  // The first port has to let go of the device before the second object can have it. The failed
  // attempt leaves that object usable.
  port->rsclose();
  EXPECT_TRUE(second->rsopen());
}

TEST_F(Rs232cTest, TheLineGetsTheSettings) {
  port->bps = 38400;
  ASSERT_TRUE(port->rsopen());
  std::string stty = Stty(steeringUnit);
  // The spaces around each word make it match as a whole, so " cs8 " or " -echo " is not found
  // inside a longer word.
  for (const char* setting : {" speed 38400 baud;", " cs8 ", " -parenb ", " -cstopb ", " -crtscts ", " -ixon ",
                              " -ixoff ", " -icanon ", " -echo "})
    EXPECT_NE(stty.find(setting), std::string::npos) << setting << " not in" << stty;
  // Settings are taken at the open, so the port is closed before they are changed and opened again
  // to apply them.
  port->rsclose();
  port->bps = 9600;
  port->stopbit = "2";
  port->SetFlow({dfBinary, dfOutxCtsFlow, dfOutX, dfInX});
  ASSERT_TRUE(port->rsopen());
  termios line = Line();
  EXPECT_EQ(cfgetospeed(&line), B9600);
  // A pseudo-terminal keeps eight data bits whatever it is given.
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  // dfOutxCtsFlow gives CRTSCTS, dfOutX gives IXON and dfInX gives IXOFF.
  EXPECT_TRUE(line.c_cflag & CRTSCTS);
  EXPECT_TRUE(line.c_iflag & IXON);
  EXPECT_TRUE(line.c_iflag & IXOFF);
}

TEST_F(Rs232cTest, FlowSetAndFlagWordAreTheSameBits) {
  // The position of a member in the set is its bit number: bits 0, 8 and 14 are dfBinary, dfOutX
  // and dfAbortOnError. SetFlow() replaces the whole word, so none of these bits is left
  // afterwards.
  port->flowflag = 1 | (1 << 8) | (1 << 14);
  EXPECT_EQ(port->GetFlow(), (rsflowset{dfBinary, dfOutX, dfAbortOnError}));
  port->SetFlow({dfParity, dfRtsControl_b1});
  EXPECT_EQ(port->flowflag, (1 << 1) | (1 << 13));
}

TEST_F(Rs232cTest, BadSettingsFailTheOpenAndLeaveThePortClosed) {
  port->debug = true;
  // Not one of the standard line speeds, so the settings are refused.
  port->bps = 12345;
  dialogs.ExpectMessage(RS_SETTINGS_ERROR, mrOk);
  EXPECT_FALSE(port->rsopen());
  // Each fault is put right before the next is tried, so the message that follows can only come
  // from the new one.
  port->bps = 38400;
  port->rxbuffsize = 0;
  dialogs.ExpectMessage(RS_BUFFER_SIZE_ERROR, mrOk);
  EXPECT_FALSE(port->rsopen());
  port->rxbuffsize = 1024;
  EXPECT_TRUE(port->rsopen());
}

struct TParityCase {
  const char* text;
  tcflag_t bits;  // PARODD and CMSPAR as the line has them
};

TEST_F(Rs232cTest, ParityTextsAreComparedExactly) {
  // A pseudo-terminal drops the parity-enable bit whatever it is given,
  // so even and none read alike here; the line starts on CMSPAR alone, so
  // a text that matches nothing shows as CMSPAR.
  const TParityCase cases[] = {
      {"ODD", PARODD},   {"odd", PARODD},    {"Odd", CMSPAR},          {"奇数", PARODD},
      {"ｏｄｄ", PARODD}, {"EVEN", 0},         {"Even", CMSPAR},         {"mark", PARODD | CMSPAR},
      {"ＭＡＲＫ", PARODD | CMSPAR}, {"space", CMSPAR}, {"無し", 0},    {"none", CMSPAR},
  };
  // The line's settings last from one open to the next, so each row first puts the line back to
  // the known start. Otherwise a text that matches nothing would show the bits of the row before.
  for (const TParityCase& c : cases) {
    termios reset{};
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int handle = open(steeringUnit.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(handle, 0);
    tcgetattr(handle, &reset);
    reset.c_cflag = (reset.c_cflag & ~PARODD) | CMSPAR;
    tcsetattr(handle, TCSANOW, &reset);
    close(handle);
    port->paritymode = c.text;
    ASSERT_TRUE(port->rsopen()) << c.text;
    EXPECT_EQ(Line().c_cflag & (PARODD | CMSPAR), c.bits) << c.text;
    EXPECT_TRUE(port->rsclose());
  }
}

TEST_F(Rs232cTest, AShortReadAnswersFalseAndKeepsWhatCame) {
  port->rxtimeout = 50;
  ASSERT_TRUE(port->rsopen());
  steeringUnit.SendRaw("AB");
  // Makes sure that both bytes are there, so the read below falls short for want of the other two
  // and not because of timing.
  ASSERT_TRUE(WaitForInput(port->getcommhandle()));
  char data[4] = {};
  // Four bytes are asked for and two are there. The read gives up after its time-out and leaves
  // the two in the input, so a later read can still get all four.
  EXPECT_FALSE(port->rsread(data, 4));
  EXPECT_EQ(port->rxdatalen(), 2);
  steeringUnit.SendRaw("CD");
  port->rxtimeout = 2000;  // settings wait for the next open
  // The open port still works with the 50 ms time-out, so the first read may give up before "CD"
  // has arrived. Nothing is lost by that, and the second try gets all four bytes.
  EXPECT_TRUE(port->rsread(data, 4) || port->rsread(data, 4));
  EXPECT_EQ(std::string(data, 4), "ABCD");
  EXPECT_EQ(port->rxdatalen(), 0);
  uint8_t ch = 0;
  EXPECT_FALSE(port->rsreadchar(ch));
}

TEST_F(Rs232cTest, WritesReachTheUnitAndPurgeDropsInput) {
  ASSERT_TRUE(port->rsopen());
  // The carriage return ends a command and is part of the length given. The five writes make three
  // commands, the last one put together from single characters.
  EXPECT_TRUE(port->rswrite("DE\r", 3));
  EXPECT_TRUE(port->rswritestr("*\r", 2));
  EXPECT_TRUE(port->rswritechar('D'));
  EXPECT_TRUE(port->rswritechar('G'));
  EXPECT_TRUE(port->rswritechar('\r'));
  ASSERT_TRUE(steeringUnit.WaitForCommandCount(3, 2000));
  EXPECT_EQ(steeringUnit.GetCommandTexts(), (std::vector<std::string>{"DE", "*", "DG"}));
  // The unit's replies are waiting now, which gives the purge something to drop.
  ASSERT_TRUE(WaitForInput(port->getcommhandle()));
  EXPECT_GT(port->rxdatalen(), 0);
  port->BufferClear();
  EXPECT_EQ(port->rxdatalen(), 0);
}

TEST_F(Rs232cTest, LineEventsRunOnTheMainThreadInOrder) {
  std::vector<std::string> seen;
  bool opened = false, closed = false;
  // The handlers are set before the open, because that is when it is settled whether a comm thread
  // is needed.
  port->OnOpen = [&](TObject*) { opened = true; };
  port->OnClose = [&](TObject*) { closed = true; };
  port->OnRXCHAR = [&](TObject* sender) {
    EXPECT_TRUE(IsMainThread());
    EXPECT_EQ(sender, port.get());
    seen.push_back("rxchar");
  };
  port->OnPACKET = [&](TObject*) { seen.push_back("packet"); };
  port->OnTXEMPTY = [&](TObject*) { seen.push_back("txempty"); };
  // As long as the text sent below, so "abc" completes one packet.
  port->packetsize = 3;
  ASSERT_TRUE(port->rsopen());
  // No pumping lies between the open and this check, so OnOpen has run within rsopen() itself.
  EXPECT_TRUE(opened);
  EXPECT_TRUE(port->HasCommThread());
  steeringUnit.SendRaw("abc");
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty() && seen.back() == "rxchar"; }));
  // The packet comes before the character event of the same bytes.
  EXPECT_EQ(seen.front(), "packet");
  char data[3];
  EXPECT_TRUE(port->rsread(data, 3));
  EXPECT_EQ(std::string(data, 3), "abc");
  // Forgets the events of the input, so what is found next belongs to the write.
  seen.clear();
  EXPECT_TRUE(port->rswrite("DE\r", 3));
  ASSERT_TRUE(PumpUntil([&] {
    // Searched for anywhere in the list, since the unit's reply to the command may add character
    // events around it.
    return std::find(seen.begin(), seen.end(), "txempty") != seen.end();
  }));
  EXPECT_TRUE(port->rsclose());
  EXPECT_TRUE(closed);
  // Nothing queued by the thread runs after the close.
  seen.clear();
  // Pumps once more after the close, to give any event still queued the chance to show itself.
  CheckSynchronize();
  EXPECT_TRUE(seen.empty());
}

}  // namespace
