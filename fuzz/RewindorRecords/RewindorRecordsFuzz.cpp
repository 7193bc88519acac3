// Reads any bytes as frame records: the first byte picks the file version
// (10000 to 10008), then each record is a kind byte (the six record kinds
// and the driver operation) followed by its payload, read once and then
// read again as the next frame to interpolate towards. A record read must
// write a payload that reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DRCars.h"
#include "DRInstances.h"
#include "DRMovingObjects.h"
#include "DRStreamSection.h"

namespace {

std::vector<uint8_t> Saved(const DRInstanceClass& aRecord) {
  DRWriter w;
  aRecord.SaveToStream(w);
  return w.Data();
}

void CheckRoundTrip(DRInstanceClass& aRecord, DRInstanceCollectionClass& aRecords) {
  const std::vector<uint8_t> first = Saved(aRecord);
  DRInstanceClass& copy = aRecords.AddNew(aRecord.GetTypeOfModel(), nullptr, nullptr, aRecord.RecordingID() + 1);
  ZqMemoryByteSource source(std::vector<uint8_t>(first.begin() + 5, first.end()));
  DRReader reader(source);
  copy.LoadFromStream(reader, DRFileVersionCurrent);
  if (reader.Remaining() != 0 || Saved(copy) != first) std::abort();
  aRecords.Delete(&copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  const int32_t version = 10000 + aData[0] % 9;
  ZqMemoryByteSource source(std::vector<uint8_t>(aData + 1, aData + aSize));
  DRReader reader(source);
  DRInstanceCollectionClass records;
  DRDriverOperationClass driver;
  for (int32_t id = 1; reader.Remaining() > 0; id += 2) {
    const uint8_t kind = reader.Byte("a kind") % 7;
    try {
      if (kind == 6) {
        driver.LoadFromStream(reader, version);
        driver.DoLinearInterpolation(reader, version, 0, 1, 0.5);
        continue;
      }
      DRInstanceClass& record = records.AddNew(static_cast<ModelType>(kind), nullptr, nullptr, id);
      const uint64_t before = reader.Position();
      record.LoadFromStream(reader, version);
      if (reader.Position() < before) std::abort();
      CheckRoundTrip(record, records);
      record.DoLinearInterpolation(reader, version, 0, 1, 0.5);
    } catch (const EDRFormatError&) {
      return 0;  // a record that lies ends the frame
    }
    if (reader.Position() > reader.Size()) std::abort();
  }
  return 0;
}
