// Forms (normal and modal), frames, scroll boxes, and the process-wide
// Application and Screen. A modal form is answered by the dialog responder
// (Vcl/Dialogs.h): it is shown, the responder works its controls as a user
// would and the form closes with the result that a button, the form's code
// or the responder set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Vcl/Controls.h"
#include "Vcl/ShortCuts.h"

class TMainMenu;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly,
  poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

// The platform's call that places a window: its handle (GetHandle), where
// it goes in the order (a window to stand behind, or one of the HWND_
// places below), its position and size, and SWP_ flags that keep some of
// these as they are. False for a handle that is no form.
using HWND = void*;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t{1});
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
ZQ_API bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);

class ZQ_API TCustomForm : public TWinControl {
 public:
  // Hidden until shown.
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  // Raise OnCreate and OnDestroy.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Asks OnCloseQuery, then OnClose decides: hide (the default), free
  // (Release), minimise or stay. On a modal form it sets the result Cancel.
  void Close();
  bool CloseQuery();
  // Shows the form modally through the dialog responder and answers the
  // result it closed with. Raises EInvalidOperation on a visible form and
  // EZqUnexpectedDialog when no responder takes it.
  TModalResult ShowModal();
  bool IsModal() const { return p_modal; }
  TModalResult GetModalResult() const { return p_modalResult; }
  // On a modal form the form closes after the user action (or the
  // responder's turn) that set it.
  void SetModalResult(TModalResult result) { p_modalResult = result; }
  // Hides the form and frees it at the next Application->ProcessMessages;
  // a form held by an Owned pointer is only hidden.
  void Release();

  // A shown top-level form also becomes the active form: it takes the input.
  void SetFocus();
  TWinControl* GetActiveControl() const { return FocusedControl(); }
  void SetActiveControl(TWinControl* control);
  bool GetKeyPreview() const { return p_keyPreview; }
  void SetKeyPreview(bool value) { p_keyPreview = value; }
  TFormBorderStyle GetBorderStyle() const { return p_borderStyle; }
  void SetBorderStyle(TFormBorderStyle style) { p_borderStyle = style; }
  TBorderIcons GetBorderIcons() const { return p_borderIcons; }
  void SetBorderIcons(TBorderIcons icons) { p_borderIcons = icons; }
  // Applied when the form is shown.
  TPosition GetPosition() const { return p_position; }
  void SetPosition(TPosition position) { p_position = position; }
  TWindowState GetWindowState() const { return p_windowState; }
  void SetWindowState(TWindowState state) { p_windowState = state; }
  TFormStyle GetFormStyle() const { return p_formStyle; }
  void SetFormStyle(TFormStyle style) { p_formStyle = style; }
  // Topmost forms stay in front of all others on the screen (fsStayOnTop,
  // or made so by SetWindowPos).
  bool IsTopMost() const { return p_topMost || p_formStyle == fsStayOnTop; }
  // The handle the platform's window calls take.
  void* GetHandle() { return this; }
  // A shown top-level form comes to the front of the forms of its kind
  // (topmost or not); a form inside another moves as a control does.
  void BringToFront();
  TMainMenu* GetMenu() const { return p_menu; }
  void SetMenu(TMainMenu* menu);

  // Runs the updates of the action lists of the form and of its frames.
  void UpdateActions();

  // Files dragged from the shell: a form takes them only while it accepts
  // them (the shell's DragAcceptFiles).
  void DragAcceptFiles(bool accept) { p_acceptsFiles = accept; }
  bool AcceptsFiles() const { return p_acceptsFiles; }
  // The shell drops files on the form: OnDropFiles gets them, in the order
  // dropped; false when the form does not accept files.
  bool DropFiles(const std::vector<std::string>& files);
  std::function<void(const std::vector<std::string>& files)> OnDropFiles;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // ---- used by the controls of the form
  // Closes a modal form whose result is set (asking OnCloseQuery and
  // OnClose, which may keep it open and clear the result).
  void CheckModalResult();
  // The main menu's, the focused control's popup menus' and then the
  // action lists' command for the shortcut runs; true when one ran.
  bool HandleShortCut(TShortCut shortCut, TControl* focused);
  // Clicks the default (Enter) or cancel (Esc) button when there is one.
  bool PressDefaultButton();
  bool PressCancelButton();

 protected:
  void VisibleChanged() override;
  bool TakesFocusOnClick() const override { return false; }
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);

 private:
  friend class TScreen;
  bool p_modal = false;
  bool p_modalClosed = false;
  TModalResult p_modalResult = mrNone;
  bool p_keyPreview = false;
  bool p_shownOnce = false;
  bool p_topMost = false;
  friend bool SetWindowPos(HWND, HWND, int, int, int, int, uint32_t);
  TFormBorderStyle p_borderStyle = bsSizeable;
  TBorderIcons p_borderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition p_position = poDesigned;
  TWindowState p_windowState = wsNormal;
  TFormStyle p_formStyle = fsNormal;
  TMainMenu* p_menu = nullptr;
  bool p_acceptsFiles = false;

  void PlaceOnShow();
  void EndModal();
};

class ZQ_API TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// A reusable panel of controls that a form (or the host) puts inside itself.
class ZQ_API TFrame : public TWinControl {
 public:
  explicit TFrame(TComponent* owner) : TWinControl(owner) {}
};
using TCustomFrame = TFrame;

class ZQ_API TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner) : TWinControl(owner) {}
};

// The stand-in desktop: its size, the forms that exist, the active one and
// the modal ones.
class ZQ_API TScreen {
 public:
  int GetWidth() const { return p_width; }
  int GetHeight() const { return p_height; }
  // The host may choose another desktop; the work area leaves a 40 pixel
  // task bar at the bottom.
  void SetSize(int width, int height);
  TRect GetDesktopRect() const { return Bounds(0, 0, p_width, p_height); }
  TRect GetWorkAreaRect() const { return Bounds(0, 0, p_width, p_height - 40); }
  int GetFormCount() const { return static_cast<int>(p_forms.size()); }
  TCustomForm* GetForm(int index) const;
  // The form shown last that is still visible; nullptr when none.
  TCustomForm* GetActiveForm() const { return p_active; }
  // The innermost form being shown modally; nullptr when none.
  TCustomForm* GetModalForm() const { return p_modal.empty() ? nullptr : p_modal.back(); }
  TCursor GetCursor() const { return p_cursor; }
  void SetCursor(TCursor cursor) { p_cursor = cursor; }
  // The shown top-level forms front to back: the topmost ones first, each
  // kind in the order its forms were last shown, focused or brought to
  // the front.
  int GetZOrderCount() const { return static_cast<int>(p_zOrder.size()); }
  TCustomForm* GetZOrderForm(int index) const;
  // -1 for a form that is not shown.
  int GetZOrderIndex(const TCustomForm* form) const;

 private:
  friend class TCustomForm;
  friend bool SetWindowPos(HWND, HWND, int, int, int, int, uint32_t);
  std::vector<TCustomForm*> p_zOrder;
  void PlaceInFront(TCustomForm* form);
  void PlaceAtBack(TCustomForm* form);
  void TakeOutOfOrder(TCustomForm* form);
  int p_width = 1920;
  int p_height = 1080;
  std::vector<TCustomForm*> p_forms;
  std::vector<TCustomForm*> p_modal;
  TCustomForm* p_active = nullptr;
  TCursor p_cursor = crDefault;

  void Activate(TCustomForm* form);
  void Deactivate(TCustomForm* form);
};
extern ZQ_API TScreen* Screen;

class ZQ_API TApplication : public TComponent {
 public:
  TApplication();

  const std::string& GetTitle() const { return p_title; }
  void SetTitle(const std::string& title) { p_title = title; }
  // The full path of the running executable.
  std::string GetExeName() const;
  TCustomForm* GetMainForm() const { return p_mainForm; }
  void SetMainForm(TCustomForm* form);
  // A form the application owns and frees.
  template <class T, class... Args>
  T* CreateForm(Args&&... args) {
    return CreateComponent<T>(this, std::forward<Args>(args)...);
  }

  // What the host's loop does between steps: runs the main-thread queue
  // (CheckSynchronize) and frees released forms.
  void ProcessMessages();
  // What the host's loop does when idle: the action updates of the
  // visible forms.
  void Idle();

 private:
  friend class TCustomForm;
  std::string p_title = "Terravox";
  TCustomForm* p_mainForm = nullptr;
  std::vector<TCustomForm*> p_released;
};
// Owns the forms made with CreateForm; lives as long as the process.
extern ZQ_API TApplication* Application;
