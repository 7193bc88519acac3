// A TCP client: Connect opens the connection to Host:Port; its IOHandler
// reads and writes.
#pragma once

#include <memory>
#include <string>

#include "Indy/IdTCPConnection.h"
#include "Vcl/Classes.h"

class ZQ_API TIdTCPClient : public TComponent {
 public:
  explicit TIdTCPClient(TComponent* owner = nullptr);
  ~TIdTCPClient() override;

  const std::string& GetHost() const { return p_host; }
  void SetHost(const std::string& host) { p_host = host; }
  TIdPort GetPort() const { return p_port; }
  void SetPort(TIdPort port) { p_port = port; }
  // Milliseconds Connect waits; 0 waits as long as the system does.
  int GetConnectTimeout() const { return p_connectTimeout; }
  void SetConnectTimeout(int milliseconds) { p_connectTimeout = milliseconds; }

  // Raises EIdSocketError naming the address and the system's reason.
  void Connect();
  void Disconnect();
  bool Connected() const { return p_handler && p_handler->Connected(); }
  // The open connection's handler (nullptr before Connect).
  TIdIOHandler* GetIOHandler() const { return p_handler.get(); }

 private:
  std::string p_host = "127.0.0.1";
  TIdPort p_port = 0;
  int p_connectTimeout = 5000;
  std::unique_ptr<TIdIOHandler> p_handler;
};
