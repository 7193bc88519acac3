// Rewindor's table of user-interface texts, read by number.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass RewindorRes;

// Loads the module's table for the language (1 to 7); English where the
// module has none, as for Italian.
void LoadResourceStr(int aLanguage);

// The text of that number; empty when the table has none.
inline std::string RewindorText(int aNumber) { return RewindorRes.GetString(aNumber); }
