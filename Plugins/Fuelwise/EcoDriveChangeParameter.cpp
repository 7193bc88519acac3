/*
 * Builds the settings window in code, fills it whenever it is shown and stores its contents when
 * OK is pressed. The edits collect in two places: p_coefficients for the model's four numbers and
 * p_rows for the texts of the ranking table, which the tree reads and writes through its events.
 * FormShow loads both, ButtonResetClick puts defaults into them, and ButtonOKClick writes them to
 * the settings and to the plugin's ranking parameters. The row number ties the tables, captions
 * and defaults together, so a change of row order has to reach all of them.
 */
#include "EcoDriveChangeParameter.h"

#include <filesystem>

#include "FuelwiseMain.h"
#include "FuelwiseTexts.h"
#include "Vcl/Dialogs.h"
#include "Vcl/IniFiles.h"
#include "Windows/ShellAPI.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqEditLinks.h"

namespace {

// These text numbers also serve as the state of row 0: its Caption holds one of the two, and
// ButtonOKClick compares against it to decide whether the target needs converting.
constexpr int CAPTION_KM_PER_LITER = 122;
constexpr int CAPTION_LITER_PER_100KM = 151;
constexpr int CURRENCY_ROW = 10;

std::string Text(int number) { return FuelwiseText(number); }

std::string ReadText(const char* key, const std::string& defaultText) {
  return globalEnvironment->ReadStringFrom(FUELWISE_SECTION, "", key, defaultText);
}

// Settings numbers: "0.00", '.' whatever the locale.
std::string TwoDecimals(double value) { return FormatFloat("0.00", value); }

// The value editor of each row: range and step.
struct TRowRule {
  double maxValue, increment;
};
// Indexed by row number. Row 9, for example, goes up to 100000 in steps of 100. The zeros of row
// 10 are not used, since the currency sign gets a plain text editor.
constexpr TRowRule ROW_RULES[TFormChangeParameter::ROW_COUNT] = {
    {100, 0.1}, {100, 0.1}, {100, 0.1}, {100, 0.1}, {100, 0.1}, {100, 0.1},
    {100, 0.1}, {100, 1},   {100, 1},   {100000, 100}, {0, 0}, {1000, 0.1}};

// Rows 1 to 9 and 11: their parameter and settings key.
struct TRowParameter {
  int row;
  double TEcoRankingParams::*field;
  const char* key;
};
// Lets FormShow and ButtonOKClick handle these rows in one loop. Row 0 is left out because its
// number may need a unit conversion, and row 10 because it holds text.
constexpr TRowParameter ROW_PARAMETERS[] = {
    {1, &TEcoRankingParams::dHaisyutu, "prmHaisyutu"},
    {2, &TEcoRankingParams::dPenartyHiayutu, "prmPenartyHiayutu"},
    {3, &TEcoRankingParams::dAccLimit, "prmAccLimit"},
    {4, &TEcoRankingParams::dPenartyAccelate, "prmPenartyAccelate"},
    {5, &TEcoRankingParams::dBrakeLimit, "prmBrakeLimit"},
    {6, &TEcoRankingParams::dPenartyBrake, "prmPenartyBrake"},
    {7, &TEcoRankingParams::dAB_Border, "prmAB_Border"},
    {8, &TEcoRankingParams::dBC_Border, "prmBC_Border"},
    {9, &TEcoRankingParams::dMileageAYear, "prmMileageAYear"},
    {11, &TEcoRankingParams::dGasFeeALitter, "prmGasFeeALitter"},
};

}  // namespace

// Creates the controls and their handlers only. The stored values arrive in FormShow, so the
// window shows current settings each time it opens.
TFormChangeParameter::TFormChangeParameter(TComponent* owner, TAPlugin& plugin) : TForm(owner), p_plugin(plugin) {
  SetName("FormChangeParameter");
  SetCaption(Text(31));
  SetBorderStyle(bsDialog);
  SetBounds(200, 100, 640, 520);

  auto group = [&](TGroupBox*& field, const char* name, int text, int left, int top, int width, int height) {
    field = CreateComponent<TGroupBox>(this);
    field->SetName(name);
    field->SetParent(this);
    field->SetCaption(Text(text));
    field->SetBounds(left, top, width, height);
  };
  group(GroupBox1, "GroupBox1", 135, 8, 8, 300, 300);
  group(GroupBoxPositionOption, "GroupBoxPositionOption", 155, 8, 316, 300, 120);
  group(GroupBox2, "GroupBox2", 139, 316, 8, 316, 428);

  auto label = [&](TLabel*& field, const char* name, TWinControl* parent, int text, int left, int top) {
    field = CreateComponent<TLabel>(this);
    field->SetName(name);
    field->SetParent(parent);
    field->SetCaption(Text(text));
    field->SetBounds(left, top, 120, 16);
  };
  auto check = [&](TCheckBox*& field, const char* name, TWinControl* parent, int text, int top) {
    field = CreateComponent<TCheckBox>(this);
    field->SetName(name);
    field->SetParent(parent);
    field->SetCaption(Text(text));
    field->SetBounds(12, top, 270, 20);
  };
  // The entries are consecutive texts, so an item index is the text number minus firstText. That
  // index goes into the settings: 7 in ComboBoxPanelPos is text 163, and inserting a text in
  // between would change what a stored index selects.
  auto combo = [&](TComboBox*& field, const char* name, TWinControl* parent, int firstText, int lastText, int top) {
    field = CreateComponent<TComboBox>(this);
    field->SetName(name);
    field->SetParent(parent);
    field->SetStyle(csDropDownList);
    field->SetBounds(12, top, 270, 22);
    for (int text = firstText; text <= lastText; ++text) field->GetItems().Add(Text(text));
  };
  auto button = [&](TButton*& field, const char* name, TWinControl* parent, int text, int left, int top) {
    field = CreateComponent<TButton>(this);
    field->SetName(name);
    field->SetParent(parent);
    field->SetCaption(Text(text));
    field->SetBounds(left, top, 120, 26);
  };

  combo(ComboBox1, "ComboBox1", GroupBox1, 136, 137, 20);
  check(CheckBoxLinkDrive, "CheckBoxLinkDrive", GroupBox1, 141, 50);
  check(CheckBoxAutoSave, "CheckBoxAutoSave", GroupBox1, 143, 74);
  check(CheckBoxLinkScenario, "CheckBoxLinkScenario", GroupBox1, 142, 98);
  button(BtnDispLogFolder, "BtnDispLogFolder", GroupBox1, 138, 12, 124);
  label(LabelP1, "LabelP1", GroupBox1, 32, 12, 164);
  label(LabelP2, "LabelP2", GroupBox1, 33, 12, 192);
  label(LabelP3, "LabelP3", GroupBox1, 34, 12, 220);
  label(LabelKC, "LabelKC", GroupBox1, 35, 12, 248);
  auto coefficient = [&](TZqRealSpinEdit*& field, const char* name, int top, int decimals, double step) {
    field = CreateComponent<TZqRealSpinEdit>(this);
    field->SetName(name);
    field->SetParent(GroupBox1);
    field->SetBounds(150, top, 130, 22);
    field->SetDecimals(decimals);
    field->SetIncrement(step);
    field->SetMinValue(0);
    field->SetMaxValue(10);
    field->SetEnforceRange(true);
  };
  coefficient(ZqRealSpinEditP1, "ZqRealSpinEditP1", 160, 1, 0.1);
  coefficient(ZqRealSpinEditP2, "ZqRealSpinEditP2", 188, 3, 0.001);
  coefficient(ZqRealSpinEditP3, "ZqRealSpinEditP3", 216, 3, 0.001);
  coefficient(ZqRealSpinEditKC, "ZqRealSpinEditKC", 244, 5, 0.00001);
  // The decimals repeat those given to the editors above, and ButtonOKClick rounds to them.
  // ButtonResetClick lists its defaults in this same order.
  p_coefficients = {{ZqRealSpinEditP1, "p1", "0.3", 1, 0.3},
                    {ZqRealSpinEditP2, "p2", "0.028", 3, 0.028},
                    {ZqRealSpinEditP3, "p3", "0.056", 3, 0.056},
                    {ZqRealSpinEditKC, "kc", "0.00231", 5, 0.00231}};
  // Hooked up after the list is filled, because each handler looks up its entry by index when the
  // editor changes.
  for (size_t i = 0; i < p_coefficients.size(); ++i)
    p_coefficients[i].edit->OnChange = [this, i](TObject*) {
      p_coefficients[i].value = p_coefficients[i].edit->GetValue();
    };

  combo(ComboBoxPanelPos, "ComboBoxPanelPos", GroupBoxPositionOption, 156, 163, 20);
  label(LabelPanelPos, "LabelPanelPos", GroupBoxPositionOption, 164, 12, 52);
  label(LabelMarginX, "LabelMarginX", GroupBoxPositionOption, 165, 12, 76);
  label(LabelMarginY, "LabelMarginY", GroupBoxPositionOption, 166, 150, 76);
  auto margin = [&](TZqSpinEdit*& field, const char* name, int left) {
    field = CreateComponent<TZqSpinEdit>(this);
    field->SetName(name);
    field->SetParent(GroupBoxPositionOption);
    field->SetBounds(left, 92, 100, 22);
    field->SetMinValue(-10000);
    field->SetMaxValue(10000);
    field->SetIncrement(1);
  };
  margin(SpinEditMarginX, "SpinEditMarginX", 12);
  margin(SpinEditMarginY, "SpinEditMarginY", 150);

  VirtualStringTree1 = CreateComponent<TVirtualStringTree>(this);
  VirtualStringTree1->SetName("VirtualStringTree1");
  VirtualStringTree1->SetParent(GroupBox2);
  VirtualStringTree1->SetBounds(8, 20, 300, 370);
  TVirtualTreeColumns& columns = VirtualStringTree1->GetHeader().GetColumns();
  TVirtualTreeColumn* property = columns.Add();
  property->SetText(Text(120));
  property->SetWidth(180);
  TVirtualTreeColumn* value = columns.Add();
  value->SetText(Text(121));
  value->SetWidth(100);
  VirtualStringTree1->GetHeader().SetOptions({hoColumnResize, hoVisible});
  VirtualStringTree1->GetTreeOptions().MiscOptions = {toEditable, toGridExtensions, toReportMode};
  // Extended focus lets cells outside the main column take the focus, which column 1 needs before
  // OnFocusChanged can open its editor.
  VirtualStringTree1->GetTreeOptions().SelectionOptions = {toExtendedFocus};
  // The rows must exist before the tree gets its nodes, since the handlers use a node's index to
  // find its entry here.
  p_rows.resize(ROW_COUNT);
  const int captions[ROW_COUNT] = {CAPTION_KM_PER_LITER, 123, 124, 125, 126, 127, 128, 131, 132, 133, 147, 134};
  for (int i = 0; i < ROW_COUNT; ++i) p_rows[static_cast<size_t>(i)].Caption = captions[i];
  VirtualStringTree1->SetRootNodeCount(ROW_COUNT);
  // The tree keeps no texts of its own. Code that changes p_rows therefore only has to call
  // Invalidate, as FormShow and ButtonResetClick do.
  VirtualStringTree1->OnGetText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, TVSTTextType,
                                         std::string& text) {
    if (!node || node->GetIndex() >= p_rows.size()) return;
    const TreeDataType& row = p_rows[node->GetIndex()];
    text = column == 0 ? Text(row.Caption) : row.value;
  };
  VirtualStringTree1->OnEditing = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, bool& allowed) {
    allowed = IsCellEditable(node, column);
  };
  VirtualStringTree1->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                          std::shared_ptr<IVTEditLink>& link) {
    const unsigned row = node->GetIndex();
    // IsCellEditable lets column 0 through for row 0 alone, so this branch is always the unit of
    // the target.
    if (column == 0) {
      auto units = std::make_shared<TComboEditLink>();
      units->GetPickList().Add(Text(CAPTION_KM_PER_LITER));
      units->GetPickList().Add(Text(CAPTION_LITER_PER_100KM));
      link = units;
    } else if (row == CURRENCY_ROW) {
      link = std::make_shared<TStringEditLink>();
    } else {
      link = std::make_shared<TZqRealEditLink>(2, 0, ROW_RULES[row].maxValue, true, ROW_RULES[row].increment);
    }
  };
  VirtualStringTree1->OnNewText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                         const std::string& text) {
    if (!node || node->GetIndex() >= p_rows.size()) return;
    TreeDataType& row = p_rows[node->GetIndex()];
    if (column == 1) {
      row.value = text;
      return;
    }
    // The unit of the target follows at once, the value as it stands.
    const bool perLiter = text == Text(CAPTION_KM_PER_LITER);
    // The number is not converted: 5 km/L becomes 5 L/100 km, which ButtonOKClick then turns into
    // 20 km/L. The unit enters the plugin's parameters here, while dNenpi follows only on OK.
    row.Caption = perLiter ? CAPTION_KM_PER_LITER : CAPTION_LITER_PER_100KM;
    p_plugin.EditEcoRankingParams().iNenpiUnit = perLiter ? fcuKmPerLiter : fcuLiterPer100Km;
  };
  // Opens the editor as soon as an editable cell gets the focus, without a second click or a key.
  VirtualStringTree1->OnFocusChanged = [this](TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) {
    if (IsCellEditable(node, column)) tree->EditNode(node, column);
  };
  check(CheckBoxDispPrintButton, "CheckBoxDispPrintButton", GroupBox2, 140, 396);

  button(ButtonReset, "ButtonReset", this, 30, 8, 450);
  button(ButtonOK, "ButtonOK", this, 13, 256, 450);
  button(ButtonCancel, "ButtonCancel", this, 14, 382, 450);
  button(ButtonHelp, "ButtonHelp", this, 39, 508, 450);
  ButtonOK->SetDefault(true);
  ButtonCancel->SetModalResult(mrCancel);
  // OK has no modal result of its own, unlike Cancel. ButtonOKClick sets it as its last step, so
  // an exception while storing leaves the window open.
  ButtonOK->OnClick = [this](TObject*) { ButtonOKClick(); };
  ButtonReset->OnClick = [this](TObject*) { ButtonResetClick(); };
  BtnDispLogFolder->OnClick = [this](TObject*) { BtnDispLogFolderClick(); };
  ButtonHelp->OnClick = [this](TObject*) {
    if (IZqApplicationServices* services = p_plugin.Services()) services->ShowHelp(HELP_CONTEXT);
  };
  OnShow = [this](TObject*) { FormShow(); };
  // A cell still being edited ends before the window goes.
  OnCloseQuery = [this](TObject*, bool&) {
    if (VirtualStringTree1->IsEditing()) VirtualStringTree1->EndEditNode();
  };
}

// Walks the top-level nodes, which are all the tree has, and returns null when no node has the
// index.
PVirtualNode TFormChangeParameter::RowNode(int index) const {
  PVirtualNode node = VirtualStringTree1->GetFirst();
  while (node && static_cast<int>(node->GetIndex()) != index) node = VirtualStringTree1->GetNextSibling(node);
  return node;
}

bool TFormChangeParameter::IsCellEditable(PVirtualNode node, TColumnIndex column) const {
  return node && (column == 1 || (column == 0 && node->GetIndex() == 0));
}

// The value is set after the editor on purpose: should SetValue fire OnChange, the handler stores
// what the editor returns, and this assignment puts the exact number back.
void TFormChangeParameter::SetCoefficient(TCoefficient& c, double value) {
  c.edit->SetValue(value);
  c.value = value;
}

void TFormChangeParameter::FormShow() {
  for (TCoefficient& c : p_coefficients) SetCoefficient(c, StrToFloat(ReadText(c.key, c.defaultText)));
  CheckBoxLinkDrive->SetChecked(globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "LinkDrive", false));
  CheckBoxLinkScenario->SetChecked(globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "LinkScenario", false));
  CheckBoxAutoSave->SetChecked(globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "AutoSave", true));
  CheckBoxDispPrintButton->SetChecked(globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "DispPrintButton", false));
  ComboBox1->SetItemIndex(globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "EcoViewerType", 0));
  ComboBoxPanelPos->SetItemIndex(globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelPosIdx", 7));
  SpinEditMarginX->SetValue(globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelMarginX", -10));
  SpinEditMarginY->SetValue(globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelMarginY", -10));

  // Row 0: the target as entered, in the stored unit (whose defaults come
  // from the initial values beside the host program).
  int unitDefault = 0;
  std::string valueDefault = "10";
  const std::string hostFolder = p_plugin.Services() ? p_plugin.Services()->GetHostFolder() : std::string();
  if (!hostFolder.empty()) {
    // Gives the target two levels of defaults: a stored setting wins, then this file, then 10
    // km/L. Without services or a host folder the file is skipped.
    TIniFile ini((std::filesystem::path(hostFolder) / "ecoDriveSettings.ini").string());
    unitDefault = ini.ReadInteger("EcoDrive", "FuelCostUnit", 0);
    valueDefault = ini.ReadString("EcoDrive", "FuelCostValue", "10");
  }
  TEcoRankingParams& p = p_plugin.EditEcoRankingParams();
  const int unit = globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "prmFuelCostUnit", unitDefault);
  // Any stored number other than 1 counts as km/L, so iNenpiUnit holds one of the two known units.
  p.iNenpiUnit = unit == fcuLiterPer100Km ? fcuLiterPer100Km : fcuKmPerLiter;
  // Read from the settings and not from dNenpi, which is in km/L whatever the unit. A target of 5
  // L/100 km has dNenpi 20, and 20 would be wrong beside that unit.
  p_rows[0].value = ReadText("prmNenpi", valueDefault);
  p_rows[0].Caption = p.iNenpiUnit == fcuLiterPer100Km ? CAPTION_LITER_PER_100KM : CAPTION_KM_PER_LITER;
  // These rows show the plugin's current parameters rather than the stored texts, so the keys in
  // the table are used for writing only.
  for (const TRowParameter& r : ROW_PARAMETERS) p_rows[static_cast<size_t>(r.row)].value = TwoDecimals(p.*r.field);
  p_rows[CURRENCY_ROW].value = p.sCurrency_sign;
  VirtualStringTree1->Invalidate();
}

void TFormChangeParameter::ButtonOKClick() {
  // Ending the edit passes the pending text through OnNewText into p_rows. OnCloseQuery does the
  // same, but only after the values below have been read.
  if (VirtualStringTree1->IsEditing()) VirtualStringTree1->EndEditNode();
  // Rounding to the editor's decimals keeps binary residue out of the settings:
  // 0.30000000000000004 for p1 is stored as 0.3.
  for (const TCoefficient& c : p_coefficients)
    globalEnvironment->WriteStringTo(FUELWISE_SECTION, "", c.key, FloatToStr(RoundHalfEven(c.value, c.decimals)));
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "LinkDrive", CheckBoxLinkDrive->GetChecked());
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "LinkScenario", CheckBoxLinkScenario->GetChecked());
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "AutoSave", CheckBoxAutoSave->GetChecked());
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "DispPrintButton", CheckBoxDispPrintButton->GetChecked());
  globalEnvironment->WriteIntegerTo(FUELWISE_SECTION, "", "EcoViewerType", ComboBox1->GetItemIndex());
  globalEnvironment->WriteIntegerTo(FUELWISE_SECTION, "", "PanelPosIdx", ComboBoxPanelPos->GetItemIndex());
  globalEnvironment->WriteIntegerTo(FUELWISE_SECTION, "", "PanelMarginX", SpinEditMarginX->GetValue());
  globalEnvironment->WriteIntegerTo(FUELWISE_SECTION, "", "PanelMarginY", SpinEditMarginY->GetValue());

  TEcoRankingParams& p = p_plugin.EditEcoRankingParams();
  // Text that is no finite number counts as a target of 10 in whichever unit is shown.
  const double entered = EcoNumberDef(p_rows[0].value, 10);
  // EcoScore and EcoYearly divide by dNenpi as km/L, so the other unit is inverted here: 5 L/100
  // km is 100 / 5 = 20 km/L.
  if (p_rows[0].Caption == CAPTION_LITER_PER_100KM) {
    // 0 L/100 km is no target, as 0 km/L is.
    p.dNenpi = entered > 0 ? 100 / entered : 0;
    p.iNenpiUnit = fcuLiterPer100Km;
  } else {
    p.dNenpi = entered;
    p.iNenpiUnit = fcuKmPerLiter;
  }
  // The parameter's present value is the default, so a cell that can't be read leaves it as it
  // was.
  for (const TRowParameter& r : ROW_PARAMETERS)
    p.*r.field = EcoNumberDef(p_rows[static_cast<size_t>(r.row)].value, p.*r.field);
  p.sCurrency_sign = p_rows[CURRENCY_ROW].value;

  // Stores the number as entered, not dNenpi. It has meaning only together with prmFuelCostUnit
  // below; FormShow reads the two as a pair.
  globalEnvironment->WriteStringTo(FUELWISE_SECTION, "", "prmNenpi", TwoDecimals(entered));
  for (const TRowParameter& r : ROW_PARAMETERS)
    globalEnvironment->WriteStringTo(FUELWISE_SECTION, "", r.key, TwoDecimals(p.*r.field));
  globalEnvironment->WriteIntegerTo(FUELWISE_SECTION, "", "prmFuelCostUnit", p.iNenpiUnit);
  globalEnvironment->WriteStringTo(FUELWISE_SECTION, "", "pCurrency_sign", p.sCurrency_sign);
  SetModalResult(mrOk);
}

// Changes only the controls and p_rows, so nothing is stored until OK. Row 0 keeps its unit, which
// does not alter the default target: 10 L/100 km is also 10 km/L.
void TFormChangeParameter::ButtonResetClick() {
  if (MessageDlg(Text(149), mtConfirmation, mbOKCancel, 0) != mrOk) return;
  CheckBoxLinkDrive->SetChecked(false);
  CheckBoxLinkScenario->SetChecked(false);
  CheckBoxAutoSave->SetChecked(true);
  CheckBoxDispPrintButton->SetChecked(false);
  const double defaults[] = {0.3, 0.028, 0.056, 0.00231};
  for (size_t i = 0; i < p_coefficients.size(); ++i) SetCoefficient(p_coefficients[i], defaults[i]);
  ComboBoxPanelPos->SetItemIndex(7);
  SpinEditMarginX->SetValue(-10);
  SpinEditMarginY->SetValue(-10);
  // One text per row in row order. The empty one is row 10, which gets the currency sign from the
  // texts just below.
  const char* values[ROW_COUNT] = {"10.00", "0.00", "1.00", "4.00", "1.00", "4.00",
                                   "1.00",  "80.00", "50.00", "5000.00", "", "115.05"};
  for (int i = 0; i < ROW_COUNT; ++i) p_rows[static_cast<size_t>(i)].value = values[i];
  p_rows[CURRENCY_ROW].value = Text(148);
  VirtualStringTree1->Invalidate();
}

// Without a stored DataPath and without services the path is empty, and the result is the relative
// folder "Log".
std::string TFormChangeParameter::LogFolder() const {
  const std::string dataPath =
      ReadText("DataPath", p_plugin.Services() ? p_plugin.Services()->GetDataRootFolder() : std::string());
  return (std::filesystem::path(dataPath) / "Log").string();
}

void TFormChangeParameter::BtnDispLogFolderClick() { ZqOpenFolderInExplorer(LogFolder()); }
