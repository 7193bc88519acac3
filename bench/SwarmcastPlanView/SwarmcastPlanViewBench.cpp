// The editor's plan view of a 1 km project with 500 placed host instances, a
// grid of roads and a simulation of 1,000 fixed elements checked in the
// tree, painted whole; beside it the same view painting only its
// background. Prints how many times the background the whole paint costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <string>

#include "RatioReporter.h"
#include "SwarmcastMain.h"
#include "TestHost.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"
#include "windows/MicroSimSettings.h"

namespace {

// Times a full repaint of the plan view against its background alone, both on the same form. The
// constructor fills the host project first, then creates the plugin and its simulation, and opens
// the form on them last. Both benchmarks reach this one scene through Scene(), and main divides
// their times once the reporter has run them.
class PlanViewScene {
 public:
  PlanViewScene() {
    host->NewProject("PlanView");
    TZqHostProject& project = *host->Project();
    project.Terrain().SetGrid(101, 101, 10, 10);
    TZqHostWorld& world = project.World();
    for (int k = 0; k < 10; ++k) {
      world.AddRoad("East " + std::to_string(k), {0, 0, 50.0 + 100 * k}, std::numbers::pi / 2, {{1000, 0}}, 2, 3.5);
      world.AddRoad("North " + std::to_string(k), {50.0 + 100 * k, 0, 0}, 0, {{1000, 0}}, 2, 3.5);
    }
    TZqHostThreeDeeModel* model = world.AddModel("Post", ZqModelKind::Scenery);
    model->SetBounds({-1, 0, -1}, {1, 3, 1});
    // 25 columns 40 apart and 20 rows 48 apart: instance 26 stands at x 60, z 68, and the last at
    // 980, 932, still inside the 1000 by 1000 terrain.
    for (int i = 0; i < 500; ++i) world.AddModelInstance(model, {20.0 + (i % 25) * 40, 0, 20.0 + (i / 25) * 48});
    plugin = Create<TZqSwarmcast>();
    SimulationClass& simulation = *plugin->Simulations().CreateSimulation();
    simulation.SetName("Bench");
    simulation.SetDuration(100);
    for (int i = 0; i < 1000; ++i) {
      ElementClass& e = *simulation.GetElements()->NewElement("FixedElementClass");
      e.p_ID = i;
      // 40 columns by 25 rows, so element 41 starts at 35, 50. Its second state, at the
      // simulation's full duration of 100, lies 5 further along x.
      const float x = static_cast<float>(10 + (i % 40) * 25), y = static_cast<float>(10 + (i / 40) * 40);
      e.p_States.AddState(0, "", "", {x, 0, y, 0}, {0, 0, 1, 0}, true);
      e.p_States.AddState(100, "", "", {x + 5, 0, y, 0}, {0, 0, 1, 0}, true);
    }
    simulation.ResetTabFilter();
    form = Create<TFormMicroSimSettings>(nullptr, *plugin);
    form->Show();
    form->TreeViewSimulation->ClickCheck(form->TreeViewSimulation->GetFirstChild(nullptr));
    form->TrackBar->SetPosition(TFormMicroSimSettings::TRACK_MAX / 2);
  }
  ~PlanViewScene() {
    // The form was built on *plugin and goes first. The host is declared before both and therefore
    // outlives them.
    form.reset();
    plugin.reset();
  }
  void PaintWhole() { form->PaintBox->Repaint(); }
  // Draws into the form's own buffer and paint box, so the target has the same size as in the
  // whole paint.
  void PaintBackground() {
    form->PaintBox->Clear();
    host->Project()->GetPlanBackground()->Draw(*form->backgroundBuffer, *form->PaintBox);
  }
  TZqPaintBox& Box() { return *form->PaintBox; }

 private:
  TZqTestHost host;
  Owned<TZqSwarmcast> plugin;
  Owned<TFormMicroSimSettings> form;
};

// Built on the first call and kept until the program exits, so neither benchmark sets up a second
// project.
PlanViewScene& Scene() {
  static PlanViewScene scene;
  return scene;
}

void BM_PlanView(benchmark::State& state) {
  for (auto _ : state) {
    Scene().PaintWhole();
    // Reading a pixel back makes the painted bitmap count as used.
    benchmark::DoNotOptimize(Scene().Box().GetBitmap().GetPixelColor(10, 10));
  }
}
BENCHMARK(BM_PlanView)->Unit(benchmark::kMillisecond);

void BM_PlanViewBackground(benchmark::State& state) {
  for (auto _ : state) {
    Scene().PaintBackground();
    benchmark::DoNotOptimize(Scene().Box().GetBitmap().GetPixelColor(10, 10));
  }
}
BENCHMARK(BM_PlanViewBackground)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  // These strings must match the registered function names. Times of 12 and 4 would print 3.00;
  // without two positive times nothing is printed, which also avoids dividing by zero.
  const double whole = reporter.Time("BM_PlanView"), background = reporter.Time("BM_PlanViewBackground");
  if (whole > 0 && background > 0)
    std::printf("plan view with 1000 elements and 500 instances / background alone: %.2f\n", whole / background);
  Swarmcast::UnloadPlugin();
  return 0;
}
