// A test panel of the cabin's signals: pedals, steering, switches, lights,
// buttons, lever, key and the meters, over a Nerevo controller of its own.
// The plug-in itself never opens it.
#pragma once

#include <array>

#include "NerevoSimulation.h"
#include "Vcl/Forms.h"

class TTrackBar;
class TCheckBox;
class TRadioGroup;
class TEdit;
class TZqFloatSpinEdit;

class TNerevoSimPanelForm : public TForm {
 public:
  explicit TNerevoSimPanelForm(TComponent* owner);
  ~TNerevoSimPanelForm() override;

  // The steering field: position / maximum times the controller's largest
  // wheel angle, in whole degrees.
  void TrackBarSteeringChange();
  TZqNerevoSimulation* GetController() const { return ZqNerevoSimulation1.get(); }

  TTrackBar* TrackBarAccelerator;
  TTrackBar* TrackBarBrake;
  TTrackBar* TrackBarSteering;  // -100 to 100
  TEdit* EditSteering;
  TCheckBox* CheckBoxParkBrake;
  TCheckBox* CheckBoxSeatBelt;  // checked at start
  std::array<TCheckBox*, 5> CheckBoxLight{};
  std::array<TCheckBox*, 5> CheckBoxButton{};  // Up, Down, OK, Back, Esc
  TRadioGroup* RadioGroupAutoGear;  // P, R, N, D, 2, L
  TRadioGroup* RadioGroupKey;       // Off, Acc, On, Start
  TZqFloatSpinEdit* SpinEditRevCounter;  // 50 to 2700, disabled
  TZqFloatSpinEdit* SpinEditSpeedMeter;  // 50 to 1500, disabled

 private:
  Owned<TZqNerevoSimulation> ZqNerevoSimulation1;
};

// The form's global, cleared when it is freed.
extern TNerevoSimPanelForm* NerevoSimPanelForm;
