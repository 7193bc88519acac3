// A bar gauge: the part from the minimum to the position filled with the
// bar colour.
#pragma once

#include <algorithm>

#include "Vcl/Controls.h"
#include "Vcl/Graphics.h"

class ZQ_API TGauge : public TGraphicControl {
 public:
  explicit TGauge(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 100); }
  int GetMinValue() const { return p_min; }
  int GetMaxValue() const { return p_max; }
  int GetProgress() const { return p_progress; }
  // Kept within the range.
  void SetProgress(int value) { p_progress = std::clamp(value, p_min, p_max); }
  TColor GetForeColor() const { return p_foreColor; }
  void SetForeColor(TColor color) { p_foreColor = color; }
  bool GetShowText() const { return p_showText; }
  void SetShowText(bool show) { p_showText = show; }

 private:
  int p_min = 0, p_max = 100, p_progress = 0;
  TColor p_foreColor = clBlack;
  bool p_showText = true;
};
