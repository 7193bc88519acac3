// The advanced options page: the plug-in object's collision options. The
// page keeps nothing: each control writes into the plug-in object and is
// shown from it again.
#include <cmath>

#include "MicroSimSettings.h"
#include "model/MicroSimAnimation.h"
#include "model/MicroSimSimulationList.h"

namespace {

// Steps 2 to 7 of showing the options follow the anti-collision tick.
void EnableCollisionControls(TFormMicroSimSettings& aForm) {
  const bool on = aForm.CheckBoxAntiCollision->GetChecked();
  for (TControl* c : std::initializer_list<TControl*>{aForm.CheckBoxUnlimitedSearch, aForm.TakeOverRadioButton,
                                                     aForm.SlowDownRadioButton, aForm.CheckBackToRawSimulation,
                                                     aForm.GroupBoxSearchRadius})
    c->SetEnabled(on);
  aForm.CollisionSpinEdit->SetEnabled(on && !aForm.CheckBoxUnlimitedSearch->GetChecked());
}

}  // namespace

void TFormMicroSimSettings::ConnectOptionsPage() {
  CheckBoxAntiCollision->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    p_swarmcast.SetAntiCollision(CheckBoxAntiCollision->GetChecked());
    EnableCollisionControls(*this);
  };
  CheckBoxUnlimitedSearch->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    p_swarmcast.SetUnlimitedSearch(CheckBoxUnlimitedSearch->GetChecked());
    CollisionSpinEdit->SetEnabled(CheckBoxAntiCollision->GetChecked() && !CheckBoxUnlimitedSearch->GetChecked());
  };
  CheckBackToRawSimulation->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    p_swarmcast.SetBackToRawSimulation(CheckBackToRawSimulation->GetChecked());
  };
  TakeOverRadioButton->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    p_swarmcast.SetterravoxTakeOver(TakeOverRadioButton->GetChecked());
  };
  SlowDownRadioButton->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    p_swarmcast.SetterravoxTakeOver(!SlowDownRadioButton->GetChecked());
  };
  // These two act also while the controls are being shown.
  CollisionSpinEdit->OnChange = [this](TObject*) {
    p_swarmcast.SetCollisionRadius(static_cast<int>(std::lround(CollisionSpinEdit->GetValue())));
  };
  CheckBoxAllowMicroSimVehicle->OnClick = [this](TObject*) {
    p_swarmcast.SetAllowRecognizeMicroSimVehicle(CheckBoxAllowMicroSimVehicle->GetChecked());
    p_swarmcast.setWatchFrontCar(p_swarmcast.GetAllowRecognizeMicroSimVehicle());
  };
  // Showing the window shows the stored radius and the allow-recognize option.
  OnShow = [this, shown = OnShow](TObject* aSender) {
    if (shown) shown(aSender);
    ShowWindowOptions();
  };
}

void TFormMicroSimSettings::ShowOptions() {
  const auto updating = UpdatingControls();
  CheckBoxAntiCollision->SetChecked(p_swarmcast.GetAntiCollision());
  CheckBoxUnlimitedSearch->SetChecked(p_swarmcast.GetUnlimitedSearch());
  TakeOverRadioButton->SetChecked(p_swarmcast.GetTerravoxTakeOver());
  SlowDownRadioButton->SetChecked(!p_swarmcast.GetTerravoxTakeOver());
  CheckBackToRawSimulation->SetChecked(p_swarmcast.GetBackToRawSimulation());
  EnableCollisionControls(*this);
}

void TFormMicroSimSettings::ShowWindowOptions() {
  CollisionSpinEdit->SetValue(p_swarmcast.GetCollisionRadius());
  IZqProjectForRoad* open = ZqOpenProject();
  CheckBoxAllowMicroSimVehicle->SetEnabled(!open || !open->IsTrafficRunning());
  CheckBoxAllowMicroSimVehicle->SetChecked(p_swarmcast.GetAllowRecognizeMicroSimVehicle());
}
