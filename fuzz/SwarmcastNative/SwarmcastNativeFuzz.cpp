/*
 * Hands the input unwrapped to the shared simulation check, root element included.
 */
#include <cstddef>
#include <cstdint>

#include "SwarmcastSimulationFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  FuzzSimulationBytes(std::string_view(reinterpret_cast<const char*>(aData), aSize));
  return 0;
}
