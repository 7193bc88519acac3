// Controls: position and size in their parent, alignment, anchors, text,
// visibility, enabled state, focus, and the events a user raises. Nothing
// is drawn; tests and the tour act on controls as a user would (Click,
// PressKey, SetTextAsUser ...), which refuses what a user could not reach.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/Classes.h"
#include "Vcl/Graphics.h"
#include "Vcl/VclTypes.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;
// "OK", "Cancel", "Yes" ...; "None" for mrNone.
ZQ_API std::string ModalResultText(TModalResult result);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

// Space kept around a control aligned with margins.
struct ZQ_API TMargins {
  int Left = 3, Top = 3, Right = 3, Bottom = 3;
  friend bool operator==(const TMargins&, const TMargins&) = default;
};

// Limits of a control's size; 0 means none.
struct ZQ_API TSizeConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;

using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

// A user action on a control that a user could not reach now (hidden,
// disabled, behind a modal dialog, read-only ...). The text says why.
class ZQ_API EControlUnavailable : public EZqError {
 public:
  using EZqError::EZqError;
};
// An operation the control refuses, as focusing a hidden control.
class ZQ_API EInvalidOperation : public EZqError {
 public:
  using EZqError::EZqError;
};

class ZQ_API TControl : public TComponent, public TActionClient {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* GetParent() const { return p_parent; }
  virtual void SetParent(TWinControl* parent);

  int GetLeft() const { return p_left; }
  int GetTop() const { return p_top; }
  int GetWidth() const { return p_width; }
  int GetHeight() const { return p_height; }
  void SetLeft(int left) { SetBounds(left, p_top, p_width, p_height); }
  void SetTop(int top) { SetBounds(p_left, top, p_width, p_height); }
  void SetWidth(int width) { SetBounds(p_left, p_top, width, p_height); }
  void SetHeight(int height) { SetBounds(p_left, p_top, p_width, height); }
  // The size is held within the constraints; an aligned control's parent
  // lays it out again.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect GetBoundsRect() const { return Bounds(p_left, p_top, p_width, p_height); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // No borders are drawn: the client area is the whole control.
  virtual int GetClientWidth() const { return p_width; }
  virtual int GetClientHeight() const { return p_height; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TRect GetClientRect() const { return Bounds(0, 0, GetClientWidth(), GetClientHeight()); }
  // Screen coordinates: a top-level control's Left and Top are its place
  // on the screen.
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign GetAlign() const { return p_align; }
  void SetAlign(TAlign align);
  TAnchors GetAnchors() const { return p_anchors; }
  void SetAnchors(TAnchors anchors) { p_anchors = anchors; }
  bool GetAlignWithMargins() const { return p_alignWithMargins; }
  void SetAlignWithMargins(bool value);
  const TMargins& GetMargins() const { return p_margins; }
  void SetMargins(const TMargins& margins);
  const TSizeConstraints& GetConstraints() const { return p_constraints; }
  void SetConstraints(const TSizeConstraints& constraints);

  // Caption and Text are the same text.
  virtual std::string GetText() const { return p_text; }
  virtual void SetText(const std::string& text);
  std::string GetCaption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  bool GetVisible() const { return p_visible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool GetEnabled() const { return p_enabled; }
  virtual void SetEnabled(bool enabled);
  // Visible, and so is every parent up to its window.
  bool IsShowing() const;
  // Enabled, and so is every parent.
  bool IsEnabledInParents() const;

  const std::string& GetHint() const { return p_hint; }
  void SetHint(const std::string& hint) { p_hint = hint; }
  bool GetShowHint() const { return p_showHint; }
  void SetShowHint(bool value) { p_showHint = value; }
  TColor GetColor() const { return p_color; }
  void SetColor(TColor color) { p_color = color; }
  TFont& GetFont() { return p_font; }
  const TFont& GetFont() const { return p_font; }
  void SetFont(const TFont& font) { p_font = font; }
  TCursor GetCursor() const { return p_cursor; }
  void SetCursor(TCursor cursor) { p_cursor = cursor; }
  int GetHelpContext() const { return p_helpContext; }
  void SetHelpContext(int context) { p_helpContext = context; }
  TPopupMenu* GetPopupMenu() const { return p_popupMenu; }
  void SetPopupMenu(TPopupMenu* menu);
  // Changes the place among the parent's children (painting and aligning order).
  void BringToFront();
  void SendToBack();

  // Paint requests: counted, as nothing is drawn. Repaint and Refresh
  // paint at once (Paint), Invalidate leaves it to Update.
  void Invalidate();
  void Update();
  void Repaint();
  void Refresh() { Repaint(); }
  int GetInvalidateCount() const { return p_invalidateCount; }
  int GetPaintCount() const { return p_paintCount; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnResize;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // ---- what a user does; each raises EControlUnavailable when a user
  // could not reach the control, and closes a modal form whose result the
  // action set.
  // A click as with the mouse: focuses a control that takes the focus,
  // then does what clicking this kind does (OnClick, or the action).
  void Click();
  // A key presses the control (Enter or Esc on the form's default or cancel
  // button): what a click does, with the focus staying where it is.
  void PressByKey();
  void DoubleClick();
  // Key down, the character (ch, or the key's own for letters, digits,
  // space, Enter, Esc, Backspace) and key up, after the form's shortcuts;
  // Enter and Esc press the form's default and cancel buttons.
  void PressKey(uint16_t key, TShiftState shift = {}, char ch = '\0');
  // The user types the text a key at a time: each character's key (Shift
  // for capitals) with that character, as PressKey; a handler may drop one.
  void TypeText(const std::string& text);
  // Mouse at client coordinates.
  void PressMouse(TMouseButton button, int x, int y, TShiftState shift = {});
  void MoveMouse(int x, int y, TShiftState shift = {});
  void ReleaseMouse(TMouseButton button, int x, int y, TShiftState shift = {});
  // Press, release and click at a point.
  void ClickAt(int x, int y, TMouseButton button = mbLeft);
  // The focus leaves the control (after taking it when it did not have it).
  void Exit();
  // Whether a user could reach the control; `why` says what stops it.
  bool CanUserReach(std::string* why = nullptr) const;
  // Raises EControlUnavailable "Cannot <what> <control>: <why>".
  void CheckUserCanReach(const std::string& what) const;

 protected:
  // What a user's click does; by default DoClick.
  virtual void UserClick();
  // OnClick, or the linked action when OnClick is not set.
  virtual void DoClick();
  virtual void DoDblClick();
  virtual void DoChange();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void DoResize();
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void Paint() {}
  virtual void TextChanged() {}
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  // After the width or height changed (before OnResize).
  virtual void SizeChanged(int oldWidth, int oldHeight);
  // Whether the control takes Enter itself (no default button press).
  virtual bool WantsReturn() const { return false; }
  void ApplyAction(const TAction& action) override;
  // After every user action: a modal form whose result was set closes.
  void AfterUserAction();
  // Stores the visibility without raising anything.
  void SetVisibleQuietly(bool visible) { p_visible = visible; }
  // Sets the bounds as the parent's layout does, without asking it to
  // lay out again.
  void SetBoundsFromParent(int left, int top, int width, int height);

 private:
  friend class TWinControl;
  TWinControl* p_parent = nullptr;
  int p_left = 0, p_top = 0, p_width = 0, p_height = 0;
  TAlign p_align = alNone;
  TAnchors p_anchors{akLeft, akTop};
  bool p_alignWithMargins = false;
  TMargins p_margins;
  TSizeConstraints p_constraints;
  std::string p_text;
  bool p_visible = true;
  bool p_enabled = true;
  std::string p_hint;
  bool p_showHint = false;
  TColor p_color = clBtnFace;
  TFont p_font;
  TCursor p_cursor = crDefault;
  int p_helpContext = 0;
  TPopupMenu* p_popupMenu = nullptr;
  int p_invalidateCount = 0;
  int p_paintCount = 0;
  bool p_needsPaint = false;

  void ApplyBounds(int left, int top, int width, int height, bool fromParent);
  void AskParentToRealign();
};

// A control without a window of its own: labels, speed buttons, bevels. It
// never takes the keyboard focus.
class ZQ_API TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
};

class ZQ_API TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  // Frees the child controls that no Owned pointer holds (wherever their
  // owner is), and lets go of the others.
  ~TWinControl() override;

  int GetControlCount() const { return static_cast<int>(p_controls.size()); }
  TControl* GetControl(int index) const;
  // A direct child of that name, without case; nullptr when absent.
  TControl* FindChildControl(const std::string& name) const;
  // Whether the control is this one's child or lies further below.
  bool ContainsControl(const TControl* control) const;

  // Lays out the aligned children in the child area: top, bottom, left
  // and right ones in their order, then the client-aligned ones.
  void Realign();
  void DisableAlign();
  void EnableAlign();

  bool GetTabStop() const { return p_tabStop; }
  void SetTabStop(bool value) { p_tabStop = value; }
  // Showing and enabled all the way up.
  virtual bool CanFocus() const;
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window"
  // when it cannot; moves the focus within its window (OnExit, OnEnter).
  void SetFocus();
  bool Focused() const;
  // The focused control of the window this control is in.
  TWinControl* FocusedControl() const;
  // The outermost parent: the form or free-standing control that is the window.
  TWinControl* TopWindow() const;
  // Moves the focus of this window (this must be the top window) to the
  // control, or nowhere: OnExit of the one that had it, OnEnter of the new.
  void MoveFocus(TWinControl* control);

 protected:
  // The part of the client area in which children are aligned.
  virtual TRect GetChildArea() const { return GetClientRect(); }
  void SizeChanged(int oldWidth, int oldHeight) override;
  void ListChildren(std::vector<TComponent*>& out) const override;
  // A child came or went.
  virtual void ControlsChanged() {}
  // Whether a click moves the focus here (buttons and check boxes do).
  virtual bool TakesFocusOnClick() const { return p_tabStop; }
  // Lays out a child, as Realign does.
  static void PlaceChild(TControl* child, int left, int top, int width, int height) {
    child->SetBoundsFromParent(left, top, width, height);
  }

 private:
  friend class TControl;
  std::vector<TControl*> p_controls;
  bool p_tabStop = false;
  int p_alignDisabled = 0;
  bool p_aligning = false;
  bool p_realignPending = false;
  bool p_tearingDown = false;
  TWinControl* p_focused = nullptr;  // for the top window only

  void AddChild(TControl* control);
  void RemoveChild(TControl* control);
};

// A windowed control that draws itself (grids, trees, views).
class ZQ_API TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }
};

// A control of the owner, named and placed in its parent, as a form's
// designer lays it out.
template <class T>
T* CreateControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                 int height) {
  T* control = CreateComponent<T>(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// The nearest form around the control (the control itself when it is a
// form); nullptr when there is none.
ZQ_API TCustomForm* GetParentForm(const TControl* control);

// Where the pointer is, in screen coordinates; the host moves it.
class ZQ_API TMouse {
 public:
  TPoint GetCursorPos() const { return p_pos; }
  void SetCursorPos(TPoint p) { p_pos = p; }

 private:
  TPoint p_pos;
};
extern ZQ_API TMouse* Mouse;

// ---------------------------------------------------------------- pictures

// Paints a control as it shows into `bitmap`, which comes at the control's
// client size and wholly transparent.
template <class T>
using TControlPainter = std::function<void(T& control, TBitmap& bitmap)>;

ZQ_API void RegisterControlPainterOf(std::type_index kind, std::function<bool(const TControl&)> isOfKind,
                                     TControlPainter<TControl> painter);
// The painter of a kind of control (and of the kinds derived from it that
// have none of their own): of the kinds a control is of, the one
// registered last paints it. Registering a kind again replaces its
// painter. A module unregisters its kinds before it goes.
template <class T>
void RegisterControlPainter(TControlPainter<T> painter) {
  RegisterControlPainterOf(
      typeid(T), [](const TControl& c) { return dynamic_cast<const T*>(&c) != nullptr; },
      [painter = std::move(painter)](TControl& c, TBitmap& bitmap) { painter(dynamic_cast<T&>(c), bitmap); });
}
ZQ_API void UnregisterControlPainter(std::type_index kind);
// A picture of the control at its client size; false (the bitmap
// untouched) when no kind it is of paints itself.
ZQ_API bool PaintControl(TControl& control, TBitmap& bitmap);
