// Host take-over: near the driven car a simulated car is handed to the
// host's own traffic, as a traffic vehicle on the nearest suitable lane,
// and given back to its recording once both are out of the radius.
#include <cmath>
#include <vector>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqCars.h"
#include "model/MicroSimElements.h"

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr int RoadKinds = 6;          // terrain and road
constexpr int IntersectionKinds = 10;  // terrain and intersection

double HeightReference() { return theApplicationServices ? theApplicationServices->GetHeightReference() : 0; }

// The z axis is mirrored about the height reference: with a reference of 1000, z 200 becomes 800.
// CheckForModelInRadius undoes this with the same subtraction, so change both together.
TPoint3D ToScene(const GLPointType& p) { return TPoint3D{p.x, p.y, HeightReference() - p.z}; }

bool IsCarResource(IZqModelResource* aResource) { return aResource && IsVehicleKind(aResource->GetKind()); }

// The best ground of the kinds asked for under a position, kept on the
// surface of the previous one; false without a project or roads.
bool GroundUnder(IZqModelInstance* aModel, const GLPointType& aPosition, const GLPointType& aPrevious, int aKinds,
                 HeightResultType& aBest) {
  // Without the plug-in set, no project is looked up and the call fails like one without roads.
  // aBest is then left untouched.
  IZqProjectForRoad* project = MicroSimPlayer().plugin ? ZqOpenProject() : nullptr;
  if (!project || project->GetRoadCount() == 0) return false;
  HeightResultArrayType all;
  const ModelSize size = SizeOf(aModel);
  // A model without a resource has no size to go by, so a height of 2 is used.
  const double height = size.resource ? size.height : 2;
  project->GetGroundHeights(aBest, all, ToScene(aPosition), ToScene(aPrevious).y, true, height, 0.001, aKinds, false);
  return true;
}

}  // namespace

// Chooses on each pass whether the recorded model or its traffic copy represents the element. The
// result tells whether the current state is valid and visible, not whether the model is drawn:
// outside the zone it is hidden and the result is still true.
bool MovingElementClass::UpdatePositionForDrawing(double aValTime, const TDoubleRect& aZone, bool aOnGround,
                                                  bool aPlaying) {
  ElementClass::UpdatePositionForDrawing(aValTime, aZone, aOnGround, aPlaying);
  const bool r = p_Current3DState.p_Valid && p_Current3DState.P_visibility;
  if (!p_Model) return r;
  if (!r) {
    InitModelCopy();
    Hide(true);
    return false;
  }
  const MicroSimPlayerState& player = MicroSimPlayer();
  const bool bothOn = player.terravoxTakeOver && player.antiCollision;
  if (!aPlaying) {
    InitModelCopy();
    Hide(true);
  } else if (!IsInDrawingZone(aZone)) {
    // Outside the zone only the recorded model is hidden; an existing copy is kept.
    Hide(true);
  } else if (bothOn && p_isInRadius) {
    if (IsCarResource(p_Model->GetModelResource())) {
      // Hiding is decided before the copy is attempted, so the recorded model stays shown when no
      // lane is found, and a copy made in this pass hides it only on a later one. With
      // p_DontRemakeModelCopy set it stays hidden although there is no copy.
      Hide(p_ModelCopy || p_DontRemakeModelCopy);
      if (!p_ModelCopy && !p_DontRemakeModelCopy) CheckIfCanMakeModelCopyAndPlaceItOnRoad();
    } else {
      Hide(false);
    }
  } else {
    Hide(false);
    if (!bothOn) {
      InitModelCopy();
    } else if (p_ModelCopy) {
      // The recorded car has left the radius, but its copy may still be inside. The copy is
      // removed only once it is out as well, so the car does not jump back to its recording near
      // the driver.
      if (modelCopyInRadius) {
        Hide(true);
      } else {
        InitModelCopy();
        Hide(false);
      }
    }
  }
  return r;
}

// On false the output arguments are not written. On true aPoint is the given position with its
// height, y, replaced by that of the road surface.
bool ElementClass::IsModelOnARoad(const GLPointType& aPosition, const GLPointType& aPrevious, GLPointType& aPoint,
                                  IZqRoad*& aRoad, double& aRoadParameter) const {
  HeightResultType best;
  if (!GroundUnder(p_Model, aPosition, aPrevious, RoadKinds, best)) return false;
  if (best.Kind != ZqGround::Road) return false;
  aRoad = best.Road;
  aRoadParameter = best.RoadParameter;
  aPoint = aPosition;
  aPoint.y = static_cast<float>(best.Height);
  return true;
}

// aIntersection and aPoint are filled even when the best ground is of another kind, so callers
// must test the result before using them.
bool ElementClass::IsModelInAnIntersection(const GLPointType& aPosition, const GLPointType& aPrevious,
                                           GLPointType& aPoint, IZqIntersection*& aIntersection) const {
  HeightResultType best;
  if (!GroundUnder(p_Model, aPosition, aPrevious, IntersectionKinds, best)) return false;
  aIntersection = best.Intersection;
  aPoint = aPosition;
  aPoint.y = static_cast<float>(best.Height);
  return best.Kind == ZqGround::Intersection;
}

bool ElementClass::IsDirectionCorrect(const GLPointType& aVector, double aTolerance, bool aBoth) const {
  double a = GetYawAngleFromVector(aVector);
  if (a < 0) a = TwoPi - std::abs(a);
  const double y = p_DrawingDirection.x;
  // acos(cos(y)) folds any yaw into 0 to pi, and the sign of the sine restores the other half: y =
  // 4 gives 2.283, then 4 again.
  double b = std::acos(std::cos(y));
  if (std::sin(y) < 0) b = TwoPi - std::abs(b);
  a -= b;
  if (aTolerance > std::abs(a) || aTolerance > std::abs(std::abs(a) - TwoPi)) return true;
  return aBoth && aTolerance > std::abs(3.141592653589793 - std::abs(a));
}

// Lanes that q does not project onto, with a NaN or negative result, are skipped. The first usable
// lane is taken as it is; a later one replaces it only if it is nearer sideways and runs within
// pi/3 of the drawing direction. t is written only when a lane is chosen.
IZqLane* ElementClass::ChooseLane(const std::vector<IZqLane*>& aLanes, double aRoadParameter, const TPoint3D& q,
                                  double& t) const {
  IZqLane* lane = nullptr;
  double nearest = 0;
  for (IZqLane* candidate : aLanes) {
    if (!candidate) continue;
    const double at = candidate->GetLaneParameter(aRoadParameter);
    TZqLaneFrame frame;
    const bool framed = candidate->GetFrame(at, 3, frame);
    double offset = 0;
    const double projected = candidate->ProjectPoint(q, at, offset);
    if (std::isnan(projected) || projected < 0) continue;
    if (lane && !(std::abs(offset) < nearest && framed &&
                  IsDirectionCorrect(GLPointFrom(frame.Direction), 1.0471975511965976, false)))
      continue;
    lane = candidate;
    t = projected;
    nearest = std::abs(offset);
  }
  return lane;
}

// Returns true only when a vehicle was created and stored in p_ModelCopy. The road is preferred
// over the intersection, and a road without a usable lane ends the attempt.
bool MovingElementClass::CheckIfCanMakeModelCopyAndPlaceItOnRoad() {
  if (p_ModelCopy || p_DontRemakeModelCopy || !MicroSimPlayer().plugin) return false;
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project || !p_Model) return false;
  GLPointType onRoad, inIntersection;
  IZqRoad* road = nullptr;
  IZqIntersection* intersection = nullptr;
  double rho = 0;
  const bool isOnRoad = IsModelOnARoad(p_Position3D, previousposition3D, onRoad, road, rho);
  const bool isInIntersection = IsModelInAnIntersection(p_Position3D, previousposition3D, inIntersection, intersection);
  if (!(isOnRoad && road) && !(isInIntersection && intersection)) return false;
  const TPoint3D q = ToScene(p_Position3D);
  IZqLane* lane = nullptr;
  double t = 0;
  if (isOnRoad && road) {
    std::vector<IZqLane*> lanes;
    // Lane numbers run from 1 to GetLaneCount() inclusive.
    for (int i = 1; i <= road->GetLaneCount(); ++i) lanes.push_back(road->GetLane(i));
    lane = ChooseLane(lanes, rho, q, t);
    if (!lane) return false;
  } else {
    double sigma = 0;
    IZqIntersectionPath* path = intersection->FindPath(q, sigma);
    lane = path ? path->GetLane() : nullptr;
    if (!lane) return false;
    double offset = 0;
    t = lane->ProjectPoint(q, sigma, offset);
  }
  const double speed = GetSpeedLocal().z;
  // A speed that is NaN or infinite must not reach the host's traffic; the attempt is dropped and
  // may be repeated on a later pass.
  if (!std::isfinite(speed)) return false;
  IZqModelResource* resource = p_Model->GetModelResource();
  IZqCarInstance* vehicle = nullptr;
  if (!project->AddTrafficVehicle(vehicle, resource, lane, t, speed, true) || !vehicle) return false;
  p_ModelCopy = vehicle;
  // The host may destroy the vehicle on its own; the callback then clears p_ModelCopy, which would
  // otherwise dangle. It captures this, so it has to be removed before the element goes away.
  p_ModelCopy->AddDestroyCallback(this, [this](IZqDBObject* aObject) { ModelCopyOnDestroy(aObject); });
  return true;
}

// A copy destroyed while both are in the radius is not made again until SetIsInRadius(false) or
// InitModelCopy clears the flag. The identity check keeps a notice about another object from
// dropping the current copy.
void MovingElementClass::ModelCopyOnDestroy(IZqDBObject* aObjectInstance) {
  if (modelCopyInRadius && p_isInRadius) p_DontRemakeModelCopy = true;
  if (p_ModelCopy && ZqSameObject(p_ModelCopy, aObjectInstance)) p_ModelCopy = nullptr;
}

// Entering also marks the copy as inside. CheckForModelInRadius begins by clearing that mark, so
// whichever of the two runs last decides it.
void MovingElementClass::SetIsInRadius(bool aValue) {
  p_isInRadius = aValue;
  if (aValue) modelCopyInRadius = true;
  else p_DontRemakeModelCopy = false;
}

void MovingElementClass::CheckForModelInRadius(const GLPointType& aEyePos) {
  modelCopyInRadius = false;
  const MicroSimPlayerState& player = MicroSimPlayer();
  if (!p_ModelCopy || !player.terravoxTakeOver) return;
  if (player.unlimitedSearch) {
    modelCopyInRadius = true;
    return;
  }
  const double h = theApplicationServices ? theApplicationServices->GetHeightReference() : 0;
  const TPoint3D q = p_ModelCopy->GetPosition();
  const GLPointType p{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(h - q.z), 1};
  // The position was converted back to the recording's axes above, since aEyePos is compared in
  // them. A copy exactly at collisionRadius counts as outside.
  modelCopyInRadius = ZqDistance(p, aEyePos) < player.collisionRadius;
}

void MovingElementClass::InitModelCopy() {
  if (IZqMovingObjectInstance* vehicle = p_ModelCopy) {
    // The callback is removed and the pointer cleared before the deletion, so that deleting the
    // copy on purpose is not treated as the host destroying it.
    vehicle->RemoveDestroyCallback(this);
    p_ModelCopy = nullptr;
    vehicle->SetVisible(false);
    vehicle->Delete(true);
  }
  p_DontRemakeModelCopy = false;
  modelCopyInRadius = false;
}

// Unlike InitModelCopy, this leaves p_DontRemakeModelCopy and modelCopyInRadius as they are.
void MovingElementClass::ModelCopyDestroy() {
  if (IZqMovingObjectInstance* vehicle = p_ModelCopy) {
    vehicle->RemoveDestroyCallback(this);
    p_ModelCopy = nullptr;
    vehicle->Delete(true);
  }
}

void MovingElementClass::ResetModelPosition() {
  // Both positions are cleared together, so no movement from the old place is left between them.
  p_Position3D = previousposition3D = GLPointType{};
  const MicroSimPlayerState& player = MicroSimPlayer();
  if (!player.antiCollision) return;
  if (!player.terravoxTakeOver) BackOnSim();
  else if (player.status == MicroSimPlayerState::Stopped) InitModelCopy();
}
