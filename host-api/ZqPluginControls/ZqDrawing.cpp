/*
 * Draws pictures as captioned tiles, scales bitmaps down and loads picture files into 32-bit
 * bitmaps. Both tile functions fill the tile with the canvas brush, lay the picture in and draw
 * the caption last, so the caption wins where the two overlap. SmoothDownsize works from bitmap to
 * bitmap without a canvas, and takes the wanted size from the target it is given.
 */
#include "ZqPluginControls/ZqDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Vcl/Jpeg.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

// Removes the last whole UTF-8 character of the text.
void PopCharacter(std::string& aText) {
  // Bytes go from the end until a byte that is not a continuation byte has gone: "aé" loses two
  // bytes and leaves "a".
  while (!aText.empty()) {
    unsigned char c = static_cast<unsigned char>(aText.back());
    aText.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

size_t CharacterCount(const std::string& aText) {
  return static_cast<size_t>(std::count_if(aText.begin(), aText.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The caption centred at the tile's foot, shortened with "..." to fit when
// aShorten is set.
void DrawTileCaption(std::string aCaption, TZqCanvas& aCanvas, const TRect& aRect, bool aShorten) {
  int room = aRect.Width() - 3;
  if (aShorten && aCanvas.TextWidth(aCaption) > room) {
    // At least one character stays before the dots, even if that is still too wide. At 6 pixels a
    // character and a room of 42, "Landscape" (54) becomes "Land..." (42).
    std::string head = aCaption;
    while (CharacterCount(head) > 1 && aCanvas.TextWidth(head + "...") > room) PopCharacter(head);
    aCaption = head + "...";
  }
  int width = aCanvas.TextWidth(aCaption);
  int height = aCanvas.TextHeight(aCaption);
  // A caption left wider than the tile gets a negative offset and starts left of it.
  aCanvas.TextOut(aRect.Left + (aRect.Width() - width) / 2, aRect.Bottom - height - 2, aCaption);
}

}  // namespace

void DrawBitmapInRect(const TBitmap* aBitmap, std::string aCaption, TZqCanvas& aCanvas,
                      const TRect& aRect, bool aShorten) {
  aCanvas.FillRect(aRect);
  if (aBitmap) {
    int spare = aRect.Width() - aBitmap->GetWidth();
    int left = aRect.Left + 1, top = aRect.Top + 1;
    TRect clip{0, 0, aCanvas.GetWidth(), aCanvas.GetHeight()};
    // A picture more than two pixels narrower than the tile is centred: 60 in a tile of 100 starts
    // 20 in. Any other starts one pixel in and is cut to the tile less a one-pixel border.
    if (spare > 2) {
      left = aRect.Left + spare / 2;
    } else {
      clip = TRect{aRect.Left + 1, aRect.Top + 1, aRect.Right - 1, aRect.Bottom - 1};
    }
    // The tile starts at the picture's pixel (1, 1), leaving its frame out.
    for (int sy = 1; sy < aBitmap->GetHeight(); ++sy) {
      int y = top + sy - 1;
      if (y < clip.Top || y >= clip.Bottom) continue;
      for (int sx = 1; sx < aBitmap->GetWidth(); ++sx) {
        int x = left + sx - 1;
        if (x < clip.Left || x >= clip.Right) continue;
        aCanvas.SetPixel(x, y, aBitmap->GetPixelColor(sx, sy));
      }
    }
  }
  DrawTileCaption(std::move(aCaption), aCanvas, aRect, aShorten);
}

void StretchBitmapInRect(const TBitmap* aBitmap, std::string aCaption, TZqCanvas& aCanvas, const TRect& aRect,
                         bool aShorten, bool aKeepAspect) {
  aCanvas.FillRect(aRect);
  // The room above the caption line, one pixel inside the tile.
  const int captionHeight = aCaption.empty() ? 0 : aCanvas.TextHeight(aCaption) + 4;
  const TRect room{aRect.Left + 1, aRect.Top + 1, aRect.Right - 1, aRect.Bottom - 1 - captionHeight};
  // In a tile too low for its caption the room's height is zero or negative; the picture is then
  // skipped and the caption still drawn.
  if (aBitmap && aBitmap->GetWidth() > 0 && aBitmap->GetHeight() > 0 && room.Width() > 0 && room.Height() > 0) {
    TRect target = room;
    if (aKeepAspect) {
      // The smaller ratio fits both ways: a 200 by 100 picture in a room of 100 by 80 scales by
      // 0.5 to 100 by 50, placed 15 down.
      const double scale = std::min(static_cast<double>(room.Width()) / aBitmap->GetWidth(),
                                    static_cast<double>(room.Height()) / aBitmap->GetHeight());
      // A very long or thin picture keeps at least one pixel each way.
      const int width = std::max(1, static_cast<int>(aBitmap->GetWidth() * scale));
      const int height = std::max(1, static_cast<int>(aBitmap->GetHeight() * scale));
      target.Left = room.Left + (room.Width() - width) / 2;
      target.Top = room.Top + (room.Height() - height) / 2;
      target.Right = target.Left + width;
      target.Bottom = target.Top + height;
    }
    aCanvas.StretchDraw(target, *aBitmap);
  }
  DrawTileCaption(std::move(aCaption), aCanvas, aRect, aShorten);
}

void SmoothDownsize(const TBitmap& aSource, TBitmap& aTarget, int aResampler) {
  const int sw = aSource.GetWidth(), sh = aSource.GetHeight();
  const int tw = aTarget.GetWidth(), th = aTarget.GetHeight();
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  // Any other value of aResampler takes the averaging below.
  if (aResampler == ZQ_RESAMPLER_NEAREST) {
    aTarget.StretchDraw(TRect{0, 0, tw, th}, aSource);
    return;
  }
  // Per target column (row): the source columns (rows) it covers and the
  // share of each, in source pixels.
  struct TSpan {
    int first = 0;
    std::vector<double> weights;
  };
  auto spans = [](int source, int target) {
    std::vector<TSpan> result(static_cast<size_t>(target));
    const double step = static_cast<double>(source) / target;
    for (int t = 0; t < target; ++t) {
      // Target pixel t covers the source from `from` to `to`. Going from 5 to 2 the step is 2.5:
      // the first span starts at 0 with weights 1, 1, 0.5, the second at 2 with weights 0.5, 1, 1.
      const double from = t * step, to = (t + 1) * step;
      TSpan& span = result[static_cast<size_t>(t)];
      // Keeps the index in range should rounding carry `from` up to the source size.
      span.first = std::min(static_cast<int>(from), source - 1);
      for (int s = span.first; s < source && s < to; ++s)
        span.weights.push_back(std::min<double>(s + 1, to) - std::max<double>(s, from));
    }
    return result;
  };
  const std::vector<TSpan> columns = spans(sw, tw), rows = spans(sh, th);
  for (int ty = 0; ty < th; ++ty) {
    const TSpan& row = rows[static_cast<size_t>(ty)];
    TRGBA* out = aTarget.ScanLine(ty);
    for (int tx = 0; tx < tw; ++tx) {
      const TSpan& column = columns[static_cast<size_t>(tx)];
      double sum[4] = {0, 0, 0, 0}, total = 0;
      for (size_t j = 0; j < row.weights.size(); ++j) {
        const TRGBA* in = aSource.ScanLine(row.first + static_cast<int>(j));
        for (size_t i = 0; i < column.weights.size(); ++i) {
          // The area of the source pixel that falls inside the target pixel. At half size a target
          // pixel takes four source pixels of weight 1, so the result is their plain mean.
          const double w = row.weights[j] * column.weights[i];
          const TRGBA& p = in[column.first + static_cast<int>(i)];
          sum[0] += w * p.R;
          sum[1] += w * p.G;
          sum[2] += w * p.B;
          sum[3] += w * p.A;
          total += w;
        }
      }
      // Dividing by the summed weights, not by a computed area, keeps an even colour even despite
      // rounding. The clamp comes before the cast because a value past 255 would wrap.
      auto channel = [&](int c) { return static_cast<uint8_t>(std::lround(std::clamp(sum[c] / total, 0.0, 255.0))); };
      out[tx] = TRGBA{channel(0), channel(1), channel(2), channel(3)};
    }
  }
}

Owned<TBitmap> LoadPictureBitmap(const std::string& aFileName) {
  auto bitmap = Create<TBitmap>();
  TPicture picture;
  picture.LoadFromFile(aFileName);
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(picture.GetGraphic())) {
    // Decoded strictly: a photo cut short is refused, not shown half grey.
    try {
      jpeg->DecodeStrictly(*bitmap);
    } catch (const EZqError& e) {
      // Raised anew so that the message names the file; errors from LoadFromFile above pass
      // through as they are.
      throw EZqError("Cannot read picture \"" + aFileName + "\": " + e.what());
    }
  } else if (picture.GetGraphic()) {
    picture.GetGraphic()->AssignTo(*bitmap);
  }
  // Gives callers one pixel format whichever branch filled the bitmap.
  bitmap->SetPixelFormat(pf32bit);
  return bitmap;
}
