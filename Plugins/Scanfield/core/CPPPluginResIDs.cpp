#include "core/CPPPluginResIDs.h"

UnicodeResClass CPPPluginRes;

void LoadResourceStr() { CPPPluginRes.LoadFromModule(HInstance()); }
