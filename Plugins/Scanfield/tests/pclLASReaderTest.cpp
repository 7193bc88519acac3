/*
 * Writes small LAS files, sound ones and ones whose header lies, loads them with pclLASReaderClass
 * and checks what arrives against values worked out from the same file description. In the
 * LASReader fixture, Write stores a lasTestFile in a temporary folder and Load runs a new reader
 * on a target shared by the loads of a test. The checks then look at the target for points,
 * volumes and messages, and at the reader for centroid, times and completeness. The last tests go
 * through a point cloud proxy instead, to see that the same results reach a cloud.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "io/pclLASReader.h"
#include "pclLASTestFile.h"
#include "model/pclPointCloudProxy.h"
#include "pclTestReaderTarget.h"

namespace {

// Three points of distinct values in every field the reader takes.
std::vector<lasTestPoint> ThreePoints() {
  // Red, green and blue rotate from point to point, so swapped channels cannot pass. The smallest
  // GPS time stands in the middle, so taking the first record's time as the minimum would fail.
  // The fractions are quarters and halves, which binary numbers hold exactly.
  return {{1000.25, 2000.50, 30.75, 65535, 65535, 32768, 0, 1500.5},
          {1010.00, 2004.00, 31.00, 32768, 0, 65535, 32768, 1400.25},
          {1004.00, 2010.00, 28.50, 0, 32768, 0, 65535, 1600.75}};
}

// Maps 0 to 65535 onto 0 to 255, rounded to the nearest: 32768 gives 127.502, plus 0.5 and
// truncated is 128.
uint8_t ByteOf(uint16_t v) { return static_cast<uint8_t>(std::trunc(255.0 / 65535 * v + 0.5)); }

// The reader is declared last and so destroyed first, because it holds the addresses of the target
// and of the progress dialog. The target is not renewed between the loads of one test.
class LASReader : public ::testing::Test {
 protected:
  // With the default name a second call overwrites the first file, which is fine as each load
  // finishes before the next write.
  std::string Write(const lasTestFile& aFile, const std::string& aName = "scan.las") {
    std::string name = folder.File(aName);
    aFile.Write(name);
    return name;
  }
  // Loads the file as the cloud does, with a fresh reader.
  void Load(const std::string& aFile) {
    // The options must be set before LoadFromFile, since colours are converted while the records
    // are read. The range 0 to 65535 is the one that ByteOf assumes.
    reader = Create<pclLASReaderClass>(&target);
    reader->LASOption().SetLasColorPriority(priority);
    reader->LASOption().SetColorStrengthMin(0);
    reader->LASOption().SetColorStrengthMax(65535);
    reader->SetProgress(&progress);
    reader->LoadFromFile(aFile);
  }
  // An empty result means that the load raised nothing, so comparing with a message also proves
  // that something was thrown.
  std::string LoadError(const std::string& aFile) {
    try {
      Load(aFile);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TZqTempFolder folder;
  pclTestReaderTargetClass target;
  TZqProgressDlg progress{nullptr};
  // The reader's own default is intensity; the fixture prefers RGB so that the colour fields are
  // tested. A test that wants the other sets this before Load.
  lasColorPriorityType priority = lasColorPriorityType::_lasColorPriorityRGB;
  Owned<pclLASReaderClass> reader;
};

// ---------------------------------------------------------------- every version and format

class LASVersionsAndFormats : public LASReader,
                              public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

// Runs for every pairing, including those the LAS versions never defined, such as format 10 in a
// 1.0 file: the reader goes by the format and the record length, not by the pairing.
TEST_P(LASVersionsAndFormats, ReadsPositionsColoursAndGPSTimes) {
  const auto [minor, format, extra] = GetParam();
  lasTestFile file;
  file.Minor = minor;
  file.Format = format;
  // Extra bytes lengthen each record beyond its format's size. A reader that stepped by the
  // format's size would read the second point from the wrong place.
  file.ExtraBytes = extra;
  file.Offset[0] = 1000, file.Offset[1] = 2000, file.Offset[2] = 0;
  file.Points = ThreePoints();
  Load(Write(file));

  // The expected positions are taken from the quantised coordinates, because a file holds scaled
  // integers and not the doubles the test asked for.
  const double cx = file.Centre(0), cy = file.Centre(1), cz = file.Centre(2);
  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), 3u);
  const bool rgb = lasTestFile::HasRGB(format);
  for (size_t i = 0; i < 3; ++i) {
    const lasTestPoint& p = file.Points[i];
    SCOPED_TRACE(i);
    // File Y becomes x, file X becomes y, file Z negated becomes z.
    EXPECT_EQ(points[i].Pos, ToPoint3S({file.Quantised(1, p.Y) - cy, file.Quantised(0, p.X) - cx,
                                        -(file.Quantised(2, p.Z) - cz)}));
    // Formats without RGB fall back to the intensity as grey although RGB has priority. The fourth
    // component is 0 in both cases.
    const TColor4B expected = rgb ? TColor4B{ByteOf(p.Red), ByteOf(p.Green), ByteOf(p.Blue), 0}
                                  : TColor4B{ByteOf(p.Intensity), ByteOf(p.Intensity), ByteOf(p.Intensity), 0};
    EXPECT_EQ(points[i].Color, expected);
  }
  EXPECT_EQ(target.NumberOfPoints, 3);
  EXPECT_TRUE(target.ErrorMsg.empty());
  // A format without times reports 0 for both ends, so 0 to 0 means that there are no times.
  if (lasTestFile::HasGPSTime(format)) {
    EXPECT_EQ(reader->GPSTimeMin(), 1400.25);
    EXPECT_EQ(reader->GPSTimeMax(), 1600.75);
  } else {
    EXPECT_EQ(reader->GPSTimeMin(), 0);
    EXPECT_EQ(reader->GPSTimeMax(), 0);
  }
  EXPECT_EQ(progress.GetPercent(), 100);
}

// The test framework accepts only letters, digits and underscores in such names, hence no dot in
// the version: LAS14_Format6_Extra9.
std::string VersionFormatName(const ::testing::TestParamInfo<std::tuple<int, int, int>>& aInfo) {
  const auto [minor, format, extra] = aInfo.param;
  return "LAS1" + std::to_string(minor) + "_Format" + std::to_string(format) + "_Extra" + std::to_string(extra);
}

// Range leaves out its end, so these are minor versions 0 to 4 and formats 0 to 10, each with 0
// and 9 extra bytes: 5 x 11 x 2 = 110 files.
INSTANTIATE_TEST_SUITE_P(All, LASVersionsAndFormats,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 11), ::testing::Values(0, 9)),
                         VersionFormatName);

// ---------------------------------------------------------------- header and volumes

TEST_F(LASReader, CentresOnTheMiddleOfTheHeadersExtentAndSwapsTheAxes) {
  lasTestFile file;
  file.Format = 1;
  // The middle is (150, 1050, 20), and the half widths are 50, 50 and 10. The points cover only a
  // corner of this box, so centring on them instead would give other positions.
  file.MinX = 100, file.MaxX = 200, file.MinY = 1000, file.MaxY = 1100, file.MinZ = 10, file.MaxZ = 30;
  // The middle, and the middle plus (1, 2, 3).
  file.Points = {{150, 1050, 20}, {151, 1052, 23}};
  Load(Write(file));

  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].Pos, (TPoint3S{0, 0, 0}));
  // The file's step of (1, 2, 3) becomes (2, 1, -3): X and Y change places and Z changes sign.
  EXPECT_EQ(points[1].Pos, (TPoint3S{2, 1, -3}));
  EXPECT_EQ(reader->FileCentroid(), (TPoint3D{150, 1050, 20}));
  // The store is made for the header's extent, centred; the raw extent is
  // the law volume; both in scene axes and in the host's field order.
  EXPECT_EQ(target.CreatedWith, DoubleVolume(50, -50, -10, -50, 50, 10));
  // The field order is y maximum, x minimum, z maximum, y minimum, x maximum, z minimum. The
  // file's X of 100 to 200 therefore stands in the first and fourth places, and its Z of 10 to 30
  // appears as -10 and -30.
  EXPECT_EQ(target.LawVolume, DoubleVolume(200, 1000, -10, 100, 1100, -30));
  // The cloud's volume is that of the points stored.
  EXPECT_FALSE(target.VolumeEmpty);
  EXPECT_EQ(target.Volume, DoubleVolume(1, 0, 0, 0, 2, -3));
  EXPECT_TRUE(reader->MaxMinValid());
}

TEST_F(LASReader, AHeaderWithoutUsableExtentIsScannedFirstAndLeavesThePointsUncentred) {
  lasTestFile file;
  file.Format = 0;
  // Both ends are finite numbers, so a check for NaN or infinity alone would let this extent
  // through.
  file.MinX = -1e300, file.MaxX = 1e300;
  file.Points = {{10, 20, 5}, {14, 26, 8}};
  Load(Write(file));

  EXPECT_TRUE(reader->RecalcMaxMin());
  // A centroid of 0 means that nothing was subtracted: file (10, 20, 5) is stored as (20, 10, -5).
  EXPECT_EQ(reader->FileCentroid(), (TPoint3D{0, 0, 0}));
  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].Pos, (TPoint3S{20, 10, -5}));
  EXPECT_EQ(points[1].Pos, (TPoint3S{26, 14, -8}));
  // The extent found replaces the header's.
  EXPECT_EQ(reader->Header().MinX, 10);
  EXPECT_EQ(reader->Header().MaxX, 14);
  EXPECT_EQ(target.LawVolume, DoubleVolume(14, 20, -5, 10, 26, -8));
  // The scan comes before the store is made, so one store is enough.
  EXPECT_EQ(target.CreateCount, 1);
}

TEST_F(LASReader, PointsOutsideTheHeadersExtentLoadIntoAStoreSizedFromTheRealBounds) {
  lasTestFile file;
  file.Format = 3;
  // The header claims a box of 10 m; one point lies 500 m away.
  file.MinX = 0, file.MaxX = 10, file.MinY = 0, file.MaxY = 10, file.MinZ = 0, file.MaxZ = 10;
  file.Points = {{1, 1, 1}, {9, 9, 9}, {505, 5, 5}, {2, 2, 2}};
  // Uses a real octree store, since the size of its volume is what matters here.
  target.UsesOctree = true;
  Load(Write(file));

  ASSERT_NE(target.Store, nullptr);
  EXPECT_EQ(target.Store->GetNumberOfPoints(), 4);
  // The first store is made for the header's 10 m box; the record at 505 does not fit it, so a
  // second one is made from the real bounds.
  EXPECT_EQ(target.CreateCount, 2);
  // Centred again, on the middle of the records' own extent (253, 5, 5).
  EXPECT_EQ(reader->FileCentroid(), (TPoint3D{253, 5, 5}));
  // X runs from 1 to 505, giving a half width of 252 around 253; Y and Z run from 1 to 9, giving 4
  // around 5.
  EXPECT_EQ(target.Store->GetVolume(), DoubleVolume(252, -4, 4, -252, 4, -4));
  EXPECT_EQ(target.Volume, target.Store->GetVolume());
  EXPECT_EQ(target.LawVolume, DoubleVolume(505, 1, -1, 1, 9, -9));
  EXPECT_TRUE(target.ErrorMsg.empty());
}

// A survey block of 1065 points 100 m wide, in millimetres, far from the
// file's origin; the header's extent is the block's.
lasTestFile SurveyBlock() {
  // Offsets and a scale of 0.001 keep the stored integers small although the coordinates are
  // large, as in real survey files.
  lasTestFile file;
  file.Format = 3;
  file.Scale[0] = file.Scale[1] = file.Scale[2] = 0.001;
  file.Offset[0] = 500000, file.Offset[1] = 4000000, file.Offset[2] = 0;
  // The three remainders have different periods, so the coordinates do not repeat together. The
  // largest are about 99.32, 96.75 and 11.52 above the base, all inside the header's extent.
  for (int i = 0; i < 1065; ++i)
    file.Points.push_back({500000 + 0.0937 * (i % 1061), 4000000 + 0.0911 * (i % 1063), 100 + 0.013 * (i % 887)});
  file.MinX = 500000, file.MaxX = 500100, file.MinY = 4000000, file.MaxY = 4000100, file.MinZ = 100, file.MaxZ = 112;
  return file;
}

// How far each stored point lies from its position in the file.
std::vector<double> StoredErrors(const lasTestFile& aFile, const std::vector<pclPointDataType>& aPoints,
                                 const TPoint3D& aCentre) {
  // Pairs stored point i with record i, so it holds only for a target that keeps the file's order,
  // and callers must first make sure that the two counts agree.
  std::vector<double> errors;
  for (size_t i = 0; i < aPoints.size(); ++i) {
    const lasTestPoint& p = aFile.Points[i];
    // Scene (x, y, z) is file (Y, X, -Z) less the centre.
    errors.push_back(std::max({std::fabs(aPoints[i].Pos.y + aCentre.x - aFile.Quantised(0, p.X)),
                               std::fabs(aPoints[i].Pos.x + aCentre.y - aFile.Quantised(1, p.Y)),
                               std::fabs(-aPoints[i].Pos.z + aCentre.z - aFile.Quantised(2, p.Z))}));
  }
  // Each error is the largest of the three axes, not the distance, and is measured from the
  // quantised coordinate so that the file's own rounding is not blamed on the reader.
  return errors;
}

TEST_F(LASReader, ARecordFarFromTheRestCostsOnlyItsOwnPrecisionAndIsNamed) {
  lasTestFile file = SurveyBlock();
  // Record 500 at the largest X a record can hold.
  file.Points[499].X = 500000 + 2147483647 * 0.001;
  Load(Write(file));

  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), file.Points.size());
  const std::vector<double> errors = StoredErrors(file, points, reader->FileCentroid());
  // The centre has to stay near the block. About 2.1 million metres away neighbouring floats are
  // 0.25 m apart, while 50 m away they are about 4 micrometres apart; a centre halfway to the far
  // record would ruin all the others.
  for (size_t i = 0; i < errors.size(); ++i)
    if (i != 499) {
      ASSERT_LT(errors[i], 0.001) << "record " << i + 1;
    }
  ASSERT_GT(errors[499], 0.001);
  // Every record was loaded, yet the load does not count as complete, because one position was not
  // kept within 1 mm.
  EXPECT_FALSE(reader->IsComplete());
  // Records are named counting from 1, so index 499 is record 500. The search allows for other
  // messages beside this one.
  EXPECT_NE(std::find(target.ErrorMsg.begin(), target.ErrorMsg.end(),
                      "1 points lie too far from the others to be stored within 1 mm of their position in the file "
                      "(records 500)."),
            target.ErrorMsg.end());
}

TEST_F(LASReader, AHeaderWithANaNExtentStillKeepsEveryPointWithin1mm) {
  lasTestFile file = SurveyBlock();
  // One end each of X and Y is NaN while the other is sound. Comparisons with NaN are false, so a
  // plain test of minimum against maximum can miss it.
  file.MinX = std::numeric_limits<double>::quiet_NaN();
  file.MaxY = std::numeric_limits<double>::quiet_NaN();
  Load(Write(file));

  EXPECT_TRUE(reader->RecalcMaxMin());
  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), file.Points.size());
  const std::vector<double> errors = StoredErrors(file, points, reader->FileCentroid());
  // The points must be centred after the scan here: near Y = 4000000 neighbouring floats are 0.25
  // m apart, far more than the 1 mm allowed.
  EXPECT_LT(*std::max_element(errors.begin(), errors.end()), 0.001);
  EXPECT_TRUE(reader->IsComplete());
}

// A header whose extent is a thousand times too large, either around the
// right middle or in the wrong unit (its middle a thousand times too far).
struct OversizedHeaderCase {
  const char* Name;
  double Centre;  // times the records' middle
  bool Reported;  // the load says the header's extent was wrong
};

// Adds a parameter to the LASReader fixture, so Write, Load and the target work as in the other
// tests.
class LASOversizedHeader : public LASReader, public ::testing::WithParamInterface<OversizedHeaderCase> {};

TEST_P(LASOversizedHeader, LoadsCompleteWithEveryPointAtItsFileCoordinates) {
  const OversizedHeaderCase& c = GetParam();
  lasTestFile file;
  file.Format = 1;
  file.Scale[0] = file.Scale[1] = file.Scale[2] = 0.001;
  file.Offset[0] = 500000, file.Offset[1] = 4000000, file.Offset[2] = 0;
  // 10 000 points in a 100 m block of a survey grid, in two clusters.
  for (int i = 0; i < 10000; ++i) {
    const double cluster = i % 2 == 0 ? 0 : 80;
    file.Points.push_back({500000 + cluster + 0.013 * (i % 997), 4000000 + cluster + 0.017 * (i % 991),
                           100 + 0.011 * (i % 887)});
  }
  const double middle[] = {500050, 4000050, 110};
  // The header extents are optional fields; their addresses in a table let one loop set all three
  // axes.
  std::optional<double>* fields[3][2] = {{&file.MinX, &file.MaxX}, {&file.MinY, &file.MaxY}, {&file.MinZ, &file.MaxZ}};
  for (int axis = 0; axis < 3; ++axis) {
    // The half width is 50000, so the header claims 100 km for a block of 100 m. With a factor of
    // 1000 the middle in X is 500050000, and no record lies inside the claimed box.
    const double centre = middle[axis] * c.Centre, half = 100 * 1000 / 2.0;
    *fields[axis][0] = centre - half;
    *fields[axis][1] = centre + half;
  }
  Load(Write(file));

  EXPECT_TRUE(reader->IsComplete());
  // Looks for a part of the text only, as the message may also carry numbers.
  const bool reported = std::any_of(target.ErrorMsg.begin(), target.ErrorMsg.end(), [](const std::string& m) {
    return m.find("extent in the file's header") != std::string::npos;
  });
  EXPECT_EQ(reported, c.Reported);
  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), file.Points.size());
  const TPoint3D& centre = reader->FileCentroid();
  // One worst error over all 10000 points, so a single misplaced point is enough to fail.
  double worst = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const lasTestPoint& p = file.Points[i];
    // Scene (x, y, z) is file (Y, X, -Z) less the centre.
    worst = std::max({worst, std::fabs(points[i].Pos.y + centre.x - file.Quantised(0, p.X)),
                      std::fabs(points[i].Pos.x + centre.y - file.Quantised(1, p.Y)),
                      std::fabs(-points[i].Pos.z + centre.z - file.Quantised(2, p.Z))});
  }
  EXPECT_LT(worst, 0.001);
  // The raw extent is the records' own.
  EXPECT_LT(std::fabs(target.LawVolume.y2 - target.LawVolume.y1), 100);
  // The records span 92.948 m in X and 96.83 m in Y, so both stay below 100, against 100000 in the
  // header.
  EXPECT_LT(std::fabs(target.LawVolume.x2 - target.LawVolume.x1), 100);
}

// The first box surrounds the records and is merely far too large, which is reported; the second
// misses them altogether, which is not reported as such. Both must end with the same positions.
INSTANTIATE_TEST_SUITE_P(All, LASOversizedHeader,
                         ::testing::Values(OversizedHeaderCase{"AroundTheRecords", 1, true},
                                           OversizedHeaderCase{"InTheWrongUnit", 1000, false}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(LASHeaderExtent, IsUnusableOnlyWhenItDwarfsTheRecordsOnAnAxis) {
  struct Case {
    TDoubleVolume Header, Records;
    bool Unusable;
  };
  // One oversized axis is enough, as the fifth case shows with its height alone. The fourth is
  // 20000 times as wide as its records. A width of 0 in the records proves nothing by itself, so a
  // flat cloud or a single point keeps a header of ordinary size.
  const Case cases[] = {
      {DoubleVolume(10, -10, 1, -10, 10, -1), DoubleVolume(9, -9, 1, -9, 9, -1), false},
      // A flat cloud does not condemn the header's height.
      {DoubleVolume(100, -100, 50, -100, 100, -50), DoubleVolume(90, -90, 0, -90, 90, 0), false},
      // Nor a single point a header of a few hundred metres.
      {DoubleVolume(300, -300, 1, -300, 300, -1), DoubleVolume(0, 0, 0, 0, 0, 0), false},
      {DoubleVolume(1e6, -1e6, 1, -1e6, 1e6, -1), DoubleVolume(50, -50, 1, -50, 50, -1), true},
      {DoubleVolume(50, -50, 1e7, -50, 50, -1e7), DoubleVolume(50, -50, 1, -50, 50, -1), true},
      {DoubleVolume(1e300, -1e300, 1e300, -1e300, 1e300, -1e300), DoubleVolume(50, -50, 1, -50, 50, -1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DoubleVolumeToStr(c.Header));
    EXPECT_EQ(pclBinaryPCLReaderClass::ExtentIsUnusable(c.Header, c.Records), c.Unusable);
  }
}

TEST_F(LASReader, VersionsAfterOnePointFourAreRejected) {
  // 1.5 is the first minor version past the supported ones, and 2.0 has a small minor number but a
  // newer major one, so both parts of the version must be looked at.
  for (auto [major, minor, text] : {std::tuple{1, 5, "version 1.5 is not support."},
                                    std::tuple{2, 0, "version 2.0 is not support."}}) {
    lasTestFile file;
    file.Major = major, file.Minor = minor;
    file.Points = ThreePoints();
    EXPECT_EQ(LoadError(Write(file)), text);
    // The refusal comes before the target is touched: no store is asked for and nothing is
    // assigned to it.
    EXPECT_EQ(target.CreateCount, 0);
    EXPECT_FALSE(target.Assigned);
  }
}

TEST_F(LASReader, RecordFormatsBeyondTenAreRejected) {
  // LAZ files mark compression in the high bits of the format byte: 0x83 is 0x80 plus 3. Masking
  // that bit off would read compressed data as plain records.
  for (uint8_t format : {uint8_t{11}, uint8_t{0x83}}) {  // 0x83: a compressed format 3
    lasTestFile file;
    file.Format = 3;
    // Overrides just the byte in the header; the records are still written as format 3, so nothing
    // else in the file gives cause for a refusal.
    file.FormatField = format;
    file.Points = ThreePoints();
    EXPECT_EQ(LoadError(Write(file)), "Not support POINT DATA RECORD FORMAT");
    EXPECT_EQ(target.CreateCount, 0);
  }
}

TEST_F(LASReader, AMissingFileIsReportedWithItsName) {
  const std::string name = folder.File("absent.las");
  // The file is never created; its full path has to appear in the message.
  EXPECT_EQ(LoadError(name), "Not found file. '" + name + "'");
}

// ---------------------------------------------------------------- lying and truncated files

TEST_F(LASReader, HeadersThatCannotBeReadListEveryProblem) {
  // change is a plain function pointer, which lambdas without captures convert to. Each one spoils
  // fields of an otherwise sound file.
  struct Case {
    const char* name;
    void (*change)(lasTestFile&);
    std::string message;
  };
  // The problems are gathered and joined by line breaks, not ended at the first one. The case with
  // a header size of 60000 moves the point offset along with it, because an offset below the
  // header size would be a second problem in the list.
  const Case cases[] = {
      {"header size too small", [](lasTestFile& f) { f.HeaderSizeField = 100; },
       "Invalid LAS header.\r\nheader size 100 is smaller than the 227 bytes that version 1.2 needs."},
      {"1.4 header without its counts", [](lasTestFile& f) { f.Minor = 4, f.HeaderSizeField = 235, f.OffsetField = 500; },
       "Invalid LAS header.\r\nheader size 235 is smaller than the 255 bytes that version 1.4 needs."},
      {"header size past the end", [](lasTestFile& f) { f.HeaderSizeField = 60000, f.OffsetField = 60000; },
       "Invalid LAS header.\r\nheader size 60000 is larger than the file of 399 bytes."},
      {"points inside the header", [](lasTestFile& f) { f.OffsetField = 200; },
       "Invalid LAS header.\r\noffset to point data 200 lies inside the header of 227 bytes."},
      {"record length below the format", [](lasTestFile& f) { f.RecordLengthField = 20; },
       "Invalid LAS header.\r\npoint data record length 20 is smaller than the 34 bytes of format 3."},
      {"two problems", [](lasTestFile& f) { f.OffsetField = 10, f.RecordLengthField = 0; },
       "Invalid LAS header.\r\noffset to point data 10 lies inside the header of 227 bytes.\r\n"
       "point data record length 0 is smaller than the 34 bytes of format 3."},
      {"scale not a number", [](lasTestFile& f) { f.Scale[1] = std::numeric_limits<double>::quiet_NaN(); },
       "Invalid LAS header.\r\nY scale factor is not a finite number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lasTestFile file;
    file.Format = 3;
    file.Points = ThreePoints();
    c.change(file);
    // The target serves all the cases, so the count is reset to show that this case made no store.
    target.CreateCount = 0;
    EXPECT_EQ(LoadError(Write(file)), c.message);
    EXPECT_EQ(target.CreateCount, 0);
  }
}

TEST_F(LASReader, AFileShorterThanAnyHeaderCannotBeRead) {
  lasTestFile file;
  std::vector<uint8_t> bytes = file.Bytes();
  // 150 bytes end before the 227 of the smallest header, so the file's length must be checked
  // before any later field is used.
  bytes.resize(150);
  const std::string name = folder.File("short.las");
  lasTestFile::WriteBytes(name, bytes);
  EXPECT_EQ(LoadError(name), "Invalid LAS header.\r\nthe file of 150 bytes is shorter than the 227 bytes of a header.");
  EXPECT_EQ(target.CreateCount, 0);
}

TEST_F(LASReader, ATruncatedFileLoadsTheWholeRecordsItHoldsAndSaysHowManyWereExpected) {
  lasTestFile file;
  file.Format = 1;
  // X, Y and Z each grow by 1 a record, so a point's position tells which record it came from.
  for (int i = 0; i < 10; ++i) file.Points.push_back({1000.0 + i, 2000.0 + i, 10.0 + i, uint16_t(i)});
  std::vector<uint8_t> bytes = file.Bytes();
  // Six whole records and half of the seventh.
  bytes.resize(bytes.size() - 3 * file.RecordLength() - file.RecordLength() / 2);
  const std::string name = folder.File("cut.las");
  lasTestFile::WriteBytes(name, bytes);
  Load(name);

  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), 6u);
  // The sixth record has X = 1005, which is the scene's y. The cut was made in the bytes, so the
  // file description, and with it the centre, still covers all ten points.
  EXPECT_EQ(points[5].Pos.y, static_cast<float>(1005.0 - file.Centre(0)));
  EXPECT_EQ(target.NumberOfPoints, 6);
  // Comparing the whole list also shows that the truncation is the only complaint.
  EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{"Point data is truncated. expected 10 points, read 6 points."});
  // What could be read is kept, but a caller can tell from this that the cloud is not whole.
  EXPECT_FALSE(reader->IsComplete());
}

TEST_F(LASReader, ACloudThatMakesNoStoreReadsNothingAndReportsNoTruncation) {
  lasTestFile file;
  file.Format = 1;
  file.Points = ThreePoints();
  // The false count would cause a truncation message if the records were read, so its absence
  // below shows that reading was not begun.
  file.LegacyCountField = 1000;
  target.MakesStore = false;
  Load(Write(file));
  // The store was asked for once and refused; the load then ends without an exception.
  EXPECT_EQ(target.CreateCount, 1);
  EXPECT_EQ(target.NumberOfPoints, 0);
  EXPECT_TRUE(target.ErrorMsg.empty());
}

TEST_F(LASReader, CountsThatLieAreCheckedAgainstTheFile) {
  struct Case {
    const char* name;
    void (*change)(lasTestFile&);
    size_t read;
    std::string message;
  };
  // The number of records read is limited by the bytes present. 2 to the power of 40 is
  // 1099511627776, so setting aside room by the announced count alone could not work. Point data
  // past the end of the file counts as truncation with 0 points read, not as an invalid header.
  const Case cases[] = {
      {"legacy count", [](lasTestFile& f) { f.LegacyCountField = 1000; }, 3,
       "Point data is truncated. expected 1000 points, read 3 points."},
      {"64-bit count of 1.4", [](lasTestFile& f) { f.Minor = 4, f.Format = 6, f.Count64Field = uint64_t{1} << 40; }, 3,
       "Point data is truncated. expected 1099511627776 points, read 3 points."},
      {"point data past the end", [](lasTestFile& f) { f.OffsetField = 100000; }, 0,
       "Point data is truncated. expected 3 points, read 0 points."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lasTestFile file;
    file.Format = 1;
    file.Points = ThreePoints();
    c.change(file);
    Load(Write(file));
    EXPECT_EQ(target.Points().size(), c.read);
    // The target is shared by the three loads, so a list of exactly one message also shows that
    // each load drops the messages of the one before.
    EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{c.message});
  }
}

TEST_F(LASReader, TheOneFourCountIsUsedWhenTheLegacyCountIsZero) {
  lasTestFile file;
  file.Minor = 4;
  file.Format = 1;
  file.Points = ThreePoints();
  // Version 1.4 has a second, 64-bit count, which here still holds the true number. Taking the 0
  // at its word would give an empty cloud without any message.
  file.LegacyCountField = 0;
  Load(Write(file));
  EXPECT_EQ(target.Points().size(), 3u);
  EXPECT_TRUE(target.ErrorMsg.empty());
}

TEST_F(LASReader, RecordsWithoutAFinitePositionAreSkippedAndCounted) {
  lasTestFile file;
  file.Format = 0;
  file.Points = {{1, 1, 1}, {2, 2, 2}};
  // The header's extent is sound, so the skipped points can be blamed only on their own
  // coordinates.
  file.MinX = 0, file.MaxX = 3, file.MinY = 0, file.MaxY = 3, file.MinZ = 0, file.MaxZ = 3;
  std::vector<uint8_t> bytes = file.Bytes();
  // A Z scale of 1e307 takes both points' Z (100 and 200 units) past any double.
  const double huge = 1e307;
  // The scale is patched into the finished bytes, because setting it before writing would change
  // the stored integers as well. 100 x 1e307 is 1e309, above the largest double of about 1.8e308,
  // so Z becomes infinite.
  uint64_t raw = std::bit_cast<uint64_t>(huge);
  // LAS stores numbers with the lowest byte first, and the Z scale factor starts at byte 147 of
  // the header.
  for (int i = 0; i < 8; ++i) bytes[147 + i] = static_cast<uint8_t>(raw >> (8 * i));
  const std::string name = folder.File("huge.las");
  lasTestFile::WriteBytes(name, bytes);
  Load(name);
  EXPECT_EQ(target.Points().size(), 0u);
  // Skipped records count as read, so no truncation is reported beside them.
  EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{"2 points without a finite position were skipped."});
}

// ---------------------------------------------------------------- colours

TEST(LASReaderOption, ColourBytesFollowTheStrengthRange) {
  struct Case {
    double min, max, value;
    uint8_t expected;
  };
  // Values above the maximum are cut to it, and those below the minimum give 0. With both at 1000
  // there is no range to stretch, and the results match a factor of 255 / 65536: 500 gives 1.95,
  // rounded to 2, while 2000 is cut to 1000 and gives 3.89, rounded to 4.
  const Case cases[] = {
      {0, 255, 300, 255},  {0, 255, 127, 127},     {0, 65535, 65535, 255}, {0, 65535, 32768, 128},
      {0, 0, 40000, 0},    {1000, 1000, 500, 2},   {1000, 1000, 2000, 4},  {100, 200, 50, 0},
      {1000, 10, 0, 255},  // a maximum below the minimum is cut at 255, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max) + " " + std::to_string(c.value));
    Owned<pclLASReaderOptionClass> option = Create<pclLASReaderOptionClass>();
    option->SetColorStrengthMin(c.min);
    option->SetColorStrengthMax(c.max);
    EXPECT_EQ(option->ColorByte(c.value), c.expected);
  }
}

TEST(LASReaderOption, ChangingTheRangeRenewsTheCache) {
  Owned<pclLASReaderOptionClass> option = Create<pclLASReaderOptionClass>();
  EXPECT_EQ(option->LasColorPriority(), lasColorPriorityType::_lasColorPriorityIntensity);
  // This is 255 / 65536 exactly, so it can be compared without a tolerance.
  EXPECT_EQ(option->ColorStrengthFactor(), 0.0038909912109375);
  option->SetColorStrengthMax(255);
  // Setting one end is enough to renew the factor: 255 over a range of 255 is 1.
  EXPECT_EQ(option->ColorStrengthFactor(), 1);
  option->SetColorStrengthMin(55);
  EXPECT_EQ(option->ColorStrengthShift(), 55);
  // The range is now 55 to 255, a width of 200, so the factor becomes 1.275 and 55 is subtracted
  // first.
  EXPECT_EQ(option->ColorStrengthFactor(), 255.0 / 200);
}

TEST_F(LASReader, ThePriorityChoosesTheSourceTheFormatHas) {
  struct Case {
    int format;
    lasColorPriorityType priority;
    bool byRGB;
  };
  // The priority is a wish: RGB is used only if it is preferred and the format has it. Format 2
  // appears with both priorities, so the same record must give two different colours.
  const Case cases[] = {
      {1, lasColorPriorityType::_lasColorPriorityRGB, false},  // format 1 has no RGB
      {2, lasColorPriorityType::_lasColorPriorityIntensity, false},
      {2, lasColorPriorityType::_lasColorPriorityRGB, true},
      {7, lasColorPriorityType::_lasColorPriorityRGB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    lasTestFile file;
    file.Format = c.format;
    // The intensity is at its maximum, while the colour runs from 0 through 32768 to 65535, so
    // white and (0, 128, 255) tell the two sources apart.
    file.Points = {{1, 2, 3, 65535, 0, 32768, 65535}};
    priority = c.priority;
    Load(Write(file));
    ASSERT_EQ(target.Points().size(), 1u);
    EXPECT_EQ(target.Points()[0].Color, c.byRGB ? (TColor4B{0, 128, 255, 0}) : (TColor4B{255, 255, 255, 0}));
  }
}

TEST_F(LASReader, ATargetWithItsOwnFormatGetsItCentredWithItsColoursAndTheGPSTimes) {
  lasTestFile file;
  file.Format = 3;
  file.Points = ThreePoints();
  const std::string name = Write(file);

  // Without a format of its own the target hears nothing of either.
  Load(name);
  // The target is handed no format by the reader; it must have one beforehand to be given the
  // times.
  EXPECT_FALSE(target.Format.has_value());
  EXPECT_FALSE(target.GPSTimeSet);

  // With one, its colour settings win over the reader's own options.
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  // The opposite of what Load sets on the reader, so the colour at the end shows which of the two
  // was followed.
  format.LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity;
  format.ColorStrengthMin = 0;
  format.ColorStrengthMax = 65535;
  // Starts as false so that the true below must have been set by the load.
  format.UnderflowProcessing = false;
  target.Format = format;
  Load(name);
  ASSERT_TRUE(target.Format.has_value());
  EXPECT_TRUE(target.Format->UnderflowProcessing);
  EXPECT_EQ(target.Format->LasColorPriority, lasColorPriorityType::_lasColorPriorityIntensity);
  EXPECT_TRUE(target.GPSTimeSet);
  EXPECT_EQ(target.GPSTimeMin, 1400.25);
  EXPECT_EQ(target.GPSTimeMax, 1600.75);
  ASSERT_EQ(target.Points().size(), 3u);
  // The first record has full intensity, hence white; by RGB it would be (255, 128, 0).
  EXPECT_EQ(target.Points()[0].Color, (TColor4B{255, 255, 255, 0}));  // its intensity, not its RGB
}

// ---------------------------------------------------------------- through the cloud

TEST(LASReaderInCloud, ACloudReadsItsLASFileAndKeepsItsVolumeAndGPSTimes) {
  TZqTestHost host;
  lasTestFile file;
  file.Minor = 4;
  file.Format = 6;
  file.Points = ThreePoints();
  // The upper-case extension checks that the cloud finds the LAS reader whatever the case of the
  // name.
  const std::string name = host.Folder().File("north.LAS");
  file.Write(name);

  Owned<pclPointCloudProxyClass> cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename(name);
  // The load happens here, not when the name is set. The null argument means that no progress
  // dialog is passed.
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_EQ(cloud->GetNumberOfPoints(), 3);
  EXPECT_EQ(cloud->GetGPSTimeMin(), 1400.25);
  EXPECT_EQ(cloud->GetGPSTimeMax(), 1600.75);
  EXPECT_TRUE(cloud->GetFileFormat().UnderflowProcessing);
  // The volume of the stored points, not an empty one: the outline, the
  // centre of rotation and an export to PCB rely on it.
  const double cx = file.Centre(0), cy = file.Centre(1), cz = file.Centre(2);
  // Stored positions are single precision, so the expected bounds are rounded to float in the same
  // way before they are compared exactly as doubles.
  auto stored = [](double v) -> double { return static_cast<float>(v); };
  const double x1 = stored(file.Quantised(1, 2000.5) - cy), x2 = stored(file.Quantised(1, 2010) - cy);
  const double y1 = stored(file.Quantised(0, 1000.25) - cx), y2 = stored(file.Quantised(0, 1010) - cx);
  // Negating Z turns the order round: the file's highest value, 31, gives the lower bound z1, and
  // 28.5 gives the upper one.
  const double z1 = stored(-(file.Quantised(2, 31) - cz)), z2 = stored(-(file.Quantised(2, 28.5) - cz));
  // In the host's field order: y maximum, x minimum, z maximum, then y minimum, x maximum, z
  // minimum.
  EXPECT_EQ(cloud->GetVolume(), DoubleVolume(y2, x1, z2, y1, x2, z1));
  EXPECT_EQ(cloud->GetCentroid(), (TPoint3D{(x1 + x2) * 0.5, (y1 + y2) * 0.5, (z1 + z2) * 0.5}));
}

TEST(LASReaderInCloud, ColoursFollowTheCloudsFileFormat) {
  TZqTestHost host;
  lasTestFile file;
  file.Format = 3;
  file.Points = ThreePoints();
  const std::string name = host.Folder().File("colours.las");
  file.Write(name);

  Owned<pclPointCloudProxyClass> cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.LasColorPriority = lasColorPriorityType::_lasColorPriorityRGB;
  format.ColorStrengthMin = 0;
  format.ColorStrengthMax = 65535;
  // The format has to be in place before EnsureRealSubject, because the colours are turned into
  // bytes during the load.
  cloud->SetFileFormat(format);
  cloud->SetFilename(name);
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  ASSERT_EQ(cloud->GetNumberOfPoints(), 3);
  // One leaf keeps the file's order.
  EXPECT_EQ(cloud->GetPixel(0), (TColor3B{255, 128, 0}));
  // The second record has 0, 65535 and 32768, and 32768 rounds up to 128.
  EXPECT_EQ(cloud->GetPixel(1), (TColor3B{0, 255, 128}));
  EXPECT_EQ(cloud->GetPixel(2), (TColor3B{128, 0, 255}));
}

TEST(LASReaderInCloud, ATruncatedFileLeavesItsMessageWithTheCloud) {
  TZqTestHost host;
  lasTestFile file;
  file.Format = 0;
  file.Points = ThreePoints();
  // The header promises 5 points while the file holds 3.
  file.LegacyCountField = 5;
  const std::string name = host.Folder().File("cut.las");
  file.Write(name);

  Owned<pclPointCloudProxyClass> cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename(name);
  // A truncated file still counts as loaded; the shortfall is told only through the messages.
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_EQ(cloud->GetNumberOfPoints(), 3);
  ASSERT_EQ(cloud->GetNumberOfErrorMsgs(), 1);
  // Messages are numbered from 1, so index 1 is the first and here the only one.
  EXPECT_EQ(cloud->GetErrorMsg(1), "Point data is truncated. expected 5 points, read 3 points.");
}

}  // namespace
