/*
 * Collects log rows in memory and appends them to their files on a thread of its own.
 * AddStringToStream fills a front set of buffers; FlushToFiles swaps that set with the back one,
 * writes the back set and returns what failed to the front. The data lock guards the front set and
 * the counters, the back-buffer lock the back set and the writing; where both are held, the
 * back-buffer lock is taken first. The final flush asks Execute for a forced pass through one
 * event and waits for the answer on another.
 */
#include "LogExportOutputThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ZqPluginCore/ZqBase.h"

namespace {
std::atomic<int> writersAlive{0};
}  // namespace

bool AppendToExistingFile(const std::string& fileName, const std::string& bytes, std::string& error) {
  // "r+b": the file must be there already, its header written first.
  std::FILE* file = std::fopen(fileName.c_str(), "r+b");
  if (!file) {
    error = fileName + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fseek(file, 0, SEEK_END) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!ok) error = fileName + ": " + std::strerror(errno);
  // fclose writes out what stdio still buffers, so a full disk may show up only here. An earlier
  // error keeps its own text.
  if (std::fclose(file) != 0 && ok) {
    error = fileName + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

FileOutputThreadClass::FileOutputThreadClass() : TThread(false) {
  // fetch_add answers the count before the addition: 0 for a first writer, 1 for a second one made
  // while the first still lives, which trips the assertion.
  ZQ_ASSERT(writersAlive.fetch_add(1) == 0);
  SetFreeOnTerminate(false);
  NameThreadForDebugging("LogExportOutput");
}

FileOutputThreadClass::~FileOutputThreadClass() {
  {
    std::lock_guard lock(p_dataCriticalSection);
    p_frontMemoryStreams.clear();
  }
  {
    std::lock_guard lock(p_backBufferCriticalSection);
    p_backMemoryStreams.clear();
  }
  writersAlive.fetch_sub(1);
}

void FileOutputThreadClass::SetBufferSize(int64_t bytes) {
  std::lock_guard lock(p_dataCriticalSection);
  p_bufferSize = bytes;
  // Recomputed here so that a new threshold counts from the next poll: with 3000 bytes waiting, a
  // threshold lowered to 2000 gives true.
  p_hasEnoughDataToSave = p_dataSize >= p_bufferSize;
}

int64_t FileOutputThreadClass::GetBufferSize() const {
  std::lock_guard lock(p_dataCriticalSection);
  return p_bufferSize;
}

std::string FileOutputThreadClass::LastWriteError() const {
  std::lock_guard lock(p_backBufferCriticalSection);
  return p_lastWriteError;
}

void FileOutputThreadClass::AddStringToStream(int stream, const std::string& fileName, const std::string& line) {
  if (stream < 0) return;
  std::lock_guard lock(p_dataCriticalSection);
  size_t index = static_cast<size_t>(stream);
  // Stream numbers index the buffers directly: a first row for stream 4 makes places 0 to 4, and 0
  // to 3 stay without a buffer.
  if (p_frontMemoryStreams.size() < index + 1) {
    p_frontMemoryStreams.resize(index + 1);
    p_frontFileNames.resize(index + 1);
  }
  if (!p_frontMemoryStreams[index]) {
    p_frontMemoryStreams[index].emplace();
    p_frontFileNames[index] = fileName;
  }
  p_frontMemoryStreams[index]->append(line);
  p_dataSize += static_cast<int64_t>(line.size());
  p_hasEnoughDataToSave = p_dataSize >= p_bufferSize;
}

void FileOutputThreadClass::FlushToFiles(bool force) {
  std::lock_guard backLock(p_backBufferCriticalSection);
  {
    std::lock_guard dataLock(p_dataCriticalSection);
    // A pass that stops here leaves the last write error as it was.
    if (!force && !p_hasEnoughDataToSave) return;
    // The data lock is held for the swap and the recount but not for the file writing, so rows can
    // be queued while the disk is busy.
    std::swap(p_frontMemoryStreams, p_backMemoryStreams);
    std::swap(p_frontFileNames, p_backFileNames);
    // Bytes a failed pass kept come back to the front and count again; the
    // new rows follow them, so the file keeps their order.
    p_dataSize = 0;
    for (const std::optional<std::string>& buffer : p_frontMemoryStreams)
      if (buffer) p_dataSize += static_cast<int64_t>(buffer->size());
    p_hasEnoughDataToSave = false;
  }
  bool wrote = false;
  std::string firstError;
  for (size_t i = 0; i < p_backMemoryStreams.size(); ++i) {
    std::optional<std::string>& buffer = p_backMemoryStreams[i];
    if (!buffer || buffer->empty()) continue;
    std::string error;
    if (AppendToExistingFile(p_backFileNames[i], *buffer, error)) {
      buffer->clear();
      wrote = true;
    } else if (firstError.empty()) {
      firstError = error;
    }
  }
  p_lastWriteError = firstError;
  if (firstError.empty()) {
    if (wrote) p_passWrittenEvent.SetEvent();
    return;
  }
  // What could not be written goes back in front of the rows that came
  // meanwhile, for the next pass.
  std::lock_guard dataLock(p_dataCriticalSection);
  if (p_frontMemoryStreams.size() < p_backMemoryStreams.size()) {
    p_frontMemoryStreams.resize(p_backMemoryStreams.size());
    p_frontFileNames.resize(p_backMemoryStreams.size());
  }
  for (size_t i = 0; i < p_backMemoryStreams.size(); ++i) {
    std::optional<std::string>& kept = p_backMemoryStreams[i];
    if (!kept || kept->empty()) continue;
    std::optional<std::string>& front = p_frontMemoryStreams[i];
    if (!front) {
      front.emplace();
      p_frontFileNames[i] = p_backFileNames[i];
    }
    front->insert(0, *kept);
    // Rows queued meanwhile are counted already, so just the kept size is added. The flag is not
    // recomputed here; the next queued row does that, which spares a failing file a retry at every
    // poll.
    p_dataSize += static_cast<int64_t>(kept->size());
    kept->clear();
  }
  if (wrote) p_passWrittenEvent.SetEvent();
}

void FileOutputThreadClass::Execute() {
  while (!Terminated()) {
    if (p_writeEvent.WaitFor(POLL_MS) == TWaitResult::wrSignaled) {
      // Reset before the pass, so that a request arriving during it is seen at the next wait
      // instead of being wiped out.
      p_writeEvent.ResetEvent();
      FlushToFiles(true);
      p_writeDoneEvent.SetEvent();
    } else {
      FlushToFiles(false);
    }
  }
}

std::vector<TLostLogBytes> FileOutputThreadClass::FlushLastBytesToFilesAndFreeStreams() {
  // Reset before the request is made; otherwise the signal of an earlier forced pass would end the
  // wait at once.
  p_writeDoneEvent.ResetEvent();
  p_writeEvent.SetEvent();
  p_writeDoneEvent.WaitFor(p_finalFlushTimeoutMs);
  std::vector<TLostLogBytes> lost;
  auto collect = [&](TBuffers& buffers, const std::vector<std::string>& names) {
    for (size_t i = 0; i < buffers.size(); ++i) {
      if (!buffers[i] || buffers[i]->empty()) continue;
      // Streams that share a file are added up: 100 and 50 bytes left for one name give a single
      // entry of 150.
      auto same = std::find_if(lost.begin(), lost.end(), [&](const TLostLogBytes& l) { return l.FileName == names[i]; });
      if (same == lost.end())
        lost.push_back({names[i], static_cast<int64_t>(buffers[i]->size())});
      else
        same->Bytes += static_cast<int64_t>(buffers[i]->size());
    }
    buffers.clear();
  };
  // A pass still running when the wait ended finishes first.
  std::lock_guard backLock(p_backBufferCriticalSection);
  std::lock_guard dataLock(p_dataCriticalSection);
  collect(p_frontMemoryStreams, p_frontFileNames);
  collect(p_backMemoryStreams, p_backFileNames);
  p_dataSize = 0;
  p_hasEnoughDataToSave = false;
  return lost;
}
