// Paints the host's 3D view over a road, once plain and once with a
// 512 x 512 picture over the whole view at half alpha, as a rig shows its
// seat-belt warning. Prints the ratio of the two paints' times.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "RatioReporter.h"
#include "TestHost.h"
#include "Vcl/Graphics.h"
#include "ZqPluginCore/ZqTexture.h"

namespace {

constexpr TGUID kWarning = TGUID::Parse("{0E6C2A71-5B38-4D9F-A1C4-7F2E9B3D6A58}");

// One host for the run, its project holding a road and the picture.
TZqTestHost& Host() {
  static TZqTestHost host;
  return host;
}

IZqTexture* Warning() {
  static IZqTexture* texture = [] {
    Host()->NewProject("Bench");
    Host()->World()->AddRoad("Road", {}, 0, {{1000, 0}}, 2, 3.5, 2);
    Owned<TBitmap> picture = Create<TBitmap>(512, 512);
    picture->Fill({255, 0, 0, 255});
    for (int y = 20; y < 512 - 20; ++y)
      for (int x = 20; x < 512 - 20; ++x) picture->SetPixel(x, y, {255, 255, 255, 255});
    return Host()->GetProject()->CreateTexture(*picture);
  }();
  return texture;
}

void Paint(benchmark::State& state, bool withPicture) {
  HUDImageDetailType place;
  place.Picture = Warning();
  place.Alpha = 0.5;
  if (withPicture)
    Host()->GetMainForm()->ShowImage(place, kWarning);
  else
    Host()->GetMainForm()->HideImage(kWarning);
  for (auto _ : state) Host()->View3D().Paint();
}

void BM_Paint3D(benchmark::State& state) { Paint(state, false); }
void BM_Paint3DWithHudPicture(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_Paint3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint3DWithHudPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double plain = reporter.Time("BM_Paint3D"), withPicture = reporter.Time("BM_Paint3DWithHudPicture");
  if (plain > 0 && withPicture > 0) std::printf("3D paint with a 512 x 512 HUD picture / without: %.2f\n", withPicture / plain);
  return 0;
}
