// Colours, fonts and pictures. Bitmaps hold RGBA pixels in memory and read
// and write PNG and BMP; nothing is drawn on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Vcl/VclTypes.h"

// 0x00BBGGRR, or a system colour (0xFF0000nn) that ColorToRGB resolves.
using TColor = int32_t;

constexpr TColor ColorFromRGB(uint8_t r, uint8_t g, uint8_t b) {
  return r | (g << 8) | (b << 16);
}
constexpr uint8_t ColorRed(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t ColorGreen(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t ColorBlue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clMenuHighlight = clSystemColor | 29;

// System colours as the stand-in desktop paints them (the usual light
// theme); other colours unchanged.
ZQ_API TColor ColorToRGB(TColor color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// A plain value: controls copy fonts, never share them.
struct ZQ_API TFont {
  std::string Name = "Tahoma";
  int Size = 8;  // points
  TFontStyles Style;
  TColor Color = clWindowText;
  int Charset = 1;  // DEFAULT_CHARSET
  friend bool operator==(const TFont&, const TFont&) = default;
};

struct ZQ_API TRGBA {
  uint8_t R = 0, G = 0, B = 0, A = 0;
  friend constexpr bool operator==(const TRGBA&, const TRGBA&) = default;
};

class TBitmap;

// A picture of some kind; each kind can turn itself into RGBA pixels.
class ZQ_API TGraphic : public TObject {
 public:
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  bool Empty() const { return GetWidth() == 0 || GetHeight() == 0; }
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void SaveToFile(const std::string& fileName) const = 0;
  virtual Owned<TGraphic> Clone() const = 0;
  virtual void AssignTo(TBitmap& target) const = 0;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class ZQ_API TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int width, int height);

  int GetWidth() const override { return p_width; }
  int GetHeight() const override { return p_height; }
  void SetWidth(int width) { SetSize(width, p_height); }
  void SetHeight(int height) { SetSize(p_width, height); }
  // Keeps the pixels that still fit; new ones are transparent black.
  void SetSize(int width, int height);
  TPixelFormat GetPixelFormat() const { return p_pixelFormat; }
  void SetPixelFormat(TPixelFormat format) { p_pixelFormat = format; }
  bool GetTransparent() const { return p_transparent; }
  void SetTransparent(bool value) { p_transparent = value; }
  TColor GetTransparentColor() const { return p_transparentColor; }
  void SetTransparentColor(TColor color) { p_transparentColor = color; }

  // Rows from the top, each GetWidth() pixels.
  TRGBA* ScanLine(int y);
  const TRGBA* ScanLine(int y) const;
  TRGBA GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TRGBA pixel);
  // As the canvas' pixels: the colour without alpha; setting makes it opaque.
  TColor GetPixelColor(int x, int y) const;
  void SetPixelColor(int x, int y, TColor color);
  void Fill(TRGBA pixel);
  // Copies `source` with its top-left corner at (x, y), clipped.
  void Draw(int x, int y, const TBitmap& source);
  // As Draw, laying `source` over what is there by its alpha (transparent
  // pixels leave this one's showing).
  void DrawOver(int x, int y, const TBitmap& source);
  // `source` scaled into the rectangle (nearest pixel), clipped, opaque.
  void StretchDraw(const TRect& r, const TBitmap& source);

  // PNG or BMP (24 and 32 bits, uncompressed), told by their signature.
  // A file that is no such picture, or is cut short, raises EZqError
  // naming it; the bitmap stays as it was.
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromMemory(const void* data, size_t size);
  // Always PNG with alpha.
  void SaveToFile(const std::string& fileName) const override;
  // A whole Windows bitmap file image (file header, info header, 24-bit
  // rows from the bottom), as the host stores a picture in a stream.
  std::string SaveToBmp() const;
  Owned<TGraphic> Clone() const override;
  void AssignTo(TBitmap& target) const override;
  void Assign(const TGraphic& source) { source.AssignTo(*this); }

 private:
  int p_width = 0;
  int p_height = 0;
  std::vector<TRGBA> p_pixels;
  TPixelFormat p_pixelFormat = pf24bit;
  bool p_transparent = false;
  TColor p_transparentColor = clDefault;

  void CheckPixel(int x, int y) const;
};

// Holds one graphic of any kind; loads files by their extension through
// the registered kinds (bitmaps for ".png" and ".bmp").
class ZQ_API TPicture : public TObject {
 public:
  using TGraphicFactory = std::function<Owned<TGraphic>()>;
  static void RegisterFileFormat(const std::string& extension, TGraphicFactory factory);

  TGraphic* GetGraphic() const { return p_graphic.get(); }
  void SetGraphic(Owned<TGraphic> graphic) { p_graphic = std::move(graphic); }
  // The bitmap held; a graphic of another kind is replaced by its pixels.
  TBitmap& GetBitmap();
  int GetWidth() const { return p_graphic ? p_graphic->GetWidth() : 0; }
  int GetHeight() const { return p_graphic ? p_graphic->GetHeight() : 0; }
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void Assign(const TPicture& source);
  void Clear() { p_graphic.reset(); }

 private:
  Owned<TGraphic> p_graphic;
};
