// 150 000 points, most in one clump a few centimetres across and the rest
// spread over 500 m (the shape that split a thousand levels deep under an
// absurd root), written twice as a PCB file, once with their real
// volume and once with a volume of +-1e300, both read into the octree in one
// run. Prints the depth of each octree and the time ratio of the absurd load
// to the real one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ZqCore/ZqBoundingVolume.h"
#include "io/pclPCBReader.h"
#include "io/pclPCBTypes.h"
#include "TestHost.h"
#include "pclLASTestFile.h"
#include "pclTestReaderTarget.h"

namespace {

// With the split in the constructor below, one point in 15 is spread out, so 10 000 lie scattered
// and 140 000 in the clump.
constexpr int kPoints = 150000;

// Adds the raw bytes of v, in the machine's own byte order, at the end of b. The width of the
// field follows from T alone, so an argument of another type shifts all that comes after it.
// memcpy is used because the place may be unaligned.
template <class T>
void Append(std::vector<uint8_t>& b, T v) {
  const size_t at = b.size();
  b.resize(at + sizeof(T));
  std::memcpy(b.data() + at, &v, sizeof(T));
}

// The file of the points with aVolume as both of its volumes.
std::vector<uint8_t> PCBFile(const std::vector<TPoint3S>& aPoints, const TDoubleVolume& aVolume) {
  // Before the first point come 64 bytes, an 8-byte count, two volumes of 48 bytes and two single
  // bytes: 64 + 8 + 96 + 2 = 170.
  std::vector<uint8_t> b(64, 0xFF);
  const uint8_t head[] = {'P', 'C', 'B', 0, 0, 9, 0, 0};
  std::memcpy(b.data(), head, sizeof head);
  const uint64_t count = aPoints.size();
  Append(b, count);
  // Each volume is written with y before x, its three first bounds ahead of its three second ones.
  for (int i = 0; i < 2; ++i)
    for (double d : {aVolume.y1, aVolume.x1, aVolume.z1, aVolume.y2, aVolume.x2, aVolume.z2}) Append(b, d);
  b.push_back(0);
  b.push_back(7);
  for (const TPoint3S& p : aPoints) {
    Append(b, p.x), Append(b, p.y), Append(b, p.z);
    b.insert(b.end(), {10, 20, 30, 255});
    Append(b, uint16_t{0xFFFF});
  }
  return b;
}

// Both files come from one vector of points and a fixed seed, so they differ only in their volume
// fields and a difference in load time comes from those.
class Files {
 public:
  Files() {
    std::mt19937 random(5);
    std::normal_distribution<float> clump(0, 0.02f);
    std::uniform_real_distribution<float> spread(-250, 250);
    std::vector<TPoint3S> points;
    ZqBoundingVolumeCalculatorClass bounds;
    for (int i = 0; i < kPoints; ++i) {
      // The spread points reach 250 m each way in x and y but only 25 m in z; the clump has a
      // standard deviation of 2 cm about its centre.
      if (i % 15 == 0)
        points.push_back({spread(random), spread(random), spread(random) / 10});
      else
        points.push_back({100.3f + clump(random), 50.7f + clump(random), 2.1f + clump(random)});
      bounds.AddPoint(ToPoint3D(points.back()));
    }
    lasTestFile::WriteBytes(Real(), PCBFile(points, bounds.GetVolume()));
    lasTestFile::WriteBytes(Absurd(), PCBFile(points, DoubleVolume(1e300, -1e300, 1e300, -1e300, 1e300, -1e300)));
  }
  std::string Real() const { return folder.File("real.pcb"); }
  std::string Absurd() const { return folder.File("absurd.pcb"); }

 private:
  TZqTempFolder folder;
};

// The files are written on the first call. The benchmarks make that call while passing arguments
// to Load, before its loop starts, so the writing is not timed.
const Files& TheFiles() {
  static const Files files;
  return files;
}

// Works out the depth from sizes instead of walking down the levels, taking each level as a
// halving of the cube: a root of 1024 with a smallest leaf of 1 gives log2(1024) = 10. A store
// without a root, or one whose root is its only leaf, gives 0.
int Depth(const pclPointCloudClass& aStore) {
  const pclOctreeNodeClass* root = aStore.GetRoot();
  if (!root) return 0;
  double smallest = root->CubeSize();
  const Owned<pclOctreeLeafIteratorClass> leaves = aStore.GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *leaves) smallest = std::min(smallest, leaf->CubeSize());
  return static_cast<int>(std::lround(std::log2(root->CubeSize() / smallest)));
}

// Fastest starts at the largest double so that the first load replaces it. A depth of 0 remains
// when the benchmark was filtered out.
struct LoadResult {
  double Fastest = std::numeric_limits<double>::max();
  int Depth = 0;
};
LoadResult realLoad, absurdLoad;

void Load(benchmark::State& state, const std::string& aFile, LoadResult& aResult) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pclTestReaderTargetClass target;
    target.UsesOctree = true;
    Owned<pclPCBReaderClass> reader = Create<pclPCBReaderClass>(&target);
    reader->LoadFromFile(aFile);
    // The clock is read before the walk over the leaves, so Fastest covers the load alone, while
    // the benchmark's own time includes the walk too.
    aResult.Fastest =
        std::min(aResult.Fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const auto* store = dynamic_cast<const pclPointCloudClass*>(target.Store.get());
    // A store of another type gives -1, which keeps main from printing a comparison.
    aResult.Depth = store ? Depth(*store) : -1;
    benchmark::DoNotOptimize(store);
  }
  state.counters["depth"] = aResult.Depth;
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_PCBRealVolume(benchmark::State& state) { Load(state, TheFiles().Real(), realLoad); }
void BM_PCBAbsurdVolume(benchmark::State& state) { Load(state, TheFiles().Absurd(), absurdLoad); }

BENCHMARK(BM_PCBRealVolume)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCBAbsurdVolume)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Both loads must have run and split their octree at least once. Depths of 10 and 12 print +2
  // levels, and 0.3 s against 0.2 s prints 1.50x.
  if (realLoad.Depth > 0 && absurdLoad.Depth > 0)
    std::printf("octree depth: real volume %d, absurd volume %d (%+d levels); absurd/real load time %.2fx\n",
                realLoad.Depth, absurdLoad.Depth, absurdLoad.Depth - realLoad.Depth,
                absurdLoad.Fastest / realLoad.Fastest);
  return 0;
}
