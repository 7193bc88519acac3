// The viewers' cost on a long drive: a one-hour step log at 60 Hz (216,000
// rows) read cell by cell through the fuel and CO2 model with its export
// lines (the analysis viewer), and read into its rows and scored with its
// dangerous events and smoothed CO2 chart (the ranking viewer), each
// against only splitting the same text into its lines. One run each: the
// log is the size a user opens once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../common/RatioReporter.h"
#include "EcoDriveCalculation.h"

namespace {

constexpr int ROWS = 60 * 60 * 60;

const std::string& LogText() {
  static const std::string text = [] {
    std::string t = GetEcoLogHeader() + "\r\n";
    t.reserve(static_cast<size_t>(ROWS) * 110);
    TEcoLogRow row;
    row.vehicle = "Ego";
    row.road = "Main Road";
    for (int i = 0; i < ROWS; ++i) {
      row.time = i / 60.0;
      row.speed = 50 + 30 * std::sin(i / 600.0);
      row.distance += row.speed / 3.6 / 60;
      row.acceleration = static_cast<float>(std::cos(i / 600.0));
      row.throttle = 0.3;
      row.position = {row.distance, 1.5, 2000 - row.distance};
      t += FormatEcoLogRow(row);
      t += "\r\n";
    }
    return t;
  }();
  return text;
}

void BM_AnalyseHourLog(benchmark::State& state) {
  const std::string& text = LogText();
  const TEcoModelCoefficients c;
  for (auto _ : state) {
    TEcoAnalysis a = AnalyseEcoLog(SplitEcoLogLines(text), c);
    benchmark::DoNotOptimize(a.co2Total);
  }
}
BENCHMARK(BM_AnalyseHourLog)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RankHourLog(benchmark::State& state) {
  const std::string& text = LogText();
  const TEcoModelCoefficients c;
  const TEcoRankingParams p;
  for (auto _ : state) {
    TEcoScore s = EcoScore(ReadEcoLogRows(SplitEcoLogLines(text)), p, c);
    benchmark::DoNotOptimize(s.total);
  }
}
BENCHMARK(BM_RankHourLog)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SplitHourLogLines(benchmark::State& state) {
  const std::string& text = LogText();
  for (auto _ : state) {
    std::vector<std::string_view> lines = SplitEcoLogLines(text);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_SplitHourLogLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  LogText();  // built before either is timed
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double analyse = reporter.Time("BM_AnalyseHourLog/iterations:1"),
               rank = reporter.Time("BM_RankHourLog/iterations:1"),
               split = reporter.Time("BM_SplitHourLogLines/iterations:1");
  if (analyse > 0 && split > 0)
    std::printf("analysis of a %d-row step log / splitting its lines: %.2f\n", ROWS, analyse / split);
  if (rank > 0 && split > 0)
    std::printf("ranking of a %d-row step log / splitting its lines: %.2f\n", ROWS, rank / split);
  return 0;
}
