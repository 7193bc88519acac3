// A project of 20,000 placed model instances, 500 of them signals whose
// lamps change every tenth step, recorded by the traffic recorder: its step
// (time and signal states) beside a loop that only visits the project's
// instances once, as a search of the signals each step would at least do.
// The recorder's step prints its time as a multiple of that loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../common/RatioReporter.h"
#include "TestHost.h"
#include "World.h"
#include "model/TrafficRecorder.h"

namespace {

constexpr int kInstances = 20000, kSignals = 500;

struct BenchWorld {
  TZqTestHost host;
  std::vector<TZqHostModelInstance*> signals;
  TrafficRecorderClass recorder;

  BenchWorld() {
    host->NewProject("recorder bench");
    TZqHostWorld& world = *host->World();
    TZqHostThreeDeeModel* scenery = world.AddModel("house", ZqModelKind::Scenery);
    TZqHostThreeDeeModel* signal = world.AddModel("signal", ZqModelKind::Signal);
    for (int i = 0; i < kInstances; ++i) {
      const bool isSignal = i % (kInstances / kSignals) == 0;
      TZqHostModelInstance* instance = world.AddModelInstance(isSignal ? signal : scenery, {i * 2.0, 0, 100});
      if (isSignal) signals.push_back(instance);
    }
    recorder.StartRecording();
  }
  ~BenchWorld() { recorder.StopRecordingWithoutSaving(); }
};

BenchWorld& World() {
  static BenchWorld world;
  return world;
}

void BM_VisitInstances(benchmark::State& state) {
  IZqProjectForRoad& project = *World().host->GetProject();
  for (auto _ : state) {
    int found = 0;
    for (int i = 1; i <= project.GetModelInstanceCount(); ++i) {
      IZqModelInstance* instance = project.GetModelInstance(i);
      IZqModelResource* resource = instance ? instance->GetModelResource() : nullptr;
      if (resource && resource->GetKind() == ZqModelKind::Signal && instance->IsActive()) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
}

void BM_RecorderStep(benchmark::State& state) {
  BenchWorld& world = World();
  int step = 0;
  for (auto _ : state) {
    if (++step % 10 == 0)
      for (TZqHostModelInstance* signal : world.signals) signal->SetSignalLamps(0, step % 20 ? ZqSignalLamp::Red : ZqSignalLamp::Green);
    world.recorder.Move(0.1);
  }
  state.counters["signal states"] = static_cast<double>(world.recorder.RecordingStats().TrafficLightsStateCount);
}

BENCHMARK(BM_VisitInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecorderStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double visit = reporter.Time("BM_VisitInstances"), step = reporter.Time("BM_RecorderStep");
  if (visit > 0 && step > 0) std::printf("recorder step / visiting the instances: %.3f\n", step / visit);
  return 0;
}
