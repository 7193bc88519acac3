// 32-bit colours and bitmaps: pixels as 0xAARRGGBB, drawn either by copying
// (opaque) or by blending over what is there, scaled by a master alpha.
// Text goes to the bitmap's canvas, which records it without rasterising.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Vcl/Graphics.h"
#include "ZqPluginControls/ZqCanvas.h"

using TColor32 = uint32_t;

constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (TColor32{a} << 24) | (TColor32{r} << 16) | (TColor32{g} << 8) | b;
}
// A Vcl colour, system colours resolved, opaque.
ZQ_API TColor32 Color32(TColor color);
constexpr uint8_t AlphaComponent(TColor32 c) { return static_cast<uint8_t>(c >> 24); }
constexpr uint8_t RedComponent(TColor32 c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t GreenComponent(TColor32 c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueComponent(TColor32 c) { return static_cast<uint8_t>(c); }
constexpr TColor32 SetAlpha(TColor32 c, uint8_t a) { return (c & 0x00FFFFFF) | (TColor32{a} << 24); }

// F laid over B by F's alpha scaled by the master alpha M (0 to 255): each
// colour channel moves from B towards F by the weight w = Fa × M / 255, and
// the alpha becomes Ba + (255 − Ba) × w / 255. w 0 answers B, w 255 F.
ZQ_API TColor32 BlendRegEx(TColor32 f, TColor32 b, uint32_t m);
// BlendRegEx with the master alpha 255.
inline TColor32 BlendReg(TColor32 f, TColor32 b) { return BlendRegEx(f, b, 255); }
// Ends a run of blends; nothing to restore here.
inline void EMMS() {}

enum TDrawMode { dmOpaque, dmBlend };
// How a bitmap drawn into a rectangle of another size picks its pixels.
enum TStretchFilter { sfNearest, sfLinear };

class ZQ_API TBitmap32 : public TObject {
 public:
  TBitmap32() { InitCanvas(); }
  TBitmap32(int width, int height) { SetSize(width, height); }
  TBitmap32(const TBitmap32& other);
  TBitmap32& operator=(const TBitmap32& other);

  int GetWidth() const { return p_width; }
  int GetHeight() const { return p_height; }
  bool Empty() const { return p_width <= 0 || p_height <= 0; }
  TRect GetBoundsRect() const { return {0, 0, p_width, p_height}; }
  // New pixels are 0 (transparent black); the old ones are dropped.
  void SetSize(int width, int height);

  TDrawMode GetDrawMode() const { return p_drawMode; }
  void SetDrawMode(TDrawMode mode) { p_drawMode = mode; }
  uint8_t GetMasterAlpha() const { return p_masterAlpha; }
  void SetMasterAlpha(uint8_t alpha) { p_masterAlpha = alpha; }
  TStretchFilter GetStretchFilter() const { return p_filter; }
  void SetStretchFilter(TStretchFilter filter) { p_filter = filter; }

  TColor32* ScanLine(int y) { return p_pixels.data() + static_cast<size_t>(y) * p_width; }
  const TColor32* ScanLine(int y) const { return p_pixels.data() + static_cast<size_t>(y) * p_width; }
  TColor32* Bits() { return p_pixels.data(); }
  // Outside the bitmap: 0 when read, nothing when written.
  TColor32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor32 c);
  // Blended over the pixel, clipped.
  void SetPixelT(int x, int y, TColor32 c);

  void Clear(TColor32 c);
  // Rectangles are right and bottom exclusive and clipped to the bitmap.
  void FillRect(int x1, int y1, int x2, int y2, TColor32 c);
  void FillRect(const TRect& r, TColor32 c) { FillRect(r.Left, r.Top, r.Right, r.Bottom, c); }
  // Blended.
  void FillRectT(int x1, int y1, int x2, int y2, TColor32 c);
  void FillRectT(const TRect& r, TColor32 c) { FillRectT(r.Left, r.Top, r.Right, r.Bottom, c); }
  // A one-pixel frame just inside the rectangle, blended, clipped; a
  // rectangle one pixel wide or high is a line.
  void FrameRectTS(int x1, int y1, int x2, int y2, TColor32 c);
  void FrameRectTS(const TRect& r, TColor32 c) { FrameRectTS(r.Left, r.Top, r.Right, r.Bottom, c); }
  // From x1 to x2, both included, blended, clipped.
  void HorzLineT(int x1, int y, int x2, TColor32 c);
  void VertLineT(int x, int y1, int y2, TColor32 c);

  // This bitmap drawn into `target`: the whole of it stretched into `dst`
  // by this bitmap's draw mode, master alpha and filter, clipped.
  void DrawTo(TBitmap32& target, const TRect& dst) const;
  void DrawTo(TBitmap32& target, int x, int y) const { DrawTo(target, {x, y, x + p_width, y + p_height}); }
  void Draw(const TRect& dst, const TBitmap32& source) { source.DrawTo(*this, dst); }
  void Draw(int x, int y, const TBitmap32& source) { source.DrawTo(*this, x, y); }

  // The pixels of a Vcl bitmap, alpha kept; draw mode and master alpha stay.
  void Assign(const TBitmap& source);
  void AssignTo(TBitmap& target) const;
  // PNG with alpha.
  void SaveToFile(const std::string& fileName) const;

  // Text, pen and brush drawing goes here; texts are recorded (see
  // TZqCanvas). The brush starts clear, so text leaves the pixels alone.
  TZqCanvas& GetCanvas() { return p_canvas; }
  const TZqCanvas& GetCanvas() const { return p_canvas; }

 private:
  int p_width = 0;
  int p_height = 0;
  std::vector<TColor32> p_pixels;
  TDrawMode p_drawMode = dmOpaque;
  uint8_t p_masterAlpha = 255;
  TStretchFilter p_filter = sfNearest;
  TBitmap p_textSurface;
  TZqCanvas p_canvas{p_textSurface};

  void InitCanvas();
  TColor32 Sample(double sx, double sy) const;
};

// A copy of the bitmap in shades of grey (alpha kept), for disabled looks.
ZQ_API void ColorToGrayscale(TBitmap32& dst, const TBitmap32& src);
