// The value forms of the simulation XML files: numbers, identifiers, unit
// words, point texts and Legion times of day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/MicroSimUtils.h"

// General form, at most 15 significant digits, '.' as the decimal mark.
std::string XmlNumber(double aValue);
// A single with the shortest digits that read back to it.
std::string XmlSingle(float aValue);
// A decimal number ('.' or ','), else the default.
double XmlToNumber(std::string_view aText, double aDefault = 0);
// A decimal 64-bit integer, else -1.
int64_t XmlToID(std::string_view aText);

std::string TimeUnitWord(TimeUnitType aUnit);
std::string LengthUnitWord(LengthUnitType aUnit);
std::string AngularUnitWord(AngularUnitType aUnit);
// Any case; unmatched words give second, metre and radian.
TimeUnitType WordToTimeUnit(std::string_view aWord);
LengthUnitType WordToLengthUnit(std::string_view aWord);
AngularUnitType WordToAngularUnit(std::string_view aWord);

// The first three blank-separated numbers (missing or bad ones are 0); with
// aSwap the second and third are exchanged.
GLPointType PointFromText(std::string_view aText, bool aSwap);
std::string PointToText(const GLPointType& aPoint, bool aSwap);

// "h:m:s", each part a decimal number (bad or missing parts are 0), in seconds.
double LegionTimeOfDay(std::string_view aText);
