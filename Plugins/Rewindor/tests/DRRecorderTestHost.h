// A recorder on a stand-in host with an open project, its files in a
// folder of their own, and the host's cars to record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DriveRecorder.h"
#include "TestHost.h"
#include "Vcl/Dialogs.h"

namespace drtest {

// Answers every dialog with OK and keeps their texts.
class OkAnswer : public IZqDialogResponder {
 public:
  void Answer(TZqDialog& aDialog) override {
    Asked.push_back(aDialog.Text);
    aDialog.Result = mrOk;
  }
  std::vector<std::string> Asked;
};

class RecorderOnHost {
 public:
  // A host with a project named aProject; a straight road of 5000 m.
  explicit RecorderOnHost(const std::string& aProject = "Road") : host(std::make_unique<TZqTestHost>()) {
    (*host)->NewProject(aProject);
    (*host)->Scene().SetRoad(5000, 0, 2, 3.5);
    MakeRecorder();
  }
  // A host on a project file.
  RecorderOnHost(const std::string& aProjectFile, bool) : host(std::make_unique<TZqTestHost>()) {
    (*host)->OpenProject(aProjectFile);
    MakeRecorder();
  }
  ~RecorderOnHost() {
    if (recorder) recorder->UnRegisterEventHandler();
    recorder.reset();
  }

  TTerravoxHost& Host() { return host->Host(); }
  TZqHostWorld& World() { return *ZqMust(Host().World()); }
  // One host step of dt seconds: events 66 and 69, then a log frame.
  void Step(double dt) { Host().Step(dt); }
  void Steps(int n, double dt) {
    for (int i = 0; i < n; ++i) Step(dt);
  }
  // A traffic car on road 1 of the scene.
  TZqHostCar* AddCar(const std::string& aName, IZqModelResource* aModel, double aDistance, double aSpeed, int aLane) {
    TZqHostLane& lane = *Host().Scene().Road().Lane(aLane);
    return World().AddHostTraffic(aName, aModel, lane, lane.GetLaneParameter(aDistance), aSpeed);
  }
  // A recording of n steps of dt with the recorder's own commands.
  void Record(int n, double dt) {
    recorder->Rec();
    Steps(n, dt);
    recorder->Stop();
  }

  TZqTempFolder files;
  std::unique_ptr<TZqTestHost> host;
  Owned<DriveRecorderClass> recorder;
  OkAnswer dialogs;
  TDialogResponderScope answering{&dialogs};

 private:
  void MakeRecorder() {
    recorder = Create<DriveRecorderClass>(&Host());
    recorder->Settings().SetWorkFolder(files.Path().string());
    recorder->Settings().SetAutoSaveFolder(files.File("auto"));
    recorder->Settings().SetEnabledAutoSave(false);
    recorder->Settings().SetConsiderLogRadius(false);
    recorder->RegisterEventHandler();
  }
};

}  // namespace drtest
