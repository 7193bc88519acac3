// Inflates any bytes as a block of known size and as one whose end must
// be found. What loads must hold its frames inside its bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DRStreamBlock.h"

namespace {
void Check(const DRStreamBlockInstanceClass& aBlock) {
  if (aBlock.Frames() <= 0 || aBlock.Bytes().size() > DRMaxInflatedBlockSize) std::abort();
  for (int32_t i = 0; i < aBlock.Frames(); ++i)
    if (static_cast<size_t>(aBlock.GetFrame(i).PositionAtStart) > aBlock.Bytes().size()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  ZqMemoryByteSource source(std::vector<uint8_t>(aData, aData + aSize));
  DRStreamBlockInstanceClass block;
  bool loaded = false;
  try {
    block.Decode(source, 0, aSize);
    loaded = true;
  } catch (const EZqError&) {
    if (block.Frames() != 0) std::abort();  // a refused block holds nothing
  }
  if (loaded) {
    Check(block);
    double start = 0;
    int32_t index = -1;
    block.Seek(block.GetFrame(0).TimeAtStart, start, index);
    if (index < 0) std::abort();
  }
  try {
    const uint64_t used = block.DecodeUnsized(source, 0);
    if (used > aSize) std::abort();
    Check(block);
  } catch (const EZqError&) {
  }
  return 0;
}
