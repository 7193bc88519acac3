/*
 * Turns the raw little-endian bytes of LAS headers and point records into typed structs and judges
 * whether a header fits its file. The Decode functions read at fixed byte offsets, and the
 * extended point formats first decode the format they derive from and then add their own fields. A
 * table built at compile time from those same structs gives the size and contents of each format
 * number. lasCheckHeader combines a decoded header, that table and the file size into a list of
 * fatal problems and a count of readable records. Decoding checks no values, so a header should
 * pass through lasCheckHeader before its offsets and lengths are used to find records.
 */
#include "io/pclLASTypes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

template <size_t N>
std::array<char, N> Chars(const uint8_t* aBytes) {
  // Copies exactly N bytes, including padding. A text that fills its field has no terminating
  // zero, so readers of the array must stop at N.
  std::array<char, N> text{};
  for (size_t i = 0; i < N; ++i) text[i] = static_cast<char>(aBytes[i]);
  return text;
}

// Every record format, by number, for the tables below.
template <class F>
constexpr void ForEachFormat(F&& aVisit) {
  // The number must be the one the file uses for that format, because FormatTable takes it as the
  // array index. A format left out here would keep size 0 and contents 0.
  aVisit.template operator()<lasPointDataRecordFormat0Type>(0);
  aVisit.template operator()<lasPointDataRecordFormat1Type>(1);
  aVisit.template operator()<lasPointDataRecordFormat2Type>(2);
  aVisit.template operator()<lasPointDataRecordFormat3Type>(3);
  aVisit.template operator()<lasPointDataRecordFormat4Type>(4);
  aVisit.template operator()<lasPointDataRecordFormat5Type>(5);
  aVisit.template operator()<lasPointDataRecordFormat6Type>(6);
  aVisit.template operator()<lasPointDataRecordFormat7Type>(7);
  aVisit.template operator()<lasPointDataRecordFormat8Type>(8);
  aVisit.template operator()<lasPointDataRecordFormat9Type>(9);
  aVisit.template operator()<lasPointDataRecordFormat10Type>(10);
}

// What the lookups need to know of one format: the record's size in bytes and its lasContents
// bits.
struct FormatInfo {
  size_t Size;
  uint8_t Contents;
};

// Fills the table by asking each record type which fields it has. Inherited fields count: format 3
// declares Red and gets GPSTime from format 1, so its contents are 2 + 1 + 4 = 7.
constexpr std::array<FormatInfo, lasNumberOfPointDataRecordFormats> FormatTable() {
  std::array<FormatInfo, lasNumberOfPointDataRecordFormats> table{};
  ForEachFormat([&]<class R>(int aFormat) {
    uint8_t contents = lasContentsIntensity;
    if constexpr (requires(R r) { r.Red; }) contents |= lasContentsRGB;
    if constexpr (requires(R r) { r.GPSTime; }) contents |= lasContentsGPSTime;
    // Each derived type declares its own Size, which hides that of its base, so this is the size
    // of the whole record and not of the base part.
    table[static_cast<size_t>(aFormat)] = {R::Size, contents};
  });
  return table;
}

constexpr std::array<FormatInfo, lasNumberOfPointDataRecordFormats> g_Formats = FormatTable();
// Spot checks on the derived values: format 4 is 28 bytes of format 1 plus a 29-byte wave packet,
// 57, and format 10 is 38 + 29 = 67.
static_assert(g_Formats[4].Size == 57 && g_Formats[10].Size == 67 && g_Formats[2].Contents == 3 &&
              g_Formats[0].Contents == 2 && g_Formats[8].Contents == 7);

// Red, green and blue, three 16-bit fields from aBytes on.
template <class R>
void DecodeRGB(R& r, const uint8_t* aBytes) {
  r.Red = ZqGetLE<uint16_t>(aBytes);
  r.Green = ZqGetLE<uint16_t>(aBytes + 2);
  r.Blue = ZqGetLE<uint16_t>(aBytes + 4);
}

}  // namespace

// ---------------------------------------------------------------- header

lasPublicHeaderBlockType lasPublicHeaderBlockType::Decode(std::span<const uint8_t, Size> aBytes) {
  // Fields are read one at a time because the file packs them without alignment: the record length
  // sits at 105 and the first scale factor at 131, where a plain struct would have padding.
  const uint8_t* b = aBytes.data();
  lasPublicHeaderBlockType h;
  h.FileSignature = Chars<4>(b);
  h.FileSourceID = ZqGetLE<uint16_t>(b + 4);
  h.GlobalEncoding.Law = ZqGetLE<uint16_t>(b + 6);
  h.ProjectIDGUIDData1 = ZqGetLE<uint32_t>(b + 8);
  h.ProjectIDGUIDData2 = ZqGetLE<uint16_t>(b + 12);
  h.ProjectIDGUIDData3 = ZqGetLE<uint16_t>(b + 14);
  for (size_t i = 0; i < 8; ++i) h.ProjectIDGUIDData4[i] = b[16 + i];
  h.VersionMajor = b[24];
  h.VersionMinor = b[25];
  h.SystemIdentifier = Chars<32>(b + 26);
  h.GeneratingSoftware = Chars<32>(b + 58);
  h.FileCreationDayOfYear = ZqGetLE<uint16_t>(b + 90);
  h.FileCreationYear = ZqGetLE<uint16_t>(b + 92);
  h.HeaderSize = ZqGetLE<uint16_t>(b + 94);
  h.OffsetToPointData = ZqGetLE<uint32_t>(b + 96);
  h.NumberOfVariableLengthRecords = ZqGetLE<uint32_t>(b + 100);
  h.PointDataRecordFormat = b[104];
  h.PointDataRecordLength = ZqGetLE<uint16_t>(b + 105);
  h.LegacyNumberOfPointRecords = ZqGetLE<uint32_t>(b + 107);
  for (size_t i = 0; i < 5; ++i) h.LegacyNumberOfPointsByReturn[i] = ZqGetLE<uint32_t>(b + 111 + 4 * i);
  h.XScaleFactor = ZqGetLE<double>(b + 131);
  h.YScaleFactor = ZqGetLE<double>(b + 139);
  h.ZScaleFactor = ZqGetLE<double>(b + 147);
  h.XOffset = ZqGetLE<double>(b + 155);
  h.YOffset = ZqGetLE<double>(b + 163);
  h.ZOffset = ZqGetLE<double>(b + 171);
  // The file stores the maximum before the minimum on each axis, so the order of these six reads
  // matters.
  h.MaxX = ZqGetLE<double>(b + 179);
  h.MinX = ZqGetLE<double>(b + 187);
  h.MaxY = ZqGetLE<double>(b + 195);
  h.MinY = ZqGetLE<double>(b + 203);
  h.MaxZ = ZqGetLE<double>(b + 211);
  h.MinZ = ZqGetLE<double>(b + 219);
  h.StartOfWaveformDataPacketRecord = ZqGetLE<uint64_t>(b + 227);
  h.StartOfFirstExtendedVariableLengthRecord = ZqGetLE<uint64_t>(b + 235);
  h.NumberOfExtendedVariableLengthRecords = ZqGetLE<uint32_t>(b + 243);
  h.NumberOfPointRecords = ZqGetLE<uint64_t>(b + lasOffsetOfNumberOfPointRecords);
  // The last of the five counts starts at 255 + 32 = 287 and ends at 295, which is exactly Size. A
  // sixth would read past the span.
  for (size_t i = 0; i < 5; ++i) h.NumberOfPointsByReturn[i] = ZqGetLE<uint64_t>(b + 255 + 8 * i);
  return h;
}

// The 64-bit count is used only for version 1.4, since in an older file those bytes lie beyond the
// header. An older file with a legacy count of 0 therefore announces 0 points, and a legacy count
// other than 0 wins even in a 1.4 file.
uint64_t lasPublicHeaderBlockType::AnnouncedPointCount() const {
  if (LegacyNumberOfPointRecords == 0 && Version() == 104) return NumberOfPointRecords;
  return LegacyNumberOfPointRecords;
}

// For 1.4 this is 247 + 8 = 255 bytes; before that it is 227, the end of MinZ (219 + 8). Both are
// less than Size, so a valid header may be shorter than the block that Decode takes.
size_t lasHeaderBytesUsed(const lasPublicHeaderBlockType& aHeader) {
  return aHeader.Version() >= 104 ? lasOffsetOfNumberOfPointRecords + 8 : 227;
}

lasVariableLengthRecordHeaderType lasVariableLengthRecordHeaderType::Decode(std::span<const uint8_t, Size> aBytes) {
  const uint8_t* b = aBytes.data();
  lasVariableLengthRecordHeaderType h;
  h.Reserved = ZqGetLE<uint16_t>(b);
  h.UserID = Chars<16>(b + 2);
  h.RecordID = ZqGetLE<uint16_t>(b + 18);
  h.RecordLengthAfterHeader = ZqGetLE<uint16_t>(b + 20);
  h.Description = Chars<32>(b + 22);
  return h;
}

// ---------------------------------------------------------------- point records

lasWavePacketType lasWavePacketType::Decode(const uint8_t* b) {
  // The one-byte index puts every later field at an odd offset. The last float ends at 25 + 4 =
  // 29, the packet's Size.
  lasWavePacketType w;
  w.WavePacketDescriptorIndex = b[0];
  w.ByteOffsetToWaveformData = ZqGetLE<uint64_t>(b + 1);
  w.WaveformPacketSizeInBytes = ZqGetLE<uint32_t>(b + 9);
  w.ReturnPointWaveformLocation = ZqGetLE<float>(b + 13);
  w.Xt = ZqGetLE<float>(b + 17);
  w.Yt = ZqGetLE<float>(b + 21);
  w.Zt = ZqGetLE<float>(b + 25);
  return w;
}

void lasPointDataRecordFormat0Type::DecodeCore(const uint8_t* b) {
  X = ZqGetLE<int32_t>(b);
  Y = ZqGetLE<int32_t>(b + 4);
  Z = ZqGetLE<int32_t>(b + 8);
  Intensity = ZqGetLE<uint16_t>(b + 12);
  Return.Law = b[14];
  Classification.Law = b[15];
  ScanAngleRank = ZqGetLE<int8_t>(b + 16);
  UserData = b[17];
  PointSourceID = ZqGetLE<uint16_t>(b + 18);
}

// Record R decoded as its base B, then the fields R adds.
template <class R, class B, class F>
R Extended(const uint8_t* b, F&& aAddedFields) {
  R r;
  // Assigns only the base part of r. B::Decode may itself go through Extended, so format 10 is
  // built up as 6, 7, 8 and then 10. The offsets in the added fields still count from the start of
  // the record, and the first of them equals B::Size.
  static_cast<B&>(r) = B::Decode(b);
  aAddedFields(r);
  return r;
}

lasPointDataRecordFormat0Type lasPointDataRecordFormat0Type::Decode(const uint8_t* b) {
  lasPointDataRecordFormat0Type r;
  r.DecodeCore(b);
  return r;
}

lasPointDataRecordFormat1Type lasPointDataRecordFormat1Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat1Type, lasPointDataRecordFormat0Type>(
      b, [b](auto& r) { r.GPSTime = ZqGetLE<double>(b + 20); });
}

lasPointDataRecordFormat2Type lasPointDataRecordFormat2Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat2Type, lasPointDataRecordFormat0Type>(
      b, [b](auto& r) { DecodeRGB(r, b + 20); });
}

lasPointDataRecordFormat3Type lasPointDataRecordFormat3Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat3Type, lasPointDataRecordFormat1Type>(
      b, [b](auto& r) { DecodeRGB(r, b + 28); });
}

lasPointDataRecordFormat4Type lasPointDataRecordFormat4Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat4Type, lasPointDataRecordFormat1Type>(
      b, [b](auto& r) { r.WavePacket = lasWavePacketType::Decode(b + 28); });
}

// Builds on format 3 and not on 4, so the colours come before the wave packet, which starts at 34
// instead of 28.
lasPointDataRecordFormat5Type lasPointDataRecordFormat5Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat5Type, lasPointDataRecordFormat3Type>(
      b, [b](auto& r) { r.WavePacket = lasWavePacketType::Decode(b + 34); });
}

// Formats 6 to 10 have a core of their own because the layout departs from format 0 after the
// intensity: the return bits take two bytes, which moves the classification to 16, the scan angle
// is 16 bits wide and follows the user data, and the GPS time is always present. The core ends at
// 22 + 8 = 30.
void lasPointDataRecordFormat6Type::DecodeCore(const uint8_t* b) {
  X = ZqGetLE<int32_t>(b);
  Y = ZqGetLE<int32_t>(b + 4);
  Z = ZqGetLE<int32_t>(b + 8);
  Intensity = ZqGetLE<uint16_t>(b + 12);
  Return.Law = ZqGetLE<uint16_t>(b + 14);
  Classification.Law = b[16];
  UserData = b[17];
  ScanAngle = ZqGetLE<int16_t>(b + 18);
  PointSourceID = ZqGetLE<uint16_t>(b + 20);
  GPSTime = ZqGetLE<double>(b + 22);
}

lasPointDataRecordFormat6Type lasPointDataRecordFormat6Type::Decode(const uint8_t* b) {
  lasPointDataRecordFormat6Type r;
  r.DecodeCore(b);
  return r;
}

lasPointDataRecordFormat7Type lasPointDataRecordFormat7Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat7Type, lasPointDataRecordFormat6Type>(
      b, [b](auto& r) { DecodeRGB(r, b + 30); });
}

lasPointDataRecordFormat8Type lasPointDataRecordFormat8Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat8Type, lasPointDataRecordFormat7Type>(
      b, [b](auto& r) { r.NIR = ZqGetLE<uint16_t>(b + 36); });
}

// Derives from format 6 directly, so it has no colours and its wave packet starts at 30.
lasPointDataRecordFormat9Type lasPointDataRecordFormat9Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat9Type, lasPointDataRecordFormat6Type>(
      b, [b](auto& r) { r.WavePacket = lasWavePacketType::Decode(b + 30); });
}

lasPointDataRecordFormat10Type lasPointDataRecordFormat10Type::Decode(const uint8_t* b) {
  return Extended<lasPointDataRecordFormat10Type, lasPointDataRecordFormat8Type>(
      b, [b](auto& r) { r.WavePacket = lasWavePacketType::Decode(b + 38); });
}

// An unknown format gives 0 instead of reading outside the table. With 0 the record length test in
// lasCheckHeader passes for every length, which is why the format has to be checked before that
// call.
size_t lasPointDataRecordSize(int aFormat) {
  return aFormat >= 0 && aFormat < lasNumberOfPointDataRecordFormats ? g_Formats[static_cast<size_t>(aFormat)].Size
                                                                     : 0;
}

uint8_t lasPointDataRecordContents(int aFormat) {
  return aFormat >= 0 && aFormat < lasNumberOfPointDataRecordFormats
             ? g_Formats[static_cast<size_t>(aFormat)].Contents
             : 0;
}

// ---------------------------------------------------------------- checks

lasHeaderCheckType lasCheckHeader(const lasPublicHeaderBlockType& h, uint64_t aFileSize) {
  // Problems are collected and not thrown, so one call can report several. The counts at the end
  // are filled in even when Fatal is not empty, so callers must look at Fatal first.
  lasHeaderCheckType check;
  const size_t used = lasHeaderBytesUsed(h);
  const std::string version = std::to_string(h.VersionMajor) + "." + std::to_string(h.VersionMinor);
  if (h.HeaderSize < used)
    check.Fatal.push_back("header size " + std::to_string(h.HeaderSize) + " is smaller than the " +
                          std::to_string(used) + " bytes that version " + version + " needs.");
  if (h.HeaderSize > aFileSize)
    check.Fatal.push_back("header size " + std::to_string(h.HeaderSize) + " is larger than the file of " +
                          std::to_string(aFileSize) + " bytes.");
  // An offset equal to the header size is accepted: the points then follow the header directly,
  // with no variable length records between.
  if (h.OffsetToPointData < h.HeaderSize)
    check.Fatal.push_back("offset to point data " + std::to_string(h.OffsetToPointData) +
                          " lies inside the header of " + std::to_string(h.HeaderSize) + " bytes.");
  const size_t formatSize = lasPointDataRecordSize(h.PointDataRecordFormat);
  // Only a record that is too short is fatal. A longer one carries extra bytes after the known
  // fields: format 1 needs 28, so a length of 32 passes and 26 does not.
  if (h.PointDataRecordLength < formatSize)
    check.Fatal.push_back("point data record length " + std::to_string(h.PointDataRecordLength) +
                          " is smaller than the " + std::to_string(formatSize) + " bytes of format " +
                          std::to_string(h.PointDataRecordFormat) + ".");
  const std::pair<const char*, double> factors[] = {
      {"X scale factor", h.XScaleFactor}, {"Y scale factor", h.YScaleFactor}, {"Z scale factor", h.ZScaleFactor},
      {"X offset", h.XOffset},           {"Y offset", h.YOffset},           {"Z offset", h.ZOffset}};
  // Scale and offset enter every coordinate, so a single NaN or infinity here would spoil that
  // axis for the whole cloud.
  for (auto [name, value] : factors)
    if (!std::isfinite(value)) check.Fatal.push_back(std::string(name) + " is not a finite number.");

  check.Announced = h.AnnouncedPointCount();
  // The two conditions prevent a division by zero and an unsigned subtraction that wraps; if
  // either fails, Readable stays 0. The division drops a partial last record: with 1000 bytes,
  // offset 375 and length 28, 625 / 28 gives 22, so 30 announced points become 22 readable ones.
  if (h.PointDataRecordLength > 0 && h.OffsetToPointData < aFileSize)
    check.Readable = std::min<uint64_t>(check.Announced, (aFileSize - h.OffsetToPointData) / h.PointDataRecordLength);
  return check;
}
