/*
 * Moves full recording blocks from a queue into the temporary file, on the worker thread or,
 * through Flush, on the caller's. AddNewJob queues a block, Run waits for one, and WriteOneJob
 * hands the head to SaveJob, which encodes it, writes it at p_WriteOffset and frees its contents.
 * One mutex guards queue, table, flags and offset. SetFileStream has to come before the first
 * block, or that block is lost.
 */
#include "DRStreamWriterThread.h"

#include <chrono>
#include <exception>

#include "DRHostLink.h"
#include "DRStreamBlock.h"

DRStreamWriterThreadClass::DRStreamWriterThreadClass() : TZqThread("DRStreamWriterThread") {}

void DRStreamWriterThreadClass::BeforeDestruction() {
  {
    // Set under the lock so that Run cannot test its condition, miss the flag and then sleep
    // through the notification.
    std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
    p_Ending = true;
  }
  p_Signal.notify_all();
  TZqThread::BeforeDestruction();
}

void DRStreamWriterThreadClass::SetFileStream(DRFileStream* aFileStream, uint64_t aWriteOffset) {
  std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
  ZQ_ASSERT(p_Jobs.empty() && !p_Busy);
  p_FileStream = aFileStream;
  p_WriteOffset = aWriteOffset;
}

uint64_t DRStreamWriterThreadClass::WriteOffset() const {
  std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
  return p_WriteOffset;
}

void DRStreamWriterThreadClass::AddNewJob(DRStreamBlockProxyClass* aBlock) {
  {
    std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
    // The table holds a block until its write is finished, so queueing it again before then does
    // nothing.
    if (!p_JobTable.insert(aBlock).second) return;
    p_Jobs.push_back(aBlock);
  }
  p_Signal.notify_one();
}

int32_t DRStreamWriterThreadClass::NumberOfJobs() const {
  std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
  return static_cast<int32_t>(p_Jobs.size());
}

void DRStreamWriterThreadClass::Run() {
  {
    std::unique_lock<std::mutex> lock(p_JobsQueueCriticalSection);
    p_Signal.wait(lock, [&] { return !p_Jobs.empty() || p_Ending || StopRequested(); });
    if (p_Jobs.empty()) return;
  }
  WriteOneJob();
}

bool DRStreamWriterThreadClass::WriteOneJob() {
  DRStreamBlockProxyClass* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
    if (p_Jobs.empty() || p_Busy) return false;
    block = p_Jobs.front();
    p_Busy = true;
  }
  // Runs without the lock: SaveJob takes the same mutex itself, and AddNewJob need not wait for
  // the disk. The block stays at the head meanwhile, so Flush and NumberOfJobs still count it, and
  // p_Busy keeps a second thread from taking it.
  SaveJob(*block);
  {
    std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
    p_Jobs.pop_front();
    p_JobTable.erase(block);
    p_Busy = false;
  }
  p_Idle.notify_all();
  return true;
}

void DRStreamWriterThreadClass::SaveJob(DRStreamBlockProxyClass& aBlock) {
  // Only the writer moves the offset while jobs are queued.
  const uint64_t offset = WriteOffset();
  try {
    DRStreamBlockInstanceClass* contents = aBlock.Instance();
    const std::vector<uint8_t> bytes = contents ? contents->Encode() : std::vector<uint8_t>();
    if (bytes.empty()) {
      // Nothing to keep: no frames or no bytes.
      aBlock.SetWriteFailed();
    } else {
      if (!p_FileStream) throw EZqError("The recording has no temporary file");
      p_FileStream->WriteAt(offset, bytes.data(), bytes.size());
      aBlock.SetBlockPosition(static_cast<int64_t>(offset));
      aBlock.SetBlockSize(static_cast<int64_t>(bytes.size()));
      std::lock_guard<std::mutex> lock(p_JobsQueueCriticalSection);
      // Moves only after a complete write: at offset 1000, 300 bytes make it 1300, while a failure
      // leaves 1000 for the next block.
      p_WriteOffset = offset + bytes.size();
    }
  } catch (const std::exception&) {
    // The block is lost; the file is cut back so that the blocks before it
    // and after it stay back to back.
    aBlock.SetBlockSize(0);
    aBlock.SetWriteFailed();
    try {
      if (p_FileStream) p_FileStream->Truncate(offset);
    } catch (const std::exception&) {
    }
    DRReportMessage(DRReportKindError, "Replay save error");
  }
  // Reached after success and failure alike, so a lost block does not keep its memory.
  aBlock.FreeBlockInstance();
}

void DRStreamWriterThreadClass::Flush() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(p_JobsQueueCriticalSection);
      if (p_Jobs.empty() && !p_Busy) return;
      // A worker that ended cannot notify; look at it now and then.
      if (p_Busy || IsRunning()) {
        p_Idle.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
    }
    WriteOneJob();
  }
}
