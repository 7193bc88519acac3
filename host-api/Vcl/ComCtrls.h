// Page controls with tab sheets, track bars, tool bars, status bars and
// up-down buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vcl/Controls.h"

class TPageControl;
class TImageList;
class TPopupMenu;

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

// One page of a page control. Only the active page is visible.
class ZQ_API TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* GetPageControl() const { return p_pageControl; }
  // Makes it the last page of that control (and a child of it).
  void SetPageControl(TPageControl* pageControl);
  // Setting a page control as parent does the same.
  void SetParent(TWinControl* parent) override;
  // Its place among the pages, or -1.
  int GetPageIndex() const;
  void SetPageIndex(int index);
  // A page whose tab is hidden cannot be chosen by the user.
  bool GetTabVisible() const { return p_tabVisible; }
  void SetTabVisible(bool value) { p_tabVisible = value; }
  int GetImageIndex() const { return p_imageIndex; }
  void SetImageIndex(int index) { p_imageIndex = index; }

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 private:
  friend class TPageControl;
  TPageControl* p_pageControl = nullptr;
  bool p_tabVisible = true;
  int p_imageIndex = -1;
};

class ZQ_API TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int GetPageCount() const { return static_cast<int>(p_pages.size()); }
  TTabSheet* GetPage(int index) const;
  // No page is active until one is chosen. Setting raises no events.
  TTabSheet* GetActivePage() const { return p_activePage; }
  void SetActivePage(TTabSheet* page);
  int GetActivePageIndex() const;
  // -1 or an index out of range leaves no page active.
  void SetActivePageIndex(int index);
  // The page that follows (or precedes) `from` among those with a visible
  // tab, wrapping round; nullptr when there is none.
  TTabSheet* FindNextPage(TTabSheet* from, bool forward) const;
  // Height of the tab row above the pages.
  int GetTabHeight() const { return p_tabHeight; }
  void SetTabHeight(int height);
  int GetTabWidth() const { return p_tabWidth; }
  void SetTabWidth(int width) { p_tabWidth = width; }
  bool GetMultiLine() const { return p_multiLine; }
  void SetMultiLine(bool value) { p_multiLine = value; }
  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images);

  // The user clicks the tab of page `index` (or of that page): OnChanging
  // may refuse, then the page becomes active and OnChange follows. Nothing
  // happens when it already is active. A hidden tab cannot be clicked.
  void SwitchPage(int index);
  void SwitchPage(TTabSheet* page);

  TTabChangingEvent OnChanging;

 protected:
  // The pages fill the control below the tab row.
  TRect GetChildArea() const override;
  void SizeChanged(int oldWidth, int oldHeight) override;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> p_pages;
  TTabSheet* p_activePage = nullptr;
  int p_tabHeight = 21;
  int p_tabWidth = 0;
  bool p_multiLine = false;
  TImageList* p_images = nullptr;

  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void PlacePage(TTabSheet* page) const;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TPositionToolTip { ptNone, ptTop, ptLeft, ptBottom, ptRight };

class ZQ_API TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* owner);
  int GetMin() const { return p_min; }
  int GetMax() const { return p_max; }
  // The position is kept within the range (OnChange when that moves it).
  void SetMin(int min);
  void SetMax(int max);
  void SetRange(int min, int max);
  int GetPosition() const { return p_position; }
  // Raises OnChange when it changes.
  void SetPosition(int position);
  int GetFrequency() const { return p_frequency; }
  void SetFrequency(int frequency) { p_frequency = frequency; }
  int GetPageSize() const { return p_pageSize; }
  void SetPageSize(int size) { p_pageSize = size; }
  int GetLineSize() const { return p_lineSize; }
  void SetLineSize(int size) { p_lineSize = size; }
  int GetSelStart() const { return p_selStart; }
  void SetSelStart(int value) { p_selStart = value; }
  int GetSelEnd() const { return p_selEnd; }
  void SetSelEnd(int value) { p_selEnd = value; }
  bool GetShowSelRange() const { return p_showSelRange; }
  void SetShowSelRange(bool value) { p_showSelRange = value; }
  TTrackBarOrientation GetOrientation() const { return p_orientation; }
  void SetOrientation(TTrackBarOrientation o) { p_orientation = o; }
  TTickMark GetTickMarks() const { return p_tickMarks; }
  void SetTickMarks(TTickMark marks) { p_tickMarks = marks; }
  TTickStyle GetTickStyle() const { return p_tickStyle; }
  void SetTickStyle(TTickStyle style) { p_tickStyle = style; }
  TPositionToolTip GetPositionToolTip() const { return p_positionToolTip; }
  void SetPositionToolTip(TPositionToolTip tip) { p_positionToolTip = tip; }

  // The user drags the thumb to `position` (held within the range).
  void SetPositionAsUser(int position);

 private:
  int p_min = 0, p_max = 10, p_position = 0;
  int p_frequency = 1, p_pageSize = 2, p_lineSize = 1;
  int p_selStart = 0, p_selEnd = 0;
  bool p_showSelRange = true;
  TTrackBarOrientation p_orientation = trHorizontal;
  TTickMark p_tickMarks = tmBottomRight;
  TTickStyle p_tickStyle = tsAuto;
  TPositionToolTip p_positionToolTip = ptNone;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// Lays its buttons out from the left, in their order, ButtonHeight high.
class ZQ_API TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* owner);
  int GetButtonWidth() const { return p_buttonWidth; }
  void SetButtonWidth(int width);
  int GetButtonHeight() const { return p_buttonHeight; }
  void SetButtonHeight(int height);
  bool GetShowCaptions() const { return p_showCaptions; }
  void SetShowCaptions(bool value) { p_showCaptions = value; }
  bool GetFlat() const { return p_flat; }
  void SetFlat(bool value) { p_flat = value; }
  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images);
  int GetButtonCount() const;
  class TToolButton* GetButton(int index) const;
  // Places the buttons again.
  void ArrangeButtons();

 protected:
  void ControlsChanged() override { ArrangeButtons(); }

 private:
  int p_buttonWidth = 23;
  int p_buttonHeight = 22;
  bool p_showCaptions = false;
  bool p_flat = true;
  TImageList* p_images = nullptr;
};

class ZQ_API TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* owner);
  TToolButtonStyle GetStyle() const { return p_style; }
  void SetStyle(TToolButtonStyle style);
  // A check button stays down after a click; grouped check buttons next to
  // each other let only one be down.
  bool GetDown() const { return p_down; }
  void SetDown(bool down);
  bool GetGrouped() const { return p_grouped; }
  void SetGrouped(bool value) { p_grouped = value; }
  bool GetAllowAllUp() const { return p_allowAllUp; }
  void SetAllowAllUp(bool value) { p_allowAllUp = value; }
  int GetImageIndex() const { return p_imageIndex; }
  void SetImageIndex(int index) { p_imageIndex = index; }
  TPopupMenu* GetDropdownMenu() const { return p_dropdownMenu; }
  void SetDropdownMenu(TPopupMenu* menu);

  void SetVisible(bool visible) override;

 protected:
  void UserClick() override;
  void ApplyAction(const TAction& action) override;

 private:
  TToolButtonStyle p_style = tbsButton;
  bool p_down = false;
  bool p_grouped = false;
  bool p_allowAllUp = false;
  int p_imageIndex = -1;
  TPopupMenu* p_dropdownMenu = nullptr;

  std::vector<TToolButton*> Group() const;
};

struct ZQ_API TStatusPanel {
  std::string Text;
  int Width = 50;
};

class ZQ_API TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* owner);
  int GetPanelCount() const { return static_cast<int>(p_panels.size()); }
  TStatusPanel& GetPanel(int index);
  TStatusPanel& AddPanel();
  void ClearPanels() { p_panels.clear(); }
  bool GetSimplePanel() const { return p_simplePanel; }
  void SetSimplePanel(bool value) { p_simplePanel = value; }
  const std::string& GetSimpleText() const { return p_simpleText; }
  void SetSimpleText(const std::string& text) { p_simpleText = text; }

 private:
  std::vector<TStatusPanel> p_panels;
  bool p_simplePanel = false;
  std::string p_simpleText;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;

// Up and down arrows stepping a position; with Min above Max the up arrow
// lowers it. An associated control shows the position as its text.
class ZQ_API TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* owner);
  int GetMin() const { return p_min; }
  void SetMin(int min);
  int GetMax() const { return p_max; }
  void SetMax(int max);
  int GetPosition() const { return p_position; }
  // No events; held within the range.
  void SetPosition(int position);
  int GetIncrement() const { return p_increment; }
  void SetIncrement(int increment) { p_increment = increment; }
  bool GetWrap() const { return p_wrap; }
  void SetWrap(bool value) { p_wrap = value; }
  TWinControl* GetAssociate() const { return p_associate; }
  void SetAssociate(TWinControl* control);

  // The user clicks the up (btNext) or down (btPrev) arrow: OnChanging may
  // refuse, then the position moves and OnArrowClick follows.
  void ClickArrow(TUDBtnType button);

  TTabChangingEvent OnChanging;
  TUDClickEvent OnArrowClick;

 private:
  int p_min = 0, p_max = 100, p_position = 0, p_increment = 1;
  bool p_wrap = false;
  TWinControl* p_associate = nullptr;

  int Clamp(int position) const;
  void ShowInAssociate();
};

// A read-only list view in report mode: columns with captions and widths,
// rows with a caption, sub-item texts and an attached object, one selected
// row. Rows lie RowHeight high under a header HeaderHeight high.
struct ZQ_API TListColumn {
  std::string Caption;
  int Width = 50;
};

struct ZQ_API TListItem {
  std::string Caption;
  std::vector<std::string> SubItems;
  // The image of the list's SmallImages drawn in a sub-item's cell in place
  // of its text; -1 or none listed draws the text.
  std::vector<int> SubItemImages;
  void* Data = nullptr;
};

class ZQ_API TListView : public TWinControl {
 public:
  explicit TListView(TComponent* owner) : TWinControl(owner) {}

  static constexpr int HeaderHeight = 20;
  static constexpr int RowHeight = 17;

  std::vector<TListColumn>& Columns() { return p_columns; }
  const std::vector<TListColumn>& Columns() const { return p_columns; }
  int GetItemCount() const { return static_cast<int>(p_items.size()); }
  TListItem& GetItem(int index) { return p_items.at(static_cast<size_t>(index)); }
  TListItem& AddItem() { return p_items.emplace_back(); }
  // Drops every row and the selection (OnSelectItem when one was selected).
  void Clear() {
    p_items.clear();
    SetItemIndex(-1);
  }
  void BeginUpdate() { ++p_updates; }
  void EndUpdate() {
    if (p_updates > 0) --p_updates;
  }
  bool IsUpdating() const { return p_updates > 0; }

  bool GetRowSelect() const { return p_rowSelect; }
  void SetRowSelect(bool value) { p_rowSelect = value; }
  bool GetHideSelection() const { return p_hideSelection; }
  void SetHideSelection(bool value) { p_hideSelection = value; }
  bool GetReadOnly() const { return true; }
  TImageList* GetSmallImages() const { return p_smallImages; }
  void SetSmallImages(TImageList* images) { p_smallImages = images; }

  // -1 for none; a change raises OnSelectItem.
  int GetItemIndex() const { return p_selected; }
  void SetItemIndex(int index) {
    if (index < -1 || index >= GetItemCount()) index = -1;
    if (index == p_selected) return;
    p_selected = index;
    if (OnSelectItem) OnSelectItem(this);
  }
  TListItem* GetSelected() { return p_selected >= 0 ? &GetItem(p_selected) : nullptr; }

  // The cell's rectangle in client coordinates.
  TRect GetCellRect(int aIndex, int aColumn) const {
    int left = 0;
    for (int c = 0; c < aColumn && c < static_cast<int>(p_columns.size()); ++c)
      left += p_columns[static_cast<size_t>(c)].Width;
    const int width = aColumn < static_cast<int>(p_columns.size()) ? p_columns[static_cast<size_t>(aColumn)].Width : 0;
    const int top = HeaderHeight + aIndex * RowHeight;
    return TRect{left, top, left + width, top + RowHeight};
  }
  // The row under the point; -1 for none.
  int GetItemAt(int x, int y) const {
    if (x < 0 || y < HeaderHeight) return -1;
    const int row = (y - HeaderHeight) / RowHeight;
    return row < GetItemCount() ? row : -1;
  }

  TNotifyEvent OnSelectItem;

 private:
  std::vector<TListColumn> p_columns;
  std::vector<TListItem> p_items;
  int p_selected = -1;
  int p_updates = 0;
  bool p_rowSelect = false;
  bool p_hideSelection = true;
  TImageList* p_smallImages = nullptr;
};
