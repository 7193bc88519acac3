// A drawing surface over a bitmap: pen, brush and font, lines, rectangles,
// ellipses, polygons and text, rasterised in software with the rules of
// the Windows GDI (right and bottom edges exclusive, LineTo leaves out its
// end point). Paint boxes draw on it and save what it holds as PNG.
//
// Text is not rasterised: the stand-in has no font renderer. TextOut fills
// the text's box with the brush (as an opaque text background is drawn)
// and records the text, its place and colour, which tests and the tour
// read back; TextWidth and TextHeight measure with a fixed cell per
// character that grows with the font size.
#pragma once

#include <string>
#include <vector>

#include "Vcl/Graphics.h"

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// How a drawn pixel meets the one below: replace it, invert it, or
// combine it by exclusive or (drawing twice then erases).
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

struct ZQ_API TZqPen {
  TColor Color = clBlack;
  int Width = 1;  // a width of 0 draws as 1
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct ZQ_API TZqBrush {
  TColor Color = clWhite;
  // Hatches paint every eighth line in the brush colour over what is there.
  TBrushStyle Style = bsSolid;
};

// One TextOut, as recorded.
struct ZQ_API TZqCanvasText {
  TPoint At;
  std::string Text;
  TColor Color = clBlack;
};

class ZQ_API TZqCanvas {
 public:
  // Draws into `bitmap`, which must outlive the canvas.
  explicit TZqCanvas(TBitmap& bitmap) : p_bitmap(&bitmap) {}

  TBitmap& GetBitmap() { return *p_bitmap; }
  const TBitmap& GetBitmap() const { return *p_bitmap; }
  int GetWidth() const { return p_bitmap->GetWidth(); }
  int GetHeight() const { return p_bitmap->GetHeight(); }

  TZqPen& GetPen() { return p_pen; }
  TZqBrush& GetBrush() { return p_brush; }
  TFont& GetFont() { return p_font; }
  TPoint GetPenPos() const { return p_penPos; }
  void SetPenPos(TPoint p) { p_penPos = p; }

  // The colour at a pixel (clNone outside the canvas); setting one outside
  // does nothing.
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  void MoveTo(int x, int y) { p_penPos = {x, y}; }
  // A pen line from the pen position, without its end point, which becomes
  // the pen position.
  void LineTo(int x, int y);
  // Lines through the points in turn, the last point included.
  void Polyline(const std::vector<TPoint>& points);
  // Filled with the brush, framed with the pen inside the rectangle.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // The brush alone, without the pen.
  void FillRect(const TRect& r);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& r);
  // Inside the bounding rectangle: filled with the brush, outlined with the pen.
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // The outline of the ellipse that the rectangle bounds, anticlockwise on
  // the screen from where the ray from its centre through (x3, y3) meets
  // it to where the ray through (x4, y4) does; the whole outline when the
  // two rays coincide. Only the pen draws.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // Closed, filled with the brush (alternate filling), outlined with the pen.
  void Polygon(const std::vector<TPoint>& points);

  // The bitmap scaled into the rectangle (nearest pixel), clipped to the
  // canvas.
  void StretchDraw(const TRect& r, const TBitmap& bitmap);

  // See the note at the top.
  void TextOut(int x, int y, const std::string& text);
  // As TextOut, with the text's box cut to `clip`: nothing is drawn
  // outside it, and a text wholly outside it is not recorded.
  void TextRect(const TRect& clip, int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  const std::vector<TZqCanvasText>& GetTexts() const { return p_texts; }
  void ClearTexts() { p_texts.clear(); }

 private:
  TBitmap* p_bitmap;
  TZqPen p_pen;
  TZqBrush p_brush;
  TFont p_font;
  TPoint p_penPos;
  std::vector<TZqCanvasText> p_texts;

  class TStroke;
  bool BrushPaints(int x, int y) const;
  void FillSpan(int y, int x1, int x2);
  void StrokeLine(TStroke& stroke, TPoint a, TPoint b, bool withEnd) const;
};
