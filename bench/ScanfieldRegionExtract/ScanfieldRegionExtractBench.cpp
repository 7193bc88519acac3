// Ten million points in an octree cloud: the region table's extraction of a
// box and of a cylinder (two searches and a new cloud), against testing the
// same region over the same points in one plain loop. Both print points per
// second; the extraction also its time as a multiple of the loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "ScanLikeCloud.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"
#include "regions/pclBoxRegion.h"
#include "regions/pclCylinderRegion.h"
#include "regions/pclRegion.h"
#include "windows/F_pclRegionTable.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPoints = 10'000'000;

// The model with its one cloud, a box and a cylinder, and the table on it.
struct TScene {
  TScene() {
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    cloud->CreateInstance(DoubleVolume(10, -100, 100, -10, 100, -100));
    for (const pclPointDataType& p : ScanLikeCloud(kPoints, 11, ScanLikeUp::AlongY)) cloud->AddPoint(p);
    cloud->SetOrigin({250, 3, -400});
    cloud->SetAngle(0.4);
    auto* box = model->Regions().AddNew<pclBoxRegionClass>();
    box->SetPosition(cloud->Trunsform({20, 0, -30}));
    box->SetXSize(40);
    box->SetYSize(8);
    box->SetZSize(40);
    box->SetYawAngle(0.2);
    auto* cylinder = model->Regions().AddNew<pclCylinderRegionClass>();
    cylinder->SetPosition(cloud->Trunsform({-50, 0, 40}));
    cylinder->SetR(15);
    cylinder->SetYSize(10);
    for (int i = 0; i < cloud->GetNumberOfPoints(); ++i) scene.push_back(cloud->Trunsform(ToPoint3D(cloud->GetPoint(i))));
    table = Create<TFramePclRegionTable>(nullptr);
    table->SetModel(model.get());
    table->UpdateEditors(nullptr);
  }
  pclCustomRegionClass* Region(int aRow) const { return model->GetRegion(aRow); }
  void Select(int aRow) {
    table->VSTree->ClearSelection();
    PVirtualNode node = table->VSTree->GetFirst();
    for (int i = 1; i < aRow; ++i) node = table->VSTree->GetNext(node);
    table->VSTree->SetSelected(node, true);
  }

  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
  std::vector<TPoint3D> scene;  // the same points in scene coordinates
  Owned<TFramePclRegionTable> table;
};

TScene& Scene() {
  static TScene scene;
  return scene;
}

// The baseline: every point tested, the hits kept.
double PlainLoopSeconds(pclCustomRegionClass& aRegion, size_t& aHits) {
  std::vector<TPoint3D> hits;
  const auto start = Clock::now();
  for (const TPoint3D& q : Scene().scene)
    if (aRegion.IsInside(q, 0)) hits.push_back(q);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  aHits = hits.size();
  return seconds;
}

// range(0): the region's row, 1 the box, 2 the cylinder.
void BM_PlainLoop(benchmark::State& state) {
  pclCustomRegionClass& region = *Scene().Region(static_cast<int>(state.range(0)));
  size_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PlainLoopSeconds(region, hits));
  state.counters["hits"] = static_cast<double>(hits);
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(region.GetTypeStr());
}
BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ExtractThroughTheRegionTable(benchmark::State& state) {
  TScene& scene = Scene();
  const int row = static_cast<int>(state.range(0));
  scene.Select(row);
  double total = 0;
  int found = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pclPointCloudProxyClass* extracted = scene.table->ExtractPoints(false);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    found = extracted ? extracted->GetNumberOfPoints() : -1;
    state.PauseTiming();
    scene.model->DeletePointCloud(extracted);
    state.ResumeTiming();
  }
  size_t hits = 0;
  double baseline = 1e9;
  for (int i = 0; i < 3; ++i) baseline = std::min(baseline, PlainLoopSeconds(*scene.Region(row), hits));
  if (static_cast<size_t>(found) != hits) state.SkipWithError("the extraction and the plain loop disagree");
  state.counters["hits"] = found;
  state.counters["x_plain_loop"] = total / static_cast<double>(state.iterations()) / baseline;
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(scene.Region(row)->GetTypeStr());
}
BENCHMARK(BM_ExtractThroughTheRegionTable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
