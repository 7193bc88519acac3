// Colour filters, the colour calculation and the colour-mapping run: the
// perspective weight curve, mixing by weights with halves to even, the run
// over octree clouds with its sections and progress, clouds it skips, what
// it marks for writing back, and a cloud recoloured from two photos and
// written back at the next save.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "TestHost.h"
#include "model/PointCloudModel.h"
#include "pclCloudTestFiles.h"
#include "pclViewTest.h"
#include "pictures/pclColorFilter.h"
#include "pictures/pclColorMapping.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "regions/pclSphereRegion.h"

namespace {

// ---------------------------------------------------------------- filters

// A perspective filter whose depth the test sets.
class pclDepthFilterClass : public pclFilterForPerspectiveClass {
 public:
  // Writes the inherited depth directly, so a weight can be checked at an exact depth without a
  // camera or a point.
  void SetND(double aValue) { p_ND = aValue; }
};

// Sets the depth first because CalcAlphaValue takes no argument and works from the stored value.
// The filter keeps that depth after the call.
double Weight(pclDepthFilterClass& aFilter, double aND) {
  aFilter.SetND(aND);
  return aFilter.CalcAlphaValue();
}

// The weight climbs from 0 at depth 0.03 to 1 at 0.09, holds, then falls from 1 at 0.93 to 0 at 1.
// Halfway up, (0.06 - 0.03) / 0.06 gives 0.5; halfway down, 0.965 gives 0.5 again.
TEST(pclColorFilter, TheDefaultCurveRisesHoldsAndFalls) {
  auto filter = Create<pclDepthFilterClass>();
  EXPECT_DOUBLE_EQ(filter->SlopeIncrease(), 1 / 0.06);
  EXPECT_NEAR(filter->SlopeDecrease(), -1 / 0.07, 1e-9);
  const std::vector<std::pair<double, double>> table = {{0.02, 0},  {0.03, 0}, {0.06, 0.5}, {0.09, 1}, {0.5, 1},
                                                        {0.965, 0.5}, {1, 0},  {1.2, 0}};
  for (auto [nd, weight] : table) EXPECT_NEAR(Weight(*filter, nd), weight, 1e-9) << nd;
}

TEST(pclColorFilter, AlphasAtTheEndsMoveTheRamps) {
  auto nearer = Create<pclDepthFilterClass>();
  // With 0.4 at the near end the ramp only has 0.6 left to climb over the same 0.06, hence a slope
  // of 10. Depth 0.06 then gives 0.4 + 0.03 * 10 = 0.7, and depths before the ramp hold 0.4
  // instead of 0.
  nearer->setNearClipAlpha(0.4);
  nearer->RecalculateSlopes();
  EXPECT_NEAR(nearer->SlopeIncrease(), 10, 1e-9);
  for (auto [nd, weight] : std::vector<std::pair<double, double>>{{0.01, 0.4}, {0.03, 0.4}, {0.06, 0.7}, {0.09, 1}})
    EXPECT_NEAR(Weight(*nearer, nd), weight, 1e-9) << nd;
  auto farther = Create<pclDepthFilterClass>();
  farther->setFarClipAlpha(0.5);
  farther->RecalculateSlopes();
  EXPECT_NEAR(farther->SlopeDecrease(), -0.5 / 0.07, 1e-9);
  // The fall now stops at 0.5, so 0.965 gives 1 - 0.035 * 0.5 / 0.07 = 0.75. At depth 1 the weight
  // drops straight to 0, which is why the end of the ramp is probed just before it. There the
  // exact weight is about 0.50007, so the tolerance is wider than in the other checks.
  for (auto [nd, weight] : std::vector<std::pair<double, double>>{{0.93, 1}, {0.965, 0.75}, {0.99999, 0.5}, {1, 0}})
    EXPECT_NEAR(Weight(*farther, nd), weight, 1e-4) << nd;
  // Assign copies the curve from a perspective filter only.
  auto copy = Create<pclFilterForPerspectiveClass>();
  copy->Assign(*farther);
  EXPECT_EQ(copy->FarClipAlpha(), 0.5);
  EXPECT_EQ(copy->SlopeDecrease(), farther->SlopeDecrease());
  // The 0.5 copied a moment ago must survive this call: a filter of the other kind is neither an
  // error nor a reset to the defaults.
  copy->Assign(*Create<pclFilterForOrthoClass>());
  EXPECT_EQ(copy->FarClipAlpha(), 0.5);
}

using Node = pclColorCalculationClass::ColorNodeType;

// MixColors hands back the colour through its second argument and returns how many nodes took
// part. The count is passed on only when the caller asks for it.
TColor4B Mixed(const std::vector<Node>& aNodes, int* aCount = nullptr) {
  TColor4B colour;
  const int n = pclColorCalculationClass::MixColors(aNodes, colour);
  if (aCount) *aCount = n;
  return colour;
}

TEST(pclColorCalculation, MixesByWeightWithHalvesToEven) {
  // Leaves alpha out of the comparison, so these checks cover the three mixed channels alone.
  auto rgb = [](const TColor4B& c) { return std::vector<int>{c.r, c.g, c.b}; };
  // The fourth number of a node's colour is its weight: 0.25 * 0 + 0.75 * 200 = 150 for red, and
  // 75 and 30 for the other two.
  EXPECT_EQ(rgb(Mixed({{nullptr, true, {0, 0, 0, 0.25f}}, {nullptr, true, {200, 100, 40, 0.75f}}})),
            (std::vector<int>{150, 75, 30}));
  // All weights 0: the plain mean.
  EXPECT_EQ(rgb(Mixed({{nullptr, true, {10, 20, 30, 0}}, {nullptr, true, {30, 40, 50, 0}}})),
            (std::vector<int>{20, 30, 40}));
  // 127.5 rounds to 128, 126.5 to 126.
  EXPECT_EQ(rgb(Mixed({{nullptr, true, {255, 253, 0, 0.5f}}, {nullptr, true, {0, 0, 0, 0.5f}}})),
            (std::vector<int>{128, 126, 0}));
  // Nodes not enabled do not count; none enabled: the zero colour.
  int n = -1;
  // Had the disabled white node counted, its equal weight would have pulled the result far above
  // 8.
  EXPECT_EQ(rgb(Mixed({{nullptr, false, {255, 255, 255, 1}}, {nullptr, true, {8, 8, 8, 1}}}, &n)),
            (std::vector<int>{8, 8, 8}));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Mixed({{nullptr, false, {255, 255, 255, 1}}}, &n), TColor4B{});
  EXPECT_EQ(n, 0);
}

// ---------------------------------------------------------------- pictures for the run

// A picture seeing everything (from an x on) in one colour, as a street map
// does; it can refuse a point or fail at one.
class pclTestFlatPictureClass : public pclCustomPictureClass {
 public:
  using pclCustomPictureClass::pclCustomPictureClass;
  // Defined further down, because the body reads fields of the proxy class, which is not declared
  // yet at this point.
  TColor3BA DoGetColor(const TPoint3D& aPoint) override;
  void DoStretchDraw(TZqCanvas&, const TRect&) override {}
  int GetImageWidth() override { return 1; }
  int GetImageHeight() override { return 1; }
};

// Stands in for a real picture with values a test can set: one colour for every point, plus x
// positions at which to refuse, to fail or to begin seeing. The x values are scene coordinates, so
// tests convert cloud points with Trunsform before storing them here.
class pclTestFlatPictureProxyClass : public pclCustomPictureProxyClass {
  PCL_DB_CLASS(pclTestFlatPictureProxyClass)
 public:
  using pclCustomPictureProxyClass::pclCustomPictureProxyClass;
  TColor3BA Colour{10, 20, 30, 0};
  // The defaults lie far beyond any coordinate used here, so an untouched picture sees every
  // point, refuses none and fails at none.
  double RefuseAtX = 1e300, FailAtX = 1e300, SeesFromX = -1e300;
  pclProjectionType GetProjection() override { return pclProjectionType::_prOrtho; }
  pclCustomPictureClassReference GetInstanceClass() override { return pclPictureClassOf<pclTestFlatPictureClass>(); }
  double GetAspectRatio() override { return 1; }
  bool DoValidate(pclMessageClass*) override { return true; }
  bool DoIsContain(const TPoint3D& aPoint) override { return aPoint.x >= SeesFromX; }
  // Both values are the same for every point and picture, so two of these pictures weigh equally
  // and mix to their plain mean; 200 and 0 give 100.
  double DoCalculateND(const TPoint3D&) override { return 0; }
  double DoCalculateNL(const TPoint3D&) override { return 0; }
  int GetWidth() override { return 1; }
  int GetHeight() override { return 1; }
  TPoint3D GetCentroid() override { return {}; }
  double GetRadius() override { return 1e6; }
};

// The two exceptions have different effects on a run: pclNoColorError drops this picture for one
// point, while EZqError ends the run. The 1e-3 tolerance absorbs single-precision positions yet
// picks out one point, as neighbours are 0.1 apart in x. The cast relies on this class being
// created for its own proxy, which GetInstanceClass arranges.
TColor3BA pclTestFlatPictureClass::DoGetColor(const TPoint3D& aPoint) {
  auto* proxy = static_cast<pclTestFlatPictureProxyClass*>(Proxy());
  if (std::abs(aPoint.x - proxy->RefuseAtX) < 1e-3) throw pclNoColorError();
  if (std::abs(aPoint.x - proxy->FailAtX) < 1e-3) throw EZqError("the picture broke");
  return proxy->Colour;
}

// Gives each test an empty model and a mapping run bound to it. Tests add clouds, regions and
// tagged pictures to the model, enable the ones wanted on the mapping, then call Execute and
// compare colours, marks and progress entries.
class pclColorMappingTest : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    host->NewProject("colours");
    model = Create<PointCloudModelClass>(nullptr);
    model->Settings().Defaults().SetLaserReachLength(20);
    mapping = Create<pclColorMappingClass>();
    mapping->SetModel(model.get());
    // Cleared last, so that the log a test reads holds nothing from the setup.
    ZqProgressLog().Clear();
  }
  void TearDown() override {
    // The mapping goes first because it was given a plain pointer to the model.
    mapping.reset();
    model.reset();
  }

  // A cloud read from a text file of points at x = aX + 0, 0.1, 0.2 ...
  pclPointCloudProxyClass* Cloud(const std::string& aName, int aPoints, double aX = 0,
                                 pclScaningMethodType aMethod = pclScaningMethodType::_scNORMAL) {
    std::vector<pclFilePoint> points;
    // Colour {1, 2, 3} serves as the sign of an untouched point in the tests. Reading centres the
    // points on the middle of the file, so three points written at x = 0, 0.1 and 0.2 come back as
    // -0.1, 0 and 0.1, whatever aX was.
    for (int i = 0; i < aPoints; ++i) points.push_back({{aX + 0.1 * i, 0.05 * i, 0.02 * i}, {1, 2, 3}});
    const std::filesystem::path file = host.Folder().Path() / (aName + ".txt");
    pclWriteWholeFile(file, pclPointLines(points));
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    cloud->SetName(aName);
    cloud->SetFileFormat(pclPlainTextFormat(aMethod));
    cloud->SetFilename(file.string());
    // EXPECT is used because an ASSERT cannot return from a function that yields a value.
    EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
    return cloud;
  }
  pclSphereRegionClass* Sphere(const TPoint3D& aCentre, double aRadius) {
    // The cast holds because the class asked for is the one created. Adding the region to the
    // model is not enough for these tests; they also enable it on the mapping.
    auto* region = static_cast<pclSphereRegionClass*>(model->AddNewRegion(pclClassOf<pclSphereRegionClass>()));
    region->SetPosition(aCentre);
    region->SetR(aRadius);
    return region;
  }
  // The picture has no shooting location and is selected through its tag, so that tag must be
  // enabled on the mapping for the picture to colour anything.
  pclTestFlatPictureProxyClass* FlatPicture(pclCustomPictureTagClass* aTag) {
    auto* picture = model->Pictures().AddNew<pclTestFlatPictureProxyClass>(nullptr);
    picture->SetTag(aTag);
    return picture;
  }
  // Returns copies in index order, so a result taken before a run can be compared with one taken
  // after it.
  static std::vector<TColor3B> Colours(pclPointCloudProxyClass* aCloud) {
    std::vector<TColor3B> colours;
    for (int i = 0; i < aCloud->GetNumberOfPoints(); ++i) colours.push_back(aCloud->GetPixel(i));
    return colours;
  }
  static std::vector<std::string> Progress() {
    std::vector<std::string> lines;
    for (const TZqProgressEntry& e : ZqProgressLog().Entries()) lines.push_back(e.Describe());
    return lines;
  }

  // Declared before the mapping, so that it is also destroyed after it.
  Owned<PointCloudModelClass> model;
  Owned<pclColorMappingClass> mapping;
};

TEST_F(pclColorMappingTest, pclColorRunWithoutRegionsColoursNothing) {
  pclPointCloudProxyClass* cloud = Cloud("a", 3);
  mapping->AddEnablePCL(cloud);
  mapping->AddEnablePictureTag(model->PictureTags().AddNewTag("Front"));
  FlatPicture(model->PictureTags().FindTag("Front"));
  mapping->Execute(ZqMust(theApplicationServices->CreateProgressDialog()));
  EXPECT_FALSE(cloud->GetColorMapProcessed());
  EXPECT_EQ(Colours(cloud), (std::vector<TColor3B>(3, {1, 2, 3})));
  const std::vector<std::string> log = Progress();
  ASSERT_FALSE(log.empty());
  // A run with nothing to colour still goes through the dialog, with 0 sections, and ends as a
  // success. The entry is searched for because its place in the log is not part of the check.
  EXPECT_NE(std::find(log.begin(), log.end(), "Execute \"Calculate colors...\" (0 sections, false)"), log.end());
  EXPECT_EQ(log.back(), "Finish (true)");
}

TEST_F(pclColorMappingTest, pclColorRunSkipsFlatAndUnloadedCloudsAndReportsEachVoxel) {
  pclPointCloudProxyClass* first = Cloud("first", 3, 0);
  pclPointCloudProxyClass* flat = Cloud("flat", 3, 0, pclScaningMethodType::_scMMS);
  // Never given a file name, so it has no points loaded when the run reaches it.
  pclPointCloudProxyClass* unloaded = model->AppendNewPointCloud();
  pclPointCloudProxyClass* second = Cloud("second", 3, 1);
  pclPointCloudProxyClass* third = Cloud("third", 3, 2);
  for (pclPointCloudProxyClass* cloud : {first, flat, unloaded, second, third}) mapping->AddEnablePCL(cloud);
  // The sphere is large enough to take in all the clouds, so only the kind and state of a cloud
  // decide whether it is coloured.
  mapping->AddEnableRegion(Sphere(first->Trunsform({0, 0, 0}), 1e4));
  pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("Front");
  mapping->AddEnablePictureTag(tag);
  FlatPicture(tag);
  mapping->Execute(ZqMust(theApplicationServices->CreateProgressDialog()));
  for (pclPointCloudProxyClass* cloud : {first, second, third}) {
    EXPECT_EQ(Colours(cloud), (std::vector<TColor3B>(3, {10, 20, 30}))) << cloud->GetName();
    EXPECT_TRUE(cloud->GetColorMapProcessed());
  }
  EXPECT_EQ(Colours(flat), (std::vector<TColor3B>(3, {1, 2, 3})));
  EXPECT_FALSE(flat->GetColorMapProcessed());
  EXPECT_FALSE(unloaded->GetColorMapProcessed());
  std::vector<std::string> sections, percents;
  for (const TZqProgressEntry& e : ZqProgressLog().Entries()) {
    if (e.Step == TZqProgressStep::Section) sections.push_back(e.Text);
    // Entries at 0 percent are left out, so only the advance within each voxel is compared.
    if (e.Step == TZqProgressStep::Progress && e.Percent > 0) percents.push_back(std::to_string(e.Percent));
  }
  // Five clouds were enabled, but the total is 3: the flat and the unloaded one are left out of
  // the count as well as of the colouring. Each remaining cloud is small enough to be a single
  // voxel.
  EXPECT_EQ(sections, (std::vector<std::string>{"processing voxel at 1 / 3", "processing voxel at 2 / 3",
                                                "processing voxel at 3 / 3"}));
  // Percentages are cut, not rounded: 2 of 3 points gives 66. They start again for each voxel.
  EXPECT_EQ(percents, (std::vector<std::string>{"33", "66", "100", "33", "66", "100", "33", "66", "100"}));
}

TEST_F(pclColorMappingTest, pclColorRunWithoutTagsMarksNothing) {
  pclPointCloudProxyClass* cloud = Cloud("a", 3);
  mapping->AddEnablePCL(cloud);
  mapping->AddEnableRegion(Sphere(cloud->Trunsform({0, 0, 0}), 1e4));
  // The picture carries a tag, but that tag is not enabled on the mapping, so no picture takes
  // part.
  FlatPicture(model->PictureTags().AddNewTag("Front"));
  // A null dialog is accepted; the run then goes on without progress reports.
  mapping->Execute(nullptr);
  EXPECT_EQ(Colours(cloud), (std::vector<TColor3B>(3, {1, 2, 3})));
  EXPECT_FALSE(cloud->GetColorMapProcessed());
}

TEST_F(pclColorMappingTest, pclColorRefusedPointsAreLeftOutAndAFailureStillMarks) {
  pclPointCloudProxyClass* cloud = Cloud("a", 3);
  pclPointCloudProxyClass* later = Cloud("b", 3, 5);
  // Both files are centred when read, so their points share the same local x values. Moving this
  // cloud 50 away keeps an x chosen in one cloud from matching a point of the other.
  later->SetOrigin({50, 0, 0});
  mapping->AddEnablePCL(cloud);
  mapping->AddEnablePCL(later);
  mapping->AddEnableRegion(Sphere(cloud->Trunsform({0, 0, 0}), 1e4));
  pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("Front");
  mapping->AddEnablePictureTag(tag);
  pclTestFlatPictureProxyClass* refusing = FlatPicture(tag);
  refusing->Colour = {200, 0, 0, 0};
  refusing->RefuseAtX = cloud->Trunsform(ToPoint3D(cloud->GetPoint(1))).x;
  pclTestFlatPictureProxyClass* other = FlatPicture(tag);
  other->Colour = {0, 0, 200, 0};
  // Point 1 is coloured by the other picture alone; the others by both.
  mapping->Execute(nullptr);
  const std::vector<TColor3B> colours = Colours(cloud);
  EXPECT_EQ(colours[1], (TColor3B{0, 0, 200}));
  // Both pictures answer for point 0 with equal weight, so 200 red and 200 blue are halved.
  EXPECT_EQ(colours[0], (TColor3B{100, 0, 100}));
  // A failure in the second cloud ends the run: coloured together or one
  // voxel at a time, the first cloud keeps its new colours and is marked.
  other->FailAtX = later->Trunsform(ToPoint3D(later->GetPoint(0))).x;
  uint8_t green = 100;
  // The current batch size is read when the list is built, before the loop changes it. The first
  // pass therefore uses the default and the second a batch of one point.
  for (size_t batchPoints : {mapping->BatchPoints(), size_t{1}}) {
    const std::vector<TColor3B> before = Colours(cloud);
    // Green becomes 150 on the first pass and 200 on the second, so each run leaves colours unlike
    // those before it; point 0 gets green 75, then 100. A fourth batch size would wrap the 8-bit
    // value past 255.
    other->Colour = {0, green += 50, 0, 0};
    // The marks are reset so that the checks below speak for this run and not for an earlier one.
    cloud->SetColorMapProcessed(false);
    later->SetColorMapProcessed(false);
    mapping->SetBatchPoints(batchPoints);
    // Only the first 17 characters, the length of the picture's own text, are compared, because
    // the run adds details after it.
    EXPECT_EQ(ErrorOf([&] { mapping->Execute(nullptr); }).substr(0, 17), "the picture broke") << batchPoints;
    EXPECT_TRUE(cloud->GetColorMapProcessed()) << batchPoints;
    EXPECT_NE(Colours(cloud), before) << batchPoints;
    EXPECT_FALSE(later->GetColorMapProcessed()) << batchPoints;
  }
}

TEST_F(pclColorMappingTest, pclColorARunWhoseSecondPhotoFailsKeepsTheFirstPhotosColours) {
  pclPointCloudProxyClass* near = Cloud("near", 3);
  pclPointCloudProxyClass* far = Cloud("far", 3, 5);
  far->SetOrigin({50, 0, 0});
  for (pclPointCloudProxyClass* cloud : {near, far}) mapping->AddEnablePCL(cloud);
  mapping->AddEnableRegion(Sphere(near->Trunsform({0, 0, 0}), 1e4));
  pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("Front");
  mapping->AddEnablePictureTag(tag);
  pclTestFlatPictureProxyClass* first = FlatPicture(tag);
  first->Colour = {200, 0, 0, 0};
  // The second sees only the far cloud, and fails at its second point.
  pclTestFlatPictureProxyClass* second = FlatPicture(tag);
  second->Colour = {0, 0, 200, 0};
  // Starts a little below the first point to allow for rounding. The near cloud lies about 50
  // lower in x, so this picture never sees it.
  second->SeesFromX = far->Trunsform(ToPoint3D(far->GetPoint(0))).x - 1e-3;
  second->FailAtX = far->Trunsform(ToPoint3D(far->GetPoint(1))).x;
  const std::string error = ErrorOf([&] { mapping->Execute(nullptr); });
  // The original text ends at the first carriage return; the details about where the run failed
  // follow it.
  EXPECT_EQ(error.substr(0, error.find('\r')), "the picture broke");
  // Points and pictures are numbered from 1 in the message: index 1 is "point 2", and the second
  // picture added is "picture 2".
  EXPECT_NE(error.find("point 2 of voxel"), std::string::npos) << error;
  EXPECT_NE(error.find("picture 2 of the run (tag 'Front')"), std::string::npos) << error;
  EXPECT_EQ(Colours(near), (std::vector<TColor3B>(3, {200, 0, 0})));
  EXPECT_TRUE(near->GetColorMapProcessed());
  // The far cloud's first point was coloured by both before the failure.
  EXPECT_EQ(Colours(far), (std::vector<TColor3B>{{100, 0, 100}, {1, 2, 3}, {1, 2, 3}}));
  EXPECT_TRUE(far->GetColorMapProcessed());
}

TEST_F(pclColorMappingTest, pclColorTwoPhotosRecolourACloudThatIsWrittenBack) {
  pclPointCloudProxyClass* cloud = Cloud("scan", 4);
  const TPoint3D centre = cloud->Trunsform(ToPoint3D(cloud->GetPoint(0)));
  auto* location = static_cast<pclPictureLocationClass*>(model->Locations().AddNew());
  // Both cameras see the cloud in the top-left (red) block of the photo.
  location->SetPosition({centre.x - 1, centre.y - 1, centre.z - 5});
  auto* beside = static_cast<pclPictureLocationClass*>(model->Locations().AddNew());
  beside->SetPosition({centre.x - 1.2, centre.y - 1, centre.z - 5});
  pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("Front");
  for (pclPictureLocationClass* at : {location, beside}) {
    auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(at);
    at->AddPicture(photo);
    photo->SetFilepath(std::string(TV_TEST_DATA) + "/photos/blocks.jpg");
    // The cloud is about 5 away from both cameras along z, well within this distance.
    photo->GetFrustum().SetFarDistance(20);
    photo->SetFOV(1.0);
    photo->SetvFOV(0.75);
    photo->SetTag(tag);
  }
  mapping->AddEnablePCL(cloud);
  mapping->AddEnableRegion(Sphere(centre, 50));
  mapping->AddEnablePictureTag(tag);
  pclMessageClass messages;
  // Asserted, so that a faulty setup stops the test here with no misleading colour failures after
  // it.
  ASSERT_TRUE(mapping->Validate(&messages));
  mapping->Execute(nullptr);
  // Ranges are used because JPEG compression does not keep exact colours. The file's own {1, 2, 3}
  // falls outside them, so an uncoloured point cannot pass.
  auto isRed = [](const TColor3B& c) { return c.r > 200 && c.g < 50 && c.b < 60; };
  for (const TColor3B& c : Colours(cloud)) EXPECT_TRUE(isRed(c)) << int(c.r) << " " << int(c.g) << " " << int(c.b);
  EXPECT_TRUE(cloud->GetColorMapProcessed());
  EXPECT_TRUE(model->HasChanged());
  // Shown at once: the drawn points take the new colour.
  PointCloudViewSettingClass& setting = model->Settings().View();
  setting.SetPointSize(3);
  // Lighting would shade the points and shift the painted colour away from the stored one.
  setting.SetLighting(false);
  LookFrom({centre.x, centre.y, centre.z - 3}, centre);
  const TZqGLPixels pixels = Paint([&](TZqOpenGL* gl) { model->Render(gl); });
  EXPECT_TRUE(Shows(pixels, centre, [](const uint8_t* p) { return p[0] > 200 && p[1] < 50 && p[2] < 60; }));
  // Written back at the next save, and read so from the file.
  model->SaveProcessedPCLs(host.Folder().Path().string(), nullptr);
  EXPECT_FALSE(cloud->GetColorMapProcessed());
  // A new cloud reads the saved file with the same format, so the colours checked come from disk
  // and not from the recoloured cloud in memory.
  auto again = pclReadCloud(cloud->GetFullPathFilename(), cloud->GetFileFormat());
  for (const TColor3B& c : Colours(again.get())) EXPECT_TRUE(isRed(c));
}

}  // namespace
