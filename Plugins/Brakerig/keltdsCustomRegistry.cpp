/*
 * Stores flags, numbers and strings as text in a repository and reads them back. Flags and numbers
 * pass through a reader that answers nothing for text it cannot read, and the loading method then
 * falls back to the caller's default. The readers accept more spellings than the writers produce.
 */
#include "keltdsCustomRegistry.h"

#include <algorithm>

#include "ZqCore/ZqStrings.h"

namespace {

// Setting bit 0x20 turns ASCII capitals into small letters, which is enough for the plain words
// compared here. Texts of different length are unequal.
bool SameWord(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x | 0x20) == (y | 0x20);
  });
}

}  // namespace

std::string keltdsRegistryKey() { return REGISTRY_ROOT + "\\KeltoniaPlugin"; }

// The words are tried first, then a number, of which any but 0 is true: "-1" and "0,5" give true,
// "0" gives false.
std::optional<bool> keltdsReadBoolean(std::string_view aText) {
  std::string_view text = Trim(aText);
  if (SameWord(text, "true")) return true;
  if (SameWord(text, "false")) return false;
  std::optional<double> number = keltdsReadDouble(text);
  if (!number) return std::nullopt;
  return *number != 0;
}

std::optional<int32_t> keltdsReadInteger(std::string_view aText) {
  int32_t value = 0;
  if (!TryStrToInt(aText, value)) return std::nullopt;
  return value;
}

std::optional<double> keltdsReadDouble(std::string_view aText) {
  double value = 0;
  if (TryStrToFloat(aText, value)) return value;
  // Written with a decimal comma by an earlier version.
  std::string text(aText);
  // Only a single comma without a point is taken as a decimal comma: "0,15" is read as 0.15, while
  // "1,234.5" and "1,2,3" are refused.
  if (std::count(text.begin(), text.end(), ',') != 1 || text.find('.') != std::string::npos)
    return std::nullopt;
  std::replace(text.begin(), text.end(), ',', '.');
  if (TryStrToFloat(text, value)) return value;
  return std::nullopt;
}

std::string keltdsBooleanText(bool aValue) { return aValue ? "-1" : "0"; }

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is stored as 0.3; a double needing
// more digits does not come back bit for bit.
std::string keltdsDoubleText(double aValue) {
  return FloatToStrF(aValue, TFloatFormat::ffGeneral, 15, 0);
}

TkeltdsCustomRegistry::TkeltdsCustomRegistry(std::string aKey) : TRepository(std::move(aKey)) {}

// Keeps an absent value apart from one stored as empty text.
std::optional<std::string> TkeltdsCustomRegistry::Stored(const std::string& aName) const {
  if (!ValueExists(aName)) return std::nullopt;
  return Load(aName, std::string());
}

// The default serves both cases, no stored value and unreadable text.
bool TkeltdsCustomRegistry::LoadBoolean(const std::string& aName, bool aDefault) const {
  std::optional<std::string> text = Stored(aName);
  return text ? keltdsReadBoolean(*text).value_or(aDefault) : aDefault;
}

int32_t TkeltdsCustomRegistry::LoadInteger(const std::string& aName, int32_t aDefault) const {
  std::optional<std::string> text = Stored(aName);
  return text ? keltdsReadInteger(*text).value_or(aDefault) : aDefault;
}

std::string TkeltdsCustomRegistry::LoadString(const std::string& aName,
                                              const std::string& aDefault) const {
  return Load(aName, aDefault);
}

double TkeltdsCustomRegistry::LoadDouble(const std::string& aName, double aDefault) const {
  std::optional<std::string> text = Stored(aName);
  return text ? keltdsReadDouble(*text).value_or(aDefault) : aDefault;
}

void TkeltdsCustomRegistry::SaveBoolean(const std::string& aName, bool aValue) {
  Save(aName, keltdsBooleanText(aValue));
}

void TkeltdsCustomRegistry::SaveInteger(const std::string& aName, int32_t aValue) {
  Save(aName, IntToStr(aValue));
}

void TkeltdsCustomRegistry::SaveString(const std::string& aName, const std::string& aValue) {
  Save(aName, aValue);
}

void TkeltdsCustomRegistry::SaveDouble(const std::string& aName, double aValue) {
  Save(aName, keltdsDoubleText(aValue));
}
