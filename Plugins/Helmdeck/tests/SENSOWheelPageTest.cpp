// The options dialog's SENSO-Wheel page against the PCANBasic stand-in,
// and the steering-wheel control group of the rig's active wheel.
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "DSOptions.h"
#include "DeviceTestSupport.h"
#include "HelmdeckMain.h"
#include "SENSOWheelThread.h"
#include "TerravoxHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Encoder counts for a wheel angle.
int32_t Counts(double aDegrees) { return static_cast<int32_t>(std::lround(aDegrees / TSENSOWheelThread::DEGREES_PER_COUNT)); }

class SENSOWheelPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    host.SetSettingsFolder((folder.Path() / "settings").string());
  }
  void TearDown() override {
    dialog.reset();
    Helmdeck::UnloadPlugin();
    Reset();
    responder.CheckAllAnswered();
  }
  // The plug-in on the game-controller rig, the dialog shown as the
  // options command shows it.
  TDSOptionsForm& Open(DSType aKind = gameControllerDS) {
    // Loading the plug-in makes the global helmdeck, so the pointer can be asked for only after
    // this.
    Helmdeck::LoadPlugin();
    TZqHelmdeck& helmdeck = *ZqMust(ZqHelmdeck.get());
    // The rig kind is set before the dialog is made, so the page is filled for that kind from the
    // start.
    helmdeck.SetCurrentDSType(aKind);
    dialog = Create<TDSOptionsForm>(nullptr, helmdeck);
    // The dialog works on a simulation component of its own. It takes over the helmdeck's mapping
    // before the show, so the fields start from the rig's values.
    dialog->ZqNerevoSimulation1->LoadMappingFromBuddy(helmdeck.GetNerevoSimulation());
    dialog->Show();
    return *dialog;
  }
  // The wheel object is a global that stays when a dialog is closed, so it is asked for anew at
  // each use.
  TSENSOWheelThread& Wheel() const { return *ZqMust(SENSOWheelInterface); }
  // Ticks "Use SENSO-Wheel" and waits for the worker's first cycles.
  void SwitchOn() {
    dialog->SENSOWheelCheckBox->Click();
    ASSERT_TRUE(SENSOWheel_GameController);
    // The click returns before the worker has gone through a cycle, so both the running state and
    // the full status are waited for. A failed ASSERT leaves only this helper, and the test that
    // called it goes on.
    ASSERT_TRUE(WaitUntil([this] { return Wheel().IsRunning() && Wheel().GetStatus() == (0x10 | 0x4); }));
  }
  // The wheel turned to an angle, once the worker has read it.
  void Turn(double aDegrees) {
    // The wheel reports whole encoder counts, so the angle is rounded to counts once and the same
    // number is waited for. Comparing degrees would trip over the rounding.
    SetPosition(Counts(aDegrees), 0);
    ASSERT_TRUE(WaitUntil([&] { return Wheel().GetPosition() == Counts(aDegrees); }));
  }
  static double Seconds(std::chrono::steady_clock::time_point aSince) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aSince).count();
  }

  // Has to stay ahead of the function pointers, which are fetched from it as the members are
  // initialised in their order of declaration.
  TStandIn lib{"PCANBasic"};
  void (*Reset)() = lib.Get<void()>("PCANSim_Reset");
  void (*SetSilent)(int32_t) = lib.Get<void(int32_t)>("PCANSim_SetSilent");
  void (*SetSilentAfter)(int32_t) = lib.Get<void(int32_t)>("PCANSim_SetSilentAfter");
  void (*SetStatusless)(int32_t) = lib.Get<void(int32_t)>("PCANSim_SetStatusless");
  void (*SetNoChannel)(int32_t) = lib.Get<void(int32_t)>("PCANSim_SetNoChannel");
  void (*SetPosition)(int32_t, int16_t) = lib.Get<void(int32_t, int16_t)>("PCANSim_SetPosition");
  uint16_t (*OpenChannel)() = lib.Get<uint16_t()>("PCANSim_OpenChannel");

  TZqTempFolder folder;
  std::ostringstream log;
  TTerravoxHost host{log};
  // Declared before the scope that installs it, so the scope ends first and no dialog can reach a
  // responder that is gone.
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
  Owned<TDSOptionsForm> dialog;
};

TEST_F(SENSOWheelPage, TickingBringsTheWheelUpAndTheBarFollowsIt) {
  TDSOptionsForm& form = Open();
  EXPECT_FALSE(form.SENSOWheelCheckBox->GetChecked());
  EXPECT_FALSE(form.PaneSensoWheel->GetEnabled());
  EXPECT_FALSE(form.SENSOWheelCalibrateButton->GetEnabled());
  EXPECT_EQ(form.SENSOWheelEndStopPositionsZqRealSpinEdit->GetValue(), 540);  // the stored default
  EXPECT_EQ(form.SENSOWheelMaxLabel->GetCaption(), "540°");
  EXPECT_EQ(form.SENSOWheelMinLabel->GetCaption(), "-540°");

  SwitchOn();
  EXPECT_NE(OpenChannel(), 0);
  EXPECT_TRUE(form.SENSOWheelCheckBox->GetChecked());
  EXPECT_TRUE(form.SENSOWheelTimer->GetEnabled());
  EXPECT_TRUE(form.PaneSensoWheel->GetEnabled());
  EXPECT_TRUE(form.SENSOWheelCalibrateButton->GetEnabled());
  EXPECT_FALSE(form.SENSOWheelSWTrackBar->GetEnabled());  // it only shows

  struct Case {
    double degrees;
    int position, selStart, selEnd;
  } cases[] = {{-180, -33, -33, 0}, {270, 50, 0, 50}, {600, 100, 0, 100}, {0, 0, 0, 0}};
  // The bar shows the angle as a percentage of the end stops, rounded and held within 100. With
  // stops at 540, -180 gives -33.3 and so -33, 270 gives 50, and 600 would be 111 but stays at
  // 100. The selection runs from 0 to the position, on whichever side that lies.
  for (const Case& c : cases) {
    Turn(c.degrees);
    // The handler is called directly, so the test does not depend on when the timer fires.
    form.SENSOWheelTimer->OnTimer(form.SENSOWheelTimer);
    EXPECT_EQ(form.SENSOWheelSWTrackBar->GetPosition(), c.position) << c.degrees;
    EXPECT_EQ(form.SENSOWheelSWTrackBar->GetSelStart(), c.selStart) << c.degrees;
    EXPECT_EQ(form.SENSOWheelSWTrackBar->GetSelEnd(), c.selEnd) << c.degrees;
  }

  // Unticking has to undo all of it: the worker, the channel, the timer and the pane.
  form.SENSOWheelCheckBox->Click();
  EXPECT_FALSE(SENSOWheel_GameController);
  EXPECT_FALSE(Wheel().IsRunning());
  EXPECT_EQ(OpenChannel(), 0);
  EXPECT_FALSE(form.SENSOWheelTimer->GetEnabled());
  EXPECT_FALSE(form.PaneSensoWheel->GetEnabled());
}

TEST_F(SENSOWheelPage, NoChannelLeavesTheBoxUnticked) {
  TDSOptionsForm& form = Open();
  // Set before the click, because the channel is opened while the click is being handled.
  SetNoChannel(1);
  // Two messages in this order: first the one with the driver's error code, then the page's own.
  responder.ExpectMessage("PCAN_Init error : error code 67108864", mrOk);
  responder.ExpectMessage("Cannot initialize SENSO-Wheel", mrOk);
  form.SENSOWheelCheckBox->Click();
  // Checked here and not just in TearDown(), so missing messages show before the state they should
  // have led to.
  responder.CheckAllAnswered();
  EXPECT_FALSE(form.SENSOWheelCheckBox->GetChecked());
  EXPECT_FALSE(SENSOWheel_GameController);
  EXPECT_FALSE(form.SENSOWheelTimer->GetEnabled());
  EXPECT_FALSE(form.PaneSensoWheel->GetEnabled());
}

TEST_F(SENSOWheelPage, AWheelThatReportsNoStatusHasNoActiveEndStopsButIsInUse) {
  TDSOptionsForm& form = Open();
  // It answers the opening (setup and request), never with a status, then nothing.
  SetStatusless(1);
  // Two replies are just enough for the setup and the request, so the opening succeeds and the
  // silence starts after it.
  SetSilentAfter(2);
  // Unlike a missing channel, this is only a notice: the wheel stays switched on and the box stays
  // ticked.
  responder.ExpectMessage("EndStops is not active", mrOk);
  form.SENSOWheelCheckBox->Click();
  responder.CheckAllAnswered();
  EXPECT_TRUE(SENSOWheel_GameController);
  EXPECT_TRUE(form.SENSOWheelCheckBox->GetChecked());
  EXPECT_TRUE(form.SENSOWheelTimer->GetEnabled());
}

TEST_F(SENSOWheelPage, CalibrateRefusesEndStopsBelowTheWheelsAngle) {
  TDSOptionsForm& form = Open();
  SwitchOn();
  Turn(100);
  form.SENSOWheelPositionOffsetZqRealSpinEdit->SetTextAsUser("12");
  // The field shows the offset with the opposite sign of the one kept for the wheel, so 12 typed
  // is -12 kept.
  EXPECT_EQ(form.copy_SENSOWheel_Pos_Offset, -12);
  EXPECT_EQ(Wheel().GetPositionOffset(), 0);  // taken at the next calibration

  // The field sets the end stops at once; the wheel stands beyond them.
  form.SENSOWheelEndStopPositionsZqRealSpinEdit->SetTextAsUser("90");
  EXPECT_EQ(Wheel().GetEndStopPositions(), 90);
  EXPECT_EQ(form.SENSOWheelMaxLabel->GetCaption(), "90°");
  // The wheel stands at 100 degrees and the stops are now at 90. The refusal comes before anything
  // is started, so neither the offset nor the referencing changes.
  responder.ExpectMessage("Steering position exceeds EndStopPositions", mrOk);
  form.SENSOWheelCalibrateButton->Click();
  responder.CheckAllAnswered();
  EXPECT_FALSE(Wheel().IsPositionReferencing());
  EXPECT_EQ(Wheel().GetPositionOffset(), 0);
  EXPECT_EQ(form.SENSOWheelMaxLabel->GetCaption(), "90°");

  form.SENSOWheelEndStopPositionsZqRealSpinEdit->SetTextAsUser("540");
  // With the stops back at 540 the wheel lies within them, so the same click now hands over the
  // waiting offset of -12.
  form.SENSOWheelCalibrateButton->Click();
  EXPECT_EQ(Wheel().GetEndStopPositions(), 540);
  EXPECT_EQ(Wheel().GetPositionOffset(), -12);
  // Calibrating writes the captions without the degree sign that editing the field puts there.
  EXPECT_EQ(form.SENSOWheelMaxLabel->GetCaption(), "540");
  EXPECT_EQ(form.SENSOWheelMinLabel->GetCaption(), "-540");
  // Referencing runs on the stand-in until it reports the wheel referenced,
  // then the wheel is brought up again.
  EXPECT_TRUE(WaitUntil([this] { return !Wheel().IsPositionReferencing() && Wheel().GetStatus() == (0x10 | 0x4); }));
  EXPECT_TRUE(Wheel().IsRunning());
}

TEST_F(SENSOWheelPage, SetOffsetKeepsTheNegatedAngleWithinAFullTurn) {
  TDSOptionsForm& form = Open();
  SwitchOn();
  // Wide enough for the largest angle below, so only the limit of one full turn can refuse a case.
  form.SENSOWheelEndStopPositionsZqRealSpinEdit->SetTextAsUser("1080");
  struct Case {
    int16_t offset;
    double degrees;
    bool taken;
    int angle;
  } cases[] = {{0, 100, true, 100}, {0, -45.4, true, -45}, {-50, 300, true, 350},
               {0, 400, false, 0},  {-50, 350, false, 0},  {-30, -390, true, -359}};
  // The angle taken is the wheel's angle less its present offset: 300 with -50 gives 350, while
  // 350 with -50 gives 400 and is refused. The fraction is cut off, not rounded. The last case
  // comes out just short of -360 in whole encoder counts and so gives -359.
  for (const Case& c : cases) {
    Wheel().SetPositionOffset(c.offset);
    Turn(c.degrees);
    // A value that none of the cases produces, so a refused click can be told by the 7 still
    // standing in the field.
    form.SENSOWheelPositionOffsetZqRealSpinEdit->SetValue(7);
    // The message has to be expected before the click that brings it up, and an accepted case must
    // show none.
    if (!c.taken) responder.ExpectMessage("Steering position is out of range(-360 - 360)", mrOk);
    form.SENSOWheelSetOffsetButton->Click();
    responder.CheckAllAnswered();
    const int shown = c.taken ? c.angle : 7;
    EXPECT_EQ(form.SENSOWheelPositionOffsetZqRealSpinEdit->GetValue(), shown) << c.degrees;
    // Holds for the refused cases too: putting 7 in the field has already made the kept copy -7.
    EXPECT_EQ(form.copy_SENSOWheel_Pos_Offset, -shown) << c.degrees;
    EXPECT_EQ(Wheel().GetPositionOffset(), c.offset) << c.degrees;  // the wheel takes it at "Calibrate"
  }
}

TEST_F(SENSOWheelPage, TheFieldsGoToTheWheelAtOnce) {
  TDSOptionsForm& form = Open();
  SwitchOn();
  form.SENSOWheelResZqRealSpinEdit->SetTextAsUser("2.5");
  form.SENSOWheelHysteresisZqRealSpinEdit->SetTextAsUser("0.25");
  form.SENSOWheelFrictionZqRealSpinEdit->SetTextAsUser("1200.4");
  form.SENSOWheelSpringStiffnessZqRealSpinEdit->SetTextAsUser("300");
  form.SENSOWheelContinuousTorqueLimitZqRealSpinEdit->SetTextAsUser("150");
  form.SENSOWheelPeakTorqueLimitZqRealSpinEdit->SetTextAsUser("80");
  form.SENSOWheelZqRealSpinEditGainTorque->SetTextAsUser("120");
  EXPECT_FLOAT_EQ(Wheel().GetResponsiveness(), 2.5f);
  EXPECT_FLOAT_EQ(Wheel().GetHysteresis(), 0.25f);
  // The friction is a whole number at the wheel, so 1200.4 arrives as 1200.
  EXPECT_EQ(Wheel().GetFriction(), 1200);
  EXPECT_EQ(Wheel().GetSpringStiffness(), 300);
  EXPECT_EQ(Wheel().GetContinuousTorqueLimit(), 150);
  // The peak limit is taken as typed although it lies below the continuous limit of 150, as the
  // fields are passed on one by one.
  EXPECT_EQ(Wheel().GetPeakTorqueLimit(), 80);
  EXPECT_FLOAT_EQ(Wheel().GetGainTorque(), 120);

  // Damping takes a value only for constant damping.
  EXPECT_FALSE(form.SENSOWheelDampingZqRealSpinEditNew->GetEnabled());
  form.SENSOWheelCheckBoxConstantDamping->Click();
  EXPECT_TRUE(Wheel().ConstantDamping);
  ASSERT_TRUE(form.SENSOWheelDampingZqRealSpinEditNew->GetEnabled());
  form.SENSOWheelDampingZqRealSpinEditNew->SetTextAsUser("40");
  EXPECT_EQ(Wheel().GetDamping(), 40);
  // Fills the page from the wheel. The fields pass their changes on at once, so filling them must
  // not write a value back to the wheel.
  form.UpdateControls();
  EXPECT_TRUE(form.SENSOWheelDampingZqRealSpinEditNew->GetEnabled());
  EXPECT_FLOAT_EQ(Wheel().GetResponsiveness(), 2.5f);  // filling the page kept the values
  form.SENSOWheelCheckBoxConstantDamping->Click();
  EXPECT_FALSE(form.SENSOWheelDampingZqRealSpinEditNew->GetEnabled());
}

TEST_F(SENSOWheelPage, CancelPutsTheValuesAndTheInUseStateOfTheFirstShowBack) {
  TDSOptionsForm& form = Open();
  // The reference is used beyond the life of the first dialog, which works because the wheel
  // belongs to the plug-in and not to the dialog.
  TSENSOWheelThread& wheel = Wheel();
  // Each value differs from the others and from the 3 typed later, so one that is not put back, or
  // is put back to the wrong place, shows.
  wheel.SetResponsiveness(1.5f);
  wheel.SetHysteresis(0.5f);
  wheel.SetFriction(100);
  wheel.SetDamping(20);
  wheel.SetSpringStiffness(30);
  wheel.SetContinuousTorqueLimit(40);
  wheel.SetPeakTorqueLimit(50);
  wheel.SetGainTorque(60);
  form.FormShow();  // a re-show of the same opening keeps the first copies
  form.FormShow();
  // Switched on after the copies were taken, so the state to return to is "off".
  SwitchOn();
  // Without constant damping the damping field is disabled and would not take the 3.
  form.SENSOWheelCheckBoxConstantDamping->Click();
  for (TZqFloatSpinEdit* field :
       {form.SENSOWheelResZqRealSpinEdit, form.SENSOWheelHysteresisZqRealSpinEdit,
        form.SENSOWheelFrictionZqRealSpinEdit, form.SENSOWheelDampingZqRealSpinEditNew,
        form.SENSOWheelSpringStiffnessZqRealSpinEdit, form.SENSOWheelContinuousTorqueLimitZqRealSpinEdit,
        form.SENSOWheelPeakTorqueLimitZqRealSpinEdit, form.SENSOWheelZqRealSpinEditGainTorque})
    field->SetTextAsUser("3");
  form.SENSOWheelEndStopPositionsZqRealSpinEdit->SetTextAsUser("720");

  // Cancel has two things to undo, the values typed and the wheel being in use.
  form.ButtonCancel->Click();
  EXPECT_EQ(form.GetModalResult(), mrCancel);
  EXPECT_FLOAT_EQ(wheel.GetResponsiveness(), 1.5f);
  EXPECT_FLOAT_EQ(wheel.GetHysteresis(), 0.5f);
  EXPECT_EQ(wheel.GetFriction(), 100);
  EXPECT_EQ(wheel.GetDamping(), 20);
  EXPECT_EQ(wheel.GetSpringStiffness(), 30);
  EXPECT_EQ(wheel.GetContinuousTorqueLimit(), 40);
  EXPECT_EQ(wheel.GetPeakTorqueLimit(), 50);
  // Not put back: gain, constant damping, end stops.
  EXPECT_FLOAT_EQ(wheel.GetGainTorque(), 3);
  EXPECT_TRUE(wheel.ConstantDamping);
  EXPECT_EQ(wheel.GetEndStopPositions(), 720);
  // Off at the first show: off again.
  EXPECT_FALSE(SENSOWheel_GameController);
  EXPECT_FALSE(wheel.IsRunning());
  EXPECT_EQ(OpenChannel(), 0);

  // On at the first show, switched off: on again.
  dialog.reset();
  // Brings the wheel into use by hand, channel, worker and flag, so the new dialog finds it on at
  // its first show.
  ASSERT_TRUE(wheel.Initialize());
  ASSERT_TRUE(wheel.Start());
  SENSOWheel_GameController = true;
  dialog = Create<TDSOptionsForm>(nullptr, *ZqHelmdeck);
  dialog->Show();
  EXPECT_TRUE(dialog->SENSOWheelCheckBox->GetChecked());
  dialog->SENSOWheelCheckBox->Click();
  // Shows that the wheel was really off before Cancel, so the open channel below is a new one.
  EXPECT_EQ(OpenChannel(), 0);
  dialog->ButtonCancel->Click();
  EXPECT_TRUE(SENSOWheel_GameController);
  EXPECT_NE(OpenChannel(), 0);
  EXPECT_TRUE(wheel.IsRunning());
}

TEST_F(SENSOWheelPage, AnotherRigKindStopsTheWheelAndDisablesThePage) {
  TDSOptionsForm& form = Open();
  SwitchOn();
  // Choosing a kind takes effect at once, without OK: the helmdeck changes its kind, and the
  // wheel, which goes with the game controller, is stopped on the way.
  form.ComboBoxSimulatorType->SelectItem("3DOF Motion Platform");
  EXPECT_EQ(ZqHelmdeck->GetCurrentDSType(), Nerevo_MotionPlatform);
  EXPECT_FALSE(SENSOWheel_GameController);
  EXPECT_FALSE(Wheel().IsRunning());
  EXPECT_EQ(OpenChannel(), 0);
  EXPECT_FALSE(form.SENSOWheelCheckBox->GetChecked());
  EXPECT_FALSE(form.SENSOWheelCheckBox->GetEnabled());
  EXPECT_FALSE(form.SENSOWheelTimer->GetEnabled());
  EXPECT_FALSE(form.PaneSensoWheel->GetEnabled());
  EXPECT_FALSE(form.SENSOWheelCalibrateButton->GetEnabled());

  // Back on the game controller the box is offered again, unticked.
  form.ComboBoxSimulatorType->SelectItem("USB Game controller");
  EXPECT_TRUE(form.SENSOWheelCheckBox->GetEnabled());
  EXPECT_FALSE(form.SENSOWheelCheckBox->GetChecked());
  EXPECT_FALSE(form.PaneSensoWheel->GetEnabled());
}

// The fault this guards against: a wheel that stops answering must not hold
// the dialog; every exchange's wait is bounded, and the sequences give up at
// the first exchange that gets no reply.
TEST_F(SENSOWheelPage, ASilentWheelNeverHoldsTheDialog) {
  TDSOptionsForm& form = Open();
  SwitchOn();
  form.FormShow();  // as a first show with the wheel in use
  // Read while the wheel still answers, so a known last position is left for the checks that
  // follow.
  Turn(30);
  SetSilent(1);
  // Each step waits for a few replies at most (50 ms each); a wait without
  // end, or a sequence that kept trying, would take minutes.
  auto quick = [](const char* aStep, const std::function<void()>& aAct) {
    const auto start = std::chrono::steady_clock::now();
    aAct();
    EXPECT_LT(Seconds(start), 2.0) << aStep;
  };
  // 30 degrees is well within the end stops, so the click gets past that check and on to the
  // exchange that has no answer.
  quick("calibrate", [&] { form.SENSOWheelCalibrateButton->Click(); });  // referencing gets no reply
  // Works from the last angle read, which is within a full turn, so no message is expected.
  quick("set offset", [&] { form.SENSOWheelSetOffsetButton->Click(); });
  quick("bar", [&] { form.SENSOWheelTimer->OnTimer(form.SENSOWheelTimer); });
  // 30 of 540 degrees is 5.6 percent, rounded to 6.
  EXPECT_EQ(form.SENSOWheelSWTrackBar->GetPosition(), 6);  // the last position read
  // Another rig kind parks the wheel, with no reply.
  quick("other kind", [&] { form.ComboBoxSimulatorType->SelectItem("3DOF Motion Platform"); });
  EXPECT_FALSE(SENSOWheel_GameController);
  EXPECT_FALSE(Wheel().IsRunning());
  form.ComboBoxSimulatorType->SelectItem("USB Game controller");
  // Only the page's own message this time: the channel can be opened, and it is the wheel behind
  // it that does not answer.
  responder.ExpectMessage("Cannot initialize SENSO-Wheel", mrOk);
  quick("switch on", [&] { form.SENSOWheelCheckBox->Click(); });
  responder.CheckAllAnswered();
  EXPECT_FALSE(SENSOWheel_GameController);
  // Cancel switches it on again as it was: the opening gets no reply.
  quick("cancel", [&] { form.ButtonCancel->Click(); });
  // Cancel puts the flag back as it was at the first show even though the opening fails, so the
  // flag can be set with no worker running.
  EXPECT_TRUE(SENSOWheel_GameController);
  EXPECT_FALSE(Wheel().IsRunning());
  // A wheel in use that falls silent: switching it off parks it without a reply.
  SetSilent(0);
  // Cancel has left the flag set without a worker. It is cleared so that the next switch-on starts
  // from a wheel that is off.
  SENSOWheel_GameController = false;
  SwitchOn();
  SetSilent(1);
  quick("switch off", [&] { form.SENSOWheelCheckBox->Click(); });
  EXPECT_FALSE(Wheel().IsRunning());
  // The channel is given up even though the wheel did not answer the parking.
  EXPECT_EQ(OpenChannel(), 0);
}

TEST_F(SENSOWheelPage, TheOptionsCommandKeepsTheWheelSwitchedOnWithOkOnly) {
  Helmdeck::LoadPlugin();
  TZqHelmdeck& helmdeck = *ZqMust(ZqHelmdeck.get());
  auto switchOnThen = [&](TModalResult aClose) {
    // The function is called while the options form is up and works it as a user would. The button
    // clicked decides how the form closes, and the mrNone returned adds no answer of its own.
    responder.ExpectForm("DSOptionsForm", [aClose](TCustomForm& form) {
      auto& options = dynamic_cast<TDSOptionsForm&>(form);
      options.SENSOWheelCheckBox->Click();
      options.SENSOWheelResZqRealSpinEdit->SetTextAsUser("2");
      (aClose == mrOk ? options.ButtonOK : options.ButtonCancel)->Click();
      return mrNone;
    });
    // Returns once the form has closed, so the checks after it see the final state.
    helmdeck.MenuOptionsClick();
    responder.CheckAllAnswered();
  };
  switchOnThen(mrCancel);
  EXPECT_FALSE(SENSOWheel_GameController);
  EXPECT_EQ(OpenChannel(), 0);
  // The 2 typed had already gone to the wheel, and Cancel has brought back the 1 from before.
  EXPECT_FLOAT_EQ(Wheel().GetResponsiveness(), 1);

  switchOnThen(mrOk);
  EXPECT_TRUE(SENSOWheel_GameController);
  EXPECT_TRUE(Wheel().IsRunning());
  // Closing with OK leaves the worker going, not just the flag set.
  EXPECT_FALSE(Wheel().IsPaused());
  EXPECT_FLOAT_EQ(Wheel().GetResponsiveness(), 2);
  // The plug-in stores the wheel's values when it goes.
  Helmdeck::UnloadPlugin();
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "SENSOWheel_GameController", ""), "1");
  // The responsiveness is stored as ten times its value, so 2 becomes "20".
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "", "SENSOWheel_Responsiveness", ""), "20");
  EXPECT_EQ(OpenChannel(), 0);
}

// ------------------------------------------------------------ the steering-wheel control group

TEST_F(SENSOWheelPage, AngleCommandsReachTheRigsControllerFromTestAndEnter) {
  TDSOptionsForm& form = Open(Nerevo_MotionPlatform);
  // The dialog's own component, which is where the commands of this group arrive.
  TZqNerevoSimulation& rig = *form.ZqNerevoSimulation1;
  EXPECT_TRUE(form.GroupBoxSteeringControl->GetVisible());
  EXPECT_EQ(form.SpinEditDelay->GetValue(), 0.2);
  EXPECT_EQ(form.SpinEditInertia->GetValue(), 0.25);
  EXPECT_EQ(form.SpinEditShift->GetValue(), 0.4);
  EXPECT_EQ(form.SpinEditResis->GetValue(), 0.35);
  EXPECT_FALSE(rig.GetOutputMembers().SetNextSteerWheelParameter);  // filling sent nothing
  form.TntPageControlDSOptions->SetActivePage(form.TntTabSheetInput);

  // Typing the torque and the angle only prepares them. The test button then sends both together
  // and sets the switch to 1.
  form.SpinEditTorque->SetTextAsUser("2.5");
  form.SpinEditAngle->SetTextAsUser("-90");
  form.ButtonTestWheelControl->Click();
  EXPECT_EQ(rig.GetOutputMembers().SteerWheelControlSwitch, 1);
  EXPECT_TRUE(rig.GetOutputMembers().SetNextAngle);
  EXPECT_EQ(rig.GetOutputMembers().targetAngle, -90);
  EXPECT_EQ(rig.GetOutputMembers().MaxTorque, 2.5);

  form.ButtonStopWheelControl->Click();
  // Stop is a command with its own switch value, 2, so the next angle command has to bring the
  // switch back to 1.
  EXPECT_EQ(rig.GetOutputMembers().SteerWheelControlSwitch, 2);
  form.SpinEditAngle->SetTextAsUser("45");
  // Enter in the angle field does the same as the test button and takes along the torque still in
  // its field.
  form.SpinEditAngle->PressKey(VK_RETURN);
  EXPECT_EQ(rig.GetOutputMembers().SteerWheelControlSwitch, 1);
  EXPECT_EQ(rig.GetOutputMembers().targetAngle, 45);
  EXPECT_EQ(rig.GetOutputMembers().MaxTorque, 2.5);

  // One changed parameter goes into the mapping and to the output at once, and the output then
  // holds the delay as well, with its unchanged 0.2.
  form.SpinEditInertia->SetTextAsUser("1.5");
  EXPECT_EQ(rig.Mappings().SteerWheelInertia, 1.5);
  EXPECT_EQ(rig.GetOutputMembers().inertiaMoment, 1.5);
  EXPECT_EQ(rig.GetOutputMembers().delayTime, 0.2);
  form.UpdateControls();
  // Refilling writes the value with two decimals and the unit, parted by an ideographic space
  // (U+3000). A plain space here would not match.
  EXPECT_EQ(form.SpinEditInertia->GetText(), "1.50\u3000g m^2");
}

// The vibration group goes with it: passive steering has no motor to shake.
TEST_F(SENSOWheelPage, TheSteeringAndVibrationGroupsShowForActiveSteeringOnly) {
  // A rig kind whose steering type is set by hand below, so both cases can be tried on one dialog.
  TDSOptionsForm& form = Open(Nerevo_StandardDS);
  TZqNerevoSimulation& rig = *form.ZqNerevoSimulation1;
  rig.SetcurrentSteeringType(_PassiveSteering);
  // Setting the type on the component does not touch the page by itself in this test, so the page
  // is told to catch up each time.
  form.UpdateControls();
  EXPECT_FALSE(form.GroupBoxSteeringControl->GetVisible());
  EXPECT_FALSE(form.GroupBoxVibrationEffects->GetVisible());
  rig.SetcurrentSteeringType(_ActiveSteering);
  form.UpdateControls();
  EXPECT_TRUE(form.GroupBoxSteeringControl->GetVisible());
  EXPECT_TRUE(form.GroupBoxVibrationEffects->GetVisible());
  // Visible is not enough: the controls within the group have to be usable again after having been
  // hidden.
  EXPECT_TRUE(form.ButtonTestVib->GetEnabled());
  EXPECT_TRUE(form.SpinEditAmplitude->GetEnabled());
}

}  // namespace
