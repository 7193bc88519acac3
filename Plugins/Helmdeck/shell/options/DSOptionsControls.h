// Control makers shared by the options dialog's pages.
#pragma once

#include "DSOptions.h"

// A number field that keeps its value within [aMin, aMax].
template <class TField = TZqFloatSpinEdit>
TField* DSOptionsNumber(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop, double aMin,
                        double aMax, double aStep, int aDecimals, int aWidth = 80) {
  auto* edit = CreateControl<TField>(aOwner, aParent, aName, aLeft, aTop, aWidth, 21);
  edit->SetMinValue(aMin);
  edit->SetMaxValue(aMax);
  edit->SetEnforceRange(true);
  edit->SetIncrement(aStep);
  edit->SetDecimals(aDecimals);
  return edit;
}
