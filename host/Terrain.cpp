/*
 * Lays scattered height points over a regular terrain grid. A patch collects points and, when its
 * surface is next asked for, triangulates them in the x-z plane; the terrain then gives each grid
 * node under that surface the interpolated height. The triangulation grows one point at a time and
 * takes its decisions from the signs of two predicates, which fall back to exact arithmetic when
 * rounding could mislead. Pending patches are applied in the order they were made, so a later one
 * overwrites an earlier one where they overlap.
 */
#include "Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

// ================================================================ predicates
//
// Each predicate first evaluates its determinant in floating point and
// trusts the sign when it exceeds a bound on the rounding error; otherwise
// it evaluates the determinant exactly as a sum of non-overlapping doubles
// (an expansion), whose largest component carries the sign.

namespace {

using TExpansion = std::vector<double>;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon() / 2;  // 2^-53
// Both bounds are relative: they are multiplied by the sum of the magnitudes of the terms in the
// determinant to give the largest error rounding can cause.
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// Splits a + b into the rounded sum x and the exact rounding error y. With a = 1 and b = 2^-60, x
// is 1 and y is 2^-60. It relies on strict IEEE arithmetic; a compiler allowed to reorder
// floating-point sums could reduce y to 0.
inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a;
  const double av = x - bv;
  y = (a - av) + (b - bv);
}

// The fused multiply-add rounds only once, so y is exactly what a * b lost in rounding, barring
// underflow.
inline void TwoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// e + b; components in increasing magnitude, zeros left out.
TExpansion Grow(const TExpansion& e, double b) {
  TExpansion h;
  h.reserve(e.size() + 1);
  // q carries the running sum upwards while each step's rounding error stays behind as a finished
  // component. Growing {2^-60} by 1 gives {2^-60, 1}.
  double q = b;
  for (double c : e) {
    double sum, err;
    TwoSum(q, c, sum, err);
    q = sum;
    if (err != 0) h.push_back(err);
  }
  if (q != 0) h.push_back(q);
  return h;
}

TExpansion Add(const TExpansion& e, const TExpansion& f) {
  TExpansion h = e;
  for (double c : f) h = Grow(h, c);
  return h;
}

TExpansion Negate(TExpansion e) {
  for (double& c : e) c = -c;
  return e;
}

// Each component's product yields a high and a low part. The low part joins the carry before the
// high one, which keeps the output in increasing order with at most twice as many components. A
// zero factor gives the empty expansion, which stands for zero.
TExpansion Scale(const TExpansion& e, double b) {
  TExpansion h;
  if (e.empty() || b == 0) return h;
  h.reserve(2 * e.size());
  double q, err;
  TwoProduct(e[0], b, q, err);
  if (err != 0) h.push_back(err);
  for (size_t i = 1; i < e.size(); ++i) {
    double hi, lo, sum;
    TwoProduct(e[i], b, hi, lo);
    TwoSum(q, lo, sum, err);
    if (err != 0) h.push_back(err);
    TwoSum(hi, sum, q, err);
    if (err != 0) h.push_back(err);
  }
  if (q != 0) h.push_back(q);
  return h;
}

TExpansion Multiply(const TExpansion& e, const TExpansion& f) {
  TExpansion h;
  for (double c : f) h = Add(h, Scale(e, c));
  return h;
}

// Keeps the difference exact as one or two components, or none when a equals b. The exact paths
// must start from these, since an already rounded difference could not be repaired later.
TExpansion Difference(double a, double b) {
  double x, y;
  TwoSum(a, -b, x, y);
  TExpansion h;
  if (y != 0) h.push_back(y);
  if (x != 0) h.push_back(x);
  return h;
}

// The last component outweighs all the smaller ones together, so its sign is that of the sum. This
// needs zeros to be left out, as the functions above do.
double Sign(const TExpansion& e) { return e.empty() ? 0.0 : (e.back() > 0 ? 1.0 : -1.0); }

// a * d - b * c
TExpansion Cross(const TExpansion& a, const TExpansion& b, const TExpansion& c, const TExpansion& d) {
  return Add(Multiply(a, d), Negate(Multiply(b, c)));
}

}  // namespace

// Positive when a, b, c turn counterclockwise with y up, negative when clockwise, 0 when on one
// line: (0,0), (1,0), (0,1) gives 1. Use only the sign, because the exact path returns just 1, -1
// or 0 instead of a doubled area.
double ZqOrient2D(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  double sum;
  // When the two products differ in sign or one is zero, the subtraction cannot cancel, so det
  // already has the right sign. Only products of the same sign need the error bound.
  if (left > 0) {
    if (right <= 0) return det;
    sum = left + right;
  } else if (left < 0) {
    if (right >= 0) return det;
    sum = -left - right;
  } else {
    return det;
  }
  const double bound = kOrientBound * sum;
  if (det >= bound || -det >= bound) return det;
  return Sign(Cross(Difference(ax, cx), Difference(ay, cy), Difference(bx, cx), Difference(by, cy)));
}

// Positive when d lies inside the circle through a, b, c, provided these run counterclockwise; a
// clockwise triangle flips the sign. For (1,0), (0,1), (-1,0) and d at the origin the result is 2.
// As above, only the sign counts.
double ZqInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  const double adx = ax - dx, ady = ay - dy;
  const double bdx = bx - dx, bdy = by - dy;
  const double cdx = cx - dx, cdy = cy - dy;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  // The determinant with its terms made positive: it measures how large the cancelling parts were,
  // and so how much rounding error det may hold.
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  const double bound = kInCircleBound * permanent;
  if (det > bound || -det > bound) return det;

  const TExpansion eadx = Difference(ax, dx), eady = Difference(ay, dy);
  const TExpansion ebdx = Difference(bx, dx), ebdy = Difference(by, dy);
  const TExpansion ecdx = Difference(cx, dx), ecdy = Difference(cy, dy);
  const TExpansion ealift = Add(Multiply(eadx, eadx), Multiply(eady, eady));
  const TExpansion eblift = Add(Multiply(ebdx, ebdx), Multiply(ebdy, ebdy));
  const TExpansion eclift = Add(Multiply(ecdx, ecdx), Multiply(ecdy, ecdy));
  const TExpansion bc = Cross(ebdx, ecdx, ebdy, ecdy);  // bdx * cdy - cdx * bdy
  const TExpansion ca = Cross(ecdx, eadx, ecdy, eady);  // cdx * ady - adx * cdy
  const TExpansion ab = Cross(eadx, ebdx, eady, ebdy);  // adx * bdy - bdx * ady
  return Sign(Add(Add(Multiply(ealift, bc), Multiply(eblift, ca)), Multiply(eclift, ab)));
}

// ================================================================ triangulation

namespace {

// Position along a Hilbert curve over a 2^16 by 2^16 lattice, so that
// points inserted in this order lie near the last one and walks stay short.
uint64_t HilbertIndex(uint32_t x, uint32_t y) {
  const uint32_t n = 1u << 16;
  uint64_t d = 0;
  for (uint32_t s = n / 2; s > 0; s /= 2) {
    const uint32_t rx = (x & s) ? 1 : 0;
    const uint32_t ry = (y & s) ? 1 : 0;
    // Each round picks a quadrant, numbered 0 to 3 along the curve, and adds the cells passed
    // before it. In the first round s is 32768, so a cell with both top bits set lies in quadrant
    // 2 and adds 2 * 2^30.
    d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
    // Turns the quadrant so that the curve inside it joins its neighbours. Flipping the higher
    // bits too does no harm, as later rounds read only the lower ones.
    if (ry == 0) {
      if (rx == 1) {
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

}  // namespace

void TZqDelaunayTriangulation::Clear() {
  p_vertices.clear();
  p_tris.clear();
  p_free.clear();
  p_mark.clear();
  p_startOf.clear();
  // A negative p_last means there are no triangles to start a walk from; HeightAt tests for it.
  p_last = -1;
}

double TZqDelaunayTriangulation::Orient(int a, int b, double x, double z) const {
  const TVertex& va = p_vertices[a];
  const TVertex& vb = p_vertices[b];
  return ZqOrient2D(va.x, va.z, vb.x, vb.z, x, z);
}

bool TZqDelaunayTriangulation::InConflict(int t, double x, double z) const {
  const TTri& tri = p_tris[t];
  // A point exactly on the circle is not in conflict, so four points on one circle keep the
  // diagonal they already have.
  if (!IsGhost(tri)) {
    const TVertex& a = p_vertices[tri.v[0]];
    const TVertex& b = p_vertices[tri.v[1]];
    const TVertex& c = p_vertices[tri.v[2]];
    return ZqInCircle(a.x, a.z, b.x, b.z, c.x, c.z, x, z) > 0;
  }
  // A ghost's circumcircle is the open half-plane beyond its hull edge and
  // the open edge itself.
  int a, b;
  // Finds the hull edge opposite the infinite vertex, in the ghost's own order. That order is the
  // reverse of the real triangle's, so a positive orientation means outside the hull.
  if (tri.v[2] < 0) a = tri.v[0], b = tri.v[1];
  else if (tri.v[0] < 0) a = tri.v[1], b = tri.v[2];
  else a = tri.v[2], b = tri.v[0];
  const double o = Orient(a, b, x, z);
  if (o != 0) return o > 0;
  const TVertex& va = p_vertices[a];
  const TVertex& vb = p_vertices[b];
  // The point is on the edge's line and conflicts only strictly between the ends. The test uses x,
  // or z when both ends share the same x.
  if (va.x != vb.x) return std::min(va.x, vb.x) < x && x < std::max(va.x, vb.x);
  return std::min(va.z, vb.z) < z && z < std::max(va.z, vb.z);
}

// Goes from triangle to triangle towards the point and returns the one that holds it, or a ghost
// if it lies outside the hull. The start must be a live real triangle, since a ghost would be
// returned at once.
int TZqDelaunayTriangulation::Walk(int aStart, double x, double z, bool& aAtVertex) const {
  aAtVertex = false;
  int t = aStart;
  int turn = 0;
  // A visibility walk ends on a Delaunay triangulation; the bound only
  // turns a broken structure into an error instead of a hang.
  const size_t limit = 4 * p_tris.size() + 16;
  for (size_t step = 0; step < limit; ++step) {
    const TTri& tri = p_tris[t];
    if (IsGhost(tri)) return t;  // entered across a hull edge the point lies beyond
    bool moved = false;
    for (int k = 0; k < 3 && !moved; ++k) {
      const int e = (k + turn) % 3;
      // Crosses an edge only when the point is strictly on its far side, so a point on an edge,
      // the hull's included, counts as inside. The first edge tested rotates from step to step.
      if (Orient(tri.v[(e + 1) % 3], tri.v[(e + 2) % 3], x, z) < 0) {
        t = tri.n[e];
        moved = true;
      }
    }
    turn = (turn + 1) % 3;
    if (!moved) {
      // Only x and z are compared, so two points at one place with different heights count as the
      // same vertex.
      for (int v : tri.v)
        if (p_vertices[v].x == x && p_vertices[v].z == z) aAtVertex = true;
      return t;
    }
  }
  ZQ_ASSERT(!"triangulation walk did not end");
  return -1;
}

// Takes a freed slot before growing the arrays, so the index of a dead triangle may soon name
// another one. The links start at -1 and the caller must fill them in.
int TZqDelaunayTriangulation::NewTri(int a, int b, int c) {
  int t;
  if (!p_free.empty()) {
    t = p_free.back();
    p_free.pop_back();
  } else {
    t = static_cast<int>(p_tris.size());
    p_tris.emplace_back();
    p_mark.push_back(0);
  }
  p_tris[t] = TTri{{a, b, c}, {-1, -1, -1}, true};
  return t;
}

// Links the triangles of the list to each other across their shared edges.
void TZqDelaunayTriangulation::LinkAll(const std::vector<int>& aTris) {
  for (int t : aTris)
    for (int k = 0; k < 3; ++k) {
      // Neighbour n[k] lies across the edge opposite v[k], and two neighbours run their shared
      // edge in opposite directions. The rest of the triangulation depends on both rules.
      const int a = p_tris[t].v[(k + 1) % 3], b = p_tris[t].v[(k + 2) % 3];
      for (int u : aTris) {
        if (u == t) continue;
        for (int m = 0; m < 3; ++m)
          if (p_tris[u].v[(m + 1) % 3] == b && p_tris[u].v[(m + 2) % 3] == a) p_tris[t].n[k] = u;
      }
    }
}

// Removes the triangles whose circles hold the point and fills the hole with new ones around it. A
// point at an existing vertex changes nothing and returns false, so the height inserted first
// stays.
bool TZqDelaunayTriangulation::Insert(int p) {
  const double x = p_vertices[p].x, z = p_vertices[p].z;
  bool duplicate = false;
  const int first = Walk(p_last, x, z, duplicate);
  if (duplicate) return false;

  // The cavity: every triangle whose circumcircle holds the point, found
  // from the first across neighbours (the set is connected).
  // Marks: 1 in the cavity, 2 tested and kept; all are back at 0 when the
  // insertion ends.
  constexpr unsigned in = 1, out = 2;
  std::vector<int> cavity{first};
  p_mark[first] = in;
  struct TEdge { int a, b, outer; };
  std::vector<TEdge> boundary;
  for (size_t c = 0; c < cavity.size(); ++c) {
    const int t = cavity[c];
    for (int k = 0; k < 3; ++k) {
      const int nb = p_tris[t].n[k];
      if (p_mark[nb] == in) continue;
      if (p_mark[nb] != out) {
        if (InConflict(nb, x, z)) {
          p_mark[nb] = in;
          cavity.push_back(nb);
          continue;
        }
        p_mark[nb] = out;
      }
      // Kept in the cavity triangle's direction, so the point is on the left of each real edge and
      // the new triangles come out counterclockwise.
      boundary.push_back({p_tris[t].v[(k + 1) % 3], p_tris[t].v[(k + 2) % 3], nb});
    }
  }
  // Marks must be cleared before NewTri reuses the freed slots, or a later insertion would take an
  // old mark for a fresh test.
  for (const TEdge& e : boundary) p_mark[e.outer] = 0;
  for (int t : cavity) {
    p_tris[t].live = false;
    p_mark[t] = 0;
    p_free.push_back(t);
  }

  // Fan the cavity's boundary to the point.
  if (p_startOf.size() < p_vertices.size() + 1) p_startOf.resize(p_vertices.size() + 1, -1);
  std::vector<int> made;
  made.reserve(boundary.size());
  for (const TEdge& e : boundary) {
    if (e.a >= 0 && e.b >= 0) ZQ_ASSERT(Orient(e.a, e.b, x, z) > 0);
    const int t = NewTri(e.a, e.b, p);
    p_tris[t].n[2] = e.outer;
    // Taken after NewTri, whose growth can move the array and leave an earlier reference dangling.
    TTri& outer = p_tris[e.outer];
    for (int m = 0; m < 3; ++m)
      if (outer.v[(m + 1) % 3] == e.b && outer.v[(m + 2) % 3] == e.a) outer.n[m] = t;
    // The boundary is a closed loop in which each vertex starts one edge, so the starting vertex
    // identifies the new triangle.
    p_startOf[e.a + 1] = t;
    made.push_back(t);
    // Moves the start of the next walk off the removed triangles and onto a real one, never a
    // ghost.
    if (e.a >= 0 && e.b >= 0) p_last = t;
  }
  for (int t : made) {
    // The triangle after (a, b, p) is the one starting at b. For a loop a, b, c this joins (a, b,
    // p) to (b, c, p), then (c, a, p), and back to the first.
    const int next = p_startOf[p_tris[t].v[1] + 1];
    ZQ_ASSERT(next >= 0);
    p_tris[t].n[0] = next;  // across (b, p)
    p_tris[next].n[1] = t;  // its (p, b)
  }
  // Resets only the entries used, which costs far less than clearing the whole table for each
  // point.
  for (int t : made) p_startOf[p_tris[t].v[0] + 1] = -1;
  return true;
}

// Replaces any earlier triangulation. Fewer than three points, or points all at one place or on
// one line, leave the vertices stored but no triangles.
void TZqDelaunayTriangulation::Build(std::vector<TVertex> aPoints) {
  Clear();
  p_vertices = std::move(aPoints);
  const int n = static_cast<int>(p_vertices.size());
  if (n < 3) return;

  double minX = p_vertices[0].x, maxX = minX, minZ = p_vertices[0].z, maxZ = minZ;
  for (const TVertex& v : p_vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
  }
  // A span of 0 becomes 1, which avoids dividing 0 by 0 when the points share one x or z.
  const double spanX = maxX > minX ? maxX - minX : 1, spanZ = maxZ > minZ ? maxZ - minZ : 1;
  std::vector<uint64_t> key(n);
  for (int i = 0; i < n; ++i) {
    const auto cell = [](double t) { return static_cast<uint32_t>(std::clamp(t, 0.0, 1.0) * 65535.0); };
    key[i] = HilbertIndex(cell((p_vertices[i].x - minX) / spanX), cell((p_vertices[i].z - minZ) / spanZ));
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Points at the same place have equal keys and keep their given order, so of several duplicates
  // the first one given supplies the height.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] < key[b]; });

  // The first triangle: the first point, the next one apart from it and the
  // next one off their line.
  const auto same = [&](int a, int b) {
    return p_vertices[a].x == p_vertices[b].x && p_vertices[a].z == p_vertices[b].z;
  };
  const int p0 = order[0];
  int i1 = 1;
  while (i1 < n && same(order[i1], p0)) ++i1;
  if (i1 == n) return;
  const int p1 = order[i1];
  int i2 = i1 + 1;
  while (i2 < n && Orient(p0, p1, p_vertices[order[i2]].x, p_vertices[order[i2]].z) == 0) ++i2;
  if (i2 == n) return;
  int p2 = order[i2];
  int q1 = p1;
  // The circle test needs counterclockwise triangles, so a clockwise start has two corners
  // exchanged.
  if (Orient(p0, q1, p_vertices[p2].x, p_vertices[p2].z) < 0) std::swap(q1, p2);

  std::vector<int> start{NewTri(p0, q1, p2)};
  const TTri first = p_tris[start[0]];
  // Puts a ghost behind each edge, reversed and closed by the infinite vertex. The four triangles
  // then form a closed surface, so no neighbour link is missing and Insert can follow links
  // without testing for -1.
  for (int e = 0; e < 3; ++e) start.push_back(NewTri(first.v[(e + 2) % 3], first.v[(e + 1) % 3], kInfinite));
  LinkAll(start);
  p_last = start[0];

  for (int k = 1; k < n; ++k) {
    // Points passed over while looking for the first triangle are inserted here too; those that
    // repeat a vertex are dropped by Insert.
    if (k == i1 || k == i2) continue;
    Insert(order[k]);
  }
}

std::vector<TZqDelaunayTriangulation::TTriangle> TZqDelaunayTriangulation::Triangles() const {
  std::vector<TTriangle> result;
  for (const TTri& t : p_tris)
    if (t.live && !IsGhost(t)) result.push_back({t.v[0], t.v[1], t.v[2]});
  return result;
}

// Returns false outside the hull and leaves aHeight untouched. It remembers the triangle found, so
// queries close together walk only a little, but for that reason concurrent calls on one
// triangulation would conflict.
bool TZqDelaunayTriangulation::HeightAt(double x, double z, double& aHeight) {
  if (p_last < 0) return false;
  bool atVertex = false;
  const int found = Walk(p_last, x, z, atVertex);
  if (IsGhost(p_tris[found])) return false;
  p_last = found;
  const TTri& tri = p_tris[found];
  const TVertex& a = p_vertices[tri.v[0]];
  const TVertex& b = p_vertices[tri.v[1]];
  const TVertex& c = p_vertices[tri.v[2]];
  const double area = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
  // Each weight is the share of the area opposite its corner. For corners (0,0), (4,0), (0,4) with
  // heights 10, 20, 30, the point (1,1) has weights 0.5, 0.25 and 0.25, which gives 17.5.
  const double wa = ((b.x - x) * (c.z - z) - (b.z - z) * (c.x - x)) / area;
  const double wb = ((c.x - x) * (a.z - z) - (c.z - z) * (a.x - x)) / area;
  aHeight = wa * a.y + wb * b.y + (1 - wa - wb) * c.y;
  return true;
}

// ================================================================ patches

int32_t TZqHostTerrainPatch::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqDelaunay>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostTerrainPatch::AddPoint(double x, double y, double z, bool aBorder) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    throw EZqError("Terrain patch point (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                   std::to_string(z) + ") is not a finite position");
  p_points.push_back({x, y, z, aBorder});
  // Two separate flags: the cached triangulation is out of date, and the terrain has yet to take
  // up the patch. Building the surface settles only the first.
  p_surfaceValid = false;
  p_pending = true;
}

int TZqHostTerrainPatch::GetNumberOfBorderPoints() const {
  return static_cast<int>(std::count_if(p_points.begin(), p_points.end(), [](const auto& p) { return p.border; }));
}

// Rebuilds from all the points on the first request after a change, so adding many points in a row
// costs one build.
TZqDelaunayTriangulation& TZqHostTerrainPatch::Surface() {
  if (!p_surfaceValid) {
    p_surface.Build(p_points);
    p_surfaceValid = true;
  }
  return p_surface;
}

// ================================================================ terrain

namespace {
// Well beyond any terrain the tour or the tests make; a guard against a
// mistyped count eating the machine's memory.
constexpr int64_t kMaxNodes = 64 * 1024 * 1024;
}  // namespace

TZqHostTerrain::TZqHostTerrain() = default;
TZqHostTerrain::~TZqHostTerrain() = default;

int32_t TZqHostTerrain::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqTerrain>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostTerrain::GetGridSize(int32_t& aNumberX, int32_t& aNumberZ) {
  aNumberX = p_numberX;
  aNumberZ = p_numberZ;
}

// i and j count from 1, and heights are stored row by row along x: with 3 nodes in x, node (2, 3)
// is element 2 * 3 + 1 = 7. The reference holds only until the next SetGrid.
double& TZqHostTerrain::Node(int i, int j) {
  if (i < 1 || i > p_numberX || j < 1 || j > p_numberZ)
    throw EZqError("Terrain node (" + std::to_string(i) + ", " + std::to_string(j) + ") is outside the grid of " +
                   std::to_string(p_numberX) + " by " + std::to_string(p_numberZ) + " nodes");
  return p_heights[static_cast<size_t>(j - 1) * p_numberX + (i - 1)];
}

double TZqHostTerrain::GetNodeHeight(int32_t i, int32_t j) { return Node(i, j); }

void TZqHostTerrain::SetNodeHeight(int i, int j, double aHeight) { Node(i, j) = aHeight; }

// Discards the old heights and sets each node to aHeight. The arguments are checked first, so a
// refused grid leaves the terrain as it was.
void TZqHostTerrain::SetGrid(int aNumberX, int aNumberZ, double aStepX, double aStepZ, double aHeight) {
  if (aNumberX < 0 || aNumberZ < 0) throw EZqError("A terrain grid cannot have a negative number of nodes");
  if (!(aStepX > 0) || !(aStepZ > 0) || !std::isfinite(aStepX) || !std::isfinite(aStepZ))
    throw EZqError("A terrain grid's node spacing must be above 0");
  // Multiplied in 64 bits, because 50000 by 50000 nodes would overflow a 32-bit int and could slip
  // under the limit.
  if (static_cast<int64_t>(aNumberX) * aNumberZ > kMaxNodes)
    throw EZqError("A terrain grid of " + std::to_string(aNumberX) + " by " + std::to_string(aNumberZ) +
                   " nodes is larger than the host keeps");
  p_heights.assign(static_cast<size_t>(aNumberX) * aNumberZ, aHeight);
  p_numberX = aNumberX;
  p_numberZ = aNumberZ;
  p_stepX = aStepX;
  p_stepZ = aStepZ;
  // Called last, so that the listener finds the new size, spacing and heights in place.
  if (p_onResize) p_onResize(GetDistanceOfNorthEast());
}

TZqHostTerrainPatch* TZqHostTerrain::NewPatch() {
  p_patches.push_back(std::make_unique<TZqHostTerrainPatch>());
  return p_patches.back().get();
}

// Returns the number of heights written, so a node covered by two pending patches counts twice.
int TZqHostTerrain::ApplyPatches() {
  int changed = 0;
  for (auto& patch : p_patches)
    if (patch->IsPending()) changed += ApplyPatch(*patch);
  return changed;
}

int TZqHostTerrain::ApplyPatch(TZqHostTerrainPatch& aPatch) {
  // Marked before the early return, so a patch without a surface is also marked as applied.
  aPatch.SetApplied();
  TZqDelaunayTriangulation& surface = aPatch.Surface();
  if (surface.Empty() || p_numberX == 0 || p_numberZ == 0) return 0;
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
  for (const auto& v : surface.Vertices()) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
  }
  // Only the nodes within the patch's extent can lie on its surface.
  const auto first = [](double lo, double step) { return std::max(0.0, std::ceil(lo / step)); };
  const auto last = [](double hi, double step, int count) {
    return std::min(static_cast<double>(count - 1), std::floor(hi / step));
  };
  // With a step of 10, an extent from 12 to 47 gives nodes 2 to 4, at 20 to 40. The limits stay
  // doubles because an extent far off the grid could overflow an int; there the first exceeds the
  // last and the loop does not run.
  const double i0 = first(minX, p_stepX), i1 = last(maxX, p_stepX, p_numberX);
  const double j0 = first(minZ, p_stepZ), j1 = last(maxZ, p_stepZ, p_numberZ);
  int changed = 0;
  for (double j = j0; j <= j1; ++j) {
    // Back and forth, so that each walk starts beside the last node.
    const bool forward = static_cast<int64_t>(j - j0) % 2 == 0;
    for (double k = i0; k <= i1; ++k) {
      const double i = forward ? k : i1 - (k - i0);
      double height;
      // The extent is a rectangle but the surface may not fill it; nodes outside the hull keep
      // their height.
      if (!surface.HeightAt(i * p_stepX, j * p_stepZ, height)) continue;
      p_heights[static_cast<size_t>(j) * p_numberX + static_cast<size_t>(i)] = height;
      ++changed;
    }
  }
  return changed;
}

bool TZqHostTerrain::HeightAt(double x, double z, double& aHeight) const {
  const int nx = p_numberX, nz = p_numberZ;
  const double fi = x / p_stepX, fj = z / p_stepZ;
  // Written as a negated range test so that NaN is refused as well. At least two nodes each way
  // are needed to form a cell.
  if (nx < 2 || nz < 2 || !(fi >= 0 && fj >= 0 && fi <= nx - 1 && fj <= nz - 1)) return false;
  // A point on the far edge belongs to the last cell: with 5 nodes and fi = 4, i is 3 and u is 1,
  // so node i + 1 still exists.
  const int i = std::min(static_cast<int>(fi), nx - 2), j = std::min(static_cast<int>(fj), nz - 2);
  const double u = fi - i, v = fj - j;
  auto node = [&](int a, int b) { return p_heights[static_cast<size_t>(b) * nx + a]; };
  // Corner heights 0, 10, 20 and 50 give 0 + 5 + 10 + 0.25 * 20 = 20 in the middle of the cell,
  // which is their mean.
  const double h00 = node(i, j), h10 = node(i + 1, j), h01 = node(i, j + 1), h11 = node(i + 1, j + 1);
  // In this form a level cell gives its height exactly.
  aHeight = h00 + u * (h10 - h00) + v * (h01 - h00) + u * v * (h11 - h10 - h01 + h00);
  return true;
}

// Takes the ground as 0 off the grid. Callers that must tell this from a real height of 0 need
// HeightAt.
double TZqHostTerrain::GroundAt(double x, double z) const {
  double h = 0;
  return HeightAt(x, z, h) ? h : 0;
}
