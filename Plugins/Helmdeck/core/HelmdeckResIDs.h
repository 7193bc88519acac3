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
// The degree sign (code 176) shown behind angles.
inline const std::string IDS_DEGREES_SYMBOL = "\u00B0";

// Text numbers used by the devices.
enum : int {
  TEXT_STEERING_WHEEL_INITIALISED = 8,
  TEXT_CONTROL_BOARD_FAILED = 72,
  TEXT_STEERING_WHEEL_FAILED = 73,
  TEXT_CANNOT_INITIALISE_HARDWARE = 82,
  TEXT_HALVAR_NO_ERROR = 149,  // 149 to 152: the "DE" codes 0 to 3
  TEXT_HALVAR_TURN_TO_CENTRE = 153,
  TEXT_HALVAR_TURN_ONE_RIGHT = 154,
  TEXT_HALVAR_TURN_TWO_LEFT = 155,
  TEXT_HALVAR_APPLY_SETTINGS = 156,
  TEXT_HALVAR_SETTINGS_APPLIED = 157,
  TEXT_HALVAR_SETTINGS_CANCELLED = 158,
};
