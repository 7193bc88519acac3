// The hidden form whose live panel (speed, fuel economy, accelerator and
// brake bars) the plug-in object moves into the host's 3D view.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

// A pedal bar: a 44 x 104 background panel in the label's colour holding a
// 40 x 100 border panel in the panel's colour holding the value panel.
struct TEcoPedalBar {
  TPanel* Background;
  TPanel* Border;
  TPanel* Value;
  // n of 0..100 filled from the bottom; the value panel reaches 10 pixels
  // below the visible area.
  void Show(int n);
};

class TFormForPanel : public TForm {
 public:
  static constexpr int PANEL_WIDTH = 250;
  static constexpr int PANEL_HEIGHT = 200;

  explicit TFormForPanel(TComponent* owner);

  TPanel* EcoDrivePanel;
  TLabel* Label_Speed_Desc;
  TLabel* Label_Speed;
  TLabel* Label_Speed_Unit;
  TLabel* Label_Nenpi;
  TLabel* Label_ACC;
  TLabel* Label_BRK;
  TEcoPedalBar AccBar;
  TEcoPedalBar BrkBar;
};
