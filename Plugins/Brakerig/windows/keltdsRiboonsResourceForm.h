// The hidden form whose panel of five glow buttons and image list
// Brakerig puts into its group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TRiboonsResourceForm : public TForm {
 public:
  explicit TRiboonsResourceForm(TComponent* owner);

  TPanel* PanelButtons;
  TAdvGlowButton* AdvGlowButtonUDPStart;
  TAdvGlowButton* AdvGlowButtonUDPStop;
  TAdvGlowButton* AdvGlowButtonAUStart;
  TAdvGlowButton* AdvGlowButtonAUStop;
  TAdvGlowButton* AdvGlowButtonSettings;
  TImageList* ImageListRibbon;  // 32 by 32
};
