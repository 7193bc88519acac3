// The camera-rig configuration editors: the list of the model's
// configurations with a delete button per row, and beside it the editor of
// the selected one (fields of view, base and factor of each angle, the
// position offset, the streams' angles) with Apply, which pushes the
// checked parameters to the locations and photos of its photo logs.
#pragma once

#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/ImgList.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "pictures/pclConfiguratin.h"
#include "windows/F_pclCustomEditor.h"

class TFramePclConfigurationEditor : public TFramePclCustomEditor {
 public:
  explicit TFramePclConfigurationEditor(TComponent* owner);
  void AfterConstruction() override;

  enum : TColumnIndex { colStream, colYaw, colPitch };

  pclConfiguratinClass* GetConfiguratin() const { return p_Configuratin; }
  void SetConfiguratin(pclConfiguratinClass* aValue);
  pclUpdateParamSetType GetUpdateParamSet() const { return p_UpdateParamSet; }

  TCheckBox *CheckBoxFOV, *CheckBoxYaw, *CheckBoxPitch, *CheckBoxRoll, *CheckBoxPosition;
  TLabel *LabelHorizontal, *LabelVertical, *LabelYawOffset, *LabelYawFactor, *LabelPitchOffset, *LabelPitchFactor,
      *LabelRollOffset, *LabelRollFactor, *LabelPosOffset, *LabelPosOffsetX, *LabelPosOffsetY, *LabelPosOffsetZ;
  TZqFloatSpinEdit *EditFOV, *EditvFOV, *EditYawOffset, *EditYawFactor, *EditPitchOffset, *EditPitchFactor,
      *EditRollOffset, *EditRollFactor, *EditPosOffsetX, *EditPosOffsetY, *EditPosOffsetZ;
  TButton* ButtonApply;
  TActionList* ActionList;
  TAction* ActionApply;
  TVirtualStringTree* VSTree;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoSetupEditors() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  pclConfiguratinClass* p_Configuratin = nullptr;  // not owned
  pclUpdateParamSetType p_UpdateParamSet{pclUpdateParamType::_euPos, pclUpdateParamType::_euYaw,
                                         pclUpdateParamType::_euPitch, pclUpdateParamType::_euRoll,
                                         pclUpdateParamType::_euFOV};

  std::vector<TCheckBox*> CheckBoxes() const;
  std::vector<TZqFloatSpinEdit*> Edits() const;
  void CheckBoxClick(TCheckBox* aBox);
  void EditChange(TZqFloatSpinEdit* aEdit);
  void Apply();
  pclPhotoStreamClass* NodeStream(PVirtualNode aNode) const;
};

class TFramePclConfigurationListEditor : public TFramePclCustomEditor {
 public:
  explicit TFramePclConfigurationListEditor(TComponent* owner);
  void AfterConstruction() override;

  enum { colNo, colName, colDelete };

  pclConfiguratinCollectionClass* GetCollection() const { return p_Collection; }
  void SetCollection(pclConfiguratinCollectionClass* aValue);
  pclConfiguratinClass* GetCurrentConfiguration();
  // The delete image's rectangle in the row.
  TRect GetControlRect(int aIndex) const;

  TPanel* PanelLeft;
  TLabel* LabelConfigurationList;
  TListView* ListViewConfiguration;
  TBevel* BevelLeftSeparator;
  TPanel* PanelClient;
  TLabel* LabelDetails;
  TFramePclConfigurationEditor* FramePclConfigurationEditor;
  TImageList* ImageList;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoSetupEditors() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  pclConfiguratinCollectionClass* p_Collection = nullptr;  // not owned
  TRect p_MouseDownCtrlRect{0, 0, 0, 0};

  void PopulateConfigurations();
  void ListViewResize();
  void ListViewSelectItem();
  void ListViewMouseDown(int aX, int aY);
  void ListViewMouseUp(int aX, int aY);
};
