// Text in GL views: a small built-in bitmap face drawn as textured quads,
// so it scales, blends and works in any view of the process. Coordinates
// are pixels with y downwards, as in the heads-up pass and in 2D text mode.
#pragma once

#include <string>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API ZqGLFontType {
  std::string Name = "Default";  // one built-in face serves every name
  bool Bold = false;
  bool Italic = false;
  double Size = 13;          // line height in pixels, rounded to whole glyph pixels
  double WidthScale = 1;     // stretches glyphs horizontally
  double LetterSpacing = 0;  // extra pixels after each character
  double Depth = 0;          // z of the text quads
};

// The font used by the text calls; one per process, like the current colour.
ZQ_API void ZqGLSetFont(const ZqGLFontType& font);
ZQ_API const ZqGLFontType& ZqGLGetFont();

// Pixel coordinates over a width x height area, top-left origin, no depth
// test and no lighting, until ZqGLEnd2DTextMode. Modes nest; ending when
// none is open does nothing.
ZQ_API void ZqGLBegin2DTextMode(int width, int height);
ZQ_API void ZqGLEnd2DTextMode();
ZQ_API bool ZqGLIn2DTextMode();

ZQ_API double ZqGLTextWidth(std::string_view text);
ZQ_API double ZqGLTextHeight();

// Draws UTF-8 text in the current colour with its top-left corner at
// (x, y); characters the face lacks show as '?'.
ZQ_API void ZqGLTextOut(double x, double y, std::string_view text);
// Draws text flat on the screen with its bottom-left corner at the window
// position of a scene point; false when the point is behind the eye or
// outside the depth range.
ZQ_API bool ZqGLTextOut3D(double x, double y, double z, std::string_view text);

// A 1 x 1 white texture of the current context, made on first use: bound
// while texturing is on, shapes without texture coordinates keep their
// colour.
ZQ_API unsigned ZqGLWhiteTexture();
