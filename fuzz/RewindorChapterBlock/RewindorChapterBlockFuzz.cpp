// Reads any bytes as a chapter block: one that is taken agrees with its
// size, and writes a block again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DRChapterScenarioEditorFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize > 1 << 16) return 0;
  DRChapterScenarioDataType data;
  if (!data.RestoreFromPointer(aData, static_cast<int>(aSize))) return 0;
  if (data.size != static_cast<int32_t>(aSize)) std::abort();
  const std::vector<uint8_t> written = data.SaveToPointer();
  if (written.size() < 9) std::abort();
  return 0;
}
