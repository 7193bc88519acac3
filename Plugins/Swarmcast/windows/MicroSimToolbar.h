// The player toolbar: a hidden form whose panel the plug-in object docks at
// the foot of the 3D view. It plays, pauses, stops and steps the playlist,
// sets the loop flag, the play time (track bar) and the speed, and opens
// the playlist, all through the plug-in object. Below 501 pixels the
// buttons move into a scroll box.
#pragma once

#include "Korvan/ZqUltimateButton.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "shell/SwarmcastPlayerForWindows.h"

class TFormMicroSimToolbar : public TForm {
 public:
  static constexpr int TRACK_MAX = 10000;
  static constexpr int NARROW_BELOW = 501;
  static constexpr int PANEL_HEIGHT = 40;
  static constexpr int NARROW_INNER_HEIGHT = 48;

  // aSwarmcast nullptr: no plug-in object, every play control disabled.
  TFormMicroSimToolbar(TComponent* aOwner, TSwarmcastPlayerForWindows* aSwarmcast);

  // Brings the controls in step with the play clock; sends nothing back.
  void UpdateControls();
  // True while UpdateControls writes the controls.
  bool InUpdateControl = false;

  TPanel* ToolbarPanel;
  TScrollBox* ScrollBox;
  TPanel* InnerPanel;
  TTrackBar* ScrollTime;
  TZqUltimateButton* BtPrevStep;
  TZqUltimateButton* BtPlay;
  TZqUltimateButton* BtPause;
  TZqUltimateButton* BtStop;
  TZqUltimateButton* BtNextStep;
  TZqUltimateButton* BtLoop;
  TZqUltimateButton* BtPlayList;
  TZqFloatSpinEdit* EditSpeed;

 private:
  TSwarmcastPlayerForWindows* p_swarmcast;

  bool Filled() const;
  void Command(void (TSwarmcastPlayerForWindows::*aCommand)());
  void ToolbarPanelResize();
};
