// Test-side builders of recordings: frame contents, the split of frames
// into blocks, and recording files written byte by byte without the
// recorder's own writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace drtest {

inline double FrameTime(int aFrame) { return aFrame / 60.0; }

// The bytes of frame i: sizes vary, contents are cheap to compress a bit.
inline std::vector<uint8_t> FrameBytes(int aFrame, size_t aBaseSize = 1700) {
  std::vector<uint8_t> bytes(aBaseSize + static_cast<size_t>(aFrame * 37 % 400));
  uint32_t x = 2654435761u * static_cast<uint32_t>(aFrame + 1);
  for (uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>((x >> 24) & 0x3F);
  }
  return bytes;
}

// First frame of each block when frames of those sizes are recorded: a
// block closes with the frame that brings 4 + 12n + raw to 1 MiB.
inline std::vector<int> ExpectedBlockStarts(const std::vector<size_t>& aFrameSizes) {
  std::vector<int> starts;
  size_t raw = 0, n = 0;
  for (size_t i = 0; i < aFrameSizes.size(); ++i) {
    if (n == 0) starts.push_back(static_cast<int>(i));
    raw += aFrameSizes[i];
    ++n;
    if (4 + 12 * n + raw >= 1048576) raw = n = 0;
  }
  return starts;
}

// Little-endian byte building.
struct Bytes {
  std::vector<uint8_t> b;
  template <class T>
  Bytes& Put(T aValue) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &aValue, sizeof(T));  // the test machine is little-endian
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  Bytes& I32(int32_t v) { return Put(v); }
  Bytes& I64(int64_t v) { return Put(v); }
  Bytes& F64(double v) { return Put(v); }
  Bytes& F32(float v) { return Put(v); }
  Bytes& U8(uint8_t v) { return Put(v); }
  Bytes& Raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Bytes& Zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& Utf16(const std::u16string& s) {
    I32(static_cast<int32_t>(s.size()));
    for (char16_t c : s) Put(static_cast<uint16_t>(c));
    return *this;
  }
  Bytes& Utf8(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  size_t size() const { return b.size(); }
};

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& aRaw) {
  uLongf n = compressBound(aRaw.size());
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, aRaw.data(), aRaw.size(), Z_DEFAULT_COMPRESSION);
  out.resize(n);
  return out;
}

struct Frame {
  double time;
  std::vector<uint8_t> bytes;
};

// One compressed block of frames.
inline std::vector<uint8_t> BuildBlock(const std::vector<Frame>& aFrames) {
  Bytes block;
  block.I32(static_cast<int32_t>(aFrames.size()));
  std::vector<uint8_t> raw;
  for (const Frame& f : aFrames) {
    block.F64(f.time).I32(static_cast<int32_t>(raw.size()));
    raw.insert(raw.end(), f.bytes.begin(), f.bytes.end());
  }
  return block.Raw(Deflate(raw)).b;
}

// A recording file of a version, with empty sections and the blocks given.
struct FileParts {
  int32_t version = 10008;
  double timeOffset = 0;
  std::vector<std::vector<Frame>> blocks;
  std::vector<uint8_t> modelInfo = Bytes().I32(0).b;
};

// The file in two pieces: what lies before BinaryData, and BinaryData with
// what follows it, which starts aGap bytes after the first piece ends.
inline std::pair<std::vector<uint8_t>, std::vector<uint8_t>> BuildFileAround(const FileParts& aParts,
                                                                             uint64_t aGap) {
  const int32_t v = aParts.version;
  Bytes head, tail;
  Bytes* body = &head;
  std::vector<int64_t> offsets;
  auto mark = [&]() {
    offsets.push_back(128 + static_cast<int64_t>(head.size()) +
                      (body == &tail ? static_cast<int64_t>(aGap + tail.size()) : 0));
  };
  mark();
  body->Raw(aParts.modelInfo);
  if (v >= 10004) { mark(); body->I32(0); }
  mark();
  body->I32(0);
  if (v >= 10007) { mark(); body->I32(256).I32(0); }
  std::vector<std::vector<uint8_t>> packed;
  for (const auto& frames : aParts.blocks) packed.push_back(BuildBlock(frames));
  mark();
  for (size_t i = 0; i < packed.size(); ++i) {
    const auto& f = aParts.blocks[i];
    body->I64(static_cast<int64_t>(packed[i].size())).I32(static_cast<int32_t>(f.size())).F64(f.front().time);
    body->F64(i + 1 < aParts.blocks.size() ? aParts.blocks[i + 1].front().time : f.back().time);
  }
  body->I64(-1);
  body = &tail;
  mark();
  for (const auto& p : packed) body->Raw(p);
  if (v >= 10001) {
    mark();
    body->I32(0);
    mark();
    body->I32(0).Zeros(70);
  }
  if (v >= 10003) {
    mark();
    body->F64(46000.5).Utf8("Project").Utf8("Scenario");
  }
  Bytes file;
  const char magic[16] = "Korvan DRecData";
  file.b.insert(file.b.end(), magic, magic + 16);
  file.I32(v).F64(aParts.timeOffset).Zeros(16);
  for (int64_t o : offsets) file.I64(o);
  file.Zeros(128 - file.size());
  return {file.Raw(head.b).b, tail.b};
}

inline std::vector<uint8_t> BuildFile(const FileParts& aParts) {
  auto [head, tail] = BuildFileAround(aParts, 0);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

inline void WriteFile(const std::string& aName, const std::vector<uint8_t>& aBytes) {
  std::ofstream out(aName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& aName) {
  std::ifstream in(aName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <class T>
T Get(const std::vector<uint8_t>& aBytes, size_t aOffset) {
  T v;
  std::memcpy(&v, aBytes.data() + aOffset, sizeof(T));
  return v;
}

}  // namespace drtest
