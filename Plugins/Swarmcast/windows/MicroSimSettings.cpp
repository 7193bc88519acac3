/*
 * Runs the plug-in's settings window: it builds the four pages in code, connects their events, and
 * keeps the simulation tree, plan view, time bar and detail strip on one current simulation,
 * p_Simulation. A tree click goes through ToggleTreeViewCheckBoxes and MakeCurrent to
 * DisplaySimulation, which refreshes the controls and the plan. A click in the plan is resolved
 * during painting: the mouse release notes the point and DrawInPaintBox looks for the element
 * under it. Tree nodes hold bare pointers to simulations, elements and model instances, so the
 * tree has to be cleared or refilled when one of these goes. Plan y and project z run in opposite
 * directions and convert as distancenorth minus the value.
 */
#include "MicroSimSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MicroSimPlaylist.h"
#include "SwarmcastResIDs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqRoads.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"
#include "model/SpatialTransformation.h"
#include "shell/SwarmcastMain.h"

namespace {

// The bounds are set before the alignment. With alNone they are final; with another alignment they
// give the starting size and the position by which the parent orders controls docked to the same
// side.
template <class T>
T* Make(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop, int aWidth,
        int aHeight, TAlign aAlign = alNone) {
  T* control = CreateControl<T>(aOwner, aParent, aName, aLeft, aTop, aWidth, aHeight);
  if (aAlign != alNone) control->SetAlign(aAlign);
  return control;
}

// For components without bounds, such as image lists, menus, timers and dialogs. The owner frees
// them, so the window's pointers to them need no deletion.
template <class T>
T* MakeComponent(TComponent* aOwner, const std::string& aName) {
  T* component = CreateComponent<T>(aOwner);
  component->SetName(aName);
  return component;
}

// aImage is an index into the image list of the page control, so it has to follow the order of the
// pictures in TabImageList.
TTabSheet* MakeSheet(TComponent* aOwner, TPageControl* aPages, const std::string& aName, int aImage) {
  auto* sheet = MakeComponent<TTabSheet>(aOwner, aName);
  sheet->SetPageControl(aPages);
  sheet->SetImageIndex(aImage);
  return sheet;
}

// Square button. With aGroup 0 it is a plain push button; any other group makes it a toggle whose
// state is read with GetDown. Allowing all up lets the user release a pressed button by clicking
// it again.
TSpeedButton* MakeButton(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop,
                         int aSize, int aGroup = 0) {
  auto* button = Make<TSpeedButton>(aOwner, aParent, aName, aLeft, aTop, aSize, aSize);
  if (aGroup != 0) {
    button->SetGroupIndex(aGroup);
    button->SetAllowAllUp(true);
  }
  return button;
}

TMenuItem* MakeItem(TComponent* aOwner, TMenu* aMenu, const std::string& aName, const std::string& aCaption) {
  auto* item = MakeComponent<TMenuItem>(aOwner, aName);
  item->SetCaption(aCaption);
  aMenu->GetItems()->Add(item);
  return item;
}

// Spin edits share one size, 100 by 21. The limits go in before the range is enforced, so a value
// typed outside aMin to aMax cannot stay in the box. aTail is the unit shown after the number.
TZqFloatSpinEdit* MakeSpin(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop,
                           double aMin, double aMax, int aDecimals, double aStep, const std::string& aTail) {
  auto* edit = Make<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, 100, 21);
  edit->SetMinValue(aMin);
  edit->SetMaxValue(aMax);
  edit->SetDecimals(aDecimals);
  edit->SetIncrement(aStep);
  edit->SetSuffix(aTail);
  edit->SetEnforceRange(true);
  return edit;
}

// Toggle buttons of the plan tools: at most one down, all may be up.
constexpr int TOOL_GROUP = 1;
// A group with a single button that may be up works as an on/off switch, independent of the plan
// tools.
constexpr int FILTER_GROUP = 2;
constexpr int LABELS_GROUP = 3;

}  // namespace

// The order matters: the Build methods create the controls, SetTexts and the Connect methods then
// dereference them, and the tree fills at the end need the trees in place. The simulation tree
// itself is filled in FormShow, when the project is known.
TFormMicroSimSettings::TFormMicroSimSettings(TComponent* aOwner, TZqSwarmcast& aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName("FormMicroSimSettings");
  SetClientWidth(1416);
  SetClientHeight(904);
  GetFont().Name = "Tahoma";
  GetFont().Size = 8;

  // The image lists come before the pages because the page control and the trees are given these
  // pointers while they are built.
  TabImageList = MakeComponent<TImageList>(this, "TabImageList");
  ImageList1 = MakeComponent<TImageList>(this, "ImageList1");
  ImageList2 = MakeComponent<TImageList>(this, "ImageList2");

  SimulationPageControl = Make<TPageControl>(this, this, "SimulationPageControl", 8, 8, 1400, 888);
  SimulationPageControl->SetTabHeight(28);
  SimulationPageControl->SetImages(TabImageList);
  SimulationSheet = MakeSheet(this, SimulationPageControl, "SimulationSheet", 0);
  ProfileTypeSheet = MakeSheet(this, SimulationPageControl, "ProfileTypeSheet", 1);
  PlaylistSheet = MakeSheet(this, SimulationPageControl, "PlaylistSheet", 2);
  OptionSheet = MakeSheet(this, SimulationPageControl, "OptionSheet", 3);
  HelpButton = Make<TButton>(this, this, "HelpButton", 1336, 4, 72, 24);
  // The two detail panels inside this invisible panel serve as staging areas. Their controls are
  // moved to the detail strip at the end of the constructor and keep their left and top, so
  // positions given in BuildDetailStrip are strip positions and the 700 offset of the second panel
  // has no effect.
  HiddenPanel = Make<TPanel>(this, this, "HiddenPanel", 0, 904, 1416, 120);
  HiddenPanel->SetVisible(false);
  SimulationDetailsPanel = Make<TPanel>(this, HiddenPanel, "SimulationDetailsPanel", 0, 0, 700, 113);
  ElementDetailsPanel = Make<TPanel>(this, HiddenPanel, "ElementDetailsPanel", 700, 0, 700, 113);

  BuildSimulationPage();
  BuildPlanView();
  BuildDetailStrip();
  BuildProfilePage();
  BuildOptionsPage();
  SetTexts();

  ConnectSimulationPage();
  ConnectTransformTools();
  ConnectProfilesPage();
  ConnectOptionsPage();
  ConnectImportCommands();

  // The detail panels' controls live in the strip, shown by their tags.
  for (TPanel* panel : {SimulationDetailsPanel, ElementDetailsPanel})
    while (panel->GetControlCount() > 0) panel->GetControl(0)->SetParent(DetailPageControlImage);
  PaintBox->SetDoubleBuffer(true);
  PaintBox->SetZoomLimit(5);
  PaintBox->SetRulers(RulerHorizontal, RulerVertical);
  // Called by hand once so that the rulers and the paint box have matching bounds before any
  // resize event arrives.
  PanelPaintResize();
  SimulationPageControl->SetActivePageIndex(PAGE_SIMULATIONS);
  // Makes the first FormShow centre the window over the main window; later shows use the position
  // kept by FormClose.
  firstTimeOpen = true;
  savedLeft = savedTop = 0;
  FillTreeViewProfile();
  FillTreeViewType();
}

// The trees are emptied first because their nodes point at simulations, elements and types that
// the plug-in object holds. The play tab's panel then gets its own form as parent again, since a
// parent control destroys its children and the panel would go down with the play page. The tab
// must therefore still exist here, or have been taken away with TakePlayTab(nullptr).
TFormMicroSimSettings::~TFormMicroSimSettings() {
  TreeViewSimulation->Clear();
  TreeViewType->Clear();
  TreeViewProfile->Clear();
  // The play tab's panel goes home with its own form.
  if (p_playTab) p_playTab->WholePanel->SetParent(p_playTab);
  p_Simulation = nullptr;
  Element = nullptr;
  State = nullptr;
}

// Wires the first page. The handlers capture this and live in controls owned by the window, so
// they cannot outlast it.
void TFormMicroSimSettings::ConnectSimulationPage() {
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  HelpButton->OnClick = [this](TObject*) { HelpButtonClick(); };
  // A page change commits a cell still being edited, so that no editor stays open on a hidden
  // page.
  SimulationPageControl->OnChanging = [this](TObject*, bool&) { EndCellEditing(); };
  btDelete->OnClick = [this](TObject*) { btDeleteClick(); };
  ButtonSave->OnClick = [this](TObject*) {
    const TPoint below = ButtonSave->ClientToScreen({0, ButtonSave->GetHeight()});
    PopupMenuSave->Popup(below.X, below.Y);
  };
  MenuItemSaveSelected->OnClick = [this](TObject*) { SaveSelectedClick(); };
  btFilter->OnClick = [this](TObject*) { btFilterClick(); };
  btAddInPlaylist->OnClick = [this](TObject*) { btAddInPlaylistClick(); };
  btAddFile->OnClick = [this](TObject*) {
    const TPoint at = Mouse->GetCursorPos();
    PopupMenuAddFile->Popup(at.X, at.Y);
  };
  BtTargetElement->OnClick = [this](TObject*) { BtTargetElementClick(); };
  btIgnore->OnClick = [this](TObject*) { btIgnoreClick(); };
  BtZoomRestore->OnClick = [this](TObject*) { BtZoomRestoreClick(); };
  // No state is stored for the labels: DrawInPaintBox reads the button's down state at each paint,
  // so a repaint is enough.
  btShowLabels->OnClick = [this](TObject*) { RepaintPlan(); };
  BTSelectZone->OnClick = [this](TObject*) { UpdateModes(); };
  // The zoom runs for as long as the button is held: press starts it and release stops it, for
  // both directions.
  BtZoomIn->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { PaintBox->StartDynamicZoomIn(); };
  BtZoomIn->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { PaintBox->StopDynamicZoom(); };
  BtZoomOut->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { PaintBox->StartDynamicZoomOut(); };
  BtZoomOut->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { PaintBox->StopDynamicZoom(); };
  TrackBar->OnChange = [this](TObject*) { TrackBarChange(); };
  PanelPaint->OnResize = [this](TObject*) { PanelPaintResize(); };
  PaintBox->OnPaint = [this](TObject*) { PaintBoxPaint(); };
  PaintBox->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { PaintBoxMouseDown(b, s, x, y); };
  PaintBox->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { PaintBoxMouseMove(s, x, y); };
  PaintBox->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { PaintBoxMouseUp(b, s, x, y); };
  PaintBox->OnDblClick = [this](TObject*) { PaintBoxDblClick(); };
  DetailPageControlImage->SetBitmapAlign(baTopLeft);
  DetailPageControlImage->SetScale(1);
  // Turns the stage at DETAIL_STAGE into a custom one, which makes the image call OnPaintStage for
  // it. The index test in that handler has to use the same constant, or the strip stays unpainted.
  DetailPageControlImage->OnInitStages = [this](TObject*) {
    DetailPageControlImage->GetPaintStages()[DETAIL_STAGE].Stage = PST_CUSTOM;
  };
  DetailPageControlImage->OnPaintStage = [this](TObject*, TBitmap32& buffer, unsigned stage) {
    if (stage == DETAIL_STAGE) PaintDetailStrip(buffer);
  };
  DetailPageControlImage->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
    DetailStripMouseUp(x, y);
  };

  // Each node carries one untyped pointer, and the node's level alone tells its type: 0 is a
  // simulation, 1 an element, 2 the element's model instance, which may be null. Every cast below
  // relies on FillTreeViewSimulation building the tree in this shape.
  TVirtualStringTree& tree = *TreeViewSimulation;
  tree.OnGetText = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex, TVSTTextType, std::string& text) {
    void* data = *t->GetNodeData<void*>(node);
    switch (t->GetNodeLevel(node)) {
      case 0:
        text = data ? static_cast<SimulationClass*>(data)->GetName() : "";
        break;
      case 1:
        text = data ? std::to_string(static_cast<ElementClass*>(data)->p_ID) : "";
        break;
      default:
        // An element without a model shows text 27, the same text as the first entry of the pick
        // list, so the cell and its editor agree.
        text = data ? static_cast<IZqModelInstance*>(data)->GetName() : SwarmcastText(27);
        break;
    }
  };
  tree.OnGetImageIndex = [this](TBaseVirtualTree* t, PVirtualNode node, TVTImageKind, TColumnIndex, bool&, int& index) {
    if (t->GetNodeLevel(node) != 0) return;
    // Picture 1 marks a simulation that is in the playlist, picture 0 one that is not. Other
    // levels return above and leave the index untouched.
    index = PlayTabHolds(static_cast<SimulationClass*>(*t->GetNodeData<void*>(node))) ? 1 : 0;
  };
  tree.OnChecking = [this](TBaseVirtualTree* t, PVirtualNode node, TCheckState&, bool& allowed) {
    // The window keeps the radio buttons itself.
    allowed = false;
    if (t->GetNodeLevel(node) != 0) return;
    // MakeCurrent runs only when the toggle really changed something; choosing the simulation that
    // is already checked leaves the selected element alone.
    if (ToggleTreeViewCheckBoxes(node) && *t->GetNodeData<void*>(node)) MakeCurrent(node);
    t->Repaint();
  };
  tree.OnClick = [this](TObject*) { TreeViewSimulationClick(TreeViewSimulation->GetFocusedNode()); };
  // While the clock plays or pauses the focus cannot move, which also keeps the focus handler
  // below from opening an editor.
  tree.OnFocusChanging = [this](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, TColumnIndex,
                                bool& allowed) { allowed = Stopped(); };
  tree.OnFocusChanged = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex) {
    if (node && t->GetNodeLevel(node) == 2) t->EditNode(node, NoColumn);
  };
  // Only model cells can be edited. Without a play tab the clock's state does not matter; with
  // one, playback has to be stopped.
  tree.OnEditing = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex, bool& allowed) {
    allowed = node && t->GetNodeLevel(node) == 2 && (Stopped() || !p_playTab);
  };
  // Builds the drop-down list for a model cell. Entry 0 means no model, and entry i + 1 stands for
  // p_candidates[i]. For three candidates the valid indexes are thus 0 to 3. List and candidates
  // must be filled together, because OnNewText turns the picked index back into an instance
  // through p_candidates.
  tree.OnCreateEditor = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex,
                               std::shared_ptr<IVTEditLink>& link) {
    auto combo = std::make_shared<TComboEditLink>();
    p_candidates.clear();
    combo->GetPickList().Add(SwarmcastText(27));
    if (auto* element = static_cast<ElementClass*>(*t->GetNodeData<void*>(node->GetParent()))) {
      p_candidates = SetClosestModelsList(*element);
      for (IZqModelInstance* m : p_candidates) combo->GetPickList().Add(m->GetName());
    }
    // p_comboLink is kept apart from p_currentEditLinkIntf because the latter is dropped when
    // editing ends, while OnNewText needs the combo to ask which entry was picked.
    p_comboLink = combo;
    p_currentEditLink = combo;
    p_currentEditLinkIntf = combo;
    link = combo;
  };
  tree.OnEdited = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex) { p_currentEditLinkIntf.reset(); };
  tree.OnEditCancelled = [this](TBaseVirtualTree*, TColumnIndex) { p_currentEditLinkIntf.reset(); };
  tree.OnNewText = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex, const std::string& text) {
    if (!node || t->GetNodeLevel(node) != 2) return;
    auto* element = static_cast<ElementClass*>(*t->GetNodeData<void*>(node->GetParent()));
    if (!element) return;
    // The entry picked in the running editor, else the first of that name.
    int index = p_comboLink && t->GetEditNode() == node ? p_comboLink->GetItemIndex() : -1;
    if (index < 0) {
      // The candidates are computed afresh, since the stored ones may belong to another element.
      // The loop stops at the first match: a name found at position 2 gives index 3, because entry
      // 0 is the empty choice.
      p_candidates = SetClosestModelsList(*element);
      if (text == SwarmcastText(27)) index = 0;
      for (size_t i = 0; index < 0 && i < p_candidates.size(); ++i)
        if (p_candidates[i]->GetName() == text) index = static_cast<int>(i) + 1;
    }
    // Text that matches nothing leaves the binding as it was. The upper limit equals the number of
    // candidates because of the extra entry 0.
    if (index < 0 || index > static_cast<int>(p_candidates.size())) return;
    BindNode(node, index == 0 ? nullptr : p_candidates[static_cast<size_t>(index) - 1]);
  };
}

// Builds the left column and the menus and dialogs of the first page. Controls docked to one side
// are ordered by their position, so the splitter at 224 lands between the 224 wide list and the
// plan view.
void TFormMicroSimSettings::BuildSimulationPage() {
  SimulationsPanel = Make<TPanel>(this, SimulationSheet, "SimulationsPanel", 0, 0, 224, 850, alLeft);
  // The panel's minimum width and the splitter's minimum size have the same value, so dragging the
  // splitter cannot squeeze the toolbar buttons out of view.
  TSizeConstraints minimum = SimulationsPanel->GetConstraints();
  minimum.MinWidth = 224;
  SimulationsPanel->SetConstraints(minimum);
  Splitter1 = Make<TSplitter>(this, SimulationSheet, "Splitter1", 224, 0, 4, 850, alLeft);
  Splitter1->SetMinSize(224);
  SimulationsToolbar = Make<TPanel>(this, SimulationsPanel, "SimulationsToolbar", 0, 0, 224, 36, alTop);
  btAddFile = MakeButton(this, SimulationsToolbar, "btAddFile", 2, 2, 32);
  btDelete = MakeButton(this, SimulationsToolbar, "btDelete", 36, 2, 32);
  ButtonSave = MakeButton(this, SimulationsToolbar, "ButtonSave", 70, 2, 32);
  btFilter = MakeButton(this, SimulationsToolbar, "btFilter", 104, 2, 32, FILTER_GROUP);
  btAddInPlaylist = MakeButton(this, SimulationsToolbar, "btAddInPlaylist", 138, 2, 32);

  TransformationPanel = Make<TPanel>(this, SimulationsPanel, "TransformationPanel", 0, 600, 224, 250, alBottom);
  Splitter3 = Make<TSplitter>(this, SimulationsPanel, "Splitter3", 0, 596, 224, 4, alBottom);
  TreeViewSimulation = Make<TVirtualStringTree>(this, SimulationsPanel, "TreeViewSimulation", 0, 36, 224, 560,
                                                alClient);
  TreeViewSimulation->SetImages(ImageList2);
  // Check support and editing have to be switched on here, or the radio buttons and the model
  // cells of the tree would not respond.
  TreeViewSimulation->GetTreeOptions().MiscOptions = {toCheckSupport, toEditable};
  TreeViewSimulation->GetTreeOptions().SelectionOptions = {toFullRowSelect};

  ButtonAddTrans = MakeButton(this, TransformationPanel, "ButtonAddTrans", 2, 2, 25);
  ButtonDeleteTrans = MakeButton(this, TransformationPanel, "ButtonDeleteTrans", 29, 2, 25);
  ButtonCopyTrans = MakeButton(this, TransformationPanel, "ButtonCopyTrans", 56, 2, 25);
  PopupMenuCopyTrans = MakeComponent<TPopupMenu>(this, "PopupMenuCopyTrans");
  CheckListBoxTrans = Make<TCheckListBox>(this, TransformationPanel, "CheckListBoxTrans", 2, 30, 186, 216);
  // Names and pointers are parallel arrays: entry i of one belongs to entry i of the other, and a
  // change of order has to be made in both. The buttons form a column with a step of 27 pixels, so
  // the last one, i = 7, starts at 30 + 27 * 7 = 219 and ends at 244, inside the 250 high panel.
  const char* const tools[] = {"BtTransMode", "BtAntiClockWise", "BtClockwise", "BtReset",
                               "BtScaleBig",  "BtScaleSmall",    "BtTransWithAssoc", "ButtonTargetZone"};
  TSpeedButton** toolButtons[] = {&BtTransMode, &BtAntiClockWise, &BtClockwise,      &BtReset,
                                  &BtScaleBig,  &BtScaleSmall,    &BtTransWithAssoc, &ButtonTargetZone};
  for (int i = 0; i < 8; ++i) {
    // The first and the last tool stay down as modes and join TOOL_GROUP; the six between them act
    // once per click and get group 0.
    const bool grouped = i == 0 || i == 7;
    *toolButtons[i] = MakeButton(this, TransformationPanel, tools[i], 192, 30 + 27 * i, 25, grouped ? TOOL_GROUP : 0);
  }
  Timer = MakeComponent<TTimer>(this, "Timer");
  // Both timers start switched off, so nothing ticks until some action enables one.
  Timer->SetEnabled(false);
  Timer->SetInterval(25);
  Timer1 = MakeComponent<TTimer>(this, "Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(25);

  PopupMenuSave = MakeComponent<TPopupMenu>(this, "PopupMenuSave");
  MenuItemSaveSelected = MakeItem(this, PopupMenuSave, "MenuItemSaveSelected", "Save selected simulation...");
  SaveDialog = MakeComponent<TSaveDialog>(this, "SaveDialog");
  SaveDialog->SetDefaultExt("xml");
  SaveDialog->SetFilter("Quorvel files (*.xml)|*.xml");
  PopupMenuAddFile = MakeComponent<TPopupMenu>(this, "PopupMenuAddFile");
  XMLFile = MakeItem(this, PopupMenuAddFile, "XMLFile", "");
  VISSIManitxtFile = MakeItem(this, PopupMenuAddFile, "VISSIManitxtFile", "");
  SiasParamicsData = MakeItem(this, PopupMenuAddFile, "SiasParamicsData", "");
  LegionXMLfile1 = MakeItem(this, PopupMenuAddFile, "LegionXMLfile1", "");
  OpenDialog = MakeComponent<TOpenDialog>(this, "OpenDialog");
  OpenDialog->SetDefaultExt("xml");
  OpenDialog->SetFilter("XML Files (*.xml)|*.xml");
}

// Builds the right side from the outside in: toolbar on top, detail strip and time bar at the
// bottom, and the plan panel in the space that is left. The strip is created before the time bar
// and sits lower, 737 against 697, so it stays below it.
void TFormMicroSimSettings::BuildPlanView() {
  RightPanel = Make<TPanel>(this, SimulationSheet, "RightPanel", 228, 0, 1164, 850, alClient);
  PlanViewToolbarPanel = Make<TPanel>(this, RightPanel, "PlanViewToolbarPanel", 0, 0, 1164, 30, alTop);
  BtZoomIn = MakeButton(this, PlanViewToolbarPanel, "BtZoomIn", 2, 2, 25);
  BtZoomOut = MakeButton(this, PlanViewToolbarPanel, "BtZoomOut", 29, 2, 25);
  btShowLabels = MakeButton(this, PlanViewToolbarPanel, "btShowLabels", 56, 2, 25, LABELS_GROUP);
  BtZoomRestore = MakeButton(this, PlanViewToolbarPanel, "BtZoomRestore", 83, 2, 25);
  BTSelectZone = MakeButton(this, PlanViewToolbarPanel, "BTSelectZone", 110, 2, 25, TOOL_GROUP);

  DetailPageControlImage = Make<TImage32>(this, RightPanel, "DetailPageControlImage", 0, 737, 1164, 113, alBottom);
  TrackBarPanel = Make<TPanel>(this, RightPanel, "TrackBarPanel", 0, 697, 1164, 40, alBottom);
  TrackBar = Make<TTrackBar>(this, TrackBarPanel, "TrackBar", 0, 0, 1000, 40, alClient);
  // The bar's range is fixed and does not depend on a simulation's length; TrackBarChange scales
  // the position to the duration.
  TrackBar->SetRange(0, TRACK_MAX);
  TimeLabel = Make<TLabel>(this, TrackBarPanel, "TimeLabel", 1004, 12, 160, 16, alRight);
  TimeLabel->SetCaption("9999y12m28d 20:59:59.599");

  PanelPaint = Make<TPanel>(this, RightPanel, "PanelPaint", 0, 30, 1164, 667, alClient);
  // This small button fills the corner between the two rulers, and PanelPaintResize derives the
  // rulers' thickness from its size.
  btIgnore = MakeButton(this, PanelPaint, "btIgnore", 0, 642, 24, 0);
  RulerVertical = Make<TZqRuler>(this, PanelPaint, "RulerVertical", 0, 0, 24, 641);
  RulerVertical->SetOrientation(roVertical);
  RulerHorizontal = Make<TZqRuler>(this, PanelPaint, "RulerHorizontal", 25, 642, 1137, 24);
  PaintBox = Make<TZqPaintBox>(this, PanelPaint, "PaintBox", 25, 0, 1137, 641);
  // An invisible paint box used as storage: FormShow has the project's plan background prepared
  // into it, PaintBoxPaint copies from it, and its world rectangle serves as the full view of the
  // plan.
  backgroundBuffer = Make<TZqPaintBox>(this, PanelPaint, "backgroundBuffer", 0, 0, 1, 1);
  backgroundBuffer->SetVisible(false);
}

// Creates the controls of the strip's two tabs on the staging panels. SimulationDetailsPanel holds
// those of tab 0, ElementDetailsPanel those of tab 1. Left positions start at 48 because the
// strip's own tabs take up the first 38 pixels.
void TFormMicroSimSettings::BuildDetailStrip() {
  TWinControl* p = SimulationDetailsPanel;
  SizeLabel = Make<TLabel>(this, p, "SizeLabel", 48, 8, 80, 16);
  ScaleSpinEdit = MakeSpin(this, p, "ScaleSpinEdit", 136, 4, 1, 10000, 0, 10, "%");
  ScaleSpinEdit->SetValue(100);
  RotationLabel = Make<TLabel>(this, p, "RotationLabel", 48, 36, 80, 16);
  AngleSpinEdit = MakeSpin(this, p, "AngleSpinEdit", 136, 32, -360, 360, 3, 1, " deg");
  TranslationLabel = Make<TLabel>(this, p, "TranslationLabel", 260, 8, 140, 16);
  // The limits of 1e7 are the same as those PaintBoxMouseMove applies when the translation is
  // dragged, so a drag cannot produce a value this box would refuse.
  TransXSpinEdit = MakeSpin(this, p, "TransXSpinEdit", 260, 28, -1e7, 1e7, 3, 10, " m");
  TransYSpinEdit = MakeSpin(this, p, "TransYSpinEdit", 364, 28, -1e7, 1e7, 3, 10, " m");
  TransZSpinEdit = MakeSpin(this, p, "TransZSpinEdit", 468, 28, -1e7, 1e7, 3, 10, " m");
  CheckBoxAllGround = Make<TCheckBox>(this, p, "CheckBoxAllGround", 572, 30, 60, 17);
  CheckBoxAllGround->SetHint("Put the models on the ground");
  SouthNorthLabel = Make<TLabel>(this, p, "SouthNorthLabel", 660, 8, 100, 16);
  ComboSN = Make<TComboBox>(this, p, "ComboSN", 660, 28, 100, 21);
  WestEastLabel = Make<TLabel>(this, p, "WestEastLabel", 770, 8, 100, 16);
  ComboWE = Make<TComboBox>(this, p, "ComboWE", 770, 28, 100, 21);
  CoordinatesLabel = Make<TLabel>(this, p, "CoordinatesLabel", 880, 8, 120, 16);
  ComboCoordinates = Make<TComboBox>(this, p, "ComboCoordinates", 880, 28, 100, 21);
  for (TComboBox* combo : {ComboSN, ComboWE, ComboCoordinates}) combo->SetStyle(csDropDownList);
  // The tag is the number of the tab that shows the control. UpdateDetailPageControlImage compares
  // it with DetailTab, so a control added to the strip needs the right tag or it appears on the
  // wrong tab.
  for (TControl* c : {static_cast<TControl*>(SizeLabel), static_cast<TControl*>(ScaleSpinEdit),
                      static_cast<TControl*>(RotationLabel), static_cast<TControl*>(AngleSpinEdit),
                      static_cast<TControl*>(TranslationLabel), static_cast<TControl*>(TransXSpinEdit),
                      static_cast<TControl*>(TransYSpinEdit), static_cast<TControl*>(TransZSpinEdit),
                      static_cast<TControl*>(CheckBoxAllGround), static_cast<TControl*>(SouthNorthLabel),
                      static_cast<TControl*>(ComboSN), static_cast<TControl*>(WestEastLabel),
                      static_cast<TControl*>(ComboWE), static_cast<TControl*>(CoordinatesLabel),
                      static_cast<TControl*>(ComboCoordinates)})
    c->SetTag(0);

  TWinControl* e = ElementDetailsPanel;
  ElementLabel = Make<TLabel>(this, e, "ElementLabel", 48, 6, 60, 16);
  ElementStaticText = Make<TLabel>(this, e, "ElementStaticText", 112, 6, 420, 64);
  StateLabel = Make<TLabel>(this, e, "StateLabel", 540, 6, 60, 16);
  StateStaticText = Make<TLabel>(this, e, "StateStaticText", 604, 6, 420, 64);
  BtTargetElement = MakeButton(this, e, "BtTargetElement", 1040, 6, 32);
  for (TControl* c : {static_cast<TControl*>(ElementLabel), static_cast<TControl*>(ElementStaticText),
                      static_cast<TControl*>(StateLabel), static_cast<TControl*>(StateStaticText),
                      static_cast<TControl*>(BtTargetElement)})
    c->SetTag(1);
}

// Left the profiles, right the types, with a splitter between them. The trees are filled by the
// constructor and again by each FillTreeViewSimulation.
void TFormMicroSimSettings::BuildProfilePage() {
  PanelProfileTypeLeft = Make<TPanel>(this, ProfileTypeSheet, "PanelProfileTypeLeft", 0, 0, 440, 850, alLeft);
  Splitter2 = Make<TSplitter>(this, ProfileTypeSheet, "Splitter2", 440, 0, 4, 850, alLeft);
  ProfilesLabel = Make<TLabel>(this, PanelProfileTypeLeft, "ProfilesLabel", 4, 8, 100, 16);
  BtAddProfile = MakeButton(this, PanelProfileTypeLeft, "BtAddProfile", 332, 2, 25);
  BtAddModel = MakeButton(this, PanelProfileTypeLeft, "BtAddModel", 359, 2, 25);
  BtDownloadModel = MakeButton(this, PanelProfileTypeLeft, "BtDownloadModel", 386, 2, 25);
  BtDownloadMd3 = MakeButton(this, PanelProfileTypeLeft, "BtDownloadMd3", 413, 2, 25);
  TreeViewProfile = Make<TVirtualStringTree>(this, PanelProfileTypeLeft, "TreeViewProfile", 0, 30, 440, 820);
  TreeViewProfile->SetImages(ImageList1);
  PanelProfileTypeRight =
      Make<TPanel>(this, ProfileTypeSheet, "PanelProfileTypeRight", 444, 0, 948, 850, alClient);
  TypesLabel = Make<TLabel>(this, PanelProfileTypeRight, "TypesLabel", 4, 8, 100, 16);
  TypesLabel->SetCaption("Types");
  TreeViewType = Make<TVirtualStringTree>(this, PanelProfileTypeRight, "TreeViewType", 0, 30, 948, 820);
}

void TFormMicroSimSettings::BuildOptionsPage() {
  PanelAdvancedOptions = Make<TPanel>(this, OptionSheet, "PanelAdvancedOptions", 0, 0, 1392, 850, alClient);
  GroupBoxCollision = Make<TGroupBox>(this, PanelAdvancedOptions, "GroupBoxCollision", 8, 8, 600, 200);
  CheckBoxAntiCollision = Make<TCheckBox>(this, GroupBoxCollision, "CheckBoxAntiCollision", 8, 20, 400, 17);
  SlowDownRadioButton = Make<TRadioButton>(this, GroupBoxCollision, "SlowDownRadioButton", 22, 44, 400, 17);
  // One of the two radio buttons has to start checked so that the pair has a defined choice before
  // ShowOptions runs.
  SlowDownRadioButton->SetChecked(true);
  CheckBackToRawSimulation =
      Make<TCheckBox>(this, GroupBoxCollision, "CheckBackToRawSimulation", 40, 68, 500, 17);
  TakeOverRadioButton = Make<TRadioButton>(this, GroupBoxCollision, "TakeOverRadioButton", 22, 92, 500, 17);
  GroupBoxSearchRadius = Make<TGroupBox>(this, GroupBoxCollision, "GroupBoxSearchRadius", 8, 120, 400, 70);
  CollisionSpinEdit = MakeSpin(this, GroupBoxSearchRadius, "CollisionSpinEdit", 8, 20, 0, 10000, 3, 10, " m");
  CheckBoxUnlimitedSearch =
      Make<TCheckBox>(this, GroupBoxSearchRadius, "CheckBoxUnlimitedSearch", 120, 22, 200, 17);
  GroupBoxMiscellaneous = Make<TGroupBox>(this, PanelAdvancedOptions, "GroupBoxMiscellaneous", 8, 216, 600, 50);
  CheckBoxAllowMicroSimVehicle =
      Make<TCheckBox>(this, GroupBoxMiscellaneous, "CheckBoxAllowMicroSimVehicle", 8, 20, 400, 17);
}

// Puts the captions and hints in one place, after all controls exist. The tables pair a control
// with its text number; a new control with a numbered text needs just one more entry.
void TFormMicroSimSettings::SetTexts() {
  SetCaption(SwarmcastText(123));
  SimulationSheet->SetCaption(SwarmcastText(50));
  ProfileTypeSheet->SetCaption(SwarmcastText(51));
  PlaylistSheet->SetCaption(SwarmcastText(52));
  OptionSheet->SetCaption(SwarmcastText(53));
  HelpButton->SetCaption(SwarmcastText(95));
  const std::pair<TControl*, int> hints[] = {
      {btAddFile, 54},       {btDelete, 55},        {btFilter, 56},        {btAddInPlaylist, 57},
      {BtZoomOut, 59},       {BtZoomRestore, 60},   {BtZoomIn, 61},        {BtAntiClockWise, 62},
      {BtClockwise, 63},     {BtTransMode, 64},     {BtTransWithAssoc, 65}, {BtScaleSmall, 66},
      {BtScaleBig, 67},      {BtReset, 68},         {BTSelectZone, 69},    {btShowLabels, 70},
      {BtTargetElement, 73}, {BtAddProfile, 31},    {BtAddModel, 32},      {BtDownloadModel, 34},
      {BtDownloadMd3, 36}};
  for (const auto& [control, text] : hints) control->SetHint(SwarmcastText(text));
  ButtonAddTrans->SetHint("Add new transformation");
  ButtonDeleteTrans->SetHint("Delete Transformation");
  ButtonCopyTrans->SetHint("Copy transformation from another simulation");
  ButtonSave->SetHint("Save simulation as...");
  ButtonTargetZone->SetHint("Define a target zone");
  const std::pair<TLabel*, int> labels[] = {{ElementLabel, 71},    {StateLabel, 72},       {SizeLabel, 74},
                                            {TranslationLabel, 75}, {SouthNorthLabel, 76}, {CoordinatesLabel, 77},
                                            {RotationLabel, 78},   {WestEastLabel, 80},    {ProfilesLabel, 38}};
  for (const auto& [label, text] : labels) label->SetCaption(SwarmcastText(text));
  CheckBoxAllGround->SetCaption(SwarmcastText(79));
  XMLFile->SetCaption(SwarmcastText(120));
  VISSIManitxtFile->SetCaption(SwarmcastText(121));
  SiasParamicsData->SetCaption(SwarmcastText(157));
  LegionXMLfile1->SetCaption(SwarmcastText(158));
  CheckBoxAntiCollision->SetCaption(SwarmcastText(114));
  GroupBoxSearchRadius->SetCaption(SwarmcastText(113));
  GroupBoxCollision->SetCaption(SwarmcastText(112));
  CheckBoxUnlimitedSearch->SetCaption(SwarmcastText(115));
  SlowDownRadioButton->SetCaption(SwarmcastText(116));
  TakeOverRadioButton->SetCaption(SwarmcastText(117));
  GroupBoxMiscellaneous->SetCaption(SwarmcastText(118));
  CheckBoxAllowMicroSimVehicle->SetCaption(SwarmcastText(119));
  CheckBackToRawSimulation->SetCaption(SwarmcastText(155));
  // Both direction lists get the same four entries in the same order, so an item's index is the
  // index of its orientation string. The coordinates list follows the same rule with two entries.
  for (int i = 0; i < 4; ++i) {
    ComboSN->GetItems().Add(IDS_ORIENTATION_STRINGS(i));
    ComboWE->GetItems().Add(IDS_ORIENTATION_STRINGS(i));
  }
  for (int i = 0; i < 2; ++i) ComboCoordinates->GetItems().Add(IDS_COORDINATES_STRINGS(i));
}

TSwarmcastForWindows& TFormMicroSimSettings::Plugin() const { return p_swarmcast; }

SimulationListClass& TFormMicroSimSettings::GetSimulations() const { return p_swarmcast.Simulations(); }
std::vector<Owned<InstanceTypeClass>>& TFormMicroSimSettings::GetEntityTypes() const {
  return p_swarmcast.EntityTypes();
}
std::vector<Owned<ProfileClass>>& TFormMicroSimSettings::GetProfiles() const { return p_swarmcast.Profiles(); }

// Setting the simulation through here also refreshes the transformation panel. Assigning
// p_Simulation directly, as the destructor and btDeleteClick do, skips that step. The pointer does
// not own the simulation, and null means that none is current.
void TFormMicroSimSettings::SetSimulation(SimulationClass* aSimulation) {
  p_Simulation = aSimulation;
  UpdateTransformationPanel();
}


// ------------------------------------------------------------ the play page

void TFormMicroSimSettings::TakePlayTab(TFormMicroSimPlaylist* aTab) {
  p_playTab = aTab;
  if (!aTab) return;
  aTab->WholePanel->SetParent(PlaylistSheet);
  aTab->WholePanel->SetAlign(alClient);
}

// False when there is no tab, no playlist or no simulation, so callers need no checks of their
// own.
bool TFormMicroSimSettings::PlayTabHolds(const SimulationClass* aSimulation) const {
  return p_playTab && p_playTab->PlayList && aSimulation && p_playTab->PlayList->Contains(aSimulation);
}

// Paused counts as not stopped. Focus changes, editing and most commands that alter the lists wait
// for the full stop.
bool TFormMicroSimSettings::Stopped() const {
  return p_swarmcast.Animation().GetPlayStatus() == AnimationClass::Stopped;
}

IZqApplicationServices* TFormMicroSimSettings::Services() const { return p_swarmcast.Services(); }

// ------------------------------------------------------------ showing and closing

void TFormMicroSimSettings::FormShow() {
  IZqApplicationServices* services = Services();
  if (!firstTimeOpen) {
    SetBounds(savedLeft, savedTop, GetWidth(), GetHeight());
  } else if (IZqMainForm* main = services ? services->GetMainForm() : nullptr) {
    // Centres the window over the main window. With a main window at left 100 and 1600 wide, and
    // this window 1400 wide, the new left is 100 + (1600 - 1400) / 2 = 200.
    const TRect area = main->GetBoundsRect();
    SetBounds(area.Left + (area.Width() - GetWidth()) / 2, area.Top + (area.Height() - GetHeight()) / 2, GetWidth(),
              GetHeight());
  }
  firstTimeOpen = false;
  project = services ? services->GetProject() : nullptr;
  // The height reference links both coordinate systems: plan y = distancenorth - project z, and
  // the other way round. With a reference of 1000, a model at z 300 is drawn at y 700. It has to
  // be set before anything is measured or drawn.
  distancenorth = services ? services->GetHeightReference() : 0;
  if (IZqPlanBackground* background = project ? project->GetPlanBackground() : nullptr)
    background->Prepare(*backgroundBuffer, std::min(PaintBox->GetWidth(), PaintBox->GetHeight()));
  FillTreeViewSimulation(nullptr);
  CollisionSpinEdit->SetValue(p_swarmcast.GetCollisionRadius());
  // Entry 0 of the zoom list is a placeholder and is never applied as a view. Views zoomed to by
  // the mouse follow from entry 1 on, which is why btIgnoreClick tests for more than two entries.
  zoomList.assign(1, TDoubleRect{});
  SetmodelList();
  // Opens the gate in PaintBoxPaint. Until this line paint events do nothing, so the plan is not
  // drawn from half set up data.
  inPaintevent = true;
  UpdateModes();
  EnabledButtons();
  // Drops the pick point and the state index of the last session, which may refer to a simulation
  // no longer loaded.
  FocusPt = {-1, -1};
  SIndex = 0;
  mouseIsDown = false;
  TreeViewProfile->FullExpand();
  // Needs the background prepared above, because that call determines the buffer's world
  // rectangle.
  PaintBox->SetWorldRect(backgroundBuffer->GetWorldRect());
  RepaintPlan();
  SimulationPageControl->SetActivePageIndex(PAGE_SIMULATIONS);
  DetailTab = 0;
  UpdateDetailPageControlImage();
  CheckBoxAllowMicroSimVehicle->SetEnabled(!(project && project->IsTrafficRunning()));
  CheckBoxAllowMicroSimVehicle->SetChecked(p_swarmcast.GetAllowRecognizeMicroSimVehicle());
}

// Ends the edit by accepting it, so the text typed so far goes through OnNewText instead of being
// lost.
void TFormMicroSimSettings::EndCellEditing() {
  for (TVirtualStringTree* tree : {TreeViewProfile, TreeViewType, TreeViewSimulation})
    if (tree->IsEditing()) tree->EndEditNode();
}

// Releases what belongs to this session and stores the position for the next FormShow. The edits
// end before the edit links are reset, because ending an edit can still need the combo. An edit
// stored at this moment finds project null, and SetClosestModelsList then asks for the open
// project itself.
void TFormMicroSimSettings::FormClose() {
  project = nullptr;
  EndCellEditing();
  p_currentEditLink.reset();
  p_currentEditLinkIntf.reset();
  p_comboLink.reset();
  FreeModelList();
  Screen->SetCursor(crDefault);
  savedLeft = GetLeft();
  savedTop = GetTop();
}

// ------------------------------------------------------------ the simulation tree

PVirtualNode TFormMicroSimSettings::FirstCheckedSimulationNode() const {
  for (PVirtualNode n = TreeViewSimulation->GetFirstChild(nullptr); n; n = n->GetNextSibling())
    if (TreeViewSimulation->IsChecked(n)) return n;
  return nullptr;
}

// Compares bare pointers, so it also works for a simulation that is no longer current. Null if the
// tree does not show it.
PVirtualNode TFormMicroSimSettings::SimulationNode(const SimulationClass* aSimulation) const {
  for (PVirtualNode n = TreeViewSimulation->GetFirstChild(nullptr); n; n = n->GetNextSibling())
    if (*TreeViewSimulation->GetNodeData<void*>(n) == aSimulation) return n;
  return nullptr;
}

// Rebuilds the whole tree from the simulation list. aChecked is a node of the old tree and only
// its position is used, so list order and node order must still agree; after a deletion callers
// pass null. Any node pointer a caller holds is invalid on return. The type and profile trees are
// refilled too, since they draw on the same data.
void TFormMicroSimSettings::FillTreeViewSimulation(PVirtualNode aChecked) {
  TVirtualStringTree& tree = *TreeViewSimulation;
  // Taken before Clear, which frees the node.
  const int checkedIndex = aChecked ? static_cast<int>(aChecked->GetIndex()) : -1;
  tree.BeginUpdate();
  tree.Clear();
  if (!aChecked) TrackTime = 0;
  SimulationListClass& simulations = GetSimulations();
  for (int i = 0; i < simulations.Count(); ++i) {
    SimulationClass* simulation = simulations.GetSimulation(i);
    // The tab filter lists the indexes of the elements to show. It is recomputed here for fixed
    // elements, starting from the current filter, so a narrowing made by btFilterClick carries
    // over into the new tree.
    simulation->SetTabFilter(
        simulation->FilterElements(typeid(FixedElementClass), "", "", true, simulation->GetTabFilter()));
    PVirtualNode node = tree.AddChild(nullptr, simulation);
    tree.SetCheckType(node, ctRadioButton);
    if (i == checkedIndex) {
      tree.SetCheckState(node, csCheckedNormal);
      // A current simulation is kept as it is; the checked one is adopted only if there is none
      // yet.
      if (!p_Simulation) SetSimulation(simulation);
    }
    for (int index : simulation->GetTabFilter()) {
      ElementClass* element = simulation->GetElements()->GetElement(index);
      PVirtualNode child = tree.AddChild(node, element);
      // A model node is added even when the element has no model. Its null pointer makes it show
      // text 27, and it is the cell in which the user binds a model.
      tree.AddChild(child, element->GetModel());
    }
  }
  tree.FullExpand();
  tree.EndUpdate();
  FillTypesList();
  FillTreeViewType();
  FillTreeViewProfile();
  tree.Repaint();
  // Derives the time from the bar again, so that plan and bar agree for the current simulation.
  if (p_Simulation) TrackTime = TrackBar->GetPosition() * (p_Simulation->GetDuration() / TRACK_MAX);
  RepaintPlan();
  EnabledButtons();
}

// Returns whether the check state changed, and callers use that to decide on MakeCurrent. A
// checked radio node returns false, because a click cannot uncheck it. For the simulations this
// keeps at most one node checked.
bool TFormMicroSimSettings::ToggleTreeViewCheckBoxes(PVirtualNode aNode) {
  TVirtualStringTree& tree = *TreeViewSimulation;
  if (!aNode) return false;
  if (tree.GetCheckType(aNode) == ctRadioButton) {
    if (tree.IsChecked(aNode)) return false;
    // Siblings are cleared before aNode is checked, so no moment exists with two checked
    // simulations. With A checked and B clicked, A is unchecked, SIndex goes back to 0 because it
    // counted states of an element of A, and B is then checked.
    for (PVirtualNode n = aNode->GetParent() ? aNode->GetParent()->GetFirstChild() : tree.GetFirstChild(nullptr); n;
         n = n->GetNextSibling())
      if (n != aNode && tree.IsChecked(n)) {
        tree.SetCheckState(n, csUncheckedNormal);
        SIndex = 0;
      }
    tree.SetCheckState(aNode, csCheckedNormal);
    return true;
  }
  // Nodes with an ordinary check box flip between the two normal states. Mixed, pressed or
  // disabled states are refused and reported as unchanged.
  const TCheckState state = tree.GetCheckState(aNode);
  if (state != csUncheckedNormal && state != csCheckedNormal) return false;
  tree.SetCheckState(aNode, state == csCheckedNormal ? csUncheckedNormal : csCheckedNormal);
  return true;
}

// Expects a top-level node whose radio button is already checked, since the enabling code asks the
// tree for the checked node. The selected element is dropped before the display is refreshed, so
// the details do not show a selection from an earlier visit.
void TFormMicroSimSettings::MakeCurrent(PVirtualNode aLevel0) {
  auto* simulation = static_cast<SimulationClass*>(*TreeViewSimulation->GetNodeData<void*>(aLevel0));
  if (!simulation) return;
  SetSimulation(simulation);
  simulation->GetElements()->p_SelectedIndex = -1;
  DisplaySimulation();
}

// The index is looked up in the element's own simulation but stored in the current one, so the
// parent simulation has to be made current first. Display comes before the repaint to fill the
// element details at once.
void TFormMicroSimSettings::SelectElementOf(PVirtualNode aLevel1) {
  auto* element = static_cast<ElementClass*>(*TreeViewSimulation->GetNodeData<void*>(aLevel1));
  if (!element || !p_Simulation) return;
  SimulationClass* holder = element->GetParentSimulation() ? element->GetParentSimulation() : p_Simulation;
  p_Simulation->GetElements()->p_SelectedIndex = holder->GetElements()->IndexOf(element);
  Display();
  RepaintPlan();
}

// Whatever level is clicked, the simulation above it becomes checked and current first, and then
// the element is selected. That order is needed because MakeCurrent clears the selected index.
void TFormMicroSimSettings::TreeViewSimulationClick(PVirtualNode aNode) {
  // The choice now comes from the tree, so the next paint must not search for an element at the
  // old plan point or move the tree's focus.
  SelectedFromPaintbox = false;
  if (!aNode) return;
  TVirtualStringTree& tree = *TreeViewSimulation;
  switch (tree.GetNodeLevel(aNode)) {
    case 0:
      if (*tree.GetNodeData<void*>(aNode) && ToggleTreeViewCheckBoxes(aNode)) MakeCurrent(aNode);
      break;
    case 1:
      if (!*tree.GetNodeData<void*>(aNode)) break;
      if (ToggleTreeViewCheckBoxes(aNode->GetParent())) MakeCurrent(aNode->GetParent());
      SelectElementOf(aNode);
      break;
    default:
      // A model node sits two levels below its simulation, so the radio button belongs to the
      // parent's parent. The editor opens only if the project has an instance that could be
      // picked.
      if (ToggleTreeViewCheckBoxes(aNode->GetParent()->GetParent())) MakeCurrent(aNode->GetParent()->GetParent());
      SelectElementOf(aNode->GetParent());
      if (project && (project->GetModelInstanceCount() > 0 || project->GetRoadsideInstanceCount() > 0))
        tree.EditNode(aNode, NoColumn);
      RepaintPlan();
      break;
  }
  tree.Repaint();
}

// Lists the project's model instances, roadside ones included, ordered by distance from the
// element, so the likeliest partners come first in the pick list. It uses the open project when
// the window has none stored, and returns an empty list if there is no project. The project's
// indexes start at 1.
std::vector<IZqModelInstance*> TFormMicroSimSettings::SetClosestModelsList(ElementClass& aElement) {
  std::vector<IZqModelInstance*> list;
  IZqProjectForRoad* p = project ? project : ZqOpenProject();
  if (!p) return list;
  for (int i = 1; i <= p->GetModelInstanceCount(); ++i)
    if (IZqModelInstance* m = p->GetModelInstance(i)) list.push_back(m);
  for (int i = 1; i <= p->GetRoadsideInstanceCount(); ++i)
    if (IZqRoadModelInstance* m = p->GetRoadsideInstance(i))
      if (auto* instance = Supports<IZqModelInstance>(m)) list.push_back(instance);
  // The last computed plan position of the element is used, so the order reflects the time at
  // which the plan was last updated.
  const GLPointType e = aElement.p_Position2D;
  const double H = distancenorth;
  std::vector<double> distance;
  for (IZqModelInstance* m : list) {
    const TPoint3D q = m->GetPosition();
    // Instances store z in project direction, so H - q.z brings it to plan direction before the
    // difference is taken. With H = 1000 and q.z = 300, an element at z 690 is 10 away on this
    // axis, not 390.
    const double dx = e.x - q.x, dy = e.y - q.y, dz = e.z - (H - q.z);
    distance.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  // Exchange pass: stable for equal distances, as the list was.
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (distance[i] < distance[j]) {
        std::swap(distance[i], distance[j]);
        std::swap(list[i], list[j]);
      }
  return list;
}

// Binds the element above a model node to aInstance, or separates it when aInstance is null.
// Associate and Separate return the change in the number of bound elements, and the holder's
// counter takes it over; EnabledEdit reads that counter for BtTransWithAssoc. Nodes of other
// levels or without an element are ignored.
void TFormMicroSimSettings::BindNode(PVirtualNode aNode, IZqModelInstance* aInstance) {
  TVirtualStringTree& tree = *TreeViewSimulation;
  if (!aNode || tree.GetNodeLevel(aNode) != 2) return;
  auto* element = static_cast<ElementClass*>(*tree.GetNodeData<void*>(aNode->GetParent()));
  if (!element) return;
  SimulationClass* holder = element->GetParentSimulation() ? element->GetParentSimulation() : p_Simulation;
  if (aInstance) {
    const int change = element->Associate(aInstance);
    if (holder) holder->SetNumberOfFixedAssociated(holder->GetNumberOfFixedAssociated() + change);
    *tree.GetNodeData<void*>(aNode) = element->GetModel();
    // Setting the button up does not run its handler, so the click method is called by hand. It
    // rebuilds the tree and frees aNode, which is why the node's pointer was written before and
    // aNode must not be used after this on this path.
    if (btFilter->GetDown()) {
      btFilter->SetDown(false);
      btFilterClick();
    }
  } else {
    // An element about to lose its model stops being the followed one before the model is let go.
    if (p_swarmcast.FollowedElement() == element) p_swarmcast.SetFollowedElement(nullptr);
    const int change = element->Separate();
    if (holder) holder->SetNumberOfFixedAssociated(holder->GetNumberOfFixedAssociated() + change);
    // The tree may have been rebuilt by the filter above; this node stays.
    *tree.GetNodeData<void*>(aNode) = nullptr;
  }
  RepaintPlan();
  EnabledButtons();
  if (IZqApplicationServices* services = Services()) services->SetProjectChanged(true);
}

// Button down narrows each simulation's filter by the "Model" criterion with an empty value;
// button up resets it. The tree is then rebuilt with the same simulation checked.
void TFormMicroSimSettings::btFilterClick() {
  SimulationListClass& simulations = GetSimulations();
  if (simulations.Count() == 0) return;
  for (int i = 0; i < simulations.Count(); ++i) {
    SimulationClass* simulation = simulations.GetSimulation(i);
    if (btFilter->GetDown())
      simulation->SetTabFilter(
          simulation->FilterElements(typeid(FixedElementClass), "Model", "", true, simulation->GetTabFilter()));
    else
      simulation->ResetTabFilter();
  }
  FillTreeViewSimulation(FirstCheckedSimulationNode());
}

// Called with an object that is about to go. Moving objects are skipped, since the tree lists only
// fixed elements with their models. Elements bound to the object are separated, and the tree is
// rebuilt so that no node keeps a pointer to it.
void TFormMicroSimSettings::UpdateSimulationList(IZqUnknown* p_Object) {
  if (!Supports<IZqModelInstance>(p_Object) || Supports<IZqMovingObjectInstance>(p_Object)) return;
  bool released = false;
  SimulationListClass& simulations = GetSimulations();
  for (int i = 0; i < simulations.Count(); ++i) {
    SimulationClass* simulation = simulations.GetSimulation(i);
    // Objects are compared with ZqSameObject and not by pointer, because one object can be reached
    // through different interface pointers.
    for (const auto& element : simulation->GetElements()->elementlist)
      if (element->GetModel() && ZqSameObject(element->GetModel(), p_Object)) {
        simulation->SetNumberOfFixedAssociated(simulation->GetNumberOfFixedAssociated() + element->Separate());
        released = true;
      }
  }
  // The plug-in object may have let the elements go already: a node still
  // showing the instance must not outlive it.
  for (PVirtualNode n = TreeViewSimulation->GetFirst(); n && !released; n = TreeViewSimulation->GetNext(n))
    if (TreeViewSimulation->GetNodeLevel(n) == 2) {
      auto* shown = static_cast<IZqModelInstance*>(*TreeViewSimulation->GetNodeData<void*>(n));
      released = shown && ZqSameObject(shown, p_Object);
    }
  // A single hit is enough, because the rebuild replaces all nodes. Without any hit the tree and
  // its focus stay untouched.
  if (released) FillTreeViewSimulation(FirstCheckedSimulationNode());
}

void TFormMicroSimSettings::UpdateLists(IZqUnknown* p_Object) { RemoveFromModelList(p_Object); }

void TFormMicroSimSettings::TrafficStarted() { CheckBoxAllowMicroSimVehicle->SetEnabled(false); }

void TFormMicroSimSettings::TrafficStopped() { CheckBoxAllowMicroSimVehicle->SetEnabled(true); }

// ------------------------------------------------------------ delete, save, playlist, help

void TFormMicroSimSettings::btDeleteClick() {
  const TPoint below = btDelete->ClientToScreen({0, btDelete->GetHeight()});
  SimulationListClass& simulations = GetSimulations();
  TModalResult answer;
  if (p_Simulation)
    answer = MessageDlgPos(SwarmcastText(12) + "\n\n" + SwarmcastText(13), mtConfirmation,
                           TMsgDlgButtons{mbYes, mbCancel, mbAll}, 0, below.X, below.Y);
  else
    answer = MessageDlgPos(SwarmcastText(14), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}, 0, below.X, below.Y);
  // The followed element must not outlive its simulation.
  auto releaseFollowed = [this](const SimulationClass* aGoing) {
    ElementClass* followed = p_swarmcast.FollowedElement();
    if (followed && (!aGoing || followed->GetParentSimulation() == aGoing)) p_swarmcast.SetFollowedElement(nullptr);
  };
  if (answer == mrAll || (answer == mrYes && !p_Simulation)) {
    if (p_playTab) p_playTab->ResetPlayList();
    releaseFollowed(nullptr);
    TreeViewSimulation->Clear();
    TreeViewType->Clear();
    simulations.ClearAndFree();
    GetEntityTypes().clear();
    // Element and State point into simulations just freed, State possibly into the element itself,
    // so they are cleared together with p_Simulation.
    p_Simulation = nullptr;
    Element = nullptr;
    State = nullptr;
    SetSimulation(nullptr);
    EnabledButtons();
  } else if (answer == mrYes) {
    // The pointer is copied because SetSimulation(nullptr) and the deletion below work on
    // different stages of the same simulation.
    SimulationClass* going = p_Simulation;
    if (p_playTab) p_playTab->UpdateFromUnload(going);
    TreeViewSimulation->Clear();
    TreeViewType->Clear();
    if (simulations.IndexOf(going) >= 0) {
      // Types are found through the names used by the simulation's elements, so this has to run
      // while those elements still exist.
      auto& types = GetEntityTypes();
      for (const auto& element : going->GetElements()->elementlist)
        std::erase_if(types, [&](const Owned<InstanceTypeClass>& t) { return t->p_Name == element->GetTypeName(); });
      releaseFollowed(going);
      simulations.DeleteSimulation(simulations.IndexOf(going));
    }
    Element = nullptr;
    State = nullptr;
    SetSimulation(nullptr);
    // Refills the trees with the remaining simulations and none checked; the user has to choose
    // the next one.
    if (simulations.Count() > 0) FillTreeViewSimulation(nullptr);
    TrackTime = 0;
    EnabledButtons();
  }
  RepaintPlan();
  if (project) project->ResetTraffic();
  if (IZqApplicationServices* services = Services()) services->SetProjectChanged(true);
}

// The saving routine belongs to a list, so the simulation is put into a temporary one. That list
// takes ownership of an object the main list already owns, and so the simulation has to be taken
// out and released on both ways out. Otherwise the temporary list would delete it on leaving the
// block, and the main list would delete it again.
void TFormMicroSimSettings::SaveSelectedClick() {
  if (p_Simulation) {
    if (SaveDialog->Execute()) {
      SimulationListClass list;
      list.AddSimulation(Owned<SimulationClass>(p_Simulation));
      try {
        list.SaveToFile(SaveDialog->GetFileName());
      } catch (...) {
        (void)list.RemoveSimulation(p_Simulation).release();
        // The error is passed on after the release, so the caller still learns that the file was
        // not written.
        throw;
      }
      (void)list.RemoveSimulation(p_Simulation).release();
    }
  } else {
    const TPoint below = ButtonSave->ClientToScreen({0, ButtonSave->GetHeight()});
    MessageDlgPos(SwarmcastText(147), mtInformation, TMsgDlgButtons{mbOK}, 0, below.X, below.Y);
  }
  RepaintPlan();
}

// EnabledButtons then switches this button off, because PlayTabHolds now answers true for the
// simulation.
void TFormMicroSimSettings::btAddInPlaylistClick() {
  if (p_playTab && p_Simulation) p_playTab->AddToPlayList(p_Simulation);
  EnabledButtons();
}

void TFormMicroSimSettings::HelpButtonClick() {
  if (IZqApplicationServices* services = Services()) services->ShowHelp(HELP_TOPIC);
}

// ------------------------------------------------------------ enabling

void TFormMicroSimSettings::EnabledButtons() {
  PushUpdatingControls();
  SpatialTransformationClass* transform = GetCurrentTransform();
  const bool row = transform != nullptr;
  for (TControl* c : std::initializer_list<TControl*>{BtClockwise, BtAntiClockWise, BtReset, BtTransMode,
                                                      BtScaleSmall, BtScaleBig})
    c->SetEnabled(row);
  const bool checked = FirstCheckedSimulationNode() != nullptr;
  for (TControl* c : std::initializer_list<TControl*>{
           BTSelectZone, btFilter, btShowLabels, TrackBar, AngleSpinEdit, ScaleSpinEdit, TransXSpinEdit,
           TransYSpinEdit, ComboSN, ComboWE, CheckBoxAllGround, ComboCoordinates, SizeLabel, RotationLabel,
           TranslationLabel, SouthNorthLabel, WestEastLabel, CoordinatesLabel})
    c->SetEnabled(checked);
  if (!TrackBar->GetEnabled()) TimeLabel->SetCaption("");
  // True when the selected transformation is the simulation's basic one. Orientation and
  // coordinates can be set there only, while deleting and target zones are for the added ones
  // only.
  const bool global = p_Simulation && transform == p_Simulation->GetBasicTransform();
  // With the models put on the ground the height of the basic transformation has no use, so the
  // box is locked. Ground ticked and basic transformation selected gives disabled; ground ticked
  // and an added one selected gives enabled.
  TransZSpinEdit->SetEnabled(checked && (!CheckBoxAllGround->GetChecked() || !global));
  btDelete->SetEnabled(GetSimulations().Count() > 0);
  const bool selected = p_Simulation && p_Simulation->GetElements()->p_SelectedIndex >= 0;
  for (TControl* c : std::initializer_list<TControl*>{ElementLabel, ElementStaticText, StateLabel, StateStaticText,
                                                      BtTargetElement})
    c->SetEnabled(selected);
  BtAddModel->SetEnabled(TreeViewProfile->GetFocusedNode() != nullptr);
  ButtonDeleteTrans->SetEnabled(p_Simulation && row && !global);
  ButtonTargetZone->SetEnabled(p_Simulation && row && !global);
  ButtonAddTrans->SetEnabled(p_Simulation != nullptr);
  ButtonCopyTrans->SetEnabled(p_Simulation && GetSimulations().Count() > 1);
  ButtonSave->SetEnabled(p_Simulation != nullptr);
  MenuItemSaveSelected->SetEnabled(p_Simulation != nullptr);
  // Overrides the wider setting made for the same controls above, so the order of these two loops
  // must stay.
  for (TControl* c : std::initializer_list<TControl*>{SouthNorthLabel, ComboSN, WestEastLabel, ComboWE,
                                                      ComboCoordinates, CoordinatesLabel})
    c->SetEnabled(p_Simulation && global);
  ShowOptions();
  PopUpdatingControls();
  UpdateModes();
  EnabledEdit();
}

// The part of the enabling that depends on the play clock. Commands that add or change data are
// off until playback stops.
void TFormMicroSimSettings::EnabledEdit() {
  const bool stopped = Stopped();
  for (TControl* c : std::initializer_list<TControl*>{TreeViewType, BtAddProfile, btAddFile}) c->SetEnabled(stopped);
  BtAddModel->SetEnabled(TreeViewProfile->GetFocusedNode() != nullptr && stopped);
  const bool checked = FirstCheckedSimulationNode() != nullptr;
  BTSelectZone->SetEnabled(checked);
  btAddInPlaylist->SetEnabled(checked && p_Simulation && p_playTab && !PlayTabHolds(p_Simulation));
  // Needs at least one bound element and the basic transformation; moving bound models along makes
  // no sense for a partial one or for none.
  BtTransWithAssoc->SetEnabled(checked && p_Simulation && p_Simulation->GetNumberOfFixedAssociated() > 0 &&
                               GetCurrentTransform() == p_Simulation->GetBasicTransform());
  // True only when the clock went from stopped to running or back since the last call. Stopped
  // with delcolHidden true shows the tree again; running with it false ends an open edit and locks
  // the tree. In the two other cases nothing changed, and a running edit is not disturbed.
  if (delcolHidden == stopped) {
    if (!stopped && TreeViewSimulation->IsEditing()) TreeViewSimulation->EndEditNode();
    TreeViewProfile->SetEnabled(stopped);
    delcolHidden = !stopped;
  }
  if (stopped) RepaintPlan();
}

// A tool counts only while its button is both down and enabled, so disabling a pressed button also
// ends its mode. Zooming is what remains when no tool is active. It has to be called after any
// change to those buttons, because the mouse handlers read the flags and not the buttons.
void TFormMicroSimSettings::UpdateModes() {
  auto counts = [](TSpeedButton* b) { return b->GetDown() && b->GetEnabled(); };
  transMode = counts(BtTransMode);
  zoneSelectionMode = counts(BTSelectZone);
  targetZoneSelectionMode = counts(ButtonTargetZone);
  zoomMode = !transMode && !zoneSelectionMode && !targetZoneSelectionMode;
  PaintBox->SetCursor(transMode                                      ? crSizeAll
                      : zoomMode                                     ? crDefault
                      : zoneSelectionMode || targetZoneSelectionMode ? crCross
                                                                     : crDefault);
}

// ------------------------------------------------------------ the plan view

void TFormMicroSimSettings::PanelPaintResize() {
  const int w = PanelPaint->GetWidth(), h = PanelPaint->GetHeight();
  btIgnore->SetBounds(0, h - btIgnore->GetHeight() - 1, btIgnore->GetWidth(), btIgnore->GetHeight());
  RulerVertical->SetBounds(0, 0, btIgnore->GetWidth(), std::max(btIgnore->GetTop() - 1, 0));
  RulerHorizontal->SetBounds(btIgnore->GetWidth() + 1, btIgnore->GetTop(), std::max(w - btIgnore->GetWidth() - 2, 0),
                             btIgnore->GetHeight());
  PaintBox->SetBounds(RulerHorizontal->GetLeft(), 0, RulerHorizontal->GetWidth(), RulerVertical->GetHeight());
}

// The instance to highlight in the plan. A focused element node stands for its model child; a
// focused simulation gives null.
IZqModelInstance* TFormMicroSimSettings::FocusedInstance() const {
  TVirtualStringTree& tree = *TreeViewSimulation;
  PVirtualNode node = tree.GetFocusedNode();
  if (!node || !p_Simulation) return nullptr;
  if (tree.GetNodeLevel(node) == 1) node = node->GetFirstChild();
  if (!node || tree.GetNodeLevel(node) != 2) return nullptr;
  return static_cast<IZqModelInstance*>(*tree.GetNodeData<void*>(node));
}

// Leaves a solid black pen of width 0 and a solid brush in the old colour, whatever was set
// before. Code that draws afterwards has to choose its own pen.
void TFormMicroSimSettings::DrawZone(const TDoubleRect& aZone, TColor aPen, bool aHatched) {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  const TColor brush = canvas.GetBrush().Color;
  canvas.GetPen().Width = 3;
  canvas.GetPen().Color = aPen;
  canvas.GetPen().Style = psInsideFrame;
  canvas.GetBrush().Color = clSilver;
  canvas.GetBrush().Style = aHatched ? bsHorizontal : bsClear;
  PaintBox->DRectangle(aZone);
  canvas.GetPen().Style = psSolid;
  canvas.GetBrush().Style = bsSolid;
  canvas.GetPen().Color = clBlack;
  canvas.GetBrush().Color = brush;
  canvas.GetPen().Width = 0;
}

namespace {

// A rectangle without width or height stands for no zone. A click without a drag in zone mode
// stores one, and that removes the zone from the plan.
bool Degenerate(const TDoubleRect& r) { return r.Left == r.Right || r.Top == r.Bottom; }

}  // namespace

// Draws from back to front: background, models, roads, crossings, zones, elements and the camera.
// Later layers cover earlier ones, so the order decides what stays visible. All of it goes to the
// buffer, and UpdateScreen shows the result at once without flicker.
void TFormMicroSimSettings::PaintBoxPaint() {
  if (!inPaintevent) return;
  PaintBox->SetDoubleBuffer(true);
  PaintBox->Clear();
  if (project) {
    TZqCanvas& canvas = *PaintBox->GetCanvas();
    if (IZqPlanBackground* background = project->GetPlanBackground()) background->Draw(*backgroundBuffer, *PaintBox);
    IZqModelInstance* focused = FocusedInstance();
    auto drawInstance = [&](IZqModelInstance* m) {
      if (!m) return;
      canvas.GetPen().Color = focused && ZqSameObject(m, focused) ? clYellow : clAqua;
      m->DrawInPlan(*PaintBox, 41);
    };
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i) drawInstance(project->GetModelInstance(i));
    for (int i = 1; i <= project->GetRoadsideInstanceCount(); ++i)
      drawInstance(Supports<IZqModelInstance>(project->GetRoadsideInstance(i)));
    canvas.GetPen().Color = clSilver;
    for (int i = 1; i <= project->GetRoadCount(); ++i)
      if (IZqRoad* road = project->GetRoad(i)) road->DrawInPlan(*PaintBox, 0);
    for (int i = 1; i <= project->GetIntersectionCount(); ++i)
      if (IZqIntersection* crossing = project->GetIntersection(i)) crossing->DrawInPlan(*PaintBox, 0);
    canvas.GetPen().Color = clBlack;
    SpatialTransformationClass* transform = GetCurrentTransform();
    // Only an added transformation has a target zone to show. The basic one is excluded even if
    // its rectangle is set.
    if (p_Simulation && transform && transform != p_Simulation->GetBasicTransform() &&
        !Degenerate(transform->targetZone))
      DrawZone(transform->targetZone, clRed, false);
    // Both conditions are needed: after a rebuild of the tree a simulation can be current without
    // a checked node, and then its elements are not drawn.
    if (FirstCheckedSimulationNode() && p_Simulation) {
      canvas.GetBrush().Color = clBlack;
      if (!Degenerate(p_Simulation->GetZone())) DrawZone(p_Simulation->GetZone(), clMoneyGreen, true);
      DrawInPaintBox();
    }
  }
  DrawCameraView();
  PaintBox->UpdateScreen();
}

// Draws the current simulation at TrackTime and, on the way, resolves a pending click in the plan.
// Requires p_Simulation, which PaintBoxPaint has checked.
void TFormMicroSimSettings::DrawInPaintBox() {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  SimulationClass& simulation = *p_Simulation;
  // The bold font is set before the name is measured, since TextWidth depends on it. In a box 1137
  // wide a name of 137 pixels starts at 1000 and ends at the right edge. The old font is put back
  // for the element labels.
  const TFont font = canvas.GetFont();
  canvas.GetFont().Color = clWhite;
  canvas.GetFont().Style = {fsBold};
  canvas.TextOut(PaintBox->GetWidth() - canvas.TextWidth(simulation.GetName()), 0, simulation.GetName());
  canvas.GetFont() = font;
  // Brings every element's p_Current2DState to the time shown. The drawing, the hit test and the
  // distances in SetClosestModelsList all read positions set by such an update.
  simulation.Update2DPositions(TrackTime);
  ElementsClass& elements = *simulation.GetElements();
  const bool names = btShowLabels->GetDown();
  const double scale = std::round(simulation.GetBasicTransform()->GetScale());
  bool picked = false;
  for (int i = 0; i < elements.GetCount(); ++i) {
    ElementClass* element = elements.GetElement(i);
    const FloatingStateClass& state = element->p_Current2DState;
    if (state.p_Valid && state.P_visibility) {
      if (auto* image = dynamic_cast<ImageElementClass*>(element)) {
        // Image elements are drawn and passed over, so they cannot be picked by a click and do not
        // block the elements on top of them.
        image->Draw(*PaintBox, 1, names);
        continue;
      }
      canvas.GetBrush().Style = bsSolid;
      // The search runs only after a click in the plan and only while nothing is selected. Storing
      // the index ends it, so of several elements under the point the first in the list wins.
      if (SelectedFromPaintbox && elements.p_SelectedIndex < 0 && element->IsSelected(*PaintBox, state, FocusPt)) {
        elements.p_SelectedIndex = i;
        picked = true;
      }
      // The selected element is not drawn in this loop. It follows after the loop with its path,
      // and so lies above all others.
      if (elements.p_SelectedIndex == i)
        SelectFromPaintBox(element);
      else
        element->Draw(*PaintBox, scale, names);
      canvas.GetPen().Color = clBlack;
      canvas.GetPen().Width = 1;
    } else if (elements.p_SelectedIndex == i) {
      // An element with no valid or visible state at this time loses its selection; moving the
      // time bar can therefore deselect it.
      elements.p_SelectedIndex = -1;
    }
  }
  if (ElementClass* selected = elements.GetElement(elements.p_SelectedIndex)) {
    // The path costs a transformation per state, so it is kept in modelPath and rebuilt only after
    // a change of the transformation or a new pick. Invisible states are left out of it.
    if (p_swarmcast.paramChangedForPath() || picked) {
      modelPath.clear();
      for (int k = 0; k < selected->p_States.Count(); ++k)
        if (const StateClass* st = selected->p_States.GetState(k); st->P_visibility) {
          const GLPointType p = selected->GetTranslatedPosition(st->GetPointPos());
          modelPath.push_back({{p.x, p.y, p.z, 0}});
        }
    }
    std::vector<GLPointType> path;
    for (const TMicroSimPathPoint& p : modelPath) path.push_back({p.v[0], p.v[1], p.v[2]});
    selected->DrawAsSelected(*PaintBox, scale, names, path);
  }
  simulation.DrawTranslationRect(*PaintBox, clActiveCaption, bsClear);
}

// Carries a pick in the plan over to the tree. It acts on fixed elements only, tested by exact
// type, because the tree lists no others, and only when stopped, because the tree refuses a focus
// change otherwise.
void TFormMicroSimSettings::SelectFromPaintBox(ElementClass* aElement) {
  if (!SelectedFromPaintbox || !Stopped() || typeid(*aElement) != typeid(FixedElementClass)) return;
  PVirtualNode simulationNode = FirstCheckedSimulationNode();
  if (!simulationNode) return;
  TVirtualStringTree& tree = *TreeViewSimulation;
  for (PVirtualNode n = simulationNode->GetFirstChild(); n; n = n->GetNextSibling())
    if (*tree.GetNodeData<void*>(n) == aElement) {
      tree.SetFocusedNode(n);
      tree.ClearSelection();
      tree.SetSelected(n, true);
      break;
    }
  tree.Repaint();
}

// Shows where the 3D camera stands and looks: a circle round the eye and a sector for the field of
// view. Without a 3D view nothing is drawn.
void TFormMicroSimSettings::DrawCameraView() {
  IZqApplicationServices* services = Services();
  IZqMainForm* main = services ? services->GetMainForm() : nullptr;
  TZqOpenGL* view = main ? main->GetOpenGL() : nullptr;
  if (!view) return;
  const GLPointClass& eye = view->GetCamera()->EyePoint();
  const GLPointClass& at = view->GetCamera()->ViewPoint();
  const double H = distancenorth;
  // Eye and view point are taken to plan coordinates by flipping z with H. The angle must be
  // computed from the flipped values, or the sector would point the wrong way vertically.
  const double ex = eye.X(), ey = H - eye.Z(), vx = at.X(), vy = H - at.Z();
  const double dx = eye.X() - at.X(), dy = eye.Y() - at.Y(), dz = eye.Z() - at.Z();
  // The radius is the full 3D distance to the view point plus 50, so the circle keeps a visible
  // size even when both points nearly coincide.
  const double r = 50 + std::sqrt(dx * dx + dy * dy + dz * dz);
  const double direction = std::atan2(vy - ey, vx - ex);
  // Half the field of view in radians, applied to both sides of the direction. A field of 60
  // degrees gives 30 degrees, about 0.524.
  const double half = view->GetFieldOfView() / 2 * std::numbers::pi / 180;
  const double ax = ex + r * std::cos(direction + half), ay = ey + r * std::sin(direction + half);
  const double bx = ex + r * std::cos(direction - half), by = ey + r * std::sin(direction - half);
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  canvas.GetBrush().Style = bsClear;
  canvas.GetPen().Color = clGray;
  canvas.GetPen().Width = 1;
  PaintBox->DEllipse(ex - r, ey - r, ex + r, ey + r);
  canvas.GetPen().Color = clBlack;
  PaintBox->DArc(ex - r, ey - r, ex + r, ey + r, bx, by, ax, ay);
  PaintBox->DMoveTo(ex, ey);
  PaintBox->DLineTo(ax, ay);
  PaintBox->DMoveTo(ex, ey);
  PaintBox->DLineTo(bx, by);
  canvas.GetBrush().Style = bsSolid;
}

// Draws the rubber-band box between the press point and the last mouse point. The pen modes invert
// the pixels, so drawing the same box a second time removes it; callers use that instead of a
// repaint. Pen and brush are restored in full.
void TFormMicroSimSettings::DrawBoxes() {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  const TZqPen pen = canvas.GetPen();
  const TZqBrush brush = canvas.GetBrush();
  if (zoneSelectionMode || targetZoneSelectionMode) {
    canvas.GetPen().Width = 3;
    canvas.GetPen().Color = zoneSelectionMode ? clMoneyGreen : clRed;
    canvas.GetBrush().Color = clSilver;
    canvas.GetBrush().Style = bsHorizontal;
    canvas.GetPen().Style = psInsideFrame;
    canvas.GetPen().Mode = pmXor;
  } else {
    canvas.GetPen().Width = 1;
    canvas.GetPen().Style = psDot;
    canvas.GetBrush().Style = bsClear;
    canvas.GetPen().Mode = pmNotXor;
  }
  PaintBox->DRectangle(p_mostRecentMousedownX, p_mostRecentMousedownY, p_mostRecentMouseX, p_mostRecentMouseY);
  canvas.GetPen() = pen;
  canvas.GetBrush() = brush;
}

// Starts a drag. An old zone is reset first so that it is not painted beside the new one. The
// press point is stored in world coordinates, as the zones and translations are.
void TFormMicroSimSettings::PaintBoxMouseDown(TMouseButton, TShiftState, int x, int y) {
  const TDoublePoint p = PaintBox->CanvasToWorld(x, y);
  if (zoneSelectionMode && p_Simulation) p_Simulation->SetZone(InitRect());
  if (targetZoneSelectionMode)
    if (SpatialTransformationClass* t = GetCurrentTransform()) t->targetZone = InitRect();
  p_mostRecentMousedownX = p_mostRecentMouseX = p.x;
  p_mostRecentMousedownY = p_mostRecentMouseY = p.y;
  if (zoomMode || zoneSelectionMode) DrawBoxes();
  mouseIsDown = true;
}

void TFormMicroSimSettings::PaintBoxMouseMove(TShiftState, int x, int y) {
  const TDoublePoint p = PaintBox->CanvasToWorld(x, y);
  if (mouseIsDown) {
    SpatialTransformationClass* t = GetCurrentTransform();
    if (transMode && t) {
      // The translation moves by the distance since the last event, not since the press. From x
      // 120 to 125, a translation of 10 becomes 15. The last point is updated at the end of the
      // method, or the distance would be added repeatedly.
      t->translation.x = std::clamp(t->translation.x + (p.x - p_mostRecentMouseX), -1e7, 1e7);
      t->translation.y = std::clamp(t->translation.y + (p.y - p_mostRecentMouseY), -1e7, 1e7);
      // The stored path was computed with the old translation, so it has to be rebuilt at the next
      // paint.
      p_swarmcast.SetparamChangedForPath(true);
      RepaintPlan();
      DisplayTranslationValues();
    } else if (zoomMode || zoneSelectionMode || targetZoneSelectionMode) {
      // The first call erases the box at the old point, the second draws it at the new one. The
      // point has to change exactly between the two, or boxes would be left behind on the plan.
      DrawBoxes();
      p_mostRecentMouseX = p.x;
      p_mostRecentMouseY = p.y;
      DrawBoxes();
      PaintBox->UpdateScreen();
    }
  }
  p_mostRecentMouseX = p.x;
  p_mostRecentMouseY = p.y;
}

// Ends a drag: it stores a zone, applies a zoom or, if neither happened, treats the release as a
// click that picks an element. A release without a press in the plan is ignored.
void TFormMicroSimSettings::PaintBoxMouseUp(TMouseButton, TShiftState, int x, int y) {
  if (!mouseIsDown) return;
  const TDoublePoint p = PaintBox->CanvasToWorld(x, y);
  // Sorted so that the direction of the drag does not matter; Top is the larger y. A press at (10,
  // 50) and a release at (30, 20) give Top 50, Left 10, Bottom 20, Right 30.
  const TDoubleRect spanned{std::max(p.y, p_mostRecentMousedownY), std::min(p.x, p_mostRecentMousedownX),
                            std::min(p.y, p_mostRecentMousedownY), std::max(p.x, p_mostRecentMousedownX)};
  bool applied = false;
  if (zoneSelectionMode && p_Simulation) {
    p_Simulation->SetZone(spanned);
    applied = true;
  } else if (targetZoneSelectionMode) {
    if (SpatialTransformationClass* t = GetCurrentTransform()) {
      t->targetZone = spanned;
      applied = true;
    }
  } else if (zoomMode) {
    const TPoint down = PaintBox->WorldToCanvas(p_mostRecentMousedownX, p_mostRecentMousedownY);
    // The box must cover more than 100 pixels, so that a small slip of the hand still counts as a
    // click. 11 by 10 gives 110 and zooms; 10 by 10 gives exactly 100 and does not. The product is
    // taken in pixels to be independent of the current zoom.
    if (std::abs(static_cast<double>(x - down.X) * (y - down.Y)) > 100) {
      TDoubleRect r = spanned;
      if (y < down.Y) {
        // Upwards: out by the current view's size on each side.
        const TDoubleRect& view = PaintBox->GetWorldRect();
        const double w = std::abs(view.Right - view.Left), h = std::abs(view.Top - view.Bottom);
        // With a view 100 wide and 80 high, the box Top 50, Left 10, Bottom 20, Right 30 becomes
        // Top 130, Left -90, Bottom -60, Right 130, and so shows more than before.
        r = {r.Top + h, r.Left - w, r.Bottom - h, r.Right + w};
      }
      PaintBox->SetWorldRect(r);
      zoomList.push_back(r);
      applied = true;
    }
  }
  if (!applied && !transMode) {
    // Clearing the index is what allows the next paint to search at FocusPt; with an element still
    // selected the search would be skipped.
    if (p_Simulation) p_Simulation->GetElements()->p_SelectedIndex = -1;
    FocusPt = p;
    SelectedFromPaintbox = true;
  } else {
    SelectedFromPaintbox = false;
  }
  RepaintPlan();
  Display();
  p_mostRecentMouseX = p.x;
  p_mostRecentMouseY = p.y;
  mouseIsDown = false;
}

// Moves the 3D camera over a plan point. Eye and view point shift by the same amount, so
// direction, distance and height stay. With the eye at x 100, the view point at 110 and a target
// of 150, the shift is 50 and the view point goes to 160.
void TFormMicroSimSettings::ChangeCameraPosition(double x, double y) {
  IZqApplicationServices* services = Services();
  IZqMainForm* main = services ? services->GetMainForm() : nullptr;
  TZqOpenGL* view = main ? main->GetOpenGL() : nullptr;
  if (!view) return;
  GLCameraClass& camera = *view->GetCamera();
  const GLPointClass& eye = camera.EyePoint();
  const double ox = x - eye.X(), oz = (distancenorth - y) - eye.Z();
  const GLPointClass& at = camera.ViewPoint();
  camera.GetViewPoint()->Set(static_cast<float>(at.X() + ox), at.Y(), static_cast<float>(at.Z() + oz));
  camera.GetEyePoint()->Set(static_cast<float>(x), eye.Y(), static_cast<float>(distancenorth - y));
  view->Changed();
}

// Uses the point of the last press, which the preceding mouse-down event has stored. Zooming is
// switched off just while the camera moves and then gets its old value back.
void TFormMicroSimSettings::PaintBoxDblClick() {
  const bool zoom = zoomMode;
  zoomMode = false;
  ChangeCameraPosition(p_mostRecentMousedownX, p_mostRecentMousedownY);
  zoomMode = zoom;
  RepaintPlan();
}

// Steps one zoom back. After two zooms the list has three entries, so the last is dropped and the
// first zoom shown again. The next step finds two entries, cuts the list to its placeholder and
// shows the whole area from the height reference down to 0.
void TFormMicroSimSettings::btIgnoreClick() {
  if (zoomList.size() > 2) {
    zoomList.pop_back();
    PaintBox->SetWorldRect(zoomList.back());
  } else {
    zoomList.resize(1);
    PaintBox->SetWorldRect({distancenorth, 0, 0, std::max(backgroundBuffer->GetWorldRect().Left,
                                                          backgroundBuffer->GetWorldRect().Right)});
  }
  RepaintPlan();
}

// Shows the full background but leaves the zoom list alone, so btIgnoreClick can still return to
// an earlier view.
void TFormMicroSimSettings::BtZoomRestoreClick() {
  PaintBox->SetWorldRect(backgroundBuffer->GetWorldRect());
  RepaintPlan();
}

void TFormMicroSimSettings::FormMouseWheel(TShiftState aShift, int aDelta, TPoint aMousePos) {
  IZqApplicationServices* services = Services();
  const bool downZoomsIn = services ? services->MouseWheelZoomsIn(this, aShift, aMousePos) : true;
  const TPoint at = PaintBox->ScreenToClient(aMousePos);
  // The comparison covers both wheel settings. A turn down has a negative delta: if down zooms in,
  // true == true zooms in; if not, false == true zooms out, and a turn up reverses both. Without
  // services, down zooms in.
  if ((aDelta < 0) == downZoomsIn)
    PaintBox->MouseWheelZoomIn(at);
  else
    PaintBox->MouseWheelZoomOut(at);
}

// ------------------------------------------------------------ time bar and details

void TFormMicroSimSettings::TrackBarChange() {
  if (!p_Simulation) return;
  TrackTime = TrackBar->GetPosition() * (p_Simulation->GetDuration() / TRACK_MAX);
  Display();
  RepaintPlan();
}

std::string TFormMicroSimSettings::TimeText(double aSeconds) {
  struct TUnit {
    double seconds;
    std::string after;
  };
  const TUnit units[] = {{31536000, IDS_CHAR_TUNIT(_year)},
                         {2592000, IDS_CHAR_TUNIT(_month)},
                         {86400, IDS_CHAR_TUNIT(_day) + " "},
                         {3600, ":"},
                         {60, ":"}};
  std::string text;
  double a = aSeconds;
  bool written = false;
  for (const TUnit& unit : units)
    if (written || a >= unit.seconds) {
      const double n = std::trunc(a / unit.seconds);
      text += std::to_string(static_cast<int64_t>(n)) + unit.after;
      a -= n * unit.seconds;
      written = true;
    }
  if (a < 60) text += FormatFixed(a, 3);
  return text;
}

// Fills the time label and the texts of the element tab from p_Simulation, its selected index and
// TrackTime. Texts are emptied first, so whatever is not found stays blank and disabled. Element
// and State are pointers into the simulation and are found anew on each call.
void TFormMicroSimSettings::Display() {
  if (!p_Simulation) return;
  TimeLabel->SetCaption(TimeText(p_Simulation->ToRealTime(TrackTime)));
  BtTargetElement->SetEnabled(false);
  ElementStaticText->SetCaption("");
  ElementStaticText->SetEnabled(false);
  StateStaticText->SetCaption("");
  StateStaticText->SetEnabled(false);
  State = nullptr;
  ElementsClass& elements = *p_Simulation->GetElements();
  Element = elements.GetCount() > 0 ? elements.GetElement(elements.p_SelectedIndex) : nullptr;
  if (Element) {
    auto orNA = [](const std::string& v) { return Trim(v).empty() ? SwarmcastText(19) : v; };
    const bool moving = dynamic_cast<MovingElementClass*>(Element) != nullptr;
    ElementStaticText->SetCaption(" " + Element->p_Name + " " + SwarmcastText(moving ? 15 : 16) + "\r\n " +
                                  SwarmcastText(17) + " " + orNA(Element->GetTypeName()) + "\r\n " +
                                  SwarmcastText(18) + " " + orNA(Element->p_Description) + "\r\n " +
                                  SwarmcastText(Element->p_Loop ? 20 : 21));
    ElementStaticText->SetEnabled(true);
    BtTargetElement->SetEnabled(true);
    StatesClass& states = Element->p_States;
    // Three cases: before the first state there is nothing to show; exactly at the state with
    // index SIndex that state is shown as stored; at other times the element computes its current
    // state, shown only if the time lies in an interval between states.
    if (states.Count() == 0 || TrackTime < states.GetState(0)->p_Time) {
      State = nullptr;
    } else if (states.GetState(SIndex) && TrackTime == states.GetState(SIndex)->p_Time) {
      State = states.GetState(SIndex);
    } else {
      Element->UpdateCurrentState(TrackTime, true, false);
      State = Element->HasInterval() ? &Element->p_Current2DState : nullptr;
    }
  }
  if (State) {
    auto line = [](int aText, const std::string& aValue) {
      return " " + SwarmcastText(aText) + " " + (Trim(aValue).empty() ? SwarmcastText(19) : aValue);
    };
    const GLPointType p = State->GetPointPos(), d = State->GetPointDir();
    auto f = [](double v) { return FormatFixed(v, 3); };
    // The second axis is the height, so y and z are swapped for display: a point (1, 2, 3) appears
    // as X 1, Y 3, Z 2. The direction is written in its own order.
    StateStaticText->SetCaption(line(22, State->p_Value) + "\r\n" + line(23, State->p_CharAnimation) + "\r\n" +
                                " X: " + f(p.x) + "   Y: " + f(p.z) + "   Z: " + f(p.y) + "\r\n " + SwarmcastText(24) +
                                ": " + f(d.x) + "   " + SwarmcastText(25) + ": " + f(d.y) + "   " + SwarmcastText(26) +
                                ": " + f(d.z));
    StateStaticText->SetEnabled(true);
  }
  DisplayTranslationValues();
  ElementLabel->SetEnabled(ElementStaticText->GetEnabled());
  StateLabel->SetEnabled(StateStaticText->GetEnabled());
  DetailPageControlImage->Changed();
}

// Works only with the simulation tab in front. Display comes last, since EnabledButtons empties
// the time label when the time bar is disabled and Display then writes it again.
void TFormMicroSimSettings::DisplaySimulation() {
  if (!p_Simulation || DetailTab != 0) return;
  PushUpdatingControls();
  EnabledButtons();
  RepaintPlan();
  UpdateSimulationDetailsPanel();
  Display();
  PopUpdatingControls();
}

// Visibility depends on tags alone, so every control of the strip is handled, including those
// moved there by the constructor.
void TFormMicroSimSettings::UpdateDetailPageControlImage() {
  for (int i = 0; i < DetailPageControlImage->GetControlCount(); ++i) {
    TControl* c = DetailPageControlImage->GetControl(i);
    c->SetVisible(c->GetTag() == DetailTab);
  }
  DisplaySimulation();
  DetailPageControlImage->Changed();
}

// The limits match the tabs drawn by PaintDetailStrip: up to 44 is the first tab, 48 to 92 the
// second. A click at y 46 falls in the gap and changes nothing, as does one on the tab already
// open.
void TFormMicroSimSettings::DetailStripMouseUp(int x, int y) {
  if (x > 37) return;
  int tab = DetailTab;
  if (y <= 44)
    tab = 0;
  else if (y >= 48 && y <= 92)
    tab = 1;
  if (tab == DetailTab) return;
  DetailTab = tab;
  UpdateDetailPageControlImage();
}

// Takes the 3D view to the selected element. If its model can move, the camera follows it;
// otherwise the camera is placed above the element's plan position.
void TFormMicroSimSettings::BtTargetElementClick() {
  if (!p_Simulation) return;
  ElementClass* element = p_Simulation->GetElements()->GetElement(p_Simulation->GetElements()->p_SelectedIndex);
  if (!element) return;
  IZqApplicationServices* services = Services();
  IZqMainForm* main = services ? services->GetMainForm() : nullptr;
  bool followed = false;
  if (IZqModelInstance* model = element->GetModel()) {
    // A different followed element has a different path, so the path is marked for rebuilding; a
    // repeated click on the same one saves that work.
    if (p_swarmcast.FollowedElement() != element) p_swarmcast.SetparamChangedForPath(true);
    p_swarmcast.SetFollowedElement(element);
    if (model->IsMovable() && main) {
      if (Supports<IZqCameraTarget>(model)) main->SetFollowedObject(Supports<IZqObject>(model));
      main->SetViewMode(DriverDataType{}, ZQ_VIEW_MODE_FOLLOW, false);
      main->SetCameraDistance(10);
      followed = true;
    }
  }
  if (!followed) {
    // The camera is put 30 above the ground, looking straight down at the spot. A plan y of 700
    // with a reference of 1000 becomes z 300 in the project. Without a project the ground height
    // is taken as 0.
    const double x = element->p_Position2D.x, y = element->p_Position2D.z;
    const double g = project ? project->GetGroundHeight(x, distancenorth - y) : 0;
    if (TZqOpenGL* view = main ? main->GetOpenGL() : nullptr) {
      GLCameraClass& camera = *view->GetCamera();
      camera.GetEyePoint()->Set(static_cast<float>(x), static_cast<float>(g + 30),
                                static_cast<float>(distancenorth - y));
      camera.GetViewPoint()->Set(static_cast<float>(x), static_cast<float>(g), static_cast<float>(distancenorth - y));
      view->Changed();
    }
  }
  RepaintPlan();
}

// Paints the strip's background and its two tabs. Nothing is painted below 40 by 94, as the tabs
// reach down to row 93 and the shading needs at least one column.
void TFormMicroSimSettings::PaintDetailStrip(TBitmap32& aBuffer) {
  const int w = DetailPageControlImage->GetWidth(), h = DetailPageControlImage->GetHeight();
  if (w < 40 || h < 94) return;
  const TColor32 face = Color32(clBtnFace), light = Color32(clBtnHighlight), shadow = Color32(clBtnShadow);
  aBuffer.FillRect(0, 0, 38, h, Color32(RightPanel->GetColor()));
  // The content area: button face blended over the highlight, more to the right.
  for (int x = 38; x < w; ++x) {
    // Runs from 0 at x 38 to 255 at the last column. At a width of 1164 and x 601 it is 563 * 255
    // / 1125 = 127, an even mix. The products stay in whole numbers, so no colour channel can
    // leave 0 to 255.
    const int alpha = (x - 38) * 255 / std::max(w - 39, 1);
    auto mix = [&](int shift) {
      const int f = (face >> shift) & 0xff, l = (light >> shift) & 0xff;
      return static_cast<uint8_t>((f * alpha + l * (255 - alpha)) / 255);
    };
    aBuffer.FillRect(x, 1, x + 1, h - 1, Color32(mix(16), mix(8), mix(0)));
  }
  // The open tab is one pixel wider, which covers the border column at 37 and the one beside it,
  // and so the tab joins the content area. Right and bottom are exclusive, so the rows 1 to 44 and
  // 49 to 92 are filled.
  const TRect tab0{1, 1, 38 + (DetailTab == 0 ? 1 : 0), 45}, tab1{1, 49, 38 + (DetailTab == 1 ? 1 : 0), 93};
  aBuffer.FillRect(tab0, DetailTab == 0 ? light : face);
  aBuffer.FillRect(tab1, DetailTab == 1 ? light : face);
  // Both helpers include their end points and accept them in either order, so the outline below
  // can be written as one path round the strip, following each line from where the last one ended.
  auto hline = [&](int x1, int x2, int y) { aBuffer.FillRect(std::min(x1, x2), y, std::max(x1, x2) + 1, y + 1, shadow); };
  auto vline = [&](int x, int y1, int y2) { aBuffer.FillRect(x, std::min(y1, y2), x + 1, std::max(y1, y2) + 1, shadow); };
  hline(0, w - 1, 0);
  vline(w - 1, 0, h - 1);
  hline(w - 1, 37, h - 1);
  vline(37, h - 1, 92);
  hline(37, 0, 92);
  vline(0, 92, 48);
  hline(0, 37, 48);
  vline(37, 48, 44);
  hline(37, 0, 44);
  vline(0, 44, 0);
  // Closes the border beside the tab that is not open. The open tab keeps its gap in the line,
  // which makes it look attached to the content.
  if (DetailTab == 0)
    vline(37, 48, 92);
  else
    vline(37, 0, 44);
}
