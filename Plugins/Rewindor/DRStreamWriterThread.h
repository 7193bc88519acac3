// The one background writer of a recording: full blocks are queued by the
// main thread, compressed and appended to the temporary file back to back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "ZqPluginControls/ZqThread.h"

class DRFileStream;
class DRStreamBlockProxyClass;

class DRStreamWriterThreadClass : public TZqThread {
 public:
  DRStreamWriterThreadClass();
  void BeforeDestruction() override;

  // The temporary file and the offset the next block goes to. Only while
  // the queue is empty.
  void SetFileStream(DRFileStream* aFileStream, uint64_t aWriteOffset);
  DRFileStream* FileStream() const { return p_FileStream; }
  // Where the next block goes: the end of the last complete block.
  uint64_t WriteOffset() const;

  // Queues a closed block once; the caller holds the block lock.
  void AddNewJob(DRStreamBlockProxyClass* aBlock);
  // Returns once every queued block is written. When the worker has ended,
  // the caller's thread writes what is left, so this never waits on a
  // writer that stopped.
  void Flush();
  int32_t NumberOfJobs() const;

 protected:
  void Run() override;

 private:
  // Writes the head of the queue; false when the queue is empty.
  bool WriteOneJob();
  void SaveJob(DRStreamBlockProxyClass& aBlock);

  mutable std::mutex p_JobsQueueCriticalSection;
  std::condition_variable p_Signal;
  std::condition_variable p_Idle;
  std::deque<DRStreamBlockProxyClass*> p_Jobs;
  std::unordered_set<DRStreamBlockProxyClass*> p_JobTable;
  bool p_Busy = false;
  bool p_Ending = false;
  DRFileStream* p_FileStream = nullptr;
  uint64_t p_WriteOffset = 0;
};
