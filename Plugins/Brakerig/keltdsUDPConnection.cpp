/*
 * Carries datagrams to and from one remote unit over two UDP sockets. Init resolves the remote
 * host, binds the receive socket and aims the send socket; UDPRead then stores each datagram with
 * its sender on the listener thread and calls OnReadFinish, whose handler fetches both with
 * GetReceived. Received data and the send socket have a mutex each, so a send does not hold up
 * reception.
 */
#include "keltdsUDPConnection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

std::optional<uint32_t> ParseIPv4(std::string aText) {
  // An IPv4 sender seen through an IPv6 socket.
  static const std::string mapped = "::ffff:";
  if (aText.size() > mapped.size() && aText.compare(0, mapped.size(), mapped) == 0)
    aText.erase(0, mapped.size());
  in_addr address{};
  if (inet_pton(AF_INET, aText.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

// The host's IPv4 addresses: the address itself, or those a name resolves to.
std::vector<uint32_t> ResolveIPv4(const std::string& aHost) {
  if (std::optional<uint32_t> address = ParseIPv4(aHost)) return {*address};
  std::vector<uint32_t> result;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(aHost.c_str(), nullptr, &hints, &found) != 0) return result;
  for (addrinfo* a = found; a; a = a->ai_next) {
    sockaddr_in v4{};
    std::memcpy(&v4, a->ai_addr, std::min(sizeof v4, static_cast<size_t>(a->ai_addrlen)));
    result.push_back(v4.sin_addr.s_addr);
  }
  freeaddrinfo(found);
  return result;
}

TIdPort CheckedPort(int32_t aPort, const char* aWhat) {
  if (aPort < 0 || aPort > 65535)
    throw EIdException(std::string(aWhat) + " " + std::to_string(aPort) +
                       " is not a UDP port (0 to 65535)");
  return static_cast<TIdPort>(aPort);
}

}  // namespace

TUdpConnection::TUdpConnection()
    : p_udpRecv(Create<TIdUDPServer>(nullptr)), p_udpSend(Create<TIdUDPClient>(nullptr)) {
  // Indy then calls OnUDPRead on the listener thread instead of passing it to the main thread,
  // which is why UDPRead locks what it stores.
  p_udpRecv->SetThreadedEvent(true);
  p_udpRecv->OnUDPRead = [this](TIdUDPListenerThread*, const TIdBytes& aData, TIdSocketHandle* aBinding) {
    UDPRead(aData, aBinding);
  };
}

TUdpConnection::~TUdpConnection() {
  p_udpSend->SetActive(false);
  p_udpRecv->SetActive(false);
}

uint16_t TUdpConnection::ListeningPort() const {
  if (!p_initialized || p_udpRecv->GetBindings().Count() == 0) return 0;
  return p_udpRecv->GetBindings().GetItem(0)->GetPort();
}

void TUdpConnection::Init() {
  const TIdPort localPort = CheckedPort(p_localPort, "Receive port");
  const TIdPort remotePort = CheckedPort(p_remotePort, "Send port");
  // Filled before the listener starts, because IsFromRemoteHost reads the list there without a
  // lock. A name that does not resolve leaves it empty, and then no sender matches.
  p_remoteAddresses = ResolveIPv4(p_remoteHost);
  TIdSocketHandle* binding = p_udpRecv->GetBindings().Add();
  binding->SetIP(p_localHost);
  binding->SetPort(localPort);
  {
    std::lock_guard lock(p_sendCriticalSection);
    p_udpSend->SetHost(p_remoteHost);
    p_udpSend->SetPort(remotePort);
    p_udpSend->SetBoundPort(static_cast<TIdPort>(p_boundPort));
  }
  try {
    p_udpRecv->SetActive(true);  // StartRecv
  } catch (...) {
    // A binding left behind would be joined by a second one at the next Init.
    p_udpRecv->GetBindings().Clear();
    throw;
  }
  p_initialized = true;
}

void TUdpConnection::DeInit() {
  // The listener ends before the bindings go, since UDPRead is handed one of them.
  p_udpRecv->SetActive(false);  // StopRecv
  p_udpRecv->GetBindings().Clear();
  p_initialized = false;
}

std::vector<uint8_t> TUdpConnection::GetOutput() const {
  std::lock_guard lock(p_recvCriticalSection);
  return p_recvData.bytes;
}

TUdpReceived TUdpConnection::GetReceived() const {
  std::lock_guard lock(p_recvCriticalSection);
  return p_recvData;
}

bool TUdpConnection::IsFromRemoteHost(const std::string& aIP) const {
  std::optional<uint32_t> address = ParseIPv4(aIP);
  return address && std::find(p_remoteAddresses.begin(), p_remoteAddresses.end(), *address) !=
                        p_remoteAddresses.end();
}

void TUdpConnection::SetInputAndSend(const std::vector<uint8_t>& aBytes) {
  std::lock_guard lock(p_sendCriticalSection);
  p_udpSend->SendBuffer(aBytes);
}

void TUdpConnection::UDPRead(const TIdBytes& aData, TIdSocketHandle* aBinding) {
  {
    std::lock_guard lock(p_recvCriticalSection);
    p_recvData.bytes = aData;
    p_recvData.peerIP = aBinding ? aBinding->GetPeerIP() : std::string();
  }
  // Called after the lock is released, because the handler calls GetReceived, which takes the same
  // mutex.
  if (OnReadFinish) OnReadFinish(this);
}
