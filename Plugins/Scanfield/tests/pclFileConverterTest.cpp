// Batch conversion of point files to PCB through temporary clouds of the
// model: what the PCB files hold, where they go, and how unreadable sources
// and unwritable targets are met.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "model/PointCloudModel.h"
#include "TestHost.h"
#include "io/pclFileConverter.h"
#include "pclLASTestFile.h"
#include "windows/pclWindowUtils.h"

namespace fs = std::filesystem;

namespace {

using PointRecord = std::tuple<float, float, float, int, int, int>;

// A cloud's points with their colours, in a fixed order: stores need not
// keep the order in which points came.
std::vector<PointRecord> Points(pclPointCloudProxyClass& aCloud) {
  // Floats are compared exactly here, without a tolerance, so two lists are equal only if each
  // coordinate came back bit for bit in value. Duplicate points stay in the list, so a lost or
  // doubled point shows up too.
  std::vector<PointRecord> points;
  for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) {
    const GLPointType3 p = aCloud.GetPoint(i);
    const TColor3B c = aCloud.GetPixel(i);
    points.emplace_back(p.x, p.y, p.z, c.r, c.g, c.b);
  }
  std::sort(points.begin(), points.end());
  return points;
}

// The steps of the progress log, without the percentages.
std::vector<std::string> ProgressSteps() {
  // Keeps the Execute, Section and Finish entries in log order. How many percentage entries lie
  // between them depends on how often a reader reports, so they would make an exact comparison
  // useless.
  std::vector<std::string> steps;
  for (const TZqProgressEntry& e : ZqProgressLog().Entries())
    if (e.Step != TZqProgressStep::Progress) steps.push_back(e.Describe());
  return steps;
}

// Gives each test a new project in a temporary folder with two sources in it: kerb.csv, copied
// from the test data, and field.las, written point by point. Members are destroyed in reverse
// order of declaration, so the converter goes before the model it was given, and both go before
// the host.
class FileConverter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this, so TearDown has to take it away again before the fixture is
    // destroyed.
    pclSetMessageBoxHandler([this](pclMsgDlgType aType, const std::string& aText) {
      boxes.push_back({aType, aText});
    });
    host->NewProject("Site");
    folder = host.Folder().Path() / "scans";
    fs::create_directories(folder);
    text = (folder / "kerb.csv").string();
    // A copy, because the converter by default writes its output beside the source and would
    // otherwise write into the test data.
    fs::copy_file(std::string(TV_TEST_DATA) + "/convert/kerb.csv", text);
    lasTestFile las;
    las.Format = 2;
    las.Offset[0] = 500000;
    // X runs from 500000 to 500043.5, Y falls from 100 to 92.75 and Z cycles through 7 to 10. Red
    // climbs to 58000, green falls to 36535 and blue ends at 2900, so all of them stay within 16
    // bits.
    for (int i = 0; i < 30; ++i)
      las.Points.push_back({500000 + i * 1.5, 100 - i * 0.25, 7.0 + (i % 4), 0, static_cast<uint16_t>(i * 2000),
                            static_cast<uint16_t>(65535 - i * 1000), static_cast<uint16_t>(i * 100), 0});
    lasFile = (folder / "field.las").string();
    las.Write(lasFile);
    model = Create<PointCloudModelClass>(nullptr);
    converter = Create<pclFileConverterClass>(model.get());
    // Entries logged while the project was set up must not count as steps of the conversion.
    ZqProgressLog().Clear();
  }
  void TearDown() override { pclSetMessageBoxHandler(nullptr); }

  // The points of a file read as the model's clouds read it.
  std::vector<PointRecord> Read(const std::string& aFile) {
    // Loads through a cloud of the same model that the converter uses. A failed load is recorded
    // but does not stop the test; the points that did arrive are still returned.
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    cloud->SetFilename(aFile);
    EXPECT_TRUE(cloud->EnsureRealSubject(nullptr)) << aFile;
    EXPECT_TRUE(cloud->IsLoadComplete()) << aFile;
    std::vector<PointRecord> points = Points(*cloud);
    // The points were copied out above. Deleting the cloud brings the model back to the count it
    // had, so a later check for leftover clouds sees just those of the converter.
    model->DeletePointCloud(cloud);
    return points;
  }

  struct Box {
    pclMsgDlgType type;
    std::string text;
  };
  // Collects what would have been shown to the user. An empty list after a run proves that
  // failures were not put in a message box.
  std::vector<Box> boxes;
  TZqTestHost host;
  fs::path folder;
  std::string text, lasFile;
  Owned<PointCloudModelClass> model;
  Owned<pclFileConverterClass> converter;
};

}  // namespace

TEST_F(FileConverter, TextAndLasFilesBecomePcbFilesBesideThemThatReadBackEqual) {
  // The sources are read before the conversion, so the PCB files are held against what a direct
  // load gives and not against values repeated in the test.
  const std::vector<PointRecord> fromText = Read(text);
  const std::vector<PointRecord> fromLas = Read(lasFile);
  // Without these sizes two empty lists would compare equal, and a reader that loads nothing would
  // pass.
  ASSERT_EQ(fromText.size(), 40u);
  ASSERT_EQ(fromLas.size(), 30u);
  ZqProgressLog().Clear();

  converter->AddSrcFilename(text);
  converter->AddSrcFilename(lasFile);
  EXPECT_TRUE(converter->Execute());

  EXPECT_EQ(model->GetNumberOfPointClouds(), 0);  // the temporary clouds are gone
  EXPECT_EQ(Read((folder / "kerb.pcb").string()), fromText);
  EXPECT_EQ(Read((folder / "field.pcb").string()), fromLas);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileConverter, TheProgressDialogShowsTwoSectionsAFile) {
  converter->AddSrcFilename(text);
  converter->AddSrcFilename(lasFile);
  converter->Execute();
  // Two files with a loading and a writing section each make the 4 sections that are announced
  // before the first file is opened.
  EXPECT_EQ(ProgressSteps(), (std::vector<std::string>{
                                 "Execute \"Convert\" (4 sections, false)",
                                 "Section \"loading... kerb.csv\"",
                                 "Section \"writing... kerb.csv\"",
                                 "Section \"loading... field.las\"",
                                 "Section \"writing... field.las\"",
                                 "Finish (true)",
                             }));
  // Reading and writing report their progress to the same dialog.
  const std::vector<TZqProgressEntry> entries = ZqProgressLog().Entries();
  // There are four sections, so more than four entries mean that at least one of them reports more
  // than once while it runs.
  EXPECT_GT(std::count_if(entries.begin(), entries.end(),
                          [](const TZqProgressEntry& e) { return e.Step == TZqProgressStep::Progress; }),
            4);
  EXPECT_FALSE(host->CreateProgressDialog()->IsRunning());
}

TEST_F(FileConverter, ASourceThatCannotBeReadIsReportedAndTheOthersStillConvert) {
  const std::vector<PointRecord> fromText = Read(text);
  const std::string gone = (folder / "gone.csv").string();
  const std::string broken = (folder / "broken.las").string();
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the converter opens it. Its 6 bytes are far too few for a LAS header.
  std::ofstream(broken) << "1,2,3\n";
  converter->AddSrcFilename(gone);
  converter->AddSrcFilename(broken);
  converter->AddSrcFilename(text);
  // Read above has used the progress log as well; its entries have to go before the steps are
  // compared.
  ZqProgressLog().Clear();

  EXPECT_FALSE(converter->Execute());

  EXPECT_EQ(model->GetNumberOfPointClouds(), 0);
  EXPECT_EQ(Read((folder / "kerb.pcb").string()), fromText);
  EXPECT_FALSE(fs::exists(folder / "gone.pcb"));
  EXPECT_FALSE(fs::exists(folder / "broken.pcb"));
  EXPECT_TRUE(boxes.empty());
  const std::vector<std::string>& messages = converter->Messages();
  // One message for each failed source, in the order they were added. The assertion stops the test
  // before the indexing below if one is absent.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Not found point cloud file.\r\n'" + gone + "'");
  EXPECT_NE(messages[1].find("\r\n'" + broken + "'"), std::string::npos) << messages[1];
  // The 4 stands for the line break of two characters and the two quotes around the name, so a
  // greater length means that some reason text precedes them.
  EXPECT_GT(messages[1].size(), broken.size() + 4);  // the reader's reason comes first
  // Three sources announce 6 sections, but a source that fails to load gets no writing section, so
  // only 4 are begun. The dialog still finishes with true although Execute returns false.
  EXPECT_EQ(ProgressSteps(), (std::vector<std::string>{
                                 "Execute \"Convert\" (6 sections, false)",
                                 "Section \"loading... gone.csv\"",
                                 "Section \"loading... broken.las\"",
                                 "Section \"loading... kerb.csv\"",
                                 "Section \"writing... kerb.csv\"",
                                 "Finish (true)",
                             }));
}

TEST_F(FileConverter, AChosenOutputFolderTakesEveryFile) {
  // Only the last extension is replaced: scan.x.txt becomes scan.x.pcb, the dot in the folder b.c
  // is left alone, and a name without an extension gains one. The names are worked out as text, so
  // none of these paths has to exist.
  struct Case {
    pclConvOutputFolderMethodType method;
    std::string source, target;
  } cases[] = {
      {pclConvOutputFolderMethodType::_pclOM_SameAsInputFileFolder, "/a/b/scan.las", "/a/b/scan.pcb"},
      {pclConvOutputFolderMethodType::_pclOM_SameAsInputFileFolder, "/a/b.c/scan.x.txt", "/a/b.c/scan.x.pcb"},
      {pclConvOutputFolderMethodType::_pclOM_SameAsInputFileFolder, "/a/scan", "/a/scan.pcb"},
      {pclConvOutputFolderMethodType::_pclOM_SpecifyOutputFolder, "/a/b/scan.las", "/out/scan.pcb"},
      {pclConvOutputFolderMethodType::_pclOM_SpecifyOutputFolder, "scan.pcb", "/out/scan.pcb"},
  };
  // Set before the first three cases too, which shows that the folder is ignored while the method
  // is to write beside the source.
  converter->SetOutputDirectry("/out");
  for (const Case& c : cases) {
    converter->SetFolderMethod(c.method);
    EXPECT_EQ(converter->OutputFilename(c.source), c.target) << c.source;
  }

  const fs::path out = host.Folder().Path() / "converted";
  fs::create_directories(out);
  converter->SetFolderMethod(pclConvOutputFolderMethodType::_pclOM_SpecifyOutputFolder);
  converter->SetOutputDirectry(out.string());
  converter->AddSrcFilename(text);
  converter->AddSrcFilename(lasFile);
  EXPECT_TRUE(converter->Execute());
  EXPECT_TRUE(fs::exists(out / "kerb.pcb"));
  EXPECT_TRUE(fs::exists(out / "field.pcb"));
  // The chosen folder replaces the source's folder; no second copy is left beside the source.
  EXPECT_FALSE(fs::exists(folder / "kerb.pcb"));
}

TEST_F(FileConverter, AFileThatCannotBeWrittenEndsTheRunWithoutLeavingItsCloudOrTheDialogBehind) {
  converter->SetFolderMethod(pclConvOutputFolderMethodType::_pclOM_SpecifyOutputFolder);
  converter->SetOutputDirectry((folder / "no such folder").string());
  converter->AddSrcFilename(text);
  converter->AddSrcFilename(lasFile);
  // A write failure is thrown out of Execute, unlike a read failure, which is collected in
  // Messages while the run goes on.
  try {
    converter->Execute();
    ADD_FAILURE() << "no error";
  } catch (const EZqError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file. '" + (folder / "no such folder" / "kerb.pcb").string() + "'");
  }
  EXPECT_EQ(model->GetNumberOfPointClouds(), 0);
  // The dialog is finished even though the exception leaves Execute early.
  EXPECT_EQ(ProgressSteps().back(), "Finish (true)");
  // The four are Execute, loading and writing of kerb.csv, and Finish.
  EXPECT_EQ(ProgressSteps().size(), 4u);  // the second file was not begun
  EXPECT_FALSE(host->CreateProgressDialog()->IsRunning());
}

TEST_F(FileConverter, TheSourcesAreCountedFromOne) {
  EXPECT_THROW(Create<pclFileConverterClass>(nullptr), EZqAssertionFailed);
  // Adding a name does not touch the disk, so files that do not exist serve here.
  converter->AddSrcFilename("a.las");
  converter->AddSrcFilename("b.csv");
  EXPECT_EQ(converter->GetNumberOfNodes(), 2);
  EXPECT_EQ(converter->GetSrcFilename(1), "a.las");
  EXPECT_EQ(converter->GetSrcFilename(2), "b.csv");
  // Valid indexes run from 1 to the count, here 2. Both neighbours, 0 and 3, must throw.
  EXPECT_THROW(converter->GetSrcFilename(0), pclListIndexError);
  EXPECT_THROW(converter->GetSrcFilename(3), pclListIndexError);
  converter->Clear();
  EXPECT_EQ(converter->GetNumberOfNodes(), 0);
  // An empty list counts as success and still opens and finishes the dialog, with 0 sections.
  EXPECT_TRUE(converter->Execute());
  EXPECT_EQ(ProgressSteps(), (std::vector<std::string>{"Execute \"Convert\" (0 sections, false)", "Finish (true)"}));
}
