// The size of the picture cache, in megabytes: shown from the cache and
// written to it as it is edited.
#pragma once

#include "Korvan/ZqSpinEdit.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqCustomEditors.h"

class TFramePclPictureManagerSettingEditor : public TFrameZqCustomEditor {
 public:
  explicit TFramePclPictureManagerSettingEditor(TComponent* owner);

  TGroupBox* GroupBoxPicManSettings;
  TPanel* Panel1;
  TLabel* LabelCacheSize;
  TPanel* PanelEditCacheSize;
  TZqSpinEdit* EditCacheSize;

 protected:
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoUpdateEditor(TComponent* aUpdateFrom) override;
};
