// Loading generated point files into Scanfield's octree through its readers,
// with one thread and with all cores, beside a bare single-threaded decode
// of the same records into a plain array of positions and colours (for text
// files: a parse-only loop over the same bytes). LAS 1.2 format 3 and LAS
// 1.4 format 6 files hold their points in random order and in scan strips;
// PCB and text files in random order. Every measurement runs in a child
// process of its own and reports its peak resident size; the goal for a
// load is 1.5 x 16 bytes per point + 64 MiB. SCANFIELD_BENCH_POINTS sets the
// number of points (ten million by default); each measurement is the
// fastest of a few runs (SCANFIELD_BENCH_RUNS).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZqCore/ZqStrings.h"
#include "ZqPluginBase/ZqFileMapping.h"
#include "ZqPluginBase/ZqLittleEndian.h"
#include "io/pclCsvPCLReader.h"
#include "io/pclLASReader.h"
#include "io/pclPCBReader.h"
#include "io/pclPCBTypes.h"
#include "io/pclTextLines.h"
#include "pclLASTestFile.h"
#include "pclTestReaderTarget.h"
#include "TestHost.h"

namespace {

uint64_t PointCount() {
  const char* text = std::getenv("SCANFIELD_BENCH_POINTS");
  const long long n = text ? std::atoll(text) : 0;
  return n > 0 ? static_cast<uint64_t>(n) : 10'000'000;
}

const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
constexpr double kHalf = 500;  // metres each way
constexpr double kScale = 0.001;

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "scanfield-load-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Positions in random order, or along strips as a scanner driving back and
// forth lays them down.
void Positions(bool aStrips, uint64_t aCount, const std::function<void(double, double, double, uint16_t)>& aPut) {
  std::mt19937_64 random(aStrips ? 11 : 7);
  std::uniform_real_distribution<double> along(-kHalf, kHalf), unit(0, 1);
  const uint64_t perStrip = std::max<uint64_t>(1, aCount / 40);
  for (uint64_t i = 0; i < aCount; ++i) {
    double x, y, z;
    if (aStrips) {
      const uint64_t strip = i / perStrip;
      const double t = static_cast<double>(i % perStrip) / static_cast<double>(perStrip);
      const double angle = unit(random) * 6.283185307;
      x = -kHalf + 2 * kHalf * ((strip & 1) ? 1 - t : t);
      y = -kHalf + 20 + 24.0 * static_cast<double>(strip) + 20 * std::cos(angle);
      z = std::fabs(8 * std::sin(angle)) - 2;
    } else {
      x = along(random), y = along(random), z = along(random) / 20;
    }
    aPut(x, y, z, static_cast<uint16_t>(random()));
  }
}

std::string WriteLAS(int aMinor, int aFormat, bool aStrips) {
  const std::string name = (Folder() / ("las1" + std::to_string(aMinor) + "f" + std::to_string(aFormat) +
                                        (aStrips ? "strips" : "random") + ".las")).string();
  lasTestFile header;
  header.Minor = aMinor;
  header.Format = aFormat;
  header.Scale[0] = header.Scale[1] = header.Scale[2] = kScale;
  header.MaxX = header.MaxY = kHalf, header.MinX = header.MinY = -kHalf;
  header.MaxZ = kHalf / 20 + 10, header.MinZ = -kHalf / 20 - 10;
  const uint64_t n = PointCount();
  if (aMinor >= 4)
    header.Count64Field = n;
  else
    header.LegacyCountField = static_cast<uint32_t>(n);
  std::vector<uint8_t> bytes = header.Bytes();
  const size_t length = header.RecordLength();
  std::ofstream file(name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::vector<uint8_t> block;
  const size_t rgb = aFormat == 3 ? 28 : 0, gps = aFormat == 3 ? 20 : 22;
  Positions(aStrips, n, [&](double x, double y, double z, uint16_t c) {
    const size_t at = block.size();
    block.resize(at + length, 0);
    uint8_t* r = block.data() + at;
    ZqPutLE<int32_t>(r, static_cast<int32_t>(std::lround(x / kScale)));
    ZqPutLE<int32_t>(r + 4, static_cast<int32_t>(std::lround(y / kScale)));
    ZqPutLE<int32_t>(r + 8, static_cast<int32_t>(std::lround(z / kScale)));
    ZqPutLE<uint16_t>(r + 12, c);
    ZqPutLE<double>(r + gps, static_cast<double>(at));
    if (rgb)
      for (int k = 0; k < 3; ++k) ZqPutLE<uint16_t>(r + rgb + 2 * k, static_cast<uint16_t>(c + 999 * k));
    if (block.size() >= (1u << 20)) {
      file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  });
  file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  return name;
}

std::string WritePCB() {
  const std::string name = (Folder() / "random.pcb").string();
  const uint64_t n = PointCount();
  std::vector<uint8_t> head(pclPCB_VertexOffset);
  pclPCB_HeaderType{}.Encode(head.data());
  pclPCB_PropertyType property;
  property.PointCount = n;
  property.BoundingVolume = property.LawVolume =
      DoubleVolume(kHalf, -kHalf, kHalf / 20, -kHalf, kHalf, -kHalf / 20);
  property.Encode(head.data() + pclPCB_HeaderType::Size);
  std::ofstream file(name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> block;
  Positions(false, n, [&](double x, double y, double z, uint16_t c) {
    const size_t at = block.size();
    block.resize(at + pclPCB_Vertex3fType::Size);
    pclPCB_Vertex3fType v;
    v.Pos = ToPoint3S(TPoint3D{x, y, z});
    v.Color = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), 7, 0};
    v.Encode(block.data() + at);
    if (block.size() >= (1u << 20)) {
      file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  });
  file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  return name;
}

std::string WriteText() {
  const std::string name = (Folder() / "random.xyz").string();
  std::ofstream file(name, std::ios::binary);
  std::string block;
  char line[128];
  Positions(false, PointCount(), [&](double x, double y, double z, uint16_t c) {
    const int n = std::snprintf(line, sizeof line, "%.3f %.3f %.3f %u %u %u\n", x, y, z, c & 255u, c >> 8, 7u);
    block.append(line, static_cast<size_t>(n));
    if (block.size() >= (1u << 20)) {
      file << block;
      block.clear();
    }
  });
  file << block;
  return name;
}

// Each file is written when a benchmark first needs it, so that a filtered
// run writes only its own.
class LazyFile {
 public:
  explicit LazyFile(std::function<std::string()> aWrite) : p_State(std::make_shared<State>()) {
    p_State->Write = std::move(aWrite);
  }
  // Copies share the one file. It is on the disk before it is measured:
  // writing it out meanwhile would slow the measurement down.
  const std::string& Name() const {
    std::call_once(p_State->Once, [s = p_State.get()] {
      s->Name = s->Write();
      const int handle = ::open(s->Name.c_str(), O_RDONLY);
      if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
      }
    });
    return p_State->Name;
  }

 private:
  struct State {
    std::function<std::string()> Write;
    std::once_flag Once;
    std::string Name;
  };
  std::shared_ptr<State> p_State;
};

// The whole file mapped, for the bare decodes.
struct Mapped {
  explicit Mapped(const std::string& aName) {
    const int handle = ::open(aName.c_str(), O_RDONLY);
    struct stat info {};
    ::fstat(handle, &info);
    Size = static_cast<size_t>(info.st_size);
    Bytes = static_cast<const uint8_t*>(::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, handle, 0));
    ::close(handle);
  }
  ~Mapped() { ::munmap(const_cast<uint8_t*>(Bytes), Size); }
  const uint8_t* Bytes;
  size_t Size;
};

// LAS records into positions and colours as the reader makes them.
size_t BareLAS(const std::string& aName) {
  Mapped file(aName);
  const uint8_t* b = file.Bytes;
  const uint32_t offset = ZqGetLE<uint32_t>(b + 96);
  const uint16_t length = ZqGetLE<uint16_t>(b + 105);
  const int format = b[104];
  const uint64_t n = format >= 6 ? ZqGetLE<uint64_t>(b + 247) : ZqGetLE<uint32_t>(b + 107);
  double scale[3], shift[3];
  for (int a = 0; a < 3; ++a) {
    scale[a] = ZqGetLE<double>(b + 131 + 8 * a);
    shift[a] = ZqGetLE<double>(b + 155 + 8 * a) - (ZqGetLE<double>(b + 179 + 16 * a) + ZqGetLE<double>(b + 187 + 16 * a)) / 2;
  }
  uint8_t colors[65536];
  for (size_t v = 0; v < 65536; ++v) colors[v] = static_cast<uint8_t>(v >> 8);
  const size_t rgb = format == 3 ? 28 : 12;
  std::vector<pclPointDataType> plain(n);
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* r = b + offset + i * length;
    const double x = ZqGetLE<int32_t>(r) * scale[0] + shift[0], y = ZqGetLE<int32_t>(r + 4) * scale[1] + shift[1],
                 z = ZqGetLE<int32_t>(r + 8) * scale[2] + shift[2];
    const size_t step = format == 3 ? 2 : 0;
    plain[i] = {ToPoint3S(TPoint3D{y, x, -z}),
                {colors[ZqGetLE<uint16_t>(r + rgb)], colors[ZqGetLE<uint16_t>(r + rgb + step)],
                 colors[ZqGetLE<uint16_t>(r + rgb + 2 * step)], 0}};
  }
  benchmark::DoNotOptimize(plain.data());
  return plain.size();
}

size_t BarePCB(const std::string& aName) {
  Mapped file(aName);
  const uint64_t n = (file.Size - pclPCB_VertexOffset) / pclPCB_Vertex3fType::Size;
  std::vector<pclPointDataType> plain(n);
  for (uint64_t i = 0; i < n; ++i) {
    const pclPCB_Vertex3fType v = pclPCB_Vertex3fType::Decode(file.Bytes + pclPCB_VertexOffset + i * pclPCB_Vertex3fType::Size);
    plain[i] = {v.Pos, v.Color};
  }
  benchmark::DoNotOptimize(plain.data());
  return plain.size();
}

// The text parsed as the reader reads it: lines split into columns, six
// numbers each, and nothing kept.
size_t ParseText(const std::string& aName) {
  auto file = Create<ZqFileMappingCsvTextIOClass>(aName, pclCsvPCLReaderClass::MappingSize, true);
  size_t lines = 0;
  double sum = 0;
  while (file->ReadLine()) {
    for (int c = 1; c <= std::min(6, file->GetNumberOfColTexts()); ++c) {
      double v = 0;
      if (TryStrToFloat(file->GetColText(c), v)) sum += v;
    }
    ++lines;
  }
  benchmark::DoNotOptimize(sum);
  return lines;
}

// The same parse with the reader's own lines and numbers, in place from
// the file mapped whole: what the load's own parsing costs.
size_t ParseTextInPlace(const std::string& aName) {
  Mapped file(aName);
  pclTextLinesClass lines(pclSeparatorSetOf(pclSeparatorType::_stSPACE));
  const char* const start = reinterpret_cast<const char*>(file.Bytes);
  const char* const end = start + file.Size;
  size_t count = 0;
  double sum = 0;
  for (const char* p = start; p < end; ++count) {
    p = lines.Take(p, end, p == start);
    for (int c = 1; c <= std::min(6, lines.NumberOfColumns()); ++c) {
      double v = 0;
      if (pclTryTextNumber(lines.Column(c), '.', v)) sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  return count;
}

template <class Reader>
size_t Load(const std::string& aName, int aThreads) {
  pclTestReaderTargetClass target;
  target.UsesOctree = true;
  Owned<Reader> reader = Create<Reader>(&target);
  if constexpr (std::is_same_v<Reader, pclCsvPCLReaderClass>) {
    pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
    format.Separator = pclSeparatorType::_stSPACE;
    format.ColOrder = {1, 2, 3, 4, 5, 6};
    format.ColorStrengthMin = 0;
    format.ColorStrengthMax = 255;
    format.UnderflowProcessing = true;
    reader->CsvOption().SetFormat(format);
  }
  reader->SetLoadThreads(aThreads);
  reader->LoadFromFile(aName);
  return static_cast<size_t>(ZqMust(target.Store.get())->GetNumberOfPoints());
}

struct ChildResult {
  double Seconds = 0;
  double CpuSeconds = 0;  // user and system time of all its threads
  double SystemSeconds = 0;
  double PeakMiB = 0;
};

// Runs aWork in a child process: its time and the child's peak resident size.
ChildResult InChild(const std::function<size_t()>& aWork) {
  int pipe[2];
  if (::pipe(pipe) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const size_t points = aWork();
    ChildResult result;
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    result.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    result.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime) - seconds(before.ru_utime) -
                        seconds(before.ru_stime);
    result.SystemSeconds = seconds(usage.ru_stime) - seconds(before.ru_stime);
    if (points == 0) result.Seconds = -1;
    if (::write(pipe[1], &result, sizeof result) != sizeof result) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe[1]);
  ChildResult result;
  if (::read(pipe[0], &result, sizeof result) != sizeof result) result.Seconds = -1;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

std::map<std::string, double> g_Seconds, g_CpuSeconds;

// How many times each measurement runs; the fastest run counts, so that a
// moment's load on a shared machine does not decide the ratio.
// SCANFIELD_BENCH_RUNS sets it (three by default).
int Runs() {
  const char* text = std::getenv("SCANFIELD_BENCH_RUNS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 3;
}

void Measure(benchmark::State& aState, const std::string& aName, const std::function<size_t()>& aWork) {
  for (auto _ : aState) {
    ChildResult r = InChild(aWork);
    for (int run = 1; run < Runs(); ++run) {
      const ChildResult again = InChild(aWork);
      if (again.Seconds >= 0 && (r.Seconds < 0 || again.Seconds < r.Seconds)) r = again;
    }
    aState.SetIterationTime(r.Seconds);
    aState.counters["peak_rss_MiB"] = r.PeakMiB;
    aState.counters["cpu_ms"] = r.CpuSeconds * 1000;
    aState.counters["sys_ms"] = r.SystemSeconds * 1000;
    aState.counters["goal_MiB"] = 1.5 * 16 * static_cast<double>(PointCount()) / (1 << 20) + 64;
    g_Seconds[aName] = r.Seconds;
    g_CpuSeconds[aName] = r.CpuSeconds;
  }
  aState.SetItemsProcessed(static_cast<int64_t>(PointCount()));
}

void Register() {
  struct Kind {
    std::string Name;
    LazyFile File;
    std::function<size_t(const std::string&)> Bare;
    std::function<size_t(const std::string&, int)> Load;
  };
  auto las = [](const std::string& n, int t) { return Load<pclLASReaderClass>(n, t); };
  const std::vector<Kind> kinds{
      {"LAS12f3/random", LazyFile([] { return WriteLAS(2, 3, false); }), BareLAS, las},
      {"LAS12f3/strips", LazyFile([] { return WriteLAS(2, 3, true); }), BareLAS, las},
      {"LAS14f6/random", LazyFile([] { return WriteLAS(4, 6, false); }), BareLAS, las},
      {"LAS14f6/strips", LazyFile([] { return WriteLAS(4, 6, true); }), BareLAS, las},
      {"PCB/random", LazyFile(WritePCB), BarePCB,
       [](const std::string& n, int t) { return Load<pclPCBReaderClass>(n, t); }},
      {"Text/random", LazyFile(WriteText), ParseText,
       [](const std::string& n, int t) { return Load<pclCsvPCLReaderClass>(n, t); }},
  };
  for (const Kind& k : kinds) {
    const std::string base = k.Name + (k.Name.rfind("Text", 0) == 0 ? "/parse" : "/bare");
    benchmark::RegisterBenchmark(base.c_str(), [=](benchmark::State& s) {
      Measure(s, base, [=, file = k.File.Name()] { return k.Bare(file); });
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int threads : {1, kCores}) {
      const std::string name = k.Name + "/load" + (threads == 1 ? std::string("1") : std::string("all"));
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
        Measure(s, name, [=, file = k.File.Name()] { return k.Load(file, threads); });
      })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  // The text parsed with the reader's own lines and numbers as well.
  auto nameOf = [](const auto& aFile) -> std::string {
    if constexpr (std::is_pointer_v<std::decay_t<decltype(aFile)>>)
      return *aFile;
    else
      return aFile.Name();
  };
  for (const Kind& k : kinds)
    if (k.Name == "Text/random")
      benchmark::RegisterBenchmark("Text/random/parseinplace", [=](benchmark::State& s) {
        Measure(s, "Text/random/parseinplace", [=, file = nameOf(k.File)] { return ParseTextInPlace(file); });
      })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, seconds] : g_Seconds) {
    const size_t slash = name.rfind('/');
    const std::string kind = name.substr(0, slash), what = name.substr(slash + 1);
    if (what.rfind("load", 0) != 0) continue;
    const std::string base = kind + (kind.rfind("Text", 0) == 0 ? "/parse" : "/bare");
    if (g_Seconds.count(base) && g_Seconds[base] > 0)
      std::printf("%s / %s: %.2fx\n", name.c_str(), base.c_str(), seconds / g_Seconds[base]);
    // On a busy machine the processor time of one thread says more than the clock.
    if (what == "load1" && g_CpuSeconds[base] > 0)
      std::printf("%s / %s in processor time: %.2fx\n", name.c_str(), base.c_str(),
                  g_CpuSeconds[name] / g_CpuSeconds[base]);
  }
  // The text load beside its own way of parsing too.
  for (const char* load : {"Text/random/load1", "Text/random/loadall"})
    if (g_Seconds.count(load) && g_Seconds["Text/random/parseinplace"] > 0)
      std::printf("%s / Text/random/parseinplace: %.2fx\n", load,
                  g_Seconds[load] / g_Seconds["Text/random/parseinplace"]);
  std::error_code error;
  std::filesystem::remove_all(Folder(), error);
  return 0;
}
