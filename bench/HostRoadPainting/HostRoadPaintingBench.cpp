// Paints the host's 3D view over one straight road seen from 20 m above
// it: 1 km long, then 100 km. Prints the ratio of the two paints' times,
// which stays near 1 when painting does not grow with the road's length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>

#include "RatioReporter.h"
#include "SceneDrawing.h"
#include "TestHost.h"

namespace {

// One host for the run; each length gets a project of its own.
TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

void Prepare(double length) {
  TZqTestHost& host = Host();
  host->NewProject("Bench");
  host->World()->AddRoad("Long", {}, std::numbers::pi / 2, {{length, 0}}, 2, 3.5);
  TZqOpenGL* view = host->View3D().GetOpenGL();
  view->GetCamera()->GetViewPoint()->Set(500, 0, 0);
  view->GetCamera()->GetEyePoint()->Set(500, 20, 0.01f);
}

void BM_PaintRoad(benchmark::State& state) {
  Prepare(static_cast<double>(state.range(0)));
  for (auto _ : state) Host()->View3D().Paint();
  state.counters["road pieces"] = ZqLastRoadPiecesSent();
}
BENCHMARK(BM_PaintRoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TBenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double shortRoad = reporter.Time("BM_PaintRoad/1000"), longRoad = reporter.Time("BM_PaintRoad/100000");
  if (shortRoad > 0 && longRoad > 0) std::printf("100-km road / 1-km road: %.2f\n", longRoad / shortRoad);
  return 0;
}
