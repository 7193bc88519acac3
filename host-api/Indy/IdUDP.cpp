/*
 * Receives and sends UDP datagrams for a server that listens on its own threads and for a client
 * that blocks in the caller's. On the server side SetActive binds one socket per binding and
 * starts a listener thread; Receive hands each datagram to Deliver, which runs the handler at once
 * or queues it. Stop undoes this in a fixed order. The client has no thread: Socket opens its
 * socket on demand under the lock, and the send or receive itself runs outside the lock on a
 * shared reference. Both sides share the address lookup and SendTo.
 */
#include <poll.h>
#include <sys/socket.h>

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "Indy/IdSockets.h"
#include "Indy/IdUDPClient.h"
#include "Indy/IdUDPServer.h"

namespace {

using asio::ip::udp;
using IdSockets::Fail;
using IdSockets::Where;

udp::endpoint Resolve(const std::string& host, TIdPort port) { return udp::endpoint(IdSockets::Resolve(host), port); }

// Sends through the socket's descriptor: a plain send needs none of asio's
// per-object state, so it may run beside a listener's pending receive.
void SendTo(int descriptor, const udp::endpoint& to, const TIdBytes& data, const std::string& where) {
  ssize_t sent = ::sendto(descriptor, data.data(), data.size(), 0, to.data(), to.size());
  if (sent < 0) IdSockets::FailErrno("Could not send to " + where, errno);
  if (static_cast<size_t>(sent) != data.size())
    throw EIdSocketError("Could not send to " + where + ": datagram cut short", 0);
}

}  // namespace

asio::ip::address IdSockets::Resolve(const std::string& host) {
  std::error_code error;
  std::string name = host.empty() ? std::string("0.0.0.0") : host;
  if (name == "localhost") name = "127.0.0.1";
  asio::ip::address address = asio::ip::make_address(name, error);
  if (!error) return address;
  asio::io_context io;
  udp::resolver resolver(io);
  auto results = resolver.resolve(udp::v4(), name, "0", error);
  if (error || results.empty()) Fail("Could not resolve host '" + name + "'", error);
  return results.begin()->endpoint().address();
}

TIdSocketHandle* TIdSocketHandles::Add() {
  // Each handle is allocated on its own, so pointers given out earlier stay valid when the vector
  // grows.
  p_items.push_back(std::make_unique<TIdSocketHandle>());
  return p_items.back().get();
}

TIdSocketHandle* TIdSocketHandles::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EIdException("Binding index out of range: " + std::to_string(index));
  return p_items[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------- server

struct TIdUDPListenerThread::TSocket {
  // Must be declared before the socket, which is constructed from it and has to be destroyed
  // first.
  asio::io_context io;
  udp::socket socket{io};
  std::vector<uint8_t> buffer;
  udp::endpoint sender;
  // Cleared before the listener stops: deliveries already queued for the
  // main thread then do nothing.
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
};

TIdUDPListenerThread::TIdUDPListenerThread(TIdUDPServer* server, TIdSocketHandle* binding,
                                           std::unique_ptr<TSocket> socket)
    : TThread(true), p_server(server), p_binding(binding), p_socket(std::move(socket)) {}

TIdUDPListenerThread::~TIdUDPListenerThread() = default;

void TIdUDPListenerThread::Receive() {
  // Keeps one receive pending at a time, so the single buffer and sender are never overwritten
  // while the completion handler reads them.
  p_socket->socket.async_receive_from(
      asio::buffer(p_socket->buffer), p_socket->sender, [this](const std::error_code& error, size_t length) {
        if (error == asio::error::operation_aborted || Terminated()) return;
        if (!error) {
          // Copied out because the next Receive reuses the buffer, while a queued delivery may run
          // much later.
          TIdBytes data(p_socket->buffer.begin(), p_socket->buffer.begin() + static_cast<std::ptrdiff_t>(length));
          p_server->Deliver(this, std::move(data), p_socket->sender.address().to_string(), p_socket->sender.port());
        }
        // Re-armed after an error too, so one failed receive doesn't end the listener. Without a
        // pending receive, io.run would return and the thread would finish.
        Receive();
      });
}

void TIdUDPListenerThread::Execute() {
  Receive();
  p_socket->io.run();
}

// The order matters. The flag goes first, so deliveries already queued turn into no-ops; Terminate
// and io.stop then make the thread leave io.run. Only after WaitFor can nothing new be queued, so
// the queue is emptied then, and the socket is closed once no thread is using it.
void TIdUDPListenerThread::Stop() {
  p_socket->live->store(false);
  Terminate();
  p_socket->io.stop();
  WaitFor();
  RemoveQueuedEvents(this);
  std::error_code ignored;
  p_socket->socket.close(ignored);
}

TIdUDPServer::TIdUDPServer(TComponent* owner) : TComponent(owner) {}

TIdUDPServer::~TIdUDPServer() { SetActive(false); }

void TIdUDPServer::SetBufferSize(int size) {
  // Takes effect at the next activation, when the listener buffers are sized. With 512, a
  // 1000-byte datagram arrives as its first 512 bytes.
  if (size < 1 || size > 65536) throw EIdException("UDP buffer size out of range: " + std::to_string(size));
  p_bufferSize = size;
}

void TIdUDPServer::SetActive(bool active) {
  if (active == GetActive()) return;
  if (!active) {
    for (auto& listener : p_listeners) listener->Stop();
    p_listeners.clear();
    // Drops only the binding made on activation, so a later activation picks up the current
    // DefaultPort; bindings added by the caller stay.
    if (p_madeDefaultBinding) p_bindings.Clear();
    p_madeDefaultBinding = false;
    return;
  }
  if (p_bindings.Count() == 0) {
    p_bindings.Add()->SetPort(p_defaultPort);
    p_madeDefaultBinding = true;
  }
  // Collected locally and moved to p_listeners only when every binding has succeeded, so GetActive
  // stays false throughout a failed activation.
  std::vector<Owned<TIdUDPListenerThread>> listeners;
  for (int i = 0; i < p_bindings.Count(); ++i) {
    TIdSocketHandle* binding = p_bindings.GetItem(i);
    auto socket = std::make_unique<TIdUDPListenerThread::TSocket>();
    socket->buffer.resize(static_cast<size_t>(p_bufferSize));
    std::error_code error;
    try {
      udp::endpoint local = Resolve(binding->GetIP(), binding->GetPort());
      socket->socket.open(local.protocol(), error);
      if (!error) socket->socket.bind(local, error);
      if (error) Fail("Could not bind socket to " + Where(binding->GetIP(), binding->GetPort()), error);
    } catch (...) {
      // Listeners started for earlier bindings are already running and must be stopped before the
      // vector releases them.
      for (auto& started : listeners) started->Stop();
      if (p_madeDefaultBinding) p_bindings.Clear();
      p_madeDefaultBinding = false;
      throw;
    }
    // Writes back the port really bound: a binding set to 0 then shows the one the system chose,
    // and a caller's own binding keeps it for the next activation.
    binding->SetPort(socket->socket.local_endpoint().port());
    listeners.push_back(Create<TIdUDPListenerThread>(this, binding, std::move(socket)));
    listeners.back()->Start();
  }
  p_listeners = std::move(listeners);
}

void TIdUDPServer::Deliver(TIdUDPListenerThread* thread, TIdBytes data, const std::string& peerIP,
                           TIdPort peerPort) {
  // Stores the peer in the binding just before the handler runs, not on arrival. With two
  // datagrams queued, each handler call thus sees its own sender rather than the later one.
  auto call = [this, thread](const TIdBytes& bytes, const std::string& ip, TIdPort port) {
    TIdSocketHandle* binding = thread->GetBinding();
    binding->p_peerIP = ip;
    binding->p_peerPort = port;
    try {
      if (OnUDPRead) OnUDPRead(thread, bytes, binding);
    } catch (const std::exception& error) {
      if (OnUDPException) OnUDPException(thread, binding, error.what());
    } catch (...) {
      if (OnUDPException) OnUDPException(thread, binding, "unknown exception");
    }
  };
  if (p_threadedEvent) {
    call(data, peerIP, peerPort);
    return;
  }
  // The queued call holds its own reference to the flag, so it can test it even after the listener
  // is gone, and it does so before touching the thread or the server.
  std::shared_ptr<std::atomic<bool>> live = thread->p_socket->live;
  TThread::ForceQueue(thread, [live, call, bytes = std::move(data), peerIP, peerPort] {
    if (live->load()) call(bytes, peerIP, peerPort);
  });
}

void TIdUDPServer::SendBuffer(const std::string& host, TIdPort port, const TIdBytes& data) {
  if (p_listeners.empty()) throw EIdException("The UDP server is not active");
  SendTo(p_listeners.front()->p_socket->socket.native_handle(), Resolve(host, port), data, Where(host, port));
}

// ---------------------------------------------------------------- client

struct TIdUDPClient::TSocket {
  // Never run: the client uses the descriptor directly with blocking calls, and asio only opens,
  // binds and closes the socket.
  asio::io_context io;
  udp::socket socket{io};
};

TIdUDPClient::TIdUDPClient(TComponent* owner) : TComponent(owner) {}

TIdUDPClient::~TIdUDPClient() = default;

std::string TIdUDPClient::GetHost() const {
  std::lock_guard lock(p_lock);
  return p_host;
}

void TIdUDPClient::SetHost(const std::string& host) {
  std::lock_guard lock(p_lock);
  p_host = host;
}

TIdPort TIdUDPClient::GetPort() const {
  std::lock_guard lock(p_lock);
  return p_port;
}

void TIdUDPClient::SetPort(TIdPort port) {
  std::lock_guard lock(p_lock);
  p_port = port;
}

std::string TIdUDPClient::GetBoundIP() const {
  std::lock_guard lock(p_lock);
  return p_boundIP;
}

void TIdUDPClient::SetBoundIP(const std::string& ip) {
  std::lock_guard lock(p_lock);
  // Setting the same address again keeps the open socket and its port.
  if (ip == p_boundIP) return;
  p_boundIP = ip;
  // Gives up only the client's reference; a send or receive in progress holds another, and the
  // descriptor closes when the last one goes.
  p_socket.reset();
}

TIdPort TIdUDPClient::GetBoundPort() const {
  std::lock_guard lock(p_lock);
  return p_boundPort;
}

void TIdUDPClient::SetBoundPort(TIdPort port) {
  std::lock_guard lock(p_lock);
  if (port == p_boundPort) return;
  p_boundPort = port;
  p_socket.reset();
}

bool TIdUDPClient::GetActive() const {
  std::lock_guard lock(p_lock);
  return p_socket != nullptr;
}

void TIdUDPClient::SetActive(bool active) {
  std::lock_guard lock(p_lock);
  if (!active) {
    p_socket.reset();
    return;
  }
  Socket();
}

// Doesn't lock by itself, since the mutex isn't recursive. The new socket is stored only after a
// successful bind, so a failure leaves the client inactive and the next use tries again.
std::shared_ptr<TIdUDPClient::TSocket> TIdUDPClient::Socket() {
  if (p_socket) return p_socket;
  auto socket = std::make_shared<TSocket>();
  udp::endpoint local = Resolve(p_boundIP, p_boundPort);
  std::error_code error;
  socket->socket.open(local.protocol(), error);
  if (!error) socket->socket.bind(local, error);
  if (error) Fail("Could not bind socket to " + Where(p_boundIP, p_boundPort), error);
  p_socket = std::move(socket);
  return p_socket;
}

TIdPort TIdUDPClient::GetLocalPort() const {
  std::lock_guard lock(p_lock);
  if (!p_socket) return 0;
  std::error_code error;
  udp::endpoint local = p_socket->socket.local_endpoint(error);
  return error ? 0 : local.port();
}

void TIdUDPClient::SendBuffer(const TIdBytes& data) {
  std::string host;
  TIdPort port;
  {
    // Copied in a short scope because the overload called below takes the same lock.
    std::lock_guard lock(p_lock);
    host = p_host;
    port = p_port;
  }
  SendBuffer(host, port, data);
}

void TIdUDPClient::SendBuffer(const std::string& host, TIdPort port, const TIdBytes& data) {
  // Looked up before locking, so a slow name lookup doesn't hold up threads reading or changing
  // the settings.
  udp::endpoint to = Resolve(host, port);
  std::shared_ptr<TSocket> socket;
  {
    std::lock_guard lock(p_lock);
    socket = Socket();
  }
  SendTo(socket->socket.native_handle(), to, data, Where(host, port));
}

int TIdUDPClient::ReceiveBuffer(TIdBytes& data, int timeoutMs) {
  std::string peerIP;
  TIdPort peerPort = 0;
  return ReceiveBuffer(data, timeoutMs, peerIP, peerPort);
}

int TIdUDPClient::ReceiveBuffer(TIdBytes& data, int timeoutMs, std::string& peerIP, TIdPort& peerPort) {
  data.clear();
  std::shared_ptr<TSocket> socket;
  {
    std::lock_guard lock(p_lock);
    socket = Socket();
  }
  int descriptor = socket->socket.native_handle();
  pollfd waiting{descriptor, POLLIN, 0};
  // A timeout of 0 only checks, and a negative one waits without limit.
  int ready = ::poll(&waiting, 1, timeoutMs);
  if (ready < 0) IdSockets::FailErrno("Could not wait for a datagram", errno);
  if (ready == 0) return 0;
  // More than the largest UDP payload over IPv4, 65507 bytes, so a datagram isn't cut.
  data.resize(65536);
  udp::endpoint from;
  socklen_t fromLength = static_cast<socklen_t>(from.capacity());
  // Doesn't block even though poll reported data: another thread may have taken the datagram in
  // between. That case answers 0, like a timeout.
  ssize_t length = ::recvfrom(descriptor, data.data(), data.size(), MSG_DONTWAIT, from.data(), &fromLength);
  if (length < 0) {
    data.clear();
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    IdSockets::FailErrno("Could not receive a datagram", errno);
  }
  data.resize(static_cast<size_t>(length));
  // Shrinks the endpoint from its full capacity to the address length the system filled in. An
  // empty datagram also answers 0, but sets the peer.
  from.resize(fromLength);
  peerIP = from.address().to_string();
  peerPort = from.port();
  return static_cast<int>(length);
}
