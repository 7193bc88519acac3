// 10,000 recordings without appendix under 100 folders, named as automatic
// names: the search with every file looked at, the keys of the four filter
// columns, a date sort and a filter text, each beside listing the tree.
// The ratios to the listing are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../common/RatioReporter.h"
#include "DRReplaySearch.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFolders = 100, kFilesPerFolder = 100;

const fs::path& Tree() {
  static const fs::path root = [] {
    // The process id keeps two runs at the same time out of each other's tree.
    fs::path folder = fs::temp_directory_path() / ("rewindor-search-bench-" + std::to_string(getpid()));
    const char* projects[] = {"Main street", "mall", "Harbor", "Ring road"};
    for (int f = 0; f < kFolders; ++f) {
      const fs::path sub = folder / ("day" + std::to_string(f));
      fs::create_directories(sub);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        char name[160];
        // Days stop at 28, so each date exists in its month. Folder 3, file 5 becomes
        // 2019-04-06_05-03-05_[run_5]_[Main street]_Replay.rr; even file numbers get the
        // upper-case extension.
        std::snprintf(name, sizeof name, "2019-%02d-%02d_%02d-%02d-%02d_[run_%d]_[%s]_Replay.%s", 1 + f % 12,
                      1 + i % 28, i % 24, f % 60, i % 60, i % 7, projects[(f + i) % 4], i % 2 ? "rr" : "RR");
        // The temporary stream is closed at the end of the statement, so no file stays open while
        // the tree grows.
        std::ofstream(sub / name, std::ios::binary) << "foreign";
      }
    }
    return folder;
  }();
  return root;
}

DRReplaySearchOptionClass Option() {
  DRReplaySearchOptionClass option;
  option.SetTypeOfFolder(DRReplaySearchOptionClass::FolderType::_soOtherFolder);
  option.SetOtherFolder(Tree().string());
  return option;
}

DRRecDataProxyListClass& Found() {
  // The list is made once and kept, and the key, sort and filter benchmarks share it. GetFields is
  // called on each file here, so that first look is not left to their loops.
  static DRRecDataProxyListClass list = [] {
    DRRecDataProxyListClass found;
    DRReplaySearchClass::Execute(Option(), found);
    for (auto& file : found) file->GetFields();
    return found;
  }();
  return list;
}

void BM_ListTheTree(benchmark::State& state) {
  for (auto _ : state) {
    size_t count = 0;
    // The iterator also returns the 100 folders; testing for regular files leaves 10,000 of the
    // 10,100 entries.
    for (const auto& entry : fs::recursive_directory_iterator(Tree()))
      if (entry.is_regular_file()) ++count;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ListTheTree)->Unit(benchmark::kMillisecond);

void BM_SearchAndLookAtEveryFile(benchmark::State& state) {
  for (auto _ : state) {
    // A new list for each iteration makes the search start from nothing, unlike the kept list of
    // Found.
    DRRecDataProxyListClass list;
    DRReplaySearchClass::Execute(Option(), list);
    for (auto& file : list) file->GetFields();
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_SearchAndLookAtEveryFile)->Unit(benchmark::kMillisecond);

void BM_RebuildTheKeys(benchmark::State& state) {
  std::unique_ptr<DRRecDataColumnOptionClass> columns[4] = {DRMakeColumnOption(2), DRMakeColumnOption(3),
                                                            DRMakeColumnOption(4), DRMakeColumnOption(5)};
  for (auto _ : state)
    for (auto& column : columns) column->BuildKeys(Found());
}
BENCHMARK(BM_RebuildTheKeys)->Unit(benchmark::kMillisecond);

void BM_SortByDate(benchmark::State& state) {
  std::unique_ptr<DRRecDataColumnOptionClass> date = DRMakeColumnOption(2);
  // The rows point into the list Found keeps, so they stay valid while it is unchanged.
  std::vector<DRRecDataProxyClass*> rows;
  for (auto& file : Found()) rows.push_back(file.get());
  for (auto _ : state) {
    // Each iteration sorts a copy in the order found. Sorting rows itself would hand the second
    // iteration data already in order.
    std::vector<DRRecDataProxyClass*> order = rows;
    // Testing for less than zero makes equal dates compare false both ways, as the sort requires,
    // and a stable sort leaves them in the order found.
    std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return date->Compare(*a, *b) < 0; });
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_SortByDate)->Unit(benchmark::kMillisecond);

void BM_FilterByText(benchmark::State& state) {
  std::unique_ptr<DRRecDataColumnOptionClass> project = DRMakeColumnOption(4);
  // The keys are built once before the loop, so the time covers setting the text, updating the
  // keys and asking each file.
  project->BuildKeys(Found());
  for (auto _ : state) {
    project->SetSubString("Ma");
    project->UpdateKeysBySubStr();
    size_t shown = 0;
    for (auto& file : Found()) shown += file->isSelectable(true);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_FilterByText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double list = reporter.Time("BM_ListTheTree");
  for (const char* name : {"BM_SearchAndLookAtEveryFile", "BM_RebuildTheKeys", "BM_SortByDate", "BM_FilterByText"})
    if (list > 0 && reporter.Time(name) > 0)
      std::printf("%s / listing the tree of 10,000 files: %.2f\n", name, reporter.Time(name) / list);
  // With an error code a failed removal does not throw, and the results already printed still end
  // in a normal exit.
  std::error_code error;
  fs::remove_all(Tree(), error);
  return 0;
}
