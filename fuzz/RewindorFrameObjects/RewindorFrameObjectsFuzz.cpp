// Reads any bytes as a frame's sound and blob lists: the first byte picks
// the file version (10000 to 10008), the rest is read once as the frame
// replayed and once as the frame looked ahead to. The blobs read must write
// records that read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DRFrameObjects.h"

namespace {

std::vector<uint8_t> Saved(const DRBlobListClass& aBlobs) {
  DRWriter w;
  aBlobs.SaveToStream(w);
  return w.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  const int32_t version = 10000 + aData[0] % 9;
  const std::vector<uint8_t> bytes(aData + 1, aData + aSize);
  DRSoundCollectionClass sounds;
  DRBlobListClass blobs;
  for (const bool lookAhead : {false, true}) {
    ZqMemoryByteSource source(bytes);
    DRReader reader(source);
    try {
      DRReadFrameObjects(reader, version, sounds, blobs, lookAhead);
    } catch (const EDRFormatError&) {
      continue;  // a list that lies ends the frame
    }
    if (reader.Position() > reader.Size()) std::abort();
  }
  // No host sound was made, so no record stays.
  if (sounds.GetNumberOfSounds() != 0) std::abort();
  const std::vector<uint8_t> first = Saved(blobs);
  ZqMemoryByteSource source(first);
  DRReader reader(source);
  DRBlobListClass again;
  again.LoadFromStream(reader, version);
  if (reader.Remaining() != 0 || Saved(again) != first) std::abort();
  return 0;
}
