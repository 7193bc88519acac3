// A terrain patch made from a cloud through the host's cloud interface: the
// cloud's points become new ground of the current project's terrain, all of
// them or one per reduction cell.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostProject.h"
#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "Terrain.h"
#include "pclCloudTestFiles.h"

namespace {

class CloudTerrainPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("terrain");
    project = &dynamic_cast<TZqHostProject&>(*host->GetProject());
    project->Terrain().SetGrid(41, 41, 2, 2);
    // Ground on a 0.5 m lattice over x 30..50, z 30..50, read from a point
    // file in the cloud's own coordinates.
    auto placement = Create<pclPointCloudProxyClass>(nullptr);
    std::vector<pclFilePoint> points;
    for (int a = 0; a <= 40; ++a)
      for (int b = 0; b <= 40; ++b) {
        const TPoint3D scene{30 + 0.5 * a, 3 + 0.25 * a, 30 + 0.5 * b};
        sceneGround.insert({scene.x, scene.z});
        points.push_back({placement->UnTrunsform(scene), {100, 100, 100}});
      }
    pclWriteWholeFile(host.Folder().Path() / "ground.xyz", pclPointLines(points));
    pclFileFormatDataType format = pclPlainTextFormat();
    format.UnderflowProcessing = false;
    cloud = pclReadCloud(host.Folder().Path() / "ground.xyz", format);
    ZqProgressLog().Clear();
  }

  // The ground points (not the ring of terrain nodes) of patch i.
  std::set<std::pair<double, double>> GroundOf(int i) {
    std::set<std::pair<double, double>> ground;
    for (const auto& p : project->Terrain().GetPatch(i)->Points())
      if (!p.border) ground.insert({p.x, p.z});
    return ground;
  }

  TZqTestHost host;
  TZqHostProject* project = nullptr;
  Owned<pclPointCloudProxyClass> cloud;
  std::set<std::pair<double, double>> sceneGround;
};

}  // namespace

TEST_F(CloudTerrainPatch, EveryPointOfTheCloudBecomesGround) {
  IZqPointsCloudNode* node = cloud.get();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(project, nullptr);
  node->infConvertToTerrainPatch(false, 0, false, TDoubleRect{}, true);
  ASSERT_EQ(project->Terrain().GetNumberOfPatches(), 1);
  std::set<std::pair<double, double>> ground = GroundOf(0);
  // Float positions come back to a single's precision.
  ASSERT_EQ(ground.size(), sceneGround.size());
  auto expected = sceneGround.begin();
  for (const auto& g : ground) {
    EXPECT_NEAR(g.first, expected->first, 1e-4);
    EXPECT_NEAR(g.second, expected->second, 1e-4);
    ++expected;
  }
  EXPECT_GE(project->Terrain().GetRefreshCount(), 1);
  const std::vector<std::string> log = ZqProgressLog().Describe();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Finish (true)");
}

TEST_F(CloudTerrainPatch, WithReductionOnePointPerCell) {
  cloud->Convert2TerrainPatch(true, 5, false, TDoubleRect{}, host->GetProject(), nullptr);
  ASSERT_EQ(project->Terrain().GetNumberOfPatches(), 1);
  const std::set<std::pair<double, double>> ground = GroundOf(0);
  ASSERT_FALSE(ground.empty());
  // A 20 m square in 5 m cells: at most 5 x 5 cells take points.
  EXPECT_LE(ground.size(), 25u);
}
