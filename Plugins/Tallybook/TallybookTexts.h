// Tallybook's table of user-interface texts.
#pragma once

#include <initializer_list>
#include <string>

#include "ZqPluginControls/UnicodeRes.h"

extern UnicodeResClass TallybookTexts;

// Loads the module's table for the host language (1 to 7), English when
// the module has none for it.
void LoadTallybookTexts(int language);

// The text of that number, empty when the table has none.
inline std::string TallybookText(int number) { return TallybookTexts.GetString(number); }

// The text of that number with its "%s" replaced by the arguments in turn.
inline std::string TallybookTextWith(int number, std::initializer_list<std::string> arguments) {
  std::string text = TallybookText(number);
  size_t from = 0;
  for (const std::string& argument : arguments) {
    size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, argument);
    from = at + argument.size();
  }
  return text;
}
