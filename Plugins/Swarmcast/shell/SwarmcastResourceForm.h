// The hidden form whose panel of three large buttons Swarmcast puts into its
// group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TFormSwarmcastResource : public TForm {
 public:
  explicit TFormSwarmcastResource(TComponent* owner);

  TPanel* PanelSwarmcastResource;  // 188 by 77
  // Aligned left in this order, 60 by 72 pixels each, 4 apart.
  TAdvGlowButton* ButtonMicroSimOpen;
  TAdvGlowButton* ButtonRecordTraffic;
  TAdvGlowButton* ButtonShowToolBar;
  TImageList* ImageListMicroSim;  // 32 by 32
};
