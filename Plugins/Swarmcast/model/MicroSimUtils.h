// Units, their ratio tables, the file kinds and the small shared routines of
// the traffic-simulation model.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

enum TimeUnitType {
  _nanosecond, _microsecond, _millisecond, _second, _minute, _hour, _day, _month, _year
};
enum LengthUnitType { _Nanometer, _Micrometer, _Millimeter, _Meter, _Kilometer };
enum AngularUnitType { _Degree, _Radian };
enum InterpolationType { _Linear, _Polynomial, _Spline };
// Which simulation axis points north and which east.
enum OrientationType { _Xo, _oX, _Yo, _oY };
enum CoordinateSystemType { _Local, _World };
enum SimulationFileType {
  _UnknownFileFormat, _Quorvel, _VISSIM_ANITXT, _LEGION_XML, _SIAS_PARAMICS_2007,
  _SIAS_PARAMICS_2010
};

// The play clock's time on the active playlist's time line: 0 at start and
// after a stop.
extern double globalPlayTime;

// Seconds per unit; a month is 30 days and a year 365.
inline constexpr std::array<double, 9> UNIT_TO_SEC_RATIO = {
    1e-9, 1e-6, 0.001, 1, 60, 3600, 86400, 2592000, 31536000};
// Metres per unit.
inline constexpr std::array<double, 5> UNIT_TO_LENGTH_RATIO = {1e-9, 1e-6, 0.001, 1, 1000};

struct TrafficLightsStatus {
  bool Green = false, LeftGreen = false, RightGreen = false, StraightGreen = false;
  bool Yellow = false, LeftYellow = false, RightYellow = false, StraightYellow = false;
  bool Red = false, LeftRed = false, RightRed = false, StraightRed = false;
  friend bool operator==(const TrafficLightsStatus&, const TrafficLightsStatus&) = default;
};

struct CarLightsStatus {
  bool LeftBlinker = false, RightBlinker = false, Brake = false;
  friend bool operator==(const CarLightsStatus&, const CarLightsStatus&) = default;
};

// The plan point (x, z) seen with the given north and east axes; y and w stay.
GLPointType OrientatePoint(const GLPointType& aPoint, OrientationType aNorth,
                           OrientationType aEast);

// Track-bar position to play time and back; 0 for a maximum or a length
// of 0 or less.
double ConvertPositionToAnimationValue(int aPosition, int aMaximum, double aLength);
int ConvertAnimationValueToPosition(int aMaximum, double aValue, double aLength);

// The finite decimal number in the text ('.' or ',' as the decimal mark), else the default.
double ReturnNumber(std::string_view aText, double aDefault);
// True when the text is "true" in any case.
bool ReturnBool(std::string_view aText);
std::string ReturnSringFromBool(bool aValue);

// The interpolation's name in the current UI language, and the reverse,
// which accepts the names of every language the plug-in speaks, any case.
std::string InterpolationToString(InterpolationType aValue);
// The English name, which files carry whatever the UI language.
std::string InterpolationToEnglish(InterpolationType aValue);
InterpolationType StringToInterpolation(std::string_view aText);

std::string SimulationFileTypeToStr(SimulationFileType aType);
SimulationFileType StrToSimulationFileType(std::string_view aText);
