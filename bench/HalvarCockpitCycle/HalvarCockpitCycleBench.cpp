// The Halvar rig controller's 10 ms cockpit cycle (OnHalvarSimulation)
// against the CONTEC stand-ins, beside a loop making the same board calls
// directly (two input ports, eight pedal volts, two output ports, the
// meter volts). The ratio of the two is what the cycle's own work costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "ContecAnalog.h"
#include "ContecDigital.h"
#include "HelmdeckUtils.h"
#include "RatioReporter.h"
#include "ZqHalvarSimulation.h"
#include "ZqPluginControls/Environment.h"

namespace {

void BM_CockpitCycle(benchmark::State& state) {
  Owned<TZqHalvarSimulation> rig = Create<TZqHalvarSimulation>();
  rig->dsIOManager().DS_IO_Open();
  if (!rig->dsIOManager().Opened()) {
    state.SkipWithError("the cockpit boards did not open");
    return;
  }
  rig->SetSpeed(50);
  rig->SetRPM(2000);
  for (auto _ : state) rig->OnHalvarSimulation(nullptr);
  rig->dsIOManager().DS_IO_Close();
}

void BM_DirectBoardCalls(benchmark::State& state) {
  ContecAnalogClass analog("AIO000");
  TContecDigitalClass digital("DIO000");
  if (analog.Open() != 0 || digital.DigitalIOOpen() != 0) {
    state.SkipWithError("the boards did not open");
    return;
  }
  float volts[8] = {};
  float meters[2] = {1.5f, 0.8f};
  uint8_t ports[2] = {};
  for (auto _ : state) {
    digital.DigitalIOInpByte(0, ports[0]);
    digital.DigitalIOInpByte(1, ports[1]);
    analog.MultiAiEx(8, volts);
    digital.DigitalIOOutByte(0, ports[0]);
    digital.DigitalIOOutByte(1, ports[1]);
    analog.MultiAoEx(2, meters);
    benchmark::DoNotOptimize(volts);
  }
  analog.Close();
  digital.DigitalIOClose();
}

BENCHMARK(BM_DirectBoardCalls);
BENCHMARK(BM_CockpitCycle);

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "helmdeck-halvar-cockpit-bench";
  std::filesystem::create_directories(folder);
  ZqSetSettingsFolder((folder / "settings").string());
  SetHostFolder(folder.string());  // no pin-map file: the standard wiring
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double cycle = reporter.Time("BM_CockpitCycle"), direct = reporter.Time("BM_DirectBoardCalls");
  if (cycle > 0 && direct > 0)
    std::printf("cockpit cycle %.0f ns, direct board calls %.0f ns: ratio %.3f\n", cycle, direct, cycle / direct);
  std::filesystem::remove_all(folder);
  return 0;
}
