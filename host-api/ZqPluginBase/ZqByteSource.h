// Where the host's file readers take their bytes from: a window onto a
// memory-mapped file, or a buffer in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// A whole source read in place, by any number of threads at once: nothing
// is copied and nothing changes while it is read.
class ZQ_API ZqWholeBytes {
 public:
  using UseProc = void (*)(const uint8_t* aBytes, size_t aLength, void* aContext);

  ZqWholeBytes(const uint8_t* aData, uint64_t aSize, bool aMapped) : p_Data(aData), p_Size(aSize), p_Mapped(aMapped) {}

  uint64_t GetSize() const { return p_Size; }
  // Runs aUse on the bytes [aOffset, aOffset + aLength) where they lie;
  // false when they are not all there. A mapped file that another program
  // cuts short loses its pages: touching them then leaves aUse at once and
  // answers false, so aUse must hold nothing that needs destroying.
  bool Use(uint64_t aOffset, size_t aLength, UseProc aUse, void* aContext) const;
  template <class F>
  bool Use(uint64_t aOffset, size_t aLength, F& aUse) const {
    return Use(aOffset, aLength, [](const uint8_t* b, size_t n, void* c) { (*static_cast<F*>(c))(b, n); }, &aUse);
  }
  // The bytes [aOffset, aOffset + aLength) are not needed again soon: the
  // whole pages among them leave the process's memory (a later read brings
  // them back from the file).
  void Release(uint64_t aOffset, uint64_t aLength) const;

 private:
  const uint8_t* p_Data;
  uint64_t p_Size;
  bool p_Mapped;
};

// A source of bytes read window by window. A view stays valid until the
// next call of View or until the source goes.
struct ZQ_API IZqByteSource {
  virtual ~IZqByteSource();
  // The size now; a file may change while it is read.
  virtual uint64_t GetSize() = 0;
  // Up to aLength bytes from aOffset; fewer only where the source ends.
  virtual std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) = 0;
  // The source whole, as it is now, for reading in place by several threads
  // at once; valid while the source lives; nullptr from a source that has
  // none. Raises EZqFileMappingError when the system refuses it.
  virtual const ZqWholeBytes* Whole();
};

// Bytes held in memory.
class ZQ_API ZqMemoryByteSource : public IZqByteSource {
 public:
  explicit ZqMemoryByteSource(std::vector<uint8_t> aBytes) : p_Bytes(std::move(aBytes)) {}
  explicit ZqMemoryByteSource(std::string_view aText) : p_Bytes(aText.begin(), aText.end()) {}

  uint64_t GetSize() override { return p_Bytes.size(); }
  std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) override;
  const ZqWholeBytes* Whole() override;

 private:
  std::vector<uint8_t> p_Bytes;
  std::unique_ptr<ZqWholeBytes> p_Whole;
};

// A file mapped into memory one window at a time (POSIX mmap). Each window
// is copied out of the mapping at once, under a guard against the bus error
// that a file cut short by another program raises, so reading such a file
// gives a short view, never a fault.
class ZQ_API ZqMappedFileByteSource : public IZqByteSource {
 public:
  // Opens the file for reading; raises EZqFileMappingError when it cannot.
  // aSequential tells the system that the file is read front to back.
  ZqMappedFileByteSource(const std::string& aFileName, bool aSequential);
  ~ZqMappedFileByteSource() override;
  ZqMappedFileByteSource(const ZqMappedFileByteSource&) = delete;
  ZqMappedFileByteSource& operator=(const ZqMappedFileByteSource&) = delete;

  uint64_t GetSize() override;
  // Raises EZqFileMappingError when the system refuses the mapping.
  std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) override;
  // One mapping of the whole file, made at the first call.
  const ZqWholeBytes* Whole() override;

 private:
  void Unmap();

  std::string p_FileName;
  int p_Handle = -1;
  bool p_Sequential;
  void* p_Map = nullptr;
  size_t p_MapLength = 0;
  std::vector<uint8_t> p_Window;
  void* p_WholeMap = nullptr;
  size_t p_WholeLength = 0;
  std::unique_ptr<ZqWholeBytes> p_Whole;
};
