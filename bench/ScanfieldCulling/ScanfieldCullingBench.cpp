// Ten million points in a cloud's octree, painted into an off-screen host
// view the way the model's render pass does it (cull the leaves, then draw
// the visible ones thinned by their distance), against the same records in
// one vertex buffer drawn whole in the same view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "core/PointCloudSettings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqHostView.h"
#include "stores/pclCulling.h"
#include "ScanLikeCloud.h"
#include "SingleBufferDraw.h"
#include "stores/pclOctree.h"
#include "pclPlainViewSetting.h"
#include "model/pclPointCloudProxy.h"

namespace {

constexpr int kPoints = 10'000'000;
constexpr int kViewWidth = 320, kViewHeight = 240;

const std::vector<pclPointDataType>& Records() {
  static const std::vector<pclPointDataType> records = ScanLikeCloud(kPoints, 11, ScanLikeUp::AlongZ);
  return records;
}

// The cloud at the scene's origin: its x runs along the scene's -z, its y
// along x and its z (the height) along -y.
pclPointCloudProxyClass& Cloud() {
  static Owned<pclPointCloudProxyClass> cloud = [] {
    const TDoubleVolume volume = DoubleVolume(100, -100, 10, -100, 100, -10);
    auto c = Create<pclPointCloudProxyClass>(nullptr);
    c->RestoreAttribute("Volume", DoubleVolumeToStr(volume));
    c->CreateInstance(volume);
    for (const pclPointDataType& p : Records()) c->AddPoint(p);
    return c;
  }();
  return *cloud;
}

TZqHostView& View() {
  static TZqHostView view(kViewWidth, kViewHeight, vtOther3D);
  return view;
}

// range(0): 0 looks over the whole cloud from 300 m; 1 stands just above it,
// inside its footprint, where most leaves are behind the eye or beside the
// view.
void Aim(TZqOpenGL* aView, int64_t aCamera) {
  GLCameraClass* camera = aView->GetCamera();
  if (aCamera == 0) {
    camera->GetEyePoint()->Set(0, 150, 260);
    camera->GetViewPoint()->Set(0, 0, 0);
  } else {
    camera->GetEyePoint()->Set(10, 12, 40);
    camera->GetViewPoint()->Set(30, 8, 0);
  }
  aView->SetFieldOfView(50);
  camera->SetNearDistance(0.5);
  camera->SetFarDistance(1000);
}

void Paint(TZqHostView& aView) {
  aView.Paint();
  benchmark::ClobberMemory();
}

// The model's way: cull, then let the cloud draw what culling left.
void BM_CullAndDrawOctree(benchmark::State& state) {
  pclPointCloudProxyClass& cloud = Cloud();
  TZqHostView& view = View();
  TZqOpenGL* gl = view.GetOpenGL();
  Aim(gl, state.range(0));
  auto setting = PlainViewSetting();
  auto culling = Create<pclCullingClass>();
  gl->OnPaint = [&](TZqOpenGL* aView) {
    culling->Clear();
    culling->UpdateFrustom(aView);
    culling->BuildVoxelsOf(cloud);
    cloud.Draw(aView, *setting);
    glFinish();
  };
  Paint(view);  // the first draw uploads the leaves' buffers
  for (auto _ : state) Paint(view);
  gl->OnPaint = nullptr;
  state.counters["voxels"] = culling->GetNumberOfVoxels();
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CullAndDrawOctree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Culling alone: one sphere test per leaf.
void BM_CullOnly(benchmark::State& state) {
  pclPointCloudProxyClass& cloud = Cloud();
  TZqOpenGL* gl = View().GetOpenGL();
  Aim(gl, state.range(0));
  auto culling = Create<pclCullingClass>();
  for (auto _ : state) {
    culling->Clear();
    culling->UpdateFrustom(gl);
    culling->BuildVoxelsOf(cloud);
    benchmark::DoNotOptimize(culling->GetNumberOfVoxels());
  }
  state.counters["voxels"] = culling->GetNumberOfVoxels();
}
BENCHMARK(BM_CullOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The baseline: the same records in one buffer, drawn whole in the same view
// with the cloud's placement.
void BM_DrawSingleBuffer(benchmark::State& state) {
  pclPointCloudProxyClass& cloud = Cloud();
  TZqHostView& view = View();
  TZqOpenGL* gl = view.GetOpenGL();
  Aim(gl, state.range(0));
  view.MakeCurrent();
  auto single = std::make_unique<TSingleBufferDraw>(Records());
  gl->OnPaint = [&](TZqOpenGL*) {
    glDisable(GL_LIGHTING);
    glPointSize(1);
    glPushMatrix();
    cloud.TransformOpenGL();
    single->Draw();
    glPopMatrix();
    glFinish();
  };
  for (auto _ : state) Paint(view);
  gl->OnPaint = nullptr;
  view.MakeCurrent();
  single.reset();
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawSingleBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
