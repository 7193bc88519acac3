/*
 * Looks up interface texts by number, first in the current table and then in the one for language
 * 1. The tables per language are built together on first use and kept, separate from SwarmcastRes,
 * which LoadResourceStr fills. The IDS_ functions add an ordinal to the base of a block of a
 * thousand, so reordering an enumeration would change the names shown.
 */
#include "SwarmcastResIDs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

UnicodeResClass SwarmcastRes;

void LoadResourceStr() { SwarmcastRes.LoadFromModule(HInstance()); }

const UnicodeResClass& SwarmcastTextsOf(int aLanguage) {
  static std::array<std::unique_ptr<UnicodeResClass>, 8> tables;
  static std::once_flag once;
  // Threads arriving together wait until one has built the tables. Slot 0 stays empty so that the
  // language number is the index, and the range check below keeps it from being read.
  std::call_once(once, [] {
    for (int language = 1; language <= 7; ++language)
      tables[static_cast<size_t>(language)] =
          std::make_unique<UnicodeResClass>(HInstance(), language);
  });
  if (aLanguage < 1 || aLanguage > 7) aLanguage = 1;
  return *tables[static_cast<size_t>(aLanguage)];
}

std::string SwarmcastText(int aNumber) {
  if (SwarmcastRes.HasString(aNumber)) return SwarmcastRes.GetString(aNumber);
  return SwarmcastTextsOf(1).GetString(aNumber);
}

std::string SwarmcastFormat(int aNumber, const std::string& aValue) {
  std::string text = SwarmcastText(aNumber);
  const size_t s = text.find("%s"), d = text.find("%d");
  // npos is the largest size_t, so the minimum is the earlier placeholder, or npos when there is
  // neither: "%d of %s" has just its "%d" replaced.
  if (const size_t at = std::min(s, d); at != std::string::npos) text.replace(at, 2, aValue);
  return text;
}

std::string IDS_UNIT_STRINGS(int aUnit) { return SwarmcastText(1000 + aUnit); }
std::string IDS_ABBR_TUNIT(int aUnit) { return SwarmcastText(2000 + aUnit); }
std::string IDS_CHAR_TUNIT(int aUnit) { return SwarmcastText(3000 + aUnit); }
std::string IDS_LENGTH_STRINGS(int aUnit) { return SwarmcastText(4000 + aUnit); }
std::string IDS_ANGULAR_STRINGS(int aUnit) { return SwarmcastText(5000 + aUnit); }
std::string IDS_INTERPOLATION_STRINGS(int aValue) { return SwarmcastText(6000 + aValue); }
std::string IDS_ORIENTATION_STRINGS(int aValue) { return SwarmcastText(7000 + aValue); }
std::string IDS_COORDINATES_STRINGS(int aValue) { return SwarmcastText(8000 + aValue); }
