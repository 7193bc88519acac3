// The scenario event editor shown modally: plug-ins' pages on 99, the
// dialog responder working on the shown form, 100 with its modal result;
// and the host folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "HostEditorForms.h"
#include "TestHost.h"
#include "Tour.h"
#include "Vcl/ScriptedDialogs.h"

namespace {

// Every test here starts with EditsEvents.so loaded. A fatal failure in SetUp keeps the test body
// from running without the module.
class HostEventEditor : public ::testing::Test {
 protected:
  TZqTestHost host;
  void SetUp() override {
    ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/EditsEvents.so")) << host.LogText();
  }
  // Runs the tour lines after a scenario S1 with the event E1; what the host
  // printed from the first of them on.
  std::string Tour(const std::string& lines) {
    // One TZqTour runs both scripts, so the lines under test find the project, the scenario S1 and
    // its event E1 in place.
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream setup(
        "project new p\n"
        "model add Red car 4 1.5 1.5 ff0000\n"
        "road add Main straight 100 2 3.5\n"
        "scenario add S1 Red Main 1\n"
        "scenario event S1 E1 0 10\n");
    EXPECT_EQ(tour.Run(setup, "setup"), 0) << host.LogText();
    // Loading the module and the setup may have printed already. The length of the log at this
    // point is where the returned text begins.
    const size_t from = host.LogText().size();
    std::istringstream script(lines);
    EXPECT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
    return host.LogText().substr(from);
  }
};

// The parts found in the text one after the other, each on a line; the
// first one missing is marked.
std::string Ordered(const std::string& text, std::initializer_list<const char*> parts) {
  std::string found;
  size_t at = 0;
  for (const char* part : parts) {
    const size_t next = text.find(part, at);
    // What was found so far is returned with the mark, so a failed comparison shows how far the
    // order held.
    if (next == std::string::npos) return found + "[missing: " + part + "]";
    found += std::string(part) + "\n";
    // The next search begins one character after the start of this hit, so parts must start in
    // ascending order but may overlap.
    at = next + 1;
  }
  return found;
}

// Builds what Ordered returns when nothing is missing, so that the two can be compared as whole
// texts.
std::string Joined(std::initializer_list<const char*> parts) {
  std::string all;
  for (const char* p : parts) all += std::string(p) + "\n";
  return all;
}

// The responder's work must show up between event 99, raised when the editor opens, and event 100,
// raised with the modal result when it closes.
TEST_F(HostEventEditor, TheShownEditorIsWorkedOnBetweenItsShowAndCloseEvents) {
  // The "expect form" line stands before "editor open" because the form is modal: opening it does
  // not return until the answer has closed it.
  const std::string out = Tour(
      "expect form FormEventEditor do show ExtensionsPageControl; check CheckBoxArmed; click ButtonOK\n"
      "editor open E1\n"
      "scenario procedures S1 E1\n");
  // The plug-in's page is the one shown.
  const auto expected = {"EditsEvents 99 E1 ActionsPageControl",
                         "TPageControl ExtensionsPageControl at 0,0 520x363 page \"Test\" (shown)\n",
                         "form FormEventEditor: CheckBoxArmed checked",
                         "form FormEventEditor: clicked ButtonOK",
                         "EditsEvents 100 1 FormEventEditor",
                         "event editor on E1 closed with ok",
                         "procedure EditsEvents.Armed 1 01",
                         "scenario S1 event E1 has 1 procedure(s)"};
  // The procedure ends in 01 here, where the box was checked, and in 00 in the test that answers
  // without showing the form.
  EXPECT_EQ(Ordered(out, expected), Joined(expected)) << out;
}

// The box is checked just as in the OK case, but Cancel makes event 100 carry 2 instead of 1 and
// the event keeps 0 procedures.
TEST_F(HostEventEditor, CancelCarriesTwoAndStoresNothing) {
  const std::string out = Tour(
      "expect form FormEventEditor do check CheckBoxArmed; click ButtonCancel\n"
      "editor open E1\n"
      "scenario procedures S1 E1\n");
  EXPECT_NE(out.find("EditsEvents 100 2 FormEventEditor\n"), std::string::npos) << out;
  EXPECT_NE(out.find("event editor on E1 closed with cancel\n"), std::string::npos) << out;
  EXPECT_NE(out.find("scenario S1 event E1 has 0 procedure(s)\n"), std::string::npos) << out;
}

// With ok or cancel on the "editor open" line no responder is needed and the form is not shown,
// yet the plug-in still gets 99 and 100 for both openings.
TEST_F(HostEventEditor, AnAnswerGivenClosesItAtOnce) {
  const std::string out = Tour(
      "editor open E1 ok\n"
      "scenario procedures S1 E1\n"
      "editor open E1 cancel\n");
  const auto expected = {"EditsEvents 99 E1",       "EditsEvents 100 1",
                         "event editor on E1 closed with ok", "procedure EditsEvents.Armed 1 00",
                         "EditsEvents 100 2",       "event editor on E1 closed with cancel"};
  EXPECT_EQ(Ordered(out, expected), Joined(expected)) << out;
  EXPECT_EQ(out.find("form FormEventEditor"), std::string::npos) << out;  // never shown
}

// The error of the responder leaves EditEvent as EZqError, but the plug-in must first hear event
// 100. It carries 2, as for Cancel, and no procedure is stored.
TEST_F(HostEventEditor, AResponderThatFailsStillClosesTheEditorForThePlugins) {
  host->NewProject("p");
  TZqHostScenario* scenario = host->World()->AddScenario("S");
  TZqHostEvent* event = scenario->AddEvent(TGUID{}, "Brake test", 1);
  TScriptedDialogResponder responder;  // expects nothing: the form is unexpected
  // Puts the responder in charge of dialogs while this scope lasts.
  TDialogResponderScope answering(&responder);
  EXPECT_THROW(host->World()->EditEvent(*event), EZqError);
  EXPECT_NE(host.LogText().find("EditsEvents 100 2 FormEventEditor"), std::string::npos) << host.LogText();
  EXPECT_TRUE(event->Procedures().empty());
}

// Plug-ins find the controls by component name, so a renamed control would be lost to them. The
// form is built here without being shown.
TEST_F(HostEventEditor, TheFormHoldsThePagesPluginsLookFor) {
  TZqHostEventEditor form(nullptr, nullptr);
  EXPECT_EQ(form.GetName(), "FormEventEditor");
  EXPECT_EQ(form.FindNamed<TPageControl>("ActionsPageControl"), form.ActionsPageControl);
  // The extensions page control lies somewhere beneath the actions one, so it is looked up as a
  // descendant.
  EXPECT_EQ(form.ActionsPageControl->FindDescendant("ExtensionsPageControl"), form.ExtensionsPageControl);
  EXPECT_EQ(form.ButtonOK->GetModalResult(), mrOk);
  EXPECT_EQ(form.ButtonCancel->GetModalResult(), mrCancel);
}

// ---------------------------------------------------------------- host folder

TEST(HostHostFolder, TerravoxHostKeepsItInTheOutputFolder) {
  // Holds the output folders of both halves: the host built in this process and the run of the
  // executable.
  TZqTempFolder out;
  {
    std::ostringstream log;
    TTerravoxHost host(log);
    host.UseOutputFolder(out.Path().string());
    // UseOutputFolder alone gives the host its folder: "host" beneath the output folder, already
    // created when the call returns.
    EXPECT_EQ(host.GetHostFolder(), (out.Path() / "host").string());
    EXPECT_TRUE(std::filesystem::is_directory(out.Path() / "host"));
    // A file where the folder should be is refused, the folder kept.
    std::ofstream(out.File("blocked")) << "x";
    // A plain file already has that name, so the change is refused and the earlier folder stays in
    // force.
    EXPECT_THROW(host.SetHostFolder(out.File("blocked")), EZqError);
    EXPECT_EQ(host.GetHostFolder(), (out.Path() / "host").string());
  }
  // terravox-host itself makes it under --out.
  const std::filesystem::path run = out.Path() / "run";
  // The paths stand in single quotes so that blanks in them do not split the arguments. The output
  // is thrown away; only the exit status and the folder count.
  const std::string command = std::string("'") + TV_HOST_EXE + "' --plugins '" + TV_TEST_MODULE_DIR +
                              "/drawing' --out '" + run.string() + "' >/dev/null 2>&1";
  // The test does not create the run folder itself, so finding "host" in it shows that the
  // executable made both.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(run / "host"));
}

// The folder lies inside the test host's own temporary folder.
TEST(HostHostFolder, TheTestHostHasOneOfItsOwn) {
  TZqTestHost a;
  EXPECT_EQ(a->GetHostFolder(), (a.Folder().Path() / "host").string());
  EXPECT_TRUE(std::filesystem::is_directory(a->GetHostFolder()));
}

}  // namespace
