/*
 * Ties one spin edit to the cache size held by the single picture instance manager. An edit is
 * written there at once and then reported through DoChange, and an update reads the size back, so
 * the frame keeps no copy of its own.
 */
#include "windows/F_pclPictureManagerSettingEditor.h"

#include "pictures/pclPictureInstanceManager.h"
#include "windows/pclWindowUtils.h"

TFramePclPictureManagerSettingEditor::TFramePclPictureManagerSettingEditor(TComponent* owner)
    : TFrameZqCustomEditor(owner) {
  SetName("FramePclPictureManagerSettingEditor");
  SetBounds(0, 0, 300, 52);
  GroupBoxPicManSettings = CreateControl<TGroupBox>(this, this, "GroupBoxPicManSettings", 0, 0, 300, 52);
  GroupBoxPicManSettings->SetAlign(alClient);
  GroupBoxPicManSettings->SetCaption(pclText(3100));
  Panel1 = CreateControl<TPanel>(this, GroupBoxPicManSettings, "Panel1", 2, 16, 296, 30);
  LabelCacheSize = CreateControl<TLabel>(this, Panel1, "LabelCacheSize", 6, 7, 180, 16);
  LabelCacheSize->SetCaption(pclText(3101));
  PanelEditCacheSize = CreateControl<TPanel>(this, Panel1, "PanelEditCacheSize", 190, 2, 100, 26);
  EditCacheSize = CreateControl<TZqSpinEdit>(this, PanelEditCacheSize, "EditCacheSize", 2, 2, 96, 21);
  EditCacheSize->SetIncrement(10);
}

void TFramePclPictureManagerSettingEditor::ConnectEvents() {
  EditCacheSize->OnChange = [this](TObject*) {
    // Written before DoChange, so that a change handler reads the new size.
    pclPictureInstanceManagerClass::GetSingleInstance().SetCacheSizeMB(EditCacheSize->GetValue());
    DoChange();
  };
}

void TFramePclPictureManagerSettingEditor::DisconnectEvents() { EditCacheSize->OnChange = nullptr; }

void TFramePclPictureManagerSettingEditor::DoUpdateEditor(TComponent* aUpdateFrom) {
  // When the edit itself caused the update its value is left alone, so that typing is not
  // overwritten.
  if (aUpdateFrom != EditCacheSize)
    EditCacheSize->SetValue(pclPictureInstanceManagerClass::GetSingleInstance().GetCacheSizeMB());
}
