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
// The table of one language (1 to 7), loaded once.
const UnicodeResClass& SwarmcastTextsOf(int aLanguage);

// Text numbers used by the core.
enum : int {
  TEXT_INVALID_FILE = 10,
  TEXT_DEFAULT_TYPE = 47,
  TEXT_CANNOT_FIND_IMAGE = 128,
  TEXT_CANNOT_LOAD_IMAGE = 151,
  TEXT_LINEAR = 6000,
  TEXT_POLYNOMIAL = 6001,
  TEXT_SPLINE = 6002,
};
