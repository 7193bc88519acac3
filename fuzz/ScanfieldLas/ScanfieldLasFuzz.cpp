// Reads any bytes as a LAS file into an octree store. A clear error is a
// fine answer; a crash, or a point the bytes cannot hold, is not. A repeat
// input stands for a file of many records.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "io/pclLASReader.h"
#include "pclFuzzRepeat.h"
#include "pclFuzzStore.h"
#include "pclTestReaderTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  pclTestReaderTargetClass target;
  target.UsesOctree = true;
  Owned<pclLASReaderClass> reader = Create<pclLASReaderClass>(&target);
  reader->LASOption().SetLasColorPriority(aSize % 2 ? lasColorPriorityType::_lasColorPriorityRGB
                                                    : lasColorPriorityType::_lasColorPriorityIntensity);
  reader->LASOption().SetColorStrengthMax(65535);
  std::vector<uint8_t> bytes = pclFuzzExpand(aData, aSize, true);
  const size_t size = bytes.size();
  auto file = Create<ZqFileMappingBinIOClass>(std::make_unique<ZqMemoryByteSource>(std::move(bytes)), 4096);
  try {
    reader->DoRead(*file);
  } catch (const std::exception&) {
    return 0;
  }
  // The smallest record is 20 bytes.
  if (reader->PointCount() > 0 && static_cast<size_t>(reader->PointCount()) > size / 20) std::abort();
  if (target.Store && target.Store->GetNumberOfPoints() > reader->PointCount()) std::abort();
  pclFuzzShowStore(target);
  return 0;
}
