/*
 * Overrides a car's drive inputs with the values last set on the model. SetCar gives the car a
 * callback that holds the model only through a weak pointer, and OnCalculateDriveInput then
 * replaces the inputs whose switches are on. An input that is switched off keeps the value it came
 * in with.
 */
#include "keltdsDynamicsModel.h"

#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "keltdsParameterSettingsData.h"
#include "keltdsRegistrySettings.h"

keltdsDynamicsModelClass::keltdsDynamicsModelClass()
    : p_ParameterSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>()),
      p_Self(std::make_shared<keltdsDynamicsModelClass*>(this)) {}

// Nulls the shared cell first, so a callback that has already locked it finds no model instead of
// a dangling one.
keltdsDynamicsModelClass::~keltdsDynamicsModelClass() { *p_Self = nullptr; }

void keltdsDynamicsModelClass::SetCar(IZqCarInstance* aCar) {
  p_Car = aCar;
  if (!aCar) return;
  // This reloads the settings object shared with the rest of the plug-in, so changes there that
  // were not saved are lost.
  p_ParameterSettings->LoadFromRegistry();
  std::weak_ptr<keltdsDynamicsModelClass*> self = p_Self;
  aCar->SetCalculateDriveInput([self](double dt, double& accelerator, double& brake, double& steering,
                                      double& clutch) {
    if (auto model = self.lock(); model && *model)
      (*model)->OnCalculateDriveInput(dt, accelerator, brake, steering, clutch);
  });
}

void keltdsDynamicsModelClass::OnCalculateDriveInput(double, double& aAccelerator, double& aBrake,
                                                     double& aSteering, double&) {
  if (!p_Car || !theApplicationServices) return;
  IZqMainForm* mainForm = theApplicationServices->GetMainForm();
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  if (!driver || driver->GetDriverMode() != ZQ_DRIVER_MODE_DRIVING) return;
  if (p_ParameterSettings->SteeringEnable()) aSteering = p_Steering;
  if (p_ParameterSettings->BrakeEnable()) aBrake = p_Brake;
  if (p_ParameterSettings->ACCEnable()) aAccelerator = p_ACC;
}
