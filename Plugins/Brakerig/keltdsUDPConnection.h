// The socket pair of the unit link: a receive socket bound to the local
// endpoint, whose datagrams arrive on its own listener thread, and a send
// socket aimed at the unit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Indy/IdUDPClient.h"
#include "Indy/IdUDPServer.h"
#include "Vcl/Classes.h"

// The last datagram received and the address it came from.
struct TUdpReceived {
  std::vector<uint8_t> bytes;
  std::string peerIP;
};

class TUdpConnection : public TObject {
 public:
  TUdpConnection();
  ~TUdpConnection() override;

  // The endpoints; they take effect at the next Init.
  const std::string& LocalHost() const { return p_localHost; }
  void SetLocalHost(const std::string& aValue) { p_localHost = aValue; }
  const std::string& RemoteHost() const { return p_remoteHost; }
  void SetRemoteHost(const std::string& aValue) { p_remoteHost = aValue; }
  int32_t LocalPort() const { return p_localPort; }
  void SetLocalPort(int32_t aValue) { p_localPort = aValue; }
  int32_t RemotePort() const { return p_remotePort; }
  void SetRemotePort(int32_t aValue) { p_remotePort = aValue; }
  int32_t BoundPort() const { return p_boundPort; }
  bool initialized() const { return p_initialized; }
  // The receive socket's local port while open (the chosen one for port 0).
  uint16_t ListeningPort() const;

  // Called on the listener thread after each datagram has been stored.
  TNotifyEvent OnReadFinish;

  // Opens the link: binds the receive socket and aims the send socket. A
  // port outside 0 to 65535 or a socket error raises (EIdSocketError for
  // the socket's own) and leaves the link closed, with no binding.
  void Init();
  // Closes the receive socket (its listener has ended when this returns);
  // the send socket stays open.
  void DeInit();

  // A copy of the last datagram received.
  std::vector<uint8_t> GetOutput() const;
  // The same with its sender, in one copy.
  TUdpReceived GetReceived() const;
  // The address is one of the unit's: the remote host's, compared as an
  // IP address (a host name as it resolved at Init).
  bool IsFromRemoteHost(const std::string& aIP) const;

  // One datagram to the unit. Raises EIdSocketError when the send fails.
  void SetInputAndSend(const std::vector<uint8_t>& aBytes);

 private:
  void UDPRead(const TIdBytes& aData, TIdSocketHandle* aBinding);

  std::string p_localHost;
  std::string p_remoteHost;
  int32_t p_localPort = 0;
  int32_t p_remotePort = 0;
  int32_t p_boundPort = 0;
  Owned<TIdUDPServer> p_udpRecv;
  Owned<TIdUDPClient> p_udpSend;
  TUdpReceived p_recvData;
  std::mutex p_sendCriticalSection;
  mutable std::mutex p_recvCriticalSection;
  std::atomic<bool> p_initialized{false};
  // The unit's addresses, as of the last Init (IPv4, network order).
  std::vector<uint32_t> p_remoteAddresses;
};
