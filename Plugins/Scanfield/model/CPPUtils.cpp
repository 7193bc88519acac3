/*
 * Holds independent helpers that keep no state between calls, apart from the two drag points. The
 * two coordinate conversions undo each other and share the terrain extent and the option's
 * offsets. The search for free address space parses the kernel's own list of mappings, and the
 * model lookup walks a project's instances.
 */
#include "model/CPPUtils.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <string>

#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTerrain.h"

// When the result is false aRect is left as it was.
bool TZqPaintBoxDisplayerClass::RectCreatedByMouseDownUP(TRect& aRect) const {
  const TPoint& a = p_PosKeyDown;
  const TPoint& b = p_PosKeyUP;
  if (a.X == b.X || a.Y == b.Y) return false;
  aRect.Left = std::min(a.X, b.X);
  aRect.Right = std::max(a.X, b.X);
  aRect.Top = std::max(a.Y, b.Y);
  aRect.Bottom = std::min(a.Y, b.Y);
  return true;
}

double GetDistanceOFNorthEast(IZqTerrain* aTerrain) {
  ZQ_ASSERT(aTerrain);
  return aTerrain->GetDistanceOfNorthEast();
}

void ConvertCornidateWorld2RD(double x, double z, double& rdX, double& rdY, IZqTerrain* aTerrain,
                              IZqCoordinateSystemOption* aOption) {
  ZQ_ASSERT(aOption);
  const double northSouth = GetDistanceOFNorthEast(aTerrain);
  rdX = x - aOption->GetWorldOffsetX();
  // The north-south axis is flipped: with extent 1000, Z offset 100 and z 300, rdY is 1000 - 200 =
  // 800, and the way back gives 100 + 1000 - 800 = 300.
  rdY = northSouth - (z - aOption->GetWorldOffsetZ());
}

void ConvertCornidateRD2World(double rdX, double rdY, double& x, double& z, IZqTerrain* aTerrain,
                              IZqCoordinateSystemOption* aOption) {
  ZQ_ASSERT(aOption);
  const double northSouth = GetDistanceOFNorthEast(aTerrain);
  x = rdX + aOption->GetWorldOffsetX();
  z = aOption->GetWorldOffsetZ() + northSouth - rdY;
}

uint64_t GetLargestFreeMemRegion() {
  constexpr uint64_t kLimit = uint64_t{1} << 31;
  // The kernel lists the mapped regions in address order, one a line,
  // beginning "start-end" in hexadecimal.
  std::ifstream maps("/proc/self/maps");
  if (!maps) return 0;
  // freeFrom is the end of the mapped space seen so far, so a gap is the distance from it to the
  // next region's start.
  uint64_t freeFrom = 0, largest = 0;
  std::string line;
  while (std::getline(maps, line)) {
    size_t dash = line.find('-');
    if (dash == std::string::npos) return 0;
    size_t stop = line.find(' ', dash);
    uint64_t start = 0, end = 0;
    try {
      start = std::stoull(line.substr(0, dash), nullptr, 16);
      end = std::stoull(line.substr(dash + 1, stop - dash - 1), nullptr, 16);
    } catch (const std::exception&) {
      return 0;
    }
    // The list is in address order, so no later region can begin below the limit.
    if (start >= kLimit) break;
    if (start > freeFrom) largest = std::max(largest, start - freeFrom);
    freeFrom = std::max(freeFrom, end);
  }
  // The stretch after the last low region counts too; a region that crosses the limit leaves none.
  if (freeFrom < kLimit) largest = std::max(largest, kLimit - freeFrom);
  return largest;
}

IZqModelInstance* FindModelInstance(IZqProjectForRoad* aProject, const std::string& aName) {
  if (!aProject) return nullptr;
  for (int i = 1; i <= aProject->GetModelInstanceCount(); ++i) {  // numbered from 1
    IZqModelInstance* instance = aProject->GetModelInstance(i);
    if (!instance) continue;
    IZqModelResource* model = instance->GetModelResource();
    if (model && model->GetName() == aName) return instance;
  }
  return nullptr;
}
