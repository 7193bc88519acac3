/*
 * Lets the user pick the point clouds, regions and picture tags that take part in a colour
 * mapping, shape the curve that weighs a picture by distance, and run the mapping. The dialog
 * hands its model and its one filter to two frames: the target frame turns check marks into lists
 * of objects, and the filter frame writes each edit straight into the shared filter.
 * ExecuteMapping then copies the filter and the checked objects into a fresh mapping object.
 * Between DoInitialize and DoFinalize the model also holds temporary street map pictures, which
 * the dialog records so that it can take out just those.
 */
#include "windows/ColorMappingDialog.h"

#include <algorithm>
#include <cmath>

#include "Utils/pclPositionConverter.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudUtils.h"
#include "core/pclMessage.h"
#include "model/pclPointCloudProxy.h"
#include "pictures/pclColorFilter.h"
#include "pictures/pclColorMapping.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "regions/pclRegion.h"
#include "windows/pclWindowUtils.h"

namespace {

constexpr int kHelpTopic = 10279;

// Runs during static initialization, so the hook gets its factory without anyone calling the
// register function by hand. The dialog's constructor mentions the constant only to keep it in
// use.
const bool kRegistered = [] {
  pclRegisterColorMappingDialog();
  return true;
}();

// The step of 0.01 equals the smallest gap that DoUpdateEditor leaves between neighbouring points
// of the curve.
TZqFloatSpinEdit* CurveEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aTop,
                            double aMin, double aMax) {
  TZqFloatSpinEdit* edit = pclMakeSpinEdit(aOwner, aParent, aName, 90, aTop, 80, aMin, aMax, 2);
  edit->SetIncrement(0.01);
  return edit;
}

// Takes the same aTop as the edit beside it and moves down 4 pixels, which brings the caption
// level with the edit's text.
TLabel* Label(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aTop) {
  return CreateControl<TLabel>(aOwner, aParent, aName, 8, aTop + 4, 80, 13);
}

}  // namespace

// Callers get the dialog through the hook as an interface and need not know the form class. The
// component belongs to the aOwner they pass.
void pclRegisterColorMappingDialog() {
  ScanfieldColorMappingDialogHook() = [](TComponent* aOwner) -> IScanfieldColorMappingDialog* {
    return CreateComponent<TFormColorMappingDialog>(aOwner);
  };
}

// ---------------------------------------------------------------- targets

TFrameColorMapping::TFrameColorMapping(TComponent* owner) : TFrameZqCustomEditor(owner) {
  SetName("FrameColorMapping");
  SetBounds(0, 0, 600, 300);
  ActionList = CreateComponent<TActionList>(this);
  ActionList->SetName("ActionList");
  // The arrays run in parallel: index i stands for the same target in each of them, and gives a
  // column 200 pixels wide, so the regions (i = 1) start at x = 200. A new target needs an entry
  // in every array and a higher loop bound.
  TPanel** panels[] = {&PanelPointClouds, &PanelRegions, &PanelPictures};
  const char* panelNames[] = {"PanelPointClouds", "PanelRegions", "PanelPictures"};
  TCheckListBox** lists[] = {&CheckListBoxPointClouds, &CheckListBoxRegions, &CheckListBoxTags};
  const char* listNames[] = {"CheckListBoxPointClouds", "CheckListBoxRegions", "CheckListBoxTags"};
  TButton** alls[] = {&btnAllPointClouds, &btnAllRegions, &btnAllPictures};
  TButton** clears[] = {&btnClearPointClouds, &btnClearRegions, &btnClearPictures};
  const char* allNames[] = {"btnAllPointClouds", "btnAllRegions", "btnAllPictures"};
  const char* clearNames[] = {"btnClearPointClouds", "btnClearRegions", "btnClearPictures"};
  for (int i = 0; i < 3; ++i) {
    *panels[i] = CreateControl<TPanel>(this, this, panelNames[i], i * 200, 0, 200, 24);
    *alls[i] = CreateControl<TButton>(this, *panels[i], allNames[i], 100, 0, 48, 24);
    *clears[i] = CreateControl<TButton>(this, *panels[i], clearNames[i], 150, 0, 48, 24);
    *lists[i] = CreateControl<TCheckListBox>(this, this, listNames[i], i * 200, 24, 200, 276);
  }
}

void TFrameColorMapping::AfterConstruction() {
  TFrameZqCustomEditor::AfterConstruction();
  PanelPointClouds->SetCaption(pclText(2300));
  PanelRegions->SetCaption(pclText(2301));
  PanelPictures->SetCaption(pclText(2302));
  // Each command raises its list's modified flag itself, after the comma, because OnClickCheck
  // reports clicks by the user and not marks set by code. Without the flag the getters would go on
  // answering from the old selection.
  pclCreateCommands(
      this, *ActionList,
      {
          {&ActionSelectAllPCLs, "ActionSelectAllPCLs", 2303, nullptr,
           [this] { CheckAll(*CheckListBoxPointClouds, true), p_PointsCloudModified = true; }, [] { return true; }},
          {&ActionClearPCLs, "ActionClearPCLs", 2304, nullptr,
           [this] { CheckAll(*CheckListBoxPointClouds, false), p_PointsCloudModified = true; }, [] { return true; }},
          {&ActionSelectAllRegions, "ActionSelectAllRegions", 2303, nullptr,
           [this] { CheckAll(*CheckListBoxRegions, true), p_RegionModified = true; }, [] { return true; }},
          {&ActionClearRegions, "ActionClearRegions", 2304, nullptr,
           [this] { CheckAll(*CheckListBoxRegions, false), p_RegionModified = true; }, [] { return true; }},
          {&ActionSelectAllPicTags, "ActionSelectAllPicTags", 2303, nullptr,
           [this] { CheckAll(*CheckListBoxTags, true), p_TagModified = true; }, [] { return true; }},
          {&ActionClearPicTags, "ActionClearPicTags", 2304, nullptr,
           [this] { CheckAll(*CheckListBoxTags, false), p_TagModified = true; }, [] { return true; }},
      });
  btnAllPointClouds->SetAction(ActionSelectAllPCLs);
  btnClearPointClouds->SetAction(ActionClearPCLs);
  btnAllRegions->SetAction(ActionSelectAllRegions);
  btnClearRegions->SetAction(ActionClearRegions);
  btnAllPictures->SetAction(ActionSelectAllPicTags);
  btnClearPictures->SetAction(ActionClearPicTags);
}

// Raises no modified flag; whoever calls this has to do so.
void TFrameColorMapping::CheckAll(TCheckListBox& aList, bool aChecked) {
  for (int i = 0; i < aList.GetItems().GetCount(); ++i) aList.SetChecked(i, aChecked);
}

// A click only marks the list as changed. The vector behind it is rebuilt when a getter next asks
// for it.
void TFrameColorMapping::ConnectEvents() {
  TFrameZqCustomEditor::ConnectEvents();
  CheckListBoxPointClouds->OnClickCheck = [this](TObject*) { p_PointsCloudModified = true; };
  CheckListBoxRegions->OnClickCheck = [this](TObject*) { p_RegionModified = true; };
  CheckListBoxTags->OnClickCheck = [this](TObject*) { p_TagModified = true; };
}

void TFrameColorMapping::DisconnectEvents() {
  for (TCheckListBox* list : {CheckListBoxPointClouds, CheckListBoxRegions, CheckListBoxTags})
    list->OnClickCheck = nullptr;
  TFrameZqCustomEditor::DisconnectEvents();
}

// Refills the lists from the model. Each row carries the model's own object beside its name, and
// Rebuild later casts it back, so the rows must not outlive those objects.
void TFrameColorMapping::DoSetupEditor() {
  TFrameZqCustomEditor::DoSetupEditor();
  for (TCheckListBox* list : {CheckListBoxPointClouds, CheckListBoxRegions, CheckListBoxTags})
    list->GetItems().Clear();
  // Without a model the lists stay empty and the three counts come out as 0.
  if (p_Model) {
    for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i)
      CheckListBoxPointClouds->GetItems().AddObject(p_Model->GetPointCloud(i)->GetName(), p_Model->GetPointCloud(i));
    for (int i = 1; i <= p_Model->GetNumberOfRegions(); ++i)
      CheckListBoxRegions->GetItems().AddObject(p_Model->GetRegion(i)->GetName(), p_Model->GetRegion(i));
    pclPictureTagCollectionClass& tags = p_Model->PictureTags();
    for (int i = 1; i <= tags.GetNumberOfTags(); ++i) CheckListBoxTags->GetItems().AddObject(tags.GetTag(i)->GetName(), tags.GetTag(i));
  }
  for (TCheckListBox* list : {CheckListBoxPointClouds, CheckListBoxRegions, CheckListBoxTags}) CheckAll(*list, true);
  // The cached vectors may still point into a former model. Raising all three flags makes the
  // first getter call replace them.
  p_PointsCloudModified = p_RegionModified = p_TagModified = true;
}

// Brings one cached vector up to date with the check marks, and returns at once while nothing has
// changed. The vector holds checked rows only, in list order: with rows 1 and 3 of three checked
// it has two entries, and the second is row 3.
template <class T>
void TFrameColorMapping::Rebuild(TCheckListBox& aList, std::vector<T*>& aItems, bool& aModified) {
  if (!aModified) return;
  aItems.clear();
  for (int i = 0; i < aList.GetItems().GetCount(); ++i)
    if (aList.GetChecked(i)) aItems.push_back(dynamic_cast<T*>(aList.GetItems().GetObject(i)));
  aModified = false;
}

// Count and item getters both rebuild first, so either may be called first and they agree as long
// as no mark changes in between.
int TFrameColorMapping::GetNumberOfPointClouds() {
  Rebuild(*CheckListBoxPointClouds, p_PointsClouds, p_PointsCloudModified);
  return static_cast<int>(p_PointsClouds.size());
}
// i counts from 1 over the checked clouds, not over the rows. A number outside 1..count makes at()
// throw std::out_of_range; for 0, the -1 becomes the largest size_t and throws as well.
pclPointCloudProxyClass* TFrameColorMapping::GetPointCloud(int i) {
  Rebuild(*CheckListBoxPointClouds, p_PointsClouds, p_PointsCloudModified);
  return p_PointsClouds.at(static_cast<size_t>(i - 1));
}
int TFrameColorMapping::GetNumberOfRegions() {
  Rebuild(*CheckListBoxRegions, p_Regions, p_RegionModified);
  return static_cast<int>(p_Regions.size());
}
pclCustomRegionClass* TFrameColorMapping::GetRegion(int i) {
  Rebuild(*CheckListBoxRegions, p_Regions, p_RegionModified);
  return p_Regions.at(static_cast<size_t>(i - 1));
}
int TFrameColorMapping::GetNumberofTags() {
  Rebuild(*CheckListBoxTags, p_Tags, p_TagModified);
  return static_cast<int>(p_Tags.size());
}
pclCustomPictureTagClass* TFrameColorMapping::GetTag(int i) {
  Rebuild(*CheckListBoxTags, p_Tags, p_TagModified);
  return p_Tags.at(static_cast<size_t>(i - 1));
}

// ---------------------------------------------------------------- filter

TFrameColorFilter::TFrameColorFilter(TComponent* owner) : TFrameZqCustomEditor(owner) {
  SetName("FrameColorFilter");
  SetBounds(0, 0, 600, 300);
  LabelLaserLength = Label(this, this, "LabelLaserLength", 8);
  EditLaserLength = pclMakeSpinEdit(this, this, "EditLaserLength", 120, 8, 80, 0.1, 1000, 0);
  EditLaserLength->SetIncrement(1);
  GroupBoxNearClicpVariables = CreateControl<TGroupBox>(this, this, "GroupBoxNearClicpVariables", 8, 40, 180, 80);
  NearClipDistanceLabel = Label(this, GroupBoxNearClicpVariables, "NearClipDistanceLabel", 20);
  // The distances of the curve run on a scale from 0 to 1, unlike the laser length above. The
  // limits given here are only the starting ones: DoUpdateEditor narrows those of the distances
  // and the interval to fit the current curve.
  EditNearClipDistance = CurveEdit(this, GroupBoxNearClicpVariables, "EditNearClipDistance", 20, 0, 0.9);
  NearClipValueLabel = Label(this, GroupBoxNearClicpVariables, "NearClipValueLabel", 48);
  EditNearClipAlpha = CurveEdit(this, GroupBoxNearClicpVariables, "EditNearClipAlpha", 48, 0, 1);
  GroupBoxPeakVariables = CreateControl<TGroupBox>(this, this, "GroupBoxPeakVariables", 8, 124, 180, 80);
  PeakDistanceLabel = Label(this, GroupBoxPeakVariables, "PeakDistanceLabel", 20);
  EditPeakDistance = CurveEdit(this, GroupBoxPeakVariables, "EditPeakDistance", 20, 0.05, 0.95);
  PeakIntervalLabel = Label(this, GroupBoxPeakVariables, "PeakIntervalLabel", 48);
  EditPeakInterval = CurveEdit(this, GroupBoxPeakVariables, "EditPeakInterval", 48, 0.01, 0.95);
  GroupBoxFarClipVariables = CreateControl<TGroupBox>(this, this, "GroupBoxFarClipVariables", 8, 208, 180, 80);
  farClipDistanceLabel = Label(this, GroupBoxFarClipVariables, "farClipDistanceLabel", 20);
  EditFarClipDistance = CurveEdit(this, GroupBoxFarClipVariables, "EditFarClipDistance", 20, 0.1, 1);
  FarClipValueLabel = Label(this, GroupBoxFarClipVariables, "FarClipValueLabel", 48);
  EditFarClipAlpha = CurveEdit(this, GroupBoxFarClipVariables, "EditFarClipAlpha", 48, 0, 1);
  PaintBoxGraphPanel = CreateControl<TPanel>(this, this, "PaintBoxGraphPanel", 200, 40, 390, 250);
  PaintBoxGraph = CreateControl<TZqPaintBox>(this, PaintBoxGraphPanel, "PaintBoxGraph", 0, 0, 390, 250);
  PaintBoxGraph->SetAlign(alClient);
  // Set here and not in ConnectEvents, so the graph is drawn even while the edit events are
  // disconnected.
  PaintBoxGraph->OnPaint = [this](TObject*) { PaintBoxGraphPaint(); };
}

void TFrameColorFilter::AfterConstruction() {
  TFrameZqCustomEditor::AfterConstruction();
  LabelLaserLength->SetCaption(pclText(2200));
  GroupBoxNearClicpVariables->SetCaption(pclText(2201));
  GroupBoxPeakVariables->SetCaption(pclText(2202));
  GroupBoxFarClipVariables->SetCaption(pclText(2203));
  for (TLabel* l : {NearClipDistanceLabel, PeakDistanceLabel, farClipDistanceLabel}) l->SetCaption(pclText(2204));
  for (TLabel* l : {NearClipValueLabel, FarClipValueLabel}) l->SetCaption(pclText(2205));
  PeakIntervalLabel->SetCaption(pclText(2206));
}

// Connecting, and disconnecting, both walk this list, so an edit added here gets both.
// EditLaserLength is left out because it changes the model and not the filter.
std::vector<TZqFloatSpinEdit*> TFrameColorFilter::CurveEdits() const {
  return {EditNearClipDistance, EditNearClipAlpha, EditPeakDistance,
          EditPeakInterval,     EditFarClipDistance, EditFarClipAlpha};
}

void TFrameColorFilter::ConnectEvents() {
  TFrameZqCustomEditor::ConnectEvents();
  // The handler captures its own edit, which is how CurveEditChange knows the value to store.
  for (TZqFloatSpinEdit* edit : CurveEdits()) edit->OnChange = [this, edit](TObject*) { CurveEditChange(edit); };
  EditLaserLength->OnChange = [this](TObject*) { EditLaserLengthChange(); };
}

void TFrameColorFilter::DisconnectEvents() {
  for (TZqFloatSpinEdit* edit : CurveEdits()) edit->OnChange = nullptr;
  EditLaserLength->OnChange = nullptr;
  TFrameZqCustomEditor::DisconnectEvents();
}

// Shows the model's length and the filter's curve. The edit that caused the update is not written
// back, so the user's input is left alone while it is being typed.
void TFrameColorFilter::DoUpdateEditor(TComponent* aUpdateFrom) {
  TFrameZqCustomEditor::DoUpdateEditor(aUpdateFrom);
  if (p_Model && aUpdateFrom != EditLaserLength)
    EditLaserLength->SetValue(p_Model->Settings().Defaults().LaserReachLength());
  if (!p_FilterP) return;
  const pclFilterForPerspectiveClass& f = *p_FilterP;
  // The limits keep the points in order with a gap of 0.01. With near 0.1, peak 0.4, interval 0.2
  // and far 0.9, near may go up to 0.39, far down to 0.61, the interval up to 0.49 and the peak
  // from 0.11 to 0.88. They come before the values, so that each value meets limits of the same
  // curve.
  EditNearClipDistance->SetMaxValue(f.PeakDistance() - 0.01);
  EditFarClipDistance->SetMinValue(f.PeakDistance() + f.PeakInterval() + 0.01);
  EditPeakInterval->SetMaxValue(f.FarClipDistance() - f.PeakDistance() - 0.01);
  // The gap is 0.02 here because the interval needs 0.01 of its own, the least its edit allows,
  // besides the 0.01 before the far point.
  EditPeakDistance->SetMaxValue(f.FarClipDistance() - 0.02);
  EditPeakDistance->SetMinValue(f.NearClipDistance() + 0.01);
  const std::pair<TZqFloatSpinEdit*, double> values[] = {
      {EditNearClipDistance, f.NearClipDistance()}, {EditNearClipAlpha, f.NearClipAlpha()},
      {EditPeakDistance, f.PeakDistance()},         {EditPeakInterval, f.PeakInterval()},
      {EditFarClipDistance, f.FarClipDistance()},   {EditFarClipAlpha, f.FarClipAlpha()}};
  for (const auto& [edit, value] : values)
    if (edit != aUpdateFrom) edit->SetValue(value);
}

void TFrameColorFilter::CurveEditChange(TZqFloatSpinEdit* aEdit) {
  if (!p_FilterP) return;
  pclFilterForPerspectiveClass& f = *p_FilterP;
  const double v = aEdit->GetValue();
  // The last branch takes whatever is not named before it, which today is EditFarClipAlpha.
  // Another edit in CurveEdits needs a branch of its own.
  if (aEdit == EditNearClipDistance) f.setNearClipDistance(v);
  else if (aEdit == EditNearClipAlpha) f.setNearClipAlpha(v);
  else if (aEdit == EditPeakDistance) f.setPeakDistance(v);
  else if (aEdit == EditPeakInterval) f.SetPeakInterval(v);
  else if (aEdit == EditFarClipDistance) f.setFarClipDistance(v);
  else f.setFarClipAlpha(v);
  // Both slopes follow from the points, so they are worked out after the new value is stored. From
  // near (0.1, 0.4) to a peak at 0.4 the rise is 0.6 / 0.3 = 2; from the peak's end at 0.6 to far
  // (0.9, 0.4) the fall is -0.6 / 0.3 = -2.
  f.SetSlope(0, (1 - f.NearClipAlpha()) / (f.PeakDistance() - f.NearClipDistance()));
  f.SetSlope(1, (f.FarClipAlpha() - 1) / (f.FarClipDistance() - (f.PeakDistance() + f.PeakInterval())));
  // Passing the edit keeps its own text untouched while the limits of its neighbours move.
  UpdateEditor(aEdit);
  // The interval's limit moved with the peak: store what the edit holds now.
  if (aEdit == EditPeakDistance) CurveEditChange(EditPeakInterval);
  // After a peak move the nested call has already come through here, so a change of the peak is
  // announced and painted twice.
  DoChange();
  PaintBoxGraph->Repaint();
}

// Takes effect at once, without waiting for btnExecute: the length becomes the model's default and
// is then pushed into the objects that already exist.
void TFrameColorFilter::EditLaserLengthChange() {
  if (!p_Model) return;
  const double length = EditLaserLength->GetValue();
  p_Model->Settings().Defaults().SetLaserReachLength(length);
  // Only photos have their frustum changed here; other kinds of picture fail the cast and are
  // passed over.
  for (int i = 1; i <= p_Model->GetNumberOfPictures(); ++i)
    if (auto* photo = dynamic_cast<pclPhotoProxyClass*>(p_Model->Pictures().GetProxy(i)))
      photo->GetFrustum().SetFarDistance(length);
  for (int i = 1; i <= p_Model->GetNumberOfLocations(); ++i) p_Model->Locations().GetLocation(i)->SetRadius(length);
  RefreshOpenGL();
}

// Draws the curve from the filter, not from the edits, so the filter has to be up to date before a
// repaint.
void TFrameColorFilter::PaintBoxGraphPaint() {
  if (!p_FilterP) return;
  const pclFilterForPerspectiveClass& f = *p_FilterP;
  TZqCanvas& canvas = *PaintBoxGraph->GetCanvas();
  const int W = PaintBoxGraph->GetClientWidth(), H = PaintBoxGraph->GetClientHeight();
  // Both map 0..1 onto the box less a margin of 10 pixels, with y turned over because pixels count
  // downwards. At 390 by 250, a distance of 0.5 lands on x = 195, a weight of 1 on y = 10 and a
  // weight of 0 on y = 240.
  auto x = [W](double d) { return static_cast<int>(std::lround(d * (W - 20))) + 10; };
  auto y = [H](double a) { return static_cast<int>(std::lround((1 - a) * (H - 20))) + 10; };
  // A reference to the canvas's own pen: each change below applies to the lines drawn after it,
  // and the last line of the method puts the default back.
  TZqPen& pen = canvas.GetPen();
  pen = TZqPen{};
  pen.Width = 2;
  // Level at the near value up to the near point, up to full weight at the peak, level across the
  // interval, down to the far point and level again. The plain 10 used as a height is y(1).
  canvas.Polyline({{10, y(f.NearClipAlpha())},
                   {x(f.NearClipDistance()), y(f.NearClipAlpha())},
                   {x(f.PeakDistance()), 10},
                   {x(f.PeakDistance() + f.PeakInterval()), 10},
                   {x(f.FarClipDistance()), y(f.FarClipAlpha())},
                   {W - 10, y(f.FarClipAlpha())}});
  pen.Width = 1;
  canvas.Polyline({{10, 10}, {10, H - 10}, {W - 10, H - 10}});
  pen.Style = psDot;
  // Drops a dotted line from a point of the curve to the distance axis.
  auto drop = [&](TColor aColour, int aX, int aY) {
    pen.Color = aColour;
    canvas.Polyline({{aX, aY}, {aX, H - 10}});
  };
  drop(clRed, x(f.NearClipDistance()), y(f.NearClipAlpha()));
  drop(clGreen, x(f.PeakDistance()), 10);
  drop(clGreen, x(f.PeakDistance() + f.PeakInterval()), 10);
  drop(clBlue, x(f.FarClipDistance()), y(f.FarClipAlpha()));
  pen = TZqPen{};
}

// ---------------------------------------------------------------- dialog

TFormColorMappingDialog::TFormColorMappingDialog(TComponent* owner) : TFormZqCustomEditor(owner) {
  (void)kRegistered;
  SetName("FormColorMappingDialog");
  SetBounds(0, 0, 620, 470);
  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 0, 0, 620, 320);
  TabSheetTarget = CreateControl<TTabSheet>(this, PageControl, "TabSheetTarget", 0, 0, 612, 292);
  TabSheetTarget->SetPageControl(PageControl);
  TabSheetFilter = CreateControl<TTabSheet>(this, PageControl, "TabSheetFilter", 0, 0, 612, 292);
  TabSheetFilter->SetPageControl(PageControl);
  // The dialog owns the frames, while the tab sheets are only their parents on screen.
  FrameColorMapping = CreateComponent<TFrameColorMapping>(this);
  FrameColorMapping->SetParent(TabSheetTarget);
  FrameColorFilter = CreateComponent<TFrameColorFilter>(this);
  FrameColorFilter->SetParent(TabSheetFilter);
  FramePictureManagerSettingEditor = CreateComponent<TFramePclPictureManagerSettingEditor>(this);
  FramePictureManagerSettingEditor->SetParent(this);
  FramePictureManagerSettingEditor->SetBounds(0, 324, 300, 52);
  btnExecute = CreateControl<TButton>(this, this, "btnExecute", 370, 430, 75, 25);
  btnExecute->SetDefault(true);
  // The modal result closes the dialog and OnClick does the work. The handler runs to its end
  // before the modal loop can finish, so the frames are still there to be read.
  btnExecute->SetModalResult(mrOk);
  btnExecute->OnClick = [this](TObject*) { ExecuteMapping(); };
  btnCancel = CreateControl<TButton>(this, this, "btnCancel", 450, 430, 75, 25);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnHelp = CreateControl<TButton>(this, this, "btnHelp", 530, 430, 75, 25);
  btnHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(kHelpTopic);
  };
}

void TFormColorMappingDialog::AfterConstruction() {
  TFormZqCustomEditor::AfterConstruction();
  // The filter has to exist before DoSetupEditor lends its plain pointer to the filter frame. The
  // dialog stays its owner.
  p_ColorFilter = Create<pclFilterForPerspectiveClass>();
  SetCaption(pclText(2400));
  TabSheetTarget->SetCaption(pclText(2401));
  TabSheetFilter->SetCaption(pclText(2402));
  btnExecute->SetCaption(pclText(2403));
  btnCancel->SetCaption(pclText(2404));
  btnHelp->SetCaption(pclText(2405));
}

void TFormColorMappingDialog::BeforeDestruction() {
  // Done while p_Model is still set, since the temporary objects can only be removed through it.
  ClearStreetMaps();
  p_ColorFilter.reset();
  TFormZqCustomEditor::BeforeDestruction();
}

// Setting the same model again keeps its street maps. A new one gets none here, as DoInitialize
// adds them, and the frames learn of it at the next DoSetupEditor.
void TFormColorMappingDialog::SetModel(PointCloudModelClass* aModel) {
  if (aModel == p_Model) return;
  // Street maps added to the old model leave it first.
  ClearStreetMaps();
  p_Model = aModel;
}

void TFormColorMappingDialog::DoInitialize() {
  TFormZqCustomEditor::DoInitialize();
  PopulateStreetMaps();
}

// Counterpart of DoInitialize: the street maps leave the model when the dialog is done with it.
void TFormColorMappingDialog::DoFinalize() {
  TFormZqCustomEditor::DoFinalize();
  ClearStreetMaps();
}

void TFormColorMappingDialog::ConnectEvents() { TFormZqCustomEditor::ConnectEvents(); }
void TFormColorMappingDialog::DisconnectEvents() { TFormZqCustomEditor::DisconnectEvents(); }

// Each frame gets its model, and the filter frame its filter, before SetupEditor, which fills the
// controls from them. The list of tags is a snapshot, so a tag added to the model later is not in
// it.
void TFormColorMappingDialog::DoSetupEditor() {
  TFormZqCustomEditor::DoSetupEditor();
  FrameColorMapping->SetModel(p_Model);
  FrameColorMapping->SetupEditor();
  FrameColorFilter->SetModel(p_Model);
  FrameColorFilter->SetFilterP(p_ColorFilter.get());
  FrameColorFilter->SetupEditor();
}

// With nullptr no edit counts as the source, so the frames refresh all their values.
void TFormColorMappingDialog::DoUpdateEditor(TComponent* aUpdateFrom) {
  TFormZqCustomEditor::DoUpdateEditor(aUpdateFrom);
  FrameColorMapping->UpdateEditor(nullptr);
  FrameColorFilter->UpdateEditor(nullptr);
  FramePictureManagerSettingEditor->UpdateEditor(nullptr);
}

// Gives each street map cell of the open project a location and a picture in the model, all under
// one tag, so that cells can colour a cloud as photos do. Does nothing more than clear the old
// ones when there is no model or no open project.
void TFormColorMappingDialog::PopulateStreetMaps() {
  ClearStreetMaps();
  IZqProjectForRoad* project = ZqOpenProject();
  if (!p_Model || !project) return;
  pclPictureTagCollectionClass& tags = p_Model->PictureTags();
  // Has to be asked before GetStreetMapTag. Afterwards a tag is there either way, and nothing
  // would tell whether this dialog must delete it again.
  const bool existed = std::any_of(tags.begin(), tags.end(), [](const auto& aTag) {
    return dynamic_cast<pclStreetMapTagClass*>(aTag.get()) != nullptr;
  });
  auto converter = Create<pclPositionConverterClass>(project);
  pclCustomPictureTagClass* tag = tags.GetStreetMapTag();
  const int count = project->GetStreetMapCellCount();
  for (int i = 1; i <= count; ++i) {
    IZqStreetMapCell* cell = project->GetStreetMapCell(i);
    if (!cell) continue;
    pclShootingLocationClass* location = p_Model->Locations().AddNew();
    // The location sits in the middle of its cell: an x range of 0 to 100 gives 50.
    location->SetPosition(converter->XYtoDPos(
        ZqPointType{(cell->GetMinX() + cell->GetMaxX()) / 2, (cell->GetMinY() + cell->GetMaxY()) / 2}, 0));
    auto* map = p_Model->Pictures().AddNew<pclStreetMapProxyClass>(location);
    if (auto* pictures = dynamic_cast<pclPictureLocationClass*>(location)) pictures->AddPicture(map);
    map->SetTag(tag);
    map->SetMapCell(cell);
    // Both are noted, since ClearStreetMaps removes only what these two lists name.
    p_StreetMapLocations.push_back(location);
    p_StreetMaps.push_back(map);
  }
  // No usable cell was found, so a tag made just for this call goes again, while one that was
  // there before stays.
  if (p_StreetMaps.empty()) {
    if (!existed) tags.DeleteTag(tag);
    return;
  }
  p_StreetMapTag = tag;
  p_StreetMapTagCreated = !existed;
}

// Takes out what PopulateStreetMaps added, and may be called at any time: once the lists are empty
// a further call changes nothing.
void TFormColorMappingDialog::ClearStreetMaps() {
  if (p_Model) {
    // Indices count from 1, so a value above 0 means the object is still in the model. Each one is
    // looked up before it is deleted, because it may have gone in the meantime, for instance along
    // with its location.
    for (pclShootingLocationClass* location : p_StreetMapLocations)
      if (p_Model->Locations().IndexOf(location) > 0) p_Model->Locations().Delete(location);
    for (pclStreetMapProxyClass* map : p_StreetMaps)
      if (p_Model->Pictures().IndexOf(map) > 0) p_Model->Pictures().Delete(map);
    // The tag goes last, after the pictures that carry it, and only if this dialog brought it in.
    if (p_StreetMapTag && p_StreetMapTagCreated && p_Model->PictureTags().IndexOfTag(p_StreetMapTag) > 0)
      p_Model->PictureTags().DeleteTag(p_StreetMapTag);
  }
  // Forgotten even without a model, so that no pointer is later tried on another one.
  p_StreetMapLocations.clear();
  p_StreetMaps.clear();
  p_StreetMapTag = nullptr;
  p_StreetMapTagCreated = false;
}

// Gathers the choices of both frames into a mapping that lives for this call only, and runs it.
// Without a model it does nothing.
void TFormColorMappingDialog::ExecuteMapping() {
  if (!p_Model) return;
  auto mapping = Create<pclColorMappingClass>();
  auto messages = Create<pclMessageClass>();
  mapping->SetModel(p_Model);
  // Assigns the edited curve to the mapping's own perspective filter; the dialog's filter is only
  // read.
  mapping->GetColorFilter(pclProjectionType::_prPerspective).Assign(*p_ColorFilter);
  // Asking for the count on each pass costs little, as Rebuild returns at once when no mark has
  // changed.
  for (int i = 1; i <= FrameColorMapping->GetNumberOfPointClouds(); ++i)
    mapping->AddEnablePCL(FrameColorMapping->GetPointCloud(i));
  for (int i = 1; i <= FrameColorMapping->GetNumberOfRegions(); ++i)
    mapping->AddEnableRegion(FrameColorMapping->GetRegion(i));
  for (int i = 1; i <= FrameColorMapping->GetNumberofTags(); ++i)
    mapping->AddEnablePictureTag(FrameColorMapping->GetTag(i));
  // A failed validation does not end the run by itself: the messages are shown with a question,
  // and only the answer No stops here.
  if (!mapping->Validate(messages.get())) {
    pclCopyMessages(*messages);
    if (pclShowMessages(*messages, mbYesNo, pclText(2406)) == mrNo) return;
  }
  // Without application services the mapping runs with no progress dialog.
  mapping->Execute(theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr);
  RefreshOpenGL();
}
