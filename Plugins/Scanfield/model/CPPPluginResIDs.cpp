/*
 * Keeps one global resource object and loads it from the module.
 */
#include "model/CPPPluginResIDs.h"

UnicodeResClass CPPPluginRes;

void LoadResourceStr() { CPPPluginRes.LoadFromModule(HInstance()); }
