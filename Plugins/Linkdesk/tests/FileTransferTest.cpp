// File offers as chat lines and the receive folder: what an offer carries,
// what a receiver refuses, and how bytes become a file under the offered
// name and nowhere else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChatPeerProcess.h"
#include "FileTransfer.h"
#include "Indy/IdTCPClient.h"
#include "LinkdeskTestSupport.h"
#include "TestHost.h"
#include "ZqCore/ZqStreams.h"

namespace fs = std::filesystem;

namespace {

// Builds a time from local calendar parts, as the offers write them. The tm structure counts years
// from 1900 and months from 0, so December 2026 becomes 126 and 11.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  // A negative value lets mktime find out whether summer time applies; a fixed 0 would shift
  // summer dates by an hour in many zones.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return ZqReadRest(in);
}

// The short name is taken as given and not checked, so the store tests can hand over names that
// ReadFileOffer would refuse.
TFileOffer Offer(const std::string& name, uint64_t size) {
  TFileOffer offer;
  offer.Path = "C:\\data\\" + name;
  offer.ShortName = name;
  offer.DateTime = "2026/12/24 18:30:05";
  offer.Size = size;
  return offer;
}

// Hands out the bytes of a string, then fails as a closed connection does.
struct TSource {
  std::string Bytes;
  size_t At = 0;
  void operator()(char* data, size_t size) {
    // All or nothing: a request for more than is left throws before a byte is copied, while
    // reading exactly to the end is fine.
    if (At + size > Bytes.size()) throw EZqError("Connection closed gracefully.");
    std::memcpy(data, Bytes.data() + At, size);
    At += size;
  }
};

time_t ModifiedAt(const fs::path& file) {
  struct stat s{};
  // lstat looks at the entry itself, so a link would report its own time and not that of its
  // target. EXPECT is used because ASSERT cannot leave a function that returns a value.
  EXPECT_EQ(::lstat(file.c_str(), &s), 0);
  return s.st_mtime;
}

}  // namespace

TEST(FileTransferOffer, APathWithBlanksArrivesWholeWithItsTimeAndSize) {
  const auto modified = LocalTime(2026, 12, 24, 18, 30, 5);
  // The blank, the comma and the quotes are the characters that comma text treats specially, so
  // this path breaks if any quoting is missing.
  const std::string path = "C:\\My Files\\a, \"b\".tvp";
  const std::string line = SendFileLine("Alpha", path, modified, 1234);
  // The path is quoted and its inner quotes are doubled. The date and time stay unquoted, so their
  // blank splits them into two items, which the reader joins again.
  EXPECT_EQ(line, "<SendFile>,Alpha,\"C:\\My Files\\a, \"\"b\"\".tvp\",2026/12/24 18:30:05,1234");
  const std::optional<TFileOffer> offer = ReadFileOffer(TChatLine::Parse(line));
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->Nickname, "Alpha");
  EXPECT_EQ(offer->Path, path);
  // The name is what follows the last backslash, although a backslash is an ordinary character in
  // paths on Linux.
  EXPECT_EQ(offer->ShortName, "a, \"b\".tvp");
  EXPECT_EQ(offer->DateTime, "2026/12/24 18:30:05");
  EXPECT_EQ(offer->Size, 1234u);
  EXPECT_EQ(ReadOfferTime(offer->DateTime), modified);
  // The text is well formed, but a 64-bit clock counting nanoseconds reaches only about 292 years
  // either side of 1970.
  EXPECT_FALSE(ReadOfferTime("0164/12/24 18:30:05")) << "outside the clock's range";
  EXPECT_FALSE(ReadOfferTime("2026/12/24 18:30:05 x"));
  // The request gives the path back as one field too.
  const TChatLine request = TChatLine::Parse(SendFileReqLine("Base", offer->Path));
  EXPECT_EQ(request.Tag(), "<SendFileReq>");
  EXPECT_EQ(request.Field(2), path);
  // Midnight still writes both parts, so the offer keeps its five fields.
  EXPECT_EQ(TChatLine::Parse(SendFileLine("A", "/x/y", LocalTime(2027, 1, 1, 0, 0, 0), 0)).Items.size(), 6u);
}

TEST(FileTransferOffer, NamesLeavingTheFolderAndBadSizesAreRefused) {
  // Both kinds of slash end a folder part, and the name left over must not be empty, "." or "..",
  // nor hold a colon or a control character. Sizes run from 0 to 2147483647, in plain digits: one
  // more, a sign or an exponent is refused.
  const struct {
    const char* line;
    bool taken;
  } cases[] = {
      {"<SendFile>,A,/home/a/demo.tvp,2026/12/24 18:30:05,10", true},
      {"<SendFile>,A,C:\\x\\demo.tvp,2026/12/24 18:30:05,0", true},
      {"<SendFile>,A,C:\\x\\demo.tvp,2026/12/24 18:30:05,2147483647", true},
      {"<SendFile>,A,C:\\x\\..,2026/12/24 18:30:05,10", false},
      {"<SendFile>,A,/x/.,2026/12/24 18:30:05,10", false},
      {"<SendFile>,A,..,2026/12/24 18:30:05,10", false},
      {"<SendFile>,A,C:x,2026/12/24 18:30:05,10", false},
      {"<SendFile>,A,/x/,2026/12/24 18:30:05,10", false},
      {"<SendFile>,A,\"a\tb\",2026/12/24 18:30:05,10", false},
      {"<SendFile>,A,/x/demo.tvp,2026/12/24 18:30:05,2147483648", false},
      {"<SendFile>,A,/x/demo.tvp,2026/12/24 18:30:05,-1", false},
      {"<SendFile>,A,/x/demo.tvp,2026/12/24 18:30:05,1e3", false},
      {"<SendFile>,A,/x/demo.tvp,2026/12/24 18:30:05,", false},
      {"<SendFile>,A,/x/demo.tvp,2026/12/24", false},
      {"<SendFileReq>,A,/x/demo.tvp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFileOffer(TChatLine::Parse(c.line)).has_value(), c.taken) << c.line;
  // The zero byte is appended separately because a plain literal passed as a C string would end
  // there, and the rest would not be tested.
  std::string nul = "<SendFile>,A,/x/a";
  nul += '\0';
  nul += "b,2026/12/24 18:30:05,1";
  EXPECT_FALSE(ReadFileOffer(TChatLine::Parse(nul)));
}

TEST(FileTransferStore, BytesBecomeTheNamedFileWithTheOfferedTime) {
  TZqTempFolder folder;
  // Neither of the two folder levels exists yet; storing has to create them.
  const fs::path received = folder.Path() / "Linkdesk" / "Received";
  TSource source{"hello, world"};
  // With std::ref the reading position moves on in this source and not in a copy. The offered
  // size, 12, is the exact length of the text.
  const fs::path stored = StoreReceivedFile(received, Offer("demo.tvp", 12), std::ref(source));
  EXPECT_EQ(stored, received / "demo.tvp");
  EXPECT_EQ(Contents(stored), "hello, world");
  EXPECT_EQ(ModifiedAt(stored), std::chrono::system_clock::to_time_t(LocalTime(2026, 12, 24, 18, 30, 5)));
  // An empty file is stored empty, and replaces the one before.
  TSource none{""};
  StoreReceivedFile(received, Offer("demo.tvp", 0), std::ref(none));
  EXPECT_TRUE(fs::is_regular_file(stored));
  EXPECT_EQ(fs::file_size(stored), 0u);
  // Counts the entries in the folder. One means that the second store replaced the first file and
  // that both cleaned up after themselves.
  EXPECT_EQ(std::distance(fs::directory_iterator(received), {}), 1) << "no temporary file left";
}

TEST(FileTransferStore, APlantedLinkIsReplacedNotFollowed) {
  TZqTempFolder folder;
  const fs::path received = folder.Path() / "Received";
  fs::create_directories(received);
  const fs::path outside = folder.Path() / "precious.txt";
  std::ofstream(outside) << "keep me";
  // The link has the offered name and points outside the folder. Opening that name for writing
  // would follow it and overwrite precious.txt.
  fs::create_symlink(outside, received / "demo.tvp");
  TSource source{"new"};
  StoreReceivedFile(received, Offer("demo.tvp", 3), std::ref(source));
  // The link itself has made way for a regular file, and the file it pointed to still has its
  // text.
  EXPECT_FALSE(fs::is_symlink(received / "demo.tvp"));
  EXPECT_EQ(Contents(received / "demo.tvp"), "new");
  EXPECT_EQ(Contents(outside), "keep me");
}

TEST(FileTransferStore, ACutTransferLeavesNoFileUnderTheName) {
  TZqTempFolder folder;
  const fs::path received = folder.Path() / "Received";
  TSource shortSource{"only part"};
  // The offer promises 100000 bytes and the source has 9, so it throws in the middle of the store
  // and the error reaches the caller.
  EXPECT_THROW(StoreReceivedFile(received, Offer("demo.tvp", 100000), std::ref(shortSource)), EZqError);
  EXPECT_FALSE(fs::exists(received / "demo.tvp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(received), {}), 0) << "the temporary file is gone";
  // A name that would leave the folder is refused before anything is made.
  TSource source{"x"};
  // The source does hold the one byte offered, so the error comes from the name and not from
  // missing data.
  EXPECT_THROW(StoreReceivedFile(received, Offer("..", 1), std::ref(source)), EZqError);
  EXPECT_THROW(StoreReceivedFile(received, Offer("a/b", 1), std::ref(source)), EZqError);
}

// ------------------------------------------------------------ between stations

namespace {

// Several stations live in one process, each with a receive folder named after it under the host's
// temporary folder. Base hosts, and Join adds clients that know both its chat port and its file
// port.
class FileTransferStations : public TLinkdeskTestBase {
 protected:
  void SetUp() override {
    base = ShowChat("0");
    base->SetReceiveFolder(Folder("base"));
    base->EdtName->SetText("Base");
    base->CheckBoxHost->SetChecked(true);
    base->BtnConnect->Click();
    ASSERT_TRUE(base->Hosting());
  }
  std::string Folder(const std::string& station) const { return (host.Folder().Path() / station).string(); }
  Owned<TFormChat> Join(const std::string& name) {
    Owned<TFormChat> chat = ShowChat(std::to_string(base->Host()->Port()), false, "0",
                                     std::to_string(base->Host()->FilePort()));
    chat->SetReceiveFolder(Folder(name));
    chat->EdtName->SetText(name);
    chat->EdtIPaddress->SetText("127.0.0.1");
    chat->CheckBoxHost->SetChecked(false);
    chat->BtnConnect->Click();
    // The newcomer is ready once its member list is as long as the host's. EXPECT is used since
    // the function returns a value.
    EXPECT_TRUE(PumpUntil([&] { return chat->Client()->MemberList().size() == base->Host()->MemberListSrv().size(); }));
    return chat;
  }
  // A file of the test's own, modified a day ago.
  std::string Offered(const std::string& name, const std::string& bytes) {
    // The offered files lie in a folder of their own, so one found in a station's folder must have
    // been transferred.
    const fs::path file = host.Folder().Path() / "offered" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    // Offers carry whole seconds.
    fs::last_write_time(file, std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file) - std::chrono::hours(24)));
    return file.string();
  }
  static bool Arrived(const std::string& file, const std::string& bytes) {
    // The error code makes a missing file a plain false instead of an exception. The comparison of
    // contents keeps a partly written file from counting as arrived.
    std::error_code error;
    return fs::is_regular_file(file, error) && Contents(file) == bytes;
  }

  Owned<TFormChat> base;
};

}  // namespace

TEST_F(FileTransferStations, AClientsOfferReachesTheHostAndThroughItTheOthers) {
  Owned<TFormChat> alpha = Join("Alpha");
  Owned<TFormChat> bravo = Join("Bravo");
  const std::string bytes(300000, 'x');
  const std::string path = Offered("my demo.tvp", bytes);
  // Alpha has no direct connection to Bravo: Base receives the file and then offers it on, leaving
  // out the station it came from.
  ASSERT_TRUE(alpha->DropFiles({path}));
  // Two hops of 300 kB: a loaded machine may need more than the usual wait.
  ASSERT_TRUE(PumpUntil([&] {
    return Arrived(Folder("base") + "/my demo.tvp", bytes) && Arrived(Folder("Bravo") + "/my demo.tvp", bytes);
  }, 20000));
  EXPECT_EQ(fs::last_write_time(Folder("Bravo") + "/my demo.tvp"), fs::last_write_time(path)) << "time kept";
  // The message may appear a little after the file does, so it gets a wait of its own.
  EXPECT_TRUE(PumpUntil([&] { return Shows(*bravo, "my demo.tvp was received."); }));
  // Base reports in Japanese and the joined stations in English; this line says that the file was
  // received.
  EXPECT_TRUE(Shows(*base, "my demo.tvpを受信しました。"));
  EXPECT_TRUE(Shows(*alpha, "my demo.tvp was sent."));
  // Not even the folder exists, because it is made when a first file is stored and not when it is
  // set.
  EXPECT_FALSE(fs::exists(Folder("Alpha"))) << "the offering station stores nothing";
  // Several files at once are no offer.
  EXPECT_TRUE(alpha->DropFiles({path, path}));
  bravo->Close();
  alpha->Close();
}

TEST_F(FileTransferStations, TwoOffersInARowBothArriveWholeAndAnEmptyFileArrivesEmpty) {
  Owned<TFormChat> alpha = Join("Alpha");
  // The first file is much larger than the second, so the later offers are made while it may still
  // be on its way. Mixed-up transfers would show as wrong contents.
  const std::string first(200000, '1'), second = "second";
  ASSERT_TRUE(base->DropFiles({Offered("one.bin", first)}));
  ASSERT_TRUE(base->DropFiles({Offered("two.bin", second)}));
  ASSERT_TRUE(base->DropFiles({Offered("empty.bin", "")}));
  ASSERT_TRUE(PumpUntil([&] {
    return Arrived(Folder("Alpha") + "/one.bin", first) && Arrived(Folder("Alpha") + "/two.bin", second) &&
           Arrived(Folder("Alpha") + "/empty.bin", "");
  }));
  EXPECT_TRUE(PumpUntil([&] { return Shows(*base, "two.binを送信しました。"); }));
  // The offered time has to be set even when no bytes are transferred.
  EXPECT_EQ(fs::last_write_time(Folder("Alpha") + "/empty.bin"),
            fs::last_write_time(host.Folder().Path() / "offered" / "empty.bin"));
  alpha->Close();
}

TEST_F(FileTransferStations, BytesOnAFileConnectionNobodyAskedAreNotStored) {
  Owned<TFormChat> alpha = Join("Alpha");
  // A second file connection from the same address has no chat connection
  // of its own to belong to: the host closes it.
  TIdTCPClient stray;
  stray.SetPort(base->Host()->FilePort());
  stray.Connect();
  stray.GetIOHandler()->Write(TIdBytes(100, 'z'));
  // A closed connection can show up in two ways, as nothing to read with Connected false or as an
  // exception from either call. Both count as closed.
  EXPECT_TRUE(PumpUntil([&] {
    try {
      return !stray.GetIOHandler()->Readable(10) && !stray.GetIOHandler()->Connected();
    } catch (const std::exception&) {
      return true;
    }
  }));
  // The receive folder is made on the first store, so its absence shows that none of the 100 bytes
  // was kept.
  EXPECT_FALSE(fs::exists(Folder("base")));
  // The member's own connection still works.
  const std::string path = Offered("later.txt", "later");
  ASSERT_TRUE(alpha->DropFiles({path}));
  EXPECT_TRUE(PumpUntil([&] { return Arrived(Folder("base") + "/later.txt", "later"); }));
  alpha->Close();
}
