// The settings dialog of the main window: the Import page (file extensions
// and default import format), the Export page (the text export format) and
// the Other page, with Reset, Close and Help. Every edit goes straight into
// the settings; each button also closes the dialog.
#pragma once

#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "core/PointCloudSettings.h"
#include "windows/F_PCLSettingEditor.h"
#include "windows/F_pclExportFileFormatEditor.h"
#include "windows/F_pclPictureManagerSettingEditor.h"

class TFormPCLSettingsEditor : public TForm {
 public:
  explicit TFormPCLSettingsEditor(TComponent* owner);

  // The Import frame's setting; the settings object itself is not kept.
  PointCloudFileFormatSettingClass* GetSetting() const { return FramePCLSettingEditor->GetSetting(); }
  // Hands the import and export format settings to their pages (nullptr to
  // both for nullptr).
  void SetSetting(PointCloudSettingsClass* aSettings);

  static constexpr int HelpTopic = 10305;

  TPageControl* PageControl;
  TTabSheet *TabSheetImport, *TabSheetExport, *TabSheetOther;
  TFramePCLSettingEditor* FramePCLSettingEditor;
  TFramePclExportFileFormatEditor* FramePclExportFileFormatEditor;
  TFramePclPictureManagerSettingEditor* FramePclPictureManagerSettingEditor;
  TButton *ButtonReset, *ButtonClose, *ButtonHelp;

 protected:
  void DoShow() override;
};
