// The project's terrain as plug-ins see it: a regular grid of node heights,
// and the patches through which new ground is triangulated into it.
//
// Scene x is the easting and scene y the height; scene z runs from north to
// south. Node (i, j), both counted from 1, stands at scene
// ((i - 1) * GetStepX(), height, (j - 1) * GetStepZ()).
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqTerrain : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{21042F5C-CD7D-4459-A6DB-C28FA198951A}");
  // The terrain's north-south extent in metres: GetStepZ times the number of
  // nodes along z.
  virtual double GetDistanceOfNorthEast() = 0;
  // The east-west extent in metres: GetStepX times the number of nodes along x.
  virtual double GetDistanceOfEastWest() = 0;
  // The number of nodes along x (columns) and along z (rows).
  virtual void GetGridSize(int32_t& aNumberX, int32_t& aNumberZ) = 0;
  // The node spacing; on a grid whose steps differ, that along z.
  virtual double GetGridSpacing() = 0;
  virtual double GetStepX() = 0;
  virtual double GetStepZ() = 0;
  // i from 1 to the number along x, j from 1 to the number along z; any
  // other node raises EZqError.
  virtual double GetNodeHeight(int32_t i, int32_t j) = 0;
  // Rebuilds what the host shows of the terrain after its heights changed.
  virtual void Refresh() = 0;
};

// A terrain patch: points that the host triangulates (Delaunay, in the
// ground plane x, z) into a surface replacing the terrain it covers when the
// project applies its patches. Border points are nodes of the existing
// terrain that tie the patch in; the others are new ground.
struct ZQ_API IZqDelaunay : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{064931E4-F930-4F9F-B93C-22EC22DB3563}");
  // A coordinate that is not finite raises EZqError.
  virtual void AddPoint(double x, double y, double z, bool aBorder) = 0;
};
