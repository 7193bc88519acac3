// Bytes, socket errors and bindings shared by the UDP components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

using TIdBytes = std::vector<uint8_t>;
using TIdPort = uint16_t;

class ZQ_API EIdException : public EZqError {
 public:
  using EZqError::EZqError;
};

// A socket call failed; the text names the call, the address and the
// system's reason ("Could not bind socket to 127.0.0.1:9000: Address already in use").
class ZQ_API EIdSocketError : public EIdException {
 public:
  EIdSocketError(const std::string& message, int code) : EIdException(message), p_code(code) {}
  int GetLastError() const { return p_code; }

 private:
  int p_code;
};

// One local address a server listens on. IP "" or "0.0.0.0" is every
// interface; port 0 lets the system choose, and Port() tells the chosen one
// once the server is active. PeerIP/PeerPort: the sender of the datagram
// being delivered (listener thread only).
class ZQ_API TIdSocketHandle {
 public:
  const std::string& GetIP() const { return p_ip; }
  void SetIP(const std::string& ip) { p_ip = ip; }
  TIdPort GetPort() const { return p_port; }
  void SetPort(TIdPort port) { p_port = port; }
  const std::string& GetPeerIP() const { return p_peerIP; }
  TIdPort GetPeerPort() const { return p_peerPort; }

 private:
  friend class TIdUDPServer;
  std::string p_ip;
  TIdPort p_port = 0;
  std::string p_peerIP;
  TIdPort p_peerPort = 0;
};

class ZQ_API TIdSocketHandles {
 public:
  TIdSocketHandle* Add();
  void Clear() { p_items.clear(); }
  int Count() const { return static_cast<int>(p_items.size()); }
  TIdSocketHandle* GetItem(int index) const;

 private:
  std::vector<std::unique_ptr<TIdSocketHandle>> p_items;
};
