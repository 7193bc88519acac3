// 100, 500 and 2,000 simulated cars in lanes round the driven car, bound to
// host cars, played for 50 steps of 0.05 s with a collision radius of 250 m
// and the cars placed on the ground: collision avoidance (ribbons, rationed
// tests, actions) on, against off. The ground is the host's terrain query.
// Prints the cost of collision avoidance for each count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <string>

#include "RatioReporter.h"
#include "TestHost.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimSimulation.h"

namespace {

constexpr int kSteps = 50;

TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

class BenchPlugin : public MicroSimPluginObject {
 public:
  void StopMicroSimAnimation() override {}
  std::recursive_mutex& MovingModelCriticalSection() override { return lock; }
  std::recursive_mutex lock;
};

class PlayStepScene {
 public:
  explicit PlayStepScene(int aCars) {
    Host()->NewProject("PlayStep");
    TZqHostProject& project = *Host()->Project();
    project.Terrain().SetGrid(101, 101, 10, 10);
    TZqHostWorld& world = project.World();
    TZqHostThreeDeeModel* model = world.AddModel("Sedan", ZqModelKind::Car);
    model->SetBounds({-0.9, 0, -2}, {0.9, 1.4, 2});
    const double h = theApplicationServices->GetHeightReference();
    TZqHostCar& driven = *world.CreateCar(model, {500, 0, h - 500}, 0);
    world.StartDrive(driven);
    driven.SetSpeedMS(8);
    simulation.SetDuration(1000);
    simulation.SetAtGroundLevel(true);
    simulation.IsPlaying = true;
    for (int i = 0; i < aCars; ++i) {
      auto& car = dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
      // Northwards in 40 lanes 3.5 m apart round the driven car, 12 m apart.
      const float x = static_cast<float>(430 + 3.5 * (i % 40));
      const float z = static_cast<float>(300 + 12 * (i / 40));
      for (int k = 0; k < 6; ++k) car.p_States.AddState(20.0 * k, "", "", {x, 0, z + 200.0f * k, 1}, {}, true);
      car.p_Model = world.CreateCar(model, {x, 0, h - z}, std::numbers::pi);
    }
  }
  double Play(bool aAntiCollision) {
    MicroSimPlayer().antiCollision = aAntiCollision;
    double moved = 0;
    for (int step = 1; step <= kSteps; ++step) {
      simulation.MoveTransientElements(1 + step * 0.05);
      moved += simulation.GetElements()->GetElement(0)->p_Position3D.z;
    }
    simulation.MoveTransientElements(0);
    return moved;
  }
  SimulationClass simulation;
};

BenchPlugin thePlugin;

void BM_PlayStep(benchmark::State& state, bool aAntiCollision) {
  MicroSimPlayer() = MicroSimPlayerState{};
  MicroSimPlayer().plugin = &thePlugin;
  MicroSimPlayer().status = MicroSimPlayerState::Playing;
  MicroSimPlayer().collisionRadius = 250;
  PlayStepScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scene.Play(aAntiCollision));
  state.SetItemsProcessed(state.iterations() * state.range(0) * kSteps);
  MicroSimPlayer() = MicroSimPlayerState{};
}
BENCHMARK_CAPTURE(BM_PlayStep, AntiCollision, true)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayStep, Plain, false)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  for (const char* cars : {"100", "500", "2000"}) {
    const double on = reporter.Time(std::string("BM_PlayStep/AntiCollision/") + cars);
    const double off = reporter.Time(std::string("BM_PlayStep/Plain/") + cars);
    if (on > 0 && off > 0) std::printf("%s cars with collision avoidance / without: %.2f\n", cars, on / off);
  }
  return 0;
}
