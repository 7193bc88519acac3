// Paint boxes: the world-to-canvas mapping, drawing on the canvas and the
// PNG that holds it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "ZqPluginControls/ZqPaintBox.h"

namespace {

Owned<TZqPaintBox> Box(int width, int height, TDoubleRect world, bool independent = false) {
  Owned<TZqPaintBox> box = Create<TZqPaintBox>(nullptr);
  box->SetBounds(0, 0, width, height);
  box->SetWorldRect(world);
  box->SetIndependentAxes(independent);
  return box;
}

// top, left, bottom, right
constexpr TDoubleRect kTen{10, 0, 0, 10};

TEST(PaintBoxTest, WorldMapsOntoTheCanvasExactly) {
  struct Case {
    int width, height;
    bool independent;
    double x, y;
    TPoint canvas;
  };
  const Case cases[] = {
      // 201 x 101 pixels: 200 x 100 between the outer pixels.
      {201, 101, false, 0, 0, {50, 100}},  // uniform scale 10, centred across
      {201, 101, false, 10, 10, {150, 0}},
      {201, 101, false, 5, 5, {100, 50}},
      {201, 101, false, 2.54, 7.4, {75, 26}},
      {201, 101, true, 0, 0, {0, 100}},  // 20 across, 10 up
      {201, 101, true, 10, 0, {200, 100}},
      {201, 101, true, 2.5, 2.5, {50, 75}},
      {101, 201, false, 0, 10, {0, 50}},  // centred up and down
      {101, 201, false, 10, 0, {100, 150}},
      {201, 101, false, -5, 20, {0, -100}},  // outside stays outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.independent ? " independent " : " ")
                                    << c.x << "," << c.y);
    Owned<TZqPaintBox> box = Box(c.width, c.height, kTen, c.independent);
    EXPECT_EQ(box->WorldToCanvas(c.x, c.y), c.canvas);
  }
}

TEST(PaintBoxTest, CanvasToWorldUndoesTheMapping) {
  Owned<TZqPaintBox> box = Box(201, 101, {50, -20, -30, 60});
  EXPECT_DOUBLE_EQ(box->GetScaleX(), 100.0 / 80);
  for (TPoint p : {TPoint{0, 0}, TPoint{37, 81}, TPoint{200, 100}}) {
    TDoublePoint w = box->CanvasToWorld(p);
    EXPECT_EQ(box->WorldToCanvas(w), p);
  }
  TDoublePoint topLeft = box->CanvasToWorld(50, 0);
  EXPECT_DOUBLE_EQ(topLeft.x, -20);
  EXPECT_DOUBLE_EQ(topLeft.y, 50);
}

TEST(PaintBoxTest, CornersMayComeInEitherOrderAndEmptyWorldsStayFinite) {
  Owned<TZqPaintBox> box = Box(101, 101, {0, 10, 10, 0});  // top and bottom, left and right swapped
  EXPECT_EQ(box->WorldToCanvas(0, 10), (TPoint{0, 0}));
  EXPECT_EQ(box->WorldToCanvas(10, 0), (TPoint{100, 100}));
  box->SetWorldRect({5, 5, 5, 5});
  TPoint p = box->WorldToCanvas(5, 5);
  TDoublePoint back = box->CanvasToWorld(p);
  EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
}

class PaintBoxDrawingTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zqpaintbox-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

TEST_F(PaintBoxDrawingTest, WorldLinesAreDrawnAndSavedAsPNG) {
  Owned<TZqPaintBox> box = Box(11, 11, kTen);
  box->SetBackgroundColor(clSilver);
  box->OnPaint = [](TObject* sender) {
    auto* pb = static_cast<TZqPaintBox*>(sender);
    pb->Clear();
    TZqCanvas* canvas = pb->GetCanvas();
    canvas->GetPen().Color = clRed;
    pb->DMoveTo(0, 5);
    pb->DLineTo(10, 5);  // row 5, columns 0 to 9
    canvas->GetPen().Color = clBlue;
    pb->DMoveTo(2, 10);
    pb->DLineTo(2, 7);  // column 2, rows 0 to 2
    canvas->GetBrush().Style = bsClear;
    canvas->TextOut(1, 1, "A");
  };
  box->Repaint();
  std::string file = (folder / "box.png").string();
  box->SaveToFile(file);

  TBitmap png;
  png.LoadFromFile(file);
  ASSERT_EQ(png.GetWidth(), 11);
  ASSERT_EQ(png.GetHeight(), 11);
  for (int x = 0; x < 11; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(png.GetPixelColor(x, 5), x < 10 ? clRed : ColorToRGB(clSilver));
  }
  for (int y = 0; y < 4; ++y) EXPECT_EQ(png.GetPixelColor(2, y), y < 3 ? clBlue : ColorToRGB(clSilver));
  EXPECT_EQ(png.GetPixel(7, 9).A, 255);
  ASSERT_EQ(box->GetCanvas()->GetTexts().size(), 1u);
  EXPECT_EQ(box->GetCanvas()->GetTexts()[0].Text, "A");
  // The next paint starts a new list of texts.
  box->Repaint();
  EXPECT_EQ(box->GetCanvas()->GetTexts().size(), 1u);
}

TEST_F(PaintBoxDrawingTest, ResizingKeepsTheCanvasTheSizeOfTheBox) {
  Owned<TZqPaintBox> box = Box(20, 10, kTen);
  box->SetBounds(0, 0, 64, 48);
  EXPECT_EQ(box->GetBitmap().GetWidth(), 64);
  EXPECT_EQ(box->GetBitmap().GetHeight(), 48);
  EXPECT_EQ(box->GetCanvas()->GetPixel(63, 47), clWhite);
  EXPECT_EQ(box->GetCanvas()->GetPixel(64, 0), clNone);
}

// ---------------------------------------------------------------- canvas

class CanvasTest : public ::testing::Test {
 protected:
  TBitmap bitmap{12, 12};
  TZqCanvas canvas{bitmap};
  void SetUp() override { bitmap.Fill({255, 255, 255, 255}); }
  int Count(TColor c) const {
    int n = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
      for (int x = 0; x < bitmap.GetWidth(); ++x) n += bitmap.GetPixelColor(x, y) == c;
    return n;
  }
};

TEST_F(CanvasTest, RectangleIsFilledAndFramedInsideItsEdges) {
  canvas.GetBrush().Color = clYellow;
  canvas.GetPen().Color = clBlack;
  canvas.Rectangle(2, 3, 7, 9);  // 5 x 6, right and bottom left out
  EXPECT_EQ(Count(clBlack), 2 * 5 + 2 * 4);
  EXPECT_EQ(Count(clYellow), 3 * 4);
  EXPECT_EQ(canvas.GetPixel(2, 3), clBlack);
  EXPECT_EQ(canvas.GetPixel(6, 8), clBlack);
  EXPECT_EQ(canvas.GetPixel(7, 8), clWhite);
  EXPECT_EQ(canvas.GetPixel(4, 5), clYellow);
}

TEST_F(CanvasTest, EllipseAndPolygonStayInsideTheirBounds) {
  canvas.GetBrush().Color = clLime;
  canvas.GetPen().Color = clNavy;
  canvas.Ellipse(1, 1, 11, 11);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(canvas.GetPixel(i, 0), clWhite);
    EXPECT_EQ(canvas.GetPixel(11, i), clWhite);
  }
  EXPECT_EQ(canvas.GetPixel(1, 1), clWhite);  // the corner is outside
  EXPECT_EQ(canvas.GetPixel(5, 5), clLime);
  EXPECT_EQ(canvas.GetPixel(1, 5), clNavy);
  EXPECT_EQ(canvas.GetPixel(5, 10), clNavy);

  bitmap.Fill({255, 255, 255, 255});
  canvas.GetPen().Style = psClear;
  canvas.Polygon({{0, 0}, {8, 0}, {8, 8}});  // a right triangle above the diagonal
  EXPECT_EQ(canvas.GetPixel(6, 1), clLime);
  EXPECT_EQ(canvas.GetPixel(1, 6), clWhite);
  EXPECT_EQ(canvas.GetPixel(8, 4), clWhite);  // right edge exclusive
}

TEST_F(CanvasTest, ExclusiveOrDrawnTwiceLeavesThePictureAsItWas) {
  canvas.GetBrush().Color = clTeal;
  canvas.FillRect({0, 0, 6, 12});
  TBitmap before;
  before.Assign(bitmap);
  canvas.GetPen().Mode = pmXor;
  canvas.GetPen().Color = clYellow;
  canvas.GetPen().Width = 3;
  canvas.GetBrush().Style = bsClear;
  for (int pass = 0; pass < 2; ++pass) {
    canvas.Rectangle(1, 1, 11, 11);
    canvas.MoveTo(0, 11);
    canvas.LineTo(11, 0);
    if (pass == 0) {
      EXPECT_NE(canvas.GetPixel(1, 1), before.GetPixelColor(1, 1));
    }
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(bitmap.GetPixelColor(x, y), before.GetPixelColor(x, y)) << x << "," << y;
}

TEST_F(CanvasTest, DottedPenLeavesGaps) {
  canvas.GetPen().Style = psDot;
  canvas.MoveTo(0, 4);
  canvas.LineTo(10, 4);
  EXPECT_EQ(Count(clBlack), 5);
  EXPECT_EQ(canvas.GetPixel(0, 4), clBlack);
  EXPECT_EQ(canvas.GetPixel(1, 4), clWhite);
}

}  // namespace
