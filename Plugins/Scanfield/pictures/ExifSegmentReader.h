// Reads the TIFF data of an APP1 segment held in a byte source: a cursor
// with the byte order of the data, offsets taken from the TIFF header, and
// a bound on what the values read may hold.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "ZqPluginBase/ZqByteSource.h"
#include "pictures/ExifByteOrder.h"

// A read past the end of the segment, an offset beyond it, or values
// beyond the bound: the walk ends there.
class EExifReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TExifSegmentReader {
 public:
  explicit TExifSegmentReader(IZqByteSource& aSource) : p_Source(aSource), p_Size(aSource.GetSize()) {}

  uint64_t Position() const { return p_Position; }
  uint64_t Size() const { return p_Size; }
  uint64_t Left() const { return p_Size - p_Position; }
  bool BigEndian() const { return p_BigEndian; }
  void SetBigEndian(bool aValue) { p_BigEndian = aValue; }
  // Where the TIFF header stands; offsets of the data count from there.
  void SetTiffStart(uint64_t aPosition) { p_TiffStart = aPosition; }

  void Seek(uint64_t aPosition) {
    if (aPosition > p_Size) throw EExifReadFailure("offset beyond the segment");
    p_Position = aPosition;
  }
  void SeekTiff(uint32_t aOffset) { Seek(p_TiffStart + aOffset); }
  void Skip(uint64_t aCount) { Seek(Require(aCount) + aCount); }

  // The next aCount bytes; the cursor moves past them.
  std::span<const uint8_t> Bytes(uint64_t aCount) {
    uint64_t at = Require(aCount);
    std::span<const uint8_t> view = p_Source.View(at, aCount);
    if (view.size() != aCount) throw EExifReadFailure("segment ends early");
    p_Position = at + aCount;
    return view;
  }
  uint8_t U8() { return Bytes(1)[0]; }
  template <pclLEField T>
  T Get() {
    return ExifGet<T>(Bytes(sizeof(T)).data(), p_BigEndian);
  }

  // Fails unless aCount bytes are left; answers the position.
  uint64_t Require(uint64_t aCount) const {
    if (aCount > Left()) throw EExifReadFailure("value runs past the segment");
    return p_Position;
  }
  // Counts memory against the bound of one read. Entries may share their
  // bytes, so a segment of 64 KiB could otherwise ask for gigabytes.
  void Charge(uint64_t aBytes) {
    if (aBytes > p_Budget) throw EExifReadFailure("values beyond what one segment can hold");
    p_Budget -= aBytes;
  }

 private:
  IZqByteSource& p_Source;
  uint64_t p_Size;
  uint64_t p_Position = 0;
  uint64_t p_TiffStart = 0;
  bool p_BigEndian = false;
  uint64_t p_Budget = uint64_t{64} << 20;
};
