// The attribute texts a project file gives the objects it restores:
// booleans, whole numbers, numbers, points and volumes. Every text that
// cannot be read raises EZqError "'<text>' is not a valid value of <name>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZqCore/ZqTypes.h"

// "True" or "False", as booleans are written.
inline std::string pclBoolToStr(bool aValue) { return aValue ? "True" : "False"; }

[[noreturn]] void pclBadAttribute(const std::string& aName, const std::string& aValue);

// "True" or "False" in any case, or a number (0 is false).
bool pclAttributeBool(const std::string& aName, const std::string& aValue);
int32_t pclAttributeInt(const std::string& aName, const std::string& aValue);
// A whole number from aMin to aMax.
int64_t pclAttributeInt64(const std::string& aName, const std::string& aValue, int64_t aMin, int64_t aMax);
double pclAttributeFloat(const std::string& aName, const std::string& aValue);
// "x y z", and the six numbers of a volume.
TPoint3D pclAttributePoint(const std::string& aName, const std::string& aValue);
TDoubleVolume pclAttributeVolume(const std::string& aName, const std::string& aValue);

// What a parser of the model's own read, or the error when it read nothing.
template <class T>
T pclRequiredAttribute(const std::optional<T>& aRead, const std::string& aName, const std::string& aValue) {
  if (!aRead) pclBadAttribute(aName, aValue);
  return *aRead;
}
