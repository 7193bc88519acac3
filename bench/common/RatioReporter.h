// A console reporter that keeps each benchmark's real time per iteration by
// name, so that a benchmark's main can print the ratio of two of them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TBenchRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) p_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Runs the benchmarks the command line selects, reporting to this.
  void RunAll(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(this);
    benchmark::Shutdown();
  }
  // 0 when the benchmark did not run.
  double Time(const std::string& name) const {
    auto it = p_times.find(name);
    return it == p_times.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> p_times;
};
