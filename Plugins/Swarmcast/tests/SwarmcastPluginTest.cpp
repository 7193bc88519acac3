// Swarmcast's plug-in object in the stand-in host: the module's load and
// unload, its handlers, ribbon group, popup item and docked toolbar, its
// interface as another module calls it, scenarios, the collision options,
// removed host models and instances, and its texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "RecordingHost.h"
#include "SwarmcastMain.h"
#include "SwarmcastResIDs.h"
#include "SwarmcastResourceForm.h"
#include "SwarmcastStandInWindows.h"
#include "SwarmcastTestSupport.h"
#include "TestHost.h"
#include "Vcl/Menus.h"
#include "Vcl/ScriptedDialogs.h"
#include "model/TrafficRecorder.h"
#include "World.h"
#include "WorldObjects.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

// Event numbers in the order the plug-in adds its handlers. The module test compares them as a
// sequence with what the host recorded on load and again on unload, so a handler added, dropped or
// moved in the plug-in has to change here at the same place. Removal is expected in this same
// order, not in reverse.
const std::vector<PluginEventType> HOOKED = {65, 69, 81, 73, 79, 82, 75, 72, 57, 58, 180, 181, 209, 225};

// Compares names within one tab and returns the first match. Null means that no group of that name
// is there, which is how the tests see that unloading took the group away; the tab itself has to
// exist.
IZqRibbonGroup* FindGroup(IZqMainForm& aForm, int aTab, const std::string& aName) {
  IZqRibbonTab* tab = ZqMust(aForm.GetRibbonTab(aTab));
  for (int i = 0; i < tab->GetGroupCount(); ++i)
    if (tab->GetGroup(i)->GetName() == aName) return tab->GetGroup(i);
  return nullptr;
}

// The shared host of the other tests goes first: these make their own.
class SwarmcastPluginHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ReleaseTestHost(); }
  // A recording still running is stopped and thrown away first, because unloading during one goes
  // through the save dialog, and no responder is left to answer it here. UnloadPlugin also runs
  // after tests that never loaded the module object or have unloaded it already.
  void TearDown() override {
    if (TheTrafficRecorder().recording()) TheTrafficRecorder().StopRecordingWithoutSaving();
    TheTrafficRecorder().DiscardRecording();
    Swarmcast::UnloadPlugin();
    plugin.reset();
  }
  // The project is opened before the object is created, so the plug-in meets it in its
  // constructor. With false it starts without one, and the test can open a project later to see
  // the plug-in react to the event.
  TZqSwarmcast& Load(bool aWithProject = true) {
    if (aWithProject) host->NewProject("traffic");
    plugin = Create<TZqSwarmcast>();
    return *plugin;
  }
  IZqMainForm& Form() { return *ZqMust(host->GetMainForm()); }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  IZqProjectForRoad& Project() { return *ZqMust(ZqOpenProject(&host.Host())); }
  // The plug-in's buttons, popup item and toolbar as "popup buttons docked".
  std::string Controls(TZqSwarmcast& p) {
    TFormSwarmcastResource& r = *p.ResourceForm();
    std::string s = p.ShowToolbarMenuItem()->GetVisible() ? "1 " : "0 ";
    // The digits stand for the editor, recorder and toolbar buttons in this order. "0 000 apart"
    // thus reads: popup item hidden, three buttons disabled, toolbar not a child of the 3D view.
    for (TAdvGlowButton* b : {r.ButtonMicroSimOpen, r.ButtonRecordTraffic, r.ButtonShowToolBar})
      s += b->GetEnabled() ? '1' : '0';
    s += p.Toolbar()->GetParent() == Form().GetOpenGLControl() ? " docked" : " apart";
    return s;
  }
  // A profile of the plug-in with one proportioned model per pair given.
  ProfileClass& AddProfile(const std::vector<std::pair<IZqDBObject*, IZqDBObject*>>& aModels) {
    // Load has to come first, as the profile goes into the plug-in's own list. The list holds
    // owning pointers, so the returned reference stays good when a test adds another profile after
    // it.
    plugin->Profiles().push_back(Create<ProfileClass>());
    ProfileClass& profile = *plugin->Profiles().back();
    for (const auto& [model, trailer] : aModels) {
      ProportionedModelClass* m = profile.AddModel();
      m->model = model;
      m->trailer = trailer;
    }
    return profile;
  }
  // A playlist of one simulation, active on the plug-in's clock.
  PlayListClass& ActivePlaylist() {
    // The simulation gets its duration before it enters the playlist, and the clock takes over the
    // playlist's length last, when the simulation is already in it. No editor window is involved,
    // so these steps are done by hand.
    SimulationClass* simulation = plugin->Simulations().CreateSimulation();
    simulation->SetDuration(30);
    playlist.AddSimulation(simulation);
    plugin->Animation().AddPlayList(&playlist);
    plugin->Animation().SetActivePlayList(&playlist);
    plugin->Animation().p_Length = playlist.p_Length;
    return playlist;
  }

  // Members are destroyed from the last to the first: the plug-in goes before the playlist its
  // clock may point to, and both go before the host.
  TZqTestHost host;
  PlayListClass playlist;
  Owned<TZqSwarmcast> plugin;
};

using SwarmcastPluginObject = SwarmcastPluginHost;

}  // namespace

// ------------------------------------------------------------ the module

TEST(SwarmcastPluginModule, LoadsOnceAndHooksAndUnhooksItsHandlersInOrder) {
  // This test does not use the fixture, so it has to release the shared host itself before it
  // makes the recording one.
  ReleaseTestHost();
  std::ostringstream log;
  TZqRecordingHost host(log);
  TZqTempFolder folder;
  host.UseOutputFolder(folder.Path().string());
  host.NewProject("traffic");
  ASSERT_TRUE(host.LoadPluginModule(ZqPluginModuleFolder() + "/Swarmcast.so")) << log.str();
  const TZqLoadedPlugin& module = *host.Plugins().at(0);
  EXPECT_EQ(module.name, "Swarmcast");
  EXPECT_EQ(module.id, "Swarmcast");
  EXPECT_EQ(module.version, "14.1.0");
  EXPECT_EQ(module.vendor, "Terravox Plug-in Works");
  // Vector equality checks the order and the number of the handlers too, not just that each event
  // has one.
  EXPECT_EQ(host.added, HOOKED);
  // The module assigns this global, and the test reads it directly: both sides see one variable.
  // The comparisons below depend on that.
  ASSERT_NE(theMicroSimulationPlugin, nullptr);
  const std::vector<IZqUnknown*> objects = host.GetObjectsSupporting(IZqSwarmcast::IID);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(Supports<IZqSwarmcast>(objects[0]), theMicroSimulationPlugin);
  EXPECT_NE(Supports<IZqOpenGLPlugin>(objects[0]), nullptr);

  // A second LoadPlugin makes no second object.
  auto load = reinterpret_cast<void (*)()>(dlsym(module.handle, "LoadPlugin"));
  ASSERT_NE(load, nullptr);
  IZqSwarmcast* first = theMicroSimulationPlugin;
  // Taken before the second call, so an object registered by it would show as a higher count even
  // if it did not support the plug-in's interface.
  const size_t registered = host.RegisteredObjectCount();
  load();
  EXPECT_EQ(theMicroSimulationPlugin, first);
  EXPECT_EQ(host.RegisteredObjectCount(), registered);
  EXPECT_EQ(host.GetObjectsSupporting(IZqSwarmcast::IID).size(), 1u);

  IZqRibbonGroup* group = FindGroup(*host.GetMainForm(), 6, "MicroSim");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetOrder(), 3000);
  EXPECT_EQ(group->GetCaption(), "Micro Simulation");
  // The group is 4 wider than the control it holds: 192 against 188. Whoever changes one width has
  // to look at the other.
  EXPECT_EQ(group->GetWidth(), 192);
  EXPECT_EQ(group->GetControl()->GetWidth(), 188);

  // Once the module is unloaded, nothing in the host may still lead into its code. That is why the
  // test looks at the global pointer, the ribbon group and the handler list of each hooked event
  // separately.
  host.UnloadAllPlugins();
  EXPECT_EQ(host.removed, HOOKED);
  EXPECT_EQ(theMicroSimulationPlugin, nullptr);
  EXPECT_EQ(FindGroup(*host.GetMainForm(), 6, "MicroSim"), nullptr);
  for (PluginEventType event : HOOKED) EXPECT_TRUE(host.GetEventHandlers(event).empty()) << int(event);
}

// A separate library calls the interface and writes the answers into one text. The expected string
// therefore fixes the values together with the order in which they are reported, and a change to
// the interface has to be matched in that library.
TEST_F(SwarmcastPluginObject, AnotherModuleCallsTheInterfaceInSlotOrder) {
  host->NewProject("traffic");
  // This runs the LoadPlugin linked into the test, not one from a module file. It leaves the
  // owning APlugin and the plain interface pointer on the same object, and UnloadPlugin has to
  // clear both.
  Swarmcast::LoadPlugin();
  ASSERT_NE(APlugin, nullptr);
  ASSERT_EQ(theMicroSimulationPlugin, APlugin.get());
  TZqHostThreeDeeModel* truck = World().AddModel("truck");
  TZqHostThreeDeeModel* trailer = World().AddModel("trailer");
  APlugin->Profiles().push_back(Create<ProfileClass>());
  ProportionedModelClass* m = APlugin->Profiles().back()->AddModel();
  m->model = truck;
  m->trailer = trailer;

  void* reader = dlopen(TV_SWARMCAST_READER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(reader, nullptr) << dlerror();
  using TRead = int (*)(char*, int, IZqThreeDeeStudio*);
  auto read = reinterpret_cast<TRead>(dlsym(reader, "ReadSwarmcastSlots"));
  ASSERT_NE(read, nullptr);
  char text[512];
  // The trailer is passed first and gives "model used 0", although the profile names it: only the
  // pulling model counts as used. The second call passes the truck and gives 1.
  ASSERT_EQ(read(text, sizeof text, trailer), 0);
  EXPECT_STREQ(text, "time 0.00, length 0.00, speed 0, loop 0, exited 1, model used 0, scene used 0, playing 0, "
                     "paused 0, can play 0, simulations 0, first 0, beyond 0, allow 1, watch 1 0");
  // One simulation turns "simulations 0, first 0" into "simulations 1, first 1", while the index
  // beyond the end must still give 0 and not fail.
  APlugin->Simulations().CreateSimulation();
  ASSERT_EQ(read(text, sizeof text, truck), 0);
  EXPECT_NE(std::string(text).find("model used 1"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("simulations 1, first 1, beyond 0"), std::string::npos) << text;
  dlclose(reader);
  // The interface's calls reached the windows: the editor on its play page.
  EXPECT_EQ(APlugin->Windows().EditorPage(), 2);
  EXPECT_TRUE(APlugin->Windows().EditorShowing());
  Swarmcast::UnloadPlugin();
  EXPECT_EQ(APlugin, nullptr);
  EXPECT_EQ(theMicroSimulationPlugin, nullptr);
}

// Covers both ways a recording can end: saved through the dialog while the module unloads, and
// dropped after the dialog was cancelled and the user confirmed the loss.
TEST_F(SwarmcastPluginObject, UnloadingEndsARunningRecordingThroughTheSaveDialog) {
  host->NewProject("traffic");
  Swarmcast::LoadPlugin();
  TrafficRecorderClass& recorder = TheTrafficRecorder();
  recorder.StartRecording();
  // The host advances by 0.1 with the recorder running, so the recording has lived through a step
  // before it is closed.
  host->Step(0.1);
  const TZqTempFolder folder;
  const std::string saved = folder.File("recorded.xml");
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  // A file that cannot be written keeps the recording to be closed: the
  // dialog comes again.
  responder.ExpectMessage("The simulation recording needs to be closed. Please choose a file", mrOk)
      .ExpectSaveFile(folder.File("missing/recorded.xml"))
      .ExpectSaveFile(saved);
  Swarmcast::UnloadPlugin();
  // The answers are used up in the order they were queued. If the failed write did not bring the
  // dialog back, the second path would still be waiting and this check would fail.
  responder.CheckAllAnswered();
  EXPECT_EQ(APlugin, nullptr);
  EXPECT_FALSE(recorder.recording());
  EXPECT_FALSE(recorder.HasUnsavedRecording());
  EXPECT_FALSE(recorder.paused());
  EXPECT_NE(ZqReadFileBytes(saved).find("<Simulation"), std::string::npos);

  // Cancelling the dialog asks before the recording is lost.
  Swarmcast::LoadPlugin();
  // From here StopRecording is called directly instead of unloading, so the plug-in outlives the
  // first refusal and the same recording can be asked about twice.
  recorder.StartRecording();
  responder.ExpectCancel(TZqDialogKind::SaveFile)
      .ExpectMessage("Are you sure you want to stop the recording without saving", mrNo);
  APlugin->StopRecording(true);
  // Answering No means the recording goes on: it must be running and not left paused, as if the
  // stop had never been asked for.
  EXPECT_TRUE(recorder.recording());
  EXPECT_FALSE(recorder.paused());
  responder.ExpectCancel(TZqDialogKind::SaveFile)
      .ExpectMessage("Are you sure you want to stop the recording without saving", mrYes);
  APlugin->StopRecording(true);
  EXPECT_FALSE(recorder.recording());
  // Answering Yes drops the data as well. An unsaved recording left over here would be offered for
  // saving again later.
  EXPECT_FALSE(recorder.HasUnsavedRecording());
  responder.CheckAllAnswered();
}

// ------------------------------------------------------------ controls

TEST_F(SwarmcastPluginObject, ControlsFollowTheProject) {
  // Starts without a project, so the first states show what the plug-in does before there is
  // anything to work on.
  TZqSwarmcast& p = Load(false);
  EXPECT_EQ(Controls(p), "0 000 apart");
  EXPECT_FALSE(p.SettingsBound());
  EXPECT_EQ(p.ShowToolbarMenuItem()->GetName(), "MenuMicroSimOpen");
  EXPECT_EQ(p.ShowToolbarMenuItem()->GetCaption(), "Show Micro Simulation Tools");
  TPopupMenu& popup = *ZqMust(Form().GetFormObject());
  EXPECT_GE(popup.GetItems()->IndexOf(p.ShowToolbarMenuItem()), 0);
  // Counted with the plug-in's own item already in the menu. At the end the count has to be one
  // lower, which shows that the plug-in takes out its item and no other.
  const int items = popup.GetItems()->GetCount();
  // Without a project the Editor/Player button does nothing.
  p.SimOpenMenuItemMenuClick();
  EXPECT_FALSE(p.Windows().EditorExists());
  // The event says true, yet nothing is enabled: the open project decides, not the argument of the
  // event.
  RaiseEvent<ZqEvent::AbleMenus>(&host.Host(), true);
  EXPECT_EQ(Controls(p), "0 000 apart");

  host->NewProject("traffic");
  EXPECT_EQ(Controls(p), "1 111 docked");
  EXPECT_TRUE(p.SettingsBound());
  // Host traffic reaches the editor only once it exists.
  const std::vector<std::string>& calls = p.Windows().Calls();
  auto noted = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
  RaiseEvent<ZqEvent::TrafficStarted>(&host.Host());
  EXPECT_EQ(noted("TrafficStarted"), 0);
  EXPECT_EQ(p.Toolbar()->GetAlign(), alBottom);
  EXPECT_FALSE(p.Toolbar()->GetVisible());

  TFormSwarmcastResource& r = *p.ResourceForm();
  const std::vector<std::pair<TAdvGlowButton*, std::string>> buttons = {
      {r.ButtonMicroSimOpen, "MenuMicroSimOpen Editor/ Player"},
      {r.ButtonRecordTraffic, "MenuMicroSimRecord Recorder"},
      {r.ButtonShowToolBar, "MenuMicroSimToolbar Toolbar"}};
  for (const auto& [button, text] : buttons) {
    EXPECT_EQ(button->GetName() + " " + button->GetCaption(), text);
    EXPECT_EQ(button->GetHint(), button->GetCaption());
  }

  // Shown from its button and hidden from the popup item.
  r.ButtonShowToolBar->Click();
  EXPECT_TRUE(p.Toolbar()->GetVisible());
  EXPECT_EQ(p.ShowToolbarMenuItem()->GetCaption(), "Hide Micro Simulation Tools");
  // Showing the toolbar needs the stored simulations and playlist, so by now they have been loaded
  // without the editor having been opened.
  EXPECT_TRUE(p.SimulationsAndPlaylistLoaded());
  p.ShowToolbarMenuItem()->Click();
  EXPECT_FALSE(p.Toolbar()->GetVisible());
  EXPECT_EQ(p.ShowToolbarMenuItem()->GetCaption(), "Show Micro Simulation Tools");

  r.ButtonRecordTraffic->Click();
  EXPECT_TRUE(p.Windows().RecorderDialogExists());
  r.ButtonMicroSimOpen->Click();
  EXPECT_TRUE(p.Windows().EditorShowing());
  RaiseEvent<ZqEvent::TrafficStarted>(&host.Host());
  RaiseEvent<ZqEvent::TrafficStopped>(&host.Host());
  EXPECT_EQ(noted("TrafficStarted"), 1);
  EXPECT_EQ(noted("TrafficStopped"), 1);

  // Closing the project closes and frees the windows; the toolbar goes
  // back to its own window when the plug-in goes.
  r.ButtonShowToolBar->Click();
  host->CloseProject();
  EXPECT_FALSE(p.Windows().EditorExists());
  EXPECT_FALSE(p.Windows().RecorderDialogExists());
  EXPECT_FALSE(p.Toolbar()->GetVisible());
  EXPECT_EQ(p.ShowToolbarMenuItem()->GetCaption(), "Show MicroSimulation Tools");
  RaiseEvent<ZqEvent::AbleMenus>(&host.Host(), false);
  // Still "docked": closing the project hides and disables the controls but leaves the toolbar a
  // child of the 3D view, unlike the "apart" of the state before the first project.
  EXPECT_EQ(Controls(p), "0 000 docked");
  plugin.reset();
  EXPECT_EQ(popup.GetItems()->GetCount(), items - 1);
  EXPECT_EQ(FindGroup(Form(), 6, "MicroSim"), nullptr);
}

// No project event is raised after the plug-in is created, so the visible controls, the bound
// settings and the player's link to the plug-in must all come from its construction.
TEST_F(SwarmcastPluginObject, LoadedIntoAnOpenProjectItShowsItsControlsAtOnce) {
  TZqSwarmcast& p = Load();
  EXPECT_EQ(Controls(p), "1 111 docked");
  EXPECT_TRUE(p.SettingsBound());
  EXPECT_EQ(p.GetAntiCollision(), false);
  EXPECT_EQ(p.GetBackToRawSimulation(), true);
  EXPECT_EQ(p.GetUnlimitedSearch(), false);
  EXPECT_EQ(p.GetTerravoxTakeOver(), false);
  EXPECT_EQ(p.GetCollisionRadius(), 250);
  EXPECT_EQ(MicroSimPlayer().plugin, &p);

  // The toolbar's speed edit keeps the focus from the 3D view.
  TSwarmcastStandInWindows& w = p.Windows();
  p.ResourceForm()->ButtonShowToolBar->Click();
  // The speed edit takes input once the playlist holds a simulation.
  w.AddToPlayList(p.Simulations().CreateSimulation());
  p.ResizeToolbar();
  TWinControl& view = *Form().GetOpenGLControl();
  // The docked toolbar sits on the lower edge of the view, so its top is the view's height less
  // its own. ResizeToolbar has to be called for that after the contents change.
  EXPECT_EQ(p.Toolbar()->GetTop(), view.GetHeight() - p.Toolbar()->GetHeight());
  EXPECT_TRUE(p.GetExited());
  w.SpeedEdit()->SetFocus();
  ASSERT_TRUE(w.SpeedEdit()->Focused());
  // Being "exited" depends on the focus: it is true while the speed edit does not have it and
  // turns false as soon as typing would go into the edit.
  EXPECT_FALSE(p.GetExited());

  // A click in the main window outside the toolbar gives the 3D view the
  // focus once; one on the toolbar's place lets the next click do it again.
  const TRect window = Form().GetWindow();
  TWinControl& bar = *p.Toolbar();
  // One pixel inside the window's corner is far from the bottom toolbar. The toolbar's point is
  // converted to screen coordinates, because LoseFocus compares screen positions.
  const TPoint outside{window.Left + 1, window.Top + 1};
  const TPoint barOrigin = bar.ClientToScreen({0, 0});
  const TPoint onBar{barOrigin.X + 1, barOrigin.Y + 1};
  ASSERT_TRUE(window.Contains(onBar));
  // The panel's own left and top lie in the 3D view, not on the screen.
  const TPoint onBarInTheView{bar.GetLeft() + 1, bar.GetTop() + 1};
  ASSERT_NE(onBarInTheView, onBar);
  p.LoseFocus({window.Right + 5, window.Bottom + 5});
  EXPECT_FALSE(p.GetExitedFlag()) << "outside the main window";
  p.LoseFocus(outside);
  EXPECT_TRUE(p.GetExitedFlag());
  EXPECT_TRUE(view.Focused());
  EXPECT_TRUE(p.GetExited());
  // The flag set by the click before is still up, so this outside click leaves the focus in the
  // edit. A click on the toolbar lowers the flag, and the outside click after that moves the focus
  // to the 3D view again.
  w.SpeedEdit()->SetFocus();
  p.LoseFocus(outside);
  EXPECT_TRUE(w.SpeedEdit()->Focused()) << "handed back already";
  p.LoseFocus(onBar);
  EXPECT_FALSE(p.GetExitedFlag());
  p.LoseFocus(outside);
  EXPECT_TRUE(view.Focused());

  // Event 209 puts the controls in step with the project again.
  p.ShowToolbarMenuItem()->SetVisible(false);
  p.ResourceForm()->ButtonRecordTraffic->SetEnabled(false);
  RaiseEvent<ZqEvent::AbleMenus>(&host.Host(), true);
  EXPECT_EQ(Controls(p), "1 111 docked");
}

TEST_F(SwarmcastPluginObject, TheWindowsStandInAsksTheHostsMessageBoxes) {
  TZqSwarmcast& p = Load();
  // While the plug-in lives, the global accessor returns its windows. After it is destroyed the
  // accessor must lead to a different object, or later callers would reach freed memory.
  EXPECT_EQ(&MicroSimWindows(), &p.Windows());
  const TZqTempFolder folder;
  const std::string bad = folder.File("bad.xml");
  // The text breaks off inside a tag, so it cannot be parsed. The stream is a temporary and closes
  // at the end of the statement, which puts the text on disk before it is loaded.
  std::ofstream(bad, std::ios::binary) << "<Simulations><Simulation";
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  responder.ExpectMessage("Invalid file", mrOk);
  EXPECT_FALSE(p.Simulations().LoadFromFile(bad, _Quorvel, -1));
  responder.CheckAllAnswered();
  plugin.reset();
  EXPECT_EQ(dynamic_cast<TSwarmcastStandInWindows*>(&MicroSimWindows()), nullptr) << "given back";
}

// Follows the playlist through its life: it comes with the editor, takes each simulation once,
// drives the clock's length, and leaves the clock when the editor is freed.
TEST_F(SwarmcastPluginObject, TheStandInsPlayTabKeepsAPlaylistOfItsOwnActiveOnTheClock) {
  TZqSwarmcast& p = Load();
  TSwarmcastStandInWindows& w = p.Windows();
  EXPECT_FALSE(w.PlaylistWindowExists());
  EXPECT_EQ(w.PlayList(), nullptr);
  w.CreateEditor();
  ASSERT_TRUE(w.PlaylistWindowExists());
  EXPECT_EQ(p.ActivePlayList(), w.PlayList());
  EXPECT_FALSE(w.NoTrafficButtonDown());

  SimulationClass* first = p.Simulations().CreateSimulation();
  first->SetDuration(30);
  SimulationClass* second = p.Simulations().CreateSimulation();
  second->SetDuration(12.345);
  // Creating simulations may mark the project as changed, so the mark is cleared here. What is
  // found afterwards was set by adding to the playlist.
  host.Host().SetProjectChanged(false);
  w.AddToPlayList(first);
  w.AddToPlayList(second);
  w.AddToPlayList(first);
  EXPECT_EQ(w.PlayList()->Count(), 2) << "once each";
  // The simulations of 30 and 12.345 run side by side, so the length is the longer one, 30, and
  // not their sum of 42.345.
  EXPECT_DOUBLE_EQ(p.GetLength(), 30);
  EXPECT_TRUE(host.Host().GetProjectChanged());
  ASSERT_NE(w.PlaylistItem(second), nullptr);
  EXPECT_EQ(w.PlaylistItem(second)->duration, 1234) << "hundredths, halves to even";
  // Without a colour set by hand, an item starts with the number of its place in the playlist: 0
  // for the first, 1 for the second.
  EXPECT_EQ(w.PlaylistItemColor(first), 0);
  EXPECT_EQ(w.PlaylistItemColor(second), 1);
  w.SetPlaylistItemColor(second, 5);
  w.SetPlaylistItemDuration(second, 77);
  EXPECT_EQ(w.PlaylistItemColor(second), 5);
  EXPECT_EQ(w.PlaylistItem(second)->duration, 77);
  EXPECT_EQ(w.PlaylistItemColor(nullptr), 0) << "none without an item";

  // Adding while playing pauses for the change and plays on.
  p.PlayMicroSimAnimation();
  w.AddToPlayList(p.Simulations().CreateSimulation());
  EXPECT_TRUE(p.IsMicroSimAnimationPlaying());

  // The editor is freed while the clock is playing. The clock has to stop and drop the playlist,
  // as it would otherwise keep a pointer to a list that is gone.
  w.FreeEditor();
  EXPECT_EQ(p.ActivePlayList(), nullptr) << "the clock forgets it";
  EXPECT_EQ(p.Animation().numberOfPlayLists(), 0);
  EXPECT_EQ(MicroSimPlayer().status, MicroSimPlayerState::Stopped);
}

TEST(SwarmcastTimelineValues, AreHundredthsHeldWithin32Bits) {
  // Ties go to the even neighbour: 0.125 is 12.5 hundredths and gives 12, while 0.135 gives 14.
  // 21474836.47 lands exactly on the largest 32-bit value, anything beyond either end is held
  // there, and a time that is no number becomes 0.
  const std::pair<double, int32_t> cases[] = {
      {0, 0}, {1.5, 150}, {0.125, 12}, {0.135, 14}, {21474836.47, INT32_MAX}, {1e12, INT32_MAX},
      {-1e12, INT32_MIN}, {std::nan(""), 0}};
  for (const auto& [time, value] : cases) EXPECT_EQ(TimelineValue(time), value) << time;
}

// ------------------------------------------------------------ settings and options

TEST_F(SwarmcastPluginObject, TheRecognitionSettingIsKeptAndGivesTheFrontCarWatch) {
  // Written before the plug-in is created, because the constructor reads it. The front car watch
  // must then start with the same value.
  globalEnvironment->WriteBoolTo("Swarmcast", "", "AllowRecognizeMicroSimVehicle", false);
  TZqSwarmcast& p = Load();
  EXPECT_FALSE(p.GetAllowRecognizeMicroSimVehicle());
  EXPECT_FALSE(p.getWatchFrontCar());
  SimulationClass& simulation = *p.Simulations().CreateSimulation();
  p.setWatchFrontCar(true);
  // The setter reaches a simulation that already exists, not just those made later.
  EXPECT_TRUE(simulation.GetWatchFrontCar());
  p.SetAllowRecognizeMicroSimVehicle(true);
  // The fallback given is false, so true can only come from the stored value.
  EXPECT_TRUE(globalEnvironment->ReadBoolFrom("Swarmcast", "", "AllowRecognizeMicroSimVehicle", false));
  p.RegistryWriteInteger("Player", "Left", 17);
  EXPECT_EQ(p.RegistryReadInteger("Player", "Left", 0), 17);
  // The plug-in's registry methods put its own name in front: section "Player" is found under
  // "Swarmcast" in the environment.
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Swarmcast", "Player", "Left", 0), 17);
}

TEST_F(SwarmcastPluginObject, AScenarioEndingWithCodeZeroRestoresSpeedAndLoop) {
  TZqSwarmcast& p = Load();
  ActivePlaylist();
  p.SetSpeed(150);
  p.SetLoop(true);
  p.PlayMicroSimAnimation();
  ASSERT_TRUE(p.IsMicroSimAnimationPlaying());
  RaiseEvent<ZqEvent::StartScenario>(&host.Host(), nullptr);
  EXPECT_EQ(p.Animation().GetPlayStatus(), AnimationClass::Stopped) << "a scenario starts from a stop";
  EXPECT_DOUBLE_EQ(p.SavedScenarioState().speed, 150);
  EXPECT_TRUE(p.SavedScenarioState().loop);

  // Both values are changed during the scenario so that a restore can be told from doing nothing.
  // Code 1 leaves 50 and no loop; code 0 brings back 150 and the loop saved at the start.
  p.SetSpeed(50);
  p.SetLoop(false);
  RaiseEvent<ZqEvent::StopScenario>(&host.Host(), nullptr, 1);
  EXPECT_DOUBLE_EQ(p.GetSpeed(), 50);
  EXPECT_FALSE(p.GetLoop());
  // Set playing again so that the stop made by the scenario's end can be seen. The saved state
  // must have outlived the earlier end with code 1.
  p.PlayMicroSimAnimation();
  RaiseEvent<ZqEvent::StopScenario>(&host.Host(), nullptr, 0);
  EXPECT_DOUBLE_EQ(p.GetSpeed(), 150);
  EXPECT_TRUE(p.GetLoop());
  EXPECT_EQ(p.Animation().GetPlayStatus(), AnimationClass::Stopped);

  // Take-over turned off while stopped only stores the value.
  SimulationClass& simulation = *playlist.GetSimulation(0);
  auto& car = dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
  TZqHostModelInstance* instance = World().AddModelInstance(World().AddModel("car"), {});
  // The car holds an instance so that the test can tell whether turning the option off touches it:
  // it must stay bound and must not be deleted.
  car.Associate(instance);
  p.SetterravoxTakeOver(true);
  EXPECT_TRUE(MicroSimPlayer().terravoxTakeOver);
  p.SetterravoxTakeOver(false);
  EXPECT_FALSE(p.GetTerravoxTakeOver());
  EXPECT_EQ(car.GetModel(), instance);
  EXPECT_FALSE(instance->Deleted());
}

// ------------------------------------------------------------ removed host objects

TEST_F(SwarmcastPluginObject, ARemovedTrailerIsClearedOrRebound) {
  TZqSwarmcast& p = Load();
  TZqHostThreeDeeModel* truck = World().AddModel("truck");
  TZqHostThreeDeeModel* trailer = World().AddModel("trailer");
  TZqHostThreeDeeModel* twin = World().AddModel("trailer again");
  // The twin carries the same GUID, so when the trailer is deleted its entries can be rebound to
  // it. Once the twin goes too, no model with that GUID is left and the trailer becomes null, but
  // the entries stay because their truck still exists.
  twin->SetGUID(trailer->GetGUID());
  ProfileClass& profile = AddProfile({{truck, trailer}, {truck, trailer}});
  EXPECT_FALSE(p.IsModelUsed(trailer));
  EXPECT_TRUE(p.IsModelUsed(truck));

  Project().DeleteThreeDeeModel(trailer);
  ASSERT_EQ(profile.p_PropModel.size(), 2u);
  for (const auto& m : profile.p_PropModel) {
    EXPECT_EQ(m->model, truck);
    EXPECT_TRUE(ZqSameObject(m->trailer, twin));
  }
  Project().DeleteThreeDeeModel(twin);
  ASSERT_EQ(profile.p_PropModel.size(), 2u);
  for (const auto& m : profile.p_PropModel) EXPECT_EQ(m->trailer, nullptr);
}

TEST_F(SwarmcastPluginObject, EveryProportionedModelOfARemovedModelIsDropped) {
  Load();
  TZqHostThreeDeeModel* car = World().AddModel("car");
  TZqHostThreeDeeModel* bus = World().AddModel("bus");
  TZqHostThreeDeeModel* van = World().AddModel("van");
  TZqHostThreeDeeModel* vanTwin = World().AddModel("van again");
  vanTwin->SetGUID(van->GetGUID());
  // The car stands at places 0 and 2, so removal has to work on entries that are not neighbours.
  // Van has a twin with the same GUID and is rebound instead of dropped, which leaves bus and the
  // twin in that order.
  ProfileClass& profile = AddProfile({{car, nullptr}, {bus, nullptr}, {car, nullptr}, {van, nullptr}});
  // The dropped entry carries the largest weight. If the picks still counted it, the 50 draws
  // below would very likely hit a model that is no longer there; the fixed seed makes them
  // repeatable.
  profile.p_PropModel[0]->weight = 3;
  Project().DeleteThreeDeeModel(car);
  Project().DeleteThreeDeeModel(van);
  ASSERT_EQ(profile.p_PropModel.size(), 2u);
  EXPECT_EQ(profile.p_PropModel[0]->model, bus);
  EXPECT_TRUE(ZqSameObject(profile.p_PropModel[1]->model, vanTwin));
  InstanceTypeClass type("Car");
  type.SetProfile(&profile);
  std::mt19937 engine(7);
  for (int i = 0; i < 50; ++i) {
    IZqDBObject* picked = type.PickAModel(engine);
    EXPECT_TRUE(picked == bus || ZqSameObject(picked, vanTwin));
  }
}

TEST_F(SwarmcastPluginObject, RemovedInstancesUnbindFixedElementsButNotForMovingObjects) {
  TZqSwarmcast& p = Load();
  SimulationClass& simulation = *p.Simulations().CreateSimulation();
  TZqHostThreeDeeModel* model = World().AddModel("sign", ZqModelKind::Scenery);
  TZqHostModelInstance* sign = World().AddModelInstance(model, {});
  TZqHostMovingObject* mover = World().CreateMovingObject(model, false);
  World().List(mover, TZqInstanceList::Moving);
  ElementClass& fixed = *simulation.GetElements()->NewElement("FixedElementClass");
  ElementClass& riding = *simulation.GetElements()->NewElement("FixedElementClass");
  ASSERT_EQ(fixed.Associate(sign), 1);
  ASSERT_EQ(riding.Associate(mover), 1);
  // The elements were bound directly, so the count is set by hand. Deleting the moving object
  // leaves it at 2; deleting the listed sign lowers it to 1 and clears the element's model.
  simulation.SetNumberOfFixedAssociated(2);

  mover->Delete(true);
  EXPECT_EQ(simulation.GetNumberOfFixedAssociated(), 2);
  sign->Delete(true);
  EXPECT_EQ(simulation.GetNumberOfFixedAssociated(), 1);
  EXPECT_EQ(fixed.GetModel(), nullptr);
}

TEST_F(SwarmcastPluginObject, MergedResourcesReachEveryProfile) {
  Load();
  TZqHostThreeDeeModel* old = World().AddModel("old");
  TZqHostThreeDeeModel* merged = World().AddModel("merged");
  // Both profiles use the old model, so a merge that stopped after the first match would leave the
  // second one pointing to it.
  ProfileClass& first = AddProfile({{old, nullptr}});
  ProfileClass& second = AddProfile({{old, nullptr}});
  World().MergeResources(old, merged);
  EXPECT_TRUE(ZqSameObject(first.p_PropModel[0]->model, merged));
  EXPECT_TRUE(ZqSameObject(second.p_PropModel[0]->model, merged));
}

// ------------------------------------------------------------ texts

TEST(SwarmcastPluginTexts, TheUnitAndSettingNamesAreTheSystemsOwn) {
  // The language is chosen before the strings are loaded, since loading reads the texts of the
  // current language. The texts are compared to the character, apostrophes included.
  SwarmcastRes.SetLanguage(1);
  LoadResourceStr();
  EXPECT_EQ(IDS_UNIT_STRINGS(_year), "Year");
  EXPECT_EQ(IDS_ABBR_TUNIT(_year), "year'");
  EXPECT_EQ(IDS_ABBR_TUNIT(_microsecond), "μs");
  EXPECT_EQ(IDS_CHAR_TUNIT(_year), "y'");
  EXPECT_EQ(IDS_CHAR_TUNIT(_minute), "m");
  EXPECT_EQ(IDS_LENGTH_STRINGS(_Kilometer), "Kilometer");
  EXPECT_EQ(IDS_ANGULAR_STRINGS(_Radian), "Radian'");
  EXPECT_EQ(IDS_INTERPOLATION_STRINGS(_Spline), "Spline");
  EXPECT_EQ(IDS_ORIENTATION_STRINGS(_oY), "-Y -> Y");
  EXPECT_EQ(IDS_COORDINATES_STRINGS(_World), "World");
}
