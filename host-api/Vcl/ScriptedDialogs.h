// A dialog responder that answers from a script: a queue of the dialogs
// expected, in order, with their answers. A dialog that does not match the
// next expectation (or comes when none is left) raises EZqUnexpectedDialog
// with its text, so a test fails naming it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vcl/Dialogs.h"

class ZQ_API TScriptedDialogResponder : public IZqDialogResponder {
 public:
  using TAnswer = std::function<void(TZqDialog& dialog)>;
  using TFormWork = std::function<TModalResult(TCustomForm& form)>;

  // The next dialog must be of that kind and match: a message box's or a
  // file, folder or colour dialog's text contains `match` (any text when it
  // is empty); a form's name or class is `match` (without case) or its
  // caption contains it. `answer` fills in the answer.
  TScriptedDialogResponder& Expect(TZqDialogKind kind, const std::string& match, TAnswer answer);

  // A message box containing the text, answered with that button's result.
  TScriptedDialogResponder& ExpectMessage(const std::string& textPart, TModalResult answer);
  // A modal form: `work` may fill and click its controls as a user would,
  // and answers the result for a form it leaves open (mrNone when it
  // closed the form itself).
  TScriptedDialogResponder& ExpectForm(const std::string& nameOrClass, TFormWork work);
  TScriptedDialogResponder& ExpectForm(const std::string& nameOrClass, TModalResult answer);
  // File dialogs, answered with those files (filterIndex 0 keeps the index).
  TScriptedDialogResponder& ExpectOpenFiles(const std::vector<std::string>& files, int filterIndex = 0);
  TScriptedDialogResponder& ExpectOpenFile(const std::string& file, int filterIndex = 0);
  TScriptedDialogResponder& ExpectSaveFile(const std::string& file, int filterIndex = 0);
  TScriptedDialogResponder& ExpectFolder(const std::string& folder);
  TScriptedDialogResponder& ExpectColour(TColor colour);
  // The print dialog, answered OK (print) or Cancel.
  TScriptedDialogResponder& ExpectPrint(bool print);
  // A dialog of that kind that the user cancels.
  TScriptedDialogResponder& ExpectCancel(TZqDialogKind kind, const std::string& match = "");

  void Answer(TZqDialog& dialog) override;

  int GetPendingCount() const { return static_cast<int>(p_expected.size()); }
  // Every dialog that came, described, in order.
  const std::vector<std::string>& GetSeen() const { return p_seen; }
  // The dialogs that came unexpected, also those whose exception the code
  // under test caught.
  const std::vector<std::string>& GetUnexpected() const { return p_unexpected; }
  // Raises EZqError listing the expected dialogs that did not come and the
  // unexpected ones that did; nothing when the script ran as written.
  void CheckAllAnswered() const;

 private:
  struct TExpectation {
    TZqDialogKind kind;
    std::string match;
    TAnswer answer;
    std::string Describe() const;
  };
  std::vector<TExpectation> p_expected;  // front first
  std::vector<std::string> p_seen;
  std::vector<std::string> p_unexpected;

  static bool Matches(const TExpectation& e, const TZqDialog& dialog);
};
