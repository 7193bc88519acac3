/*
 * Shows a collection of shooting locations as tree rows and turns edits, clicks, keys and commands
 * into changes of those locations. A row holds only a pointer to its location; the cell text is
 * worked out from the location when the tree asks for it. Focusing a row makes its location the
 * current one, which the camera, preview and delete commands use. Adding and deleting change the
 * collection first, then rebuild the rows through UpdateEditors and report with DoChange. Before a
 * location is deleted, its pointer must be cleared from the rows and from p_CurrentLocation, since
 * neither owns it.
 */
#include "windows/F_pclLocationTable.h"

#include <memory>

#include "Utils/pclPositionConverter.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/PointCloudUtils.h"
#include "pictures/pclShootingLocation.h"
#include "shell/CloudPointsPluginWindows.h"

namespace {

// Index into the images that AfterConstruction loads from COLUMNIMAGES.
constexpr int kDeleteImage = 2;

using T = TFramePclLocationTable;

// Relies on the order of the column enum: colFirst to colRoll are the six value columns, with
// colNone before and colDelete after them. A column inserted between them becomes editable and
// falls into the default case of VSTreeNewText.
bool IsEditableColumn(TColumnIndex aColumn) { return aColumn >= T::colFirst && aColumn <= T::colRoll; }

}  // namespace

TFramePclLocationTable::TFramePclLocationTable(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclLocationTable");
  SetBounds(0, 0, 700, 300);
  const pclTablePartsType parts = pclCreateTableParts(this);
  VSTree = parts.Tree;
  ImageList = parts.Images;
  ActionList = parts.Actions;
  PopupMenu = parts.Menu;
}

// The tree's handlers are set once here and stay attached during refreshes, because ConectEvents
// and DisconectEvents add nothing of their own in this frame.
void TFramePclLocationTable::AfterConstruction() {
  TFramePclCustomEditor::AfterConstruction();
  LoadImagesFromRes(*ImageList, "COLUMNIMAGES");
  // One caption id per column in enum order. UpdateVSTreeHeader later replaces those of colFirst
  // and colSecond when the positioning method changes.
  pclSetupTableTree(*VSTree, {0, 2000, 2001, 2004, 2005, 2006, 2007, 2008}, 70);
  VSTree->GetTreeOptions().MiscOptions = {toEditable, toGridExtensions, toReportMode, toEditOnClick};
  VSTree->GetTreeOptions().SelectionOptions = {toExtendedFocus, toRightClickSelect};
  for (TColumnIndex c = colFirst; c <= colRoll; ++c) VSTree->GetHeader().GetColumns()[c]->SetAlignment(taRightJustify);
  SetupActions();

  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) { aText = CellText(aNode, aColumn); };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind, TColumnIndex aColumn, bool&,
                                   int& aIndex) {
    // The delete image appears only on rows that still have a location, the same condition
    // VSTreeMouseUp checks before it deletes.
    if (aColumn == colDelete && NodeLocation(aNode)) aIndex = kDeleteImage;
  };
  VSTree->OnEditing = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, bool& aAllowed) {
    // A row whose pointer has been cleared cannot be edited.
    aAllowed = IsEditableColumn(aColumn) && NodeLocation(aNode);
  };
  VSTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn,
                              std::shared_ptr<IVTEditLink>& aLink) {
    aLink = IsEditableColumn(aColumn) ? std::make_shared<TEditEditLink>() : nullptr;
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    VSTreeNewText(aNode, aColumn, aText);
  };
  VSTree->OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex) {
    ChangeCurrentLocation(aNode);
  };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) { VSTreeKeyPress(aKey); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    VSTreeMouseUp(aButton, aX, aY);
  };
  PopupMenu->OnPopup = [this](TObject*) { PopupMenuPopup(); };
}

// The converter is released before the base class starts its own teardown. CellText and
// VSTreeNewText both cope with its absence.
void TFramePclLocationTable::BeforeDestruction() {
  p_Converter.reset();
  TFramePclCustomEditor::BeforeDestruction();
}

// Builds the commands, their shortcuts and the popup menu. Each entry gives the field to fill, the
// name, the caption id, the action to run and the condition for it to be enabled. The commands
// must exist before the shortcuts and menu items below use them.
void TFramePclLocationTable::SetupActions() {
  auto always = [] { return true; };
  auto current = [this] { return p_CurrentLocation != nullptr; };
  pclCreateCommands(
      this, *ActionList,
      {
          {&ActionPmLocal, "ActionPmLocal", 2009, nullptr, [this] { ChoosePositioningMethod(_pmLOCAL); }, always},
          {&ActionPmXY, "ActionPmXY", 2010, nullptr, [this] { ChoosePositioningMethod(_pmXY); }, always},
          {&ActionPmTKY, "ActionPmTKY", 2011, nullptr, [this] { ChoosePositioningMethod(_pmTKY); },
           [] { return pclPositioningMethodEnabled(_pmTKY); }},
          {&ActionPmDMS, "ActionPmDMS", 2012, nullptr, [this] { ChoosePositioningMethod(_pmDMS); },
           [] { return pclPositioningMethodEnabled(_pmDMS); }},
          {&ActionPmDD, "ActionPmDD", 2013, nullptr, [this] { ChoosePositioningMethod(_pmDD); },
           [] { return pclPositioningMethodEnabled(_pmDD); }},
          {&ActionSynchronizeMovingCamera, "ActionSynchronizeMovingCamera", 2014, nullptr,
           [this] { p_SynchronizeMovingCamera = !p_SynchronizeMovingCamera; }, always},
          {&ActionMoveCamera, "ActionMoveCamera", 2015, nullptr, [this] { MoveCameraTo(p_CurrentLocation); },
           current},
          {&ActionAddNewLocation, "ActionAddNewLocation", 2016, nullptr, [this] { AddNewLocation(); },
           [this] { return p_Collection != nullptr; }},
          {&ActionDeleteLocation, "ActionDeleteLocation", 2017, nullptr,
           [this] {
             // Does nothing while a cell is being edited, so the shortcut cannot remove the row
             // under an open editor.
             if (!VSTree->IsEditing()) DeleteLocation(p_CurrentLocation);
           },
           current},
          {&ActionDeleteAllLocations, "ActionDeleteAllLocations", 2018, nullptr, [this] { DeleteAllLocations(); },
           [this] { return p_Collection && p_Collection->GetNumberOfLocations() > 0; }},
          {&ActionShowPreviewWindow, "ActionShowPreviewWindow", 2019, nullptr,
           [this] {
             if (p_WindowHost) p_WindowHost->ShowPreviewWindow(p_CurrentLocation);
           },
           always},
          {&ActionHidePreviewWindow, "ActionHidePreviewWindow", 2020, nullptr,
           [this] {
             if (p_WindowHost) p_WindowHost->HidePreviewWindow();
           },
           always},
          {&ActionSynchronizePreview, "ActionSynchronizePreview", 2021, nullptr,
           [this] { p_SynchronizePreview = !p_SynchronizePreview; }, always},
          {&ActionPreview, "ActionPreview", 2022, nullptr,
           [this] {
             // Updates a preview that is already open but does not open one; that is left to
             // ActionShowPreviewWindow.
             if (PreviewShowing()) DoPreview(p_CurrentLocation);
           },
           always},
      });
  const std::vector<TAction*> methods{ActionPmLocal, ActionPmXY, ActionPmTKY, ActionPmDMS, ActionPmDD};
  // The method is passed as a function rather than a value, so that the tick follows later changes
  // of p_PositioningMethod.
  pclTickPositioningCommands(methods, [this] { return p_PositioningMethod; });
  ActionSynchronizeMovingCamera->SetShortCut(ShortCut('M', {ssCtrl, ssShift}));
  ActionMoveCamera->SetShortCut(ShortCut('M', {ssCtrl}));
  ActionAddNewLocation->SetShortCut(ShortCut(VK_F4, {}));
  ActionDeleteLocation->SetShortCut(ShortCut(VK_DELETE, {ssShift}));
  ActionDeleteAllLocations->SetShortCut(ShortCut(VK_DELETE, {ssCtrl, ssShift}));
  ActionSynchronizePreview->SetShortCut(ShortCut('P', {ssCtrl, ssShift}));
  ActionPreview->SetShortCut(ShortCut('P', {ssCtrl}));

  TMenuItem& root = *PopupMenu->GetItems();
  // This item has no command of its own; it carries the submenu of positioning methods.
  TMenuItem* positioning = pclAddMenuItem(this, root, nullptr);
  positioning->SetName("MenuPositioningMethod");
  positioning->SetCaption(pclText(2023));
  for (TAction* a : methods) pclAddMenuItem(this, *positioning, a);
  // The null entries set the groups of the menu apart. They need the cast because all elements of
  // the braced list must have the same type for the loop to compile.
  for (TAction* a : {ActionAddNewLocation, ActionDeleteLocation, ActionDeleteAllLocations,
                     static_cast<TAction*>(nullptr), ActionSynchronizeMovingCamera, ActionMoveCamera,
                     ActionSynchronizePreview, ActionPreview, static_cast<TAction*>(nullptr),
                     ActionShowPreviewWindow, ActionHidePreviewWindow})
    pclAddMenuItem(this, root, a);
}

// Replaces the collection and the converter only. The rows keep showing the previous collection
// until UpdateEditors runs.
void TFramePclLocationTable::SetCollection(pclShootingLocationCollectionClass* aValue) {
  if (aValue == p_Collection) return;
  p_Collection = aValue;
  UpdateConverter();
}

void TFramePclLocationTable::UpdateConverter() {
  // The old converter is dropped in any case, so without a collection there is none, and the first
  // two position columns stay empty.
  p_Converter.reset();
  if (p_Collection)
    p_Converter =
        Create<pclPositionConverterClass>(ZqOpenProject());
}

void TFramePclLocationTable::SetCameraOffset(const TPoint3D& aValue) {
  if (aValue.x != p_CameraOffset.x || aValue.y != p_CameraOffset.y || aValue.z != p_CameraOffset.z)
    p_CameraOffset = aValue;
}

void TFramePclLocationTable::SetCameraPitch(double aValue) {
  if (aValue != p_CameraPitch) p_CameraPitch = aValue;
}

void TFramePclLocationTable::ConectEvents() { TFramePclCustomEditor::ConectEvents(); }
void TFramePclLocationTable::DisconectEvents() { TFramePclCustomEditor::DisconectEvents(); }
void TFramePclLocationTable::DoSetupEditors() { TFramePclCustomEditor::DoSetupEditors(); }

void TFramePclLocationTable::DoUpdateEditors(TComponent* aUpdateFrom) {
  // A change that came from the tree itself leaves its rows in place and only repaints them; any
  // other source, including nullptr, rebuilds them from the collection. With no collection the
  // count is 0, so there is no row to look up through the null pointer.
  if (aUpdateFrom != VSTree)
    pclPopulateRows<pclShootingLocationClass>(*VSTree, p_Collection ? p_Collection->GetNumberOfLocations() : 0,
                                              [this](int i) { return p_Collection->GetLocation(i); });
  VSTree->Invalidate();
}

pclShootingLocationClass* TFramePclLocationTable::NodeLocation(PVirtualNode aNode) const {
  // Each node's data is one pointer slot, filled when the rows are populated. The result is null
  // for no node and for a row cleared by a deletion, so callers test it before use.
  return aNode ? *VSTree->GetNodeData<pclShootingLocationClass*>(aNode) : nullptr;
}

void TFramePclLocationTable::UpdateVSTreeHeader() {
  const bool degrees = pclPositioningShowsDegrees(p_PositioningMethod);
  VSTree->GetHeader().GetColumns()[colFirst]->SetText(pclText(degrees ? 2002 : 2000));
  VSTree->GetHeader().GetColumns()[colSecond]->SetText(pclText(degrees ? 2003 : 2001));
}

// Changes only how positions are shown and read; the stored positions stay as they are. The
// rebuild makes the cells ask for their text again in the new system.
void TFramePclLocationTable::ChoosePositioningMethod(PositioningMethodType aMethod) {
  p_PositioningMethod = aMethod;
  UpdateVSTreeHeader();
  UpdateEditors(nullptr);
}

std::string TFramePclLocationTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  pclShootingLocationClass* location = NodeLocation(aNode);
  if (!location) return "";
  switch (aColumn) {
    case colFirst:
    case colSecond:
      // Subtracting colFirst turns the column into a coordinate index: 0 for colFirst, 1 for
      // colSecond. VSTreeNewText uses the same index for the way back.
      return p_Converter ? pclPositionText(*p_Converter, p_PositioningMethod, location->Position(),
                                           aColumn - colFirst, false)
                         : "";
    case colHeight:
      // The height is the y coordinate of the position.
      return FormatFixed(location->Position().y, 3);
    case colYaw:
      // Angles are stored in radians and shown in degrees with three decimals: a stored 0.5
      // appears as 28.648.
      return FormatFixed(RadToDeg(location->YawAngle()), 3);
    case colPitch:
      return FormatFixed(RadToDeg(location->PitchAngle()), 3);
    case colRoll:
      return FormatFixed(RadToDeg(location->RollAngle()), 3);
    default:
      return "";
  }
}

// Writes the typed text into the row's location, reversing what CellText does for the same column.
// The rows need no refresh here, because the cell reads its text from the location again.
void TFramePclLocationTable::VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
  pclShootingLocationClass* location = NodeLocation(aNode);
  if (!location || !IsEditableColumn(aColumn)) return;
  // A copy, so that editing the height keeps x and z; the location changes only through
  // SetPosition.
  TPoint3D position = location->Position();
  switch (aColumn) {
    case colFirst:
    case colSecond:
      if (!p_Converter) return;
      // An empty result means that the text gave no position; the location then keeps its old one.
      if (auto moved =
              pclEditedPosition(*p_Converter, p_PositioningMethod, position, aColumn - colFirst, aText, false))
        location->SetPosition(*moved);
      break;
    case colHeight:
      position.y = StrToFloat(aText);
      location->SetPosition(position);
      break;
    case colYaw:
      location->SetYawAngle(DegToRad(StrToFloat(aText)));
      break;
    case colPitch:
      location->SetPitchAngle(DegToRad(StrToFloat(aText)));
      break;
    // Only colRoll can get here, since IsEditableColumn has already turned away the columns
    // outside the range.
    default:
      location->SetRollAngle(DegToRad(StrToFloat(aText)));
      break;
  }
  DoChange();
}

// Lets the user start editing the focused cell by just typing. The key that started it is passed
// on with the cell.
void TFramePclLocationTable::VSTreeKeyPress(char aKey) {
  PVirtualNode node = VSTree->GetFocusedNode();
  if (!node) return;
  const TColumnIndex column = VSTree->GetFocusedColumn();
  if (IsEditableColumn(column) && pclKeyStartsEditing(aKey, false)) pclStartEditingWith(*VSTree, node, column, aKey);
}

void TFramePclLocationTable::VSTreeMouseUp(TMouseButton aButton, int aX, int aY) {
  if (aButton != mbLeft || !p_Collection) return;
  PVirtualNode node = VSTree->GetNodeAt(aX, aY);
  if (!node || VSTree->GetColumnAt(aX) != colDelete || !NodeLocation(node)) return;
  // The image is centred in its cell, so its rectangle is worked out from the cell's current place
  // on screen and the image size.
  const TRect image =
      pclCentredImageRect(VSTree->GetDisplayRect(node, colDelete), ImageList->GetWidth(), ImageList->GetHeight());
  // The right and bottom edges lie outside the image: with Left = 10 and Right = 26, x from 10 to
  // 25 counts as a hit. A click beside the image, though in the same cell, deletes nothing.
  if (aX < image.Left || aX >= image.Right || aY < image.Top || aY >= image.Bottom) return;
  DeleteLocation(NodeLocation(node));
}

// Camera and preview follow only when the location really differs, so moving between cells of one
// row does not move the camera again. DoChange is raised either way. When the focus goes to no
// location, the camera and preview stay as they are.
void TFramePclLocationTable::ChangeCurrentLocation(PVirtualNode aNode) {
  pclShootingLocationClass* location = NodeLocation(aNode);
  if (location != p_CurrentLocation) {
    p_CurrentLocation = location;
    if (location) {
      if (p_SynchronizeMovingCamera) MoveCameraTo(location);
      if (p_SynchronizePreview && PreviewShowing()) DoPreview(location);
    }
  }
  DoChange();
}

void TFramePclLocationTable::MoveCameraTo(pclShootingLocationClass* aLocation) {
  pclMoveCameraTo(aLocation, p_CameraOffset, p_CameraPitch);
}

bool TFramePclLocationTable::PreviewShowing() const { return p_WindowHost && p_WindowHost->isPreviewWindowShowing(); }

void TFramePclLocationTable::DoPreview(pclShootingLocationClass* aLocation) {
  if (p_WindowHost) p_WindowHost->ShowPreviewWindow(aLocation);
}

// Brings the commands in line with the two synchronize flags and the preview's state just before
// the menu opens. While synchronizing is on, the matching manual command is disabled, as focusing
// a row already does its work. Of the show and hide commands only one is visible at a time.
void TFramePclLocationTable::PopupMenuPopup() {
  const bool shown = PreviewShowing();
  ActionSynchronizeMovingCamera->SetChecked(p_SynchronizeMovingCamera);
  ActionMoveCamera->SetEnabled(!p_SynchronizeMovingCamera && p_CurrentLocation);
  ActionSynchronizePreview->SetChecked(p_SynchronizePreview);
  ActionSynchronizePreview->SetEnabled(shown);
  ActionPreview->SetEnabled(shown && !p_SynchronizePreview);
  ActionShowPreviewWindow->SetVisible(!shown);
  ActionHidePreviewWindow->SetVisible(shown);
}

void TFramePclLocationTable::AddNewLocation() {
  if (!p_Collection) return;
  // A new location starts at the origin in the model's own coordinates, whatever positioning
  // method is selected.
  p_Collection->AddNew()->SetPosition(TPoint3D{0, 0, 0});
  UpdateEditors(nullptr);
  DoChange();
}

// Clears the pointers to the location before it is deleted, so that a repaint or focus event
// during the deletion or the rebuild finds null and not a dead object.
void TFramePclLocationTable::DeleteLocation(pclShootingLocationClass* aLocation) {
  if (!p_Collection || !aLocation) return;
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node))
    if (NodeLocation(node) == aLocation) *VSTree->GetNodeData<pclShootingLocationClass*>(node) = nullptr;
  if (p_CurrentLocation == aLocation) p_CurrentLocation = nullptr;
  p_Collection->Delete(aLocation);
  AfterDeletion();
}

// Same order as in DeleteLocation, but for all rows at once: pointers first, then the collection,
// then the refresh.
void TFramePclLocationTable::DeleteAllLocations() {
  if (!p_Collection) return;
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node))
    *VSTree->GetNodeData<pclShootingLocationClass*>(node) = nullptr;
  p_CurrentLocation = nullptr;
  p_Collection->Clear();
  AfterDeletion();
}

void TFramePclLocationTable::AfterDeletion() {
  // The rows must be rebuilt first, because the focused node is looked up among the new ones. If
  // none has the focus, the current location becomes null.
  UpdateEditors(nullptr);
  p_CurrentLocation = NodeLocation(VSTree->GetFocusedNode());
  // The preview never keeps the pictures of a deleted location.
  if (PreviewShowing()) DoPreview(p_CurrentLocation);
  // Comes last, so that listeners already see the new rows and the new current location.
  DoChange();
}
