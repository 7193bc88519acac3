/*
 * Loads small text point files through a reader and checks what arrives. The fixture writes a file
 * into a temporary folder, runs a fresh reader over it and leaves points, volumes, messages and
 * counters in a target object that the tests then examine. The reader works in two passes: the
 * first takes the coordinates and yields the box the store is made with, the second adds points
 * and reads colours, so a failure leaves different traces depending on the pass. Later tests load
 * through the cloud proxy and exercise the reader registry. Tests that load repeatedly must reset
 * the target between loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "ZqCore/ZqStrings.h"
#include "io/pclCsvPCLReader.h"
#include "model/pclPointCloudProxy.h"
#include "pclTestReaderTarget.h"

namespace {

// The base format for the tests: left-handed, so z keeps its sign, and centring on. Tests that
// compare raw coordinates switch UnderflowProcessing off, otherwise the middle of the box is
// subtracted from each point.
pclFileFormatDataType Format(pclSeparatorType aSeparator = pclSeparatorType::_stSPACE) {
  pclFileFormatDataType f = DEFAULT_FILE_FORMAT;
  f.Separator = aSeparator;
  f.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  // Columns are numbered from 1 and 0 means the value has no column, so this reads x, y and z and
  // no colours.
  f.ColOrder = {1, 2, 3, 0, 0, 0};
  f.UnderflowProcessing = true;
  return f;
}

// googletest builds a new fixture for each test, so target, boxes and progress start fresh there,
// but not between the cases of a loop inside one test.
class CsvReader : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& aText, const std::string& aName = "points.xyz") {
    std::string name = folder.File(aName);
    // Binary mode keeps the line ends exactly as given, which the cases with "\r" and "\r\n"
    // depend on. The temporary stream is closed at the end of the statement, so the text is on
    // disk before the reader opens it.
    std::ofstream(name, std::ios::binary) << aText;
    return name;
  }
  // Loads the file as the cloud would, with a fresh reader.
  void Load(const std::string& aFile, const pclFileFormatDataType& aFormat) {
    // The reader is gone when this returns and only the target keeps the results. A test that has
    // to question the reader afterwards, for instance about IsComplete, must create its own.
    Owned<pclCsvPCLReaderClass> reader = Create<pclCsvPCLReaderClass>(&target);
    reader->CsvOption().SetFormat(aFormat);
    reader->SetProgress(&progress);
    reader->LoadFromFile(aFile);
  }
  void LoadText(const std::string& aText, const pclFileFormatDataType& aFormat) {
    Load(WriteFile(aText), aFormat);
  }
  std::vector<TPoint3S> Positions() const {
    std::vector<TPoint3S> result;
    for (const pclPointDataType& p : target.Points()) result.push_back(p.Pos);
    return result;
  }

  TZqTempFolder folder;
  pclTestReaderTargetClass target;
  pclMessageBoxCapture boxes;
  TZqProgressDlg progress{nullptr};
};

// ---------------------------------------------------------------- round trips

struct RawPoint {
  // Holds a point in the file's own units. The round-trip test also uses it for stored points
  // converted back, and there r, g and b hold bytes from 0 to 255.
  double x, y, z, r, g, b;
};

// One row of the round-trip table: how the text is written and the format it is read with. Rows
// are filled by position, so a new field belongs at the end with a default, as octree has.
struct RoundTripCase {
  const char* name;
  int count;
  pclSeparatorType separator;
  std::vector<std::string> separators;  // written between columns, chosen at random
  std::string lineEnd;
  bool rightHanded;
  bool underflow;
  TPoint3D scale, shift;
  pclColOrderType order;
  double colorMin, colorMax;
  bool integers;
  // A count of n keeps one data line and skips the next n, so 2 keeps the first, fourth, seventh
  // and so on.
  int thinning;  // -1: off
  bool octree = false;
};

// Gives every point its own x, in shuffled order. The test later pairs stored and expected points
// by sorting on x, which works only while no two points share one. The fixed seed makes repeated
// runs produce the same points.
std::vector<RawPoint> MakePoints(const RoundTripCase& c) {
  std::mt19937 random(11);
  std::vector<int> xs(static_cast<size_t>(c.count));
  std::iota(xs.begin(), xs.end(), 0);
  std::shuffle(xs.begin(), xs.end(), random);
  std::vector<RawPoint> points;
  // Picks from + k * step with k from 0 to steps - 1; grid(-300, 1600, 0.125) therefore runs from
  // -300 to -100.125.
  auto grid = [&](double from, int steps, double step) { return from + static_cast<int>(random() % steps) * step; };
  double lo = std::min(c.colorMin, c.colorMax), hi = std::max(c.colorMin, c.colorMax);
  // One of 1000 evenly spaced values with both ends included. The limits are ordered first because
  // one case has its colour minimum above its maximum.
  auto color = [&]() { return lo + static_cast<double>(random() % 1000) / 999 * (hi - lo); };
  for (int i : xs) {
    // Whole numbers are needed where the period separates columns, since a decimal period would
    // split a number in two.
    if (c.integers)
      points.push_back({1000.0 + 2 * i, grid(-300, 400, 1), grid(20, 50, 1), color(), color(), color()});
    else
      points.push_back({1000.25 + 0.5 * i, grid(-300, 1600, 0.125), grid(40, 4000, 0.01), color(), color(), color()});
  }
  return points;
}

// Writes the points as text in the column order of the case. The comment line at the top and the
// blank line in the middle must not disturb the thinning count or the number of points read.
std::string WritePoints(const RoundTripCase& c, const std::vector<RawPoint>& points) {
  std::mt19937 random(5);
  const pclColOrderType& o = c.order;
  // The highest column number in use decides how many cells a line gets.
  int columns = std::max({o.x, o.y, o.z, o.r, o.g, o.b});
  std::string text = "# generated" + c.lineEnd;
  for (size_t i = 0; i < points.size(); ++i) {
    const RawPoint& p = points[i];
    // A column that no value claims keeps the filler 7, so lines always have the full number of
    // cells.
    std::vector<std::string> cells(static_cast<size_t>(columns), "7");
    auto put = [&](int column, double v) {
      if (column > 0) cells[static_cast<size_t>(column - 1)] = FloatToStr(v);
    };
    put(o.x, p.x), put(o.y, p.y), put(o.z, p.z), put(o.r, p.r), put(o.g, p.g), put(o.b, p.b);
    for (size_t k = 0; k < cells.size(); ++k) {
      if (k) text += c.separators[random() % c.separators.size()];
      text += cells[k];
    }
    text += c.lineEnd;
    if (i == points.size() / 2) text += c.lineEnd;  // a blank line counts as no data line
  }
  return text;
}

// Maps lo..hi onto 0..255, rounding by adding a half and truncating, then clamps. With 0..255,
// 127.6 gives 128. An inverted range works as well: for lo 100 and hi 0, the value 25 gives 0.75 *
// 255 + 0.5 = 191.75, hence 191.
uint8_t ExpectedByte(double v, double lo, double hi) {
  return static_cast<uint8_t>(std::clamp(std::trunc((v - lo) / (hi - lo) * 255 + 0.5), 0.0, 255.0));
}

const TPoint3D kUnit{1, 1, 1}, kZero{0, 0, 0};
// Each row combines several settings, so between them the rows cover separators, line ends,
// handedness, centring, scale, shift, column order, colour range, thinning and both kinds of
// store.
const std::vector<RoundTripCase> kRoundTrips = {
    {"blank-separated xyz, mixed separators", 300, pclSeparatorType::_stSPACE, {" ", ",", "\t", " , ", "  "},
     "\n", false, true, kUnit, kZero, {1, 2, 3, 0, 0, 0}, 0, 255, false, -1},
    {"comma csv, right-handed, scaled and shifted, colours", 300, pclSeparatorType::_stCOMMA, {",", ", "},
     "\r\n", true, true, {2, 0.5, -1}, {10, -20, 30}, {1, 2, 3, 4, 5, 6}, 0, 255, false, -1},
    {"tab, uncentred with shift, permuted columns, 16-bit colours", 300, pclSeparatorType::_stTAB, {"\t"},
     "\r", false, false, {1, 1, 1}, {-1000, 5, 2}, {3, 1, 2, 6, 5, 4}, 0, 65535, false, -1},
    {"uncentred, right-handed, inverted colour range", 200, pclSeparatorType::_stSPACE, {" "},
     "\n", true, false, {0.5, 2, 3}, kZero, {2, 3, 1, 5, 0, 4}, 100, 0, false, -1},
    {"period-separated integers", 200, pclSeparatorType::_stPERIOD, {"."},
     "\n", false, true, kUnit, kZero, {1, 2, 3, 0, 0, 0}, 0, 255, true, -1},
    {"file larger than the mapping window, thinned", 20000, pclSeparatorType::_stSPACE, {" "},
     "\r\n", true, true, kUnit, {1, 2, 3}, {1, 2, 3, 4, 5, 6}, 0, 255, false, 2},
    {"into the octree store", 3000, pclSeparatorType::_stSPACE, {" "},
     "\n", false, true, {1, 1, 2}, {5, 5, 5}, {1, 2, 3, 4, 5, 6}, 0, 255, false, -1, true},
};

// Loads each generated file, turns the stored points back into file coordinates and compares them
// with the points the text was made from. Undoing centring, scale, shift and the z sign here
// checks the reader's arithmetic against a separate calculation.
TEST_F(CsvReader, LoadsExactlyThePointsOfTheFile) {
  for (const RoundTripCase& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    std::vector<RawPoint> points = MakePoints(c);
    std::string text = WritePoints(c, points);
    if (c.count > 10000) {
      // Guards the purpose of the large case: the text has to span more than two mapping windows,
      // or reading across a window boundary would go untested.
      ASSERT_GT(text.size(), 2 * pclCsvPCLReaderClass::MappingSize);
    }
    pclFileFormatDataType f = Format(c.separator);
    f.CoordinateSystem = c.rightHanded ? pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem
                                       : pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
    f.UnderflowProcessing = c.underflow;
    f.ScaleFactor = c.scale;
    f.ShiftQuantity = c.shift;
    f.ColOrder = c.order;
    f.ColorStrengthMin = c.colorMin;
    f.ColorStrengthMax = c.colorMax;
    f.ThinningOutEnabled = c.thinning >= 0;
    // The table's -1 means off, so it is raised to 0; the enabled flag set above is what turns
    // thinning off.
    f.ThinningOutCount = std::max(c.thinning, 0);
    // Clears the points, messages and counters of the previous case. It also resets the flags, so
    // those are set after it.
    target = {};
    // With points outside the box refused, a complete load also shows that the store was made with
    // a box large enough for the transformed points.
    target.RejectOutside = true;
    target.UsesOctree = c.octree;
    LoadText(text, f);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().second;

    std::vector<RawPoint> expected;
    // Counts from 0, so thinning 2 keeps points 0, 3, 6 and so on; of 20000 points 6667 remain.
    for (size_t i = 0; i < points.size(); ++i)
      if (c.thinning < 0 || static_cast<int>(i) % (c.thinning + 1) == 0) expected.push_back(points[i]);
    const std::vector<pclPointDataType> stored = target.Points();
    // Stops the test on a mismatch, because the comparison loop below indexes both lists with one
    // counter.
    ASSERT_EQ(stored.size(), expected.size());
    EXPECT_EQ(target.NumberOfPoints, static_cast<int32_t>(expected.size()));

    // The centre the reader takes off: the middle of the raw box, z in scene sense.
    double zSign = c.rightHanded ? -1 : 1;
    // Takes the middle between the smallest and largest value of one coordinate. It looks at the
    // expected points, that is after thinning, because skipped lines must not influence the
    // centre.
    auto mid = [&](auto member) {
      auto [lo, hi] = std::minmax_element(expected.begin(), expected.end(),
                                          [&](const RawPoint& a, const RawPoint& b) { return member(a) < member(b); });
      return (member(*lo) + member(*hi)) / 2;
    };
    TPoint3D centre{mid([](const RawPoint& p) { return p.x; }), mid([](const RawPoint& p) { return p.y; }),
                    mid([&](const RawPoint& p) { return zSign * p.z; })};
    // Without centring nothing was subtracted, so nothing may be added back.
    if (!c.underflow) centre = kZero;

    std::vector<RawPoint> got;
    for (const pclPointDataType& p : stored) {
      // The reader computes (raw - centre) * scale + shift, so this removes the shift, divides by
      // the scale and adds the centre. For z the sign comes last, since a right-handed file has
      // its z negated before centring.
      RawPoint r{(p.Pos.x - c.shift.x) / c.scale.x + centre.x, (p.Pos.y - c.shift.y) / c.scale.y + centre.y,
                 zSign * ((p.Pos.z - c.shift.z) / c.scale.z + centre.z), 0, 0, 0};
      EXPECT_EQ(p.Color.a, 255);
      r.r = p.Color.r, r.g = p.Color.g, r.b = p.Color.b;
      got.push_back(r);
    }
    auto byX = [](const RawPoint& a, const RawPoint& b) { return a.x < b.x; };
    std::sort(expected.begin(), expected.end(), byX);
    // A store need not return points in file order, so both lists are sorted by their unique x
    // before they are compared.
    std::sort(got.begin(), got.end(), byX);
    // Stored positions are single precision. In the largest case the centred x reaches about 5000,
    // where neighbouring floats lie about 0.0005 apart. The tolerance stays above that and below
    // 0.01, the finest step of the generated values.
    const double tolerance = 2e-3;
    for (size_t i = 0; i < got.size(); ++i) {
      const RawPoint &e = expected[i], &g = got[i];
      ASSERT_NEAR(g.x, e.x, tolerance) << "point " << i;
      ASSERT_NEAR(g.y, e.y, tolerance) << "point " << i;
      ASSERT_NEAR(g.z, e.z, tolerance) << "point " << i;
      // A channel without a column is stored as 0, whatever the generated point holds for it.
      auto byte = [&](int column, double v) { return column ? ExpectedByte(v, c.colorMin, c.colorMax) : 0; };
      ASSERT_EQ(g.r, byte(c.order.r, e.r)) << "point " << i;
      ASSERT_EQ(g.g, byte(c.order.g, e.g)) << "point " << i;
      ASSERT_EQ(g.b, byte(c.order.b, e.b)) << "point " << i;
    }
    EXPECT_EQ(progress.GetPercent(), 100);
  }
}

// ---------------------------------------------------------------- volumes

TEST_F(CsvReader, VolumesOfACentredScaledRightHandedFile) {
  pclFileFormatDataType f = Format();
  f.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  // Each axis has its own scale and shift, so a mix-up between axes changes the expected numbers.
  f.ScaleFactor = {2, 3, 4};
  f.ShiftQuantity = {100, 200, 300};
  LoadText("10 20 30\n14 26 38\n", f);
  // Raw box x 10..14, y 20..26, z -38..-30 (negated); centre (12, 23, -34).
  EXPECT_EQ(target.CreatedWith, DoubleVolume(3 * 3 + 200, -2 * 2 + 100, 4 * 4 + 300, -3 * 3 + 200,
                                             2 * 2 + 100, -4 * 4 + 300));
  // The law volume is the raw box times the scale, with neither centring nor shift. The arguments
  // run y max, x min, z max, y min, x max, z min, so the first is 26 * 3.
  EXPECT_EQ(target.LawVolume, DoubleVolume(26 * 3, 10 * 2, -30 * 4, 20 * 3, 14 * 2, -38 * 4));
  // The centre (12, 23, -34) times the scale (2, 3, 4).
  EXPECT_EQ(target.LawCentroid, (TPoint3D{24, 69, -136}));
  EXPECT_EQ(target.Volume, target.CreatedWith);
  // The first line traced: (10, 20, -30) less the centre is (-2, -3, 4), scaled (-4, -9, 16),
  // shifted (96, 191, 316).
  EXPECT_EQ(Positions(), (std::vector<TPoint3S>{{96, 191, 316}, {104, 209, 284}}));
}

TEST_F(CsvReader, UncentredStoreVolumeIncludesTheShift) {
  pclFileFormatDataType f = Format();
  f.UnderflowProcessing = false;
  f.ShiftQuantity = {-5000, 0, 10};
  target.RejectOutside = true;
  LoadText("5001 1 1\n5003 2 4\n", f);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(target.CreatedWith, DoubleVolume(2, 1, 14, 1, 3, 11));
  EXPECT_EQ(target.LawVolume, DoubleVolume(2, 5001, 4, 1, 5003, 1));
  EXPECT_EQ(Positions(), (std::vector<TPoint3S>{{1, 1, 11}, {3, 2, 14}}));
}

// Lines too short for the z column are skipped without an error. The store is still made, with a
// default volume, and a message tells the user why the cloud is empty.
TEST_F(CsvReader, LinesWithoutAZColumnAddNoPointsButTheStoreIsMade) {
  LoadText("1 2\n3 4\n", Format());
  EXPECT_EQ(target.CreateCount, 1);
  EXPECT_EQ(target.CreatedWith, TDoubleVolume{});
  EXPECT_TRUE(target.Points().empty());
  EXPECT_TRUE(target.Assigned);
  EXPECT_EQ(target.NumberOfPoints, 0);
  EXPECT_TRUE(target.VolumeEmpty);
  // The empty cloud is not taken for a complete load.
  ASSERT_EQ(target.ErrorMsg.size(), 1u);
  EXPECT_EQ(target.ErrorMsg[0], "No line of the file has the coordinate columns 1, 2 and 3.");
}

TEST_F(CsvReader, APassStopsAtThePointLimitAndSaysSo) {
  // A reader of its own, because IsComplete and PointLimit are asked after the load. It also runs
  // without a progress dialog.
  Owned<pclCsvPCLReaderClass> reader = Create<pclCsvPCLReaderClass>(&target);
  reader->CsvOption().SetFormat(Format());
  reader->SetPointLimit(3);
  // Five data lines with a comment among them. The comment does not use up the limit, so the
  // points 1, 2 and 3 are the ones kept.
  reader->LoadFromFile(WriteFile("1 1 1\n2 2 2\n# note\n3 3 3\n4 4 4\n5 5 5\n"));
  EXPECT_EQ(target.NumberOfPoints, 3);
  EXPECT_EQ(target.Points().size(), 3u);
  EXPECT_FALSE(reader->IsComplete());
  ASSERT_EQ(target.ErrorMsg.size(), 1u);
  EXPECT_EQ(target.ErrorMsg[0], "The file holds more points than a cloud can number; the first 3 were read.");
  // A limit above what a cloud can number is held to it.
  reader->SetPointLimit(int64_t{1} << 40);
  EXPECT_EQ(reader->PointLimit(), pclCsvPCLReaderClass::MaxPointCount);
}

// A column can be as long as the file, so the message carries only its first 80 characters,
// followed by three dots.
TEST_F(CsvReader, AnErrorQuotesAtMostEightyCharactersOfTheColumn) {
  const std::string garbage(100000, 'x');
  const std::string file = WriteFile("1 2 " + garbage + "\n");
  Load(file, Format());
  ASSERT_EQ(target.ErrorMsg.size(), 1u);
  const std::string expected = file + "(1): '" + garbage.substr(0, 80) + "...' is not a valid floating point value";
  // Compares inside EXPECT_TRUE so that a failure prints a length instead of a possibly enormous
  // string.
  EXPECT_TRUE(target.ErrorMsg[0] == expected) << target.ErrorMsg[0].size() << " characters";
}

// The store is asked for once and refused. The load then ends without points, yet the target is
// still assigned.
TEST_F(CsvReader, NoStoreForTheScanningMethodMeansNothingIsRead) {
  target.MakesStore = false;
  LoadText("1 2 3\n", Format());
  EXPECT_EQ(target.CreateCount, 1);
  EXPECT_EQ(target.NumberOfPoints, 0);
  EXPECT_TRUE(target.Assigned);
}

// ---------------------------------------------------------------- lines and columns

TEST_F(CsvReader, ThinningCountsDataLinesOnly) {
  // Data lines 1..7; the comment and blank lines are not counted, the short
  // line 3 is counted but adds nothing.
  const std::string text = "# header\n1 0 0\n2 0 0\n\n3 0\n4 0 0\n5 0 0\n6 0 0\n7 0 0\n";
  struct Case {
    bool enabled;
    int count;
    std::vector<float> xs;
  } cases[] = {
      {false, 5, {1, 2, 4, 5, 6, 7}}, {true, 1, {1, 5, 7}}, {true, 2, {1, 4, 7}},
      {true, 0, {}},                  {true, -1, {}},       {true, 2147483647, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    pclFileFormatDataType f = Format();
    f.UnderflowProcessing = false;
    f.ThinningOutEnabled = c.enabled;
    f.ThinningOutCount = c.count;
    target = {};
    LoadText(text, f);
    std::vector<float> xs;
    for (const TPoint3S& p : Positions()) xs.push_back(p.x);
    EXPECT_EQ(xs, c.xs);
  }
}

TEST_F(CsvReader, BlankSeparatorAcceptsCommasBlanksAndTabs) {
  pclFileFormatDataType f = Format();
  f.UnderflowProcessing = false;
  // The last line puts a comma together with a blank or a tab. Such a run counts as one separator
  // and yields no empty column.
  LoadText("1,2,3\n1 2 3\n1\t2\t3\n1, 2,\t3\n", f);
  EXPECT_EQ(Positions(), std::vector<TPoint3S>(4, TPoint3S{1, 2, 3}));
}

TEST_F(CsvReader, RightHandedFileNegatesZ) {
  pclFileFormatDataType f = Format();
  f.UnderflowProcessing = false;
  f.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  LoadText("1 2 3\n4 5 -6\n", f);
  EXPECT_EQ(Positions(), (std::vector<TPoint3S>{{1, 2, -3}, {4, 5, 6}}));
}

TEST_F(CsvReader, ColourScaling) {
  pclFileFormatDataType f = Format();
  f.ColOrder = {1, 2, 3, 4, 5, 6};
  // Covers rounding (127.6 to 128), clamping at both ends (300 to 255, -5 to 0) and a value just
  // under the rounding step (255.49 to 255).
  LoadText("0 0 0 127.6 300 -5\n1 1 1 0 255 255.49\n2 2 2 10 20\n", f);
  ASSERT_EQ(target.Points().size(), 3u);
  EXPECT_EQ(target.Points()[0].Color, (TColor4B{128, 255, 0, 255}));
  EXPECT_EQ(target.Points()[1].Color, (TColor4B{0, 255, 255, 255}));
  EXPECT_EQ(target.Points()[2].Color, (TColor4B{10, 20, 0, 255}));  // no blue column on the line

  // Equal limits leave a range of width zero, by which nothing can be divided. All three channels
  // become 0 and the point is still stored.
  f.ColorStrengthMin = f.ColorStrengthMax = 100;
  target = {};
  LoadText("0 0 0 127.6 300 -5\n", f);
  ASSERT_EQ(target.Points().size(), 1u);
  EXPECT_EQ(target.Points()[0].Color, (TColor4B{0, 0, 0, 255}));
}

TEST_F(CsvReader, NumbersUseThePeriodByDefaultWhateverTheSeparator) {
  pclFileFormatDataType f = Format(pclSeparatorType::_stCOMMA);
  f.UnderflowProcessing = false;
  LoadText("1.5,2.25,-3.125\n", f);
  EXPECT_EQ(Positions(), (std::vector<TPoint3S>{{1.5f, 2.25f, -3.125f}}));
}

// ---------------------------------------------------------------- failures

TEST_F(CsvReader, DecimalCommasLoadExactlyFromATabSeparatedFile) {
  pclFileFormatDataType f = Format();
  f.Separator = pclSeparatorType::_stTAB;
  f.DecimalPoint = pclSeparatorType::_stCOMMA;
  f.UnderflowProcessing = false;
  LoadText("1,5\t-2,25\t1000,125\n0,1\t3\t-0,7\n", f);
  EXPECT_TRUE(target.ErrorMsg.empty());
  // The expected values go through the same narrowing from double to float, so even 0.1 and -0.7,
  // which have no exact binary form, can be compared for equality.
  EXPECT_EQ(Positions(), (std::vector<TPoint3S>{ToPoint3S({1.5, -2.25, 1000.125}), ToPoint3S({0.1, 3, -0.7})}));
}

TEST_F(CsvReader, TheDecimalMarkIsTheFormatsAndNeverTheOther) {
  struct Case {
    pclSeparatorType Separator, Mark;
    const char* Text;
    const char* Bad;  // the column refused, or nothing
  };
  const Case cases[] = {
      // With a decimal comma, a blank separator no longer splits at commas.
      {pclSeparatorType::_stSPACE, pclSeparatorType::_stCOMMA, "1,5 2,5 3,5\n", nullptr},
      {pclSeparatorType::_stSPACE, pclSeparatorType::_stCOMMA, "1,5 2.5 3,5\n", "2.5"},
      {pclSeparatorType::_stTAB, pclSeparatorType::_stPERIOD, "1,5\t2\t3\n", "1,5"},
  };
  // The first two rows show that a comma taken as decimal mark stops being a separator and that a
  // period is then refused. The third shows a comma refused under a period mark, neither splitting
  // the column nor being read as 1.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    target = {};
    // Resetting the target does not empty the captured boxes, so they are cleared separately.
    boxes.Boxes.clear();
    pclFileFormatDataType f = Format();
    f.Separator = c.Separator;
    f.DecimalPoint = c.Mark;
    f.UnderflowProcessing = false;
    const std::string file = WriteFile(c.Text);
    Load(file, f);
    if (c.Bad) {
      ASSERT_EQ(target.ErrorMsg.size(), 1u);
      EXPECT_EQ(target.ErrorMsg[0], file + "(1): '" + c.Bad + "' is not a valid floating point value");
    } else {
      EXPECT_TRUE(boxes.Boxes.empty());
      EXPECT_EQ(Positions(), (std::vector<TPoint3S>{{1.5f, 2.5f, 3.5f}}));
    }
  }
}

// Unlike a bad number, which ends up as a message at the target, an ambiguous format is thrown to
// the caller, before a store is made or the target assigned.
TEST_F(CsvReader, ACommaMarkWithACommaSeparatorIsRefusedAsAmbiguous) {
  pclFileFormatDataType f = Format();
  f.Separator = pclSeparatorType::_stCOMMA;
  f.DecimalPoint = pclSeparatorType::_stCOMMA;
  try {
    LoadText("1,5,2,5,3,5\n", f);
    FAIL() << "loaded";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("both a comma"), std::string::npos) << e.what();
  }
  EXPECT_EQ(target.CreateCount, 0);
  EXPECT_FALSE(target.Assigned);
}

TEST_F(CsvReader, BadCoordinateFailsTheFirstPassAndMakesNoStore) {
  std::string file = WriteFile("1 2 3\n\n# c\n4 5 6\n7 8 9\n1 1 1\n1 abc 1\n2 2 2\n");
  Load(file, Format());
  ASSERT_EQ(target.ErrorMsg.size(), 1u);
  EXPECT_EQ(target.ErrorMsg[0], file + "(7): 'abc' is not a valid floating point value");
  // Four good points come before the bad one, but the first pass only measures, so nothing has
  // been stored when it fails.
  EXPECT_EQ(target.CreateCount, 0);
  EXPECT_TRUE(target.Assigned);
  EXPECT_EQ(target.NumberOfPoints, 0);
}

// Common number parsers accept these spellings, and a non-finite value would spoil the box. They
// must therefore fail in the first pass, quoted as written in the file.
TEST_F(CsvReader, NonFiniteCoordinatesAreBadNumbers) {
  for (const char* bad : {"nan", "inf", "-INF"}) {
    target = {};
    boxes.Boxes.clear();
    std::string file = WriteFile(std::string("1 2 ") + bad + "\n");
    Load(file, Format());
    ASSERT_EQ(target.ErrorMsg.size(), 1u) << bad;
    EXPECT_EQ(target.ErrorMsg[0], file + "(1): '" + bad + "' is not a valid floating point value");
    EXPECT_EQ(target.CreateCount, 0);
  }
}

TEST_F(CsvReader, BadColourEndsTheSecondPassKeepingEarlierPoints) {
  pclFileFormatDataType f = Format();
  // One column may feed several channels; here column 4 supplies red, green and blue.
  f.ColOrder = {1, 2, 3, 4, 4, 4};
  std::string file = WriteFile("1 1 1 5\n2 2 2 5\n3 3 3 5\n4 4 4 5\n5 5 5 5\n6 6 6 5\n7 7 7 red\n8 8 8 5\n");
  Load(file, f);
  ASSERT_EQ(target.ErrorMsg.size(), 1u);
  EXPECT_EQ(target.ErrorMsg[0], file + "(7): 'red' is not a valid floating point value");
  // Colours are not looked at until the second pass, so the store exists by then and keeps the six
  // points before the bad line. The line after it is not read.
  EXPECT_EQ(target.Points().size(), 6u);
  EXPECT_EQ(target.NumberOfPoints, 6);
  EXPECT_TRUE(target.Assigned);
}

TEST_F(CsvReader, PointBeyondSinglePrecisionEndsTheSecondPass) {
  pclFileFormatDataType f = Format();
  f.UnderflowProcessing = false;
  // 1e300 is a valid double and passes the first pass, but a float ends near 3.4e38. The failure
  // appears when the point is narrowed for storing, after two points have gone in.
  std::string file = WriteFile("1 2 3\n4 5 6\n1e300 0 0\n7 8 9\n");
  Load(file, f);
  ASSERT_EQ(target.ErrorMsg.size(), 1u);
  EXPECT_EQ(target.ErrorMsg[0], file + "(3): The point (1E300 0 0) is out of range");
  EXPECT_EQ(Positions(), (std::vector<TPoint3S>{{1, 2, 3}, {4, 5, 6}}));
}

TEST_F(CsvReader, PointRefusedByTheStoreEndsThePass) {
  // The store is made for the raw box while the points are shifted.
  target.RejectOutside = true;
  pclFileFormatDataType f = Format();
  // Centring turns z 0 and 1 into -0.5 and 0.5, and the shift moves them to 999.5 and 1000.5. The
  // store's box moves by the same amount, so both points lie inside it.
  f.ShiftQuantity = {0, 0, 1000};
  f.UnderflowProcessing = true;
  LoadText("0 0 0\n1 1 1\n", f);
  EXPECT_EQ(target.Points().size(), 2u);  // the centred box is shifted too
  EXPECT_TRUE(boxes.Boxes.empty());
}

// A file that cannot be opened is reported through the target's messages, with neither a message
// box nor an exception.
TEST_F(CsvReader, UnreadableFileIsReportedWithoutPoints) {
  std::string missing = folder.File("missing.xyz");
  Load(missing, Format());
  EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{"The file cannot be opened."});
  EXPECT_TRUE(target.Points().empty());
  EXPECT_TRUE(boxes.Boxes.empty());
}

// An empty file is no failure of either pass: a store is made, and a message says that it has no
// points.
TEST_F(CsvReader, EmptyFileGivesAnEmptyStore) {
  LoadText("", Format());
  EXPECT_EQ(target.CreateCount, 1);
  EXPECT_TRUE(target.Points().empty());
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{"The file holds no points."});
}

// ---------------------------------------------------------------- through the cloud

TEST_F(CsvReader, CloudLoadsATextFileIntoItsStore) {
  // Both scanning methods must give the same points, colours and volumes, although they keep the
  // points in different stores.
  for (pclScaningMethodType method : {pclScaningMethodType::_scNORMAL, pclScaningMethodType::_scMMS}) {
    SCOPED_TRACE(static_cast<int>(method));
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    pclFileFormatDataType f = pclPointCloudProxyClass::InitialFileFormat;
    f.ScaningMethod = method;
    f.UnderflowProcessing = true;
    f.ColOrder = {1, 2, 3, 4, 5, 6};
    // Files of any extension but ".las" and ".pcb" are text.
    std::string file = WriteFile("# survey\n10 20 30 255 0 0\n12,22,34,0,255,0\n\n14\t24\t38\t0\t0\t255\n", "scan.asc");
    cloud->LoadPointsFromFileEx(file, f, false);
    ASSERT_NE(cloud->GetInstance(), nullptr);
    EXPECT_TRUE(cloud->IsLoadComplete());
    ASSERT_EQ(cloud->GetNumberOfPoints(), 3);
    // Centred on (12, 22, -34), z turned for the right-handed file.
    std::vector<std::pair<TPoint3S, TColor3B>> points;
    for (int i = 0; i < 3; ++i) points.emplace_back(cloud->GetPoint(i), cloud->GetPixel(i));
    auto byX = [](const auto& a, const auto& b) { return a.first.x < b.first.x; };
    // The order of points depends on the store, so they are sorted by x before being compared by
    // position.
    std::sort(points.begin(), points.end(), byX);
    EXPECT_EQ(points[0], std::make_pair(TPoint3S{-2, -2, 4}, TColor3B{255, 0, 0}));
    EXPECT_EQ(points[1], std::make_pair(TPoint3S{0, 0, 0}, TColor3B{0, 255, 0}));
    EXPECT_EQ(points[2], std::make_pair(TPoint3S{2, 2, -4}, TColor3B{0, 0, 255}));
    EXPECT_EQ(cloud->GetVolume(), DoubleVolume(2, -2, 4, -2, 2, -4));
    // The centre taken off the points is kept here, so the original position can be recovered: -2
    // + 12 = 10 for the first x.
    EXPECT_EQ(cloud->GetLawCentroid(), (TPoint3D{12, 22, -34}));
    EXPECT_EQ(cloud->GetNumberOfErrorMsgs(), 0);
  }
}

TEST_F(CsvReader, CloudWithABadFileHasNoStore) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  std::string file = WriteFile("1 2 3\nx y z\n", "bad.xyz");
  cloud->LoadPointsFromFileEx(file, pclPointCloudProxyClass::InitialFileFormat, false);
  EXPECT_EQ(cloud->GetInstance(), nullptr);
  EXPECT_TRUE(boxes.Boxes.empty());
  ASSERT_EQ(cloud->GetNumberOfErrorMsgs(), 1);
  EXPECT_EQ(cloud->GetErrorMsg(1), file + "(2): 'x' is not a valid floating point value");
}

// ---------------------------------------------------------------- registry

TEST(PCLReaderRegistry, TextReaderIsRegisteredAndNamesAreExact) {
  pclPCLReaderRegistryClass& registry = pclPCLReaderRegistryClass::GetSingleInstance();
  EXPECT_EQ(registry.Find("pclCsvPCLReaderClass"), pclReaderClassOf<pclCsvPCLReaderClass>());
  // The lookup distinguishes upper and lower case.
  EXPECT_EQ(registry.Find("pclcsvpclreaderclass"), nullptr);
  // Items are numbered from 1 to GetNumberOfClasses(), so 0 and one past the end both throw.
  EXPECT_THROW(registry.GetItem(0), pclListIndexError);
  EXPECT_THROW(registry.GetItem(registry.GetNumberOfClasses() + 1), pclListIndexError);
  try {
    registry.RegisterClass(pclReaderClassOf<pclCsvPCLReaderClass>());
    FAIL() << "registered twice";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Already register pclCsvPCLReaderClass.");
  }
  try {
    // The single instance already exists from the first line of this test, so constructing another
    // directly must throw.
    pclPCLReaderRegistryClass direct;
    FAIL() << "made directly";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Invalid operation. It is singleton design.");
  }
}

class pclOtherTestReaderClass : public pclCsvPCLReaderClass {
 public:
  // Hides the inherited name. Without it this class would carry the name of its base, which is
  // already registered and would be refused as a duplicate.
  static constexpr std::string_view StaticClassName = "pclOtherTestReaderClass";
  using pclCsvPCLReaderClass::pclCsvPCLReaderClass;
};

TEST(PCLReaderRegistry, RegisterAndDeregisterInOrder) {
  pclPCLReaderRegistryClass& registry = pclPCLReaderRegistryClass::GetSingleInstance();
  // The test works relative to this count, so it does not matter how many readers are registered
  // already.
  int before = registry.GetNumberOfClasses();
  pclCustomPCLReaderClass::RegisterReader<pclOtherTestReaderClass>();
  ASSERT_EQ(registry.GetNumberOfClasses(), before + 1);
  // A new class is appended, which makes it the last item.
  pclPCLReaderClassReference other = registry.GetItem(before + 1);
  EXPECT_EQ(other->Name, "pclOtherTestReaderClass");
  pclTestReaderTargetClass target;
  Owned<pclCustomPCLReaderClass> reader = other->Create(&target);
  // The reference must create the derived class itself; its option object is the one inherited
  // from the text reader.
  EXPECT_NE(dynamic_cast<pclOtherTestReaderClass*>(reader.get()), nullptr);
  EXPECT_NE(dynamic_cast<pclCsvPCLReaderOptionClass*>(reader->Option()), nullptr);
  // The registry is shared by the whole test program. An entry left behind would change what later
  // tests find and make a second run of this one fail on the duplicate name.
  registry.DerigisterClass(other);
  EXPECT_EQ(registry.GetNumberOfClasses(), before);
  EXPECT_EQ(registry.Find("pclOtherTestReaderClass"), nullptr);
}

}  // namespace
