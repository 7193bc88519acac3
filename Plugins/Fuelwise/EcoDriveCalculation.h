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

#include <cstdint>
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

// The data rows' values of the step log's lines (header first, which the
// caller has checked); blank lines at the end are skipped. Raises EZqError
// for a bad cell.
std::vector<TEcoLogValues> ReadEcoLogRows(const std::vector<std::string_view>& lines);

// The text's lines, CR LF or LF, the last one without an end included
// when not empty.
std::vector<std::string_view> SplitEcoLogLines(std::string_view text);

// ---- score and rank

enum FuelCostUnitType : uint8_t { fcuKmPerLiter = 0, fcuLiterPer100Km = 1 };

// Shared with the ranking viewer and the options dialog; in memory only.
struct TEcoRankingParams {
  double dNenpi = 10;  // target economy, km/L; 0 is no target
  uint8_t iNenpiUnit = fcuKmPerLiter;
  double dHaisyutu = 0;
  double dPenartyHiayutu = 1;
  double dAccLimit = 4;
  double dPenartyAccelate = 1;
  double dBrakeLimit = 4;
  double dPenartyBrake = 1;
  double dAB_Border = 80;
  double dBC_Border = 50;
  double dMileageAYear = 5000;
  double dGasFeeALitter = 115.05;
  std::string sCurrency_sign;
};

// The sheet's figures of one log. Undefined quotients (no distance, no
// fuel, one row, no target) are 0, never a non-number.
struct TEcoScore {
  double distance = 0;  // the last row's, metres
  double fuel = 0;      // cc
  double co2 = 0;       // kg
  double economy = 0;   // km/L; 0 without fuel
  double excessCO2 = 0;
  int accCount = 0, brakeCount = 0;
  double economyPoints = 0, co2Penalty = 0, accPenalty = 0, brakePenalty = 0, total = 0;
  enum TRank { rankA, rankB, rankC } rank = rankC;
  // (time, kg/s) of the smoothed CO2 rate.
  std::vector<std::pair<double, double>> co2Chart;
};

TEcoScore EcoScore(const std::vector<TEcoLogValues>& rows, const TEcoRankingParams& p, const TEcoModelCoefficients& c);

// A finite number of the text, else the default ("NAN" and "INF" too).
double EcoNumberDef(std::string_view text, double defaultValue);

// ---- the ranking history: one earlier total a line

// The seed list of a new installation: "0" to "99".
std::vector<std::string> EcoRankSeed();
// The history file's lines as kept (CR LF or LF; the text is the ANSI code
// page's, numbers need no conversion).
std::vector<std::string> EcoRankListLines(std::string_view bytes);
// The line's score; a line that is no finite number counts 0.
double EcoRankValue(std::string_view line);
// A total as the history keeps it: ".##" (at most two decimals, no zero
// before the point).
std::string FormatEcoRankTotal(double total);
// The place among the earlier scores, as the sheet shows it: the share of
// them at or above the total, counting the new one, "0.0", "100" for all.
std::string EcoRankPrize(const std::vector<std::string>& earlier, double total);

struct TEcoYearly {
  double targetLitres = 0, targetCost = 0, litres = 0, cost = 0, saving = 0;
};
TEcoYearly EcoYearly(const TEcoRankingParams& p, double economy);
