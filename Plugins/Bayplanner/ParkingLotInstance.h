// A placed lot's own half: the copy of the definition it was placed from,
// linked to its host object by the copy's CObjectInsId, and the definition
// GUID it came from. The lists of definitions and of placed lots.
#pragma once

#include <vector>

#include "ParkingLot.h"

using ParkingsClass = std::vector<Owned<ParkingLotClass>>;

class ParkingLotInstanceClass : public TObject {
 public:
  Owned<ParkingLotClass> parking;
  TGUID parkingId;
};

using ParkingLotInstancesClass = std::vector<Owned<ParkingLotInstanceClass>>;

// A new record of the host object aObjectId, holding a copy of aDefinition.
Owned<ParkingLotInstanceClass> NewParkingLotInstance(const ParkingLotClass& aDefinition, const TGUID& aObjectId);

// The copy of the first record whose copy belongs to that host object;
// none when no record does.
ParkingLotClass* GetParkingLot(const ParkingLotInstancesClass& aInstances, const TGUID& aObjectId);

// Frees the record of the host object with that GUID and moves the last
// record into its place; nothing when no record has it.
void RemoveParkingLot(const TGUID& aObjectId, ParkingLotInstancesClass& aInstances);

// The definition GUID of every placed lot, as CanDelete takes them.
std::vector<TGUID> ParkingIdsOf(const ParkingLotInstancesClass& aInstances);

// Puts the edited copy aEdited in place of aDefinition: every record made
// from aDefinition gets a new copy of aEdited for the same host object,
// aEdited takes aDefinition's place in aParkings, and aDefinition is freed
// as a copy (its texture and thumbnail are aEdited's now). False, changing
// nothing, when aDefinition is not in aParkings.
bool ReplaceParkingLot(ParkingLotClass* aDefinition, Owned<ParkingLotClass> aEdited, ParkingsClass& aParkings,
                       ParkingLotInstancesClass& aInstances);
