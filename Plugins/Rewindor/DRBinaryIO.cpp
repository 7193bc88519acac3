/*
 * Moves fields between little-endian bytes and values. DRReader pulls bytes through a source's
 * View and checks a count against the bytes left before it allocates or copies, while DRWriter
 * collects the same layouts in memory. DRFileStream is a source over a file descriptor that uses
 * offsets in its reads and writes, so no file position is shared. A view may be shorter than asked
 * for, and DRReader::Bytes loops until it has the whole field or raises an error.
 */
#include "DRBinaryIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZqCore/ZqEncoding.h"

// The first three fields are little-endian numbers; the last eight bytes are copied in their
// order.
TGUID DRGetGUID(const uint8_t* aBytes) {
  TGUID g;
  g.D1 = ZqGetLE<uint32_t>(aBytes);
  g.D2 = ZqGetLE<uint16_t>(aBytes + 4);
  g.D3 = ZqGetLE<uint16_t>(aBytes + 6);
  std::memcpy(g.D4, aBytes + 8, 8);
  return g;
}

void DRPutGUID(uint8_t* aBytes, const TGUID& aGUID) {
  ZqPutLE(aBytes, aGUID.D1);
  ZqPutLE(aBytes + 4, aGUID.D2);
  ZqPutLE(aBytes + 6, aGUID.D3);
  std::memcpy(aBytes + 8, aGUID.D4, 8);
}

// ---------------------------------------------------------------- reader

DRReader::DRReader(IZqByteSource& aSource, uint64_t aPosition)
    : p_Source(aSource), p_Size(aSource.GetSize()), p_Position(0) {
  // The start goes through the same check as a later jump. The size was taken once above, so bytes
  // added to the source afterwards stay out of this reader's reach.
  SetPosition(aPosition, "the start");
}

void DRReader::SetPosition(uint64_t aPosition, const char* aWhat) {
  // A position equal to the size is allowed and leaves nothing to read.
  if (aPosition > p_Size)
    throw EDRFormatError(std::string("The offset of ") + aWhat + " (" + std::to_string(aPosition) +
                         ") lies past the end of the data (" + std::to_string(p_Size) + " bytes)");
  p_Position = aPosition;
}

void DRReader::Short(uint64_t aWanted, const char* aWhat) const {
  throw EDRFormatError(std::string("The data ends inside ") + aWhat + " at byte " +
                       std::to_string(p_Position) + ": " + std::to_string(aWanted) +
                       " bytes wanted, " + std::to_string(Remaining()) + " left");
}

void DRReader::Bytes(void* aBuffer, size_t aCount, const char* aWhat) {
  // Checked before the copy, and p_Position moves only after it, so a failed read leaves the
  // reader where it was.
  if (aCount > Remaining()) Short(aCount, aWhat);
  auto* out = static_cast<uint8_t*>(aBuffer);
  size_t done = 0;
  while (done < aCount) {
    std::span<const uint8_t> view = p_Source.View(p_Position + done, aCount - done);
    // An empty view means the source has fewer bytes than its size promised. Without this exit the
    // loop would not end.
    if (view.empty()) Short(aCount - done, aWhat);
    std::memcpy(out + done, view.data(), view.size());
    done += view.size();
  }
  p_Position += aCount;
}

void DRReader::Skip(uint64_t aCount, const char* aWhat) {
  // Comparing with the bytes left, not adding to the position, keeps a huge count from wrapping
  // round.
  if (aCount > Remaining()) Short(aCount, aWhat);
  p_Position += aCount;
}

uint8_t DRReader::PeekByte(const char* aWhat) {
  const uint8_t b = Byte(aWhat);
  // Stepping back is valid here because Byte has raised an error if there was no byte to pass.
  --p_Position;
  return b;
}

TGUID DRReader::GUID(const char* aWhat) {
  uint8_t b[DRGUIDSize];
  Bytes(b, sizeof b, aWhat);
  return DRGetGUID(b);
}

std::string DRReader::Utf16String(const char* aWhat) {
  const int32_t n = Int32(aWhat);
  if (n <= 0) return {};
  // Two bytes per unit: a length of 10 with 12 bytes left is refused before any buffer is made.
  const size_t units = Count(n, 2, aWhat);
  std::vector<uint8_t> raw(units * 2);
  Bytes(raw.data(), raw.size(), aWhat);
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(ZqGetLE<uint16_t>(&raw[2 * i]));
  return Utf16ToUtf8(text);
}

std::string DRReader::Utf8String(const char* aWhat) {
  const int32_t n = Int32(aWhat);
  if (n <= 0) return {};
  std::string text(Count(n, 1, aWhat), '\0');
  Bytes(text.data(), text.size(), aWhat);
  return text;
}

size_t DRReader::Count(int64_t aCount, uint64_t aRecordSize, const char* aWhat) const {
  if (aCount < 0)
    throw EDRFormatError(std::string("Negative count of ") + aWhat + ": " + std::to_string(aCount));
  // Dividing avoids the overflow a multiplication could have. With 10 bytes left and records of 4,
  // the limit is 2, so a count of 3 raises.
  if (aRecordSize > 0 && static_cast<uint64_t>(aCount) > Remaining() / aRecordSize)
    throw EDRFormatError(std::string("The count of ") + aWhat + " (" + std::to_string(aCount) +
                         ") needs more bytes than the " + std::to_string(Remaining()) + " left");
  return static_cast<size_t>(aCount);
}

// ---------------------------------------------------------------- writer

void DRWriter::GUID(const TGUID& aGUID) {
  uint8_t b[DRGUIDSize];
  DRPutGUID(b, aGUID);
  Bytes(b, sizeof b);
}

void DRWriter::Utf16String(const std::string& aText) {
  const std::u16string text = Utf8ToUtf16(aText);
  // The count is in UTF-16 code units, as the reader expects; a character outside the basic plane
  // counts as two.
  Int32(static_cast<int32_t>(text.size()));
  for (char16_t c : text) Put(static_cast<uint16_t>(c));
}

void DRWriter::Utf8String(const std::string& aText) {
  Int32(static_cast<int32_t>(aText.size()));
  Bytes(aText.data(), aText.size());
}

void DRWriter::Bytes(const void* aBuffer, size_t aCount) {
  const auto* b = static_cast<const uint8_t*>(aBuffer);
  p_Bytes.insert(p_Bytes.end(), b, b + aCount);
}

// ---------------------------------------------------------------- file stream

DRFileStream::DRFileStream(const std::string& aFileName, Mode aMode) : p_FileName(aFileName) {
  // There is no O_TRUNC, so opening an existing file for writing keeps its contents.
  const int flags = aMode == Mode::Read ? O_RDONLY : (O_RDWR | O_CREAT);
  p_Handle = ::open(aFileName.c_str(), flags | O_CLOEXEC, 0644);
  if (p_Handle < 0)
    throw EZqError("Cannot open \"" + aFileName + "\": " + std::strerror(errno));
}

DRFileStream::~DRFileStream() {
  if (p_Handle >= 0) ::close(p_Handle);
}

uint64_t DRFileStream::GetSize() {
  struct stat st {};
  if (::fstat(p_Handle, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::span<const uint8_t> DRFileStream::View(uint64_t aOffset, size_t aLength) {
  // The buffer is used again by the next call, so a returned span holds only until then.
  p_Window.resize(aLength);
  size_t done = 0;
  while (done < aLength) {
    const ssize_t n = ::pread(p_Handle, p_Window.data() + done, aLength - done,
                              static_cast<off_t>(aOffset + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop, and the caller gets the bytes read so far.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return {p_Window.data(), done};
}

void DRFileStream::WriteAt(uint64_t aOffset, const void* aBuffer, size_t aCount) {
  const auto* b = static_cast<const uint8_t*>(aBuffer);
  size_t done = 0;
  while (done < aCount) {
    // The system may take only part of the bytes, so the rest is written from where it stopped.
    const ssize_t n = ::pwrite(p_Handle, b + done, aCount - done, static_cast<off_t>(aOffset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EZqError("Cannot write \"" + p_FileName + "\": " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

void DRFileStream::Truncate(uint64_t aSize) {
  if (::ftruncate(p_Handle, static_cast<off_t>(aSize)) != 0)
    throw EZqError("Cannot cut \"" + p_FileName + "\": " + std::strerror(errno));
}

void DRFileStream::Sync() {
  if (::fsync(p_Handle) != 0) throw EZqError("Cannot write \"" + p_FileName + "\" to disk: " + std::strerror(errno));
}

std::span<const uint8_t> DRSpanByteSource::View(uint64_t aOffset, size_t aLength) {
  if (aOffset >= p_Bytes.size()) return {};
  // The length is cut at the end: 10 bytes viewed at offset 8 give at most 2.
  return p_Bytes.subspan(aOffset, std::min<uint64_t>(aLength, p_Bytes.size() - aOffset));
}
