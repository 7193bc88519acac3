#include "ZqPluginControls/ZqPaintBox.h"

#include <algorithm>
#include <cmath>

namespace {

// Far outside any canvas, yet safe to draw towards.
int ToPixel(double v) {
  v = std::clamp(std::floor(v + 0.5), -1e9, 1e9);
  return static_cast<int>(v);
}

}  // namespace

TZqPaintBox::TZqPaintBox(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
  p_bitmap.SetSize(GetWidth(), GetHeight());
  Clear();
}

void TZqPaintBox::Clear() {
  TColor c = ColorToRGB(p_background);
  p_bitmap.Fill({ColorRed(c), ColorGreen(c), ColorBlue(c), 255});
}

void TZqPaintBox::SizeChanged(int oldWidth, int oldHeight) {
  TGraphicControl::SizeChanged(oldWidth, oldHeight);
  p_bitmap.SetSize(GetWidth(), GetHeight());
  Clear();
}

void TZqPaintBox::Paint() {
  p_canvas.ClearTexts();
  if (OnPaint) OnPaint(this);
}

TZqPaintBox::TMapping TZqPaintBox::Mapping() const {
  double xmin = std::min(p_world.Left, p_world.Right), xmax = std::max(p_world.Left, p_world.Right);
  double ymin = std::min(p_world.Top, p_world.Bottom), ymax = std::max(p_world.Top, p_world.Bottom);
  double worldW = xmax - xmin, worldH = ymax - ymin;
  if (!(worldW > 0)) worldW = 1;
  if (!(worldH > 0)) worldH = 1;
  double cw = std::max(GetWidth() - 1, 1), ch = std::max(GetHeight() - 1, 1);
  TMapping m{xmin, ymax, cw / worldW, ch / worldH, 0, 0};
  if (!p_independentAxes) m.sx = m.sy = std::min(m.sx, m.sy);
  m.ox = (cw - worldW * m.sx) / 2;
  m.oy = (ch - worldH * m.sy) / 2;
  return m;
}

TPoint TZqPaintBox::WorldToCanvas(double x, double y) const {
  TMapping m = Mapping();
  return {ToPixel(m.ox + (x - m.xmin) * m.sx), ToPixel(m.oy + (m.ymax - y) * m.sy)};
}

TDoublePoint TZqPaintBox::CanvasToWorld(int x, int y) const {
  TMapping m = Mapping();
  return {m.xmin + (x - m.ox) / m.sx, m.ymax - (y - m.oy) / m.sy};
}

void TZqPaintBox::DLineTo(double x, double y) {
  TPoint p = WorldToCanvas(x, y);
  p_canvas.LineTo(p.X, p.Y);
}

TRect TZqPaintBox::CanvasRect(double x1, double y1, double x2, double y2) const {
  TPoint a = WorldToCanvas(x1, y1), b = WorldToCanvas(x2, y2);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
}

void TZqPaintBox::DRectangle(double x1, double y1, double x2, double y2) {
  p_canvas.Rectangle(CanvasRect(x1, y1, x2, y2));
}

void TZqPaintBox::DEllipse(double x1, double y1, double x2, double y2) {
  p_canvas.Ellipse(CanvasRect(x1, y1, x2, y2));
}

void TZqPaintBox::DMoveTo(double x, double y) {
  TPoint p = WorldToCanvas(x, y);
  p_canvas.MoveTo(p.X, p.Y);
}

namespace {

// What the box holds, painted now.
[[maybe_unused]] const bool registered = [] {
  RegisterControlPainter<TZqPaintBox>([](TZqPaintBox& box, TBitmap& bitmap) {
    box.Repaint();
    bitmap.Draw(0, 0, box.GetBitmap());
  });
  return true;
}();

}  // namespace
