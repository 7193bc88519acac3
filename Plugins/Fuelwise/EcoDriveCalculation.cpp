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
  line = EcoNumber(r.time);
  cell(NameCell(r.vehicle));
  cell(NameCell(r.road));
  cell(EcoNumber(r.distance));
  cell(EcoNumber(r.speed));
  cell(EcoNumber(r.steering));
  cell(EcoNumber(static_cast<double>(r.acceleration)));
  cell(EcoNumber(r.throttle));
  cell(EcoNumber(r.brake));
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

TEcoAnalysis AnalyseEcoLog(const std::vector<std::string_view>& lines, const TEcoModelCoefficients& c) {
  TEcoAnalysis a;
  a.exportLines.reserve(lines.size() + 2);
  a.exportLines.push_back("CO2 emission report");
  a.exportLines.push_back(EcoNumber(c.p1) + "," + EcoNumber(c.p2) + "," + EcoNumber(c.p3) + "," +
                          EcoNumber(c.kc));
  a.exportLines.push_back((lines.empty() ? std::string() : std::string(lines[0])) + LINE_ADD);
  size_t last = lines.size();
  while (last > 1 && Trim(lines[last - 1]).empty()) --last;
  a.points.reserve(last);
  for (size_t i = 1; i < last; ++i) {
    TEcoAnalysedPoint p;
    p.values = ReadEcoLogValues(lines[i], i + 1);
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
    std::string line(lines[i]);
    line.append(",").append(std::to_string(i)).append(",").append(EcoNumber(p.fuelRate));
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
