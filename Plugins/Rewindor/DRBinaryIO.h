// Little-endian fields of recordings: a checked reader over a byte source,
// a writer into memory, and the file stream the writer thread appends to.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "DRTypes.h"
#include "ZqPluginBase/ZqByteSource.h"
#include "ZqPluginBase/ZqLittleEndian.h"
#include "ZqPluginCore/ZqBase.h"

constexpr size_t DRGUIDSize = 16;
// A GUID in the Windows layout: uint32, uint16, uint16, then 8 bytes.
TGUID DRGetGUID(const uint8_t* aBytes);
void DRPutGUID(uint8_t* aBytes, const TGUID& aGUID);

// Reads fields front to back from a byte source. Every read checks that the
// bytes are there and raises EDRFormatError naming what was cut short.
class DRReader {
 public:
  explicit DRReader(IZqByteSource& aSource, uint64_t aPosition = 0);

  uint64_t Position() const { return p_Position; }
  // Raises EDRFormatError for a position past the end.
  void SetPosition(uint64_t aPosition, const char* aWhat);
  uint64_t Size() const { return p_Size; }
  uint64_t Remaining() const { return p_Size - p_Position; }
  IZqByteSource& Source() { return p_Source; }

  template <ZqLEField T>
  T Get(const char* aWhat) {
    uint8_t b[sizeof(T)];
    Bytes(b, sizeof(T), aWhat);
    return ZqGetLE<T>(b);
  }
  int32_t Int32(const char* aWhat) { return Get<int32_t>(aWhat); }
  int64_t Int64(const char* aWhat) { return Get<int64_t>(aWhat); }
  double Double(const char* aWhat) { return Get<double>(aWhat); }
  float Float(const char* aWhat) { return Get<float>(aWhat); }
  uint8_t Byte(const char* aWhat) { return Get<uint8_t>(aWhat); }
  bool Bool(const char* aWhat) { return Get<uint8_t>(aWhat) != 0; }
  uint8_t PeekByte(const char* aWhat);
  TGUID GUID(const char* aWhat);
  // int32 count of UTF-16 code units, then the units; a count of 0 or less
  // is an empty text.
  std::string Utf16String(const char* aWhat);
  // int32 byte count, then UTF-8 bytes; a count of 0 or less is empty.
  std::string Utf8String(const char* aWhat);
  void Bytes(void* aBuffer, size_t aCount, const char* aWhat);
  void Skip(uint64_t aCount, const char* aWhat);
  // A count of records of aRecordSize bytes each, checked against the bytes
  // left, so nothing allocates more than the source holds.
  size_t Count(int64_t aCount, uint64_t aRecordSize, const char* aWhat) const;

 private:
  [[noreturn]] void Short(uint64_t aWanted, const char* aWhat) const;
  IZqByteSource& p_Source;
  uint64_t p_Size;
  uint64_t p_Position;
};

// Bytes that lie elsewhere, read in place; they must outlive the source.
class DRSpanByteSource : public IZqByteSource {
 public:
  explicit DRSpanByteSource(std::span<const uint8_t> aBytes) : p_Bytes(aBytes) {}
  uint64_t GetSize() override { return p_Bytes.size(); }
  std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) override;

 private:
  std::span<const uint8_t> p_Bytes;
};

// Appends fields to a buffer in memory.
class DRWriter {
 public:
  template <ZqLEField T>
  void Put(T aValue) {
    const size_t at = p_Bytes.size();
    p_Bytes.resize(at + sizeof(T));
    ZqPutLE(p_Bytes.data() + at, aValue);
  }
  void Int32(int32_t aValue) { Put(aValue); }
  void Int64(int64_t aValue) { Put(aValue); }
  void Double(double aValue) { Put(aValue); }
  void Float(float aValue) { Put(aValue); }
  void Byte(uint8_t aValue) { Put(aValue); }
  void Bool(bool aValue) { Put(static_cast<uint8_t>(aValue ? 1 : 0)); }
  void GUID(const TGUID& aGUID);
  void Utf16String(const std::string& aText);
  void Utf8String(const std::string& aText);
  void Bytes(const void* aBuffer, size_t aCount);
  void Zeros(size_t aCount) { p_Bytes.insert(p_Bytes.end(), aCount, 0); }
  // Overwrites bytes already written.
  template <ZqLEField T>
  void PutAt(size_t aOffset, T aValue) {
    ZQ_ASSERT(aOffset + sizeof(T) <= p_Bytes.size());
    ZqPutLE(p_Bytes.data() + aOffset, aValue);
  }
  size_t Size() const { return p_Bytes.size(); }
  const std::vector<uint8_t>& Data() const { return p_Bytes; }
  std::vector<uint8_t>& Data() { return p_Bytes; }

 private:
  std::vector<uint8_t> p_Bytes;
};

// A file opened for reading or for appending blocks, read through explicit
// offsets so that the writer thread and a reader never share a position.
class DRFileStream : public IZqByteSource {
 public:
  enum class Mode { Read, ReadWrite };
  // Raises EZqError with the system's reason when the file cannot be opened;
  // ReadWrite creates a missing file.
  DRFileStream(const std::string& aFileName, Mode aMode);
  ~DRFileStream() override;
  DRFileStream(const DRFileStream&) = delete;
  DRFileStream& operator=(const DRFileStream&) = delete;

  uint64_t GetSize() override;
  std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) override;
  // Writes every byte at aOffset; raises EZqError when the system refuses.
  virtual void WriteAt(uint64_t aOffset, const void* aBuffer, size_t aCount);
  // Cuts the file to aSize bytes.
  virtual void Truncate(uint64_t aSize);
  // Raises EZqError when the system cannot put the bytes on disk.
  void Sync();
  const std::string& FileName() const { return p_FileName; }

 private:
  std::string p_FileName;
  int p_Handle = -1;
  std::vector<uint8_t> p_Window;
};
