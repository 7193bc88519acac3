/*
 * Narrows the floating-point spin edit to whole numbers and int limits.
 */
#include "Korvan/ZqSpinEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

TZqSpinEdit::TZqSpinEdit(TComponent* owner) : TZqCustomSpinEdit(owner) {
  TZqNumberFormat format;
  format.Decimals = 0;
  format.WholeNumbers = true;
  SetNumberFormat(format);
}

// A typed number beyond the int range reads as the nearest int.
int TZqSpinEdit::GetValue() const {
  // Clamped before rounding, so the cast to int cannot overflow.
  double v = std::clamp(GetValueAsDouble(), double(std::numeric_limits<int>::min()),
                        double(std::numeric_limits<int>::max()));
  return static_cast<int>(std::lround(v));
}

void TZqSpinEdit::SetMinValue(int value) {
  Rules().MinValue = value;
  ApplyRange();
}

void TZqSpinEdit::SetMaxValue(int value) {
  Rules().MaxValue = value;
  ApplyRange();
}

void TZqSpinEdit::ApplyRange() {
  // With the maximum still 0, a minimum of 1 limits nothing until a larger maximum is set.
  Rules().EnforceRange = Rules().MinValue < Rules().MaxValue;
  ShowValue();
}
