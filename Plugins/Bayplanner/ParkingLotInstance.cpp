/*
 * Keeps the list of placed lots in step with the definitions they were copied from. A record is
 * found by the host object's GUID, held inside its copy, and is tied to its definition by
 * parkingId. Searches run from the front, so the first match wins.
 */
#include "ParkingLotInstance.h"

#include <algorithm>

#include "Vcl/Graphics.h"

Owned<ParkingLotInstanceClass> NewParkingLotInstance(const ParkingLotClass& aDefinition, const TGUID& aObjectId) {
  auto record = Create<ParkingLotInstanceClass>();
  record->parkingId = aDefinition.GetGuid();
  record->parking = aDefinition.Clone();
  record->parking->SetCObjectInsId(aObjectId);
  return record;
}

ParkingLotClass* GetParkingLot(const ParkingLotInstancesClass& aInstances, const TGUID& aObjectId) {
  for (const auto& record : aInstances)
    if (record->parking->GetCObjectInsId() == aObjectId) return record->parking.get();
  return nullptr;
}

void RemoveParkingLot(const TGUID& aObjectId, ParkingLotInstancesClass& aInstances) {
  auto at = std::find_if(aInstances.begin(), aInstances.end(),
                         [&](const auto& r) { return r->parking->GetCObjectInsId() == aObjectId; });
  if (at == aInstances.end()) return;
  // The order of the others is not kept: the last takes the freed place.
  *at = std::move(aInstances.back());
  aInstances.pop_back();
}

std::vector<TGUID> ParkingIdsOf(const ParkingLotInstancesClass& aInstances) {
  std::vector<TGUID> ids;
  for (const auto& record : aInstances) ids.push_back(record->parkingId);
  return ids;
}

bool ReplaceParkingLot(ParkingLotClass* aDefinition, Owned<ParkingLotClass> aEdited, ParkingsClass& aParkings,
                       ParkingLotInstancesClass& aInstances) {
  // Found by address, so another definition with an equal GUID does not count.
  auto place = std::find_if(aParkings.begin(), aParkings.end(), [&](const auto& p) { return p.get() == aDefinition; });
  if (place == aParkings.end() || !aEdited) return false;
  const TGUID oldId = aDefinition->GetGuid();
  for (auto& record : aInstances) {
    // parkingId is not rewritten, so the link holds as long as aEdited keeps the definition's
    // GUID.
    if (record->parkingId != oldId) continue;
    // Read before the old copy goes, as the id is stored in it.
    const TGUID objectId = record->parking->GetCObjectInsId();
    record->parking = aEdited->Clone();
    record->parking->SetCObjectInsId(objectId);
  }
  // The edited copy owns the texture and thumbnail from now on; the old
  // definition lets go of what they share.
  aEdited->SetIsClone(false);
  if (aDefinition->GetThumbnail() != aEdited->GetThumbnail()) aDefinition->SetThumbnail(nullptr);
  // The assignment below frees aDefinition, so the caller must not use that pointer after a true
  // result.
  aDefinition->SetIsClone(true);
  *place = std::move(aEdited);
  return true;
}
