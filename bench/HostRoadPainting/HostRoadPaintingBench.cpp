// Paints the host's 3D view over one straight road, 1 km long, then 100 km:
// one piece seen from 20 m above it, and one of 10-m pieces seen along its
// first 200 m. Prints the ratios of the paints' times, which stay near 1
// when painting does not grow with the road's length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <vector>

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

constexpr double kShortPiece = 10;

void PrepareShortPieces(double length) {
  TZqTestHost& host = Host();
  host->NewProject("Bench");
  std::vector<TZqHostRoad::TPiece> pieces(static_cast<size_t>(length / kShortPiece), {kShortPiece, 0});
  host->World()->AddRoad("Long", {0, 0, 0}, 0, std::move(pieces), 4, 3.5, 2);
  TZqOpenGL* view = host->View3D().GetOpenGL();
  view->GetCamera()->GetEyePoint()->Set(0, 8, -20);
  view->GetCamera()->GetViewPoint()->Set(0, 0, 200);
  view->Changed();
}

void BM_PaintRoadOfShortPieces(benchmark::State& state) {
  PrepareShortPieces(static_cast<double>(state.range(0)));
  for (auto _ : state) Host()->View3D().Paint();
  state.counters["road pieces"] = ZqLastRoadPiecesSent();
}
BENCHMARK(BM_PaintRoadOfShortPieces)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double shortRoad = reporter.Time("BM_PaintRoad/1000"), longRoad = reporter.Time("BM_PaintRoad/100000");
  if (shortRoad > 0 && longRoad > 0) std::printf("100-km road / 1-km road: %.2f\n", longRoad / shortRoad);
  const double shortPieces = reporter.Time("BM_PaintRoadOfShortPieces/1000"),
               longPieces = reporter.Time("BM_PaintRoadOfShortPieces/100000");
  if (shortPieces > 0 && longPieces > 0)
    std::printf("100-km road / 1-km road, 10-m pieces: %.2f\n", longPieces / shortPieces);
  return 0;
}
