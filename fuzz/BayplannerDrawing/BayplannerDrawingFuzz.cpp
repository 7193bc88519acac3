// Reads any bytes as a lot drawing, then builds the lot's export geometry.
// A clear error is a fine answer; a crash, an empty entry in the element
// tree or a lot without its ten buffers is not.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "ParkingLot.h"
#include "ParkingLotUtils.h"

namespace {

void CheckTree(const ParkingElementArray& aElements, int aDepth) {
  for (const auto& element : aElements) {
    if (!element) std::abort();
    if (element->GetKind() < 0 || element->GetKind() >= kParkingElementKindCount) std::abort();
    for (int i = 0; i < element->NodeCount(); ++i)
      if (!std::isfinite(element->Node(i).GetX()) || !std::isfinite(element->Node(i).GetZ())) std::abort();
    CheckTree(element->p_elements, aDepth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const std::string text(reinterpret_cast<const char*>(aData), aSize);
  Owned<ParkingLotClass> lot;
  try {
    lot = Create<ParkingLotClass>(text, 5.0, GUIDNULL, nullptr);
  } catch (const EParkingLotError&) {
    return 0;
  }
  CheckTree(lot->elements, 0);
  if (!lot->tempElements.empty() || lot->GetXml() != text) std::abort();
  ZqGeometricalDataExportObjectArray result = lot->OnExportGeometricalData(nullptr);
  if (result.Objects.size() < 10) std::abort();
  for (const ZqGeometricalDataExportObject& o : result.Objects)
    if (o.Vertices.size() % 3 != 0 || (!o.Normals.empty() && o.Normals.size() != o.Vertices.size())) std::abort();
  Owned<ParkingLotClass> copy = lot->Clone();
  if (copy->elements.size() != lot->elements.size()) std::abort();
  return 0;
}
