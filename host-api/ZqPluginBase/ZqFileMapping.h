// The host's memory-mapped file readers: delimited text read line by line
// and split into columns, and binary files read at any position. Both map
// a window of the file at a time and move it as reading goes on.
//
// A reader opens its file at its first use, so its error event can be set
// after it is made. A file that cannot be opened or mapped, or that becomes
// shorter while it is read, is reported once: through the error event when
// one is set (reading then ends: end of file and the stop flag are set),
// otherwise as an EZqFileMappingError. An empty file is simply at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ZqPluginBase/ZqByteSource.h"
#include "ZqPluginCore/ZqBase.h"

enum class ZqFileMappingErrorType : uint8_t {
  _fmeOpenFailed,     // the file cannot be opened
  _fmeMappingFailed,  // the system refused to map it
  _fmeFileShrank,     // it became shorter while it was read
};

// The fixed English description of an error kind.
ZQ_API std::string ZqFileMappingErrorDescription(ZqFileMappingErrorType aError);

class ZQ_API EZqFileMappingError : public EZqError {
 public:
  EZqFileMappingError(ZqFileMappingErrorType aError, const std::string& aMessage)
      : EZqError(aMessage), p_Error(aError) {}
  ZqFileMappingErrorType Error() const { return p_Error; }

 private:
  ZqFileMappingErrorType p_Error;
};

class ZqFileMappingIOClass;
using ZqFileMappingErrorEvent =
    std::function<void(ZqFileMappingIOClass* aSender, ZqFileMappingErrorType aError)>;

// What both readers share: the file, its size, the position and the window.
class ZQ_API ZqFileMappingIOClass : public TObject {
 public:
  // A file, mapped aMappingSize bytes at a time; aSequential says it is
  // read front to back.
  ZqFileMappingIOClass(std::string aFileName, uint32_t aMappingSize, bool aSequential);
  // Any byte source, viewed aMappingSize bytes at a time.
  ZqFileMappingIOClass(std::unique_ptr<IZqByteSource> aSource, uint32_t aMappingSize);
  ~ZqFileMappingIOClass() override;

  const std::string& GetFileName() const { return p_FileName; }
  uint32_t GetMappingSize() const { return p_MappingSize; }
  // Opens the file when it is not open yet; false when that failed.
  bool Open();
  // Releases the file; the reader is then at its end.
  void Close();
  // The size found when the file was opened; 0 when it could not be.
  uint64_t GetFileSize();
  // Bytes consumed so far.
  uint64_t GetPosition() const { return p_Position; }
  bool GetEof();
  // Set when an error ended reading; the owner may set it to stop early.
  bool GetStop() const { return p_Stop; }
  void SetStop(bool aStop) { p_Stop = aStop; }
  // The whole file for reading in place by several threads at once (see
  // ZqWholeBytes), valid until the reader is closed; nullptr when the file
  // cannot be opened or mapped, which is reported as any such error is.
  const ZqWholeBytes* GetWholeBytes();
  const ZqFileMappingErrorEvent& GetOnError() const { return p_OnError; }
  void SetOnError(ZqFileMappingErrorEvent aEvent) { p_OnError = std::move(aEvent); }

 protected:
  // Makes the window hold the byte at aOffset; false at the end of the
  // file or after an error.
  bool WindowAt(uint64_t aOffset);
  // The bytes from aOffset to the end of the window; WindowAt first.
  std::span<const uint8_t> WindowFrom(uint64_t aOffset) const {
    return p_Window.subspan(aOffset - p_WindowOffset);
  }
  void SetPosition(uint64_t aPosition) { p_Position = aPosition; }
  bool Failed() const { return p_Failed; }

 private:
  void Fail(ZqFileMappingErrorType aError, const std::string& aReason);

  std::string p_FileName;
  uint32_t p_MappingSize;
  bool p_Sequential = true;
  std::unique_ptr<IZqByteSource> p_Source;
  bool p_Opened = false;
  bool p_Failed = false;
  bool p_Stop = false;
  uint64_t p_FileSize = 0;
  uint64_t p_Position = 0;
  uint64_t p_WindowOffset = 0;
  std::span<const uint8_t> p_Window;
  ZqFileMappingErrorEvent p_OnError;
};

// What splits the columns of a text line.
enum class ZqSeparatorType : uint8_t { _zsSpace, _zsComma, _zsPeriod, _zsTab, _zsSemicolon };

struct ZQ_API ZqSeparatorSetType {
  uint8_t Bits = 0;

  constexpr ZqSeparatorSetType() = default;
  constexpr ZqSeparatorSetType(std::initializer_list<ZqSeparatorType> aKinds) {
    for (ZqSeparatorType k : aKinds) Include(k);
  }
  constexpr bool Contains(ZqSeparatorType a) const { return (Bits >> static_cast<unsigned>(a)) & 1u; }
  constexpr void Include(ZqSeparatorType a) { Bits = static_cast<uint8_t>(Bits | (1u << static_cast<unsigned>(a))); }
  friend constexpr bool operator==(const ZqSeparatorSetType&, const ZqSeparatorSetType&) = default;
};

// Delimited text, line by line. Lines end in CR LF, LF or CR; a last line
// without an end is read too; a UTF-8 byte-order mark at the start is
// passed over. Runs of separators split once, and separators at either end
// of a line make no empty columns. Lines without columns and lines whose
// first non-blank characters are "#" or "//" are marked skipped.
class ZQ_API ZqFileMappingCsvTextIOClass : public ZqFileMappingIOClass {
 public:
  using ZqFileMappingIOClass::ZqFileMappingIOClass;

  // Blank, comma and tab until set.
  void SetSeparatorSet(ZqSeparatorSetType aSet);
  ZqSeparatorSetType GetSeparatorSet() const { return p_Separators; }

  // Reads the next line; false, leaving an empty skipped line, at the end
  // of the file or after an error.
  bool ReadLine();
  // The current line without its end.
  const std::string& GetLine() const { return p_Line; }
  bool GetSkip() const { return p_Skip; }
  int GetNumberOfColTexts() const { return static_cast<int>(p_Columns.size()); }
  // Column i (1-based) of the current line, valid until the next ReadLine;
  // raises EZqError outside 1..GetNumberOfColTexts.
  std::string_view GetColText(int i) const;
  // What GetColText raises for column i of a line of aCount columns.
  [[noreturn]] static void RaiseColumnOutOfRange(int i, int aCount);

 private:
  void SplitLine();

  ZqSeparatorSetType p_Separators{ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma,
                                  ZqSeparatorType::_zsTab};
  bool p_IsSeparator[256] = {};
  bool p_SeparatorsReady = false;
  std::string p_Line;
  std::vector<std::pair<size_t, size_t>> p_Columns;  // start, length in p_Line
  bool p_Skip = true;
};

// A binary file read at any position.
class ZQ_API ZqFileMappingBinIOClass : public ZqFileMappingIOClass {
 public:
  using ZqFileMappingIOClass::ZqFileMappingIOClass;

  // Moves to a byte position; positions beyond the end are allowed and
  // read nothing.
  void Seek(uint64_t aPosition);
  // Copies up to aCount bytes from the position onwards and moves past
  // them; returns how many there were. The part of the buffer that the file
  // could not fill is zeroed.
  size_t Read(void* aBuffer, size_t aCount);
};
