/*
 * Runs the host that plug-in modules talk to: it loads shared libraries, keeps what they register,
 * tells them of project and time events, and takes it all back when they go. Objects are tagged
 * with the module whose LoadPlugin is running, handlers with the module their code lies in, and
 * Unload uses those tags before it closes the library. Project changes and steps run inside
 * Dispatching, where a handler's failure is logged and the first one kept in p_handlerError. A
 * step moves the clocks, then the world, then the main thread's queue; a project closed meanwhile
 * stays alive in p_retired until the outermost step ends.
 */
#include "TerravoxHost.h"

#include "SceneDrawing.h"
#include "Windows/HtmlHelp.h"
#include "Windows/ShellAPI.h"
#include "ZqPluginCore/ZqHelmdeck.h"

#include "Vcl/Forms.h"
#include "Vcl/HostClock.h"
#include "WinMM/MMSystem.h"
#include "Vcl/Thread.h"
#include "ZqPluginControls/Environment.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <utility>

namespace {

using RegisterZqPluginProc = void (*)(std::string&, std::string&, std::string&, std::string&);
using RegisterUserPluginProc = void (*)(std::string&, std::string&, std::string&);
using LoadProc = void (*)();

constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;

TTerravoxHost* theHost = nullptr;  // the one host, for the handler-failure and module hooks

// Both accessors index p_userVariables with the number cast to size_t, so a negative one has to be
// refused here: -1 would turn into a huge index.
void CheckUserVariable(int number) {
  if (number < 0 || number >= ZQ_USER_VARIABLE_COUNT)
    throw EZqError("User variable " + std::to_string(number) + " is out of range 0 to " +
                   std::to_string(ZQ_USER_VARIABLE_COUNT - 1));
}

}  // namespace

// Only one host can exist at a time, because it installs itself in process-wide pointers and hooks
// that the destructor clears again. The log is held by reference and written to until the
// destructor is done, so the stream must outlive the host.
TTerravoxHost::TTerravoxHost(std::ostream& log) : p_log(log) {
  ZQ_ASSERT(theApplicationServices == nullptr);
  ApplicationServices = this;
  theApplicationServices = this;
  theHost = this;
  // The multimedia timers run on the host's clock: each step moves them on.
  WinMMUseManualClock(true);
  ZqHandlerFailed = &TTerravoxHost::HandlerFailed;
  // The tag is the address of the module's TZqLoadedPlugin record, or null when the code belongs
  // to no plug-in. PurgeModule looks for leftovers by the same address, so the record has to exist
  // as long as anything carries its tag.
  ZqModuleAt = [](const void* code) -> TZqModuleTag { return theHost ? theHost->ModuleOf(code) : nullptr; };
  // The tag is cast back and used without a check, so a null tag must not be passed.
  ZqModuleFileName = [](TZqModuleTag module) { return static_cast<const TZqLoadedPlugin*>(module)->FileName(); };
  p_dataRootFolder = (std::filesystem::temp_directory_path() / "terravox-data").string();
  std::error_code error;
  // On Linux this link names the running executable, whose folder becomes the host folder; if the
  // link cannot be read, the current folder is used.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  p_hostFolder = error ? std::filesystem::current_path().string() : exe.parent_path().string();
  // Views plug-ins place on their forms show the project's scene too.
  TZqHostView::InstallBackEndFactory([this](TZqOpenGL* view) {
    // The project is looked up at each paint rather than captured, so the view follows a project
    // that is closed or replaced and gets no scene while there is none.
    if (p_project) ZqDrawHostScene(*p_project, view);
  });
  p_view3D = std::make_unique<TZqHostView>(kViewWidth, kViewHeight, vtMain3D, this);
  p_planView = std::make_unique<TZqHostView>(kViewWidth, kViewHeight, vtPlan, this);
  // The main form is handed the 3D view's GL object while p_view3D keeps it, which is why the
  // destructor clears this pointer before it resets the view.
  p_mainForm->SetOpenGL(p_view3D->GetOpenGL());
  // The project's scene in both views; the rig sets the 3D view's lights
  // before they go to GL, so they show in the same paint.
  p_view3D->SetLightsHook([](TZqOpenGL* view) {
    if (theHelmdeck) theHelmdeck->ManageLights(view);
  });
  p_view3D->SetHostScene([this](TZqOpenGL* view) {
    if (p_project) ZqDrawHostScene(*p_project, view, &p_renderingProperties);
  });
  p_planView->SetHostScene([this](TZqOpenGL* view) {
    if (p_project) ZqDrawHostScene(*p_project, view);
  });
  p_mainForm->SetWorldSource([this] { return World(); });
  p_mainForm->SetSelectionCheck([this](IZqPositionedObject* object) { return p_viewInput->Holds(object); });
  p_mainForm->SetModelToolOpener([this](IZqUnknown* object) { OpenModelTool(object); });
  theSoundServices = &p_sounds;
  // The log tells where long work began and ended; the percents stay in
  // the progress log.
  // The help viewer's requests, as the host's own help: in the log.
  p_previousHelpSink = SetHtmlHelpSink([this](const std::string& line) { p_log << line << "\n"; });
  // Programs the plug-ins ask the shell to start: kept and logged, never run.
  p_previousShellSink = SetShellSink([this](const std::vector<std::string>& arguments) {
    // Each request is kept whole, one vector of arguments per call; the quotes in the log line
    // keep arguments with spaces apart.
    p_shellRequests.push_back(arguments);
    p_log << "shell:";
    for (const std::string& argument : arguments) p_log << " \"" << argument << "\"";
    p_log << "\n";
  });
  p_previousProgressSink = ZqProgressLog().SetSink([this](const TZqProgressEntry& entry) {
    if (entry.Step != TZqProgressStep::Progress) p_log << "progress: " << entry.Describe() << "\n";
  });
}

// The order matters. Modules are unloaded while the project, the main form and the log server
// still exist, because UnloadPlugin may call the host and PurgeModule reaches into all of these.
// The sinks go back next, and the form's pointers are cleared before the views go. theHost is
// cleared late, so the module hooks work until then.
TTerravoxHost::~TTerravoxHost() {
  // The plug-ins hear their editors close while they are still loaded.
  try {
    CloseSectionEditor();
    CloseVerticalCurveEditor();
    ClosePlanViewForm();
    CloseModelTool(false);
    CloseDetailTool();
    CloseModelEditor();
  } catch (const std::exception& e) {
    // Logged rather than passed on, since an exception that leaves a destructor ends the program.
    p_log << "closing the editors: " << e.what() << "\n";
  }
  UnloadAllPlugins();
  p_progressDialog.reset();
  ZqProgressLog().SetSink(std::move(p_previousProgressSink));
  SetHtmlHelpSink(std::move(p_previousHelpSink));
  SetShellSink(std::move(p_previousShellSink));
  // Reset directly and not through CloseProject, so no ProjectDestroy event is raised; the
  // plug-ins are already unloaded at this point.
  p_project.reset();
  p_mainForm->SetOpenGL(nullptr);
  p_mainForm->SetWorldSource(nullptr);
  p_mainForm->SetSelectionCheck(nullptr);
  p_mainForm->SetModelToolOpener(nullptr);
  theSoundServices = nullptr;
  p_planView.reset();
  p_view3D.reset();
  TZqHostView::RemoveBackEndFactory();
  ApplicationServices = nullptr;
  theApplicationServices = nullptr;
  ZqHandlerFailed = nullptr;
  ZqModuleAt = nullptr;
  ZqModuleFileName = nullptr;
  theHost = nullptr;
  WinMMUseManualClock(false);
}

std::string TZqLoadedPlugin::FileName() const { return std::filesystem::path(fileName).filename().string(); }

int32_t TTerravoxHost::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqApplicationServices>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TTerravoxHost::RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes) {
  // The return address lies in the code that called this method, which is how the command gets its
  // module. It has to be read right here: inside a helper it would point back into the host.
  p_scene->RegisterWaypointCommand(attributes, ZqModuleOfCaller(__builtin_return_address(0)));
}

void TTerravoxHost::SetProjectChanged(bool changed) {
  if (p_project) p_project->SetModified(changed);
}

// Made on first use and then shared: later calls get the same dialog. The host owns it and
// destroys it only after the plug-ins are unloaded, so callers must not delete it.
TZqProgressDlg* TTerravoxHost::CreateProgressDialog() {
  if (!p_progressDialog) p_progressDialog = Create<TZqProgressDlg>(nullptr);
  return p_progressDialog.get();
}

void TTerravoxHost::ShowHelp(int topic) { p_log << "help: topic " << topic << "\n"; }

void TTerravoxHost::SetupViewCamera(TZqOpenGL* aView, bool aWithEye) {
  if (aView) TZqHostView::LoadViewCamera(*aView, aWithEye);
}

void TTerravoxHost::SetSettingsFolder(const std::string& folder) {
  // The folder has to be set before the reload, which would otherwise read the settings of the old
  // one.
  ZqSetSettingsFolder(folder);
  ZqReloadSettings();
}

void TTerravoxHost::SetHostFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories reports no error for a folder that already exists, so that case passes.
  // p_hostFolder changes only after both checks, so a failure leaves the former folder in use.
  if (error || !std::filesystem::is_directory(folder))
    throw EZqError("Cannot make the host folder \"" + folder + "\": " +
                   (error ? error.message() : std::string("it is no folder")));
  p_hostFolder = folder;
}

void TTerravoxHost::UseOutputFolder(const std::string& outFolder) {
  const std::filesystem::path out = std::filesystem::absolute(outFolder);
  SetDataRootFolder((out / "data").string());
  SetSettingsFolder((out / "settings").string());
  SetHostFolder((out / "host").string());
}

void TTerravoxHost::SetLanguage(int language) {
  if (language < 1 || language > 7) throw EZqError("Language must be 1 to 7");
  p_language = language;
}

// ------------------------------------------------------------ objects

void TTerravoxHost::RegisterPluginObject(TZqPluginClass* object) {
  ZQ_ASSERT(object != nullptr);
  // Registering an object twice keeps the first entry and its owner. The owner is p_loading: the
  // module whose LoadPlugin is running, or null at any other time.
  auto it = std::find_if(p_objects.begin(), p_objects.end(),
                         [&](const TRegistered& r) { return r.object == object; });
  if (it == p_objects.end()) p_objects.push_back({object, p_loading});
}

void TTerravoxHost::UnregisterPluginObject(TZqPluginClass* object) {
  std::erase_if(p_objects, [&](const TRegistered& r) { return r.object == object; });
}

// Answers the objects in registration order as plain IZqUnknown pointers, not as the interface
// asked for, so a caller must query each one again to use it.
std::vector<IZqUnknown*> TTerravoxHost::GetObjectsSupporting(const TGUID& iid) {
  std::vector<IZqUnknown*> result;
  for (const TRegistered& r : p_objects) {
    void* out = nullptr;
    if (r.object->QueryInterface(iid, &out) == S_OK) result.push_back(static_cast<IZqUnknown*>(r.object));
  }
  return result;
}

// Null has two meanings here: the object is not registered, or it was registered while no
// LoadPlugin was running.
const TZqLoadedPlugin* TTerravoxHost::OwnerOf(const IZqUnknown* object) const {
  for (const TRegistered& r : p_objects)
    if (static_cast<const IZqUnknown*>(r.object) == object) return r.owner;
  return nullptr;
}

// ------------------------------------------------------------ events

void TTerravoxHost::AddEventHandler(TZqEventHandler handler) {
  ZQ_ASSERT(handler.method.has_value());
  // The flag is shared between the stored handler and every copy of it. Removal sets it to false,
  // so a copy taken earlier by GetEventHandlers can still tell that its registration has ended.
  // HandlerFailed also uses the flag's identity to find the registration a copy came from.
  auto live = std::make_shared<bool>(true);
  handler.live = live;
  const TZqLoadedPlugin* module = ModuleOf(handler.code);
  p_handlers.push_back({std::move(handler), std::move(live), module});
}

void TTerravoxHost::RemoveEventHandler(PluginEventType event, const void* owner) {
  std::erase_if(p_handlers, [&](const THandler& h) {
    if (h.handler.event != event || h.handler.owner != owner) return false;
    *h.live = false;
    return true;
  });
}

void TTerravoxHost::RemoveEventHandlers(const void* owner) {
  std::erase_if(p_handlers, [&](const THandler& h) {
    if (h.handler.owner != owner) return false;
    *h.live = false;
    return true;
  });
}

// Answers copies, so handlers may be added or removed while the caller walks the result without
// upsetting the walk.
std::vector<TZqEventHandler> TTerravoxHost::GetEventHandlers(PluginEventType event) {
  std::vector<TZqEventHandler> result;
  for (const THandler& h : p_handlers)
    if (h.handler.event == event) result.push_back(h.handler);
  return result;
}

// One entry per handler in registration order, so an event the owner hooked twice appears twice.
std::vector<PluginEventType> TTerravoxHost::HookedEvents(const void* owner) const {
  std::vector<PluginEventType> events;
  for (const THandler& h : p_handlers)
    if (h.handler.owner == owner) events.push_back(h.handler.event);
  return events;
}

// Compares the load address of the library holding the code with the base stored for each module.
// A module enters p_plugins only after LoadPlugin succeeds, so while it is loading its code
// matches none of them and the answer comes from p_loading. Outside a load that is null, which
// stands for the host itself.
const TZqLoadedPlugin* TTerravoxHost::ModuleOf(const void* code) const {
  Dl_info info;
  if (code && dladdr(code, &info) && info.dli_fbase)
    for (const auto& plugin : p_plugins)
      if (plugin->base == info.dli_fbase) return plugin.get();
  return p_loading;
}

// Must be called from within a catch block, since it rethrows, describes and stores the exception
// in flight. Inside a dispatch the failure is logged and swallowed so that the other handlers can
// still run.
void TTerravoxHost::HandlerFailed(const TZqEventHandler& handler) {
  TTerravoxHost* host = theHost;
  // Outside the host's own work the raiser hears of it, as before.
  if (!host || host->p_dispatchDepth == 0) throw;
  // The registration's own module is preferred, and the code address is only a fallback for a
  // handler that was removed before it failed, for instance by itself.
  const TZqLoadedPlugin* module = nullptr;
  for (const THandler& h : host->p_handlers)
    if (h.live == handler.live) module = h.module;
  if (!module) module = host->ModuleOf(handler.code);
  host->p_log << "event " << static_cast<int>(handler.event) << " handler of "
              << (module ? module->FileName() : std::string("the host")) << " failed: " << DescribeCurrentException()
              << std::endl;
  // Only the first failure is kept for RaisePendingHandlerError; later ones show in the log alone.
  if (!host->p_handlerError) host->p_handlerError = std::current_exception();
}

// Pairs with the increase of p_dispatchDepth. With work nested two deep, a failure of the inner
// level leaves the depth at 1 and the stored error in place; only a failure at the outermost level
// drops it.
void TTerravoxHost::EndDispatch(bool failed) {
  // A failure of the work itself goes on; the handlers' is then dropped.
  if (--p_dispatchDepth == 0 && failed) p_handlerError = nullptr;
}

void TTerravoxHost::RaisePendingHandlerError() {
  if (p_dispatchDepth > 0 || !p_handlerError) return;
  // Emptied before the rethrow, so the same error is not raised a second time by the next piece of
  // work.
  std::exception_ptr error = std::exchange(p_handlerError, nullptr);
  std::rethrow_exception(error);
}

// Drops every handler tagged with the module and clears its live flag, so that copies already
// handed out count as ended too. Nothing is logged when the module cleaned up after itself.
void TTerravoxHost::PurgeHandlers(const TZqLoadedPlugin& plugin, const char* when) {
  std::set<int> events;
  std::erase_if(p_handlers, [&](const THandler& h) {
    if (h.module != &plugin) return false;
    *h.live = false;
    events.insert(h.handler.event);
    return true;
  });
  if (events.empty()) return;
  p_log << "plug-in " << plugin.FileName() << " left event handlers " << when << ":";
  const char* separator = " ";
  // The set sorts the events and drops repeats, and the separator turns from a space to a comma
  // after the first: handlers left for events 7, 3 and 7 are logged as ": 3, 7".
  for (int event : events) p_log << std::exchange(separator, ", ") << event;
  p_log << std::endl;
}

// Takes back whatever the module left in the host and logs a count for each kind that was not
// empty. It must run before dlclose, as the leftovers can point into the module's code.
void TTerravoxHost::PurgeModule(const TZqLoadedPlugin& plugin, const char* when) {
  PurgeHandlers(plugin, when);
  auto report = [&](const char* what, int count) {
    if (count > 0) p_log << "plug-in " << plugin.FileName() << " left " << what << " " << when << ": " << count << std::endl;
  };
  const TZqModuleTag module = &plugin;
  report("log-server methods", p_logServer->PurgeModule(module));
  report("waypoint commands", p_scene->PurgeModule(module));
  report("ribbon groups", p_mainForm->PurgeRibbonGroups(module));
  report("menu items", p_mainForm->PurgeMenuItems(module));
  report("world-object callbacks", World() ? World()->PurgeModule(module) : 0);
  PurgeRenderers(plugin, when);
}

// ------------------------------------------------------------ switches, variables

bool TTerravoxHost::GetSimulationSwitch(int index) {
  // Looked up with find so that reading a switch adds no entry; one that was never set reads as
  // off.
  auto it = p_switches.find(index);
  return it != p_switches.end() && it->second;
}

void TTerravoxHost::SetSimulationSwitch(int index, bool on) { p_switches[index] = on; }

double TTerravoxHost::GetUserVariable(int number) {
  CheckUserVariable(number);
  return p_userVariables[static_cast<size_t>(number)];
}

void TTerravoxHost::SetUserVariable(int number, double value) {
  CheckUserVariable(number);
  if (!std::isfinite(value)) throw EZqError("A user variable must be a finite number");
  p_userVariables[static_cast<size_t>(number)] = value;
}

// The terrain's row count times its z step, or 0 without a project. With 50 rows at step 10 this
// is 500, although the last row stands at z = 490.
double TTerravoxHost::GetHeightReference() { return p_project ? p_project->Terrain().GetDistanceOfNorthEast() : 0; }

int TTerravoxHost::GetApplicationState() {
  return p_project && p_project->World().DrivenCar() ? ZQ_APP_STATE_DRIVING : ZQ_APP_STATE_IDLE;
}

void TTerravoxHost::Unlock() {
  // Every Unlock needs an earlier Lock; without this check the count would drop below zero.
  if (p_locks == 0) throw EZqError("Unlock without a Lock");
  --p_locks;
}

void TTerravoxHost::ReportMessage(int kind, const std::string& text) {
  // Queued from a worker, it may run after this host is gone: then it is dropped.
  TThread::Queue(nullptr, [alive = std::weak_ptr<TTerravoxHost*>(p_alive), kind, text] {
    // p_alive holds a pointer to this host and dies with it, so a failed lock means the host has
    // been destroyed. The text is captured by value because the caller's string may be gone when
    // this runs.
    const auto host = alive.lock();
    if (!host) return;
    (*host)->p_reports.push_back(std::to_string(kind) + ": " + text);
    (*host)->p_log << "report " << kind << ": " << text << std::endl;
  });
}

void TTerravoxHost::LogMessage(int kind, int level, const std::string& text) {
  p_log << "log " << kind << " " << level << ": " << text << std::endl;
}

// ------------------------------------------------------------ modules

bool TTerravoxHost::LoadPluginModule(const std::string& fileName) {
  auto plugin = std::make_unique<TZqLoadedPlugin>();
  plugin->fileName = fileName;
  plugin->handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin->handle) {
    p_log << "plug-in " << fileName << " not loaded: " << dlerror() << "\n";
    return false;
  }
  // Closes the library without purging, so it fits only the steps before LoadPlugin, when
  // p_loading is not yet set.
  auto fail = [&](const std::string& why) {
    p_log << "plug-in " << fileName << " not loaded: " << why << std::endl;
    dlclose(plugin->handle);
    return false;
  };
  auto registerZq = reinterpret_cast<RegisterZqPluginProc>(dlsym(plugin->handle, "RegisterZqPlugin"));
  auto registerUser = reinterpret_cast<RegisterUserPluginProc>(dlsym(plugin->handle, "RegisterUserPlugin"));
  auto load = reinterpret_cast<LoadProc>(dlsym(plugin->handle, "LoadPlugin"));
  auto unload = reinterpret_cast<LoadProc>(dlsym(plugin->handle, "UnloadPlugin"));
  if (!registerZq && !registerUser) return fail("no registration entry (RegisterZqPlugin or RegisterUserPlugin)");
  if (!load || !unload) return fail("missing entry point LoadPlugin or UnloadPlugin");
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(load), &info)) plugin->base = info.dli_fbase;

  // What was printed so far stays printed whatever the module does next.
  p_log.flush();
  try {
    if (registerZq) {
      registerZq(plugin->name, plugin->id, plugin->version, plugin->vendor);
    } else {
      plugin->userPlugin = true;
      registerUser(plugin->name, plugin->version, plugin->vendor);
    }
  } catch (...) {
    return fail("registration failed: " + DescribeCurrentException());
  }

  // While this is set, objects and handlers the module registers are tagged with it. It must be
  // cleared on both ways out, or later registrations would be put down to this module.
  p_loading = plugin.get();
  try {
    load();
    plugin->loaded = true;
  } catch (...) {
    p_loading = nullptr;
    p_log << "plug-in " << fileName << " failed in LoadPlugin: " << DescribeCurrentException() << std::endl;
    // Whatever it managed to register must not outlive its module.
    std::erase_if(p_objects, [&](const TRegistered& r) { return r.owner == plugin.get(); });
    PurgeModule(*plugin, "after a failed LoadPlugin");
    // Nothing of it is left in the host now.
    dlclose(plugin->handle);
    return false;
  }
  p_loading = nullptr;
  p_plugins.push_back(std::move(plugin));
  return true;
}

// Looks only at the folder itself, not below it, and answers how many modules loaded. One that
// fails is logged and does not stop the rest. An unreadable folder is logged and gives 0.
int TTerravoxHost::LoadPluginFolder(const std::string& folder) {
  p_pluginFolder = folder;
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".so") files.push_back(entry.path().string());
  if (ec) p_log << "plug-in folder " << folder << " not read: " << ec.message() << "\n";
  // The order in which a directory is listed is unspecified; sorting makes the load order, and
  // with it the order of handlers and objects, the same on each run.
  std::sort(files.begin(), files.end());
  int loaded = 0;
  for (const std::string& f : files) loaded += LoadPluginModule(f) ? 1 : 0;
  return loaded;
}

// Unloads the last loaded module first, so one that builds on an earlier module goes before it.
void TTerravoxHost::UnloadAllPlugins() {
  while (!p_plugins.empty()) {
    std::unique_ptr<TZqLoadedPlugin> plugin = std::move(p_plugins.back());
    p_plugins.pop_back();
    Unload(std::move(plugin));
  }
}

// Accepts the path exactly as it was loaded or the bare file name; with several matches the
// earliest loaded one goes.
bool TTerravoxHost::UnloadPluginModule(const std::string& fileName) {
  const auto it = std::find_if(p_plugins.begin(), p_plugins.end(), [&](const auto& p) {
    return p->fileName == fileName || p->FileName() == fileName;
  });
  if (it == p_plugins.end()) return false;
  std::unique_ptr<TZqLoadedPlugin> plugin = std::move(*it);
  // Taken out of the list before Unload, because UnloadPlugin may call back into the host and the
  // iterator should not be needed after that.
  p_plugins.erase(it);
  Unload(std::move(plugin));
  return true;
}

// The module's own UnloadPlugin comes first, so it can clean up while the host still knows its
// objects. If it throws, the failure is logged and described while the library is still open, and
// the purge and dlclose follow all the same.
void TTerravoxHost::Unload(std::unique_ptr<TZqLoadedPlugin> plugin) {
  if (plugin->loaded) {
    auto unload = reinterpret_cast<LoadProc>(dlsym(plugin->handle, "UnloadPlugin"));
    p_log.flush();
    try {
      unload();
    } catch (...) {
      p_log << "plug-in " << plugin->fileName << " failed in UnloadPlugin: " << DescribeCurrentException()
            << std::endl;
    }
  }
  std::erase_if(p_objects, [&](const TRegistered& r) { return r.owner == plugin.get(); });
  // Nothing of the module may be called once it is closed.
  PurgeModule(*plugin, "at unload");
  dlclose(plugin->handle);
}

// ------------------------------------------------------------ project

void TTerravoxHost::NewProject(const std::string& name) {
  Dispatching([&] { NewProjectRaising(name); });
}

// Raises events, so it is called inside Dispatching. The modified flag is cleared after
// RecordViewRenderer, so a new project starts unmodified whatever that step did to it, and before
// the events, so changes made by plug-ins still count.
void TTerravoxHost::NewProjectRaising(const std::string& name) {
  CloseProjectRaising();
  p_project = std::make_unique<TZqHostProject>(name, *this, p_log);
  p_projectFileName.clear();
  RecordViewRenderer();
  p_project->SetModified(false);
  RaiseEvent<ZqEvent::NewProject>(this);
  RaiseEvent<ZqEvent::AbleMenus>(this, true);  // the project's commands are there now
}

void TTerravoxHost::SaveProject(const std::string& fileName) {
  if (!p_project) throw EZqError("No project is open");
  // Raised before anything is written, so what handlers change in the project still reaches the
  // file. The file name is taken over only after SaveToFile returns; if that throws, the former
  // name stays.
  Dispatching([&] { RaiseEvent<ZqEvent::BeforeSaveProject>(this, fileName); });
  RecordViewRenderer();
  p_project->SaveToFile(fileName);
  p_projectFileName = fileName;
}

void TTerravoxHost::OpenProject(const std::string& fileName) {
  // Read first, so a bad file leaves the open project as it is.
  std::unique_ptr<TZqHostProject> project = TZqHostProject::LoadFromFile(fileName, *this, p_log);
  Dispatching([&] { OpenedProject(std::move(project), fileName); });
}

// The old project is closed first because closing also clears p_projectFileName; set any earlier,
// the new name would be lost. Plug-ins get NewProject and then ProjectLoaded, so the second event
// tells an opened project from a fresh one.
void TTerravoxHost::OpenedProject(std::unique_ptr<TZqHostProject> project, const std::string& fileName) {
  CloseProjectRaising();
  p_project = std::move(project);
  p_projectFileName = fileName;
  ApplyProjectRenderer();
  RaiseEvent<ZqEvent::NewProject>(this);
  RaiseEvent<ZqEvent::ProjectLoaded>(this);
  RaiseEvent<ZqEvent::AbleMenus>(this, true);
}

void TTerravoxHost::CloseProject() {
  Dispatching([&] { CloseProjectRaising(); });
}

// Does nothing and raises nothing without a project. ProjectDestroy is raised while p_project is
// still set, so handlers can reach it; AbleMenus with false comes once it is unset.
void TTerravoxHost::CloseProjectRaising() {
  if (!p_project) return;
  // The model tool and the model editor show one of its objects.
  CloseModelTool(false);
  CloseModelEditor();
  // Its objects go first, each announced, then the project itself.
  p_project->World().Close();
  RaiseEvent<ZqEvent::ProjectDestroy>(this);
  // Closed from inside a step, the world still runs that step to its end.
  if (p_stepDepth > 0)
    p_retired.push_back(std::move(p_project));
  else
    p_project.reset();
  p_projectFileName.clear();
  RaiseEvent<ZqEvent::AbleMenus>(this, false);
}

// ------------------------------------------------------------ clock

void TTerravoxHost::Step(double dt) {
  Dispatching([&] { StepRaising(dt); });
}

void TTerravoxHost::StepRaising(double dt) {
  // The host's time counts this step before its timers fire: a modal form
  // one opens may step on from inside it, and its steps come after.
  p_time += dt;
  try {
    VclAdvanceClock(dt);  // refuses a step the clock cannot take, before anything moved
  } catch (...) {
    // Undoes the advance, so a refused step leaves the host's time where it was, apart from
    // rounding.
    p_time -= dt;
    throw;
  }
  // Their ticks reach the main thread with this step's pump.
  WinMMAdvanceClock(dt);
  // Without a project nothing moves; the time step still comes.
  ++p_stepDepth;
  bool moved = false;
  try {
    // Without a project the comma expression raises TimeStep and then yields false, so no frame is
    // logged below. With one, p_project may be unset or replaced before Step returns, which is why
    // it is tested again at the end.
    moved = p_project ? p_project->World().Step(dt) : (RaiseEvent<ZqEvent::TimeStep>(this, dt), false);
  } catch (...) {
    --p_stepDepth;
    throw;
  }
  --p_stepDepth;
  // A step can run inside another, for example from a modal form. Only when the outermost one has
  // ended is no world still running, so the retired projects are destroyed here and not sooner.
  if (p_stepDepth == 0) p_retired.clear();
  if (moved) p_logServer->LogFrame(dt);
  PumpMainThread();
  if (p_project) p_project->World().RaiseCallbackError();
}

// Queued calls such as those from ReportMessage are delivered first, then the idle work runs and
// sees their effects.
void TTerravoxHost::PumpMainThread() {
  Application->ProcessMessages();
  Application->Idle();
}

void TTerravoxHost::PaintViews() {
  p_view3D->Paint();
  p_planView->Paint();
  PaintEditorForms();
  TZqHostView::PaintPendingFactoryViews();
}
