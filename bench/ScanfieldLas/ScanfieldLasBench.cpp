// A scan of ten million points (SCANFIELD_BENCH_POINTS sets another count)
// written once as a LAS file of record format 3 and as a PCB file into a
// temporary folder, then read into a cloud's octree; each beside a baseline
// that only reads the same bytes through the same mapped reader.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ZqPluginBase/ZqFileMapping.h"
#include "pclLASTestFile.h"
#include "io/pclPCBTypes.h"
#include "model/pclPointCloudProxy.h"

namespace fs = std::filesystem;

namespace {

// atoll returns 0 for text that is not a number, so such text, zero and negative values all give
// the default, as does an unset variable.
int64_t PointCount() {
  const char* text = std::getenv("SCANFIELD_BENCH_POINTS");
  const long long n = text ? std::atoll(text) : 0;
  return n > 0 ? n : 10'000'000;
}

// The two files, made on first use and removed at exit.
class BenchFiles {
 public:
  BenchFiles() {
    // The process id in the name keeps two runs at the same time from sharing a folder.
    p_Folder = fs::temp_directory_path() / ("scanfield-bench-" + std::to_string(::getpid()));
    fs::create_directories(p_Folder);
    const int64_t n = PointCount();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> across(0, 200);
    std::exponential_distribution<double> up(0.3);
    std::uniform_int_distribution<int> value(0, 65535);

    lasTestFile las;
    las.Minor = 2;
    las.Format = 3;
    // A LAS coordinate is stored as a whole number of scale steps from the offset: x = 500123.456
    // becomes 123456. The 200 m range needs only 200 000 steps, far within 32 bits.
    las.Offset[0] = 500000, las.Offset[1] = 4000000, las.Offset[2] = 0;
    las.Scale[0] = las.Scale[1] = las.Scale[2] = 0.001;
    las.Points.resize(static_cast<size_t>(n));
    for (lasTestPoint& p : las.Points) {
      // The cap at 20 keeps every height inside the volumes written to the PCB file below. With a
      // rate of 0.3, about one point in 400 reaches it.
      p = {500000 + across(random), 4000000 + across(random), std::min(up(random), 20.0),
           static_cast<uint16_t>(value(random)), static_cast<uint16_t>(value(random)),
           static_cast<uint16_t>(value(random)), static_cast<uint16_t>(value(random)), across(random)};
    }
    lasTestFile::WriteBytes(LAS(), las.Bytes());

    // The same points as the cloud stores them, centred and in scene axes.
    std::ofstream pcb(PCB(), std::ios::binary | std::ios::trunc);
    // The block spans everything ahead of the vertices, so writing it whole puts the first vertex
    // at pclPCB_VertexOffset.
    std::vector<uint8_t> block(pclPCB_VertexOffset);
    pclPCB_HeaderType().Encode(block.data());
    pclPCB_PropertyType property;
    property.PointCount = static_cast<uint64_t>(n);
    // The first volume bounds the centred points, the second the original coordinates with the
    // height negated. Both must change along with the ranges of the random numbers above.
    property.BoundingVolume = DoubleVolume(100, -100, 10, -100, 100, -10);
    property.LawVolume = DoubleVolume(500200, 4000000, 0, 500000, 4000200, -20);
    property.Encode(block.data() + pclPCB_HeaderType::Size);
    pcb.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The block is reused for one vertex at a time, so the header must have been written out by
    // now.
    block.assign(pclPCB_Vertex3fType::Size, 0);
    for (const lasTestPoint& p : las.Points) {
      // X = 500130, Y = 4000020, Z = 4 becomes (-80, 30, 6). The centre is subtracted in double,
      // because a float near 4 000 000 can only step by 0.25 m. Colours keep their high byte, so
      // 65535 becomes 255.
      const pclPCB_Vertex3fType v{{static_cast<float>(p.Y - 4000100), static_cast<float>(p.X - 500100),
                                   static_cast<float>(-p.Z + 10)},
                                  {static_cast<uint8_t>(p.Red >> 8), static_cast<uint8_t>(p.Green >> 8),
                                   static_cast<uint8_t>(p.Blue >> 8), 255},
                                  0xFFFF};
      v.Encode(block.data());
      pcb.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
  }
  ~BenchFiles() {
    // With an error code remove_all reports a failure there instead of throwing, which in a
    // destructor would end the program.
    std::error_code error;
    fs::remove_all(p_Folder, error);
  }
  std::string LAS() const { return (p_Folder / "scan.las").string(); }
  std::string PCB() const { return (p_Folder / "scan.pcb").string(); }

 private:
  fs::path p_Folder;
};

// Whichever benchmark runs first makes both files, even when a filter leaves only one of them in
// use. This happens before its timed loop.
const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

// Reads every byte of the file in the reader's windows and sums them.
void ReadBytes(benchmark::State& state, const std::string& aFile) {
  std::vector<uint8_t> block(65536);
  for (auto _ : state) {
    auto file = Create<ZqFileMappingBinIOClass>(aFile, 65536, false);
    uint64_t sum = 0;
    // A read of 0 bytes ends the loop. The sum takes one byte in 64, 1024 of them in a full block,
    // so that adding costs little beside reading.
    while (size_t got = file->Read(block.data(), block.size()))
      for (size_t i = 0; i < got; i += 64) sum += block[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(aFile)));
}

// Each pass loads into a new cloud, so no pass finds the points of an earlier one. Creating and
// destroying the cloud falls within the measured time.
void ReadIntoOctree(benchmark::State& state, const std::string& aFile) {
  for (auto _ : state) {
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    cloud->SetFilename(aFile);
    // The count is checked as well as the result, so a load that stops early is reported as an
    // error and not as a fast one.
    if (!cloud->EnsureRealSubject(nullptr) || cloud->GetNumberOfPoints() != PointCount())
      state.SkipWithError("the file did not load whole");
    benchmark::DoNotOptimize(cloud->GetInstance());
  }
  // This reports points per second while the baseline reports bytes per second, so the two are to
  // be compared by their times.
  state.SetItemsProcessed(state.iterations() * PointCount());
}

void BM_LASBytesOnly(benchmark::State& state) { ReadBytes(state, Files().LAS()); }
void BM_LASIntoOctree(benchmark::State& state) { ReadIntoOctree(state, Files().LAS()); }
void BM_PCBBytesOnly(benchmark::State& state) { ReadBytes(state, Files().PCB()); }
void BM_PCBIntoOctree(benchmark::State& state) { ReadIntoOctree(state, Files().PCB()); }

BENCHMARK(BM_LASBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LASIntoOctree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCBBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCBIntoOctree)->Unit(benchmark::kMillisecond);

}  // namespace
