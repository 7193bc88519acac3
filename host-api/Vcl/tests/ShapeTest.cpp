// Shapes drawn in software: the figure, its outline and fill, and the
// transparent rest of the control.
#include <gtest/gtest.h>

#include <string>

#include "Vcl/ExtCtrls.h"

namespace {

constexpr TRGBA kNone{0, 0, 0, 0};
constexpr TRGBA kBlack{0, 0, 0, 255};
constexpr TRGBA kLightRed{255, 223, 223, 255};
constexpr TRGBA kWhite{255, 255, 255, 255};

// The pen is left as created, so the black outlines expected below come from the default pen. The
// brush gets the same colour as kLightRed.
Owned<TShape> Shape(TShapeType type, int width, int height) {
  auto shape = Create<TShape>(nullptr);
  shape->SetBounds(0, 0, width, height);
  shape->SetShape(type);
  shape->GetBrush().Color = ColorFromRGB(255, 223, 223);
  return shape;
}

std::string Pixel(const TBitmap& image, int x, int y) {
  const TRGBA p = image.GetPixel(x, y);
  return std::to_string(p.R) + "," + std::to_string(p.G) + "," + std::to_string(p.B) + "," + std::to_string(p.A);
}

}  // namespace

TEST(Shape, RoundedRectangleLeavesItsCornersTransparentAndFramesItsFill) {
  auto shape = Shape(stRoundRect, 25, 21);  // a marker's size
  const Owned<TBitmap> rendered = shape->Render();
  const TBitmap& image = *rendered;
  ASSERT_EQ(image.GetWidth(), 25);
  ASSERT_EQ(image.GetHeight(), 21);
  // Corners of 21 / 4 across: the corner pixel lies outside, its
  // neighbours along the edge a little in are on the frame.
  EXPECT_EQ(image.GetPixel(0, 0), kNone);
  // Coordinates start at zero, so the last pixel of a 25 by 21 control is (24, 20).
  EXPECT_EQ(image.GetPixel(24, 20), kNone);
  EXPECT_EQ(image.GetPixel(24, 0), kNone);
  EXPECT_EQ(image.GetPixel(12, 0), kBlack) << Pixel(image, 12, 0);
  EXPECT_EQ(image.GetPixel(0, 10), kBlack);
  EXPECT_EQ(image.GetPixel(24, 10), kBlack);
  EXPECT_EQ(image.GetPixel(12, 20), kBlack);
  EXPECT_EQ(image.GetPixel(12, 10), kLightRed);
  // The arc's centre is 2.625 in from both edges. The centre of pixel (1, 1) lies about 1.59 from
  // it, less than the 1.625 left inside a one-pixel frame, so it is fill; the centre of (0, 1)
  // lies about 2.40 away, on the frame.
  EXPECT_EQ(image.GetPixel(1, 1), kLightRed) << "the corner radius is 21 / 8";
  EXPECT_NE(image.GetPixel(0, 1), kLightRed);
}

TEST(Shape, PlainRectangleFillsToItsCorners) {
  // The shape is a temporary that dies with this statement, so the bitmap has to stand on its own
  // afterwards.
  const Owned<TBitmap> rendered = Shape(stRectangle, 10, 6)->Render();
  const TBitmap& image = *rendered;
  EXPECT_EQ(image.GetPixel(0, 0), kBlack);
  EXPECT_EQ(image.GetPixel(9, 5), kBlack);
  EXPECT_EQ(image.GetPixel(1, 1), kLightRed);
}

TEST(Shape, SquareAndCircleFormsStandCentredInAWideControl) {
  // The figure's side is the shorter extent, 10, and it starts at (30 - 10) / 2 = 10, so it covers
  // columns 10 to 19.
  auto square = Shape(stSquare, 30, 10);
  const Owned<TBitmap> image = square->Render();
  EXPECT_EQ(image->GetPixel(9, 5), kNone);
  EXPECT_EQ(image->GetPixel(10, 5), kBlack);
  EXPECT_EQ(image->GetPixel(15, 5), kLightRed);
  EXPECT_EQ(image->GetPixel(19, 5), kBlack);
  EXPECT_EQ(image->GetPixel(20, 5), kNone);
  const Owned<TBitmap> circle = Shape(stCircle, 30, 10)->Render();
  EXPECT_EQ(circle->GetPixel(10, 0), kNone);
  EXPECT_EQ(circle->GetPixel(15, 5), kLightRed);
}

TEST(Shape, SystemColoursResolveAndAClearBrushOrNoPenLeavesThatPartOut) {
  auto shape = Shape(stRoundRect, 25, 21);
  shape->GetBrush().Color = clWindow;
  EXPECT_EQ(shape->Render()->GetPixel(12, 10), kWhite);
  shape->GetBrush().Clear = true;
  EXPECT_EQ(shape->Render()->GetPixel(12, 10), kNone);
  EXPECT_EQ(shape->Render()->GetPixel(12, 0), kBlack);
  // A pen of width 0 draws no frame, so the fill reaches the top row. The new brush also ends the
  // Clear state set above.
  shape->SetPen({clBlack, 0});
  shape->SetBrush({clRed, false});
  EXPECT_EQ(shape->Render()->GetPixel(12, 0), (TRGBA{255, 0, 0, 255}));
}

TEST(Shape, ChangingTheFigureAsksForAPaint) {
  auto shape = Shape(stRectangle, 10, 10);
  const int before = shape->GetInvalidateCount();
  // The first call changes the figure and counts once; the second sets the same figure and adds
  // nothing.
  shape->SetShape(stRoundRect);
  shape->SetShape(stRoundRect);
  EXPECT_EQ(shape->GetInvalidateCount(), before + 1);
}
