/*
 * Keeps the down state of grouped speed buttons and turns a bitmap button's kind into its
 * properties. A click goes through UserClick, which settles the down state before DoClick, while
 * code and a linked action reach that state through SetDown. A group has no object of its own:
 * ForGroup looks its members up among the parent's controls each time.
 */
#include "Vcl/Buttons.h"

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::ForGroup(const std::function<void(TSpeedButton&)>& visit) const {
  TWinControl* parent = GetParent();
  if (!parent || p_groupIndex == 0) return;
  for (int i = 0; i < parent->GetControlCount(); ++i)
    if (auto* other = dynamic_cast<TSpeedButton*>(parent->GetControl(i));
        other && other != this && other->p_groupIndex == p_groupIndex)
      visit(*other);
}

void TSpeedButton::SetGroupIndex(int index) {
  p_groupIndex = index;
  if (index == 0) p_down = false;
}

void TSpeedButton::SetDown(bool down) {
  // Group 0 forces false, so a checked action linked to such a button leaves it up.
  if (p_groupIndex == 0) down = false;
  if (down == p_down) return;
  p_down = down;
  if (down) ForGroup([](TSpeedButton& other) { other.p_down = false; });
}

void TSpeedButton::SetAllowAllUp(bool value) {
  p_allowAllUp = value;
  ForGroup([&](TSpeedButton& other) { other.p_allowAllUp = value; });
}

void TSpeedButton::UserClick() {
  if (p_groupIndex != 0) {
    // Without AllowAllUp, clicking the button that is already down leaves it down, yet DoClick
    // still runs.
    if (!p_down)
      SetDown(true);
    else if (p_allowAllUp)
      SetDown(false);
  }
  DoClick();
}

void TSpeedButton::ApplyAction(const TAction& action) {
  TGraphicControl::ApplyAction(action);
  SetDown(action.GetChecked());
  SetImageIndex(action.GetImageIndex());
}

// ---------------------------------------------------------------- TBitBtn

void TBitBtn::SetKind(TBitBtnKind kind) {
  struct TKindInfo {
    TModalResult result;
    const char* caption;
  };
  // Indexed by TBitBtnKind, so the rows must keep the enum's order: bkOK is 1 and takes {mrOk,
  // "OK"}.
  static const TKindInfo kKinds[] = {{mrNone, ""},        {mrOk, "OK"},      {mrCancel, "Cancel"}, {mrNone, "&Help"},
                                     {mrYes, "&Yes"},     {mrNo, "&No"},     {mrClose, "&Close"},  {mrAbort, "Abort"},
                                     {mrRetry, "&Retry"}, {mrIgnore, "&Ignore"}, {mrAll, "&All"}};
  p_kind = kind;
  if (kind == bkCustom) return;
  const TKindInfo& info = kKinds[kind];
  SetModalResult(info.result);
  SetDefault(kind == bkOK || kind == bkYes);
  SetCancel(kind == bkCancel || kind == bkNo);
  if (GetCaption().empty()) SetCaption(info.caption);
}
