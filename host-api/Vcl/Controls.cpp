/*
 * Gives controls their shared behaviour: bounds and layout, visibility, focus, simulated user
 * input and painting. Each window control lists its children in p_controls, and SetParent keeps
 * that list and the child's p_parent in step. Setters that affect layout lead to the parent's
 * Realign, which places aligned children through SetBoundsFromParent so that they do not ask for
 * another layout. The focus is one pointer, p_focused, in the topmost window of a tree. Simulated
 * user actions check with CheckUserCanReach, run the handlers and finish with AfterUserAction,
 * which lets an open modal form look at its result.
 */
#include "Vcl/Controls.h"

#include <algorithm>

#include "ZqCore/ZqScopeExit.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/VclText.h"

TMouse* Mouse = new TMouse;  // lives as long as the process

std::string ModalResultText(TModalResult result) {
  static const char* const kNames[] = {"None",  "OK",      "Cancel",  "Abort",    "Retry",
                                       "Ignore", "Yes",    "No",      "Close",    "Help",
                                       "Try Again", "Continue", "All", "No to All", "Yes to All"};
  if (result >= 0 && result < static_cast<int>(std::size(kNames))) return kNames[result];
  return "result " + std::to_string(result);
}

namespace {

// The character a key gives, as the keyboard would type it.
char KeyChar(uint16_t key, TShiftState shift) {
  if (shift.Contains(ssAlt)) return '\0';
  if (key >= 'A' && key <= 'Z') {
    // Ctrl with a letter gives a control character counted from 1: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (shift.Contains(ssCtrl)) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(shift.Contains(ssShift) ? key : key - 'A' + 'a');
  }
  if (shift.Contains(ssCtrl)) return '\0';
  if (key >= '0' && key <= '9' && !shift.Contains(ssShift)) return static_cast<char>(key);
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return '\x1b';
    case VK_BACK: return '\b';
    default: return '\0';
  }
}

TShiftState WithButton(TShiftState shift, TMouseButton button) {
  return shift | TShiftState{button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle};
}

}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (p_parent) p_parent->RemoveChild(this);
  p_parent = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == p_parent) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  auto* self = dynamic_cast<TWinControl*>(this);
  // With a loop in the parent chain, the walks up p_parent, as in TopWindow, would never end.
  if (self && parent && self->ContainsControl(parent))
    throw EInvalidOperation("A control cannot have one of its children as its parent");
  if (p_parent) {
    if (self) {
      // The focus is cleared while p_parent still leads to the old topmost window. It goes without
      // an OnExit.
      TWinControl* top = self->TopWindow();
      TWinControl* focused = top->p_focused;
      if (focused && (focused == self || self->ContainsControl(focused))) top->p_focused = nullptr;
    }
    p_parent->RemoveChild(this);
  }
  p_parent = parent;
  if (p_parent) p_parent->AddChild(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  ApplyBounds(left, top, width, height, false);
}

void TControl::SetBoundsFromParent(int left, int top, int width, int height) {
  ApplyBounds(left, top, width, height, true);
}

void TControl::ApplyBounds(int left, int top, int width, int height, bool fromParent) {
  const TSizeConstraints& c = p_constraints;
  // The minimum is applied after the maximum and so wins: a maximum of 100 with a minimum of 120
  // gives 120. A maximum of 0 means none, and no size falls below 0.
  if (c.MaxWidth > 0) width = std::min(width, c.MaxWidth);
  if (c.MaxHeight > 0) height = std::min(height, c.MaxHeight);
  width = std::max({width, c.MinWidth, 0});
  height = std::max({height, c.MinHeight, 0});
  if (left == p_left && top == p_top && width == p_width && height == p_height) return;
  int oldWidth = p_width, oldHeight = p_height;
  p_left = left;
  p_top = top;
  p_width = width;
  p_height = height;
  if (width != oldWidth || height != oldHeight) {
    // Children are laid out before OnResize, so the handler finds them in their new places.
    SizeChanged(oldWidth, oldHeight);
    DoResize();
  }
  if (!fromParent) AskParentToRealign();
}

void TControl::AskParentToRealign() {
  // alNone and alCustom take no part in the layout. While the parent is aligning, a request from
  // inside that pass is dropped.
  if (p_parent && p_align != alNone && p_align != alCustom && !p_parent->p_aligning) p_parent->Realign();
}

void TControl::SizeChanged(int, int) {}

// Keeps the difference between outer and client width: a control 100 wide with a client width of
// 96, set to 200, becomes 204 wide.
void TControl::SetClientWidth(int width) { SetWidth(width + (p_width - GetClientWidth())); }
void TControl::SetClientHeight(int height) { SetHeight(height + (p_height - GetClientHeight())); }

TPoint TControl::ClientToScreen(TPoint p) const {
  for (const TControl* c = this; c; c = c->p_parent) {
    p.X += c->p_left;
    p.Y += c->p_top;
  }
  return p;
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint origin = ClientToScreen({0, 0});
  return {p.X - origin.X, p.Y - origin.Y};
}

void TControl::SetAlign(TAlign align) {
  if (align == p_align) return;
  TAlign old = p_align;
  p_align = align;
  // AskParentToRealign would do nothing once the alignment is alNone, yet the siblings must take
  // up the room given free.
  if (p_parent && !p_parent->p_aligning && (old != alNone || align != alNone)) p_parent->Realign();
}

void TControl::SetAlignWithMargins(bool value) {
  if (value == p_alignWithMargins) return;
  p_alignWithMargins = value;
  AskParentToRealign();
}

void TControl::SetMargins(const TMargins& margins) {
  if (margins == p_margins) return;
  p_margins = margins;
  if (p_alignWithMargins) AskParentToRealign();
}

void TControl::SetConstraints(const TSizeConstraints& constraints) {
  p_constraints = constraints;
  // Setting the present bounds again applies the new limits. Loosening them does not bring back an
  // earlier size.
  SetBounds(p_left, p_top, p_width, p_height);
}

void TControl::SetText(const std::string& text) {
  if (text == p_text) return;
  p_text = text;
  TextChanged();
}

void TControl::SetVisible(bool visible) {
  if (visible == p_visible) return;
  p_visible = visible;
  VisibleChanged();
  AskParentToRealign();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == p_enabled) return;
  p_enabled = enabled;
  EnabledChanged();
}

bool TControl::IsShowing() const {
  for (const TControl* c = this; c; c = c->p_parent)
    if (!c->p_visible) return false;
  return true;
}

bool TControl::IsEnabledInParents() const {
  for (const TControl* c = this; c; c = c->p_parent)
    if (!c->p_enabled) return false;
  return true;
}

void TControl::SetPopupMenu(TPopupMenu* menu) { SetReference(p_popupMenu, menu); }

// The front is the end of p_controls. The partition keeps the order of the others: bringing the
// first of 1, 2, 3 to the front gives 2, 3, 1. This order also settles ties among aligned
// children, hence the new layout.
void TControl::BringToFront() {
  if (!p_parent) return;
  auto& list = p_parent->p_controls;
  std::stable_partition(list.begin(), list.end(), [&](TControl* c) { return c != this; });
  AskParentToRealign();
}

void TControl::SendToBack() {
  if (!p_parent) return;
  auto& list = p_parent->p_controls;
  std::stable_partition(list.begin(), list.end(), [&](TControl* c) { return c == this; });
  AskParentToRealign();
}

void TControl::Invalidate() {
  ++p_invalidateCount;
  p_needsPaint = true;
}

void TControl::Update() {
  if (!p_needsPaint) return;
  // Cleared before Paint, so an Invalidate from inside Paint is kept for the next Update. Several
  // calls of Invalidate before one Update paint once.
  p_needsPaint = false;
  ++p_paintCount;
  Paint();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::ApplyAction(const TAction& action) {
  SetCaption(action.GetCaption());
  SetEnabled(action.GetEnabled());
  SetVisible(action.GetVisible());
  SetHint(action.GetHint());
  SetHelpContext(action.GetHelpContext());
}

void TControl::UserClick() { DoClick(); }

void TControl::DoClick() {
  if (OnClick) {
    // A copy: the handler may replace the control's handler while it runs.
    const TNotifyEvent handler = OnClick;
    handler(this);
  } else if (TAction* action = GetAction()) {
    action->ExecuteFrom(this);
  }
}

void TControl::DoDblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::DoChange() {
  if (OnChange) OnChange(this);
}
void TControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TControl::DoResize() {
  if (OnResize) OnResize(this);
}
// The key goes by reference: a handler sets it to 0 to swallow it, and PressKey then skips the
// steps that depend on it.
void TControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// ---- user actions

bool TControl::CanUserReach(std::string* why) const {
  auto say = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  // root ends as the topmost control, to be compared with the modal form below. The whole chain is
  // tested for visibility before any test for being enabled, so a disabled control in a hidden
  // parent is reported as having a hidden parent.
  const TControl* root = this;
  for (const TControl* c = this; c; c = c->p_parent) {
    root = c;
    if (c->p_visible) continue;
    if (c == this) return say(dynamic_cast<const TCustomForm*>(c) ? "it is not shown" : "it is hidden");
    if (dynamic_cast<const TCustomForm*>(c)) return say("its form " + c->Describe() + " is not shown");
    return say("its parent " + c->Describe() + " is hidden");
  }
  for (const TControl* c = this; c; c = c->p_parent) {
    if (c->p_enabled) continue;
    if (c == this) return say("it is disabled");
    return say("its parent " + c->Describe() + " is disabled");
  }
  if (TCustomForm* modal = Screen->GetModalForm(); modal && root != modal)
    return say("the modal dialog " + modal->Describe() + " is open");
  return true;
}

void TControl::CheckUserCanReach(const std::string& what) const {
  std::string why;
  if (!CanUserReach(&why)) throw EControlUnavailable("Cannot " + what + " " + Describe() + ": " + why);
}

// A handler may have set a modal result during the action, so simulated actions end by letting the
// modal form check it.
void TControl::AfterUserAction() {
  if (TCustomForm* modal = Screen->GetModalForm()) modal->CheckModalResult();
}

void TControl::Click() {
  CheckUserCanReach("click");
  auto* self = dynamic_cast<TWinControl*>(this);
  // Focus comes first, so the exit handler of the control left behind runs before the click.
  if (self && self->TakesFocusOnClick() && self->CanFocus()) self->SetFocus();
  UserClick();
  AfterUserAction();
}

void TControl::PressByKey() {
  CheckUserCanReach("press");
  UserClick();
  AfterUserAction();
}

void TControl::DoubleClick() {
  CheckUserCanReach("double-click");
  UserClick();
  DoDblClick();
  AfterUserAction();
}

void TControl::PressKey(uint16_t key, TShiftState shift, char ch) {
  CheckUserCanReach("press a key on");
  TCustomForm* form = GetParentForm(this);
  TControl* target = this;
  // Keys pressed on a form go to its focused control, or to the form itself when none has the
  // focus.
  if (form == this) {
    if (TWinControl* focused = form->FocusedControl()) target = focused;
  } else {
    auto* self = dynamic_cast<TWinControl*>(this);
    if (!self)
      throw EControlUnavailable("Cannot press a key on " + Describe() +
                                ": it never takes the keyboard focus");
    if (!self->Focused()) self->SetFocus();
  }
  TControl* preview = (form && form != target && form->GetKeyPreview()) ? form : nullptr;
  if (ch == '\0') ch = KeyChar(key, shift);
  // Handlers may set key to 0, but the release further down still starts from the key that was
  // pressed.
  const uint16_t pressed = key;
  // A shortcut that is handled uses up the press: no KeyDown or KeyPress follows, only KeyUp.
  if (!(form && form->HandleShortCut(ShortCut(key, shift), target))) {
    if (preview) preview->KeyDown(key, shift);
    if (key) target->KeyDown(key, shift);
    // Return reaches the default button only if the target does not want it for itself. When the
    // button takes it, clearing ch keeps KeyPress away. A handler that set key to 0 also keeps the
    // button from being pressed, though ch is then still typed.
    if (key == VK_RETURN && form && !target->WantsReturn() && form->PressDefaultButton()) ch = '\0';
    if (key == VK_ESCAPE && form && form->PressCancelButton()) ch = '\0';
    if (ch && preview) preview->KeyPress(ch);
    if (ch) target->KeyPress(ch);
  }
  uint16_t up = pressed;
  if (preview) preview->KeyUp(up, shift);
  if (up) target->KeyUp(up, shift);
  AfterUserAction();
}

void TControl::TypeText(const std::string& text) {
  for (const char c : text) {
    uint16_t key = 0;  // a character without a key of its own comes as the character alone
    TShiftState shift;
    // Both cases of a letter share the capital's code as their key: 'a' comes as key 'A' without
    // Shift, 'A' as the same key with Shift.
    if (c >= 'a' && c <= 'z') {
      key = static_cast<uint16_t>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      key = static_cast<uint16_t>(c);
      shift = {ssShift};
    } else if (c >= '0' && c <= '9') {
      key = static_cast<uint16_t>(c);
    } else if (c == ' ') {
      key = VK_SPACE;
    }
    // Each character is a full key press with its own checks, so a handler that hides or disables
    // the control midway makes the next one throw. On a form the target is looked up anew too, so
    // the text follows the focus.
    PressKey(key, shift, c);
  }
}

void TControl::PressMouse(TMouseButton button, int x, int y, TShiftState shift) {
  CheckUserCanReach("press the mouse on");
  auto* self = dynamic_cast<TWinControl*>(this);
  if (self && self->TakesFocusOnClick() && self->CanFocus()) self->SetFocus();
  MouseDown(button, WithButton(shift, button), x, y);
  AfterUserAction();
}

void TControl::MoveMouse(int x, int y, TShiftState shift) {
  CheckUserCanReach("move the mouse over");
  MouseMove(shift, x, y);
  AfterUserAction();
}

void TControl::ReleaseMouse(TMouseButton button, int x, int y, TShiftState shift) {
  CheckUserCanReach("release the mouse on");
  MouseUp(button, shift, x, y);
  AfterUserAction();
}

void TControl::ClickAt(int x, int y, TMouseButton button) {
  PressMouse(button, x, y);
  // Checked again because the mouse-down handler may have hidden or disabled the control, which
  // throws here. After the mouse-up the same case merely skips the click, and only the left button
  // clicks.
  CheckUserCanReach("click");
  MouseUp(button, {}, x, y);
  if (button == mbLeft && CanUserReach()) UserClick();
  AfterUserAction();
}

void TControl::Exit() {
  auto* self = dynamic_cast<TWinControl*>(this);
  if (!self)
    throw EControlUnavailable("Cannot leave " + Describe() + ": it never takes the keyboard focus");
  CheckUserCanReach("leave");
  // Taking the focus first gives the control something to leave, so that OnExit is raised. An
  // enter handler may pass the focus on, hence the second test.
  if (!self->Focused()) self->SetFocus();
  if (self->Focused()) self->TopWindow()->MoveFocus(nullptr);
  AfterUserAction();
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  p_tearingDown = true;  // nothing is laid out any more
  p_alignDisabled = 1;
  if (TControl::p_parent) {
    // The focus must go while the parent link still leads to the topmost window; ~TControl cuts it
    // later.
    TWinControl* top = TopWindow();
    if (top->p_focused && (top->p_focused == this || ContainsControl(top->p_focused)))
      top->p_focused = nullptr;
  }
  p_focused = nullptr;
  // Both branches take the child off p_controls, which ends the loop. A child held externally is
  // only detached and outlives this control; the others are destroyed.
  while (!p_controls.empty()) {
    TControl* child = p_controls.back();
    if (child->IsHeldExternally())
      child->SetParent(nullptr);
    else
      TObjectFree{}(child);  // its destructor takes it off the list
  }
}

TControl* TWinControl::GetControl(int index) const {
  if (index < 0 || index >= GetControlCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_controls[static_cast<size_t>(index)];
}

TControl* TWinControl::FindChildControl(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TControl* c : p_controls)
    if (VclText::SameText(c->GetName(), name)) return c;
  return nullptr;
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // The walk starts at the parent, so a control does not contain itself, and null is contained
  // nowhere.
  for (const TControl* c = control ? control->p_parent : nullptr; c; c = c->p_parent)
    if (c == this) return true;
  return false;
}

void TWinControl::ListChildren(std::vector<TComponent*>& out) const {
  out.insert(out.end(), p_controls.begin(), p_controls.end());
}

void TWinControl::AddChild(TControl* control) {
  p_controls.push_back(control);
  if (control->p_align != alNone) Realign();
  ControlsChanged();
}

void TWinControl::RemoveChild(TControl* control) {
  auto it = std::find(p_controls.begin(), p_controls.end(), control);
  if (it == p_controls.end()) return;
  p_controls.erase(it);
  if (p_tearingDown) return;
  if (control->p_align != alNone) Realign();
  ControlsChanged();
}

void TWinControl::DisableAlign() { ++p_alignDisabled; }

// Calls nest: only the EnableAlign that brings the count to 0 lays out, and only if a Realign was
// asked for meanwhile.
void TWinControl::EnableAlign() {
  ZQ_ASSERT(p_alignDisabled > 0);
  if (--p_alignDisabled == 0 && p_realignPending) Realign();
}

void TWinControl::Realign() {
  if (p_alignDisabled > 0) {
    p_realignPending = true;
    return;
  }
  if (p_aligning) return;
  p_realignPending = false;
  p_aligning = true;
  // Resets the flag even if a resize handler throws; otherwise Realign would return early from
  // then on.
  TZqScopeExit reset([this] { p_aligning = false; });

  TRect area = GetChildArea();
  auto aligned = [&](TAlign align) {
    std::vector<TControl*> list;
    for (TControl* c : p_controls)
      if (c->p_visible && c->p_align == align) list.push_back(c);
    // Orders children by the edge they dock to, outermost first. The far edges are negated: bottom
    // edges of 200 and 180 give -200 and -180, so the one at 200 is placed first. Ties keep child
    // order.
    auto key = [&](const TControl* c) {
      switch (align) {
        case alTop: return c->p_top;
        case alBottom: return -(c->p_top + c->p_height);
        case alLeft: return c->p_left;
        case alRight: return -(c->p_left + c->p_width);
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const TControl* a, const TControl* b) { return key(a) < key(b); });
    return list;
  };
  auto margins = [](const TControl* c) { return c->p_alignWithMargins ? c->p_margins : TMargins{0, 0, 0, 0}; };

  // Top and bottom go before left and right, so they span the full width. Each child takes its
  // strip off area.
  for (TControl* c : aligned(alTop)) {
    TMargins m = margins(c);
    c->SetBoundsFromParent(area.Left + m.Left, area.Top + m.Top, area.Width() - m.Left - m.Right, c->p_height);
    // Read back from the child, since its constraints may have changed what was asked. From area
    // top 0, a height of 20 and margins of 3 put the child at 3 and leave the area starting at 26.
    area.Top = c->p_top + c->p_height + m.Bottom;
  }
  for (TControl* c : aligned(alBottom)) {
    TMargins m = margins(c);
    c->SetBoundsFromParent(area.Left + m.Left, area.Bottom - m.Bottom - c->p_height,
                           area.Width() - m.Left - m.Right, c->p_height);
    area.Bottom = c->p_top - m.Top;
  }
  for (TControl* c : aligned(alLeft)) {
    TMargins m = margins(c);
    c->SetBoundsFromParent(area.Left + m.Left, area.Top + m.Top, c->p_width, area.Height() - m.Top - m.Bottom);
    area.Left = c->p_left + c->p_width + m.Right;
  }
  for (TControl* c : aligned(alRight)) {
    TMargins m = margins(c);
    c->SetBoundsFromParent(area.Right - m.Right - c->p_width, area.Top + m.Top, c->p_width,
                           area.Height() - m.Top - m.Bottom);
    area.Right = c->p_left - m.Left;
  }
  // These do not shrink area, so several of them share the same rectangle.
  for (TControl* c : aligned(alClient)) {
    TMargins m = margins(c);
    c->SetBoundsFromParent(area.Left + m.Left, area.Top + m.Top, area.Width() - m.Left - m.Right,
                           area.Height() - m.Top - m.Bottom);
  }
}

void TWinControl::SizeChanged(int oldWidth, int oldHeight) {
  int dx = GetWidth() - oldWidth;
  int dy = GetHeight() - oldHeight;
  // Anchored children keep their distance to the anchored sides.
  const std::vector<TControl*> children = p_controls;  // moving one may change the list
  for (TControl* c : children) {
    if (c->p_align != alNone && c->p_align != alCustom) continue;
    TAnchors a = c->p_anchors;
    int left = c->p_left, top = c->p_top, width = c->p_width, height = c->p_height;
    // When the parent grows by 10, a child anchored on both sides becomes 10 wider, one anchored
    // only right moves by 10, one anchored on neither side moves by 5, and one anchored only left
    // stays. Height works alike.
    if (a.Contains(akRight)) {
      if (a.Contains(akLeft)) width += dx; else left += dx;
    } else if (!a.Contains(akLeft)) {
      left += dx / 2;
    }
    if (a.Contains(akBottom)) {
      if (a.Contains(akTop)) height += dy; else top += dy;
    } else if (!a.Contains(akTop)) {
      top += dy / 2;
    }
    c->SetBoundsFromParent(left, top, width, height);
  }
  Realign();
}

bool TWinControl::CanFocus() const { return IsShowing() && IsEnabledInParents(); }

TWinControl* TWinControl::TopWindow() const {
  const TWinControl* top = this;
  while (top->p_parent) top = top->p_parent;
  return const_cast<TWinControl*>(top);
}

TWinControl* TWinControl::FocusedControl() const { return TopWindow()->p_focused; }

bool TWinControl::Focused() const { return FocusedControl() == this; }

void TWinControl::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation("Cannot focus a disabled or invisible window (" + Describe() + ")");
  TWinControl* top = TopWindow();
  // Focusing the topmost window leaves the focus on the control that has it.
  top->MoveFocus(top == this ? top->p_focused : this);
}

void TWinControl::MoveFocus(TWinControl* control) {
  ZQ_ASSERT(p_parent == nullptr);
  if (control == p_focused) return;
  TWinControl* old = p_focused;
  // Set before OnExit, so that the handler sees the new focus and can redirect it. Null clears the
  // focus with OnExit alone.
  p_focused = control;
  if (old) old->DoExit();
  // An exit handler may have sent the focus elsewhere (back, to refuse).
  if (control && p_focused == control) control->DoEnter();
}

// ---------------------------------------------------------------- pictures

namespace {

// kind identifies the registration for replacing and removing it; isOfKind decides which controls
// it paints.
struct TPainterEntry {
  std::type_index kind;
  std::function<bool(const TControl&)> isOfKind;
  TControlPainter<TControl> paint;
};

// Lives as long as the process: no painter of a module already gone is
// destroyed at exit.
std::vector<TPainterEntry>& Painters() {
  static auto* painters = new std::vector<TPainterEntry>;
  return *painters;
}

}  // namespace

void RegisterControlPainterOf(std::type_index kind, std::function<bool(const TControl&)> isOfKind,
                              TControlPainter<TControl> painter) {
  // Leaves one entry per kind and moves a renewed one to the end, where PaintControl looks first.
  UnregisterControlPainter(kind);
  Painters().push_back({kind, std::move(isOfKind), std::move(painter)});
}

void UnregisterControlPainter(std::type_index kind) {
  std::erase_if(Painters(), [&](const TPainterEntry& e) { return e.kind == kind; });
}

bool PaintControl(TControl& control, TBitmap& bitmap) {
  const std::vector<TPainterEntry>& painters = Painters();
  // The newest painter that accepts the control wins. The loop ends right after painting, so the
  // iterator is not used once a painter has changed the list.
  for (auto entry = painters.rbegin(); entry != painters.rend(); ++entry) {
    if (!entry->isOfKind(control)) continue;
    // A copy: a painter may register or unregister others.
    const TControlPainter<TControl> paint = entry->paint;
    bitmap.SetSize(0, 0);
    bitmap.SetSize(std::max(control.GetClientWidth(), 0), std::max(control.GetClientHeight(), 0));
    paint(control, bitmap);
    return true;
  }
  return false;
}
