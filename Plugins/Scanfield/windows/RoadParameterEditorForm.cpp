#include "windows/RoadParameterEditorForm.h"

#include "model/PointCloudModel.h"
#include "roads/PCLRoad.h"
#include "windows/pclWindowUtils.h"

namespace {

// The plug-in object makes the dialog through its hook when the host's
// vertical-curve editor opens.
const bool registered = [] {
  ScanfieldRoadParameterDialogHook() = [](TComponent* aOwner) -> IScanfieldRoadParameterDialog* {
    return CreateComponent<TFormRoadParameterEditor>(aOwner);
  };
  return true;
}();

}  // namespace

TFormRoadParameterEditor::TFormRoadParameterEditor(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormRoadParameterEditor");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  SetPosition(poOwnerFormCenter);
  SetClientWidth(300);
  SetClientHeight(130);
  SetCaption(pclText(193));
  textCenterLine = CreateControl<TLabel>(this, this, "textCenterLine", 8, 12, 90, 13);
  textCenterLine->SetCaption(pclText(194));
  textOffset = CreateControl<TLabel>(this, this, "textOffset", 8, 42, 90, 13);
  textOffset->SetCaption(pclText(195));
  textReverse = CreateControl<TLabel>(this, this, "textReverse", 8, 72, 90, 13);
  textReverse->SetCaption(pclText(196));
  ComboBoxCenterLine = CreateControl<TComboBox>(this, this, "ComboBoxCenterLine", 104, 8, 188, 21);
  ComboBoxCenterLine->SetStyle(csDropDownList);
  EditOffset = pclMakeSpinEdit(this, this, "EditOffset", 104, 38, 120, -9999, 9999, 3);
  CheckBoxReverse = CreateControl<TCheckBox>(this, this, "CheckBoxReverse", 104, 70, 20, 17);
  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 136, 98, 75, 25);
  ButtonOK->SetCaption(pclText(197));
  ButtonOK->SetDefault(true);
  ButtonOK->SetModalResult(mrOk);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 217, 98, 75, 25);
  ButtonCancel->SetCaption(pclText(198));
  ButtonCancel->SetCancel(true);
  ButtonCancel->SetModalResult(mrCancel);

  ComboBoxCenterLine->OnChange = [this](TObject*) { ComboBoxCenterLineChange(); };
  EditOffset->OnChange = [this](TObject*) {
    if (!p_Updating) p_Offset = EditOffset->GetValueAsDouble();
  };
  CheckBoxReverse->OnClick = [this](TObject*) {
    if (!p_Updating) p_Reverse = CheckBoxReverse->GetChecked();
  };
}

void TFormRoadParameterEditor::BeforeDestruction() {
  // The backup gives up its host roads.
  for (pclRoadBackupDataType& entry : p_Backup) entry.RoadInstance = nullptr;
  p_Backup.clear();
  TForm::BeforeDestruction();
}

void TFormRoadParameterEditor::SetModel(PointCloudModelClass* aModel) {
  if (aModel == p_Model) return;
  p_Model = aModel;
  p_Road = nullptr;
  p_BackupValid = false;
}

void TFormRoadParameterEditor::SetRoadInstance(IZqRoad* aRoad) {
  if (aRoad != p_RoadInstance) p_RoadInstance = aRoad;
}

void TFormRoadParameterEditor::MakeBackup() {
  p_Backup.clear();
  if (p_Model)
    for (int i = 1; i <= p_Model->GetNumberofRoads(); ++i) {
      PCLRoadClass* road = p_Model->GetRoad(i);
      p_Backup.push_back({road, road->RoadInstance(), road->Offset(), road->Reverse()});
    }
  p_BackupValid = true;
}

void TFormRoadParameterEditor::DoShow() {
  MakeBackup();
  if (p_RoadInstance)
    for (const pclRoadBackupDataType& entry : p_Backup)
      if (entry.RoadInstance == p_RoadInstance) {
        p_Road = entry.Road;
        p_Offset = entry.Offset;
        p_Reverse = entry.Reverse;
        break;
      }
  // A centre line chosen before that the model no longer has is dropped.
  bool known = false;
  for (const pclRoadBackupDataType& entry : p_Backup) known = known || entry.Road == p_Road;
  if (!known) p_Road = nullptr;
  ShowChoice();
  TForm::DoShow();
}

void TFormRoadParameterEditor::ShowChoice() {
  p_Updating = true;
  TStrings& items = ComboBoxCenterLine->GetItems();
  items.Clear();
  int chosen = -1;
  for (const pclRoadBackupDataType& entry : p_Backup) {
    if (entry.Road == p_Road) chosen = items.GetCount();
    items.AddObject(entry.Road->Name(), entry.Road);
  }
  ComboBoxCenterLine->SetItemIndex(chosen);
  EditOffset->SetValueAsDouble(p_Offset);
  CheckBoxReverse->SetChecked(p_Reverse);
  p_Updating = false;
}

void TFormRoadParameterEditor::ComboBoxCenterLineChange() {
  if (p_Updating) return;
  const int index = ComboBoxCenterLine->GetItemIndex();
  if (index < 0 || index >= static_cast<int>(p_Backup.size())) return;
  const pclRoadBackupDataType& entry = p_Backup[static_cast<size_t>(index)];
  p_Road = entry.Road;
  p_Offset = entry.Road->Offset();
  p_Reverse = entry.Road->Reverse();
  p_Updating = true;
  EditOffset->SetValueAsDouble(p_Offset);
  CheckBoxReverse->SetChecked(p_Reverse);
  p_Updating = false;
}

void TFormRoadParameterEditor::DoClose(TCloseAction& aAction) {
  TForm::DoClose(aAction);
  if (GetModalResult() != mrOk || !p_Road) return;
  p_Road->SetRoadInstance(p_RoadInstance);
  p_Road->SetOffset(p_Offset);
  p_Road->SetReverse(p_Reverse);
}
