// 32-bit bitmaps: blending by alpha and master alpha, clipped drawing,
// stretching and the round trip through Vcl bitmaps and PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "Graphics32/GR32.h"

namespace {

TEST(Bitmap32Blend, MasterAlphaAndForegroundAlphaWeighTheForeground) {
  // Taken as 128/255, the half-way blend below moves red from 0x20 to 112.3, so 0x70, and blue
  // from 0x60 to 47.8, which rounds up to 0x30; cutting off the fraction would fail.
  const TColor32 b = 0xFF204060, opaque = 0xFFC08000;
  EXPECT_EQ(b, BlendRegEx(opaque, b, 0));
  EXPECT_EQ(opaque, BlendRegEx(opaque, b, 255));
  EXPECT_EQ(b, BlendRegEx(0x00FFFFFF, b, 255));  // a transparent foreground
  // Half way: each channel in the middle, rounded.
  EXPECT_EQ(0xFF706030u, BlendRegEx(opaque, b, 128));
  // Foreground alpha and master alpha multiply.
  EXPECT_EQ(BlendRegEx(0xFFC08000, b, 64), BlendRegEx(0x80C08000, b, 128));
  // Over a transparent background the alpha grows by the weight.
  EXPECT_EQ(0x80u, AlphaComponent(BlendRegEx(0xFF000000, 0x00000000, 128)));
  // Plain colours come out opaque, and system colours are resolved to their RGB value first.
  EXPECT_EQ(0xFFFFFFFFu, Color32(clWhite));
  EXPECT_EQ(Color32(ColorToRGB(clBtnFace)), Color32(clBtnFace));
}

TEST(Bitmap32Blend, ABitmapAtHalfMasterAlphaBlendsEachPixel) {
  TBitmap32 back(4, 3), front(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // The channels vary by row and column, so a swapped axis shows. The front's alpha runs 100,
      // 150, 200, 250 across the columns and stays within a byte.
      back.SetPixel(x, y, Color32(uint8_t(x * 60), uint8_t(y * 90), 200));
      front.SetPixel(x, y, Color32(250, uint8_t(x * 20), uint8_t(y * 40), uint8_t(100 + x * 50)));
    }
  // Copied before the draw, which changes the background in place.
  TBitmap32 expected = back;
  // Draw mode and master alpha are set on the source bitmap, not on the one drawn to.
  front.SetDrawMode(dmBlend);
  front.SetMasterAlpha(127);
  back.Draw(0, 0, front);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(BlendRegEx(front.GetPixel(x, y), expected.GetPixel(x, y), 127), back.GetPixel(x, y)) << x << "," << y;
  // Opaque drawing copies, whatever the master alpha.
  front.SetDrawMode(dmOpaque);
  // The corner pixel has alpha 250 and the master alpha is still 127, so a blend would leave a
  // mixed colour there.
  back.Draw(0, 0, front);
  EXPECT_EQ(front.GetPixel(3, 2), back.GetPixel(3, 2));
}

TEST(Bitmap32Drawing, ShapesAreClippedAndFramesLieInside) {
  TBitmap32 b(6, 5);
  b.Clear(0xFF000000);
  // Right and bottom are exclusive: the part inside the bitmap is columns and rows 0 and 1, so
  // (1,1) is filled and (2,1) is not.
  b.FillRect(-3, -3, 2, 2, 0xFF0000FF);
  EXPECT_EQ(0xFF0000FFu, b.GetPixel(1, 1));
  EXPECT_EQ(0xFF000000u, b.GetPixel(2, 1));
  // Clipped to columns 4 and 5 and rows 3 and 4; the pixel checked is the last one of the bitmap.
  b.FillRectT(4, 3, 99, 99, 0x80FFFFFF);
  EXPECT_EQ(BlendReg(0x80FFFFFF, 0xFF000000), b.GetPixel(5, 4));
  b.Clear(0);
  // With exclusive edges the frame runs over columns 1 to 4 and rows 1 to 3, as drawn in the
  // picture below.
  b.FrameRectTS(1, 1, 5, 4, 0xFFFF0000);
  const char* rows[] = {"......", ".####.", ".#..#.", ".####.", "......"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(rows[y][x] == '#', b.GetPixel(x, y) == 0xFFFF0000) << x << "," << y;
  b.Clear(0);
  b.HorzLineT(4, 0, -10, 0xFF00FF00);  // both ends included, swapped, clipped
  for (int x = 0; x < 6; ++x) EXPECT_EQ(x <= 4 ? 0xFF00FF00u : 0u, b.GetPixel(x, 0));
  // A write outside the bitmap is ignored, and a read outside, at (-1,0), gives 0.
  b.SetPixelT(99, 0, 0xFFFFFFFF);
  b.SetPixelT(5, 4, 0xFFFFFFFF);
  EXPECT_EQ(0xFFFFFFFFu, b.GetPixel(5, 4));
  EXPECT_EQ(0u, b.GetPixel(-1, 0));
}

TEST(Bitmap32Drawing, StretchingPicksNearestOrInterpolates) {
  // A one-pixel-wide column of two colours stretched over 3 × 4 pixels.
  TBitmap32 column(1, 2);
  column.SetPixel(0, 0, 0xFF000000);
  column.SetPixel(0, 1, 0xFFFF00FF);
  TBitmap32 target(3, 4);
  target.Draw({0, 0, 3, 4}, column);
  // Two source rows over four target rows: rows 0 and 1 take the first colour, rows 2 and 3 the
  // second.
  EXPECT_EQ(0xFF000000u, target.GetPixel(2, 1));
  EXPECT_EQ(0xFFFF00FFu, target.GetPixel(0, 2));
  // Measured between pixel centres, target row 1 lies at 1.5 / 2 - 0.5 = 0.25 of the way, and 0.25
  // × 255 rounds to 0x40. Row 2 lies at 0.75, giving 0xBF. Rows 0 and 3 fall outside the centres
  // and take the end colours.
  column.SetStretchFilter(sfLinear);
  target.Draw({0, 0, 3, 4}, column);
  EXPECT_EQ(0xFF000000u, target.GetPixel(1, 0));  // edges held
  EXPECT_EQ(0xFFFF00FFu, target.GetPixel(1, 3));
  EXPECT_EQ(0xFF400040u, target.GetPixel(1, 1));  // a quarter of the way
  EXPECT_EQ(0xFFBF00BFu, target.GetPixel(1, 2));
  // An empty target rectangle draws nothing.
  target.Clear(0);
  target.Draw({2, 2, 2, 4}, column);
  EXPECT_EQ(0u, target.GetPixel(2, 2));
}

TEST(Bitmap32Pictures, GreyCopiesAndVclBitmapsKeepAlphaAndPngRoundTrips) {
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, 0x80FF0000);
  b.SetPixel(1, 0, 0xFF00FF00);
  TBitmap32 grey;
  ColorToGrayscale(grey, b);
  ASSERT_EQ(2, grey.GetWidth());
  for (int x = 0; x < 2; ++x) {
    const TColor32 c = grey.GetPixel(x, 0);
    EXPECT_EQ(RedComponent(c), GreenComponent(c));
    EXPECT_EQ(RedComponent(c), BlueComponent(c));
    EXPECT_EQ(AlphaComponent(b.GetPixel(x, 0)), AlphaComponent(c));
  }
  EXPECT_LT(RedComponent(grey.GetPixel(0, 0)), RedComponent(grey.GetPixel(1, 0)));  // green reads lighter

  const auto file = std::filesystem::temp_directory_path() / "bitmap32-roundtrip.png";
  b.SaveToFile(file.string());
  TBitmap read;
  read.LoadFromFile(file.string());
  // Removed before the checks, so a failing one leaves no file behind.
  std::filesystem::remove(file);
  TBitmap32 back;
  // Set before Assign to show that taking over new pixels keeps the draw mode.
  back.SetDrawMode(dmBlend);
  back.Assign(read);
  EXPECT_EQ(dmBlend, back.GetDrawMode());
  // Red is still 0xFF at alpha 0x80, so the channels come back unscaled by alpha.
  EXPECT_EQ(0x80FF0000u, back.GetPixel(0, 0));
  EXPECT_EQ(0xFF00FF00u, back.GetPixel(1, 0));
}

TEST(Bitmap32Pictures, TextIsRecordedWithoutTouchingPixels) {
  TBitmap32 b(40, 20);
  b.Clear(0xFF123456);
  TZqCanvas& canvas = b.GetCanvas();
  canvas.GetFont().Color = clWhite;
  canvas.TextRect({2, 2, 30, 18}, 4, 3, "Car");
  // Stops the test here if nothing was recorded, as the next lines index the first entry.
  ASSERT_EQ(1u, canvas.GetTexts().size());
  EXPECT_EQ("Car", canvas.GetTexts()[0].Text);
  EXPECT_EQ((TPoint{4, 3}), canvas.GetTexts()[0].At);
  // ASSERT ends the test at the first changed pixel instead of reporting up to 800.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(0xFF123456u, b.GetPixel(x, y));
}

}  // namespace
