// The writer of a log run's CSV files: rows are collected in memory on the
// logging thread, one buffer per stream, and appended to their files on the
// writer thread, in batches once the collected rows reach the threshold and
// all that is left when the run ends.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Vcl/SyncObjs.h"
#include "Vcl/Thread.h"

// Bytes of one file that could not be written.
struct TLostLogBytes {
  std::string FileName;
  int64_t Bytes = 0;
  friend bool operator==(const TLostLogBytes&, const TLostLogBytes&) = default;
};

class FileOutputThreadClass : public TThread {
 public:
  static constexpr int64_t DEFAULT_BUFFER_SIZE = 5242880;
  static constexpr int POLL_MS = 100;
  static constexpr int FINAL_FLUSH_MS = 120000;

  // Starts at once; at most one writer exists at a time.
  FileOutputThreadClass();
  ~FileOutputThreadClass() override;

  // Write threshold in bytes.
  void SetBufferSize(int64_t bytes);
  int64_t GetBufferSize() const;

  // Queues a row (ending with its line end) for the stream's file; the
  // name counts only when the stream's buffer is made.
  void AddStringToStream(int stream, const std::string& fileName, const std::string& line);
  // One write pass (writer thread). A file that cannot be appended to keeps
  // its bytes for the next pass.
  void FlushToFiles(bool force);
  // Asks the writer for a last pass, waits for it (at most the final flush
  // time) and frees the buffers; answers what could not be written, by file.
  std::vector<TLostLogBytes> FlushLastBytesToFilesAndFreeStreams();

  // Set after each pass that appended bytes to a file; it resets itself for
  // the waiter it lets through.
  TEvent& PassWrittenEvent() { return p_passWrittenEvent; }
  // How long the final flush waits, milliseconds.
  void SetFinalFlushTimeout(int milliseconds) { p_finalFlushTimeoutMs = milliseconds; }
  // The first error of the last pass that could not write; empty otherwise.
  std::string LastWriteError() const;

 protected:
  void Execute() override;
  // Wakes the writer, which writes what is left and ends.
  void TerminatedSet() override { p_writeEvent.SetEvent(); }

 private:
  using TBuffers = std::vector<std::optional<std::string>>;
  TEvent p_writeEvent{true, false};
  TEvent p_writeDoneEvent{true, false};
  TEvent p_passWrittenEvent{false, false};
  mutable std::mutex p_dataCriticalSection;        // front buffers, names, counters
  mutable std::mutex p_backBufferCriticalSection;  // back buffers and file writing; taken first
  int64_t p_dataSize = 0;
  int64_t p_bufferSize = DEFAULT_BUFFER_SIZE;
  bool p_hasEnoughDataToSave = false;
  std::vector<std::string> p_frontFileNames, p_backFileNames;
  TBuffers p_frontMemoryStreams, p_backMemoryStreams;
  int p_finalFlushTimeoutMs = FINAL_FLUSH_MS;
  std::string p_lastWriteError;  // under the back-buffer lock
};

// Appends bytes to an existing file; false (and the reason) when it cannot.
bool AppendToExistingFile(const std::string& fileName, const std::string& bytes, std::string& error);
