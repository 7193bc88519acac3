// The host's terrain: exact predicates, the Delaunay triangulation of
// patches, and patches applied to the grid of node heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "HostProject.h"
#include "TestHost.h"
#include "Terrain.h"

namespace {

using TVertex = TZqDelaunayTriangulation::TVertex;
using i128 = __int128;

// Reduces a result to -1, 0 or 1, so that a predicate's double can be compared with the exact
// integer by sign alone; the magnitudes need not agree. A NaN gives 0, as both comparisons are
// false.
int SignOf(double v) { return (v > 0) - (v < 0); }
int SignOf(i128 v) { return (v > 0) - (v < 0); }

// Twice the signed area of the triangle a, b, c, taken relative to c and positive when it runs
// counterclockwise: (0, 0), (1, 0), (0, 1) gives 0 * -1 - (-1) * 1 = 1. The differences are taken
// in 64 bits and must fit there; the products are 128 bits wide.
i128 ExactOrient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  return i128(ax - cx) * (by - cy) - i128(ay - cy) * (bx - cx);
}

// The in-circle determinant with the fourth point as origin: positive when p[3] lies inside the
// circle through the first three, given counterclockwise, zero on it and negative outside. For (1,
// 0), (0, 1), (-1, 0) and the centre (0, 0) the three terms are 1, 0 and 1, so the result is 2.
i128 ExactInCircle(const int64_t (&p)[4][2]) {
  i128 d[3][3];
  for (int k = 0; k < 3; ++k) {
    // The rows are widened before any product. Differences of some 2 million make the full
    // determinant about 2^86, far beyond 64 bits.
    const i128 dx = p[k][0] - p[3][0], dy = p[k][1] - p[3][1];
    d[k][0] = dx, d[k][1] = dy, d[k][2] = dx * dx + dy * dy;
  }
  return d[0][2] * (d[1][0] * d[2][1] - d[2][0] * d[1][1]) + d[1][2] * (d[2][0] * d[0][1] - d[0][0] * d[2][1]) +
         d[2][2] * (d[0][0] * d[1][1] - d[1][0] * d[0][1]);
}

TEST(HostTerrainPredicates, OrientationIsExactForNearlyCollinearPoints) {
  // (0.5 + x u, 0.5 + y u), u = 2^-53, against (12, 12) and (24, 24): the
  // plain formula gets many of these signs wrong. Scaled by 2^53 every
  // coordinate is an integer, which the reference computes exactly.
  const double u = std::ldexp(1.0, -53);
  // The same points times 2^53: 0.5 becomes 2^52 and a step of u becomes 1. Doubles in [0.5, 1)
  // are spaced 2^-53 apart, so 0.5 + x * u is stored without rounding and both sides test
  // identical points.
  const int64_t half = int64_t(1) << 52, twelve = int64_t(12) << 53, twentyFour = int64_t(24) << 53;
  int signs[3] = {};
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const int exact = SignOf(ExactOrient(half + x, half + y, twelve, twelve, twentyFour, twentyFour));
      // Shifts the sign -1, 0 or 1 to the index 0, 1 or 2.
      ++signs[exact + 1];
      ASSERT_EQ(SignOf(ZqOrient2D(0.5 + x * u, 0.5 + y * u, 12, 12, 24, 24)), exact) << x << ", " << y;
    }
  // The tallies show that the sample reached both sides of the line; without them the loop could
  // pass on one easy sign.
  EXPECT_GT(signs[0], 0);
  EXPECT_EQ(signs[1], 64);  // the diagonal x = y is collinear
  EXPECT_GT(signs[2], 0);
}

TEST(HostTerrainPredicates, InCircleIsExactForCocircularPoints) {
  // Eight points (+-a, +-b), (+-b, +-a) of a circle x^2 + y^2 = r^2 from a
  // Pythagorean triple of 20-bit numbers, moved far out; four of them, the
  // last nudged by a unit in or out now and then. The products of such
  // differences exceed a double's precision, so only exact arithmetic
  // finds the zeros.
  std::mt19937 random(11);
  // m is 600 to 1000 and n, halved below, 300 to 500, so m > n and a stays positive. With m = 600
  // and n = 300, a = 270000, b = 360000 and r = 450000.
  std::uniform_int_distribution<int64_t> side(600, 1000);
  std::uniform_int_distribution<int> pick(0, 7), nudge(-2, 2);
  const int64_t base = int64_t(1) << 33;
  int signs[3] = {};
  for (int k = 0; k < 4000; ++k) {
    const int64_t m = side(random), n = side(random) / 2;
    const int64_t a = m * m - n * n, b = 2 * m * n;
    // a and b are never equal, since m * m - n * n = 2 * m * n would need an irrational m / n. The
    // eight points are therefore distinct.
    const int64_t circle[8][2] = {{a, b}, {b, a}, {-b, a}, {-a, b}, {-a, -b}, {-b, -a}, {b, -a}, {a, -b}};
    int idx[4];
    for (int& i : idx) i = pick(random);
    // Three corners must differ to define a circle. The fourth may repeat one of them: it then
    // lies on the circle, and the determinant is zero unless it is nudged.
    if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2]) continue;
    int64_t p[4][2];
    // Coordinates near 2^33 are still whole numbers below 2^53, so the casts to double further
    // down lose nothing.
    for (int q = 0; q < 4; ++q) p[q][0] = base + circle[idx[q]][0], p[q][1] = base - 7 + circle[idx[q]][1];
    // Only -1 and 1 move the point, so about three draws in five leave it on the circle and keep
    // the zero case frequent.
    const int push = nudge(random);
    if (std::abs(push) == 1) p[3][0] += push, p[3][1] -= push;
    // A clockwise triple would turn the determinant's sign, so two corners are swapped before
    // either computation. Three distinct points of a circle are never collinear, which leaves no
    // zero to handle.
    if (ExactOrient(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]) < 0) std::swap(p[1], p[2]);
    const i128 exact = ExactInCircle(p);
    ++signs[SignOf(exact) + 1];
    ASSERT_EQ(SignOf(ZqInCircle(double(p[0][0]), double(p[0][1]), double(p[1][0]), double(p[1][1]), double(p[2][0]),
                                double(p[2][1]), double(p[3][0]), double(p[3][1]))),
              SignOf(exact))
        << k;
  }
  EXPECT_GT(signs[0], 0);
  EXPECT_GT(signs[1], 0);  // on the circle
  EXPECT_GT(signs[2], 0);
}

// ---------------------------------------------------------------- triangulation

double Cross(const TVertex& a, const TVertex& b, const TVertex& c) {
  // Twice the signed area in the (x, z) plane, ignoring the height y. It is plain rounded
  // arithmetic, good enough for areas; the strict orientation check uses ZqOrient2D instead.
  return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// Convex hull area of the points (monotone chain), in (x, z).
double HullArea(std::vector<TVertex> points) {
  // The chain needs the points from left to right, with ties in x ordered by z so that vertical
  // runs and duplicates lie next to each other.
  std::sort(points.begin(), points.end(), [](const TVertex& a, const TVertex& b) {
    return a.x != b.x ? a.x < b.x : a.z < b.z;
  });
  std::vector<TVertex> hull(2 * points.size());
  size_t k = 0;
  // Builds the lower chain. A cross product of zero also drops the last point, so collinear and
  // repeated points do not stay on the hull.
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // Walks back for the upper chain, starting below the rightmost point, which is already on the
  // hull. The limit t keeps this pass from removing points of the lower chain. The last point
  // added is the first one again, which closes the ring.
  for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  double area = 0;
  // Shoelace sum over the closed ring, needing no wrap-around. The unit square gives 0 + 1 + 1 + 0
  // = 2, halved to 1.
  for (size_t i = 0; i + 1 < k; ++i) area += hull[i].x * hull[i + 1].z - hull[i + 1].x * hull[i].z;
  return area / 2;
}

// What every Delaunay triangulation of the points must show: counter-
// clockwise triangles, each edge in at most two of them, every distinct
// point a corner, no point strictly inside a circumcircle, and triangles
// covering the convex hull exactly once.
void ExpectDelaunay(TZqDelaunayTriangulation& dt, const std::vector<TVertex>& points) {
  // The triangles hold indices into this vertex list. It is compared with the given points by
  // coordinates below, so its order does not matter.
  const auto& v = dt.Vertices();
  const auto triangles = dt.Triangles();
  std::map<std::pair<int, int>, int> edges;
  std::set<int> corners;
  double area = 0;
  for (const auto& t : triangles) {
    // A fatal assertion in this helper returns from the helper only; the calling test goes on. The
    // exact predicate is used because the sign of a very thin triangle could be lost to rounding.
    ASSERT_GT(ZqOrient2D(v[t[0]].x, v[t[0]].z, v[t[1]].x, v[t[1]].z, v[t[2]].x, v[t[2]].z), 0);
    area += Cross(v[t[0]], v[t[1]], v[t[2]]) / 2;
    for (int k = 0; k < 3; ++k) {
      corners.insert(t[k]);
      // Two counterclockwise neighbours run along their common edge in opposite directions. One
      // use per direction therefore means at most two triangles per edge.
      ASSERT_EQ(++edges[std::make_pair(t[k], t[(k + 1) % 3])], 1) << "directed edge used twice";
    }
    // Tries every vertex against every triangle. The triangle's own corners and further cocircular
    // points give zero, which is allowed.
    for (size_t p = 0; p < v.size(); ++p)
      ASSERT_LE(ZqInCircle(v[t[0]].x, v[t[0]].z, v[t[1]].x, v[t[1]].z, v[t[2]].x, v[t[2]].z, v[p].x, v[p].z), 0)
          << "point " << p << " inside a circumcircle";
  }
  // Sets of coordinates merge duplicates. Equal sets show that each place is a corner; the equal
  // counts then show that each place is used through a single index.
  std::set<std::pair<double, double>> distinct;
  for (const TVertex& p : points) distinct.insert({p.x, p.z});
  std::set<std::pair<double, double>> used;
  for (int c : corners) used.insert({v[c].x, v[c].z});
  EXPECT_EQ(used, distinct);
  EXPECT_EQ(corners.size(), distinct.size()) << "a duplicate took part";
  // A gap would make the summed area smaller than the hull and an overlap would make it larger.
  // The tolerance grows with the hull, so one bound suits small and large point sets.
  const double hull = HullArea(points);
  EXPECT_NEAR(area, hull, 1e-9 * hull);
}

TEST(HostTerrainDelaunay, RandomPointsGiveADelaunayTriangulationOfTheHull) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coord(-500.0, 500.0), height(0, 50);
    std::vector<TVertex> points;
    // Values in braces are evaluated from left to right, so a seed gives the same points each
    // time.
    for (int k = 0; k < 1500; ++k) points.push_back({coord(random), height(random), coord(random), k % 7 == 0});
    TZqDelaunayTriangulation dt;
    dt.Build(points);
    SCOPED_TRACE(seed);
    ExpectDelaunay(dt, points);
  }
}

TEST(HostTerrainDelaunay, GridsWithCollinearAndCocircularPointsTriangulate) {
  struct {
    const char* name;
    int n;
    double step, offset;
    bool jitterOrder;
  } cases[] = {
      {"unit grid", 25, 1.0, 0, false},
      {"grid far out", 20, 2.0, 1.0e6, false},
      {"grid in shuffled order", 24, 0.5, -300.25, true},
  };
  // The four corners of each grid cell lie on one circle and the rows are collinear, so neither
  // diagonal is preferred and many predicate results are exactly zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TVertex> points;
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) points.push_back({c.offset + i * c.step, double(i + j), c.offset + j * c.step, false});
    if (c.jitterOrder) std::shuffle(points.begin(), points.end(), std::mt19937(5));
    TZqDelaunayTriangulation dt;
    dt.Build(points);
    ExpectDelaunay(dt, points);
    // Each cell splits into two triangles whichever diagonal is taken: 25 points a side give 2 *
    // 24 * 24 = 1152.
    EXPECT_EQ(dt.Triangles().size(), size_t(2 * (c.n - 1) * (c.n - 1)));
  }
}

TEST(HostTerrainDelaunay, RingAroundScatteredPointsAndDuplicates) {
  // A ring of terrain nodes (many collinear points on the hull) around
  // random points, some given twice with another height.
  std::vector<TVertex> points;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j)
      if (i == 0 || i == 20 || j == 0 || j == 20) points.push_back({i * 5.0, 0, j * 5.0, true});
  std::mt19937 random(3);
  std::uniform_real_distribution<double> inside(5.0, 95.0);
  // The ring takes indices 0 to 79, so these random points are 80 to 479. The next loop repeats 90
  // to 139 with height 99.
  for (int k = 0; k < 400; ++k) points.push_back({inside(random), 1, inside(random), false});
  for (int k = 0; k < 50; ++k) points.push_back({points[90 + k].x, 99, points[90 + k].z, false});
  TZqDelaunayTriangulation dt;
  dt.Build(points);
  ExpectDelaunay(dt, points);
  double h = 0;
  ASSERT_TRUE(dt.HeightAt(points[90].x, points[90].z, h));
  EXPECT_EQ(h, 1);  // the first of a duplicate stays
}

TEST(HostTerrainDelaunay, TooFewOrCollinearPointsGiveNoSurface) {
  // No points, two points, a line with one place repeated at another height, and a single place
  // three times. The query at (1, 1) hits a given point in the second and third sets and must
  // still find no surface.
  const std::vector<std::vector<TVertex>> sets = {
      {},
      {{0, 0, 0}, {1, 0, 1}},
      {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {1, 5, 1}},
      {{4, 0, 4}, {4, 1, 4}, {4, 2, 4}},
  };
  for (const auto& points : sets) {
    TZqDelaunayTriangulation dt;
    dt.Build(points);
    EXPECT_TRUE(dt.Empty());
    EXPECT_TRUE(dt.Triangles().empty());
    double h = 0;
    EXPECT_FALSE(dt.HeightAt(1, 1, h));
  }
}

TEST(HostTerrainDelaunay, HeightsInterpolateInsideAndStopAtTheHull) {
  TZqDelaunayTriangulation dt;
  // The four corners are cocircular, so either diagonal may be chosen. They also lie in one plane,
  // which makes the expected heights independent of that choice.
  dt.Build({{0, 0, 0}, {10, 10, 0}, {0, 20, 10}, {10, 30, 10}});
  double h = -1;
  ASSERT_TRUE(dt.HeightAt(5, 5, h));
  EXPECT_NEAR(h, 15, 1e-12);  // the surface is y = x + 2 z
  ASSERT_TRUE(dt.HeightAt(10, 10, h));  // a corner
  EXPECT_NEAR(h, 30, 1e-12);
  ASSERT_TRUE(dt.HeightAt(0, 4, h));  // an edge
  EXPECT_NEAR(h, 8, 1e-12);
  EXPECT_FALSE(dt.HeightAt(10.001, 5, h));
  EXPECT_FALSE(dt.HeightAt(-1, -1, h));
}

// ---------------------------------------------------------------- terrain and project

double Plane(double x, double z) { return 12.5 + 0.03 * x - 0.07 * z; }

TEST(HostTerrain, APatchOfAPlaneSetsTheNodesItCoversOntoThePlane) {
  TZqTestHost host;
  host->NewProject("terrain");
  TZqHostProject& project = *host->Project();
  TZqHostTerrain& terrain = project.Terrain();
  terrain.SetGrid(41, 31, 2.5, 2.0, -4.0);
  IZqTerrain* face = project.GetTerrain();
  // The extents are node count times spacing, not the number of gaps: 31 * 2.0 = 62 and 41 * 2.5 =
  // 102.5.
  EXPECT_DOUBLE_EQ(face->GetDistanceOfNorthEast(), 62.0);
  EXPECT_DOUBLE_EQ(face->GetDistanceOfEastWest(), 102.5);
  EXPECT_DOUBLE_EQ(face->GetGridSpacing(), 2.0);
  EXPECT_DOUBLE_EQ(project.CoordinateSystemOption().GetTerrainNorthSouthDistance(), 62.0);

  // A ring of border points on the plane and scattered points inside.
  IZqDelaunay* patch = project.NewTerrainPatch();
  const double x0 = 20, x1 = 60, z0 = 10, z1 = 40;
  for (double x = x0; x <= x1; x += 5) {
    patch->AddPoint(x, Plane(x, z0), z0, true);
    patch->AddPoint(x, Plane(x, z1), z1, true);
  }
  // Starts after z0 and ends before z1, since the loop above has already added the four corners.
  for (double z = z0 + 5; z < z1; z += 5) {
    patch->AddPoint(x0, Plane(x0, z), z, true);
    patch->AddPoint(x1, Plane(x1, z), z, true);
  }
  std::mt19937 random(9);
  std::uniform_real_distribution<double> rx(x0, x1), rz(z0, z1);
  for (int k = 0; k < 300; ++k) {
    const double x = rx(random), z = rz(random);
    patch->AddPoint(x, Plane(x, z), z, false);
  }
  // Cleared first, so that the flag seen afterwards can only come from applying the patch.
  project.SetModified(false);
  project.ApplyTerrainPatches();
  EXPECT_TRUE(project.GetModified());

  int onPlane = 0;
  for (int i = 1; i <= 41; ++i)
    for (int j = 1; j <= 31; ++j) {
      // Nodes are numbered from 1, and node (1, 1) stands at the origin.
      const double x = (i - 1) * 2.5, z = (j - 1) * 2.0;
      const double h = face->GetNodeHeight(i, j);
      if (x >= x0 && x <= x1 && z >= z0 && z <= z1) {
        EXPECT_NEAR(h, Plane(x, z), 1e-9) << i << ", " << j;
        ++onPlane;
      } else {
        EXPECT_EQ(h, -4.0) << i << ", " << j;
      }
    }
  // Nodes on the patch's edge count as covered: x from 20 to 60 in steps of 2.5 is 17 nodes, z
  // from 10 to 40 in steps of 2 is 16.
  EXPECT_EQ(onPlane, 17 * 16);

  // Applied once: a later call leaves nodes set by hand alone.
  terrain.SetNodeHeight(17, 11, 100);
  project.SetModified(false);
  project.ApplyTerrainPatches();
  // Node (17, 11) stands at (40, 20), inside the patch. A second application would put it back to
  // 12.5 + 1.2 - 1.4 = 12.3.
  EXPECT_EQ(face->GetNodeHeight(17, 11), 100);
  EXPECT_FALSE(project.GetModified());
  EXPECT_EQ(static_cast<TZqHostTerrainPatch*>(patch)->GetNumberOfBorderPoints(), 9 * 2 + 5 * 2);
}

TEST(HostTerrain, NodesAndGridAreChecked) {
  TZqHostTerrain terrain;
  int32_t nx = -1, nz = -1;
  terrain.GetGridSize(nx, nz);
  EXPECT_EQ(nx, 0);
  EXPECT_EQ(nz, 0);
  EXPECT_THROW(terrain.GetNodeHeight(1, 1), EZqError);

  terrain.SetGrid(3, 2, 1.0, 1.0, 7.0);
  EXPECT_EQ(terrain.GetNodeHeight(3, 2), 7.0);
  // One step below and one above each valid range, which is 1 to 3 for i and 1 to 2 for j.
  for (auto [i, j] : {std::pair{0, 1}, {1, 0}, {4, 1}, {1, 3}}) EXPECT_THROW(terrain.GetNodeHeight(i, j), EZqError);
  EXPECT_THROW(terrain.SetGrid(-1, 2, 1, 1), EZqError);
  EXPECT_THROW(terrain.SetGrid(2, 2, 0, 1), EZqError);
  EXPECT_THROW(terrain.SetGrid(2, 2, 1, NAN), EZqError);
  EXPECT_THROW(terrain.SetGrid(100000, 100000, 1, 1), EZqError);
  // The refused calls must leave the earlier grid and its heights in place. The last of them asked
  // for 10^10 nodes, more than a 32-bit count holds.
  terrain.GetGridSize(nx, nz);
  EXPECT_EQ(nx, 3);
  EXPECT_EQ(terrain.GetNodeHeight(1, 1), 7.0);

  TZqHostTerrainPatch patch;
  EXPECT_THROW(patch.AddPoint(NAN, 0, 0, false), EZqError);
  EXPECT_THROW(patch.AddPoint(0, INFINITY, 0, false), EZqError);
  // A refused point is not stored, and a patch without points has nothing waiting to be applied.
  EXPECT_TRUE(patch.Points().empty());
  EXPECT_FALSE(patch.IsPending());
  IZqDelaunay* asked = Supports<IZqDelaunay>(&patch);
  EXPECT_EQ(asked, &patch);
  EXPECT_EQ(Supports<IZqTerrain>(&terrain), &terrain);
}

}  // namespace
