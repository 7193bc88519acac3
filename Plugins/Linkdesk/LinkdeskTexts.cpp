/*
 * Sets the language first, then fills the shared table.
 */
#include "LinkdeskTexts.h"

UnicodeResClass LinkdeskTexts;

void LoadLinkdeskTexts(int language) {
  LinkdeskTexts.SetLanguage(language);
  LinkdeskTexts.LoadFromModule(HInstance());
}
