// The I/O thread's period on a Kivra box (the SerialData stand-in) with an
// active wheel (the NEREVO_ASWS stand-in): the times between the starts of
// 250 cycles, beside a bare loop that sleeps 20 ms; p50 and p99 of both and
// their ratios are printed.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "InputOutputThread.h"
#include "Vcl/Thread.h"
#include "Windows/ZqDeviceLibrary.h"
#include "ZqPluginControls/Environment.h"
#include "StepPeriods.h"

namespace {

using Clock = std::chrono::steady_clock;
// Periods lie between starts, so 250 of them need 251 time stamps.
constexpr int kCycles = 250;

TStepPeriods g_thread, g_bare;

void BM_IOThreadPeriod(benchmark::State& state) {
  std::filesystem::path settings = std::filesystem::temp_directory_path() / "helmdeck-io-bench";
  ZqSetSettingsFolder(settings.string());
  SetDeviceFolder(TV_DEVICE_DIR);
  // dlopen hands back the same loaded object for the same file, so what is set through this handle
  // is seen by other users of that library in the process.
  void* control = dlopen((std::string(TV_DEVICE_DIR) + "/SerialData.so").c_str(), RTLD_NOW);
  if (!control) {
    state.SkipWithError("no SerialData stand-in");
    return;
  }
  // dlsym returns an untyped address and nothing checks the cast, so these signatures must match
  // the library's functions exactly.
  auto setBoxPort = reinterpret_cast<void (*)(const char*)>(dlsym(control, "SerialSim_SetBoxPort"));
  auto setInput = reinterpret_cast<void (*)(char, uint8_t, uint16_t)>(dlsym(control, "SerialSim_SetInput"));
  setBoxPort("COM5");
  for (uint8_t i = 1; i <= 48; ++i) setInput('E', i, 1);
  for (uint8_t i = 1; i <= 6; ++i) setInput('B', i, 2000);
  // The port named here has to be the one given to setBoxPort above, or the entry would not lead
  // to the simulated box.
  TZqRegistryKey(SERIAL_DEVICE_MAP_KEY).WriteString("\\Device\\Serial0", "COM5");

  for (auto _ : state) {
    auto thread = Create<TInputOutputThread>("I/O Thread");
    // The vector has its full size before the thread starts, so the hook writes into existing
    // elements and never causes a reallocation.
    std::vector<Clock::time_point> starts(kCycles + 1);
    std::atomic<int> taken{0};
    // The stamp is written before the count is raised, so a reader that sees a count of n can rely
    // on the first n stamps. The last index written is 250; the count then stands at 251 and later
    // cycles leave the vector alone.
    thread->SetCycleHook([&] {
      if (int i = taken.load(); i <= kCycles) {
        starts[static_cast<size_t>(i)] = Clock::now();
        taken.store(i + 1);
      }
    });
    if (!thread->InitialiseHardware(standardDS, _ActiveSteering, _Kivra, _Kivra_Pryn_ASWS, "")) {
      state.SkipWithError("the box did not open");
      break;
    }
    auto begun = Clock::now();
    thread->Start();
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (taken.load() > kCycles) break;
      // At about 20 ms a cycle the 250 periods take some 5 s. The 30 s limit ends the wait if the
      // cycles stall.
      if (Clock::now() - begun > std::chrono::seconds(30)) break;
    }
    // Stop comes before the hardware is released and before the vector is resized, since the
    // running thread uses the one and its hook the other.
    thread->Stop();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begun).count());
    thread->ReleaseHardware();
    // Cuts the vector to the stamps really taken. If the wait ended after 100 cycles, 100 remain,
    // and the unset ones do not turn into false periods.
    starts.resize(static_cast<size_t>(taken.load()));
    g_thread = StepPeriods(starts);
  }
  dlclose(control);
  std::filesystem::remove_all(settings);
}

void BM_BareSleepLoop(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Clock::time_point> starts;
    auto begun = Clock::now();
    // The bound is inclusive to give 251 stamps, as in the thread's benchmark. Each period holds
    // the sleep, the wake-up delay and the loop's own work, so it does not fall below 20 ms.
    for (int i = 0; i <= kCycles; ++i) {
      starts.push_back(Clock::now());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begun).count());
    g_bare = StepPeriods(starts);
  }
}

BENCHMARK(BM_BareSleepLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// One iteration is enough, as it already holds all the periods that the percentiles are taken
// from.
BENCHMARK(BM_IOThreadPeriod)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_thread.p50 > 0 && g_bare.p50 > 0)
    std::printf("I/O thread period p50 %.3f ms, p99 %.3f ms; bare 20 ms sleep p50 %.3f ms, p99 %.3f ms: "
                "ratio p50 %.3f, p99 %.3f\n",
                g_thread.p50, g_thread.p99, g_bare.p50, g_bare.p99, g_thread.p50 / g_bare.p50, g_thread.p99 / g_bare.p99);
  return 0;
}
