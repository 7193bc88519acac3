/*
 * Turns message boxes and the file, colour, print and folder dialogs into TZqDialog requests that
 * a registered responder answers in place of a user. A caller fills in a request,
 * AskDialogResponder passes it by reference to the responder, and the caller then reads the result
 * and choices back from the same object. A responder must therefore be set before a dialog opens,
 * and dialogs open on the main thread only. Answers that a real dialog could not give raise
 * EZqError, and cancelling leaves the caller's values as they were.
 */
#include "Vcl/Dialogs.h"

#include <atomic>

#include "Vcl/Forms.h"
#include "Vcl/HostClock.h"
#include "Vcl/Thread.h"

namespace {

std::atomic<IZqDialogResponder*> gResponder{nullptr};

// The order matters: it is the order in which Describe lists buttons and in which DefaultResultOf
// looks for a fallback.
constexpr TMsgDlgBtn kButtons[] = {mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                   mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};

const char* TypeName(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirmation";
    default: return "Custom";
  }
}

// Enter presses the first of OK, Yes; else the first button.
TModalResult DefaultResultOf(TMsgDlgButtons buttons) {
  if (buttons.Contains(mbOK)) return mrOk;
  if (buttons.Contains(mbYes)) return mrYes;
  // Help is passed over, as it does not answer the question. With Cancel and Retry the result is
  // mrCancel, since Cancel comes first in kButtons.
  for (TMsgDlgBtn b : kButtons)
    if (buttons.Contains(b) && b != mbHelp) return ModalResultOfButton(b);
  return mrOk;
}

TModalResult ShowMessageBox(TZqDialog& dialog) {
  if (dialog.Buttons.Empty()) dialog.Buttons = {mbOK};
  // Settled before the responder is asked, so that it can see which button Enter would press. A
  // default the caller has set is kept.
  if (dialog.DefaultResult == mrNone) dialog.DefaultResult = DefaultResultOf(dialog.Buttons);
  AskDialogResponder(dialog);
  // With a time limit, mrNone means that the time ran out. Without one it falls through to the
  // throw below, as no button in kButtons maps to mrNone.
  if (dialog.TimeOut > 0 && dialog.Result == mrNone) return mrNone;
  for (TMsgDlgBtn b : kButtons)
    if (dialog.Buttons.Contains(b) && ModalResultOfButton(b) == dialog.Result) return dialog.Result;
  throw EZqError("The answer " + ModalResultText(dialog.Result) + " is no button of the " +
                 dialog.Describe());
}

}  // namespace

TModalResult ModalResultOfButton(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
  }
  return mrNone;
}

// Also builds the text of the exceptions here, so it copes with a modal form request whose Form is
// null. A warning with Yes and No reads: message box (Warning; Yes, No): "Save?".
std::string TZqDialog::Describe() const {
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  switch (Kind) {
    case TZqDialogKind::Message: {
      std::string buttons;
      for (TMsgDlgBtn b : kButtons)
        if (Buttons.Contains(b)) buttons += (buttons.empty() ? "" : ", ") + ModalResultText(ModalResultOfButton(b));
      return std::string("message box (") + TypeName(Type) + (buttons.empty() ? "" : "; " + buttons) +
             "): " + quoted(Text);
    }
    case TZqDialogKind::ModalForm:
      return "modal form " + (Form ? Form->Describe() : std::string("(none)")) + " " + quoted(Text);
    case TZqDialogKind::OpenFile: return "open-file dialog " + quoted(Text) + " filter " + quoted(Filter);
    case TZqDialogKind::SaveFile: return "save-file dialog " + quoted(Text) + " filter " + quoted(Filter);
    case TZqDialogKind::Folder: return "folder dialog " + quoted(Text);
    case TZqDialogKind::Colour: return "colour dialog " + quoted(Text);
    case TZqDialogKind::Print: return "print dialog";
  }
  return "dialog " + quoted(Text);
}

// Returns the responder that was set before, so that a caller can put it back afterwards. Null
// removes the current one.
IZqDialogResponder* SetDialogResponder(IZqDialogResponder* responder) { return gResponder.exchange(responder); }

IZqDialogResponder* GetDialogResponder() { return gResponder.load(); }

// Both checks come before the modal loop starts, so a refused dialog never counts as being up. The
// loop object lives until Answer returns or throws.
void AskDialogResponder(TZqDialog& dialog) {
  if (!IsMainThread()) throw EZqError("A " + dialog.Describe() + " was opened outside the main thread");
  IZqDialogResponder* responder = gResponder.load();
  if (!responder) throw EZqUnexpectedDialog("No dialog responder is set for the " + dialog.Describe());
  // The dialog is up while the responder answers: its modal loop runs timers.
  TVclModalLoop up;
  responder->Answer(dialog);
}

namespace {

TZqDialog MessageRequest(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  TZqDialog dialog;
  dialog.Text = message;
  dialog.Type = type;
  dialog.Buttons = buttons;
  dialog.HelpContext = helpContext;
  return dialog;
}

}  // namespace

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  TZqDialog dialog = MessageRequest(message, type, buttons, helpContext);
  return ShowMessageBox(dialog);
}

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                        TMsgDlgBtn defaultButton) {
  TZqDialog dialog = MessageRequest(message, type, buttons, helpContext);
  // Set before ShowMessageBox, which works out a default only while this is mrNone.
  dialog.DefaultResult = ModalResultOfButton(defaultButton);
  return ShowMessageBox(dialog);
}

TModalResult MessageDlgPos(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                           int x, int y) {
  TZqDialog dialog = MessageRequest(message, type, buttons, helpContext);
  dialog.Position = TPoint{x, y};
  return ShowMessageBox(dialog);
}

TModalResult TaskMessageDlg(const std::string& title, const std::string& message, TMsgDlgType type,
                            TMsgDlgButtons buttons, int helpContext) {
  TZqDialog dialog = MessageRequest(message, type, buttons, helpContext);
  dialog.Caption = title;
  return ShowMessageBox(dialog);
}

// The result is dropped, but ShowMessageBox still checks that the answer is a button of the box.
void ShowMessage(const std::string& message) { MessageDlg(message, mtCustom, {mbOK}, 0); }

// Returns mrNone when the responder lets the time run out. A timeOutSeconds of 0 or less means no
// limit, and mrNone is then refused as an answer.
TModalResult ZqMessageDlgTimeOut(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                 int helpContext, int timeOutSeconds) {
  TZqDialog dialog = MessageRequest(message, type, buttons, helpContext);
  dialog.TimeOut = timeOutSeconds;
  return ShowMessageBox(dialog);
}

// ---------------------------------------------------------------- file dialogs

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

// The dialog's own fields change only after the answer has passed the checks, so a cancel or an
// exception keeps the earlier file name, list and filter index.
bool TOpenDialog::Execute() {
  TZqDialog dialog;
  dialog.Kind = Kind();
  dialog.Text = p_title;
  dialog.Filter = p_filter;
  dialog.FilterIndex = p_filterIndex;
  dialog.InitialDir = p_initialDir;
  dialog.DefaultExt = p_defaultExt;
  dialog.MultiSelect = p_options.Contains(ofAllowMultiSelect);
  if (!p_fileName.empty()) dialog.Files.push_back(p_fileName);
  // Preset so that a responder which leaves Result alone cancels the dialog.
  dialog.Result = mrCancel;
  AskDialogResponder(dialog);
  if (dialog.Result != mrOk) return false;
  if (dialog.Files.empty()) throw EZqError("The responder chose no file in the " + dialog.Describe());
  if (dialog.Files.size() > 1 && !dialog.MultiSelect)
    throw EZqError("The responder chose several files in the single-file " + dialog.Describe());
  if (Kind() == TZqDialogKind::SaveFile && !p_defaultExt.empty()) {
    for (std::string& file : dialog.Files) {
      size_t slash = file.find_last_of("/\\");
      size_t dot = file.find_last_of('.');
      // A dot counts as an extension only after the last slash or backslash. With the default
      // "txt", "my.dir/report" becomes "my.dir/report.txt", while "report.csv" stays as it is. The
      // default may be given with or without its leading dot.
      if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        file += (p_defaultExt[0] == '.' ? "" : ".") + p_defaultExt;
    }
  }
  p_files.BeginUpdate();
  p_files.Clear();
  for (const std::string& file : dialog.Files) p_files.Add(file);
  p_files.EndUpdate();
  // The first file becomes the file name, which the next Execute offers as the initial choice.
  p_fileName = dialog.Files.front();
  p_filterIndex = dialog.FilterIndex;
  return true;
}

bool TColorDialog::Execute() {
  TZqDialog dialog;
  dialog.Kind = TZqDialogKind::Colour;
  dialog.Color = p_color;
  dialog.Result = mrCancel;
  AskDialogResponder(dialog);
  if (dialog.Result != mrOk) return false;
  p_color = dialog.Color;
  return true;
}

bool TPrintDialog::Execute() {
  TZqDialog dialog;
  dialog.Kind = TZqDialogKind::Print;
  dialog.Result = mrCancel;
  AskDialogResponder(dialog);
  return dialog.Result == mrOk;
}

// On entry a non-empty directory is offered as the initial choice. It is overwritten only when
// true is returned.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
  TZqDialog dialog;
  dialog.Kind = TZqDialogKind::Folder;
  dialog.Text = caption;
  dialog.InitialDir = root;
  if (!directory.empty()) dialog.Files.push_back(directory);
  dialog.Result = mrCancel;
  AskDialogResponder(dialog);
  if (dialog.Result != mrOk) return false;
  // An OK must come with exactly one folder; an empty list is refused too, which makes front()
  // below valid.
  if (dialog.Files.size() != 1)
    throw EZqError("The responder must choose one folder in the " + dialog.Describe());
  directory = dialog.Files.front();
  return true;
}
