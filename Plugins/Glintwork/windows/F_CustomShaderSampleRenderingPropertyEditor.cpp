/*
 * Builds a form that edits a set of rendering properties: one default value and three trees of
 * values for the property picked in the combo box, plus global parameters shared by all of them.
 * ReloadEditors fills the controls from p_properties, with p_updatingControls set so that the
 * resulting change events are not taken for user input. Edits go the other way at once, not when
 * OK is pressed: a handler copies the property, changes one number and stores the whole copy. The
 * trees hold only row kinds and ask for names and values when they draw. Tree edits and loaded
 * files also make the host redraw.
 */
#include "F_CustomShaderSampleRenderingPropertyEditor.h"

#include <filesystem>

#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginCore/ZqRoads.h"
#include "core/GlintworkResIDs.h"

namespace {

// Shared by the spin edits and the trees' cell editor, so that both accept the same range.
constexpr double LIMIT = 1e10;

void SpinLikeHost(TZqFloatSpinEdit* aEdit) {
  aEdit->SetDecimals(3);
  aEdit->SetIncrement(1);
  aEdit->SetMinValue(-LIMIT);
  aEdit->SetMaxValue(LIMIT);
  aEdit->SetEnforceRange(true);
}

// Replaces the first "%d" by the index: "Param %d" with 3 gives "Param 3". A text without the
// placeholder comes back unchanged, so a translation that lacks it does no harm.
std::string WithIndex(const std::string& aFormat, int aIndex) {
  const size_t at = aFormat.find("%d");
  if (at == std::string::npos) return aFormat;
  return aFormat.substr(0, at) + std::to_string(aIndex) + aFormat.substr(at + 2);
}

}  // namespace

// All components are owned by the form, which frees them; SetParent only decides where they
// appear. Captions are left to AfterConstruction.
TFormCustomShaderSampleRenderingPropertyEditor::TFormCustomShaderSampleRenderingPropertyEditor(
    TComponent* aOwner, IGlintworkWindowHost* aHost)
    : TForm(aOwner), p_host(aHost) {
  SetName("FormCustomShaderSampleRenderingPropertyEditor");
  SetBounds(0, 0, 720, 560);
  LabelPropertyName = CreateComponent<TLabel>(this);
  LabelPropertyName->SetName("LabelPropertyName");
  LabelPropertyName->SetParent(this);
  LabelPropertyName->SetBounds(8, 12, 80, 16);
  ComboPropertySelect = CreateComponent<TComboBox>(this);
  ComboPropertySelect->SetName("ComboPropertySelect");
  ComboPropertySelect->SetParent(this);
  ComboPropertySelect->SetStyle(csDropDownList);
  ComboPropertySelect->SetBounds(96, 8, 240, 22);
  LabelDefaultValue = CreateComponent<TLabel>(this);
  LabelDefaultValue->SetName("LabelDefaultValue");
  LabelDefaultValue->SetParent(this);
  LabelDefaultValue->SetBounds(352, 12, 90, 16);
  FloatSpinEditDefaultValue = CreateComponent<TZqFloatSpinEdit>(this);
  FloatSpinEditDefaultValue->SetName("FloatSpinEditDefaultValue");
  FloatSpinEditDefaultValue->SetParent(this);
  FloatSpinEditDefaultValue->SetBounds(448, 8, 120, 22);
  SpinLikeHost(FloatSpinEditDefaultValue);

  GroupGlobalParameters = CreateComponent<TGroupBox>(this);
  GroupGlobalParameters->SetName("GroupGlobalParameters");
  GroupGlobalParameters->SetParent(this);
  GroupGlobalParameters->SetBounds(8, 40, 300, 460);
  for (int i = 0; i < CustomShaderSampleRenderingPropertyClass::GLOBAL_PARAMETER_COUNT; ++i) {
    TLabel* label = CreateComponent<TLabel>(this);
    label->SetName("LabelGlobalParam" + std::to_string(i));
    label->SetParent(GroupGlobalParameters);
    // Rows are 27 pixels apart. The label starts 4 pixels below its edit to line up with the text:
    // row 3 has the label at 101 and the edit at 97.
    label->SetBounds(8, 20 + 27 * i, 140, 16);
    LabelGlobalParam[static_cast<size_t>(i)] = label;
    TZqFloatSpinEdit* edit = CreateComponent<TZqFloatSpinEdit>(this);
    edit->SetName("FloatSpinEditGp" + std::to_string(i));
    edit->SetParent(GroupGlobalParameters);
    edit->SetBounds(160, 16 + 27 * i, 120, 22);
    SpinLikeHost(edit);
    // All these edits share one handler, which finds the parameter by comparing the sender with
    // the array filled on the next line.
    edit->OnChange = [this](TObject* s) { FloatSpinEditGlobalParametersChange(s); };
    FloatSpinEditGp[static_cast<size_t>(i)] = edit;
  }

  GroupObjectProperties = CreateComponent<TGroupBox>(this);
  GroupObjectProperties->SetName("GroupObjectProperties");
  GroupObjectProperties->SetParent(this);
  GroupObjectProperties->SetBounds(316, 40, 396, 460);
  PageControl = CreateComponent<TPageControl>(this);
  PageControl->SetName("PageControl");
  PageControl->SetParent(GroupObjectProperties);
  PageControl->SetAlign(alClient);
  auto sheet = [this](const char* aName) {
    TTabSheet* s = CreateComponent<TTabSheet>(this);
    s->SetName(aName);
    s->SetPageControl(PageControl);
    return s;
  };
  TabSheetInstanceType = sheet("TabSheetInstanceType");
  TabSheetModelGroup = sheet("TabSheetModelGroup");
  TabSheetRoadParts = sheet("TabSheetRoadParts");
  // Stays hidden only until AfterConstruction makes it visible.
  TabSheetRoadParts->SetTabVisible(false);
  VSTInstanceType = MakeTree(TabSheetInstanceType, "VSTInstanceType", TreeKind::Instance);
  VSTModelGroup = MakeTree(TabSheetModelGroup, "VSTModelGroup", TreeKind::ModelGroup);
  VSTRoadParts = MakeTree(TabSheetRoadParts, "VSTRoadParts", TreeKind::RoadPart);

  // A button with mrNone leaves the form open, while mrOk and mrCancel close it when shown modally
  // and become its result.
  auto button = [this](const char* aName, int aLeft, TModalResult aResult) {
    TButton* b = CreateComponent<TButton>(this);
    b->SetName(aName);
    b->SetParent(this);
    b->SetBounds(aLeft, 516, 90, 28);
    b->SetModalResult(aResult);
    return b;
  };
  ButtonLoadIni = button("ButtonLoadIni", 8, mrNone);
  ButtonSaveIni = button("ButtonSaveIni", 104, mrNone);
  ButtonOK = button("ButtonOK", 424, mrOk);
  ButtonCancel = button("ButtonCancel", 520, mrCancel);
  ButtonHelp = button("ButtonHelp", 616, mrNone);
  FileOpenDialog1 = CreateComponent<TOpenDialog>(this);
  FileOpenDialog1->SetName("FileOpenDialog1");
  FileOpenDialog1->SetFilter("Properties Ini file|*.ini");
  FileOpenDialog1->SetDefaultExt("*.ini");
  FileSaveDialog1 = CreateComponent<TSaveDialog>(this);
  FileSaveDialog1->SetName("FileSaveDialog1");
  FileSaveDialog1->SetFilter("Properties Ini file|*.ini");

  // Attached last, so that setting limits and bounds above cannot reach a handler before the form
  // is complete.
  OnShow = [this](TObject* s) { FormShow(s); };
  ComboPropertySelect->OnChange = [this](TObject* s) { ComboPropertySelectChange(s); };
  FloatSpinEditDefaultValue->OnChange = [this](TObject* s) { FloatSpinEditDefaultValueChange(s); };
  ButtonLoadIni->OnClick = [this](TObject* s) { ButtonLoadIniClick(s); };
  ButtonSaveIni->OnClick = [this](TObject* s) { ButtonSaveIniClick(s); };
}

// One function serves all three trees. The callbacks capture aKind by value and pass it on to
// RowText and NewText, which pick the matching table of values from it.
TVirtualStringTree* TFormCustomShaderSampleRenderingPropertyEditor::MakeTree(TTabSheet* aSheet, const char* aName,
                                                                             TreeKind aKind) {
  TVirtualStringTree* tree = CreateComponent<TVirtualStringTree>(this);
  tree->SetName(aName);
  tree->SetParent(aSheet);
  tree->SetAlign(alClient);
  // Has to be set before any node is added, since the tree reserves each node's data at this size.
  // A row holds just its kind, and the value stays in p_properties.
  tree->SetNodeDataSize(sizeof(TRow));
  tree->OnGetText = [this, aKind](TBaseVirtualTree* t, PVirtualNode n, TColumnIndex c, TVSTTextType,
                                  std::string& text) { text = RowText(aKind, t->GetNodeData<TRow>(n)->kind, c); };
  tree->OnNewText = [this, aKind](TBaseVirtualTree* t, PVirtualNode n, TColumnIndex c, const std::string& text) {
    NewText(aKind, t, n, c, text);
  };
  // Only the value column is edited, with the host's number editor.
  tree->OnEditing = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex c, bool& allowed) { allowed = c == 1; };
  // The editor works with three decimals, the same precision RowText displays, and with the limits
  // of the spin edits.
  tree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex c, std::shared_ptr<IVTEditLink>& link) {
    if (c == 1) link = std::make_shared<TZqRealEditLink>(3, -LIMIT, LIMIT, true, 0.1, "");
  };
  // Focusing a value cell opens its editor straight away, without a second click or key. The node
  // is null when the focus leaves all rows.
  tree->OnFocusChanged = [](TBaseVirtualTree* t, PVirtualNode n, TColumnIndex c) {
    if (n && c == 1) t->EditNode(n, c);
  };
  return tree;
}

void TFormCustomShaderSampleRenderingPropertyEditor::AfterConstruction() {
  TForm::AfterConstruction();
  TabSheetRoadParts->SetTabVisible(true);
  // Without a host the root is empty and both dialogs start in the relative folder "Plugins/".
  const std::string data = p_host ? p_host->DataRootFolder() : std::string();
  const std::string folder = (std::filesystem::path(data) / "Plugins").string() + "/";
  // Takes the open dialog's type because the save dialog derives from it, so both get the same
  // folder and file name.
  auto propose = [&](TOpenDialog& aDialog) {
    aDialog.SetInitialDir(folder);
    aDialog.SetFileName(INI_FILE_NAME);
  };
  propose(*FileOpenDialog1);
  propose(*FileSaveDialog1);
  SetCaption(GlintworkText(100));
  GroupGlobalParameters->SetCaption(GlintworkText(101));
  for (size_t i = 0; i < LabelGlobalParam.size(); ++i)
    LabelGlobalParam[i]->SetCaption(WithIndex(GlintworkText(102), static_cast<int>(i)));
  GroupObjectProperties->SetCaption(GlintworkText(103));
  LabelPropertyName->SetCaption(GlintworkText(104));
  LabelDefaultValue->SetCaption(GlintworkText(105));
  TabSheetInstanceType->SetCaption(GlintworkText(106));
  TabSheetModelGroup->SetCaption(GlintworkText(107));
  TabSheetRoadParts->SetCaption(GlintworkText(109));
  ButtonLoadIni->SetCaption(GlintworkText(111));
  ButtonSaveIni->SetCaption(GlintworkText(112));
  ButtonOK->SetCaption(GlintworkText(113));
  ButtonCancel->SetCaption(GlintworkText(114));
  ButtonHelp->SetCaption(GlintworkText(115));
  ComboPropertySelect->GetItems().Clear();
  // The position in the list is the property index used everywhere else: text 150 is property 0
  // and text 153 is property 3. Reordering the entries would make the form edit the wrong
  // property.
  for (int text = 150; text <= 153; ++text) ComboPropertySelect->GetItems().Add(GlintworkText(text));
}

// The text numbers do not run in step with the kinds, hence a case for each named one. A kind
// without a name gives an empty string.
std::string TFormCustomShaderSampleRenderingPropertyEditor::InstanceTypeName(int aKind) {
  switch (aKind) {
    case itRiver: return GlintworkText(201);
    case itIntersection: return GlintworkText(202);
    case itCharacter: return GlintworkText(206);
    case itTree: return GlintworkText(210);
    case itSign: return GlintworkText(213);
    case itMark: return GlintworkText(214);
    case itSky: return GlintworkText(215);
    default: return "";
  }
}

std::string TFormCustomShaderSampleRenderingPropertyEditor::ModelGroupName(int aGroup) {
  // RoadStr (13) reads as Structure; VehicleInt (14) is the cockpit.
  if (aGroup == 13) return GlintworkText(310);
  if (aGroup == 14) return GlintworkText(313);
  // The other groups follow their number, so group 5 uses text 305. Group 10 arrives at 310 as
  // well and therefore reads the same as group 13.
  return aGroup >= 1 && aGroup <= 12 ? GlintworkText(300 + aGroup) : "";
}

// Parts from rpRoad to rpGuardrail have consecutive texts starting from 421 + rpRoad; rpUndefined
// has no name.
std::string TFormCustomShaderSampleRenderingPropertyEditor::RoadPartName(int aPart) {
  return aPart >= rpRoad && aPart <= rpGuardrail ? GlintworkText(421 + aPart) : "";
}

// Each showing starts again at the first property. The properties should be in place by then,
// because ReloadEditors leaves the controls as they are without them.
void TFormCustomShaderSampleRenderingPropertyEditor::FormShow(TObject*) {
  p_updatingControls = false;
  ComboPropertySelect->SetItemIndex(0);
  // Set here directly, so the reload below does not depend on whether the combo box reports an
  // index changed by code.
  p_currentIndex = 0;
  ReloadEditors();
}

void TFormCustomShaderSampleRenderingPropertyEditor::ComboPropertySelectChange(TObject*) {
  p_currentIndex = ComboPropertySelect->GetItemIndex();
  ReloadEditors();
}

// Refreshes every editor for p_currentIndex. Calling it again is harmless, as the trees are
// rebuilt from nothing each time.
void TFormCustomShaderSampleRenderingPropertyEditor::ReloadEditors() {
  p_updatingControls = true;
  // Clears the flag at every exit, including the early return and an exception. If it stayed set,
  // the spin edit handlers would ignore all later input.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{p_updatingControls};
  if (!p_properties) return;
  FloatSpinEditDefaultValue->SetValue(p_properties->GetProperty(p_currentIndex).defaultValue);
  for (size_t i = 0; i < FloatSpinEditGp.size(); ++i)
    FloatSpinEditGp[i]->SetValue(p_properties->GetGlobalParameters(static_cast<int>(i)));
  FillTree(VSTInstanceType, TreeKind::Instance);
  FillTree(VSTModelGroup, TreeKind::ModelGroup);
  FillTree(VSTRoadParts, TreeKind::RoadPart);
}

void TFormCustomShaderSampleRenderingPropertyEditor::FillTree(TVirtualStringTree* aTree, TreeKind aKind) {
  aTree->Clear();
  TVirtualTreeColumns& columns = aTree->GetHeader().GetColumns();
  // The columns are added anew below, so without this each reload would append another two.
  columns.Clear();
  // The first heading depends on the tree and reuses the text of its tab; the second, 110, is the
  // same for all three.
  const int captions[] = {aKind == TreeKind::Instance ? 106 : aKind == TreeKind::ModelGroup ? 107 : 109, 110};
  for (int caption : captions) {
    TVirtualTreeColumn* column = columns.Add();
    column->SetText(GlintworkText(caption));
    column->SetWidth(170);
  }
  // Stores the kind in the row instead of relying on the row's position. Kinds that are not stored
  // are skipped, so the two numbers can differ.
  auto add = [&](int aRowKind) { aTree->GetNodeData<TRow>(aTree->AddChild(nullptr))->kind = aRowKind; };
  switch (aKind) {
    case TreeKind::Instance:
      for (int k = 0; k < INSTANCE_TYPE_COUNT; ++k)
        if (IsStoredInstanceType(k)) add(k);
      break;
    case TreeKind::ModelGroup:
      for (int g = 0; g < MODEL_GROUP_COUNT; ++g)
        if (IsStoredModelGroup(g)) add(g);
      break;
    case TreeKind::RoadPart:
      // Road parts are counted from rpUndefined, not from 0, and the upper end is included.
      for (int p = rpUndefined; p <= rpGuardrail; ++p)
        if (IsStoredRoadPart(p)) add(p);
      break;
  }
}

// Called by the tree whenever it needs a cell's text. Values are read through p_currentIndex at
// that moment, so a cell shows the stored number and not a copy from the time the tree was filled.
std::string TFormCustomShaderSampleRenderingPropertyEditor::RowText(TreeKind aKind, int aRowKind,
                                                                    TColumnIndex aColumn) const {
  if (aColumn == 0) {
    switch (aKind) {
      case TreeKind::Instance: return InstanceTypeName(aRowKind);
      case TreeKind::ModelGroup: return ModelGroupName(aRowKind);
      case TreeKind::RoadPart: return RoadPartName(aRowKind);
    }
  }
  if (aColumn != 1) return "";
  double value = 0;
  switch (aKind) {
    case TreeKind::Instance: value = GetInstancePropertyValue(p_currentIndex, aRowKind); break;
    case TreeKind::ModelGroup: value = GetModelGroupPropertyValue(p_currentIndex, aRowKind); break;
    case TreeKind::RoadPart: value = GetRoadPartsPropertyValue(p_currentIndex, aRowKind); break;
  }
  // Three decimals throughout: 0.5 reads "0.500".
  return FormatFixed(value, 3);
}

// Takes the text from the cell editor, stores it under the row's kind and redraws. Text that is
// not a number is dropped, and the old value stays.
void TFormCustomShaderSampleRenderingPropertyEditor::NewText(TreeKind aKind, TBaseVirtualTree* aTree,
                                                             PVirtualNode aNode, TColumnIndex aColumn,
                                                             const std::string& aText) {
  double value = 0;
  if (aColumn != 1 || !TryStrToFloat(aText, value)) return;
  const int kind = aTree->GetNodeData<TRow>(aNode)->kind;
  switch (aKind) {
    case TreeKind::Instance: SetInstancePropertyValue(p_currentIndex, kind, value); break;
    case TreeKind::ModelGroup: SetModelGroupPropertyValue(p_currentIndex, kind, value); break;
    case TreeKind::RoadPart: SetRoadPartsPropertyValue(p_currentIndex, kind, value); break;
  }
  // Makes the tree ask RowText again, so a typed "0.5" turns into "0.500".
  aTree->InvalidateNode(aNode);
  if (!p_host) return;
  // Only road parts need the display lists remade; for the other two trees a redraw is enough. The
  // lists come first so that the redraw already uses them.
  if (aKind == TreeKind::RoadPart) p_host->RemakeChunksDisplayLists();
  p_host->InvalidateScreens();
}

void TFormCustomShaderSampleRenderingPropertyEditor::FloatSpinEditDefaultValueChange(TObject*) {
  if (p_updatingControls || !p_properties) return;
  // Works on a copy and stores it whole, so the default value changes while the three tables of
  // the property keep their contents.
  srSinglePropertyType property = p_properties->GetProperty(p_currentIndex);
  property.defaultValue = FloatSpinEditDefaultValue->GetValue();
  p_properties->SetProperty(p_currentIndex, property);
}

void TFormCustomShaderSampleRenderingPropertyEditor::FloatSpinEditGlobalParametersChange(TObject* aSender) {
  if (p_updatingControls || !p_properties) return;
  // The matching index is the parameter number. A sender that is not in the array changes nothing.
  for (size_t i = 0; i < FloatSpinEditGp.size(); ++i)
    if (aSender == FloatSpinEditGp[i])
      p_properties->SetGlobalParameters(static_cast<int>(i), static_cast<float>(FloatSpinEditGp[i]->GetValue()));
}

void TFormCustomShaderSampleRenderingPropertyEditor::ButtonLoadIniClick(TObject*) {
  // Cancelling the dialog ends here with nothing changed.
  if (!p_properties || !FileOpenDialog1->Execute()) return;
  p_properties->LoadFromIniFile(FileOpenDialog1->GetFileName());
  // The controls still show the old numbers after the load and must be refilled; p_currentIndex
  // stays, so the same property remains selected.
  ReloadEditors();
  if (!p_host) return;
  // A file can change road part values along with the rest, so the lists are remade after every
  // load.
  p_host->RemakeChunksDisplayLists();
  p_host->InvalidateScreens();
}

void TFormCustomShaderSampleRenderingPropertyEditor::ButtonSaveIniClick(TObject*) {
  // What is saved is the current state of p_properties, which already contains the edits made so
  // far.
  if (!p_properties || !FileSaveDialog1->Execute()) return;
  p_properties->SaveToIniFile(FileSaveDialog1->GetFileName());
}

// The kind is checked before it is used as an array index; an unknown one is ignored silently. The
// index of the property itself is passed on unchecked.
void TFormCustomShaderSampleRenderingPropertyEditor::SetInstancePropertyValue(int aIndex, int aKind, double aValue) {
  if (!p_properties || aKind < 0 || aKind >= INSTANCE_TYPE_COUNT) return;
  srSinglePropertyType p = p_properties->GetProperty(aIndex);
  p.instanceProperty[static_cast<size_t>(aKind)] = aValue;
  p_properties->SetProperty(aIndex, p);
}

void TFormCustomShaderSampleRenderingPropertyEditor::SetModelGroupPropertyValue(int aIndex, int aGroup,
                                                                               double aValue) {
  // Group 0 passes this check although ModelGroupName has no text for it: the valid indices and
  // the named groups are not the same set.
  if (!p_properties || aGroup < 0 || aGroup >= MODEL_GROUP_COUNT) return;
  srSinglePropertyType p = p_properties->GetProperty(aIndex);
  p.modelTypeProperty[static_cast<size_t>(aGroup)] = aValue;
  p_properties->SetProperty(aIndex, p);
}

void TFormCustomShaderSampleRenderingPropertyEditor::SetRoadPartsPropertyValue(int aIndex, int aPart, double aValue) {
  if (!p_properties || aPart < rpUndefined || aPart > rpGuardrail) return;
  srSinglePropertyType p = p_properties->GetProperty(aIndex);
  // Parts are stored one place higher than their number, so part 3 is in slot 4.
  // GetRoadPartsPropertyValue must use the same shift, or reads and writes would hit different
  // parts.
  p.roadPartsProperty[static_cast<size_t>(aPart + 1)] = aValue;
  p_properties->SetProperty(aIndex, p);
}

// Gives 0 without properties or for a kind out of range, so a caller cannot tell that from a
// stored 0. RowText relies on this to draw cells before properties are set.
double TFormCustomShaderSampleRenderingPropertyEditor::GetInstancePropertyValue(int aIndex, int aKind) const {
  if (!p_properties || aKind < 0 || aKind >= INSTANCE_TYPE_COUNT) return 0;
  return p_properties->GetProperty(aIndex).instanceProperty[static_cast<size_t>(aKind)];
}

double TFormCustomShaderSampleRenderingPropertyEditor::GetModelGroupPropertyValue(int aIndex, int aGroup) const {
  if (!p_properties || aGroup < 0 || aGroup >= MODEL_GROUP_COUNT) return 0;
  return p_properties->GetProperty(aIndex).modelTypeProperty[static_cast<size_t>(aGroup)];
}

// Accepts the same range as the setter, including rpUndefined, and applies the same shift by one.
double TFormCustomShaderSampleRenderingPropertyEditor::GetRoadPartsPropertyValue(int aIndex, int aPart) const {
  if (!p_properties || aPart < rpUndefined || aPart > rpGuardrail) return 0;
  return p_properties->GetProperty(aIndex).roadPartsProperty[static_cast<size_t>(aPart + 1)];
}
