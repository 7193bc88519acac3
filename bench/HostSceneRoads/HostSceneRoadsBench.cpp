// The 3D view painted over one road of 10-m pieces, 1 km and 100 km long,
// the camera looking along its first 200 m. Prints the 100-km paint's cost
// over the 1-km one's, in all and per metre of road: drawing walks the
// pieces in order, so a longer road costs no more per metre, and what lies
// outside the view is what culling leaves out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "TestHost.h"

namespace {

constexpr double kPiece = 10;

TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

void Populate(double length) {
  TZqTestHost& host = Host();
  host->NewProject("Bench");
  std::vector<TZqHostRoad::TPiece> pieces(static_cast<size_t>(length / kPiece), {kPiece, 0});
  host->World()->AddRoad("Long", {0, 0, 0}, 0, std::move(pieces), 4, 3.5, 2);
  GLCameraClass* camera = host->View3D().GetOpenGL()->GetCamera();
  const float eye[3] = {0, 8, -20}, look[3] = {0, 0, 200};
  for (int i = 0; i < 3; ++i) {
    camera->GetEyePoint()->SetIt(i + 1, eye[i]);
    camera->GetViewPoint()->SetIt(i + 1, look[i]);
  }
  host->View3D().GetOpenGL()->Changed();
}

void BM_PaintRoad(benchmark::State& state) {
  Populate(static_cast<double>(state.range(0)));
  for (auto _ : state) Host()->View3D().Paint();
  state.counters["pieces"] = static_cast<double>(state.range(0)) / kPiece;
}
BENCHMARK(BM_PaintRoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, double> times = ZqRunBenchmarksKeepingTimes(argc, argv);
  const double shortRoad = times["BM_PaintRoad/1000"], longRoad = times["BM_PaintRoad/100000"];
  if (shortRoad > 0 && longRoad > 0) {
    std::printf("100-km road / 1-km road, per paint: %.2f\n", longRoad / shortRoad);
    std::printf("100-km road / 1-km road, per metre of road: %.3f\n", longRoad / shortRoad / 100);
  }
  return 0;
}
