// Bayplanner's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass ParkingLotRes;

// Loads the table for the language ParkingLotRes holds (English when the
// module has none for it).
void LoadResourceStr();
// The text of that number, empty when the table has none.
inline std::string ParkingLotText(int aNumber) { return ParkingLotRes.GetString(aNumber); }
