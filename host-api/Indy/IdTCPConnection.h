// A TCP connection's reading and writing: lines in a given text encoding,
// raw bytes, a read timeout and a write timeout. Writes of one line or
// buffer never interleave with another thread's; reading belongs to one
// thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Indy/IdGlobal.h"

enum class TIdTextEncoding { UTF8, UTF16LE, ANSI };

// The peer closed the connection, or it was closed here.
class ZQ_API EIdConnClosedGracefully : public EIdException {
 public:
  using EIdException::EIdException;
};

// A line grew past the limit given to ReadLn.
class ZQ_API EIdReadLineMaxLineLengthExceeded : public EIdException {
 public:
  using EIdException::EIdException;
};

// The text as the encoding puts it on the wire.
ZQ_API TIdBytes ToBytes(const std::string& text, TIdTextEncoding encoding);

class ZQ_API TIdIOHandler {
 public:
  // Takes the connected socket's descriptor and closes it when freed.
  explicit TIdIOHandler(int descriptor);
  static constexpr int DefaultWriteTimeout = 10000;
  ~TIdIOHandler();
  TIdIOHandler(const TIdIOHandler&) = delete;
  TIdIOHandler& operator=(const TIdIOHandler&) = delete;

  TIdTextEncoding GetDefStringEncoding() const { return p_encoding; }
  void SetDefStringEncoding(TIdTextEncoding encoding) { p_encoding = encoding; }
  // Milliseconds a read waits for data; -1 waits for ever.
  int GetReadTimeout() const { return p_readTimeout; }
  void SetReadTimeout(int milliseconds) { p_readTimeout = milliseconds; }
  // Whether the last ReadLn returned because the read timeout passed.
  bool ReadLnTimedOut() const { return p_timedOut; }
  // Milliseconds a write waits while the peer takes nothing; -1 waits for
  // ever. When it passes, the connection is closed (a line may be half
  // written) and the write raises EIdSocketError with ETIMEDOUT.
  int GetWriteTimeout() const { return p_writeTimeout.load(); }
  void SetWriteTimeout(int milliseconds) { p_writeTimeout = milliseconds; }

  // Text (UTF-8 here) and CR LF, encoded, as one write.
  void WriteLn(const std::string& text);
  void WriteLn(const std::string& text, TIdTextEncoding encoding);
  void Write(const TIdBytes& bytes);
  // One line up to LF, without the CR before it, decoded to UTF-8.
  // maxLength counts characters of the encoding (0: no limit); a longer
  // line raises EIdReadLineMaxLineLengthExceeded. A closed connection raises
  // EIdConnClosedGracefully; a timeout answers "" with ReadLnTimedOut set.
  std::string ReadLn(size_t maxLength = 0);
  std::string ReadLn(TIdTextEncoding encoding, size_t maxLength = 0);
  // Exactly count bytes (EIdConnClosedGracefully when the peer closes first).
  TIdBytes ReadBytes(size_t count);
  // Waits up to timeoutMs for data (buffered or on the socket).
  bool Readable(int timeoutMs);

  bool Connected() const { return !p_closed.load(); }
  // Shuts the socket down both ways: a read blocked in another thread
  // returns, and the peer sees the close.
  void Close();
  std::string GetPeerIP() const;
  TIdPort GetPeerPort() const;

 private:
  // Reads what the socket has into the buffer; false on timeout.
  bool Fill(int timeoutMs);
  int p_descriptor;
  TIdTextEncoding p_encoding = TIdTextEncoding::UTF8;
  int p_readTimeout = -1;
  std::atomic<int> p_writeTimeout{DefaultWriteTimeout};
  bool p_timedOut = false;
  std::atomic<bool> p_closed{false};
  std::string p_input;
  std::mutex p_writeLock;
};
