// Ten million points: building the octree store, and drawing it whole and
// thinned, against drawing the same records from one vertex buffer.
#include <benchmark/benchmark.h>

#include <GL/osmesa.h>

#include <cstddef>
#include <random>
#include <vector>

#include "core/PointCloudSettings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ScanLikeCloud.h"
#include "SingleBufferDraw.h"
#include "stores/pclOctree.h"
#include "pclPlainViewSetting.h"

namespace {

constexpr int kPoints = 10'000'000;
constexpr int kViewSize = 256;

const std::vector<pclPointDataType>& Cloud() {
  static const std::vector<pclPointDataType> cloud = ScanLikeCloud(kPoints, 7, ScanLikeUp::AlongY);
  return cloud;
}

const TDoubleVolume kVolume = DoubleVolume(10, -100, 100, -10, 100, -100);

Owned<pclPointCloudClass> BuildStore() {
  auto store = Create<pclPointCloudClass>(kVolume);
  for (pclPointDataType p : Cloud()) store->AddData(p);
  return store;
}

// An off-screen context looking at the cloud from 300 m.
class Context {
 public:
  Context() : p_Buffer(static_cast<size_t>(kViewSize) * kViewSize * 4) {
    p_Context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    OSMesaMakeCurrent(p_Context, p_Buffer.data(), GL_UNSIGNED_BYTE, kViewSize, kViewSize);
    glViewport(0, 0, kViewSize, kViewSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 150, 260, 0, 0, 0, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
  }
  ~Context() {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(p_Context);
  }
  void Clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

 private:
  std::vector<unsigned char> p_Buffer;
  OSMesaContext p_Context = nullptr;
};


void ShowLeaves(pclPointCloudClass& store, double distance) {
  auto leaves = store.GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *leaves) {
    leaf->SetVisible(true);
    leaf->SetDistanceToEye(distance);
  }
}

void BM_BuildOctree(benchmark::State& state) {
  Cloud();
  for (auto _ : state) {
    auto store = BuildStore();
    benchmark::DoNotOptimize(store->GetNumberOfPoints());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BuildOctree)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reading every point back through the global index.
void BM_OctreeGetPoint(benchmark::State& state) {
  auto store = BuildStore();
  double sum = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kPoints; i += 97) sum += store->GetPoint(i).x;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (kPoints / 97));
}
BENCHMARK(BM_OctreeGetPoint)->Unit(benchmark::kMillisecond);

// range(0): the eye distance of every leaf; 0 draws every record, 500 (the
// default end of thinning) every 128th.
void BM_DrawOctree(benchmark::State& state) {
  auto store = BuildStore();
  Context context;
  auto setting = PlainViewSetting();
  ShowLeaves(*store, static_cast<double>(state.range(0)));
  context.Clear();
  store->Draw(nullptr, *setting);  // the first draw uploads the buffers
  glFinish();
  for (auto _ : state) {
    context.Clear();
    store->Draw(nullptr, *setting);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawOctree)->Arg(0)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The baseline: the same records in one buffer, one draw call.
void BM_DrawSingleBuffer(benchmark::State& state) {
  Context context;
  const TSingleBufferDraw single(Cloud());
  glPointSize(1);
  for (auto _ : state) {
    context.Clear();
    single.Draw();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawSingleBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
