// Modal forms and message boxes a timer handler opens, worked from the tour
// while the host clock runs on: a cabin menu polling its buttons.
#include <gtest/gtest.h>

#include <sstream>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

namespace {

// A 10 ms timer whose first tick opens a form F (with a 10 ms timer of its
// own and a button OK) or asks a question; `ticks` prints both counts.
class HostTourRigModal : public ::testing::Test {
 protected:
  void SetUp() override {
    tour = std::make_unique<TZqTour>(host.Host(), host.Folder().Path().string());
    tour->Add("ticks", "ticks", [this](TArgs& a, std::ostream& out) {
      a.Done();
      out << "opener " << openerTicks << " menu " << menuTicks << "\n";
    });
    opener = Create<TTimer>(nullptr);
    opener->SetInterval(10);
    opener->OnTimer = [this](TObject*) {
      if (++openerTicks > 1) return;
      // Started as the menu opens, as the menu's own timer is.
      menuTimer = Create<TTimer>(nullptr);
      menuTimer->SetInterval(10);
      menuTimer->OnTimer = [this](TObject*) { ++menuTicks; };
      if (!asks) {
        form = Create<TForm>(nullptr);
        form->SetName("F");
        form->SetCaption("Cabin menu");
        auto* ok = CreateComponent<TButton>(form.get());
        ok->SetName("ButtonOK");
        ok->SetCaption("OK");
        ok->SetModalResult(mrOk);
        ok->SetParent(form.get());
        answer = form->ShowModal();
      } else {
        answer = MessageDlg("Leave the drive? What do you say?", mtConfirmation, mbYesNo, 0);
      }
      menuTimer.reset();
    };
  }
  // Runs the lines as the tour does, its dialog script answering; the log
  // of the lines, with the failure when one failed.
  std::string Tour(const std::string& lines) {
    const size_t from = host.LogText().size();
    std::istringstream script(lines);
    tour->Run(script, "modal");
    return host.LogText().substr(from);
  }

  TZqTestHost host;
  std::unique_ptr<TZqTour> tour;
  Owned<TTimer> opener;
  Owned<TTimer> menuTimer;
  Owned<TForm> form;
  bool asks = false;
  int openerTicks = 0;
  int menuTicks = 0;
  TModalResult answer = mrNone;
};

TEST_F(HostTourRigModal, AFormATimerOpenedRunsItsOwnTimerWhileTheOpenerWaits) {
  const std::string out = Tour(
      "expect form F do step 0.05; ticks; form F; click ButtonOK\n"
      "step 0.01\n"
      "ticks\n");
  // Opened at 10 ms; its 5 ticks at 20 to 60 ms; the opener's missed ticks
  // come as one once the form closed; the host's time only moves on.
  EXPECT_EQ(out,
            "clock at 0.06 s\n"
            "opener 1 menu 5\n"
            "form F \"Cabin menu\" 640x480\n"
            "  TButton ButtonOK \"OK\"\n"
            "form F: clicked ButtonOK\n"
            "clock at 0.06 s\n"
            "opener 2 menu 5\n");
  EXPECT_EQ(answer, mrOk);
}

TEST_F(HostTourRigModal, AMessageBoxATimerOpenedIsUpWhileItsLinesRunThenAnswered) {
  asks = true;
  // " do " before a word that is no command is the text's.
  const std::string out = Tour(
      "expect message What do you say? do step 0.02 2; ticks; step 0.01 = no\n"
      "step 0.01\n"
      "ticks\n");
  EXPECT_EQ(out,
            "clock at 0.05 s\n"
            "opener 1 menu 4\n"
            "clock at 0.06 s\n"
            "clock at 0.06 s\n"
            "opener 2 menu 5\n");
  EXPECT_EQ(answer, mrNo);
}

TEST_F(HostTourRigModal, ALineFailingInsideTheDialogFailsTheStepThatOpenedIt) {
  const struct {
    const char* script;
    const char* failure;
  } cases[] = {
      {"expect form F do step -1\nstep 0.01\n", "modal:2: The host clock moves on by a finite, non-negative step"},
      {"expect form F do frobnicate\nstep 0.01\n", "modal:2: unknown command \"frobnicate\""},
      // The form's own code ended the loop: what is left cannot run in it.
      {"expect form F do form F click ButtonOK; ticks\nstep 0.01\n", "modal:2: form F closed before \"ticks\" ran"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    openerTicks = menuTicks = 0;
    const std::string out = Tour(c.script);
    EXPECT_NE(out.find(c.failure), std::string::npos) << out;
    EXPECT_NEAR(host->Now(), 0.0, 1e-12);  // the failed steps took no time
    EXPECT_EQ(openerTicks, 1);
    opener->SetEnabled(false);
    opener->SetEnabled(true);
  }
}

}  // namespace
