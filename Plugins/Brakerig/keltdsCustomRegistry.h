// Base of Brakerig's four settings groups: a registry repository below
// REGISTRY_ROOT + "\KeltoniaPlugin" whose values are all registry strings.
// Booleans are "-1" and "0"; floats are the value widened to double in 15
// significant digits with '.' (a ',' written by an earlier version reads
// too); integers and strings are plain text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZqPluginControls/Environment.h"

// REGISTRY_ROOT + "\KeltoniaPlugin".
std::string keltdsRegistryKey();

// Reading a stored value as its type; nothing when the text is not one.
// Booleans: "0" is false, any other number true, and the words true and
// false in any letter case.
std::optional<bool> keltdsReadBoolean(std::string_view aText);
std::optional<int32_t> keltdsReadInteger(std::string_view aText);
std::optional<double> keltdsReadDouble(std::string_view aText);
// "-1" or "0"; the double in 15 significant digits ("0.100000001490116").
std::string keltdsBooleanText(bool aValue);
std::string keltdsDoubleText(double aValue);

class TkeltdsCustomRegistry : public TRepository {
 public:
  explicit TkeltdsCustomRegistry(std::string aKey = keltdsRegistryKey());

  // The default when the value is absent or does not read as its type.
  bool LoadBoolean(const std::string& aName, bool aDefault) const;
  int32_t LoadInteger(const std::string& aName, int32_t aDefault) const;
  std::string LoadString(const std::string& aName, const std::string& aDefault) const;
  double LoadDouble(const std::string& aName, double aDefault) const;

  void SaveBoolean(const std::string& aName, bool aValue);
  void SaveInteger(const std::string& aName, int32_t aValue);
  void SaveString(const std::string& aName, const std::string& aValue);
  void SaveDouble(const std::string& aName, double aValue);

 private:
  std::optional<std::string> Stored(const std::string& aName) const;
};
