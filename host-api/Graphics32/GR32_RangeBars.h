// A scroll bar over a range of pixels: the position runs from 0 to the
// range less the window (the part shown), never below 0.
#pragma once

#include "Vcl/Controls.h"

enum TScrollBarKind { sbHorizontal, sbVertical };

class ZQ_API TRangeBar : public TWinControl {
 public:
  explicit TRangeBar(TComponent* owner) : TWinControl(owner) {}

  TScrollBarKind GetKind() const { return p_kind; }
  void SetKind(TScrollBarKind kind) { p_kind = kind; }
  int GetRange() const { return p_range; }
  void SetRange(int value);
  int GetWindow() const { return p_window; }
  void SetWindow(int value);
  double GetPosition() const { return p_position; }
  // Held within the bounds; OnChange when it moved.
  void SetPosition(double value);

 private:
  TScrollBarKind p_kind = sbHorizontal;
  int p_range = 0;
  int p_window = 0;
  double p_position = 0;

  double MaxPosition() const;
};
