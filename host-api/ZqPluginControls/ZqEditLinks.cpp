/*
 * Makes the controls that open over a cell for editing and turns what the user leaves in them back
 * into text. Each CreateEditor fills its control from the cell's text and keeps the starting value
 * in the link; EditedText later compares the control with that value, so it needs CreateEditor to
 * have run first. The picture list builds on the plain list's editor and adds only measuring and
 * drawing.
 */
#include "ZqPluginControls/ZqEditLinks.h"

#include <cctype>

#include "ZqPluginControls/ZqEditLinkEditors.h"

namespace {

// A drop-down list picks the first item that begins with a typed letter;
// a combo box that takes free text adds the letter to its text.
class TComboLinkEditor : public TZqLinkEditor<TComboBox> {
 public:
  using TZqLinkEditor<TComboBox>::TZqLinkEditor;

 protected:
  void KeyPress(char& key) override {
    // Asked before the base class sees the key, because a change of text also calls TakeFirstKey,
    // through TextChanged.
    bool first = Link()->TakeFirstKey();
    // Passes over TZqLinkEditor's KeyPress, which would take the first key itself and empty the
    // text.
    TComboBox::KeyPress(key);
    if (static_cast<unsigned char>(key) < ' ') return;
    if (!IsListStyle()) {
      // With "abc" in the cell, a first key x gives "x", and y after it gives "xy".
      SetText((first ? std::string() : GetText()) + key);
      DoChange();
      return;
    }
    for (int i = 0; i < GetItems().GetCount(); ++i) {
      const std::string& item = GetItems()[i];
      if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) ==
                               std::tolower(static_cast<unsigned char>(key))) {
        if (i != GetItemIndex()) {
          SetItemIndex(i);
          DoChange();
        }
        return;
      }
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- TComboEditLink

TComboEditLink::TComboEditLink() = default;

TComboBox* TComboEditLink::GetComboBox() const { return static_cast<TComboBox*>(GetEditor()); }

Owned<TWinControl> TComboEditLink::CreateEditor(const std::string& text) {
  Owned<TComboLinkEditor> combo = Create<TComboLinkEditor>(this);
  combo->SetStyle(p_style);
  combo->SetDropDownCount(p_dropDownCount);
  combo->GetItems().Assign(p_items);
  // A preset index outside the list falls back to the text: with three items, 3 is looked up by
  // text and 2 is taken as it is.
  int index = p_initialIndex >= 0 && p_initialIndex < p_items.GetCount() ? p_initialIndex : p_items.IndexOf(text);
  combo->SetItemIndex(index);
  if (index < 0 && !combo->IsListStyle()) combo->SetText(text);
  p_original = text;
  // The starting point for list styles, so a preset item left alone counts as unchanged even where
  // its text differs from the cell's.
  p_lastIndex = index;
  return combo;
}

int TComboEditLink::GetItemIndex() const {
  TComboBox* combo = GetComboBox();
  return combo ? combo->GetItemIndex() : -1;
}

TObject* TComboEditLink::GetSelectedObject() const {
  int index = GetItemIndex();
  return index >= 0 ? GetComboBox()->GetItems().GetObject(index) : nullptr;
}

std::string TComboEditLink::EditedText(bool& changed, bool& accept) {
  accept = true;
  TComboBox* combo = GetComboBox();
  int index = combo->GetItemIndex();
  std::string text = index >= 0 ? combo->GetItems()[index] : (combo->IsListStyle() ? "" : combo->GetText());
  changed = combo->IsListStyle() ? index != p_lastIndex : text != p_original;
  return text;
}

// ---------------------------------------------------------------- TZqGraphicComboEditLink

TZqGraphicComboEditLink::TZqGraphicComboEditLink(std::shared_ptr<IComboCustomDraw> customDraw)
    : p_customDraw(std::move(customDraw)) {
  SetStyle(csOwnerDrawFixed);
}

Owned<TWinControl> TZqGraphicComboEditLink::CreateEditor(const std::string& text) {
  Owned<TWinControl> editor = TComboEditLink::CreateEditor(text);
  auto* combo = static_cast<TComboBox*>(editor.get());
  int height = p_itemHeight;
  // Fixed items are measured once, as the list is made.
  if (p_customDraw && combo->GetItems().GetCount() > 0) p_customDraw->ComboMeasureItem(this, combo, 0, height);
  combo->SetItemHeight(height);
  // The handler keeps bare pointers to the link and the combo, so the link must still exist
  // whenever the combo is painted.
  combo->OnDrawItem = [this, combo](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
    if (p_customDraw) p_customDraw->ComboDrawItem(this, combo, index, rect, state);
  };
  return editor;
}

// ---------------------------------------------------------------- TZqRealEditLink

TZqRealEditLink::TZqRealEditLink(int decimals, double minValue, double maxValue, bool enforceRange,
                                 double increment, const std::string& suffix) {
  p_format.Decimals = decimals;
  p_format.MinValue = minValue;
  p_format.MaxValue = maxValue;
  p_format.EnforceRange = enforceRange;
  p_format.Increment = increment;
  p_format.Suffix = suffix;
}

TZqFloatSpinEdit* TZqRealEditLink::GetSpinEdit() const { return static_cast<TZqFloatSpinEdit*>(GetEditor()); }

Owned<TWinControl> TZqRealEditLink::CreateEditor(const std::string& text) {
  double start = 0;
  if (!p_format.Parse(text, start)) start = 0;
  Owned<TZqLinkEditor<TZqFloatSpinEdit>> edit = Create<TZqLinkEditor<TZqFloatSpinEdit>>(this);
  edit->SetNumberFormat(p_format);
  edit->SetValue(start);
  // Read back from the control instead of copied from start, so whatever the control does to a
  // number on setting it is not taken for the user's change.
  p_original = edit->GetValue();
  return edit;
}

std::string TZqRealEditLink::EditedText(bool& changed, bool& accept) {
  accept = true;
  double value = GetSpinEdit()->GetValue();
  changed = value != p_original;
  return p_format.FormatNumber(value);
}
