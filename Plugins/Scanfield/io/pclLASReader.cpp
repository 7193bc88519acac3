#include "io/pclLASReader.h"

#include <array>
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

// The cloud finds its readers of ".las" and ".pcb" files in the registry.
[[maybe_unused]] const bool registered = (pclCustomPCLReaderClass::RegisterReader<pclLASReaderClass>(), true);

using lasPointDataType = pclLASReaderClass::lasPointDataType;

template <class R>
void ReadPoint(const uint8_t* aBytes, const lasPublicHeaderBlockType& h, const TPoint3D& c, lasPointDataType& p) {
  const R r = R::Decode(aBytes);
  p.X = r.X * h.XScaleFactor + h.XOffset - c.x;
  p.Y = r.Y * h.YScaleFactor + h.YOffset - c.y;
  p.Z = r.Z * h.ZScaleFactor + h.ZOffset - c.z;
  p.Intensity = r.Intensity;
  if constexpr (requires { r.Red; }) {
    p.R = r.Red;
    p.G = r.Green;
    p.B = r.Blue;
  } else {
    p.R = p.G = p.B = 0;
  }
  if constexpr (requires { r.GPSTime; })
    p.GPSTime = r.GPSTime;
  else
    p.GPSTime = 0;
}

// Decodes records for a load on any number of threads, each with its own
// copy; the copies' GPS time ranges are merged afterwards.
struct LasDecoderType {
  // Where a record of the format holds its fields; 0 for none.
  struct FieldsType {
    size_t GPSTime = 0, RGB = 0;
  };
  static FieldsType FieldsOf(int aFormat) {
    switch (aFormat) {
      case 1: case 4: return {20, 0};
      case 2: return {0, 20};
      case 3: case 5: return {20, 28};
      case 6: case 9: return {22, 0};
      case 7: case 8: case 10: return {22, 30};
      default: return {};
    }
  }

  const lasPublicHeaderBlockType* Header;
  const TPoint3D* Centroid;  // the reader's, which may move between passes
  const uint8_t* Colors;     // of each 16-bit source value
  bool ByRGB;
  FieldsType Fields = FieldsOf(Header->PointDataRecordFormat);
  bool AnyGPSTime = false;
  double GPSTimeMin = 0, GPSTimeMax = 0;

  // The fields a load needs, read straight from the record's bytes.
  bool operator()(const uint8_t* aBytes, uint64_t aNumber, TPoint3D& aPos, TColor4B& aColor) {
    Position(aBytes, aNumber, aPos);
    if (ByRGB) {
      if (Fields.RGB)
        aColor = {Colors[ZqGetLE<uint16_t>(aBytes + Fields.RGB)], Colors[ZqGetLE<uint16_t>(aBytes + Fields.RGB + 2)],
                  Colors[ZqGetLE<uint16_t>(aBytes + Fields.RGB + 4)], 0};
      else
        aColor = {Colors[0], Colors[0], Colors[0], 0};
    } else {
      const uint8_t v = Colors[ZqGetLE<uint16_t>(aBytes + 12)];
      aColor = {v, v, v, 0};
    }
    return true;
  }
  // The position alone, and the GPS time, for a reading that needs no colour.
  bool Position(const uint8_t* aBytes, uint64_t, TPoint3D& aPos) {
    const lasPublicHeaderBlockType& h = *Header;
    const TPoint3D& c = *Centroid;
    const double x = ZqGetLE<int32_t>(aBytes) * h.XScaleFactor + h.XOffset - c.x;
    const double y = ZqGetLE<int32_t>(aBytes + 4) * h.YScaleFactor + h.YOffset - c.y;
    const double z = ZqGetLE<int32_t>(aBytes + 8) * h.ZScaleFactor + h.ZOffset - c.z;
    aPos = {y, x, -z};  // the stored axes
    const double time = Fields.GPSTime ? ZqGetLE<double>(aBytes + Fields.GPSTime) : 0;
    AddGPSTime(time, time);
    return true;
  }
  void AddGPSTime(double aMin, double aMax) {
    if (!AnyGPSTime) {
      GPSTimeMin = aMin;
      GPSTimeMax = aMax;
      AnyGPSTime = true;
    } else {
      GPSTimeMin = std::min(GPSTimeMin, aMin);
      GPSTimeMax = std::max(GPSTimeMax, aMax);
    }
  }
  void Merge(const LasDecoderType& aOther) {
    if (aOther.AnyGPSTime) AddGPSTime(aOther.GPSTimeMin, aOther.GPSTimeMax);
  }
};

std::string Joined(const std::vector<std::string>& aLines) {
  std::string text;
  for (const std::string& line : aLines) text += "\r\n" + line;
  return text;
}

// The colour byte of every 16-bit source value. The table of the last
// load on this thread is kept for the next one with the same colour range:
// making it costs more than reading a small file.
const std::vector<uint8_t>& ColorTable(pclLASReaderOptionClass& aOption) {
  thread_local std::vector<uint8_t> table;
  thread_local std::array<uint64_t, 2> range{};
  const std::array<uint64_t, 2> wanted{std::bit_cast<uint64_t>(aOption.ColorStrengthMin()),
                                       std::bit_cast<uint64_t>(aOption.ColorStrengthMax())};
  if (table.empty() || range != wanted) {
    table.resize(65536);
    for (size_t v = 0; v < table.size(); ++v) table[v] = aOption.ColorByte(static_cast<double>(v));
    range = wanted;
  }
  return table;
}

}  // namespace

// ---------------------------------------------------------------- options

void pclLASReaderOptionClass::SetColorStrengthMin(double aValue) {
  if (p_ColorStrengthMin == aValue) return;
  p_ColorStrengthMin = aValue;
  p_ColorStrengthValid = false;
}

void pclLASReaderOptionClass::SetColorStrengthMax(double aValue) {
  if (p_ColorStrengthMax == aValue) return;
  p_ColorStrengthMax = aValue;
  p_ColorStrengthValid = false;
}

void pclLASReaderOptionClass::CheckColorStrength() {
  if (p_ColorStrengthValid) return;
  const double d = p_ColorStrengthMax - p_ColorStrengthMin;
  if (std::fabs(d) >= 0.001) {
    p_ColorStrengthShift = p_ColorStrengthMin;
    p_ColorStrengthFactor = 255 / d;
  } else {
    p_ColorStrengthShift = 0;
    p_ColorStrengthFactor = 255.0 / 65536;
  }
  p_ColorStrengthValid = true;
}

double pclLASReaderOptionClass::ColorStrengthShift() {
  CheckColorStrength();
  return p_ColorStrengthShift;
}

double pclLASReaderOptionClass::ColorStrengthFactor() {
  CheckColorStrength();
  return p_ColorStrengthFactor;
}

uint8_t pclLASReaderOptionClass::ColorByte(double aValue) {
  CheckColorStrength();
  const double v = std::trunc(p_ColorStrengthFactor * (std::min(aValue, p_ColorStrengthMax) - p_ColorStrengthShift) + 0.5);
  // A maximum below the minimum can carry values past 255; they are cut
  // rather than wrapped.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

// ---------------------------------------------------------------- reader

pclLASReaderClass::lasReadPointProcType pclLASReaderClass::ReadPointProcOf(int aFormat) {
  static constexpr std::array<lasReadPointProcType, lasNumberOfPointDataRecordFormats> procs{
      ReadPoint<lasPointDataRecordFormat0Type>, ReadPoint<lasPointDataRecordFormat1Type>,
      ReadPoint<lasPointDataRecordFormat2Type>, ReadPoint<lasPointDataRecordFormat3Type>,
      ReadPoint<lasPointDataRecordFormat4Type>, ReadPoint<lasPointDataRecordFormat5Type>,
      ReadPoint<lasPointDataRecordFormat6Type>, ReadPoint<lasPointDataRecordFormat7Type>,
      ReadPoint<lasPointDataRecordFormat8Type>, ReadPoint<lasPointDataRecordFormat9Type>,
      ReadPoint<lasPointDataRecordFormat10Type>};
  if (aFormat < 0 || aFormat >= lasNumberOfPointDataRecordFormats)
    throw EZqError("Not support POINT DATA RECORD FORMAT");
  return procs[static_cast<size_t>(aFormat)];
}

pclLASReaderClass::lasSetDataProcType pclLASReaderClass::SetDataProcOf(int aFormat) const {
  const uint8_t contents = lasPointDataRecordContents(aFormat);
  switch (LASOption().LasColorPriority()) {
    case lasColorPriorityType::_lasColorPriorityRGB:
      return contents & lasContentsRGB ? &pclLASReaderClass::SetDataByRGB : &pclLASReaderClass::SetDataByIntensity;
    case lasColorPriorityType::_lasColorPriorityIntensity:
      return contents & lasContentsIntensity ? &pclLASReaderClass::SetDataByIntensity
                                             : &pclLASReaderClass::SetDataByRGB;
  }
  throw EZqError("Invalid error");
}

TColor4B pclLASReaderClass::SetDataByRGB(const lasPointDataType& p) {
  pclLASReaderOptionClass& option = LASOption();
  return {option.ColorByte(p.R), option.ColorByte(p.G), option.ColorByte(p.B), 0};
}

TColor4B pclLASReaderClass::SetDataByIntensity(const lasPointDataType& p) {
  const uint8_t v = LASOption().ColorByte(p.Intensity);
  return {v, v, v, 0};
}

void pclLASReaderClass::DoRead(ZqFileMappingBinIOClass& aFile) {
  p_LASFile = &aFile;
  TZqScopeExit detach([this] { p_LASFile = nullptr; });

  // Reading for a target with its own format, the colours follow that
  // format, and the target's points are centred.
  const bool ownFormat = PCLProxy()->FileFormat() != nullptr;
  if (ownFormat) {
    pclFileFormatDataType format = *PCLProxy()->FileFormat();
    LASOption().SetLasColorPriority(format.LasColorPriority);
    LASOption().SetColorStrengthMin(format.ColorStrengthMin);
    LASOption().SetColorStrengthMax(format.ColorStrengthMax);
    format.SetUnderflowProcessing(true);
    PCLProxy()->SetFileFormat(format);
  }

  const uint64_t fileSize = OpenFile(aFile);
  std::array<uint8_t, lasPublicHeaderBlockType::Size> bytes{};
  aFile.Seek(0);
  const size_t got = aFile.Read(bytes.data(), bytes.size());
  p_Header = lasPublicHeaderBlockType::Decode(bytes);
  // Even the oldest header reaches MinZ, 227 bytes in.
  if (got < 227)
    throw EZqError("Invalid LAS header.\r\nthe file of " + std::to_string(got) +
                   " bytes is shorter than the 227 bytes of a header.");
  if (p_Header.Version() > 104)
    throw EZqError("version " + std::to_string(p_Header.VersionMajor) + "." + std::to_string(p_Header.VersionMinor) +
                   " is not support.");
  const lasPublicHeaderBlockType& h = p_Header;
  p_MaxMinValid = std::fabs(h.MaxX - h.MinX) < 1e300 && std::fabs(h.MaxY - h.MinY) < 1e300 &&
                  std::fabs(h.MaxZ - h.MinZ) < 1e300;
  p_RecalcMaxMin = !p_MaxMinValid;
  (void)ReadPointProcOf(h.PointDataRecordFormat);  // refuses the formats it does not know
  const lasSetDataProcType setData = SetDataProcOf(h.PointDataRecordFormat);

  const lasHeaderCheckType check = lasCheckHeader(h, fileSize);
  if (!check.Fatal.empty()) throw EZqError("Invalid LAS header." + Joined(check.Fatal));
  const RecordRunType run{h.OffsetToPointData, h.PointDataRecordLength,
                          std::min<uint64_t>(check.Readable, MaxPointCount)};

  // Colours through a table of the 16-bit source values.
  const bool byRGB = setData == &pclLASReaderClass::SetDataByRGB;
  LasDecoderType decode{&h, &p_Centroid, ColorTable(LASOption()).data(), byRGB};

  // Centre: the middle of the header's extent, or, when the header has no
  // usable extent, the extent of the records themselves, and no centre
  // unless the records lie too far from the origin to keep their precision.
  double maxX = h.MaxX, minX = h.MinX, maxY = h.MaxY, minY = h.MinY, maxZ = h.MaxZ, minZ = h.MinZ;
  if (p_MaxMinValid) {
    p_Centroid = {(maxX + minX) / 2, (maxY + minY) / 2, (maxZ + minZ) / 2};
  } else {
    p_Centroid = {0, 0, 0};
    const TDoubleVolume found = ScanBounds(aFile, run, decode);  // scene axes: (Y, X, -Z)
    minX = std::min(found.y1, found.y2), maxX = std::max(found.y1, found.y2);
    minY = std::min(found.x1, found.x2), maxY = std::max(found.x1, found.x2);
    minZ = -std::max(found.z1, found.z2), maxZ = -std::min(found.z1, found.z2);
    p_Header.MaxX = maxX, p_Header.MinX = minX, p_Header.MaxY = maxY;
    p_Header.MinY = minY, p_Header.MaxZ = maxZ, p_Header.MinZ = minZ;
    const TPoint3D centre = StoreCentre(aFile, run, decode, found, {0, 0, 0});  // scene axes
    p_Centroid = {centre.y, centre.x, -centre.z};
  }
  const TPoint3D c = p_Centroid;
  ResetLawVolume();
  AddLawVolume(DoubleVolume(maxX, minY, -maxZ, minX, maxY, -minZ));
  const TDoubleVolume storeVolume =
      DoubleVolume(maxX - c.x, minY - c.y, -(maxZ - c.z), minX - c.x, maxY - c.y, -(minZ - c.z));

  // When the header's extent does not serve, the records' own is the raw
  // extent, and the points are centred on its middle: far from it, floats
  // would lose the file's precision.
  const RecordsReadType read =
      ReadRecords(aFile, run, storeVolume, decode, [&](const TDoubleVolume& aBounds, const TPoint3D& aCentre) {
        ResetLawVolume();
        AddLawVolume(Offset(aBounds, {c.y, c.x, -c.z}));
        // Scene axes: (Y, X, -Z).
        p_Centroid = {c.x + aCentre.y, c.y + aCentre.x, c.z - aCentre.z};
        return Offset(aBounds, {-aCentre.x, -aCentre.y, -aCentre.z});
      });
  ReportShortRead(check.Announced, read);
  p_GPSTimeMin = decode.GPSTimeMin;
  p_GPSTimeMax = decode.GPSTimeMax;

  if (ownFormat) PCLProxy()->SetGPSTimeRange(p_GPSTimeMin, p_GPSTimeMax);
}
