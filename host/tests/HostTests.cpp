// The stand-in host: projects and plug-in data, events, user variables and
// the module loader.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "Tour.h"

namespace {

// The project file consists of lines with tab-separated fields, so a value holding tabs, line
// breaks and backslashes comes back intact only if it is escaped on saving and unescaped on
// loading. Data is kept per plug-in id and key: 38 and 26 both use "Model" without mixing.
TEST(HostProject, PluginDataSurvivesSaveAndReopen) {
  TZqTestHost host;
  host->NewProject("Kreuzung Süd");
  IZqProjectForRoad* project = host->GetProject();
  const std::string tricky = "line one\nline\ttwo \\ back\r\nend: 日本語 ÄÖÜ";
  project->SetPluginData(38, "Model", tricky);
  project->SetPluginData(38, "Settings", "");
  project->SetPluginData(26, "Model", "other plug-in");
  project->SetPluginData(44, "key with spaces", "x");
  const std::string file = host.Folder().File("p.tvp");
  host->SaveProject(file);
  // Closing first makes sure that what is read afterwards comes from the file, not from the
  // project still in memory.
  host->CloseProject();
  EXPECT_EQ(host->GetProject(), nullptr);

  host->OpenProject(file);
  project = host->GetProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetName(), "Kreuzung Süd");
  EXPECT_EQ(project->GetPluginData(38, "Model"), tricky);
  EXPECT_EQ(project->GetPluginData(26, "Model"), "other plug-in");
  EXPECT_EQ(project->GetPluginData(44, "key with spaces"), "x");
  // A key that was never set reads as an empty string instead of throwing.
  EXPECT_EQ(project->GetPluginData(38, "Missing"), "");
  // Loading fills in the name and the data, yet a project just opened must not count as changed.
  EXPECT_FALSE(project->GetModified());

  // Clearing goes by plug-in id and leaves the data of id 26 alone.
  project->ClearPluginData(38);
  EXPECT_EQ(project->GetPluginData(38, "Model"), "");
  EXPECT_EQ(project->GetPluginData(26, "Model"), "other plug-in");
}

TEST(HostProject, BadFileLeavesTheOpenProject) {
  TZqTestHost host;
  host->NewProject("kept");
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "not a Terravox project file"},
      {"TerravoxProject\t3\n", "line 1: unknown project file version \"3\""},
      {"TerravoxProject\t1\ndata\tproject\tx\tk\tv\n", "line 2: bad data id \"x\""},
      {"TerravoxProject\t1\ndata\tproject\t38\tk\n", "line 2: missing field"},
      {"TerravoxProject\t1\nname\tbad\\q\n", "line 2: unknown escape"},
      // A version 1 file holds no world.
      {"TerravoxProject\t1\ncontext\t{00000000-0000-0000-0000-000000000001}\tC\n", "line 2: unknown record"},
      {"TerravoxProject\t2\nname\tn\nlamp\t1\n", "line 3: unknown record"},
      {"TerravoxProject\t2\nsun\t0\t0\t0\t4x\n", "line 2: bad number \"4x\""},
      {"TerravoxProject\t2\nsun\t0\t0\t0\tNAN\n", "line 2: bad number \"NAN\""},
      {"TerravoxProject\t2\nintersection\t{0}\tX\t0\t0\t0\t5\n", "line 2: bad GUID \"{0}\""},
      {"TerravoxProject\t2\ninstance\t{00000000-0000-0000-0000-000000000001}\tmodel\t1\tI\t"
       "{00000000-0000-0000-0000-000000000002}\t0\t0\t0\t0\t0\t0\t1\t0\n",
       "line 2: unknown model {00000000-0000-0000-0000-000000000002}"},
      {"TerravoxProject\t2\ndata\tinstance:{00000000-0000-0000-0000-000000000009}\t1\tk\tv\n",
       "line 2: unknown object \"instance:{00000000-0000-0000-0000-000000000009}\""},
  };
  for (const auto& c : cases) {
    const std::string file = host.Folder().File("bad.tvp");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the project is opened. Binary mode keeps the line ends as written.
    std::ofstream(file, std::ios::binary) << c.text;
    try {
      host->OpenProject(file);
      // Reached only when the file was accepted. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    // Checked after each file: a load that fails halfway must neither close nor replace the open
    // project. The assertion also guards the dereference that follows.
    ASSERT_NE(host->GetProject(), nullptr);
    EXPECT_EQ(host->GetProject()->GetName(), "kept");
  }
  EXPECT_THROW(host->OpenProject(host.Folder().File("missing.tvp")), EZqError);
}

TEST(HostEvents, HandlersRunInOrderAddedAndGoByOwner) {
  TZqTestHost host;
  std::vector<std::string> calls;
  // Only the addresses of these two serve, as owner keys; their values are not used.
  int a = 0, b = 0;
  HookEvent<ZqEvent::TimeStep>(&host.Host(), &a, [&](double dt) { calls.push_back("a" + std::to_string(dt)); });
  HookEvent<ZqEvent::TimeStep>(&host.Host(), &b, [&](double) { calls.push_back("b"); });
  HookEvent<ZqEvent::NewProject>(&host.Host(), &a, [&] { calls.push_back("a-new"); });
  HookEvent<ZqEvent::TimeStep>(&host.Host(), &a, [&](double) { calls.push_back("a2"); });
  host->Step(0.5);
  // The handlers of both owners interleave in the order they were added. std::to_string writes six
  // decimals, hence "a0.500000".
  EXPECT_EQ(calls, (std::vector<std::string>{"a0.500000", "b", "a2"}));

  calls.clear();
  // Removes both time-step handlers of this owner in one call, but not its handler for another
  // event, which still runs below.
  UnhookEvent(&host.Host(), ZqEvent::TimeStep, &a);
  host->Step(0.5);
  host->NewProject("p");
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a-new"}));
  // Two steps of 0.5 add up; creating a project between them and the check does not reset the
  // clock.
  EXPECT_DOUBLE_EQ(host->Now(), 1.0);
}

TEST(HostEvents, ProjectLifecycleRaisesItsEvents) {
  TZqTestHost host;
  std::vector<std::string> calls;
  int owner = 0;
  HookEvent<ZqEvent::NewProject>(&host.Host(), &owner, [&] { calls.push_back("new"); });
  HookEvent<ZqEvent::ProjectDestroy>(&host.Host(), &owner, [&] { calls.push_back("destroy"); });
  HookEvent<ZqEvent::ProjectLoaded>(&host.Host(), &owner, [&] { calls.push_back("loaded"); });
  HookEvent<ZqEvent::BeforeSaveProject>(&host.Host(), &owner,
                                        [&](const std::string& f) { calls.push_back("save " + f); });
  host->NewProject("p");
  const std::string file = host.Folder().File("p.tvp");
  host->SaveProject(file);
  // Opening over an open project first destroys the old one, then raises the new-project event and
  // after that the loaded event. The first NewProject had nothing to destroy, so the list starts
  // with "new".
  host->OpenProject(file);
  host->CloseProject();
  EXPECT_EQ(calls, (std::vector<std::string>{"new", "save " + file, "destroy", "new", "loaded", "destroy"}));
}

// Valid indices are 0 to 511, and a variable that was never set reads 0. Both ends are written and
// then read again after the refused calls, to show that an index out of range changes no
// neighbour.
TEST(HostServices, UserVariablesAreBoundedAndShared) {
  TZqTestHost host;
  host->SetUserVariable(0, 1.5);
  host->SetUserVariable(511, -2);
  EXPECT_EQ(host->GetUserVariable(0), 1.5);
  EXPECT_EQ(host->GetUserVariable(511), -2);
  EXPECT_EQ(host->GetUserVariable(100), 0);
  for (int bad : {-1, 512, 100000}) {
    EXPECT_THROW(host->SetUserVariable(bad, 1), EZqError) << bad;
    EXPECT_THROW(host->GetUserVariable(bad), EZqError) << bad;
  }
  EXPECT_EQ(host->GetUserVariable(0), 1.5);
  EXPECT_EQ(host->GetUserVariable(511), -2);
}

// The inner block ends the host's life, after which both globals must be null again and not point
// at a destroyed object.
TEST(HostServices, GlobalsPointAtTheHostWhileItLives) {
  {
    TZqTestHost host;
    EXPECT_EQ(theApplicationServices, &host.Host());
    EXPECT_EQ(Supports<IZqApplicationServices>(ApplicationServices), &host.Host());
  }
  EXPECT_EQ(theApplicationServices, nullptr);
  EXPECT_EQ(ApplicationServices, nullptr);
}

// A module that cannot be loaded makes the call return false and leaves its reason in the log.
// Three different failures come first, so that the successful load shows they left the loader
// usable.
TEST(HostLoader, FailingModulesAreReportedAndTheOthersLoad) {
  TZqTestHost host;
  const std::string dir = TV_TEST_MODULE_DIR;
  EXPECT_FALSE(host->LoadPluginModule(dir + "/NoEntry.so"));
  EXPECT_FALSE(host->LoadPluginModule(dir + "/ThrowsOnLoad.so"));
  EXPECT_FALSE(host->LoadPluginModule(dir + "/Absent.so"));
  EXPECT_TRUE(host.LoadPlugin("Tilehaul"));
  const std::string log = host.LogText();
  EXPECT_NE(log.find("NoEntry.so not loaded: no registration entry"), std::string::npos) << log;
  EXPECT_NE(log.find("ThrowsOnLoad.so failed in LoadPlugin: device not found"), std::string::npos) << log;
  EXPECT_NE(log.find("Absent.so not loaded"), std::string::npos) << log;
  // The failed plug-in's object is not left registered.
  EXPECT_EQ(host->RegisteredObjectCount(), 1u);
}

TEST(HostTour, RunsAScriptAndStopsAtABadLine) {
  TZqTestHost host;
  ASSERT_TRUE(host.LoadPlugin("Tilehaul"));
  ASSERT_TRUE(host.LoadPlugin("Cuesheet"));
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script(
      "# a comment\n"
      "plugins\n"
      "objects {6ACB6E32-FC11-4A0D-B37D-EFAE88C143F3}\n"
      "project new Demo\n"
      "data set 38 Model a b c\n"
      "project save demo.tvp\n"
      "project open demo.tvp\n"
      "data get 38 Model\n"
      "step 0.1 3\n"
      "frobnicate\n"
      "echo never\n");
  // A script that stops at a bad line returns 1; the lines before it have already taken effect.
  EXPECT_EQ(tour.Run(script, "tour"), 1);
  const std::string log = host.LogText();
  for (const char* expected :
       {"name \"Tilehaul\" id \"Tilehaul\" version \"14.1.0\"", "objects supporting {6ACB6E32", "object of Tilehaul",
        "data 38 Model = \"a b c\"", "project \"Demo\" opened", "clock at 0.3 s", "tour:10: unknown command"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  // Only objects supporting the requested interface are listed, and the line after the bad one
  // must not have run.
  EXPECT_EQ(log.find("object of Cuesheet"), std::string::npos);
  EXPECT_EQ(log.find("never"), std::string::npos);
}

}  // namespace
