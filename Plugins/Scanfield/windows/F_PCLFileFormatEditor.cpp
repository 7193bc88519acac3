/*
 * Builds the controls for one import format record and keeps them and the frame's own copy of the
 * record in step. A table made by NumberFields pairs each spin edit with the code that reads and
 * writes its field; connecting, disconnecting and refreshing all walk that table. A user's change
 * goes from the control into p_FileFormat and then to the listener through Edited. A refresh goes
 * the other way, from p_FileFormat into the controls, and needs the handlers off so that showing a
 * value doesn't count as an edit.
 */
#include "windows/F_PCLFileFormatEditor.h"

#include <cmath>
#include <array>
#include <functional>

#include "core/PointCloudUtils.h"
#include "windows/pclWindowUtils.h"

namespace {

using TFormat = pclFileFormatDataType;

// A spin edit and the record field it shows and writes.
struct TNumberField {
  // Belongs to the frame; the table merely points at it.
  TZqFloatSpinEdit* Edit;
  // The record is a parameter, so an entry isn't tied to one particular copy of it.
  std::function<double(const TFormat&)> Read;
  std::function<void(TFormat&, double)> Write;
};

// Cuts the fraction off toward zero, so 2.9 gives 2. That suits the column edits, which are made
// with no decimals; the thinning count rounds instead.
int32_t WholeNumber(double aValue) { return static_cast<int32_t>(aValue); }

// Builds the table afresh on each call from the edit pointers of the frame, so it must not run
// before the constructor has created them. The accessors hold member pointers by value and nothing
// of the frame or the table, so a copy of one stays valid after the returned vector is gone. A new
// numeric field needs one line here to be shown, written, enabled and disconnected with the rest.
std::vector<TNumberField> NumberFields(const TFramePCLFileFormatEditor& f) {
  // Makes the read and write pair for one column number; the member pointer selects which field of
  // ColOrder both of them use.
  auto column = [](int32_t pclColOrderType::*aField) {
    return std::pair{[aField](const TFormat& a) { return static_cast<double>(a.ColOrder.*aField); },
                     [aField](TFormat& a, double v) { a.ColOrder.*aField = WholeNumber(v); }};
  };
  // Two member pointers are applied in turn: the first picks the point inside the record, the
  // second its axis. ScaleFactor with y therefore reaches a.ScaleFactor.y.
  auto point = [](TPoint3D TFormat::*aPoint, double TPoint3D::*aField) {
    return std::pair{[aPoint, aField](const TFormat& a) { return a.*aPoint.*aField; },
                     [aPoint, aField](TFormat& a, double v) { a.*aPoint.*aField = v; }};
  };
  std::vector<TNumberField> fields;
  // Generic because each lambda pair has a type of its own; the conversion to the two
  // std::function members happens in the push_back.
  auto add = [&fields](TZqFloatSpinEdit* aEdit, const auto& aAccess) {
    fields.push_back({aEdit, aAccess.first, aAccess.second});
  };
  add(f.EditX, column(&pclColOrderType::x));
  add(f.EditY, column(&pclColOrderType::y));
  add(f.EditZ, column(&pclColOrderType::z));
  add(f.EditR, column(&pclColOrderType::r));
  add(f.EditG, column(&pclColOrderType::g));
  add(f.EditB, column(&pclColOrderType::b));
  // The edit accepts a typed fraction, so the count is rounded to the nearest whole number with
  // halves going up: 2.4 is stored as 2 and 2.5 as 3. Adding a half before cutting is right for
  // positive values, which the edit's lower limit of 1 provides.
  add(f.EditThinningCount,
      std::pair{[](const TFormat& a) { return static_cast<double>(a.ThinningOutCount); },
                [](TFormat& a, double v) { a.ThinningOutCount = static_cast<int32_t>(std::trunc(v + 0.5)); }});
  add(f.EditColorMin, std::pair{[](const TFormat& a) { return a.ColorStrengthMin; },
                                [](TFormat& a, double v) { a.ColorStrengthMin = v; }});
  add(f.EditColorMax, std::pair{[](const TFormat& a) { return a.ColorStrengthMax; },
                                [](TFormat& a, double v) { a.ColorStrengthMax = v; }});
  add(f.EditScaleX, point(&TFormat::ScaleFactor, &TPoint3D::x));
  add(f.EditScaleY, point(&TFormat::ScaleFactor, &TPoint3D::y));
  add(f.EditScaleZ, point(&TFormat::ScaleFactor, &TPoint3D::z));
  add(f.EditShiftX, point(&TFormat::ShiftQuantity, &TPoint3D::x));
  add(f.EditShiftY, point(&TFormat::ShiftQuantity, &TPoint3D::y));
  add(f.EditShiftZ, point(&TFormat::ShiftQuantity, &TPoint3D::z));
  return fields;
}

// Adds the separators in the order of their enum values 0 to 3, so an item's index is its enum
// value. The OnChange handlers and DoUpdateEditor cast between the two without a lookup, so
// sorting the items or putting another one in front would select the wrong separator.
void FillSeparators(TComboBox* aCombo) {
  for (int i = 0; i < 4; ++i) aCombo->GetItems().Add(SeparatorToDescription(static_cast<pclSeparatorType>(i)));
}

}  // namespace

// Creates the controls with the frame as owner and sets captions and limits. It attaches no
// handlers and shows no record values; those come from ConnectEvents and DoUpdateEditor.
TFramePCLFileFormatEditor::TFramePCLFileFormatEditor(TComponent* owner) : TFrameZqCustomEditor(owner) {
  SetName("FramePCLFileFormatEditor");
  SetBounds(0, 0, 440, 470);
  const std::string col = " " + pclText(1046);
  GroupBoxFormat = CreateControl<TGroupBox>(this, this, "GroupBoxFormat", 4, 4, 210, 230);
  GroupBoxFormat->SetCaption(pclText(1037));
  // The label starts 3 pixels below the top of its row, which lines its text up with the taller
  // control beside it: row 174 puts the label at 177.
  auto label = [this](TWinControl* aParent, const std::string& aName, int aTop, int aText) {
    auto* l = CreateControl<TLabel>(this, aParent, aName, 8, aTop + 3, 100, 16);
    l->SetCaption(pclText(aText));
    return l;
  };
  // The lower limit is a parameter because the coordinate columns start at 1 while the colour
  // columns also accept 0.
  auto columnEdit = [&](const std::string& aName, int aTop, double aMin) {
    return pclMakeSpinEdit(this, GroupBoxFormat, aName, 110, aTop, 90, aMin, 999999999, 0, col);
  };
  LabelX = label(GroupBoxFormat, "LabelX", 18, 1038);
  EditX = columnEdit("EditX", 18, 1);
  LabelY = label(GroupBoxFormat, "LabelY", 44, 1039);
  EditY = columnEdit("EditY", 44, 1);
  LabelZ = label(GroupBoxFormat, "LabelZ", 70, 1040);
  EditZ = columnEdit("EditZ", 70, 1);
  LabelR = label(GroupBoxFormat, "LabelR", 96, 1041);
  EditR = columnEdit("EditR", 96, 0);
  LabelG = label(GroupBoxFormat, "LabelG", 122, 1042);
  EditG = columnEdit("EditG", 122, 0);
  LabelB = label(GroupBoxFormat, "LabelB", 148, 1043);
  EditB = columnEdit("EditB", 148, 0);
  LabelSeparator = label(GroupBoxFormat, "LabelSeparator", 174, 1044);
  ComboBoxSeparator = CreateControl<TComboBox>(this, GroupBoxFormat, "ComboBoxSeparator", 110, 174, 90, 21);
  LabelDecimalPoint = label(GroupBoxFormat, "LabelDecimalPoint", 200, 1045);
  ComboBoxDecimalPoint = CreateControl<TComboBox>(this, GroupBoxFormat, "ComboBoxDecimalPoint", 110, 200, 90, 21);
  // Both boxes offer the same four entries, though each writes its own field of the record.
  FillSeparators(ComboBoxSeparator);
  FillSeparators(ComboBoxDecimalPoint);

  // Radio buttons exclude each other within one parent, so each pair needs a group box of its own.
  // Put into a shared parent, choosing a handedness would clear the scanning method.
  GroupBoxScaning = CreateControl<TGroupBox>(this, this, "GroupBoxScaning", 220, 4, 210, 44);
  GroupBoxScaning->SetCaption(pclText(1031));
  RadioButtonNormal = CreateControl<TRadioButton>(this, GroupBoxScaning, "RadioButtonNormal", 8, 18, 90, 20);
  RadioButtonNormal->SetCaption(pclText(1032));
  RadioButtonMMS = CreateControl<TRadioButton>(this, GroupBoxScaning, "RadioButtonMMS", 110, 18, 90, 20);
  RadioButtonMMS->SetCaption(pclText(1033));
  GroupBoxCoordinateSystem = CreateControl<TGroupBox>(this, this, "GroupBoxCoordinateSystem", 220, 52, 210, 44);
  GroupBoxCoordinateSystem->SetCaption(pclText(1034));
  RadioButtonLeftHanded =
      CreateControl<TRadioButton>(this, GroupBoxCoordinateSystem, "RadioButtonLeftHanded", 8, 18, 90, 20);
  RadioButtonLeftHanded->SetCaption(pclText(1035));
  RadioButtonRightHanded =
      CreateControl<TRadioButton>(this, GroupBoxCoordinateSystem, "RadioButtonRightHanded", 110, 18, 90, 20);
  RadioButtonRightHanded->SetCaption(pclText(1036));

  GroupBoxOther = CreateControl<TGroupBox>(this, this, "GroupBoxOther", 220, 100, 210, 70);
  GroupBoxOther->SetCaption(pclText(1051));
  CheckBoxUnderflow = CreateControl<TCheckBox>(this, GroupBoxOther, "CheckBoxUnderflow", 8, 18, 196, 20);
  CheckBoxUnderflow->SetCaption(pclText(1052));
  CheckBoxThinningOut = CreateControl<TCheckBox>(this, GroupBoxOther, "CheckBoxThinningOut", 8, 42, 90, 20);
  CheckBoxThinningOut->SetCaption(pclText(1055));
  LabelThinningCount = CreateControl<TLabel>(this, GroupBoxOther, "LabelThinningCount", 100, 45, 40, 16);
  LabelThinningCount->SetCaption(pclText(1056));
  EditThinningCount = pclMakeSpinEdit(this, GroupBoxOther, "EditThinningCount", 140, 42, 64, 1, 1000, 0);
  // Shown whole, but a typed fraction is taken and rounded.
  TZqNumberFormat count = EditThinningCount->GetNumberFormat();
  // The format is changed in a copy and handed back whole, which keeps the other settings
  // pclMakeSpinEdit gave it.
  count.WholeNumbers = false;
  EditThinningCount->SetNumberFormat(count);

  GroupBoxColorStrength = CreateControl<TGroupBox>(this, this, "GroupBoxColorStrength", 220, 174, 210, 70);
  GroupBoxColorStrength->SetCaption(pclText(1047));
  LabelColorMin = label(GroupBoxColorStrength, "LabelColorMin", 18, 1048);
  EditColorMin = pclMakeSpinEdit(this, GroupBoxColorStrength, "EditColorMin", 110, 18, 90, 0, 1000, 3);
  LabelColorMax = label(GroupBoxColorStrength, "LabelColorMax", 44, 1049);
  EditColorMax = pclMakeSpinEdit(this, GroupBoxColorStrength, "EditColorMax", 110, 44, 90, 0, 100000, 3);

  // Lays out three rows, 26 pixels apart, at 18, 44 and 70. Control names are put together from
  // the prefix and the axis, so "Scale" gives LabelScaleX and EditScaleX. The labels are kept in
  // no member; the frame owns them.
  auto triple = [&](TGroupBox* aBox, const std::string& aPrefix) {
    TZqFloatSpinEdit* edits[3];
    const char* axes[3] = {"X", "Y", "Z"};
    const int texts[3] = {1038, 1039, 1040};
    for (int i = 0; i < 3; ++i) {
      label(aBox, "Label" + aPrefix + axes[i], 18 + 26 * i, texts[i]);
      edits[i] = pclMakeSpinEdit(this, aBox, "Edit" + aPrefix + axes[i], 110, 18 + 26 * i, 90, -1000000, 1000000, 3);
    }
    // A built-in array can't be returned by value, hence the std::array, in the order X, Y, Z that
    // the callers index.
    return std::array<TZqFloatSpinEdit*, 3>{edits[0], edits[1], edits[2]};
  };
  GroupBoxScale = CreateControl<TGroupBox>(this, this, "GroupBoxScale", 4, 240, 210, 96);
  GroupBoxScale->SetCaption(pclText(1053));
  auto scale = triple(GroupBoxScale, "Scale");
  EditScaleX = scale[0];
  EditScaleY = scale[1];
  EditScaleZ = scale[2];
  // Starts 10 pixels lower than the scale box because the colour strength box above it reaches
  // down to 174 + 70 = 244.
  GroupBoxShift = CreateControl<TGroupBox>(this, this, "GroupBoxShift", 220, 250, 210, 96);
  GroupBoxShift->SetCaption(pclText(1054));
  auto shift = triple(GroupBoxShift, "Shift");
  EditShiftX = shift[0];
  EditShiftY = shift[1];
  EditShiftZ = shift[2];

  GroupBoxLas = CreateControl<TGroupBox>(this, this, "GroupBoxLas", 4, 342, 426, 44);
  GroupBoxLas->SetCaption("LAS file");
  LabelColorPriority = label(GroupBoxLas, "LabelColorPriority", 18, 1058);
  RadioButtonRGB = CreateControl<TRadioButton>(this, GroupBoxLas, "RadioButtonRGB", 110, 18, 90, 20);
  RadioButtonRGB->SetCaption(pclText(1059));
  RadioButtonIntensity = CreateControl<TRadioButton>(this, GroupBoxLas, "RadioButtonIntensity", 210, 18, 90, 20);
  RadioButtonIntensity->SetCaption(pclText(1060));
}

// Taken from the field table, so the list can't drift from the edits that ConnectEvents hooks up.
std::vector<TZqFloatSpinEdit*> TFramePCLFileFormatEditor::SpinEdits() const {
  std::vector<TZqFloatSpinEdit*> edits;
  for (const TNumberField& field : NumberFields(*this)) edits.push_back(field.Edit);
  return edits;
}

// The controls a user can change, which are enabled and disabled together. Labels and group boxes
// are left out and keep their state.
std::vector<TControl*> TFramePCLFileFormatEditor::Controls() const {
  std::vector<TControl*> controls{ComboBoxSeparator, ComboBoxDecimalPoint, RadioButtonNormal,  RadioButtonMMS,
                                  RadioButtonLeftHanded, RadioButtonRightHanded, CheckBoxUnderflow,
                                  CheckBoxThinningOut, RadioButtonRGB, RadioButtonIntensity};
  for (TZqFloatSpinEdit* edit : SpinEdits()) controls.push_back(edit);
  return controls;
}

// Call it after the field is stored: a listener such as the settings page reads the whole record
// back through GetFileFormat.
void TFramePCLFileFormatEditor::Edited() { DoChange(); }

// Gives each input control a handler that writes its one field into p_FileFormat and then calls
// Edited. Whatever is hooked up here must also be cleared in DisconnectEvents.
void TFramePCLFileFormatEditor::ConnectEvents() {
  for (const TNumberField& field : NumberFields(*this)) {
    TZqFloatSpinEdit* edit = field.Edit;
    // Copied because field refers into a temporary table that is destroyed when the loop ends,
    // while the handler lives on with the edit.
    auto write = field.Write;
    edit->OnChange = [this, edit, write](TObject*) {
      write(p_FileFormat, edit->GetValue());
      Edited();
    };
  }
  ComboBoxSeparator->OnChange = [this](TObject*) {
    // The index is -1 when nothing is selected; casting that would store a value outside the
    // separator list.
    if (ComboBoxSeparator->GetItemIndex() < 0) return;
    p_FileFormat.Separator = static_cast<pclSeparatorType>(ComboBoxSeparator->GetItemIndex());
    Edited();
  };
  ComboBoxDecimalPoint->OnChange = [this](TObject*) {
    if (ComboBoxDecimalPoint->GetItemIndex() < 0) return;
    p_FileFormat.DecimalPoint = static_cast<pclSeparatorType>(ComboBoxDecimalPoint->GetItemIndex());
    Edited();
  };
  // Wraps a button's write so that it runs just for the button that ends up checked. The button
  // losing its check then can't put its own value back.
  auto radio = [this](TRadioButton* aButton, std::function<void()> aWrite) {
    aButton->OnClick = [this, aButton, aWrite](TObject*) {
      if (!aButton->GetChecked()) return;
      aWrite();
      Edited();
    };
  };
  radio(RadioButtonNormal, [this] { p_FileFormat.ScaningMethod = pclScaningMethodType::_scNORMAL; });
  radio(RadioButtonMMS, [this] { p_FileFormat.ScaningMethod = pclScaningMethodType::_scMMS; });
  radio(RadioButtonLeftHanded,
        [this] { p_FileFormat.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem; });
  radio(RadioButtonRightHanded,
        [this] { p_FileFormat.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem; });
  radio(RadioButtonRGB, [this] { p_FileFormat.LasColorPriority = lasColorPriorityType::_lasColorPriorityRGB; });
  radio(RadioButtonIntensity,
        [this] { p_FileFormat.LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity; });
  CheckBoxUnderflow->OnClick = [this](TObject*) {
    p_FileFormat.UnderflowProcessing = CheckBoxUnderflow->GetChecked();
    Edited();
  };
  CheckBoxThinningOut->OnClick = [this](TObject*) {
    // The flag has to be stored before the refresh that follows, because DoUpdateEditor takes the
    // enabled state of the count from the record and not from the box. The box is passed as the
    // source, so it isn't set again from within its own click.
    p_FileFormat.ThinningOutEnabled = CheckBoxThinningOut->GetChecked();
    // The count follows the box at once.
    UpdateEditor(CheckBoxThinningOut);
    Edited();
  };
}

// Takes off every handler ConnectEvents sets. A control missing here would write its field and
// report a change while a refresh fills it.
void TFramePCLFileFormatEditor::DisconnectEvents() {
  for (TZqFloatSpinEdit* edit : SpinEdits()) edit->OnChange = nullptr;
  ComboBoxSeparator->OnChange = nullptr;
  ComboBoxDecimalPoint->OnChange = nullptr;
  // TButtonControl is the common base that lets radio buttons and check boxes share one loop.
  for (TButtonControl* button : std::initializer_list<TButtonControl*>{
           RadioButtonNormal, RadioButtonMMS, RadioButtonLeftHanded, RadioButtonRightHanded, RadioButtonRGB,
           RadioButtonIntensity, CheckBoxUnderflow, CheckBoxThinningOut})
    button->OnClick = nullptr;
}

// Shows p_FileFormat in the controls. The control named by aUpdateFrom is skipped where it holds
// typed or chosen input, so that input isn't replaced under the user's hands; nullptr refreshes
// them all.
void TFramePCLFileFormatEditor::DoUpdateEditor(TComponent* aUpdateFrom) {
  for (TControl* control : Controls()) control->SetEnabled(p_Editable);
  // Must come after the loop, which has just enabled this edit along with the others. The count is
  // usable when the frame is editable and thinning is on.
  EditThinningCount->SetEnabled(p_Editable && p_FileFormat.ThinningOutEnabled);
  for (TZqFloatSpinEdit* edit : SpinEdits()) edit->SetReadOnly(!p_Editable);

  const TFormat& f = p_FileFormat;
  for (const TNumberField& field : NumberFields(*this))
    if (field.Edit != aUpdateFrom) field.Edit->SetValue(field.Read(f));
  if (aUpdateFrom != ComboBoxSeparator) ComboBoxSeparator->SetItemIndex(static_cast<int>(f.Separator));
  if (aUpdateFrom != ComboBoxDecimalPoint) ComboBoxDecimalPoint->SetItemIndex(static_cast<int>(f.DecimalPoint));
  // Checking one button of a pair clears its neighbour, so one call is enough. A value other than
  // MMS shows as Normal, and the two pairs below fall back to left-handed and RGB in the same way.
  const bool mms = f.ScaningMethod == pclScaningMethodType::_scMMS;
  (mms ? RadioButtonMMS : RadioButtonNormal)->SetChecked(true);
  const bool right = f.CoordinateSystem == pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  (right ? RadioButtonRightHanded : RadioButtonLeftHanded)->SetChecked(true);
  const bool intensity = f.LasColorPriority == lasColorPriorityType::_lasColorPriorityIntensity;
  (intensity ? RadioButtonIntensity : RadioButtonRGB)->SetChecked(true);
  if (aUpdateFrom != CheckBoxUnderflow) CheckBoxUnderflow->SetChecked(f.UnderflowProcessing);
  if (aUpdateFrom != CheckBoxThinningOut) CheckBoxThinningOut->SetChecked(f.ThinningOutEnabled);
}
