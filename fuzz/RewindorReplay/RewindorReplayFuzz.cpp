// Any bytes as two recorded frames, replayed on a stand-in project whose
// cars were recorded once before: the replay steps over them (a frame that
// cannot be read ends the replay with a message), stops, and a jump shows
// them while stopped. Nothing but a clear error may come of it, and the
// host's lock is free afterwards.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "DriveRecorder.h"
#include "TerravoxHost.h"

namespace {

struct TFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("rewindor-replay-fuzz-" + std::to_string(getpid()));
  TFolder() { std::filesystem::create_directories(path); }
  ~TFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A host with three recorded cars, one of a model the project then lost:
// the catalogue knows recording IDs of every kind the frames may name.
struct TRecorded {
  TFolder folder;
  std::ostringstream log;
  TTerravoxHost host{log};
  Owned<DriveRecorderClass> recorder;
  TRecorded() {
    host.UseOutputFolder(folder.path.string());
    host.NewProject("Fuzz");
    host.Scene().SetRoad(2000, 0, 2, 3.5);
    TZqHostWorld& world = *host.World();
    TZqHostThreeDeeModel* sedan = world.AddModel("Sedan", ZqModelKind::Car);
    TZqHostThreeDeeModel* gone = world.AddModel("Gone", ZqModelKind::Truck);
    TZqHostLane& lane = *host.Scene().Road().Lane(1);
    world.AddHostTraffic("A", sedan, lane, lane.GetLaneParameter(10), 10);
    world.AddHostTraffic("B", gone, lane, lane.GetLaneParameter(40), 12);
    world.AddModelInstance(world.AddModel("Lights", ZqModelKind::Signal), {5, 0, 5});
    recorder = Create<DriveRecorderClass>(&host);
    recorder->Settings().SetWorkFolder(folder.path.string());
    recorder->Settings().SetEnabledAutoSave(false);
    recorder->Settings().SetConsiderLogRadius(false);
    recorder->RegisterEventHandler();
    recorder->Rec();
    for (int i = 0; i < 5; ++i) host.Step(0.05);
    recorder->Stop();
    host.GetProject()->DeleteThreeDeeModel(gone);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRecorded recorded;
  DriveRecorderClass& r = *recorded.recorder;
  DRStreamManagerClass& stream = r.StreamManager();
  stream.Open(ProcessStateType::_psWriteOpen);
  for (const double t : {0.0, 0.05}) {
    stream.LogStartFrame(t);
    stream.Write(data, static_cast<int32_t>(size));
    stream.LogEndFrame();
  }
  stream.Close();
  r.Replay();
  for (int i = 0; i < 3; ++i) recorded.host.Step(0.02);
  r.Stop();
  r.Jump(0.03);
  recorded.host.PumpMainThread();
  if (r.GetState() != DRStateType::_stStop || recorded.host.LockDepth() != 0) std::abort();
  recorded.host.MainForm().StartSimulation();
  recorded.log.str({});
  return 0;
}
