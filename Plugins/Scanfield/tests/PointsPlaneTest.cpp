// Scan planes: cutting a mobile-mapping cloud into its profiles, the fitted
// frames, membership, nearest points, carrying a point from profile to
// profile, the XML form, and drawing and picking in the test host's view.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/PointCloudSettings.h"
#include "planes/PointsPlane.h"
#include "project/ReadPclDBObject.h"
#include "project/WritePclDBObject.h"
#include "ZqCore/ZqGeometry.h"
#include "model/pclPointCloudProxy.h"
#include "pclViewTest.h"

namespace {

constexpr double kDegree = DegToRad(1);

// A cloud of mobile-mapping points (a flat store), in file order.
Owned<pclPointCloudProxyClass> MakeCloud(const std::vector<PCLPointAndColorType>& aPoints) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  cloud->SetFileFormat(format);
  cloud->infLoadPointAndColors(aPoints);
  return cloud;
}

Owned<pclPointCloudProxyClass> MakeCloud(const std::vector<TPoint3D>& aPoints) {
  std::vector<PCLPointAndColorType> points;
  for (const TPoint3D& p : aPoints) points.push_back({p, {255, 0, 255}});
  return MakeCloud(points);
}

// A plane of aCloud over the cloud indexes aFirst .. aLast.
Owned<PointsPlaneClass> PlaneOver(pclPointCloudProxyClass& aCloud, int aFirst, int aLast) {
  auto plane = Create<PointsPlaneClass>(&aCloud);
  for (int i = aFirst; i <= aLast; ++i) plane->AppendPointIndex(i);
  return plane;
}

void ExpectPointNear(const TPoint3D& aActual, const TPoint3D& aExpected, double aTolerance,
                     const std::string& aWhat = "") {
  EXPECT_NEAR(aActual.x, aExpected.x, aTolerance) << aWhat;
  EXPECT_NEAR(aActual.y, aExpected.y, aTolerance) << aWhat;
  EXPECT_NEAR(aActual.z, aExpected.z, aTolerance) << aWhat;
}

// Profiles of a scanner head turning while the vehicle drives along
// Direction: each profile an arc of the ground below the head, in the plane
// through the head's position normal to the driving direction; the head
// moves on by Spacing between profiles. The cloud's z is the height.
struct SyntheticScan {
  TPoint3D Start{12, -4, 3};
  TPoint3D Direction;  // unit
  int Profiles = 5;
  int PointsPerProfile = 61;
  double Spacing = 0.1;
  double Radius = 5;

  TPoint3D Across() const { return Normalise(CrossProduct({0, 0, 1}, Direction)); }
  TPoint3D Up() const { return CrossProduct(Direction, Across()); }
  TPoint3D Point(int aProfile, int j) const {
    const double a = (200 + 140.0 * j / (PointsPerProfile - 1)) * kDegree;
    const TPoint3D head = Start + Direction * (Spacing * aProfile);
    return head + Across() * (Radius * std::cos(a)) + Up() * (Radius * std::sin(a));
  }
  int Index(int aProfile, int j) const { return aProfile * PointsPerProfile + j; }
  std::vector<TPoint3D> Points() const {
    std::vector<TPoint3D> points;
    for (int k = 0; k < Profiles; ++k)
      for (int j = 0; j < PointsPerProfile; ++j) points.push_back(Point(k, j));
    return points;
  }
  // The normal the fit must give: the driving direction, turned to +y.
  TPoint3D ExpectedNormal() const { return Direction.y < 0 ? -Direction : Direction; }
};

SyntheticScan ScanAlong(const TPoint3D& aDirection) {
  SyntheticScan scan;
  scan.Direction = Normalise(aDirection);
  return scan;
}

}  // namespace

// ---------------------------------------------------------------- cutting

TEST(PointsPlane, AScanOfKProfilesCutsIntoKPlanesNormalToTheDrive) {
  const TPoint3D directions[] = {{1, 0.2, 0.05}, {0.3, 1, 0}, {-1, -0.5, -0.1}, {-0.2, 0.7, 0.3}};
  for (const TPoint3D& d : directions) {
    const SyntheticScan scan = ScanAlong(d);
    auto cloud = MakeCloud(scan.Points());
    ASSERT_EQ(cloud->GetNumberOfPlanes(), scan.Profiles);
    for (int k = 0; k < scan.Profiles; ++k) {
      PointsPlaneClass* plane = cloud->GetPlane(k + 1);
      const std::string what = "direction " + std::to_string(d.x) + " profile " + std::to_string(k);
      EXPECT_EQ(plane->SerialNo(), static_cast<uint32_t>(k + 1)) << what;
      EXPECT_EQ(plane->StartIndex(), scan.Index(k, 0)) << what;
      EXPECT_EQ(plane->EndIndex(), scan.Index(k, scan.PointsPerProfile - 1)) << what;
      EXPECT_EQ(plane->NumberOfPointIndicies(), scan.PointsPerProfile) << what;
      ASSERT_TRUE(plane->HasPlane()) << what;
      const TPoint3D normal = scan.ExpectedNormal();
      ExpectPointNear(plane->GetNormal(), normal, 1e-5, what);
      EXPECT_GE(plane->GetNormal().y, 0) << what;
      // The frame starts at the profile's first point; its y axis is the
      // in-plane direction nearest to +y.
      ExpectPointNear(plane->GetOrigin(), scan.Point(k, 0), 1e-5, what);
      const TPoint3D y = Normalise(TPoint3D{0, 1, 0} - normal * normal.y);
      ExpectPointNear(plane->GetUnitYVector(), y, 1e-5, what);
      ExpectPointNear(plane->GetUnitXVector(), CrossProduct(y, normal), 1e-5, what);
      // Every point of the profile lies in its plane, far ones too.
      EXPECT_NEAR(plane->UnTransform(scan.Point(k, scan.PointsPerProfile - 1)).z, 0, 1e-5) << what;
    }
  }
}

TEST(PointsPlane, AProfileIsFittedAsSoonAsItsPointsSpanAPlane) {
  // The first three points of a profile are nearly collinear; the frame
  // comes when first, middle and last points turn by 30 degrees or more.
  const SyntheticScan scan = ScanAlong({1, 0.2, 0});
  auto cloud = MakeCloud(scan.Points());
  auto plane = Create<PointsPlaneClass>(cloud.get());
  int fittedAt = 0;
  for (int j = 0; j < scan.PointsPerProfile && !fittedAt; ++j) {
    plane->AppendPointIndex(j);
    if (plane->HasPlane()) fittedAt = j + 1;
  }
  // 140 degrees over 60 steps: the chords of n points turn by
  // 140 (n - 1) / 120 degrees, at least 30 from n = 27 on.
  EXPECT_EQ(fittedAt, 27);
  // Once fitted the frame stays, whatever is appended.
  const TPoint3D origin = plane->GetOrigin();
  for (int j = fittedAt; j < scan.PointsPerProfile + 10; ++j) plane->AppendPointIndex(j);
  EXPECT_EQ(plane->GetOrigin(), origin);
}

// ---------------------------------------------------------------- frames

TEST(PointsPlane, FramesFromFirstMiddleAndLastPoints) {
  const double r = 1 / std::sqrt(2.0);
  struct Case {
    const char* name;
    std::vector<TPoint3D> points;
    bool fitted;
    TPoint3D normal;
  } cases[] = {
      {"one point", {{0, 0, 0}}, false, {}},
      {"two points", {{0, 0, 0}, {1, 0, 0}}, false, {}},
      // d1, d2 differ by 17 degrees.
      {"three nearly collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0.3, 0}}, false, {}},
      // the fourth point makes points 1, 2 and 4 span a plane.
      {"fourth point", {{0, 0, 0}, {1, 0, 0}, {2, 0.3, 0}, {2, 3, 0}}, true, {0, 0, 1}},
      {"normal with y up", {{0, 0, 0}, {1, 0, 0}, {0, 1, -1}}, true, {0, r, r}},
      {"normal with y down is flipped", {{0, 0, 0}, {0, 1, -1}, {1, 0, 0}}, true, {0, r, r}},
      {"normal with y zero stays", {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, true, {0, 0, -1}},
      {"horizontal plane", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, false, {}},
      {"horizontal the other way", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, false, {}},
  };
  for (const Case& c : cases) {
    auto cloud = MakeCloud(c.points);
    auto plane = PlaneOver(*cloud, 0, static_cast<int>(c.points.size()) - 1);
    EXPECT_EQ(plane->HasPlane(), c.fitted) << c.name;
    EXPECT_EQ(plane->HasCoordinateSystem(), c.fitted) << c.name;
    if (c.fitted) {
      ExpectPointNear(plane->GetNormal(), c.normal, 1e-7, c.name);
      ExpectPointNear(plane->GetOrigin(), c.points[0], 0, c.name);
      ExpectPointNear(plane->Transform({0, 0, 0}), c.points[0], 1e-12, c.name);
      const TPoint3D q{0.25, -1.5, 2};
      ExpectPointNear(plane->UnTransform(plane->Transform(q)), q, 1e-9, c.name);
    } else {
      EXPECT_EQ(plane->GetNormal(), ZERO_VECTOR) << c.name;
      EXPECT_EQ(plane->GetOrigin(), ZERO_VECTOR) << c.name;
      EXPECT_EQ(plane->GetUnitXVector(), ZERO_VECTOR) << c.name;
      EXPECT_EQ(plane->GetUnitYVector(), ZERO_VECTOR) << c.name;
      EXPECT_EQ(ErrorOf([&] { plane->Transform({1, 2, 3}); }), "Doesn't have CoordinateSystem") << c.name;
      EXPECT_EQ(ErrorOf([&] { plane->UnTransform({1, 2, 3}); }), "Doesn't have CoordinateSystem") << c.name;
    }
  }
}

TEST(PointsPlane, AnEmptyPlaneHoldsNothingAndTakesAnything) {
  auto cloud = MakeCloud(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}});
  auto plane = Create<PointsPlaneClass>(cloud.get());
  EXPECT_EQ(plane->StartIndex(), -1);
  EXPECT_EQ(plane->EndIndex(), -1);
  EXPECT_EQ(plane->GetNumberOfPointIndicies(), 0);
  EXPECT_TRUE(plane->InPlane({1000, -50, 3}));
  EXPECT_FALSE(plane->HasPlane());
  EXPECT_EQ(plane->SearchNearestPointIndex({0, 0, 0}), -1);
  EXPECT_FALSE(plane->isContainPointIndex(0));
  EXPECT_FALSE(plane->isContainPointIndex(-1));
  EXPECT_EQ(ErrorOf([&] { plane->GetPointIndex(1); }), "List Index error");
}

TEST(PointsPlane, IndexesFormOneClosedRun) {
  std::vector<TPoint3D> points;
  for (int i = 0; i < 10; ++i) points.push_back({i * 0.1, 0, 0});
  auto cloud = MakeCloud(points);
  auto plane = Create<PointsPlaneClass>(cloud.get());
  for (int i = 3; i <= 7; ++i) EXPECT_EQ(plane->AppendPointIndex(i), i - 2);
  EXPECT_EQ(plane->StartIndex(), 3);
  EXPECT_EQ(plane->EndIndex(), 7);
  const std::pair<int, bool> contains[] = {{2, false}, {3, true}, {5, true}, {7, true}, {8, false}};
  for (auto [index, inside] : contains) EXPECT_EQ(plane->isContainPointIndex(index), inside) << index;
  EXPECT_EQ(plane->GetPointIndex(1), 3);
  EXPECT_EQ(plane->GetPointIndex(5), 7);
  ExpectPointNear(plane->GetPoint(2), points[4], 1e-7);
  for (int bad : {0, -1, 6}) EXPECT_EQ(ErrorOf([&] { plane->GetPointIndex(bad); }), "List Index error") << bad;
  EXPECT_EQ(ErrorOf([&] { plane->GetPoint(6); }), "List Index error");
}

TEST(PointsPlane, InPlaneNearTheLastPointOrCloseToTheFrame) {
  // A frame in the plane x = 0 (normal +x), last point (0, 0, 2).
  auto cloud = MakeCloud(std::vector<TPoint3D>{{0, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  auto plane = PlaneOver(*cloud, 0, 2);
  ASSERT_TRUE(plane->HasPlane());
  ExpectPointNear(plane->GetNormal(), {1, 0, 0}, 1e-12);
  struct Case {
    TPoint3D point;
    bool inside;
  } cases[] = {
      {{0.9, 0, 2}, true},      // within the plate width of the last point
      {{0.5, 0.5, 2.5}, true},  // still nearer than 1
      {{0.019, 5, 5}, true},    // far, but within 0.02 of the plane
      {{-0.019, -7, 1}, true},
      {{0.021, 5, 5}, false},
      {{-0.5, 3, -3}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(plane->InPlane(c.point), c.inside) << c.point.x << " " << c.point.y;

  // Without a frame only the plate width answers.
  auto flat = MakeCloud(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  auto horizontal = PlaneOver(*flat, 0, 2);
  EXPECT_TRUE(horizontal->InPlane({0.5, 0.5, 1}));
  EXPECT_EQ(ErrorOf([&] { horizontal->InPlane({5, 0, 1}); }), "Not ready a coordinate system");
}

// ---------------------------------------------------------------- searches

TEST(PointsPlane, NearestPointWithinHalfAMetreFirstOneWinsATie) {
  auto cloud = MakeCloud(std::vector<TPoint3D>{{9, 9, 9}, {0, 0, 0}, {0.5, 0, 0}, {3, 0, 0}, {3, 0, 0}});
  auto plane = PlaneOver(*cloud, 1, 4);
  struct Case {
    TPoint3D query;
    int index;
  } cases[] = {
      {{0.25, 0, 0}, 1},     // equally near to 1 and 2: the lower index
      {{0.3, 0, 0}, 2},
      {{-0.4999, 0, 0}, 1},
      {{-0.5, 0, 0}, -1},    // exactly 0.5 does not qualify
      {{1.0, 0, 0}, -1},     // 0.5 from point 2
      {{3, 0.1, 0}, 3},      // two points at the same place: the first
      {{9, 9, 9}, -1},       // a cloud point that is not the plane's
  };
  for (const Case& c : cases) EXPECT_EQ(plane->SearchNearestPointIndex(c.query), c.index) << c.query.x;
}

TEST(PointsPlane, APointIsCarriedToTheSameSpotOfTheNeighbouringProfile) {
  const SyntheticScan scan = ScanAlong({1, 0.3, 0.02});
  auto cloud = MakeCloud(scan.Points());
  ASSERT_EQ(cloud->GetNumberOfPlanes(), scan.Profiles);
  for (int k = 1; k < scan.Profiles; ++k) {
    PointsPlaneClass* previous = cloud->GetPlane(k);
    PointsPlaneClass* plane = cloud->GetPlane(k + 1);
    for (int j : {0, 17, 30, 60}) {
      // Forward, along the previous plane's normal.
      TPoint3D carried{-1, -1, -1};
      EXPECT_EQ(plane->CalculateReferencePointIndex(previous, scan.Point(k - 1, j), carried), scan.Index(k, j));
      ExpectPointNear(carried, scan.Point(k - 1, j) + scan.ExpectedNormal() * scan.Spacing *
                                  (DotProduct(scan.Direction, scan.ExpectedNormal())), 1e-5);
      EXPECT_NEAR(plane->UnTransform(carried).z, 0, 1e-9);
      // And back.
      EXPECT_EQ(previous->CalculateReferencePointIndex(plane, scan.Point(k, j), carried), scan.Index(k - 1, j));
    }
    // A point that lands away from every profile point finds nothing but
    // still says where it landed.
    TPoint3D carried{};
    const TPoint3D off = scan.Point(k - 1, 30) + scan.Across() * 3;
    EXPECT_EQ(plane->CalculateReferencePointIndex(previous, off, carried), -1);
    EXPECT_NEAR(plane->UnTransform(carried).z, 0, 1e-9);
  }
  TPoint3D untouched{7, 7, 7};
  EXPECT_EQ(cloud->GetPlane(2)->CalculateReferencePointIndex(nullptr, scan.Point(0, 0), untouched), -1);
  EXPECT_EQ(untouched, (TPoint3D{7, 7, 7}));
}

TEST(PointsPlane, ParallelPlanesDoNotMeetTheCarryingLine) {
  // Two planes whose normals are perpendicular: the line along the first
  // plane's normal runs inside the second one and never meets it.
  auto cloud = MakeCloud(std::vector<TPoint3D>{{0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {5, 0, 0}, {5, 2, 0}, {7, -1, 0}});
  auto a = PlaneOver(*cloud, 0, 2);  // normal +x
  auto b = PlaneOver(*cloud, 3, 5);  // normal along z
  ASSERT_TRUE(a->HasPlane());
  ASSERT_TRUE(b->HasPlane());
  ExpectPointNear(b->GetNormal(), {0, 0, -1}, 1e-12);
  TPoint3D carried{7, 7, 7};
  EXPECT_EQ(b->CalculateReferencePointIndex(a.get(), {5, 1, 1}, carried), -1);
  EXPECT_EQ(carried, (TPoint3D{7, 7, 7}));
}

// ---------------------------------------------------------------- XML

TEST(PointsPlane, AttributesRoundTripAndARestoredFrameIsKept) {
  const SyntheticScan scan = ScanAlong({1, 0.2, 0.05});
  auto cloud = MakeCloud(scan.Points());
  PointsPlaneClass* plane = cloud->GetPlane(3);
  ASSERT_TRUE(plane->HasPlane());

  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(WritePclDBObjectToXMLStream(plane, out, nullptr, &error)) << error;
  const std::string doc = out.str();
  EXPECT_NE(doc.find("SerialNo=\"3\" StartIndex=\"" + std::to_string(scan.Index(2, 0)) + "\" EndIndex=\"" +
                     std::to_string(scan.Index(2, 60)) + "\" csParameter=\""),
            std::string::npos)
      << doc;

  Owned<pclDBObjectClass> back = ReadPclDBObjectFromXMLString(doc);
  auto* restored = dynamic_cast<PointsPlaneClass*>(back.get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GUID(), plane->GUID());
  EXPECT_EQ(restored->SerialNo(), 3u);
  EXPECT_EQ(restored->StartIndex(), plane->StartIndex());
  EXPECT_EQ(restored->EndIndex(), plane->EndIndex());
  EXPECT_TRUE(restored->CoordinateSystemValid());
  ExpectPointNear(restored->GetOrigin(), plane->GetOrigin(), 1e-12);
  ExpectPointNear(restored->GetNormal(), plane->GetNormal(), 1e-12);
  ExpectPointNear(restored->GetUnitXVector(), plane->GetUnitXVector(), 1e-12);
  ExpectPointNear(restored->GetUnitYVector(), plane->GetUnitYVector(), 1e-12);

  // A stored frame is not fitted again, even where the points disagree.
  auto other = PlaneOver(*cloud, scan.Index(0, 0), scan.Index(0, 60));
  other->RestoreAttribute("csParameter", "1 2 3 0 0 1 1 0 0");
  EXPECT_TRUE(other->HasPlane());
  ExpectPointNear(other->GetOrigin(), {1, 2, 3}, 0);
  ExpectPointNear(other->GetNormal(), {0, 1, 0}, 1e-12);

  // An unfitted plane writes its frame as it is: the identity.
  auto empty = Create<PointsPlaneClass>(cloud.get());
  std::ostringstream emptyOut;
  ASSERT_TRUE(WritePclDBObjectToXMLStream(empty.get(), emptyOut));
  EXPECT_NE(emptyOut.str().find("SerialNo=\"0\" StartIndex=\"-1\" EndIndex=\"-1\" csParameter=\"0 0 0 1 0 0 0 1 0\""),
            std::string::npos)
      << emptyOut.str();
}

TEST(PointsPlane, ACloudKeepsItsPlanesInTheProjectWithoutReadingPointsAgain) {
  const SyntheticScan scan = ScanAlong({0.3, 1, 0});
  auto cloud = MakeCloud(scan.Points());
  ASSERT_EQ(cloud->GetNumberOfPlanes(), scan.Profiles);

  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(WritePclDBObjectToXMLStream(cloud.get(), out, nullptr, &error)) << error;
  Owned<pclDBObjectClass> back = ReadPclDBObjectFromXMLString(out.str());
  auto* restored = dynamic_cast<pclPointCloudProxyClass*>(back.get());
  ASSERT_NE(restored, nullptr);
  ASSERT_FALSE(restored->GetHasInstance());  // no points, and none needed
  ASSERT_EQ(restored->GetNumberOfPlanes(), scan.Profiles);
  for (int k = 1; k <= scan.Profiles; ++k) {
    PointsPlaneClass* a = cloud->GetPlane(k);
    PointsPlaneClass* b = restored->GetPlane(k);
    EXPECT_EQ(b->Parent(), restored);
    EXPECT_EQ(b->SerialNo(), a->SerialNo());
    EXPECT_EQ(b->StartIndex(), a->StartIndex());
    EXPECT_EQ(b->EndIndex(), a->EndIndex());
    ExpectPointNear(b->GetNormal(), a->GetNormal(), 1e-12);
    ExpectPointNear(b->GetOrigin(), a->GetOrigin(), 1e-12);
  }
}

TEST(PointsPlane, BadAttributeTextIsAnError) {
  auto plane = Create<PointsPlaneClass>(nullptr);
  EXPECT_NE(ErrorOf([&] { plane->RestoreAttribute("csParameter", "1 2 3"); }), "no error");
  EXPECT_NE(ErrorOf([&] { plane->RestoreAttribute("csParameter", "0 0 0 1 0 0 2 0 0"); }), "no error");
  EXPECT_NE(ErrorOf([&] { plane->RestoreAttribute("StartIndex", "x"); }), "no error");
  EXPECT_NE(ErrorOf([&] { plane->RestoreAttribute("SerialNo", "-1"); }), "no error");
  EXPECT_FALSE(plane->CoordinateSystemValid());
}

// ---------------------------------------------------------------- view

namespace {

bool IsYellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }
bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

class PlaneView : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    setting = Create<PointCloudViewSettingClass>();
    setting->SetPointSize(1);
    setting->SetLighting(false);
    scan = ScanAlong({1, 0.2, 0});
    scan.Profiles = 3;
    scan.PointsPerProfile = 15;
    std::vector<PCLPointAndColorType> points;
    for (const TPoint3D& p : scan.Points()) points.push_back({p, {255, 0, 0}});
    cloud = MakeCloud(points);
    cloud->SetOrigin({40, 1, -30});  // the scene is not the cloud's frame
    plane = cloud->GetPlane(2);
  }

  // Window position (top-left origin) of a cloud point in the scene.
  bool Project(const TPoint3D& aCloudPoint, double& wx, double& wy) {
    const TPoint3D s = cloud->Trunsform(aCloudPoint);
    double depth = 0;
    return view->ProjectToWindow(s.x, s.y, s.z, wx, wy, depth);
  }

  Owned<PointCloudViewSettingClass> setting;
  SyntheticScan scan;
  Owned<pclPointCloudProxyClass> cloud;
  PointsPlaneClass* plane = nullptr;
};

}  // namespace

TEST_F(PlaneView, LookAtPutsTheCameraInFrontOfThePlane) {
  plane->LookAt(view);
  TPoint3D lower{1e9, 1e9, 1e9}, upper{-1e9, -1e9, -1e9};
  for (int j = 0; j < scan.PointsPerProfile; ++j) {
    const TPoint3D p = ToPoint3D(ToPoint3S(scan.Point(1, j)));
    lower = {std::min(lower.x, p.x), std::min(lower.y, p.y), std::min(lower.z, p.z)};
    upper = {std::max(upper.x, p.x), std::max(upper.y, p.y), std::max(upper.z, p.z)};
  }
  const TPoint3D centre = (lower + upper) * 0.5;
  const TPoint3D eye = cloud->Trunsform(centre + plane->GetNormal() * (2 * Distance(lower, upper)));
  const TPoint3D target = cloud->Trunsform(centre);
  GLCameraClass* camera = view->GetCamera();
  ExpectPointNear({camera->EyePoint().X(), camera->EyePoint().Y(), camera->EyePoint().Z()}, eye, 1e-4);
  ExpectPointNear({camera->ViewPoint().X(), camera->ViewPoint().Y(), camera->ViewPoint().Z()}, target, 1e-4);

  // A plane without a frame leaves the camera alone.
  auto loose = PlaneOver(*cloud, 0, 1);
  camera->GetEyePoint()->Set(1, 2, 3);
  loose->LookAt(view);
  EXPECT_EQ(camera->EyePoint().X(), 1);
}

TEST_F(PlaneView, DrawShowsTheProfileAsAYellowLineWithItsPointsInTheirColour) {
  plane->LookAt(view);
  const TZqGLPixels pixels = Paint([&](TZqOpenGL* v) { plane->Draw(v, *setting); });
  int red = 0;
  for (int j = 0; j < scan.PointsPerProfile; ++j) {
    double wx = 0, wy = 0;
    ASSERT_TRUE(Project(scan.Point(1, j), wx, wy));
    red += IsRed(pixels.At(static_cast<int>(wx), static_cast<int>(wy))) ? 1 : 0;
    if (j == 0) continue;
    // Half-way between two points (more than six pixels apart) the line.
    double px = 0, py = 0;
    ASSERT_TRUE(Project(scan.Point(1, j - 1), px, py));
    ASSERT_GT(std::hypot(wx - px, wy - py), 12);
    bool yellow = false;
    const int mx = static_cast<int>((wx + px) / 2), my = static_cast<int>((wy + py) / 2);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) yellow = yellow || IsYellow(pixels.At(mx + dx, my + dy));
    EXPECT_TRUE(yellow) << j;
  }
  EXPECT_EQ(red, scan.PointsPerProfile);
}

TEST_F(PlaneView, PickFindsThePointUnderTheMouseWithinThirtyPixels) {
  plane->LookAt(view);
  Paint([&](TZqOpenGL* v) { cloud->Draw(v, *setting); });  // records the pick matrices

  double wx = 0, wy = 0;
  ASSERT_TRUE(Project(scan.Point(1, 5), wx, wy));
  TObject* object = nullptr;
  int index = -1;
  double distance = 1000000;
  ASSERT_TRUE(plane->PickPoint(static_cast<int>(wx), static_cast<int>(wy), object, index, distance));
  EXPECT_EQ(object, plane);
  EXPECT_EQ(index, scan.Index(1, 5));
  EXPECT_LT(distance, 1.5);

  // An equally near point of a later object does not replace the pick.
  TObject* before = object;
  EXPECT_FALSE(plane->PickPoint(static_cast<int>(wx), static_cast<int>(wy), object, index, distance));
  EXPECT_EQ(object, before);

  // Beyond 30 pixels from every point nothing is picked and nothing changes.
  double ex = 0, ey = 0;
  ASSERT_TRUE(Project(scan.Point(1, 0), ex, ey));
  const TPoint3D away = Normalise(TPoint3D{ex - wx, ey - wy, 0});
  const int fx = static_cast<int>(ex + away.x * 45), fy = static_cast<int>(ey + away.y * 45);
  object = nullptr;
  index = -1;
  distance = 1000000;
  EXPECT_FALSE(plane->PickPoint(fx, fy, object, index, distance));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(distance, 1000000);

  // 25 pixels off the first point: picked, at that distance.
  const int nx = static_cast<int>(std::round(ex + away.x * 25)), ny = static_cast<int>(std::round(ey + away.y * 25));
  ASSERT_TRUE(plane->PickPoint(nx, ny, object, index, distance));
  EXPECT_EQ(index, scan.Index(1, 0));
  EXPECT_NEAR(distance, std::hypot(ex - nx, ey - ny), 0.75);
}

// Documents that open must save, and what they save must open to the same
// text again: nothing drifts over a save and reopen.
TEST(ProjectDocuments, SaveAndReopenToTheSameText) {
  const char* const documents[] = {
      // A frame given with axes that are neither unit nor perpendicular.
      "<PointCloudModelClass><pclPointCloudProxyClass>"
      "<PointsPlaneClass csParameter=\"5 4 0 1 70 -1 0 1 0\"/>"
      "</pclPointCloudProxyClass></PointCloudModelClass>",
      // Nearly parallel axes.
      "<PointCloudModelClass><pclPointCloudProxyClass>"
      "<PointsPlaneClass csParameter=\"0 0 0 1 1e-9 0 1 0 0\"/>"
      "</pclPointCloudProxyClass></PointCloudModelClass>",
      // A road's reference points, in the file's order, with no IDs of their own:
      // sorted by plane on the first read as on every later one.
      "<PointCloudModelClass><pclPointCloudProxyClass><PointsPlaneClass ID=\"3\" SerialNo=\"1\"/>"
      "</pclPointCloudProxyClass><PCLRoadClass>"
      "<PCLUserReferencePointClass><Reference Property=\"Plane\" ID=\"3\"/></PCLUserReferencePointClass>"
      "<PCLUserReferencePointClass/></PCLRoadClass></PointCloudModelClass>",
      // A centre line whose cloud is not at hand keeps the length it was read with.
      "<PointCloudModelClass><PCLRoadClass><PointsLineClass Length=\"12.5\">"
      "<RepresentativeLineItemClass/><CandidateLineItemClass PointIndex=\"3\"/>"
      "</PointsLineClass></PCLRoadClass></PointCloudModelClass>",
      "<PointCloudModelClass><PCLRoadClass><PointsLineClass>"
      "<RepresentativeLineItemClass/><CandidateLineItemClass/>"
      "</PointsLineClass></PCLRoadClass></PointCloudModelClass>",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    auto save = [](pclDBObjectClass* aTop) {
      std::ostringstream out;
      std::string error;
      EXPECT_TRUE(WritePclDBObjectToXMLStream(aTop, out, nullptr, &error)) << error;
      return out.str();
    };
    Owned<pclDBObjectClass> opened = ReadPclDBObjectFromXMLString(document);
    const std::string first = save(opened.get());
    Owned<pclDBObjectClass> reopened = ReadPclDBObjectFromXMLString(first);
    EXPECT_EQ(save(reopened.get()), first);
  }
}
