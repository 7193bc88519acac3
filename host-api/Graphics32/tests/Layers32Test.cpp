// Layered images and paint boxes: layers paint in order and take the mouse
// from the top, paint stages run in turn with custom ones at their index,
// and range bars keep their position in bounds.
#include <gtest/gtest.h>

#include <string>

#include "Graphics32/GR32_Image.h"
#include "Graphics32/GR32_RangeBars.h"

namespace {

// A layer over a rectangle of the image, filled with one colour.
class TBoxLayer : public TCustomLayer {
 public:
  // Paints and destruction add the colour's low byte to the log, the latter after a "~", so one
  // string shows which layers acted and in what order. A null log records nothing.
  TBoxLayer(TLayerCollection& c, TRect r, TColor32 colour, std::string* log)
      : TCustomLayer(c), p_rect(r), p_colour(colour), p_log(log) {
    // Layers start with mouse events off, and FindLayerAtPos would pass over this one.
    SetMouseEvents(true);
  }
  ~TBoxLayer() override {
    if (p_log) *p_log += "~" + std::to_string(p_colour & 0xFF);
  }

 protected:
  bool DoHitTest(int x, int y) override { return p_rect.Contains({x, y}); }
  void Paint(TBitmap32& buffer) override {
    buffer.FillRectT(p_rect, p_colour);
    if (p_log) *p_log += std::to_string(p_colour & 0xFF);
  }

 private:
  TRect p_rect;
  TColor32 p_colour;
  std::string* p_log;
};

TEST(Layers32, LayersPaintInOrderAndTheTopOneTakesTheMouse) {
  // Declared before the image, so it outlives any layer the image still holds when it is
  // destroyed.
  std::string log;
  TImage32 image(nullptr);
  image.SetBounds(0, 0, 10, 10);
  image.SetColor(clBlack);
  // The collection owns both layers. They overlap at columns and rows 4 and 5, so (5,5) lies on
  // both, (1,1) on the low one alone and (1,8) on neither.
  auto* low = new TBoxLayer(image.GetLayers(), {0, 0, 6, 6}, 0xFF000001, &log);
  auto* high = new TBoxLayer(image.GetLayers(), {4, 4, 10, 10}, 0xFF000002, &log);
  image.PaintBuffer();
  EXPECT_EQ("12", log);
  EXPECT_EQ(0xFF000002u, image.GetBuffer().GetPixel(5, 5));
  EXPECT_EQ(0xFF000001u, image.GetBuffer().GetPixel(1, 1));
  EXPECT_EQ(0xFF000000u, image.GetBuffer().GetPixel(1, 8));

  EXPECT_EQ(high, image.GetLayers().FindLayerAtPos(5, 5));
  EXPECT_EQ(low, image.GetLayers().FindLayerAtPos(1, 1));
  EXPECT_EQ(nullptr, image.GetLayers().FindLayerAtPos(1, 8));
  // The layer stays visible, yet the mouse falls through to the one below.
  high->SetMouseEvents(false);
  EXPECT_EQ(low, image.GetLayers().FindLayerAtPos(5, 5));
  high->SetMouseEvents(true);

  low->BringToFront();
  EXPECT_EQ(1, low->GetIndex());
  EXPECT_EQ(low, image.GetLayers().FindLayerAtPos(5, 5));
  log.clear();
  image.PaintBuffer();
  EXPECT_EQ("21", log);
  EXPECT_EQ(0xFF000001u, image.GetBuffer().GetPixel(5, 5));

  // The layer pressed keeps the mouse until the release.
  std::string mouse;
  high->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { mouse += "down "; };
  high->OnMouseMove = [&](TObject*, TShiftState, int x, int) { mouse += "move" + std::to_string(x) + " "; };
  TCustomLayer* released = nullptr;
  image.OnMouseUpLayer = [&](TObject*, TMouseButton, TShiftState, int, int, TCustomLayer* l) { released = l; };
  // (8,8) lies on the high layer alone and (1,1) on the low one alone, so the move and the release
  // reach the high layer only through the capture.
  image.PressMouse(mbLeft, 8, 8);
  image.MoveMouse(1, 1);
  image.ReleaseMouse(mbLeft, 1, 1);
  EXPECT_EQ("down move1 ", mouse);
  EXPECT_EQ(high, released);

  // A layer freed leaves the collection; the image frees the rest.
  TObjectFree{}(low);
  // Drops the "~1" that freeing the low layer has just written.
  log.clear();
  EXPECT_EQ(1, image.GetLayers().GetCount());
  image.GetLayers().Clear();
  EXPECT_EQ("~2", log);
  EXPECT_EQ(0, image.GetLayers().GetCount());
}

TEST(Layers32, StagesRunInTurnAndACustomStageRunsAtItsIndex) {
  TImage32 image(nullptr);
  image.SetBounds(0, 0, 8, 8);
  image.SetColor(clWhite);
  image.GetBitmap().SetSize(2, 2);
  image.GetBitmap().Clear(0xFF0000FF);
  // A 2 × 2 bitmap centred in 8 × 8 covers columns and rows 3 and 4, which makes (5,4) the first
  // background pixel to its right.
  image.SetBitmapAlign(baCenter);
  new TBoxLayer(image.GetLayers(), {0, 0, 8, 1}, 0xFF00FF00, nullptr);
  std::vector<unsigned> ran;
  // Called within the first paint, so it must be set before PaintControl.
  image.OnInitStages = [&](TObject*) {
    // A failed ASSERT leaves only this lambda, but still before the list is indexed.
    ASSERT_EQ(5u, image.GetPaintStages().size());
    // Entry 4 is active at run time already, so changing its kind is enough to have it run.
    image.GetPaintStages()[4].Stage = PST_CUSTOM;
  };
  image.OnPaintStage = [&](TObject*, TBitmap32& buffer, unsigned stage) {
    ran.push_back(stage);
    // Runs after the layers: the layer's row shows under it.
    EXPECT_EQ(0xFF00FF00u, buffer.GetPixel(0, 0));
    // Written straight into the buffer; the snapshot must show it at the end.
    buffer.SetPixel(7, 7, 0xFFFF0000);
  };
  TBitmap shown;
  ASSERT_TRUE(PaintControl(image, shown));
  // A single entry also proves that the snapshot painted once.
  EXPECT_EQ(std::vector<unsigned>{4}, ran);
  EXPECT_EQ((TRGBA{255, 255, 255, 255}), shown.GetPixel(0, 5));  // background
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), shown.GetPixel(3, 3));      // the bitmap, centred
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), shown.GetPixel(4, 4));
  EXPECT_EQ((TRGBA{255, 255, 255, 255}), shown.GetPixel(5, 4));
  EXPECT_EQ((TRGBA{255, 0, 0, 255}), shown.GetPixel(7, 7));
}

TEST(Layers32, PaintBoxesPaintThroughTheirHandlerAtTheirSize) {
  TPaintBox32 box(nullptr);
  box.SetBounds(0, 0, 5, 3);
  int paints = 0;
  box.OnPaintBuffer = [&](TObject*) {
    ++paints;
    // The buffer already has the box's size here; the handler only fills it.
    box.GetBuffer().Clear(0xFF336699);
  };
  TBitmap shown;
  ASSERT_TRUE(PaintControl(box, shown));
  EXPECT_EQ(1, paints);
  EXPECT_EQ(5, shown.GetWidth());
  // The last pixel of 5 × 3. Three different channel values would reveal red and blue swapped.
  EXPECT_EQ((TRGBA{0x33, 0x66, 0x99, 255}), shown.GetPixel(4, 2));
}

TEST(Layers32, RangeBarsKeepThePositionWithinRangeLessWindow) {
  TRangeBar bar(nullptr);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  bar.SetRange(1000);
  bar.SetWindow(300);
  bar.SetPosition(900);
  EXPECT_EQ(700, bar.GetPosition());
  bar.SetPosition(-5);
  EXPECT_EQ(0, bar.GetPosition());
  // Setting range and window left the position at 0 and raised nothing; the moves to 700 and back
  // to 0 are the two changes.
  EXPECT_EQ(2, changes);
  bar.SetPosition(500);
  bar.SetRange(600);  // shrinking the range pulls the position back
  EXPECT_EQ(300, bar.GetPosition());
  // A window larger than the range would give 600 - 800 = -200, which is held at 0.
  bar.SetWindow(800);
  EXPECT_EQ(0, bar.GetPosition());
}

}  // namespace
