// Helmdeck's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

// Filled by LoadResourceStr for the language it holds.
extern UnicodeResClass HelmdeckRes;

// Loads the table for the language HelmdeckRes holds (English when the
// module has none for it).
void LoadResourceStr();
// The text of that number; the English table is loaded at the first use
// when none was loaded yet.
std::string HelmdeckText(int number);

// Text numbers used by the devices.
enum : int {
  TEXT_STEERING_WHEEL_INITIALISED = 8,
  TEXT_CONTROL_BOARD_FAILED = 72,
  TEXT_STEERING_WHEEL_FAILED = 73,
  TEXT_CANNOT_INITIALISE_HARDWARE = 82,
};
