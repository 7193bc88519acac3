/*
 * Builds a stand-alone test form of cabin controls around a Nerevo controller that it owns. The
 * constructor lays out the controls and makes the controller last; moving the steering bar then
 * scales its position by that controller's largest angle and shows the result as text.
 */
#include "NerevoSimPanel.h"

#include <cmath>
#include <string>

#include "HelmdeckMain.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"

TNerevoSimPanelForm* NerevoSimPanelForm = nullptr;

namespace {

// Puts the choices side by side, one column per item, with the first selected. The item order
// therefore decides which index stands for which lever or key position.
TRadioGroup* Choices(TForm* form, const std::string& name, int top, std::initializer_list<const char*> items) {
  TRadioGroup* group = CreateControl<TRadioGroup>(form, form, name, 260, top, 180, 60);
  for (const char* item : items) group->GetItems().Add(item);
  group->SetColumns(static_cast<int>(items.size()));
  group->SetItemIndex(0);
  return group;
}

// The value starts at the lower limit, so it lies within the range from the outset, and the field
// is disabled against typing.
TZqFloatSpinEdit* Meter(TForm* form, const std::string& name, int top, double least, double most) {
  TZqFloatSpinEdit* edit = CreateControl<TZqFloatSpinEdit>(form, form, name, 260, top, 100, 21);
  edit->SetMinValue(least);
  edit->SetMaxValue(most);
  edit->SetValue(least);
  edit->SetEnabled(false);
  return edit;
}

}  // namespace

TNerevoSimPanelForm::TNerevoSimPanelForm(TComponent* owner) : TForm(owner) {
  SetName("NerevoSimPanelForm");
  SetCaption("NerevoSimPanel (test)");
  SetClientWidth(460);
  SetClientHeight(330);
  TrackBarAccelerator = CreateControl<TTrackBar>(this, this, "TrackBarAccelerator", 8, 8, 240, 30);
  TrackBarBrake = CreateControl<TTrackBar>(this, this, "TrackBarBrake", 8, 44, 240, 30);
  TrackBarSteering = CreateControl<TTrackBar>(this, this, "TrackBarSteering", 8, 80, 240, 30);
  TrackBarSteering->SetRange(-100, 100);
  // Attached after SetRange, so setting the range cannot call the handler while the controller it
  // reads does not exist yet.
  TrackBarSteering->OnChange = [this](TObject*) { TrackBarSteeringChange(); };
  EditSteering = CreateControl<TEdit>(this, this, "EditSteering", 8, 116, 80, 21);
  CheckBoxParkBrake = CreateControl<TCheckBox>(this, this, "CheckBoxParkBrake", 8, 146, 110, 17);
  CheckBoxParkBrake->SetCaption("Park brake");
  CheckBoxSeatBelt = CreateControl<TCheckBox>(this, this, "CheckBoxSeatBelt", 128, 146, 110, 17);
  CheckBoxSeatBelt->SetCaption("Seat belt");
  CheckBoxSeatBelt->SetChecked(true);
  for (size_t i = 0; i < CheckBoxLight.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const int top = 172 + static_cast<int>(i) * 22;
    CheckBoxLight[i] = CreateControl<TCheckBox>(this, this, "CheckBoxLight" + n, 8, top, 110, 17);
    CheckBoxLight[i]->SetCaption("Light " + n);
  }
  const char* buttons[] = {"Up", "Down", "OK", "Back", "Esc"};
  for (size_t i = 0; i < CheckBoxButton.size(); ++i) {
    CheckBoxButton[i] = CreateControl<TCheckBox>(this, this, std::string("CheckBox") + buttons[i], 128,
                                                 172 + static_cast<int>(i) * 22, 110, 17);
    CheckBoxButton[i]->SetCaption(buttons[i]);
  }
  RadioGroupAutoGear = Choices(this, "RadioGroupAutoGear", 8, {"P", "R", "N", "D", "2", "L"});
  RadioGroupKey = Choices(this, "RadioGroupKey", 76, {"Off", "Acc", "On", "Start"});
  SpinEditRevCounter = Meter(this, "SpinEditRevCounter", 146, 50, 2700);
  SpinEditSpeedMeter = Meter(this, "SpinEditSpeedMeter", 176, 50, 1500);
  ZqNerevoSimulation1 = Create<TZqNerevoSimulation>(ZqHelmdeck.get());
}

TNerevoSimPanelForm::~TNerevoSimPanelForm() {
  // The controller is released here, while the form's controls still exist.
  ZqNerevoSimulation1.reset();
  // Another form may be the one the global names, so it is cleared only when it points to this
  // one.
  if (NerevoSimPanelForm == this) NerevoSimPanelForm = nullptr;
}

void TNerevoSimPanelForm::TrackBarSteeringChange() {
  const double most = TrackBarSteering->GetMax();
  const double largest = ZqNerevoSimulation1->Mappings().maxSteeringAngle;
  // At position 50 of 100 and a largest angle of 540 this gives 270, and at -50 it gives -270. A
  // maximum of zero gives 0 instead of a division by zero.
  const double angle = most != 0 ? TrackBarSteering->GetPosition() / most * largest : 0;
  EditSteering->SetText(std::to_string(std::lround(angle)));
}
