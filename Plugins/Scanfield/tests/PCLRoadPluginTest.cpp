// The host's road and section events reach the centre lines and sections
// through Scanfield's plug-in object: a deleted road unbinds, a merged one
// rebinds, an exchanged section rebinds or goes.
#include <gtest/gtest.h>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "roads/pclSectionRoadThing.h"
#include "shell/CloudPointsPluginMain.h"
#include "TestHost.h"
#include "Tour.h"

#include <sstream>
#include "pclRoadTestScan.h"

namespace {

// Loads the plug-in into a test host and puts one centre line on a straight scan of ten profiles.
// The model belongs to the plug-in and the project to the host, so both are plain pointers. The
// tests act on the host's world and never call the model's notification themselves.
class PCLRoadPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("roads");
    Scanfield::LoadPlugin();
    // The model is there only once the plug-in is loaded, so it is fetched after LoadPlugin.
    model = ZqMust(ZqMust(Aplugin, "Aplugin")->GetModel(), "model");
    project = ZqMust(host->Project());
    scan.Profiles = 10;
    scan.Bend = 0;
    cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    road = model->AppendNewRoad(cloud);
    // Planes count from 1 and scan profiles from 0, so plane 1 goes with profile 0. The reference
    // point sits in the middle of the profile, and MakeCenterLine starts from it.
    road->AddNewURPoint(cloud->GetPlane(1))->SetPointIndex(scan.Index(0, scan.Middle()));
    road->MakeCenterLine();
  }
  void TearDown() override {
    // Unloading comes before the host member is destroyed, and is skipped if loading never
    // succeeded.
    if (Aplugin) Scanfield::UnloadPlugin();
  }
  IZqRoad* HostRoad() {
    IZqRoad* r = nullptr;
    project->AddNewRoad(r);
    return ZqMust(r);
  }

  TZqTestHost host;
  PointCloudModelClass* model = nullptr;
  TZqHostProject* project = nullptr;
  pclRoadTestScan scan;
  pclPointCloudProxyClass* cloud = nullptr;
  PCLRoadClass* road = nullptr;
};

}  // namespace

TEST_F(PCLRoadPlugin, Event23KindsOneAndTwoUnbindAndRebind) {
  IZqRoad* kept = HostRoad();
  IZqRoad* merged = HostRoad();
  road->SetRoadInstance(merged);
  road->AddNewThing(1, model->AppendNewSection(cloud->GetPlane(3)));
  project->World().MergeRoads(1, 2);  // kind 2: merged into kept
  EXPECT_EQ(road->RoadInstance(), kept);
  // The section change moves along with the binding, so the surviving road ends up with it.
  EXPECT_EQ(kept->GetNumberOfThings(), 1);
  project->World().DeleteRoad(1);  // kind 1
  EXPECT_EQ(road->RoadInstance(), nullptr);
  EXPECT_EQ(road->GetRoadName(), "<Undefined>");
}

// Each appended section brings a host section, numbered 1 for the first and 2 for the second.
// Exchanging 1 for 2 puts both sections on the second host section. The number 0 names no
// replacement, so the next exchange removes both at once.
TEST_F(PCLRoadPlugin, Event25RebindsOrDeletesTheSections) {
  pclSectionClass* a = model->AppendNewSection(cloud->GetPlane(2));
  pclSectionClass* b = model->AppendNewSection(cloud->GetPlane(4));
  IZqSection* bHost = b->SectionInstance();
  project->World().ExchangeSection(1, 2);
  EXPECT_EQ(a->SectionInstance(), bHost);
  ASSERT_EQ(model->GetNumberOfSections(), 2);
  project->World().ExchangeSection(1, 0);
  EXPECT_EQ(model->GetNumberOfSections(), 0);
}

TEST_F(PCLRoadPlugin, TheToursModelLineCountsCentreLinesAndSections) {
  model->AppendNewSection(cloud->GetPlane(2));
  model->AppendNewRoad(cloud);
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script("pointcloud show\n");
  // A failed run shows the host's log in the test output.
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  EXPECT_NE(host.LogText().find("model: 1 cloud(s), 0 region(s), 0 location(s), 0 picture(s), 0 tag(s), 0 configuration(s), 2 road(s), 1 section(s)"), std::string::npos)
      << host.LogText();
}
