// Writing a cloud as a text point file: the lines against an expected file,
// columns and separators, the way back to the file's own coordinates, and
// failures that must leave the old file and the recoloured mark alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FileSizeLimit.h"
#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "pclCloudTestFiles.h"
#include "io/pclPointCloudExport.h"

namespace fs = std::filesystem;

namespace {

// Hands the cloud the given points and comment lines, as a reader would.
class pclGivenPointsReaderClass : public pclCustomPCLReaderClass {
 public:
  pclGivenPointsReaderClass(pclPointCloudProxyClass* aCloud, std::vector<pclFilePoint> aPoints,
                            std::vector<std::string> aComments)
      : pclCustomPCLReaderClass(aCloud), p_Points(std::move(aPoints)), p_Comments(std::move(aComments)) {}

 protected:
  void DoLoadFromFile(const std::string&) override {
    auto volume = Create<ZqBoundingVolumeCalculatorClass>();
    for (const pclFilePoint& p : p_Points) volume->AddPoint(p.Pos);
    CreateInstance(volume->GetVolume());
    for (const pclFilePoint& p : p_Points) {
      AddPoint(pclPointDataType{ToPoint3S(p.Pos), {p.Color.r, p.Color.g, p.Color.b, 255}});
      AddVolume(p.Pos);
    }
    for (const std::string& c : p_Comments) AddComment(c);
  }

 private:
  std::vector<pclFilePoint> p_Points;
  std::vector<std::string> p_Comments;
};

// A cloud whose stored points are those given (no shift, scale or centring
// to undo) with two comment lines.
Owned<pclPointCloudProxyClass> GivenCloud(const std::vector<pclFilePoint>& aPoints) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.ColOrder = {6, 5, 4, 3, 2, 1};
  cloud->SetFileFormat(format);
  auto reader = Create<pclGivenPointsReaderClass>(cloud.get(), aPoints,
                                                  std::vector<std::string>{"# Survey north, Stra\xC3\x9F" "e 7",
                                                                           "# second comment"});
  reader->LoadFromFile("given");
  return cloud;
}

const std::vector<pclFilePoint> kThree = {{{12.3456, 7.89, 1.2345}, {255, 128, 0}},
                                          {{-0.5, 100, 0}, {0, 0, 255}},
                                          {{3.1416, -2.7183, 1000.125}, {17, 34, 51}}};

// The export settings of the example: columns 1 to 6, 4 and 0 decimals,
// colours 0 to 255.
Owned<pclExportFileFormatSettingClass> ExampleSettings(pclSeparatorType aSeparator) {
  auto settings = Create<pclExportFileFormatSettingClass>();
  settings->SetUsesImportSettings(false);
  settings->SetColOrder({1, 2, 3, 4, 5, 6});
  settings->SetSeparator(aSeparator);
  settings->SetColorStrengthMin(0);
  settings->SetColorStrengthMax(255);
  settings->SetPointDecimalPlace(4);
  settings->SetColorDecimalPlace(0);
  return settings;
}

std::string Golden() {
  return pclReadWholeFile(fs::path(TV_TEST_DATA) / "export_comma.txt");
}

// The golden text with the commas of its point lines replaced.
std::string GoldenWith(char aSeparator) {
  std::string text = Golden();
  const size_t points = text.find("\r\n12.");
  for (size_t i = points; i < text.size(); ++i)
    if (text[i] == ',') text[i] = aSeparator;
  return text;
}

// How many entries of aFolder have aName in their name.
int CountNamed(const fs::path& aFolder, const std::string& aName) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(aFolder))
    if (entry.path().filename().string().find(aName) != std::string::npos) ++n;
  return n;
}

}  // namespace

TEST(pclPointCloudExport, TheLinesAreTheCommentsThenOneLinePerPoint) {
  TZqTestHost host;
  auto cloud = GivenCloud(kThree);
  cloud->SetColorMapProcessed(true);
  const fs::path file = host.Folder().Path() / "new" / "folders" / "north.csv";
  ZqProgressLog().Clear();
  cloud->SaveToFile(file.string(), *ExampleSettings(pclSeparatorType::_stCOMMA), host->CreateProgressDialog());
  EXPECT_EQ(pclReadWholeFile(file), Golden());
  EXPECT_FALSE(cloud->GetColorMapProcessed());
  const std::vector<TZqProgressEntry> progress = ZqProgressLog().Entries();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().Percent, 100);

  // Written again over the first file, with other separators.
  const struct {
    pclSeparatorType separator;
    char character;
  } separators[] = {{pclSeparatorType::_stTAB, '\t'}, {pclSeparatorType::_stSPACE, ' '}};
  for (const auto& s : separators) {
    cloud->SaveToFile(file.string(), *ExampleSettings(s.separator), nullptr);
    EXPECT_EQ(pclReadWholeFile(file), GoldenWith(s.character));
  }
  EXPECT_FALSE(fs::exists(file.string() + ".writing"));

  // With the import settings the cloud's own columns are taken.
  auto own = ExampleSettings(pclSeparatorType::_stCOMMA);
  own->SetUsesImportSettings(true);
  cloud->SaveToFile(file.string(), *own, nullptr);
  EXPECT_NE(pclReadWholeFile(file).find("\r\n0,128,255,1.2345,7.8900,12.3456\r\n"), std::string::npos);
}

TEST(pclPointCloudExport, ColumnsOfALine) {
  const TPoint3D p{1.5, -2.25, 3};
  const TColor3B c{10, 20, 30};
  struct Case {
    const char* what;
    pclColOrderType columns;
    pclSeparatorType separator;
    std::string line;
    bool keepColumnNumbers = false;
  };
  const std::vector<Case> cases = {
      {"in order", {1, 2, 3, 4, 5, 6}, pclSeparatorType::_stCOMMA, "1.50,-2.25,3.00,10,20,30"},
      {"reversed", {6, 5, 4, 3, 2, 1}, pclSeparatorType::_stCOMMA, "30,20,10,3.00,-2.25,1.50"},
      {"column 0 leaves values out", {0, 2, 3, 4, 5, 0}, pclSeparatorType::_stSPACE, "-2.25 3.00 10 20"},
      {"the later value of a column wins", {1, 1, 2, 2, 3, 3}, pclSeparatorType::_stTAB, "-2.25\t10\t30"},
      {"beyond 16 there is no column", {1, 2, 17, 4, 5, 6}, pclSeparatorType::_stCOMMA, "1.50,-2.25,10,20,30"},
      {"gaps close up", {16, 2, 3, 9, 10, 11}, pclSeparatorType::_stCOMMA, "-2.25,3.00,10,20,30,1.50"},
      {"a full stop", {1, 2, 3, 4, 5, 6}, pclSeparatorType::_stPERIOD, "1.50.-2.25.3.00.10.20.30"},
      {"kept column numbers", {2, 3, 4, 6, 7, 8}, pclSeparatorType::_stSPACE, "0 1.50 -2.25 3.00 0 10 20 30", true},
  };
  for (const Case& k : cases) {
    pclTextExportLayoutType layout;
    layout.ColOrder = k.columns;
    layout.Separator = k.separator;
    layout.PointDecimalPlace = 2;
    layout.KeepColumnNumbers = k.keepColumnNumbers;
    EXPECT_EQ(pclExportLine(layout, p, c), k.line) << k.what;
  }

  // Colours in another range, and numbers that read back exactly.
  pclTextExportLayoutType layout;
  layout.ColorStrengthMin = -1;
  layout.ColorStrengthMax = 1;
  layout.ColorDecimalPlace = 3;
  EXPECT_EQ(pclExportLine(layout, p, {0, 255, 128}), "1.500 -2.250 3.000 -1.000 1.000 0.004");
  layout.PointDecimalPlace = pclExactDecimals;
  layout.ColorDecimalPlace = pclExactDecimals;
  EXPECT_EQ(pclExportLine(layout, {0.1, 123456.78901234567, -1e-7}, {0, 255, 0}),
            "0.1 123456.78901234567 -1E-7 -1 1 -1");
}

TEST(pclPointCloudExport, PositionsGoBackToTheFilesCoordinates) {
  // Read centred, right-handed, scaled and shifted, then written with the
  // import columns: the file's own coordinates come back.
  TZqTempFolder folder;
  const std::string lines =
      "1000.2500 2000.5000 30.7500 10 20 30\r\n"
      "1010.0000 1990.2500 31.5000 40 50 60\r\n"
      "1005.5000 2005.0000 29.0000 70 80 90\r\n";
  pclWriteWholeFile(folder.Path() / "site.txt", lines);
  pclFileFormatDataType format = pclPlainTextFormat();
  format.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  format.ScaleFactor = {2, 0.5, 4};
  format.ShiftQuantity = {10, -20, 0.5};
  auto cloud = pclReadCloud(folder.Path() / "site.txt", format);
  ASSERT_EQ(cloud->GetNumberOfPoints(), 3);
  // Stored centred on the middle, scaled, shifted and with z turned.
  EXPECT_EQ(ToPoint3D(cloud->GetPoint(0)), (TPoint3D{(1000.25 - 1005.125) * 2 + 10, (2000.5 - 1997.625) * 0.5 - 20,
                                                     (-30.75 + 30.25) * 4 + 0.5}));

  auto settings = ExampleSettings(pclSeparatorType::_stSPACE);
  settings->SetUsesImportSettings(true);
  cloud->SaveToFile((folder.Path() / "back.txt").string(), *settings, nullptr);
  EXPECT_EQ(pclReadWholeFile(folder.Path() / "back.txt"), lines);

  // A cloud placed on scene points has plane coordinates as its centre.
  pclFileFormatDataType placed = DEFAULT_FILE_FORMAT;
  placed.UnderflowProcessing = true;
  EXPECT_EQ(pclFilePositionOf({1, 2, 3}, placed, {500, 600, 7}), (TPoint3D{501, 602, 10}));
}

TEST(pclPointCloudExport, ACloudWithoutPointsWritesItsCommentsOnly) {
  TZqTempFolder folder;
  auto cloud = GivenCloud({});
  ASSERT_EQ(cloud->GetNumberOfPoints(), 0);
  cloud->SaveToFile((folder.Path() / "empty.txt").string(), *ExampleSettings(pclSeparatorType::_stCOMMA), nullptr);
  EXPECT_EQ(pclReadWholeFile(folder.Path() / "empty.txt"), "# Survey north, Stra\xDF" "e 7\r\n# second comment\r\n");
}

TEST(pclPointCloudExport, TheHostsRecordGivesColumnsSeparatorAndColourRange) {
  TZqTempFolder folder;
  auto cloud = GivenCloud(kThree);
  pclFileFormatExType format;
  format.ColOrder[0] = 3;
  format.ColOrder[2] = 1;
  format.Separator = pclSeparatorExType::_stTAB;
  format.ColorStrengthMin = 0;
  format.ColorStrengthMax = 510;
  format.CoordinateSystem = pclCoordinateSystemExType::_csRightHanded;  // not used by the export
  cloud->infSavePointsFromFileEx((folder.Path() / "host.txt").string(), format, true);
  const std::string text = pclReadWholeFile(folder.Path() / "host.txt");
  EXPECT_NE(text.find("\r\n1.2345\t7.8900\t12.3456\t510\t256\t0\r\n"), std::string::npos) << text;
}

TEST(pclPointCloudExport, AFileThatCannotBeWrittenLeavesTheOldOneAndTheMark) {
  TZqTempFolder folder;
  auto cloud = GivenCloud(kThree);
  cloud->SetColorMapProcessed(true);
  auto settings = ExampleSettings(pclSeparatorType::_stCOMMA);

  // A folder that cannot be made: a file stands in its place.
  pclWriteWholeFile(folder.Path() / "plain", "not a folder");
  EXPECT_THROW(cloud->SaveToFile((folder.Path() / "plain" / "x.txt").string(), *settings, nullptr), EZqError);
  EXPECT_TRUE(cloud->GetColorMapProcessed());

  // A file whose new content cannot be written keeps the old content.
  const fs::path file = folder.Path() / "kept.txt";
  pclWriteWholeFile(file, "old points\r\n");
  {
    TZqFileSizeLimit full(0);
    EXPECT_THROW(cloud->SaveToFile(file.string(), *settings, nullptr), EZqError);
  }
  EXPECT_EQ(pclReadWholeFile(file), "old points\r\n");
  EXPECT_TRUE(cloud->GetColorMapProcessed());

  // A cloud whose points are not loaded has nothing to write.
  cloud->ClearInstance();
  EXPECT_THROW(cloud->SaveToFile(file.string(), *settings, nullptr), EZqError);
  EXPECT_EQ(pclReadWholeFile(file), "old points\r\n");
}

// The export writes through a new file of its own beside the target: a link
// planted under the names a temporary file once had is never followed, and
// two exports of one file each replace it whole.
TEST(pclPointCloudExport, ALinkPlantedBesideTheTargetIsNeverFollowed) {
  TZqTestHost host;
  auto cloud = GivenCloud(kThree);
  const fs::path folder = host.Folder().Path();
  const fs::path victim = folder / "victim.txt";
  pclWriteWholeFile(victim, "precious");
  for (const char* name : {"north.csv", "north.pcb"})
    for (const char* planted : {".writing", ".tmp", ".part"})
      fs::create_symlink(victim, folder / (std::string(name) + planted));
  cloud->SaveToFile((folder / "north.csv").string(), *ExampleSettings(pclSeparatorType::_stCOMMA), nullptr);
  pclExportPointsAsPCB(*cloud, (folder / "north.pcb").string(), nullptr);
  EXPECT_EQ(pclReadWholeFile(folder / "north.csv"), Golden());
  EXPECT_EQ(pclReadWholeFile(victim), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "north.pcb")));
  auto again = Create<pclPointCloudProxyClass>(nullptr);
  again->SetFilename((folder / "north.pcb").string());
  ASSERT_TRUE(again->EnsureRealSubject(nullptr));
  EXPECT_EQ(again->GetNumberOfPoints(), 3);
  EXPECT_EQ(CountNamed(folder, "north."), 2 + 6);
}

TEST(pclPointCloudExport, TwoExportsOfOneFileEachReplaceItWhole) {
  TZqTestHost host;
  auto cloudOf = [](int aCount, double aStep) {
    std::vector<pclFilePoint> points;
    for (int i = 0; i < aCount; ++i)
      points.push_back({{i * aStep, 1 + i * aStep, 2 - i * aStep}, {uint8_t(i), uint8_t(i / 3), 7}});
    return GivenCloud(points);
  };
  Owned<pclPointCloudProxyClass> clouds[2] = {cloudOf(30000, 0.25), cloudOf(20000, 0.5)};
  const pclTextExportLayoutType layout;
  const fs::path folder = host.Folder().Path();
  std::string alone[2];
  for (int k = 0; k < 2; ++k) {
    const fs::path file = folder / ("alone" + std::to_string(k) + ".txt");
    pclWritePointsAsText(*clouds[k], file.string(), layout, nullptr);
    alone[k] = pclReadWholeFile(file);
    fs::remove(file);
  }
  ASSERT_NE(alone[0], alone[1]);
  const fs::path file = folder / "both.txt";
  for (int round = 0; round < 4; ++round) {
    std::string errors[2];
    std::thread writers[2];
    for (int k = 0; k < 2; ++k)
      writers[k] = std::thread([&, k] {
        try {
          pclWritePointsAsText(*clouds[k], file.string(), layout, nullptr);
        } catch (const std::exception& e) {
          errors[k] = e.what();
        }
      });
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(errors[0] + errors[1], "") << round;
    const std::string text = pclReadWholeFile(file);
    EXPECT_TRUE(text == alone[0] || text == alone[1]) << round << ": " << text.size() << " bytes";
    EXPECT_EQ(CountNamed(folder, "both.txt"), 1) << round;
  }
}
