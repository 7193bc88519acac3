/*
 * Keeps one global text table and fills it from the module on request.
 */
#include "CPPPluginResIDs.h"

UnicodeResClass CPPPluginRes;

void LoadResourceStr() { CPPPluginRes.LoadFromModule(HInstance()); }
