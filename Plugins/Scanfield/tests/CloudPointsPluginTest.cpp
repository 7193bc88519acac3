// Scanfield's plug-in object in the stand-in host: registration and the
// handlers through dlopen, the ribbon group and popup items, the model with
// the project (load, the question, save), the listener codes and events 188
// and 189, and the painting into the host's views and editors under Mesa.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "pclCloudTestFiles.h"
#include "pclLASTestFile.h"
#include "regions/pclSphereRegion.h"
#include "shell/CloudPointsPluginMain.h"

namespace fs = std::filesystem;

namespace {

// What the plug-in told, in order: listener codes and the events 188 and 189.
struct THeard {
  std::string what;  // "code N", "event 188", "event 189"
  bool modelThere;   // whether the plug-in object had a model then
};

// The fixture's event hooks write into this listener's log too, so codes and events stand in one
// list and their order relative to each other can be checked.
class TRecordingListener : public TZqPluginClass, public virtual IZqPointsCloudListener {
 public:
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override {
    // The listener interface is tried first; any other id is left to the base class.
    if (AnswerInterface<IZqPointsCloudListener>(this, aIID, aOut)) return S_OK;
    return TZqPluginClass::QueryInterface(aIID, aOut);
  }
  void infPointsCloudNotify(pclListenerCodeType aCode, IZqPointsCloudObject*) override {
    // Whether a model exists is noted during the call, since it cannot be told afterwards. Aplugin
    // is tested first because it is null while no plug-in object is loaded.
    log.push_back({"code " + std::to_string(static_cast<int>(aCode)), Aplugin && Aplugin->GetModel()});
  }
  std::vector<THeard> log;
};

// Leaves modelThere out, so that a test can compare the whole sequence with a plain list of
// strings.
std::vector<std::string> What(const std::vector<THeard>& aLog) {
  std::vector<std::string> out;
  for (const THeard& h : aLog) out.push_back(h.what);
  return out;
}

// "x y z r g b" lines: a 5 x 5 grid of green points about (100, 7, 200).
std::string WriteTextCloud(const fs::path& aFile) {
  std::vector<pclFilePoint> points;
  // Both loops run over five values, giving 25 points, the number the reloading test expects back.
  // The constant 7 goes into the third coordinate of the file.
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) points.push_back({{100.0 + i, 200.0 + j, 7.0}, {0, 255, 0}});
  pclWriteWholeFile(aFile, pclPointLines(points));
  return aFile.string();
}

// A region whose attributes cannot be written.
class TUnwritableRegion : public pclSphereRegionClass {
  PCL_DB_CLASS(TUnwritableRegion)
 public:
  using pclSphereRegionClass::pclSphereRegionClass;
  // Throws in the middle of writing the model, which lets a test see what a failed save does to
  // the data already stored.
  void SaveXMLAttributes(WriteXMLObjectClass&) override { throw EZqError("this region cannot be written"); }
};

// A main window that exists only as the plug-in object sees it.
class TFakeMainWindow final : public IScanfieldMainWindow {
 public:
  // The form is created with aOwner as its owner, so this object holds a plain pointer and does
  // not free it.
  explicit TFakeMainWindow(TComponent* aOwner) : form(CreateComponent<TForm>(aOwner)) { form->SetName("FakeMain"); }
  TCustomForm* GetForm() override { return form; }
  void SetModel(PointCloudModelClass* aModel) override { model = aModel; }
  void UpdateEditors(TComponent*) override { ++updates; }
  void InvalidatePointCloudTable() override { ++tableRepaints; }
  void InvalidateRoadTable() override {}
  void UpdateRoadTable() override {}
  void UpdateSectionTable() override {}
  PointsPlaneClass* GetCurrentPlane() override { return nullptr; }
  void RenderHotSpot(TZqOpenGL*) override {
    // Switched on by the painting test to make drawing fail partway through a scene paint.
    if (throwInHotSpot) throw EZqError("hot spot failed");
  }
  TForm* form;
  PointCloudModelClass* model = nullptr;
  int updates = 0, tableRepaints = 0;
  bool throwInHotSpot = false;
};

class TFakePreview final : public IScanfieldPreviewWindow {
 public:
  explicit TFakePreview(TComponent* aOwner) : frame(CreateComponent<TFrame>(aOwner)) {}
  TFrame* GetFrame() override { return frame; }
  // Counts the calls as well as keeping the last location, so that a repeated null can be told
  // from no call at all.
  void SetLocation(IZqPclPictureLocation* aLocation) override {
    location = aLocation;
    ++locationsSet;
  }
  void UpdateEditors(TComponent*) override { ++updates; }
  TFrame* frame;
  // The value 1 is a marker that is compared but not dereferenced: a null found later proves that
  // SetLocation was called with null.
  IZqPclPictureLocation* location = reinterpret_cast<IZqPclPictureLocation*>(1);  // never set yet
  int locationsSet = 0, updates = 0;
};

// The plug-in object made in this process through its entry points, with a
// listener registered first and a script for the dialogs.
class ScanfieldPlugin : public ::testing::Test {
 protected:
  // The listener and hooks are in place before a test calls Load, so what the plug-in tells while
  // loading is heard as well. The hooks are registered under this fixture as owner, the key by
  // which TearDown removes them.
  void SetUp() override {
    host->RegisterPluginObject(&listener);
    HookEvent<ZqEvent::PointCloudModelChanging>(
        &host.Host(), this, [this](IZqPointsCloudPlugin*, IZqPointsCloudModel*, IZqPointsCloudModel*) {
          listener.log.push_back({"event 188", Aplugin && Aplugin->GetModel()});
        });
    HookEvent<ZqEvent::PointCloudModelChanged>(&host.Host(), this, [this](IZqPointsCloudPlugin*, IZqPointsCloudModel*) {
      listener.log.push_back({"event 189", Aplugin && Aplugin->GetModel()});
    });
  }
  // The plug-in is unloaded first, while the listener, the hooks and the dialog script still exist
  // for what unloading sets off. The window hooks are global and may capture this fixture, so they
  // must be cleared before it goes. The script is checked last, so that a dialog raised during
  // unloading counts too.
  void TearDown() override {
    // A test may have unloaded the plug-in itself or not loaded it at all.
    if (Aplugin) Scanfield::UnloadPlugin();
    ScanfieldMainFormHook() = nullptr;
    ScanfieldPreviewWindowHook() = nullptr;
    UnhookEvents(&host.Host(), this);
    host->UnregisterPluginObject(&listener);
    responder.CheckAllAnswered();
  }

  // The reference is good until the plug-in is unloaded.
  TCloudPointAplugin& Load() {
    Scanfield::LoadPlugin();
    return *ZqMust(Aplugin, "Aplugin");
  }
  // Looked up afresh on each call, because the plug-in replaces its model when the project
  // changes; a reference kept across such a change would dangle.
  PointCloudModelClass& Model() { return *ZqMust(ZqMust(Aplugin)->GetModel(), "model"); }
  IZqProjectForRoad& Project() { return *ZqMust(host->GetProject(), "project"); }
  std::string ProjectFile() const { return host.Folder().File("scan.tvp"); }
  // A project with one text cloud beside it, saved.
  void SaveProjectWithCloud() {
    // The project is opened before the plug-in loads, and the cloud lies in the folder the project
    // is saved to, which is what allows its file name to be stored relative. A failed ASSERT in
    // here leaves this helper but not the calling test.
    host->NewProject("scan");
    Load();
    const std::string file = WriteTextCloud(host.Folder().Path() / "cloud.txt");
    ASSERT_EQ(Model().LoadPointCloudFromFiles({file}, nullptr), 1);
    host->SaveProject(ProjectFile());
  }

  // The scene's centre of the model's clouds.
  TPoint3D CloudCentre() {
    // The midpoint of the bounding volume in scene coordinates, so tests need not know how file
    // coordinates are mapped into the scene.
    const TDoubleVolume v = Model().CalculateVolume();
    return {(v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2, (v.z1 + v.z2) / 2};
  }
  void Look3DAt(const TPoint3D& c) {
    auto& camera = *host->View3D().GetOpenGL()->GetCamera();
    // The eye stands 15 above the target and 15 along z from it, which looks down at 45 degrees:
    // for a centre of (0, 7, 0) the eye is at (0, 22, 15).
    const double eye[] = {c.x, c.y + 15, c.z + 15}, at[] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i) {
      // SetIt counts its coordinates from 1, hence i + 1.
      camera.GetEyePoint()->SetIt(i + 1, static_cast<float>(eye[i]));
      camera.GetViewPoint()->SetIt(i + 1, static_cast<float>(at[i]));
    }
  }

  TZqTestHost host;
  TRecordingListener listener;
  // The fake windows the hooks made; they outlive the plug-in object.
  std::vector<std::unique_ptr<TFakeMainWindow>> mainWindows;
  // Both vectors live until the fixture is destroyed, which comes after TearDown has unloaded the
  // plug-in that still points to their windows.
  std::vector<std::unique_ptr<TFakePreview>> previews;
  TScriptedDialogResponder responder;
  // Holds the responder's address, so it is declared after the responder and is destroyed before
  // it.
  TDialogResponderScope answering{&responder};
};

}  // namespace

// ---------------------------------------------------------------- through dlopen

namespace {

// Notes the event numbers in the order of the calls and passes each call on, so the host still
// behaves as usual.
class TRecordingHost : public TTerravoxHost {
 public:
  using TTerravoxHost::TTerravoxHost;
  void AddEventHandler(TZqEventHandler handler) override {
    // The number is read before the handler is moved into the base class's call.
    added.push_back(handler.event);
    TTerravoxHost::AddEventHandler(std::move(handler));
  }
  void RemoveEventHandler(PluginEventType event, const void* owner) override {
    removed.push_back(event);
    TTerravoxHost::RemoveEventHandler(event, owner);
  }
  std::vector<PluginEventType> added, removed;
};

}  // namespace

TEST(ScanfieldModule, RegistersHooksAndLetsGoThroughDlopen) {
  TZqTempFolder folder;
  std::ostringstream log;
  TRecordingHost host(log);
  host.SetSettingsFolder(folder.File("settings"));
  TPopupMenu& popup = *ZqMust(host.GetMainForm()->GetFormObject());
  // An item of the host's own, put in before the plug-in loads, to show that the plug-in places
  // its items ahead of it and that unloading takes away no others.
  TMenuItem* own = CreateComponent<TMenuItem>(&popup);
  own->SetCaption("Host item");
  popup.GetItems()->Add(own);
  IZqRibbonTab& tab = *ZqMust(host.GetMainForm()->GetRibbonTab(9));
  const int groupsBefore = tab.GetGroupCount();

  // Everything below needs the loaded module, so a failure stops the test here and prints the
  // host's log.
  ASSERT_TRUE(host.LoadPluginModule(ZqPluginModuleFolder() + "/Scanfield.so")) << log.str();
  const TZqLoadedPlugin& plugin = *host.Plugins().front();
  EXPECT_EQ(plugin.name, "Scanfield");
  EXPECT_EQ(plugin.id, "Scanfield");
  EXPECT_EQ(plugin.version, "14.1.0");
  EXPECT_EQ(plugin.vendor, ZQ_VENDOR_LINE);
  // The events in the order of registration. The same list is compared after unloading, so
  // handlers must also be removed in the order they were added.
  const std::vector<PluginEventType> order{73, 79, 75, 23, 25, 2,  3,  153, 152, 107, 108, 105, 106, 120, 155,
                                           32, 31, 36, 35, 37, 185, 157, 41, 42, 87, 88, 45, 78, 209};
  EXPECT_EQ(host.added, order);

  ASSERT_EQ(tab.GetGroupCount(), groupsBefore + 1);
  IZqRibbonGroup* group = nullptr;
  // The group is found by name because the tab may already hold groups of the host.
  for (int g = 0; g < tab.GetGroupCount(); ++g)
    if (tab.GetGroup(g)->GetName() == "PointCloud") group = tab.GetGroup(g);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetOrder(), 1000);
  EXPECT_EQ(group->GetCaption(), "Point Cloud");
  EXPECT_EQ(group->GetWidth(), 132);
  TWinControl& panel = *ZqMust(group->GetControl());
  EXPECT_EQ(panel.GetWidth(), 128);
  std::vector<std::string> shown;
  // Hidden controls are passed over here; the debug button exists but stays invisible, so it is
  // looked up by name below.
  for (int i = 0; i < panel.GetControlCount(); ++i)
    if (panel.GetControl(i)->GetVisible()) shown.push_back(panel.GetControl(i)->GetCaption());
  EXPECT_EQ(shown, (std::vector<std::string>{"Load data", "Measure"}));
  EXPECT_FALSE(ZqMust(dynamic_cast<TControl*>(panel.FindDescendant("btnPointCloudDebugTools")))->GetVisible());

  struct Item {
    const char* name;
    const char* caption;
    TShortCut shortCut;
  };
  const Item items[] = {{"MenuPreviousUserReferencePoint", "Previous User Reference Point", ShortCut(VK_F7, {})},
                        {"MenuNextUserReferencePoint", "Next User Reference Point", ShortCut(VK_F8, {})},
                        {"MenuDeleteUserReferencePoint", "Delete User Reference Point", ShortCut(VK_DELETE, {})},
                        {"PopupMenuAddSection", "Define Section", ShortCut(VK_F5, {})}};
  ASSERT_EQ(popup.GetItems()->GetCount(), 5);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(items[i].name);
    TMenuItem& item = *ZqMust(popup.GetItems()->GetItem(i));
    EXPECT_EQ(item.GetName(), items[i].name);
    EXPECT_EQ(item.GetCaption(), items[i].caption);
    EXPECT_EQ(item.GetShortCut(), items[i].shortCut);
    // The items are registered with their shortcuts but stay hidden while there is nothing for
    // them to act on.
    EXPECT_FALSE(item.GetVisible());
  }
  EXPECT_EQ(popup.GetItems()->GetItem(4), own);

  host.UnloadAllPlugins();
  EXPECT_EQ(host.removed, order);
  EXPECT_EQ(tab.GetGroupCount(), groupsBefore);
  ASSERT_EQ(popup.GetItems()->GetCount(), 1);
  EXPECT_EQ(popup.GetItems()->GetItem(0), own);
  EXPECT_EQ(log.str().find("left"), std::string::npos) << log.str();
}

// ---------------------------------------------------------------- loading and unloading

TEST_F(ScanfieldPlugin, AProjectOpenAtLoadIsReadBeforeListenersHearCodeZero) {
  // The project is there before the plug-in, so loading itself must read it. Code 2 and event 188
  // come before the change of model, code 3 and event 189 after it. Code 0 closes the sequence,
  // and a listener that hears it already finds a model.
  host->NewProject("open");
  Load();
  ASSERT_EQ(What(listener.log), (std::vector<std::string>{"code 2", "event 188", "code 3", "event 189", "code 0"}));
  EXPECT_TRUE(listener.log.back().modelThere);
}

TEST_F(ScanfieldPlugin, ALateListenerHearsNoCodeZero) {
  Load();
  TRecordingListener late;
  // Registered after Load, when code 0 has been sent; it is not repeated for newcomers. The late
  // log holds codes only, as the event hooks write to the fixture's listener.
  host->RegisterPluginObject(&late);
  host->NewProject("later");
  EXPECT_EQ(What(late.log), (std::vector<std::string>{"code 2", "code 3"}));
  // The listener is a local, so the host must let go of it before the test returns.
  host->UnregisterPluginObject(&late);
}

TEST_F(ScanfieldPlugin, UnloadingTellsCodeOneThenTheModelGoes) {
  host->NewProject("open");
  Load();
  // Drops what loading told, leaving the unloading sequence alone in the log.
  listener.log.clear();
  Scanfield::UnloadPlugin();
  EXPECT_EQ(What(listener.log), (std::vector<std::string>{"code 1", "code 2", "event 188", "code 3", "event 189"}));
  // TearDown relies on this null to know that there is nothing left to unload.
  EXPECT_EQ(Aplugin, nullptr);
}

// ---------------------------------------------------------------- project data

TEST_F(ScanfieldPlugin, LegacySettingsAreReadAndOnlyTheyAreCleared) {
  host->NewProject("old");
  Project().SetPluginData(38, "Settings", "\"CPPFileNames=(a.xyz)\"");
  // Unreadable on purpose: one cloud still comes in from Settings, so Model is not consulted when
  // Settings is there. Afterwards Settings is empty and Model is unchanged.
  Project().SetPluginData(38, "Model", "not even XML");
  // Answering no means that a.xyz need not exist; the cloud is listed without being read.
  responder.ExpectMessage("Do you want to load point clouds", mrNo);
  Load();
  EXPECT_EQ(Model().GetNumberOfPointClouds(), 1);
  EXPECT_EQ(Project().GetPluginData(38, "Settings"), "");
  EXPECT_EQ(Project().GetPluginData(38, "Model"), "not even XML");
}

TEST_F(ScanfieldPlugin, NoStoredDataGivesAnEmptyModelWithoutAQuestion) {
  Load();
  host->NewProject("empty");
  EXPECT_EQ(Model().GetNumberOfPointClouds(), 0);
  EXPECT_TRUE(responder.GetSeen().empty());
}

TEST_F(ScanfieldPlugin, AnsweringNoKeepsEveryCloudUnviewedAndUnread) {
  SaveProjectWithCloud();
  // The answer is queued before the project is opened, because the question comes up inside
  // OpenProject.
  responder.ExpectMessage("Do you want to load point clouds", mrNo);
  host->OpenProject(ProjectFile());
  ASSERT_EQ(Model().GetNumberOfPointClouds(), 1);
  // Clouds are counted from 1. The refused cloud stays in the model, so a later save does not lose
  // it, but it is neither shown nor backed by loaded points.
  EXPECT_FALSE(Model().GetPointCloud(1)->GetViewing());
  EXPECT_FALSE(Model().GetPointCloud(1)->GetHasInstance());
}

TEST_F(ScanfieldPlugin, AnsweringYesReadsTheCloudsAgain) {
  SaveProjectWithCloud();
  responder.ExpectMessage("Do you want to load point clouds", mrYes);
  host->OpenProject(ProjectFile());
  ASSERT_EQ(Model().GetNumberOfPointClouds(), 1);
  EXPECT_TRUE(Model().GetPointCloud(1)->GetViewing());
  // The full 5 x 5 grid, read again from the text file beside the project.
  EXPECT_EQ(Model().GetPointCloud(1)->GetNumberOfPoints(), 25);
}

TEST_F(ScanfieldPlugin, SilentModeNeverAsks) {
  SaveProjectWithCloud();
  // With nobody to ask, the clouds are loaded as if the answer were yes.
  host->SetSilentMode(true);
  host->OpenProject(ProjectFile());
  EXPECT_TRUE(responder.GetSeen().empty());
  EXPECT_TRUE(Model().GetPointCloud(1)->GetHasInstance());
}

TEST_F(ScanfieldPlugin, SavingStoresTheWholeDocumentWithRelativeFileNames) {
  SaveProjectWithCloud();
  const std::string stored = Project().GetPluginData(38, "Model");
  // Searching backwards from position 0 can match at the very start only, so this tests a prefix.
  EXPECT_EQ(stored.rfind("<?xml", 0), 0u);
  EXPECT_NE(stored.find("Filename=\"cloud.txt\" UseRelativePath=\"True\""), std::string::npos) << stored;
  const std::string end = "</PointCloudModelClass>";
  // Trailing line breaks are dropped before the end is compared, so a document cut short fails
  // while a final newline does not matter.
  const std::string trimmed = stored.substr(0, stored.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(trimmed.substr(trimmed.size() - end.size()), end);
}

TEST_F(ScanfieldPlugin, TheStoredDocumentIsWellFormed) {
  // The tool is optional on a test machine; without it the test is skipped, not failed.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  SaveProjectWithCloud();
  const fs::path file = host.Folder().Path() / "model.xml";
  pclWriteWholeFile(file, Project().GetPluginData(38, "Model"));
  // The path is quoted for the shell in case the folder's name has spaces. An exit status of 0
  // means the document parsed.
  EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);
}

TEST_F(ScanfieldPlugin, Event78AnswersWhetherRecolouredPointsWaitToBeWritten) {
  Load();
  // Starts as true, so the false expected below has to be written by the plug-in's handler even
  // when there is no model.
  bool changed = true;
  RaiseEvent<ZqEvent::PluginHasChanged>(&host.Host(), changed);
  EXPECT_FALSE(changed) << "no model";
  host->NewProject("colours");
  const std::string file = WriteTextCloud(host.Folder().Path() / "cloud.txt");
  Model().LoadPointCloudFromFiles({file}, nullptr);
  RaiseEvent<ZqEvent::PluginHasChanged>(&host.Host(), changed);
  EXPECT_FALSE(changed);
  // Marks the cloud as recoloured without changing a point; this flag is what turns the answer to
  // true.
  Model().GetPointCloud(1)->SetColorMapProcessed(true);
  RaiseEvent<ZqEvent::PluginHasChanged>(&host.Host(), changed);
  EXPECT_TRUE(changed);
}

// ---------------------------------------------------------------- faults mended

TEST_F(ScanfieldPlugin, StoredDataThatCannotBeReadStaysThroughTheNextSave) {
  // Both kinds of stored data go through the same steps: reading fails, no model is made, and the
  // next save must not write over the text.
  for (const char* key : {"Model", "Settings"}) {
    SCOPED_TRACE(key);
    host->NewProject("broken");
    const std::string broken = std::string(key) == "Model" ? "<PointCloudModelClass" : "\"XYZRGBAtLine=(x)\"";
    Project().SetPluginData(38, key, broken);
    responder.ExpectMessage("could not be read", mrOk);
    // The first round reads the data by loading the plug-in. In the second it is already loaded
    // and NewProject ran before the broken text was set, so the event is raised by hand to make it
    // read again.
    if (!Aplugin)
      Load();
    else
      RaiseEvent<ZqEvent::NewProject>(&host.Host());
    // Having no model is what protects the data: the save that follows has nothing to put in its
    // place.
    EXPECT_EQ(Aplugin->GetModel(), nullptr);
    host->SaveProject(ProjectFile());
    EXPECT_EQ(Project().GetPluginData(38, key), broken);
  }
}

TEST_F(ScanfieldPlugin, AModelThatCannotBeWrittenStoresNothing) {
  host->NewProject("unwritable");
  Load();
  Model().AddNewRegion(pclClassOf<TUnwritableRegion>());
  // Set after loading, so the plug-in has not read it and only the save could replace it. The
  // region throws while the model is being written, and the old text must survive whole.
  Project().SetPluginData(38, "Model", "what the project held");
  responder.ExpectMessage("could not be written", mrOk);
  host->SaveProject(ProjectFile());
  EXPECT_EQ(Project().GetPluginData(38, "Model"), "what the project held");
}

TEST_F(ScanfieldPlugin, ASaveWritesRecolouredCloudsBackBeforeStoringTheModel) {
  host->NewProject("recolour");
  Load();
  lasTestFile las;
  // Point format 2 of LAS carries a colour for each point, which recolouring needs.
  las.Format = 2;
  for (int i = 0; i < 4; ++i) las.Points.push_back({100.0 + i, 200.0, 7.0, 0, 1000, 2000, 3000, 0});
  const std::string file = host.Folder().File("scan.las");
  las.Write(file);
  ASSERT_EQ(Model().LoadPointCloudFromFiles({file}, nullptr), 1);
  Model().GetPointCloud(1)->SetColorMapProcessed(true);
  host->SaveProject(ProjectFile());
  EXPECT_FALSE(Model().HasChanged());
  EXPECT_TRUE(fs::exists(host.Folder().Path() / "scan.pcb"));
  const std::string stored = Project().GetPluginData(38, "Model");
  // The recoloured cloud goes to a new file, scan.pcb, and the stored model names that file. The
  // cloud must therefore be written first; a model stored earlier would still point to scan.las.
  EXPECT_NE(stored.find("Filename=\"scan.pcb\""), std::string::npos) << stored;
}

TEST_F(ScanfieldPlugin, ThePreviewNeverKeepsALocationOfAFreedModel) {
  // The fixture's vector owns the fake and the plug-in gets a plain pointer, so the test can still
  // look at the preview after the plug-in is done with it.
  ScanfieldPreviewWindowHook() = [this](TComponent* owner, IScanfieldWindowHost&) {
    previews.push_back(std::make_unique<TFakePreview>(owner));
    return previews.back().get();
  };
  host->NewProject("photos");
  TCloudPointAplugin& plugin = Load();
  plugin.ShowPreviewWindow(nullptr);
  ASSERT_TRUE(plugin.isPreviewWindowShowing());
  TFakePreview* preview = previews.at(0).get();
  // Showing the window has already set the location to null, so the marker is put back. The null
  // expected after closing must then come from a new call.
  preview->location = reinterpret_cast<IZqPclPictureLocation*>(1);
  host->CloseProject();
  EXPECT_EQ(preview->location, nullptr);
  host->NewProject("again");
  EXPECT_EQ(preview->location, nullptr) << "the new model has no location";
  plugin.HidePreviewWindow();
}

TEST_F(ScanfieldPlugin, ALocationThatIsNoPictureLocationIsAClearError) {
  ScanfieldPreviewWindowHook() = [this](TComponent* owner, IScanfieldWindowHost&) {
    previews.push_back(std::make_unique<TFakePreview>(owner));
    return previews.back().get();
  };
  host->NewProject("photos");
  TCloudPointAplugin& plugin = Load();
  const std::string file = WriteTextCloud(host.Folder().Path() / "cloud.txt");
  Model().LoadPointCloudFromFiles({file}, nullptr);
  IZqPointsCloudObject* cloud = Model().GetPointCloud(1);
  // A cloud is a point-cloud object but not a picture location. The error has to come before a
  // window is left open, as the next check shows.
  EXPECT_THROW(plugin.ShowPreviewWindow(cloud), EZqError);
  EXPECT_FALSE(plugin.isPreviewWindowShowing());
}

// ---------------------------------------------------------------- preview, editors, plan view

TEST_F(ScanfieldPlugin, ASecondShowOnlyChangesTheLocationAndHideIsIdleAfterAClose) {
  std::vector<std::unique_ptr<TFakePreview>>& made = previews;
  ScanfieldPreviewWindowHook() = [this](TComponent* owner, IScanfieldWindowHost&) {
    previews.push_back(std::make_unique<TFakePreview>(owner));
    return previews.back().get();
  };
  TCloudPointAplugin& plugin = Load();
  plugin.ShowPreviewWindow(nullptr);
  TCustomForm* form = plugin.GetPreviewForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(host->GetMainForm()->GetDockPanel()->GetDockClient(), form);
  EXPECT_EQ(form->GetCaption(), "Scanfield: Preview");
  plugin.ShowPreviewWindow(nullptr);
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(plugin.GetPreviewForm(), form);
  // Two shows set the location and update the editors twice, on the one fake that was made.
  EXPECT_EQ(made[0]->locationsSet, 2);
  EXPECT_EQ(made[0]->updates, 2);

  form->Close();  // as the user closes it
  EXPECT_FALSE(plugin.isPreviewWindowShowing());
  EXPECT_EQ(plugin.GetPreviewForm(), nullptr);
  // The user's closing has already dropped the form, so hiding must cope with there being none.
  plugin.HidePreviewWindow();
  // Runs the queued messages before the dock panel is checked for a leftover form.
  Application->ProcessMessages();
  EXPECT_EQ(host->GetMainForm()->GetDockPanel()->GetDockClient(), nullptr);
}

TEST_F(ScanfieldPlugin, TheSectionEditorGetsTheOffsetButtonAndTheTransparencyBar) {
  host->NewProject("sections");
  Load();
  TZqHostSectionEditor& editor = *host->OpenSectionEditor(nullptr);
  auto& fit = *editor.ButtonFitToPaintbox;
  auto& button = *editor.FindNamed<TSpeedButton>("btnOffsetMode");
  EXPECT_EQ(button.GetParent(), editor.PanelAbovePaintbox);
  // The gap is 35 % of the fit button's width, cut to whole pixels: a width of 25 gives 8.75, so
  // 8. The bar's gap below is worked out in the same way with 10 %, giving 2.
  EXPECT_EQ(button.GetLeft(), fit.GetLeft() + fit.GetWidth() + static_cast<int>(0.35 * fit.GetWidth()));
  EXPECT_EQ(button.GetTop(), fit.GetTop());
  EXPECT_EQ(button.GetWidth(), fit.GetWidth());
  EXPECT_EQ(button.GetGroupIndex(), 1000);
  EXPECT_EQ(button.GetGlyph().GetWidth(), 16);
  EXPECT_FALSE(button.GetEnabled()) << "no point-cloud section";
  EXPECT_FALSE(button.GetDown());
  auto& bar = *editor.FindNamed<TTrackBar>("TrackBarTransparency");
  EXPECT_EQ(bar.GetLeft(), button.GetLeft() + button.GetWidth() + static_cast<int>(0.1 * button.GetWidth()));
  EXPECT_EQ(bar.GetWidth(), 3 * button.GetWidth());
  EXPECT_EQ(bar.GetPosition(), static_cast<int>(100 * Model().Settings().View().SectionTransparent()));
  // The bar counts in hundredths of the setting, so position 35 becomes 0.35. The change is made
  // as the user would make it, so that it reaches the model.
  bar.SetPositionAsUser(35);
  EXPECT_DOUBLE_EQ(Model().Settings().View().SectionTransparent(), 0.35);

  host->CloseSectionEditor();
  // The paint box belongs to the closed editor, so the plug-in must not keep its pointer.
  EXPECT_EQ(Aplugin->GetSectionEditorPaintBox(), nullptr);
}

TEST_F(ScanfieldPlugin, TheOffsetButtonFollowsTheBoundSectionsOffsetMode) {
  host->NewProject("sections");
  Load();
  pclSectionClass* section = ZqMust(Model().AppendNewSection(nullptr));
  // Set before the editor opens, so the button's first state has to be read from the section. Down
  // stands for the road instance mode, and each click switches between the two modes.
  section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somRoadInstance);
  TZqHostSectionEditor& editor = *host->OpenSectionEditor(ZqMust(section->SectionInstance()));
  auto& button = *editor.FindNamed<TSpeedButton>("btnOffsetMode");
  EXPECT_TRUE(button.GetEnabled());
  EXPECT_TRUE(button.GetDown());
  EXPECT_EQ(Aplugin->GetSectionEditorSection(), section);
  button.Click();
  EXPECT_FALSE(button.GetDown());
  EXPECT_EQ(section->OffsetMode(), pclSectionOffsetModeType::_pcl_somCenterLinePoint);
  button.Click();
  EXPECT_EQ(section->OffsetMode(), pclSectionOffsetModeType::_pcl_somRoadInstance);
  host->CloseSectionEditor();
  EXPECT_EQ(Aplugin->GetSectionEditorSection(), nullptr);
}

TEST_F(ScanfieldPlugin, AnEditorWithoutTheHostsControlsFailsAnAssertion) {
  Load();
  // A form with none of the controls the plug-in looks for. The assertion must reach whoever
  // raised the event, on closing an editor as well as on showing one.
  Owned<TForm> bare = Create<TForm>(nullptr);
  EXPECT_THROW(RaiseEvent<ZqEvent::SectionEditorShow>(&host.Host(), static_cast<TCustomForm*>(bare.get()),
                                                      static_cast<IZqSection*>(nullptr)),
               EZqAssertionFailed);
  EXPECT_THROW(RaiseEvent<ZqEvent::VerticalCurveEditorClose>(&host.Host(), static_cast<TCustomForm*>(bare.get())),
               EZqAssertionFailed);
}

TEST_F(ScanfieldPlugin, TheProfileEditorGetsTheCentreLineButton) {
  host->NewProject("roads");
  Load();
  TZqHostVerticalCurveEditor& editor = *host->OpenVerticalCurveEditor(nullptr);
  auto& button = *editor.FindNamed<TSpeedButton>("btnPointCloudRoadParameter");
  EXPECT_EQ(button.GetParent(), editor.PanelPlugins);
  EXPECT_EQ(button.GetWidth(), editor.ButtonSection2D->GetWidth());
  EXPECT_EQ(button.GetAlign(), editor.ButtonSection2D->GetAlign());
  EXPECT_EQ(button.GetHint(), "Scanfield: Setting of center line points...");
  EXPECT_EQ(button.GetGlyph().GetWidth(), 16);
  EXPECT_EQ(button.GetGlyph().GetHeight(), 16);
  host->CloseVerticalCurveEditor();
  // The button went with the editor, so the plug-in's pointer to it must be null.
  EXPECT_EQ(Aplugin->GetRoadParameterButton(), nullptr);
}

namespace {

// Counts exact matches only. The test cloud's own points are green, so fuchsia marks what the plan
// layer draws.
int FuchsiaPixels(const TBitmap& aBitmap) {
  int count = 0;
  for (int y = 0; y < aBitmap.GetHeight(); ++y)
    for (int x = 0; x < aBitmap.GetWidth(); ++x)
      if (aBitmap.GetPixel(x, y) == TRGBA{255, 0, 255, 255}) ++count;
  return count;
}

}  // namespace

TEST_F(ScanfieldPlugin, ThePlanLayerStartsCheckedAndStaysUncheckedAcrossReopening) {
  host->NewProject("plan");
  Load();
  const std::string file = WriteTextCloud(host.Folder().Path() / "cloud.txt");
  Model().LoadPointCloudFromFiles({file}, nullptr);
  auto& plan = *host->PlanView().GetOpenGL();
  const TPoint3D centre = CloudCentre();
  plan.SetPlanScale(0.1);
  // Coordinates 1 and 3 are x and z; the plan looks down along y, so the height is left alone.
  plan.GetCamera()->GetViewPoint()->SetIt(1, static_cast<float>(centre.x));
  plan.GetCamera()->GetViewPoint()->SetIt(3, static_cast<float>(centre.z));

  TZqHostPlanViewForm* form = host->OpenPlanViewForm();
  TZqHostPlanViewLayerItem& item = *ZqMust(form->FindLayerItem("MenuLayerCloudPoint"));
  EXPECT_EQ(item.GetCaption(), "Point Cloud");
  EXPECT_TRUE(item.GetChecked());
  host->PaintEditorForms();
  EXPECT_GT(FuchsiaPixels(form->PaintBoxPlan->GetBitmap()), 0);

  // Wiped first, or the fuchsia from the previous paint would be counted again.
  form->PaintBoxPlan->Clear();
  RaiseEvent<ZqEvent::PlanViewLayerPaint>(&host.Host(), form->PaintBoxPlan, 1);
  EXPECT_EQ(FuchsiaPixels(form->PaintBoxPlan->GetBitmap()), 0) << "layers other than 0";

  item.SetChecked(false);
  host->ClosePlanViewForm();
  form = host->OpenPlanViewForm();
  // The item belongs to its form, so it is looked up again in the new one. The unchecked state
  // must have been kept outside the form.
  EXPECT_FALSE(ZqMust(form->FindLayerItem("MenuLayerCloudPoint"))->GetChecked());
  host->PaintEditorForms();
  EXPECT_EQ(FuchsiaPixels(form->PaintBoxPlan->GetBitmap()), 0);
  host->ClosePlanViewForm();
  EXPECT_EQ(Aplugin->GetLayerMenuItem(), nullptr);
}

TEST_F(ScanfieldPlugin, TheScenePaintPutsTheGLStateBackEvenWhenDrawingFails) {
  ScanfieldMainFormHook() = [this](TComponent* owner, IScanfieldWindowHost&) {
    mainWindows.push_back(std::make_unique<TFakeMainWindow>(owner));
    return mainWindows.back().get();
  };
  host->NewProject("paint");
  TCloudPointAplugin& plugin = Load();
  // Creates the main window through the hook; painting the scene then calls its RenderHotSpot,
  // which throws.
  plugin.MenuItemShowMainFormClick();
  TFakeMainWindow* window = mainWindows.at(0).get();
  ASSERT_TRUE(window->form->GetVisible());
  window->throwInHotSpot = true;
  TZqOpenGL& view = *host->View3D().GetOpenGL();
  // A width of 3 differs from OpenGL's default of 1, so finding it afterwards shows that the
  // former value was restored and not merely the default.
  view.OnPaint = [](TObject*) { glLineWidth(3.0f); };
  EXPECT_THROW(host->View3D().Paint(), EZqError);
  // The GL state can be queried only with a current context, which is not taken for granted after
  // the exception.
  ASSERT_TRUE(host->View3D().MakeCurrent());
  GLfloat lineWidth = 0, pointSize = 0;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glGetFloatv(GL_POINT_SIZE, &pointSize);
  EXPECT_FLOAT_EQ(lineWidth, 3.0f);
  EXPECT_FLOAT_EQ(pointSize, 1.0f);
  EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
  view.OnPaint = nullptr;
  // Cleared so that any later paint, during teardown for instance, does not throw.
  window->throwInHotSpot = false;
}

TEST_F(ScanfieldPlugin, TheModelDrawsNothingInASelectionPass) {
  host->NewProject("select");
  Load();
  const std::string file = WriteTextCloud(host.Folder().Path() / "cloud.txt");
  Model().LoadPointCloudFromFiles({file}, nullptr);
  Look3DAt(CloudCentre());
  // The reference picture has the same camera and the cloud switched off, so the cloud alone can
  // make the later pictures differ.
  Model().GetPointCloud(1)->SetViewing(false);
  host->View3D().Paint();
  const TZqGLPixels empty = host->View3D().ReadPixels();
  Model().GetPointCloud(1)->SetViewing(true);
  host->View3D().Paint();
  // Guards the last comparison: if the cloud were out of view, equal pictures would prove nothing.
  EXPECT_NE(host->View3D().ReadPixels().RGBA, empty.RGBA) << "the cloud shows";

  EXPECT_EQ(host->Select3D(), 0);
  // The model has taken over the mode of the selection pass, the state in which it draws nothing.
  EXPECT_EQ(Model().RenderOption().RenderMode(), ZQ_GL_SELECT);
  // The same pass drawn into the pixels: the cloud stays out.
  host->View3D().GetOpenGL()->SetRenderMode(ZQ_GL_SELECT);
  host->View3D().Paint();
  // Normal rendering is set again before the pixels are read and compared.
  host->View3D().GetOpenGL()->SetRenderMode(ZQ_GL_RENDER);
  EXPECT_EQ(host->View3D().ReadPixels().RGBA, empty.RGBA);
}
