/*
 * Edits scan configurations in two frames, one for the values of a single configuration and one
 * for the list that holds them. In the first, a change in a spin edit goes straight into the
 * configuration, while Apply carries the ticked groups of values on to the locations and photos.
 * The second passes the selected configuration to an embedded copy of the first and deletes
 * entries after a confirmation. Angles are held in radians and shown in degrees. The setters for
 * configuration and collection merely store a pointer, so a refresh has to follow them.
 */
#include "windows/F_pclConfigurationEditor.h"

#include <memory>
#include <string>

#include "Vcl/Dialogs.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "core/PointCloudUtils.h"
#include "windows/pclWindowUtils.h"

namespace {

// Index in the list frame's own ImageList, which is loaded from COLUMNIMAGES.
constexpr int kDeleteImage = 2;

using E = TFramePclConfigurationEditor;

// The owner also serves as the parent, so it has to be a windowed control; for any other component
// the cast gives null.
TZqFloatSpinEdit* MakeEdit(TComponent* aOwner, const std::string& aName, int aLeft, int aTop) {
  TZqFloatSpinEdit* edit = pclMakeSpinEdit(aOwner, dynamic_cast<TWinControl*>(aOwner), aName, aLeft, aTop, 80, 0, 0, 3);
  edit->SetIncrement(0.1);
  return edit;
}

TLabel* MakeLabel(TComponent* aOwner, const std::string& aName, int aLeft, int aTop, const std::string& aCaption) {
  TLabel* label = CreateControl<TLabel>(aOwner, dynamic_cast<TWinControl*>(aOwner), aName, aLeft, aTop, 90, 13);
  label->SetCaption(aCaption);
  return label;
}

TCheckBox* MakeBox(TComponent* aOwner, const std::string& aName, int aTop, pclUpdateParamType aParam) {
  TCheckBox* box = CreateControl<TCheckBox>(aOwner, dynamic_cast<TWinControl*>(aOwner), aName, 8, aTop, 200, 17);
  // The tag carries the update group of the box. CheckBoxClick uses it as a bit number and
  // DoUpdateEditors uses it to look up the tick.
  box->SetTag(static_cast<intptr_t>(aParam));
  return box;
}

}  // namespace

// ---------------------------------------------------------------- configuration editor

TFramePclConfigurationEditor::TFramePclConfigurationEditor(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclConfigurationEditor");
  SetBounds(0, 0, 520, 330);
  // Boxes and most labels start without a caption. AfterConstruction fills them in from the text
  // table.
  CheckBoxFOV = MakeBox(this, "CheckBoxFOV", 8, pclUpdateParamType::_euFOV);
  LabelHorizontal = MakeLabel(this, "LabelHorizontal", 24, 32, "");
  EditFOV = MakeEdit(this, "EditFOV", 120, 28);
  LabelVertical = MakeLabel(this, "LabelVertical", 210, 32, "");
  EditvFOV = MakeEdit(this, "EditvFOV", 300, 28);
  CheckBoxYaw = MakeBox(this, "CheckBoxYaw", 56, pclUpdateParamType::_euYaw);
  LabelYawOffset = MakeLabel(this, "LabelYawOffset", 24, 80, "");
  EditYawOffset = MakeEdit(this, "EditYawOffset", 120, 76);
  LabelYawFactor = MakeLabel(this, "LabelYawFactor", 210, 80, "");
  EditYawFactor = MakeEdit(this, "EditYawFactor", 300, 76);
  CheckBoxPitch = MakeBox(this, "CheckBoxPitch", 104, pclUpdateParamType::_euPitch);
  LabelPitchOffset = MakeLabel(this, "LabelPitchOffset", 24, 128, "");
  EditPitchOffset = MakeEdit(this, "EditPitchOffset", 120, 124);
  LabelPitchFactor = MakeLabel(this, "LabelPitchFactor", 210, 128, "");
  EditPitchFactor = MakeEdit(this, "EditPitchFactor", 300, 124);
  CheckBoxRoll = MakeBox(this, "CheckBoxRoll", 152, pclUpdateParamType::_euRoll);
  LabelRollOffset = MakeLabel(this, "LabelRollOffset", 24, 176, "");
  EditRollOffset = MakeEdit(this, "EditRollOffset", 120, 172);
  LabelRollFactor = MakeLabel(this, "LabelRollFactor", 210, 176, "");
  EditRollFactor = MakeEdit(this, "EditRollFactor", 300, 172);
  CheckBoxPosition = MakeBox(this, "CheckBoxPosition", 200, pclUpdateParamType::_euPos);
  LabelPosOffset = MakeLabel(this, "LabelPosOffset", 24, 224, "");
  LabelPosOffsetX = MakeLabel(this, "LabelPosOffsetX", 100, 224, "X :");
  EditPosOffsetX = MakeEdit(this, "EditPosOffsetX", 120, 220);
  LabelPosOffsetY = MakeLabel(this, "LabelPosOffsetY", 205, 224, "Y :");
  EditPosOffsetY = MakeEdit(this, "EditPosOffsetY", 225, 220);
  LabelPosOffsetZ = MakeLabel(this, "LabelPosOffsetZ", 310, 224, "Z :");
  EditPosOffsetZ = MakeEdit(this, "EditPosOffsetZ", 330, 220);
  ActionList = CreateComponent<TActionList>(this);
  ActionList->SetName("ActionList");
  ButtonApply = CreateControl<TButton>(this, this, "ButtonApply", 8, 252, 75, 25);
  VSTree = CreateControl<TVirtualStringTree>(this, this, "VSTree", 8, 284, 400, 120);
}

void TFramePclConfigurationEditor::AfterConstruction() {
  TFramePclCustomEditor::AfterConstruction();
  // The text numbers do not run in the order of the boxes, so each box is paired with its own.
  const std::pair<TCheckBox*, int> boxes[] = {
      {CheckBoxFOV, 1800}, {CheckBoxYaw, 1804}, {CheckBoxPitch, 1801}, {CheckBoxRoll, 1803}, {CheckBoxPosition, 1802}};
  for (const auto& [box, text] : boxes) box->SetCaption(pclText(text));
  LabelHorizontal->SetCaption(pclText(1805));
  LabelVertical->SetCaption(pclText(1809));
  for (TLabel* l : {LabelYawOffset, LabelPitchOffset, LabelRollOffset}) l->SetCaption(pclText(1807));
  for (TLabel* l : {LabelYawFactor, LabelPitchFactor, LabelRollFactor}) l->SetCaption(pclText(1806));
  LabelPosOffset->SetCaption(pclText(1808));

  // The last function is the enabling condition: Apply needs a configuration and at least one
  // ticked group.
  pclCreateCommands(this, *ActionList,
                    {{&ActionApply, "ActionApply", 1810, nullptr, [this] { Apply(); },
                      [this] { return p_Configuratin && p_UpdateParamSet.Bits != 0; }}});
  ButtonApply->SetAction(ActionApply);

  pclSetupTableTree(*VSTree, {1811, 1812, 1813}, 90);
  VSTree->GetTreeOptions().SelectionOptions = {toExtendedFocus, toRightClickSelect};
  VSTree->GetHeader().GetColumns()[colYaw]->SetAlignment(taRightJustify);
  VSTree->GetHeader().GetColumns()[colPitch]->SetAlignment(taRightJustify);
  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) {
    pclPhotoStreamClass* stream = NodeStream(aNode);
    if (!stream) return;
    // Both angles are converted for display, so a stored yaw of pi/2 reads 90.000.
    aText = aColumn == colStream ? stream->TagName()
            : aColumn == colYaw  ? FormatFixed(RadToDeg(stream->Yaw()), 3)
                                 : FormatFixed(RadToDeg(stream->Pitch()), 3);
  };
  VSTree->OnEditing = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn, bool& aAllowed) {
    // The stream's name is read-only; just its two angles can be typed over.
    aAllowed = aColumn == colYaw || aColumn == colPitch;
  };
  VSTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, std::shared_ptr<IVTEditLink>& aLink) {
    auto link = std::make_shared<TZqRealEditLink>();
    link->SetDecimals(3);
    // No range is given to the link, so range checking is switched off and any angle can be
    // entered.
    link->SetEnforceRange(false);
    link->SetIncrement(0.1);
    aLink = link;
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    pclPhotoStreamClass* stream = NodeStream(aNode);
    if (!stream || (aColumn != colYaw && aColumn != colPitch)) return;
    // Typed degrees go back to radians, the reverse of OnGetText: 90 is stored as about 1.5708.
    const double value = DegToRad(StrToFloat(aText));
    if (aColumn == colYaw)
      stream->SetYaw(value);
    else
      stream->SetPitch(value);
    DoChange();
  };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) {
    PVirtualNode node = VSTree->GetFocusedNode();
    const TColumnIndex column = VSTree->GetFocusedColumn();
    // Typing on a focused angle cell opens its editor. The key is passed along so that the first
    // character typed is not lost.
    if (node && (column == colYaw || column == colPitch) && pclKeyStartsEditing(aKey, false))
      pclStartEditingWith(*VSTree, node, column, aKey);
  };
  // Comes last because the refresh uses the tree's columns and the action list set up above.
  UpdateEditors(nullptr);
}

void TFramePclConfigurationEditor::SetConfiguratin(pclConfiguratinClass* aValue) {
  // The controls still show the previous configuration until UpdateEditors(nullptr) is called, as
  // the list frame does right after this.
  if (aValue != p_Configuratin) p_Configuratin = aValue;
}

std::vector<TCheckBox*> TFramePclConfigurationEditor::CheckBoxes() const {
  return {CheckBoxFOV, CheckBoxYaw, CheckBoxPitch, CheckBoxRoll, CheckBoxPosition};
}

std::vector<TZqFloatSpinEdit*> TFramePclConfigurationEditor::Edits() const {
  // Wiring, unwiring and enabling all go through this list. A new edit also needs an entry in the
  // value table of DoUpdateEditors and a branch in EditChange, where an unknown edit would be
  // taken for the Z offset.
  return {EditFOV,         EditvFOV,       EditYawOffset,  EditYawFactor,  EditPitchOffset, EditPitchFactor,
          EditRollOffset,  EditRollFactor, EditPosOffsetX, EditPosOffsetY, EditPosOffsetZ};
}

void TFramePclConfigurationEditor::ConectEvents() {
  TFramePclCustomEditor::ConectEvents();
  // Each handler captures its own control, so that CheckBoxClick and EditChange know which one was
  // touched.
  for (TCheckBox* box : CheckBoxes()) box->OnClick = [this, box](TObject*) { CheckBoxClick(box); };
  for (TZqFloatSpinEdit* edit : Edits()) edit->OnChange = [this, edit](TObject*) { EditChange(edit); };
}

void TFramePclConfigurationEditor::DisconectEvents() {
  // Releases this frame's handlers before the base class, the reverse of ConectEvents. With them
  // gone, code can set values without the handlers writing them back.
  for (TCheckBox* box : CheckBoxes()) box->OnClick = nullptr;
  for (TZqFloatSpinEdit* edit : Edits()) edit->OnChange = nullptr;
  TFramePclCustomEditor::DisconectEvents();
}

void TFramePclConfigurationEditor::DoSetupEditors() { TFramePclCustomEditor::DoSetupEditors(); }

// Copies the configuration into the controls, leaving out aUpdateFrom, the control the user is
// working in. Writing to that one could reformat a number while it is being typed. Without a
// configuration everything is disabled and the edits keep their last values.
void TFramePclConfigurationEditor::DoUpdateEditors(TComponent* aUpdateFrom) {
  const bool shown = p_Configuratin != nullptr;
  for (TCheckBox* box : CheckBoxes()) box->SetEnabled(shown);
  for (TZqFloatSpinEdit* edit : Edits()) edit->SetEnabled(shown);
  for (TLabel* label : {LabelHorizontal, LabelVertical, LabelYawOffset, LabelYawFactor, LabelPitchOffset,
                        LabelPitchFactor, LabelRollOffset, LabelRollFactor, LabelPosOffset, LabelPosOffsetX,
                        LabelPosOffsetY, LabelPosOffsetZ})
    label->SetEnabled(shown);
  ButtonApply->SetEnabled(shown);
  // The ticks come from p_UpdateParamSet, which belongs to this frame, so they survive a switch to
  // another configuration.
  for (TCheckBox* box : CheckBoxes())
    if (box != aUpdateFrom)
      box->SetChecked(p_UpdateParamSet.Contains(static_cast<pclUpdateParamType>(box->GetTag())));
  if (shown) {
    const pclConfiguratinClass::SaveDataType& d = p_Configuratin->SaveData();
    // Angles are converted to degrees, while factors and position offsets are shown as stored. A
    // FOV of pi/2 appears as 90, a YawFactor of 1 as 1.
    const std::pair<TZqFloatSpinEdit*, double> values[] = {
        {EditFOV, RadToDeg(d.FOV)},         {EditvFOV, RadToDeg(d.vFOV)},
        {EditYawOffset, RadToDeg(d.YawBase)}, {EditYawFactor, d.YawFactor},
        {EditPitchOffset, RadToDeg(d.PitchBase)}, {EditPitchFactor, d.PitchFactor},
        {EditRollOffset, RadToDeg(d.RollBase)}, {EditRollFactor, d.RollFactor},
        {EditPosOffsetX, d.PositionOffset.x},   {EditPosOffsetY, d.PositionOffset.y},
        {EditPosOffsetZ, d.PositionOffset.z}};
    for (const auto& [edit, value] : values)
      if (edit != aUpdateFrom) edit->SetValue(value);
  }
  if (aUpdateFrom != VSTree)
    pclPopulateRows<pclPhotoStreamClass>(*VSTree, shown ? p_Configuratin->GetNumberOfStreams() : 0,
                                         [this](int i) { return p_Configuratin->GetStream(i); });
  VSTree->Invalidate();
  // Apply's condition depends on the configuration and the ticks, and either may have changed
  // before this point.
  ActionList->UpdateActions();
}

pclPhotoStreamClass* TFramePclConfigurationEditor::NodeStream(PVirtualNode aNode) const {
  return aNode ? *VSTree->GetNodeData<pclPhotoStreamClass*>(aNode) : nullptr;
}

void TFramePclConfigurationEditor::CheckBoxClick(TCheckBox* aBox) {
  // A tag of 3 gives bit 8. With Bits at 1, ticking that box makes 9 and clearing it returns to 1.
  // The set is one byte wide, so tags have to stay within 0 to 7.
  const uint8_t bit = static_cast<uint8_t>(1u << static_cast<unsigned>(aBox->GetTag()));
  p_UpdateParamSet.Bits = static_cast<uint8_t>(aBox->GetChecked() ? (p_UpdateParamSet.Bits | bit)
                                                                   : (p_UpdateParamSet.Bits & ~bit));
  // Refreshes the Apply action as well, since its condition looks at the bits just changed.
  UpdateEditors(aBox);
}

void TFramePclConfigurationEditor::EditChange(TZqFloatSpinEdit* aEdit) {
  if (!p_Configuratin) return;
  pclConfiguratinClass& c = *p_Configuratin;
  const double v = aEdit->GetValue();
  // A copy of all three coordinates, because the setter takes the whole offset. Typing 5 for Y on
  // an offset of (1, 2, 3) has to store (1, 5, 3).
  TPoint3D offset = c.SaveData().PositionOffset;
  // The conversions mirror those in DoUpdateEditors: degrees to radians for angles, factors
  // unchanged. If one side changes, the other has to follow, or a value would shift with each
  // edit.
  if (aEdit == EditFOV) c.SetFOV(DegToRad(v));
  else if (aEdit == EditvFOV) c.SetvFOV(DegToRad(v));
  else if (aEdit == EditYawOffset) c.SetYawBase(DegToRad(v));
  else if (aEdit == EditYawFactor) c.SetYawFactor(v);
  else if (aEdit == EditPitchOffset) c.SetPitchBase(DegToRad(v));
  else if (aEdit == EditPitchFactor) c.SetPitchFactor(v);
  else if (aEdit == EditRollOffset) c.SetRollBase(DegToRad(v));
  else if (aEdit == EditRollFactor) c.SetRollFactor(v);
  else {
    (aEdit == EditPosOffsetX ? offset.x : aEdit == EditPosOffsetY ? offset.y : offset.z) = v;
    c.SetPositionOffset(offset);
  }
  // Only Apply carries the change to the locations and photos.
  UpdateEditors(aEdit);
}

void TFramePclConfigurationEditor::Apply() {
  // Repeats the action's enabling condition, so a direct call without a configuration or a ticked
  // group does nothing.
  if (!p_Configuratin || p_UpdateParamSet.Bits == 0) return;
  // Centres a box of about 450 by 120 pixels over the frame. A client area of 520 by 330 gives the
  // point (35, 105), which is then turned into screen coordinates.
  const TPoint at = ClientToScreen(TPoint{(GetClientWidth() - 450) / 2, (GetClientHeight() - 120) / 2});
  if (MessageDlgPos(pclText(1814) + "\r\n" + pclText(1815), mtInformation, mbOKCancel, 0, at.X, at.Y) != mrOk)
    return;
  // Only the ticked groups are passed on. Values edited in the other groups stay in the
  // configuration without reaching the locations and photos.
  p_Configuratin->UpdateLocationAndPhotos(p_UpdateParamSet);
  DoChange();
}

// ---------------------------------------------------------------- list editor

TFramePclConfigurationListEditor::TFramePclConfigurationListEditor(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclConfigurationListEditor");
  SetBounds(0, 0, 800, 420);
  PanelLeft = CreateControl<TPanel>(this, this, "PanelLeft", 0, 0, 250, 420);
  PanelLeft->SetAlign(alLeft);
  LabelConfigurationList = CreateControl<TLabel>(this, PanelLeft, "LabelConfigurationList", 0, 0, 250, 13);
  LabelConfigurationList->SetAlign(alTop);
  ListViewConfiguration = CreateControl<TListView>(this, PanelLeft, "ListViewConfiguration", 0, 13, 250, 407);
  ListViewConfiguration->SetAlign(alClient);
  ListViewConfiguration->SetRowSelect(true);
  ListViewConfiguration->SetHideSelection(false);
  // The widths add up to the 250 pixels of the left panel. ListViewResize later adapts the middle
  // one.
  ListViewConfiguration->Columns() = {{"", 42}, {"", 160}, {"", 48}};
  BevelLeftSeparator = CreateControl<TBevel>(this, this, "BevelLeftSeparator", 250, 0, 4, 420);
  BevelLeftSeparator->SetAlign(alLeft);
  PanelClient = CreateControl<TPanel>(this, this, "PanelClient", 254, 0, 546, 420);
  PanelClient->SetAlign(alClient);
  LabelDetails = CreateControl<TLabel>(this, PanelClient, "LabelDetails", 0, 0, 546, 13);
  LabelDetails->SetAlign(alTop);
  FramePclConfigurationEditor = CreateComponent<TFramePclConfigurationEditor>(this);
  FramePclConfigurationEditor->SetParent(PanelClient);
  FramePclConfigurationEditor->SetAlign(alClient);
  ImageList = CreateComponent<TImageList>(this);
  ImageList->SetName("ImageList");
  // GetControlRect takes this size for the clickable area of the delete image.
  ImageList->SetSize(16, 16);
  ListViewConfiguration->SetSmallImages(ImageList);
  // The resize and mouse handlers stay attached for the life of the frame. ConectEvents and
  // DisconectEvents switch just the selection handler and the inner editor's OnChange.
  ListViewConfiguration->OnResize = [this](TObject*) { ListViewResize(); };
  ListViewConfiguration->OnMouseDown = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    if (aButton == mbLeft) ListViewMouseDown(aX, aY);
  };
  ListViewConfiguration->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    if (aButton == mbLeft) ListViewMouseUp(aX, aY);
  };
}

void TFramePclConfigurationListEditor::AfterConstruction() {
  TFramePclCustomEditor::AfterConstruction();
  LoadImagesFromRes(*ImageList, "COLUMNIMAGES");
  LabelConfigurationList->SetCaption(pclText(1900));
  LabelDetails->SetCaption(pclText(1901));
  std::vector<TListColumn>& columns = ListViewConfiguration->Columns();
  columns[colNo].Caption = pclText(1902);
  columns[colName].Caption = pclText(1903);
  columns[colDelete].Caption = pclText(1904);
  ListViewResize();
}

void TFramePclConfigurationListEditor::SetCollection(pclConfiguratinCollectionClass* aValue) {
  // Does not touch the list. The rows change when PopulateConfigurations runs, through
  // DoSetupEditors or after a deletion.
  if (aValue != p_Collection) p_Collection = aValue;
}

pclConfiguratinClass* TFramePclConfigurationListEditor::GetCurrentConfiguration() {
  TListItem* item = ListViewConfiguration->GetSelected();
  // Data was set by PopulateConfigurations. With no row selected the result is null, which makes
  // the inner editor disable its controls.
  return item ? static_cast<pclConfiguratinClass*>(item->Data) : nullptr;
}

void TFramePclConfigurationListEditor::ConectEvents() {
  TFramePclCustomEditor::ConectEvents();
  ListViewConfiguration->OnSelectItem = [this](TObject*) { ListViewSelectItem(); };
  // A change reported by the embedded editor is passed on as a change of this frame, so the host
  // has one event to listen to.
  FramePclConfigurationEditor->OnChange = [this](TObject*) { DoChange(); };
}

void TFramePclConfigurationListEditor::DisconectEvents() {
  ListViewConfiguration->OnSelectItem = nullptr;
  FramePclConfigurationEditor->OnChange = nullptr;
  TFramePclCustomEditor::DisconectEvents();
}

// The rows are rebuilt on setup and not on an ordinary update, because clearing the list would
// lose the user's selection.
void TFramePclConfigurationListEditor::DoSetupEditors() { PopulateConfigurations(); }
void TFramePclConfigurationListEditor::DoUpdateEditors(TComponent* aUpdateFrom) {
  TFramePclCustomEditor::DoUpdateEditors(aUpdateFrom);
}

void TFramePclConfigurationListEditor::PopulateConfigurations() {
  // Holds back redrawing until EndUpdate, so the list does not flicker while it is cleared and
  // refilled.
  ListViewConfiguration->BeginUpdate();
  ListViewConfiguration->Clear();
  if (p_Collection)
    for (int i = 1; i <= p_Collection->GetNumberOfConfiguratins(); ++i) {
      TListItem& item = ListViewConfiguration->AddItem();
      // The collection counts from 1 and the list rows from 0, so configuration 1 sits in row 0.
      // Handlers take the configuration from Data and need no conversion.
      item.Caption = std::to_string(i);
      item.SubItems = {p_Collection->GetConfiguratin(i)->Name(), ""};
      // One entry for each sub-item: -1 leaves the name without an image, and the empty last cell
      // gets the delete image.
      item.SubItemImages = {-1, kDeleteImage};
      item.Data = p_Collection->GetConfiguratin(i);
    }
  ListViewConfiguration->EndUpdate();
}

void TFramePclConfigurationListEditor::ListViewResize() {
  std::vector<TListColumn>& columns = ListViewConfiguration->Columns();
  columns[colNo].Width = 42;
  // The 90 pixels are the two fixed columns, 42 + 48. A client width of 250 leaves 160 for the
  // name.
  columns[colName].Width = ListViewConfiguration->GetClientWidth() - 90;
  columns[colDelete].Width = 48;
}

void TFramePclConfigurationListEditor::ListViewSelectItem() {
  // The configuration has to be set before the refresh, which reads its values and streams.
  FramePclConfigurationEditor->SetConfiguratin(GetCurrentConfiguration());
  FramePclConfigurationEditor->UpdateEditors(nullptr);
}

TRect TFramePclConfigurationListEditor::GetControlRect(int aIndex) const {
  return pclCentredImageRect(ListViewConfiguration->GetCellRect(aIndex, colDelete), ImageList->GetWidth(),
                             ImageList->GetHeight());
}

void TFramePclConfigurationListEditor::ListViewMouseDown(int aX, int aY) {
  const int row = ListViewConfiguration->GetItemAt(aX, aY);
  // Remembers where the delete image of the pressed row lies; the release decides whether it was
  // hit. A press below the rows stores an empty rectangle, which no point can fall into.
  p_MouseDownCtrlRect = row >= 0 ? GetControlRect(row) : TRect{0, 0, 0, 0};
}

void TFramePclConfigurationListEditor::ListViewMouseUp(int aX, int aY) {
  // The rectangle is copied and reset at once, so one press can trigger at most one deletion, even
  // if the user cancels the question.
  const TRect r = p_MouseDownCtrlRect;
  p_MouseDownCtrlRect = TRect{0, 0, 0, 0};
  // Right and bottom are exclusive: an image 16 wide with its left edge at 100 covers x from 100
  // to 115.
  if (aX < r.Left || aX >= r.Right || aY < r.Top || aY >= r.Bottom) return;
  const int row = ListViewConfiguration->GetItemAt(aX, aY);
  if (row < 0 || !p_Collection) return;
  const TPoint at = ListViewConfiguration->ClientToScreen(TPoint{aX, aY});
  if (MessageDlgPos(pclText(1905), mtConfirmation, mbOKCancel, 0, at.X, at.Y) != mrOk) return;
  // Read before the list is cleared, since the row's Data is the link to the configuration.
  auto* configuration = static_cast<pclConfiguratinClass*>(ListViewConfiguration->GetItem(row).Data);
  // Clearing rows can change the selection. With the handlers still attached, ListViewSelectItem
  // could run on a row whose Data points to the configuration just deleted.
  DisconectEvents();
  p_Collection->Delete(configuration);
  PopulateConfigurations();
  ConectEvents();
  // Selection events were off during the rebuild, so the inner editor is switched by hand.
  // Otherwise it would keep its pointer to the deleted configuration.
  FramePclConfigurationEditor->SetConfiguratin(GetCurrentConfiguration());
  FramePclConfigurationEditor->UpdateEditors(nullptr);
  // Reported last, when the list and the inner editor already match the collection.
  DoChange();
}
