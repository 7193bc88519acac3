// Placing newly read clouds in the test host's project: where every point of
// the files lands in the scene, for clouds inside and outside the terrain,
// read with and without underflow processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "HostProject.h"
#include "TestHost.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "model/pclPointCloudPositionInitiator.h"
#include "model/pclPointCloudProxy.h"

namespace {

// Plane coordinates of the project: its south-west corner at easting 30000,
// northing -12000; the terrain 1000 m east-west and 800 m north-south.
constexpr double kOffsetX = 30000, kOffsetZ = -12000;
constexpr int kNodesX = 100, kNodesZ = 80;
constexpr double kStep = 10;
constexpr double kNorthMin = kOffsetZ, kNorthMax = kOffsetZ + kNodesZ * kStep;
constexpr double kEastMin = kOffsetX, kEastMax = kOffsetX + kNodesX * kStep;
const TPoint3D kTerrainCentre{(kNorthMin + kNorthMax) / 2, (kEastMin + kEastMax) / 2, 0};

// A point as the file gives it: x the northing, y the easting, z the height.
using RawPoints = std::vector<TPoint3D>;

// A few points around (n, e, h), on whole metres so singles hold them exactly.
RawPoints Around(double n, double e, double h) {
  return {{n - 4, e - 3, h}, {n + 4, e + 3, h + 2}, {n, e, h + 1}, {n + 2, e - 1, h - 6}};
}

class pclPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Site");
    project = dynamic_cast<TZqHostProject*>(host->GetProject());
    ASSERT_NE(project, nullptr);
    project->CoordinateSystemOption().SetWorldOffset(kOffsetX, kOffsetZ);
    project->Terrain().SetGrid(kNodesX, kNodesZ, kStep, kStep);
  }

  pclPointCloudProxyClass* Read(const RawPoints& aPoints, bool aCentred,
                                pclCoordinateSystemType aSystem =
                                    pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem) {
    const std::string file = host.Folder().File("cloud" + std::to_string(clouds.size()) + ".xyz");
    {
      std::ofstream out(file, std::ios::binary);
      for (const TPoint3D& p : aPoints) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    pclFileFormatDataType format = cloud->GetFileFormat();
    format.UnderflowProcessing = aCentred;
    format.CoordinateSystem = aSystem;
    cloud->SetFileFormat(format);
    cloud->SetFilename(file);
    EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
    raw.push_back(aPoints);
    clouds.push_back(std::move(cloud));
    return clouds.back().get();
  }

  // The scene position of a plane point, from the host's own convertor.
  TPoint3D SceneOf(double aNorthing, double anEasting, double aHeight) {
    ZqPointType scene;
    EXPECT_TRUE(host->GetCoordinateConvertor()->GetHorizontalConvertor()->Convert(
        TZqCoordinateCode::csEastNorth, TZqCoordinateCode::csScene, {anEasting, aNorthing}, scene));
    return {scene.x, aHeight, scene.y};
  }

  // Every point of cloud i, where the cloud now draws it, against where it
  // should be: its own plane position moved by aShift (northing, easting).
  void ExpectPointsAt(size_t i, double aShiftNorth, double aShiftEast) {
    pclPointCloudProxyClass& cloud = *clouds[i];
    ASSERT_EQ(cloud.GetNumberOfPoints(), static_cast<int>(raw[i].size()));
    // The store keeps the file's order.
    for (int k = 0; k < cloud.GetNumberOfPoints(); ++k) {
      const TPoint3D& p = raw[i][static_cast<size_t>(k)];
      const TPoint3D want = SceneOf(p.x + aShiftNorth, p.y + aShiftEast, p.z);
      const TPoint3D got = cloud.Trunsform(ToPoint3D(cloud.GetPoint(k)));
      EXPECT_NEAR(got.x, want.x, 1e-6) << "cloud " << i << " point " << k;
      EXPECT_NEAR(got.y, want.y, 1e-6) << "cloud " << i << " point " << k;
      EXPECT_NEAR(got.z, want.z, 1e-6) << "cloud " << i << " point " << k;
    }
  }

  // The centre of the plane box around every point of every cloud read.
  TPoint3D BatchCentre() const {
    double n1 = 1e300, n2 = -1e300, e1 = 1e300, e2 = -1e300;
    for (const RawPoints& points : raw)
      for (const TPoint3D& p : points) {
        n1 = std::min(n1, p.x), n2 = std::max(n2, p.x);
        e1 = std::min(e1, p.y), e2 = std::max(e2, p.y);
      }
    return {(n1 + n2) / 2, (e1 + e2) / 2, 0};
  }

  void PlaceAll() {
    auto initiator = Create<pclPointCloudPositionInitiatorClass>();
    for (auto& cloud : clouds) initiator->AddProxy(cloud.get());
    initiator->Execure();
  }

  TZqTestHost host;
  TZqHostProject* project = nullptr;
  std::vector<Owned<pclPointCloudProxyClass>> clouds;
  std::vector<RawPoints> raw;
};

}  // namespace

TEST_F(pclPlacement, CloudsInsideTheTerrainGoToTheirProjectCoordinates) {
  struct Case {
    const char* name;
    TPoint3D centre;
    bool centred;
  };
  const Case cases[] = {
      {"raw coordinates", {-11500, 30400, 20}, false},
      {"centred on their centroid", {-11300, 30900, 35}, true},
      {"centroid on the south-west corner", {kNorthMin, kEastMin, 5}, true},
      {"centroid on the north-east corner", {kNorthMax, kEastMax, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clouds.clear();
    raw.clear();
    Read(Around(c.centre.x, c.centre.y, c.centre.z), c.centred);
    Read(Around(-11700, 30100, 0), !c.centred);
    PlaceAll();
    ExpectPointsAt(0, 0, 0);
    ExpectPointsAt(1, 0, 0);
  }
}

TEST_F(pclPlacement, TheHeightOfACentredCloudIsItsCentroidsForEitherHandedness) {
  pclPointCloudProxyClass* right = Read(Around(-11500, 30400, 20), true);
  pclPointCloudProxyClass* left =
      Read(Around(-11500, 30400, 20), true, pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem);
  PlaceAll();
  const TPoint3D plane = SceneOf(right->GetLawCentroid().x, right->GetLawCentroid().y, 0);
  EXPECT_NEAR(right->GetOrigin().x, plane.x, 1e-9);
  EXPECT_NEAR(right->GetOrigin().z, plane.z, 1e-9);
  EXPECT_EQ(right->GetOrigin().y, -right->GetLawCentroid().z);
  EXPECT_EQ(left->GetOrigin().y, left->GetLawCentroid().z);
  EXPECT_EQ(left->GetOrigin().x, right->GetOrigin().x);
  EXPECT_EQ(left->GetOrigin().z, right->GetOrigin().z);
}

TEST_F(pclPlacement, CloudsOutsideTheTerrainMoveTogetherOntoItsCentre) {
  for (bool centred : {false, true}) {
    SCOPED_TRACE(centred ? "centred" : "raw coordinates");
    clouds.clear();
    raw.clear();
    // Far to the north-east, 300 m apart.
    pclPointCloudProxyClass* a = Read(Around(52000, -41000, 12), centred);
    pclPointCloudProxyClass* b = Read(Around(52300, -40800, 30), centred);
    const TPoint3D g = BatchCentre();
    PlaceAll();
    // Each point lands where the batch centre's move onto the terrain's
    // centre takes it: the clouds keep their places relative to each other.
    ExpectPointsAt(0, kTerrainCentre.x - g.x, kTerrainCentre.y - g.y);
    ExpectPointsAt(1, kTerrainCentre.x - g.x, kTerrainCentre.y - g.y);
    if (!centred) {
      EXPECT_EQ(a->GetOrigin(), b->GetOrigin());
    }
  }
}

TEST_F(pclPlacement, InABatchOfBothOnlyTheOutsideCloudsMove) {
  Read(Around(-11500, 30400, 20), true);
  Read(Around(90000, 90000, 0), false);
  const TPoint3D g = BatchCentre();
  PlaceAll();
  ExpectPointsAt(0, 0, 0);
  ExpectPointsAt(1, kTerrainCentre.x - g.x, kTerrainCentre.y - g.y);
}

TEST_F(pclPlacement, OtherPluginsPlaceTheirCloudsThroughTheHostInterface) {
  pclPointCloudProxyClass* cloud = Read(Around(-11500, 30400, 20), false);
  auto initiator = Create<pclPointCloudPositionInitiatorClass>();
  IZqPclPositionInitiator* placing = Supports<IZqPclPositionInitiator>(initiator.get());
  ASSERT_NE(placing, nullptr);
  EXPECT_EQ(placing->_AddRef(), 1);
  EXPECT_EQ(placing->_Release(), 1);

  // Nothing to place: nothing moves.
  placing->_infExecure();
  EXPECT_EQ(cloud->GetOrigin(), TPoint3D{});
  placing->_infAddNode(nullptr);
  placing->_infAddNode(cloud);
  EXPECT_EQ(initiator->Proxies().size(), 1u);
  placing->_infExecure();
  ExpectPointsAt(0, 0, 0);

  // Cleared, it leaves the cloud where it is.
  cloud->SetOrigin({1, 2, 3});
  placing->_infClearNodes();
  placing->_infExecure();
  EXPECT_EQ(cloud->GetOrigin(), (TPoint3D{1, 2, 3}));
}

TEST_F(pclPlacement, WithoutAProjectNothingIsPlaced) {
  pclPointCloudProxyClass* cloud = Read(Around(-11500, 30400, 20), true);
  host->CloseProject();
  auto initiator = Create<pclPointCloudPositionInitiatorClass>();
  initiator->AddProxy(cloud);
  initiator->Execure();
  EXPECT_EQ(cloud->GetOrigin(), TPoint3D{});
}
