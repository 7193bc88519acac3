/*
 * Sends real datagrams over loopback between the UDP client and server. A threaded server calls
 * its read handler on the listener's thread, while an unthreaded one queues the delivery until the
 * main thread calls CheckSynchronize. TReceived records what arrived so that tests can wait for it
 * and compare data, thread and sender. The remaining tests cover shutdown, failed binds, handler
 * errors, replies and names that do not resolve.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Indy/IdUDPClient.h"
#include "Indy/IdUDPServer.h"

namespace {

// Datagrams a server delivered, with the thread and sender of each.
struct TReceived {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<TIdBytes> data;
  std::vector<std::thread::id> threads;
  std::vector<std::pair<std::string, TIdPort>> senders;

  // The three vectors grow together under one lock, so the same index in each describes the same
  // datagram. The sender is read from the binding while the handler runs.
  void Add(const TIdBytes& bytes, const TIdSocketHandle* binding) {
    std::lock_guard lock(mutex);
    data.push_back(bytes);
    threads.push_back(std::this_thread::get_id());
    senders.emplace_back(binding->GetPeerIP(), binding->GetPeerPort());
    arrived.notify_all();
  }
  // Blocks without running synchronized calls, so it suits threaded servers only. With an
  // unthreaded server the test must pump with CheckSynchronize, or nothing would be delivered.
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return data.size() >= count; });
  }
};

// Port 0 lets the system choose a free one, which can be read from the binding after activation.
// The handler is set before the server starts, so no datagram finds it missing. It keeps a
// reference to received, which must therefore outlive the server.
Owned<TIdUDPServer> LoopbackServer(TReceived& received, bool threaded) {
  auto server = Create<TIdUDPServer>();
  TIdSocketHandle* binding = server->GetBindings().Add();
  binding->SetIP("127.0.0.1");
  binding->SetPort(0);
  server->SetThreadedEvent(threaded);
  server->OnUDPRead = [&received](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle* from) {
    received.Add(data, from);
  };
  server->SetActive(true);
  return server;
}

// Gives byte i the value (i * 7 + 3) modulo 256: 3, 10, 17 and so on, with byte 36 at 255 and byte
// 37 at 6. Neighbouring bytes differ, so shifted or cut data does not compare equal.
TIdBytes Pattern(size_t size) {
  TIdBytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

}  // namespace

TEST(IdUDPTest, ThreadedServerGetsEachDatagramWholeOnItsListenerWithTheSender) {
  TReceived received;
  auto server = LoopbackServer(received, true);
  TIdPort port = server->GetBindings().GetItem(0)->GetPort();
  ASSERT_NE(port, 0);

  auto client = Create<TIdUDPClient>();
  client->SetHost("127.0.0.1");
  client->SetPort(port);
  // The largest size stays below the 65507 bytes that one IPv4 UDP datagram can carry.
  const std::vector<size_t> sizes = {1, 100, 108, 1400, 60000};
  for (size_t size : sizes) client->SendBuffer(Pattern(size));
  ASSERT_TRUE(received.WaitFor(sizes.size()));

  // Comparing by index also expects the datagrams in the order they were sent.
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(received.data[i], Pattern(sizes[i])) << "datagram " << i;
    EXPECT_NE(received.threads[i], std::this_thread::get_id());
    EXPECT_EQ(received.senders[i].first, "127.0.0.1");
    EXPECT_EQ(received.senders[i].second, client->GetLocalPort());
  }
}

TEST(IdUDPTest, UnthreadedServerDeliversOnTheMainThreadWhenItPumps) {
  TReceived received;
  auto server = LoopbackServer(received, false);
  auto client = Create<TIdUDPClient>();
  client->SendBuffer("127.0.0.1", server->GetBindings().GetItem(0)->GetPort(), Pattern(16));

  // The handler runs on this thread, inside CheckSynchronize, so the loop can look at the data
  // without the lock. The deadline ends it if nothing ever comes.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.data.empty() && std::chrono::steady_clock::now() < deadline) CheckSynchronize(50);
  ASSERT_EQ(received.data.size(), 1u);
  EXPECT_EQ(received.threads[0], std::this_thread::get_id());
}

TEST(IdUDPTest, DeactivationDropsQueuedDeliveriesAndStopsListening) {
  TReceived received;
  auto server = LoopbackServer(received, false);
  TIdPort port = server->GetBindings().GetItem(0)->GetPort();
  auto client = Create<TIdUDPClient>();
  client->SendBuffer("127.0.0.1", port, Pattern(8));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the listener queue it
  server->SetActive(false);
  EXPECT_FALSE(server->GetActive());
  // A delivery still in the queue would run here, so the empty data shows that deactivation
  // dropped it.
  CheckSynchronize(0);
  EXPECT_TRUE(received.data.empty());

  // Nothing listens on the port now: it can be bound again.
  auto other = Create<TIdUDPServer>();
  TIdSocketHandle* binding = other->GetBindings().Add();
  binding->SetIP("127.0.0.1");
  binding->SetPort(port);
  EXPECT_NO_THROW(other->SetActive(true));
}

TEST(IdUDPTest, BindingAPortInUseRaisesTheSystemsReasonAndLeavesTheServerInactive) {
  TReceived received;
  auto first = LoopbackServer(received, true);
  TIdPort port = first->GetBindings().GetItem(0)->GetPort();

  auto second = Create<TIdUDPServer>();
  // The first binding can be bound and only the second fails. The server must end up inactive all
  // the same, not listening on half of its bindings.
  TIdSocketHandle* free = second->GetBindings().Add();
  free->SetIP("127.0.0.1");
  TIdSocketHandle* taken = second->GetBindings().Add();
  taken->SetIP("127.0.0.1");
  taken->SetPort(port);
  try {
    second->SetActive(true);
    FAIL() << "bound a port in use";
  } catch (const EIdSocketError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Could not bind socket to 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  }
  EXPECT_FALSE(second->GetActive());
}

TEST(IdUDPTest, AddressNotOfThisMachineCannotBeBound) {
  auto server = Create<TIdUDPServer>();
  TIdSocketHandle* binding = server->GetBindings().Add();
  binding->SetIP("192.0.2.1");  // documentation range: never local
  EXPECT_THROW(server->SetActive(true), EIdSocketError);
  EXPECT_FALSE(server->GetActive());
}

TEST(IdUDPTest, ReadHandlerErrorsAreReportedAndListeningGoesOn) {
  TReceived received;
  std::atomic<int> errors{0};
  auto server = Create<TIdUDPServer>();
  server->GetBindings().Add()->SetIP("127.0.0.1");
  server->SetThreadedEvent(true);
  server->OnUDPRead = [&](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle* from) {
    // The one-byte datagram stands for the failing case; the two-byte one is recorded.
    if (data.size() == 1) throw EZqError("bad datagram");
    received.Add(data, from);
  };
  server->OnUDPException = [&](TIdUDPListenerThread*, TIdSocketHandle*, const std::string& message) {
    if (message == "bad datagram") ++errors;
  };
  server->SetActive(true);
  auto client = Create<TIdUDPClient>();
  client->SetPort(server->GetBindings().GetItem(0)->GetPort());
  client->SendBuffer(Pattern(1));
  client->SendBuffer(Pattern(2));
  // The good datagram was sent second, so its arrival means the listener outlived the first one's
  // exception. The error is expected to be counted by then.
  ASSERT_TRUE(received.WaitFor(1));
  EXPECT_EQ(errors.load(), 1);
}

TEST(IdUDPTest, ClientReceivesRepliesOnItsBoundPortAndTimesOutWithoutOne) {
  auto echo = Create<TIdUDPServer>();
  echo->GetBindings().Add()->SetIP("127.0.0.1");
  echo->SetThreadedEvent(true);
  echo->OnUDPRead = [&](TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* from) {
    // Answers to the address and port the datagram came from, which is the client's own socket.
    thread->GetServer()->SendBuffer(from->GetPeerIP(), from->GetPeerPort(), data);
  };
  echo->SetActive(true);

  auto client = Create<TIdUDPClient>();
  client->SetBoundIP("127.0.0.1");
  client->SetPort(echo->GetBindings().GetItem(0)->GetPort());
  TIdBytes reply;
  // Nothing has been sent yet, so the wait runs out after 20 ms and gives 0 bytes, not an
  // exception.
  EXPECT_EQ(client->ReceiveBuffer(reply, 20), 0);
  client->SendBuffer(Pattern(100));
  ASSERT_EQ(client->ReceiveBuffer(reply, 5000), 100);
  EXPECT_EQ(reply, Pattern(100));
}

TEST(IdUDPTest, UnresolvableHostIsAClearError) {
  auto client = Create<TIdUDPClient>();
  // Names under .invalid are reserved and never resolve. The error is raised on sending, when the
  // address is needed.
  client->SetHost("no such host.invalid");
  client->SetPort(9);
  EXPECT_THROW(client->SendBuffer(Pattern(4)), EIdSocketError);
}
