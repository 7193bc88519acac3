/*
 * Shows the regions of a model as rows of a tree and turns cell edits, clicks, keys and menu
 * commands into changes of those regions. Each node holds a plain pointer to its region, which
 * DoUpdateEditors refills from the collection, so a pointer has to be cleared before its region is
 * deleted. The selected regions are cached and gathered again when p_SelRegionsValid is false.
 * SetModel supplies the regions and SetProject the converter for the two plane coordinates.
 * Changes to regions are announced through DoChange, after the rows are refilled where regions
 * were added or deleted.
 */
#include "windows/F_pclRegionTable.h"

#include <cmath>

#include "Utils/pclPositionConverter.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"
#include "regions/pclBoxRegion.h"
#include "regions/pclCylinderRegion.h"
#include "regions/pclPlaneRegion.h"
#include "regions/pclRectangleRegion.h"
#include "regions/pclSphereRegion.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"

namespace {

// Indexes into ImageList, so they depend on the order of the images in the REGIONTABLEIMAGES
// resource.
constexpr int kUncheckedImage = 9;
constexpr int kCheckedImage = 13;
constexpr int kRedCross = 2;

enum TShape { shRectangle, shBox, shPlane, shSphere, shCylinder };

// Relies on the order of the column enum: the two ranges cover 2 to 4 and 6 to 12, which leaves
// out the type, the negative flag and the delete cross. A column inserted into either range
// becomes editable.
bool IsEditableColumn(TColumnIndex aColumn) {
  using T = TFramePclRegionTable;
  return aColumn == T::colName || (aColumn >= T::colSizeX && aColumn <= T::colSizeZ) ||
         (aColumn >= T::colFirst && aColumn <= T::colRoll);
}

// The other shapes have no negative flag, so their cell stays without an image and a click or
// space there does nothing.
bool ShowsNegative(pclCustomRegionClass* aRegion) {
  return dynamic_cast<pclBoxRegionClass*>(aRegion) || dynamic_cast<pclPlaneRegionClass*>(aRegion);
}

// The size a column shows for the shape; nothing where the shape has none.
std::optional<double> SizeOf(pclCustomRegionClass* aRegion, TColumnIndex aColumn) {
  using T = TFramePclRegionTable;
  if (auto* r = dynamic_cast<pclRectangleRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeX) return r->XSize();
    if (aColumn == T::colSizeZ) return r->ZSize();
  } else if (auto* b = dynamic_cast<pclBoxRegionClass*>(aRegion)) {
    // Whatever is neither X nor Y answers the Z size, so this may be called for the three size
    // columns only.
    return aColumn == T::colSizeX ? b->XSize() : aColumn == T::colSizeY ? b->YSize() : b->ZSize();
  } else if (auto* p = dynamic_cast<pclPlaneRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeX) return p->Width();
    if (aColumn == T::colSizeZ) return p->Height();
  } else if (auto* s = dynamic_cast<pclSphereRegionClass*>(aRegion)) {
    // A sphere has just its radius, shown under X.
    if (aColumn == T::colSizeX) return s->R();
  } else if (auto* c = dynamic_cast<pclCylinderRegionClass*>(aRegion)) {
    // The radius appears under both X and Z, as a cylinder is equally wide in both directions.
    return aColumn == T::colSizeY ? c->YSize() : c->R();
  }
  // Also reached by a known shape asked for a size it lacks, such as the Y size of a rectangle.
  return std::nullopt;
}

// The counterpart of SizeOf: both must map columns to sizes in the same way, or an edit would
// change another value than the one displayed. For a cylinder, a radius typed under X therefore
// shows up under Z as well.
void SetSize(pclCustomRegionClass* aRegion, TColumnIndex aColumn, double aValue) {
  using T = TFramePclRegionTable;
  if (auto* r = dynamic_cast<pclRectangleRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeX) r->SetXSize(aValue);
    if (aColumn == T::colSizeZ) r->SetZSize(aValue);
  } else if (auto* b = dynamic_cast<pclBoxRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeX) b->SetXSize(aValue);
    if (aColumn == T::colSizeY) b->SetYSize(aValue);
    if (aColumn == T::colSizeZ) b->SetZSize(aValue);
  } else if (auto* p = dynamic_cast<pclPlaneRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeX) p->SetWidth(aValue);
    if (aColumn == T::colSizeZ) p->SetHeight(aValue);
  } else if (auto* s = dynamic_cast<pclSphereRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeX) s->SetR(aValue);
  } else if (auto* c = dynamic_cast<pclCylinderRegionClass*>(aRegion)) {
    if (aColumn == T::colSizeY)
      c->SetYSize(aValue);
    else
      c->SetR(aValue);
  }
}

}  // namespace

// Creates the controls only. Columns, commands and handlers are added in AfterConstruction.
TFramePclRegionTable::TFramePclRegionTable(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclRegionTable");
  SetBounds(0, 0, 900, 300);
  // The image list: a closed and an open padlock, a red and a grey cross.
  const pclTablePartsType parts = pclCreateTableParts(this);
  VSTree = parts.Tree;
  ImageList = parts.Images;
  LoadImagesFromRes(*ImageList, "REGIONTABLEIMAGES");
  ActionList = parts.Actions;
  PopupMenu = parts.Menu;
}

void TFramePclRegionTable::AfterConstruction() {
  TFramePclCustomEditor::AfterConstruction();
  // One text number per column in enum order, 14 in all. The two zeros stand at colType and
  // colNegative, whose captions are set as plain text below.
  pclSetupTableTree(*VSTree, {2100, 0, 2101, 2102, 2121, 0, 2103, 2104, 2107, 2108, 2109, 2110, 2111, 2112}, 70);
  TVTHeader& header = VSTree->GetHeader();
  header.GetColumns()[colType]->SetText("Type");
  header.GetColumns()[colNegative]->SetText("Negative");
  for (TColumnIndex c : {colSizeX, colSizeY, colSizeZ, colFirst, colSecond, colDH, colHeight, colYaw, colPitch,
                         colRoll})
    header.GetColumns()[c]->SetAlignment(taRightJustify);
  SetupActions();

  // Both events merely mark the cache as stale. The tree is walked again when someone next asks
  // for the selection, so a run of selection changes costs one walk.
  VSTree->OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex) { p_SelRegionsValid = false; };
  VSTree->OnChange = [this](TBaseVirtualTree*, PVirtualNode) { p_SelRegionsValid = false; };
  VSTree->OnEditing = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn, bool& aAllowed) {
    aAllowed = IsEditableColumn(aColumn);
  };
  VSTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn,
                              std::shared_ptr<IVTEditLink>& aLink) {
    aLink = IsEditableColumn(aColumn) ? std::make_shared<TEditEditLink>() : nullptr;
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    VSTreeNewText(aNode, aColumn, aText);
  };
  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) { aText = CellText(aNode, aColumn); };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind, TColumnIndex aColumn, bool&,
                                   int& aIndex) {
    // Cells that match neither case below leave aIndex as the tree passed it.
    pclCustomRegionClass* region = NodeRegion(aNode);
    if (!region) return;
    if (aColumn == colDelete) aIndex = kRedCross;
    if (aColumn == colNegative && ShowsNegative(region)) {
      // One of the two casts is sure to succeed, because ShowsNegative has let only boxes and
      // planes through.
      const bool negative = dynamic_cast<pclBoxRegionClass*>(region)
                                ? dynamic_cast<pclBoxRegionClass*>(region)->Negative()
                                : dynamic_cast<pclPlaneRegionClass*>(region)->Negative();
      aIndex = negative ? kCheckedImage : kUncheckedImage;
    }
  };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) { VSTreeKeyPress(aKey); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    VSTreeMouseUp(aButton, aX, aY);
  };
}

void TFramePclRegionTable::BeforeDestruction() {
  p_Converter.reset();
  p_SelRegions.clear();
  TFramePclCustomEditor::BeforeDestruction();
}

void TFramePclRegionTable::SetupActions() {
  auto collection = [this] { return p_RegionCollection != nullptr; };
  auto selection = [this] { return p_RegionCollection && GetNumberOfSelRegions() > 0; };
  // The lambda takes selection by copy, since the commands go on calling these conditions after
  // this method has returned and its locals are gone.
  auto extraction = [this, selection] { return p_Model && selection(); };
  // Each entry names the member to fill, the component name, a text number or, where that is 0, a
  // literal caption, then what to run and when it is enabled.
  pclCreateCommands(
      this, *ActionList,
      {
          {&ActionPmLocal, "ActionPmLocal", 2116, nullptr, [this] { ChoosePositioningMethod(_pmLOCAL); },
           [] { return true; }},
          {&ActionPmXY, "ActionPmXY", 2117, nullptr, [this] { ChoosePositioningMethod(_pmXY); }, [] { return true; }},
          {&ActionPmTKY, "ActionPmTKY", 2118, nullptr, [this] { ChoosePositioningMethod(_pmTKY); },
           [] { return pclPositioningMethodEnabled(_pmTKY); }},
          {&ActionPmDMS, "ActionPmDMS", 2119, nullptr, [this] { ChoosePositioningMethod(_pmDMS); },
           [] { return pclPositioningMethodEnabled(_pmDMS); }},
          {&ActionPmDD, "ActionPmDD", 2120, nullptr, [this] { ChoosePositioningMethod(_pmDD); },
           [] { return pclPositioningMethodEnabled(_pmDD); }},
          {&ActionAddNewRegion, "ActionAddNewRegion", 2114, nullptr, [this] { AddRegion(shRectangle); }, collection},
          {&ActionAddNewBoxRegion, "ActionAddNewBoxRegion", 0, "Add new Box Region", [this] { AddRegion(shBox); },
           collection},
          {&ActionAddNewPlaneRegion, "ActionAddNewPlaneRegion", 0, "Add new Plane Region",
           [this] { AddRegion(shPlane); }, collection},
          {&ActionAddNewSphereRegion, "ActionAddNewSphereRegion", 0, "Add new Sphere Region",
           [this] { AddRegion(shSphere); }, collection},
          {&ActionAddNewCylinderRegion, "ActionAddNewCylinderRegion", 0, "Add new Cylinder Region",
           [this] { AddRegion(shCylinder); }, collection},
          {&ActionAddNewRegionFromPCL, "ActionAddNewRegionFromPCL", 2115, nullptr, [this] { AddRegionsFromPCL(); },
           [this] { return p_Model && p_Model->GetNumberOfPointClouds() > 0; }},
          {&ActionDeleteSelectedRegions, "ActionDeleteSelectedRegions", 2123, nullptr,
           [this] { DeleteSelectedRegions(); }, selection},
          {&ActionExtractPoints, "ActionExtractPoints", 0, "Extract Points...", [this] { ExtractPoints(false); },
           extraction},
          {&ActionExtractPointsFromVisibles, "ActionExtractPointsFromVisibles", 0, "Extract Points from visibles...",
           [this] { ExtractPoints(true); }, extraction},
      });
  // Copies the action pointers, so it must follow pclCreateCommands, which sets them.
  const std::vector<TAction*> methods{ActionPmLocal, ActionPmXY, ActionPmTKY, ActionPmDMS, ActionPmDD};
  // The method is passed as a getter, so that the tick follows later changes of
  // p_PositioningMethod.
  pclTickPositioningCommands(methods, [this] { return p_PositioningMethod; });
  ActionAddNewRegion->SetShortCut(ShortCut(VK_F4, {}));
  ActionAddNewRegionFromPCL->SetShortCut(ShortCut(VK_F5, {}));
  ActionDeleteSelectedRegions->SetShortCut(ShortCut(VK_DELETE, {ssShift}));

  TMenuItem& root = *PopupMenu->GetItems();
  TMenuItem* positioning = pclAddMenuItem(this, root, nullptr);
  positioning->SetName("MenuPositioningMethod");
  positioning->SetCaption(pclText(2113));
  for (TAction* a : methods) pclAddMenuItem(this, *positioning, a);
  // The null entries add items without an action between the groups. They need the cast because
  // all elements of the braced list must have one type.
  for (TAction* a : {ActionAddNewRegion, ActionAddNewBoxRegion, ActionAddNewPlaneRegion, ActionAddNewSphereRegion,
                     ActionAddNewCylinderRegion, ActionAddNewRegionFromPCL, static_cast<TAction*>(nullptr),
                     ActionDeleteSelectedRegions, static_cast<TAction*>(nullptr), ActionExtractPoints,
                     ActionExtractPointsFromVisibles})
    pclAddMenuItem(this, root, a);
}

// The converter is tied to its project, so the old one is released before another is made. Without
// a project there is none: the two position columns stay blank and edits in them are ignored.
void TFramePclRegionTable::SetProject(IZqProjectForRoad* aProject) {
  if (aProject == p_Project) return;
  p_Project = aProject;
  p_Converter.reset();
  if (p_Project) p_Converter = Create<pclPositionConverterClass>(p_Project);
}

void TFramePclRegionTable::SetModel(PointCloudModelClass* aModel) {
  if (aModel == p_Model) return;
  p_Model = aModel;
  // The collection lives inside the model, so both pointers have to change together.
  p_RegionCollection = aModel ? &aModel->Regions() : nullptr;
  p_SelRegionsValid = false;
}

void TFramePclRegionTable::ConectEvents() { TFramePclCustomEditor::ConectEvents(); }
void TFramePclRegionTable::DisconectEvents() { TFramePclCustomEditor::DisconectEvents(); }
void TFramePclRegionTable::DoSetupEditors() { TFramePclCustomEditor::DoSetupEditors(); }

void TFramePclRegionTable::DoUpdateEditors(TComponent* aUpdateFrom) {
  // An update that comes from the tree itself leaves the nodes alone and only repaints. Otherwise
  // nodes are reused: going from 5 rows to 3 regions deletes the last two nodes and rewrites the
  // pointers in the remaining three.
  if (aUpdateFrom != VSTree) {
    VSTree->BeginUpdate();
    const unsigned wanted = p_RegionCollection ? static_cast<unsigned>(p_RegionCollection->GetNumberOfRegions()) : 0;
    while (VSTree->GetRootNodeCount() > wanted) VSTree->DeleteNode(VSTree->GetLast());
    while (VSTree->GetRootNodeCount() < wanted) VSTree->AddChild(nullptr);
    int i = 1;
    // Regions count from 1. Without a collection wanted is 0, so no node is left and the null
    // collection is never read here.
    for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node), ++i)
      *VSTree->GetNodeData<pclCustomRegionClass*>(node) = p_RegionCollection->GetRegion(i);
    VSTree->EndUpdate();
  }
  VSTree->Invalidate();
}

// Null for a missing node, and also for a row whose region has been deleted but which has not been
// refilled yet. Callers have to expect both.
pclCustomRegionClass* TFramePclRegionTable::NodeRegion(PVirtualNode aNode) const {
  return aNode ? *VSTree->GetNodeData<pclCustomRegionClass*>(aNode) : nullptr;
}

void TFramePclRegionTable::CheckSelRegions() {
  if (p_SelRegionsValid) return;
  p_SelRegions.clear();
  // Collects in tree order and skips rows whose region is already gone.
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNext(node))
    if (VSTree->GetSelected(node) && NodeRegion(node)) p_SelRegions.push_back(NodeRegion(node));
  p_SelRegionsValid = true;
}

int TFramePclRegionTable::GetNumberOfSelRegions() {
  CheckSelRegions();
  return static_cast<int>(p_SelRegions.size());
}

pclCustomRegionClass* TFramePclRegionTable::GetSelRegion(int i) {
  CheckSelRegions();
  // An index outside 1 to the count makes at() throw, 0 included, as it wraps to a huge unsigned
  // value.
  return p_SelRegions.at(static_cast<size_t>(i - 1));
}

bool TFramePclRegionTable::Precise() const {
  return p_Model && p_Model->Settings().Input().HighPreciseConversions();
}

// The negative and delete columns fall through to the empty text, because they are drawn as
// images.
std::string TFramePclRegionTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  pclCustomRegionClass* region = NodeRegion(aNode);
  if (!region) return "";
  switch (aColumn) {
    case colName:
      return region->GetName();
    case colType:
      return region->GetTypeStr();
    case colSizeX:
    case colSizeY:
    case colSizeZ: {
      const std::optional<double> size = SizeOf(region, aColumn);
      return size ? FormatFixed(*size, 3) : "";
    }
    case colFirst:
    case colSecond:
      // aColumn - colFirst is 0 for the first coordinate and 1 for the second.
      return p_Converter ? pclPositionText(*p_Converter, p_PositioningMethod, region->Position(),
                                           aColumn - colFirst, Precise())
                         : "";
    case colDH:
      return FormatFixed(region->DY(), 3);
    case colHeight:
      return FormatFixed(region->Position().y, 3);
    case colYaw:
      // Regions keep angles in radians while the table shows degrees: 0.5236 appears as 30.000.
      // VSTreeNewText converts back.
      return FormatFixed(RadToDeg(region->YawAngle()), 3);
    case colPitch:
      return FormatFixed(RadToDeg(region->PitchAngle()), 3);
    case colRoll:
      return FormatFixed(RadToDeg(region->RollAngle()), 3);
    default:
      return "";
  }
}

void TFramePclRegionTable::VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
  pclCustomRegionClass* region = NodeRegion(aNode);
  if (!region || !IsEditableColumn(aColumn)) return;
  // A copy of the whole position, so that editing the height replaces y and keeps x and z.
  TPoint3D position = region->Position();
  switch (aColumn) {
    case colName:
      region->SetName(aText);
      break;
    case colSizeX:
    case colSizeY:
    case colSizeZ: {
      const double value = StrToFloat(aText);
      // A size the shape does not have changes nothing but still counts.
      if (SizeOf(region, aColumn)) SetSize(region, aColumn, value);
      break;
    }
    case colFirst:
    case colSecond:
      // Leaves without DoChange, since no coordinate can be converted and nothing was altered.
      if (!p_Converter) return;
      // An empty result leaves the region where it is.
      if (auto moved = pclEditedPosition(*p_Converter, p_PositioningMethod, position, aColumn - colFirst, aText,
                                         Precise()))
        region->SetPosition(*moved);
      break;
    case colDH:
      region->SetDY(StrToFloat(aText));
      break;
    case colHeight:
      position.y = StrToFloat(aText);
      region->SetPosition(position);
      break;
    case colYaw:
      region->SetYawAngle(DegToRad(StrToFloat(aText)));
      break;
    case colPitch:
      region->SetPitchAngle(DegToRad(StrToFloat(aText)));
      break;
    case colRoll:
      region->SetRollAngle(DegToRad(StrToFloat(aText)));
      break;
    default:
      return;
  }
  DoChange();
}

// Typing in an editable cell opens its editor with that key, and the name column is tested
// separately from the numeric ones. Space flips the negative flag. Deleting is not offered here,
// so repainting the one row is enough.
void TFramePclRegionTable::VSTreeKeyPress(char aKey) {
  PVirtualNode node = VSTree->GetFocusedNode();
  if (!node) return;
  const TColumnIndex column = VSTree->GetFocusedColumn();
  if (column == colName) {
    if (pclKeyStartsEditing(aKey, true)) pclStartEditingWith(*VSTree, node, column, aKey);
  } else if ((column >= colSizeX && column <= colSizeZ) || (column >= colFirst && column <= colRoll)) {
    if (pclKeyStartsEditing(aKey, false)) pclStartEditingWith(*VSTree, node, column, aKey);
  } else if (column == colNegative && aKey == ' ' && DoActionByControl(node, column)) {
    VSTree->RepaintNode(node);
    DoChange();
  }
}

void TFramePclRegionTable::VSTreeMouseUp(TMouseButton aButton, int aX, int aY) {
  if (aButton != mbLeft) return;
  PVirtualNode node = VSTree->GetNodeAt(aX, aY);
  const TColumnIndex column = VSTree->GetColumnAt(aX);
  if (!node || (column != colNegative && column != colDelete)) return;
  const TRect image =
      pclCentredImageRect(VSTree->GetDisplayRect(node, column), ImageList->GetWidth(), ImageList->GetHeight());
  // Only the image reacts, not the whole cell. Right and Bottom are exclusive: an image from 127
  // to 143 takes clicks at x 127 up to 142.
  if (aX < image.Left || aX >= image.Right || aY < image.Top || aY >= image.Bottom) return;
  if (!DoActionByControl(node, column)) return;
  // A click may have deleted the region, so the rows are refilled before the change is announced.
  UpdateEditors(nullptr);
  DoChange();
}

// Answers whether a region was changed or deleted. Refreshing the table and calling DoChange are
// left to the caller.
bool TFramePclRegionTable::DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn) {
  pclCustomRegionClass* region = NodeRegion(aNode);
  if (!region) return false;
  if (aColumn == colNegative) {
    if (auto* box = dynamic_cast<pclBoxRegionClass*>(region)) {
      box->SetNegative(!box->Negative());
      return true;
    }
    if (auto* plane = dynamic_cast<pclPlaneRegionClass*>(region)) {
      plane->SetNegative(!plane->Negative());
      return true;
    }
    return false;
  }
  if (aColumn == colDelete && p_RegionCollection) {
    // The cached selection and the node's pointer are given up before Delete, so that a repaint or
    // selection query on the way finds no pointer to a deleted region.
    p_SelRegionsValid = false;
    *VSTree->GetNodeData<pclCustomRegionClass*>(aNode) = nullptr;
    p_RegionCollection->Delete(region);
    return true;
  }
  return false;
}

// Changes how positions are shown and typed, not the regions themselves, hence no DoChange. The
// headings of both coordinate columns switch with it: 2105 and 2106 for degrees, otherwise 2103
// and 2104.
void TFramePclRegionTable::ChoosePositioningMethod(PositioningMethodType aMethod) {
  p_PositioningMethod = aMethod;
  const bool degrees = pclPositioningShowsDegrees(aMethod);
  VSTree->GetHeader().GetColumns()[colFirst]->SetText(pclText(degrees ? 2105 : 2103));
  VSTree->GetHeader().GetColumns()[colSecond]->SetText(pclText(degrees ? 2106 : 2104));
  UpdateEditors(nullptr);
}

// Puts the new region at the origin with starting sizes for its shape. The new row comes from
// UpdateEditors, which finds one region more than there are nodes.
void TFramePclRegionTable::AddRegion(int aShape) {
  if (!p_RegionCollection) return;
  const TPoint3D origin{0, 0, 0};
  switch (aShape) {
    case shRectangle: {
      auto* r = p_RegionCollection->AddNew<pclRectangleRegionClass>();
      r->SetPosition(origin);
      r->SetXSize(100);
      r->SetZSize(100);
      break;
    }
    case shBox: {
      auto* b = p_RegionCollection->AddNew<pclBoxRegionClass>();
      b->SetPosition(origin);
      b->SetXSize(5);
      b->SetYSize(5);
      b->SetZSize(5);
      break;
    }
    case shPlane:
      // No size is set here, so a plane keeps those it was created with.
      p_RegionCollection->AddNew<pclPlaneRegionClass>()->SetPosition(origin);
      break;
    case shSphere: {
      auto* s = p_RegionCollection->AddNew<pclSphereRegionClass>();
      s->SetPosition(origin);
      s->SetR(10);
      break;
    }
    // Takes shCylinder and any other value.
    default: {
      auto* c = p_RegionCollection->AddNew<pclCylinderRegionClass>();
      c->SetPosition(origin);
      c->SetR(2.5);
      c->SetYSize(5);
      break;
    }
  }
  UpdateEditors(nullptr);
  DoChange();
}

// Adds one rectangle per point cloud, placed at the cloud's centroid after Trunsform and sized
// from the cloud's volume.
void TFramePclRegionTable::AddRegionsFromPCL() {
  if (!p_Model) return;
  for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i) {
    pclPointCloudProxyClass* cloud = p_Model->GetPointCloud(i);
    auto* region = dynamic_cast<pclRectangleRegionClass*>(
        p_Model->AddNewRegion(pclClassOf<pclRectangleRegionClass>()));
    // The cast yields null if no rectangle came back, and that cloud is then passed over.
    if (!region) continue;
    region->SetPosition(cloud->Trunsform(cloud->GetCentroid()));
    const TDoubleVolume v = cloud->GetVolume();
    // The six bounds in the record's order: b1 - b4 and b5 - b2.
    region->SetXSize(v.y1 - v.y2);
    region->SetZSize(v.x2 - v.x1);
  }
  UpdateEditors(nullptr);
  DoChange();
}

void TFramePclRegionTable::DeleteSelectedRegions() {
  // Asking for the count also brings p_SelRegions up to date, which is why the loop below can read
  // the vector directly.
  if (!p_RegionCollection || GetNumberOfSelRegions() == 0) return;
  if (MessageDlg(pclText(2124), mtConfirmation, mbYesNo, 0) != mrYes) return;
  // Runs from the last entry to the first. The test decrements after comparing, so three regions
  // give 2, 1, 0 and the unsigned index never wraps inside the loop.
  for (size_t i = p_SelRegions.size(); i-- > 0;) {
    for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNext(node))
      if (NodeRegion(node) == p_SelRegions[i]) *VSTree->GetNodeData<pclCustomRegionClass*>(node) = nullptr;
    p_RegionCollection->Delete(p_SelRegions[i]);
  }
  // The cache still holds the deleted pointers, so it is emptied before the update can ask for the
  // selection.
  p_SelRegionsValid = false;
  p_SelRegions.clear();
  // The source is not the tree, so DoUpdateEditors rebuilds the rows.
  UpdateEditors(ActionDeleteSelectedRegions);
  DoChange();
}

// Searches twice with the same regions and clouds. The first pass only measures the box around the
// hits, because the new cloud needs its position and volume before the second pass can add points
// to it. Answers null without a model or a selection.
pclPointCloudProxyClass* TFramePclRegionTable::ExtractPoints(bool aVisiblesOnly) {
  if (!p_Model || !p_RegionCollection) return nullptr;
  CheckSelRegions();
  // A copy, so both passes use the same regions even if the cache is rebuilt in between.
  const std::vector<pclCustomRegionClass*> regions = p_SelRegions;
  if (regions.empty()) return nullptr;
  // Gathered before the new cloud is appended, which keeps the second pass from searching the
  // cloud it is filling.
  std::vector<pclPointCloudProxyClass*> clouds;
  for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i) {
    pclPointCloudProxyClass* cloud = p_Model->GetPointCloud(i);
    if (!aVisiblesOnly || cloud->GetViewing()) clouds.push_back(cloud);
  }
  // The index of the last region, not the count: 2 for three regions.
  const int highest = static_cast<int>(regions.size()) - 1;
  auto search = [&](const pclHitPointCallbackProc& aHit) {
    for (pclPointCloudProxyClass* cloud : clouds) cloud->SearchPointsEx(regions, highest, aHit, nullptr);
  };

  auto calculator = Create<ZqBoundingVolumeCalculatorClass>();
  search([&calculator](TObject*, const PCLPointAndColorType& aHit, void*) {
    calculator->AddPoint(aHit.Point);
    return true;
  });
  // Nothing found: an empty cloud with a zero volume at the origin.
  const TDoubleVolume found = calculator->IsEmpty() ? TDoubleVolume{} : calculator->GetVolume();
  // Half the size along each axis, as the box is to lie evenly around the new cloud's origin.
  const TPoint3D h = GetSize(found) * 0.5;

  pclPointCloudProxyClass* extracted = p_Model->AppendNewPointCloud();
  extracted->SetName("Extracted PCL");
  // Origin at the centre found; the law centroid its plane position and height.
  extracted->infSetPositionFromGlobalVolume(found);
  // A copy of the model's settings, so the two changes below affect the new cloud alone.
  pclFileFormatDataType format = p_Model->Settings().FileFormat().FileFormat();
  format.UnderflowProcessing = true;
  format.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  extracted->SetFileFormat(format);
  // The bounds are local to the new cloud. A box measuring 10, 4 and 6 in x, y and z gives h = (5,
  // 2, 3) and the arguments 3, -5, 2, -3, 5, -2.
  extracted->CreateInstance(DoubleVolume(h.z, -h.x, h.y, -h.z, h.x, -h.y));
  search([extracted](TObject*, const PCLPointAndColorType& aHit, void*) {
    // Made local while still in double precision, then narrowed to float. Near 500000 a float
    // moves in steps of 0.03125, so narrowing first would lose the fine part of large coordinates.
    const TPoint3D local = extracted->UnTrunsform(aHit.Point);
    pclPointDataType point;
    point.Pos = TPoint3S{static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
    point.Color = TColor4B{aHit.Color.r, aHit.Color.g, aHit.Color.b, 0};
    extracted->AddPoint(point);
    return true;
  });
  // The regions are unchanged, so the rows need no refill.
  DoChange();
  return extracted;
}
