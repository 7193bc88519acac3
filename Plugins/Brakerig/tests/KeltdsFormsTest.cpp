// Brakerig in the host: the package and its ribbon, the settings form and
// the user-variable form.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/KELTDSSimulation.h"
#include "MainForm.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginControls/Environment.h"
#include "keltdsParameterSettingsData.h"
#include "keltdsRegistrySettings.h"
#include "windows/keltdsSettingForm.h"
#include "keltdsUDPSettingData.h"
#include "windows/keltdsUserVariableForm.h"

namespace {

// The package test walks this list twice: after loading each event must have exactly one handler,
// after unloading none.
constexpr PluginEventType EVENTS[] = {ZqEvent::StartDriving, ZqEvent::StopDriving, ZqEvent::TimeStep,
                                      ZqEvent::ProjectLoaded, ZqEvent::AbleMenus};

// A host with its own settings folder.
class KeltdsInHost : public ::testing::Test {
 protected:
  // The test's own folder must be in place before anything reads a setting. The host already
  // exists here, since members are built before SetUp runs, but the controller does not, so it
  // starts from this folder.
  void SetUp() override {
    ZqSetSettingsFolder(p_settings.Path().string());
    ZqReloadSettings();
  }
  void TearDown() override {
    // The controller goes first, while the settings groups it works with are still cached.
    // Finalize then writes the used groups to the temporary folder, which still exists at this
    // point, and empties the cache, so the next test loads from its own store.
    controller.reset();
    keltdsRegistrySettingsClass::Finalize();
    responder.CheckAllAnswered();
  }
  // Left to each test rather than to SetUp, so that a test can save settings first and have the
  // controller start with them.
  void Make() { controller = Create<TKELTDSSimulation>(); }
  TFormRibbonConfig& Form() { return *controller->RiboonsManager().ConfigForm(); }
  TUserVariableForm& Variables() { return *controller->RiboonsManager().UserVariableForm(); }

  TZqTempFolder p_settings;
  TZqTestHost host;
  TScriptedDialogResponder responder;
  // Holds the address of responder, so it is declared after it: members are destroyed in reverse
  // order and the scope ends first.
  TDialogResponderScope answering{&responder};
  Owned<TKELTDSSimulation> controller;
};

// ------------------------------------------------------------ package, ribbon

using KeltdsRibbon = KeltdsInHost;

TEST_F(KeltdsRibbon, ThePackageRegistersItsObjectHooksFiveEventsAndBuildsItsTab) {
  ASSERT_TRUE(host.LoadPlugin("Brakerig")) << host.LogText();
  const TZqLoadedPlugin& plugin = *host->Plugins().back();
  EXPECT_TRUE(plugin.userPlugin);
  EXPECT_EQ(plugin.name, "Brakerig");
  EXPECT_EQ(plugin.version, "14.1.0");
  for (PluginEventType event : EVENTS) EXPECT_EQ(host->GetEventHandlers(event).size(), 1u) << int(event);

  IZqRibbonTab* tab = ZqMust(host->GetMainForm()->FindRibbonTab("Keltonia"));
  ASSERT_EQ(tab->GetGroupCount(), 1);
  IZqRibbonGroup* group = tab->GetGroup(0);
  EXPECT_EQ(group->GetName(), "Keltonia");
  EXPECT_EQ(group->GetOrder(), 2);
  EXPECT_EQ(group->GetCaption(), "ドライブシミュレータ");
  TWinControl* panel = ZqMust(group->GetControl());
  std::vector<std::string> captions;
  for (int i = 0; i < panel->GetControlCount(); ++i) captions.push_back(panel->GetControl(i)->GetCaption());
  // The comparison is exact, so the order of the controls and the mix of wide and narrow blanks
  // inside the captions are part of what is checked.
  EXPECT_EQ(captions, (std::vector<std::string>{"接続開始　　  　ハンドルブレーキ", "接続停止　　　   ハンドルブレーキ",
                                                "接続開始　       アクセル", "接続停止        　アクセル", "設定"}));

  // The tab pointer is used again after this call, which works only because unloading removes the
  // group and leaves the tab.
  host->UnloadAllPlugins();
  for (PluginEventType event : EVENTS) EXPECT_TRUE(host->GetEventHandlers(event).empty()) << int(event);
  EXPECT_EQ(tab->GetGroupCount(), 0);  // the tab itself stays
}

TEST_F(KeltdsRibbon, DisplaysRoundHalvesToEvenAndShowTheirUnits) {
  Make();
  keltdsRiboonsManagerClass& ribbon = controller->RiboonsManager();
  ribbon.SetRealSteeringState(12.3456f);
  EXPECT_EQ(Form().EditSteeringRealState->GetText(), "12.35°");
  ribbon.SetRealBrakeState(0.1f);
  EXPECT_EQ(Form().EditBrakeRealState->GetText(), "0.1m");
  // 0.125 is exact in binary, so it is a true tie: half to even gives 0.12, where half up would
  // give 0.13. 12.3456 above is no tie and rounds to 12.35 either way.
  ribbon.SetRealACCState(0.125f);
  EXPECT_EQ(Form().EditAcceleratorPedalRealState->GetText(), "0.12V");
  ribbon.SetTerravoxSteeringInputState(0.5f);
  EXPECT_EQ(Form().EditSteeringCurrentInput->GetText(), "0.5");
}

TEST_F(KeltdsRibbon, AStartCommandOfALinkSwitchedOffDoesNothing) {
  Make();
  keltdsRiboonsManagerClass& ribbon = controller->RiboonsManager();
  ribbon.ButtonUDPStartClick();  // the link is off by default
  EXPECT_FALSE(controller->IsUDPConnected());
  // With the link off neither button is offered, not even Start, although nothing is connected.
  ribbon.SetIconEnable();
  EXPECT_FALSE(ribbon.ButtonUDPStart->GetEnabled());
  EXPECT_FALSE(ribbon.ButtonUDPStop->GetEnabled());
}

// ------------------------------------------------------------ settings form

using KeltdsSettingsForm = KeltdsInHost;

TEST_F(KeltdsSettingsForm, UntickingTheLinkUnticksItsBoxesStopsTheLinksAndEnablesApply) {
  auto& udp = *keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>();
  udp.SetConnectEnable(true);
  udp.SetLogEnable(true);
  // Port 0 lets the system pick a free port, so the test does not depend on a particular one being
  // available.
  udp.SetRecvPort(0);
  udp.SaveToRegistry();
  Make();
  controller->StartUDP();
  ASSERT_TRUE(controller->IsUDPConnected());
  controller->RiboonsManager().SettingsButtonClick();
  TFormRibbonConfig& f = Form();
  ASSERT_TRUE(f.GetVisible());
  EXPECT_FALSE(f.ButtonApply->GetEnabled());
  EXPECT_TRUE(controller->IsUDPConnected());  // filling the form stops nothing
  // Click toggles the box. It unticks here because the form was filled from the saved
  // ConnectEnable, which is true.
  f.CheckBoxUDPEnable->Click();
  // LogEnable was saved as true, so its box has a tick to lose. The settings behind the others are
  // off by default, so for them the disabled state is the stronger check.
  for (TCheckBox* box : {f.CheckBoxUDPOnlyDriving, f.CheckBoxUDPLogEnable, f.CheckBoxUDPLogOnlyDriving,
                         f.CheckBoxSteeringEnable, f.CheckBoxBrakeEnable}) {
    EXPECT_FALSE(box->GetChecked()) << box->GetName();
    EXPECT_FALSE(box->GetEnabled()) << box->GetName();
  }
  // The link stops at the click itself, while the setting changes only with Apply below.
  EXPECT_FALSE(controller->IsUDPConnected());
  EXPECT_TRUE(f.ButtonApply->GetEnabled());
  f.ButtonApply->Click();
  // udp is the cached group, the same object the form writes to, so the new value shows without
  // loading again.
  EXPECT_FALSE(udp.ConnectEnable());
  EXPECT_FALSE(f.ButtonApply->GetEnabled());
  EXPECT_FALSE(controller->RiboonsManager().ButtonUDPStart->GetEnabled());
}

TEST_F(KeltdsSettingsForm, ALimitIsSavedAsItIsTypedAndUsedAtTheNextStep) {
  auto& parameters = *keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>();
  parameters.SetBrakeMax(0.5f);
  parameters.SaveToRegistry();
  Make();
  controller->RiboonsManager().SettingsButtonClick();
  TFormRibbonConfig& f = Form();
  // 0.505 differs from the saved 0.5 by 0.005. That is too little to enable Apply, yet the limit
  // is stored all the same.
  f.ZqFloatSpinEditBrakeInputMax->SetTextAsUser("0.505");
  EXPECT_FALSE(f.ButtonApply->GetEnabled());  // within a hundredth
  // Reads the store directly, because the cached group would show the new limit even if nothing
  // had been written.
  std::optional<TZqRegistryValue> stored =
      TZqRegistryKey(keltdsRegistryKey() + "\\keltdsParameterSettings").ReadValue("BrakeMax");
  ASSERT_TRUE(stored.has_value());
  // 0.505 has no exact float. The nearest one, widened to double and written with 15 significant
  // digits, gives this text.
  EXPECT_EQ(stored->text, "0.504999995231628");  // saved at once, without apply
  controller->OnTimeStep(0.05);
  EXPECT_FLOAT_EQ(controller->InputMaxMinValue().BrakeMax, 0.505f);
}

TEST_F(KeltdsSettingsForm, LoggingALinkThatConnectsOnlyWhileDrivingLogsOnlyWhileDriving) {
  Make();
  TFormRibbonConfig& f = Form();
  f.Show();
  // The order of clicks matters: the dependent boxes are disabled while the link is unticked, and
  // the driving-only box must be ticked before logging is switched on for the last tick to follow
  // by itself.
  f.CheckBoxUDPEnable->Click();
  f.CheckBoxUDPOnlyDriving->Click();
  f.CheckBoxUDPLogEnable->Click();
  EXPECT_TRUE(f.CheckBoxUDPLogOnlyDriving->GetChecked());
}

// ------------------------------------------------------------ user variables

using KeltdsUserVariableForm = KeltdsInHost;

TEST_F(KeltdsUserVariableForm, ANewInstallationShowsTheFirstTwentyVariablesSwitchedOff) {
  Make();
  TUserVariableForm& form = Variables();
  // By default each field's variable number equals its own index, and the shown text ends in two
  // blanks that the comparison includes.
  for (int i = 0; i < KELTDS_USER_VARIABLE_COUNT; ++i)
    EXPECT_EQ(form.Box(static_cast<TkeltdsUserVariable>(i))->GetText(), "var" + std::to_string(i) + "  ");
  EXPECT_FALSE(form.CheckBoxUserVarEnable->GetChecked());
}

TEST_F(KeltdsUserVariableForm, ABoxOffersTheFreeVariablesThenNone) {
  Make();
  TComboBox* box = Variables().Box(TkeltdsUserVariable::strgAng);
  box->DropDown();
  const TStrings& items = box->GetItems();
  // The twenty boxes hold var0 to var19, which leaves 492 free variables, var20 to var511, plus
  // the empty entry at the end: 493 items.
  ASSERT_EQ(items.GetCount(), 512 - 20 + 1);
  EXPECT_EQ(items[0], "var20  ");
  EXPECT_EQ(items[items.GetCount() - 2], "var511  ");
  EXPECT_EQ(items[items.GetCount() - 1], "");
  EXPECT_EQ(box->GetText(), "var0  ");  // still its own choice
}

TEST_F(KeltdsUserVariableForm, NoneSavesFiveHundredTwelveAndKeysChangeNothing) {
  Make();
  TUserVariableForm& form = Variables();
  // The form is shown from within ButtonUserVariableClick, so these steps must be registered
  // before that call and run during it.
  responder.ExpectForm("UserVariableForm", [&](TCustomForm&) -> TModalResult {
    TComboBox* volts = form.Box(TkeltdsUserVariable::voltInput);
    // The empty entry is stored as 512, one past the last variable number, 511.
    volts->SelectItem("");
    TComboBox* angle = form.Box(TkeltdsUserVariable::strgAng);
    angle->PressKey('7', {}, '7');
    EXPECT_EQ(angle->GetText(), "var0  ");
    form.CheckBoxUserVarEnable->Click();
    form.Button1->Click();
    return mrOk;
  });
  controller->RiboonsManager().ButtonUserVariableClick();
  auto& saved = *keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>();
  EXPECT_EQ(saved.Number(TkeltdsUserVariable::voltInput), 512);
  EXPECT_EQ(saved.Number(TkeltdsUserVariable::strgAng), 0);
  EXPECT_TRUE(saved.UserVariableEnable());
  // The pedal voltage goes to no variable now.
  host->SetUserVariable(14, 3);
  controller->OnTimeStep(0.05);
  // The switch was saved as on, so variable 14 keeps its 3 because of the empty choice and not
  // because output is off.
  EXPECT_EQ(host->GetUserVariable(14), 3);
}

}  // namespace
