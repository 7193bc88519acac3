/*
 * Moves values between a text export setting and the controls that edit it. The constructor builds
 * the controls, DoSetupEditor fills the separator list, and DoUpdateEditor copies the setting into
 * the controls. In the other direction, the handlers from ConnectEvents write an edit into the
 * setting and then call DoChange. Handlers whose value affects other controls also call
 * UpdateEditor with their own control, which is then left as the user typed it. The setting is
 * held as a plain pointer and may be null: the controls are then disabled and the handlers return
 * early.
 */
#include "windows/F_pclExportFileFormatEditor.h"

#include "core/PointCloudUtils.h"
#include "windows/pclWindowUtils.h"

namespace {

// The export writes no period separator.
constexpr pclSeparatorType kSeparators[3] = {pclSeparatorType::_stSPACE, pclSeparatorType::_stCOMMA,
                                             pclSeparatorType::_stTAB};

// The pointers lead into the caller's own aOrder, so they are valid only as long as that variable
// lives. The sequence x, y, z, r, g, b must match ColumnEdits, because both arrays are walked with
// one index.
std::array<int32_t*, 6> Columns(pclColOrderType& aOrder) {
  return {&aOrder.x, &aOrder.y, &aOrder.z, &aOrder.r, &aOrder.g, &aOrder.b};
}

}  // namespace

TFramePclExportFileFormatEditor::TFramePclExportFileFormatEditor(TComponent* owner) : TFrameZqCustomEditor(owner) {
  SetName("FramePclExportFileFormatEditor");
  SetBounds(0, 0, 440, 330);
  GroupBoxFormat = CreateControl<TGroupBox>(this, this, "GroupBoxFormat", 4, 4, 430, 240);
  GroupBoxFormat->SetCaption(pclText(1600));
  CheckBoxUsesImportSettings =
      CreateControl<TCheckBox>(this, GroupBoxFormat, "CheckBoxUsesImportSettings", 8, 18, 410, 20);
  CheckBoxUsesImportSettings->SetCaption(pclText(1601));
  const std::string col = " " + pclText(1608);
  const char* names[6] = {"EditX", "EditY", "EditZ", "EditR", "EditG", "EditB"};
  // Addresses of the member pointers, so that the loop can assign the fields themselves.
  TZqFloatSpinEdit** edits[6] = {&EditX, &EditY, &EditZ, &EditR, &EditG, &EditB};
  for (int i = 0; i < 6; ++i) {
    // Rows are 26 pixels apart: the third one, i = 2, starts at 44 + 52 = 96.
    const int top = 44 + 26 * i;
    // Adding 4 to the name skips "Edit", so "EditX" gives the label the name "LabelX". The caption
    // ids 1602 to 1607 follow the same order as the names.
    CreateControl<TLabel>(this, GroupBoxFormat, std::string("Label") + (names[i] + 4), 8, top + 3, 120, 16)
        ->SetCaption(pclText(1602 + i));
    *edits[i] = pclMakeSpinEdit(this, GroupBoxFormat, names[i], 130, top, 80, 0, pclExportColumnSlots - 1, 0, col);
  }
  CreateControl<TLabel>(this, GroupBoxFormat, "LabelSeparator", 220, 47, 110, 16)->SetCaption(pclText(1609));
  ComboBoxSeparator = CreateControl<TComboBox>(this, GroupBoxFormat, "ComboBoxSeparator", 330, 44, 90, 21);
  CreateControl<TLabel>(this, GroupBoxFormat, "LabelPointDecimalPlace", 220, 73, 110, 16)->SetCaption(pclText(1610));
  EditPointDecimalPlace = pclMakeSpinEdit(this, GroupBoxFormat, "EditPointDecimalPlace", 330, 70, 90, 0, 15, 0);
  CreateControl<TLabel>(this, GroupBoxFormat, "LabelColorDecimalPlace", 220, 99, 110, 16)->SetCaption(pclText(1611));
  EditColorDecimalPlace = pclMakeSpinEdit(this, GroupBoxFormat, "EditColorDecimalPlace", 330, 96, 90, 0, 15, 0);
  GroupBoxColorStrength = CreateControl<TGroupBox>(this, this, "GroupBoxColorStrength", 4, 250, 430, 70);
  GroupBoxColorStrength->SetCaption(pclText(1612));
  CreateControl<TLabel>(this, GroupBoxColorStrength, "LabelColorMin", 8, 21, 110, 16)->SetCaption(pclText(1613));
  EditColorMin = pclMakeSpinEdit(this, GroupBoxColorStrength, "EditColorMin", 130, 18, 90, 0, 1000, 0);
  CreateControl<TLabel>(this, GroupBoxColorStrength, "LabelColorMax", 8, 47, 110, 16)->SetCaption(pclText(1614));
  EditColorMax = pclMakeSpinEdit(this, GroupBoxColorStrength, "EditColorMax", 130, 44, 90, 0, 1000, 0);
}

// DisconnectEvents and DoUpdateEditor reach the spin edits through this list. A spin edit left out
// of it would keep its handler during a refresh and stay enabled without a setting.
std::array<TZqFloatSpinEdit*, 10> TFramePclExportFileFormatEditor::SpinEdits() const {
  return {EditX, EditY, EditZ, EditR, EditG, EditB, EditPointDecimalPlace, EditColorDecimalPlace, EditColorMin,
          EditColorMax};
}

// Items are added in the order of kSeparators, so an item's position in the box is also its index
// in that array. The list must be filled before DoUpdateEditor selects an item in it.
void TFramePclExportFileFormatEditor::DoSetupEditor() {
  ComboBoxSeparator->GetItems().Clear();
  for (pclSeparatorType separator : kSeparators) ComboBoxSeparator->GetItems().Add(SeparatorToDescription(separator));
}

void TFramePclExportFileFormatEditor::ConnectEvents() {
  CheckBoxUsesImportSettings->OnClick = [this](TObject*) {
    if (!p_ExportFileFormat) return;
    p_ExportFileFormat->SetUsesImportSettings(CheckBoxUsesImportSettings->GetChecked());
    DoChange();
    // Whether X, Y and Z can be edited depends on this box, so the other controls are refreshed at
    // once.
    UpdateEditor(CheckBoxUsesImportSettings);
  };
  const auto edits = ColumnEdits();
  for (size_t i = 0; i < edits.size(); ++i) {
    // The array of edits is captured by value because the local one is gone when the event fires;
    // i ties the handler to one column.
    edits[i]->OnChange = [this, i, edits](TObject*) {
      if (!p_ExportFileFormat) return;
      // The order is read, changed in one place and written back whole, so the other five columns
      // keep their values. Typing 5 in EditR (i = 3) changes order.r alone.
      pclColOrderType order = p_ExportFileFormat->ColOrder();
      *Columns(order)[i] = static_cast<int32_t>(edits[i]->GetValue());
      p_ExportFileFormat->SetColOrder(order);
      DoChange();
    };
  }
  ComboBoxSeparator->OnChange = [this](TObject*) {
    const int index = ComboBoxSeparator->GetItemIndex();
    // The index is -1 when nothing is selected, and 3 is the length of kSeparators; both ends are
    // checked before the array is read.
    if (!p_ExportFileFormat || index < 0 || index >= 3) return;
    p_ExportFileFormat->SetSeparator(kSeparators[index]);
    DoChange();
  };
  EditPointDecimalPlace->OnChange = [this](TObject*) {
    if (!p_ExportFileFormat) return;
    p_ExportFileFormat->SetPointDecimalPlace(static_cast<int32_t>(EditPointDecimalPlace->GetValue()));
    UpdateEditor(EditPointDecimalPlace);
    DoChange();
  };
  EditColorDecimalPlace->OnChange = [this](TObject*) {
    if (!p_ExportFileFormat) return;
    p_ExportFileFormat->SetColorDecimalPlace(static_cast<int32_t>(EditColorDecimalPlace->GetValue()));
    // The number of colour decimals also sets the precision of the two strength edits, which this
    // refresh passes on.
    UpdateEditor(EditColorDecimalPlace);
    DoChange();
  };
  EditColorMin->OnChange = [this](TObject*) {
    if (!p_ExportFileFormat) return;
    p_ExportFileFormat->SetColorStrengthMin(EditColorMin->GetValue());
    DoChange();
  };
  EditColorMax->OnChange = [this](TObject*) {
    if (!p_ExportFileFormat) return;
    p_ExportFileFormat->SetColorStrengthMax(EditColorMax->GetValue());
    DoChange();
  };
}

void TFramePclExportFileFormatEditor::DisconnectEvents() {
  CheckBoxUsesImportSettings->OnClick = nullptr;
  ComboBoxSeparator->OnChange = nullptr;
  for (TZqFloatSpinEdit* edit : SpinEdits()) edit->OnChange = nullptr;
}

void TFramePclExportFileFormatEditor::DoUpdateEditor(TComponent* aUpdateFrom) {
  pclExportFileFormatSettingClass* f = p_ExportFileFormat;
  CheckBoxUsesImportSettings->SetEnabled(f != nullptr);
  ComboBoxSeparator->SetEnabled(f != nullptr);
  // Everything is enabled or disabled by the presence of a setting first; X, Y and Z are narrowed
  // afterwards, so the order of the two loops matters.
  for (TZqFloatSpinEdit* edit : SpinEdits()) edit->SetEnabled(f != nullptr);
  if (!f) return;
  // The import's own order replaces the coordinate columns only.
  for (TZqFloatSpinEdit* edit : {EditX, EditY, EditZ}) edit->SetEnabled(!f->UsesImportSettings());

  if (aUpdateFrom != CheckBoxUsesImportSettings) CheckBoxUsesImportSettings->SetChecked(f->UsesImportSettings());
  // A named local copy is needed because Columns hands out pointers into it.
  pclColOrderType order = f->ColOrder();
  const auto columns = Columns(order);
  const auto edits = ColumnEdits();
  for (size_t i = 0; i < edits.size(); ++i)
    if (edits[i] != aUpdateFrom) edits[i]->SetValue(*columns[i]);
  if (aUpdateFrom != ComboBoxSeparator) {
    // Stays -1 when the setting's separator is not one of the three offered, which leaves the box
    // without a selection instead of showing a wrong one.
    int index = -1;
    for (int i = 0; i < 3; ++i)
      if (kSeparators[i] == f->Separator()) index = i;
    ComboBoxSeparator->SetItemIndex(index);
  }
  if (aUpdateFrom != EditPointDecimalPlace) EditPointDecimalPlace->SetValue(f->PointDecimalPlace());
  if (aUpdateFrom != EditColorDecimalPlace) EditColorDecimalPlace->SetValue(f->ColorDecimalPlace());
  // The precision is set before the values, so they are written into edits that already have the
  // right number of decimals.
  for (TZqFloatSpinEdit* edit : {EditColorMin, EditColorMax}) edit->SetDecimals(f->ColorDecimalPlace());
  if (aUpdateFrom != EditColorMin) EditColorMin->SetValue(f->ColorStrengthMin());
  if (aUpdateFrom != EditColorMax) EditColorMax->SetValue(f->ColorStrengthMax());
}
