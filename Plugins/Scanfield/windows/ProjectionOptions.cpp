#include "windows/ProjectionOptions.h"

#include "Korvan/ZqSpinEdit.h"

namespace {

TLabel* MakeLabel(TForm* aForm, const char* aName, const char* aCaption, int aTop) {
  TLabel* label = CreateControl<TLabel>(aForm, aForm, aName, 16, aTop, 220, 16);
  label->SetCaption(aCaption);
  return label;
}

TZqSpinEdit* MakeSpin(TForm* aForm, const char* aName, int aTop) {
  TZqSpinEdit* spin = CreateControl<TZqSpinEdit>(aForm, aForm, aName, 240, aTop, 80, 22);
  spin->SetMinValue(0);
  spin->SetMaxValue(0);
  spin->SetValue(0);
  return spin;
}

}  // namespace

TProjectionOptions::TProjectionOptions(TComponent* aOwner) : TForm(aOwner) {
  SetName("ProjectionOptions");
  SetCaption("Projection Options");
  SetBounds(0, 0, 340, 200);
  LabelDistanceProjection = MakeLabel(this, "LabelDistanceProjection", "Distance Projection", 16);
  LabelDistanceBetweenPlanes =
      MakeLabel(this, "LabelDistanceBetweenPlanes", "Distance Between Projection Planes", 44);
  LabelMinimumAngle = MakeLabel(this, "LabelMinimumAngle", "Minimum Angle Between Projection Planes", 72);
  LabelWarnings = MakeLabel(this, "LabelWarnings", "Warnings If Any", 100);
  SpinDistanceProjection = MakeSpin(this, "SpinDistanceProjection", 14);
  SpinDistanceBetweenPlanes = MakeSpin(this, "SpinDistanceBetweenPlanes", 42);
  SpinMinimumAngle = MakeSpin(this, "SpinMinimumAngle", 70);
  ButtonSave = CreateControl<TButton>(this, this, "ButtonSave", 16, 136, 90, 25);
  ButtonSave->SetCaption("Save");
  ButtonResetToDefault = CreateControl<TButton>(this, this, "ButtonResetToDefault", 120, 136, 120, 25);
  ButtonResetToDefault->SetCaption("Reset to Default");
}
