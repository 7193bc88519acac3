/*
 * Tests how stations share driving states: a station packs its car into a comma text of 16 fields,
 * the host checks the text against its member table and stores it, and the host answers with the
 * entries of the stations that are fresh. The receiver writes those entries into its cars,
 * matching them by member name. The first tests call these steps directly on a hand-made table and
 * pass the time in, so they need no sockets. Later ones run a real host form with peer processes
 * on loopback, where table rows follow the order of joining. The last group checks the vehicle and
 * scenario lists.
 */
#include <gtest/gtest.h>

#include "ChatProtocol.h"
#include "DriveShare.h"
#include "ZqCore/ZqCommaText.h"

namespace {

// Times are counted in days, so one second is 1/86400.
constexpr double SECOND = 1.0 / 86400.0;
// Half a day has an exact binary form, so the time prints as "46000.5" and can be compared as
// text.
constexpr double NOW = 46000.5;
const std::string A_GUID = "{AAAAAAAA-0000-0000-0000-000000000001}";
const std::string B_GUID = "{BBBBBBBB-0000-0000-0000-000000000002}";
const std::string HOST_GUID = "{CCCCCCCC-0000-0000-0000-000000000003}";

// The fixed values are sums of powers of two, so they survive the trip through text and can be
// compared with EXPECT_EQ. Only x, z and the id vary between callers; y stays 1.5. The two speeds
// agree: 36 km/h is 10 m/s.
std::string Datagram(const std::string& guid, const std::string& name, float x, float z, int id = 7) {
  TDriverInfRec car;
  car.position = {x, 1.5f, z, 1};
  car.direction = {0, 0, 1, 0};
  car.yawAngle = 0.25;
  car.pitchAngle = 0.125;
  car.rollAngle = -0.5;
  car.speedInKmPerHour = 36;
  car.speedInMetresPerSecond = 10;
  return DriveDatagram(guid, name, &car, NOW, id);
}

// Row 0 is the host, with no address; rows 1 and 2 are Alpha and Beta. Their addresses differ so
// that a test can send one member's GUID from the other's address. No row holds a state or is
// fresh, so an answer made from the untouched table is empty.
std::vector<TPlayerData> Table() {
  std::vector<TPlayerData> players(3);
  players[0] = {"", "", "*Base", HOST_GUID, false, 0};
  players[1] = {"", "127.0.0.2", "Alpha", A_GUID, false, 0};
  players[2] = {"", "127.0.0.3", "Beta", B_GUID, false, 0};
  return players;
}

TEST(DriveShareDatagram, FieldsAndFormatting) {
  // Fields 0 to 2 are the tag, GUID and name, 3 to 5 the position, 9 to 11 yaw, pitch and roll, 14
  // the time and 15 the vehicle id.
  std::vector<std::string> items = ZqSplitCommaText(Datagram(A_GUID, "Alpha", 30.5f, 340));
  ASSERT_EQ(items.size(), DRIVE_FIELDS);
  EXPECT_EQ(items[0], "<Drive>");
  EXPECT_EQ(items[1], A_GUID);
  EXPECT_EQ(items[2], "Alpha");
  EXPECT_EQ(items[3], "30.5");
  EXPECT_EQ(items[4], "1.5");
  // A whole number is written without a decimal point, unlike the "0.0" that stands in for a
  // missing car below.
  EXPECT_EQ(items[5], "340");
  EXPECT_EQ(items[10], "0.125");
  EXPECT_EQ(items[14], "46000.5");
  EXPECT_EQ(items[15], "7");

  // Without a car the datagram keeps its full length: the eleven state fields, 3 to 13, become the
  // literal "0.0", so a reader can still find the time and id at their usual places.
  items = ZqSplitCommaText(DriveDatagram(A_GUID, "Alpha", nullptr, NOW, -1));
  ASSERT_EQ(items.size(), DRIVE_FIELDS);
  for (size_t i = 3; i <= 13; ++i) EXPECT_EQ(items[i], "0.0") << i;
}

// Entries have no separator of their own, so a reader has to cut the text every 16 items and look
// at the tag that starts each group.
TEST(DriveShareDatagram, OnlyWholeGroupsAreRead) {
  const std::string one = Datagram(A_GUID, "Alpha", 1, 2);
  // The items column counts the fields kept, not the entries. In the second case 16 + 8 = 24
  // fields arrive and the 8 of the unfinished entry are dropped. The <Message> and <Other> groups
  // have the right length, so it is their tag that rules them out.
  struct {
    std::string text;
    size_t items;
  } cases[] = {
      {one, 16},
      {one + ",<Drive>,x,y,1,2,3,4,5", 16},  // 24 items: one entry
      {one + "," + one + "," + one, 48},
      {"<Message>,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o", 0},
      {one + ",<Other>,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 16},
      {"", 0},
      {"<Drive>", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveGroups(c.text).size(), c.items) << c.text;
}

TEST(DriveShareReceipt, AnswerHoldsFreshMembersAndUpdatesEntries) {
  std::vector<TPlayerData> players = Table();
  // The host's row is filled by hand because HostTakeDrive refuses the host's own GUID from a
  // peer. Fresh and UpdateTime must be set along with the text for the row to go into the answer.
  players[0].Data = Datagram(HOST_GUID, "*Base", 5, 6);
  players[0].Fresh = true;
  players[0].UpdateTime = NOW;
  ASSERT_TRUE(HostTakeDrive(players, Datagram(A_GUID, "Alpha", 10, 20), "127.0.0.2", NOW));
  ASSERT_TRUE(HostTakeDrive(players, Datagram(B_GUID, "Beta", 30, 40), "127.0.0.3", NOW));
  const std::string answer = HostDriveAnswer(players, NOW);
  // Three entries of 16 fields give 48, so no empty item appears where two entries meet.
  ASSERT_EQ(ZqSplitCommaText(answer).size(), 48u);

  // Alpha's view: three entries, its own included.
  std::vector<std::string> members = {"*Base", "Alpha", "Beta"};
  // Cars and members run in parallel: the place of a name in members is the index of the car that
  // gets its state.
  std::vector<TDriverInfRec> cars = {NewDriverInf("*Base"), NewDriverInf("Alpha"), NewDriverInf("Beta")};
  // The result is the number of entries applied. The time passed in, one second later than the
  // time inside the datagrams, is what ends up in updateTime.
  EXPECT_EQ(ApplyDriveAnswer(cars, members, answer, NOW + SECOND), 3);
  EXPECT_EQ(cars[0].position.x, 5);
  EXPECT_EQ(cars[1].position.z, 20);
  EXPECT_EQ(cars[2].position.x, 30);
  EXPECT_EQ(cars[2].ModelID, 7);
  EXPECT_EQ(cars[2].speedInMetresPerSecond, 10);
  EXPECT_DOUBLE_EQ(cars[2].updateTime, NOW + SECOND);
  EXPECT_EQ(cars[2].PlayerGUID, B_GUID);
}

// A datagram is stored when its GUID, its name and the sender's address all belong to the same
// member row, and that row is not the host's.
TEST(DriveShareReceipt, UncheckedDatagramsChangeNothing) {
  const std::vector<TPlayerData> before = Table();
  // The first five texts are complete datagrams, so they can only fail on identity. The "from
  // elsewhere" case is a good Alpha datagram in every field and differs in the peer address alone.
  struct {
    const char* what;
    std::string text, peer;
  } cases[] = {
      {"non-member GUID", Datagram("{00000000-0000-0000-0000-000000000000}", "Zed", 1, 1), "127.0.0.2"},
      {"another member's GUID", Datagram(B_GUID, "Beta", 1, 1), "127.0.0.2"},
      {"GUID with another name", Datagram(A_GUID, "Beta", 1, 1), "127.0.0.2"},
      {"the host's own entry", Datagram(HOST_GUID, "*Base", 1, 1), "127.0.0.2"},
      {"from elsewhere", Datagram(A_GUID, "Alpha", 1, 1), "127.0.0.9"},
      {"short", "<Drive>," + A_GUID + ",Alpha,1,2", "127.0.0.2"},
      {"not a drive", "<Message>,Alpha,hello", "127.0.0.2"},
  };
  // Each case gets a new table, so a state wrongly stored by one case cannot hide or cause a
  // failure in the next.
  for (const auto& c : cases) {
    std::vector<TPlayerData> players = Table();
    EXPECT_FALSE(HostTakeDrive(players, c.text, c.peer, NOW)) << c.what;
    ASSERT_EQ(players.size(), before.size()) << c.what;
    for (const TPlayerData& p : players) EXPECT_TRUE(p.Data.empty() && !p.Fresh) << c.what;
    // With no fresh row there is nothing to send, and the answer is an empty string rather than a
    // bare tag.
    EXPECT_EQ(HostDriveAnswer(players, NOW), "") << c.what;
  }
}

// Fields are read one by one, so an unreadable one does not spoil its neighbours or the whole
// entry.
TEST(DriveShareReceipt, FieldThatIsNoNumberKeepsItsOwnValue) {
  std::vector<TDriverInfRec> cars = {NewDriverInf("Alpha")};
  // This first answer supplies the values to be kept: pitch 0.125 and roll -0.5.
  ApplyDriveAnswer(cars, {"Alpha"}, Datagram(A_GUID, "Alpha", 1, 2), NOW);
  std::vector<std::string> items = ZqSplitCommaText(Datagram(A_GUID, "Alpha", 3, 4));
  // Yaw gets a good new number, pitch a word and roll an empty text. Afterwards yaw is 9 while
  // pitch and roll still hold the first answer's values, not 0.
  items[9] = "9";
  items[10] = "pitch?";
  items[11] = "";
  ApplyDriveAnswer(cars, {"Alpha"}, ZqJoinDelimitedText(items), NOW);
  EXPECT_EQ(cars[0].position.x, 3);
  EXPECT_EQ(cars[0].yawAngle, 9);
  EXPECT_EQ(cars[0].pitchAngle, 0.125);
  EXPECT_EQ(cars[0].rollAngle, -0.5);
}

// Freshness is worked out while an answer is being made, so the order and times of the
// HostDriveAnswer calls matter here. As times are in days, the limit of 1.728 s equals 0.00002.
TEST(DriveShareFreshness, SilentStationGoesOutOnceMoreThenIsResetAndGreyed) {
  std::vector<TPlayerData> players = Table();
  ASSERT_TRUE(HostTakeDrive(players, Datagram(A_GUID, "Alpha", 10, 20), "127.0.0.2", NOW));
  // Fresh up to 1.728 s.
  EXPECT_FALSE(HostDriveAnswer(players, NOW + 1.7 * SECOND).empty());
  EXPECT_TRUE(players[1].Fresh);
  // Past it: out one last time, then stale.
  EXPECT_FALSE(HostDriveAnswer(players, NOW + 1.75 * SECOND).empty());
  // The call at 1.75 s still included the row and cleared the flag afterwards. That is why the
  // call at 1.8 s finds nothing to send.
  EXPECT_FALSE(players[1].Fresh);
  EXPECT_EQ(HostDriveAnswer(players, NOW + 1.8 * SECOND), "");

  std::vector<TDriverInfRec> cars = {NewDriverInf("Alpha")};
  // A stored row is itself an answer with one entry, so it can be applied directly.
  ApplyDriveAnswer(cars, {"Alpha"}, players[1].Data, NOW);
  cars[0].ModelIndex = 2;
  // All labels start off, so a lit label after the first tick shows that the tick switched it on.
  std::vector<bool> labels(REMOTE_CAR_PLACES, false);
  // The receiving side has its own ageing, one tick a second: at 1 s the car counts as alive, at 2
  // s it is put back to the origin with its label still lit, and at 3 s the label goes out. Reset
  // and greying thus need two separate ticks.
  DriveStalenessTick(cars, labels, NOW + 1.0 * SECOND);
  EXPECT_TRUE(labels[0]);
  DriveStalenessTick(cars, labels, NOW + 2.0 * SECOND);  // reset to the origin
  EXPECT_TRUE(labels[0]);
  // Taking w from the car itself leaves only x, y and z to be compared.
  EXPECT_EQ(cars[0].position, (GLPointType{0, 0, 0, cars[0].position.w}));
  EXPECT_EQ(cars[0].yawAngle, 0);
  DriveStalenessTick(cars, labels, NOW + 3.0 * SECOND);  // greyed
  EXPECT_FALSE(labels[0]);
}

}  // namespace

// ---------------------------------------------------------------- on loopback

#include "ChatPeerProcess.h"
#include "LinkdeskClock.h"
#include "LinkdeskTestSupport.h"
#include "MainForm.h"
#include "World.h"
#include "WorldObjects.h"

namespace {

// Runs a real host form, "Base", against peers on loopback. Tests add stations with Join, which
// fixes their row order, and move time with Advance. Base is hosting but does not send a state of
// its own until EnterWithVan is called.
class DriveShareHostTest : public TLinkdeskTestBase {
 protected:
  void SetUp() override {
    // GTEST_SKIP leaves SetUp here and the test body is not run, but TearDown still is, so
    // TearDown has to cope with a base that was not created.
    if (!PythonAvailable()) GTEST_SKIP() << "python3 is missing: the loopback peers cannot run";
    // Stations take answers only while their user drives.
    host->NewProject("Drive");
    sedan = host->World()->AddModel("Sedan");
    host->World()->StartDrive(*host->World()->CreateCar(sedan, {0, 0, 0}, 0));
    // The hook captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    SetLinkdeskWallClock([this] { return wall; });
    base = HostAs("Base");
    ASSERT_TRUE(base->Hosting());
    ds = base->Host()->DSPort();
    ASSERT_NE(ds, 0u);
  }

  std::unique_ptr<TChatPeerProcess> Join(const std::string& guid, const std::string& name,
                                         const std::string& fromIP = "127.0.0.1") {
    // The address the peer connects from matters: the host later compares it with the sender of
    // each datagram.
    auto peer = std::make_unique<TChatPeerProcess>(base->Host()->Port(), true, fromIP);
    peer->Send("<Connect>," + guid + "," + name);
    // Waiting for the new row before returning makes the order of Join calls the order of the
    // table: the first station joined gets index 1, the next index 2.
    EXPECT_TRUE(PumpUntil([&] { return base->Host()->PlayerDatas().size() == members + 1; })) << name;
    ++members;
    return peer;
  }

  static bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    // With a start position of 0, rfind tries the prefix at the beginning of the line and nowhere
    // else. Peer lines read "udp <address>: <text>", the address being the one the peer sent its
    // datagram from.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  void TearDown() override {
    // The form goes first, while the clock hook and the base fixture it was opened under still
    // exist.
    base.reset();
    SetLinkdeskWallClock(nullptr);
    TLinkdeskTestBase::TearDown();
  }

  // Host time and the wall clock move on together, a tenth of a second a step.
  void Advance(double seconds) {
    // Adding 0.5 rounds to the nearest step count instead of cutting: Advance(1.0) gives 10.5, cut
    // to 10 steps.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
      // The wall clock moves before the step, so whatever the step runs already reads the new
      // time.
      wall += std::chrono::milliseconds(100);
      host->Step(0.1);
    }
  }

  // Base enters network driving with a new instance "Van" of the car model.
  TZqHostModelInstance* EnterWithVan() {
    TZqHostModelInstance* van = host->World()->AddModelInstance(sedan, {0, 0, 0});
    van->SetName("Van");
    // The lists must be read again after the instance has its name, or "Van" would not be there to
    // select.
    base->RefreshVehicleLists();
    base->PageControl->SetActivePage(base->TabSheetNDS);
    base->ComboBoxVehicle->SelectItem("Van");
    base->BtnNetworkDriving->Click();
    return van;
  }

  // A fixed start makes runs independent of the machine's clock. Only Advance moves it, so waiting
  // for a peer takes no time on this clock.
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
  TZqHostThreeDeeModel* sedan = nullptr;
  Owned<TFormChat> base;
  unsigned ds = 0;
  // Starts at 1 because the host's own row is already in the table.
  size_t members = 1;
};

TEST_F(DriveShareHostTest, MembersAreAnsweredWithEveryFreshStation) {
  auto alpha = Join(A_GUID, "Alpha");
  auto beta = Join(B_GUID, "Beta", "127.0.0.3");
  alpha->SendDatagram("127.0.0.1", ds, Datagram(A_GUID, "Alpha", 10, 20));
  // Alpha's answer proves that its state is stored. Without this wait Beta's datagram could be
  // handled first and its answer would hold one entry.
  ASSERT_TRUE(alpha->WaitUntil([](const auto& lines) { return HasPrefix(lines, "udp 127.0.0.1: <Drive>"); }));
  beta->SendDatagram("127.0.0.3", ds, Datagram(B_GUID, "Beta", 30, 40));
  std::string answer;
  ASSERT_TRUE(beta->WaitUntil([&](const auto& lines) {
    for (const std::string& l : lines)
      if (l.rfind("udp 127.0.0.3: ", 0) == 0) answer = l.substr(15);
    return !answer.empty();
  }));
  std::vector<std::string> items = ZqSplitCommaText(answer);
  // Two entries and not three: Base is in the member table but has not entered network driving, so
  // its row is not fresh. Beta's name is at 16 + 2 = 18.
  ASSERT_EQ(items.size(), 2 * DRIVE_FIELDS);
  EXPECT_EQ(items[2], "Alpha");
  EXPECT_EQ(items[18], "Beta");
  EXPECT_EQ(base->Host()->PlayerDatas().size(), 3u);
}

TEST_F(DriveShareHostTest, ForeignDatagramsGetNoAnswerAndGrowNoTable) {
  auto alpha = Join(A_GUID, "Alpha");
  auto beta = Join(B_GUID, "Beta", "127.0.0.3");
  // A stranger's GUID, Beta's GUID sent by Alpha, and Alpha's own datagram
  // from an address Alpha did not join from.
  alpha->SendDatagram("127.0.0.1", ds, Datagram("{00000000-0000-0000-0000-0000000000FF}", "Zed", 1, 1));
  alpha->SendDatagram("127.0.0.1", ds, Datagram(B_GUID, "Beta", 1, 1));
  alpha->SendDatagram("127.0.0.2", ds, Datagram(A_GUID, "Alpha", 1, 1));
  alpha->SendDatagram("127.0.0.1", ds, "<Drive>," + A_GUID + ",Alpha,1,2,3");
  // Then one good datagram: its answer shows the ones before were read.
  alpha->SendDatagram("127.0.0.1", ds, Datagram(A_GUID, "Alpha", 5, 6));
  // Keeps the lines seen by the wait, so that the checks below can count the answers among them.
  std::vector<std::string> got;
  ASSERT_TRUE(alpha->WaitUntil([&](const auto& lines) {
    got = lines;
    return HasPrefix(lines, "udp 127.0.0.1: ");
  }));
  EXPECT_FALSE(HasPrefix(got, "udp 127.0.0.2: "));
  int answers = static_cast<int>(std::count_if(got.begin(), got.end(), [](const std::string& l) {
    return l.rfind("udp ", 0) == 0;
  }));
  // Five datagrams went out and one was answered, so a refused sender gets no reply at all.
  EXPECT_EQ(answers, 1);
  const auto& players = base->Host()->PlayerDatas();
  ASSERT_EQ(players.size(), 3u);
  // Row 2 is Beta's; the datagram Alpha sent in Beta's name left no trace in it.
  EXPECT_TRUE(players[2].Data.empty());
  // An x of 5 comes from the good datagram; the refused ones with Alpha's GUID carried 1.
  EXPECT_NE(players[1].Data.find(",5,"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DriveShareHostTest, AClientTakesAnswersOnlyFromTheHost) {
  // Beta joins first and so gets index 1; the client form Alpha follows at index 2.
  auto beta = Join(B_GUID, "Beta", "127.0.0.3");
  Owned<TFormChat> alpha = ConnectAs("Alpha", base->Host()->Port(), false, ds);
  ASSERT_TRUE(alpha->ClientConnected());
  TChatClient& client = *alpha->Client();
  // Both sides must know all three members: the host checks senders against its table, and the
  // client matches entries against its list.
  ASSERT_TRUE(PumpUntil([&] { return client.MemberList().size() == 3 && base->Host()->PlayerDatas().size() == 3; }));
  const std::string alphaGUID = alpha->GetMyGUID();

  // A stranger aims a state for the host's entry straight at Alpha's port.
  const unsigned alphaPort = client.DriveLocalPort();
  ASSERT_NE(alphaPort, 0u);
  // Entries are matched by name, so "*Base" would land in entry 0 if the client did not look at
  // who sent the datagram.
  beta->SendDatagram("127.0.0.3", alphaPort, Datagram(HOST_GUID, "*Base", 99, 99));

  // Beta drives; then Alpha's own datagram is answered with both.
  beta->SendDatagram("127.0.0.3", ds, Datagram(B_GUID, "Beta", 30, 40));
  ASSERT_TRUE(beta->WaitUntil([](const auto& lines) { return HasPrefix(lines, "udp 127.0.0.3: <Drive>"); }));
  ASSERT_TRUE(client.SendDrive(Datagram(alphaGUID, "Alpha", 10, 20)));
  ASSERT_TRUE(PumpUntil([&] { return client.DriverInf()[1].isUpdated && client.DriverInf()[2].isUpdated; }));
  // Members: *Base, Beta, Alpha; the own entry is updated too.
  EXPECT_EQ(client.DriverInf()[1].position.x, 30);
  EXPECT_EQ(client.DriverInf()[2].position.z, 20);
  // Base is not driving, so the genuine answer has no entry for it. An updated entry 0 could only
  // come from the stray datagram.
  EXPECT_FALSE(client.DriverInf()[0].isUpdated);
}

}  // namespace

namespace {

TEST_F(DriveShareHostTest, NetworkDrivingSendsEveryTenthOfAHostSecondAndAnswersThreeStations) {
  TZqHostModelInstance* van = EnterWithVan();
  EXPECT_EQ(base->BtnNetworkDriving->GetCaption(), "Retire");
  EXPECT_TRUE(base->CarReceiving());
  EXPECT_FALSE(base->ComboBoxVehicle->GetEnabled());
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Linkdesk", "Linkdesk", "DefaultVehicle", ""), "Van");
  std::vector<TPlayerData>& players = base->Host()->PlayerDatas();
  // Half an interval sends nothing; the second 0.05 completes the tenth, and Base writes its state
  // straight into its own row 0.
  host->Step(0.05);
  EXPECT_TRUE(players[0].Data.empty());
  host->Step(0.05);
  // Without a car of its own: "0.0" for the state, the vehicle's id last.
  std::vector<std::string> own = ZqSplitCommaText(players[0].Data);
  ASSERT_EQ(own.size(), DRIVE_FIELDS);
  EXPECT_EQ(own[1], base->GetMyGUID());
  EXPECT_EQ(own[2], "*Base");
  for (size_t i = 3; i <= 13; ++i) EXPECT_EQ(own[i], "0.0") << i;
  EXPECT_EQ(own[15], std::to_string(van->GetID()));

  auto alpha = Join(A_GUID, "Alpha");
  auto beta = Join(B_GUID, "Beta", "127.0.0.3");
  beta->SendDatagram("127.0.0.3", ds, Datagram(B_GUID, "Beta", 30, 40));
  ASSERT_TRUE(beta->WaitUntil([](const auto& lines) { return HasPrefix(lines, "udp 127.0.0.3: <Drive>"); }));
  // Alpha sends the id of an instance in this project, while Beta keeps the default 7. The
  // difference decides further down which of the two cars gets a model.
  alpha->SendDatagram("127.0.0.1", ds, Datagram(A_GUID, "Alpha", 10, 20, van->GetID()));
  std::string answer;
  ASSERT_TRUE(alpha->WaitUntil([&](const auto& lines) {
    for (const std::string& l : lines)
      if (l.rfind("udp 127.0.0.1: ", 0) == 0) answer = l.substr(15);
    return !answer.empty();
  }));
  std::vector<std::string> items = ZqSplitCommaText(answer);
  // Base is driving now, so its own entry joins the other two, in table order.
  ASSERT_EQ(items.size(), 3 * DRIVE_FIELDS);
  EXPECT_EQ(items[2], "*Base");
  EXPECT_EQ(items[18], "Alpha");
  EXPECT_EQ(items[34], "Beta");

  // The host's next tick takes them into its remote cars; Alpha drives a
  // vehicle of this project, so its car gets a model.
  host->Step(0.1);
  const TDriverInfRec& car = base->Host()->DriverInf()[1];
  EXPECT_EQ(car.position.x, 10);
  ASSERT_NE(car.ModelIndex, -1);
  // ModelIndex is a place in the project and not the id that was sent, so the instance is fetched
  // first and its id compared.
  EXPECT_EQ(ZqMust(host->GetProject()->GetModelInstance(car.ModelIndex))->GetID(), van->GetID());
  EXPECT_EQ(car.ModelName, "Sedan");
  auto* model = dynamic_cast<IZqMovingObjectInstance*>(car.DrivingModel);
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->HasBodyDynamics());
  EXPECT_TRUE(model->GetMoving());
  EXPECT_EQ(base->Host()->DriverInf()[2].ModelIndex, -1);  // Beta's id 7 is no instance here
  // Entry 0 is Base itself; its own vehicle is not drawn a second time as a remote car.
  EXPECT_EQ(base->Host()->DriverInf()[0].DrivingModel, nullptr);

  base->BtnNetworkDriving->Click();
  EXPECT_EQ(base->BtnNetworkDriving->GetCaption(), "Entry");
  EXPECT_TRUE(base->ComboBoxVehicle->GetEnabled());
  // Retiring also puts the remote cars back to the origin: Alpha's x was 10 before the click.
  EXPECT_EQ(base->Host()->DriverInf()[1].position.x, 0);
}

TEST_F(DriveShareHostTest, AClientStationSendsItsStateEachTickAndTakesTheAnswer) {
  TZqHostModelInstance* van = EnterWithVan();
  Owned<TFormChat> alpha = ConnectAs("Alpha", base->Host()->Port(), false, ds);
  ASSERT_TRUE(alpha->ClientConnected());
  ASSERT_TRUE(PumpUntil([&] { return alpha->Client()->MemberList().size() == 2; }));
  alpha->PageControl->SetActivePage(alpha->TabSheetNDS);
  alpha->ComboBoxVehicle->SelectItem("Van");
  alpha->BtnNetworkDriving->Click();
  ASSERT_TRUE(alpha->NetworkDriving());
  // Both forms live in one host, so this single step runs the tick of Base and that of Alpha. The
  // datagrams still travel over real sockets, hence the waits that follow.
  host->Step(0.1);
  const std::vector<TPlayerData>& players = base->Host()->PlayerDatas();
  ASSERT_TRUE(PumpUntil([&] { return !players[1].Data.empty(); }));
  std::vector<std::string> fields = ZqSplitCommaText(players[1].Data);
  ASSERT_EQ(fields.size(), DRIVE_FIELDS);
  EXPECT_EQ(fields[1], alpha->GetMyGUID());
  EXPECT_EQ(fields[2], "Alpha");
  for (size_t i = 3; i <= 13; ++i) EXPECT_EQ(fields[i], "0.0") << i;
  EXPECT_EQ(fields[15], std::to_string(van->GetID()));

  // The answer holds both; Base's car gets a model on Alpha, Alpha's own none.
  std::vector<TDriverInfRec>& cars = alpha->Client()->DriverInf();
  ASSERT_TRUE(PumpUntil([&] { return cars[0].isUpdated && cars[1].isUpdated; }));
  EXPECT_EQ(cars[0].PlayerName, "*Base");
  EXPECT_NE(cars[0].DrivingModel, nullptr);
  EXPECT_EQ(cars[1].DrivingModel, nullptr);
}

TEST_F(DriveShareHostTest, ASilentStationIsResetToTheOriginThenGreyed) {
  TZqHostModelInstance* van = EnterWithVan();
  auto alpha = Join(A_GUID, "Alpha");
  alpha->SendDatagram("127.0.0.1", ds, Datagram(A_GUID, "Alpha", 10, 20, van->GetID()));
  ASSERT_TRUE(alpha->WaitUntil([](const auto& lines) { return HasPrefix(lines, "udp 127.0.0.1: <Drive>"); }));
  // The reference stays valid because nobody joins or leaves during the rest of the test, so the
  // list of cars keeps its size.
  const TDriverInfRec& car = base->Host()->DriverInf()[1];
  Advance(1.0);  // the first staleness tick: fresh
  EXPECT_TRUE(base->PlayerLabelEnabled(1));
  EXPECT_EQ(car.position.x, 10);
  Advance(1.0);  // 2 s of silence: reset to the origin
  EXPECT_TRUE(base->PlayerLabelEnabled(1));
  EXPECT_EQ(car.position.x, 0);
  EXPECT_EQ(car.position.z, 0);
  Advance(1.0);  // then greyed
  EXPECT_FALSE(base->PlayerLabelEnabled(1));
  // The host's row ages by its own limit: 3 s of silence is past 1.728 s, so Alpha has also
  // dropped out of the answers.
  EXPECT_FALSE(base->Host()->PlayerDatas()[1].Fresh);
}

TEST_F(DriveShareHostTest, NoVehicleChosenKeepsNetworkDrivingOff) {
  // The expected message has to be announced before the click that brings it up.
  responder.ExpectMessage("Select your Vehicle", mrOk);
  base->PageControl->SetActivePage(base->TabSheetNDS);
  base->BtnNetworkDriving->Click();
  EXPECT_FALSE(base->NetworkDriving());
  EXPECT_EQ(base->BtnNetworkDriving->GetCaption(), "Entry");
}

TEST_F(DriveShareHostTest, TheThreeScenarioStartsRunTheirCallsInTheTablesOrder) {
  host->World()->AddScenario("Morning");
  base->RefreshVehicleLists();
  base->ComboBoxScenario->SetItemIndex(0);
  Owned<TFormChat> alpha = ConnectAs("Alpha", base->Host()->Port(), false, ds);
  ASSERT_TRUE(alpha->ClientConnected());
  // The host must have Alpha in its list before a start is sent, or the client would not hear it.
  ASSERT_TRUE(PumpUntil([&] { return base->Host()->MemberListSrv().size() == 2; }));
  alpha->ComboBoxScenario->SetItemIndex(0);
  base->PageControl->SetActivePage(base->TabSheetNDS);
  alpha->PageControl->SetActivePage(alpha->TabSheetNDS);
  // Both stations act on the same main form, so their calls end up in one list. It has to be
  // cleared before each part to tell who called what.
  TZqHostMainForm& mainForm = host->MainForm();
  using Calls = std::vector<std::string>;

  // The host's own button, then the client hearing it.
  mainForm.ClearRecordedCalls();
  base->SetFocus();
  base->BtnStartScenario->Click();
  EXPECT_EQ(mainForm.RecordedCalls(), (Calls{"StopSimulation", "ResetSimulation", "StopScenario", "FocusMainWindow",
                                             "StartScenario Morning"}));
  mainForm.ClearRecordedCalls();
  alpha->SetFocus();
  // The client makes four calls where the host made five: StopSimulation belongs to the host's own
  // button.
  ASSERT_TRUE(PumpUntil([&] { return mainForm.RecordedCalls().size() == 4; }));
  EXPECT_EQ(mainForm.RecordedCalls(),
            (Calls{"ResetSimulation", "StopScenario", "FocusMainWindow", "StartScenario Morning"}));

  // A client's button: it hears its own line back, the host starts from its timer.
  mainForm.ClearRecordedCalls();
  alpha->SetFocus();
  alpha->BtnStartScenario->Click();
  // Two things happen independently after the click, the client's four calls and the arming of the
  // host's timer, so the wait asks for both before the list is cleared.
  ASSERT_TRUE(PumpUntil([&] { return base->TimerScenarioStart->GetEnabled() && mainForm.RecordedCalls().size() == 4; }));
  mainForm.ClearRecordedCalls();
  base->SetFocus();
  // One short step lets the timer fire. This path focuses the main window after StartScenario,
  // where the other two do so before it, and the timer switches itself off.
  host->Step(0.01);
  EXPECT_EQ(mainForm.RecordedCalls(),
            (Calls{"ResetSimulation", "StopScenario", "StartScenario Morning", "FocusMainWindow"}));
  EXPECT_FALSE(base->TimerScenarioStart->GetEnabled());
}

// ---------------------------------------------------------------- lists

class DriveShareListsTest : public TLinkdeskTestBase {};

TEST_F(DriveShareListsTest, OnlyVehiclesAreListedAndTheSavedOnesReselectedWhateverTheirCase) {
  host->NewProject("Lists");
  TZqHostWorld& world = *host->World();
  world.AddModelInstance(world.AddModel("Oak", ZqModelKind::Scenery), {0, 0, 0})->SetName("Tree");
  world.AddModelInstance(world.AddModel("Sedan"), {1, 0, 0})->SetName("Van");
  world.AddModelInstance(world.AddModel("Lorry", ZqModelKind::Truck), {2, 0, 0})->SetName("Hauler");
  world.AddScenario("Morning");
  world.AddScenario("Evening");
  // The saved names must be written before the form opens, since it selects them while it fills
  // its lists. Their case differs from the names in the project on purpose.
  WriteSetting("DefaultVehicle", "HAULER");
  WriteSetting("DefaultScenario", "evening");
  Owned<TFormChat> chat = ShowChat("0");
  EXPECT_EQ(chat->ComboBoxVehicle->GetItems().ToVector(), (std::vector<std::string>{"Van", "Hauler"}));
  EXPECT_EQ(chat->ComboBoxVehicle->GetItemIndex(), 1);
  // VehicleIndex is a place in the project, not in the combo box: Hauler is 1 in the box but 3
  // here, because the scenery is counted too.
  EXPECT_EQ(chat->VehicleIndex(), 3);
  EXPECT_EQ(chat->ComboBoxScenario->GetItems().ToVector(), (std::vector<std::string>{"Morning", "Evening"}));
  EXPECT_EQ(chat->ComboBoxScenario->GetItemIndex(), 1);
  chat->PageControl->SetActivePage(chat->TabSheetNDS);
  chat->ComboBoxVehicle->SelectItem("Van");
  EXPECT_EQ(chat->VehicleIndex(), 2);

  host->NewProject("Empty");
  chat->RefreshVehicleLists();
  // An empty list shows a text in place of an item, and -1 tells callers that no vehicle is
  // chosen.
  EXPECT_EQ(chat->ComboBoxVehicle->GetText(), "No Vehicle Data");
  EXPECT_EQ(chat->ComboBoxScenario->GetText(), "No Scenario Data");
  EXPECT_EQ(chat->VehicleIndex(), -1);
}

}  // namespace
