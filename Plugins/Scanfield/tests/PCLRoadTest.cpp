// Centre lines on the stand-in host's roads: chain positions as road
// distances, section changes tagged so that re-applying replaces them,
// the base section, unique names, roads built from the chain, the host's
// road events, and the whole model through the project file into a new
// host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "roads/pclSectionRoadThing.h"
#include "TestHost.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "pclRoadTestScan.h"
#include "pclViewTest.h"

namespace {

// Puts one centre line on a straight 300 m chain, with the model created directly and no plug-in
// loaded. Host events therefore reach the model only where a test hooks them. The tests check both
// sides: what the centre line records, and what appears on the host road.
class PCLRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Roads");
    project = ZqMust(host->Project());
    // 300 m straight along x: profiles 5 m apart.
    scan.Profiles = 61;
    scan.Bend = 0;
    // 61 profiles have 60 gaps, and 60 * 5 = 300.
    scan.Spacing = 5;
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    road = model->AppendNewRoad(cloud);
    road->AddNewURPoint(cloud->GetPlane(1))->SetPointIndex(scan.Index(0, scan.Middle()));
    road->MakeCenterLine();
    // The distances expected in the tests are worked out from this length, so a wrong chain has to
    // stop the test here.
    ASSERT_NEAR(road->CenterLine()->GetLength(), 300, 1e-9);
  }
  // The model refers to the host's roads and sections, so it goes while the host is still alive.
  void TearDown() override { model.reset(); }

  // A straight road of 400 m, longer than the chain, so a distance measured from the wrong end or
  // with the wrong length shows in the numbers.
  IZqRoad* HostRoad() {
    IZqRoad* r = nullptr;
    project->AddNewRoad(r);
    r->AddPlanPoint(0, 0, false);
    r->AddPlanPoint(0, 400, false);
    EXPECT_TRUE(r->CommitPlan(false));
    return r;
  }
  pclSectionClass* SectionOn(int aSerial) { return model->AppendNewSection(cloud->GetPlane(aSerial)); }
  // The host road's section changes as "distance:tag" lines.
  static std::string Things(IZqRoad* aRoad) {
    // A section change that no centre line added has no tag and prints as "70:" with nothing after
    // the colon.
    std::string s;
    for (int i = 1; i <= aRoad->GetNumberOfThings(); ++i) {
      IZqRoadThing* t = aRoad->GetThing(i);
      s += FloatToStr(t->GetDistance()) + ":" + t->GetPluginData(pclPluginDataID, pclRoadThingIndexKey) + " ";
    }
    return s;
  }

  TZqTestHost host;
  TZqHostProject* project = nullptr;
  pclRoadTestScan scan;
  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
  PCLRoadClass* road = nullptr;
};

}  // namespace

TEST_F(PCLRoad, ChainPositionsBecomeRoadDistances) {
  // Forwards, the road distance is position plus offset: 5 + 100 = 105.
  road->SetOffset(100);
  EXPECT_EQ(road->GetRoadPosition(5), 105);
  road->SetReverse(true);
  // Reversed, that sum is taken back from the chain's length: 300 - (5 + 100) = 195.
  EXPECT_EQ(road->GetRoadPosition(5), 195);
  EXPECT_EQ(road->GetRoadName(), "<Undefined>");
  IZqRoad* host1 = HostRoad();
  road->SetRoadInstance(host1);
  EXPECT_EQ(road->GetRoadName(), "Road 1");
}

TEST_F(PCLRoad, SectionChangesAreTaggedAndReplacedOnEveryChange) {
  IZqRoad* hostRoad = HostRoad();
  road->SetRoadInstance(hostRoad);
  road->SetOffset(10);
  pclSectionClass* s1 = SectionOn(3);
  pclSectionClass* s2 = SectionOn(9);
  // Position 10 with offset 10 becomes distance 20, and position 40 becomes 50. The tag after the
  // colon is the thing's number on the centre line, starting at 1.
  road->AddNewThing(10, s1);
  // The first thing on a bound road sets the base section, later ones not.
  EXPECT_EQ(hostRoad->GetBaseSection(), s1->SectionInstance());
  // Cleared so that a second write to the base section would be seen.
  hostRoad->SetBaseSection(nullptr);
  road->AddNewThing(40, s2);
  EXPECT_EQ(hostRoad->GetBaseSection(), nullptr);
  EXPECT_EQ(Things(hostRoad), "20:1 50:2 ");
  // A thing the user added on the host road stays through every change.
  IZqRoadThing* own = nullptr;
  hostRoad->AddSectionThing(own, 70, s1->SectionInstance());
  // The list holds an unchanged value twice, a return to zero and a fraction; each call has to
  // replace the earlier changes, not add to them.
  const double offsets[] = {10, 25, 25, 0, 12.5};
  for (double offset : offsets) road->SetOffset(offset);
  // The last offset counts: 10 + 12.5 = 22.5 and 40 + 12.5 = 52.5. The user's change now comes
  // first, because the tagged ones were removed and added again behind it.
  EXPECT_EQ(Things(hostRoad), "70: 22.5:1 52.5:2 ");
  road->UpdateRoadThingSections();
  road->UpdateRoadThingSections();
  EXPECT_EQ(hostRoad->GetNumberOfThings(), 3);
  // Re-applying makes new host things, so the centre line's thing must point at the new one, here
  // third on the road.
  EXPECT_EQ(road->GetThing(2)->ThingInstance(), hostRoad->GetThing(3));
  // Reversed, the changes go to the road distances of their positions.
  road->SetReverse(true);
  road->UpdateRoadThingSections();
  // Taken from the chain's 300 m, not the road's 400: 300 - 22.5 = 277.5 and 300 - 52.5 = 247.5.
  EXPECT_EQ(Things(hostRoad), "70: 277.5:1 247.5:2 ");
}

TEST_F(PCLRoad, AThingTaggedWithoutItsOwnerIsAnOlderProjectsAndIsReplaced) {
  IZqRoad* hostRoad = HostRoad();
  road->SetRoadInstance(hostRoad);
  road->AddNewThing(10, SectionOn(3));
  ASSERT_EQ(hostRoad->GetNumberOfThings(), 1);
  // As a project written before the owner key reads back.
  hostRoad->GetThing(1)->SetPluginData(pclPluginDataID, pclRoadThingOwnerKey, "");
  road->UpdateRoadThingSections();
  EXPECT_EQ(Things(hostRoad), "10:1 ");
  // The replacement carries the centre line's GUID, so the next update finds it by its owner.
  EXPECT_EQ(hostRoad->GetThing(1)->GetPluginData(pclPluginDataID, pclRoadThingOwnerKey), road->GUID().ToString());
}

TEST_F(PCLRoad, AWithdrawnNewThingGivesTheRoadBackItsThingsAndBaseSection) {
  IZqRoad* hostRoad = HostRoad();
  road->SetRoadInstance(hostRoad);
  IZqSection* base = project->AddNewSection();
  // Set after binding and before the thing is added, because the first thing on the line
  // overwrites the base section.
  hostRoad->SetBaseSection(base);
  IZqRoadThing* users = nullptr;
  hostRoad->AddSectionThing(users, 70, base);
  pclSectionRoadThingClass* thing = road->AddNewThing(10, SectionOn(3));
  ASSERT_EQ(hostRoad->GetNumberOfThings(), 2);
  ASSERT_NE(hostRoad->GetBaseSection(), base);
  // The caller has to remember the former base section and hand it back, as AddNewThing has
  // already replaced it on the road.
  road->WithdrawNewThing(thing, base);
  EXPECT_EQ(road->GetNumberOfThings(), 0);
  ASSERT_EQ(hostRoad->GetNumberOfThings(), 1);
  // The user's own change is the same object as before, not a copy put back.
  EXPECT_EQ(hostRoad->GetThing(1), users);
  EXPECT_EQ(hostRoad->GetBaseSection(), base);
}

TEST_F(PCLRoad, RebindingMovesTheSectionChangesToTheNewRoad) {
  IZqRoad* first = HostRoad();
  IZqRoad* second = HostRoad();
  road->SetRoadInstance(first);
  road->AddNewThing(5, SectionOn(2));
  EXPECT_EQ(first->GetNumberOfThings(), 1);
  road->SetRoadInstance(second);
  // The old road must not keep changes that no centre line looks after any more.
  EXPECT_EQ(first->GetNumberOfThings(), 0);
  EXPECT_EQ(Things(second), "5:1 ");
  road->SetRoadInstance(nullptr);
  EXPECT_EQ(second->GetNumberOfThings(), 0);
  // Unbinding takes the host thing away, but the centre line keeps its own thing and can apply it
  // to a later road.
  EXPECT_EQ(road->GetThing(1)->ThingInstance(), nullptr);
}

TEST_F(PCLRoad, ThingsOfAnotherCentreLineAreNotTouched) {
  PCLRoadClass* other = model->AppendNewRoad(cloud);
  // A thing may be recorded without a section.
  pclSectionRoadThingClass* foreign = other->AddNewThing(3, nullptr);
  // Numbers start at 1, so 0 means that the thing is not on this line.
  EXPECT_EQ(road->IndexOfThing(foreign), 0);
  // Deleting through the wrong centre line is ignored; the thing stays with its owner.
  road->DeleteThing(foreign);
  EXPECT_EQ(other->GetNumberOfThings(), 1);
  // An unbound centre line records the thing without a host thing.
  pclSectionClass* section = SectionOn(4);
  pclSectionRoadThingClass* mine = road->AddNewThing(7, section);
  section->SetThing(mine);
  EXPECT_EQ(mine->ThingInstance(), nullptr);
  EXPECT_EQ(road->FindThing(section), mine);
  // The question is asked with the host's section, not the model's, so it goes through the section
  // of each thing.
  EXPECT_TRUE(road->isUsesSection(section->SectionInstance()));
  road->DeleteThing(mine);
  EXPECT_EQ(section->Thing(), nullptr);  // no section points at a freed thing
  EXPECT_EQ(road->GetNumberOfThings(), 0);
}

TEST_F(PCLRoad, UniqueNamesCountTheCentreLines) {
  EXPECT_EQ(road->Name(), "Center Line 1");
  PCLRoadClass* second = model->AppendNewRoad(cloud);
  second->SetName("Center Line 3");
  EXPECT_EQ(model->Roads().GetUniqueName(), "Center Line 3");
  EXPECT_EQ(model->AppendNewRoad(cloud)->Name(), "Center Line 3");
}

TEST_F(PCLRoad, BuildRoadLaysPlanAndProfilePointsAlongTheChain) {
  // No host road is bound here, so BuildRoad makes one and binds it.
  road->BuildRoad();
  IZqRoad* built = ZqMust(road->RoadInstance());
  // 61 items 5 m apart: both ends, and every second item between.
  ASSERT_EQ(built->GetNumberOfPlanPoints(), 31);
  for (int i = 2; i < built->GetNumberOfPlanPoints(); ++i) {
    IZqRoadPlanPoint* a = built->GetPlanPoint(i - 1);
    IZqRoadPlanPoint* b = built->GetPlanPoint(i);
    EXPECT_GE(std::hypot(b->GetX() - a->GetX(), b->GetY() - a->GetY()), 10 - 1e-9);
  }
  IZqRoadProfile* profile = built->GetProfile();
  ASSERT_EQ(profile->GetNumberOfPoints(), 31);
  for (int i = 2; i <= profile->GetNumberOfPoints(); ++i)
    EXPECT_GE(profile->GetPoint(i)->Values[0] - profile->GetPoint(i - 1)->Values[0], 10 - 1e-9);
  // Values[0] of a profile point is the distance along the road, so the last of the 31 points
  // stands at the chain's full length.
  EXPECT_NEAR(profile->GetPoint(31)->Values[0], 300, 1e-9);
  EXPECT_NEAR(built->GetLength(), 300, 1e-6);
  EXPECT_TRUE(project->GetModified());
  // The host road runs through the chain's points in the scene.
  const TPoint3D end = cloud->Trunsform(road->CenterLine()->GetPoint(61));
  // Compared at the far end, where errors in direction or length would have added up. The height y
  // comes from the profile, x and z from the plan.
  const TPoint3D there = built->GetPositionAtDistance(300, 0);
  EXPECT_NEAR(there.x, end.x, 1e-6);
  EXPECT_NEAR(there.z, end.z, 1e-6);
  EXPECT_NEAR(there.y, end.y, 1e-6);

  // Two items: two plan and two profile points.
  pclRoadTestScan pair = scan;
  // Only the copy of the scan is cut to two profiles. The shortest chain has nothing between its
  // ends, so both ends are all that is laid.
  pair.Profiles = 2;
  pclPointCloudProxyClass* two = model->AppendNewPointCloud();
  pair.FillCloud(*two);
  PCLRoadClass* shortLine = model->AppendNewRoad(two);
  shortLine->AddNewURPoint(two->GetPlane(1))->SetPointIndex(pair.Index(0, pair.Middle()));
  shortLine->MakeCenterLine();
  ASSERT_EQ(shortLine->CenterLine()->GetNumberOfLineItems(), 2);
  shortLine->BuildRoad();
  IZqRoad* small = ZqMust(shortLine->RoadInstance());
  // Each unbound centre line gets a road of its own.
  EXPECT_NE(small, built);
  EXPECT_EQ(small->GetNumberOfPlanPoints(), 2);
  EXPECT_EQ(small->GetProfile()->GetNumberOfPoints(), 2);
}

TEST_F(PCLRoad, RoadEventsUnbindAndRebind) {
  IZqRoad* a = HostRoad();
  IZqRoad* b = HostRoad();
  road->SetRoadInstance(b);
  road->AddNewThing(5, SectionOn(2));
  int owner = 0;
  // Without the plug-in the test passes the host's event on to the model itself. The address of
  // `owner` only identifies the hook, so that it can be removed again.
  HookEvent<ZqEvent::ProjectRoadNotify>(&host.Host(), &owner, [&](int kind, IZqRoad* r, IZqRoad* other, int index) {
    model->NotifyRoad(kind, r, other, index);
  });
  project->World().MergeRoads(1, 2);  // b into a
  EXPECT_EQ(road->RoadInstance(), a);
  // Position 5 with offset 0 gives distance 5 on the surviving road, under the same tag.
  EXPECT_EQ(Things(a), "5:1 ");
  // A kind that does not concern the centre lines is answered with false.
  EXPECT_FALSE(model->NotifyRoad(3, a, nullptr, 0));
  project->World().DeleteRoad(1);
  EXPECT_EQ(road->RoadInstance(), nullptr);
  // Removed before the local variable that identifies the hook goes out of scope.
  UnhookEvent(&host.Host(), ZqEvent::ProjectRoadNotify, &owner);
}

TEST_F(PCLRoad, DrawingTheChainInThePlanAndVerticalCurveViews) {
  IZqRoad* hostRoad = HostRoad();
  road->SetRoadInstance(hostRoad);
  TZqPaintBox box(nullptr);
  box.SetBounds(0, 0, 320, 40);
  // Independent axes let the two scales differ: 310 units across 320 pixels, but 20 units over 40
  // pixels. The rectangle below is given as top, left, bottom, right.
  box.SetIndependentAxes(true);
  box.SetWorldRect({10, -5, -10, 305});
  box.Clear();
  model->DrawVirtual2D(&box, hostRoad);
  int green = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 320; ++x) green += box.GetBitmap().ScanLine(y)[x].G == 255 && box.GetBitmap().ScanLine(y)[x].R == 0;
  // A loose lower bound, so line style and width may change without breaking the test.
  EXPECT_GT(green, 40);
  box.Clear();
  // The centre line is bound to the first road; a road just made has no centre line, so its view
  // must stay empty.
  model->DrawVirtual2D(&box, HostRoad());  // another road: nothing
  green = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 320; ++x) green += box.GetBitmap().ScanLine(y)[x].G == 255 && box.GetBitmap().ScanLine(y)[x].R == 0;
  EXPECT_EQ(green, 0);
}

TEST(PCLRoadFile, AModelWithRoadsAndSectionsComesBackInANewHost) {
  TZqTempFolder folder;
  const std::string file = folder.File("p.tvp");
  pclRoadTestScan scan;
  scan.Profiles = 30;
  // Kept by value outside the block, because every object of the first host is gone when the
  // second one is checked.
  TGUID roadGUID, thingGUID, sectionGUID;
  double length = 0;
  {
    TZqTestHost host;
    host->NewProject("first");
    auto model = Create<PointCloudModelClass>(nullptr);
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    PCLRoadClass* road = model->AppendNewRoad(cloud);
    // Plane 20 is given before plane 5, so the order found after reading shows that the points are
    // sorted by plane number.
    road->AddNewURPoint(cloud->GetPlane(20))->SetPointIndex(scan.Index(19, scan.Middle()));
    road->AddNewURPoint(cloud->GetPlane(5))->SetPointIndex(scan.Index(4, scan.Middle()));
    road->MakeCenterLine();
    length = road->CenterLine()->GetLength();
    road->BuildRoad();
    road->SetOffset(2);
    pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(12));
    section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somCenterLinePoint);
    pclSectionRoadThingClass* thing = road->AddNewThing(road->CenterLine()->GetLineItem(12)->PositionX(), section);
    // The link back from section to thing is set by hand here; after reading it has to be there
    // without such a call.
    section->SetThing(thing);
    roadGUID = road->RoadInstance()->GetGUID();
    thingGUID = ZqMust(thing->ThingInstance())->GetGUID();
    sectionGUID = ZqMust(section->SectionInstance())->GetGUID();
    EXPECT_FALSE(model->DeletePointCloud(cloud));  // a centre line uses it
    // The model travels as XML in the project's plug-in data, so it has to be put there before the
    // project is saved.
    host->GetProject()->SetPluginData(pclPluginDataID, pclModelDataKey, pclWriteModelToXML(*model, ""));
    host->SaveProject(file);
  }
  TZqTestHost host;
  host->OpenProject(file);
  Owned<PointCloudModelClass> model = pclReadModelFromXML(host->GetProject()->GetPluginData(pclPluginDataID, pclModelDataKey));
  ASSERT_EQ(model->GetNumberofRoads(), 1);
  ASSERT_EQ(model->GetNumberOfSections(), 1);
  PCLRoadClass* road = model->GetRoad(1);
  pclSectionClass* section = model->GetSection(1);
  pclPointCloudProxyClass* cloud = model->GetPointCloud(1);
  EXPECT_EQ(road->PointCloud(), cloud);
  ASSERT_NE(road->RoadInstance(), nullptr);
  // Host objects are new after opening, so identity is checked by GUID and not by pointer.
  EXPECT_EQ(road->RoadInstance()->GetGUID(), roadGUID);
  EXPECT_EQ(road->Offset(), 2);
  EXPECT_EQ(road->GetNumberOfURPoints(), 2);
  EXPECT_EQ(road->GetURPoint(1)->Plane()->SerialNo(), 5u);
  ASSERT_EQ(road->GetNumberOfThings(), 1);
  auto* thing = dynamic_cast<pclSectionRoadThingClass*>(road->GetThing(1));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->Section(), section);
  EXPECT_EQ(section->Thing(), thing);  // the section table names its centre line again
  ASSERT_NE(thing->ThingInstance(), nullptr);
  EXPECT_EQ(thing->ThingInstance()->GetGUID(), thingGUID);
  ASSERT_NE(section->SectionInstance(), nullptr);
  EXPECT_EQ(section->SectionInstance()->GetGUID(), sectionGUID);
  EXPECT_EQ(section->OffsetMode(), pclSectionOffsetModeType::_pcl_somCenterLinePoint);
  EXPECT_EQ(section->Plane(), cloud->GetPlane(12));
  PointsLineClass& line = *road->CenterLine();
  ASSERT_EQ(line.GetNumberOfLineItems(), 30);
  // Compared exactly, since the length is read from the file and not worked out again from points.
  EXPECT_EQ(line.GetLength(), length);  // as stored
  EXPECT_EQ(line.GetLineItem(5)->GetPlane(), cloud->GetPlane(5));
  // Plane 5 carried a reference point, and its chain item has to come back as the representative
  // kind, not as an ordinary one.
  EXPECT_NE(dynamic_cast<RepresentativeLineItemClass*>(line.GetLineItem(5)), nullptr);
  // Once the cloud has its points, the restored chain knows its positions.
  scan.FillCloud(*cloud);
  // The positions come from the cloud's points, so they can be checked only after the cloud is
  // filled.
  EXPECT_NEAR(line.GetLineItem(30)->PositionX(), length, 1e-9);
  AbstractLineItemClass* item = nullptr;
  ASSERT_TRUE(road->FindLineItemOn(length / 2, item));
  EXPECT_NEAR(item->PositionX(), length / 2, 0.3);
  // Re-applying replaces the restored section change instead of adding one.
  road->UpdateRoadThingSections();
  EXPECT_EQ(road->RoadInstance()->GetNumberOfThings(), 1);
  EXPECT_FALSE(model->DeletePointCloud(cloud));
}

// Both lines number their first thing 1, so on a shared road the index tag cannot tell their
// changes apart; the owner's GUID can. If an update went by the index alone, each line would
// remove the other's change.
TEST(PCLRoadFile, TwoCentreLinesOnOneHostRoadKeepEachOthersSectionChanges) {
  TZqTempFolder folder;
  const std::string file = folder.File("p.tvp");
  pclRoadTestScan scan;
  scan.Profiles = 30;
  // The host road holds both lines' section changes, each bound to its own.
  const auto expectBoth = [](PointCloudModelClass& aModel) {
    // The lambda returns nothing, which the fatal assertions of GoogleTest require; a failing one
    // leaves only the lambda, not the test.
    IZqRoad* hostRoad = ZqMust(aModel.GetRoad(1)->RoadInstance());
    ASSERT_EQ(hostRoad->GetNumberOfThings(), 2);
    for (int r = 1; r <= 2; ++r) {
      PCLRoadClass* line = aModel.GetRoad(r);
      EXPECT_EQ(line->RoadInstance(), hostRoad);
      ASSERT_EQ(line->GetNumberOfThings(), 1);
      IZqRoadThing* host = ZqMust(line->GetThing(1)->ThingInstance());
      // Either place is right, because every update moves a line's change to the end of the road's
      // list.
      EXPECT_TRUE(host == hostRoad->GetThing(1) || host == hostRoad->GetThing(2)) << r;
      EXPECT_EQ(host->GetPluginData(pclPluginDataID, pclRoadThingOwnerKey), line->GUID().ToString());
    }
  };
  {
    TZqTestHost host;
    host->NewProject("first");
    auto model = Create<PointCloudModelClass>(nullptr);
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    PCLRoadClass* first = model->AppendNewRoad(cloud);
    PCLRoadClass* second = model->AppendNewRoad(cloud);
    for (PCLRoadClass* line : {first, second}) {
      line->AddNewURPoint(cloud->GetPlane(5))->SetPointIndex(scan.Index(4, scan.Middle()));
      line->MakeCenterLine();
    }
    first->BuildRoad();
    // Both lines now share the host road built from the first.
    second->SetRoadInstance(first->RoadInstance());
    first->AddNewThing(first->CenterLine()->GetLineItem(8)->PositionX(), model->AppendNewSection(cloud->GetPlane(8)));
    second->AddNewThing(second->CenterLine()->GetLineItem(20)->PositionX(),
                        model->AppendNewSection(cloud->GetPlane(20)));
    // The updates alternate so that each line has to re-apply while the other's change is on the
    // road.
    first->UpdateRoadThingSections();
    second->UpdateRoadThingSections();
    first->UpdateRoadThingSections();
    expectBoth(*model);
    host->GetProject()->SetPluginData(pclPluginDataID, pclModelDataKey, pclWriteModelToXML(*model, ""));
    host->SaveProject(file);
  }
  TZqTestHost host;
  host->OpenProject(file);
  Owned<PointCloudModelClass> model = pclReadModelFromXML(host->GetProject()->GetPluginData(pclPluginDataID, pclModelDataKey));
  ASSERT_EQ(model->GetNumberofRoads(), 2);
  expectBoth(*model);
  model->GetRoad(1)->UpdateRoadThingSections();
  // Changing the offset re-applies the second line's change by itself; the first line then updates
  // once more around it.
  model->GetRoad(2)->SetOffset(3);
  model->GetRoad(1)->UpdateRoadThingSections();
  expectBoth(*model);
}

// Writes a small model to XML, swaps one reference at a time for the ID of an object of another
// class, and expects reading to fail with a message that names the property.
TEST(PCLRoadXml, ReferencesOfTheWrongClassAreRefusedByName) {
  TZqTestHost host;
  host->NewProject("p");
  pclRoadTestScan scan;
  scan.Profiles = 4;
  scan.PointsPerProfile = 5;
  auto model = Create<PointCloudModelClass>(nullptr);
  pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
  scan.FillCloud(*cloud);
  PCLRoadClass* road = model->AppendNewRoad(cloud);
  road->AddNewURPoint(cloud->GetPlane(2))->SetPointIndex(scan.Index(1, 2));
  road->MakeCenterLine();
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(2));
  road->AddNewThing(0, section);
  const std::string text = pclWriteModelToXML(*model, "");
  // The IDs of the cloud and of its first plane.
  const auto idOf = [&](const std::string& aElement) {
    // The 6 covers the characters around the name: the opening bracket before it and the five from
    // the blank to the quote after it. The search stops at the first such element, so the plane's
    // ID is that of the first plane.
    const size_t at = text.find("<" + aElement + " ID=\"") + aElement.size() + 6;
    return text.substr(at, text.find('"', at) - at);
  };
  const std::string cloudID = idOf("pclPointCloudProxyClass"), planeID = idOf("PointsPlaneClass");
  struct Case {
    const char* property;
    std::string wrongID;
  };
  // Each wrong ID belongs to an object in the same text, so the reference can be resolved and only
  // its class is wrong.
  const Case cases[] = {{"PointCloud", planeID}, {"Plane", cloudID}, {"URPoint", planeID}, {"Section", planeID}};
  for (const Case& c : cases) {
    const std::string key = std::string("Property=\"") + c.property + "\" ID=\"";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << c.property;
    std::string bad = text;
    const size_t id = at + key.size();
    // Only the characters between the quotes are replaced, in a fresh copy for each case, so one
    // case does not spoil the next.
    bad.replace(id, bad.find('"', id) - id, c.wrongID);
    const std::string error = ErrorOf([&] { pclReadModelFromXML(bad); });
    EXPECT_NE(error.find(c.property), std::string::npos) << error;
  }
  // The unchanged text still reads, which shows that the errors above came from the swapped IDs
  // alone.
  EXPECT_EQ(ErrorOf([&] { pclReadModelFromXML(text); }), "no error");
}

TEST_F(PCLRoad, ThePlanViewDrawsCentreLinesOfHiddenCloudsToo) {
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (int i = 1; i <= road->CenterLine()->GetNumberOfLineItems(); ++i) {
    const TPoint3D p = cloud->Trunsform(road->CenterLine()->GetPoint(i));
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    // The plan's upward axis is the scene's negative z, so the sign is turned before the limits
    // are taken.
    minY = std::min(minY, -p.z);
    maxY = std::max(maxY, -p.z);
  }
  TZqPaintBox box(nullptr);
  box.SetBounds(0, 0, 320, 80);
  box.SetIndependentAxes(true);
  // In the order top, left, bottom, right. The margin of 5 gives the window a height even when the
  // chain is straight along x.
  box.SetWorldRect({maxY + 5, minX - 5, minY - 5, maxX + 5});
  auto greens = [&] {
    int n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 320; ++x) {
        const auto& p = box.GetBitmap().ScanLine(y)[x];
        n += p.G == 255 && p.R == 0 && p.B == 0;
      }
    return n;
  };
  for (bool viewed : {true, false}) {
    cloud->SetViewing(viewed);
    // Cleared before each pass, or the green left from the visible cloud would let the hidden one
    // pass.
    box.Clear();
    model->DrawPlan2D(&box, project->GetCoordinateSystemOption());
    EXPECT_GT(greens(), 30) << viewed;
  }
}
