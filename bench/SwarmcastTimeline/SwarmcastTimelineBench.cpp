// The timeline's paint of its image (background, items with their buttons,
// the position bar) with 100 and 1,000 items, and the overview beside it,
// against filling the same image with one colour.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "RatioReporter.h"
#include "Vcl/ExtCtrls.h"
#include "windows/PlaylistUnit.h"

namespace {

// A 1,218 × 618 container: the image is 1,200 × 600.
struct TTimeline {
  // The panels are declared before the control, so they are destroyed after it and the control
  // never outlives the container it was built on.
  Owned<TPanel> container = Create<TPanel>(nullptr);
  Owned<TPanel> overview = Create<TPanel>(nullptr);
  std::unique_ptr<TPlayListControl> control;

  explicit TTimeline(int aItems) {
    container->SetBounds(0, 0, 1218, 618);
    overview->SetBounds(0, 0, 600, 40);
    control = std::make_unique<TPlayListControl>(container.get());
    for (int i = 0; i < aItems; ++i) {
      TPlaylistControlItem* item = control->NewItem();
      item->SetName("Simulation - " + std::to_string(i));
      // Starts are spread over 0 to 899 and durations over 100 to 499, so items overlap: item 25
      // starts at 925 % 900 = 25 and lasts 100 + 1325 % 400 = 225. The formulas are fixed, so each
      // run paints the same picture.
      item->SetStart((i * 37) % 900);
      item->SetDuration(100 + (i * 53) % 400);
      // Every fifth item, from item 0 on, is disabled, so both item states are among those
      // painted.
      item->SetEnabled(i % 5 != 0);
      item->NewCustomButton("SOLO", "SOLO_DISABLED", nullptr, nullptr);
      item->NewCustomButton("TIME", "TIME_DISABLED", nullptr, nullptr);
      item->NewCustomButton("DELETE", "", nullptr, nullptr);
    }
    control->SetPosition(450);
  }
};

void BM_FillImage(benchmark::State& aState) {
  TTimeline timeline(0);
  TBitmap32& buffer = timeline.control->Image->GetBuffer();
  // Nothing has painted this image yet, so its buffer is sized by hand from the image's own width
  // and height; the fill then covers the same area as the timeline's paint.
  buffer.SetSize(timeline.control->Image->GetWidth(), timeline.control->Image->GetHeight());
  for (auto _ : aState) {
    buffer.Clear(0xFF808080);
    benchmark::DoNotOptimize(buffer.Bits());
  }
}

void BM_PaintTimeline(benchmark::State& aState) {
  TTimeline timeline(static_cast<int>(aState.range(0)));
  for (auto _ : aState) {
    timeline.control->Image->PaintBuffer();
    benchmark::DoNotOptimize(timeline.control->Image->GetBuffer().Bits());
  }
}

void BM_PaintOverview(benchmark::State& aState) {
  TTimeline timeline(static_cast<int>(aState.range(0)));
  // The overview needs its parent before the loop, which repaints and reads PreviewPaintBox. Its
  // panel is 600 × 40 while the baseline fills 1,200 × 600, so the printed ratio compares whole
  // paints, not the cost per pixel.
  timeline.control->SetPreviewPaintBoxParent(timeline.overview.get());
  for (auto _ : aState) {
    timeline.control->RepaintPreview();
    benchmark::DoNotOptimize(timeline.control->PreviewPaintBox->GetBuffer().Bits());
  }
}

BENCHMARK(BM_FillImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTimeline)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintOverview)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double fill = reporter.Time("BM_FillImage");
  for (const char* n : {"100", "1000"}) {
    const double paint = reporter.Time(std::string("BM_PaintTimeline/") + n);
    const double overview = reporter.Time(std::string("BM_PaintOverview/") + n);
    // Time answers 0 for a benchmark that a command-line filter left out, so the check both drops
    // the line and keeps the division from a zero.
    if (fill > 0 && paint > 0) std::printf("timeline of %s items / one-colour fill: %.2f\n", n, paint / fill);
    if (fill > 0 && overview > 0) std::printf("overview of %s items / one-colour fill: %.2f\n", n, overview / fill);
  }
  return 0;
}
