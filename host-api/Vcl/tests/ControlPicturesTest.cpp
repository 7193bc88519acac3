// Pictures of controls: the painters of each kind, the panel laying its
// controls over its colour, and pictures laid over by their alpha.
#include <gtest/gtest.h>

#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"

namespace {

constexpr TRGBA kRed{255, 0, 0, 255};
constexpr TRGBA kNavy{0, 0, 128, 255};

// A panel of the test's own, painted by a painter of its own when it registers one.
class TFlagPanel : public TPanel {
 public:
  using TPanel::TPanel;
};

TEST(ControlPictures, APanelLaysItsShownControlsOverItsColourAndTheKindRegisteredLastPaints) {
  auto panel = Create<TFlagPanel>(nullptr);
  panel->SetBounds(0, 0, 30, 20);
  panel->SetColor(clNavy);
  TShape* shape = CreateControl<TShape>(panel.get(), panel.get(), "Mark", 5, 5, 10, 10);
  shape->SetBrush({clRed, false});
  shape->SetPen({clRed, 0});
  TShape* hidden = CreateControl<TShape>(panel.get(), panel.get(), "Hidden", 20, 5, 5, 5);
  hidden->SetBrush({clWhite, false});
  hidden->Hide();
  CreateControl<TButton>(panel.get(), panel.get(), "Plain", 0, 0, 4, 4);  // paints nothing of its own

  TBitmap picture;
  ASSERT_TRUE(PaintControl(*panel, picture));
  EXPECT_EQ(picture.GetWidth(), 30);
  EXPECT_EQ(picture.GetHeight(), 20);
  EXPECT_EQ(picture.GetPixel(8, 8), kRed);
  EXPECT_EQ(picture.GetPixel(1, 1), kNavy);
  EXPECT_EQ(picture.GetPixel(22, 7), kNavy);

  // A kind derived from a panel, registered after it, paints its own.
  RegisterControlPainter<TFlagPanel>([](TFlagPanel&, TBitmap& bitmap) { bitmap.Fill({1, 2, 3, 255}); });
  ASSERT_TRUE(PaintControl(*panel, picture));
  EXPECT_EQ(picture.GetPixel(8, 8), (TRGBA{1, 2, 3, 255}));
  UnregisterControlPainter(typeid(TFlagPanel));
  ASSERT_TRUE(PaintControl(*panel, picture));
  EXPECT_EQ(picture.GetPixel(8, 8), kRed);

  // A button does not paint itself: the picture is left as it was.
  auto button = Create<TButton>(nullptr);
  EXPECT_FALSE(PaintControl(*button, picture));
  EXPECT_EQ(picture.GetWidth(), 30);
}

TEST(ControlPictures, PicturesLieOverOthersByTheirAlphaAndImagesShowTheirPicture) {
  TBitmap below(2, 1), above(2, 1);
  below.Fill({0, 0, 200, 255});
  above.SetPixel(0, 0, {200, 0, 0, 0});    // transparent: below shows
  above.SetPixel(1, 0, {200, 0, 0, 51});   // a fifth over
  below.DrawOver(0, 0, above);
  EXPECT_EQ(below.GetPixel(0, 0), (TRGBA{0, 0, 200, 255}));
  EXPECT_EQ(below.GetPixel(1, 0), (TRGBA{40, 0, 160, 255}));

  auto image = Create<TImage>(nullptr);
  image->SetBounds(0, 0, 8, 4);
  auto source = Create<TBitmap>(2, 2);
  source->Fill(kRed);
  image->GetPicture().SetGraphic(std::move(source));
  TBitmap picture;
  ASSERT_TRUE(PaintControl(*image, picture));
  EXPECT_EQ(picture.GetPixel(1, 1), kRed);
  EXPECT_EQ(picture.GetPixel(5, 1), (TRGBA{0, 0, 0, 0}));  // beyond the picture
  image->SetStretch(true);
  ASSERT_TRUE(PaintControl(*image, picture));
  EXPECT_EQ(picture.GetPixel(7, 3), kRed);
  // Kept in proportion: 4 x 4, centred.
  image->SetProportional(true);
  ASSERT_TRUE(PaintControl(*image, picture));
  EXPECT_EQ(picture.GetPixel(0, 1), (TRGBA{0, 0, 0, 0}));
  EXPECT_EQ(picture.GetPixel(3, 1), kRed);
}

}  // namespace
