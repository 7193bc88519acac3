/*
 * Keeps a queue of expected dialogs, each with a kind, a text to match and a function that fills
 * in the answer. The Expect methods append to the queue and return the responder, so a script can
 * be written as one chain. Answer compares an arriving dialog with the front entry alone, so the
 * order of the script matters. CheckAllAnswered belongs at the end of the script, where it reports
 * entries left over and dialogs that did not fit.
 */
#include "Vcl/ScriptedDialogs.h"

#include "Vcl/Forms.h"
#include "Vcl/VclText.h"

namespace {

const char* KindName(TZqDialogKind kind) {
  switch (kind) {
    case TZqDialogKind::Message: return "message box";
    case TZqDialogKind::ModalForm: return "modal form";
    case TZqDialogKind::OpenFile: return "open-file dialog";
    case TZqDialogKind::SaveFile: return "save-file dialog";
    case TZqDialogKind::Folder: return "folder dialog";
    case TZqDialogKind::Colour: return "colour dialog";
    case TZqDialogKind::Print: return "print dialog";
  }
  return "dialog";
}

TScriptedDialogResponder::TAnswer ChooseFiles(std::vector<std::string> files, int filterIndex) {
  // The lambda owns its list of files, because it runs when the dialog arrives, after the caller's
  // list may be gone.
  return [files = std::move(files), filterIndex](TZqDialog& d) {
    d.Files = files;
    if (filterIndex > 0) d.FilterIndex = filterIndex;
    d.Result = mrOk;
  };
}

}  // namespace

std::string TScriptedDialogResponder::TExpectation::Describe() const {
  // For example, a message expectation with the match Save reads: message box matching "Save".
  return std::string(KindName(kind)) + (match.empty() ? "" : " matching \"" + match + "\"");
}

bool TScriptedDialogResponder::Matches(const TExpectation& e, const TZqDialog& dialog) {
  // The kind must agree even when the match is empty; an empty match accepts any dialog of that
  // kind, not any dialog at all.
  if (e.kind != dialog.Kind) return false;
  if (e.match.empty()) return true;
  if (dialog.Kind == TZqDialogKind::ModalForm && dialog.Form) {
    TCustomForm& form = *dialog.Form;
    // Name and class must equal the match as a whole, while a part of the caption is enough, there
    // with case counting.
    return VclText::SameText(form.GetName(), e.match) || VclText::SameText(form.ClassName(), e.match) ||
           form.GetCaption().find(e.match) != std::string::npos;
  }
  return dialog.Text.find(e.match) != std::string::npos;
}

TScriptedDialogResponder& TScriptedDialogResponder::Expect(TZqDialogKind kind, const std::string& match,
                                                           TAnswer answer) {
  p_expected.push_back({kind, match, std::move(answer)});
  return *this;
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectMessage(const std::string& textPart, TModalResult answer) {
  return Expect(TZqDialogKind::Message, textPart, [answer](TZqDialog& d) { d.Result = answer; });
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectForm(const std::string& nameOrClass, TFormWork work) {
  // The work is only stored here and runs when the form is shown, so whatever it captures must
  // still be alive then.
  return Expect(TZqDialogKind::ModalForm, nameOrClass,
                [work = std::move(work)](TZqDialog& d) { d.Result = work(*d.Form); });
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectForm(const std::string& nameOrClass, TModalResult answer) {
  return Expect(TZqDialogKind::ModalForm, nameOrClass, [answer](TZqDialog& d) { d.Result = answer; });
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectOpenFiles(const std::vector<std::string>& files,
                                                                    int filterIndex) {
  return Expect(TZqDialogKind::OpenFile, "", ChooseFiles(files, filterIndex));
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectOpenFile(const std::string& file, int filterIndex) {
  return ExpectOpenFiles({file}, filterIndex);
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectSaveFile(const std::string& file, int filterIndex) {
  return Expect(TZqDialogKind::SaveFile, "", ChooseFiles({file}, filterIndex));
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectFolder(const std::string& folder) {
  return Expect(TZqDialogKind::Folder, "", ChooseFiles({folder}, 0));
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectColour(TColor colour) {
  return Expect(TZqDialogKind::Colour, "", [colour](TZqDialog& d) {
    d.Color = colour;
    d.Result = mrOk;
  });
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectPrint(bool print) {
  return Expect(TZqDialogKind::Print, "", [print](TZqDialog& d) { d.Result = print ? mrOk : mrCancel; });
}

TScriptedDialogResponder& TScriptedDialogResponder::ExpectCancel(TZqDialogKind kind, const std::string& match) {
  return Expect(kind, match, [](TZqDialog& d) {
    if (d.Kind == TZqDialogKind::Message) {
      // The button that closes a message box without a choice.
      d.Result = d.Buttons.Contains(mbCancel) ? mrCancel : d.Buttons.Contains(mbNo) ? mrNo : mrOk;
      return;
    }
    d.Result = mrCancel;
  });
}

void TScriptedDialogResponder::Answer(TZqDialog& dialog) {
  std::string description = dialog.Describe();
  // Recorded before the match is tried, so the list of seen dialogs includes the unexpected ones.
  p_seen.push_back(description);
  // A mismatch leaves the front entry in the queue: a later dialog can still meet it, and
  // otherwise CheckAllAnswered lists it.
  if (p_expected.empty() || !Matches(p_expected.front(), dialog)) {
    std::string expected = p_expected.empty() ? "none" : p_expected.front().Describe();
    std::string text = "Unexpected " + description + " (expected: " + expected + ")";
    p_unexpected.push_back(text);
    throw EZqUnexpectedDialog(text);
  }
  // Taken off first: the answer may open further dialogs.
  TExpectation e = std::move(p_expected.front());
  p_expected.erase(p_expected.begin());
  e.answer(dialog);
}

void TScriptedDialogResponder::CheckAllAnswered() const {
  // Unexpected dialogs stay on record, so once one has come, each later check raises too, even
  // with the queue empty.
  if (p_expected.empty() && p_unexpected.empty()) return;
  std::string text;
  for (const TExpectation& e : p_expected) text += "\n  expected but not shown: " + e.Describe();
  for (const std::string& u : p_unexpected) text += "\n  " + u;
  throw EZqError("The dialog script did not run as written:" + text);
}
