// The border models a scenario event names: four GUIDs kept on the event
// as the custom procedure "Fuelwise.DistanceModelList", 16 bytes each in
// the usual binary layout (the 32-bit and both 16-bit fields
// little-endian, then the 8 bytes), a zero GUID for "No model".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

inline constexpr const char* DISTANCE_MODEL_PROCEDURE = "Fuelwise.DistanceModelList";
inline constexpr int GUID_SIZE = 16;
inline constexpr int BORDER_MODEL_COUNT = 4;

using GUIDArray = std::array<TGUID, BORDER_MODEL_COUNT>;

void GUIDToBytes(const TGUID& guid, uint8_t* bytes);
TGUID GUIDFromBytes(const uint8_t* bytes);

// The 64 bytes the event keeps.
std::vector<uint8_t> GUIDArrayToBytes(const GUIDArray& list);
// The tab's four boxes: only data of exactly 64 bytes is taken, anything
// else leaves them all zero.
GUIDArray GUIDArrayFromProcedure(const void* data, int size);
// A running event's list: size div 16 entries, filled only when the size
// is a positive multiple of 16 (else all zero).
std::vector<TGUID> GUIDListFromProcedure(const void* data, int size);
