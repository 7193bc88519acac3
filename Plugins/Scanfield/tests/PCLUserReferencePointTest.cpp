// User reference points: the index range of their plane, the list kept in
// plane order with one point per plane, its hash lookups, and the search
// for the points around a plane.
#include <gtest/gtest.h>

#include <string>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "pclRoadTestScan.h"
#include "pclViewTest.h"

namespace {

// These tests build a scan of twelve profiles, load it into one cloud with one road, and drive
// that road's user reference points. Planes are numbered from 1 and the scan's profiles from 0, so
// a plane's serial is lowered by one to get a point index. Points normally enter through the road,
// which puts them in order. The last test adds them straight to the list instead, and relies on
// reading the model back from XML to sort them.
class PCLUserReferencePoint : public ::testing::Test {
 protected:
  void SetUp() override {
    scan.Profiles = 12;
    scan.Bend = 0;
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    ASSERT_EQ(cloud->GetNumberOfPlanes(), 12);
    road = model->AppendNewRoad(cloud);
  }
  PointsPlaneClass* Plane(int serial) { return cloud->GetPlane(serial); }
  PCLUserReferencePointClass* Add(int serial) {
    PCLUserReferencePointClass* p = road->AddNewURPoint(Plane(serial));
    // Plane 7 covers profile 6, hence serial - 1. An index from another profile would lie outside
    // the plane's range and be refused.
    p->SetPointIndex(scan.Index(serial - 1, scan.Middle()));
    return p;
  }
  std::string Serials() {
    std::string s;
    // Reference points are counted from 1 up to and including their number. The text ends with a
    // space, so expected strings do too.
    for (int i = 1; i <= road->GetNumberOfURPoints(); ++i)
      s += std::to_string(road->GetURPoint(i)->Plane()->SerialNo()) + " ";
    return s;
  }

  pclRoadTestScan scan;
  Owned<PointCloudModelClass> model;
  // Both raw pointers come from the model above and must not be used once it is released.
  pclPointCloudProxyClass* cloud = nullptr;
  PCLRoadClass* road = nullptr;
};

}  // namespace

TEST_F(PCLUserReferencePoint, ThePointIndexMustLieOnItsPlane) {
  PCLUserReferencePointClass* p = road->AddNewURPoint(Plane(3));
  // Both ends belong to the plane: plane 3 runs from point 0 of profile 2 to the last point of
  // that profile.
  const int first = Plane(3)->StartIndex(), last = Plane(3)->EndIndex();
  EXPECT_EQ(first, scan.Index(2, 0));
  EXPECT_EQ(last, scan.Index(2, scan.PointsPerProfile - 1));
  p->SetPointIndex(first);
  EXPECT_EQ(p->PointIndex(), first);
  p->SetPointIndex(last);
  EXPECT_EQ(p->PointIndex(), last);
  EXPECT_EQ(ErrorOf([&] { p->SetPointIndex(last + 1); }), "Out of range.");
  EXPECT_EQ(ErrorOf([&] { p->SetPointIndex(first - 1); }), "Out of range.");
  // A refused index leaves the earlier one in place.
  EXPECT_EQ(p->PointIndex(), last);
}

TEST_F(PCLUserReferencePoint, TheListKeepsPlaneOrderAndOnePointPerPlane) {
  Add(7);
  Add(2);
  PCLUserReferencePointClass* nine = Add(9);
  EXPECT_EQ(Serials(), "2 7 9 ");
  EXPECT_EQ(ErrorOf([&] { road->AddNewURPoint(Plane(7)); }), "Already added UserReferencePoint.");
  EXPECT_EQ(Serials(), "2 7 9 ");
  EXPECT_EQ(road->IndexOfURPoint(nine), 3);
  // The lookup goes by plane, and gives null for a plane that holds no point.
  EXPECT_EQ(road->FindURPoint(Plane(2)), road->GetURPoint(1));
  EXPECT_EQ(road->FindURPoint(Plane(3)), nullptr);

  // A point of another centre line is not found and not deleted.
  PCLRoadClass* other = model->AppendNewRoad(cloud);
  // It sits on plane 2, where this road has a point of its own, so a match by plane instead of by
  // object would show up here.
  PCLUserReferencePointClass* foreign = other->AddNewURPoint(Plane(2));
  EXPECT_EQ(road->IndexOfURPoint(foreign), -1);
  road->DeleteURPoint(foreign);
  EXPECT_EQ(road->GetNumberOfURPoints(), 3);
  // This removes plane 7 from the middle, so the point on plane 9 moves from place 3 to place 2.
  road->DeleteURPoint(road->GetURPoint(2));
  EXPECT_EQ(Serials(), "2 9 ");
  EXPECT_EQ(road->IndexOfURPoint(nine), 2);  // the hashes follow the change

  int seen = 0;
  auto points = road->URPoints().GetEnumerator();
  while (points->MoveNext()) seen += static_cast<int>(points->GetCurrent()->Plane()->SerialNo());
  // Planes 2 and 9 remain, and 2 + 9 = 11.
  EXPECT_EQ(seen, 11);
}

TEST_F(PCLUserReferencePoint, FindNearURPointsAroundAPlane) {
  PCLUserReferencePointClass *current = nullptr, *previous = nullptr, *next = nullptr;
  // An empty list gives false. Once there are points the result is true, even when a neighbour is
  // missing on one side.
  EXPECT_FALSE(road->FindNearURPoints(Plane(4), current, previous, next));
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(next, nullptr);

  PCLUserReferencePointClass* p3 = Add(3);
  PCLUserReferencePointClass* p6 = Add(6);
  PCLUserReferencePointClass* p9 = Add(9);
  struct Case {
    int plane;
    PCLUserReferencePointClass *current, *previous, *next;
  };
  const Case cases[] = {
      {1, nullptr, nullptr, p3},  // before the first
      {3, p3, nullptr, p6},       // on the first
      {5, nullptr, p3, p6},       // between
      {6, p6, p3, p9},            // on a middle one
      {9, p9, p6, nullptr},       // on the last
      {12, nullptr, p9, nullptr}  // after the last
  };
  // The three results are reused from case to case, so one left unset would show. Plane 5 must
  // bring current back from p3 to null.
  for (const Case& c : cases) {
    EXPECT_TRUE(road->FindNearURPoints(Plane(c.plane), current, previous, next)) << c.plane;
    EXPECT_EQ(current, c.current) << c.plane;
    EXPECT_EQ(previous, c.previous) << c.plane;
    EXPECT_EQ(next, c.next) << c.plane;
  }
}

TEST_F(PCLUserReferencePoint, RestoredPointsAreSortedByTheirPlanes) {
  for (int serial : {5, 2, 9}) {
    auto p = Create<PCLUserReferencePointClass>(road);
    // The plane goes in before the index, because the index is checked against the plane's range.
    p->SetPlane(Plane(serial));
    p->SetPointIndex(scan.Index(serial - 1, 0));
    road->URPoints().AddImmdiate(std::move(p));
  }
  EXPECT_EQ(Serials(), "5 2 9 ");
  const std::string text = pclWriteModelToXML(*model, "");
  // Reading puts the points in plane order, although they were written as 5, 2, 9.
  Owned<PointCloudModelClass> back = pclReadModelFromXML(text);
  PCLRoadClass* restored = back->GetRoad(1);
  ASSERT_EQ(restored->GetNumberOfURPoints(), 3);
  std::string serials;
  for (int i = 1; i <= 3; ++i) {
    serials += std::to_string(restored->GetURPoint(i)->Plane()->SerialNo()) + " ";
    EXPECT_EQ(restored->GetURPoint(i)->Parent(), restored);
    // The planes must belong to the restored model's cloud, not to the cloud the text was written
    // from.
    EXPECT_EQ(restored->GetURPoint(i)->Plane()->GetPointCloud(), back->GetPointCloud(1));
  }
  EXPECT_EQ(serials, "2 5 9 ");
  EXPECT_EQ(restored->GetURPoint(1)->PointIndex(), scan.Index(1, 0));
}
