// Tallybook's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass TallybookTexts;

// Loads the module's table for the host language (1 to 7), English when
// the module has none for it.
void LoadTallybookTexts(int language);

// The text of that number, empty when the table has none.
inline std::string TallybookText(int number) { return TallybookTexts.GetString(number); }
