/*
 * Implements labels, buttons, edits and lists, with separate paths for changes made by code and by
 * a user. Plain setters change the state directly, while the methods that act for a user check
 * that the control can be reached, move the focus, make the change, raise events and finish with
 * AfterUserAction. Combo and list boxes listen to their item lists, so the selected index follows
 * items that are added, deleted or reordered. Text limits are counted in UTF-8 bytes.
 */
#include "Vcl/StdCtrls.h"

#include "Vcl/Forms.h"

namespace {

// Drops the last UTF-8 character.
void EraseLastChar(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    // Continuation bytes have the form 10xxxxxx, so removal stops after the first byte that is not
    // one. For 61 C3 A9, A9 and C3 go and 61 stays.
    if ((c & 0xC0) != 0x80) break;
  }
}

std::string Limited(const std::string& text, int maxLength) {
  // A limit of zero or less means no limit.
  if (maxLength <= 0 || static_cast<int>(text.size()) <= maxLength) return text;
  std::string s = text.substr(0, static_cast<size_t>(maxLength));
  // Never cut a UTF-8 character in two.
  size_t end = s.size();
  while (end > 0 && (static_cast<unsigned char>(s[end - 1]) & 0xC0) == 0x80) --end;
  // Here end - 1 is the lead byte of the last character, and the character is dropped if its bytes
  // are not all present. Cutting 61 C3 A9 to 2 leaves 61 C3: the lead C3 needs 2 bytes, only 1 is
  // there, so the result is 61.
  if (end > 0 && (static_cast<unsigned char>(s[end - 1]) & 0x80)) {
    unsigned char lead = static_cast<unsigned char>(s[end - 1]);
    size_t need = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (s.size() - (end - 1) < need) s.resize(end - 1);
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- TControlStrings

void TControlStrings::ListChanged(TListChange change, int index) {
  if (OnListChanged) OnListChanged(change, index);
}

void TControlStrings::AfterChange() {
  if (OnContentChanged) OnContentChanged();
}

// ---------------------------------------------------------------- TLabel

void TLabel::SetFocusControl(TWinControl* control) { SetReference(p_focusControl, control); }

// Keeps an index on the same item while the list changes around it. With item 3 selected, adding
// at 1 or 3 gives 4, adding at 4 keeps 3, deleting 1 gives 2, and deleting 3 gives -1. After a
// clear or reorder the old position says nothing, so the selection is lost unless the caller finds
// it again.
int FollowItemIndex(int itemIndex, TListChange change, int index) {
  switch (change) {
    case lcAdded: return itemIndex >= 0 && index <= itemIndex ? itemIndex + 1 : itemIndex;
    case lcDeleted: return index == itemIndex ? -1 : (index < itemIndex ? itemIndex - 1 : itemIndex);
    case lcCleared:
    case lcReordered: return -1;
    case lcChanged: return itemIndex;
  }
  return itemIndex;
}

void CheckItemChoice(const TControl& control, int index, int count) {
  // Reach is checked first, so an unreachable control is reported as such whatever the index.
  control.CheckUserCanReach("select an item of");
  if (index < 0 || index >= count)
    throw EControlUnavailable("Cannot select item " + std::to_string(index) + " of " + control.Describe() +
                              ": it has " + std::to_string(count) + " items");
}

// ---------------------------------------------------------------- TButtonControl

TButtonControl::TButtonControl(TComponent* owner, int width, int height) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, width, height);
}

void TButtonControl::ApplyAction(const TAction& action) {
  TWinControl::ApplyAction(action);
  // Check boxes and radio buttons skip DoClick while clicks are disabled, so taking over the state
  // of an action does not count as a click.
  p_clicksDisabled = true;
  SetCheckedState(action.GetChecked());
  p_clicksDisabled = false;
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner, 75, 25) {}

void TButton::UserClick() {
  // The form gets its result before the click event, so a handler can still replace it, for
  // instance with mrNone to keep the form open.
  if (p_modalResult != mrNone)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(p_modalResult);
  DoClick();
}

void TButton::KeyDown(uint16_t& key, TShiftState shift) {
  TButtonControl::KeyDown(key, shift);
  // Tested after the inherited handling, which receives the key by reference and may have changed
  // it.
  if (key == VK_RETURN || key == VK_SPACE) {
    key = 0;
    UserClick();
  }
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner, 97, 17) {}

void TCheckBox::SetState(TCheckBoxState state) {
  // Setting the state it already has raises no click.
  if (state == p_state) return;
  p_state = state;
  if (!ClicksDisabled()) DoClick();
}

void TCheckBox::UserClick() {
  switch (p_state) {
    case cbUnchecked: SetState(cbChecked); break;
    // Grayed is a stop on the way only when allowed: unchecked, checked, grayed, unchecked;
    // otherwise the click just toggles.
    case cbChecked: SetState(p_allowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCheckBox::Check(bool checked) {
  CheckUserCanReach(checked ? "check" : "uncheck");
  if (CanFocus()) SetFocus();
  // Sets the wanted state directly instead of stepping through the cycle as UserClick does.
  SetChecked(checked);
  AfterUserAction();
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner, 113, 17) {}

void TRadioButton::SetChecked(bool checked) {
  if (checked == p_checked) return;
  p_checked = checked;
  // Clearing ends here, without a click or a look at the siblings. That also ends the recursion
  // when the newly checked button clears the others below.
  if (!checked) return;
  if (TWinControl* parent = GetParent())
    for (int i = 0; i < parent->GetControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->GetControl(i)); other && other != this)
        other->SetChecked(false);
  // Comes after the siblings are cleared, so a click handler finds a single button checked among
  // those of the parent.
  if (!ClicksDisabled()) DoClick();
}

void TRadioButton::UserClick() { SetChecked(true); }

void TRadioButton::Check(bool checked) {
  if (!checked)
    throw EControlUnavailable("Cannot clear " + Describe() + ": a user clears a radio button by checking another");
  Click();
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
}

void TEdit::SetTextAsUser(const std::string& text) {
  CheckUserCanReach("type into");
  if (p_readOnly) throw EControlUnavailable("Cannot type into " + Describe() + ": it is read-only");
  if (!Focused()) SetFocus();
  // Text that is too long is cut at a character boundary, not refused.
  SetText(Limited(text, p_maxLength));
  AfterUserAction();
}

void TEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  // The inherited call may set the key to zero, which drops the keystroke.
  if (p_readOnly || key == '\0') return;
  std::string text = GetText();
  if (key == '\b') {
    EraseLastChar(text);
  } else if (static_cast<unsigned char>(key) >= ' ') {
    // Only typing is held back by a full edit; backspace took the branch above.
    if (p_maxLength > 0 && static_cast<int>(text.size()) >= p_maxLength) return;
    text += key;
  } else {
    return;
  }
  SetText(text);
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 185, 89);
  // Changes made directly to the lines thus reach DoChange as well as those made through the text.
  p_lines.OnContentChanged = [this] { DoChange(); };
}

std::string TMemo::GetText() const {
  std::string text;
  for (int i = 0; i < p_lines.GetCount(); ++i) {
    // Breaks go between lines only, so the lines "a" and "" give "a\r\n", while "a" alone gives
    // "a".
    if (i > 0) text += "\r\n";
    text += p_lines.Get(i);
  }
  return text;
}

void TMemo::SetText(const std::string& text) {
  // Text equal to the present one leaves the lines alone, so no change is reported.
  if (text == GetText()) return;
  p_lines.SetText(text);
}

void TMemo::SetTextAsUser(const std::string& text) {
  CheckUserCanReach("type into");
  if (p_readOnly) throw EControlUnavailable("Cannot type into " + Describe() + ": it is read-only");
  if (!Focused()) SetFocus();
  SetText(Limited(text, p_maxLength));
  AfterUserAction();
}

void TMemo::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (p_readOnly || key == '\0') return;
  std::string text = GetText();
  if (key == '\b')
    EraseLastChar(text);
  else if (key == '\r' && p_wantReturns)
    text += "\r\n";
  else if (static_cast<unsigned char>(key) >= ' ')
    text += key;
  else
    return;
  // Measured after the edit because Enter adds two bytes: with a limit of 5 and 4 bytes present it
  // would make 6, so the key is ignored.
  if (p_maxLength > 0 && static_cast<int>(text.size()) > p_maxLength) return;
  // A final empty line survives only as a line of its own.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    p_lines.Add("");
    return;
  }
  SetText(text);
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
  p_items.OnListChanged = [this](TListChange change, int index) { ItemsChanged(change, index); };
}

void TComboBox::ItemsChanged(TListChange change, int index) {
  if (change == lcCleared) p_text.clear();
  if (change == lcChanged && index == p_itemIndex) p_text = p_items.Get(index);
  // After a reorder the item is found again by its text: if "b" moves from 1 to 2, the index
  // becomes 2. With duplicates the index is whatever IndexOf finds for that text.
  p_itemIndex = change == lcReordered ? p_items.IndexOf(p_text) : FollowItemIndex(p_itemIndex, change, index);
}

void TComboBox::SetItemIndex(int index) {
  // An index out of range clears the selection and does not raise.
  if (index < 0 || index >= p_items.GetCount()) index = -1;
  p_itemIndex = index;
  // Without a selection an editable combo box keeps its text, since that may be typed text that is
  // not in the list.
  if (index >= 0) p_text = p_items.Get(index);
  else if (IsListStyle()) p_text.clear();
}

std::string TComboBox::GetText() const {
  if (IsListStyle()) return p_itemIndex >= 0 ? p_items.Get(p_itemIndex) : std::string();
  return p_text;
}

void TComboBox::SetText(const std::string& text) {
  int index = p_items.IndexOf(text);
  if (IsListStyle()) {
    // A list-style box can show only its items, so unknown text is ignored and the selection
    // stays.
    if (index >= 0) SetItemIndex(index);
    return;
  }
  p_text = text;
  // Becomes -1 when the text equals no item.
  p_itemIndex = index;
}

void TComboBox::DropDown() {
  // OnDropDown is raised once per opening, also if a handler calls this again.
  if (p_droppedDown) return;
  p_droppedDown = true;
  if (OnDropDown) OnDropDown(this);
}

void TComboBox::CloseUp() {
  if (!p_droppedDown) return;
  p_droppedDown = false;
  if (OnCloseUp) OnCloseUp(this);
}

void TComboBox::Pick(int index) {
  // The check on the next line raises for such an index, so the list is closed first and not left
  // dropped down.
  if (index < 0 || index >= p_items.GetCount()) CloseUp();
  CheckItemChoice(*this, index, p_items.GetCount());
  if (CanFocus()) SetFocus();
  // Selected before the events, so handlers read the new item. OnSelect, when assigned, takes the
  // place of DoChange.
  SetItemIndex(index);
  DoClick();
  if (OnSelect)
    OnSelect(this);
  else
    DoChange();
  CloseUp();
  AfterUserAction();
}

void TComboBox::SelectItem(int index) {
  // A list the user cannot reach does not drop down either.
  CheckUserCanReach("select an item of");
  DropDown();
  Pick(index);
}

void TComboBox::SelectItem(const std::string& text) {
  CheckUserCanReach("select an item of");
  // The list drops down first: its handler may fill it.
  DropDown();
  int index = p_items.IndexOf(text);
  if (index < 0) {
    // Closed before raising, for the same reason as in Pick.
    CloseUp();
    throw EControlUnavailable("Cannot select \"" + text + "\" in " + Describe() + ": no such item");
  }
  Pick(index);
}

void TComboBox::SetTextAsUser(const std::string& text) {
  // A list-style box has no text to type into, so the text must name an item.
  if (IsListStyle()) {
    SelectItem(text);
    return;
  }
  CheckUserCanReach("type into");
  if (CanFocus()) SetFocus();
  p_text = p_maxLength > 0 ? Limited(text, p_maxLength) : text;
  // The match uses the text after cutting: with a limit of 3, "Redwood" becomes "Red" and selects
  // an item "Red".
  p_itemIndex = p_items.IndexOf(p_text);
  DoChange();
  AfterUserAction();
}

// ---------------------------------------------------------------- TListBox

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
  p_items.OnListChanged = [this](TListChange change, int index) { ItemsChanged(change, index); };
}

void TListBox::ItemsChanged(TListChange change, int index) {
  // The flags must stay one per item, because the index checks elsewhere test the item count and
  // then index the flags.
  FollowListChange(p_selected, change, index, p_items.GetCount(), false);
  p_itemIndex = FollowItemIndex(p_itemIndex, change, index);
}

void TListBox::CheckItemIndex(int index) const {
  if (index < 0 || index >= p_items.GetCount())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= p_items.GetCount()) index = -1;
  p_itemIndex = index;
  // With multiple selection the index only marks the current item, and the selected flags are left
  // as they are.
  if (p_multiSelect) return;
  p_selected.assign(p_selected.size(), false);
  if (index >= 0) p_selected[static_cast<size_t>(index)] = true;
}

void TListBox::SetMultiSelect(bool value) {
  if (value == p_multiSelect) return;
  p_multiSelect = value;
  // Leaving multiple selection reduces it to the current item: with 0, 2 and 3 selected and index
  // 2, only 2 stays selected.
  if (!value) SetItemIndex(p_itemIndex);
}

bool TListBox::GetSelected(int index) const {
  CheckItemIndex(index);
  return p_selected[static_cast<size_t>(index)];
}

void TListBox::SetSelected(int index, bool selected) {
  CheckItemIndex(index);
  if (!p_multiSelect) {
    // Clearing an item that is not the current one changes nothing: with index 2, clearing 1 sets
    // 2 again, while clearing 2 sets -1.
    SetItemIndex(selected ? index : (p_itemIndex == index ? -1 : p_itemIndex));
    return;
  }
  p_selected[static_cast<size_t>(index)] = selected;
}

int TListBox::GetSelCount() const {
  int n = 0;
  for (bool s : p_selected) n += s;
  return n;
}

void TListBox::ClearSelection() {
  p_selected.assign(p_selected.size(), false);
  // With multiple selection the current index survives, although no item is selected.
  if (!p_multiSelect) p_itemIndex = -1;
}

void TListBox::SelectItem(int index) {
  CheckItemChoice(*this, index, p_items.GetCount());
  if (CanFocus()) SetFocus();
  // Even with multiple selection, a plain selection leaves just this item selected.
  p_selected.assign(p_selected.size(), false);
  p_selected[static_cast<size_t>(index)] = true;
  p_itemIndex = index;
  DoClick();
  AfterUserAction();
}

void TListBox::ToggleItem(int index) {
  // With single selection this is a plain selection, so a second call on the same item does not
  // clear it.
  if (!p_multiSelect) {
    SelectItem(index);
    return;
  }
  CheckUserCanReach("select an item of");
  CheckItemIndex(index);
  if (CanFocus()) SetFocus();
  p_selected[static_cast<size_t>(index)] = !p_selected[static_cast<size_t>(index)];
  // The item becomes the current one even when it was just switched off.
  p_itemIndex = index;
  DoClick();
  AfterUserAction();
}
