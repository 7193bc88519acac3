// Host take-over: near the driven car a simulated car is handed to the
// host's own traffic, as a traffic vehicle on the nearest suitable lane,
// and given back to its recording once both are out of the radius.
#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimElements.h"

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
  modelCopyInRadius = ZqDistance(p, aEyePos) < player.collisionRadius;
}

void MovingElementClass::InitModelCopy() {
  if (IZqMovingObjectInstance* vehicle = p_ModelCopy) {
    vehicle->RemoveDestroyCallback(this);
    p_ModelCopy = nullptr;
    vehicle->SetVisible(false);
    vehicle->Delete(true);
  }
  p_DontRemakeModelCopy = false;
  modelCopyInRadius = false;
}

void MovingElementClass::ModelCopyDestroy() {
  if (IZqMovingObjectInstance* vehicle = p_ModelCopy) {
    vehicle->RemoveDestroyCallback(this);
    p_ModelCopy = nullptr;
    vehicle->Delete(true);
  }
}

void MovingElementClass::ResetModelPosition() {
  p_Position3D = previousposition3D = GLPointType{};
  const MicroSimPlayerState& player = MicroSimPlayer();
  if (!player.antiCollision) return;
  if (!player.terravoxTakeOver) BackOnSim();
  else if (player.status == MicroSimPlayerState::Stopped) InitModelCopy();
}
