/*
 * Checks the chat's line protocol without any connection, mostly through tables of raw lines and
 * expected results. The first tests cover splitting lines into fields, taking out the message
 * text, the nickname rules and the lines that stations build. The rest cover DecideRelay, which
 * takes a parsed line and the name its connection joined under, and answers whether to act on it,
 * whom to pass it to and in what wording.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ChatProtocol.h"
#include "ZqCore/ZqEncoding.h"

// Blanks separate items as commas do, unless quotes enclose them, and a doubled quote inside
// quotes stands for one. A trailing comma yields one more, empty item, while an empty line yields
// none. Raw keeps the input untouched, which the message text depends on.
TEST(ChatProtocolTest, LinesParseAsCommaText) {
  struct Case {
    std::string raw;
    std::vector<std::string> items;
  } cases[] = {
      {"<Connect>,{0A}, Alpha", {"<Connect>", "{0A}", "Alpha"}},
      {"<InUser>,*Base,Alpha,Bravo", {"<InUser>", "*Base", "Alpha", "Bravo"}},
      {"<DisConnectFrmSvr>,", {"<DisConnectFrmSvr>", ""}},
      {"<Message>,Al,\"a, \"\"b\"\"\" c", {"<Message>", "Al", "a, \"b\"", "c"}},
      {"<None>", {"<None>"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TChatLine line = TChatLine::Parse(c.raw);
    EXPECT_EQ(line.Items, c.items) << c.raw;
    EXPECT_EQ(line.Raw, c.raw);
  }
  // Asking for a field past the end gives an empty string, so callers need no count check first.
  EXPECT_EQ(TChatLine::Parse("<None>").Field(5), "");
}

// The text is cut from the raw line, since parsing would drop its blanks and quotes. An empty text
// and a missing one differ: a line ending in the second comma gives "", and one without that comma
// gives nullopt.
TEST(ChatProtocolTest, MessageTextIsEverythingAfterTheSecondComma) {
  struct Case {
    std::string raw;
    std::optional<std::string> text;
  } cases[] = {
      {"<Message>,Base,hello, \"world\"", "hello, \"world\""},
      // Whatever the nickname parsed to: quotes and blanks in it change nothing.
      {"<Message>,\"Al pha\",text", "text"},
      {"<Message>,Bravo,", ""},
      {"<Message>,Bravo, ,  spaced ", " ,  spaced "},
      {"<Message>,Bravo", std::nullopt},
      {"<Message>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatMessageText(c.raw), c.text) << c.raw;
}

TEST(ChatProtocolTest, NicknamesHoldNoCommaOrBlank) {
  EXPECT_EQ(CheckName("Alpha"), TNameCheck::Ok);
  EXPECT_EQ(CheckName("Ünïcode"), TNameCheck::Ok);
  EXPECT_EQ(CheckName(""), TNameCheck::Empty);
  EXPECT_EQ(CheckName("Al pha"), TNameCheck::CommaOrBlank);
  EXPECT_EQ(CheckName("Al,pha"), TNameCheck::CommaOrBlank);
}

TEST(ChatProtocolTest, LinesTheStationsSend) {
  EXPECT_EQ(ConnectLine("{G}", "Alpha"), "<Connect>,{G},Alpha");
  EXPECT_EQ(InUserLine({"*Base", "Alpha", "Bravo"}), "<InUser>,*Base,Alpha,Bravo");
  EXPECT_EQ(DisconnectLine("Alpha"), "<Disconnect>,Alpha");
  EXPECT_EQ(DisConnectFrmSvrLine(), "<DisConnectFrmSvr>,");
  // The text goes in unquoted, because the receiver takes it back from the raw line rather than
  // from the parsed items.
  EXPECT_EQ(MessageLine("Base", "hello, \"world\""), "<Message>,Base,hello, \"world\"");
  EXPECT_EQ(NoneLine(), "<None>");
}

TEST(ChatProtocolTest, NamesAreCutToAHundredAnsiBytesOnCharacterBoundaries) {
  EXPECT_EQ(CutToAnsiBytes(std::string(150, 'n'), 100), std::string(100, 'n'));
  EXPECT_EQ(CutToAnsiBytes("short", 100), "short");
  // "é" is one byte in the ANSI code page though two in UTF-8.
  std::string accented;
  // These are 120 ANSI bytes but 240 in UTF-8. The cut must keep 100 characters, or 200 UTF-8
  // bytes; counting UTF-8 bytes instead would stop at 50 characters.
  for (int i = 0; i < 120; ++i) accented += "é";
  std::string cut = CutToAnsiBytes(accented, 100);
  EXPECT_EQ(Utf8ToAnsi(cut).size(), 100u);
  EXPECT_TRUE(IsValidUtf8(cut));
}

TEST(ChatProtocolTest, GuidsHaveTheSystemsForm) {
  std::string a = NewChatGUID(), b = NewChatGUID();
  std::regex form(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  // 32 hex digits, 4 hyphens and 2 braces make 38.
  EXPECT_EQ(a.size(), 38u);
  EXPECT_NE(a, b);
}

// The relay decision for one line of a connection (member name "" before
// it joined).
// A whole view payload: 28 fields.
const std::string VIEW = "1,2,3,4,5,6,45,0,0,0,0,0,2024/01/01,00:00:00,0,1,1,1,1,0,0,0,1,0,0,0,1,mNone";

TEST(ChatRelayDecisionTest, NoClientSpeaksForAnother) {
  struct Case {
    const char* what;
    std::string member;
    std::string raw;
    // relay passes the line to the other members and back adds its sender. A line can be acted on
    // without being relayed, as the file request is.
    bool act, relay, back;
    std::string line;
  } cases[] = {
      {"first connect", "", "<Connect>,{G},Alpha", true, true, false, "<Connect>,{G},Alpha"},
      {"second connect", "Alpha", "<Connect>,{G},Bravo", false, false, false, ""},
      {"a line before joining", "", "<Message>,Alpha,hi", false, false, false, ""},
      {"honest message", "Alpha", "<Message>,Alpha,hi, \"there\"", true, true, true, "<Message>,Alpha,hi, \"there\""},
      {"forged sender", "Mallory", "<Message>,Alpha,hi", true, true, true, "<Message>,Mallory,hi"},
      {"quoted forged sender", "Mallory", "<Message>,\"*Base\",x,y", true, true, true, "<Message>,Mallory,x,y"},
      {"forged leaving", "Mallory", "<Disconnect>,Alpha", false, false, false, ""},
      {"forged host stop", "Mallory", "<DisConnectFrmSvr>,", false, false, false, ""},
      {"forged members", "Mallory", "<InUser>,*Base,Mallory", false, false, false, ""},
      {"keep-alive", "Alpha", "<None>", true, true, false, "<None>"},
      {"file request", "Alpha", "<SendFileReq>,x", true, false, false, "<SendFileReq>,x"},
      {"forged file offer", "Mallory", "<SendFile>,Alpha,\"C:\\a b\",2026/12/24 18:30:05,3", true, true, false,
       "<SendFile>,Mallory,\"C:\\a b\",2026/12/24 18:30:05,3"},
      {"scenario start", "Mallory", "<ScenarioStart>,Alpha", true, true, true, "<ScenarioStart>,Mallory"},
      {"short view line", "Alpha", "<Camera>,1,2,3", true, false, false, ""},
      {"forged view sender", "Mallory", "<Sync>," + VIEW + ",{G},Alpha", true, true, false,
       "<Sync>," + VIEW + ",{G},Mallory"},
      {"view line without sender", "Alpha", "<Camera>," + VIEW, true, true, false, "<Camera>," + VIEW + ",,Alpha"},
      {"forged sync start", "Mallory", "<SyncStart>,Alpha", true, true, false, "<SyncStart>,Mallory"},
      {"forged sync end", "Mallory", "<SyncEnd>,Alpha", true, true, false, "<SyncEnd>,Mallory"},
  };
  // Two kinds of forgery are told apart. Where a line merely names its sender, the name is
  // replaced by the member's own and the line goes on. Leaving, host stop and member list lines
  // from a client are dropped whole. A view line with too few fields is not relayed, and one that
  // lacks the sender gets an empty GUID field and the member's name appended.
  for (const Case& c : cases) {
    TRelayDecision d = DecideRelay(TChatLine::Parse(c.raw), c.member);
    EXPECT_EQ(d.Act, c.act) << c.what;
    EXPECT_EQ(d.Relay, c.relay) << c.what;
    EXPECT_EQ(d.BackToSender, c.back) << c.what;
    // The wording matters only for lines that are passed on, so the other rows' text is not
    // compared.
    if (c.relay) {
      EXPECT_EQ(d.Line, c.line) << c.what;
    }
  }
}

TEST(ChatRelayDecisionTest, AConnectNamesItsMemberWithTheNameCut) {
  // The 150 letters are cut to 100 in the relayed line itself, so the other stations receive the
  // shortened name.
  TRelayDecision d = DecideRelay(TChatLine::Parse("<Connect>,{G}," + std::string(150, 'x')), "");
  EXPECT_EQ(d.Line, "<Connect>,{G}," + std::string(100, 'x'));
  // A connect line without a name field is not acted on, so nobody joins nameless.
  EXPECT_FALSE(DecideRelay(TChatLine::Parse("<Connect>,{G}"), "").Act);
}
