// A ruler beside a drawing: a scale from Minimum to Maximum along its
// length, horizontal (below a drawing) or vertical (left of it). Nothing is
// drawn; the ticks a drawing would show are computed (GetTicks), and each
// redraw is counted as a paint.
#pragma once

#include <vector>

#include "Vcl/Controls.h"

enum TZqRulerOrientation { roHorizontal, roVertical };

class ZQ_API TZqRuler : public TGraphicControl {
 public:
  explicit TZqRuler(TComponent* owner);

  TZqRulerOrientation GetOrientation() const { return p_orientation; }
  void SetOrientation(TZqRulerOrientation orientation) { p_orientation = orientation; }
  double GetMinimum() const { return p_minimum; }
  void SetMinimum(double value) { p_minimum = value; }
  double GetMaximum() const { return p_maximum; }
  void SetMaximum(double value) { p_maximum = value; }
  // The length in world units that the ruler spans.
  double GetSize() const { return p_size; }
  void SetSize(double value) { p_size = value; }

  // Repaints with the current scale.
  void Redraw() { Repaint(); }

  struct TTick {
    double Value;
    int Pixel;  // along the ruler, from its left or bottom end
  };
  // Round values from Minimum to Maximum, about one per 50 pixels; none
  // when the range is empty.
  std::vector<TTick> GetTicks() const;

 private:
  TZqRulerOrientation p_orientation = roHorizontal;
  double p_minimum = 0;
  double p_maximum = 0;
  double p_size = 0;
};
