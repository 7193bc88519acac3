// A remote-control frame on loopback: the six status lines to a station,
// which takes them, then one command from the station handled on the main
// thread; beside the same seven datagrams sent and taken on bare asio
// sockets. The ratio of the two times a frame is printed.
#include <benchmark/benchmark.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <array>
#include <cstdio>
#include <string>

#include "HelmdeckMain.h"
#include "Indy/IdUDPServer.h"
#include "RatioReporter.h"
#include "TestHost.h"
#include "Vcl/Thread.h"
#include "ZqPluginControls/Environment.h"

namespace {

// Both benchmarks send this same 24-byte text, so the command costs the same payload on either
// side.
const std::string kCommand = "OverrideAppliedBrake=0.5";

struct TStation {
  asio::io_context context;
  asio::ip::udp::socket socket{context, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::array<char, 256> buffer{};
  uint16_t Port() const { return socket.local_endpoint().port(); }
  // Each receive blocks until a datagram arrives, with no time limit, so count must not exceed
  // what was sent. The buffer is overwritten each time, as the contents are not used.
  void Take(int count) {
    for (int i = 0; i < count; ++i) socket.receive(asio::buffer(buffer));
  }
};

// The station is bound before the constructor body runs, which lets its port go into the settings
// ahead of LoadPlugin. The plug-in is unloaded in the destructor body, while the station's socket
// is still open.
struct TRemoteRig {
  TZqTestHost host;
  TStation station;
  THelmdeckRemoteControl* link = nullptr;
  asio::ip::udp::endpoint listener;

  TRemoteRig() {
    GlobalEnvironmentClass* env = globalEnvironment;
    // A listening port of 0 leaves the choice to the system, so the port in use is read back from
    // the link after loading to form the listener's address.
    env->WriteIntegerTo("Helmdeck", "", "RemoteControlListeningPort", 0);
    env->WriteStringTo("Helmdeck", "", "RemoteControlHostIP", "127.0.0.1");
    env->WriteIntegerTo("Helmdeck", "", "RemoteHostPort", station.Port());
    env->WriteBoolTo("Helmdeck", "", "StartRemoteControl", true);
    Helmdeck::LoadPlugin();
    link = ZqHelmdeck->GetRemoteControl();
    // A failed start is only reported on stderr; the rig is still completed.
    if (!link->GetActivateRemoteControl()) std::fprintf(stderr, "the remote control did not start\n");
    listener = {asio::ip::make_address("127.0.0.1"), link->GetRemoteControlListeningPort()};
  }
  ~TRemoteRig() { Helmdeck::UnloadPlugin(); }
};

TRemoteRig& Rig() {
  static TRemoteRig rig;
  return rig;
}

void BM_RemoteControlFrame(benchmark::State& state) {
  TRemoteRig& rig = Rig();
  for (auto _ : state) {
    rig.link->SendStatusLines();
    // All six lines are taken before the command goes out, so no datagrams pile up in the
    // station's socket from frame to frame.
    rig.station.Take(6);
    // The count is read before the command is sent. Read afterwards, it could already include this
    // command, and the loop below would wait for another that never comes. CheckSynchronize runs
    // the work queued for the main thread, waiting up to 100 ms at a time for some to arrive.
    const int before = rig.link->GetReadCount();
    rig.station.socket.send_to(asio::buffer(kCommand), rig.listener);
    while (rig.link->GetReadCount() == before) CheckSynchronize(100);
  }
}

void BM_BareAsioFrame(benchmark::State& state) {
  TStation station, plugin;
  // The texts are built ahead of the loop, so formatting numbers is not part of the baseline.
  // 0.200000002980232 is the float 0.2 written with fifteen significant digits.
  const std::string lines[6] = {"WheelAngleHardwareValue=0",  "AppliedSteeringValue=0.200000002980232",
                                "ThrottleHardwareValue=0",    "AppliedThrottleValue=0",
                                "BrakeHardwareValue=0",       "AppliedBrakeValue=0.5"};
  const asio::ip::udp::endpoint toStation = station.socket.local_endpoint();
  const asio::ip::udp::endpoint toPlugin = plugin.socket.local_endpoint();
  for (auto _ : state) {
    for (const std::string& line : lines) plugin.socket.send_to(asio::buffer(line), toStation);
    station.Take(6);
    station.socket.send_to(asio::buffer(kCommand), toPlugin);
    // The command is received on the same thread that sent it, so the baseline has no hand-over
    // between threads.
    plugin.Take(1);
  }
}

BENCHMARK(BM_BareAsioFrame);
BENCHMARK(BM_RemoteControlFrame);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double frame = reporter.Time("BM_RemoteControlFrame"), bare = reporter.Time("BM_BareAsioFrame");
  if (frame > 0 && bare > 0)
    std::printf("a remote-control frame %.2f us, the same datagrams on bare asio %.2f us: ratio %.2f\n", frame / 1000,
                bare / 1000, frame / bare);
  return 0;
}
