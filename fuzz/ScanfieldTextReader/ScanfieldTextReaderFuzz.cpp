// Reads any bytes as a text point file. The first eight bytes choose the
// layout (separator, handedness, centring, thinning, columns, colour range,
// decimal mark, window size and store); the rest is the file, or a repeat
// input that stands for one of many lines. Whatever the input, the reader
// must end normally with a store whose points are finite and counted, or
// refuse an ambiguous layout before reading.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/pclCsvPCLReader.h"
#include "pclFuzzRepeat.h"
#include "pclTestReaderTarget.h"

namespace {

class MemoryCsvReader : public pclCsvPCLReaderClass {
 public:
  using pclCsvPCLReaderClass::pclCsvPCLReaderClass;
  std::string Text;
  uint32_t WindowSize = 1;

 protected:
  Owned<ZqFileMappingCsvTextIOClass> OpenTextFile(const std::string&) override {
    return Create<ZqFileMappingCsvTextIOClass>(std::make_unique<ZqMemoryByteSource>(Text), WindowSize);
  }
};

pclFileFormatDataType FormatFrom(const uint8_t* b) {
  pclFileFormatDataType f = DEFAULT_FILE_FORMAT;
  f.Separator = static_cast<pclSeparatorType>(b[0] & 3);
  f.CoordinateSystem = (b[0] & 4) ? pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem
                                  : pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  f.UnderflowProcessing = b[0] & 8;
  f.ThinningOutEnabled = b[0] & 16;
  f.ThinningOutCount = static_cast<int8_t>(b[1]);
  if (b[0] & 32) {
    f.ScaleFactor = {2, -1, 0.5};
    f.ShiftQuantity = {1e6, -3, 0};
  }
  // Column numbers from -1 to 6.
  auto column = [](uint8_t v) { return static_cast<int32_t>(v % 8) - 1; };
  f.ColOrder = {column(b[2]), column(b[2] >> 3), column(b[3]), column(b[3] >> 3), column(b[4]), column(b[4] >> 3)};
  const double ranges[][2] = {{0, 255}, {0, 65535}, {5, 5}, {255, 0}};
  f.ColorStrengthMin = ranges[b[5] & 3][0];
  f.ColorStrengthMax = ranges[b[5] & 3][1];
  if (b[5] & 4) f.DecimalPoint = pclSeparatorType::_stCOMMA;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 8) return 0;
  pclTestReaderTargetClass target;
  target.UsesOctree = aData[0] & 64;
  Owned<MemoryCsvReader> reader = Create<MemoryCsvReader>(&target);
  reader->CsvOption().SetFormat(FormatFrom(aData));
  reader->WindowSize = 1 + aData[6] % 64 + (aData[7] & 1) * 262144;
  const std::vector<uint8_t> text = pclFuzzExpand(aData + 8, aSize - 8, false);
  reader->Text.assign(text.begin(), text.end());
  try {
    reader->LoadFromFile("fuzz.xyz");
  } catch (const EZqError&) {
    // A comma for both the decimal mark and the separator is refused before
    // anything is read.
    if (target.Assigned || target.CreateCount != 0) std::abort();
    return 0;
  }

  if (!target.Assigned) std::abort();
  int stored = target.Store ? target.Store->GetNumberOfPoints() : 0;
  if (stored > target.NumberOfPoints) std::abort();
  for (int i = 1; i <= stored; ++i) {
    TPoint3S p = target.Store->GetPoint(i);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  }
  return 0;
}
