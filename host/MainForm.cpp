/*
 * Keeps the host's main window and answers calls on it: ribbon tabs and groups, menu items, docked
 * frames, the simulation, the follow camera, the selection and pictures over the 3D view.
 * Simulation requests go through InWorld() to the open project's world and get a neutral answer
 * without one. SetOpenGL() ties camera and pictures to the view by two callbacks, so showing or
 * hiding a picture only asks for a redraw and the view's painting does the rest. Ribbon groups
 * carry the module that added them, by which PurgeRibbonGroups() finds them again.
 */
#include "MainForm.h"

#include "ZqPluginCore/ZqScenario.h"

#include "HostEditorForms.h"
#include "SceneDrawing.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Vcl/Controls.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqTexture.h"

int32_t TZqHostRibbonGroup::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqRibbonGroup>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

int32_t TZqHostRibbonTab::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqRibbonTab>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// Borrows the control: its parent is noted before it moves here, or the panel would record itself
// as the place to return to. A control hosted earlier goes back first, and null does only that.
void TZqRibbonGroupPanel::Host(TWinControl* control) {
  if (control == p_control) return;
  GiveBack();
  if (!control) return;
  SetReference(p_previous, control->GetParent());
  SetReference(p_control, control);
  control->SetParent(this);
}

// May be called with nothing hosted. A control that had no parent before ends up without one
// again.
void TZqRibbonGroupPanel::GiveBack() {
  if (p_control) p_control->SetParent(p_previous);
  SetReference(p_control, static_cast<TWinControl*>(nullptr));
  SetReference(p_previous, static_cast<TWinControl*>(nullptr));
}

TZqHostRibbonGroup::TZqHostRibbonGroup(std::string name, int order, TWinControl* window)
    : p_name(std::move(name)), p_order(order), p_panel(Create<TZqRibbonGroupPanel>(nullptr)) {
  p_panel->SetName("RibbonGroup" + p_name);
  p_panel->SetParent(window);
}

IZqRibbonGroup* TZqHostRibbonTab::AddGroup(const std::string& name, int order) {
  auto group = std::make_unique<TZqHostRibbonGroup>(name, order, p_window);
  group->SetModule(ZqModuleOfCaller(__builtin_return_address(0)));
  // upper_bound puts a group after those of equal order: with orders 10, 20 and 30, another 20
  // lands just before 30. The list holds pointers, so groups returned earlier stay where they are
  // through insertions.
  auto at = std::upper_bound(p_groups.begin(), p_groups.end(), order,
                             [](int o, const auto& g) { return o < g->GetOrder(); });
  return p_groups.insert(at, std::move(group))->get();
}

int TZqHostRibbonTab::PurgeModule(TZqModuleTag module) {
  // Without this check a null argument would match, and take out, the groups whose own tag is
  // null.
  if (!module) return 0;
  return static_cast<int>(std::erase_if(p_groups, [&](const auto& g) { return g->Module() == module; }));
}

void TZqHostRibbonTab::RemoveGroup(IZqRibbonGroup* group) {
  std::erase_if(p_groups, [&](const auto& g) { return static_cast<IZqRibbonGroup*>(g.get()) == group; });
}

IZqRibbonGroup* TZqHostRibbonTab::GetGroup(int index) {
  if (index < 0 || index >= GetGroupCount()) return nullptr;
  return p_groups[static_cast<size_t>(index)].get();
}

constexpr int DOCK_PANEL_HEIGHT = 240;
// The main window on the screen, and the 3D view in it below the ribbon.
constexpr TRect MAIN_WINDOW_BOUNDS{40, 30, 40 + 640, 30 + 840};
constexpr int VIEW_TOP = 120;
// While following, the eye stands this high above the followed object.
constexpr double FOLLOW_EYE_HEIGHT = 2;

TZqHostMainForm::TZqHostMainForm()
    : p_dockPanel(Create<TZqSingleDockPanel>(nullptr)),
      p_popupMenu3D(Create<TPopupMenu>(nullptr)),
      p_window(Create<TForm>(nullptr)) {
  p_dockPanel->SetName("DockPanel");
  p_popupMenu3D->SetName("PopupMenu3D");
  p_window->SetName("MainForm");
  p_window->SetCaption("Terravox");
  p_window->SetBoundsRect(MAIN_WINDOW_BOUNDS);
  p_window->OnActivate = [this](TObject*) { p_calls.push_back("FocusMainWindow"); };
  p_window->Show();
  // Docked windows (a plug-in's preview, say) share the strip along the
  // bottom of the main window.
  p_dockPanel->SetParent(p_window.get());
  p_dockPanel->SetAlign(alBottom);
  p_dockPanel->SetHeight(DOCK_PANEL_HEIGHT);
  // Tab0, Tab1 and Tab2 get the orders 0, 1000 and 2000, and so on. RemoveTab() does not look in
  // this list, so a standard tab cannot be removed through it.
  for (int i = 0; i < STANDARD_TAB_COUNT; ++i)
    p_standardTabs.push_back(std::make_unique<TZqHostRibbonTab>("Tab" + std::to_string(i), i * 1000, p_window.get()));
}

TZqHostMainForm::~TZqHostMainForm() {
  // The groups give their panels back before the window goes.
  p_addedTabs.clear();
  p_standardTabs.clear();
}

int32_t TZqHostMainForm::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqMainForm, IZqRibbon>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

IZqRibbonTab* TZqHostMainForm::AddTab(const std::string& name, int order) {
  auto tab = std::make_unique<TZqHostRibbonTab>(name, order, p_window.get());
  // Sorted among the added tabs alone; Tabs() lists the standard tabs before them whatever the
  // order says.
  auto at = std::upper_bound(p_addedTabs.begin(), p_addedTabs.end(), order,
                             [](int o, const auto& t) { return o < t->GetOrder(); });
  return p_addedTabs.insert(at, std::move(tab))->get();
}

void TZqHostMainForm::RemoveTab(IZqRibbonTab* tab) {
  std::erase_if(p_addedTabs, [&](const auto& t) { return static_cast<IZqRibbonTab*>(t.get()) == tab; });
}

IZqRibbonTab* TZqHostMainForm::GetRibbonTab(int index) {
  if (index < 0 || index >= STANDARD_TAB_COUNT) return nullptr;
  return p_standardTabs[static_cast<size_t>(index)].get();
}

IZqRibbonTab* TZqHostMainForm::FindRibbonTab(const std::string& name) {
  for (TZqHostRibbonTab* tab : Tabs())
    if (tab->GetName() == name) return tab;
  return nullptr;
}

std::vector<TZqHostRibbonTab*> TZqHostMainForm::Tabs() const {
  std::vector<TZqHostRibbonTab*> tabs;
  for (const auto& t : p_standardTabs) tabs.push_back(t.get());
  for (const auto& t : p_addedTabs) tabs.push_back(t.get());
  return tabs;
}

void TZqHostMainForm::AddMenuItem(const std::string& name, const std::string& caption, int flag,
                                  TZqMenuClickMethod onClick) {
  TZqModuleTag module = ZqModuleOfCaller(__builtin_return_address(0));
  RemoveMenuItem(name);
  // A name is unique in the menu: adding it again drops the old item and puts the new one at the
  // end, enabled.
  p_menuItems.push_back({name, caption, flag, std::move(onClick), module, true});
}

int TZqHostMainForm::PurgeRibbonGroups(TZqModuleTag module) {
  int purged = 0;
  for (TZqHostRibbonTab* tab : Tabs()) purged += tab->PurgeModule(module);
  return purged;
}

void TZqHostMainForm::RemoveMenuItem(const std::string& name) {
  std::erase_if(p_menuItems, [&](const TMenuItem& item) { return item.name == name; });
}

void TZqHostMainForm::ShowModelTool(IZqUnknown* aObject, int aX, int aY) {
  p_modelTool = {aObject, aX, aY};
  if (p_modelToolOpener) p_modelToolOpener(aObject);
}

void TZqHostMainForm::EnableMenuItem(const std::string& name, int, bool enabled) {
  for (TMenuItem& item : p_menuItems)
    if (item.name == name) item.enabled = enabled;
}

// Looks by caption, while the other menu calls go by name, and clicks the first match. An enabled
// item without a handler still counts as clicked; false means that no item has the caption.
bool TZqHostMainForm::ClickMenuItem(const std::string& caption) {
  for (const TMenuItem& item : p_menuItems)
    if (item.caption == caption) {
      if (!item.enabled)
        throw EControlUnavailable("Cannot click main-menu item \"" + item.name + "\" \"" + caption +
                                  "\": it is disabled");
      // A copy: the handler may remove its own item.
      const TZqMenuClickMethod onClick = item.onClick;
      if (onClick) onClick();
      // The loop must end here: the handler may have changed p_menuItems, and going on would use
      // iterators that no longer hold.
      return true;
    }
  return false;
}

// One line per tab that has groups, such as: tab Tab0: Tools(10) "Tools" ["Open", "Save"]. The
// count in shown is of printed buttons, so a hidden first one leaves no stray comma.
std::string TZqHostMainForm::DescribeRibbon() const {
  std::ostringstream out;
  const std::vector<TZqHostRibbonTab*> tabs = Tabs();
  for (size_t t = 0; t < tabs.size(); ++t) {
    TZqHostRibbonTab* tab = tabs[t];
    if (tab->GetGroupCount() == 0) continue;
    out << "tab " << tab->GetName() << ":";
    for (int g = 0; g < tab->GetGroupCount(); ++g) {
      IZqRibbonGroup* group = tab->GetGroup(g);
      out << " " << group->GetName() << "(" << group->GetOrder() << ") \"" << group->GetCaption() << "\" [";
      // What the user sees: hidden buttons are left out.
      if (TWinControl* panel = group->GetControl())
        for (int i = 0, shown = 0; i < panel->GetControlCount(); ++i)
          if (panel->GetControl(i)->GetVisible())
            out << (shown++ ? ", " : "") << "\"" << panel->GetControl(i)->GetCaption() << "\"";
      out << "]";
    }
    out << "\n";
  }
  return out.str();
}

// ------------------------------------------------------------ simulation

namespace {

// Runs f on the open project's world, or returns none when there is no source or no world. Calls
// that return nothing use the comma operator, as in `w.StopDrive(), 0`, to give the int that R
// needs.
template <class R, class F>
R InWorld(const TZqHostMainForm::TWorldSource& source, R none, F f) {
  TZqHostWorld* world = source ? source() : nullptr;
  return world ? f(*world) : none;
}

}  // namespace

IZqMainDriver* TZqHostMainForm::GetMainDriver() {
  return InWorld(p_world, static_cast<IZqMainDriver*>(nullptr),
                 [](TZqHostWorld& w) { return static_cast<IZqMainDriver*>(&w.Driver()); });
}

bool TZqHostMainForm::IsDriving() {
  return InWorld(p_world, false, [](TZqHostWorld& w) { return w.DrivenCar() != nullptr; });
}

void TZqHostMainForm::StartSimulation() {
  // Noted before the world is asked, so the call shows in p_calls even without a project.
  p_calls.push_back("StartSimulation");
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.StartSimulation(), 0; });
}

void TZqHostMainForm::StopSimulation() {
  p_calls.push_back("StopSimulation");
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.StopSimulation(), 0; });
}

void TZqHostMainForm::PauseSimulation() {
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.PauseSimulation(), 0; });
}

void TZqHostMainForm::ResumeSimulation() {
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.ResumeSimulation(), 0; });
}

void TZqHostMainForm::ResetSimulation() {
  p_calls.push_back("ResetSimulation");
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.ResetSimulation(), 0; });
}

bool TZqHostMainForm::IsSimulationRunning() {
  return InWorld(p_world, false, [](TZqHostWorld& w) { return w.SimulationRunning(); });
}

bool TZqHostMainForm::IsSimulationPaused() {
  return InWorld(p_world, false, [](TZqHostWorld& w) { return w.SimulationPaused(); });
}

void TZqHostMainForm::StartScenario(IZqScenarioClass* scenario) {
  p_calls.push_back("StartScenario " + (scenario ? scenario->GetName() : std::string()));
  // Throws for null and for a scenario the world does not list; without a project nothing is
  // thrown and nothing starts. Matching is by GetSelf(), not by the interface pointer, which can
  // differ for one object.
  InWorld(p_world, 0, [&](TZqHostWorld& w) {
    for (const auto& s : w.Scenarios())
      if (scenario && s->GetSelf() == scenario->GetSelf()) return w.StartScenario(*s), 0;
    throw EZqError("The scenario is not of the open project");
  });
}

void TZqHostMainForm::StopScenario() {
  p_calls.push_back("StopScenario");
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.StopScenario(), 0; });
}

void TZqHostMainForm::StopDrive() {
  InWorld(p_world, 0, [](TZqHostWorld& w) { return w.StopDrive(), 0; });
}

void TZqHostMainForm::NotifyProjectLoaded() {
  if (p_openGL) p_openGL->Invalidate();
}

void TZqHostMainForm::SetFollowedObject(IZqObject* object) {
  InWorld(p_world, 0, [&](TZqHostWorld& w) { return w.SetFollowed(object), 0; });
  // Set even without a world; GetFollowedObject() then gives null and the camera stays where it
  // is.
  p_following = object != nullptr;
}

IZqObject* TZqHostMainForm::GetFollowedObject() {
  return InWorld(p_world, static_cast<IZqObject*>(nullptr), [](TZqHostWorld& w) { return w.Followed(); });
}

void TZqHostMainForm::SetCurrentContext(int index) {
  InWorld(p_world, 0, [&](TZqHostWorld& w) { return w.SetCurrentContext(index), 0; });
}

int TZqHostMainForm::GetCurrentContext() {
  return InWorld(p_world, 0, [](TZqHostWorld& w) { return w.CurrentContext(); });
}

void TZqHostMainForm::SetViewMode(const DriverDataType& request, int mode, bool) {
  InWorld(p_world, 0, [&](TZqHostWorld& w) { return w.SetViewMode(request, mode), 0; });
  // Other modes do not clear the flag here; SetFollowedObject(nullptr) does.
  if (mode == ZQ_VIEW_MODE_FOLLOW) p_following = true;
}

int TZqHostMainForm::GetViewMode() {
  return InWorld(p_world, ZQ_VIEW_MODE_PLAIN, [](TZqHostWorld& w) { return w.ViewMode(); });
}

// aResult is written only after OK, so a cancelled edit leaves the caller's variable alone. If
// either coordinate is negative, the editor keeps its own position.
bool TZqHostMainForm::EditSection(IZqSection* aSection, IZqSection*& aResult, int aX, int aY) {
  Owned<TZqHostSectionEditor> editor = Create<TZqHostSectionEditor>(nullptr, aSection);
  if (aX >= 0 && aY >= 0) {
    editor->SetLeft(aX);
    editor->SetTop(aY);
  }
  if (editor->ShowModal() != mrOk) return false;
  aResult = editor->GetSection();
  return true;
}

TCustomForm* TZqHostMainForm::CreateDockableFrameEx(const std::function<TFrame*(TComponent* owner)>& aFrameClass,
                                                    TFrame*& aFrame, const std::string& aCaption, int aBorderStyle,
                                                    bool) {
  auto* form = Application->CreateForm<TZqHostDockableForm>(p_dockPanel.get());
  form->SetCaption(aCaption);
  form->SetBorderStyle(static_cast<TFormBorderStyle>(aBorderStyle));
  aFrame = aFrameClass ? aFrameClass(form) : nullptr;
  if (aFrame) {
    // The window opens at the frame's own size.
    form->SetClientWidth(aFrame->GetWidth());
    form->SetClientHeight(aFrame->GetHeight());
    // Only now, after its size was read: alClient makes the frame fill the form, which must
    // already have the frame's size to keep it.
    aFrame->SetParent(form);
    aFrame->SetAlign(alClient);
    // Named after its frame, so that it can be found as the frame's window.
    const std::string name = "Dock" + aFrame->GetName();
    // A second window with the same frame name goes without this name, since component names must
    // not clash.
    if (!aFrame->GetName().empty() && !Application->FindComponent(name)) form->SetName(name);
  }
  return form;
}

// ------------------------------------------------------------ window and camera

void TZqHostMainForm::SetOpenGL(TZqOpenGL* view) {
  // The old view would otherwise keep calling into this form and go on drawing its pictures. It is
  // taken out of the window only if it has not been moved elsewhere meanwhile.
  if (p_openGL && p_openGL != view) {
    p_openGL->OnSetupCamera = nullptr;
    p_openGL->OnPaintHUD = nullptr;
    if (p_openGL->GetParent() == p_window.get()) p_openGL->SetParent(nullptr);
  }
  p_openGL = view;
  if (!view) return;
  view->SetParent(p_window.get());
  view->SetBounds(0, VIEW_TOP, view->GetWidth(), view->GetHeight());
  view->OnSetupCamera = [this](TZqOpenGL*) { PlaceFollowCamera(); };
  view->OnPaintHUD = [this](TZqOpenGL* v) { PaintImages(v); };
}

TRect TZqHostMainForm::GetBoundsRect() { return p_window->GetBoundsRect(); }

TRect TZqHostMainForm::GetWindow() {
  const TPoint origin = p_window->ClientToScreen({0, 0});
  return Bounds(origin.X, origin.Y, p_window->GetClientWidth(), p_window->GetClientHeight());
}

// Runs from the view's camera setup. Each early return leaves the camera as it stands, so it holds
// still once the followed model is deleted.
void TZqHostMainForm::PlaceFollowCamera() {
  if (!p_following || !p_openGL) return;
  IZqObject* followed = GetFollowedObject();
  auto* instance = followed ? Supports<IZqInstance>(followed) : nullptr;
  if (!instance) return;
  if (auto* model = Supports<IZqModelInstance>(followed); model && model->IsDeleted()) return;
  const TPoint3D p = instance->GetPosition();
  const double heading = instance->GetYawAngle();
  GLCameraClass* camera = p_openGL->GetCamera();
  camera->GetViewPoint()->Set(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  // Behind the object along its heading, with y up: for an object at (10, 0, 5), heading 0 and
  // distance 8, the eye goes to (10, 2, -3) and looks towards +z.
  camera->GetEyePoint()->Set(static_cast<float>(p.x - p_cameraDistance * std::sin(heading)),
                             static_cast<float>(p.y + FOLLOW_EYE_HEIGHT),
                             static_cast<float>(p.z - p_cameraDistance * std::cos(heading)));
}

void TZqHostMainForm::SetCameraDistance(double distance) {
  // Written as a negation so that NaN is refused too; zero is allowed.
  if (!(distance >= 0) || !std::isfinite(distance)) return;
  p_cameraDistance = distance;
  if (!p_openGL) return;
  // While an object is followed, the new distance is only stored, and PlaceFollowCamera() uses it
  // at the next camera setup. Otherwise the eye moves along its line: from (0, 3, 4) with the view
  // point at the origin, length 5, a distance of 10 gives (0, 6, 8).
  if (!p_following || !GetFollowedObject()) {
    // Along the line of sight; an eye on the view point looks along -z.
    GLCameraClass* camera = p_openGL->GetCamera();
    const GLPointClass& eye = camera->EyePoint();
    const GLPointClass& at = camera->ViewPoint();
    double dx = eye.X() - at.X(), dy = eye.Y() - at.Y(), dz = eye.Z() - at.Z();
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With eye and view point together, as after a distance of 0, there is no direction left to
    // scale and the division would be by zero.
    if (length > 1e-9) {
      dx /= length, dy /= length, dz /= length;
    } else {
      dx = 0, dy = 0, dz = 1;
    }
    camera->GetEyePoint()->Set(static_cast<float>(at.X() + dx * distance), static_cast<float>(at.Y() + dy * distance),
                               static_cast<float>(at.Z() + dz * distance));
  }
  p_openGL->Changed();
}

// ------------------------------------------------------------ selection

IZqPositionedObject* TZqHostMainForm::GetSelectedObject() {
  // Checked on reading, so a selection whose object is gone turns to null the next time it is
  // asked for. Without a p_selectionLives test, no selection survives.
  if (p_selected && !(p_selectionLives && p_selectionLives(p_selected))) p_selected = nullptr;
  return p_selected;
}

IZqModelInstance* TZqHostMainForm::GetSelectedInstance() {
  IZqPositionedObject* selected = GetSelectedObject();
  return selected ? Supports<IZqModelInstance>(selected) : nullptr;
}

// ------------------------------------------------------------ view options

int32_t TZqHostVisualOptions::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqVisualOptionsRoot>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

bool TZqHostVisualOptions::GetOption(int number) { return std::binary_search(p_on.begin(), p_on.end(), number); }

void TZqHostVisualOptions::SetOption(int number, bool on) {
  // p_on stays sorted and free of duplicates, as GetOption()'s binary search needs: with 2, 5 and
  // 9 on, 7 goes in before 9, while switching 4 off finds 5 and changes nothing.
  auto at = std::lower_bound(p_on.begin(), p_on.end(), number);
  const bool is = at != p_on.end() && *at == number;
  if (on && !is) p_on.insert(at, number);
  if (!on && is) p_on.erase(at);
}

void TZqHostVisualOptions::SetFogType(int type) {
  if (type < ZQ_FOG_NONE || type > ZQ_FOG_EXPONENTIAL)
    throw EZqError("A fog type is 0, 1 or 2, not " + std::to_string(type));
  p_fogType = type;
}

int32_t TZqHostNavigationOptions::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqNavigationOptions>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// ------------------------------------------------------------ pictures over the 3D view

void TZqHostMainForm::ShowImage(const HUDImageDetailType& image, const TGUID& id) {
  // Checked before anything changes, so a refused call leaves the picture shown under this id as
  // it was.
  for (double v : {image.Left, image.Right, image.Top, image.Bottom, image.Alpha})
    if (!std::isfinite(v)) throw EZqError("A picture over the 3D view needs a finite place and alpha");
  if (!image.Picture || !image.Picture->GetBitmap()) {
    HideImage(id);
    return;
  }
  // Made from the bitmap, so the shown picture no longer depends on the caller's object.
  Owned<TZqHostTexture> copy = Create<TZqHostTexture>(TGUID{}, *image.Picture->GetBitmap());
  copy->SetSwitches(true, false);
  auto shown = std::find_if(p_images.begin(), p_images.end(), [&](const TShownImage& i) { return i.id == id; });
  // A new id goes to the end and is painted after the others; a known id keeps its place in the
  // order.
  if (shown == p_images.end()) shown = p_images.insert(p_images.end(), TShownImage{id, {}, nullptr});
  shown->place = image;
  // The assignment above brought the caller's pointer along. It must be turned to the copy, whose
  // address stays the same when its ownership moves into the list.
  shown->place.Picture = copy.get();
  shown->copy = std::move(copy);
  if (p_openGL) p_openGL->Changed();
}

void TZqHostMainForm::HideImage(const TGUID& id) {
  if (std::erase_if(p_images, [&](const TShownImage& i) { return i.id == id; }) && p_openGL) p_openGL->Changed();
}

void TZqHostMainForm::PaintImages(TZqOpenGL* view) {
  for (const TShownImage& image : p_images) ZqDrawHUDPicture(view, *image.copy, image.place);
}
