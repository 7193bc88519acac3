// The integer spin edit of the host's user-interface package.
#pragma once

#include "ZqPluginControls/ZqSpinEdits.h"

// Whole numbers only; MinValue and MaxValue bound the value when
// MinValue < MaxValue, and a range of 0 to 0 (the default) sets no limits.
// Typing follows the number fields' rules (ZqPluginControls/ZqSpinEdits.h):
// a text that is no whole number keeps the last valid value.
class ZQ_API TZqSpinEdit : public TZqCustomSpinEdit {
 public:
  explicit TZqSpinEdit(TComponent* owner);

  int GetValue() const;
  void SetValue(int value) { SetValueAsDouble(value); }
  int GetMinValue() const { return static_cast<int>(GetNumberFormat().MinValue); }
  void SetMinValue(int value);
  int GetMaxValue() const { return static_cast<int>(GetNumberFormat().MaxValue); }
  void SetMaxValue(int value);
  int GetIncrement() const { return static_cast<int>(GetNumberFormat().Increment); }
  void SetIncrement(int value) { Rules().Increment = value; }

 private:
  void ApplyRange();
};
