// The input is the ranking history's bytes. Every line reads as a finite
// score (a line that is no number as 0); the place of a new total among
// them is a share from above 0 to 100, and the line kept for the total
// reads back as a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EcoDriveCalculation.h"
#include "ZqCore/ZqStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = EcoRankListLines(bytes);
  for (const std::string& line : lines)
    if (!std::isfinite(EcoRankValue(line))) std::abort();
  // A total near the middle of the seeds, and one taken from the input.
  for (double total : {50.0, lines.empty() ? 0.0 : EcoRankValue(lines.front())}) {
    double share = 0;
    const std::string prize = EcoRankPrize(lines, total);
    if (!TryStrToFloat(prize, share) || !(share > 0) || share > 100) std::abort();
    if (!std::isfinite(EcoRankValue(FormatEcoRankTotal(total)))) std::abort();
  }
  return 0;
}
