/*
 * Keeps the life of forms and the screen's record of them. A form enters Screen->p_forms when
 * built, and its destructor takes it out of the lists of Screen and Application that hold bare
 * pointers. Showing and hiding pass through VisibleChanged, which updates the front-to-back order
 * and the active form before the events run. ShowModal loops between the dialog responder and
 * CheckModalResult until the form agrees to close. Release only queues a form; ProcessMessages
 * frees it later.
 */
#include "Vcl/Forms.h"

#include <algorithm>
#include <filesystem>

#include "Vcl/Dialogs.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "Vcl/Thread.h"

TScreen* Screen = new TScreen;  // lives as long as the process
TApplication* Application = Create<TApplication>().release();

// The search starts at the control itself, so a form answers itself and a control in nested forms
// gets the innermost one. Null gives null.
TCustomForm* GetParentForm(const TControl* control) {
  for (const TControl* c = control; c; c = c->GetParent())
    if (auto* form = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(form);
  return nullptr;
}

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetVisibleQuietly(false);
  SetBounds(0, 0, 640, 480);
  // The list stays in order of creation, and Deactivate relies on that when it searches from the
  // back.
  Screen->p_forms.push_back(this);
}

// These lists hold bare pointers, so any new list of forms needs its own removal here. The active
// form is just cleared: no other form is activated and no event is raised. The removal from
// p_released is also what lets the loop in ProcessMessages end.
TCustomForm::~TCustomForm() {
  auto& forms = Screen->p_forms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  auto& modal = Screen->p_modal;
  modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
  if (Screen->p_active == this) Screen->p_active = nullptr;
  Screen->TakeOutOfOrder(this);
  auto& released = Application->p_released;
  released.erase(std::remove(released.begin(), released.end(), this), released.end());
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  if (OnCreate) OnCreate(this);
}

// OnDestroy runs before the base's step, the mirror of AfterConstruction, where OnCreate runs
// after it.
void TCustomForm::BeforeDestruction() {
  if (OnDestroy) OnDestroy(this);
  TWinControl::BeforeDestruction();
}

void TCustomForm::SetMenu(TMainMenu* menu) { SetReference(p_menu, menu); }

// By the time OnShow runs, the form has been placed, ordered and activated, so OnActivate comes
// before OnShow. On hiding, OnDeactivate and the activation of another form likewise come before
// OnHide.
void TCustomForm::VisibleChanged() {
  TWinControl::VisibleChanged();
  if (GetVisible()) {
    // Only the first showing places the form; after that it reappears wherever it was left.
    if (!p_shownOnce) PlaceOnShow();
    p_shownOnce = true;
    if (!GetParent()) Screen->PlaceInFront(this);
    Screen->Activate(this);
    DoShow();
  } else {
    Screen->TakeOutOfOrder(this);
    Screen->Deactivate(this);
    DoHide();
  }
}

void TCustomForm::PlaceOnShow() {
  TRect area;
  switch (p_position) {
    case poScreenCenter:
    case poDesktopCenter:
      area = Screen->GetDesktopRect();
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      // The desktop stands in when there is no main form, when the owner is null or no form, and
      // when the form would be centred on itself.
      TCustomForm* around = p_position == poMainFormCenter ? Application->GetMainForm()
                                                           : dynamic_cast<TCustomForm*>(GetOwner());
      area = around && around != this ? around->GetBoundsRect() : Screen->GetDesktopRect();
      break;
    }
    default:
      return;
  }
  if (GetParent()) return;
  // A 640 x 480 form on the 1920 x 1080 desktop gets Left (1920 - 640) / 2 = 640 and Top (1080 -
  // 480) / 2 = 300. The area's own corner is added for a form that is centred on another.
  SetBounds(area.Left + (area.Width() - GetWidth()) / 2, area.Top + (area.Height() - GetHeight()) / 2,
            GetWidth(), GetHeight());
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (p_modal) {
    // Only the result is set here. CheckModalResult asks OnCloseQuery and OnClose later, so asking
    // them here would raise them twice. Once the form has closed, its result is left as it is.
    if (!p_modalClosed) p_modalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide: Hide(); break;
    case caFree: Release(); break;
    // Only the state is recorded; the form stays visible.
    case caMinimize: p_windowState = wsMinimized; break;
    case caNone: break;
  }
}

// Freeing waits for ProcessMessages, so a handler of the form may call this and still use the form
// until it returns. A second call adds no second entry.
void TCustomForm::Release() {
  Hide();
  if (IsHeldExternally()) return;
  auto& released = Application->p_released;
  if (std::find(released.begin(), released.end(), this) == released.end()) released.push_back(this);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control) {
    // The control must lie inside this form; null is the way to drop the focus.
    ZQ_ASSERT(ContainsControl(control));
    control->SetFocus();
  } else {
    TopWindow()->MoveFocus(nullptr);
  }
}

// Each turn puts the form to the responder once and then tries to close it with the result at
// hand. The result may come from a control or the form's code during the turn, or else from the
// responder's answer. Every way out passes through EndModal.
TModalResult TCustomForm::ShowModal() {
  if (GetVisible() || p_modal) throw EInvalidOperation("Cannot make a visible window modal (" + Describe() + ")");
  p_modal = true;
  p_modalClosed = false;
  p_modalResult = mrNone;
  // Entered before Show, so OnShow handlers already find this form as the modal one. A Close
  // called there just sets mrCancel, and the responder still gets its turn.
  Screen->p_modal.push_back(this);
  try {
    Show();
    // A form that refuses to close (OnCloseQuery, caNone) is put to the
    // responder again; a responder that never lets it close is a fault.
    for (int turn = 0; !p_modalClosed; ++turn) {
      // Turns 0 to 99 give the responder its 100 answers; the error comes at the start of the next
      // one.
      if (turn == 100) throw EZqError("The modal form " + Describe() + " did not close after 100 answers");
      TZqDialog dialog;
      dialog.Kind = TZqDialogKind::ModalForm;
      dialog.Text = GetCaption();
      dialog.Form = this;
      AskDialogResponder(dialog);
      // A control worked by the responder may already have closed the form through
      // CheckModalResult.
      if (p_modalClosed) break;
      // A result set on the form during the turn wins over the responder's own answer.
      if (p_modalResult == mrNone) {
        if (dialog.Result == mrNone)
          throw EZqError("The dialog responder left the modal form " + Describe() + " open without a result");
        p_modalResult = dialog.Result;
      }
      // A refusal clears the result to mrNone, and the loop goes round again.
      CheckModalResult();
    }
  } catch (...) {
    EndModal();
    throw;
  }
  EndModal();
  return p_modalResult;
}

// Runs after success and after an error. After a normal close CheckModalResult has already hidden
// the form, so just the modal entry and the flag are left to undo.
void TCustomForm::EndModal() {
  auto& modal = Screen->p_modal;
  modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
  p_modal = false;
  if (GetVisible()) {  // left by an error: hidden without events
    SetVisibleQuietly(false);
    if (Screen->p_active == this) Screen->p_active = nullptr;
  }
}

void TCustomForm::CheckModalResult() {
  if (!p_modal || p_modalClosed || p_modalResult == mrNone) return;
  if (!CloseQuery()) {
    // Clearing the result lets the next turn set a fresh one; otherwise the refused result would
    // be tried again.
    p_modalResult = mrNone;
    return;
  }
  TCloseAction action = caHide;
  DoClose(action);
  // Only caNone keeps a modal form open; the other actions close it, caMinimize included.
  if (action == caNone) {
    p_modalResult = mrNone;
    return;
  }
  // Set before Hide, so that a Close or a second check made from OnHide cannot change the result
  // or close the form twice.
  p_modalClosed = true;
  Hide();
  // Queued and not freed at once, because ShowModal still has to read p_modalResult from this
  // object.
  if (action == caFree) Release();
}

bool TCustomForm::DropFiles(const std::vector<std::string>& files) {
  if (!p_acceptsFiles) return false;
  if (OnDropFiles) OnDropFiles(files);
  // True means that the form accepts files, even when no handler is set.
  return true;
}

void TCustomForm::UpdateActions() {
  std::vector<TActionList*> lists;
  VisitDescendants([&](TComponent* c) {
    if (auto* list = dynamic_cast<TActionList*>(c)) lists.push_back(list);
    return false;
  });
  // The updates start after the walk has ended, so their handlers do not run in the middle of it.
  for (TActionList* list : lists) list->UpdateActions();
}

bool TCustomForm::HandleShortCut(TShortCut shortCut, TControl* focused) {
  if (shortCut == 0) return false;
  auto runMenuItem = [&](TMenuItem* root) {
    TMenuItem* item = root ? root->FindShortCut(shortCut) : nullptr;
    // Only the item FindShortCut returns is tried in each menu. If the user could not reach it,
    // the search goes on to the next menu.
    if (!item || !item->CanUserReach()) return false;
    item->Click();
    return true;
  };
  if (p_menu && runMenuItem(p_menu->GetItems())) return true;
  // Goes from the focused control outwards, so the innermost popup menu with a usable item wins.
  for (TControl* c = focused; c; c = c->GetParent())
    if (c->GetPopupMenu() && runMenuItem(c->GetPopupMenu()->GetItems())) return true;
  std::vector<TActionList*> lists;
  VisitDescendants([&](TComponent* c) {
    if (auto* list = dynamic_cast<TActionList*>(c)) lists.push_back(list);
    return false;
  });
  // An action whose Execute answers false does not end the search; the next list gets its chance.
  for (TActionList* list : lists)
    if (TAction* action = list->FindShortCut(shortCut); action && action->Execute()) return true;
  return false;
}

namespace {

// Answers the first button in walk order that has the wanted flag, can be reached by the user and
// lies inside the form. Returning true from the visitor ends the walk.
TButton* FindButton(const TCustomForm& form, bool cancel) {
  TButton* found = nullptr;
  form.VisitDescendants([&](TComponent* c) {
    auto* button = dynamic_cast<TButton*>(c);
    if (!button || !(cancel ? button->GetCancel() : button->GetDefault()) || !button->CanUserReach() ||
        !form.ContainsControl(button))
      return false;
    found = button;
    return true;
  });
  return found;
}

}  // namespace

bool TCustomForm::PressDefaultButton() {
  TButton* button = FindButton(*this, false);
  if (button) button->PressByKey();
  return button != nullptr;
}

bool TCustomForm::PressCancelButton() {
  TButton* button = FindButton(*this, true);
  if (button) button->PressByKey();
  return button != nullptr;
}

// ---------------------------------------------------------------- TScreen

void TScreen::SetSize(int width, int height) {
  p_width = width;
  p_height = height;
}

TCustomForm* TScreen::GetForm(int index) const {
  if (index < 0 || index >= GetFormCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_forms[static_cast<size_t>(index)];
}

void TCustomForm::SetFocus() {
  TWinControl::SetFocus();
  if (GetParent()) return;
  Screen->PlaceInFront(this);
  Screen->Activate(this);
}

void TCustomForm::BringToFront() {
  if (GetParent())
    TWinControl::BringToFront();
  else if (GetVisible())
    Screen->PlaceInFront(this);
}

TCustomForm* TScreen::GetZOrderForm(int index) const {
  if (index < 0 || index >= GetZOrderCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_zOrder[static_cast<size_t>(index)];
}

int TScreen::GetZOrderIndex(const TCustomForm* form) const {
  auto it = std::find(p_zOrder.begin(), p_zOrder.end(), form);
  return it == p_zOrder.end() ? -1 : static_cast<int>(it - p_zOrder.begin());
}

void TScreen::TakeOutOfOrder(TCustomForm* form) { std::erase(p_zOrder, form); }

// The form is taken out first, so it is never listed twice and the position is worked out on the
// remaining forms. With T topmost, bringing B forward in T, A, B gives T, B, A.
void TScreen::PlaceInFront(TCustomForm* form) {
  TakeOutOfOrder(form);
  // In front of its kind: before the first form that is not topmost, or
  // at the very front for a topmost one.
  auto at = form->IsTopMost() ? p_zOrder.begin()
                              : std::find_if(p_zOrder.begin(), p_zOrder.end(),
                                             [](const TCustomForm* f) { return !f->IsTopMost(); });
  p_zOrder.insert(at, form);
}

// A topmost form goes behind the other topmost ones but stays ahead of the normal forms; a normal
// one goes to the very end.
void TScreen::PlaceAtBack(TCustomForm* form) {
  TakeOutOfOrder(form);
  auto at = form->IsTopMost() ? std::find_if(p_zOrder.begin(), p_zOrder.end(),
                                             [](const TCustomForm* f) { return !f->IsTopMost(); })
                              : p_zOrder.end();
  p_zOrder.insert(at, form);
}

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
  auto& forms = Screen->p_forms;
  // The handle is only compared with the existing forms before use, so one of a destroyed form
  // that is no longer listed gives false. The cast must name TCustomForm, the type whose pointer
  // GetHandle turned into void*.
  auto found = std::find(forms.begin(), forms.end(), static_cast<TCustomForm*>(window));
  if (!window || found == forms.end()) return false;
  TCustomForm* form = *found;
  if (!(flags & SWP_NOMOVE)) form->SetBounds(x, y, form->GetWidth(), form->GetHeight());
  if (!(flags & SWP_NOSIZE)) form->SetBounds(form->GetLeft(), form->GetTop(), cx, cy);
  if (flags & SWP_NOZORDER) return true;
  if (insertAfter == HWND_TOPMOST)
    form->p_topMost = true;
  else if (insertAfter == HWND_NOTOPMOST)
    form->p_topMost = false;
  bool shown = Screen->GetZOrderIndex(form) >= 0;
  // A hidden form keeps its new bounds and topmost flag; PlaceInFront reads the flag when the form
  // is next shown.
  if (!shown) return true;
  if (insertAfter == HWND_BOTTOM) {
    Screen->PlaceAtBack(form);
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    Screen->PlaceInFront(form);
  } else {
    // Right behind that window, within the form's own kind.
    auto& order = Screen->p_zOrder;
    // Taken out before the search, because the removal shifts the positions. Placing C behind A in
    // T, A, B, C gives T, A, C, B.
    Screen->TakeOutOfOrder(form);
    auto behind = std::find(order.begin(), order.end(), static_cast<TCustomForm*>(insertAfter));
    // An unknown window, the form itself or a window of the other kind cannot serve as the place,
    // so the form goes to the front of its own kind.
    if (behind == order.end() || (*behind)->IsTopMost() != form->IsTopMost()) {
      Screen->PlaceInFront(form);
    } else {
      order.insert(behind + 1, form);
    }
  }
  if (!(flags & SWP_NOACTIVATE)) Screen->Activate(form);
  return true;
}

void TScreen::Activate(TCustomForm* form) {
  if (p_active == form) return;
  TCustomForm* old = p_active;
  // Changed before the events, so both handlers already see the new active form.
  p_active = form;
  if (old && old->OnDeactivate) old->OnDeactivate(old);
  if (form->OnActivate) form->OnActivate(form);
}

void TScreen::Deactivate(TCustomForm* form) {
  if (p_active != form) return;
  p_active = nullptr;
  if (form->OnDeactivate) form->OnDeactivate(form);
  // The last visible top-level form before it becomes active again.
  for (auto it = p_forms.rbegin(); it != p_forms.rend(); ++it)
    if (*it != form && (*it)->GetVisible() && !(*it)->GetParent()) {
      Activate(*it);
      // The handlers run by Activate may create or free forms, which would invalidate the
      // iterator, so the loop must not go on.
      break;
    }
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

std::string TApplication::GetExeName() const {
  std::error_code error;
  // On Linux this link leads to the running program's file.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw EZqError("The executable's path is unknown: " + error.message());
  return exe.string();
}

void TApplication::SetMainForm(TCustomForm* form) { SetReference(p_mainForm, form); }

void TApplication::ProcessMessages() {
  // Runs first, so forms released by the queued calls are freed in this same pass.
  CheckSynchronize();
  // Each form leaves the list as it goes (and any it owns with it).
  while (!p_released.empty()) p_released.front()->Free();
}

void TApplication::Idle() {
  std::vector<TCustomForm*> shown;
  for (int i = 0; i < Screen->GetFormCount(); ++i)
    if (Screen->GetForm(i)->IsShowing()) shown.push_back(Screen->GetForm(i));
  // The forms are gathered beforehand, so one that an update shows waits for the next idle pass.
  for (TCustomForm* form : shown) form->UpdateActions();
}
