// The fuel and CO2 model and the analysis viewer: totals and rates against
// an independent computation, the charts, the export and the events.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "FuelwiseFixture.h"

namespace {

using EcoCalcRun = FuelwiseRun;

// Binary mode keeps the explicit "\r\n" from being expanded a second time where text mode
// translates line ends. The stream closes on return, so the file is complete before the caller
// hands its path on. With no rows only the header line is written.
std::string WriteLog(const std::filesystem::path& file, const std::vector<std::string>& rows,
                     const std::string& header = GetHeaderLine()) {
  std::ofstream out(file, std::ios::binary);
  out << header << "\r\n";
  for (const std::string& row : rows) out << row << "\r\n";
  return file.string();
}

// A drive of n steps: speeding up, steady, slowing, with a quoted name.
std::vector<std::string> GeneratedRows(int n) {
  // Each row is stored before the state moves on, so row 0 holds time, speed and distance 0 and
  // row i holds the state reached after i steps.
  std::vector<std::string> rows;
  uint32_t seed = 12345;
  double speed = 0, distance = 0, time = 0;
  for (int i = 0; i < n; ++i) {
    // The unsigned 32-bit arithmetic wraps by definition, so the drive is the same on every run
    // and platform.
    seed = seed * 1664525u + 1013904223u;
    // The top byte lies in 0..255, so a change lies between -110 / 40 = -2.75 and 145 / 40 = 3.625
    // km/h, leaning towards speeding up so that the car gets moving.
    const double change = (static_cast<int>(seed >> 24) - 110) / 40.0;
    TEcoLogRow row;
    row.time = time;
    // A comma and quotes inside the name force the reader to split quoted cells properly; a plain
    // split at commas would shift the cells behind it.
    row.vehicle = i % 7 == 0 ? "Car, \"blue\"" : "Ego";
    row.road = "Main";
    row.distance = distance;
    row.speed = speed;
    row.acceleration = static_cast<float>(change);
    row.position = {distance, 3, 0};
    rows.push_back(FormatEcoLogRow(row));
    // After i = 49 the time and distance stand still while the speed still changes, so row 50
    // repeats the time of row 49. A rate computed there would divide by zero.
    const double dt = i % 50 == 49 ? 0 : 0.05;  // now and then two rows of one time
    speed = std::max(0.0, speed + change);
    // Dividing by 3.6 turns km/h into m/s: 36 km/h over 0.05 s adds 0.5 m.
    distance += speed * dt / 3.6;
    time += dt;
  }
  return rows;
}

// Returns one vector of numbers for each line the script prints. The coefficients are positional,
// so their order here must match what the script reads. The result is empty when the pipe can't be
// opened, and also when the shell starts but finds no python3, which is how the caller detects a
// missing interpreter.
std::vector<std::vector<double>> RunPython(const std::string& log, const TEcoModelCoefficients& c) {
  const std::string command = "python3 " + std::string(TV_TEST_DATA) + "/eco_totals.py '" + log + "' " +
                              FloatToStr(c.p1) + " " + FloatToStr(c.p2) + " " + FloatToStr(c.p3) + " " +
                              FloatToStr(c.kc);
  std::vector<std::vector<double>> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  // A printed line must fit in 511 characters; a longer one would come back from fgets in pieces
  // and count as several entries.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) lines.push_back(StrToDoubles(Trim(buffer)));
  pclose(pipe);
  return lines;
}

// Both sides read the same log file, so a difference can come only from the model, not from the
// input.
TEST_F(EcoCalcRun, TotalsAndRatesEqualAnIndependentComputation) {
  Setting("p3", "0.06");
  TAPlugin& p = Load();
  const std::string log = WriteLog(folder.Path() / "drive.csv", GeneratedRows(400));
  TEcoModelCoefficients c;
  // The changed p3 has to reach both sides: the plug-in gets it through the setting, the script
  // through c. The other three stay at their defaults.
  c.p3 = 0.06;
  const std::vector<std::vector<double>> expected = RunPython(log, c);
  if (expected.empty()) GTEST_SKIP() << "python3 is not available";
  // One line for each of the 400 rows, then one with the totals.
  ASSERT_EQ(401u, expected.size());

  p.CO2CalcClick();
  TFormCO2Output& v = *p.AnalysisViewer();
  v.CalcImmediatry(log);
  const std::vector<std::string>& out = v.SaveFileLines();
  // Title, coefficients and column header come before the 400 rows, so log row i stands in out[i +
  // 3].
  ASSERT_EQ(403u, out.size());
  EXPECT_EQ("0.3,0.028,0.06,0.00231", out[1]);
  for (size_t i = 0; i < 400; ++i) {
    std::vector<std::string> cells = Cells(out[i + 3]);
    ASSERT_GE(cells.size(), 5u);
    // Cells are counted from the end, where the viewer appends the row number and four computed
    // values behind the original cells.
    const size_t n = cells.size();
    EXPECT_EQ(std::to_string(i + 1), cells[n - 5]);
    // The tolerance is relative above 1 and absolute below it: an expected 250 may differ by
    // 2.5e-7, an expected 0 by 1e-9.
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(expected[i][k], StrToFloat(cells[n - 4 + k]), 1e-9 * std::max(1.0, std::abs(expected[i][k])))
          << "row " << i + 1 << " cell " << k;
  }
  const std::vector<double>& totals = expected.back();
  EXPECT_EQ(FloatToStr(RoundHalfEven(totals[0], 2)) + " sec", v.LabelTime->GetCaption());
  // Metres are rounded to whole ones before the division, so 1234.6 m reads "1.235 km". The fuel
  // label treats millilitres the same way.
  EXPECT_EQ(FloatToStr(RoundHalfEven(totals[1], 0) / 1000) + " km", v.LabelDistance->GetCaption());
  EXPECT_EQ(FloatToStr(RoundHalfEven(totals[2], 0) / 1000) + " L", v.LabelConsumption->GetCaption());
  EXPECT_EQ(FormatFloat("#,##0.000", RoundHalfEven(totals[3], 7)) + " kg-C", v.LabelCO2Output->GetCaption());
  EXPECT_EQ(400, v.SeriesSpeed->Count());
  EXPECT_TRUE(v.ButtonExport->GetEnabled());
  // The generated rows of equal time would show up here as infinite or undefined points if a rate
  // were divided by their zero duration.
  for (TLineSeries* s : {v.SeriesGasConsumption, v.SeriesCO2Output, v.SeriesCO2OutputTotal})
    for (int i = 0; i < s->Count(); ++i) ASSERT_TRUE(std::isfinite(s->YValue(i)));
}

TEST_F(EcoCalcRun, AHeaderOnlyLogGivesZeroTotalsEmptyChartsAndAThreeLineExport) {
  TAPlugin& p = Load();
  const std::string log = WriteLog(folder.Path() / "empty.csv", {});
  p.CO2CalcClick();
  TFormCO2Output& v = *p.AnalysisViewer();
  v.CalcImmediatry(log);
  EXPECT_EQ("0 sec", v.LabelTime->GetCaption());
  EXPECT_EQ("0 km", v.LabelDistance->GetCaption());
  EXPECT_EQ("0 L", v.LabelConsumption->GetCaption());
  EXPECT_EQ("0.000 kg-C", v.LabelCO2Output->GetCaption());
  EXPECT_EQ(0, v.SeriesAccel->Count());

  const std::string exported = folder.File("export.csv");
  TScriptedDialogResponder responder;
  // The responder has to be in place before the click, because the save dialog is answered while
  // Click is still running.
  TDialogResponderScope scope(&responder);
  responder.ExpectSaveFile(exported);
  v.ButtonExport->Click();
  // With no rows the export is title, coefficients and header, the last extended by the titles of
  // the added columns.
  EXPECT_EQ("CO2 emission report\r\n0.3,0.028,0.056,0.00231\r\n" + GetHeaderLine() + LINE_ADD + "\r\n",
            ZqReadFileBytes(exported));
  // An existing file is replaced only on Yes.
  responder.ExpectSaveFile(exported).ExpectMessage("overwrite", mrNo);
  v.SeriesAccel->Clear();
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // export looks at the file.
  std::ofstream(exported, std::ios::binary) << "kept";
  v.ButtonExport->Click();
  EXPECT_EQ("kept", ZqReadFileBytes(exported));
  responder.CheckAllAnswered();
}

TEST(EcoCalcModel, SteadyOrSlowingSpeedAddsNoAccelerationFuel) {
  const TEcoModelCoefficients c;
  struct Case {
    double dt, dD, u, v, fuel;
  };
  // With the default coefficients 1 s costs 0.3 and 10 m cost 0.028 * 10 = 0.28. Speeds are in
  // km/h but squared in m/s, so 36 to 54 adds 0.056 * (15² - 10²) = 7, in all 7.58. Slowing from
  // 54 to 36 must not subtract that amount.
  const Case cases[] = {
      {1, 10, 36, 36, 0.3 + 0.28},                          // steady
      {1, 10, 54, 36, 0.3 + 0.28},                          // slowing
      {1, 10, 36, 54, 0.3 + 0.28 + 0.056 * (225 - 100)},    // 10 to 15 m/s
      {0, 0, 36, 36, 0},                                    // no time
  };
  for (const Case& k : cases) {
    TEcoStepFuel s = EcoStepFuel(c, k.dt, k.dD, k.u, k.v);
    EXPECT_NEAR(k.fuel, s.fuel, 1e-12);
    EXPECT_NEAR(0.00231 * k.fuel, s.co2, 1e-12);
    EXPECT_TRUE(std::isfinite(s.fuelRate) && std::isfinite(s.co2Rate));
    // A step without duration has the rate 0 by rule, not the result of 0 / 0.
    if (k.dt == 0) {
      EXPECT_EQ(0, s.fuelRate);
    }
  }
}

TEST_F(EcoCalcRun, AHeaderWithAnExtraBlankIsRefusedAsTheWrongFile) {
  TAPlugin& p = Load();
  std::string header = GetHeaderLine();
  // The blank goes behind the comma, giving "Time(s), Vehicle Name". The header must match
  // exactly; a comparison that trims cells would let this file through.
  header.insert(header.find(",Vehicle") + 1, " ");
  const std::string log = WriteLog(folder.Path() / "blank.csv", {"0,Ego,,0,0,0,0,0,0,0, 0, 0,0, 0"}, header);
  p.CO2CalcClick();
  TFormCO2Output& v = *p.AnalysisViewer();
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  std::string caption;
  responder.Expect(TZqDialogKind::Message, "not an ECO Drive log file", [&](TZqDialog& d) {
    caption = d.Caption;
    d.Result = mrOk;
  });
  v.CalcImmediatry(log);
  responder.CheckAllAnswered();
  EXPECT_EQ("Wrong file", caption);
  // The refused file leaves no trace: neither its name nor an enabled export.
  EXPECT_EQ("", v.LabelFile->GetCaption());
  EXPECT_FALSE(v.ButtonExport->GetEnabled());
  // A file that does not exist is passed over in silence.
  v.CalcImmediatry(folder.File("missing.csv"));
}

TEST_F(EcoCalcRun, TheExportKeepsEveryCellAndRowsOfOneTimeStayFinite) {
  TAPlugin& p = Load();
  const std::vector<std::string> rows = {
      "0,Ego,Main,0,36,0,0,0.5,0,1.0000, 2.0000, 3.0000,0.0000, 0.0000",
      "0.5,Ego,Main,5,36,0,0,0.5,0,6.0000, 2.0000, 3.0000,1.5000, 2.2500",
      "0.5,Ego,Main,5,54,0,0,0.5,0,6.0000, 2.0000, 3.0000,1.5000, 2.2500",
  };
  const std::string log = WriteLog(folder.Path() / "same.csv", rows);
  p.CO2CalcClick();
  TFormCO2Output& v = *p.AnalysisViewer();
  v.CalcImmediatry(log);
  const std::vector<std::string>& out = v.SaveFileLines();
  ASSERT_EQ(6u, out.size());
  // A find result of 0 means the line starts with this text, so the original row is kept character
  // for character and followed by its number.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(0u, out[i + 3].find(rows[i] + "," + std::to_string(i + 1) + ","));
  // Row 2 costs 0.3 * 0.5 + 0.028 * 5 = 0.29, and the jump from 36 to 54 adds 7, so the running
  // total is 7.29 and its carbon 7.29 * 0.00231 = 0.0168399. Both rates are 0 because no time
  // passed, yet the fuel still counts.
  EXPECT_EQ(rows[2] + ",3,0,0,7.29,0.0168399", out[5]);
  for (TLineSeries* s : {v.SeriesGasConsumption, v.SeriesCO2Output})
    for (int i = 0; i < s->Count(); ++i) EXPECT_TRUE(std::isfinite(s->YValue(i)));
}

TEST_F(EcoCalcRun, ABadCellIsReportedAndThePreviousResultStays) {
  TAPlugin& p = Load();
  p.CO2CalcClick();
  TFormCO2Output& v = *p.AnalysisViewer();
  v.CalcImmediatry(WriteLog(folder.Path() / "good.csv", {"0,Ego,,0,0,0,0,0,0,0, 0, 0,0, 0",
                                                          "2,Ego,,20,36,0,0,0,0,0, 0, 0,0, 0"}));
  const std::string time = v.LabelTime->GetCaption();
  EXPECT_EQ("2 sec", time);
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  responder.ExpectMessage("line 3, column 5: 'fast'", mrOk);
  v.CalcImmediatry(WriteLog(folder.Path() / "bad.csv", {"0,Ego,,0,0,0,0,0,0,0, 0, 0,0, 0",
                                                         "1,Ego,,0,fast,0,0,0,0,0, 0, 0,0, 0"}));
  responder.CheckAllAnswered();
  EXPECT_EQ(time, v.LabelTime->GetCaption());
}

TEST_F(EcoCalcRun, ShowingAndClosingTheViewerReachOtherPluginsWithTheForm) {
  TAPlugin& p = Load();
  std::vector<std::pair<int, TCustomForm*>> heard;
  int owner = 0;
  HookEvent<ZqEvent::AnalysisViewerShown>(&host, &owner, [&](TCustomForm* f) { heard.push_back({191, f}); });
  HookEvent<ZqEvent::AnalysisViewerClosed>(&host, &owner, [&](TCustomForm* f) { heard.push_back({192, f}); });
  p.CO2CalcClick();
  // The pointer is used again after closing, so the test also relies on Close hiding the form and
  // not destroying it.
  TFormCO2Output* v = p.AnalysisViewer();
  v->ButtonClose->Click();
  // The handlers hold references to locals of this test while the host belongs to the fixture, so
  // they must be gone before the test returns.
  UnhookEvents(&host, &owner);
  const std::vector<std::pair<int, TCustomForm*>> expected = {{191, v}, {192, v}};
  EXPECT_EQ(expected, heard);
  EXPECT_FALSE(v->GetVisible());
  // No log was evaluated, so the label still shows its placeholder.
  EXPECT_EQ("####.# s", v->LabelTime->GetCaption());
}

TEST_F(EcoCalcRun, TheSpeedChartFollowsTheUnitItIsHanded) {
  TAPlugin& p = Load();
  const std::string log = WriteLog(folder.Path() / "mph.csv", {"0,Ego,,0,160.9344,0,0,0,0,0, 0, 0,0, 0"});
  p.CO2CalcClick();
  TFormCO2Output& v = *p.AnalysisViewer();
  v.SetSpeedMeterUnit(1);
  v.CalcImmediatry(log);
  // 160.9344 km/h divided by 1.609344 is 100 mph. The unit has to be set before the calculation
  // that fills the series.
  EXPECT_DOUBLE_EQ(100, v.SeriesSpeed->YValue(0));
  EXPECT_EQ("Speed (km/h)", v.ChartSpeed->GetTitle());
}

}  // namespace
