/*
 * Holds the interface texts and looks them up by number, with English as the fallback.
 */
#include "GlintworkResIDs.h"

#include "ZqPluginControls/ZqResources.h"

UnicodeResClass GlintworkRes;

void LoadResourceStr() { GlintworkRes.LoadFromModule(HInstance()); }

std::string GlintworkText(int aNumber) {
  if (GlintworkRes.HasString(aNumber)) return GlintworkRes.GetString(aNumber);
  // Built at the first miss and kept for later ones.
  static const UnicodeResClass english(HInstance(), 1);
  return english.GetString(aNumber);
}
