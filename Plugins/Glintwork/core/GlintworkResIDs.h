// Glintwork's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass GlintworkRes;

// Loads the table for the language GlintworkRes holds (English when the
// module has none for it).
void LoadResourceStr();
// The text of that number in the current table, the English one when the
// current table lacks it.
std::string GlintworkText(int aNumber);

enum : int {
  TEXT_SHADER = 50,
  TEXT_RECOMPILE_SHADER = 51,
  TEXT_OUTPUT_TYPE = 52,
  TEXT_MAX_VALUE = 53,
  TEXT_MIN_VALUE = 54,
  // The output types 0 to 6; type 7 has its text apart.
  TEXT_OUTPUT_OBJECT_TYPE = 80,
  TEXT_OUTPUT_CUSTOM = 88,
};

// The text number of output type 0 to 7.
inline int OutputTypeText(int aType) { return aType == 7 ? TEXT_OUTPUT_CUSTOM : TEXT_OUTPUT_OBJECT_TYPE + aType; }
