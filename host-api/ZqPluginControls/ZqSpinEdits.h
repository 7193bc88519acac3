// Number fields: the float spin edits of the plug-in controls and the rules
// (range, decimals, step, unit text) that they and the numeric cell editor
// share.
//
// What a user's typing does: the text stays as typed while the user types;
// a text that reads as a number (with or without the unit text behind it)
// becomes the value at once, held in the range when the range is enforced;
// a text that is no number, or is empty, leaves the last valid value. When
// the focus leaves the field, or Enter is pressed, the text shows the value
// again. So a field never holds a value outside its enforced range, and a
// slip of the keyboard never loses the value that was there.
#pragma once

#include <string>
#include <string_view>

#include "Vcl/StdCtrls.h"

// How a number is shown and read. The range applies only while enforced
// (and MinValue <= MaxValue); values keep Decimals decimals, as shown.
struct ZQ_API TZqNumberFormat {
  double MinValue = 0;
  double MaxValue = 0;
  bool EnforceRange = false;
  int Decimals = 2;          // 0 to 15
  double Increment = 1;
  std::string Suffix;        // unit text shown behind the number: "%", " m"
  bool WholeNumbers = false; // typed text must be an integer (no point, no exponent)

  // Held in the range when enforced, rounded to Decimals.
  double Constrain(double value) const;
  // FormatFixed(value, Decimals) followed by Suffix.
  std::string Format(double value) const;
  // The number alone, without the unit text.
  std::string FormatNumber(double value) const;
  // Blanks around the text and the unit text behind the number are
  // skipped; false for anything else that is not a number. The result is
  // not constrained.
  bool Parse(std::string_view text, double& value) const;
};

// A one-line edit holding a number, with up and down arrows.
class ZQ_API TZqCustomSpinEdit : public TEdit {
 public:
  explicit TZqCustomSpinEdit(TComponent* owner);

  const TZqNumberFormat& GetNumberFormat() const { return p_format; }
  // Takes the new rules and shows the value under them (held in the new
  // range, so OnChange follows when that changes the text).
  void SetNumberFormat(const TZqNumberFormat& format);

  // Setting from code shows the constrained value; OnChange follows when
  // the text changes.
  void SetValueAsDouble(double value);
  double GetValueAsDouble() const { return p_value; }

  // The user clicks the up or down arrow: the value moves by Increment
  // (held in the range when enforced); OnChange when the text changes.
  void ClickUp();
  void ClickDown();
  // Empties the text; the value stays as it was.
  void Clear() { SetText(""); }

 protected:
  // Reads the typed text into the value (see above), then OnChange.
  void TextChanged() override;
  void DoExit() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool WantsReturn() const override { return true; }
  // Rules changed by a derived class's setters.
  TZqNumberFormat& Rules() { return p_format; }
  // Shows the value under the current rules (after a setter changed them).
  void ShowValue() { SetValueAsDouble(p_value); }

 private:
  TZqNumberFormat p_format;
  double p_value = 0;
  bool p_showing = false;  // the text is being set from the value

  void Step(double delta);
};

// The float spin edit: Value, MinValue, MaxValue, Increment, Decimals, the
// enforced range and the unit text behind the number.
class ZQ_API TZqFloatSpinEdit : public TZqCustomSpinEdit {
 public:
  explicit TZqFloatSpinEdit(TComponent* owner) : TZqCustomSpinEdit(owner) {}

  double GetValue() const { return GetValueAsDouble(); }
  void SetValue(double value) { SetValueAsDouble(value); }
  double GetMinValue() const { return GetNumberFormat().MinValue; }
  void SetMinValue(double value);
  double GetMaxValue() const { return GetNumberFormat().MaxValue; }
  void SetMaxValue(double value);
  bool GetEnforceRange() const { return GetNumberFormat().EnforceRange; }
  void SetEnforceRange(bool value);
  double GetIncrement() const { return GetNumberFormat().Increment; }
  void SetIncrement(double value) { Rules().Increment = value; }
  int GetDecimals() const { return GetNumberFormat().Decimals; }
  void SetDecimals(int decimals);
  const std::string& GetSuffix() const { return GetNumberFormat().Suffix; }
  void SetSuffix(const std::string& suffix);
};

// The same control under the name some forms give it.
class ZQ_API TZqRealSpinEdit : public TZqFloatSpinEdit {
 public:
  explicit TZqRealSpinEdit(TComponent* owner) : TZqFloatSpinEdit(owner) {}
};
