// The hidden form whose panel and glow button Glintwork puts into its group
// on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TFormGlintworkResource : public TForm {
 public:
  explicit TFormGlintworkResource(TComponent* aOwner);

  TPanel* PanelCustomShaderSampleResource;
  TAdvGlowButton* ButtonCustomShaderRenderingProperty;  // large
};
