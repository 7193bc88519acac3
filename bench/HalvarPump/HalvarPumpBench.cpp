// The Halvar pump's step period: the times between the "G" commands the
// simulated platform receives over its pseudo-terminal while the main
// thread keeps setting poses, beside the same 16 ms schedule whose steps
// only note the time, under the same main-thread load. p50 and p99 of both
// and their ratios are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "HalvarDSMotionThread.h"
#include "HalvarSimMortionControl.h"
#include "HalvarUnitSim.h"
#include "HelmdeckUtils.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginControls/Environment.h"
#include "StepPeriods.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 300;

// Filled by the two benchmarks and read by main after the run; main prints nothing unless both
// medians are above zero.
TStepPeriods g_pump, g_schedule;

// The main thread's share: poses from a drive, as the physics hook sets them.
void BusyMainThread(HalvarSimMortionControlClass& platform, const std::function<bool()>& done) {
  // Spins without sleeping and asks done before each pose, so the cost of done is part of the
  // load. The two angles stay within 0.05 either way.
  double t = 0;
  while (!done()) {
    t += 0.001;
    platform.SetParam(0, 0, 0, 0.05 * std::sin(t), 0.05 * std::cos(t), 0);
  }
}

// Answers each dialog with OK and puts its text on stderr, so that a message does not hold up an
// unattended run.
struct TQuietDialogs : IZqDialogResponder {
  void Answer(TZqDialog& dialog) override {
    std::fprintf(stderr, "%s\n", dialog.Text.c_str());
    dialog.Result = mrOk;
  }
};

void BM_PumpOverPseudoTerminal(benchmark::State& state) {
  for (auto _ : state) {
    THalvarUnitSim unit;
    // Lists the simulated unit's device as COM7. This has to come before Open, and the entry is
    // removed again after the measurement.
    TZqRegistryKey(SERIAL_DEVICE_MAP_KEY).WriteString(unit.DevicePath(), "COM7");
    auto platform = Create<HalvarSimMortionControlClass>();
    platform->Open();
    if (!platform->PumpRunning()) {
      state.SkipWithError("the platform did not start");
      break;
    }
    platform->GoNeutral(false);
    auto begun = Clock::now();
    // Counted after GoNeutral, so the wait is for more than 300 further commands. At 16 ms a step
    // that is about 5 seconds; the 20 second limit ends the wait if they come too slowly.
    size_t start = unit.GetCommands().size();
    BusyMainThread(*platform, [&] {
      return unit.GetCommands().size() > start + kSteps || Clock::now() - begun > std::chrono::seconds(20);
    });
    // Closed before the commands are read for timing; the time reported for the iteration includes
    // the closing.
    platform->Close();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begun).count());
    std::vector<Clock::time_point> times;
    // The wait counts commands of any kind, but only those that begin with "G " are steps.
    // Searching backwards from position 0 can match only at the start of the text.
    for (const THalvarUnitCommand& c : unit.GetCommands())
      if (c.text.rfind("G ", 0) == 0) times.push_back(c.time);
    g_pump = StepPeriods(times);
    TZqRegistryKey(SERIAL_DEVICE_MAP_KEY).DeleteValue(unit.DevicePath());
  }
}

void BM_ScheduleWithoutWrites(benchmark::State& state) {
  for (auto _ : state) {
    // Never opened here: it only takes the poses, to give the main thread the same work as in the
    // other benchmark.
    auto platform = Create<HalvarSimMortionControlClass>();
    std::mutex lock;
    std::vector<Clock::time_point> times;
    // The callback adds to times while the main thread reads its size, hence the lock in both. It
    // holds references to these locals, so the thread must have ended before they go out of scope.
    auto pump = Create<THalvarDSMotionThread>(false, [&](TObject*) {
      std::lock_guard guard(lock);
      times.push_back(Clock::now());
    });
    auto begun = Clock::now();
    BusyMainThread(*platform, [&] {
      std::lock_guard guard(lock);
      // More than 300 stamps means at least 300 periods between them.
      return times.size() > kSteps || Clock::now() - begun > std::chrono::seconds(20);
    });
    pump->Terminate();
    // Terminate only asks the thread to stop; after this wait no step can add a stamp, so times is
    // read below without the lock.
    pump->WaitFor();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begun).count());
    g_schedule = StepPeriods(times);
  }
}

// The manual time is the one passed to SetIterationTime, which leaves out the set-up before begun.
BENCHMARK(BM_ScheduleWithoutWrites)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PumpOverPseudoTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path settings = std::filesystem::temp_directory_path() / "helmdeck-halvar-pump-bench";
  ZqSetSettingsFolder(settings.string());
  // Declared before the scope that points to it, so it is destroyed after that scope has ended.
  TQuietDialogs dialogs;
  TDialogResponderScope scope(&dialogs);
  ReadHalvarDSPlatformProperties();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_pump.p50 > 0 && g_schedule.p50 > 0)
    std::printf("pump step period p50 %.3f ms, p99 %.3f ms; schedule without writes p50 %.3f ms, p99 %.3f ms: "
                "ratio p50 %.3f, p99 %.3f\n",
                g_pump.p50, g_pump.p99, g_schedule.p50, g_schedule.p99, g_pump.p50 / g_schedule.p50,
                g_pump.p99 / g_schedule.p99);
  std::filesystem::remove_all(settings);
  return 0;
}
