// Rows of a log run: the interval gate, every kind of cell, the lane
// overlaps and the distance cells of running log events.
#include <cmath>
#include <functional>

#include "LogDistanceLines.h"
#include "Scenarios.h"
#include "TallybookRunFixture.h"
#include "ZqCore/ZqStrings.h"

namespace {

// Checks the text of log rows, mostly by building a single row from a column list, a vehicle and
// one of these records, without starting a log. A fake vehicle supplies the values that the cells
// read, and tables of cases cover cells that depend on one row alone. Buttons and lane width
// depend on earlier rows, so their tests build several rows on one tallybook in a fixed order. The
// interval tests run whole logs and read the files back. Options are global, so they are set
// before the row or run that uses them.
TLogInstanceIdInformation Info(TLogExportOption kind, IZqObject* clientVehicle = nullptr) {
  TLogInstanceIdInformation info;
  info.Kind = kind;
  info.ClientName = "Master";
  info.ClientVehicle = clientVehicle;
  return info;
}

// The cells of a row without quotes (no cell here holds a comma).
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  size_t from = 0;
  // The last cell runs to the end of the text, so even an empty row gives one cell, an empty one.
  while (true) {
    size_t at = row.find(',', from);
    std::string cell = row.substr(from, at == std::string::npos ? std::string::npos : at - from);
    // Takes off one pair of enclosing quotes. Cells without quotes pass unchanged, and doubled
    // quotes inside a cell stay doubled.
    if (cell.size() >= 2 && cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
    cells.push_back(cell);
    if (at == std::string::npos) return cells;
    from = at + 1;
  }
}

class LogRows : public TallybookRun {};

// ------------------------------------------------------------ the gate

class LogRowsGate : public TallybookRun {
 protected:
  // The "Time" cells of the file a run of 100 frames of 0.1 s wrote, with
  // the user's vehicle and the others logged.
  std::vector<std::string> TimesLogged(double interval) {
    TheLogExportOptions.p_logInterval = interval;
    TheLogExportOptions.p_timeDecimals = 1;
    TheLogExportOptions.LogExportObjects = TLogExportOptions{loUserVehicle, loOtherObjects};
    ChooseCsvColumns({"Time", "ID"});
    tallybook->InitializeAndStartLogs();
    Steps(100, 0.1);
    tallybook->StopLogs();
    std::vector<std::filesystem::path> files = LogFileList();
    // ASSERT cannot be used in a function that returns a value, so this only records the failure;
    // files.at(0) below throws if there is no file.
    EXPECT_EQ(files.size(), 1u);
    std::vector<std::string> times;
    std::istringstream lines(ReadBytes(files.at(0)));
    std::string line;
    // getline stops at LF and leaves the CR on the line, which is why the loop cuts one character
    // before splitting the cells.
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) times.push_back(Cells(line.substr(0, line.size() - 1)).at(0));
    return times;
  }
};

// 100 frames of three objects give 300 rows. Entries 0 to 2 share the first frame's time and entry
// 3 opens the second, so the gate lets a frame through with all its objects, not row by row.
TEST_F(LogRowsGate, IntervalZeroLogsEveryFrameWithAllObjects) {
  std::vector<std::string> times = TimesLogged(0);
  ASSERT_EQ(times.size(), 300u);
  EXPECT_EQ(times[0], "0.0");
  EXPECT_EQ(times[2], "0.0");
  EXPECT_EQ(times[3], "0.1");
  EXPECT_EQ(times[299], "9.9");
}

// The run covers 0.0 to 9.9, which holds the 20 multiples from 0 to 9.5, each with three rows. As
// 0.1 has no exact binary form, a frame time may miss its multiple by a tiny amount and must still
// be logged.
TEST_F(LogRowsGate, HalfASecondLogsTheFramesOnEachMultiple) {
  std::vector<std::string> times = TimesLogged(0.5);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i)
    for (int object = 0; object < 3; ++object) expected.push_back(FormatFixed(i * 0.5, 1));
  EXPECT_EQ(times, expected);
}

TEST_F(LogRowsGate, TheFirstCallOfARunPassesWhateverTheInterval) {
  TheLogExportOptions.p_logInterval = 0.5;
  ChooseCsvColumns({"Time"});
  tallybook->InitializeAndStartLogs();
  // A first object logged in the middle of an interval.
  tallybook->OnLogServerStartFrameEx(0);
  // The frame at 0 passes without a push, so the run has no row yet when the time reaches 0.2.
  tallybook->OnLogServerStartFrameEx(0.2);
  TLogInstanceIdInformation info = Info(loUserVehicle);
  // Writes a row although 0.2 is no multiple of 0.5, because it is the first push of the run.
  tallybook->OnLogServerPushLog(0, ego, info);
  EXPECT_FALSE(tallybook->PassesLogInterval());  // the gate's state was left as it was: 0.2 < 0 + 0.5
  tallybook->StopLogs();
  ASSERT_EQ(LogFileList().size(), 1u);
  // Exactly one row, with the time at five decimals, as this test sets no p_timeDecimals.
  EXPECT_EQ(ReadBytes(LogFileList()[0]), "\"Time\"\r\n\"0.20000\"\r\n");
}

// ------------------------------------------------------------ cells

struct CellCase {
  // Also becomes the test's name in googletest, so it must be unique and made of letters and
  // digits, without spaces.
  const char* name;
  std::vector<std::string> columns;
  TLogExportOption kind;
  // Runs in the test body, not while the table is built, so it may change global options and the
  // frame time. It is empty for cases that use the fake vehicle's defaults.
  std::function<void(TFakeVehicle&, TTallybook&)> setup;
  std::string expected;
};

// googletest finds this by its name and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class LogRowsCells : public TallybookRun, public ::testing::WithParamInterface<CellCase> {};

TEST_P(LogRowsCells, WriteTheirValue) {
  const CellCase& c = GetParam();
  TFakeVehicle vehicle;
  if (c.setup) c.setup(vehicle, *tallybook);
  // The record carries no client vehicle here, which is why the collision case expects N/A.
  EXPECT_EQ(tallybook->BuildLogRow(Columns(c.columns), &vehicle, Info(c.kind)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogRowsCells,
    ::testing::Values(
        CellCase{"TimeWithThreeDecimals", {"Time"}, loUserVehicle,
                 [](TFakeVehicle&, TTallybook& tb) {
                   TheLogExportOptions.p_timeDecimals = 3;
                   // The time cell takes the time of the last frame start, so 1.5 shows as 1.500
                   // without a log running.
                   tb.OnLogServerStartFrameEx(1.5);
                 },
                 "\"1.500\""},
        CellCase{"DescriptionQuoteDoubled", {"description"}, loSurroundingObjects,
                 [](TFakeVehicle& v, TTallybook&) { v.scene.description = "the \"red\" one"; },
                 "\"the \"\"red\"\" one\""},
        CellCase{"FrontVehicleDescription", {"description", "Type"}, loFrontVehicle,
                 [](TFakeVehicle& v, TTallybook&) { v.scene.description = "truck"; },
                 "\"[Master's front vehicle] and truck\",\"fv\""},
        CellCase{"NoLight", {"lightState"}, loUserVehicle, nullptr, "\"\""},
        CellCase{"LeftIndicatorAndBrakeLight", {"lightState"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) { v.set.GetLightState = ZqLight::LeftBlinker | ZqLight::Brake; },
                 "\"  LeftIndicator  BrakeLight\""},
        CellCase{"TransmissionUnderAutomaticControl", {"transmissionState"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) {
                   // Automatic control blanks the cell even though a shift position is set. The
                   // next case has the same position 3 without it and shows D.
                   v.set.IsAutomaticControl = true;
                   v.set.GetShiftPosition = 3;
                 },
                 "\"\""},
        CellCase{"TransmissionShown", {"transmissionState", "automaticControl"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) { v.set.GetShiftPosition = 3; }, "\"D\",\"Manual\""},
        CellCase{"TransmissionOnlyForTheUsersVehicle", {"transmissionState"}, loSurroundingObjects,
                 [](TFakeVehicle& v, TTallybook&) { v.set.GetShiftPosition = 3; }, "\"\""},
        CellCase{"SingleWidened", {"localAccelInMetresPerSecond2 X", "direction Z"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) {
                   // A float of 0.1 is slightly more than the double 0.1. Widened and printed with
                   // 15 significant digits it gives 0.100000001490116; rounding it back to 0.1
                   // would fail here.
                   v.set.GetLocalAcceleration = {0.1f, 0, 0};
                   // The Z cell has the opposite sign of the vehicle's value, so 0.5 is logged as
                   // -0.5. The number is exact in binary and shows no trailing digits.
                   v.set.GetDirection = {0, 0, 0.5f};
                 },
                 "\"0.100000001490116\",\"-0.5\""},
        CellCase{"TrailerAbsent", {"trailer", "trailerAngle"}, loUserVehicle, nullptr, "\"\",\"N/A\""},
        CellCase{"NoVehicleLogs", {"speedInKmPerHour", "ID"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) {
                   // Without the vehicle logs only the cells that need them go blank, and the ID
                   // still comes from the scene object. In the next case the scene object is
                   // absent and the whole row is empty, whatever the other columns are.
                   v.answersVehicleLogs = false;
                   v.scene.id = 7;
                 },
                 "\"\",\"7\""},
        CellCase{"NoSceneObject", {"ID", "speedInKmPerHour"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) { v.answersSceneObject = false; }, ""},
        CellCase{"BlankAndUnknownKinds", {"pedalTorque", "surface", "averageFlux"}, loFluxLines, nullptr,
                 "\"N/A\",\"\",\"\""},
        CellCase{"SpeedOverAndRoadless", {"speedOver", "road", "inIntersection"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) {
                   // 51 against a limit of 50 counts as over the limit. No road is set, so that
                   // cell stays blank.
                   v.set.GetSpeedInKmPerHour = 51;
                   v.set.GetSpeedLimit = 50;
                 },
                 "\"True\",\"\",\"False\""},
        CellCase{"PositionZFromTheHeightReference", {"position X", "position Z", "customID"}, loUserVehicle,
                 [](TFakeVehicle& v, TTallybook&) {
                   // X is logged as it is and Z with its sign turned, 2 to -2. The negative custom
                   // ID keeps its sign.
                   v.scene.position = {1.25, 0, 2};
                   v.scene.customID = -3;
                 },
                 "\"1.25\",\"-2\",\"-3\""},
        CellCase{"CollisionWithoutAStationVehicle", {"collisionWithUser"}, loSurroundingObjects, nullptr,
                 "\"N/A\""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LogRows, TrafficCarHasNoTransmissionState) {
  // The stand-in host's traffic cars drive under automatic control.
  EXPECT_EQ(tallybook->BuildLogRow(Columns({"transmissionState"}), other, Info(loUserVehicle)), "\"\"");
}

TEST_F(LogRows, CollisionAndUserVariables) {
  host.SetUserVariable(3, 2.5);
  // The logged object is the station's own vehicle, which gives self and not a collision state.
  TLogInstanceIdInformation own = Info(loUserVehicle, ego);
  EXPECT_EQ(tallybook->BuildLogRow(Columns({"collisionWithUser", "var 3"}), ego, own), "\"self\",\"2.5\"");
  // Another car is compared with the station's vehicle and gives false. The user variable stays
  // blank because this is not the user's vehicle.
  TLogInstanceIdInformation near = Info(loSurroundingObjects, ego);
  EXPECT_EQ(tallybook->BuildLogRow(Columns({"collisionWithUser", "var 3"}), other, near), "\"false\",\"\"");
  // For this kind the cell is N/A even though a client vehicle is given.
  TLogInstanceIdInformation areas = Info(loPedestrianAreas, ego);
  EXPECT_EQ(tallybook->BuildLogRow(Columns({"collisionWithUser"}), other, areas), "\"N/A\"");
}

TEST_F(LogRows, ButtonShowsItsPressUpToTheRowAfterItsRelease) {
  TFakeVehicle vehicle;
  std::vector<LogItemType> columns = Columns({"Button3", "Button4"});
  // Button 3 goes down and up before any row is built, and button 4 is held. A press shorter than
  // a frame must still show in one row.
  RaiseEvent<ZqEvent::JoystickButtonDown>(&host, 3);
  RaiseEvent<ZqEvent::JoystickButtonUp>(&host, 3);
  RaiseEvent<ZqEvent::JoystickButtonDown>(&host, 4);
  // Other kinds leave the flags alone.
  EXPECT_EQ(tallybook->BuildLogRow(columns, &vehicle, Info(loSurroundingObjects)), "\"\",\"\"");
  // Building this row is what ends the released press: it shows button 3 as true, and the same
  // call afterwards shows false while button 4 stays true. Leaving out or adding a row here
  // changes the results that follow.
  EXPECT_EQ(tallybook->BuildLogRow(columns, &vehicle, Info(loUserVehicle)), "\"true\",\"true\"");
  EXPECT_EQ(tallybook->BuildLogRow(columns, &vehicle, Info(loUserVehicle)), "\"false\",\"true\"");
}

TEST_F(LogRows, LaneWidthInAnIntersectionRepeatsTheLastOne) {
  TFakeVehicle vehicle;
  std::vector<LogItemType> columns = Columns({"laneWidth"});
  // This first row, outside an intersection, stores the width that the next one repeats, so the
  // order of the three rows matters.
  vehicle.set.GetLaneWidth = 3.25;
  EXPECT_EQ(tallybook->BuildLogRow(columns, &vehicle, Info(loUserVehicle)), "\"3.25\"");
  vehicle.set.IsInIntersection = true;
  // A width that differs from the stored one, so that reading the vehicle inside the intersection
  // would show up as 9.
  vehicle.set.GetLaneWidth = 9;
  EXPECT_EQ(tallybook->BuildLogRow(columns, &vehicle, Info(loUserVehicle)), "\"3.25\"");
  vehicle.set.IsInIntersection = false;
  EXPECT_EQ(tallybook->BuildLogRow(columns, &vehicle, Info(loUserVehicle)), "\"9\"");
}

// ------------------------------------------------------------ lane overlap

struct OverlapCase {
  const char* name;
  TPoint3S direction;  // the lane runs along +z
  // An offset of 1.5 puts the right edge of the 1.5 m wide car at 1.5 + 0.75 = 2.25. The lane ends
  // at 3.5 / 2 = 1.75, so 0.5 stands out, and 0.5 / 1.5 is a third.
  double offset;       // right of the lane's centre
  // Fractions of the model's width, also when it stands across the lane. There its length of 4
  // reaches 2 to each side, 0.25 beyond the lane, and is still divided by 1.5.
  double left, right;
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class LogRowsLaneOverlap : public TallybookRun, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(LogRowsLaneOverlap, FractionsOfTheWidthBeyondTheLane) {
  const OverlapCase& c = GetParam();
  TZqHostThreeDeeModel* model = host.World()->AddModel("Car 1.5 m");
  model->SetBounds({-0.75, 0, -2}, {0.75, 1.5, 2});
  TFakeVehicle vehicle;
  vehicle.set.GetModelResource = model;
  vehicle.set.GetLaneDirection = {0, 0, 1};
  vehicle.set.GetDirection = c.direction;
  vehicle.set.GetLaneWidth = 3.5;
  vehicle.set.GetOffsetFromLaneCenter = c.offset;
  std::vector<std::string> cells =
      Cells(tallybook->BuildLogRow(Columns({"laneWidth", "leftLaneOverLap", "rightLaneOverLap"}), &vehicle,
                                   Info(loUserVehicle)));
  // Stops the test before the indexes below could run past the end.
  ASSERT_EQ(cells.size(), 3u);
  // EXPECT_NEAR also fails on NaN, the result of an inverse cosine of a number above 1, which
  // matters for the case with the slightly too long direction.
  EXPECT_NEAR(StrToFloat(cells[1]), c.left, 1e-9);
  EXPECT_NEAR(StrToFloat(cells[2]), c.right, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogRowsLaneOverlap,
    ::testing::Values(OverlapCase{"Centred", {0, 0, 1}, 0, 0, 0},
                      OverlapCase{"RightOfTheCentre", {0, 0, 1}, 1.5, 0, 1.0 / 3},
                      OverlapCase{"LeftOfTheCentre", {0, 0, 1}, -1.5, 1.0 / 3, 0},
                      OverlapCase{"Across", {1, 0, 0}, 0, 0.25 / 1.5, 0.25 / 1.5},
                      // A direction a little longer than a unit one takes the
                      // dot product past 1.
                      OverlapCase{"DotProductPastOne", {0, 0, 1.0000001f}, 1.5, 0, 1.0 / 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LogRows, NumbersUseAPointWhateverTheLocale) {
  // Declared in the test body so that it lives until the rows below are built. Machines without
  // such a locale skip the test.
  CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma";
  TFakeVehicle vehicle;
  vehicle.set.GetSpeedInKmPerHour = 12.5;
  tallybook->OnLogServerStartFrameEx(0.25);
  EXPECT_EQ(tallybook->BuildLogRow(Columns({"Time", "speedInKmPerHour"}), &vehicle, Info(loUserVehicle)),
            "\"0.25000\",\"12.5\"");
}

TEST_F(LogRows, LaneOverlapWithoutAModelIsEmpty) {
  // Both directions are set, yet the cells stay empty and do not show 0, because without a model
  // there is no width to measure.
  TFakeVehicle vehicle;
  vehicle.set.GetLaneDirection = {0, 0, 1};
  vehicle.set.GetDirection = {0, 0, 1};
  EXPECT_EQ(tallybook->BuildLogRow(Columns({"leftLaneOverLap", "rightLaneOverLap"}), &vehicle, Info(loUserVehicle)),
            "\"\",\"\"");
}

// ------------------------------------------------------------ distance cells

class LogRowsDistances : public TallybookRun {
 protected:
  // The base set-up comes first because it prepares the host and the tallybook used here. With ID
  // as the only column, whatever follows the first cell of a row is a distance cell.
  void SetUp() override {
    TallybookRun::SetUp();
    ChooseCsvColumns({"ID"});
    TZqHostThreeDeeModel* model = host.World()->AddModel("Box");
    model->SetBounds({-1, 0, -2}, {1, 1, 2});
    vehicle.set.GetModelResource = model;
    vehicle.set.GetLogPosition = {0, 0, 0};
    vehicle.set.GetDirection = {0, 0, 2};  // made a unit vector: the front point is (0, 0, 2)
    vehicle.scene.id = 1;

    // From the front point (0, 0, 2) to (3, 0, 6) is 3 across and 4 ahead, so the distance is 5.
    TZqHostModelInstance* tree = host.World()->AddModelInstance(model, {3, 0, 6});
    tree->SetName("Tree \"A\"");
    tree->SetScriptable(true);
    treeGuid = tree->GetGUID().ToString();

    scenario = host.World()->AddScenario("Scenario");
    target = scenario->AddEvent(TGUID{}, "Crossing", 0);
    TZqHostCar* first = host.Scene().AddCar("First", 100, 0, 1);
    TZqHostCar* second = host.Scene().AddCar("Second", 200, 0, 1);
    target->AddMovingObject(std::vector<IZqMovingObjectInstance*>{first, second});
    logEvent = scenario->AddEvent(TGUID{}, "Log", 0);
  }
  // Stores one line of the log event under three keys that share the suffix n, where n also sets
  // the order of the cells. It can be called again for the same n to replace the line.
  void Line(int n, const std::string& type, const std::string& a1, const std::string& a2) {
    logEvent->SetPluginData(TALLYBOOK_DATA_ID, "ModelType_" + std::to_string(n), type);
    logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Argument1_" + std::to_string(n), a1);
    logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Argument2_" + std::to_string(n), a2);
  }
  // Uses the column list held in the options, so the columns chosen in SetUp form the start of the
  // row.
  std::string Row() {
    return tallybook->BuildLogRow(TheLogExportOptions.masterInfo.exportLogContents.Contents, &vehicle,
                                  Info(loUserVehicle));
  }

  TFakeVehicle vehicle;
  std::string treeGuid;
  TZqHostScenario* scenario = nullptr;
  TZqHostEvent* target = nullptr;
  TZqHostEvent* logEvent = nullptr;
};

TEST_F(LogRowsDistances, SceneModelAndEventLinesFollowTheColumns) {
  Line(0, "SceneModel", treeGuid, "");
  Line(1, "Event", "Crossing", "1");
  RaiseEvent<ZqEvent::LogStartEvent>(&host, logEvent);
  TZqHostCar* first = host.Scene().FindCar("First");
  TZqHostCar* second = host.Scene().FindCar("Second");
  // Works out the expected distance independently: the target's position moved along its direction
  // by the model's largest z, or the bare position without a model, measured from the vehicle's
  // front point.
  auto frontDistance = [](TZqHostCar* car) {
    TPoint3D d = car->GetDirectionVector();
    double reach = car->GetResource() ? car->GetResource()->GetBoundsMax().z : 0;
    TPoint3D p = car->GetPosition();
    return Distance({0, 0, 2}, {p.x + d.x * reach, p.y + d.y * reach, p.z + d.z * reach});
  };
  // Labels alternate with distances in line order. Only the tree's label is quoted, since its name
  // contains quotes; the plain event labels stand bare.
  EXPECT_EQ(Row(), "\"1\",\"SceneModel.Tree \"\"A\"\"\"," + LogNumber(5) + ",Crossing.MovingObject1.Instance1," +
                       LogNumber(frontDistance(first)) + ",Crossing.MovingObject1.Instance2," +
                       LogNumber(frontDistance(second)));
}

TEST_F(LogRowsDistances, NoneWithCsvOffOrForLinesWhoseTargetIsGone) {
  // Neither the GUID nor the event name matches anything, and such lines add no cells at all, not
  // even blank ones.
  Line(0, "SceneModel", "{00000000-0000-0000-0000-000000000001}", "");
  Line(1, "Event", "No such event", "1");
  RaiseEvent<ZqEvent::LogStartEvent>(&host, logEvent);
  EXPECT_EQ(Row(), "\"1\"");
  // The line now points at the real tree, so only the switched-off CSV export can explain the
  // missing cells.
  Line(0, "SceneModel", treeGuid, "");
  TheLogExportOptions.masterInfo.exportLogContents.ExportIt = false;
  EXPECT_EQ(Row(), "\"1\"");
}

TEST_F(LogRowsDistances, AnEventNameWithACommaStaysOneCell) {
  TZqHostEvent* named = scenario->AddEvent(TGUID{}, "North, \"old\"", 0);
  named->AddMovingObject(host.Scene().FindCar("First"));
  Line(0, "Event", "North, \"old\"", "1");
  RaiseEvent<ZqEvent::LogStartEvent>(&host, logEvent);
  std::string row = Row();
  // The commas at both ends of the searched text show that the quoted label fills exactly one
  // cell.
  EXPECT_NE(row.find(",\"North, \"\"old\"\".MovingObject1.Instance1\","), std::string::npos) << row;
  // A label without special characters gets no quotes; the first number is the moving object, the
  // second the instance.
  EXPECT_EQ(EventLabelCell("Plain", 2, 3), "Plain.MovingObject2.Instance3");
}

}  // namespace
