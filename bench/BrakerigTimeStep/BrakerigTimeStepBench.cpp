// One time step of the link controller in the stand-in host: with the
// user variables on it writes twenty of them, with them off it sets all 512
// to 0. Each is set beside the same number of bare writes.
#include <cstdio>

#include "shell/KELTDSSimulation.h"
#include "RatioReporter.h"
#include "TestHost.h"
#include "ZqPluginControls/Environment.h"
#include "keltdsRegistrySettings.h"
#include "keltdsUserVariableSettingsData.h"

namespace {

// Holds one benchmark's whole set-up. The members are built in order, folder first, and the
// destructor body runs before any of them is destroyed, so the controller and the settings are
// taken down while the host and the folder still exist.
struct TBenchHost {
  TZqTempFolder settings;
  TZqTestHost host;
  Owned<TKELTDSSimulation> controller;
  explicit TBenchHost(bool aMirrored) {
    // The temporary folder is in place before the registry object is fetched, and the switch is
    // saved before the controller is created, so the controller starts with the choice already
    // made.
    ZqSetSettingsFolder(settings.Path().string());
    ZqReloadSettings();
    auto* variables = keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>();
    variables->SetUserVariableEnable(aMirrored);
    variables->SaveToRegistry();
    controller = Create<TKELTDSSimulation>();
  }
  ~TBenchHost() {
    // Reset by hand, since members are otherwise destroyed only after this body, which would be
    // after Finalize.
    controller.reset();
    keltdsRegistrySettingsClass::Finalize();
  }
};

void TimeStep(benchmark::State& aState, bool aMirrored) {
  TBenchHost bench(aMirrored);
  for (auto _ : aState) bench.controller->OnTimeStep(0.05);
}

void BareWrites(benchmark::State& aState, int aCount) {
  // The host is set up as for the time steps, but its controller is never stepped here.
  TBenchHost bench(false);
  IZqApplicationServices& services = bench.host.Host();
  double value = 0;
  for (auto _ : aState) {
    for (int n = 0; n < aCount; ++n) services.SetUserVariable(n, value);
    // A pass writes one value to numbers 0 to aCount - 1; the next pass writes one more, so no
    // write repeats the value before it.
    value += 1;
  }
}

void BM_TimeStepMirrored(benchmark::State& s) { TimeStep(s, true); }
void BM_TwentyBareWrites(benchmark::State& s) { BareWrites(s, 20); }
void BM_TimeStepSwitchedOff(benchmark::State& s) { TimeStep(s, false); }
void BM_512BareWrites(benchmark::State& s) { BareWrites(s, 512); }

BENCHMARK(BM_TimeStepMirrored);
BENCHMARK(BM_TwentyBareWrites);
BENCHMARK(BM_TimeStepSwitchedOff);
BENCHMARK(BM_512BareWrites);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double on = reporter.Time("BM_TimeStepMirrored"), twenty = reporter.Time("BM_TwentyBareWrites");
  // Printed only when both times are above zero, which also keeps the division from a zero time.
  if (on > 0 && twenty > 0) std::printf("time step, user variables on / 20 bare writes: %.2f\n", on / twenty);
  const double off = reporter.Time("BM_TimeStepSwitchedOff"), all = reporter.Time("BM_512BareWrites");
  if (off > 0 && all > 0) std::printf("time step, user variables off / 512 bare writes: %.2f\n", off / all);
  return 0;
}
