/*
 * Finds the points of a cloud that lie in one region or in all of several, and hands them to a
 * callback. Both searches share one walk over the octree, which first tests a leaf's bounding
 * sphere and then its points, using the same predicate with a radius or with zero. The remaining
 * functions build the region lists such a search takes.
 */
#include "regions/pclPointCloudSearch.h"

#include <algorithm>

#include "stores/pclOctree.h"
#include "stores/pclCloudView.h"
#include "regions/pclRegion.h"

namespace {

// Walks the leaves whose bounding sphere passes aInside, then their points
// that pass it exactly, handing each to the callback until it answers false.
template <class Inside>
bool SearchLeaves(pclCloudViewClass& aCloud, Inside aInside,
                  const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData) {
  ZQ_ASSERT(aHitPointCallbackProc != nullptr);
  Owned<pclOctreeLeafIteratorClass> leaves = aCloud.GetOctreeLeafIterator();
  // A cloud without an iterator has no hits, which counts as a finished search.
  if (!leaves) return true;
  for (pclOctreeCustomLeafClass* leaf : *leaves) {
    const TPoint3D centre = aCloud.Trunsform(leaf->Centroid());
    // A sphere that misses the region rules out the whole leaf without reading its points.
    if (!aInside(centre, leaf->CubeSize() * pclLeafBoundingRadius)) continue;
    const int n = leaf->GetNumberOfPoints();
    for (int j = 1; j <= n; ++j) {
      const TPoint3D q = aCloud.Trunsform(ToPoint3D(leaf->GetPoint(j)));
      if (!aInside(q, 0)) continue;
      const TColor4B c = leaf->GetColor(j);
      // False means the callback stopped the search, not that nothing was found.
      if (!aHitPointCallbackProc(aCloud.HostObject(), PCLPointAndColorType{q, TColor3B{c.r, c.g, c.b}}, aData)) return false;
    }
  }
  return true;
}

}  // namespace

bool pclSearchCloudPointsBy(pclCloudViewClass& aCloud, pclCustomRegionClass& aRegion,
                            const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData) {
  return SearchLeaves(
      aCloud,
      [&](const TPoint3D& aPoint, double aRadius) { return aRegion.IsInside(aPoint, aRadius); },
      aHitPointCallbackProc, aData);
}

bool pclSearchCloudPointsEx(pclCloudViewClass& aCloud, const std::vector<pclCustomRegionClass*>& aRegions,
                            const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData) {
  return SearchLeaves(
      aCloud,
      [&](const TPoint3D& aPoint, double aRadius) {
        // Null entries set no condition, and an empty list lets every point through.
        return std::all_of(aRegions.begin(), aRegions.end(),
                           [&](pclCustomRegionClass* r) { return !r || r->IsInside(aPoint, aRadius); });
      },
      aHitPointCallbackProc, aData);
}

// Gives nullptr for a null pointer or for an implementation not built on pclCustomRegionClass.
pclCustomRegionClass* pclRegionOf(IzqPclRegion* aRegion) { return dynamic_cast<pclCustomRegionClass*>(aRegion); }

namespace {

template <class T, class ToRegion>
std::vector<pclCustomRegionClass*> RegionsUpTo(const std::vector<T>& aRegions, int aHighestIndex, ToRegion aToRegion) {
  std::vector<pclCustomRegionClass*> result;
  // The index is inclusive: 5 with three regions stops at 2. The size is made signed before
  // subtracting, so an empty list gives -1 and no pass.
  const int last = std::min(aHighestIndex, static_cast<int>(aRegions.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (pclCustomRegionClass* region = aToRegion(aRegions[static_cast<size_t>(i)])) result.push_back(region);
  return result;
}

}  // namespace

std::vector<pclCustomRegionClass*> pclRegionsOf(const std::vector<IzqPclRegion*>& aRegions, int aHighestIndex) {
  // Regions that do not convert are left out, so positions in the result can differ from those in
  // aRegions.
  return RegionsUpTo(aRegions, aHighestIndex, pclRegionOf);
}

std::vector<pclCustomRegionClass*> pclRegionsUpTo(const std::vector<pclCustomRegionClass*>& aRegions,
                                                  int aHighestIndex) {
  return RegionsUpTo(aRegions, aHighestIndex, [](pclCustomRegionClass* r) { return r; });
}
