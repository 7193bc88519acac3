// Runs the registered benchmarks as the console shows them and answers each
// one's real time per iteration by name, for the ratios a benchmark prints.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

inline std::map<std::string, double> ZqRunBenchmarksKeepingTimes(int& argc, char** argv) {
  class TTimesReporter : public benchmark::ConsoleReporter {
   public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
      ConsoleReporter::ReportRuns(runs);
    }
  };
  benchmark::Initialize(&argc, argv);
  TTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.times;
}
