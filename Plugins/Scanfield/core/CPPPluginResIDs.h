// The plug-in's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

// Filled by LoadResourceStr; read by number with GetString.
extern UnicodeResClass CPPPluginRes;

// Clears CPPPluginRes and loads the table of the module for the language it
// holds (set it from the host's language first); English when the module
// has no table for that language.
void LoadResourceStr();

// The text of that number from the table, or aEnglish where the table has
// none.
std::string pclTextOr(int aNumber, const char* aEnglish);
