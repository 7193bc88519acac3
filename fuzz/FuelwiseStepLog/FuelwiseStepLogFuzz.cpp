// The input is a step-log file's bytes. A file whose first line is the
// header is analysed: either EZqError refuses a bad cell, or every value
// the viewer would show is finite and the export has a line per data row
// behind its three header lines.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EcoDriveCalculation.h"
#include "ZqCore/ZqEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Seeds without the header still reach the cell reader.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.rfind(GetEcoLogHeader(), 0) != 0) bytes = GetEcoLogHeader() + "\r\n" + bytes;
  const std::string text = AnsiToUtf8(bytes);
  std::vector<std::string_view> lines = SplitEcoLogLines(text);
  try {
    TEcoAnalysis a = AnalyseEcoLog(lines, TEcoModelCoefficients{});
    if (a.exportLines.size() != a.points.size() + 3) std::abort();
    auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(a.fuelTotal) || !finite(a.co2Total)) std::abort();
    for (const TEcoAnalysedPoint& p : a.points)
      if (!finite(p.fuelRate) || !finite(p.co2Rate) || !finite(p.fuelTotal) || !finite(p.values.speed) ||
          !finite(p.values.acceleration))
        std::abort();
  } catch (const EZqError&) {
  }
  return 0;
}
