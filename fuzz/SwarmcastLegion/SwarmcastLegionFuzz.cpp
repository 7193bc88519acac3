/*
 * Puts the input between LEGION_ANIMATION tags before the shared simulation check, so it need not
 * supply that root.
 */
#include <cstddef>
#include <cstdint>

#include "SwarmcastSimulationFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  std::string file = "<LEGION_ANIMATION>";
  file.append(reinterpret_cast<const char*>(aData), aSize);
  file += "</LEGION_ANIMATION>";
  FuzzSimulationBytes(file);
  return 0;
}
