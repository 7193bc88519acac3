// One round: each of 8 clients sends one "<Message>" line and reads the 8
// lines that every station's round brings it. Through the chat host the
// lines are parsed, shown on the main thread and relayed under its locks;
// the baseline server only writes each line it reads to every client. The
// ratio of the time per round is printed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "ChatHost.h"
#include "Indy/IdTCPClient.h"
#include "Vcl/Thread.h"

namespace {

constexpr int kClients = 8;
double g_relaySeconds = 0, g_echoSeconds = 0;
// These sums outlive the benchmark functions, because main prints the ratio after they have
// returned.
int64_t g_relayRounds = 0, g_echoRounds = 0;

class TQuietHostView : public IChatHostView {
 public:
  void HostMemberJoined(const std::string&) override {}
  void HostChatText(const std::string&, const std::string&) override {}
  void HostMemberLeft(int, const std::string&) override {}
  void HostMembersChanged() override {}
  void HostFileText(const std::string&) override {}
};

// Eight clients, each on its own thread, that run rounds on a signal while
// the main thread pumps its queue.
class TClientRig {
 public:
  // The barrier counts nine parties, the eight clients and the main thread, so no client starts a
  // round until the main thread arrives too.
  TClientRig(uint16_t port, bool join) : p_start(kClients + 1) {
    for (int i = 0; i < kClients; ++i) {
      auto client = std::make_unique<TIdTCPClient>();
      client->SetHost("127.0.0.1");
      client->SetPort(port);
      client->Connect();
      client->GetIOHandler()->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
      p_names.push_back("Station" + std::to_string(i));
      p_clients.push_back(std::move(client));
    }
    if (join) {
      // Each joins in turn and reads its member list and the later joins.
      for (int i = 0; i < kClients; ++i) {
        p_clients[static_cast<size_t>(i)]->GetIOHandler()->WriteLn(
            ConnectLine("{00000000-0000-4000-8000-00000000000" + std::to_string(i) + "}", p_names[static_cast<size_t>(i)]));
        TIdIOHandler* io = p_clients[static_cast<size_t>(i)]->GetIOHandler();
        // This constructor runs on the thread that pumps the queue. A short timeout brings the
        // loop back to CheckSynchronize; a read that blocked would hold up the queued work the
        // answer may depend on.
        io->SetReadTimeout(1);
        for (;;) {
          std::string line = io->ReadLn();
          if (!io->ReadLnTimedOut() && line.rfind("<InUser>", 0) == 0) break;
          CheckSynchronize(1);
        }
        // Work counts each ReadLn as one line without asking whether it timed out, so the polling
        // timeout must not stay in force.
        io->SetReadTimeout(-1);
      }
      // Station i still has one line waiting for each later join: 7 for station 0, none for
      // station 7, 28 together. Left unread, they would be counted as lines of the first round.
      for (int i = 0; i < kClients; ++i)
        for (int later = i + 1; later < kClients; ++later) p_clients[static_cast<size_t>(i)]->GetIOHandler()->ReadLn();
    }
    // The threads start last, when the setup reads are done, so no connection has two readers.
    for (int i = 0; i < kClients; ++i) p_threads.emplace_back([this, i] { Work(i); });
  }

  ~TClientRig() {
    // The flag is set before the barrier opens, so each worker released by it sees the stop and
    // returns instead of sending another line. The joins then finish before the clients, whose
    // handlers the workers use, are destroyed.
    p_stop = true;
    p_start.arrive_and_wait();
    for (auto& t : p_threads) t.join();
  }

  void Round() {
    // The target is taken before the release. Taken later, it could already include a fast client
    // and never be reached. After three rounds the counter is 24, so the fourth waits for 32.
    int64_t target = p_finished.load() + kClients;
    p_start.arrive_and_wait();
    while (p_finished.load() < target) CheckSynchronize(0);
  }

 private:
  void Work(int i) {
    TIdIOHandler* io = p_clients[static_cast<size_t>(i)]->GetIOHandler();
    const std::string line = MessageLine(p_names[static_cast<size_t>(i)], "position 12.5, 3.25 \"ok\"");
    for (;;) {
      p_start.arrive_and_wait();
      if (p_stop) return;
      io->WriteLn(line);
      // Lines are counted, not matched to senders, so the order in which the stations' lines
      // arrive does not matter.
      for (int k = 0; k < kClients; ++k) io->ReadLn();
      ++p_finished;
    }
  }

  std::vector<std::string> p_names;
  std::vector<std::unique_ptr<TIdTCPClient>> p_clients;
  std::vector<std::thread> p_threads;
  std::barrier<> p_start;
  std::atomic<bool> p_stop{false};
  std::atomic<int64_t> p_finished{0};
};

void BM_ChatHostRelay(benchmark::State& state) {
  TQuietHostView view;
  TChatHost host(view);
  host.SetBindIP("127.0.0.1");
  host.Start(0, "*Base", "{00000000-0000-4000-8000-0000000000FF}");
  {
    // The inner scope ends the rig, and with it the client threads, before the host stops.
    // Connecting and joining happen ahead of the clock.
    TClientRig rig(host.Port(), true);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rig.Round();
    // Time and rounds are added up together, so the average stays right if the function is run
    // more than once.
    g_relaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_relayRounds += state.iterations();
  }
  host.Stop();
}

void BM_BareFanOut(benchmark::State& state) {
  TIdTCPServer server;
  TIdSocketHandle* binding = server.GetBindings().Add();
  binding->SetIP("127.0.0.1");
  server.OnExecute = [&](TIdContext* context) {
    std::string line = context->GetConnection()->ReadLn(TIdTextEncoding::UTF16LE);
    // The list stays locked during the writes, so contexts cannot leave it meanwhile and lines
    // from two connections cannot mix. The sender is in the list too, which gives each client its
    // 8 lines.
    auto& contexts = server.GetContexts().LockList();
    for (TIdContext* c : contexts) c->GetConnection()->WriteLn(line, TIdTextEncoding::UTF16LE);
    server.GetContexts().UnlockList();
  };
  server.SetActive(true);
  {
    // No join lines are sent here, since this server would fan them out like any other line.
    TClientRig rig(binding->GetPort(), false);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rig.Round();
    g_echoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_echoRounds += state.iterations();
  }
  server.SetActive(false);
}

BENCHMARK(BM_BareFanOut)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatHostRelay)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filter can leave one side without rounds, and then there is nothing to divide by.
  if (g_relayRounds > 0 && g_echoRounds > 0) {
    double relay = g_relaySeconds / static_cast<double>(g_relayRounds);
    double echo = g_echoSeconds / static_cast<double>(g_echoRounds);
    std::printf("relay through the chat host %.1f us a round, bare fan-out %.1f us: ratio %.2f\n", relay * 1e6,
                echo * 1e6, relay / echo);
  }
  return 0;
}
