// The host's share of network driving: 8 members, 10 datagrams a second
// each, every one taken into the table and answered with all fresh
// stations; the baseline parses the same datagrams and nothing more. The
// ratio of the time per simulated second is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../common/RatioReporter.h"
#include "DriveShare.h"

namespace {

constexpr int kMembers = 8;
constexpr int kTicks = 10;
constexpr double kTick = 0.1 / 86400.0;

struct TStations {
  std::vector<TPlayerData> players;
  std::vector<std::string> datagrams;  // tick-major: member m of tick t at t * kMembers + m
  TStations() {
    players.push_back({"", "", "*Base", "{HOST}", false, 0});
    for (int m = 0; m < kMembers; ++m) {
      const std::string name = "Station" + std::to_string(m), guid = "{MEMBER-" + std::to_string(m) + "}";
      players.push_back({"", "127.0.0." + std::to_string(m + 2), name, guid, false, 0});
    }
    for (int t = 0; t < kTicks; ++t)
      for (int m = 0; m < kMembers; ++m) {
        TDriverInfRec car;
        car.position = {100.25f + t, 1.5f, 340.125f + m, 1};
        car.direction = {0.6f, 0, 0.8f, 0};
        car.yawAngle = 0.6435011087932844;
        car.speedInKmPerHour = 54.321;
        car.speedInMetresPerSecond = 15.089166666666667;
        datagrams.push_back(DriveDatagram(players[size_t(m + 1)].GUID, players[size_t(m + 1)].Name, &car,
                                          46000.5 + t * kTick, 1000 + m));
      }
  }
};

void BM_HostAnswers(benchmark::State& state) {
  TStations s;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int t = 0; t < kTicks; ++t)
      for (int m = 0; m < kMembers; ++m) {
        const double now = 46000.5 + t * kTick;
        if (HostTakeDrive(s.players, s.datagrams[size_t(t * kMembers + m)], s.players[size_t(m + 1)].PeerIP, now))
          bytes += HostDriveAnswer(s.players, now).size();
      }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_HostAnswers)->Unit(benchmark::kMicrosecond);

void BM_ParseSameDatagrams(benchmark::State& state) {
  TStations s;
  size_t items = 0;
  for (auto _ : state) {
    for (const std::string& d : s.datagrams) items += DriveGroups(d).size();
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_ParseSameDatagrams)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double host = reporter.Time("BM_HostAnswers"), parse = reporter.Time("BM_ParseSameDatagrams");
  if (host > 0 && parse > 0)
    std::printf("host answering %d members at 10 Hz / parsing the same datagrams: %.2f\n", kMembers, host / parse);
  return 0;
}
