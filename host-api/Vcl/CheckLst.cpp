/*
 * Keeps two vectors beside the list's items, box states and enabled flags, which share the items'
 * indexes. ItemsChanged passes each list change on to both, and the accessors and CheckItem rely
 * on that match when they subscript them.
 */
#include "Vcl/CheckLst.h"

void TCheckListBox::ItemsChanged(TListChange change, int index) {
  TListBox::ItemsChanged(change, index);
  FollowListChange(p_states, change, index, p_items.GetCount(), cbUnchecked);
  FollowListChange(p_itemEnabled, change, index, p_items.GetCount(), true);
}

TCheckBoxState TCheckListBox::GetState(int index) const {
  CheckItemIndex(index);
  return p_states[static_cast<size_t>(index)];
}

void TCheckListBox::SetState(int index, TCheckBoxState state) {
  CheckItemIndex(index);
  p_states[static_cast<size_t>(index)] = state;
}

bool TCheckListBox::GetItemEnabled(int index) const {
  CheckItemIndex(index);
  return p_itemEnabled[static_cast<size_t>(index)];
}

void TCheckListBox::SetItemEnabled(int index, bool enabled) {
  CheckItemIndex(index);
  p_itemEnabled[static_cast<size_t>(index)] = enabled;
}

void TCheckListBox::CheckItem(int index, bool checked) {
  CheckUserCanReach(checked ? "check an item of" : "uncheck an item of");
  CheckItemIndex(index);
  if (!p_itemEnabled[static_cast<size_t>(index)])
    throw EControlUnavailable("Cannot change item " + std::to_string(index) + " of " + Describe() +
                              ": the item is disabled");
  // Focus moves only once the checks above have passed, so a disabled item raises without taking
  // it.
  if (CanFocus()) SetFocus();
  // A box already in the wanted state raises no OnClickCheck, but AfterUserAction still runs.
  if (GetChecked(index) != checked) {
    SetChecked(index, checked);
    if (OnClickCheck) OnClickCheck(this);
  }
  AfterUserAction();
}
