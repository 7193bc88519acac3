// The ranking viewer: one step log turned into the driver's result sheet,
// economy against the target, penalties, total score and rank, the place
// among all earlier results (the ranking history), the yearly fuel and
// cost, a speed chart and a smoothed CO2 chart; printable.
#pragma once

#include <string>
#include <vector>

#include "EcoDriveCalculation.h"
#include "TeeChart/Chart.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TAPlugin;
class TZqCanvas;

// The ranking history's file: "DataPath" + "/Data/EcoRankList.txt".
std::string EcoRankListFileName();

// Prints the bitmap scaled into the rectangle as a 24-bit picture (its
// alpha dropped), nearest pixel, as a colour stretch does.
void StretchBitmapToCanvas(TZqCanvas& canvas, const TRect& target, const TBitmap& bitmap);

class TFormCO2Output2 : public TForm {
 public:
  static constexpr int LOGO_WIDTH = 296;
  static constexpr int LOGO_HEIGHT = 51;

  TFormCO2Output2(TComponent* owner, TAPlugin& plugin);

  // Opens the sheet on a file: nothing for a file that does not exist, the
  // "Wrong file" box for one that is no step log; a bad cell is told and
  // stops the calculation.
  void CalcImmediatry(const std::string& fileName);
  void CalculateCO2(const std::string& fileName);
  void PrintRanking();
  void SetLabels();
  void ClearChart();
  // The form's client area as it shows: the sheet and the charts over it.
  Owned<TBitmap> GetFormImage();

  const TEcoScore& Score() const { return p_score; }

  TImage* Image1;
  TImage* ImageLogo;
  TLabel* lblp0_ResultTitle;
  TLabel* lblp1_1;
  TLabel* lblp1_2;
  TLabel* lblp1_Nenpi;
  TLabel* lblp1_CO2pena;
  TLabel* lblp1_Accpena;
  TLabel* lblp1_Brakepena;
  TLabel* lblp1_Value;
  TLabel* lblp1_Score;
  TLabel* lblp1_Total;
  TLabel* lblp2_CheatSpeed;
  TLabel* lblp2_ChartCO2;
  TLabel* lblp2_axistime1;
  TLabel* lblp2_axistime2;
  TLabel* lblp3_HeadLine;
  TLabel* lblp3_unitliter;
  TLabel* lblp3_BottomLine;
  TLabel* lblp3_note;
  TLabel* lblp4_Headline1;
  TLabel* lblp4_Headline2;
  TLabel* lblp4_Bottomline1;
  TLabel* lblp4_Bottomline2;
  TLabel* lblp4_Currencyunit1;
  TLabel* lblp4_CurrencyUnit2;
  TLabel* lblp4_gasolinePriceNote;
  TLabel* LabelLank;
  TLabel* Labeljohi;
  TLabel* LabelPrize;
  TLabel* LabelPercent;
  TLabel* LabelTotalNenpi;
  TLabel* LabelPenaltyCO2;
  TLabel* LabelPenaltyOverAcc;
  TLabel* LabelPenaltyOverBrake;
  TLabel* LabelTotalNenpiPt;
  TLabel* LabelPenaltyCO2Pt;
  TLabel* LabelPenaltyOverAccPt;
  TLabel* LabelPenaltyOverBrakePt;
  TLabel* LabelTotalPt;
  TLabel* LabelGasPerYear;
  TLabel* LabelGasFeePerYear;
  TLabel* LabelOtokuKingaku;
  TLabel* lbl_datetime;
  TChart* ChartSpeed;
  TChart* ChartCO2;
  TLineSeries* SeriesSpeed;
  TLineSeries* SeriesCO2;
  TButton* ButtonPrintForm;
  TButton* ButtonClose;
  TPrintDialog* PrintDialog1;

 private:
  TAPlugin& p_plugin;
  Owned<TBitmap> p_sheet;  // the artwork, without the logo
  TEcoScore p_score;

  void LoadLogo();
  void FormShow();
  int SpeedMeterUnit() const;
};
