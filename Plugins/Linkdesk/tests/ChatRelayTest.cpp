#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "ChatPeerProcess.h"
#include "Indy/IdTCPServer.h"
#include "LinkdeskTestSupport.h"
#include "Vcl/HostClock.h"
#include "WinMM/MMSystem.h"

namespace {

const std::string BRAVO_GUID = "{00000000-0000-4000-8000-00000000B2A0}";

class ChatRelayTest : public TLinkdeskTestBase {
 protected:
  void SetUp() override {
    if (!PythonAvailable()) GTEST_SKIP() << "python3 is missing: the loopback peers cannot run";
    base = HostAs("Base", true);
    ASSERT_TRUE(base->Hosting());
    port = base->Host()->Port();
  }

  // A raw peer that joins as `name` and has its member list.
  std::unique_ptr<TChatPeerProcess> Join(const std::string& name) {
    auto peer = std::make_unique<TChatPeerProcess>(port);
    peer->Send("<Connect>,{00000000-0000-4000-8000-000000000001}," + name);
    EXPECT_TRUE(peer->WaitUntil([](const std::vector<std::string>& lines) {
      return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("got: <InUser>", 0) == 0; });
    })) << name;
    return peer;
  }

  size_t Members() { return base->Host()->MemberListSrv().size(); }

  Owned<TFormChat> base;
  unsigned port = 0;
};

}  // namespace

TEST_F(ChatRelayTest, ThreeStationsChatAndTheHostStops) {
  Owned<TFormChat> alpha = ConnectAs("Alpha", port, true);
  ASSERT_TRUE(alpha->ClientConnected());
  ASSERT_TRUE(PumpUntil([&] { return alpha->Client()->MemberList().size() == 2; }));
  EXPECT_EQ(alpha->Client()->MemberList(), (std::vector<std::string>{"*Base", "Alpha"}));

  WinMMClearRecordedBeeps();
  TChatPeerProcess bravo(port);
  bravo.Send("<Connect>," + BRAVO_GUID + ",Bravo");
  ASSERT_TRUE(bravo.WaitForLine("got: <InUser>,*Base,Alpha,Bravo"));
  ASSERT_TRUE(PumpUntil([&] { return alpha->Client()->MemberList().size() == 3; }));
  EXPECT_EQ(alpha->MemoMember->GetLines().ToVector(), (std::vector<std::string>{"1:*Base", "2:Alpha", "3:Bravo"}));
  EXPECT_EQ(base->StatusBar->GetPanel(0).Text, "Member:3");

  // Alpha's log-on sound: three beeps 100 ms apart on the host clock.
  double start = VclClockSeconds();
  VclAdvanceClock(0.5);
  std::vector<double> beeps = WinMMRecordedBeeps();
  ASSERT_EQ(beeps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(beeps[i] - start, 0.1 * static_cast<double>(i + 1), 1e-9);

  // A text with commas, blanks and quotes reaches every display and log as it is.
  const std::string text = "a, \"b\"  c,,d ";
  alpha->EdtMessage->SetText(text);
  alpha->BtnSend->Click();
  ASSERT_TRUE(bravo.WaitForLine("got: <Message>,Alpha," + text));
  ASSERT_TRUE(PumpUntil([&] { return Shows(*alpha, "Alpha:" + text); }));
  EXPECT_TRUE(Shows(*base, "Alpha:" + text));
  for (TFormChat* chat : {base.get(), alpha.get()}) {
    const std::vector<std::string>& log = chat->ChatLog().Lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return EndsWith(l, ",Alpha:" + text); }));
  }

  // The host's own text, and the keep-alive: once a second to the others,
  // in nobody's client log.
  base->EdtMessage->SetText("hello, \"world\"");
  base->BtnSend->Click();
  ASSERT_TRUE(bravo.WaitForLine("got: <Message>,Base,hello, \"world\""));
  bravo.Send("<None>");
  VclAdvanceClock(1.0);
  ASSERT_TRUE(bravo.WaitForLine("got: <None>"));
  ASSERT_TRUE(PumpUntil([&] { return Shows(*alpha, "Base:hello, \"world\""); }));
  bravo.Send("<Message>,Bravo,marker");
  ASSERT_TRUE(PumpUntil([&] { return Shows(*alpha, "Bravo:marker"); }));
  EXPECT_FALSE(Contains(alpha->ClientLog().Lines(), "<None>"));
  for (const std::string& line : alpha->ClientLog().Lines()) EXPECT_EQ(line.find(",<None>"), std::string::npos);
  EXPECT_EQ(CountOf(bravo.Received(), "<None>"), 1);
  // No echo of Bravo's own connect.
  for (const std::string& line : bravo.Received()) EXPECT_NE(line.rfind("<Connect>", 0), 0u) << line;

  // Stopping the host with both connected asks first, then says so to each.
  responder.ExpectMessage("Clients are still connecting...", mrOk);
  base->BtnConnect->Click();
  ASSERT_TRUE(bravo.WaitUntil([](const std::vector<std::string>& l) { return std::count(l.begin(), l.end(), "closed") == 1; }));
  EXPECT_EQ(CountOf(bravo.Received(), "<DisConnectFrmSvr>,"), 1);
  ASSERT_TRUE(PumpUntil([&] { return !alpha->ClientConnected() && alpha->BtnConnect->GetCaption() == "Connect"; }));
  const std::vector<std::string> shown = alpha->MemoChat->GetLines().ToVector();
  EXPECT_TRUE(EndsWith(shown.back(), " Disconnection from Host")) << shown.back();
  int stops = 0;
  for (const std::string& line : alpha->ClientLog().Lines()) stops += EndsWith(line, ",<DisConnectFrmSvr>,");
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(base->Hosting());
  EXPECT_TRUE(base->Host()->MemberListSrv().empty());
}

TEST_F(ChatRelayTest, ForgedLinesReachNoOtherStation) {
  Owned<TFormChat> alpha = ConnectAs("Alpha", port);
  ASSERT_TRUE(PumpUntil([&] { return alpha->Client()->MemberList().size() == 2; }));
  auto mallory = Join("Mallory");
  ASSERT_TRUE(PumpUntil([&] { return alpha->Client()->MemberList().size() == 3; }));
  for (const char* forged : {"<Disconnect>,Alpha", "<DisConnectFrmSvr>,", "<InUser>,*Base,Mallory",
                             "<Connect>,{00000000-0000-4000-8000-000000000009},Charlie", "<Message>,Alpha,I am Alpha",
                             "<Message>,*Base,I am the host"})
    mallory->Send(forged);
  mallory->Send("<Message>,Mallory,end");
  ASSERT_TRUE(PumpUntil([&] { return Shows(*alpha, "Mallory:end"); }));
  EXPECT_TRUE(Shows(*alpha, "Mallory:I am Alpha"));
  EXPECT_TRUE(Shows(*alpha, "Mallory:I am the host"));
  EXPECT_TRUE(Shows(*base, "Mallory:I am Alpha"));
  EXPECT_FALSE(Shows(*alpha, "Alpha:I am Alpha"));
  EXPECT_EQ(alpha->Client()->MemberList(), (std::vector<std::string>{"*Base", "Alpha", "Mallory"}));
  EXPECT_TRUE(alpha->ClientConnected());
  EXPECT_EQ(Members(), 3u);
  // Its own forged lines do not come back to it either.
  ASSERT_TRUE(mallory->WaitForLine("got: <Message>,Mallory,end"));
  for (const std::string& line : mallory->Received())
    EXPECT_TRUE(line.rfind("<InUser>", 0) == 0 || line.rfind("<Message>,Mallory,", 0) == 0) << line;
}

TEST_F(ChatRelayTest, NamesThatSpeakForOthersAreRefused) {
  auto bravo = Join("Bravo");
  for (const char* name : {"Bravo", "*Base", "Base", "*Mallory", "\"Al pha\"", "\"a,b\"", "\"\""}) {
    TChatPeerProcess peer(port);
    peer.Send(std::string("<Connect>,{00000000-0000-4000-8000-000000000002},") + name);
    EXPECT_TRUE(peer.WaitForLine("closed")) << name;
    EXPECT_TRUE(peer.Received().empty()) << name;
  }
  EXPECT_EQ(Members(), 2u);
  bravo->Send("<Message>,Bravo,still here");
  ASSERT_TRUE(bravo->WaitForLine("got: <Message>,Bravo,still here"));
  for (const std::string& line : bravo->Received()) EXPECT_NE(line.rfind("<Connect>", 0), 0u) << line;
}

TEST_F(ChatRelayTest, TheHostsLineRightAfterAJoinReachesTheNewcomer) {
  // No wait for the welcome: the host speaks as soon as its list has the
  // newcomer, before the newcomer's connection thread has run again.
  TChatPeerProcess bravo(port);
  bravo.Send("<Connect>," + BRAVO_GUID + ",Bravo");
  ASSERT_TRUE(PumpUntil([&] { return Members() == 2; }));
  base->EdtMessage->SetText("welcome");
  base->BtnSend->Click();
  EXPECT_TRUE(bravo.WaitForLine("got: <Message>,Base,welcome"));
}

TEST_F(ChatRelayTest, OnlyAMemberThatJoinedIsAnnouncedLeaving) {
  auto bravo = Join("Bravo");
  {
    TChatPeerProcess silent(port);
    silent.Send("<Message>,Silent,not a member yet");
    silent.Close();
  }
  ASSERT_TRUE(PumpUntil([&] { return base->Host()->OpenConnectionCount() == 1; }));
  {
    auto delta = Join("Delta");
    ASSERT_TRUE(bravo->WaitForLine("got: <Connect>,{00000000-0000-4000-8000-000000000001},Delta"));
    delta->Close();
  }
  ASSERT_TRUE(bravo->WaitForLine("got: <Disconnect>,Delta"));
  std::vector<std::string> got = bravo->Received();
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("<Disconnect>", 0) == 0; }), 1);
  EXPECT_FALSE(Shows(*base, "Silent:not a member yet"));
}

TEST_F(ChatRelayTest, AnOverlongLineEndsOnlyItsConnection) {
  auto bravo = Join("Bravo");
  auto mallory = Join("Mallory");
  ASSERT_TRUE(bravo->WaitForLine("got: <Connect>,{00000000-0000-4000-8000-000000000001},Mallory"));
  mallory->Send("<Message>,Mallory," + std::string(CHAT_MAX_LINE_LENGTH + 10, 'x'));
  EXPECT_TRUE(mallory->WaitForLine("closed"));
  ASSERT_TRUE(bravo->WaitForLine("got: <Disconnect>,Mallory"));
  bravo->Send("<Message>,Bravo,after");
  EXPECT_TRUE(bravo->WaitForLine("got: <Message>,Bravo,after"));
  EXPECT_EQ(Members(), 2u);
}

TEST_F(ChatRelayTest, ANicknameWithABlankOrCommaIsRefusedBeforeAnythingIsSent) {
  TIdTCPServer listener;
  std::atomic<int> accepted{0};
  listener.OnConnect = [&](TIdContext*) { ++accepted; };
  TIdSocketHandle* binding = listener.GetBindings().Add();
  binding->SetIP("127.0.0.1");
  listener.SetActive(true);
  for (const char* name : {"Al pha", "Al,pha"}) {
    Owned<TFormChat> chat = ShowChat(std::to_string(binding->GetPort()));
    chat->EdtName->SetText(name);
    chat->EdtIPaddress->SetText("127.0.0.1");
    responder.ExpectMessage("One byte spaces and commas cannot be included in your nickname.", mrOk);
    chat->BtnConnect->Click();
    EXPECT_EQ(chat->BtnConnect->GetCaption(), "Connect");
    EXPECT_FALSE(chat->ClientConnected());
    responder.ExpectMessage("Please enter a nickname.", mrOk);
    chat->EdtName->SetText("");
    chat->BtnConnect->Click();
  }
  EXPECT_EQ(responder.GetPendingCount(), 0);
  EXPECT_EQ(accepted, 0);
}

// The sanitizers slow the relay of 3,000 long lines by seconds, more on a
// busy machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlackMs = 15000;
#else
constexpr int kSanitizerSlackMs = 0;
#endif

// A member that joins and then reads nothing, through a small receive
// buffer: once the host's writes to it have been held up for the write
// timeout, or its queue would pass the limit, it is cut off as a lost
// connection. Meanwhile the other members get every line, and the host's
// Send never waits for it.
TEST_F(ChatRelayTest, AMemberThatStopsReadingIsCutOffWhileTheOthersGetEveryLine) {
  struct Case {
    const char* what;
    TChatSendLimits limits;
  };
  const int lines = 1000;
  // Lines long enough that what goes to the stuck member passes what the
  // system buffers on loopback (some MB) and then the queue limit of 1 MiB.
  const std::string pad(1000, '.');
  for (const Case& c : {Case{"time-out", {size_t{64} << 20, 2000}}, Case{"queue limit", {size_t{1} << 20, 60000}}}) {
    SCOPED_TRACE(c.what);
    base->Host()->SetSendLimits(c.limits);
    auto alpha = Join("Alpha");
    auto bravo = Join("Bravo");
    TChatPeerProcess stuck(port, false);
    stuck.Send("<Connect>,{00000000-0000-4000-8000-000000000003},Stuck");
    ASSERT_TRUE(PumpUntil([&] { return Members() == 4; }));

    const std::string fromAlpha = "<Message>,Alpha," + pad + "a", fromBravo = "<Message>,Bravo," + pad + "b",
                      fromBase = "<Message>,Base," + pad + "h";
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::duration longestSend{}, longestPump{};
    alpha->SendMany(lines, fromAlpha);
    bravo->SendMany(lines, fromBravo);
    for (int i = 0; i < lines; ++i) {
      base->EdtMessage->SetText(fromBase.substr(std::string("<Message>,Base,").size()) + std::to_string(i));
      const Clock::time_point before = Clock::now();
      base->BtnSend->Click();
      longestSend = std::max(longestSend, Clock::now() - before);
    }
    // Every line by the other reader and by the host, in order.
    auto gotAll = [&](TChatPeerProcess& peer, const std::string& other) {
      int fromOther = 0, fromHost = 0;
      for (const std::string& line : peer.Received()) {
        if (line == other + std::to_string(fromOther))
          ++fromOther;
        else if (line == fromBase + std::to_string(fromHost))
          ++fromHost;
      }
      return fromOther == lines && fromHost == lines;
    };
    bool cutOff = false;
    const Clock::time_point deadline =
        start + std::chrono::milliseconds(c.limits.WriteTimeoutMs + 1000 + kSanitizerSlackMs);
    while (Clock::now() < deadline + std::chrono::seconds(10)) {
      const Clock::time_point before = Clock::now();
      CheckSynchronize(20);
      longestPump = std::max(longestPump, Clock::now() - before);
      if (Members() == 3 && gotAll(*alpha, fromBravo) && gotAll(*bravo, fromAlpha) && Members() == 3) {
        cutOff = true;
        break;
      }
    }
    const Clock::time_point done = Clock::now();
    EXPECT_TRUE(cutOff);
    EXPECT_LE(done - start, deadline - start);
    using std::chrono::milliseconds;
    auto ms = [](Clock::duration d) { return static_cast<int>(std::chrono::duration_cast<milliseconds>(d).count()); };
    RecordProperty(std::string(c.what) + " all lines ms", ms(done - start));
    RecordProperty(std::string(c.what) + " longest send ms", ms(longestSend));
    RecordProperty(std::string(c.what) + " longest pump ms", ms(longestPump));
    EXPECT_LT(longestSend, milliseconds(100));
    // A handler that waited for the stuck member would take the timeout.
    EXPECT_LT(longestPump, milliseconds(1000));

    // Everybody is told, the member list shows it, and the chat goes on.
    EXPECT_TRUE(alpha->WaitForLine("got: <Disconnect>,Stuck"));
    EXPECT_TRUE(bravo->WaitForLine("got: <Disconnect>,Stuck"));
    EXPECT_EQ(base->MemoMember->GetLines().ToVector(), (std::vector<std::string>{"1:*Base", "2:Alpha", "3:Bravo"}));
    alpha->Send("<Message>,Alpha,still here");
    EXPECT_TRUE(bravo->WaitForLine("got: <Message>,Alpha,still here"));
    alpha->Close();
    bravo->Close();
    ASSERT_TRUE(PumpUntil([&] { return Members() == 1; }));
  }
}
