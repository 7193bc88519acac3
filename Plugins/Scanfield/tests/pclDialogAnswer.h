// A dialog responder for tests: answers every dialog with one result and
// keeps the texts it was asked.
#pragma once

#include <string>
#include <vector>

#include "Vcl/Dialogs.h"

class TDialogAnswer : public IZqDialogResponder {
 public:
  explicit TDialogAnswer(TModalResult aResult) : p_Result(aResult) {}
  void Answer(TZqDialog& aDialog) override {
    Asked.push_back(aDialog.Text);
    aDialog.Result = p_Result;
  }
  std::vector<std::string> Asked;

 private:
  TModalResult p_Result;
};
