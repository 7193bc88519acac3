// Menus: items with sub-items, main menus and popup menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/Classes.h"
#include "Vcl/ShortCuts.h"
#include "Vcl/VclTypes.h"

class TMenu;
class TImageList;
class TBitmap;

class ZQ_API TMenuItem : public TComponent, public TActionClient {
 public:
  explicit TMenuItem(TComponent* owner);
  // Frees the sub-items that no Owned pointer holds and lets go of the others.
  ~TMenuItem() override;

  // "-" makes a separator line.
  const std::string& GetCaption() const { return p_caption; }
  void SetCaption(const std::string& caption) { p_caption = caption; }
  bool IsLine() const { return p_caption == "-"; }
  // A checked radio item clears the other radio items of its group among
  // its siblings.
  bool GetChecked() const { return p_checked; }
  void SetChecked(bool checked);
  bool GetEnabled() const { return p_enabled; }
  void SetEnabled(bool enabled) { p_enabled = enabled; }
  bool GetVisible() const { return p_visible; }
  void SetVisible(bool visible) { p_visible = visible; }
  bool GetDefault() const { return p_default; }
  void SetDefault(bool value) { p_default = value; }
  bool GetRadioItem() const { return p_radioItem; }
  void SetRadioItem(bool value) { p_radioItem = value; }
  int GetGroupIndex() const { return p_groupIndex; }
  void SetGroupIndex(int index) { p_groupIndex = index; }
  // A click toggles Checked first.
  bool GetAutoCheck() const { return p_autoCheck; }
  void SetAutoCheck(bool value) { p_autoCheck = value; }
  TShortCut GetShortCut() const { return p_shortCut; }
  void SetShortCut(TShortCut shortCut) { p_shortCut = shortCut; }
  int GetImageIndex() const { return p_imageIndex; }
  void SetImageIndex(int index) { p_imageIndex = index; }
  const std::string& GetHint() const { return p_hint; }
  void SetHint(const std::string& hint) { p_hint = hint; }
  int GetHelpContext() const { return p_helpContext; }
  void SetHelpContext(int context) { p_helpContext = context; }

  // Sub-items.
  int GetCount() const { return static_cast<int>(p_items.size()); }
  TMenuItem* GetItem(int index) const;
  TMenuItem* GetParent() const { return p_parent; }
  // The menu the item is in (through its parents); nullptr when none.
  TMenu* GetMenu() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out without freeing it (as Remove).
  void Delete(int index);
  void Remove(TMenuItem* item);
  // Frees every sub-item that no Owned pointer holds.
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  int GetMenuIndex() const { return p_parent ? p_parent->IndexOf(this) : -1; }
  void SetMenuIndex(int index);
  // The sub-item with that caption, '&' and case aside; nullptr when none.
  TMenuItem* Find(const std::string& caption) const;
  // This item or one below it with that shortcut; nullptr when none.
  TMenuItem* FindShortCut(TShortCut shortCut);

  // A user's click: raises EControlUnavailable on a separator or on an
  // item that is (or whose parent item is) hidden or disabled.
  void Click();
  bool CanUserReach(std::string* why = nullptr) const;

  TNotifyEvent OnClick;
  // Owner drawing in a menu that asks for it: the item's size, and its
  // picture drawn into `canvas` within `rect`.
  std::function<void(TObject* sender, TBitmap& canvas, int& width, int& height)> OnMeasureItem;
  std::function<void(TObject* sender, TBitmap& canvas, const TRect& rect, bool selected)> OnDrawItem;

 protected:
  // OnClick, or the linked action when OnClick is not set.
  virtual void DoClick();
  void ApplyAction(const TAction& action) override;
  void ListChildren(std::vector<TComponent*>& out) const override;

 private:
  friend class TMenu;
  std::string p_caption;
  std::string p_hint;
  bool p_checked = false;
  bool p_enabled = true;
  bool p_visible = true;
  bool p_default = false;
  bool p_radioItem = false;
  bool p_autoCheck = false;
  int p_groupIndex = 0;
  int p_imageIndex = -1;
  int p_helpContext = 0;
  TShortCut p_shortCut = 0;
  TMenuItem* p_parent = nullptr;
  TMenu* p_menu = nullptr;  // set on the root item only
  std::vector<TMenuItem*> p_items;
};

class ZQ_API TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;
  // The root item; its sub-items are the menu's items.
  TMenuItem* GetItems() const { return p_items.get(); }
  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images);
  // An item anywhere in the menu with that shortcut.
  TMenuItem* FindShortCut(TShortCut shortCut) const { return p_items->FindShortCut(shortCut); }

 protected:
  void ListChildren(std::vector<TComponent*>& out) const override;

 private:
  Owned<TMenuItem> p_items;
  TImageList* p_images = nullptr;
};

class ZQ_API TMainMenu : public TMenu {
 public:
  using TMenu::TMenu;
};

class ZQ_API TPopupMenu : public TMenu {
 public:
  using TMenu::TMenu;
  // Opens the menu at a screen point: OnPopup runs (items set their state
  // there); the user then clicks one of its items, or none. Nothing blocks.
  void Popup(int x, int y);
  TPoint GetPopupPoint() const { return p_popupPoint; }
  // How many times it was opened.
  int GetPopupCount() const { return p_popupCount; }
  // The control whose context menu it was opened as, if the opener says.
  TComponent* GetPopupComponent() const { return p_popupComponent; }
  void SetPopupComponent(TComponent* component);
  bool GetAutoPopup() const { return p_autoPopup; }
  void SetAutoPopup(bool value) { p_autoPopup = value; }
  // Whether the items draw themselves (OnMeasureItem, OnDrawItem).
  bool GetOwnerDraw() const { return p_ownerDraw; }
  void SetOwnerDraw(bool value) { p_ownerDraw = value; }

  TNotifyEvent OnPopup;

 private:
  TPoint p_popupPoint;
  int p_popupCount = 0;
  TComponent* p_popupComponent = nullptr;
  bool p_autoPopup = true;
  bool p_ownerDraw = false;
};
