// The unit datagrams byte by byte, and the link against a unit simulator
// in a second process on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Indy/IdGlobal.h"
#include "TestHost.h"
#include "Utils/keltdsUtils.h"
#include "ZqPluginControls/Environment.h"
#include "keltdsRegistrySettings.h"
#include "keltdsUDPClient.h"
#include "keltdsUDPManager.h"
#include "keltdsUDPServer.h"
#include "KeltdsUnitSimulator.h"

// Checks the unit link at two levels. The datagram and send buffer tests work in memory and
// compare with bytes laid out by hand, while the link tests open a TkeltdsUDPManager on loopback
// and exchange real datagrams with TUnitSimulator. Their fixture writes the settings first, lets
// the link receive on a system-chosen port and counts accepted datagrams under a mutex. A receive
// test therefore opens the link, has the simulator send to the listening port, waits for the count
// and only then reads the server's current data. Without python3 the link tests are skipped.
extern char** environ;

namespace {

// ------------------------------------------------------------ datagrams

// Four bytes, lowest first, written here without the code under test.
void PutBytes(std::vector<uint8_t>& aBytes, size_t aOffset, uint32_t aValue) {
  // Shifting the value instead of copying its memory makes the order independent of the host:
  // 0x89ABCDEF is stored as EF CD AB 89.
  for (size_t i = 0; i < 4; ++i) aBytes[aOffset + i] = static_cast<uint8_t>((aValue >> (8 * i)) & 0xFF);
}

// Bytes the parser has to ignore hold 0xEE, so a field read from a wrong offset shows a wrong
// value rather than an innocent zero.
TEST(KeltdsUdpDatagram, ReceivedFieldsComeFromTheirWireOffsets) {
  std::vector<uint8_t> bytes(UDP_GET_DATA_SIZE, 0);
  bytes[0] = 0x34;
  bytes[1] = 0x12;           // msgID
  bytes[2] = 0xEE;           // not kept
  bytes[3] = 0x07;           // appID
  for (size_t i = 4; i < 12; ++i) bytes[i] = 0xEE;  // not kept
  PutBytes(bytes, 12, 0x89ABCDEF);
  PutBytes(bytes, 16, 88);
  // The 21 floats fill bytes 20 to 103, and float i holds i + 0.5. strgAngAcc, for example, is
  // number 6, at offset 20 + 4 * 6 = 44, and must read 6.5. These values are exact in binary, so
  // comparing floats with EXPECT_EQ is sound.
  for (size_t i = 0; i < 21; ++i) PutBytes(bytes, 20 + 4 * i, std::bit_cast<uint32_t>(0.5f + static_cast<float>(i)));
  // Four 0xFF bytes are -1 in two's complement, the value ShiftPos must show; they end the 108
  // bytes.
  for (size_t i = 104; i < 108; ++i) bytes[i] = 0xFF;

  TUDPGetDataType d;
  ASSERT_TRUE(ParseUDPGetData(bytes, d));
  EXPECT_EQ(d.msgID, 0x1234);
  EXPECT_EQ(d.appID, 7);
  EXPECT_EQ(d.sendCount, 0x89ABCDEFu);
  EXPECT_EQ(d.dataLen, 88u);
  EXPECT_EQ(d.strgAng, 0.5f);
  EXPECT_EQ(d.strgAngAcc, 6.5f);
  EXPECT_EQ(d.brkStrk, 7.5f);
  EXPECT_EQ(d.brkStrkAcc, 13.5f);
  EXPECT_EQ(d.accStrk, 14.5f);
  EXPECT_EQ(d.accStrkAcc, 20.5f);
  EXPECT_EQ(d.ShiftPos, -1);
  // The table has to list the floats in wire order, because entry i is expected to hold float i.
  for (size_t i = 0; i < UDP_GET_FLOAT_FIELDS.size(); ++i)
    EXPECT_EQ(d.*UDP_GET_FLOAT_FIELDS[i].field, 0.5f + static_cast<float>(i)) << UDP_GET_FLOAT_FIELDS[i].name;

  // What the parser reads back is what was built, the unkept bytes as 0.
  std::vector<uint8_t> rebuilt = BuildUDPGetData(d);
  // The fill is cleared in the input before comparing, since the record has no fields from which
  // the builder could restore it.
  bytes[2] = 0;
  for (size_t i = 4; i < 12; ++i) bytes[i] = 0;
  EXPECT_EQ(rebuilt, bytes);
}

// A refused datagram must leave the record as it was. msgID 99 is the mark: a parse that stopped
// halfway would have put 0x1111 there, from the 0x11 fill.
TEST(KeltdsUdpDatagram, OnlyExactly108BytesParse) {
  TUDPGetDataType d;
  d.msgID = 99;
  // 107 and 109 are the nearest wrong sizes on either side, and 100 is the size of the send
  // datagram.
  for (size_t size : {0, 1, 100, 107, 109, 1500}) {
    std::vector<uint8_t> bytes(size, 0x11);
    EXPECT_FALSE(ParseUDPGetData(bytes, d)) << size;
    EXPECT_EQ(d.msgID, 99) << size;
  }
}

// The send datagram written by hand, byte for byte.
std::vector<uint8_t> ExpectedSendDatagram(uint32_t aCount) {
  // Whatever is not set below stays 0, which covers the upper bytes of dataLen, bytes 20 to 23 and
  // bytes 32 to 99.
  std::vector<uint8_t> b(100, 0);
  b[0] = 0x01; b[1] = 0x40;                 // msgID 0x4001
  b[2] = 0x05;                              // eqID
  b[3] = 0x08;                              // appID
  b[4] = 0x02; b[5] = 0x01;                 // state 0x0102
  b[6] = 0x03; b[7] = 0x04;                 // emer, cmdack
  b[8] = 0x78; b[9] = 0x56; b[10] = 0x34; b[11] = 0x12;  // simCount
  // The count is the one part that varies, so the same function serves before and after
  // UDPSendCountData. 0xA1B2C3D4 becomes D4 C3 B2 A1 at offsets 12 to 15.
  b[12] = static_cast<uint8_t>(aCount); b[13] = static_cast<uint8_t>(aCount >> 8);
  b[14] = static_cast<uint8_t>(aCount >> 16); b[15] = static_cast<uint8_t>(aCount >> 24);
  b[16] = 80;                               // dataLen
  // 12.5 is 1.5625 times 8, which gives the IEEE 754 bits 0x41480000, here lowest byte first.
  b[24] = 0x00; b[25] = 0x00; b[26] = 0x48; b[27] = 0x41;  // velx 12.5f
  b[28] = 0x00; b[29] = 0x40; b[30] = 0x1C; b[31] = 0x45;  // engRPM 2500.0f
  return b;
}

// The values set here all differ, so two swapped fields would show in the bytes. Fields left out
// keep their defaults, which ExpectedSendDatagram requires to be sent as zeros.
TUDPSendDataType SendRecord() {
  TUDPSendDataType r;
  r.msgID = 0x4001;
  r.eqID = 5;
  r.appID = 8;
  r.state = 0x0102;
  r.emer = 3;
  r.cmdack = 4;
  r.simCount = 0x12345678;
  r.sendCount = 777;  // never taken from the record
  r.dataLen = 80;
  r.velx = 12.5f;
  r.engRPM = 2500.0f;
  return r;
}

// Two calls write the send buffer: UDPSendData fills in the record but leaves bytes 12 to 15
// alone, and UDPSendCountData fills in just those. The test runs them in turn to show that neither
// disturbs the other's part.
TEST(KeltdsUdpSendBuffer, RecordAndCountLandAtTheirOffsets) {
  auto client = Create<TkeltdsUDPClient>();
  // Before the first write the buffer is empty, not 100 zeros.
  EXPECT_TRUE(client->GetSendData().empty());
  client->UDPSendData(SendRecord());
  // The record's own sendCount of 777 must not reach the wire, so the count is still 0.
  EXPECT_EQ(client->GetSendData(), ExpectedSendDatagram(0));
  client->UDPSendCountData(0xA1B2C3D4);
  EXPECT_EQ(client->GetSendData(), ExpectedSendDatagram(0xA1B2C3D4));
  // Writing the count also replaces the 777 in the log record, which then agrees with the
  // datagram.
  EXPECT_EQ(client->SendDataLog().sendCount, 0xA1B2C3D4u);
  EXPECT_EQ(client->SendDataLog().velx, 12.5f);

  // A new record leaves the count where it was.
  TUDPSendDataType next = SendRecord();
  next.velx = -1.0f;
  client->UDPSendData(next);
  std::vector<uint8_t> expected = ExpectedSendDatagram(0xA1B2C3D4);
  // -1.0f is 0xBF800000. Only its upper two bytes are patched, as the lower two are 0 for 12.5f as
  // well.
  expected[26] = 0x80; expected[27] = 0xBF;  // -1.0f
  EXPECT_EQ(client->GetSendData(), expected);
  EXPECT_EQ(client->SendDataLog().sendCount, 777u);  // the record as written, until the count is
}

// With no record written first, the count must still yield a datagram of full length, zero
// everywhere else.
TEST(KeltdsUdpSendBuffer, CountAloneMakesAZeroBufferWithTheCount) {
  auto client = Create<TkeltdsUDPClient>();
  client->UDPSendCountData(1);
  std::vector<uint8_t> expected(100, 0);
  expected[12] = 1;
  EXPECT_EQ(client->GetSendData(), expected);
}

// The reference methods answer -1 and count nothing, so handing out the interface never keeps the
// server alive: its holder here decides when it goes.
TEST(KeltdsUdpInterfaces, CountNoReferencesAndAnswerTheirOwn) {
  auto server = Create<TkeltdsUDPServer>();
  IZqUnknown* unknown = static_cast<IUDPServer*>(server.get());
  EXPECT_EQ(unknown->_AddRef(), -1);
  EXPECT_EQ(unknown->_Release(), -1);
  EXPECT_EQ(Supports<IUDPServer>(unknown), static_cast<IUDPServer*>(server.get()));
  // Starts as a non-null pointer, so that the null check below proves QueryInterface cleared it
  // when it failed.
  void* out = &out;
  EXPECT_EQ(unknown->QueryInterface(TGUID::Parse("{11111111-2222-3333-4444-555555555555}"), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(server->GetCurrentData(), TUDPGetDataType{});
}

// ------------------------------------------------------------ simulator

// A link whose settings send to the simulator and receive on a port the
// system chooses, with the send record refreshed before every datagram.
class KeltdsUdpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TUnitSimulator::PythonPresent()) GTEST_SKIP() << "python3 is not installed";
    // The temporary folder is chosen before the settings are fetched, so that the tests do not
    // depend on settings already present on the machine.
    ZqSetSettingsFolder(p_folder.Path().string());
    ZqReloadSettings();
    p_settings = keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>();
    p_sim = std::make_unique<TUnitSimulator>();
    // The simulator reports its own port, so it must be running before the send port can be set. A
    // fatal failure in SetUp also keeps the test body from running.
    ASSERT_GT(p_sim->Port(), 0) << "the unit simulator did not start";
    p_settings->SetSendIP("127.0.0.1");
    p_settings->SetSendPort(p_sim->Port());
    p_settings->SetRecvIP("127.0.0.1");
    // 0 asks for any free port; the tests read the real one from GetListeningPort after
    // StartConnect.
    p_settings->SetRecvPort(0);
    p_manager = Create<TkeltdsUDPManager>();
    // The manager itself, not p_manager: a cycle may still run while the
    // manager is being freed, when p_manager already reads null.
    TkeltdsUDPManager* manager = p_manager.get();
    p_manager->SetOnDataRefreshProc([manager] { manager->GetUDPClient()->UDPSendData(SendRecord()); });
    // The callback may run on another thread than the test, hence the lock around the count and
    // the notification.
    p_manager->GetUDPServer()->SetOnAfterGetData([this](TObject*) {
      std::lock_guard lock(p_acceptedCS);
      ++p_accepted;
      p_acceptedChanged.notify_all();
    });
  }
  // The manager goes first, while the simulator and the mutex its callbacks use still exist. After
  // a skip both pointers are null and the resets do nothing.
  void TearDown() override {
    p_manager.reset();
    p_sim.reset();
    keltdsRegistrySettingsClass::Finalize();
  }

  // Waits (at most 5 s) until that many datagrams were accepted in all.
  bool WaitAccepted(int aCount) {
    // The count is never set back, so a second wait in the same test asks for 2, not 1. The
    // predicate also covers a datagram accepted before the wait began; false means the time ran
    // out.
    std::unique_lock lock(p_acceptedCS);
    return p_acceptedChanged.wait_for(lock, std::chrono::seconds(5), [&] { return p_accepted >= aCount; });
  }
  int Accepted() {
    std::lock_guard lock(p_acceptedCS);
    return p_accepted;
  }

  // Makes every float depend on the message ID, so the data of one datagram cannot pass for that
  // of another. Steps of 0.25 are exact in binary: for ID 21 the first float is 0 - 2 + 21 = 19.
  static TUDPGetDataType UnitData(uint16_t aMsgID) {
    TUDPGetDataType d;
    d.msgID = aMsgID;
    d.appID = 3;
    // Above 2147483647, so a count handled as a signed number on the way would come back wrong.
    d.sendCount = 4000000000u;
    d.dataLen = 88;
    for (size_t i = 0; i < UDP_GET_FLOAT_FIELDS.size(); ++i)
      d.*UDP_GET_FLOAT_FIELDS[i].field = static_cast<float>(i) * 0.25f - 2.0f + aMsgID;
    d.ShiftPos = -1;
    return d;
  }

  // Declared first and therefore destroyed last, after the members that may still use the folder.
  TZqTempFolder p_folder;
  // Not owned here, and null when the test is skipped.
  TkeltdsUDPSettingData* p_settings = nullptr;
  std::unique_ptr<TUnitSimulator> p_sim;
  Owned<TkeltdsUDPManager> p_manager;
  std::mutex p_acceptedCS;
  std::condition_variable p_acceptedChanged;
  int p_accepted = 0;
};

TEST_F(KeltdsUdpLink, SendsA100ByteDatagramEvery8Milliseconds) {
  std::mutex loggedCS;
  std::vector<TUDPSendDataType> logged;  // what the send log would record
  // Set before the link starts, so that the very first datagram is logged too.
  p_manager->SetOnSendDataLogingProc([&] {
    std::lock_guard lock(loggedCS);
    logged.push_back(p_manager->SendData());
  });
  p_manager->StartConnect();
  p_manager->StartSend();
  // 25 datagrams need about 24 * 8 = 192 ms; the 5 s only bound the wait if the link stays silent.
  std::vector<TUnitSimulator::TDatagram> got = p_sim->Collect(25, 5);
  ASSERT_EQ(got.size(), 25u);
  for (size_t i = 0; i < got.size(); ++i) {
    const TUnitSimulator::TDatagram& d = got[i];
    ASSERT_EQ(d.length, 100u);
    ASSERT_EQ(d.fields.size(), 11u);
    EXPECT_EQ(d.fields[0], 0x4001);
    EXPECT_EQ(d.fields[2], 8);           // appID
    EXPECT_EQ(d.fields[7], i + 1.0);     // sendCount: 1 first, then one more each
    EXPECT_EQ(d.fields[8], 80);          // dataLen
    EXPECT_EQ(d.fields[9], 12.5);        // velx at 24
    EXPECT_EQ(d.fields[10], 2500.0);     // engRPM at 28
    EXPECT_TRUE(d.zeros) << "bytes 20 to 23 and 32 to 99 of datagram " << i;
  }
  // 24 periods from the first: a datagram never leaves before its boundary,
  // so only the first one's lateness can shorten the span (a link sending
  // at every 1 ms pass would take 24 ms).
  EXPECT_GE(got.back().ms, 20 * 8.0);

  // Closing the link ends the sending, so the log no longer grows while it is checked.
  p_manager->StopConnect();
  std::lock_guard lock(loggedCS);
  // At least 25, not exactly: the cycle may have sent more between the end of the collection and
  // the stop.
  ASSERT_GE(logged.size(), 25u);
  for (size_t i = 0; i < logged.size(); ++i) {
    TUDPSendDataType expected = SendRecord();
    // The log must show the count that went out, not the 777 that SendRecord puts into the record.
    expected.sendCount = static_cast<uint32_t>(i + 1);
    EXPECT_EQ(logged[i], expected) << i;
  }
}

TEST_F(KeltdsUdpLink, CountStartsAgainWithEachStartSend) {
  p_manager->StartConnect();
  p_manager->StartSend();
  ASSERT_EQ(p_sim->Collect(3, 5).size(), 3u);
  p_manager->StopSend();
  EXPECT_TRUE(p_manager->IsConnected());
  p_sim->Count(0.05);  // what was in flight
  // At one datagram every 8 ms, a cycle that was still running would show about 12 in this 100 ms.
  EXPECT_EQ(p_sim->Count(0.1), 0) << "an open link that does not send stays quiet";
  p_manager->StartSend();
  std::vector<TUnitSimulator::TDatagram> got = p_sim->Collect(2, 5);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].fields[7], 1);
  EXPECT_EQ(got[1].fields[7], 2);
}

// With no open link StartSend is refused quietly: no exception, and IsSending stays false.
TEST_F(KeltdsUdpLink, StartSendOnAClosedLinkSendsNothing) {
  p_manager->StartSend();
  EXPECT_FALSE(p_manager->IsSending());
  EXPECT_EQ(p_sim->Count(0.1), 0);
}

// The endpoints are taken from the settings when the link opens, so a changed setting has no
// effect on an open link, not even through another StartConnect.
TEST_F(KeltdsUdpLink, StartConnectOnAnOpenLinkKeepsItsEndpoints) {
  p_manager->StartConnect();
  const uint16_t port = p_manager->GetListeningPort();
  ASSERT_NE(port, 0);
  // Has a port of its own and would get the datagrams if the second StartConnect took up the new
  // setting.
  TUnitSimulator other;
  p_settings->SetSendPort(other.Port());
  p_manager->StartConnect();
  EXPECT_EQ(p_manager->GetListeningPort(), port);
  p_manager->StartSend();
  EXPECT_EQ(p_sim->Collect(2, 5).size(), 2u);
  EXPECT_EQ(other.Count(0.05), 0);

  // New settings count after closing and opening again.
  p_manager->StopConnect();
  p_manager->StartConnect();
  p_manager->StartSend();
  EXPECT_EQ(other.Collect(1, 5).size(), 1u);
}

TEST_F(KeltdsUdpLink, UnitDatagramsAppearFieldByField) {
  EXPECT_EQ(p_manager->GetUDPServer()->GetCurrentData(), TUDPGetDataType{});
  std::atomic<int> logged{0};
  p_manager->SetOnGetDataLogingProc([&] { ++logged; });
  p_manager->StartConnect();
  const int port = p_manager->GetListeningPort();
  // Send returns once the simulator has sent, which says nothing about arrival; that is why
  // WaitAccepted follows.
  p_sim->Send(port, 108, "127.0.0.1", UnitData(21));
  ASSERT_TRUE(WaitAccepted(1));
  const TUDPGetDataType got = p_manager->GetUDPServer()->GetCurrentData();
  EXPECT_EQ(got, UnitData(21));
  EXPECT_EQ(got.ShiftPos, -1);
  EXPECT_EQ(got.sendCount, 4000000000u);
  EXPECT_EQ(got.strgAng, 19.0f);

  // Kept after the link closes (which ends the listener, and its logging).
  p_manager->StopConnect();
  EXPECT_EQ(logged, 1);
  EXPECT_EQ(p_manager->GetUDPServer()->GetCurrentData(), UnitData(21));
}

// A datagram arrives with a numeric source address, so a comparison with the text localhost would
// drop it. Acceptance shows that the name was resolved first.
TEST_F(KeltdsUdpLink, UnitNamedByHostNameIsMatchedByItsAddress) {
  p_settings->SetSendIP("localhost");
  p_manager->StartConnect();
  p_manager->StartSend();
  EXPECT_EQ(p_sim->Collect(1, 5).size(), 1u);
  p_sim->Send(p_manager->GetListeningPort(), 108, "127.0.0.1", UnitData(5));
  ASSERT_TRUE(WaitAccepted(1));
  EXPECT_EQ(p_manager->GetUDPServer()->GetCurrentData(), UnitData(5));
}

// Each case spoils one property, the length or the source address, of a datagram that would
// otherwise be accepted.
struct DroppedCase {
  const char* name;
  size_t length;
  const char* fromIP;
};

// gtest finds this overload by the argument's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DroppedCase& c, std::ostream* os) { *os << c.name; }

class KeltdsUdpDropped : public KeltdsUdpLink, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(KeltdsUdpDropped, ChangesNothing) {
  const DroppedCase& c = GetParam();
  p_manager->StartConnect();
  const int port = p_manager->GetListeningPort();
  p_sim->Send(port, 108, "127.0.0.1", UnitData(1));
  ASSERT_TRUE(WaitAccepted(1));
  p_sim->Send(port, c.length, c.fromIP, UnitData(2));
  // The next good one shows the bad one was handled, and dropped, before it.
  p_sim->Send(port, 108, "127.0.0.1", UnitData(3));
  ASSERT_TRUE(WaitAccepted(2));
  // Both checks are needed. Had datagram 2 been accepted, the wait could end with a count of 2 but
  // the data of 2, or later with the data of 3 but a count of 3.
  EXPECT_EQ(Accepted(), 2);
  EXPECT_EQ(p_manager->GetUDPServer()->GetCurrentData(), UnitData(3));
}

INSTANTIATE_TEST_SUITE_P(Datagrams, KeltdsUdpDropped,
                         ::testing::Values(DroppedCase{"OneByteShort", 107, "127.0.0.1"},
                                           DroppedCase{"OneByteLong", 109, "127.0.0.1"},
                                           DroppedCase{"Empty", 0, "127.0.0.1"},
                                           DroppedCase{"FromAnotherAddress", 108, "127.0.0.2"}));

// A socket holding a loopback port.
struct TPortHolder {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t port = 0;
  TPortHolder() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // Binding to port 0 lets the system choose, and getsockname tells what it chose. If either
    // call fails, port stays 0, which the test asserts against.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
      port = ntohs(a.sin_port);
  }
  ~TPortHolder() { Release(); }
  // May be called twice: with fd at -1 the destructor does not close a descriptor number that may
  // have been given out again.
  void Release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

TEST_F(KeltdsUdpLink, ReceivePortInUseFailsWithTheSocketErrorAndLeavesNoBinding) {
  TPortHolder holder;
  ASSERT_NE(holder.port, 0);
  p_settings->SetRecvPort(holder.port);
  // Written out instead of EXPECT_THROW because the message counts as well: it must carry the
  // system's reason, not just say that opening failed.
  try {
    p_manager->StartConnect();
    FAIL() << "the link opened on a port in use";
  } catch (const EIdSocketError& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  // A failed opening must leave the link as closed as one never opened, so StartSend is refused
  // here too.
  EXPECT_FALSE(p_manager->IsConnected());
  p_manager->StartSend();
  EXPECT_FALSE(p_manager->IsSending());

  // A second try binds once, at that port.
  holder.Release();
  p_manager->StartConnect();
  EXPECT_TRUE(p_manager->IsConnected());
  EXPECT_EQ(p_manager->GetListeningPort(), holder.port);
}

// 70000 does not fit in 16 bits. Cut down it would become 70000 - 65536 = 4464 and open a port
// nobody asked for, so it has to throw.
TEST_F(KeltdsUdpLink, PortOutsideTheUdpRangeDoesNotOpen) {
  p_settings->SetRecvPort(70000);
  EXPECT_THROW(p_manager->StartConnect(), EIdException);
  EXPECT_FALSE(p_manager->IsConnected());
}

TEST_F(KeltdsUdpLink, FailedSendsAreCountedReportedOnceAndTheCycleGoesOn) {
  p_settings->SetSendPort(0);  // the system refuses every send to port 0
  std::mutex reportsCS;
  std::vector<std::string> reports;
  p_manager->SetOnSendErrorProc([&](const std::string& aMessage) {
    std::lock_guard lock(reportsCS);
    reports.push_back(aMessage);
  });
  p_manager->StartConnect();
  p_manager->StartSend();
  // Polls rather than sleeping a fixed time: four failures take about 4 * 8 = 32 ms, and the
  // deadline only matters if the cycle stalls.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (p_manager->GetSendErrorCount() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  EXPECT_GE(p_manager->GetSendErrorCount(), 4u) << "the send cycle stopped";
  {
    std::lock_guard lock(reportsCS);
    // One report for four or more failures: a lasting fault would otherwise call back 125 times a
    // second.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Could not send"), std::string::npos) << reports[0];
  }
  EXPECT_EQ(p_manager->GetFirstSendError(), reports[0]);
  // Failing sends do not switch sending off, so the link recovers by itself once sending works
  // again.
  EXPECT_TRUE(p_manager->IsSending());
}

}  // namespace
