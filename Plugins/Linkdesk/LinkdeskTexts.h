// Linkdesk's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass LinkdeskTexts;

// Loads the module's table for the host language (1 to 7), English when
// the module has none for it.
void LoadLinkdeskTexts(int language);

// The text of that number, empty when the table has none.
inline std::string LinkdeskText(int number) { return LinkdeskTexts.GetString(number); }
