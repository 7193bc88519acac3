// Reads any bytes as a text point file. The first eight bytes choose the
// layout (separator, handedness, centring, thinning, columns, colour range,
// decimal mark, window size, threads, part size and store); the rest is the
// file, or a repeat input that stands for one of many lines. Whatever the
// input, the reader must end normally with a store whose points are finite
// and counted, or refuse an ambiguous layout before reading; and reading the
// file in place, in parts on several threads, must leave the cloud byte for
// byte as reading it line by line does.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pclFuzzRepeat.h"
#include "pclFuzzStore.h"
#include "pclMemoryTextReader.h"

namespace {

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
  const pclFileFormatDataType format = FormatFrom(aData);
  const std::vector<uint8_t> bytes = pclFuzzExpand(aData + 8, aSize - 8, false);
  const std::string text(bytes.begin(), bytes.end());
  pclTextLoadOptions options;
  options.Octree = aData[0] & 64;
  options.InPlace = false;
  options.WindowSize = 1 + aData[6] % 64 + (aData[7] & 1) * 262144;
  pclTestReaderTargetClass target;
  const pclTextLoadType lineByLine = pclLoadText(text, format, options, target);
  if (lineByLine.Raised) {
    // A comma for both the decimal mark and the separator is refused before
    // anything is read.
    if (target.Assigned || target.CreateCount != 0) std::abort();
  } else {
    if (!target.Assigned) std::abort();
    if (static_cast<int32_t>(lineByLine.Points.size()) > target.NumberOfPoints) std::abort();
    for (const pclPointDataType& p : lineByLine.Points)
      if (!std::isfinite(p.Pos.x) || !std::isfinite(p.Pos.y) || !std::isfinite(p.Pos.z)) std::abort();
    pclFuzzShowStore(target);
  }

  options.InPlace = true;
  options.Threads = 1 + (aData[7] >> 1) % 4;
  options.PartSize = (aData[7] >> 3) == 0 ? 0 : uint64_t{1} << ((aData[7] >> 3) % 16);
  if (!(pclLoadText(text, format, options) == lineByLine)) std::abort();
  return 0;
}
