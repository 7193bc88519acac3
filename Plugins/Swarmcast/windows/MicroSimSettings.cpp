#include "MicroSimSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MicroSimPlaylist.h"
#include "SwarmcastResIDs.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqRoads.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"
#include "model/SpatialTransformation.h"

namespace {

template <class T>
T* Make(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop, int aWidth,
        int aHeight, TAlign aAlign = alNone) {
  T* control = CreateControl<T>(aOwner, aParent, aName, aLeft, aTop, aWidth, aHeight);
  if (aAlign != alNone) control->SetAlign(aAlign);
  return control;
}

template <class T>
T* MakeComponent(TComponent* aOwner, const std::string& aName) {
  T* component = CreateComponent<T>(aOwner);
  component->SetName(aName);
  return component;
}

TTabSheet* MakeSheet(TComponent* aOwner, TPageControl* aPages, const std::string& aName, int aImage) {
  auto* sheet = MakeComponent<TTabSheet>(aOwner, aName);
  sheet->SetPageControl(aPages);
  sheet->SetImageIndex(aImage);
  return sheet;
}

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
constexpr int FILTER_GROUP = 2;
constexpr int LABELS_GROUP = 3;

}  // namespace

TFormMicroSimSettings::TFormMicroSimSettings(TComponent* aOwner, TSwarmcastEditorForWindows& aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName("FormMicroSimSettings");
  SetClientWidth(1416);
  SetClientHeight(904);
  GetFont().Name = "Tahoma";
  GetFont().Size = 8;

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
  PanelPaintResize();
  SimulationPageControl->SetActivePageIndex(PAGE_SIMULATIONS);
  firstTimeOpen = true;
  savedLeft = savedTop = 0;
  FillTreeViewProfile();
  FillTreeViewType();
}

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

void TFormMicroSimSettings::ConnectSimulationPage() {
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  HelpButton->OnClick = [this](TObject*) { HelpButtonClick(); };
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
  btShowLabels->OnClick = [this](TObject*) { RepaintPlan(); };
  BTSelectZone->OnClick = [this](TObject*) { UpdateModes(); };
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
  DetailPageControlImage->OnInitStages = [this](TObject*) {
    DetailPageControlImage->GetPaintStages()[DETAIL_STAGE].Stage = PST_CUSTOM;
  };
  DetailPageControlImage->OnPaintStage = [this](TObject*, TBitmap32& buffer, unsigned stage) {
    if (stage == DETAIL_STAGE) PaintDetailStrip(buffer);
  };
  DetailPageControlImage->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
    DetailStripMouseUp(x, y);
  };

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
        text = data ? static_cast<IZqModelInstance*>(data)->GetName() : SwarmcastText(27);
        break;
    }
  };
  tree.OnGetImageIndex = [this](TBaseVirtualTree* t, PVirtualNode node, TVTImageKind, TColumnIndex, bool&, int& index) {
    if (t->GetNodeLevel(node) != 0) return;
    index = PlayTabHolds(static_cast<SimulationClass*>(*t->GetNodeData<void*>(node))) ? 1 : 0;
  };
  tree.OnChecking = [this](TBaseVirtualTree* t, PVirtualNode node, TCheckState&, bool& allowed) {
    // The window keeps the radio buttons itself.
    allowed = false;
    if (t->GetNodeLevel(node) != 0) return;
    if (ToggleTreeViewCheckBoxes(node) && *t->GetNodeData<void*>(node)) MakeCurrent(node);
    t->Repaint();
  };
  tree.OnClick = [this](TObject*) { TreeViewSimulationClick(TreeViewSimulation->GetFocusedNode()); };
  tree.OnFocusChanging = [this](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, TColumnIndex,
                                bool& allowed) { allowed = Stopped(); };
  tree.OnFocusChanged = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex) {
    if (node && t->GetNodeLevel(node) == 2) t->EditNode(node, NoColumn);
  };
  tree.OnEditing = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex, bool& allowed) {
    allowed = node && t->GetNodeLevel(node) == 2 && (Stopped() || !p_playTab);
  };
  tree.OnCreateEditor = [this](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex,
                               std::shared_ptr<IVTEditLink>& link) {
    auto combo = std::make_shared<TComboEditLink>();
    p_candidates.clear();
    combo->GetPickList().Add(SwarmcastText(27));
    if (auto* element = static_cast<ElementClass*>(*t->GetNodeData<void*>(node->GetParent()))) {
      p_candidates = SetClosestModelsList(*element);
      for (IZqModelInstance* m : p_candidates) combo->GetPickList().Add(m->GetName());
    }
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
      p_candidates = SetClosestModelsList(*element);
      if (text == SwarmcastText(27)) index = 0;
      for (size_t i = 0; index < 0 && i < p_candidates.size(); ++i)
        if (p_candidates[i]->GetName() == text) index = static_cast<int>(i) + 1;
    }
    if (index < 0 || index > static_cast<int>(p_candidates.size())) return;
    BindNode(node, index == 0 ? nullptr : p_candidates[static_cast<size_t>(index) - 1]);
  };
}

void TFormMicroSimSettings::BuildSimulationPage() {
  SimulationsPanel = Make<TPanel>(this, SimulationSheet, "SimulationsPanel", 0, 0, 224, 850, alLeft);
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
  TreeViewSimulation->GetTreeOptions().MiscOptions = {toCheckSupport, toEditable};
  TreeViewSimulation->GetTreeOptions().SelectionOptions = {toFullRowSelect};

  ButtonAddTrans = MakeButton(this, TransformationPanel, "ButtonAddTrans", 2, 2, 25);
  ButtonDeleteTrans = MakeButton(this, TransformationPanel, "ButtonDeleteTrans", 29, 2, 25);
  ButtonCopyTrans = MakeButton(this, TransformationPanel, "ButtonCopyTrans", 56, 2, 25);
  PopupMenuCopyTrans = MakeComponent<TPopupMenu>(this, "PopupMenuCopyTrans");
  CheckListBoxTrans = Make<TCheckListBox>(this, TransformationPanel, "CheckListBoxTrans", 2, 30, 186, 216);
  const char* const tools[] = {"BtTransMode", "BtAntiClockWise", "BtClockwise", "BtReset",
                               "BtScaleBig",  "BtScaleSmall",    "BtTransWithAssoc", "ButtonTargetZone"};
  TSpeedButton** toolButtons[] = {&BtTransMode, &BtAntiClockWise, &BtClockwise,      &BtReset,
                                  &BtScaleBig,  &BtScaleSmall,    &BtTransWithAssoc, &ButtonTargetZone};
  for (int i = 0; i < 8; ++i) {
    const bool grouped = i == 0 || i == 7;
    *toolButtons[i] = MakeButton(this, TransformationPanel, tools[i], 192, 30 + 27 * i, 25, grouped ? TOOL_GROUP : 0);
  }
  Timer = MakeComponent<TTimer>(this, "Timer");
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
  TrackBar->SetRange(0, TRACK_MAX);
  TimeLabel = Make<TLabel>(this, TrackBarPanel, "TimeLabel", 1004, 12, 160, 16, alRight);
  TimeLabel->SetCaption("9999y12m28d 20:59:59.599");

  PanelPaint = Make<TPanel>(this, RightPanel, "PanelPaint", 0, 30, 1164, 667, alClient);
  btIgnore = MakeButton(this, PanelPaint, "btIgnore", 0, 642, 24, 0);
  RulerVertical = Make<TZqRuler>(this, PanelPaint, "RulerVertical", 0, 0, 24, 641);
  RulerVertical->SetOrientation(roVertical);
  RulerHorizontal = Make<TZqRuler>(this, PanelPaint, "RulerHorizontal", 25, 642, 1137, 24);
  PaintBox = Make<TZqPaintBox>(this, PanelPaint, "PaintBox", 25, 0, 1137, 641);
  backgroundBuffer = Make<TZqPaintBox>(this, PanelPaint, "backgroundBuffer", 0, 0, 1, 1);
  backgroundBuffer->SetVisible(false);
}

void TFormMicroSimSettings::BuildDetailStrip() {
  TWinControl* p = SimulationDetailsPanel;
  SizeLabel = Make<TLabel>(this, p, "SizeLabel", 48, 8, 80, 16);
  ScaleSpinEdit = MakeSpin(this, p, "ScaleSpinEdit", 136, 4, 1, 10000, 0, 10, "%");
  ScaleSpinEdit->SetValue(100);
  RotationLabel = Make<TLabel>(this, p, "RotationLabel", 48, 36, 80, 16);
  AngleSpinEdit = MakeSpin(this, p, "AngleSpinEdit", 136, 32, -360, 360, 3, 1, " deg");
  TranslationLabel = Make<TLabel>(this, p, "TranslationLabel", 260, 8, 140, 16);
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
  for (int i = 0; i < 4; ++i) {
    ComboSN->GetItems().Add(IDS_ORIENTATION_STRINGS(i));
    ComboWE->GetItems().Add(IDS_ORIENTATION_STRINGS(i));
  }
  for (int i = 0; i < 2; ++i) ComboCoordinates->GetItems().Add(IDS_COORDINATES_STRINGS(i));
}
