// The editor of the text export format: the columns (or the import's own
// order), the separator, the decimal places and the colour strength range.
// Every edit goes straight into the setting.
#pragma once

#include <array>

#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqCustomEditors.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/PointCloudSettings.h"

class TFramePclExportFileFormatEditor : public TFrameZqCustomEditor {
 public:
  explicit TFramePclExportFileFormatEditor(TComponent* owner);

  pclExportFileFormatSettingClass* GetExportFileFormat() const { return p_ExportFileFormat; }
  void SetExportFileFormat(pclExportFileFormatSettingClass* aValue) { p_ExportFileFormat = aValue; }

  TGroupBox* GroupBoxFormat;
  TCheckBox* CheckBoxUsesImportSettings;
  TZqFloatSpinEdit *EditX, *EditY, *EditZ, *EditR, *EditG, *EditB;
  TComboBox* ComboBoxSeparator;
  TZqFloatSpinEdit *EditPointDecimalPlace, *EditColorDecimalPlace;
  TGroupBox* GroupBoxColorStrength;
  TZqFloatSpinEdit *EditColorMin, *EditColorMax;

 protected:
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoSetupEditor() override;
  void DoUpdateEditor(TComponent* aUpdateFrom) override;

 private:
  pclExportFileFormatSettingClass* p_ExportFileFormat = nullptr;

  std::array<TZqFloatSpinEdit*, 6> ColumnEdits() const { return {EditX, EditY, EditZ, EditR, EditG, EditB}; }
  std::array<TZqFloatSpinEdit*, 10> SpinEdits() const;
};
