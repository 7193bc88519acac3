// Each pair runs in the same process: the recorder's path beside its
// baseline, with the ratio printed as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "DRStreamManager.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A folder of this run, removed when it ends.
struct Workspace {
  fs::path path = fs::temp_directory_path() / ("rewindor-bench-" + std::to_string(getpid()));
  Workspace() { fs::create_directories(path); }
  // The workspace is a static object, so this runs at program exit. The error code keeps a failed
  // removal from throwing out of the destructor.
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path WorkFolder() {
  static const Workspace workspace;
  return workspace.path;
}

// Frame i of a drive: a few hundred bytes of slowly changing values.
std::vector<uint8_t> FrameBytes(int aFrame, size_t aSize) {
  std::vector<uint8_t> bytes(aSize);
  // The start value depends on the frame number alone, so the same frame has the same bytes
  // wherever it is made. WriterBlocks needs this to rebuild what Record writes.
  uint32_t x = 2654435761u * static_cast<uint32_t>(aFrame + 1);
  for (size_t i = 0; i < aSize; ++i) {
    x = x * 1664525u + 1013904223u;
    // Every fourth byte is pseudo-random and the others count upward, so the data compresses
    // partly. In frame 10, byte 5 is 15, and byte 121 wraps from 131 to 3.
    bytes[i] = static_cast<uint8_t>(i % 4 == 0 ? (x >> 24) : (aFrame + i) & 0x7F);
  }
  return bytes;
}

void Record(DRStreamManagerClass& aManager, int aFrames, size_t aSize) {
  aManager.Open(ProcessStateType::_psWriteOpen);
  for (int i = 0; i < aFrames; ++i) {
    const std::vector<uint8_t> bytes = FrameBytes(i, aSize);
    // Times are in seconds at 60 frames a second, so frame 90 starts at 1.5.
    aManager.LogStartFrame(i / 60.0);
    aManager.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    aManager.LogEndFrame();
  }
  aManager.Close();
}

// ---------------------------------------------------------------- writer

constexpr int kWriterFrames = 60 * 60 * 2;  // two minutes at 60 Hz
// The 7,200 frames make 10.8 million bytes for each recording.
constexpr size_t kWriterFrameSize = 1500;

// The raw bytes of the blocks the recorder makes of those frames.
const std::vector<std::vector<uint8_t>>& WriterBlocks() {
  static const std::vector<std::vector<uint8_t>> blocks = [] {
    std::vector<std::vector<uint8_t>> out(1);
    size_t n = 0;
    for (int i = 0; i < kWriterFrames; ++i) {
      const std::vector<uint8_t> f = FrameBytes(i, kWriterFrameSize);
      out.back().insert(out.back().end(), f.begin(), f.end());
      // A block is counted as 4 bytes, 12 for each frame and the frame data; ten frames give 4 +
      // 120 + 15,000 = 15,124. The test follows the append, so frames are not split and a block
      // may pass the limit by part of its last frame.
      if (4 + 12 * ++n + out.back().size() >= static_cast<size_t>(DRBlockMaxSize)) {
        out.emplace_back();
        n = 0;
      }
    }
    // If the last frame filled its block, an empty one was opened behind it and is dropped here.
    if (out.back().empty()) out.pop_back();
    return out;
  }();
  return blocks;
}

double BareZlibSeconds() {
  std::vector<uint8_t> packed;
  const auto start = Clock::now();
  for (const auto& raw : WriterBlocks()) {
    // n goes in as the room available and comes out as the packed size. compressBound gives the
    // worst case, so the output always fits.
    uLongf n = compressBound(raw.size());
    packed.resize(n);
    compress2(packed.data(), &n, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(packed.data());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BareZlibOnTheBlocks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BareZlibSeconds());
  state.SetBytesProcessed(state.iterations() * kWriterFrames *
                          static_cast<int64_t>(kWriterFrameSize));
}
BENCHMARK(BM_BareZlibOnTheBlocks)->Unit(benchmark::kMillisecond);

void BM_RecordThroughTheWriter(benchmark::State& state) {
  DRStreamManagerClass manager;
  manager.SetWorkFolder(WorkFolder().string());
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    Record(manager, kWriterFrames, kWriterFrameSize);
    // Record ends with Close, so the time includes whatever closing has to wait for.
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  double baseline = 1e9;
  // The fastest of three passes is the one least disturbed by other work, or by building the
  // blocks if this is their first use.
  for (int i = 0; i < 3; ++i) baseline = std::min(baseline, BareZlibSeconds());
  state.counters["blocks"] = manager.BlockProxies().Count();
  state.counters["x_bare_zlib"] = total / static_cast<double>(state.iterations()) / baseline;
  state.SetBytesProcessed(state.iterations() * kWriterFrames *
                          static_cast<int64_t>(kWriterFrameSize));
}
BENCHMARK(BM_RecordThroughTheWriter)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- seeking

constexpr int kHourFrames = 60 * 60 * 60;
constexpr size_t kHourFrameSize = 300;

// One hour at 60 Hz, saved and loaded for replay.
DRStreamManagerClass& HourRecording() {
  // The recording is made once, on first use. It must be saved before the second manager can load
  // it, and loaded before it is opened for reading. The recorder ends with the lambda, while the
  // replay manager stays on the heap for the rest of the process.
  static DRStreamManagerClass* replay = [] {
    DRStreamManagerClass recorder;
    recorder.SetWorkFolder(WorkFolder().string());
    Record(recorder, kHourFrames, kHourFrameSize);
    const std::string file = (WorkFolder() / "hour.rr").string();
    DRStreamContainerClass container;
    recorder.SaveToFile(file, container);
    auto* m = new DRStreamManagerClass();
    m->LoadFromFile(file, container);
    m->Open(ProcessStateType::_psReadOpen);
    return m;
  }();
  return *replay;
}

double InflateOneBlockSeconds(DRStreamManagerClass& aManager, int32_t aBlock) {
  DRStreamBlockProxyClass& b = aManager.BlockProxies().Item(aBlock);
  // The block is released first, so that making it again has to do the work being timed.
  b.FreeBlockInstance();
  const auto start = Clock::now();
  b.MakeBlockInstance();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_InflateOneBlock(benchmark::State& state) {
  DRStreamManagerClass& m = HourRecording();
  int32_t k = 0;
  // The remainder walks through the blocks in turn and starts again after the last.
  for (auto _ : state) benchmark::DoNotOptimize(InflateOneBlockSeconds(m, k++ % m.BlockProxies().Count()));
}
BENCHMARK(BM_InflateOneBlock)->Unit(benchmark::kMillisecond);

void BM_SeekInAnHour(benchmark::State& state) {
  DRStreamManagerClass& m = HourRecording();
  // The fixed seed gives each run the same series of seek times.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> time(0, m.TotalTimes());
  std::vector<double> seconds;
  uint8_t frame[kHourFrameSize];
  for (auto _ : state) {
    const auto start = Clock::now();
    m.Seek(SeekModeType::_smtFront, time(random));
    // The buffer is exactly one frame long, so the time covers the seek and fetching the frame's
    // bytes.
    m.Read(frame, sizeof frame);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::vector<double> inflate;
  // The blocks are inflated after the timed seeks, because releasing and remaking them changes
  // what the manager holds.
  for (int32_t k = 0; k < std::min<int32_t>(20, m.BlockProxies().Count()); ++k)
    inflate.push_back(InflateOneBlockSeconds(m, k));
  std::sort(inflate.begin(), inflate.end());
  // The median of up to 20 blocks keeps one slow block from moving the yardstick.
  const double oneBlock = inflate[inflate.size() / 2];
  const double p50 = seconds[seconds.size() / 2];
  // With 400 seeks the sorted times are read at index 200 for the median and 396 for the 99th
  // percentile.
  const double p99 = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)];
  state.counters["blocks"] = m.BlockProxies().Count();
  state.counters["p50_ms"] = p50 * 1e3;
  state.counters["p99_ms"] = p99 * 1e3;
  state.counters["p50_x_inflate"] = p50 / oneBlock;
  state.counters["p99_x_inflate"] = p99 / oneBlock;
}
BENCHMARK(BM_SeekInAnHour)->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace
