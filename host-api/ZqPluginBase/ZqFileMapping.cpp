/*
 * Reads a source through one movable window, as text lines split into columns or as raw bytes at a
 * position. Both readers loop over WindowAt, which opens the source at first use and refills the
 * window, then WindowFrom, which gives the bytes left in it. The size is taken once at opening and
 * bounds all later reads. Errors caught from the source go through Fail, which ends the reader
 * before reporting.
 */
#include "ZqPluginBase/ZqFileMapping.h"

#include <algorithm>
#include <cstring>

std::string ZqFileMappingErrorDescription(ZqFileMappingErrorType aError) {
  switch (aError) {
    case ZqFileMappingErrorType::_fmeOpenFailed: return "The file cannot be opened.";
    case ZqFileMappingErrorType::_fmeMappingFailed: return "The file cannot be mapped into memory.";
    case ZqFileMappingErrorType::_fmeFileShrank: return "The file became shorter while it was read.";
  }
  return "Unknown file mapping error.";
}

// ---------------------------------------------------------------- common part

ZqFileMappingIOClass::ZqFileMappingIOClass(std::string aFileName, uint32_t aMappingSize,
                                           bool aSequential)
    : p_FileName(std::move(aFileName)),
      p_MappingSize(std::max<uint32_t>(aMappingSize, 1)),
      p_Sequential(aSequential) {}

// The window size is at least 1, since a window of zero bytes would never move the reading loops
// forward.
ZqFileMappingIOClass::ZqFileMappingIOClass(std::unique_ptr<IZqByteSource> aSource,
                                           uint32_t aMappingSize)
    : p_MappingSize(std::max<uint32_t>(aMappingSize, 1)), p_Source(std::move(aSource)) {
  ZQ_ASSERT(p_Source != nullptr);
}

ZqFileMappingIOClass::~ZqFileMappingIOClass() = default;

bool ZqFileMappingIOClass::Open() {
  // There is one attempt only. After Close this still answers true, so callers also test p_Source.
  if (p_Opened) return !p_Failed;
  p_Opened = true;
  try {
    if (!p_Source) p_Source = std::make_unique<ZqMappedFileByteSource>(p_FileName, p_Sequential);
    p_FileSize = p_Source->GetSize();
  } catch (const EZqFileMappingError& e) {
    Fail(e.Error(), e.what());
  }
  return !p_Failed;
}

void ZqFileMappingIOClass::Close() {
  // The window points into storage of the source, so it is dropped first.
  p_Window = {};
  p_Source.reset();
  p_Opened = true;
  p_Position = p_FileSize;
}

uint64_t ZqFileMappingIOClass::GetFileSize() {
  Open();
  return p_FileSize;
}

const ZqWholeBytes* ZqFileMappingIOClass::GetWholeBytes() {
  if (!Open() || !p_Source) return nullptr;
  try {
    return p_Source->Whole();
  } catch (const EZqFileMappingError& e) {
    Fail(e.Error(), e.what());
    return nullptr;
  }
}

bool ZqFileMappingIOClass::GetEof() {
  Open();
  return p_Failed || !p_Source || p_Position >= p_FileSize;
}

void ZqFileMappingIOClass::Fail(ZqFileMappingErrorType aError, const std::string& aReason) {
  // The state is final before anything is reported, so a handler or a catcher finds the reader
  // ended. The reason text travels only with the exception; the event gets just the kind.
  p_Failed = true;
  p_Stop = true;
  p_Window = {};
  p_Source.reset();
  if (!p_OnError) throw EZqFileMappingError(aError, aReason);
  p_OnError(this, aError);
}

bool ZqFileMappingIOClass::WindowAt(uint64_t aOffset) {
  if (!Open() || !p_Source || aOffset >= p_FileSize) return false;
  if (aOffset >= p_WindowOffset && aOffset < p_WindowOffset + p_Window.size()) return true;
  // With 1000 bytes, a window size of 256 and offset 900, 100 bytes are wanted; a shorter view
  // then means that the file shrank.
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(p_MappingSize, p_FileSize - aOffset));
  std::span<const uint8_t> view;
  try {
    view = p_Source->View(aOffset, wanted);
  } catch (const EZqFileMappingError& e) {
    Fail(e.Error(), e.what());
    return false;
  }
  if (view.size() < wanted) {
    Fail(ZqFileMappingErrorType::_fmeFileShrank,
         "'" + p_FileName + "' became shorter while it was read (" + std::to_string(p_FileSize) +
             " bytes when opened)");
    return false;
  }
  p_WindowOffset = aOffset;
  p_Window = view;
  return true;
}

// ---------------------------------------------------------------- text

void ZqFileMappingCsvTextIOClass::SetSeparatorSet(ZqSeparatorSetType aSet) {
  p_Separators = aSet;
  p_SeparatorsReady = false;
}

bool ZqFileMappingCsvTextIOClass::ReadLine() {
  p_Line.clear();
  p_Columns.clear();
  p_Skip = true;
  if (GetEof()) return false;

  uint64_t position = GetPosition();
  bool ended = false;
  while (!ended && WindowAt(position)) {
    // Taken anew each round, because WindowAt may have replaced the window. With windows of 4
    // bytes, "abcdef" and LF add "abcd", then "ef", and position ends at 7.
    std::span<const uint8_t> bytes = WindowFrom(position);
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != '\n' && bytes[n] != '\r') ++n;
    p_Line.append(reinterpret_cast<const char*>(bytes.data()), n);
    position += n;
    if (n == bytes.size()) continue;
    ended = true;
    ++position;
    // A CR may be followed by the LF of a CR LF pair, also in the next window.
    if (bytes[n] == '\r' && WindowAt(position) && WindowFrom(position)[0] == '\n') ++position;
  }
  // A line broken off by an error is dropped whole, and the position stays at its start.
  if (Failed()) {
    p_Line.clear();
    return false;
  }
  // GetPosition still gives the start of this line, so this must precede SetPosition; it also
  // precedes SplitLine, whose offsets count from the trimmed text.
  if (GetPosition() == 0 && p_Line.compare(0, 3, "\xEF\xBB\xBF") == 0) p_Line.erase(0, 3);
  SetPosition(position);
  SplitLine();
  return true;
}

void ZqFileMappingCsvTextIOClass::SplitLine() {
  if (!p_SeparatorsReady) {
    std::fill(std::begin(p_IsSeparator), std::end(p_IsSeparator), false);
    const std::pair<ZqSeparatorType, char> characters[] = {
        {ZqSeparatorType::_zsSpace, ' '},  {ZqSeparatorType::_zsComma, ','},
        {ZqSeparatorType::_zsPeriod, '.'}, {ZqSeparatorType::_zsTab, '\t'},
        {ZqSeparatorType::_zsSemicolon, ';'}};
    for (auto [kind, c] : characters)
      if (p_Separators.Contains(kind)) p_IsSeparator[static_cast<uint8_t>(c)] = true;
    p_SeparatorsReady = true;
  }
  const size_t length = p_Line.size();
  size_t i = 0;
  // With comma as separator, "a,,b" gives the columns (0, 1) and (3, 1).
  while (i < length) {
    while (i < length && p_IsSeparator[static_cast<uint8_t>(p_Line[i])]) ++i;
    if (i == length) break;
    size_t start = i;
    while (i < length && !p_IsSeparator[static_cast<uint8_t>(p_Line[i])]) ++i;
    p_Columns.emplace_back(start, i - start);
  }
  // Blanks and tabs are passed over here even when they are not separators. A comment line keeps
  // its columns.
  size_t first = p_Line.find_first_not_of(" \t");
  bool comment = first != std::string::npos &&
                 (p_Line[first] == '#' || p_Line.compare(first, 2, "//") == 0);
  p_Skip = p_Columns.empty() || comment;
}

void ZqFileMappingCsvTextIOClass::RaiseColumnOutOfRange(int i, int aCount) {
  throw EZqError("Column " + std::to_string(i) + " is out of range (the line has " + std::to_string(aCount) +
                 " columns)");
}

std::string_view ZqFileMappingCsvTextIOClass::GetColText(int i) const {
  if (i < 1 || i > GetNumberOfColTexts()) RaiseColumnOutOfRange(i, GetNumberOfColTexts());
  auto [start, length] = p_Columns[static_cast<size_t>(i - 1)];
  return std::string_view(p_Line).substr(start, length);
}

// ---------------------------------------------------------------- binary

void ZqFileMappingBinIOClass::Seek(uint64_t aPosition) {
  // Opening here reports a failure at the seek rather than at the first read.
  Open();
  SetPosition(aPosition);
}

size_t ZqFileMappingBinIOClass::Read(void* aBuffer, size_t aCount) {
  auto* out = static_cast<uint8_t*>(aBuffer);
  size_t done = 0;
  uint64_t position = GetPosition();
  // Reading 6 bytes at position 7 of a 10-byte file copies 3, zeroes the other 3 and returns 3.
  while (done < aCount && WindowAt(position)) {
    std::span<const uint8_t> bytes = WindowFrom(position);
    size_t n = std::min(bytes.size(), aCount - done);
    std::memcpy(out + done, bytes.data(), n);
    done += n;
    position += n;
  }
  if (done < aCount) std::memset(out + done, 0, aCount - done);
  SetPosition(position);
  return done;
}
