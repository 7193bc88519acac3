// The eco-drive step log and the fuel and CO2 model applied to it.
//
// Step log (CSV, CR LF, no byte-order mark): the header GetEcoLogHeader(),
// then one row per logged step with 14 cells: time, vehicle, road,
// distance, speed, steering, acceleration, accelerator, brake (numbers in
// general format), then "x, H - z, y" and "left, right" with four decimals
// and a blank after each inner comma. A name holding a comma or a double
// quote is quoted, its quotes doubled; every other row is written as is.
//
// Model of one step from row a to row b (speeds in m/s): fuel (cc) =
// p1 dt + p2 dD + p3 max(v_b² - v_a², 0); CO2 (kg) = kc fuel; the rates
// divide by dt, and are 0 for a step of no time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

// Appended to the log's header line in the export.
inline constexpr const char* LINE_ADD =
    ",Measurement Point Number,Gasoline Consumption(cc/sec),Carbon Dioxide Emission(kg/sec),"
    "Progressive Gasoline Consumption(cc),Progressive Carbon Dioxide Emission(kg)";

// A number in general format: at most 15 significant digits, no trailing
// zeros, scientific below 1E-4 ("1.5E-7"), '.' whatever the locale.
std::string EcoNumber(double value);

// The step log's first line.
const std::string& GetEcoLogHeader();

struct TEcoModelCoefficients {
  double p1 = 0.3;      // cc per second
  double p2 = 0.028;    // cc per metre
  double p3 = 0.056;    // cc per m²/s²
  double kc = 0.00231;  // kg CO2 per cc
};

struct TEcoStepFuel {
  double fuel = 0, co2 = 0, fuelRate = 0, co2Rate = 0;
};

// One step: dt seconds, dD metres, from speed u to speed v (km/h).
TEcoStepFuel EcoStepFuel(const TEcoModelCoefficients& c, double dt, double dD, double u, double v);

// ---- writing

struct TEcoLogRow {
  double time = 0;
  std::string vehicle, road;
  double distance = 0, speed = 0, steering = 0;
  float acceleration = 0;
  double throttle = 0, brake = 0;
  TPoint3D position;  // x, H - z, y as the file shows them
  double left = 0, right = 0;
};
// The row's line, without its line end.
std::string FormatEcoLogRow(const TEcoLogRow& row);

// ---- reading

// One data row's numbers the model takes: cells 1, 4, 5 and 7.
struct TEcoLogValues {
  double time = 0, distance = 0, speed = 0, acceleration = 0;
};
// Reads those cells of one data line (quoted names allowed). Raises
// EZqError naming the line and cell for a row too short or a cell that is
// no finite number.
TEcoLogValues ReadEcoLogValues(std::string_view line, size_t lineNumber);

// One analysed row: its values and the model's step and running totals.
struct TEcoAnalysedPoint {
  TEcoLogValues values;
  double fuelRate = 0, co2Rate = 0, fuelTotal = 0, co2Total = 0;
};

struct TEcoAnalysis {
  std::vector<TEcoAnalysedPoint> points;
  // The export: "CO2 emission report", the coefficients, the header with
  // LINE_ADD, then each row followed by its computed cells.
  std::vector<std::string> exportLines;
  double fuelTotal = 0, co2Total = 0;
};

// The step log's lines (header first, which the caller has checked),
// analysed. Blank lines at the end are skipped. Raises EZqError for a bad
// cell; nothing is returned then.
TEcoAnalysis AnalyseEcoLog(const std::vector<std::string_view>& lines, const TEcoModelCoefficients& c);

// The text's lines, CR LF or LF, the last one without an end included
// when not empty.
std::vector<std::string_view> SplitEcoLogLines(std::string_view text);
