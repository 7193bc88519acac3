/*
 * Builds the playback strip and keeps it in step with the plug-in object, which holds the play
 * state. Transport clicks go through Command, which calls the player and then rereads its state
 * into the controls. The track bar and the speed field write to the player directly, but stay
 * silent while UpdateControls is writing them. UpdateControls can therefore be called repeatedly
 * without causing seeks or speed changes. The layout switches separately, by moving one inner
 * panel between two parents.
 */
#include "MicroSimToolbar.h"

#include <cmath>

#include "MicroSimPlayButtons.h"
#include "SwarmcastResIDs.h"
#include "Vcl/Graphics.h"
#include "model/MicroSimAnimation.h"
#include "model/MicroSimUtils.h"

TFormMicroSimToolbar::TFormMicroSimToolbar(TComponent* aOwner, TSwarmcastPlayerForWindows* aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName("FormMicroSimToolbar");
  SetCaption("MicroSimToolbar");
  SetClientWidth(640);
  SetClientHeight(PANEL_HEIGHT);
  ToolbarPanel = CreateControl<TPanel>(this, this, "ToolbarPanel", 0, 0, 640, PANEL_HEIGHT);
  ToolbarPanel->SetAlign(alBottom);
  ToolbarPanel->SetBevelOuter(bvNone);
  ScrollBox = CreateControl<TScrollBox>(this, ToolbarPanel, "ScrollBox", 0, 0, 640, PANEL_HEIGHT);
  ScrollBox->SetAlign(alClient);
  // Starts inside the scroll box, the narrow layout. The ToolbarPanelResize call at the end of the
  // constructor moves it out if the toolbar is wide enough.
  InnerPanel = CreateControl<TPanel>(this, ScrollBox, "InnerPanel", 0, 0, 465, PANEL_HEIGHT);
  InnerPanel->SetBevelOuter(bvNone);
  ScrollTime = CreateControl<TTrackBar>(this, InnerPanel, "ScrollTime", 0, 4, 140, 32);
  // Anchored on both sides, the track bar takes up extra width, while the buttons and the speed
  // field keep to the right edge.
  ScrollTime->SetAnchors({akLeft, akTop, akRight});
  ScrollTime->SetMax(TRACK_MAX);
  ScrollTime->SetPageSize(0);
  ScrollTime->SetTickStyle(tsNone);

  using T = TFormMicroSimToolbar;
  CreatePlayButtons<T>(*this, InnerPanel, {akTop, akRight},
                       {{&T::BtPrevStep, "BtPrevStep", 141, 0, "Previous step"},
                        {&T::BtPlay, "BtPlay", 175, 1, SwarmcastText(TEXT_PLAY)},
                        {&T::BtPause, "BtPause", 209, 1, SwarmcastText(TEXT_PAUSE)},
                        {&T::BtStop, "BtStop", 243, 0, SwarmcastText(TEXT_STOP_PLAY)},
                        {&T::BtNextStep, "BtNextStep", 277, 0, "Next step"},
                        {&T::BtLoop, "BtLoop", 311, 2, SwarmcastText(TEXT_LOOP)},
                        {&T::BtPlayList, "BtPlayList", 345, 0, SwarmcastText(TEXT_SHOW_PLAYLIST)}});
  EditSpeed = CreateControl<TZqFloatSpinEdit>(this, InnerPanel, "EditSpeed", 385, 10, 74, 21);
  EditSpeed->SetAnchors({akTop, akRight});
  EditSpeed->SetDecimals(0);
  EditSpeed->SetIncrement(10);
  EditSpeed->SetMaxValue(10000);
  EditSpeed->SetSuffix("%");
  EditSpeed->SetHint("Animation Speed");
  EditSpeed->SetShowHint(true);

  BtPlay->OnClick = [this](TObject*) { Command(&TSwarmcastPlayerForWindows::PlayMicroSimAnimation); };
  BtPause->OnClick = [this](TObject*) { Command(&TSwarmcastPlayerForWindows::PauseMicroSimAnimation); };
  BtStop->OnClick = [this](TObject*) { Command(&TSwarmcastPlayerForWindows::StopMicroSimAnimation); };
  BtPrevStep->OnClick = [this](TObject*) { Command(&TSwarmcastPlayerForWindows::PrevStepMicroSimAnimation); };
  BtNextStep->OnClick = [this](TObject*) { Command(&TSwarmcastPlayerForWindows::NextStepMicroSimAnimation); };
  // The loop is the player's own setting: the project stays unchanged.
  BtLoop->OnClick = [this](TObject*) {
    if (p_swarmcast) p_swarmcast->SetLoop(BtLoop->GetDown());
  };
  BtPlayList->OnClick = [this](TObject*) {
    if (p_swarmcast) p_swarmcast->OpenPlayList();
  };
  EditSpeed->OnChange = [this](TObject*) {
    if (!InUpdateControl && p_swarmcast) p_swarmcast->SetSpeed(EditSpeed->GetValue());
  };
  ScrollTime->OnChange = [this](TObject*) {
    if (!InUpdateControl && p_swarmcast)
      p_swarmcast->SetPlayTime(
          ConvertPositionToAnimationValue(ScrollTime->GetPosition(), ScrollTime->GetMax(), p_swarmcast->GetLength()));
  };
  ToolbarPanel->OnResize = [this](TObject*) { ToolbarPanelResize(); };
  ToolbarPanelResize();
  UpdateControls();
}

// True only with a plug-in object, an active playlist and at least one entry in it.
bool TFormMicroSimToolbar::Filled() const {
  if (!p_swarmcast) return false;
  const PlayListClass* playlist = p_swarmcast->Animation().GetActivePlayList();
  return playlist && playlist->Count() > 0;
}

// Takes the player method as a member pointer, so the transport buttons share the null check and
// the refresh that shows the new state at once.
void TFormMicroSimToolbar::Command(void (TSwarmcastPlayerForWindows::*aCommand)()) {
  if (!p_swarmcast) return;
  (p_swarmcast->*aCommand)();
  UpdateControls();
}

void TFormMicroSimToolbar::UpdateControls() {
  // A plain flag, cleared on the last line. A return added in between would leave the track bar
  // and speed handlers silent.
  InUpdateControl = true;
  const bool filled = Filled();
  // BtPlay stands for all four buttons, so they must be enabled and disabled together; nothing is
  // written while the state stays the same.
  if (filled != BtPlay->GetEnabled())
    for (TZqUltimateButton* button : {BtPlay, BtPause, BtStop, BtLoop}) button->SetEnabled(filled);
  BtPlayList->SetEnabled(p_swarmcast != nullptr);
  const double time = p_swarmcast ? p_swarmcast->GetPlayTime() : 0;
  const double length = p_swarmcast ? p_swarmcast->GetLength() : 0;
  // Stepping stops at the ends: at time 0 only the next step is available, at the full length only
  // the previous one.
  BtNextStep->SetEnabled(filled && time < length);
  BtPrevStep->SetEnabled(filled && time > 0);
  if (filled != EditSpeed->GetEnabled()) {
    EditSpeed->SetEnabled(filled);
    ScrollTime->SetEnabled(filled);
  }
  if (p_swarmcast) {
    if (BtPlay->GetEnabled()) {
      BtPlay->SetDown(p_swarmcast->IsMicroSimAnimationPlaying());
      BtPause->SetDown(p_swarmcast->IsMicroSimAnimationPaused());
      if (BtLoop->GetDown() != p_swarmcast->GetLoop()) BtLoop->SetDown(p_swarmcast->GetLoop());
    }
    const double speed = p_swarmcast->GetSpeed();
    // The fraction in the field is ignored, so 80.6 counts as equal to a speed of 80 and is not
    // overwritten.
    if (std::trunc(EditSpeed->GetValue()) != speed) EditSpeed->SetValue(speed);
    if (ScrollTime->GetEnabled())
      ScrollTime->SetPosition(ConvertAnimationValueToPosition(ScrollTime->GetMax(), time, length));
  }
  InUpdateControl = false;
}

void TFormMicroSimToolbar::ToolbarPanelResize() {
  // A width of 500 gives the scrolling layout, 501 the docked one.
  if (ToolbarPanel->GetWidth() < NARROW_BELOW) {
    // The parent shows which layout is active. Returning here avoids repeated work, also when the
    // height change below triggers another resize.
    if (InnerPanel->GetParent() == ScrollBox) return;
    InnerPanel->SetAlign(alNone);
    InnerPanel->SetParent(ScrollBox);
    ScrollBox->SetVisible(true);
    InnerPanel->SetHeight(NARROW_INNER_HEIGHT);
    // Leaves room for the horizontal scroll bar below the buttons, using the system's bar height.
    ToolbarPanel->SetHeight(NARROW_INNER_HEIGHT + GetSystemMetrics(SM_CYHSCROLL));
  } else {
    if (InnerPanel->GetParent() == ToolbarPanel) return;
    InnerPanel->SetParent(ToolbarPanel);
    InnerPanel->SetAlign(alClient);
    ScrollBox->SetVisible(false);
    ToolbarPanel->SetHeight(PANEL_HEIGHT);
  }
}
