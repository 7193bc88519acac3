// The project settings document: what a project without it reads, the
// numbers that tie it to host models and instances, the stored simulations
// kept until they are loaded, the source paths, and a project saved and
// reopened in a fresh host.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "SwarmcastMain.h"
#include "SwarmcastStandInWindows.h"
#include "SwarmcastTestSupport.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "World.h"
#include "WorldObjects.h"
#include "model/MicroSimXMLSettings.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqModels.h"

namespace {

// The number under which the plug-in keeps its data in the host: "Settings" on the project,
// "ModelID" on models and "FixedID" on instances.
constexpr int DATA = 26;

// A simulation file of one moving car and three fixed elements (IDs 7 to 9).
std::string SimulationText(const std::string& aName, double aLength = 10) {
  // The length is turned into text once and used for both the frame and the car's last state, so
  // the car covers 50 along x in exactly the simulation's length. The car is element 0 and the
  // fixed ones are elements 1 to 3, which the binding loops below count on.
  const std::string end = FloatToStr(aLength);
  return NativeFile("<Simulation Name=\"" + aName + "\"><Frames><Frame Time=\"0\" Length=\"" + end +
                    "\"><MovingElmt Name=\"car\" ID=\"1\" Type=\"Car\"><St T=\"0\"><P>0 0 0</P><D>1 0 0</D></St>"
                    "<St T=\"" + end + "\"><P>50 0 0</P><D>1 0 0</D></St></MovingElmt>"
                    "<FixedElmt Name=\"a\" ID=\"7\"><St T=\"0\"><P>1 0 0</P><D>0 0 0</D></St></FixedElmt>"
                    "<FixedElmt Name=\"b\" ID=\"8\"><St T=\"0\"><P>2 0 0</P><D>0 0 0</D></St></FixedElmt>"
                    "<FixedElmt Name=\"c\" ID=\"9\"><St T=\"0\"><P>3 0 0</P><D>0 0 0</D></St></FixedElmt>"
                    "</Frame></Frames></Simulation>");
}

// The host is held by pointer, unlike a plain member, so that a test can destroy it and reopen the
// saved project in a new one.
class SwarmcastSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ReleaseTestHost(); }
  void SetUp() override { host = std::make_unique<TZqTestHost>(); }
  // The plug-in goes first, as it still uses the host while it is being destroyed.
  void TearDown() override {
    plugin.reset();
    host.reset();
  }
  // The settings are stored before the plug-in is created, because it reads them in its
  // constructor. A project already open is kept and an empty text leaves its data alone, so a test
  // can also load the plug-in into a reopened project without overwriting what was saved.
  TZqSwarmcast& Load(const std::string& aSettings = {}) {
    if (!(*host)->Project()) (*host)->NewProject("swarm");
    if (!aSettings.empty()) Project().SetPluginData(DATA, "Settings", aSettings);
    plugin = Create<TZqSwarmcast>();
    return *plugin;
  }
  IZqProjectForRoad& Project() { return *ZqMust(ZqOpenProject(&host->Host())); }
  TZqHostWorld& World() { return *ZqMust((*host)->World()); }
  std::string Saved() {
    // Calls the step that runs before a project save and reads what it put into the project's
    // data. The project file itself is not written here.
    plugin->ProjectBeforeSave(folder.File("p.tvp"));
    return Project().GetPluginData(DATA, "Settings");
  }
  // Loads the file into the plug-in's list; the new simulation.
  SimulationClass& LoadFile(const std::string& aPath) {
    EXPECT_TRUE(plugin->Simulations().LoadFromFile(aPath, _Quorvel, 0));
    return *plugin->Simulations().p_List.back();
  }

  // Declared first and so destroyed last: the folder is still there while the plug-in and the host
  // go.
  TZqTempFolder folder;
  std::unique_ptr<TZqTestHost> host;
  Owned<TZqSwarmcast> plugin;
};

}  // namespace

// The text is compared as a whole, which fixes the order of the attributes and elements too.
// InitAnimation runs before saving, so the empty list and the speed of 100 come from loaded state
// and not from a stored document.
TEST_F(SwarmcastSettingsTest, AProjectWithoutDataReadsTheDefaultsAndWritesThemBack) {
  TZqSwarmcast& p = Load();
  EXPECT_FALSE(p.GetAntiCollision());
  EXPECT_TRUE(p.GetBackToRawSimulation());
  EXPECT_FALSE(p.GetUnlimitedSearch());
  EXPECT_FALSE(p.GetTerravoxTakeOver());
  EXPECT_EQ(p.GetCollisionRadius(), 250);
  EXPECT_TRUE(p.Profiles().empty());
  EXPECT_TRUE(p.EntityTypes().empty());
  p.InitAnimation();
  EXPECT_EQ(p.Simulations().Count(), 0);
  EXPECT_EQ(p.GetSpeed(), 100);
  EXPECT_EQ(Saved(),
            "<SwarmcastSettings CollisionRadius=\"250\" AntiCollision=\"false\" UnlimitedSearch=\"false\" "
            "TerravoxTakeOver=\"false\" BackToRawSimulation=\"true\"><Profiles/><ElementTypes/><Simulations/>"
            "<Playlist speed=\"100\"/></SwarmcastSettings>");
}

// Letter case does not matter, so "TRUE" and "True" are read as true. "no" and "1" are not
// accepted and leave the defaults, true and false; "9.5" is no whole number and leaves 250. "no"
// is tried on an option whose default is true, so reading it as false would show.
TEST_F(SwarmcastSettingsTest, OptionsThatDoNotConvertTakeTheirDefaults) {
  TZqSwarmcast& p =
      Load("<SwarmcastSettings AntiCollision=\"TRUE\" BackToRawSimulation=\"no\" UnlimitedSearch=\"True\" "
           "TerravoxTakeOver=\"1\" CollisionRadius=\"9.5\"/>");
  EXPECT_TRUE(p.GetAntiCollision());
  EXPECT_TRUE(p.GetBackToRawSimulation());
  EXPECT_TRUE(p.GetUnlimitedSearch());
  EXPECT_FALSE(p.GetTerravoxTakeOver());
  EXPECT_EQ(p.GetCollisionRadius(), 250);
}

TEST_F(SwarmcastSettingsTest, AnUnreadableDocumentBindsAnEmptyOneAndIsReported) {
  // A good document is bound first, with an option and a profile that differ from the defaults.
  // Anything left of it after the failed read would then be noticed.
  TZqSwarmcast& p = Load("<SwarmcastSettings AntiCollision=\"true\"><Profiles><Profile name=\"x\"/></Profiles>"
                         "</SwarmcastSettings>");
  ASSERT_EQ(p.Profiles().size(), 1u);
  ASSERT_TRUE(p.GetAntiCollision());
  // The log is searched from here on, so only a message written by the second read can satisfy the
  // test.
  const size_t logStart = host->LogText().size();
  Project().SetPluginData(DATA, "Settings", "<SwarmcastSettings AntiCollision=\"true\"><Profiles>");
  // Makes the plug-in read the settings again, now from a text whose elements are never closed.
  p.ProjectCreated();
  EXPECT_NE(host->LogText().find("Swarmcast settings of the project could not be read", logStart), std::string::npos);
  EXPECT_TRUE(p.Profiles().empty()) << "nothing of the previous document";
  EXPECT_FALSE(p.GetAntiCollision());
  // After the failure the plug-in still has a document it can write, with an empty profile list.
  EXPECT_EQ(Saved().find("<Profiles/>") != std::string::npos, true);
}

TEST_F(SwarmcastSettingsTest, ModelNumbersFollowFirstUseAndMissingOnesReadAsNone) {
  TZqSwarmcast& p = Load();
  TZqHostThreeDeeModel* sedan = World().AddModel("Sedan");
  TZqHostThreeDeeModel* unused = World().AddModel("Unused");
  TZqHostThreeDeeModel* trailer = World().AddModel("Trailer");
  // A number left from an earlier save. Saving clears it because no profile uses this model, so it
  // cannot clash with the numbers given out anew.
  unused->SetPluginData(DATA, "ModelID", "4");
  for (const char* name : {"first", "second"}) {
    p.Profiles().push_back(Create<ProfileClass>());
    p.Profiles().back()->name = name;
  }
  ProportionedModelClass* a = p.Profiles()[0]->AddModel();
  a->model = sedan;
  a->trailer = trailer;
  a->weight = 3;
  ProportionedModelClass* b = p.Profiles()[1]->AddModel();
  b->model = sedan;
  p.Profiles()[1]->AddModel();  // neither model nor trailer
  p.EntityTypes().push_back(Create<InstanceTypeClass>("Car"));
  p.EntityTypes().back()->SetProfile(p.Profiles()[1].get());
  p.EntityTypes().push_back(Create<InstanceTypeClass>("Loose"));
  // Numbers start at 1 and follow the order of first use: sedan gets 1, its trailer 2, and sedan
  // keeps 1 in the second profile. A missing model or trailer is written as -1. Element types name
  // their profile by its place counted from 0, so "Car" gets 1 and "Loose", having none, gets -1.
  const std::string saved = Saved();
  EXPECT_NE(saved.find("<Profiles><Profile name=\"first\"><ProfileOption modelID=\"1\" TrailerID=\"2\" weight=\"3\"/>"
                       "</Profile><Profile name=\"second\"><ProfileOption modelID=\"1\" TrailerID=\"-1\" weight=\"1\"/>"
                       "<ProfileOption modelID=\"-1\" TrailerID=\"-1\" weight=\"1\"/></Profile></Profiles>"
                       "<ElementTypes><ElementType name=\"Car\" profile=\"1\"/><ElementType name=\"Loose\" "
                       "profile=\"-1\"/></ElementTypes>"),
            std::string::npos)
      << saved;
  EXPECT_EQ(sedan->GetPluginData(DATA, "ModelID"), "1");
  EXPECT_EQ(trailer->GetPluginData(DATA, "ModelID"), "2");
  EXPECT_EQ(unused->GetPluginData(DATA, "ModelID"), "");

  // Read back (event 73 again, types not doubled): the same models, none
  // for -1, the types' profiles.
  p.ProjectCreated();
  ASSERT_EQ(p.Profiles().size(), 2u);
  // Taken as IZqDBObject first, so that the addresses compared belong to the same base of the
  // object as the stored pointers.
  IZqDBObject& sedanObject = *sedan;
  IZqDBObject& trailerObject = *trailer;
  EXPECT_EQ(p.Profiles()[0]->p_PropModel[0]->model, &sedanObject);
  EXPECT_EQ(p.Profiles()[0]->p_PropModel[0]->trailer, &trailerObject);
  EXPECT_EQ(p.Profiles()[0]->p_PropModel[0]->weight, 3);
  EXPECT_EQ(p.Profiles()[1]->p_PropModel[1]->model, nullptr);
  EXPECT_EQ(p.Profiles()[1]->p_PropModel[1]->trailer, nullptr);
  ASSERT_EQ(p.EntityTypes().size(), 2u);
  EXPECT_EQ(p.EntityTypes()[0]->GetProfile(), p.Profiles()[1].get());
  EXPECT_EQ(p.EntityTypes()[1]->GetProfile(), nullptr);
}

TEST_F(SwarmcastSettingsTest, StoredNumbersAreLookedUpWhateverTheirSize) {
  // Loaded without settings, since the models have to carry their numbers before the document
  // naming them is read by ProjectCreated.
  Load();
  TZqHostThreeDeeModel* huge = World().AddModel("Huge");
  huge->SetPluginData(DATA, "ModelID", "2000000000");
  // A negative number means none even when a model carries it, so the entry asking for -3 must
  // stay empty. Its trailer number 5 is carried by no model and gives null as well.
  World().AddModel("Bad")->SetPluginData(DATA, "ModelID", "-3");
  Project().SetPluginData(DATA, "Settings",
                          "<SwarmcastSettings><Profiles><Profile name=\"p\"><ProfileOption modelID=\"2000000000\" "
                          "TrailerID=\"2000000000\" weight=\"1\"/><ProfileOption modelID=\"-3\" TrailerID=\"5\" "
                          "weight=\"1\"/></Profile></Profiles></SwarmcastSettings>");
  plugin->ProjectCreated();
  ASSERT_EQ(plugin->Profiles().size(), 1u);
  const auto& models = plugin->Profiles()[0]->p_PropModel;
  IZqDBObject& hugeObject = *huge;
  EXPECT_EQ(models[0]->model, &hugeObject);
  EXPECT_EQ(models[0]->trailer, &hugeObject) << "a 3D model may pull a trailer";
  EXPECT_EQ(models[1]->model, nullptr);
  EXPECT_EQ(models[1]->trailer, nullptr);
}

TEST_F(SwarmcastSettingsTest, UnloadedSimulationsAndPlaylistAreKeptAsRead) {
  // The attribute "odd" means nothing to the plug-in. It survives only if the stored elements are
  // written back as they were read, not rebuilt from simulations.
  const std::string stored =
      "<Simulations><Simulation scale=\"1\" odd=\"kept\"><Source filepath=\"x\\y.xml\"/></Simulation></Simulations>"
      "<Playlist speed=\"50\"><Item index=\"0\" starttime=\"2\" timescale=\"1\" color=\"3\"/></Playlist>";
  TZqSwarmcast& p = Load("<SwarmcastSettings AntiCollision=\"false\"><Profiles/><ElementTypes/>" + stored +
                         "</SwarmcastSettings>");
  // The changed option shows that the document really was written anew around the kept part.
  // InitAnimation is not called, so the simulations are still unloaded at this point.
  p.SetAntiCollision(true);
  const std::string saved = Saved();
  EXPECT_NE(saved.find("AntiCollision=\"true\""), std::string::npos);
  EXPECT_NE(saved.find(stored), std::string::npos) << saved;
}

// Stored paths use backslashes, but both kinds of slash are read. From "a/b/c/p.tvp" the path
// "..\..\sim.xml" climbs from a/b/c to a and gives "a/sim.xml"; an absolute path ignores the
// project. The way back gives a path relative to the project's folder, also when the file lies
// above it.
TEST_F(SwarmcastSettingsTest, StoredPathsBelongToTheProjectFilesFolder) {
  const struct {
    const char* stored;
    const char* project;
    const char* file;
  } cases[] = {{"..\\..\\sim.xml", "a/b/c/p.tvp", "a/sim.xml"},
               {"sims\\s.xml", "/p/q/p.tvp", "/p/q/sims/s.xml"},
               {"../s.xml", "/p/q/p.tvp", "/p/s.xml"},
               {"/abs/s.xml", "/p/q/p.tvp", "/abs/s.xml"}};
  for (const auto& c : cases) EXPECT_EQ(TZqSwarmcast::SimulationFileOf(c.stored, c.project), c.file) << c.stored;
  EXPECT_EQ(TZqSwarmcast::StoredSimulationPath("/p/q/sims/s.xml", "/p/q/p.tvp"), "sims\\s.xml");
  EXPECT_EQ(TZqSwarmcast::StoredSimulationPath("/p/s.xml", "/p/q/p.tvp"), "..\\s.xml");
}

TEST_F(SwarmcastSettingsTest, AMissingFileIsShownAndTheOthersKeepTheirItems) {
  (*host)->NewProject("swarm");
  // The project is saved before the plug-in loads, because the relative paths below are resolved
  // from its file's folder.
  const std::string projectFile = folder.File("a/b/c/p.tvp");
  std::filesystem::create_directories(folder.File("a/b/c"));
  (*host)->SaveProject(projectFile);
  WriteText(folder, "a/sim.xml", SimulationText("Found"));
  // Its length gives more hundredths than a timeline value holds.
  WriteText(folder, "a/b/c/long.xml", SimulationText("Long", 3e7));
  // The stored places are 0 for the missing file, 1 for "Found" and 2 for "Long". With the first
  // gone, "Long" moves to place 1 in the list, yet the playlist item with index 2 must still find
  // it. Items therefore have to be matched by stored place and not by the place after loading.
  Load("<SwarmcastSettings><Simulations>"
       "<Simulation scale=\"1\" rotation=\"0\" transx=\"0\" transy=\"0\" transz=\"0\" atground=\"false\" north=\"3\" "
       "east=\"1\" coordsystem=\"0\" zoneleft=\"-1\" zonetop=\"-1\" zoneright=\"-1\" zonebottom=\"-1\">"
       "<Source fileformat=\"Quorvel\" filepath=\"gone.xml\" index=\"0\"/></Simulation>"
       "<Simulation scale=\"1\" rotation=\"0\" transx=\"0\" transy=\"0\" transz=\"0\" atground=\"false\" north=\"3\" "
       "east=\"1\" coordsystem=\"0\" zoneleft=\"-1\" zonetop=\"-1\" zoneright=\"-1\" zonebottom=\"-1\">"
       "<Source fileformat=\"Quorvel\" filepath=\"..\\..\\sim.xml\" index=\"0\"/></Simulation>"
       "<Simulation scale=\"1\" rotation=\"0\" transx=\"0\" transy=\"0\" transz=\"0\" atground=\"false\" north=\"3\" "
       "east=\"1\" coordsystem=\"0\" zoneleft=\"-1\" zonetop=\"-1\" zoneright=\"-1\" zonebottom=\"-1\">"
       "<Source fileformat=\"Quorvel\" filepath=\"long.xml\" index=\"0\"/></Simulation></Simulations>"
       "<Playlist speed=\"100\"><Item index=\"0\" starttime=\"0\" timescale=\"1\" color=\"1\"/>"
       "<Item index=\"2\" starttime=\"0\" timescale=\"1\" color=\"6\"/></Playlist></SwarmcastSettings>");
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  responder.ExpectMessage(folder.File("a/b/c/gone.xml") + " was not found.", mrOk);
  plugin->InitAnimation();
  responder.CheckAllAnswered();
  ASSERT_EQ(plugin->Simulations().Count(), 2);
  EXPECT_EQ(plugin->Simulations().GetSimulation(0)->GetName(), "Found");
  PlayListClass* playlist = plugin->Windows().PlayList();
  ASSERT_NE(playlist, nullptr);
  ASSERT_EQ(playlist->Count(), 1) << "the missing simulation's item goes, the other keeps its own";
  SimulationClass* longOne = plugin->Simulations().GetSimulation(1);
  EXPECT_EQ(playlist->GetSimulation(0), longOne);
  const auto* item = plugin->Windows().PlaylistItem(longOne);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->color, 6);
  // A length of 3e7 would be 3e9 hundredths, more than a 32-bit value holds, so the duration stops
  // at the largest one.
  EXPECT_EQ(item->duration, INT32_MAX);
}

// One test for the whole round trip: values are set through the objects, the saved text is
// checked, then plug-in and host are destroyed and the same values are read from the file alone.
TEST_F(SwarmcastSettingsTest, PlacementBindingsTypesAndPlaylistSurviveAFreshHost) {
  const std::string projectFile = folder.File("p.tvp");
  WriteText(folder, "one.xml", SimulationText("One"));
  WriteText(folder, "two.xml", SimulationText("Two", 20));
  {
    TZqSwarmcast& p = Load();
    TZqHostThreeDeeModel* sedan = World().AddModel("Sedan");
    std::vector<TZqHostModelInstance*> signals;
    for (int i = 0; i < 4; ++i) {
      signals.push_back(World().AddModelInstance(World().AddModel("Signal", ZqModelKind::Scenery), {}));
      signals.back()->SetName("signal " + std::to_string(i));
    }
    p.Profiles().push_back(Create<ProfileClass>());
    p.Profiles().back()->name = "Sedans";
    p.Profiles().back()->AddModel()->model = sedan;
    p.EntityTypes().push_back(Create<InstanceTypeClass>("Car"));
    p.EntityTypes().back()->SetProfile(p.Profiles().back().get());
    // Called before files are added: until the stored simulations and playlist have been loaded,
    // saving writes back what was read rather than the current lists.
    p.InitAnimation();
    SimulationClass& one = LoadFile(folder.File("one.xml"));
    SimulationClass& two = LoadFile(folder.File("two.xml"));
    one.GetBasicTransform()->SetScale(2);
    one.GetBasicTransform()->SetAngle(_Degree, 30);
    // 0.1 has no exact binary form, and the reloaded translation is compared for equality. The
    // stored text must therefore carry enough digits to give back the same float.
    one.GetBasicTransform()->translation = {1.5f, 0.1f, -2, 0};
    one.SetAtGroundLevel(true);
    one.SetZone({10, 20, 30, 40});
    SpatialTransformationClass& extra = *one.AddTransformation();
    extra.automaticCenter = false;
    extra.p_center = {3, 4, 5, 0};
    extra.p_rotation = {0, 0, 45, 0};
    extra.SetScale(0.5);
    extra.targetZone = {1, 2, 3, 4};
    extra.north = _Xo;
    extra.east = _oY;
    // An automatic centre keeps its stored one unset.
    SpatialTransformationClass& automatic = *one.AddTransformation();
    automatic.automaticCenter = true;
    // A centre whose coordinates are no number counts as not initialized, and it must come back
    // from the file in that state instead of as zero.
    automatic.p_center = {std::nanf(""), std::nanf(""), 0, 0};
    // Three bound in the first, one in the second: numbers 0 to 2, then 3.
    for (int i = 0; i < 3; ++i) one.GetElements()->GetElement(i + 1)->Associate(signals[static_cast<size_t>(i)]);
    two.GetElements()->GetElement(2)->Associate(signals[3]);
    // Only the second simulation enters the playlist, so its item has to be written with index 1,
    // its place among the simulations, and not 0, its place in the playlist.
    p.Windows().AddToPlayList(&two);
    two.SetScaledStart(5);
    p.Windows().SetPlaylistItemColor(&two, 4);
    p.SetSpeed(250);
    (*host)->SaveProject(projectFile);
    const std::string saved = Project().GetPluginData(DATA, "Settings");
    EXPECT_NE(saved.find("<FixedElements><FixedElement id=\"7\" model=\"0\"/><FixedElement id=\"8\" model=\"1\"/>"
                         "<FixedElement id=\"9\" model=\"2\"/></FixedElements>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<FixedElements><FixedElement id=\"8\" model=\"3\"/></FixedElements>"), std::string::npos);
    EXPECT_NE(saved.find("<Source fileformat=\"Quorvel\" filepath=\"one.xml\" index=\"0\"/>"), std::string::npos);
    EXPECT_NE(saved.find("<Playlist speed=\"250\"><Item index=\"1\" starttime=\"5\" timescale=\"1\" color=\"4\"/>"),
              std::string::npos);
    // The same number is kept on the instance itself. On opening, a fixed element finds its
    // instance by matching the two sides.
    EXPECT_EQ(signals[3]->GetPluginData(DATA, "FixedID"), "3");
    // Plug-in first, then host: nothing held in memory is left, and what follows depends on the
    // project file and the simulation files next to it.
    plugin.reset();
    host.reset();
  }
  host = std::make_unique<TZqTestHost>();
  (*host)->OpenProject(projectFile);
  // Load finds the reopened project and gets no settings, so the data read from the file stay as
  // they are.
  TZqSwarmcast& p = Load();
  ASSERT_EQ(p.EntityTypes().size(), 1u);
  ASSERT_NE(p.EntityTypes()[0]->GetProfile(), nullptr);
  EXPECT_EQ(Supports<IZqModelResource>(p.EntityTypes()[0]->GetProfile()->p_PropModel[0]->model)->GetName(), "Sedan");
  p.InitAnimation();
  ASSERT_EQ(p.Simulations().Count(), 2);
  SimulationClass& one = *p.Simulations().GetSimulation(0);
  SimulationClass& two = *p.Simulations().GetSimulation(1);
  EXPECT_EQ(one.GetBasicTransform()->GetScale(), 2);
  // Checked with a small tolerance because the angle is converted to and from degrees, while the
  // other values must match exactly.
  EXPECT_NEAR(one.GetBasicTransform()->GetAngle(_Degree), 30, 1e-5);
  EXPECT_EQ(one.GetBasicTransform()->translation, (GLPointType{1.5f, 0.1f, -2, 0}));
  EXPECT_TRUE(one.GetAtGroundLevel());
  EXPECT_EQ(one.GetZone(), (TDoubleRect{10, 20, 30, 40}));
  ASSERT_EQ(one.GetNumberOfTransformations(), 2);
  EXPECT_TRUE(one.GetTransformation(1)->automaticCenter);
  EXPECT_TRUE(one.GetTransformation(1)->CenterNotInitialized());
  const SpatialTransformationClass& extra = *one.GetTransformation(0);
  EXPECT_EQ(extra.p_center, (GLPointType{3, 4, 5, 0}));
  EXPECT_EQ(extra.p_rotation, (GLPointType{0, 0, 45, 0}));
  EXPECT_EQ(extra.GetScale(), 0.5);
  EXPECT_EQ(extra.targetZone, (TDoubleRect{1, 2, 3, 4}));
  EXPECT_EQ(extra.north, _Xo);
  EXPECT_EQ(extra.east, _oY);
  EXPECT_EQ(one.GetNumberOfFixedAssociated(), 3);
  // The number on each instance led back to its own element, so the names must come in the order
  // they were bound; a mix-up between simulations would show here or at "signal 3".
  for (int i = 0; i < 3; ++i) {
    IZqModelInstance* bound = one.GetElements()->GetElement(i + 1)->p_Model;
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetName(), "signal " + std::to_string(i));
  }
  ASSERT_NE(two.GetElements()->GetElement(2)->p_Model, nullptr);
  EXPECT_EQ(two.GetElements()->GetElement(2)->p_Model->GetName(), "signal 3");
  PlayListClass* playlist = p.Windows().PlayList();
  ASSERT_EQ(playlist->Count(), 1);
  EXPECT_EQ(playlist->GetSimulation(0), &two);
  EXPECT_DOUBLE_EQ(two.GetScaledStart(), 5);
  EXPECT_EQ(p.Windows().PlaylistItemColor(&two), 4);
  EXPECT_DOUBLE_EQ(p.GetSpeed(), 250);
  // Element 0 is the car, whose type in the simulation file is "Car". It has to share the profile
  // of the project's type of that name.
  EXPECT_EQ(one.GetElements()->GetElement(0)->p_InstanceType->GetProfile(), p.EntityTypes()[0]->GetProfile())
      << "elements get their types' profiles";
}

TEST_F(SwarmcastSettingsTest, AStoredValueThatDoesNotConvertEndsTheLoadAndTheStoredListStays) {
  (*host)->NewProject("swarm");
  (*host)->SaveProject(folder.File("p.tvp"));
  // The simulation file exists and is complete, so the scale "big" is the one thing that can end
  // the load.
  WriteText(folder, "sim.xml", SimulationText("Found"));
  const std::string stored =
      "<Simulations><Simulation scale=\"big\"><Source fileformat=\"Quorvel\" filepath=\"sim.xml\" index=\"0\"/>"
      "</Simulation></Simulations><Playlist speed=\"50\"/>";
  TZqSwarmcast& p = Load("<SwarmcastSettings>" + stored + "</SwarmcastSettings>");
  const size_t logStart = host->LogText().size();
  p.InitAnimation();
  EXPECT_NE(host->LogText().find("'big' of the attribute \"scale\" of \"Simulation\" is not a valid floating point value",
                                 logStart),
            std::string::npos);
  // The failed load still counts as done, so the same error does not come back with each later
  // call.
  EXPECT_TRUE(p.SimulationsAndPlaylistLoaded()) << "not loaded twice";
  // Saving must write the stored list and not the empty one left by the broken-off load, or one
  // unreadable value would cost the project its simulations.
  const std::string saved = Saved();
  EXPECT_NE(saved.find(stored), std::string::npos) << saved;
}
