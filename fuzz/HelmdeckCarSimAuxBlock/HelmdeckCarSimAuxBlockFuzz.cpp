/*
 * Reads the input as an auxiliary event block and checks that it is taken exactly when long enough
 * and writes back the same bytes, except the first.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "HelmdeckEventPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size > 1024 ? 1024 : size);
  const auto record = TCarSimAuxEventStatus::FromBlock(data, length);
  if (record.has_value() != (length >= TCarSimAuxEventStatus::SIZE)) std::abort();
  if (!record) return 0;
  const auto block = record->Block();
  // The first byte returns as a flag: 7 comes back as 1.
  if (block[0] != (data[0] != 0 ? 1 : 0)) std::abort();
  if (std::memcmp(block.data() + 1, data + 1, TCarSimAuxEventStatus::SIZE - 1) != 0) std::abort();
  return 0;
}
