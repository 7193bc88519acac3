// The dialog that builds a host terrain patch from one point cloud, thinned
// to one point per cell of the partition interval when asked and limited to
// a rectangle of the terrain's local system when asked.
#pragma once

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"

class PointCloudModelClass;
class pclPointCloudProxyClass;

class TFormCreateNewTerrainPatch : public TForm {
 public:
  explicit TFormCreateNewTerrainPatch(TComponent* owner);

  void SetModel(PointCloudModelClass* aModel);
  void SetCurrentPointCloud(pclPointCloudProxyClass* aCloud);
  void SetScaleSize(double aValue);
  PointCloudModelClass* GetModel() const { return p_Model; }
  pclPointCloudProxyClass* GetCurrentPointCloud() const { return p_CurrentPointCloud; }
  double GetScaleSize() const { return p_ScaleSize; }

  // Fills the controls from the dialog's values with their events detached.
  void UpdateEditors();
  // "Run": builds the patch from the current cloud, hidden meanwhile.
  void BtnApplyClick();

  TLabel* LabelPointCloud;
  TComboBox* ComboBoxCloudPoint;
  TCheckBox* CheckBoxPointReduction;
  TLabel* LabelInterval;
  TZqFloatSpinEdit* EditScaleSize;
  TCheckBox* CheckBoxLimitRange;
  TLabel *LabelMinEasting, *LabelMaxEasting, *LabelMinNorthing, *LabelMaxNorthing;
  TZqFloatSpinEdit *EditMinEasting, *EditMaxEasting, *EditMinNorthing, *EditMaxNorthing;
  TButton *BtnApply, *BtnClose;

 private:
  void ConnectEvents();
  void DisconnectEvents();
  void SetCaptions();
  void EnableEditors();

  PointCloudModelClass* p_Model = nullptr;
  pclPointCloudProxyClass* p_CurrentPointCloud = nullptr;
  double p_ScaleSize = 1.0;
};
