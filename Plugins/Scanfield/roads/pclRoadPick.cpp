/*
 * Projects the candidate points to the window and keeps the one nearest to the cursor, starting
 * from the caller's best so that several lists can compete through the same aIndex and aDistance.
 */
#include "roads/pclRoadPick.h"

#include <cmath>

#include "ZqGL/ZqGLEntry.h"

namespace {
constexpr double kPickRadius = 30;  // pixels
}

int pclPickNearest(const std::vector<pclPickPointType>& aPoints, const double (&aModel)[16],
                   const double (&aProjection)[16], const int32_t (&aViewport)[4], int X, int Y, int& aIndex,
                   double& aDistance) {
  int bestIndex = aIndex;
  double bestDistance = aDistance;
  int winner = -1;
  for (size_t i = 0; i < aPoints.size(); ++i) {
    const TPoint3D& p = aPoints[i].Point;
    double wx = 0, wy = 0, wz = 0;
    if (gluProject(p.x, p.y, p.z, aModel, aProjection, aViewport, &wx, &wy, &wz) != GL_TRUE) continue;
    // gluProject counts y from the bottom, the cursor from the top: in a viewport 600 high, 580
    // becomes 20.
    wy = aViewport[3] - wy;
    const double d = std::hypot(wx - X, wy - Y);
    if (bestIndex == -1 || d < bestDistance) {
      bestIndex = aPoints[i].Index;
      bestDistance = d;
      winner = static_cast<int>(i);
    }
  }
  if (winner < 0 || bestDistance > kPickRadius) return -1;
  aIndex = bestIndex;
  aDistance = bestDistance;
  return winner;
}
