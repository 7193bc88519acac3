/*
 * Every world-unit call goes through Mapping, which works out scale and offsets afresh from the
 * box size, the world rectangle and the axis mode, so no cached mapping can go stale.
 * WorldToCanvas serves the drawing calls and CanvasToWorld, its inverse, serves wheel zooming and
 * the rulers. Wheel and timer zooming both end in ZoomAbout, which replaces the world rectangle,
 * updates the rulers and repaints. Pixels stay in the bitmap between paints until they are drawn
 * over, cleared or the box is resized.
 */
#include "ZqPluginControls/ZqPaintBox.h"

#include "Vcl/Timers.h"
#include "ZqPluginControls/ZqRuler.h"

#include <algorithm>
#include <cmath>

namespace {

// Far outside any canvas, yet safe to draw towards.
int ToPixel(double v) {
  // Halves round upwards for negative values too (-2.5 gives -2). The clamp must come before the
  // cast, since converting a double outside the range of int is undefined.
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
  // Resizing wipes the drawing. The rulers come last because the visible range depends on the new
  // size even when the world rectangle stays the same.
  p_bitmap.SetSize(GetWidth(), GetHeight());
  Clear();
  UpdateRulers();
}

void TZqPaintBox::SetWorldRect(const TDoubleRect& rect) {
  p_world = rect;
  UpdateRulers();
}

void TZqPaintBox::DArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  const TRect r = CanvasRect(x1, y1, x2, y2);
  const TPoint a = WorldToCanvas(x3, y3), b = WorldToCanvas(x4, y4);
  p_canvas.Arc(r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
}

// Each edge's distance to (x, y) is multiplied by aFactor, so that point keeps its place on the
// canvas. With x from 0 to 10, x = 2 and factor 0.8, the edges become 0.4 and 8.4, and 2 still
// lies a fifth of the way across.
void TZqPaintBox::ZoomAbout(double x, double y, double aFactor) {
  const double left = std::min(p_world.Left, p_world.Right), right = std::max(p_world.Left, p_world.Right);
  const double bottom = std::min(p_world.Top, p_world.Bottom), top = std::max(p_world.Top, p_world.Bottom);
  // Only zooming in is refused, so a rectangle already below the limit can still grow. With limit
  // 1, a smaller side of 1.2 would shrink to 0.96 and is left alone.
  if (aFactor < 1 && std::min(right - left, top - bottom) * aFactor < p_zoomLimit) return;
  SetWorldRect({y + (top - y) * aFactor, x + (left - x) * aFactor, y + (bottom - y) * aFactor,
                x + (right - x) * aFactor});
  Repaint();
}

void TZqPaintBox::MouseWheelZoomIn(TPoint at) {
  const TDoublePoint p = CanvasToWorld(at);
  ZoomAbout(p.x, p.y, 1 / ZOOM_STEP);
}

void TZqPaintBox::MouseWheelZoomOut(TPoint at) {
  const TDoublePoint p = CanvasToWorld(at);
  ZoomAbout(p.x, p.y, ZOOM_STEP);
}

void TZqPaintBox::StartDynamicZoom(bool in) {
  if (!p_zoomTimer) {
    p_zoomTimer = CreateComponent<TTimer>(this);
    p_zoomTimer->SetEnabled(false);
    p_zoomTimer->SetInterval(DYNAMIC_ZOOM_INTERVAL);
    // Direction and centre are read at each tick, so a running zoom can be reversed without a
    // restart. At the zoom limit the ticks change nothing, but the timer runs on until
    // StopDynamicZoom.
    p_zoomTimer->OnTimer = [this](TObject*) {
      ZoomAbout((p_world.Left + p_world.Right) / 2, (p_world.Top + p_world.Bottom) / 2,
                p_zoomingIn ? 1 / ZOOM_STEP : ZOOM_STEP);
    };
  }
  p_zoomingIn = in;
  p_zoomTimer->SetEnabled(true);
}

void TZqPaintBox::StopDynamicZoom() {
  if (p_zoomTimer) p_zoomTimer->SetEnabled(false);
}

bool TZqPaintBox::IsDynamicZooming() const { return p_zoomTimer && p_zoomTimer->GetEnabled(); }

void TZqPaintBox::SetRulers(TZqRuler* horizontal, TZqRuler* vertical) {
  SetReference(p_horizontalRuler, horizontal);
  SetReference(p_verticalRuler, vertical);
  UpdateRulers();
}

void TZqPaintBox::UpdateRulers() {
  // The world range the box's edges show.
  const TDoublePoint topLeft = CanvasToWorld(0, 0);
  // With a shared scale the edges can show more than the world rectangle: a 105 by 105 box over x
  // 0 to 1 and y 0 to 0.5 gives the vertical ruler -0.25 to 0.75.
  const TDoublePoint bottomRight = CanvasToWorld(std::max(GetWidth() - 1, 0), std::max(GetHeight() - 1, 0));
  if (p_horizontalRuler) {
    p_horizontalRuler->SetMinimum(topLeft.x);
    p_horizontalRuler->SetMaximum(bottomRight.x);
    p_horizontalRuler->SetSize(bottomRight.x - topLeft.x);
    p_horizontalRuler->Redraw();
  }
  if (p_verticalRuler) {
    // World y grows upwards, so the bottom row holds the minimum.
    p_verticalRuler->SetMinimum(bottomRight.y);
    p_verticalRuler->SetMaximum(topLeft.y);
    p_verticalRuler->SetSize(topLeft.y - bottomRight.y);
    p_verticalRuler->Redraw();
  }
}

void TZqPaintBox::Paint() {
  // The bitmap is not cleared here; a handler that wants an empty background calls Clear itself.
  p_canvas.ClearTexts();
  if (OnPaint) OnPaint(this);
}

TZqPaintBox::TMapping TZqPaintBox::Mapping() const {
  double xmin = std::min(p_world.Left, p_world.Right), xmax = std::max(p_world.Left, p_world.Right);
  double ymin = std::min(p_world.Top, p_world.Bottom), ymax = std::max(p_world.Top, p_world.Bottom);
  double worldW = xmax - xmin, worldH = ymax - ymin;
  // Written as a negation so that NaN is caught along with zero, keeping the divisions below
  // defined.
  if (!(worldW > 0)) worldW = 1;
  if (!(worldH > 0)) worldH = 1;
  // Spans run from the first pixel to the last, hence the minus 1. The floor of 1 keeps both
  // scales above zero, as CanvasToWorld divides by them.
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
  // The y flip can swap the corners, so they are sorted again in pixels. Adding 1 includes the far
  // corner's pixel, and even a single point covers one pixel.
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
    // Repaint runs before the copy so that the bitmap already holds what OnPaint draws.
    box.Repaint();
    bitmap.Draw(0, 0, box.GetBitmap());
  });
  return true;
}();

}  // namespace
