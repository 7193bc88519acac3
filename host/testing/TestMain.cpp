// The main of every test program. A message box or dialog that a test did
// not answer itself (with a responder or a capture of its own) fails that
// test with the box's text, so no box goes unseen.
#include <gtest/gtest.h>

#include "Vcl/Dialogs.h"

namespace {

class TUnexpectedDialogs : public IZqDialogResponder {
 public:
  void Answer(TZqDialog& dialog) override {
    ADD_FAILURE() << "Unexpected " << dialog.Describe();
    dialog.Result = Dismissal(dialog);
  }

 private:
  // The answer that closes the box as Escape or its one button would.
  static TModalResult Dismissal(const TZqDialog& dialog) {
    if (dialog.Kind != TZqDialogKind::Message) return mrCancel;
    if (dialog.DefaultResult != mrNone) return dialog.DefaultResult;
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK, mbClose, mbAbort, mbIgnore, mbYes, mbRetry, mbAll, mbNoToAll,
                         mbYesToAll, mbHelp})
      if (dialog.Buttons.Contains(b)) return ModalResultOfButton(b);
    return mrOk;
  }
};

class TDialogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { SetDialogResponder(&p_responder); }
  void TearDown() override { SetDialogResponder(nullptr); }

 private:
  TUnexpectedDialogs p_responder;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TDialogEnvironment);
  return RUN_ALL_TESTS();
}
