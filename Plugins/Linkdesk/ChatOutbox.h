// A chat connection's outgoing lines: queued by whoever sends (the main
// thread, another connection's relay) and written by a thread of the
// connection's own, so no peer that stops reading holds up anybody else.
// A peer that lets the queue pass its limit, or takes nothing for the write
// timeout, has its connection closed: it ends as a lost connection.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "Indy/IdTCPConnection.h"
#include "Vcl/Thread.h"

struct TChatSendLimits {
  size_t QueueBytes = size_t{1} << 20;  // bytes on the wire not yet taken
  int WriteTimeoutMs = 10000;
};

class TChatOutbox : public TThread {
 public:
  // Writes to the connection (which must outlive it) from Start on.
  TChatOutbox(TIdIOHandler* connection, const TChatSendLimits& limits);

  // Queues one line (UTF-16LE with CR LF); false when the connection is
  // closed, or was closed now because the queue would pass its limit.
  bool Post(const std::string& line);
  // The thread writes what is queued, then closes the connection and ends.
  void CloseWhenSent();
  // Waits until CloseWhenSent's work is done or the time is up.
  bool WaitSent(int timeoutMs);

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  TIdIOHandler* p_connection;
  TChatSendLimits p_limits;
  std::mutex p_lock;
  std::condition_variable p_changed;
  TIdBytes p_queue;
  bool p_closeWhenSent = false;
  bool p_ended = false;
};
