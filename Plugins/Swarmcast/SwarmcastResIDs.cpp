#include "SwarmcastResIDs.h"

#include <array>
#include <memory>
#include <mutex>

UnicodeResClass SwarmcastRes;

void LoadResourceStr() { SwarmcastRes.LoadFromModule(HInstance()); }

const UnicodeResClass& SwarmcastTextsOf(int aLanguage) {
  static std::array<std::unique_ptr<UnicodeResClass>, 8> tables;
  static std::once_flag once;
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
