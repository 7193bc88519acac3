// The editor window over a plug-in object of its own, in a host and a
// settings folder of its own.
#pragma once

#include <gtest/gtest.h>

#include "SwarmcastTestSupport.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/Environment.h"
#include "shell/SwarmcastMain.h"
#include "windows/MicroSimSettings.h"

class MicroSimEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ReleaseTestHost(); }
  void SetUp() override {
    ZqSetSettingsFolder(settings.Path().string());
    ZqReloadSettings();
    host->NewProject("editor");
    plugin = Create<TZqSwarmcast>();
    form = Create<TFormMicroSimSettings>(nullptr, *plugin);
  }
  void TearDown() override {
    EXPECT_NO_THROW(dialogs.CheckAllAnswered());
    form.reset();
    plugin.reset();
    ZqSetSettingsFolder("");
    ZqReloadSettings();
  }
  TZqHostWorld& World() { return *ZqMust(host->World()); }
  // The window shown on one of its pages, as the user has it.
  TFormMicroSimSettings& ShowPage(int aPage) {
    form->Show();
    form->SimulationPageControl->SetActivePageIndex(aPage);
    return *form;
  }

  TZqTempFolder settings;
  TScriptedDialogResponder dialogs;
  TDialogResponderScope dialogScope{&dialogs};
  TZqTestHost host;
  Owned<TZqSwarmcast> plugin;
  Owned<TFormMicroSimSettings> form;
};
