/*
 * Lists the pictures of p_Collection as tree rows and lets the user edit, preview, delete and
 * rebuild them. Each row's node data holds a bare proxy pointer; the tree's callbacks go through
 * NodePicture to fetch cell text and to store edits when needed. The collections are not owned and
 * their setters only store the pointer, so UpdateEditors must follow to rebuild the rows. A proxy
 * may be referenced by its row, by p_CurrentPicture and by the preview frame, so code that deletes
 * one clears all three first.
 */
#include "windows/F_pclPictureTable.h"

#include <cmath>
#include <memory>

#include "Utils/pclPositionConverter.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/PointCloudUtils.h"
#include "pictures/pclGpsPhoto.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPicture.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "windows/pclWindowUtils.h"

namespace {

// Index in ImageList of the image drawn in the delete column.
constexpr int kDeleteImage = 2;

using T = TFramePclPictureTable;

// Relies on the four angle columns standing together in the enum. A column put between them would
// count as an angle too, and VSTreeNewText would store its text as the pitch.
bool IsAngleColumn(TColumnIndex aColumn) { return aColumn >= T::colHFov && aColumn <= T::colPitch; }
bool IsEditableColumn(TColumnIndex aColumn) { return IsAngleColumn(aColumn) || aColumn == T::colTag; }


}  // namespace

TFramePclPictureTable::TFramePclPictureTable(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclPictureTable");
  SetBounds(0, 0, 900, 300);
  const pclTablePartsType parts = pclCreateTableParts(this);
  VSTree = parts.Tree;
  ImageList = parts.Images;
  ActionList = parts.Actions;
  PopupMenu = parts.Menu;
  SplitterPreview = CreateControl<TSplitter>(this, this, "SplitterPreview", 596, 0, 4, 300);
  SplitterPreview->SetAlign(alRight);
  SplitterPreview->SetColor(clWindow);
  // The splitter and the preview start hidden and are switched together by ShowPreview.
  SplitterPreview->SetVisible(false);
  FramePclPicturePreview = CreateComponent<TFramePclPicturePreview>(this);
  FramePclPicturePreview->SetParent(this);
  FramePclPicturePreview->SetBounds(600, 0, 300, 300);
  FramePclPicturePreview->SetAlign(alRight);
  FramePclPicturePreview->SetVisible(false);
}

void TFramePclPictureTable::AfterConstruction() {
  TFramePclCustomEditor::AfterConstruction();
  LoadImagesFromRes(*ImageList, "COLUMNIMAGES");
  // Nine entries, one per column in enum order, from colNone to colDelete.
  pclSetupTableTree(*VSTree, {0, 1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311}, 70);
  VSTree->GetTreeOptions().MiscOptions = {toEditable, toGridExtensions, toReportMode, toEditOnClick};
  VSTree->GetTreeOptions().SelectionOptions = {toExtendedFocus, toRightClickSelect};
  for (TColumnIndex c : {colHFov, colVFov, colYaw, colPitch})
    VSTree->GetHeader().GetColumns()[c]->SetAlignment(taRightJustify);
  SetupActions();

  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) { aText = CellText(aNode, aColumn); };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind, TColumnIndex aColumn, bool&,
                                   int& aIndex) {
    // A row whose picture pointer has been cleared shows no delete image.
    if (aColumn == colDelete && NodePicture(aNode)) aIndex = kDeleteImage;
  };
  VSTree->OnEditing = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, bool& aAllowed) {
    // The picture is tested as well as the column, so a row with a cleared pointer cannot open an
    // editor.
    aAllowed = IsEditableColumn(aColumn) && NodePicture(aNode);
  };
  VSTree->OnCreateEditor = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn,
                                  std::shared_ptr<IVTEditLink>& aLink) {
    if (IsAngleColumn(aColumn)) {
      aLink = std::make_shared<TEditEditLink>();
    } else if (aColumn == colTag) {
      auto combo = std::make_shared<TComboEditLink>();
      combo->SetStyle(csDropDownList);
      // Tags are numbered from 1. Without a tag collection the list stays empty.
      if (p_Tags)
        for (int i = 1; i <= p_Tags->GetNumberOfTags(); ++i) combo->GetPickList().Add(p_Tags->GetTag(i)->GetName());
      // VSTreeKeyPress raises this flag just before it starts the edit. It is used up here, so an
      // editor opened later by a click starts with its list closed.
      combo->SetDroppedDown(p_DropTagList);
      p_DropTagList = false;
      aLink = combo;
    }
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    VSTreeNewText(aNode, aColumn, aText);
  };
  VSTree->OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex) { VSTreeFocusChanged(aNode); };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) { VSTreeKeyPress(aKey); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    VSTreeMouseUp(aButton, aX, aY);
  };
  PopupMenu->OnPopup = [this](TObject*) { PopupMenuPopup(); };
}

void TFramePclPictureTable::SetupActions() {
  // Shared condition of the commands that act on the focused row; it also fails for a row whose
  // picture is gone.
  auto focused = [this] { return NodePicture(VSTree->GetFocusedNode()) != nullptr; };
  pclCreateCommands(
      this, *ActionList,
      {
          {&ActionMoveCamera, "ActionMoveCamera", 1313, nullptr,
           [this] { MoveCameraTo(NodePicture(VSTree->GetFocusedNode())); }, focused},
          {&ActionSynchronizeMovingCamera, "ActionSynchronizeMovingCamera", 1312, nullptr,
           [this] { p_SynchronizeMovingCamera = !p_SynchronizeMovingCamera; }, [] { return true; }},
          {&ActionAddNewPictureFromStreetMap, "ActionAddNewPictureFromStreetMap", 1314, nullptr,
           [this] {
             // The rebuild clears the rows of the deleted maps and makes new maps that have no row
             // yet, so the table must be repopulated before the change is reported.
             UpdateStreetMaps();
             UpdateEditors(nullptr);
             DoChange();
           },
           [this] { return p_Collection && p_Locations && GetEnabledStreetMapCount() > 0; }},
          {&ActionUpdatePictureAsStreetMap, "ActionUpdatePictureAsStreetMap", 1315, nullptr, [] {},
           [] { return false; }},
          {&ActionSynchronizePreview, "ActionSynchronizePreview", 1318, nullptr,
           [this] { p_SynchronizePreview = !p_SynchronizePreview; }, [] { return true; }},
          {&ActionPreview, "ActionPreview", 1319, nullptr, [this] { Preview(NodePicture(VSTree->GetFocusedNode())); },
           focused},
          {&ActionShowPreviewWindow, "ActionShowPreviewWindow", 1316, nullptr, [this] { ShowPreview(true); },
           [] { return true; }},
          {&ActionHidePreviewWindow, "ActionHidePreviewWindow", 1317, nullptr, [this] { ShowPreview(false); },
           [] { return true; }},
      });
  ActionMoveCamera->SetShortCut(ShortCut('M', {ssCtrl}));
  ActionSynchronizeMovingCamera->SetShortCut(ShortCut('M', {ssCtrl, ssShift}));
  ActionAddNewPictureFromStreetMap->SetShortCut(ShortCut(VK_F4, {ssShift}));
  ActionUpdatePictureAsStreetMap->SetShortCut(ShortCut(VK_F4, {ssShift}));
  ActionSynchronizePreview->SetShortCut(ShortCut('P', {ssCtrl, ssShift}));
  ActionPreview->SetShortCut(ShortCut('P', {ssCtrl}));
  TMenuItem& root = *PopupMenu->GetItems();
  // The cast gives the null entry the same type as the others; a plain nullptr would keep the
  // braced list from having one element type.
  for (TAction* a : {ActionMoveCamera, ActionSynchronizeMovingCamera, ActionAddNewPictureFromStreetMap,
                     ActionUpdatePictureAsStreetMap, ActionSynchronizePreview, ActionPreview,
                     static_cast<TAction*>(nullptr), ActionShowPreviewWindow, ActionHidePreviewWindow})
    pclAddMenuItem(this, root, a);
}

// Until the next UpdateEditors the rows still point to the pictures of the previous collection.
void TFramePclPictureTable::SetCollection(pclPictureProxyCollectionClass* aValue) {
  if (aValue != p_Collection) p_Collection = aValue;
}
void TFramePclPictureTable::SetLocations(pclShootingLocationCollectionClass* aValue) {
  if (aValue != p_Locations) p_Locations = aValue;
}
void TFramePclPictureTable::SetTags(pclPictureTagCollectionClass* aValue) {
  if (aValue != p_Tags) p_Tags = aValue;
}
void TFramePclPictureTable::SetCameraOffset(const TPoint3D& aValue) {
  if (aValue.x != p_CameraOffset.x || aValue.y != p_CameraOffset.y || aValue.z != p_CameraOffset.z)
    p_CameraOffset = aValue;
}
void TFramePclPictureTable::SetCameraPitch(double aValue) {
  if (aValue != p_CameraPitch) p_CameraPitch = aValue;
}

void TFramePclPictureTable::ConectEvents() { TFramePclCustomEditor::ConectEvents(); }
void TFramePclPictureTable::DisconectEvents() { TFramePclCustomEditor::DisconectEvents(); }
void TFramePclPictureTable::DoSetupEditors() { TFramePclCustomEditor::DoSetupEditors(); }

void TFramePclPictureTable::DoUpdateEditors(TComponent* aUpdateFrom) {
  // An update that comes from the tree itself keeps the rows and only redraws them.
  if (aUpdateFrom != VSTree) PopulateVSTreeContent();
  VSTree->Invalidate();
}

void TFramePclPictureTable::PopulateVSTreeContent() {
  // A missing collection counts as zero rows, so the lambda has no index for which to dereference
  // it.
  pclPopulateRows<pclCustomPictureProxyClass>(*VSTree, p_Collection ? p_Collection->GetNumberOfProxies() : 0,
                                              [this](int i) { return p_Collection->GetProxy(i); });
}

// Null stands both for no node and for a row whose picture has been deleted, so callers cover the
// two cases with one test.
pclCustomPictureProxyClass* TFramePclPictureTable::NodePicture(PVirtualNode aNode) const {
  return aNode ? *VSTree->GetNodeData<pclCustomPictureProxyClass*>(aNode) : nullptr;
}

std::string TFramePclPictureTable::FileText(const std::string& aFileName) const {
  // The scratch bitmap offers a canvas on which text can be measured in the tree's font without
  // touching the tree's own canvas.
  TBitmap scratch;
  TZqCanvas canvas(scratch);
  canvas.GetFont() = VSTree->GetFont();
  // 16 pixels of the column are held back: a column 200 wide leaves 184 for the name.
  const int width = VSTree->GetHeader().GetColumns()[colFile]->GetWidth() - 16;
  return pclMinimizeName(aFileName, [&canvas](const std::string& s) { return canvas.TextWidth(s); }, width);
}

std::string TFramePclPictureTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  pclCustomPictureProxyClass* picture = NodePicture(aNode);
  if (!picture) return "";
  switch (aColumn) {
    case colType:
      if (dynamic_cast<pclGpsPhotoProxyClass*>(picture)) return pclText(1300);
      if (dynamic_cast<pclPhotoProxyClass*>(picture)) return pclText(1301);
      if (dynamic_cast<pclStreetMapProxyClass*>(picture)) return pclText(1302);
      return pclText(1303);
    case colFile:
      if (auto* gps = dynamic_cast<pclGpsPhotoProxyClass*>(picture)) return FileText(gps->Filename());
      if (auto* photo = dynamic_cast<pclPhotoProxyClass*>(picture)) return FileText(photo->Filename());
      // Pictures that are neither kind of photo, such as street maps, get an empty cell.
      return "";
    case colHFov:
      // Pictures hold their angles in radians and the table shows degrees, so pi / 2 appears as
      // "90.000". VSTreeNewText converts the other way.
      return FormatFixed(RadToDeg(picture->FOV()), 3);
    case colVFov:
      return FormatFixed(RadToDeg(picture->vFOV()), 3);
    case colYaw:
      return FormatFixed(RadToDeg(picture->Yaw()), 3);
    case colPitch:
      return FormatFixed(RadToDeg(picture->Pitch()), 3);
    case colTag:
      return picture->Tag() ? picture->Tag()->GetName() : "";
    default:
      return "";
  }
}

void TFramePclPictureTable::VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
  pclCustomPictureProxyClass* picture = NodePicture(aNode);
  if (!picture) return;
  if (IsAngleColumn(aColumn)) {
    // The text is in degrees: "180" is stored as pi. The conversion comes before any setter, so if
    // it throws, the picture is unchanged.
    const double value = DegToRad(StrToFloat(aText));
    switch (aColumn) {
      case colHFov:
        picture->SetFOV(value);
        break;
      case colVFov:
        picture->SetvFOV(value);
        break;
      case colYaw:
        picture->SetYaw(value);
        break;
      // IsAngleColumn leaves only colPitch for this case.
      default:
        picture->SetPitch(value);
        break;
    }
    DoChange();
  } else if (aColumn == colTag) {
    // Tags are not watched by the main window: no change event.
    picture->SetTag(p_Tags ? p_Tags->FindTag(aText) : nullptr);
  }
}

void TFramePclPictureTable::VSTreeKeyPress(char aKey) {
  PVirtualNode node = VSTree->GetFocusedNode();
  // While p_Presentation is set, keys start no editing.
  if (!node || p_Presentation) return;
  const TColumnIndex column = VSTree->GetFocusedColumn();
  if (IsAngleColumn(column)) {
    if (pclKeyStartsEditing(aKey, false)) pclStartEditingWith(*VSTree, node, column, aKey);
  } else if (column == colTag) {
    if (aKey == '\r') {
      // The editor is created inside EditNode, and OnCreateEditor reads the flag there. It is
      // lowered again afterwards because OnEditing may refuse the edit, and the flag would then
      // open the list of some later editor.
      p_DropTagList = true;
      VSTree->EditNode(node, column);
      p_DropTagList = false;
    } else if (pclKeyStartsEditing(aKey, true)) {
      pclStartEditingWith(*VSTree, node, column, aKey);
    }
  }
}

void TFramePclPictureTable::VSTreeMouseUp(TMouseButton aButton, int aX, int aY) {
  if (aButton != mbLeft || !p_Collection) return;
  PVirtualNode node = VSTree->GetNodeAt(aX, aY);
  if (!node || VSTree->GetColumnAt(aX) != colDelete) return;
  pclCustomPictureProxyClass* picture = NodePicture(node);
  if (!picture) return;
  // Only a click on the image itself deletes; the rest of the cell does nothing.
  const TRect image =
      pclCentredImageRect(VSTree->GetDisplayRect(node, colDelete), ImageList->GetWidth(), ImageList->GetHeight());
  // The right and bottom edges lie outside: an image from 100 to 116 takes x from 100 to 115.
  if (aX < image.Left || aX >= image.Right || aY < image.Top || aY >= image.Bottom) return;
  *VSTree->GetNodeData<pclCustomPictureProxyClass*>(node) = nullptr;
  // The row, the preview and the current picture let go of the proxy before it is deleted, since
  // the updates and repaints that follow would otherwise reach it through them.
  if (FramePclPicturePreview->GetPictureProxy() == picture) FramePclPicturePreview->SetPictureProxy(nullptr);
  if (p_CurrentPicture == picture) p_CurrentPicture = nullptr;
  p_Collection->Delete(picture);
  UpdateEditors(nullptr);
  // Read back after the rows are rebuilt, because the focus may now be on another picture or on
  // none.
  p_CurrentPicture = NodePicture(VSTree->GetFocusedNode());
  // Renews the caption and the image in case the deleted picture was the one on show.
  FramePclPicturePreview->UpdateEditors(nullptr);
  DoChange();
}

void TFramePclPictureTable::VSTreeFocusChanged(PVirtualNode aNode) {
  pclCustomPictureProxyClass* picture = NodePicture(aNode);
  if (picture != p_CurrentPicture) p_CurrentPicture = picture;
  // The preview follows the focus only while it is visible. A null picture empties it, whereas the
  // camera below stays where it is.
  if (p_SynchronizePreview && FramePclPicturePreview->GetVisible()) Preview(p_CurrentPicture);
  if (p_SynchronizeMovingCamera && p_CurrentPicture) MoveCameraTo(p_CurrentPicture);
  // Reported on each focus event, even when the picture is the same as before.
  DoChange();
}

void TFramePclPictureTable::Preview(pclCustomPictureProxyClass* aPicture) {
  // Storing the proxy changes nothing on screen; the update after it sets the caption and asks for
  // the repaint.
  FramePclPicturePreview->SetPictureProxy(aPicture);
  FramePclPicturePreview->UpdateEditors(nullptr);
}

// Chooses no picture: a preview that is shown again displays the proxy it was last given.
void TFramePclPictureTable::ShowPreview(bool aShow) {
  FramePclPicturePreview->SetVisible(aShow);
  SplitterPreview->SetVisible(aShow);
}

void TFramePclPictureTable::MoveCameraTo(pclCustomPictureProxyClass* aPicture) {
  if (aPicture) pclMoveCameraTo(aPicture->Location(), p_CameraOffset, p_CameraPitch);
}

// Cells that come back null are not counted, so three cells with the second one null give 2. Zero,
// also the result without an open project, disables the command that adds street maps.
int TFramePclPictureTable::GetEnabledStreetMapCount() {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return 0;
  const int count = project->GetStreetMapCellCount();
  int enabled = 0;
  for (int i = 1; i <= count; ++i)
    if (project->GetStreetMapCell(i)) ++enabled;
  return enabled;
}

void TFramePclPictureTable::PopupMenuPopup() {
  int streetMaps = 0;
  if (p_Collection)
    for (int i = 1; i <= p_Collection->GetNumberOfProxies(); ++i)
      if (dynamic_cast<pclStreetMapProxyClass*>(p_Collection->GetProxy(i))) ++streetMaps;
  p_EnabledStreetMapCount = GetEnabledStreetMapCount();
  // The menu is brought up to date each time it opens, because the toggle commands only flip their
  // flags and ShowPreview does not touch the actions. Showing and hiding the preview are offered
  // in turn, never both.
  const bool shown = FramePclPicturePreview->GetVisible();
  ActionPreview->SetVisible(shown);
  ActionHidePreviewWindow->SetVisible(shown);
  ActionShowPreviewWindow->SetVisible(!shown);
  ActionUpdatePictureAsStreetMap->SetVisible(streetMaps > 0);
  ActionAddNewPictureFromStreetMap->SetVisible(streetMaps == 0);
  ActionSynchronizeMovingCamera->SetChecked(p_SynchronizeMovingCamera);
  ActionSynchronizePreview->SetChecked(p_SynchronizePreview);
}

void TFramePclPictureTable::UpdateStreetMaps() {
  // The tags are needed as well, since each new map gets the street-map tag.
  if (!p_Collection || !p_Locations || !p_Tags) return;
  // The old street maps go with the locations made for them, so a rebuild
  // leaves one location per cell.
  for (int i = p_Collection->GetNumberOfProxies(); i >= 1; --i) {
    // The loop runs from the end because a deletion moves the later pictures down. With maps at 2
    // and 3, a forward loop would delete 2, find the former 3 in its place and step past it.
    auto* map = dynamic_cast<pclStreetMapProxyClass*>(p_Collection->GetProxy(i));
    if (!map) continue;
    // Fetched now, because the map cannot be asked once it is deleted.
    pclShootingLocationClass* location = map->Location();
    // The same three references are cleared as for a deletion by click, but here the rows must be
    // searched, as the map's node is not known.
    if (FramePclPicturePreview->GetPictureProxy() == map) FramePclPicturePreview->SetPictureProxy(nullptr);
    if (p_CurrentPicture == map) p_CurrentPicture = nullptr;
    for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node))
      if (NodePicture(node) == map) *VSTree->GetNodeData<pclCustomPictureProxyClass*>(node) = nullptr;
    p_Collection->Delete(map);
    // A location that still has other pictures is kept. IndexOf counts from 1, so a positive
    // result means the location is in the collection.
    auto* pictures = dynamic_cast<pclPictureLocationClass*>(location);
    if (location && p_Locations->IndexOf(location) > 0 && (!pictures || pictures->GetNumberOfPictures() == 0))
      p_Locations->Delete(location);
  }
  IZqProjectForRoad* project = ZqOpenProject();
  // The old maps are already gone here, so without an open project the collection ends up with no
  // street maps.
  if (!project) return;
  pclCustomPictureTagClass* tag = p_Tags->GetStreetMapTag();
  auto converter = Create<pclPositionConverterClass>(project);
  const int count = project->GetStreetMapCellCount();
  for (int i = 1; i <= count; ++i) {
    IZqStreetMapCell* cell = project->GetStreetMapCell(i);
    // Skipped before AddNew, so that an empty cell leaves no location without a map.
    if (!cell) continue;
    pclShootingLocationClass* location = p_Locations->AddNew();
    // The middle of the cell: x from 100 to 200 and y from 40 to 80 give (150, 60), which the
    // converter turns into the location's position.
    location->SetPosition(converter->XYtoDPos(
        ZqPointType{(cell->GetMinX() + cell->GetMaxX()) / 2, (cell->GetMinY() + cell->GetMaxY()) / 2}, 0));
    auto* map = p_Collection->AddNew<pclStreetMapProxyClass>(location);
    // Links the location back to the map. The next rebuild counts this list to decide whether the
    // location can go.
    if (auto* pictures = dynamic_cast<pclPictureLocationClass*>(location)) pictures->AddPicture(map);
    map->SetTag(tag);
    map->SetMapCell(cell);
  }
}
