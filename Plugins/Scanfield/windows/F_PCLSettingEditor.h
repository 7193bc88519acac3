// The Import page of the settings dialog: the open dialog's file extensions
// and the default import format, written into the setting as they change.
#pragma once

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "core/PointCloudSettings.h"
#include "windows/F_PCLFileFormatEditor.h"

class TFramePCLSettingEditor : public TFrame {
 public:
  explicit TFramePCLSettingEditor(TComponent* owner);

  PointCloudFileFormatSettingClass* GetSetting() const { return p_Setting; }
  void SetSetting(PointCloudFileFormatSettingClass* aValue) { p_Setting = aValue; }
  // Shows the extensions and, for nullptr, copies the setting's format into
  // the embedded editor and refreshes it; the handlers stay off meanwhile.
  void UpdateEditors(TComponent* aUpdateFrom);

  TGroupBox* GroupBoxFileExtension;
  TEdit* EditFileExtension;
  TFramePCLFileFormatEditor* FramePCLFileFormatEditor;

 private:
  PointCloudFileFormatSettingClass* p_Setting = nullptr;

  void ConnectEvents();
  void DisconnectEvents();
};
