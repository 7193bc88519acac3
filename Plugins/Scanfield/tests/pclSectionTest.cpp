// Cross-sections: their origin by offset mode against the bound host road
// and the chain, drawing a plane into the section editor's paint box with
// the view setting's transparency, deleting their own host section, the
// host's section exchange and the model's lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "roads/pclSectionRoadThing.h"
#include "TestHost.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "pclRoadTestScan.h"
#include "pclViewTest.h"

namespace {

void ExpectNear(const TPoint3D& a, const TPoint3D& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Fixture with a straight scan of 20 profiles, one cloud named "scan" and one road whose chain is
// already computed. The road is not yet built in the host, so a case that needs a host road calls
// BuildRoad itself.
class pclSection : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Sections");
    project = ZqMust(host->Project());
    scan.Profiles = 20;
    scan.Bend = 0;
    scan.Spacing = 2;
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    cloud->SetName("scan");
    scan.FillCloud(*cloud);
    road = model->AppendNewRoad(cloud);
    // The chain needs a starting point: the middle point of the first profile. MakeCenterLine
    // follows from it, so this call has to come first.
    road->AddNewURPoint(cloud->GetPlane(1))->SetPointIndex(scan.Index(0, scan.Middle()));
    road->MakeCenterLine();
  }
  // The model goes while the host and its project still exist, because its sections and roads hold
  // pointers to objects in that project.
  void TearDown() override { model.reset(); }

  TZqTestHost host;
  TZqHostProject* project = nullptr;
  pclRoadTestScan scan;
  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
  PCLRoadClass* road = nullptr;
};

}  // namespace

TEST_F(pclSection, ANewSectionHasAHostSectionNamedAfterItsPlane) {
  // Plane 7 gives both the cloud's name and the number in brackets, hence "scan (7)" below.
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(7));
  ASSERT_NE(section->SectionInstance(), nullptr);
  EXPECT_EQ(section->GetName(), "scan (7)");
  EXPECT_EQ(section->SectionInstance()->GetLeftLaneCount(), 2);
  EXPECT_TRUE(section->SectionInstance()->GetHasSidewalks());
  EXPECT_EQ(project->GetNumberOfSections(), 1);
  // Plate origin: the plane's first point.
  EXPECT_EQ(section->OffsetMode(), pclSectionOffsetModeType::_pcl_somPlateOrigin);
  // Points of a plane count from 1, so this is the first point and not the second.
  ExpectNear(section->GetOrigin(), cloud->GetPlane(7)->GetPoint(1), 1e-9);
  EXPECT_EQ(model->FindSection(cloud->GetPlane(7), section->GetOrigin()), section);
  EXPECT_EQ(model->FindSection(section->SectionInstance()), section);
  EXPECT_EQ(model->FindSection("scan (7)"), section);
  EXPECT_EQ(model->FindSection("scan (8)"), nullptr);
  // The name is kept in the host section: setting it here shows at once in the project's own list,
  // whose index also counts from 1.
  section->SetName("Kerb");
  EXPECT_EQ(ZqMust(project->GetSection(1))->GetName(), "Kerb");
}

TEST_F(pclSection, RoadModesTakeTheHostRoadsPointOrTheChainsPoint) {
  road->BuildRoad();
  road->SetOffset(3);  // the host road's point lies 3 m on along the road
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(6));
  AbstractLineItemClass* item = nullptr;
  // The chain item on plane 6 supplies both the station for the road thing and the expected chain
  // point, so the case cannot go on without it.
  ASSERT_TRUE(road->FindLineItemOn(cloud->GetPlane(6), item));
  pclSectionRoadThingClass* thing = road->AddNewThing(item->PositionX(), section);
  section->SetThing(thing);
  const TPoint3D chainPoint = item->GetPoint();
  // The expected point is worked out separately: the item's station plus the offset of 3, on the
  // axis (lateral 0), then brought back from host to cloud coordinates. For a station of 10 that
  // would be the host road at 13.
  const TPoint3D roadPoint = cloud->UnTrunsform(road->RoadInstance()->GetPositionAtDistance(item->PositionX() + 3, 0));

  section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somRoadInstance);
  ExpectNear(section->GetOrigin(), roadPoint, 1e-3);
  // With an offset of 3 the two candidate points lie about 3 m apart. Without this check both
  // modes could return the same point and the comparisons would prove little.
  EXPECT_GT(Distance(section->GetOrigin(), chainPoint), 2.9);
  section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somCenterLinePoint);
  ExpectNear(section->GetOrigin(), chainPoint, 1e-9);
  // Going back to the first mode shows that a change of mode replaces an origin already worked
  // out.
  section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somRoadInstance);
  ExpectNear(section->GetOrigin(), roadPoint, 1e-3);
  // Unbound, road-instance mode takes the chain point.
  road->ClearRoad();
  // The mode stays as it was, so it is ClearOrigin that makes the section work out its origin
  // again, now without a host road.
  section->ClearOrigin();
  ExpectNear(section->GetOrigin(), chainPoint, 1e-9);
}

TEST_F(pclSection, APlaneWithoutAChainItemKeepsTheOrigin) {
  // With no reference point the new centre line is empty, so no chain item lies on plane 4 and
  // neither mode finds a point to take.
  road->ClearURPoints();
  road->MakeCenterLine();
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(4));
  section->SetThing(road->AddNewThing(0, section));
  for (auto mode : {pclSectionOffsetModeType::_pcl_somRoadInstance, pclSectionOffsetModeType::_pcl_somCenterLinePoint}) {
    section->SetOffsetMode(mode);
    // The origin was not asked for before the mode was set, so the value kept is the initial zero.
    EXPECT_EQ(section->GetOrigin(), (TPoint3D{0, 0, 0}));
  }
}

TEST_F(pclSection, TransparencyBlendsThePointsTowardsTheBackground) {
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(3));
  section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somCenterLinePoint);
  section->SetThing(road->AddNewThing(4, section));
  TZqPaintBox box(nullptr);
  box.SetBounds(0, 0, 200, 100);
  // The colour value holds blue, green and red from high to low, which makes the background 0,
  // 255, 255 in the order the second case expects.
  box.SetBackgroundColor(0x00FFFF00);  // cyan
  box.SetWorldRect({1, -6, -6, 6});
  // The pixel to look at comes from the same two steps as the drawing: cloud to section
  // coordinates, then world to canvas.
  const TPoint3D s = section->ToSection(cloud->GetPlane(3)->GetPoint(10));
  const TPoint at = box.WorldToCanvas(s.x, s.y);
  const TColor3B own = cloud->GetPixel(cloud->GetPlane(3)->GetPointIndex(10));
  struct Case {
    double transparency;
    uint8_t r, g, b;
  };
  // Only the two ends are checked: at 0 the pixel keeps the point's own colour, at 1 it is the
  // background's.
  const Case cases[] = {{0, own.r, own.g, own.b}, {1, 0, 255, 255}};
  TZqTempFolder folder;
  for (const Case& c : cases) {
    model->Settings().View().SetSectionTransparent(c.transparency);
    // Cleared on each turn, or the opaque point of the first case would still be there when the
    // fully transparent one is read.
    box.Clear();
    model->DrawSection2D(&box, section->SectionInstance());
    const auto& pixel = box.GetBitmap().ScanLine(at.Y)[at.X];
    EXPECT_EQ(pixel.R, c.r) << c.transparency;
    EXPECT_EQ(pixel.G, c.g) << c.transparency;
    EXPECT_EQ(pixel.B, c.b) << c.transparency;
    const std::string png = folder.File("section" + std::to_string(static_cast<int>(c.transparency)) + ".png");
    box.SaveToFile(png);
    EXPECT_TRUE(std::filesystem::exists(png));
  }
  // The shadow: black at 0, around the point.
  model->Settings().View().SetSectionTransparent(0);
  // The last case left a fully transparent picture, so the shadow needs a fresh drawing at 0. The
  // cyan background adds no black pixels to the count.
  box.Clear();
  model->DrawSection2D(&box, section->SectionInstance());
  int black = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const auto& p = box.GetBitmap().ScanLine(y)[x];
      black += p.R == 0 && p.G == 0 && p.B == 0;
    }
  EXPECT_GT(black, 0);
}

TEST_F(pclSection, DeletingTheHostSectionTakesItsOwnNotAnotherOfItsName) {
  // The twin is made first and has the very name the new section will get, so a deletion that
  // searched by name would hit the twin.
  IZqSection* twin = project->AddNewSection();
  twin->SetName("scan (5)");
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(5));
  IZqSection* own = section->SectionInstance();
  ASSERT_EQ(project->GetNumberOfSections(), 2);
  section->DeleteSectionInstance();
  ASSERT_EQ(project->GetNumberOfSections(), 1);
  EXPECT_EQ(project->GetSection(1), twin);
  EXPECT_EQ(section->SectionInstance(), nullptr);
  // The name lives in the host section, so it reads as empty once that is gone.
  EXPECT_EQ(section->GetName(), "");
  // The host section is deleted by now; its old address is only compared, not followed.
  EXPECT_NE(own, twin);
  section->DeleteSectionInstance();  // nothing left to delete
  EXPECT_EQ(project->GetNumberOfSections(), 1);
}

TEST_F(pclSection, TheHostsSectionExchangeRebindsOrDeletes) {
  pclSectionClass* a = model->AppendNewSection(cloud->GetPlane(2));
  pclSectionClass* b = model->AppendNewSection(cloud->GetPlane(3));
  pclSectionRoadThingClass* thing = road->AddNewThing(2, b);
  b->SetThing(thing);
  int owner = 0;
  // Passes the host's exchange event on to the model. The address of owner serves only as the key
  // under which the handler is removed again.
  HookEvent<ZqEvent::ProjectSectionExchange>(&host.Host(), &owner, [&](IZqSection* o, IZqSection* n) {
    model->ExchangeSectionInstance(o, n);
  });
  IZqSection* bHost = b->SectionInstance();
  project->World().ExchangeSection(1, 2);  // a's host section replaced by b's
  EXPECT_EQ(a->SectionInstance(), bHost);
  // Both sections now share b's host section. Neither is dropped, because an exchange with a
  // replacement only rebinds.
  EXPECT_EQ(model->GetNumberOfSections(), 2);
  project->World().ExchangeSection(1, 0);  // b's host section deleted
  // A null replacement means deletion, and since both sections were bound to the deleted one, both
  // go.
  EXPECT_EQ(model->GetNumberOfSections(), 0);
  EXPECT_EQ(thing->Section(), nullptr);  // no road thing keeps a freed section
  // No section is bound to that host section any more, so the call reports that it changed
  // nothing.
  EXPECT_FALSE(model->ExchangeSectionInstance(bHost, nullptr));
  // The handler captures the model and this frame by reference, so it has to be gone before they
  // are.
  UnhookEvent(&host.Host(), ZqEvent::ProjectSectionExchange, &owner);
}

TEST_F(pclSection, DeletingACentreLineClearsTheSectionsItCarried) {
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(2));
  section->SetThing(road->AddNewThing(2, section));
  model->DeleteRoad(road);
  // The road took its things with it, while the section belongs to the model and lives on; its
  // pointer must be cleared or it would dangle.
  EXPECT_EQ(section->Thing(), nullptr);
  EXPECT_EQ(model->GetNumberofRoads(), 0);
  EXPECT_TRUE(model->DeletePointCloud(cloud) == false);  // the section's plane is the cloud's
}
