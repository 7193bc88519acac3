/*
 * Reads the input as a seatbelt block and checks that it is taken exactly when long enough and
 * writes back its leading bytes unchanged.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "HelmdeckEventPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size > 1024 ? 1024 : size);
  const auto record = SeatbeltControllDataType::FromBlock(data, length);
  if (record.has_value() != (length >= SeatbeltControllDataType::SIZE)) std::abort();
  if (record && std::memcmp(record->Block().data(), data, SeatbeltControllDataType::SIZE) != 0) std::abort();
  return 0;
}
