// The stand-in Terravox host: implements the application services, loads
// plug-in modules and runs them on an explicit clock.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "HostEditorForms.h"
#include "HostProject.h"
#include "Korvan/ZqProgressDlg.h"
#include "LogServer.h"
#include "MainForm.h"
#include "Scene.h"
#include "Sounds.h"
#include "ViewInput.h"
#include "ZqHostRenderers.h"
#include "ZqHostView.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

// A plug-in module as the host loaded it.
struct TZqLoadedPlugin {
  std::string fileName;
  void* handle = nullptr;
  bool userPlugin = false;  // registered through RegisterUserPlugin
  std::string name, id, version, vendor;
  bool loaded = false;  // LoadPlugin returned normally
  const void* base = nullptr;  // where the module is mapped
  std::string FileName() const;  // without its folder
};

class TTerravoxHost : public IZqApplicationServices {
 public:
  // Fills the host globals; only one host exists at a time.
  explicit TTerravoxHost(std::ostream& log);
  ~TTerravoxHost() override;
  TTerravoxHost(const TTerravoxHost&) = delete;
  TTerravoxHost& operator=(const TTerravoxHost&) = delete;

  // ---- IZqUnknown
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  // ---- IZqApplicationServices
  int GetLanguage() override { return p_language; }
  IZqProjectForRoad* GetProject() override { return p_project.get(); }
  std::string GetProjectFileName() override { return p_projectFileName; }
  bool GetProjectChanged() override { return p_project && p_project->GetModified(); }
  void SetProjectChanged(bool changed) override;
  IZqMainForm* GetMainForm() override { return p_mainForm.get(); }
  IZqTvCoordinateConvertor* GetCoordinateConvertor() override { return &p_coordinateConvertor; }
  IZqLogServer* GetLogServer() override { return p_logServer.get(); }
  void LogMessage(int kind, int level, const std::string& text) override;
  std::string GetDataRootFolder() override { return p_dataRootFolder; }
  std::string GetHostVersion() override { return "Terravox 14.1.0 (stand-in)"; }
  // The executable's folder until SetHostFolder.
  std::string GetHostFolder() override { return p_hostFolder; }
  // One dialog, made on first use and kept by the host.
  TZqProgressDlg* CreateProgressDialog() override;
  void ShowHelp(int topic) override;
  // The modal form "FormDownload": OK adds the model its edit names (a 3D
  // model for kind 1, an MD3 character for 28) to the open project.
  void ShowDownloadDialog(int kind) override;
  void SetupViewCamera(TZqOpenGL* aView, bool aWithEye) override;
  // Waypoint commands and the lane width are the scene's; the stand-in
  // host is no cluster station.
  void RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes) override;
  void UnregisterWaypointCommand(const std::string& name) override { p_scene->UnregisterWaypointCommand(name); }
  std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() override { return p_scene->GetWaypointCommands(); }
  double GetLaneWidth() override { return p_scene->GetLaneWidth(); }
  // The world's cluster once a mode was set.
  IZqClusterMaster* GetClusterMaster() override {
    TZqHostWorld* world = World();
    return world && world->Cluster().ModeSet() ? &world->Cluster() : nullptr;
  }
  bool IsPresentationMode() override { return p_presentationMode; }
  bool IsSilentMode() override { return p_silentMode; }
  // The plan-view form, its paint box and the plan GL view.
  bool IsPlanView(TObject* aObject) override;
  void RegisterPluginObject(TZqPluginClass* object) override;
  void UnregisterPluginObject(TZqPluginClass* object) override;
  std::vector<IZqUnknown*> GetObjectsSupporting(const TGUID& iid) override;
  void AddEventHandler(TZqEventHandler handler) override;
  void RemoveEventHandler(PluginEventType event, const void* owner) override;
  void RemoveEventHandlers(const void* owner) override;
  std::vector<TZqEventHandler> GetEventHandlers(PluginEventType event) override;
  // The events an owner's handlers are hooked under, in the order added.
  std::vector<PluginEventType> HookedEvents(const void* owner) const;
  bool GetSimulationSwitch(int index) override;
  void SetSimulationSwitch(int index, bool on) override;
  double GetUserVariable(int number) override;
  void SetUserVariable(int number, double value) override;
  double GetHeightReference() override;
  bool MouseWheelZoomsIn(TObject*, TShiftState, const TPoint&) override { return true; }
  int GetApplicationState() override;
  void Lock() override { ++p_locks; }
  void Unlock() override;
  void ReportMessage(int kind, const std::string& text) override;
  // How many Locks wait for their Unlock.
  int LockDepth() const { return p_locks; }
  // The reported messages the main thread logged, "kind: text", in order.
  const std::vector<std::string>& Reports() const { return p_reports; }
  void SetPhysicsMode(int mode) override { p_physicsMode = mode; }
  int GetPhysicsMode() override { return p_physicsMode; }
  IZqVisualOptionsRoot* GetVisualOptions() override { return &p_mainForm->VisualOptions(); }
  IZqNavigationOptions* GetNavigationOptions() override { return &p_mainForm->NavigationOptions(); }
  // Renderers (HostRenderers.cpp).
  IZqRenderingPropertyRegistry* GetRenderingPropertyRegistry() override { return &p_renderingProperties; }
  void RegisterRenderer(const std::string& id, const std::string& caption, const RendererClassRef& renderer,
                        TFrameRendererSetting* (*frame)(TComponent* owner)) override;
  void UnregisterRenderer(const std::string& id) override;
  IZqDisplayListManager* GetDisplayListManager() override { return &p_displayLists; }

  // ---- the 3D view's renderer (HostRenderers.cpp)
  const TZqHostRenderers& Renderers() const { return p_renderers; }
  TZqHostRenderingProperties& RenderingProperties() { return p_renderingProperties; }
  TZqHostDisplayLists& DisplayLists() { return p_displayLists; }
  // Puts the 3D view under a registered renderer ("" or "default": the
  // host's own drawing), with the setting read from the stream when it has
  // bytes; the open project keeps the choice. EZqError for an unknown id.
  void SetViewRenderer(const std::string& id, const std::string& settingStream = "");
  // The setting stream of the 3D view's renderer; "" under the default.
  std::string ViewRendererStream();
  // The renderer-settings dialog "FormRendererSettings": the renderer's
  // frame over a copy of the view's setting stream; OK (the answer the
  // responder gives) makes the edited stream the view's. False when the
  // view has no renderer with a frame, or the dialog was cancelled.
  bool ShowRendererSettings();

  // ---- host settings
  void SetLanguage(int language);
  void SetDataRootFolder(std::string folder) { p_dataRootFolder = std::move(folder); }
  // Made when missing; EZqError when it cannot be.
  void SetHostFolder(const std::string& folder);
  // The run's folders under one output folder: data root "data", settings
  // "settings" and the host folder "host", as terravox-host keeps them.
  void UseOutputFolder(const std::string& outFolder);
  // Where the settings store and the registry repositories are kept.
  void SetSettingsFolder(const std::string& folder);

  // ---- plug-in modules
  // Loads one module; a failing module is reported with its file name and
  // false is returned, leaving the others as they are.
  bool LoadPluginModule(const std::string& fileName);
  // Loads every "*.so" of a folder in name order; returns how many loaded.
  // The folder becomes the plug-in folder.
  int LoadPluginFolder(const std::string& folder);
  // Where `load FILE` of the tour finds its module.
  void SetPluginFolder(std::string folder) { p_pluginFolder = std::move(folder); }
  const std::string& PluginFolder() const { return p_pluginFolder; }
  // Unloads every module in reverse load order.
  void UnloadAllPlugins();
  // Unloads the loaded module of that file name (with or without its
  // folder) as at exit; false when no such module is loaded.
  bool UnloadPluginModule(const std::string& fileName);
  const std::vector<std::unique_ptr<TZqLoadedPlugin>>& Plugins() const { return p_plugins; }
  // The module that registered an object; nullptr for objects registered
  // from outside a module's LoadPlugin (tests).
  const TZqLoadedPlugin* OwnerOf(const IZqUnknown* object) const;
  size_t RegisteredObjectCount() const { return p_objects.size(); }

  // ---- project
  void NewProject(const std::string& name);
  void SaveProject(const std::string& fileName);
  void OpenProject(const std::string& fileName);
  void CloseProject();

  // ---- clock and main thread
  double Now() const { return p_time; }
  // Advances simulation time by dt seconds: the open project's world takes
  // a step (without a project, only the time-step event comes), a moving
  // world is logged, and what became due on the main thread runs.
  void Step(double dt);
  // Runs the items that worker threads handed to the main thread.
  void PumpMainThread();

  std::ostream& Log() { return p_log; }
  // The programs plug-ins asked the shell to start (program, arguments).
  const std::vector<std::vector<std::string>>& ShellRequests() const { return p_shellRequests; }
  TZqHostMainForm& MainForm() { return *p_mainForm; }
  // The scripted scene that each step moves, and its log server.
  TZqHostScene& Scene() { return *p_scene; }
  TZqHostProject* Project() { return p_project.get(); }
  // The open project's world; nullptr without a project.
  TZqHostWorld* World() { return p_project ? &p_project->World() : nullptr; }
  TZqHostSoundServices& Sounds() { return p_sounds; }
  TZqHostLogServer& LogServer() { return *p_logServer; }
  // The main 3D view and the plan view.
  TZqHostView& View3D() { return *p_view3D; }
  TZqHostView& PlanView() { return *p_planView; }
  // The mouse and keys in the 3D view; its selection lasts across tours.
  TZqHostViewInput& ViewInput() { return *p_viewInput; }
  // Paints both views, then the open plan-view form and editors.
  void PaintViews();

  // ---- switches: no questions asked (silent); presentation mode
  void SetSilentMode(bool on) { p_silentMode = on; }
  void SetPresentationMode(bool on) { p_presentationMode = on; }

  // ---- the plan-view form and the road and section editors
  // (HostEditors.cpp). Opening one that is open, or closing one that is
  // closed, does nothing. Opening raises its shown event (2, 107, 105),
  // closing its closed event (3, 108, 106) before the form goes.
  TZqHostPlanViewForm* OpenPlanViewForm();
  void ClosePlanViewForm();
  TZqHostPlanViewForm* PlanViewForm() const { return p_planViewForm.get(); }
  TZqHostVerticalCurveEditor* OpenVerticalCurveEditor(IZqRoad* road);
  void CloseVerticalCurveEditor();
  TZqHostVerticalCurveEditor* VerticalCurveEditor() const { return p_verticalCurveEditor.get(); }
  TZqHostSectionEditor* OpenSectionEditor(IZqSection* section);
  void CloseSectionEditor();
  TZqHostSectionEditor* SectionEditor() const { return p_sectionEditor.get(); }
  // The detail tool (90 on opening, 91 before it goes) and the model tool
  // (93 on opening for an object, 95 when closed, 96 when cancelled; a
  // model tool open on another object closes first). Opening one that is
  // open, or closing one that is closed, does nothing.
  TZqHostDetailTool* OpenDetailTool();
  void CloseDetailTool();
  TZqHostDetailTool* DetailTool() const { return p_detailTool.get(); }
  TZqHostModelTool* OpenModelTool(IZqUnknown* object);
  void CloseModelTool(bool cancelled);
  TZqHostModelTool* ModelTool() const { return p_modelTool.get(); }
  // The 3D model editor on a model (or none): 8 on opening, 9 before it
  // goes; opening it on another model closes it first. While it is open:
  // its page control turning raises 11, and the setters below raise 14
  // (another model), 13 (the model's kind, set on it) and 15 (test mode).
  TZqHostModelEditor* OpenModelEditor(TZqHostThreeDeeModel* model);
  void CloseModelEditor();
  TZqHostModelEditor* ModelEditor() const { return p_modelEditor.get(); }
  void SetModelEditorModel(TZqHostThreeDeeModel* model);
  void SetModelEditorKind(int kind);
  void SetModelEditorTestMode(bool on);
  // Paints the open plan-view form (its world the plan GL view's extent)
  // and editors.
  void PaintEditorForms();
  // A selection pass of the 3D view: event 157; unless a handler asked the
  // host to skip it, the view paints in GL_SELECT mode (event 185 carries
  // GL_SELECT). Answers the number of hits, -1 when skipped.
  int Select3D();
  // Runs work that raises events: a handler that throws is reported and the
  // others run on; once the outermost such work is done, the first failure
  // is raised again.
  template <class F>
  void Dispatching(F&& work) {
    ++p_dispatchDepth;
    try {
      work();
    } catch (...) {
      EndDispatch(true);
      throw;
    }
    EndDispatch(false);
    RaisePendingHandlerError();
  }

 private:
  struct TRegistered {
    TZqPluginClass* object;
    const TZqLoadedPlugin* owner;
  };
  struct THandler {
    TZqEventHandler handler;
    std::shared_ptr<bool> live;
    const TZqLoadedPlugin* module;
  };
  void NewProjectRaising(const std::string& name);
  void OpenedProject(std::unique_ptr<TZqHostProject> project, const std::string& fileName);
  void CloseProjectRaising();
  void StepRaising(double dt);
  static void HandlerFailed(const TZqEventHandler& handler);
  const TZqLoadedPlugin* ModuleOf(const void* code) const;
  // Takes the module's handlers out, reporting them as left `when`.
  void PurgeHandlers(const TZqLoadedPlugin& plugin, const char* when);
  // Takes out all the module registered with the host, reporting each kind
  // of thing left `when`.
  void PurgeModule(const TZqLoadedPlugin& plugin, const char* when);
  void EndDispatch(bool failed);
  void Unload(std::unique_ptr<TZqLoadedPlugin> plugin);
  void RaisePendingHandlerError();

  std::ostream& p_log;
  Owned<TZqProgressDlg> p_progressDialog;
  TZqProgressLog::TSink p_previousProgressSink;
  std::function<void(const std::string&)> p_previousHelpSink;  // the help viewer's, put back at the end
  std::function<void(const std::vector<std::string>&)> p_previousShellSink;
  std::vector<std::vector<std::string>> p_shellRequests;
  std::unique_ptr<TZqHostMainForm> p_mainForm = std::make_unique<TZqHostMainForm>();
  std::unique_ptr<TZqHostScene> p_scene = std::make_unique<TZqHostScene>([this] { return World(); });
  std::unique_ptr<TZqHostLogServer> p_logServer = std::make_unique<TZqHostLogServer>([this] { return World(); });
  TZqHostSoundServices p_sounds;
  int p_locks = 0;
  std::vector<std::string> p_reports;
  // Tells messages queued by workers whether this host still runs.
  std::shared_ptr<TTerravoxHost*> p_alive = std::make_shared<TTerravoxHost*>(this);
  int p_stepDepth = 0;
  std::vector<std::unique_ptr<TZqHostProject>> p_retired;  // closed during a step
  int p_physicsMode = 0;
  // The project's record of the 3D view's renderer, from the view.
  void RecordViewRenderer(bool keepUnknown = true);
  // The open project's renderer record on the 3D view, when its renderer is there.
  void ApplyProjectRenderer();
  void PurgeRenderers(const TZqLoadedPlugin& plugin, const char* when);
  TZqHostRenderers p_renderers;
  TZqHostRenderingProperties p_renderingProperties;
  TZqHostDisplayLists p_displayLists;
  std::unique_ptr<TZqHostView> p_view3D;
  std::unique_ptr<TZqHostView> p_planView;
  std::unique_ptr<TZqHostViewInput> p_viewInput = std::make_unique<TZqHostViewInput>(*this);
  bool p_silentMode = false;
  bool p_presentationMode = false;
  Owned<TZqHostPlanViewForm> p_planViewForm;
  Owned<TZqHostVerticalCurveEditor> p_verticalCurveEditor;
  Owned<TZqHostSectionEditor> p_sectionEditor;
  Owned<TZqHostDetailTool> p_detailTool;
  Owned<TZqHostModelTool> p_modelTool;
  Owned<TZqHostModelEditor> p_modelEditor;
  TZqHostThreeDeeModel* p_modelEditorModel = nullptr;
  int p_language = 1;
  std::string p_dataRootFolder;
  std::string p_hostFolder;
  std::unique_ptr<TZqHostProject> p_project;
  std::string p_projectFileName;
  std::vector<std::unique_ptr<TZqLoadedPlugin>> p_plugins;
  std::string p_pluginFolder;
  const TZqLoadedPlugin* p_loading = nullptr;
  std::vector<TRegistered> p_objects;
  std::vector<THandler> p_handlers;
  int p_dispatchDepth = 0;
  std::exception_ptr p_handlerError;
  std::map<int, bool> p_switches;
  std::array<double, ZQ_USER_VARIABLE_COUNT> p_userVariables{};
  double p_time = 0;
  // Works on the option of whichever project is open at each call.
  TZqHostCoordinateConvertor p_coordinateConvertor{[this]() -> TZqHostCoordinateSystemOption* {
    return p_project ? &p_project->CoordinateSystemOption() : nullptr;
  }};
};
