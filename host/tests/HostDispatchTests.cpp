// How the host dispatches events to the handlers of loaded modules: handlers
// removed during a dispatch, handlers that throw, handlers left behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "TestHost.h"
#include "Tour.h"

namespace {

// Each search resumes one character after the last hit, so overlapping matches count separately:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Leaky.so's first handler runs in both steps while its second, removed during the dispatch, stays
// silent. The unload then has to take out the handler still registered and name its event, 70, in
// the log.
TEST(HostDispatch, HandlerRemovedDuringADispatchDoesNotRunAndLeftHandlersArePurgedAtUnload) {
  TZqTestHost host;
  ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/Leaky.so"));
  host->NewProject("p");
  host->Step(0.1);
  host->Step(0.1);
  std::string log = host.LogText();
  EXPECT_EQ(Count(log, "first handler ran"), 2u) << log;
  EXPECT_EQ(Count(log, "second handler ran"), 0u) << log;
  host->UnloadAllPlugins();
  // The text read before the unload is a copy, so the log is fetched again to see the purge line.
  log = host.LogText();
  EXPECT_NE(log.find("plug-in Leaky.so left event handlers at unload: 70\n"), std::string::npos) << log;
  // The module is gone; its handler must not be called.
  host->Step(0.1);
  // The list is empty, and the count still stands at the 2 of the steps before the unload. A third
  // hit would mean a call into a module already closed.
  EXPECT_TRUE(host->GetEventHandlers(ZqEvent::TimeStep).empty());
  EXPECT_EQ(Count(host.LogText(), "first handler ran"), 2u);
}

// The load fails after the module has registered a handler. The step comes before the log is read,
// so a handler still registered would have had its chance to print "broken handler ran".
TEST(HostDispatch, HandlersOfAFailedLoadPluginArePurged) {
  TZqTestHost host;
  EXPECT_FALSE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/ThrowsOnLoad.so"));
  host->Step(0.1);
  const std::string log = host.LogText();
  EXPECT_NE(log.find("plug-in ThrowsOnLoad.so left event handlers after a failed LoadPlugin: 70\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("broken handler ran"), std::string::npos) << log;
}

// One handler throws and another follows it in the same dispatch. The host logs the failure with
// event and module, goes on to the next handler, finishes the frame, and then lets Step throw.
TEST(HostDispatch, ThrowingHandlerIsReportedTheStepRunsOnThenTheErrorIsRaised) {
  TZqTestHost host;
  ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/ThrowsInHandler.so"));
  host->NewProject("p");
  // The address of owner serves as the key for the frame-end handler. The value it holds does not
  // matter.
  int owner = 0, frameEnds = 0;
  host->LogServer().AddFrameEndHandler(&owner, [&] { ++frameEnds; });
  // Logging is started for this owner's frame-end method, so that frameEnds can show whether the
  // frame was completed.
  host->LogServer().StartLogging({{&owner, TZqLogMethodKind::FrameEnd}});
  EXPECT_THROW(
      {
        try {
          host->Step(0.1);
        } catch (const EZqError& e) {
          // The text is checked here and the exception thrown on, so that EXPECT_THROW outside can
          // still check its type.
          EXPECT_STREQ(e.what(), "the gauge broke");
          throw;
        }
      },
      EZqError);
  const std::string log = host.LogText();
  EXPECT_NE(log.find("event 70 handler of ThrowsInHandler.so failed: the gauge broke\n"), std::string::npos) << log;
  EXPECT_NE(log.find("next handler ran"), std::string::npos) << log;
  // The step ran to its end: the frame was logged and the clock moved.
  EXPECT_EQ(frameEnds, 1);
  // One step of 0.1 from a clock at 0: the time moved on although Step threw.
  EXPECT_DOUBLE_EQ(host->Now(), 0.1);
  // The failure was raised once; the next step fails afresh.
  EXPECT_THROW(host->Step(0.1), EZqError);
  // With the module's handlers gone the next step must not throw. It stands without a macro
  // because an escaping exception fails the test by itself.
  host->UnloadAllPlugins();
  host->Step(0.1);
  // The host is declared first and so outlives owner and frameEnds, which the handler refers to.
  // The handler is taken out before they go.
  host->LogServer().RemoveFrameEndHandler(&owner);
}

// The first owner's handler unhooks the second owner's while the event is being raised. The second
// must stay uncalled even though it was registered when the dispatch began.
TEST(HostDispatch, RemovalDuringADispatchHoldsForListsTakenThroughGetEventHandlers) {
  TZqTestHost host;
  int owner1 = 0, owner2 = 0, ran2 = 0;
  IZqApplicationServices* services = &host.Host();
  HookEvent<ZqEvent::JoystickButtonDown>(services, &owner1,
                                         [&](int) { UnhookEvent(services, ZqEvent::JoystickButtonDown, &owner2); });
  HookEvent<ZqEvent::JoystickButtonDown>(services, &owner2, [&](int) { ++ran2; });
  RaiseEvent<ZqEvent::JoystickButtonDown>(services, 3);
  EXPECT_EQ(ran2, 0);
  // Only the first owner is left to unhook, since its own handler has already removed the second.
  UnhookEvent(services, ZqEvent::JoystickButtonDown, &owner1);
}

// The tour names events by number: 58 reaches the StopScenario handler and 62 the
// JoystickButtonDown handler. An object argument is written as a kind word and a name, a number as
// it is, so "event 58 scenario S1 1" arrives as the scenario S1 and the code 1.
TEST(HostDispatch, TheToursEventCommandPassesTypedArguments) {
  TZqTestHost host;
  host->NewProject("p");
  host->Project()->World().AddScenario("S1");
  IZqApplicationServices* services = &host.Host();
  int owner = 0;
  std::string heard;
  HookEvent<ZqEvent::StopScenario>(services, &owner, [&](IZqScenarioClass* s, int32_t code) {
    heard += "stop " + s->GetName() + " " + std::to_string(code) + ";";
  });
  HookEvent<ZqEvent::JoystickButtonDown>(services, &owner,
                                         [&](int button) { heard += "button " + std::to_string(button) + ";"; });
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("event 58 scenario S1 1");
  tour.Execute("event 62 5");
  EXPECT_EQ(heard, "stop S1 1;button 5;");
  // Each error is a part of the expected message, not the whole. The lines cover an argument too
  // few, one too many, a word for a number, an unknown scenario and a wrong kind word.
  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"event 62", "missing whole-number argument (usage: event N"},
      {"event 62 5 6", "unexpected \"6\" (usage: event N"},
      {"event 62 five", "bad whole-number argument \"five\""},
      {"event 58 scenario S2 0", "no scenario \"S2\""},
      {"event 58 car S1 0", "bad scenario or none \"car\""},
  };
  for (const auto& r : refused) {
    try {
      tour.Execute(r.line);
      // Reached only when Execute accepted the line without throwing.
      ADD_FAILURE() << "accepted: " << r.line;
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << r.line << ": " << e.what();
    }
  }
  // Unchanged text shows that none of the refused lines got as far as a handler.
  EXPECT_EQ(heard, "stop S1 1;button 5;");
  UnhookEvent(services, ZqEvent::StopScenario, &owner);
  UnhookEvent(services, ZqEvent::JoystickButtonDown, &owner);
}

namespace {

// One module and how its load ends. The text in when is what the host's report lines say about the
// moment of the purge.
struct TLeftBehindCase {
  const char* module;
  bool loads;
  const char* when;
};

class HostLeftBehind : public testing::TestWithParam<TLeftBehindCase> {};

}  // namespace

// Everything a module registered and left is taken out and reported before
// the module is closed; nothing of it runs afterwards.
TEST_P(HostLeftBehind, RegistrationsArePurgedAndReportedThenNothingOfTheModuleRuns) {
  const TLeftBehindCase& c = GetParam();
  const std::string file = std::string(TV_TEST_MODULE_DIR) + "/" + c.module + ".so";
  {
    TZqTestHost host;
    host->NewProject("p");
    // The car is removed again near the end, after the purge, to give callbacks that were left
    // behind an occasion to run.
    host->Scene().SetDrivenCar(ZqMust(host->Scene().AddCar("Ego", 10, 5, 1), "car"));
    ASSERT_EQ(host->LoadPluginModule(file), c.loads) << host.LogText();
    if (c.loads) {
      // What it left is live until it goes.
      host->Step(0.1);
      EXPECT_NE(host.LogText().find("left drive-input callback ran"), std::string::npos) << host.LogText();
      EXPECT_NE(host.LogText().find("left frame end ran"), std::string::npos) << host.LogText();
      host->UnloadAllPlugins();
    }
    std::string log = host.LogText();
    const std::string prefix = std::string("plug-in ") + c.module + ".so left ";
    // The % stands for the moment of the purge. With LeavesEverything the second line becomes
    // "plug-in LeavesEverything.so left waypoint commands at unload: 1".
    for (const char* line : {"log-server methods %: 2\n", "waypoint commands %: 1\n", "ribbon groups %: 1\n",
                             "menu items %: 1\n", "world-object callbacks %: 4\n"}) {
      std::string expected = prefix + line;
      expected.replace(expected.find('%'), 1, c.when);
      EXPECT_NE(log.find(expected), std::string::npos) << expected << " in\n" << log;
    }
    // RTLD_NOLOAD loads nothing and gives a handle only for a library that is already open, so
    // null proves that the host has closed the module.
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is still open";

    // A baseline is needed because handlers that ran while the module was loaded have printed such
    // lines. The steps, the menu click, the car's removal and the closing of the project must add
    // none.
    const size_t ranBefore = Count(log, " ran\n");
    host->Step(0.1);
    host->Step(0.1);
    EXPECT_FALSE(host->MainForm().ClickMenuItem("Left behind"));
    EXPECT_TRUE(host->GetWaypointCommands().empty());
    EXPECT_FALSE(host->LogServer().IsLogging());
    EXPECT_EQ(host->MainForm().DescribeRibbon().find("LeftBehind"), std::string::npos);
    EXPECT_TRUE(host->Scene().RemoveCar("Ego"));
    host->CloseProject();
    EXPECT_EQ(Count(host.LogText(), " ran\n"), ranBefore) << host.LogText();
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, HostLeftBehind,
                         testing::Values(TLeftBehindCase{"LeavesEverything", true, "at unload"},
                                         TLeftBehindCase{"LeavesEverythingThenThrows", false,
                                                         "after a failed LoadPlugin"}),
                         [](const testing::TestParamInfo<TLeftBehindCase>& param) {
                           // The module name becomes part of the test name, so it must be unique
                           // in the list and hold only letters, digits and underscores.
                           return std::string(param.param.module);
                         });
