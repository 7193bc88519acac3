// Any bytes as a datagram from the unit: only 108 bytes parse, and what
// parses is rebuilt to the same bytes (those not kept as 0) and makes a
// receive log line.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Utils/keltdsUtils.h"
#include "keltdsLogManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  TUDPGetDataType parsed;
  parsed.msgID = 0xBEEF;
  const bool ok = ParseUDPGetData(bytes, parsed);
  if (ok != (size == UDP_GET_DATA_SIZE)) std::abort();
  if (!ok) {
    if (parsed.msgID != 0xBEEF) std::abort();  // a rejected datagram changes nothing
    return 0;
  }
  std::vector<uint8_t> expected(bytes.begin(), bytes.end());
  expected[2] = 0;
  for (size_t i = 4; i < 12; ++i) expected[i] = 0;
  if (BuildUDPGetData(parsed) != expected) std::abort();
  const std::string line = keltdsUDPGetLogLine(parsed, TkeltdsLogClock::time_point{});
  if (line.empty() || line.back() != ',') std::abort();
  return 0;
}
