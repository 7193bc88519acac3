// The 3-DOF platform link against the simulated cabin on 127.0.0.2; the
// link listens on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "HelmdeckUtils.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "Vcl/HostClock.h"
#include "ZqCore/ZqFilters.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Stores v with its lowest byte first, whatever the byte order of the machine. Put(d, 21, 3000)
// leaves B8 0B 00 00 in bytes 21 to 24, as 3000 is 0x0BB8. The caller keeps at no higher than 44,
// since four bytes are written without a range check.
void Put(std::array<uint8_t, 48>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// zlib.crc32 of the bytes, from Python; none when there is no python3.
std::optional<uint32_t> PythonCrc32(const uint8_t* data, size_t size) {
  std::string hex;
  // Two hex digits and the terminator that snprintf adds.
  char byte[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    hex += byte;
  }
  // The data travels inside the command itself, as hex digits, so nothing in it needs quoting for
  // the shell. Error output is dropped because a missing python3 is an expected outcome here.
  std::string command = "python3 -c \"import zlib; print(zlib.crc32(bytes.fromhex('" + hex + "')))\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  char line[64] = {};
  bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // pclose stands first in the condition so that the pipe is closed even when nothing could be
  // read. A shell that finds no python3 exits with a non-zero status, which ends here as nullopt.
  if (pclose(pipe) != 0 || !read) return std::nullopt;
  // stoul stops at the newline that print adds, and an unsigned long holds the whole 32-bit range.
  return static_cast<uint32_t>(std::stoul(line));
}

// A UDP socket on another loopback address.
class TForeignSender {
 public:
  // The port stays 0, so the system picks a free one; for these tests only the source address
  // matters. A failed bind is remembered in p_bound and makes Send answer false.
  explicit TForeignSender(const char* ip) : p_socket(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &local.sin_addr);
    p_bound = bind(p_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }
  ~TForeignSender() { close(p_socket); }
  // The target is the address the link listens on. True means that the whole datagram was handed
  // to the system, not that the link has taken it in.
  bool Send(const std::vector<uint8_t>& bytes, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    return p_bound && sendto(p_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                          static_cast<ssize_t>(bytes.size());
  }

 private:
  int p_socket;
  bool p_bound;
};

// Each test gets its own simulated cabin and a fresh link that is not yet connected. The
// addresses, the port and the limits are globals, so SetUp sets them before the link is created
// and TearDown puts the address and port values back for the tests that follow.
class NerevoNetwork : public ::testing::Test {
 protected:
  TZqTestHost host;
  TNerevoCabinSim cabin{"127.0.0.2"};
  Owned<NerevoNetworkManagerClass> link;

  void SetUp() override {
    // The cabin and the link use the same port number. Both can hold it because they bind
    // different loopback addresses.
    COMMUNICATION_PORT = cabin.GetPort();
    SERVERIP = "127.0.0.2";
    LISTEN_IP = "127.0.0.1";
    PLATFORM_DEFAULTS = PLATFORM_LIMITS = TPlatformLimits();
    link = Create<NerevoNetworkManagerClass>();
  }
  void TearDown() override {
    // The link goes first, while the cabin it talks to and the settings it was opened with are
    // still in place.
    link.reset();
    LISTEN_IP = "0.0.0.0";
    SERVERIP = "127.0.0.1";
    COMMUNICATION_PORT = 1234;
  }
  // Connected, with the cabin answering.
  void Connect() { ASSERT_TRUE(link->TestConnection()); }
  // Make takes a command and the platform state that confirms it. Stopping is command 5 until
  // state 1, command 2 until state 4, then 5 and state 1 again. An ASSERT that fails in a helper
  // leaves the helper only, but the test is marked as failed.
  void RunStop() {
    ASSERT_TRUE(link->Make(5, 1));
    ASSERT_TRUE(link->Make(2, 4));
    ASSERT_TRUE(link->Make(5, 1));
  }
  // Starting first runs the whole stop sequence, then goes through state 4 to state 3, the state
  // in which poses are accepted.
  void RunStart() {
    RunStop();
    ASSERT_TRUE(link->Make(2, 4));
    ASSERT_TRUE(link->Make(4, 3));
  }
  // Returns once the link shows the new inputs. The wait compares the digital word and the
  // steering angle alone, so a test that changes another field has to wait for that field itself.
  void SetCabinInputs(const TCabinSimInputs& inputs) {
    cabin.SetInputs(inputs);
    ASSERT_TRUE(WaitUntil([&] { return link->GetCabinInput().DigitalInput == inputs.digital &&
                                       link->GetCabinInput().steerAngle == inputs.steerAngle; }));
  }
};

// Builds the 48 bytes by hand: the length in byte 0, the checksum in bytes 8 to 11 and the data
// from byte 12 on. Bytes not set here have to arrive as zero.
TEST_F(NerevoNetwork, TheCabinGetsTheHandBuiltDatagram) {
  std::array<uint8_t, 48> expected{};
  expected[0] = 48;
  expected[2] = 0xEF;
  expected[3] = 0xEF;
  // The flag is a single byte on the wire: the 0x101 given to SendVibration below arrives as its
  // low byte, 0x01.
  expected[12] = 0x01;
  // The frequency-like second argument of SendVibration, 12, comes before the first one, 0.5, in
  // the datagram.
  Put(expected, 13, std::bit_cast<uint32_t>(12.0f));
  Put(expected, 17, std::bit_cast<uint32_t>(0.5f));
  Put(expected, 21, 3000);
  Put(expected, 25, std::bit_cast<uint32_t>(88.5f));
  // The checksum covers the 36 bytes from 12 to 47, so those have to be complete before it is
  // computed. Its own place lies outside that range, and filling it in afterwards changes nothing.
  std::optional<uint32_t> crc = PythonCrc32(expected.data() + 12, 36);
  if (!crc) GTEST_SKIP() << "python3 is not there to compute zlib.crc32";
  Put(expected, 8, *crc);

  Connect();
  link->SendSpeed(88.5f);
  link->SendRPM(3000);
  link->SendVibration(0.5f, 12.0f, 0x101);
  VclAdvanceClock(0.02);  // the keep-alive timer sends what is pending
  EXPECT_TRUE(WaitUntil([&] { return cabin.GetReceived().back() == expected; }));
  EXPECT_EQ(cabin.GetBadCount(), 0);
}

TEST_F(NerevoNetwork, CabinInputsArriveDecoded) {
  Connect();
  cabin.SetInputs({-123.25f, 256, 128, 3, 0x8088, 0x15, 0});
  // The angle serves as the sign that the new state has arrived. -123.25 has an exact float form,
  // so comparing with == works.
  ASSERT_TRUE(WaitUntil([&] { return link->GetCabinInput().steerAngle == -123.25f; }));
  // One copy is taken so that the checks below all look at the same state, even if another
  // datagram comes in between.
  CabinInputControlType in = link->GetCabinInput();
  EXPECT_EQ(in.connectionStatus, 4);
  EXPECT_EQ(in.AccelInput, 256u);
  EXPECT_EQ(in.BrakeInput, 128u);
  EXPECT_EQ(in.GearInput, 3);
  EXPECT_EQ(in.DigitalInput, 0x8088);
  EXPECT_EQ(in.ButtonInput, 0x15);
}

TEST_F(NerevoNetwork, ABadChecksumRefreshesTheTimeOnly) {
  Connect();
  SetCabinInputs({10, 0, 0, 0, 0, 0, 0});
  // The fault is set before the new angle, so no datagram with a good checksum can carry the 20.
  cabin.SetFaults({false, true, false});
  cabin.SetInputs({20, 0, 0, 0, 0, 0, 0});
  int64_t seen = link->GetLastUDPRead();
  ASSERT_TRUE(WaitUntil([&] { return link->GetLastUDPRead() > seen; }));
  seen = link->GetLastUDPRead();
  // The first wait may have been met by a good datagram that was sent before the fault was set.
  // Waiting for a second refresh makes sure a later one has been read too.
  ASSERT_TRUE(WaitUntil([&] { return link->GetLastUDPRead() > seen; }));
  EXPECT_EQ(link->GetCabinInput().steerAngle, 10);
}

TEST_F(NerevoNetwork, WrongLengthsAndOtherSendersAreIgnored) {
  Connect();
  cabin.SetFaults({true, false, false});  // only what the test sends
  // The state datagrams already on their way come in first.
  int64_t seen = link->GetLastUDPRead();
  // Looks every 25 ms, for a second at most, and stops when the read time has not moved between
  // two looks. From then on, seen is the time of the last datagram the cabin sent by itself.
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (link->GetLastUDPRead() == seen) break;
    seen = link->GetLastUDPRead();
  }
  cabin.SetInputs({30, 0, 0, 0, 0, 0, 0});
  // Built after SetInputs, so it carries the angle 30. The silenced cabin does not send that state
  // of its own accord.
  std::vector<uint8_t> state = cabin.StateDatagram();
  // One byte too few and one too many, so that a check for a minimum length alone would not pass.
  std::vector<uint8_t> shorter(state.begin(), state.end() - 1), longer = state;
  longer.push_back(0);
  cabin.SendRaw(shorter);
  cabin.SendRaw(longer);
  TForeignSender other("127.0.0.3");
  ASSERT_TRUE(other.Send(state, cabin.GetPort()));
  // The foreign datagram was sent last, so its count also tells that the two before it have been
  // handled. A count of exactly 1 shows that wrong lengths from the cabin are not counted as
  // foreign.
  ASSERT_TRUE(WaitUntil([&] { return link->GetForeignDatagrams() == 1; }));
  // Unlike a bad checksum, a wrong length or a wrong sender does not even refresh the read time.
  EXPECT_EQ(link->GetLastUDPRead(), seen);
  EXPECT_NE(link->GetCabinInput().steerAngle, 30);
  cabin.SendRaw(state);  // the same from the cabin counts
  ASSERT_TRUE(WaitUntil([&] { return link->GetCabinInput().steerAngle == 30; }));
}

TEST_F(NerevoNetwork, StopAndStartRunTheirHandshakes) {
  Connect();
  RunStart();
  // The leading 0 is there before the first Make; then come 5, 2, 5 from the stop sequence and 2,
  // 4 from the start.
  EXPECT_EQ(cabin.GetCommands(), (std::vector<uint8_t>{0, 5, 2, 5, 2, 4}));
  EXPECT_EQ(cabin.GetPlatformStatus(), 3);
  EXPECT_EQ(link->GetMotionInput().PlatformStatus, 3);
  EXPECT_EQ(cabin.GetBadCount(), 0);
}

TEST_F(NerevoNetwork, AHandshakeNobodyConfirmsAnswersFalse) {
  Connect();
  // The third fault keeps the cabin from confirming commands, so Make has to give up by itself.
  cabin.SetFaults({false, false, true});
  EXPECT_FALSE(link->Make(4, 3));  // the platform stays in state 1
  // A failed handshake does not close the link.
  EXPECT_TRUE(link->GetActive());
}

// Without a link Make reports success and sends nothing, so stop and start sequences run through
// when no platform is connected.
TEST_F(NerevoNetwork, MakeWithoutALinkAnswersTrue) {
  EXPECT_FALSE(link->GetActive());
  EXPECT_TRUE(link->Make(5, 1));
  EXPECT_TRUE(link->Make(4, 3));
  EXPECT_EQ(cabin.GetReceivedCount(), 0);
}

TEST_F(NerevoNetwork, ASilentCabinIsDisconnectedAfterAHundredPolls) {
  cabin.SetFaults({true, false, false});
  // Opening the socket succeeds without an answer from the cabin; it is the connection check that
  // sends the polls and closes the link when they stay unanswered.
  ASSERT_TRUE(link->ConnectNetwork());
  EXPECT_FALSE(link->IsCurrentConnectionOK());
  EXPECT_FALSE(link->GetActive());
  // The cabin may still be reading the last polls when the link has given up, so the exact count
  // is taken after this wait.
  ASSERT_TRUE(cabin.WaitForReceived(100, 2000));
  EXPECT_EQ(cabin.GetReceivedCount(), 100);
  EXPECT_TRUE(link->Make(5, 1));  // no link: runs through
}

TEST_F(NerevoNetwork, CabinPowerFollowsDigitBitThree) {
  Connect();
  ASSERT_TRUE(link->InitializeCabin());
  ASSERT_TRUE(WaitUntil([&] { return link->GetCabinInput().connectionStatus == 3; }));
  // Byte 33 carries the digital outputs, and 8 is 1 << 3, the bit that switches the cabin on.
  EXPECT_EQ(cabin.GetReceived().back()[33], 8);
  EXPECT_FALSE(link->InitializeCabin());  // only from 0 or 4
  link->ReleaseCabin();
  // No wait is needed here: when ReleaseCabin returns, the link already shows state 4.
  EXPECT_EQ(link->GetCabinInput().connectionStatus, 4);
  EXPECT_EQ(cabin.GetConnectionStatus(), 4);
}

TEST_F(NerevoNetwork, AWildcardBindingRefusesThePortTheCabinHolds) {
  LISTEN_IP = "0.0.0.0";
  // Emptied first so that the last line checked below comes from this attempt.
  ClearDeviceLog();
  EXPECT_FALSE(link->ConnectNetwork());
  EXPECT_FALSE(link->GetActive());
  ASSERT_FALSE(DeviceLogLines().empty());
  EXPECT_NE(DeviceLogLines().back().find("did not open"), std::string::npos);
}

// ------------------------------------------------------------ poses

class NerevoNetworkPoses : public NerevoNetwork {
 protected:
  void SetUp() override {
    NerevoNetwork::SetUp();
    link->SetFilterMotionPlatformOutput(true);
    // Poses are dropped unless the platform is in state 3. The cabin is put into it directly,
    // without the start handshake, and the wait makes sure the link knows before a test sends its
    // first pose.
    cabin.SetPlatformStatus(3);
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return link->GetMotionInput().PlatformStatus == 3; }));
  }
  // Limits the filter reaches in one step, so only the scaling shows.
  void Unhindered() {
    // Accelerations and velocities are lifted, while the position limits stay at their defaults of
    // 30, 7 and 3, because the scaling maps onto them.
    for (double TPlatformLimits::*f : {&TPlatformLimits::Max_Heave_Acc, &TPlatformLimits::Max_Roll_Acc,
                                       &TPlatformLimits::Max_Pitch_Acc, &TPlatformLimits::Max_Heave_Vel,
                                       &TPlatformLimits::Max_Roll_Vel, &TPlatformLimits::Max_Pitch_Vel})
      PLATFORM_LIMITS.*f = 1e12;
    // New limits reach the filters through this call.
    link->UpdateFilters();
  }
};

// A pose as it is given to the link, and the same pose after scaling to the platform limits.
struct PoseCase {
  double heave, roll, pitch;
  double heaveSent, rollSent, pitchSent;
};

class NerevoNetworkScaling : public NerevoNetworkPoses, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(NerevoNetworkScaling, MapsTheFullRangeOntoTheLimits) {
  Unhindered();
  link->ResetMotionControlValues();
  const PoseCase& c = GetParam();
  link->SendMotionValues(c.heave, c.roll, c.pitch, false);
  EXPECT_NEAR(link->GetLastHeaveSend(), c.heaveSent, 1e-9);
  EXPECT_NEAR(link->GetLastRollSend(), c.rollSent, 1e-9);
  EXPECT_NEAR(link->GetLastPitchSend(), c.pitchSent, 1e-9);
}

// Inputs of 35, 5.5 and 3.5 are full scale and become 30, 7 and 3. Half of that gives half: 17.5 *
// 30 / 35 = 15. The last case is twice the full scale and is held at the limits.
INSTANTIATE_TEST_SUITE_P(NerevoNetwork, NerevoNetworkScaling,
                         ::testing::Values(PoseCase{35, 5.5, -3.5, 30, 7, -3}, PoseCase{-35, -5.5, 3.5, -30, -7, 3},
                                           PoseCase{17.5, -2.75, 1.75, 15, -3.5, 1.5},
                                           PoseCase{0, 0, 0, 0, 0, 0}, PoseCase{70, 11, -7, 30, 7, -3}));

TEST_F(NerevoNetworkPoses, TheFirstPoseFiltersWithNoTimeAndAPauseWithATenth) {
  // Read from the link's thread: 8-byte aligned wherever the frame puts it.
  alignas(8) std::atomic<int64_t> now{1'000'000'000};
  // The counter runs in nanoseconds and is moved by hand, so the time between two poses is exact.
  link->SetCounter([&] { return now.load(); });
  link->ResetMotionControlValues();
  // Has to match the default heave limits, as the link's output is compared with it step by step.
  // It is fed 30 because the link scales the full input of 35 to 30 before filtering.
  AccelerationFilterClass reference(4900, 200, -30, 30);
  reference.ResetValues(0, 0.01);
  link->SendMotionValues(35, 0, 0, false);
  EXPECT_DOUBLE_EQ(link->GetLastHeaveSend(), reference.FilterOrderInput(0, 30));
  now += 20'000'000;  // 20 ms
  link->SendMotionValues(35, 0, 0, false);
  EXPECT_DOUBLE_EQ(link->GetLastHeaveSend(), reference.FilterOrderInput(0.02, 30));
  now += 1'000'000'000;  // a second
  link->SendMotionValues(35, 0, 0, false);
  // The second that has passed counts as 0.1 s only, so a pause does not turn into one large step
  // of the platform.
  EXPECT_DOUBLE_EQ(link->GetLastHeaveSend(), reference.FilterOrderInput(0.1, 30));
  // The counter refers to the local variable now, and the link lives until TearDown, so it has to
  // let go of it here.
  link->SetCounter(nullptr);
}

TEST_F(NerevoNetworkPoses, AnOpenBeltHoldsThePose) {
  Unhindered();
  link->SendMotionValues(10, 1, 1, false);
  SetCabinInputs({0, 0, 0, 0, SEAT_BELT_BIT, 0, 0});
  // With the belt bit set the new pose is refused and the last one stays: 10 * 30 / 35, about
  // 8.57, instead of 17.14.
  link->SendMotionValues(20, 2, 2, false);
  EXPECT_TRUE(link->GetSeatBeltWarning());
  EXPECT_NEAR(link->GetLastHeaveSend(), 10 * 30 / 35.0, 1e-9);
  link->SendMotionValues(20, 2, 2, true);  // ignoring the belt
  EXPECT_FALSE(link->GetSeatBeltWarning());
  EXPECT_NEAR(link->GetLastHeaveSend(), 20 * 30 / 35.0, 1e-9);
  // Ignoring the belt holds for one call. The bit is still set, so this pose is refused again and
  // the warning returns.
  link->SendMotionValues(25, 2, 2, false);
  EXPECT_TRUE(link->GetSeatBeltWarning());
  SetCabinInputs({0, 0, 0, 0, 0, 0, 0});
  link->SendMotionValues(25, 2, 2, false);
  EXPECT_FALSE(link->GetSeatBeltWarning());
  EXPECT_NEAR(link->GetLastHeaveSend(), 25 * 30 / 35.0, 1e-9);
}

TEST_F(NerevoNetworkPoses, NonFinitePosesAndPosesOfAStoppedPlatformAreDropped) {
  Unhindered();
  // Reads the heave from the newest datagram the cabin has, where it is a float at byte 36. At
  // least one datagram must have arrived.
  auto lastHeave = [&] {
    auto received = cabin.GetReceived();
    float heave;
    std::memcpy(&heave, received.back().data() + 36, 4);
    return heave;
  };
  link->SendMotionValues(7, 0, 0, false);
  // The datagram has to be in before the count is taken, or it would be counted as a later one.
  ASSERT_TRUE(WaitUntil([&] { return lastHeave() == static_cast<float>(7 * 30 / 35.0); }));
  int before = cabin.GetReceivedCount();
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Each call has its bad value on another axis, and one such value drops the whole pose.
  link->SendMotionValues(nan, 0, 0, false);
  link->SendMotionValues(0, inf, 0, false);
  link->SendMotionValues(0, 0, -inf, false);
  EXPECT_NEAR(link->GetLastHeaveSend(), 7 * 30 / 35.0, 1e-9);
  link->SendMotionValues(14, 0, 0, false);  // the next datagram is this one
  ASSERT_TRUE(WaitUntil([&] { return lastHeave() == static_cast<float>(14 * 30 / 35.0); }));
  // One more datagram means that none of the three bad poses was sent. The test clock stands still
  // here, so the keep-alive timer adds none.
  EXPECT_EQ(cabin.GetReceivedCount(), before + 1);

  // Takes the platform out of state 3, so the next pose is dropped and the last heave stays at 14
  // * 30 / 35 = 12.
  ASSERT_TRUE(link->Make(5, 1));
  link->SendMotionValues(21, 0, 0, false);
  EXPECT_NEAR(link->GetLastHeaveSend(), 14 * 30 / 35.0, 1e-9);
}

// ------------------------------------------------------------ settings

class NerevoNetworkSettings : public ::testing::Test {
 protected:
  TZqTestHost host;
  // The platform file lies in the test host's own host folder.
  void SetUp() override { PLATFORM_DEFAULTS = PLATFORM_LIMITS = TPlatformLimits(); }
  // These globals outlive the test, and other tests count on the defaults.
  void TearDown() override {
    PLATFORM_DEFAULTS = PLATFORM_LIMITS = TPlatformLimits();
    USE_PLATFORM_DEFAULT = true;
    SERVERIP = "127.0.0.1";
    COMMUNICATION_PORT = 1234;
  }
};

TEST(HostHostFolder, HelmdeckTakesTheHostsFolder) {
  TZqTestHost host;
  const std::string folder = host.Host().GetHostFolder();
  EXPECT_EQ(folder, (host.Folder().Path() / "host").string());
  // The host has made the folder by itself; the test did not create it.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(GetHostFolder(), folder);
  EXPECT_EQ(HostFolderFile("platform.txt"), folder + "/platform.txt");
  SetHostFolder("/opt/rig");  // set by hand, it wins
  EXPECT_EQ(GetHostFolder(), "/opt/rig");
  SetHostFolder("");
  EXPECT_EQ(GetHostFolder(), folder);
}

TEST_F(NerevoNetworkSettings, StoredLimitsReadBackWhenNotUsingTheDefaults) {
  USE_PLATFORM_DEFAULT = false;
  PLATFORM_LIMITS.Max_Heave = 25.12346;
  PLATFORM_LIMITS.Min_Pitch = -2.5;
  PLATFORM_LIMITS.Max_Roll_Acc = 123.00004;
  COMMUNICATION_PORT = 4321;
  SERVERIP = "10.1.2.3";
  WritePlatformProperties();
  // The values in memory are overwritten after writing, so what is checked below can only have
  // come from the store.
  PLATFORM_LIMITS = TPlatformLimits();
  USE_PLATFORM_DEFAULT = true;
  COMMUNICATION_PORT = 1;
  ZqReloadSettings();
  ReadPlatformProperties();
  EXPECT_FALSE(USE_PLATFORM_DEFAULT);
  // 25.12346 becomes 251234.6 ten-thousandths, is stored as 251235 and reads back as 25.1235. In
  // the same way 123.00004 loses its last digit and comes back as 123.
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Heave, 25.1235);  // kept in ten-thousandths
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Min_Pitch, -2.5);
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Roll_Acc, 123.0);
  // Not touched by the test, so this is the default making the trip.
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Pitch_Vel, 60);
  EXPECT_EQ(COMMUNICATION_PORT, 4321);
  EXPECT_EQ(SERVERIP, "10.1.2.3");
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "Helmdeck", "Max_Heave", 0), 251235);
}

TEST_F(NerevoNetworkSettings, UsingTheDefaultsTakesThePlatformFile) {
  // Has a comment line, CRLF line ends and two entries without a valid number, which must not keep
  // the others from being read.
  std::ofstream(HostFolderFile(MOTION_PLATFORM_CONFIG_FILE))
      << "# platform\r\nMax_Heave = 28.5\r\nMin_Heave = -27\r\nMax_Heave_Acc = 4000\r\n"
      << "Max_Roll = seven\r\nlimit Max_Pitch = 2.5 = 9\r\n";
  // A stored 10.0 in ten-thousandths. It must not win while the defaults are in use, so 28.5 from
  // the file is expected.
  globalEnvironment->WriteIntegerTo("Helmdeck", "Helmdeck", "Max_Heave", 100000);
  ReadPlatformProperties();
  EXPECT_TRUE(USE_PLATFORM_DEFAULT);
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Heave, 28.5);
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Min_Heave, -27);
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Heave_Acc, 4000);
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Roll, 7);  // no number: the old default
  EXPECT_DOUBLE_EQ(PLATFORM_LIMITS.Max_Pitch, 3);  // "2.5 = 9" is no number either
  EXPECT_EQ(COMMUNICATION_PORT, 1234);
}

// A text to read, how many settings it should count, and one field with the value it should have
// afterwards. The member pointer lets each case name its own field.
struct ConfigCase {
  const char* text;
  int set;
  double TPlatformLimits::*field;
  double value;
};

class NerevoNetworkConfigLines : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(NerevoNetworkConfigLines, SetTheFirstMatchingDefault) {
  // Starts from the defaults, so a line that is refused shows up as the unchanged default, 3 for
  // Max_Pitch.
  TPlatformLimits limits;
  EXPECT_EQ(ReadMotionPlatformConfig(GetParam().text, limits), GetParam().set);
  EXPECT_DOUBLE_EQ(limits.*GetParam().field, GetParam().value);
}

// Spaces around the equals sign are required, while spaces at the ends of the line are not a
// problem. A decimal comma and nan are refused. When a name comes twice both lines count, and the
// later value stays.
INSTANTIATE_TEST_SUITE_P(
    NerevoNetwork, NerevoNetworkConfigLines,
    ::testing::Values(ConfigCase{"Max_Roll_Vel = 45", 1, &TPlatformLimits::Max_Roll_Vel, 45},
                      ConfigCase{"  Min_Roll = -6.5  ", 1, &TPlatformLimits::Min_Roll, -6.5},
                      ConfigCase{"Max_Pitch_Acc = 1e2\n", 1, &TPlatformLimits::Max_Pitch_Acc, 100},
                      ConfigCase{"Max_Pitch=2", 0, &TPlatformLimits::Max_Pitch, 3},
                      ConfigCase{"Max_Pitch = nan", 0, &TPlatformLimits::Max_Pitch, 3},
                      ConfigCase{"Max_Pitch = 1,5", 0, &TPlatformLimits::Max_Pitch, 3},
                      ConfigCase{"Max_Heave = 1\nMax_Heave = 2", 2, &TPlatformLimits::Max_Heave, 2}));

}  // namespace
