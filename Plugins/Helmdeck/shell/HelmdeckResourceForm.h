// The hidden form whose panel of two large buttons Helmdeck puts into its
// group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TFormHelmdeckResource : public TForm {
 public:
  explicit TFormHelmdeckResource(TComponent* owner);

  TPanel* PanelHelmdeckResource;  // 124 by 77
  // Aligned left in this order, 60 by 72 pixels each.
  TAdvGlowButton* ButtonDSOption;
  TAdvGlowButton* ButtonDSSimulation;
  TImageList* ImageListDSLarge;    // 40 by 40
  TImageList* ImageListDSCompact;  // 32 by 32
};
