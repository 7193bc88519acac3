// A small LAS writer for tests and benchmarks, written from the ASPRS LAS
// layout on its own (it shares nothing with the reader): public header of
// the version's size, variable length records, point records of formats 0
// to 10 with optional extra bytes, and fields that can be made to lie.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// A point as the caller describes it. Bytes() rounds the position to the file's scale, and drops
// colour or time when Format has no place for them.
struct lasTestPoint {
  double X = 0, Y = 0, Z = 0;  // file coordinates
  uint16_t Intensity = 0;
  uint16_t Red = 0, Green = 0, Blue = 0;
  double GPSTime = 0;
};

// Set the public fields, then call Bytes() or Write(). Every call builds the file anew from the
// fields. The optional fields change only the value written in the header, while the real layout
// still follows Version, Format and Points, so a header can disagree with the bytes behind it.
class lasTestFile {
 public:
  int Major = 1, Minor = 2;
  int Format = 0;
  int ExtraBytes = 0;  // after each record
  // Must not be zero in any axis, as Raw() divides by it.
  double Scale[3] = {0.01, 0.01, 0.01};
  double Offset[3] = {0, 0, 0};
  int VariableLengthRecords = 1;
  std::vector<lasTestPoint> Points;

  // The header's extent; taken from the points (as quantised) when unset.
  std::optional<double> MaxX, MinX, MaxY, MinY, MaxZ, MinZ;
  // Fields that lie when set.
  std::optional<uint16_t> HeaderSizeField;
  // Replaces the written offset only; the points stay where the real layout puts them.
  std::optional<uint32_t> OffsetField;
  std::optional<uint16_t> RecordLengthField;
  std::optional<uint32_t> LegacyCountField;
  // Has an effect only with the 375-byte header, the one that holds a 64-bit count.
  std::optional<uint64_t> Count64Field;
  std::optional<uint8_t> FormatField;

  // Indexed by format number, without extra bytes. A format outside 0 to 10 gets the 20 bytes of
  // format 0.
  static size_t FormatSize(int aFormat) {
    static const size_t sizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    return aFormat >= 0 && aFormat <= 10 ? sizes[aFormat] : 20;
  }
  static bool HasRGB(int f) { return f == 2 || f == 3 || f == 5 || f == 7 || f == 8 || f == 10; }
  static bool HasGPSTime(int f) { return f != 0 && f != 2; }

  size_t HeaderSize() const {
    if (Major == 1 && Minor >= 4) return 375;
    if (Major == 1 && Minor == 3) return 235;
    return 227;
  }
  // The real length, whatever RecordLengthField says: format 3 with 4 extra bytes gives 34 + 4 =
  // 38.
  size_t RecordLength() const { return FormatSize(Format) + static_cast<size_t>(ExtraBytes); }
  // The value the reader decodes for a coordinate: quantised, then scaled.
  double Quantised(int aAxis, double aValue) const {
    // With scale 0.01 and offset 0, 1.234 becomes raw 123 and comes back as 1.23, so tests should
    // compare with this and not with the value they put in.
    return static_cast<double>(Raw(aAxis, aValue)) * Scale[aAxis] + Offset[aAxis];
  }
  // The middle of the header's extent, which the reader subtracts.
  double Centre(int aAxis) const {
    double lo = 0, hi = 0;
    // Goes through Extent(), so a MinX or MaxX set by the test moves the centre too.
    Extent(aAxis, lo, hi);
    return (lo + hi) / 2;
  }

  // Appends the parts in file order: header, variable length records, start signature for 1.0,
  // points. The offset is worked out before the parts exist, so a change to any part's size must
  // be made in both places.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(HeaderSize(), 0);
    const size_t vlrBytes = static_cast<size_t>(VariableLengthRecords) * (54 + 16);
    const size_t startSignature = (Major == 1 && Minor == 0) ? 2 : 0;
    // Version 1.2 with one variable length record gives 227 + 70 = 297; version 1.0 adds the two
    // signature bytes for 299.
    const size_t offset = HeaderSize() + vlrBytes + startSignature;

    std::memcpy(b.data(), "LASF", 4);
    Put<uint16_t>(b, 4, 7);  // file source
    b[24] = static_cast<uint8_t>(Major);
    b[25] = static_cast<uint8_t>(Minor);
    std::memcpy(b.data() + 26, "test writer", 11);
    Put<uint16_t>(b, 94, HeaderSizeField.value_or(static_cast<uint16_t>(HeaderSize())));
    Put<uint32_t>(b, 96, OffsetField.value_or(static_cast<uint32_t>(offset)));
    Put<uint32_t>(b, 100, static_cast<uint32_t>(VariableLengthRecords));
    b[104] = FormatField.value_or(static_cast<uint8_t>(Format));
    Put<uint16_t>(b, 105, RecordLengthField.value_or(static_cast<uint16_t>(RecordLength())));
    const uint64_t count = Points.size();
    // A 1.4 file of the newer formats leaves the legacy count at 0.
    const bool legacyFits = (HeaderSize() < 375 || Format <= 5) && count <= 0xFFFFFFFFu;
    // A count that doesn't fit in 32 bits is also written as 0, not cut short.
    Put<uint32_t>(b, 107, LegacyCountField.value_or(legacyFits ? static_cast<uint32_t>(count) : 0));
    Put<uint32_t>(b, 111, static_cast<uint32_t>(std::min<uint64_t>(count, 0xFFFFFFFFu)));  // first returns
    for (int a = 0; a < 3; ++a) {
      Put<double>(b, 131 + 8 * a, Scale[a]);
      Put<double>(b, 155 + 8 * a, Offset[a]);
      double lo = 0, hi = 0;
      Extent(a, lo, hi);
      // The maximum comes before the minimum, and the pairs lie 16 bytes apart: Y has its maximum
      // at 195 and its minimum at 203.
      Put<double>(b, 179 + 16 * a, hi);
      Put<double>(b, 187 + 16 * a, lo);
    }
    if (HeaderSize() >= 375) {
      Put<uint64_t>(b, 247, Count64Field.value_or(count));
      Put<uint64_t>(b, 255, count);
    }
    for (int i = 0; i < VariableLengthRecords; ++i) {
      const size_t at = b.size();
      b.resize(at + 54 + 16, 0);
      std::memcpy(b.data() + at + 2, "TestUser", 8);
      Put<uint16_t>(b, at + 18, static_cast<uint16_t>(100 + i));
      // The payload length without the 54-byte record header; it must match the 16 in the resize
      // above and in vlrBytes.
      Put<uint16_t>(b, at + 20, 16);
      for (size_t k = 0; k < 16; ++k) b[at + 54 + k] = 0x5A;
    }
    if (startSignature) b.insert(b.end(), {0xDD, 0xCC});

    for (const lasTestPoint& p : Points) {
      const size_t at = b.size();
      b.resize(at + RecordLength(), 0xAB);  // extra bytes and unused fields read as noise
      Put<int32_t>(b, at, Raw(0, p.X));
      Put<int32_t>(b, at + 4, Raw(1, p.Y));
      Put<int32_t>(b, at + 8, Raw(2, p.Z));
      Put<uint16_t>(b, at + 12, p.Intensity);
      // Offsets within the record. They must cover each format that HasGPSTime() and HasRGB()
      // accept: one left at 0 would overwrite X.
      size_t gps = 0, rgb = 0;
      switch (Format) {
        case 1: case 4: gps = 20; break;
        case 2: rgb = 20; break;
        case 3: case 5: gps = 20, rgb = 28; break;
        case 6: case 9: gps = 22; break;
        case 7: case 8: case 10: gps = 22, rgb = 30; break;
        default: break;
      }
      if (HasGPSTime(Format)) Put<double>(b, at + gps, p.GPSTime);
      if (HasRGB(Format)) {
        Put<uint16_t>(b, at + rgb, p.Red);
        Put<uint16_t>(b, at + rgb + 2, p.Green);
        Put<uint16_t>(b, at + rgb + 4, p.Blue);
      }
    }
    return b;
  }

  void Write(const std::string& aPath) const { WriteBytes(aPath, Bytes()); }
  static void WriteBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes) {
    // Replaces a file already at the path. Binary mode keeps bytes of value 0x0A from being
    // expanded on Windows.
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
  }

 private:
  // Rounds to the nearest step, halves away from zero. The result must fit 32 bits, so at scale
  // 0.01 a value may lie about 21 million units from the offset.
  int32_t Raw(int aAxis, double aValue) const {
    return static_cast<int32_t>(std::llround((aValue - Offset[aAxis]) / Scale[aAxis]));
  }
  // Uses quantised values so that the header agrees with what a reader decodes. Without points
  // both bounds are 0, and a given bound replaces its own side alone.
  void Extent(int aAxis, double& aLo, double& aHi) const {
    const std::optional<double>* given[3][2] = {{&MinX, &MaxX}, {&MinY, &MaxY}, {&MinZ, &MaxZ}};
    double lo = 0, hi = 0;
    bool any = false;
    for (const lasTestPoint& p : Points) {
      const double v = Quantised(aAxis, aAxis == 0 ? p.X : aAxis == 1 ? p.Y : p.Z);
      // The first point sets both bounds; starting from 0 would stretch an extent of 5 to 8 down
      // to 0.
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
    aLo = given[aAxis][0]->value_or(lo);
    aHi = given[aAxis][1]->value_or(hi);
  }
  template <class T>
  static void Put(std::vector<uint8_t>& b, size_t at, T v) {
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
    // Written low byte first on any host: 0x1234 becomes 34 12. The bytes must already exist in b,
    // as nothing grows here.
    const U u = std::bit_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
  }
};
