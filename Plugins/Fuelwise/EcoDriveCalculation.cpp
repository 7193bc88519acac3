/*
 * Writes the rows of a logged drive as CSV, reads them back and applies the fuel and CO2 model to
 * each pair of neighbouring rows. SplitEcoLogLines cuts the text into lines and ReadEcoLogRows
 * turns them into numbers, which feed AnalyseEcoLog for the export or EcoScore for points and
 * rank. Both take their steps from EcoStepFuel, so they agree on fuel. The lines are views, so the
 * text they were cut from must outlive them.
 */
#include "EcoDriveCalculation.h"

#include <cmath>

#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqStrings.h"

const std::string& GetEcoLogHeader() {
  static const std::string header =
      "Time(s),Vehicle Name,Road Name,Travelled Distance (m),Speed(km/h),Steering Wheel Angle(-1..1),"
      "Acceleration(m/s^2),Accelerate (0..1),Brake (0..1),X Pos(m),Y Pos(m),Z Pos(m),"
      "Distance to the left border(m),Distance to the right border(m)";
  return header;
}

std::string EcoNumber(double value) { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0); }

TEcoStepFuel EcoStepFuel(const TEcoModelCoefficients& c, double dt, double dD, double u, double v) {
  // p3 counts per m²/s², so km/h must become m/s before squaring. From 36 to 72 km/h is 10 to 20
  // m/s: d = 400 - 100 = 300, and the default p3 of 0.056 adds 16.8 cc.
  u /= 3.6;
  v /= 3.6;
  // Slowing down and steady driving add no acceleration fuel.
  const double d = v > u ? v * v - u * u : 0;
  TEcoStepFuel step;
  step.fuel = c.p1 * dt + c.p2 * dD + c.p3 * d;
  step.co2 = c.kc * step.fuel;
  if (dt != 0) {
    step.fuelRate = step.fuel / dt;
    step.co2Rate = step.co2 / dt;
  }
  return step;
}

namespace {
// A name as one cell: quoted only when it holds the separator or a quote,
// so that the cells after it stay where the viewers look for them.
std::string NameCell(const std::string& name) { return ZqQuoteDelimitedItem(name, ',', '"', true); }
}  // namespace

std::string FormatEcoLogRow(const TEcoLogRow& r) {
  std::string line;
  line.reserve(160);
  auto cell = [&](const std::string& text) {
    if (!line.empty()) line.push_back(',');
    line.append(text);
  };
  // Assigned rather than passed to cell(), so line is no longer empty and each later cell gets its
  // comma, even after an empty one. Otherwise the columns behind it would shift.
  line = EcoNumber(r.time);
  cell(NameCell(r.vehicle));
  cell(NameCell(r.road));
  cell(EcoNumber(r.distance));
  cell(EcoNumber(r.speed));
  cell(EcoNumber(r.steering));
  // The float is widened before it is printed with 15 digits, so 0.1f appears as
  // 0.100000001490116.
  cell(EcoNumber(static_cast<double>(r.acceleration)));
  cell(EcoNumber(r.throttle));
  cell(EcoNumber(r.brake));
  // One call writes three columns, as the commas inside the text separate them too. With the pair
  // below and the nine cells before, the row has the header's 14 columns.
  cell(FormatFixed(r.position.x, 4) + ", " + FormatFixed(r.position.y, 4) + ", " + FormatFixed(r.position.z, 4));
  cell(FormatFixed(r.left, 4) + ", " + FormatFixed(r.right, 4));
  return line;
}

namespace {

double Cell(std::string_view text, size_t lineNumber, int column) {
  double value = 0;
  if (!TryStrToFloat(text, value) || !std::isfinite(value))
    throw EZqError("line " + std::to_string(lineNumber) + ", column " + std::to_string(column) + ": '" +
                   std::string(text) + "' is not a valid floating point value");
  return value;
}

}  // namespace

TEcoLogValues ReadEcoLogValues(std::string_view line, size_t lineNumber) {
  // Cells 1, 4, 5 and 7. Rows without quotes split at every comma; a row
  // with a quoted name is split by the quoting rules.
  std::string_view cells[7];
  // Declared outside the branch because cells holds views into these strings, which must live
  // until the numbers are read below.
  std::vector<std::string> quoted;
  int count = 0;
  if (line.find('"') == std::string_view::npos) {
    size_t from = 0;
    while (count < 7) {
      size_t comma = line.find(',', from);
      cells[count++] = line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  } else {
    quoted = ZqSplitDelimitedText(line, ',', '"', true);
    for (; count < 7 && count < static_cast<int>(quoted.size()); ++count) cells[count] = quoted[count];
  }
  if (count < 7)
    throw EZqError("line " + std::to_string(lineNumber) + ": " + std::to_string(count) +
                   " cells, at least 7 expected");
  TEcoLogValues v;
  v.time = Cell(cells[0], lineNumber, 1);
  v.distance = Cell(cells[3], lineNumber, 4);
  v.speed = Cell(cells[4], lineNumber, 5);
  v.acceleration = Cell(cells[6], lineNumber, 7);
  return v;
}

std::vector<TEcoLogValues> ReadEcoLogRows(const std::vector<std::string_view>& lines) {
  size_t last = lines.size();
  while (last > 1 && Trim(lines[last - 1]).empty()) --last;
  std::vector<TEcoLogValues> rows;
  rows.reserve(last);
  for (size_t i = 1; i < last; ++i) rows.push_back(ReadEcoLogValues(lines[i], i + 1));
  return rows;
}

TEcoAnalysis AnalyseEcoLog(const std::vector<std::string_view>& lines, const TEcoModelCoefficients& c) {
  TEcoAnalysis a;
  a.exportLines.reserve(lines.size() + 2);
  a.exportLines.push_back("CO2 emission report");
  a.exportLines.push_back(EcoNumber(c.p1) + "," + EcoNumber(c.p2) + "," + EcoNumber(c.p3) + "," +
                          EcoNumber(c.kc));
  a.exportLines.push_back((lines.empty() ? std::string() : std::string(lines[0])) + LINE_ADD);
  const std::vector<TEcoLogValues> rows = ReadEcoLogRows(lines);
  a.points.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    TEcoAnalysedPoint p;
    p.values = rows[i];
    // The first row has no step before it, so its rates and totals are 0. A second row 1 s and 10
    // m later at a steady 36 km/h adds 0.3 + 0.28 = 0.58 cc with the default coefficients.
    if (!a.points.empty()) {
      const TEcoLogValues& prev = a.points.back().values;
      TEcoStepFuel step = EcoStepFuel(c, p.values.time - prev.time, p.values.distance - prev.distance, prev.speed,
                                      p.values.speed);
      p.fuelRate = step.fuelRate;
      p.co2Rate = step.co2Rate;
      a.fuelTotal += step.fuel;
      a.co2Total += step.co2;
    }
    p.fuelTotal = a.fuelTotal;
    p.co2Total = a.co2Total;
    std::string line(lines[i + 1]);
    line.append(",").append(std::to_string(i + 1)).append(",").append(EcoNumber(p.fuelRate));
    line.append(",").append(EcoNumber(p.co2Rate)).append(",").append(EcoNumber(p.fuelTotal));
    line.append(",").append(EcoNumber(p.co2Total));
    a.exportLines.push_back(std::move(line));
    a.points.push_back(p);
  }
  return a;
}

std::vector<std::string_view> SplitEcoLogLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    std::string_view line = text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return lines;
}

// ------------------------------------------------------------ score and rank

double EcoNumberDef(std::string_view text, double defaultValue) {
  double value = 0;
  return TryStrToFloat(text, value) && std::isfinite(value) ? value : defaultValue;
}

namespace {

double Finite(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

TEcoScore EcoScore(const std::vector<TEcoLogValues>& rows, const TEcoRankingParams& p, const TEcoModelCoefficients& c) {
  TEcoScore s;
  // Entry k: the step from row k to row k + 1.
  std::vector<double> fuel, dt;
  // The size is unsigned, so size() - 1 would wrap to a huge reserve for no rows.
  if (!rows.empty()) {
    fuel.reserve(rows.size() - 1);
    dt.reserve(rows.size() - 1);
  }
  double previousAcc = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const TEcoLogValues& v = rows[r];
    if (r > 0) {
      const TEcoLogValues& u = rows[r - 1];
      const TEcoStepFuel step = EcoStepFuel(c, v.time - u.time, v.distance - u.distance, u.speed, v.speed);
      fuel.push_back(step.fuel);
      dt.push_back(v.time - u.time);
      s.fuel += step.fuel;
      s.co2 += step.co2;
    }
    // Each crossing of a limit counts once, however long it lasts.
    const double a = v.acceleration;
    // With a limit of 4, the accelerations 3, 5, 6, 4, 5 count twice: the 4 is not above the limit
    // and so ends the first crossing. Starting previousAcc at 0 lets a log that begins above the
    // limit count as well.
    if (a > p.dAccLimit) {
      if (previousAcc <= p.dAccLimit) ++s.accCount;
    } else if (a < -p.dBrakeLimit) {
      if (previousAcc >= -p.dBrakeLimit) ++s.brakeCount;
    }
    previousAcc = a;
  }

  const size_t steps = fuel.size();
  auto smooth = [](const std::vector<double>& x, size_t r) {
    return (x[r - 2] + 4 * x[r - 1] + 6 * x[r] + 4 * x[r + 1] + x[r + 2]) / 16;
  };
  // The test on steps comes first because steps - 4 is unsigned and would wrap. Ten steps give the
  // points r = 4, 5 and 6; fewer than eight give an empty chart.
  for (size_t r = 4; steps >= 4 && r <= steps - 4; ++r) {
    // Fuel and time are smoothed apart and divided afterwards, so a step of no time still adds its
    // fuel without a division by 0.
    const double sdt = smooth(dt, r);
    if (sdt != 0) s.co2Chart.emplace_back(rows[r].time, Finite(c.kc * smooth(fuel, r) / sdt));
  }

  // Metres per cc equal km per litre, so the economy below needs no factor: 1000 m on 100 cc is 10
  // km/L.
  s.distance = rows.empty() ? 0 : rows.back().distance;
  // No fuel (or one row) has no economy; no target gives full points.
  s.economy = s.fuel > 0 ? Finite(s.distance / s.fuel) : 0;
  s.excessCO2 = std::max(0.0, s.co2 - p.dHaisyutu);
  s.economyPoints = p.dNenpi > 0 ? std::min(100.0, Finite(s.economy / p.dNenpi * 100)) : 100;
  s.co2Penalty = Finite(s.excessCO2 * p.dPenartyHiayutu);
  s.accPenalty = Finite(s.accCount * p.dPenartyAccelate);
  s.brakePenalty = Finite(s.brakeCount * p.dPenartyBrake);
  // With a target of 10 km/L, an economy of 8 gives 80 points. Two accelerations and one braking
  // at 1 point each leave 77 if there is no CO2 penalty, which is rank B with the default borders.
  s.total = std::max(0.0, Finite(s.economyPoints - s.co2Penalty - s.accPenalty - s.brakePenalty));
  s.rank = s.total >= p.dAB_Border ? TEcoScore::rankA : s.total >= p.dBC_Border ? TEcoScore::rankB : TEcoScore::rankC;
  return s;
}

std::vector<std::string> EcoRankSeed() {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(std::to_string(i));
  return lines;
}

std::vector<std::string> EcoRankListLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::string_view line : SplitEcoLogLines(bytes)) lines.emplace_back(line);
  return lines;
}

double EcoRankValue(std::string_view line) { return EcoNumberDef(line, 0); }

std::string FormatEcoRankTotal(double total) { return FormatFloat(".##", Finite(total)); }

std::string EcoRankPrize(const std::vector<std::string>& earlier, double total) {
  size_t above = 0;
  for (const std::string& line : earlier)
    if (EcoRankValue(line) >= total) ++above;
  // Against the seed list a total of 80 has 20 scores at or above it (80 to 99), so the place is
  // 21 / 101 * 100, shown as "20.8". With no earlier scores it is 1 / 1, so "100".
  const double prize = static_cast<double>(above + 1) / static_cast<double>(earlier.size() + 1) * 100;
  const std::string text = FormatFloat("0.0", prize);
  // Comparing the text also catches a share that only rounds up to 100.0, such as 99.96.
  return text == "100.0" ? "100" : text;
}

TEcoYearly EcoYearly(const TEcoRankingParams& p, double economy) {
  TEcoYearly y;
  if (p.dNenpi > 0) {
    y.targetLitres = Finite(p.dMileageAYear / p.dNenpi);
    y.targetCost = Finite(y.targetLitres * p.dGasFeeALitter);
  }
  // With the default parameters the target costs 500 L * 115.05 = 57525. An economy of 8 km/L
  // needs 625 L for 71906.25, so the saving is 14381.25; an economy better than the target saves
  // 0.
  if (economy > 0) {
    y.litres = Finite(p.dMileageAYear / economy);
    y.cost = Finite(y.litres * p.dGasFeeALitter);
  }
  y.saving = std::max(0.0, y.cost - y.targetCost);
  return y;
}
