/*
 * Runs the input through the readers of a controller reply and checks that they agree with the
 * number of fields the reply splits into.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HalvarRS232CControl.h"
#include "HalvarSimSteeringControl.h"
#include "ZqCore/ZqEncoding.h"

// The bytes as one reply read up to its CR, in the system code page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reply = AnsiToUtf8(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> fields = HalvarReplyFields(reply);
  int count = 0;
  bool position = HalvarPositionOfReply(reply, count);
  if (position && fields.size() < 2) std::abort();
  if (HalvarAllAxesReady(reply) && fields.size() < 7) std::abort();
  if (position) {
    float steering = HalvarSteeringOfCount(count, 2430, -70, 4930);
    // Negating the range test makes NaN abort too, since both comparisons are false for it.
    if (!(steering >= -1.0f && steering <= 1.0f)) std::abort();
    // With all three calibration numbers equal there is no span to scale by, yet the result must
    // stay finite.
    if (!std::isfinite(HalvarSteeringOfCount(count, 0, 0, 0))) std::abort();
  }
  return 0;
}
