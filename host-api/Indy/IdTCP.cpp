/*
 * Carries text lines and raw bytes over TCP for a threaded server and a client. An IO handler owns
 * one descriptor: reads gather in its input buffer until a whole line or byte count is there, and
 * writes go out under a lock. The server runs an accept thread per binding and a thread per
 * connection, which raises connect, execute and disconnect in turn. Closing a handler shuts the
 * socket down and so wakes a thread waiting on it. Stopping the server builds on that: acceptors
 * end first, then connections are closed, then their threads are awaited.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>

#include "Indy/IdSockets.h"
#include "Indy/IdTCPClient.h"
#include "Indy/IdTCPServer.h"
#include "ZqCore/ZqEncoding.h"

namespace {

using asio::ip::tcp;
using IdSockets::Fail;
using IdSockets::FailErrno;
using IdSockets::Where;

}  // namespace

TIdBytes ToBytes(const std::string& text, TIdTextEncoding encoding) {
  switch (encoding) {
    case TIdTextEncoding::UTF16LE: {
      std::u16string units = Utf8ToUtf16(text);
      TIdBytes bytes(units.size() * 2);
      for (size_t i = 0; i < units.size(); ++i) {
        // Low byte first: the unit 0x20AC goes out as AC 20.
        bytes[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
      }
      return bytes;
    }
    case TIdTextEncoding::ANSI: {
      std::string ansi = Utf8ToAnsi(text);
      return TIdBytes(ansi.begin(), ansi.end());
    }
    case TIdTextEncoding::UTF8:
      break;
  }
  return TIdBytes(text.begin(), text.end());
}

namespace {

std::string Decode(std::string_view bytes, TIdTextEncoding encoding) {
  switch (encoding) {
    case TIdTextEncoding::UTF16LE: {
      // An odd last byte has no partner and is dropped by the division.
      std::u16string units(bytes.size() / 2, u'\0');
      // The bytes pass through uint8_t because a signed char of 0x80 or more would spread ones
      // over the high byte.
      for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
      return Utf16ToUtf8(units);
    }
    case TIdTextEncoding::ANSI:
      return AnsiToUtf8(bytes);
    case TIdTextEncoding::UTF8:
      break;
  }
  return SanitizeUtf8(bytes);
}

size_t UnitSize(TIdTextEncoding encoding) { return encoding == TIdTextEncoding::UTF16LE ? 2 : 1; }

// Where the line's LF unit ends in the buffer, from unit `from` on; npos
// while the buffer holds no whole LF.
size_t FindLineFeed(const std::string& buffer, size_t from, size_t unit) {
  // Moves in whole units from an even offset, so the 0A 00 inside 41 0A 00 30 (units 0x0A41 and
  // 0x3000) is no line feed. The second-byte test rules out units such as 0x010A.
  for (size_t i = from * unit; i + unit <= buffer.size(); i += unit) {
    if (buffer[i] == '\n' && (unit == 1 || buffer[i + 1] == '\0')) return i;
  }
  return std::string::npos;
}

}  // namespace

// ------------------------------------------------------------ IO handler

TIdIOHandler::TIdIOHandler(int descriptor) : p_descriptor(descriptor) {}

// The descriptor is released only here, not in Close, so its number can't be reused while another
// thread is still in a call on it.
TIdIOHandler::~TIdIOHandler() {
  Close();
  ::close(p_descriptor);
}

void TIdIOHandler::Close() {
  // The exchange lets just one caller shut the socket down, so Close may be repeated and called
  // from another thread.
  if (!p_closed.exchange(true)) ::shutdown(p_descriptor, SHUT_RDWR);
}

void TIdIOHandler::WriteLn(const std::string& text) { WriteLn(text, p_encoding); }

void TIdIOHandler::WriteLn(const std::string& text, TIdTextEncoding encoding) {
  // The line end is encoded along with the text, so in UTF-16 it takes four bytes.
  Write(ToBytes(text + "\r\n", encoding));
}

void TIdIOHandler::Write(const TIdBytes& bytes) {
  // Held until the last byte is out, so lines from several threads don't mix.
  std::lock_guard lock(p_writeLock);
  if (p_closed) throw EIdConnClosedGracefully("Connection closed gracefully.");
  const int timeoutMs = p_writeTimeout.load();
  size_t done = 0;
  while (done < bytes.size()) {
    // Sends without blocking and waits for room through poll, so a peer
    // that stops reading holds the writer up for the timeout at most.
    ssize_t sent = ::send(p_descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      // The socket may take only part of the data; the loop goes on with the rest.
      done += static_cast<size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a signal. The flag covers
    // a Close from another thread during this write.
    if (errno == EPIPE || errno == ECONNRESET || p_closed) {
      p_closed = true;
      throw EIdConnClosedGracefully("Connection closed gracefully.");
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      FailErrno("Could not write to " + Where(GetPeerIP(), GetPeerPort()), errno);
    pollfd waiting{p_descriptor, POLLOUT, 0};
    int ready;
    do {
      // The timeout starts anew at each wait, so it limits one stall, not the whole write.
      ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) FailErrno("Could not wait to write to " + Where(GetPeerIP(), GetPeerPort()), errno);
    if (ready == 0) {
      // Built before Close, while the peer's address can still be asked for.
      const std::string where = "Could not write to " + Where(GetPeerIP(), GetPeerPort());
      // Part of the data may be out already, so the connection ends rather than going on in the
      // middle of a message.
      Close();
      FailErrno(where, ETIMEDOUT);
    }
  }
}

// Adds one chunk to the input buffer. False means the timeout passed; the end of the connection is
// an exception. A negative timeout waits without limit.
bool TIdIOHandler::Fill(int timeoutMs) {
  if (p_closed) throw EIdConnClosedGracefully("Connection closed gracefully.");
  pollfd waiting{p_descriptor, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&waiting, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) FailErrno("Could not wait for data", errno);
  if (ready == 0) return false;
  char chunk[16384];
  ssize_t got;
  do {
    got = ::recv(p_descriptor, chunk, sizeof chunk, 0);
  } while (got < 0 && errno == EINTR);
  // Zero bytes after a successful poll means that the peer closed its side. A reset is reported as
  // the same closing.
  if (got <= 0) {
    p_closed = true;
    if (got < 0 && errno != ECONNRESET) FailErrno("Could not read from the connection", errno);
    throw EIdConnClosedGracefully("Connection closed gracefully.");
  }
  p_input.append(chunk, static_cast<size_t>(got));
  return true;
}

// Buffered input counts without a look at the socket, so data that came before a close can still
// be read.
bool TIdIOHandler::Readable(int timeoutMs) { return !p_input.empty() || Fill(timeoutMs); }

std::string TIdIOHandler::ReadLn(size_t maxLength) { return ReadLn(p_encoding, maxLength); }

std::string TIdIOHandler::ReadLn(TIdTextEncoding encoding, size_t maxLength) {
  const size_t unit = UnitSize(encoding);
  p_timedOut = false;
  // Counts units already searched, so a long line arriving in pieces isn't scanned from the start
  // each time.
  size_t searched = 0;
  for (;;) {
    size_t end = FindLineFeed(p_input, searched, unit);
    if (end != std::string::npos) {
      std::string line = p_input.substr(0, end);
      // Taken out before the length check, so after a too long line the next read starts at the
      // following one.
      p_input.erase(0, end + unit);
      if (line.size() >= unit && line[line.size() - unit] == '\r' && (unit == 1 || line.back() == '\0'))
        line.resize(line.size() - unit);
      if (maxLength && line.size() / unit > maxLength)
        throw EIdReadLineMaxLineLengthExceeded("Max line length exceeded.");
      return Decode(line, encoding);
    }
    // Rounded down, so half a UTF-16 unit is looked at again once its other byte is there.
    searched = p_input.size() / unit;
    // One unit extra leaves room for a CR whose LF is still to come: with a limit of 10, 11 units
    // may wait and 12 throw. The input stays buffered in this case.
    if (maxLength && searched > maxLength + 1) throw EIdReadLineMaxLineLengthExceeded("Max line length exceeded.");
    if (!Fill(p_readTimeout)) {
      // Tells a timeout from an empty line, as both return "". The partial line stays buffered for
      // the next call.
      p_timedOut = true;
      return std::string();
    }
  }
}

TIdBytes TIdIOHandler::ReadBytes(size_t count) {
  while (p_input.size() < count) {
    // Bytes received so far stay in the buffer, so a later call can still have them.
    if (!Fill(p_readTimeout)) throw EIdException("Read timed out.");
  }
  TIdBytes bytes(p_input.begin(), p_input.begin() + static_cast<std::ptrdiff_t>(count));
  p_input.erase(0, count);
  return bytes;
}

std::string TIdIOHandler::GetPeerIP() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(p_descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::string();
  tcp::endpoint peer;
  // The length goes in first, then the raw address is copied over it; the same steps serve IPv4
  // and IPv6.
  peer.resize(length);
  std::memcpy(peer.data(), &address, length);
  return peer.address().to_string();
}

TIdPort TIdIOHandler::GetPeerPort() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(p_descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  tcp::endpoint peer;
  peer.resize(length);
  std::memcpy(peer.data(), &address, length);
  return peer.port();
}

// ---------------------------------------------------------------- server

TIdContext::TIdContext(TIdTCPServer* server, std::unique_ptr<TIdIOHandler> handler)
    : p_server(server), p_handler(std::move(handler)) {}

class TIdTCPServer::TAcceptThread : public TThread {
 public:
  TAcceptThread(TIdTCPServer* server, std::unique_ptr<asio::io_context> io, std::unique_ptr<tcp::acceptor> acceptor)
      : TThread(true), p_server(server), p_io(std::move(io)), p_acceptor(std::move(acceptor)) {}
  void Stop() {
    // The flag must be up before the shutdown wakes accept, and the descriptor is closed only
    // after the thread has ended.
    Terminate();
    ::shutdown(p_acceptor->native_handle(), SHUT_RDWR);
    WaitFor();
    std::error_code ignored;
    p_acceptor->close(ignored);
  }

 protected:
  void Execute() override {
    while (!Terminated()) {
      int descriptor = ::accept(p_acceptor->native_handle(), nullptr, nullptr);
      if (descriptor < 0) {
        // An interrupted call, or a client gone before it was accepted, says nothing about the
        // listening socket.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // shut down
      }
      // A connection that slipped in during Stop is dropped here.
      if (Terminated()) {
        ::close(descriptor);
        return;
      }
      p_server->Accepted(descriptor);
    }
  }

 private:
  TIdTCPServer* p_server;
  // Declared before the acceptor, so it is destroyed after it; the acceptor refers to its context.
  std::unique_ptr<asio::io_context> p_io;
  std::unique_ptr<tcp::acceptor> p_acceptor;
};

class TIdTCPServer::TConnectionThread : public TThread {
 public:
  TConnectionThread(TIdTCPServer* server, std::unique_ptr<TIdContext> context)
      : TThread(true), p_server(server), p_context(std::move(context)) {}
  TIdContext* GetContext() const { return p_context.get(); }

 protected:
  void Execute() override {
    TIdContext* context = p_context.get();
    auto report = [&](const std::string& message) {
      if (p_server->OnException) p_server->OnException(context, message);
    };
    // A closed connection is the normal way out and isn't reported. Any other exception goes to
    // OnException and ends this connection alone.
    try {
      if (p_server->OnConnect) p_server->OnConnect(context);
      while (context->GetConnection()->Connected()) {
        if (p_server->OnExecute) {
          // Called again for as long as the connection lasts, so a handler normally serves one
          // request and waits in a read.
          p_server->OnExecute(context);
        } else {
          context->GetConnection()->ReadBytes(1);  // nobody reads: wait for the close
        }
      }
    } catch (const EIdConnClosedGracefully&) {
    } catch (const std::exception& error) {
      report(error.what());
    } catch (...) {
      report("unknown exception");
    }
    context->GetConnection()->Close();
    {
      // Out of the list before the context can be freed, so a server being stopped never closes a
      // dead one. The thread object still owns it, which keeps it valid for OnDisconnect.
      auto& contexts = p_server->p_contexts.LockList();
      std::erase(contexts, context);
      p_server->p_contexts.UnlockList();
    }
    try {
      if (p_server->OnDisconnect) p_server->OnDisconnect(context);
    } catch (const std::exception& error) {
      report(error.what());
    } catch (...) {
      report("unknown exception");
    }
  }

 private:
  TIdTCPServer* p_server;
  std::unique_ptr<TIdContext> p_context;
};

TIdTCPServer::TIdTCPServer(TComponent* owner) : TComponent(owner) {}

TIdTCPServer::~TIdTCPServer() { SetActive(false); }

void TIdTCPServer::SetActive(bool active) {
  if (active == p_active) return;
  if (!active) {
    // Each Stop waits for its thread, so no connection can join the list after the closing below.
    for (auto& acceptor : p_acceptors) acceptor->Stop();
    p_acceptors.clear();
    {
      auto& contexts = p_contexts.LockList();
      for (TIdContext* context : contexts) context->GetConnection()->Close();
      p_contexts.UnlockList();
    }
    // Waits with the list unlocked, because ending threads need that lock to take themselves out.
    Reap(true);
    // The next start then makes a new binding from the default port of that time.
    if (p_madeDefaultBinding) p_bindings.Clear();
    p_madeDefaultBinding = false;
    p_active = false;
    return;
  }
  if (p_bindings.Count() == 0) {
    p_bindings.Add()->SetPort(p_defaultPort);
    p_madeDefaultBinding = true;
  }
  // Filled locally and not started yet, so a failure at a later binding discards the earlier ones
  // and leaves the server inactive.
  std::vector<Owned<TAcceptThread>> acceptors;
  try {
    for (int i = 0; i < p_bindings.Count(); ++i) {
      TIdSocketHandle* binding = p_bindings.GetItem(i);
      auto io = std::make_unique<asio::io_context>();
      auto acceptor = std::make_unique<tcp::acceptor>(*io);
      tcp::endpoint local(IdSockets::Resolve(binding->GetIP()), binding->GetPort());
      std::error_code error;
      acceptor->open(local.protocol(), error);
      // Each step runs only if the one before succeeded, so error holds the first failure. Reusing
      // the address lets a restarted server bind while old connections linger.
      if (!error) acceptor->set_option(tcp::acceptor::reuse_address(true), error);
      if (!error) acceptor->bind(local, error);
      if (!error) acceptor->listen(asio::socket_base::max_listen_connections, error);
      if (error) Fail("Could not bind socket to " + Where(binding->GetIP(), binding->GetPort()), error);
      // Puts the port the system chose in place of 0.
      binding->SetPort(acceptor->local_endpoint().port());
      acceptors.push_back(Create<TAcceptThread>(this, std::move(io), std::move(acceptor)));
    }
  } catch (...) {
    if (p_madeDefaultBinding) p_bindings.Clear();
    p_madeDefaultBinding = false;
    throw;
  }
  // Set before the threads start, so the first connection already finds an active server.
  p_active = true;
  p_acceptors = std::move(acceptors);
  for (auto& acceptor : p_acceptors) acceptor->Start();
}

// Runs on the accept thread. The context is listed before its own thread starts, as that thread
// takes it out again at its end.
void TIdTCPServer::Accepted(int descriptor) {
  int on = 1;
  ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto context = std::make_unique<TIdContext>(this, std::make_unique<TIdIOHandler>(descriptor));
  {
    auto& contexts = p_contexts.LockList();
    contexts.push_back(context.get());
    p_contexts.UnlockList();
  }
  // Ended threads are collected whenever a new client arrives; until then they stay in the list.
  Reap(false);
  Owned<TConnectionThread> thread = Create<TConnectionThread>(this, std::move(context));
  thread->Start();
  std::lock_guard lock(p_threadsLock);
  p_threads.push_back(std::move(thread));
}

// Frees the connection threads that have ended (all of them, waiting).
void TIdTCPServer::Reap(bool all) {
  // Moved out under the lock and awaited after it, so a slow thread doesn't hold up others that
  // need the list. Leaving the function frees the threads with their contexts and sockets.
  std::vector<Owned<TConnectionThread>> done;
  {
    std::lock_guard lock(p_threadsLock);
    for (auto it = p_threads.begin(); it != p_threads.end();) {
      if (all || (*it)->Finished()) {
        done.push_back(std::move(*it));
        it = p_threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& thread : done) thread->WaitFor();
}

// ---------------------------------------------------------------- client

TIdTCPClient::TIdTCPClient(TComponent* owner) : TComponent(owner) {}

TIdTCPClient::~TIdTCPClient() = default;

void TIdTCPClient::Connect() {
  if (Connected()) throw EIdException("Already connected.");
  tcp::endpoint remote(IdSockets::Resolve(p_host), p_port);
  // Non-blocking for the connect only, so that poll can apply the timeout.
  int descriptor = ::socket(remote.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) FailErrno("Could not create a socket", errno);
  const std::string where = "Could not connect to " + Where(p_host, p_port);
  int result = ::connect(descriptor, remote.data(), static_cast<socklen_t>(remote.size()));
  if (result < 0 && errno == EINPROGRESS) {
    pollfd waiting{descriptor, POLLOUT, 0};
    // A timeout of 0 or less waits without limit.
    int ready = ::poll(&waiting, 1, p_connectTimeout > 0 ? p_connectTimeout : -1);
    if (ready == 0) {
      ::close(descriptor);
      throw EIdSocketError(where + ": Connection timed out", ETIMEDOUT);
    }
    // Becoming writable only says that the attempt is over; SO_ERROR tells how it went. Copying it
    // to errno lets the branch below handle immediate and late failures alike.
    int code = 0;
    socklen_t length = sizeof code;
    ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &code, &length);
    result = code == 0 ? 0 : -1;
    errno = code;
  }
  if (result < 0) {
    // Saved first, as close may overwrite errno.
    int code = errno;
    ::close(descriptor);
    FailErrno(where, code);
  }
  // Blocking from here on: reads wait through poll with their own timeout.
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  int on = 1;
  ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The handler owns the descriptor from here on, and a closed one from an earlier connection is
  // freed by the assignment.
  p_handler = std::make_unique<TIdIOHandler>(descriptor);
}

void TIdTCPClient::Disconnect() {
  // The handler is closed but kept until the next Connect, so a thread still reading from it gets
  // an exception, not a freed object.
  if (p_handler) p_handler->Close();
}
