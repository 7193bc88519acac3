/*
 * Reads the input as a platform configuration and checks that the count returned is not negative
 * and that every limit in PLATFORM_LIMIT_FIELDS stays finite.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "NerevoNetworkManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPlatformLimits limits;
  int set = ReadMotionPlatformConfig(std::string_view(reinterpret_cast<const char*>(data), size), limits);
  if (set < 0) std::abort();
  for (const TPlatformLimitField& f : PLATFORM_LIMIT_FIELDS)
    if (!std::isfinite(limits.*f.field)) std::abort();
  return 0;
}
