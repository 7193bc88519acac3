/*
 * Turns plan points, track-bar positions and file or UI texts into model values and back. Text
 * that cannot be read and ranges of no length give a fixed fallback instead of an error.
 * Enumerators and their names are tied together by tables indexed with the enumerator's value, and
 * the reverse routines search those same tables.
 */
#include "model/MicroSimUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SwarmcastResIDs.h"
#include "ZqCore/ZqStrings.h"

double globalPlayTime = 0;

namespace {

std::string AsciiLower(std::string_view aText) {
  std::string s(aText);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Entry i is the text of enumerator i, so a new file kind needs its text at the matching place.
constexpr std::array<const char*, 6> kFileTypeTexts = {
    "UnknownFileFormat", "Quorvel", "VISSIM_ANITXT", "LEGION_XML", "SIAS_PARAMICS_2007",
    "SIAS_PARAMICS_2010"};

constexpr std::array<int, 3> kInterpolationTexts = {TEXT_LINEAR, TEXT_POLYNOMIAL, TEXT_SPLINE};

}  // namespace

GLPointType OrientatePoint(const GLPointType& aPoint, OrientationType aNorth,
                           OrientationType aEast) {
  GLPointType r = aPoint;
  switch (aNorth) {
    case _oY:
      if (aEast == _Xo) r.x = -r.x;
      break;
    case _Yo:
      r.z = -r.z;
      if (aEast == _Xo) r.x = -r.x;
      break;
    case _Xo:
    case _oX:
      // A north axis along x trades the coordinates first, so the sign changes below act on the
      // traded ones. With north _Xo and east _Yo, (3, 5) becomes (5, 3) and then (-5, -3).
      std::swap(r.x, r.z);
      if (aNorth == _Xo) r.z = -r.z;
      if (aEast == _Yo) r.x = -r.x;
      break;
  }
  return r;
}

double ConvertPositionToAnimationValue(int aPosition, int aMaximum, double aLength) {
  if (aMaximum <= 0) return 0;
  // The result is not clamped: for a maximum of 100 and a length of 60, position 25 gives 15 and
  // position 200 gives 120.
  return aPosition * (aLength / aMaximum);
}

int ConvertAnimationValueToPosition(int aMaximum, double aValue, double aLength) {
  if (aLength <= 0) return 0;
  // A time far past the length (or none at all) must not overflow the cut.
  const double position = std::trunc(aValue * (aMaximum / aLength));
  // NaN fails both comparisons below and its cast to int is undefined, so it is caught first.
  if (std::isnan(position)) return 0;
  if (position <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (position >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(position);
}

double ReturnNumber(std::string_view aText, double aDefault) {
  // "NAN" and "INF" are no decimal numbers: times and scales stay usable.
  double value = 0;
  if (TryStrToFloat(aText, value)) return std::isfinite(value) ? value : aDefault;
  // Files written where the decimal mark is a comma.
  if (aText.find(',') != std::string_view::npos && aText.find('.') == std::string_view::npos) {
    // "1,5" is retried as "1.5"; a text holding both marks is not retried.
    std::string dotted(aText);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    if (TryStrToFloat(dotted, value) && std::isfinite(value)) return value;
  }
  return aDefault;
}

bool ReturnBool(std::string_view aText) { return AsciiLower(aText) == "true"; }

std::string ReturnSringFromBool(bool aValue) { return aValue ? "True" : "False"; }

std::string InterpolationToString(InterpolationType aValue) {
  return SwarmcastText(kInterpolationTexts[static_cast<size_t>(aValue)]);
}

std::string InterpolationToEnglish(InterpolationType aValue) {
  return SwarmcastTextsOf(1).GetString(kInterpolationTexts[static_cast<size_t>(aValue)]);
}

InterpolationType StringToInterpolation(std::string_view aText) {
  std::string wanted = AsciiLower(aText);
  // Empty names are skipped, so an empty text cannot match a missing translation.
  auto matches = [&](const std::string& name) { return !name.empty() && AsciiLower(name) == wanted; };
  for (size_t i = 0; i < kInterpolationTexts.size(); ++i)
    if (matches(InterpolationToString(static_cast<InterpolationType>(i))))
      return static_cast<InterpolationType>(i);
  for (int language = 1; language <= 7; ++language)
    for (size_t i = 0; i < kInterpolationTexts.size(); ++i)
      if (matches(SwarmcastTextsOf(language).GetString(kInterpolationTexts[i])))
        return static_cast<InterpolationType>(i);
  return _Linear;
}

std::string SimulationFileTypeToStr(SimulationFileType aType) {
  return kFileTypeTexts[static_cast<size_t>(aType)];
}

// Case counts here, unlike for the interpolation names.
SimulationFileType StrToSimulationFileType(std::string_view aText) {
  for (size_t i = 0; i < kFileTypeTexts.size(); ++i)
    if (aText == kFileTypeTexts[i]) return static_cast<SimulationFileType>(i);
  return _UnknownFileFormat;
}
