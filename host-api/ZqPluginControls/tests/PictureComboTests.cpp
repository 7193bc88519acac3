// Pictures in lists: picture tiles, the picture combo's painter, and the
// host language's font.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginControls/ZqEditLinks.h"

namespace {

// The colours encode the position: red is x * 8 and green is y * 8, so a pixel read back from a
// canvas tells which picture pixel landed there. The uint8_t casts wrap at 32, where column 32
// looks like column 0 again. Blue stays at 128, which keeps the picture's pixels apart from
// clWhite and clBlack.
Owned<TBitmap> TestPicture(int aWidth, int aHeight) {
  auto bitmap = Create<TBitmap>(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y)
    for (int x = 0; x < aWidth; ++x)
      bitmap->SetPixel(x, y, TRGBA{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 128, 255});
  return bitmap;
}

TEST(PictureCombo, DrawBitmapInRectCentresThePictureAndShortensTheCaption) {
  TBitmap surface(200, 100);
  TZqCanvas canvas(surface);
  canvas.GetBrush().Color = clWhite;
  auto picture = TestPicture(20, 10);
  const TRect tile{10, 10, 70, 60};
  DrawBitmapInRect(picture.get(), "A caption far too long for the tile", canvas, tile, true);
  // Spare room 40: the picture's pixel (1, 1) lands at (10 + 20, 11).
  EXPECT_EQ(canvas.GetPixel(30, 11), picture->GetPixelColor(1, 1));
  // A second pixel one step down the diagonal shows that the picture is drawn at its own scale.
  EXPECT_EQ(canvas.GetPixel(31, 12), picture->GetPixelColor(2, 2));
  // The column left of the picture has the brush colour, so the call fills the tile as well as
  // drawing into it.
  EXPECT_EQ(canvas.GetPixel(29, 11), clWhite);
  ASSERT_EQ(canvas.GetTexts().size(), 1u);
  const TZqCanvasText& text = canvas.GetTexts()[0];
  EXPECT_TRUE(text.Text.ends_with("...")) << text.Text;
  EXPECT_TRUE(std::string("A caption far too long for the tile").starts_with(text.Text.substr(0, text.Text.size() - 3)));
  // The caption may use the tile's width less 3, here 57 pixels, dots included.
  EXPECT_LE(canvas.TextWidth(text.Text), tile.Width() - 3);
  // With one more character, for which "x" stands in, the text would pass 57 pixels, so the cut
  // must not drop more than needed.
  EXPECT_GT(canvas.TextWidth(text.Text.substr(0, text.Text.size() - 3) + "x..."), tile.Width() - 3);
  EXPECT_EQ(text.At.X, tile.Left + (tile.Width() - canvas.TextWidth(text.Text)) / 2);
  EXPECT_EQ(text.At.Y, tile.Bottom - canvas.TextHeight(text.Text) - 2);

  // Drawn texts are collected on the canvas, so they are cleared before each call to make index 0
  // the text of that call.
  canvas.ClearTexts();
  // With the last argument false the caption is kept whole although it is wider than the tile. A
  // null picture is allowed and leaves the caption alone.
  DrawBitmapInRect(nullptr, "A caption far too long for the tile", canvas, tile, false);
  EXPECT_EQ(canvas.GetTexts()[0].Text, "A caption far too long for the tile");
  canvas.ClearTexts();
  // Shortening is allowed here, but a caption that fits gets no dots.
  DrawBitmapInRect(nullptr, "Fits", canvas, tile, true);
  EXPECT_EQ(canvas.GetTexts()[0].Text, "Fits");
  // A tile too narrow for anything keeps one character before the dots.
  canvas.ClearTexts();
  // The width of 4 leaves 1 pixel for the text, which not even "W..." fits, so the shortening has
  // to stop at one character instead of running down to none.
  DrawBitmapInRect(nullptr, "Wide", canvas, TRect{0, 0, 4, 40}, true);
  EXPECT_EQ(canvas.GetTexts()[0].Text, "W...");
}

TEST(PictureCombo, DrawBitmapInRectClipsAWidePictureToTheTile) {
  TBitmap surface(100, 100);
  TZqCanvas canvas(surface);
  canvas.GetBrush().Color = clWhite;
  auto picture = TestPicture(40, 40);
  DrawBitmapInRect(picture.get(), "", canvas, TRect{10, 10, 30, 30}, false);
  // The picture is 40 wide and the tile 20, so there is no spare room to halve; the drawing starts
  // one pixel inside the tile's edge with picture pixel (1, 1).
  EXPECT_EQ(canvas.GetPixel(11, 11), picture->GetPixelColor(1, 1));
  EXPECT_EQ(canvas.GetPixel(28, 28), picture->GetPixelColor(18, 18));
  // Columns and rows 11 to 28 hold the picture, which leaves a border of one brush-coloured pixel
  // at the far edges too.
  EXPECT_EQ(canvas.GetPixel(29, 29), clWhite);
  // Beyond the tile the surface keeps the black of a new bitmap: neither the fill nor the picture
  // may spill over.
  EXPECT_EQ(canvas.GetPixel(35, 35), clBlack);
}

TEST(PictureCombo, DrawBitmapInRectKeepsThePicturesAspectInAWiderTile) {
  TBitmap surface(200, 60);
  TZqCanvas canvas(surface);
  canvas.GetBrush().Color = clWhite;
  auto picture = TestPicture(21, 11);  // 20 x 10 without its frame column and row
  const TRect tile{0, 0, 120, 40};
  DrawBitmapInRect(picture.get(), "", canvas, tile, false);
  // Spare room 99: the picture starts at 49, one row down, and keeps 20 x 10.
  int left = -1, right = -1, top = -1, bottom = -1;
  // The caption is empty, so whatever is not white inside the tile comes from the picture.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (canvas.GetPixel(x, y) != clWhite) {
        // Rows are scanned downwards, so top is set once and bottom simply takes the latest row.
        // Left and right need a comparison because each row starts again at x = 0.
        if (left < 0 || x < left) left = x;
        if (x > right) right = x;
        if (top < 0) top = y;
        bottom = y;
      }
  EXPECT_EQ(left, 49);
  EXPECT_EQ(right - left + 1, 20);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom - top + 1, 10);
  EXPECT_EQ(canvas.GetPixel(49, 1), picture->GetPixelColor(1, 1));
  // The last column is 49 + 19 = 68 and the last row 1 + 9 = 10, which must show the picture's
  // last pixel.
  EXPECT_EQ(canvas.GetPixel(68, 10), picture->GetPixelColor(20, 10));
}

// The box of the pixels that are not the tile's white.
TRect PaintedBox(const TZqCanvas& aCanvas, const TRect& aArea) {
  // The box starts inside out, so the first painted pixel replaces all four sides. If none is
  // found the width stays negative: an area from 0 to 120 gives -1 - 120 = -121. Right and Bottom
  // are exclusive, hence the + 1 below.
  TRect box{aArea.Right, aArea.Bottom, aArea.Left - 1, aArea.Top - 1};
  for (int y = aArea.Top; y < aArea.Bottom; ++y)
    for (int x = aArea.Left; x < aArea.Right; ++x)
      if (aCanvas.GetPixel(x, y) != clWhite) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

TEST(PictureCombo, StretchBitmapInRectScalesThePictureIntoTheRoomAboveTheCaption) {
  const TRect tile{0, 0, 120, 74};
  for (bool keepAspect : {true, false}) {
    TBitmap surface(200, 100);
    TZqCanvas canvas(surface);
    canvas.GetBrush().Color = clWhite;
    // PaintedBox scans the full surface width of 200, not just the tile's 120. The rest must be
    // white too, or its black would count as painted; this way a picture running out to the right
    // is noticed.
    canvas.FillRect(TRect{0, 0, 200, 100});
    auto picture = TestPicture(29, 29);
    StretchBitmapInRect(picture.get(), "Bay", canvas, tile, false, keepAspect);
    // The room is the tile's height less a pixel at the top and bottom and less the caption's
    // band, which is the text height plus 4. A text 13 high would leave 74 - 2 - 17 = 55.
    const int roomHeight = tile.Height() - 2 - (canvas.TextHeight("Bay") + 4);
    // The scan ends where the room ends, so the caption below it does not enter the box.
    const TRect box = PaintedBox(canvas, TRect{0, 0, 200, tile.Top + 1 + roomHeight});
    EXPECT_EQ(box.Top, 1) << keepAspect;
    EXPECT_EQ(box.Height(), roomHeight) << keepAspect;
    if (keepAspect) {
      // The picture is square, so keeping the aspect makes it as wide as the room is high. With a
      // room of 55 it would start at 1 + (118 - 55) / 2 = 32.
      EXPECT_EQ(box.Width(), roomHeight);
      EXPECT_EQ(box.Left, 1 + (tile.Width() - 2 - roomHeight) / 2);
    } else {
      // Without the aspect the picture is pulled to the tile's full inner width of 118.
      EXPECT_EQ(box.Left, 1);
      EXPECT_EQ(box.Width(), tile.Width() - 2);
    }
    ASSERT_EQ(canvas.GetTexts().size(), 1u);
    EXPECT_EQ(canvas.GetTexts()[0].At.Y, tile.Bottom - canvas.TextHeight("Bay") - 2);
  }
  // Without a picture only the caption shows.
  TBitmap surface(120, 74);
  TZqCanvas canvas(surface);
  // This surface is not filled beforehand and starts black, so the box comes out empty only if the
  // call paints the tile white even without a picture.
  canvas.GetBrush().Color = clWhite;
  StretchBitmapInRect(nullptr, "Bay", canvas, tile, false, true);
  EXPECT_TRUE(PaintedBox(canvas, TRect{0, 0, 120, 40}).Width() <= 0);
}

TEST(BitmapResampling, AreaAveragingWeighsEachSourcePixelByTheShareItCovers) {
  struct TCase {
    std::vector<uint8_t> source;  // one row of grey values
    int target;
    std::vector<uint8_t> expected;
  };
  const TCase cases[] = {
      {{255, 255, 255, 0, 255, 255, 255, 255}, 4, {255, 128, 255, 255}},  // a thin line stays, lighter
      {{0, 255, 0}, 2, {85, 85}},                                         // 1.5 pixels a target pixel
      {{10, 20, 30, 40}, 4, {10, 20, 30, 40}},                            // the same size is a copy
      {{0, 255}, 4, {0, 0, 255, 255}},                                    // growing repeats
  };
  for (const TCase& c : cases) {
    const int width = static_cast<int>(c.source.size());
    // The source has two equal rows and the target one, so rows are averaged as well without
    // changing the expected greys. In the first case 255 and 0 share a target pixel, and 127.5
    // rounds up to 128; in the second, (0 * 1 + 255 * 0.5) / 1.5 = 85.
    TBitmap source(width, 2), target(c.target, 1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) source.SetPixel(x, y, TRGBA{c.source[x], c.source[x], c.source[x], 255});
    SmoothDownsize(source, target, ZQ_RESAMPLER_AREA);
    for (int x = 0; x < c.target; ++x) {
      EXPECT_EQ(target.GetPixel(x, 0), (TRGBA{c.expected[x], c.expected[x], c.expected[x], 255}))
          << width << " to " << c.target << " at " << x;
    }
  }
  // Nearest pixels take one source pixel each: the line is kept or lost whole.
  TBitmap source(8, 8), nearest(4, 4);
  source.Fill(TRGBA{255, 255, 255, 255});
  for (int y = 0; y < 8; ++y) source.SetPixel(3, y, TRGBA{0, 0, 0, 255});
  SmoothDownsize(source, nearest, ZQ_RESAMPLER_NEAREST);
  // Which of two columns is taken is left open; only a blended grey would fail.
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(nearest.GetPixel(x, 0).R == 0 || nearest.GetPixel(x, 0).R == 255);
  // An empty source leaves the target as it was.
  TBitmap empty, kept(2, 2);
  kept.Fill(TRGBA{1, 2, 3, 4});
  SmoothDownsize(empty, kept, ZQ_RESAMPLER_AREA);
  EXPECT_EQ(kept.GetPixel(1, 1), (TRGBA{1, 2, 3, 4}));
}

// Records what the combo asks of the painter, drawing a band per item.
class TRecordingDraw : public IComboCustomDraw {
 public:
  std::vector<std::string> calls;
  // ASSERT_NE returns from this method alone, so a missing canvas also shows up later as a missing
  // entry in calls.
  void ComboDrawItem(TComboEditLink* aLink, TComboBox* aCombo, int aIndex, const TRect& aRect,
                     TOwnerDrawState aState) override {
    EXPECT_EQ(aLink->GetComboBox(), aCombo);
    ASSERT_NE(aCombo->GetCanvas(), nullptr);
    aCombo->GetCanvas()->GetBrush().Color = clRed;
    aCombo->GetCanvas()->FillRect(aRect);
    calls.push_back("draw " + aCombo->GetItems()[aIndex] + " at " + std::to_string(aRect.Top) +
                    (aState.Contains(odSelected) ? " selected" : ""));
  }
  // The height arrives as the link's item height and is changed through the reference; the combo
  // is expected to take over the 30.
  void ComboMeasureItem(TComboEditLink*, TComboBox*, int aIndex, int& aHeight) override {
    calls.push_back("measure " + std::to_string(aIndex) + " from " + std::to_string(aHeight));
    aHeight = 30;
  }
};

TEST(PictureCombo, AGraphicComboLinkHandsEachItemToItsPainter) {
  Owned<TForm> form = Create<TForm>(nullptr);
  form->Show();
  auto* tree = CreateComponent<TVirtualStringTree>(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 300, 200);
  tree->GetHeader().GetColumns().Add()->SetWidth(150);
  tree->GetTreeOptions().MiscOptions.Include(toEditable);
  // The node's text matches the second entry of the pick list, which is why the editor opens with
  // item index 1.
  tree->OnGetText = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, std::string& text) {
    text = "Truck";
  };
  auto painter = std::make_shared<TRecordingDraw>();
  // Declared outside the handler, which captures it by reference, so that the test can reach the
  // editor link made during EditNode.
  std::shared_ptr<TZqGraphicComboEditLink> link;
  tree->OnCreateEditor = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, std::shared_ptr<IVTEditLink>& made) {
    link = std::make_shared<TZqGraphicComboEditLink>(painter);
    link->SetItemHeight(74);
    link->SetDropDownCount(10);
    for (const char* name : {"Sedan", "Truck", "Bus"}) link->GetPickList().Add(name);
    made = link;
  };
  PVirtualNode node = tree->AddChild(nullptr);
  ASSERT_TRUE(tree->EditNode(node, 0));
  TComboBox* combo = link->GetComboBox();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetStyle(), csOwnerDrawFixed);
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->GetItemHeight(), 30);
  TBitmap surface(150, 120);
  TZqCanvas canvas(surface);
  combo->PaintTo(canvas);
  // Items of a fixed-height combo share one height, so a single measure call for item 0 suffices
  // and the three items follow at steps of 30. Only "Truck", the current item, is drawn as
  // selected.
  EXPECT_EQ(painter->calls, (std::vector<std::string>{"measure 0 from 74", "draw Sedan at 0",
                                                      "draw Truck at 30 selected", "draw Bus at 60"}));
  // Row 75 lies in the third band, 60 to 90, so the painter's red reached the canvas given to
  // PaintTo.
  EXPECT_EQ(canvas.GetPixel(10, 75), clRed);
  // A letter picks an item of the list; it is no free text.
  combo->PressKey(0, {}, 'b');
  EXPECT_EQ(combo->GetText(), "Bus");
  tree->EndEditNode();
}

// ---------------------------------------------------------------- fonts

TEST(LanguageFont, AFramesChildrenTakeTheFontOfTheLanguage) {
  Owned<TForm> form = Create<TForm>(nullptr);
  // The form is passed as owner for each of these components, while the parents form the chain
  // frame, group, label. The font has to follow the parents, down to the label two levels below
  // the frame.
  auto* frame = CreateComponent<TFrame>(form.get());
  frame->SetParent(form.get());
  auto* group = CreateComponent<TGroupBox>(form.get());
  group->SetParent(frame);
  auto* label = CreateComponent<TLabel>(form.get());
  label->SetParent(group);
  // A size of its own shows that changing the language replaces the font's name and leaves the
  // rest.
  label->GetFont().Size = 11;
  auto* outside = CreateComponent<TLabel>(form.get());
  outside->SetParent(form.get());

  SetFontLanguage(frame, 7);
  for (TControl* c : std::vector<TControl*>{frame, group, label}) EXPECT_EQ(c->GetFont().Name, "Tahoma");
  SetFontLanguage(frame, 2);
  for (TControl* c : std::vector<TControl*>{frame, group, label}) EXPECT_EQ(c->GetFont().Name, "MS UI Gothic");
  EXPECT_EQ(label->GetFont().Size, 11);
  SetFontLanguage(frame, 1);
  EXPECT_EQ(label->GetFont().Name, LanguageFontName(1));
  EXPECT_EQ(LanguageFontName(6), "PMingLiU");
  EXPECT_EQ(LanguageFontName(0), "Tahoma");
  // Without a host the language is English; the table's call is the same.
  SetFontLanguage(frame, 3);
  UnicodeResClass::SetFont(frame);
  EXPECT_EQ(label->GetFont().Name, "Tahoma");
  // This label has the same owner as the others but the form as parent, so the frame's language
  // must not reach it.
  outside->GetFont().Name = "Arial";
  SetFontLanguage(frame, 4);
  EXPECT_EQ(outside->GetFont().Name, "Arial");  // not inside the frame
}

}  // namespace
