// SendMotionValues at 1 kHz to the simulated cabin, beside the same 48
// bytes sent on a bare asio socket at the same pace; the ratio of the time
// spent sending is printed.
#include <benchmark/benchmark.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::microseconds(1000);

// Paced adds to these totals through references, and main divides seconds by poses once the
// benchmarks are done.
double g_linkSeconds = 0, g_bareSeconds = 0;
int64_t g_linkPoses = 0, g_barePoses = 0;

struct TRig {
  TNerevoCabinSim cabin{"127.0.0.2"};
  Owned<NerevoNetworkManagerClass> link;
  TRig() {
    // These globals are set before the link is created, so it finds the cabin's address and port
    // from the start.
    COMMUNICATION_PORT = cabin.GetPort();
    SERVERIP = "127.0.0.2";
    LISTEN_IP = "127.0.0.1";
    cabin.SetPlatformStatus(3);
    link = Create<NerevoNetworkManagerClass>();
    link->SetFilterMotionPlatformOutput(true);
    if (!link->TestConnection()) std::fprintf(stderr, "the cabin did not answer\n");
    // Waits for the cabin's status 3 to arrive, at least 1 ms a try for up to 200 tries, then goes
    // on whether or not it came.
    for (int i = 0; i < 200 && link->GetMotionInput().PlatformStatus != 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// Runs one send per period, timing only the sends.
template <class Send>
void Paced(benchmark::State& state, Send send, double& seconds, int64_t& count) {
  auto next = Clock::now();
  int64_t i = 0;
  for (auto _ : state) {
    std::this_thread::sleep_until(next);
    // The deadline moves on from the previous deadline, not from the present time, so a late
    // wake-up does not slow the average pace. If a send scheduled at 1 ms ends at 2.5 ms, the 2 ms
    // deadline has passed and the next send follows at once.
    next += kPeriod;
    auto start = Clock::now();
    send(i++);
    auto spent = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(spent);
    seconds += spent;
    ++count;
  }
}

void BM_LinkSendMotionValues(benchmark::State& state) {
  TRig rig;
  Paced(
      state,
      [&](int64_t i) {
        // The step number counts milliseconds, so step 1000 gives t = 1 s. The sines make the pose
        // change from one send to the next.
        double t = static_cast<double>(i) * 0.001;
        rig.link->SendMotionValues(20 * std::sin(t), 4 * std::sin(2 * t), 2 * std::cos(t), false);
      },
      g_linkSeconds, g_linkPoses);
}

void BM_BareAsioSend(benchmark::State& state) {
  TNerevoCabinSim cabin("127.0.0.2");
  asio::io_context context;
  // Port 0 lets the system choose a free local port.
  asio::ip::udp::socket socket(context, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  asio::ip::udp::endpoint to(asio::ip::make_address("127.0.0.2"), cabin.GetPort());
  DataOutputBlockType block;
  block.header.PacketSize = OUTPUT_BLOCK_SIZE;
  block.header.MaskID = OUTPUT_MASK_ID;
  // Packing happens once, ahead of the loop, so the baseline's time holds the send alone. The
  // array must outlive the loop because asio::buffer refers to it without copying.
  TOutputDatagram bytes = PackOutputBlock(block);  // the same bytes each time
  Paced(
      state, [&](int64_t) { socket.send_to(asio::buffer(bytes), to); }, g_bareSeconds, g_barePoses);
}

BENCHMARK(BM_BareAsioSend)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
// With manual time the sleeps are left out of the result, but 2000 sends at 1 ms still take about
// 2 s of real time.
BENCHMARK(BM_LinkSendMotionValues)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_linkPoses > 0 && g_barePoses > 0) {
    // The mean is in seconds, so 0.01 s over 2000 poses is 5e-6 s and prints as 5.00 us.
    double link = g_linkSeconds / static_cast<double>(g_linkPoses);
    double bare = g_bareSeconds / static_cast<double>(g_barePoses);
    std::printf("SendMotionValues %.2f us a pose, bare asio send %.2f us: ratio %.2f\n", link * 1e6, bare * 1e6,
                link / bare);
  }
  return 0;
}
