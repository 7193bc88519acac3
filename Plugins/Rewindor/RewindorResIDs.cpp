/*
 * Keeps the shared text table, setting its language before loading it.
 */
#include "RewindorResIDs.h"

UnicodeResClass RewindorRes;

void LoadResourceStr(int aLanguage) {
  RewindorRes.SetLanguage(aLanguage);
  RewindorRes.LoadFromModule(HInstance());
}
