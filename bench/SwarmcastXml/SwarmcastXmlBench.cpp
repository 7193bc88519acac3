// A native file and a Legion file of a million states each
// (SWARMCAST_BENCH_STATES sets another count), written once into a temporary
// folder, then read into merged, prepared simulations; beside them two
// baselines over the same file: reading its lines, and the SAX parse alone.
// Each reading prints its time as a multiple of both baselines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ZqSAX/ZqSAX.h"
#include "model/MicroSimSimulationList.h"

namespace fs = std::filesystem;

namespace {

// Both writers use this count, and IntoSimulations checks the loaded element count against it.
constexpr int kElements = 1000;

// An unset variable, a text that is no number, zero and a negative count all give the million. The
// writers divide the count by kElements, so set a multiple of 1,000: 2,000,000 gives 2,000 seconds
// of 1,000 states each.
int64_t StateCount() {
  const char* text = std::getenv("SWARMCAST_BENCH_STATES");
  const long long n = text ? std::atoll(text) : 0;
  return n > 0 ? n : 1'000'000;
}

// The recorder's shape: frames of ten seconds, one state per element and second.
void WriteNative(const std::string& aPath) {
  std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
  const int64_t seconds = StateCount() / kElements;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Simulations>\n <Simulation Name=\"Bench\" Length=\""
      << seconds << "\">\n  <Units AngularUnit=\"Radian\" LengthUnit=\"Meter\" TimeUnit=\"Second\"/>\n  <Frames>\n";
  // The frame count is rounded up: 1,000 seconds make 100 frames, 1,005 make 101, the last holding
  // five states per element.
  for (int64_t frame = 0; frame * 10 < seconds; ++frame) {
    out << "   <Frame Time=\"" << frame * 10 << "\" Length=\"10\">\n";
    // Every frame names all the elements again with the same IDs, so a reader has to join an
    // element's pieces across frames to end with kElements of them.
    for (int e = 0; e < kElements; ++e) {
      out << "    <MovingElmt Name=\"Car " << e << "\" Mesh3D=\"car.3ds\" AutoDrawPropRadius=\"-1\" ID=\"" << e
          << "\" Type=\"Car\" Description=\"\">\n";
      // T counts from the start of the simulation, not of the frame: frame 3 writes 30 to 39. The
      // minimum cuts the last frame off at the simulation's length.
      for (int64_t t = frame * 10; t < std::min(seconds, frame * 10 + 10); ++t)
        out << "     <St T=\"" << t << "\" Val=\"Brake\" Animation=\"\"><P>" << e * 3.5 + t * 0.25 << " "
            << t * 1.5 << " 0.5</P><D>0.785398 0 0</D></St>\n";
      out << "    </MovingElmt>\n";
    }
    out << "   </Frame>\n";
  }
  out << "  </Frames>\n </Simulation>\n</Simulations>\n";
}

// Here a frame holds one moment with one position per entity, so there are ten times as many
// frames as in the native file for the same states. Times start at 8:0:0.5 and are not padded:
// frame 125 is written as 8:2:5.5.
void WriteLegion(const std::string& aPath) {
  std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
  const int64_t frames = StateCount() / kElements;
  out << "<?xml version=\"1.0\"?>\n<LEGION_ANIMATION>\n";
  for (int64_t f = 0; f < frames; ++f) {
    out << " <FRAME TIME=\"8:" << f / 60 << ":" << f % 60 << ".5\">\n";
    for (int e = 0; e < kElements; ++e)
      out << "  <ENTITY Name=\"P" << e << "\" ID=\"" << e << "\"><ACTIVITY>Walking</ACTIVITY><POS>"
          << e * 2.0 + f * 0.1 << " " << f * 0.05 << " 0</POS></ENTITY>\n";
    out << " </FRAME>\n";
  }
  out << "</LEGION_ANIMATION>\n";
}

// Owns the temporary folder: the constructor writes both files and the destructor removes them
// with the folder.
class BenchFiles {
 public:
  BenchFiles() {
    // The process number in the name keeps two runs at the same time out of each other's files.
    p_Folder = fs::temp_directory_path() / ("swarmcast-bench-" + std::to_string(::getpid()));
    fs::create_directories(p_Folder);
    WriteNative(Native());
    WriteLegion(Legion());
  }
  ~BenchFiles() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code error;
    fs::remove_all(p_Folder, error);
  }
  std::string Native() const { return (p_Folder / "native.xml").string(); }
  std::string Legion() const { return (p_Folder / "legion.xml").string(); }

 private:
  fs::path p_Folder;
};

// The files are written at the first call and removed at program exit. The benchmarks call this
// for the path before their timed loop starts, so the writing is in no measurement.
const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

// Seconds per reading, by file and way of reading, for the ratios.
std::map<std::string, double>& Timings() {
  static std::map<std::string, double> timings;
  return timings;
}

// Times the body with its own clock, because a later benchmark needs the result while the run is
// still going on. The library may call a benchmark several times with growing iteration counts;
// each call overwrites the entry, so the last one stands.
template <class Body>
void Measure(benchmark::State& state, const std::string& aKey, Body&& aBody) {
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    aBody();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Timings()[aKey] = seconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * StateCount());
  state.counters["states/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * StateCount()), benchmark::Counter::kIsRate);
}

void ReadLines(benchmark::State& state, const std::string& aFile, const std::string& aKey) {
  // The key is the file's name plus the way of reading, such as "native/lines"; IntoSimulations
  // looks the baselines up by the same text.
  Measure(state, aKey + "/lines", [&] {
    std::ifstream in(aFile, std::ios::binary);
    std::string line;
    size_t characters = 0;
    while (std::getline(in, line)) characters += line.size();
    benchmark::DoNotOptimize(characters);
  });
}

// Does as little as a handler can, so the time is the parser's own; the count gives the parse a
// result to keep.
struct CountingHandler : IContentHandler {
  size_t elements = 0;
  void StartElement(const std::string&, const std::string&, const std::string&, const TAttributesImpl&) override {
    ++elements;
  }
};

void ParseOnly(benchmark::State& state, const std::string& aFile, const std::string& aKey) {
  Measure(state, aKey + "/sax", [&] {
    // The handler is declared before the reader that points to it, so it is destroyed after the
    // reader.
    CountingHandler handler;
    TSAXXMLReader reader;
    reader.SetContentHandler(&handler);
    reader.ParseFile(aFile);
    benchmark::DoNotOptimize(handler.elements);
  });
}

void IntoSimulations(benchmark::State& state, const std::string& aFile, const std::string& aKey) {
  Measure(state, aKey + "/model", [&] {
    // A new list for each pass keeps earlier loads out of it. It is destroyed inside the body, so
    // freeing the model is part of the measured time.
    SimulationListClass list;
    // The load is tested first, so the count is asked for only after it succeeded. A short load
    // would look fast, hence the error in place of a time.
    if (!list.LoadFromFile(aFile, _Quorvel, -1) || list.GetSimulation(0)->GetElementCount() != kElements)
      state.SkipWithError("the file did not load whole");
    benchmark::DoNotOptimize(list.GetSimulation(0));
  });
  const auto& t = Timings();
  const double model = t.at(aKey + "/model");
  // A baseline left out by a filter has no entry; its counter is then omitted, where at() alone
  // would throw. A model time of 2 s over 0.5 s of lines shows as 4.
  if (t.count(aKey + "/lines")) state.counters["x lines"] = model / t.at(aKey + "/lines");
  if (t.count(aKey + "/sax")) state.counters["x SAX"] = model / t.at(aKey + "/sax");
}

void BM_NativeLinesOnly(benchmark::State& state) { ReadLines(state, Files().Native(), "native"); }
void BM_NativeSaxOnly(benchmark::State& state) { ParseOnly(state, Files().Native(), "native"); }
void BM_NativeIntoSimulations(benchmark::State& state) { IntoSimulations(state, Files().Native(), "native"); }
void BM_LegionLinesOnly(benchmark::State& state) { ReadLines(state, Files().Legion(), "legion"); }
void BM_LegionSaxOnly(benchmark::State& state) { ParseOnly(state, Files().Legion(), "legion"); }
void BM_LegionIntoSimulations(benchmark::State& state) { IntoSimulations(state, Files().Legion(), "legion"); }

// Baselines first: the readings divide by their times.
BENCHMARK(BM_NativeLinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeSaxOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeIntoSimulations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegionLinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegionSaxOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegionIntoSimulations)->Unit(benchmark::kMillisecond);

}  // namespace
