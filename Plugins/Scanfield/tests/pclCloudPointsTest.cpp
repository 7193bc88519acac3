// A cloud's points and colours by index, read from a file into an octree of
// several leaves or into the flat store's chunks, the marking of recoloured
// clouds, and the scan planes a mobile-mapping file is cut into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"
#include "pclCloudTestFiles.h"
#include "stores/pclListPoints.h"
#include "stores/pclOctree.h"

namespace fs = std::filesystem;

namespace {

// More points than two octree leaves or two flat chunks hold. Every
// coordinate is a multiple of 1/8, so the centred single-precision
// positions are exact.
constexpr int kPoints = 150000;
constexpr int kRowLength = 500;

pclFilePoint FilePoint(int i) {
  return {{(i % kRowLength) * 0.5, (i / kRowLength) * 0.25, (i % 7) * 0.125},
          {static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i / 256) % 256), static_cast<uint8_t>((i * 7) % 256)}};
}

// The file's middle, which the reader centres the points on.
const TPoint3D kMiddle{(kRowLength - 1) * 0.5 / 2, (kPoints / kRowLength - 1) * 0.25 / 2, 0.75 / 2};

using PointAndColour = std::tuple<double, double, double, int, int, int>;

PointAndColour Entry(const TPoint3D& p, const TColor3B& c) { return {p.x, p.y, p.z, c.r, c.g, c.b}; }

class CloudPointsFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TZqTempFolder();
    std::vector<pclFilePoint> points;
    for (int i = 0; i < kPoints; ++i) points.push_back(FilePoint(i));
    pclWriteWholeFile(File(), pclPointLines(points));
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static fs::path File() { return folder->Path() / "grid.xyz"; }

  // What point i of the file must read as: centred, colour as given.
  static PointAndColour Expected(int i) {
    const pclFilePoint p = FilePoint(i);
    return Entry(p.Pos - kMiddle, p.Color);
  }

  static TZqTempFolder* folder;
};

TZqTempFolder* CloudPointsFile::folder = nullptr;

}  // namespace

TEST_F(CloudPointsFile, OctreePointsByIndexAreTheFilesPointsInLeafOrder) {
  auto cloud = pclReadCloud(File(), pclPlainTextFormat());
  ASSERT_NE(dynamic_cast<pclPointCloudClass*>(cloud->GetInstance()), nullptr);
  ASSERT_EQ(cloud->GetNumberOfPoints(), kPoints);
  ASSERT_EQ(cloud->infGetNumberOfPoints(), kPoints);

  std::vector<PointAndColour> read;
  read.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const TColor3B c = cloud->GetPixel(i);
    read.push_back(Entry(ToPoint3D(cloud->GetPoint(i)), c));
    // The host's view of the same point.
    if (i % 9973 == 0) {
      EXPECT_EQ(cloud->infGetPoint(i), ToPoint3D(cloud->GetPoint(i))) << i;
      EXPECT_EQ(cloud->infGetColor(i), c.r + 256u * c.g + 65536u * c.b) << i;
    }
  }

  // Index order is the leaves' depth-first order, each leaf's points in turn.
  Owned<pclOctreeLeafIteratorClass> leaves = cloud->GetOctreeLeafIterator();
  ASSERT_NE(leaves, nullptr);
  int index = 0, leafCount = 0;
  for (pclOctreeCustomLeafClass* leaf : *leaves) {
    ++leafCount;
    for (int j = 1; j <= leaf->GetNumberOfPoints(); ++j, ++index) {
      const TColor4B c = leaf->GetColor(j);
      ASSERT_EQ(read[static_cast<size_t>(index)], Entry(ToPoint3D(leaf->GetPoint(j)), TColor3B{c.r, c.g, c.b}))
          << "index " << index;
    }
  }
  EXPECT_EQ(index, kPoints);
  EXPECT_GT(leafCount, 2);

  // Every point of the file, exactly once.
  std::vector<PointAndColour> expected;
  for (int i = 0; i < kPoints; ++i) expected.push_back(Expected(i));
  std::sort(expected.begin(), expected.end());
  std::sort(read.begin(), read.end());
  EXPECT_TRUE(read == expected);
  EXPECT_THROW(cloud->GetPoint(kPoints), EZqError);
}

TEST_F(CloudPointsFile, FlatStorePointsByIndexAreTheFilesPointsInFileOrder) {
  auto cloud = pclReadCloud(File(), pclPlainTextFormat(pclScaningMethodType::_scMMS));
  ASSERT_NE(dynamic_cast<pclListPointsClass*>(cloud->GetInstance()), nullptr);
  ASSERT_EQ(cloud->GetNumberOfPoints(), kPoints);
  EXPECT_EQ(cloud->GetOctreeLeafIterator(), nullptr);
  for (int i = 0; i < kPoints; ++i) {
    const PointAndColour read = Entry(ToPoint3D(cloud->GetPoint(i)), cloud->GetPixel(i));
    ASSERT_EQ(read, Expected(i)) << "index " << i;
  }
  // Across the first chunk's end.
  for (int i : {99999, 100000, kPoints - 2}) {
    cloud->SetPixel(i, 0x030201);
    EXPECT_EQ(cloud->GetPixel(i), (TColor3B{1, 2, 3})) << i;
    EXPECT_EQ(cloud->GetPixel(i + 1), FilePoint(i + 1).Color) << i;
  }
}

TEST(pclCloudPoints, OnlyAChangedColourMarksTheCloudForWritingBack) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->infLoadPointAndColors({{{1, 2, 3}, {10, 20, 30}}, {{4, 5, 6}, {40, 50, 60}}});
  const TColor3B first = cloud->GetPixel(0);
  const uint32_t same = first.r + 256u * first.g + 65536u * first.b;

  // The stored alpha differs; red, green and blue alone are written back.
  cloud->SetPixel(0, same);
  EXPECT_FALSE(cloud->GetColorMapProcessed());
  EXPECT_EQ(cloud->GetInstance()->GetColor(1).a, 255);
  cloud->SetPixel(0, same ^ 0x010000);
  EXPECT_TRUE(cloud->GetColorMapProcessed());

  cloud->SetColorMapProcessed(false);
  Owned<pclOctreeLeafIteratorClass> leaves = cloud->GetOctreeLeafIterator();
  pclOctreeCustomLeafClass* leaf = *leaves->begin();
  const TColor4B colour = leaf->GetColor(2);
  EXPECT_FALSE(cloud->SetLeafPointColor(*leaf, 2, TColor4B{colour.r, colour.g, colour.b, 17}));
  EXPECT_FALSE(cloud->GetColorMapProcessed());
  EXPECT_EQ(leaf->GetColor(2).a, 17);
  EXPECT_TRUE(cloud->SetLeafPointColor(*leaf, 2, TColor4B{1, 2, 3, 255}));
  EXPECT_TRUE(cloud->GetColorMapProcessed());
  EXPECT_EQ(leaf->GetColor(2), (TColor4B{1, 2, 3, 255}));
}

TEST(pclCloudPoints, AMobileMappingFileIsCutIntoItsProfiles) {
  // Profiles across a drive along x: arcs of the ground 5 m around the
  // scanner head, which moves 0.1 m between profiles.
  constexpr int kProfiles = 4, kPerProfile = 41;
  std::vector<pclFilePoint> points;
  for (int k = 0; k < kProfiles; ++k)
    for (int j = 0; j < kPerProfile; ++j) {
      const double a = DegToRad(200 + 140.0 * j / (kPerProfile - 1));
      points.push_back({{1000 + 0.1 * k, 2000 + 5 * std::cos(a), 30 + 5 * std::sin(a)}, {200, 100, 50}});
    }
  TZqTempFolder folder;
  pclWriteWholeFile(folder.Path() / "drive.txt", pclPointLines(points));
  pclFileFormatDataType format = pclPlainTextFormat(pclScaningMethodType::_scMMS);
  auto cloud = pclReadCloud(folder.Path() / "drive.txt", format);

  ASSERT_EQ(cloud->GetNumberOfPlanes(), kProfiles);
  for (int k = 1; k <= kProfiles; ++k) {
    PointsPlaneClass* plane = cloud->GetPlane(k);
    EXPECT_EQ(plane->SerialNo(), static_cast<uint32_t>(k));
    EXPECT_EQ(plane->StartIndex(), (k - 1) * kPerProfile);
    EXPECT_EQ(plane->EndIndex(), k * kPerProfile - 1);
    ASSERT_TRUE(plane->HasPlane());
    EXPECT_NEAR(std::abs(plane->GetNormal().x), 1, 1e-5) << k;
  }
  EXPECT_THROW(cloud->GetPlane(kProfiles + 1), EZqError);

  // Cut again from the points after the list was cleared.
  cloud->ClearPlanes();
  cloud->PopulatePlanes();
  EXPECT_EQ(cloud->GetNumberOfPlanes(), kProfiles);
  EXPECT_EQ(cloud->AppendNewPlane()->SerialNo(), static_cast<uint32_t>(kProfiles + 1));
}
