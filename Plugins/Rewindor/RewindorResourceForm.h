// The hidden form whose panel of four large buttons Rewindor puts into its
// "Replay" group on the host's ribbon.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/AdvGlowButton.h"

class TFormRewindorResource : public TForm {
 public:
  explicit TFormRewindorResource(TComponent* aOwner);

  TPanel* PanelRewindorResource;  // 228 by 77
  // 72 high, aligned left in this order, each with a right margin of 4.
  TAdvGlowButton* ButtonReplay;
  TAdvGlowButton* ButtonReplayOption;
  TAdvGlowButton* btnReplaySearch;
  TAdvGlowButton* btnReplaySettings;
  TImageList* ImageListReplay;  // 32 by 32
};
