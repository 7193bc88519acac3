// Rows streamed to UDP hosts, received by a second process on loopback:
// one datagram per qualifying host and object, the station filter, and
// hosts that cannot be reached.
#include <cstdio>
#include <map>

#include "Indy/IdUDPClient.h"
#include "TallybookRunFixture.h"

namespace {

// Receivers in a Python process, one socket each on 127.0.0.1; each
// datagram comes back with the cells Python's csv module finds in it.
class TPythonReceivers {
 public:
  // One received datagram: cells is the field count of its first CSV record, 0 for an empty
  // payload, and bytes is the payload turned back from hex.
  struct TDatagram {
    int cells = 0;
    std::string bytes;
  };

  // Starts the script and reads its first output line, the ports. Each socket binds port 0, so the
  // system picks a free one and tests cannot collide on fixed numbers. When the process fails to
  // start or prints nothing, p_ports stays empty and Ready() answers false for any positive count.
  TPythonReceivers(const std::filesystem::path& folder, int count) {
    std::filesystem::path script = folder / "receivers.py";
    WriteBytes(script,
               "import csv, select, socket, sys\n"
               "socks = []\n"
               "for i in range(int(sys.argv[1])):\n"
               "    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
               "    s.bind(('127.0.0.1', 0))\n"
               "    socks.append(s)\n"
               "print(' '.join(str(s.getsockname()[1]) for s in socks), flush=True)\n"
               "waiting = set(socks)\n"
               "while waiting:\n"
               "    ready, _, _ = select.select(list(waiting), [], [], 30)\n"
               "    if not ready: break\n"
               "    for s in ready:\n"
               "        data = s.recv(70000)\n"
               "        if data == b'END':\n"
               "            waiting.discard(s)\n"
               "            continue\n"
               "        text = data.decode('utf-8')\n"
               "        cells = len(next(csv.reader([text]))) if text else 0\n"
               "        print(socks.index(s), cells, data.hex() or '-', flush=True)\n");
    p_pipe = popen(("python3 '" + script.string() + "' " + std::to_string(count)).c_str(), "r");
    if (!p_pipe) return;
    // Blocks until the script has bound every socket, because it prints the ports only after its
    // bind loop. A host added with one of these ports therefore never sends to an unbound socket.
    std::istringstream ports(ReadLine());
    for (int port; ports >> port;) p_ports.push_back(port);
  }
  ~TPythonReceivers() {
    // pclose waits for the script to exit. Without a Finish() that wait ends once select has seen
    // 30 seconds of silence.
    if (p_pipe) pclose(p_pipe);
  }
  bool Ready(int count) const { return static_cast<int>(p_ports.size()) == count; }
  int Port(int receiver) const { return p_ports.at(static_cast<size_t>(receiver)); }

  // Ends every receiver and answers what each got, in order.
  std::map<int, std::vector<TDatagram>> Finish() {
    TIdUDPClient end;
    // A socket leaves the script's waiting set when it reads END, so each port needs its own. Rows
    // already queued on that socket are read before it.
    for (int port : p_ports) end.SendBuffer("127.0.0.1", static_cast<TIdPort>(port), TIdBytes{'E', 'N', 'D'});
    std::map<int, std::vector<TDatagram>> got;
    // An empty line means the end of the output, since each datagram prints three non-empty
    // fields.
    for (std::string line; !(line = ReadLine()).empty();) {
      std::istringstream fields(line);
      int receiver = 0;
      TDatagram d;
      std::string hex;
      fields >> receiver >> d.cells >> hex;
      // The script prints "-" for an empty payload because >> cannot read an empty field.
      // Otherwise two digits make one byte: "2c" gives 44, a comma.
      for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
        d.bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      // An entry appears only for a receiver that got something, so count() can prove that one got
      // nothing.
      got[receiver].push_back(d);
    }
    pclose(p_pipe);
    // Keeps the destructor from closing the pipe a second time.
    p_pipe = nullptr;
    return got;
  }

 private:
  std::string ReadLine() {
    std::string line;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while (p_pipe && (c = std::fgetc(p_pipe)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    return line;
  }
  FILE* p_pipe = nullptr;
  std::vector<int> p_ports;
};

// Splits at '\n' and leaves any '\r' on the line. A closing newline adds no extra entry:
// "a\r\nb\r\n" gives two lines.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class UdpRows : public TallybookRun {
 protected:
  // Returns the stored entry, not the local one, so that a test can go on configuring it. Finish
  // with the reference before adding the next host, as the list may move its entries when it
  // grows.
  HostInfoType& AddHost(int port, bool exportIt = true) {
    HostInfoType udp;
    udp.exportLogContents.ExportIt = exportIt;
    udp.UDPHostPort = port;
    TheLogExportOptions.hostInfoList.push_back(udp);
    return TheLogExportOptions.hostInfoList.back();
  }
  bool HavePython() {
    FILE* probe = popen("python3 -c 'import csv' 2>/dev/null", "r");
    return probe && pclose(probe) == 0;
  }
};

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, and because
// the receivers must live in the test's own scope. It comes before AddHost, which needs the ports.
#define NEED_RECEIVERS(receivers, count)                    \
  if (!HavePython()) GTEST_SKIP() << "no python3";          \
  TPythonReceivers receivers(folder.Path(), count);         \
  ASSERT_TRUE(receivers.Ready(count))

TEST_F(UdpRows, WithNoColumnChosenEachDatagramHoldsEveryColumnEmpty) {
  NEED_RECEIVERS(receivers, 1);
  AddHost(receivers.Port(0));
  tallybook->InitializeAndStartLogs();
  Steps(2, 0.1);
  tallybook->StopLogs();
  std::string empty = "\"\"";
  // The first cell has no comma before it, so the loop adds 640 more to reach 641.
  for (int i = 1; i < 641; ++i) empty += ",\"\"";
  auto got = receivers.Finish();
  ASSERT_EQ(got[0].size(), 2u);
  EXPECT_EQ(got[0][0].cells, 641);
  EXPECT_EQ(got[0][1].bytes, empty);
}

// Two objects, ego and station, are logged in one step, so an unfiltered host gets two datagrams
// and a filtered one only its machine's. Receiver 1 serves two hosts that must both stay silent,
// one through an empty filter and one through ExportIt.
TEST_F(UdpRows, TheStationFilterAndTheHostsThatGetNothing) {
  NEED_RECEIVERS(receivers, 4);
  TZqHostCar* station = host.Scene().AddCar("Station", 100, 0, 1);
  host.World()->Cluster().SetMode(2);
  host.World()->Cluster().SetStation("S", station);
  auto id = [](IZqUnknown* car) { return std::to_string(ZqMust(Supports<IZqSceneObject>(car))->GetID()); };

  HostInfoType& master = AddHost(receivers.Port(0));
  master.exportLogContents.Contents = Columns({"ID"});
  master.ExportOnlyForSpecifiedMachines = true;
  master.SetMachinesArray("Master;");
  HostInfoType& none = AddHost(receivers.Port(1));
  none.ExportOnlyForSpecifiedMachines = true;
  none.SetMachinesArray("");
  HostInfoType& off = AddHost(receivers.Port(1), false);
  off.exportLogContents.Contents = Columns({"ID"});
  HostInfoType& named = AddHost(receivers.Port(2));
  named.exportLogContents.Contents = Columns({"ID"});
  named.ExportOnlyForSpecifiedMachines = true;
  // The empty part between the semicolons is dropped, which leaves "x" and "S"; only "S" matches a
  // station here.
  named.SetMachinesArray("x;;S");
  EXPECT_EQ(named.ClusterClientMachineNames, (std::vector<std::string>{"x", "S"}));
  AddHost(receivers.Port(3));
  AddHost(receivers.Port(3));

  tallybook->InitializeAndStartLogs();
  // Index 2 is the host with ExportIt off, after master and none. It gets no client at all.
  EXPECT_EQ(TheLogExportOptions.hostInfoList[2].UDPClient.get(), nullptr);
  Steps(1, 0.1);
  tallybook->StopLogs();
  auto got = receivers.Finish();
  ASSERT_EQ(got[0].size(), 1u);
  EXPECT_NE(got[0][0].bytes.find("\"" + id(ego) + "\""), std::string::npos);
  EXPECT_EQ(got.count(1), 0u);
  ASSERT_EQ(got[2].size(), 1u);
  EXPECT_NE(got[2][0].bytes.find("\"" + id(station) + "\""), std::string::npos);
  EXPECT_EQ(got[3].size(), 4u);  // two hosts, two objects each
}

TEST_F(UdpRows, AnUnresolvableHostIsToldOnceWhileTheOthersGetEveryRow) {
  NEED_RECEIVERS(receivers, 1);
  HostInfoType& lost = AddHost(4000);
  // The .invalid top-level domain is reserved, so this name cannot resolve on any network.
  lost.UDPHostIP = "no.such.host.invalid";
  AddHost(receivers.Port(0));
  ChooseCsvColumns({"Type"});
  tallybook->InitializeAndStartLogs();
  Steps(3, 0.1);
  // An object that is no scene object: an empty line and an empty datagram.
  TFakeVehicle nothing;
  nothing.answersSceneObject = false;
  TLogInstanceIdInformation info;
  tallybook->OnLogServerPushLog(0, &nothing, info);
  tallybook->StopLogs();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no.such.host.invalid:4000"), std::string::npos) << messages[0];
  auto got = receivers.Finish();
  // Three steps plus the pushed object. The CSV header goes to the file only, which is why the
  // file has five lines and the host four datagrams.
  ASSERT_EQ(got[0].size(), 4u);
  EXPECT_EQ(got[0][3].bytes, "");
  ASSERT_EQ(LogFileList().size(), 1u);
  EXPECT_EQ(ReadBytes(LogFileList()[0]), "\"Type\"\r\n\"uv\"\r\n\"uv\"\r\n\"uv\"\r\n\r\n");
}

// A UDP datagram over IPv4 carries at most 65,507 bytes of payload, so a 70,000-character cell
// fails on each of the three steps, yet only one message is expected.
TEST_F(UdpRows, ADatagramTooLongToSendIsToldOnceAndTheFileGetsItsRows) {
  // Another plug-in's column whose value no datagram can carry.
  OnCollectLogHeaderProc header{this, 1, [](ZqLoggerDictionaryClass* d) { d->SetItem("long", ""); }};
  OnCollectLogFrameProc frame{this, 1, [](ZqLoggerDictionaryClass* d, TLogExportOption, IZqObject*) {
                                d->SetItem("long", std::string(70000, 'x'));
                              }};
  tallybook->RegisterOnCollectLogHeaderProcedure(header);
  tallybook->RegisterOnCollectLogProcedure(frame);
  ChooseCsvColumns({"Type"});
  // With no columns chosen this host sends every column, "long" included, while the file holds
  // just "Type" and keeps its header and three rows.
  AddHost(9);
  tallybook->InitializeAndStartLogs();
  Steps(3, 0.1);
  tallybook->StopLogs();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("127.0.0.1:9"), std::string::npos) << messages[0];
  ASSERT_EQ(LogFileList().size(), 1u);
  EXPECT_EQ(Lines(ReadBytes(LogFileList()[0])).size(), 4u);
}

}  // namespace
