// The timeline: items laid out in time, one per track, under a ruler with a
// movable position bar. The user moves the position, drags items in time,
// zooms and scrolls, picks an item's colour and presses the small picture
// buttons at the right end of each item. Times are plain integers.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Graphics32/GR32.h"
#include "Graphics32/GR32_Image.h"
#include "Graphics32/GR32_Layers.h"
#include "Graphics32/GR32_RangeBars.h"
#include "Vcl/Buttons.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Menus.h"

class TPlayListControl;

enum TPlaylistControlButtonAction { baCustom, baColorPopup };
enum TPlaylistControlButtonState { bsUp, bsOver, bsDown, bsDisabled };
using TCanEnableEvent = std::function<void(TObject* Sender, bool& Allowed)>;

struct TPlaylistControlButton {
  TPlaylistControlButtonAction Action = baCustom;
  TPlaylistControlButtonState State = bsUp;
  Owned<TBitmap32> Bitmap;
  Owned<TBitmap32> DisabledBitmap;  // may be absent
  TCanEnableEvent CanEnableEvent;
  TNotifyEvent NotifyEvent;  // Sender: the item
};

// One item: a layer of the control's image, owned by its layer collection.
class TPlaylistControlItem : public TCustomLayer {
 public:
  explicit TPlaylistControlItem(TPlayListControl* APlaylist);
  ~TPlaylistControlItem() override;

  const std::string& GetName() const { return FName; }
  void SetName(const std::string& aName);
  int32_t GetStart() const { return FStart; }
  void SetStart(int32_t aStart);
  int32_t GetDuration() const { return FDuration; }
  void SetDuration(int32_t aDuration);
  int64_t GetStop() const { return int64_t{FStart} + FDuration; }
  int32_t GetColorIndex() const { return FColorIndex; }
  void SetColorIndex(int32_t aIndex);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool aEnabled);
  void* GetData() const { return FData; }
  void SetData(void* aData) { FData = aData; }

  void NewCustomButton(const TBitmap32& Bitmap, const TBitmap32* DisabledBitmap, TNotifyEvent NotifyEvent,
                       TCanEnableEvent CanEnableEvent);
  // Pictures from the module's RGBA resources; an empty disabled name
  // means no disabled picture.
  void NewCustomButton(const std::string& RGBAResourceName, const std::string& DisabledRGBAResourceName,
                       TNotifyEvent NotifyEvent, TCanEnableEvent CanEnableEvent);
  // Custom buttons ask their CanEnableEvent whether they are enabled.
  void UpdateControl();

  // Where the item lies in the image, and where its buttons' row starts
  // (base) and which of them show.
  TRect GetBounds() const;
  int ButtonBase(const TRect& r) const;
  // The rectangle of button i, or an empty one when it does not show.
  TRect ButtonRect(const TRect& r, int i) const;
  // The shown button under the point; -1 when none.
  int ButtonAt(int x, int y) const;

  std::vector<TPlaylistControlButton> Buttons;

 protected:
  bool DoHitTest(int x, int y) override;
  void Paint(TBitmap32& buffer) override;

 private:
  friend class TPlayListControl;
  TPlayListControl* FPlaylist;
  std::string FName;
  int32_t FStart = 0;
  int32_t FDuration = 0;
  int32_t FColorIndex = 1;
  bool FEnabled = false;
  void* FData = nullptr;
};

class TPlayListControl {
 public:
  // Built inside AControl, which must hold nothing yet.
  explicit TPlayListControl(TWinControl* AControl);
  TPlayListControl(const TPlayListControl&) = delete;
  TPlayListControl& operator=(const TPlayListControl&) = delete;
  ~TPlayListControl();

  TPlaylistControlItem* NewItem();
  void Clear();
  TPlaylistControlItem* FindControlByData(const void* Data) const;
  TPlaylistControlItem* GetItem(int Index) const;
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  int IndexOfItem(const TPlaylistControlItem* aItem) const;
  int32_t TotalDuration() const;
  void FitToWidth();
  void UpdateControl();

  float GetZoom() const { return FZoom; }
  void SetZoom(float aZoom);
  int32_t GetPosition() const { return FPosition; }
  void SetPosition(int32_t aPosition);
  TWinControl* GetPreviewPaintBoxParent() const { return FPreviewPaintBoxParent; }
  void SetPreviewPaintBoxParent(TWinControl* aParent);

  // Look properties; each setter stores and repaints.
  TColor32 GetBackgroundGradientColor() const { return FBackgroundGradientColor; }
  void SetBackgroundGradientColor(TColor32 c) { FBackgroundGradientColor = c; BackgroundLayer->Changed(); }
  TColor32 GetBackgroundSolidColor() const { return FBackgroundSolidColor; }
  void SetBackgroundSolidColor(TColor32 c) { FBackgroundSolidColor = c; BackgroundLayer->Changed(); }
  TColor32 GetRulerBackgroundColor() const { return FRulerBackgroundColor; }
  void SetRulerBackgroundColor(TColor32 c) { FRulerBackgroundColor = c; PositionBarLayer->Changed(); }
  TColor32 GetRulerBorderColor() const { return FRulerBorderColor; }
  void SetRulerBorderColor(TColor32 c) { FRulerBorderColor = c; PositionBarLayer->Changed(); }
  int GetRulerHeight() const { return FRulerHeight; }
  void SetRulerHeight(int v) { FRulerHeight = v; PositionBarLayer->Changed(); }
  TColor32 GetPositionBarColor() const { return FPositionBarColor; }
  void SetPositionBarColor(TColor32 c) { FPositionBarColor = c; PositionBarLayer->Changed(); }
  int GetPositionBarThickness() const { return FPositionBarThickness; }
  void SetPositionBarThickness(int v) { FPositionBarThickness = v; PositionBarLayer->Changed(); }
  int GetTrackHeight() const { return FTrackHeight; }
  void SetTrackHeight(int v);
  int GetTrackMargin() const { return FTrackMargin; }
  void SetTrackMargin(int v) { FTrackMargin = v; Image->Changed(); }
  int GetTrackseparatorThickness() const { return FTrackseparatorThickness; }
  void SetTrackseparatorThickness(int v) { FTrackseparatorThickness = v; Image->Changed(); }
  TColor32 GetTrackSeparatorColor() const { return FTrackSeparatorColor; }
  void SetTrackSeparatorColor(TColor32 c) { FTrackSeparatorColor = c; Image->Changed(); }
  const TFont& GetItemFont() const { return FItemFont; }
  void SetItemFont(const TFont& f) { FItemFont = f; Image->Changed(); }
  TColor32 GetItemTextColor() const { return FItemTextColor; }
  void SetItemTextColor(TColor32 c) { FItemTextColor = c; Image->Changed(); }
  int GetItemButtonWidth() const { return FItemButtonWidth; }
  void SetItemButtonWidth(int v) { FItemButtonWidth = v; Image->Changed(); }
  int GetItemButtonHeight() const { return FItemButtonHeight; }
  void SetItemButtonHeight(int v) { FItemButtonHeight = v; Image->Changed(); }
  int GetItemButtonMargin() const { return FItemButtonMargin; }
  void SetItemButtonMargin(int v) { FItemButtonMargin = v; Image->Changed(); }
  int GetItemButtonPadding() const { return FItemButtonPadding; }
  void SetItemButtonPadding(int v) { FItemButtonPadding = v; Image->Changed(); }
  uint8_t GetItemDragAlpha() const { return FItemDragAlpha; }
  void SetItemDragAlpha(uint8_t v) { FItemDragAlpha = v; Image->Changed(); }
  // Border and background of the buttons by state.
  std::array<TColor32, 4> ItemButtonBorderColors{0x60FFFFFF, 0xB0FFFFFF, 0xFFFFFFFF, 0x7F909090};
  std::array<TColor32, 4> ItemButtonBackgroundColors{0x00FFFFFF, 0x40FFFFFF, 0xA0FFFFFF, 0x00000000};

  TNotifyEvent OnPositionChange;
  TNotifyEvent OnDurationChange;
  TNotifyEvent OnItemPositionChange;

  // The parts, as the container shows them.
  TBevel* Bevel = nullptr;
  TImage32* Image = nullptr;
  TCustomLayer* BackgroundLayer = nullptr;
  TCustomLayer* PositionBarLayer = nullptr;
  TRangeBar* VScrollbar = nullptr;
  TRangeBar* HScrollBar = nullptr;
  TSpeedButton* HZoomInButton = nullptr;
  TSpeedButton* HZoomOutButton = nullptr;
  TSpeedButton* VZoomInButton = nullptr;
  TSpeedButton* VZoomOutButton = nullptr;
  TSpeedButton* FitButton = nullptr;
  TPopupMenu* ColorPopup = nullptr;
  TPlaylistControlItem* ColorPopupItem = nullptr;
  TPaintBox32* PreviewPaintBox = nullptr;
  TWinControl* Owner;

  int Hs() const { return static_cast<int>(HScrollBar->GetPosition()); }
  int Vs() const { return static_cast<int>(VScrollbar->GetPosition()); }
  void RepaintPreview();

 private:
  friend class TPlaylistControlItem;
  Owned<TBitmap32> PositionBarBitmap;
  TColor32 FBackgroundGradientColor, FBackgroundSolidColor, FRulerBackgroundColor, FRulerBorderColor;
  int FRulerHeight = 16;
  TColor32 FPositionBarColor = 0xFF000000;
  int FPositionBarThickness = 1;
  int FTrackHeight = 48;
  int FTrackMargin = 2;
  int FTrackseparatorThickness = 1;
  TColor32 FTrackSeparatorColor;
  TFont FItemFont;
  TColor32 FItemTextColor;
  int FItemButtonWidth = 20, FItemButtonHeight = 20, FItemButtonMargin = 2, FItemButtonPadding = 2;
  uint8_t FItemDragAlpha = 127;
  float FZoom = 1.0f;
  int32_t FPosition = 0;
  TWinControl* FPreviewPaintBoxParent = nullptr;
  TColor32 FPreviewInvisibleMaskColor;
  bool PreviewPaintBoxDrag = false;
  bool PositionBarDrag = false;
  std::array<TBitmap32, 8> ItemGradients;
  TBitmap32 ItemDisabledGradient;
  TPlaylistControlItem* DraggedItem = nullptr;
  TPlaylistControlItem* MouseDownItem = nullptr;
  int32_t DraggedItemOffset = 0;
  std::vector<TPlaylistControlItem*> FItems;
  int FLastRange = -1;
  bool FDestroying = false;

  void BuildGradients();
  void UpdateHorizontalRange();
  void UpdateVerticalRange();
  void ScrollAtEdges(int x);
  void PaintBackground(TBitmap32& buffer);
  void PaintPositionBar(TBitmap32& buffer);
  void PaintPreview();
  void ImageMouseDown(TMouseButton button, int x, int y, TCustomLayer* layer);
  void ImageMouseMove(int x, int y);
  void ImageMouseUp(int x, int y);
  void PreviewScroll(int x);
  void ItemGone(TPlaylistControlItem* aItem);
};

// Item colours by colour index: top and bottom of the body, and frame.
struct TPlaylistItemColors {
  TColor32 Top, Bottom, Frame;
};
extern const std::array<TPlaylistItemColors, 8> PlaylistItemColors;
