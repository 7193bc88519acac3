/*
 * Turns a message kind into a dialog's icon and buttons, shows it, with a time limit if one is
 * given, and reports whether the user agreed.
 */
#include "HelmdeckMessageBoxes.h"

#include "Vcl/Dialogs.h"

bool HelmdeckMessageBoxes(THelmdeckMessage kind, const std::string& text, int timeOutSeconds) {
  TMsgDlgType type = mtInformation;
  TMsgDlgButtons buttons{mbOK};
  switch (kind) {
    case THelmdeckMessage::Plain:
      // Ignores timeOutSeconds and reports agreement whatever happens.
      ShowMessage(text);
      return true;
    case THelmdeckMessage::Error: type = mtError; break;
    case THelmdeckMessage::Information: break;
    case THelmdeckMessage::OkCancel: buttons = mbOKCancel; break;
    case THelmdeckMessage::YesNo:
      type = mtConfirmation;
      buttons = mbYesNo;
      break;
  }
  const TModalResult result = timeOutSeconds > 0 ? ZqMessageDlgTimeOut(text, type, buttons, 0, timeOutSeconds)
                                                 : MessageDlg(text, type, buttons, 0);
  // mrYes counts too, since YesNo has no OK button.
  return result == mrOk || result == mrYes;
}
