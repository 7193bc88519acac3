/*
 * Runs the plug-in object from load to unload: it builds the windows, menu item and ribbon
 * buttons, hooks the host's events and takes all of it down again. Project events fill or empty
 * the profiles, element types and options, while the simulations are read only when a window or a
 * scenario first needs them. Options are held here and copied into the core's player state, from
 * which the elements read them. Removed or merged host objects are followed up in the profiles and
 * simulations, so that these keep no pointer to something gone. LoadPlugin and UnloadPlugin own
 * the single object, and unloading first settles an open recording.
 */
#include "SwarmcastMain.h"

#include <algorithm>

#include "SwarmcastResIDs.h"
#include "SwarmcastResourceForm.h"
#include "SwarmcastStandInWindows.h"
#include "windows/SwarmcastWindows.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Menus.h"
#include "model/MicroSimMaterial.h"
#include "model/MicroSimXMLSettings.h"
#include "model/TrafficRecorder.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqObject.h"

// Sole owner of the plug-in object; theMicroSimulationPlugin only points to the same object.
Owned<TZqSwarmcast> APlugin;

namespace {

// The host's traffic switch that playback keeps with the no-traffic button.
constexpr int TRAFFIC_SWITCH = 1;

using CollisionLock = std::lock_guard<std::recursive_mutex>;

// The events hooked, in the order they are added and removed.
constexpr PluginEventType HOOKED_EVENTS[] = {
    ZqEvent::NonTransientMove, ZqEvent::TransientMove,  ZqEvent::ResetTraffic,          ZqEvent::NewProject,
    ZqEvent::ProjectDestroy,   ZqEvent::ObjectRemoved,  ZqEvent::BeforeSaveProject,     ZqEvent::TrafficMovementButton,
    ZqEvent::StartScenario,    ZqEvent::StopScenario,   ZqEvent::TrafficStarted,        ZqEvent::TrafficStopped,
    ZqEvent::AbleMenus,        ZqEvent::ResourcesMerged};

// The project's 3D model other than aExcept with aGUID; none when no other
// has it.
IZqDBObject* ThreeDeeModelWithGUID(IZqProjectForRoad* aProject, const TGUID& aGUID, IZqUnknown* aExcept) {
  // The project numbers its models from 1, hence the inclusive upper bound. aExcept is skipped
  // because the model being removed may still be in the project's list and would otherwise be
  // found as its own replacement.
  if (!aProject) return nullptr;
  for (int i = 1; i <= aProject->GetThreeDeeModelCount(); ++i) {
    auto* model = Supports<IZqDBObject>(aProject->GetThreeDeeModel(i));
    if (model && !ZqSameObject(model, aExcept) && model->GetGUID() == aGUID) return model;
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------ construction

TZqSwarmcast::TZqSwarmcast() = default;
// The teardown itself is in BeforeDestruction, while the members are still whole.
TZqSwarmcast::~TZqSwarmcast() = default;

// The order counts: services and texts first, then the windows, the lists, the player state, the
// event handlers and at last the controls. Outside the host Services() is null, so the steps that
// need it are skipped.
void TZqSwarmcast::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_applicationService = Supports<IZqApplicationServices>(ApplicationServices);
  p_mainForm = Services() ? Services()->GetMainForm() : nullptr;
  if (Services()) SwarmcastRes.SetLanguage(static_cast<uint8_t>(Services()->GetLanguage()));
  LoadResourceStr();

  // The information, play and recorder windows are real; the rest of the
  // editor is still the stand-in's.
  p_windows = std::make_unique<TSwarmcastWindows>(*this, this);
  // The windows in use until now are kept so that BeforeDestruction can put them back.
  p_previousWindows = SetMicroSimWindows(p_windows.get());

  // Created without an owner, so this object holds it and must take it out of the host's popup
  // menu before freeing it.
  p_showToolbarMenuItem = Create<TMenuItem>(nullptr);
  p_showToolbarMenuItem->SetName("MenuMicroSimOpen");
  p_showToolbarMenuItem->OnClick = [this](TObject*) { ShowHideToolbarMenuClick(); };
  p_showToolbarMenuItem->SetCaption(SwarmcastText(TEXT_SHOW_TOOLS));
  if (p_mainForm)
    if (TPopupMenu* popup = p_mainForm->GetFormObject()) popup->GetItems()->Add(p_showToolbarMenuItem.get());
  // Stays hidden until EnableControls finds an open project.
  p_showToolbarMenuItem->SetVisible(false);

  p_Animation = Create<AnimationClass>();
  p_Simulations = Create<SimulationListClass>();
  p_EntityTypes.clear();
  p_Profiles.clear();
  // Imported files add their profiles to the plug-in's own list.
  p_Simulations->SetImportProfiles(&p_Profiles);
  Exited = false;
  // The core reaches the object from here on: its locks and its stop.
  MicroSimPlayer().plugin = this;
  // Gives the player state its starting status; it needs the animation object created above.
  MicroSimPlayer().status = p_Animation->GetPlayStatus();
  if (Services()) AddEventHandlers();

  p_windows->CreateToolbar();
  toolbar = p_windows->ToolbarPanel();
  if (Services() && p_mainForm && toolbar) {
    toolbar->SetAlign(alBottom);
    toolbar->SetVisible(false);
    EnableControls();
  }
  // With a project already open when the plug-in loads, its NewProject event has passed before the
  // handlers were hooked, so the work is done by hand. The bound flag prevents doing it twice.
  if (Project() && !p_XMLSettingsBound) ProjectCreated();
  p_paramChangedForPath = false;

  // Read after ProjectCreated, which sets the watch flag to false; in the other order the stored
  // option would be lost at load.
  p_AllowRecognizeMicroSimVehicle = globalEnvironment->ReadBoolFrom(SECTION, "", "AllowRecognizeMicroSimVehicle", true);
  p_WatchFrontCar = p_AllowRecognizeMicroSimVehicle;
  SpreadWatchFrontCar();

  if (!FormSwarmcastResource) FormSwarmcastResource = Create<TFormSwarmcastResource>(nullptr);
  AddRibbonGroup();
  EnableControls();
}

// Without the ribbon tab this returns early and the three button pointers stay null, which
// EnableControls allows for.
void TZqSwarmcast::AddRibbonGroup() {
  IZqRibbonTab* tab = p_mainForm ? p_mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  if (!tab) return;
  TFormSwarmcastResource& form = *FormSwarmcastResource;
  MenuMicroSim = tab->AddGroup("MicroSim", RIBBON_ORDER);
  MenuMicroSim->SetCaption(SwarmcastText(TEXT_MICRO_SIMULATION));
  MenuMicroSim->SetStyle(0);
  MenuMicroSim->SetWidth(form.PanelSwarmcastResource->GetWidth() + 4);
  // The panel and images still belong to the resource form and are only lent to the group, so the
  // group has to go before the form does.
  MenuMicroSim->SetControl(form.PanelSwarmcastResource);
  MenuMicroSim->SetImages(form.ImageListMicroSim);
  MenuMicroSim->SetImageIndex(0);
  form.PanelSwarmcastResource->SetLeft(0);
  form.PanelSwarmcastResource->SetTop(0);

  struct TButtonSetting {
    TAdvGlowButton* TZqSwarmcast::*field;
    TAdvGlowButton* button;
    const char* name;
    int text;
    void (TZqSwarmcast::*click)();
  };
  // Each row ties a member pointer to its form button, name, text and click method. The first one
  // stores the form's button in ButtonMicroSimOpen and makes its click run
  // SimOpenMenuItemMenuClick.
  const TButtonSetting buttons[] = {
      {&TZqSwarmcast::ButtonMicroSimOpen, form.ButtonMicroSimOpen, "MenuMicroSimOpen", TEXT_EDITOR_PLAYER,
       &TZqSwarmcast::SimOpenMenuItemMenuClick},
      {&TZqSwarmcast::ButtonRecordTraffic, form.ButtonRecordTraffic, "MenuMicroSimRecord", TEXT_RECORDER,
       &TZqSwarmcast::StartStopRecordTrafficMenuClick},
      {&TZqSwarmcast::ButtonShowToolBar, form.ButtonShowToolBar, "MenuMicroSimToolbar", TEXT_TOOLBAR,
       &TZqSwarmcast::ShowHideToolbarMenuClick}};
  for (const TButtonSetting& b : buttons) {
    this->*b.field = b.button;
    b.button->SetName(b.name);
    b.button->SetCaption(SwarmcastText(b.text));
    b.button->SetHint(SwarmcastText(b.text));
    // Copied out of the table because the handler outlives it; capturing the loop reference would
    // leave it dangling once this method returns.
    auto click = b.click;
    b.button->OnClick = [this, click](TObject*) { (this->*click)(); };
  }
}

// Undoes AfterConstruction, with playback stopped first while the simulations and the animation
// still exist. The services and main form pointers are cleared near the end because the steps
// before them still use both.
void TZqSwarmcast::BeforeDestruction() {
  StopMicroSimAnimation();
  p_tearingDown = true;
  // EnableControls moved the panel into the main form's view. It goes back to its own window
  // before that window is freed.
  if (toolbar && p_windows->ToolbarWindow()) toolbar->SetParent(p_windows->ToolbarWindow());
  // Must run while this object's windows are still installed, since it closes the editor and
  // recorder through MicroSimWindows().
  ProjectDestroyed();
  if (MenuMicroSim && p_mainForm)
    if (IZqRibbonTab* tab = p_mainForm->GetRibbonTab(RIBBON_TAB)) tab->RemoveGroup(MenuMicroSim);
  MenuMicroSim = nullptr;
  ButtonMicroSimOpen = ButtonRecordTraffic = ButtonShowToolBar = nullptr;
  FormSwarmcastResource.reset();
  toolbar = nullptr;
  p_windows->FreeToolbar();
  p_FollowedElement = nullptr;
  p_Animation.reset();
  p_Simulations.reset();
  p_EntityTypes.clear();
  p_Profiles.clear();
  if (p_mainForm && p_showToolbarMenuItem)
    if (TPopupMenu* popup = p_mainForm->GetFormObject()) popup->GetItems()->Remove(p_showToolbarMenuItem.get());
  if (Services()) Services()->SetSimulationSwitch(TRAFFIC_SWITCH, false);
  // Drops the player state's pointer to this object along with the status and copied options.
  MicroSimPlayer() = MicroSimPlayerState{};
  p_showToolbarMenuItem.reset();
  // The handlers capture this object, so they must be unhooked while the services pointer is still
  // valid.
  if (Services()) RemoveEventHandlers();
  // Puts the earlier windows back before ours are freed, so that MicroSimWindows() is not left on
  // a deleted object.
  SetMicroSimWindows(p_previousWindows);
  p_windows.reset();
  p_applicationService = nullptr;
  p_mainForm = nullptr;
  TZqPluginClass::BeforeDestruction();
}

// Tries the two interfaces added here and leaves any other id to the base class.
int32_t TZqSwarmcast::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqSwarmcast, IZqOpenGLPlugin>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

// Each handler is hooked with this object as its owner, the key by which RemoveEventHandlers finds
// it. An event added here must be added to HOOKED_EVENTS too, or its handler would outlive the
// object it captures.
void TZqSwarmcast::AddEventHandlers() {
  IZqApplicationServices* s = Services();
  // The play steps: the moves themselves come with the play step.
  HookEvent<ZqEvent::NonTransientMove>(s, this, [this](double dt) { MoveNonTransient(dt); });
  HookEvent<ZqEvent::TransientMove>(s, this, [this](double dt) { MoveTransient(dt); });
  HookEvent<ZqEvent::ResetTraffic>(s, this, [this] { StopMicroSimAnimation(); });
  HookEvent<ZqEvent::NewProject>(s, this, [this] { ProjectCreated(); });
  HookEvent<ZqEvent::ProjectDestroy>(s, this, [this] { ProjectDestroyed(); });
  HookEvent<ZqEvent::ObjectRemoved>(s, this, [this](IZqObject* object) { RemoveObjectFromModelList(object); });
  HookEvent<ZqEvent::BeforeSaveProject>(s, this, [this](const std::string& file) { ProjectBeforeSave(file); });
  HookEvent<ZqEvent::TrafficMovementButton>(s, this, [this](TSpeedButton* button) {
    UpdateForTrafficMovements(button);
  });
  HookEvent<ZqEvent::StartScenario>(s, this, [this](IZqScenarioClass* scenario) { SimStartScenario(scenario); });
  HookEvent<ZqEvent::StopScenario>(s, this, [this](IZqScenarioClass* scenario, int32_t code) {
    SimStopScenario(scenario, code);
  });
  HookEvent<ZqEvent::TrafficStarted>(s, this, [this] { TrafficStarted(); });
  HookEvent<ZqEvent::TrafficStopped>(s, this, [this] { TrafficStopped(); });
  HookEvent<ZqEvent::AbleMenus>(s, this, [this](bool) { EnableControls(); });
  HookEvent<ZqEvent::ResourcesMerged>(s, this, [this](IZqDBObject* target, IZqDBObject* subject) {
    ReplaceMergedResources(target, subject);
  });
}

void TZqSwarmcast::RemoveEventHandlers() {
  for (PluginEventType event : HOOKED_EVENTS) UnhookEvent(Services(), event, this);
}

// Asked anew on each call and not cached, so callers test the result for null every time.
IZqProjectForRoad* TZqSwarmcast::Project() const { return ZqOpenProject(p_applicationService); }

// ------------------------------------------------------------ controls

void TZqSwarmcast::EnableControls() {
  // Depends only on whether a project is open, so it can be called repeatedly, as it is on load,
  // on a new project and on the host's menu event. The toolbar is moved into the 3D view only
  // while a project is open.
  const bool open = Project() != nullptr;
  if (p_showToolbarMenuItem) p_showToolbarMenuItem->SetVisible(open);
  if (toolbar && open && p_mainForm) {
    toolbar->SetParent(p_mainForm->GetOpenGLControl());
    MicroSimWindows().UpdateToolbarControls();
  }
  for (TAdvGlowButton* button : {ButtonMicroSimOpen, ButtonRecordTraffic, ButtonShowToolBar})
    if (button) button->SetEnabled(open);
}

void TZqSwarmcast::SimOpenMenuItemMenuClick() {
  if (!Project()) return;
  TMicroSimWindows& w = MicroSimWindows();
  w.CreateEditor();
  // Comes between creating and showing the editor, so that the window exists for the load and
  // appears with its lists filled.
  LoadSimulationsAndPlaylist();
  w.ShowEditor();
  UpdatePlayForms();
}

void TZqSwarmcast::StartStopRecordTrafficMenuClick() {
  TMicroSimWindows& w = MicroSimWindows();
  w.CreateRecorderDialog();
  w.ShowRecorderDialog();
}

void TZqSwarmcast::ShowHideToolbarMenuClick() {
  if (!toolbar) return;
  // Hiding needs nothing loaded. Showing creates the editor and loads the lists first, because the
  // toolbar controls are refreshed from them before the panel appears.
  if (toolbar->GetVisible()) {
    toolbar->SetVisible(false);
    p_showToolbarMenuItem->SetCaption(SwarmcastText(TEXT_SHOW_TOOLS));
    return;
  }
  TMicroSimWindows& w = MicroSimWindows();
  w.CreateEditor();
  LoadSimulationsAndPlaylist();
  w.UpdateToolbarControls();
  toolbar->SetVisible(true);
  p_showToolbarMenuItem->SetCaption(SwarmcastText(TEXT_HIDE_TOOLS));
}

void TZqSwarmcast::ResizeToolbar() {
  if (!toolbar || !toolbar->GetParent()) return;
  // Puts the panel at the parent's lower edge: a parent 600 high and a panel 80 high give a top of
  // 520. Passing through alNone makes the next assignment a real change of alignment.
  toolbar->SetTop(toolbar->GetParent()->GetHeight() - toolbar->GetHeight());
  toolbar->SetAlign(alNone);
  toolbar->SetAlign(alBottom);
}

// Hands the keyboard focus back to the 3D view once when the point leaves the toolbar panel.
// Exited remembers that this was done, and a point inside the panel clears it for the next time.
// Points outside the main window change nothing.
void TZqSwarmcast::LoseFocus(const TPoint& aPoint) {
  if (!toolbar || !toolbar->GetVisible() || !p_mainForm) return;
  if (!p_mainForm->GetWindow().Contains(aPoint)) return;
  // The point is on the screen, as the main window's rectangle is: so is
  // the panel's place taken.
  const TPoint origin = toolbar->ClientToScreen({0, 0});
  // The size is added to the screen origin: a panel 800 by 60 at (100, 700) gives the corners
  // (100, 700) and (900, 760).
  const TRect panel{origin.X, origin.Y, origin.X + toolbar->GetWidth(), origin.Y + toolbar->GetHeight()};
  if (panel.Contains(aPoint)) {
    Exited = false;
    return;
  }
  if (Exited) return;
  TZqOpenGL* view = p_mainForm->GetOpenGL();
  TCustomForm* window = p_mainForm->GetMainWindow();
  // The focus moves only if the main window is the active form, so a dialog or the editor does not
  // lose it. When the test fails Exited stays false, and a later point tries again.
  if (window && Screen->GetActiveForm() == window && view && view->GetVisible() && view->CanFocus()) {
    Exited = true;
    view->SetFocus();
  }
}

// Answers from the focus of the speed box and does not read the Exited flag that LoseFocus keeps.
bool TZqSwarmcast::GetExited() { return !MicroSimWindows().SpeedEditFocused(); }

void TZqSwarmcast::MarkProjectChanged() {
  if (Services()) Services()->SetProjectChanged(true);
}

// Prepares the editor and the lists without showing a window; SimStartScenario uses it when no
// play list is active.
void TZqSwarmcast::InitAnimation() {
  MicroSimWindows().CreateEditor();
  LoadSimulationsAndPlaylist();
}

void TZqSwarmcast::OpenPlayList() {
  if (!Project()) return;
  TMicroSimWindows& w = MicroSimWindows();
  w.CreateEditor();
  w.ShowEditor();
  w.SetEditorPage(2);
  UpdatePlayForms();
}

int TZqSwarmcast::GetSimulationCount() { return p_Simulations->Count(); }

IZqMicroSimSimulation* TZqSwarmcast::GetSimulation(int aIndex) {
  // Indexes run from 0 to the count less one; anything else gives null instead of reaching the
  // list.
  if (aIndex < 0 || aIndex >= p_Simulations->Count()) return nullptr;
  return p_Simulations->GetSimulation(aIndex);
}

void TZqSwarmcast::setWatchFrontCar(bool aValue) {
  p_WatchFrontCar = aValue;
  SpreadWatchFrontCar();
}

void TZqSwarmcast::SpreadWatchFrontCar() {
  // The simulations keep their own copy of the flag, so a change has to be pushed into them. There
  // may be no list yet, or no longer one.
  if (!p_Simulations) return;
  for (const auto& simulation : p_Simulations->p_List) simulation->SetWatchFrontCar(p_WatchFrontCar);
}

// ------------------------------------------------------------ models used

bool TZqSwarmcast::IsResourceUsed(IZqUnknown* aResource) const {
  // Searches the profiles of the open project. ZqSameObject does the comparing because one object
  // can be held through different interface pointers.
  for (const auto& profile : p_Profiles)
    for (const auto& m : profile->p_PropModel)
      if (m->model && ZqSameObject(m->model, aResource)) return true;
  return false;
}

bool TZqSwarmcast::IsModelUsed(IZqThreeDeeStudio* aModel) { return IsResourceUsed(aModel); }
bool TZqSwarmcast::IsFBXSceneUsed(IZqFBXScene* aScene) { return IsResourceUsed(aScene); }

// ------------------------------------------------------------ options

bool TZqSwarmcast::GetAntiCollision() {
  // The five collision options share this lock, in their getters, their setters and the project
  // load. It is recursive, so a thread already holding it may call them.
  CollisionLock lock(p_CollisionCriticalSection);
  return p_antiCollision;
}

void TZqSwarmcast::SetAntiCollision(bool aValue) {
  CollisionLock lock(p_CollisionCriticalSection);
  p_antiCollision = aValue;
  // Copied while the lock is still held, so two setters on different threads cannot leave the
  // player with a mix of old and new values.
  CopyOptionsToPlayer();
}

bool TZqSwarmcast::GetUnlimitedSearch() {
  CollisionLock lock(p_CollisionCriticalSection);
  return p_unlimitedSearch;
}

void TZqSwarmcast::SetUnlimitedSearch(bool aValue) {
  CollisionLock lock(p_CollisionCriticalSection);
  p_unlimitedSearch = aValue;
  CopyOptionsToPlayer();
}

bool TZqSwarmcast::GetBackToRawSimulation() {
  CollisionLock lock(p_CollisionCriticalSection);
  return p_BackToRawSimulation;
}

void TZqSwarmcast::SetBackToRawSimulation(bool aValue) {
  CollisionLock lock(p_CollisionCriticalSection);
  p_BackToRawSimulation = aValue;
  CopyOptionsToPlayer();
}

int TZqSwarmcast::GetCollisionRadius() {
  CollisionLock lock(p_CollisionCriticalSection);
  return p_collisionRadius;
}

void TZqSwarmcast::SetCollisionRadius(int aValue) {
  CollisionLock lock(p_CollisionCriticalSection);
  p_collisionRadius = aValue;
  CopyOptionsToPlayer();
}

bool TZqSwarmcast::GetTerravoxTakeOver() {
  CollisionLock lock(p_CollisionCriticalSection);
  return p_terravoxTakeOver;
}

void TZqSwarmcast::SetterravoxTakeOver(bool aValue) {
  CollisionLock lock(p_CollisionCriticalSection);
  p_terravoxTakeOver = aValue;
  CopyOptionsToPlayer();
  PlayListClass* playlist = ActivePlayList();
  // Only switching the option off during playback with an active play list goes on from here.
  // Elements that do not move or have no model are passed over.
  if (aValue || p_Animation->GetPlayStatus() == AnimationClass::Stopped || !playlist) return;
  // The copies the host's traffic took over go with the option.
  for (SimulationClass* simulation : playlist->p_Simulations)
    for (const auto& element : simulation->GetElements()->elementlist)
      if (auto* moving = dynamic_cast<MovingElementClass*>(element.get()); moving && moving->p_Model)
        moving->ModelCopyDestroy();
}

// The elements read the signal options through the core's player state.
void TZqSwarmcast::CopyOptionsToPlayer() {
  // The caller must hold the collision lock. All six values are copied whichever one changed, so a
  // new option needs a line here to reach the elements.
  MicroSimPlayerState& player = MicroSimPlayer();
  player.antiCollision = p_antiCollision;
  player.terravoxTakeOver = p_terravoxTakeOver;
  player.unlimitedSearch = p_unlimitedSearch;
  player.backToRawSimulation = p_BackToRawSimulation;
  player.collisionRadius = p_collisionRadius;
  player.drivingSideRight = p_drivingSideisRightlyRight;
}

void TZqSwarmcast::SetAllowRecognizeMicroSimVehicle(bool aValue) {
  // Stored at once for the next session. The watch flag is left alone; AfterConstruction copies
  // the option into it.
  p_AllowRecognizeMicroSimVehicle = aValue;
  globalEnvironment->WriteBoolTo(SECTION, "", "AllowRecognizeMicroSimVehicle", aValue);
}

int TZqSwarmcast::RegistryReadInteger(const std::string& aSubSection, const std::string& aKey, int aDefault) {
  // This and the three methods below keep the windows' settings under the plug-in's own section,
  // so callers give only a subsection and a key.
  return globalEnvironment->ReadIntegerFrom(SECTION, aSubSection, aKey, aDefault);
}

void TZqSwarmcast::RegistryWriteInteger(const std::string& aSubSection, const std::string& aKey, int aValue) {
  globalEnvironment->WriteIntegerTo(SECTION, aSubSection, aKey, aValue);
}

bool TZqSwarmcast::RegistryReadBool(const std::string& aSubSection, const std::string& aKey, bool aDefault) {
  return globalEnvironment->ReadBoolFrom(SECTION, aSubSection, aKey, aDefault);
}

void TZqSwarmcast::RegistryWriteBool(const std::string& aSubSection, const std::string& aKey, bool aValue) {
  globalEnvironment->WriteBoolTo(SECTION, aSubSection, aKey, aValue);
}

// ------------------------------------------------------------ projects

// Binds the project's settings document and reads its profiles, element
// types and options; the simulations wait until they are first needed.
void TZqSwarmcast::ProjectCreated() {
  // Comes first, because the profiles, element types and options are read from the bound document.
  BindSettingsDocument();
  try {
    LoadEntityTypesAndProfiles();
  } catch (const EZqError& e) {
    // Unreadable profiles are logged and do not stop the project from opening; the options below
    // are still read. Errors of other types pass on to the caller.
    HostLogMessage(1, 0, std::string("Swarmcast profiles of the project could not be read: ") + e.what());
  }
  // Marks the lists as not yet read for this project, so that LoadSimulationsAndPlaylist fetches
  // them on first use.
  p_SimulationsAndPlaylistLoaded = false;
  p_keepStoredSimulations = false;
  // Must precede the copy below, which passes the driving side to the player together with the
  // options.
  if (IZqProjectForRoad* project = Project()) p_drivingSideisRightlyRight = project->IsDrivingSideRight();
  EnableControls();
  {
    TXMLSwarmcastSettingsType settings = Settings();
    CollisionLock lock(p_CollisionCriticalSection);
    p_collisionRadius = settings.Get_CollisionRadius();
    p_antiCollision = settings.Get_AntiCollision();
    p_unlimitedSearch = settings.Get_UnlimitedSearch();
    p_terravoxTakeOver = settings.Get_TerravoxTakeOver();
    p_BackToRawSimulation = settings.Get_BackToRawSimulation();
    CopyOptionsToPlayer();
  }
  // Each project starts with the flag off, whatever the previous one used.
  p_WatchFrontCar = false;
  SpreadWatchFrontCar();
}

// Runs on the host's event and again from BeforeDestruction, so it has to cope with lists already
// empty and windows already gone.
void TZqSwarmcast::ProjectDestroyed() {
  p_EntityTypes.clear();
  p_Profiles.clear();
  if (p_Simulations) p_Simulations->ClearAndFree();
  MicroSimMaterialClass::ClearMaterialUpdateHistory();
  if (p_Animation) p_Animation->Reset();
  // The followed element belonged to a simulation just freed, so the pointer must not be kept.
  p_FollowedElement = nullptr;
  p_SimulationsAndPlaylistLoaded = false;
  TMicroSimWindows& w = MicroSimWindows();
  if (w.EditorExists()) {
    // An editor on screen is closed before it is freed; a hidden one is freed directly.
    if (w.EditorShowing()) w.CloseEditor();
    w.FreeEditor();
  }
  if (w.ToolbarWindow()) {
    if (toolbar && toolbar->GetVisible()) {
      toolbar->SetVisible(false);
      // The system's own text here, apart from text 2.
      if (p_showToolbarMenuItem) p_showToolbarMenuItem->SetCaption("Show MicroSimulation Tools");
    }
    w.UpdateToolbarControls();
  }
  if (w.RecorderDialogExists()) w.FreeRecorderDialog();
}

// ------------------------------------------------------------ removed objects

void TZqSwarmcast::RemoveObjectFromModelList(IZqObject* aObject) {
  // Models matter to the profiles and placed instances to the simulations; any other object
  // changes neither. An object that counts as a model is not also treated as an instance.
  const bool model = Supports<IZqQuakeIII>(aObject) || Supports<IZqThreeDeeStudio>(aObject);
  const bool instance = !model && Supports<IZqModelInstance>(aObject);
  if (model)
    UpdateProfiles(aObject);
  else if (instance)
    UpdateSimulations(aObject);
  // The data is updated before the windows, so the refreshed lists no longer show the removed
  // object.
  TMicroSimWindows& w = MicroSimWindows();
  if (!w.EditorExists()) return;
  if (instance)
    w.UpdateSimulationList(aObject);
  else if (model)
    w.UpdateLists(aObject);
}

// Looks for another project model with the same GUID to take the removed one's place. With two
// such models, removing one rebinds the entry to the other; with a single one, the entry is
// dropped. A trailer without a replacement becomes null and its entry stays.
void TZqSwarmcast::UpdateProfiles(IZqObject* aObject) {
  const bool threeDee = Supports<IZqThreeDeeStudio>(aObject) != nullptr;
  const bool character = Supports<IZqQuakeIII>(aObject) != nullptr;
  auto* removed = Supports<IZqDBObject>(aObject);
  const TGUID guid = removed ? removed->GetGUID() : TGUID{};
  IZqProjectForRoad* project = Project();
  for (const auto& profile : p_Profiles) {
    // Every proportioned model left without a model goes, not only one.
    std::vector<ProportionedModelClass*> drop;
    for (const auto& m : profile->p_PropModel) {
      if (threeDee) {
        if (m->trailer && ZqSameObject(m->trailer, aObject)) m->trailer = ThreeDeeModelWithGUID(project, guid, aObject);
        if (m->model && ZqSameObject(m->model, aObject)) {
          m->model = ThreeDeeModelWithGUID(project, guid, aObject);
          if (!m->model) drop.push_back(m.get());
        }
      } else if (character && m->model && ZqSameObject(m->model, aObject)) {
        // Character models get no search for a replacement; their entry goes at once.
        drop.push_back(m.get());
      }
    }
    auto& models = profile->p_PropModel;
    // Erased only after the loop, since erasing inside it would invalidate its iterators. The
    // collected raw pointers stay valid until then because the list still owns the entries.
    models.erase(std::remove_if(models.begin(), models.end(),
                                [&](const Owned<ProportionedModelClass>& m) {
                                  return std::find(drop.begin(), drop.end(), m.get()) != drop.end();
                                }),
                 models.end());
  }
}

void TZqSwarmcast::UpdateSimulations(IZqObject* aObject) {
  // Instances of moving objects are left out here; only the other model instances can unbind
  // elements.
  if (!Supports<IZqModelInstance>(aObject) || Supports<IZqMovingObjectInstance>(aObject)) return;
  for (const auto& simulation : p_Simulations->p_List) {
    int unbound = 0;
    for (const auto& element : simulation->GetElements()->elementlist)
      if (element->p_Model && ZqSameObject(element->p_Model, aObject)) unbound += element->Separate();
    // Adds what Separate reported for this simulation in one step: a count of 3 and two elements
    // reporting 1 each give 5.
    if (unbound) simulation->SetNumberOfFixedAssociated(simulation->GetNumberOfFixedAssociated() + unbound);
  }
}

// Links elements to the project's profiles by the name of their type. The first known type with
// that name decides, and an element with no type or no match keeps what it has.
void TZqSwarmcast::AssignProfiles() {
  for (const auto& simulation : p_Simulations->p_List)
    for (const auto& element : simulation->GetElements()->elementlist) {
      InstanceTypeClass* type = element->p_InstanceType.get();
      if (!type) continue;
      for (const auto& known : p_EntityTypes)
        if (known->p_Name == type->p_Name) {
          type->SetProfile(known->GetProfile());
          break;
        }
    }
}

void TZqSwarmcast::ReplaceMergedResources(IZqDBObject* aTarget, IZqDBObject* aSubject) {
  // Every profile is told, as the same model may be used in several.
  for (const auto& profile : p_Profiles) profile->ReplaceMergedResources(aTarget, aSubject);
}

// ------------------------------------------------------------ scenarios and traffic

void TZqSwarmcast::SimStartScenario(IZqScenarioClass*) {
  // A scenario can start before any window was opened, so the lists may still have to be loaded.
  if (!ActivePlayList()) InitAnimation();
  if (p_Animation->GetPlayStatus() != AnimationClass::Stopped) StopMicroSimAnimation();
  // Speed and loop are noted after playback has stopped, for SimStopScenario to restore.
  saveStateForScenario.speed = GetSpeed();
  saveStateForScenario.loop = GetLoop();
}

void TZqSwarmcast::SimStopScenario(IZqScenarioClass*, int aCode) {
  // Any code but 0 leaves playback, speed and loop as they are.
  if (aCode != 0) return;
  if (p_Animation->GetPlayStatus() != AnimationClass::Stopped) StopMicroSimAnimation();
  SetSpeed(saveStateForScenario.speed);
  SetLoop(saveStateForScenario.loop);
}

void TZqSwarmcast::TrafficStarted() {
  // An editor that was never created is not created just for this notice.
  if (MicroSimWindows().EditorExists()) MicroSimWindows().TrafficStarted();
}

void TZqSwarmcast::TrafficStopped() {
  if (MicroSimWindows().EditorExists()) MicroSimWindows().TrafficStopped();
}

// ------------------------------------------------------------ the traffic recorder

void TZqSwarmcast::StopRecording(bool aCanCancelStop) {
  // Closes the recording by saving it or by a confirmed discard. With aCanCancelStop the user is
  // asked once and may keep it; without it the questions repeat until nothing is recording or
  // unsaved.
  TrafficRecorderClass& recorder = TheTrafficRecorder();
  auto dialog = Create<TSaveDialog>(nullptr);
  dialog->SetFilter("XML file (*.xml)|*.xml");
  dialog->SetDefaultExt("xml");
  TOpenOptions options = dialog->GetOptions();
  options.Include(ofOverwritePrompt);
  dialog->SetOptions(options);
  // A save that fails leaves the recording stopped and unsaved: it is still
  // to be closed, by another file or by confirming the loss.
  auto open = [&] { return recorder.recording() || recorder.HasUnsavedRecording(); };
  // One round of questions: a chosen file saves, and cancelling asks whether to lose the
  // recording. Answering no changes nothing. Both outcomes differ by whether recording still runs
  // or has stopped with data unsaved.
  auto closeOnce = [&] {
    if (dialog->Execute()) {
      if (recorder.recording())
        recorder.StopRecording(dialog->GetFileName());
      else
        recorder.SaveRecording(dialog->GetFileName());
    } else if (MessageDlg(SwarmcastText(TEXT_STOP_WITHOUT_SAVING), mtConfirmation, mbYesNo, 0) == mrYes) {
      if (recorder.recording())
        recorder.StopRecordingWithoutSaving();
      else
        recorder.DiscardRecording();
    }
  };
  // Paused while the dialogs are open; the normal path and the catch block both resume it, so an
  // error cannot leave the recorder paused.
  recorder.PauseRecording();
  try {
    if (aCanCancelStop)
      closeOnce();
    else
      while (open()) closeOnce();
  } catch (...) {
    recorder.UnPauseRecording();
    throw;
  }
  recorder.UnPauseRecording();
  if (MicroSimWindows().RecorderDialogExists()) MicroSimWindows().UpdateRecorderControls();
}

// ------------------------------------------------------------ the package

namespace Swarmcast {

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Swarmcast";
  id = "Swarmcast";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() {
  // A second call finds the object and does nothing, so it is neither built nor registered twice.
  if (APlugin) return;
  APlugin = Create<TZqSwarmcast>();
  theMicroSimulationPlugin = APlugin.get();
  // Registered last, when both pointers are set and the host may call into the object.
  if (APlugin->Services()) APlugin->Services()->RegisterPluginObject(APlugin.get());
}

// An open recording is settled first, while the object and its windows can still show dialogs. The
// user is warned, and passing false means the recording cannot be left open.
void UnloadPlugin() {
  const TrafficRecorderClass& recorder = TheTrafficRecorder();
  if (APlugin && (recorder.recording() || recorder.HasUnsavedRecording())) {
    MessageDlg(SwarmcastText(TEXT_CLOSE_RECORDING), mtWarning, TMsgDlgButtons{mbOK}, 0);
    APlugin->StopRecording(false);
  }
  // The host must forget the object before it is destroyed.
  if (APlugin && APlugin->Services()) APlugin->Services()->UnregisterPluginObject(APlugin.get());
  // The plain pointer is cleared after the owner, so code run by the teardown can still reach the
  // object through it.
  APlugin.reset();
  theMicroSimulationPlugin = nullptr;
}

}  // namespace Swarmcast
