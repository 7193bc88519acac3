// 200 placed lots of 40 stalls each, drawn as the host draws its custom
// objects (each through Bayplanner's draw callback: the record looked up,
// the GL states kept, the transform set), against the same records' lots
// drawn directly with one translation each. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BayplannerMain.h"
#include "RatioReporter.h"
#include "TestHost.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqTabSheet.h"

namespace {

// Placed 20 to a row, which makes ten rows.
constexpr int kLots = 200;

std::string Rectangle(const char* aKind, double aX, double aY, double aW, double aH) {
  auto node = [](double x, double y, int n, const char* type) {
    return "<Node x=\"" + FloatToStr(x) + "\" y=\"" + FloatToStr(y) + "\" type=\"" + type + "\" no=\"" + IntToStr(n) +
           "\"/>";
  };
  return std::string("<Element name=\"") + aKind + "\" width=\"100\" count=\"0\">" + node(aX, aY, 1, "straight") +
         node(aX + aW, aY, 2, "straight") + node(aX + aW, aY + aH, 3, "straight") + node(aX, aY + aH, 4, "end") +
         "</Element>";
}

std::string LotXml() {
  // The outline just holds two rows of 20 stalls: 20 times 2500 is 50000 across, and the second
  // row runs from y 8000 to 13000 of 14000.
  std::string body = Rectangle("outline", 0, 0, 50000, 14000);
  for (int i = 0; i < 40; ++i) body += Rectangle("stall", (i % 20) * 2500, (i / 20) * 7000 + 1000, 2500, 5000);
  return "<Parking>" + body + "</Parking>";
}

// The plug-in is declared after the host, so it is destroyed first, while the host still exists.
struct TScene {
  TZqTestHost host;
  Owned<TZqBayplanner> plugin;
  TScene() {
    host->NewProject("Bench");
    plugin = Create<TZqBayplanner>();
    plugin->parkings.push_back(Create<ParkingLotClass>(LotXml(), 5.0, TGUID{}, nullptr));
    host->OpenDetailTool()->PageControl->SetActivePage(plugin->TabSheetReceiveModel());
    // Lot 45 lands at x 300, y 40. Steps of 60 and 20 exceed the lot's 50 m by 14 m, so no two
    // overlap.
    for (int i = 0; i < kLots; ++i) {
      bool placed = false;
      RaiseEvent<ZqEvent::DefaultModelPut>(&host.Host(), (i % 20) * 60.0, (i / 20) * 20.0, placed);
    }
    host->CloseDetailTool();
  }
};

TScene& Scene() {
  // Both benchmarks call this before their timed loops, so the cost of placing the lots is in
  // neither result.
  static TScene scene;
  return scene;
}

// Draws without a full view repaint. glFinish waits until the GL work is done, so the time covers
// the drawing and not just the queuing of commands.
void Paint(const std::function<void(TZqOpenGL*)>& aDraw) {
  TZqHostView& view = Scene().host->View3D();
  view.MakeCurrent();
  aDraw(view.GetOpenGL());
  glFinish();
}

void BM_LotsDrawnDirectly(benchmark::State& state) {
  TScene& scene = Scene();
  TZqHostCustomObjects& objects = scene.host->Project()->CustomObjects();
  Paint([&](TZqOpenGL* view) { objects.DrawAll(DrawModeType::dmNormal, view); });  // builds and uploads
  for (auto _ : state)
    Paint([&](TZqOpenGL* view) {
      for (int i = 0; i < objects.Count(); ++i) {
        TZqHostCustomObjectInstance* o = objects.Get(i);
        // Relies on parkingInstances and the host's custom objects having the same order, the one
        // in which the lots were placed.
        ParkingLotClass& lot = *scene.plugin->parkingInstances[static_cast<size_t>(i)]->parking;
        const TPoint3S p = o->GetPosition();
        // The push and pop keep each translation from adding to the one before.
        glPushMatrix();
        glTranslatef(p.x, p.y, p.z);
        lot.Draw(view);
        glPopMatrix();
      }
    });
  state.counters["lots"] = objects.Count();
}
BENCHMARK(BM_LotsDrawnDirectly)->Unit(benchmark::kMillisecond);

void BM_LotsThroughTheDrawCallback(benchmark::State& state) {
  TZqHostCustomObjects& objects = Scene().host->Project()->CustomObjects();
  Paint([&](TZqOpenGL* view) { objects.DrawAll(DrawModeType::dmNormal, view); });
  // The same lots at the same positions as in the direct benchmark, so the difference in time is
  // the cost of the host's loop and the callback.
  for (auto _ : state) Paint([&](TZqOpenGL* view) { objects.DrawAll(DrawModeType::dmNormal, view); });
  state.counters["lots"] = objects.Count();
}
BENCHMARK(BM_LotsThroughTheDrawCallback)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Replaces the library's stock main because the ratio needs both times after all runs are over.
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double direct = reporter.Time("BM_LotsDrawnDirectly");
  const double callback = reporter.Time("BM_LotsThroughTheDrawCallback");
  // Prints nothing unless both times are positive, which also keeps the division from a zero
  // baseline.
  if (direct > 0 && callback > 0) std::printf("draw callback / direct: %.2f\n", callback / direct);
  return 0;
}
