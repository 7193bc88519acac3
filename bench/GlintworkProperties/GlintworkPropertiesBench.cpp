// The property functions for 100,000 objects of mixed kinds (instances of
// models in several groups, characters, trees, signs, roads), beside
// reading the same values from an array, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "../common/RatioReporter.h"
#include "TerravoxHost.h"
#include "World.h"
#include "core/GlintworkPropertyFunctions.h"
#include "tests/GlintworkTestObjects.h"

namespace {

constexpr int OBJECTS = 100000;

// The objects under test with the answers expected for them. The pairs hold plain pointers: the
// named objects are owned by the vector above them, and expected runs parallel to objects, index
// for index. The log is declared before the host because the host is constructed with it.
struct TMixedWorld {
  std::ostringstream log;
  TTerravoxHost host{log};
  IZqApplicationServices* services = nullptr;
  Owned<CustomShaderSampleRenderingPropertyClass> store = Create<CustomShaderSampleRenderingPropertyClass>();
  std::vector<std::unique_ptr<NamedObject>> named;
  std::vector<std::pair<IZqDBObject*, IZqDBObject*>> objects;  // object, model
  std::vector<double> expected;
  TMixedWorld() {
    host.NewProject("Bench");
    TZqHostWorld& world = *host.World();
    services = &world.Services();
    store->SetProperty(0, DEFAULT_HUE_PROPERTY);
    // Made live before the expected values are computed below, as those come from the same
    // property function that is timed.
    SetLiveRenderingProperties(store.get());
    TZqHostThreeDeeModel* models[] = {world.AddModel("Sedan", ZqModelKind::Car),
                                      world.AddModel("Box", ZqModelKind::Scenery),
                                      world.AddModel("House", ZqModelKind::Scenery)};
    models[2]->SetModelGroup(7);
    for (const char* name : {"CharacterInstanceClass", "Tree3DInstanceclass", "SignInstanceClass", "River3DClass",
                             "RoadClass", "SkyClass"})
      named.push_back(std::make_unique<NamedObject>(name));
    // The first 64 entries are real instances, shared out over the three models in turn, with the
    // last argument alternating between true and false.
    for (int i = 0; i < 64; ++i) {
      IZqModelResource* model = models[i % 3];
      objects.emplace_back(world.AddModelInstance(model, {1.0 * i, 0, 0}, i % 2 == 0), model);
    }
    // The rest is filled up without making more instances. Every third index repeats one of the
    // first 64 pairs, so index 66 is the pair at 2; the others point to a shared named object and
    // have no model.
    while (static_cast<int>(objects.size()) < OBJECTS) {
      const size_t i = objects.size();
      if (i % 3 == 0) {
        objects.push_back(objects[i % 64]);
      } else {
        objects.emplace_back(named[i % named.size()].get(), nullptr);
      }
    }
    for (const auto& [object, model] : objects) {
      double v = -1;
      // An object for which the function returns false is stored as -1, whatever the call left in
      // v.
      if (!FuncRenderingPropertyForInstance(object, model, 0, v, services)) v = -1;
      expected.push_back(v);
    }
  }
};

TMixedWorld& Mixed() {
  // Built at the first call, which both benchmarks make ahead of their timed loop.
  static TMixedWorld world;
  return world;
}

void BM_PropertyCalls(benchmark::State& state) {
  TMixedWorld& w = Mixed();
  IZqApplicationServices* services = w.services;
  for (auto _ : state) {
    double sum = 0;
    for (const auto& [object, model] : w.objects) {
      double v = 0;
      // Only a true return adds its value, so the loop uses both the answer and the number.
      if (FuncRenderingPropertyForInstance(object, model, 0, v, services)) sum += v;
    }
    // Keeps the sum in use; without it the compiler could drop the additions.
    benchmark::DoNotOptimize(sum);
  }
  // Counts one item per object, so the library can also report a rate per object.
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_PropertyCalls)->Unit(benchmark::kMillisecond);

void BM_ArrayReads(benchmark::State& state) {
  TMixedWorld& w = Mixed();
  for (auto _ : state) {
    double sum = 0;
    // Passes over the -1 entries as the other loop passes over a false return, leaving the reads
    // and the additions to be timed.
    for (double v : w.expected)
      if (v >= 0) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_ArrayReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  // Both benchmarks report in milliseconds, so the unit cancels in the ratio.
  const double calls = reporter.Time("BM_PropertyCalls"), reads = reporter.Time("BM_ArrayReads");
  if (calls > 0 && reads > 0)
    std::printf("property calls for %d mixed objects / array reads of the same values: %.1f\n", OBJECTS, calls / reads);
  return 0;
}
