// The ranking viewer: score, rank and place of a step log, the ranking
// history beside the data, the yearly figures, the logo on the sheet,
// printing, and the events it raises.
#include <cmath>
#include <fstream>

#include "FuelwiseFixture.h"
#include "FuelwiseTexts.h"
#include "Vcl/Jpeg.h"
#include "Vcl/Printers.h"
#include "ZqPluginControls/Environment.h"

namespace {

TEcoLogValues Row(double time, double distance, double speed, double acceleration = 0) {
  return {time, distance, speed, acceleration};
}

// A steady drive: one row a second at `speed` km/h.
std::vector<TEcoLogValues> Steady(int seconds, double speed) {
  // Both ends are included, so Steady(10, 36) gives 11 rows and 10 steps. Dividing by 3.6 turns
  // km/h into metres a second: 36 km/h is 10 m a step, and the last row stands at 100 m.
  std::vector<TEcoLogValues> rows;
  for (int t = 0; t <= seconds; ++t) rows.push_back(Row(t, speed / 3.6 * t, speed));
  return rows;
}

// The score counts rising edges, not rows. In {0, 5, 3, 5, 0} the first 5 passes the limit of 4
// and counts, 3 ends that stretch, and the second 5 counts again, which makes 2.
TEST(EcoRankScore, EachCrossingOfALimitCountsOnce) {
  TEcoRankingParams p;  // limits 4 and 4
  struct Case {
    std::vector<double> accelerations;
    int acc, brake;
  };
  const Case cases[] = {
      {{0, 5, 5, 5, 5, 5, 0}, 1, 0},            // a long stretch above
      {{0, 5, 3, 5, 0}, 2, 0},                  // above, below, above
      {{5, 5}, 1, 0},                           // from the first row (before it: 0)
      {{4, 4, 4}, 0, 0},                        // at the limit is not above
      {{0, -5, -5, -3, -5, 0}, 0, 2},           // braking the same way
      {{5, -5, 5, -5}, 2, 2},                   // straight from one to the other
  };
  for (const Case& c : cases) {
    std::vector<TEcoLogValues> rows;
    // Ten metres a second fits the 36 km/h in each row, so the acceleration column is all that
    // differs between the cases.
    for (size_t i = 0; i < c.accelerations.size(); ++i)
      rows.push_back(Row(static_cast<double>(i), 10.0 * static_cast<double>(i), 36, c.accelerations[i]));
    const TEcoScore s = EcoScore(rows, p, {});
    EXPECT_EQ(c.acc, s.accCount) << ::testing::PrintToString(c.accelerations);
    EXPECT_EQ(c.brake, s.brakeCount) << ::testing::PrintToString(c.accelerations);
  }
}

// With full economy points and the other penalty set to 0, the total is 100 less one acceleration
// penalty. A penalty of 20 leaves 80, still rank A, and 20.01 leaves 79.99, rank B; 50 is likewise
// the lowest total for B.
TEST(EcoRankScore, TotalsAtTheBordersTakeTheHigherRank) {
  TEcoRankingParams p;
  p.dNenpi = 0;  // no target: full economy points
  p.dPenartyHiayutu = 0;
  std::vector<TEcoLogValues> rows = Steady(10, 36);
  // Only row 3 is above the limit and its neighbours are at 0, so the penalty is taken exactly
  // once.
  rows[3].acceleration = 5;  // one dangerous acceleration
  struct Case {
    double penalty;
    TEcoScore::TRank rank;
  };
  for (const Case& c : {Case{20, TEcoScore::rankA}, Case{20.01, TEcoScore::rankB}, Case{50, TEcoScore::rankB},
                        Case{50.01, TEcoScore::rankC}, Case{150, TEcoScore::rankC}}) {
    p.dPenartyAccelate = c.penalty;
    const TEcoScore s = EcoScore(rows, p, {});
    // A penalty of 150 would give -50; the total stops at 0 instead.
    EXPECT_DOUBLE_EQ(std::max(0.0, 100 - c.penalty), s.total) << c.penalty;
    EXPECT_EQ(c.rank, s.rank) << c.penalty;
  }
}

TEST(EcoRankScore, EconomyPointsStopAtAHundredAndUndefinedEconomyIsZero) {
  TEcoRankingParams p;
  const TEcoModelCoefficients c;
  // 36 km/h steady: 0.3 + 0.28 cc a second for 10 m, 17.2 km/L.
  const TEcoScore good = EcoScore(Steady(10, 36), p, c);
  // Metres per cc equal kilometres per litre, so 10 m on 0.58 cc is 17.24 km/L without any further
  // factor.
  EXPECT_NEAR(10 / 0.58, good.economy, 1e-9);
  EXPECT_DOUBLE_EQ(100, good.economyPoints);
  // A target of 20 lies above the 17.24 reached, so the points drop below the cap: 17.24 / 20 *
  // 100 is about 86.2.
  p.dNenpi = 20;
  EXPECT_NEAR(10 / 0.58 / 20 * 100, EcoScore(Steady(10, 36), p, c).economyPoints, 1e-9);

  // One row, or no fuel at all: economy 0, finite everywhere.
  TEcoModelCoefficients none{0, 0, 0, 0};
  for (const std::vector<TEcoLogValues>& rows : {std::vector<TEcoLogValues>{Row(0, 0, 0)}, Steady(5, 36),
                                                  std::vector<TEcoLogValues>{}}) {
    // Six rows single out Steady(5, 36), the case that drives 50 m on no fuel. The single row and
    // the empty log keep the normal coefficients and have no step to measure.
    const TEcoScore s = EcoScore(rows, p, rows.size() == 6 ? none : c);
    EXPECT_EQ(0, s.economy);
    EXPECT_EQ(0, s.economyPoints);
    // Distance over zero fuel would be infinite or not a number and would spread into the total,
    // so the total is checked as well.
    EXPECT_TRUE(std::isfinite(s.total));
  }
  p.dNenpi = 0;
  // Without a target the points are full even where the economy itself is undefined, as with this
  // single row.
  EXPECT_EQ(100, EcoScore({Row(0, 0, 0)}, p, c).economyPoints);
}

TEST(EcoRankScore, TheSmoothedCO2ChartLeavesOutItsEnds) {
  const TEcoModelCoefficients c;
  // 12 rows, 11 steps: rows 4 to 7.
  const TEcoScore s = EcoScore(Steady(11, 36), {}, c);
  // Four rows are left out at each end, so a log of n rows has n - 8 points: 12 rows give 4.
  ASSERT_EQ(4u, s.co2Chart.size());
  EXPECT_EQ(4, s.co2Chart.front().first);
  EXPECT_EQ(7, s.co2Chart.back().first);
  // Consumption is the same in each step of a steady drive, so smoothing leaves it at 0.58 cc a
  // second, and the chart shows that times kc.
  EXPECT_NEAR(c.kc * 0.58, s.co2Chart.front().second, 1e-12);
  // Steady(7, 36) has 8 rows, just too few for a single point.
  EXPECT_TRUE(EcoScore(Steady(7, 36), {}, c).co2Chart.empty());
}

// The expected places fit one formula: earlier scores at or above the new one, plus 1 for the new
// one itself, divided by all earlier scores plus 1, in percent. A tie therefore counts against the
// new score.
TEST(EcoRankPlace, SharesOfTheEarlierScores) {
  const std::vector<std::string> seed = EcoRankSeed();
  ASSERT_EQ(100u, seed.size());
  EXPECT_EQ("0", seed.front());
  EXPECT_EQ("99", seed.back());
  // No seed reaches 99.5, so the share is 1 / 101, or 0.99 percent, shown as 1.0.
  EXPECT_EQ("1.0", EcoRankPrize(seed, 99.5));  // above every seed
  EXPECT_EQ("100", EcoRankPrize(seed, -1));    // below every seed
  EXPECT_EQ("100", EcoRankPrize(seed, 0));     // level with the lowest
  // The seeds 50 to 99 are level or higher, fifty of them, which gives 51 / 101 or 50.5 percent.
  EXPECT_EQ("50.5", EcoRankPrize(seed, 50));
  // Lines that are no finite number count 0.
  EXPECT_EQ("40.0", EcoRankPrize({"x", "NAN", "12", ""}, 5));
  EXPECT_EQ(0, EcoRankValue("INF"));

  EXPECT_EQ("80", FormatEcoRankTotal(80));
  // At most two decimals are written, without trailing zeros and without a zero before the point;
  // 12.345 is rounded up to 12.35.
  EXPECT_EQ(".5", FormatEcoRankTotal(0.5));
  EXPECT_EQ("12.35", FormatEcoRankTotal(12.345));
}

TEST(EcoRankYearly, WithoutATargetTheWholeCostIsSaved) {
  TEcoRankingParams p;  // 5000 km a year at 115.05
  p.dNenpi = 10;
  TEcoYearly y = EcoYearly(p, 8);
  // 5000 km at 8 km/L takes 625 litres and at the target of 10 km/L 500, so the saving is the
  // price of the 125 litres between them.
  EXPECT_DOUBLE_EQ(625, y.litres);
  EXPECT_DOUBLE_EQ(500, y.targetLitres);
  EXPECT_NEAR(125 * 115.05, y.saving, 1e-9);
  // At 12 km/L the drive needs about 417 litres, fewer than the target's 500; the saving stops at
  // 0 and does not turn negative.
  EXPECT_EQ(0, EcoYearly(p, 12).saving);  // better than the target
  p.dNenpi = 0;
  y = EcoYearly(p, 8);
  // A target of 0 gives 0 litres and 0 cost, not a division by zero, and this is why the saving
  // then equals the full cost.
  EXPECT_EQ(0, y.targetLitres);
  EXPECT_EQ(0, y.targetCost);
  EXPECT_DOUBLE_EQ(y.cost, y.saving);
  // An economy of 0, as from a log without a step, is likewise given no cost.
  EXPECT_EQ(0, EcoYearly(p, 0).cost);
}

// Adds a ranking viewer to the shared host. Tests put settings, logo files and logs in place first
// and then call Viewer(), which makes the plug-in object and the form on first use.
class EcoRankViewer : public FuelwiseRun {
 protected:
  void SetUp() override {
    FuelwiseRun::SetUp();
    // The history file and the logos live in this folder. The viewer does not make it itself, as
    // the test with the missing folder shows.
    std::filesystem::create_directories(DataFolder());
    LoadFuelwiseTexts(1);
  }
  std::filesystem::path DataFolder() const { return folder.Path() / "data" / "Data"; }
  std::filesystem::path RankList() const { return DataFolder() / "EcoRankList.txt"; }
  // Writes the rows as a log the viewer can read: the header line, then one formatted line a row.
  // Each call overwrites the same drive.csv, so only the last log exists.
  std::string WriteLog(const std::vector<TEcoLogValues>& rows) {
    std::string text = GetHeaderLine() + "\r\n";
    for (const TEcoLogValues& v : rows) {
      TEcoLogRow row;
      row.time = v.time;
      row.distance = v.distance;
      row.speed = v.speed;
      row.acceleration = static_cast<float>(v.acceleration);
      text += FormatEcoLogRow(row) + "\r\n";
    }
    const std::string file = folder.File("drive.csv");
    // Binary mode keeps the CR LF pairs as written. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // After viewer.reset() the next call builds a new form on the same plug-in object.
  TFormCO2Output2& Viewer() {
    if (!plugin) Load();
    if (!viewer) viewer = Create<TFormCO2Output2>(nullptr, *plugin);
    return *viewer;
  }
  void TearDown() override {
    // The form was made with a reference to the plug-in object, which the base TearDown destroys,
    // so the form has to go first.
    viewer.reset();
    FuelwiseRun::TearDown();
  }
  Owned<TFormCO2Output2> viewer;
};

TEST_F(EcoRankViewer, TheFirstResultSeedsTheHistoryAndShowsItsPlace) {
  Setting("prmNenpi", "0");
  Setting("prmPenartyHiayutu", "0");
  TFormCO2Output2& v = Viewer();
  v.CalcImmediatry(WriteLog(Steady(20, 36)));
  const std::vector<std::string> lines = Lines(RankList());
  ASSERT_EQ(101u, lines.size());
  EXPECT_EQ("0", lines[0]);
  EXPECT_EQ("99", lines[99]);
  EXPECT_EQ("100", lines[100]);
  EXPECT_EQ("1.0", v.LabelPrize->GetCaption());
  EXPECT_EQ("Rank A", v.LabelLank->GetCaption());
  EXPECT_EQ(clBlue, v.LabelPrize->GetFont().Color);
  EXPECT_EQ("100 Pt", v.LabelTotalPt->GetCaption());
  EXPECT_EQ("100.00 Pt", v.LabelTotalNenpiPt->GetCaption());
  EXPECT_EQ("17.24 km/L", v.LabelTotalNenpi->GetCaption());
  EXPECT_EQ("0 times", v.LabelPenaltyOverAcc->GetCaption());
  EXPECT_EQ("*note : result for 5,000km per year.", v.lblp3_note->GetCaption());
  EXPECT_EQ("290", v.LabelGasPerYear->GetCaption());  // 5000 / 17.24
  // No target: the whole yearly cost would be saved.
  EXPECT_EQ(v.LabelGasFeePerYear->GetCaption(), v.LabelOtokuKingaku->GetCaption());
  EXPECT_EQ("*note : 1L of gasoline = 115.05$", v.lblp4_gasolinePriceNote->GetCaption());
  EXPECT_EQ("Date  2026/03/04 05:06:07", v.lbl_datetime->GetCaption());
  EXPECT_EQ(21, v.SeriesSpeed->Count());
  // 21 rows less four at each end leave 13 smoothed points, while the speed series keeps them all.
  EXPECT_EQ(13, v.SeriesCO2->Count());

  // The next one ranks against all 101 and is kept after them.
  v.CalcImmediatry(WriteLog(Steady(20, 36)));
  EXPECT_EQ(102u, Lines(RankList()).size());
  // The earlier 100 ties with this one, so the place is 2 of 102, about 2.0 percent.
  EXPECT_EQ(FormatFloat("0.0", 2.0 / 102 * 100), v.LabelPrize->GetCaption());
}

TEST_F(EcoRankViewer, AMissingHistoryFolderStopsAfterTheScore) {
  // SetUp made the folder; without it the history file cannot be written, and a message naming
  // that file is expected.
  std::filesystem::remove_all(DataFolder());
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  responder.Expect(TZqDialogKind::Message, "EcoRankList.txt", [](TZqDialog& d) { d.Result = mrOk; });
  TFormCO2Output2& v = Viewer();
  v.CalcImmediatry(WriteLog(Steady(20, 36)));
  responder.CheckAllAnswered();
  // The rank comes from the score alone and is already shown, while the place and the date stay
  // blank because they follow the history step.
  EXPECT_EQ("Rank A", v.LabelLank->GetCaption());
  EXPECT_EQ("", v.LabelPrize->GetCaption());
  EXPECT_EQ("", v.lbl_datetime->GetCaption());
  EXPECT_FALSE(std::filesystem::exists(DataFolder()));
}

TEST_F(EcoRankViewer, AWrongFileLeavesTheHistoryAlone) {
  const std::string file = folder.File("other.csv");
  std::ofstream(file, std::ios::binary) << "a,b\r\n1,2\r\n";
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  // One message is scripted for two calls: the file with foreign columns asks for it, the missing
  // file does not.
  responder.ExpectMessage("not an ECO Drive log", mrOk);
  Viewer().CalcImmediatry(file);
  Viewer().CalcImmediatry(folder.File("missing.csv"));
  responder.CheckAllAnswered();
  // Not even the seeds are written, so a rejected log leaves no trace in the ranking.
  EXPECT_FALSE(std::filesystem::exists(RankList()));
}

TEST_F(EcoRankViewer, LogosBlendByTheirKind) {
  // Alpha: half-transparent red over the sheet; a transparent colour: the
  // sheet through red, blue opaque; a JPEG: opaque.
  auto logoPixel = [&](int x, int y) {
    TFormCO2Output2& v = Viewer();
    v.Show();
    TBitmap& sheet = v.Image1->GetPicture().GetBitmap();
    // The logo's top left corner lies 338 pixels from the right edge of the sheet and 59 from the
    // bottom; x and y count from there.
    return sheet.GetPixel(sheet.GetWidth() - 338 + x, sheet.GetHeight() - 59 + y);
  };
  auto paper = [&] {
    Viewer().Show();
    TBitmap& sheet = Viewer().Image1->GetPicture().GetBitmap();
    // One pixel left of the logo, this reads the bare sheet, which serves as the background colour
    // in the blend checks.
    return sheet.GetPixel(sheet.GetWidth() - 338 - 1, sheet.GetHeight() - 59);
  };
  // Dropping the form makes the next Viewer() call build a new one, which then meets the logo
  // files as they are at that moment.
  auto reload = [&] { viewer.reset(); };

  // The two pixels are stretched over the logo's area, so x = 10 falls in the red half and x = 200
  // in the blue one.
  TBitmap half(2, 1);
  half.SetPixel(0, 0, {255, 0, 0, 128});
  half.SetPixel(1, 0, {0, 0, 255, 255});
  half.SaveToFile((DataFolder() / "ECODriveResultLogo.png").string());
  reload();
  const TRGBA under = paper();
  TRGBA p = logoPixel(10, 10);
  // Alpha 128 weighs red with 128 / 255 and the sheet with 127 / 255. A sheet green of 255 would
  // become 127; the tolerance of 1 allows for rounding.
  EXPECT_NEAR((255 * 128 + under.R * 127) / 255, p.R, 1);
  EXPECT_NEAR(under.G * 127 / 255, p.G, 1);
  EXPECT_EQ(255, p.A);
  p = logoPixel(200, 10);
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), p);

  std::filesystem::copy_file(std::filesystem::path(TV_TEST_DATA) / "logo_transparent_red.png",
                             DataFolder() / "ECODriveResultLogo.png", std::filesystem::copy_options::overwrite_existing);
  reload();
  EXPECT_EQ(under, logoPixel(10, 10));                         // red: transparent
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), logoPixel(100, 10));      // blue: opaque
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), logoPixel(10, 40));

  // A BMP comes first, and is opaque whatever its alpha.
  half.SetPixel(0, 0, {255, 0, 0, 0});
  // The PNG is still in the folder, so finding this red proves that the BMP is preferred.
  std::ofstream((DataFolder() / "ECODriveResultLogo.bmp").string(), std::ios::binary) << half.SaveToBmp();
  reload();
  EXPECT_EQ((TRGBA{255, 0, 0, 255}), logoPixel(10, 10));

  // Both other kinds must be gone, or the JPEG would not be the one chosen.
  std::filesystem::remove(DataFolder() / "ECODriveResultLogo.bmp");
  std::filesystem::remove(DataFolder() / "ECODriveResultLogo.png");
  TBitmap green(16, 16);
  green.Fill({0, 200, 0, 0});
  TJPEGImage jpeg;
  jpeg.Assign(green);
  jpeg.SaveToFile((DataFolder() / "ECODriveResultLogo.jpg").string());
  reload();
  p = logoPixel(10, 10);
  // JPEG is lossy, so the colour is compared with some room.
  EXPECT_NEAR(200, p.G, 4);
  EXPECT_LT(p.R, 8);
  EXPECT_EQ(255, p.A);
}

TEST_F(EcoRankViewer, APrintedPageHoldsTheSheetFiveTimesFromTwoHundred) {
  // Written before the form is made, so that the print button is there to be clicked.
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "DispPrintButton", true);
  TFormCO2Output2& v = Viewer();
  v.Show();
  const std::filesystem::path pages = folder.Path() / "printer";
  // The page is 50 pixels larger than the enlarged form on the right and at the bottom, which
  // leaves white paper to check beyond it.
  SetPrinterOutput(200 + 5 * v.GetClientWidth() + 50, 200 + 5 * v.GetClientHeight() + 50, pages.string());
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  // A print dialog that is cancelled must leave no output; even the page folder is not created.
  responder.ExpectPrint(false);
  v.ButtonPrintForm->Click();
  EXPECT_FALSE(std::filesystem::exists(pages));

  responder.ExpectPrint(true);
  v.ButtonPrintForm->Click();
  responder.CheckAllAnswered();
  const std::vector<std::string>& files = Printer()->GetPrintedFiles();
  ASSERT_FALSE(files.empty());
  TBitmap page;
  page.LoadFromFile(files.back());
  Owned<TBitmap> sheet = v.GetFormImage();
  EXPECT_EQ((TRGBA{255, 255, 255, 255}), page.GetPixel(199, 199));
  for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 50}, std::pair{640 - 300, 660 - 30}, std::pair{639, 659}}) {
    TRGBA expected = sheet->GetPixel(x, y);
    // The printed page is opaque, so the form's own alpha is left out of the comparison.
    expected.A = 255;
    EXPECT_EQ(expected, page.GetPixel(200 + 5 * x, 200 + 5 * y)) << x << "," << y;
    // Each form pixel becomes a 5 by 5 block. For x = 5 it covers 225 to 229, and checking its
    // first and last corner catches both a shift and a wrong scale.
    EXPECT_EQ(expected, page.GetPixel(200 + 5 * x + 4, 200 + 5 * y + 4)) << x << "," << y;
  }
  // The form is 640 by 660, so its blocks end at 3399 and 3499; this is the first pixel past them.
  EXPECT_EQ((TRGBA{255, 255, 255, 255}), page.GetPixel(200 + 5 * 640, 200 + 5 * 660));
  // The printer is shared by the whole program, while the page folder belongs to this test, so the
  // output is pointed elsewhere at the end.
  SetPrinterOutput(4961, 7016, "");
}

TEST_F(EcoRankViewer, ItsEventsReachOtherPlugInsAndASaveOpensItByTheViewerType) {
  Setting("prmNenpi", "0");
  globalEnvironment->WriteIntegerTo(FUELWISE_SECTION, "", "EcoViewerType", 1);
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "DispPrintButton", true);
  std::vector<std::string> heard;
  // Only the address matters: it identifies the hooks so that they can be removed together.
  const int listener = 0;
  HookEvent<ZqEvent::RankingViewerShown>(&host, &listener, [&](TCustomForm* form) { heard.push_back("193 " + form->GetName()); });
  HookEvent<ZqEvent::RankingViewerClosed>(&host, &listener, [&](TCustomForm* form) { heard.push_back("194 " + form->GetName()); });
  TAPlugin& p = Load();
  Drive();
  p.LogStartClick();
  // Twenty steps of 0.05 seconds record one second of driving.
  Steps(20);
  p.LogSaveClick();
  // Runs the work queued for the main thread; the viewer is looked for only after that.
  CheckSynchronize();
  ASSERT_NE(nullptr, p.RankingViewer());
  EXPECT_EQ(nullptr, p.AnalysisViewer());
  TFormCO2Output2& v = *p.RankingViewer();
  EXPECT_TRUE(v.GetVisible());
  EXPECT_TRUE(v.ButtonPrintForm->GetVisible());
  EXPECT_EQ(101u, Lines(RankList()).size());
  v.ButtonClose->Click();
  EXPECT_FALSE(v.GetVisible());
  EXPECT_EQ((std::vector<std::string>{"193 FormCO2Output2", "194 FormCO2Output2"}), heard);
  // The handlers hold a reference to the local list, and the host outlives this function, so they
  // must be unhooked before it returns.
  UnhookEvents(&host, &listener);
}

}  // namespace
