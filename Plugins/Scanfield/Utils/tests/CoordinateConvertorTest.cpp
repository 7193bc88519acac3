// The stand-in host's coordinate convertor against PROJ's own cs2cs, which
// takes and gives every value in the EPSG axis order (latitude first,
// plane X northward first), and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "CoordinateConvertor.h"
#include "TestHost.h"

namespace {

using Code = TZqCoordinateCode;

// Gates the two tests that compare with cs2cs; the others need no outside program.
bool HaveCs2cs() { return ZqToolInstalled("cs2cs"); }

// cs2cs from one EPSG system to another on points given in the EPSG axis
// order; a point cs2cs cannot convert comes back as NaN.
std::vector<ZqPointType> Cs2cs(const TZqTempFolder& aFolder, int aFrom, int aTo,
                               const std::vector<ZqPointType>& aPoints) {
  const std::string input = aFolder.File("cs2cs-in.txt");
  {
    // The inner block closes the stream, which puts the whole input on disk before the command
    // below reads it.
    std::ofstream out(input);
    // Seventeen significant digits carry a double through text unchanged, so the reference starts
    // from the very values the convertor gets.
    out.precision(17);
    for (const ZqPointType& p : aPoints) out << p.x << ' ' << p.y << '\n';
  }
  // The fixed format makes cs2cs print decimal degrees rather than degrees, minutes and seconds,
  // with digits well beyond the tolerances. Without --no-ballpark it could fall back on a rough
  // conversion that skips the datum shift, and the comparison would be against a wrong reference.
  const std::string command = "cs2cs --no-ballpark -f %.12f EPSG:" + std::to_string(aFrom) +
                              " EPSG:" + std::to_string(aTo) + " < '" + input + "'";
  std::vector<ZqPointType> result;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result is how a failed start shows; the callers catch it by comparing the number of
  // points.
  if (!pipe) return result;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string a, b;
    // Each output line also carries a height, which is left unread.
    fields >> a >> b;
    auto number = [](const std::string& text) {
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      // The text must be a number to its last character, so the asterisks cs2cs prints for a
      // failed point become NaN. An empty text needs its own check, because strtod then stops at
      // the terminator just as it does after a good number.
      return (end && *end == '\0' && !text.empty()) ? v : std::nan("");
    };
    result.push_back({number(a), number(b)});
  }
  pclose(pipe);
  return result;
}

ZqPointType Swapped(const ZqPointType& p) { return {p.y, p.x}; }

// Our geodetic pairs hold the longitude first, EPSG's the latitude; our
// east-north pairs the easting, EPSG's plane X, the northing.
ZqPointType ToEpsgOrder(Code aCode, const ZqPointType& p) {
  // Swapping undoes itself, so the same call serves both ways: for the points sent to cs2cs and
  // for bringing its answers back into our order. The geodetic pair {139.767, 35.681} becomes
  // {35.681, 139.767}; plane XY and Tokyo pairs already have X first and pass unchanged.
  return aCode == Code::csGeodetic || aCode == Code::csEastNorth ? Swapped(p) : p;
}

struct TSystemSpec {
  TZqGeodeticDatum datum;
  int zone;
};

// One comparison with cs2cs. An empty fromSystem or toSystem reaches the convertor as nullptr, and
// the project's system then applies. The EPSG numbers are given by hand and must name the same
// systems as the codes, datums and zones beside them, or the two sides convert different things.
struct TCase {
  const char* name;
  TSystemSpec project;               // the project's geographic system
  Code from;
  std::optional<TSystemSpec> fromSystem;
  Code to;
  std::optional<TSystemSpec> toSystem;
  int fromEpsg, toEpsg;
  std::vector<ZqPointType> points;   // in our order for `from`
  double tolerance;                  // metres or degrees, as `to` gives
};

constexpr auto JGD2011 = TZqGeodeticDatum::gdJGD2011;
constexpr auto JGD2000 = TZqGeodeticDatum::gdJGD2000;
constexpr auto Tokyo = TZqGeodeticDatum::gdTokyo;

// Points around a city of each zone, (longitude, latitude).
const std::vector<ZqPointType> kNagasaki{{129.873, 32.750}, {129.5, 33.0}, {129.9512345678, 32.6012345678}};
// The second point is the origin of zone VI, 36 N 136 E, where both plane coordinates are zero.
// The lists for zones I, IX, XII and XV have their zone's origin in the same place.
const std::vector<ZqPointType> kOsaka{{135.502, 34.693}, {136.0, 36.0}, {135.1, 34.2}};
const std::vector<ZqPointType> kTokyo{{139.767, 35.681}, {139.8333333333333, 36.0}, {140.2, 35.3}};
const std::vector<ZqPointType> kSapporo{{141.354, 43.062}, {142.25, 44.0}, {140.9, 42.6}};
const std::vector<ZqPointType> kNaha{{127.681, 26.212}, {127.5, 26.0}, {128.3, 26.7}};
const std::vector<ZqPointType> kMinamitori{{153.981, 24.287}};
// Plane (X, Y) in metres, near any zone's origin.
const std::vector<ZqPointType> kPlane{{-35000.0, -12000.0}, {12345.678, 23456.789}, {-100000.5, 50000.25},
                                      {0.0, 0.0}};

std::vector<TCase> Cases() {
  // The plane tolerance is 1e-4 m, a tenth of a millimetre. A billionth of a degree of latitude is
  // about as long on the ground, so both directions are held to much the same accuracy.
  const double mm = 1e-4, deg = 1e-9;
  // The plane systems' EPSG numbers follow the zone: 6668 + zone for JGD2011, 2442 + zone for
  // JGD2000 and 30160 + zone for Tokyo. Zone IX is thus 6677, 2451 or 30169, which is a quick
  // check for a new row.
  return {
      {"JGD2011 geodetic to zone I", {JGD2011, 1}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 6668, 6669, kNagasaki, mm},
      {"JGD2011 geodetic to zone VI", {JGD2011, 6}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 6668, 6674, kOsaka, mm},
      {"JGD2011 geodetic to zone IX", {JGD2011, 9}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 6668, 6677, kTokyo, mm},
      {"JGD2011 geodetic to zone XII", {JGD2011, 12}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 6668, 6680, kSapporo, mm},
      {"JGD2011 geodetic to zone XV", {JGD2011, 15}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 6668, 6683, kNaha, mm},
      {"JGD2011 geodetic to zone XIX", {JGD2011, 19}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 6668, 6687, kMinamitori, mm},
      {"JGD2011 zone I to geodetic", {JGD2011, 1}, Code::csPlaneXY, {}, Code::csGeodetic, {}, 6669, 6668, kPlane, deg},
      {"JGD2011 zone XII to geodetic", {JGD2011, 12}, Code::csPlaneXY, {}, Code::csGeodetic, {}, 6680, 6668, kPlane, deg},
      {"JGD2000 geodetic to zone IX", {JGD2000, 9}, Code::csGeodetic, {}, Code::csPlaneXY, {}, 4612, 2451, kTokyo, mm},
      {"JGD2000 zone VI to geodetic", {JGD2000, 6}, Code::csPlaneXY, {}, Code::csGeodetic, {}, 2448, 4612, kPlane, deg},
      {"zone IX to Tokyo zone IX", {JGD2011, 9}, Code::csPlaneXY, {}, Code::csTokyo, TSystemSpec{Tokyo, 9}, 6677, 30169, kPlane, mm},
      {"Tokyo zone IX to zone IX", {JGD2011, 9}, Code::csTokyo, TSystemSpec{Tokyo, 9}, Code::csPlaneXY, {}, 30169, 6677, kPlane, mm},
      {"zone II to Tokyo zone II", {JGD2000, 2}, Code::csPlaneXY, {}, Code::csTokyo, TSystemSpec{Tokyo, 2}, 2444, 30162, kPlane, mm},
      {"Tokyo zone XII to geodetic", {JGD2011, 12}, Code::csTokyo, TSystemSpec{Tokyo, 12}, Code::csGeodetic, {}, 30172, 6668, kPlane, deg},
      {"Tokyo geodetic to JGD2011 geodetic", {JGD2011, 9}, Code::csGeodetic, TSystemSpec{Tokyo, 9}, Code::csGeodetic, {}, 4301, 6668, kTokyo, deg},
      {"JGD2011 geodetic to Tokyo geodetic", {JGD2011, 9}, Code::csGeodetic, {}, Code::csGeodetic, TSystemSpec{Tokyo, 9}, 6668, 4301, kOsaka, deg},
      {"plane in another zone than the project's", {JGD2011, 9}, Code::csEastNorth, TSystemSpec{JGD2011, 8}, Code::csPlaneXY, {}, 6676, 6677, {{-12000.0, -35000.0}, {0, 0}}, mm},
  };
}

class CoordinateConvertorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("coordinates");
    // The setters the tests use belong to the host's own option class, so the project is cast to
    // its concrete type; a project of another type would throw here and fail the test. Both
    // pointers are borrowed from the host and are fetched after NewProject, since the option
    // belongs to that project.
    option = &dynamic_cast<TZqHostProject&>(*host->GetProject()).CoordinateSystemOption();
    conv = host->GetCoordinateConvertor()->GetHorizontalConvertor();
  }

  TZqTestHost host;
  TZqHostCoordinateSystemOption* option = nullptr;
  IZqTvHorizontalCoordinateConvertor* conv = nullptr;
};

TEST_F(CoordinateConvertorTest, EpsgCodesOfTheJapaneseSystems) {
  EXPECT_EQ(ZqPlaneRectangularEpsg(JGD2011, 1), 6669);
  EXPECT_EQ(ZqPlaneRectangularEpsg(JGD2011, 19), 6687);
  EXPECT_EQ(ZqPlaneRectangularEpsg(JGD2000, 1), 2443);
  EXPECT_EQ(ZqPlaneRectangularEpsg(JGD2000, 19), 2461);
  EXPECT_EQ(ZqPlaneRectangularEpsg(Tokyo, 1), 30161);
  EXPECT_EQ(ZqPlaneRectangularEpsg(Tokyo, 19), 30179);
  // Zones run from 1 to 19; the numbers just outside give 0 instead of the code of some
  // neighbouring system.
  EXPECT_EQ(ZqPlaneRectangularEpsg(JGD2011, 0), 0);
  EXPECT_EQ(ZqPlaneRectangularEpsg(JGD2011, 20), 0);
  EXPECT_EQ(ZqGeographicEpsg(JGD2011), 6668);
  EXPECT_EQ(ZqGeographicEpsg(JGD2000), 4612);
  EXPECT_EQ(ZqGeographicEpsg(Tokyo), 4301);
}

TEST_F(CoordinateConvertorTest, AgreesWithCs2cs) {
  if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    option->SetGeographicSystem(c.project.datum, c.project.zone);
    // These objects own the outside systems whose addresses go to the convertor, so they have to
    // outlive the loop over the points.
    std::optional<TZqHostCoordinateSystem> fromSystem, toSystem;
    if (c.fromSystem) fromSystem.emplace(c.fromSystem->datum, c.fromSystem->zone);
    if (c.toSystem) toSystem.emplace(c.toSystem->datum, c.toSystem->zone);

    std::vector<ZqPointType> epsgIn;
    for (const ZqPointType& p : c.points) epsgIn.push_back(ToEpsgOrder(c.from, p));
    const std::vector<ZqPointType> expected = Cs2cs(host.Folder(), c.fromEpsg, c.toEpsg, epsgIn);
    // Has to stop the test, because the loop below indexes expected by the number of points.
    ASSERT_EQ(expected.size(), c.points.size());

    for (size_t i = 0; i < c.points.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      // A NaN here means that cs2cs refused the point, which is told apart from an error of the
      // convertor.
      ASSERT_TRUE(std::isfinite(expected[i].x) && std::isfinite(expected[i].y));
      ZqPointType out;
      ASSERT_TRUE(conv->ConvertWithSystems(c.from, fromSystem ? &*fromSystem : nullptr, c.to,
                                           toSystem ? &*toSystem : nullptr, c.points[i], out));
      // For a geodetic target cs2cs answers latitude first, so its pair is swapped before x is
      // compared with x.
      const ZqPointType want = ToEpsgOrder(c.to, expected[i]);
      EXPECT_NEAR(out.x, want.x, c.tolerance);
      EXPECT_NEAR(out.y, want.y, c.tolerance);
    }
  }
}

// Scene (x, z) lies at easting x + ox and northing d + oz - z.
TEST_F(CoordinateConvertorTest, SceneToGeodeticFollowsWorldOffsetsLikeCs2cs) {
  if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
  option->SetGeographicSystem(JGD2011, 9);
  option->SetWorldOffset(-12500.0, -36200.0);
  option->SetTerrainNorthSouthDistance(800.0);
  const std::vector<ZqPointType> scene{{0, 0}, {250.5, 799.25}, {-1000, 3000}, {4321.125, -50}};
  std::vector<ZqPointType> plane;  // (X, Y) as EPSG gives them
  // The y of a scene pair holds the scene's z. For {250.5, 799.25} the northing is 800 - 36200 -
  // 799.25 = -36199.25 and the easting 250.5 - 12500 = -12249.5.
  for (const ZqPointType& s : scene) plane.push_back({800.0 - 36200.0 - s.y, s.x - 12500.0});
  const std::vector<ZqPointType> geodetic = Cs2cs(host.Folder(), 6677, 6668, plane);
  ASSERT_EQ(geodetic.size(), scene.size());
  for (size_t i = 0; i < scene.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    ZqPointType out, back;
    ASSERT_TRUE(conv->Convert(Code::csScene, Code::csGeodetic, scene[i], out));
    EXPECT_NEAR(out.x, geodetic[i].y, 1e-9);  // longitude
    EXPECT_NEAR(out.y, geodetic[i].x, 1e-9);  // latitude
    // The way back starts from the convertor's own result, so it checks that the two directions
    // undo each other, to a micrometre, without cs2cs.
    ASSERT_TRUE(conv->Convert(Code::csGeodetic, Code::csScene, out, back));
    EXPECT_NEAR(back.x, scene[i].x, 1e-6);
    EXPECT_NEAR(back.y, scene[i].y, 1e-6);
  }
}

// Independent of cs2cs: zone IX's origin is 36 N, 139 50' E, X grows
// northward and Y eastward.
TEST_F(CoordinateConvertorTest, AxisOrderOfEachCode) {
  option->SetGeographicSystem(JGD2011, 9);
  const double lon0 = 139.0 + 50.0 / 60.0;
  ZqPointType xy, en, geo;
  ASSERT_TRUE(conv->Convert(Code::csGeodetic, Code::csPlaneXY, {lon0, 36.0}, xy));
  EXPECT_NEAR(xy.x, 0.0, 1e-6);
  EXPECT_NEAR(xy.y, 0.0, 1e-6);

  // A hundredth of a degree of longitude is shortened by the cosine of 36 degrees to about 900 m.
  // X is not quite zero, because a parallel curves northward away from the central meridian in
  // this projection; hence the wider tolerance of 1 m.
  ASSERT_TRUE(conv->Convert(Code::csGeodetic, Code::csPlaneXY, {lon0 + 0.01, 36.0}, xy));
  EXPECT_GT(xy.y, 800.0);  // about 900 m east
  EXPECT_NEAR(xy.x, 0.0, 1.0);
  // The point stays on the central meridian, so the easting must remain zero while the northing,
  // second in this code, grows. Exchanged axes would fail both checks.
  ASSERT_TRUE(conv->Convert(Code::csGeodetic, Code::csEastNorth, {lon0, 36.01}, en));
  EXPECT_GT(en.y, 1000.0);  // about 1110 m north
  EXPECT_NEAR(en.x, 0.0, 1e-6);

  // X alone moves the point along the central meridian: the longitude stays at lon0 and the
  // latitude rises.
  ASSERT_TRUE(conv->Convert(Code::csPlaneXY, Code::csGeodetic, {1000.0, 0.0}, geo));
  EXPECT_NEAR(geo.x, lon0, 1e-9);
  EXPECT_GT(geo.y, 36.0);
}

TEST_F(CoordinateConvertorTest, PlaneCodesWithWorldOffsets) {
  option->SetWorldOffset(1000.0, 2000.0);
  option->SetTerrainNorthSouthDistance(500.0);
  // The expected rows build on one another: the local northing is 500 - 20 = 480, the world offset
  // makes that 1010 east and 2480 north, and plane XY is the same pair with the northing first.
  const ZqPointType scene{10.0, 20.0};
  struct {
    Code code;
    ZqPointType expected;
  } table[] = {
      {Code::csScene, scene},
      {Code::csLocal, {10.0, 480.0}},
      {Code::csEastNorth, {1010.0, 2480.0}},
      {Code::csPlaneXY, {2480.0, 1010.0}},
  };
  for (auto& row : table) {
    SCOPED_TRACE(static_cast<int>(row.code));
    ZqPointType out, back;
    ASSERT_TRUE(conv->Convert(Code::csScene, row.code, scene, out));
    // Between these codes there are just sums and swaps of whole numbers and no map projection, so
    // the results can be held to double precision.
    EXPECT_DOUBLE_EQ(out.x, row.expected.x);
    EXPECT_DOUBLE_EQ(out.y, row.expected.y);
    ASSERT_TRUE(conv->Convert(row.code, Code::csScene, out, back));
    EXPECT_DOUBLE_EQ(back.x, scene.x);
    EXPECT_DOUBLE_EQ(back.y, scene.y);
  }
  // A project not tied to the earth keeps its plane codes.
  option->ClearGeographicSystem();
  ZqPointType out;
  EXPECT_TRUE(conv->Convert(Code::csScene, Code::csPlaneXY, scene, out));
  EXPECT_DOUBLE_EQ(out.x, 2480.0);
}

// An outside system that claims a zone the host does not know.
class BadZoneSystem : public IZqTvCoordinateSystem {
 public:
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so counting references must never delete it; a fixed
  // answer of 1 keeps the interface satisfied.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  TZqGeodeticDatum GetDatum() override { return Tokyo; }
  int32_t GetPlaneZone() override { return 20; }
};

TEST_F(CoordinateConvertorTest, Refusals) {
  // A valid Tokyo system for the last row, so that the refusal there comes from the cleared
  // geographic system and not from a missing Tokyo one.
  TZqHostCoordinateSystem tokyo9(Tokyo, 9);
  BadZoneSystem badZone;
  const double nan = std::nan("");
  struct {
    const char* what;
    Code from;
    IZqTvCoordinateSystem* fromSystem;
    Code to;
    IZqTvCoordinateSystem* toSystem;
    ZqPointType in;
    bool clearGeographic;
  } table[] = {
      {"Tokyo without its system", Code::csScene, nullptr, Code::csTokyo, nullptr, {0, 0}, false},
      {"Tokyo system with zone 20", Code::csScene, nullptr, Code::csTokyo, &badZone, {0, 0}, false},
      {"unknown code", Code::csScene, nullptr, static_cast<Code>(6), nullptr, {0, 0}, false},
      {"negative code", static_cast<Code>(-1), nullptr, Code::csScene, nullptr, {0, 0}, false},
      {"NaN input", Code::csScene, nullptr, Code::csLocal, nullptr, {nan, 0}, false},
      {"infinite input", Code::csPlaneXY, nullptr, Code::csScene, nullptr, {0, HUGE_VAL}, false},
      {"latitude beyond the pole", Code::csGeodetic, nullptr, Code::csScene, nullptr, {139.0, 95.0}, false},
      {"geodetic without a geographic system", Code::csScene, nullptr, Code::csGeodetic, nullptr, {0, 0}, true},
      {"Tokyo without a geographic system", Code::csScene, nullptr, Code::csTokyo, &tokyo9, {0, 0}, true},
  };
  for (auto& row : table) {
    SCOPED_TRACE(row.what);
    // Set again for each row, so that a cleared system does not carry over and make a later row
    // fail for the wrong reason.
    if (row.clearGeographic)
      option->ClearGeographicSystem();
    else
      option->SetGeographicSystem(JGD2011, 9);
    // Starts with ordinary numbers, so the NaN checked below must have been written by the
    // refusing call.
    ZqPointType out{1, 1};
    EXPECT_FALSE(conv->ConvertWithSystems(row.from, row.fromSystem, row.to, row.toSystem, row.in, out));
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y));
  }

  // The convertor fetched in SetUp is asked again after its project is gone; even a conversion
  // that needs no geographic system is then refused.
  host->CloseProject();
  ZqPointType out;
  EXPECT_FALSE(conv->Convert(Code::csScene, Code::csLocal, {0, 0}, out));
}

TEST_F(CoordinateConvertorTest, OptionRejectsWhatItCannotHold) {
  // Zone 0 lies just below the valid range and zone 20 just above it.
  EXPECT_THROW(option->SetGeographicSystem(JGD2011, 0), EZqError);
  EXPECT_THROW(option->SetTokyoSystem(20), EZqError);
  EXPECT_THROW(option->SetWorldOffset(std::nan(""), 0), EZqError);
  EXPECT_THROW(option->SetTerrainNorthSouthDistance(-1), EZqError);
  // A rejected setting leaves the old one.
  ASSERT_NE(option->GetGeographicSystem(), nullptr);
  // No call here set a valid zone, so 9 is what the fixture's new project came with, and it must
  // have survived the rejected zone 0. Likewise the rejected Tokyo zone 20 leaves no Tokyo system.
  EXPECT_EQ(option->GetGeographicSystem()->GetPlaneZone(), 9);
  EXPECT_EQ(option->GetTokyoSystem(), nullptr);
  // The project's interface must hand out the same object that SetUp reached through the cast;
  // otherwise the settings made in these tests would not be the ones the project's users see.
  EXPECT_EQ(host->GetProject()->GetCoordinateSystemOption(), option);
}

}  // namespace
