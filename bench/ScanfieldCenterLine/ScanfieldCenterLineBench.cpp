// Tracing a centre line plane by plane through 10,000 scan planes of 500
// points, from three reference points, against the least any trace must
// do: one nearest-point search per plane over the same points. The trace
// carries the point onto each plane from both sides and blends the tracks,
// so it costs a few such searches per plane; the ratio says how many.
#include <benchmark/benchmark.h>

#include <chrono>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "pclRoadTestScan.h"

namespace {

constexpr int kPlanes = 10'000;
constexpr int kPointsPerPlane = 500;

struct Scene {
  pclRoadTestScan scan;
  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
  PCLRoadClass* road = nullptr;
  Scene() {
    scan.Profiles = kPlanes;
    scan.PointsPerProfile = kPointsPerPlane + 1;  // odd, so one lies on the centre
    scan.Spacing = 0.5;
    scan.Bend = 400;
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    scan.FillCloud(*cloud);
    road = model->AppendNewRoad(cloud);
    for (int k : {0, kPlanes / 2, kPlanes - 1})
      road->AddNewURPoint(cloud->GetPlane(k + 1))->SetPointIndex(scan.Index(k, scan.Middle()));
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

double gBaseline = 0;  // seconds per iteration

template <class Body>
double Timed(benchmark::State& state, Body&& aBody) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    aBody();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

void BM_NearestPointPerPlane(benchmark::State& state) {
  Scene& s = TheScene();
  gBaseline = Timed(state, [&] {
    int found = 0;
    for (int k = 0; k < kPlanes; ++k)
      found += s.cloud->GetPlane(k + 1)->SearchNearestPointIndex(s.scan.Centre(k)) >= 0;
    benchmark::DoNotOptimize(found);
  });
  state.SetItemsProcessed(state.iterations() * kPlanes);
}
BENCHMARK(BM_NearestPointPerPlane)->Unit(benchmark::kMillisecond);

void BM_MakeCenterLine(benchmark::State& state) {
  Scene& s = TheScene();
  const double seconds = Timed(state, [&] {
    s.road->MakeCenterLine();
    benchmark::DoNotOptimize(s.road->CenterLine()->GetNumberOfLineItems());
  });
  state.counters["items"] = s.road->CenterLine()->GetNumberOfLineItems();
  if (gBaseline > 0) state.counters["x_baseline"] = seconds / gBaseline;
  state.SetItemsProcessed(state.iterations() * kPlanes);
}
BENCHMARK(BM_MakeCenterLine)->Unit(benchmark::kMillisecond);

}  // namespace
