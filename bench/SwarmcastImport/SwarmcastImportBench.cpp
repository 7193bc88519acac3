// VISSIM and S-PARAMICS files of 10^6 and 10^7 rows (SWARMCAST_BENCH_ROWS,
// a comma-separated list, sets others), 1000 vehicles a time step, written
// into a temporary folder; each is read once by a loop over its lines and
// once into a simulation, each reading in a child process. Every reading
// prints rows per second and its peak resident size; the import also its
// time as a multiple of the lines-only loop.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/SiasParamicsParser.h"
#include "formats/VissimParser.h"

namespace fs = std::filesystem;

namespace {

// Benchmarks are registered in pairs during static initialisation, one pair for each row count and
// format. The lines benchmark of a pair writes the input file if it is missing and stores its time
// in LineSeconds; the import then parses that file, divides its own time by the stored one and
// deletes the file, so the pair must run in that order. Both do their reading through InChild,
// which forks, and Report passes on the time measured there in place of the parent's clock.
constexpr int64_t kVehicles = 1000;

std::vector<int64_t> RowCounts() {
  std::vector<int64_t> counts;
  if (const char* text = std::getenv("SWARMCAST_BENCH_ROWS")) {
    for (std::string_view rest = text; !rest.empty();) {
      // An entry that is empty or doesn't start with a positive number leaves n at 0 or below and
      // is dropped: "1000,,5000" gives 1000 and 5000. If nothing remains, the default counts
      // apply.
      size_t comma = rest.find(',');
      int64_t n = 0;
      std::from_chars(rest.data(), rest.data() + std::min(comma, rest.size()), n);
      if (n > 0) counts.push_back(n);
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
  }
  if (counts.empty()) counts = {1'000'000, 10'000'000};
  return counts;
}

// The files' folder, removed with what is left in it as the program ends.
class BenchFolder {
 public:
  BenchFolder() : p_path(fs::temp_directory_path() / ("swarmcast-import-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(p_path);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~BenchFolder() {
    std::error_code error;
    fs::remove_all(p_path, error);
  }
  const fs::path& Path() const { return p_path; }

 private:
  fs::path p_path;
};

// Both benchmarks call this before they fork, so the folder belongs to the parent and the children
// only inherit it.
fs::path Folder() {
  static const BenchFolder folder;
  return folder.Path();
}

// Vehicles driving along x, a time line before each step of 1000 of them.
void WriteVissim(const std::string& aPath, int64_t aRows) {
  std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
  for (int64_t row = 0; row < aRows; ++row) {
    const int64_t step = row / kVehicles, vehicle = row % kVehicles;
    // Row 0 puts out "0,3600" and row 1000 "0,3600.1". Vehicle numbers start at 1, which leaves a
    // leading 0 to the time lines.
    if (vehicle == 0) out << "0," << 3600 + step * 0.1 << "\n";
    out << vehicle + 1 << ",0,1,\"Car\",(" << vehicle * 4 + step * 0.5 << "," << vehicle * 3.5 << ",0.5),1.5708,0,"
        << "(0, 0,0),0,0,0,0,0,0,0,0,0,0,0,0," << (step % 50 == 0 ? 1 : 0) << ",0,0\n";
  }
}

void WriteParamics(const std::string& aPath, int64_t aRows) {
  std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
  out << "Timestamp,Link,Tag number,Base Type,Vehicle Type,Section Number,PosX (m),PosY (m),PosZ (m),"
         "Bearing (deg from N),Elevation (deg),Gradient (deg),Acceleration (mpss),Speed (mph),"
         "Angular Velocity (deg/sec),Brake,Right Indicator,Left Indicator,Busboard\n";
  // There are no separate time lines here; each row carries its own time. Row 2500 is step 2,
  // vehicle 500: time 3600.2, tag 501, x 2001, y 1750. The brake column is 1 in one step out of
  // 50.
  for (int64_t row = 0; row < aRows; ++row) {
    const int64_t step = row / kVehicles, vehicle = row % kVehicles;
    out << 3600 + step * 0.1 << ",1," << vehicle + 1 << ",0,1,1," << vehicle * 4 + step * 0.5 << "," << vehicle * 3.5
        << ",0.5,90,0,0,0,30,0," << (step % 50 == 0 ? 1 : 0) << ",0,0,0\n";
  }
}

struct ChildResult {
  // Negative means failure. It is also the starting value, so a result that was never filled in
  // counts as failed.
  double Seconds = -1;
  double PeakMiB = 0;
};

// aWork in a child process: its time and the child's peak resident size.
ChildResult InChild(const std::function<bool()>& aWork) {
  int pipe[2];
  if (::pipe(pipe) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const auto start = std::chrono::steady_clock::now();
    ChildResult result;
    // aWork runs on the child's copy of memory, so whatever it changes is lost to the parent; only
    // the ChildResult sent through the pipe comes back.
    const bool ok = aWork();
    result.Seconds = ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB.
    result.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // The child leaves by _exit, which skips static destructors; a normal exit would run
    // ~BenchFolder and delete the files the parent still needs.
    if (::write(pipe[1], &result, sizeof result) != sizeof result) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe[1]);
  ChildResult result;
  // With the parent's write end closed, a child that dies before writing makes this read return 0
  // instead of blocking, and the reading counts as failed.
  if (::read(pipe[0], &result, sizeof result) != sizeof result) result.Seconds = -1;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

// Keyed by file name and filled in the parent, since an entry made in a child would vanish with
// it.
std::map<std::string, double>& LineSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Report(benchmark::State& aState, const ChildResult& aResult, int64_t aRows) {
  if (aResult.Seconds < 0) {
    aState.SkipWithError("the reading failed");
    return;
  }
  aState.SetIterationTime(aResult.Seconds);
  aState.counters["rows/s"] = static_cast<double>(aRows) / aResult.Seconds;
  aState.counters["peak_rss_MiB"] = aResult.PeakMiB;
}

void LinesOnly(benchmark::State& aState, const std::string& aKey, int64_t aRows,
               void (*aWrite)(const std::string&, int64_t)) {
  const std::string path = (Folder() / aKey).string();
  if (!fs::exists(path)) aWrite(path, aRows);
  for (auto _ : aState) {
    const ChildResult r = InChild([&] {
      std::ifstream in(path, std::ios::binary);
      std::string line;
      size_t characters = 0;
      while (std::getline(in, line)) characters += line.size();
      benchmark::DoNotOptimize(characters);
      // A missing or empty file yields no characters and so is reported as a failure.
      return characters > 0;
    });
    LineSeconds()[aKey] = r.Seconds;
    Report(aState, r, aRows);
  }
}

void Import(benchmark::State& aState, const std::string& aKey, int64_t aRows, bool aVissim) {
  const std::string path = (Folder() / aKey).string();
  for (auto _ : aState) {
    const ChildResult r = InChild([&] {
      ProfileListType profiles;
      SimulationClass simulation;
      try {
        if (aVissim)
          VissimParserClass(path, profiles).parse(simulation);
        else
          SiasParamicsParserClass(_SIAS_PARAMICS_2010, profiles).parse(path, simulation);
      } catch (const std::exception&) {
        return false;
      }
      // Vehicle numbers repeat every 1000 rows, so 10^6 rows must give 1000 elements, while 300
      // rows would give 300.
      return simulation.GetElementCount() == std::min(aRows, kVehicles);
    });
    Report(aState, r, aRows);
    // operator[] yields 0 for a file whose lines benchmark hasn't run, and a failed one left -1;
    // both suppress the ratio.
    if (r.Seconds > 0 && LineSeconds()[aKey] > 0) aState.counters["x lines"] = r.Seconds / LineSeconds()[aKey];
  }
  std::error_code error;
  fs::remove(path, error);
}

// The initialiser exists for its side effect. The lambdas capture by value because they run long
// after these loop variables are gone. The key contains a slash, so the file gets a name of its
// own with a hyphen.
const int registered = [] {
  for (int64_t rows : RowCounts()) {
    for (bool vissim : {true, false}) {
      const std::string key = std::string(vissim ? "vissim" : "paramics") + "/" + std::to_string(rows);
      const std::string file = std::string(vissim ? "vissim-" : "paramics-") + std::to_string(rows);
      auto write = vissim ? &WriteVissim : &WriteParamics;
      benchmark::RegisterBenchmark((key + "/lines").c_str(),
                                   [=](benchmark::State& s) { LinesOnly(s, file, rows, write); })
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((key + "/import").c_str(), [=](benchmark::State& s) { Import(s, file, rows, vissim); })
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();

}  // namespace
