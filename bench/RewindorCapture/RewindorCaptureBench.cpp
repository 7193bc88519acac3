// The recorder's per-frame work on the stand-in host. A captured log frame
// with 10, 100 and 500 traffic cars, beside calling for each car the host
// getters its record reads; one replay step of 500 records (the frame and
// the next for interpolation, applied to the replayed cars), beside
// decoding the same frame's records into records bound to nothing. Then a
// 5-minute capture of 100 cars at 20 frames a second, printing the writer
// thread's largest backlog and what was lost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "DriveRecorder.h"
#include "RatioReporter.h"
#include "TestHost.h"
#include "ZqPluginCore/ZqCars.h"

namespace {

constexpr double kStep = 0.05;

TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

// A project with aCars traffic cars on a long road and a recorder on it.
struct Scene {
  TZqTempFolder folder;
  Owned<DriveRecorderClass> recorder;
  std::vector<TZqHostCar*> cars;

  explicit Scene(int aCars) {
    TZqTestHost& host = Host();
    host->NewProject("Bench");
    host->Scene().SetRoad(20000, 0, 4, 3.5);
    TZqHostWorld& world = *host->World();
    TZqHostThreeDeeModel* sedan = world.AddModel("Sedan", ZqModelKind::Car);
    sedan->SetBounds({-1, 0, 0}, {1, 1.5, 4});
    for (int i = 0; i < aCars; ++i) {
      TZqHostLane& lane = *host->Scene().Road().Lane(1 + i % 4);
      cars.push_back(world.AddHostTraffic("C" + std::to_string(i), sedan, lane,
                                          lane.GetLaneParameter(10.0 + 8.0 * (i / 4)), 8 + i % 7));
    }
    recorder = Create<DriveRecorderClass>(&host.Host());
    recorder->Settings().SetWorkFolder(folder.Path().string());
    recorder->Settings().SetEnabledAutoSave(false);
    recorder->Settings().SetConsiderLogRadius(false);
    recorder->RegisterEventHandler();
  }
  ~Scene() {
    recorder->Stop();
    recorder->UnRegisterEventHandler();
    recorder.reset();
    Host()->CloseProject();
  }
};

void BM_CaptureOneLogFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.recorder->Rec();
  Host()->Step(kStep);  // the first host step lets frames be taken
  for (auto _ : state) Host()->LogServer().LogFrame(kStep);
  state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CaptureOneLogFrame)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// What a car record asks of its car each frame.
void BM_CallTheHostGetters(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double sum = 0;
    for (TZqHostCar* c : scene.cars) {
      IZqCarInstance& car = *c;
      const TPoint3D p = car.GetPosition();
      sum += p.x + car.GetYawAngle() + car.GetRollAngle() + car.GetPitchAngle() + car.GetLightState();
      sum += car.GetSteering() + car.GetThrottle() + car.GetBrake() + car.GetClutch() + car.GetAppliedSteering();
      sum += car.GetAppliedThrottle() + car.GetAppliedBrake() + car.GetAppliedClutch() + car.GetSpeed();
      sum += car.GetSpeedMPS() + car.GetEngineRPM() + car.GetTransmissionState() + car.GetDirectionVector().x;
      sum += car.GetBodyDirection().x + car.GetLogValues().Speed;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CallTheHostGetters)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// A 2-s recording of 500 cars, replayed to 1.02 s (between two frames).
struct Replayed {
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(500);
  std::vector<uint8_t> frame;
  Replayed() {
    DriveRecorderClass& r = *scene->recorder;
    r.Rec();
    for (int i = 0; i < 41; ++i) Host()->Step(kStep);
    r.Stop();
    r.Replay();
    r.StreamManager().Seek(SeekModeType::_smtFront, 1.02);
    r.LoadFromStream();
    const std::span<const uint8_t> bytes = r.StreamManager().CurrentFrameBytes();
    frame.assign(bytes.begin(), bytes.end());
  }
};

void BM_ReplayStepOf500Records(benchmark::State& state) {
  Replayed replayed;
  DriveRecorderClass& r = *replayed.scene->recorder;
  for (auto _ : state) r.LoadFromStream();
  state.counters["records"] = r.GetInstanceCount();
}
BENCHMARK(BM_ReplayStepOf500Records)->Unit(benchmark::kMicrosecond);

void BM_DecodeTheFrameOf500Records(benchmark::State& state) {
  Replayed replayed;
  DRInstanceCollectionClass records;
  for (int32_t i = 1; i <= replayed.scene->recorder->GetInstanceCount(); ++i)
    records.AddNew(ModelType::_mtCar, nullptr, nullptr, replayed.scene->recorder->Instances().GetInstance(i).RecordingID());
  for (auto _ : state) {
    DRSpanByteSource source(replayed.frame);
    DRReader reader(source);
    int32_t id = 0;
    ModelType kind{};
    while (DRInstanceClass::PreLoadFromStream(reader, id, kind))
      records.FindByRecordingID(id)->LoadFromStream(reader, DRFileVersionCurrent);
    benchmark::DoNotOptimize(reader.Position());
  }
}
BENCHMARK(BM_DecodeTheFrameOf500Records)->Unit(benchmark::kMicrosecond);

// Five minutes of 100 cars, the writer's queue watched after every frame.
void FiveMinuteCapture() {
  Scene scene(100);
  DriveRecorderClass& r = *scene.recorder;
  r.Rec();
  const int frames = static_cast<int>(300 / kStep) + 1;
  int32_t largest = 0;
  for (int i = 0; i < frames; ++i) {
    Host()->Step(kStep);
    largest = std::max(largest, r.StreamManager().WriterBacklog());
  }
  r.Stop();
  int32_t written = 0;
  for (int32_t i = 0; i < r.StreamManager().BlockProxies().Count(); ++i)
    written += r.StreamManager().BlockProxies().Item(i).Frames();
  std::printf("5-minute capture of 100 cars: %d frames taken, %d in %d blocks, largest writer backlog %d block(s), "
              "%.1f s lost\n",
              frames, written, r.StreamManager().BlockProxies().Count(), largest, r.StreamManager().LostSeconds());
}

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  for (const char* cars : {"10", "100", "500"}) {
    const double capture = reporter.Time(std::string("BM_CaptureOneLogFrame/") + cars);
    const double getters = reporter.Time(std::string("BM_CallTheHostGetters/") + cars);
    if (capture > 0 && getters > 0)
      std::printf("capturing a log frame of %s cars / calling their getters: %.1f\n", cars, capture / getters);
  }
  const double step = reporter.Time("BM_ReplayStepOf500Records");
  const double decode = reporter.Time("BM_DecodeTheFrameOf500Records");
  if (step > 0 && decode > 0) std::printf("a replay step of 500 records / decoding its frame: %.1f\n", step / decode);
  FiveMinuteCapture();
  return 0;
}
