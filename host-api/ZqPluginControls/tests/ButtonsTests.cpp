// Colour buttons and glow buttons.
#include <gtest/gtest.h>

#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginControls/ColorButton.h"

namespace {

class ButtonsTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  void SetUp() override { form->Show(); }
  template <class T>
  T* Add(const char* name) {
    T* c = CreateComponent<T>(form.get());
    c->SetName(name);
    c->SetParent(form.get());
    return c;
  }
};

// Answers the colour dialog with a colour, or cancels it.
struct ColourAnswer : IZqDialogResponder {
  TColor colour = clBlack;
  bool cancel = false;
  TColor offered = clNone;
  void Answer(TZqDialog& dialog) override {
    ASSERT_EQ(dialog.Kind, TZqDialogKind::Colour);
    offered = dialog.Color;
    dialog.Color = colour;
    dialog.Result = cancel ? mrCancel : mrOk;
  }
};

TEST_F(ButtonsTest, ColourButtonTakesPresetsAndOtherColours) {
  auto* button = Add<TdfsColorButton>("dfsColorButtonLane");
  int changes = 0;
  button->OnChange = [&](TObject*) { ++changes; };
  button->SetSelectedColor(clRed);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(button->GetPaletteColor(0), clBlack);
  EXPECT_EQ(button->GetPaletteColor(19), ColorFromRGB(0xA0, 0xA0, 0xA4));

  button->PickPaletteColor(12);
  EXPECT_EQ(button->GetSelectedColor(), clBlue);
  button->PickPaletteColor(12);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(button->PickPaletteColor(20), EZqError);

  ColourAnswer answer;
  TDialogResponderScope scope(&answer);
  answer.colour = ColorFromRGB(1, 2, 3);
  EXPECT_TRUE(button->PickOtherColor());
  EXPECT_EQ(answer.offered, clBlue);
  EXPECT_EQ(button->GetSelectedColor(), ColorFromRGB(1, 2, 3));
  answer.cancel = true;
  EXPECT_FALSE(button->PickOtherColor());
  EXPECT_EQ(button->GetSelectedColor(), ColorFromRGB(1, 2, 3));
  EXPECT_EQ(changes, 2);

  button->SetEnabled(false);
  EXPECT_THROW(button->PickPaletteColor(0), EControlUnavailable);
}

TEST_F(ButtonsTest, GlowButtonShowsTheRightPicture) {
  auto* images = CreateComponent<TImageList>(form.get());
  images->SetSize(32, 32);
  TBitmap strip(64, 32);
  strip.Fill({0, 0, 255, 255});
  images->Add(strip);
  auto* disabled = CreateComponent<TImageList>(form.get());
  disabled->SetSize(32, 32);
  disabled->Add(strip);

  auto* button = Add<TAdvGlowButton>("ButtonStart");
  EXPECT_EQ(button->GetWidth(), 60);
  EXPECT_EQ(button->GetHeight(), 72);
  EXPECT_EQ(button->GetShownPicture(), nullptr);
  button->SetImages(images);
  button->SetDisabledImages(disabled);
  button->SetImageIndex(1);
  EXPECT_EQ(button->GetShownPicture(), &images->GetImage(1));
  button->SetEnabled(false);
  EXPECT_EQ(button->GetShownPicture(), &disabled->GetImage(1));
  EXPECT_THROW(button->Click(), EControlUnavailable);

  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->SetEnabled(true);
  button->Click();
  EXPECT_EQ(clicks, 1);
  // An image list that goes is forgotten.
  disabled->Free();
  button->SetEnabled(false);
  EXPECT_EQ(button->GetShownPicture(), &images->GetImage(1));
}

}  // namespace
