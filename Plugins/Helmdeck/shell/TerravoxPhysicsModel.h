// The hook behind the host's own physics step of the driven car: after
// every step it turns the car's motion into the platform's washout input,
// and for the Halvar rig into its motion record, speed and engine speed.
#pragma once

#include <functional>

#include "ZqPluginCore/ZqBase.h"

struct IZqCarInstance;
struct IZqDBObject;
class TZqNerevoSimulation;
class MotionControlClass;
class TZqHalvarSimulation;

class TerravoxPhysicsModelClass : public TObject {
 public:
  // The rig controller gives the option to add the car's angles, the
  // motion control takes the movement; either may be none.
  TerravoxPhysicsModelClass(TZqNerevoSimulation* controller, MotionControlClass* motion);
  ~TerravoxPhysicsModelClass() override;

  IZqCarInstance* GetInstance() const { return p_instance; }
  // Unhooks the car held, then hooks the new one (none: nothing).
  void SetInstance(IZqCarInstance* car);

  // The Halvar controller while the Halvar rig is the one served, else none.
  void SetHalvarSource(std::function<TZqHalvarSimulation*()> source) { p_halvar = std::move(source); }

  void BeforeDestroyInstance(IZqDBObject* object);
  void AfterDoPhysics(IZqCarInstance* car, double dt);

 private:
  TZqNerevoSimulation* p_controller;
  MotionControlClass* p_motion;
  IZqCarInstance* p_instance = nullptr;
  std::function<TZqHalvarSimulation*()> p_halvar;
};
