// Roads of the stand-in host's world: lane frames and projections on
// straight and arc lanes against their closed forms, lanes in both
// directions, refused layouts, intersections and the ground's heights.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"

namespace {

constexpr double kExact = 1e-9;
using TPiece = TZqHostRoad::TPiece;

void ExpectPoint(const TPoint3D& a, const TPoint3D& b) {
  EXPECT_NEAR(a.x, b.x, kExact);
  EXPECT_NEAR(a.y, b.y, kExact);
  EXPECT_NEAR(a.z, b.z, kExact);
}

class HostRoads : public ::testing::Test {
 protected:
  void SetUp() override { host->NewProject("Roads"); }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  TZqTestHost host;
};

// A lane's point at t: on a straight piece from the start plus t along the
// heading and the lane's offset to the right; on an arc, round the circle's
// centre at the lane's own radius.
struct LaneCase {
  const char* name;
  double curvature;  // of the road, 1/m
  int lane;          // of three lanes of 3 m
  double t;
};

void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.name; }

class HostRoadsLanes : public HostRoads, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(HostRoadsLanes, FramesAndProjectionsFollowTheClosedForm) {
  const LaneCase& c = GetParam();
  const TPoint3D start{10, 0, 20};
  const double a0 = 0.3, length = 60;
  TZqHostRoad* road = World().AddRoad("R", start, a0, {{length, c.curvature}}, 3, 3);
  IZqLane* lane = road->GetLane(c.lane);
  const double d = 3.0 * (1.5 - (c.lane - 0.5));  // right offset of the lane's centre
  TPoint3D expected, direction, right;
  double heading;
  if (c.curvature == 0) {
    heading = a0;
    expected = {start.x + c.t * std::sin(a0) - d * std::cos(a0), 0, start.z + c.t * std::cos(a0) + d * std::sin(a0)};
    EXPECT_NEAR(lane->GetLength(), length, kExact);
  } else {
    const double R = 1 / c.curvature;  // signed: negative bends right
    const double laneRadius = R + d;   // to the right lies farther from a left centre
    const TPoint3D centre{start.x + R * std::cos(a0), 0, start.z - R * std::sin(a0)};
    heading = a0 + c.t / laneRadius;
    expected = {centre.x - laneRadius * std::cos(heading), 0, centre.z + laneRadius * std::sin(heading)};
    EXPECT_NEAR(lane->GetLength(), length * laneRadius / R, kExact);
  }
  direction = {std::sin(heading), 0, std::cos(heading)};
  right = {-std::cos(heading), 0, std::sin(heading)};

  TZqLaneFrame frame;
  ASSERT_TRUE(lane->GetFrame(c.t, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame));
  ExpectPoint(frame.Position, expected);
  ExpectPoint(frame.Direction, direction);
  ExpectPoint(frame.Right, right);

  // A point 0.5 m to the right of the lane's centre projects back onto t.
  double offset = 0;
  const TPoint3D q = expected + 0.5 * right;
  EXPECT_NEAR(lane->ProjectPoint(q, 0, offset), c.t, kExact);
  EXPECT_NEAR(offset, 0.5, kExact);
  // 1.6 m to the left lies in the next lane: off this one.
  EXPECT_TRUE(std::isnan(lane->ProjectPoint(expected - 1.6 * right, c.t, offset)));
  EXPECT_NEAR(offset, -1.6, kExact);
  // The lane parameter and the road distance agree both ways.
  TZqHostLane* hostLane = road->Lane(c.lane);
  EXPECT_NEAR(lane->GetLaneParameter(hostLane->RoadDistance(c.t)), c.t, kExact);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostRoadsLanes,
                         ::testing::Values(LaneCase{"StraightRightLane", 0, 1, 17.25},
                                           LaneCase{"StraightLeftLane", 0, 3, 0},
                                           LaneCase{"ArcLeftOuterLane", 1.0 / 40, 1, 33.3},
                                           LaneCase{"ArcLeftInnerLane", 1.0 / 40, 3, 12},
                                           LaneCase{"ArcRightMiddleLane", -1.0 / 25, 2, 40},
                                           LaneCase{"ArcRightOuterLane", -1.0 / 25, 3, 5.5}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HostRoads, APathOfPiecesJoinsWithoutAStep) {
  // Straight, a left quarter circle of radius 50, straight again: the road
  // ends at (-50, 0, 100 + 50) heading -x... measured from the start.
  TZqHostRoad* road = World().AddRoad("S", {}, 0, {{100, 0}, {25 * std::numbers::pi, 1.0 / 50}, {30, 0}}, 2, 3.5);
  EXPECT_NEAR(road->GetLength(), 130 + 25 * std::numbers::pi, kExact);
  ExpectPoint(road->GetPositionAtDistance(100, 0), {0, 0, 100});
  ExpectPoint(road->GetPositionAtDistance(100 + 25 * std::numbers::pi, 0), {50, 0, 150});
  EXPECT_NEAR(road->HeadingAtDistance(road->GetLength()), std::numbers::pi / 2, kExact);
  ExpectPoint(road->GetPositionAtDistance(road->GetLength(), 0), {80, 0, 150});
  // A point beside the bend projects onto it, between the two straights.
  double offset;
  IZqLane* lane = road->GetLane(1);  // the outer lane, 1.75 m to the right
  const double t = lane->ProjectPoint({50 - 51.75 * std::cos(0.5), 0, 100 + 51.75 * std::sin(0.5)}, 0, offset);
  EXPECT_NEAR(t, 100 + 51.75 * 0.5, kExact);
  EXPECT_NEAR(offset, 0, kExact);
  // Beyond the road's ends there is no lane.
  EXPECT_TRUE(std::isnan(lane->ProjectPoint({-1.75, 0, -1}, 0, offset)));
  TZqLaneFrame frame;
  EXPECT_FALSE(lane->GetFrame(-0.1, ZQ_FRAME_POSITION, frame));
  EXPECT_FALSE(lane->GetFrame(lane->GetLength() + 0.1, ZQ_FRAME_POSITION, frame));
}

TEST_F(HostRoads, TheLeftHalfOfATwoWayRoadRunsBack) {
  TZqHostRoad* road = World().AddRoad("Two way", {}, 0, {{100, 0}}, 4, 3, 2);
  EXPECT_EQ(road->GetDirectionCount(), 2);
  TZqLaneFrame frame;
  ASSERT_TRUE(road->GetLane(4)->GetFrame(0, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame));
  ExpectPoint(frame.Position, {4.5, 0, 100});  // starts at the road's end, on its left
  ExpectPoint(frame.Direction, {0, 0, -1});
  ExpectPoint(frame.Right, {1, 0, 0});  // its right is the road's left edge
  ASSERT_TRUE(road->GetLane(2)->GetFrame(10, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame));
  ExpectPoint(frame.Direction, {0, 0, 1});
  double offset;
  EXPECT_NEAR(road->GetLane(3)->ProjectPoint({1.5 + 0.25, 0, 70}, 0, offset), 30, kExact);
  EXPECT_NEAR(offset, 0.25, kExact);
  EXPECT_NEAR(road->GetLane(3)->GetLaneParameter(70), 30, kExact);
}

TEST_F(HostRoads, LayoutsThatCannotBeAreRefused) {
  struct Bad {
    std::vector<TPiece> pieces;
    int lanes;
    double width;
    int directions;
    const char* message;
  };
  const Bad cases[] = {
      {{}, 1, 3, 1, "A road needs at least one piece"},
      {{{0, 0}}, 1, 3, 1, "The road's length must be positive"},
      {{{NAN, 0}}, 1, 3, 1, "The road's length must be positive"},
      {{{10, 0}}, 0, 3, 1, "The road needs at least one lane"},
      {{{10, 0}}, 1, -3, 1, "The lane width must be positive"},
      {{{10, 0}}, 1, 3, 3, "A road runs in one or two directions"},
      {{{700, 0.01}}, 1, 3, 1, "A curved road cannot be longer than its circle"},
      {{{10, 0.5}}, 2, 3, 1, "The road's radius must exceed its width"},
      {{{10, INFINITY}}, 1, 3, 1, "A road's curvature must be a finite number"},
  };
  for (const Bad& c : cases) {
    try {
      World().AddRoad("bad", {}, 0, c.pieces, c.lanes, c.width, c.directions);
      ADD_FAILURE() << c.message;
    } catch (const EZqError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_TRUE(World().Roads().empty());
  EXPECT_EQ(host->GetProject()->GetRoadCount(), 0);
}

TEST_F(HostRoads, ListsOfTheProjectCountFromOne) {
  TZqHostRoad* a = World().AddRoad("A", {}, 0, {{10, 0}}, 1, 3);
  World().AddRoad("B", {}, 0, {{10, 0}}, 1, 3);
  IZqProjectForRoad* project = host->GetProject();
  EXPECT_EQ(project->GetNumberOfRoads(), 2);
  EXPECT_EQ(project->GetRoad(1), static_cast<IZqRoad*>(a));
  EXPECT_EQ(ZqMust(project->GetRoad(2))->GetName(), "B");
  EXPECT_EQ(project->GetRoad(0), nullptr);
  EXPECT_EQ(project->GetRoad(3), nullptr);
  EXPECT_EQ(a->GetLane(0), nullptr);
  EXPECT_EQ(a->GetLane(2), nullptr);
  EXPECT_EQ(a->GetLane(1)->GetRoad(), static_cast<IZqRoad*>(a));
}

TEST_F(HostRoads, IntersectionPathsLeadFromOneLaneToAnother) {
  TZqHostRoad* in = World().AddRoad("In", {}, 0, {{50, 0}}, 1, 3);
  TZqHostRoad* out = World().AddRoad("Out", {0, 0, 60}, std::numbers::pi / 2, {{50, 0}}, 1, 3);
  TZqHostIntersection* crossing = World().AddIntersection("X", {0, 0, 55}, 8);
  crossing->AddPath(TGUID{}, *in->Lane(1), *out->Lane(1));
  IZqIntersectionPath* path = crossing->FindPath(in->GetLane(1), out->GetLane(1));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(crossing->FindPath(out->GetLane(1), in->GetLane(1)), nullptr);
  TZqLaneFrame a, b;
  ASSERT_TRUE(path->GetLane()->GetFrame(0, ZQ_FRAME_POSITION, a));
  ASSERT_TRUE(path->GetLane()->GetFrame(path->GetLane()->GetLength(), ZQ_FRAME_POSITION, b));
  ExpectPoint(a.Position, {0, 0, 50});
  ExpectPoint(b.Position, {0, 0, 60});
  TZqHostRoad* joined = World().AddRoad("Joined", {0, 0, 50}, 0, {{50, 0}}, 1, 3);
  EXPECT_THROW(crossing->AddPath(TGUID{}, *in->Lane(1), *joined->Lane(1)), EZqError);  // they meet in one point
  EXPECT_EQ(host->GetProject()->GetIntersection(1), static_cast<IZqIntersection*>(crossing));
}

TEST_F(HostRoads, APointInsideAnIntersectionFindsThePathWhoseLanePassesNearest) {
  TZqHostRoad* in = World().AddRoad("In", {}, 0, {{50, 0}}, 1, 3);
  TZqHostRoad* straight = World().AddRoad("Straight", {0, 0, 60}, 0, {{50, 0}}, 1, 3);
  TZqHostRoad* left = World().AddRoad("Left", {-5, 0, 55}, -std::numbers::pi / 2, {{50, 0}}, 1, 3);
  TZqHostIntersection* crossing = World().AddIntersection("X", {0, 0, 55}, 8);
  IZqIntersectionPath* ahead = crossing->AddPath(TGUID{}, *in->Lane(1), *straight->Lane(1));
  crossing->AddPath(TGUID{}, *in->Lane(1), *left->Lane(1));
  double t = -1;
  EXPECT_EQ(crossing->FindPath(TPoint3D{0.2, 0, 57}, t), ahead);
  double offset = 0;
  EXPECT_NEAR(t, ahead->GetLane()->ProjectPoint({0.2, 0, 57}, 0, offset), 1e-9);
  EXPECT_GT(t, 0);
  t = -1;
  EXPECT_EQ(crossing->FindPath(TPoint3D{0, 0, 100}, t), nullptr);  // outside
  EXPECT_EQ(t, -1);
  EXPECT_EQ(crossing->FindPath(TPoint3D{7, 0, 55}, t), nullptr);  // on no lane
}

TEST_F(HostRoads, GroundHeightsOfEachKindAreAskedAsBitSets) {
  TZqHostTerrain& terrain = host->Project()->Terrain();
  terrain.SetGrid(11, 11, 10, 10, 2);  // 100 m by 100 m at height 2
  TZqHostRoad* road = World().AddRoad("Bridge", {50, 0, 0}, 0, {{100, 0}}, 2, 3.5);
  road->SetProfile({{0, 6}, {100, 10}});
  World().AddIntersection("X", {20, 3, 20}, 5);
  IZqProjectForRoad* project = host->GetProject();
  EXPECT_DOUBLE_EQ(host->GetHeightReference(), 110);

  HeightResultArrayType all = project->GetHeights(50, 25, ZqGround::AllKinds);
  ASSERT_EQ(all.size(), 2u);  // the road over the terrain, highest first
  EXPECT_EQ(all[0].Kind, ZqGround::Road);
  EXPECT_EQ(all[0].Road, static_cast<IZqRoad*>(road));
  EXPECT_NEAR(all[0].RoadParameter, 25, kExact);
  EXPECT_NEAR(all[0].Height, 2 + 7, kExact);  // its profile over the terrain
  EXPECT_EQ(all[1].Kind, ZqGround::Terrain);
  EXPECT_NEAR(all[1].Height, 2, kExact);
  EXPECT_NEAR(project->GetGroundHeight(50, 25), 2 + 7, kExact);

  EXPECT_EQ(project->GetHeights(50, 25, 1 << ZqGround::Terrain).size(), 1u);
  EXPECT_TRUE(project->GetHeights(50, 25, 1 << ZqGround::Intersection).empty());
  all = project->GetHeights(20, 20, ZqGround::SurfaceKinds);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Kind, ZqGround::Intersection);
  EXPECT_NE(all[0].Intersection, nullptr);
  EXPECT_TRUE(project->GetHeights(500, 500, ZqGround::AllKinds).empty());  // off the terrain

  // Under a point, the highest ground within a step of where it stood.
  HeightResultType best;
  EXPECT_TRUE(project->GetGroundHeights(best, all, {50, 0, 25}, 2, true, 0.5, 0.001, ZqGround::AllKinds, false));
  EXPECT_EQ(best.Kind, ZqGround::Terrain);  // the road is 5 m up: not reached in one step
  EXPECT_TRUE(project->GetGroundHeights(best, all, {50, 0, 25}, 0, false, 0.5, 0.001, ZqGround::AllKinds, false));
  EXPECT_EQ(best.Kind, ZqGround::Road);
  EXPECT_FALSE(project->GetGroundHeights(best, all, {50, 0, 25}, -10, true, 0.5, 0.001, ZqGround::AllKinds, false));
}

}  // namespace
