/*
 * Runs a UDP endpoint that plays the cabin's side of the exchange, so a client can be exercised
 * without hardware. A received datagram passes from Receive to Take, which checks it, updates the
 * simulated state under the lock and hands an answer to Send; Tick sends the same kind of state on
 * a timer. Both chains run on one asio thread, which alone uses the socket after construction. The
 * public methods run on the caller's threads and reach the shared state through the lock, or post
 * work to the asio thread.
 */
#include "NerevoCabinSim.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <zlib.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using asio::ip::udp;

namespace {

uint32_t Crc(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}
// Built from single bytes, low byte first, so the host's byte order does not matter: 0x30 0x00
// reads as 48.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

struct TNerevoCabinSim::TImpl {
  asio::io_context context;
  udp::socket socket{context};
  asio::steady_timer timer{context};
  std::thread thread;
  std::string ip;
  uint16_t port = 0;

  // Guards the fields from here down to peer. The buffer and sender below stay outside it, because
  // the asio thread alone uses them.
  mutable std::mutex lock;
  mutable std::condition_variable arrived;
  TCabinSimInputs inputs;
  TCabinSimFaults faults;
  int32_t platformStatus = 1;
  uint8_t connectionStatus = 4;
  int received = 0, bad = 0, sent = 0;
  std::deque<std::array<uint8_t, 48>> good;
  std::vector<uint8_t> commands;
  std::optional<udp::endpoint> peer;

  std::array<uint8_t, 2048> buffer{};
  udp::endpoint sender;

  // Bytes not written here stay zero. The checksum covers bytes 12 to 41 (12 + 30 = 42), so it
  // must be computed after those fields are filled.
  std::vector<uint8_t> State() const {  // lock held
    std::vector<uint8_t> d(42, 0);
    Put16(&d[0], 42);
    Put16(&d[2], 0xFEFE);
    d[13] = connectionStatus;
    Put32(&d[14], std::bit_cast<uint32_t>(inputs.steerAngle));
    Put32(&d[22], inputs.accel);
    Put32(&d[26], inputs.brake);
    d[30] = inputs.gear;
    Put16(&d[31], inputs.digital);
    d[33] = inputs.buttons;
    Put32(&d[34], static_cast<uint32_t>(inputs.emergency));
    Put32(&d[38], static_cast<uint32_t>(platformStatus));
    uint32_t crc = Crc(&d[12], 30);
    // Inverting every bit guarantees a mismatch.
    Put32(&d[8], faults.badChecksum ? ~crc : crc);
    return d;
  }

  // Call without the lock held: it takes the lock itself and the mutex is not recursive. Reading
  // peer unlocked works because only this thread writes it. A failed send is dropped and not
  // counted; bytes from SendRaw do count.
  void Send(std::vector<uint8_t> bytes) {  // asio thread
    if (!peer) return;
    asio::error_code error;
    socket.send_to(asio::buffer(bytes), *peer, 0, error);
    if (error) return;
    {
      std::lock_guard guard(lock);
      ++sent;
    }
    arrived.notify_all();
  }

  void Take(size_t size) {  // asio thread
    std::vector<uint8_t> reply;
    {
      std::lock_guard guard(lock);
      ++received;
      const uint8_t* d = buffer.data();
      // The size is tested first, so a short datagram is never judged by bytes an earlier one left
      // in the buffer. The checksum covers the 36 bytes after the 12-byte header.
      bool ok = size == 48 && Get16(d) == 48 && Get16(d + 2) == 0xEFEF && Get32(d + 4) == 0 &&
                Get32(d + 8) == Crc(d + 12, 36);
      if (!ok) {
        ++bad;
      } else {
        std::array<uint8_t, 48> datagram;
        std::copy(d, d + 48, datagram.begin());
        good.push_back(datagram);
        if (good.size() > 4096) good.pop_front();
        uint8_t command = d[35];
        // Only neighbouring repeats fold: 5, 5, 2, 5 is kept as 5, 2, 5.
        if (commands.empty() || commands.back() != command) commands.push_back(command);
        if (!faults.ignoreCommands) {
          if (command == 5) platformStatus = 1;
          if (command == 2) platformStatus = 4;
          if (command == 4) platformStatus = 3;
        }
        connectionStatus = (d[33] & 0x08) ? 3 : 4;
        peer = udp::endpoint(sender.address(), port);
        // Built after the updates above, so the answer already reflects this datagram; sent once
        // the lock is released.
        if (!faults.silent) reply = State();
      }
    }
    arrived.notify_all();
    if (!reply.empty()) Send(std::move(reply));
  }

  // The next receive starts after Take returns, so the buffer is not overwritten while it is read.
  // Errors other than an abort skip the datagram and keep listening.
  void Receive() {
    socket.async_receive_from(asio::buffer(buffer), sender, [this](asio::error_code error, size_t size) {
      if (error == asio::error::operation_aborted) return;
      if (!error) Take(size);
      Receive();
    });
  }

  // The 10 ms count from the re-arming in the handler, so the period stretches by the time the
  // handler takes.
  void Tick() {
    timer.expires_after(std::chrono::milliseconds(10));
    timer.async_wait([this](asio::error_code error) {
      if (error) return;
      std::vector<uint8_t> state;
      {
        std::lock_guard guard(lock);
        if (peer && !faults.silent) state = State();
      }
      if (!state.empty()) Send(std::move(state));
      Tick();
    });
  }
};

TNerevoCabinSim::TNerevoCabinSim(const std::string& ip, uint16_t port) : p_impl(std::make_unique<TImpl>()) {
  TImpl& s = *p_impl;
  udp::endpoint local(asio::ip::make_address(ip), port);
  s.socket.open(local.protocol());
  s.socket.bind(local);
  s.ip = ip;
  // Read back because port 0 lets the system choose. It must be set before the thread starts,
  // since Take reads it without further synchronisation.
  s.port = s.socket.local_endpoint().port();
  // Work is queued before the thread starts, as run() returns at once when it has none.
  s.Receive();
  s.Tick();
  s.thread = std::thread([&s] { s.context.run(); });
}

// The thread must be joined before the members its handlers use are destroyed.
TNerevoCabinSim::~TNerevoCabinSim() {
  p_impl->context.stop();
  if (p_impl->thread.joinable()) p_impl->thread.join();
}

uint16_t TNerevoCabinSim::GetPort() const { return p_impl->port; }
const std::string& TNerevoCabinSim::GetIP() const { return p_impl->ip; }

void TNerevoCabinSim::SetInputs(const TCabinSimInputs& inputs) {
  std::lock_guard guard(p_impl->lock);
  p_impl->inputs = inputs;
}
void TNerevoCabinSim::SetFaults(const TCabinSimFaults& faults) {
  std::lock_guard guard(p_impl->lock);
  p_impl->faults = faults;
}
// Holds until a good datagram with command 5, 2 or 4 replaces it, unless commands are ignored.
void TNerevoCabinSim::SetPlatformStatus(int32_t status) {
  std::lock_guard guard(p_impl->lock);
  p_impl->platformStatus = status;
}
int32_t TNerevoCabinSim::GetPlatformStatus() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->platformStatus;
}
uint8_t TNerevoCabinSim::GetConnectionStatus() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->connectionStatus;
}
int TNerevoCabinSim::GetReceivedCount() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->received;
}
int TNerevoCabinSim::GetBadCount() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->bad;
}
std::vector<std::array<uint8_t, 48>> TNerevoCabinSim::GetReceived() const {
  std::lock_guard guard(p_impl->lock);
  return {p_impl->good.begin(), p_impl->good.end()};
}
std::vector<uint8_t> TNerevoCabinSim::GetCommands() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->commands;
}
// The count runs from construction, not from this call: after 3 datagrams, waiting for 5 needs two
// more, and waiting for 3 returns true at once. False means the time ran out.
bool TNerevoCabinSim::WaitForReceived(int count, int timeoutMs) const {
  std::unique_lock guard(p_impl->lock);
  return p_impl->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&] { return p_impl->received >= count; });
}
int TNerevoCabinSim::GetSentCount() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->sent;
}
bool TNerevoCabinSim::HasPeer() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->peer.has_value();
}
bool TNerevoCabinSim::WaitForSent(int count, int timeoutMs) const {
  std::unique_lock guard(p_impl->lock);
  return p_impl->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&] { return p_impl->sent >= count; });
}
std::vector<uint8_t> TNerevoCabinSim::StateDatagram() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->State();
}
// Must not be called on the asio thread, which would wait for itself. Without a peer nothing goes
// out, yet the call still returns.
void TNerevoCabinSim::SendRaw(const std::vector<uint8_t>& bytes) {
  // The socket belongs to the asio thread: send there and wait until sent.
  std::promise<void> sent;
  // Capturing by reference works because the caller blocks until the handler has used bytes and
  // sent.
  asio::post(p_impl->context, [&] {
    p_impl->Send(bytes);
    sent.set_value();
  });
  sent.get_future().wait();
}
