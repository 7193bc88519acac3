// The host's loop: timers on the host clock, work handed to the main thread,
// dialogs answered by the responder, and the ribbon that plug-ins fill.
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/ScriptedDialogs.h"
#include "Vcl/Thread.h"

namespace {

// After the three steps the host clock has moved 50, 110 and 360 ms since the timer was enabled,
// so the 100 ms interval has been passed 0, 1 and 3 times. The fire count follows the host clock,
// not real time, which lets the test run without waiting.
TEST(HostLoop, ATimerFiresWhenTheHostClockPassesItsInterval) {
  TZqTestHost host;
  Owned<TTimer> timer = Create<TTimer>(nullptr);
  int fired = 0;
  timer->OnTimer = [&](TObject*) { ++fired; };
  timer->SetInterval(100);
  timer->SetEnabled(true);
  host->Step(0.05);
  EXPECT_EQ(fired, 0);
  host->Step(0.06);
  EXPECT_EQ(fired, 1);
  host->Step(0.25);  // two more intervals pass within one step
  EXPECT_EQ(fired, 3);
  // Disabled, the timer lets a step of ten intervals pass without a further call.
  timer->SetEnabled(false);
  host->Step(1);
  EXPECT_EQ(fired, 3);
}

TEST(HostLoop, WorkFromAThreadRunsOnlyWhenTheHostPumps) {
  TZqTestHost host;
  // A default-constructed id stands for no thread, so it doubles as the sign that the queued work
  // has not run yet.
  std::thread::id ranOn;
  std::promise<void> queued;
  std::thread worker([&] {
    TThread::Queue(nullptr, [&] { ranOn = std::this_thread::get_id(); });
    queued.set_value();
  });
  // The main thread blocks here without pumping, so Queue has to return before its work is done.
  // If it waited for the work, this line would hang.
  queued.get_future().wait();
  worker.join();
  EXPECT_EQ(ranOn, std::thread::id());
  host->Step(0.02);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(HostLoop, DialogsGoToTheResponder) {
  TZqTestHost host;
  TScriptedDialogResponder responder;
  // Declared after the responder, so the scope is destroyed first and never outlives the object it
  // points to.
  TDialogResponderScope scope(&responder);
  // Part of the text is enough to match: "Overwrite" answers "Overwrite the log file?".
  responder.ExpectMessage("Overwrite", mrNo);
  EXPECT_EQ(MessageDlg("Overwrite the log file?", mtConfirmation, mbYesNo, 0), mrNo);
  // The one expectation is used up by now, so this message box comes back as an exception that
  // carries its text.
  try {
    ShowMessage("Something nobody expected");
    FAIL() << "an unexpected message box went unnoticed";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("Something nobody expected"), std::string::npos) << e.what();
  }
}

TEST(HostRibbon, APluginsGroupIsClickedByCaptionAndGoesAtUnload) {
  TZqTestHost host;
  // Taken before the plug-in loads, so that the last check can demand exactly the same ribbon
  // after unloading.
  const std::string before = host->MainForm().DescribeRibbon();
  ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/RibbonButtons.so")) << host.LogText();
  IZqRibbonTab* tab = host->GetMainForm()->GetRibbonTab(10);
  ASSERT_EQ(tab->GetGroupCount(), 1);
  EXPECT_EQ(tab->GetGroup(0)->GetName(), "Demo");
  EXPECT_EQ(tab->GetGroup(0)->GetWidth(), 128);
  EXPECT_NE(host->MainForm().DescribeRibbon().find("Demo(500) \"Demo\" [\"Start demo\", \"Stop demo\"]"),
            std::string::npos)
      << host->MainForm().DescribeRibbon();

  TZqTour tour(host.Host(), host.Folder().Path().string());
  // Stop goes first and leaves 2 in the variable, so the 1 read afterwards can come only from the
  // second click.
  tour.Execute("click Stop demo");
  EXPECT_EQ(host->GetUserVariable(7), 2);
  tour.Execute("click Start demo");
  EXPECT_EQ(host->GetUserVariable(7), 1);
  EXPECT_THROW(tour.Execute("click Nothing like it"), EZqError);

  host->UnloadAllPlugins();
  EXPECT_EQ(host->MainForm().DescribeRibbon(), before);
}

// Groups are sorted by ascending number, not by the order of adding. Middle and MiddleToo share
// 3000 and stay in the order they were added.
TEST(HostRibbon, GroupsKeepTheirOrder) {
  TZqTestHost host;
  IZqRibbonTab* tab = host->GetMainForm()->GetRibbonTab(10);
  IZqRibbonGroup* late = tab->AddGroup("Late", 6000);
  tab->AddGroup("Early", 1000);
  tab->AddGroup("Middle", 3000);
  tab->AddGroup("MiddleToo", 3000);
  std::vector<std::string> names;
  for (int i = 0; i < tab->GetGroupCount(); ++i) names.push_back(tab->GetGroup(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Early", "Middle", "MiddleToo", "Late"}));
  tab->RemoveGroup(late);
  EXPECT_EQ(tab->GetGroupCount(), 3);
  // A tab number that does not exist gives null rather than an exception.
  EXPECT_EQ(host->GetMainForm()->GetRibbonTab(12), nullptr);
  IZqRibbonTab* own = host->GetMainForm()->GetRibbon()->AddTab("Brakes", 20000);
  EXPECT_EQ(host->GetMainForm()->FindRibbonTab("Brakes"), own);
}

}  // namespace

namespace {

TEST(HostTour, AnswersDialogsFromItsScriptAndFailsOnOthers) {
  TZqTestHost host;
  ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/RibbonButtons.so"));
  // The demo's buttons ask nothing; a time-step handler stands in for a
  // plug-in that asks the user.
  int owner = 0;
  TModalResult answered = mrNone;
  // The address of owner serves as the key of the hook; its value is not used.
  HookEvent<ZqEvent::TimeStep>(&host.Host(), &owner, [&](double) {
    answered = MessageDlg("Save the recording?", mtConfirmation, mbYesNo, 0);
  });
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script(
      "expect message the recording = no\n"
      "step 0.1\n"
      "step 0.1\n");
  EXPECT_EQ(tour.Run(script, "tour"), 1);
  EXPECT_EQ(answered, mrNo);
  EXPECT_NE(host.LogText().find("tour:3: "), std::string::npos) << host.LogText();
  EXPECT_NE(host.LogText().find("Save the recording?"), std::string::npos) << host.LogText();
}

}  // namespace
