/*
 * Picks the language before loading the texts from the plugin module.
 */
#include "TallybookTexts.h"

UnicodeResClass TallybookTexts;

void LoadTallybookTexts(int language) {
  TallybookTexts.SetLanguage(language);
  TallybookTexts.LoadFromModule(HInstance());
}
