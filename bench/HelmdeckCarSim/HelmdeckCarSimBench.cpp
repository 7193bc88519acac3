// The CarSim physics model driving a host car on the solver stand-in. A
// 1 ms frame of the car is one solver step with its thirteen road queries (two slopes
// under each tyre, four axle and side heights, the new position); the
// first frame of a run loads the solver, starts it and settles a second.
// Each is measured beside the same number of bare vs_integrate calls, and
// the ratios are printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "CarSim.h"
#include "CarSimPhysicsModel.h"
#include "RatioReporter.h"
#include "TerravoxHost.h"
#include "TestHost.h"

namespace {

using TVsIntegrate = void (*)(double*, void (*)(double, int32_t));
void NoStep(double, int32_t) {}

struct TCarSimRig {
  TZqTestHost host;
  TZqHostCar* car = nullptr;
  Owned<CarSimPhysicsModelClass> physics;
  double stepsPerFrame = 1, stepsPerSettlingFrame = 1000;

  TCarSimRig() {
    const std::string simfile = host.Folder().File("car.sim");
    std::ofstream(simfile, std::ios::binary) << "DLLFILE   C:\\CarSim\\Programs\\CarSimSolver.dll\r\nEND\r\n";
    host->NewProject("CarSim");
    car = host->Scene().AddCar("Ego", 20, 0, 1);
    host->Scene().SetDrivenCar(car);
    car->GetModel()->SetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile", simfile);
    host->GetMainForm()->StartSimulation();
    physics = Create<CarSimPhysicsModelClass>(nullptr, nullptr);
    physics->SetUseCarSimVersion("2016.1");
    physics->SetCarInstance(car);
  }
  // One physics step of the car as the host makes it (its handlers, then
  // what it measures); the solver steps it took.
  int Frame(double dt) {
    car->PhysicsStep(dt);
    return physics->GetStepsLastFrame();
  }
  TVsIntegrate Integrate() const { return reinterpret_cast<TVsIntegrate>(CarSimCtrl->SolverExport("vs_integrate")); }
};

TCarSimRig& Rig() {
  static TCarSimRig rig;
  return rig;
}

// Frames of dt, each a new run when restart is set (the car taken anew:
// the solver loaded, read and initialised, then the settling second and
// the frame's own time); answers the solver steps a frame.
double Frames(benchmark::State& state, double dt, bool restart) {
  TCarSimRig& rig = Rig();
  if (!restart) rig.Frame(0.02);  // the run started and settled
  int64_t steps = 0, frames = 0;
  for (auto _ : state) {
    if (restart) rig.physics->SetCarInstance(rig.car);
    steps += rig.Frame(dt);
    ++frames;
  }
  const double perFrame = frames ? static_cast<double>(steps) / static_cast<double>(frames) : 0;
  state.counters["steps"] = perFrame;
  return perFrame;
}

void BM_CarSimStep(benchmark::State& state) { Rig().stepsPerFrame = Frames(state, 0.001, false); }

void BM_BareSolverStep(benchmark::State& state) {
  TCarSimRig& rig = Rig();
  rig.Frame(0.02);
  TVsIntegrate integrate = rig.Integrate();
  double t = 0;
  for (auto _ : state) integrate(&t, &NoStep);
  benchmark::DoNotOptimize(t);
}

void BM_CarSimSettlingFrame(benchmark::State& state) { Rig().stepsPerSettlingFrame = Frames(state, 0.02, true); }

void BM_BareSolverSettling(benchmark::State& state) {
  TCarSimRig& rig = Rig();
  rig.Frame(0.02);
  TVsIntegrate integrate = rig.Integrate();
  const int64_t n = static_cast<int64_t>(rig.stepsPerSettlingFrame + 0.5);
  double t = 0;
  for (auto _ : state)
    for (int64_t i = 0; i < n; ++i) integrate(&t, &NoStep);
  benchmark::DoNotOptimize(t);
}

BENCHMARK(BM_CarSimStep);
BENCHMARK(BM_BareSolverStep);
BENCHMARK(BM_CarSimSettlingFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSolverSettling)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  TCarSimRig& rig = Rig();
  const double step = reporter.Time("BM_CarSimStep"), bare = reporter.Time("BM_BareSolverStep");
  if (step > 0 && bare > 0 && rig.stepsPerFrame > 0)
    std::printf("a 1 ms CarSim step %.3f us (%.2f solver steps a frame), a bare vs_integrate %.3f us: ratio %.1f\n",
                step / 1000, rig.stepsPerFrame, bare / 1000, step / rig.stepsPerFrame / bare);
  const double settling = reporter.Time("BM_CarSimSettlingFrame"), bareRun = reporter.Time("BM_BareSolverSettling");
  if (settling > 0 && bareRun > 0)
    std::printf("the settling frame %.3f ms (%.0f solver steps), as many bare vs_integrate calls %.3f ms: ratio %.1f\n",
                settling, rig.stepsPerSettlingFrame, bareRun, settling / bareRun);
  rig.physics.reset();
  return 0;
}
