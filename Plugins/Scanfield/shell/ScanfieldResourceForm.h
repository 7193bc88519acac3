// The hidden form whose panel of large buttons the plug-in object puts into
// its group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

using TGlowButton = TAdvGlowButton;

class TFormScanfieldResource : public TForm {
 public:
  explicit TFormScanfieldResource(TComponent* owner);

  TPanel* PanelScanfieldResource;  // 188 x 77
  // Aligned left in this order, 60 by 72 pixels each, right margin 4.
  TGlowButton* ButtonPointCloudModeling;
  TGlowButton* ButtonMeasure;
  TGlowButton* btnPointCloudDebugTools;  // always hidden
  TImageList* ImageListPointCloud;       // 32 by 32
};

// The one instance; none until the plug-in object makes it.
extern Owned<TFormScanfieldResource> FormScanfieldResource;
