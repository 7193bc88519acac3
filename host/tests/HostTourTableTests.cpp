// The tour's command table: help, argument errors quoting the usage, and the
// commands that build the world.
#include <gtest/gtest.h>

#include <sstream>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

// Feeds command lines to a TZqTour on a fresh test host and checks what comes back in three ways:
// the log text, the EZqError a refused line raises, and the state of the host's world, project or
// forms. Single lines go through Execute, which throws on a bad line, while whole scripts go
// through Run, whose result must be 0 before anything else is checked. Later script lines lean on
// earlier ones, since a project has to exist before models, and models before the cars that name
// them.
TEST(HostTourTable, HelpPrintsEveryUsage) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  tour.Execute("help");
  const std::string log = host.LogText();
  // The newline is part of the search, so a usage counts as found just where it runs to the end of
  // its line, not where it is merely the beginning of a longer one.
  for (const TZqTourCommand& c : tour.Commands()) EXPECT_NE(log.find(c.usage + "\n"), std::string::npos) << c.name;
}

// The cases also pin the order of the checks. The first line is refused for its colour, so no
// model "Red" exists, yet "car add Ego Red 1 2" complains of the missing heading: arguments are
// read before the model is looked up. "car add Ego Nobody 1 2 3" has all its arguments and so gets
// as far as the lookup.
TEST(HostTourTable, ArgumentErrorsQuoteTheUsage) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // With a project open, the lines below fail on their own arguments and not for want of a
  // project.
  tour.Execute("project new p");
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"model add Red car 4 1.5 1.5 red", "bad colour \"red\" (RRGGBB) (usage: model add NAME car|truck|"},
      {"model add Red boat 4 1.5 1.5 ff0000", "bad model kind \"boat\" (usage: model add"},
      {"road add Main straight", "missing road length (usage: road add NAME straight LEN"},
      {"road add Main curve 50 0", "a curve's radius must not be 0 (usage: road add"},
      {"car add Ego Red 1 2", "missing heading (usage: car add NAME MODEL X Z HEADING [SPEED] | trailer NAME"},
      {"car add Ego Red 1 2 nan", "heading must be a finite number, not \"nan\" (usage: car add"},
      {"simulation jump", "bad simulation command \"jump\" (usage: simulation start|stop|pause|resume|reset)"},
      {"world now", "unexpected \"now\" (usage: world)"},
      {"car add Ego Nobody 1 2 3", "no model named \"Nobody\""},
      {"driver gear X", "bad gear \"X\" (usage: driver steering|throttle|"},
      {"driver button press 129", "129"},
      {"editor open Nothing ok", "no event named \"Nothing\""},
      // Words past what a command takes are refused, not dropped.
      {"plugins now please", "unexpected \"now\" (usage: plugins)"},
      {"step 0.1 10 junk", "unexpected \"junk\" (usage: step DT [COUNT])"},
      {"camera 0 1 2 3 4 5 6", "unexpected \"6\" (usage: camera"},
      {"scene road straight 100 2 3.5 wide", "unexpected \"wide\" (usage: scene road"},
      {"switch silent on twice", "unexpected \"twice\" (usage: switch"},
      {"view3d turn 10 20", "unexpected \"20\" (usage: view3d"},
      {"project close now", "unexpected \"now\" (usage: project"},
  };
  // One tour takes all the lines in turn, so a refused line must leave it able to take the next.
  for (const auto& c : cases) {
    // A plain try block is used because the message itself is compared. An accepted line is
    // reported as a failure without ending the loop, so the remaining cases still run.
    try {
      tour.Execute(c.line);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.line << ": " << e.what();
    }
  }
}

TEST(HostTourTable, WorldCommandsBuildWhatWorldLists) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script(
      "project new p\n"
      "model add Red car 4 1.5 1.5 ff0000 0.8\n"
      "model add Walker character 0.5 0.5 1.8 00ff00\n"
      "road add Main straight 100 2 3.5\n"
      "car add Ego Red 20 1.75 90 5\n"
      "character add Kim Walker 3 4 180\n"
      "instance add Stone Red 1 2 45\n"
      "instance hide Stone\n"
      "custom add Marker M1 1 2 3 keep\n"
      "data car Ego set 3 seat front left\n"
      "data custom M1 set 4 colour teal\n"
      "world\n");
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  const std::string log = host.LogText();
  // Cars, characters and instances share one run of numbers, hence 1, 2 and 3 across the three
  // kinds. The car line gives X and Z only: "20 1.75 90" becomes position 20 0 1.75 with heading
  // 90.
  EXPECT_NE(log.find("car 1 \"Ego\" model \"Red\" at 20 0 1.75 heading 90 pitch 0 roll 0 visible {"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("character 2 \"Kim\" model \"Walker\" at 3 0 4 heading 180"), std::string::npos) << log;
  EXPECT_NE(log.find("instance 3 \"Stone\" model \"Red\" at 1 0 2 heading 45 pitch 0 roll 0 hidden {"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("custom \"M1\" class \"Marker\" at 1 2 3"), std::string::npos) << log;
  // The value is the whole rest of the line after the key, so "front left" keeps its space.
  EXPECT_EQ(host->World()->Cars()[0]->GetPluginData(3, "seat"), "front left");
  EXPECT_EQ(host->Project()->CustomObjects().Find("M1")->GetPluginData(4, "colour"), "teal");
  // The model's bounds: across W, up H, from FRONT - L to FRONT.
  TZqHostThreeDeeModel* red = host->World()->Models()[0];
  // With length 4 and front 0.8 the rear lies at 0.8 - 4 = -3.2; the width 1.5 is split evenly,
  // giving 0.75 on each side.
  EXPECT_DOUBLE_EQ(red->GetBoundsMin().z, -3.2);
  EXPECT_DOUBLE_EQ(red->GetBoundsMax().z, 0.8);
  EXPECT_DOUBLE_EQ(red->GetBoundsMax().x, 0.75);
}

TEST(HostTourTable, TheTraceShowsAScenarioRunRestartedAndStopped) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script(
      "project new p\n"
      "model add Red car 4 1.5 1.5 ff0000 0.8\n"
      "road add Main straight 100 2 3.5\n"
      "scenario add S1 Red Main 1\n"
      "scenario event S1 Go 0 0.05\n"
      "scenario procedure S1 Go Horn 00fe\n"
      "trace on\n"
      "scenario start S1\n"
      "step 0.1\n"
      "scenario start S1\n"
      "scenario stop\n"
      "trace off\n"
      "step 0.1\n");
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  std::string events;
  std::istringstream log(host.LogText());
  // Other commands write to the same log, so just the trace's own lines are kept, in their order.
  for (std::string line; std::getline(log, line);)
    if (line.starts_with("event ")) events += line + "\n";
  // In the first run the 0.1 step passes the event's end at 0.05, so "Go" stops inside that step.
  // Starting S1 again first stops the running scenario, with a last argument of 1. No step follows
  // the second start, so "Go" is still active and is closed by "scenario stop", whose StopScenario
  // carries 0. The step after "trace off" adds no line.
  EXPECT_EQ(events,
            "event 57 StartScenario(scenario \"S1\")\n"
            "event 55 StartDriving(car \"S1\")\n"
            "event 103 LogStartEvent(event \"Go\")\n"
            "event 101 EventProcedureStart(\"Horn\", 00fe, 2)\n"
            "event 65 NonTransientMove(0.1)\n"
            "event 66 TransientWorldBeforeMove(0.1)\n"
            "event 69 TransientMove(0.1)\n"
            "event 67 AfterTransientMove(0.1)\n"
            "event 104 LogStopEvent(event \"Go\")\n"
            "event 70 TimeStep(0.1)\n"
            "event 56 StopDriving(car \"S1\")\n"
            "event 58 StopScenario(scenario \"S1\", 1)\n"
            "event 57 StartScenario(scenario \"S1\")\n"
            "event 55 StartDriving(car \"S1\")\n"
            "event 103 LogStartEvent(event \"Go\")\n"
            "event 101 EventProcedureStart(\"Horn\", 00fe, 2)\n"
            "event 104 LogStopEvent(event \"Go\")\n"
            "event 56 StopDriving(car \"S1\")\n"
            "event 58 StopScenario(scenario \"S1\", 0)\n");
}

TEST(HostTourTable, FormSetPicksAComboBoxItemAsTheUserDoes) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  auto form = Create<TForm>(nullptr);
  // The form command finds the form and the combo box by these names, so they must match the words
  // in the lines below.
  form->SetName("FormPick");
  auto* combo = CreateComponent<TComboBox>(form.get());
  combo->SetName("ComboSeparator");
  combo->SetParent(form.get());
  for (const char* s : {"Space ( )", "Comma (,)"}) combo->GetItems().Add(s);
  std::string changed;
  // Setting the item index from code is not enough for this test: the handler must run, and it
  // must already see the new text.
  combo->OnChange = [&](TObject*) { changed = combo->GetText(); };
  form->Show();
  // The item text contains a space, so the command has to take everything after the component's
  // name as one value.
  tour.Execute("form FormPick set ComboSeparator Comma (,)");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(changed, "Comma (,)");
  EXPECT_NE(host.LogText().find("form FormPick: ComboSeparator set to \"Comma (,)\"\n"), std::string::npos)
      << host.LogText();
  // Only its items can be picked.
  EXPECT_THROW(tour.Execute("form FormPick set ComboSeparator Semicolon"), EZqError);
  // The refused text leaves the earlier choice in place.
  EXPECT_EQ(combo->GetItemIndex(), 1);
  // The list drops down first: one filled then offers what it added.
  combo->OnDropDown = [&](TObject*) {
    // The handler runs at each drop-down, so the lookup keeps a second "Tab" from being added.
    if (combo->GetItems().IndexOf("Tab") < 0) combo->GetItems().Add("Tab");
  };
  // "Tab" is not in the list when the command begins. It is found because OnDropDown runs before
  // the text is looked up; in the opposite order this line would throw as "Semicolon" did.
  tour.Execute("form FormPick set ComboSeparator Tab");
  EXPECT_EQ(changed, "Tab");
}
