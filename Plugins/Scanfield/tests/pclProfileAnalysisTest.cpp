// Road-stretch profiles: the trajectory's projection planes, projecting
// points onto a profile's plane, the grid of boxes and the tracing of the
// road surface from the densest box, and the line fit against numpy.
#include <cstdlib>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "ZqCore/ZqStrings.h"
#include "roads/pclProfileAnalysis.h"
#include "ZqPluginCore/ZqRoads.h"
#include "roads/pclTrajectoryWrapper.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// Plane of a road heading along +x through (100, 50, 200): its 2D frame has
// x along +z and y up, so a point at (u, v) of the frame lies at
// p - u (0, 0, 1) - v (0, 1, 0).
const PlaneType kPlane{{100, 50, 200, 1}, {1, 0, 0, 0}};

TPoint3D At(double u, double v, double along = 0) { return {100 + along, 50 - v, 200 - u}; }

Owned<pclProfileClass> ProfileOf(const std::vector<TPoint3D>& aPoints, const PlaneType& aPlane = kPlane) {
  auto profile = Create<pclProfileClass>(10.0);
  profile->SetPlane(aPlane);
  profile->SetPoints(aPoints);
  profile->SetNumberOfPoints(static_cast<int>(aPoints.size()));
  return profile;
}

struct Box {
  int column, line;
  friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << "(" << b.column << "," << b.line << ")"; }

std::vector<Box> BoxesOf(const std::vector<pclGridBoxClass*>& aList) {
  std::vector<Box> boxes;
  for (const pclGridBoxClass* b : aList) boxes.push_back({b->column, b->line});
  return boxes;
}

std::vector<Box> BoxesAlong(int aColumn, int aFirstLine, int aLastColumn) {
  std::vector<Box> boxes;
  for (int c = aColumn; aColumn <= aLastColumn ? c <= aLastColumn : c >= aLastColumn;
       c += aColumn <= aLastColumn ? 1 : -1)
    boxes.push_back({c, aFirstLine});
  return boxes;
}

// A crowned road 10 m wide, 2 cm higher at its centre than at its edges,
// with kerbs 15 cm high and a metre of pavement on each side, a painted
// centre line that returns twice the points, and a lamp post 3 m high at
// the right edge. v = -1.25 at the crown: the road lies in line 8 of the
// grid and the pavements in line 7; the kerbs fall in columns 2 and 26.
std::vector<TPoint3D> CrownedRoadWithKerbs() {
  std::vector<TPoint3D> points;
  for (int i = 0; i <= 600; ++i) {
    const double u = -6 + 0.02 * i;
    const double height = std::fabs(u) < 5 ? 0.02 * (1 - std::fabs(u) / 5) : 0.15 - 0.02;
    points.push_back(At(u, -1.23 - height, 0.3 * std::sin(i)));
  }
  for (int i = -5; i <= 5; ++i)
    for (int repeat = 0; repeat < 2; ++repeat) points.push_back(At(0.02 * i, -1.25 + 0.0008 * std::abs(i), 0.1));
  for (int i = 0; i <= 30; ++i) points.push_back(At(5.9, -0.1 * i));
  return points;
}

TEST(pclProfileTrace, CrownedRoadWithKerbsIsFollowedFromTheCentreLineToBothKerbs) {
  auto profile = ProfileOf(CrownedRoadWithKerbs());
  profile->CalculateRoadShape();
  EXPECT_TRUE(profile->IsProjected());
  EXPECT_DOUBLE_EQ(profile->GetProfileLimit(0), -6);
  EXPECT_DOUBLE_EQ(profile->GetProfileLimit(1), 6);
  EXPECT_DOUBLE_EQ(profile->GetProfileLimit(2), -3);
  EXPECT_DOUBLE_EQ(profile->GetProfileLimit(3), 0);
  EXPECT_EQ(profile->GetProfileLimit(4), 0);
  ASSERT_EQ(profile->GetGridBoxCount(), 450);

  // From the painted line's box across the road to the first box past
  // each kerb, where the road's line holds no points.
  EXPECT_EQ(BoxesOf(profile->RightSide()), BoxesAlong(14, 8, 27));
  EXPECT_EQ(BoxesOf(profile->LeftSide()), BoxesAlong(13, 8, 1));
  for (const pclGridBoxClass* b : profile->RightSide()) EXPECT_TRUE(b->chosen);
  EXPECT_EQ(ZqMust(profile->GetGridBox(27, 8))->p_nbPoints, 0);
  EXPECT_GT(ZqMust(profile->GetGridBox(27, 7))->p_nbPoints, 2);

  // The fitted lines follow the crown: rising to the right, falling to the left.
  EXPECT_NEAR(ZqMust(profile->GetGridBox(20, 8))->M, 0.004, 1e-4);
  EXPECT_NEAR(ZqMust(profile->GetGridBox(20, 8))->B, -1.25, 1e-4);
  EXPECT_NEAR(ZqMust(profile->GetGridBox(8, 8))->M, -0.004, 1e-4);
  // The shape is joined: each box starts where the one before it ended.
  const auto& right = profile->RightSide();
  for (size_t i = 1; i + 1 < right.size(); ++i)
    EXPECT_NEAR(right[i]->pointStart.y, right[i - 1]->pointEnd.y, 1e-3) << i;
  EXPECT_DOUBLE_EQ(right.back()->pointEnd.x, right.back()->p_maxX);
  EXPECT_DOUBLE_EQ(profile->LeftSide().back()->pointEnd.x, profile->LeftSide().back()->p_minX);
}

TEST(pclProfileTrace, PointsAreProjectedOntoThePlaneAndTakenIntoItsFrame) {
  auto profile = ProfileOf({At(1, -2, 0.7), At(-3, 4, -1.5)});
  profile->CalculateRoadShape();
  for (const TPoint3D& p : profile->GetPoints()) EXPECT_NEAR(p.x, 100, 1e-6);
  EXPECT_EQ(profile->GetXAxis(), (GLPointType{0, 0, 1, 0}));
  EXPECT_EQ(profile->GetYAxis(), (GLPointType{0, 1, 0, 0}));
  ASSERT_EQ(profile->GetPointsIn2D().size(), 2u);
  EXPECT_NEAR(profile->GetPointsIn2D()[0].x, 1, 1e-5);
  EXPECT_NEAR(profile->GetPointsIn2D()[0].y, -2, 1e-5);
  EXPECT_NEAR(profile->GetPointsIn2D()[1].x, -3, 1e-5);

  // A slanted plane: the frame stays orthonormal, y as near up as it can
  // be and x with a positive z.
  const PlaneType slanted{{0, 0, 0, 1}, {0.6f, 0.48f, 0.64f, 0}};
  auto other = ProfileOf({{1, 2, 3}, {-2, 0, 1}}, slanted);
  other->CalculateRoadShape();
  const GLPointType x = other->GetXAxis(), y = other->GetYAxis(), n = slanted.n;
  EXPECT_NEAR(x.x * y.x + x.y * y.y + x.z * y.z, 0, 1e-6);
  EXPECT_NEAR(x.x * n.x + x.y * n.y + x.z * n.z, 0, 1e-6);
  EXPECT_NEAR(y.x * n.x + y.y * n.y + y.z * n.z, 0, 1e-6);
  EXPECT_NEAR(std::hypot(x.x, x.y, x.z), 1, 1e-6);
  EXPECT_GT(x.z, 0);
  EXPECT_GT(y.y, 0.8);
}

TEST(pclProfileTrace, ARightNeighbourWithTwoPointsOrFewerEndsTheRightSideAtTwoBoxes) {
  // Extent u -3..3, v -1.4..0: the cluster lies in column 15 line 7, its
  // right neighbour holds two points.
  std::vector<TPoint3D> points{At(-3, 0), At(3, -1.4)};
  for (int i = 0; i < 6; ++i) points.push_back(At(0.05 + 0.01 * i, -0.7));
  points.push_back(At(0.26, -0.7));
  points.push_back(At(0.28, -0.7));
  auto profile = ProfileOf(points);
  profile->CalculateRoadShape();
  ASSERT_EQ(profile->RightSide().size(), 2u);
  EXPECT_EQ(BoxesOf(profile->RightSide()), (std::vector<Box>{{14, 7}, {15, 7}}));
  EXPECT_EQ(ZqMust(profile->GetGridBox(15, 7))->p_nbPoints, 2);
}

TEST(pclProfileTrace, TheFirstOfEqualBoxesByColumnThenLineStarts) {
  // Three boxes of three points: (20, 3), (10, 9) and (10, 4); u -3..3, v -1.4..0.
  std::vector<TPoint3D> points{At(-3, 0), At(3, -1.4)};
  auto cluster = [&](double u, double v) {
    for (int i = 0; i < 3; ++i) points.push_back(At(u + 0.01 * i, v));
  };
  cluster(1.2, -1.05);
  cluster(-0.9, -0.45);
  cluster(-0.9, -0.95);
  auto profile = ProfileOf(points);
  profile->CalculateRoadShape();
  ASSERT_FALSE(profile->RightSide().empty());
  EXPECT_EQ(BoxesOf(profile->RightSide()).front(), (Box{10, 4}));
}

TEST(pclProfileTrace, ThePointOfLargestUAndVLandsInTheLastColumnAndLine) {
  auto profile = ProfileOf({At(-2, -1), At(4, 3), At(1, 1)});
  profile->CalculateRoadShape();
  const pclGridBoxClass* last = ZqMust(profile->GetGridBox(29, 14));
  ASSERT_EQ(last->p_nbPoints, 1);
  EXPECT_NEAR(last->p_points[0].x, 4, 1e-5);
  EXPECT_NEAR(last->p_points[0].y, 3, 1e-5);
  // Its extent, a thirtieth of the range, does not reach the point's u.
  EXPECT_NEAR(last->p_minX, 3.8, 1e-9);
  EXPECT_EQ(ZqMust(profile->GetGridBox(0, 0))->p_nbPoints, 1);
  EXPECT_EQ(profile->GetGridBox(30, 0), nullptr);
  EXPECT_EQ(profile->GetGridBox(0, 15), nullptr);
}

TEST(pclProfileTrace, ABoxWithoutALineLeavesDownwardOrUpwardWhenItCameFromBelow) {
  // u -1..2.2: column 9 spans u 0 inside; its boxes hold no points, so
  // M = B = 0 and the exits test t = 0.
  auto profile = ProfileOf({At(-1, -1.5), At(2.2, 1.5)});
  profile->CalculateRoadShape();
  pclGridBoxClass* box = ZqMust(profile->GetGridBox(9, 7));
  ASSERT_LT(box->p_minX, 0);
  ASSERT_GT(box->p_maxX, 0);
  box->M = 5;
  box->B = 5;
  EXPECT_EQ(profile->GetNextGridBox(9, 7, 1, {box}), "9,6");
  EXPECT_EQ(box->M, 0);
  EXPECT_EQ(box->B, 0);
  EXPECT_EQ(profile->GetNextGridBox(9, 7, 1, {ZqMust(profile->GetGridBox(9, 6)), box}), "9,8");
  EXPECT_EQ(profile->GetNextGridBox(9, 7, -1, {ZqMust(profile->GetGridBox(9, 6)), box}), "9,8");
  // A box away from u = 0 steps sideways.
  EXPECT_EQ(profile->GetNextGridBox(20, 7, 1, {ZqMust(profile->GetGridBox(20, 7))}), "21,7");
  EXPECT_EQ(profile->GetNextGridBox(20, 7, -1, {ZqMust(profile->GetGridBox(20, 7))}), "19,7");
  // The bottom line has no line below: it leaves upward.
  EXPECT_EQ(profile->GetNextGridBox(9, 0, 1, {ZqMust(profile->GetGridBox(9, 0))}), "9,1");
}

TEST(pclProfileTrace, CasesWithoutADefinedShapeTraceNothing) {
  struct Case {
    const char* what;
    std::vector<TPoint3D> points;
    PlaneType plane = kPlane;
  };
  std::vector<Case> cases{
      {"no points", {}},
      {"every point at u 0", {At(0, -1), At(0, -2), At(0, 1)}},
      {"every point at v 0", {At(-1, 0), At(2, 0), At(3, 0)}},
      {"densest box in the first column", {At(-3, -1), At(-3, -1), At(-2.99, -1), At(3, 1)}},
      {"densest box in the last column", {At(-3, -1), At(3, 1), At(3, 1), At(2.99, 1)}},
      {"a vertical normal", {At(-3, -1), At(3, 1)}, {{0, 0, 0, 1}, {0, 1, 0, 0}}},
      {"a normal of no length", {At(-3, -1), At(3, 1)}, {{0, 0, 0, 1}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    auto profile = ProfileOf(c.points, c.plane);
    profile->CalculateRoadShape();
    EXPECT_TRUE(profile->RightSide().empty()) << c.what;
    EXPECT_TRUE(profile->LeftSide().empty()) << c.what;
  }
  auto again = ProfileOf(CrownedRoadWithKerbs());
  again->CalculateRoadShape();
  ASSERT_FALSE(again->RightSide().empty());
  again->CalculateRoadShape();
  EXPECT_TRUE(again->RightSide().empty());
  EXPECT_EQ(again->GetGridBox(14, 8), nullptr);
}

TEST(pclProfileTrace, OnlyTheCountedPointsAreAnalysedButAllAreProjected) {
  auto profile = ProfileOf({At(-2, -1, 3), At(2, 1, 3), At(50, 50, 3)});
  profile->SetNumberOfPoints(2);
  profile->CalculateRoadShape();
  EXPECT_DOUBLE_EQ(profile->GetProfileLimit(1), 2);
  EXPECT_NEAR(profile->GetPoints()[2].x, 100, 1e-9);
  profile->SetNumberOfPoints(99);
  EXPECT_EQ(profile->GetNumberOfPoints(), 3);
}

TEST(pclProfileRansac, TheLineThroughTheMostPointsIsFound) {
  const std::vector<GLPoint2D> points{{0, 0}, {5, 7}, {1, 1}, {2, 2}, {3, 3}, {9, 1}};
  const std::vector<GLPoint2D> line = pclProfileClass::RANSACAlgorithm(points);
  EXPECT_EQ(line, (std::vector<GLPoint2D>{{0, 0}, {1, 1}}));
  EXPECT_EQ(pclProfileClass::RANSACAlgorithm({{0, 0}, {1, 5}}), (std::vector<GLPoint2D>{{0, 0}, {0, 0}}));
  EXPECT_DOUBLE_EQ(pclProfileClass::PointLineDistance({0, 1}, {-1, 0}, {1, 0}), 1);
}

TEST(pclProfileTrajectory, TheRoadGivesTheUnitNormalAtTheDistance) {
  TZqTestHost host;
  host->NewProject("stretch");
  TZqHostRoad* road = ZqMust(host->World())->AddRoad("Main", {10, 0, 20}, 0.5, {{200, 0}}, 2, 3.5);
  TTrajectoryWrapperRoadClass wrapper(road);
  const PlaneType plane = wrapper.DefineProjectionPlaneAtDistance(50);
  EXPECT_NEAR(plane.p.x, 10 + 50 * std::sin(0.5), 1e-4);
  EXPECT_NEAR(plane.p.z, 20 + 50 * std::cos(0.5), 1e-4);
  EXPECT_NEAR(plane.n.x, std::sin(0.5), 1e-6);
  EXPECT_NEAR(plane.n.z, std::cos(0.5), 1e-6);
  EXPECT_NEAR(std::hypot(plane.n.x, plane.n.y, plane.n.z), 1, 1e-6);
}

TEST(pclTrajectoryWrapper, OnARoadRisingOneInTenThePlaneStandsNormalToIt) {
  TZqTestHost host;
  host->NewProject("hill");
  TZqHostRoad* road = ZqMust(host->World())->AddRoad("Hill", {10, 0, 20}, 0.5, {{200, 0}}, 2, 3.5);
  road->SetProfile({{0, 0}, {200, 20}});
  TTrajectoryWrapperRoadClass wrapper(road);
  const PlaneType plane = wrapper.DefineProjectionPlaneAtDistance(50);
  const double length = std::hypot(plane.n.x, plane.n.y, plane.n.z);
  EXPECT_NEAR(length, 1, 1e-6);
  EXPECT_NEAR(plane.n.y / length, 0.0995, 1e-4);
  EXPECT_NEAR(plane.n.x, std::sin(0.5) / std::sqrt(1.01), 1e-6);
  EXPECT_NEAR(plane.p.y, 5, 1e-4);
  // The road itself runs along the normal through the plane's point.
  const TPoint3D ahead = road->GetPositionAtDistance(60, 0), behind = road->GetPositionAtDistance(40, 0);
  const TPoint3D along = Normalise(ahead - behind);
  EXPECT_NEAR(along.x * plane.n.x + along.y * plane.n.y + along.z * plane.n.z, 1, 1e-6);
}

// A curve whose tangent grows along it, as no unit tangent would.
struct TStretchedCurve : IZqPiecewiseHermiteCurve {
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetLength() override { return 100; }
  TPoint3D GetPointAtDistance(double d) override { return {d, 2, -d}; }
  TPoint3D GetTangentAtDistance(double d) override { return {0, 0, d / 10}; }
};

TEST(pclProfileTrajectory, TheFlightPathGivesItsTangentAsItIs) {
  TStretchedCurve curve;
  TTrajectoryWrapperFlightPathClass wrapper(&curve);
  const PlaneType plane = wrapper.DefineProjectionPlaneAtDistance(30);
  EXPECT_EQ(plane.p.x, 30);
  EXPECT_EQ(plane.p.y, 2);
  EXPECT_EQ(plane.p.z, -30);
  EXPECT_EQ(plane.n.z, 3);
  EXPECT_EQ(plane.n.x, 0);
}

// ---------------------------------------------------------------- least squares

// The Debian interpreter, which has the packages the build installs, when a
// user's own python3 comes first on the path and lacks numpy.
const std::string& PythonWithNumpy() {
  static const std::string python = [] {
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
      const std::string probe = std::string(candidate) + " -c 'import numpy' >/dev/null 2>&1";
      if (std::system(probe.c_str()) == 0) return std::string(candidate);
    }
    return std::string("python3");
  }();
  return python;
}

std::string RunPython(const std::string& aScript) {
  const std::string command = PythonWithNumpy() + " -c '" + aScript + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : "";
}

TEST(pclProfileLeastSquares, MatchesNumpysPolyfitAndCorrelation) {
  if (RunPython("import numpy; print(1)") != "1\n") GTEST_SKIP() << "python3 with numpy is not installed";
  const std::vector<std::vector<GLPoint2D>> sets{
      {{0, 1}, {1, 3}},
      {{0, 0}, {1, 1}, {2, 2}, {3, 3.5}},
      {{-2, 4.1}, {-1, 0.9}, {0, 0.2}, {1, 1.1}, {2, 3.9}},
      {{100.5, -3.25}, {101.25, -3.5}, {102, -3.8}, {103.5, -4.1}, {104.75, -4.05}},
      {{0.001, 5}, {0.002, 4.999}, {0.0035, 5.002}},
      {{-5, 10}, {-4, 8.2}, {-3, 6.1}, {-2, 3.9}, {-1, 2.05}, {0, -0.1}},
      {{1e4, 1}, {1e4 + 1, 2}, {1e4 + 2, 2.5}, {1e4 + 3, 4.5}},
  };
  std::ostringstream script;
  script << "import numpy\nsets=[";
  for (const auto& set : sets) {
    script << "[";
    for (const GLPoint2D& q : set) script << "(" << FloatToStr(q.x) << "," << FloatToStr(q.y) << "),";
    script << "],";
  }
  script << "]\nfor s in sets:\n u=[p[0] for p in s]\n v=[p[1] for p in s]\n"
            " m,b=numpy.polyfit(u,v,1)\n r=numpy.corrcoef(u,v)[0,1]\n print(repr(m),repr(b),repr(r))\n";
  std::istringstream lines(RunPython(script.str()));
  for (size_t i = 0; i < sets.size(); ++i) {
    double m = 0, b = 0, r = 0;
    ASSERT_TRUE(lines >> m >> b >> r) << "numpy gave no answer for set " << i;
    double M = 0, B = 0, R = 0;
    pclProfileClass::LinearLeastSquares(sets[i], M, B, R);
    const double scale = 1 + std::fabs(m) + std::fabs(b);
    EXPECT_NEAR(M, m, 1e-7 * scale) << i;
    EXPECT_NEAR(B, b, 1e-6 * scale) << i;
    EXPECT_NEAR(R, r, 1e-7) << i;
  }
}

TEST(pclProfileLeastSquares, EqualUsOrEqualVsGiveNoLineAndKeepR) {
  const std::vector<std::vector<GLPoint2D>> sets{
      {}, {{1, 2}}, {{3, 1}, {3, 2}, {3, 5}}, {{1, 4}, {2, 4}, {7, 4}}};
  for (const auto& set : sets) {
    double M = 9, B = 9, R = 0.25;
    pclProfileClass::LinearLeastSquares(set, M, B, R);
    EXPECT_EQ(M, 0);
    EXPECT_EQ(B, 0);
    EXPECT_EQ(R, 0.25);
  }
}

}  // namespace
