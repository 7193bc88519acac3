// Any text as a stored settings value: read as a Boolean, an integer and
// a float without fault, and every value read is written back as text
// that reads again as the same value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "ZqCore/ZqStrings.h"
#include "keltdsCustomRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (std::optional<bool> b = keltdsReadBoolean(text)) {
    if (keltdsReadBoolean(keltdsBooleanText(*b)) != b) std::abort();
  }
  if (std::optional<int32_t> i = keltdsReadInteger(text)) {
    if (keltdsReadInteger(IntToStr(*i)) != i) std::abort();
  }
  if (std::optional<double> d = keltdsReadDouble(text)) {
    // Limits are floats: a float written in 15 digits reads back exactly.
    if (std::isfinite(*d) && std::fabs(*d) <= std::numeric_limits<float>::max()) {
      const float f = static_cast<float>(*d);
      std::optional<double> again = keltdsReadDouble(keltdsDoubleText(f));
      if (!again || static_cast<float>(*again) != f) std::abort();
    }
  }
  return 0;
}
