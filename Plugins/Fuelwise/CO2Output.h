// The analysis viewer: a step log evaluated for fuel and CO2, shown as six
// time charts and four totals, and exported with the computed columns.
#pragma once

#include <string>
#include <vector>

#include "EcoDriveCalculation.h"
#include "TeeChart/Chart.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TAPlugin;

// What both viewers read of a step log: false for a file that does not
// exist or cannot be read, and (after the "Wrong file" box) for one whose
// first line is not the header; else its text.
bool ReadStepLogForViewer(const std::string& fileName, std::string& text);
// The coefficients as stored ("p1", "p2", "p3", "kc"): their texts, and
// their values (a text that is no number raises).
std::vector<std::string> StoredCoefficientTexts();
TEcoModelCoefficients StoredCoefficients(const std::vector<std::string>& texts);
// The speed charts' unit label and scale for a speed-meter unit.
std::string SpeedUnitLabel(int unit);
double SpeedUnitScale(int unit);

class TFormCO2Output : public TForm {
 public:
  TFormCO2Output(TComponent* owner, TAPlugin& plugin);

  // Opens the viewer's content on a file: nothing for a file that does not
  // exist, the "Wrong file" box for one that is no step log.
  void CalcImmediatry(const std::string& fileName);
  // Evaluates the file with the coefficients of the settings store.
  void CalculateCO2(const std::string& fileName);
  // The speed chart's unit: 1 mph, any other km/h.
  void SetSpeedMeterUnit(int unit) { p_speedMeterUnit = unit; }
  int GetSpeedMeterUnit() const { return p_speedMeterUnit; }
  const std::vector<std::string>& SaveFileLines() const { return mySaveFile; }
  const std::vector<std::string>& CO2Header() const { return myCO2Header; }

  TButton* ButtonCalc;
  TButton* ButtonChangeParameter;
  TButton* ButtonExport;
  TButton* ButtonHelp;
  TButton* ButtonClose;
  TLabel* LabelFileName;
  TLabel* LabelFile;
  TLabel* LabelDrivingTime;
  TLabel* LabelTime;
  TLabel* LabelGasConsumption;
  TLabel* LabelConsumption;
  TLabel* LabelDrivingDistance;
  TLabel* LabelDistance;
  TLabel* LabelCO2OutputLevel;
  TLabel* LabelCO2Output;
  TChart* ChartAccel;
  TChart* ChartSpeed;
  TChart* ChartGasConsumption;
  TChart* ChartGasConsumptionTotal;
  TChart* ChartCO2Output;
  TChart* ChartCO2OutputTotal;
  TLineSeries* SeriesAccel;
  TLineSeries* SeriesSpeed;
  TLineSeries* SeriesGasConsumption;
  TLineSeries* SeriesGasConsumptionTotal;
  TLineSeries* SeriesCO2Output;
  TLineSeries* SeriesCO2OutputTotal;
  TOpenDialog* OpenDialog;
  TSaveDialog* SaveDialog;

 private:
  TAPlugin& p_plugin;
  std::vector<std::string> myCO2Header;
  std::vector<std::string> mySaveFile;
  int p_speedMeterUnit = 0;

  void ButtonCalcClick();
  void ButtonChangeParameterClick();
  void ButtonExportClick();
  void ButtonCloseClick();
  void ResetContent();
  std::vector<TLineSeries*> AllSeries() const;
};
