// Painting the items of combo boxes and list boxes. These members of the
// widget layer's list controls live here, beside the canvas they draw on,
// which sits above that layer.
#include <functional>

#include "Vcl/StdCtrls.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

struct TItemRun {
  TWinControl& control;
  const TStrings& items;
  int first, last;  // the items shown, last excluded
  int itemHeight;
  bool ownerDrawn;
  const TDrawItemEvent& onDraw;
  std::function<bool(int)> selected;
  int focused;
};

// Each item one height below the other; what an owner-drawn control's
// handler does not draw is drawn as the control draws text items.
void PaintItems(TZqCanvas& canvas, const TItemRun& run) {
  for (int index = run.first; index < run.last; ++index) {
    const int top = (index - run.first) * run.itemHeight;
    const TRect rect{0, top, run.control.GetWidth(), top + run.itemHeight};
    TOwnerDrawState state;
    if (run.selected(index)) state.Include(odSelected);
    if (index == run.focused && run.control.Focused()) state.Include(odFocused);
    if (!run.control.GetEnabled()) state.Include(odDisabled);
    canvas.GetBrush().Color = state.Contains(odSelected) ? clHighlight : run.control.GetColor();
    canvas.GetBrush().Style = bsSolid;
    canvas.GetFont().Color = state.Contains(odDisabled)   ? clGrayText
                             : state.Contains(odSelected) ? clHighlightText
                                                          : clWindowText;
    if (run.ownerDrawn && run.onDraw) {
      run.onDraw(&run.control, index, rect, state);
    } else {
      canvas.FillRect(rect);
      canvas.TextRect(rect, rect.Left + 2, rect.Top, run.items[index]);
    }
  }
}

}  // namespace

void TComboBox::PaintTo(TZqCanvas& canvas) {
  p_canvas = &canvas;
  TZqScopeExit done([this] { p_canvas = nullptr; });
  const bool ownerDrawn = p_style == csOwnerDrawFixed || p_style == csOwnerDrawVariable;
  const int shown = std::min(p_items.GetCount(), std::max(p_dropDownCount, 1));
  PaintItems(canvas, {*this, p_items, 0, shown, p_itemHeight, ownerDrawn, OnDrawItem,
                      [this](int index) { return index == p_itemIndex; }, p_itemIndex});
}

void TListBox::PaintTo(TZqCanvas& canvas) {
  p_canvas = &canvas;
  TZqScopeExit done([this] { p_canvas = nullptr; });
  const bool ownerDrawn = p_style == lbOwnerDrawFixed || p_style == lbOwnerDrawVariable || p_style == lbVirtualOwnerDraw;
  const int height = std::max(p_itemHeight, 1);
  const int shown = (GetHeight() + height - 1) / height;
  const int first = std::min(p_topIndex, p_items.GetCount());
  PaintItems(canvas, {*this, p_items, first, std::min(p_items.GetCount(), first + shown), p_itemHeight, ownerDrawn,
                      OnDrawItem, [this](int index) { return GetSelected(index); }, p_itemIndex});
}
