// Centre-line tracing: chains traced from reference points on generated
// scans (against the road's known centre), the edge cases of the two-way
// blend, positions along the chain and lookups by position and plane, and
// picking at the 30-pixel limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "roads/pclRoadPick.h"
#include "pclRoadTestScan.h"
#include "pclViewTest.h"

namespace {

class PointsLine : public ::testing::Test {
 protected:
  void Make(const pclRoadTestScan& aScan) {
    scan = aScan;
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    ASSERT_EQ(cloud->GetNumberOfPlanes(), scan.Profiles);
    road = model->AppendNewRoad(cloud);
  }
  // A reference point at the centre of profile k (plane k + 1), or at
  // point j of it.
  PCLUserReferencePointClass* Mark(int k, int j = -1) {
    PCLUserReferencePointClass* p = road->AddNewURPoint(cloud->GetPlane(k + 1));
    p->SetPointIndex(scan.Index(k, j < 0 ? scan.Middle() : j));
    return p;
  }
  PointsLineClass& Line() { return *road->CenterLine(); }

  pclRoadTestScan scan;
  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
  PCLRoadClass* road = nullptr;
};

}  // namespace

TEST_F(PointsLine, ThreeReferencePointsTraceTheCentreOfABend) {
  pclRoadTestScan bend;
  bend.Profiles = 120;
  bend.Bend = 80;
  Make(bend);
  Mark(0);
  Mark(60);
  Mark(119);
  road->MakeCenterLine();
  ASSERT_EQ(Line().GetNumberOfLineItems(), 120);
  for (int k = 0; k < 120; ++k) {
    AbstractLineItemClass* item = Line().GetLineItem(k + 1);
    EXPECT_EQ(item->GetPlane()->SerialNo(), static_cast<uint32_t>(k + 1));
    EXPECT_LT(Distance(item->GetPoint(), scan.Centre(k)), 0.5) << "profile " << k;
  }
  // The reference points stand in the chain themselves.
  EXPECT_NE(dynamic_cast<RepresentativeLineItemClass*>(Line().GetLineItem(61)), nullptr);
  EXPECT_EQ(Line().LastURPointIndex(), 119);
  // Positions accumulate along the chain and end at its length.
  EXPECT_EQ(Line().GetLineItem(1)->PositionX(), 0);
  EXPECT_NEAR(Line().GetLineItem(120)->PositionX(), Line().GetLength(), 1e-9);
  EXPECT_NEAR(Line().GetLength(), 119 * 0.5, 0.5);
}

TEST_F(PointsLine, OneReferencePointRunsBothWaysToTheEnds) {
  pclRoadTestScan straight;
  straight.Profiles = 20;
  straight.Bend = 0;
  Make(straight);
  road->MakeCenterLine();
  EXPECT_EQ(Line().GetNumberOfLineItems(), 0);  // no reference points: nothing

  Mark(0, 20);
  road->MakeCenterLine();
  ASSERT_EQ(Line().GetNumberOfLineItems(), 20);  // from plane 1 forward to the last
  for (int k = 0; k < 20; ++k) EXPECT_EQ(Line().GetPointIndex(k + 1), scan.Index(k, 20));

  road->ClearURPoints();
  Mark(9);
  road->MakeCenterLine();
  EXPECT_EQ(Line().GetNumberOfLineItems(), 20);  // back to plane 1, then on to plane 20
}

TEST_F(PointsLine, AOnePlaneCloudAndAdjacentPlanes) {
  pclRoadTestScan one;
  one.Profiles = 1;
  Make(one);
  Mark(0);
  road->MakeCenterLine();
  EXPECT_EQ(Line().GetNumberOfLineItems(), 0);

  pclRoadTestScan some;
  some.Profiles = 8;
  Make(some);
  PCLUserReferencePointClass* a = Mark(3);
  PCLUserReferencePointClass* b = Mark(4, 28);
  road->MakeCenterLine();
  // Back from the first to plane 1, the two, then on from the second.
  ASSERT_EQ(Line().GetNumberOfLineItems(), 8);
  EXPECT_EQ(Line().Find(a), 4);
  EXPECT_EQ(Line().Find(b), 5);

  // Between the two alone: exactly those two.
  pclRoadTestScan two = some;
  two.Profiles = 2;
  Make(two);
  Mark(0);
  Mark(1);
  road->MakeCenterLine();
  EXPECT_EQ(Line().GetNumberOfLineItems(), 2);
}

// Profiles at x = 0, 1, 2 ... holding a left track (y 0), a right track
// (y 3) or both, and two far points that give each its plane x = k.
Owned<pclPointCloudProxyClass> TwoTracks(pclDBObjectClass* aParent, const std::string& aTracks) {
  auto cloud = Create<pclPointCloudProxyClass>(aParent);
  std::vector<PCLPointAndColorType> points;
  for (size_t k = 0; k < aTracks.size(); ++k) {
    const double x = static_cast<double>(k);
    if (aTracks[k] != 'R') points.push_back({{x, 0, 0}, {1, 1, 1}});
    if (aTracks[k] != 'L') points.push_back({{x, 3, 0}, {2, 2, 2}});
    points.push_back({{x, 10, 5}, {3, 3, 3}});
    points.push_back({{x, 10, 0}, {3, 3, 3}});
  }
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  cloud->SetFileFormat(format);
  cloud->infLoadPointAndColors(points);
  return cloud;
}

TEST(PointsLineTracks, EqualTracksEndingOnDifferentPlanesAddNothing) {
  struct Case {
    const char* tracks;  // per plane: L, R or B(oth)
    int items;           // in the chain from A (left, plane 1) to B (right, last plane)
  };
  // LLBRR: the forward track holds planes 1-3, the backward one 3-5: equal
  // counts, different end planes. LLBBR: the forward track is longer and
  // is copied without its last item; LLBRRR: the backward one is, without
  // its first (on plane 3).
  const Case cases[] = {{"LLBRR", 0}, {"LLBBR", 4}, {"LLBRRR", 4}};
  for (const Case& c : cases) {
    auto model = Create<PointCloudModelClass>(nullptr);
    Owned<pclPointCloudProxyClass> made = TwoTracks(model.get(), c.tracks);
    ASSERT_EQ(made->GetNumberOfPlanes(), static_cast<int>(std::string(c.tracks).size())) << c.tracks;
    PCLRoadClass* road = model->AppendNewRoad(made.get());
    PCLUserReferencePointClass* a = road->AddNewURPoint(made->GetPlane(1));
    a->SetPointIndex(0);
    PointsPlaneClass* lastPlane = made->GetPlane(made->GetNumberOfPlanes());
    PCLUserReferencePointClass* b = road->AddNewURPoint(lastPlane);
    b->SetPointIndex(lastPlane->StartIndex());
    road->MakeCenterLine();
    PointsLineClass& line = *road->CenterLine();
    EXPECT_EQ(line.GetNumberOfLineItems(), c.items) << c.tracks;
    if (c.items == 0) {
      EXPECT_EQ(line.Find(a), -1);
      EXPECT_EQ(line.Find(b), -1);
    } else {
      EXPECT_EQ(line.Find(a), 1) << c.tracks;
      EXPECT_EQ(line.Find(b), c.items) << c.tracks;
    }
    road->SetPointCloud(nullptr);
  }
}

TEST_F(PointsLine, FindLineItemOnByPositionAndPlane) {
  pclRoadTestScan straight;
  straight.Profiles = 5;
  straight.Bend = 0;
  straight.Spacing = 2;
  Make(straight);
  Mark(0);
  road->MakeCenterLine();
  ASSERT_EQ(Line().GetNumberOfLineItems(), 5);
  EXPECT_DOUBLE_EQ(Line().GetLength(), 8);
  AbstractLineItemClass* item = nullptr;
  struct Case {
    double x;
    int position;  // 0: false
  };
  const Case cases[] = {{0, 1}, {0.9, 1}, {1, 2}, {1.1, 2}, {5, 4}, {8, 5}, {-0.001, 0}, {8.001, 0}};
  for (const Case& c : cases) {
    const bool found = road->FindLineItemOn(c.x, item);
    EXPECT_EQ(found, c.position != 0) << c.x;
    if (c.position) {
      EXPECT_EQ(item, Line().GetLineItem(c.position)) << c.x;
    }
  }
  ASSERT_TRUE(road->FindLineItemOn(cloud->GetPlane(3), item));
  EXPECT_EQ(item, Line().GetLineItem(3));
  auto stray = Create<PointsPlaneClass>(cloud);
  stray->SetSerialNo(99);
  EXPECT_FALSE(road->FindLineItemOn(stray.get(), item));
  EXPECT_EQ(item, nullptr);

  EXPECT_EQ(ErrorOf([&] { Line().Add(cloud->GetPlane(2), scan.Index(1, scan.Middle())); }), "Already added item.");
}

TEST(PointsLinePick, APickAtThirtyPixelsSucceedsAndAtThirtyPointZeroOneFails) {
  // An orthographic view of 256 x 256 pixels, one unit per pixel.
  double model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double projection[16] = {2.0 / 256, 0, 0, 0, 0, 2.0 / 256, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  int32_t viewport[4] = {0, 0, 256, 256};
  // Window row 128 is y 128; a point at y 98 stands 30 rows below it.
  int index = -1;
  double distance = 1000000;
  EXPECT_EQ(pclPickNearest({{{128, 98, 0}, 7}}, model, projection, viewport, 128, 128, index, distance), 0);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(distance, 30);
  index = -1;
  distance = 1000000;
  EXPECT_EQ(pclPickNearest({{{128, 97.99, 0}, 7}}, model, projection, viewport, 128, 128, index, distance), -1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(distance, 1000000);
  // An equally near point does not replace the best so far.
  index = 3;
  distance = 30;
  EXPECT_EQ(pclPickNearest({{{128, 98, 0}, 7}}, model, projection, viewport, 128, 128, index, distance), -1);
  EXPECT_EQ(index, 3);
}
