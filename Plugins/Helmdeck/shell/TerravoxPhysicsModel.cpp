/*
 * Hooks itself to one car at a time and passes its state on after each physics step. SetInstance
 * installs and removes the handlers, AfterDoPhysics feeds the motion control and the Halvar
 * controller independently, and a car about to be destroyed unhooks itself through
 * BeforeDestroyInstance.
 */
#include "TerravoxPhysicsModel.h"

#include <algorithm>

#include "MotionControl.h"
#include "NerevoSimulation.h"
#include "ZqHalvarSimulation.h"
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
  // The old car is unhooked before the pointer is replaced; otherwise its handlers would go on
  // calling this object.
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
  // The two pointers have different interface types, so identity is compared through GetSelf.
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
  if (TZqHalvarSimulation* halvar = p_halvar ? p_halvar() : nullptr) {
    TMotionParamStructureType motion;
    motion.steering = car->GetAppliedSteering();
    motion.throttle = car->GetAppliedThrottle();
    motion.brake = car->GetAppliedBrake();
    // Reversing counts as 0 here, while SetSpeed below gets the magnitude: -20 gives 0 in the
    // record and 20 there.
    motion.speedinkm = std::max(0.0, car->GetSpeed());
    motion.pitchAngle = car->GetPitch();
    // Roll and the lateral and vertical accelerations change sign for the Halvar record; the
    // washout input above keeps the car's own signs.
    motion.rollAngle = -car->GetRoll();
    const TPoint3D a = car->GetLinearAcceleration();
    motion.longitidunalAcceleration = a.z;
    motion.lateralAcceleration = -a.x;
    motion.verticalAcceleration = -a.y;
    halvar->DSM_SetParamForDynamics2(motion);
    halvar->SetSpeed(std::clamp(std::abs(car->GetSpeed()), 0.0, 200.0));
    halvar->SetRPM(std::clamp(car->GetRPM(), 0.0, 9000.0));
  }
}
