/*
 * Keeps one shared text table; an empty entry yields the caller's English text.
 */
#include "core/CPPPluginResIDs.h"

UnicodeResClass CPPPluginRes;

void LoadResourceStr() { CPPPluginRes.LoadFromModule(HInstance()); }

std::string pclTextOr(int aNumber, const char* aEnglish) {
  std::string text = CPPPluginRes.GetString(aNumber);
  return text.empty() ? aEnglish : text;
}
