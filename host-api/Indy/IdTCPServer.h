// A TCP server with a thread per connection: OnConnect, then OnExecute
// again and again while the connection is open, then OnDisconnect, all on
// the connection's own thread. An exception out of OnConnect or OnExecute
// ends that connection only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Indy/IdGlobal.h"
#include "Indy/IdTCPConnection.h"
#include "Vcl/Classes.h"
#include "Vcl/Thread.h"

class TIdTCPServer;

// One accepted connection.
class ZQ_API TIdContext {
 public:
  TIdContext(TIdTCPServer* server, std::unique_ptr<TIdIOHandler> handler);
  TIdTCPServer* GetServer() const { return p_server; }
  TIdIOHandler* GetConnection() const { return p_handler.get(); }
  // Free for the handlers' own per-connection state.
  void* Data = nullptr;

 private:
  TIdTCPServer* p_server;
  std::unique_ptr<TIdIOHandler> p_handler;
};

using TIdServerThreadEvent = std::function<void(TIdContext* context)>;
// OnExecute or OnConnect raised; the connection is closed after it.
using TIdServerExceptionEvent = std::function<void(TIdContext* context, const std::string& message)>;

// The open connections in accept order; walk them with the list locked.
class ZQ_API TIdContextList {
 public:
  std::vector<TIdContext*>& LockList() {
    p_lock.lock();
    return p_items;
  }
  void UnlockList() { p_lock.unlock(); }

 private:
  std::mutex p_lock;
  std::vector<TIdContext*> p_items;
};

class ZQ_API TIdTCPServer : public TComponent {
 public:
  explicit TIdTCPServer(TComponent* owner = nullptr);
  ~TIdTCPServer() override;

  TIdSocketHandles& GetBindings() { return p_bindings; }
  TIdPort GetDefaultPort() const { return p_defaultPort; }
  void SetDefaultPort(TIdPort port) { p_defaultPort = port; }
  // Listens on every binding (none given: all interfaces at DefaultPort). A
  // binding that fails raises EIdSocketError with nothing left open.
  // Deactivating stops accepting, closes every connection and waits for
  // their threads (pumping the main-thread queue meanwhile).
  bool GetActive() const { return p_active; }
  void SetActive(bool active);
  TIdContextList& GetContexts() { return p_contexts; }

  TIdServerThreadEvent OnConnect;
  TIdServerThreadEvent OnExecute;
  TIdServerThreadEvent OnDisconnect;
  TIdServerExceptionEvent OnException;

 private:
  class TAcceptThread;
  class TConnectionThread;
  friend class TAcceptThread;
  friend class TConnectionThread;
  void Accepted(int descriptor);
  void Reap(bool all);
  TIdSocketHandles p_bindings;
  TIdPort p_defaultPort = 0;
  bool p_active = false;
  bool p_madeDefaultBinding = false;
  TIdContextList p_contexts;
  std::vector<Owned<TAcceptThread>> p_acceptors;
  std::mutex p_threadsLock;
  std::vector<Owned<TConnectionThread>> p_threads;
};
