// The terrain patch builder on the stand-in host's project: the ring of
// terrain nodes, the cloud points it takes with and without point
// reduction, the range, the progress it reports and what the terrain
// looks like afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CPPPluginResIDs.h"
#include "HostProject.h"
#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "Terrain.h"
#include "model/pclPointCloudProxy.h"
#include "Utils/pclTerrainPatchBuilder.h"

namespace {

using TVertex = TZqDelaunayTriangulation::TVertex;

constexpr int kNX = 51, kNZ = 41;
constexpr double kStep = 2.0;
constexpr double kD = kStep * kNZ;  // the terrain's north-south extent

// Heights of the terrain before any patch, by node (i, j) from 1.
double NodeHeight(int i, int j) { return 0.5 + 0.01 * i + 0.002 * j; }

double Plane(double x, double z) { return 5 + 0.1 * x - 0.05 * z; }

// The range rectangle of an area in scene x and z.
TDoubleRect RangeOf(double x0, double x1, double z0, double z1) {
  return TDoubleRect{kD - z0, x0, kD - z1, x1};  // Top, Left, Bottom, Right
}

std::vector<std::pair<double, double>> Ground(const std::vector<TVertex>& aPoints) {
  std::vector<std::pair<double, double>> ground;
  for (const TVertex& p : aPoints) ground.push_back({p.x, p.z});
  std::sort(ground.begin(), ground.end());
  return ground;
}

class TerrainPatchBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("terrain");
    project = &dynamic_cast<TZqHostProject&>(*host->GetProject());
    terrain = &project->Terrain();
    terrain->SetGrid(kNX, kNZ, kStep, kStep);
    for (int i = 1; i <= kNX; ++i)
      for (int j = 1; j <= kNZ; ++j) terrain->SetNodeHeight(i, j, NodeHeight(i, j));
    builder = Create<pclTerrainPatchBuilderClass>();
    CPPPluginRes.SetLanguage(1);
    LoadResourceStr();
    ZqProgressLog().Clear();
  }

  // A cloud whose points lie at these scene positions (values a single
  // holds exactly), read from a point file as a user would load it.
  Owned<pclPointCloudProxyClass> CloudAt(const std::vector<TPoint3D>& aScene) {
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    pclFileFormatDataType format = cloud->GetFileFormat();
    format.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
    format.Separator = pclSeparatorType::_stSPACE;
    const std::string file = host.Folder().File("cloud" + std::to_string(++files) + ".xyz");
    {
      std::ofstream out(file, std::ios::binary);
      char line[128];
      for (const TPoint3D& s : aScene) {
        const TPoint3D p = cloud->UnTrunsform(s);
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g 128 128 128\n", p.x, p.y, p.z);
        out << line;
      }
    }
    cloud->LoadPointsFromFileEx(file, format, false);
    EXPECT_EQ(cloud->GetNumberOfPoints(), static_cast<int>(aScene.size()));
    return cloud;
  }

  TZqHostTerrainPatch* Run(pclPointCloudProxyClass& aCloud, const TDoubleRect& aRange, bool aCheckRange) {
    IZqDelaunay* patch = builder->Execute(&aCloud, aRange, aCheckRange);
    return patch ? &dynamic_cast<TZqHostTerrainPatch&>(*patch) : nullptr;
  }

  static std::vector<TVertex> Border(const TZqHostTerrainPatch& aPatch, bool aBorder) {
    std::vector<TVertex> result;
    for (const TVertex& p : aPatch.Points())
      if (p.border == aBorder) result.push_back(p);
    return result;
  }

  // The ring of nodes i0..i1 x j0..j1 (from 0), as the border points come:
  // i outer, j inner, with the terrain's heights.
  static std::vector<TVertex> Ring(int i0, int i1, int j0, int j1) {
    std::vector<TVertex> ring;
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j)
        if (i == i0 || i == i1 || j == j0 || j == j1)
          ring.push_back({i * kStep, static_cast<float>(NodeHeight(i + 1, j + 1)), j * kStep, true});
    return ring;
  }

  static void ExpectSamePoints(const std::vector<TVertex>& aActual, const std::vector<TVertex>& aExpected) {
    ASSERT_EQ(aActual.size(), aExpected.size());
    for (size_t k = 0; k < aActual.size(); ++k) {
      EXPECT_EQ(aActual[k].x, aExpected[k].x) << k;
      EXPECT_EQ(aActual[k].y, aExpected[k].y) << k;
      EXPECT_EQ(aActual[k].z, aExpected[k].z) << k;
    }
  }

  TZqTestHost host;
  TZqHostProject* project = nullptr;
  TZqHostTerrain* terrain = nullptr;
  Owned<pclTerrainPatchBuilderClass> builder;
  int files = 0;
};

TEST_F(TerrainPatchBuilder, EveryPointOfTheCloudBoxInsideARingOfNodes) {
  // A dense cloud on a plane over x 20.5..40.5, z 10.25..30.75.
  std::vector<TPoint3D> scene;
  for (int a = 0; a <= 80; ++a)
    for (int b = 0; b <= 82; ++b) {
      const double x = 20.5 + 0.25 * a, z = 10.25 + 0.25 * b;
      scene.push_back({x, static_cast<float>(Plane(x, z)), z});
    }
  auto cloud = CloudAt(scene);
  EXPECT_EQ(builder->GetProject(), project);

  // The range is ignored without its flag.
  TZqHostTerrainPatch* patch = Run(*cloud, RangeOf(0, 1, 0, 1), false);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(project->Terrain().GetNumberOfPatches(), 1);

  // Ring: i from round(19.5 / 2) - 1 = 9 to round(41.5 / 2) + 1 = 22,
  // j from round(9.25 / 2) - 1 = 4 to round(31.75 / 2) + 1 = 17.
  ExpectSamePoints(Border(*patch, true), Ring(9, 22, 4, 17));
  std::vector<TVertex> expected;
  for (const TPoint3D& p : scene) expected.push_back({p.x, p.y, p.z, false});
  EXPECT_EQ(Ground(Border(*patch, false)), Ground(expected));

  // The patch went into the terrain: on the plane well inside the cloud,
  // as it was (to a single's precision) on the ring, untouched outside.
  EXPECT_EQ(terrain->GetRefreshCount(), 1);
  for (int i = 1; i <= kNX; ++i)
    for (int j = 1; j <= kNZ; ++j) {
      const double x = (i - 1) * kStep, z = (j - 1) * kStep, h = terrain->GetNodeHeight(i, j);
      const int i0 = i - 1, j0 = j - 1;
      if (x >= 22 && x <= 39 && z >= 12 && z <= 29) {
        EXPECT_NEAR(h, Plane(x, z), 1e-4) << i << ", " << j;
      } else if (i0 < 9 || i0 > 22 || j0 < 4 || j0 > 17) {
        EXPECT_EQ(h, NodeHeight(i, j)) << i << ", " << j;
      } else if (i0 == 9 || i0 == 22 || j0 == 4 || j0 == 17) {
        EXPECT_NEAR(h, NodeHeight(i, j), 1e-6) << i << ", " << j;
      }
    }
}

TEST_F(TerrainPatchBuilder, TheRangeTakesThePointsOnItsBorder) {
  // A 1 m lattice over x 10..50, z 2..42; the range x 20..40, z 12..32.
  std::vector<TPoint3D> scene;
  for (int x = 10; x <= 50; ++x)
    for (int z = 2; z <= 42; ++z) scene.push_back({double(x), 1, double(z)});
  auto cloud = CloudAt(scene);
  TZqHostTerrainPatch* patch = Run(*cloud, RangeOf(20, 40, 12, 32), true);
  ASSERT_NE(patch, nullptr);

  // Halves go to the even neighbour: i0 = round(9.5) - 1 = 9,
  // i1 = round(20.5) + 1 = 21, j0 = round(5.5) - 1 = 5, j1 = round(16.5) + 1 = 17.
  ExpectSamePoints(Border(*patch, true), Ring(9, 21, 5, 17));
  std::vector<TVertex> expected;
  for (const TPoint3D& p : scene)
    if (p.x >= 20 && p.x <= 40 && p.z >= 12 && p.z <= 32) expected.push_back({p.x, p.y, p.z, false});
  EXPECT_EQ(expected.size(), 21u * 21u);
  EXPECT_EQ(Ground(Border(*patch, false)), Ground(expected));
}

TEST_F(TerrainPatchBuilder, RingStaysOutsideTheAreaAndPointsInsideTheRing) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> along(4, 96), across(4, 76), size(1, 20);
  std::vector<TPoint3D> scene;
  for (int k = 0; k < 3000; ++k) scene.push_back({float(along(random)), 0, float(across(random))});
  auto cloud = CloudAt(scene);
  for (int run = 0; run < 12; ++run) {
    const double x0 = along(random) * 0.7, z0 = across(random) * 0.7;
    const double x1 = x0 + size(random), z1 = z0 + size(random);
    SCOPED_TRACE(run);
    TZqHostTerrainPatch* patch = Run(*cloud, RangeOf(x0, x1, z0, z1), true);
    ASSERT_NE(patch, nullptr);
    const auto ring = Border(*patch, true);
    ASSERT_FALSE(ring.empty());
    double rx0 = 1e9, rx1 = -1e9, rz0 = 1e9, rz1 = -1e9;
    for (const TVertex& p : ring) {
      rx0 = std::min(rx0, p.x), rx1 = std::max(rx1, p.x), rz0 = std::min(rz0, p.z), rz1 = std::max(rz1, p.z);
    }
    EXPECT_LE(rx0, x0 - 1 - kStep / 2);
    EXPECT_GE(rx1, x1 + 1 + kStep / 2);
    EXPECT_LE(rz0, z0 - 1 - kStep / 2);
    EXPECT_GE(rz1, z1 + 1 + kStep / 2);
    for (const TVertex& p : Border(*patch, false)) {
      EXPECT_TRUE(p.x >= std::max(x0, rx0 + kStep) && p.x <= std::min(x1, rx1 - kStep)) << p.x;
      EXPECT_TRUE(p.z >= std::max(z0, rz0 + kStep) && p.z <= std::min(z1, rz1 - kStep)) << p.z;
    }
  }
}

TEST_F(TerrainPatchBuilder, ATurnedCloudIsTakenWhole) {
  // A long, narrow cloud turned by 45 degrees: its scene box is wider than
  // the box of its own corners carried over.
  std::mt19937 random(4);
  std::uniform_real_distribution<double> along(-15, 15), across(-2, 2);
  std::vector<TPoint3D> own;
  for (int k = 0; k < 2000; ++k) own.push_back({float(along(random)), 0, float(across(random))});
  auto cloud = CloudAt(own);  // at the scene's origin first
  cloud->SetOrigin({50, 0, 40});
  cloud->SetAngle(std::atan(1.0));
  TZqHostTerrainPatch* patch = Run(*cloud, TDoubleRect{}, false);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(Border(*patch, false).size(), own.size());
}

TEST_F(TerrainPatchBuilder, ReductionKeepsOnePointPerCellAndTheGridDecidesTheRing) {
  std::mt19937 random(8);
  std::uniform_real_distribution<double> rx(30.2, 45.9), rz(20.1, 35.3);
  std::vector<TPoint3D> scene{{30.2f, 3, 20.1f}, {45.9f, 3, 35.3f}};
  for (int k = 0; k < 5000; ++k) scene.push_back({float(rx(random)), float(Plane(rx(random), 0)), float(rz(random))});
  auto cloud = CloudAt(scene);
  builder->SetReduction(true);
  builder->SetAccurate(1.0f);
  // Without the flag the range has no say.
  TZqHostTerrainPatch* patch = Run(*cloud, RangeOf(0, 1, 0, 1), false);
  ASSERT_NE(patch, nullptr);

  // The grid spans x 30..46 and z 20..36: i0 = round(14.5) - 1 = 13,
  // i1 = round(23.5) + 1 = 25, j0 = round(9.5) - 1 = 9, j1 = round(18.5) + 1 = 19.
  ExpectSamePoints(Border(*patch, true), Ring(13, 25, 9, 19));
  std::set<std::pair<int, int>> cells, taken;
  std::set<std::pair<float, float>> cloudPoints;
  for (const TPoint3D& p : scene) {
    cells.insert({int(std::floor(p.x)), int(std::floor(p.z))});
    cloudPoints.insert({float(p.x), float(p.z)});
  }
  for (const TVertex& p : Border(*patch, false)) {
    EXPECT_TRUE(taken.insert({int(std::floor(p.x)), int(std::floor(p.z))}).second) << "two points in one cell";
    EXPECT_EQ(cloudPoints.count({float(p.x), float(p.z)}), 1u) << "not a cloud point";
  }
  EXPECT_EQ(taken, cells);
  EXPECT_EQ(terrain->GetRefreshCount(), 1);
}

TEST_F(TerrainPatchBuilder, ReductionWithARangeTakesOnlyPointsInIt) {
  std::mt19937 random(8);
  std::uniform_real_distribution<double> rx(30.2, 45.9), rz(20.1, 35.3);
  std::vector<TPoint3D> scene{{33, 1, 22}, {40, 1, 30}};  // on the range's corners
  for (int k = 0; k < 4000; ++k) scene.push_back({float(rx(random)), 1, float(rz(random))});
  auto cloud = CloudAt(scene);
  builder->SetReduction(true);
  builder->SetAccurate(0.5f);
  TZqHostTerrainPatch* patch = Run(*cloud, RangeOf(33, 40, 22, 30), true);
  ASSERT_NE(patch, nullptr);
  std::set<std::pair<int, int>> cells, taken;
  for (const TPoint3D& p : scene)
    if (p.x >= 33 && p.x <= 40 && p.z >= 22 && p.z <= 30) cells.insert({int(std::floor(p.x * 2)), int(std::floor(p.z * 2))});
  for (const TVertex& p : Border(*patch, false)) {
    EXPECT_TRUE(p.x >= 33 && p.x <= 40 && p.z >= 22 && p.z <= 30) << p.x << ", " << p.z;
    taken.insert({int(std::floor(p.x * 2)), int(std::floor(p.z * 2))});
  }
  EXPECT_EQ(taken, cells);
  EXPECT_EQ(Border(*patch, false).size(), cells.size());
}

TEST_F(TerrainPatchBuilder, ReductionWithNothingInRangeMakesNoPatch) {
  auto cloud = CloudAt({{10, 1, 10}, {12, 1, 11}});
  builder->SetReduction(true);
  builder->SetAccurate(1.0f);
  builder->SetProgress(host->CreateProgressDialog());
  EXPECT_EQ(builder->Execute(cloud.get(), RangeOf(60, 70, 60, 70), true), nullptr);
  EXPECT_EQ(project->Terrain().GetNumberOfPatches(), 0);
  EXPECT_EQ(terrain->GetRefreshCount(), 1);  // the host was still asked to update
  EXPECT_EQ(ZqProgressLog().Describe().back(), "Finish (true)");
  EXPECT_DOUBLE_EQ(terrain->GetNodeHeight(6, 6), NodeHeight(6, 6));
}

TEST_F(TerrainPatchBuilder, ARangeOffTheGridAddsNothing) {
  auto cloud = CloudAt({{10, 1, 10}, {120, 1, 10}, {130, 1, 12}});
  TZqHostTerrainPatch* patch = Run(*cloud, RangeOf(115, 140, 5, 15), true);
  ASSERT_NE(patch, nullptr);
  EXPECT_TRUE(patch->Points().empty());
  EXPECT_EQ(terrain->GetRefreshCount(), 1);
}

TEST_F(TerrainPatchBuilder, ProgressEveryTenThousandPoints) {
  std::vector<TPoint3D> scene;
  for (int k = 0; k < 25000; ++k) scene.push_back({20 + (k % 250) * 0.125, 1, 20 + (k / 250) * 0.125});
  auto cloud = CloudAt(scene);
  TZqProgressDlg* dialog = host->CreateProgressDialog();
  builder->SetProgress(dialog);

  // Every point: the caller's dialog gets the percent; a value left from
  // before shows that 0 is reported too.
  dialog->Progress(55);
  ZqProgressLog().Clear();
  ASSERT_NE(Run(*cloud, TDoubleRect{}, false), nullptr);
  EXPECT_EQ(ZqProgressLog().Describe(),
            (std::vector<std::string>{"Progress 0%", "Progress 40%", "Progress 80%", "Finish (true)"}));

  ZqProgressLog().Clear();
  builder->SetReduction(true);
  builder->SetAccurate(0.5f);
  ASSERT_NE(Run(*cloud, TDoubleRect{}, false), nullptr);
  EXPECT_EQ(ZqProgressLog().Describe(), (std::vector<std::string>{"Execute \"Partition\" (1 section, false)",
                                                                  "Progress 40%", "Progress 80%", "Finish (true)"}));
}

TEST_F(TerrainPatchBuilder, RefusalsAndAFailedRun) {
  auto cloud = CloudAt({{10, 1, 10}, {12, 1, 11}, {3.0e6, 1, 11}});
  EXPECT_THROW(builder->Execute(nullptr, TDoubleRect{}, false), EZqAssertionFailed);

  // A partition interval of 0.0001 or less.
  builder->SetReduction(true);
  builder->SetAccurate(0.0001f);
  EXPECT_THROW(Run(*cloud, TDoubleRect{}, false), EZqAssertionFailed);

  // A point the reduction grid cannot reach at this cell size: the run
  // stops, the dialog is finished and the terrain is not touched.
  builder->SetAccurate(0.001f);
  builder->SetProgress(host->CreateProgressDialog());
  ZqProgressLog().Clear();
  EXPECT_THROW(Run(*cloud, TDoubleRect{}, false), EZqError);
  EXPECT_EQ(ZqProgressLog().Describe().back(), "Finish (true)");
  EXPECT_EQ(terrain->GetRefreshCount(), 0);

  // Made while no project is open: each mode fails its project check.
  host->CloseProject();
  auto orphan = Create<pclTerrainPatchBuilderClass>();
  EXPECT_EQ(orphan->GetProject(), nullptr);
  EXPECT_THROW(orphan->Execute(cloud.get(), TDoubleRect{}, false), EZqAssertionFailed);
  orphan->SetReduction(true);
  orphan->SetAccurate(1.0f);
  EXPECT_THROW(orphan->Execute(cloud.get(), TDoubleRect{}, false), EZqAssertionFailed);
}

}  // namespace
