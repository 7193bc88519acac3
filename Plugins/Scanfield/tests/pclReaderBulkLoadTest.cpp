// Every point-file reader loads its records into the octree as they come
// one by one would: the same tree, the same points in the same order, the
// same results and messages, with one thread and with several.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "io/pclCsvPCLReader.h"
#include "io/pclLASReader.h"
#include "io/pclPCBReader.h"
#include "io/pclPCBTypes.h"
#include "pclLASTestFile.h"
#include "pclOctreeCompare.h"
#include "pclTestReaderTarget.h"
#include "TestHost.h"

namespace {

// The cases take their sizes from this number, so they go past one leaf's MaxPoints whatever its
// value, and the test asserts that the points loaded exceed it.
constexpr int kLimit = pclOctreeLeafClass::MaxPoints;

struct FilePointType {
  double X, Y, Z;
  // One byte serves as every colour channel, and as the intensity where the format has one. The
  // makers mostly set it to the point's index, which wraps: point 256 has shade 0 again.
  uint8_t Shade;
};

struct CloudCase {
  std::string Name;
  // The points need not keep to it: BeyondTheHeader declares 1 but holds coordinates up to 40. The
  // text writer has no header and ignores it.
  double Half;  // the header's extent: -Half..Half on each axis
  std::function<std::vector<FilePointType>()> Make;
};

// The fixed seed gives the same cloud on each call. Braced initialisers are evaluated left to
// right, so the draws go to X, Y and Z in that order.
std::vector<FilePointType> Uniform(int aCount, double aHalf, uint32_t aSeed) {
  std::mt19937 random(aSeed);
  std::uniform_real_distribution<double> along(-aHalf, aHalf);
  std::vector<FilePointType> points;
  for (int n = 0; n < aCount; ++n)
    points.push_back({along(random), along(random), along(random), static_cast<uint8_t>(n)});
  return points;
}

// Built once, on the first call. The list test takes the front case, so the order matters there.
const std::vector<CloudCase>& Cases() {
  static const std::vector<CloudCase> cases{
      {"Uniform", 10, [] { return Uniform(2 * kLimit + 17, 10, 1); }},
      {"Clustered", 100,
       [] {
         std::mt19937 random(2);
         std::normal_distribution<double> spread(0, 0.3);
         std::vector<FilePointType> points;
         const double centres[3][3] = {{50, 50, 50}, {-20, 3, 7}, {0.5, -80, 0}};
         for (int n = 0; n < 2 * kLimit; ++n) {
           // Of every 21 points in a row, 7 go to the first centre, 2 (n = 7 and 14) to the third
           // and 12 to the second. The clusters are thus uneven and interleaved in the file rather
           // than stored one after another.
           const double* c = centres[n % 3 == 0 ? 0 : (n % 7 == 0 ? 2 : 1)];
           points.push_back({c[0] + spread(random), c[1] + spread(random), c[2] + spread(random),
                             static_cast<uint8_t>(n)});
         }
         return points;
       }},
      {"OnePointRepeated", 1,
       [] { return std::vector<FilePointType>(kLimit + 5, FilePointType{0.25, -0.5, 0.125, 9}); }},
      {"OnSplitPlanes", 8,
       [] {
         std::vector<FilePointType> points;
         // Apart from the faces at -8 and 8, these are the coordinates met when -8..8 is halved
         // again and again: 0, then 4 and -4, then 2, -2 and 6, then 1, -1, 3 and -3. A point on
         // such a plane shows whether both ways of loading put ties on the same side.
         const double planes[] = {-8, -4, -2, -1, 0, 1, 2, 4, 8, 3, -3, 6};
         // The digits of n in base 12 pick the three planes: n = 157 is 144 + 12 + 1, which gives
         // (-4, -4, -4). Positions repeat only after 1728 points.
         for (int n = 0; n < kLimit + 3; ++n)
           points.push_back({planes[n % 12], planes[(n / 12) % 12], planes[(n / 144) % 12], static_cast<uint8_t>(n)});
         return points;
       }},
      {"OverTheLimitInTheDeepestCell", 0.5,
       [] {
         std::vector<FilePointType> points = Uniform(kLimit / 2, 0.5, 3);
         // The remainders by 5 and by 3 give just 15 positions, 0.001 apart, so point 15 falls on
         // point 0 again. More than kLimit points crowd there, and splitting cannot part those
         // that coincide.
         for (int n = 0; n < kLimit + 10; ++n)
           points.push_back({0.1 + (n % 5) * 1e-3, 0.2, 0.3 - (n % 3) * 1e-3, static_cast<uint8_t>(n)});
         return points;
       }},
      {"BeyondTheHeader", 1,
       [] {
         // The points within the extent come first, so the load has already begun filling the tree
         // when points up to 40 arrive.
         std::vector<FilePointType> points = Uniform(kLimit / 3, 1, 4);
         for (const FilePointType& p : Uniform(kLimit, 40, 5)) points.push_back(p);
         return points;
       }},
  };
  return cases;
}

// One file of a case for each reader.
struct ReaderKind {
  std::string Name;
  // Must replace what the file holds, as the tests write each cloud to the same path.
  std::function<void(const CloudCase&, const std::vector<FilePointType>&, const std::string&)> Write;
  std::function<Owned<pclCustomPCLReaderClass>(pclTestReaderTargetClass&)> Make;
};

void WriteLAS(int aMinor, int aFormat, const CloudCase& aCase, const std::vector<FilePointType>& aPoints,
              const std::string& aFile) {
  lasTestFile las;
  las.Minor = aMinor;
  las.Format = aFormat;
  // LAS keeps coordinates as whole multiples of the scale, so the file holds the points rounded to
  // 0.0001. Both loads read the same file, so the rounding cannot make them differ.
  las.Scale[0] = las.Scale[1] = las.Scale[2] = 0.0001;
  las.MaxX = las.MaxY = las.MaxZ = aCase.Half;
  las.MinX = las.MinY = las.MinZ = -aCase.Half;
  for (const FilePointType& p : aPoints) {
    lasTestPoint point;
    point.X = p.X, point.Y = p.Y, point.Z = p.Z;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit value: 9 becomes 2313
    // (0x0909) and 255 becomes 65535.
    point.Intensity = static_cast<uint16_t>(p.Shade * 257);
    point.Red = point.Green = point.Blue = static_cast<uint16_t>(p.Shade * 257);
    las.Points.push_back(point);
  }
  const std::vector<uint8_t> bytes = las.Bytes();
  std::ofstream(aFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WritePCB(const CloudCase& aCase, const std::vector<FilePointType>& aPoints, const std::string& aFile) {
  // The vector starts as zeros, so bytes that no Encode call writes have a fixed value.
  std::vector<uint8_t> bytes(pclPCB_VertexOffset + aPoints.size() * pclPCB_Vertex3fType::Size);
  pclPCB_HeaderType{}.Encode(bytes.data());
  pclPCB_PropertyType property;
  property.PointCount = aPoints.size();
  const double h = aCase.Half;
  property.BoundingVolume = property.LawVolume = DoubleVolume(h, -h, h, -h, h, -h);
  property.Encode(bytes.data() + pclPCB_HeaderType::Size);
  for (size_t i = 0; i < aPoints.size(); ++i) {
    const FilePointType& p = aPoints[i];
    pclPCB_Vertex3fType v;
    v.Pos = ToPoint3S(TPoint3D{p.X, p.Y, p.Z});
    v.Color = {p.Shade, p.Shade, p.Shade, 0};
    v.Encode(bytes.data() + pclPCB_VertexOffset + i * pclPCB_Vertex3fType::Size);
  }
  std::ofstream(aFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::vector<FilePointType>& aPoints, const std::string& aFile) {
  std::string text;
  for (const FilePointType& p : aPoints)
    text += FloatToStr(p.X) + " " + FloatToStr(p.Y) + " " + FloatToStr(p.Z) + " " + std::to_string(p.Shade) + " " +
            std::to_string(p.Shade) + " " + std::to_string(p.Shade) + "\n";
  std::ofstream(aFile, std::ios::binary) << text;
}

const std::vector<ReaderKind>& Readers() {
  static const std::vector<ReaderKind> readers{
      {"LAS 1.2 format 3",
       [](const CloudCase& c, const std::vector<FilePointType>& p, const std::string& f) { WriteLAS(2, 3, c, p, f); },
       [](pclTestReaderTargetClass& t) -> Owned<pclCustomPCLReaderClass> { return Create<pclLASReaderClass>(&t); }},
      {"LAS 1.4 format 6",
       [](const CloudCase& c, const std::vector<FilePointType>& p, const std::string& f) { WriteLAS(4, 6, c, p, f); },
       [](pclTestReaderTargetClass& t) -> Owned<pclCustomPCLReaderClass> { return Create<pclLASReaderClass>(&t); }},
      {"PCB", WritePCB,
       [](pclTestReaderTargetClass& t) -> Owned<pclCustomPCLReaderClass> { return Create<pclPCBReaderClass>(&t); }},
      {"text", [](const CloudCase&, const std::vector<FilePointType>& p, const std::string& f) { WriteText(p, f); },
       [](pclTestReaderTargetClass& t) -> Owned<pclCustomPCLReaderClass> {
         auto reader = Create<pclCsvPCLReaderClass>(&t);
         pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
         format.Separator = pclSeparatorType::_stSPACE;
         // These are the six columns WriteText puts on a line, and 0 to 255 below is the full
         // range of a shade.
         format.ColOrder = {1, 2, 3, 4, 5, 6};
         format.ColorStrengthMin = 0;
         format.ColorStrengthMax = 255;
         format.UnderflowProcessing = true;
         reader->CsvOption().SetFormat(format);
         return reader;
       }},
  };
  return readers;
}

// The store must be chosen before the reader runs. The reader is gone on return, while the target
// keeps the store for comparing.
void Load(const ReaderKind& aReader, pclTestReaderTargetClass& aTarget, const std::string& aFile, int aThreads) {
  aTarget.UsesOctree = true;
  Owned<pclCustomPCLReaderClass> reader = aReader.Make(aTarget);
  reader->SetLoadThreads(aThreads);
  reader->LoadFromFile(aFile);
}

TEST(pclReaderBulkLoad, EveryReaderBuildsTheTreeOneByOneInsertionBuilds) {
  TZqTempFolder folder;
  pclMessageBoxCapture boxes;
  for (const CloudCase& cloud : Cases()) {
    const std::vector<FilePointType> points = cloud.Make();
    for (const ReaderKind& kind : Readers()) {
      const std::string file = folder.File("cloud");
      kind.Write(cloud, points, file);
      pclTestReaderTargetClass oneByOne;
      oneByOne.OneByOne = true;
      Load(kind, oneByOne, file, 1);
      // This refers into oneByOne's store, so oneByOne has to outlive both bulk loads below.
      auto& expected = *ZqMust(dynamic_cast<pclPointCloudClass*>(oneByOne.Store.get()));
      // Without this, two loads that both failed would compare as equal.
      ASSERT_GT(oneByOne.NumberOfPoints, kLimit) << cloud.Name << " by the " << kind.Name << " reader";
      for (int threads : {1, 4}) {
        SCOPED_TRACE(cloud.Name + " by the " + kind.Name + " reader with " + std::to_string(threads) + " threads");
        pclTestReaderTargetClass bulk;
        Load(kind, bulk, file, threads);
        ExpectSameStore(expected, *ZqMust(dynamic_cast<pclPointCloudClass*>(bulk.Store.get())));
        EXPECT_EQ(bulk.NumberOfPoints, oneByOne.NumberOfPoints);
        EXPECT_EQ(bulk.ErrorMsg, oneByOne.ErrorMsg);
        EXPECT_EQ(bulk.CreateCount, oneByOne.CreateCount);
        // Comparing bytes demands the same bounds to the last bit, with no tolerance for rounding.
        EXPECT_EQ(std::memcmp(&bulk.Volume, &oneByOne.Volume, sizeof bulk.Volume), 0);
      }
    }
  }
}

// The flat list keeps the records in the file's order: taken in bulk (the
// binary readers' straight from their source), they are those that adding
// them one by one keeps.
TEST(pclReaderBulkLoad, EveryReaderFillsTheListStoreAsOneByOneInsertionDoes) {
  TZqTempFolder folder;
  pclMessageBoxCapture boxes;
  const CloudCase& cloud = Cases().front();
  const std::vector<FilePointType> points = cloud.Make();
  for (const ReaderKind& kind : Readers()) {
    const std::string file = folder.File("cloud");
    kind.Write(cloud, points, file);
    auto load = [&](pclTestReaderTargetClass& aTarget, int aThreads) {
      aTarget.UsesList = true;
      Owned<pclCustomPCLReaderClass> reader = kind.Make(aTarget);
      reader->SetLoadThreads(aThreads);
      reader->LoadFromFile(file);
    };
    pclTestReaderTargetClass oneByOne;
    oneByOne.OneByOne = true;
    load(oneByOne, 1);
    const std::vector<pclPointDataType> expected = oneByOne.Points();
    ASSERT_GT(expected.size(), 1000u) << kind.Name;
    for (int threads : {1, 4}) {
      SCOPED_TRACE(kind.Name + " reader with " + std::to_string(threads) + " threads");
      pclTestReaderTargetClass bulk;
      load(bulk, threads);
      const std::vector<pclPointDataType> got = bulk.Points();
      // Has to stop the test on a difference, since memcmp reads got.size() records from both
      // lists.
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof got[0]), 0);
      EXPECT_EQ(bulk.NumberOfPoints, oneByOne.NumberOfPoints);
      EXPECT_EQ(bulk.ErrorMsg, oneByOne.ErrorMsg);
      // Equal points alone would not show that a binary reader had fallen back to adding them one
      // by one; this count does.
      EXPECT_EQ(bulk.FromSource, kind.Name == "text" ? 0 : 1);
    }
  }
}

}  // namespace
