#include "TerravoxPhysicsModel.h"

#include "MotionControl.h"
#include "NerevoSimulation.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqDBObject.h"

namespace {
TWashoutVector Vector(const TPoint3D& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0};
}
}  // namespace

TerravoxPhysicsModelClass::TerravoxPhysicsModelClass(TZqNerevoSimulation* controller, MotionControlClass* motion)
    : p_controller(controller), p_motion(motion) {}

TerravoxPhysicsModelClass::~TerravoxPhysicsModelClass() { SetInstance(nullptr); }

void TerravoxPhysicsModelClass::SetInstance(IZqCarInstance* car) {
  if (p_instance) {
    p_instance->RemoveBeforeDestroyHandler(this);
    p_instance->SetAfterPhysicsHandler(nullptr);
  }
  p_instance = car;
  if (!car) return;
  car->SetAfterPhysicsHandler([this](IZqCarInstance* stepped, double dt) { AfterDoPhysics(stepped, dt); });
  car->AddBeforeDestroyHandler(this, [this](IZqDBObject* object) { BeforeDestroyInstance(object); });
}

void TerravoxPhysicsModelClass::BeforeDestroyInstance(IZqDBObject* object) {
  ZQ_ASSERT(p_instance && object && object->GetSelf() == p_instance->GetSelf());
  SetInstance(nullptr);
}

void TerravoxPhysicsModelClass::AfterDoPhysics(IZqCarInstance* car, double) {
  ZQ_ASSERT(car && car->IsDriven());
  if (!car || !car->IsDriven()) return;
  if (p_controller && p_controller->Mappings().carAnglesInMotion && p_motion) {
    const TWashoutVector tilt{static_cast<float>(car->GetDirection()), car->GetPitch(), car->GetRoll(), 0};
    p_motion->SendMovement(Vector(car->GetLinearAcceleration()), Vector(car->GetAngularAcceleration()), tilt);
  }
}
