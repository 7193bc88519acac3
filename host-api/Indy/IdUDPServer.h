// A UDP server: each binding gets a socket and a listener thread; every
// datagram reaches OnUDPRead whole, on the listener thread when
// ThreadedEvent is set, else queued to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Indy/IdGlobal.h"
#include "Vcl/Classes.h"
#include "Vcl/Thread.h"

class TIdUDPServer;
class TIdUDPListenerThread;

using TUDPReadEvent =
    std::function<void(TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* binding)>;
// A read handler raised; the listener goes on with the next datagram.
using TUDPExceptionEvent =
    std::function<void(TIdUDPListenerThread* thread, TIdSocketHandle* binding, const std::string& message)>;

class ZQ_API TIdUDPListenerThread : public TThread {
 public:
  struct TSocket;
  TIdUDPListenerThread(TIdUDPServer* server, TIdSocketHandle* binding, std::unique_ptr<TSocket> socket);
  ~TIdUDPListenerThread() override;
  TIdUDPServer* GetServer() const { return p_server; }
  TIdSocketHandle* GetBinding() const { return p_binding; }

 protected:
  void Execute() override;

 private:
  friend class TIdUDPServer;
  void Receive();
  void Stop();
  TIdUDPServer* p_server;
  TIdSocketHandle* p_binding;
  std::unique_ptr<TSocket> p_socket;
};

class ZQ_API TIdUDPServer : public TComponent {
 public:
  explicit TIdUDPServer(TComponent* owner = nullptr);
  ~TIdUDPServer() override;

  TIdSocketHandles& GetBindings() { return p_bindings; }
  // The port of the one binding made when none is given on activation.
  TIdPort GetDefaultPort() const { return p_defaultPort; }
  void SetDefaultPort(TIdPort port) { p_defaultPort = port; }
  bool GetThreadedEvent() const { return p_threadedEvent; }
  void SetThreadedEvent(bool value) { p_threadedEvent = value; }
  // Largest datagram delivered whole; longer ones are cut to it.
  int GetBufferSize() const { return p_bufferSize; }
  void SetBufferSize(int size);

  bool GetActive() const { return !p_listeners.empty(); }
  // Binds every binding and starts its listener. A binding that fails
  // raises EIdSocketError and leaves the server inactive with nothing open.
  // Deactivating closes the sockets, joins the listeners and drops what
  // they had queued for the main thread, before it returns.
  void SetActive(bool active);

  // Sends one datagram from the first binding's socket (server active).
  void SendBuffer(const std::string& host, TIdPort port, const TIdBytes& data);

  TUDPReadEvent OnUDPRead;
  TUDPExceptionEvent OnUDPException;

 private:
  friend class TIdUDPListenerThread;
  void Deliver(TIdUDPListenerThread* thread, TIdBytes data, const std::string& peerIP, TIdPort peerPort);
  TIdSocketHandles p_bindings;
  TIdPort p_defaultPort = 0;
  bool p_threadedEvent = false;
  int p_bufferSize = 65536;
  bool p_madeDefaultBinding = false;
  std::vector<Owned<TIdUDPListenerThread>> p_listeners;
};
