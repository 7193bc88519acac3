// The host's cell editors for its tree and grid views: a plain text edit,
// a drop-down list, a list of pictures the plug-in draws and a number field.
#pragma once

#include <memory>
#include <string>

#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"

// A plain text edit over the cell; its text, when changed, goes to the
// tree's OnNewText as typed.
class ZQ_API TEditEditLink : public TStringEditLink {};

// A drop-down list over the cell: the items (with their objects) are the
// link's own copy. The item whose text is the cell's is picked at first
// (none when no item has it). The picked item's text goes to OnNewText
// when another one was picked ("" for none); the owner may read which item
// it was (GetItemIndex, GetSelectedObject) while it handles the text. With
// the style csDropDown the user may also type a text of his own.
class ZQ_API TComboEditLink : public TZqCustomEditLink {
 public:
  TComboEditLink();
  TStrings& GetPickList() { return p_items; }
  const TStrings& GetPickList() const { return p_items; }
  TComboBoxStyle GetStyle() const { return p_style; }
  void SetStyle(TComboBoxStyle style) { p_style = style; }
  int GetDropDownCount() const { return p_dropDownCount; }
  void SetDropDownCount(int count) { p_dropDownCount = count; }
  // Opens the list as the editing begins.
  bool GetDroppedDown() const { return p_droppedDown; }
  void SetDroppedDown(bool value) { p_droppedDown = value; }
  // The item picked first instead of the one matching the cell's text;
  // -1 leaves it to the text.
  void SetInitialItemIndex(int index) { p_initialIndex = index; }

  // The item picked now (or at the end of the editing); -1 for none.
  int GetItemIndex() const;
  TObject* GetSelectedObject() const;
  TComboBox* GetComboBox() const;

 protected:
  Owned<TWinControl> CreateEditor(const std::string& text) override;
  std::string EditedText(bool& changed, bool& accept) override;

 private:
  TStringList p_items;
  TComboBoxStyle p_style = csDropDownList;
  int p_dropDownCount = 8;
  bool p_droppedDown = false;
  int p_initialIndex = -1;
  int p_lastIndex = -1;
  std::string p_original;
};

// The plug-in's painter of a picture list's items. Windows make one and
// share it (reference-counted) with every picture list they open.
struct ZQ_API IComboCustomDraw {
  virtual ~IComboCustomDraw() = default;
  // Draws item `index` of the link's combo box into `rect` on the combo's
  // canvas (aCombo->GetCanvas()).
  virtual void ComboDrawItem(TComboEditLink* aLink, TComboBox* aCombo, int aIndex, const TRect& aRect,
                             TOwnerDrawState aState) = 0;
  // May change the height of the items, which starts as the link's.
  virtual void ComboMeasureItem(TComboEditLink* aLink, TComboBox* aCombo, int aIndex, int& aHeight) = 0;
};

// A drop-down list of owner-drawn items of one height (ItemHeight, or what
// the painter measures), each drawn by the painter; otherwise as
// TComboEditLink.
class ZQ_API TZqGraphicComboEditLink : public TComboEditLink {
 public:
  explicit TZqGraphicComboEditLink(std::shared_ptr<IComboCustomDraw> customDraw);
  IComboCustomDraw* GetCustomDraw() const { return p_customDraw.get(); }
  int GetItemHeight() const { return p_itemHeight; }
  void SetItemHeight(int height) { p_itemHeight = height; }

 protected:
  Owned<TWinControl> CreateEditor(const std::string& text) override;

 private:
  std::shared_ptr<IComboCustomDraw> p_customDraw;
  int p_itemHeight = 16;
};

// A number field over the cell, with decimals, limits, an enforced range,
// a step and a unit text. It starts with the number in the cell's text
// (the unit text behind it skipped; 0 when there is none) and takes typing
// as the float spin edit does: with the range enforced a number outside it
// becomes the nearest limit, and a text that is no number keeps the last
// valid value. A changed value goes to OnNewText as the number with
// Decimals decimals and without the unit text ("12.500").
class ZQ_API TZqRealEditLink : public TZqCustomEditLink {
 public:
  TZqRealEditLink() = default;
  TZqRealEditLink(int decimals, double minValue, double maxValue, bool enforceRange, double increment,
                  const std::string& suffix = "");

  TZqNumberFormat& GetNumberFormat() { return p_format; }
  int GetDecimals() const { return p_format.Decimals; }
  void SetDecimals(int decimals) { p_format.Decimals = decimals; }
  double GetMinValue() const { return p_format.MinValue; }
  void SetMinValue(double value) { p_format.MinValue = value; }
  double GetMaxValue() const { return p_format.MaxValue; }
  void SetMaxValue(double value) { p_format.MaxValue = value; }
  bool GetEnforceRange() const { return p_format.EnforceRange; }
  void SetEnforceRange(bool value) { p_format.EnforceRange = value; }
  double GetIncrement() const { return p_format.Increment; }
  void SetIncrement(double value) { p_format.Increment = value; }
  const std::string& GetSuffix() const { return p_format.Suffix; }
  void SetSuffix(const std::string& suffix) { p_format.Suffix = suffix; }

  TZqFloatSpinEdit* GetSpinEdit() const;

 protected:
  Owned<TWinControl> CreateEditor(const std::string& text) override;
  std::string EditedText(bool& changed, bool& accept) override;

 private:
  TZqNumberFormat p_format;
  double p_original = 0;
};
