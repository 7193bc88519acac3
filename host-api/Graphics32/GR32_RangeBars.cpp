/*
 * Range and window setters send the current position through SetPosition again, so it is clamped
 * to the new bounds and a forced move is reported too.
 */
#include "Graphics32/GR32_RangeBars.h"

#include <algorithm>

double TRangeBar::MaxPosition() const { return std::max(0, p_range - p_window); }

void TRangeBar::SetRange(int value) {
  p_range = std::max(value, 0);
  SetPosition(p_position);
}

void TRangeBar::SetWindow(int value) {
  p_window = std::max(value, 0);
  SetPosition(p_position);
}

void TRangeBar::SetPosition(double value) {
  value = std::clamp(value, 0.0, MaxPosition());
  if (value == p_position) return;
  p_position = value;
  DoChange();
}
