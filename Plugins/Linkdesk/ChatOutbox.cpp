/*
 * Queues lines for one connection and writes them on a thread of its own, so the poster never
 * waits for the network write. Post encodes and appends under p_lock; Execute swaps the queue out,
 * writes it unlocked, and ends by closing the connection and setting p_ended, which WaitSent waits
 * for.
 */
#include "ChatOutbox.h"

#include <chrono>

TChatOutbox::TChatOutbox(TIdIOHandler* connection, const TChatSendLimits& limits)
    : TThread(true), p_connection(connection), p_limits(limits) {
  p_connection->SetWriteTimeout(limits.WriteTimeoutMs);
}

bool TChatOutbox::Post(const std::string& line) {
  TIdBytes bytes = ToBytes(line + "\r\n", TIdTextEncoding::UTF16LE);
  {
    std::lock_guard lock(p_lock);
    if (p_ended || p_closeWhenSent || !p_connection->Connected()) return false;
    // A line that would pass the limit cuts the connection off instead: with QueueBytes 1000 and
    // 990 waiting, 10 more fit and 20 do not.
    if (p_queue.size() + bytes.size() <= p_limits.QueueBytes) {
      p_queue.insert(p_queue.end(), bytes.begin(), bytes.end());
      p_changed.notify_all();
      return true;
    }
    p_queue.clear();
  }
  // Its reading thread sees the close and ends the connection.
  p_connection->Close();
  return false;
}

void TChatOutbox::CloseWhenSent() {
  std::lock_guard lock(p_lock);
  p_closeWhenSent = true;
  p_changed.notify_all();
}

bool TChatOutbox::WaitSent(int timeoutMs) {
  std::unique_lock lock(p_lock);
  return p_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return p_ended; });
}

void TChatOutbox::TerminatedSet() {
  std::lock_guard lock(p_lock);
  p_changed.notify_all();
}

void TChatOutbox::Execute() {
  NameThreadForDebugging("ChatOutbox");
  for (;;) {
    TIdBytes sending;
    {
      std::unique_lock lock(p_lock);
      p_changed.wait(lock, [&] { return Terminated() || p_closeWhenSent || !p_queue.empty(); });
      // CloseWhenSent ends the loop only once the queue is empty; Terminated ends it with bytes
      // still queued.
      if (Terminated() || p_queue.empty()) break;
      sending.swap(p_queue);
    }
    try {
      p_connection->Write(sending);
    } catch (const std::exception&) {
      break;  // closed, broken, or it took nothing for the timeout
    }
  }
  // Lines queued later go nowhere: the connection ends.
  p_connection->Close();
  std::lock_guard lock(p_lock);
  p_queue.clear();
  p_ended = true;
  p_changed.notify_all();
}
