// The tour's rows for a rig: settings and services a rig reads at load,
// one module loaded and unloaded beside another, and the rig's values.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <atomic>
#include <memory>
#include <thread>

#include "TestHelmdeck.h"
#include "TestHost.h"
#include "Tour.h"
#include "Windows/WinSvc.h"
#include "Windows/ZqDeviceLibrary.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Checks the tour's commands for a rig from both ends: the log text a line adds, and what a peer,
// a plug-in or the settings and service stores see of it. Run returns just the text its line
// logged, and Refusal the error of a line meant to fail. The remote and cabin tests first run the
// start command, which writes addresses and ports to the settings, then read the ports back to aim
// their peer at them. Peers are python3 scripts, a thread, or a handler on the host's time step.
// The service table and the helmdeck pointer are global, so they are reset after each test.
class HostTourRig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Load lines name bare module files, which are looked up in this folder.
    host->SetPluginFolder(TV_TEST_MODULE_DIR);
    tour = std::make_unique<TZqTour>(host.Host(), host.Folder().Path().string());
  }
  void TearDown() override {
    // May point at a local of the test body, which is gone by now.
    theHelmdeck = nullptr;
    ZqSetServices({});
  }
  std::string Run(const std::string& line) {
    // The log grows through the whole test, so its length before the line marks where the line's
    // own text starts.
    const size_t from = host.LogText().size();
    tour->Execute(line);
    return host.LogText().substr(from);
  }
  std::string Refusal(const std::string& line) { return ZqTourRefusal(*tour, line); }
  bool Loaded(const std::string& file) const {
    for (const auto& p : host_const().Plugins())
      if (p->FileName() == file) return true;
    return false;
  }
  // Lets the const Loaded reach the host. The member itself is not const, so casting the const
  // away is well defined.
  const TTerravoxHost& host_const() const { return const_cast<TZqTestHost&>(host).Host(); }

  // Declared before the tour that is built from it, and so destroyed after it.
  TZqTestHost host;
  std::unique_ptr<TZqTour> tour;
};

// A peer of the cabin speaking the link byte for byte: sends one
// hand-packed datagram every 10 ms from 127.0.0.1 on the cabin's port and
// prints the cabin's inputs as they change; done once OK went down and up.
constexpr const char* kCabinPeer = R"(import socket, struct, sys, time, zlib
port = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", port))
s.settimeout(0.01)
body = struct.pack("<BffIffBBBfff", 0, 0.0, 0.0, 1500, 12.5, 0.0, 8, 0, 4, 0.01, -1.0, 0.5)
datagram = struct.pack("<HHII", 48, 0xEFEF, 0, zlib.crc32(body)) + body
assert len(datagram) == 48
last = None
pressed = False
end = time.time() + 5
while time.time() < end:
    s.sendto(datagram, ("127.0.0.2", port))
    try:
        d, _ = s.recvfrom(64)
    except socket.timeout:
        continue
    if len(d) != 42 or struct.unpack_from("<HH", d) != (42, 0xFEFE) or struct.unpack_from("<I", d, 8)[0] != zlib.crc32(d[12:]):
        print("bad state", flush=True)
        continue
    now = (struct.unpack_from("<I", d, 22)[0], d[33])
    if now != last:
        print("accel %d buttons %d" % now, flush=True)
        last = now
    pressed = pressed or now[1] & 4
    if pressed and not now[1] & 4:
        break
)";

// Runs a Python script in the background; its output once it ended.
class TPythonPeer {
 public:
  TPythonPeer(const TZqTempFolder& folder, const char* script, const std::string& arguments) {
    const std::string file = folder.File("peer.py");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python3 opens it.
    std::ofstream(file) << script;
    // Standard error joins the pipe, so a Python traceback turns up in the text a failing test
    // prints.
    p_pipe = popen(("python3 '" + file + "' " + arguments + " 2>&1").c_str(), "r");
  }
  ~TPythonPeer() {
    // pclose waits for the script to end. Both scripts end by themselves: the cabin's loop runs
    // for 5 s at most, and the listener's receive times out after 5 s.
    if (p_pipe) pclose(p_pipe);
  }
  // A copy would close the same pipe a second time.
  TPythonPeer(const TPythonPeer&) = delete;
  TPythonPeer& operator=(const TPythonPeer&) = delete;
  // The next line it printed, waiting for it.
  std::string Line() {
    // fgets keeps the line break, so callers compare with "\n" at the end. An empty string means
    // the script has ended or did not start.
    char buffer[256];
    return p_pipe && fgets(buffer, sizeof buffer, p_pipe) ? std::string(buffer) : std::string();
  }
  // Reads until the script closes its output, so it blocks until the script is done. Lines already
  // taken by Line are not in the result.
  std::string Output() {
    std::string text;
    char buffer[256];
    while (p_pipe && fgets(buffer, sizeof buffer, p_pipe)) text += buffer;
    if (p_pipe) pclose(p_pipe);
    // Cleared so that the destructor does not close it again, and a later Line returns an empty
    // string.
    p_pipe = nullptr;
    return text;
  }

 private:
  FILE* p_pipe = nullptr;
};

// The rig's listener and its report: takes one datagram on the listening
// port, prints it in hex, answers the station with a frame of six lines.
constexpr const char* kRemoteListener = R"(import socket, sys
listening, station = int(sys.argv[1]), int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", listening))
s.settimeout(5)
print("ready", flush=True)
d, sender = s.recvfrom(65536)
print(d.hex(), sender[0], flush=True)
frame = "WheelAngleHardwareValue=-12.5\r\nThrottleHardwareValue=0.25\r\nBrakeHardwareValue=0\r\nAppliedSteeringValue=0.1\r\nAppliedThrottleValue=0.2\r\nAppliedBrakeValue=0.3\r\n"
s.sendto(frame.encode(), ("127.0.0.1", station))
)";

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

using HostTourRigPlugins = HostTourRig;
using HostTourRigCabin = HostTourRig;
using HostTourRigRemote = HostTourRig;

TEST_F(HostTourRigRemote, TheRigsListenerGetsTheTextAndItsFrameIsShownJoined) {
  if (!HavePython()) GTEST_SKIP() << "no python3";
  EXPECT_EQ(Run("rig remote start"), "remote station started at 127.0.0.1\n");
  // The default of 0 stands for a missing setting and is caught by the assertions below, before a
  // peer is started on it.
  const int listening = globalEnvironment->ReadIntegerFrom("Helmdeck", "", "RemoteControlListeningPort", 0);
  const int station = globalEnvironment->ReadIntegerFrom("Helmdeck", "", "RemoteHostPort", 0);
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "RemoteControlHostIP", ""), "127.0.0.1");
  EXPECT_TRUE(globalEnvironment->ReadBoolFrom("Helmdeck", "", "StartRemoteControl", false));
  ASSERT_GT(listening, 0);
  ASSERT_GT(station, 0);
  EXPECT_NE(listening, station);

  TPythonPeer rig(host.Folder(), kRemoteListener, std::to_string(listening) + " " + std::to_string(station));
  // The script prints this after its bind. Sending any earlier could lose the datagram, as nobody
  // would be listening yet.
  ASSERT_EQ(rig.Line(), "ready\n");
  // Blanks inside kept, as one datagram.
  EXPECT_EQ(Run("rig remote send START  drive=1"), "remote sent 14 byte(s) to port " + std::to_string(listening) + "\n");
  // 14 bytes in hex: "START", the two blanks as 2020, then "drive=1". Nothing is added at the end,
  // neither a line break nor a zero.
  EXPECT_EQ(rig.Line(), "5354415254202064726976653d31 127.0.0.1\n");
  // The six lines arrive as one datagram with CR LF ends and are shown joined by " | "; the last
  // line end adds no empty piece.
  EXPECT_EQ(Run("rig remote show"),
            "remote: WheelAngleHardwareValue=-12.5 | ThrottleHardwareValue=0.25 | BrakeHardwareValue=0 | "
            "AppliedSteeringValue=0.1 | AppliedThrottleValue=0.2 | AppliedBrakeValue=0.3\n");
  // Still the last frame until the clock moves; then an old frame is no answer.
  EXPECT_NE(Run("rig remote show").find("AppliedBrakeValue=0.3"), std::string::npos);
  // Waits for the script to end, so no further frame can come in during the check below.
  rig.Output();
  // Moving the clock is what makes the frame shown above an old one.
  Run("step 0.01");
  EXPECT_NE(Refusal("rig remote show").find("the rig sent the station nothing within 2 s"), std::string::npos);
}


TEST_F(HostTourRigRemote, LinesSentWhileAStepRunsAreThatStepsFrame) {
  // As a rig sends from its per-frame work: before the step's end.
  std::vector<std::string> lines;
  // Captured by reference and still 0 here; it gets its value after the start command and before
  // the first step, which is when the handler needs it.
  int station = 0;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // Hooked under `this` as the owner, the key by which it is taken out at the end.
  HookEvent<ZqEvent::TimeStep>(&host.Host(), this, [&](double) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(station));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One datagram for each line, so the station has to gather several of them into the frame of
    // one step.
    for (const std::string& line : lines)
      sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  });
  Run("rig remote start");
  station = globalEnvironment->ReadIntegerFrom("Helmdeck", "", "RemoteHostPort", 0);
  lines = {"AppliedThrottleValue=0.5", "AppliedBrakeValue=0.75"};
  Run("step 0.01");
  EXPECT_EQ(Run("rig remote show"), "remote: AppliedThrottleValue=0.5 | AppliedBrakeValue=0.75\n");
  // A shorter second frame shows that a step's lines replace those of the step before: the
  // throttle must be gone, not carried over.
  lines = {"AppliedBrakeValue=0"};
  Run("step 0.01");
  EXPECT_EQ(Run("rig remote show"), "remote: AppliedBrakeValue=0\n");
  // With no lines the handler sends nothing, and the earlier frame must not be shown in place of
  // an answer.
  lines.clear();
  Run("step 0.01");
  EXPECT_NE(Refusal("rig remote show").find("nothing within 2 s"), std::string::npos);
  // The handler refers to locals of this test while the host outlives them, so it goes before they
  // do, and before its socket is closed.
  host->RemoveEventHandlers(this);
  close(fd);
}

TEST_F(HostTourRigPlugins, SettingsAreWrittenToTheStoreTheRigReads) {
  // "-" stands for no section: the log leaves that part out, and the value is read back with an
  // empty section name.
  EXPECT_EQ(Run("settings set Helmdeck - SERVERIP 127.0.0.2"), "setting Helmdeck/SERVERIP = \"127.0.0.2\"\n");
  // The value runs to the end of the line, with its two blanks in a row kept.
  EXPECT_EQ(Run("settings set Helmdeck Wheel Name SENSO Wheel  2"),
            "setting Helmdeck/Wheel/Name = \"SENSO Wheel  2\"\n");
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "SERVERIP", "?"), "127.0.0.2");
  // The text is there but is no integer, so the caller's default of -1 comes back.
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "", "SERVERIP", -1), -1);
  // Names are matched without regard to case: written as Helmdeck, Wheel and Name, read here in
  // lower case.
  EXPECT_EQ(globalEnvironment->ReadStringFrom("helmdeck", "wheel", "name", "?"), "SENSO Wheel  2");
  EXPECT_NE(Refusal("settings set Helmdeck - KEY").find("missing value"), std::string::npos);
  EXPECT_NE(Refusal("settings get Helmdeck - KEY").find("settings command"), std::string::npos);
}

TEST_F(HostTourRigPlugins, ServicesFillAndEmptyTheServiceTable) {
  EXPECT_EQ(Run("services set SensoDrv running"), "service SensoDrv running\n");
  EXPECT_EQ(Run("services set Other stopped"), "service Other stopped\n");
  // A second set changes the entry instead of adding one, which is why the table still has two
  // entries below.
  EXPECT_EQ(Run("services set SensoDrv stopped"), "service SensoDrv stopped\n");
  std::vector<TZqServiceEntry> table = ZqGetServices();
  ASSERT_EQ(table.size(), 2u);
  for (const TZqServiceEntry& s : table) EXPECT_FALSE(s.running) << s.name;
  // "none" takes the entry out altogether, unlike "stopped", and the name matches SensoDrv in
  // spite of its case.
  EXPECT_EQ(Run("services set sensodrv none"), "service sensodrv removed\n");
  // The earlier table is a copy, so it has to be fetched again to show the removal.
  table = ZqGetServices();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].name, "Other");
  EXPECT_NE(Refusal("services set X paused").find("service state"), std::string::npos);
}

TEST_F(HostTourRigPlugins, OneModuleUnloadsAndTheOtherKeepsItsHandlers) {
  EXPECT_EQ(Run("load RecordsEvents.so"), "plug-in RecordsEvents.so loaded\n");
  // Both counts are taken with just the first module loaded; they are what must be left once the
  // second has gone.
  const size_t timeSteps = host->GetEventHandlers(ZqEvent::TimeStep).size();
  const size_t editorShows = host->GetEventHandlers(ZqEvent::EventEditorShow).size();
  // With no handler here the later comparison would hold for two empty lists and prove nothing.
  ASSERT_GT(timeSteps, 0u);
  EXPECT_EQ(Run("load EditsEvents.so"), "plug-in EditsEvents.so loaded\n");
  // Makes sure the second module did add a handler, so that its removal can be seen.
  ASSERT_GT(host->GetEventHandlers(ZqEvent::EventEditorShow).size(), editorShows);

  // It leaves its handlers to the host: taken out and named, as at exit.
  EXPECT_EQ(Run("unload EditsEvents.so"),
            "plug-in EditsEvents.so left event handlers at unload: 99, 100\nplug-in EditsEvents.so unloaded\n");
  EXPECT_FALSE(Loaded("EditsEvents.so"));
  EXPECT_TRUE(Loaded("RecordsEvents.so"));
  EXPECT_EQ(host->GetEventHandlers(ZqEvent::TimeStep).size(), timeSteps);
  EXPECT_EQ(host->GetEventHandlers(ZqEvent::EventEditorShow).size(), editorShows);
  // Runs the remaining handlers with the other module gone; a leftover handler of that module
  // would be called here.
  Run("step 0.1");

  // Loaded again after its unload, as a fresh module.
  EXPECT_EQ(Run("load EditsEvents.so"), "plug-in EditsEvents.so loaded\n");
  // Without a name, unload takes out all the modules, both of them at this point.
  Run("unload");
  EXPECT_TRUE(host->Plugins().empty());
}

TEST_F(HostTourRigPlugins, LeftoversOfAnUnloadedModuleArePurgedAndReported) {
  // What it registers hangs on a driven car.
  host->NewProject("p");
  // The car has to be there and driven before the load, since the module registers its things
  // while it loads.
  host->Scene().SetDrivenCar(ZqMust(host->Scene().AddCar("Ego", 10, 5, 1), "car"));
  Run("load LeavesEverything.so");
  const std::string said = Run("unload LeavesEverything.so");
  EXPECT_NE(said.find("plug-in LeavesEverything.so left menu items at unload: 1\n"), std::string::npos) << said;
  // The leftovers are reported before the closing line, so "unloaded" stands last.
  EXPECT_TRUE(said.ends_with("plug-in LeavesEverything.so unloaded\n")) << said;
  // The click finds no such item: it was taken out along with the module that made it.
  EXPECT_FALSE(host->MainForm().ClickMenuItem("Left behind"));
  EXPECT_TRUE(host->Plugins().empty());
}

TEST_F(HostTourRigPlugins, LoadAndUnloadRefuseWhatIsNoModuleOfTheFolder) {
  // Gives the first case below a module that is already loaded, and the final count its 1.
  Run("load RecordsEvents.so");
  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"load RecordsEvents.so", "is loaded already"},
      {"load ../plugins/Tilehaul.so", "not \"../plugins/Tilehaul.so\""},
      {"load Absent.so", "Absent.so did not load"},
      {"load NoEntry.so", "NoEntry.so did not load"},
      {"unload Absent.so", "no plug-in Absent.so is loaded"},
      {"unload A.so B.so", "unexpected"},
  };
  // The line is run a second time only to fill the message of a failed expectation.
  for (const auto& c : cases)
    EXPECT_NE(Refusal(c.line).find(c.refusal), std::string::npos) << c.line << ": " << Refusal(c.line);
  // None of the refused lines loaded anything, nor did they unload the module that was there.
  EXPECT_EQ(host->Plugins().size(), 1u);
}

TEST_F(HostTourRigCabin, APeerOfTheLinkSeesTheInputsAndIsShownFieldByField) {
  if (!HavePython()) GTEST_SKIP() << "no python3";
  EXPECT_EQ(Run("rig cabin start"), "cabin started at 127.0.0.2\n");
  // The cabin and its peer use the same port number on two loopback addresses, so both fit on one
  // machine.
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "SERVERIP", ""), "127.0.0.2");
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "LISTEN_IP", ""), "127.0.0.1");
  const int port = globalEnvironment->ReadIntegerFrom("Helmdeck", "", "COMMUNICATION_PORT", 0);
  ASSERT_GT(port, 0);
  // Before the peer: no one to send to, so the input goes in at once.
  EXPECT_EQ(Run("rig cabin set brake 7"), "cabin brake 7\n");

  // Sends its datagram again in every round, so the cabin hears it whenever it starts listening,
  // and prints the inputs just when they change.
  TPythonPeer peer(host.Folder(), kCabinPeer, std::to_string(port));
  // The figures come from the script's packed body: 1500, 12.5 and, at its end, 0.01, -1.0 and
  // 0.5. Body and header are 36 + 12 = 48 bytes, the length the script asserts.
  EXPECT_EQ(Run("rig cabin show"), "cabin: power on, platform 3, speed 12.500, rpm 1500, heave 0.010 roll -1.000 pitch 0.500\n");
  EXPECT_EQ(Run("rig cabin set accelerator 128"), "cabin accelerator 128\n");
  // A press is down and up again. The script ends once it has seen both, so this line is what lets
  // Output return before the 5 s are over.
  EXPECT_EQ(Run("rig cabin press OK"), "cabin OK pressed\n");
  const std::string seen = peer.Output();
  // Bit 4 of the buttons is OK. The accelerator's line must come first, without the button,
  // because the set command ran before the press.
  const size_t accel = seen.find("accel 128 buttons 0\n");
  const size_t down = seen.find("accel 128 buttons 4\n");
  ASSERT_NE(accel, std::string::npos) << seen;
  ASSERT_NE(down, std::string::npos) << seen;
  EXPECT_LT(accel, down) << seen;
  // The last change seen is the release, with the accelerator still at 128.
  EXPECT_TRUE(seen.ends_with("accel 128 buttons 0\n")) << seen;
  // The script prints this for a datagram of the wrong length, marker or checksum.
  EXPECT_EQ(seen.find("bad state"), std::string::npos) << seen;
}

TEST_F(HostTourRigCabin, ASilentPeerFailsTheLineNamingIt) {
  Run("rig cabin start");
  // No peer was started, so the line waits its 2 s and then fails by naming who stayed silent.
  EXPECT_NE(Refusal("rig cabin show").find("the cabin's peer sent nothing within 2 s"), std::string::npos);
  EXPECT_NE(Refusal("rig cabin start").find("running already"), std::string::npos);
  EXPECT_NE(Refusal("rig cabin set gear 1.5").find("a whole number from 0 to 255"), std::string::npos);
  EXPECT_NE(Refusal("rig cabin press HOME").find("cabin button"), std::string::npos);
}

// The wheel's CAN bus as its driver sees it: the stand-in's own entries.
struct TWheelBus {
  // Handed to the library by pointer, so its layout must match the library's: 4 + 1 + 1 + 8 bytes,
  // padded to 16.
  struct TMsg {
    uint32_t ID;
    uint8_t MSGTYPE, LEN, DATA[8];
  };
  TWheelBus() : module(ZqMust(LoadDeviceLibrary("PCANBasic"), "PCANBasic")) {
    // Entries are found by name and the pointer types below are taken on trust, so a signature
    // must be changed together with the library's. The library has to be loaded before, which the
    // initializer list sees to.
    GetDeviceProc(module, "CAN_Initialize", initialize);
    GetDeviceProc(module, "CAN_Uninitialize", uninitialize);
    GetDeviceProc(module, "CAN_Write", write);
    GetDeviceProc(module, "CAN_Read", read);
    GetDeviceProc(module, "PCANSim_Reset", reset);
    reset();
  }
  ~TWheelBus() {
    // The reset entry lives in the library, so it is called before the library is freed.
    reset();
    FreeDeviceLibrary(module);
  }
  void Torque() {
    // Identifier 0x201, message type 0 and eight zero bytes, written to the channel 0x51 that the
    // test opens.
    TMsg m{0x201, 0, 8, {}};
    write(0x51, &m);
  }
  HMODULE module;
  uint32_t (*initialize)(uint16_t, uint16_t, uint8_t, uint32_t, uint16_t) = nullptr;
  uint32_t (*uninitialize)(uint16_t) = nullptr;
  uint32_t (*write)(uint16_t, TMsg*) = nullptr;
  uint32_t (*read)(uint16_t, TMsg*, void*) = nullptr;
  void (*reset)() = nullptr;
};

TEST_F(HostTourRigCabin, TheWheelStandInAnswersTheAngleTurnedInCounts) {
  TWheelBus bus;
  // No channel open: the position is set at once.
  EXPECT_EQ(Run("rig wheel turn 90"), "wheel at 90 degrees (10000 counts)\n");
  // 0 means success for the calls checked here.
  ASSERT_EQ(bus.initialize(0x51, 0x14, 0, 0, 0), 0u);
  // The wheel answers a torque message, so one is written before reading.
  bus.Torque();
  TWheelBus::TMsg answer{};
  ASSERT_EQ(bus.read(0x51, &answer, nullptr), 0u);
  EXPECT_EQ(answer.ID, 0x211u);
  // 10000 is 0x2710, sent lowest byte first: 10 27 00 00.
  EXPECT_EQ(std::vector<uint8_t>(answer.DATA, answer.DATA + 4), (std::vector<uint8_t>{0x10, 0x27, 0, 0}));

  // A driver that writes its torque: the line returns once two were answered.
  std::atomic<bool> driving{true};
  // Needed because the turn command blocks until torque messages were answered, so they have to
  // come from another thread. The flag is atomic as both threads use it.
  std::thread driver([&] {
    while (driving) {
      bus.Torque();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // 90 degrees are 10000 counts, so -45.0045 degrees are -5000.5. The result is -5001, where
  // cutting off the fraction would give -5000.
  EXPECT_EQ(Run("rig wheel turn -45.0045"), "wheel at -45.0045 degrees (-5001 counts)\n");
  // Stopped and joined before the next line, which needs a silent driver, and before the bus the
  // thread uses is closed.
  driving = false;
  driver.join();
  // One that stays silent fails the line.
  EXPECT_NE(Refusal("rig wheel turn 1").find("the wheel's driver sent no torque within 2 s"), std::string::npos);
  bus.uninitialize(0x51);
}

using HostTourRigRoads = HostTourRig;

TEST_F(HostTourRigRoads, BothLaysLanesEachWay) {
  host->NewProject("p");
  // Two lanes of width 3.5 and a placement, but no "both": one direction.
  EXPECT_EQ(Run("road add One straight 100 2 3.5 at 0 0 90"), "road One added\n");
  // "both" may follow the lane count directly, with width and placement left out.
  EXPECT_EQ(Run("road add Two straight 100 2 both"), "road Two added\n");
  // Here it follows the placement, so it closes the line in both forms.
  EXPECT_EQ(Run("road add Three curve 50 80 1 3 at 5 5 0 both"), "road Three added\n");
  const auto& roads = ZqMust(host->World(), "world")->Roads();
  ASSERT_EQ(roads.size(), 3u);
  EXPECT_EQ(roads[0]->GetDirectionCount(), 1);
  EXPECT_EQ(roads[1]->GetDirectionCount(), 2);
  EXPECT_EQ(roads[2]->GetDirectionCount(), 2);
  // Nothing may follow "both"; the 2 after it is refused and not read as a lane count.
  EXPECT_NE(Refusal("road add Four straight 100 both 2").find("unexpected"), std::string::npos);
}

TEST_F(HostTourRigCabin, HelmdeckPrintsTheRigsValuesOrNone) {
  EXPECT_EQ(Run("helmdeck"), "helmdeck: none\n");
  TZqTestHelmdeck rig;
  // These values are exact in binary, so the three printed decimals hold no rounding. Hardware and
  // applied values differ, so a mix-up of the two would show.
  rig.wheel = -90.5f;
  rig.throttle = 0.25f;
  rig.brake = 1;
  rig.appliedSteering = 0.125f;
  rig.appliedThrottle = 0.5f;
  rig.appliedBrake = 0;
  rig.lights = 6;
  rig.seatBelt = true;
  // The command reads through this pointer each time, so the seat belt opened below shows without
  // setting it again.
  theHelmdeck = &rig;
  EXPECT_EQ(Run("helmdeck"),
            "helmdeck: hardware wheel -90.500 throttle 0.250 brake 1.000, applied steering 0.125 throttle 0.500 "
            "brake 0.000, lights 6, seat belt fastened\n");
  rig.seatBelt = false;
  EXPECT_NE(Run("helmdeck").find("seat belt open"), std::string::npos);
}

}  // namespace
