// The plug-in's table of user-interface texts.
#pragma once

#include "ZqPluginControls/UnicodeRes.h"

// Filled by LoadResourceStr; read by number with GetString.
extern UnicodeResClass CPPPluginRes;

// Clears CPPPluginRes and loads the table of the module for the language it
// holds (set it from the host's language first); English when the module
// has no table for that language.
void LoadResourceStr();
