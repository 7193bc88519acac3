/*
 * Builds the replay toolbar and turns its clicks, slider moves and speed edits into calls on the
 * recorder. The recorder and the main form arrive through setters after construction, so the code
 * tests those pointers when it runs. State comes back through UpdateEditors, which lets the
 * actions enable or disable their controls, and through DoChangeTimeProcedure, which moves the
 * slider during replay. Commands also refresh the main form when one is set.
 */
#include "DriveRecorderToolbar.h"

#include <cmath>

#include "DRUtils.h"
#include "DriveRecorder.h"
#include "DriveRecorderForm.h"
#include "RewindorResIDs.h"

using namespace DRCommandRules;

TFormReplayToolbar::TFormReplayToolbar(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormReplayToolbar");
  SetCaption("Rewindor Toolbar");
  SetVisible(false);
  ToolbarPanel = CreateControl<TPanel>(this, this, "ToolbarPanel", 0, 0, 945, 44);
  ToolbarPanel->SetAnchors({akLeft, akTop, akRight, akBottom});
  Label1 = CreateControl<TLabel>(ToolbarPanel, ToolbarPanel, "Label1", 8, 14, 64, 16);
  TFont bold = Label1->GetFont();
  bold.Style = {fsBold};
  Label1->SetFont(bold);
  Label1->SetCaption(RewindorText(1));
  TrackBarPlay = CreateControl<TTrackBar>(ToolbarPanel, ToolbarPanel, "TrackBarPlay", 78, 6, 563, 32);
  TrackBarPlay->SetMax(SLIDER_MAX);
  TrackBarPlay->SetAnchors({akLeft, akTop, akRight});
  // Addresses of the members, so that the loop can fill them; both arrays must keep the same
  // order.
  TButton** buttons[] = {&ButtonPlayRev, &ButtonPlay, &ButtonPause, &ButtonStopRecord, &ButtonRecord, &ButtonShowPanel};
  const char* names[] = {"ButtonPlayRev", "ButtonPlay", "ButtonPause", "ButtonStopRecord", "ButtonRecord",
                         "ButtonShowPanel"};
  // The buttons start at 648, 684 and so on to 828, and the last ends at 864, where the speed
  // field begins.
  for (int i = 0; i < 6; ++i) {
    *buttons[i] = CreateControl<TButton>(ToolbarPanel, ToolbarPanel, names[i], 648 + 36 * i, 5, 36, 33);
    (*buttons[i])->SetAnchors({akTop, akRight});
  }
  SpinEditSpeed = CreateControl<TZqFloatSpinEdit>(ToolbarPanel, ToolbarPanel, "SpinEditSpeed", 864, 11, 77, 21);
  SpinEditSpeed->SetDecimals(0);
  SpinEditSpeed->SetIncrement(10);
  // The field shows percent of normal speed, so 10 to 1000 stands for factors from 0.1 to 10.
  SpinEditSpeed->SetMinValue(10);
  SpinEditSpeed->SetMaxValue(1000);
  SpinEditSpeed->SetEnforceRange(true);
  SpinEditSpeed->SetSuffix("%");
  SpinEditSpeed->SetValue(100);
  SpinEditSpeed->SetAnchors({akTop, akRight});

  ActionList = CreateComponent<TActionList>(this);
  ActionList->SetName("ActionList");
  auto recorder = [this]() -> DriveRecorderClass& { return *p_DriveRecorder; };
  // Turns a rule into an update handler that disables the action while there is no recorder. The
  // pointer is read at each update, so a recorder set later is picked up.
  auto when = [this](bool (*rule)(DriveRecorderClass&)) {
    return [this, rule](TAction& action) { action.SetEnabled(p_DriveRecorder && rule(*p_DriveRecorder)); };
  };
  ActionPlayRev = DRMakeAction(ActionList, "ActionPlayRev", 45, [this] { Played(-1); }, when(CanPlayBackward),
                               ButtonPlayRev);
  ActionPlay = DRMakeAction(ActionList, "ActionPlay", 44, [this] { Played(1); }, when(CanPlayForward), ButtonPlay);
  ActionPause = DRMakeAction(
      ActionList, "ActionPause", 47,
      [this, recorder] {
        PauseOrResume(recorder());
        AfterCommand();
      },
      when(CanPause), ButtonPause);
  ActionStop = DRMakeAction(ActionList, "ActionStop", 46, [this] { Stopped(); }, when(CanStop), ButtonStopRecord);
  ActionRecord = DRMakeAction(ActionList, "ActionRecord", 43, [this] { Recorded(); }, when(CanRecord), ButtonRecord);
  ActionOption = DRMakeAction(
      ActionList, "ActionOption", 59,
      [this] {
        if (p_OnOpenRecorderEvent) p_OnOpenRecorderEvent();
      },
      nullptr, ButtonShowPanel);
  // This action and ActionSpeed have no command or button; they exist so that UpdateActions also
  // refreshes the slider and the speed field.
  ActionToolbar = DRMakeAction(ActionList, "ActionToolbar", -1, nullptr, [this](TAction&) {
    TrackBarPlay->SetEnabled(p_DriveRecorder && !p_DriveRecorder->GetRecordingNow());
  });
  ActionSpeed = DRMakeAction(ActionList, "ActionSpeed", -1, nullptr, [this](TAction&) {
    const bool enabled = p_DriveRecorder && CanSetSpeed(*p_DriveRecorder);
    if (SpinEditSpeed->GetEnabled() != enabled) SpinEditSpeed->SetEnabled(enabled);
  });
  // Attached last, so the initial values set above do not arrive as user input.
  TrackBarPlay->OnChange = [this](TObject*) { TrackBarPlayChange(); };
  SpinEditSpeed->OnChange = [this](TObject*) { SpinEditSpeedChange(); };
}

// The change handler is set aside during the refresh; otherwise showing the recorder's speed could
// count as typing a new one and lead back here.
void TFormReplayToolbar::UpdateEditors(TObject* aSender) {
  TNotifyEvent change = std::move(SpinEditSpeed->OnChange);
  SpinEditSpeed->OnChange = nullptr;
  ActionList->UpdateActions();
  // The sign holds the direction and is dropped for display: a factor of -0.5 shows as 50.
  if (p_DriveRecorder && aSender != SpinEditSpeed && !SpinEditSpeed->Focused())
    SpinEditSpeed->SetValue(std::fabs(p_DriveRecorder->ReplaySpeedFactor()) * 100);
  SpinEditSpeed->OnChange = std::move(change);
}

void TFormReplayToolbar::AfterCommand() {
  UpdateEditors(nullptr);
  if (p_DriveRecorderForm) p_DriveRecorderForm->UpdateFormCaption();
}

// Only the sign changes, so the chosen speed survives a change of direction: a factor of -2 played
// forward becomes 2.
void TFormReplayToolbar::Played(double aDirection) {
  if (!p_DriveRecorder) return;
  p_DriveRecorder->SetReplaySpeedFactor(aDirection * std::fabs(p_DriveRecorder->ReplaySpeedFactor()));
  p_DriveRecorder->Replay();
  AfterCommand();
}

void TFormReplayToolbar::Recorded() {
  if (!p_DriveRecorder || !CanBeginRecordingMessage(*p_DriveRecorder)) return;
  // Rec is skipped when recording already runs, but the controls are still refreshed.
  if (p_DriveRecorder->GetState() != DRStateType::_stRecording) p_DriveRecorder->Rec();
  UpdateEditors(nullptr);
  if (p_DriveRecorderForm) {
    p_DriveRecorderForm->UpdateEditors(nullptr);
    p_DriveRecorderForm->UpdateFormCaption();
  }
}

void TFormReplayToolbar::Stopped() {
  if (!p_DriveRecorder) return;
  p_DriveRecorder->Stop();
  UpdateEditors(nullptr);
  if (p_DriveRecorderForm) {
    p_DriveRecorderForm->UpdateFormCaption();
    p_DriveRecorderForm->UpdateEditors(nullptr);
  }
  TrackBarPlay->SetPosition(0);
}

void TFormReplayToolbar::TrackBarPlayChange() {
  if (!p_DriveRecorder) return;
  // The main form's slider is passed along when there is one, and the refresh follows only if the
  // jump reports true.
  if (JumpToSlider(*p_DriveRecorder, *TrackBarPlay, p_DriveRecorderForm ? p_DriveRecorderForm->TrackBarPlay : nullptr))
    UpdateEditors(nullptr);
}

void TFormReplayToolbar::SpinEditSpeedChange() {
  if (!p_DriveRecorder) return;
  SetTypedSpeed(*p_DriveRecorder, SpinEditSpeed->GetValue());
  // Naming the field as sender keeps the refresh from overwriting what is being typed.
  UpdateEditors(SpinEditSpeed);
}

void TFormReplayToolbar::DoChangeTimeProcedure() {
  if (!p_DriveRecorder || !ToolbarPanel->GetEnabled() || !ToolbarPanel->GetVisible()) return;
  // The slider follows the recorder only during replay; the actions are refreshed in other states
  // too.
  if (p_DriveRecorder->GetReplayNow()) ShowReplayOnSlider(*p_DriveRecorder, *TrackBarPlay);
  UpdateEditors(nullptr);
}
