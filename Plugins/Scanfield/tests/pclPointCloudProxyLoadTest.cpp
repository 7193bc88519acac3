// A cloud in the test host: reading its file by name and extension, paths
// against the project folder, and drawing into the host's 3D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "pclLASTestFile.h"
#include "io/pclPCBWriter.h"
#include "model/pclPointCloudProxy.h"
#include "windows/pclWindowUtils.h"

namespace fs = std::filesystem;

namespace {

// Collects the message boxes shown meanwhile.
class MessageBoxes {
 public:
  // The handler holds a pointer to this object, so the object must stay where it was built for as
  // long as the handler is set. Boxes are kept in the order they come, and tests that expect
  // silence check that shown is empty.
  MessageBoxes() {
    pclSetMessageBoxHandler([this](pclMsgDlgType aType, const std::string& aText) { shown.push_back({aType, aText}); });
  }
  // Without this the handler would go on using the captured object after its end. It passes
  // nullptr and does not put back a handler set earlier, so only one of these should be alive at a
  // time.
  ~MessageBoxes() { pclSetMessageBoxHandler(nullptr); }
  struct Box {
    pclMsgDlgType type;
    std::string text;
  };
  std::vector<Box> shown;
};

// The current folder is put back whatever a test does.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() : p_folder(fs::current_path()) {}
  ~KeepCurrentFolder() { fs::current_path(p_folder); }

 private:
  fs::path p_folder;
};

class CloudFiles : public ::testing::Test {
 protected:
  // The order matters: the project folder has to exist before the project is saved into it, and
  // the saved path is what names the folder that relative cloud files start from. The move to
  // another folder comes last, so a relative name looked up from the current folder finds nothing
  // there.
  void SetUp() override {
    project = host.Folder().Path() / "project";
    fs::create_directories(project / "scans");
    host->NewProject("Site");
    host->SaveProject((project / "site.tvp").string());
    // Loads run from somewhere else than the project folder.
    fs::create_directories(host.Folder().Path() / "elsewhere");
    fs::current_path(host.Folder().Path() / "elsewhere");
  }

  // Makes the parent folders, then replaces any file of that name. Binary mode keeps each "\n" as
  // one byte, and the unnamed stream closes at the end of its statement, so the text is on disk
  // before the path is returned.
  std::string WriteFile(const fs::path& aPath, const std::string& aText) {
    fs::create_directories(aPath.parent_path());
    std::ofstream(aPath, std::ios::binary) << aText;
    return aPath.string();
  }

  // Members are built in this order and destroyed in reverse. This one therefore records the
  // current folder before the host exists and puts it back after the host is gone, while boxes,
  // built last, clears its handler first.
  KeepCurrentFolder keep;
  TZqTestHost host;
  fs::path project;
  MessageBoxes boxes;
};

// Each coordinate steps by 3, so x runs over 1, 4, 7 with its middle at 4. The three colours are
// pure red, green and blue.
const char* kThreePoints = "1 2 3 255 0 0\n4 5 6 0 255 0\n7 8 9 0 0 255\n";

}  // namespace

// The attribute is restored after the name is set, and the name itself stays relative. Since SetUp
// left the current folder elsewhere, a successful load proves that the name was resolved against
// the project folder.
TEST_F(CloudFiles, ARelativeFileIsReadFromTheProjectFolderWithoutChangingTheCurrentOne) {
  WriteFile(project / "scans" / "north.xyz", kThreePoints);
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename("scans/north.xyz");
  cloud->RestoreAttribute("UseRelativePath", "True");
  EXPECT_EQ(cloud->GetFullPathFilename(), (project / "scans" / "north.xyz").string());
  const fs::path before = fs::current_path();

  EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_TRUE(cloud->FilenameValid());
  EXPECT_TRUE(cloud->IsLoadComplete());
  EXPECT_EQ(cloud->GetNumberOfPoints(), 3);
  EXPECT_TRUE(boxes.shown.empty());
  // The reader's results are the cloud's now.
  EXPECT_EQ(cloud->GetLawCentroid().x, 4);
  // The x of 4 above is both the mean (1 + 4 + 7) / 3 and the middle of 1 to 7. A volume still
  // equal to an empty one would mean the extent never reached the cloud.
  EXPECT_NE(cloud->GetVolume(), TDoubleVolume{});

  // Every call reads the file anew.
  WriteFile(project / "scans" / "north.xyz", "1 1 1 9 9 9\n");
  // One point is expected, not the old 3 and not 3 + 1 = 4, so the new read replaces the former
  // points instead of adding to them.
  EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_EQ(cloud->GetNumberOfPoints(), 1);
  // A file that cannot be read leaves no points of the last one behind.
  WriteFile(project / "scans" / "north.xyz", "1 one 1\n");
  // A word where a number belongs makes the text read return false without throwing. The point of
  // the load before must be gone too, otherwise the cloud would show data that its file no longer
  // holds.
  EXPECT_FALSE(cloud->EnsureRealSubject(nullptr));
  EXPECT_FALSE(cloud->GetHasInstance());
  EXPECT_FALSE(cloud->IsLoadComplete());
  EXPECT_TRUE(boxes.shown.empty());
  ASSERT_EQ(cloud->GetNumberOfErrorMsgs(), 1);  // the reader's line error
}

TEST_F(CloudFiles, NamesAreMadeRelativeToTheProjectFolderWhenTheyCanBe) {
  const std::string inside = WriteFile(project / "scans" / "a.xyz", kThreePoints);
  const std::string beside = WriteFile(host.Folder().Path() / "other" / "b.xyz", kThreePoints);
  const fs::path before = fs::current_path();
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);

  // Each row gives the absolute name, the folder to be relative to, and the name expected
  // afterwards. A trailing slash makes no difference, and a file outside the folder gets a leading
  // "..". In the last row the base is not an absolute path, so the name stays as it was and the
  // flag stays off.
  struct Case {
    std::string file, base, stored;
    bool relative;
  } cases[] = {
      {inside, project.string(), "scans/a.xyz", true},
      {inside, project.string() + "/", "scans/a.xyz", true},
      {inside, (project / "scans").string(), "a.xyz", true},
      {beside, project.string(), "../other/b.xyz", true},
      {inside, "project", inside, false},  // no folder to be relative to
  };
  for (const Case& c : cases) {
    // The row before may have left the flag on. Clearing it first makes SetFilename and the
    // conversion start from an absolute name each time.
    cloud->RestoreAttribute("UseRelativePath", "False");
    cloud->SetFilename(c.file);
    cloud->ConvertToRelativePath(c.base);
    EXPECT_EQ(cloud->GetFilename(), c.stored) << c.base;
    EXPECT_EQ(cloud->UseRelativePath(), c.relative) << c.base;
  }
  // Stored relative to the project folder, it is found again from there.
  cloud->SetFilename(beside);
  cloud->RestoreAttribute("UseRelativePath", "False");
  cloud->ConvertToRelativePath(project.string());
  // The stored name is "../other/b.xyz", and the full path has to equal the original string, so
  // the ".." must be resolved away rather than left in the middle of the path.
  EXPECT_EQ(cloud->GetFullPathFilename(), beside);
  EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_EQ(fs::current_path(), before);
}

// A missing file is an ordinary result: false is returned, nothing is thrown and no box is shown.
// The reason is left in the cloud's message list for the caller to fetch.
TEST_F(CloudFiles, AMissingFileIsReportedAndNothingIsLoaded) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename((project / "gone.xyz").string());
  EXPECT_FALSE(cloud->EnsureRealSubject(nullptr));
  EXPECT_FALSE(cloud->FilenameValid());
  EXPECT_FALSE(cloud->GetHasInstance());
  EXPECT_FALSE(cloud->IsLoadComplete());
  EXPECT_TRUE(boxes.shown.empty());
  ASSERT_EQ(cloud->GetNumberOfErrorMsgs(), 1);
  // Messages are counted from 1, unlike points and pixels, which are counted from 0.
  EXPECT_EQ(cloud->GetErrorMsg(1), "Not found point cloud file.\r\n'" + (project / "gone.xyz").string() + "'");
}

TEST_F(CloudFiles, TheReaderIsChosenByTheExtensionInLowerCase) {
  // A missing extension and "CSV" both end at the text reader. The columns here are parted by
  // blanks even in the CSV file, so the extension does not force a comma; the separator belongs to
  // the file format.
  for (const char* name : {"cloud.xyz", "cloud.txt", "cloud", "cloud.CSV"}) {
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    cloud->SetFilename(WriteFile(project / name, kThreePoints));
    EXPECT_TRUE(cloud->EnsureRealSubject(nullptr)) << name;
    EXPECT_EQ(cloud->GetNumberOfPoints(), 3) << name;
  }
  // Binary formats go to their own readers, which refuse a text file.
  for (const char* name : {"cloud.LAS", "cloud.las", "cloud.Pcb"}) {
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    cloud->SetFilename(WriteFile(project / name, kThreePoints));
    // Here the refusal comes out as an exception, while a bad line in a text file only gives
    // false, so callers have to be ready for both.
    EXPECT_THROW(cloud->EnsureRealSubject(nullptr), EZqError) << name;
    // This only rules out that the text was read as three points after all. The name still counts
    // as valid below because the file exists, whatever its content.
    EXPECT_NE(cloud->GetNumberOfPoints(), 3) << name;
    EXPECT_TRUE(cloud->FilenameValid());
    EXPECT_FALSE(cloud->IsLoadComplete());
  }
}

TEST_F(CloudFiles, LasFilesGetTheColourOptionsOfTheFormatAndRoundTripThroughPcb) {
  // The fourth number of each point is its intensity. With the range 0 to 1000 set below, 0 gives
  // 0, 1000 gives 255, and 500 gives 127.5, which is expected as 128.
  lasTestFile las;
  las.Points = {{100, 200, 10, 0}, {104, 203, 11, 1000}, {102, 201, 12, 500}};
  las.Write((project / "site.LAS").string());
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity;
  format.ColorStrengthMin = 0;
  format.ColorStrengthMax = 1000;
  // The format has to be in place before the load, since the colours are worked out while the file
  // is read.
  cloud->SetFileFormat(format);
  cloud->SetFilename((project / "site.LAS").string());
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  ASSERT_EQ(cloud->GetNumberOfPoints(), 3);
  std::vector<int> reds;
  for (int i = 0; i < 3; ++i) reds.push_back(cloud->GetPixel(i).r);
  // Sorted because the store need not keep the points in file order.
  std::sort(reds.begin(), reds.end());
  EXPECT_EQ(reds, (std::vector<int>{0, 128, 255}));

  // The writer takes its points from the cloud by plain pointer, so the cloud has to stay alive
  // and loaded until Execute returns. The copy below is a fresh cloud with its default format, so
  // the equal volume must come from the written file.
  auto writer = Create<pclPCBWriterClass>(cloud.get(), (project / "copy.pcb").string());
  writer->Execute();
  auto copy = Create<pclPointCloudProxyClass>(nullptr);
  copy->SetFilename((project / "copy.pcb").string());
  ASSERT_TRUE(copy->EnsureRealSubject(nullptr));
  EXPECT_EQ(copy->GetNumberOfPoints(), 3);
  EXPECT_EQ(copy->GetLawVolume(), cloud->GetLawVolume());
  EXPECT_TRUE(copy->IsLoadComplete());
}

TEST_F(CloudFiles, PointsOutsideTheReportedVolumeAreKept) {
  // Without the underflow option the store is made for the file's own
  // extent, which the shift moves every point out of.
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  // The file's x values 1, 4 and 7 become 1001, 1004 and 1007, and y moves from 2 to 8 down to
  // -498 to -492, far from the extent of the file.
  format.ShiftQuantity = {1000, -500, 0};
  cloud->LoadPointsFromFileEx(WriteFile(project / "shifted.xyz", kThreePoints), format, false);
  ASSERT_TRUE(cloud->GetHasInstance());
  EXPECT_EQ(cloud->GetNumberOfPoints(), 3);
  EXPECT_TRUE(cloud->IsLoadComplete());
  std::vector<float> xs;
  for (int i = 0; i < 3; ++i) xs.push_back(cloud->GetPoint(i).x);
  std::sort(xs.begin(), xs.end());
  // Comparing floats exactly is fine here, as whole numbers of this size have an exact float form.
  EXPECT_EQ(xs, (std::vector<float>{1001, 1004, 1007}));
}

namespace {

// A reader handing over what no store can place.
class UnplaceableReader : public pclCustomPCLReaderClass {
 public:
  using pclCustomPCLReaderClass::pclCustomPCLReaderClass;

 protected:
  // The name is ignored and no file is opened. The store is created first because points can only
  // go into an existing one; two of the four points are finite and lie inside its volume, the
  // other two have an infinite coordinate.
  void DoLoadFromFile(const std::string&) override {
    const float inf = std::numeric_limits<float>::infinity();
    CreateInstance(DoubleVolume(1, -1, 1, -1, 1, -1));
    for (TPoint3S p : {TPoint3S{0.5f, 0, 0}, TPoint3S{inf, 0, 0}, TPoint3S{0, 0.5f, 0}, TPoint3S{0, 0, -inf}})
      AddPoint(pclPointDataType{p, {1, 1, 1, 255}});
    // Added while the reader is still at work, so it comes before the line about points left out,
    // which has to wait until all points have been handed over.
    AddMessage("read");
  }
};

}  // namespace

TEST_F(CloudFiles, PointsThatCannotBeStoredAreCountedAndTheLoadIsNotComplete) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename("holes.xyz");
  auto reader = Create<UnplaceableReader>(cloud.get());
  // Runs the reader directly, so holes.xyz need not exist. Of four points two are kept, and the
  // loss shows in both the complete mark and the message count.
  reader->LoadFromFile("holes.xyz");
  EXPECT_EQ(cloud->GetNumberOfPoints(), 2);
  EXPECT_FALSE(cloud->IsLoadComplete());
  ASSERT_EQ(cloud->GetNumberOfErrorMsgs(), 2);
  EXPECT_EQ(cloud->GetErrorMsg(1), "read");
  EXPECT_EQ(cloud->GetErrorMsg(2), "2 points of 'holes.xyz' could not be stored and were left out.");
  EXPECT_TRUE(boxes.shown.empty());

  // A load that keeps everything is complete.
  cloud->SetFilename(WriteFile(project / "whole.xyz", kThreePoints));
  // The incomplete mark belongs to one load and must not stick to the cloud when the next one
  // succeeds.
  EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_TRUE(cloud->IsLoadComplete());
}

// A long name is shortened to the dialog's label as the dialog measures
// text, whatever font the host gives the label.
TEST_F(CloudFiles, TheSectionTextFitsTheLabelInItsFont) {
  // The nested folders make the full path too wide for the label, so that there is something to
  // shorten.
  const fs::path deep = project / "a rather long folder name" / "and another one below it" / "third level";
  fs::create_directories(deep);
  const std::string file = WriteFile(deep / "points.xyz", kThreePoints);
  TZqProgressDlg* dialog = host->CreateProgressDialog();
  for (int size : {8, 14}) {
    SCOPED_TRACE(size);
    // The size must be set before the load, because the text is measured and cut while the load
    // runs. Two sizes show that the cut follows the font and not a fixed number of characters.
    dialog->GetSectionLabel()->GetFont().Size = size;
    ZqProgressLog().Clear();
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    cloud->LoadPointsFromFileEx(file, pclPointCloudProxyClass::InitialFileFormat, true);
    std::string shown;
    for (const TZqProgressEntry& e : ZqProgressLog().Entries())
      if (e.Step == TZqProgressStep::Section) shown = e.Text;
    EXPECT_NE(shown.find("points.xyz"), std::string::npos);
    // Ensures that the text really was cut; the file's own name must survive the cut, as checked
    // above.
    EXPECT_NE(shown, file);
    // The width is measured by the dialog itself, and 16 less than the label's width is the most
    // the text may take.
    EXPECT_LE(dialog->GetTextWidth(shown), dialog->GetLabelWidth() - 16);
  }
}

TEST_F(CloudFiles, LoadingWithProgressShowsTheDialog) {
  ZqProgressLog().Clear();
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatExType format;
  format.Separator = pclSeparatorExType::_stCOMMA;
  format.CoordinateSystem = pclCoordinateSystemExType::_csRightHanded;
  format.ScaleFactor = {2, 2, 2};
  const std::string file = WriteFile(project / "comma.csv", "1,2,3,10,20,30\n3,2,1,10,20,30\n");
  // Passes the host's record type, whose fields have to arrive in the cloud's own format;
  // separator, coordinate system and scale are each compared below.
  cloud->infLoadPointsFromFileEx(file, format, true);
  EXPECT_EQ(cloud->GetFilename(), file);
  EXPECT_EQ(cloud->GetNumberOfPoints(), 2);
  EXPECT_EQ(cloud->GetFileFormat().Separator, pclSeparatorType::_stCOMMA);
  EXPECT_EQ(cloud->GetFileFormat().CoordinateSystem, pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem);
  EXPECT_EQ(cloud->GetFileFormat().ScaleFactor, (TPoint3D{2, 2, 2}));
  std::vector<TZqProgressEntry> entries = ZqProgressLog().Entries();
  // Execute, Section and Finish make at least three entries. Stopping here if there are fewer
  // keeps the reads of the front, second and last entry within the list.
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries.front().Step, TZqProgressStep::Execute);
  EXPECT_EQ(entries.front().Text, "Loading points cloud\xE2\x80\xA6");
  EXPECT_EQ(entries.front().Sections, 1);
  EXPECT_EQ(entries[1].Step, TZqProgressStep::Section);
  EXPECT_NE(entries[1].Text.find("comma.csv"), std::string::npos);
  EXPECT_EQ(entries.back().Step, TZqProgressStep::Finish);

  // A missing file still closes the dialog.
  ZqProgressLog().Clear();
  // The cloud still holds two points from the load before, so this also shows that a failed load
  // drops them. The Finish entry must come even then, or the dialog would stay open.
  cloud->infLoadPointsFromFile((project / "none.csv").string(), true);
  EXPECT_FALSE(cloud->GetHasInstance());
  ASSERT_FALSE(ZqProgressLog().Entries().empty());
  EXPECT_EQ(ZqProgressLog().Entries().back().Step, TZqProgressStep::Finish);
}

// ---------------------------------------------------------------- drawing

namespace {

class CloudDraw : public ::testing::Test {
 protected:
  // SetIt counts coordinates from 1, hence i + 1. The camera looks at x = 20.03 near the scene's
  // origin height, which is why the drawing test moves its cloud to x = 20.
  void SetUp() override {
    view = host->View3D().GetOpenGL();
    GLCameraClass* camera = view->GetCamera();
    const float eye[3] = {20.03f, 10.02f, 40}, at[3] = {20.03f, 0.02f, 0};
    for (int i = 0; i < 3; ++i) {
      camera->GetEyePoint()->SetIt(i + 1, eye[i]);
      camera->GetViewPoint()->SetIt(i + 1, at[i]);
    }
    setting = Create<PointCloudViewSettingClass>();
    // With the factors 1, 0 and 0 the size is divided by the same 1 at any distance, so a point
    // stays 3 pixels wide. That leaves room for the rounding in At, and without lighting the
    // colours can be compared as given.
    setting->SetPointSize(3);
    setting->SetPointParameterA(1);
    setting->SetPointParameterB(0);
    setting->SetPointParameterC(0);
    setting->SetLighting(false);
  }

  // The paint handler refers to the caller's cloud, so it is taken off again before returning; a
  // later paint would otherwise draw a cloud that may be gone. The pixels are read only after the
  // paint has run.
  TZqGLPixels Paint(pclPointCloudProxyClass& aCloud) {
    view->OnPaint = [&](TZqOpenGL* v) { aCloud.Draw(v, *setting); };
    host->View3D().Paint();
    view->OnPaint = nullptr;
    return host->View3D().ReadPixels();
  }

  // The pixel of a scene point.
  const uint8_t* At(const TZqGLPixels& aPixels, const TPoint3D& aScene) {
    double wx = 0, wy = 0, depth = 0;
    // EXPECT and not ASSERT, because a fatal check can only be used in a function returning void.
    EXPECT_TRUE(view->ProjectToWindow(aScene.x, aScene.y, aScene.z, wx, wy, depth));
    return aPixels.At(static_cast<int>(wx), static_cast<int>(wy));
  }

  TZqTestHost host;
  // Borrowed from the host, which is declared first and so outlives it.
  TZqOpenGL* view = nullptr;
  Owned<PointCloudViewSettingClass> setting;
};

// Each channel may be off by at most 7, so 248 still passes for 255 and 247 does not.
bool Is(const uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
  return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
}

}  // namespace

TEST_F(CloudDraw, PointsAppearWhereThePlacementPutsThem) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;  // every point drawn, no culling needed
  cloud->SetFileFormat(format);
  const std::vector<PCLPointAndColorType> points = {
      {{0, 0, 0}, {255, 0, 0}}, {{3, 1, 0}, {0, 255, 0}}, {{-2, 4, 1}, {0, 0, 255}}, {{5, -5, 2}, {255, 255, 0}}};

  // Not loaded: nothing drawn and nothing recorded.
  double model[16], proj[16];
  int32_t viewport[4];
  // The arrays are not initialised, so the zeros expected below must be written by GetPickMatrix
  // itself. After a real drawing, viewport[2] is the width of the view.
  TZqGLPixels pixels = Paint(*cloud);
  cloud->GetPickMatrix(model, proj, viewport);
  EXPECT_EQ(viewport[2], 0);
  EXPECT_EQ(model[15], 0);

  cloud->infLoadPointAndColors(points);
  cloud->SetOrigin({20, 0, 0});
  cloud->SetAngle(0.6);
  cloud->SetPitchAngle(0.2);
  // Placement is set after the points are loaded and must still count. Trunsform applies the same
  // origin and angles, so it tells where each point has to appear.
  pixels = Paint(*cloud);
  for (const PCLPointAndColorType& p : points)
    EXPECT_TRUE(Is(At(pixels, cloud->Trunsform(p.Point)), p.Color.r, p.Color.g, p.Color.b))
        << p.Point.x << " " << p.Point.y;

  // The recorded matrices project the cloud's own points to their pixels.
  cloud->GetPickMatrix(model, proj, viewport);
  EXPECT_EQ(viewport[2], view->GetWidth());
  for (const PCLPointAndColorType& p : points) {
    double wx = 0, wy = 0, wz = 0;
    // The recorded model matrix already contains the placement, so the cloud's own point goes in
    // here, while ProjectToWindow below gets the scene point.
    ASSERT_TRUE(gluProject(p.Point.x, p.Point.y, p.Point.z, model, proj, viewport, &wx, &wy, &wz));
    double ex = 0, ey = 0, depth = 0;
    const TPoint3D scene = cloud->Trunsform(p.Point);
    view->ProjectToWindow(scene.x, scene.y, scene.z, ex, ey, depth);
    EXPECT_NEAR(wx, ex, 1e-3);
    // gluProject measures y from the bottom of the window and ProjectToWindow from the top, so one
    // of them is turned over.
    EXPECT_NEAR(view->GetHeight() - wy, ey, 1e-3);
  }

  // The drawing offset and scale move the points on screen only.
  cloud->SetPointOffset({1, 0, 0});
  cloud->SetPointScale({2, 2, 2});
  pixels = Paint(*cloud);
  const PCLPointAndColorType& green = points[1];
  // The offset is added before the scale: x becomes (3 + 1) * 2 = 8, whereas scaling first would
  // give 3 * 2 + 1 = 7. Trunsform knows nothing of either, so the expected position is worked out
  // by hand, and the old place must no longer be green.
  EXPECT_TRUE(Is(At(pixels, cloud->Trunsform({(3 + 1) * 2, 1 * 2, 0})), 0, 255, 0));
  EXPECT_FALSE(Is(At(pixels, cloud->Trunsform(green.Point)), 0, 255, 0));
}

TEST_F(CloudDraw, TheCameraLooksDownOnTheCloudsCentre) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->RestoreAttribute("Volume", DoubleVolumeToStr(DoubleVolume(2, -4, 6, 0, 4, 2)));
  cloud->SetOrigin({100, 5, -50});
  // No points are loaded; the centre comes from the restored volume alone and is then placed in
  // the scene. The eye has to stand 100 above it, with the same x and z.
  const TPoint3D c = cloud->Trunsform(cloud->GetCentroid());
  cloud->LookAt(view);
  GLCameraClass* camera = view->GetCamera();
  EXPECT_FLOAT_EQ(camera->EyePoint().X(), static_cast<float>(c.x));
  EXPECT_FLOAT_EQ(camera->EyePoint().Y(), static_cast<float>(c.y + 100));
  EXPECT_FLOAT_EQ(camera->EyePoint().Z(), static_cast<float>(c.z));
  EXPECT_FLOAT_EQ(camera->ViewPoint().Y(), static_cast<float>(c.y));
}

TEST(pclPointCloudProxyPlan, TheOutlineIsTheVolumeInTheTerrainFrame) {
  struct Option : IZqCoordinateSystemOption {
    int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
    int32_t _AddRef() override { return 1; }
    int32_t _Release() override { return 1; }
    double GetWorldOffsetX() override { return 10; }
    double GetWorldOffsetZ() override { return 20; }
    IZqTvCoordinateSystem* GetTokyoSystem() override { return nullptr; }
    IZqTvCoordinateSystem* GetGeographicSystem() override { return nullptr; }
  } option;
  auto terrain = Create<ZqLinearTransformClass>();  // the scene itself
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->RestoreAttribute("Volume", DoubleVolumeToStr(DoubleVolume(3, -1, 5, 1, 2, 4)));
  cloud->SetOrigin({7, 0, 9});
  const auto outline = cloud->PlanViewOutline(*terrain, option);
  const TDoubleVolume v = cloud->GetVolume();
  // Four corners at the height z1, with the first one repeated to close the outline.
  const TPoint3D corners[5] = {{v.x1, v.y1, v.z1}, {v.x1, v.y2, v.z1}, {v.x2, v.y2, v.z1}, {v.x2, v.y1, v.z1},
                               {v.x1, v.y1, v.z1}};
  for (int k = 0; k < 5; ++k) {
    const TPoint3D s = cloud->Trunsform(corners[k]);
    // The plan takes scene x less the world offset 10, and scene y less the offset named Z, 20.
    EXPECT_NEAR(outline[static_cast<size_t>(k)].x, s.x - 10, 1e-12) << k;
    EXPECT_NEAR(outline[static_cast<size_t>(k)].y, s.y - 20, 1e-12) << k;
  }
}

TEST_F(CloudFiles, AFileThatHoldsLessThanItAnnouncesLoadsWhatIsThereAndIsNotComplete) {
  lasTestFile las;
  las.Points = {{100, 200, 10, 0}, {104, 203, 11, 1000}, {102, 201, 12, 500}};
  // The header announces five points while only three are written.
  las.LegacyCountField = 5;
  las.Write((project / "short.las").string());
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename((project / "short.las").string());
  // Unlike a bad text line, a short file still counts as loaded, so the return value alone does
  // not tell whether points are lacking; IsLoadComplete does.
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_EQ(cloud->GetNumberOfPoints(), 3);
  EXPECT_FALSE(cloud->IsLoadComplete());
  bool said = false;
  // Looks through the whole list, counted from 1, because the reader may add other messages beside
  // this one.
  for (int i = 1; i <= cloud->GetNumberOfErrorMsgs(); ++i)
    said = said || cloud->GetErrorMsg(i) == "Point data is truncated. expected 5 points, read 3 points.";
  EXPECT_TRUE(said);

  // The next load of a whole file is complete again.
  cloud->SetFilename(WriteFile(project / "whole.xyz", kThreePoints));
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  EXPECT_TRUE(cloud->IsLoadComplete());
}

TEST_F(CloudFiles, AReadThatStopsAtABadLineIsNotComplete) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetFilename(WriteFile(project / "bad.xyz", "1 2 3 255 0 0\n4 5 six 0 255 0\n7 8 9 0 0 255\n"));
  // The result is left unchecked on purpose of scope: this test is only about the complete mark
  // and the single message, with a good line on either side of the bad one.
  cloud->EnsureRealSubject(nullptr);
  EXPECT_FALSE(cloud->IsLoadComplete());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(cloud->GetNumberOfErrorMsgs(), 1);
}
