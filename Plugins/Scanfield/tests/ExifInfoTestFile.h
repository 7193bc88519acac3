// Builds EXIF fixtures byte by byte: TIFF directories in either byte order,
// the APP1 segment around them and small JPEGs to put it in. Shares no
// code with the component's reader or writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Vcl/Graphics.h"
#include "Vcl/Jpeg.h"

using TBytes = std::vector<uint8_t>;

struct TTestEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  TBytes value;  // in the data's byte order
};

class TTestTiff {
 public:
  explicit TTestTiff(bool aBigEndian) : big(aBigEndian) {}

  bool big;
  // IFD0, Exif, GPS, Interoperability, IFD1; the pointers to Exif, GPS
  // and Interoperability are added by Build when those have entries.
  std::vector<TTestEntry> dirs[5];
  // When set, IFD1 gets a JPEG thumbnail with these bytes.
  TBytes thumbnail;

  TBytes U16(uint16_t v) const { return big ? TBytes{uint8_t(v >> 8), uint8_t(v)} : TBytes{uint8_t(v), uint8_t(v >> 8)}; }
  TBytes U32(uint32_t v) const {
    TBytes b = big ? TBytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
                   : TBytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return b;
  }
  static void Append(TBytes& a, const TBytes& b) { a.insert(a.end(), b.begin(), b.end()); }

  TTestTiff& Add(int aDir, uint16_t aTag, uint16_t aType, uint32_t aCount, TBytes aValue) {
    dirs[aDir].push_back({aTag, aType, aCount, std::move(aValue)});
    return *this;
  }
  TTestTiff& Short(int aDir, uint16_t aTag, std::initializer_list<uint16_t> aValues) {
    TBytes b;
    for (uint16_t v : aValues) Append(b, U16(v));
    return Add(aDir, aTag, 3, uint32_t(aValues.size()), b);
  }
  TTestTiff& Long(int aDir, uint16_t aTag, std::initializer_list<uint32_t> aValues) {
    TBytes b;
    for (uint32_t v : aValues) Append(b, U32(v));
    return Add(aDir, aTag, 4, uint32_t(aValues.size()), b);
  }
  TTestTiff& Byte(int aDir, uint16_t aTag, std::initializer_list<uint8_t> aValues) {
    return Add(aDir, aTag, 1, uint32_t(aValues.size()), TBytes(aValues));
  }
  TTestTiff& Ascii(int aDir, uint16_t aTag, const std::string& aText) {
    TBytes b(aText.begin(), aText.end());
    b.push_back(0);
    return Add(aDir, aTag, 2, uint32_t(b.size()), b);
  }
  TTestTiff& Undefined(int aDir, uint16_t aTag, const TBytes& aBytes) {
    return Add(aDir, aTag, 7, uint32_t(aBytes.size()), aBytes);
  }
  TTestTiff& Rational(int aDir, uint16_t aTag, std::initializer_list<std::pair<uint32_t, uint32_t>> aValues,
                      uint16_t aType = 5) {
    TBytes b;
    for (auto [n, d] : aValues) Append(b, U32(n)), Append(b, U32(d));
    return Add(aDir, aTag, aType, uint32_t(aValues.size()), b);
  }
  TTestTiff& Double(int aDir, uint16_t aTag, double aValue) {
    uint64_t bits;
    std::memcpy(&bits, &aValue, 8);
    TBytes b;
    if (big) Append(b, U32(uint32_t(bits >> 32))), Append(b, U32(uint32_t(bits)));
    else Append(b, U32(uint32_t(bits))), Append(b, U32(uint32_t(bits >> 32)));
    return Add(aDir, aTag, 12, 1, b);
  }

  // The TIFF data: header, then each directory with its values after it.
  TBytes Build() const {
    std::vector<TTestEntry> d[5];
    for (int i = 0; i < 5; ++i) d[i] = dirs[i];
    auto size = [](const std::vector<TTestEntry>& aDir) {
      size_t s = 2 + 12 * aDir.size() + 4;
      for (const auto& e : aDir) s += e.value.size() > 4 ? e.value.size() : 0;
      return s;
    };
    // Pointers first (with placeholder values), so that sizes are final.
    if (!d[3].empty()) d[1].push_back({40965, 4, 1, U32(0)});
    if (!d[1].empty()) d[0].push_back({34665, 4, 1, U32(0)});
    if (!d[2].empty()) d[0].push_back({34853, 4, 1, U32(0)});
    if (!thumbnail.empty()) {
      d[4].push_back({259, 3, 1, U16(6)});
      d[4].push_back({513, 4, 1, U32(0)});
      d[4].push_back({514, 4, 1, U32(uint32_t(thumbnail.size()))});
    }
    size_t offsets[5];
    size_t at = 8;
    for (int i : {0, 1, 2, 3, 4}) {
      offsets[i] = at;
      if (!d[i].empty()) at += size(d[i]);
    }
    const size_t thumbnailAt = at;
    auto setValue = [&](std::vector<TTestEntry>& aDir, uint16_t aTag, uint32_t aValue) {
      for (auto& e : aDir)
        if (e.tag == aTag) e.value = U32(aValue);
    };
    setValue(d[1], 40965, uint32_t(offsets[3]));
    setValue(d[0], 34665, uint32_t(offsets[1]));
    setValue(d[0], 34853, uint32_t(offsets[2]));
    setValue(d[4], 513, uint32_t(thumbnailAt));

    TBytes out = big ? TBytes{'M', 'M'} : TBytes{'I', 'I'};
    Append(out, U16(42));
    Append(out, U32(8));
    for (int i : {0, 1, 2, 3, 4}) {
      if (d[i].empty()) continue;
      Append(out, U16(uint16_t(d[i].size())));
      size_t data = offsets[i] + 2 + 12 * d[i].size() + 4;
      for (const auto& e : d[i]) {
        Append(out, U16(e.tag));
        Append(out, U16(e.type));
        Append(out, U32(e.count));
        if (e.value.size() > 4) {
          Append(out, U32(uint32_t(data)));
          data += e.value.size();
        } else {
          TBytes field = e.value;
          field.resize(4, 0);
          Append(out, field);
        }
      }
      Append(out, U32(i == 0 && !d[4].empty() ? uint32_t(offsets[4]) : 0));
      for (const auto& e : d[i])
        if (e.value.size() > 4) Append(out, e.value);
    }
    Append(out, thumbnail);
    return out;
  }
};

// FF E1, the length, "Exif\0\0" and the TIFF data.
inline TBytes App1(const TBytes& aTiff) {
  const size_t length = aTiff.size() + 8;
  TBytes out{0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), aTiff.begin(), aTiff.end());
  return out;
}

// A JPEG of that size with a colour gradient, as libjpeg-turbo writes it
// (SOI, a JFIF APP0, tables, frame, scan).
inline TBytes TestJpeg(int aWidth, int aHeight) {
  TBitmap bitmap(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y)
    for (int x = 0; x < aWidth; ++x)
      bitmap.SetPixel(x, y, {uint8_t(x * 255 / aWidth), uint8_t(y * 255 / aHeight), 128, 255});
  TJPEGImage jpeg;
  jpeg.Assign(bitmap);
  return jpeg.Data();
}

// The JPEG without its JFIF APP0, and with aSegments after its SOI. Gathered
// as text and made into bytes in one pass: growing the byte vector piece by
// piece sets off GCC 12's array-bounds false positive at -O3.
inline TBytes WithSegments(const TBytes& aJpeg, const std::vector<TBytes>& aSegments, bool aKeepApp0 = false) {
  size_t rest = 2, app0End = 2;
  if (aJpeg[2] == 0xFF && aJpeg[3] == 0xE0) {
    app0End = 4 + (size_t(aJpeg[4]) << 8 | aJpeg[5]);
    rest = app0End;
  }
  const auto kept = aJpeg.begin() + (aKeepApp0 ? long(app0End) : 2);
  size_t size = 2 + size_t(kept - aJpeg.begin() - 2) + (aJpeg.size() - rest);
  for (const TBytes& s : aSegments) size += s.size();
  std::string bytes;
  bytes.reserve(size);
  bytes += "\xFF\xD8";
  bytes.append(aJpeg.begin() + 2, kept);
  for (const TBytes& s : aSegments) bytes.append(s.begin(), s.end());
  bytes.append(aJpeg.begin() + long(rest), aJpeg.end());
  return TBytes(bytes.begin(), bytes.end());
}

inline void WriteBytes(const std::string& aFile, const TBytes& aBytes) {
  std::ofstream(aFile, std::ios::binary).write(reinterpret_cast<const char*>(aBytes.data()), long(aBytes.size()));
}

inline TBytes ReadBytes(const std::string& aFile) {
  std::ifstream in(aFile, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
