// A thousand steps of 20 ms of the world with 500 traffic vehicles and a
// driven car: unlogged, with a log callback that takes every car and reads
// its vehicle values, and unlogged with every car pulling a trailer. Prints
// how much the logging and the trailers cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "TestHost.h"

namespace {

constexpr int kVehicles = 500;
constexpr int kSteps = 1000;
// 1000 steps of 0.02 s make 20 s of simulated time in each iteration.
constexpr double kStep = 0.02;

// One host for the run; each measurement opens a project of its own.
TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

// NewProject comes first, so each call fills a fresh project and no vehicles carry over from the
// measurement before.
void Populate(bool trailers = false) {
  TZqTestHost& host = Host();
  host->NewProject("Bench");
  TZqHostWorld& world = *host->World();
  TZqHostRoad* road = world.AddRoad("Ring", {}, 0, {{2000, 0}, {1000, 0.002}, {500, 0}}, 4, 3.5);
  TZqHostThreeDeeModel* box = world.AddModel("Box", ZqModelKind::Scenery);
  box->SetBounds({-1, 0, -2}, {1, 2, 0});
  for (int i = 0; i < kVehicles; ++i) {
    // Cars stand in rows of four, one to a lane, with rows 6.0 apart. The integer division i / 4
    // gives the row: car 9 goes to lane 2 at 12.0 with a last argument of 10. Car 499 is at 744,
    // well within the road's 3500.
    TZqHostCar* car = world.AddTrafficVehicle(nullptr, *road->Lane(1 + i % 4), 6.0 * (i / 4), 8 + (i % 7));
    if (trailers) car->SetTrailerModel(box);
  }
  // The offset 1.75 is half of the 3.5 given to AddRoad.
  TZqHostCar* ego = world.CreateCar(nullptr, road->GetPositionAtDistance(1, 1.75), 0);
  if (trailers) ego->SetTrailerModel(box);
  world.StartDrive(*ego);
  host->GetMainForm()->GetMainDriver()->SetThrottle(0.2);
}

void RunSteps() {
  for (int i = 0; i < kSteps; ++i) Host()->Step(kStep);
}

void BM_StepsUnlogged(benchmark::State& state) {
  for (auto _ : state) {
    // The timer stands still while the world is rebuilt, so only the steps count and each
    // iteration starts from the same scene.
    state.PauseTiming();
    Populate();
    state.ResumeTiming();
    RunSteps();
  }
  // An item is one step, so the reported items per second are steps per second.
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_StepsUnlogged)->Unit(benchmark::kMillisecond);

void BM_StepsWithTrailers(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Populate(true);
    state.ResumeTiming();
    RunSteps();
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_StepsWithTrailers)->Unit(benchmark::kMillisecond);

void BM_StepsEveryCarLogged(benchmark::State& state) {
  // Only the address of this variable matters: it is the key under which the callback is added,
  // started, stopped and removed, so all four calls must pass the same one.
  int owner = 0;
  double sum = 0;
  long objects = 0;
  TZqHostLogServer& server = Host()->LogServer();
  for (auto _ : state) {
    state.PauseTiming();
    Populate();
    server.AddLogCallback(&owner, [&](double, IZqObject* object, const TLogInstanceIdInformation&) {
      ++objects;
      // Objects that do not offer the vehicle interface give null here. They still count in
      // objects but add nothing to the sum.
      if (auto* logs = Supports<IZqVehicleLogs>(object))
        sum += logs->GetSpeedInMetresPerSecond() + logs->GetLaneNumber() + logs->GetOffsetFromLaneCenter();
    }, TLogExportOptions{loUserVehicle, loOtherObjects}, 0);
    server.StartLogging({{&owner, TZqLogMethodKind::Object}});
    state.ResumeTiming();
    RunSteps();
    // Logging is stopped and the callback removed off the clock. The removal also lets the next
    // iteration add its callback under the same key.
    state.PauseTiming();
    server.StopLogging({{&owner, TZqLogMethodKind::Object}});
    server.RemoveLogCallback(&owner);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  // The callback's calls are spread over the steps of all iterations, giving the mean number of
  // objects logged in a step.
  state.counters["objects/step"] = static_cast<double>(objects) / (static_cast<double>(state.iterations()) * kSteps);
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_StepsEveryCarLogged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double unlogged = reporter.Time("BM_StepsUnlogged"), logged = reporter.Time("BM_StepsEveryCarLogged");
  // Both benchmarks run the same number of steps on the same scene, so their times can be divided
  // directly.
  if (unlogged > 0 && logged > 0) std::printf("every car logged / unlogged: %.2f\n", logged / unlogged);
  const double trailers = reporter.Time("BM_StepsWithTrailers");
  if (unlogged > 0 && trailers > 0) std::printf("every car with a trailer / without: %.2f\n", trailers / unlogged);
  return 0;
}
