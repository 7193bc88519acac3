/*
 * Shows the point clouds of a model as rows of a tree, with commands to show, hide, edit, export
 * and delete them. Each row stores a plain pointer to its cloud, and the cell texts are read from
 * the cloud on demand, so a row must be refilled or cleared when its cloud goes. Edits change the
 * cloud directly and end in DoChange, which refreshes the 3D view and notifies the frame's
 * listener. UpdateEditors refills the rows from the model. The selected clouds are cached with
 * counts of visible and hidden ones, and the cache is rebuilt on demand after it was invalidated.
 * Points are read from file only when a cloud is first shown or exported.
 */
#include "windows/F_PointCloudTable.h"

#include <cmath>
#include <filesystem>
#include <map>

#include "Korvan/ZqProgressDlg.h"
#include "Utils/pclPositionConverter.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "io/pclCustomPCLReader.h"
#include "io/pclPointCloudExport.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudUtils.h"
#include "model/pclPointCloudProxy.h"
#include "windows/PCLFileFormatViewerForm.h"
#include "windows/pclWindowUtils.h"

namespace fs = std::filesystem;

namespace {

// The tree's own check-box images.
constexpr int kUncheckedImage = 9;
constexpr int kCheckedImage = 13;
// In pixels, for the hit test in VSTreeMouseUp. That it equals kCheckedImage is a coincidence,
// since that one is an image index.
constexpr int kCheckImageSize = 13;
constexpr int kCurrentImage = 4;

// Null when there are no application services, so a caller has to test the result before each use.
TZqProgressDlg* HostProgressDialog() {
  return theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr;
}

TZqOpenGL* HostOpenGL() {
  IZqMainForm* form = theApplicationServices ? theApplicationServices->GetMainForm() : nullptr;
  return form ? form->GetOpenGL() : nullptr;
}

// Shortens a file name until it fits the dialog's label, measured in the dialog's own font and
// keeping 16 pixels free: a label 400 pixels wide leaves 384 for the text.
std::string SectionText(TZqProgressDlg& aDialog, const std::string& aFileName) {
  return pclMinimizeName(
      aFileName, [&aDialog](const std::string& s) { return aDialog.GetTextWidth(s); }, aDialog.GetLabelWidth() - 16);
}

// The range test relies on the order of the column enumeration: whatever is placed between
// colFirst and colPitch becomes editable, here the two coordinates, the height and the three
// angles.
bool IsEditableColumn(TColumnIndex aColumn) {
  using T = TFramePointCloudTable;
  return aColumn == T::colName || (aColumn >= T::colFirst && aColumn <= T::colPitch);
}

// What a load had to say, in one box: an error when it read nothing.
void ShowLoadMessages(const pclPointCloudProxyClass& aCloud, bool aRead) {
  pclShowMessageLines(aRead ? pclMsgDlgType::mtWarning : pclMsgDlgType::mtError, aCloud.GetErrorMsgs());
}

}  // namespace

// ---------------------------------------------------------------- loader

void pclLoaderClass::Add(pclPointCloudProxyClass* aCloud) {
  // Clouds whose points are already in memory are left out, so GetNumberOfNodes counts only real
  // reads and can serve as the length of the progress.
  if (aCloud && !aCloud->GetHasInstance()) p_Nodes.push_back(aCloud);
}

// Reads the collected clouds one after the other. A cloud that cannot be read is hidden again and
// the rest are still tried; GetChangedView then tells the caller that the ticks on screen are out
// of date.
void pclLoaderClass::Execute() {
  p_ChangedView = false;
  TZqProgressDlg* dialog = p_ProgressShowing ? HostProgressDialog() : nullptr;
  if (dialog) dialog->Execute(pclText(150), GetNumberOfNodes(), false);
  // Runs on every way out, so the progress dialog is also ended when a read throws.
  TZqScopeExit finish([dialog] {
    if (dialog) dialog->Finish(true);
  });
  for (pclPointCloudProxyClass* cloud : p_Nodes) {
    if (dialog) dialog->Section(SectionText(*dialog, cloud->GetFilename()));
    const bool read = cloud->EnsureRealSubject(dialog);
    if (!read) {
      cloud->SetViewing(false);
      p_ChangedView = true;
    }
    ShowLoadMessages(*cloud, read);
  }
}

// The list is built on the first call and then shared by all callers. It belongs to this function
// and lives until the program ends, so nobody may free the returned reference.
TImageList& pclColumnImages() {
  static Owned<TImageList> images = [] {
    Owned<TImageList> list = Create<TImageList>(nullptr);
    list->SetSize(16, 16);
    LoadImagesFromRes(*list, "COLUMNIMAGES");
    return list;
  }();
  return *images;
}

// ---------------------------------------------------------------- frame

TFramePointCloudTable::TFramePointCloudTable(TComponent* owner) : TFrame(owner) {
  SetName("FramePointCloudTable");
  SetBounds(0, 0, 900, 300);
  // The image list: mouse-move off and on, delete possible and not possible.
  const pclTablePartsType parts = pclCreateTableParts(this);
  VSTree = parts.Tree;
  ImageList = parts.Images;
  LoadImagesFromRes(*ImageList, "CLOUDTABLEIMAGES");
  ActionList = parts.Actions;
  PopupMenu = parts.Menu;
}

void TFramePointCloudTable::AfterConstruction() {
  TFrame::AfterConstruction();
  // The numbers are text ids for the column titles, in column order. The two GPS time columns have
  // 0 here and get literal titles below.
  pclSetupTableTree(*VSTree, {0, 1100, 1101, 1102, 1103, 1104, 1105, 1508, 1509, 1507, 1109, 1118, 1119, 0, 0, 1117},
                    80);
  VSTree->SetImages(&pclColumnImages());
  TVTHeader& header = VSTree->GetHeader();
  header.GetColumns()[colCurrent]->SetWidth(20);
  header.GetColumns()[colCurrent]->SetColor(DisabledColor);
  header.GetColumns()[colGPSTimeMin]->SetText("GPSTime Min");
  header.GetColumns()[colGPSTimeMax]->SetText("GPSTime Max");
  for (TColumnIndex c : {colPoints, colFirst, colSecond, colHeight, colYaw, colRoll, colPitch, colGPSTimeMin,
                         colGPSTimeMax})
    header.GetColumns()[c]->SetAlignment(taRightJustify);
  SetupActions();
  // Read once: a later switch of the presentation mode does not reach this frame.
  p_Presentation = theApplicationServices && theApplicationServices->IsPresentationMode();
  p_LoadingPCLEnabled = true;

  // A focus change makes the focused row's cloud the current one. When the focus is merely lost,
  // aNode is null and the current cloud stays; focusing another column of the same row raises no
  // change either.
  VSTree->OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex) {
    InvalidateSelNodes();
    pclPointCloudProxyClass* cloud = NodeCloud(aNode);
    if (aNode && cloud != p_CurrentPointCloud) {
      p_CurrentPointCloud = cloud;
      DoChangeCurrent();
    }
  };
  // Only marks the cached selection as stale. The rows are counted again at the next request, so
  // selecting many rows does not cost a full pass for each of them.
  VSTree->OnChange = [this](TBaseVirtualTree*, PVirtualNode) { InvalidateSelNodes(); };
  VSTree->OnEditing = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn, bool& aAllowed) {
    aAllowed = DoGetEditEnabled(aColumn);
  };
  VSTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex aColumn,
                              std::shared_ptr<IVTEditLink>& aLink) {
    aLink = IsEditableColumn(aColumn) ? std::make_shared<TEditEditLink>() : nullptr;
  };
  VSTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
    VSTreeNewText(aNode, aColumn, aText);
  };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind, TColumnIndex aColumn,
                                   bool&, int& aIndex) {
    pclPointCloudProxyClass* cloud = NodeCloud(aNode);
    // Without a cloud or model the index is left as the tree passed it in.
    if (!cloud || !p_Model) return;
    switch (aColumn) {
      case colCurrent:
        // An index of -1 draws no image, so only the current row is marked.
        aIndex = cloud == p_CurrentPointCloud ? kCurrentImage : -1;
        break;
      case colView:
        aIndex = cloud->GetViewing() ? kCheckedImage : kUncheckedImage;
        break;
      case colMouseMove:
        aIndex = cloud->GetEditEnabled() ? 1 : 0;
        break;
      case colDelete:
        // The same condition makes DoActionByControl refuse the deletion. Keep the two in step, or
        // the image promises something the click does not do.
        aIndex = p_Presentation || p_Model->UsesPointCloud(cloud) ? 3 : 2;
        break;
      default:
        break;
    }
  };
  VSTree->OnKeyPress = [this](TObject*, char& aKey) { VSTreeKeyPress(aKey); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int aX, int aY) {
    VSTreeMouseUp(aButton, aX, aY);
  };
  ConnectEvents();
}

// The converter and the cached pointers go before the base class tears down the frame. The clouds
// themselves belong to the model and are not touched.
void TFramePointCloudTable::BeforeDestruction() {
  p_Converter.reset();
  p_SelNodes.clear();
  TFrame::BeforeDestruction();
}

// Creates the commands with their handlers and enabling conditions, then builds the popup menu
// from them. The conditions are evaluated whenever a command's state is asked for, so they read
// the frame's state at that moment and nothing has to switch commands on or off by hand.
void TFramePointCloudTable::SetupActions() {
  auto hasClouds = [this] { return p_Model && p_Model->GetNumberOfPointClouds() > 0; };
  auto current = [this] { return p_Model && p_CurrentPointCloud; };
  // GetNumberOfSelNodes refreshes the cache as a side effect. The show and hide commands therefore
  // call this first and read p_SNInvisibleCount or p_SNVisibleCount after it; with the order
  // reversed they could see stale counts.
  auto selection = [this] { return p_Model && GetNumberOfSelNodes() > 0; };
  pclCreateCommands(
      this, *ActionList,
      {
          {&ActionShowAll, "ActionShowAll", 1512, nullptr, [this] { ShowAll(); }, hasClouds},
          {&ActionHideAll, "ActionHideAll", 1513, nullptr, [this] { HideAll(); }, hasClouds},
          {&ActionShowNodes, "ActionShowNodes", 1514, nullptr, [this] { ShowNodes(); },
           [this, selection] { return selection() && p_SNInvisibleCount > 0; }},
          {&ActionHideNodes, "ActionHideNodes", 1515, nullptr, [this] { HideNodes(); },
           [this, selection] { return selection() && p_SNVisibleCount > 0; }},
          {&ActionPmLocal, "ActionPmLocal", 1501, nullptr, [this] { ChoosePositioningMethod(_pmLOCAL); },
           [] { return true; }},
          {&ActionPmXY, "ActionPmXY", 1502, nullptr, [this] { ChoosePositioningMethod(_pmXY); }, [] { return true; }},
          {&ActionPmTKY, "ActionPmTKY", 1503, nullptr, [this] { ChoosePositioningMethod(_pmTKY); },
           [] { return pclPositioningMethodEnabled(_pmTKY); }},
          {&ActionPmDMS, "ActionPmDMS", 1504, nullptr, [this] { ChoosePositioningMethod(_pmDMS); },
           [] { return pclPositioningMethodEnabled(_pmDMS); }},
          {&ActionPmDD, "ActionPmDD", 1505, nullptr, [this] { ChoosePositioningMethod(_pmDD); },
           [] { return pclPositioningMethodEnabled(_pmDD); }},
          {&ActionLookAt, "ActionLookAt", 1517, nullptr, [this] { LookAt(); }, current},
          {&ActionExportIt, "ActionExportIt", 1500, nullptr, [this] { ExportIt(); }, current},
          {&ActionExportToPCBFile, "ActionExportToPCBFile", 0, "Export to PCB file...", [this] { ExportToPCBFile(); },
           selection},
          {&ActionDeleteSelNodes, "ActionDeleteSelNodes", 1516, nullptr, [this] { DeleteSelNodes(); },
           [this, selection] { return selection() && VSTree->Focused(); }},
          {&ActionViewSettingAs, "ActionViewSettingAs", 1200, nullptr, [this] { ViewSettingAs(); }, current},
      });
  const std::vector<TAction*> methods{ActionPmLocal, ActionPmXY, ActionPmTKY, ActionPmDMS, ActionPmDD};
  pclTickPositioningCommands(methods, [this] { return p_PositioningMethod; });
  ActionExportIt->SetShortCut(ShortCut('S', {ssCtrl, ssShift}));
  ActionDeleteSelNodes->SetShortCut(ShortCut(VK_DELETE, {ssShift}));
  ActionViewSettingAs->SetShortCut(ShortCut('I', {ssCtrl}));

  TMenuItem& root = *PopupMenu->GetItems();
  for (TAction* a : {ActionShowAll, ActionHideAll, ActionShowNodes, ActionHideNodes, static_cast<TAction*>(nullptr)})
    pclAddMenuItem(this, root, a);
  // A null action gives an item without a command. This one becomes the parent of the submenu with
  // the positioning methods.
  TMenuItem* positioning = pclAddMenuItem(this, root, nullptr);
  positioning->SetName("MenuPositioningMethod");
  positioning->SetCaption(pclText(1506));
  for (TAction* a : methods) pclAddMenuItem(this, *positioning, a);
  for (TAction* a : {ActionLookAt, static_cast<TAction*>(nullptr), ActionExportIt, ActionExportToPCBFile,
                     ActionDeleteSelNodes, static_cast<TAction*>(nullptr), ActionViewSettingAs})
    pclAddMenuItem(this, root, a);
}

// Drops everything tied to the former model. The rows are not refilled and OnChangeCurrent is not
// raised here, so the caller has to follow with UpdateEditors before the old row pointers are used
// again.
void TFramePointCloudTable::SetModel(PointCloudModelClass* aModel) {
  if (aModel == p_Model) return;
  p_Model = aModel;
  p_CurrentPointCloud = nullptr;
  p_Converter.reset();
  InvalidateSelNodes();
  // Without application services the converter stays null; the two coordinate columns are then
  // blank and edits in them are ignored.
  if (p_Model && theApplicationServices)
    p_Converter = Create<pclPositionConverterClass>(ZqOpenProject());
}

// Only the text handler is switched off and on during a refill. The other handlers, set in
// AfterConstruction, stay attached throughout.
void TFramePointCloudTable::ConnectEvents() {
  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) { aText = CellText(aNode, aColumn); };
}

void TFramePointCloudTable::DisconnectEvents() { VSTree->OnGetText = nullptr; }

// Detaches the text handler while rows are added and their pointers rewritten, so no cell text is
// fetched from a half-filled row. The scope exit attaches it again even if the refill throws.
void TFramePointCloudTable::UpdateEditors(TComponent* aUpdateFrom) {
  DisconnectEvents();
  TZqScopeExit reconnect([this] { ConnectEvents(); });
  DoUpdateEditors(aUpdateFrom);
}

void TFramePointCloudTable::DoUpdateEditors(TComponent* aUpdateFrom) {
  // When the tree itself is the source, its rows are taken as up to date and only repainted. Any
  // other source, null included, causes a refill.
  if (aUpdateFrom != VSTree) {
    PVirtualNode node = PopulateVSTreeContent(p_CurrentPointCloud);
    // Focusing raises no change of the current cloud: it is that cloud.
    VSTree->SetFocusedNode(node);
    if (node) VSTree->SetSelected(node, true);
  }
  VSTree->Invalidate();
}

// Fits the number of rows to the model, then rewrites the pointer in every row. Rows are reused:
// with 5 rows and 3 clouds the last two rows go and the first three get new pointers. Selection
// therefore sticks to the row position, not to the cloud. Returns the row of aCloud, or null when
// it is not in the model.
PVirtualNode TFramePointCloudTable::PopulateVSTreeContent(const pclPointCloudProxyClass* aCloud) {
  VSTree->BeginUpdate();
  TZqScopeExit endUpdate([this] { VSTree->EndUpdate(); });
  const unsigned wanted = p_Model ? static_cast<unsigned>(p_Model->GetNumberOfPointClouds()) : 0;
  while (VSTree->GetRootNodeCount() > wanted) VSTree->DeleteNode(VSTree->GetLast());
  while (VSTree->GetRootNodeCount() < wanted) VSTree->AddChild(nullptr);
  PVirtualNode found = nullptr;
  // The model counts its clouds from 1. With no model there are no rows left at this point, so the
  // loop does not touch p_Model.
  int i = 1;
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNextSibling(node), ++i) {
    pclPointCloudProxyClass* cloud = p_Model->GetPointCloud(i);
    *VSTree->GetNodeData<pclPointCloudProxyClass*>(node) = cloud;
    if (cloud == aCloud) found = node;
  }
  return found;
}

// Chooses between the titles for degrees and those for plain coordinates. The latter pair, 1508
// and 1509, is also what AfterConstruction sets at the start.
void TFramePointCloudTable::UpdateVSTreeHeader() {
  const bool degrees = pclPositioningShowsDegrees(p_PositioningMethod);
  VSTree->GetHeader().GetColumns()[colFirst]->SetText(pclText(degrees ? 1510 : 1508));
  VSTree->GetHeader().GetColumns()[colSecond]->SetText(pclText(degrees ? 1511 : 1509));
}

// Null for no row, and also for a row whose cloud was just deleted and whose pointer was cleared.
pclPointCloudProxyClass* TFramePointCloudTable::NodeCloud(PVirtualNode aNode) const {
  if (!aNode) return nullptr;
  return *VSTree->GetNodeData<pclPointCloudProxyClass*>(aNode);
}

PVirtualNode TFramePointCloudTable::FindNode(const pclPointCloudProxyClass* aCloud) const {
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNext(node))
    if (NodeCloud(node) == aCloud) return node;
  return nullptr;
}

// The neighbour that takes over when a single row goes: the one below, or the one above for the
// last row. Null when it is the only row.
PVirtualNode TFramePointCloudTable::GetNextNode(PVirtualNode aNode) const {
  if (!aNode) return nullptr;
  PVirtualNode next = VSTree->GetNext(aNode);
  return next ? next : VSTree->GetPrevious(aNode);
}

// One step of a search that first runs down and, once at the end, only up. aForward carries the
// direction between calls. With rows A, B, C, D, where C and D are to go and C is current, the
// steps are C, D, back to C, then B. Without the remembered direction the search would swing
// between C and D forever.
PVirtualNode TFramePointCloudTable::GetNextNode(PVirtualNode aNode, bool& aForward) const {
  if (!aNode) return nullptr;
  if (aForward) {
    if (PVirtualNode next = VSTree->GetNext(aNode)) return next;
    aForward = false;
  }
  return VSTree->GetPrevious(aNode);
}

// Rebuilds the list of selected clouds and both counts in one pass, unless they are still valid.
// Everything that reads p_SelNodes or the counts has to come through here first.
void TFramePointCloudTable::CheckSelNodes() {
  if (p_SelNodesValid) return;
  p_SelNodes.clear();
  p_SNVisibleCount = 0;
  p_SNInvisibleCount = 0;
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNext(node)) {
    pclPointCloudProxyClass* cloud = NodeCloud(node);
    if (!VSTree->GetSelected(node) || !cloud) continue;
    p_SelNodes.push_back(cloud);
    // The condition picks which counter is raised. Three selected clouds of which one is hidden
    // give 2 visible and 1 invisible.
    ++(cloud->GetViewing() ? p_SNVisibleCount : p_SNInvisibleCount);
  }
  p_SelNodesValid = true;
}

int TFramePointCloudTable::GetNumberOfSelNodes() {
  CheckSelNodes();
  return static_cast<int>(p_SelNodes.size());
}

pclPointCloudProxyClass* TFramePointCloudTable::GetSelNode(int i) {
  CheckSelNodes();
  // Counted from 1 like the model's clouds. An index outside the list, 0 included, makes at()
  // throw std::out_of_range.
  return p_SelNodes.at(static_cast<size_t>(i - 1));
}

bool TFramePointCloudTable::IsColumnEnabled(TColumnIndex aColumn) const {
  if (p_Presentation) return aColumn == colView;
  return aColumn == colName || aColumn == colView || aColumn == colMouseMove ||
         (aColumn >= colFirst && aColumn <= colPitch) || aColumn == colDelete;
}

bool TFramePointCloudTable::DoGetEditEnabled(TColumnIndex aColumn) const {
  return !p_Presentation && IsEditableColumn(aColumn);
}

bool TFramePointCloudTable::FileNotFound(PVirtualNode aNode) const {
  pclPointCloudProxyClass* cloud = NodeCloud(aNode);
  return cloud && !cloud->FilenameValid();
}

// Measures with a scratch bitmap that carries the tree's font, so the text fits as drawn although
// no paint canvas is at hand here.
std::string TFramePointCloudTable::ShortFileName(const std::string& aFileName, int aWidth) const {
  TBitmap scratch;
  TZqCanvas canvas(scratch);
  canvas.GetFont() = VSTree->GetFont();
  return pclMinimizeName(aFileName, [&canvas](const std::string& s) { return canvas.TextWidth(s); }, aWidth);
}

std::string TFramePointCloudTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  pclPointCloudProxyClass* cloud = NodeCloud(aNode);
  if (!cloud) return "";
  const TPoint3D& origin = cloud->GetOrigin();
  switch (aColumn) {
    case colName:
      return cloud->GetName();
    case colFile:
      return ShortFileName(cloud->GetFilename(), VSTree->GetHeader().GetColumns()[colFile]->GetWidth() - 16);
    case colPoints:
      return pclFormatThousands(cloud->GetNumberOfPoints(), 0);
    case colType:
      return ScaningMethodToCaption(cloud->GetFileFormat().ScaningMethod);
    case colFirst:
    case colSecond:
      // The subtraction turns the column into a coordinate index, 0 for colFirst, so colSecond has
      // to stay directly behind it.
      return p_Converter ? pclPositionText(*p_Converter, p_PositioningMethod, origin, aColumn - colFirst, false) : "";
    case colHeight:
      // The vertical axis is y, so the height is not among the two coordinates the converter
      // handles.
      return FormatFixed(origin.y, 3);
    case colYaw:
      // The cloud keeps its angles in radians while the table shows and accepts degrees: 90 in the
      // cell is about 1.571 in the cloud.
      return FormatFixed(RadToDeg(cloud->GetAngle()), 3);
    case colRoll:
      return FormatFixed(RadToDeg(cloud->GetRollAngle()), 3);
    case colPitch:
      return FormatFixed(RadToDeg(cloud->GetPitchAngle()), 3);
    case colGPSTimeMin:
      return pclFormatThousands(cloud->GetGPSTimeMin(), 3);
    case colGPSTimeMax:
      return pclFormatThousands(cloud->GetGPSTimeMax(), 3);
    default:
      return "";
  }
}

// Writes an edited cell back to its cloud. The origin is changed in a copy and set as a whole, so
// the components not edited keep their values. The early returns leave without DoChange, because
// nothing was changed.
void TFramePointCloudTable::VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
  pclPointCloudProxyClass* cloud = NodeCloud(aNode);
  if (!cloud || !DoGetEditEnabled(aColumn)) return;
  TPoint3D origin = cloud->GetOrigin();
  switch (aColumn) {
    case colName:
      cloud->SetName(aText);
      break;
    case colFirst:
    case colSecond: {
      if (!p_Converter) return;
      if (auto moved = pclEditedPosition(*p_Converter, p_PositioningMethod, origin, aColumn - colFirst, aText, false))
        cloud->SetOrigin(*moved);
      break;
    }
    case colHeight:
      origin.y = StrToFloat(aText);
      cloud->SetOrigin(origin);
      break;
    case colYaw:
      cloud->SetAngle(DegToRad(StrToFloat(aText)));
      break;
    case colRoll:
      cloud->SetRollAngle(DegToRad(StrToFloat(aText)));
      break;
    case colPitch:
      cloud->SetPitchAngle(DegToRad(StrToFloat(aText)));
      break;
    default:
      return;
  }
  DoChange();
}

// Typing in a text or number column opens the cell editor with the typed key; a space toggles the
// two image columns. Deleting has no key here, and in a presentation only the visibility can be
// toggled.
void TFramePointCloudTable::VSTreeKeyPress(char aKey) {
  PVirtualNode node = VSTree->GetFocusedNode();
  if (!node) return;
  const TColumnIndex column = VSTree->GetFocusedColumn();
  bool act = false;
  if (p_Presentation) {
    act = aKey == ' ' && column == colView;
  } else if (column == colName) {
    if (pclKeyStartsEditing(aKey, true)) pclStartEditingWith(*VSTree, node, column, aKey);
  } else if (column == colView || column == colMouseMove) {
    act = aKey == ' ';
  } else if (column >= colFirst && column <= colPitch) {
    if (pclKeyStartsEditing(aKey, false)) pclStartEditingWith(*VSTree, node, column, aKey);
  }
  if (act && DoActionByControl(node, column)) {
    VSTree->RepaintNode(node);
    DoChange();
  }
}

// Acts only on clicks that hit the image itself, so a click elsewhere in the cell merely selects
// the row.
void TFramePointCloudTable::VSTreeMouseUp(TMouseButton aButton, int aX, int aY) {
  if (aButton != mbLeft) return;
  PVirtualNode node = VSTree->GetNodeAt(aX, aY);
  const TColumnIndex column = VSTree->GetColumnAt(aX);
  if (!node || (column != colView && column != colMouseMove && column != colDelete)) return;
  const int size = column == colView ? kCheckImageSize : ImageList->GetWidth();
  const int height = column == colView ? kCheckImageSize : ImageList->GetHeight();
  const TRect image = pclCentredImageRect(VSTree->GetDisplayRect(node, column), size, height);
  // The right and bottom edges lie outside: an image from 10 to 23 is hit by x from 10 to 22.
  if (aX < image.Left || aX >= image.Right || aY < image.Top || aY >= image.Bottom) return;
  if (!DoActionByControl(node, column)) return;
  // A deletion changes the number of rows and needs the refill, which also drops the row whose
  // pointer was cleared. A toggle concerns one row only.
  if (column == colDelete)
    UpdateEditors(nullptr);
  else
    VSTree->RepaintNode(node);
  DoChange();
}

// Carries out what a click or a space on an image column means. Returns true when something
// changed, and the caller then refreshes the table and calls DoChange.
bool TFramePointCloudTable::DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn) {
  pclPointCloudProxyClass* cloud = NodeCloud(aNode);
  if (!cloud || !p_Model) return false;
  switch (aColumn) {
    case colView: {
      // Refuses another toggle that arrives while a cloud is still loading. The flag is set again
      // on every way out by the scope exit below.
      if (!p_LoadingPCLEnabled) return false;
      p_LoadingPCLEnabled = false;
      TZqScopeExit enable([this] { p_LoadingPCLEnabled = true; });
      cloud->SetViewing(!cloud->GetViewing());
      // Shows the new tick before the read, which can take long.
      UpdateEditors(nullptr);
      // Hiding, or showing a cloud that is already in memory, needs no read.
      if (!cloud->GetViewing() || cloud->GetHasInstance()) return true;
      TZqProgressDlg* dialog = HostProgressDialog();
      if (dialog) {
        dialog->Execute(pclText(150), 1, false);
        dialog->Section(SectionText(*dialog, cloud->GetFilename()));
      }
      // Declared after the other scope exit and so run before it: the dialog is ended first, then
      // toggling is allowed again.
      TZqScopeExit finish([dialog] {
        if (dialog) dialog->Finish(true);
      });
      const bool read = cloud->EnsureRealSubject(dialog);
      ShowLoadMessages(*cloud, read);
      if (read) return true;
      cloud->SetViewing(false);
      return false;
    }
    case colMouseMove:
      if (p_Presentation) return false;
      cloud->SetEditEnabled(!cloud->GetEditEnabled());
      return true;
    case colDelete: {
      if (p_Presentation || p_Model->UsesPointCloud(cloud)) return false;
      // The current cloud moves on before the deletion, while the row still has its neighbours and
      // listeners are not left with a cloud that is gone.
      if (cloud == p_CurrentPointCloud) {
        p_CurrentPointCloud = NodeCloud(GetNextNode(aNode));
        DoChangeCurrent();
      }
      InvalidateSelNodes();
      p_Model->DeletePointCloud(cloud);
      *VSTree->GetNodeData<pclPointCloudProxyClass*>(aNode) = nullptr;
      return true;
    }
    default:
      return false;
  }
}

void TFramePointCloudTable::DoChange() {
  if (TZqOpenGL* view = HostOpenGL()) view->Changed();
  TFrame::DoChange();
}

void TFramePointCloudTable::DoChangeCurrent() {
  if (OnChangeCurrent) OnChangeCurrent(this);
}

// ---------------------------------------------------------------- commands

void TFramePointCloudTable::ShowAll() {
  // Needs a model; the command's condition, at least one cloud, ensures it. Only clouds that were
  // hidden are handed to the loader. They are marked visible beforehand, since the loader takes
  // that mark back from those it cannot read, and a second refill is then needed.
  auto loader = Create<pclLoaderClass>();
  for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i) {
    pclPointCloudProxyClass* cloud = p_Model->GetPointCloud(i);
    if (cloud->GetViewing()) continue;
    cloud->SetViewing(true);
    loader->Add(cloud);
  }
  InvalidateSelNodes();
  UpdateEditors(nullptr);
  loader->Execute();
  if (loader->GetChangedView()) UpdateEditors(nullptr);
  DoChange();
}

void TFramePointCloudTable::HideAll() {
  for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i) p_Model->GetPointCloud(i)->SetViewing(false);
  InvalidateSelNodes();
  UpdateEditors(nullptr);
  DoChange();
}

void TFramePointCloudTable::ShowNodes() {
  auto loader = Create<pclLoaderClass>();
  const int count = GetNumberOfSelNodes();
  for (int i = 1; i <= count; ++i) {
    pclPointCloudProxyClass* cloud = GetSelNode(i);
    if (cloud->GetViewing()) continue;
    cloud->SetViewing(true);
    loader->Add(cloud);
  }
  // The selection is the same as before and all of it is visible now, so the counts are set
  // without a new pass: 2 visible and 1 hidden become 3 and 0. A failed read breaks this, hence
  // the invalidation further down.
  p_SNVisibleCount = count;
  p_SNInvisibleCount = 0;
  UpdateEditors(nullptr);
  if (loader->GetNumberOfNodes() > 0) {
    loader->Execute();
    if (loader->GetChangedView()) {
      InvalidateSelNodes();
      UpdateEditors(nullptr);
    }
  }
  DoChange();
}

void TFramePointCloudTable::HideNodes() {
  const int count = GetNumberOfSelNodes();
  for (int i = 1; i <= count; ++i) GetSelNode(i)->SetViewing(false);
  p_SNVisibleCount = 0;
  p_SNInvisibleCount = count;
  UpdateEditors(ActionHideNodes);
  DoChange();
}

// Changes only how positions are displayed and typed. The origins stay as they are, so DoChange is
// not called.
void TFramePointCloudTable::ChoosePositioningMethod(PositioningMethodType aMethod) {
  p_PositioningMethod = aMethod;
  UpdateVSTreeHeader();
  UpdateEditors(nullptr);
}

void TFramePointCloudTable::LookAt() {
  TZqOpenGL* view = HostOpenGL();
  if (!view || !p_CurrentPointCloud) return;
  p_CurrentPointCloud->LookAt(view);
  // Only the camera moved and no cloud was edited, so the view is refreshed directly and the
  // frame's change event is not raised.
  view->Changed();
}

// Makes sure the points are in memory before an export and returns false after telling the user
// when they are not. A hidden cloud is loaded without becoming visible.
bool TFramePointCloudTable::EnsureLoadedForExport(pclPointCloudProxyClass* aCloud) {
  if (aCloud->GetHasInstance()) return true;
  auto loader = Create<pclLoaderClass>();
  loader->Add(aCloud);
  // Has to be read before Execute, which may clear it.
  const bool wasViewing = aCloud->GetViewing();
  loader->Execute();
  // The loader hides what it could not load; an export does not change the view.
  aCloud->SetViewing(wasViewing);
  if (aCloud->GetHasInstance()) return true;
  pclShowMessageBox(pclMsgDlgType::mtWarning,
                    "The points of '" + aCloud->GetName() + "' could not be loaded; it is not exported.");
  return false;
}

// The target is asked for first, so cancelling the dialog costs no loading. The export's own
// progress starts only after the loader is through.
void TFramePointCloudTable::ExportIt() {
  pclPointCloudProxyClass* cloud = p_CurrentPointCloud;
  if (!cloud || !p_Model) return;
  // A cloud without a file is offered under its own name: "Hall" becomes "Hall.csv".
  std::string name = cloud->GetFilename().empty() ? cloud->GetName() + ".csv" : cloud->GetFullPathFilename();
  name = pclFirstFreeExportName(name);
  auto dialog = Create<TSaveDialog>(nullptr);
  dialog->SetFilter("All files|*.*");
  dialog->SetFileName(name);
  if (!dialog->Execute()) return;
  const std::string target = dialog->GetFileName();
  if (!EnsureLoadedForExport(cloud)) return;
  TZqProgressDlg* progress = HostProgressDialog();
  if (progress) {
    progress->Execute(pclText(192), 1, false);
    progress->Section(SectionText(*progress, target));
  }
  TZqScopeExit finish([progress] {
    if (progress) progress->Finish(true);
  });
  try {
    cloud->SaveToFile(target, p_Model->Settings().ExportFileFormat(), progress);
  } catch (const EZqError& error) {
    pclShowMessageBox(pclMsgDlgType::mtError, error.what());
  }
}

void TFramePointCloudTable::ExportToPCBFile() {
  // Called for its side effect too: it brings p_SelNodes up to date before the list is copied. The
  // copy keeps the loop independent of a selection cache that is reset meanwhile.
  const int count = GetNumberOfSelNodes();
  std::vector<pclPointCloudProxyClass*> clouds(p_SelNodes.begin(), p_SelNodes.end());
  TZqProgressDlg* progress = HostProgressDialog();
  if (progress) progress->Execute("Exporting point cloud to PCB file.", count, false);
  TZqScopeExit finish([progress] {
    if (progress) progress->Finish(true);
  });
  for (pclPointCloudProxyClass* cloud : clouds) {
    if (cloud->GetFilename().empty()) {
      pclShowMessageBox(pclMsgDlgType::mtWarning, "'" + cloud->GetName() + "' has no file to write a PCB file beside.");
      continue;
    }
    // Only the last extension is replaced and the folder is kept: "hall.v2.las" gives
    // "hall.v2.pcb" in the same place.
    const std::string target = fs::path(cloud->GetFullPathFilename()).replace_extension(".pcb").string();
    if (!EnsureLoadedForExport(cloud)) continue;
    if (progress) progress->Section(SectionText(*progress, target));
    try {
      pclExportPointsAsPCB(*cloud, target, progress);
    } catch (const EZqError& error) {
      // A failure is reported and the remaining clouds are still exported.
      pclShowMessageBox(pclMsgDlgType::mtError, error.what());
    }
  }
}

// Deletes the selected clouds that are not in use, in an order that matters: note the rows, find
// the new current cloud while all rows still exist, delete, clear the pointers of the deleted, and
// only then refill.
void TFramePointCloudTable::DeleteSelNodes() {
  if (!VSTree->Focused() || !p_Model) return;
  InvalidateSelNodes();
  CheckSelNodes();
  std::map<PVirtualNode, pclPointCloudProxyClass*> rows;
  for (PVirtualNode node = VSTree->GetFirst(); node; node = VSTree->GetNext(node)) {
    if (!VSTree->GetSelected(node)) continue;
    rows[node] = NodeCloud(node);
    // Rows are reused by the refill, so a selection left in place would pass to whichever cloud
    // moves into the row.
    VSTree->SetSelected(node, false);
  }
  bool forward = true;
  // Starts at the current cloud and walks to the nearest row that is not selected. If every row is
  // selected the result is null and there is no current cloud afterwards.
  PVirtualNode next = FindNode(p_CurrentPointCloud);
  while (next && rows.count(next)) next = GetNextNode(next, forward);
  pclPointCloudProxyClass* newCurrent = NodeCloud(next);
  // Reads the list directly, because GetSelNode could rebuild it from the selection just cleared.
  // A cloud in use stays in the model; the test below sees this by its index, which is 0 only for
  // clouds that are gone.
  for (pclPointCloudProxyClass* cloud : p_SelNodes)
    if (!p_Model->UsesPointCloud(cloud)) p_Model->DeletePointCloud(cloud);
  // Rows of clouds that went must not be read before the refill.
  for (auto& [node, cloud] : rows)
    if (p_Model->IndexOfPointCloud(cloud) == 0) *VSTree->GetNodeData<pclPointCloudProxyClass*>(node) = nullptr;
  p_CurrentPointCloud = newCurrent;
  InvalidateSelNodes();
  UpdateEditors(ActionDeleteSelNodes);
  DoChange();
  // Comes last, so listeners find the rows and the new current cloud already in place.
  DoChangeCurrent();
}

void TFramePointCloudTable::ViewSettingAs() {
  if (!p_CurrentPointCloud) return;
  Owned<TFormPCLFileFormatViewer> viewer = Create<TFormPCLFileFormatViewer>(nullptr);
  viewer->SetFileFormat(p_CurrentPointCloud->GetFileFormat());
  // Centred across the frame and 20 pixels below its top, in screen coordinates: a frame 900 wide
  // and a viewer 500 wide give an offset of 200.
  const TPoint place = ClientToScreen(TPoint{(GetClientWidth() - viewer->GetWidth()) / 2, 20});
  viewer->SetBounds(place.X, place.Y, viewer->GetWidth(), viewer->GetHeight());
  viewer->ShowModal();
}
