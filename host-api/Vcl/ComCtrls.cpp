/*
 * Carries out the behaviour of page controls and their sheets, track bars, tool bars and their
 * buttons, status bars and up-down arrows. A sheet and its page control point at each other, and
 * p_pages and p_pageControl change together in InsertPage and RemovePage. Plain setters skip the
 * reach check, whereas SwitchPage, SetPositionAsUser and ClickArrow stand for the user: they call
 * CheckUserCanReach first and AfterUserAction last. Tool buttons make their bar lay itself out
 * again when their style or visibility changes.
 */
#include "Vcl/ComCtrls.h"

#include <algorithm>

#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"

// ---------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { SetVisibleQuietly(false); }

TTabSheet::~TTabSheet() {
  if (p_pageControl) p_pageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == p_pageControl) return;
  if (p_pageControl) p_pageControl->RemovePage(this);
  if (pageControl) pageControl->InsertPage(this);
}

// A page control as parent makes the sheet a page, not merely a child. For another parent, null
// included, the sheet first leaves its page control.
void TTabSheet::SetParent(TWinControl* parent) {
  if (auto* pageControl = dynamic_cast<TPageControl*>(parent)) {
    SetPageControl(pageControl);
    return;
  }
  if (p_pageControl) p_pageControl->RemovePage(this);
  TWinControl::SetParent(parent);
}

int TTabSheet::GetPageIndex() const {
  if (!p_pageControl) return -1;
  auto& pages = p_pageControl->p_pages;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// The index is clamped to the size before the sheet is taken out. With three pages, 5 becomes 2;
// after the erase two pages are left, so inserting at 2 puts the sheet last. The active page stays
// the same.
void TTabSheet::SetPageIndex(int index) {
  if (!p_pageControl) return;
  auto& pages = p_pageControl->p_pages;
  index = std::clamp(index, 0, static_cast<int>(pages.size()) - 1);
  pages.erase(std::find(pages.begin(), pages.end(), this));
  pages.insert(pages.begin() + index, this);
}

// ---------------------------------------------------------------- TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // The pages go with the child controls; they must not call back here.
  for (TTabSheet* page : p_pages) page->p_pageControl = nullptr;
  p_pages.clear();
  p_activePage = nullptr;
}

TTabSheet* TPageControl::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_pages[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
  p_pages.push_back(page);
  page->p_pageControl = this;
  // The base SetParent is named outright. The sheet's own SetParent would come back to
  // SetPageControl, which returns at once because p_pageControl is already set, and the sheet
  // would get no parent.
  page->TWinControl::SetParent(this);
  page->SetVisibleQuietly(false);
  PlacePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(p_pages.begin(), p_pages.end(), page);
  if (it == p_pages.end()) return;
  // The successor is looked up while the page is still in the list, since FindNextPage counts from
  // its position.
  TTabSheet* next = page == p_activePage ? FindNextPage(page, true) : p_activePage;
  // Cleared first so that SetActivePage below does not hide the leaving page or raise its OnHide.
  if (page == p_activePage) p_activePage = nullptr;
  p_pages.erase(it);
  page->p_pageControl = nullptr;
  page->TWinControl::SetParent(nullptr);
  if (next != p_activePage) SetActivePage(next);
}

TRect TPageControl::GetChildArea() const {
  // A client area lower than the tab row gives an empty area, not one of negative height: with 15
  // pixels and tabs 21 high, top is 15 and the height 0.
  int top = std::min(p_tabHeight, GetClientHeight());
  return Bounds(0, top, GetClientWidth(), GetClientHeight() - top);
}

void TPageControl::PlacePage(TTabSheet* page) const {
  TRect area = GetChildArea();
  PlaceChild(page, area.Left, area.Top, area.Width(), area.Height());
}

void TPageControl::SizeChanged(int oldWidth, int oldHeight) {
  TWinControl::SizeChanged(oldWidth, oldHeight);
  for (TTabSheet* page : p_pages) PlacePage(page);
}

void TPageControl::SetTabHeight(int height) {
  p_tabHeight = std::max(height, 0);
  for (TTabSheet* page : p_pages) PlacePage(page);
}

void TPageControl::SetImages(TImageList* images) { SetReference(p_images, images); }

// Raises OnHide of the old page and OnShow of the new one; OnChanging and OnChange belong to
// SwitchPage. Null leaves no page active. p_activePage changes first, so the handlers already see
// the new page.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page == p_activePage) return;
  if (page && page->p_pageControl != this)
    throw EInvalidOperation(page->Describe() + " is no page of " + Describe());
  TTabSheet* old = p_activePage;
  p_activePage = page;
  if (old) {
    old->SetVisible(false);
    if (old->OnHide) old->OnHide(old);
  }
  if (page) {
    PlacePage(page);
    page->SetVisible(true);
    if (page->OnShow) page->OnShow(page);
  }
}

int TPageControl::GetActivePageIndex() const { return p_activePage ? p_activePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < GetPageCount() ? p_pages[static_cast<size_t>(index)] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* from, bool forward) const {
  int count = GetPageCount();
  if (count == 0) return nullptr;
  auto it = std::find(p_pages.begin(), p_pages.end(), from);
  // For a page not in the list, the first step lands on page 0 going forward and on the last page
  // going back.
  int start = it == p_pages.end() ? (forward ? count - 1 : 0) : static_cast<int>(it - p_pages.begin());
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count. With three
    // pages, one step back from page 0 gives -1, then 2.
    int i = ((start + (forward ? step : -step)) % count + count) % count;
    TTabSheet* page = p_pages[static_cast<size_t>(i)];
    if (page != from && page->p_tabVisible) return page;
  }
  return nullptr;
}

void TPageControl::SwitchPage(int index) {
  CheckUserCanReach("switch pages of");
  if (index < 0 || index >= GetPageCount())
    throw EControlUnavailable("Cannot switch " + Describe() + " to page " + std::to_string(index) + ": it has " +
                              std::to_string(GetPageCount()) + " pages");
  SwitchPage(p_pages[static_cast<size_t>(index)]);
}

void TPageControl::SwitchPage(TTabSheet* page) {
  CheckUserCanReach("switch pages of");
  if (!page || page->p_pageControl != this)
    throw EControlUnavailable("Cannot switch " + Describe() + " to " + (page ? page->Describe() : std::string("no page")) +
                              ": it is no page of it");
  if (!page->p_tabVisible)
    throw EControlUnavailable("Cannot switch " + Describe() + " to " + page->Describe() + ": its tab is hidden");
  if (page != p_activePage) {
    bool allow = true;
    // A handler refuses by setting allow to false; the page then stays and OnChange is not raised,
    // though AfterUserAction still runs.
    if (OnChanging) OnChanging(this, allow);
    if (allow) {
      SetActivePage(page);
      DoChange();
    }
  }
  AfterUserAction();
}

// ---------------------------------------------------------------- TTrackBar

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 150, 45);
}

// A minimum above the maximum pulls the maximum along, and SetMax does the reverse. From 0 to 10,
// SetMin(20) gives the range 20 to 20 and moves the position to 20, raising OnChange.
void TTrackBar::SetMin(int min) { SetRange(min, std::max(min, p_max)); }
void TTrackBar::SetMax(int max) { SetRange(std::min(p_min, max), max); }

void TTrackBar::SetRange(int min, int max) {
  p_min = min;
  p_max = std::max(min, max);
  SetPosition(p_position);
}

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, p_min, p_max);
  if (position == p_position) return;
  p_position = position;
  DoChange();
}

void TTrackBar::SetPositionAsUser(int position) {
  CheckUserCanReach("move");
  if (CanFocus()) SetFocus();
  SetPosition(position);
  AfterUserAction();
}

// ---------------------------------------------------------------- TToolBar

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

void TToolBar::SetButtonWidth(int width) {
  p_buttonWidth = width;
  ArrangeButtons();
}

void TToolBar::SetButtonHeight(int height) {
  p_buttonHeight = height;
  ArrangeButtons();
}

void TToolBar::SetImages(TImageList* images) { SetReference(p_images, images); }

int TToolBar::GetButtonCount() const {
  int n = 0;
  for (int i = 0; i < GetControlCount(); ++i) n += dynamic_cast<TToolButton*>(GetControl(i)) != nullptr;
  return n;
}

TToolButton* TToolBar::GetButton(int index) const {
  int n = 0;
  for (int i = 0; i < GetControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(GetControl(i)); button && n++ == index) return button;
  throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
}

// Separators, dividers and controls of other kinds keep their own width, and hidden controls take
// no room. With a button 23 wide, a separator of 8 and another button, the left edges are 0, 23
// and 31.
void TToolBar::ArrangeButtons() {
  int x = 0;
  for (int i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    if (!c->GetVisible()) continue;
    auto* button = dynamic_cast<TToolButton*>(c);
    bool separator = button && (button->GetStyle() == tbsSeparator || button->GetStyle() == tbsDivider);
    int width = button && !separator ? p_buttonWidth : c->GetWidth();
    PlaceChild(c, x, 0, width, button ? p_buttonHeight : c->GetHeight());
    x += width;
  }
}

// ---------------------------------------------------------------- TToolButton

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

void TToolButton::SetStyle(TToolButtonStyle style) {
  if (style == p_style) return;
  p_style = style;
  if (style == tbsSeparator || style == tbsDivider) SetWidth(8);
  if (auto* bar = dynamic_cast<TToolBar*>(GetParent())) bar->ArrangeButtons();
}

void TToolButton::SetVisible(bool visible) {
  TGraphicControl::SetVisible(visible);
  if (auto* bar = dynamic_cast<TToolBar*>(GetParent())) bar->ArrangeButtons();
}

// Gathers the unbroken run of grouped check buttons, in child order, that holds this one. Any
// other control ends a run: with two such buttons, a separator and a third, the third's group is
// itself alone. Empty if this is no grouped check button.
std::vector<TToolButton*> TToolButton::Group() const {
  std::vector<TToolButton*> group;
  TWinControl* parent = GetParent();
  if (!parent || !p_grouped || p_style != tbsCheck) return group;
  std::vector<TToolButton*> run;
  bool found = false;
  for (int i = 0; i < parent->GetControlCount(); ++i) {
    auto* b = dynamic_cast<TToolButton*>(parent->GetControl(i));
    if (b && b->p_style == tbsCheck && b->p_grouped) {
      run.push_back(b);
      found |= b == this;
      continue;
    }
    if (found) break;
    run.clear();
  }
  return found ? run : group;
}

void TToolButton::SetDown(bool down) {
  if (down == p_down) return;
  p_down = down;
  if (down)
    for (TToolButton* other : Group())
      if (other != this) other->p_down = false;
}

void TToolButton::UserClick() {
  if (p_style == tbsSeparator || p_style == tbsDivider) return;
  if (p_style == tbsCheck) {
    // A grouped button that is down goes up only with p_allowAllUp set. The click follows in
    // either case, after the change, so its handler reads the new state.
    if (!p_grouped || !p_down)
      SetDown(!p_down);
    else if (p_allowAllUp)
      SetDown(false);
  }
  DoClick();
}

void TToolButton::ApplyAction(const TAction& action) {
  TGraphicControl::ApplyAction(action);
  if (p_style == tbsCheck) SetDown(action.GetChecked());
  SetImageIndex(action.GetImageIndex());
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu) { SetReference(p_dropdownMenu, menu); }

// ---------------------------------------------------------------- TStatusBar

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusPanel& TStatusBar::GetPanel(int index) {
  if (index < 0 || index >= GetPanelCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_panels[static_cast<size_t>(index)];
}

// The reference lasts until the next panel is added or the panels are cleared, as the vector may
// move its elements.
TStatusPanel& TStatusBar::AddPanel() { return p_panels.emplace_back(); }

// ---------------------------------------------------------------- TUpDown

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 17, 21); }

// std::clamp needs its bounds in order, and p_min may lie above p_max here.
int TUpDown::Clamp(int position) const {
  return std::clamp(position, std::min(p_min, p_max), std::max(p_min, p_max));
}

void TUpDown::SetMin(int min) {
  p_min = min;
  SetPosition(p_position);
}

void TUpDown::SetMax(int max) {
  p_max = max;
  SetPosition(p_position);
}

void TUpDown::SetPosition(int position) {
  p_position = Clamp(position);
  ShowInAssociate();
}

void TUpDown::SetAssociate(TWinControl* control) {
  SetReference(p_associate, control);
  ShowInAssociate();
}

void TUpDown::ShowInAssociate() {
  if (p_associate) p_associate->SetText(std::to_string(p_position));
}

void TUpDown::ClickArrow(TUDBtnType button) {
  CheckUserCanReach("click an arrow of");
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (allow) {
    int step = button == btNext ? p_increment : -p_increment;
    // With the range running downwards, say from 100 to 0, the up arrow takes 50 to 49.
    if (p_min > p_max) step = -step;
    int lo = std::min(p_min, p_max), hi = std::max(p_min, p_max);
    int next = p_position + step;
    // Wrapping goes to the opposite end and drops the excess: in 0 to 100 with increment 5, 98
    // becomes 103 and then 0. Without wrapping, SetPosition holds the value at the end, and
    // OnArrowClick is raised all the same.
    if (p_wrap && next > hi) next = lo;
    if (p_wrap && next < lo) next = hi;
    SetPosition(next);
    if (OnArrowClick) OnArrowClick(this, button);
  }
  AfterUserAction();
}
