// The records of LAS files (ASPRS LAS 1.0 to 1.4): the public header
// block, the variable length record header and the point data record
// formats 0 to 10, each decoded field by field from its little-endian bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/uBitField.h"

// ---------------------------------------------------------------- bit fields

// One-field records over the raw byte or word. A field getter (h) reads the
// run of its width whose highest bit is h; the setter replaces those bits.
template <class T>
struct lasBitFieldOf {
  T Law = 0;
  bool GetBit(int i) const { return TBitFieldRec(Law).GetBit(i); }
  void SetBit(int i, bool aOn) {
    TBitFieldRec r(Law);
    r.SetBit(i, aOn);
    Law = static_cast<T>(r.Value);
  }

 protected:
  uint8_t Field(int h, int n) const { return static_cast<uint8_t>(TBitFieldRec(Law).GetBitField(h, n)); }
  void SetField(int h, int n, uint32_t v) {
    TBitFieldRec r(Law);
    r.SetBitField(h, n, v);
    Law = static_cast<T>(r.Value);
  }
};

struct lasGlobalEncodingType : lasBitFieldOf<uint16_t> {};

struct lasPointDataReturn8Type : lasBitFieldOf<uint8_t> {
  uint8_t GetBitField3(int h) const { return Field(h, 3); }
  void SetBitField3(int h, uint8_t v) { SetField(h, 3, v); }
};

struct lasPointDataReturn16Type : lasBitFieldOf<uint16_t> {
  uint8_t GetBitField2(int h) const { return Field(h, 2); }
  void SetBitField2(int h, uint8_t v) { SetField(h, 2, v); }
  uint8_t GetBitField4(int h) const { return Field(h, 4); }
  void SetBitField4(int h, uint8_t v) { SetField(h, 4, v); }
};

struct lasPointDataClassification1Type : lasBitFieldOf<uint8_t> {
  uint8_t GetBitField5(int h) const { return Field(h, 5); }
  void SetBitField5(int h, uint8_t v) { SetField(h, 5, v); }
};

struct lasPointDataClassification2Type : lasBitFieldOf<uint8_t> {};

// ---------------------------------------------------------------- header

// The public header block as far as LAS 1.4 defines it up to the 64-bit
// point count, and the first five 64-bit counts by return. Older versions
// end earlier; the fields past their end are whatever the file holds there.
struct lasPublicHeaderBlockType {
  static constexpr size_t Size = 295;

  std::array<char, 4> FileSignature{};
  uint16_t FileSourceID = 0;
  lasGlobalEncodingType GlobalEncoding;
  uint32_t ProjectIDGUIDData1 = 0;
  uint16_t ProjectIDGUIDData2 = 0;
  uint16_t ProjectIDGUIDData3 = 0;
  std::array<uint8_t, 8> ProjectIDGUIDData4{};
  uint8_t VersionMajor = 0;
  uint8_t VersionMinor = 0;
  std::array<char, 32> SystemIdentifier{};
  std::array<char, 32> GeneratingSoftware{};
  uint16_t FileCreationDayOfYear = 0;
  uint16_t FileCreationYear = 0;
  uint16_t HeaderSize = 0;
  uint32_t OffsetToPointData = 0;
  uint32_t NumberOfVariableLengthRecords = 0;
  uint8_t PointDataRecordFormat = 0;
  uint16_t PointDataRecordLength = 0;
  uint32_t LegacyNumberOfPointRecords = 0;
  std::array<uint32_t, 5> LegacyNumberOfPointsByReturn{};
  double XScaleFactor = 0, YScaleFactor = 0, ZScaleFactor = 0;
  double XOffset = 0, YOffset = 0, ZOffset = 0;
  double MaxX = 0, MinX = 0, MaxY = 0, MinY = 0, MaxZ = 0, MinZ = 0;
  uint64_t StartOfWaveformDataPacketRecord = 0;            // 1.3
  uint64_t StartOfFirstExtendedVariableLengthRecord = 0;   // 1.4
  uint32_t NumberOfExtendedVariableLengthRecords = 0;      // 1.4
  uint64_t NumberOfPointRecords = 0;                       // 1.4
  std::array<uint64_t, 5> NumberOfPointsByReturn{};        // 1.4, first five

  static lasPublicHeaderBlockType Decode(std::span<const uint8_t, Size> aBytes);
  // Major x 100 + minor: 104 for LAS 1.4.
  int Version() const { return VersionMajor * 100 + VersionMinor; }
  // The number of point records the header announces: the legacy 32-bit
  // count, or the 64-bit count of a 1.4 file whose legacy count is 0.
  uint64_t AnnouncedPointCount() const;
};

// Offsets of the header fields that the checks name.
inline constexpr size_t lasOffsetOfNumberOfPointRecords = 247;
// The header bytes that carry what the reader uses: up to MinZ in every
// version, up to the 64-bit point count in a 1.4 file.
size_t lasHeaderBytesUsed(const lasPublicHeaderBlockType& aHeader);

struct lasVariableLengthRecordHeaderType {
  static constexpr size_t Size = 54;

  uint16_t Reserved = 0;
  std::array<char, 16> UserID{};
  uint16_t RecordID = 0;
  uint16_t RecordLengthAfterHeader = 0;
  std::array<char, 32> Description{};

  static lasVariableLengthRecordHeaderType Decode(std::span<const uint8_t, Size> aBytes);
};

// ---------------------------------------------------------------- point records

// The waveform fields of formats 4, 5, 9 and 10.
struct lasWavePacketType {
  static constexpr size_t Size = 29;

  uint8_t WavePacketDescriptorIndex = 0;
  uint64_t ByteOffsetToWaveformData = 0;
  uint32_t WaveformPacketSizeInBytes = 0;
  float ReturnPointWaveformLocation = 0;
  float Xt = 0, Yt = 0, Zt = 0;

  static lasWavePacketType Decode(const uint8_t* aBytes);
};

// Each Decode reads the record at aBytes, which must hold Size bytes.
struct lasPointDataRecordFormat0Type {
  static constexpr size_t Size = 20;
  int32_t X = 0, Y = 0, Z = 0;
  uint16_t Intensity = 0;
  lasPointDataReturn8Type Return;
  lasPointDataClassification1Type Classification;
  int8_t ScanAngleRank = 0;
  uint8_t UserData = 0;
  uint16_t PointSourceID = 0;
  static lasPointDataRecordFormat0Type Decode(const uint8_t* aBytes);

 protected:
  void DecodeCore(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat1Type : lasPointDataRecordFormat0Type {
  static constexpr size_t Size = 28;
  double GPSTime = 0;
  static lasPointDataRecordFormat1Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat2Type : lasPointDataRecordFormat0Type {
  static constexpr size_t Size = 26;
  uint16_t Red = 0, Green = 0, Blue = 0;
  static lasPointDataRecordFormat2Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat3Type : lasPointDataRecordFormat1Type {
  static constexpr size_t Size = 34;
  uint16_t Red = 0, Green = 0, Blue = 0;
  static lasPointDataRecordFormat3Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat4Type : lasPointDataRecordFormat1Type {
  static constexpr size_t Size = 57;
  lasWavePacketType WavePacket;
  static lasPointDataRecordFormat4Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat5Type : lasPointDataRecordFormat3Type {
  static constexpr size_t Size = 63;
  lasWavePacketType WavePacket;
  static lasPointDataRecordFormat5Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat6Type {
  static constexpr size_t Size = 30;
  int32_t X = 0, Y = 0, Z = 0;
  uint16_t Intensity = 0;
  lasPointDataReturn16Type Return;  // returns, classification flags, channel, direction, edge
  lasPointDataClassification2Type Classification;
  uint8_t UserData = 0;
  int16_t ScanAngle = 0;
  uint16_t PointSourceID = 0;
  double GPSTime = 0;
  static lasPointDataRecordFormat6Type Decode(const uint8_t* aBytes);

 protected:
  void DecodeCore(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat7Type : lasPointDataRecordFormat6Type {
  static constexpr size_t Size = 36;
  uint16_t Red = 0, Green = 0, Blue = 0;
  static lasPointDataRecordFormat7Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat8Type : lasPointDataRecordFormat7Type {
  static constexpr size_t Size = 38;
  uint16_t NIR = 0;
  static lasPointDataRecordFormat8Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat9Type : lasPointDataRecordFormat6Type {
  static constexpr size_t Size = 59;
  lasWavePacketType WavePacket;
  static lasPointDataRecordFormat9Type Decode(const uint8_t* aBytes);
};

struct lasPointDataRecordFormat10Type : lasPointDataRecordFormat8Type {
  static constexpr size_t Size = 67;
  lasWavePacketType WavePacket;
  static lasPointDataRecordFormat10Type Decode(const uint8_t* aBytes);
};

// What a record format holds, as bits: 1 RGB, 2 intensity, 4 GPS time.
inline constexpr uint8_t lasContentsRGB = 1;
inline constexpr uint8_t lasContentsIntensity = 2;
inline constexpr uint8_t lasContentsGPSTime = 4;
inline constexpr int lasNumberOfPointDataRecordFormats = 11;

// Record size and contents of format aFormat (0 to 10).
size_t lasPointDataRecordSize(int aFormat);
uint8_t lasPointDataRecordContents(int aFormat);

// ---------------------------------------------------------------- checks

// What a header says about the file's size, in plain words. Problems that
// keep the file from being read at all are Fatal; a file announcing more
// points than it holds is not, and Readable then says how many it holds.
struct lasHeaderCheckType {
  std::vector<std::string> Fatal;
  uint64_t Announced = 0;  // points the header announces
  uint64_t Readable = 0;   // whole records that lie in the file
};

// Checks the header against a file of aFileSize bytes. The version and the
// record format have been checked already.
lasHeaderCheckType lasCheckHeader(const lasPublicHeaderBlockType& aHeader, uint64_t aFileSize);
