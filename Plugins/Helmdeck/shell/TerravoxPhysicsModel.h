// The hook behind the host's own physics step of the driven car: after
// every step it turns the car's motion into the platform's washout input.
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct IZqCarInstance;
struct IZqDBObject;
class TZqNerevoSimulation;
class MotionControlClass;

class TerravoxPhysicsModelClass : public TObject {
 public:
  // The rig controller gives the option to add the car's angles, the
  // motion control takes the movement; either may be none.
  TerravoxPhysicsModelClass(TZqNerevoSimulation* controller, MotionControlClass* motion);
  ~TerravoxPhysicsModelClass() override;

  IZqCarInstance* GetInstance() const { return p_instance; }
  // Unhooks the car held, then hooks the new one (none: nothing).
  void SetInstance(IZqCarInstance* car);

  void BeforeDestroyInstance(IZqDBObject* object);
  void AfterDoPhysics(IZqCarInstance* car, double dt);

 private:
  TZqNerevoSimulation* p_controller;
  MotionControlClass* p_motion;
  IZqCarInstance* p_instance = nullptr;
};
