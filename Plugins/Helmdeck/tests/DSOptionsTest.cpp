// The options dialog in a host of its own: the rig kinds and their pages,
// OK, Cancel, Reset and Help, the cabin settings with their calibration,
// the remote-control group and the 3-DOF platform page.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "DSOptions.h"
#include "HalvarSimMortionControl.h"
#include "HelmdeckMain.h"
#include "HelmdeckUtils.h"
#include "InputOutputThread.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "SENSOWheelThread.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "Windows/HtmlHelp.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Tests the options dialog in a simulated host by clicking its controls, typing into its fields
// and answering its message boxes from a script, then checks the rig mappings, stored settings and
// globals. The base fixture works in a fixed order: load the plugin, create the dialog on it, then
// show it. Rig tests also fill the input snapshot of an idle thread object by hand and run the
// rig's handler on it. Derived fixtures prepare particular pages, and teardown unwinds the globals
// the tests share.
template <class T, class V>
void Put(T& field, V value) {
  // Casts to the field's own type, so the tests can hand the same double or int to input arrays
  // whatever numeric type these hold.
  field = static_cast<std::remove_reference_t<T>>(value);
}

class DSOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the plugin is loaded, so that settings are read from and written to this test's
    // temporary folder.
    host.SetSettingsFolder((folder.Path() / "settings").string());
    // Starts without any service; a test that needs the touch-screen services lists them itself.
    ZqSetServices({});
  }
  void TearDown() override {
    // The dialog was created on the plugin object, so it has to go before the plugin is unloaded.
    dialog.reset();
    Helmdeck::UnloadPlugin();
    ZqSetServices({});
    if (ownThread) {
      // Takes back the object that StandardRig released into the global pointer. The pointer is
      // cleared first and the thread is deleted at the end of this block, so the global does not
      // point at a dead object.
      Owned<TInputOutputThread> thread(InputOutputThread);
      InputOutputThread = nullptr;
    }
  }
  TZqHelmdeck& Load() {
    Helmdeck::LoadPlugin();
    return *ZqMust(ZqHelmdeck.get());
  }
  // The dialog shown (not modally), as the options command makes it.
  TDSOptionsForm& Open() {
    // Loads the plugin only when none is loaded, so a test can call Load first, set the kind, and
    // still get its dialog on that same plugin object.
    TZqHelmdeck& helmdeck = ZqHelmdeck ? *ZqHelmdeck : Load();
    dialog = Create<TDSOptionsForm>(nullptr, helmdeck);
    // The dialog works on a rig of its own. Filling it from the plugin's rig makes the fields
    // start from the values in force.
    dialog->ZqNerevoSimulation1->LoadMappingFromBuddy(helmdeck.GetNerevoSimulation());
    return *dialog;
  }
  void Show() { dialog->Show(); }
  std::vector<std::string> Tabs() const {
    std::vector<std::string> tabs;
    // A hidden page control counts as having no tabs, whatever the flags of its single pages say.
    if (!dialog->TntPageControlDSOptions->GetVisible()) return tabs;
    for (int i = 0; i < dialog->TntPageControlDSOptions->GetPageCount(); ++i)
      if (dialog->TntPageControlDSOptions->GetPage(i)->GetTabVisible())
        tabs.push_back(dialog->TntPageControlDSOptions->GetPage(i)->GetCaption());
    return tabs;
  }
  std::string Setting(const std::string& sub, const std::string& key) {
    // The fallback "(none)" tells a key that was not written from one stored with an empty text.
    return globalEnvironment->ReadStringFrom("Helmdeck", sub, key, "(none)");
  }
  // A standard cabin on a thread object that is not open: the tests publish
  // its inputs as a cycle of the thread would.
  TZqNerevoSimulation& StandardRig(DSUSBDriversType driver, KivraType box, DSType kind = Nerevo_StandardDS) {
    // Reuses a thread object that already exists. One made here is released into the global
    // pointer, and ownThread tells TearDown that it has to delete it.
    if (!InputOutputThread) {
      InputOutputThread = Create<TInputOutputThread>("I/O Thread").release();
      ownThread = true;
    }
    // The kind is set on the plugin before Open, so the dialog is created with the kind already in
    // place.
    Load().SetCurrentDSType(kind);
    TDSOptionsForm& form = Open();
    TZqNerevoSimulation& rig = *form.ZqNerevoSimulation1;
    // Every kind but the standing one becomes standardDS here, since the rig is told apart only as
    // standing or standard.
    rig.SetCurrentDSType(kind == Nerevo_StandingDS ? standingDS : standardDS);
    rig.SetCurrentUSBDriversType(driver);
    rig.SetCurrentKivraType(box);
    return rig;
  }
  // Plays one cycle of the I/O thread: the callback changes a fresh input set, then the dialog's
  // rig handles it. Status 3, the default, is the one shown as "normal"; tests pass 5, shown as
  // "failed", to see how readings are withdrawn.
  void Publish(const std::function<void(InputSynchroMembers&)>& change, int status = 3) {
    {
      // The snapshot is written under the thread's lock. The inner block gives the lock up before
      // the rig's handler runs, so a handler that takes it does not wait on its own caller.
      std::lock_guard lock(InputOutputThread->myMembersCriticalSection);
      // Begins from initialised members at each call, so an axis set by an earlier Publish does
      // not linger in this one.
      InitInputMembers(IO_inputMembers);
      IO_inputMembers.hardConnected = true;
      IO_inputMembers.connectionStatus = static_cast<uint8_t>(status);
      change(IO_inputMembers);
    }
    dialog->ZqNerevoSimulation1->OnNerevoSimulation(nullptr);
  }

  // The order of these members matters: the host refers to log and the scope points at responder,
  // so each is declared after the object it uses and destroyed before it.
  TZqTempFolder folder;
  std::ostringstream log;
  TTerravoxHost host{log};
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
  Owned<TDSOptionsForm> dialog;
  // True once StandardRig has put a thread object of its own into the global pointer.
  bool ownThread = false;
};

// ------------------------------------------------------------ the frame

TEST_F(DSOptions, TheKindListOffersThreeKindsAndSelectsNoneForAnUnofferedOne) {
  Open();
  Show();
  EXPECT_EQ(dialog->ComboBoxSimulatorType->GetItems().ToVector(),
            (std::vector<std::string>{"USB Game controller", "TOLMAR Simulator", "3DOF Motion Platform"}));
  EXPECT_EQ(dialog->ComboBoxSimulatorType->GetItemIndex(), 0);
  EXPECT_EQ(dialog->GetCaption(), "Drive Simulator Options");
  // The plugin accepts this kind although the list does not offer it, so showing the form again
  // has to drop the earlier selection 0 and give -1.
  ZqHelmdeck->SetCurrentDSType(halvar_XPSimulator);
  dialog->FormShow();
  EXPECT_EQ(dialog->ComboBoxSimulatorType->GetItemIndex(), -1);
  EXPECT_EQ(dialog->ComboBoxTolmarType->GetItems().ToVector(),
            (std::vector<std::string>{"Vessa Auto", "Vessa Manual", "Pryn ASWS"}));
}

TEST_F(DSOptions, EachKindShowsThePagesOfTheTable) {
  Open();
  Show();
  // The captions stand in page order, because the comparison is ordered and the first one must
  // also be the active page.
  const std::pair<DSType, std::vector<std::string>> cases[] = {
      {gameControllerDS, {"SENSO-Wheel Settings"}},
      {Nerevo_StandardDS, {"Cabin Settings", "Drive Simulator -> Terravox", "Terravox -> Drive Simulator"}},
      {Nerevo_StandingDS, {"Cabin Settings", "Drive Simulator -> Terravox"}},
      {Nerevo_MotionPlatform,
       {"Cabin Settings", "Drive Simulator -> Terravox", "Terravox -> Drive Simulator", "3DOF Motion Platform",
        "Motion Platform Properties"}},
      {halvar_XPSimulator, {"Cabin Settings", "HalvarDS Settings", "Halvar Motion Platform Properties"}},
  };
  for (const auto& [kind, tabs] : cases) {
    ZqHelmdeck->SetCurrentDSType(kind);
    dialog->FormShow();
    EXPECT_EQ(Tabs(), tabs) << kind;
    EXPECT_EQ(dialog->TntPageControlDSOptions->GetActivePage()->GetCaption(), tabs.front());
    EXPECT_EQ(dialog->PanelConnection->GetVisible(), kind != gameControllerDS);
    // The standing rig and the platform share pages with the standard cabin, but only the standard
    // kind offers a choice of Tolmar type.
    EXPECT_EQ(dialog->ComboBoxTolmarType->GetVisible(), kind == Nerevo_StandardDS);
  }
  // Without a SENSO-Wheel the game controller shows no page control at all.
  TSENSOWheelThread* wheel = std::exchange(SENSOWheelInterface, nullptr);
  // The wheel pointer is taken away for a single FormShow and put back right after it. Until then
  // the local variable is the only holder of the pointer.
  ZqHelmdeck->SetCurrentDSType(gameControllerDS);
  dialog->FormShow();
  SENSOWheelInterface = wheel;
  EXPECT_FALSE(dialog->TntPageControlDSOptions->GetVisible());
}

TEST_F(DSOptions, ReChoosingThePlatformRefreshesReChoosingTolmarDoesNothing) {
  TZqHelmdeck& helmdeck = Load();
  helmdeck.SetCurrentDSType(Nerevo_MotionPlatform);
  Open();
  Show();
  // The "x" is a marker: it is replaced when the dialog is filled again and survives when it is
  // not.
  dialog->EditStatus->SetText("x");
  dialog->ComboBoxSimulatorType->SelectItem("3DOF Motion Platform");
  EXPECT_EQ(dialog->EditStatus->GetText(), "unknown");
  EXPECT_FALSE(dialog->ZqNerevoSimulation1->connection);

  helmdeck.SetCurrentDSType(Nerevo_StandardDS);
  dialog->FormShow();
  dialog->EditStatus->SetText("x");
  // The kind is already the chosen one, so the marker must still be there afterwards. The platform
  // above behaves differently and refreshes on the same choice.
  dialog->ComboBoxSimulatorType->SelectItem("TOLMAR Simulator");
  EXPECT_EQ(dialog->EditStatus->GetText(), "x");
  EXPECT_EQ(helmdeck.GetCurrentDSType(), Nerevo_StandardDS);
}

TEST_F(DSOptions, EachTolmarTypeReleasesAndReopensTheRig) {
  Load().SetCurrentDSType(Nerevo_StandardDS);
  Open();
  Show();
  // No box is attached here: each reopening tells that the board did not answer.
  for (const KivraType kind : {_Kivra_Pryn_ASWS, _Kivra_Vessa_Manual, _Kivra_Vessa_Auto}) {
    // The answer is queued before the selection because the message box opens inside SelectItem.
    // CheckAllAnswered then proves that the box really appeared.
    responder.ExpectMessage("connection with the control board failed", mrOk);
    // The enumerator serves as the item index, so the order of the list and the values of the type
    // must agree; the check on the rig's type fails if they drift apart.
    dialog->ComboBoxTolmarType->SelectItem(kind);
    responder.CheckAllAnswered();
    EXPECT_EQ(dialog->ZqNerevoSimulation1->GetCurrentKivraType(), kind);
    EXPECT_FALSE(dialog->ZqNerevoSimulation1->GetInputMembers().hardConnected);
    // The changing mode has to end even when the reopening failed, as it does here each time.
    EXPECT_FALSE(dialog->GetChangingMode());
  }
}

TEST_F(DSOptions, BothTouchScreenServicesRunningRefuseTolmarWithTheKindAlreadyChanged) {
  // Both services are listed as running, which is the combination that makes the dialog refuse the
  // Tolmar kind.
  ZqSetServices({{DRIVER_NAMES[_driverConflict2], true, ""}, {DRIVER_NAMES[_driverConflict3], true, ""}});
  Open();
  Show();
  dialog->EditStatus->SetText("x");
  responder.ExpectMessage("touch screen drivers conflicts", mrOk);
  dialog->ComboBoxSimulatorType->SelectItem("TOLMAR Simulator");
  responder.CheckAllAnswered();
  // The kind is assigned before the refusal, so it stays at the new value while the rest of the
  // dialog keeps its old contents.
  EXPECT_EQ(ZqHelmdeck->GetCurrentDSType(), Nerevo_StandardDS);
  EXPECT_EQ(dialog->EditStatus->GetText(), "x");  // not rebuilt
}

TEST_F(DSOptions, OkUnchangedStoresThePlatformSettingsAndStopsTheLinkForTheGameController) {
  Open();
  Show();
  InitializeNerevoNetworkUnit();
  const int port = COMMUNICATION_PORT;
  // Port 0 lets the system pick a free port, so the link can open whatever else is running on the
  // machine.
  COMMUNICATION_PORT = 0;
  ASSERT_TRUE(TheNerevoNetworkManager->ConnectNetwork());
  // The test does not write the old number back to the global itself; it hands it to the dialog's
  // copy before OK is clicked.
  dialog->copy_COMMUNICATION_PORT = static_cast<uint16_t>(port);
  dialog->ButtonOK->Click();
  EXPECT_EQ(dialog->GetModalResult(), mrOk);
  // The link was open before the click, as asserted above, so finding it inactive shows that OK
  // closed it for the game controller.
  EXPECT_FALSE(TheNerevoNetworkManager->GetActive());
  // Read from the stored settings and not from the dialog, which proves that OK writes these
  // values even when no field was edited.
  EXPECT_EQ(Setting("Helmdeck", "Max_Roll"), "70000");
  EXPECT_EQ(Setting("", "SERVERIP"), SERVERIP);
  EXPECT_EQ(Setting("HalvarDS\\COM_MOTION", "UsePlatformDefaults"), HALVARDS_USE_PLATFORM_DEFAULT ? "1" : "0");
}

TEST_F(DSOptions, ResetKeepsThePedalReverseFlagsAndShowsAgain) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Vessa_Auto);
  Show();
  // Four mappings are moved away from their defaults. Reset must bring the steering flag back to
  // false, 90 back to 540 and 5 back to 728, but leave the pedal flag as it was set.
  rig.Mappings().accelerationPedalReverse = true;
  rig.Mappings().steeringWheelReverse = true;
  rig.Mappings().maxSteeringAngle = 90;
  rig.Mappings().brakeMinNew = 5;
  dialog->TntButtonReset->Click();
  EXPECT_TRUE(rig.Mappings().accelerationPedalReverse);
  EXPECT_FALSE(rig.Mappings().steeringWheelReverse);
  EXPECT_EQ(rig.Mappings().maxSteeringAngle, 540);
  EXPECT_EQ(rig.Mappings().brakeMinNew, 728);
  EXPECT_TRUE(dialog->Timer1->GetEnabled());  // FormShow ran again
  // The field is checked as well as the mapping, because a reset that skipped the refill would
  // leave an old number on screen for the user to confirm.
  EXPECT_EQ(dialog->SpinEditBrakeMin->GetValue(), 728);
}

TEST_F(DSOptions, ResetGivesTheHalvarPedalsTheirOwnVoltageDefaults) {
  Load().SetCurrentDSType(halvar_XPSimulator);
  Open();
  THalvarDSAnalogIOClass& analog = dialog->GetZqHalvarSimulation()->dsIOManager().Analog();
  // These voltages differ from the expected defaults, so the checks cannot pass by accident: 4.5
  // has to become 1.0 and 0.7 has to become 0.0 for both pedals.
  analog.max_AccTension = analog.max_BrakeTension = 4.5;
  analog.min_AccTension = analog.min_BrakeTension = 0.7;
  Show();
  dialog->TntButtonReset->Click();
  EXPECT_DOUBLE_EQ(analog.max_AccTension, 1.0);
  EXPECT_DOUBLE_EQ(analog.min_AccTension, 0.0);
  EXPECT_DOUBLE_EQ(analog.max_BrakeTension, 1.0);
  EXPECT_DOUBLE_EQ(analog.min_BrakeTension, 0.0);
  EXPECT_DOUBLE_EQ(dialog->GetZqHalvarSimulation()->GetDSS_SteeringResponsiveness(), 1.3);
}

TEST_F(DSOptions, AGroupPassesItsEnabledStateOnButNotIntoTheLivePage) {
  Load().SetCurrentDSType(Nerevo_StandardDS);
  Open();
  Show();
  // This extra check box sits on the live output page, so it shows whether the disabling stops
  // before that page while fields on other pages are reached.
  TCheckBox* live = CreateControl<TCheckBox>(dialog.get(), dialog->TntTabSheetOutput, "CheckBoxLive", 8, 8, 80, 17);
  // Remembers the sheet's state instead of assuming it, since the call has to leave it unchanged
  // whether it was enabled or not.
  const bool liveSheet = dialog->TntTabSheetOutput->GetEnabled();
  dialog->PassEnabledState(dialog->TntPageControlDSOptions, false);
  EXPECT_FALSE(dialog->SpinEditBrakeMin->GetEnabled());
  EXPECT_FALSE(dialog->EditListeningPort->GetEnabled());
  EXPECT_TRUE(live->GetEnabled());
  EXPECT_EQ(dialog->TntTabSheetOutput->GetEnabled(), liveSheet);
}

TEST_F(DSOptions, StatusCodesShowTheirTexts) {
  Open();
  // Codes 1 to 7 have texts of their own. The 9 lies beyond them and must fall back to "unknown",
  // the same text as 0.
  const std::pair<int, const char*> cases[] = {{0, "unknown"},    {1, "power up"}, {2, "calibration"},
                                               {3, "normal"},     {4, "power down"}, {5, "failed"},
                                               {6, "position recovery"}, {7, "ready"}, {9, "unknown"}};
  for (const auto& [status, text] : cases) {
    dialog->ZqNerevoSimulation1ChangeStatus(status);
    EXPECT_EQ(dialog->EditStatus->GetText(), text) << status;
  }
}

TEST_F(DSOptions, HelpOpensTheHostsHelpFileAtTheDialogsContext) {
  Open();
  Show();
  std::vector<std::string> lines;
  // The sink collects help requests in place of a viewer. The previous one is restored before the
  // list goes out of scope, because the callback holds a reference to it.
  THtmlHelpSink previous = SetHtmlHelpSink([&](const std::string& line) { lines.push_back(line); });
  dialog->ButtonHelp->Click();
  SetHtmlHelpSink(previous);
  EXPECT_EQ(lines, std::vector<std::string>{"help: file Terravox.chm, command 15, context 10144"});
}

TEST_F(DSOptions, TheOptionsCommandShowsTheDialogModallyAndTakesItsSettingsAfterOk) {
  TZqHelmdeck& helmdeck = Load();
  // This handler runs while the dialog is open, inside MenuOptionsClick, so the global form
  // pointer and the pause can be checked here and again after the command returns.
  responder.ExpectForm("DSOptionsForm", [](TCustomForm& form) {
    auto& options = dynamic_cast<TDSOptionsForm&>(form);
    EXPECT_EQ(FormDSOptions, &options);
    EXPECT_TRUE(ZqHelmdeck->GetInPause());
    options.ZqNerevoSimulation1->Mappings().maxSteeringAngle = 720;
    options.ButtonOK->Click();
    // The click on OK has already given the dialog its result, so the handler returns mrNone and
    // adds none of its own.
    return mrNone;
  });
  helmdeck.SetCurrentDSType(Nerevo_StandardDS);
  helmdeck.MenuOptionsClick();
  responder.CheckAllAnswered();
  EXPECT_EQ(FormDSOptions, nullptr);
  EXPECT_FALSE(helmdeck.GetInPause());
  // The angle was changed on the dialog's rig but is read from the plugin's rig, so this checks
  // that the command copies the settings across after OK.
  EXPECT_EQ(helmdeck.GetNerevoSimulation()->Mappings().maxSteeringAngle, 720);
  // The kind is stored as its number, which is 1 for the standard cabin.
  EXPECT_EQ(Setting("", "currentPluginDSType"), "1");
  EXPECT_TRUE(helmdeck.GetNerevoSimTimer()->GetEnabled());
}

TEST_F(DSOptions, ASecondOpeningCancelledStoresOnlyTheStartFlag) {
  TZqHelmdeck& helmdeck = Load();
  helmdeck.SetCurrentDSType(Nerevo_StandardDS);
  // The first opening ends with OK so that the settings file is filled; the second can then be
  // judged by what it adds.
  responder.ExpectForm("DSOptionsForm", [](TCustomForm& form) {
    auto& options = dynamic_cast<TDSOptionsForm&>(form);
    options.TntPageControlDSOptions->SetActivePage(options.TntTabSheetInput);
    // The address is typed with padding zeros and the field is then left, as a user would do; the
    // stored text must be 127.0.0.9.
    options.EditRemoteHostIP->SetTextAsUser("127.000.000.009");
    options.EditRemoteHostIP->Exit();
    options.ButtonOK->Click();
    return mrNone;
  });
  helmdeck.MenuOptionsClick();
  EXPECT_EQ(Setting("", "RemoteControlHostIP"), "127.0.0.9");
  EXPECT_EQ(Setting("Helmdeck", "Max_Roll"), "70000");
  const std::filesystem::path file = folder.Path() / "settings" / "GlobalEnvironment.txt";
  auto lines = [&file] {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    // Sorting is needed because set_difference works on ordered ranges. It also makes the order of
    // lines in the file irrelevant.
    std::sort(all.begin(), all.end());
    return all;
  };
  // Taken after the first dialog has stored its settings, so only what the cancelled one writes
  // can show up as a difference.
  const std::vector<std::string> before = lines();
  ASSERT_FALSE(before.empty());
  responder.ExpectForm("DSOptionsForm", [](TCustomForm& form) {
    auto& options = dynamic_cast<TDSOptionsForm&>(form);
    options.TntPageControlDSOptions->SetActivePage(options.TntTabSheetInput);
    // Ticking and unticking again returns the box to its starting state, yet the clicks still
    // store the flag, which is why a line with the value 0 appears.
    options.CheckBoxStartRemoteControl->Click();
    options.CheckBoxStartRemoteControl->Click();
    options.ButtonCancel->Click();
    return mrNone;
  });
  helmdeck.MenuOptionsClick();
  responder.CheckAllAnswered();
  std::vector<std::string> added;
  const std::vector<std::string> after = lines();
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  // A setting whose value had changed would be listed here too, as its new line is not among the
  // earlier ones. One single entry therefore means that Cancel changed no other value.
  EXPECT_EQ(added, std::vector<std::string>{"Helmdeck\t\tStartRemoteControl\t0"});
}

// ------------------------------------------------------------ cabin settings

class CabinSettings : public DSOptions {};

TEST_F(CabinSettings, ResponseCurvesFitTheirWindow) {
  StandardRig(_Kivra, _Kivra_Vessa_Auto);
  Show();
  // Both results equal 1.1 times 100 raised to the exponent: 100 gives 110 and 10000 gives 11000,
  // so the curve's end at 100 stays a tenth below the top.
  EXPECT_DOUBLE_EQ(TDSOptionsForm::CurveTop(1), 110);
  EXPECT_DOUBLE_EQ(TDSOptionsForm::CurveTop(2), 11000);
  TZqPaintBox& box = *dialog->PaintBoxPowerRes;
  dialog->SpinEditPowerResponsiveness->SetTextAsUser("2");
  EXPECT_DOUBLE_EQ(box.GetWorldRect().Top, 11000);
  EXPECT_DOUBLE_EQ(dialog->ZqNerevoSimulation1->Mappings().powerResponsiveness, 2);
  dialog->SpinEditPowerResponsiveness->SetTextAsUser("1");
  EXPECT_DOUBLE_EQ(box.GetWorldRect().Top, 110);
  // The window is symmetric about zero, so the negative half of the curve fits as well.
  EXPECT_DOUBLE_EQ(box.GetWorldRect().Bottom, -110);
  // A straight curve: red through (50, 50) and (-50, -50).
  for (const int x : {50, -50}) {
    // World coordinates are turned into pixels by the box itself, so the check does not depend on
    // the size at which it is painted.
    const TPoint p = box.WorldToCanvas(x, x);
    EXPECT_EQ(box.GetCanvas()->GetPixel(p.X, p.Y), clRed) << x;
  }
}

TEST_F(CabinSettings, KivraPassiveSteeringShowsLeftFirst) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Pryn_TRW);
  rig.SetcurrentSteeringType(_PassiveSteering);
  Show();
  EXPECT_EQ(dialog->LabelSteeringParam[0]->GetCaption(), "Left value");
  EXPECT_EQ(dialog->LabelSteeringParam[2]->GetCaption(), "Right value");
  // With this driver field 0 edits the minimum and field 2 the maximum. The atm6124 case of the
  // calibration test below has them the other way round.
  EXPECT_EQ(dialog->SpinEditSteeringParam[0]->GetValue(), rig.Mappings().StandardSteerMinNew);
  EXPECT_EQ(dialog->SpinEditSteeringParam[2]->GetValue(), rig.Mappings().StandardSteerMaxNew);
  dialog->SpinEditSteeringParam[0]->SetTextAsUser("100");
  EXPECT_EQ(rig.Mappings().StandardSteerMinNew, 100);
}

// One case of the calibration test. The index names the steering field that receives the smallest
// reading; the largest goes to the opposite end, and field 1 between them holds the centre.
struct TCalibrationRig {
  const char* name;
  DSUSBDriversType driver;
  DSType kind;
  int smallestField;  // 0 or 2
};

TEST_F(CabinSettings, SteeringCalibrationWidensTheFieldsOfEachRig) {
  const TCalibrationRig rigs[] = {
      {"Kivra passive", _Kivra, Nerevo_StandardDS, 0},
      {"atm6124 passive", _atm6124, Nerevo_StandardDS, 2},
      {"standing", _Kivra, Nerevo_StandingDS, 0},
  };
  for (const TCalibrationRig& c : rigs) {
    SCOPED_TRACE(c.name);
    TZqNerevoSimulation& rig = StandardRig(c.driver, _Kivra_Pryn_TRW, c.kind);
    rig.SetcurrentSteeringType(_PassiveSteering);
    Show();
    // Feeds one raw value into the input that the rig under test reads. The standing kind is
    // checked first because its case also carries the _Kivra driver and would otherwise land in
    // analogInput.
    auto steer = [&](double raw) {
      Publish([&](InputSynchroMembers& in) {
        if (c.kind == Nerevo_StandingDS) Put(in.StandingDS_AnalogInputChn[0], raw);
        else if (c.driver == _atm6124) Put(in.dwADC[4], raw);
        else Put(in.analogInput[4], raw);
      });
    };
    // Gives the rig a reading before the button is clicked, since calibration begins from the
    // current one.
    steer(2);
    // The message box stays open during calibration, so the steering is moved from inside its
    // handler. The global flag must be set there and cleared once the click returns.
    responder.Expect(TZqDialogKind::Message, "stomp and release", [&](TZqDialog& message) {
      EXPECT_TRUE(calibrating);
      // Starting at 2, the reading 1 lowers the minimum and 3 raises the maximum. Returning to 2
      // leaves the range at 1 to 3 with the centre at 2.
      steer(1);
      steer(3);
      steer(2);
      message.Result = mrOk;
    });
    dialog->TntButtonCalibrate->Click();
    responder.CheckAllAnswered();
    EXPECT_FALSE(calibrating);
    // Mirrors the index around the centre field: 0 gives 2 and 2 gives 0.
    const int largest = 2 - c.smallestField;
    EXPECT_DOUBLE_EQ(dialog->SpinEditSteeringParam[static_cast<size_t>(c.smallestField)]->GetValue(), 1);
    EXPECT_DOUBLE_EQ(dialog->SpinEditSteeringParam[static_cast<size_t>(largest)]->GetValue(), 3);
    EXPECT_DOUBLE_EQ(dialog->SpinEditSteeringParam[1]->GetValue(), 2);
    if (c.kind == Nerevo_StandardDS && c.driver == _Kivra) {
      EXPECT_DOUBLE_EQ(rig.Mappings().StandardSteerMinNew, 1);
      EXPECT_DOUBLE_EQ(rig.Mappings().StandardSteerMaxNew, 3);
      // Raw 1 is now the calibrated minimum, so the shaped steering has to be at its end, -1.
      steer(1);
      EXPECT_NEAR(rig.GetSteering(), -1, 1e-9);  // the left end
    }
    // The next case needs a newly loaded plugin, so this repeats the order of TearDown: the dialog
    // first, then the plugin.
    dialog.reset();
    Helmdeck::UnloadPlugin();
  }
}

TEST_F(CabinSettings, UntouchedCalibrationKeepsTheSeedsAndCancelRestores) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Vessa_Auto);
  Show();
  // These are the resting pedals, 500 for the accelerator and 600 for the brake, which calibration
  // takes as its starting point.
  Publish([](InputSynchroMembers& in) {
    Put(in.analogInput[0], 500);
    Put(in.analogInput[1], 600);
  });
  responder.Expect(TZqDialogKind::Message, "Place the steering wheel", [&](TZqDialog& message) {
    // When the box opens, both ends of a pedal's range already equal its current reading, so that
    // movement in either direction can widen the range.
    EXPECT_EQ(dialog->SpinEditAccelerationMin->GetValue(), 500);
    EXPECT_EQ(dialog->SpinEditAccelerationMax->GetValue(), 500);
    EXPECT_EQ(dialog->SpinEditBrakeMin->GetValue(), 600);
    EXPECT_EQ(dialog->SpinEditBrakeMax->GetValue(), 600);
    message.Result = mrCancel;
  });
  dialog->TntButtonCalibrate->Click();
  // Cancel has to discard the seeds and bring back the limits from before the click, here 280 and
  // 1702, in the mapping as well as in the fields.
  EXPECT_EQ(rig.Mappings().accelerationMinNew, 280);
  EXPECT_EQ(rig.Mappings().accelerationMaxNew, 1702);
  EXPECT_EQ(dialog->SpinEditBrakeMax->GetValue(), 1914);

  responder.ExpectMessage("Place the steering wheel", mrOk);
  dialog->TntButtonCalibrate->Click();
  responder.CheckAllAnswered();
  // No pedal moved while the box was open, so OK keeps the seeds and both ends of the range are
  // the same reading.
  EXPECT_EQ(rig.Mappings().accelerationMinNew, 500);
  EXPECT_EQ(rig.Mappings().accelerationMaxNew, 500);
  EXPECT_EQ(rig.Mappings().brakeMaxNew, 600);
}

TEST_F(CabinSettings, HalvarOkLeavesTheMinimaAboveTheRestReadings) {
  Load().SetCurrentDSType(halvar_XPSimulator);
  Open();
  THalvarDSAnalogIOClass& analog = dialog->GetZqHalvarSimulation()->dsIOManager().Analog();
  Show();
  double accTension = 0, brakeTension = 0, accel = 0, brake = 0;
  // The resting voltages are read first, and the expected limits are derived from them instead of
  // from fixed numbers.
  dialog->GetZqHalvarSimulation()->GetPedals(accTension, brakeTension, accel, brake);
  responder.ExpectMessage("Place the steering wheel", mrOk);
  dialog->TntButtonCalibrate->Click();
  responder.CheckAllAnswered();
  // A minimum ends 0.1 above the resting voltage while the accelerator's maximum stays at it. A
  // pedal resting at 0.5 would get a minimum of 0.6 and a maximum of 0.5.
  EXPECT_NEAR(analog.min_AccTension, accTension + 0.1, 1e-9);
  EXPECT_NEAR(analog.min_BrakeTension, brakeTension + 0.1, 1e-9);
  EXPECT_NEAR(analog.max_AccTension, accTension, 1e-9);
}

TEST_F(CabinSettings, ThePrynBoxSwitchesBetweenActiveAndPassiveSteering) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Pryn_ASWS);
  Show();
  // Stops the test here if the choice is hidden, since everything below relies on clicking these
  // two buttons.
  ASSERT_TRUE(dialog->RadioButtonPassive->GetVisible());
  EXPECT_TRUE(dialog->RadioButtonPassive->GetChecked());
  EXPECT_TRUE(dialog->SpinEditSteeringParam[2]->GetVisible());
  dialog->RadioButtonActive->Click();
  EXPECT_EQ(rig.GetCurrentSteeringType(), _ActiveSteering);
  EXPECT_EQ(dialog->LabelSteeringParam[0]->GetCaption(), "Max. Angle");
  // Active steering is described by a maximum angle, so the third field, which passive steering
  // uses for one end of its range, has to disappear.
  EXPECT_FALSE(dialog->SpinEditSteeringParam[2]->GetVisible());
  EXPECT_TRUE(dialog->TntCheckBoxEnableVibrations->GetEnabled());
  EXPECT_TRUE(dialog->Timer1->GetEnabled());
  EXPECT_FALSE(dialog->GetChangingMode());
  // The same field now edits another mapping: in active mode field 0 sets the maximum angle, where
  // in passive mode it sets one end of the steering range.
  dialog->SpinEditSteeringParam[0]->SetTextAsUser("720");
  EXPECT_EQ(rig.Mappings().maxSteeringAngle, 720);
  dialog->RadioButtonPassive->Click();
  EXPECT_EQ(rig.GetCurrentSteeringType(), _PassiveSteering);
  EXPECT_FALSE(dialog->TntCheckBoxEnableVibrations->GetEnabled());
}

TEST_F(CabinSettings, ClutchRowOnlyWithManualTransmission) {
  StandardRig(_Kivra, _Kivra_Vessa_Manual);
  Show();
  EXPECT_TRUE(dialog->SpinEditClutchMin->GetVisible());
  // The mapping holds whole numbers, so 1300.4 arrives as 1300.
  dialog->SpinEditClutchMin->SetTextAsUser("1300.4");
  EXPECT_EQ(dialog->ZqNerevoSimulation1->Mappings().clutchMin, 1300);
  dialog->ZqNerevoSimulation1->SetCurrentKivraType(_Kivra_Vessa_Auto);
  // The rig's type was changed behind the dialog's back, so the controls have to be brought up to
  // date by hand before the row is checked.
  dialog->UpdateControls();
  EXPECT_FALSE(dialog->SpinEditClutchMin->GetVisible());
}

TEST_F(CabinSettings, SteeringOutsideTheNormalStatusShowsZero) {
  StandardRig(_Kivra, _Kivra_Pryn_TRW).SetcurrentSteeringType(_PassiveSteering);
  Show();
  Publish([](InputSynchroMembers& in) { Put(in.analogInput[4], 1234); });
  EXPECT_EQ(dialog->SpinEditSteeringValue->GetValue(), 1234);
  // A new raw value is sent together with the failed status. The field must then show 0, neither
  // this 1500 nor the 1234 left from before.
  Publish([](InputSynchroMembers& in) { Put(in.analogInput[4], 1500); }, 5);
  EXPECT_EQ(dialog->SpinEditSteeringValue->GetValue(), 0);
}

// ------------------------------------------------------------ the remote-control group

TEST(RemoteControlGroup, PortTextsAreNormalisedAndChecked) {
  // Leading zeros are dropped but one digit remains: "0080" becomes "80" and "000" becomes "0". An
  // empty text is read as 0.
  for (const auto& [typed, shown] : {std::pair{"", "0"}, {"0080", "80"}, {"00", "0"}, {"000", "0"}, {"7", "7"}})
    EXPECT_EQ(NormalisedPortText(typed), shown) << typed;
  // The limit lies between 65535 and 65536. An empty text is refused here, although normalising it
  // first would turn it into a valid "0".
  for (const auto& [text, valid] :
       {std::pair{"0", true}, {"65535", true}, {"65536", false}, {"port", false}, {"", false}})
    EXPECT_EQ(ValidPortText(text), valid) << text;
}

TEST(RemoteControlGroup, AddressGroupsAreRightAlignedAndChecked) {
  // Each group is brought to three characters: blanks and leading zeros go, the number moves to
  // the right, and an empty last group becomes 0.
  EXPECT_EQ(NormalisedAddressText("1  .12 .007.   "), "  1. 12.  7.  0");
  EXPECT_EQ(NormalisedAddressText("127.000.000.009"), "127.  0.  0.  9");
  // The result is -1 for a valid address and otherwise the zero-based index of the bad group. 255
  // is still accepted, while 256 and a blank group are not.
  EXPECT_EQ(InvalidAddressGroup("  0.  9. 99.255"), -1);
  EXPECT_EQ(InvalidAddressGroup("256.  1.  1.  1"), 0);
  EXPECT_EQ(InvalidAddressGroup("  1.   .  1.  1"), 1);
}

class RemoteControlGroupDialog : public DSOptions {
 protected:
  void SetUp() override {
    DSOptions::SetUp();
    Open();
    Show();
    // The fixture leaves the plugin on its starting kind, the game controller, whose tabs do not
    // include this page, so the control is shown and the page selected by hand.
    dialog->TntPageControlDSOptions->SetVisible(true);
    dialog->TntPageControlDSOptions->SetActivePage(dialog->TntTabSheetInput);
  }
  // Acts as a user who types and then moves on. Tests look at the normalised text and the font
  // colour only after both steps.
  void Type(TEdit* edit, const std::string& text) {
    edit->SetTextAsUser(text);
    edit->Exit();
  }
};

TEST_F(RemoteControlGroupDialog, InvalidFieldsTurnRedKeepTheDialogOpenAndStoreNothing) {
  // Two fields are made invalid, each by one above its limit, and the third is left alone to show
  // that only wrong fields are marked.
  Type(dialog->EditListeningPort, "65536");
  Type(dialog->EditRemoteHostIP, "256.1.1.1");
  responder.ExpectMessage("Port number or IP address is invalid !", mrOk);
  dialog->ButtonOK->Click();
  responder.CheckAllAnswered();
  // With mrNone the dialog stays open, so the user can correct the fields.
  EXPECT_EQ(dialog->GetModalResult(), mrNone);
  EXPECT_EQ(dialog->EditListeningPort->GetFont().Color, clRed);
  EXPECT_EQ(dialog->EditRemoteHostIP->GetFont().Color, clRed);
  EXPECT_EQ(dialog->EditRemoteHostPort->GetFont().Color, clBlack);
  EXPECT_EQ(Setting("", "RemoteControlListeningPort"), "(none)");
  responder.ExpectMessage("Port number or IP address is invalid !", mrOk);
  // Activating runs the same check as OK, so the link must not be started with an invalid port or
  // address.
  dialog->ButtonActivateRemoteControl->Click();
  responder.CheckAllAnswered();
  EXPECT_FALSE(ZqHelmdeck->GetRemoteControl()->GetActivateRemoteControl());
  Type(dialog->EditListeningPort, "3101");
  EXPECT_EQ(dialog->EditListeningPort->GetFont().Color, clBlack);
}

TEST_F(RemoteControlGroupDialog, OkStoresTheAddressWithoutBlanks) {
  Type(dialog->EditListeningPort, "0");
  Type(dialog->EditRemoteHostIP, "0.3.000.3");
  EXPECT_EQ(dialog->EditRemoteHostIP->GetText(), "  0.  3.  0.  3");
  Type(dialog->EditRemoteHostPort, "04000");
  EXPECT_EQ(dialog->EditRemoteHostPort->GetText(), "4000");
  dialog->ButtonOK->Click();
  EXPECT_EQ(dialog->GetModalResult(), mrOk);
  EXPECT_EQ(Setting("", "RemoteControlHostIP"), "0.3.0.3");
  EXPECT_EQ(Setting("", "RemoteHostPort"), "4000");
  // OK has to update the running remote-control object too, or the new address would take effect
  // only after a reload of the settings.
  EXPECT_EQ(ZqHelmdeck->GetRemoteControl()->GetRemoteControlHostIP(), "0.3.0.3");
}

TEST_F(RemoteControlGroupDialog, TheStartFlagIsStoredAtOnceAndStaysAfterCancel) {
  EXPECT_FALSE(dialog->CheckBoxStartRemoteControl->GetChecked());
  dialog->CheckBoxStartRemoteControl->Click();
  dialog->ButtonCancel->Click();
  EXPECT_EQ(dialog->GetModalResult(), mrCancel);
  // The flag is stored by the click itself, unlike the port and the address, which wait for OK.
  // Cancel therefore has nothing to take back.
  EXPECT_EQ(Setting("", "StartRemoteControl"), "1");
  EXPECT_TRUE(ZqHelmdeck->GetRemoteControl()->GetStartRemoteControl());
}

TEST_F(RemoteControlGroupDialog, OkWhileTheCommunicationIsOnLeavesItOff) {
  // Port 0 passes the validity check and leaves the choice of a free port to the system, so the
  // activation does not depend on a fixed one.
  Type(dialog->EditListeningPort, "0");
  Type(dialog->EditRemoteHostIP, "127.0.0.1");
  dialog->ButtonActivateRemoteControl->Click();
  THelmdeckRemoteControl& remote = *ZqHelmdeck->GetRemoteControl();
  ASSERT_TRUE(remote.GetActivateRemoteControl());
  EXPECT_EQ(dialog->LabelRemoteControlStatus->GetCaption(), "Communication is currently : ON");
  // The buttons follow the state: Activate is disabled while the communication is on, and Stop is
  // disabled once it is off.
  EXPECT_FALSE(dialog->ButtonActivateRemoteControl->GetEnabled());
  dialog->ButtonOK->Click();
  EXPECT_FALSE(remote.GetActivateRemoteControl());
  EXPECT_EQ(dialog->LabelRemoteControlStatus->GetCaption(), "Communication is currently : OFF");
  EXPECT_FALSE(dialog->ButtonStopRemoteControl->GetEnabled());
}

// ------------------------------------------------------------ the 3-DOF platform page

class MotionPlatformPage : public DSOptions {
 protected:
  void SetUp() override {
    DSOptions::SetUp();
    // The addresses, the port and the kind are written before Open, because Open loads the plugin
    // and the dialog is meant to start with them.
    globalEnvironment->WriteStringTo("Helmdeck", "", "SERVERIP", "127.0.0.2");
    globalEnvironment->WriteStringTo("Helmdeck", "", "LISTEN_IP", "127.0.0.1");
    // The port is asked of the simulated cabin, so the link finds it whichever port it listens on.
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "COMMUNICATION_PORT", cabin.GetPort());
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "currentPluginDSType", Nerevo_MotionPlatform);
    Open();
    Show();
    dialog->TntPageControlDSOptions->SetActivePage(dialog->TabSheetMotionPlatform);
  }
  void TearDown() override {
    DSOptions::TearDown();
    // These globals outlive the test. They are set last, once the plugin is unloaded, so the
    // following tests begin with fixed values.
    LISTEN_IP = "0.0.0.0";
    SERVERIP = "127.0.0.1";
    COMMUNICATION_PORT = 1234;
  }
  // Two cabins on different loopback addresses make it possible to tell which address a connection
  // really used.
  TNerevoCabinSim cabin{"127.0.0.2"};
  TNerevoCabinSim other{"127.0.0.3"};
};

TEST_F(MotionPlatformPage, TestConnectionReachesTheEditedAddressAndPutsTheGlobalsBack) {
  EXPECT_EQ(dialog->EditPlatformIP->GetText(), "127.0.0.2");
  dialog->EditPlatformIP->SetTextAsUser("127.0.0.3");
  dialog->SpinEditUDPCommunicationPort->SetTextAsUser(std::to_string(other.GetPort()));
  responder.ExpectMessage("Network connection successful.", mrOk);
  dialog->ButtonTestConnection->Click();
  responder.CheckAllAnswered();
  // The second cabin's address was only typed into the field, so a peer there proves that the test
  // connection used the edited values and not the stored ones.
  EXPECT_TRUE(other.HasPeer());
  // The connection test borrows the global address and port for its attempt, and both must be back
  // before the user decides between OK and Cancel.
  EXPECT_EQ(SERVERIP, "127.0.0.2");
  EXPECT_EQ(COMMUNICATION_PORT, cabin.GetPort());

  dialog->ButtonCancel->Click();
  EXPECT_EQ(Setting("", "SERVERIP"), "127.0.0.2");
  EXPECT_EQ(SERVERIP, "127.0.0.2");
}

TEST_F(MotionPlatformPage, TickingUseMotionPlatformStopsTheMotionUntickingCommandsNothing) {
  ASSERT_FALSE(dialog->CheckBoxMotionPlatform->GetChecked());
  // Counts what the link has already sent, so that the search below looks only at commands caused
  // by the click.
  const size_t before = cabin.GetCommands().size();
  dialog->CheckBoxMotionPlatform->Click();
  EXPECT_TRUE(dialog->ZqNerevoSimulation1->Mappings().useMotionPlatform);
  const std::vector<uint8_t> commands = cabin.GetCommands();
  // The stop sequence, after what the link sent when it opened.
  const std::vector<uint8_t> stop{5, 2, 5};
  // Searches for the sequence instead of comparing the whole list, so that other commands before
  // or after it do not matter.
  EXPECT_NE(std::search(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end(), stop.begin(), stop.end()),
            commands.end());
  dialog->CheckBoxMotionPlatform->Click();
  EXPECT_FALSE(dialog->ZqNerevoSimulation1->Mappings().useMotionPlatform);
  // The number of commands must be the same as after ticking, so unticking changes the mapping and
  // sends nothing.
  EXPECT_EQ(cabin.GetCommands().size(), commands.size());
}

// ------------------------------------------------------------ the live pages

class LivePages : public DSOptions {};

TEST_F(LivePages, TheRigsSignalsTickTheirBoxes) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Pryn_TRW);
  Show();
  rig.OnLightChange(nullptr, 16);
  for (TCheckBox* box : dialog->LightBoxes) EXPECT_EQ(box->GetChecked(), box == dialog->CheckBoxLeftWinker);
  // The argument is the complete set of lights as bits. 2 and 8 light the low beam and the right
  // winker, and the left winker goes out because 16 is no longer included.
  rig.OnLightChange(nullptr, 2 | 8);
  EXPECT_TRUE(dialog->CheckBoxLowBeam->GetChecked());
  EXPECT_TRUE(dialog->CheckBoxRightWinker->GetChecked());
  EXPECT_FALSE(dialog->CheckBoxLeftWinker->GetChecked());

  rig.OnAutoGearBoxStatusChange(nullptr, static_cast<NerevoSimAutoGearBoxStatus>(16));
  EXPECT_TRUE(dialog->AutoGearRadios[3]->GetChecked());
  // Value 0 stands for no gear, so the radio ticked for 16 must be cleared and no other one take
  // its place.
  rig.OnAutoGearBoxStatusChange(nullptr, static_cast<NerevoSimAutoGearBoxStatus>(0));
  for (TRadioButton* radio : dialog->AutoGearRadios) EXPECT_FALSE(radio->GetChecked());
  rig.OnManualGearChange(nullptr, nerevo_MANUAL_R);
  EXPECT_TRUE(dialog->ManualGearRadios[6]->GetChecked());
  // An unknown gear leaves every radio empty, where an unknown wiper value further down falls back
  // to OFF.
  rig.OnManualGearChange(nullptr, static_cast<NerevoSimManualGear>(9));
  for (TRadioButton* radio : dialog->ManualGearRadios) EXPECT_FALSE(radio->GetChecked());

  rig.OnWipersChange(nullptr, wiper_HI);
  EXPECT_TRUE(dialog->RadioButtonWipersHI->GetChecked());
  rig.OnWipersChange(nullptr, static_cast<WiperStatusType>(5));
  EXPECT_TRUE(dialog->RadioButtonWipersOFF->GetChecked());
  EXPECT_FALSE(dialog->RadioButtonWipersHI->GetChecked());

  rig.OnSeatBelt(nullptr, false);
  // The box shows the opposite of the argument: false ticks it and true clears it.
  EXPECT_TRUE(dialog->CheckBoxSeatBelt->GetChecked());
  rig.OnSeatBelt(nullptr, true);
  EXPECT_FALSE(dialog->CheckBoxSeatBelt->GetChecked());
  rig.OnParkBrakeChange(nullptr, true);
  EXPECT_TRUE(dialog->CheckBoxParkBrake->GetChecked());

  rig.OnButtonDown(nullptr, nerevo_BTN_OK);
  EXPECT_TRUE(dialog->CockpitBoxes[2]->GetChecked());
  rig.OnButtonUp(nullptr, nerevo_BTN_OK);
  EXPECT_FALSE(dialog->CockpitBoxes[2]->GetChecked());
  rig.OnButtonDown(nullptr, nerevo_BTN_STOP);
  EXPECT_TRUE(dialog->CheckSTOPButton->GetChecked());

  rig.OnKeyChange(nullptr, nerevo_KEY_ACC);
  EXPECT_TRUE(dialog->CheckBoxKEY_ACC->GetChecked());
  EXPECT_FALSE(dialog->CheckBoxKEY_OFF->GetChecked());
}

TEST_F(LivePages, EachBoxShowsItsGroups) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Vessa_Auto);
  Show();
  auto visible = [&](TControl* c) { return c->GetVisible(); };
  EXPECT_TRUE(visible(dialog->GroupBoxStartButton));
  EXPECT_FALSE(visible(dialog->GroupBoxIgnitionKey));
  EXPECT_TRUE(visible(dialog->GroupBoxAutogear));
  // This box uses the first four of the six automatic gears; the last two must stay hidden.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(visible(dialog->AutoGearRadios[i]), i < 4) << i;
  EXPECT_FALSE(visible(dialog->GroupBoxManualGear));
  EXPECT_TRUE(visible(dialog->GroupBoxDigitalCluster));
  EXPECT_FALSE(visible(dialog->GroupBoxGameButton));
  // This box has a start button group instead of an ignition key, so the key event shows up in the
  // start-state check box.
  rig.OnKeyChange(nullptr, nerevo_KEY_ON);
  EXPECT_TRUE(dialog->CheckBox_Vessa_StartState->GetChecked());

  // the rig reports its new transmission: the dialog is filled again
  rig.SetCurrentKivraType(_Kivra_Vessa_Manual);
  // Changing the rig's type does not refill the dialog by itself here; the transmission event
  // does, even if it is raised by hand.
  rig.OnTransmissionTypeChange(nullptr, rig.GetTransmissionType());
  EXPECT_FALSE(visible(dialog->GroupBoxStartButton));
  EXPECT_TRUE(visible(dialog->GroupBoxIgnitionKey));
  EXPECT_FALSE(visible(dialog->GroupBoxAutogear));
  EXPECT_TRUE(visible(dialog->GroupBoxManualGear));
  EXPECT_TRUE(visible(dialog->SpinEditClutchMin));

  rig.SetCurrentKivraType(_Kivra_Pryn_TRW);
  rig.OnTransmissionTypeChange(nullptr, rig.GetTransmissionType());
  EXPECT_FALSE(visible(dialog->GroupBoxDigitalCluster));
  // Exactly one of the two gear groups has to show, whichever transmission the rig reports for
  // this box.
  EXPECT_NE(visible(dialog->GroupBoxAutogear), visible(dialog->GroupBoxManualGear));
}

TEST_F(LivePages, TheStandingRigHidesTheCabinGroups) {
  StandardRig(_Kivra, _Kivra_Pryn_TRW, Nerevo_StandingDS);
  Show();
  EXPECT_TRUE(dialog->GroupBoxGameButton->GetVisible());
  // These groups belong to a full cabin. They are checked in one loop, and the control's name in
  // the message tells which one failed.
  for (TControl* group : std::initializer_list<TControl*>{dialog->GroupBoxLights, dialog->GroupBoxWipers,
                                                          dialog->GroupBoxCockpiTButtons, dialog->TntGroupBoxMisc,
                                                          dialog->GroupBoxAutogear, dialog->GroupBoxIgnitionKey})
    EXPECT_FALSE(group->GetVisible()) << group->GetName();
}

TEST_F(LivePages, ThePlatformEnablesThePageTerravoxToDriveSimulatorAndItsControls) {
  Load().SetCurrentDSType(Nerevo_MotionPlatform);
  Open();
  // The page and its controls are disabled first, so the checks prove that showing the dialog
  // enables them and do not just find their starting state.
  dialog->TntTabSheetInput->SetEnabled(false);
  dialog->PassEnabledState(dialog->TntTabSheetInput, false);
  Show();
  EXPECT_TRUE(dialog->TntTabSheetInput->GetEnabled());
  for (TControl* control : std::initializer_list<TControl*>{dialog->TntGroupBoxCounters, dialog->SpinEditEngineRPM,
                                                            dialog->ButtonTestVib, dialog->EditListeningPort})
    EXPECT_TRUE(control->GetEnabled()) << control->GetName();
}

TEST_F(LivePages, TheVibrationTestAsksAndTheRunningEffectFollowsTheFields) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Vessa_Auto);
  Show();
  dialog->TntPageControlDSOptions->SetActivePage(dialog->TntTabSheetInput);
  // Fetches the pending effect anew at each use, because the clicks and edits between the checks
  // may replace it.
  auto effect = [&] { return rig.GetOutputMembers().nextVibrationEffectToSet; };
  EXPECT_EQ(dialog->SpinEditAmplitude->GetValue(), rig.Mappings().vibrationAmplitude);
  // Nothing is changed in the inputs, but publishing them marks the rig as connected and in normal
  // status.
  Publish([](InputSynchroMembers&) {});
  // While no test is running, a new amplitude must not reach the pending effect: it stays switched
  // off and does not take the 6.
  dialog->SpinEditAmplitude->SetTextAsUser("6");
  EXPECT_EQ(effect().switch_, 0);
  EXPECT_NE(effect().amplitude, 6);

  // The wheel can move strongly, so the user is asked first. Answering No must leave the test off.
  responder.ExpectMessage("vibration effect could be important", mrNo);
  dialog->ButtonTestVib->Click();
  EXPECT_FALSE(dialog->GetTestingWheelVib());
  responder.ExpectMessage("vibration effect could be important", mrYes);
  dialog->ButtonTestVib->Click();
  responder.CheckAllAnswered();
  EXPECT_TRUE(dialog->GetTestingWheelVib());
  EXPECT_EQ(dialog->ButtonTestVib->GetCaption(), "Stop");
  EXPECT_EQ(effect().switch_, 1);
  EXPECT_FLOAT_EQ(effect().amplitude, 6);
  // Now that the test runs, the same kind of edit is passed on at once, and the effect stays
  // switched on.
  dialog->SpinEditAmplitude->SetTextAsUser("7");
  EXPECT_FLOAT_EQ(effect().amplitude, 7);
  EXPECT_EQ(effect().switch_, 1);
  dialog->ButtonTestVib->Click();
  EXPECT_EQ(effect().switch_, 0);
  EXPECT_EQ(dialog->ButtonTestVib->GetCaption(), "Test");

  dialog->ButtonDefaultVibrations->Click();
  // After the click the mapping holds 7, the amplitude last typed into the field.
  EXPECT_FLOAT_EQ(rig.Mappings().vibrationAmplitude, 7);
}

TEST_F(LivePages, TheCountersReachTheRigAndCloseSendsZero) {
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Vessa_Auto);
  Show();
  dialog->TntPageControlDSOptions->SetActivePage(dialog->TntTabSheetInput);
  dialog->SpinEditEngineRPM->SetTextAsUser("3000");
  EXPECT_EQ(rig.GetOutputMembers().nextDataRPMToSet, 3000u);
  dialog->SpinEditSpeed->SetTextAsUser("50");
  EXPECT_EQ(rig.GetOutputMembers().nextDataSPEEDToSet, 50u);
  // Closing sets the counters to zero in the fields and in the rig; otherwise 3000 and 50 would
  // remain as the values to send.
  dialog->FormClose();
  EXPECT_EQ(dialog->SpinEditEngineRPM->GetValue(), 0);
  EXPECT_EQ(rig.GetOutputMembers().nextDataSPEEDToSet, 0u);
  EXPECT_EQ(rig.GetOutputMembers().nextDataRPMToSet, 0u);
}

TEST_F(LivePages, TheClusterListShowsTheMapsPortsWithTheStoredOneSelected) {
  std::vector<int> terminals;
  {
    // The inner block closes the registry key before the dialog reads the map.
    TZqRegistryKey map(SERIAL_DEVICE_MAP_KEY);
    // COM4 is written before COM2, while the list is expected to show COM2 first.
    for (const char* port : {"COM4", "COM2"}) {
      // Pseudo-terminals supply device paths that exist on any test machine. The descriptors stay
      // open until the end of the test because a path is valid only as long as its master side is
      // open.
      int terminal = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(terminal, 0);
      terminals.push_back(terminal);
      map.WriteString(ptsname(terminal), port);
    }
  }
  TZqNerevoSimulation& rig = StandardRig(_Kivra, _Kivra_Vessa_Auto);
  // The port is chosen before the dialog is shown, so the list must open with COM4, the second
  // entry, already selected.
  rig.ChangeDigitalClusterSerialPort("COM4");
  Show();
  dialog->TntPageControlDSOptions->SetActivePage(dialog->TntTabSheetInput);
  TComboBox& list = *dialog->ComboBoxDigitalClusterSerialPort;
  EXPECT_EQ(list.GetItems().ToVector(), (std::vector<std::string>{"COM2", "COM4"}));
  EXPECT_EQ(list.GetItemIndex(), 1);
  list.SelectItem(0);
  EXPECT_EQ(rig.GetDigitalClusterSerialPort(), "COM2");
  for (int terminal : terminals) close(terminal);
}

TEST_F(LivePages, ShapedReadingsShowAsPerCentAndBars) {
  StandardRig(_Kivra, _Kivra_Pryn_TRW).SetcurrentSteeringType(_PassiveSteering);
  Show();
  // Pedals arrive as fractions of 1: 0.123456 becomes 12.3456 per cent, shown as "12.35 %" in the
  // text and as 12 in the bar. A full 1.0 fills the brake bar to 100.
  dialog->ShowLivePedals(0.123456, 1.0);
  EXPECT_EQ(dialog->EditAccelerator->GetText(), "12.35 %");
  EXPECT_EQ(dialog->GaugeAcceleratorPedal->GetProgress(), 12);
  EXPECT_EQ(dialog->GaugeBrakePedal->GetProgress(), 100);
  EXPECT_EQ(dialog->GaugeBrakePedal->GetForeColor(), clRed);
  EXPECT_FALSE(dialog->GaugeBrakePedal->GetShowText());
  // The clutch arrives already in per cent, unlike the two pedals above, so 40.4 is shown as
  // "40.40 %" and not multiplied again.
  dialog->ShowLiveClutch(40.4);
  EXPECT_EQ(dialog->EditClutch->GetText(), "40.40 %");
  EXPECT_EQ(dialog->GaugeClutchPedal->GetProgress(), 40);

  Publish([](InputSynchroMembers& in) { Put(in.analogInput[4], 3000); });
  EXPECT_NE(dialog->EditSteeringAngle->GetText(), "");
  // With the failed status the angle text is emptied and the track bar centred, so an old position
  // does not look like a live one.
  Publish([](InputSynchroMembers& in) { Put(in.analogInput[4], 1500); }, 5);
  EXPECT_EQ(dialog->EditSteeringAngle->GetText(), "");
  EXPECT_EQ(dialog->TrackBarSteeringWheelAngle->GetPosition(), 0);
}

}  // namespace
