// The hidden form whose panel of four large buttons Fuelwise puts into its
// group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TFormFuelwiseResource : public TForm {
 public:
  explicit TFormFuelwiseResource(TComponent* owner);

  TPanel* PanelFuelwiseResource;
  // Aligned left in this order, 60 by 72 pixels each.
  TAdvGlowButton* ButtonStartLog;
  TAdvGlowButton* ButtonStopLog;
  TAdvGlowButton* ButtonCalcCO2;
  TAdvGlowButton* ButtonLogOption;
  TImageList* ImageListEcoDrive;  // 32 by 32
};
