// The advanced options page mirrors the plug-in object's collision and
// allow-recognize options.
#include "MicroSimEditorTestSupport.h"

namespace {

using MicroSimOptions = MicroSimEditorTest;

}  // namespace

// Check acts as the user and runs the handler; ShowOptions goes the other way, from the plug-in
// object to the controls. The test alternates the two to see that disabling a control loses
// neither its tick nor the stored option.
TEST_F(MicroSimOptions, AntiCollisionOffDisablesItsControlsKeepingTheirStates) {
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_OPTIONS);
  plugin->SetAntiCollision(true);
  plugin->SetterravoxTakeOver(true);
  plugin->SetBackToRawSimulation(false);
  plugin->SetUnlimitedSearch(false);
  f.ShowOptions();
  // These controls depend on anti-collision; with unlimited search off, nothing else keeps the
  // radius box disabled.
  std::vector<TControl*> followers = {f.SlowDownRadioButton, f.TakeOverRadioButton, f.CheckBackToRawSimulation,
                                      f.GroupBoxSearchRadius, f.CheckBoxUnlimitedSearch, f.CollisionSpinEdit};
  for (TControl* c : followers) EXPECT_TRUE(c->GetEnabled()) << c->GetName();
  EXPECT_TRUE(f.TakeOverRadioButton->GetChecked());
  EXPECT_FALSE(f.SlowDownRadioButton->GetChecked());
  f.CheckBoxAntiCollision->Check(false);
  EXPECT_FALSE(plugin->GetAntiCollision());
  for (TControl* c : followers) EXPECT_FALSE(c->GetEnabled()) << c->GetName();
  EXPECT_TRUE(f.TakeOverRadioButton->GetChecked());
  EXPECT_FALSE(f.CheckBackToRawSimulation->GetChecked());
  // Showing again from the plug-in object keeps them as they were.
  f.ShowOptions();
  for (TControl* c : followers) EXPECT_FALSE(c->GetEnabled()) << c->GetName();
  EXPECT_TRUE(plugin->GetTerravoxTakeOver());
  f.CheckBoxAntiCollision->Check(true);
  for (TControl* c : followers) EXPECT_TRUE(c->GetEnabled()) << c->GetName();
}

TEST_F(MicroSimOptions, EachControlWritesItsOptionAndShowingWritesNothingBack) {
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_OPTIONS);
  plugin->SetAntiCollision(true);
  f.ShowOptions();
  f.SlowDownRadioButton->Check();
  EXPECT_FALSE(plugin->GetTerravoxTakeOver());
  f.TakeOverRadioButton->Check();
  EXPECT_TRUE(plugin->GetTerravoxTakeOver());
  // Toggling from the current value makes the check work whatever the option started as.
  f.CheckBackToRawSimulation->Check(!plugin->GetBackToRawSimulation());
  EXPECT_EQ(plugin->GetBackToRawSimulation(), f.CheckBackToRawSimulation->GetChecked());
  // Unlimited search disables the radius, and only anti-collision enables it again.
  f.CheckBoxUnlimitedSearch->Check(true);
  EXPECT_TRUE(plugin->GetUnlimitedSearch());
  EXPECT_FALSE(f.CollisionSpinEdit->GetEnabled());
  f.CheckBoxAntiCollision->Check(false);
  // The box is disabled while anti-collision is off, and Check throws on a disabled control, so
  // the tick is changed through SetChecked, which still runs the handler.
  f.CheckBoxUnlimitedSearch->SetChecked(false);
  EXPECT_FALSE(plugin->GetUnlimitedSearch());
  // The radius needs both conditions, anti-collision on and unlimited search off; only the second
  // holds here.
  EXPECT_FALSE(f.CollisionSpinEdit->GetEnabled());
  f.CheckBoxAntiCollision->Check(true);
  EXPECT_TRUE(f.CollisionSpinEdit->GetEnabled());
  // While the controls are shown from the object no handler writes.
  plugin->SetterravoxTakeOver(false);
  plugin->SetBackToRawSimulation(true);
  f.PushUpdatingControls();
  // Outside the Push and Pop pair a SetChecked writes the option, as it did for unlimited search
  // above; inside it the object must keep its own values.
  f.TakeOverRadioButton->SetChecked(true);
  f.CheckBackToRawSimulation->SetChecked(false);
  f.PopUpdatingControls();
  EXPECT_FALSE(plugin->GetTerravoxTakeOver());
  EXPECT_TRUE(plugin->GetBackToRawSimulation());
  // The spin edit's value is rounded, not cut: 120.6 is stored as 121.
  f.CollisionSpinEdit->SetValue(120.6);
  EXPECT_EQ(plugin->GetCollisionRadius(), 121);
}

TEST_F(MicroSimOptions, ShowingTheWindowWritesTheStoredRadiusAndTrafficLocksAllowRecognize) {
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_OPTIONS);
  // This puts 10 in both the control and the object; setting 75 in the object alone then makes
  // them differ, so the showing reveals which side wins.
  f.CollisionSpinEdit->SetValue(10);
  plugin->SetCollisionRadius(75);
  plugin->SetAllowRecognizeMicroSimVehicle(false);
  // The host's traffic runs from the start.
  ASSERT_TRUE(World().TrafficRunning());
  f.Hide();
  f.Show();
  // Every showing opens on the first page.
  ASSERT_EQ(f.SimulationPageControl->GetActivePageIndex(), TFormMicroSimSettings::PAGE_SIMULATIONS);
  f.SimulationPageControl->SetActivePageIndex(TFormMicroSimSettings::PAGE_OPTIONS);
  EXPECT_EQ(f.CollisionSpinEdit->GetValue(), 75);
  EXPECT_EQ(plugin->GetCollisionRadius(), 75);
  EXPECT_FALSE(f.CheckBoxAllowMicroSimVehicle->GetChecked());
  EXPECT_FALSE(f.CheckBoxAllowMicroSimVehicle->GetEnabled());
  // The tick is locked while the traffic runs, and the refused click must leave the option
  // unchanged.
  EXPECT_THROW(f.CheckBoxAllowMicroSimVehicle->Check(true), EControlUnavailable);
  EXPECT_FALSE(plugin->GetAllowRecognizeMicroSimVehicle());
  World().StopTraffic();
  // The form is told of the traffic through TrafficStopped and TrafficStarted; these change
  // whether the box is enabled, not its tick.
  f.TrafficStopped();
  EXPECT_FALSE(f.CheckBoxAllowMicroSimVehicle->GetChecked());
  f.CheckBoxAllowMicroSimVehicle->Check(true);
  EXPECT_TRUE(plugin->GetAllowRecognizeMicroSimVehicle());
  // Allowing recognition also switches on watching the car in front.
  EXPECT_TRUE(plugin->getWatchFrontCar());
  f.TrafficStarted();
  EXPECT_FALSE(f.CheckBoxAllowMicroSimVehicle->GetEnabled());
  EXPECT_TRUE(f.CheckBoxAllowMicroSimVehicle->GetChecked());
  // A showing while the traffic is stopped leaves it free.
  World().StopTraffic();
  f.Hide();
  f.Show();
  EXPECT_TRUE(f.CheckBoxAllowMicroSimVehicle->GetEnabled());
  EXPECT_TRUE(f.CheckBoxAllowMicroSimVehicle->GetChecked());
}
