// Fuelwise's table of user-interface texts.
#pragma once

#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass FuelwiseTexts;

// Loads the module's table for the host language (1 to 7), English when
// the module has none for it.
void LoadFuelwiseTexts(int language);

// The text of that number, empty when the table has none.
inline std::string FuelwiseText(int number) { return FuelwiseTexts.GetString(number); }

// The text with its "%s" replaced by the argument.
inline std::string FuelwiseTextWith(int number, const std::string& argument) {
  std::string text = FuelwiseText(number);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}
