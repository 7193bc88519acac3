// Pictures in lists and tiles: a picture with its caption drawn into an
// item's rectangle, and picture files read into bitmaps.
#pragma once

#include <string>

#include "Vcl/Graphics.h"
#include "ZqPluginCore/ZqBase.h"

class TZqCanvas;

// A picture tile: the canvas's brush fills the rectangle, the bitmap sits
// near the top at its own size (so keeping its aspect), centred across
// when there is room and cut to the tile when not, and the caption is
// centred below it, shortened with "..." to fit when aShorten is set.
ZQ_API void DrawBitmapInRect(const TBitmap* aBitmap, std::string aCaption, TZqCanvas& aCanvas, const TRect& aRect,
                             bool aShorten);

// A picture tile as DrawBitmapInRect lays it out, the bitmap scaled to
// fill the room above the caption: whole when aKeepAspect is set (centred,
// the spare room left to the brush), stretched to the room when not.
ZQ_API void StretchBitmapInRect(const TBitmap* aBitmap, std::string aCaption, TZqCanvas& aCanvas,
                                const TRect& aRect, bool aShorten, bool aKeepAspect);

// Area averaging: each target pixel the mean of the source area it covers,
// by the share of each source pixel; keeps thin lines as lighter lines
// where a nearest-pixel shrink drops them.
constexpr int ZQ_RESAMPLER_NEAREST = 0;
constexpr int ZQ_RESAMPLER_AREA = 3;
// aSource shrunk (or grown) into aTarget at aTarget's size with the
// resampler of that number; numbers this host has no filter for average
// areas. An empty source or target leaves aTarget as it is.
ZQ_API void SmoothDownsize(const TBitmap& aSource, TBitmap& aTarget, int aResampler);

// The picture (PNG, BMP or JPEG by extension) as a 32-bit bitmap; raises
// EZqError naming the file when it cannot be read whole.
ZQ_API Owned<TBitmap> LoadPictureBitmap(const std::string& aFileName);
