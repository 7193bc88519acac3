// Reads any bytes as a PCB file into an octree store. A clear error is a
// fine answer; a crash, or a point the bytes cannot hold, is not. A repeat
// input stands for a file of many records.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "io/pclPCBReader.h"
#include "pclFuzzRepeat.h"
#include "pclFuzzStore.h"
#include "pclTestReaderTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  pclTestReaderTargetClass target;
  target.UsesOctree = true;
  Owned<pclPCBReaderClass> reader = Create<pclPCBReaderClass>(&target);
  std::vector<uint8_t> bytes = pclFuzzExpand(aData, aSize, true);
  const size_t size = bytes.size();
  auto file = Create<ZqFileMappingBinIOClass>(std::make_unique<ZqMemoryByteSource>(std::move(bytes)), 4096);
  try {
    reader->DoRead(*file);
  } catch (const std::exception&) {
    return 0;
  }
  if (size < pclPCB_VertexOffset) std::abort();  // a header that is not there must not read
  if (static_cast<size_t>(reader->PointCount()) > (size - pclPCB_VertexOffset) / pclPCB_Vertex3fType::Size)
    std::abort();
  if (target.Store && target.Store->GetNumberOfPoints() > reader->PointCount()) std::abort();
  pclFuzzShowStore(target);
  return 0;
}
