// A lot of 500 stalls, 100 arrows and 50 accessible-space symbols: its
// geometry generated into the lot's buffers, against the same number of
// vertices appended to one buffer; and a redraw that rebuilds nothing,
// against drawing one uploaded buffer of as many vertices, in the same
// off-screen host view. Each measurement prints its ratio to its baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "ParkingLot.h"
#include "ParkingLotUtils.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqHostView.h"

namespace {

// Coordinates are in millimetres: a 2.5 m stall is 2500 wide.
std::string NodeXml(double aX, double aY, int aNumber, const char* aType = "straight") {
  return "<Node x=\"" + FloatToStr(aX) + "\" y=\"" + FloatToStr(aY) + "\" type=\"" + aType + "\" no=\"" +
         IntToStr(aNumber) + "\"/>";
}

// The corners run round the rectangle from (aX, aY), and the fourth has type "end". A stall at
// 2500, 1000 gives (2500, 1000), (5000, 1000), (5000, 6000) and (2500, 6000).
std::string RectangleXml(const char* aKind, double aX, double aY, double aW, double aH) {
  return std::string("<Element name=\"") + aKind + "\" width=\"100\" count=\"0\">" + NodeXml(aX, aY, 1) +
         NodeXml(aX + aW, aY, 2) + NodeXml(aX + aW, aY + aH, 3) + NodeXml(aX, aY + aH, 4, "end") + "</Element>";
}

// Stalls 2.5 m x 5 m in rows of 50, arrows and symbols among them.
std::string LargeLotXml() {
  std::string body = RectangleXml("outline", 0, 0, 130000, 80000);
  // The integer division picks the row. Stall 73 is column 23 of row 1, so it starts at x 57500, y
  // 8000. The last row ends at y 69000, inside the outline's 80000.
  for (int i = 0; i < 500; ++i) body += RectangleXml("stall", (i % 50) * 2500, (i / 50) * 7000 + 1000, 2500, 5000);
  for (int i = 0; i < 100; ++i) {
    // Puts the arrows in the aisles behind the first two rows: a row 0 arrow spans y 6000 to 6900,
    // between stalls that end at 6000 and the next that start at 8000.
    const double x = (i % 50) * 2500 + 200, y = (i / 50) * 7000 + 6200;
    body += "<Element name=\"arrow\" width=\"0\" count=\"0\">" + NodeXml(x, y, 1) + NodeXml(x + 1000, y, 2) +
            NodeXml(x + 1000, y - 200, 3) + NodeXml(x + 2000, y + 250, 4) + NodeXml(x + 1000, y + 700, 5) +
            NodeXml(x + 1000, y + 500, 6) + NodeXml(x, y + 500, 7, "end") + "</Element>";
  }
  // These lie exactly on the 50 stalls of the first row.
  for (int i = 0; i < 50; ++i) body += RectangleXml("disability", i * 2500, 1000, 2500, 5000);
  return "<Parking>" + body + "</Parking>";
}

TZqHostView& View() {
  // One view, and so one GL context, serves every benchmark, since the lot's buffers are built
  // against it.
  static TZqHostView view(320, 240, vtOther3D);
  return view;
}

ParkingLotClass& Lot() {
  // Built on first use. The initializer calls View(), so the view is complete before the lot and
  // is destroyed after it.
  static Owned<ParkingLotClass> lot = [] {
    Owned<ParkingLotClass> l = Create<ParkingLotClass>(LargeLotXml(), 0.2, GUIDNULL, nullptr);
    l->GenerateVA(View().GetOpenGL(), nullptr);
    return l;
  }();
  return *lot;
}

// Sums the ten fixed buffers and one buffer per arrow entry. Lot() has generated them by then, so
// both baselines can take their size from this count.
int LotVertices() {
  ParkingLotClass& lot = Lot();
  int n = 0;
  for (ZqGLVBufferObjectClass* b :
       {lot.p_elementStopGLVBO.get(), lot.p_elementStallGLVBO.get(), lot.p_elementLaneGLVBO.get(),
        lot.p_elementOutlineTopGLVBO.get(), lot.p_elementOutlineBottomGLVBO.get(), lot.p_elementOutlineSidesGLVBO.get(),
        lot.p_elementBoardingGLVBO.get(), lot.p_elementDisabilityHeadGLVBO.get(),
        lot.p_elementDisabilityBodyGLVBO.get(), lot.p_elementDisabilityChairGLVBO.get()})
    n += b->GetVertexCount();
  for (const StepVBOType& entry : lot.p_elementArrowGLVBOArray) n += entry.vbo->GetVertexCount();
  return n;
}

// Seconds per iteration of each baseline, for the ratios.
double gAppendBaseline = 0, gDrawBaseline = 0;

double PerIteration(const benchmark::State& state, double aSeconds) {
  return state.iterations() ? aSeconds / static_cast<double>(state.iterations()) : 0;
}

template <class Body>
double Timed(benchmark::State& state, Body&& aBody) {
  // Keeps its own clock so that the mean is at hand for the ratio while the benchmark still runs.
  // Baseline and measurement both pass through here and carry the same clock overhead.
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    aBody();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return PerIteration(state, total);
}

void BM_AppendBaseline(benchmark::State& state) {
  const int vertices = LotVertices();
  auto buffer = Create<ZqGLVBufferObjectClass>(GL_TRIANGLES, GL_STATIC_DRAW);
  gAppendBaseline = Timed(state, [&] {
    // Without this the buffer would grow by a whole lot on each pass.
    buffer->ClearData(true, true, true, true);
    for (int i = 0; i < vertices; ++i) {
      const float f = static_cast<float>(i);
      buffer->AddDataVertices(f, 0, -f);
      buffer->AddDataNormals(0, 1, 0);
      buffer->AddDataColors(1, 1, 1, 1);
    }
    // Keeps the compiler from discarding the appends as unused.
    benchmark::DoNotOptimize(buffer->GetVertexCount());
  });
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_AppendBaseline)->Unit(benchmark::kMillisecond);

void BM_GenerateLot(benchmark::State& state) {
  ParkingLotClass& lot = Lot();
  TZqOpenGL* view = View().GetOpenGL();
  // GenerateVA skips buffers that are not marked, so without the scale call later passes would
  // time almost nothing.
  const double seconds = Timed(state, [&] {
    lot.SetElementsScale(1);  // marks every buffer
    lot.GenerateVA(view, nullptr);
  });
  state.counters["vertices"] = LotVertices();
  // Benchmarks run in the order they are registered, so the baseline comes first. A filter that
  // leaves it out keeps the value at 0, and no ratio is shown.
  if (gAppendBaseline > 0) state.counters["x_baseline"] = seconds / gAppendBaseline;
}
BENCHMARK(BM_GenerateLot)->Unit(benchmark::kMillisecond);

void BM_DrawBaseline(benchmark::State& state) {
  TZqHostView& view = View();
  const int vertices = LotVertices();
  auto buffer = Create<ZqGLVBufferObjectClass>(GL_TRIANGLES, GL_STATIC_DRAW);
  for (int i = 0; i < vertices; ++i) {
    // Spreads the vertices over 130 by 80, the outline's size in metres.
    buffer->AddDataVertices(static_cast<float>(i % 130), 0, -static_cast<float>(i % 80));
    buffer->AddDataNormals(0, 1, 0);
    buffer->AddDataColors(1, 1, 1, 1);
  }
  view.GetOpenGL()->OnPaint = [&](TZqOpenGL*) {
    buffer->Draw();
    glFinish();
  };
  // An untimed paint first, so that the upload stays out of the measured passes.
  view.Paint();
  gDrawBaseline = Timed(state, [&] { view.Paint(); });
  // The callback holds references to this function's locals, so it must go before they do.
  view.GetOpenGL()->OnPaint = nullptr;
  // Freeing the buffer deletes GL objects, which needs their context current. The explicit reset
  // does so at this point and not at some later scope end.
  view.MakeCurrent();
  buffer.reset();
}
BENCHMARK(BM_DrawBaseline)->Unit(benchmark::kMillisecond);

void BM_RedrawLot(benchmark::State& state) {
  TZqHostView& view = View();
  ParkingLotClass& lot = Lot();
  view.GetOpenGL()->OnPaint = [&](TZqOpenGL* aView) {
    lot.Draw(aView);
    glFinish();
  };
  view.Paint();  // the first draw builds and uploads
  // Taken after the first draw, so any later rise means that a timed redraw built geometry again.
  // The run is then reported as an error, since its time would not be that of a plain redraw.
  const int rebuilds = lot.GetRebuildCount();
  const double seconds = Timed(state, [&] { view.Paint(); });
  view.GetOpenGL()->OnPaint = nullptr;
  if (lot.GetRebuildCount() != rebuilds) state.SkipWithError("a redraw rebuilt geometry");
  if (gDrawBaseline > 0) state.counters["x_baseline"] = seconds / gDrawBaseline;
}
BENCHMARK(BM_RedrawLot)->Unit(benchmark::kMillisecond);

}  // namespace
