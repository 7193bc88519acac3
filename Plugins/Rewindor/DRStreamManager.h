// The recorder's one door to recorded data: the temporary file and its
// blocks while recording, the recording file (".rr") on save and load, and
// frames by replay time on replay.
//
// A recording file, little-endian:
//   0    16  "Korvan DRecData" and a NUL
//   16   4   int32 version (10000 to 10008 are read, 10008 is written)
//   20   8   double TimeOffset
//   28   16  project GUID, Windows layout
//   44   8k  int64 section offsets, as far as the version has them
//   ...  128 zero
// then the sections: ModelInfo (at 128), ModelResource (10004), Context,
// VisualOptions (10007), BlockData (28-byte entries ended by int64 -1),
// BinaryData (the compressed blocks back to back), Chapter and Weather
// (10001) and Appendix (10003).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DRRecordedSections.h"
#include "DRStreamBlock.h"
#include "DRStreamSection.h"
#include "DRStreamWriterThread.h"
#include "DRTypes.h"

constexpr size_t DRFileHeaderSize = 128;
constexpr char DRFileMagic[] = "Korvan DRecData";

// What is saved and loaded besides the frames. The content objects are not
// owned; a missing one is saved empty and skipped on loading.
class DRStreamContainerClass {
 public:
  DRStreamSection* GetContent(DRContentType aKind) const { return p_Contents[static_cast<size_t>(aKind)]; }
  void SetContent(DRContentType aKind, DRStreamSection* aContent) {
    p_Contents[static_cast<size_t>(aKind)] = aContent;
  }
  // All seven, in content order: model catalogue, model resources,
  // contexts, visual options, chapters, weather, appendix.
  void SetContents(const std::array<DRStreamSection*, DRContentTypeCount>& aContents) { p_Contents = aContents; }
  const TGUID& ProjectGUID() const { return p_ProjectGUID; }
  void SetProjectGUID(const TGUID& aGUID) {
    if (!(aGUID == p_ProjectGUID)) p_ProjectGUID = aGUID;
  }

 private:
  TGUID p_ProjectGUID;
  std::array<DRStreamSection*, DRContentTypeCount> p_Contents{};
};

// A recording file's header and appendix, read without loading the file.
struct DRStreamFileRecord {
  std::string FileName;
  int32_t Version = 0;
  TGUID ProjectGUID;
  DRAppendixClass Appendix;
  std::array<int64_t, DRFileStreamPositionCount> Offsets{};
};

enum class ProcessStateType : uint8_t { _psWriteOpen, _psReadOpen, _psRewriteOpen, _psClose };
enum class FileType : uint8_t { _ftTemporary, _ftUserFile };
enum class SeekModeType : uint8_t { _smtFront, _smtTail, _smtCurrent };

enum class DRSaveResult : uint8_t {
  _srSaved,
  // Saved, but blocks the writer could not write are missing (LastMessage).
  _srSavedDamaged,
  // Nothing was recorded: no file is written.
  _srNothingToSave,
  // The target was not written (LastMessage); an older file is intact.
  _srFailed
};

class DRStreamManagerClass {
 public:
  // Opens a file stream; tests give one that fails on purpose.
  using FileStreamFactory =
      std::function<std::unique_ptr<DRFileStream>(const std::string& aFileName, DRFileStream::Mode aMode)>;

  DRStreamManagerClass();
  ~DRStreamManagerClass();
  DRStreamManagerClass(const DRStreamManagerClass&) = delete;
  DRStreamManagerClass& operator=(const DRStreamManagerClass&) = delete;

  void Open(ProcessStateType aMode);
  void Close();

  void LogStartFrame(double aTime);
  void LogEndFrame();

  // Typed values of the current frame. Without a current block a write does
  // nothing and a read gives 0.
  int32_t Read(int32_t& aValue);
  int32_t Read(uint32_t& aValue);
  int32_t Read(double& aValue);
  int32_t Read(float& aValue);
  int32_t Read(bool& aValue);
  int32_t Read(uint16_t& aValue);
  int32_t Read(void* aBuffer, int32_t aCount);
  // int32 byte count, then UTF-8 bytes; a count the block cannot hold
  // reads as an empty text.
  int32_t Read(std::string& aValue);
  void Write(int32_t aValue);
  void Write(uint32_t aValue);
  void Write(double aValue);
  void Write(float aValue);
  void Write(bool aValue);
  void Write(uint16_t aValue);
  void Write(const void* aBuffer, int32_t aCount);
  void Write(const std::string& aValue);
  // The current frame's bytes and what follows them in its block, read in
  // place; none without a current block.
  std::span<const uint8_t> CurrentFrameBytes() { return p_CurrentBlock ? p_CurrentBlock->FrameBytes() : std::span<const uint8_t>{}; }
  int32_t PreRead(int32_t& aValue);
  int32_t PreRead(void* aBuffer, int32_t aCount);
  void WriteEOD() { Write(int32_t{-1}); }
  static bool CheckEOD(int32_t aValue) { return aValue == -1; }

  // The jump; raises EZqError "block seek error!" when no block holds the
  // time.
  double Seek(SeekModeType aMode, double aTime);
  bool SearchFrameFromCurrentTime(SearchFrameType aMode, double aTime);
  bool SeekNextFrame(SearchFrameType aMode);

  DRSaveResult SaveToFile(const std::string& aFileName, DRStreamContainerClass& aContainer);
  bool LoadFromFile(const std::string& aFileName, DRStreamContainerClass& aContainer);
  // Reads a file's header and appendix. Raises EZqError when the file
  // cannot be opened; with aRaiseErrors a wrong magic raises "Error file
  // kind" and a version too new is shown as "Open Error".
  static bool PreLoad(DRStreamFileRecord& aRecord, bool aRaiseErrors);

  // Makes a temporary file left by a writer that stopped abruptly the
  // current recording again: its complete blocks are found by reading it
  // through, so it can be replayed and saved. Gives the number of blocks.
  int32_t RecoverTemporaryFile(const std::string& aFileName);

  bool CanSaveFile() const;
  bool CanReplay() const;
  void DeleteTemporaryFile();
  void Clear();

  double TotalTimes() const { return p_BlockProxies.TotalTimes() - p_TimeOffset; }
  double CurrentTimeAtFrame() const;
  double CurrentTime() const { return p_CurrentTime; }
  double TimeOffset() const { return p_TimeOffset; }
  void SetTimeOffset(double aOffset) { p_TimeOffset = aOffset; }
  const std::string& WorkFolder() const { return p_WorkFolder; }
  void SetWorkFolder(const std::string& aFolder) {
    if (aFolder != p_WorkFolder) p_WorkFolder = aFolder;
  }
  int32_t Version() const { return p_version; }
  ProcessStateType ProcessState() const { return p_ProcessState; }
  int32_t MaxCashBlocks() const { return p_MaxCashBlocks; }
  const std::string& CurrentFileName() const { return p_CurrentFileName; }
  FileType CurrentFileType() const { return p_CurrentFileType; }
  DRStreamBlockProxyListClass& BlockProxies() { return p_BlockProxies; }
  DRStreamBlockProxyClass* CurrentBlock() const { return p_CurrentBlock; }
  // What went wrong or was lost in the last save or load, for the user.
  const std::string& LastMessage() const { return p_LastMessage; }
  // Full blocks queued for the writer that it has not written yet.
  int32_t WriterBacklog() const;
  // Recorded seconds the writer could not write since recording started.
  double LostSeconds() const { return p_LostSeconds; }

  void SetFileStreamFactory(FileStreamFactory aFactory) { p_Factory = std::move(aFactory); }

 private:
  void FreeStream();
  std::unique_ptr<DRFileStream> OpenStream(const std::string& aFileName, DRFileStream::Mode aMode);
  std::string NewTemporaryFileName() const;
  int32_t FindDRStreamBlockProxyAt(double aReplayTime) const;
  void CheckCache();
  void DropFailedBlocks();
  void LoadFile(DRReader& aReader, DRStreamContainerClass& aContainer);
  void WriteFile(const std::string& aFileName, DRStreamContainerClass& aContainer, int32_t aFirstBlock);

  double p_CurrentTime = 0;
  int32_t p_MaxCashBlocks = 3;
  DRStreamBlockProxyListClass p_BlockProxies;
  DRStreamBlockProxyClass* p_CurrentBlock = nullptr;
  ProcessStateType p_ProcessState = ProcessStateType::_psClose;
  std::unique_ptr<DRFileStream> p_FileStream;
  std::string p_CurrentFileName;
  FileType p_CurrentFileType = FileType::_ftTemporary;
  double p_TimeOffset = 0;
  std::string p_WorkFolder;
  int32_t p_version = DRFileVersionCurrent;
  std::string p_LastMessage;
  double p_LostSeconds = 0;
  FileStreamFactory p_Factory;
  Owned<DRStreamWriterThreadClass> p_Writer;
};

// The header offsets a version has, in file order.
int DRSectionCountOfVersion(int32_t aVersion);
bool DRVersionHasSection(int32_t aVersion, FileStreamPosition aSection);
