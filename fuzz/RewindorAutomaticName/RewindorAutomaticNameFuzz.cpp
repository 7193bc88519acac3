// Reads any text as an automatic recording name; a dated one formats back
// to the same date and time.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DRAutoSave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const std::string_view name(reinterpret_cast<const char*>(aData), aSize);
  DRAutomaticNameType result;
  const bool ends = DRReadAutomaticName(name, result);
  if (!ends && (result.HasDateTime || result.HasProject || result.HasScenario)) std::abort();
  if (result.HasScenario && !result.HasProject) std::abort();
  if (result.HasDateTime && DRFormatFileDateTime(result.DateTime) != name.substr(0, 19)) std::abort();
  return 0;
}
