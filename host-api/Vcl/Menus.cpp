/*
 * Builds menus as trees of items under a root that each TMenu owns, and runs a user's click on
 * them. An item's parent pointer and its entry in the parent's list belong together: Insert sets
 * both, while Remove and Clear undo both. Items are reached by index, caption or shortcut; Click
 * then checks that a user could get at the item before it runs the handler or the linked action.
 */
#include "Vcl/Menus.h"

#include <algorithm>

#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "Vcl/VclText.h"

namespace {

// Drops the '&' that marks a hotkey and turns "&&" into one '&': "&Save && Exit" gives "Save &
// Exit".
std::string StripHotkey(const std::string& caption) {
  std::string s;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') s += caption[++i];
      continue;
    }
    s += caption[i];
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  Clear();
  const std::vector<TMenuItem*> items = p_items;
  for (TMenuItem* item : items) item->p_parent = nullptr;
  p_items.clear();
  // Leaves the parent's list while this item still exists, so the parent keeps no dangling
  // pointer.
  if (p_parent) p_parent->Remove(this);
}

TMenuItem* TMenuItem::GetItem(int index) const {
  if (index < 0 || index >= GetCount())
    throw EComponentError("Menu index out of range (" + std::to_string(index) + ")");
  return p_items[static_cast<size_t>(index)];
}

TMenu* TMenuItem::GetMenu() const {
  const TMenuItem* root = this;
  while (root->p_parent) root = root->p_parent;
  // Only the root carries the menu pointer, so the result is null for a tree that no menu owns.
  return root->p_menu;
}

void TMenuItem::Add(TMenuItem* item) { Insert(GetCount(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  ZQ_ASSERT(item != nullptr);
  if (item->p_parent) throw EComponentError("Menu inserted twice (" + item->Describe() + ")");
  // Walks up from this item to the root. A cycle would make GetMenu and the other walks through
  // parents run for ever.
  for (const TMenuItem* p = this; p; p = p->p_parent)
    if (p == item) throw EComponentError("A menu item cannot hold itself");
  if (index < 0 || index > GetCount())
    throw EComponentError("Menu index out of range (" + std::to_string(index) + ")");
  // All checks come before this point, so a refused insert changes neither item. An index equal to
  // the count appends.
  p_items.insert(p_items.begin() + index, item);
  item->p_parent = this;
}

void TMenuItem::Delete(int index) { Remove(GetItem(index)); }

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(p_items.begin(), p_items.end(), item);
  if (it == p_items.end()) throw EComponentError("Menu item not found (" + item->Describe() + ")");
  p_items.erase(it);
  item->p_parent = nullptr;
}

// Works from the back until the list is empty. Freeing an item shortens the list through its
// destructor, which calls Remove on this parent; without that the loop would not end. An item held
// elsewhere is only detached, and its holder keeps it.
void TMenuItem::Clear() {
  while (!p_items.empty()) {
    TMenuItem* item = p_items.back();
    if (item->IsHeldExternally()) {
      p_items.pop_back();
      item->p_parent = nullptr;
    } else {
      TObjectFree{}(item);  // takes itself off the list
    }
  }
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(p_items.begin(), p_items.end(), item);
  return it == p_items.end() ? -1 : static_cast<int>(it - p_items.begin());
}

void TMenuItem::SetMenuIndex(int index) {
  if (!p_parent) return;
  TMenuItem* parent = p_parent;
  // Remove clears p_parent, hence the local copy. The index counts among the remaining siblings:
  // moving A to 2 in A, B, C leaves B, C and then gives B, C, A.
  parent->Remove(this);
  parent->Insert(std::clamp(index, 0, parent->GetCount()), this);
}

// Looks at direct sub-items only and returns the first match.
TMenuItem* TMenuItem::Find(const std::string& caption) const {
  std::string wanted = StripHotkey(caption);
  for (TMenuItem* item : p_items)
    if (VclText::SameText(StripHotkey(item->p_caption), wanted)) return item;
  return nullptr;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
  // 0 stands for no shortcut; without this test a search for it would match the first item that
  // has none.
  if (shortCut == 0) return nullptr;
  if (p_shortCut == shortCut) return this;
  // Depth first, in menu order. Hidden and disabled items are found too; Click is what refuses
  // them.
  for (TMenuItem* item : p_items)
    if (TMenuItem* found = item->FindShortCut(shortCut)) return found;
  return nullptr;
}

void TMenuItem::ListChildren(std::vector<TComponent*>& out) const {
  out.insert(out.end(), p_items.begin(), p_items.end());
}

void TMenuItem::SetChecked(bool checked) {
  if (checked == p_checked) return;
  p_checked = checked;
  // Siblings are cleared through the field itself. Unchecking an item touches no sibling, so a
  // group may end up with nothing checked.
  if (checked && p_radioItem && p_parent)
    for (TMenuItem* sibling : p_parent->p_items)
      if (sibling != this && sibling->p_radioItem && sibling->p_groupIndex == p_groupIndex)
        sibling->p_checked = false;
}

// Stops at the first obstacle and, when `why` is given, puts the reason there. Each level from
// this item upwards must be visible and enabled; the root is left out because it has no parent.
bool TMenuItem::CanUserReach(std::string* why) const {
  auto say = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (IsLine()) return say("it is a separator");
  for (const TMenuItem* item = this; item && item->p_parent; item = item->p_parent) {
    std::string whose = item == this ? "it" : "its parent item " + item->Describe();
    if (!item->p_visible) return say(whose + " is hidden");
    if (!item->p_enabled) return say(whose + " is disabled");
  }
  TCustomForm* modal = Screen->GetModalForm();
  TMenu* menu = GetMenu();
  auto* form = menu ? dynamic_cast<TCustomForm*>(menu->GetOwner()) : nullptr;
  // A modal dialog blocks the menus owned by other forms. A menu whose owner is not a form, or an
  // item in no menu, is not held back by it.
  if (modal && form && form != modal) return say("the modal dialog " + modal->Describe() + " is open");
  return true;
}

void TMenuItem::Click() {
  std::string why;
  if (!CanUserReach(&why)) throw EControlUnavailable("Cannot click " + Describe() + " \"" + p_caption + "\": " + why);
  // Toggled before the handler runs, so OnClick already sees the new state.
  if (p_autoCheck) SetChecked(!p_checked);
  DoClick();
  // The handler may have set the result of a modal form, or opened or closed one, so the current
  // modal form is asked for only now.
  if (TCustomForm* modal = Screen->GetModalForm()) modal->CheckModalResult();
}

void TMenuItem::DoClick() {
  if (OnClick) {
    OnClick(this);
  } else if (TAction* action = GetAction()) {
    action->ExecuteFrom(this);
  }
}

void TMenuItem::ApplyAction(const TAction& action) {
  p_caption = action.GetCaption();
  p_enabled = action.GetEnabled();
  p_visible = action.GetVisible();
  p_hint = action.GetHint();
  p_shortCut = action.GetShortCut();
  p_imageIndex = action.GetImageIndex();
  p_helpContext = action.GetHelpContext();
  // Goes through SetChecked, unlike the plain copies above, so that a radio item checked by its
  // action clears its group.
  SetChecked(action.GetChecked());
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner), p_items(Create<TMenuItem>(nullptr)) {
  // Lets GetMenu find this menu from any item below the root.
  p_items->p_menu = this;
}

TMenu::~TMenu() = default;

void TMenu::SetImages(TImageList* images) { SetReference(p_images, images); }

void TMenu::ListChildren(std::vector<TComponent*>& out) const {
  // Lists the root's sub-items in place of the root, which stays an internal detail.
  out.insert(out.end(), p_items->p_items.begin(), p_items->p_items.end());
}

// ---------------------------------------------------------------- TPopupMenu

void TPopupMenu::Popup(int x, int y) {
  // Point and count are set before the event, so an OnPopup handler can already read them.
  p_popupPoint = {x, y};
  ++p_popupCount;
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::SetPopupComponent(TComponent* component) { SetReference(p_popupComponent, component); }
