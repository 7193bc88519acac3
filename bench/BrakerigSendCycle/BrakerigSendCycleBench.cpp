// The send cycle runs for a few seconds (BRAKERIG_BENCH_SECONDS, 4 by
// default) to a receiver on loopback while worker threads keep every core
// busy; the receiver stamps each datagram as it arrives. Beside it a
// baseline loop sends the same datagram sleeping to absolute deadlines
// 8 ms apart. Each reports:
//   rate_per_s  datagrams per second (125 is the period's)
//   p99_gap_ms  99th percentile of the gaps between arrivals
//   drift_ms    how far the period boundaries moved from the first second
//               to the last (phase kept: near 0)
// and the send cycle its ratios to the baseline.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "ZqPluginControls/Environment.h"
#include "keltdsRegistrySettings.h"
#include "keltdsUDPManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPeriodMs = 8;

double Seconds() {
  const char* text = std::getenv("BRAKERIG_BENCH_SECONDS");
  const double s = text ? std::atof(text) : 0;
  return s > 0 ? s : 4;
}

// A loopback socket that stamps what it receives until told to stop.
class TReceiver {
 public:
  TReceiver() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(p_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(p_fd, reinterpret_cast<sockaddr*>(&a), &size);
    p_port = ntohs(a.sin_port);
    p_thread = std::thread([this] { Run(); });
  }
  ~TReceiver() {
    Stop();
    close(p_fd);
  }
  uint16_t Port() const { return p_port; }
  std::vector<double> Stop() {
    p_stop = true;
    if (p_thread.joinable()) p_thread.join();
    return p_arrivalsMs;
  }

 private:
  void Run() {
    const Clock::time_point start = Clock::now();
    uint8_t buffer[2048];
    while (!p_stop) {
      pollfd p{p_fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      if (recv(p_fd, buffer, sizeof buffer, 0) > 0)
        p_arrivalsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  int p_fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t p_port = 0;
  std::atomic<bool> p_stop{false};
  std::vector<double> p_arrivalsMs;
  std::thread p_thread;
};

// Every core busy for the life of the object.
class TCpuLoad {
 public:
  TCpuLoad() {
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      p_workers.emplace_back([this] {
        volatile double x = 1;
        while (!p_stop.load(std::memory_order_relaxed)) x = std::sqrt(x + 1.0);
      });
  }
  ~TCpuLoad() {
    p_stop = true;
    for (std::thread& t : p_workers) t.join();
  }

 private:
  std::atomic<bool> p_stop{false};
  std::vector<std::thread> p_workers;
};

struct TMeasure {
  double rate = 0, p99Gap = 0, drift = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

TMeasure Measure(const std::vector<double>& aArrivals) {
  TMeasure m;
  if (aArrivals.size() < 3) return m;
  const double span = aArrivals.back() - aArrivals.front();
  m.rate = static_cast<double>(aArrivals.size() - 1) / (span / 1000);
  std::vector<double> gaps;
  for (size_t i = 1; i < aArrivals.size(); ++i) gaps.push_back(aArrivals[i] - aArrivals[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  m.p99Gap = gaps[std::min(gaps.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(gaps.size())))];
  // Phase of each arrival against the grid of the first one.
  std::vector<double> first, last;
  for (double t : aArrivals) {
    const double since = t - aArrivals.front();
    const double phase = since - std::round(since / kPeriodMs) * kPeriodMs;
    if (since < 1000) first.push_back(phase);
    if (t > aArrivals.back() - 1000) last.push_back(phase);
  }
  m.drift = Median(last) - Median(first);
  return m;
}

void Report(benchmark::State& aState, const TMeasure& aMeasure) {
  aState.counters["rate_per_s"] = aMeasure.rate;
  aState.counters["p99_gap_ms"] = aMeasure.p99Gap;
  aState.counters["drift_ms"] = aMeasure.drift;
}

TMeasure gBaseline;

void BM_BaselineAbsoluteDeadlines(benchmark::State& aState) {
  for (auto _ : aState) {
    TReceiver receiver;
    TCpuLoad load;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(receiver.Port());
    const std::vector<uint8_t> datagram(UDP_SEND_DATA_SIZE, 0);
    const Clock::time_point start = Clock::now();
    const auto period = std::chrono::microseconds(8000);
    const auto end = start + std::chrono::duration<double>(Seconds());
    for (Clock::time_point next = start + period; next < end; next += period) {
      std::this_thread::sleep_until(next);
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(fd);
    gBaseline = Measure(receiver.Stop());
  }
  Report(aState, gBaseline);
}

void BM_SendCycle(benchmark::State& aState) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brakerig-bench-" + std::to_string(getpid()));
  ZqSetSettingsFolder(folder.string());
  TMeasure m;
  for (auto _ : aState) {
    TReceiver receiver;
    auto* settings = keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>();
    settings->SetSendIP("127.0.0.1");
    settings->SetSendPort(receiver.Port());
    settings->SetRecvIP("127.0.0.1");
    settings->SetRecvPort(0);
    TCpuLoad load;
    {
      auto manager = Create<TkeltdsUDPManager>();
      TUDPSendDataType record;
      record.msgID = 0x4001;
      record.appID = 8;
      record.dataLen = 80;
      manager->SetOnDataRefreshProc([&] { manager->GetUDPClient()->UDPSendData(record); });
      manager->StartConnect();
      manager->StartSend();
      std::this_thread::sleep_for(std::chrono::duration<double>(Seconds()));
      manager->StopConnect();
    }
    m = Measure(receiver.Stop());
  }
  keltdsRegistrySettingsClass::Finalize();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  Report(aState, m);
  if (gBaseline.rate > 0) {
    aState.counters["rate_ratio"] = m.rate / gBaseline.rate;
    aState.counters["p99_gap_ratio"] = gBaseline.p99Gap > 0 ? m.p99Gap / gBaseline.p99Gap : 0;
  }
}

}  // namespace

BENCHMARK(BM_BaselineAbsoluteDeadlines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendCycle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
