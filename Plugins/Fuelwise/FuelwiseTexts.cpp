/*
 * Holds the one text table, choosing its language before loading it.
 */
#include "FuelwiseTexts.h"

UnicodeResClass FuelwiseTexts;

void LoadFuelwiseTexts(int language) {
  FuelwiseTexts.SetLanguage(language);
  FuelwiseTexts.LoadFromModule(HInstance());
}
