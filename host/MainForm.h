// The stand-in host's main window: ribbon tabs with ordered groups, main-menu
// items, and the views.
#pragma once

#include "ModuleTags.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Korvan/ZqSingleDockPanel.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "ZqHostTexture.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqViewOptions.h"

// Where a ribbon group shows the panel it hosts: the panel comes here from
// its own form and goes back there when the group lets it go.
class TZqRibbonGroupPanel final : public TPanel {
 public:
  using TPanel::TPanel;
  ~TZqRibbonGroupPanel() override { GiveBack(); }
  void Host(TWinControl* control);
  void GiveBack();
  TWinControl* Hosted() const { return p_control; }

 private:
  TWinControl* p_control = nullptr;
  TWinControl* p_previous = nullptr;
};

class TZqHostRibbonGroup : public IZqRibbonGroup {
 public:
  // window: the main window the group's panel stands on.
  TZqHostRibbonGroup(std::string name, int order, TWinControl* window);
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  std::string GetName() override { return p_name; }
  int GetOrder() override { return p_order; }
  void SetCaption(const std::string& caption) override { p_caption = caption; }
  std::string GetCaption() override { return p_caption; }
  void SetWidth(int width) override { p_width = width; }
  int GetWidth() override { return p_width; }
  void SetControl(TWinControl* control) override { p_panel->Host(control); }
  TWinControl* GetControl() override { return p_panel->Hosted(); }
  void RemoveControl() override { p_panel->GiveBack(); }
  void SetImages(TImageList* images) override { p_images = images; }
  void SetStyle(int style) override { p_style = style; }
  void SetImageIndex(int index) override { p_imageIndex = index; }

  // The module that added the group.
  TZqModuleTag Module() const { return p_module; }
  void SetModule(TZqModuleTag module) { p_module = module; }

 private:
  TZqModuleTag p_module = nullptr;
  std::string p_name;
  int p_order;
  std::string p_caption;
  int p_width = 0;
  Owned<TZqRibbonGroupPanel> p_panel;
  TImageList* p_images = nullptr;
  int p_style = 0;
  int p_imageIndex = 0;
};

class TZqHostRibbonTab : public IZqRibbonTab {
 public:
  TZqHostRibbonTab(std::string name, int order, TWinControl* window)
      : p_name(std::move(name)), p_order(order), p_window(window) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  std::string GetName() override { return p_name; }
  int GetOrder() const { return p_order; }
  void SetCaption(const std::string& caption) override { p_caption = caption; }
  std::string GetCaption() const { return p_caption; }
  IZqRibbonGroup* AddGroup(const std::string& name, int order) override;
  void RemoveGroup(IZqRibbonGroup* group) override;
  // Takes out the groups a module added; returns how many went.
  int PurgeModule(TZqModuleTag module);
  int GetGroupCount() override { return static_cast<int>(p_groups.size()); }
  IZqRibbonGroup* GetGroup(int index) override;

 private:
  std::string p_name;
  int p_order;
  std::string p_caption;
  TWinControl* p_window;
  std::vector<std::unique_ptr<TZqHostRibbonGroup>> p_groups;
};

class TZqHostWorld;

// The 3D view's numbered switches (all off at start) and fog type. The
// host keeps them; its drawing does not change with them yet.
class TZqHostVisualOptions final : public IZqVisualOptionsRoot {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  bool GetOption(int number) override;
  void SetOption(int number, bool on) override;
  int GetFogType() override { return p_fogType; }
  void SetFogType(int type) override;

 private:
  std::vector<int> p_on;  // the numbers switched on, ascending
  int p_fogType = ZQ_FOG_NONE;
};

class TZqHostNavigationOptions final : public IZqNavigationOptions {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int GetNavigationMode() override { return p_mode; }
  void SetNavigationMode(int mode) override { p_mode = mode; }

 private:
  int p_mode = 0;
};

class TZqHostMainForm : public IZqMainForm, public IZqRibbon {
 public:
  // The host's own tabs, by index.
  static constexpr int STANDARD_TAB_COUNT = 12;

  TZqHostMainForm();
  ~TZqHostMainForm() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  // Counted: how many scenes renderers announced.
  void NotifyViewRendering(TZqOpenGL*) override { ++p_viewRenderings; }
  int ViewRenderingCount() const { return p_viewRenderings; }

  // ---- IZqRibbon
  IZqRibbonTab* AddTab(const std::string& name, int order) override;
  void RemoveTab(IZqRibbonTab* tab) override;

  // ---- IZqMainForm
  IZqRibbon* GetRibbon() override { return this; }
  IZqRibbonTab* GetRibbonTab(int index) override;
  IZqRibbonTab* FindRibbonTab(const std::string& name) override;
  void AddMenuItem(const std::string& name, const std::string& caption, int flag,
                   TZqMenuClickMethod onClick) override;
  void RemoveMenuItem(const std::string& name) override;
  void EnableMenuItem(const std::string& name, int flag, bool enabled) override;
  TZqOpenGL* GetOpenGL() override { return p_openGL; }
  // Records the request, then the host opens its form (SetModelToolOpener).
  void ShowModelTool(IZqUnknown* aObject, int aX, int aY) override;
  void SetBusy(bool aBusy) override { p_busy = aBusy; }
  bool IsBusy() const { return p_busy; }
  // The driver of the open project's world; nullptr without a project.
  IZqMainDriver* GetMainDriver() override;
  TZqSingleDockPanel* GetDockPanel() override { return p_dockPanel.get(); }
  // "PopupMenu3D", opened by a right click in the 3D view.
  TPopupMenu* GetFormObject() override { return p_popupMenu3D.get(); }
  // The form is a TZqHostDockableForm owned by the application.
  TCustomForm* CreateDockableFrameEx(const std::function<TFrame*(TComponent* owner)>& aFrameClass, TFrame*& aFrame,
                                     const std::string& aCaption, int aBorderStyle, bool aFlag) override;
  // A TZqHostSectionEditor put to the dialog responder as a modal form,
  // without the editor's show and close events; OK answers its section.
  bool EditSection(IZqSection* aSection, IZqSection*& aResult, int aX, int aY) override;

  // ---- the simulation, in the open project's world; without a project
  // nothing runs and the commands do nothing
  bool IsDriving() override;
  void StartSimulation() override;
  void StopSimulation() override;
  void PauseSimulation() override;
  void ResumeSimulation() override;
  void ResetSimulation() override;
  bool IsSimulationRunning() override;
  bool IsSimulationPaused() override;
  // A scenario of another project raises EZqError.
  void StartScenario(IZqScenarioClass* scenario) override;
  void StopScenario() override;
  // The simulation and scenario calls above and the main window taking
  // the focus, in order: "StartSimulation", "StopSimulation",
  // "ResetSimulation", "StartScenario NAME", "StopScenario", "FocusMainWindow".
  const std::vector<std::string>& RecordedCalls() const { return p_calls; }
  void ClearRecordedCalls() { p_calls.clear(); }
  void StopDrive() override;
  void NotifyProjectLoaded() override;
  void SetFollowedObject(IZqObject* object) override;
  IZqObject* GetFollowedObject() override;
  void SetCurrentContext(int index) override;
  int GetCurrentContext() override;
  void SetViewMode(const DriverDataType& request, int mode, bool flag) override;
  int GetViewMode() override;

  // ---- the window and the 3D view
  TZqOpenGL* GetOpenGLControl() override { return p_openGL; }
  TCustomForm* GetMainWindow() override { return p_window.get(); }
  TRect GetBoundsRect() override;
  TRect GetWindow() override;

  // ---- the camera
  void SetFollowInstance(IZqObject* object) override { SetFollowedObject(object); }
  IZqObject* GetFollowInstance() override { return GetFollowedObject(); }
  void SetFollowing(bool on) override { p_following = on; }
  bool GetFollowing() override { return p_following; }
  void SetCameraDistance(double distance) override;
  double GetCameraDistance() override { return p_cameraDistance; }
  int GetViewState() override { return p_viewState; }
  void SetViewState(int state) override { p_viewState = state; }
  void SetViewFlag(bool flag) override { p_viewFlag = flag; }
  bool GetViewFlag() override { return p_viewFlag; }

  // ---- the selection
  IZqModelInstance* GetSelectedInstance() override;
  IZqPositionedObject* GetSelectedObject() override;

  // ---- pictures over the 3D view: the main view's OnPaintHUD draws them
  void ShowImage(const HUDImageDetailType& image, const TGUID& id) override;
  void HideImage(const TGUID& id) override;
  int GetImageCount() const { return static_cast<int>(p_images.size()); }
  // Draws the shown pictures over a view, in its heads-up layer.
  void PaintImages(TZqOpenGL* view);

  // ---- for the host, the tour and tests
  // The main 3D view: it stands in the main window, and its camera follows
  // the followed object at each paint.
  void SetOpenGL(TZqOpenGL* view);
  // Puts the camera behind the followed object while following.
  void PlaceFollowCamera();
  TZqHostVisualOptions& VisualOptions() { return p_visualOptions; }
  TZqHostNavigationOptions& NavigationOptions() { return p_navigationOptions; }
  // The 3D view's click selects an object (nullptr: nothing). Whether an
  // object still is in the scene is asked of `lives` at each reading; one
  // that left it is no longer selected.
  void SetSelected(IZqPositionedObject* object) { p_selected = object; }
  using TSelectionCheck = std::function<bool(IZqPositionedObject*)>;
  void SetSelectionCheck(TSelectionCheck lives) { p_selectionLives = std::move(lives); }
  using TWorldSource = std::function<TZqHostWorld*()>;
  void SetWorldSource(TWorldSource world) { p_world = std::move(world); }
  // Every tab, standard ones first, then added ones in order.
  std::vector<TZqHostRibbonTab*> Tabs() const;
  struct TMenuItem {
    std::string name, caption;
    int flag;
    TZqMenuClickMethod onClick;
    TZqModuleTag module;
    bool enabled = true;
  };
  const std::vector<TMenuItem>& MenuItems() const { return p_menuItems; }
  // The object the model tool was last opened for, and where.
  struct TModelToolRequest {
    IZqUnknown* object = nullptr;
    int x = 0, y = 0;
  };
  const TModelToolRequest& LastModelTool() const { return p_modelTool; }
  void CloseModelTool() { p_modelTool = {}; }
  void SetModelToolOpener(std::function<void(IZqUnknown*)> opener) { p_modelToolOpener = std::move(opener); }
  // Clicks the main-menu item with that caption as the user does; false
  // when there is none. A disabled one raises EControlUnavailable.
  bool ClickMenuItem(const std::string& caption);
  // A text picture of the ribbon: one line per tab that has groups,
  // "tab N: group(order) "caption" [buttons...]".
  std::string DescribeRibbon() const;
  // Take out what a module added; each returns how many went.
  int PurgeRibbonGroups(TZqModuleTag module);
  int PurgeMenuItems(TZqModuleTag module) { return ZqPurgeModule(p_menuItems, module); }

 private:
  int p_viewRenderings = 0;
  std::vector<std::unique_ptr<TZqHostRibbonTab>> p_standardTabs;
  std::vector<std::unique_ptr<TZqHostRibbonTab>> p_addedTabs;
  std::vector<TMenuItem> p_menuItems;
  TZqOpenGL* p_openGL = nullptr;
  TWorldSource p_world;
  Owned<TZqSingleDockPanel> p_dockPanel;
  Owned<TPopupMenu> p_popupMenu3D;
  // The shown main window; the ribbon groups' panels stand on it.
  Owned<TForm> p_window;
  std::vector<std::string> p_calls;
  TModelToolRequest p_modelTool;
  std::function<void(IZqUnknown*)> p_modelToolOpener;
  bool p_busy = false;
  bool p_following = false;
  double p_cameraDistance = 10;
  int p_viewState = 0;
  bool p_viewFlag = false;
  TZqHostVisualOptions p_visualOptions;
  TZqHostNavigationOptions p_navigationOptions;
  IZqPositionedObject* p_selected = nullptr;
  TSelectionCheck p_selectionLives;
  struct TShownImage {
    TGUID id;
    HUDImageDetailType place;  // its Picture is the copy below
    Owned<TZqHostTexture> copy;
  };
  std::vector<TShownImage> p_images;
};
