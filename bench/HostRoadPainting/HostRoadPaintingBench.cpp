// Paints the host's 3D view over one straight road seen from 20 m above
// it: 1 km long, then 100 km. Prints the ratio of the two paints' times,
// which stays near 1 when painting does not grow with the road's length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <vector>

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

double g_short = 0, g_long = 0;

void BM_PaintRoad(benchmark::State& state) {
  Prepare(static_cast<double>(state.range(0)));
  for (auto _ : state) Host()->View3D().Paint();
  state.counters["road pieces"] = ZqLastRoadPiecesSent();
}
BENCHMARK(BM_PaintRoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double t = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_PaintRoad/1000") g_short = t;
      if (run.benchmark_name() == "BM_PaintRoad/100000") g_long = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_short > 0 && g_long > 0) std::printf("100-km road / 1-km road: %.2f\n", g_long / g_short);
  return 0;
}
