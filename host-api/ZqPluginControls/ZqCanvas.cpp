/*
 * Rasterises figures in software, straight into the bitmap. Pen work is gathered first: StrokeLine
 * and the frames feed points to a TStroke, whose Paint clips them and combines them with the
 * bitmap in the pen's mode. Brush work goes through FillSpan, which clips a row to the canvas and
 * asks BrushPaints about its pixels. Rectangle, Ellipse and Polygon paint the stroke after
 * filling, so the pen lies over the brush. Texts just get a background box and an entry in
 * p_texts.
 */
#include "ZqPluginControls/ZqCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdlib>

namespace {

// On and off runs of the dashed pen styles, in pixels.
const std::vector<int>& DashPattern(TPenStyle style) {
  // Empty means no gaps; psInsideFrame and psClear get it too. The tables are static because
  // TStroke keeps a reference to the one returned.
  static const std::vector<int> solid;
  static const std::vector<int> dash{6, 3};
  static const std::vector<int> dot{1, 1};
  static const std::vector<int> dashDot{6, 3, 1, 3};
  static const std::vector<int> dashDotDot{6, 3, 1, 3, 1, 3};
  switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return solid;
  }
}

TRGBA Opaque(TColor color) {
  color = ColorToRGB(color);
  return {ColorRed(color), ColorGreen(color), ColorBlue(color), 255};
}

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx), so a two-byte "é"
// counts once.
size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// The pixels of one figure's pen, each painted once however often the
// figure passes over it (so exclusive-or drawing erases cleanly).
class TZqCanvas::TStroke {
 public:
  explicit TStroke(const TZqPen& pen) : p_pen(pen), p_pattern(DashPattern(pen.Style)) {}

  bool Draws() const { return p_pen.Style != psClear; }

  // The next pixel along a line: dashed styles skip their gaps.
  void AddAlong(int x, int y) {
    if (!p_pattern.empty()) {
      // Even runs paint, odd runs are gaps. The state is read before the step advances, so with
      // {6, 3} the sixth call still paints, calls seven to nine are skipped and the tenth paints
      // again.
      bool on = p_run % 2 == 0;
      if (++p_step >= p_pattern[p_run]) {
        p_step = 0;
        p_run = (p_run + 1) % static_cast<int>(p_pattern.size());
      }
      if (!on) return;
    }
    Add(x, y);
  }

  // A pixel of the pen, as wide as the pen.
  void Add(int x, int y) {
    int w = std::max(1, p_pen.Width);
    // An odd width is centred on the point (3 covers x-1 to x+1); an even one leans right and down
    // (2 covers x and x+1).
    int x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
    for (int dy = 0; dy < w; ++dy)
      for (int dx = 0; dx < w; ++dx) p_pixels.push_back({x0 + dx, y0 + dy});
  }
  // One pixel whatever the width (inside frames lay their own width).
  void AddExact(int x, int y) { p_pixels.push_back({x, y}); }

  void Paint(TBitmap& bitmap) {
    // Sorting by row and column puts equal points side by side, which std::unique needs. A pixel
    // left in twice would cancel itself out under pmXor.
    std::sort(p_pixels.begin(), p_pixels.end(),
              [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
    p_pixels.erase(std::unique(p_pixels.begin(), p_pixels.end()), p_pixels.end());
    TRGBA colour = Opaque(p_pen.Color);
    for (TPoint p : p_pixels) {
      // Figures may reach outside the canvas, so points are clipped here, before ScanLine is
      // indexed.
      if (p.X < 0 || p.Y < 0 || p.X >= bitmap.GetWidth() || p.Y >= bitmap.GetHeight()) continue;
      TRGBA& d = bitmap.ScanLine(p.Y)[p.X];
      switch (p_pen.Mode) {
        case pmCopy: d = colour; break;
        case pmNot: d = {uint8_t(~d.R), uint8_t(~d.G), uint8_t(~d.B), 255}; break;
        case pmXor: d = {uint8_t(d.R ^ colour.R), uint8_t(d.G ^ colour.G), uint8_t(d.B ^ colour.B), 255}; break;
        // Also undone by a second pass: 0x12 under a pen of 0x34 becomes 0xD9, and 0xD9 becomes
        // 0x12 again.
        case pmNotXor:
          d = {uint8_t(~(d.R ^ colour.R)), uint8_t(~(d.G ^ colour.G)), uint8_t(~(d.B ^ colour.B)), 255};
          break;
      }
    }
  }

 private:
  TZqPen p_pen;
  const std::vector<int>& p_pattern;
  // Place in the dash pattern. It carries over from one line to the next within a stroke, so
  // dashes run on round corners.
  int p_run = 0;
  int p_step = 0;
  std::vector<TPoint> p_pixels;
};

TColor TZqCanvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return clNone;
  return p_bitmap->GetPixelColor(x, y);
}

void TZqCanvas::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
  p_bitmap->SetPixelColor(x, y, color);
}

// Bresenham's line from a to b; b itself only when asked.
void TZqCanvas::StrokeLine(TStroke& stroke, TPoint a, TPoint b, bool withEnd) const {
  // dx is kept positive and dy negative, and err weighs the two against each other. From (0,0) to
  // (4,2), err starts at 2 and the points are (0,0), (1,1), (2,1), (3,2), with (4,2) left to
  // withEnd.
  int dx = std::abs(b.X - a.X), sx = a.X < b.X ? 1 : -1;
  int dy = -std::abs(b.Y - a.Y), sy = a.Y < b.Y ? 1 : -1;
  int err = dx + dy;
  int x = a.X, y = a.Y;
  while (x != b.X || y != b.Y) {
    stroke.AddAlong(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  if (withEnd) stroke.AddAlong(x, y);
}

void TZqCanvas::LineTo(int x, int y) {
  TStroke stroke(p_pen);
  if (stroke.Draws()) {
    StrokeLine(stroke, p_penPos, {x, y}, false);
    stroke.Paint(*p_bitmap);
  }
  // The position moves even when a psClear pen draws nothing.
  p_penPos = {x, y};
}

void TZqCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  TStroke stroke(p_pen);
  if (stroke.Draws()) {
    // Each segment leaves out its end because the next one starts there; a joint thus takes one
    // step of the dash pattern, not two. The last point is added after the loop, so a single point
    // still draws a dot.
    for (size_t i = 1; i < points.size(); ++i) StrokeLine(stroke, points[i - 1], points[i], false);
    stroke.AddAlong(points.back().X, points.back().Y);
    stroke.Paint(*p_bitmap);
  }
}

bool TZqCanvas::BrushPaints(int x, int y) const {
  switch (p_brush.Style) {
    case bsSolid: return true;
    case bsClear: return false;
    // Hatches are tied to canvas coordinates, not to the figure, so neighbouring fills line up.
    // The test against 0 also holds for a negative x - y.
    case bsHorizontal: return y % 8 == 0;
    case bsVertical: return x % 8 == 0;
    case bsFDiagonal: return (x - y) % 8 == 0;
    case bsBDiagonal: return (x + y) % 8 == 0;
    case bsCross: return x % 8 == 0 || y % 8 == 0;
    case bsDiagCross: return (x - y) % 8 == 0 || (x + y) % 8 == 0;
  }
  return false;
}

// The brush from x1 to x2, both included, on row y.
void TZqCanvas::FillSpan(int y, int x1, int x2) {
  if (p_brush.Style == bsClear || y < 0 || y >= GetHeight()) return;
  // The clipped ends may cross, and callers also pass empty spans with x1 > x2; both end at the
  // check below.
  x1 = std::max(x1, 0);
  x2 = std::min(x2, GetWidth() - 1);
  if (x1 > x2) return;
  TRGBA colour = Opaque(p_brush.Color);
  TRGBA* row = p_bitmap->ScanLine(y);
  for (int x = x1; x <= x2; ++x)
    if (BrushPaints(x, y)) row[x] = colour;
}

void TZqCanvas::FillRect(const TRect& r) {
  // Right and Bottom are exclusive while FillSpan includes its end, hence the - 1. An empty
  // rectangle paints nothing.
  for (int y = r.Top; y < r.Bottom; ++y) FillSpan(y, r.Left, r.Right - 1);
}

void TZqCanvas::FrameRect(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  // A default pen, so the canvas pen's mode, style and width have no say. The corners are added
  // twice and merge in Paint.
  TZqPen pen;
  pen.Color = p_brush.Color;
  TStroke stroke(pen);
  for (int x = r.Left; x < r.Right; ++x) {
    stroke.AddExact(x, r.Top);
    stroke.AddExact(x, r.Bottom - 1);
  }
  for (int y = r.Top; y < r.Bottom; ++y) {
    stroke.AddExact(r.Left, y);
    stroke.AddExact(r.Right - 1, y);
  }
  stroke.Paint(*p_bitmap);
}

void TZqCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  FillRect({x1, y1, x2, y2});
  TStroke stroke(p_pen);
  if (!stroke.Draws()) return;
  // The pen's width lies inside the rectangle.
  int w = std::max(1, p_pen.Width);
  // Corners as pixels: the exclusive right and bottom edges lie one further out.
  TPoint corners[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
  // A wide frame is nested one-pixel rings going inwards: width 3 on (0,0,10,10) gives rings 0 to
  // 9, 1 to 8 and 2 to 7. They share no pixels, so painting them separately still touches each
  // pixel once.
  for (int ring = 0; ring < w; ++ring) {
    TPoint c[4] = {{corners[0].X + ring, corners[0].Y + ring},
                   {corners[1].X - ring, corners[1].Y + ring},
                   {corners[2].X - ring, corners[2].Y - ring},
                   {corners[3].X + ring, corners[3].Y - ring}};
    // Opposite sides have passed each other: a 4 by 4 rectangle stops after two rings, however
    // wide the pen.
    if (c[0].X > c[1].X || c[0].Y > c[3].Y) break;
    TZqPen thin = p_pen;
    thin.Width = 1;
    TStroke ringStroke(thin);
    for (int i = 0; i < 4; ++i) StrokeLine(ringStroke, c[i], c[(i + 1) % 4], false);
    // Needed when the ring has shrunk to a single pixel, where all four lines are empty.
    ringStroke.AddAlong(c[0].X, c[0].Y);
    ringStroke.Paint(*p_bitmap);
  }
}

void TZqCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  // Angles with y up, so that growing angles run anticlockwise on screen.
  const double from = std::atan2(cy - y3, x3 - cx), to = std::atan2(cy - y4, x4 - cx);
  // Brought into the range above 0 up to a full turn. From 3π/4 to -3π/4 gives -3π/2, which
  // becomes π/2; coinciding rays give 0, which becomes the whole outline.
  double sweep = to - from;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  // About two pixels of arc per step at the larger radius, and at least eight steps: a full circle
  // of radius 50 takes 158.
  const int steps = std::max(8, static_cast<int>(std::ceil(sweep * std::max(rx, ry) / 2)));
  std::vector<TPoint> points;
  points.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double a = from + sweep * i / steps;
    points.push_back({static_cast<int>(std::lround(cx + rx * std::cos(a))),
                      static_cast<int>(std::lround(cy - ry * std::sin(a)))});
  }
  // Neighbouring points that round to the same pixel do no harm, as a line between equal points
  // adds nothing.
  Polyline(points);
}

void TZqCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  // The pixels whose centres lie inside the ellipse that the rectangle
  // bounds, row by row.
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  const int rows = y2 - y1;
  std::vector<int> left(rows, 1), right(rows, 0);  // empty rows have left > right
  for (int i = 0; i < rows; ++i) {
    // Height of the row's centre as a fraction of ry; the check below keeps the root's argument
    // positive.
    double t = (y1 + i + 0.5 - cy) / ry;
    if (std::abs(t) >= 1) continue;
    double half = rx * std::sqrt(1 - t * t);
    // Pixel x has its centre at x + 0.5, and the 1e-9 keeps centres lying exactly on the outline.
    // For (0,0,4,4), row 0 has half = 1.32 and spans 1 to 2; row 1 has half = 1.94 and spans 0 to
    // 3.
    left[i] = static_cast<int>(std::ceil(cx - half - 0.5 - 1e-9));
    right[i] = static_cast<int>(std::floor(cx + half - 0.5 + 1e-9));
  }
  auto inside = [&](int i, int x) { return i >= 0 && i < rows && x >= left[i] && x <= right[i]; };
  TStroke stroke(p_pen);
  // Only what can reach the canvas: a large ellipse costs its visible part.
  const int margin = std::max(p_pen.Width, 1) + 1;
  // The margin keeps edge pixels just off the canvas whose wide pen reaches into it. With y1 =
  // -100 and width 1 the margin is 2, so work starts at row 98, which is canvas row -2.
  const int firstRow = std::max(0, -y1 - margin), lastRow = std::min(rows, GetHeight() - y1 + margin);
  for (int i = firstRow; i < lastRow; ++i) {
    for (int x = std::max(left[i], -margin); x <= std::min(right[i], GetWidth() + margin); ++x) {
      // Testing the rows above and below as well closes the outline where it runs flat, at the top
      // and bottom.
      bool edge = x == left[i] || x == right[i] || !inside(i - 1, x) || !inside(i + 1, x);
      // Without a drawing pen the brush takes the edge pixels too. Add is used rather than
      // AddAlong because pixels come row by row, not along the outline, so dash patterns do not
      // apply here.
      if (edge && stroke.Draws())
        stroke.Add(x, y1 + i);
      else
        FillSpan(y1 + i, x, x);
    }
  }
  stroke.Paint(*p_bitmap);
}

void TZqCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  int top = points[0].Y, bottom = points[0].Y;
  for (TPoint p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  // Alternate filling: pixel centres between pairs of edge crossings.
  std::vector<double> crossings;
  for (int y = std::max(top, 0); y <= std::min(bottom, GetHeight() - 1); ++y) {
    double yc = y + 0.5;
    crossings.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      TPoint a = points[i], b = points[(i + 1) % points.size()];
      // Vertices are whole numbers and yc lies halfway between two, so no row centre meets a
      // vertex. Horizontal edges never pass this test, which also rules out a division by zero,
      // and a closed outline yields an even number of crossings to pair.
      if ((a.Y <= yc && b.Y > yc) || (b.Y <= yc && a.Y > yc))
        crossings.push_back(a.X + (yc - a.Y) * (b.X - a.X) / double(b.Y - a.Y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Takes centres from the left crossing up to, but not on, the right one, so polygons sharing
      // an edge do not both fill a pixel. Crossings at 2.0 and 5.0 fill 2 to 4.
      int xa = static_cast<int>(std::ceil(crossings[i] - 0.5));
      int xb = static_cast<int>(std::ceil(crossings[i + 1] - 0.5)) - 1;
      FillSpan(y, xa, xb);
    }
  }
  TStroke stroke(p_pen);
  if (!stroke.Draws()) return;
  // One stroke for the whole outline, with the index wrapping to close it, so shared corners are
  // painted once.
  for (size_t i = 0; i < points.size(); ++i)
    StrokeLine(stroke, points[i], points[(i + 1) % points.size()], false);
  stroke.Paint(*p_bitmap);
}

int TZqCanvas::TextWidth(const std::string& text) const {
  int cell = std::max(1, static_cast<int>(std::lround(p_font.Size * 0.75)));
  return static_cast<int>(CharacterCount(text)) * cell;
}

int TZqCanvas::TextHeight(const std::string&) const {
  return std::max(1, static_cast<int>(std::lround(p_font.Size * 1.625)));
}

void TZqCanvas::TextOut(int x, int y, const std::string& text) {
  // A clear or hatched brush leaves the background as it is.
  if (p_brush.Style == bsSolid) FillRect(Bounds(x, y, TextWidth(text), TextHeight(text)));
  p_texts.push_back({{x, y}, text, p_font.Color});
}

void TZqCanvas::TextRect(const TRect& clip, int x, int y, const std::string& text) {
  const TRect box = Bounds(x, y, TextWidth(text), TextHeight(text));
  const TRect cut{std::max(box.Left, clip.Left), std::max(box.Top, clip.Top), std::min(box.Right, clip.Right),
                  std::min(box.Bottom, clip.Bottom)};
  // An empty text has a box of no width, so unlike in TextOut it is not recorded.
  if (cut.Left >= cut.Right || cut.Top >= cut.Bottom) return;
  if (p_brush.Style == bsSolid) FillRect(cut);
  // Recorded whole and at its original place, even when the box was cut.
  p_texts.push_back({{x, y}, text, p_font.Color});
}

void TZqCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) { p_bitmap->StretchDraw(r, bitmap); }
