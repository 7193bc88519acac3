/*
 * Computes tick values and pixel positions from the current range and length, keeping no tick list
 * between calls.
 */
#include "ZqPluginControls/ZqRuler.h"

#include <cmath>

TZqRuler::TZqRuler(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 200, 20); }

std::vector<TZqRuler::TTick> TZqRuler::GetTicks() const {
  std::vector<TTick> ticks;
  const double range = p_maximum - p_minimum;
  const int length = p_orientation == roHorizontal ? GetWidth() : GetHeight();
  if (!(range > 0) || length <= 0) return ticks;
  // A step of 1, 2 or 5 times a power of ten near one per 50 pixels.
  const double rough = range / std::max(1.0, length / 50.0);
  // For 0 to 10 over 200 pixels, rough is 2.5 and power 1, so step becomes 5, with ticks at pixels
  // 0, 100 and 200.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double f : {2.0, 5.0, 10.0})
    if (step < rough) step = power * f;
  // The small slack keeps the last tick despite rounding in the repeated additions.
  for (double v = std::ceil(p_minimum / step) * step; v <= p_maximum + step * 1e-9; v += step)
    ticks.push_back({v, static_cast<int>(std::lround((v - p_minimum) / range * length))});
  return ticks;
}
