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

// A source of bytes read window by window. A view stays valid until the
// next call of View or until the source goes.
struct ZQ_API IZqByteSource {
  virtual ~IZqByteSource();
  // The size now; a file may change while it is read.
  virtual uint64_t GetSize() = 0;
  // Up to aLength bytes from aOffset; fewer only where the source ends.
  virtual std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) = 0;
};

// Bytes held in memory.
class ZQ_API ZqMemoryByteSource : public IZqByteSource {
 public:
  explicit ZqMemoryByteSource(std::vector<uint8_t> aBytes) : p_Bytes(std::move(aBytes)) {}
  explicit ZqMemoryByteSource(std::string_view aText) : p_Bytes(aText.begin(), aText.end()) {}

  uint64_t GetSize() override { return p_Bytes.size(); }
  std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) override;

 private:
  std::vector<uint8_t> p_Bytes;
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

 private:
  void Unmap();

  std::string p_FileName;
  int p_Handle = -1;
  bool p_Sequential;
  void* p_Map = nullptr;
  size_t p_MapLength = 0;
  std::vector<uint8_t> p_Window;
};
