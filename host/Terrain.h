// The stand-in host's terrain: a regular grid of node heights, the patches
// plug-ins fill with points, and the Delaunay triangulation that turns a
// patch into the surface whose heights replace the nodes it covers.
//
// The triangulation works in the ground plane (x, z); y is the height it
// carries. Its orientation and in-circle tests are exact (adaptive: a
// floating-point estimate with an error bound, exact expansion arithmetic
// where the estimate cannot decide), so grids of cocircular and collinear
// points triangulate as reliably as scattered ones.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "ZqPluginCore/ZqTerrain.h"

// The sign tells: > 0 when a, b, c turn counter-clockwise in the plane of
// the first and second coordinates (x to the right, the second upwards),
// < 0 clockwise, 0 collinear. The magnitude is not meaningful.
double ZqOrient2D(double ax, double ay, double bx, double by, double cx, double cy);
// For a, b, c counter-clockwise: > 0 when d lies inside their circumcircle,
// < 0 outside, 0 on it.
double ZqInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

class TZqDelaunayTriangulation {
 public:
  struct TVertex {
    double x = 0, y = 0, z = 0;
    bool border = false;
  };
  // Vertex indexes, counter-clockwise in (x, z) by ZqOrient2D.
  using TTriangle = std::array<int, 3>;

  // Triangulates the points in (x, z); a point at the (x, z) of an earlier
  // one takes no part. Fewer than three points, or all on one line, give no
  // triangle.
  void Build(std::vector<TVertex> aPoints);
  void Clear();

  // The points as given to Build; triangles refer to them by index.
  const std::vector<TVertex>& Vertices() const { return p_vertices; }
  std::vector<TTriangle> Triangles() const;
  bool Empty() const { return p_last < 0; }

  // The surface's height above (x, z), interpolated linearly in the
  // triangle holding the position (edges and corners included); false
  // outside the triangulation's convex hull.
  bool HeightAt(double x, double z, double& aHeight);

 private:
  static constexpr int kInfinite = -1;
  // A triangle or, with one corner kInfinite, a ghost beyond a hull edge.
  // n[k] is the neighbour across the edge opposite v[k].
  struct TTri {
    int v[3];
    int n[3];
    bool live;
  };

  bool IsGhost(const TTri& t) const { return t.v[0] < 0 || t.v[1] < 0 || t.v[2] < 0; }
  double Orient(int a, int b, double x, double z) const;
  bool InConflict(int t, double x, double z) const;
  // Walks from aStart towards the point: answers the finite triangle holding
  // it (edges and corners included; aAtVertex when it is a corner), or the
  // ghost beyond the hull edge it lies outside of. Either is in conflict
  // with the point unless it is a corner.
  int Walk(int aStart, double x, double z, bool& aAtVertex) const;
  bool Insert(int aVertex);
  int NewTri(int a, int b, int c);
  void LinkAll(const std::vector<int>& aTris);

  std::vector<TVertex> p_vertices;
  std::vector<TTri> p_tris;
  std::vector<int> p_free;
  int p_last = -1;  // a live finite triangle: where walks start
  // Scratch of one insertion, kept to avoid reallocating.
  std::vector<unsigned> p_mark;
  std::vector<int> p_startOf;
};

// One patch: the points a plug-in added, triangulated when applied.
class TZqHostTerrainPatch final : public IZqDelaunay {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  void AddPoint(double x, double y, double z, bool aBorder) override;

  const std::vector<TZqDelaunayTriangulation::TVertex>& Points() const { return p_points; }
  int GetNumberOfBorderPoints() const;
  // Points came since the patch was last applied.
  bool IsPending() const { return p_pending; }
  // The triangulation of the points, built anew when points came since.
  TZqDelaunayTriangulation& Surface();
  void SetApplied() { p_pending = false; }

 private:
  std::vector<TZqDelaunayTriangulation::TVertex> p_points;
  TZqDelaunayTriangulation p_surface;
  bool p_surfaceValid = false;
  bool p_pending = false;
};

// A new terrain has no nodes. Node (i, j) from 1 stands at scene
// ((i - 1) * step x, height, (j - 1) * step z).
class TZqHostTerrain final : public IZqTerrain {
 public:
  TZqHostTerrain();
  ~TZqHostTerrain() override;
  TZqHostTerrain(const TZqHostTerrain&) = delete;
  TZqHostTerrain& operator=(const TZqHostTerrain&) = delete;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  double GetDistanceOfNorthEast() override { return NorthSouthExtent(); }
  // The height reference H: plan y = H - z.
  double NorthSouthExtent() const { return p_stepZ * p_numberZ; }
  double GetDistanceOfEastWest() override { return p_stepX * p_numberX; }
  void GetGridSize(int32_t& aNumberX, int32_t& aNumberZ) override;
  double GetGridSpacing() override { return p_stepZ; }
  double GetStepX() override { return p_stepX; }
  double GetStepZ() override { return p_stepZ; }
  double GetNodeHeight(int32_t i, int32_t j) override;
  void Refresh() override { ++p_refreshCount; }

  // ---- the host's side
  // Every node at aHeight. Throws EZqError for a negative count, a step not
  // above 0 or more nodes than the host keeps; the grid stays as it was.
  void SetGrid(int aNumberX, int aNumberZ, double aStepX, double aStepZ, double aHeight = 0);
  void SetNodeHeight(int i, int j, double aHeight);
  int GetRefreshCount() const { return p_refreshCount; }
  // The surface's height above (x, z), bilinear within a grid cell; false
  // off the grid (or without one).
  bool HeightAt(double x, double z, double& aHeight) const;
  // The same, 0 off the grid: what roads and intersections stand on.
  double GroundAt(double x, double z) const;
  // Told the north-south extent whenever the grid changes (the project keeps
  // its coordinate system in step with it).
  void SetOnResize(std::function<void(double)> aHandler) { p_onResize = std::move(aHandler); }

  TZqHostTerrainPatch* NewPatch();
  int GetNumberOfPatches() const { return static_cast<int>(p_patches.size()); }
  TZqHostTerrainPatch* GetPatch(int aIndex) const { return p_patches.at(aIndex).get(); }
  // Applies the pending patches in the order they were made; answers the
  // number of nodes whose height was set.
  int ApplyPatches();
  // Sets every node inside the patch's surface to the surface's height
  // there; nodes outside keep theirs. Answers the number of nodes set.
  int ApplyPatch(TZqHostTerrainPatch& aPatch);

 private:
  double& Node(int i, int j);  // from 1, checked

  int p_numberX = 0;
  int p_numberZ = 0;
  double p_stepX = 1;
  double p_stepZ = 1;
  std::vector<double> p_heights;  // row by row: index (j - 1) * numberX + (i - 1)
  int p_refreshCount = 0;
  std::function<void(double)> p_onResize;
  std::vector<std::unique_ptr<TZqHostTerrainPatch>> p_patches;
};
