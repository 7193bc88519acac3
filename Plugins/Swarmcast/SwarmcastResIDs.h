// Swarmcast's table of user-interface texts.
#pragma once

#include "ZqPluginControls/UnicodeRes.h"

// Filled by LoadResourceStr; read by number with GetString.
extern UnicodeResClass SwarmcastRes;

// Loads the table for the language SwarmcastRes holds (English when the
// module has none for it).
void LoadResourceStr();
// The text of that number in the current table, the English one when the
// current table lacks it (the table may not be loaded yet).
std::string SwarmcastText(int aNumber);
// That text with its first "%s" or "%d" replaced by aValue, as the host's
// Format with one argument.
std::string SwarmcastFormat(int aNumber, const std::string& aValue);
// The table of one language (1 to 7), loaded once.
const UnicodeResClass& SwarmcastTextsOf(int aLanguage);

// Text numbers used by the core and the plug-in object.
enum : int {
  TEXT_SHOW_TOOLS = 2,
  TEXT_HIDE_TOOLS = 3,
  TEXT_INVALID_FILE = 10,
  TEXT_DEFAULT_TYPE = 47,
  TEXT_STOP_WITHOUT_SAVING = 125,
  TEXT_CLOSE_RECORDING = 126,
  TEXT_CANNOT_FIND_IMAGE = 128,
  TEXT_CANNOT_LOAD_IMAGE = 151,
  TEXT_MICRO_SIMULATION = 200,
  TEXT_EDITOR_PLAYER = 201,
  TEXT_RECORDER = 202,
  TEXT_TOOLBAR = 203,
  TEXT_LINEAR = 6000,
  TEXT_POLYNOMIAL = 6001,
  TEXT_SPLINE = 6002,
};

// The names of the units and settings in the current language, by their
// enumerations' ordinals (time unit, length unit, angular unit,
// interpolation, orientation, coordinate system).
std::string IDS_UNIT_STRINGS(int aUnit);
std::string IDS_ABBR_TUNIT(int aUnit);
std::string IDS_CHAR_TUNIT(int aUnit);
std::string IDS_LENGTH_STRINGS(int aUnit);
std::string IDS_ANGULAR_STRINGS(int aUnit);
std::string IDS_INTERPOLATION_STRINGS(int aValue);
std::string IDS_ORIENTATION_STRINGS(int aValue);
std::string IDS_COORDINATES_STRINGS(int aValue);
