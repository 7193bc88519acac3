// 500 and 2,000 simulated cars, each bound to a host car, evaluated for the
// 3D view at 100 play times: with ground following (three wheels on a
// 1 km terrain crossed by a grid of roads, one of them a bridge) and
// without. Prints the cost of the ground for each count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <string>

#include "RatioReporter.h"
#include "TestHost.h"
#include "model/MicroSimSimulation.h"

namespace {

constexpr int kTimes = 100;

TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

// A fresh project: the terrain, the roads, and the cars of a simulation.
class PlacementScene {
 public:
  explicit PlacementScene(int aCars) {
    Host()->NewProject("Placement");
    TZqHostProject& project = *Host()->Project();
    project.Terrain().SetGrid(101, 101, 10, 10);
    for (int i = 0; i < 101; ++i)
      for (int j = 0; j < 101; ++j) project.Terrain().SetNodeHeight(i + 1, j + 1, 2 * std::sin(i * 0.1) + j * 0.02);
    TZqHostWorld& world = project.World();
    for (int k = 0; k < 10; ++k) {
      world.AddRoad("East " + std::to_string(k), {0, 0, 50.0 + 100 * k}, std::numbers::pi / 2, {{1000, 0}}, 2, 3.5);
      TZqHostRoad* north = world.AddRoad("North " + std::to_string(k), {50.0 + 100 * k, 0, 0}, 0, {{1000, 0}}, 2, 3.5);
      if (k == 4) north->SetProfile({{0, 0}, {400, 6}, {600, 6}, {1000, 0}});
    }
    TZqHostThreeDeeModel* model = world.AddModel("Sedan", ZqModelKind::Car);
    model->SetBounds({-0.9, 0, -3.5}, {0.9, 1.4, 1});
    profile.AddModel()->model = model;
    const double h = theApplicationServices->GetHeightReference();
    for (int i = 0; i < aCars; ++i) {
      auto& car = dynamic_cast<MovingElementClass&>(*simulation.GetElements()->NewElement("MovingElementClass"));
      // Along the roads, each a few metres behind the one before.
      const float lane = static_cast<float>(50 + 100 * (i % 10));
      const float from = static_cast<float>(20 + (i / 10) % 90 * 10);
      const bool east = i % 20 < 10;
      auto at = [&](float along) {
        return east ? GLPointType{along, 0, static_cast<float>(h) - lane, 1}
                    : GLPointType{lane, 0, static_cast<float>(h) - along, 1};
      };
      car.p_States.AddState(0, "", "", at(from), {}, true);
      car.p_States.AddState(kTimes, "", "", at(from + 60), {}, true);
      car.p_InstanceType->SetProfile(&profile);
      car.UpdatePositionForDrawing(0.5, {}, false, true);
      car.PickNewInstance();
    }
  }
  // Every car at each play time.
  double Evaluate(bool aOnGround) {
    double heights = 0;
    for (int t = 1; t <= kTimes; ++t)
      for (int i = 0; i < simulation.GetElements()->GetCount(); ++i) {
        ElementClass& car = *simulation.GetElements()->GetElement(i);
        car.UpdatePositionForDrawing(t - 0.5, {}, aOnGround, true);
        heights += car.p_Position3D.y;
      }
    return heights;
  }

 private:
  ProfileClass profile;
  SimulationClass simulation;
};

void BM_Placement(benchmark::State& state, bool aOnGround) {
  PlacementScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scene.Evaluate(aOnGround));
  state.SetItemsProcessed(state.iterations() * state.range(0) * kTimes);
}
BENCHMARK_CAPTURE(BM_Placement, OnGround, true)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Placement, Flat, false)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  for (const char* cars : {"500", "2000"}) {
    const double ground = reporter.Time(std::string("BM_Placement/OnGround/") + cars);
    const double flat = reporter.Time(std::string("BM_Placement/Flat/") + cars);
    if (ground > 0 && flat > 0) std::printf("%s cars following the ground / without: %.2f\n", cars, ground / flat);
  }
  return 0;
}
