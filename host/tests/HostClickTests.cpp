// Clicks as the user makes them: on buttons of hosted panels that the main
// window's ribbon groups show.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/ActnList.h"
#include "Vcl/ScriptedDialogs.h"
#include "Vcl/StdCtrls.h"

namespace {

// Plays a plug-in: a form that is never shown owns a panel with three buttons, and a ribbon group
// of the main window borrows the panel.
class HostClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetName("FormPlugin");
    panel = CreateComponent<TPanel>(form.get());
    panel->SetName("PanelTools");
    panel->SetParent(form.get());
    action = CreateComponent<TAction>(form.get());
    action->SetCaption("Run action");
    action->OnExecute = [this](TObject*) { ++executed; };
    // Has no caption of its own; it takes "Run action" from the action, and the click finds it by
    // that text.
    acting = Button("ButtonAct", "");
    acting->SetAction(action);
    hidden = Button("ButtonHidden", "Hidden one");
    hidden->SetVisible(false);
    disabled = Button("ButtonDisabled", "Disabled one");
    disabled->SetEnabled(false);
    group = host->MainForm().GetRibbonTab(10)->AddGroup("Tools", 100);
    group->SetControl(panel);
  }
  void TearDown() override {
    // The form is destroyed before the host, being declared after it, so the group must hand the
    // panel back first.
    host->MainForm().GetRibbonTab(10)->RemoveGroup(group);
    EXPECT_EQ(panel->GetParent(), form.get());  // given back
  }
  TButton* Button(const char* name, const char* caption) {
    auto* b = CreateComponent<TButton>(form.get());
    b->SetName(name);
    b->SetCaption(caption);
    b->SetParent(panel);
    return b;
  }
  std::string Refusal(TZqTour& tour, const std::string& line) { return ZqTourRefusal(tour, line); }

  TZqTestHost host;
  Owned<TForm> form;
  TPanel* panel = nullptr;
  TAction* action = nullptr;
  TButton *acting = nullptr, *hidden = nullptr, *disabled = nullptr;
  IZqRibbonGroup* group = nullptr;
  int executed = 0;
};

TEST_F(HostClicks, TheHostedPanelStandsOnTheShownMainWindowAndButtonsRunTheirAction) {
  EXPECT_NE(panel->GetParent(), form.get());
  EXPECT_FALSE(form->GetVisible());  // the plug-in's own form stays hidden
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("click Run action");
  EXPECT_EQ(executed, 1);
}

// Each refusal has to name its reason. The third click is tried from inside the responder, the
// only moment at which the dialog is open; returning mrCancel then ends ShowModal.
TEST_F(HostClicks, HiddenDisabledAndModalBlockedButtonsRefuse) {
  TZqTour tour(host.Host(), host.Folder().Path().string());
  EXPECT_NE(Refusal(tour, "click Hidden one").find("Cannot click"), std::string::npos);
  EXPECT_NE(Refusal(tour, "click Hidden one").find("it is hidden"), std::string::npos);
  EXPECT_NE(Refusal(tour, "click Disabled one").find("it is disabled"), std::string::npos);
  auto dialog = Create<TForm>(nullptr);
  dialog->SetName("FormAsk");
  TScriptedDialogResponder responder;
  TDialogResponderScope answering(&responder);
  std::string blocked;
  responder.ExpectForm("FormAsk", [&](TCustomForm&) {
    blocked = Refusal(tour, "click Run action");
    return mrCancel;
  });
  dialog->ShowModal();
  EXPECT_NE(blocked.find("the modal dialog TForm \"FormAsk\" is open"), std::string::npos) << blocked;
  // None of the refused clicks may have run the action, not even the one on the enabled button.
  EXPECT_EQ(executed, 0);
}

}  // namespace
