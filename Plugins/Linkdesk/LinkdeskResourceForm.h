// The hidden form whose glow button and image list Linkdesk puts into its
// group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TFormLinkdeskResource : public TForm {
 public:
  explicit TFormLinkdeskResource(TComponent* owner);

  // The ribbon hosts the panel; the button fills it.
  TPanel* PanelLinkdesk;
  TAdvGlowButton* GlowButtonLinkdesk;
  TImageList* ImageListLinkdesk;  // 32 by 32
};
