// Labels, buttons, check boxes, radio buttons, group boxes, edits, memos,
// combo boxes and list boxes.
//
// As in Delphi, setting a check box's or radio button's Checked and an
// edit's Text from code raises OnClick / OnChange; setting a combo box's or
// list box's ItemIndex does not. The user actions (Click, Check,
// SetTextAsUser, SelectItem ...) raise what the user's action would.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Vcl/Controls.h"
#include "Vcl/Strings.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TZqCanvas;

// Owner-drawn items of combo boxes and list boxes: the handler draws item
// `index` into `rect` on the control's canvas (GetCanvas, there while the
// control paints).
enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, const TRect& rect, TOwnerDrawState state)>;

// The items of a list control, telling their control of every change.
class ZQ_API TControlStrings : public TStringList {
 public:
  std::function<void(TListChange change, int index)> OnListChanged;
  std::function<void()> OnContentChanged;

 protected:
  void ListChanged(TListChange change, int index) override;
  void AfterChange() override;
};

class ZQ_API TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner) : TGraphicControl(owner) {}
  TAlignment GetAlignment() const { return p_alignment; }
  void SetAlignment(TAlignment a) { p_alignment = a; }
  bool GetAutoSize() const { return p_autoSize; }
  void SetAutoSize(bool value) { p_autoSize = value; }
  bool GetWordWrap() const { return p_wordWrap; }
  void SetWordWrap(bool value) { p_wordWrap = value; }
  bool GetTransparent() const { return p_transparent; }
  void SetTransparent(bool value) { p_transparent = value; }
  // The control that the label's accelerator focuses.
  TWinControl* GetFocusControl() const { return p_focusControl; }
  void SetFocusControl(TWinControl* control);

 private:
  TAlignment p_alignment = taLeftJustify;
  bool p_autoSize = true;
  bool p_wordWrap = false;
  bool p_transparent = false;
  TWinControl* p_focusControl = nullptr;
};

// Buttons, check boxes and radio buttons: they take the focus when
// clicked, and an action's checked state reaches them without a click.
class ZQ_API TButtonControl : public TWinControl {
 public:
  TButtonControl(TComponent* owner, int width, int height);

 protected:
  virtual void SetCheckedState(bool) {}
  bool ClicksDisabled() const { return p_clicksDisabled; }
  void ApplyAction(const TAction& action) override;

 private:
  bool p_clicksDisabled = false;
};

class ZQ_API TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* owner);
  // A click sets the form's modal result to it first (a modal form then closes).
  TModalResult GetModalResult() const { return p_modalResult; }
  void SetModalResult(TModalResult result) { p_modalResult = result; }
  // Enter presses the default button, Esc the cancel button of the form.
  bool GetDefault() const { return p_default; }
  void SetDefault(bool value) { p_default = value; }
  bool GetCancel() const { return p_cancel; }
  void SetCancel(bool value) { p_cancel = value; }

 protected:
  void UserClick() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool WantsReturn() const override { return true; }

 private:
  TModalResult p_modalResult = mrNone;
  bool p_default = false;
  bool p_cancel = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class ZQ_API TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool GetChecked() const { return p_state == cbChecked; }
  // Raises OnClick when it changes.
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState() const { return p_state; }
  void SetState(TCheckBoxState state);
  bool GetAllowGrayed() const { return p_allowGrayed; }
  void SetAllowGrayed(bool value) { p_allowGrayed = value; }
  TAlignment GetAlignment() const { return p_alignment; }
  void SetAlignment(TAlignment a) { p_alignment = a; }

  // The user ticks or clears the box (nothing happens when it already is).
  void Check(bool checked);

 protected:
  void UserClick() override;
  void SetCheckedState(bool checked) override { SetChecked(checked); }

 private:
  TCheckBoxState p_state = cbUnchecked;
  bool p_allowGrayed = false;
  TAlignment p_alignment = taRightJustify;
};

class ZQ_API TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner);
  bool GetChecked() const { return p_checked; }
  // Checking clears the other radio buttons of the parent and raises OnClick.
  void SetChecked(bool checked);
  // The user picks this button; a user cannot clear one (Check(false) raises).
  void Check(bool checked = true);

 protected:
  void UserClick() override;
  void SetCheckedState(bool checked) override { SetChecked(checked); }

 private:
  bool p_checked = false;
};

class ZQ_API TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner) : TWinControl(owner) {}
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class ZQ_API TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);
  bool GetReadOnly() const { return p_readOnly; }
  void SetReadOnly(bool value) { p_readOnly = value; }
  // The most characters a user can type; 0 for no limit.
  int GetMaxLength() const { return p_maxLength; }
  void SetMaxLength(int length) { p_maxLength = length; }
  char GetPasswordChar() const { return p_passwordChar; }
  void SetPasswordChar(char c) { p_passwordChar = c; }
  const std::string& GetTextHint() const { return p_textHint; }
  void SetTextHint(const std::string& hint) { p_textHint = hint; }
  TAlignment GetAlignment() const { return p_alignment; }
  void SetAlignment(TAlignment a) { p_alignment = a; }

  // The user focuses the edit and replaces its text (held to MaxLength):
  // OnChange when it differs. Raises EControlUnavailable when read-only.
  void SetTextAsUser(const std::string& text);

 protected:
  void TextChanged() override { DoChange(); }
  // Typed characters are added at the end; Backspace removes the last one.
  void KeyPress(char& key) override;

 private:
  bool p_readOnly = false;
  int p_maxLength = 0;
  char p_passwordChar = '\0';
  std::string p_textHint;
  TAlignment p_alignment = taLeftJustify;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class ZQ_API TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* owner);
  // Every change of the lines raises OnChange (once per update).
  TStrings& GetLines() { return p_lines; }
  const TStrings& GetLines() const { return p_lines; }
  // The lines joined by CR LF, without a final line break.
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  bool GetReadOnly() const { return p_readOnly; }
  void SetReadOnly(bool value) { p_readOnly = value; }
  bool GetWordWrap() const { return p_wordWrap; }
  void SetWordWrap(bool value) { p_wordWrap = value; }
  TScrollStyle GetScrollBars() const { return p_scrollBars; }
  void SetScrollBars(TScrollStyle style) { p_scrollBars = style; }
  bool GetWantReturns() const { return p_wantReturns; }
  void SetWantReturns(bool value) { p_wantReturns = value; }
  int GetMaxLength() const { return p_maxLength; }
  void SetMaxLength(int length) { p_maxLength = length; }

  void SetTextAsUser(const std::string& text);

 protected:
  bool WantsReturn() const override { return p_wantReturns; }
  void KeyPress(char& key) override;

 private:
  TControlStrings p_lines;
  bool p_readOnly = false;
  bool p_wordWrap = true;
  bool p_wantReturns = true;
  int p_maxLength = 0;
  TScrollStyle p_scrollBars = ssNone;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class ZQ_API TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  TStrings& GetItems() { return p_items; }
  const TStrings& GetItems() const { return p_items; }
  int GetItemIndex() const { return p_itemIndex; }
  // No events; the text becomes the item's. Out of range clears it (-1).
  void SetItemIndex(int index);
  // A drop-down list's text is its selected item.
  std::string GetText() const override;
  // A drop-down list selects the item of that text (if any); other styles
  // take the text and select the item equal to it, or none. No events.
  void SetText(const std::string& text) override;
  TComboBoxStyle GetStyle() const { return p_style; }
  void SetStyle(TComboBoxStyle style) { p_style = style; }
  // A drop-down list or an owner-drawn one: the user picks, never types.
  bool IsListStyle() const { return p_style != csDropDown && p_style != csSimple; }
  bool GetSorted() const { return p_items.GetSorted(); }
  void SetSorted(bool value) { p_items.SetSorted(value); }
  int GetDropDownCount() const { return p_dropDownCount; }
  void SetDropDownCount(int count) { p_dropDownCount = count; }
  int GetMaxLength() const { return p_maxLength; }
  void SetMaxLength(int length) { p_maxLength = length; }

  // Owner-drawn styles are drop-down lists whose items OnDrawItem draws,
  // each ItemHeight pixels high.
  int GetItemHeight() const { return p_itemHeight; }
  void SetItemHeight(int height) { p_itemHeight = height; }
  // The canvas the items are painted on; nullptr but while painting.
  TZqCanvas* GetCanvas() const { return p_canvas; }
  // Paints the dropped-down list as the control would: every item it shows
  // (at most DropDownCount) one ItemHeight below the other from the
  // canvas's top, through OnDrawItem when owner-drawn and set, else as
  // text on the window colour (the selected item highlighted). Defined
  // beside the canvas, in ZqPluginControls.
  void PaintTo(TZqCanvas& canvas);

  // The list drops down: OnDropDown, where a list may be filled.
  void DropDown();
  bool GetDroppedDown() const { return p_droppedDown; }
  // The list closes: OnCloseUp.
  void CloseUp();
  // The user picks item `index` (or the one of that text) from the list,
  // which drops down first and closes after: OnDropDown, OnClick, then
  // OnSelect when set, else OnChange, then OnCloseUp.
  void SelectItem(int index);
  void SelectItem(const std::string& text);
  // The user types the text: OnChange. A drop-down list takes no typing
  // but picks the item of that text (raising when there is none).
  void SetTextAsUser(const std::string& text);

  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

 private:
  TControlStrings p_items;
  int p_itemIndex = -1;
  std::string p_text;
  TComboBoxStyle p_style = csDropDown;
  int p_dropDownCount = 8;
  int p_maxLength = 0;
  int p_itemHeight = 16;
  bool p_droppedDown = false;
  TZqCanvas* p_canvas = nullptr;

  void ItemsChanged(TListChange change, int index);
  void Pick(int index);
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

class ZQ_API TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  TStrings& GetItems() { return p_items; }
  const TStrings& GetItems() const { return p_items; }
  // The selected item; with multiple selection, the item with the caret.
  int GetItemIndex() const { return p_itemIndex; }
  // No events. Single selection selects it (-1 none); multiple selection
  // only moves the caret.
  void SetItemIndex(int index);
  bool GetMultiSelect() const { return p_multiSelect; }
  void SetMultiSelect(bool value);
  bool GetSelected(int index) const;
  void SetSelected(int index, bool selected);
  int GetSelCount() const;
  void ClearSelection();
  bool GetSorted() const { return p_items.GetSorted(); }
  void SetSorted(bool value) { p_items.SetSorted(value); }

  TListBoxStyle GetStyle() const { return p_style; }
  void SetStyle(TListBoxStyle style) { p_style = style; }
  int GetItemHeight() const { return p_itemHeight; }
  void SetItemHeight(int height) { p_itemHeight = height; }
  // The first item shown.
  int GetTopIndex() const { return p_topIndex; }
  void SetTopIndex(int index) { p_topIndex = std::max(0, index); }
  TZqCanvas* GetCanvas() const { return p_canvas; }
  // Paints the items the box shows, from TopIndex while they begin inside
  // its height, one ItemHeight below the other from the canvas's top; as
  // TComboBox::PaintTo draws them.
  void PaintTo(TZqCanvas& canvas);

  // The user clicks item `index` (the only one selected then): OnClick.
  void SelectItem(int index);
  // With multiple selection: the user Ctrl-clicks the item: OnClick.
  void ToggleItem(int index);

  TDrawItemEvent OnDrawItem;

 protected:
  TControlStrings p_items;
  void CheckItemIndex(int index) const;
  virtual void ItemsChanged(TListChange change, int index);

 private:
  int p_itemIndex = -1;
  bool p_multiSelect = false;
  std::vector<bool> p_selected;
  TListBoxStyle p_style = lbStandard;
  int p_itemHeight = 13;
  int p_topIndex = 0;
  TZqCanvas* p_canvas = nullptr;
};

// The selected index after a change of the items: it follows insertions
// and deletions before it and is lost with its own item.
ZQ_API int FollowItemIndex(int itemIndex, TListChange change, int index);

// Raises EControlUnavailable when a user cannot pick item `index` of `count`.
ZQ_API void CheckItemChoice(const TControl& control, int index, int count);

// Keeps a per-item value in step with a list's insertions and deletions.
template <class T>
void FollowListChange(std::vector<T>& values, TListChange change, int index, int count, T initial) {
  switch (change) {
    case lcAdded: values.insert(values.begin() + index, initial); break;
    case lcDeleted: values.erase(values.begin() + index); break;
    case lcCleared: values.clear(); break;
    case lcReordered: values.assign(static_cast<size_t>(count), initial); break;
    case lcChanged: break;
  }
}
