/*
 * Turns one step log into a driver's result sheet with points, a rank, a place among earlier
 * results and two charts. CalcImmediatry checks the file and hands it to CalculateCO2, which
 * scores the rows, fills charts and captions, appends the total to the ranking list on disk and
 * then works out the yearly figures. FormShow does not need a log: it composes the background with
 * the logo and refreshes the texts that depend on settings. Printing paints the form's visible
 * controls into one bitmap and stretches that onto the page.
 */
#include "CO2Output2.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CO2Output.h"
#include "FuelwiseMain.h"
#include "FuelwiseTexts.h"
#include "Vcl/Printers.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"

namespace {

constexpr int FORM_WIDTH = 640;  // never below 537
constexpr int FORM_HEIGHT = 660;
constexpr int BAR_HEIGHT = 40;   // the bottom bar, in the sheet's last colour
constexpr int PRINT_ORIGIN = 200;
constexpr int PRINT_SCALE = 5;
constexpr const char* RANK_LIST = "EcoRankList.txt";
constexpr const char* LOGO_NAMES[] = {"ECODriveResultLogo.bmp", "ECODriveResultLogo.png", "ECODriveResultLogo.jpg"};

// A TColor keeps red in its lowest byte, so 0x3C9A2E becomes red 0x2E, green 0x9A and blue 0x3C;
// alpha 255 makes it opaque.
TRGBA Pixel(TColor colour) { return {ColorRed(colour), ColorGreen(colour), ColorBlue(colour), 255}; }

// The sheet artwork: a title band, the paper, and the bottom bar.
Owned<TBitmap> SheetArtwork(int width, int height) {
  Owned<TBitmap> picture = Create<TBitmap>(width, height);
  TBitmap& sheet = *picture;
  sheet.Fill(Pixel(0xF8FCF4));
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < width; ++x) sheet.SetPixel(x, y, Pixel(0x3C9A2E));
  // At the form's height of 660 the bar covers rows 620 to 659; FormShow takes the form's colour
  // from the last of them.
  for (int y = height - BAR_HEIGHT; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.SetPixel(x, y, Pixel(0xE6E0DA));
  return picture;
}

// The built-in logo: a green leaf-coloured plate.
Owned<TBitmap> BuiltInLogo() {
  Owned<TBitmap> logo = Create<TBitmap>(TFormCO2Output2::LOGO_WIDTH, TFormCO2Output2::LOGO_HEIGHT);
  logo->Fill(Pixel(0x2E8B57));
  // The white stripe leaves 12 columns free on either side, so it runs from column 12 to 283 of
  // 296.
  for (int y = 20; y < 31; ++y)
    for (int x = 12; x < TFormCO2Output2::LOGO_WIDTH - 12; ++x) logo->SetPixel(x, y, Pixel(clWhite));
  return logo;
}

// `source` scaled (nearest pixel) to the size, alpha kept.
Owned<TBitmap> Scaled(const TBitmap& source, int width, int height) {
  Owned<TBitmap> out = Create<TBitmap>(width, height);
  // An empty source has no pixel to pick, so the new bitmap goes back as it was created.
  if (source.GetWidth() == 0 || source.GetHeight() == 0) return out;
  // The integer division rounds down, which keeps the index inside the source: going from 148 to
  // 296 pixels, x = 295 reads column 147.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out->SetPixel(x, y, source.GetPixel(x * source.GetWidth() / width, y * source.GetHeight() / height));
  return out;
}

std::string Text(int number) { return FuelwiseText(number); }

}  // namespace

std::string EcoRankListFileName() {
  // The data root is only the fallback: a DataPath in the settings moves the ranking list
  // elsewhere, whereas LoadLogo looks under the data root whatever DataPath says.
  const std::string dataPath = globalEnvironment->ReadStringFrom(
      FUELWISE_SECTION, "", "DataPath", theApplicationServices ? theApplicationServices->GetDataRootFolder() : "");
  return (std::filesystem::path(dataPath) / "Data" / RANK_LIST).string();
}

void StretchBitmapToCanvas(TZqCanvas& canvas, const TRect& target, const TBitmap& bitmap) {
  // The caller's bitmap stays as it is. Alpha is forced to 255 in the copy before the format drops
  // to 24 bits, so a half-transparent pixel prints in its full colour.
  TBitmap opaque(bitmap.GetWidth(), bitmap.GetHeight());
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      TRGBA p = bitmap.GetPixel(x, y);
      p.A = 255;
      opaque.SetPixel(x, y, p);
    }
  opaque.SetPixelFormat(pf24bit);
  canvas.StretchDraw(target, opaque);
}

TFormCO2Output2::TFormCO2Output2(TComponent* owner, TAPlugin& plugin) : TForm(owner), p_plugin(plugin) {
  SetName("FormCO2Output2");
  SetCaption(Text(50));
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetBounds(120, 40, FORM_WIDTH, FORM_HEIGHT);

  // Created first so that the full-size sheet lies under the controls that follow; GetFormImage
  // paints the children in index order, and a later sheet would cover them.
  Image1 = CreateComponent<TImage>(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, FORM_WIDTH, FORM_HEIGHT);
  Image1->SetStretch(true);
  p_sheet = SheetArtwork(FORM_WIDTH, FORM_HEIGHT);
  ImageLogo = CreateComponent<TImage>(this);
  ImageLogo->SetName("ImageLogo");
  ImageLogo->SetParent(this);
  ImageLogo->SetBounds(FORM_WIDTH - 338, FORM_HEIGHT - 59, LOGO_WIDTH, LOGO_HEIGHT);
  // The control only holds the logo; FormShow draws it into the sheet at the same place.
  ImageLogo->SetVisible(false);

  // `field` is the form's own member, taken by reference, so creating the label also stores it.
  auto label = [&](TLabel*& field, const char* name, int left, int top, int width = 150) {
    field = CreateComponent<TLabel>(this);
    field->SetName(name);
    field->SetParent(this);
    field->SetTransparent(true);
    field->SetBounds(left, top, width, 16);
  };
  label(lblp0_ResultTitle, "lblp0_ResultTitle", 16, 12, 400);
  label(lblp1_1, "lblp1_1", 16, 56);
  label(LabelLank, "LabelLank", 170, 56, 90);
  label(Labeljohi, "Labeljohi", 270, 56, 40);
  label(LabelPrize, "LabelPrize", 312, 56, 50);
  label(LabelPercent, "LabelPercent", 364, 56, 20);
  label(lblp1_2, "lblp1_2", 16, 78, 300);
  label(lblp1_Value, "lblp1_Value", 200, 104, 120);
  label(lblp1_Score, "lblp1_Score", 340, 104, 100);
  label(lblp1_Nenpi, "lblp1_Nenpi", 16, 124);
  label(LabelTotalNenpi, "LabelTotalNenpi", 200, 124, 120);
  label(LabelTotalNenpiPt, "LabelTotalNenpiPt", 340, 124, 100);
  label(lblp1_CO2pena, "lblp1_CO2pena", 16, 144);
  label(LabelPenaltyCO2, "LabelPenaltyCO2", 200, 144, 120);
  label(LabelPenaltyCO2Pt, "LabelPenaltyCO2Pt", 340, 144, 100);
  label(lblp1_Accpena, "lblp1_Accpena", 16, 164);
  label(LabelPenaltyOverAcc, "LabelPenaltyOverAcc", 200, 164, 120);
  label(LabelPenaltyOverAccPt, "LabelPenaltyOverAccPt", 340, 164, 100);
  label(lblp1_Brakepena, "lblp1_Brakepena", 16, 184);
  label(LabelPenaltyOverBrake, "LabelPenaltyOverBrake", 200, 184, 120);
  label(LabelPenaltyOverBrakePt, "LabelPenaltyOverBrakePt", 340, 184, 100);
  label(lblp1_Total, "lblp1_Total", 16, 206);
  label(LabelTotalPt, "LabelTotalPt", 340, 206, 100);
  label(lblp2_CheatSpeed, "lblp2_CheatSpeed", 16, 236, 290);
  label(lblp2_ChartCO2, "lblp2_ChartCO2", 324, 236, 300);
  label(lblp2_axistime1, "lblp2_axistime1", 120, 396, 100);
  label(lblp2_axistime2, "lblp2_axistime2", 428, 396, 100);
  label(lblp3_HeadLine, "lblp3_HeadLine", 16, 424);
  label(LabelGasPerYear, "LabelGasPerYear", 170, 424, 80);
  label(lblp3_unitliter, "lblp3_unitliter", 254, 424, 60);
  label(lblp3_BottomLine, "lblp3_BottomLine", 16, 444, 300);
  label(lblp3_note, "lblp3_note", 16, 464, 300);
  label(lblp4_Headline1, "lblp4_Headline1", 324, 424, 200);
  label(lblp4_Currencyunit1, "lblp4_Currencyunit1", 324, 444, 20);
  label(LabelGasFeePerYear, "LabelGasFeePerYear", 346, 444, 80);
  label(lblp4_Headline2, "lblp4_Headline2", 430, 444, 80);
  label(lblp4_Bottomline1, "lblp4_Bottomline1", 324, 474, 300);
  label(lblp4_CurrencyUnit2, "lblp4_CurrencyUnit2", 324, 494, 20);
  label(LabelOtokuKingaku, "LabelOtokuKingaku", 346, 494, 80);
  label(lblp4_Bottomline2, "lblp4_Bottomline2", 430, 494, 80);
  label(lblp4_gasolinePriceNote, "lblp4_gasolinePriceNote", 324, 514, 300);
  label(lbl_datetime, "lbl_datetime", 16, FORM_HEIGHT - 28, 260);
  LabelPercent->SetCaption("\xEF\xBC\x85");  // a full-width percent sign

  // With a width of 296, charts at 16 and 324 end at 312 and 620, side by side inside the form's
  // 640.
  auto chart = [&](TChart*& field, TLineSeries*& series, const char* name, int left, TColor colour) {
    field = CreateComponent<TChart>(this);
    field->SetName(name);
    field->SetParent(this);
    field->SetBounds(left, 256, 296, 136);
    series = CreateComponent<TLineSeries>(this);
    series->SetSeriesColor(colour);
    series->SetParentChart(field);
  };
  chart(ChartSpeed, SeriesSpeed, "ChartSpeed", 16, clBlue);
  chart(ChartCO2, SeriesCO2, "ChartCO2", 324, clMaroon);

  auto button = [&](TButton*& field, const char* name, int text, int left) {
    field = CreateComponent<TButton>(this);
    field->SetName(name);
    field->SetParent(this);
    field->SetCaption(Text(text));
    field->SetBounds(left, FORM_HEIGHT - 34, 90, 26);
  };
  button(ButtonPrintForm, "ButtonPrintForm", 150, FORM_WIDTH - 200);
  button(ButtonClose, "ButtonClose", 12, FORM_WIDTH - 104);
  ButtonPrintForm->OnClick = [this](TObject*) { PrintRanking(); };
  ButtonClose->OnClick = [this](TObject*) { Close(); };
  PrintDialog1 = CreateComponent<TPrintDialog>(this);

  LoadLogo();
  SetLabels();
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) {
    if (IZqApplicationServices* services = p_plugin.Services())
      RaiseEvent<ZqEvent::RankingViewerClosed>(services, static_cast<TCustomForm*>(this));
  };
}

void TFormCO2Output2::LoadLogo() {
  // Starting from the built-in plate means there is a logo to show whatever is found on disk.
  Owned<TBitmap> logo = BuiltInLogo();
  IZqApplicationServices* services = p_plugin.Services();
  const std::filesystem::path folder =
      std::filesystem::path(services ? services->GetDataRootFolder() : std::string()) / "Data";
  // The first file that exists decides, in the order bmp, png, jpg; later names are not tried,
  // even when that file cannot be loaded.
  for (const char* name : LOGO_NAMES) {
    const std::filesystem::path file = folder / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    try {
      logo = LoadPictureBitmap(file.string());
    } catch (const EZqError&) {
      break;  // an unreadable logo leaves the built-in one
    }
    // Only a PNG brings its transparency (an alpha channel, or its one
    // transparent colour as alpha 0); any other picture is opaque.
    if (file.extension() != ".png")
      for (int y = 0; y < logo->GetHeight(); ++y)
        for (TRGBA* p = logo->ScanLine(y); p != logo->ScanLine(y) + logo->GetWidth(); ++p) p->A = 255;
    break;
  }
  ImageLogo->GetPicture().SetGraphic(std::move(logo));
}

int TFormCO2Output2::SpeedMeterUnit() const {
  IZqProjectForRoad* project = ZqOpenProject(p_plugin.Services());
  // Looked up at each call, so a change of project or meter settings is noticed; without either,
  // km/h applies.
  IZqMeterSettings* meters = project ? project->GetMeterSettings() : nullptr;
  return meters ? meters->GetSpeedMeterUnit() : smuKmPerHour;
}

void TFormCO2Output2::SetLabels() {
  // Runs from the constructor and again at each showing, so a changed currency sign or speed unit
  // reaches the captions.
  const std::string& sign = p_plugin.GetEcoRankingParams().sCurrency_sign;
  struct Caption {
    TLabel* label;
    std::string text;
  };
  const Caption captions[] = {
      {lblp0_ResultTitle, Text(50)},
      {lblp1_1, Text(51)},
      {lblp1_2, Text(52)},
      {lblp1_Nenpi, Text(53)},
      {lblp1_CO2pena, Text(54)},
      {lblp1_Accpena, Text(55)},
      {lblp1_Brakepena, Text(56)},
      {lblp1_Value, Text(57)},
      {lblp1_Score, Text(58)},
      {lblp1_Total, Text(59)},
      {lblp2_CheatSpeed, FuelwiseTextWith(60, SpeedUnitLabel(SpeedMeterUnit()))},
      {lblp2_ChartCO2, Text(61)},
      {lblp2_axistime1, Text(62)},
      {lblp2_axistime2, Text(63)},
      {lblp3_HeadLine, Text(66)},
      {lblp3_unitliter, Text(67)},
      {lblp3_BottomLine, Text(68)},
      {lblp4_Headline1, Text(70)},
      {lblp4_Headline2, Text(72)},
      {lblp4_Bottomline1, Text(73)},
      {lblp4_Bottomline2, Text(75)},
      {lblp4_Currencyunit1, sign},
      {lblp4_CurrencyUnit2, sign},
      {Labeljohi, "Top"},
  };
  for (const Caption& c : captions) c.label->SetCaption(c.text);
}

void TFormCO2Output2::ClearChart() {
  SeriesSpeed->Clear();
  SeriesCO2->Clear();
}

void TFormCO2Output2::FormShow() {
  // This pixel lies in the bottom bar, so the form's own colour follows the artwork.
  SetColor(p_sheet->GetPixelColor(1, p_sheet->GetHeight() - 1));
  SetLabels();
  // Composed on a copy: p_sheet stays without the logo, so showing the form again does not draw
  // one logo over another.
  Owned<TBitmap> shown = Create<TBitmap>();
  shown->Assign(*p_sheet);
  const int w = shown->GetWidth(), h = shown->GetHeight();
  // Matches the bounds of ImageLogo: (w - 42) - (w - 338) is 296 and (h - 8) - (h - 59) is 51, the
  // two LOGO_ sizes. A picture of another size is scaled to fit.
  const TRect logoRect{w - 338, h - 59, w - 42, h - 8};
  if (TGraphic* logo = ImageLogo->GetPicture().GetGraphic()) {
    TBitmap picture;
    logo->AssignTo(picture);
    shown->DrawOver(logoRect.Left, logoRect.Top, *Scaled(picture, logoRect.Width(), logoRect.Height()));
  }
  Image1->GetPicture().SetGraphic(std::move(shown));
  // Read at each showing; without the setting the print button stays hidden.
  ButtonPrintForm->SetVisible(globalEnvironment->ReadBoolFrom(FUELWISE_SECTION, "", "DispPrintButton", false));
  if (IZqApplicationServices* services = p_plugin.Services())
    RaiseEvent<ZqEvent::RankingViewerShown>(services, static_cast<TCustomForm*>(this));
}

void TFormCO2Output2::CalcImmediatry(const std::string& fileName) {
  std::string text;
  // The text serves only for the check; CalculateCO2 reads the file itself and so can also be
  // called directly.
  if (!ReadStepLogForViewer(fileName, text)) return;
  try {
    CalculateCO2(fileName);
  } catch (const EZqError& e) {
    ShowMessage(e.what());
    return;
  }
  // Reached only after a completed calculation, so a failed one leaves the earlier stamp. The
  // parts are padded with zeros: 7:05:09 shows as 07:05:09.
  const TZqLocalTime t = ZqLocalTimeNow();
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "Date  %04d/%02d/%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  lbl_datetime->SetCaption(stamp);
}

void TFormCO2Output2::CalculateCO2(const std::string& fileName) {
  // Cleared before anything that can raise, so after a failure the charts are empty and do not
  // show another log's curves.
  ClearChart();
  const TEcoModelCoefficients c = StoredCoefficients(StoredCoefficientTexts());
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EZqError("cannot read " + fileName);
  const std::string text = AnsiToUtf8(ZqReadRest(in));
  const std::vector<TEcoLogValues> rows = ReadEcoLogRows(SplitEcoLogLines(text));
  const TEcoRankingParams& p = p_plugin.GetEcoRankingParams();
  // The rows are read and scored before the first caption is set, so a bad cell raises with the
  // old captions still in place.
  p_score = EcoScore(rows, p, c);
  const TEcoScore& s = p_score;

  const double speedScale = SpeedUnitScale(SpeedMeterUnit());
  ChartSpeed->BeginUpdate();
  for (const TEcoLogValues& v : rows) SeriesSpeed->AddXY(v.time, v.speed * speedScale);
  ChartSpeed->EndUpdate();
  ChartCO2->BeginUpdate();
  for (const auto& [time, rate] : s.co2Chart) SeriesCO2->AddXY(time, rate);
  ChartCO2->EndUpdate();

  const bool per100 = p.iNenpiUnit == fcuLiterPer100Km;
  // Fuel per 100 km comes from the raw sums: 500 used over 10000 gives 500 * 100 / 10000 = 5.00. A
  // distance of zero shows 0 instead of dividing by it.
  const double shownEconomy = per100 ? (s.distance > 0 ? s.fuel * 100 / s.distance : 0) : s.economy;
  LabelTotalNenpi->SetCaption(FormatFloat("#,##0.00", shownEconomy) + (per100 ? " L/100km" : " km/L"));
  LabelPenaltyCO2->SetCaption(FormatFloat("#,##0.00", s.excessCO2) + " kg-C");
  LabelPenaltyOverAcc->SetCaption(std::to_string(s.accCount) + " " + Text(76));
  LabelPenaltyOverBrake->SetCaption(std::to_string(s.brakeCount) + " " + Text(76));
  LabelTotalNenpiPt->SetCaption(FormatFloat("#,##0.00", s.economyPoints) + " Pt");
  LabelPenaltyCO2Pt->SetCaption(FormatFloat("#,##0.00", s.co2Penalty) + " Pt");
  LabelPenaltyOverAccPt->SetCaption(FormatFloat("#,##0.00", s.accPenalty) + " Pt");
  LabelPenaltyOverBrakePt->SetCaption(FormatFloat("#,##0.00", s.brakePenalty) + " Pt");
  LabelTotalPt->SetCaption(FormatFloat("##.#", s.total) + " Pt");
  // The rank indexes this array and the colours below, so it must be 0, 1 or 2; rank 2, for
  // example, takes text 102 and red.
  const int rankText[] = {100, 101, 102};
  const TColor rankColour[] = {clBlue, clGreen, clRed};
  LabelLank->SetCaption(Text(rankText[s.rank]));
  for (TLabel* l : {LabelLank, LabelPrize, Labeljohi, LabelPercent}) l->GetFont().Color = rankColour[s.rank];

  // The history: read (or seeded), the new total appended, written back
  // whole or not at all. Its folder is not made: a missing one stops here.
  const std::string listFile = EcoRankListFileName();
  std::vector<std::string> earlier;
  std::error_code error;
  if (std::filesystem::exists(listFile, error)) {
    std::ifstream list(listFile, std::ios::binary);
    earlier = EcoRankListLines(ZqReadRest(list));
  } else {
    earlier = EcoRankSeed();
  }
  std::string written;
  for (const std::string& line : earlier) written.append(line).append("\r\n");
  // The new total goes into the written text but not into `earlier`, so EcoRankPrize below
  // compares it with the former results alone. Each pass that gets here adds an entry, also when
  // the same log is calculated again.
  written.append(FormatEcoRankTotal(s.total)).append("\r\n");
  ZqWriteFileAtomically(listFile, written);
  LabelPrize->SetCaption(EcoRankPrize(earlier, s.total));

  // The yearly figures start from s.economy and not from the shown value, so they do not depend on
  // the unit chosen for display.
  const TEcoYearly y = EcoYearly(p, s.economy);
  // The text itself is the format pattern, here and for text 144 below, so a translation must keep
  // its number placeholder.
  lblp3_note->SetCaption(FormatFloat(Text(65), p.dMileageAYear));
  LabelGasPerYear->SetCaption(FormatFloat("#,##0", y.litres));
  LabelGasFeePerYear->SetCaption(FormatFloat("#,##0", y.cost));
  lblp4_gasolinePriceNote->SetCaption(FormatFloat(Text(144), p.dGasFeeALitter) + p.sCurrency_sign);
  LabelOtokuKingaku->SetCaption(FormatFloat("#,##0", y.saving));
}

Owned<TBitmap> TFormCO2Output2::GetFormImage() {
  Owned<TBitmap> image = Create<TBitmap>(GetClientWidth(), GetClientHeight());
  // ColorToRGB resolves a system colour to real components before Pixel splits it into bytes.
  image->Fill(Pixel(ColorToRGB(GetColor())));
  for (int i = 0; i < GetControlCount(); ++i) {
    TControl* child = GetControl(i);
    TBitmap picture;
    // Later children land on top of earlier ones. Skipping the hidden ones also keeps ImageLogo
    // from being drawn again over the logo already in the sheet.
    if (child->GetVisible() && PaintControl(*child, picture)) image->DrawOver(child->GetLeft(), child->GetTop(), picture);
  }
  return image;
}

void TFormCO2Output2::PrintRanking() {
  if (!PrintDialog1->Execute()) return;
  // Rendered before BeginDoc, so a failure here leaves no print job open.
  Owned<TBitmap> formImage = GetFormImage();
  const TBitmap& image = *formImage;
  TPrinter& printer = *Printer();
  printer.BeginDoc();
  try {
    // The canvas lives inside the try block and is therefore gone before EndDoc or Abort runs.
    TZqCanvas canvas(printer.GetPage());
    // An image of 640 by 660 grows five times to 3200 by 3300, covering 200 to 3400 across and 200
    // to 3500 down the page.
    StretchBitmapToCanvas(canvas,
                          TRect{PRINT_ORIGIN, PRINT_ORIGIN, PRINT_ORIGIN + PRINT_SCALE * image.GetWidth(),
                                PRINT_ORIGIN + PRINT_SCALE * image.GetHeight()},
                          image);
  } catch (...) {
    // Ends the started document without printing it to the end, then lets the caller see the
    // original error.
    printer.Abort();
    throw;
  }
  printer.EndDoc();
}
