// Puts the unit's inputs in place of the driver's on the driven car: the
// drive-input override the host calls at each physics step. It acts only
// while it holds a car and the user is driving, and only for the inputs
// switched on in the parameter settings.
#pragma once

#include <memory>

#include "ZqPluginCore/ZqBase.h"

struct IZqCarInstance;
class TkeltdsParameterSettingsData;

class keltdsDynamicsModelClass : public TObject {
 public:
  keltdsDynamicsModelClass();
  ~keltdsDynamicsModelClass() override;

  IZqCarInstance* GetCar() const { return p_Car; }
  // Drops the car held and keeps this one; for a car, reloads the
  // parameter settings and sets the override on it. The override stays on
  // a car given up, doing nothing while no car is held.
  void SetCar(IZqCarInstance* aCar);

  float Steering() const { return p_Steering; }
  void SetSteering(float aValue) { p_Steering = aValue; }
  float Brake() const { return p_Brake; }
  void SetBrake(float aValue) { p_Brake = aValue; }
  float ACC() const { return p_ACC; }
  void SetACC(float aValue) { p_ACC = aValue; }

  void OnCalculateDriveInput(double aDt, double& aAccelerator, double& aBrake, double& aSteering, double& aClutch);

 private:
  IZqCarInstance* p_Car = nullptr;
  TkeltdsParameterSettingsData* p_ParameterSettings;
  float p_Steering = 0;
  float p_Brake = 0;
  float p_ACC = 0;
  // Overrides left on cars outlive this object: they check it is still there.
  std::shared_ptr<keltdsDynamicsModelClass*> p_Self;
};
