// The editor of one import file format: scanning method, handedness, the
// column of each coordinate and colour, separator and decimal point,
// underflow prevention, thinning, colour strength range, scale factors,
// shift quantities and the colour priority of LAS files. It edits its own
// copy of the record and reports each change through OnChange.
#pragma once

#include <vector>

#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqCustomEditors.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/PointCloudSettings.h"

class TFramePCLFileFormatEditor : public TFrameZqCustomEditor {
 public:
  explicit TFramePCLFileFormatEditor(TComponent* owner);

  // Copies the record in without refreshing; the caller then runs
  // UpdateEditor.
  void SetFileFormat(const pclFileFormatDataType& aValue) { p_FileFormat = aValue; }
  const pclFileFormatDataType& GetFileFormat() const { return p_FileFormat; }
  // False makes every control disabled and every spin edit read-only at the
  // next UpdateEditor.
  void SetEditable(bool aValue) { p_Editable = aValue; }
  bool GetEditable() const { return p_Editable; }

  TGroupBox* GroupBoxFormat;
  TLabel *LabelX, *LabelY, *LabelZ, *LabelR, *LabelG, *LabelB, *LabelSeparator, *LabelDecimalPoint;
  TZqFloatSpinEdit *EditX, *EditY, *EditZ, *EditR, *EditG, *EditB;
  TComboBox *ComboBoxSeparator, *ComboBoxDecimalPoint;
  TGroupBox* GroupBoxScaning;
  TRadioButton *RadioButtonNormal, *RadioButtonMMS;
  TGroupBox* GroupBoxCoordinateSystem;
  TRadioButton *RadioButtonLeftHanded, *RadioButtonRightHanded;
  TGroupBox* GroupBoxOther;
  TCheckBox *CheckBoxUnderflow, *CheckBoxThinningOut;
  TLabel* LabelThinningCount;
  TZqFloatSpinEdit* EditThinningCount;
  TGroupBox* GroupBoxColorStrength;
  TLabel *LabelColorMin, *LabelColorMax;
  TZqFloatSpinEdit *EditColorMin, *EditColorMax;
  TGroupBox* GroupBoxScale;
  TZqFloatSpinEdit *EditScaleX, *EditScaleY, *EditScaleZ;
  TGroupBox* GroupBoxShift;
  TZqFloatSpinEdit *EditShiftX, *EditShiftY, *EditShiftZ;
  TGroupBox* GroupBoxLas;
  TLabel* LabelColorPriority;
  TRadioButton *RadioButtonRGB, *RadioButtonIntensity;

 protected:
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoUpdateEditor(TComponent* aUpdateFrom) override;

 private:
  bool p_Editable = true;
  pclFileFormatDataType p_FileFormat = DEFAULT_FILE_FORMAT;

  std::vector<TZqFloatSpinEdit*> SpinEdits() const;
  std::vector<TControl*> Controls() const;
  void Edited();
};
