/*
 * Turns two enumerations into the identifiers of their members and back, each through one constant
 * table.
 */
#include "core/pclTypes.h"

namespace {
// A name's index is its member's value, so both must change order together; value 2 or above gives
// an empty string.
constexpr pclEnumNames<lasColorPriorityType, 2> kColorPriority{
    {"_lasColorPriorityRGB", "_lasColorPriorityIntensity"}};
constexpr pclEnumNames<pclPlaneDrawingShapeType, 2> kPlaneDrawingShape{
    {"_pdsRectangle", "_pdsCircle"}};
}  // namespace

std::string ColorPriorityToStr(lasColorPriorityType aValue) { return kColorPriority.ToStr(aValue); }

std::optional<lasColorPriorityType> StrToColorPriority(std::string_view aText) {
  return kColorPriority.FromStr(aText);
}

std::string pclPlaneDrawingShapeToStr(pclPlaneDrawingShapeType aValue) {
  return kPlaneDrawingShape.ToStr(aValue);
}

std::optional<pclPlaneDrawingShapeType> pclStrToPlaneDrawingShape(std::string_view aText) {
  return kPlaneDrawingShape.FromStr(aText);
}
