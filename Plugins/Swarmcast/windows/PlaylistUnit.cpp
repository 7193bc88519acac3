/*
 * Lays items out along a time scale and turns mouse input back into times. Both directions share
 * one rule: pixel = time × FZoom − Hs(), and time = (pixel + Hs()) / FZoom. Background, items and
 * position bar are layers of one image; setters store a value and mark something changed, and
 * painting and hit tests work out positions afresh from the current state. A mouse press records
 * what was hit, moves drag it, and the release ends the drag, presses a button or moves the
 * position. Items take themselves off the control's list when destroyed.
 */
#include "PlaylistUnit.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ResourceUnit.h"
#include "ZqPluginControls/ZqCanvas.h"

// Each row holds body top, body bottom and frame. Painting picks a row with index & 7, so the
// table must keep eight rows, and other indices wrap: 9 gives row 1 and −1 gives row 7.
const std::array<TPlaylistItemColors, 8> PlaylistItemColors{{
    {0xFF4B88DB, 0xFFABD2F1, 0xFF003D81},
    {0xFF73BBCC, 0xFFBEE7EA, 0xFF2F737F},
    {0xFF70B96D, 0xFFC1E0BB, 0xFF24631E},
    {0xFFCCB45A, 0xFFEAD7B2, 0xFF73590D},
    {0xFFDB694B, 0xFFF1B0AB, 0xFF811500},
    {0xFFCA5B95, 0xFFE9B3D6, 0xFF720E47},
    {0xFF9D5DDF, 0xFFCAB3F2, 0xFF4C198D},
    {0xFF6F72E2, 0xFFBCC5F4, 0xFF333B9A},
}};

namespace {

constexpr TColor32 kDisabledBody = 0xA0A0A0A0;
constexpr TColor32 kDisabledFrame = 0x7F808080;
// Width in pixels of the strips at the image's left and right ends where a drag scrolls the view.
constexpr int kScrollEdge = 48;

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

// A coordinate kept below the top of the 32-bit range.
int Capped(double v, int cap) {
  // The limits are tested while the value is still a double, since a far item at a high zoom can
  // lie outside the int range, where the conversion would give no usable result.
  if (v > cap) return cap;
  if (v < INT_MIN) return INT_MIN;
  return RoundToInt(v);
}

// Right and Bottom are exclusive, so rectangles that merely touch do not intersect.
bool Intersects(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// A 12 × 6 two-look glyph: the shape in black on the left, in silver on
// the right, on white.
void MakeGlyph(TBitmap& glyph, const std::function<bool(int, int)>& inShape) {
  glyph.SetSize(12, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool on = inShape(x, y);
      glyph.SetPixelColor(x, y, on ? clBlack : clWhite);
      glyph.SetPixelColor(x + 6, y, on ? clSilver : clWhite);
    }
}

bool Minus(int, int y) { return y == 2 || y == 3; }
bool Plus(int x, int y) { return Minus(x, y) || x == 2 || x == 3; }
bool Circle(int x, int y) {
  const double dx = x - 2.5, dy = y - 2.5;
  return dx * dx + dy * dy <= 7.5;
}

// A plain layer whose painting and hit test the control supplies.
class TControlLayer : public TCustomLayer {
 public:
  using TCustomLayer::TCustomLayer;
  std::function<bool(int, int)> Hit;

 protected:
  // Without a Hit function the layer is never hit, which is how the background stays out of the
  // mouse handling.
  bool DoHitTest(int x, int y) override { return Hit ? Hit(x, y) : false; }
};

}  // namespace

// ---------------------------------------------------------------- items

TPlaylistControlItem::TPlaylistControlItem(TPlayListControl* APlaylist)
    : TCustomLayer(APlaylist->Image->GetLayers()), FPlaylist(APlaylist) {
  SetMouseEvents(true);
  TPlaylistControlButton colour;
  colour.Action = baColorPopup;
  colour.Bitmap = CreateBitmapFromRGBAResource(HInstance(), "COLORS");
  // The colour button is thus always index 0, the leftmost; custom buttons are appended to its
  // right.
  Buttons.push_back(std::move(colour));
}

TPlaylistControlItem::~TPlaylistControlItem() {
  Buttons.clear();
  // Lets the control drop its pointers to this item before the memory goes.
  FPlaylist->ItemGone(this);
}

void TPlaylistControlItem::SetName(const std::string& aName) {
  FName = aName;
  Changed();
}

void TPlaylistControlItem::SetStart(int32_t aStart) {
  FStart = aStart;
  Changed();
  // The item may now end later or earlier than the others, which changes the total the scroll
  // range is built from.
  FPlaylist->UpdateHorizontalRange();
}

void TPlaylistControlItem::SetDuration(int32_t aDuration) {
  FDuration = aDuration;
  Changed();
  FPlaylist->UpdateHorizontalRange();
}

void TPlaylistControlItem::SetColorIndex(int32_t aIndex) {
  FColorIndex = aIndex;
  Changed();
}

void TPlaylistControlItem::SetEnabled(bool aEnabled) {
  FEnabled = aEnabled;
  // Only the colour button follows the item's enabled flag; custom buttons get their state from
  // their CanEnableEvent in UpdateControl.
  for (auto& button : Buttons)
    if (button.Action == baColorPopup) button.State = aEnabled ? bsUp : bsDisabled;
  Changed();
}

void TPlaylistControlItem::NewCustomButton(const TBitmap32& Bitmap, const TBitmap32* DisabledBitmap,
                                           TNotifyEvent NotifyEvent, TCanEnableEvent CanEnableEvent) {
  TPlaylistControlButton button;
  // The button owns copies of the pictures, so the caller keeps its own and may free them after
  // the call.
  button.Bitmap = Create<TBitmap32>(Bitmap);
  button.Bitmap->SetDrawMode(dmBlend);
  if (DisabledBitmap) {
    button.DisabledBitmap = Create<TBitmap32>(*DisabledBitmap);
    button.DisabledBitmap->SetDrawMode(dmBlend);
  }
  button.NotifyEvent = std::move(NotifyEvent);
  button.CanEnableEvent = std::move(CanEnableEvent);
  Buttons.push_back(std::move(button));
}

void TPlaylistControlItem::NewCustomButton(const std::string& RGBAResourceName,
                                           const std::string& DisabledRGBAResourceName, TNotifyEvent NotifyEvent,
                                           TCanEnableEvent CanEnableEvent) {
  Owned<TBitmap32> picture = CreateBitmapFromRGBAResource(HInstance(), RGBAResourceName);
  Owned<TBitmap32> disabled;
  if (!DisabledRGBAResourceName.empty())
    disabled = CreateBitmapFromRGBAResource(HInstance(), DisabledRGBAResourceName);
  // The loaded pictures are temporary: the other overload copies them, and a null second argument
  // stands for no disabled picture.
  NewCustomButton(*picture, disabled.get(), std::move(NotifyEvent), std::move(CanEnableEvent));
}

void TPlaylistControlItem::UpdateControl() {
  for (auto& button : Buttons) {
    if (button.Action != baCustom || !button.CanEnableEvent) continue;
    // Starts as true, so a handler that leaves it alone enables the button. Below, only a disabled
    // button is set back to bsUp, so that one under the pointer keeps its bsOver look.
    bool allowed = true;
    button.CanEnableEvent(this, allowed);
    if (!allowed)
      button.State = bsDisabled;
    else if (button.State == bsDisabled)
      button.State = bsUp;
  }
}

// The item's index in the list is its track. With the default sizes, zoom 1.2, Hs() 20 and Vs() 0,
// an item at index 1 with start 100 and duration 50 spans 100 to 160 across and 66 to 109 down.
TRect TPlaylistControlItem::GetBounds() const {
  const TPlayListControl& p = *FPlaylist;
  const int k = p.IndexOfItem(this);
  TRect r;
  // The cap is one below the largest int, so that the one-pixel minimum below can still add 1 to
  // Left.
  r.Left = Capped(FStart * static_cast<double>(p.FZoom) - p.Hs(), 2147483646);
  r.Top = Capped(static_cast<double>(k) * p.FTrackHeight + p.FRulerHeight + p.FTrackMargin - p.Vs(), 2147483646);
  // The width is rounded apart from the left edge, so it stays the same while the view scrolls;
  // the sum is made in 64 bits and then capped.
  const int64_t right = int64_t{r.Left} + RoundToInt(FDuration * static_cast<double>(p.FZoom));
  r.Right = right > 2147483647 ? 2147483647 : static_cast<int>(right);
  r.Bottom = r.Top + p.FTrackHeight - 2 * p.FTrackMargin - p.FTrackseparatorThickness;
  // Even an item of zero duration keeps one pixel to draw and to hit.
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  return r;
}

// Counts back from the item's right end: each button takes its width plus a margin, with one more
// margin at the end. Two default buttons need 2 × 22 + 2 = 46 pixels, so an item ending at 160 has
// its base at 114.
int TPlaylistControlItem::ButtonBase(const TRect& r) const {
  const TPlayListControl& p = *FPlaylist;
  return static_cast<int>(int64_t{r.Right} - static_cast<int64_t>(Buttons.size()) *
                                                 (p.FItemButtonMargin + p.FItemButtonWidth) -
                          p.FItemButtonMargin);
}

TRect TPlaylistControlItem::ButtonRect(const TRect& r, int i) const {
  const TPlayListControl& p = *FPlaylist;
  const int m = p.FItemButtonMargin, w = p.FItemButtonWidth, hb = p.FItemButtonHeight;
  if (r.Height() < 2 * m + hb) return {};
  const int left = ButtonBase(r) + i * (m + w);
  // Leaves out a button that would reach the left margin. In an item from 100 to 148 with two
  // default buttons the base is 102: button 0 is dropped and button 1 stands at 124.
  if (left <= r.Left + m) return {};
  const int top = r.Top + (r.Height() - hb) / 2;
  return {left, top, left + w, top + hb};
}

int TPlaylistControlItem::ButtonAt(int x, int y) const {
  const TRect r = GetBounds();
  for (int i = 0; i < static_cast<int>(Buttons.size()); ++i) {
    const TRect b = ButtonRect(r, i);
    // The width test passes over buttons for which ButtonRect gave an empty rectangle.
    if (b.Width() > 0 && b.Contains({x, y})) return i;
  }
  return -1;
}

bool TPlaylistControlItem::DoHitTest(int x, int y) { return GetBounds().Contains({x, y}); }

void TPlaylistControlItem::Paint(TBitmap32& buffer) {
  TPlayListControl& p = *FPlaylist;
  const TRect r = GetBounds();
  const uint32_t a = p.DraggedItem == this ? p.FItemDragAlpha : 255;
  // The mask is ANDed into a colour's alpha bits, which is not a scaling: at the default drag
  // alpha 127 an opaque 0xFF becomes 0x7F, but 0xB0 becomes 0x30. At 255 colours pass unchanged.
  const TColor32 mask = (a << 24) | 0x00FFFFFF;
  if (Intersects(r, buffer.GetBoundsRect())) {
    TBitmap32& body = FEnabled ? p.ItemGradients[static_cast<size_t>(FColorIndex) & 7] : p.ItemDisabledGradient;
    // The gradient bitmaps are shared by items and by the preview, so the alpha is set before each
    // draw; otherwise a dragged item's translucency would carry over to the next one.
    body.SetMasterAlpha(static_cast<uint8_t>(a));
    buffer.Draw(r, body);

    const int base = ButtonBase(r);
    TZqCanvas& canvas = buffer.GetCanvas();
    canvas.GetFont() = p.FItemFont;
    canvas.GetFont().Color = ColorFromRGB(RedComponent(p.FItemTextColor), GreenComponent(p.FItemTextColor),
                                          BlueComponent(p.FItemTextColor));
    canvas.GetBrush().Style = bsClear;
    // The name ends four pixels before the first button and is cut off there, so a long one does
    // not run under the buttons.
    const TRect clip{r.Left + 4, r.Top + 1, base - 4, r.Bottom - 1};
    canvas.TextRect(clip, clip.Left, r.Top + (r.Height() - canvas.TextHeight(FName)) / 2, FName);

    if (r.Left < base) {
      for (int i = 0; i < static_cast<int>(Buttons.size()); ++i) {
        TRect b = ButtonRect(r, i);
        if (b.Width() <= 0) continue;
        const TPlaylistControlButton& button = Buttons[static_cast<size_t>(i)];
        buffer.FrameRectTS(b, p.ItemButtonBorderColors[button.State] & mask);
        b = {b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1};
        buffer.FillRectT(b, p.ItemButtonBackgroundColors[button.State] & mask);
        // One pixel of the padding is already used up by the border, hence the − 1. A 20-pixel
        // button with padding 2 leaves 16 pixels for the picture.
        const int inset = p.FItemButtonPadding - 1;
        b = {b.Left + inset, b.Top + inset, b.Right - inset, b.Bottom - inset};
        switch (button.State) {
          case bsUp:
            // An idle button shows at about three quarters of the item's opacity, 192 of 255, or
            // 95 while dragged at alpha 127, and gains full strength under the pointer.
            button.Bitmap->SetMasterAlpha(static_cast<uint8_t>(a * 192 / 255));
            buffer.Draw(b, *button.Bitmap);
            break;
          case bsOver:
          case bsDown:
            button.Bitmap->SetMasterAlpha(static_cast<uint8_t>(a));
            buffer.Draw(b, *button.Bitmap);
            break;
          case bsDisabled:
            if (button.DisabledBitmap) {
              button.DisabledBitmap->SetMasterAlpha(static_cast<uint8_t>(a * 192 / 255));
              buffer.Draw(b, *button.DisabledBitmap);
            } else {
              // With no disabled picture, a grey copy at half the item's alpha is made on the
              // spot; the button's own bitmap stays untouched.
              TBitmap32 grey;
              ColorToGrayscale(grey, *button.Bitmap);
              grey.SetDrawMode(dmBlend);
              grey.SetMasterAlpha(static_cast<uint8_t>(a / 2));
              buffer.Draw(b, grey);
            }
            break;
        }
      }
    }
    const TColor32 frame = FEnabled ? PlaylistItemColors[static_cast<size_t>(FColorIndex) & 7].Frame : kDisabledFrame;
    buffer.FrameRectTS(r, frame & mask);
  }
  // The separator lies below the body and crosses the whole image, so it has its own test, on
  // height alone: it must appear even when the item is scrolled out sideways. For index 1 with
  // default sizes it fills row 111, just above the next track at 112.
  const int separator = r.Bottom + p.FTrackMargin;
  if (r.Bottom > 0 && r.Top < buffer.GetHeight())
    buffer.FillRectT(0, separator, buffer.GetWidth(), separator + p.FTrackseparatorThickness, p.FTrackSeparatorColor);
}

// ---------------------------------------------------------------- control

TPlayListControl::TPlayListControl(TWinControl* AControl) : Owner(AControl) {
  // Checked before any part is created, so a refused container is left as it was.
  if (AControl->GetControlCount() > 0 || AControl->GetComponentCount() > 0)
    throw EZqError("Impossible to create the timeline in a non-empty control.");
  const int h = GetSystemMetrics(SM_CYHSCROLL), w = GetSystemMetrics(SM_CXVSCROLL);

  Bevel = CreateComponent<TBevel>(AControl);
  Bevel->SetParent(AControl);
  Bevel->SetAlign(alClient);

  Image = CreateControl<TImage32>(AControl, AControl, "", 1, 1, AControl->GetClientWidth() - w - 1,
                                  AControl->GetClientHeight() - h - 1);
  Image->SetAnchors({akLeft, akTop, akRight, akBottom});
  // The two bars are created further down; nothing in between may resize the image, since this
  // handler would then use null pointers.
  Image->OnResize = [this](TObject*) {
    HScrollBar->SetWindow(Image->GetWidth());
    VScrollbar->SetWindow(Image->GetHeight());
  };
  Image->OnMouseDownLayer = [this](TObject*, TMouseButton b, TShiftState, int x, int y, TCustomLayer* l) {
    ImageMouseDown(b, x, y, l);
  };
  Image->OnMouseMoveLayer = [this](TObject*, TShiftState, int x, int y, TCustomLayer*) { ImageMouseMove(x, y); };
  Image->OnMouseUpLayer = [this](TObject*, TMouseButton, TShiftState, int x, int y, TCustomLayer*) {
    ImageMouseUp(x, y);
  };
  Image->OnChange = [this](TObject*) { RepaintPreview(); };

  // Created first, so it lies beneath the other layers. The layers belong to the image's
  // collection, hence the plain new.
  auto* background = new TControlLayer(Image->GetLayers());
  background->OnPaint = [this](TObject*, TBitmap32& buffer) { PaintBackground(buffer); };
  BackgroundLayer = background;
  auto* bar = new TControlLayer(Image->GetLayers());
  bar->SetMouseEvents(true);
  bar->SetCursor(crHandPoint);
  bar->Hit = [this](int x, int y) {
    const int px = RoundToInt(FPosition * static_cast<double>(FZoom) - Hs());
    const int tw = PositionBarBitmap->GetWidth();
    // Only the thumb picture can be grabbed, not the line below it or the rest of the ruler. The
    // offset is the one PaintPositionBar draws with: an 11-pixel thumb at px 50 covers 45 to 55.
    return y >= 0 && y < PositionBarBitmap->GetHeight() && x >= px - tw / 2 && x < px - tw / 2 + tw;
  };
  bar->OnPaint = [this](TObject*, TBitmap32& buffer) { PaintPositionBar(buffer); };
  PositionBarLayer = bar;

  const int imageBottom = Image->GetTop() + Image->GetHeight();
  const int imageRight = Image->GetLeft() + Image->GetWidth();
  // The bar stops short by two button widths, which the horizontal zoom buttons fill.
  HScrollBar = CreateControl<TRangeBar>(AControl, AControl, "", 0, imageBottom, Image->GetWidth() - 2 * h, h);
  HScrollBar->SetAnchors({akLeft, akRight, akBottom});
  HScrollBar->OnChange = [this](TObject*) { Image->Changed(); };
  auto zoomButton = [&](int left, int top, bool (*shape)(int, int), std::function<void()> click) {
    auto* button = CreateControl<TSpeedButton>(AControl, AControl, "", left, top, h, h);
    button->SetFlat(true);
    MakeGlyph(button->GetGlyph(), shape);
    button->SetNumGlyphs(2);
    button->SetAnchors({akRight, akBottom});
    button->OnClick = [click = std::move(click)](TObject*) { click(); };
    return button;
  };
  // The steps are not inverse: from zoom 1, zooming in and then out gives 1.2 and then 0.96.
  HZoomInButton = zoomButton(HScrollBar->GetLeft() + HScrollBar->GetWidth(), imageBottom, Plus,
                             [this] { SetZoom(FZoom * 1.2f); });
  HZoomOutButton = zoomButton(HZoomInButton->GetLeft() + h, imageBottom, Minus, [this] { SetZoom(FZoom * 0.8f); });
  VScrollbar = CreateControl<TRangeBar>(AControl, AControl, "", imageRight, 0, w, Image->GetHeight() - 2 * w);
  VScrollbar->SetKind(sbVertical);
  VScrollbar->SetAnchors({akTop, akRight, akBottom});
  VScrollbar->OnChange = [this](TObject*) { Image->Changed(); };
  const int vBottom = VScrollbar->GetHeight();
  VZoomInButton = zoomButton(imageRight, vBottom, Plus, [this] { SetTrackHeight(RoundToInt(FTrackHeight * 1.2)); });
  VZoomOutButton =
      zoomButton(imageRight, vBottom + h, Minus, [this] { SetTrackHeight(RoundToInt(FTrackHeight * 0.8)); });
  // With an image 200 high and both bars 17 thick, the vertical bar ends at 166 and the three
  // buttons start at 166, 183 and 200, so this one sits in the corner where the bars meet.
  FitButton = zoomButton(imageRight, vBottom + 2 * h, Circle, [this] { FitToWidth(); });

  ColorPopup = CreateComponent<TPopupMenu>(AControl);
  ColorPopup->SetOwnerDraw(true);
  for (int i = 1; i <= 8; ++i) {
    auto* entry = CreateComponent<TMenuItem>(ColorPopup);
    entry->SetName("ColorMenuItem" + std::to_string(i));
    entry->SetTag(i - 1);
    entry->OnMeasureItem = [](TObject*, TBitmap&, int& width, int& height) { width = 40, height = 20; };
    entry->OnDrawItem = [i](TObject*, TBitmap& canvasBitmap, const TRect& rect, bool) {
      TZqCanvas canvas(canvasBitmap);
      canvas.GetBrush().Color = clBtnFace;
      canvas.FillRect(rect);
      const TPlaylistItemColors& c = PlaylistItemColors[static_cast<size_t>(i - 1)];
      canvas.GetBrush().Color = ColorFromRGB(RedComponent(c.Top), GreenComponent(c.Top), BlueComponent(c.Top));
      canvas.GetPen().Color = ColorFromRGB(RedComponent(c.Frame), GreenComponent(c.Frame), BlueComponent(c.Frame));
      canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    };
    entry->OnClick = [this, i](TObject*) {
      // ColorPopupItem is set just before the menu opens and cleared if that item is destroyed, so
      // the click needs the null test.
      if (ColorPopupItem) ColorPopupItem->SetColorIndex(i - 1);
    };
    ColorPopup->GetItems()->Add(entry);
  }

  // Has no parent yet; the preview stays unpainted until SetPreviewPaintBoxParent gives it one.
  PreviewPaintBox = CreateComponent<TPaintBox32>(AControl);
  PreviewPaintBox->OnPaintBuffer = [this](TObject*) { PaintPreview(); };
  PreviewPaintBox->OnResize = [this](TObject*) { RepaintPreview(); };
  PreviewPaintBox->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int) {
    PreviewPaintBoxDrag = true;
    PreviewScroll(x);
  };
  PreviewPaintBox->OnMouseMove = [this](TObject*, TShiftState, int x, int) {
    if (PreviewPaintBoxDrag) PreviewScroll(x);
  };
  PreviewPaintBox->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { PreviewPaintBoxDrag = false; };

  const TColor32 face = Color32(clBtnFace), shadow = Color32(clBtnShadow);
  FBackgroundGradientColor = Color32(clBtnHighlight);
  FBackgroundSolidColor = BlendRegEx(FBackgroundGradientColor, face, 80);
  FRulerBackgroundColor = face;
  FRulerBorderColor = shadow;
  FTrackSeparatorColor = BlendRegEx(shadow, face, 127);
  FItemFont = GetStatusFont();
  FItemFont.Style.Include(fsBold);
  FItemTextColor = Color32(clHighlightText);
  FPreviewInvisibleMaskColor = SetAlpha(FBackgroundGradientColor, 127);
  PositionBarBitmap = CreateBitmapFromRGBAResource(HInstance(), "THUMB");
  // Built once, at the default track height; drawing stretches the strips to each item's
  // rectangle.
  BuildGradients();
  HScrollBar->SetWindow(Image->GetWidth());
  VScrollbar->SetWindow(Image->GetHeight());
  UpdateVerticalRange();
}

TPlayListControl::~TPlayListControl() {
  // Must come first: Clear destroys the items, and each one calls ItemGone, which would otherwise
  // go on to update the scroll ranges. The event handlers are dropped because they capture this
  // control, and the items go before the image whose layers they are.
  FDestroying = true;
  Image->OnChange = nullptr;
  PreviewPaintBox->OnPaintBuffer = nullptr;
  PreviewPaintBox->OnResize = nullptr;
  Clear();
  // The parts belong to the container; free them now, the image last
  // but one, so nothing refers to this control afterwards.
  for (TComponent* part : std::initializer_list<TComponent*>{PreviewPaintBox, ColorPopup, FitButton, VZoomOutButton,
                                                             VZoomInButton, HZoomOutButton, HZoomInButton,
                                                             VScrollbar, HScrollBar, Image, Bevel})
    part->Free();
}

void TPlayListControl::BuildGradients() {
  const int h = std::max(1, FTrackHeight - 2 * FTrackMargin);
  // Spreads 0 to 255 over the rows, so the first is the pure top colour and the last the pure
  // bottom one: 44 rows give steps of about 5.93. A single row would divide by zero and gets step
  // 0.
  const double step = h > 1 ? 255.0 / (h - 1) : 0;
  for (size_t i = 0; i < ItemGradients.size(); ++i) {
    TBitmap32& g = ItemGradients[i];
    // One pixel wide is enough, as the colour varies only downwards and the strip is stretched
    // when drawn.
    g.SetSize(1, h);
    g.SetDrawMode(dmBlend);
    for (int r = 0; r < h; ++r)
      g.SetPixel(0, r, BlendRegEx(PlaylistItemColors[i].Bottom, PlaylistItemColors[i].Top, RoundToInt(r * step)));
  }
  ItemDisabledGradient.SetSize(1, h);
  ItemDisabledGradient.SetDrawMode(dmBlend);
  for (int r = 0; r < h; ++r)
    ItemDisabledGradient.SetPixel(0, r, BlendRegEx(kDisabledBody, 0x00A0A0A0, RoundToInt(255 - r * step)));
}

TPlaylistControlItem* TPlayListControl::NewItem() {
  auto* item = new TPlaylistControlItem(this);
  FItems.push_back(item);
  // Colours follow the list position and start over at the ninth item. After a removal a new item
  // may therefore get a colour already in use.
  item->FColorIndex = static_cast<int32_t>((FItems.size() - 1) % 8);
  // The new item's layer lies on top; the bar is raised again so that the ruler and the position
  // line cover the items.
  PositionBarLayer->BringToFront();
  UpdateVerticalRange();
  RepaintPreview();
  return item;
}

void TPlayListControl::ItemGone(TPlaylistControlItem* aItem) {
  // Later items move up one index and so one track. The pointers below are cleared so that no
  // later mouse event or menu click reaches a destroyed item.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), aItem), FItems.end());
  if (DraggedItem == aItem) DraggedItem = nullptr;
  if (MouseDownItem == aItem) MouseDownItem = nullptr;
  if (ColorPopupItem == aItem) ColorPopupItem = nullptr;
  if (FDestroying) return;
  UpdateHorizontalRange();
  UpdateVerticalRange();
}

// Freeing an item removes it from FItems through ItemGone, which is what ends the loop; an
// iterator over the list would not survive that. Taking the last one avoids shifting the others.
void TPlayListControl::Clear() {
  while (!FItems.empty()) TObjectFree{}(FItems.back());
}

TPlaylistControlItem* TPlayListControl::FindControlByData(const void* Data) const {
  // Searches from the back, so the item added last wins when several share the same data; a null
  // Data finds an item that has none.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->FData == Data) return *it;
  return nullptr;
}

TPlaylistControlItem* TPlayListControl::GetItem(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return nullptr;
  return FItems[static_cast<size_t>(Index)];
}

int TPlayListControl::IndexOfItem(const TPlaylistControlItem* aItem) const {
  // An item not on the list gives ItemCount(), not −1.
  return static_cast<int>(std::find(FItems.begin(), FItems.end(), aItem) - FItems.begin());
}

int32_t TPlayListControl::TotalDuration() const {
  int64_t total = 0;
  // The latest end counts, not the sum of durations. Ends are compared in 64 bits and capped on
  // return: start 2000000000 plus duration 1000000000 gives INT32_MAX.
  for (const TPlaylistControlItem* item : FItems) total = std::max(total, item->GetStop());
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void TPlayListControl::FitToWidth() {
  const int32_t total = TotalDuration();
  if (total <= 0) return;
  // An image 800 pixels wide and a total of 1600 give zoom 0.5. An empty timeline has returned
  // above, before the division.
  SetZoom(static_cast<float>(static_cast<double>(Image->GetWidth()) / total));
  RepaintPreview();
}

void TPlayListControl::UpdateControl() {
  for (TPlaylistControlItem* item : FItems) item->UpdateControl();
}

void TPlayListControl::SetZoom(float aZoom) {
  const int window = HScrollBar->GetWindow();
  // Taken with the old zoom, so it must precede the change: the time in the middle of the view
  // stays there. At zoom 1 with Hs() 100 and window 400 it is 300; at zoom 2 the new scroll
  // position is 600 − 200 = 400. The range is updated first, so that the position is set against
  // the new one. The zoom must not be zero, as times are found by dividing by it.
  const int centre = RoundToInt((Hs() + window / 2.0) / FZoom);
  FZoom = aZoom;
  Image->Changed();
  UpdateHorizontalRange();
  HScrollBar->SetPosition(RoundToInt(centre * static_cast<double>(FZoom) - window / 2));
}

// Does not raise OnPositionChange; only the mouse handlers do, so a handler may call this without
// looping.
void TPlayListControl::SetPosition(int32_t aPosition) {
  FPosition = aPosition;
  PositionBarLayer->Changed();
}

void TPlayListControl::SetTrackHeight(int v) {
  // The smallest height leaves the item body one pixel: with the default margin and separator that
  // is 6, and 6 − 4 − 1 = 1.
  FTrackHeight = std::max(v, 2 * FTrackMargin + FTrackseparatorThickness + 1);
  UpdateVerticalRange();
  Image->Changed();
}

void TPlayListControl::SetPreviewPaintBoxParent(TWinControl* aParent) {
  FPreviewPaintBoxParent = aParent;
  PreviewPaintBox->SetParent(aParent);
  if (aParent) PreviewPaintBox->SetAlign(alClient);
  RepaintPreview();
}

void TPlayListControl::UpdateHorizontalRange() {
  if (FDestroying) return;
  const int range = RoundToInt(TotalDuration() * static_cast<double>(FZoom));
  // OnDurationChange fires only when the range in pixels changes, so a zoom can raise it as well.
  // FLastRange starts at −1, which lets even a first range of 0 through.
  if (range == FLastRange) return;
  FLastRange = range;
  HScrollBar->SetRange(range);
  if (OnDurationChange) OnDurationChange(HScrollBar);
}

void TPlayListControl::UpdateVerticalRange() {
  if (FDestroying) return;
  VScrollbar->SetRange(FRulerHeight + ItemCount() * FTrackHeight);
}

void TPlayListControl::ScrollAtEdges(int x) {
  // A fiftieth of the visible width, 16 pixels for a window of 800. This runs once per mouse move,
  // so the view stands still while the pointer does.
  const int step = HScrollBar->GetWindow() / 50;
  if (x > Image->GetWidth() - kScrollEdge)
    HScrollBar->SetPosition(HScrollBar->GetPosition() + step);
  else if (x < kScrollEdge)
    HScrollBar->SetPosition(HScrollBar->GetPosition() - step);
  UpdateHorizontalRange();
}

void TPlayListControl::PaintBackground(TBitmap32& buffer) {
  const int w = buffer.GetWidth();
  // Blends from the solid to the gradient colour over the first 256 rows; below that the gradient
  // colour goes on unbroken.
  for (int y = 0; y <= 255 && y < buffer.GetHeight(); ++y)
    buffer.FillRect(0, y, w, y + 1, BlendRegEx(FBackgroundGradientColor, FBackgroundSolidColor, y));
  buffer.FillRect(0, 256, w, buffer.GetHeight(), FBackgroundGradientColor);
}

void TPlayListControl::PaintPositionBar(TBitmap32& buffer) {
  const int w = buffer.GetWidth();
  const int x = RoundToInt(FPosition * static_cast<double>(FZoom) - Hs());
  buffer.FillRect(0, 0, w, FRulerHeight - 1, FRulerBackgroundColor);
  buffer.FillRect(0, FRulerHeight - 1, w, FRulerHeight, FRulerBorderColor);
  // The line and the thumb are both centred on x; the line starts below the ruler.
  const int left = x - FPositionBarThickness / 2;
  buffer.FillRect(left, FRulerHeight, left + FPositionBarThickness, buffer.GetHeight(), FPositionBarColor);
  buffer.Draw(x - PositionBarBitmap->GetWidth() / 2, 0, *PositionBarBitmap);
}

void TPlayListControl::RepaintPreview() {
  if (FPreviewPaintBoxParent && !FDestroying) PreviewPaintBox->PaintBuffer();
}

void TPlayListControl::PaintPreview() {
  if (!FPreviewPaintBoxParent) return;
  TBitmap32& b = PreviewPaintBox->GetBuffer();
  const int wp = b.GetWidth(), hp = b.GetHeight();
  const TColor32 shadow = Color32(clBtnShadow);
  b.Clear(FBackgroundSolidColor);
  b.FrameRectTS(0, 0, wp, hp, shadow);
  // Times are scaled to the width inside the one-pixel frame.
  const int iw = wp - 2;
  const double total = TotalDuration();
  const int n = ItemCount();
  if (total > 0) {
    for (int k = 0; k < n; ++k) {
      const TPlaylistControlItem& item = *FItems[static_cast<size_t>(k)];
      // Tracks share the height evenly, two pixels apart. In a 202 × 58 buffer with total 1000 and
      // two items, a first item from 250 to 500 covers 51 to 101 across and 5 to 28 down; the
      // second track starts at 30.
      TRect r{RoundToInt(item.FStart * iw / total) + 1, RoundToInt((hp - 8.0) * k / n) + 5,
              RoundToInt(iw * item.GetStop() / total) + 1, RoundToInt((k + 1.0) * (hp - 8) / n) + 3};
      if (r.Right <= r.Left) r.Right = r.Left + 1;
      if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
      TBitmap32& body = ItemGradients[static_cast<size_t>(item.FColorIndex) & 7];
      body.SetMasterAlpha(255);
      b.Draw(r, body);
      b.FrameRectTS(r, PlaylistItemColors[static_cast<size_t>(item.FColorIndex) & 7].Frame);
    }
  }
  if (total != 0) {
    const int x = RoundToInt((wp - 2) * FPosition / total) + 1;
    b.FillRect(x, 1, x + 1, hp - 1, FPositionBarColor);
  }
  const int range = HScrollBar->GetRange();
  if (range > 0) {
    const int window = HScrollBar->GetWindow();
    // The part of the range in view stays clear and the rest is veiled, so this must follow the
    // items. Range 1000, window 250, Hs() 500 and an inner width of 200 leave 101 to 151 clear.
    const int left = RoundToInt(Hs() * static_cast<double>(iw) / range) + 1;
    const int right = std::max(left + 1, RoundToInt((Hs() + window) * static_cast<double>(iw) / range) + 1);
    b.FillRectT(1, 1, left, hp - 1, FPreviewInvisibleMaskColor);
    b.FillRectT(right, 1, wp - 1, hp - 1, FPreviewInvisibleMaskColor);
    // Every second pixel gives dotted lines along the edges of the clear part, left out where they
    // would fall on the frame.
    for (int y = 2; y < hp - 2; y += 2) {
      if (left > 1) b.SetPixelT(left - 1, y, shadow);
      if (right < wp - 1) b.SetPixelT(right, y, shadow);
    }
  }
}

void TPlayListControl::PreviewScroll(int x) {
  const int wp = PreviewPaintBox->GetBuffer().GetWidth();
  if (wp <= 0) return;
  // Centres the view on the clicked place: x 100 of 200 with range 1000 and window 250 gives 500 −
  // 125 = 375.
  HScrollBar->SetPosition(RoundToInt(static_cast<double>(HScrollBar->GetRange()) / wp * x -
                                     HScrollBar->GetWindow() / 2.0));
}

void TPlayListControl::ImageMouseDown(TMouseButton, int x, int, TCustomLayer* layer) {
  if (layer == PositionBarLayer) {
    PositionBarDrag = true;
    return;
  }
  if (auto* item = dynamic_cast<TPlaylistControlItem*>(layer)) {
    MouseDownItem = item;
    // Kept in time units, so the grabbed point stays under the pointer even if the view scrolls
    // during the drag. At zoom 2 and Hs() 0, x 220 on an item starting at 100 gives 10; moving to
    // x 260 puts the start at 120.
    DraggedItemOffset = RoundToInt((x + Hs()) / FZoom - item->FStart);
  }
}

void TPlayListControl::ImageMouseMove(int x, int y) {
  if (PositionBarDrag) {
    FPosition = std::max(0, RoundToInt((x + Hs()) / FZoom));
    PositionBarLayer->Changed();
    ScrollAtEdges(x);
    if (OnPositionChange) OnPositionChange(Image);
    return;
  }
  if (MouseDownItem) {
    // The first move after a press makes it a drag, and ImageMouseUp then reports a moved item
    // instead of pressing a button.
    DraggedItem = MouseDownItem;
    DraggedItem->FStart = std::max(0, RoundToInt((x + Hs()) / FZoom - DraggedItemOffset));
    DraggedItem->Changed();
    UpdateHorizontalRange();
    ScrollAtEdges(x);
  }
  // Goes through all items, since the pointer may just have left one whose button is still bsOver.
  // Only bsUp and bsOver change places, so a disabled button stays disabled, and only items that
  // changed are repainted.
  for (TPlaylistControlItem* item : FItems) {
    const TRect r = item->GetBounds();
    const bool inside = r.Contains({x, y});
    const int under = inside ? item->ButtonAt(x, y) : -1;
    bool changed = false;
    for (int i = 0; i < static_cast<int>(item->Buttons.size()); ++i) {
      TPlaylistControlButton& button = item->Buttons[static_cast<size_t>(i)];
      if (i == under && button.State == bsUp) {
        button.State = bsOver;
        changed = true;
      } else if (i != under && button.State == bsOver) {
        button.State = bsUp;
        changed = true;
      }
    }
    if (changed) item->Changed();
  }
}

void TPlayListControl::ImageMouseUp(int x, int y) {
  if (PositionBarDrag) {
    PositionBarDrag = false;
    return;
  }
  MouseDownItem = nullptr;
  if (DraggedItem) {
    TPlaylistControlItem* item = DraggedItem;
    // Cleared before the repaint, so the item is drawn opaque again, and before the handler, so
    // the control is no longer in a drag when it runs.
    DraggedItem = nullptr;
    item->Changed();
    if (OnItemPositionChange) OnItemPositionChange(item);
    return;
  }
  for (TPlaylistControlItem* item : FItems) {
    // The place of the release decides which button is meant.
    const int i = item->ButtonAt(x, y);
    if (i < 0) continue;
    TPlaylistControlButton& button = item->Buttons[static_cast<size_t>(i)];
    if (button.Action == baColorPopup) {
      ColorPopupItem = item;
      const TPoint at = Image->ClientToScreen({x, y});
      ColorPopup->Popup(at.X, at.Y);
    } else if (button.NotifyEvent) {
      // The handler may free the item and its buttons: a copy runs.
      const TNotifyEvent notify = button.NotifyEvent;
      notify(item);
    }
    // The loop must end here: a handler that added or freed items has changed the list being
    // walked.
    return;
  }
  // A click that neither dragged nor met a button moves the position, on an item's body too; a
  // release outside the image does nothing.
  if (Image->GetClientRect().Contains({x, y})) {
    FPosition = RoundToInt((x + Hs()) / FZoom);
    PositionBarLayer->Changed();
    if (OnPositionChange) OnPositionChange(Image);
  }
}
