// Rewindor's plug-in object made by its entry points in a host of its own,
// with a project on a straight road and a driven car, and a responder that
// answers every question as the test says.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DriveRecorderPluginMain.h"
#include "RecordingHost.h"
#include "RewindorResIDs.h"
#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginControls/AdvGlowButton.h"

namespace rwtest {

// Answers each dialog with the next result of the queue (OK when empty) and
// keeps what they said.
class Answers : public IZqDialogResponder {
 public:
  void Answer(TZqDialog& aDialog) override {
    Asked.push_back(aDialog.Text);
    Captions.push_back(aDialog.Caption);
    if (aDialog.Kind == TZqDialogKind::Folder && !Folder.empty()) aDialog.Files = {Folder};
    if (aDialog.Kind == TZqDialogKind::OpenFile && !OpenFile.empty()) aDialog.Files = {OpenFile};
    if (!Results.empty()) {
      aDialog.Result = Results.front();
      Results.erase(Results.begin());
    } else {
      aDialog.Result = aDialog.Buttons.Contains(mbYes) ? mrYes : mrOk;
    }
  }
  std::vector<TModalResult> Results;
  std::vector<std::string> Asked, Captions;
  std::string Folder, OpenFile;
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    host.UseOutputFolder(folder.Path().string());
    LoadResourceStr(1);
  }
  void TearDown() override { Rewindor::UnloadPlugin(); }

  TDriveRecorderPlugin& Load() {
    Rewindor::LoadPlugin();
    TDriveRecorderPlugin& plugin = *ZqMust(TDriveRecorderPlugin::Instance());
    plugin.Recorder().Settings().SetWorkFolder(folder.Path().string());
    plugin.Recorder().Settings().SetConsiderLogRadius(false);
    plugin.Recorder().Settings().SetEnabledAutoSave(false);
    return plugin;
  }
  // A project on a road of 500 m with Ego driven at 12 m/s.
  void OpenRoad() {
    host.NewProject("Road");
    host.Scene().SetRoad(500, 0, 2, 3.5);
    ego = host.Scene().AddCar("Ego", 0, 12, 1);
    host.Scene().SetDrivenCar(ego);
  }
  void Steps(int aCount, double aStep = 0.05) {
    for (int i = 0; i < aCount; ++i) host.Step(aStep);
  }
  // The windows follow the recorder after each paint.
  void Paint() { RaiseEvent<ZqEvent::MainAfterPaint>(&host); }

  TZqTempFolder folder;
  std::ostringstream log;
  TZqRecordingHost host{log};
  TZqHostCar* ego = nullptr;
  Answers answers;
  TDialogResponderScope answering{&answers};
};

}  // namespace rwtest
