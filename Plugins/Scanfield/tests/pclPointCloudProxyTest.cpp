/*
 * Checks a point cloud's placement, its saved form and the access to its points. The placement
 * tests set origin, angles and scale, take the coordinate system built from them, and often feed
 * the fields read back into a second cloud that must yield the same matrix. The XML tests send
 * clouds through text and back or parse hand-written elements. The point tests load stores and
 * follow count and colours as a store comes and goes. The frame is cached: changing a placement
 * field marks it invalid, and the next use builds it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "project/ReadPclDBObject.h"
#include "TestHost.h"
#include "project/WritePclDBObject.h"
#include "ZqCore/ZqGeometry.h"
#include "stores/pclListPoints.h"
#include "model/pclPointCloudProxy.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A cloud whose store's volume is given, so that it turns about a centre
// away from its origin.
Owned<pclPointCloudProxyClass> CloudWithVolume(const TDoubleVolume& aVolume) {
  // The volume goes in as the attribute text a saved document carries, so the cloud has a centre
  // to turn about without any points being loaded.
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->RestoreAttribute("Volume", DoubleVolumeToStr(aVolume));
  return cloud;
}

// A tolerance of 0 asks for equal values. The row and column join aWhat in the message, because
// several callers compare matrices inside loops.
void ExpectSameMatrix(const TMatrix4D& a, const TMatrix4D& b, double aTolerance, const std::string& aWhat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], aTolerance) << aWhat << " [" << r << "][" << c << "]";
}

void ExpectNear(const TPoint3D& a, const TPoint3D& b, double aTolerance, const std::string& aWhat = "") {
  EXPECT_NEAR(a.x, b.x, aTolerance) << aWhat;
  EXPECT_NEAR(a.y, b.y, aTolerance) << aWhat;
  EXPECT_NEAR(a.z, b.z, aTolerance) << aWhat;
}

// The tests fill this by position, so the order yaw, pitch, roll must stay as it is. Angles are in
// radians.
struct Placement {
  TPoint3D origin;
  double yaw, pitch, roll;
  TPoint3D scale;
};

// A setter that changes its field only invalidates the frame; the matrix is built later, from all
// five values together, so the order of these calls does not matter.
void Place(pclPointCloudProxyClass& aCloud, const Placement& p) {
  aCloud.SetOrigin(p.origin);
  aCloud.SetAngle(p.yaw);
  aCloud.SetPitchAngle(p.pitch);
  aCloud.SetRollAngle(p.roll);
  aCloud.SetScale(p.scale);
}

// The arguments run y, x, z for one corner and then y, x, z for the other: y spans 2 to 8, x spans
// -3 to 5 and z spans -6 to 4.
const TDoubleVolume kVolume = DoubleVolume(8, -3, 4, 2, 5, -6);  // centre (1, 5, -1)

}  // namespace

TEST(pclPointCloudProxy, TheFrameOfAPlacementIsBuiltFromItsFields) {
  // A new cloud has no frame yet. The first Trunsform below builds it, which is why validity is
  // checked both before and after.
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  EXPECT_FALSE(cloud->CoordinateSystemValid());
  cloud->SetOrigin({10, 20, 30});
  // Local x runs along the scene's -z, local y along its x; the placement
  // turns about the cloud's centre and scales last.
  ExpectNear(cloud->Trunsform({1, 0, 0}), {10, 20, 29}, 1e-12);
  ExpectNear(cloud->Trunsform({0, 1, 0}), {11, 20, 30}, 1e-12);
  EXPECT_TRUE(cloud->CoordinateSystemValid());

  // With the centre away from the local origin, a turn about the wrong point would carry the
  // centre along. Comparing it with an unturned cloud of the same volume shows that the quarter
  // turn leaves it in place.
  auto turned = CloudWithVolume(kVolume);
  turned->SetAngle(kPi / 2);
  const TPoint3D centre = turned->Trunsform(turned->GetCentroid());
  auto plain = CloudWithVolume(kVolume);
  ExpectNear(centre, plain->Trunsform(plain->GetCentroid()), 1e-9, "the centre stays put");
  // An arbitrary point with three different coordinates, so that a swapped axis or a wrong sign in
  // the inverse would show.
  const TPoint3D p{3, -2, 7};
  ExpectNear(turned->UnTrunsform(turned->Trunsform(p)), p, 1e-9);
}

TEST(pclPointCloudProxy, PlacementSettersInvalidateOnlyOnChange) {
  auto cloud = CloudWithVolume(kVolume);
  cloud->SetAngle(0.5);
  // Asking for the frame makes it valid. Without this call the changed angle above would still
  // leave it invalid, and the checks below would say nothing about the setters.
  cloud->GetCoordinateSystem();
  cloud->SetAngle(0.5);
  cloud->SetOrigin(cloud->GetOrigin());
  cloud->SetScale(cloud->GetScale());
  // The point offset and point scale are no part of the placement frame, so even new values leave
  // it valid.
  cloud->SetPointOffset({1, 2, 3});
  cloud->SetPointScale({2, 2, 2});
  EXPECT_TRUE(cloud->CoordinateSystemValid());
  cloud->SetRollAngle(0.1);
  EXPECT_FALSE(cloud->CoordinateSystemValid());

  // The frame is rebuilt between the two NaN calls, so the invalid state at the end can come only
  // from the second one.
  cloud->SetPitchAngle(std::nan(""));
  cloud->GetCoordinateSystem();
  cloud->SetPitchAngle(std::nan(""));  // NaN never equals: a change
  EXPECT_FALSE(cloud->CoordinateSystemValid());
}

// Angles can be recovered from a matrix only within their principal ranges, so the cases keep yaw
// and roll between -pi and pi and pitch strictly between -pi/2 and pi/2. A yaw of 4, for example,
// would come back as 4 - 2 pi.
TEST(pclPointCloudProxy, RotationParametersRoundTripAwayFromGimbalLock) {
  const Placement cases[] = {
      {{0, 0, 0}, 0.3, 0.2, 0.1, {1, 1, 1}},
      {{100, -5, 2000}, -2.5, 1.2, -3.0, {1, 1, 1}},
      {{-7, 3, 11}, 3.0, -1.4, 2.0, {2, 0.5, 3}},
      {{1e5, 12, -4e5}, 1.0, 0.0, 0.0, {0.25, 0.25, 0.25}},
  };
  for (const Placement& p : cases) {
    auto cloud = CloudWithVolume(kVolume);
    Place(*cloud, p);
    // The matrix is kept before UpdateRotateParam rewrites the fields, as the reference for the
    // copy built from those fields below.
    const TMatrix4D built = cloud->GetCoordinateSystem().GetMatrix();
    cloud->UpdateRotateParam();
    EXPECT_NEAR(cloud->GetAngle(), p.yaw, 1e-9);
    EXPECT_NEAR(cloud->GetPitchAngle(), p.pitch, 1e-9);
    EXPECT_NEAR(cloud->GetRollAngle(), p.roll, 1e-9);
    ExpectNear(cloud->GetScale(), p.scale, 1e-9);
    // The origin gets a wider tolerance than the angles, since coordinates as large as 4e5 leave
    // fewer digits after the point.
    ExpectNear(cloud->GetOrigin(), p.origin, 1e-6);
    EXPECT_TRUE(cloud->CoordinateSystemValid());
    // The fields read back build the same frame again.
    auto copy = CloudWithVolume(kVolume);
    Place(*copy, {cloud->GetOrigin(), cloud->GetAngle(), cloud->GetPitchAngle(), cloud->GetRollAngle(),
                  cloud->GetScale()});
    ExpectSameMatrix(copy->GetCoordinateSystem().GetMatrix(), built, 1e-6, "copy");
  }
}

// At a pitch of a quarter turn, yaw and roll turn about the same axis, so the matrix fixes only
// their combination. The single angles 0.7 and 0.2 cannot be recovered; what must hold is that the
// fields read back build the same matrix.
TEST(pclPointCloudProxy, AtGimbalLockTheFrameStillRoundTrips) {
  for (double pitch : {kPi / 2, -kPi / 2}) {
    auto cloud = CloudWithVolume(kVolume);
    Place(*cloud, {{4, 5, 6}, 0.7, pitch, 0.2, {1, 1, 1}});
    const TMatrix4D built = cloud->GetCoordinateSystem().GetMatrix();
    cloud->UpdateRotateParam();
    EXPECT_DOUBLE_EQ(cloud->GetPitchAngle(), pitch);
    EXPECT_EQ(cloud->GetRollAngle(), 0);  // yaw takes the roll
    auto copy = CloudWithVolume(kVolume);
    // Roll is given as 0, as it was read back. The yaw read back must therefore carry the whole
    // remaining turn for the matrices to agree.
    Place(*copy, {cloud->GetOrigin(), cloud->GetAngle(), cloud->GetPitchAngle(), 0, {1, 1, 1}});
    ExpectSameMatrix(copy->GetCoordinateSystem().GetMatrix(), built, 1e-6, "gimbal");
  }
}

// A rotation given in another frame changes the cloud's matrix, and origin and angles must follow
// it. A second cloud placed from those fields shows whether they do, both for a frame that is only
// tilted and for one that is also shifted.
TEST(pclPointCloudProxy, RotatingInAnotherFrameKeepsTheFieldsInStepWithTheFrame) {
  for (bool moved : {false, true}) {
    auto frame = Create<ZqLinearTransformClass>();
    frame->ApplyRotationX(30);
    if (moved) frame->ApplyTranslation(5, 0, -2);
    auto cloud = CloudWithVolume(kVolume);
    Place(*cloud, {{1, 2, 3}, 0.4, 0.1, -0.2, {1, 1, 1}});
    // Taken before the rotation, because the same call afterwards answers with the new frame.
    const TPoint3D centreBefore = cloud->Trunsform(cloud->GetCentroid());
    cloud->infApplyRotateOn(frame.get(), {0, 1, 0}, 25);
    const TMatrix4D after = cloud->GetCoordinateSystem().GetMatrix();
    // About an axis through the frame's origin: the centre stays when that
    // origin is the scene's.
    if (!moved) ExpectNear(cloud->Trunsform(cloud->GetCentroid()), centreBefore, 1e-9);
    auto copy = CloudWithVolume(kVolume);
    Place(*copy, {cloud->GetOrigin(), cloud->GetAngle(), cloud->GetPitchAngle(), cloud->GetRollAngle(),
                  cloud->GetScale()});
    ExpectSameMatrix(copy->GetCoordinateSystem().GetMatrix(), after, 1e-6, moved ? "moved frame" : "frame");
  }
}

TEST(pclPointCloudProxy, TranslatingInAnotherFrame) {
  auto frame = Create<ZqLinearTransformClass>();
  // The frame's shift of 100 must not appear in any result: a displacement has a direction and a
  // length but no position.
  frame->ApplyTranslation(100, 0, 0);
  auto cloud = CloudWithVolume(kVolume);
  cloud->SetOrigin({1, 2, 3});
  const TMatrix4D before = cloud->GetCoordinateSystem().GetMatrix();
  cloud->infApplyTranslateOn(frame.get(), 0, 0, 0);
  // With a tolerance of 0, a move by nothing may not bring in even a rounding error.
  ExpectSameMatrix(cloud->GetCoordinateSystem().GetMatrix(), before, 0, "no move");
  EXPECT_EQ(cloud->GetOrigin(), (TPoint3D{1, 2, 3}));

  // (dx, dy, dz) in the frame's terms moves by (-dz, dy, -dx).
  const TPoint3D p = cloud->Trunsform({0, 0, 0});
  cloud->infApplyTranslateOn(frame.get(), 1, 2, 3);
  ExpectNear(cloud->Trunsform({0, 0, 0}), p + TPoint3D{-3, 2, -1}, 1e-12);
  // From origin (1, 2, 3) the move (-3, 2, -1) gives (-2, 4, 2), so the field has followed the
  // frame.
  ExpectNear(cloud->GetOrigin(), {-2, 4, 2}, 1e-12);
}

// A new cloud is not open for editing. Move and Rotate then answer false and leave the placement
// alone; once editing is enabled they add to the present values and answer true.
TEST(pclPointCloudProxy, MoveAndRotateOnlyWhileEditing) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  EXPECT_FALSE(cloud->Move(1, 2, 3));
  EXPECT_FALSE(cloud->Rotate(1));
  EXPECT_EQ(cloud->GetOrigin(), (TPoint3D{0, 0, 0}));
  cloud->SetEditEnabled(true);
  EXPECT_TRUE(cloud->Move(1, 2, 3));
  EXPECT_TRUE(cloud->Move(1, 0, 0));
  // The two moves add up: (1, 2, 3) and (1, 0, 0) give (2, 2, 3).
  EXPECT_EQ(cloud->GetOrigin(), (TPoint3D{2, 2, 3}));
  // A sum beyond a full turn loses one turn and keeps its sign: 6 + 1 = 7 becomes about 0.717, and
  // -7 becomes about -0.717. The sum 1.5 stays as it is, and exactly one turn becomes 0.
  struct Case {
    double yaw, by, expected;
  } cases[] = {{6.0, 1.0, 7.0 - 2 * kPi}, {-6.0, -1.0, -(7.0 - 2 * kPi)}, {1.0, 0.5, 1.5}, {0, 2 * kPi, 0}};
  for (const Case& c : cases) {
    cloud->SetAngle(c.yaw);
    EXPECT_TRUE(cloud->Rotate(c.by));
    EXPECT_NEAR(cloud->GetAngle(), c.expected, 1e-12) << c.yaw << " + " << c.by;
  }
}

TEST(pclPointCloudProxy, APlacementOnASceneVolume) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  // In the y, x, z order of the arguments the scene volume spans y 10 to 20, x 0 to 4 and z 2 to
  // 6. Its middle (2, 15, 4) becomes the origin, and the volume returned is the same box about
  // zero in local axes.
  const TDoubleVolume local = cloud->infSetPositionFromGlobalVolume(DoubleVolume(20, 0, 6, 10, 4, 2));
  EXPECT_EQ(cloud->GetOrigin(), (TPoint3D{2, 15, 4}));
  EXPECT_EQ(local.x1, -2);
  EXPECT_EQ(local.x2, 2);
  EXPECT_EQ(local.y1, -2);  // the scene's z
  EXPECT_EQ(local.y2, 2);
  EXPECT_EQ(local.z1, -5);  // the scene's y
  EXPECT_EQ(local.z2, 5);
  EXPECT_TRUE(cloud->GetFileFormat().UnderflowProcessing);
  EXPECT_EQ(cloud->GetFileFormat().CoordinateSystem, pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem);
  // The law centroid holds the scene's height, y = 15, in its z.
  EXPECT_EQ(cloud->GetLawCentroid().z, 15);
}

// ---------------------------------------------------------------- XML

namespace {

// A failed write is reported here with the writer's own message, and the caller still gets
// whatever text was produced.
std::string Write(pclDBObjectClass& aTop) {
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(WritePclDBObjectToXMLStream(&aTop, out, nullptr, &error)) << error;
  return out.str();
}

// Gives the caller an owned cloud, or null when the document's top object is of another class. The
// check does not end the test, since a fatal assertion needs a function returning void, so callers
// that go on with the result assert it themselves.
Owned<pclPointCloudProxyClass> Read(const std::string& aText) {
  Owned<pclDBObjectClass> top = ReadPclDBObjectFromXMLString(aText);
  auto* cloud = dynamic_cast<pclPointCloudProxyClass*>(top.get());
  EXPECT_NE(cloud, nullptr);
  if (!cloud) return nullptr;
  // Ownership is released only once the cast has succeeded. On the null path above, top still owns
  // the object and frees it.
  top.release();
  return Owned<pclPointCloudProxyClass>(cloud);
}

std::string Element(const std::string& aAttributes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pclPointCloudProxyClass ID=\"1\" " + aAttributes + "/>";
}

}  // namespace

TEST(pclPointCloudProxyXml, EveryAttributeRoundTrips) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  // Angle brackets, an ampersand and quotes have to be escaped in an attribute and come back
  // unchanged.
  cloud->SetName("North <scan> & \"more\"");
  cloud->SetFilename("data/north.xyz");
  cloud->RestoreAttribute("UseRelativePath", "True");
  cloud->SetViewing(false);
  cloud->SetEditEnabled(true);
  // One third has no finite decimal form, so the exact comparison of the pitch below holds only if
  // the text carries enough digits to restore the same double.
  Place(*cloud, {{1.5, -2.25, 1e6}, 0.125, -1.0 / 3, 2.5, {1, 2, 0.1}});
  cloud->RestoreAttribute("NumberOfPoints", "123456");
  cloud->RestoreAttribute("Volume", DoubleVolumeToStr(kVolume));
  cloud->RestoreAttribute("LawVolume", DoubleVolumeToStr(DoubleVolume(1e5, -3e4, 0.5, 9e4, -2e4, -0.5)));
  cloud->RestoreAttribute("LawCentroid", "-25000 95000 0");
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  format.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  // No column keeps its usual place in a plain rising order, so a list that was sorted or ignored
  // on reading would not compare equal.
  format.ColOrder = {2, 1, 3, 0, 5, 4};
  format.Separator = pclSeparatorType::_stTAB;
  format.DecimalPoint = pclSeparatorType::_stCOMMA;
  format.UnderflowProcessing = true;
  format.ColorStrengthMin = 10;
  format.ColorStrengthMax = 65535;
  format.ScaleFactor = {0.001, 0.001, 0.01};
  format.LasColorPriority = lasColorPriorityType::_lasColorPriorityRGB;
  cloud->SetFileFormat(format);

  const std::string text = Write(*cloud);
  auto back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GUID(), cloud->GUID());
  EXPECT_EQ(back->GetName(), cloud->GetName());
  EXPECT_EQ(back->GetFilename(), "data/north.xyz");
  EXPECT_TRUE(back->UseRelativePath());
  EXPECT_FALSE(back->GetViewing());
  EXPECT_TRUE(back->GetEditEnabled());
  EXPECT_EQ(back->GetOrigin(), cloud->GetOrigin());
  EXPECT_EQ(back->GetAngle(), cloud->GetAngle());
  EXPECT_EQ(back->GetPitchAngle(), cloud->GetPitchAngle());
  EXPECT_EQ(back->GetRollAngle(), cloud->GetRollAngle());
  EXPECT_EQ(back->GetScale(), cloud->GetScale());
  EXPECT_EQ(back->GetNumberOfPoints(), 123456);
  EXPECT_EQ(back->GetVolume(), cloud->GetVolume());
  EXPECT_EQ(back->GetLawVolume(), cloud->GetLawVolume());
  EXPECT_EQ(back->GetLawCentroid(), (TPoint3D{-25000, 95000, 0}));
  // The format's shift and thinning are not kept; all the rest is.
  pclFileFormatDataType expected = format;
  // These three fields are expected at their initial values, whatever the format set above held.
  expected.ShiftQuantity = pclPointCloudProxyClass::InitialFileFormat.ShiftQuantity;
  expected.ThinningOutEnabled = pclPointCloudProxyClass::InitialFileFormat.ThinningOutEnabled;
  expected.ThinningOutCount = pclPointCloudProxyClass::InitialFileFormat.ThinningOutCount;
  EXPECT_EQ(back->GetFileFormat(), expected);
  // The restored placement draws where the saved one did.
  ExpectSameMatrix(back->GetCoordinateSystem().GetMatrix(), cloud->GetCoordinateSystem().GetMatrix(), 1e-9,
                   "restored");
  // Writing the restored cloud must give the same text again, GUID and number formatting included.
  EXPECT_EQ(Write(*back), text);
}

TEST(pclPointCloudProxyXml, AttributesAreWrittenInTheirOrder) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  const std::string text = Write(*cloud);
  // The search starts at the element, because the version and encoding of the XML declaration
  // would match the pattern too.
  const std::string element = text.substr(text.find("<pclPointCloudProxyClass"));
  std::vector<std::string> names;
  // The iterators refer to this expression and to the element text, so both are named variables
  // that outlive the loop.
  const std::regex attribute("\\s(\\w+)=\"");
  for (auto it = std::sregex_iterator(element.begin(), element.end(), attribute); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  // A cloud with nothing set still writes all of these, so defaults are not left out. RollAngle
  // comes before PitchAngle.
  const std::vector<std::string> expected = {
      "ID",          "GUID",        "Name",           "Filename",          "UseRelativePath",
      "View",        "EditEnabled", "Origin",         "Angle",             "RollAngle",
      "PitchAngle",  "Scale3D",     "NumberOfPoints", "Volume",            "LawVolume",
      "LawCentroid", "ffScaningMethod", "ffCoordinateSystem", "ffColOrder", "ffSeparator",
      "ffDecimalPoint", "ffUnderflowProcessing", "ffColorStrengthMin", "ffColorStrengthMax",
      "ffScaleFactor", "ffLasColorPriority"};
  EXPECT_EQ(names, expected) << text;
  EXPECT_NE(text.find("View=\"True\""), std::string::npos);
  EXPECT_NE(text.find("ffScaningMethod=\"_scNORMAL\""), std::string::npos);
  EXPECT_NE(text.find("ffLasColorPriority=\"_lasColorPriorityIntensity\""), std::string::npos);
  EXPECT_NE(text.find("ffCoordinateSystem=\"_PCL_csRightHandedCoordinateSystem\""), std::string::npos);
}

TEST(pclPointCloudProxyXml, OlderSingleNumberScalesAreRead) {
  // A single number stands for all three axes: 2 is read as (2, 2, 2).
  auto cloud = Read(Element("Scale=\"2\" ffPointScaleFactor=\"0.5\""));
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->GetScale(), (TPoint3D{2, 2, 2}));
  EXPECT_EQ(cloud->GetFileFormat().ScaleFactor, (TPoint3D{0.5, 0.5, 0.5}));

  // With both forms the later attribute wins.
  EXPECT_EQ(Read(Element("Scale3D=\"1 2 3\" Scale=\"4\""))->GetScale(), (TPoint3D{4, 4, 4}));
  // The same two attributes in the opposite order give the opposite winner, so it is document
  // order that decides and not a preference for one form.
  EXPECT_EQ(Read(Element("Scale=\"4\" Scale3D=\"1 2 3\""))->GetScale(), (TPoint3D{1, 2, 3}));
  EXPECT_EQ(Read(Element("ffPointScaleFactor=\"4\" ffScaleFactor=\"1 2 3\""))->GetFileFormat().ScaleFactor,
            (TPoint3D{1, 2, 3}));
  // Truth values as numbers, as older files hold them.
  EXPECT_FALSE(Read(Element("View=\"0\""))->GetViewing());
  EXPECT_TRUE(Read(Element("EditEnabled=\"-1\""))->GetEditEnabled());
}

TEST(pclPointCloudProxyXml, AValueThatCannotBeReadFailsTheDocument) {
  // The values fail in different ways: too few numbers, a word for a number, an unknown truth
  // value or enum name, five column positions where six are kept, and a fraction for a count.
  for (const char* attribute : {"Origin=\"1 2\"", "Angle=\"east\"", "View=\"maybe\"", "Volume=\"1 2 3\"",
                                "ffScaningMethod=\"_scLIDAR\"", "ffColOrder=\"1 2 3 4 5\"", "NumberOfPoints=\"1.5\""}) {
    EXPECT_THROW(ReadPclDBObjectFromXMLString(Element(attribute)), EZqError) << attribute;
  }
}

// ---------------------------------------------------------------- points

TEST(pclPointCloudProxy, PointsByIndexFromZero) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->RestoreAttribute("NumberOfPoints", "77");
  EXPECT_EQ(cloud->GetNumberOfPoints(), 77);  // not loaded: the stored count
  EXPECT_FALSE(cloud->GetHasInstance());
  EXPECT_THROW(cloud->GetPoint(0), EZqError);

  // With the default scanning method the points go into an octree store, as the cast below
  // confirms.
  cloud->infLoadPointAndColors({{{1, 2, 3}, {10, 20, 30}}, {{4, 5, 6}, {40, 50, 60}}});
  ASSERT_TRUE(cloud->GetHasInstance());
  EXPECT_NE(dynamic_cast<pclPointCloudClass*>(cloud->GetInstance()), nullptr);
  EXPECT_EQ(cloud->GetNumberOfPoints(), 2);
  EXPECT_EQ(cloud->infGetNumberOfPoints(), 2);
  // Loading points directly keeps the stored count and volumes.
  EXPECT_EQ(cloud->GetVolume(), TDoubleVolume{});
  // An octree need not number its points in the order they were loaded, so they are sorted by x
  // before the comparison.
  std::vector<TPoint3D> points;
  std::vector<uint32_t> colours;
  for (int i = 0; i < 2; ++i) {
    points.push_back(cloud->infGetPoint(i));
    colours.push_back(cloud->infGetColor(i));
  }
  std::sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.x < b.x; });
  EXPECT_EQ(points, (std::vector<TPoint3D>{{1, 2, 3}, {4, 5, 6}}));
  // The lowest byte of a packed colour is red: 0x0A0B0C gives red 0x0C, green 0x0B and blue 0x0A.
  cloud->SetPixel(0, 0x0A0B0C);
  EXPECT_EQ(cloud->GetPixel(0), (TColor3B{0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(cloud->GetInstance()->GetColor(1).a, 255);
  EXPECT_NE(cloud->GetOctreeLeafIterator(), nullptr);

  // Clearing drops the store, so the count falls back from 2 to the 77 restored from the
  // attribute.
  cloud->infClear();
  EXPECT_FALSE(cloud->GetHasInstance());
  EXPECT_EQ(cloud->GetNumberOfPoints(), 77);

  // A mobile-mapping cloud keeps its points in a flat store, in order.
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  cloud->SetFileFormat(format);
  // The scanning method has to be set before loading, as it decides which store is made. These
  // points bring no colour and get the default one.
  cloud->infLoadPoints({{9, 9, 9}, {1, 1, 1}});
  ASSERT_NE(dynamic_cast<pclListPointsClass*>(cloud->GetInstance()), nullptr);
  EXPECT_EQ(cloud->infGetPoint(0), (TPoint3D{9, 9, 9}));
  EXPECT_EQ(cloud->infGetColor(1), 255u + 65536u * 255u);  // magenta
  EXPECT_EQ(cloud->GetOctreeLeafIterator(), nullptr);

  // Points added one by one always go to an octree.
  cloud->BeginAddPoint(DoubleVolume(1, -1, 1, -1, 1, -1));
  // The refused second call leaves the first one open, so the point below can still be added.
  EXPECT_THROW(cloud->BeginAddPoint(TDoubleVolume{}), EZqAssertionFailed);
  cloud->infAddPoint({{0.5, 0.5, 0.5}, {1, 2, 3}});
  cloud->EndAddPoint();
  EXPECT_THROW(cloud->EndAddPoint(), EZqAssertionFailed);
  EXPECT_THROW(cloud->infAddPoint({}), EZqAssertionFailed);
  ASSERT_NE(dynamic_cast<pclPointCloudClass*>(cloud->GetInstance()), nullptr);
  // Packed with red lowest, the colour (1, 2, 3) is 1 + 512 + 196608 = 197121.
  EXPECT_EQ(cloud->infGetColor(0), 1u + 256u * 2 + 65536u * 3);
}

TEST(pclPointCloudProxy, TheNodeInterfaceIsAnswered) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  IZqPointsCloudNode* node = Supports<IZqPointsCloudNode>(static_cast<IZqPointsCloudObject*>(cloud.get()));
  ASSERT_NE(node, nullptr);
  // The answer stays 1 for both calls, so these counts do not govern the cloud's lifetime; its
  // owner does.
  EXPECT_EQ(node->_AddRef(), 1);
  EXPECT_EQ(node->_Release(), 1);
  node->SetName("via the host");
  node->infSetAngle(0.25);
  node->infSetOrigin({1, 2, 3});
  EXPECT_EQ(cloud->GetName(), "via the host");
  EXPECT_EQ(cloud->GetAngle(), 0.25);
  EXPECT_EQ(node->infGetOrigin(), (TPoint3D{1, 2, 3}));
  EXPECT_EQ(node->GetSelf(), cloud.get());
  // Crossing from one interface to the other and back must end at the same object, compared as the
  // same interface type.
  EXPECT_EQ(Supports<IZqPointsCloudObject>(node), static_cast<IZqPointsCloudObject*>(cloud.get()));
}
