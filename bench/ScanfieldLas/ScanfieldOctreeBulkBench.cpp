// Loading records into Scanfield's octree in two passes, with one thread and
// with all cores, beside inserting them one by one and beside a bare decode
// of the same record bytes into a plain array of positions and colours.
// Records are 18 bytes (three 32-bit coordinates, three 16-bit colours);
// SCANFIELD_BENCH_POINTS sets their number (ten million by default).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZqPluginBase/ZqLittleEndian.h"
#include "stores/pclOctree.h"

namespace {

// Coordinates take bytes 0 to 11 and colours 12 to 17; Bytes and Decode both rely on these
// offsets.
constexpr size_t RecordSize = 18;
constexpr double Scale = 0.001;

int64_t PointCount() {
  const char* text = std::getenv("SCANFIELD_BENCH_POINTS");
  const long long n = text ? std::atoll(text) : 0;
  return n > 0 ? n : 10'000'000;
}

// Built once and kept until exit. Ten million records take 180 MB, which is part of the peak size
// that each benchmark reports.
const std::vector<uint8_t>& Bytes() {
  static const std::vector<uint8_t> bytes = [] {
    const int64_t n = PointCount();
    std::vector<uint8_t> b(static_cast<size_t>(n) * RecordSize);
    std::mt19937 random(5);
    // Times Scale this gives -100 to 100, exactly the extent of kVolume, so the three must change
    // together.
    std::uniform_int_distribution<int32_t> across(-100000, 100000);
    std::uniform_int_distribution<int32_t> colour(0, 65535);
    for (int64_t i = 0; i < n; ++i) {
      uint8_t* r = b.data() + static_cast<size_t>(i) * RecordSize;
      for (int k = 0; k < 3; ++k) ZqPutLE<int32_t>(r + 4 * k, across(random));
      for (int k = 0; k < 3; ++k) ZqPutLE<uint16_t>(r + 12 + 2 * k, static_cast<uint16_t>(colour(random)));
    }
    return b;
  }();
  return bytes;
}

// All the measurements decode through this one function, so their ratios show what storing the
// points adds. A stored 12345 becomes 12.345, and a colour of 65280 becomes 255. The fourth colour
// byte is set to 0.
inline void Decode(const uint8_t* r, pclPointDataType& aOut) {
  aOut.Pos = {static_cast<float>(ZqGetLE<int32_t>(r) * Scale), static_cast<float>(ZqGetLE<int32_t>(r + 4) * Scale),
              static_cast<float>(ZqGetLE<int32_t>(r + 8) * Scale)};
  aOut.Color = {static_cast<uint8_t>(ZqGetLE<uint16_t>(r + 12) >> 8), static_cast<uint8_t>(ZqGetLE<uint16_t>(r + 14) >> 8),
                static_cast<uint8_t>(ZqGetLE<uint16_t>(r + 16) >> 8), 0};
}

const TDoubleVolume kVolume = DoubleVolume(100, -100, 100, -100, 100, -100);
// Seconds by measurement name, filled by Record and read by main after all the benchmarks have
// run.
std::map<std::string, double> g_Seconds;

// Linux gives ru_maxrss in KiB, hence the division. It is the peak of the whole process so far and
// cannot fall, so a benchmark shows at least the peak of those run before it. The item count is
// not multiplied by the iterations because each benchmark is registered with one.
void Record(benchmark::State& state, const std::string& aName, double aSeconds) {
  g_Seconds[aName] = aSeconds;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetItemsProcessed(PointCount());
}

void BM_BareDecode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Bytes();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Allocating and clearing the array is inside the timed part, as creating the store is in the
    // other two benchmarks.
    std::vector<pclPointDataType> plain(static_cast<size_t>(PointCount()));
    for (size_t i = 0; i < plain.size(); ++i) Decode(bytes.data() + i * RecordSize, plain[i]);
    benchmark::DoNotOptimize(plain.data());
    Record(state, "decode", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// Takes the same records in the same order as the two-pass load, but hands them to the store
// singly and on one thread.
void BM_OneByOne(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Bytes();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto store = Create<pclPointCloudClass>(kVolume);
    for (int64_t i = 0; i < PointCount(); ++i) {
      pclPointDataType record;
      Decode(bytes.data() + static_cast<size_t>(i) * RecordSize, record);
      store->AddData(record);
    }
    benchmark::DoNotOptimize(store->GetNumberOfPoints());
    Record(state, "onebyone", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_TwoPass(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Bytes();
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto store = Create<pclPointCloudClass>(kVolume);
    // The callback fills out from its start with the records from first up to but not including
    // end: 1000 and 1003 fill out[0] to out[2]. It reads shared bytes and writes only to out, so
    // calls for different ranges do not depend on each other or on their order.
    store->AddRecords(static_cast<uint64_t>(PointCount()), [&](uint64_t first, uint64_t end, pclPointDataType* out) {
      for (uint64_t i = first; i < end; ++i) Decode(bytes.data() + i * RecordSize, out[i - first]);
    }, threads);
    benchmark::DoNotOptimize(store->GetNumberOfPoints());
    // On a machine with one core both registrations run with one thread and record under
    // "twopass1", so main has no "twopassall" to print.
    Record(state, threads == 1 ? "twopass1" : "twopassall",
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// hardware_concurrency may return 0 when the number is unknown; one thread is used then.
const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

// One iteration each, so g_Seconds holds the time of a single run.
BENCHMARK(BM_BareDecode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneByOne)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPass)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPass)->Arg(kCores)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Looking up a missing name inserts 0, so when a filter leaves out the bare decode no ratios are
  // printed and nothing is divided by zero.
  const double decode = g_Seconds["decode"];
  if (decode > 0) {
    // count skips the loads that did not run. A load of 900 ms beside a decode of 300 ms prints
    // 3.00x.
    for (const char* name : {"onebyone", "twopass1", "twopassall"})
      if (g_Seconds.count(name)) std::printf("%s / bare decode: %.2fx\n", name, g_Seconds[name] / decode);
  }
  return 0;
}
