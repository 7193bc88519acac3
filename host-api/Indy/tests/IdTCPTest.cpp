/*
 * Runs the TCP server and client against each other over real loopback sockets. The usual shape is
 * to attach handlers, activate the server, connect through the port read back from its binding,
 * and compare what both ends saw. Handlers run on the server's threads, so a test either waits on
 * TEvents or lets a blocking read on the client serve as the meeting point. Objects a handler
 * captures by reference are declared before the server, so they are destroyed after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "Indy/IdTCPClient.h"
#include "Indy/IdTCPServer.h"

namespace {

// The server comes back inactive, so a test can attach its handlers before the first connection.
// No port is set here; PortOf gives the one in use once the server is active.
Owned<TIdTCPServer> LoopbackServer() {
  auto server = Create<TIdTCPServer>();
  server->GetBindings().Add()->SetIP("127.0.0.1");
  return server;
}

TIdPort PortOf(TIdTCPServer& server) { return server.GetBindings().GetItem(0)->GetPort(); }

// The server must already be active, since its port is read from the binding. Encoding and read
// timeout are set on the IO handler after Connect. The 5000 ms limit turns a reply that never
// comes into a failed check instead of a hang.
Owned<TIdTCPClient> ConnectedClient(TIdTCPServer& server, TIdTextEncoding encoding) {
  auto client = Create<TIdTCPClient>();
  client->SetHost("127.0.0.1");
  client->SetPort(PortOf(server));
  client->Connect();
  client->GetIOHandler()->SetDefStringEncoding(encoding);
  client->GetIOHandler()->SetReadTimeout(5000);
  return client;
}

// Something that happened on the server, seen from the test's thread.
struct TEvents {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> items;
  void Add(std::string item) {
    std::lock_guard lock(mutex);
    items.push_back(std::move(item));
    changed.notify_all();
  }
  // The predicate is tested under the lock, so events added before the call count too. False means
  // fewer than count arrived within 5 seconds. Tests read items afterwards without the lock, so
  // they must wait for the last event they expect.
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return items.size() >= count; });
  }
};

}  // namespace

TEST(IdTCPTest, Utf16LinesAreCrLfTerminatedSixteenBitUnitsOnTheWire) {
  TEvents events;  // outlives the server, whose last handlers it hears
  auto server = LoopbackServer();
  server->OnExecute = [&](TIdContext* context) {
    // The line has 7 characters, and CR and LF make 9 units of two bytes each: 18 bytes. A wrong
    // encoding or terminator would change the count or the bytes.
    TIdBytes raw = context->GetConnection()->ReadBytes(2 * 9);
    events.Add(std::string(raw.begin(), raw.end()));
    context->GetConnection()->Write(raw);  // echo the same bytes
  };
  server->SetActive(true);
  auto client = ConnectedClient(*server, TIdTextEncoding::UTF16LE);
  client->GetIOHandler()->WriteLn("a,\"b\" \xC3\xBC");  // a,"b" u-umlaut
  ASSERT_TRUE(events.WaitFor(1));
  // The length is given because the text contains zero bytes; without it the string would end
  // after the "a". The two UTF-8 bytes C3 BC have become the single unit FC 00.
  const std::string expected("a\0,\0\"\0b\0\"\0 \0\xFC\0\r\0\n\0", 18);
  EXPECT_EQ(events.items[0], expected);
  EXPECT_EQ(client->GetIOHandler()->ReadLn(), "a,\"b\" \xC3\xBC");
}

TEST(IdTCPTest, LinesSplitAcrossWritesAndManyInOneWriteComeOutOneByOne) {
  auto server = LoopbackServer();
  server->OnExecute = [](TIdContext* context) {
    TIdIOHandler* io = context->GetConnection();
    // Stops in the middle of a character: the "n" has its low byte here and its high byte only in
    // the next write, 20 ms later.
    io->Write(TIdBytes{'o', 0, 'n'});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Finishes "one" with CR LF, then holds "two" ended by LF alone and an empty line of just CR
    // LF.
    io->Write(TIdBytes{0, 'e', 0, '\r', 0, '\n', 0, 't', 0, 'w', 0, 'o', 0, '\n', 0, '\r', 0, '\n', 0});
    // The client sends nothing, so this read holds the handler and keeps it from sending the lines
    // a second time.
    io->ReadBytes(1);
  };
  server->SetActive(true);
  auto client = ConnectedClient(*server, TIdTextEncoding::UTF16LE);
  EXPECT_EQ(client->GetIOHandler()->ReadLn(), "one");
  EXPECT_EQ(client->GetIOHandler()->ReadLn(), "two");  // LF alone ends a line too
  EXPECT_EQ(client->GetIOHandler()->ReadLn(), "");
}

TEST(IdTCPTest, EachConnectionHasItsThreadAndLeavesTheContextsWhenItCloses) {
  TEvents events;  // outlives the server, whose last handlers it hears
  auto server = LoopbackServer();
  server->OnConnect = [&](TIdContext*) { events.Add("connect"); };
  server->OnExecute = [&](TIdContext* context) {
    std::string line = context->GetConnection()->ReadLn(TIdTextEncoding::UTF8);
    // Relay to every other open connection, with the list locked.
    auto& contexts = server->GetContexts().LockList();
    // The sender is skipped, so alpha does not get its own line back.
    for (TIdContext* other : contexts)
      if (other != context) other->GetConnection()->WriteLn(line);
    server->GetContexts().UnlockList();
  };
  server->OnDisconnect = [&](TIdContext*) { events.Add("disconnect"); };
  server->SetActive(true);

  auto alpha = ConnectedClient(*server, TIdTextEncoding::UTF8);
  auto bravo = ConnectedClient(*server, TIdTextEncoding::UTF8);
  // Both connections must be known before alpha writes, because the relay reaches only contexts
  // that are in the list at that moment.
  ASSERT_TRUE(events.WaitFor(2));
  alpha->GetIOHandler()->WriteLn("from alpha");
  EXPECT_EQ(bravo->GetIOHandler()->ReadLn(), "from alpha");

  alpha->Disconnect();
  ASSERT_TRUE(events.WaitFor(3));
  EXPECT_EQ(events.items[2], "disconnect");
  // Only bravo's context may remain. The list is checked as soon as the disconnect was heard, so
  // alpha's context must have left it by then.
  auto& contexts = server->GetContexts().LockList();
  EXPECT_EQ(contexts.size(), 1u);
  server->GetContexts().UnlockList();
}

TEST(IdTCPTest, AnOverlongLineEndsItsOwnConnectionOnly) {
  TEvents errors;
  auto server = LoopbackServer();
  server->OnExecute = [](TIdContext* context) {
    std::string line = context->GetConnection()->ReadLn(TIdTextEncoding::UTF8, 100);
    context->GetConnection()->WriteLn("got " + line);
  };
  server->OnException = [&](TIdContext*, const std::string& message) { errors.Add(message); };
  server->SetActive(true);

  auto liar = ConnectedClient(*server, TIdTextEncoding::UTF8);
  auto honest = ConnectedClient(*server, TIdTextEncoding::UTF8);
  // No line end is sent, so the server's ReadLn passes its limit of 100 while still looking for
  // one.
  liar->GetIOHandler()->Write(TIdBytes(100000, 'x'));
  ASSERT_TRUE(errors.WaitFor(1));
  EXPECT_EQ(errors.items[0], "Max line length exceeded.");
  EXPECT_THROW(liar->GetIOHandler()->ReadLn(), EIdConnClosedGracefully);

  // Exactly 100 characters are still accepted, and this connection works on after the other one
  // failed.
  honest->GetIOHandler()->WriteLn(std::string(100, 'y'));
  EXPECT_EQ(honest->GetIOHandler()->ReadLn(), "got " + std::string(100, 'y'));
}

TEST(IdTCPTest, DeactivationClosesConnectionsAndWaitsEvenForHandlersWaitingOnTheMainThread) {
  std::atomic<int> handled{0};
  auto server = LoopbackServer();
  server->OnExecute = [&](TIdContext* context) {
    std::string line = context->GetConnection()->ReadLn(TIdTextEncoding::UTF8);
    // Blocks the handler's thread until the main thread has run the increment.
    TThread::Synchronize(nullptr, [&] { ++handled; });
  };
  server->SetActive(true);
  auto client = ConnectedClient(*server, TIdTextEncoding::UTF8);
  client->GetIOHandler()->WriteLn("one");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the handler now waits on this thread
  // This thread must run the handler's synchronized call while it waits for that handler to end;
  // otherwise each would wait for the other forever. The count of 1 below shows that the call was
  // run and not dropped.
  server->SetActive(false);
  EXPECT_FALSE(server->GetActive());
  EXPECT_EQ(handled.load(), 1);
  EXPECT_THROW(client->GetIOHandler()->ReadLn(), EIdConnClosedGracefully);
}

TEST(IdTCPTest, ConnectingWhereNobodyListensGivesTheSystemsReason) {
  TIdPort port;
  {
    // The inner block destroys the server, which leaves the number of a port that was just open
    // and now has no listener.
    auto server = LoopbackServer();
    server->SetActive(true);
    port = PortOf(*server);
  }
  auto client = Create<TIdTCPClient>();
  // No host is set; the message expected below shows that the client then uses 127.0.0.1.
  client->SetPort(port);
  try {
    client->Connect();
    FAIL() << "connected to a closed port";
  } catch (const EIdSocketError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  }
  EXPECT_FALSE(client->Connected());
}

TEST(IdTCPTest, ReadLnTimesOutWithAnEmptyLineAndKeepsWhatCameSoFar) {
  auto server = LoopbackServer();
  server->OnExecute = [](TIdContext* context) {
    context->GetConnection()->Write(TIdBytes{'p', 'a', 'r'});
    // Holds back the rest of the line until the client writes "go on", so the client's 50 ms are
    // sure to pass with only "par" received.
    context->GetConnection()->ReadLn();
    context->GetConnection()->Write(TIdBytes{'t', '\r', '\n'});
    // Keeps the handler from starting over and sending "par" again.
    context->GetConnection()->ReadLn();
  };
  server->SetActive(true);
  auto client = ConnectedClient(*server, TIdTextEncoding::UTF8);
  client->GetIOHandler()->SetReadTimeout(50);
  EXPECT_EQ(client->GetIOHandler()->ReadLn(), "");
  // An empty result could also be a real empty line; this flag tells the two apart.
  EXPECT_TRUE(client->GetIOHandler()->ReadLnTimedOut());
  client->GetIOHandler()->WriteLn("go on");
  client->GetIOHandler()->SetReadTimeout(5000);
  // The "par" from the read that timed out was kept and is joined with the "t" that came later.
  EXPECT_EQ(client->GetIOHandler()->ReadLn(), "part");
  EXPECT_FALSE(client->GetIOHandler()->ReadLnTimedOut());
}

TEST(IdTCPTest, APortInUseCannotBeListenedOn) {
  auto first = LoopbackServer();
  first->SetActive(true);
  auto second = Create<TIdTCPServer>();
  TIdSocketHandle* binding = second->GetBindings().Add();
  binding->SetIP("127.0.0.1");
  binding->SetPort(PortOf(*first));
  EXPECT_THROW(second->SetActive(true), EIdSocketError);
  EXPECT_FALSE(second->GetActive());
}

TEST(IdTCPTest, AWriteToAPeerThatTakesNothingTimesOutAndClosesTheConnection) {
  // The server's side never reads; the client's writes fill every buffer.
  std::promise<void> finished;
  // The handler holds its own copy of the future, and a wait after the value is set returns at
  // once, however often the handler runs.
  std::shared_future<void> finishedFuture = finished.get_future().share();
  auto server = LoopbackServer();
  server->OnExecute = [finishedFuture](TIdContext* context) {
    finishedFuture.wait();
    context->GetConnection()->Close();
  };
  server->SetActive(true);
  auto client = ConnectedClient(*server, TIdTextEncoding::UTF8);
  TIdIOHandler* io = client->GetIOHandler();
  EXPECT_EQ(io->GetWriteTimeout(), TIdIOHandler::DefaultWriteTimeout);
  io->SetWriteTimeout(300);
  // Blocks of 1 MiB, up to 1000 of them, are far more than the socket buffers hold, so one of the
  // writes must stall and run into the 300 ms limit.
  const TIdBytes block(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  try {
    for (int i = 0; i < 1000; ++i) io->Write(block);
    FAIL() << "a GB went to a peer that reads nothing";
  } catch (const EIdSocketError& error) {
    EXPECT_EQ(error.GetLastError(), ETIMEDOUT);
    EXPECT_EQ(std::string(error.what()),
              "Could not write to 127.0.0.1:" + std::to_string(PortOf(*server)) + ": Connection timed out");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(client->Connected());
  // After the timeout the connection counts as closed, so a further write fails at once with the
  // closed error and does not wait again.
  EXPECT_THROW(io->Write(TIdBytes{'x'}), EIdConnClosedGracefully);
  // Lets the handler return before the server is destroyed. The promise outlives the server, so
  // nothing else would wake the handler.
  finished.set_value();
}
