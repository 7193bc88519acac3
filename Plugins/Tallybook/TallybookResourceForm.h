// The hidden form whose panel of four large buttons Tallybook puts into its
// group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

using TGlowButton = TAdvGlowButton;

class TFormTallybookResource : public TForm {
 public:
  explicit TFormTallybookResource(TComponent* owner);

  TPanel* PanelTallybookResource;
  // Aligned left in this order, 60 by 72 pixels each; picture i of the
  // image list and a grey picture of their own while disabled.
  TGlowButton* ButtonExportOption;
  TGlowButton* ButtonStart;
  TGlowButton* ButtonStop;
  TGlowButton* ButtonEdit;
  TImageList* ImageListLogExport;  // 32 by 32: options, start, stop, profile
};
