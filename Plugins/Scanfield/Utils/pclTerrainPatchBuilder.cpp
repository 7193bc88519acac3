/*
 * Turns the points of one cloud into a terrain patch, by one of two paths that Execute picks after
 * storing the cloud in p_PCL. The direct path fixes the area first, adds the border ring and then
 * runs the cloud's points straight into the patch. The reducing path fills the grid first, because
 * its area is the extent of what the grid took in, and makes a patch just when something is there.
 * On both paths the ring comes before the ground points, since AddBorderRing also narrows the area
 * they are tested against. Both end in ApplyPatches.
 */
#include "Utils/pclTerrainPatchBuilder.h"

#include <algorithm>
#include <cmath>

#include "core/CPPPluginResIDs.h"
#include "Korvan/ZqProgressDlg.h"
#include "Transmute/TerrainFastGrid.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTerrain.h"
#include "stores/pclCloudView.h"

namespace {

constexpr int kProgressInterval = 10000;
constexpr int kPartitionCaption = 89;

// An area of the ground plane in scene metres, bounds included.
struct TArea {
  double x0, x1, z0, z1;
  bool Holds(double x, double z) const { return x0 <= x && x <= x1 && z0 <= z && z <= z1; }
};

// The range rectangle's area in the scene.
TArea RangeArea(const TDoubleRect& aRange, double aNorthSouth) {
  // Top and Bottom change roles because z runs against the northing: with a north-south extent of
  // 800, Top 700 and Bottom 100 give z0 = 100 and z1 = 700.
  return {aRange.Left, aRange.Right, aNorthSouth - aRange.Top, aNorthSouth - aRange.Bottom};
}

// Half-way values go to the even neighbour.
double RoundEven(double v) { return std::nearbyint(v); }

// A ring index held to [lo, hi]; NaN goes to lo.
double HoldIndex(double v, double lo, double hi) { return !(v >= lo) ? lo : std::min(v, hi); }

// Adds the terrain nodes of a ring around the area as border points, at
// least 1 m plus half a node spacing outside it (before the ring is held
// to the grid), and shrinks the area so that the points added later stay a
// node spacing inside the ring.
void AddBorderRing(IZqTerrain& aTerrain, IZqDelaunay& aPatch, TArea& aArea) {
  int32_t nx = 0, nz = 0;
  aTerrain.GetGridSize(nx, nz);
  const double sx = aTerrain.GetStepX(), sz = aTerrain.GetStepZ();
  // Held also on the far side (i0 to nx, i1 to -1): that only keeps an
  // empty ring empty, and the indexes within int's reach.
  const double i0 = HoldIndex(RoundEven((aArea.x0 - 1) / sx) - 1, 0, nx);
  // With a step of 2 m and an area from 10 to 20, i0 is RoundEven(4.5) - 1 = 3 and i1 is
  // RoundEven(10.5) + 1 = 11, so the ring runs at x = 6 and x = 22.
  const double i1 = HoldIndex(RoundEven((aArea.x1 + 1) / sx) + 1, -1, nx - 1.0);
  const double j0 = HoldIndex(RoundEven((aArea.z0 - 1) / sz) - 1, 0, nz);
  const double j1 = HoldIndex(RoundEven((aArea.z1 + 1) / sz) + 1, -1, nz - 1.0);
  const int ia = static_cast<int>(i0), ib = static_cast<int>(i1);
  const int ja = static_cast<int>(j0), jb = static_cast<int>(j1);
  const auto add = [&](int i, int j) {
    const float x = static_cast<float>(i * sx);
    // The height is asked for with indexes one higher than those the position is made from: the
    // node at x = 0, z = 0 is (1, 1) here.
    const float y = static_cast<float>(aTerrain.GetNodeHeight(i + 1, j + 1));
    const float z = static_cast<float>(j * sz);
    aPatch.AddPoint(x, y, z, true);
  };
  for (int i = ia; i <= ib; ++i) {
    // The outer columns go in whole and those between give just their first and last node, so no
    // node is added twice. Columns 3 to 5 with rows 2 to 4 give 3 + 2 + 3 = 8 nodes.
    if (i == ia || i == ib) {
      for (int j = ja; j <= jb; ++j) add(i, j);
    } else if (ja <= jb) {
      add(i, ja);
      if (jb != ja) add(i, jb);
    }
  }
  // The held indexes count here, so an area reaching past the terrain is cut back: with a 2 m step
  // and x0 = -5, i0 is held to 0 and x0 becomes 2. A ring wholly off the grid leaves x0 above x1,
  // and Holds then refuses every point.
  aArea.x0 = std::max(aArea.x0, (i0 + 1) * sx);
  aArea.x1 = std::min(aArea.x1, (i1 - 1) * sx);
  aArea.z0 = std::max(aArea.z0, (j0 + 1) * sz);
  aArea.z1 = std::min(aArea.z1, (j1 - 1) * sz);
}

}  // namespace

void pclTerrainPatchBuilderClass::AfterConstruction() {
  TObject::AfterConstruction();
  p_Project = ZqOpenProject();
}

void pclTerrainPatchBuilderClass::BeforeDestruction() {
  p_Project = nullptr;
  TObject::BeforeDestruction();
}

void pclTerrainPatchBuilderClass::SetReduction(bool aValue) {
  if (p_Reduction != aValue) p_Reduction = aValue;
}

void pclTerrainPatchBuilderClass::SetAccurate(float aValue) {
  if (p_Accurate != aValue) p_Accurate = aValue;
}

void pclTerrainPatchBuilderClass::SetProgress(TZqProgressDlg* aValue) {
  if (p_Progress != aValue) p_Progress = aValue;
}

IZqDelaunay* pclTerrainPatchBuilderClass::Execute(pclCloudViewClass* aPCL, const TDoubleRect& aRange,
                                                  bool aCheckRange) {
  ZQ_ASSERT(aPCL != nullptr);
  p_PCL = aPCL;
  return p_Reduction ? ConvertToPatchWithReduction(aRange, aCheckRange) : ConvertToPatch(aRange, aCheckRange);
}

IZqTerrain* pclTerrainPatchBuilderClass::Terrain() const {
  IZqTerrain* terrain = p_Project->GetTerrain();
  if (!terrain) throw EZqError("The project has no terrain to take a terrain patch");
  return terrain;
}

IZqDelaunay* pclTerrainPatchBuilderClass::NewPatch() const {
  IZqDelaunay* patch = p_Project->NewTerrainPatch();
  if (!patch) throw EZqError("The project gave no new terrain patch");
  return patch;
}

TPoint3D pclTerrainPatchBuilderClass::ScenePoint(int k) { return p_PCL->Trunsform(ToPoint3D(p_PCL->GetPoint(k))); }

void pclTerrainPatchBuilderClass::ReportProgress(int k, int aCount) {
  // Callers pass k below aCount, so the division never meets a zero count. Point 10000 of 40000
  // reports 25.
  if (p_Progress && k % kProgressInterval == 0) p_Progress->Progress(RoundEven(100.0 * k / aCount));
}

void pclTerrainPatchBuilderClass::ApplyPatches() {
  p_Project->ApplyTerrainPatches();
  Terrain()->Refresh();
}

IZqDelaunay* pclTerrainPatchBuilderClass::ConvertToPatch(const TDoubleRect& aRange, bool aCheckRange) {
  ZQ_ASSERT(p_Project != nullptr);
  // Set up ahead of the calls that can throw, so that the dialog is finished after an error too.
  TZqScopeExit finish([this] {
    if (p_Progress) p_Progress->Finish(true);
  });
  // Fetched before NewPatch, so a project without terrain throws before any patch is made.
  IZqTerrain& terrain = *Terrain();
  int32_t nx = 0, nz = 0;
  terrain.GetGridSize(nx, nz);

  TArea area;
  if (aCheckRange) {
    area = RangeArea(aRange, terrain.GetStepZ() * nz);
  } else {
    // The cloud's box in the scene: all eight corners, so that a turned
    // cloud is covered whole.
    const TDoubleVolume v = p_PCL->GetVolume();
    const double xs[2] = {v.x1, v.x2}, ys[2] = {v.y1, v.y2}, zs[2] = {v.z1, v.z2};
    bool first = true;
    for (double x : xs)
      for (double y : ys)
        for (double z : zs) {
          const TPoint3D c = p_PCL->Trunsform({x, y, z});
          if (first) area = {c.x, c.x, c.z, c.z};
          area = {std::min(area.x0, c.x), std::max(area.x1, c.x), std::min(area.z0, c.z), std::max(area.z1, c.z)};
          first = false;
        }
  }

  IZqDelaunay& patch = *NewPatch();
  AddBorderRing(terrain, patch, area);
  const int n = p_PCL->GetNumberOfPoints();
  for (int k = 0; k < n; ++k) {
    ReportProgress(k, n);
    const TPoint3D p = ScenePoint(k);
    // This test applies without aCheckRange as well, because the area was narrowed to stay inside
    // the ring.
    if (area.Holds(p.x, p.z)) patch.AddPoint(p.x, p.y, p.z, false);
  }
  ApplyPatches();
  return &patch;
}

IZqDelaunay* pclTerrainPatchBuilderClass::ConvertToPatchWithReduction(const TDoubleRect& aRange, bool aCheckRange) {
  ZQ_ASSERT(p_Project != nullptr);
  // The initial value of 0 fails here, so SetAccurate has to come before a run with reduction.
  ZQ_ASSERT(p_Accurate > 0.0001);
  IZqTerrain& terrain = *Terrain();
  int32_t nx = 0, nz = 0;
  terrain.GetGridSize(nx, nz);
  const TArea range = RangeArea(aRange, terrain.GetStepZ() * nz);

  Owned<TTerrainFastGridClass> grid = Create<TTerrainFastGridClass>(static_cast<double>(p_Accurate), 1, 3, 2);
  TZqScopeExit finish([&] {
    grid->Clear();
    if (p_Progress) p_Progress->Finish(true);
  });
  if (p_Progress) p_Progress->Execute(CPPPluginRes.GetString(kPartitionCaption), 1, false);

  const int n = p_PCL->GetNumberOfPoints();
  for (int k = 0; k < n; ++k) {
    ReportProgress(k, n);
    const TPoint3D p = ScenePoint(k);
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
    if (!aCheckRange || range.Holds(x, z)) grid->AddPoint(x, y, z, 0);
  }

  IZqDelaunay* patch = nullptr;
  // With an empty grid no patch is made and the answer stays nullptr, though ApplyPatches still
  // runs.
  if (grid->GetNumberOfLines() > 0 && grid->GetNumberOfPoints() > 0) {
    TArea area;
    double minY, maxY;
    grid->GetMinMax(area.x0, area.x1, area.z0, area.z1, minY, maxY);
    // Copied before AddBorderRing moves the area's bounds; the cell centres below must count from
    // the grid's own corner. With minX = 100 and a cell of 0.5, column 3 is looked up at 101.75.
    const double minX = area.x0, minZ = area.z0;
    patch = NewPatch();
    AddBorderRing(terrain, *patch, area);
    const double cell = grid->GetCellSize();
    const int cols = grid->GetColCount(), rows = grid->GetRowCount();
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) {
        const TTerrainFastGridCell* p = grid->GetCell(minX + c * cell + cell / 2, minZ + r * cell + cell / 2);
        // What goes in is the point the cell holds, not the cell's centre, so it needs its own
        // test against the narrowed area.
        if (p && area.Holds(p->X, p->Z)) patch->AddPoint(p->X, p->Y, p->Z, false);
      }
  }
  grid->Clear();
  ApplyPatches();
  return patch;
}
