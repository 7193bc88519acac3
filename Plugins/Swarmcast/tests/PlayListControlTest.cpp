// The timeline: its pictures, its looks pixel by pixel against reviewed
// pictures, item and button geometry, and what pressing, moving and
// releasing the mouse does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "windows/PlaylistUnit.h"
#include "windows/ResourceUnit.h"

namespace {

// A shown form with a 418 × 218 container: the image is 400 × 200.
class PlayListControlTest : public ::testing::Test {
 protected:
  // Builds the timeline in a panel of a form that is already shown. The second panel stays empty
  // until a test hands it to the control for the overview. Both panels are owned by the form.
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 400);
    container = CreateControl<TPanel>(form.get(), form.get(), "Timeline", 0, 0, 418, 218);
    preview = CreateControl<TPanel>(form.get(), form.get(), "Overview", 0, 300, 200, 40);
    form->Show();
    control = std::make_unique<TPlayListControl>(container);
  }
  // The control goes first, while the container it has filled still exists. After a test that has
  // already destroyed it, the reset does nothing.
  void TearDown() override { control.reset(); }

  // Forces a repaint and returns the control's own buffer, not a copy. A later Paint draws into it
  // again, so a pixel to be compared across two paints must be saved by value.
  TBitmap32& Paint() {
    control->Image->PaintBuffer();
    return control->Image->GetBuffer();
  }
  TPlaylistControlItem* Item(const std::string& name, int start, int duration) {
    TPlaylistControlItem* item = control->NewItem();
    item->SetName(name);
    item->SetStart(start);
    item->SetDuration(duration);
    item->SetEnabled(true);
    return item;
  }
  // Button i appends its digit to the string, which must outlive the item because only its address
  // is captured. The item already has a colour button at index 0, so custom button i is found at
  // ButtonRect index i + 1.
  void AddButtons(TPlaylistControlItem* item, int count, std::string* clicks = nullptr) {
    const char* names[] = {"SOLO", "TIME", "DELETE"};
    for (int i = 0; i < count; ++i)
      item->NewCustomButton(names[i % 3], "", [clicks, i](TObject*) {
        if (clicks) *clicks += std::to_string(i);
      }, nullptr);
  }
  // The picture against the reviewed one in tests/data; with
  // TV_UPDATE_PICTURES set it is written there instead.
  static void ExpectPicture(const TBitmap32& shown, const std::string& name) {
    const std::string file = std::string(TV_TEST_DATA) + "/" + name;
    // A newly written picture is still read back and compared below, so an update also checks that
    // saving and loading keep each pixel.
    if (std::getenv("TV_UPDATE_PICTURES")) shown.SaveToFile(file);
    TBitmap read;
    read.LoadFromFile(file);
    TBitmap32 expected;
    expected.Assign(read);
    // Sizes come first, since the loop reads both pictures at the same coordinates. A failed
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(expected.GetWidth(), shown.GetWidth()) << name;
    ASSERT_EQ(expected.GetHeight(), shown.GetHeight()) << name;
    // Counts each differing pixel, but only the first five are reported one by one, so a wholly
    // different picture does not flood the output.
    int differing = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
      for (int x = 0; x < shown.GetWidth(); ++x)
        if (expected.GetPixel(x, y) != shown.GetPixel(x, y) && differing++ < 5)
          ADD_FAILURE() << name << " differs at " << x << "," << y << ": " << std::hex << shown.GetPixel(x, y)
                        << " for " << expected.GetPixel(x, y);
    EXPECT_EQ(0, differing) << name;
  }

  Owned<TForm> form;
  TPanel* container = nullptr;
  TPanel* preview = nullptr;
  // Declared last and therefore destroyed first, before the form that owns its container.
  std::unique_ptr<TPlayListControl> control;
};

TEST(PlayListControlPictures, ResourcesLoadAndShortOnesAreRefused) {
  // The lower-case name among the upper-case ones shows that resources are found regardless of
  // case.
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"COLORS", 16, 16}, {"solo", 16, 16}, {"SOLO_DISABLED", 16, 16}, {"TIME", 16, 16},
               {"TIME_DISABLED", 16, 16}, {"DELETE", 18, 18}, {"THUMB", 19, 24}};
  for (const Case& c : cases) {
    Owned<TBitmap32> b = CreateBitmapFromRGBAResource(HInstance(), c.name);
    EXPECT_EQ(c.width, b->GetWidth()) << c.name;
    EXPECT_EQ(c.height, b->GetHeight()) << c.name;
    EXPECT_EQ(dmBlend, b->GetDrawMode());
  }
  // Pixels are alpha, red, green, blue; sizes that overflow 32 bits or
  // ask for more than the resource holds are refused.
  const unsigned char one[] = {1, 0, 0, 0, 1, 0, 0, 0, 0x80, 0x11, 0x22, 0x33};
  // Claims 2 × 1 pixels, which takes 8 bytes after the header, but holds only 4.
  const unsigned char shortOne[] = {2, 0, 0, 0, 1, 0, 0, 0, 0x80, 0x11, 0x22, 0x33};
  // The width is 0x80000000 and the height 2. In 32 bits the byte count 0x80000000 * 2 * 4 wraps
  // to 0, which would seem to fit into any resource.
  const unsigned char wrapping[] = {0, 0, 0, 0x80, 2, 0, 0, 0, 1, 2, 3, 4};
  // Three bytes cannot even hold the width and height, which take four bytes each.
  const unsigned char header[] = {1, 0, 0};
  const ZqResourceEntry entries[] = {{"ONE", one, sizeof one},
                                     {"SHORT", shortOne, sizeof shortOne},
                                     {"WRAPPING", wrapping, sizeof wrapping},
                                     {"HEADER", header, sizeof header},
                                     {nullptr, nullptr, 0}};
  const ZqResourceModule module{entries};
  // The first byte, 0x80, must end up as the alpha in the top byte of the colour.
  EXPECT_EQ(0x80112233u, CreateBitmapFromRGBAResource(module, "one")->GetPixel(0, 0));
  for (const char* bad : {"SHORT", "WRAPPING", "HEADER", "MISSING"})
    EXPECT_THROW(CreateBitmapFromRGBAResource(module, bad), EZqError) << bad;
}

TEST_F(PlayListControlTest, BuildsOnlyInAnEmptyContainerAndLaysOutItsParts) {
  EXPECT_EQ(400, control->Image->GetWidth());
  EXPECT_EQ(200, control->Image->GetHeight());
  EXPECT_EQ(201, control->HScrollBar->GetTop());
  EXPECT_EQ(400 - 34, control->HScrollBar->GetWidth());
  EXPECT_EQ(401, control->VScrollbar->GetLeft());
  EXPECT_EQ(8, control->ColorPopup->GetItems()->GetCount());
  EXPECT_EQ("ColorMenuItem8", control->ColorPopup->GetItems()->GetItem(7)->GetName());
  // Tags count from 0 and names from 1, so the last of the eight colours is ColorMenuItem8 with
  // tag 7.
  EXPECT_EQ(7, control->ColorPopup->GetItems()->GetItem(7)->GetTag());
  // The first control's parts already fill the container, so the constructor must throw. FAIL is
  // reached only if it does not.
  try {
    TPlayListControl second(container);
    FAIL() << "built in a non-empty container";
  } catch (const EZqError& e) {
    EXPECT_STREQ("Impossible to create the timeline in a non-empty control.", e.what());
  }
  // Counted before the control is destroyed: the zero afterwards proves something only if there
  // were parts to remove.
  const int parts = container->GetControlCount();
  control.reset();
  EXPECT_EQ(0, container->GetControlCount());
  EXPECT_GT(parts, 0);
}

TEST_F(PlayListControlTest, ItemsTakeColoursInTurnAndDefaultGeometry) {
  EXPECT_EQ(0, control->TotalDuration());
  // Without items there is no length to fit to the width, so the zoom has to stay at 1.
  control->FitToWidth();
  EXPECT_EQ(1.0f, control->GetZoom());
  // Nine items for eight colours: the ninth, at index 8, starts again with colour 0.
  for (int i = 0; i < 9; ++i) Item("Item " + std::to_string(i), 10 * i, 100);
  EXPECT_EQ(2, control->GetItem(2)->GetColorIndex());
  EXPECT_EQ(0, control->GetItem(8)->GetColorIndex());
  EXPECT_EQ(nullptr, control->GetItem(9));
  // The end of the latest item, 80 + 100, not the sum of the durations.
  EXPECT_EQ(180, control->TotalDuration());
  // The 16 rows of the ruler plus a track of 48 for each of the nine items.
  EXPECT_EQ(16 + 9 * 48, control->VScrollbar->GetRange());

  TPlaylistControlItem* first = control->GetItem(0);
  const TRect r = first->GetBounds();
  // At zoom 1 a time unit is one pixel. The first track covers rows 16 to 63, and the item lies
  // inside it with a small gap above and below.
  EXPECT_EQ((TRect{0, 18, 100, 61}), r);
  EXPECT_EQ(43, r.Height());
  const TRect b = first->ButtonRect(r, 0);
  EXPECT_EQ(20, b.Width());
  EXPECT_EQ(20, b.Height());
  // The button is centred: (43 - 20) / 2 is 11 in whole numbers.
  EXPECT_EQ(r.Top + 11, b.Top);

  // A zero-length item is one pixel wide.
  TPlaylistControlItem* point = Item("Point", 50, 0);
  EXPECT_EQ(1, point->GetBounds().Width());
  int data = 0;
  point->SetData(&data);
  EXPECT_EQ(point, control->FindControlByData(&data));
  control->Clear();
  EXPECT_EQ(0, control->ItemCount());
  // Once cleared, the item must no longer be found by its data pointer.
  EXPECT_EQ(nullptr, control->FindControlByData(&data));
}

TEST_F(PlayListControlTest, ButtonsDisappearFromTheLeftAsTheItemShortens) {
  TPlaylistControlItem* item = Item("A rather long simulation name", 0, 200);
  AddButtons(item, 3);
  ASSERT_EQ(4u, item->Buttons.size());
  // One pixel decides at the limit: at 93 all four buttons fit, at 92 the leftmost has an empty
  // rectangle. This is geometry alone: at 90 three rectangles are still non-empty although nothing
  // is drawn in them.
  struct Case {
    int width;
    int shown;
  } cases[] = {{200, 4}, {93, 4}, {92, 3}, {91, 3}, {90, 3}, {70, 2}};
  for (const Case& c : cases) {
    item->SetDuration(c.width);
    const TRect r = item->GetBounds();
    int shown = 0;
    for (int i = 0; i < 4; ++i) shown += item->ButtonRect(r, i).Width() > 0;
    EXPECT_EQ(c.shown, shown) << c.width;
  }
  // The buttons are drawn only while the item is wider than 90 pixels.
  item->SetDuration(90);
  TBitmap32& at90 = Paint();
  // Column 89 is the last one of a 90 pixel wide item starting at 0, so its frame is there. The
  // alpha is forced to opaque because only the colour is compared.
  EXPECT_EQ(BlendReg(PlaylistItemColors[0].Frame, 0), at90.GetPixel(89, 18) | 0xFF000000);
  // Saved by value, since at90 refers to the live buffer that the next Paint draws into.
  const TColor32 bodyAt90 = at90.GetPixel(67, 39);
  EXPECT_EQ(bodyAt90, at90.GetPixel(30, 39));
  item->SetDuration(91);
  EXPECT_NE(bodyAt90, Paint().GetPixel(67, 39));  // the last button's frame there now

  // The name is clipped left of the buttons.
  item->SetDuration(200);
  TBitmap32& shown = Paint();
  // The canvas keeps the texts it has drawn, and the item's name is the last of them.
  const auto& texts = shown.GetCanvas().GetTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ("A rather long simulation name", texts.back().Text);
  EXPECT_EQ(4, texts.back().At.X);
  EXPECT_EQ(clWhite, texts.back().Color);
}

TEST_F(PlayListControlTest, LooksMatchTheReviewedPictures) {
  control->SetPreviewPaintBoxParent(preview);
  // Paint runs before the overview's buffer is read. The items and the position are later changed
  // in the same way before both pictures are compared again.
  ExpectPicture(Paint(), "timeline-empty.png");
  ExpectPicture(control->PreviewPaintBox->GetBuffer(), "timeline-overview-empty.png");
  // Only background and frame in the empty overview.
  TBitmap32& overview = control->PreviewPaintBox->GetBuffer();
  EXPECT_EQ(Color32(clBtnShadow), overview.GetPixel(0, 0));
  EXPECT_EQ(control->GetBackgroundSolidColor(), overview.GetPixel(100, 20));

  // The items cover overlap in time, zero length and the disabled look in a single picture.
  TPlaylistControlItem* a = Item("First", 0, 150);
  AddButtons(a, 3);
  TPlaylistControlItem* b = Item("Second", 120, 90);
  AddButtons(b, 3);
  Item("Third", 300, 0);
  TPlaylistControlItem* off = Item("Disabled", 40, 200);
  off->SetEnabled(false);
  control->SetPosition(100);
  TBitmap32& shown = Paint();
  ExpectPicture(shown, "timeline-items.png");
  ExpectPicture(control->PreviewPaintBox->GetBuffer(), "timeline-overview-items.png");
  EXPECT_EQ(0xFF003D81u, shown.GetPixel(0, 18));  // colour 0's frame
  // The position bar under the ruler and the thumb.
  for (int y = 24; y < 200; ++y) ASSERT_EQ(0xFF000000u, shown.GetPixel(100, y)) << y;
  for (int y = 0; y < 15; ++y) EXPECT_EQ(control->GetRulerBackgroundColor(), shown.GetPixel(50, y)) << y;
  // Rows 0 to 14 are background and row 15 is the border, which makes the 16 rows counted in the
  // vertical scroll range.
  EXPECT_EQ(control->GetRulerBorderColor(), shown.GetPixel(50, 15));
}

TEST_F(PlayListControlTest, ClickingPressesAButtonOrMovesThePosition) {
  std::string clicks;
  int positionChanges = 0, moved = 0;
  control->OnPositionChange = [&](TObject*) { ++positionChanges; };
  control->OnItemPositionChange = [&](TObject* sender) {
    ++moved;
    EXPECT_EQ(control->GetItem(0), sender);
  };
  TPlaylistControlItem* item = Item("Run", 0, 200);
  AddButtons(item, 1, &clicks);
  TImage32& image = *control->Image;
  const TRect r = item->GetBounds();
  // Index 1, because the colour button comes before the added one.
  const TRect button = item->ButtonRect(r, 1);
  image.ClickAt(button.Left + 5, button.Top + 5);
  EXPECT_EQ("0", clicks);
  EXPECT_EQ(0, positionChanges);
  // The colour button opens the colour menu for the item.
  const TRect colour = item->ButtonRect(r, 0);
  image.ClickAt(colour.Left + 5, colour.Top + 5);
  EXPECT_EQ(1, control->ColorPopup->GetPopupCount());
  EXPECT_EQ(item, control->ColorPopupItem);
  // The menu does not know which item it belongs to. The colour goes to ColorPopupItem, which the
  // click on the button has just set.
  control->ColorPopup->GetItems()->GetItem(5)->Click();
  EXPECT_EQ(5, item->GetColorIndex());
  // Elsewhere on the item the position moves there.
  image.ClickAt(60, 30);
  EXPECT_EQ(60, control->GetPosition());
  EXPECT_EQ(1, positionChanges);

  // Press, move and release drags: no click, one item move; left of 0 stays at 0.
  image.PressMouse(mbLeft, button.Left + 5, button.Top + 5);
  image.MoveMouse(button.Left - 95, button.Top + 5);
  image.ReleaseMouse(mbLeft, button.Left - 95, button.Top + 5);
  EXPECT_EQ("0", clicks);
  // The drag counts as a move even though the item was already at 0 and is held there.
  EXPECT_EQ(1, moved);
  EXPECT_EQ(0, item->GetStart());
  item->SetStart(50);
  image.PressMouse(mbLeft, 60, 30);
  image.MoveMouse(80, 30);
  image.ReleaseMouse(mbLeft, 80, 30);
  // The item moves by the distance dragged, 50 + (80 - 60), and does not jump to the mouse.
  EXPECT_EQ(70, item->GetStart());
  EXPECT_EQ(2, moved);
  // Still the value from the earlier click: dragging an item leaves the position alone.
  EXPECT_EQ(60, control->GetPosition());
}

TEST_F(PlayListControlTest, DraggingThePositionScrollsNearTheEdgesAndZoomKeepsItsCentre) {
  Item("Long", 0, 2000);
  EXPECT_EQ(2000, control->HScrollBar->GetRange());
  TImage32& image = *control->Image;
  image.PressMouse(mbLeft, 0, 5);  // on the thumb at position 0
  image.MoveMouse(200, 5);
  EXPECT_EQ(200, control->GetPosition());
  EXPECT_EQ(0, control->Hs());
  image.MoveMouse(360, 5);  // within 48 pixels of the right edge
  EXPECT_EQ(8, control->Hs());  // 400 div 50
  // Each move near the edge scrolls by another 8. The position is taken before that scroll, so it
  // is 380 + 8 = 388 although the offset is already 16.
  image.MoveMouse(380, 5);
  EXPECT_EQ(16, control->Hs());
  EXPECT_EQ(388, control->GetPosition());
  image.MoveMouse(10, 5);
  // Near the left edge it scrolls back by the same step, 16 - 8.
  EXPECT_EQ(8, control->Hs());
  image.MoveMouse(-50, 5);
  EXPECT_EQ(0, control->GetPosition());
  image.ReleaseMouse(mbLeft, -50, 5);

  for (TSpeedButton* b : {control->HZoomInButton, control->HZoomInButton, control->HZoomOutButton,
                          control->HZoomOutButton})
    b->Click();
  // Zooming out does not exactly undo zooming in: 1.2 * 1.2 * 0.8 * 0.8 is 0.9216, not 1.
  EXPECT_NEAR(0.9216, control->GetZoom(), 1e-6);
  control->FitToWidth();
  // 400 pixels for a length of 2000 give 0.2, and the scroll range shrinks to the visible width.
  EXPECT_FLOAT_EQ(0.2f, control->GetZoom());
  EXPECT_EQ(400, control->HScrollBar->GetRange());
  control->VZoomInButton->Click();
  EXPECT_EQ(58, control->GetTrackHeight());
  // More clicks than needed, to show that the track height stops at 6 and does not shrink to
  // nothing.
  for (int i = 0; i < 20; ++i) control->VZoomOutButton->Click();
  EXPECT_EQ(6, control->GetTrackHeight());
}

}  // namespace
