#include "io/pclCsvPCLReader.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqStrings.h"

namespace {

[[maybe_unused]] const bool registered = (pclCustomPCLReaderClass::RegisterReader<pclCsvPCLReaderClass>(), true);

// A coordinate or colour value. Not a number, infinite values included, is
// an error of the line.
double ColumnValue(std::string_view aText) {
  double value = StrToFloat(aText);
  if (!std::isfinite(value))
    throw EZqError("'" + std::string(aText) + "' is not a valid floating point value");
  return value;
}

double ProgressOf(ZqFileMappingIOClass& aFile, double aStart) {
  uint64_t size = aFile.GetFileSize();
  if (size == 0) return aStart;
  return static_cast<double>(aFile.GetPosition() * 50 / size) + aStart;
}

// "name(line): error" in an information box, and, unless the file already
// said why it stopped, among the reader's messages: what was read before the
// line is all the load holds.
void ShowLineError(pclCsvPCLReaderClass& aReader, const std::string& aFilename, int32_t aLine,
                   const std::exception& aError) {
  const std::string text = aFilename + "(" + std::to_string(aLine) + "): " + aError.what();
  pclShowMessageBox(pclMsgDlgType::mtInformation, text);
  if (aReader.IsComplete()) aReader.ReportIncomplete(text);
}

uint8_t ColorByte(double aValue, double aMin, double aMax) {
  double v = std::trunc((aValue - aMin) / (aMax - aMin) * 255 + 0.5);
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

// One pass over the file: aOnLine gets the x, y and z of every data line
// that the format selects and that has the coordinate columns. A line that
// raises ends the pass with its message box; the answer is then false.
template <class OnLine>
bool ReadDataLines(pclCsvPCLReaderClass& aReader, ZqFileMappingCsvTextIOClass& aFile,
                   const std::string& aFilename, const pclColOrderType& aOrder, double aProgressStart,
                   OnLine aOnLine) {
  const int32_t needed = std::max({aOrder.x, aOrder.y, aOrder.z});
  int32_t line = 0;
  int64_t dataLine = 0;
  try {
    while (!aFile.GetEof()) {
      ++line;
      aFile.ReadLine();
      if (aFile.GetStop()) break;
      aReader.DoProgress(ProgressOf(aFile, aProgressStart));
      if (aFile.GetSkip()) continue;
      ++dataLine;
      if (!aReader.GetLineEnabled(dataLine) || aFile.GetNumberOfColTexts() < needed) continue;
      aOnLine(TPoint3D{ColumnValue(aFile.GetColText(aOrder.x)), ColumnValue(aFile.GetColText(aOrder.y)),
                       ColumnValue(aFile.GetColText(aOrder.z))});
    }
  } catch (const std::exception& e) {
    ShowLineError(aReader, aFilename, line, e);
    return false;
  }
  return true;
}

}  // namespace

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
  file->SetSeparatorSet(pclSeparatorSetOf(p_Format.Separator));
  file->SetOnError([this](ZqFileMappingIOClass* aSender, ZqFileMappingErrorType aError) {
    FileMappingError(aSender, aError);
  });
  Owned<ZqBoundingVolumeCalculatorClass> volume = Create<ZqBoundingVolumeCalculatorClass>();
  result.Success = ReadDataLines(*this, *file, aFilename, p_Format.ColOrder, 0, [&](const TPoint3D& aRaw) {
    volume->AddPoint(aRaw);
    ++result.PointCount;
  });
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
  file->SetSeparatorSet(pclSeparatorSetOf(format.Separator));
  const pclColOrderType& order = format.ColOrder;
  auto color = [&](int32_t aColumn) -> uint8_t {
    if (!convertColors || aColumn == 0 || file->GetNumberOfColTexts() < aColumn) return 0;
    return ColorByte(ColumnValue(file->GetColText(aColumn)), format.ColorStrengthMin, format.ColorStrengthMax);
  };
  ReadDataLines(*this, *file, aFilename, order, 50, [&](TPoint3D p) {
    if (rightHanded) p.z = -p.z;
    p = place(p, format.UnderflowProcessing);
    const TPoint3S stored = ToPoint3S(p);
    if (!std::isfinite(stored.x) || !std::isfinite(stored.y) || !std::isfinite(stored.z))
      throw EZqError("The point (" + Point3DToStr(p) + ") is out of range");
    AddPoint(pclPointDataType{stored, {color(order.r), color(order.g), color(order.b), 255}});
    AddVolume(p);
  });
}
