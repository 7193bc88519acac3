/*
 * Reads the input as one cabin datagram, checks the verdict on its size and marker bytes, then
 * packs an output block from values it held.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "NerevoPlatformPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCabinDatagram datagram = ReadCabinDatagram(std::span<const uint8_t>(data, size));
  // The size is compared first, so short input never reaches data[2].
  if (datagram.taken != (size == INPUT_BLOCK_SIZE && data[2] == 0xFE && data[3] == 0xFE)) std::abort();
  if (datagram.checksumOK && !datagram.taken) std::abort();
  // A block sent back out keeps its size whatever it held.
  DataOutputBlockType echo;
  echo.cabin.SpeedGage = datagram.block.cabin.steerAngle;
  // Copying the raw bits lets heave be any float, NaN included.
  echo.motion.heave = std::bit_cast<float>(datagram.block.motion.PlatformStatus);
  if (PackOutputBlock(echo).size() != OUTPUT_BLOCK_SIZE) std::abort();
  return 0;
}
