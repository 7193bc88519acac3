/*
 * Shows the model's centre lines as rows of a tree and turns typing, keys and clicks into changes
 * on them. Each node holds just a pointer to its road, so texts and images are read from the road
 * when a cell is drawn. Typed text ends in VSTreeNewText, while direction, colour, deletion and
 * the opening of the road list go through DoActionByControl; after a change, Changed tells the
 * listener. The choice of the current road is reported apart, through OnChangeCurrent. When roads
 * are added or removed elsewhere, UpdateEditors must refill the rows.
 */
#include "windows/F_RoadTable.h"

#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudUtils.h"
#include "model/pclPointCloudProxy.h"
#include "roads/PCLRoad.h"
#include "windows/F_PointCloudTable.h"
#include "windows/pclWindowUtils.h"

namespace {

// Positions in the image list the tree draws from; they must follow the order of the images in the
// strip.
constexpr int kCurrentImage = 4;
constexpr int kUncheckedImage = 9;
constexpr int kCheckedImage = 13;
constexpr int kDeleteImage = 2;

// The first host road of the project with that name; none without one.
IZqRoad* HostRoadNamed(const std::string& aName) {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return nullptr;
  // Host roads count from 1, and empty entries are skipped. Of two roads sharing a name, the first
  // is found.
  for (int i = 1; i <= project->GetRoadCount(); ++i)
    if (IZqRoad* road = project->GetRoad(i); road && road->GetName() == aName) return road;
  return nullptr;
}

// A name used by two roads is listed twice, but either entry binds the first of them, as
// HostRoadNamed stops there.
void FillHostRoadNames(TStrings& aItems) {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return;
  for (int i = 1; i <= project->GetRoadCount(); ++i)
    if (IZqRoad* road = project->GetRoad(i)) aItems.Add(road->GetName());
}

}  // namespace

TFrameRoadTable::TFrameRoadTable(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FrameRoadTable");
  SetBounds(0, 0, 700, 200);
  const pclTableTreeType table = pclCreateTableTree(this);
  VSTree = table.Tree;
  ImageList = table.Images;
  // Room for one 64-bit pointer, the road that NodeRoad reads back.
  VSTree->SetNodeDataSize(8);
  LoadImagesFromRes(*ImageList, "COLUMNIMAGES");
  pclSetupTableTree(*VSTree, {0, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117}, 80);
  // Extended focus lets a single cell take the focus, which VSTreeKeyPress needs to tell the
  // columns apart.
  VSTree->GetTreeOptions().SelectionOptions = {toExtendedFocus};
  VSTree->SetImages(&pclColumnImages());
  TVTHeader& header = VSTree->GetHeader();
  header.GetColumns()[colCurrent]->SetWidth(20);
  header.GetColumns()[colCurrent]->SetColor(TFramePointCloudTable::DisabledColor);
  for (TColumnIndex c : {colOffset, colLength}) header.GetColumns()[c]->SetAlignment(taRightJustify);

  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) { aText = CellText(aNode, aColumn); };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind, TColumnIndex aColumn, bool&,
                                   int& aIndex) {
    PCLRoadClass* road = NodeRoad(aNode);
    if (!road) return;
    if (aColumn == colCurrent) aIndex = road == p_CurrentRoad ? kCurrentImage : -1;
    if (aColumn == colReverse) aIndex = road->Reverse() ? kCheckedImage : kUncheckedImage;
    if (aColumn == colDelete) aIndex = kDeleteImage;
  };
  // Just the columns with a text editor are let through; direction, colour and deletion act at
  // once and never open one.
  VSTree->OnEditing = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn, bool& aAllowed) {
    aAllowed = p_Editable && (aColumn == colName || aColumn == colRoad || aColumn == colOffset);
  };
  VSTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn,
                              std::shared_ptr<IVTEditLink>& aLink) {
    if (aColumn == colRoad) {
      // The list is built anew for each edit, so it shows the roads the host project has at that
      // moment.
      auto combo = std::make_shared<TComboEditLink>();
      FillHostRoadNames(combo->GetPickList());
      aLink = combo;
    } else if (aColumn == colName || aColumn == colOffset) {
      aLink = std::make_shared<TEditEditLink>();
    }
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    VSTreeNewText(aNode, aColumn, aText);
  };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) { VSTreeKeyPress(aKey); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    VSTreeMouseUp(aButton, aX, aY);
  };
  VSTree->OnDblClick = [this](TObject*) { VSTreeDblClick(); };
}

// The current road belongs to the old model and is dropped without raising OnChangeCurrent. The
// rows still point to the old model's roads until UpdateEditors refills them.
void TFrameRoadTable::SetPointCloudModel(PointCloudModelClass* aModel) {
  if (aModel == p_PointCloudModel) return;
  p_PointCloudModel = aModel;
  p_CurrentRoad = nullptr;
}

void TFrameRoadTable::UpdateEditors(TComponent* aUpdateFrom) {
  // Filling the tree raises none of the frame's events.
  p_Filling = true;
  DoUpdateEditors(aUpdateFrom);
  p_Filling = false;
}

void TFrameRoadTable::DoUpdateEditors(TComponent* aUpdateFrom) {
  static const int texts[] = {0, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117};
  TVirtualTreeColumns& columns = VSTree->GetHeader().GetColumns();
  // The text array is indexed by column, so it must keep the order of the column enum; the marker
  // column has no caption.
  for (TColumnIndex c = colName; c < ColumnCount; ++c) columns[c]->SetText(pclText(texts[c]));
  // An update from the tree itself keeps the nodes, and so the focused row, and just repaints
  // them.
  if (aUpdateFrom != VSTree)
    pclFillRows<PCLRoadClass>(*VSTree, p_PointCloudModel ? p_PointCloudModel->GetNumberofRoads() : 0,
                              [this](int i) { return p_PointCloudModel->GetRoad(i); });
  VSTree->Invalidate();
}

// Gives none for a missing node and also for a row whose road DeleteRoad has cleared, so callers
// must test the result.
PCLRoadClass* TFrameRoadTable::NodeRoad(PVirtualNode aNode) const {
  return aNode ? *VSTree->GetNodeData<PCLRoadClass*>(aNode) : nullptr;
}

bool TFrameRoadTable::IsEditableCell(TColumnIndex aColumn) {
  return aColumn == colName || aColumn == colRoad || aColumn == colReverse || aColumn == colOffset ||
         aColumn == colColour || aColumn == colDelete;
}

std::string TFrameRoadTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  PCLRoadClass* road = NodeRoad(aNode);
  if (!road) return "";
  switch (aColumn) {
    case colName:
      return road->Name();
    case colPointCloud:
      return road->PointCloud() ? road->PointCloud()->GetName() : "";
    case colRoad:
      return road->GetRoadName();
    case colOffset:
      return FormatFixed(road->Offset(), 3);
    case colLength:
      return FormatFixed(road->GetCenterLine()->GetLength(), 3);
    default:
      return "";
  }
}

// Takes the text of a finished edit. Changed is raised even when the text equals the old value, as
// nothing is compared here.
void TFrameRoadTable::VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
  PCLRoadClass* road = NodeRoad(aNode);
  if (!road || !p_Editable) return;
  switch (aColumn) {
    case colName:
      road->SetName(aText);
      break;
    case colRoad:
      // An unknown name unbinds.
      road->SetRoadInstance(HostRoadNamed(aText));
      break;
    case colOffset:
      road->SetOffset(StrToFloat(aText));
      break;
    default:
      return;
  }
  Changed();
}

// Decides by column whether a key opens the editor or runs the column's action. On the road
// column, for instance, Enter drops the list down while a letter starts typing; on the direction
// column a space flips it. The delete column answers to no key.
void TFrameRoadTable::VSTreeKeyPress(char aKey) {
  PVirtualNode node = VSTree->GetFocusedNode();
  if (!p_Editable || !node) return;
  const bool enter = aKey == '\r';
  const bool blank = aKey == ' ';
  const bool number = aKey == '-' || aKey == '?' || (aKey >= '0' && aKey <= '9');
  const bool letter = (aKey >= 'A' && aKey <= 'Z') || (aKey >= 'a' && aKey <= 'z');
  const TColumnIndex column = VSTree->GetFocusedColumn();
  bool start = false, act = false;
  switch (column) {
    case colName:
      start = enter || blank || number || letter;
      break;
    case colRoad:
      act = enter;
      start = blank || number || letter;
      break;
    case colReverse:
      act = blank;
      break;
    case colOffset:
      start = enter || blank || number;
      break;
    case colColour:
      act = enter;
      break;
    default:
      break;
  }
  if (start) {
    pclStartEditingWith(*VSTree, node, column, aKey);
  } else if (act && DoActionByControl(node, column)) {
    VSTree->RepaintNode(node);
    Changed();
  }
}

bool TFrameRoadTable::DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn) {
  PCLRoadClass* road = NodeRoad(aNode);
  if (!road) return false;
  switch (aColumn) {
    case colRoad: {
      // Opens the road list dropped down; the chosen name arrives as a new text.
      if (!VSTree->EditNode(aNode, aColumn)) return false;
      if (auto combo = std::dynamic_pointer_cast<TComboEditLink>(VSTree->GetEditLink()))
        combo->SetDroppedDown(true);
      // Opening the list changes nothing yet, so no change is reported; that follows in
      // VSTreeNewText.
      return false;
    }
    case colReverse:
      road->SetReverse(!road->Reverse());
      return true;
    case colColour: {
      Owned<TColorDialog> dialog = Create<TColorDialog>(nullptr);
      dialog->SetColor(static_cast<TColor>(road->Colour()));
      // Cancelling, or choosing the colour the road already has, counts as no change.
      if (!dialog->Execute() || static_cast<uint32_t>(dialog->GetColor()) == road->Colour()) return false;
      road->SetColour(static_cast<uint32_t>(dialog->GetColor()));
      return true;
    }
    case colDelete:
      DeleteRoad(road);
      return true;
    default:
      return false;
  }
}

// The order matters: the rows let go of the road first, so that a repaint in between draws them
// blank instead of reading a deleted road. The rows themselves stay until the next refill.
void TFrameRoadTable::DeleteRoad(PCLRoadClass* aRoad) {
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node))
    if (NodeRoad(node) == aRoad) *VSTree->GetNodeData<PCLRoadClass*>(node) = nullptr;
  if (aRoad == p_CurrentRoad) {
    // The marker goes before the row does.
    p_CurrentRoad = nullptr;
    VSTree->Invalidate();
    // Listeners are told while the road still exists and GetCurrentRoad already gives none, so
    // they can drop their own pointers in time.
    if (OnChangeCurrent) OnChangeCurrent(this);
  }
  if (p_PointCloudModel) p_PointCloudModel->DeleteRoad(aRoad);
}

void TFrameRoadTable::VSTreeMouseUp(TMouseButton aButton, int aX, int aY) {
  if (aButton != mbLeft || !p_Editable) return;
  TColumnIndex column = 0;
  PVirtualNode node = pclImageHit(*VSTree, *ImageList, aX, aY, {colColour, colDelete}, column);
  if (!node) return;
  const bool changed = DoActionByControl(node, column);
  // A new colour leaves the rows as they are, so one repaint will do; a deletion leaves a blank
  // row, which the refill from the model removes.
  if (column == colColour) {
    if (!changed) return;
    VSTree->RepaintNode(node);
  } else {
    UpdateEditors(nullptr);
  }
  Changed();
}

void TFrameRoadTable::VSTreeDblClick() {
  PVirtualNode node = VSTree->GetFocusedNode();
  if (!node) return;
  p_CurrentRoad = NodeRoad(node);
  // Passing the tree as the source moves the marker by a repaint alone, without rebuilding the
  // rows under the double click.
  UpdateEditors(VSTree);
  if (OnChangeCurrent) OnChangeCurrent(this);
}

void TFrameRoadTable::Changed() {
  if (!p_Filling && OnChange) OnChange(this);
}
