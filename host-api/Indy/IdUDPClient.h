// A UDP client: Host and Port are where SendBuffer goes; BoundIP/BoundPort
// the local end (port 0: the system chooses). One thread may send while
// another changes the settings: a send in flight keeps the socket it took. The socket opens on first use
// or with SetActive(true); changing the local end closes it, so the next use
// opens it there.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Indy/IdGlobal.h"
#include "Vcl/Classes.h"

class ZQ_API TIdUDPClient : public TComponent {
 public:
  explicit TIdUDPClient(TComponent* owner = nullptr);
  ~TIdUDPClient() override;

  std::string GetHost() const;
  void SetHost(const std::string& host);
  TIdPort GetPort() const;
  void SetPort(TIdPort port);
  std::string GetBoundIP() const;
  void SetBoundIP(const std::string& ip);
  TIdPort GetBoundPort() const;
  void SetBoundPort(TIdPort port);
  // The local port in use while active (the chosen one when BoundPort is 0).
  TIdPort GetLocalPort() const;

  bool GetActive() const;
  void SetActive(bool active);

  // One datagram to Host:Port. Raises EIdSocketError on failure.
  void SendBuffer(const TIdBytes& data);
  void SendBuffer(const std::string& host, TIdPort port, const TIdBytes& data);
  // Waits up to timeoutMs for one datagram to the client's socket; answers
  // its length (0 and data cleared when none came).
  int ReceiveBuffer(TIdBytes& data, int timeoutMs);
  // The same, telling where the datagram came from (left as they were when
  // none came).
  int ReceiveBuffer(TIdBytes& data, int timeoutMs, std::string& peerIP, TIdPort& peerPort);

 private:
  struct TSocket;
  // The open socket, opened if need be; p_lock held.
  std::shared_ptr<TSocket> Socket();
  mutable std::mutex p_lock;
  std::string p_host = "127.0.0.1";
  TIdPort p_port = 0;
  std::string p_boundIP;
  TIdPort p_boundPort = 0;
  std::shared_ptr<TSocket> p_socket;
};
