// An ini file of N keys loaded and every key read back, beside splitting
// the same bytes into lines. The ratio stays flat as N grows when lookups
// cost no scan.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Vcl/IniFiles.h"

namespace {

// Keys run from ITEM1 up to the count, while the values repeat after 97: ITEM98 holds Speed1. With
// the section and count lines, the text has keys + 2 lines.
std::string MakeIni(int keys) {
  std::string text = "[COMMON]\r\nNUMBER_OF_ITEMS=" + std::to_string(keys) + "\r\n";
  for (int i = 1; i <= keys; ++i) text += "ITEM" + std::to_string(i) + "=Speed" + std::to_string(i % 97) + "\r\n";
  return text;
}

void IniLoadAndReadEveryKey(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string text = MakeIni(keys);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench-ini-files.ini";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the loop opens it.
  std::ofstream(file, std::ios::binary) << text;
  double iniSeconds = 0, splitSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    size_t lines = 0;
    // The increment steps past the newline just found; without it, find would return the same
    // position forever.
    for (size_t pos = 0; (pos = text.find('\n', pos)) != std::string::npos; ++pos) ++lines;
    benchmark::DoNotOptimize(lines);
    // One clock reading ends the split and starts the load.
    auto split = std::chrono::steady_clock::now();
    TMemIniFile ini(file.string());
    size_t found = 0;
    // A missing key would return the empty default and add 0 to the total.
    for (int i = 1; i <= keys; ++i) found += ini.ReadString("COMMON", "ITEM" + std::to_string(i), "").size();
    benchmark::DoNotOptimize(found);
    auto done = std::chrono::steady_clock::now();
    splitSeconds += std::chrono::duration<double>(split - start).count();
    iniSeconds += std::chrono::duration<double>(done - split).count();
  }
  std::filesystem::remove(file);
  state.counters["ns_per_key"] = iniSeconds * 1e9 / (static_cast<double>(keys) * static_cast<double>(state.iterations()));
  // Both totals cover the same iterations, so their number cancels out.
  state.counters["ratio_to_line_split"] = iniSeconds / splitSeconds;
}

BENCHMARK(IniLoadAndReadEveryKey)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
