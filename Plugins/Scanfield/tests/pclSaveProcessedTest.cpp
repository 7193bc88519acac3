// Writing recoloured clouds back: each in its own format, the old file kept
// under a free name, the cloud reading its new colours back afterwards, and
// nothing changed when the writing cannot be done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "TestHost.h"
#include "pclCloudTestFiles.h"
#include "pclLASTestFile.h"
#include "io/pclPCBWriter.h"

namespace fs = std::filesystem;

namespace {

// Red sits in the low byte, so 7 + 256 * 8 + 65536 * 9 reads back as TColor3B{7, 8, 9}. The three
// values differ, so channels written in the wrong order would show.
constexpr uint32_t kNewColour = 7 + 256u * 8 + 65536u * 9;

std::vector<TColor3B> ColoursOf(pclPointCloudProxyClass& aCloud) {
  std::vector<TColor3B> colours;
  for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) colours.push_back(aCloud.GetPixel(i));
  return colours;
}

std::vector<TPoint3D> PointsOf(pclPointCloudProxyClass& aCloud) {
  std::vector<TPoint3D> points;
  for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) points.push_back(ToPoint3D(aCloud.GetPoint(i)));
  return points;
}

class WriteBack : public ::testing::Test {
 protected:
  // The folder belongs to the fixture object, which gtest makes anew for each test, so equal names
  // such as scan.txt do not meet.
  fs::path Path(const std::string& aName) const { return folder.Path() / aName; }

  // Recolours point 1 and writes the cloud back; answers whether its file
  // or format changed.
  bool RecolourAndSave(pclPointCloudProxyClass& aCloud, const std::string& aBasePath = {}) {
    // Setting a pixel marks the cloud as processed and a successful save clears that mark. The
    // helper checks both sides, so a test that expects a failing save has to call SaveProcessed
    // itself.
    aCloud.SetPixel(1, kNewColour);
    EXPECT_TRUE(aCloud.GetColorMapProcessed());
    const bool changed = aCloud.SaveProcessed(aBasePath, nullptr);
    EXPECT_FALSE(aCloud.GetColorMapProcessed());
    return changed;
  }

  TZqTempFolder folder;
};

}  // namespace

TEST_F(WriteBack, ATextCloudKeepsItsLayoutAndItsExactCoordinates) {
  // Columns: an id, x, y, z, an intensity, then the colours in 0..65535.
  const std::string original =
      "1,100.123,200.456,10.789,7,65535,0,0\n"
      "2,101.5,201.25,11,7,0,65535,0\n"
      "3,99.875,199.0001,9.5,7,0,0,65535\n";
  pclWriteWholeFile(Path("scan.txt"), original);
  pclFileFormatDataType format = pclPlainTextFormat();
  // Column numbers count from 1 in the order x, y, z, red, green, blue. Columns 1 and 5, the id
  // and the intensity, are therefore read by nothing.
  format.ColOrder = {2, 3, 4, 6, 7, 8};
  format.Separator = pclSeparatorType::_stCOMMA;
  format.ColorStrengthMax = 65535;
  format.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  auto cloud = pclReadCloud(Path("scan.txt"), format);
  // Taken before the save, so the points read from the new file are compared with what the
  // original file gave.
  const std::vector<TPoint3D> points = PointsOf(*cloud);

  // False, because the cloud keeps both its name and its format; only the old file moves, to
  // scan(1).txt.
  EXPECT_FALSE(RecolourAndSave(*cloud));
  EXPECT_EQ(pclReadWholeFile(Path("scan(1).txt")), original);
  EXPECT_EQ(cloud->GetFileFormat(), format);
  EXPECT_EQ(cloud->GetFilename(), Path("scan.txt").string());

  // The new file is read with the cloud's own format: the same points, the
  // new colour.
  auto again = pclReadCloud(Path("scan.txt"), format);
  EXPECT_EQ(PointsOf(*again), points);
  EXPECT_EQ(ColoursOf(*again), ColoursOf(*cloud));
  EXPECT_EQ(again->GetPixel(1), (TColor3B{7, 8, 9}));
  // The columns nothing goes to hold 0; each value is in its own column.
  const std::string text = pclReadWholeFile(Path("scan.txt"));
  // The id was 1 in the original and is not kept by the cloud, so the first row now starts with 0.
  EXPECT_EQ(text.substr(0, 2), "0,");
  // The end of the first row: intensity 0 where the original had 7, then full red scaled back to
  // 65535. Rows now end in CR LF, though the original had LF alone.
  EXPECT_NE(text.find(",0,65535,0,0\r\n"), std::string::npos) << text;

  // A second write keeps the first copy and takes the next free name.
  cloud->SetPixel(0, 0x0000FF);
  // scan(1).txt is taken, so the file of the first save goes to scan(2).txt, and its content must
  // equal the text read above.
  cloud->SaveProcessed({}, nullptr);
  EXPECT_EQ(pclReadWholeFile(Path("scan(1).txt")), original);
  EXPECT_EQ(pclReadWholeFile(Path("scan(2).txt")), text);
}

TEST_F(WriteBack, ARelativeNameIsTakenAgainstTheBaseFolder) {
  pclWriteWholeFile(Path("project/scans/north.xyz"), "1 2 3 0 0 0\n4 5 6 0 0 0\n");
  auto cloud = pclReadCloud(Path("project/scans/north.xyz"), pclPlainTextFormat());
  // From here the cloud holds a name relative to the project folder, so SaveProcessed can find the
  // file only with that folder as its base.
  cloud->ConvertToRelativePath(Path("project").string());
  ASSERT_TRUE(cloud->UseRelativePath());
  EXPECT_FALSE(RecolourAndSave(*cloud, Path("project").string()));
  EXPECT_TRUE(fs::exists(Path("project/scans/north(1).xyz")));
  auto again = pclReadCloud(Path("project/scans/north.xyz"), pclPlainTextFormat());
  EXPECT_EQ(ColoursOf(*again), ColoursOf(*cloud));
}

TEST_F(WriteBack, ATextFileWithoutColoursGetsColourColumns) {
  pclWriteWholeFile(Path("bare.xyz"), "1 2 3\n4 5 6\n7 8 9.5\n");
  pclFileFormatDataType format = pclPlainTextFormat();
  // A 0 in the column order means that the file has no such column, here for all three colours.
  format.ColOrder = {1, 2, 3, 0, 0, 0};
  auto cloud = pclReadCloud(Path("bare.xyz"), format);
  ASSERT_EQ(cloud->GetNumberOfPoints(), 3);

  // True, because the three new colour columns change the format. The caller has to keep the
  // cloud's new format, as the old one would not read the colours.
  EXPECT_TRUE(RecolourAndSave(*cloud));
  const pclFileFormatDataType now = cloud->GetFileFormat();
  // The colours follow the last coordinate column: 1, 2, 3 are joined by 4, 5, 6.
  EXPECT_EQ(now.ColOrder, (pclColOrderType{1, 2, 3, 4, 5, 6}));
  auto again = pclReadCloud(Path("bare.xyz"), now);
  EXPECT_EQ(PointsOf(*again), PointsOf(*cloud));
  EXPECT_EQ(ColoursOf(*again), ColoursOf(*cloud));
  EXPECT_EQ(again->GetPixel(1), (TColor3B{7, 8, 9}));

  // A colour range the reader does not convert becomes 0 to 255.
  pclFileFormatDataType flat = now;
  // A range from 100 to 100 has no width to scale by. The save must replace it, and it answers
  // true because the format changes with it.
  flat.ColorStrengthMin = flat.ColorStrengthMax = 100;
  auto black = pclReadCloud(Path("bare.xyz"), flat);
  EXPECT_TRUE(RecolourAndSave(*black));
  EXPECT_EQ(black->GetFileFormat().ColorStrengthMin, 0);
  EXPECT_EQ(black->GetFileFormat().ColorStrengthMax, 255);
  EXPECT_EQ(pclReadCloud(Path("bare.xyz"), black->GetFileFormat())->GetPixel(1), (TColor3B{7, 8, 9}));
}

TEST_F(WriteBack, APCBCloudIsWrittenAsPCB) {
  // The file is made by the writer from a cloud in memory, and its bytes are then read back as the
  // original to compare the kept copy with.
  auto source = Create<pclPointCloudProxyClass>(nullptr);
  source->infLoadPointAndColors({{{1, 2, 3}, {1, 1, 1}}, {{4, 5, 6}, {2, 2, 2}}, {{7, 8, 9}, {3, 3, 3}}});
  Create<pclPCBWriterClass>(source.get(), Path("site.pcb").string())->Execute();
  const std::string original = pclReadWholeFile(Path("site.pcb"));
  auto cloud = pclReadCloud(Path("site.pcb"), pclPlainTextFormat());

  EXPECT_FALSE(RecolourAndSave(*cloud));
  EXPECT_EQ(pclReadWholeFile(Path("site(1).pcb")), original);
  auto again = pclReadCloud(Path("site.pcb"), pclPlainTextFormat());
  EXPECT_EQ(PointsOf(*again), PointsOf(*cloud));
  EXPECT_EQ(ColoursOf(*again), ColoursOf(*cloud));
}

TEST_F(WriteBack, ALasFileIsNeverOverwrittenTheCloudMovesToAPCBFile) {
  lasTestFile las;
  las.Points = {{100, 200, 10, 0}, {104, 203, 11, 1000}, {102, 201, 12, 500}};
  fs::create_directories(Path("project"));
  las.Write(Path("project/survey.las").string());
  const std::string original = pclReadWholeFile(Path("project/survey.las"));
  auto cloud = pclReadCloud(Path("project/survey.las"), pclPlainTextFormat());
  cloud->ConvertToRelativePath(Path("project").string());

  // True, because both the file name and the format change. The LAS file stays where it is, so no
  // survey(1).las is needed.
  EXPECT_TRUE(RecolourAndSave(*cloud, Path("project").string()));
  EXPECT_EQ(pclReadWholeFile(Path("project/survey.las")), original);
  EXPECT_FALSE(fs::exists(Path("project/survey(1).las")));
  // The new name is still relative to the project folder, with only the extension changed.
  EXPECT_EQ(cloud->GetFilename(), "survey.pcb");
  EXPECT_TRUE(cloud->UseRelativePath());
  // Read with the format the cloud has after the save, since that is what a project would use to
  // load it again.
  auto again = pclReadCloud(Path("project/survey.pcb"), cloud->GetFileFormat());
  EXPECT_EQ(PointsOf(*again), PointsOf(*cloud));
  EXPECT_EQ(ColoursOf(*again), ColoursOf(*cloud));
}

TEST_F(WriteBack, NothingChangesWhenTheCloudCannotBeWritten) {
  pclWriteWholeFile(Path("scan.txt"), "1 2 3 0 0 0\n4 5 6 0 0 0\n");
  auto cloud = pclReadCloud(Path("scan.txt"), pclPlainTextFormat());
  cloud->SetPixel(1, kNewColour);

  // The new content cannot be written.
  {
    // The limit lasts to the end of the block, so the checks below run without it. They require
    // that a failed write leaves the old content under its own name and no copy beside it.
    TZqFileSizeLimit full(0);
    EXPECT_THROW(cloud->SaveProcessed({}, nullptr), EZqError);
  }
  EXPECT_EQ(pclReadWholeFile(Path("scan.txt")), "1 2 3 0 0 0\n4 5 6 0 0 0\n");
  EXPECT_FALSE(fs::exists(Path("scan(1).txt")));
  // The mark stays set after a failure, so the new colours still count as unsaved and the save can
  // be tried again.
  EXPECT_TRUE(cloud->GetColorMapProcessed());

  // A cloud that is not loaded has no colours to write.
  cloud->ClearInstance();
  // The mark from the earlier SetPixel is still set although the points are gone. The save must
  // throw here instead of replacing the file with an empty one.
  EXPECT_THROW(cloud->SaveProcessed({}, nullptr), EZqError);
  EXPECT_EQ(pclReadWholeFile(Path("scan.txt")), "1 2 3 0 0 0\n4 5 6 0 0 0\n");
  EXPECT_TRUE(cloud->GetColorMapProcessed());
}
