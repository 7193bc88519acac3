// Searching the points of a cloud that lie inside selection regions. Whole
// octree leaves are tested first, each by one sphere around its centre;
// only the points of the leaves that pass are tested one by one. A cloud
// without an octree store (not loaded, or a flat mobile-mapping store)
// finds nothing.
#pragma once

#include <vector>

#include "ZqPluginCore/ZqPointsCloud.h"

class pclCloudViewClass;
class pclCustomRegionClass;
struct IzqPclRegion;

// The sphere a leaf is tested with, in cube sizes: the one around the whole
// cube, so that no leaf holding a point inside is passed over.
inline constexpr double pclLeafBoundingRadius = 0.866025403;

// The callback gets the cloud, each hit's scene position and colour, and
// aData; its false ends the search, whose answer is then false. True when
// the search went through.
bool pclSearchCloudPointsBy(pclCloudViewClass& aCloud, pclCustomRegionClass& aRegion,
                            const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData);
// A point must lie inside every region; with no region every point is a hit.
bool pclSearchCloudPointsEx(pclCloudViewClass& aCloud, const std::vector<pclCustomRegionClass*>& aRegions,
                            const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData);

// The region object behind a host region; nullptr for none or for a region
// that is not one of this plug-in's.
pclCustomRegionClass* pclRegionOf(IzqPclRegion* aRegion);
// The entries up to aHighestIndex (the last index to take), as region
// objects; entries that are none or not this plug-in's are dropped.
std::vector<pclCustomRegionClass*> pclRegionsOf(const std::vector<IzqPclRegion*>& aRegions, int aHighestIndex);
std::vector<pclCustomRegionClass*> pclRegionsUpTo(const std::vector<pclCustomRegionClass*>& aRegions,
                                                  int aHighestIndex);
