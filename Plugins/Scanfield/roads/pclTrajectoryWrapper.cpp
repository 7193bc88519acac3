/*
 * Turns a distance along a host road or a flight path into a projection plane: the curve's point
 * there becomes p, its direction becomes n, and n's w is set to 0. The base class adds
 * range-checked, 0-based access to a point list that the plane calculation does not use.
 */
#include "roads/pclTrajectoryWrapper.h"

#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqRoads.h"

GLPointType TTrajectoryWrapperClass::GetTrajectoryPoint(int aIndex) const {
  if (aIndex < 0 || aIndex >= static_cast<int>(p_TrajectoryPointList.size())) throw EZqError("List Index error");
  return p_TrajectoryPointList[static_cast<size_t>(aIndex)];
}

void TTrajectoryWrapperClass::SetTrajectoryPoint(int aIndex, float x, float y, float z, float w) {
  if (aIndex < 0 || aIndex >= static_cast<int>(p_TrajectoryPointList.size())) throw EZqError("List Index error");
  p_TrajectoryPointList[static_cast<size_t>(aIndex)] = {x, y, z, w};
}

PlaneType TTrajectoryWrapperRoadClass::DefineProjectionPlaneAtDistance(double aDistance) {
  const TPoint3D point = p_roadTrajectory->GetPositionAtDistance(aDistance, 0);
  // Graded, the plane leans with the road.
  const TPoint3D direction = p_roadTrajectory->GetDirectionAtDistance(aDistance);
  // The direction is scaled to unit length with its slope kept: (3, 0, 4) has length 5 and gives
  // the normal (0.6, 0, 0.8).
  const double length = VectorLength(direction);
  PlaneType plane;
  plane.p = GLPointFrom(point);
  plane.n = GLPointFrom(direction / length);
  plane.n.w = 0;
  return plane;
}

PlaneType TTrajectoryWrapperFlightPathClass::DefineProjectionPlaneAtDistance(double aDistance) {
  PlaneType plane;
  plane.p = GLPointFrom(p_flightTrajectory->GetPointAtDistance(aDistance));
  plane.n = GLPointFrom(p_flightTrajectory->GetTangentAtDistance(aDistance));
  plane.n.w = 0;
  return plane;
}
