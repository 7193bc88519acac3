/*
 * Feeds the input as configuration text to ReadHalvarDSPlatformConfig and aborts if any of the
 * twelve heave, roll and pitch limits is then infinite or NaN.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HalvarSimMortionControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The call passes nothing but the text, so what it reads lands in the shared limits checked
  // below.
  ReadHalvarDSPlatformConfig(text);
  // What it takes is a number; anything else keeps the value before.
  for (double value : {HALVARDS_DEFAULT_MAX_HEAVE_ACC, HALVARDS_DEFAULT_MAX_ROLL_ACC, HALVARDS_DEFAULT_MAX_PITCH_ACC,
                       HALVARDS_DEFAULT_MAX_HEAVE_VEL, HALVARDS_DEFAULT_MAX_ROLL_VEL, HALVARDS_DEFAULT_MAX_PITCH_VEL,
                       HALVARDS_DEFAULT_MAX_HEAVE_VAL, HALVARDS_DEFAULT_MIN_HEAVE_VAL, HALVARDS_DEFAULT_MAX_ROLL_VAL,
                       HALVARDS_DEFAULT_MIN_ROLL_VAL, HALVARDS_DEFAULT_MAX_PITCH_VAL, HALVARDS_DEFAULT_MIN_PITCH_VAL})
    if (!std::isfinite(value)) std::abort();
  return 0;
}
