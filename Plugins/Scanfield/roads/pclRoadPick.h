// Picking among points of a centre line in the 3D view: as the scan plane
// picks, with the matrices the cloud recorded at its last draw.
#pragma once

#include <cstdint>
#include <vector>

#include "ZqCore/ZqTypes.h"

struct pclPickPointType {
  TPoint3D Point;  // cloud coordinates
  int32_t Index;   // what the pick answers for it
};

// The 0-based place in aPoints of the point nearest to window pixel (X, Y)
// when it is strictly nearer than aDistance (or aIndex is -1) and no more
// than 30 pixels away; aIndex and aDistance then take its index and
// distance. -1, with both untouched, otherwise.
int pclPickNearest(const std::vector<pclPickPointType>& aPoints, const double (&aModel)[16],
                   const double (&aProjection)[16], const int32_t (&aViewport)[4], int X, int Y, int& aIndex,
                   double& aDistance);
