// Frame blocks: the frames of about one mebibyte of recording, their index,
// and the ordered list of blocks of a recording.
//
// A compressed block, in the temporary file and in a recording's BinaryData:
//   int32 n; n times {double TimeAtStart, int32 PositionAtStart};
//   the raw frame bytes as one zlib stream (default level).
// Frame end times are not stored; they are rebuilt when a block is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DRBinaryIO.h"

class DRStreamWriterThreadClass;

struct DRStreamFrameInfoType {
  double TimeAtStart = 0;
  double TimeAtEnd = 0;
  int32_t PositionAtStart = 0;
};

enum class SearchFrameType : uint8_t { _stPrev, _stNext };

// A block inflates to at most this many raw bytes; larger ones are refused.
constexpr uint64_t DRMaxInflatedBlockSize = 64ull << 20;
// A block closes once its index and raw bytes reach this size.
constexpr int32_t DRBlockMaxSize = 1048576;
// The time given to the last frame's end when a block is read: it covers
// every later time of its block.
constexpr double DRLastFrameSpan = 1000000000.0;

// The contents of one block in memory.
class DRStreamBlockInstanceClass {
 public:
  // Starts a frame at the stream's position (closing the last one at aTime).
  void AddFrame(double aTime);
  int32_t Read(void* aBuffer, int32_t aCount);
  int32_t PreRead(void* aBuffer, int32_t aCount) const;
  int32_t Write(const void* aBuffer, int32_t aCount);
  // Positions the stream at the frame covering aTime; a time on the border
  // of two frames takes the later one, a time before the first frame the
  // first. Raises EZqError for a time past the last frame.
  void Seek(double aTime, double& aTimeAtStart, int32_t& aIndex);
  // Raises EZqError "Index error of frame info " for an index out of range.
  void Seek(int32_t aIndex);

  // Raw bytes + 12 per frame + 4: what the index and the bytes take.
  int64_t StreamSize() const;
  int32_t Frames() const { return static_cast<int32_t>(p_FrameInfo.size()); }
  DRStreamFrameInfoType GetFrame(int32_t aIndex) const;
  void SetFrame(int32_t aIndex, const DRStreamFrameInfoType& aEntry);
  const std::vector<uint8_t>& Bytes() const { return p_Stream; }
  size_t Position() const { return p_Position; }

  // The compressed block. Raises EZqError when zlib fails; empty when there
  // is nothing to write (no frames or no bytes).
  std::vector<uint8_t> Encode() const;
  // Reads the compressed block of aSize bytes at aPosition. Raises
  // EDRFormatError saying what is wrong; the contents are then empty.
  void Decode(IZqByteSource& aSource, uint64_t aPosition, uint64_t aSize);
  // Reads the complete block that starts at aPosition, whose size is not
  // known, and returns that size. Raises EDRFormatError when no complete
  // block lies there.
  uint64_t DecodeUnsized(IZqByteSource& aSource, uint64_t aPosition);

 private:
  uint64_t DecodeFrom(IZqByteSource& aSource, uint64_t aPosition, const uint64_t* aSize);
  std::vector<uint8_t> p_Stream;
  size_t p_Position = 0;
  std::vector<DRStreamFrameInfoType> p_FrameInfo;
};

// The index entry of a block; its on-disk form is 28 bytes of BlockData.
struct DRStreamBlockDataType {
  int64_t BlockSize = 0;
  int32_t Frames = 0;
  double TimeAtStart = 0;
  double TimeAtEnd = 0;
};
constexpr size_t DRBlockDataEntrySize = 28;

// One block of the list, whether or not its contents are in memory.
class DRStreamBlockProxyClass {
 public:
  DRStreamBlockProxyClass(IZqByteSource* aFileStream, double aTimeAtStart);

  // Reads one BlockData entry; none at the end marker (int64 -1). Raises
  // EDRFormatError for an entry that cannot be a block.
  static std::unique_ptr<DRStreamBlockProxyClass> LoadBlockData(DRReader& aReader,
                                                                IZqByteSource* aFileStream);
  void WriteBlockData(DRWriter& aWriter) const;
  // A block already written at aPosition, with no contents in memory.
  static std::unique_ptr<DRStreamBlockProxyClass> CreateWritten(IZqByteSource* aFileStream,
                                                                const DRStreamBlockDataType& aData,
                                                                int64_t aPosition);

  void AddFrame(double aTime);
  // Ends the frame being written; a block that has reached its size goes
  // to the writer.
  void EndFrame(DRStreamWriterThreadClass& aWriter);
  // Hands an open block with contents to the writer; the caller holds
  // BlockLock().
  void Close(DRStreamWriterThreadClass& aWriter);

  // Loads the contents when they are not in memory. False when the block
  // cannot be read; it then has no frames and LoadError says why.
  bool MakeBlockInstance();
  void FreeBlockInstance();
  bool HasInstance() const { return p_BlockInstance != nullptr; }
  DRStreamBlockInstanceClass* Instance() { return p_BlockInstance.get(); }
  const std::string& LoadError() const { return p_LoadError; }

  void Seek(double aTime);
  void Seek(int32_t aIndex);
  bool SearchFrameFromCurrentTime(SearchFrameType aMode, double aTime);
  bool SeekNextFrame(SearchFrameType aMode);

  int32_t Read(void* aBuffer, int32_t aCount);
  int32_t PreRead(void* aBuffer, int32_t aCount);
  int32_t Write(const void* aBuffer, int32_t aCount);
  // The bytes from the cursor to the end of the block, in place; valid
  // until the block's contents change or are freed.
  std::span<const uint8_t> FrameBytes();

  bool IsContain(const DRStreamBlockProxyClass& aOther) const;
  void SetFileStream(IZqByteSource* aFileStream);
  // Forgets the stream, which is about to go.
  void ClearFileStream() { p_FileStream = nullptr; }

  // Written by the writer thread, read by the main thread.
  int64_t BlockSize() const { return p_BlockSize.load(); }
  void SetBlockSize(int64_t aSize) { p_BlockSize.store(aSize); }
  int32_t Frames() const { return p_SaveData.Frames; }
  double TimeAtStart() const { return p_SaveData.TimeAtStart; }
  double TimeAtEnd() const { return p_SaveData.TimeAtEnd; }
  void SetTimeAtEnd(double aTime) { p_SaveData.TimeAtEnd = aTime; }
  DRStreamBlockDataType SaveData() const;
  int64_t BlockPosition() const { return p_BlockPosition; }
  void SetBlockPosition(int64_t aPosition) { p_BlockPosition = aPosition; }
  double CurrentTimeAtFrame() const { return p_CurrentTimeAtFrame; }
  int32_t CurrentIndexOfFrame() const { return p_CurrentIndexOfFrame; }
  bool SaveIsOver() const { return p_SaveIsOver; }
  // The writer could not compress or write the block: it holds nothing.
  bool WriteFailed() const { return p_WriteFailed.load(); }
  void SetWriteFailed() { p_WriteFailed.store(true); }

  // The lock shared by every block: closing a block and linking the block
  // times happen under it.
  static std::mutex& BlockLock();

 private:
  void CloseLocked(DRStreamWriterThreadClass& aWriter);
  DRStreamBlockInstanceClass& LoadedInstance();

  DRStreamBlockDataType p_SaveData;
  std::atomic<int64_t> p_BlockSize{0};
  std::unique_ptr<DRStreamBlockInstanceClass> p_BlockInstance;
  int64_t p_BlockPosition = 0;
  int32_t p_BlockMaxSize = DRBlockMaxSize;
  double p_CurrentTimeAtFrame = 0;
  int32_t p_CurrentIndexOfFrame = 0;
  IZqByteSource* p_FileStream;
  bool p_SaveIsOver = false;
  std::atomic<bool> p_WriteFailed{false};
  std::string p_LoadError;
};

// The blocks of a recording, ordered by time.
class DRStreamBlockProxyListClass {
 public:
  int32_t Count() const { return static_cast<int32_t>(p_Items.size()); }
  DRStreamBlockProxyClass& Item(int32_t aIndex) { return *p_Items.at(static_cast<size_t>(aIndex)); }
  const DRStreamBlockProxyClass& Item(int32_t aIndex) const {
    return *p_Items.at(static_cast<size_t>(aIndex));
  }
  DRStreamBlockProxyClass& Add(std::unique_ptr<DRStreamBlockProxyClass> aBlock);
  void Delete(int32_t aIndex);
  void Clear();

  // The last block while it is open, else a new block starting at aTime.
  DRStreamBlockProxyClass& GetWriteBlockProxy(double aTime, IZqByteSource* aFileStream);
  // -1 for a block not in the list.
  int32_t IndexOfBlockProxy(const DRStreamBlockProxyClass* aBlock) const;
  // The block covering recording time aTime (a border time belongs to the
  // later block), or -1.
  int32_t FindBlockAt(double aTime) const;

  // Links the block times, closes every block and flushes the writer.
  void AllClose(DRStreamWriterThreadClass& aWriter);
  // Gives the blocks positions back to back from aFirstPosition.
  void AssignPositions(int64_t aFirstPosition);
  void AllFreeInstance();
  std::pair<int32_t, int32_t> CasheRange(int32_t aMax, int32_t aCurrent) const;
  void MakeCache(int32_t aMax, int32_t aCurrent);
  void SetFileStream(IZqByteSource* aFileStream);
  void ClearFileStream();
  // The first block ending after aStartTime + epsilon, or 0 when none does.
  int32_t GetNumberOfStartBlock(double aStartTime) const;

  double TotalTimes() const;
  int64_t TotalSize() const;

 private:
  std::vector<std::unique_ptr<DRStreamBlockProxyClass>> p_Items;
  mutable std::unordered_map<const DRStreamBlockProxyClass*, int32_t> p_Indices;
  mutable bool p_IndicesValid = false;
};
