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
  // These controls depend on the tick alone; the radius edit below has a second condition.
  for (TControl* c : std::initializer_list<TControl*>{aForm.CheckBoxUnlimitedSearch, aForm.TakeOverRadioButton,
                                                     aForm.SlowDownRadioButton, aForm.CheckBackToRawSimulation,
                                                     aForm.GroupBoxSearchRadius})
    c->SetEnabled(on);
  // A radius has meaning only for a limited search, so it is editable with anti-collision on and
  // unlimited search off.
  aForm.CollisionSpinEdit->SetEnabled(on && !aForm.CheckBoxUnlimitedSearch->GetChecked());
}

}  // namespace

void TFormMicroSimSettings::ConnectOptionsPage() {
  CheckBoxAntiCollision->OnClick = [this](TObject*) {
    // ShowOptions() sets the boxes from the stored options under the updating guard; this return
    // keeps that from being written back as if the user had clicked.
    if (IsUpdatingControls()) return;
    Swarmcast().SetAntiCollision(CheckBoxAntiCollision->GetChecked());
    EnableCollisionControls(*this);
  };
  CheckBoxUnlimitedSearch->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    Swarmcast().SetUnlimitedSearch(CheckBoxUnlimitedSearch->GetChecked());
    // The same condition as in EnableCollisionControls(); the two must stay in step.
    CollisionSpinEdit->SetEnabled(CheckBoxAntiCollision->GetChecked() && !CheckBoxUnlimitedSearch->GetChecked());
  };
  CheckBackToRawSimulation->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    Swarmcast().SetBackToRawSimulation(CheckBackToRawSimulation->GetChecked());
  };
  TakeOverRadioButton->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    Swarmcast().SetterravoxTakeOver(TakeOverRadioButton->GetChecked());
  };
  SlowDownRadioButton->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    // Both radio buttons write one option, this one inverted: checking slow-down stores false.
    Swarmcast().SetterravoxTakeOver(!SlowDownRadioButton->GetChecked());
  };
  // These two act also while the controls are being shown.
  CollisionSpinEdit->OnChange = [this](TObject*) {
    // Rounds to the nearest whole number, where the cast alone would cut off: 12.6 is stored as
    // 13, not 12.
    Swarmcast().SetCollisionRadius(static_cast<int>(std::lround(CollisionSpinEdit->GetValue())));
  };
  CheckBoxAllowMicroSimVehicle->OnClick = [this](TObject*) {
    Swarmcast().SetAllowRecognizeMicroSimVehicle(CheckBoxAllowMicroSimVehicle->GetChecked());
    // Follows the option as the plug-in object now reports it, not the box itself.
    Swarmcast().setWatchFrontCar(Swarmcast().GetAllowRecognizeMicroSimVehicle());
  };
  // Showing the window shows the stored radius and the allow-recognize option.
  OnShow = [this, shown = OnShow](TObject* aSender) {
    // The handler found at connection time was copied into shown and runs first, so pages can each
    // add their own step to OnShow.
    if (shown) shown(aSender);
    ShowWindowOptions();
  };
}

void TFormMicroSimSettings::ShowOptions() {
  // Held to the end of the method, so the click handlers above ignore the changes made here.
  const auto updating = UpdatingControls();
  CheckBoxAntiCollision->SetChecked(Swarmcast().GetAntiCollision());
  CheckBoxUnlimitedSearch->SetChecked(Swarmcast().GetUnlimitedSearch());
  TakeOverRadioButton->SetChecked(Swarmcast().GetTerravoxTakeOver());
  SlowDownRadioButton->SetChecked(!Swarmcast().GetTerravoxTakeOver());
  CheckBackToRawSimulation->SetChecked(Swarmcast().GetBackToRawSimulation());
  // Called directly because the handlers that would otherwise adjust the enabling return early
  // under the guard.
  EnableCollisionControls(*this);
}

void TFormMicroSimSettings::ShowWindowOptions() {
  CollisionSpinEdit->SetValue(Swarmcast().GetCollisionRadius());
  IZqProjectForRoad* open = ZqOpenProject();
  // The option can't be switched while traffic is running; with no project open the box is
  // enabled.
  CheckBoxAllowMicroSimVehicle->SetEnabled(!open || !open->IsTrafficRunning());
  CheckBoxAllowMicroSimVehicle->SetChecked(Swarmcast().GetAllowRecognizeMicroSimVehicle());
}
