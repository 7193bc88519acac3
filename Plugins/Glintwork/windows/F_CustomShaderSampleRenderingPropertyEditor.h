// The rendering-property editor: one of the four properties at a time, its
// default value, the sixteen global parameters, and the values by instance
// type, model group and road part in three trees. Edits go into the store
// at once; the plug-in object keeps a backup for Cancel.
#pragma once

#include <array>
#include <string>

#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/CustomShaderSampleRenderingProperty.h"
#include "shell/GlintworkWindows.h"

class TFormCustomShaderSampleRenderingPropertyEditor : public TForm {
 public:
  static constexpr const char* INI_FILE_NAME = "CustomShaderSampleProperties.ini";

  TFormCustomShaderSampleRenderingPropertyEditor(TComponent* aOwner, IGlintworkWindowHost* aHost);
  void AfterConstruction() override;

  int32_t p_currentIndex = 0;
  CustomShaderSampleRenderingPropertyClass* p_properties = nullptr;
  bool p_updatingControls = false;

  TLabel* LabelPropertyName;
  TComboBox* ComboPropertySelect;
  TLabel* LabelDefaultValue;
  TZqFloatSpinEdit* FloatSpinEditDefaultValue;
  TGroupBox* GroupGlobalParameters;
  std::array<TZqFloatSpinEdit*, CustomShaderSampleRenderingPropertyClass::GLOBAL_PARAMETER_COUNT> FloatSpinEditGp{};
  std::array<TLabel*, CustomShaderSampleRenderingPropertyClass::GLOBAL_PARAMETER_COUNT> LabelGlobalParam{};
  TGroupBox* GroupObjectProperties;
  TPageControl* PageControl;
  TTabSheet* TabSheetInstanceType;
  TTabSheet* TabSheetModelGroup;
  TTabSheet* TabSheetRoadParts;
  TVirtualStringTree* VSTInstanceType;
  TVirtualStringTree* VSTModelGroup;
  TVirtualStringTree* VSTRoadParts;
  TButton* ButtonLoadIni;
  TButton* ButtonSaveIni;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TOpenDialog* FileOpenDialog1;
  TSaveDialog* FileSaveDialog1;

  void FormShow(TObject* aSender);
  void ComboPropertySelectChange(TObject* aSender);
  void FloatSpinEditDefaultValueChange(TObject* aSender);
  void FloatSpinEditGlobalParametersChange(TObject* aSender);
  void ButtonLoadIniClick(TObject* aSender);
  void ButtonSaveIniClick(TObject* aSender);
  void ReloadEditors();

  void SetInstancePropertyValue(int aIndex, int aKind, double aValue);
  void SetModelGroupPropertyValue(int aIndex, int aGroup, double aValue);
  void SetRoadPartsPropertyValue(int aIndex, int aPart, double aValue);
  double GetInstancePropertyValue(int aIndex, int aKind) const;
  double GetModelGroupPropertyValue(int aIndex, int aGroup) const;
  double GetRoadPartsPropertyValue(int aIndex, int aPart) const;

  // The name a tree row shows for its kind, group or part.
  static std::string InstanceTypeName(int aKind);
  static std::string ModelGroupName(int aGroup);
  static std::string RoadPartName(int aPart);

 private:
  enum class TreeKind { Instance, ModelGroup, RoadPart };
  struct TRow {
    int kind;
  };
  TVirtualStringTree* MakeTree(TTabSheet* aSheet, const char* aName, TreeKind aKind);
  void FillTree(TVirtualStringTree* aTree, TreeKind aKind);
  std::string RowText(TreeKind aKind, int aRowKind, TColumnIndex aColumn) const;
  void NewText(TreeKind aKind, TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex aColumn,
               const std::string& aText);
  IGlintworkWindowHost* p_host;
};
