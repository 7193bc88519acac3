// Trajectories that a road-stretch analysis follows: each gives the
// projection plane at a distance along itself.
#pragma once

#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "roads/pclPluginUtils.h"

struct IZqRoad;
struct IZqPiecewiseHermiteCurve;

class TTrajectoryWrapperClass : public TObject {
 public:
  virtual PlaneType DefineProjectionPlaneAtDistance(double aDistance) = 0;

  // Declared over the point list; nothing fills it.
  GLPointType GetTrajectoryPoint(int aIndex) const;
  void SetTrajectoryPoint(int aIndex, float x, float y, float z, float w);

 protected:
  std::vector<GLPointType> p_TrajectoryPointList;
  std::vector<PlaneType> p_ProjectionPlaneList;
};

// A host road: the plane through the centre-line point at the distance,
// normal to the road's direction there (a unit vector).
class TTrajectoryWrapperRoadClass : public TTrajectoryWrapperClass {
 public:
  explicit TTrajectoryWrapperRoadClass(IZqRoad* aRoad) : p_roadTrajectory(aRoad) {}
  PlaneType DefineProjectionPlaneAtDistance(double aDistance) override;
  IZqRoad* GetRoad() const { return p_roadTrajectory; }

 private:
  IZqRoad* p_roadTrajectory;  // the host's
};

// A flight path: the plane through the curve's point at the distance, its
// normal the curve's tangent there as the curve gives it.
class TTrajectoryWrapperFlightPathClass : public TTrajectoryWrapperClass {
 public:
  explicit TTrajectoryWrapperFlightPathClass(IZqPiecewiseHermiteCurve* aCurve) : p_flightTrajectory(aCurve) {}
  PlaneType DefineProjectionPlaneAtDistance(double aDistance) override;

 private:
  IZqPiecewiseHermiteCurve* p_flightTrajectory;  // the host's
};
