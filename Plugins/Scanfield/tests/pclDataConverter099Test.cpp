// The point-cloud data of older projects: a comma text of name=value
// entries read into a new model, with the clouds' files, column order and
// placement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "HostProject.h"
#include "model/PointCloudModel.h"
#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"
#include "project/pclDataConverter099.h"

namespace fs = std::filesystem;

namespace {


// Read in binary so that line ends reach the parser as stored. A missing file gives an empty text,
// which is reported under its name.
std::string Fixture(const std::string& aName) {
  std::ifstream file(std::string(TV_TEST_DATA) + "/legacy/" + aName,
                     std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << aName;
  return text.str();
}

// Path and placement are set before Parse because they go into the file names and origins of the
// model it builds. The caller owns the result; the reader is gone by then.
Owned<PointCloudModelClass> Parse(const std::string& aText, const std::string& aPath = "/site/",
                                  const pclModelVersion099PlacementType& aPlacement = {}) {
  Owned<pclModelVersion099ReaderClass> reader = Create<pclModelVersion099ReaderClass>(aText);
  reader->SetPath(aPath);
  reader->SetPlacement(aPlacement);
  return reader->Parse();
}

// Turns the outcome into text so that a table can compare it; "no error" stands for a parse that
// went through. Exceptions of other types pass on to the test.
std::string ErrorOf(const std::string& aText) {
  try {
    Parse(aText);
  } catch (const EZqError& e) {
    return e.what();
  }
  return "no error";
}

// Taken from the proxy's own initial format, so a change there carries over to the cases below.
const pclColOrderType kDefaultColumns = pclPointCloudProxyClass::InitialFileFormat.ColOrder;

}  // namespace

TEST(LegacySettings, AnOldProjectsTextBecomesAModelWithItsFilesColumnsAndPlacements) {
  TZqTestHost host;
  host->NewProject("Site");
  const fs::path folder = host.Folder().Path() / "old site";
  fs::create_directories(folder);
  // Saving gives the project its folder, which the loader puts in front of the clouds' names.
  host->SaveProject((folder / "site.tvp").string());
  auto& project = dynamic_cast<TZqHostProject&>(*host->GetProject());
  // With these values the loader takes 1000 from x and adds 800 + 2000 to z, where 800 is 40 * 20
  // of the grid; y stays as it is. For north.xyz that gives 0.5, 20 and 2499.75.
  project.CoordinateSystemOption().SetWorldOffset(1000, 2000);
  project.Terrain().SetGrid(10, 40, 5, 20);  // 800 m from south to north

  // Only the text is passed in: folder and offsets come from the current project, so it must be
  // set up before this call.
  Owned<PointCloudModelClass> model = LoadModelVersion099(Fixture("site-settings.txt"));
  ASSERT_EQ(model->GetNumberOfPointClouds(), 3);
  EXPECT_EQ(model->GetParent(), nullptr);
  const std::string path = folder.string() + "/";

  struct Expected {
    std::string name;
    TPoint3D origin;
    double angle;
  } expected[] = {
      {"north.xyz", {1000.5 - 1000, 20, -300.25 + 800 + 2000}, DegToRad(90)},
      {"south scan.txt", {-12 - 1000, 0.5, 40 + 800 + 2000}, DegToRad(-45.5)},
      {"east.csv", {0, 0, 0}, 0},  // no placement in the text
  };
  // Clouds are numbered from 1, the expected values from 0.
  for (int i = 1; i <= 3; ++i) {
    pclPointCloudProxyClass* cloud = model->GetPointCloud(i);
    const Expected& e = expected[i - 1];
    EXPECT_EQ(cloud->GetName(), e.name);
    EXPECT_EQ(cloud->GetFilename(), path + e.name);
    EXPECT_FALSE(cloud->UseRelativePath());
    EXPECT_EQ(cloud->GetOrigin(), e.origin) << e.name;
    EXPECT_EQ(cloud->GetAngle(), e.angle) << e.name;
    // Only the yaw and the offsets are taken.
    EXPECT_EQ(cloud->GetRollAngle(), 0);
    EXPECT_EQ(cloud->GetPitchAngle(), 0);
    EXPECT_EQ(cloud->GetScale(), (TPoint3D{1, 1, 1}));
    EXPECT_EQ(cloud->GetFileFormat().ColOrder, (pclColOrderType{2, 1, 3, 6, 5, 4})) << e.name;
    // Nothing is read until asked for.
    EXPECT_FALSE(cloud->GetHasInstance());
  }

  // A model like any other: it goes into the project as XML and comes back.
  Owned<PointCloudModelClass> back = pclReadModelFromXML(pclWriteModelToXML(*model, folder.string()));
  ASSERT_EQ(back->GetNumberOfPointClouds(), 3);
  EXPECT_EQ(back->GetPointCloud(2)->GetName(), "south scan.txt");
  EXPECT_EQ(back->GetPointCloud(2)->GetFullPathFilename(), path + "south scan.txt");
  // The origin comes back as -1012, 0.5, 2840: reading the XML does not apply the project's
  // offsets a second time.
  EXPECT_EQ(back->GetPointCloud(2)->GetOrigin(), expected[1].origin);
  EXPECT_EQ(back->GetPointCloud(1)->GetFileFormat().ColOrder, (pclColOrderType{2, 1, 3, 6, 5, 4}));
}

TEST(LegacySettings, WithoutAProjectNamesStayAsTheyAreAndNothingIsOffset) {
  TZqTestHost host;
  // Quotes keep the commas inside an entry from splitting it, and a doubled quote stands for one.
  // The placement list therefore still has quotes around its item after the first split, which
  // holds that item's own commas together.
  Owned<PointCloudModelClass> model = LoadModelVersion099(
      "\"CPPFileNames=(a.xyz)\",\"MultiObjNameOffsetXYZRotateXYZScale=(\"\"(a.xyz,1,2,3,0,0,0,1)\"\")\"");
  ASSERT_EQ(model->GetNumberOfPointClouds(), 1);
  EXPECT_EQ(model->GetPointCloud(1)->GetFilename(), "a.xyz");
  EXPECT_EQ(model->GetPointCloud(1)->GetOrigin(), (TPoint3D{1, 2, 3}));
}

TEST(LegacySettings, EntriesThatAreMissingOrNameNoCloudLeaveTheDefaults) {
  // The first number is taken from x, the other two are added to z: an entry of 1, 2, 3 becomes
  // -9, 2, 53. A cloud without an entry stays at 0, 0, 0 and gets no offset at all.
  const pclModelVersion099PlacementType placement{10, 20, 30};
  struct Case {
    const char* what;
    std::string text;
    int clouds;
    pclColOrderType columns;
    TPoint3D origin;  // of the first cloud
  } cases[] = {
      {"nothing", "", 0, {}, {}},
      {"no file names", "\"XYZRGBAtLine=(1,2,3,4,5,6)\",Other=1", 0, {}, {}},
      {"no columns, no placement", "\"CPPFileNames=(a.xyz,b.xyz)\"", 2, kDefaultColumns, {0, 0, 0}},
      {"placement of no cloud", "\"CPPFileNames=(a.xyz)\",\"MultiObjNameOffsetXYZRotateXYZScale=(\"\"(b,1,2,3)\"\")\"",
       1, kDefaultColumns, {0, 0, 0}},
      {"names in any case, blanks around entries",
       "  cppfilenames=(a.xyz) ,\r\n \"xyzrgbatline=(4, 5, 6, 1, 2, 3)\" \t"
       "\"MULTIOBJNAMEOFFSETXYZROTATEXYZSCALE=(\"\"(a.xyz,1,2,3,0,0,0,1)\"\")\"",
       1, {4, 5, 6, 1, 2, 3}, {1 - 10, 2, 3 + 30 + 20}},
      {"empty lists", "CPPFileNames=(),MultiObjNameOffsetXYZRotateXYZScale=()", 0, {}, {}},
      {"the first of two entries of a name", "CPPFileNames=(a),CPPFileNames=(b,c)", 1, kDefaultColumns, {}},
      {"a value holding '='", "\"CPPFileNames=(a=b.xyz)\"", 1, kDefaultColumns, {}},
  };
  // The entry for "b" has only four items but passes, because no cloud has that name; the same
  // short entry for an existing cloud is an error in the next test. Of two entries with one name
  // the first counts, so "(b,c)" adds no clouds.
  for (const Case& c : cases) {
    // The path has no closing slash here; the file names checked below show that one is added.
    Owned<PointCloudModelClass> model = Parse(c.text, "/site", placement);
    ASSERT_EQ(model->GetNumberOfPointClouds(), c.clouds) << c.what;
    for (int i = 1; i <= c.clouds; ++i)
      EXPECT_EQ(model->GetPointCloud(i)->GetFileFormat().ColOrder, c.columns) << c.what;
    if (c.clouds > 0) {
      EXPECT_EQ(model->GetPointCloud(1)->GetOrigin(), c.origin) << c.what;
      EXPECT_EQ(model->GetPointCloud(1)->GetFilename(), "/site/" + model->GetPointCloud(1)->GetName()) << c.what;
    }
  }
  // An entry is split at its first '=', so a later one belongs to the value.
  EXPECT_EQ(Parse("\"CPPFileNames=(a=b.xyz)\"")->GetPointCloud(1)->GetName(), "a=b.xyz");
}

TEST(LegacySettings, ColumnsOrPlacementsThatCannotBeReadAreRefusedWithWhatIsWrong) {
  // The column texts name no files, so the columns are checked even if there is no cloud to use
  // them. A count of 8 items means the name, three offsets, three rotations and the scale.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"\"XYZRGBAtLine=(1,2,3,4,5)\"", "XYZRGBAtLine: 5 column numbers where 6 are needed"},
      {"XYZRGBAtLine=", "XYZRGBAtLine: 0 column numbers where 6 are needed"},
      {"\"XYZRGBAtLine=(1,2,x,4,5,6)\"", "XYZRGBAtLine: 'x' is not a valid integer value"},
      {"\"XYZRGBAtLine=(1,2,3.5,4,5,6)\"", "XYZRGBAtLine: '3.5' is not a valid integer value"},
      {"CPPFileNames=(a),\"MultiObjNameOffsetXYZRotateXYZScale=(\"\"(a,1,north,3,0,0,0,1)\"\")\"",
       "placement of 'a': 'north' is not a valid floating point value"},
      {"CPPFileNames=(a),\"MultiObjNameOffsetXYZRotateXYZScale=(\"\"(a,1,2,3,0,NAN,0,1)\"\")\"",
       "placement of 'a': 'NAN' is not a valid floating point value"},
      {"CPPFileNames=(a),\"MultiObjNameOffsetXYZRotateXYZScale=(\"\"(a,1,2,3)\"\")\"",
       "placement of 'a': 4 items where 8 are expected"},
      {"MultiObjNameOffsetXYZRotateXYZScale=(())", "MultiObjNameOffsetXYZRotateXYZScale: an entry names no cloud"},
  };
  // The reader puts one common opening before the specific reason, so the table holds just the
  // reason.
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf(c.text), "The old point-cloud settings cannot be read: " + c.error) << c.text;
  // The rotations about x and z and the scale are not read.
  EXPECT_EQ(ErrorOf("CPPFileNames=(a),\"MultiObjNameOffsetXYZRotateXYZScale=(\"\"(a,1,2,3,x,0,y,z)\"\")\""),
            "no error");
}

// The text does hold an entry A, but it cannot be looked up before Parse, and a failed lookup
// leaves the caller's string alone. An empty path stays empty instead of becoming a slash, which
// would turn bare names into absolute ones.
TEST(LegacySettings, FindValueAnswersOnlyWhileParsing) {
  Owned<pclModelVersion099ReaderClass> reader = Create<pclModelVersion099ReaderClass>("A=1");
  std::string value = "kept";
  EXPECT_FALSE(reader->FindValue("A", value));
  EXPECT_EQ(value, "kept");
  reader->SetPath("/one/");
  EXPECT_EQ(reader->GetPath(), "/one/");
  reader->SetPath("");
  EXPECT_EQ(reader->GetPath(), "");
}
