// The position converter on the stand-in host's project and convertor.
#include <gtest/gtest.h>

#include <cmath>

#include "TestHost.h"
#include "Utils/pclPositionConverter.h"

namespace {

using Code = TZqCoordinateCode;

// World offset and north-south extent of the terrain. Scene z falls as north grows, so a position
// with z = 20 has local north 800 - 20 = 780 and, with the offset added, -35420.
constexpr double kOX = -12500.0, kOZ = -36200.0, kNS = 800.0;
// Zone IX's origin, where plane X and Y are 0.
constexpr DDPointType kZoneIXOrigin{36.0, 139.0 + 50.0 / 60.0};

// One NaN beside a usable number does not count, so a half-refused result fails the check.
bool BothNaN(const ZqPointType& p) { return std::isnan(p.x) && std::isnan(p.y); }

// Opens a project in zone IX with the offset and extent above and makes the converter on it.
// Members are destroyed in reverse order, so the converter is released before the host.
class PositionConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("converter");
    // Reached through the open project and kept so that tests can change the systems after the
    // converter exists; the converter is expected to follow such changes at its next call.
    option = &dynamic_cast<TZqHostProject&>(*host->GetProject()).CoordinateSystemOption();
    option->SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
    option->SetWorldOffset(kOX, kOZ);
    option->SetTerrainNorthSouthDistance(kNS);
    converter = Create<pclPositionConverterClass>(host->GetProject());
  }

  TZqTestHost host;
  TZqHostCoordinateSystemOption* option = nullptr;
  Owned<pclPositionConverterClass> converter;
};

TEST_F(PositionConverterTest, PlaneSystemsOfAScenePosition) {
  const TPoint3D p{10.0, 99.0, 20.0};
  // Pairs each plane system's two directions as member pointers, so one loop checks them all. XY
  // is EN with its axes swapped: north comes first.
  struct {
    const char* name;
    ZqPointType (pclPositionConverterClass::*toPlane)(const TPoint3D&) const;
    TPoint3D (pclPositionConverterClass::*toScene)(const ZqPointType&, double) const;
    ZqPointType expected;
  } table[] = {
      {"LOCAL", &pclPositionConverterClass::DPosToLOCAL, &pclPositionConverterClass::LOCALtoDPos,
       {10.0, kNS - 20.0}},
      {"EN", &pclPositionConverterClass::DPosToEN, &pclPositionConverterClass::ENtoDPos,
       {10.0 + kOX, kNS + kOZ - 20.0}},
      {"XY", &pclPositionConverterClass::DPosToXY, &pclPositionConverterClass::XYtoDPos,
       {kNS + kOZ - 20.0, 10.0 + kOX}},
  };
  for (auto& row : table) {
    SCOPED_TRACE(row.name);
    ZqPointType plane = ((*converter).*row.toPlane)(p);
    EXPECT_DOUBLE_EQ(plane.x, row.expected.x);
    EXPECT_DOUBLE_EQ(plane.y, row.expected.y);
    // The height never takes part.
    ZqPointType other = ((*converter).*row.toPlane)({p.x, -5000.0, p.z});
    EXPECT_EQ(other, plane);
    // The height 12.5 differs from the 99 of p, which shows that it comes from the argument and
    // not from the position converted before.
    TPoint3D back = ((*converter).*row.toScene)(plane, 12.5);
    EXPECT_DOUBLE_EQ(back.x, p.x);
    EXPECT_DOUBLE_EQ(back.y, 12.5);
    EXPECT_DOUBLE_EQ(back.z, p.z);
  }
  // The plane origin lies where the terrain's frame puts it.
  TPoint3S origin = converter->LOCALtoPos({-kOX, -kOZ}, 0.0f);
  // Local (12500, 36200) cancels the world offset, so this is plane (0, 0). Its scene z is 800 -
  // 36200 = -35400.
  EXPECT_FLOAT_EQ(origin.x, static_cast<float>(-kOX));
  EXPECT_FLOAT_EQ(origin.y, 0.0f);
  EXPECT_FLOAT_EQ(origin.z, static_cast<float>(kNS + kOZ));
}

TEST_F(PositionConverterTest, GeodeticRoundTrips) {
  // A single holds these coordinates exactly, so even the DMS route, which rounds to single
  // precision, must come back within 1e-6.
  const TPoint3D points[] = {{0, 3, 0}, {1234.5, -7, 2345.25}, {-20000.125, 0, 15000.75}};
  for (const TPoint3D& p : points) {
    SCOPED_TRACE(p.x);
    DDPointType dd = converter->DPosToDD(p);
    EXPECT_GT(dd.Latitude, 35.0);
    EXPECT_LT(dd.Latitude, 37.0);
    EXPECT_GT(dd.Longitude, 139.0);
    EXPECT_LT(dd.Longitude, 141.0);
    // Four routes back from degrees. Each gets height 4 separately, as the geodetic forms carry
    // none, and must return it unchanged.
    for (TPoint3D back : {converter->DDtoDPos(dd, 4.0), converter->DDtoPosEx(dd, 4.0),
                          converter->DMStoDPos(converter->DPosToDMS(p), 4.0),
                          converter->DMStoPosEx(converter->PosToDMSEx(p), 4.0)}) {
      EXPECT_NEAR(back.x, p.x, 1e-6);
      EXPECT_EQ(back.y, 4.0);
      EXPECT_NEAR(back.z, p.z, 1e-6);
    }
    // Degrees to plane must agree with the direct route from the scene, north in x and east in y.
    ZqPointType xy = converter->DDtoUTM(dd);
    ZqPointType direct = converter->DPosToXY(p);
    EXPECT_NEAR(xy.x, direct.x, 1e-6);
    EXPECT_NEAR(xy.y, direct.y, 1e-6);
  }
}

TEST_F(PositionConverterTest, DecimalDegreesGoLongitudeFirst) {
  // At the zone's origin both plane values are 0, so a swap of latitude and longitude on the way
  // to the convertor would show at once.
  TPoint3D p = converter->DDtoDPos(kZoneIXOrigin, 0.0);
  EXPECT_NEAR(p.x, -kOX, 1e-6);
  EXPECT_NEAR(p.z, kNS + kOZ, 1e-6);
  ZqPointType xy = converter->DDtoUTM(kZoneIXOrigin);
  EXPECT_NEAR(xy.x, 0.0, 1e-6);
  EXPECT_NEAR(xy.y, 0.0, 1e-6);
  DDPointType dd = converter->DPosToDD({-kOX, 0.0, kNS + kOZ});
  EXPECT_NEAR(dd.Latitude, kZoneIXOrigin.Latitude, 1e-9);
  EXPECT_NEAR(dd.Longitude, kZoneIXOrigin.Longitude, 1e-9);
}

TEST_F(PositionConverterTest, SinglePrecisionRoundsOnlyTheDmsForm) {
  // Single precision holds this x only to about 4 mm.
  const TPoint3D far{123456.7851, 0.0, -98765.4321};
  // The decimal forms work in double precision with or without Ex, hence exact equality.
  DDPointType dd = converter->DPosToDD(far), ddEx = converter->PosToDDEx(far);
  EXPECT_EQ(dd, ddEx);
  DMSPointType dms = converter->DPosToDMS(far), dmsEx = converter->PosToDMSEx(far);
  EXPECT_EQ(dms.Longitude.Degrees, dmsEx.Longitude.Degrees);
  EXPECT_EQ(dms.Longitude.Minutes, dmsEx.Longitude.Minutes);
  // Near 123457 neighbouring singles lie 1/128 m apart, so rounding moves the point by up to 4 mm.
  // That shows in the seconds but stays far below a thousandth of one.
  EXPECT_NE(dms.Longitude.Seconds, dmsEx.Longitude.Seconds);
  EXPECT_NEAR(dms.Longitude.Seconds, dmsEx.Longitude.Seconds, 1e-3);
  // Rounding the position first gives the same result, which places the loss before the
  // conversion.
  EXPECT_EQ(dms, converter->PosToDMS(ToPoint3S(far)));
}

TEST_F(PositionConverterTest, TokyoDatumNeedsTheProjectsTokyoSystem) {
  const TPoint3D p{250.0, 1.0, 400.0};
  // No Tokyo system is set yet, so the plane values are refused as NaN while the height still
  // passes through.
  EXPECT_TRUE(BothNaN(converter->DPosToTKY(p)));
  TPoint3D scene = converter->TKYtoDPos({-35000.0, -12000.0}, 7.5);
  EXPECT_TRUE(std::isnan(scene.x));
  EXPECT_EQ(scene.y, 7.5);
  EXPECT_TRUE(std::isnan(scene.z));

  // The converter hands over the project's own Tokyo system, here of
  // another zone than the project's plane system.
  option->SetTokyoSystem(8);
  ZqPointType tky = converter->DPosToTKY(p);
  ZqPointType expected;
  TZqHostCoordinateSystem tokyo8(TZqGeodeticDatum::gdTokyo, 8);
  // Works out the expected value straight from the convertor with a zone 8 system. The assertion
  // stops the test if that fails, since there would be nothing to compare with.
  ASSERT_TRUE(host->GetCoordinateConvertor()->GetHorizontalConvertor()->ConvertWithSystems(
      Code::csScene, nullptr, Code::csTokyo, &tokyo8, {p.x, p.z}, expected));
  EXPECT_EQ(tky, expected);
  // The datum shift there and back agrees only to a few millimetres.
  TPoint3D back = converter->TKYtoDPos(tky, 7.5);
  EXPECT_NEAR(back.x, p.x, 5e-3);
  EXPECT_EQ(back.y, 7.5);
  EXPECT_NEAR(back.z, p.z, 5e-3);
  TPoint3S backS = converter->TKYtoPos(converter->PosToTKY(ToPoint3S(p)), 7.5f);
  EXPECT_NEAR(backS.x, p.x, 5e-3);
  EXPECT_NEAR(backS.z, p.z, 5e-3);
}

TEST_F(PositionConverterTest, RefusedGeodeticConversionsGiveNaN) {
  // Latitude ends at 90 degrees, so 95 has to be refused.
  const DDPointType beyondPole{95.0, 139.0};
  EXPECT_TRUE(BothNaN(converter->DDtoUTM(beyondPole)));
  for (TPoint3D p : {converter->DDtoDPos(beyondPole, 2.0), converter->DDtoPosEx(beyondPole, 2.0)}) {
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_EQ(p.y, 2.0);
    EXPECT_TRUE(std::isnan(p.z));
  }

  option->ClearGeographicSystem();
  DDPointType dd = converter->DPosToDD({1, 2, 3});
  EXPECT_TRUE(std::isnan(dd.Latitude) && std::isnan(dd.Longitude));
  EXPECT_TRUE(std::isnan(converter->PosToDMSEx({1, 2, 3}).Latitude.Seconds));
  EXPECT_TRUE(std::isnan(converter->DDtoPosEx(kZoneIXOrigin, 0.0).x));
  // The NaN from the first conversion goes into the second and must come out as NaN again.
  EXPECT_TRUE(std::isnan(converter->DMStoPos(converter->PosToDMS({1, 2, 3}), 0.0f).x));
  // The plane systems do without it.
  EXPECT_DOUBLE_EQ(converter->DPosToXY({1, 2, 3}).y, 1.0 + kOX);
}

TEST(PositionConverterWithoutProject, PlaneRefusalIsAProgrammingError) {
  TZqTestHost host;
  auto converter = Create<pclPositionConverterClass>(nullptr);
  // With a host but no project the plane conversions assert, whereas the Tokyo and geodetic ones
  // below answer NaN.
  EXPECT_THROW(converter->DPosToXY({1, 2, 3}), EZqAssertionFailed);
  EXPECT_THROW(converter->LOCALtoDPos({1, 2}, 0.0), EZqAssertionFailed);
  EXPECT_THROW(converter->ENtoDPos({1, 2}, 0.0), EZqAssertionFailed);
  EXPECT_TRUE(BothNaN(converter->DPosToTKY({1, 2, 3})));
  EXPECT_TRUE(std::isnan(converter->DPosToDD({1, 2, 3}).Latitude));
  EXPECT_TRUE(std::isnan(converter->DDtoPosEx(kZoneIXOrigin, 0.0).z));
}

TEST(PositionConverterWithoutHost, EveryConversionGivesNaN) {
  // No host is made in this test. One left over from elsewhere would make the checks below
  // meaningless, so stop at once.
  ASSERT_EQ(theApplicationServices, nullptr);
  auto converter = Create<pclPositionConverterClass>(nullptr);
  EXPECT_EQ(converter->horiCSConv(), nullptr);
  // Without a convertor even the plane conversions answer NaN instead of asserting.
  EXPECT_TRUE(BothNaN(converter->DPosToXY({1, 2, 3})));
  EXPECT_TRUE(BothNaN(converter->DPosToLOCAL({1, 2, 3})));
  TPoint3D p = converter->XYtoDPos({1, 2}, 3.0);
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.z));
  EXPECT_EQ(p.y, 3.0);
  EXPECT_TRUE(std::isnan(converter->DDtoPosEx(kZoneIXOrigin, 0.0).x));
}

}  // namespace
