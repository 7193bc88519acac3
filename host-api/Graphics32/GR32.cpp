/*
 * Implements colour blending and the pixel operations of a 32-bit bitmap kept as one row-major
 * vector. Blended pixels, lines, frames and rectangles end in BlendReg, while DrawTo calls
 * BlendRegEx itself with the source's master alpha. Coordinates are clipped or checked before a
 * pixel is touched, because ScanLine checks nothing. Assign and AssignTo convert to and from a Vcl
 * bitmap, and saving goes through that conversion.
 */
#include "Graphics32/GR32.h"

#include <algorithm>
#include <cmath>

TColor32 Color32(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return Color32(ColorRed(rgb), ColorGreen(rgb), ColorBlue(rgb));
}

TColor32 BlendRegEx(TColor32 f, TColor32 b, uint32_t m) {
  // Adding 127 rounds to nearest: alpha 128 with m 128 gives (16384 + 127) / 255 = 64. Capping m
  // keeps w at 255 or less, so 255 - w below cannot wrap around.
  const uint32_t w = (AlphaComponent(f) * std::min<uint32_t>(m, 255) + 127) / 255;
  if (w == 0) return b;
  if (w == 255) return f;
  auto mix = [w](uint32_t fc, uint32_t bc) {
    return static_cast<uint8_t>((bc * (255 - w) + fc * w + 127) / 255);
  };
  const uint32_t ba = AlphaComponent(b);
  // With ba 128 and w 64 this adds (127 * 64 + 127) / 255 = 32, giving 160. The sum cannot pass
  // 255.
  const auto a = static_cast<uint8_t>(ba + ((255 - ba) * w + 127) / 255);
  return Color32(mix(RedComponent(f), RedComponent(b)), mix(GreenComponent(f), GreenComponent(b)),
                 mix(BlueComponent(f), BlueComponent(b)), a);
}

// The canvas and its text surface are not copied: the new bitmap gets its own, so recorded texts
// stay with the original.
TBitmap32::TBitmap32(const TBitmap32& other)
    : TObject(),
      p_width(other.p_width),
      p_height(other.p_height),
      p_pixels(other.p_pixels),
      p_drawMode(other.p_drawMode),
      p_masterAlpha(other.p_masterAlpha),
      p_filter(other.p_filter) {
  InitCanvas();
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
  if (this == &other) return *this;
  p_width = other.p_width;
  p_height = other.p_height;
  p_pixels = other.p_pixels;
  p_drawMode = other.p_drawMode;
  p_masterAlpha = other.p_masterAlpha;
  p_filter = other.p_filter;
  return *this;
}

void TBitmap32::InitCanvas() { p_canvas.GetBrush().Style = bsClear; }

// Negative sizes count as 0. An unchanged size returns early and keeps the pixels, so a caller
// that needs a blank bitmap must also call Clear. The canvas brush is reset either way.
void TBitmap32::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  InitCanvas();
  if (width == p_width && height == p_height) return;
  p_width = width;
  p_height = height;
  p_pixels.assign(static_cast<size_t>(width) * height, 0);
}

TColor32 TBitmap32::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= p_width || y >= p_height) return 0;
  return ScanLine(y)[x];
}

void TBitmap32::SetPixel(int x, int y, TColor32 c) {
  if (x < 0 || y < 0 || x >= p_width || y >= p_height) return;
  ScanLine(y)[x] = c;
}

void TBitmap32::SetPixelT(int x, int y, TColor32 c) {
  if (x < 0 || y < 0 || x >= p_width || y >= p_height) return;
  TColor32& p = ScanLine(y)[x];
  p = BlendReg(c, p);
}

void TBitmap32::Clear(TColor32 c) { std::fill(p_pixels.begin(), p_pixels.end(), c); }

void TBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 c) {
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, p_width), y2 = std::min(y2, p_height);
  // Raising the end to x1 turns a reversed or fully clipped span into an empty one; std::fill must
  // not get an end before its start.
  for (int y = y1; y < y2; ++y) std::fill(ScanLine(y) + x1, ScanLine(y) + std::max(x1, x2), c);
}

void TBitmap32::FillRectT(int x1, int y1, int x2, int y2, TColor32 c) {
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, p_width), y2 = std::min(y2, p_height);
  for (int y = y1; y < y2; ++y) {
    TColor32* row = ScanLine(y);
    for (int x = x1; x < x2; ++x) row[x] = BlendReg(c, row[x]);
  }
}

void TBitmap32::HorzLineT(int x1, int y, int x2, TColor32 c) {
  if (x2 < x1) std::swap(x1, x2);
  // The ends are inclusive here but exclusive in FillRectT, hence the + 1.
  FillRectT(x1, y, x2 + 1, y + 1, c);
}

void TBitmap32::VertLineT(int x, int y1, int y2, TColor32 c) {
  if (y2 < y1) std::swap(y1, y2);
  FillRectT(x, y1, x + 1, y2 + 1, c);
}

// Blends each frame pixel once, since a second blend would darken or thicken the colour there. The
// horizontal lines own the corners: for (0, 0, 4, 3) they cover rows 0 and 2, and the vertical
// ones only row 1 at x 0 and 3.
void TBitmap32::FrameRectTS(int x1, int y1, int x2, int y2, TColor32 c) {
  if (x2 <= x1 || y2 <= y1) return;
  HorzLineT(x1, y1, x2 - 1, c);
  if (y2 - 1 > y1) HorzLineT(x1, y2 - 1, x2 - 1, c);
  if (y2 - y1 > 2) {
    VertLineT(x1, y1 + 1, y2 - 2, c);
    if (x2 - 1 > x1) VertLineT(x2 - 1, y1 + 1, y2 - 2, c);
  }
}

// The colour at a point of the source in its own pixel units, pixel
// centres at .5; the edge pixels extend outwards.
TColor32 TBitmap32::Sample(double sx, double sy) const {
  // Needs a bitmap that is not empty, or the upper bound would fall below 0; DrawTo checks this
  // first. For sx 2.25 in a width of 4, fx is 1.75, so columns 1 and 2 mix with tx 0.75.
  const double fx = std::clamp(sx - 0.5, 0.0, p_width - 1.0);
  const double fy = std::clamp(sy - 0.5, 0.0, p_height - 1.0);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, p_width - 1), y1 = std::min(y0 + 1, p_height - 1);
  const double tx = fx - x0, ty = fy - y0;
  const TColor32 c00 = ScanLine(y0)[x0], c10 = ScanLine(y0)[x1];
  const TColor32 c01 = ScanLine(y1)[x0], c11 = ScanLine(y1)[x1];
  auto channel = [&](int shift) {
    auto v = [shift](TColor32 c) { return static_cast<double>((c >> shift) & 0xFF); };
    const double top = v(c00) + (v(c10) - v(c00)) * tx;
    const double bottom = v(c01) + (v(c11) - v(c01)) * tx;
    return static_cast<TColor32>(std::lround(top + (bottom - top) * ty)) << shift;
  };
  return channel(24) | channel(16) | channel(8) | channel(0);
}

void TBitmap32::DrawTo(TBitmap32& target, const TRect& dst) const {
  const int w = dst.Width(), h = dst.Height();
  if (Empty() || w <= 0 || h <= 0) return;
  // Only the loop bounds are clipped. Source positions still count from dst.Left and dst.Top, so
  // clipping does not shift or rescale the picture.
  const int x0 = std::max(dst.Left, 0), x1 = std::min(dst.Right, target.p_width);
  const int y0 = std::max(dst.Top, 0), y1 = std::min(dst.Bottom, target.p_height);
  const bool same = w == p_width && h == p_height;
  const bool blend = p_drawMode == dmBlend;
  for (int y = y0; y < y1; ++y) {
    TColor32* to = target.ScanLine(y);
    // Two source rows drawn into five give rows 0, 0, 0, 1, 1. The 64-bit product avoids overflow
    // on large targets.
    const int64_t ny = static_cast<int64_t>(y - dst.Top) * p_height / h;
    const double ly = (y - dst.Top + 0.5) * p_height / h;
    for (int x = x0; x < x1; ++x) {
      TColor32 c;
      if (same)
        c = ScanLine(y - dst.Top)[x - dst.Left];
      else if (p_filter == sfNearest)
        c = ScanLine(static_cast<int>(ny))[static_cast<int64_t>(x - dst.Left) * p_width / w];
      else
        c = Sample((x - dst.Left + 0.5) * p_width / w, ly);
      // An opaque draw copies the source alpha too and ignores the master alpha.
      to[x] = blend ? BlendRegEx(c, to[x], p_masterAlpha) : c;
    }
  }
  EMMS();
}

void TBitmap32::Assign(const TBitmap& source) {
  SetSize(source.GetWidth(), source.GetHeight());
  for (int y = 0; y < p_height; ++y) {
    const TRGBA* from = source.ScanLine(y);
    TColor32* to = ScanLine(y);
    for (int x = 0; x < p_width; ++x) to[x] = Color32(from[x].R, from[x].G, from[x].B, from[x].A);
  }
}

void TBitmap32::AssignTo(TBitmap& target) const {
  target.SetSize(p_width, p_height);
  for (int y = 0; y < p_height; ++y) {
    const TColor32* from = ScanLine(y);
    TRGBA* to = target.ScanLine(y);
    for (int x = 0; x < p_width; ++x)
      to[x] = {RedComponent(from[x]), GreenComponent(from[x]), BlueComponent(from[x]), AlphaComponent(from[x])};
  }
}

void TBitmap32::SaveToFile(const std::string& fileName) const {
  TBitmap picture;
  AssignTo(picture);
  picture.SaveToFile(fileName);
}

void ColorToGrayscale(TBitmap32& dst, const TBitmap32& src) {
  dst.SetSize(src.GetWidth(), src.GetHeight());
  for (int y = 0; y < src.GetHeight(); ++y) {
    const TColor32* from = src.ScanLine(y);
    TColor32* to = dst.ScanLine(y);
    for (int x = 0; x < src.GetWidth(); ++x) {
      const TColor32 c = from[x];
      // The weights add up to 256, so white stays 255 after the shift, and 128 rounds to nearest.
      // Since each pixel is read before it is written, dst may be the same bitmap as src.
      const auto g = static_cast<uint8_t>(
          (RedComponent(c) * 61 + GreenComponent(c) * 174 + BlueComponent(c) * 21 + 128) >> 8);
      to[x] = Color32(g, g, g, AlphaComponent(c));
    }
  }
}
