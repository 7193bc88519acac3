/*
 * Holds the user-interface texts and loads them from this module.
 */
#include "BayplannerResIDs.h"

#include "ZqPluginControls/ZqResources.h"

UnicodeResClass ParkingLotRes;

void LoadResourceStr() { ParkingLotRes.LoadFromModule(HInstance()); }
