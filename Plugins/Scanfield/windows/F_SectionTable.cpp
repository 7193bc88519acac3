/*
 * Shows the sections of a model as tree rows and turns clicks, keys and inline edits into changes
 * of those sections. Each node stores a plain section pointer, and the text and image callbacks
 * read the section through NodeSection when the tree asks. Rows are therefore rebuilt only when
 * UpdateEditors is called from somewhere other than the tree; otherwise a repaint is enough. Edit
 * and delete run through DoActionByControl, whose result tells the key and edit-click handlers
 * whether to report a change.
 */
#include "windows/F_SectionTable.h"

#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudUtils.h"
#include "roads/pclRoadThing.h"
#include "roads/pclSection.h"
#include "windows/F_PointCloudTable.h"
#include "windows/pclWindowUtils.h"

namespace {

// Positions in the image list that pclColumnImages() supplies to the tree.
constexpr int kCurrentImage = 4;
constexpr int kEditImage = 0;
constexpr int kDeleteImage = 1;
constexpr int kUndefinedText = 1130;

}  // namespace

TFrameSectionTable::TFrameSectionTable(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FrameSectionTable");
  SetBounds(0, 0, 600, 200);
  const pclTableTreeType table = pclCreateTableTree(this);
  VSTree = table.Tree;
  ImageList = table.Images;
  // Eight bytes hold one 64-bit pointer, which NodeSection reads back as a pclSectionClass*.
  VSTree->SetNodeDataSize(8);
  LoadImagesFromRes(*ImageList, "COLUMNIMAGES");
  // The text numbers follow the order of the column enum. The same list stands in DoUpdateEditors,
  // so a new column has to be entered in both.
  pclSetupTableTree(*VSTree, {0, 1120, 1121, 1122, 1123, 1124, 1117}, 80);
  VSTree->GetTreeOptions().SelectionOptions = {toExtendedFocus};
  VSTree->SetImages(&pclColumnImages());
  TVTHeader& header = VSTree->GetHeader();
  header.GetColumns()[colCurrent]->SetWidth(20);
  header.GetColumns()[colCurrent]->SetColor(TFramePointCloudTable::DisabledColor);
  header.GetColumns()[colPosition]->SetAlignment(taRightJustify);

  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) { aText = CellText(aNode, aColumn); };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind, TColumnIndex aColumn, bool&,
                                   int& aIndex) {
    pclSectionClass* section = NodeSection(aNode);
    if (!section) return;
    // An index of -1 means no image, so just the current section carries the marker.
    if (aColumn == colCurrent) aIndex = section == p_CurrentSection ? kCurrentImage : -1;
    if (aColumn == colEdit) aIndex = kEditImage;
    if (aColumn == colDelete) aIndex = kDeleteImage;
  };
  VSTree->OnEditing = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn, bool& aAllowed) {
    aAllowed = p_Editable && aColumn == colName;
  };
  VSTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn,
                              std::shared_ptr<IVTEditLink>& aLink) {
    aLink = aColumn == colName ? std::make_shared<TEditEditLink>() : nullptr;
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    pclSectionClass* section = NodeSection(aNode);
    if (!section || aColumn != colName || !p_Editable) return;
    section->SetName(aText);
    Changed();
  };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) { VSTreeKeyPress(aKey); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    VSTreeMouseUp(aButton, aX, aY);
  };
  VSTree->OnDblClick = [this](TObject*) {
    PVirtualNode node = VSTree->GetFocusedNode();
    if (!node) return;
    // This also works in a table that is not editable, since choosing a row changes no section. A
    // row whose section was deleted makes the current section null.
    p_CurrentSection = NodeSection(node);
    // Passing the tree itself keeps the rows and refreshes the marker alone.
    UpdateEditors(VSTree);
    if (OnChangeCurrent) OnChangeCurrent(this);
  };
}

void TFrameSectionTable::UpdateEditors(TComponent* aUpdateFrom) {
  // Silences Changed while the controls are filled, so that listeners do not take a refresh for a
  // user's edit.
  p_Filling = true;
  DoUpdateEditors(aUpdateFrom);
  p_Filling = false;
}

void TFrameSectionTable::DoUpdateEditors(TComponent* aUpdateFrom) {
  static const int texts[] = {0, 1120, 1121, 1122, 1123, 1124, 1117};
  TVirtualTreeColumns& columns = VSTree->GetHeader().GetColumns();
  // Starts at colName because the marker column has no caption.
  for (TColumnIndex c = colName; c < ColumnCount; ++c) columns[c]->SetText(pclText(texts[c]));
  if (aUpdateFrom != VSTree)
    pclFillRows<pclSectionClass>(*VSTree, p_Model ? p_Model->GetNumberOfSections() : 0,
                              [this](int i) { return p_Model->GetSection(i); });
  VSTree->Invalidate();
}

pclSectionClass* TFrameSectionTable::NodeSection(PVirtualNode aNode) const {
  // The result is null for a missing node and also for a row whose section DeleteSection has
  // cleared, so callers have to test it.
  return aNode ? *VSTree->GetNodeData<pclSectionClass*>(aNode) : nullptr;
}

std::string TFrameSectionTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  pclSectionClass* section = NodeSection(aNode);
  if (!section) return "";
  pclRoadThingClass* thing = section->Thing();
  switch (aColumn) {
    case colName:
      return section->GetName();
    case colCenterLine:
      return thing ? thing->RoadName() : pclText(kUndefinedText);
    case colRoad:
      return thing ? thing->RoadInstanceName() : pclText(kUndefinedText);
    case colPosition:
      return thing ? FormatFixed(thing->Position(), 3) : "---";
    // The marker, edit and delete columns show images and have no text.
    default:
      return "";
  }
}

bool TFrameSectionTable::DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn) {
  pclSectionClass* section = NodeSection(aNode);
  if (!section) return false;
  // False when the edit was cancelled or there is no main form, so the caller reports no change.
  if (aColumn == colEdit) return EditSection(section);
  if (aColumn == colDelete) {
    DeleteSection(section);
    return true;
  }
  return false;
}

bool TFrameSectionTable::EditSection(pclSectionClass* aSection) {
  IZqMainForm* form = theApplicationServices ? theApplicationServices->GetMainForm() : nullptr;
  bool confirmed = false;
  if (form) {
    IZqSection* edited = nullptr;
    confirmed = form->EditSection(aSection->SectionInstance(), edited, -1, -1);
    if (confirmed) {
      // The host hands back the section through edited, which may differ from the one passed in.
      // It is stored before listeners are told.
      aSection->SetSectionInstance(edited);
      if (OnEditSectionInstance) OnEditSectionInstance(this, edited);
    }
  }
  VSTree->Invalidate();
  return confirmed;
}

void TFrameSectionTable::DeleteSection(pclSectionClass* aSection) {
  // Every reference to the section is dropped before it is deleted, because the tree may ask for
  // text or images at any moment and would then read a dead pointer.
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node))
    if (NodeSection(node) == aSection) *VSTree->GetNodeData<pclSectionClass*>(node) = nullptr;
  if (aSection == p_CurrentSection) p_CurrentSection = nullptr;
  // Needs the section object itself, so it comes before the model removes it.
  aSection->DeleteSectionInstance();
  if (p_Model) p_Model->DeleteSection(aSection);
}

void TFrameSectionTable::VSTreeKeyPress(char aKey) {
  PVirtualNode node = VSTree->GetFocusedNode();
  // The keyboard reaches the edit column only. Deleting a row takes a mouse click.
  if (!p_Editable || !node || VSTree->GetFocusedColumn() != colEdit) return;
  if ((aKey == '\r' || aKey == ' ') && DoActionByControl(node, colEdit)) {
    VSTree->RepaintNode(node);
    Changed();
  }
}

void TFrameSectionTable::VSTreeMouseUp(TMouseButton aButton, int aX, int aY) {
  if (aButton != mbLeft || !p_Editable) return;
  TColumnIndex column = 0;
  // Yields a node only for a hit on the image in one of the two listed columns, and sets column to
  // the one that was hit.
  PVirtualNode node = pclImageHit(*VSTree, *ImageList, aX, aY, {colEdit, colDelete}, column);
  if (!node) return;
  if (column == colEdit) {
    if (!DoActionByControl(node, column)) return;
    VSTree->RepaintNode(node);
  } else {
    DoActionByControl(node, column);
    // A deletion leaves a row without a section. Passing nullptr rather than the tree makes the
    // rows be built again.
    UpdateEditors(nullptr);
  }
  Changed();
}

void TFrameSectionTable::Changed() {
  if (!p_Filling && OnChange) OnChange(this);
}
