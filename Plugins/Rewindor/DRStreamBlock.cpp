/*
 * Holds recorded frames in memory, packs them with zlib and finds them again by time or index.
 * While recording, the list hands out its open last block, frames are added and written to it, and
 * EndFrame passes it to the writer thread once it is large enough; AllClose does so for the rest.
 * For replay a proxy starts with its index entry alone and decodes its contents from the byte
 * source on first use. Positions follow from the block sizes, so AssignPositions needs those sizes
 * to be final. Closing and time linking share one lock across the blocks.
 */
#include "DRStreamBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "DRStreamWriterThread.h"

namespace {

// Eight bytes of start time and four of position. The in-memory struct also has an end time, so
// its sizeof must not be used for the stored form.
constexpr size_t kFrameEntrySize = 12;

bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= DREpsilon; }

// A frame or block with span [start, end] lies wholly before time t.
bool EndsBefore(double aEnd, double aTime) { return aEnd < aTime - DREpsilon; }

}  // namespace

// ---------------------------------------------------------------- contents

void DRStreamBlockInstanceClass::AddFrame(double aTime) {
  // The end of a frame is known only when the next one starts; until then the new frame ends where
  // it starts. Frames at 0 and 0.1 with 100 bytes between them become {0, 0.1, 0} and {0.1, 0.1,
  // 100}.
  if (!p_FrameInfo.empty()) p_FrameInfo.back().TimeAtEnd = aTime;
  p_FrameInfo.push_back({aTime, aTime, static_cast<int32_t>(p_Position)});
}

int32_t DRStreamBlockInstanceClass::Read(void* aBuffer, int32_t aCount) {
  const int32_t n = PreRead(aBuffer, aCount);
  p_Position += static_cast<size_t>(n);
  return n;
}

int32_t DRStreamBlockInstanceClass::PreRead(void* aBuffer, int32_t aCount) const {
  // Testing the cursor here also keeps the unsigned subtraction below from wrapping. Near the end
  // fewer bytes than asked for are copied.
  if (aCount <= 0 || p_Position >= p_Stream.size()) return 0;
  const size_t n = std::min(static_cast<size_t>(aCount), p_Stream.size() - p_Position);
  std::memcpy(aBuffer, p_Stream.data() + p_Position, n);
  return static_cast<int32_t>(n);
}

int32_t DRStreamBlockInstanceClass::Write(const void* aBuffer, int32_t aCount) {
  if (aCount <= 0) return 0;
  const auto* b = static_cast<const uint8_t*>(aBuffer);
  const size_t n = static_cast<size_t>(aCount);
  // Writing starts at the cursor, not at the end: after a Seek it overwrites existing bytes, and
  // the stream grows only by what reaches past its end.
  if (p_Position + n > p_Stream.size()) p_Stream.resize(p_Position + n);
  std::memcpy(p_Stream.data() + p_Position, b, n);
  p_Position += n;
  return aCount;
}

void DRStreamBlockInstanceClass::Seek(double aTime, double& aTimeAtStart, int32_t& aIndex) {
  // The binary search relies on frame end times that never decrease. It finds the first frame that
  // does not end before aTime, which is also the first frame for a time before the recording.
  auto it = std::partition_point(p_FrameInfo.begin(), p_FrameInfo.end(),
                                 [&](const DRStreamFrameInfoType& e) { return EndsBefore(e.TimeAtEnd, aTime); });
  if (it == p_FrameInfo.end()) throw EZqError("Frame seek error: no frame at the time");
  // With frames [0, 1] and [1, 2] and time 1, the search stops at the first one, because its end
  // is not before 1; this step moves on to the second.
  if (NearlyEqual(aTime, it->TimeAtEnd) && it + 1 != p_FrameInfo.end() &&
      NearlyEqual(aTime, (it + 1)->TimeAtStart))
    ++it;
  aIndex = static_cast<int32_t>(it - p_FrameInfo.begin());
  aTimeAtStart = it->TimeAtStart;
  p_Position = static_cast<size_t>(it->PositionAtStart);
}

void DRStreamBlockInstanceClass::Seek(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= Frames()) throw EZqError("Index error of frame info ");
  p_Position = static_cast<size_t>(p_FrameInfo[static_cast<size_t>(aIndex)].PositionAtStart);
}

// Counts the bytes before compression, so the limit in EndFrame applies to the memory a block
// takes and not to its size on disk.
int64_t DRStreamBlockInstanceClass::StreamSize() const {
  return static_cast<int64_t>(p_Stream.size()) + static_cast<int64_t>(kFrameEntrySize * p_FrameInfo.size()) + 4;
}

DRStreamFrameInfoType DRStreamBlockInstanceClass::GetFrame(int32_t aIndex) const {
  // An index out of range gives an entry of zeros instead of an error, which also covers index -1
  // when there are no frames.
  if (aIndex < 0 || aIndex >= Frames()) return {};
  return p_FrameInfo[static_cast<size_t>(aIndex)];
}

void DRStreamBlockInstanceClass::SetFrame(int32_t aIndex, const DRStreamFrameInfoType& aEntry) {
  if (aIndex < 0 || aIndex >= Frames()) return;
  p_FrameInfo[static_cast<size_t>(aIndex)] = aEntry;
}

std::vector<uint8_t> DRStreamBlockInstanceClass::Encode() const {
  if (p_FrameInfo.empty() || p_Stream.empty()) return {};
  const size_t head = 4 + kFrameEntrySize * p_FrameInfo.size();
  const uLong rawSize = p_Stream.size();
  // compressBound gives the worst case, so one compress2 call is enough. packed goes in as the
  // room available and comes back as the bytes used, by which out is then trimmed. With two frames
  // the zlib data start at offset 4 + 2 * 12 = 28.
  uLongf packed = compressBound(rawSize);
  std::vector<uint8_t> out(head + packed);
  ZqPutLE(out.data(), static_cast<int32_t>(p_FrameInfo.size()));
  uint8_t* entry = out.data() + 4;
  for (const DRStreamFrameInfoType& f : p_FrameInfo) {
    ZqPutLE(entry, f.TimeAtStart);
    ZqPutLE(entry + 8, f.PositionAtStart);
    entry += kFrameEntrySize;
  }
  const int rc = compress2(out.data() + head, &packed, p_Stream.data(), rawSize, Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw EZqError("zlib cannot compress the block (" + std::to_string(rc) + ")");
  out.resize(head + packed);
  return out;
}

void DRStreamBlockInstanceClass::Decode(IZqByteSource& aSource, uint64_t aPosition, uint64_t aSize) {
  DecodeFrom(aSource, aPosition, &aSize);
}

uint64_t DRStreamBlockInstanceClass::DecodeUnsized(IZqByteSource& aSource, uint64_t aPosition) {
  return DecodeFrom(aSource, aPosition, nullptr);
}

// With a size, the block must lie inside the source and its zlib stream must end exactly at that
// size. With null, the rest of the source is the limit and bytes after the zlib stream are left
// alone.
uint64_t DRStreamBlockInstanceClass::DecodeFrom(IZqByteSource& aSource, uint64_t aPosition,
                                                const uint64_t* aSize) {
  // The old contents go first and the new ones are built in locals, so a failure at any step
  // leaves the block empty and not half filled.
  p_Stream.clear();
  p_FrameInfo.clear();
  p_Position = 0;
  try {
    DRReader reader(aSource, aPosition);
    // A block of known size must lie inside the source.
    if (aSize && *aSize > reader.Remaining())
      throw EDRFormatError("The block of " + std::to_string(*aSize) + " bytes at offset " +
                           std::to_string(aPosition) + " runs past the end of the file (" +
                           std::to_string(reader.Size()) + " bytes)");
    const uint64_t limit = aSize ? *aSize : reader.Remaining();
    if (limit < 4) throw EDRFormatError("The block at offset " + std::to_string(aPosition) + " is cut short");
    const int32_t n = reader.Int32("the block's frame count");
    if (n <= 0) throw EDRFormatError("The block at offset " + std::to_string(aPosition) +
                                     " has no frames (count " + std::to_string(n) + ")");
    // Checked before the vector is allocated, so a wrong count cannot ask for huge memory.
    // Dividing instead of multiplying avoids overflow: a limit of 100 bytes allows (100 - 4) / 12
    // = 8 frames.
    if (static_cast<uint64_t>(n) > (limit - 4) / kFrameEntrySize)
      throw EDRFormatError("The block's frame count (" + std::to_string(n) + ") needs more than its " +
                           std::to_string(limit) + " bytes");
    std::vector<DRStreamFrameInfoType> frames(static_cast<size_t>(n));
    for (size_t i = 0; i < frames.size(); ++i) {
      frames[i].TimeAtStart = reader.Double("the block's frame index");
      frames[i].PositionAtStart = reader.Int32("the block's frame index");
      const bool finite = std::isfinite(frames[i].TimeAtStart);
      // Equal neighbours are accepted, since a frame may have no bytes or share its time. Starting
      // at 0 and never decreasing also rules out negative positions.
      const bool ordered = i == 0 ? frames[i].PositionAtStart == 0
                                  : frames[i].PositionAtStart >= frames[i - 1].PositionAtStart &&
                                        frames[i].TimeAtStart >= frames[i - 1].TimeAtStart;
      if (!finite || !ordered)
        throw EDRFormatError("Frame " + std::to_string(i) + " of the block at offset " +
                             std::to_string(aPosition) + " is out of order");
    }
    // Starts at 0 and 0.1 give the first frame the end 0.1 and the last one the end 1000000000.1.
    for (size_t i = 0; i + 1 < frames.size(); ++i) frames[i].TimeAtEnd = frames[i + 1].TimeAtStart;
    frames.back().TimeAtEnd = frames.back().TimeAtStart + DRLastFrameSpan;

    // Inflate, window by window, to the end of the zlib stream.
    const uint64_t packedStart = reader.Position();
    // What the header leaves for zlib data: a block of 100 bytes with two frames has 100 - 28 =
    // 72. The frame count check above keeps this from going below zero.
    const uint64_t packedLimit = limit - (packedStart - aPosition);
    // Zeroing selects zlib's default allocator and starts with no input, so the first pass of the
    // loop fetches a window.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EZqError("zlib cannot start inflating");
    std::vector<uint8_t> raw;
    uint64_t consumed = 0;
    int rc = Z_OK;
    uint8_t chunk[65536];
    try {
      while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
          if (consumed >= packedLimit)
            throw EDRFormatError("The block at offset " + std::to_string(aPosition) + " is cut short");
          const size_t want = static_cast<size_t>(std::min<uint64_t>(packedLimit - consumed, 1 << 20));
          // A view may be shorter than asked for, because consumed advances by what was returned.
          // An empty one has to end the loop, which would otherwise never progress.
          std::span<const uint8_t> view = aSource.View(packedStart + consumed, want);
          if (view.empty())
            throw EDRFormatError("The block at offset " + std::to_string(aPosition) + " is cut short");
          // zlib declares its input pointer without const but does not write through it.
          z.next_in = const_cast<Bytef*>(view.data());
          z.avail_in = static_cast<uInt>(view.size());
          consumed += view.size();
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR means that no progress was possible with these buffers, so it is not yet bad
        // data. Other codes, including a request for a preset dictionary, are refused.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
          throw EDRFormatError("The block at offset " + std::to_string(aPosition) + " has bad zlib data" +
                               (z.msg ? std::string(": ") + z.msg : std::string()));
        const size_t got = sizeof chunk - z.avail_out;
        // Tested before the insert, so raw never grows past the limit however well the data are
        // packed. Exactly 64 MiB still passes.
        if (raw.size() + got > DRMaxInflatedBlockSize)
          throw EDRFormatError("The block at offset " + std::to_string(aPosition) +
                               " inflates beyond 64 MiB and is refused");
        raw.insert(raw.end(), chunk, chunk + got);
        // Input is left but nothing came out, so another pass would meet the same state and the
        // loop would not end.
        if (rc == Z_BUF_ERROR && z.avail_in != 0 && got == 0)
          throw EDRFormatError("The block at offset " + std::to_string(aPosition) + " has bad zlib data");
      }
    } catch (...) {
      inflateEnd(&z);
      throw;
    }
    // consumed counts whole windows, including input that zlib did not take: a window of 72 bytes
    // with 5 unread gives 67.
    const uint64_t used = consumed - z.avail_in;
    inflateEnd(&z);
    if (aSize && used != packedLimit)
      throw EDRFormatError("The block at offset " + std::to_string(aPosition) + " holds " +
                           std::to_string(packedLimit - used) + " bytes after its zlib data");
    // Positions never decrease, so testing the last one covers the others. A position equal to the
    // size is valid for a last frame without bytes.
    if (static_cast<uint64_t>(frames.back().PositionAtStart) > raw.size())
      throw EDRFormatError("The frame index of the block at offset " + std::to_string(aPosition) +
                           " points past its " + std::to_string(raw.size()) + " bytes");
    p_Stream = std::move(raw);
    p_FrameInfo = std::move(frames);
    return (packedStart - aPosition) + used;
  } catch (...) {
    p_Stream.clear();
    p_FrameInfo.clear();
    throw;
  }
}

// ---------------------------------------------------------------- proxy

std::mutex& DRStreamBlockProxyClass::BlockLock() {
  static std::mutex lock;
  return lock;
}

DRStreamBlockProxyClass::DRStreamBlockProxyClass(IZqByteSource* aFileStream, double aTimeAtStart)
    : p_FileStream(aFileStream) {
  p_SaveData.TimeAtStart = p_SaveData.TimeAtEnd = aTimeAtStart;
}

std::unique_ptr<DRStreamBlockProxyClass> DRStreamBlockProxyClass::LoadBlockData(DRReader& aReader,
                                                                                IZqByteSource* aFileStream) {
  // The size is read alone because the end marker has no further fields behind it.
  const int64_t size = aReader.Int64("the block index");
  if (size == -1) return nullptr;
  DRStreamBlockDataType d;
  d.BlockSize = size;
  d.Frames = aReader.Int32("the block index");
  d.TimeAtStart = aReader.Double("the block index");
  d.TimeAtEnd = aReader.Double("the block index");
  // Ten frames need at least 4 + 12 * 10 = 124 bytes. The 64-bit product cannot overflow for any
  // frame count.
  if (d.Frames <= 0 || d.BlockSize < 4 + static_cast<int64_t>(kFrameEntrySize) * d.Frames)
    throw EDRFormatError("A block index entry of " + std::to_string(d.Frames) + " frames in " +
                         std::to_string(d.BlockSize) + " bytes cannot be a block");
  if (!std::isfinite(d.TimeAtStart) || !std::isfinite(d.TimeAtEnd))
    throw EDRFormatError("A block index entry has no valid times");
  // An index entry stores no position. The 0 stands in until SetBlockPosition or AssignPositions
  // gives the real one, which must happen before the contents are loaded.
  return CreateWritten(aFileStream, d, 0);
}

std::unique_ptr<DRStreamBlockProxyClass> DRStreamBlockProxyClass::CreateWritten(IZqByteSource* aFileStream,
                                                                                const DRStreamBlockDataType& aData,
                                                                                int64_t aPosition) {
  auto block = std::make_unique<DRStreamBlockProxyClass>(aFileStream, aData.TimeAtStart);
  block->p_SaveData = aData;
  block->p_BlockSize.store(aData.BlockSize);
  block->p_BlockPosition = aPosition;
  // Marks the block as finished, so EndFrame and Close do not queue it and GetWriteBlockProxy does
  // not add frames to it.
  block->p_SaveIsOver = true;
  return block;
}

void DRStreamBlockProxyClass::WriteBlockData(DRWriter& aWriter) const {
  // Taken from the atomic and not from p_SaveData, because SetBlockSize updates only the atomic.
  aWriter.Int64(BlockSize());
  aWriter.Int32(p_SaveData.Frames);
  aWriter.Double(p_SaveData.TimeAtStart);
  aWriter.Double(p_SaveData.TimeAtEnd);
}

DRStreamBlockDataType DRStreamBlockProxyClass::SaveData() const {
  DRStreamBlockDataType d = p_SaveData;
  d.BlockSize = BlockSize();
  return d;
}

void DRStreamBlockProxyClass::AddFrame(double aTime) {
  if (!p_BlockInstance) p_BlockInstance = std::make_unique<DRStreamBlockInstanceClass>();
  p_BlockInstance->AddFrame(aTime);
  p_CurrentTimeAtFrame = aTime;
  p_CurrentIndexOfFrame = p_BlockInstance->Frames() - 1;
}

void DRStreamBlockProxyClass::EndFrame(DRStreamWriterThreadClass& aWriter) {
  std::lock_guard<std::mutex> lock(BlockLock());
  if (!p_BlockInstance || p_SaveIsOver) return;
  // The end of the last frame is still unknown, so its start serves for now. Frames at 0, 1 and 2
  // give 2, which AllClose later raises to the start of the next block.
  p_SaveData.TimeAtEnd = p_BlockInstance->GetFrame(p_BlockInstance->Frames() - 1).TimeAtStart;
  p_SaveData.Frames = p_BlockInstance->Frames();
  // The size is tested after a whole frame, so frames are not split between blocks and a block may
  // exceed the limit by part of its last frame. CloseLocked is used because the lock is already
  // held and is not recursive.
  if (p_BlockInstance->StreamSize() >= p_BlockMaxSize) CloseLocked(aWriter);
}

void DRStreamBlockProxyClass::Close(DRStreamWriterThreadClass& aWriter) {
  if (!p_BlockInstance || p_SaveIsOver) return;
  p_SaveData.Frames = p_BlockInstance->Frames();
  CloseLocked(aWriter);
}

void DRStreamBlockProxyClass::CloseLocked(DRStreamWriterThreadClass& aWriter) {
  // Set before the job is added, so later calls to EndFrame or Close cannot queue the block twice.
  p_SaveIsOver = true;
  aWriter.AddNewJob(this);
}

bool DRStreamBlockProxyClass::MakeBlockInstance() {
  // A failed load leaves an empty instance with its error text, so later calls give false at once
  // without reading again until FreeBlockInstance clears both.
  if (p_BlockInstance) return p_LoadError.empty();
  p_BlockInstance = std::make_unique<DRStreamBlockInstanceClass>();
  p_LoadError.clear();
  try {
    if (!p_FileStream) throw EDRFormatError("The block has no file to be read from");
    // A negative offset would turn into a huge one in the unsigned cast below.
    if (p_BlockPosition < 0) throw EDRFormatError("The block has a negative offset");
    p_BlockInstance->Decode(*p_FileStream, static_cast<uint64_t>(p_BlockPosition),
                            static_cast<uint64_t>(BlockSize()));
    // SeekNextFrame takes its bounds from the index entry, so both counts must agree.
    if (p_BlockInstance->Frames() != p_SaveData.Frames)
      throw EDRFormatError("The block at offset " + std::to_string(p_BlockPosition) + " holds " +
                           std::to_string(p_BlockInstance->Frames()) + " frames, its index says " +
                           std::to_string(p_SaveData.Frames));
  } catch (const std::exception& e) {
    // Replaced and not just kept, because after a count mismatch the instance holds decoded
    // frames.
    p_BlockInstance = std::make_unique<DRStreamBlockInstanceClass>();
    p_LoadError = e.what();
    return false;
  }
  // Loading puts the cursor on frame 0, where Decode left the stream position too. A cursor from
  // before FreeBlockInstance is lost here.
  const DRStreamFrameInfoType first = p_BlockInstance->GetFrame(0);
  p_CurrentTimeAtFrame = first.TimeAtStart;
  p_CurrentIndexOfFrame = 0;
  return true;
}

void DRStreamBlockProxyClass::FreeBlockInstance() {
  p_BlockInstance.reset();
  p_LoadError.clear();
}

DRStreamBlockInstanceClass& DRStreamBlockProxyClass::LoadedInstance() {
  // The seeks and FrameBytes load on demand through this and raise on failure, whereas Read,
  // PreRead and Write give 0 when the contents are not in memory.
  if (!MakeBlockInstance()) throw EZqError("The block cannot be read: " + p_LoadError);
  return *p_BlockInstance;
}

void DRStreamBlockProxyClass::Seek(double aTime) {
  LoadedInstance().Seek(aTime, p_CurrentTimeAtFrame, p_CurrentIndexOfFrame);
}

void DRStreamBlockProxyClass::Seek(int32_t aIndex) {
  DRStreamBlockInstanceClass& b = LoadedInstance();
  // Raises for a bad index before the cursor fields below are touched.
  b.Seek(aIndex);
  p_CurrentTimeAtFrame = b.GetFrame(aIndex).TimeAtStart;
  p_CurrentIndexOfFrame = aIndex;
}

bool DRStreamBlockProxyClass::SearchFrameFromCurrentTime(SearchFrameType aMode, double aTime) {
  DRStreamBlockInstanceClass& b = LoadedInstance();
  const int32_t step = aMode == SearchFrameType::_stNext ? 1 : -1;
  // The search begins with the current frame, so a time still covered by it changes nothing. On a
  // border it keeps that frame: with [0, 1] and [1, 2], time 1 and the cursor on the first, the
  // first stays, unlike in Seek by time.
  for (int32_t i = p_CurrentIndexOfFrame; i >= 0 && i < b.Frames(); i += step) {
    const DRStreamFrameInfoType f = b.GetFrame(i);
    if (f.TimeAtStart - DREpsilon <= aTime && aTime <= f.TimeAtEnd + DREpsilon) {
      Seek(i);
      return true;
    }
  }
  return false;
}

bool DRStreamBlockProxyClass::SeekNextFrame(SearchFrameType aMode) {
  // Worked out before Seek may load the contents and reset the cursor: from frame 5 of a freed
  // block, _stNext still leads to frame 6. A target outside the block gives false without loading
  // anything.
  const int32_t target = p_CurrentIndexOfFrame + (aMode == SearchFrameType::_stNext ? 1 : -1);
  if (target < 0 || target >= p_SaveData.Frames) return false;
  Seek(target);
  return true;
}

std::span<const uint8_t> DRStreamBlockProxyClass::FrameBytes() {
  DRStreamBlockInstanceClass& b = LoadedInstance();
  // The cursor is capped at the size because subspan must not start past the end; there the result
  // is empty.
  return std::span<const uint8_t>(b.Bytes()).subspan(std::min(b.Position(), b.Bytes().size()));
}

int32_t DRStreamBlockProxyClass::Read(void* aBuffer, int32_t aCount) {
  return p_BlockInstance ? p_BlockInstance->Read(aBuffer, aCount) : 0;
}

int32_t DRStreamBlockProxyClass::PreRead(void* aBuffer, int32_t aCount) {
  return p_BlockInstance ? p_BlockInstance->PreRead(aBuffer, aCount) : 0;
}

int32_t DRStreamBlockProxyClass::Write(const void* aBuffer, int32_t aCount) {
  return p_BlockInstance ? p_BlockInstance->Write(aBuffer, aCount) : 0;
}

bool DRStreamBlockProxyClass::IsContain(const DRStreamBlockProxyClass& aOther) const {
  return TimeAtStart() <= aOther.TimeAtStart() + DREpsilon && TimeAtEnd() >= aOther.TimeAtEnd() - DREpsilon;
}

void DRStreamBlockProxyClass::SetFileStream(IZqByteSource* aFileStream) {
  // Null is ignored, so a stream is dropped only through ClearFileStream.
  if (aFileStream) p_FileStream = aFileStream;
}

// ---------------------------------------------------------------- list

DRStreamBlockProxyClass& DRStreamBlockProxyListClass::Add(std::unique_ptr<DRStreamBlockProxyClass> aBlock) {
  p_Items.push_back(std::move(aBlock));
  p_IndicesValid = false;
  return *p_Items.back();
}

void DRStreamBlockProxyListClass::Delete(int32_t aIndex) {
  // aIndex must be valid, as nothing checks it here. The block is destroyed, so references to it
  // end.
  p_Items.erase(p_Items.begin() + aIndex);
  p_IndicesValid = false;
}

void DRStreamBlockProxyListClass::Clear() {
  p_Items.clear();
  p_IndicesValid = false;
}

DRStreamBlockProxyClass& DRStreamBlockProxyListClass::GetWriteBlockProxy(double aTime, IZqByteSource* aFileStream) {
  // Only the last block can still be open for writing. Once EndFrame has closed it, the next call
  // starts a new block at aTime.
  if (!p_Items.empty() && !p_Items.back()->SaveIsOver()) return *p_Items.back();
  return Add(std::make_unique<DRStreamBlockProxyClass>(aFileStream, aTime));
}

int32_t DRStreamBlockProxyListClass::IndexOfBlockProxy(const DRStreamBlockProxyClass* aBlock) const {
  // The map is rebuilt on the first lookup after a change, so a run of lookups costs one pass over
  // the blocks.
  if (!p_IndicesValid) {
    p_Indices.clear();
    for (size_t i = 0; i < p_Items.size(); ++i) p_Indices[p_Items[i].get()] = static_cast<int32_t>(i);
    p_IndicesValid = true;
  }
  auto it = p_Indices.find(aBlock);
  return it == p_Indices.end() ? -1 : it->second;
}

int32_t DRStreamBlockProxyListClass::FindBlockAt(double aTime) const {
  auto it = std::partition_point(p_Items.begin(), p_Items.end(),
                                 [&](const auto& b) { return EndsBefore(b->TimeAtEnd(), aTime); });
  // Past the last block's end there is nothing to return; a time in a gap is caught below. Blocks
  // [0, 2] and [3, 5] give -1 for 2.5.
  if (it == p_Items.end()) return -1;
  const DRStreamBlockProxyClass& b = **it;
  // The probe {t, t} equals a block that contains it or that it contains.
  const bool contains = b.TimeAtStart() <= aTime + DREpsilon && b.TimeAtEnd() >= aTime - DREpsilon;
  const bool inside = b.TimeAtStart() >= aTime - DREpsilon && b.TimeAtEnd() <= aTime + DREpsilon;
  if (!contains && !inside) return -1;
  // With blocks [0, 3] and [3, 5] and time 3, the search finds the first one and this moves to the
  // second.
  if (NearlyEqual(aTime, b.TimeAtEnd()) && it + 1 != p_Items.end() && NearlyEqual(aTime, (*(it + 1))->TimeAtStart()))
    ++it;
  return static_cast<int32_t>(it - p_Items.begin());
}

void DRStreamBlockProxyListClass::AllClose(DRStreamWriterThreadClass& aWriter) {
  {
    std::lock_guard<std::mutex> lock(DRStreamBlockProxyClass::BlockLock());
    // Closes the gaps between blocks: ends of 2 become 3 when the next block starts at 3. Blocks
    // already written are linked too, since these times belong to the index entry and not to the
    // packed data. The last block keeps its own end.
    for (size_t i = 0; i + 1 < p_Items.size(); ++i) p_Items[i]->SetTimeAtEnd(p_Items[i + 1]->TimeAtStart());
    for (auto& b : p_Items) b->Close(aWriter);
  }
  // Called after the scope has released BlockLock, so waiting here does not keep the lock from
  // other threads.
  aWriter.Flush();
}

void DRStreamBlockProxyListClass::AssignPositions(int64_t aFirstPosition) {
  int64_t position = aFirstPosition;
  for (auto& b : p_Items) {
    // From 100, blocks of 40 and 60 bytes get the positions 100 and 140. A size that changes later
    // would make the positions after it wrong.
    b->SetBlockPosition(position);
    position += b->BlockSize();
  }
}

void DRStreamBlockProxyListClass::AllFreeInstance() {
  for (auto& b : p_Items) b->FreeBlockInstance();
}

std::pair<int32_t, int32_t> DRStreamBlockProxyListClass::CasheRange(int32_t aMax, int32_t aCurrent) const {
  int32_t start = aCurrent, end = aCurrent;
  const int32_t count = Count();
  // Adds up to aMax neighbours to the current block, by turns after and before it, and uses the
  // other side when one is exhausted. With ten blocks and aMax 3, block 5 gives {4, 7} and block 0
  // gives {0, 3}; both ends are included.
  for (int32_t step = 0; step < aMax; ++step) {
    const bool canGrow = end + 1 < count, canLower = start > 0;
    if (step % 2 == 0) {
      if (canGrow) ++end;
      else if (canLower) --start;
    } else {
      if (canLower) --start;
      else if (canGrow) ++end;
    }
  }
  return {start, end};
}

void DRStreamBlockProxyListClass::MakeCache(int32_t aMax, int32_t aCurrent) {
  const auto [start, end] = CasheRange(aMax, aCurrent);
  // aCurrent must be a block of the list, or Item raises. A block that cannot be read does not
  // stop the loop; its LoadError keeps the reason. Blocks outside the range stay as they are.
  for (int32_t i = start; i <= end; ++i) Item(i).MakeBlockInstance();
}

void DRStreamBlockProxyListClass::SetFileStream(IZqByteSource* aFileStream) {
  for (auto& b : p_Items) b->SetFileStream(aFileStream);
}

void DRStreamBlockProxyListClass::ClearFileStream() {
  // Contents in memory remain usable. Loading a block after this fails with a load error instead
  // of touching a source that is gone.
  for (auto& b : p_Items) b->ClearFileStream();
}

int32_t DRStreamBlockProxyListClass::GetNumberOfStartBlock(double aStartTime) const {
  // With blocks [0, 3] and [3, 5], a start time of 3 gives block 1, because the first one does not
  // end later than that.
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i]->TimeAtEnd() > aStartTime + DREpsilon) return static_cast<int32_t>(i);
  return 0;
}

double DRStreamBlockProxyListClass::TotalTimes() const {
  // The last block's end on the recording's time line, not a sum of block lengths.
  return p_Items.empty() ? 0.0 : p_Items.back()->TimeAtEnd();
}

int64_t DRStreamBlockProxyListClass::TotalSize() const {
  int64_t total = 0;
  // Adds the packed sizes; a block whose size has not been set yet counts as 0.
  for (const auto& b : p_Items) total += b->BlockSize();
  return total;
}
