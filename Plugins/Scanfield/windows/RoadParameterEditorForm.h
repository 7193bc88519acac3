// The centre-line parameter dialog: binds a centre line of the model to
// the host road whose vertical-curve editor is open, with its offset and
// reverse flag. The plug-in makes it when that editor opens and shows it
// from the button it adds there; OK applies, Cancel changes nothing.
#pragma once

#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "shell/CloudPointsPluginWindows.h"

class PCLRoadClass;
class PointCloudModelClass;
struct IZqRoad;

// What one centre line held when the dialog last looked at the model.
struct pclRoadBackupDataType {
  PCLRoadClass* Road = nullptr;
  IZqRoad* RoadInstance = nullptr;
  double Offset = 0;
  bool Reverse = false;
};

class TFormRoadParameterEditor : public TForm, public IScanfieldRoadParameterDialog {
 public:
  explicit TFormRoadParameterEditor(TComponent* aOwner);
  void BeforeDestruction() override;

  // ---- IScanfieldRoadParameterDialog
  TCustomForm* GetForm() override { return this; }
  // Marks the backup stale when the model changes.
  void SetModel(PointCloudModelClass* aModel) override;
  void SetRoadInstance(IZqRoad* aRoad) override;

  PointCloudModelClass* GetModel() const { return p_Model; }
  IZqRoad* GetRoadInstance() const { return p_RoadInstance; }
  PCLRoadClass* GetRoad() const { return p_Road; }
  double GetOffset() const { return p_Offset; }
  bool GetReverse() const { return p_Reverse; }
  const std::vector<pclRoadBackupDataType>& Backup() const { return p_Backup; }

  TLabel *textCenterLine, *textOffset, *textReverse;
  TComboBox* ComboBoxCenterLine;
  TZqFloatSpinEdit* EditOffset;
  TCheckBox* CheckBoxReverse;
  TButton *ButtonOK, *ButtonCancel;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& aAction) override;

 private:
  PointCloudModelClass* p_Model = nullptr;
  IZqRoad* p_RoadInstance = nullptr;
  PCLRoadClass* p_Road = nullptr;
  double p_Offset = 0;
  bool p_Reverse = false;
  std::vector<pclRoadBackupDataType> p_Backup;
  bool p_BackupValid = false;
  bool p_Updating = false;

  // Rebuilt from the model on every use.
  void MakeBackup();
  void ShowChoice();
  void ComboBoxCenterLineChange();
};
