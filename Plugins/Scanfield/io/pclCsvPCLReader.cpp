#include "io/pclCsvPCLReader.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqStrings.h"

namespace {

[[maybe_unused]] const bool registered = (pclCustomPCLReaderClass::RegisterReader<pclCsvPCLReaderClass>(), true);

// A coordinate or colour value. Not a number, infinite values included, is
// an error of the line.
// The numbers of the file are written with aMark, a period or a comma, never
// with the running system's separator.
double ColumnValue(std::string_view aText, char aMark) {
  double value = 0;
  bool valid;
  if (aMark == '.') {
    valid = TryStrToFloat(aText, value);
  } else {
    // A period is not the file's mark: it makes the number invalid.
    std::string text(aText);
    valid = text.find('.') == std::string::npos;
    std::replace(text.begin(), text.end(), aMark, '.');
    valid = valid && TryStrToFloat(text, value);
  }
  if (!valid || !std::isfinite(value)) {
    // A column can be a whole garbled file long; the message quotes its start.
    constexpr size_t quoted = 80;
    const std::string text =
        aText.size() > quoted ? std::string(aText.substr(0, quoted)) + "..." : std::string(aText);
    throw EZqError("'" + text + "' is not a valid floating point value");
  }
  return value;
}

double ProgressOf(ZqFileMappingIOClass& aFile, double aStart) {
  uint64_t size = aFile.GetFileSize();
  if (size == 0) return aStart;
  return static_cast<double>(aFile.GetPosition() * 50 / size) + aStart;
}

// "name(line): error" among the reader's messages, unless the file already
// said why it stopped: what was read before the line is all the load holds.
void ReportLineError(pclCsvPCLReaderClass& aReader, const std::string& aFilename, int32_t aLine,
                     const std::exception& aError) {
  if (aReader.IsComplete()) aReader.ReportIncomplete(aFilename + "(" + std::to_string(aLine) + "): " + aError.what());
}

uint8_t ColorByte(double aValue, double aMin, double aMax) {
  double v = std::trunc((aValue - aMin) / (aMax - aMin) * 255 + 0.5);
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

struct DataLinesReadType {
  bool Success = true;  // no line raised
  int64_t Lines = 0;     // data lines, comments and blank lines aside
  int64_t Selected = 0;  // data lines the format selects
  int64_t Points = 0;    // of those, lines with the coordinate columns
  bool Capped = false;   // reading stopped at the reader's point limit
};

// One pass over the file: aOnLine gets the x, y and z of every data line
// that the format selects and that has the coordinate columns, up to the
// reader's point limit. A line that raises ends the pass with its message;
// Success is then false.
template <class OnLine>
DataLinesReadType ReadDataLines(pclCsvPCLReaderClass& aReader, ZqFileMappingCsvTextIOClass& aFile,
                                const std::string& aFilename, const pclFileFormatDataType& aFormat,
                                double aProgressStart, OnLine aOnLine) {
  const pclColOrderType& aOrder = aFormat.ColOrder;
  const char mark = pclDecimalMarkOf(aFormat);
  DataLinesReadType result;
  const int32_t needed = std::max({aOrder.x, aOrder.y, aOrder.z});
  int64_t line = 0, dataLine = 0;
  try {
    while (!aFile.GetEof()) {
      ++line;
      aFile.ReadLine();
      if (aFile.GetStop()) break;
      aReader.DoProgress(ProgressOf(aFile, aProgressStart));
      if (aFile.GetSkip()) continue;
      ++dataLine;
      ++result.Lines;
      if (!aReader.GetLineEnabled(dataLine)) continue;
      ++result.Selected;
      if (aFile.GetNumberOfColTexts() < needed) continue;
      if (result.Points >= aReader.PointLimit()) {
        result.Capped = true;
        break;
      }
      aOnLine(TPoint3D{ColumnValue(aFile.GetColText(aOrder.x), mark),
                       ColumnValue(aFile.GetColText(aOrder.y), mark),
                       ColumnValue(aFile.GetColText(aOrder.z), mark)});
      ++result.Points;
    }
  } catch (const std::exception& e) {
    ReportLineError(aReader, aFilename, line, e);
    result.Success = false;
  }
  return result;
}

}  // namespace

char pclDecimalMarkOf(const pclFileFormatDataType& aFormat) {
  return aFormat.DecimalPoint == pclSeparatorType::_stCOMMA ? ',' : '.';
}

ZqSeparatorSetType pclSeparatorSetOf(const pclFileFormatDataType& aFormat) {
  ZqSeparatorSetType set = pclSeparatorSetOf(aFormat.Separator);
  if (pclDecimalMarkOf(aFormat) != ',') return set;
  // A comma that marks decimals cannot also split the columns.
  if (aFormat.Separator == pclSeparatorType::_stCOMMA)
    throw EZqError("The decimal mark and the column separator are both a comma: the columns of a line cannot "
                   "be told apart. Choose another separator or the period as the decimal mark.");
  set.Bits = static_cast<uint8_t>(set.Bits & ~(1u << static_cast<unsigned>(ZqSeparatorType::_zsComma)));
  return set;
}

ZqSeparatorSetType pclSeparatorSetOf(pclSeparatorType aSeparator) {
  switch (aSeparator) {
    case pclSeparatorType::_stSPACE:
      return {ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma, ZqSeparatorType::_zsTab};
    case pclSeparatorType::_stCOMMA: return {ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma};
    case pclSeparatorType::_stPERIOD: return {ZqSeparatorType::_zsPeriod};
    case pclSeparatorType::_stTAB: return {ZqSeparatorType::_zsTab};
  }
  return {ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma, ZqSeparatorType::_zsTab};
}

Owned<ZqFileMappingCsvTextIOClass> pclCsvPCLReaderClass::OpenTextFile(const std::string& aFilename) {
  return Create<ZqFileMappingCsvTextIOClass>(aFilename, MappingSize, true);
}

void pclCsvPCLReaderClass::FileMappingError(ZqFileMappingIOClass*, ZqFileMappingErrorType aError) {
  ReportIncomplete(ZqFileMappingErrorDescription(aError));
}

pclPreLoadResultType pclCsvPCLReaderClass::PreLoadFromFile(const std::string& aFilename,
                                                          const pclFileFormatDataType& aFormat) {
  p_Format = aFormat;
  pclPreLoadResultType result;
  result.Success = true;
  Owned<ZqFileMappingCsvTextIOClass> file = OpenTextFile(aFilename);
  file->SetSeparatorSet(pclSeparatorSetOf(p_Format));
  file->SetOnError([this](ZqFileMappingIOClass* aSender, ZqFileMappingErrorType aError) {
    FileMappingError(aSender, aError);
  });
  Owned<ZqBoundingVolumeCalculatorClass> volume = Create<ZqBoundingVolumeCalculatorClass>();
  const DataLinesReadType read =
      ReadDataLines(*this, *file, aFilename, p_Format, 0, [&](const TPoint3D& aRaw) {
        volume->AddPoint(aRaw);
        ++result.PointCount;
      });
  result.Success = read.Success;
  if (read.Success && read.Lines == 0 && IsComplete()) AddMessage("The file holds no points.");
  if (read.Success && read.Selected > 0 && read.Points == 0) {
    const pclColOrderType& o = p_Format.ColOrder;
    ReportIncomplete("No line of the file has the coordinate columns " + std::to_string(o.x) + ", " +
                     std::to_string(o.y) + " and " + std::to_string(o.z) + ".");
  }
  if (read.Capped)
    ReportIncomplete("The file holds more points than a cloud can number; the first " +
                     std::to_string(PointLimit()) + " were read.");
  if (p_Format.CoordinateSystem == pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem &&
      !volume->IsEmpty()) {
    TDoubleVolume v = volume->GetVolume();
    v.z1 = -v.z1;
    v.z2 = -v.z2;
    volume->Reset(v);
  }
  result.Volume = volume->GetVolume();
  result.Centroid = volume->GetCentroid();
  return result;
}

void pclCsvPCLReaderClass::DoLoadFromFile(const std::string& aFilename) {
  const pclFileFormatDataType format = CsvOption().Format();
  DoProgress(0);
  const pclPreLoadResultType pre = PreLoadFromFile(aFilename, format);
  if (!pre.Success) return;
  p_Format = format;
  const bool rightHanded =
      format.CoordinateSystem == pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  const TPoint3D& scale = format.ScaleFactor;
  const TPoint3D& shift = format.ShiftQuantity;
  auto place = [&](TPoint3D p, bool aCentred) {
    if (aCentred) p = {p.x - pre.Centroid.x, p.y - pre.Centroid.y, p.z - pre.Centroid.z};
    return TPoint3D{p.x * scale.x + shift.x, p.y * scale.y + shift.y, p.z * scale.z + shift.z};
  };

  ResetLawVolume();
  AddLawVolume(pre.Volume * scale);
  ResetVolume();
  AddVolume(place({pre.Volume.x1, pre.Volume.y1, pre.Volume.z1}, true));
  AddVolume(place({pre.Volume.x2, pre.Volume.y2, pre.Volume.z2}, true));
  // Uncentred points are shifted too, so the store's box must be.
  pclCustomPointsClass* store =
      CreateInstance(format.UnderflowProcessing ? Volume() : Offset(LawVolume(), shift));
  const bool convertColors = std::abs(format.ColorStrengthMax - format.ColorStrengthMin) > 0.001;
  ResetVolume();
  if (!store) return;  // the scanning method makes no store: nothing to fill

  Owned<ZqFileMappingCsvTextIOClass> file = OpenTextFile(aFilename);
  file->SetSeparatorSet(pclSeparatorSetOf(format));
  const pclColOrderType& order = format.ColOrder;
  auto color = [&](int32_t aColumn) -> uint8_t {
    if (!convertColors || aColumn == 0 || file->GetNumberOfColTexts() < aColumn) return 0;
    return ColorByte(ColumnValue(file->GetColText(aColumn), pclDecimalMarkOf(format)), format.ColorStrengthMin,
                     format.ColorStrengthMax);
  };
  // The records are parsed first and then loaded together, on all cores;
  // a line that raises ends the parse, and those before it are loaded.
  pclPointRecordsClass records;
  ReadDataLines(*this, *file, aFilename, format, 50, [&](TPoint3D p) {
    if (rightHanded) p.z = -p.z;
    p = place(p, format.UnderflowProcessing);
    const TPoint3S stored = ToPoint3S(p);
    if (!std::isfinite(stored.x) || !std::isfinite(stored.y) || !std::isfinite(stored.z))
      throw EZqError("The point (" + Point3DToStr(p) + ") is out of range");
    records.Add(pclPointDataType{stored, {color(order.r), color(order.g), color(order.b), 255}});
    AddVolume(p);
  });
  AddPoints(std::move(records));
}
