/*
 * Exercises what a chat window keeps on disk: its timed chat and client logs, the address book and
 * the settings changed in the options form. The fixture points the DataPath setting at a folder of
 * the test host, and the tests read the written files back from its Log subfolder. Stamps and file
 * names come from a replaceable wall clock, either frozen or tied to the host clock, so that
 * VclAdvanceClock moves timers and stamps together. Forms are driven through their controls, and
 * an expected dialog is registered with responder before the click that opens it.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AddressBook.h"
#include "AddressEdit.h"
#include "ChatPeerProcess.h"
#include "ConfigForm.h"
#include "LinkdeskClock.h"
#include "LinkdeskTestSupport.h"
#include "Vcl/HostClock.h"
#include "ZqCore/ZqStreams.h"

namespace fs = std::filesystem;

namespace {

// The tm fields count years from 1900 and months from 0, so 2026 and 3 become 126 and 2. With
// tm_isdst at -1 mktime works out daylight saving itself; a fixed 0 would put summer times an hour
// off in zones that have it. mktime knows whole seconds only, so the milliseconds are added
// afterwards.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(ms);
}

std::string ReadBytes(const fs::path& file) {
  // Binary mode keeps CR LF pairs untranslated, so line ends can be compared byte for byte.
  std::ifstream in(file, std::ios::binary);
  return ZqReadRest(in);
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  // The directory iterator promises no order. Sorted, ChatLog_ files come before ClientLog_ files
  // and stamps of one prefix run from old to new, which the tests rely on when they index the
  // result.
  std::sort(files.begin(), files.end());
  return files;
}

// The wall clock follows the host clock from a given local time.
class ChatLogsTest : public TLinkdeskTestBase {
 protected:
  void SetUp() override {
    logBase = host.Folder().Path() / "logbase";
    fs::create_directories(logBase / "Log");
    globalEnvironment->WriteStringTo("Linkdesk", "", "DataPath", logBase.string());
  }
  void TearDown() override {
    // The clock is shared by the whole process, so one left installed would carry over into the
    // next test.
    SetLinkdeskWallClock(nullptr);
    TLinkdeskTestBase::TearDown();
  }
  void StartClockAt(std::chrono::system_clock::time_point start) {
    // Only the host time passed since this reading is added to start, so the wall clock begins at
    // start whatever the host clock shows. The cast is needed because the sum of fractional
    // seconds does not convert to the system clock's whole ticks by itself.
    double hostStart = VclClockSeconds();
    SetLinkdeskWallClock([start, hostStart] {
      return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::duration<double>(VclClockSeconds() - hostStart));
    });
  }
  fs::path logBase;
};

}  // namespace

TEST_F(ChatLogsTest, LinesAreStampedAndFilesNamedForTheMomentOfWriting) {
  // A frozen clock gives each Save the same second, which forces the file name clash tested at the
  // end.
  SetLinkdeskWallClock([] { return LocalTime(2026, 3, 4, 5, 6, 7, 89); });
  TChatLog log("ChatLog_");
  log.SetBaseFolder(logBase.string());
  log.SetEnabled(true);
  log.Add("Alpha:a, \"b\"");
  log.Add("Bé");
  EXPECT_EQ(log.Lines().front(), "2026/03/04_05:06:07.089,Alpha:a, \"b\"");
  log.Save();
  log.Save();  // an empty buffer writes nothing
  ASSERT_EQ(log.WrittenFiles().size(), 1u);
  EXPECT_EQ(fs::path(log.WrittenFiles()[0]), logBase / "Log" / "ChatLog_20260304_050607.csv");
  // The é of the second line is two bytes in UTF-8 but arrives as the single byte E9, so the log
  // is written in the ANSI code page.
  EXPECT_EQ(ReadBytes(log.WrittenFiles()[0]),
            "2026/03/04_05:06:07.089,Alpha:a, \"b\"\r\n2026/03/04_05:06:07.089,B\xE9\r\n");
  // A second file in the same second keeps the first.
  log.Add("again");
  log.Save();
  EXPECT_EQ(fs::path(log.WrittenFiles()[1]), logBase / "Log" / "ChatLog_20260304_050607_1.csv");
  EXPECT_EQ(FilesIn(logBase / "Log").size(), 2u);
}

TEST_F(ChatLogsTest, AFullBufferIsWrittenAtOnceAndTheRestAtTheHourlyRollover) {
  StartClockAt(LocalTime(2026, 5, 6, 10, 20, 0));
  Owned<TFormChat> chat = ShowChat("0", true);
  ASSERT_TRUE(chat->TimerLog->GetEnabled());
  // The last Add brings the buffer to its limit and writes it there and then, with no clock
  // movement: one file holds all the lines and the count is back at 0.
  for (int i = 1; i <= CHAT_LOG_MAX_LINES; ++i) chat->ChatLog().Add("line " + std::to_string(i));
  std::vector<fs::path> files = FilesIn(logBase / "Log");
  ASSERT_EQ(files.size(), 1u);
  std::string bytes = ReadBytes(files[0]);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), CHAT_LOG_MAX_LINES);
  EXPECT_TRUE(bytes.ends_with(",line 65500\r\n"));
  EXPECT_EQ(chat->ChatLog().Count(), 0);

  // An empty buffer writes no file, so without this line the rollover would leave nothing to
  // observe.
  chat->ChatLog().Add("after");
  VclAdvanceClock(39 * 60 + 59);  // 10:59:59
  EXPECT_EQ(FilesIn(logBase / "Log").size(), 1u);
  VclAdvanceClock(10);  // 11:00:09, still in the window
  EXPECT_EQ(FilesIn(logBase / "Log").size(), 1u);
  VclAdvanceClock(1);  // 11:00:10, the first tick after it
  files = FilesIn(logBase / "Log");
  ASSERT_EQ(files.size(), 2u);
  // The name carries the time of the tick that wrote the file, not 10:20:00, when the line was
  // added.
  EXPECT_EQ(files[1].filename(), "ChatLog_20260506_110010.csv");
  EXPECT_TRUE(ReadBytes(files[1]).ends_with(",after\r\n"));
  chat->Close();
}

TEST_F(ChatLogsTest, WithSaveLogOffNothingIsBufferedOrWritten) {
  Owned<TFormChat> chat = HostAs("Base", false);
  ASSERT_TRUE(chat->Hosting());
  chat->EdtMessage->SetText("unlogged");
  chat->BtnSend->Click();
  // The message must show in the window while the log count stays 0, so display and logging are
  // proved independent.
  EXPECT_TRUE(Shows(*chat, "Base:unlogged"));
  EXPECT_EQ(chat->ChatLog().Count(), 0);
  EXPECT_FALSE(chat->TimerLog->GetEnabled());
  chat->Close();
  EXPECT_TRUE(FilesIn(logBase / "Log").empty());
}

TEST_F(ChatLogsTest, TheClientLogIsWrittenWhenTheWindowCloses) {
  Owned<TFormChat> base = HostAs("Base");
  Owned<TFormChat> alpha = ConnectAs("Alpha", base->Host()->Port(), true);
  // The member list arrives over the connection. Closing before it is logged would leave the
  // client log without the line checked below.
  ASSERT_TRUE(PumpUntil([&] { return alpha->ClientLog().Count() == 1; }));
  alpha->Close();
  std::vector<fs::path> files = FilesIn(logBase / "Log");
  ASSERT_EQ(files.size(), 2u);  // the chat log and the client log
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(files[1].filename().string().rfind("ClientLog_", 0), 0u);
  EXPECT_TRUE(ReadBytes(files[1]).ends_with(",<InUser>,*Base,Alpha\r\n"));
  EXPECT_EQ(files[0].filename().string().rfind("ChatLog_", 0), 0u);
}

TEST_F(ChatLogsTest, AddressBookEntriesRoundTripAndAreCut) {
  std::vector<TAddressEntry> entries = {{"Al pha, \"the\" first", "10.0.0.1"}, {"plain", ""}};
  std::string bytes = FormatAddressBook(entries);
  // A name with commas, blanks or quotes is put in quotes and its inner quotes are doubled, while
  // a plain one stays bare. An empty address still leaves its comma.
  EXPECT_EQ(bytes, "\"Al pha, \"\"the\"\" first\",10.0.0.1\r\nplain,\r\n");
  EXPECT_EQ(ParseAddressBook(bytes), entries);
  // Parsing skips blank lines, takes a bare LF as a line end and reads a line without a comma as a
  // name with an empty address.
  EXPECT_EQ(ParseAddressBook("\r\nlonely\n\n"), (std::vector<TAddressEntry>{{"lonely", ""}}));
  TAddressList list;
  list.Add(std::string(150, 'n'), std::string(120, '1'));
  EXPECT_EQ(list.Get(0).Name, std::string(100, 'n'));
  EXPECT_EQ(list.Get(0).Address, std::string(100, '1'));
}

TEST_F(ChatLogsTest, AnAddedEntryIsFoundAgainAtTheNextShow) {
  Owned<TFormChat> chat = ShowChat("0");
  Owned<TFormAddressEdit> book = Create<TFormAddressEdit>(nullptr, chat.get());
  chat->FormAddressEdit = book.get();
  chat->BtnAddressBook->Click();
  ASSERT_TRUE(book->GetVisible());
  EXPECT_EQ(book->GetWidth(), 175);
  book->BtnEdit->Click();
  EXPECT_EQ(book->GetWidth(), 340);
  EXPECT_EQ(book->BtnEdit->GetCaption(), "<<Edit");
  book->EdtNickname->SetTextAsUser("Station, two");
  book->EdtAddress->SetTextAsUser("192.168.0.7");
  book->BtnAdd->Click();
  ASSERT_EQ(book->ListAddress->GetItems().ToVector(), (std::vector<std::string>{"Station, two (192.168.0.7)"}));
  chat->Close();
  // Closing empties the list in memory, so the entry found after the next Show must have come from
  // storage.
  EXPECT_EQ(chat->AddressList().Count(), 0);
  chat->Show();
  ASSERT_EQ(chat->AddressList().Count(), 1);
  EXPECT_EQ(chat->AddressList().Get(0).Name, "Station, two");
  chat->BtnAddressBook->Click();
  book->ListAddress->SelectItem(0);
  EXPECT_EQ(chat->EdtIPaddress->GetText(), "192.168.0.7");
  book->BtnEdit->Click();
  book->BtnDelete->Click();
  EXPECT_EQ(book->ListAddress->GetItems().GetCount(), 0);
  chat->Close();
}

TEST_F(ChatLogsTest, ChangingOnlyTheFilePortSaysSoOnce) {
  Owned<TFormChat> chat = ShowChat("47111", false, "0", "47112");
  Owned<TConfigForm> options = Create<TConfigForm>(nullptr, chat.get());
  chat->ConfigForm = options.get();
  // The handler runs while the menu click further down is still in progress, so it has to be
  // registered first.
  responder.ExpectForm("ConfigForm", [&](TCustomForm&) {
    EXPECT_EQ(options->EdtFilePort->GetText(), "47112");
    options->EdtFilePort->SetTextAsUser("47200");
    options->CheckBoxSaveLog->SetChecked(true);
    options->BtnOK->Click();
    return mrNone;
  });
  responder.ExpectMessage("The change of ports will be reflected", mrOk);
  chat->MenuOptions->Click();
  // OK again without a change says nothing.
  responder.ExpectForm("ConfigForm", [&](TCustomForm&) {
    options->BtnOK->Click();
    return mrNone;
  });
  chat->MenuOptions->Click();
  // Nothing pending means that both forms and the single message really came up.
  EXPECT_EQ(responder.GetPendingCount(), 0);
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Linkdesk", "Linkdesk", "FilePort", ""), "47200");
  // Switching on the log takes effect in the window already open, without showing it again.
  EXPECT_TRUE(chat->TimerLog->GetEnabled());
  EXPECT_EQ(chat->Settings().ChatPort, "47111");
  chat->Close();
}
