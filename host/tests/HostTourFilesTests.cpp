// The tour's commands for what the log reports beyond cars, settings files,
// UDP listeners and the files of the output folder.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "TestHost.h"
#include "Tour.h"
#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

// Runs tour lines against a test host and checks what they leave behind: text in the host's log,
// objects in its world, files in its temporary folder, or the error text of a refused line.
// Accepted lines go through Execute and are then looked up in a log that keeps growing through the
// test; refused ones go mostly through Error, which hands back the message. Where an outside
// reader or sender is wanted, python3 runs as a child process, and the tests skip that part
// without it. Recordings are built in memory by TRecordingFile, whose sections are appended in
// call order before Write puts them on disk.
bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// What a command prints; "" when there is no python3.
std::string Output(const std::string& command) {
  std::string output;
  // The command goes through the shell, so callers quote file names themselves. Standard output is
  // captured; standard error stays with the test's own.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  // The buffer size is no limit on the output: chunks are appended until fread returns 0 at the
  // end of the stream.
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // pclose waits for the child to end, so once Output returns the command has done all its work,
  // such as sending its datagrams.
  pclose(pipe);
  return output;
}

// A loopback port nobody listens on just now.
int FreePort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  // The port stays 0 from the zero initialisation, which makes bind pick a free one; getsockname
  // then reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  // Closed before the number is handed out, or the listener under test could not bind the same
  // port.
  close(s);
  // The port comes back in network byte order and is turned into host order for use in command
  // text.
  return ntohs(address.sin_port);
}

class HostTourFiles : public ::testing::Test {
 protected:
  std::string Folder() const { return host.Folder().Path().string(); }
  std::string Error(const std::string& line) { return ZqTourRefusal(tour, line); }
  // Declared before the tour because the tour is built from it, and so also destroyed after it.
  TZqTestHost host;
  TZqTour tour{host.Host(), host.Folder().Path().string()};
};

TEST_F(HostTourFiles, WorldCommandsPlaceCountersPedalsStationsAndEventObjects) {
  // The order matters: models come before the cars and characters made from them, and the
  // scenario, its event and the placed characters before the line that ties them together. The
  // final "world" prints the state checked below.
  for (const char* line :
       {"project new p", "model add Red car 4 1.5 1.5 ff0000", "model add Walker character 0.5 0.5 1.8 00ff00",
        "road add Main straight 100", "car add Ego Red 0 0 0", "car add Bike Red 10 0 0",
        "character add Pat Walker 2 1 0", "character add Sam Walker 3 1 0", "pedestrians area Plaza 0 0 10 4",
        "pedestrians line Gate -5 0 5 0", "pedal Bike 12.5", "cluster mode 2", "cluster station A Bike",
        "scenario add S Red Main 1", "scenario event S Cross 0 -1", "scenario object S Cross Pat Sam", "world"})
    tour.Execute(line);
  const std::string log = host.LogText();
  // Pat at 2 1 and Sam at 3 1 both stand inside the rectangle from 0 0 to 10 4, hence 2
  // pedestrians; the surface is 10 * 4 = 40.
  EXPECT_NE(log.find("area 5 \"Plaza\" from 0 0 to 10 4 pedestrians 2 surface 40"), std::string::npos) << log;
  EXPECT_NE(log.find("line 6 \"Gate\" from -5 0 to 5 0 crossings 0"), std::string::npos) << log;
  EXPECT_NE(log.find("moving object 1 with 2 instance(s)"), std::string::npos) << log;
  TZqHostWorld& world = *ZqMust(host->World());
  // The event and its moving object are asked for by 1, as in the log's "moving object 1", while
  // the list of scenarios counts from 0. The two instances are Pat and Sam.
  EXPECT_EQ(world.Scenarios()[0]->GetEvent(1)->GetMovingObjectInstanceCount(1), 2);
  EXPECT_EQ(ZqMust(host->GetClusterMaster())->GetStationName(1), "A");
  EXPECT_TRUE(world.Cars()[1]->IsPedalVehicle());

  // One error line each, and nothing in the world.
  const struct {
    const char* line;
    // A part of the message is enough, since it is searched for and not compared whole.
    const char* error;
  } cases[] = {
      {"pedestrians area Flat 0 0 10 0", "A pedestrian area needs a width and a depth"},
      {"pedestrians line Dot 1 1 1 1", "A flux line needs two different ends"},
      {"pedestrians area Far 0 0 inf 4", "X1 must be a finite number"},
      {"pedestrians line Odd 0 nan 1 1", "Z0 must be a finite number"},
      {"pedal Bike nan", "torque must be a finite number"},
      {"pedal Nobody 1", "no car named \"Nobody\""},
      {"cluster station Master Ego", "other than \"Master\""},
      {"cluster mode -1", "cannot be negative"},
      {"scenario object S Cross Plaza", "no object named \"Plaza\""},
      {"scenario object S Cross", "missing instance name"},
  };
  // The second Error call belongs to the failure message, so it runs the line again only when the
  // expectation has failed.
  for (const auto& c : cases)
    EXPECT_NE(Error(c.line).find(c.error), std::string::npos) << c.line << ": " << Error(c.line);
  // Still just Plaza and Gate: the flat, infinite, zero-length and nan shapes were refused before
  // anything was added.
  EXPECT_EQ(world.Areas().size(), 1u);
  EXPECT_EQ(world.Lines().size(), 1u);
  // The nan torque was refused without touching the 12.5 set earlier. That value is exact in
  // binary, so a plain comparison will do.
  EXPECT_EQ(world.Cars()[1]->GetPedalTorque(), 12.5);
}

TEST_F(HostTourFiles, IniWritesWhatConfigparserReadsBack) {
  // The value holds blanks and a letter outside ASCII, so it must be taken to the end of the line
  // and survive the encoding.
  tour.Execute("ini run.ini set Run Title Ålesund at dawn");
  tour.Execute("ini run.ini set Run Count 3");
  const std::string file = host.Folder().File("run.ini");
  EXPECT_EQ(ZqReadFileBytes(file).substr(0, 3), "\xEF\xBB\xBF") << "a new file is UTF-8 with a byte-order mark";
  // Keys come back in the order they were set, Title before Count.
  tour.Execute("ini run.ini show Run");
  EXPECT_NE(host.LogText().find("ini run.ini Run\nTitle=Ålesund at dawn\nCount=3\n"), std::string::npos)
      << host.LogText();
  // Skipped only here, so that the checks above still run on a machine without python3.
  if (!HavePython()) GTEST_SKIP() << "no python3";
  // The utf-8-sig codec drops the byte-order mark. Read as plain utf-8, the mark would stand
  // before the first section header and configparser would reject the file.
  const std::string read = Output(
      "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
      "c.read(sys.argv[1], encoding='utf-8-sig'); print(c['Run']['Title'] + '|' + "
      "c['Run']['Count'])\" '" +
      file + "'");
  EXPECT_EQ(read, "Ålesund at dawn|3\n");
}

TEST_F(HostTourFiles, UdpShowCountsTheDatagramsOfAPeerProcess) {
  if (!HavePython()) GTEST_SKIP() << "no python3";
  const int port = FreePort();
  const std::string p = std::to_string(port);
  // The listener has to be up before the peer sends, since a datagram to an unbound port is lost.
  tour.Execute("udp listen " + p);
  // 640 commas: 641 empty cells.
  Output(
      "python3 -c \"import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
      "[s.sendto(b'a,b' if i < 2 else b','*640 + b'\\r\\n', ('127.0.0.1', " +
      p + ")) for i in range(3)]\"");
  // Output returned after the peer had ended, so all three datagrams were sent by now. The first
  // two are "a,b"; the third has the 640 commas, and it is the one whose cells are counted.
  tour.Execute("udp show " + p + " 3");
  EXPECT_NE(host.LogText().find("udp " + p + ": 3 datagram(s), last with 641 cell(s)\n"), std::string::npos)
      << host.LogText();
  // A port in use is one error line; the first listener goes on.
  TZqTour other(host.Host(), Folder());
  try {
    other.Execute("udp listen " + p);
    // Reached only when Execute did not throw, which means the second tour got the port.
    ADD_FAILURE() << "a port in use was taken";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + p), std::string::npos) << e.what();
  }
  // The tour that holds the port knows it does and says so, unlike the other tour, whose error
  // names the address it could not take.
  EXPECT_NE(Error("udp listen " + p).find("listening already"), std::string::npos);
  // Port numbers end at 65535. In the next line port 1 is a valid number, but this tour has no
  // listener on it.
  EXPECT_NE(Error("udp listen 70000").find("bad port 70000"), std::string::npos);
  EXPECT_NE(Error("udp show 1 1").find("not listening"), std::string::npos);
}

TEST_F(HostTourFiles, FileHeadShowsTheFirstMatchingFile) {
  std::filesystem::create_directory(host.Folder().File("logs"));
  // The later name is written first, so picking run-1 shows an order by name and not by creation.
  // Each temporary stream closes at the end of its statement, so the tour finds the full content.
  std::ofstream(host.Folder().File("logs/run-2.csv")) << "later\n";
  // Mixed line ends on purpose: the first line ends in CR LF, yet the log must show it without the
  // CR.
  std::ofstream(host.Folder().File("logs/run-1.csv")) << "a,b\r\n1,2\n3,4\n";
  tour.Execute("file head logs/run-*.csv 2");
  EXPECT_NE(host.LogText().find("logs/run-1.csv\n  | a,b\n  | 1,2\n"), std::string::npos) << host.LogText();
  // Two lines were asked for, so the third must not appear in the log.
  EXPECT_EQ(host.LogText().find("3,4"), std::string::npos);
  EXPECT_NE(Error("file head logs/*.txt 1").find("no file matches"), std::string::npos);

  // The one written last, whatever its name; and a file's line count.
  std::filesystem::last_write_time(host.Folder().File("logs/run-2.csv"),
                                   std::filesystem::last_write_time(host.Folder().File("logs/run-1.csv")) -
                                       std::chrono::seconds(5));
  // The times were set 5 s apart explicitly, so the result does not hang on the file system's
  // clock resolution. By name run-2 would come last; by time it is run-1.
  tour.Execute("file last logs/run-*.csv 1");
  EXPECT_NE(host.LogText().find("logs/run-1.csv\n  | a,b\n"), std::string::npos) << host.LogText();
  std::ofstream(host.Folder().File("logs/run-3.csv")) << "newest\n";
  tour.Execute("file last logs/run-*.csv 1");
  EXPECT_NE(host.LogText().find("logs/run-3.csv\n  | newest\n"), std::string::npos) << host.LogText();
  tour.Execute("file lines logs/run-1.csv");
  EXPECT_NE(host.LogText().find("logs/run-1.csv: 3 lines\n"), std::string::npos) << host.LogText();
  EXPECT_NE(Error("file lines logs/none.csv").find("cannot read"), std::string::npos);
  EXPECT_NE(Error("file lines ../x.csv").find("is outside the output folder"), std::string::npos);
}

// A recording as the drive recorder writes it: header, model catalogue and
// block list, the rest of the sections left out.
class TRecordingFile {
 public:
  explicit TRecordingFile(int32_t version, double timeOffset, const TGUID& project) : p_version(version) {
    // The header takes 128 bytes, zeroed, and the sections follow it. Section offsets start at
    // byte 44 with 8 bytes each, so entries 0 to 9 fit.
    p_bytes.assign(128, 0);
    // 15 characters and the terminating zero make up the 16 bytes copied.
    std::memcpy(p_bytes.data(), "Korvan DRecData", 16);
    ZqPutLE<int32_t>(&p_bytes[16], version);
    ZqPutLE<double>(&p_bytes[20], timeOffset);
    // The first three GUID fields are numbers and go in little-endian; D4 is a byte array and is
    // copied as it stands. Together they fill bytes 28 to 43.
    ZqPutLE<uint32_t>(&p_bytes[28], project.D1);
    ZqPutLE<uint16_t>(&p_bytes[32], project.D2);
    ZqPutLE<uint16_t>(&p_bytes[34], project.D3);
    std::memcpy(&p_bytes[36], project.D4, 8);
  }
  // The catalogue's records by kind: 0 and 5 cars, 1 character, 3 signal, 6 instance.
  void Models(std::initializer_list<uint8_t> kinds) {
    // Must come before anything is appended, because it stores the current end of the buffer as
    // the section's start.
    Offset(0);
    Int(static_cast<int32_t>(kinds.size()));
    for (uint8_t kind : kinds) {
      p_bytes.push_back(kind);
      Int(7);
      // Record sizes differ by kind and nothing in the record tells its length, so a reader must
      // know them. At version 10003 a car takes 1 + 4 + 40 + 2 * 10 + 24 = 89 bytes, each "Car"
      // text being a 4-byte length and three 2-byte units.
      const size_t fixed = kind == 0 || kind == 5 ? 8 + 32 : kind == 1 ? 84 : kind == 3 ? 37 : kind == 6 ? 16 : 20;
      p_bytes.insert(p_bytes.end(), fixed, 1);
      for (int t = 0; t < (kind == 0 || kind == 5 ? 2 : kind == 1 ? 3 : 1); ++t) Text(u"Car");
      // Car records carry 24 further bytes from version 10001 on.
      if ((kind == 0 || kind == 5) && p_version >= 10001) p_bytes.insert(p_bytes.end(), 24, 0);
    }
  }
  void Blocks(std::initializer_list<double> ends) {
    // The block list's place in the offset table moved with the version: 10003 uses entry 2, 10008
    // uses entry 4.
    Offset(p_version < 10004 ? 2 : p_version < 10007 ? 3 : 4);
    for (double end : ends) {
      Put<int64_t>(100);
      Int(1);
      Put<double>(0);
      Put<double>(end);
    }
    // The list has no count. A -1 where the next block's leading 64-bit value would stand ends it.
    Put<int64_t>(-1);
  }
  // Writes at most `keep` bytes, which makes a cut file; the default keeps everything. Opening
  // truncates, so a shorter version can replace a longer one under the same name.
  void Write(const std::filesystem::path& file, size_t keep = std::string::npos) const {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(p_bytes.data()), static_cast<std::streamsize>(std::min(keep, p_bytes.size())));
  }
  size_t Size() const { return p_bytes.size(); }

 private:
  template <class T>
  void Put(T v) {
    // Grow first, then take the address: resizing may move the buffer.
    p_bytes.resize(p_bytes.size() + sizeof(T));
    ZqPutLE<T>(&p_bytes[p_bytes.size() - sizeof(T)], v);
  }
  void Int(int32_t v) { Put<int32_t>(v); }
  void Text(std::u16string_view text) {
    // The length counts UTF-16 units, not bytes, and no terminator follows.
    Int(static_cast<int32_t>(text.size()));
    for (char16_t c : text) Put<uint16_t>(c);
  }
  void Offset(int entry) { ZqPutLE<uint64_t>(&p_bytes[44 + 8 * entry], p_bytes.size()); }
  int32_t p_version;
  std::vector<uint8_t> p_bytes;
};

TEST_F(HostTourFiles, FileRecordingShowsTheHeaderOfTheRecordingWrittenLast) {
  // An open project is needed first, since its GUID decides between "the open project's" and "not
  // the open project's".
  tour.Execute("project new p");
  const TGUID mine = host.Host().GetProject()->GetGUID(), other = TGUID::Parse("{00000001-0002-0003-0405-060708090A0B}");
  const std::filesystem::path day = host.Folder().File("data/ReplayFiles/2026-01-02");
  std::filesystem::create_directories(day);
  TRecordingFile older(10003, 0, other);
  older.Models({0});
  older.Blocks({4});
  older.Write(day / "a_Replay.RR");
  // Set back 5 s so that b_Replay.RR, written further down, is clearly the later one.
  std::filesystem::last_write_time(day / "a_Replay.RR", std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5));
  tour.Execute("file recording data/ReplayFiles/*/*_Replay.RR");
  EXPECT_NE(host.LogText().find("data/ReplayFiles/2026-01-02/a_Replay.RR: recording version 10003, project "
                                "{00000001-0002-0003-0405-060708090A0B} (not the open project's), 1 car record(s), 4.00 s\n"),
            std::string::npos)
      << host.LogText();

  // Every kind of model record is passed over; only cars count. The length
  // runs from the time offset to the last block's end.
  TRecordingFile newest(10008, 2.5, mine);
  // Three records of kind 5 are the cars to count. The last one follows all the other kinds, so a
  // wrong size for any of them would throw the reading off before it.
  newest.Models({5, 1, 5, 3, 6, 2, 4, 5});
  newest.Blocks({10, 22.5});
  newest.Write(day / "b_Replay.RR");
  tour.Execute("file recording data/ReplayFiles/*/*_Replay.RR");
  // 22.5 for the last block's end less the time offset of 2.5 gives 20.00 s.
  EXPECT_NE(host.LogText().find("data/ReplayFiles/2026-01-02/b_Replay.RR: recording version 10008, project " +
                                mine.ToString() + " (the open project's), 3 car record(s), 20.00 s\n"),
            std::string::npos)
      << host.LogText();

  // A cut file, a foreign one and a newer version are told apart.
  newest.Write(day / "b_Replay.RR", newest.Size() - 9);
  // Nine bytes fewer take away the 8-byte end marker and one byte of the last block's end time.
  EXPECT_NE(Error("file recording data/ReplayFiles/*/b_Replay.RR").find("is cut short in its block list"), std::string::npos);
  newest.Write(day / "b_Replay.RR", 140);
  // 140 bytes are the 128 of the header and 12 of the catalogue: count, kind, a number, and 3
  // bytes of the first record's fixed part.
  EXPECT_NE(Error("file recording data/ReplayFiles/*/b_Replay.RR").find("is cut short in its model catalogue"),
            std::string::npos);
  // 200 bytes are more than a header needs, so it is the signature that gives the file away and
  // not its length.
  std::ofstream(day / "b_Replay.RR") << std::string(200, 'x');
  EXPECT_NE(Error("file recording data/ReplayFiles/*/b_Replay.RR").find("is not a recording"), std::string::npos);
  TRecordingFile(10009, 0, mine).Write(day / "b_Replay.RR");
  // A version that is too new is reported in the log, not refused, though this file holds a header
  // and no sections.
  tour.Execute("file recording data/ReplayFiles/*/b_Replay.RR");
  EXPECT_NE(host.LogText().find("b_Replay.RR: recording version 10009, a version this host does not read\n"),
            std::string::npos);
  EXPECT_NE(Error("file recording data/*/none.RR").find("no file matches"), std::string::npos);
  EXPECT_NE(Error("file recording ../*/x.RR").find("is outside the output folder"), std::string::npos);
}

TEST_F(HostTourFiles, NamesLeadingOutOfTheOutputFolderAreRefused) {
  const std::filesystem::path inside = host.Folder().Path() / "inside";
  std::filesystem::create_directory(inside);
  // Through this link "up/x.ini" looks like a name below the output folder but resolves to its
  // parent, so checking the text of the name alone would not do.
  std::filesystem::create_directory_symlink(host.Folder().Path(), inside / "up");
  // Confined to the inner folder but on the same host, so its output lands in the log checked at
  // the end.
  TZqTour confined(host.Host(), inside.string());
  std::ofstream(host.Folder().File("secret.txt")) << "secret\n";
  // The ways out: a parent step, an absolute path, the link, and a parent step hidden behind a
  // folder that does not exist, for writing, showing and wildcard reading.
  for (const char* line :
       {"ini ../x.ini set A b c", "ini /tmp/x.ini set A b c", "ini up/x.ini set A b c", "ini sub/../../x.ini show A",
        "file head ../secret.txt 1", "file head up/secret.txt 1", "file head /etc/host* 1"}) {
    try {
      confined.Execute(line);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find("is outside the output folder"), std::string::npos)
          << line << ": " << e.what();
    }
  }
  // Both "../x.ini" and "up/x.ini" would have ended up here.
  EXPECT_FALSE(std::filesystem::exists(host.Folder().File("x.ini")));
  // The line break makes this match the file's content and not its name, which may well stand in
  // an error message.
  EXPECT_EQ(host.LogText().find("secret\n"), std::string::npos);
}

}  // namespace
