/*
 * Shows a recorded step log as six time charts and four totals, and writes the evaluated lines out
 * as CSV. A file first passes the header check in ReadStepLogForViewer; CalculateCO2 then reads it
 * again, evaluates it with the coefficients of the settings store, and fills the series, the
 * captions and the lines kept for export. The open dialog's file name doubles as the memory of the
 * current log, which is how a change of coefficients can recalculate it. The helpers for reading,
 * coefficients and speed units also serve the ranking viewer.
 */
#include "CO2Output.h"

#include <filesystem>
#include <fstream>

#include "EcoDriveChangeParameter.h"
#include "FuelwiseMain.h"
#include "FuelwiseTexts.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"

namespace {

// The speed chart's unit labels, by speed-meter unit.
constexpr const char* IDS_SPEED_METER_UNITS[] = {"km/h", "mph"};
constexpr double KM_PER_MILE = 1.609344;
constexpr int HELP_CONTEXT = 10173;
constexpr int FORM_WIDTH = 640;  // never below 537
constexpr int CHART_HEIGHT = 130;

// The file's bytes, or false when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  bytes = ZqReadRest(in);
  return true;
}

}  // namespace

// `text` is already filled when the header check fails, so callers must go by the result, not by
// the string.
bool ReadStepLogForViewer(const std::string& fileName, std::string& text) {
  std::error_code error;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error)) return false;
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return false;
  text = AnsiToUtf8(bytes);
  // The lines are views into `text`, which must stay unchanged while they are in use.
  const std::vector<std::string_view> lines = SplitEcoLogLines(text);
  if (lines.empty() || lines[0] != GetHeaderLine()) {
    TaskMessageDlg(FuelwiseText(40), FuelwiseText(41), mtWarning, {mbOK}, 0);
    return false;
  }
  return true;
}

// The texts come back in the fixed order p1, p2, p3, kc, which StoredCoefficients and the report
// header rely on by index. A key missing from the store takes its default, such as 0.3 for p1.
std::vector<std::string> StoredCoefficientTexts() {
  const char* keys[] = {"p1", "p2", "p3", "kc"};
  const char* defaults[] = {"0.3", "0.028", "0.056", "0.00231"};
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(globalEnvironment->ReadStringFrom(FUELWISE_SECTION, "", keys[i], defaults[i]));
  return texts;
}

TEcoModelCoefficients StoredCoefficients(const std::vector<std::string>& texts) {
  TEcoModelCoefficients c;
  // at() raises on a list that is too short instead of reading past its end.
  c.p1 = StrToFloat(texts.at(0));
  c.p2 = StrToFloat(texts.at(1));
  c.p3 = StrToFloat(texts.at(2));
  c.kc = StrToFloat(texts.at(3));
  return c;
}

std::string SpeedUnitLabel(int unit) { return IDS_SPEED_METER_UNITS[unit == smuMilesPerHour ? 1 : 0]; }
// The factor from km/h to the shown unit: 100 km/h times 1 / 1.609344 is about 62.14 mph.
double SpeedUnitScale(int unit) { return unit == smuMilesPerHour ? 1 / KM_PER_MILE : 1; }

TFormCO2Output::TFormCO2Output(TComponent* owner, TAPlugin& plugin) : TForm(owner), p_plugin(plugin) {
  SetName("FormCO2Output");
  SetCaption(FuelwiseText(9));
  SetFormStyle(fsStayOnTop);
  // The six charts start at 118 and take 130 each, ending at 898 inside this height of 910.
  SetBounds(100, 60, FORM_WIDTH, 130 + 6 * CHART_HEIGHT);

  auto button = [&](const char* name, int text, int left, void (TFormCO2Output::*click)()) {
    TButton* b = CreateComponent<TButton>(this);
    b->SetName(name);
    b->SetParent(this);
    b->SetCaption(FuelwiseText(text));
    b->SetBounds(left, 8, 120, 25);
    // `click` is captured by value because the handler runs long after the helper has returned.
    b->OnClick = [this, click](TObject*) { (this->*click)(); };
    return b;
  };
  ButtonCalc = button("ButtonCalc", 10, 8, &TFormCO2Output::ButtonCalcClick);
  ButtonChangeParameter = button("ButtonChangeParameter", 11, 132, &TFormCO2Output::ButtonChangeParameterClick);
  ButtonExport = button("ButtonExport", 22, 256, &TFormCO2Output::ButtonExportClick);
  // No member function is given here, so the handler the helper installs must not run; the next
  // statement replaces it.
  ButtonHelp = button("ButtonHelp", 39, 380, nullptr);
  ButtonHelp->OnClick = [this](TObject*) {
    if (IZqApplicationServices* services = p_plugin.Services()) services->ShowHelp(HELP_CONTEXT);
  };
  ButtonClose = button("ButtonClose", 12, 504, &TFormCO2Output::ButtonCloseClick);
  ButtonExport->SetEnabled(false);

  auto label = [&](const char* name, const std::string& caption, int left, int top) {
    TLabel* l = CreateComponent<TLabel>(this);
    l->SetName(name);
    l->SetParent(this);
    l->SetCaption(caption);
    l->SetBounds(left, top, 150, 16);
    return l;
  };
  LabelFileName = label("LabelFileName", FuelwiseText(36), 8, 42);
  LabelFile = label("LabelFile", "", 100, 42);
  LabelDrivingTime = label("LabelDrivingTime", FuelwiseText(23), 8, 66);
  LabelTime = label("LabelTime", FuelwiseText(24), 160, 66);
  LabelGasConsumption = label("LabelGasConsumption", FuelwiseText(25), 320, 66);
  LabelConsumption = label("LabelConsumption", FuelwiseText(26), 472, 66);
  LabelDrivingDistance = label("LabelDrivingDistance", FuelwiseText(17), 8, 90);
  LabelDistance = label("LabelDistance", FuelwiseText(18), 160, 90);
  LabelCO2OutputLevel = label("LabelCO2OutputLevel", FuelwiseText(15), 320, 90);
  LabelCO2Output = label("LabelCO2Output", FuelwiseText(16), 472, 90);

  IZqProjectForRoad* project = ZqOpenProject(p_plugin.Services());
  IZqMeterSettings* meters = project ? project->GetMeterSettings() : nullptr;
  const int unit = meters && meters->GetSpeedMeterUnit() == smuMilesPerHour ? 1 : 0;
  // The references bind to the form's own pointer fields, so the loop below creates the components
  // and stores them in the members at once.
  struct Chart {
    TChart*& chart;
    TLineSeries*& series;
    const char* name;
    std::string title;
    TColor color;
  };
  Chart charts[] = {
      {ChartAccel, SeriesAccel, "ChartAccel", FuelwiseText(19), clRed},
      {ChartSpeed, SeriesSpeed, "ChartSpeed", FuelwiseTextWith(20, SpeedUnitLabel(unit)), clBlue},
      {ChartGasConsumption, SeriesGasConsumption, "ChartGasConsumption", FuelwiseText(27), clGreen},
      {ChartGasConsumptionTotal, SeriesGasConsumptionTotal, "ChartGasConsumptionTotal", FuelwiseText(28), clGreen},
      {ChartCO2Output, SeriesCO2Output, "ChartCO2Output", FuelwiseText(21), clMaroon},
      {ChartCO2OutputTotal, SeriesCO2OutputTotal, "ChartCO2OutputTotal", FuelwiseText(29), clMaroon},
  };
  int top = 118;
  for (Chart& c : charts) {
    c.chart = CreateComponent<TChart>(this);
    c.chart->SetName(c.name);
    c.chart->SetParent(this);
    c.chart->SetBounds(8, top, FORM_WIDTH - 16, CHART_HEIGHT - 4);
    c.chart->SetTitle(c.title);
    c.series = CreateComponent<TLineSeries>(this);
    c.series->SetSeriesColor(c.color);
    c.series->SetParentChart(c.chart);
    top += CHART_HEIGHT;
  }

  OpenDialog = CreateComponent<TOpenDialog>(this);
  OpenDialog->SetFilter("Comma Separated Values *.csv|*.csv");
  SaveDialog = CreateComponent<TSaveDialog>(this);
  SaveDialog->SetFilter("Comma Separated Values *.csv|*.csv");
  SaveDialog->SetDefaultExt("csv");

  OnShow = [this](TObject*) {
    // Export is off at each showing until a CalculateCO2 has run to its end.
    ButtonExport->SetEnabled(false);
    if (IZqApplicationServices* services = p_plugin.Services())
      RaiseEvent<ZqEvent::AnalysisViewerShown>(services, static_cast<TCustomForm*>(this));
  };
  OnClose = [this](TObject*, TCloseAction&) {
    if (IZqApplicationServices* services = p_plugin.Services())
      RaiseEvent<ZqEvent::AnalysisViewerClosed>(services, static_cast<TCustomForm*>(this));
  };
}

std::vector<TLineSeries*> TFormCO2Output::AllSeries() const {
  return {SeriesAccel,    SeriesSpeed,    SeriesGasConsumption, SeriesGasConsumptionTotal,
          SeriesCO2Output, SeriesCO2OutputTotal};
}

void TFormCO2Output::CalcImmediatry(const std::string& fileName) {
  std::string text;
  if (!ReadStepLogForViewer(fileName, text)) return;
  LabelFile->SetCaption(std::filesystem::path(fileName).filename().string());
  // Remembered even if the calculation below fails, so that ButtonChangeParameterClick can try the
  // same log with other coefficients.
  OpenDialog->SetFileName(fileName);
  // A bad cell is the user's to hear about; what the viewer shows stays.
  try {
    CalculateCO2(fileName);
  } catch (const EZqError& e) {
    ShowMessage(e.what());
  }
}

void TFormCO2Output::CalculateCO2(const std::string& fileName) {
  myCO2Header = {"CO2 emission report"};
  const std::vector<std::string> texts = StoredCoefficientTexts();
  myCO2Header.push_back(texts[0] + "," + texts[1] + "," + texts[2] + "," + texts[3]);
  // Parsed before anything is cleared: a stored text that is no number raises while the charts and
  // export lines are still intact.
  const TEcoModelCoefficients c = StoredCoefficients(texts);

  for (TLineSeries* series : AllSeries()) series->Clear();
  mySaveFile.clear();
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) throw EZqError("cannot read " + fileName);
  const std::string text = AnsiToUtf8(bytes);
  TEcoAnalysis analysis = AnalyseEcoLog(SplitEcoLogLines(text), c);
  mySaveFile = std::move(analysis.exportLines);

  const double speedScale = SpeedUnitScale(p_speedMeterUnit);
  // Each chart holds one series, so going through the series opens each chart's update once; the
  // loop after the points must close them again.
  for (TLineSeries* series : AllSeries()) series->GetParentChart()->BeginUpdate();
  for (const TEcoAnalysedPoint& p : analysis.points) {
    const double t = p.values.time;
    SeriesAccel->AddXY(t, p.values.acceleration);
    SeriesSpeed->AddXY(t, p.values.speed * speedScale);
    // Scaled like the litre caption below: a fuel value of 2500 is plotted as 2.5.
    SeriesGasConsumption->AddXY(t, p.fuelRate / 1000);
    SeriesGasConsumptionTotal->AddXY(t, p.fuelTotal / 1000);
    SeriesCO2Output->AddXY(t, p.co2Rate);
    SeriesCO2OutputTotal->AddXY(t, p.co2Total);
  }
  for (TLineSeries* series : AllSeries()) series->GetParentChart()->EndUpdate();

  // A log without points has no last row, so default values stand in and back() is not called on
  // an empty vector.
  const TEcoLogValues last = analysis.points.empty() ? TEcoLogValues{} : analysis.points.back().values;
  LabelTime->SetCaption(FloatToStr(RoundHalfEven(last.time, 2)) + " sec");
  // Rounded to whole units before the division, which leaves three decimals at most: a distance of
  // 12345.6 becomes 12346 and shows as 12.346 km.
  LabelDistance->SetCaption(FloatToStr(RoundHalfEven(last.distance, 0) / 1000) + " km");
  LabelConsumption->SetCaption(FloatToStr(RoundHalfEven(analysis.fuelTotal, 0) / 1000) + " L");
  LabelCO2Output->SetCaption(FormatFloat("#,##0.000", RoundHalfEven(analysis.co2Total, 7)) + " kg-C");
  ButtonExport->SetEnabled(true);
}

void TFormCO2Output::ButtonCalcClick() {
  // The plug-in's saved log is suggested only while the dialog has no name, so a file picked
  // earlier is kept.
  if (OpenDialog->GetFileName().empty()) OpenDialog->SetFileName(p_plugin.SavedLogFileName());
  if (OpenDialog->Execute()) CalcImmediatry(OpenDialog->GetFileName());
}

void TFormCO2Output::ButtonChangeParameterClick() {
  {
    // The inner block destroys the dialog before the recalculation. The modal result is not looked
    // at, so a log that still exists is recalculated however the dialog was closed.
    Owned<TFormChangeParameter> dialog = Create<TFormChangeParameter>(nullptr, p_plugin);
    dialog->ShowModal();
  }
  // The new coefficients are read from the settings store.
  std::error_code error;
  const std::string fileName = OpenDialog->GetFileName();
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error)) return;
  try {
    CalculateCO2(fileName);
  } catch (const EZqError& e) {
    ShowMessage(e.what());
  }
}

void TFormCO2Output::ButtonExportClick() {
  if (!SaveDialog->Execute()) return;
  const std::string fileName = SaveDialog->GetFileName();
  std::error_code error;
  if (std::filesystem::exists(fileName, error) &&
      TaskMessageDlg(FuelwiseText(38), FuelwiseText(37), mtConfirmation, mbYesNo, 0) != mrYes)
    return;
  std::string text;
  // CRLF follows each line, the last included, and the text then returns to the ANSI encoding the
  // log was read in.
  for (const std::string& line : mySaveFile) text.append(line).append("\r\n");
  ZqWriteFileAtomically(fileName, Utf8ToAnsi(text));
}

void TFormCO2Output::ButtonCloseClick() {
  Close();
  ResetContent();
}

void TFormCO2Output::ResetContent() {
  // These are the text numbers the constructor uses, so the totals return to their first captions.
  LabelTime->SetCaption(FuelwiseText(24));
  LabelDistance->SetCaption(FuelwiseText(18));
  LabelConsumption->SetCaption(FuelwiseText(26));
  LabelCO2Output->SetCaption(FuelwiseText(16));
  LabelFile->SetCaption("");
  for (TLineSeries* series : AllSeries()) series->Clear();
}
