/*
 * Records timed frames into blocks of a temporary file, replays them by seeking, and turns the
 * result into a saved recording or loads one back. Open picks the mode; while writing,
 * LogStartFrame chooses p_CurrentBlock, the Write overloads fill it, and a separate writer takes
 * the finished blocks to disk. Close must run before a save, because it settles which blocks
 * reached the file and where they lie. p_BlockProxies, the index of blocks, outlives the stream,
 * so saving, replaying and continuing a recording all work from it after Close. Saving copies the
 * block bytes unchanged between the other sections; loading checks the index against those bytes
 * and keeps the readable front part.
 */
#include "DRStreamManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "Vcl/Dialogs.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqStrings.h"

namespace fs = std::filesystem;

namespace {

// The table follows the magic (16 bytes), version (4), time offset (8) and project GUID (16): 16 +
// 4 + 8 + 16 = 44. Nine offsets of 8 bytes end at 116, inside the 128-byte header.
constexpr size_t kOffsetTableStart = 44;
constexpr size_t kMagicSize = 16;

// A recording written by a newer version of the recorder.
class EDRVersionTooNew : public EZqError {
 public:
  EDRVersionTooNew() : EZqError("Cannot read the file. because a version is new.") {}
};

// Kept apart from the exception, so that each caller decides whether the user sees a dialog.
void ShowVersionTooNew() {
  TaskMessageDlg("Open Error", "Cannot read the file. because a version is new.", mtError, {mbOK}, 0);
}

bool FileExists(const std::string& aName) {
  // The error_code overload makes an unreachable or forbidden path count as missing instead of
  // throwing.
  std::error_code ec;
  return !aName.empty() && fs::is_regular_file(aName, ec);
}

// Creates a new, empty file named aPrefix + 4 hex digits + aSuffix in
// aFolder; O_EXCL makes the name ours even when others race for it.
std::string CreateUniqueFile(const std::string& aFolder, const std::string& aPrefix, const std::string& aSuffix) {
  // Clock and process id only spread the starting points, so that two processes rarely try the
  // same names; uniqueness itself comes from O_EXCL below.
  const auto seed = static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<uint64_t>(::getpid()) << 8));
  // Walks the 16-bit numbers once from the seed, wrapping round, with 0 replaced by 1. A seed
  // ending in FFFE tries FFFE, FFFF, 1, 1, 2 and so on.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    char hex[8];
    // The number is not padded with zeros, so the name carries one to four digits.
    std::snprintf(hex, sizeof hex, "%X", ((seed + i) & 0xFFFFu) == 0 ? 1u : (seed + i) & 0xFFFFu);
    const std::string name = (fs::path(aFolder) / (aPrefix + hex + aSuffix)).string();
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      // The empty file stays on disk to hold the name; the caller opens it again by that name.
      return name;
    }
    // Only a taken name is worth another try. A missing folder or a full disk would fail for every
    // name, so it is reported at once.
    if (errno != EEXIST)
      throw EZqError("Cannot create a file in \"" + aFolder + "\": " + std::strerror(errno));
  }
  throw EZqError("Cannot find a free file name in \"" + aFolder + "\"");
}

// A save killed midway leaves its hidden temporary beside the target: those
// of the folder's recordings whose writer is gone are removed.
void RemoveLeftoversBeside(const std::string& aFileName) {
  const fs::path file(aFileName);
  const std::string extension = file.extension().string();
  // A bare file name has no parent path and means the current directory. Without an extension the
  // whole file name serves as the ending to look for.
  ZqRemoveLeftoverTemporaries(file.has_parent_path() ? file.parent_path() : fs::path("."),
                              extension.empty() ? file.filename().string() : extension);
}

// Whether the block the index entry describes starts where the entry puts
// it: its frame count, and its first frame at the start of its bytes.
bool BlockHeadMatches(DRReader& aReader, const DRStreamBlockProxyClass& aBlock) {
  // Expects an int32 frame count, then the first frame's double and int32, the latter 0 for a
  // block's first frame. It moves the reader, so callers must set the position again before
  // reading on. A format error on the way counts as no match.
  try {
    aReader.SetPosition(static_cast<uint64_t>(aBlock.BlockPosition()), "a block");
    if (aReader.Int32("a block's frame count") != aBlock.Frames()) return false;
    aReader.Double("a block's first frame");
    return aReader.Int32("a block's first frame") == 0;
  } catch (const EDRFormatError&) {
    return false;
  }
}

std::string ReadMagic(DRReader& aReader) {
  char magic[kMagicSize];
  aReader.Bytes(magic, sizeof magic, "the file's header");
  // A magic that fills all 16 bytes has no terminator, so the length is bounded by the buffer.
  return std::string(magic, strnlen(magic, sizeof magic));
}

// The two failures differ in type on purpose: too new is its own class, which callers catch to
// show the dialog, while too old is an ordinary format error.
void CheckVersion(int32_t aVersion) {
  if (aVersion > DRFileVersionCurrent) throw EDRVersionTooNew();
  if (aVersion < DRFileVersionOldest)
    throw EDRFormatError("Error file kind: version " + std::to_string(aVersion) + " is no recording version");
}

// The header's offsets of aVersion, -1 for the sections it lacks; every
// offset must lie inside the file.
std::array<int64_t, DRFileStreamPositionCount> ReadOffsets(DRReader& aReader, int32_t aVersion) {
  // Sections a version lacks take no room in the table, so the offsets read are packed. A version
  // 10002 file holds six: ModelInfo, Context, BlockData, BinaryData, Chapter and Weather. The
  // values are returned as read; LoadFile checks their range.
  std::array<int64_t, DRFileStreamPositionCount> offsets;
  offsets.fill(-1);
  for (int s = 0; s < DRFileStreamPositionCount; ++s) {
    if (!DRVersionHasSection(aVersion, static_cast<FileStreamPosition>(s))) continue;
    offsets[static_cast<size_t>(s)] = aReader.Int64("the header's section offsets");
  }
  return offsets;
}

// Indexed by the value of FileStreamPosition, so the order here must follow that enum.
constexpr const char* kSectionNames[DRFileStreamPositionCount] = {
    "the ModelInfo section", "the ModelResource section", "the Context section",
    "the VisualOptions section", "the BlockData section", "the BinaryData section",
    "the Chapter section", "the Weather section", "the Appendix section"};

// The content object that keeps a section, or none for BlockData and
// BinaryData.
std::optional<DRContentType> ContentOf(FileStreamPosition aSection) {
  // WriteFile and LoadFile dereference the result without a test, so they may ask only for
  // sections that have a content object.
  switch (aSection) {
    case FileStreamPosition::_fpModelInfo: return DRContentType::_drcModelManager;
    case FileStreamPosition::_fpModelResource: return DRContentType::_drcModelResource;
    case FileStreamPosition::_fpContext: return DRContentType::_drcContextList;
    case FileStreamPosition::_fpVisualOptions: return DRContentType::_drcVisualOptions;
    case FileStreamPosition::_fpChapter: return DRContentType::_drcChapterList;
    case FileStreamPosition::_fpWeather: return DRContentType::_drcWeatherList;
    case FileStreamPosition::_fpAppendix: return DRContentType::_drcAppendix;
    case FileStreamPosition::_fpBlockData:
    case FileStreamPosition::_fpBinaryData: break;
  }
  return std::nullopt;
}

// What a missing content object saves: its empty form.
void SaveEmptySection(FileStreamPosition aSection, DRWriter& aWriter) {
  switch (aSection) {
    case FileStreamPosition::_fpVisualOptions: DRVisualOptionsCollectionClass().SaveToStream(aWriter); break;
    case FileStreamPosition::_fpWeather: DRWeatherListClass().SaveToStream(aWriter); break;
    case FileStreamPosition::_fpAppendix: DRAppendixClass().SaveToStream(aWriter); break;
    // For the remaining sections a single int32 zero stands for no content.
    default: aWriter.Int32(0); break;
  }
}

}  // namespace

// For example, version 10003 has 7 sections: the four present in each version, Chapter, Weather
// and Appendix.
int DRSectionCountOfVersion(int32_t aVersion) {
  int n = 0;
  for (int s = 0; s < DRFileStreamPositionCount; ++s)
    if (DRVersionHasSection(aVersion, static_cast<FileStreamPosition>(s))) ++n;
  return n;
}

// Decides which offsets ReadOffsets takes from the header and which sections LoadFile reads. A
// wrong threshold shifts every later offset of the affected versions, so an existing one must not
// change.
bool DRVersionHasSection(int32_t aVersion, FileStreamPosition aSection) {
  switch (aSection) {
    case FileStreamPosition::_fpModelResource: return aVersion >= 10004;
    case FileStreamPosition::_fpVisualOptions: return aVersion >= 10007;
    case FileStreamPosition::_fpChapter:
    case FileStreamPosition::_fpWeather: return aVersion >= 10001;
    case FileStreamPosition::_fpAppendix: return aVersion >= 10003;
    default: return true;
  }
}

// ---------------------------------------------------------------- life

DRStreamManagerClass::DRStreamManagerClass() : p_Writer(Create<DRStreamWriterThreadClass>()) {}

// Close comes first because it still needs the writer, and the writer goes before the stream it
// writes to. An exception must not leave a destructor, so a failed Close is swallowed and the
// cleanup goes on.
DRStreamManagerClass::~DRStreamManagerClass() {
  try {
    Close();
  } catch (const std::exception&) {
  }
  p_Writer.reset();
  p_BlockProxies.Clear();
  FreeStream();
  DeleteTemporaryFile();
}

// An installed factory replaces the plain file stream, but only here: saving, PreLoad and recovery
// construct their own streams directly.
std::unique_ptr<DRFileStream> DRStreamManagerClass::OpenStream(const std::string& aFileName,
                                                               DRFileStream::Mode aMode) {
  if (p_Factory) return p_Factory(aFileName, aMode);
  return std::make_unique<DRFileStream>(aFileName, aMode);
}

void DRStreamManagerClass::FreeStream() {
  // The blocks hold a pointer to the stream, so they must let go of it before it is destroyed.
  p_BlockProxies.ClearFileStream();
  p_FileStream.reset();
}

std::string DRStreamManagerClass::NewTemporaryFileName() const {
  std::string folder = p_WorkFolder;
  if (folder.empty()) folder = fs::temp_directory_path().string();
  // This creates the file as well as naming it, for example DRe1F.tmp, so each call leaves an
  // empty file behind.
  return CreateUniqueFile(folder, "DRe", ".tmp");
}

// ---------------------------------------------------------------- open and close

void DRStreamManagerClass::Open(ProcessStateType aMode) {
  // The writer may still use the stream: close the blocks and flush first.
  if (p_ProcessState == ProcessStateType::_psWriteOpen || p_ProcessState == ProcessStateType::_psReadOpen)
    Close();
  if (p_ProcessState != ProcessStateType::_psClose) return;
  p_CurrentBlock = nullptr;
  switch (aMode) {
    case ProcessStateType::_psWriteOpen: {
      // Must run while p_CurrentFileName still names the previous temporary; after the next line
      // that name is lost.
      DeleteTemporaryFile();
      p_CurrentFileName = NewTemporaryFileName();
      p_BlockProxies.Clear();
      p_FileStream = OpenStream(p_CurrentFileName, DRFileStream::Mode::ReadWrite);
      p_CurrentFileType = FileType::_ftTemporary;
      p_ProcessState = ProcessStateType::_psWriteOpen;
      p_TimeOffset = 0;
      p_version = DRFileVersionCurrent;
      p_LostSeconds = 0;
      p_Writer->SetFileStream(p_FileStream.get(), 0);
      if (!p_Writer->IsRunning()) p_Writer->Start();
      break;
    }
    case ProcessStateType::_psReadOpen:
      // Without a file the state still becomes read-open, only with no stream behind it.
      if (FileExists(p_CurrentFileName)) {
        p_FileStream = OpenStream(p_CurrentFileName, DRFileStream::Mode::Read);
        p_BlockProxies.SetFileStream(p_FileStream.get());
      }
      p_ProcessState = ProcessStateType::_psReadOpen;
      break;
    // Continues an existing temporary recording. Without one it starts a fresh recording through
    // the write case; either way the state ends as _psWriteOpen.
    case ProcessStateType::_psRewriteOpen: {
      if (p_CurrentFileType != FileType::_ftTemporary || !FileExists(p_CurrentFileName)) {
        Open(ProcessStateType::_psWriteOpen);
        break;
      }
      p_FileStream = OpenStream(p_CurrentFileName, DRFileStream::Mode::ReadWrite);
      // New blocks follow the last complete one; anything after it goes.
      int64_t end = 0;
      // With the last block at 5000 and 1200 bytes long, the file is cut to 6200 and the writer
      // goes on from there. With no blocks the file is emptied.
      if (p_BlockProxies.Count() > 0) {
        const DRStreamBlockProxyClass& last = p_BlockProxies.Item(p_BlockProxies.Count() - 1);
        end = last.BlockPosition() + last.BlockSize();
      }
      p_FileStream->Truncate(static_cast<uint64_t>(end));
      p_BlockProxies.SetFileStream(p_FileStream.get());
      p_Writer->SetFileStream(p_FileStream.get(), static_cast<uint64_t>(end));
      if (!p_Writer->IsRunning()) p_Writer->Start();
      p_CurrentFileType = FileType::_ftTemporary;
      p_ProcessState = ProcessStateType::_psWriteOpen;
      // p_LostSeconds is left alone here, unlike in a fresh recording, so seconds lost earlier
      // still show up when the recording is saved.
      p_TimeOffset = 0;
      p_version = DRFileVersionCurrent;
      break;
    }
    case ProcessStateType::_psClose: break;
  }
  p_CurrentBlock = nullptr;
}

// File name, file type and block index survive, which is what lets SaveToFile, replay and a
// rewrite follow. Closing when nothing is open does nothing.
void DRStreamManagerClass::Close() {
  if (p_ProcessState == ProcessStateType::_psWriteOpen) {
    if (p_CurrentBlock) LogEndFrame();
    p_BlockProxies.AllClose(*p_Writer);
    // The writer is detached before the failure marks are read and before FreeStream destroys the
    // stream it was given.
    p_Writer->SetFileStream(nullptr, 0);
    // Failed blocks must leave the index before positions are assigned, so that the positions
    // count only the blocks that were written.
    DropFailedBlocks();
    p_BlockProxies.AssignPositions(0);
  } else if (p_ProcessState == ProcessStateType::_psReadOpen) {
    p_BlockProxies.AllFreeInstance();
  } else {
    return;
  }
  FreeStream();
  p_CurrentBlock = nullptr;
  p_CurrentTime = 0;
  p_ProcessState = ProcessStateType::_psClose;
}

void DRStreamManagerClass::DropFailedBlocks() {
  // The index moves on only past a kept block, since a deletion slides the next one into the same
  // place.
  for (int32_t i = 0; i < p_BlockProxies.Count();) {
    DRStreamBlockProxyClass& b = p_BlockProxies.Item(i);
    if (!b.WriteFailed()) {
      ++i;
      continue;
    }
    // With blocks 0-10, 10-20 and 20-30 and the middle one failed, 10 seconds are lost and the
    // first block then ends at 20. Several failures in a row keep extending the same earlier
    // block.
    p_LostSeconds += std::max(0.0, b.TimeAtEnd() - b.TimeAtStart());
    // The block before covers the gap, so replay shows its last frame there.
    if (i > 0) p_BlockProxies.Item(i - 1).SetTimeAtEnd(b.TimeAtEnd());
    p_BlockProxies.Delete(i);
  }
}

void DRStreamManagerClass::Clear() {
  p_BlockProxies.Clear();
  // The pointer led into the list just emptied.
  p_CurrentBlock = nullptr;
}

// ---------------------------------------------------------------- frames

void DRStreamManagerClass::LogStartFrame(double aTime) {
  // Outside recording the call is ignored, so callers may log frames without asking for the state.
  if (p_ProcessState != ProcessStateType::_psWriteOpen) return;
  // A frame the caller left open is ended first, so frames never nest.
  if (p_CurrentBlock) LogEndFrame();
  p_CurrentBlock = &p_BlockProxies.GetWriteBlockProxy(aTime, p_FileStream.get());
  p_CurrentBlock->AddFrame(aTime);
  p_CurrentTime = aTime;
}

void DRStreamManagerClass::LogEndFrame() {
  if (p_CurrentBlock) p_CurrentBlock->EndFrame(*p_Writer);
  // With no current block the Write overloads do nothing, so data written between two frames is
  // discarded.
  p_CurrentBlock = nullptr;
}

namespace {
template <class T>
int32_t ReadField(DRStreamBlockProxyClass* aBlock, T& aValue) {
  if (!aBlock) return 0;
  uint8_t b[sizeof(T)] = {};
  const int32_t n = aBlock->Read(b, sizeof(T));
  // A short read leaves aValue as it was; the returned byte count is how the caller notices.
  if (n == static_cast<int32_t>(sizeof(T))) aValue = ZqGetLE<T>(b);
  return n;
}
template <class T>
void WriteField(DRStreamBlockProxyClass* aBlock, T aValue) {
  if (!aBlock) return;
  uint8_t b[sizeof(T)];
  // Fields are stored little-endian whatever the host, matching ZqGetLE in ReadField.
  ZqPutLE(b, aValue);
  aBlock->Write(b, sizeof(T));
}
}  // namespace

int32_t DRStreamManagerClass::Read(int32_t& aValue) { return ReadField(p_CurrentBlock, aValue); }
int32_t DRStreamManagerClass::Read(uint32_t& aValue) { return ReadField(p_CurrentBlock, aValue); }
int32_t DRStreamManagerClass::Read(double& aValue) { return ReadField(p_CurrentBlock, aValue); }
int32_t DRStreamManagerClass::Read(float& aValue) { return ReadField(p_CurrentBlock, aValue); }
int32_t DRStreamManagerClass::Read(uint16_t& aValue) { return ReadField(p_CurrentBlock, aValue); }
int32_t DRStreamManagerClass::Read(bool& aValue) {
  uint8_t b = 0;
  const int32_t n = ReadField(p_CurrentBlock, b);
  // Stored as one byte; anything but 0 reads as true.
  if (n == 1) aValue = b != 0;
  return n;
}
int32_t DRStreamManagerClass::Read(void* aBuffer, int32_t aCount) {
  return p_CurrentBlock ? p_CurrentBlock->Read(aBuffer, aCount) : 0;
}
// Takes an int32 length, then that many bytes, and returns both together: "abc" gives 4 + 3 = 7.
// An empty string gives 4.
int32_t DRStreamManagerClass::Read(std::string& aValue) {
  int32_t count = 0;
  int32_t n = Read(count);
  aValue.clear();
  // Four bytes read also proves that p_CurrentBlock is set, which the next line relies on.
  if (n != 4 || count <= 0) return n;
  DRStreamBlockInstanceClass* b = p_CurrentBlock->Instance();
  // The length is compared with the bytes left in the block before resizing, so a damaged count
  // cannot ask for a huge allocation. The string then stays empty and only the 4 length bytes are
  // reported.
  if (!b || static_cast<size_t>(count) > b->Bytes().size() - b->Position()) return n;
  aValue.resize(static_cast<size_t>(count));
  return n + Read(aValue.data(), count);
}

void DRStreamManagerClass::Write(int32_t aValue) { WriteField(p_CurrentBlock, aValue); }
void DRStreamManagerClass::Write(uint32_t aValue) { WriteField(p_CurrentBlock, aValue); }
void DRStreamManagerClass::Write(double aValue) { WriteField(p_CurrentBlock, aValue); }
void DRStreamManagerClass::Write(float aValue) { WriteField(p_CurrentBlock, aValue); }
// Goes out as a uint8_t, so the stored size does not depend on the platform's bool.
void DRStreamManagerClass::Write(bool aValue) { WriteField(p_CurrentBlock, static_cast<uint8_t>(aValue ? 1 : 0)); }
void DRStreamManagerClass::Write(uint16_t aValue) { WriteField(p_CurrentBlock, aValue); }
void DRStreamManagerClass::Write(const void* aBuffer, int32_t aCount) {
  if (p_CurrentBlock) p_CurrentBlock->Write(aBuffer, aCount);
}
void DRStreamManagerClass::Write(const std::string& aValue) {
  // The length is written even for an empty string, because Read expects it in front.
  Write(static_cast<int32_t>(aValue.size()));
  Write(aValue.data(), static_cast<int32_t>(aValue.size()));
}

int32_t DRStreamManagerClass::PreRead(int32_t& aValue) {
  uint8_t b[4] = {};
  const int32_t n = PreRead(b, 4);
  // Unlike Read, this sets aValue in any case; with no current block it becomes 0.
  aValue = ZqGetLE<int32_t>(b);
  return n;
}

int32_t DRStreamManagerClass::PreRead(void* aBuffer, int32_t aCount) {
  if (!p_CurrentBlock) {
    // The buffer is cleared, so a caller who ignores the returned 0 does not work on stale bytes.
    if (aCount > 0) std::memset(aBuffer, 0, static_cast<size_t>(aCount));
    return 0;
  }
  return p_CurrentBlock->PreRead(aBuffer, aCount);
}

// ---------------------------------------------------------------- replay

double DRStreamManagerClass::CurrentTimeAtFrame() const {
  // Blocks keep recording time while callers see replay time. With an offset of 30, a frame
  // recorded at 42.5 is reported as 12.5.
  return p_CurrentBlock ? p_CurrentBlock->CurrentTimeAtFrame() - p_TimeOffset : 0.0;
}

int32_t DRStreamManagerClass::FindDRStreamBlockProxyAt(double aReplayTime) const {
  // The opposite shift: replay time 12.5 with an offset of 30 looks for the block holding 42.5.
  return p_BlockProxies.FindBlockAt(aReplayTime + p_TimeOffset);
}

void DRStreamManagerClass::CheckCache() {
  if (!p_CurrentBlock) return;
  const int32_t current = p_BlockProxies.IndexOfBlockProxy(p_CurrentBlock);
  // The same limit and index give both the range and the cache, so the blocks freed below are just
  // those outside the window around the current one. This keeps memory bounded as replay moves
  // along.
  const auto [start, end] = p_BlockProxies.CasheRange(p_MaxCashBlocks, current);
  p_BlockProxies.MakeCache(p_MaxCashBlocks, current);
  for (int32_t i = 0; i < p_BlockProxies.Count(); ++i)
    if (i < start || i > end) p_BlockProxies.Item(i).FreeBlockInstance();
}

double DRStreamManagerClass::Seek(SeekModeType aMode, double aTime) {
  const double end = p_BlockProxies.TotalTimes();
  double target = aTime;
  // With an offset of 0 and an end of 60, _smtTail with 5 goes to 55; from there _smtCurrent with
  // -10 goes to 45.
  if (aMode == SeekModeType::_smtTail) target = end - aTime;
  if (aMode == SeekModeType::_smtCurrent) target = p_CurrentTime + aTime;
  target = std::clamp(target, 0.0, std::max(0.0, end));
  const int32_t index = FindDRStreamBlockProxyAt(target);
  // Thrown before p_CurrentBlock changes, so the earlier position stays current.
  if (index < 0) throw EZqError("block seek error!");
  p_CurrentBlock = &p_BlockProxies.Item(index);
  p_CurrentBlock->Seek(target + p_TimeOffset);
  // In _smtFront mode the requested time is remembered as given, while the return value is the
  // clamped one: asking for 70 with an end of 60 stores 70 and returns 60.
  p_CurrentTime = aMode == SeekModeType::_smtFront ? aTime : target;
  CheckCache();
  return target;
}

bool DRStreamManagerClass::SearchFrameFromCurrentTime(SearchFrameType aMode, double aTime) {
  const double t = aTime + p_TimeOffset;
  // DREpsilon keeps a time lying on a block's edge in the current block, so rounding does not
  // cause a needless change of block.
  if (!p_CurrentBlock || t < p_CurrentBlock->TimeAtStart() - DREpsilon ||
      t > p_CurrentBlock->TimeAtEnd() + DREpsilon) {
    const int32_t index = FindDRStreamBlockProxyAt(aTime);
    if (index < 0) throw EZqError("block seek error!");
    p_CurrentBlock = &p_BlockProxies.Item(index);
    // An integer argument to Seek is a frame index, a double is a time. Starting at the first
    // frame for _stNext and at the last for _stPrev puts the whole block ahead of the search.
    p_CurrentBlock->Seek(aMode == SearchFrameType::_stNext ? 0 : p_CurrentBlock->Frames() - 1);
    CheckCache();
  }
  if (p_CurrentBlock->SearchFrameFromCurrentTime(aMode, t)) {
    p_CurrentTime = aTime;
    return true;
  }
  // Nothing was found, so the block is placed at the asked time; p_CurrentTime keeps its old
  // value.
  p_CurrentBlock->Seek(t);
  return false;
}

// Steps inside the current block first and crosses into the neighbour only at its edge, entering
// at the first frame going forward and at the last going back. At either end of the recording it
// returns false and stays in the same block.
bool DRStreamManagerClass::SeekNextFrame(SearchFrameType aMode) {
  if (!p_CurrentBlock) return false;
  if (p_CurrentBlock->SeekNextFrame(aMode)) return true;
  const int32_t index = p_BlockProxies.IndexOfBlockProxy(p_CurrentBlock);
  if (aMode == SearchFrameType::_stNext && index + 1 < p_BlockProxies.Count()) {
    p_CurrentBlock = &p_BlockProxies.Item(index + 1);
    p_CurrentBlock->Seek(0);
    return true;
  }
  if (aMode == SearchFrameType::_stPrev && index > 0) {
    p_CurrentBlock = &p_BlockProxies.Item(index - 1);
    p_CurrentBlock->Seek(p_CurrentBlock->Frames() - 1);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- files

bool DRStreamManagerClass::CanSaveFile() const {
  // A loaded user file does not qualify, since WriteFile copies its blocks from the temporary
  // recording.
  return p_CurrentFileType == FileType::_ftTemporary && p_BlockProxies.TotalSize() > 0 &&
         FileExists(p_CurrentFileName);
}

int32_t DRStreamManagerClass::WriterBacklog() const { return p_Writer->NumberOfJobs(); }

bool DRStreamManagerClass::CanReplay() const { return FileExists(p_CurrentFileName); }

void DRStreamManagerClass::DeleteTemporaryFile() {
  // While recording, the writer may still be using the file, so the recording is closed before the
  // file is removed.
  if (p_ProcessState == ProcessStateType::_psWriteOpen) Close();
  // The type test protects the user's own recordings: after a load p_CurrentFileName names one of
  // them.
  if (p_CurrentFileType == FileType::_ftTemporary && FileExists(p_CurrentFileName)) {
    FreeStream();
    // A failed removal is ignored, which the destructor depends on.
    std::error_code ec;
    fs::remove(p_CurrentFileName, ec);
  }
}

DRSaveResult DRStreamManagerClass::SaveToFile(const std::string& aFileName, DRStreamContainerClass& aContainer) {
  p_LastMessage.clear();
  // Saving touches the temporary file: the writer must be done with it.
  if (p_ProcessState != ProcessStateType::_psClose) Close();
  if (!CanSaveFile()) {
    p_LastMessage = "Nothing is recorded, so there is nothing to save.";
    return DRSaveResult::_srNothingToSave;
  }
  p_CurrentBlock = nullptr;
  FreeStream();
  RemoveLeftoversBeside(aFileName);
  try {
    // Blocks before the one that holds p_TimeOffset are left out of the saved file.
    WriteFile(aFileName, aContainer, p_BlockProxies.GetNumberOfStartBlock(p_TimeOffset));
  } catch (const std::exception& e) {
    FreeStream();
    p_LastMessage = "Cannot save \"" + aFileName + "\": " + e.what();
    return DRSaveResult::_srFailed;
  }
  // The file itself was written in full here; the result only warns that blocks were lost earlier,
  // while recording.
  if (p_LostSeconds > 0) {
    p_LastMessage = "The recording was saved without " + FormatFloat("0.0", p_LostSeconds) +
                    " seconds that could not be written while recording.";
    return DRSaveResult::_srSavedDamaged;
  }
  return DRSaveResult::_srSaved;
}

void DRStreamManagerClass::WriteFile(const std::string& aFileName, DRStreamContainerClass& aContainer,
                                     int32_t aFirstBlock) {
  // The recording appears whole or not at all; the old one stays until then.
  ZqWriteFileAtomically(aFileName, [&](TZqFileWriter& out) {
    // Where the next byte goes. Each put moves it on, so when a section starts it is that
    // section's offset.
    uint64_t at = 0;
    auto put = [&](const DRWriter& w) {
      out.WriteAt(at, w.Data().data(), w.Size());
      at += w.Size();
    };

    DRWriter header;
    header.Bytes(DRFileMagic, kMagicSize);
    header.Int32(DRFileVersionCurrent);
    header.Double(p_TimeOffset);
    header.GUID(aContainer.ProjectGUID());
    // Reserves the rest of the 128 bytes; the offset table goes into this gap at the end.
    header.Zeros(DRFileHeaderSize - header.Size());
    put(header);

    std::array<int64_t, DRFileStreamPositionCount> offsets{};
    auto section = [&](FileStreamPosition aSection) {
      offsets[static_cast<size_t>(aSection)] = static_cast<int64_t>(at);
      DRWriter w;
      DRStreamSection* content = aContainer.GetContent(*ContentOf(aSection));
      // A section is written even when the container has no object for it, so that its offset
      // points at something the loader can parse.
      if (content) content->SaveSection(w);
      else SaveEmptySection(aSection, w);
      put(w);
    };
    section(FileStreamPosition::_fpModelInfo);
    section(FileStreamPosition::_fpModelResource);
    section(FileStreamPosition::_fpContext);
    section(FileStreamPosition::_fpVisualOptions);

    offsets[static_cast<size_t>(FileStreamPosition::_fpBlockData)] = static_cast<int64_t>(at);
    DRWriter blockData;
    int64_t binarySize = 0;
    // Index and bytes must cover the same blocks in the same order, since the index stores sizes
    // from which the loader works out the positions.
    for (int32_t i = aFirstBlock; i < p_BlockProxies.Count(); ++i) {
      p_BlockProxies.Item(i).WriteBlockData(blockData);
      binarySize += p_BlockProxies.Item(i).BlockSize();
    }
    // Marks the end of the index, which carries no block count.
    blockData.Int64(-1);
    put(blockData);

    // The compressed blocks go over as they are.
    offsets[static_cast<size_t>(FileStreamPosition::_fpBinaryData)] = static_cast<int64_t>(at);
    {
      // SaveToFile has freed p_FileStream, so the temporary is opened again, for reading only. The
      // blocks lie back to back in it, so one run from the first saved block covers them all.
      DRFileStream temp(p_CurrentFileName, DRFileStream::Mode::Read);
      uint64_t from = static_cast<uint64_t>(p_BlockProxies.Item(aFirstBlock).BlockPosition());
      uint64_t left = static_cast<uint64_t>(binarySize);
      if (temp.GetSize() < from + left)
        throw EZqError("the temporary recording holds fewer bytes than its blocks");
      while (left > 0) {
        // At most 4 MiB at a time: 10 MiB go over as 4, 4 and 2. The loop advances by what View
        // returned, so shorter pieces work too.
        std::span<const uint8_t> chunk = temp.View(from, static_cast<size_t>(std::min<uint64_t>(left, 4 << 20)));
        // An empty piece would never reduce the remaining count, and the loop would not end.
        if (chunk.empty()) throw EZqError("the temporary recording cannot be read");
        out.WriteAt(at, chunk.data(), chunk.size());
        at += chunk.size();
        from += chunk.size();
        left -= chunk.size();
      }
    }

    section(FileStreamPosition::_fpChapter);
    section(FileStreamPosition::_fpWeather);
    section(FileStreamPosition::_fpAppendix);

    // Written last, as the offsets are known only now. All entries go out without asking
    // DRVersionHasSection, so this agrees with ReadOffsets only while the current version has
    // every section.
    DRWriter table;
    for (int64_t o : offsets) table.Int64(o);
    out.WriteAt(kOffsetTableStart, table.Data().data(), table.Size());
  });
}

bool DRStreamManagerClass::LoadFromFile(const std::string& aFileName, DRStreamContainerClass& aContainer) {
  p_LastMessage.clear();
  if (!FileExists(aFileName)) {
    p_LastMessage = "The file \"" + aFileName + "\" does not exist.";
    return false;
  }
  RemoveLeftoversBeside(aFileName);
  // Ends a recording or replay while the name, type and blocks still belong to it.
  Close();
  p_CurrentFileName = aFileName;
  p_CurrentFileType = FileType::_ftUserFile;
  p_BlockProxies.Clear();
  p_CurrentBlock = nullptr;
  FreeStream();
  p_FileStream = OpenStream(aFileName, DRFileStream::Mode::Read);
  try {
    DRReader reader(*p_FileStream);
    LoadFile(reader, aContainer);
  } catch (const std::exception& e) {
    // The handler takes every exception, so the real type tells whether the version dialog is due;
    // other errors are left in p_LastMessage.
    const bool tooNew = dynamic_cast<const EDRVersionTooNew*>(&e) != nullptr;
    // After a failure no blocks, stream or file name remain, so CanReplay returns false.
    p_BlockProxies.Clear();
    FreeStream();
    p_CurrentFileName.clear();
    p_LastMessage = e.what();
    if (tooNew) ShowVersionTooNew();
    return false;
  }
  // The stream served only for loading; Open with _psReadOpen opens the file again for replay.
  FreeStream();
  return true;
}

void DRStreamManagerClass::LoadFile(DRReader& aReader, DRStreamContainerClass& aContainer) {
  if (ReadMagic(aReader) != DRFileMagic) throw EDRFormatError("Error file kind");
  const int32_t version = aReader.Int32("the file's header");
  CheckVersion(version);
  p_version = version;
  const double offset = aReader.Double("the file's header");
  // An infinite or NaN offset would spoil every time computed from it.
  if (!std::isfinite(offset)) throw EDRFormatError("The file's time offset is no number");
  const TGUID project = aReader.GUID("the file's header");
  const std::array<int64_t, DRFileStreamPositionCount> offsets = ReadOffsets(aReader, version);
  if (aReader.Size() < DRFileHeaderSize) throw EDRFormatError("The file is shorter than its 128-byte header");
  for (int s = 0; s < DRFileStreamPositionCount; ++s) {
    const int64_t o = offsets[static_cast<size_t>(s)];
    // -1 is accepted only where the version lacks the section. The same value stored for a section
    // that should exist fails the next test.
    if (o == -1 && !DRVersionHasSection(version, static_cast<FileStreamPosition>(s))) continue;
    if (o < static_cast<int64_t>(DRFileHeaderSize))
      throw EDRFormatError(std::string("The offset of ") + kSectionNames[s] + " (" + std::to_string(o) +
                           ") lies inside the header");
    // Sections after the frames may be gone with a file cut short.
    if (s <= static_cast<int>(FileStreamPosition::_fpBinaryData) && o > static_cast<int64_t>(aReader.Size()))
      throw EDRFormatError(std::string("The offset of ") + kSectionNames[s] + " (" + std::to_string(o) +
                           ") lies past the end of the file (" + std::to_string(aReader.Size()) + " bytes)");
  }
  auto at = [&](FileStreamPosition aSection) {
    const size_t s = static_cast<size_t>(aSection);
    aReader.SetPosition(static_cast<uint64_t>(offsets[s]), kSectionNames[s]);
  };
  // Sections are reached through their offsets, so one that the version lacks or the container
  // does not want can be skipped without upsetting the next.
  auto load = [&](FileStreamPosition aSection) {
    if (!DRVersionHasSection(version, aSection)) return;
    DRStreamSection* content = aContainer.GetContent(*ContentOf(aSection));
    if (!content) return;
    at(aSection);
    content->LoadSection(aReader, version);
  };

  p_TimeOffset = offset;
  aContainer.SetProjectGUID(project);
  load(FileStreamPosition::_fpModelInfo);
  load(FileStreamPosition::_fpModelResource);
  load(FileStreamPosition::_fpContext);
  load(FileStreamPosition::_fpVisualOptions);

  at(FileStreamPosition::_fpBlockData);
  // Built in a local list and moved into p_BlockProxies only at the end, so an error on the way
  // leaves no half-checked index there.
  DRStreamBlockProxyListClass blocks;
  while (auto block = DRStreamBlockProxyClass::LoadBlockData(aReader, nullptr)) {
    // The time order must hold because blocks are looked up by time and each takes its end from
    // the next one's start. Equal start times are allowed.
    if (blocks.Count() > 0 && block->TimeAtStart() < blocks.Item(blocks.Count() - 1).TimeAtStart())
      throw EDRFormatError("The block index is out of time order at block " + std::to_string(blocks.Count()));
    blocks.Add(std::move(block));
  }

  // The blocks lie back to back from the BinaryData offset; those the file
  // cut short are dropped, and the sections after them are gone as well.
  const int64_t binary = offsets[static_cast<size_t>(FileStreamPosition::_fpBinaryData)];
  const int64_t fileSize = static_cast<int64_t>(aReader.Size());
  // Taken before any block is dropped, so the message can tell how much is missing.
  const double fullEnd = blocks.TotalTimes();
  // Positions are laid only as far as the file goes, so that sizes a lying
  // index gives cannot add up past what a position holds.
  int32_t complete = 0;
  // With BinaryData at 4000, a file of 10000 bytes and sizes 2500, 2500 and 2000, the positions
  // are 4000, 6500 and 9000. The third block needs 2000 bytes where 1000 remain, so two are
  // complete.
  for (int64_t position = binary; complete < blocks.Count(); ++complete) {
    DRStreamBlockProxyClass& b = blocks.Item(complete);
    b.SetBlockPosition(position);
    // Comparing with the bytes left, rather than adding first, keeps a huge size from overflowing
    // the position.
    if (b.BlockSize() > fileSize - position) break;
    position += b.BlockSize();
  }
  const bool cutShort = complete < blocks.Count();
  // In a whole file the Chapter section follows the blocks, so they may not reach past its offset.
  // Versions without that section have no such bound to test.
  if (!cutShort && DRVersionHasSection(version, FileStreamPosition::_fpChapter) && blocks.Count() > 0) {
    const DRStreamBlockProxyClass& last = blocks.Item(blocks.Count() - 1);
    if (last.BlockPosition() + last.BlockSize() > offsets[static_cast<size_t>(FileStreamPosition::_fpChapter)])
      throw EDRFormatError("The block index claims more bytes than the BinaryData section holds");
  }
  // A wrong size shifts every later block: a block counts only where its
  // head and the next one's lie where the index puts them, the last one
  // kept only when it reads whole.
  auto readable = [&](int32_t aIndex) {
    const DRStreamBlockProxyClass& b = blocks.Item(aIndex);
    if (!BlockHeadMatches(aReader, b)) return false;
    // The next head lies where this block's size puts it, so a match there confirms the size
    // without decoding the block.
    if (aIndex + 1 < complete) return BlockHeadMatches(aReader, blocks.Item(aIndex + 1));
    try {
      // No later head can confirm the last block's size, so it is decoded in full and the result
      // thrown away.
      DRStreamBlockInstanceClass().Decode(aReader.Source(), static_cast<uint64_t>(b.BlockPosition()),
                                          static_cast<uint64_t>(b.BlockSize()));
      return true;
    } catch (const EDRFormatError&) {
      return false;
    }
  };
  int32_t kept = 0;
  while (kept < complete && readable(kept)) ++kept;
  // If the block at index 3 has a wrong size, the head at index 4 does not match, so indexes 0 to
  // 2 are kept and the message speaks of block 4, counting from one.
  const bool mismatch = kept < complete;
  const bool cut = cutShort || mismatch;
  complete = kept;
  while (blocks.Count() > complete) blocks.Delete(blocks.Count() - 1);
  // Makes the blocks meet without gaps, so a time between one block's last frame and the next
  // block still falls in a block. The last one keeps its own end.
  for (int32_t i = 0; i + 1 < blocks.Count(); ++i) blocks.Item(i).SetTimeAtEnd(blocks.Item(i + 1).TimeAtStart());

  // Once the frame data is short or shifted, the offsets behind it can no longer be relied on, so
  // those sections are not read.
  if (!cut) {
    load(FileStreamPosition::_fpChapter);
    load(FileStreamPosition::_fpWeather);
    load(FileStreamPosition::_fpAppendix);
  } else {
    const double keptEnd = blocks.TotalTimes();
    // With an offset of 10, a full end of 70 and a kept end of 50, 40.0 seconds can be read and
    // 20.0 are missing. With no block kept, the whole 60.0 are missing.
    const double missing = blocks.Count() > 0 ? fullEnd - keptEnd : fullEnd - offset;
    const std::string read = FormatFloat("0.0", blocks.Count() > 0 ? keptEnd - offset : 0.0) +
                             " seconds can be read, " + FormatFloat("0.0", std::max(0.0, missing)) +
                             " seconds of the recording are missing.";
    if (mismatch)
      p_LastMessage = "The frame data does not match the block index from block " + std::to_string(complete + 1) +
                      " on: " + read;
    else
      p_LastMessage = "The file is cut short inside its frame data: " + read;
  }
  p_BlockProxies = std::move(blocks);
  p_CurrentFileType = FileType::_ftUserFile;
}

// Reads only the header and the Appendix, and changes the given record but nothing in the manager,
// so files can be examined while another is open.
bool DRStreamManagerClass::PreLoad(DRStreamFileRecord& aRecord, bool aRaiseErrors) {
  aRecord.Version = 0;
  aRecord.ProjectGUID = {};
  aRecord.Appendix.Clear();
  aRecord.Offsets.fill(-1);
  // Outside the try block, so a file that cannot be opened throws even when aRaiseErrors is false.
  DRFileStream stream(aRecord.FileName, DRFileStream::Mode::Read);
  try {
    DRReader reader(stream);
    if (ReadMagic(reader) != DRFileMagic) {
      if (aRaiseErrors) throw EZqError("Error file kind");
      return false;
    }
    aRecord.Version = reader.Int32("the file's header");
    try {
      CheckVersion(aRecord.Version);
    } catch (const EDRVersionTooNew&) {
      // Even with aRaiseErrors a too-new file gives a dialog and false, not an exception. The
      // version stays in the record for the caller to see.
      if (aRaiseErrors) ShowVersionTooNew();
      return false;
    }
    reader.Double("the file's header");
    aRecord.ProjectGUID = reader.GUID("the file's header");
    aRecord.Offsets = ReadOffsets(reader, aRecord.Version);
    if (aRecord.Version >= 10003) {
      const int64_t o = aRecord.Offsets[static_cast<size_t>(FileStreamPosition::_fpAppendix)];
      // An offset inside the header cannot be a real section; the record keeps the version, GUID
      // and offsets read so far.
      if (o < static_cast<int64_t>(DRFileHeaderSize)) return false;
      reader.SetPosition(static_cast<uint64_t>(o), "the Appendix section");
      aRecord.Appendix.LoadFromStream(reader);
    }
    return true;
  } catch (const EDRFormatError&) {
    return false;
  }
}

// Rebuilds the index from the blocks themselves, since a temporary recording has no header or
// index: it decodes from byte 0, each block starting where the one before ended.
int32_t DRStreamManagerClass::RecoverTemporaryFile(const std::string& aFileName) {
  Close();
  p_BlockProxies.Clear();
  p_CurrentBlock = nullptr;
  FreeStream();
  p_CurrentFileName = aFileName;
  p_CurrentFileType = FileType::_ftTemporary;
  p_TimeOffset = 0;
  p_version = DRFileVersionCurrent;
  DRFileStream stream(aFileName, DRFileStream::Mode::Read);
  const uint64_t size = stream.GetSize();
  uint64_t at = 0;
  // Lets the first block pass the order test whatever its time.
  double lastFrame = -std::numeric_limits<double>::infinity();
  while (at < size) {
    DRStreamBlockInstanceClass contents;
    uint64_t blockSize = 0;
    try {
      blockSize = contents.DecodeUnsized(stream, at);
    } catch (const EDRFormatError&) {
      break;  // the block the writer did not finish
    }
    const DRStreamFrameInfoType first = contents.GetFrame(0);
    const DRStreamFrameInfoType last = contents.GetFrame(contents.Frames() - 1);
    // A block that starts before the previous one's last frame does not continue this recording,
    // so the scan stops there as at a damaged block.
    if (first.TimeAtStart < lastFrame) break;
    DRStreamBlockDataType d;
    d.BlockSize = static_cast<int64_t>(blockSize);
    d.Frames = contents.Frames();
    d.TimeAtStart = first.TimeAtStart;
    // Only the last frame's start is known at this point. Blocks starting at 0 and 5 whose last
    // frames start at 4.9 and 9.8 end at 5 and 9.8 after the loop below.
    d.TimeAtEnd = last.TimeAtStart;
    p_BlockProxies.Add(DRStreamBlockProxyClass::CreateWritten(nullptr, d, static_cast<int64_t>(at)));
    lastFrame = last.TimeAtStart;
    at += blockSize;
  }
  for (int32_t i = 0; i + 1 < p_BlockProxies.Count(); ++i)
    p_BlockProxies.Item(i).SetTimeAtEnd(p_BlockProxies.Item(i + 1).TimeAtStart());
  // The file is not changed here; the surplus bytes simply belong to no block, and Open with
  // _psRewriteOpen cuts them off before recording goes on.
  if (at < size)
    p_LastMessage = "The temporary recording ends in a block that was not written completely; " +
                    std::to_string(size - at) + " bytes after the last complete block are dropped.";
  else
    p_LastMessage.clear();
  return p_BlockProxies.Count();
}
