#include "ZqPluginControls/ZqSpinEdits.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqStrings.h"

// ---------------------------------------------------------------- TZqNumberFormat

namespace {

int ClampDecimals(int decimals) { return std::clamp(decimals, 0, 15); }

}  // namespace

double TZqNumberFormat::Constrain(double value) const {
  if (EnforceRange && MinValue <= MaxValue) value = std::clamp(value, MinValue, MaxValue);
  // The value is what the field shows: read back its own text.
  double shown = value;
  if (!TryStrToFloat(FormatNumber(value), shown)) return value;
  // Rounding may step just past a limit that has more decimals than shown.
  if (EnforceRange && MinValue <= MaxValue && (shown < MinValue || shown > MaxValue)) return value;
  return shown;
}

std::string TZqNumberFormat::FormatNumber(double value) const {
  return FormatFixed(value, ClampDecimals(Decimals));
}

std::string TZqNumberFormat::Format(double value) const { return FormatNumber(value) + Suffix; }

bool TZqNumberFormat::Parse(std::string_view text, double& value) const {
  text = Trim(text);
  std::string_view unit = Trim(Suffix);
  if (!unit.empty() && text.size() >= unit.size() && text.substr(text.size() - unit.size()) == unit)
    text = Trim(text.substr(0, text.size() - unit.size()));
  if (text.empty()) return false;
  if (WholeNumbers) {
    int64_t whole = 0;
    if (!TryStrToInt64(text, whole)) return false;
    value = static_cast<double>(whole);
    return true;
  }
  double read = 0;
  if (!TryStrToFloat(text, read) || !std::isfinite(read)) return false;
  value = read;
  return true;
}

// ---------------------------------------------------------------- TZqCustomSpinEdit

TZqCustomSpinEdit::TZqCustomSpinEdit(TComponent* owner) : TEdit(owner) {
  p_showing = true;
  SetText(p_format.Format(p_value));
  p_showing = false;
}

void TZqCustomSpinEdit::SetNumberFormat(const TZqNumberFormat& format) {
  p_format = format;
  ShowValue();
}

void TZqCustomSpinEdit::SetValueAsDouble(double value) {
  // A value that is no number is a caller's slip; the field keeps its own.
  if (!std::isfinite(value)) value = p_value;
  p_value = p_format.Constrain(value);
  p_showing = true;
  try {
    SetText(p_format.Format(p_value));
  } catch (...) {
    p_showing = false;
    throw;
  }
  p_showing = false;
}

void TZqCustomSpinEdit::TextChanged() {
  if (!p_showing) {
    double typed = 0;
    if (p_format.Parse(GetText(), typed)) p_value = p_format.Constrain(typed);
  }
  TEdit::TextChanged();
}

void TZqCustomSpinEdit::DoExit() {
  ShowValue();
  TEdit::DoExit();
}

void TZqCustomSpinEdit::KeyDown(uint16_t& key, TShiftState shift) {
  TEdit::KeyDown(key, shift);
  switch (key) {
    case VK_RETURN:
      ShowValue();
      break;
    case VK_UP:
      Step(p_format.Increment);
      key = 0;
      break;
    case VK_DOWN:
      Step(-p_format.Increment);
      key = 0;
      break;
    default:
      break;
  }
}

void TZqCustomSpinEdit::Step(double delta) {
  if (GetReadOnly()) return;
  SetValueAsDouble(p_value + delta);
}

void TZqCustomSpinEdit::ClickUp() {
  CheckUserCanReach("click the up arrow of");
  Step(p_format.Increment);
  AfterUserAction();
}

void TZqCustomSpinEdit::ClickDown() {
  CheckUserCanReach("click the down arrow of");
  Step(-p_format.Increment);
  AfterUserAction();
}

// ---------------------------------------------------------------- TZqFloatSpinEdit

void TZqFloatSpinEdit::SetMinValue(double value) {
  Rules().MinValue = value;
  ShowValue();
}

void TZqFloatSpinEdit::SetMaxValue(double value) {
  Rules().MaxValue = value;
  ShowValue();
}

void TZqFloatSpinEdit::SetEnforceRange(bool value) {
  Rules().EnforceRange = value;
  ShowValue();
}

void TZqFloatSpinEdit::SetDecimals(int decimals) {
  Rules().Decimals = ClampDecimals(decimals);
  ShowValue();
}

void TZqFloatSpinEdit::SetSuffix(const std::string& suffix) {
  Rules().Suffix = suffix;
  ShowValue();
}
