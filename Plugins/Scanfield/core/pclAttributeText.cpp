/*
 * Turns attribute text into typed values and sends each failed read to pclBadAttribute, which
 * throws and so never returns to the reader. The number readers test a parser's success flag,
 * while points and volumes arrive as optionals that pclRequiredAttribute unwraps. The error quotes
 * the text as it was given, before any trimming.
 */
#include "core/pclAttributeText.h"

#include <cmath>

#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqBase.h"
#include "core/PointCloudUtils.h"

void pclBadAttribute(const std::string& aName, const std::string& aValue) {
  throw EZqError("'" + aValue + "' is not a valid value of " + aName);
}

bool pclAttributeBool(const std::string& aName, const std::string& aValue) {
  const std::string_view text = Trim(aValue);
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  double v = 0;
  // NaN compares unequal to 0, so without the isnan test it would read as true. As written, "2"
  // gives true, "0" gives false.
  if (TryStrToFloat(text, v) && !std::isnan(v)) return v != 0;
  pclBadAttribute(aName, aValue);
}

int32_t pclAttributeInt(const std::string& aName, const std::string& aValue) {
  int32_t v = 0;
  if (!TryStrToInt(aValue, v)) pclBadAttribute(aName, aValue);
  return v;
}

int64_t pclAttributeInt64(const std::string& aName, const std::string& aValue, int64_t aMin, int64_t aMax) {
  int64_t v = 0;
  if (!TryStrToInt64(aValue, v) || v < aMin || v > aMax) pclBadAttribute(aName, aValue);
  return v;
}

double pclAttributeFloat(const std::string& aName, const std::string& aValue) {
  double v = 0;
  if (!TryStrToFloat(aValue, v)) pclBadAttribute(aName, aValue);
  return v;
}

TPoint3D pclAttributePoint(const std::string& aName, const std::string& aValue) {
  return pclRequiredAttribute(StrToPoint3D(aValue), aName, aValue);
}

TDoubleVolume pclAttributeVolume(const std::string& aName, const std::string& aValue) {
  return pclRequiredAttribute(StrToDoubleVolume(aValue), aName, aValue);
}
