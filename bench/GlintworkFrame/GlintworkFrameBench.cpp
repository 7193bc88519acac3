// Paints a scene of 500 instances on a road over terrain, once with the
// host's own drawing and once through the custom-shader sample renderer;
// prints the ratio of the two frames' times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>

#include "RatioReporter.h"
#include "TestHost.h"
#include "core/CustomShaderSampleRenderer.h"
#include "core/CustomShaderSampleRenderingProperty.h"
#include "windows/F_CustomShaderSampleRendererSetting.h"

namespace {

constexpr int kInstances = 500;

// Built at the first call and shared by both benchmarks, so what one registers or selects in it is
// still there for the next.
TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

// The static store lives until after main returns, and the live pointer set in Prepare refers to
// it; main clears that pointer before the store is destroyed.
CustomShaderSampleRenderingPropertyClass& Properties() {
  static Owned<CustomShaderSampleRenderingPropertyClass> store = [] {
    auto s = Create<CustomShaderSampleRenderingPropertyClass>();
    s->SetProperty(0, DEFAULT_HUE_PROPERTY);
    return s;
  }();
  return *store;
}

// Runs at each entry to BM_Frame, which the library may enter several times while it settles the
// iteration count. It therefore has to work on a host that was already prepared.
void Prepare(const std::string& renderer) {
  TZqTestHost& host = Host();
  SetLiveRenderingProperties(&Properties());
  // The host keeps its renderers between entries, so the sample renderer is registered only when
  // it is not found.
  if (!host->Renderers().Find("CustomShaderSample"))
    host->RegisterRenderer("CustomShaderSample", "Custom shader sample renderer",
                           RendererClassRef::Of<CustomShaderSampleRendererClass>(),
                           FrameClassRefOf<TFrameCustomShaderSampleRendererSetting>());
  host->NewProject("Bench");
  // Fetched after NewProject, so that the reference is to the new project's world.
  TZqHostWorld& world = *host->World();
  world.AddRoad("Main", {0, 0, 0}, 0, {{400, 0}}, 2, 3.5);
  TZqHostThreeDeeModel* box = world.AddModel("Box", ZqModelKind::Scenery);
  TZqHostThreeDeeModel* sedan = world.AddModel("Sedan", ZqModelKind::Car);
  for (int i = 0; i < kInstances; ++i) {
    // A grid of 25 columns 4 apart and 20 rows 10 apart; i / 25 is an integer division. Instance
    // 27 is in column 2 of row 1, at x = -42, z = 20, and the last one, 499, is at x = 46, z =
    // 200.
    const double x = (i % 25) * 4.0 - 50, z = (i / 25) * 10.0 + 10;
    // Odd numbers become boxes and even ones cars, 250 of each.
    if (i % 2)
      world.AddModelInstance(box, {x, 0, z});
    else
      world.CreateCar(sedan, {x, 0, z}, 0);
  }
  TZqOpenGL* view = host->View3D().GetOpenGL();
  view->GetCamera()->GetEyePoint()->Set(0, 40, -30);
  view->GetCamera()->GetViewPoint()->Set(0, 0, 100);
  view->Changed();
  host->SetViewRenderer(renderer);
  host->View3D().Paint();  // the program is made and compiled before timing
}

void BM_Frame(benchmark::State& state, const char* renderer) {
  Prepare(renderer);
  for (auto _ : state) Host()->View3D().Paint();
  Host()->SetViewRenderer("default");
}
BENCHMARK_CAPTURE(BM_Frame, default, "default")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, sample, "CustomShaderSample")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  // The names are the function and the case name given to BENCHMARK_CAPTURE, joined by a slash; a
  // renamed case must be renamed here too.
  const double plain = reporter.Time("BM_Frame/default"), sample = reporter.Time("BM_Frame/sample");
  if (plain > 0 && sample > 0)
    std::printf("%d-instance frame, sample renderer / default renderer: %.2f\n", kInstances, sample / plain);
  SetLiveRenderingProperties(nullptr);
  return 0;
}
