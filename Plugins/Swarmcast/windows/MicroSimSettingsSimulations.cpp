// The editor window's first page at work: the simulation tree and its
// bindings, deleting, saving and enqueueing, the enabling of the controls,
// the plan view with its zooming, picking and zones, the time bar and the
// details; and the window's showing and closing.
#include "MicroSimSettings.h"

#include "shell/SwarmcastForWindows.h"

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
#include "model/MicroSimAnimation.h"
#include "model/MicroSimSimulationList.h"


// The simulations, entity types and profiles live in the plug-in object, and these getters hand
// out references. A change made through them in this window, such as ClearAndFree in
// btDeleteClick, therefore changes the plug-in's own lists.
SimulationListClass& TFormMicroSimSettings::GetSimulations() const { return p_swarmcast.Simulations(); }
std::vector<Owned<InstanceTypeClass>>& TFormMicroSimSettings::GetEntityTypes() const {
  return p_swarmcast.EntityTypes();
}
std::vector<Owned<ProfileClass>>& TFormMicroSimSettings::GetProfiles() const { return p_swarmcast.Profiles(); }

// p_Simulation is a plain pointer to a simulation that the plug-in's list keeps. Pass null before
// or right after that simulation is deleted. Going through this method instead of assigning the
// field also brings the transformation panel in line.
void TFormMicroSimSettings::SetSimulation(SimulationClass* aSimulation) {
  p_Simulation = aSimulation;
  UpdateTransformationPanel();
}


// The result is empty when aSwarmcast is not the editor variant, so the caller has to test it
// before use.
Owned<TFormMicroSimSettings> MakeMicroSimSettings(TSwarmcastForWindows& aSwarmcast) {
  Owned<TFormMicroSimSettings> window;
  if (auto* swarmcast = dynamic_cast<TSwarmcastEditorForWindows*>(&aSwarmcast)) window = Create<TFormMicroSimSettings>(nullptr, *swarmcast);
  return window;
}

// ------------------------------------------------------------ the play page

void TFormMicroSimSettings::TakePlayTab(TFormMicroSimPlaylist* aTab) {
  // The pointer is stored before the null test, so passing null detaches the page and PlayTabHolds
  // then answers false.
  p_playTab = aTab;
  if (!aTab) return;
  aTab->WholePanel->SetParent(PlaylistSheet);
  aTab->WholePanel->SetAlign(alClient);
}

bool TFormMicroSimSettings::PlayTabHolds(const SimulationClass* aSimulation) const {
  return p_playTab && p_playTab->PlayList && aSimulation && p_playTab->PlayList->Contains(aSimulation);
}

bool TFormMicroSimSettings::Stopped() const {
  return p_swarmcast.Animation().GetPlayStatus() == AnimationClass::Stopped;
}

IZqApplicationServices* TFormMicroSimSettings::Services() const { return p_swarmcast.Services(); }

// ------------------------------------------------------------ showing and closing

void TFormMicroSimSettings::FormShow() {
  IZqApplicationServices* services = Services();
  // On the first showing the window is centred over the main form: with the main form at left 100
  // and 1000 wide, a 600 wide window goes to 100 + 400 / 2 = 300. Later showings use the position
  // FormClose saved. Without a main form the first showing leaves the position alone.
  if (!firstTimeOpen) {
    SetBounds(savedLeft, savedTop, GetWidth(), GetHeight());
  } else if (IZqMainForm* main = services ? services->GetMainForm() : nullptr) {
    const TRect area = main->GetBoundsRect();
    SetBounds(area.Left + (area.Width() - GetWidth()) / 2, area.Top + (area.Height() - GetHeight()) / 2, GetWidth(),
              GetHeight());
  }
  firstTimeOpen = false;
  // The project pointer is held from showing to closing, and FormClose clears it. The code that
  // uses it tests it for null, because the window also opens without services or project.
  project = services ? services->GetProject() : nullptr;
  // distancenorth is the reference that turns a scene z into a plan y and back: y = distancenorth
  // - z. The camera, model distance and ground height code in this window rely on it, so it is
  // read before anything is drawn.
  distancenorth = services ? services->GetHeightReference() : 0;
  // The buffer is prepared before its world rectangle is handed to PaintBox further down.
  if (IZqPlanBackground* background = project ? project->GetPlanBackground() : nullptr)
    background->Prepare(*backgroundBuffer, std::min(PaintBox->GetWidth(), PaintBox->GetHeight()));
  FillTreeViewSimulation(nullptr);
  CollisionSpinEdit->SetValue(p_swarmcast.GetCollisionRadius());
  // The first entry is an empty placeholder that stands for "not zoomed". PaintBoxMouseUp pushes
  // zoom rectangles behind it, and btIgnoreClick treats it as a floor and does not show it.
  zoomList.assign(1, TDoubleRect{});
  SetmodelList();
  // PaintBoxPaint returns at once while this flag is false.
  inPaintevent = true;
  UpdateModes();
  EnabledButtons();
  FocusPt = {-1, -1};
  SIndex = 0;
  mouseIsDown = false;
  TreeViewProfile->FullExpand();
  PaintBox->SetWorldRect(backgroundBuffer->GetWorldRect());
  RepaintPlan();
  SimulationPageControl->SetActivePageIndex(PAGE_SIMULATIONS);
  DetailTab = 0;
  UpdateDetailPageControlImage();
  // Traffic may already be running when the window opens, so the state that TrafficStarted and
  // TrafficStopped keep up later has to be worked out here once.
  CheckBoxAllowMicroSimVehicle->SetEnabled(!(project && project->IsTrafficRunning()));
  CheckBoxAllowMicroSimVehicle->SetChecked(p_swarmcast.GetAllowRecognizeMicroSimVehicle());
}

void TFormMicroSimSettings::EndCellEditing() {
  for (TVirtualStringTree* tree : {TreeViewProfile, TreeViewType, TreeViewSimulation})
    if (tree->IsEditing()) tree->EndEditNode();
}

void TFormMicroSimSettings::FormClose() {
  project = nullptr;
  // Open cell edits are ended while the edit links still exist; the links are dropped only
  // afterwards.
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
  // Walks the top level, where the simulation rows with their radio buttons are.
  // ToggleTreeViewCheckBoxes keeps at most one of them checked, so the first hit is the checked
  // simulation. Null means that none is checked.
  for (PVirtualNode n = TreeViewSimulation->GetFirstChild(nullptr); n; n = n->GetNextSibling())
    if (TreeViewSimulation->IsChecked(n)) return n;
  return nullptr;
}

PVirtualNode TFormMicroSimSettings::SimulationNode(const SimulationClass* aSimulation) const {
  for (PVirtualNode n = TreeViewSimulation->GetFirstChild(nullptr); n; n = n->GetNextSibling())
    if (*TreeViewSimulation->GetNodeData<void*>(n) == aSimulation) return n;
  return nullptr;
}

// Rebuilds the tree in three levels whose nodes carry raw untyped pointers: level 0 a
// SimulationClass, level 1 an ElementClass, level 2 the element's IZqModelInstance or null. Code
// that reads a node must cast back to the type of its level, and the tree has to be cleared or
// rebuilt when such an object goes.
void TFormMicroSimSettings::FillTreeViewSimulation(PVirtualNode aChecked) {
  TVirtualStringTree& tree = *TreeViewSimulation;
  // The index is taken before Clear, because aChecked is gone after it. Rows are added in list
  // order, so row 2 before the rebuild is simulation 2 after it, as long as the list itself has
  // not changed in between.
  const int checkedIndex = aChecked ? static_cast<int>(aChecked->GetIndex()) : -1;
  tree.BeginUpdate();
  tree.Clear();
  if (!aChecked) TrackTime = 0;
  SimulationListClass& simulations = GetSimulations();
  for (int i = 0; i < simulations.Count(); ++i) {
    SimulationClass* simulation = simulations.GetSimulation(i);
    // The tab filter is a list of element indexes. It is filtered again by FixedElementClass and
    // then decides which elements get a row, so row numbers under a simulation need not match
    // element indexes.
    simulation->SetTabFilter(
        simulation->FilterElements(typeid(FixedElementClass), "", "", true, simulation->GetTabFilter()));
    PVirtualNode node = tree.AddChild(nullptr, simulation);
    tree.SetCheckType(node, ctRadioButton);
    if (i == checkedIndex) {
      tree.SetCheckState(node, csCheckedNormal);
      // A current simulation is kept if there is one; the checked row becomes current only when
      // p_Simulation is null.
      if (!p_Simulation) SetSimulation(simulation);
    }
    for (int index : simulation->GetTabFilter()) {
      ElementClass* element = simulation->GetElements()->GetElement(index);
      PVirtualNode child = tree.AddChild(node, element);
      tree.AddChild(child, element->GetModel());
    }
  }
  tree.FullExpand();
  tree.EndUpdate();
  FillTypesList();
  FillTreeViewType();
  FillTreeViewProfile();
  tree.Repaint();
  // The time follows the track bar as a share of the duration: at a quarter of TRACK_MAX and a
  // duration of 120 it is 30. The zero set above for a missing aChecked therefore lasts only when
  // there is no current simulation.
  if (p_Simulation) TrackTime = TrackBar->GetPosition() * (p_Simulation->GetDuration() / TRACK_MAX);
  RepaintPlan();
  EnabledButtons();
}

// Answers whether the check state changed. The click handler calls MakeCurrent on true alone, so
// clicking a row of the simulation that is already checked does not reset its selection and
// details.
bool TFormMicroSimSettings::ToggleTreeViewCheckBoxes(PVirtualNode aNode) {
  TVirtualStringTree& tree = *TreeViewSimulation;
  if (!aNode) return false;
  if (tree.GetCheckType(aNode) == ctRadioButton) {
    if (tree.IsChecked(aNode)) return false;
    // Radio behaviour is done by hand: the other siblings are unchecked first. SIndex is reset
    // with them, since it is an index into the states of an element of the simulation being left.
    for (PVirtualNode n = aNode->GetParent() ? aNode->GetParent()->GetFirstChild() : tree.GetFirstChild(nullptr); n;
         n = n->GetNextSibling())
      if (n != aNode && tree.IsChecked(n)) {
        tree.SetCheckState(n, csUncheckedNormal);
        SIndex = 0;
      }
    tree.SetCheckState(aNode, csCheckedNormal);
    return true;
  }
  // Nodes without a radio button flip between the two plain states. Another state is left
  // untouched and reported as no change.
  const TCheckState state = tree.GetCheckState(aNode);
  if (state != csUncheckedNormal && state != csCheckedNormal) return false;
  tree.SetCheckState(aNode, state == csCheckedNormal ? csUncheckedNormal : csCheckedNormal);
  return true;
}

void TFormMicroSimSettings::MakeCurrent(PVirtualNode aLevel0) {
  auto* simulation = static_cast<SimulationClass*>(*TreeViewSimulation->GetNodeData<void*>(aLevel0));
  if (!simulation) return;
  SetSimulation(simulation);
  // The selection index is stored in the simulation's element list and would survive from an
  // earlier visit, so it is cleared before the details are shown.
  simulation->GetElements()->p_SelectedIndex = -1;
  DisplaySimulation();
}

void TFormMicroSimSettings::SelectElementOf(PVirtualNode aLevel1) {
  auto* element = static_cast<ElementClass*>(*TreeViewSimulation->GetNodeData<void*>(aLevel1));
  if (!element || !p_Simulation) return;
  // An element without a parent simulation is looked up in the current one. The click handler
  // makes the row's simulation current before calling this, so that the index and the list it is
  // stored in belong together.
  SimulationClass* holder = element->GetParentSimulation() ? element->GetParentSimulation() : p_Simulation;
  p_Simulation->GetElements()->p_SelectedIndex = holder->GetElements()->IndexOf(element);
  Display();
  RepaintPlan();
}

void TFormMicroSimSettings::TreeViewSimulationClick(PVirtualNode aNode) {
  // With the flag left on, the next paint could pick the element under the old FocusPt as soon as
  // nothing is selected, and so override the click in the tree.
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
      // A model row sits two levels below its simulation, hence the grandparent. Simulation and
      // element are made current before the cell editor opens, so the edit starts with both in
      // place.
      if (ToggleTreeViewCheckBoxes(aNode->GetParent()->GetParent())) MakeCurrent(aNode->GetParent()->GetParent());
      SelectElementOf(aNode->GetParent());
      // The editor opens only when the project has at least one model or roadside instance that
      // could be bound.
      if (project && (project->GetModelInstanceCount() > 0 || project->GetRoadsideInstanceCount() > 0))
        tree.EditNode(aNode, NoColumn);
      RepaintPlan();
      break;
  }
  tree.Repaint();
}

// Gives the project's model instances, nearest to the element first. It falls back on the open
// project when the window holds none, and returns an empty list when there is no project at all.
// The project's instance indexes start at 1.
std::vector<IZqModelInstance*> TFormMicroSimSettings::SetClosestModelsList(ElementClass& aElement) {
  std::vector<IZqModelInstance*> list;
  IZqProjectForRoad* p = project ? project : ZqOpenProject();
  if (!p) return list;
  for (int i = 1; i <= p->GetModelInstanceCount(); ++i)
    if (IZqModelInstance* m = p->GetModelInstance(i)) list.push_back(m);
  for (int i = 1; i <= p->GetRoadsideInstanceCount(); ++i)
    if (IZqRoadModelInstance* m = p->GetRoadsideInstance(i))
      if (auto* instance = Supports<IZqModelInstance>(m)) list.push_back(instance);
  const GLPointType e = aElement.p_Position2D;
  const double H = distancenorth;
  std::vector<double> distance;
  for (IZqModelInstance* m : list) {
    const TPoint3D q = m->GetPosition();
    // The element's z is already a plan coordinate while the model's runs the other way, so the
    // model's is flipped first. With H = 5000 a model at z 1200 lies at 3800, and an element at
    // 3790 gives dz = -10.
    const double dx = e.x - q.x, dy = e.y - q.y, dz = e.z - (H - q.z);
    distance.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  // Exchange pass: stable for equal distances, as the list was.
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (distance[i] < distance[j]) {
        // Distance and instance are swapped together, so that distance[k] keeps belonging to
        // list[k]. After the outer step i the first i + 1 entries are in rising order: 5, 3, 4
        // becomes 3, 5, 4 and then 3, 4, 5.
        std::swap(distance[i], distance[j]);
        std::swap(list[i], list[j]);
      }
  return list;
}

// Binds the element above a level 2 node to aInstance, or unbinds it when aInstance is null. Other
// levels are ignored. Both ways mark the project as changed.
void TFormMicroSimSettings::BindNode(PVirtualNode aNode, IZqModelInstance* aInstance) {
  TVirtualStringTree& tree = *TreeViewSimulation;
  if (!aNode || tree.GetNodeLevel(aNode) != 2) return;
  auto* element = static_cast<ElementClass*>(*tree.GetNodeData<void*>(aNode->GetParent()));
  if (!element) return;
  SimulationClass* holder = element->GetParentSimulation() ? element->GetParentSimulation() : p_Simulation;
  if (aInstance) {
    // Associate and Separate return the change in the number of bound elements, and the holder's
    // count is moved by it. EnabledEdit enables BtTransWithAssoc by this count, so a binding made
    // without updating it would leave the button wrong.
    const int change = element->Associate(aInstance);
    if (holder) holder->SetNumberOfFixedAssociated(holder->GetNumberOfFixedAssociated() + change);
    *tree.GetNodeData<void*>(aNode) = element->GetModel();
    // Binding while the filter is on switches it off, and btFilterClick rebuilds the whole tree.
    // The node's data is written before this point because aNode no longer exists afterwards; do
    // not use it below.
    if (btFilter->GetDown()) {
      btFilter->SetDown(false);
      btFilterClick();
    }
  } else {
    // The followed element is let go before its model is taken away, so that nothing goes on
    // following an element without one.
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

// Sets or resets the filter of every simulation, not just the checked one, and then rebuilds the
// tree from the new filters. The checked node is passed along so that its check mark comes back.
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

// Called with an object to be dropped from the bindings. Objects that are not model instances are
// skipped, and so are moving objects, since the tree shows bindings of fixed elements.
void TFormMicroSimSettings::UpdateSimulationList(IZqUnknown* p_Object) {
  if (!Supports<IZqModelInstance>(p_Object) || Supports<IZqMovingObjectInstance>(p_Object)) return;
  bool released = false;
  SimulationListClass& simulations = GetSimulations();
  for (int i = 0; i < simulations.Count(); ++i) {
    SimulationClass* simulation = simulations.GetSimulation(i);
    // Identity is tested with ZqSameObject and not by comparing pointers, because pointers to
    // different interfaces of one object may differ. The loop does not stop at a hit: several
    // elements may be bound to the same instance, and each one must be separated and counted.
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
  // The tree is rebuilt only if a binding was found, so a removal that does not concern the
  // simulations leaves it alone.
  if (released) FillTreeViewSimulation(FirstCheckedSimulationNode());
}

void TFormMicroSimSettings::UpdateLists(IZqUnknown* p_Object) { RemoveFromModelList(p_Object); }

void TFormMicroSimSettings::TrafficStarted() { CheckBoxAllowMicroSimVehicle->SetEnabled(false); }

void TFormMicroSimSettings::TrafficStopped() { CheckBoxAllowMicroSimVehicle->SetEnabled(true); }

// ------------------------------------------------------------ delete, save, playlist, help

void TFormMicroSimSettings::btDeleteClick() {
  // The question appears just under the button, in screen coordinates.
  const TPoint below = btDelete->ClientToScreen({0, btDelete->GetHeight()});
  SimulationListClass& simulations = GetSimulations();
  TModalResult answer;
  // With a current simulation, Yes means that one and All means the whole list. Without one there
  // is no All button, and Yes stands for the whole list; the test on mrYes below depends on
  // p_Simulation for this reason.
  if (p_Simulation)
    answer = MessageDlgPos(SwarmcastText(12) + "\n\n" + SwarmcastText(13), mtConfirmation,
                           TMsgDlgButtons{mbYes, mbCancel, mbAll}, 0, below.X, below.Y);
  else
    answer = MessageDlgPos(SwarmcastText(14), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}, 0, below.X, below.Y);
  // The followed element must not outlive its simulation.
  auto releaseFollowed = [this](const SimulationClass* aGoing) {
    // A null aGoing lets the followed element go whichever simulation it belongs to.
    ElementClass* followed = p_swarmcast.FollowedElement();
    if (followed && (!aGoing || followed->GetParentSimulation() == aGoing)) p_swarmcast.SetFollowedElement(nullptr);
  };
  // The order matters: the playlist, the followed element and the tree nodes hold pointers into
  // the simulations, so they are emptied before ClearAndFree deletes the objects behind them.
  if (answer == mrAll || (answer == mrYes && !p_Simulation)) {
    if (p_playTab) p_playTab->ResetPlayList();
    releaseFollowed(nullptr);
    TreeViewSimulation->Clear();
    TreeViewType->Clear();
    simulations.ClearAndFree();
    GetEntityTypes().clear();
    // These fields still point into the deleted simulations at this moment, so they are cleared
    // before SetSimulation and EnabledButtons run code that looks at them.
    p_Simulation = nullptr;
    Element = nullptr;
    State = nullptr;
    SetSimulation(nullptr);
    EnabledButtons();
  } else if (answer == mrYes) {
    SimulationClass* going = p_Simulation;
    // The playlist is told while the simulation still exists, so it can compare or read it.
    if (p_playTab) p_playTab->UpdateFromUnload(going);
    TreeViewSimulation->Clear();
    TreeViewType->Clear();
    if (simulations.IndexOf(going) >= 0) {
      // Types are matched by name: one whose p_Name is the type name of an element of this
      // simulation is erased. This reads the simulation's elements and so has to come before
      // DeleteSimulation.
      auto& types = GetEntityTypes();
      for (const auto& element : going->GetElements()->elementlist)
        std::erase_if(types, [&](const Owned<InstanceTypeClass>& t) { return t->p_Name == element->GetTypeName(); });
      releaseFollowed(going);
      simulations.DeleteSimulation(simulations.IndexOf(going));
    }
    Element = nullptr;
    State = nullptr;
    SetSimulation(nullptr);
    // The trees were cleared above and are filled again only when simulations remain. Null is
    // passed, so no row is checked and the user has to choose one.
    if (simulations.Count() > 0) FillTreeViewSimulation(nullptr);
    TrackTime = 0;
    EnabledButtons();
  }
  RepaintPlan();
  if (project) project->ResetTraffic();
  if (IZqApplicationServices* services = Services()) services->SetProjectChanged(true);
}

void TFormMicroSimSettings::SaveSelectedClick() {
  if (p_Simulation) {
    if (SaveDialog->Execute()) {
      SimulationListClass list;
      // SaveToFile is a method of a list, so the simulation is lent to a temporary one. That list
      // takes it as an owned object although the plug-in's list owns it already; it must be
      // removed and released on every way out, or the temporary list would delete a simulation
      // still in use.
      list.AddSimulation(Owned<SimulationClass>(p_Simulation));
      try {
        list.SaveToFile(SaveDialog->GetFileName());
      } catch (...) {
        (void)list.RemoveSimulation(p_Simulation).release();
        // The error goes on to the caller once the loan has been undone.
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

void TFormMicroSimSettings::btAddInPlaylistClick() {
  if (p_playTab && p_Simulation) p_playTab->AddToPlayList(p_Simulation);
  // Refreshes btAddInPlaylist, which EnabledEdit switches off once the playlist contains the
  // simulation.
  EnabledButtons();
}

void TFormMicroSimSettings::HelpButtonClick() {
  if (IZqApplicationServices* services = Services()) services->ShowHelp(HELP_TOPIC);
}

// ------------------------------------------------------------ enabling

void TFormMicroSimSettings::EnabledButtons() {
  // PushUpdatingControls and PopUpdatingControls must stay paired, so do not add a return between
  // them.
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
  // The basic transformation applies to the simulation as a whole. It can be neither deleted nor
  // given a target zone, which is why the buttons for that below ask for a row that is not global.
  const bool global = p_Simulation && transform == p_Simulation->GetBasicTransform();
  // The height is locked in one case only: the basic transformation is current and
  // CheckBoxAllGround is ticked. Another transformation row keeps its height editable even with
  // the box ticked.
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
  // Copying needs another simulation besides the current one, hence more than one in the list.
  ButtonCopyTrans->SetEnabled(p_Simulation && GetSimulations().Count() > 1);
  ButtonSave->SetEnabled(p_Simulation != nullptr);
  MenuItemSaveSelected->SetEnabled(p_Simulation != nullptr);
  // These six were enabled by the check mark above and are now limited further to the basic
  // transformation, so this loop has to stay after that one.
  for (TControl* c : std::initializer_list<TControl*>{SouthNorthLabel, ComboSN, WestEastLabel, ComboWE,
                                                      ComboCoordinates, CoordinatesLabel})
    c->SetEnabled(p_Simulation && global);
  ShowOptions();
  PopUpdatingControls();
  // The modes are worked out after the enabling, because UpdateModes counts a pressed button only
  // while it is enabled.
  UpdateModes();
  EnabledEdit();
}

void TFormMicroSimSettings::EnabledEdit() {
  const bool stopped = Stopped();
  for (TControl* c : std::initializer_list<TControl*>{TreeViewType, BtAddProfile, btAddFile}) c->SetEnabled(stopped);
  // Repeats the condition from EnabledButtons with playback added, so that this method also gives
  // the right state when called on its own.
  BtAddModel->SetEnabled(TreeViewProfile->GetFocusedNode() != nullptr && stopped);
  const bool checked = FirstCheckedSimulationNode() != nullptr;
  BTSelectZone->SetEnabled(checked);
  // Adding needs a checked and current simulation, a playlist page, and a playlist that does not
  // contain the simulation yet.
  btAddInPlaylist->SetEnabled(checked && p_Simulation && p_playTab && !PlayTabHolds(p_Simulation));
  BtTransWithAssoc->SetEnabled(checked && p_Simulation && p_Simulation->GetNumberOfFixedAssociated() > 0 &&
                               GetCurrentTransform() == p_Simulation->GetBasicTransform());
  // delcolHidden remembers that the playing state has been applied, so the block runs only on a
  // change. When playback starts, stopped and delcolHidden are both false: the open edit ends, the
  // profile tree is disabled and the flag turns true. When it stops, both are true and the reverse
  // happens.
  if (delcolHidden == stopped) {
    if (!stopped && TreeViewSimulation->IsEditing()) TreeViewSimulation->EndEditNode();
    TreeViewProfile->SetEnabled(stopped);
    delcolHidden = !stopped;
  }
  if (stopped) RepaintPlan();
}

void TFormMicroSimSettings::UpdateModes() {
  // A button can stay pressed after being disabled, for instance when its row is deselected. It
  // must not keep its mode alive then, so both states are asked for.
  auto counts = [](TSpeedButton* b) { return b->GetDown() && b->GetEnabled(); };
  transMode = counts(BtTransMode);
  zoneSelectionMode = counts(BTSelectZone);
  targetZoneSelectionMode = counts(ButtonTargetZone);
  // Zooming is the fallback when none of the three buttons counts, so the mouse has a meaning even
  // with nothing pressed.
  zoomMode = !transMode && !zoneSelectionMode && !targetZoneSelectionMode;
  PaintBox->SetCursor(transMode                                      ? crSizeAll
                      : zoomMode                                     ? crDefault
                      : zoneSelectionMode || targetZoneSelectionMode ? crCross
                                                                     : crDefault);
}

// ------------------------------------------------------------ the plan view

void TFormMicroSimSettings::PanelPaintResize() {
  // btIgnore sits in the bottom left corner, the rulers run along the two edges and PaintBox takes
  // the rest. With a 500 by 400 panel and a 20 by 20 button, the button's top is 379, the vertical
  // ruler is 378 high, and PaintBox starts at x 21 with a width of 478. The maxima keep sizes from
  // going negative on a tiny panel.
  const int w = PanelPaint->GetWidth(), h = PanelPaint->GetHeight();
  btIgnore->SetBounds(0, h - btIgnore->GetHeight() - 1, btIgnore->GetWidth(), btIgnore->GetHeight());
  RulerVertical->SetBounds(0, 0, btIgnore->GetWidth(), std::max(btIgnore->GetTop() - 1, 0));
  RulerHorizontal->SetBounds(btIgnore->GetWidth() + 1, btIgnore->GetTop(), std::max(w - btIgnore->GetWidth() - 2, 0),
                             btIgnore->GetHeight());
  PaintBox->SetBounds(RulerHorizontal->GetLeft(), 0, RulerHorizontal->GetWidth(), RulerVertical->GetHeight());
}

IZqModelInstance* TFormMicroSimSettings::FocusedInstance() const {
  TVirtualStringTree& tree = *TreeViewSimulation;
  PVirtualNode node = tree.GetFocusedNode();
  if (!node || !p_Simulation) return nullptr;
  // A focused element row stands for its model row below. A focused simulation row gives null, and
  // so does an element that has no model bound.
  if (tree.GetNodeLevel(node) == 1) node = node->GetFirstChild();
  if (!node || tree.GetNodeLevel(node) != 2) return nullptr;
  return static_cast<IZqModelInstance*>(*tree.GetNodeData<void*>(node));
}

void TFormMicroSimSettings::DrawZone(const TDoubleRect& aZone, TColor aPen, bool aHatched) {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  // Only the brush colour is put back at the end. Pen colour, width and style and the brush style
  // are left at fixed values, so a caller has to set its own pen again after this.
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

// A rectangle without width or height counts as no zone and is not drawn.
bool Degenerate(const TDoubleRect& r) { return r.Left == r.Right || r.Top == r.Bottom; }

}  // namespace

// Paints from back to front: background, models, roads, crossings, zones, elements and finally the
// camera's view. What comes later covers what came before, so the order decides what stays
// visible.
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
    // The basic transformation has no target zone to show, as the button for it is disabled there.
    if (p_Simulation && transform && transform != p_Simulation->GetBasicTransform() &&
        !Degenerate(transform->targetZone))
      DrawZone(transform->targetZone, clRed, false);
    if (FirstCheckedSimulationNode() && p_Simulation) {
      canvas.GetBrush().Color = clBlack;
      if (!Degenerate(p_Simulation->GetZone())) DrawZone(p_Simulation->GetZone(), clMoneyGreen, true);
      DrawInPaintBox();
    }
  }
  // Drawn outside the project test, so the camera's view also shows on an empty plan.
  DrawCameraView();
  PaintBox->UpdateScreen();
}

// Expects p_Simulation to be set, which PaintBoxPaint checks. Besides drawing, it settles the
// selection: a click only stores FocusPt, and the element is looked up here, where the current
// positions are known.
void TFormMicroSimSettings::DrawInPaintBox() {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  SimulationClass& simulation = *p_Simulation;
  const TFont font = canvas.GetFont();
  canvas.GetFont().Color = clWhite;
  canvas.GetFont().Style = {fsBold};
  // The name is placed against the right edge. It is measured after the bold style is set, as bold
  // text is wider.
  canvas.TextOut(PaintBox->GetWidth() - canvas.TextWidth(simulation.GetName()), 0, simulation.GetName());
  canvas.GetFont() = font;
  // The positions for TrackTime are computed before the loop, which reads each element's
  // p_Current2DState.
  simulation.Update2DPositions(TrackTime);
  ElementsClass& elements = *simulation.GetElements();
  const bool names = btShowLabels->GetDown();
  const double scale = std::round(simulation.GetBasicTransform()->GetScale());
  bool picked = false;
  for (int i = 0; i < elements.GetCount(); ++i) {
    ElementClass* element = elements.GetElement(i);
    const FloatingStateClass& state = element->p_Current2DState;
    if (state.p_Valid && state.P_visibility) {
      // Image elements are drawn and skipped before the hit test, so a click on the plan cannot
      // select them.
      if (auto* image = dynamic_cast<ImageElementClass*>(element)) {
        image->Draw(*PaintBox, 1, names);
        continue;
      }
      canvas.GetBrush().Style = bsSolid;
      // The first hit sets p_SelectedIndex, which ends the search: of two elements lying on top of
      // each other, the one with the lower index is chosen.
      if (SelectedFromPaintbox && elements.p_SelectedIndex < 0 && element->IsSelected(*PaintBox, state, FocusPt)) {
        elements.p_SelectedIndex = i;
        picked = true;
      }
      // The selected element is not drawn in the loop. It follows after it through DrawAsSelected
      // and so lies above the others.
      if (elements.p_SelectedIndex == i)
        SelectFromPaintBox(element);
      else
        element->Draw(*PaintBox, scale, names);
      canvas.GetPen().Color = clBlack;
      canvas.GetPen().Width = 1;
    } else if (elements.p_SelectedIndex == i) {
      // An element that is hidden or has no valid state at this time loses the selection, so no
      // marker is drawn for something that cannot be seen.
      elements.p_SelectedIndex = -1;
    }
  }
  if (ElementClass* selected = elements.GetElement(elements.p_SelectedIndex)) {
    // The path is kept in modelPath between paints and built again after a pick or a change of
    // parameters, such as dragging the translation. Just the visible states contribute points,
    // already moved by the transformation.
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

void TFormMicroSimSettings::SelectFromPaintBox(ElementClass* aElement) {
  // The tree follows a click on the plan, not a selection that came from the tree itself. The
  // typeid test is exact, so classes derived from FixedElementClass are left out too, and nothing
  // happens during playback.
  if (!SelectedFromPaintbox || !Stopped() || typeid(*aElement) != typeid(FixedElementClass)) return;
  PVirtualNode simulationNode = FirstCheckedSimulationNode();
  if (!simulationNode) return;
  TVirtualStringTree& tree = *TreeViewSimulation;
  for (PVirtualNode n = simulationNode->GetFirstChild(); n; n = n->GetNextSibling())
    if (*tree.GetNodeData<void*>(n) == aElement) {
      tree.SetFocusedNode(n);
      // The old selection is cleared first, so that exactly this row ends up selected.
      tree.ClearSelection();
      tree.SetSelected(n, true);
      break;
    }
  tree.Repaint();
}

void TFormMicroSimSettings::DrawCameraView() {
  IZqApplicationServices* services = Services();
  IZqMainForm* main = services ? services->GetMainForm() : nullptr;
  TZqOpenGL* view = main ? main->GetOpenGL() : nullptr;
  if (!view) return;
  const GLPointClass& eye = view->GetCamera()->EyePoint();
  const GLPointClass& at = view->GetCamera()->ViewPoint();
  const double H = distancenorth;
  // Scene z is flipped into plan y for the eye and for the point looked at. The scene's y is the
  // height and does not appear on the plan.
  const double ex = eye.X(), ey = H - eye.Z(), vx = at.X(), vy = H - at.Z();
  const double dx = eye.X() - at.X(), dy = eye.Y() - at.Y(), dz = eye.Z() - at.Z();
  // The radius is the full distance in space plus 50, so the sector reaches beyond the point
  // looked at. From eye (0, 30, 40) to the origin the distance is 50 and the radius 100.
  const double r = 50 + std::sqrt(dx * dx + dy * dy + dz * dz);
  const double direction = std::atan2(vy - ey, vx - ex);
  // The field of view is split evenly around the viewing direction: 60 degrees give edges at plus
  // and minus 30. Point a lies on the plus side and b on the minus side, and the arc is drawn from
  // b to a.
  const double half = DegToRad(view->GetFieldOfView() / 2);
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

// Draws the rubber band with an inverting pen mode, so drawing the same rectangle a second time
// removes it. The stored mouse points must not change between the two calls, or traces of the old
// box stay on the plan.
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

void TFormMicroSimSettings::PaintBoxMouseDown(TMouseButton, TShiftState, int x, int y) {
  const TDoublePoint p = PaintBox->CanvasToWorld(x, y);
  // A new drag drops the old zone at once, so the old rectangle is not shown while the new one is
  // being drawn.
  if (zoneSelectionMode && p_Simulation) p_Simulation->SetZone(InitRect());
  if (targetZoneSelectionMode)
    if (SpatialTransformationClass* t = GetCurrentTransform()) t->targetZone = InitRect();
  // Both corners start at the same point, so the box begins empty and grows with the mouse.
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
      // The translation moves by the distance since the last mouse event, not since the press.
      // From 100, a move from x 20 to x 25 gives 105. The clamp limits both axes to ten million
      // either way.
      t->translation.x = std::clamp(t->translation.x + (p.x - p_mostRecentMouseX), -1e7, 1e7);
      t->translation.y = std::clamp(t->translation.y + (p.y - p_mostRecentMouseY), -1e7, 1e7);
      p_swarmcast.SetparamChangedForPath(true);
      RepaintPlan();
      DisplayTranslationValues();
    } else if (zoomMode || zoneSelectionMode || targetZoneSelectionMode) {
      // The first call removes the box at the old corner, the second draws it at the new one. The
      // corner has to be updated between them.
      DrawBoxes();
      p_mostRecentMouseX = p.x;
      p_mostRecentMouseY = p.y;
      DrawBoxes();
      PaintBox->UpdateScreen();
    }
  }
  // Stored in every mode, since the next translation step is measured from here.
  p_mostRecentMouseX = p.x;
  p_mostRecentMouseY = p.y;
}

void TFormMicroSimSettings::PaintBoxMouseUp(TMouseButton, TShiftState, int x, int y) {
  // A release without a press on the plan is ignored.
  if (!mouseIsDown) return;
  const TDoublePoint p = PaintBox->CanvasToWorld(x, y);
  // The fields run top, left, bottom, right, with the larger y as top, whichever way the mouse was
  // dragged. From (100, 200) to (300, 50) gives top 200, left 100, bottom 50, right 300.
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
    // A zoom needs more than 100 square pixels: 10 by 10 is still taken as a click, 11 by 10
    // zooms. The area is measured on the canvas, so the limit feels the same at each zoom level.
    if (std::abs(static_cast<double>(x - down.X) * (y - down.Y)) > 100) {
      TDoubleRect r = spanned;
      if (y < down.Y) {
        // Upwards: out by the current view's size on each side.
        const TDoubleRect& view = PaintBox->GetWorldRect();
        const double w = std::abs(view.Right - view.Left), h = std::abs(view.Top - view.Bottom);
        // The drawn rectangle is widened by the whole view on each side. In a view 1000 wide, a
        // rectangle from 400 to 600 becomes -600 to 1600.
        r = {r.Top + h, r.Left - w, r.Bottom - h, r.Right + w};
      }
      PaintBox->SetWorldRect(r);
      zoomList.push_back(r);
      applied = true;
    }
  }
  // A press and release that set no zone and no zoom is a click. The selection is cleared and the
  // point stored, and DrawInPaintBox then looks for the element under it.
  if (!applied && !transMode) {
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

void TFormMicroSimSettings::ChangeCameraPosition(double x, double y) {
  IZqApplicationServices* services = Services();
  IZqMainForm* main = services ? services->GetMainForm() : nullptr;
  TZqOpenGL* view = main ? main->GetOpenGL() : nullptr;
  if (!view) return;
  GLCameraClass& camera = *view->GetCamera();
  const GLPointClass& eye = camera.EyePoint();
  // The offset is computed before anything is set, because eye refers to the camera's live point.
  // Eye and view point move by the same amount, so direction and height stay. With distancenorth
  // 1000, eye (100, 20, 400) and target (150, 700), both points shift by 50 in x and by -100 in z.
  const double ox = x - eye.X(), oz = (distancenorth - y) - eye.Z();
  const GLPointClass& at = camera.ViewPoint();
  camera.GetViewPoint()->Set(static_cast<float>(at.X() + ox), at.Y(), static_cast<float>(at.Z() + oz));
  camera.GetEyePoint()->Set(static_cast<float>(x), eye.Y(), static_cast<float>(distancenorth - y));
  view->Changed();
}

void TFormMicroSimSettings::PaintBoxDblClick() {
  const bool zoom = zoomMode;
  zoomMode = false;
  // The event carries no position, so the place of the last mouse press is used.
  ChangeCameraPosition(p_mostRecentMousedownX, p_mostRecentMousedownY);
  zoomMode = zoom;
  RepaintPlan();
}

void TFormMicroSimSettings::btIgnoreClick() {
  // With the placeholder and two zooms in the list, the last one is dropped and the first shown
  // again. With one zoom or none, the list returns to the placeholder and the whole plan is shown,
  // from 0 to distancenorth in height.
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

void TFormMicroSimSettings::BtZoomRestoreClick() {
  // zoomList stays as it is, so btIgnoreClick can still step back through the earlier zooms
  // afterwards.
  PaintBox->SetWorldRect(backgroundBuffer->GetWorldRect());
  RepaintPlan();
}

void TFormMicroSimSettings::FormMouseWheel(TShiftState aShift, int aDelta, TPoint aMousePos) {
  IZqApplicationServices* services = Services();
  const bool downZoomsIn = services ? services->MouseWheelZoomsIn(this, aShift, aMousePos) : true;
  const TPoint at = PaintBox->ScreenToClient(aMousePos);
  // The direction follows the main program's setting, and without services rolling down zooms in.
  // A negative delta with downZoomsIn true zooms in; a positive one zooms in when it is false.
  if ((aDelta < 0) == downZoomsIn)
    PaintBox->MouseWheelZoomIn(at);
  else
    PaintBox->MouseWheelZoomOut(at);
}

// ------------------------------------------------------------ time bar and details

void TFormMicroSimSettings::TrackBarChange() {
  // The same formula as in FillTreeViewSimulation; change both together, or the time jumps when
  // the tree is rebuilt.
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

void TFormMicroSimSettings::Display() {
  if (!p_Simulation) return;
  TimeLabel->SetCaption(TimeText(p_Simulation->ToRealTime(TrackTime)));
  // Everything is emptied first and filled again when there is an element or a state, so no text
  // of an earlier selection remains.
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
    // Before the first state there is nothing to show. If the time is exactly that of state
    // SIndex, the stored state is shown; otherwise the element computes one for the moment,
    // provided it has an interval there.
    if (states.Count() == 0 || TrackTime < states.GetState(0)->p_Time) {
      State = nullptr;
    } else if (states.GetState(SIndex) && TrackTime == states.GetState(SIndex)->p_Time) {
      State = states.GetState(SIndex);
    } else {
      Element->UpdateCurrentState(TrackTime, true, false);
      // State may point at the element's p_Current2DState, which the next update overwrites. Do
      // not keep the pointer beyond the display.
      State = Element->HasInterval() ? &Element->p_Current2DState : nullptr;
    }
  }
  if (State) {
    auto line = [](int aText, const std::string& aValue) {
      return " " + SwarmcastText(aText) + " " + (Trim(aValue).empty() ? SwarmcastText(19) : aValue);
    };
    // In the text the position's z appears as Y and its y, the height, as Z. The direction is
    // printed in its stored order.
    const GLPointType p = State->GetPointPos(), d = State->GetPointDir();
    auto f = [](double v) { return FormatFixed(v, 3); };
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

void TFormMicroSimSettings::DisplaySimulation() {
  // The details are refreshed just while the first tab shows. UpdateDetailPageControlImage calls
  // this after a tab change, so the page catches up when it comes back.
  if (!p_Simulation || DetailTab != 0) return;
  PushUpdatingControls();
  EnabledButtons();
  RepaintPlan();
  UpdateSimulationDetailsPanel();
  Display();
  PopUpdatingControls();
}

void TFormMicroSimSettings::UpdateDetailPageControlImage() {
  for (int i = 0; i < DetailPageControlImage->GetControlCount(); ++i) {
    TControl* c = DetailPageControlImage->GetControl(i);
    // Each control on the page carries the number of its tab in its tag. A new control needs the
    // right tag, or it shows on the wrong tab.
    c->SetVisible(c->GetTag() == DetailTab);
  }
  DisplaySimulation();
  DetailPageControlImage->Changed();
}

void TFormMicroSimSettings::DetailStripMouseUp(int x, int y) {
  // The hit areas match the tabs drawn by PaintDetailStrip: y up to 44 is the first and 48 to 92
  // the second. The gap in between and the area below change nothing.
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

void TFormMicroSimSettings::BtTargetElementClick() {
  if (!p_Simulation) return;
  ElementClass* element = p_Simulation->GetElements()->GetElement(p_Simulation->GetElements()->p_SelectedIndex);
  if (!element) return;
  IZqApplicationServices* services = Services();
  IZqMainForm* main = services ? services->GetMainForm() : nullptr;
  bool followed = false;
  if (IZqModelInstance* model = element->GetModel()) {
    // Compared before the new element is set. The path is rebuilt only when the followed element
    // really changes.
    if (p_swarmcast.FollowedElement() != element) p_swarmcast.SetparamChangedForPath(true);
    p_swarmcast.SetFollowedElement(element);
    // Following needs a movable model and a main form. In other cases the element still stays
    // registered as followed, and the camera is placed over it once by the block below.
    if (model->IsMovable() && main) {
      if (Supports<IZqCameraTarget>(model)) main->SetFollowedObject(Supports<IZqObject>(model));
      main->SetViewMode(DriverDataType{}, ZQ_VIEW_MODE_FOLLOW, false);
      main->SetCameraDistance(10);
      followed = true;
    }
  }
  if (!followed) {
    // p_Position2D.z is the plan's y, so it is flipped with distancenorth for the ground height
    // and the camera.
    const double x = element->p_Position2D.x, y = element->p_Position2D.z;
    const double g = project ? project->GetGroundHeight(x, distancenorth - y) : 0;
    if (TZqOpenGL* view = main ? main->GetOpenGL() : nullptr) {
      GLCameraClass& camera = *view->GetCamera();
      // The eye hangs 30 above the ground and looks straight down: at ground height 12 the eye is
      // at 42 and the view point at 12, with the same x and z. Without a project the ground counts
      // as 0.
      camera.GetEyePoint()->Set(static_cast<float>(x), static_cast<float>(g + 30),
                                static_cast<float>(distancenorth - y));
      camera.GetViewPoint()->Set(static_cast<float>(x), static_cast<float>(g), static_cast<float>(distancenorth - y));
      view->Changed();
    }
  }
  RepaintPlan();
}

void TFormMicroSimSettings::PaintDetailStrip(TBitmap32& aBuffer) {
  const int w = DetailPageControlImage->GetWidth(), h = DetailPageControlImage->GetHeight();
  // The second tab ends at y 93 and the page begins at x 38, so a smaller control has no room for
  // the drawing.
  if (w < 40 || h < 94) return;
  const TColor32 face = Color32(clBtnFace), light = Color32(clBtnHighlight), shadow = Color32(clBtnShadow);
  aBuffer.FillRect(0, 0, 38, h, Color32(RightPanel->GetColor()));
  // The content area: button face blended over the highlight, more to the right.
  for (int x = 38; x < w; ++x) {
    // The blend runs from pure highlight at x 38 to pure button face in the last column: for a
    // width of 140, alpha is 0 at x 38 and 101 * 255 / 101 = 255 at x 139.
    const int alpha = (x - 38) * 255 / std::max(w - 39, 1);
    auto mix = [&](int shift) {
      const int f = (face >> shift) & 0xff, l = (light >> shift) & 0xff;
      return static_cast<uint8_t>((f * alpha + l * (255 - alpha)) / 255);
    };
    aBuffer.FillRect(x, 1, x + 1, h - 1, Color32(mix(16), mix(8), mix(0)));
  }
  // The chosen tab is one pixel wider and so runs into the page without a seam.
  const TRect tab0{1, 1, 38 + (DetailTab == 0 ? 1 : 0), 45}, tab1{1, 49, 38 + (DetailTab == 1 ? 1 : 0), 93};
  aBuffer.FillRect(tab0, DetailTab == 0 ? light : face);
  aBuffer.FillRect(tab1, DetailTab == 1 ? light : face);
  // Both helpers take their ends in either order and include both of them, so the outline below
  // can be written as one continuous walk.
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
  // The separating line is drawn beside the tab that is not chosen. Next to the chosen one it is
  // left out, which makes tab and page look like one surface.
  if (DetailTab == 0)
    vline(37, 48, 92);
  else
    vline(37, 0, 44);
}
