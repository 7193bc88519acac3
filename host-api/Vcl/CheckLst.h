// A list box whose items carry a check box each.
#pragma once

#include <vector>

#include "Vcl/StdCtrls.h"

class ZQ_API TCheckListBox : public TListBox {
 public:
  explicit TCheckListBox(TComponent* owner) : TListBox(owner) {}

  // No events from code.
  bool GetChecked(int index) const { return GetState(index) == cbChecked; }
  void SetChecked(int index, bool checked) { SetState(index, checked ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState(int index) const;
  void SetState(int index, TCheckBoxState state);
  bool GetItemEnabled(int index) const;
  void SetItemEnabled(int index, bool enabled);
  bool GetAllowGrayed() const { return p_allowGrayed; }
  void SetAllowGrayed(bool value) { p_allowGrayed = value; }

  // The user ticks or clears the item's box: OnClickCheck when it changes.
  void CheckItem(int index, bool checked);

  TNotifyEvent OnClickCheck;

 protected:
  void ItemsChanged(TListChange change, int index) override;

 private:
  std::vector<TCheckBoxState> p_states;
  std::vector<bool> p_itemEnabled;
  bool p_allowGrayed = false;
};
